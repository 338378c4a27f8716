#include "rendu_pages.h"

#include <QByteArray>
#include <QFile>
#include <QSizeF>

#include <poppler-qt6.h>

#include "fmocr_commun.h"

namespace rendu_tiff {

// The tags of page i of `pages`: w x h pixels of 8-bit grey at 300 DPI, LZW.
void etiquettes_page_grise(TIFF* t, int i, int pages, uint32_t w, uint32_t h)
{
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(i), static_cast<uint16_t>(pages));
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

// A blank 1 x 1 page keeps the place of a page that could not be rendered,
// so that the pages after it keep their numbers.
bool ecrit_page_vide(TIFF* t, int i, int pages)
{
    const uint8_t blanc = 255;
    etiquettes_page_grise(t, i, pages, 1, 1);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
    return TIFFWriteScanline(t, const_cast<uint8_t*>(&blanc), 0, 0) >= 0 && TIFFWriteDirectory(t);
}

// One 8-bit grey page at 300 DPI, LZW with the horizontal predictor.
bool ecrit_page_grise(TIFF* t, const QImage& image, int i, int pages)
{
    const uint32_t w = static_cast<uint32_t>(image.width());
    const uint32_t h = static_cast<uint32_t>(image.height());
    etiquettes_page_grise(t, i, pages, w, h);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    for (uint32_t y = 0; y < h; ++y)
        if (TIFFWriteScanline(t, const_cast<uchar*>(image.constScanLine(static_cast<int>(y))), y, 0) < 0)
            return false;
    return TIFFWriteDirectory(t);
}

// The page of a one-page TIFF appended to `out` as it is compressed: its
// strips are copied, not decoded and encoded again.
bool copie_page_tiff(const QString& fichier, TIFF* out)
{
    TIFF* in = TIFFOpen(QFile::encodeName(fichier).constData(), "r");
    if (!in)
        return false;
    bool ok = true;
    uint32_t u32 = 0;
    uint16_t u16 = 0, u16b = 0;
    float f = 0;
    for (const ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP, TIFFTAG_SUBFILETYPE})
        if (TIFFGetField(in, tag, &u32))
            TIFFSetField(out, tag, u32);
    for (const ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_PLANARCONFIG,
                             TIFFTAG_COMPRESSION, TIFFTAG_PREDICTOR, TIFFTAG_RESOLUTIONUNIT})
        if (TIFFGetField(in, tag, &u16))
            TIFFSetField(out, tag, u16);
    for (const ttag_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION})
        if (TIFFGetField(in, tag, &f))
            TIFFSetField(out, tag, f);
    if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &u16, &u16b))
        TIFFSetField(out, TIFFTAG_PAGENUMBER, u16, u16b);
    const uint32_t bandes = TIFFNumberOfStrips(in);
    QByteArray tampon;
    for (uint32_t b = 0; ok && b < bandes; ++b) {
        const tmsize_t n = TIFFRawStripSize(in, b);
        if (n < 0) {
            ok = false;
            break;
        }
        tampon.resize(static_cast<qsizetype>(n));
        ok = TIFFReadRawStrip(in, b, tampon.data(), n) == n && TIFFWriteRawStrip(out, b, tampon.data(), n) == n;
    }
    TIFFClose(in);
    return ok && TIFFWriteDirectory(out);
}

// Why page `page` of `doc` is not drawn (larger than any paper, or a render
// that gives up), else its image in grey.
QString rend_page(Poppler::Document& doc, int i, QImage& image)
{
    std::unique_ptr<Poppler::Page> page = doc.page(i);
    if (!page)
        return QStringLiteral("!page illisible");
    // The page's size is known before it is drawn: one larger than any
    // paper would ask for gigabytes and is never drawn.
    const QSizeF points = page->pageSizeF();
    const double largeur = points.width() / 72.0 * 300.0;
    const double hauteur = points.height() / 72.0 * 300.0;
    if (!(largeur >= 1 && hauteur >= 1) || largeur > fenetre_ocr::cote_max_page ||
        hauteur > fenetre_ocr::cote_max_page)
        return QStringLiteral("page de %1 x %2 mm, plus de 1,5 m de côté")
            .arg(qRound(points.width() / 72.0 * 25.4))
            .arg(qRound(points.height() / 72.0 * 25.4));
    image = page->renderToImage(300.0, 300.0);
    if (image.isNull())
        return QStringLiteral("rendu de la page impossible");
    image = image.convertToFormat(QImage::Format_Grayscale8);
    return QString();
}

std::unique_ptr<Poppler::Document> ouvre_pdf(const QString& pdf)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    if (doc) {
        doc->setRenderHint(Poppler::Document::Antialiasing, true);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    }
    return doc;
}


}  // namespace rendu_tiff
