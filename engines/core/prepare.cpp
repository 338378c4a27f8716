#include "prepare.h"

#include "bands.h"
#include "codes.h"
#include "scale.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <tuple>

namespace engine {
namespace {

constexpr double PI = 3.14159265358979323846;

// Runs shorter than this are not considered while looking for lines; pieces of
// a broken line are then joined across gaps of up to RULE_GAP pixels.
constexpr int RULE_OPEN_LENGTH = 60;
constexpr int RULE_GAP = 7;
// A line is at least this many times longer than thick (the stems of large
// letters are about 8 times longer than thick), and not thicker than
// RULE_MAX_THICKNESS (2.5 mm): filled boxes are not lines.
constexpr int RULE_MIN_RATIO = 12;
constexpr int RULE_MAX_THICKNESS = 30;
// Rules printed lighter than the page threshold (the grey rules of a
// table), which the recognizer's own threshold still takes for ink and
// glues to the glyphs beside them: hairlines up to LIGHT_RULE_MAX_THICKNESS
// pixels thick, darker than LIGHT_RULE_LEVEL, away from the dark print,
// looked for at half the resolution.
constexpr int LIGHT_RULE_LEVEL = 200;
constexpr int LIGHT_RULE_MAX_THICKNESS = 6;
constexpr size_t LIGHT_RULE_MOST = 80;

// Light print: ink at least LIGHT_CONTRAST grey levels darker than the
// paper around it that the page threshold leaves white. The paper is measured
// at a quarter of the resolution, print up to LIGHT_REACH of those pixels
// (about 2.5 mm) thick counting as print. A page holding at least
// LIGHT_MIN_PIXELS such pixels at that resolution (a few words) has it
// darkened before recognition.
constexpr int LIGHT_SCALE = 4;
constexpr int LIGHT_REACH = 7;
constexpr int LIGHT_CONTRAST = 28;
constexpr int LIGHT_MIN_PIXELS = 80;
constexpr int LIGHT_FLOOR = 8;         // contrast of paper grain, left as it is
constexpr int LIGHT_GAIN = 5;
// Print is LIGHT_INK grey levels darker than the paper at least; what is, in
// one piece taller than LIGHT_MAX_HEIGHT pixels at a quarter of the resolution
// (10 mm: a few lines of small print touching) and holding no shaded area, is
// a picture or a letter of a watermark behind the text, never light print.
constexpr int LIGHT_INK = 14;
constexpr int LIGHT_MAX_HEIGHT = 30;
constexpr int LIGHT_TALL_REACH = 8;    // 2.7 mm
constexpr int LIGHT_AREA = 21;         // a shaded area holds a square of 7 mm
// A ruling line at a quarter of the resolution: runs of LIGHT_LINE pixels
// (8.5 mm, as RULE_MIN_LENGTH) or more, across or down, no thicker than
// LIGHT_LINE_THICKNESS pixels (1 mm), that make a line of LIGHT_RULE_LENGTH
// pixels (20 mm) at least. The rules of a table printed light join the print
// of its cells into one piece taller than print: a piece that is tall only
// through its rules is not taken for a picture.
constexpr int LIGHT_LINE = RULE_MIN_LENGTH / LIGHT_SCALE;
constexpr int LIGHT_LINE_THICKNESS = 3;
constexpr int LIGHT_RULE_LENGTH = 60;

// The unsharp mask of an enlarged page: the page plus SHARPEN_FRACTION of
// its difference with its mean over 2 x SHARPEN_HALF_WIDTH + 1 pixels (0.6
// mm, about the reach of an edge enlarged 2 to 3 times from a scan's own
// blur), over 2 x SHARPEN_WIDE_HALF_WIDTH + 1 pixels for a page enlarged 3
// times or more (taken at SHARPEN_WIDE_DPI or less), whose edges spread
// farther. A narrower or weaker mask leaves more of the small print unread;
// the wider one, at its full strength, parts the strokes of bold letters
// enlarged only twice. A scan of SHARPEN_SCAN_DPI to SHARPEN_WIDE_DPI (96
// DPI, the lowest a scanner is set to), whose small print's letters run
// into each other, takes SHARPEN_SCAN_FRACTION of it over 2 x
// SHARPEN_SCAN_HALF_WIDTH + 1 pixels (1.1 mm, two of the scan's pixels on
// each side); below it, a picture of a telephone or a screen, whose noise
// such a mask would make ink around the print, keeps the wide one.
constexpr int SHARPEN_HALF_WIDTH = 3;
constexpr int SHARPEN_WIDE_HALF_WIDTH = 4;
constexpr int SHARPEN_WIDE_DPI = 100;
constexpr float SHARPEN_FRACTION = 1.0f;
constexpr int SHARPEN_SCAN_DPI = 90;
constexpr int SHARPEN_SCAN_HALF_WIDTH = 6;
constexpr float SHARPEN_SCAN_FRACTION = 1.5f;

// Below these, the page is taken as straight (Leptonica's own deskew limits).
constexpr double MIN_SKEW_DEGREES = 0.1;
constexpr float MIN_SKEW_CONFIDENCE = 3.0f;

void report(const std::function<void(int)>& progress, int value) {
    if (progress) progress(value);
}

// Rotates (x, y) about (cx, cy) clockwise by `a` radians (y grows downwards).
void rotate_point(double a, double cx, double cy, double& x, double& y) {
    const double dx = x - cx, dy = y - cy;
    const double c = std::cos(a), s = std::sin(a);
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
}

// Finds the lines of one orientation in `straight`, a straight binary page
// at 1/`scale` of its resolution, and adds them, in the page's pixels, to
// `found` and their own pixels (not the bridged gaps) to `mask` (the page's
// size). Lines thicker than `max_thickness` page pixels are filled boxes.
void find_oriented(PIX* straight, bool vertical, std::vector<RuleLine>& found, PIX* mask, int scale = 1,
                   int max_thickness = RULE_MAX_THICKNESS) {
    const l_int32 open = RULE_OPEN_LENGTH / scale, gap = (RULE_GAP + scale - 1) / scale;
    PixPtr opened(pixOpenCompBrick(nullptr, straight, vertical ? 1 : open, vertical ? open : 1));
    if (!opened) return;
    l_int32 none = 1;
    pixZero(opened.get(), &none);
    if (none) return;
    PixPtr joined(pixCloseBrick(nullptr, opened.get(), vertical ? 1 : gap, vertical ? gap : 1));
    if (!joined) return;
    PIXA* pixa = nullptr;
    BoxaPtr boxa(pixConnComp(joined.get(), &pixa, 8));
    if (!boxa) {
        pixaDestroy(&pixa);
        return;
    }
    const l_int32 n = boxaGetCount(boxa.get());
    for (l_int32 i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxa.get(), i, &x, &y, &w, &h);
        const l_int32 length = scale * (vertical ? h : w);
        if (length < RULE_MIN_LENGTH) continue;
        PixPtr comp(pixaGetPix(pixa, i, L_CLONE));
        l_int32 count = 0;
        pixCountPixels(comp.get(), &count, nullptr);
        const int thickness = std::max(1, static_cast<int>(std::lround(double(scale * scale) * count / length)));
        if (thickness > max_thickness || length < RULE_MIN_RATIO * thickness) continue;
        RuleLine line;
        if (vertical) {
            line.x1 = line.x2 = scale * x + scale * w / 2;
            line.y1 = scale * y;
            line.y2 = scale * (y + h) - 1;
        } else {
            line.y1 = line.y2 = scale * y + scale * h / 2;
            line.x1 = scale * x;
            line.x2 = scale * (x + w) - 1;
        }
        line.width = thickness;
        found.push_back(line);
        if (!mask) continue;
        BOX* where = boxCreate(x, y, w, h);
        PixPtr own(pixClipRectangle(opened.get(), where, nullptr));
        boxDestroy(&where);
        PixPtr part(own ? pixAnd(nullptr, own.get(), comp.get()) : nullptr);
        PixPtr full(part && scale > 1 ? pixExpandBinaryReplicate(part.get(), scale, scale) : nullptr);
        PIX* pixels = scale > 1 ? full.get() : part.get();
        if (pixels) pixRasterop(mask, scale * x, scale * y, scale * w, scale * h, PIX_SRC | PIX_DST, pixels, 0, 0);
    }
    pixaDestroy(&pixa);
}

// The paper around each pixel of `grey` at a quarter of its resolution: the
// grey closing of the page reduced by taking the darkest pixel of each 4 x 4
// block (`reduced`). Print narrower than the closing is filled with the paper
// beside it; shaded areas wider than it, and pictures, stay as they are.
PixPtr paper_level(PIX* grey, PixPtr& reduced) {
    PixPtr half(pixScaleGrayMinMax2(grey, L_CHOOSE_MIN));
    if (!half) return nullptr;
    reduced.reset(pixScaleGrayMinMax2(half.get(), L_CHOOSE_MIN));
    if (!reduced) return nullptr;
    return PixPtr(pixCloseGray(reduced.get(), LIGHT_REACH, LIGHT_REACH));
}

// The ruling lines of a binary image at a quarter of the resolution: a solid
// area, or the glyphs of a word run together, are thicker than a line and
// stay out, and so do the short slivers of their edges.
PixPtr ruling_lines(PIX* mask) {
    PixPtr lines(pixCreateTemplate(mask));
    if (!lines) return nullptr;
    for (bool across : {true, false}) {
        PixPtr runs(pixOpenBrick(nullptr, mask, across ? LIGHT_LINE : 1, across ? 1 : LIGHT_LINE));
        PixPtr thick(pixOpenBrick(nullptr, mask, across ? LIGHT_LINE : LIGHT_LINE_THICKNESS + 1,
                                  across ? LIGHT_LINE_THICKNESS + 1 : LIGHT_LINE));
        if (!runs || !thick) return nullptr;
        pixSubtract(runs.get(), runs.get(), thick.get());
        PixPtr long_runs(pixSelectBySize(runs.get(), LIGHT_RULE_LENGTH, LIGHT_RULE_LENGTH, 8,
                                         across ? L_SELECT_WIDTH : L_SELECT_HEIGHT, L_SELECT_IF_GTE, nullptr));
        if (!long_runs) return nullptr;
        pixOr(lines.get(), lines.get(), long_runs.get());
    }
    return lines;
}

// Lighting: the paper's brightness is taken at an eighth of the resolution
// (the lightest pixel of each block, then a closing that fills print up to
// LIGHTING_CLOSE of those pixels, 40 pixels or 3.4 mm), in a grid of
// LIGHTING_CELLS_X x LIGHTING_CELLS_Y cells, each cell's paper being the
// level that a quarter of it reaches. Cells darker than the lightest by more than
// LIGHTING_OTHER are no paper (the desk around a sheet, a picture). Where at
// least LIGHTING_MIN_CELLS cells of paper are darker than the lightest by
// LIGHTING_DROP or more, the lighting is uneven.
constexpr int LIGHTING_REDUCTION = 8;
constexpr int LIGHTING_CLOSE = 5;
constexpr int LIGHTING_CELLS_X = 6, LIGHTING_CELLS_Y = 8;
constexpr int LIGHTING_OTHER = 120;
constexpr int LIGHTING_DROP = 30;
constexpr int LIGHTING_MIN_CELLS = 4;
constexpr int LIGHTING_PAPER = 240;   // the paper's level once evened

PixPtr paper_map(PIX* grey) {
    // The lightest pixel of each 8 x 8 block, in three halvings.
    PixPtr small(pixClone(grey));
    for (int f = 1; f < LIGHTING_REDUCTION && small; f *= 2) small.reset(pixScaleGrayMinMax2(small.get(), L_CHOOSE_MAX));
    if (!small) return nullptr;
    return PixPtr(pixCloseGray(small.get(), LIGHTING_CLOSE, LIGHTING_CLOSE));
}

}  // namespace

