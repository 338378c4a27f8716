// Test pages for the engine tests: a French invoice drawn at test time with
// known glyph boxes and ruling lines, written as TIFF (libtiff), PNG, BMP,
// JPEG or PDF, and a session on the NSOCR library built by the project.
#pragma once

#include "nsocr_binding.h"

#include <QFile>
#include <QHash>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTransform>
#include <QVector>
#include <QtTest>

#include <dlfcn.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace pages {

inline QString nsocr_path() { return QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so"); }
inline QString tocr_path() { return QStringLiteral(TALVANE_APP_DIR "/bin/libTOCR.so"); }

constexpr int A4_W = 2480, A4_H = 3508;   // A4 at 300 DPI

// A word drawn on the page: its text and the outline box of each glyph, in
// pixels of the 300-DPI page.
struct DrawnWord {
    QString text;
    QVector<QRectF> glyphs;
    QRectF box() const {
        QRectF r;
        for (const QRectF& g : glyphs) r = r.isNull() ? g : r.united(g);
        return r;
    }
};

// A ruling line drawn on the page (300-DPI pixels, inclusive ends).
struct DrawnRule {
    int x1, y1, x2, y2, width;
    bool vertical() const { return x1 == x2; }
};

struct Layout {
    QVector<DrawnWord> words;
    QVector<DrawnRule> rules;
    QStringList lines;   // text of each drawn line, top to bottom
};

inline QFont page_font(double points, bool bold, const QString& family = QStringLiteral("DejaVu Sans")) {
    QFont f(family);
    f.setPixelSize(qRound(points * 300.0 / 72.0));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// Draws one line of text with its baseline at (x, baseline) of the 300-DPI
// page; `scale` maps page pixels to device units.
inline void draw_line(QPainter& p, double scale, Layout& layout, double x, double baseline, const QString& text,
                      double points, bool bold = false, const QString& family = QStringLiteral("DejaVu Sans")) {
    QFont font = page_font(points, bold, family);
    QTextLayout tl(text, font);
    tl.beginLayout();
    QTextLine line = tl.createLine();
    line.setLineWidth(100000);
    tl.endLayout();
    const QPointF origin(x, baseline - line.ascent());
    QVector<QRectF> boxes;
    for (const QGlyphRun& run : tl.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QVector<quint32> ids = run.glyphIndexes();
        const QVector<QPointF> pos = run.positions();
        for (int i = 0; i < ids.size(); ++i)
            boxes << raw.pathForGlyph(ids[i]).boundingRect().translated(origin + pos[i]);
        p.save();
        p.scale(scale, scale);
        p.drawGlyphRun(origin, run);
        p.restore();
    }
    QVERIFY2(boxes.size() == text.size(), qPrintable(QStringLiteral("one glyph per character: ") + text));
    DrawnWord word;
    for (int i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char(' ')) {
            if (!word.text.isEmpty()) layout.words << word;
            word = DrawnWord{};
            continue;
        }
        word.text += text[i];
        word.glyphs << boxes[i];
    }
    layout.lines << text;
}

inline void draw_rule(QPainter& p, double scale, Layout& layout, int x1, int y1, int x2, int y2, int width) {
    QRectF r = x1 == x2 ? QRectF(x1 - width / 2.0, y1, width, y2 - y1 + 1) : QRectF(x1, y1 - width / 2.0, x2 - x1 + 1, width);
    p.fillRect(QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale), Qt::black);
    layout.rules << DrawnRule{x1, y1, x2, y2, width};
}

