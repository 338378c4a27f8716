// libNSOCR.so through the program's binding, on pages drawn at test time:
// loading of every input kind, 300-DPI delivery, background steps, zoning and
// picture blocks, the page text and the lines, words and characters with their
// boxes, skew, ruling lines, drawing, and the error codes.

#include "tst_engine_pages.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTransform>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using namespace pages;

namespace {

QStringList text_lines(Session& s) {
    QString text;
    s.lib.Img_GetImgText(s.img, text, 1);
    return text.split(QStringLiteral("\r\n"));
}

bool on_ci() { return !qEnvironmentVariableIsEmpty("CI"); }

}  // namespace

class tst_engine_nsocr : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void version();
    void inputFormats_data();
    void inputFormats();
    void loadErrors_data();
    void loadErrors();
    void badHandles();
    void blankAndTinyPages_data();
    void blankAndTinyPages();
    void options_data();
    void options();
    void pageText_data();
    void pageText();
    void lineOrder();
    void characterBoxes_data();
    void characterBoxes();
    void neighboursNeverOverlap();
    void qualities();
    void rulingLines();
    void skewedPage();
    void skewedPageRowsAndBoxes();
    void lowResolutionDeliveredAt300();
    void resolutionTags_data();
    void resolutionTags();
    void cameraPicture();
    void pdfThroughGhostscript();
    void ghostscriptMissing();
    void twoPageTiff();
    void backgroundStep();
    void destroyDuringStep();
    void pictureBlockReadAsText();
    void blockHandles();
    void drawToImage();
    void frenchLocale();
    void oneProcessor();
    void blurredPreparation();
    void enabledCharacters();
    void languageDataMissing();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    Session s_;
    Layout layout_;                 // the invoice as drawn at 300 DPI
    QVector<ReadLine> lines_;       // what was read on it
    QStringList text_;              // its page text, line by line
};

void tst_engine_nsocr::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(s_.open(), "the engine library opens with its options file");
    const QImage page = invoice_image(300, &layout_);
    QVERIFY(write_tiff(path("invoice.tif"), {page}));
    QVERIFY(page.save(path("invoice.png")));
    QVERIFY(page.save(path("invoice.bmp")));
    QVERIFY(page.save(path("invoice.jpg"), "JPEG", 95));
    QVERIFY(page.convertToFormat(QImage::Format_RGB32).save(path("colour.png")));
    QVERIFY(write_tiff(path("g4.tif"), {page}, 300, true));
    QVERIFY(write_tiff(path("nores.tif"), {page}, 0));
    QVERIFY(write_tiff(path("invoice200.tif"), {invoice_image(200)}, 200));
    QVERIFY(write_tiff(path("two.tif"), {page, second_page_image()}));
    QVERIFY(invoice_image(150).save(path("invoice150.png")));
    QVERIFY(write_tiff(path("skewed.tif"), {invoice_image(300, nullptr, 2.0)}));
    write_invoice_pdf(path("invoice.pdf"));
    write_invoice_pdf(path("two.pdf"), true);
    QFile junk(path("junk.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("\x89PNG\r\n\x1a\n this is no picture at all");
    junk.close();
    QImage wide(6000, 10, QImage::Format_Grayscale8);   // 3 m wide at its 50 DPI
    wide.fill(255);
    wide.setDotsPerMeterX(1969);
    wide.setDotsPerMeterY(1969);
    QVERIFY(wide.save(path("wide50.png")));
    QImage wider(33000, 10, QImage::Format_Grayscale8);
    wider.fill(255);
    QVERIFY(wider.save(path("wider.png")));
    // The invoice's pixels with tags that say nothing of its paper.
    QImage tagged = page;
    for (auto [name, dpi] : {std::pair{"invoice72.png", 72}, std::pair{"invoice96.bmp", 96}, std::pair{"invoice55.png", 55}}) {
        tagged.setDotsPerMeterX(qRound(dpi / 0.0254));
        tagged.setDotsPerMeterY(qRound(dpi / 0.0254));
        QVERIFY(tagged.save(path(QString::fromLatin1(name))));
    }
    QFile empty(path("empty.tif"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    QCOMPARE(s_.lib.Img_LoadFile(s_.img, path("invoice.tif")), 0);
    QCOMPARE(s_.recognise(), 0);
    lines_ = s_.lines();
    text_ = text_lines(s_);
    QVERIFY(!lines_.isEmpty());
}

void tst_engine_nsocr::version() {
    QString v;
    const int n = s_.lib.Engine_GetVersion(v);
    QCOMPARE(n, v.size());
    QVERIFY2(v.startsWith(QLatin1String("NSOCR-compatible ")) && v.contains(QLatin1String("Tesseract 5")),
             qPrintable(v));
}

void tst_engine_nsocr::inputFormats_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("grey TIFF, LZW") << "invoice.tif";
    QTest::newRow("bilevel TIFF, G4") << "g4.tif";
    QTest::newRow("TIFF without resolution") << "nores.tif";
    QTest::newRow("TIFF at 200 DPI") << "invoice200.tif";
    QTest::newRow("grey PNG") << "invoice.png";
    QTest::newRow("colour PNG") << "colour.png";
    QTest::newRow("BMP") << "invoice.bmp";
    QTest::newRow("JPEG") << "invoice.jpg";
}

// Every raster kind loads as one A4 page at 300 DPI (2480 x 3508), and its
// preparation finds the table's rules.
void tst_engine_nsocr::inputFormats() {
    QFETCH(QString, file);
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path(file)), 0);
    QCOMPARE(s.lib.Img_GetPageCount(s.img), 1);
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QVERIFY2(std::abs(w - A4_W) <= 1 && std::abs(h - A4_H) <= 1, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
    QCOMPARE(s.lib.Img_GetProperty(s.img, 1), 300);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD), 0);
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), layout_.rules.size());
}

