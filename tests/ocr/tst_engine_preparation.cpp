// The engines' page preparation on its own: print too light for the page
// threshold is darkened, while the paper, shaded areas, watermarks and dark
// print keep their grey, and bilevel, clean, evenly light pages and pages with
// a watermark or a photograph are left untouched.

#include "document.h"
#include "prepare.h"
#include "scale.h"
#include "sheet.h"
#include "tst_engine_pages.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

using namespace pages;

namespace {

engine::PixPtr to_pix(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    engine::PixPtr pix(pixCreate(grey.width(), grey.height(), 8));
    l_uint32* data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) SET_DATA_BYTE(data + y * wpl, x, line[x]);
    }
    pixSetResolution(pix.get(), 300, 300);
    return pix;
}

int grey_at(PIX* pix, int x, int y) {
    l_uint32 v = 0;
    pixGetPixel(pix, x, y, &v);
    return static_cast<int>(v);
}

bool same_pixels(PIX* a, PIX* b) {
    l_int32 same = 0;
    pixEqual(a, b, &same);
    return same != 0;
}

// Large light-grey letters across the page, as a watermark behind the print.
void draw_watermark(QImage& page) {
    QImage mark(page.size(), QImage::Format_Grayscale8);
    mark.fill(255);
    {
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(250);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0xD0, 0xD0, 0xD0));
        p.translate(1240, 2600);
        p.rotate(-30);
        p.drawText(-900, 100, QStringLiteral("DUPLICATA"));
    }
    QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        const uchar* m = mark.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) line[x] = std::min(line[x], m[x]);
    }
    page = grey;
}

// A photograph: a grainy grey texture of 900 x 900 pixels.
void draw_photograph(QImage& page) {
    page = page.convertToFormat(QImage::Format_Grayscale8);
    QRandomGenerator rng(5);
    QVector<int> noise(900 * 900);
    for (int& v : noise) v = rng.bounded(256);
    for (int y = 3; y < 897; ++y)
        for (int x = 3; x < 897; ++x) {
            int sum = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) sum += noise[(y + dy) * 900 + x + dx];
            page.scanLine(2300 + y)[200 + x] = static_cast<uchar>(std::clamp((sum / 49 - 128) * 5 + 128, 0, 255));
        }
}

// Black print, a shaded band with black print on it, light-grey labels, and
// a watermark in the lower half of the page.
QImage light_page(Layout& layout, const QColor& label) {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(150, 1000, 2180, 140, QColor(0xD0, 0xD0, 0xD0));
    p.setPen(Qt::black);
    draw_line(p, 1.0, layout, 200, 330, QStringLiteral("FACTURE N° F2024-0153"), 20, true);
    draw_line(p, 1.0, layout, 200, 1090, QStringLiteral("Conditions de paiement"), 11);
    p.setPen(label);
    draw_line(p, 1.0, layout, 200, 600, QStringLiteral("Total HT"), 11);
    draw_line(p, 1.0, layout, 200, 700, QStringLiteral("Total TTC"), 11);
    p.end();
    draw_watermark(img);
    return img;
}

}  // namespace

class tst_engine_preparation : public QObject {
    Q_OBJECT

private slots:
    void pagesWithoutLightPrintUntouched_data();
    void pagesWithoutLightPrintUntouched();
    void lightPrintDarkened_data();
    void lightPrintDarkened();
    void printMeasured_data();
    void printMeasured();
    void readingScaleBounded();
    void unevenLightingEvened_data();
    void unevenLightingEvened();
    void sheetStraightened_data();
    void sheetStraightened();
    void noSheetOnAScan_data();
    void noSheetOnAScan();
    void enlargedPageSharpened_data();
    void enlargedPageSharpened();
    void smallPrintOfAPhotographReadLarger_data();
    void smallPrintOfAPhotographReadLarger();
    void enlargementMeasured_data();
    void enlargementMeasured();
};

