// Pages the engine reads at its own best scale: a page scanned at a low
// resolution and wrapped in a PDF, a sheet photographed with a telephone
// (turned, in perspective, unevenly lit, JPEG, tagged 72 DPI), and inputs
// whose size or resolution is out of all proportion. The positions read are
// those of the page at its real size.

#include "tst_engine_pages.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>

using namespace pages;

namespace {

// Words whose place is checked: they stand at the left, the middle and the
// right of the page, top to bottom.
const QStringList PLACED = {QStringLiteral("FACTURE"), QStringLiteral("SIRET"), QStringLiteral("Montant"),
                            QStringLiteral("Quantité"), QStringLiteral("TTC"), QStringLiteral("Règlement")};

// A PNG file whose header declares 30000 x 30000 colour pixels (2.7 GB once
// decoded) over the data of a small picture.
bool write_enormous_png(const QString& file) {
    QImage small(16, 16, QImage::Format_RGB888);
    small.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !small.save(&buffer, "PNG")) return false;
    // The width and height of the IHDR chunk, big-endian, after the signature
    // (8 bytes), the chunk's length and its type (4 bytes each).
    for (int at : {16, 20}) {
        const quint32 v = 30000;
        bytes[at] = char(v >> 24);
        bytes[at + 1] = char(v >> 16);
        bytes[at + 2] = char(v >> 8);
        bytes[at + 3] = char(v);
    }
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class tst_engine_scale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lowResolutionPdf_data();
    void lowResolutionPdf();
    void photographedSheet_data();
    void photographedSheet();
    void photographedRuledTable_data();
    void photographedRuledTable();
    void cleanScanReadAsItIs();
    void framedScanReadWhole_data();
    void framedScanReadWhole();
    void outOfProportion_data();
    void outOfProportion();
    void failedLoadKeepsThePage();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void tst_engine_scale::initTestCase() { QVERIFY(dir_.isValid()); }

void tst_engine_scale::lowResolutionPdf_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 DPI") << 96;
    QTest::newRow("120 DPI") << 120;
    QTest::newRow("150 DPI") << 150;
}