// The invoice page: heading, company lines, a table with ruling lines,
// totals and a line of large letters whose strokes are no ruling lines.
inline Layout paint_invoice(QPainter& p, double scale) {
    Layout l;
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw_line(p, scale, l, 200, 330, QStringLiteral("FACTURE N° F2024-0153"), 20, true);
    draw_line(p, scale, l, 200, 480, QStringLiteral("Société Exemple SARL"), 11);
    draw_line(p, scale, l, 200, 560, QStringLiteral("12 rue des Lilas 75011 Paris"), 11);
    draw_line(p, scale, l, 200, 640, QStringLiteral("SIRET 732 829 320 00074"), 11);
    draw_line(p, scale, l, 1500, 800, QStringLiteral("Date 15/03/2024"), 11);
    for (int y : {1050, 1150, 1350}) draw_rule(p, scale, l, 200, y, 2280, y, 4);
    for (int x : {200, 1500, 1900, 2280}) draw_rule(p, scale, l, x, 1050, x, 1350, 4);
    draw_line(p, scale, l, 240, 1122, QStringLiteral("Désignation"), 11);
    draw_line(p, scale, l, 1540, 1122, QStringLiteral("Quantité"), 11);
    draw_line(p, scale, l, 1940, 1122, QStringLiteral("Montant"), 11);
    draw_line(p, scale, l, 240, 1232, QStringLiteral("Prestation conseil"), 11);
    draw_line(p, scale, l, 1540, 1232, QStringLiteral("1"), 11);
    draw_line(p, scale, l, 1940, 1232, QStringLiteral("1 250,00"), 11);
    draw_line(p, scale, l, 1500, 1550, QStringLiteral("Total HT 1 250,00"), 11);
    draw_line(p, scale, l, 1500, 1650, QStringLiteral("TVA 20% 250,00"), 11);
    draw_line(p, scale, l, 1500, 1750, QStringLiteral("Total TTC 1 500,00"), 11);
    draw_line(p, scale, l, 200, 2300, QStringLiteral("Il lit 11 LILI"), 36);
    draw_line(p, scale, l, 200, 2500, QStringLiteral("Règlement à 30 jours"), 11);
    return l;
}

// The invoice drawn at `dpi` (8-bit grey, resolution set), optionally turned
// by `degrees` about the page centre (clockwise on screen for positive values).
inline QImage invoice_image(int dpi, Layout* layout = nullptr, double degrees = 0.0) {
    const double scale = dpi / 300.0;
    QImage img(qRound(A4_W * scale), qRound(A4_H * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        if (degrees != 0.0) {
            p.translate(img.width() / 2.0, img.height() / 2.0);
            p.rotate(degrees);
            p.translate(-img.width() / 2.0, -img.height() / 2.0);
        }
        Layout l = paint_invoice(p, scale);
        if (layout) *layout = l;
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(qRound(dpi / 0.0254));
    grey.setDotsPerMeterY(qRound(dpi / 0.0254));
    return grey;
}

// A clean 300-DPI scan of the invoice whose table, totals and large letters
// stand inside one ruled frame covering most of the page (its heading lines
// above it, a line of conditions below it), optionally under a grey band as
// wide as the frame, as scanned office forms often print.
inline QImage framed_scan(Layout& layout, bool grey_band) {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        if (grey_band) p.fillRect(QRect(80, 830, 2320, 66), QColor(110, 110, 110));
        layout = paint_invoice(p, 1.0);
        draw_rule(p, 1.0, layout, 84, 900, 2396, 900, 6);
        draw_rule(p, 1.0, layout, 84, 3332, 2396, 3332, 6);
        draw_rule(p, 1.0, layout, 84, 900, 84, 3332, 6);
        draw_rule(p, 1.0, layout, 2396, 900, 2396, 3332, 6);
        draw_line(p, 1.0, layout, 200, 3430, QStringLiteral("Pénalités de retard 3 fois le taux légal"), 9);
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(qRound(300 / 0.0254));
    grey.setDotsPerMeterY(qRound(300 / 0.0254));
    return grey;
}

// A sheet photographed on a desk: the A4 page `page` drawn at 300 DPI turned by
// `degrees`, seen in perspective (its top narrower than its bottom by
// `keystone` of its width), the light falling off by 40 % from its top left
// corner to its bottom right one, on a picture of 3000 x 4000 pixels. The
// sheet is seen at `size` times its 300-DPI pixels (a telephone held farther
// off sees it smaller). Fills `where` with the transform from the 300-DPI
// page to the picture.
inline QImage photographed_page(const QImage& page, double degrees, double keystone, QTransform& where,
                                double size = 1.0) {
    const QSize picture(3000, 4000);
    const double m = 0.5 * keystone * A4_W * size;
    QPolygonF sheet;
    sheet << QPointF(0, 0) << QPointF(A4_W, 0) << QPointF(A4_W, A4_H) << QPointF(0, A4_H);
    QPolygonF seen;
    seen << QPointF(260 + m, 230) << QPointF(260 + 2480 * size - m, 230) << QPointF(260 + 2480 * size, 230 + 3508 * size)
         << QPointF(260, 230 + 3508 * size);
    QTransform to_seen;
    QTransform::quadToQuad(sheet, seen, to_seen);
    QTransform turn;
    turn.translate(picture.width() / 2.0, picture.height() / 2.0);
    turn.rotate(degrees);
    turn.translate(-picture.width() / 2.0, -picture.height() / 2.0);
    where = to_seen * turn;
    QImage photo(picture, QImage::Format_RGB32);
    photo.fill(QColor(96, 82, 70));   // the desk
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(where);
        p.drawImage(QPointF(0, 0), page.convertToFormat(QImage::Format_RGB32));
    }
    for (int y = 0; y < picture.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const double light = 1.0 - 0.4 * (double(x) / picture.width() + double(y) / picture.height()) / 2.0;
            const QRgb c = line[x];
            line[x] = qRgb(int(qRed(c) * light), int(qGreen(c) * light * 0.98), int(qBlue(c) * light * 0.94));
        }
    }
    photo.setDotsPerMeterX(2835);   // 72 DPI, as telephones tag their pictures
    photo.setDotsPerMeterY(2835);
    return photo;
}

