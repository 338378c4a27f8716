#include "bands.h"

#include "prepare.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

// The search runs at half the resolution, on the page reduced so that a
// pixel is ink only where its four pixels are: light strokes stay open.
// Where to look first: ink solid over SEED_SIZE x SEED_SIZE pixels (12
// pixels at a quarter of the resolution, thicker than the strokes of any but
// the largest bold print). A band is BAND_MIN_HEIGHT to BAND_MAX_HEIGHT
// pixels high (2.5 to 34 mm at 300 DPI), at least as wide as high and
// BAND_MIN_WIDTH wide; it fills BAND_SOLIDITY of its box once its holes are
// filled, and ink is BAND_INK of it at least (a frame, a grid of boxes or
// ruled cells hold more paper than ink).
constexpr int SEED_SIZE = 3;
constexpr int BAND_MIN_HEIGHT = 30;
constexpr int BAND_MAX_HEIGHT = 400;
constexpr int BAND_MIN_WIDTH = 120;
constexpr double BAND_SOLIDITY = 0.85;
constexpr double BAND_INK = 0.5;
// A glyph's hole (full-resolution pixels): GLYPH_MIN_HEIGHT (a small
// letter's body at 6 pt) to GLYPH_MAX_HEIGHT high, at most GLYPH_MAX_RUN
// times as wide as high (letters touching). A band holds at least
// GLYPH_ROW of them side by side on one baseline: their bottoms within
// BASELINE_TOLERANCE, each within GLYPH_REACH heights of the next.
constexpr int GLYPH_MIN_HEIGHT = 10;
constexpr int GLYPH_MAX_HEIGHT = 160;
constexpr int GLYPH_MAX_RUN = 8;
constexpr int GLYPH_ROW = 3;
constexpr int BASELINE_TOLERANCE = 4;
constexpr int GLYPH_REACH = 5;
// Specks of paper in the ink (what a picture's texture leaves) outnumber its
// glyphs in a picture, never in a band.
constexpr int SPECK_SIZE = 6;
// The fill of a band: FLAT_SHARE of its ink within FLAT_SPREAD grey levels
// of its median.
constexpr int FLAT_SPREAD = 24;
constexpr double FLAT_SHARE = 0.75;
// The smoothed edge of a band, made paper once the band is inverted.
constexpr int EDGE = 3;
// A band joined to the thin rules of a ruled table (its frame, the rules
// between its rows) is one piece of ink with the whole table. Its solid core
// is what stays of the piece once strokes thinner than RULE_OPEN pixels (at
// half the resolution: rules up to 6 or 7 pixels at full resolution) are
// opened away; cores standing side by side on one row, their tops and
// bottoms within ROW_TOLERANCE pixels and no further apart than CELL_GAP
// times the row's height, are the cells of one row split by thin lines.
constexpr int RULE_OPEN = 4;
constexpr int ROW_TOLERANCE = 3;
constexpr double CELL_GAP = 0.5;

struct Hole {
    int x, y, w, h;   // full-resolution pixels, in the band's frame
    int bottom() const { return y + h - 1; }
};

// Whether at least GLYPH_ROW of the holes stand side by side on one baseline.
bool holes_in_a_row(const std::vector<Hole>& glyphs) {
    for (const Hole& a : glyphs) {
        int n = 0;
        for (const Hole& b : glyphs) {
            if (std::abs(b.bottom() - a.bottom()) > BASELINE_TOLERANCE) continue;
            const int ca = a.x + a.w / 2, cb = b.x + b.w / 2;
            if (std::abs(ca - cb) > GLYPH_REACH * std::max(a.h, b.h)) continue;
            ++n;
        }
        if (n >= GLYPH_ROW) return true;
    }
    return false;
}

