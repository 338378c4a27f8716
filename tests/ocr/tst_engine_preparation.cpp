// The engines' page preparation on its own: print too light for the page
// threshold is darkened, while the paper, shaded areas, watermarks and dark
// print keep their grey, and bilevel, clean, evenly light pages and pages with
// a watermark or a photograph are left untouched.

#include "prepare.h"
#include "tst_engine_pages.h"

#include <QGuiApplication>
#include <QRandomGenerator>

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

QTEST_MAIN(tst_engine_preparation)
#include "tst_engine_preparation.moc"