// The invoice page photographed so.
inline QImage photographed_sheet(Layout& layout, double degrees, double keystone, QTransform& where,
                                 double size = 1.0) {
    return photographed_page(invoice_image(300, &layout), degrees, keystone, where, size);
}

// A sheet on a desk whose print stands upright in the picture while the
// paper is turned by `degrees` under it (a page copied askew, then laid
// square before the lens): the paper's edges are found, but straightening the
// paper would turn the print. The paper (2700 x 3700 pixels) is larger than
// the invoice drawn at 300 DPI on it, on a picture of 3300 x 4300 pixels
// tagged 300 DPI. Fills `where` with the transform from the page to the
// picture (a translation).
inline QImage askew_print_sheet(Layout& layout, double degrees, QTransform& where) {
    const QImage page = invoice_image(300, &layout);
    const QSize size(3300, 4300);
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(QColor(96, 82, 70));   // the desk
    where = QTransform::fromTranslate((size.width() - A4_W) / 2.0, (size.height() - A4_H) / 2.0);
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(size.width() / 2.0, size.height() / 2.0);
        p.rotate(degrees);
        p.fillRect(QRectF(-1350, -1850, 2700, 3700), QColor(244, 242, 236));
        p.resetTransform();
        // The ink only: the page's white leaves the paper and desk as they are.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.setTransform(where);
        p.drawImage(QPointF(0, 0), page.convertToFormat(QImage::Format_RGB32));
    }
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    return photo;
}

// An image as a one-page PDF of `size_mm`, the image filling the page at its
// own pixels (stored losslessly).
inline bool write_image_pdf(const QString& path, const QImage& image, const QSizeF& size_mm) {
    QPdfWriter w(path);
    w.setPageLayout(QPageLayout(QPageSize(size_mm, QPageSize::Millimeter, QStringLiteral("scan"), QPageSize::ExactMatch),
                                QPageLayout::Portrait, QMarginsF()));
    w.setResolution(300);
    QPainter p(&w);
    if (!p.isActive()) return false;
    p.setRenderHint(QPainter::LosslessImageRendering);
    p.drawImage(QRectF(0, 0, size_mm.width() / 25.4 * 300, size_mm.height() / 25.4 * 300), image);
    return true;
}

// A test row's photograph written to `file` as a telephone writes it (JPEG of
// quality 70): a sheet in perspective, or print upright on paper turned
// under it (`askew`). The photograph, or a null image when it cannot be
// written.
inline QImage write_photo(const QString& file, Layout& layout, double degrees, double keystone, bool askew,
                          QTransform& where, double size = 1.0) {
    const QImage photo =
        askew ? askew_print_sheet(layout, degrees, where) : photographed_sheet(layout, degrees, keystone, where, size);
    return photo.save(file, "JPEG", 70) ? photo : QImage();
}