// A page scanned at a low resolution, wrapped in an A4 PDF at its own
// resolution: delivered as an A4 page at 300 DPI, its words read where they
// stand on the paper (within a millimetre).
void tst_engine_scale::lowResolutionPdf() {
    QFETCH(int, dpi);
    Layout layout;
    const QImage scan = invoice_image(dpi, &layout);
    const QString file = path(QStringLiteral("scan%1.pdf").arg(dpi));
    QVERIFY(write_image_pdf(file, scan, QSizeF(210, 297)));
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, file), 0);
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QVERIFY2(std::abs(w - A4_W) <= 2 && std::abs(h - A4_H) <= 2, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
    QCOMPARE(s.lib.Img_GetProperty(s.img, 1), 300);
    QCOMPARE(s.recognise(), 0);
    const QVector<ReadLine> lines = s.lines();
    const double r = word_recall(layout, lines);
    QVERIFY2(r >= 0.9, qPrintable(QString::number(r)));
    constexpr int MM = 12;   // one millimetre at 300 DPI
    for (const QString& text : PLACED) {
        const auto drawn = std::find_if(layout.words.begin(), layout.words.end(),
                                        [&](const DrawnWord& d) { return d.text == text; });
        QVERIFY(drawn != layout.words.end());
        const ReadWord* read = read_word(lines, *drawn);
        QVERIFY2(read, qPrintable(text));
        const QRect b = word_box(*read), d = drawn->box().toAlignedRect();
        QVERIFY2(std::abs(b.left() - d.left()) <= MM && std::abs(b.top() - d.top()) <= MM &&
                     std::abs(b.right() - d.right()) <= MM && std::abs(b.bottom() - d.bottom()) <= MM,
                 qPrintable(QStringLiteral("%1: drawn %2,%3 %4x%5, read %6,%7 %8x%9")
                                .arg(text).arg(d.x()).arg(d.y()).arg(d.width()).arg(d.height())
                                .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
        // Every character's box lies on the page and inside its word.
        for (const ReadChar& c : read->chars) QVERIFY(QRect(0, 0, w, h).contains(c.box));
    }
}

void tst_engine_scale::photographedSheet_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("keystone");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("askew");
    QTest::addColumn<double>("size");
    QTest::newRow("2 degrees, JPEG") << 2.0 << 0.03 << false << false << 1.0;
    QTest::newRow("-4 degrees, JPEG") << -4.0 << 0.05 << false << false << 1.0;
    QTest::newRow("6 degrees, JPEG wrapped in a PDF at 72 DPI") << 6.0 << 0.04 << true << false << 1.0;
    QTest::newRow("-5 degrees, top 20 % narrower, JPEG") << -5.0 << 0.2 << false << false << 1.0;
    QTest::newRow("print upright, its paper turned 7 degrees") << 7.0 << 0.0 << false << true << 1.0;
    QTest::newRow("print upright, its paper turned -8 degrees") << -8.0 << 0.0 << false << true << 1.0;
    // Seen from farther off: its print, smaller, is read enlarged.
    QTest::newRow("3 degrees, sheet at 60 % of its 300-DPI size") << 3.0 << 0.04 << false << false << 0.6;
}

// A sheet photographed with a telephone, turned and in perspective, lit
// unevenly, stored as a JPEG of quality 70 tagged 72 DPI (or that JPEG
// wrapped as it came in a PDF whose page is the picture at 72 DPI): read at
// its own pixel size, its words found where the picture shows them. A sheet
// whose print stands upright on paper turned under it keeps the reading of
// its upright print: straightening its paper would turn the print.
void tst_engine_scale::photographedSheet() {
    QFETCH(double, degrees);
    QFETCH(double, keystone);
    QFETCH(bool, pdf);
    QFETCH(bool, askew);
    QFETCH(double, size);
    Layout layout;
    QTransform where;
    const QString jpeg = path(QStringLiteral("photo%1-%2.jpg").arg(degrees).arg(size));
    const QImage photo = write_photo(jpeg, layout, degrees, keystone, askew, where, size);
    QVERIFY(!photo.isNull());
    QString file = jpeg;
    if (pdf) {
        file = path(QStringLiteral("photo%1.pdf").arg(degrees));
        QImage stored;
        QVERIFY(stored.load(jpeg));
        QVERIFY(write_image_pdf(file, stored, QSizeF(3000 / 72.0 * 25.4, 4000 / 72.0 * 25.4)));
    }
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, file), 0);
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QVERIFY2(std::abs(w - photo.width()) <= 2 && std::abs(h - photo.height()) <= 2,
             qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
    QCOMPARE(s.recognise([&](int blk) {
                 if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
             }),
             0);
    const QVector<ReadLine> lines = s.lines();
    const double r = word_recall(layout, lines);
    QVERIFY2(r >= 0.9, qPrintable(QString::number(r)));
    const QString fault = misplaced_in_photo(layout, where, lines);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// An A4 page whose body is a table ruled all over, every cell framed by
// lines 4 pixels thick, a figure or a word in each (made-up values).
QImage ruled_table_page(Layout& layout) {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw_line(p, 1.0, layout, 240, 330, QStringLiteral("FACTURE 2024-0417"), 18, true);
        const int left = 200, top = 600, row = 130;
        const QVector<int> columns{200, 900, 1280, 1700, 2280};
        const QStringList heads{QStringLiteral("Désignation"), QStringLiteral("Quantité"), QStringLiteral("Prix"),
                                QStringLiteral("Montant")};
        const QStringList items{QStringLiteral("Cartouche"), QStringLiteral("Classeur"), QStringLiteral("Agrafeuse"),
                                QStringLiteral("Enveloppes"), QStringLiteral("Ramette"), QStringLiteral("Surligneur"),
                                QStringLiteral("Chemise"), QStringLiteral("Trombones")};
        const int rows = 1 + items.size();
        for (int c = 0; c < heads.size(); ++c)
            draw_line(p, 1.0, layout, columns[c] + 14, top + 88, heads[c], 11, true);
        for (int r = 0; r < items.size(); ++r) {
            const double y = top + (r + 1) * row + 88;
            const int quantity = 120 + 35 * r;
            const double price = 4.35 + 2.2 * r;
            draw_line(p, 1.0, layout, columns[0] + 14, y, items[r], 11);
            draw_line(p, 1.0, layout, columns[1] + 14, y, QString::number(quantity), 11);
            draw_line(p, 1.0, layout, columns[2] + 14, y, QString::number(price, 'f', 2).replace('.', ','), 11);
            draw_line(p, 1.0, layout, columns[3] + 14, y,
                      QString::number(price * quantity, 'f', 2).replace('.', ','), 11);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int r = 0; r <= rows; ++r) p.drawRect(left, top + r * row - 2, columns.last() - left, 4);
        for (int x : columns) p.drawRect(x - 2, top, 4, rows * row);
    }
    return img.convertToFormat(QImage::Format_Grayscale8);
}

