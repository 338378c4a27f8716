#include "scale.h"

#include "pdf_page.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace engine {
namespace {

// Pieces lower than this are specks, dots and accents, never a body.
constexpr int MIN_PIECE_HEIGHT = 6;
// Fewer glyph-shaped pieces than this tell nothing of the print.
constexpr int MIN_PIECES = 40;
constexpr double MIN_SCALE = 0.125, MAX_SCALE = 4.0;

// The smooth enlargement is measured on ENLARGED_TILES tiles of
// ENLARGED_TILE pixels, the most varied of a grid of ENLARGED_GRID_X x
// ENLARGED_GRID_Y (where the print is, not the bare paper), at the factors
// of ENLARGED_FACTORS in turn; a column or a row whose changes of grey add
// up to no more than ENLARGED_COPY of the mean is a copy of its neighbour.
constexpr int ENLARGED_TILE = 320;
constexpr int ENLARGED_GRID_X = 6, ENLARGED_GRID_Y = 8;
constexpr int ENLARGED_TILES = 12;
constexpr double ENLARGED_FACTORS[] = {2.0, 2.5, 3.0, 4.0, 5.0, 6.0};
constexpr double ENLARGED_REFERENCE = 8.0;
constexpr double ENLARGED_COPY = 0.01;
// A page enlarged by repeating pixels is told from the columns and rows
// along which the grey changes at all: on the page's print, one in
// ENLARGED_REPEATED or fewer, on both axes (a step longer than
// ENLARGED_MAX_STEP between two is blank paper).
constexpr double ENLARGED_REPEATED = 3.0;
constexpr int ENLARGED_MAX_STEP = 12;

// Squared difference of a grey tile with itself reduced by `f` and
// enlarged again (smoothly, both ways), away from its borders.
double reduction_loss(PIX* tile, double f) {
    const float r = static_cast<float>(1.0 / f);
    PixPtr small(pixScaleGeneral(tile, r, r, 0.0f, 0));
    if (!small) return 0.0;
    const l_int32 w = pixGetWidth(tile), h = pixGetHeight(tile);
    PixPtr back(pixScaleGrayLI(small.get(), float(w) / pixGetWidth(small.get()), float(h) / pixGetHeight(small.get())));
    if (!back || pixGetDepth(back.get()) != 8) return 0.0;
    const l_int32 bw = std::min(w, pixGetWidth(back.get())), bh = std::min(h, pixGetHeight(back.get()));
    const l_int32 margin = static_cast<l_int32>(std::ceil(ENLARGED_REFERENCE));
    const l_int32 wa = pixGetWpl(tile), wb = pixGetWpl(back.get());
    const l_uint32* da = pixGetData(tile);
    const l_uint32* db = pixGetData(back.get());
    double sum = 0.0;
    for (l_int32 y = margin; y < bh - margin; ++y) {
        const l_uint32* la = da + y * wa;
        const l_uint32* lb = db + y * wb;
        for (l_int32 x = margin; x < bw - margin; ++x) {
            const double e = double(GET_DATA_BYTE(la, x)) - double(GET_DATA_BYTE(lb, x));
            sum += e * e;
        }
    }
    return sum;
}

// The mean step between the columns (`across`) or the rows of the grey page
// along which the grey changes: 1 and a little more on a page of its own
// resolution, the factor on a page enlarged by repeating its pixels.
double repeated_factor(PIX* grey, bool across) {
    const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey), wpl = pixGetWpl(grey);
    const l_uint32* data = pixGetData(grey);
    const l_int32 n = across ? w - 1 : h - 1;
    if (n < 2) return 1.0;
    std::vector<double> change(static_cast<size_t>(n), 0.0);
    // Every fourth row (column) is enough to tell.
    for (l_int32 y = 0; y + 1 < h; y += across ? 4 : 1) {
        const l_uint32* line = data + y * wpl;
        for (l_int32 x = 0; x + 1 < w; x += across ? 1 : 4) {
            const int v = GET_DATA_BYTE(line, x);
            const int next = across ? GET_DATA_BYTE(line, x + 1) : GET_DATA_BYTE(line + wpl, x);
            change[static_cast<size_t>(across ? x : y)] += std::abs(v - next);
        }
    }
    double total = 0.0;
    for (double c : change) total += c;
    if (total <= 0.0) return 1.0;
    // The mean step from one changing column to the next, blank stretches
    // (margins, the gaps between lines of print) apart.
    const double copy = ENLARGED_COPY * total / n;
    long steps = 0, span = 0;
    l_int32 last = -1;
    for (l_int32 i = 0; i < n; ++i) {
        if (change[static_cast<size_t>(i)] <= copy) continue;
        if (last >= 0 && i - last <= ENLARGED_MAX_STEP) {
            ++steps;
            span += i - last;
        }
        last = i;
    }
    return steps ? double(span) / steps : 1.0;
}


}  // namespace