// A short second page.
inline QImage second_page_image(Layout* layout = nullptr) {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        Layout l;
        draw_line(p, 1.0, l, 200, 400, QStringLiteral("AVOIR N° A2024-0007"), 20, true);
        draw_line(p, 1.0, l, 200, 700, QStringLiteral("Total TTC 99,00"), 11);
        if (layout) *layout = l;
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

// Writes pages as one TIFF file with the system's libtiff, bound at run time:
// 8-bit grey with LZW, or bilevel with CCITT G4 as scanners write them; with
// resolution tags unless `dpi` is 0.
inline bool write_tiff(const QString& path, const QVector<QImage>& pages, int dpi = 300, bool bilevel = false) {
    static void* h = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!h) return false;
    auto open = reinterpret_cast<decltype(&TIFFOpen)>(dlsym(h, "TIFFOpen"));
    auto set = reinterpret_cast<decltype(&TIFFSetField)>(dlsym(h, "TIFFSetField"));
    auto line = reinterpret_cast<decltype(&TIFFWriteScanline)>(dlsym(h, "TIFFWriteScanline"));
    auto dir = reinterpret_cast<decltype(&TIFFWriteDirectory)>(dlsym(h, "TIFFWriteDirectory"));
    auto close = reinterpret_cast<decltype(&TIFFClose)>(dlsym(h, "TIFFClose"));
    bool ok = open && set && line && dir && close;
    TIFF* t = ok ? open(QFile::encodeName(path).constData(), "w") : nullptr;
    ok = ok && t;
    for (int n = 0; ok && n < pages.size(); ++n) {
        QImage img = pages[n];
        if (bilevel) {
            img = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            if (qGray(img.color(1)) > qGray(img.color(0))) img.invertPixels();   // bit 1 = black
        }
        set(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        set(t, TIFFTAG_PAGENUMBER, n, static_cast<int>(pages.size()));
        set(t, TIFFTAG_IMAGEWIDTH, img.width());
        set(t, TIFFTAG_IMAGELENGTH, img.height());
        set(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        set(t, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
        set(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (bilevel) {
            set(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            set(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            set(t, TIFFTAG_ROWSPERSTRIP, img.height());
        } else {
            set(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            set(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            set(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            set(t, TIFFTAG_ROWSPERSTRIP, 64);
        }
        if (dpi > 0) {
            set(t, TIFFTAG_XRESOLUTION, static_cast<double>(dpi));
            set(t, TIFFTAG_YRESOLUTION, static_cast<double>(dpi));
            set(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        // The encoder works in place on the row it is given: hand it a copy.
        const int bytes = bilevel ? (img.width() + 7) / 8 : img.width();
        QByteArray row(bytes, '\0');
        for (int y = 0; ok && y < img.height(); ++y) {
            std::memcpy(row.data(), img.constScanLine(y), static_cast<size_t>(bytes));
            ok = line(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
        }
        ok = ok && dir(t) == 1;
    }
    if (t) close(t);
    return ok;
}

// The invoice as an A4 PDF drawn at 300 DPI, with the short second page when asked.
inline Layout write_invoice_pdf(const QString& path, bool second_page = false) {
    QPdfWriter w(path);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    Layout l = paint_invoice(p, 1.0);
    if (second_page) {
        w.newPage();
        Layout other;
        draw_line(p, 1.0, other, 200, 400, QStringLiteral("AVOIR N° A2024-0007"), 20, true);
    }
    return l;
}

// What the engine read on a page.
struct ReadChar {
    QString text;
    QRect box;
    int quality = 0;
};
struct ReadWord {
    QString text;
    QVector<ReadChar> chars;
};
struct ReadLine {
    QVector<ReadWord> words;
    QString text() const {
        QStringList t;
        for (const ReadWord& w : words) t << w.text;
        return t.join(QLatin1Char(' '));
    }
};

// One NSOCR session: library, configuration, recognizer and image objects.
class Session {
public:
    NsocrLibrary lib;
    int cfg = 0, ocr = 0, img = 0;

    bool open(const QString& library = nsocr_path()) {
        if (!lib.load(library)) return false;
        if (lib.Engine_Initialize() != 0) return false;
        if (lib.Cfg_Create(cfg) != 0 || lib.Cfg_LoadOptions(cfg, QStringLiteral("Config.dat")) != 0) return false;
        set_program_options(false);
        return lib.Ocr_Create(cfg, ocr) == 0 && lib.Img_Create(ocr, img) == 0;
    }
    // The options the OCR windows set before each document.
    void set_program_options(bool blur) {
        const char* opts[][2] = {{"Main/GrayMode", "1"},         {"Main/FastMode", "1"},
                                 {"ImgAlizer/AutoScale", "0"},   {"ImgAlizer/ScaleFactor", "1.0"},
                                 {"Languages/English", "0"},     {"Languages/French", "1"},
                                 {"Zoning/FindBarcodes", "0"},   {"WordAlizer/CorrectMixed", "1"},
                                 {"ImgAlizer/Blur", blur ? "3" : "0"}, {"Main/EnabledChars", ""},
                                 {"Linezer/RemoveGarbage", "1"}};
        for (auto& o : opts) lib.Cfg_SetOption(cfg, 0, QString::fromLatin1(o[0]), QString::fromLatin1(o[1]));
    }
    ~Session() {
        if (img) lib.Img_Destroy(img);
        if (ocr) lib.Ocr_Destroy(ocr);
        if (cfg) lib.Cfg_Destroy(cfg);
        if (lib.isLoaded()) lib.Engine_Uninitialize();
    }

    // Waits for the background step of the image; returns its result.
    int wait() {
        int status;
        while ((status = lib.Img_OCR(img, 0, 0, OCRFLAG_GETRESULT)) == NSOCR_ERROR_STEP_RUNNING) QTest::qWait(5);
        return status;
    }
    // The program's road: preparation in the background, zoning, pictures
    // made text, recognition in the background.
    int recognise(const std::function<void(int block)>& on_block = {}) {
        int rc = lib.Img_OCR(img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_BACKGROUND);
        if (rc != 0 || (rc = wait()) != 0) return rc;
        lib.Img_DeleteAllBlocks(img);
        lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD);
        const int blocks = lib.Img_GetBlockCnt(img);
        for (int i = 0; i < blocks; ++i) {
            int blk = 0;
            lib.Img_GetBlock(img, i, blk);
            if (on_block) on_block(blk);
        }
        rc = lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_BACKGROUND);
        if (rc != 0) return rc;
        return wait();
    }
    QVector<ReadLine> lines(int handle = 0) {
        if (!handle) handle = img;
        QVector<ReadLine> out;
        const int n = lib.Blk_GetLineCnt(handle);
        for (int l = 0; l < n && !nsocr_error(n); ++l) {
            ReadLine line;
            const int nw = lib.Blk_GetWordCnt(handle, l);
            for (int w = 0; w < nw; ++w) {
                ReadWord word;
                lib.Blk_GetWordText(handle, l, w, word.text);
                const int nc = lib.Blk_GetCharCnt(handle, l, w);
                for (int c = 0; c < nc; ++c) {
                    ReadChar ch;
                    int x, y, cw, chh;
                    lib.Blk_GetCharText(handle, l, w, c, 0, ch.text);
                    lib.Blk_GetCharRect(handle, l, w, c, x, y, cw, chh);
                    ch.box = QRect(x, y, cw, chh);
                    ch.quality = lib.Blk_GetCharQual(handle, l, w, c, 0);
                    word.chars << ch;
                }
                line.words << word;
            }
            out << line;
        }
        return out;
    }
};

constexpr int TOL = 3;     // pixels between a glyph outline and its binarised ink
constexpr int KERN = 8;    // shared columns of kerned or touching glyphs may go either way

// Whether a character box fits its drawn glyph: each edge lies within TOL of the
// glyph's outline; where two neighbouring glyphs reach into each other's
// columns, the common edge lies in those columns (give or take KERN).
inline QString box_fault(const DrawnWord& drawn, const ReadWord& read) {
    if (read.chars.size() != drawn.glyphs.size())
        return QStringLiteral("%1: %2 characters read for %3 glyphs")
            .arg(drawn.text)
            .arg(read.chars.size())
            .arg(drawn.glyphs.size());
    for (int i = 0; i < drawn.glyphs.size(); ++i) {
        const QRectF g = drawn.glyphs[i];
        const QRect r = read.chars[i].box;
        const int gl = static_cast<int>(std::floor(g.left())), gr = static_cast<int>(std::ceil(g.right())) - 1;
        const int gt = static_cast<int>(std::floor(g.top())), gb = static_cast<int>(std::ceil(g.bottom())) - 1;
        auto fault = [&](const char* what) {
            return QStringLiteral("%1[%2] '%3': %4; glyph %5,%6-%7,%8 read %9,%10-%11,%12")
                .arg(drawn.text)
                .arg(i)
                .arg(read.chars[i].text, QLatin1String(what))
                .arg(gl)
                .arg(gt)
                .arg(gr)
                .arg(gb)
                .arg(r.left())
                .arg(r.top())
                .arg(r.right())
                .arg(r.bottom());
        };
        if (std::abs(r.top() - gt) > TOL || std::abs(r.bottom() - gb) > TOL) return fault("top or bottom");
        const bool joined_left = i > 0 && drawn.glyphs[i - 1].right() >= g.left() - 1.0;
        const bool joined_right = i + 1 < drawn.glyphs.size() && drawn.glyphs[i + 1].left() - 1.0 <= g.right();
        if (joined_left) {
            const int prev_r = static_cast<int>(std::ceil(drawn.glyphs[i - 1].right())) - 1;
            if (r.left() < std::min(gl, prev_r) - KERN || r.left() > std::max(gl, prev_r) + KERN) return fault("left");
        } else if (std::abs(r.left() - gl) > TOL) {
            return fault("left");
        }
        if (joined_right) {
            const int next_l = static_cast<int>(std::floor(drawn.glyphs[i + 1].left()));
            if (r.right() < std::min(gr, next_l) - KERN || r.right() > std::max(gr, next_l) + KERN)
                return fault("right");
        } else if (std::abs(r.right() - gr) > TOL) {
            return fault("right");
        }
    }
    return {};
}

inline QRect word_box(const ReadWord& w) {
    QRect r;
    for (const ReadChar& c : w.chars) r = r.united(c.box);
    return r;
}

// The read word of the drawn one: same text, overlapping place.
inline const ReadWord* read_word(const QVector<ReadLine>& lines, const DrawnWord& drawn, double scale = 1.0) {
    const QRectF target(drawn.box().x() * scale, drawn.box().y() * scale, drawn.box().width() * scale,
                        drawn.box().height() * scale);
    for (const ReadLine& l : lines)
        for (const ReadWord& w : l.words)
            if (w.text == drawn.text && QRectF(word_box(w)).intersects(target)) return &w;
    return nullptr;
}

// Finds a read line whose text is exactly `text`.
inline const ReadLine* find_line(const QVector<ReadLine>& lines, const QString& text) {
    for (const ReadLine& l : lines)
        if (l.text() == text) return &l;
    return nullptr;
}

// The share of the drawn page's words found among those read.
inline double word_recall(const Layout& layout, const QVector<ReadLine>& lines) {
    QHash<QString, int> read;
    for (const ReadLine& l : lines)
        for (const ReadWord& w : l.words) ++read[w.text];
    int found = 0;
    for (const DrawnWord& d : layout.words)
        if (read.value(d.text) > 0) {
            --read[d.text];
            ++found;
        }
    return layout.words.isEmpty() ? 0.0 : double(found) / layout.words.size();
}

// Words of a page photographed (`where` maps the page to the picture) that
// must be read where the picture shows them, within 15 pixels: empty when
// all are, else the first fault.
inline QString misplaced_in_photo(const Layout& layout, const QTransform& where, const QVector<ReadLine>& lines) {
    for (const QString& text : {QStringLiteral("SIRET"), QStringLiteral("Montant"), QStringLiteral("Règlement")}) {
        const auto drawn = std::find_if(layout.words.begin(), layout.words.end(),
                                        [&](const DrawnWord& d) { return d.text == text; });
        if (drawn == layout.words.end()) return text + QStringLiteral(" not drawn");
        const QRectF seen = where.mapRect(drawn->box());
        const ReadWord* read = nullptr;
        for (const ReadLine& l : lines)
            for (const ReadWord& word : l.words)
                if (word.text == text) read = &word;
        if (!read) return text + QStringLiteral(" not read");
        const QPointF centre = QRectF(word_box(*read)).center();
        if (!seen.adjusted(-15, -15, 15, 15).contains(centre))
            return QStringLiteral("%1 seen at %2,%3, read at %4,%5")
                .arg(text).arg(seen.center().x()).arg(seen.center().y()).arg(centre.x()).arg(centre.y());
    }
    return {};
}

}  // namespace pages