// A candidate band (`comp`, a piece of ink of the half-resolution page, its
// box at (bx, by)); when it is one, `area` receives the band with the holes
// of its glyphs, in the frame of its box.
bool dark_band(PIX* comp, PixPtr& area) {
    const l_int32 bw = pixGetWidth(comp), bh = pixGetHeight(comp);
    if (2 * bh < BAND_MIN_HEIGHT || 2 * bh > BAND_MAX_HEIGHT || bw < bh || 2 * bw < BAND_MIN_WIDTH) return false;
    PixPtr holes(pixHolesByFilling(comp, 4));
    if (!holes) return false;
    l_int32 ink = 0, paper = 0;
    pixCountPixels(comp, &ink, nullptr);
    pixCountPixels(holes.get(), &paper, nullptr);
    const double filled = double(ink) + paper;
    if (filled < BAND_SOLIDITY * bw * bh || ink < BAND_INK * filled) return false;
    PIXA* pixa = nullptr;
    BoxaPtr boxes(pixConnComp(holes.get(), &pixa, 4));
    if (!boxes) {
        pixaDestroy(&pixa);
        return false;
    }
    area.reset(pixCopy(nullptr, comp));
    if (!area) {
        pixaDestroy(&pixa);
        return false;
    }
    std::vector<Hole> glyphs;
    int specks = 0;
    const l_int32 n = boxaGetCount(boxes.get());
    for (l_int32 i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0) continue;
        const Hole hole{2 * x, 2 * y, 2 * w, 2 * h};
        // A wide or tall area of paper inside the band (a white cell, a
        // separating line) is no glyph and stays as it is.
        // So is a thin line of paper from the band's top to its bottom edge,
        // no more than a rule's stroke from either (the white line between
        // two cells of a row).
        if (hole.h > GLYPH_MAX_HEIGHT || hole.w > GLYPH_MAX_RUN * std::max(hole.h, GLYPH_MIN_HEIGHT) ||
            (w < RULE_OPEN && y < RULE_OPEN && bh - y - h < RULE_OPEN))
            continue;
        if (hole.h >= GLYPH_MIN_HEIGHT) glyphs.push_back(hole);
        else if (hole.w < SPECK_SIZE && hole.h < SPECK_SIZE) ++specks;
        PixPtr piece(pixaGetPix(pixa, i, L_CLONE));
        if (piece) pixRasterop(area.get(), x, y, w, h, PIX_SRC | PIX_DST, piece.get(), 0, 0);
    }
    pixaDestroy(&pixa);
    if (specks > 2 * static_cast<int>(glyphs.size()) + 10 || !holes_in_a_row(glyphs)) {
        area.reset();
        return false;
    }
    return true;
}

// Whether the grey pixels of `grey` under `ink` lie mostly (FLAT_SHARE)
// within FLAT_SPREAD grey levels of their median, which `level` receives.
bool flat_fill(PIX* grey, PIX* ink, int& level) {
    NUMA* histogram = pixGetGrayHistogramMasked(grey, ink, 0, 0, 1);
    if (!histogram) return false;
    double counts[256] = {};
    double total = 0;
    for (int v = 0; v < 256 && v < numaGetCount(histogram); ++v) {
        l_float32 c = 0;
        numaGetFValue(histogram, v, &c);
        counts[v] = c;
        total += c;
    }
    numaDestroy(&histogram);
    if (total <= 0) return false;
    int median = 0;
    for (double seen = 0; median < 255 && (seen += counts[median]) < total / 2; ++median) {
    }
    double near = 0;
    for (int v = std::max(0, median - FLAT_SPREAD); v <= std::min(255, median + FLAT_SPREAD); ++v) near += counts[v];
    level = median;
    return near >= FLAT_SHARE * total;
}

struct Box {
    l_int32 x, y, w, h;
    l_int32 right() const { return x + w; }
    l_int32 bottom() const { return y + h; }
};

// The boxes (in the frame of `comp`) of the solid cores of a piece of ink
// that is no band as a whole, each as high as a band.
std::vector<Box> solid_cores(PIX* comp) {
    std::vector<Box> found;
    PixPtr cores(pixOpenBrick(nullptr, comp, RULE_OPEN, RULE_OPEN));
    if (!cores) return found;
    BoxaPtr boxes(pixConnComp(cores.get(), nullptr, 8));
    if (!boxes) return found;
    const l_int32 n = boxaGetCount(boxes.get());
    for (l_int32 i = 0; i < n; ++i) {
        Box b{};
        if (boxaGetBoxGeometry(boxes.get(), i, &b.x, &b.y, &b.w, &b.h) != 0) continue;
        if (2 * b.h >= BAND_MIN_HEIGHT && 2 * b.h <= BAND_MAX_HEIGHT) found.push_back(b);
    }
    return found;
}