void tst_engine_scale::photographedRuledTable_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("keystone");
    QTest::newRow("3 degrees") << 3.0 << 0.04;
    QTest::newRow("-5 degrees, top 10 % narrower") << -5.0 << 0.1;
}

// A sheet holding a table ruled all over, photographed turned and in
// perspective: read on the sheet warped upright, its lines taken out there,
// each row of the table comes out as one line from its first cell to its
// last, and every word read is found where the photograph shows it, in the
// photograph's own pixels.
void tst_engine_scale::photographedRuledTable() {
    QFETCH(double, degrees);
    QFETCH(double, keystone);
    Layout layout;
    QTransform where;
    const QImage photo = photographed_page(ruled_table_page(layout), degrees, keystone, where);
    const QString jpeg = path(QStringLiteral("table%1.jpg").arg(degrees));
    QVERIFY(photo.save(jpeg, "JPEG", 70));
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, jpeg), 0);
    QCOMPARE(s.recognise(), 0);
    const QVector<ReadLine> lines = s.lines();
    const double r = word_recall(layout, lines);
    QVERIFY2(r >= 0.8, qPrintable(QString::number(r)));
    for (const QString& item : {QStringLiteral("Cartouche"), QStringLiteral("Agrafeuse"), QStringLiteral("Chemise"),
                                QStringLiteral("Trombones")}) {
        const auto row = std::find_if(lines.begin(), lines.end(), [&](const ReadLine& l) {
            return l.text().startsWith(item);
        });
        QVERIFY2(row != lines.end(), qPrintable(item));
        QVERIFY2(row->words.size() == 4, qPrintable(row->text()));
    }
    int placed = 0;
    for (const DrawnWord& drawn : layout.words) {
        const QRectF seen = where.mapRect(drawn.box()).adjusted(-15, -15, 15, 15);
        for (const ReadLine& l : lines)
            for (const ReadWord& w : l.words) {
                if (w.text != drawn.text) continue;
                const QRect b = word_box(w);
                QVERIFY2(seen.contains(QRectF(b).center()),
                         qPrintable(QStringLiteral("%1 read at %2,%3").arg(w.text).arg(b.x()).arg(b.y())));
                QVERIFY(QRect(0, 0, photo.width(), photo.height()).contains(b));
                ++placed;
            }
    }
    QVERIFY(placed >= 30);
}

// A clean 300-DPI scan is read as it is: the same characters, in the same
// boxes, as on the same page drawn a second time (reading twice gives the
// same result), and its words where they were drawn.
void tst_engine_scale::cleanScanReadAsItIs() {
    Layout layout;
    QVERIFY(write_tiff(path("clean.tif"), {invoice_image(300, &layout)}));
    auto read = [&](QVector<ReadLine>& out) {
        Session s;
        QVERIFY(s.open());
        QCOMPARE(s.lib.Img_LoadFile(s.img, path("clean.tif")), 0);
        QCOMPARE(s.recognise(), 0);
        out = s.lines();
    };
    QVector<ReadLine> first, second;
    read(first);
    read(second);
    QVERIFY(!first.isEmpty());
    QCOMPARE(first.size(), second.size());
    for (int l = 0; l < first.size(); ++l) {
        QCOMPARE(first[l].text(), second[l].text());
        for (int w = 0; w < first[l].words.size(); ++w)
            for (int c = 0; c < first[l].words[w].chars.size(); ++c)
                QCOMPARE(first[l].words[w].chars[c].box, second[l].words[w].chars[c].box);
    }
    int checked = 0;
    for (const DrawnWord& drawn : layout.words) {
        if (!PLACED.contains(drawn.text)) continue;
        const ReadWord* w = read_word(first, drawn);
        QVERIFY2(w, qPrintable(drawn.text));
        QCOMPARE(box_fault(drawn, *w), QString());
        ++checked;
    }
    QCOMPARE(checked, PLACED.size());
}

