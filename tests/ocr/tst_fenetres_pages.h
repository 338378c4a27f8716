// Documents and program folders for the OCR window tests: a French invoice
// drawn at test time in DejaVu Sans (PDF with QPdfWriter, TIFF with libtiff,
// PNG), with vertical rules at known millimetre positions, and a program
// folder whose engine folders point at the engines of the build.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QVector>

#include <tiffio.h>

#include <cstring>

namespace fenetres {

constexpr int A4_W = 2480, A4_H = 3508;  // A4 at 300 DPI

inline int mm(double v)
{
    return qRound(v * 300.0 / 25.4);
}

// A vertical rule drawn on the invoice: left edge and ends in millimetres.
struct regle_mm
{
    double x, y1, y2;
};

// The rules of the invoice, right of the text column. Measured from the top
// of the page: 50-140 has its top too high, 140-230 ends too low for its
// length; 80-200, 100-250 and the two pieces at 12.3 and 12.4 mm (one rule)
// are kept.
inline QVector<regle_mm> regles_facture()
{
    return {{150, 50, 140}, {160, 80, 200}, {170, 100, 250}, {180, 140, 230}, {12.3, 75, 100}, {12.4, 110, 140}};
}

inline QFont police(double points, bool gras = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(points * 300.0 / 72.0));
    f.setBold(gras);
    return f;
}

// Draws the invoice on a 300-DPI device (QPdfWriter at 300 or a QImage).
inline void dessine_facture(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    auto ligne = [&p](int x, int y, const QString& t, double pts, bool gras = false) {
        p.setFont(police(pts, gras));
        p.drawText(x, y, t);
    };
    ligne(300, 330, QStringLiteral("FACTURE N° F2024-0153"), 20, true);
    ligne(300, 480, QStringLiteral("Société Exemple SARL"), 11);
    ligne(300, 560, QStringLiteral("12 rue des Lilas 75011 Paris"), 11);
    ligne(300, 640, QStringLiteral("SIRET 732 829 320 00074"), 11);
    ligne(300, 800, QStringLiteral("Date 15/03/2024"), 11);
    ligne(300, 1232, QStringLiteral("Prestation conseil 1 250,00"), 11);
    ligne(300, 1550, QStringLiteral("Total HT 1 250,00"), 11);
    ligne(300, 1650, QStringLiteral("TVA 20% 250,00"), 11);
    ligne(300, 1750, QStringLiteral("Total TTC 1 500,00"), 11);
    ligne(300, 3100, QStringLiteral("Règlement à 30 jours"), 11);
    for (const regle_mm& r : regles_facture())
        p.fillRect(QRect(qRound(r.x * 300.0 / 25.4), mm(r.y1), 4, mm(r.y2) - mm(r.y1)), Qt::black);
}

inline void dessine_avoir(QPainter& p)
{
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    p.setFont(police(20, true));
    p.drawText(300, 400, QStringLiteral("AVOIR N° A2024-0007"));
    p.setFont(police(11));
    p.drawText(300, 700, QStringLiteral("Total TTC 99,00"));
}

inline QImage page_image(void (*dessin)(QPainter&))
{
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (dessin) {
        QPainter p(&img);
        dessin(p);
    }
    QImage gris = img.convertToFormat(QImage::Format_Grayscale8);
    gris.setDotsPerMeterX(11811);
    gris.setDotsPerMeterY(11811);
    return gris;
}

// The invoice as an A4 PDF; the second page is blank when asked for.
inline bool ecrit_pdf(const QString& chemin, bool page_blanche = false)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    dessine_facture(p);
    if (page_blanche)
        w.newPage();
    return p.end();
}