void tst_engine_preparation::pagesWithoutLightPrintUntouched_data() {
    QTest::addColumn<QImage>("page");
    const QImage invoice = invoice_image(300);
    QTest::newRow("clean black invoice") << invoice;
    QImage bilevel = invoice.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    QTest::newRow("bilevel scan") << bilevel.convertToFormat(QImage::Format_Grayscale8);
    QImage light = invoice.copy();
    for (int y = 0; y < light.height(); ++y) {
        uchar* line = light.scanLine(y);
        for (int x = 0; x < light.width(); ++x) line[x] = static_cast<uchar>(0xC8 + line[x] * (255 - 0xC8) / 255);
    }
    QTest::newRow("all print evenly light grey") << light;
    QImage marked = invoice;
    draw_watermark(marked);
    QTest::newRow("watermark behind the print") << marked;
    QImage photographed = invoice;
    draw_photograph(photographed);
    QTest::newRow("photograph") << photographed;
    QImage blank(A4_W, A4_H, QImage::Format_Grayscale8);
    blank.fill(255);
    QTest::newRow("blank page") << blank;
}

// The preparation hands the recognizer these pages exactly as they were read.
void tst_engine_preparation::pagesWithoutLightPrintUntouched() {
    QFETCH(QImage, page);
    engine::PixPtr grey = to_pix(page);
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prepared), 0);
    QVERIFY(!prepared.light_print);
    QVERIFY(!prepared.lighting_evened);
    QCOMPARE(prepared.scale, 1.0);
    QVERIFY(same_pixels(prepared.work.get(), grey.get()));
}

void tst_engine_preparation::lightPrintDarkened_data() {
    QTest::addColumn<QColor>("label");
    QTest::newRow("#B0B0B0") << QColor(0xB0, 0xB0, 0xB0);
    QTest::newRow("#C8C8C8") << QColor(0xC8, 0xC8, 0xC8);
    QTest::newRow("light blue") << QColor(0x7F, 0xB2, 0xE5);
    QTest::newRow("orange") << QColor(0xF5, 0xA6, 0x23);
}

// The light labels become ink of the binary image, on their own glyphs
// only; the paper, the inside of the shaded band, the watermark and the dark
// print keep their grey, and the page keeps its size.
void tst_engine_preparation::lightPrintDarkened() {
    QFETCH(QColor, label);
    Layout layout;
    const QImage page = light_page(layout, label);
    engine::PixPtr grey = to_pix(page);
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prepared), 0);
    QVERIFY(prepared.light_print);
    PIX* work = prepared.work.get();
    QCOMPARE(pixGetWidth(work), A4_W);
    QCOMPARE(pixGetHeight(work), A4_H);

    QRect labels;
    for (const DrawnWord& w : layout.words)
        if (w.text == QLatin1String("Total") || w.text == QLatin1String("HT") || w.text == QLatin1String("TTC")) {
            const QRect box = w.box().toAlignedRect();
            labels = labels.united(box);
            l_int32 ink = 0, area = box.width() * box.height();
            BOX* b = boxCreate(box.x(), box.y(), box.width(), box.height());
            engine::PixPtr part(pixClipRectangle(prepared.binary.get(), b, nullptr));
            boxDestroy(&b);
            pixCountPixels(part.get(), &ink, nullptr);
            QVERIFY2(ink > area / 10, qPrintable(QStringLiteral("%1: %2 ink pixels in %3").arg(w.text).arg(ink).arg(area)));
        }
    // Every changed pixel lies on a label, and none was made lighter.
    const QRect around = labels.adjusted(-3, -3, 3, 3);
    for (int y = 0; y < A4_H; y += 1)
        for (int x = 0; x < A4_W; x += 1) {
            const int before = grey_at(grey.get(), x, y), after = grey_at(work, x, y);
            if (before == after) continue;
            QVERIFY2(after < before && around.contains(x, y),
                     qPrintable(QStringLiteral("pixel %1,%2: %3 became %4").arg(x).arg(y).arg(before).arg(after)));
        }
    // The shaded band's inside keeps its grey.
    QCOMPARE(grey_at(work, 1800, 1010), grey_at(grey.get(), 1800, 1010));
}

