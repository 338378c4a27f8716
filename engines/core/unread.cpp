#include "unread.h"

#include "codes.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace engine {

namespace {

bool alnum_symbol(const Symbol& s) { return s.text.size() == 1 && std::isalnum(static_cast<unsigned char>(s.text[0])); }

// The letters and digits of a word.
int alnum_count(const Word& w) {
    int n = 0;
    for (const Symbol& s : w.symbols) n += alnum_symbol(s);
    return n;
}

bool sure_word(const Word& w) { return w.confidence >= UNREAD_MIN_CONFIDENCE; }

// The usual height of the page's letters and digits: the median of the
// symbols read; 0 when fewer than 20 were.
int glyph_height(const std::vector<TextLine>& lines) {
    std::vector<int> heights;
    for (const TextLine& line : lines)
        for (const Word& w : line.words)
            for (const Symbol& s : w.symbols)
                if (alnum_symbol(s) && s.box.h > 0) heights.push_back(s.box.h);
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

// The ink of `ink` no word of `lines` covers: every word read takes its ink
// away, with a margin for the strokes its box cuts.
PixPtr ink_left(PIX* ink, const std::vector<TextLine>& lines, int g) {
    const int w = pixGetWidth(ink), h = pixGetHeight(ink);
    PixPtr left(pixCopy(nullptr, ink));
    if (!left) return left;
    const int margin = std::max(3, g / 4);
    for (const TextLine& line : lines)
        for (const Word& word : line.words) {
            if (word.box.empty()) continue;
            const int x = std::max(0, word.box.x - margin), y = std::max(0, word.box.y - margin);
            const int r = std::min(w - 1, word.box.right() + margin), b = std::min(h - 1, word.box.bottom() + margin);
            if (r >= x && b >= y) pixRasterop(left.get(), x, y, r - x + 1, b - y + 1, PIX_CLR, nullptr, 0, 0);
        }
    return left;
}

// The rows of at least `min_pieces` pieces of the size of glyphs `g` pixels
// high lying side by side in `left`, the fullest first, at most `most`.
std::vector<Rect> glyph_rows(PIX* left, int g, int most, int min_pieces) {
    std::vector<Rect> out;
    const int w = pixGetWidth(left), h = pixGetHeight(left);
    BoxaPtr pieces(pixConnCompBB(left, 8));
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
                              [g, min_pieces](const Row& r) {
                                  return r.pieces < min_pieces || r.box.w < g * 2 || r.box.h > g * 3;
                              }),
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

}  // namespace

std::vector<Rect> unread_rows(PIX* ink, const std::vector<TextLine>& lines, int most) {
    if (!ink || pixGetDepth(ink) != 1 || most <= 0) return {};
    const int g = glyph_height(lines);
    if (g < 6) return {};
    PixPtr left = ink_left(ink, lines, g);
    return left ? glyph_rows(left.get(), g, most, 3) : std::vector<Rect>{};
}

void keep_sure_words(std::vector<TextLine>& lines, float min_confidence) {
    for (TextLine& line : lines)
        line.words.erase(std::remove_if(line.words.begin(), line.words.end(),
                                        [min_confidence](const Word& word) {
                                            return word.confidence < min_confidence || alnum_count(word) == 0;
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

namespace {

// Counts the letters and digits of the words of `lines`.
int alnum_symbols(const std::vector<TextLine>& lines) {
    int n = 0;
    for (const TextLine& line : lines)
        for (const Word& w : line.words) n += alnum_count(w);
    return n;
}

// Keeps of a vertical line's words those read with confidence, signs and
// dashes as well as words (the line was found a line of glyphs already);
// a line with no letter or digit kept goes whole.
void keep_confident_words(std::vector<TextLine>& lines) {
    for (TextLine& line : lines) {
        line.words.erase(std::remove_if(line.words.begin(), line.words.end(),
                                        [](const Word& w) { return !sure_word(w); }),
                         line.words.end());
        if (alnum_symbols({line}) == 0) line.words.clear();
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TextLine& l) { return l.words.empty(); }),
                lines.end());
}

// The boxes of `lines` moved by `move` (a box of one frame to the other).
template <class F>
void move_boxes(std::vector<TextLine>& lines, F move) {
    for (TextLine& line : lines) {
        line.box = move(line.box);
        for (Word& w : line.words) {
            w.box = move(w.box);
            for (Symbol& s : w.symbols) s.box = move(s.box);
        }
    }
}

}  // namespace

int read_vertical_rows(Recognizer& rec, PIX* work, PIX* ink, const std::vector<TextLine>& lines,
                       std::vector<TextLine>& out) {
    out.clear();
    if (!work || !ink || pixGetDepth(ink) != 1) return 0;
    const int g = glyph_height(lines);
    if (g < 6) return 0;
    const int w = pixGetWidth(ink), h = pixGetHeight(ink);
    // The words read with confidence stand for themselves; a few unsure
    // symbols read across a vertical line do not hide it.
    std::vector<TextLine> sure = lines;
    keep_sure_words(sure, UNREAD_MIN_CONFIDENCE);
    PixPtr left = ink_left(ink, sure, g);
    if (!left) return ERR_MEMORY;
    // Turned a quarter clockwise, a line printed upwards lies level: its
    // glyphs are found as a row there. A long row only: a few glyphs
    // stacked (the digits of a column, the letters of a boxed code) are none.
    PixPtr turned(pixRotate90(left.get(), 1));
    if (!turned) return ERR_MEMORY;
    // Such mentions are printed small: glyphs from about a third of the
    // page's usual height are looked for. The pieces of one line parted by a gap
    // (print too light there, a sure word over it) are one row.
    const int small = std::max(6, g * 3 / 5);
    std::vector<Rect> rows = glyph_rows(turned.get(), small, 20, VERTICAL_MIN_GLYPHS);
    std::sort(rows.begin(), rows.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size();) {
            const int top = std::max(rows[i].y, rows[j].y), bottom = std::min(rows[i].bottom(), rows[j].bottom());
            if ((bottom - top + 1) * 2 > std::min(rows[i].h, rows[j].h) && rows[j].x - rows[i].right() <= 12 * g) {
                rows[i] = rows[i].united(rows[j]);
                rows.erase(rows.begin() + static_cast<long>(j));
            } else {
                ++j;
            }
        }
    if (rows.empty()) return 0;
    // The frames: clockwise, (x, y) of the page is (h - 1 - y, x); counter-
    // clockwise (a line printed downwards), (y, w - 1 - x).
    auto from_clockwise = [h](const Rect& r) { return Rect{r.y, h - r.x - r.w, r.h, r.w}; };
    auto from_counter = [w](const Rect& r) { return Rect{w - r.y - r.h, r.x, r.h, r.w}; };
    auto to_clockwise = [h](const Rect& r) { return Rect{h - r.y - r.h, r.x, r.h, r.w}; };
    auto to_counter = [w](const Rect& r) { return Rect{r.y, w - r.x - r.w, r.h, r.w}; };
    PixPtr cw_work(pixRotate90(work, 1)), cw_ink(pixRotate90(ink, 1));
    if (!cw_work || !cw_ink) return ERR_MEMORY;
    PixPtr ccw_work, ccw_ink;
    std::vector<TextLine> cw_sure = sure, ccw_sure = sure;
    move_boxes(cw_sure, to_clockwise);
    move_boxes(ccw_sure, to_counter);
    for (const Rect& row : rows) {
        std::vector<TextLine> upwards;
        int rc = read_area_alone(rec, cw_work.get(), cw_ink.get(), nullptr, row, cw_sure, upwards);
        if (rc != 0) return rc;
        keep_confident_words(upwards);
        const int read_up = alnum_symbols(upwards);
        // Printed downwards, the line reads upside down turned clockwise,
        // its words unsure: it is read turned the other way too, and the
        // way that gives more letters and digits is kept.
        if (!ccw_work) {
            ccw_work.reset(pixRotate90(work, -1));
            ccw_ink.reset(pixRotate90(ink, -1));
            if (!ccw_work || !ccw_ink) return ERR_MEMORY;
        }
        std::vector<TextLine> downwards;
        rc = read_area_alone(rec, ccw_work.get(), ccw_ink.get(), nullptr, to_counter(from_clockwise(row)), ccw_sure,
                             downwards);
        if (rc != 0) return rc;
        keep_confident_words(downwards);
        if (alnum_symbols(downwards) > read_up) {
            move_boxes(downwards, from_counter);
            for (TextLine& l : downwards) out.push_back(std::move(l));
        } else {
            move_boxes(upwards, from_clockwise);
            for (TextLine& l : upwards) out.push_back(std::move(l));
        }
    }
    return 0;
}

int read_poor_lines_again(Recognizer& rec, PIX* work, PIX* binary, PIX* rules, std::vector<TextLine>& lines) {
    if (!work || !binary) return 0;
    const int w = pixGetWidth(work), h = pixGetHeight(work);
    // The poor stretch of each line: its unsure words, where they hold
    // enough letters and digits (a few unsure words are the recognizer's
    // ordinary doubt).
    struct Stretch {
        Rect box;
        int symbols = 0;
        std::vector<size_t> lines;
    };
    std::vector<Stretch> stretches;
    for (size_t i = 0; i < lines.size(); ++i) {
        Stretch st;
        int all = 0;
        for (const Word& word : lines[i].words) {
            const int n = alnum_count(word);
            all += n;
            if (sure_word(word) || word.box.empty()) continue;
            st.symbols += n;
            st.box = st.box.united(word.box);
        }
        if (st.symbols < POOR_LINE_MIN_SYMBOLS || (st.symbols * 3 < all && st.symbols < 2 * POOR_LINE_MIN_SYMBOLS))
            continue;
        // Stretches stacked one under the other (a paragraph of small
        // print) make one area, read as one block of its own.
        bool joined = false;
        for (Stretch& a : stretches) {
            const bool across = st.box.x <= a.box.right() && a.box.x <= st.box.right();
            const int gap = std::max(st.box.y - a.box.bottom(), a.box.y - st.box.bottom());
            if (across && gap <= st.box.h) {
                a.box = a.box.united(st.box);
                a.symbols += st.symbols;
                a.lines.push_back(i);
                joined = true;
                break;
            }
        }
        if (!joined) {
            st.lines.push_back(i);
            stretches.push_back(std::move(st));
        }
    }
    std::vector<TextLine> more_lines;
    for (const Stretch& a : stretches) {
        // The sure words in the area are blanked, so that only the poorly
        // read print is read again; the area is padded by a third of its
        // lines' height.
        const int pad = std::max(4, lines[a.lines.front()].words.front().box.h / 3);
        const Rect area = Rect::from_edges(std::max(0, a.box.x - pad), std::max(0, a.box.y - pad),
                                           std::min(w - 1, a.box.right() + pad), std::min(h - 1, a.box.bottom() + pad));
        std::vector<TextLine> known(1);
        for (const TextLine& line : lines)
            for (const Word& word : line.words)
                if (sure_word(word) && word.box.overlaps(area)) known.front().words.push_back(word);
        std::vector<TextLine> again;
        const int rc = read_area_alone(rec, work, binary, rules, area, known, again);
        if (rc != 0) return rc;
        int sure = 0;
        for (const TextLine& l : again)
            for (const Word& word : l.words)
                if (sure_word(word)) sure += alnum_count(word);
        // Kept when it reads with confidence at least half as many letters
        // and digits as the stretch held unsure.
        if (sure * 2 < a.symbols) continue;
        for (size_t i : a.lines) {
            std::vector<Word>& words = lines[i].words;
            words.erase(std::remove_if(words.begin(), words.end(),
                                       [&](const Word& word) { return !sure_word(word) && word.box.overlaps(area); }),
                        words.end());
        }
        for (TextLine& l : again) more_lines.push_back(std::move(l));
    }
    for (TextLine& l : more_lines) lines.push_back(std::move(l));
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TextLine& l) { return l.words.empty(); }),
                lines.end());
    return 0;
}