PixPtr threshold_fast(PIX* grey, int level) {
    const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
    PixPtr out(pixCreate(w, h, 1));
    if (!out) return out;
    pixCopyResolution(out.get(), grey);
    if (level > 255) pixSetAll(out.get());
    if (level <= 0 || level > 255) return out;
    // Leptonica keeps a row of 8-bit pixels in 32-bit words, the first pixel
    // in a word's most significant byte: on a little-endian machine the
    // pixel at byte b of memory is pixel b ^ 3. A byte of the comparison's
    // mask is turned into the bits of its pixels in order, first pixel
    // highest.
    static const std::array<l_uint32, 256> order = [] {
        std::array<l_uint32, 256> t{};
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b)) t[v] |= 1u << (7 - (b ^ 3));
        return t;
    }();
    const l_int32 wpl_g = pixGetWpl(grey), wpl_o = pixGetWpl(out.get());
    const l_uint32* dg = pixGetData(grey);
    l_uint32* dout = pixGetData(out.get());
    // v < level compared as signed bytes once both are moved by 128.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i limit = _mm_set1_epi8(static_cast<char>(level - 128));
    auto sixteen = [&](const unsigned char* p) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), bias);
        const int m = _mm_movemask_epi8(_mm_cmplt_epi8(v, limit));
        return (order[m & 0xFF] << 8) | order[(m >> 8) & 0xFF];
    };
    for (l_int32 y = 0; y < h; ++y) {
        const l_uint32* lg = dg + y * wpl_g;
        const auto* bytes = reinterpret_cast<const unsigned char*>(lg);
        l_uint32* lo = dout + y * wpl_o;
        l_int32 x = 0;
        for (; x + 32 <= w; x += 32) lo[x / 32] = (sixteen(bytes + x) << 16) | sixteen(bytes + x + 16);
        for (; x < w; ++x)
            if (GET_DATA_BYTE(lg, x) < level) SET_DATA_BIT(lo, x);
    }
    return out;
}