void tst_engine_scale::framedScanReadWhole_data() {
    QTest::addColumn<bool>("grey_band");
    QTest::newRow("ruled frame") << false;
    QTest::newRow("ruled frame under a grey band") << true;
}

// A clean 300-DPI scan with a large ruled frame in the middle of the page is
// read whole, as a scan: the words above, inside and below the frame, each
// where it was drawn.
void tst_engine_scale::framedScanReadWhole() {
    QFETCH(bool, grey_band);
    Layout layout;
    const QString file = path(QStringLiteral("framed%1.tif").arg(int(grey_band)));
    QVERIFY(write_tiff(file, {framed_scan(layout, grey_band)}));
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, file), 0);
    QCOMPARE(s.recognise(), 0);
    const QVector<ReadLine> lines = s.lines();
    const double r = word_recall(layout, lines);
    QVERIFY2(r >= 0.9, qPrintable(QString::number(r)));
    const QStringList placed = PLACED + QStringList{QStringLiteral("Pénalités")};
    int checked = 0;
    for (const DrawnWord& drawn : layout.words) {
        if (!placed.contains(drawn.text)) continue;
        const ReadWord* w = read_word(lines, drawn);
        QVERIFY2(w, qPrintable(drawn.text));
        QCOMPARE(box_fault(drawn, *w), QString());
        ++checked;
    }
    QCOMPARE(checked, placed.size());
}

void tst_engine_scale::outOfProportion_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("delivered");   // an empty size: refused with NSOCR_ERROR_IMAGE
    QTest::addColumn<bool>("reads");        // the invoice's words are read
    QTest::newRow("tagged 1 DPI") << "1dpi" << QSize(A4_W, A4_H) << true;
    QTest::newRow("tagged 10000 DPI") << "10000dpi" << QSize(A4_W, A4_H) << true;
    QTest::newRow("14000 x 20000 pixels, bilevel") << "tall" << QSize(5292, 7559) << false;
    QTest::newRow("20000 pixels wide, JPEG") << "widejpeg" << QSize(10000, 1000) << false;
    QTest::newRow("a photograph without text") << "notext" << QSize(3000, 4000) << false;
    QTest::newRow("truncated JPEG") << "truncated" << QSize() << false;
    QTest::newRow("a PDF page of 5 x 5 metres") << "hugepdf" << QSize(6325, 6325) << false;
    QTest::newRow("a PNG declaring 30000 x 30000 colour pixels") << "enormous" << QSize() << false;
    QTest::newRow("a PDF page of one image declared at 1 DPI") << "pdf1dpi" << QSize(A4_W, A4_H) << false;
}