void tst_engine_nsocr::loadErrors_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << "nowhere.tif" << NSOCR_ERROR_FILE;
    QTest::newRow("a folder") << "." << NSOCR_ERROR_FILE;
    QTest::newRow("not an image") << "junk.png" << NSOCR_ERROR_IMAGE;
    QTest::newRow("empty file") << "empty.tif" << NSOCR_ERROR_IMAGE;
    // Result coordinates are 16-bit values: a page that cannot be described is refused.
    QTest::newRow("wider than 32767 pixels") << "wider.png" << NSOCR_ERROR_IMAGE;
}

// A failed load reports its code and leaves no image behind.
void tst_engine_nsocr::loadErrors() {
    QFETCH(QString, file);
    QFETCH(int, code);
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.png")), 0);
    QCOMPARE(s.lib.Img_LoadFile(s.img, path(file)), code);
    int w = -1, h = -1;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), NSOCR_ERROR_NO_IMAGE);
    QCOMPARE(w, 0);
    QCOMPARE(s.lib.Img_GetPageCount(s.img), NSOCR_ERROR_NO_IMAGE);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_LAST, OCRFLAG_THISTHREAD), NSOCR_ERROR_NO_IMAGE);
}

void tst_engine_nsocr::blankAndTinyPages_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("blank A4") << QSize(A4_W, A4_H);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("one line of pixels") << QSize(3000, 1);
}

// Pages without anything to read go through every step and read nothing.
void tst_engine_nsocr::blankAndTinyPages() {
    QFETCH(QSize, size);
    QImage img(size, QImage::Format_Grayscale8);
    img.fill(255);
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    const QString file = path(QStringLiteral("blank-%1x%2.png").arg(size.width()).arg(size.height()));
    QVERIFY(img.save(file));
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, file), 0);
    int w, h;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QCOMPARE(QSize(w, h), size);
    QCOMPARE(s.recognise(), 0);
    QCOMPARE(s.lib.Img_GetSkewAngle(s.img), 0);
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), 0);
    QCOMPARE(s.lib.Blk_GetLineCnt(s.img), 0);
    QString text = QStringLiteral("x");
    QCOMPARE(s.lib.Img_GetImgText(s.img, text, 1), 0);
    QVERIFY(text.isEmpty());
}