bool uneven_lighting(PIX* grey) {
    if (!grey || pixGetDepth(grey) != 8) return false;
    if (pixGetWidth(grey) < LIGHTING_REDUCTION * LIGHTING_CELLS_X * 4 ||
        pixGetHeight(grey) < LIGHTING_REDUCTION * LIGHTING_CELLS_Y * 4)
        return false;
    PixPtr map(paper_map(grey));
    if (!map) return false;
    const l_int32 w = pixGetWidth(map.get()), h = pixGetHeight(map.get()), wpl = pixGetWpl(map.get());
    const l_uint32* data = pixGetData(map.get());
    std::vector<int> levels;
    for (int cy = 0; cy < LIGHTING_CELLS_Y; ++cy)
        for (int cx = 0; cx < LIGHTING_CELLS_X; ++cx) {
            const l_int32 x0 = cx * w / LIGHTING_CELLS_X, x1 = (cx + 1) * w / LIGHTING_CELLS_X;
            const l_int32 y0 = cy * h / LIGHTING_CELLS_Y, y1 = (cy + 1) * h / LIGHTING_CELLS_Y;
            int histogram[256] = {};
            long n = 0;
            for (l_int32 y = y0; y < y1; ++y)
                for (l_int32 x = x0; x < x1; ++x) {
                    ++histogram[GET_DATA_BYTE(data + y * wpl, x)];
                    ++n;
                }
            // The level a quarter of the cell reaches: print, a watermark or
            // a shaded band on part of the cell leave its paper's level.
            long above = 0;
            int level = 255;
            for (; level > 0; --level) {
                above += histogram[level];
                if (above >= n / 4) break;
            }
            levels.push_back(level);
        }
    const int lightest = *std::max_element(levels.begin(), levels.end());
    if (lightest < LIGHTING_OTHER) return false;
    const int darker = static_cast<int>(std::count_if(levels.begin(), levels.end(), [&](int l) {
        return l >= lightest - LIGHTING_OTHER && l <= lightest - LIGHTING_DROP;
    }));
    return darker >= LIGHTING_MIN_CELLS;
}

PixPtr even_lighting(PIX* grey) {
    if (!grey || pixGetDepth(grey) != 8) return nullptr;
    PixPtr map(paper_map(grey));
    if (!map) return nullptr;
    // The paper's level smoothed, then brought to the page's size.
    PixPtr smooth(pixBlockconvGray(map.get(), nullptr, 2, 2));
    if (!smooth) return nullptr;
    const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
    PixPtr paper(pixScaleToSize(smooth.get(), w, h));
    if (!paper || pixGetDepth(paper.get()) != 8) return nullptr;
    PixPtr out(pixCreateTemplate(grey));
    if (!out) return nullptr;
    const l_int32 wpl_g = pixGetWpl(grey), wpl_p = pixGetWpl(paper.get()), wpl_o = pixGetWpl(out.get());
    const l_uint32* dg = pixGetData(grey);
    const l_uint32* dp = pixGetData(paper.get());
    l_uint32* dout = pixGetData(out.get());
    for (l_int32 y = 0; y < h; ++y) {
        const l_uint32* lg = dg + y * wpl_g;
        const l_uint32* lp = dp + y * wpl_p;
        l_uint32* lo = dout + y * wpl_o;
        for (l_int32 x = 0; x < w; ++x) {
            const int p = std::max(1, static_cast<int>(GET_DATA_BYTE(lp, x)));
            const int v = GET_DATA_BYTE(lg, x) * LIGHTING_PAPER / p;
            SET_DATA_BYTE(lo, x, std::min(255, v));
        }
    }
    pixCopyResolution(out.get(), grey);
    return out;
}

