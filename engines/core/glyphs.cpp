#include "glyphs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

namespace engine {
namespace {

constexpr int MARGIN = 3;          // pixels around the word box that are searched too
constexpr int MIN_PIXELS = 4;      // smaller components are dirt
constexpr double SAME_GLYPH = 0.5; // x-overlap (share of the narrower) that joins parts of one glyph

struct Extent {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    void add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void add(const Extent& e) {
        if (e.empty()) return;
        left = std::min(left, e.left);
        right = std::max(right, e.right);
        top = std::min(top, e.top);
        bottom = std::max(bottom, e.bottom);
    }
    bool empty() const { return left > right; }
    int width() const { return right - left + 1; }
};

struct Component {
    Extent extent;
    std::vector<std::pair<int, int>> pixels;   // crop coordinates
};

struct Group {
    Extent extent;
    std::vector<int> parts;   // component indexes
};

// 8-connected components of the ink inside `crop`.
std::vector<Component> components_in(PIX* ink, const Rect& crop) {
    const l_int32 wpl = pixGetWpl(ink);
    const l_uint32* data = pixGetData(ink);
    std::vector<unsigned char> on(static_cast<size_t>(crop.w) * crop.h, 0);
    for (int y = 0; y < crop.h; ++y) {
        const l_uint32* line = data + static_cast<size_t>(crop.y + y) * wpl;
        for (int x = 0; x < crop.w; ++x)
            on[static_cast<size_t>(y) * crop.w + x] = GET_DATA_BIT(line, crop.x + x) ? 1 : 0;
    }
    std::vector<Component> out;
    std::vector<int> stack;
    for (int start = 0; start < crop.w * crop.h; ++start) {
        if (!on[start]) continue;
        Component c;
        on[start] = 0;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int px = p % crop.w, py = p / crop.w;
            c.pixels.emplace_back(px, py);
            c.extent.add(px, py);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = px + dx, ny = py + dy;
                    if (nx < 0 || ny < 0 || nx >= crop.w || ny >= crop.h) continue;
                    const int q = ny * crop.w + nx;
                    if (on[q]) {
                        on[q] = 0;
                        stack.push_back(q);
                    }
                }
        }
        out.push_back(std::move(c));
    }
    return out;
}

int overlap(const Extent& a, const Extent& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
}

// Parts of one glyph (the dot of an i, an accent, the strokes of % or :) lie
// above one another: components that share most of their width form one group.
std::vector<Group> glyph_groups(const std::vector<Component>& comps, const std::vector<int>& kept) {
    std::vector<int> order = kept;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return comps[a].extent.left < comps[b].extent.left; });
    std::vector<Group> groups;
    for (int i : order) {
        const Extent& e = comps[i].extent;
        Group* target = nullptr;
        for (Group& g : groups) {
            const int narrower = std::min(g.extent.width(), e.width());
            if (overlap(g.extent, e) >= SAME_GLYPH * narrower) {
                target = &g;
                break;
            }
        }
        if (!target) {
            groups.push_back(Group{});
            target = &groups.back();
        }
        target->parts.push_back(i);
        target->extent.add(e);
    }
    // Joining can make two groups overlap in their turn.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < groups.size() && !merged; ++a)
            for (size_t b = a + 1; b < groups.size() && !merged; ++b) {
                const int narrower = std::min(groups[a].extent.width(), groups[b].extent.width());
                if (overlap(groups[a].extent, groups[b].extent) >= SAME_GLYPH * narrower) {
                    groups[a].extent.add(groups[b].extent);
                    groups[a].parts.insert(groups[a].parts.end(), groups[b].parts.begin(), groups[b].parts.end());
                    groups.erase(groups.begin() + static_cast<long>(b));
                    merged = true;
                }
            }
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.extent.left < b.extent.left; });
    return groups;
}

// Columns where touching glyphs are cut (first column of the right-hand
// glyph), from the recognizer's boundaries: the emptiest column near each.
std::vector<int> cuts_near_boundaries(const std::vector<int>& column, const Extent& e, const std::vector<double>& centre,
                                      const std::vector<double>& cut, const std::vector<int>& inside) {
    std::vector<int> cuts;
    for (size_t k = 0; k + 1 < inside.size(); ++k) {
        const int a = inside[k], b = inside[k + 1];
        const double target = cut[b - 1];
        const double r = std::max(2.0, (centre[b] - centre[a]) / 3.0);
        int best = static_cast<int>(std::lround(target));
        int best_count = INT_MAX;
        const int lo = std::max(static_cast<int>(std::ceil(std::max(target - r, centre[a]))), e.left);
        const int hi = std::min(static_cast<int>(std::floor(std::min(target + r, centre[b]))), e.right);
        for (int x = lo; x <= hi; ++x) {
            const int c = column[x];
            if (c < best_count || (c == best_count && std::abs(x - target) < std::abs(best - target))) {
                best = x;
                best_count = c;
            }
        }
        cuts.push_back(best);
    }
    return cuts;
}