namespace {

// The confidence of words over their letters and digits, each letter or
// digit counting once; `alnum` receives their count.
float alnum_confidence(const std::vector<Word>& words, size_t from, size_t to, int& alnum) {
    double sum = 0.0;
    alnum = 0;
    for (size_t k = from; k < to; ++k) {
        const int n = alnum_count(words[k]);
        sum += double(words[k].confidence) * n;
        alnum += n;
    }
    return alnum ? static_cast<float>(sum / alnum) : 0.0f;
}

}  // namespace

int read_unsure_words_again(Recognizer& rec, PIX* work, PIX* unsharpened, PIX* rules, std::vector<TextLine>& lines) {
    if (!work || !unsharpened || pixGetDepth(unsharpened) != 8) return 0;
    const int w = pixGetWidth(work), h = pixGetHeight(work);
    if (pixGetWidth(unsharpened) != w || pixGetHeight(unsharpened) != h) return 0;
    // Words and runs no taller than three of the page's glyphs (what is
    // taller is the recognizer's reading of a picture or of the page's edge).
    const int g = glyph_height(lines);
    if (g <= 0) return 0;
    auto unsure = [g](const Word& word) {
        return word.confidence < UNSURE_BELOW && !word.box.empty() && word.box.h <= 3 * g;
    };
    for (TextLine& line : lines) {
        std::vector<Word>& words = line.words;
        size_t i = 0;
        while (i < words.size()) {
            if (!unsure(words[i])) {
                ++i;
                continue;
            }
            size_t j = i;
            Rect run;
            while (j < words.size() && unsure(words[j])) run = run.united(words[j++].box);
            int old_alnum = 0;
            const float old_confidence = alnum_confidence(words, i, j, old_alnum);
            if (old_alnum == 0 || run.h > 3 * g) {
                i = j;
                continue;
            }
            const int pad = std::max(4, run.h / 3);
            const Rect area = Rect::from_edges(std::max(0, run.x - pad), std::max(0, run.y - pad),
                                               std::min(w - 1, run.right() + pad), std::min(h - 1, run.bottom() + pad));
            BOX* b = boxCreate(area.x, area.y, area.w, area.h);
            PixPtr grey(pixClipRectangle(unsharpened, b, nullptr));
            PixPtr area_rules(rules ? pixClipRectangle(rules, b, nullptr) : nullptr);
            boxDestroy(&b);
            if (!grey) return ERR_MEMORY;
            if (area_rules) pixPaintThroughMask(grey.get(), area_rules.get(), 0, 0, 255);
            // The words beside the run that its padding reaches are not read twice.
            for (size_t k = 0; k < words.size(); ++k) {
                if (k >= i && k < j) continue;
                const Rect& o = words[k].box;
                const Rect r = Rect::from_edges(o.x - 2 - area.x, o.y - 2 - area.y, o.right() + 2 - area.x,
                                                o.bottom() + 2 - area.y);
                if (r.right() < 0 || r.bottom() < 0 || r.x >= area.w || r.y >= area.h) continue;
                pixRasterop(grey.get(), r.x, r.y, r.w, r.h, PIX_SET, nullptr, 0, 0);
            }
            pixSetResolution(grey.get(), PAGE_DPI, PAGE_DPI);
            std::vector<TextLine> again;
            const int rc = rec.read(grey.get(), Recognizer::new_page_key(), Rect{}, false, {}, again);
            if (rc != 0) return rc;
            std::vector<Word> read;
            for (TextLine& l : again)
                for (Word& word : l.words) read.push_back(std::move(word));
            int alnum = 0;
            const float confidence = alnum_confidence(read, 0, read.size(), alnum);
            if (alnum * 2 < old_alnum || confidence < old_confidence + UNSURE_GAIN) {
                i = j;
                continue;
            }
            // Back in the frame, each box kept within the run's (the first
            // reading's boxes hold the run's ink; the new ones, read on a
            // softer picture, may reach a little beyond, where specks and the
            // neighbouring lines' ink lie).
            auto back = [&](Rect& r) {
                r.x += area.x;
                r.y += area.y;
                const int l = std::clamp(r.x, run.x, run.right()), t = std::clamp(r.y, run.y, run.bottom());
                r = Rect::from_edges(l, t, std::clamp(r.right(), l, run.right()), std::clamp(r.bottom(), t, run.bottom()));
            };
            for (Word& word : read) {
                back(word.box);
                for (Symbol& s : word.symbols) back(s.box);
            }
            const size_t n = read.size();
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(j));
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(read.begin()),
                         std::make_move_iterator(read.end()));
            i += n;
        }
    }
    return 0;
}

}  // namespace engine