bool strengthen_light_print(PIX* grey, PIX* dark) {
    if (!grey || !dark || pixGetDepth(grey) != 8 || pixGetDepth(dark) != 1) return false;
    const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
    if (w < 4 || h < 4 || pixGetWidth(dark) != w || pixGetHeight(dark) != h) return false;
    PixPtr reduced;
    PixPtr paper(paper_level(grey, reduced));
    if (!paper) return false;
    // Pixels beside the page's dark print are the smoothed edges of its
    // glyphs, not light print: they are neither counted nor changed.
    PixPtr near(pixDilateBrick(nullptr, dark, 5, 5));
    PixPtr near_half(near ? pixReduceRankBinary2(near.get(), 1, nullptr) : nullptr);
    PixPtr near_small(near_half ? pixReduceRankBinary2(near_half.get(), 1, nullptr) : nullptr);
    if (!near || !near_small) return false;
    // Where light print may be: what stands out of the paper around it and is
    // lighter than the dark print, in pieces no taller than print, with their
    // edges (shaded areas are paper there: what is printed on them stands out
    // of them). Left out: what lies beside anything lighter than the dark
    // print and darker than the page's paper in one piece taller than print,
    // its ruling lines apart, that holds no shaded area, the letters of a
    // watermark (whose corners and accents stand out of the paper too) or a
    // picture; the rules of a table printed light make no such piece of it.
    int white = 255;
    {
        NUMA* histogram = pixGetGrayHistogram(paper.get(), 1);
        if (!histogram) return false;
        l_float32 peak = 0.0f;
        l_int32 at = 255;
        numaGetMax(histogram, &peak, &at);
        numaDestroy(&histogram);
        white = at;
    }
    if (white <= LIGHT_INK) return false;
    PixPtr contrast(pixSubtractGray(nullptr, paper.get(), reduced.get()));
    PixPtr marked(contrast ? pixThresholdToBinary(contrast.get(), LIGHT_INK) : nullptr);
    PixPtr printed(pixThresholdToBinary(reduced.get(), white - LIGHT_INK + 1));
    if (!marked || !printed) return false;
    pixInvert(marked.get(), marked.get());
    pixSubtract(marked.get(), marked.get(), near_small.get());
    pixSubtract(printed.get(), printed.get(), near_small.get());
    PixPtr pieces(pixSelectBySize(marked.get(), 0, LIGHT_MAX_HEIGHT, 8, L_SELECT_HEIGHT, L_SELECT_IF_LTE, nullptr));
    PixPtr place(pieces ? pixDilateBrick(nullptr, pieces.get(), 3, 3) : nullptr);
    PixPtr low(pixSelectBySize(printed.get(), 0, LIGHT_MAX_HEIGHT, 8, L_SELECT_HEIGHT, L_SELECT_IF_LTE, nullptr));
    PixPtr tall(low ? pixSubtract(nullptr, printed.get(), low.get()) : nullptr);
    if (!tall) return false;
    {
        // The ruling lines are found on the whole print, where a line crossing
        // a watermark or a picture is part of it; a tall piece that falls into
        // pieces no taller than print once they are set aside is print.
        PixPtr all(pixThresholdToBinary(reduced.get(), white - LIGHT_INK + 1));
        PixPtr rules(all ? ruling_lines(all.get()) : nullptr);
        PixPtr rest(rules ? pixSubtract(nullptr, tall.get(), rules.get()) : nullptr);
        PixPtr rest_low(rest ? pixSelectBySize(rest.get(), 0, LIGHT_MAX_HEIGHT, 8, L_SELECT_HEIGHT, L_SELECT_IF_LTE, nullptr)
                             : nullptr);
        if (!rest_low) return false;
        pixSubtract(rest.get(), rest.get(), rest_low.get());
        tall.reset(pixSeedfillBinary(nullptr, rest.get(), tall.get(), 8));
        if (!tall) return false;
    }
    PixPtr areas(pixOpenBrick(nullptr, tall.get(), LIGHT_AREA, LIGHT_AREA));
    PixPtr shaded(areas ? pixSeedfillBinary(nullptr, areas.get(), tall.get(), 8) : nullptr);
    if (!place || !shaded) return false;
    pixSubtract(tall.get(), tall.get(), shaded.get());
    PixPtr beside(pixDilateBrick(nullptr, tall.get(), 2 * LIGHT_TALL_REACH + 1, 2 * LIGHT_TALL_REACH + 1));
    if (!beside) return false;
    pixSubtract(place.get(), place.get(), beside.get());
    const l_int32 wpl_s = pixGetWpl(place.get());
    const l_uint32* data_s = pixGetData(place.get());
    const l_int32 rw = std::min(pixGetWidth(reduced.get()), pixGetWidth(paper.get()));
    const l_int32 rh = std::min(pixGetHeight(reduced.get()), pixGetHeight(paper.get()));
    const l_int32 nw = std::min(rw, pixGetWidth(near_small.get())), nh = std::min(rh, pixGetHeight(near_small.get()));
    const l_int32 wpl_r = pixGetWpl(reduced.get()), wpl_p = pixGetWpl(paper.get()), wpl_n = pixGetWpl(near_small.get());
    const l_uint32* data_r = pixGetData(reduced.get());
    const l_uint32* data_p = pixGetData(paper.get());
    const l_uint32* data_n = pixGetData(near_small.get());
    long light = 0;
    for (l_int32 y = 0; y < nh && light < LIGHT_MIN_PIXELS; ++y) {
        const l_uint32* lr = data_r + y * wpl_r;
        const l_uint32* lp = data_p + y * wpl_p;
        const l_uint32* ln = data_n + y * wpl_n;
        const l_uint32* ls = data_s + y * wpl_s;
        for (l_int32 x = 0; x < nw; ++x)
            if (GET_DATA_BYTE(lp, x) - GET_DATA_BYTE(lr, x) >= LIGHT_CONTRAST && !GET_DATA_BIT(ln, x) &&
                GET_DATA_BIT(ls, x))
                ++light;
    }
    if (light < LIGHT_MIN_PIXELS) return false;

    // Each pixel away from the dark print is made darker in proportion to
    // its contrast with the paper around it; the paper, the shaded areas and
    // the dark print keep their grey.
    // A block whose darkest pixel is within the grain of its paper holds no
    // pixel to change and is passed over whole.
    const l_int32 wpl_g = pixGetWpl(grey), wpl_d = pixGetWpl(near.get());
    l_uint32* data_g = pixGetData(grey);
    const l_uint32* data_d = pixGetData(near.get());
    for (l_int32 by = 0; by * LIGHT_SCALE < h; ++by) {
        const l_int32 ry = std::min(by, rh - 1);
        const l_uint32* lr = data_r + ry * wpl_r;
        const l_uint32* lp = data_p + ry * wpl_p;
        const l_uint32* ls = data_s + std::min(ry, pixGetHeight(place.get()) - 1) * wpl_s;
        const l_int32 y_end = std::min(h, (by + 1) * LIGHT_SCALE);
        for (l_int32 bx = 0; bx * LIGHT_SCALE < w; ++bx) {
            const l_int32 rx = std::min(bx, rw - 1);
            if (!GET_DATA_BIT(ls, std::min(rx, pixGetWidth(place.get()) - 1))) continue;
            const int level = GET_DATA_BYTE(lp, rx);
            const bool whole_block = rx == bx && ry == by;
            if (whole_block && level - GET_DATA_BYTE(lr, rx) <= LIGHT_FLOOR) continue;
            const l_int32 x_end = std::min(w, (bx + 1) * LIGHT_SCALE);
            for (l_int32 y = by * LIGHT_SCALE; y < y_end; ++y) {
                l_uint32* lg = data_g + y * wpl_g;
                const l_uint32* ld = data_d + y * wpl_d;
                for (l_int32 x = bx * LIGHT_SCALE; x < x_end; ++x) {
                    if (GET_DATA_BIT(ld, x)) continue;
                    const int v = GET_DATA_BYTE(lg, x);
                    const int contrast = level - v - LIGHT_FLOOR;
                    if (contrast <= 0) continue;
                    const int darker = 255 - LIGHT_GAIN * contrast;
                    if (darker < v) SET_DATA_BYTE(lg, x, std::max(0, darker));
                }
            }
        }
    }
    return true;
}