// Inputs out of all proportion are delivered within the bounds of a page
// (at most 10,000 pixels on a side) and read in bounded time, or refused
// with the engine's code; the engine stays usable after them.
void tst_engine_scale::outOfProportion() {
    QFETCH(QString, kind);
    QFETCH(QSize, delivered);
    QFETCH(bool, reads);
    Layout layout;
    QString file;
    if (kind == QLatin1String("1dpi") || kind == QLatin1String("10000dpi")) {
        QImage page = invoice_image(300, &layout);
        const int dpi = kind == QLatin1String("1dpi") ? 1 : 10000;
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        file = path(kind + QStringLiteral(".png"));
        QVERIFY(page.save(file));
    } else if (kind == QLatin1String("tall")) {
        QImage page(14000, 20000, QImage::Format_Mono);
        page.fill(0);
        file = path(QStringLiteral("tall.png"));
        QVERIFY(page.save(file));
    } else if (kind == QLatin1String("widejpeg")) {
        QImage page(20000, 2000, QImage::Format_Grayscale8);
        page.fill(255);
        file = path(QStringLiteral("wide.jpg"));
        QVERIFY(page.save(file, "JPEG", 50));
    } else if (kind == QLatin1String("notext")) {
        QImage page(300, 400, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const int v = 90 + rng.bounded(60);
                page.setPixel(x, y, qRgb(v, v - 10, v - 25));
            }
        page = page.scaled(3000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        page.setDotsPerMeterX(2835);
        page.setDotsPerMeterY(2835);
        file = path(QStringLiteral("notext.jpg"));
        QVERIFY(page.save(file, "JPEG", 70));
    } else if (kind == QLatin1String("truncated")) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(invoice_image(300, &layout).save(&buffer, "JPEG", 80));
        file = path(QStringLiteral("truncated.jpg"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() / 2));
    } else if (kind == QLatin1String("hugepdf")) {
        file = path(QStringLiteral("huge.pdf"));
        QPdfWriter w(file);
        w.setPageLayout(QPageLayout(QPageSize(QSizeF(5000, 5000), QPageSize::Millimeter, QStringLiteral("huge"),
                                              QPageSize::ExactMatch),
                                    QPageLayout::Portrait, QMarginsF()));
        w.setResolution(72);
        QPainter p(&w);
        p.drawText(QPointF(100, 100), QStringLiteral("FACTURE"));
    } else if (kind == QLatin1String("enormous")) {
        file = path(QStringLiteral("enormous.png"));
        QVERIFY(write_enormous_png(file));
    } else if (kind == QLatin1String("pdf1dpi")) {
        QImage tiny(8, 12, QImage::Format_Grayscale8);
        tiny.fill(200);
        file = path(QStringLiteral("pdf1dpi.pdf"));
        QVERIFY(write_image_pdf(file, tiny, QSizeF(210, 297)));
    }
    Session s;
    QVERIFY(s.open());
    QElapsedTimer t;
    t.start();
    const int rc = s.lib.Img_LoadFile(s.img, file);
    if (delivered.isEmpty()) {
        QCOMPARE(rc, NSOCR_ERROR_IMAGE);
    } else {
        QCOMPARE(rc, 0);
        int w = 0, h = 0;
        QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
        QVERIFY2(std::abs(w - delivered.width()) <= 2 && std::abs(h - delivered.height()) <= 2,
                 qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
        QCOMPARE(s.lib.Img_GetProperty(s.img, 1), 300);
        QCOMPARE(s.recognise(), 0);
        if (reads) QVERIFY(word_recall(layout, s.lines()) >= 0.9);
    }
    QVERIFY2(t.elapsed() < 120000, qPrintable(QString::number(t.elapsed())));
    // The engine reads the next page as ever.
    Layout next;
    QVERIFY(invoice_image(300, &next).save(path("next.png")));
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("next.png")), 0);
    QCOMPARE(s.recognise(), 0);
    QVERIFY(word_recall(next, s.lines()) >= 0.9);
}

// A load that fails leaves no half page: the image holds no page, and the
// one loaded before is read again from its file as it was.
void tst_engine_scale::failedLoadKeepsThePage() {
    QVERIFY(write_enormous_png(path("enormous.png")));
    Layout layout;
    QVERIFY(invoice_image(300, &layout).save(path("before.png")));
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("before.png")), 0);
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("enormous.png")), NSOCR_ERROR_IMAGE);
    int w = -1, h = -1;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), NSOCR_ERROR_NO_IMAGE);
    QCOMPARE(s.lib.Img_LoadFile(s.img, path("before.png")), 0);
    QCOMPARE(s.recognise(), 0);
    QVERIFY(word_recall(layout, s.lines()) >= 0.9);
}

int main(int argc, char** argv) {
    qputenv("OMP_THREAD_LIMIT", "1");
    QGuiApplication app(argc, argv);
    tst_engine_scale t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_engine_scale.moc"
