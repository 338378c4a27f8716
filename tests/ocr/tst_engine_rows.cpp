// One line per visual row in both engine libraries: a label and the value
// printed beside it, the columns of a header block or of a totals block, come
// as one line whose words run from left to right, at their drawn places.

#include "TOCRDllDYNAMIQUE.h"
#include "tst_engine_pages.h"
#include "tst_engine_tocr_job.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstring>

using namespace pages;

namespace {

// A piece of text drawn on its own, its baseline shared by the other pieces
// of its row.
struct Piece {
    double x;          // left edge; negative: right edge at -x
    int baseline;
    const char* text;
    double points;
    bool bold;
};

const Piece PIECES[] = {
    // Title with two short lines stacked beside it.
    {200, 400, "FACTURE", 24, true},
    {1500, 360, "Folio 3/4", 9, false},
    {1500, 396, "Réf. client 4521", 9, false},
    // Two-column header block: address at left, labels and values at right.
    {200, 700, "Client Dupont SA", 11, false},
    {1300, 700, "Date de facture", 11, false},
    {1900, 700, "05/11/2017", 11, false},
    {200, 780, "8 avenue Foch", 11, false},
    {1300, 780, "N° de commande", 11, false},
    {1900, 780, "CMD-2291", 11, false},
    {200, 860, "69006 Lyon", 11, false},
    {1300, 860, "Échéance", 11, false},
    {1900, 860, "05/12/2017", 11, false},
    // A table row.
    {240, 1200, "Prestation conseil", 11, false},
    {1540, 1200, "12", 11, false},
    {1940, 1200, "625,00", 11, false},
    // Totals: labels at left, amounts right-aligned, the last ones bold and larger.
    {1300, 1600, "Total HT", 11, false},
    {-2280, 1600, "1 250,00", 11, false},
    {1300, 1690, "TVA 20%", 11, false},
    {-2280, 1690, "250,00", 11, false},
    {1300, 1790, "Net à payer", 12, true},
    {-2280, 1790, "1 500,00", 13, true},
};

// Rows that are one line each: the baselines of the pieces of each row.
const int ROWS[] = {700, 780, 860, 1200, 1600, 1690, 1790};

struct Drawn {
    Layout layout;
    QVector<int> word_baseline;   // baseline of each drawn word
};

Drawn draw_page(QImage& page) {
    page = QImage(A4_W, A4_H, QImage::Format_RGB32);
    page.fill(Qt::white);
    Drawn d;
    QPainter p(&page);
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const Piece& piece : PIECES) {
        const QString text = QString::fromUtf8(piece.text);
        double x = piece.x;
        if (x < 0) x = -x - QFontMetricsF(page_font(piece.points, piece.bold)).horizontalAdvance(text);
        const int before = d.layout.words.size();
        draw_line(p, 1.0, d.layout, x, piece.baseline, text, piece.points, piece.bold);
        for (int i = before; i < d.layout.words.size(); ++i) d.word_baseline << piece.baseline;
    }
    return d;
}

// The drawn words of the row at `baseline`, left to right.
QVector<DrawnWord> row_words(const Drawn& d, int baseline) {
    QVector<DrawnWord> words;
    for (int i = 0; i < d.layout.words.size(); ++i)
        if (d.word_baseline[i] == baseline) words << d.layout.words[i];
    std::stable_sort(words.begin(), words.end(),
                     [](const DrawnWord& a, const DrawnWord& b) { return a.box().left() < b.box().left(); });
    return words;
}

QString text_of(const QVector<DrawnWord>& words) {
    QStringList t;
    for (const DrawnWord& w : words) t << w.text;
    return t.join(QLatin1Char(' '));
}

}  // namespace

class tst_engine_rows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oneLinePerRow_data();
    void oneLinePerRow();

private:
    QVector<ReadLine> read_nsocr();
    QVector<ReadLine> read_tocr(bool sectioning);

    QTemporaryDir dir_;
    Drawn drawn_;
};

void tst_engine_rows::initTestCase() {
    QVERIFY(dir_.isValid());
    QImage page;
    drawn_ = draw_page(page);
    QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    QVERIFY(write_tiff(dir_.filePath(QStringLiteral("rows.tif")), {grey}));
    QVERIFY(grey.save(dir_.filePath(QStringLiteral("rows.bmp"))));
}

QVector<ReadLine> tst_engine_rows::read_nsocr() {
    Session s;
    if (!s.open() || s.lib.Img_LoadFile(s.img, dir_.filePath(QStringLiteral("rows.tif"))) != 0 ||
        s.recognise([&](int blk) {
            if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
        }) != 0)
        return {};
    return s.lines();
}

// The job as the PRO edition runs it on a bitmap, with the default options
// but for the segmentation of the page.
QVector<ReadLine> tst_engine_rows::read_tocr(bool sectioning) {
    TOCR4 tocr(tocr_path());
    if (!tocr.IsDllLoaded()) return {};
    QString fault;
    return pages::tocr_lines(tocr, dir_.filePath(QStringLiteral("rows.bmp")), 1, &fault, sectioning);
}

void tst_engine_rows::oneLinePerRow_data() {
    QTest::addColumn<int>("engine");
    QTest::newRow("NSOCR") << 0;
    QTest::newRow("TOCR, page as one block") << 1;
    QTest::newRow("TOCR, page segmented") << 2;
}

void tst_engine_rows::oneLinePerRow() {
    QFETCH(int, engine);
    const QVector<ReadLine> lines = engine == 0 ? read_nsocr() : read_tocr(engine == 2);
    QVERIFY(!lines.isEmpty());
    QStringList read;
    for (const ReadLine& l : lines) read << l.text();

    for (int baseline : ROWS) {
        const QVector<DrawnWord> words = row_words(drawn_, baseline);
        const QString expected = text_of(words);
        const ReadLine* line = find_line(lines, expected);
        QVERIFY2(line, qPrintable(expected + QStringLiteral(" in:\n") + read.join(QLatin1Char('\n'))));
        QCOMPARE(line->words.size(), words.size());
        for (int i = 0; i < words.size(); ++i) {
            QRect r;
            for (const ReadChar& c : line->words[i].chars) r = r.united(c.box);
            const QRect d = words[i].box().toAlignedRect();
            QVERIFY2(std::abs(r.left() - d.left()) <= 4 && std::abs(r.top() - d.top()) <= 4 &&
                         std::abs(r.right() - d.right()) <= 4 && std::abs(r.bottom() - d.bottom()) <= 4,
                     qPrintable(QStringLiteral("%1: read %2,%3-%4,%5, drawn %6,%7-%8,%9")
                                    .arg(words[i].text)
                                    .arg(r.left())
                                    .arg(r.top())
                                    .arg(r.right())
                                    .arg(r.bottom())
                                    .arg(d.left())
                                    .arg(d.top())
                                    .arg(d.right())
                                    .arg(d.bottom())));
        }
    }
    // Two short lines stacked beside the title stay two lines: their words
    // are never shuffled together. (Read as one block, the recognizer itself
    // makes one line of the title and the small lines beside it.)
    if (engine == 1) return;
    for (const char* stacked : {"Folio 3/4", "Réf. client 4521"}) {
        bool found = false;
        for (const QString& t : read) found = found || t.contains(QString::fromUtf8(stacked));
        QVERIFY2(found, qPrintable(QString::fromUtf8(stacked) + QStringLiteral(" in:\n") + read.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(tst_engine_rows)
#include "tst_engine_rows.moc"