void tst_engine_nsocr::badHandles() {
    const int nothing = 999999;
    int w, h, blk;
    QString text;
    QCOMPARE(s_.lib.Img_LoadFile(nothing, path("invoice.tif")), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(s_.lib.Img_SetPage(nothing, 0), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(s_.lib.Img_GetSize(nothing, w, h), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(s_.lib.Img_OCR(nothing, 0, 0, OCRFLAG_GETRESULT), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(s_.lib.Img_GetBlock(nothing, 0, blk), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(s_.lib.Blk_GetLineCnt(nothing), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(s_.lib.Blk_GetWordText(nothing, 0, 0, text), NSOCR_ERROR_BAD_HANDLE);
    // A handle of one kind is no handle of another.
    QCOMPARE(s_.lib.Img_SetPage(s_.cfg, 0), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(s_.lib.Cfg_SetOption(s_.img, 0, QStringLiteral("Main/FastMode"), QStringLiteral("1")),
             NSOCR_ERROR_BAD_HANDLE);
    // Indexes out of range.
    QCOMPARE(s_.lib.Img_SetPage(s_.img, 1), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s_.lib.Img_GetBlock(s_.img, 10000, blk), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s_.lib.Blk_GetWordCnt(s_.img, lines_.size()), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s_.lib.Blk_GetCharText(s_.img, 0, 0, 0, 99, text), NSOCR_ERROR_BAD_ARGUMENT);
    int x1, y1, x2, y2, width;
    QCOMPARE(s_.lib.Img_GetPixLine(s_.img, -1, x1, y1, x2, y2, width), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s_.lib.Img_GetProperty(s_.img, 77), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s_.lib.Img_OCR(s_.img, 112, 111, OCRFLAG_THISTHREAD), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s_.lib.Img_OCR(s_.img, 0, 256, OCRFLAG_THISTHREAD), NSOCR_ERROR_BAD_ARGUMENT);
}

void tst_engine_nsocr::options_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::newRow("known flag") << "Main/GrayMode" << "1" << 0;
    QTest::newRow("case of the path") << "imgalizer/blur" << "3" << 0;
    QTest::newRow("scale factor with a point") << "ImgAlizer/ScaleFactor" << "1.0" << 0;
    QTest::newRow("scale factor with a comma") << "ImgAlizer/ScaleFactor" << "1,0" << NSOCR_ERROR_BAD_ARGUMENT;
    QTest::newRow("empty character set") << "Main/EnabledChars" << "" << 0;
    QTest::newRow("unknown path") << "Main/NoSuchOption" << "1" << NSOCR_ERROR_BAD_ARGUMENT;
    QTest::newRow("flag out of range") << "Languages/French" << "2" << NSOCR_ERROR_BAD_ARGUMENT;
    QTest::newRow("blur not a number") << "ImgAlizer/Blur" << "x" << NSOCR_ERROR_BAD_ARGUMENT;
}

void tst_engine_nsocr::options() {
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(int, code);
    int cfg = 0;
    QCOMPARE(s_.lib.Cfg_Create(cfg), 0);
    QCOMPARE(s_.lib.Cfg_SetOption(cfg, 0, option, value), code);
    QCOMPARE(s_.lib.Cfg_SetOption(cfg, 1, option, value), NSOCR_ERROR_BAD_ARGUMENT);   // global options only
    QCOMPARE(s_.lib.Cfg_LoadOptions(cfg, path("no-such-options.dat")), NSOCR_ERROR_FILE);
    QCOMPARE(s_.lib.Cfg_Destroy(cfg), 0);
}

void tst_engine_nsocr::pageText_data() {
    QTest::addColumn<QString>("line");
    for (const char* l : {"FACTURE N° F2024-0153", "Société Exemple SARL", "12 rue des Lilas 75011 Paris",
                          "SIRET 732 829 320 00074", "Date 15/03/2024", "Total HT 1 250,00", "TVA 20% 250,00",
                          "Total TTC 1 500,00", "Règlement à 30 jours"})
        QTest::newRow(l) << QString::fromUtf8(l);
}

// The page text holds the drawn lines, each as one line of its own.
void tst_engine_nsocr::pageText() {
    QFETCH(QString, line);
    QVERIFY2(text_.contains(line), qPrintable(text_.join(QLatin1Char('|'))));
}

// Lines come top to bottom across the page, and the page text gives the same
// lines in the same order.
void tst_engine_nsocr::lineOrder() {
    QStringList joined;
    int previous_top = -1;
    for (const ReadLine& l : lines_) {
        int top = INT_MAX;
        for (const ReadWord& w : l.words) top = std::min(top, word_box(w).top());
        QVERIFY2(top >= previous_top, qPrintable(l.text()));
        previous_top = top;
        joined << l.text();
    }
    QCOMPARE(joined, text_);
    const int facture = text_.indexOf(QStringLiteral("FACTURE N° F2024-0153"));
    const int siret = text_.indexOf(QStringLiteral("SIRET 732 829 320 00074"));
    const int ht = text_.indexOf(QStringLiteral("Total HT 1 250,00"));
    const int ttc = text_.indexOf(QStringLiteral("Total TTC 1 500,00"));
    QVERIFY(facture >= 0 && facture < siret && siret < ht && ht < ttc);
}

void tst_engine_nsocr::characterBoxes_data() {
    QTest::addColumn<QString>("line");
    for (const char* l : {"FACTURE N° F2024-0153", "Société Exemple SARL", "SIRET 732 829 320 00074",
                          "Date 15/03/2024", "Désignation", "Montant", "Total HT 1 250,00", "TVA 20% 250,00",
                          "Total TTC 1 500,00", "Règlement à 30 jours"})
        QTest::newRow(l) << QString::fromUtf8(l);
}

// Every character box covers its own glyph, also where the recognizer's own
// boxes reach into the neighbour (kerned "To", "TV", touching "TT").
void tst_engine_nsocr::characterBoxes() {
    QFETCH(QString, line);
    const QStringList words = line.split(QLatin1Char(' '));
    int checked = 0;
    for (const DrawnWord& drawn : layout_.words) {
        if (!words.contains(drawn.text)) continue;
        // The drawn word of this line: the nearest one in the line's position.
        const ReadWord* read = read_word(lines_, drawn);
        if (!read) continue;
        const QString fault = box_fault(drawn, *read);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        ++checked;
    }
    QVERIFY2(checked >= words.size(), qPrintable(QStringLiteral("%1 words of %2 found").arg(checked).arg(words.size())));
}

// Within a word, no two neighbouring character boxes share a pixel.
void tst_engine_nsocr::neighboursNeverOverlap() {
    int words = 0;
    for (const ReadLine& l : lines_)
        for (const ReadWord& w : l.words) {
            ++words;
            for (int i = 0; i + 1 < w.chars.size(); ++i)
                QVERIFY2(!w.chars[i].box.intersects(w.chars[i + 1].box),
                         qPrintable(QStringLiteral("%1: %2 and %3").arg(w.text, w.chars[i].text, w.chars[i + 1].text)));
        }
    QVERIFY(words > 30);
}

// Qualities are on the 0..1000 scale; a clean page reads with confident
// characters, which the left-margin rule keeps (quality 999 and more).
void tst_engine_nsocr::qualities() {
    int chars = 0, confident = 0;
    for (const ReadLine& l : lines_)
        for (const ReadWord& w : l.words)
            for (const ReadChar& c : w.chars) {
                QVERIFY2(c.quality >= 0 && c.quality <= 1000, qPrintable(c.text));
                ++chars;
                if (c.quality >= 999) ++confident;
            }
    QVERIFY(chars > 150);
    QVERIFY2(confident * 10 >= chars * 8, qPrintable(QStringLiteral("%1 of %2").arg(confident).arg(chars)));
}

// The table's rules are found, each within a few pixels, with their stroke
// width; the stems of the large letters are no rules.
void tst_engine_nsocr::rulingLines() {
    const int n = s_.lib.Img_GetPixLineCnt(s_.img);
    QCOMPARE(n, layout_.rules.size());
    QVector<bool> seen(layout_.rules.size(), false);
    for (int i = 0; i < n; ++i) {
        int x1, y1, x2, y2, width;
        QCOMPARE(s_.lib.Img_GetPixLine(s_.img, i, x1, y1, x2, y2, width), 0);
        QVERIFY(x1 <= x2 && y1 <= y2);
        bool matched = false;
        for (int r = 0; r < layout_.rules.size(); ++r) {
            const DrawnRule& d = layout_.rules[r];
            if (std::abs(x1 - d.x1) <= TOL && std::abs(x2 - d.x2) <= TOL && std::abs(y1 - d.y1) <= TOL &&
                std::abs(y2 - d.y2) <= TOL) {
                QVERIFY2(std::abs(width - d.width) <= 1, qPrintable(QString::number(width)));
                seen[r] = matched = true;
            }
        }
        QVERIFY2(matched, qPrintable(QStringLiteral("line %1,%2-%3,%4 is no drawn rule").arg(x1).arg(y1).arg(x2).arg(y2)));
    }
    QVERIFY(!seen.contains(false));
}

// A page turned by 2 degrees: the skew in thousandths of a degree, and the
// rules found where they lie on the turned page (the page itself is not turned).
void tst_engine_nsocr::skewedPage() {
    const int straight = s_.lib.Img_GetSkewAngle(s_.img);
    QVERIFY2(std::abs(straight) <= 100, qPrintable(QString::number(straight)));
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("skewed.tif")), 0);
    QCOMPARE(s.lib.Img_GetSkewAngle(s.img), 0);   // not measured before the preparation
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_BACKGROUND), 0);
    QCOMPARE(s.wait(), 0);
    const int skew = s.lib.Img_GetSkewAngle(s.img);
    // Turned clockwise on the screen, the page reads as skewed by about -2 degrees.
    QVERIFY2(skew > -2300 && skew < -1700, qPrintable(QString::number(skew)));

    QTransform turn;
    turn.translate(A4_W / 2.0, A4_H / 2.0);
    turn.rotate(2.0);
    turn.translate(-A4_W / 2.0, -A4_H / 2.0);
    const int n = s.lib.Img_GetPixLineCnt(s.img);
    QCOMPARE(n, layout_.rules.size());
    for (const DrawnRule& d : layout_.rules) {
        const QPointF a = turn.map(QPointF(d.x1, d.y1)), b = turn.map(QPointF(d.x2, d.y2));
        const QRect expected = QRectF(a, b).normalized().toRect();
        bool found = false;
        for (int i = 0; i < n && !found; ++i) {
            int x1, y1, x2, y2, width;
            s.lib.Img_GetPixLine(s.img, i, x1, y1, x2, y2, width);
            found = std::abs(x1 - expected.left()) <= 5 && std::abs(x2 - expected.right()) <= 5 &&
                    std::abs(y1 - expected.top()) <= 5 && std::abs(y2 - expected.bottom()) <= 5;
        }
        QVERIFY2(found, qPrintable(QStringLiteral("rule %1,%2-%3,%4").arg(d.x1).arg(d.y1).arg(d.x2).arg(d.y2)));
    }
}

// A page turned by 2 degrees is read straightened: each row of the page is
// one line from its first word to its last (a row drifts by 6 mm across the
// sheet), and every word's box lies where the word stands on the turned page.
void tst_engine_nsocr::skewedPageRowsAndBoxes() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("skewed.tif")), 0);
    QCOMPARE(s.recognise(), 0);
    const QVector<ReadLine> lines = s.lines();
    QTransform turn;
    turn.translate(A4_W / 2.0, A4_H / 2.0);
    turn.rotate(2.0);
    turn.translate(-A4_W / 2.0, -A4_H / 2.0);
    // The line that holds each drawn word, the word's box where it was turned to.
    int trouves = 0;
    for (const DrawnWord& drawn : layout_.words) {
        const QRectF attendu = turn.mapRect(drawn.box());
        for (const ReadLine& l : lines)
            for (const ReadWord& w : l.words) {
                const QRect b = word_box(w);
                if (w.text != drawn.text || (QRectF(b).center() - attendu.center()).manhattanLength() > 12) continue;
                QVERIFY2(std::abs(b.width() - attendu.width()) <= 12, qPrintable(drawn.text));
                ++trouves;
            }
    }
    QVERIFY2(trouves >= layout_.words.size() * 8 / 10, qPrintable(QStringLiteral("%1 of %2").arg(trouves).arg(layout_.words.size())));

    // A row of column headings across the whole sheet, turned: one line.
    QImage page(A4_W, A4_H, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(42);
        p.setFont(f);
        p.setPen(Qt::black);
        p.translate(A4_W / 2.0, A4_H / 2.0);
        p.rotate(2.0);
        p.translate(-A4_W / 2.0, -A4_H / 2.0);
        for (int i = 0; i < 30; ++i)
            p.drawText(240, 400 + i * 70, QStringLiteral("Ligne de texte numéro %1 pour la mesure").arg(i));
        // Far apart, as the headings of a totals table.
        const char* titres[] = {"MONTANT", "REMISE", "SOLDE"};
        for (int i = 0; i < 3; ++i) p.drawText(240 + i * 930, 2700, QString::fromLatin1(titres[i]));
    }
    QImage grise = page.convertToFormat(QImage::Format_Grayscale8);
    grise.setDotsPerMeterX(11811);
    grise.setDotsPerMeterY(11811);
    QVERIFY(write_tiff(path("rangee_tournee.tif"), {grise}));
    Session t;
    QVERIFY(t.open());
    QCOMPARE(t.lib.Img_LoadFile(t.img, path("rangee_tournee.tif")), 0);
    QCOMPARE(t.recognise(), 0);
    int ligne_titres = 0;
    for (const ReadLine& l : t.lines())
        if (l.text().contains(QLatin1String("MONTANT")) || l.text().contains(QLatin1String("SOLDE"))) {
            ++ligne_titres;
            QCOMPARE(l.text(), QStringLiteral("MONTANT REMISE SOLDE"));
        }
    QCOMPARE(ligne_titres, 1);
}

