#include "scale.h"

#include "pdf_page.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Pieces lower than this are specks, dots and accents, never a body.
constexpr int MIN_PIECE_HEIGHT = 6;
// Fewer glyph-shaped pieces than this tell nothing of the print.
constexpr int MIN_PIECES = 40;
constexpr double MIN_SCALE = 0.125, MAX_SCALE = 4.0;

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

double reading_scale(int print_height, int w, int h, int low) {
    if (print_height <= 0 || w <= 0 || h <= 0) return 1.0;
    if (print_height >= low && print_height <= PRINT_HIGH) return 1.0;
    double s = std::clamp(double(PRINT_TARGET) / print_height, MIN_SCALE, MAX_SCALE);
    const double pixels = double(w) * h * s * s;
    if (pixels > MAX_PAGE_PIXELS) s = std::sqrt(MAX_PAGE_PIXELS / (double(w) * h));
    s = std::min({s, double(MAX_DELIVERED_SIDE) / w, double(MAX_DELIVERED_SIDE) / h});
    // Within a few per cent of the page's own size, the page is read as it is.
    return std::abs(s - 1.0) < 0.05 ? 1.0 : s;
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