// Pages as one grey TIFF with LZW and 300-DPI tags.
inline bool ecrit_tiff(const QString& chemin, const QVector<QImage>& pages)
{
    TIFF* t = TIFFOpen(QFile::encodeName(chemin).constData(), "w");
    if (!t)
        return false;
    bool ok = true;
    for (int n = 0; ok && n < pages.size(); ++n) {
        const QImage& img = pages[n];
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, n, static_cast<int>(pages.size()));
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, img.width());
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, img.height());
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        QByteArray ligne(img.width(), '\0');
        for (int y = 0; ok && y < img.height(); ++y) {
            std::memcpy(ligne.data(), img.constScanLine(y), static_cast<size_t>(img.width()));
            ok = TIFFWriteScanline(t, ligne.data(), static_cast<uint32_t>(y), 0) == 1;
        }
        ok = ok && TIFFWriteDirectory(t) == 1;
    }
    TIFFClose(t);
    return ok;
}

// A grey image as a GIF file: a 256-grey palette and 9-bit codes sent
// without compression (a clear code every 254 pixels keeps the code size).
inline bool ecrit_gif(const QString& chemin, const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray g("GIF89a");
    auto mot = [&g](int v) {
        g.append(char(v & 0xFF));
        g.append(char((v >> 8) & 0xFF));
    };
    mot(img.width());
    mot(img.height());
    g.append(char(0xF7));  // global palette of 256 entries
    g.append(char(0));
    g.append(char(0));
    for (int i = 0; i < 256; ++i)
        g.append(3, char(i));
    g.append(',');
    mot(0);
    mot(0);
    mot(img.width());
    mot(img.height());
    g.append(char(0));
    g.append(char(8));  // minimum code size
    QByteArray donnees;
    quint32 tampon = 0;
    int bits = 0;
    auto code = [&](int c) {
        tampon |= quint32(c) << bits;
        bits += 9;
        while (bits >= 8) {
            donnees.append(char(tampon & 0xFF));
            tampon >>= 8;
            bits -= 8;
        }
    };
    int depuis_effacement = 0;
    code(256);
    for (int y = 0; y < img.height(); ++y) {
        const uchar* l = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            if (depuis_effacement == 254) {
                code(256);
                depuis_effacement = 0;
            }
            code(l[x]);
            ++depuis_effacement;
        }
    }
    code(257);
    if (bits > 0)
        donnees.append(char(tampon & 0xFF));
    for (int i = 0; i < donnees.size(); i += 255) {
        const QByteArray bloc = donnees.mid(i, 255);
        g.append(char(bloc.size()));
        g.append(bloc);
    }
    g.append(char(0));
    g.append(';');
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(g) == g.size();
}

// What a TIFF file holds, as libtiff reads it.
struct infos_tiff
{
    int pages = 0;
    int bits = 0, echantillons = 0, compression = 0, photometrie = 0;
    float xres = 0, yres = 0;
    int unite = 0;
    int largeur = 0, hauteur = 0;
};

inline infos_tiff lit_tiff(const QString& chemin)
{
    infos_tiff i;
    TIFF* t = TIFFOpen(QFile::encodeName(chemin).constData(), "r");
    if (!t)
        return i;
    i.pages = TIFFNumberOfDirectories(t);
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    if (TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &v16)) i.bits = v16;
    if (TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &v16)) i.echantillons = v16;
    if (TIFFGetField(t, TIFFTAG_COMPRESSION, &v16)) i.compression = v16;
    if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &v16)) i.photometrie = v16;
    if (TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &v16)) i.unite = v16;
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &i.xres);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &i.yres);
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &v32)) i.largeur = static_cast<int>(v32);
    if (TIFFGetField(t, TIFFTAG_IMAGELENGTH, &v32)) i.hauteur = static_cast<int>(v32);
    TIFFClose(t);
    return i;
}

// Gives `programme` the engine folders of the build: "bin_64" (NSOCR) and,
// when asked, "bin" (TOCR).
inline bool installe_moteurs(const QString& programme, bool nsocr, bool tocr)
{
    QDir().mkpath(programme);
    bool ok = true;
    if (nsocr && !QFileInfo::exists(programme + QStringLiteral("/bin_64")))
        ok = QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), programme + QStringLiteral("/bin_64")) && ok;
    if (tocr && !QFileInfo::exists(programme + QStringLiteral("/bin")))
        ok = QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin"), programme + QStringLiteral("/bin")) && ok;
    return ok;
}

}  // namespace fenetres
