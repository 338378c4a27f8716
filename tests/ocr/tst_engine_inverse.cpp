// Both engines on an invoice whose table header and grand total are printed
// white on dark filled bands, as modern invoices print them: the light words
// are read where they stand, each character box on its drawn glyph; a short
// rate after its label on a light grey cell ("TVA 20%") is read whole; and
// the bands are found only where a dark filled area holds light glyphs, not
// on pictures, logos, bold titles, thick rules or a grid of boxes. The top
// row of framed boxes of a credit note, its title in a thick frame beside a
// logo, is read whole.

#include "prepare.h"
#include "tst_engine_tocr_job.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace pages;

namespace {

const QColor DARK_SLATE(0x2B, 0x3A, 0x4A), NEAR_BLACK(0x14, 0x14, 0x14), WHITE(0xFF, 0xFF, 0xFF);

// Where the totals box's rows stand and what they print.
struct Row {
    int top, height;
    QColor fill;   // invalid: no fill
    QColor ink;
    const char* label;
    const char* amount;
    bool bold;
};

// A totals box under a table whose header is white on a dark band: a plain
// row, a light grey row holding the rate, a white-on-black grand total.
Layout paint_totals(QPainter& p, const QString& family, const QColor& cell) {
    Layout l;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    draw_line(p, 1.0, l, 200, 330, QStringLiteral("FACTURE N° F2025-0417"), 20, true, family);
    draw_line(p, 1.0, l, 200, 500, QStringLiteral("Atelier Dubreuil SARL"), 11, false, family);
    draw_line(p, 1.0, l, 200, 562, QStringLiteral("8 chemin des Saules 35000 Rennes"), 11, false, family);
    draw_line(p, 1.0, l, 1400, 500, QStringLiteral("Date 12/06/2025"), 11, false, family);
    // The table: a dark header band, rows of black print under it.
    p.fillRect(QRectF(200, 860, 2080, 96), DARK_SLATE);
    p.setPen(WHITE);
    draw_line(p, 1.0, l, 240, 922, QStringLiteral("Désignation"), 10, true, family);
    draw_line(p, 1.0, l, 1500, 922, QStringLiteral("Quantité"), 10, true, family);
    draw_line(p, 1.0, l, 1940, 922, QStringLiteral("Montant"), 10, true, family);
    p.setPen(Qt::black);
    const char* items[][3] = {{"Réglage de la presse", "2", "480,00"}, {"Pièces détachées", "6", "412,80"},
                              {"Déplacement", "1", "136,00"}};
    for (int r = 0; r < 3; ++r) {
        const int y = 1040 + 80 * r;
        draw_line(p, 1.0, l, 240, y, QString::fromUtf8(items[r][0]), 10, false, family);
        draw_line(p, 1.0, l, 1500, y, QString::fromUtf8(items[r][1]), 10, false, family);
        draw_line(p, 1.0, l, 1940, y, QString::fromUtf8(items[r][2]), 10, false, family);
    }
    draw_rule(p, 1.0, l, 200, 1260, 2280, 1260, 3);
    const Row rows[] = {{1400, 90, QColor(), Qt::black, "Total HT", "1 028,80 €", false},
                        {1490, 90, cell, Qt::black, "TVA 20%", "205,76 €", false},
                        {1580, 100, NEAR_BLACK, WHITE, "Total", "1 234,56 €", true}};
    for (const Row& row : rows) {
        if (row.fill.isValid()) p.fillRect(QRectF(1400, row.top, 880, row.height), row.fill);
        p.setPen(row.ink);
        const int baseline = row.top + row.height / 2 + 18;
        draw_line(p, 1.0, l, 1440, baseline, QString::fromUtf8(row.label), 11, row.bold, family);
        draw_line(p, 1.0, l, 1900, baseline, QString::fromUtf8(row.amount), 11, row.bold, family);
    }
    p.setPen(Qt::black);
    draw_line(p, 1.0, l, 200, 2400, QStringLiteral("Règlement par virement à 30 jours"), 10, false, family);
    return l;
}

// A table ruled in grey whose narrow rate column holds "20%" between its
// rules, a few pixels from them, the amounts beside it set against the rules.
Layout paint_rate_table(QPainter& p, const QString& family, const QColor& rule) {
    Layout l;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    draw_line(p, 1.0, l, 200, 330, QStringLiteral("FACTURE N° 2025-118"), 18, true, family);
    const int columns[] = {200, 1240, 1700, 1830, 2280};
    const int top = 700, row = 104, rows = 5;
    for (int r = 0; r <= rows; ++r) p.fillRect(QRect(200, top + r * row - 2, 2080, 5), rule);
    for (int x : columns) p.fillRect(QRect(x - 2, top, 5, rows * row), rule);
    const char* header[] = {"Libellé", "Prix unitaire", "Taux", "Montant"};
    for (int c = 0; c < 4; ++c)
        draw_line(p, 1.0, l, columns[c] + (c == 2 ? 12 : 30), top + 68, QString::fromUtf8(header[c]), 10, true, family);
    const char* names[] = {"Vis à bois 4 x 30", "Colle vinylique", "Papier abrasif grain 120", "Ruban de masquage"};
    const char* prices[] = {"12,40 €", "7,85 €", "23,10 €", "4,65 €"};
    const char* amounts[] = {"37,20 €", "7,85 €", "46,20 €", "18,60 €"};
    for (int r = 0; r < 4; ++r) {
        const int baseline = top + (r + 1) * row + 62;
        draw_line(p, 1.0, l, 230, baseline, QString::fromUtf8(names[r]), 11, false, family);
        const QString price = QString::fromUtf8(prices[r]), amount = QString::fromUtf8(amounts[r]);
        const QFontMetricsF metrics(page_font(11, false, family));
        draw_line(p, 1.0, l, columns[2] - 12 - metrics.horizontalAdvance(price), baseline, price, 11, false, family);
        draw_line(p, 1.0, l, columns[2] + 14, baseline, QStringLiteral("20%"), 11, false, family);
        draw_line(p, 1.0, l, columns[4] - 12 - metrics.horizontalAdvance(amount), baseline, amount, 11, false, family);
    }
    return l;
}

// How a ruled totals table is drawn: its frame's thickness, the number of
// cells its black last row is split into by white lines, and whether the
// rules between its rows are as dark as the frame or light grey.
struct Ruling {
    int frame;
    int cells;
    bool dark_rows;
    bool dark_total = true;   // false: the last row printed black on paper
};

// The black row of the ruled totals table.
const QRect RULED_TOTAL(1360, 1796, 920, 104);

// A ruled totals table beside the payment terms: a thin dark frame around
// it, rules between its rows and columns, a light grey row holding the VAT,
// and the grand total printed white and bold on its black last row, the
// frame joined to that row on three sides and the row split into cells by
// thin white lines.
Layout paint_ruled_totals(QPainter& p, const QString& family, const Ruling& ruling) {
    Layout l;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    draw_line(p, 1.0, l, 200, 330, QStringLiteral("Facture FA-2025/0093"), 20, false, family);
    draw_line(p, 1.0, l, 200, 520, QStringLiteral("Menuiserie Garnier"), 11, false, family);
    draw_line(p, 1.0, l, 200, 1640, QStringLiteral("Conditions de paiement : 45 jours"), 10, false, family);
    const QColor frame(0x30, 0x30, 0x30), light(0xD3, 0xD3, 0xD3), pale(0xF3, 0xF4, 0xF6);
    const int left = RULED_TOTAL.left(), right = RULED_TOTAL.right() + 1, top = 1580, row = 108;
    const int split = ruling.cells == 3 ? 1740 : 1900, second = 1940;
    const QColor total = ruling.dark_total ? NEAR_BLACK : WHITE;
    p.fillRect(QRect(left, top + row, right - left, row), pale);
    p.fillRect(RULED_TOTAL, total);
    // The rules between the rows and the columns, then the frame around.
    const QColor between = ruling.dark_rows ? frame : light;
    for (int r = 1; r <= 2; ++r) p.fillRect(QRect(left, top + r * row, right - left, ruling.dark_rows ? ruling.frame : 3), between);
    p.fillRect(QRect(split - 1, top, 3, 2 * row), light);
    const QColor cell_rule = ruling.dark_total ? WHITE : light;
    p.fillRect(QRect(split - 1, RULED_TOTAL.top(), 2, RULED_TOTAL.height()), cell_rule);
    if (ruling.cells == 3) p.fillRect(QRect(second - 1, RULED_TOTAL.top(), 2, RULED_TOTAL.height()), cell_rule);
    const int f = ruling.frame;
    p.fillRect(QRect(left - f, top - f, right - left + 2 * f, f), frame);
    p.fillRect(QRect(left - f, RULED_TOTAL.bottom() + 1, right - left + 2 * f, f), frame);
    p.fillRect(QRect(left - f, top, f, RULED_TOTAL.bottom() + 1 - top), frame);
    p.fillRect(QRect(right, top, f, RULED_TOTAL.bottom() + 1 - top), frame);
    const QFontMetricsF plain(page_font(11, false, family)), bold(page_font(11, true, family));
    auto amount = [&](const QFontMetricsF& m, int baseline, const QString& text, bool b) {
        draw_line(p, 1.0, l, right - 24 - m.horizontalAdvance(text), baseline, text, 11, b, family);
    };
    draw_line(p, 1.0, l, left + 24, top + 70, QStringLiteral("Total HT"), 11, false, family);
    amount(plain, top + 70, QString::fromUtf8("2 840,50 €"), false);
    draw_line(p, 1.0, l, left + 24, top + row + 70, QStringLiteral("TVA 20%"), 11, false, family);
    amount(plain, top + row + 70, QString::fromUtf8("568,10 €"), false);
    p.setPen(ruling.dark_total ? WHITE : Qt::black);
    const int baseline = RULED_TOTAL.top() + 68;
    draw_line(p, 1.0, l, left + 24, baseline, QStringLiteral("Total"), 11, true, family);
    if (ruling.cells == 3) draw_line(p, 1.0, l, split + 24, baseline, QStringLiteral("TTC"), 11, true, family);
    amount(bold, baseline, QString::fromUtf8("3 408,60 €"), true);
    p.setPen(Qt::black);
    return l;
}

// The top row of a credit note printed as framed boxes: the seller's name in
// a thin frame on the left; on the right, in a thick black frame filled light
// grey, the document's title and number (the number red) above its date, a
// little higher than the seller's name; a round dark logo with light letters
// beside it. Under it, the parties' addresses and a short table.
Layout paint_framed_top(QPainter& p, const QString& family) {
    Layout l;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor red(0xC0, 0x00, 0x00), navy(0x1B, 0x24, 0x40);
    p.fillRect(QRect(220, 160, 900, 3), Qt::black);
    p.fillRect(QRect(220, 160, 3, 560), Qt::black);
    p.fillRect(QRect(1117, 160, 3, 560), Qt::black);
    p.fillRect(QRect(1240, 150, 900, 180), Qt::black);
    p.fillRect(QRect(1248, 158, 884, 164), QColor(0xEC, 0xEC, 0xEC));
    p.setBrush(navy);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(2190, 156, 104, 104));
    p.setPen(Qt::white);
    draw_line(p, 1.0, l, 2210, 228, QStringLiteral("qm"), 16, false, family);
    p.setPen(Qt::black);
    draw_line(p, 1.0, l, 240, 263, QStringLiteral("ATELIER VERNAY"), 10, true, family);
    draw_line(p, 1.0, l, 1262, 246, QString::fromUtf8("AVOIR N° :"), 10, true, family);
    draw_line(p, 1.0, l, 1262, 308, QStringLiteral("Date :"), 10, true, family);
    const QFontMetricsF bold(page_font(11, true, family));
    p.setPen(red);
    draw_line(p, 1.0, l, 2116 - bold.horizontalAdvance(QStringLiteral("A20250417")), 246, QStringLiteral("A20250417"), 11,
              true, family);
    draw_line(p, 1.0, l, 2116 - bold.horizontalAdvance(QStringLiteral("14/03/2025")), 308, QStringLiteral("14/03/2025"),
              11, true, family);
    p.setPen(Qt::black);
    const char* left[] = {"Menuiserie Vernay", "14 rue des Tanneurs", "69003 LYON", "SIREN : 812 345 670"};
    const char* right[] = {"CLIENT :", "Cabinet Lefort", "3 allée des Tilleuls", "33000 BORDEAUX"};
    for (int k = 0; k < 4; ++k) {
        draw_line(p, 1.0, l, 240, 420 + 70 * k, QString::fromUtf8(left[k]), 10, false, family);
        draw_line(p, 1.0, l, 1262, 420 + 70 * k, QString::fromUtf8(right[k]), 10, k == 0, family);
    }
    const char* items[][2] = {{"Retour de marchandise", "120,00"}, {"Remise accordée", "12,00"}};
    for (int k = 0; k < 2; ++k) {
        draw_line(p, 1.0, l, 200, 900 + 80 * k, QString::fromUtf8(items[k][0]), 10, false, family);
        draw_line(p, 1.0, l, 1900, 900 + 80 * k, QString::fromUtf8(items[k][1]), 10, false, family);
    }
    draw_line(p, 1.0, l, 1500, 1150, QStringLiteral("Total TTC 132,00"), 11, true, family);
    return l;
}