// The same from the glyphs' bodies: touching glyphs are joined by thin
// strokes (bars, serifs), so the columns much fuller than the thinnest one
// between the symbols form one body per glyph. When there are as many bodies
// as symbols, each cut lies in the emptiest column between two bodies, nearest
// the middle of the gap. Empty when the bodies do not match the symbols.
std::vector<int> cuts_between_bodies(const std::vector<int>& column, const Extent& e, const std::vector<double>& centre,
                                     const std::vector<int>& inside) {
    const int lo = std::max(e.left, static_cast<int>(std::floor(centre[inside.front()])));
    const int hi = std::min(e.right, static_cast<int>(std::ceil(centre[inside.back()])));
    if (hi <= lo) return {};
    int thinnest = INT_MAX;
    for (int x = lo; x <= hi; ++x) thinnest = std::min(thinnest, column[x]);
    const int full = std::max(thinnest + 2, thinnest * 3 / 2);
    std::vector<std::pair<int, int>> bodies;
    for (int x = e.left; x <= e.right; ++x) {
        if (column[x] < full) continue;
        if (!bodies.empty() && bodies.back().second >= x - 2)
            bodies.back().second = x;
        else
            bodies.emplace_back(x, x);
    }
    if (bodies.size() != inside.size()) return {};
    std::vector<int> cuts;
    for (size_t k = 0; k + 1 < bodies.size(); ++k) {
        const int from = bodies[k].second + 1, to = bodies[k + 1].first;
        const double middle = (from + to) / 2.0;
        int best = to, best_count = INT_MAX;
        for (int x = from; x <= to; ++x) {
            const int c = column[x];
            if (c < best_count || (c == best_count && std::abs(x - middle) < std::abs(best - middle))) {
                best = x;
                best_count = c;
            }
        }
        cuts.push_back(best);
    }
    return cuts;
}

}  // namespace