// A 150-DPI scan is delivered at 300 DPI: twice the size, resolution 300,
// and its words where they lie on the 300-DPI page.
void tst_engine_nsocr::lowResolutionDeliveredAt300() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice150.png")), 0);
    int w, h;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QCOMPARE(QSize(w, h), QSize(A4_W, A4_H));
    QCOMPARE(s.lib.Img_GetProperty(s.img, 1), 300);
    QCOMPARE(s.lib.Img_GetProperty(s.img, 2), 300);
    QCOMPARE(s.recognise(), 0);
    const QVector<ReadLine> lines = s.lines();
    QVERIFY(find_line(lines, QStringLiteral("SIRET 732 829 320 00074")));
    int checked = 0;
    for (const DrawnWord& drawn : layout_.words) {
        if (drawn.text != QLatin1String("SIRET") && drawn.text != QLatin1String("Montant")) continue;
        const ReadWord* read = read_word(lines, drawn);
        QVERIFY2(read, qPrintable(drawn.text));
        const QRect r = word_box(*read);
        const QRect d = drawn.box().toAlignedRect();
        QVERIFY2(std::abs(r.left() - d.left()) <= 6 && std::abs(r.top() - d.top()) <= 6 &&
                     std::abs(r.right() - d.right()) <= 6 && std::abs(r.bottom() - d.bottom()) <= 6,
                 qPrintable(drawn.text));
        ++checked;
    }
    QCOMPARE(checked, 2);
}