void tst_engine_preparation::printMeasured_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("as_it_is");
    QTest::newRow("300 DPI: read as it is") << 300 << true;
    QTest::newRow("200 DPI: read as it is") << 200 << true;
    QTest::newRow("100 DPI: enlarged") << 100 << false;
    QTest::newRow("75 DPI: enlarged") << 75 << false;
    QTest::newRow("600 DPI: reduced") << 600 << false;
    QTest::newRow("1000 DPI: reduced") << 1000 << false;
}

// The print's height follows the page's resolution, and print too small or
// too large for the recognizer is read resampled to its best height.
void tst_engine_preparation::printMeasured() {
    QFETCH(int, dpi);
    QFETCH(bool, as_it_is);
    static int at_300 = 0;
    if (!at_300) {
        engine::PreparedPage p300;
        engine::PixPtr g = to_pix(invoice_image(300));
        QCOMPARE(engine::prepare_page(g.get(), engine::PrepareOptions{}, p300), 0);
        at_300 = p300.print_height;
        QVERIFY2(at_300 >= engine::PRINT_LOW && at_300 <= engine::PRINT_HIGH, qPrintable(QString::number(at_300)));
    }
    engine::PixPtr grey = to_pix(invoice_image(dpi));
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prepared), 0);
    const double expected = at_300 * dpi / 300.0;
    QVERIFY2(std::abs(prepared.print_height - expected) <= 0.15 * expected + 1,
             qPrintable(QStringLiteral("%1 for %2").arg(prepared.print_height).arg(expected)));
    if (as_it_is) {
        QCOMPARE(prepared.scale, 1.0);
    } else {
        const double read_at = prepared.print_height * prepared.scale;
        QVERIFY2(std::abs(read_at - engine::PRINT_TARGET) <= 2.0, qPrintable(QString::number(read_at)));
    }
}

// The scale keeps the resampled page within the largest page, between 1/8
// and 4 times the page; a page whose print is unknown is read as it is.
void tst_engine_preparation::readingScaleBounded() {
    QCOMPARE(engine::reading_scale(0, A4_W, A4_H), 1.0);
    QCOMPARE(engine::reading_scale(engine::PRINT_TARGET, A4_W, A4_H), 1.0);
    QCOMPARE(engine::reading_scale(2, 100, 100), 4.0);
    QCOMPARE(engine::reading_scale(2000, 9000, 9000), 0.125);
    const double s = engine::reading_scale(5, 6000, 6000);
    QVERIFY(s > 1.0);
    QVERIFY(6000 * s <= 10000.5);
    QVERIFY(6000.0 * 6000.0 * s * s <= 40.0e6 * 1.001);
}

void tst_engine_preparation::unevenLightingEvened_data() {
    QTest::addColumn<double>("fall");
    QTest::newRow("40 % less light at one corner") << 0.4;
    QTest::newRow("25 % less light at one corner") << 0.25;
}

// A page lit less and less towards one corner has its paper evened: the
// paper as light all over, the print still ink in the binary image.
void tst_engine_preparation::unevenLightingEvened() {
    QFETCH(double, fall);
    Layout layout;
    QImage page = invoice_image(300, &layout);
    for (int y = 0; y < page.height(); ++y) {
        uchar* line = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            line[x] = static_cast<uchar>(line[x] * (1.0 - fall * (double(x) / page.width() + double(y) / page.height()) / 2.0));
    }
    engine::PixPtr grey = to_pix(page);
    QVERIFY(engine::uneven_lighting(grey.get()));
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prepared), 0);
    QVERIFY(prepared.lighting_evened);
    PIX* work = prepared.work.get();
    const int light = grey_at(work, 60, 60), dim = grey_at(work, A4_W - 60, A4_H - 60);
    QVERIFY2(std::abs(light - dim) <= 12, qPrintable(QStringLiteral("%1 and %2").arg(light).arg(dim)));
    for (const DrawnWord& w : layout.words) {
        const QRect box = w.box().toAlignedRect();
        l_int32 ink = 0;
        BOX* b = boxCreate(box.x(), box.y(), box.width(), box.height());
        engine::PixPtr part(pixClipRectangle(prepared.binary.get(), b, nullptr));
        boxDestroy(&b);
        pixCountPixels(part.get(), &ink, nullptr);
        QVERIFY2(ink > box.width() * box.height() / 12, qPrintable(w.text));
    }
}