PixPtr sharpen_enlarged(PIX* grey, int source_dpi) {
    if (!grey || pixGetDepth(grey) != 8) return nullptr;
    const bool scan = source_dpi >= SHARPEN_SCAN_DPI && source_dpi <= SHARPEN_WIDE_DPI;
    const int half = scan ? SHARPEN_SCAN_HALF_WIDTH
                     : source_dpi <= SHARPEN_WIDE_DPI ? SHARPEN_WIDE_HALF_WIDTH
                                                      : SHARPEN_HALF_WIDTH;
    const float fraction = scan ? SHARPEN_SCAN_FRACTION : SHARPEN_FRACTION;
    PixPtr out(pixUnsharpMaskingGray(grey, half, fraction));
    if (out) pixCopyResolution(out.get(), grey);
    return out;
}

namespace {

// The prepared page `small`, made on the page reduced by `f`, brought to the
// page's own size (w x h): its images enlarged again, its lines, sheet and
// print measured in the page's pixels, its reading scale that of the page.
// False, and `out` untouched, when the page would be read at more than
// ENLARGED_READ_MAX of its size: it is then prepared as it came (read nearly
// at its own size, it reads as well so, and its light print, watermarks and
// lines are told better on its own pixels).
bool enlarge_prepared(PreparedPage& small, double f, l_int32 w, l_int32 h, PreparedPage& out) {
    // Print smaller there than the recognizer reads best is read at that
    // size, never smaller: the page holds no more than its own detail, but
    // the recognizer reads small print better blown up (a scan of 96 DPI).
    const double s = reading_scale(small.print_height, pixGetWidth(small.work.get()), pixGetHeight(small.work.get()),
                                   PRINT_TARGET) / f;
    if (s > ENLARGED_READ_MAX) return false;
    auto enlarged = [w, h](const PixPtr& pix) -> PixPtr {
        if (!pix) return nullptr;
        PixPtr big(pixScaleToSize(pix.get(), w, h));
        if (big && pixGetDepth(pix.get()) == 8 && pixGetDepth(big.get()) != 8) big.reset(pixConvertTo8(big.get(), 0));
        if (big) pixSetResolution(big.get(), PAGE_DPI, PAGE_DPI);
        return big;
    };
    out.work = enlarged(small.work);
    out.binary = enlarged(small.binary);
    out.ink = enlarged(small.ink);
    out.rules = enlarged(small.rules);
    out.light_print = small.light_print;
    out.lighting_evened = small.lighting_evened;
    out.sharpened = small.sharpened;
    out.skew_milli = small.skew_milli;
    out.print_height = static_cast<int>(std::lround(small.print_height * f));
    out.scale = s;
    out.enlargement = f;
    for (RuleLine line : small.lines) {
        line.x1 = std::clamp(static_cast<int>(std::lround(line.x1 * f)), 0, w - 1);
        line.x2 = std::clamp(static_cast<int>(std::lround(line.x2 * f)), 0, w - 1);
        line.y1 = std::clamp(static_cast<int>(std::lround(line.y1 * f)), 0, h - 1);
        line.y2 = std::clamp(static_cast<int>(std::lround(line.y2 * f)), 0, h - 1);
        line.width = std::max(1, static_cast<int>(std::lround(line.width * f)));
        out.lines.push_back(line);
    }
    out.sheet_found = small.sheet_found;
    if (small.sheet_found) out.sheet = scaled_quad(small.sheet, f);
    return true;
}

}  // namespace