void tst_engine_nsocr::resolutionTags_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("invoice");
    const QSize a4(A4_W, A4_H);
    QTest::newRow("tagged 72 DPI") << "invoice72.png" << a4 << true;
    QTest::newRow("tagged 96 DPI") << "invoice96.bmp" << a4 << true;
    QTest::newRow("without a tag") << "nores.tif" << a4 << true;
    QTest::newRow("tag making the page 1.6 m high") << "invoice55.png" << a4 << true;
    QTest::newRow("tag making the page 3 m wide") << "wide50.png" << QSize(6000, 10) << false;
    QTest::newRow("tagged 150 DPI: resampled") << "invoice150.png" << a4 << true;
}

// A page whose tag is missing, a screen default or beyond any paper is taken
// at its pixel size as a 300-DPI page, its words where they were drawn.
void tst_engine_nsocr::resolutionTags() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, invoice);
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path(file)), 0);
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QCOMPARE(QSize(w, h), size);
    QCOMPARE(s.lib.Img_GetProperty(s.img, 1), 300);
    if (!invoice) return;
    QCOMPARE(s.recognise(), 0);
    const QVector<ReadLine> lines = s.lines();
    for (const DrawnWord& drawn : layout_.words) {
        if (drawn.text != QLatin1String("SIRET") && drawn.text != QLatin1String("Montant")) continue;
        const ReadWord* read = read_word(lines, drawn);
        QVERIFY2(read, qPrintable(drawn.text));
        const QRect r = word_box(*read), d = drawn.box().toAlignedRect();
        QVERIFY2(std::abs(r.left() - d.left()) <= 6 && std::abs(r.top() - d.top()) <= 6 &&
                     std::abs(r.right() - d.right()) <= 6 && std::abs(r.bottom() - d.bottom()) <= 6,
                 qPrintable(drawn.text));
    }
}

// A telephone's picture of an invoice: 4032 x 3024 pixels, colour, tagged
// 72 DPI. It is read at its own size (not resampled 4 times on each side)
// and the invoice's words are found on it.
void tst_engine_nsocr::cameraPicture() {
    QImage photo(4032, 3024, QImage::Format_RGB32);
    photo.fill(QColor(150, 120, 90));   // the desk around the sheet
    Layout l;
    const double scale = 0.85;
    const QPointF sheet(900, 20);
    {
        QPainter p(&photo);
        p.fillRect(QRectF(sheet.x(), sheet.y(), A4_W * scale, 3000), QColor(245, 243, 238));
        p.translate(sheet);
        l = paint_invoice(p, scale);
    }
    photo.setDotsPerMeterX(2835);
    photo.setDotsPerMeterY(2835);
    QVERIFY(photo.save(path("photo.jpg"), "JPEG", 90));

    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("photo.jpg")), 0);
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QCOMPARE(QSize(w, h), QSize(4032, 3024));
    QCOMPARE(s.lib.Img_GetProperty(s.img, 1), 300);
    // As the OCR windows do, picture blocks are made text blocks.
    QCOMPARE(s.recognise([&](int blk) {
                 if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
             }),
             0);
    const QVector<ReadLine> lines = s.lines();
    for (const DrawnWord& drawn : l.words) {
        if (drawn.text != QLatin1String("SIRET") && drawn.text != QLatin1String("FACTURE")) continue;
        const QRectF b = drawn.box();
        const QRect d = QRectF(sheet.x() + b.x() * scale, sheet.y() + b.y() * scale, b.width() * scale,
                               b.height() * scale)
                            .toAlignedRect();
        const ReadWord* read = nullptr;
        for (const ReadLine& line : lines)
            for (const ReadWord& word : line.words)
                if (word.text == drawn.text) read = &word;
        QVERIFY2(read, qPrintable(drawn.text));
        const QRect r = word_box(*read);
        QVERIFY2(std::abs(r.left() - d.left()) <= 6 && std::abs(r.top() - d.top()) <= 6 &&
                     std::abs(r.right() - d.right()) <= 6 && std::abs(r.bottom() - d.bottom()) <= 6,
                 qPrintable(drawn.text));
    }
    // The whole test program, with this page read, stays far from what a
    // page resampled to 16800 x 12600 pixels would take.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    QVERIFY2(usage.ru_maxrss < 1024L * 1024L, qPrintable(QStringLiteral("%1 kB").arg(usage.ru_maxrss)));
}