void fit_symbol_boxes(PIX* ink, Word& word, int room_left, int room_right) {
    const int n = static_cast<int>(word.symbols.size());
    if (!ink || n == 0) return;
    const int page_w = pixGetWidth(ink), page_h = pixGetHeight(ink);
    Rect wb = word.box;
    if (wb.empty())
        for (const Symbol& s : word.symbols) wb = wb.united(s.box);
    if (wb.empty()) return;

    // The ink of the word: components whose centre lies in the word box (give
    // or take MARGIN), or in the wider area `reach` when one is asked for.
    Rect crop;
    std::vector<Component> comps;
    std::vector<int> kept;
    auto gather = [&](int reach) {
        const int lo = std::max(0, std::min(wb.x - MARGIN, std::max(wb.x - MARGIN - reach, room_left)));
        const int hi = std::min(page_w - 1, std::max(wb.right() + MARGIN, std::min(wb.right() + MARGIN + reach, room_right)));
        const int top = std::max(0, wb.y - MARGIN), bottom = std::min(page_h - 1, wb.bottom() + MARGIN);
        if (hi < lo || bottom < top) return false;
        // A mark found further out is taken whole.
        crop = Rect::from_edges(std::max(0, lo - reach), top, std::min(page_w - 1, hi + reach), bottom);
        comps = components_in(ink, crop);
        kept.clear();
        for (int i = 0; i < static_cast<int>(comps.size()); ++i) {
            const Extent& e = comps[i].extent;
            const int cx = crop.x + (e.left + e.right) / 2, cy = crop.y + (e.top + e.bottom) / 2;
            if (static_cast<int>(comps[i].pixels.size()) >= MIN_PIXELS && cx >= lo && cx <= hi &&
                cy >= wb.y - MARGIN && cy <= wb.bottom() + MARGIN)
                kept.push_back(i);
        }
        return true;
    };
    if (!gather(0)) return;
    std::vector<Group> groups = glyph_groups(comps, kept);
    if (static_cast<int>(groups.size()) < n) {
        // The recognizer read more characters than the word box holds glyphs:
        // a small mark beside the word (a degree sign, a closing quote) was
        // left out of the box. It is looked for half a word height further,
        // short of the neighbouring words.
        const Rect narrow = crop;
        std::vector<Component> narrow_comps = comps;
        std::vector<int> narrow_kept = kept;
        if (gather(std::max(1, wb.h / 2))) {
            std::vector<Group> wider = glyph_groups(comps, kept);
            // Only marks are taken so: what was found outside the word box is
            // at most 3/5 of the word's height.
            bool marks_only = true;
            for (const Group& g : wider) {
                const int cx = crop.x + (g.extent.left + g.extent.right) / 2;
                const bool outside = cx < wb.x - MARGIN || cx > wb.right() + MARGIN;
                if (outside && 5 * (g.extent.bottom - g.extent.top + 1) > 3 * wb.h) marks_only = false;
            }
            if (marks_only && wider.size() > groups.size() && static_cast<int>(wider.size()) <= n) {
                groups = std::move(wider);
            } else {
                crop = narrow;
                comps = std::move(narrow_comps);
                kept = std::move(narrow_kept);
            }
        } else {
            crop = narrow;
            comps = std::move(narrow_comps);
            kept = std::move(narrow_kept);
        }
    }

    // Symbol positions given by the recognizer, in crop coordinates.
    std::vector<double> centre(n), cut(n > 0 ? n - 1 : 0);
    for (int i = 0; i < n; ++i) centre[i] = word.symbols[i].box.x - crop.x + word.symbols[i].box.w / 2.0;
    for (int i = 0; i + 1 < n; ++i) {
        const Rect& a = word.symbols[i].box;
        const Rect& b = word.symbols[i + 1].box;
        double k = (a.right() + b.x) / 2.0 - crop.x;
        if (!(k > centre[i] && k < centre[i + 1])) k = (centre[i] + centre[i + 1]) / 2.0;
        cut[i] = k;
    }
    auto symbol_at = [&](double x) {
        int j = 0;
        while (j < n - 1 && x >= cut[j]) ++j;
        return j;
    };

    std::vector<Extent> found(n);
    if (static_cast<int>(groups.size()) == n) {
        // One glyph per symbol: they match in reading order.
        for (int i = 0; i < n; ++i) found[i] = groups[i].extent;
    } else {
        for (const Group& g : groups) {
            std::vector<int> inside;
            for (int i = 0; i < n; ++i)
                if (centre[i] >= g.extent.left && centre[i] <= g.extent.right + 1) inside.push_back(i);
            if (inside.size() <= 1) {
                const int j = inside.empty() ? symbol_at((g.extent.left + g.extent.right) / 2.0) : inside[0];
                found[j].add(g.extent);
                continue;
            }
            // Touching glyphs: cut the group between their bodies.
            std::vector<int> column(static_cast<size_t>(crop.w), 0);
            for (int p : g.parts)
                for (const auto& [x, y] : comps[p].pixels) ++column[x];
            std::vector<int> cuts = cuts_between_bodies(column, g.extent, centre, inside);
            if (cuts.empty()) cuts = cuts_near_boundaries(column, g.extent, centre, cut, inside);
            for (int p : g.parts)
                for (const auto& [x, y] : comps[p].pixels) {
                    size_t k = 0;
                    while (k < cuts.size() && x >= cuts[k]) ++k;
                    found[inside[k]].add(x, y);
                }
        }
    }

    // Symbols without ink of their own keep the recognizer's box, held inside
    // the word and between their neighbours.
    for (int i = 0; i < n; ++i) {
        Symbol& s = word.symbols[i];
        if (!found[i].empty()) {
            s.box = Rect::from_edges(crop.x + found[i].left, crop.y + found[i].top, crop.x + found[i].right,
                                    crop.y + found[i].bottom);
            continue;
        }
        int l = std::max(s.box.x, wb.x), r = std::min(s.box.right(), wb.right());
        int t = std::max(s.box.y, wb.y), b = std::min(s.box.bottom(), wb.bottom());
        if (r < l) r = l;
        if (b < t) b = t;
        s.box = Rect::from_edges(l, t, r, b);
    }
    // Kerned pairs can still reach into each other: share the common columns.
    for (int i = 0; i + 1 < n; ++i) {
        Rect& a = word.symbols[i].box;
        Rect& b = word.symbols[i + 1].box;
        if (!a.overlaps(b)) continue;
        const int lo = std::max(a.x, b.x), hi = std::min(a.right(), b.right());
        int mid = (lo + hi) / 2;
        mid = std::max(mid, a.x);
        if (mid >= b.right()) mid = b.right() - 1;
        const int a_right = std::max(a.x, mid);
        a = Rect::from_edges(a.x, a.y, a_right, a.bottom());
        const int b_left = std::min(std::max(a_right + 1, b.x), b.right());
        b = Rect::from_edges(b_left, b.y, b.right(), b.bottom());
    }
}

}  // namespace engine

namespace engine {

void fit_line_boxes(PIX* ink, TextLine& line) {
    const int n = static_cast<int>(line.words.size());
    std::vector<Rect> boxes(n);
    for (int i = 0; i < n; ++i) {
        Rect b = line.words[i].box;
        if (b.empty())
            for (const Symbol& s : line.words[i].symbols) b = b.united(s.box);
        boxes[i] = b;
    }
    for (int i = 0; i < n; ++i) {
        const int left = i > 0 && !boxes[i - 1].empty() ? boxes[i - 1].right() + 1 : INT_MIN;
        const int right = i + 1 < n && !boxes[i + 1].empty() ? boxes[i + 1].x - 1 : INT_MAX;
        fit_symbol_boxes(ink, line.words[i], left, right);
    }
}

}  // namespace engine