int prepare_page(PIX* grey, const PrepareOptions& options, PreparedPage& out,
                 const std::function<void(int)>& progress) {
    out = PreparedPage{};
    if (!grey || pixGetDepth(grey) != 8) return ERR_NO_IMAGE;
    CLocaleScope c_locale;
    // A page that came enlarged, its lower resolution untold (a photograph
    // or a low-resolution scan rendered into a 300-DPI page before it came):
    // its print, spread over as many more pixels, is prepared and read as
    // the picture it was, not blown up (its lighting, paper, lines and print
    // measured where they hold their own sizes). Its results are the page's
    // all the same, in the page's pixels.
    if (options.find_enlargement && options.source_dpi >= PAGE_DPI) {
        const double f = measure_enlargement(grey);
        const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
        if (f >= ENLARGED_MIN) {
            PixPtr small(resampled(grey, 1.0 / f));
            if (!small) return ERR_MEMORY;
            pixSetResolution(small.get(), PAGE_DPI, PAGE_DPI);
            PrepareOptions native = options;
            native.find_enlargement = false;
            // A median filter's size is the page's: it would take whole
            // strokes of the reduced print.
            native.blur = 0;
            PreparedPage reduced;
            const int rc = prepare_page(small.get(), native, reduced, progress);
            if (rc != 0) return rc;
            // Print of no telling size there (too small to be pieces of its
            // own), or that would be read nearly at the page's size all the
            // same: the page is prepared as it came.
            if (reduced.print_height > 0 && enlarge_prepared(reduced, f, w, h, out)) {
                if (!out.work || !out.binary || !out.ink || (reduced.rules && !out.rules)) {
                    out = PreparedPage{};
                    return ERR_MEMORY;
                }
                return 0;
            }
            out = PreparedPage{};
        }
    }
    report(progress, 5);

    if (options.blur > 0) {
        const l_int32 size = std::clamp(options.blur | 1, 3, 7);
        out.work.reset(pixMedianFilter(grey, size, size));
    } else {
        out.work.reset(pixCopy(nullptr, grey));
    }
    if (!out.work) return ERR_MEMORY;
    // A photographed sheet: its edges, found on the page as it came (the
    // desk's darkness is lost once the lighting is evened).
    out.sheet_found = find_sheet(grey, out.sheet);
    // A sheet lit unevenly (a photograph) has its paper evened first: one
    // threshold for the page would lose the print where the light is low.
    if (uneven_lighting(out.work.get())) {
        PixPtr even(even_lighting(out.work.get()));
        if (!even) return ERR_MEMORY;
        out.work = std::move(even);
        out.lighting_evened = true;
    }
    report(progress, 25);
    // A page enlarged from a low resolution: its print's edges are spread
    // over a few pixels, the gaps between its letters and words greyed.
    if (options.source_dpi > 0 && options.source_dpi < ENLARGED_BELOW_DPI) {
        PixPtr sharp(sharpen_enlarged(out.work.get(), options.source_dpi));
        if (!sharp) return ERR_MEMORY;
        out.unsharpened = std::move(out.work);
        out.work = std::move(sharp);
        out.sharpened = true;
    }

    // One Otsu threshold for the page, as the recognizer's own binarisation.
    PixPtr banded;   // the binary page before its dark bands were inverted
    {
        l_int32 split = 0;
        NUMA* histogram = pixGetGrayHistogram(out.work.get(), 2);
        const bool found = histogram && numaSplitDistribution(histogram, 0.1f, &split, nullptr, nullptr, nullptr,
                                                              nullptr, nullptr) == 0;
        numaDestroy(&histogram);
        const l_int32 level = found ? split + 1 : 160;
        out.binary = threshold_fast(out.work.get(), level);
        // Labels and figures printed in light grey or colour fall above the
        // page threshold and would be lost: they are darkened, and the page
        // thresholded again.
        if (out.binary && options.light_print && strengthen_light_print(out.work.get(), out.binary.get())) {
            out.light_print = true;
            out.binary = threshold_fast(out.work.get(), level);
        }
        // White print on dark filled bands (a totals row in a black box, the
        // dark header of a table) is a solid blob for the layout analysis:
        // the bands are made dark print on light paper.
        // A photographed sheet (its lighting evened, or its edges seen)
        // keeps its dark areas: shadows and the desk are no bands.
        if (out.binary && options.dark_bands && !out.sheet_found && !out.lighting_evened) {
            PixPtr before(pixCopy(nullptr, out.binary.get()));
            out.dark_bands = invert_dark_bands(out.work.get(), out.binary.get(), level);
            if (!out.dark_bands.empty()) banded = std::move(before);
        }
    }
    if (!out.binary) return ERR_MEMORY;
    report(progress, 50);

    if (options.remove_garbage) {
        // Specks of at most 2 x 2 pixels (0.17 mm) are dust, never a glyph.
        // Those lying within 8 pixels of other ink may be pieces of a glyph
        // (the fine tail of a comma, the smoothed edge of a stroke) cut off by
        // the threshold: the recognizer still sees them in the grey page,
        // where they stay.
        PixPtr specks(pixSelectBySize(out.binary.get(), 3, 3, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LT, nullptr));
        if (specks) {
            l_int32 any = 0;
            pixZero(specks.get(), &any);
            if (!any) {
                pixSubtract(out.binary.get(), out.binary.get(), specks.get());
                PixPtr near(pixDilateBrick(nullptr, out.binary.get(), 17, 17));
                if (near) pixSubtract(specks.get(), specks.get(), near.get());
                pixPaintThroughMask(out.work.get(), specks.get(), 0, 0, 255);
            }
        }
    }
    // The size of the print, measured once for the page: the scale at which
    // the recognizer reads it.
    out.print_height = measure_print_height(out.binary.get());
    {
        // Print of an enlarged page too small is blown up to the enlarged
        // page's target; print too large, to the common one.
        const int low = out.sharpened ? ENLARGED_PRINT_TARGET : out.sheet_found ? PHOTO_PRINT_LOW : PRINT_LOW;
        const int target = out.print_height < low ? std::max(low, PRINT_TARGET) : PRINT_TARGET;
        out.scale = reading_scale(out.print_height, pixGetWidth(out.binary.get()), pixGetHeight(out.binary.get()),
                                  low, target);
    }
    report(progress, 60);

    l_float32 angle = 0.0f, confidence = 0.0f;
    if (pixFindSkew(out.binary.get(), &angle, &confidence) == 0 && confidence >= MIN_SKEW_CONFIDENCE)
        out.skew_milli = static_cast<int>(std::lround(double(angle) * 1000.0));
    report(progress, 70);

    if (options.find_lines) {
        const l_int32 w = pixGetWidth(out.binary.get()), h = pixGetHeight(out.binary.get());
        const double degrees = out.skew_milli / 1000.0;
        const bool rotate = std::abs(degrees) >= MIN_SKEW_DEGREES;
        const double a = degrees * PI / 180.0;
        // Lines are looked for on the straightened page, then brought back into
        // the page's own frame, which stays unrotated.
        // (Width and height 0: the page is turned about its centre and keeps its size.)
        PixPtr straight(rotate ? pixRotate(out.binary.get(), static_cast<l_float32>(a), L_ROTATE_SAMPLING,
                                           L_BRING_IN_WHITE, 0, 0)
                               : pixClone(out.binary.get()));
        PixPtr mask(pixCreate(w, h, 1));
        if (!straight || !mask) return ERR_MEMORY;
        std::vector<RuleLine> found;
        find_oriented(straight.get(), false, found, mask.get());
        report(progress, 80);
        find_oriented(straight.get(), true, found, mask.get());
        // The lines the page tells are those of its print as it stands: on a
        // page whose dark bands were inverted, those of the page before (the
        // edges of a band frame its table as a rule would); the light rules
        // are taken out of the page read, and told of by none.
        bool masked = !found.empty();
        if (banded) {
            PixPtr before(rotate ? pixRotate(banded.get(), static_cast<l_float32>(a), L_ROTATE_SAMPLING,
                                             L_BRING_IN_WHITE, 0, 0)
                                 : pixClone(banded.get()));
            if (!before) return ERR_MEMORY;
            found.clear();
            find_oriented(before.get(), false, found, nullptr);
            find_oriented(before.get(), true, found, nullptr);
        }
        std::vector<RuleLine> light_lines;
        // The light rules: what a lighter threshold makes ink away from the
        // dark print and its smoothed edges, on a page of even paper (the
        // grain, folds and shadows of a photographed sheet are no rules; a
        // page too small to hold a line has none).
        if (!out.sheet_found && !out.lighting_evened && std::min(w, h) >= 4 && std::max(w, h) >= RULE_MIN_LENGTH) {
            PixPtr light(threshold_fast(out.work.get(), LIGHT_RULE_LEVEL));
            PixPtr near(pixDilateBrick(nullptr, out.binary.get(), 3, 3));
            if (!light || !near) return ERR_MEMORY;
            pixSubtract(light.get(), light.get(), near.get());
            PixPtr half(pixReduceRankBinary2(light.get(), 1, nullptr));
            PixPtr light_straight(!half ? nullptr
                                  : rotate ? pixRotate(half.get(), static_cast<l_float32>(a), L_ROTATE_SAMPLING,
                                                       L_BRING_IN_WHITE, 0, 0)
                                           : pixClone(half.get()));
            if (!light_straight) return ERR_MEMORY;
            PixPtr light_mask(pixCreate(w, h, 1));
            if (!light_mask) return ERR_MEMORY;
            find_oriented(light_straight.get(), false, light_lines, light_mask.get(), 2, LIGHT_RULE_MAX_THICKNESS);
            find_oriented(light_straight.get(), true, light_lines, light_mask.get(), 2, LIGHT_RULE_MAX_THICKNESS);
            // Hundreds of them are the grain or the texture of the paper.
            if (!light_lines.empty() && light_lines.size() <= LIGHT_RULE_MOST) {
                pixOr(mask.get(), mask.get(), light_mask.get());
                masked = true;
            }
        }
        report(progress, 90);
        const double cx = w / 2.0, cy = h / 2.0;
        for (RuleLine& line : found) {
            if (rotate) {
                double x1 = line.x1, y1 = line.y1, x2 = line.x2, y2 = line.y2;
                rotate_point(-a, cx, cy, x1, y1);
                rotate_point(-a, cx, cy, x2, y2);
                line.x1 = static_cast<int>(std::lround(std::min(x1, x2)));
                line.x2 = static_cast<int>(std::lround(std::max(x1, x2)));
                line.y1 = static_cast<int>(std::lround(std::min(y1, y2)));
                line.y2 = static_cast<int>(std::lround(std::max(y1, y2)));
            }
            out.lines.push_back(line);
        }
        std::sort(out.lines.begin(), out.lines.end(), [](const RuleLine& l, const RuleLine& r) {
            return std::tie(l.y1, l.x1, l.y2, l.x2) < std::tie(r.y1, r.x1, r.y2, r.x2);
        });
        if (masked) {
            PixPtr back(rotate ? pixRotate(mask.get(), static_cast<l_float32>(-a), L_ROTATE_SAMPLING,
                                           L_BRING_IN_WHITE, 0, 0)
                               : pixClone(mask.get()));
            if (back) out.rules.reset(pixDilateBrick(nullptr, back.get(), 3, 3));
        }
    }
    if (out.rules)
        out.ink.reset(pixSubtract(nullptr, out.binary.get(), out.rules.get()));
    else
        out.ink = clone(out.binary.get());
    if (!out.ink) return ERR_MEMORY;
    report(progress, 100);
    return 0;
}