Rect scaled_rect(const Rect& r, double f) {
    if (r.empty() || f == 1.0) return r;
    const int l = static_cast<int>(std::floor(r.x * f)), t = static_cast<int>(std::floor(r.y * f));
    const int rr = static_cast<int>(std::ceil((r.right() + 1) * f)) - 1;
    const int b = static_cast<int>(std::ceil((r.bottom() + 1) * f)) - 1;
    return Rect::from_edges(l, t, std::max(l, rr), std::max(t, b));
}

int measure_print_height(PIX* binary) {
    if (!binary || pixGetDepth(binary) != 1) return 0;
    BoxaPtr boxes(pixConnCompBB(binary, 8));
    if (!boxes) return 0;
    const l_int32 page_h = pixGetHeight(binary);
    const l_int32 n = boxaGetCount(boxes.get());
    // Each piece counts by its width: the pieces of words fill most of a
    // printed line, the dots of a leader or of a dotted rule, and specks,
    // little of it.
    std::vector<std::pair<int, int>> pieces;   // height, width
    pieces.reserve(static_cast<size_t>(n));
    long total = 0;
    for (l_int32 i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0) continue;
        // A glyph, or a few glyphs run together: neither a rule, a speck nor
        // a picture.
        if (h < MIN_PIECE_HEIGHT || h > page_h / 6 || w * 7 < h || w > 3 * h) continue;
        pieces.emplace_back(h, w);
        total += w;
    }
    if (static_cast<int>(pieces.size()) < MIN_PIECES) return 0;
    std::sort(pieces.begin(), pieces.end());
    long seen = 0;
    for (const auto& [h, w] : pieces) {
        seen += w;
        if (2 * seen >= total) return h;
    }
    return pieces.back().first;
}

double reading_scale(int print_height, int w, int h, int low, int target) {
    if (print_height <= 0 || w <= 0 || h <= 0) return 1.0;
    if (print_height >= low && print_height <= PRINT_HIGH) return 1.0;
    double s = std::clamp(double(target) / print_height, MIN_SCALE, MAX_SCALE);
    const double pixels = double(w) * h * s * s;
    if (pixels > MAX_PAGE_PIXELS) s = std::sqrt(MAX_PAGE_PIXELS / (double(w) * h));
    s = std::min({s, double(MAX_DELIVERED_SIDE) / w, double(MAX_DELIVERED_SIDE) / h});
    // Within a few per cent of the page's own size, the page is read as it is.
    return std::abs(s - 1.0) < 0.05 ? 1.0 : s;
}

