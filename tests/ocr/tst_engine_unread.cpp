// The engines' handling of ruling lines and of ink left unread: a line is
// taken out of the page the recognizer reads except where a glyph's stroke
// meets it, and the ink no word covers is found as rows of glyphs to be read
// again, while specks, pictures and the words already read give no row.

#include "prepare.h"
#include "unread.h"

#include <QTest>

#include <array>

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

// The erasing as a sweep of the whole page: the line's pixels that have no
// ink outside the lines within 4 pixels every way (a 9 x 9 dilation), nor
// on both sides within 10 pixels on their column or on their row, painted
// white. The engine works on the lines' pixels only; both must agree.
engine::PixPtr swept(PIX* ink, int dx, int dy, int reach) {
    engine::PixPtr out(pixCreateTemplate(ink));
    const int w = pixGetWidth(ink), h = pixGetHeight(ink);
    for (int i = 1; i <= reach; ++i) pixRasterop(out.get(), dx * i, dy * i, w, h, PIX_SRC | PIX_DST, ink, 0, 0);
    return out;
}

void erase_by_sweeping(engine::PreparedPage& page) {
    engine::PixPtr outside(pixSubtract(nullptr, page.binary.get(), page.rules.get()));
    engine::PixPtr keep(pixDilateBrick(nullptr, outside.get(), 9, 9));
    engine::PixPtr down(swept(outside.get(), 0, 1, 10)), up(swept(outside.get(), 0, -1, 10));
    engine::PixPtr right(swept(outside.get(), 1, 0, 10)), left(swept(outside.get(), -1, 0, 10));
    pixAnd(down.get(), down.get(), up.get());
    pixAnd(right.get(), right.get(), left.get());
    pixOr(keep.get(), keep.get(), down.get());
    pixOr(keep.get(), keep.get(), right.get());
    engine::PixPtr erase(pixSubtract(nullptr, page.rules.get(), keep.get()));
    pixPaintThroughMask(page.work.get(), erase.get(), 0, 0, 255);
}

// Numbers of a fixed sequence, so that a failing page can be drawn again.
struct Sequence {
    quint32 state;
    int below(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<quint32>(n));
    }
};

// A grey page `w` x `h` holding a ruled table (its frame on the page's
// edges when `edges`), a few boxes, and glyph-like strokes and blots
// scattered over it: on lines, across them, beside them, between cells.
engine::PixPtr ruled_page(int w, int h, quint32 seed, bool edges) {
    engine::PixPtr grey = white_page(w, h);
    Sequence r{seed};
    const int x0 = edges ? 0 : 40 + r.below(60), y0 = edges ? 0 : 60 + r.below(60);
    const int x1 = edges ? w - 3 : w - 40 - r.below(60), y1 = edges ? h - 3 : h - 60 - r.below(60);
    for (int y = y0; y <= y1; y += 60 + r.below(90)) fill(grey.get(), x0, y, x1 - x0 + 3, 2 + r.below(4), 0);
    fill(grey.get(), x0, y1, x1 - x0 + 3, 3, 0);
    for (int x = x0; x <= x1; x += 150 + r.below(300)) fill(grey.get(), x, y0, 3 + r.below(3), y1 - y0 + 3, 0);
    fill(grey.get(), x1, y0, 3, y1 - y0 + 3, 0);
    for (int k = 0; k < 3; ++k) {
        const int bx = r.below(w - 400), by = r.below(h - 200), bw = 200 + r.below(200), bh = 80 + r.below(120);
        fill(grey.get(), bx, by, bw, 3, 0);
        fill(grey.get(), bx, by + bh, bw, 3, 0);
        fill(grey.get(), bx, by, 3, bh, 0);
        fill(grey.get(), bx + bw, by, 3, bh + 3, 0);
    }
    for (int k = 0; k < 900; ++k) {
        const int sw = 1 + r.below(r.below(4) == 0 ? 30 : 6), sh = 1 + r.below(r.below(4) == 0 ? 40 : 8);
        const int sx = r.below(w - sw), sy = r.below(h - sh);
        fill(grey.get(), sx, sy, sw, sh, r.below(3) == 0 ? 90 : 0);
    }
    return grey;
}

}  // namespace

class tst_engine_unread : public QObject {
    Q_OBJECT

private slots:
    void rulesErasedBesideStrokes();
    void erasingAsSweeping_data();
    void erasingAsSweeping();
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

void tst_engine_unread::erasingAsSweeping_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("seed");
    QTest::addColumn<bool>("edges");
    QTest::addColumn<double>("degrees");
    QTest::newRow("a table") << 1280 << 1500 << 1 << false << 0.0;
    QTest::newRow("a table on the page's edges, odd width") << 1403 << 1201 << 2 << true << 0.0;
    QTest::newRow("a skewed table") << 1511 << 1700 << 3 << false << 1.2;
    QTest::newRow("a table skewed the other way, on the edges") << 997 << 1333 << 4 << true << -0.7;
}