// A page painted in colour, as 8-bit grey at 300 DPI.
QImage grey_page(const std::function<void(QPainter&)>& paint) {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paint(p);
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

QImage totals_page(const QString& family, const QColor& cell, Layout* layout) {
    return grey_page([&](QPainter& p) { *layout = paint_totals(p, family, cell); });
}

QVector<ReadLine> nsocr_read(const QString& file, QString* fault) {
    Session s;
    if (!s.open()) {
        *fault = QStringLiteral("no NSOCR session");
        return {};
    }
    if (const int rc = s.lib.Img_LoadFile(s.img, file)) {
        *fault = QStringLiteral("Img_LoadFile %1").arg(rc, 0, 16);
        return {};
    }
    const int rc = s.recognise([&](int blk) {
        if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
    });
    if (rc != 0) {
        *fault = QStringLiteral("recognition %1").arg(rc, 0, 16);
        return {};
    }
    return s.lines();
}

QVector<ReadLine> engine_read(bool tocr, const QString& file, QString* fault) {
    if (!tocr) return nsocr_read(file, fault);
    TOCR4 engine(tocr_path());
    if (!engine.IsDllLoaded()) {
        *fault = tocr_path();
        return {};
    }
    return tocr_lines(engine, file, 0, fault);
}

QString all_text(const QVector<ReadLine>& lines) {
    QStringList t;
    for (const ReadLine& l : lines) t << l.text();
    return t.join(QLatin1String(" | "));
}

// The first of `texts` (drawn words) not read in place, each character box on
// its glyph; empty when all are.
QString misread(const Layout& layout, const QVector<ReadLine>& lines, const QStringList& texts, int from_y = 0) {
    for (const QString& text : texts) {
        const DrawnWord* drawn = nullptr;
        for (const DrawnWord& w : layout.words)
            if (w.text == text && w.box().top() >= from_y) {
                drawn = &w;
                break;
            }
        if (!drawn) return QStringLiteral("\"%1\" not drawn").arg(text);
        const ReadWord* read = read_word(lines, *drawn);
        if (!read) return QStringLiteral("\"%1\" not read; read: %2").arg(text, all_text(lines));
        const QString fault = box_fault(*drawn, *read);
        if (!fault.isEmpty()) return fault;
    }
    return {};
}

// The line read on the row of `y` (the line whose words' boxes cross it) to
// the right of `x`.
QString line_at(const QVector<ReadLine>& lines, int x, int y) {
    QStringList words;
    for (const ReadLine& l : lines)
        for (const ReadWord& w : l.words) {
            const QRect r = word_box(w);
            if (r.top() <= y && r.bottom() >= y && r.left() >= x) words << w.text;
        }
    return words.join(QLatin1Char(' '));
}

engine::PixPtr grey_pix(const QImage& image) {
    engine::PixPtr pix(pixCreate(image.width(), image.height(), 8));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        l_uint32* row = pixGetData(pix.get()) + y * pixGetWpl(pix.get());
        for (int x = 0; x < image.width(); ++x) SET_DATA_BYTE(row, x, line[x]);
    }
    pixSetResolution(pix.get(), 300, 300);
    return pix;
}

}  // namespace