double measure_enlargement(PIX* grey) {
    if (!grey || pixGetDepth(grey) != 8 || pixGetColormap(grey)) return 1.0;
    const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
    if (w < 2 * ENLARGED_TILE || h < 2 * ENLARGED_TILE) return 1.0;
    const double repeated = std::min(repeated_factor(grey, true), repeated_factor(grey, false));
    if (repeated >= ENLARGED_REPEATED) return repeated;
    // The most varied tiles of the grid, told on the page reduced by 4.
    PixPtr half(pixScaleAreaMap2(grey));
    PixPtr quarter(half ? pixScaleAreaMap2(half.get()) : nullptr);
    if (!quarter) return 1.0;
    std::vector<std::pair<float, Rect>> tiles;
    for (int ty = 0; ty < ENLARGED_GRID_Y; ++ty)
        for (int tx = 0; tx < ENLARGED_GRID_X; ++tx) {
            const l_int32 x = std::clamp<l_int32>((2 * tx + 1) * w / (2 * ENLARGED_GRID_X) - ENLARGED_TILE / 2, 0,
                                                  w - ENLARGED_TILE);
            const l_int32 y = std::clamp<l_int32>((2 * ty + 1) * h / (2 * ENLARGED_GRID_Y) - ENLARGED_TILE / 2, 0,
                                                  h - ENLARGED_TILE);
            BOX* b = boxCreate(x / 4, y / 4, ENLARGED_TILE / 4, ENLARGED_TILE / 4);
            PixPtr tile(pixClipRectangle(quarter.get(), b, nullptr));
            boxDestroy(&b);
            l_float32 deviation = 0.0f;
            if (!tile || pixGetAverageMasked(tile.get(), nullptr, 0, 0, 1, L_STANDARD_DEVIATION, &deviation) != 0)
                continue;
            tiles.emplace_back(deviation, Rect{x, y, ENLARGED_TILE, ENLARGED_TILE});
        }
    std::sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (tiles.size() > static_cast<size_t>(ENLARGED_TILES)) tiles.resize(ENLARGED_TILES);
    std::vector<PixPtr> pieces;
    for (const auto& [deviation, r] : tiles) {
        BOX* b = boxCreate(r.x, r.y, r.w, r.h);
        PixPtr tile(pixClipRectangle(grey, b, nullptr));
        boxDestroy(&b);
        if (tile) pieces.push_back(std::move(tile));
    }
    auto loss = [&pieces](double f) {
        double sum = 0.0;
        for (const PixPtr& tile : pieces) sum += reduction_loss(tile.get(), f);
        return sum;
    };
    const double reference = loss(ENLARGED_REFERENCE);
    if (!(reference > 0.0)) return 1.0;
    // The largest factor up to which the page loses (almost) nothing (a page
    // of its own resolution is told at the first).
    double factor = 1.0;
    for (double f : ENLARGED_FACTORS) {
        if (loss(f) >= ENLARGED_LOSS * reference) break;
        factor = f;
    }
    return factor;
}

PixPtr resampled(PIX* pix, double scale) {
    if (!pix) return nullptr;
    if (scale == 1.0) return clone(pix);
    const l_int32 w = std::max<l_int32>(1, static_cast<l_int32>(std::lround(pixGetWidth(pix) * scale)));
    const l_int32 h = std::max<l_int32>(1, static_cast<l_int32>(std::lround(pixGetHeight(pix) * scale)));
    PixPtr out(pixGetDepth(pix) == 1 ? pixScaleBySampling(pix, float(w) / pixGetWidth(pix), float(h) / pixGetHeight(pix))
                                     : pixScaleToSize(pix, w, h));
    if (out && pixGetDepth(pix) == 8 && pixGetDepth(out.get()) != 8) out.reset(pixConvertTo8(out.get(), 0));
    if (out) pixSetResolution(out.get(), pixGetXRes(pix), pixGetYRes(pix));
    return out;
}

Rect unscaled_rect(const Rect& r, double scale, int w, int h) {
    if (scale == 1.0 || scale <= 0.0 || r.empty() || w <= 0 || h <= 0) return r;
    const Rect b = scaled_rect(r, 1.0 / scale);
    const int l = std::clamp(b.x, 0, w - 1), t = std::clamp(b.y, 0, h - 1);
    return Rect::from_edges(l, t, std::clamp(b.right(), l, w - 1), std::clamp(b.bottom(), t, h - 1));
}

void unscale_lines(std::vector<TextLine>& lines, double scale, int w, int h) {
    if (scale == 1.0 || scale <= 0.0) return;
    auto back = [&](const Rect& r) { return unscaled_rect(r, scale, w, h); };
    for (TextLine& line : lines) {
        line.box = back(line.box);
        for (Word& word : line.words) {
            word.box = back(word.box);
            for (Symbol& s : word.symbols) s.box = back(s.box);
        }
    }
}

}  // namespace engine