// The main road for PDF files in the batch window: Ghostscript renders each
// page at 300 DPI, grey.
void tst_engine_nsocr::pdfThroughGhostscript() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.pdf")), 0);
    QCOMPARE(s.lib.Img_GetPageCount(s.img), 1);
    int w, h;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QVERIFY2(std::abs(w - A4_W) <= 2 && std::abs(h - A4_H) <= 2, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
    QCOMPARE(s.lib.Img_GetProperty(s.img, 1), 300);
    QCOMPARE(s.lib.Img_SetPage(s.img, 1), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s.recognise(), 0);
    const QStringList text = text_lines(s);
    QVERIFY2(text.contains(QStringLiteral("SIRET 732 829 320 00074")), qPrintable(text.join(QLatin1Char('|'))));
    QVERIFY(text.contains(QStringLiteral("Total HT 1 250,00")));
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), layout_.rules.size());

    // A page is rendered when it is selected.
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("two.pdf")), 0);
    QCOMPARE(s.lib.Img_GetPageCount(s.img), 2);
    QCOMPARE(s.lib.Img_SetPage(s.img, 1), 0);
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QVERIFY(std::abs(w - A4_W) <= 2 && std::abs(h - A4_H) <= 2);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD), 0);
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), 0);
    QImage preview(w / 4, h / 4, QImage::Format_Grayscale8);
    QCOMPARE(s.lib.Img_DrawToDC(s.img, preview, 0, 0, preview.width(), preview.height(), 0), 0);
    int dark = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) dark += qGray(preview.pixel(x, y)) < 128;
    QVERIFY2(dark > 50 && dark < 5000, qPrintable(QString::number(dark)));   // the one heading of page 2
    QCOMPARE(s.lib.Img_SetPage(s.img, 2), NSOCR_ERROR_BAD_ARGUMENT);
}

// Without the Ghostscript library a PDF gives 0x70000011 (the program then
// offers to install it); other files still load.
void tst_engine_nsocr::ghostscriptMissing() {
    const QByteArray previous = qgetenv("NSOCR_GHOSTSCRIPT_LIBRARY");
    qputenv("NSOCR_GHOSTSCRIPT_LIBRARY", QFile::encodeName(path("nowhere/libgs.so.10")));
    Session s;
    QVERIFY(s.open());
    const int pdf = s.lib.Img_LoadFile(s.img, path("invoice.pdf"));
    const int tif = s.lib.Img_LoadFile(s.img, path("invoice.tif"));
    if (previous.isEmpty())
        qunsetenv("NSOCR_GHOSTSCRIPT_LIBRARY");
    else
        qputenv("NSOCR_GHOSTSCRIPT_LIBRARY", previous);
    QCOMPARE(pdf, NSOCR_ERROR_GHOSTSCRIPT);
    QCOMPARE(tif, 0);
    // A file that only looks like a PDF, with Ghostscript present: another error.
    QFile fake(path("fake.pdf"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("%PDF-1.4\nnothing else\n");
    fake.close();
    const int code = s.lib.Img_LoadFile(s.img, path("fake.pdf"));
    QVERIFY2(nsocr_error(code) && code != NSOCR_ERROR_GHOSTSCRIPT, qPrintable(QString::number(code, 16)));
}

// Pages of a multi-page TIFF are selected one by one; a page change drops the
// previous page's results.
void tst_engine_nsocr::twoPageTiff() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("two.tif")), 0);
    QCOMPARE(s.lib.Img_GetPageCount(s.img), 2);
    QCOMPARE(s.lib.Img_SetPage(s.img, 1), 0);
    QCOMPARE(s.recognise(), 0);
    QVERIFY(s.lib.Blk_GetLineCnt(s.img) > 0);
    const QStringList second = text_lines(s);
    QVERIFY2(second.contains(QStringLiteral("Total TTC 99,00")), qPrintable(second.join(QLatin1Char('|'))));
    QVERIFY(!second.contains(QStringLiteral("Total HT 1 250,00")));
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), 0);

    QCOMPARE(s.lib.Img_SetPage(s.img, 0), 0);
    QCOMPARE(s.lib.Blk_GetLineCnt(s.img), 0);
    QCOMPARE(s.lib.Img_GetBlockCnt(s.img), 0);
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD), 0);
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), layout_.rules.size());
    QCOMPARE(s.lib.Img_SetPage(s.img, 2), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s.lib.Img_SetPage(s.img, -1), NSOCR_ERROR_BAD_ARGUMENT);
}

// A step started in the background: "still running" until it ends, progress
// within 0..100, then the step's result; other calls wait for the step.
void tst_engine_nsocr::backgroundStep() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_OCR(s.img, 0, 0, OCRFLAG_GETRESULT), 0);   // no step ever started
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_LAST, OCRFLAG_BACKGROUND), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, 0, 0, OCRFLAG_GETRESULT), NSOCR_ERROR_STEP_RUNNING);
    int last = 0, polls = 0;
    while (s.lib.Img_OCR(s.img, 0, 0, OCRFLAG_GETRESULT) == NSOCR_ERROR_STEP_RUNNING) {
        const int p = s.lib.Img_OCR(s.img, 0, 0, OCRFLAG_GETPROGRESS);
        QVERIFY2(p >= last && p <= 100, qPrintable(QString::number(p)));
        last = p;
        ++polls;
        QTest::qWait(10);
    }
    QVERIFY(polls > 0);
    QCOMPARE(s.lib.Img_OCR(s.img, 0, 0, OCRFLAG_GETRESULT), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, 0, 0, OCRFLAG_GETPROGRESS), 100);
    QVERIFY(s.lib.Blk_GetLineCnt(s.img) > 10);

    // A call made while a step runs waits for it and sees its result.
    QCOMPARE(s.lib.Img_SetPage(s.img, 0), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_BACKGROUND), 0);
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), layout_.rules.size());
    QCOMPARE(s.lib.Img_OCR(s.img, 0, 0, OCRFLAG_GETRESULT), 0);
}