class tst_engine_inverse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lightPrintOnDarkBandsRead_data();
    void lightPrintOnDarkBandsRead();
    void ruledTotalsRead_data();
    void ruledTotalsRead();
    void ruledTotalsBandIsTheRow_data();
    void ruledTotalsBandIsTheRow();
    void framedTopRowRead_data();
    void framedTopRowRead();
    void rateOnGreyCellRead_data();
    void rateOnGreyCellRead();
    void rateInRuledColumnRead_data();
    void rateInRuledColumnRead();
    void bandsFoundOnlyWithLightGlyphs_data();
    void bandsFoundOnlyWithLightGlyphs();
    void thresholdAsLeptonica();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void tst_engine_inverse::initTestCase() { QVERIFY(dir_.isValid()); }

void tst_engine_inverse::lightPrintOnDarkBandsRead_data() {
    QTest::addColumn<bool>("tocr");
    QTest::newRow("NSOCR") << false;
    QTest::newRow("TOCR") << true;
}

// The header of the table and the grand total, white on dark bands, are read
// where they were drawn, each character box on its glyph, with the black
// print around them; the band's edges give no word of their own.
void tst_engine_inverse::lightPrintOnDarkBandsRead() {
    QFETCH(bool, tocr);
    Layout layout;
    const QString file = path(QStringLiteral("bands.tif"));
    QVERIFY(write_tiff(file, {totals_page(QStringLiteral("DejaVu Sans"), QColor(0xE0, 0xE0, 0xE0), &layout)}));
    QString fault;
    const QVector<ReadLine> lines = engine_read(tocr, file, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QString light = misread(layout, lines,
                                  {QStringLiteral("Désignation"), QStringLiteral("Quantité"), QStringLiteral("Montant"),
                                   QStringLiteral("1"), QStringLiteral("234,56"), QStringLiteral("€")},
                                  850);
    QVERIFY2(light.isEmpty(), qPrintable(light));
    QVERIFY2(misread(layout, lines, {QStringLiteral("Total")}, 1580).isEmpty(), qPrintable(all_text(lines)));
    QCOMPARE(line_at(lines, 1400, 1630), QStringLiteral("Total 1 234,56 €"));
    QCOMPARE(line_at(lines, 200, 908), QStringLiteral("Désignation Quantité Montant"));
    const QString dark = misread(layout, lines,
                                 {QStringLiteral("FACTURE"), QStringLiteral("Réglage"), QStringLiteral("480,00"),
                                  QStringLiteral("HT"), QStringLiteral("1"), QStringLiteral("028,80"),
                                  QStringLiteral("Règlement")});
    QVERIFY2(dark.isEmpty(), qPrintable(dark));
}

void ruling_rows(bool engines) {
    if (engines) QTest::addColumn<bool>("tocr");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("cells");
    QTest::addColumn<bool>("dark_rows");
    const Ruling rulings[] = {{1, 2, false}, {2, 3, false}, {3, 2, true}, {3, 3, false}};
    for (bool tocr : {false, true}) {
        if (tocr && !engines) break;
        for (const Ruling& r : rulings) {
            const QByteArray name = QStringLiteral("%1frame %2 px, %3 cells, %4 rules between rows")
                                        .arg(engines ? (tocr ? "TOCR, " : "NSOCR, ") : "")
                                        .arg(r.frame)
                                        .arg(r.cells)
                                        .arg(r.dark_rows ? "dark" : "light")
                                        .toUtf8();
            if (engines) QTest::newRow(name.constData()) << tocr << r.frame << r.cells << r.dark_rows;
            else QTest::newRow(name.constData()) << r.frame << r.cells << r.dark_rows;
        }
    }
}

void tst_engine_inverse::ruledTotalsRead_data() { ruling_rows(true); }

// The grand total white on the black last row of a ruled table, the table's
// thin frame joined to that row and the row split into cells, is read where
// it was drawn, each character box on its glyph, and so are the rows above
// it and the print beside the table.
void tst_engine_inverse::ruledTotalsRead() {
    QFETCH(bool, tocr);
    QFETCH(int, frame);
    QFETCH(int, cells);
    QFETCH(bool, dark_rows);
    Layout layout;
    const QImage page =
        grey_page([&](QPainter& p) { layout = paint_ruled_totals(p, QStringLiteral("DejaVu Sans"), {frame, cells, dark_rows}); });
    const QString file = path(QStringLiteral("ruled-totals-%1-%2-%3.tif").arg(frame).arg(cells).arg(dark_rows));
    QVERIFY(write_tiff(file, {page}));
    QString fault;
    const QVector<ReadLine> lines = engine_read(tocr, file, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QStringList total = {QStringLiteral("Total"), QStringLiteral("3"), QStringLiteral("408,60"), QString::fromUtf8("€")};
    if (cells == 3) total.insert(1, QStringLiteral("TTC"));
    const QString light = misread(layout, lines, total, RULED_TOTAL.top());
    QVERIFY2(light.isEmpty(), qPrintable(light));
    QCOMPARE(line_at(lines, RULED_TOTAL.left(), RULED_TOTAL.center().y()), total.join(QLatin1Char(' ')));
    const QString dark = misread(layout, lines,
                                 {QStringLiteral("Facture"), QStringLiteral("HT"), QStringLiteral("2"), QStringLiteral("840,50"),
                                  QStringLiteral("TVA"), QStringLiteral("20%"), QStringLiteral("568,10"),
                                  QStringLiteral("Conditions")});
    QVERIFY2(dark.isEmpty(), qPrintable(dark));
}

void tst_engine_inverse::ruledTotalsBandIsTheRow_data() { ruling_rows(false); }

// The band found in the ruled table is its black row alone, not the table
// its frame outlines: the row is inverted, the frame above it and the print
// of the rows above stay ink.
void tst_engine_inverse::ruledTotalsBandIsTheRow() {
    QFETCH(int, frame);
    QFETCH(int, cells);
    QFETCH(bool, dark_rows);
    Layout layout;
    const QImage page =
        grey_page([&](QPainter& p) { layout = paint_ruled_totals(p, QStringLiteral("DejaVu Sans"), {frame, cells, dark_rows}); });
    engine::PixPtr grey = grey_pix(page);
    engine::PreparedPage prep;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prep, {}), 0);
    QCOMPARE(int(prep.dark_bands.size()), 1);
    const engine::Rect& b = prep.dark_bands.front();
    const QRect found(b.x, b.y, b.w, b.h), e = RULED_TOTAL;
    QVERIFY2(std::abs(found.left() - e.left()) <= 4 && std::abs(found.top() - e.top()) <= 4 &&
                 std::abs(found.right() - e.right()) <= 4 && std::abs(found.bottom() - e.bottom()) <= 4,
             qPrintable(QStringLiteral("band %1,%2 %3x%4").arg(b.x).arg(b.y).arg(b.w).arg(b.h)));
    auto ink = [&](int x, int y) {
        l_int32 v = 0;
        pixGetPixel(prep.binary.get(), x, y, reinterpret_cast<l_uint32*>(&v));
        return v != 0;
    };
    QVERIFY2(!ink(e.left() + 8, e.top() + 8), "the row's fill is paper");
    QVERIFY2(!ink(e.right() - 8, e.bottom() - 8), "the last cell's fill is paper");
    QVERIFY2(ink(e.left() - 1 - frame / 2, e.top() - 60), "the frame above the row stays ink");
    for (const DrawnWord& w : layout.words)
        if (w.text == QLatin1String("408,60") || w.text == QLatin1String("568,10")) {
            const QRect r = w.box().toAlignedRect();
            l_int32 count = 0;
            BOX* box = boxCreate(r.x(), r.y(), r.width(), r.height());
            engine::PixPtr part(pixClipRectangle(prep.binary.get(), box, nullptr));
            boxDestroy(&box);
            pixCountPixels(part.get(), &count, nullptr);
            QVERIFY2(count > r.width() * r.height() / 10 && count < r.width() * r.height() / 2,
                     qPrintable(w.text + QStringLiteral(": %1 of %2").arg(count).arg(r.width() * r.height())));
        }
}