void tst_engine_preparation::sheetStraightened_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("keystone");
    QTest::newRow("2 degrees, top 3 % narrower") << 2.0 << 0.03;
    QTest::newRow("-4 degrees, top 5 % narrower") << -4.0 << 0.05;
    QTest::newRow("6 degrees, top 8 % narrower") << 6.0 << 0.08;
}

// A sheet photographed on a desk, turned and in perspective: its four corners
// are found where the picture shows them, and the sheet warped upright holds
// each word at its place on the page, which maps back to the word's place in
// the picture.
void tst_engine_preparation::sheetStraightened() {
    QFETCH(double, degrees);
    QFETCH(double, keystone);
    Layout layout;
    QTransform where;
    const QImage photo = photographed_sheet(layout, degrees, keystone, where);
    engine::PixPtr grey = to_pix(photo);
    engine::SheetQuad quad;
    QVERIFY(engine::find_sheet(grey.get(), quad));
    const QPointF corners[4] = {where.map(QPointF(0, 0)), where.map(QPointF(A4_W, 0)),
                                where.map(QPointF(A4_W, A4_H)), where.map(QPointF(0, A4_H))};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::hypot(quad.corners[i].x - corners[i].x(), quad.corners[i].y - corners[i].y()) <= 24,
                 qPrintable(QStringLiteral("corner %1 found at %2,%3, drawn at %4,%5")
                                .arg(i).arg(quad.corners[i].x).arg(quad.corners[i].y)
                                .arg(corners[i].x()).arg(corners[i].y())));
    std::array<double, 8> back{};
    engine::PixPtr sheet = engine::straighten_sheet(grey.get(), quad, back);
    QVERIFY(sheet);
    const double fx = pixGetWidth(sheet.get()) / double(A4_W), fy = pixGetHeight(sheet.get()) / double(A4_H);
    QVERIFY2(std::abs(fx - fy) < 0.03, qPrintable(QStringLiteral("%1 / %2").arg(fx).arg(fy)));
    // The sheet upright: the words lie along rows, each where the page has it.
    engine::PixPtr binary(pixThresholdToBinary(sheet.get(), 128));
    l_float32 angle = 0.0f, confidence = 0.0f;
    QCOMPARE(pixFindSkew(binary.get(), &angle, &confidence), 0);
    QVERIFY2(std::abs(angle) < 0.3f, qPrintable(QString::number(angle)));
    int placed = 0;
    for (const DrawnWord& w : layout.words) {
        const QRectF box = w.box();
        const QRect on_sheet = QRectF(box.x() * fx, box.y() * fy, box.width() * fx, box.height() * fy).toAlignedRect();
        BOX* b = boxCreate(on_sheet.x(), on_sheet.y(), on_sheet.width(), on_sheet.height());
        engine::PixPtr part(pixClipRectangle(binary.get(), b, nullptr));
        boxDestroy(&b);
        l_int32 ink = 0;
        if (part) pixCountPixels(part.get(), &ink, nullptr);
        if (ink > on_sheet.width() * on_sheet.height() / 12) ++placed;
        double x = box.center().x() * fx, y = box.center().y() * fy;
        engine::sheet_to_photo(back, x, y);
        const QPointF seen = where.map(box.center());
        QVERIFY2(std::hypot(x - seen.x(), y - seen.y()) <= 20, qPrintable(w.text));
    }
    QVERIFY2(placed >= layout.words.size() * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(placed).arg(layout.words.size())));
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prepared), 0);
    QVERIFY(prepared.sheet_found);
}