// On drawn pages the erasing leaves the very pixels the sweep of the whole
// page leaves; then on pages of random ink and random lines, which put
// strokes at every place of a word of pixels and on the page's edges.
void tst_engine_unread::erasingAsSweeping() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, seed);
    QFETCH(bool, edges);
    QFETCH(double, degrees);
    engine::PixPtr grey = ruled_page(width, height, static_cast<quint32>(seed), edges);
    if (degrees != 0.0)
        grey.reset(pixRotate(grey.get(), static_cast<l_float32>(degrees * 3.14159265358979 / 180.0), L_ROTATE_AREA_MAP,
                             L_BRING_IN_WHITE, 0, 0));
    engine::PreparedPage prep;
    QCOMPARE(engine::prepare_page(grey.get(), engine::PrepareOptions{}, prep, {}), 0);
    QVERIFY2(prep.rules && prep.lines.size() >= 6, "the table's lines are found");
    engine::PreparedPage expected;
    expected.work.reset(pixCopy(nullptr, prep.work.get()));
    expected.binary = engine::clone(prep.binary.get());
    expected.rules = engine::clone(prep.rules.get());
    erase_by_sweeping(expected);
    engine::erase_rules_beside_strokes(prep);
    l_int32 same = 0;
    pixEqual(prep.work.get(), expected.work.get(), &same);
    QVERIFY2(same, "the drawn page is erased as by the sweep");
    l_int32 changed = 0;
    pixEqual(prep.work.get(), grey.get(), &changed);
    QVERIFY2(!changed, "some of the lines are erased");

    // Random ink, random line pixels.
    Sequence r{static_cast<quint32>(seed) * 7919u};
    engine::PreparedPage page, sweep;
    page.work = white_page(width, height);
    page.binary.reset(pixCreate(width, height, 1));
    page.rules.reset(pixCreate(width, height, 1));
    for (int k = 0; k < width * height / 300; ++k) {
        const int sw = 1 + r.below(5), sh = 1 + r.below(5);
        pixRasterop(page.binary.get(), r.below(width) - 2, r.below(height) - 2, sw, sh, PIX_SET, nullptr, 0, 0);
    }
    for (int k = 0; k < 60; ++k) {
        const bool across = r.below(2) == 0;
        const int length = 20 + r.below(400), thick = 1 + r.below(6);
        const int rx = r.below(width + 20) - 10, ry = r.below(height + 20) - 10;
        pixRasterop(page.rules.get(), rx, ry, across ? length : thick, across ? thick : length, PIX_SET, nullptr, 0, 0);
        pixRasterop(page.binary.get(), rx, ry, across ? length : thick, across ? thick : length, PIX_SET, nullptr, 0, 0);
    }
    // Lines along the four edges, ink hugging them.
    for (const auto& [rx, ry, rw, rh] : {std::array<int, 4>{0, 0, width, 2}, {0, height - 3, width, 3},
                                         {0, 0, 2, height}, {width - 3, 0, 3, height}}) {
        pixRasterop(page.rules.get(), rx, ry, rw, rh, PIX_SET, nullptr, 0, 0);
        pixRasterop(page.binary.get(), rx, ry, rw, rh, PIX_SET, nullptr, 0, 0);
    }
    for (int k = 0; k < 80; ++k) {
        const int along = r.below(k % 2 ? height : width), off = 2 + r.below(8);
        const int x = k % 4 == 0 ? along : k % 4 == 1 ? off : k % 4 == 2 ? along : width - 1 - off;
        const int y = k % 4 == 0 ? off : k % 4 == 1 ? along : k % 4 == 2 ? height - 1 - off : along;
        pixRasterop(page.binary.get(), x, y, 1 + r.below(3), 1 + r.below(3), PIX_SET, nullptr, 0, 0);
    }
    pixPaintThroughMask(page.work.get(), page.binary.get(), 0, 0, 0);
    sweep.work.reset(pixCopy(nullptr, page.work.get()));
    sweep.binary = engine::clone(page.binary.get());
    sweep.rules = engine::clone(page.rules.get());
    erase_by_sweeping(sweep);
    engine::erase_rules_beside_strokes(page);
    pixEqual(page.work.get(), sweep.work.get(), &same);
    QVERIFY2(same, "the random page is erased as by the sweep");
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