void tst_engine_inverse::framedTopRowRead_data() {
    QTest::addColumn<bool>("tocr");
    QTest::newRow("NSOCR") << false;
    QTest::newRow("TOCR") << true;
}

// The top row of framed boxes, the title in a thick frame at the page's top
// beside the seller's name on another baseline and a round logo, is read
// word by word in place, each character box on its glyph, and so is the
// date under the title. (Read as one block, the recognizer makes one line
// of the two baselines and the logo, and loses it whole.)
void tst_engine_inverse::framedTopRowRead() {
    QFETCH(bool, tocr);
    const QString family = QStringLiteral("DejaVu Sans");
    Layout layout;
    const QImage page = grey_page([&](QPainter& p) { layout = paint_framed_top(p, family); });
    const QString file = path(QStringLiteral("framed-top.tif"));
    QVERIFY(write_tiff(file, {page}));
    QString fault;
    const QVector<ReadLine> lines = engine_read(tocr, file, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QString wrong = misread(layout, lines,
                                  {QStringLiteral("ATELIER"), QStringLiteral("VERNAY"), QStringLiteral("AVOIR"),
                                   QStringLiteral("A20250417"), QStringLiteral("Date"),
                                   QStringLiteral("14/03/2025"), QStringLiteral("Menuiserie"), QStringLiteral("CLIENT")});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void tst_engine_inverse::rateOnGreyCellRead_data() {
    QTest::addColumn<bool>("tocr");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("grey");
    for (bool tocr : {false, true})
        for (const char* family : {"DejaVu Sans", "Nimbus Sans"})
            for (int grey : {0xE6, 0xD0})
                QTest::addRow("%s, %s, grey %X", tocr ? "TOCR" : "NSOCR", family, grey)
                    << tocr << QString::fromLatin1(family) << grey;
}

// "TVA 20%" on a light grey cell: the rate is read after its label, with
// its boxes on its glyphs, and the amount beside it.
void tst_engine_inverse::rateOnGreyCellRead() {
    QFETCH(bool, tocr);
    QFETCH(QString, family);
    QFETCH(int, grey);
    Layout layout;
    const QString file = path(QStringLiteral("rate-%1-%2.tif").arg(family.left(3)).arg(grey));
    QVERIFY(write_tiff(file, {totals_page(family, QColor(grey, grey, grey), &layout)}));
    QString fault;
    const QVector<ReadLine> lines = engine_read(tocr, file, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(line_at(lines, 1400, 1535), QStringLiteral("TVA 20% 205,76 €"));
    const QString wrong = misread(layout, lines, {QStringLiteral("TVA"), QStringLiteral("20%"), QStringLiteral("205,76")});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void tst_engine_inverse::rateInRuledColumnRead_data() {
    QTest::addColumn<bool>("tocr");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("rule");
    for (bool tocr : {false, true})
        for (const char* family : {"DejaVu Sans", "Nimbus Sans"})
            for (int rule : {0x99, 0x40})
                QTest::addRow("%s, %s, rules %X", tocr ? "TOCR" : "NSOCR", family, rule)
                    << tocr << QString::fromLatin1(family) << rule;
}

// A narrow column between grey rules: each rate beside a rule is read whole
// on its glyphs, and no rule's stroke is taken for a glyph of a word.
void tst_engine_inverse::rateInRuledColumnRead() {
    QFETCH(bool, tocr);
    QFETCH(QString, family);
    QFETCH(int, rule);
    Layout layout;
    const QImage page = grey_page([&](QPainter& p) { layout = paint_rate_table(p, family, QColor(rule, rule, rule)); });
    const QString file = path(QStringLiteral("ruled-%1-%2.tif").arg(family.left(3)).arg(rule));
    QVERIFY(write_tiff(file, {page}));
    QString fault;
    const QVector<ReadLine> lines = engine_read(tocr, file, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QStringList missed;
    int rates = 0;
    for (const DrawnWord& drawn : layout.words) {
        if (drawn.text != QLatin1String("20%") && drawn.text != QLatin1String("Taux")) continue;
        rates += drawn.text == QLatin1String("20%");
        const ReadWord* read = read_word(lines, drawn);
        const QString f = read ? box_fault(drawn, *read)
                               : QStringLiteral("\"%1\" at %2,%3 not read").arg(drawn.text).arg(drawn.box().x()).arg(drawn.box().y());
        if (!f.isEmpty()) missed << f;
    }
    QCOMPARE(rates, 4);
    for (const ReadLine& l : lines)
        for (const ReadWord& w : l.words)
            if (w.text.contains(QLatin1Char('|')) || w.text.contains(QLatin1Char(']')) || w.text.contains(QLatin1Char('[')))
                missed << QStringLiteral("a rule read in \"%1\"").arg(w.text);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1String(" | ")) + QStringLiteral("; read: ") + all_text(lines)));
}

void tst_engine_inverse::bandsFoundOnlyWithLightGlyphs_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("bands");
    QTest::newRow("totals and header on dark bands") << "totals" << 2;
    QTest::newRow("ordinary invoice") << "invoice" << 0;
    QTest::newRow("photograph") << "photo" << 0;
    QTest::newRow("logo, title, thick rules, boxes") << "marks" << 0;
    QTest::newRow("lettering on a gradient") << "gradient" << 0;
    QTest::newRow("ruled totals table without a dark row") << "ruled" << 0;
}

// The bands are found where a dark filled area holds light glyphs in a row;
// a page without any is prepared exactly as before: its grey and binary
// images untouched.
void tst_engine_inverse::bandsFoundOnlyWithLightGlyphs() {
    QFETCH(QString, what);
    QFETCH(int, bands);
    QImage page;
    Layout layout;
    if (what == QLatin1String("totals")) {
        page = totals_page(QStringLiteral("DejaVu Sans"), QColor(0xE0, 0xE0, 0xE0), &layout);
    } else if (what == QLatin1String("ruled")) {
        page = grey_page([&](QPainter& p) {
            Ruling ruling{3, 3, true};
            ruling.dark_total = false;
            layout = paint_ruled_totals(p, QStringLiteral("DejaVu Sans"), ruling);
        });
    } else if (what == QLatin1String("invoice")) {
        page = invoice_image(300, &layout);
    } else {
        page = grey_page([&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            if (what == QLatin1String("photo")) {
                // A dark photograph as wide as a band: grain over a
                // gradient, light spots of every size here and there.
                QImage photo(1400, 380, QImage::Format_RGB32);
                quint32 seed = 12345;
                auto next = [&seed](int n) {
                    seed = seed * 1664525u + 1013904223u;
                    return int((seed >> 8) % quint32(n));
                };
                for (int y = 0; y < photo.height(); ++y) {
                    QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
                    for (int x = 0; x < photo.width(); ++x) {
                        const int v = std::clamp(20 + x / 40 + next(50), 0, 255);
                        line[x] = qRgb(v, v, v);
                    }
                }
                {
                    QPainter q(&photo);
                    q.setRenderHint(QPainter::Antialiasing);
                    q.setPen(Qt::NoPen);
                    for (int k = 0; k < 60; ++k) {
                        const int r = 5 + next(30), v = 180 + next(70);
                        q.setBrush(QColor(v, v, v));
                        q.drawEllipse(QPoint(40 + next(1320), 30 + next(320)), r, r * (6 + next(6)) / 8);
                    }
                }
                p.drawImage(300, 700, photo);
                p.setPen(Qt::black);
                draw_line(p, 1.0, layout, 300, 1200, QStringLiteral("Notre atelier de Rennes"), 10);
            } else if (what == QLatin1String("gradient")) {
                // White lettering on a band shading from near black to grey,
                // as a picture's banner prints it.
                QLinearGradient shade(200, 0, 2280, 0);
                shade.setColorAt(0, QColor(0x10, 0x10, 0x10));
                shade.setColorAt(1, QColor(0x90, 0x90, 0x90));
                p.fillRect(QRect(200, 900, 2080, 110), QBrush(shade));
                p.setPen(Qt::white);
                draw_line(p, 1.0, layout, 260, 975, QStringLiteral("Remise de printemps sur les outils de jardin"), 11);
            } else {
                // A black logo square with a white disc and a white bar, a
                // bold title of large letters, thick rules, a row of digit
                // boxes and a black frame around text.
                p.fillRect(QRect(200, 200, 300, 300), Qt::black);
                p.setBrush(Qt::white);
                p.setPen(Qt::NoPen);
                p.drawEllipse(QRect(260, 260, 180, 180));
                p.fillRect(QRect(220, 470, 260, 12), Qt::white);
                p.setPen(Qt::black);
                draw_line(p, 1.0, layout, 600, 420, QStringLiteral("BOULONNERIE"), 48, true);
                p.fillRect(QRect(200, 700, 2080, 24), Qt::black);
                p.fillRect(QRect(200, 760, 2080, 40), Qt::black);
                for (int k = 0; k < 14; ++k) {
                    p.fillRect(QRect(200 + k * 60, 1000, 60, 70), Qt::black);
                    p.fillRect(QRect(206 + k * 60, 1006, 48, 58), Qt::white);
                }
                p.fillRect(QRect(200, 1300, 1000, 360), Qt::black);
                p.fillRect(QRect(212, 1312, 976, 336), Qt::white);
                draw_line(p, 1.0, layout, 260, 1400, QStringLiteral("Cadre réservé"), 11);
            }
        });
    }
    engine::PixPtr grey = grey_pix(page);
    engine::PixPtr before(pixCopy(nullptr, grey.get()));
    engine::PreparedPage prep;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prep, {}), 0);
    QCOMPARE(int(prep.dark_bands.size()), bands);
    if (bands == 0) {
        engine::PreparedPage plain;
        engine::PrepareOptions options;
        options.dark_bands = false;
        QCOMPARE(engine::prepare_page(before.get(), options, plain, {}), 0);
        l_int32 same = 0;
        pixEqual(prep.work.get(), plain.work.get(), &same);
        QVERIFY2(same, "the grey page is untouched");
        pixEqual(prep.binary.get(), plain.binary.get(), &same);
        QVERIFY2(same, "the binary page is untouched");
        return;
    }
    // The bands found are the header's and the total's, whole, and are
    // inverted: their light glyphs are ink, their fill is paper.
    const QRect expected[] = {QRect(200, 860, 2080, 96), QRect(1400, 1580, 880, 100)};
    for (const QRect& e : expected) {
        bool found = false;
        for (const engine::Rect& b : prep.dark_bands)
            found = found || (std::abs(b.x - e.x()) <= 4 && std::abs(b.y - e.y()) <= 4 &&
                              std::abs(b.right() - e.right()) <= 4 && std::abs(b.bottom() - e.bottom()) <= 4);
        QVERIFY2(found, qPrintable(QStringLiteral("band %1,%2 %3x%4").arg(e.x()).arg(e.y()).arg(e.width()).arg(e.height())));
    }
    auto ink = [&](int x, int y) {
        l_int32 v = 0;
        pixGetPixel(prep.binary.get(), x, y, reinterpret_cast<l_uint32*>(&v));
        return v != 0;
    };
    QVERIFY2(!ink(1420, 1600), "the total's fill is paper");
    QVERIFY2(!ink(1401, 1582), "the band's edge is paper");
    QVERIFY2(!ink(230, 870), "the header's fill is paper");
    // In the grey page the recognizer reads, the fills are as light as the
    // paper (a grey fill would be ink to its own threshold).
    auto grey_at = [&](int x, int y) {
        l_uint32 v = 0;
        pixGetPixel(prep.work.get(), x, y, &v);
        return int(v);
    };
    QVERIFY2(grey_at(1420, 1600) >= 240, qPrintable(QString::number(grey_at(1420, 1600))));
    QVERIFY2(grey_at(230, 870) >= 240, qPrintable(QString::number(grey_at(230, 870))));
    for (const DrawnWord& w : layout.words)
        if (w.text == QLatin1String("Désignation") || w.text == QLatin1String("234,56")) {
            const QRect r = w.box().toAlignedRect();
            l_int32 count = 0;
            BOX* b = boxCreate(r.x(), r.y(), r.width(), r.height());
            engine::PixPtr part(pixClipRectangle(prep.binary.get(), b, nullptr));
            boxDestroy(&b);
            pixCountPixels(part.get(), &count, nullptr);
            QVERIFY2(count > r.width() * r.height() / 10 && count < r.width() * r.height() / 2,
                     qPrintable(w.text + QStringLiteral(": %1 of %2").arg(count).arg(r.width() * r.height())));
        }
}

// The page threshold made sixteen pixels at a time gives Leptonica's image,
// on rows that end inside a word and at the extreme levels.
void tst_engine_inverse::thresholdAsLeptonica() {
    for (int width : {1, 31, 45, 64, 2483}) {
        engine::PixPtr grey(pixCreate(width, 7, 8));
        quint32 seed = 99u + width;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                pixSetPixel(grey.get(), x, y, seed >> 24);
            }
        for (int level : {0, 1, 128, 141, 200, 255, 256}) {
            engine::PixPtr fast = engine::threshold_fast(grey.get(), level);
            engine::PixPtr plain(pixThresholdToBinary(grey.get(), level));
            QVERIFY(fast && plain);
            l_int32 same = 0;
            pixEqual(fast.get(), plain.get(), &same);
            QVERIFY2(same, qPrintable(QStringLiteral("width %1, level %2").arg(width).arg(level)));
        }
    }
}

QTEST_MAIN(tst_engine_inverse)
#include "tst_engine_inverse.moc"