void tst_engine_preparation::noSheetOnAScan_data() {
    QTest::addColumn<QImage>("page");
    const QImage invoice = invoice_image(300);
    QTest::newRow("clean scan") << invoice;
    QTest::newRow("turned scan") << invoice_image(300, nullptr, 3.0);
    QImage photographed = invoice;
    draw_photograph(photographed);
    QTest::newRow("scan holding a photograph") << photographed;
    // A large light part of the page closed by a ruled frame, with paper
    // (and print) beyond it on every side.
    Layout framed;
    QTest::newRow("ruled frame on a scan") << framed_scan(framed, false);
    QTest::newRow("ruled frame under a grey band") << framed_scan(framed, true);
    // A sheet photographed too close: the paper runs off the picture at the
    // bottom, its edges are not all seen.
    Layout layout;
    QTransform where;
    const QImage close = photographed_sheet(layout, 3.0, 0.04, where);
    QTest::newRow("sheet cut by the picture's edge") << close.copy(0, 0, close.width(), close.height() - 600);
    // A dark page (a photograph printed full page) on a light desk.
    QImage dark(A4_W, A4_H, QImage::Format_Grayscale8);
    dark.fill(230);
    {
        QPainter p(&dark);
        p.fillRect(QRect(300, 300, A4_W - 600, A4_H - 600), QColor(60, 60, 60));
    }
    QTest::newRow("dark area on light paper") << dark;
    QImage blank(A4_W, A4_H, QImage::Format_Grayscale8);
    blank.fill(255);
    QTest::newRow("blank page") << blank;
}

// A scan whose paper fills the image shows no sheet: nothing is warped.
void tst_engine_preparation::noSheetOnAScan() {
    QFETCH(QImage, page);
    engine::PixPtr grey = to_pix(page);
    engine::SheetQuad quad;
    QVERIFY(!engine::find_sheet(grey.get(), quad));
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prepared), 0);
    QVERIFY(!prepared.sheet_found);
}

QTEST_MAIN(tst_engine_preparation)
void tst_engine_preparation::enlargedPageSharpened_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("source");
    QTest::newRow("96 DPI scan in an A4 PDF") << QStringLiteral("pdf") << 96 << 96;
    QTest::newRow("120 DPI scan in an A4 PDF") << QStringLiteral("pdf") << 120 << 120;
    QTest::newRow("150 DPI scan in an A4 PDF") << QStringLiteral("pdf") << 150 << 150;
    QTest::newRow("200 DPI scan in an A4 PDF") << QStringLiteral("pdf") << 200 << 200;
    QTest::newRow("300 DPI scan in an A4 PDF") << QStringLiteral("pdf") << 300 << 300;
    QTest::newRow("TIFF tagged 150 DPI") << QStringLiteral("tiff") << 150 << 150;
    QTest::newRow("TIFF tagged 300 DPI") << QStringLiteral("tiff") << 300 << 300;
    // A picture wrapped at a screen's resolution is delivered at its own pixels.
    QTest::newRow("300 DPI page wrapped at 72 DPI") << QStringLiteral("screen") << 300 << 300;
}