double straightening_angle(const PreparedPage& page) {
    const double degrees = page.skew_milli / 1000.0;
    return std::abs(degrees) >= MIN_SKEW_DEGREES ? degrees * PI / 180.0 : 0.0;
}

void unstraighten_point(double a, int w, int h, double& x, double& y) {
    rotate_point(-a, w / 2.0, h / 2.0, x, y);
}

void erase_rules(PreparedPage& page) {
    if (page.rules && page.work) pixPaintThroughMask(page.work.get(), page.rules.get(), 0, 0, 255);
}

namespace {

// What keeps a line's pixel: ink outside the lines within KEEP_REACH pixels
// of it, across and along (a stroke touching the line), or on both sides of
// it within CROSS_REACH pixels on its column or on its row (a stroke crossing
// the line, the line's own thickness between).
constexpr int KEEP_REACH = 4;
constexpr int CROSS_REACH = 10;

// The pixels [0, w) of word `j` of a row of a 1 bpp image (the leftmost pixel
// in the highest bit).
inline l_uint32 inside_bits(int j, int w) {
    const int rest = w - 32 * j;
    if (rest >= 32) return 0xffffffffu;
    return rest <= 0 ? 0u : 0xffffffffu << (32 - rest);
}

// The ink of a page without its ruling lines, read a word at a time; nothing
// outside the page.
struct Outside {
    const l_uint32* binary;
    const l_uint32* rules;
    int wpl_b, wpl_r, w, h, words;
    l_uint32 at(int y, int j) const {
        if (y < 0 || y >= h || j < 0 || j >= words) return 0u;
        return binary[y * wpl_b + j] & ~rules[y * wpl_r + j] & inside_bits(j, w);
    }
};

// The bits of word `mid` and of the pixels up to `reach` pixels to its right
// (ink to the left of a pixel) or to its left (ink to its right), the
// neighbouring words `left` and `right` giving what lies beyond its edges.
inline l_uint32 ink_left_within(l_uint32 left, l_uint32 mid, int reach) {
    l_uint32 out = 0;
    for (int k = 1; k <= reach; ++k) out |= (mid >> k) | (left << (32 - k));
    return out;
}
inline l_uint32 ink_right_within(l_uint32 mid, l_uint32 right, int reach) {
    l_uint32 out = 0;
    for (int k = 1; k <= reach; ++k) out |= (mid << k) | (right >> (32 - k));
    return out;
}

}  // namespace