// Destroying the image or closing the engine while a step runs waits for the
// step; the handle is gone afterwards.
void tst_engine_nsocr::destroyDuringStep() {
    int img = 0;
    {
        Session s;
        QVERIFY(s.open());
        QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
        QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_LAST, OCRFLAG_BACKGROUND), 0);
        QCOMPARE(s.lib.Img_Destroy(s.img), 0);
        img = s.img;
        int w, h;
        QCOMPARE(s.lib.Img_GetSize(img, w, h), NSOCR_ERROR_BAD_HANDLE);
        s.img = 0;
        QCOMPARE(s.lib.Img_Create(s.ocr, s.img), 0);
        QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
        QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_LAST, OCRFLAG_BACKGROUND), 0);
        QCOMPARE(s.lib.Img_Unload(s.img), 0);
        int w2 = 1, h2 = 1;
        QCOMPARE(s.lib.Img_GetSize(s.img, w2, h2), NSOCR_ERROR_NO_IMAGE);
        QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
        QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_LAST, OCRFLAG_BACKGROUND), 0);
    }   // the session ends with its step running: objects released, engine closed
    QVERIFY(img > 0);
}

// Zoning finds the halftone picture; made a text block, it is read as one
// block of text, and the recognition keeps the type it was given.
void tst_engine_nsocr::pictureBlockReadAsText() {
    QImage page = invoice_image(300);
    {
        QPainter p(&page);
        // A halftone screen whose dots grow towards the lower right, with a
        // word printed over it.
        for (int y = 2700; y < 3200; y += 6)
            for (int x = 1300; x < 2200; x += 6) {
                const int r = 1 + ((x - 1300) + (y - 2700)) * 3 / 1400;
                p.fillRect(x, y, r, r, Qt::black);
            }
        p.setFont(page_font(28, true));
        p.drawText(1650, 3000, QStringLiteral("PHOTO"));
    }
    QVERIFY(write_tiff(path("picture.tif"), {page}));
    for (const bool as_text : {false, true}) {
        Session s;
        QVERIFY(s.open());
        QCOMPARE(s.lib.Img_LoadFile(s.img, path("picture.tif")), 0);
        QVector<int> pictures;
        QCOMPARE(s.recognise([&](int blk) {
                     if (s.lib.Blk_GetType(blk) == BT_PICTURE) {
                         pictures << blk;
                         if (as_text) QCOMPARE(s.lib.Blk_SetType(blk, BT_TEXT), 0);
                     }
                 }),
                 0);
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(s.lib.Blk_GetType(pictures[0]), as_text ? BT_TEXT : BT_PICTURE);
        const QStringList text = text_lines(s);
        QVERIFY(text.contains(QStringLiteral("SIRET 732 829 320 00074")));
        QCOMPARE(text.join(QLatin1Char(' ')).contains(QLatin1String("PHOTO")), as_text);
        QCOMPARE(s.lib.Blk_SetType(pictures[0], 2), NSOCR_ERROR_BAD_ARGUMENT);
    }
}

// A block handle sees the lines lying in its block; deleting the blocks makes
// their handles invalid.
void tst_engine_nsocr::blockHandles() {
    const int blocks = s_.lib.Img_GetBlockCnt(s_.img);
    QVERIFY(blocks > 1);
    int total = 0, first = 0;
    for (int i = 0; i < blocks; ++i) {
        int blk = 0;
        QCOMPARE(s_.lib.Img_GetBlock(s_.img, i, blk), 0);
        QVERIFY(blk > 0 && blk != s_.img && blk != s_.ocr && blk != s_.cfg);
        if (!first) first = blk;
        QCOMPARE(s_.lib.Blk_GetType(blk), BT_TEXT);
        const int n = s_.lib.Blk_GetLineCnt(blk);
        QVERIFY(n >= 0 && n <= lines_.size());
        total += n;
        for (int l = 0; l < n; ++l) QVERIFY(s_.lib.Blk_GetWordCnt(blk, l) > 0);
    }
    QCOMPARE(total, lines_.size());
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING, OCRFLAG_THISTHREAD), 0);
    int blk = 0;
    QCOMPARE(s.lib.Img_GetBlock(s.img, 0, blk), 0);
    QCOMPARE(s.lib.Blk_GetType(blk), BT_TEXT);
    QCOMPARE(s.lib.Img_DeleteAllBlocks(s.img), 0);
    QCOMPARE(s.lib.Img_GetBlockCnt(s.img), 0);
    QCOMPARE(s.lib.Blk_GetType(blk), NSOCR_ERROR_BAD_HANDLE);
}

