// The engines' handling of ruling lines and of ink left unread: a line is
// taken out of the page the recognizer reads except where a glyph's stroke
// meets it, and the ink no word covers is found as rows of glyphs to be read
// again, while specks, pictures and the words already read give no row.

#include "prepare.h"
#include "unread.h"

#include <QTest>

namespace {

engine::PixPtr white_page(int w, int h) {
    engine::PixPtr pix(pixCreate(w, h, 8));
    pixSetAllArbitrary(pix.get(), 255);
    pixSetResolution(pix.get(), 300, 300);
    return pix;
}

void fill(PIX* pix, int x, int y, int w, int h, int value) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) pixSetPixel(pix, i, j, static_cast<l_uint32>(value));
}

int grey_at(PIX* pix, int x, int y) {
    l_uint32 v = 0;
    pixGetPixel(pix, x, y, &v);
    return static_cast<int>(v);
}

// A line of `n` words of three symbols, `g` pixels high, from (x, y).
engine::TextLine line_of_words(int x, int y, int g, int n) {
    engine::TextLine line;
    for (int k = 0; k < n; ++k) {
        engine::Word w;
        w.confidence = 90;
        for (int s = 0; s < 3; ++s) {
            engine::Symbol sym;
            sym.text = "a";
            sym.box = engine::Rect{x + k * 5 * g + s * g, y, g * 3 / 4, g};
            w.symbols.push_back(sym);
        }
        w.box = engine::Rect{x + k * 5 * g, y, 3 * g, g};
        line.words.push_back(w);
    }
    return line;
}

}  // namespace

class tst_engine_unread : public QObject {
    Q_OBJECT

private slots:
    void rulesErasedBesideStrokes();
    void unreadRows_data();
    void unreadRows();
    void sureWordsKept();
};

// A frame's line is blanked where nothing touches it; a stroke crossing it
// and a glyph standing on it keep their ink, which the plain erasing of the
// lines cuts.
void tst_engine_unread::rulesErasedBesideStrokes() {
    engine::PixPtr grey = white_page(1400, 700);
    fill(grey.get(), 100, 300, 1100, 4, 0);   // the line
    fill(grey.get(), 500, 270, 5, 64, 0);     // a stroke crossing it
    fill(grey.get(), 800, 262, 5, 38, 0);     // a stroke standing on it
    engine::PreparedPage prep;
    engine::PrepareOptions options;
    options.find_lines = true;
    QCOMPARE(engine::prepare_page(grey.get(), options, prep, {}), 0);
    QVERIFY2(prep.rules, "the line is found");

    engine::PreparedPage plain;
    plain.work.reset(pixCopy(nullptr, prep.work.get()));
    plain.rules.reset(pixCopy(nullptr, prep.rules.get()));
    engine::erase_rules(plain);
    QVERIFY(grey_at(plain.work.get(), 502, 301) > 200);   // the plain erasing cuts the stroke

    engine::erase_rules_beside_strokes(prep);
    QVERIFY2(grey_at(prep.work.get(), 300, 301) > 200, "the free line is blanked");
    QVERIFY2(grey_at(prep.work.get(), 1100, 302) > 200, "the free line is blanked");
    QVERIFY2(grey_at(prep.work.get(), 502, 301) < 100, "the crossing stroke stays whole");
    QVERIFY2(grey_at(prep.work.get(), 802, 299) < 100, "the stroke on the line stays whole");
    QVERIFY(grey_at(prep.work.get(), 502, 280) < 100);
}

void tst_engine_unread::unreadRows_data() {
    QTest::addColumn<QString>("ink");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row_y");
    QTest::newRow("a row of glyphs nobody read") << "glyphs" << 1 << 400;
    QTest::newRow("the words read cover their ink") << "read" << 0 << 0;
    QTest::newRow("specks and dots") << "specks" << 0 << 0;
    QTest::newRow("a picture") << "picture" << 0 << 0;
    QTest::newRow("two glyphs only") << "two" << 0 << 0;
}

// Rows of unread ink: glyph-sized pieces side by side, outside the words.
void tst_engine_unread::unreadRows() {
    QFETCH(QString, ink);
    QFETCH(int, rows);
    QFETCH(int, row_y);
    const int g = 30;
    std::vector<engine::TextLine> lines{line_of_words(100, 100, g, 4), line_of_words(100, 200, g, 4)};
    engine::PixPtr binary(pixCreate(1200, 700, 1));
    // The ink of the words read.
    for (const engine::TextLine& l : lines)
        for (const engine::Word& w : l.words)
            for (const engine::Symbol& s : w.symbols) pixRasterop(binary.get(), s.box.x, s.box.y, s.box.w, s.box.h, PIX_SET, nullptr, 0, 0);
    if (ink == QLatin1String("glyphs") || ink == QLatin1String("two")) {
        const int n = ink == QLatin1String("two") ? 2 : 6;
        for (int k = 0; k < n; ++k) pixRasterop(binary.get(), 300 + k * 26, 400, 20, g, PIX_SET, nullptr, 0, 0);
    } else if (ink == QLatin1String("specks")) {
        for (int k = 0; k < 30; ++k) pixRasterop(binary.get(), 100 + k * 12, 500, 3, 3, PIX_SET, nullptr, 0, 0);
    } else if (ink == QLatin1String("picture")) {
        pixRasterop(binary.get(), 700, 350, 300, 250, PIX_SET, nullptr, 0, 0);
    }
    const std::vector<engine::Rect> found = engine::unread_rows(binary.get(), lines);
    QCOMPARE(int(found.size()), rows);
    if (rows > 0) {
        const engine::Rect& r = found.front();
        QVERIFY2(r.y <= row_y && r.bottom() >= row_y + g, "the row holds its glyphs, padded");
        QVERIFY(r.x <= 300 && r.right() >= 300 + 5 * 26 + 20);
        QVERIFY2(r.y > 200 + g, "the row stays clear of the words read");
    }
}

// Of the words read again, those the recognizer is sure of and that hold a
// letter or a digit.
void tst_engine_unread::sureWordsKept() {
    auto word = [](const char* text, float confidence) {
        engine::Word w;
        w.confidence = confidence;
        engine::Symbol s;
        s.text = text;
        w.symbols.push_back(s);
        return w;
    };
    std::vector<engine::TextLine> lines(2);
    lines[0].words = {word("A", 92), word("B", 35), word("-", 95)};
    lines[1].words = {word("~", 20)};
    engine::keep_sure_words(lines, 60);
    QCOMPARE(int(lines.size()), 1);
    QCOMPARE(int(lines[0].words.size()), 1);
    QCOMPARE(QString::fromStdString(lines[0].words[0].text()), QStringLiteral("A"));
}

QTEST_MAIN(tst_engine_unread)
#include "tst_engine_unread.moc"