// The boxes side by side on one row (the cells of a row split by thin lines)
// gathered: the indices of `boxes` on each row, from left to right.
std::vector<std::vector<size_t>> rows_of(const std::vector<Box>& boxes) {
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].x < boxes[b].x; });
    std::vector<bool> taken(boxes.size(), false);
    std::vector<std::vector<size_t>> rows;
    for (size_t i : order) {
        if (taken[i]) continue;
        std::vector<size_t> row{i};
        l_int32 right = boxes[i].right();
        for (size_t j : order) {
            const Box& c = boxes[j];
            if (taken[j] || j == i || c.x < boxes[i].x || std::abs(c.y - boxes[i].y) > ROW_TOLERANCE ||
                std::abs(c.bottom() - boxes[i].bottom()) > ROW_TOLERANCE || c.x - right > CELL_GAP * boxes[i].h)
                continue;
            row.push_back(j);
            right = std::max(right, c.right());
            taken[j] = true;
        }
        taken[i] = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<Rect> find_dark_bands(PIX* binary, PixPtr* mask) {
    std::vector<Rect> bands;
    if (mask) mask->reset();
    if (!binary || pixGetDepth(binary) != 1) return bands;
    const l_int32 w = pixGetWidth(binary), h = pixGetHeight(binary);
    if (w < 4 * BAND_MIN_WIDTH || h < 4 * BAND_MIN_HEIGHT) return bands;
    PixPtr half(pixReduceRankBinary2(binary, 4, nullptr));
    PixPtr quarter(half ? pixReduceRankBinary2(half.get(), 4, nullptr) : nullptr);
    PixPtr solid(quarter ? pixOpenBrick(nullptr, quarter.get(), SEED_SIZE, SEED_SIZE) : nullptr);
    if (!solid) return bands;
    l_int32 none = 1;
    pixZero(solid.get(), &none);
    if (none) return bands;
    // The pieces of ink holding solid areas, at half the resolution.
    PixPtr seeds(pixCreateTemplate(half.get()));
    PixPtr grown(pixExpandBinaryReplicate(solid.get(), 2, 2));
    if (!seeds || !grown) return bands;
    pixRasterop(seeds.get(), 0, 0, pixGetWidth(grown.get()), pixGetHeight(grown.get()), PIX_SRC, grown.get(), 0, 0);
    PixPtr pieces(pixSeedfillBinary(nullptr, seeds.get(), half.get(), 8));
    if (!pieces) return bands;
    PIXA* pixa = nullptr;
    BoxaPtr boxes(pixConnComp(pieces.get(), &pixa, 8));
    if (!boxes) {
        pixaDestroy(&pixa);
        return bands;
    }
    // Each piece that is a band as a whole, and the solid cores of the
    // others (a band joined to the thin rules of a ruled table), each
    // checked on the piece clipped to its box.
    std::vector<Box> units;
    std::vector<PixPtr> areas;   // null: no band on its own
    const l_int32 n = boxaGetCount(boxes.get());
    for (l_int32 i = 0; i < n; ++i) {
        l_int32 x, y, bw, bh;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &bw, &bh) != 0) continue;
        PixPtr comp(pixaGetPix(pixa, i, L_CLONE));
        if (!comp || 2 * bh < BAND_MIN_HEIGHT) continue;
        PixPtr area;
        if (dark_band(comp.get(), area)) {
            units.push_back(Box{x, y, bw, bh});
            areas.push_back(std::move(area));
            continue;
        }
        for (const Box& core : solid_cores(comp.get())) {
            BOX* b = boxCreate(core.x, core.y, core.w, core.h);
            PixPtr part(b ? pixClipRectangle(comp.get(), b, nullptr) : nullptr);
            boxDestroy(&b);
            if (!part) continue;
            if (!dark_band(part.get(), area)) area.reset();
            units.push_back(Box{x + core.x, y + core.y, core.w, core.h});
            areas.push_back(std::move(area));
        }
    }
    pixaDestroy(&pixa);
    PixPtr found;
    auto take = [&](const Box& b, PIX* area) {
        bands.push_back(Rect{2 * b.x, 2 * b.y, std::min(2 * b.w, w - 2 * b.x), std::min(2 * b.h, h - 2 * b.y)});
        if (!mask) return;
        if (!found) found.reset(pixCreateTemplate(half.get()));
        if (found) pixRasterop(found.get(), b.x, b.y, b.w, b.h, PIX_SRC | PIX_DST, area, 0, 0);
    };
    // The cells of one row split by thin lines make one band, though a cell
    // alone may hold too few glyphs; a row that is no band keeps its cells
    // that are.
    for (const std::vector<size_t>& row : rows_of(units)) {
        if (row.size() > 1) {
            Box all = units[row.front()];
            for (size_t k : row) {
                const Box& u = units[k];
                const l_int32 right = std::max(all.right(), u.right()), bottom = std::max(all.bottom(), u.bottom());
                all.x = std::min(all.x, u.x);
                all.y = std::min(all.y, u.y);
                all.w = right - all.x;
                all.h = bottom - all.y;
            }
            BOX* b = boxCreate(all.x, all.y, all.w, all.h);
            PixPtr part(b ? pixClipRectangle(pieces.get(), b, nullptr) : nullptr);
            boxDestroy(&b);
            PixPtr area;
            if (part && dark_band(part.get(), area)) {
                take(all, area.get());
                continue;
            }
        }
        for (size_t k : row)
            if (areas[k]) take(units[k], areas[k].get());
    }
    if (mask && found) {
        PixPtr full(pixExpandBinaryReplicate(found.get(), 2, 2));
        PixPtr page(pixCreateTemplate(binary));
        if (full && page) {
            pixRasterop(page.get(), 0, 0, w, h, PIX_SRC, full.get(), 0, 0);
            *mask = std::move(page);
        }
    }
    std::sort(bands.begin(), bands.end(), [](const Rect& a, const Rect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return bands;
}

std::vector<Rect> invert_dark_bands(PIX* grey, PIX* binary, int level) {
    if (!grey || !binary || pixGetDepth(grey) != 8 || pixGetWidth(grey) != pixGetWidth(binary) ||
        pixGetHeight(grey) != pixGetHeight(binary))
        return {};
    PixPtr mask;
    std::vector<Rect> found = find_dark_bands(binary, &mask);
    if (found.empty() || !mask) return {};
    // A band is filled with one colour: its ink stays within a few grey
    // levels of its usual level. A picture holding lettering (a photograph,
    // a logo on a gradient) is left as it is, and taken out of the mask.
    std::vector<Rect> bands;
    std::vector<int> fills;
    for (const Rect& band : found) {
        BOX* b = boxCreate(band.x, band.y, band.w, band.h);
        PixPtr g(pixClipRectangle(grey, b, nullptr));
        PixPtr ink(pixClipRectangle(binary, b, nullptr));
        PixPtr m(pixClipRectangle(mask.get(), b, nullptr));
        boxDestroy(&b);
        if (!g || !ink || !m) continue;
        pixAnd(ink.get(), ink.get(), m.get());
        int fill = 0;
        if (flat_fill(g.get(), ink.get(), fill)) {
            bands.push_back(band);
            fills.push_back(fill);
        } else {
            pixRasterop(mask.get(), band.x, band.y, band.w, band.h, PIX_CLR, nullptr, 0, 0);
        }
    }
    if (bands.empty()) return {};
    PixPtr around(pixDilateBrick(nullptr, mask.get(), 2 * EDGE + 1, 2 * EDGE + 1));
    if (!around) return {};
    const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
    const l_int32 wpl_g = pixGetWpl(grey), wpl_m = pixGetWpl(mask.get()), wpl_a = pixGetWpl(around.get());
    l_uint32* dg = pixGetData(grey);
    const l_uint32* dm = pixGetData(mask.get());
    const l_uint32* da = pixGetData(around.get());
    for (size_t i = 0; i < bands.size(); ++i) {
        const Rect& band = bands[i];
        // Inverted, the fill is as light as the paper and the glyphs keep
        // their darkness: a grey fill would stay ink for the recognizer.
        const int span = std::max(1, 255 - fills[i]);
        const int x0 = std::max(0, band.x - EDGE), x1 = std::min(w - 1, band.right() + EDGE);
        const int y0 = std::max(0, band.y - EDGE), y1 = std::min(h - 1, band.bottom() + EDGE);
        for (int y = y0; y <= y1; ++y) {
            l_uint32* lg = dg + y * wpl_g;
            const l_uint32* lm = dm + y * wpl_m;
            const l_uint32* la = da + y * wpl_a;
            for (int x = x0; x <= x1; ++x) {
                if (GET_DATA_BIT(lm, x))
                    SET_DATA_BYTE(lg, x, std::min(255, (255 - static_cast<int>(GET_DATA_BYTE(lg, x))) * 255 / span));
                else if (GET_DATA_BIT(la, x))
                    SET_DATA_BYTE(lg, x, 255);
            }
        }
    }
    // The binary page thresholded again where the grey changed.
    PixPtr again(threshold_fast(grey, level));
    if (again) {
        pixAnd(again.get(), again.get(), around.get());
        pixSubtract(binary, binary, around.get());
        pixOr(binary, binary, again.get());
    }
    return bands;
}

}  // namespace engine