// A page scanned at a low resolution reaches the preparation enlarged to 300
// DPI, the document telling the resolution it was taken at: its print is
// sharpened (its edges, spread over a few pixels of grey, made steep, the
// paper left as light as it was); a page taken at 300 DPI is left exactly as
// it came, and no copy of it is kept.
void tst_engine_preparation::enlargedPageSharpened() {
    QFETCH(QString, form);
    QFETCH(int, dpi);
    QFETCH(int, source);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage scan = invoice_image(dpi);
    const QString file = dir.filePath(form == QLatin1String("tiff") ? QStringLiteral("scan.tif") : QStringLiteral("scan.pdf"));
    if (form == QLatin1String("tiff"))
        QVERIFY(write_tiff(file, {scan}, dpi));
    else if (form == QLatin1String("pdf"))
        QVERIFY(write_image_pdf(file, scan, QSizeF(210, 297)));
    else
        QVERIFY(write_image_pdf(file, scan, QSizeF(scan.width() / 72.0 * 25.4, scan.height() / 72.0 * 25.4)));
    engine::Document document;
    QCOMPARE(document.open(file.toStdString()), 0);
    engine::PixPtr page;
    int taken_at = 0;
    QCOMPARE(document.read_page(0, page, &taken_at), 0);
    QCOMPARE(taken_at, source);
    engine::PrepareOptions options;
    options.source_dpi = taken_at;
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(page.get(), options, prepared), 0);
    const bool enlarged = source < engine::ENLARGED_BELOW_DPI;
    QCOMPARE(prepared.sharpened, enlarged);
    // The page before its sharpening is kept for the second readings (on
    // this evenly lit page, the page as it came), and only then.
    QCOMPARE(prepared.unsharpened != nullptr, enlarged);
    if (!enlarged) {
        QVERIFY(same_pixels(prepared.work.get(), page.get()));
        QCOMPARE(prepared.scale, 1.0);
        return;
    }
    // Its print is read blown up to the enlarged page's height at least
    // (within the few per cent by which a page is read as it is).
    QVERIFY(prepared.print_height > 0);
    QVERIFY2(prepared.print_height * prepared.scale >= 0.95 * engine::ENLARGED_PRINT_TARGET,
             qPrintable(QStringLiteral("%1 x %2").arg(prepared.print_height).arg(prepared.scale)));
    // Edge pixels: neither print nor paper.
    const l_int32 w = pixGetWidth(page.get()), h = pixGetHeight(page.get());
    QCOMPARE(pixGetWidth(prepared.work.get()), w);
    QCOMPARE(pixGetHeight(prepared.work.get()), h);
    QVERIFY(same_pixels(prepared.unsharpened.get(), page.get()));
    long grey_before = 0, grey_after = 0, paper_darkened = 0;
    const l_uint32* before = pixGetData(page.get());
    const l_uint32* after = pixGetData(prepared.work.get());
    const l_int32 wpl_b = pixGetWpl(page.get()), wpl_a = pixGetWpl(prepared.work.get());
    for (l_int32 y = 0; y < h; ++y)
        for (l_int32 x = 0; x < w; ++x) {
            const int b = GET_DATA_BYTE(before + y * wpl_b, x), a = GET_DATA_BYTE(after + y * wpl_a, x);
            if (b >= 64 && b < 192) ++grey_before;
            if (a >= 64 && a < 192) ++grey_after;
            if (b >= 240 && a < b - 2) ++paper_darkened;
        }
    QVERIFY2(grey_after * 4 <= grey_before * 3, qPrintable(QStringLiteral("%1 -> %2").arg(grey_before).arg(grey_after)));
    QCOMPARE(paper_darkened, 0L);
}

void tst_engine_preparation::smallPrintOfAPhotographReadLarger_data() {
    QTest::addColumn<bool>("photographed");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("larger");
    QTest::newRow("photograph, sheet at its 300-DPI size") << true << 1.0 << false;
    QTest::newRow("photograph, sheet at 60 % of it") << true << 0.6 << true;
    QTest::newRow("scan at 180 DPI read as 300") << false << 0.6 << false;
}

