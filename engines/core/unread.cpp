#include "unread.h"

#include "codes.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace engine {

namespace {

// The usual height of the page's letters and digits: the median of the
// symbols read; 0 when fewer than 20 were.
int glyph_height(const std::vector<TextLine>& lines) {
    std::vector<int> heights;
    for (const TextLine& line : lines)
        for (const Word& w : line.words)
            for (const Symbol& s : w.symbols)
                if (s.text.size() == 1 && std::isalnum(static_cast<unsigned char>(s.text[0])) && s.box.h > 0)
                    heights.push_back(s.box.h);
    if (heights.size() < 20) return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// Takes the dots of a halftone screen (specks of at most 4 x 4 pixels, smaller
// than any glyph part but the finest) out of a grey picture, `ink` being its
// binary image. Only dots that lie among many others, in an area of screen,
// are taken: the dot of an i, a full stop, an accent or a dotted leader stay.
void remove_screen_dots(PIX* grey, PIX* ink) {
    PixPtr dots(pixSelectBySize(ink, 5, 5, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LT, nullptr));
    if (!dots) return;
    PixPtr joined(pixCloseBrick(nullptr, dots.get(), 9, 9));
    if (!joined) return;
    PixPtr screen(pixSelectBySize(joined.get(), 40, 40, 8, L_SELECT_IF_BOTH, L_SELECT_IF_GTE, nullptr));
    if (!screen) return;
    PixPtr screen_dots(pixAnd(nullptr, dots.get(), screen.get()));
    if (!screen_dots) return;
    PixPtr wider(pixDilateBrick(nullptr, screen_dots.get(), 3, 3));
    if (wider) pixPaintThroughMask(grey, wider.get(), 0, 0, 255);
}

struct Row {
    Rect box;
    int pieces = 0;
};

}  // namespace

std::vector<Rect> unread_rows(PIX* ink, const std::vector<TextLine>& lines, int most) {
    std::vector<Rect> out;
    if (!ink || pixGetDepth(ink) != 1 || most <= 0) return out;
    const int g = glyph_height(lines);
    if (g < 6) return out;
    const int w = pixGetWidth(ink), h = pixGetHeight(ink);
    PixPtr left(pixCopy(nullptr, ink));
    if (!left) return out;
    // Every word read takes its ink away, with a margin for the strokes its
    // box cuts.
    const int margin = std::max(3, g / 4);
    for (const TextLine& line : lines)
        for (const Word& word : line.words) {
            if (word.box.empty()) continue;
            const int x = std::max(0, word.box.x - margin), y = std::max(0, word.box.y - margin);
            const int r = std::min(w - 1, word.box.right() + margin), b = std::min(h - 1, word.box.bottom() + margin);
            if (r >= x && b >= y) pixRasterop(left.get(), x, y, r - x + 1, b - y + 1, PIX_CLR, nullptr, 0, 0);
        }
    BoxaPtr pieces(pixConnCompBB(left.get(), 8));
    if (!pieces) return out;
    // The pieces of a glyph's size: from a lower-case letter's body to a
    // capital twice the page's usual height, no wider than a few letters
    // joined.
    std::vector<Rect> glyphs;
    const int n = boxaGetCount(pieces.get());
    for (int i = 0; i < n; ++i) {
        l_int32 x, y, bw, bh;
        if (boxaGetBoxGeometry(pieces.get(), i, &x, &y, &bw, &bh) != 0) continue;
        if (bh * 2 < g || bh > g * 5 / 2 || bw > g * 3 || bw * 8 < g) continue;
        glyphs.push_back(Rect{x, y, bw, bh});
    }
    if (glyphs.size() < 3) return out;
    std::sort(glyphs.begin(), glyphs.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    // Rows: a piece joins the row whose last piece ends within a glyph's
    // height before it and shares more than half of the smaller height.
    std::vector<Row> rows;
    for (const Rect& p : glyphs) {
        Row* best = nullptr;
        for (Row& row : rows) {
            const int gap = p.x - row.box.right();
            if (gap > g * 6 / 5) continue;
            const int top = std::max(p.y, row.box.y), bottom = std::min(p.bottom(), row.box.bottom());
            if ((bottom - top + 1) * 2 <= std::min(p.h, row.box.h)) continue;
            best = &row;
            break;
        }
        if (best) {
            best->box = best->box.united(p);
            ++best->pieces;
        } else {
            rows.push_back(Row{p, 1});
        }
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [g](const Row& r) { return r.pieces < 3 || r.box.w < g * 2 || r.box.h > g * 3; }),
               rows.end());
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.pieces > b.pieces; });
    if (static_cast<int>(rows.size()) > most) rows.resize(most);
    for (const Row& r : rows) {
        const int px = g / 2 + 2, py = g / 2;
        out.push_back(Rect::from_edges(std::max(0, r.box.x - px), std::max(0, r.box.y - py),
                                       std::min(w - 1, r.box.right() + px), std::min(h - 1, r.box.bottom() + py)));
    }
    return out;
}