void erase_rules_beside_strokes(PreparedPage& page) {
    if (!page.rules || !page.work || !page.binary) return;
    PIX* rules = page.rules.get();
    PIX* binary = page.binary.get();
    PIX* work = page.work.get();
    const int w = pixGetWidth(binary), h = pixGetHeight(binary);
    if (pixGetDepth(rules) != 1 || pixGetDepth(binary) != 1 || pixGetDepth(work) != 8 || pixGetWidth(rules) != w ||
        pixGetHeight(rules) != h || pixGetWidth(work) != w || pixGetHeight(work) != h)
        return;
    // Only the lines' pixels are looked at, a word of 32 pixels at a time,
    // each against the ink around it: the lines cover a small part of a page.
    const Outside outside{pixGetData(binary), pixGetData(rules), pixGetWpl(binary), pixGetWpl(rules),
                          w, h, (w + 31) / 32};
    const l_uint32* data_r = pixGetData(rules);
    const int wpl_r = pixGetWpl(rules), wpl_w = pixGetWpl(work);
    l_uint32* data_w = pixGetData(work);
    for (int y = 0; y < h; ++y) {
        const l_uint32* line_r = data_r + y * wpl_r;
        l_uint32* line_w = data_w + y * wpl_w;
        for (int j = 0; j < outside.words; ++j) {
            const l_uint32 rule = line_r[j] & inside_bits(j, w);
            if (!rule) continue;
            // Ink within KEEP_REACH pixels every way.
            l_uint32 left = 0, mid = 0, right = 0;
            for (int dy = -KEEP_REACH; dy <= KEEP_REACH; ++dy) {
                left |= outside.at(y + dy, j - 1);
                mid |= outside.at(y + dy, j);
                right |= outside.at(y + dy, j + 1);
            }
            l_uint32 keep = mid | ink_left_within(left, mid, KEEP_REACH) | ink_right_within(mid, right, KEEP_REACH);
            // Ink above and below within CROSS_REACH pixels.
            l_uint32 above = 0, below = 0;
            for (int i = 1; i <= CROSS_REACH; ++i) {
                above |= outside.at(y - i, j);
                below |= outside.at(y + i, j);
            }
            keep |= above & below;
            // Ink to the left and to the right within CROSS_REACH pixels.
            const l_uint32 row_left = outside.at(y, j - 1), row_mid = outside.at(y, j), row_right = outside.at(y, j + 1);
            keep |= ink_left_within(row_left, row_mid, CROSS_REACH) & ink_right_within(row_mid, row_right, CROSS_REACH);
            l_uint32 erase = rule & ~keep;
            while (erase) {
                const int bit = 31 - std::countr_zero(erase);
                erase &= erase - 1;
                SET_DATA_BYTE(line_w, 32 * j + bit, 255);
            }
        }
    }
}

}  // namespace engine