// The print of a photographed sheet seen smaller than at 300 DPI is read
// resampled to the size the recognizer reads best; the same print on a scan
// (no desk around its paper) is read as it is.
void tst_engine_preparation::smallPrintOfAPhotographReadLarger() {
    QFETCH(bool, photographed);
    QFETCH(double, size);
    QFETCH(bool, larger);
    Layout layout;
    QTransform where;
    QImage page = photographed ? photographed_sheet(layout, 2.0, 0.03, where, size)
                               : invoice_image(300).scaled(qRound(A4_W * size), qRound(A4_H * size), Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation);
    engine::PixPtr grey = to_pix(page);
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prepared), 0);
    QCOMPARE(prepared.sheet_found, photographed);
    QVERIFY(prepared.print_height > 0);
    if (!larger) {
        QCOMPARE(prepared.scale, 1.0);
        return;
    }
    QVERIFY2(prepared.print_height < engine::PHOTO_PRINT_LOW, qPrintable(QString::number(prepared.print_height)));
    QVERIFY2(std::abs(prepared.scale * prepared.print_height - engine::PRINT_TARGET) <= 1.0,
             qPrintable(QStringLiteral("%1 x %2").arg(prepared.scale).arg(prepared.print_height)));
}

void tst_engine_preparation::enlargementMeasured_data() {
    QTest::addColumn<int>("size");         // the page drawn at this many pixels an inch of the invoice
    QTest::addColumn<int>("dpi");          // ... then reduced to this, and enlarged back by repeating
    QTest::addColumn<bool>("repeated");    // pixels, or smoothly
    QTest::addColumn<bool>("jpeg");        // stored as a scanner's JPEG
    QTest::addColumn<int>("told");         // the resolution the document tells (300: none)
    QTest::addColumn<double>("low");       // the enlargement measured, within [low, high]
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("reduced");     // prepared at the resolution it holds
    QTest::newRow("300 DPI") << 300 << 300 << false << false << 300 << 1.0 << 1.0 << false;
    QTest::newRow("300 DPI, JPEG") << 300 << 300 << false << true << 300 << 1.0 << 1.0 << false;
    // Print of 11 points at 100 DPI is read nearly at the page's size.
    QTest::newRow("100 DPI enlarged smoothly") << 300 << 100 << false << false << 300 << 2.0 << 3.0 << false;
    // Large print (a receipt photographed close): read reduced.
    QTest::newRow("large print, 200 DPI enlarged smoothly") << 600 << 200 << false << false << 300 << 2.0 << 3.0 << true;
    QTest::newRow("large print, 200 DPI enlarged smoothly, JPEG") << 600 << 200 << false << true << 300 << 2.0 << 3.0 << true;
    QTest::newRow("large print, 150 DPI, pixels repeated") << 600 << 150 << true << false << 300 << 3.5 << 4.5 << true;
    QTest::newRow("large print, 200 DPI enlarged, its resolution told") << 600 << 200 << false << false << 200 << 1.0 << 1.0 << false;
}