// The page drawn into an image, scaled and clipped, in grey or 32-bit colour.
void tst_engine_nsocr::drawToImage() {
    QImage preview(A4_W / 3, A4_H / 3, QImage::Format_Grayscale8);
    preview.fill(0x80);
    QCOMPARE(s_.lib.Img_DrawToDC(s_.img, preview, 0, 0, preview.width(), preview.height(), 0), 0);
    QCOMPARE(qGray(preview.pixel(10, 10)), 255);                       // paper
    int darkest = 255;                                                 // the vertical rule at x = 1500
    for (int x = 1500 / 3 - 2; x <= 1500 / 3 + 2; ++x) darkest = std::min(darkest, qGray(preview.pixel(x, 1200 / 3)));
    QVERIFY2(darkest < 128, qPrintable(QString::number(darkest)));

    QImage full(A4_W, A4_H, QImage::Format_RGB32);
    full.fill(Qt::red);
    QCOMPARE(s_.lib.Img_DrawToDC(s_.img, full, 0, 0, A4_W, A4_H, 0), 0);
    QCOMPARE(full.pixel(10, 10), qRgb(255, 255, 255));
    QCOMPARE(full.pixel(1500, 1200), qRgb(0, 0, 0));

    // Clipped to the target: the part that falls outside is left out.
    QImage small(100, 100, QImage::Format_RGB32);
    small.fill(Qt::red);
    QCOMPARE(s_.lib.Img_DrawToDC(s_.img, small, 50, 50, A4_W, A4_H, 0), 0);
    QCOMPARE(small.pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(small.pixel(60, 60), qRgb(255, 255, 255));

    QImage mono(10, 10, QImage::Format_Mono);
    QCOMPARE(s_.lib.Img_DrawToDC(s_.img, mono, 0, 0, 10, 10, 0), NSOCR_ERROR_BAD_ARGUMENT);
    QCOMPARE(s_.lib.Img_DrawToDC(s_.img, full, 0, 0, 0, 10, 0), NSOCR_ERROR_BAD_ARGUMENT);
}

// The program runs in a French locale (decimal comma): recognition reads the
// same page the same way.
void tst_engine_nsocr::frenchLocale() {
    QTemporaryDir locales;
    QVERIFY(locales.isValid());
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("fr_FR"), QStringLiteral("-f"),
                                                  QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("fr_FR.UTF-8"))});
    const bool built = localedef.waitForFinished(60000) && localedef.exitStatus() == QProcess::NormalExit &&
                       QFileInfo::exists(locales.filePath(QStringLiteral("fr_FR.UTF-8/LC_NUMERIC")));
    if (!built) {
        const QByteArray why = "the fr_FR locale could not be built with localedef (packages libc-bin, locales)";
        if (on_ci()) QFAIL(why.constData());
        QSKIP(why.constData());
    }
    const QByteArray previous_path = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    QVERIFY(std::setlocale(LC_ALL, "fr_FR.UTF-8"));
    char number[16];
    std::snprintf(number, sizeof number, "%.1f", 1.5);

    Session s;
    const bool opened = s.open();
    int rc = -1;
    QStringList text;
    if (opened) {
        rc = s.lib.Img_LoadFile(s.img, path("invoice.tif"));
        if (rc == 0) rc = s.recognise();
        text = text_lines(s);
    }
    std::setlocale(LC_ALL, previous.c_str());
    if (previous_path.isEmpty())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", previous_path);

    QCOMPARE(QByteArray(number), QByteArray("1,5"));   // the locale was in force
    QVERIFY(opened);
    QCOMPARE(rc, 0);
    QCOMPARE(text, text_);
}

// The recognizer's parallel teams are kept to the calling thread: the
// processor time of a page stays about its elapsed time. (Its OpenMP runtime
// is already loaded with Qt, before the thread limit could be set.)
void tst_engine_nsocr::oneProcessor() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING, OCRFLAG_THISTHREAD), 0);   // recognizer started
    auto cpu_ms = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    const double cpu0 = cpu_ms();
    QElapsedTimer wall;
    wall.start();
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_ZONING + 1, OCRSTEP_LAST, OCRFLAG_THISTHREAD), 0);
    const double cpu = cpu_ms() - cpu0, elapsed = static_cast<double>(wall.elapsed());
    QVERIFY2(cpu <= elapsed * 1.3 + 30, qPrintable(QStringLiteral("%1 ms of processor time in %2 ms").arg(cpu).arg(elapsed)));
}

// "Doc dégradé": the page is smoothed before binarisation; it is prepared all
// the same.
void tst_engine_nsocr::blurredPreparation() {
    Session s;
    QVERIFY(s.open());
    s.set_program_options(true);
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD), 0);
    QCOMPARE(s.lib.Img_GetPixLineCnt(s.img), layout_.rules.size());
    QVERIFY(std::abs(s.lib.Img_GetSkewAngle(s.img)) <= 100);
}

// A non-empty character set keeps the recognizer to those characters.
void tst_engine_nsocr::enabledCharacters() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Cfg_SetOption(s.cfg, 0, QStringLiteral("Main/EnabledChars"), QStringLiteral("0123456789,")), 0);
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("two.tif")), 0);
    QCOMPARE(s.lib.Img_SetPage(s.img, 1), 0);
    QCOMPARE(s.recognise(), 0);
    QString text;
    QVERIFY(s.lib.Img_GetImgText(s.img, text, 1) > 0);
    QVERIFY2(text.contains(QLatin1String("99,00")), qPrintable(text));
    for (const QChar c : text)
        QVERIFY2(c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\r') ||
                     c == QLatin1Char('\n'),
                 qPrintable(text));
}

// Without the language data the recognizer cannot start: its own code, at
// the first step that needs it.
void tst_engine_nsocr::languageDataMissing() {
    QTemporaryDir empty;
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Cfg_SetOption(s.cfg, 0, QStringLiteral("Tesseract/DataPath"), empty.path()), 0);
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("invoice.tif")), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD), NSOCR_ERROR_RECOGNIZER);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_BACKGROUND), 0);
    QCOMPARE(s.wait(), NSOCR_ERROR_RECOGNIZER);
    // Back to the installed data, the same recognizer starts.
    QCOMPARE(s.lib.Cfg_SetOption(s.cfg, 0, QStringLiteral("Tesseract/DataPath"), QString()), 0);
    QCOMPARE(s.lib.Img_OCR(s.img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD), 0);
    QVERIFY(s.lib.Img_GetBlockCnt(s.img) > 0);
}

QTEST_MAIN(tst_engine_nsocr)
#include "tst_engine_nsocr.moc"