void keep_sure_words(std::vector<TextLine>& lines, float min_confidence) {
    for (TextLine& line : lines)
        line.words.erase(std::remove_if(line.words.begin(), line.words.end(),
                                        [min_confidence](const Word& word) {
                                            if (word.confidence < min_confidence) return true;
                                            for (const Symbol& s : word.symbols)
                                                if (s.text.size() == 1 &&
                                                    std::isalnum(static_cast<unsigned char>(s.text[0])))
                                                    return false;
                                            return true;
                                        }),
                         line.words.end());
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TextLine& l) { return l.words.empty(); }),
                lines.end());
}

int read_area_alone(Recognizer& rec, PIX* work, PIX* binary, PIX* rules, const Rect& area,
                    const std::vector<TextLine>& known, std::vector<TextLine>& lines) {
    lines.clear();
    BOX* b = boxCreate(area.x, area.y, area.w, area.h);
    PixPtr grey(pixClipRectangle(work, b, nullptr));
    PixPtr ink(pixClipRectangle(binary, b, nullptr));
    PixPtr area_rules(rules ? pixClipRectangle(rules, b, nullptr) : nullptr);
    boxDestroy(&b);
    if (!grey || !ink) return ERR_MEMORY;
    remove_screen_dots(grey.get(), ink.get());
    if (area_rules) pixPaintThroughMask(grey.get(), area_rules.get(), 0, 0, 255);
    for (const TextLine& line : known)
        for (const Word& w : line.words) {
            const Rect r = Rect::from_edges(w.box.x - 2 - area.x, w.box.y - 2 - area.y, w.box.right() + 2 - area.x,
                                            w.box.bottom() + 2 - area.y);
            if (r.right() < 0 || r.bottom() < 0 || r.x >= area.w || r.y >= area.h) continue;
            pixRasterop(grey.get(), r.x, r.y, r.w, r.h, PIX_SET, nullptr, 0, 0);
        }
    pixSetResolution(grey.get(), PAGE_DPI, PAGE_DPI);
    const int rc = rec.read(grey.get(), Recognizer::new_page_key(), Rect{}, false, {}, lines);
    for (TextLine& line : lines)
        for (Word& w : line.words) {
            w.box.x += area.x;
            w.box.y += area.y;
            for (Symbol& s : w.symbols) {
                s.box.x += area.x;
                s.box.y += area.y;
            }
        }
    return rc;
}

int read_unread_rows(Recognizer& rec, PIX* work, PIX* binary, PIX* rules, PIX* ink, std::vector<TextLine>& lines) {
    std::vector<TextLine> more_lines;
    for (const Rect& row : unread_rows(ink, lines)) {
        std::vector<TextLine> more;
        const int rc = read_area_alone(rec, work, binary, rules, row, lines, more);
        if (rc != 0) return rc;
        keep_sure_words(more, UNREAD_MIN_CONFIDENCE);
        for (TextLine& l : more) more_lines.push_back(std::move(l));
    }
    for (TextLine& l : more_lines) lines.push_back(std::move(l));
    return 0;
}

}  // namespace engine