// A page enlarged before it came, from a lower resolution it does not tell,
// is found so from its pixels and, when it would be read well reduced,
// prepared at the resolution it holds: read reduced (its print there no
// smaller than read best), its images, ruling lines and print measured in
// the page's own pixels. A page of its own resolution, one whose resolution
// is told, or one read nearly at its size, is prepared as it came.
void tst_engine_preparation::enlargementMeasured() {
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(bool, repeated);
    QFETCH(bool, jpeg);
    QFETCH(int, told);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, reduced);
    Layout layout;
    QImage page = invoice_image(size, &layout);
    const double unit = size / 300.0;   // page pixels per unit of the layout
    if (dpi != size) {
        const QSize full = page.size();
        page = page.scaled(full * (double(dpi) / size), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .scaled(full, Qt::IgnoreAspectRatio, repeated ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (jpeg) {
        const QString j = dir.filePath(QStringLiteral("page.jpg"));
        QVERIFY(page.save(j, "JPEG", 70));
        QImageReader reader(j);
        reader.setAllocationLimit(1024);   // MB: a page of 600 pixels an inch
        page = reader.read().convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!page.isNull());
    }
    const QString file = dir.filePath(QStringLiteral("page.tif"));
    QVERIFY(write_tiff(file, {page}));
    engine::Document document;
    QCOMPARE(document.open(file.toStdString()), 0);
    engine::PixPtr pix;
    QCOMPARE(document.read_page(0, pix, nullptr), 0);
    const double measured = engine::measure_enlargement(pix.get());
    if (told == 300) QVERIFY2(measured >= low && measured <= high, qPrintable(QString::number(measured)));
    engine::PrepareOptions options;
    options.source_dpi = told;
    engine::PreparedPage prepared;
    QCOMPARE(engine::prepare_page(pix.get(), options, prepared), 0);
    QCOMPARE(prepared.enlargement, reduced ? measured : 1.0);
    const l_int32 w = pixGetWidth(pix.get()), h = pixGetHeight(pix.get());
    for (PIX* p : {prepared.work.get(), prepared.binary.get(), prepared.ink.get()}) {
        QCOMPARE(pixGetWidth(p), w);
        QCOMPARE(pixGetHeight(p), h);
    }
    if (!reduced) {
        // As it came.
        engine::PrepareOptions as_before = options;
        as_before.find_enlargement = false;
        engine::PreparedPage before;
        QCOMPARE(engine::prepare_page(pix.get(), as_before, before), 0);
        QVERIFY(same_pixels(prepared.work.get(), before.work.get()));
        QVERIFY(same_pixels(prepared.binary.get(), before.binary.get()));
        QCOMPARE(prepared.scale, before.scale);
        QCOMPARE(prepared.lines.size(), before.lines.size());
        return;
    }
    // Read reduced, never below the size the recognizer reads best.
    QVERIFY2(prepared.scale <= engine::ENLARGED_READ_MAX && prepared.scale >= 1.0 / measured - 1e-9,
             qPrintable(QString::number(prepared.scale)));
    QVERIFY(prepared.scale * prepared.print_height >= engine::PRINT_TARGET - 2);
    // The print's height in the page's pixels: the 11-point bodies of the
    // page (capitals about 33 pixels, x-height 25, at 300 DPI).
    QVERIFY2(prepared.print_height >= 20 * unit && prepared.print_height <= 45 * unit,
             qPrintable(QString::number(prepared.print_height)));
    // The table's ruling lines where the page draws them: those long enough
    // to be lines at the resolution the page holds (the rules are looked for
    // there, at their lengths there).
    int checked = 0;
    for (const DrawnRule& rule : layout.rules) {
        const int length = qRound((std::max(rule.x2 - rule.x1, rule.y2 - rule.y1) + 1) * unit);
        if (length / measured < engine::RULE_MIN_LENGTH) continue;
        const int tolerance = qRound(3 * measured);
        const auto found = std::find_if(prepared.lines.begin(), prepared.lines.end(), [&](const engine::RuleLine& l) {
            return l.vertical() == rule.vertical() && std::abs(l.x1 - rule.x1 * unit) <= tolerance &&
                   std::abs(l.y1 - rule.y1 * unit) <= tolerance && std::abs(l.x2 - rule.x2 * unit) <= tolerance &&
                   std::abs(l.y2 - rule.y2 * unit) <= tolerance;
        });
        QVERIFY2(found != prepared.lines.end(),
                 qPrintable(QStringLiteral("rule %1,%2-%3,%4").arg(rule.x1).arg(rule.y1).arg(rule.x2).arg(rule.y2)));
        ++checked;
    }
    QVERIFY(checked > 0);
    // Ink where the page has print: the heading's first glyph.
    const QRectF gf = layout.words.first().glyphs.first();
    const QRect g = QRectF(gf.x() * unit, gf.y() * unit, gf.width() * unit, gf.height() * unit).toAlignedRect();
    BOX* b = boxCreate(g.x(), g.y(), g.width(), g.height());
    engine::PixPtr part(pixClipRectangle(prepared.binary.get(), b, nullptr));
    boxDestroy(&b);
    l_int32 ink = 0;
    QVERIFY(part);
    pixCountPixels(part.get(), &ink, nullptr);
    QVERIFY2(ink > g.width() * g.height() / 5, qPrintable(QString::number(ink)));
}

#include "tst_engine_preparation.moc"
