#include "sheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// The page is looked at reduced by SHEET_REDUCTION. A sheet covers at least
// SHEET_MIN_AREA of the photograph and stays SHEET_MARGIN reduced pixels away
// from its borders; it fills at least SHEET_FILL of the quadrilateral of its
// corners, and each of its corners is within SHEET_MAX_ANGLE degrees of a
// right angle.
constexpr int SHEET_REDUCTION = 8;
constexpr double SHEET_MIN_AREA = 0.25;
constexpr int SHEET_MARGIN = 2;
constexpr double SHEET_FILL = 0.93;
constexpr double SHEET_MAX_ANGLE = 15.0;
// The paper is lighter than the desk by SHEET_CONTRAST grey levels at least.
constexpr int SHEET_CONTRAST = 40;
// The desk is seen beyond each of the four edges: in a band from
// SHEET_DESK_NEAR to SHEET_DESK_FAR reduced pixels outside the edge, at least
// SHEET_DESK_SIDE of the points looked at beyond each edge
// (SHEET_DESK_MIN_POINTS at least) and SHEET_DESK_ALL of all of them are as
// dark as the desk. A light region closed by a thin dark line (a ruled frame
// or table on a scanned page) has paper beyond it; a photographed sheet may
// have a light object or a pale patch of the desk beside one of its edges.
constexpr int SHEET_DESK_NEAR = 2;
constexpr int SHEET_DESK_FAR = 5;
constexpr double SHEET_DESK_SIDE = 0.4;
constexpr double SHEET_DESK_ALL = 0.6;
constexpr int SHEET_DESK_MIN_POINTS = 8;

double quad_area(const std::array<Point2, 4>& c) {
    double a = 0.0;
    for (int i = 0; i < 4; ++i) {
        const Point2& p = c[i];
        const Point2& q = c[(i + 1) % 4];
        a += p.x * q.y - q.x * p.y;
    }
    return std::abs(a) / 2.0;
}

double distance(const Point2& a, const Point2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Whether the reduced page is dark (at or below `split`) beyond each edge of
// the quadrilateral `c` (corners in reduced pixels, clockwise).
bool desk_around(PIX* small, const std::array<Point2, 4>& c, l_int32 split) {
    const l_int32 sw = pixGetWidth(small), sh = pixGetHeight(small);
    int all_points = 0, all_dark = 0;
    for (int i = 0; i < 4; ++i) {
        const Point2& a = c[i];
        const Point2& b = c[(i + 1) % 4];
        const double length = distance(a, b);
        if (length < 1.0) return false;
        // Outward: the corners go clockwise on the picture (y down).
        const double nx = (b.y - a.y) / length, ny = -(b.x - a.x) / length;
        int points = 0, dark = 0;
        // Along the edge, away from the corners, where the edges found are
        // least sure.
        const int steps = std::max(1, static_cast<int>(length));
        for (int k = steps / 10; k <= steps - steps / 10; ++k) {
            const double t = double(k) / steps;
            const double ex = a.x + t * (b.x - a.x), ey = a.y + t * (b.y - a.y);
            for (int d = SHEET_DESK_NEAR; d <= SHEET_DESK_FAR; ++d) {
                const l_int32 x = static_cast<l_int32>(std::lround(ex + d * nx));
                const l_int32 y = static_cast<l_int32>(std::lround(ey + d * ny));
                if (x < 0 || y < 0 || x >= sw || y >= sh) continue;
                l_uint32 v = 0;
                pixGetPixel(small, x, y, &v);
                ++points;
                if (static_cast<l_int32>(v) <= split) ++dark;
            }
        }
        if (points < SHEET_DESK_MIN_POINTS || dark < SHEET_DESK_SIDE * points) return false;
        all_points += points;
        all_dark += dark;
    }
    return all_dark >= SHEET_DESK_ALL * all_points;
}

}  // namespace

bool find_sheet(PIX* grey, SheetQuad& quad) {
    if (!grey || pixGetDepth(grey) != 8) return false;
    const l_int32 w = pixGetWidth(grey), h = pixGetHeight(grey);
    if (w < 64 * SHEET_REDUCTION || h < 64 * SHEET_REDUCTION) return false;
    PixPtr small(pixClone(grey));
    for (int f = 1; f < SHEET_REDUCTION && small; f *= 2) small.reset(pixScaleAreaMap2(small.get()));
    if (!small) return false;
    const l_int32 sw = pixGetWidth(small.get()), sh = pixGetHeight(small.get());
    l_int32 split = 0;
    NUMA* histogram = pixGetGrayHistogram(small.get(), 1);
    l_float32 ave1 = 0, ave2 = 0;
    const bool found = histogram && numaSplitDistribution(histogram, 0.1f, &split, &ave1, &ave2, nullptr, nullptr,
                                                          nullptr) == 0;
    numaDestroy(&histogram);
    if (!found || ave2 - ave1 < SHEET_CONTRAST) return false;
    // 1 = light (paper).
    PixPtr light(pixThresholdToBinary(small.get(), split + 1));
    if (!light) return false;
    pixInvert(light.get(), light.get());
    // Print on the paper makes holes in it; a small opening parts the sheet
    // from light things on the desk touching it.
    PixPtr opened(pixOpenBrick(nullptr, light.get(), 3, 3));
    if (!opened) return false;
    PIXA* pixa = nullptr;
    BoxaPtr boxa(pixConnComp(opened.get(), &pixa, 4));
    if (!boxa) {
        pixaDestroy(&pixa);
        return false;
    }
    const l_int32 n = boxaGetCount(boxa.get());
    l_int32 best = -1, best_count = 0;
    for (l_int32 i = 0; i < n; ++i) {
        PixPtr comp(pixaGetPix(pixa, i, L_CLONE));
        l_int32 count = 0;
        if (comp) pixCountPixels(comp.get(), &count, nullptr);
        if (count > best_count) {
            best_count = count;
            best = i;
        }
    }
    if (best < 0) {
        pixaDestroy(&pixa);
        return false;
    }
    l_int32 bx, by, bw, bh;
    boxaGetBoxGeometry(boxa.get(), best, &bx, &by, &bw, &bh);
    PixPtr comp(pixaGetPix(pixa, best, L_CLONE));
    pixaDestroy(&pixa);
    if (!comp) return false;
    if (bx < SHEET_MARGIN || by < SHEET_MARGIN || bx + bw > sw - SHEET_MARGIN || by + bh > sh - SHEET_MARGIN)
        return false;
    if (double(bw) * bh < SHEET_MIN_AREA * sw * sh) return false;
    // The region with its holes (the print) filled.
    PixPtr holes(pixHolesByFilling(comp.get(), 4));
    PixPtr filled(holes ? pixOr(nullptr, holes.get(), comp.get()) : nullptr);
    if (!filled) return false;
    l_int32 area = 0;
    pixCountPixels(filled.get(), &area, nullptr);
    // The corners: the extreme points of the region along the diagonals.
    double best_sum_min = 1e18, best_sum_max = -1e18, best_diff_min = 1e18, best_diff_max = -1e18;
    Point2 tl, tr, br, bl;
    const l_int32 wpl = pixGetWpl(filled.get());
    const l_uint32* data = pixGetData(filled.get());
    for (l_int32 y = 0; y < bh; ++y) {
        const l_uint32* line = data + y * wpl;
        for (l_int32 x = 0; x < bw; ++x) {
            if (!GET_DATA_BIT(line, x)) continue;
            const double sum = x + y, diff = x - y;
            const Point2 p{double(x + bx), double(y + by)};
            if (sum < best_sum_min) best_sum_min = sum, tl = p;
            if (sum > best_sum_max) best_sum_max = sum, br = p;
            if (diff > best_diff_max) best_diff_max = diff, tr = p;
            if (diff < best_diff_min) best_diff_min = diff, bl = p;
        }
    }
    SheetQuad q;
    q.corners = {tl, tr, br, bl};
    const double qa = quad_area(q.corners);
    if (qa < SHEET_MIN_AREA * sw * sh || area < SHEET_FILL * qa || area > qa / SHEET_FILL) return false;
    for (int i = 0; i < 4; ++i) {
        const Point2& p = q.corners[(i + 3) % 4];
        const Point2& c = q.corners[i];
        const Point2& r = q.corners[(i + 1) % 4];
        const double ux = p.x - c.x, uy = p.y - c.y, vx = r.x - c.x, vy = r.y - c.y;
        const double nu = std::hypot(ux, uy), nv = std::hypot(vx, vy);
        if (nu < 16 || nv < 16) return false;
        const double cosine = (ux * vx + uy * vy) / (nu * nv);
        const double degrees = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
        if (std::abs(degrees - 90.0) > SHEET_MAX_ANGLE) return false;
    }
    if (!desk_around(small.get(), q.corners, split)) return false;
    // Back to the photograph's pixels (the centre of each reduced pixel).
    for (Point2& c : q.corners) {
        c.x = (c.x + 0.5) * SHEET_REDUCTION;
        c.y = (c.y + 0.5) * SHEET_REDUCTION;
    }
    quad = q;
    return true;
}

PixPtr straighten_sheet(PIX* grey, const SheetQuad& quad, std::array<double, 8>& back) {
    if (!grey || pixGetDepth(grey) != 8) return nullptr;
    const auto& c = quad.corners;
    // The nearer of two opposite edges is the less foreshortened: the sheet
    // takes the length of its longer edges.
    const double tw = std::max(distance(c[0], c[1]), distance(c[3], c[2]));
    const double th = std::max(distance(c[0], c[3]), distance(c[1], c[2]));
    const l_int32 w = static_cast<l_int32>(std::lround(tw)), h = static_cast<l_int32>(std::lround(th));
    if (w < 16 || h < 16) return nullptr;
    const Point2 target[4] = {{0.0, 0.0}, {double(w - 1), 0.0}, {double(w - 1), double(h - 1)}, {0.0, double(h - 1)}};
    PTA* src = ptaCreate(4);
    PTA* dst = ptaCreate(4);
    for (int i = 0; i < 4; ++i) {
        ptaAddPt(src, static_cast<l_float32>(c[i].x), static_cast<l_float32>(c[i].y));
        ptaAddPt(dst, static_cast<l_float32>(target[i].x), static_cast<l_float32>(target[i].y));
    }
    l_float32* vc = nullptr;
    // From the sheet's pixels to the photograph's: each pixel of the
    // rectangle takes the grey of the point of the photograph it comes from.
    const bool ok = getProjectiveXformCoeffs(dst, src, &vc) == 0 && vc;
    ptaDestroy(&src);
    ptaDestroy(&dst);
    if (!ok) return nullptr;
    for (int i = 0; i < 8; ++i) back[i] = vc[i];
    PixPtr out(pixCreate(w, h, 8));
    if (!out) {
        LEPT_FREE(vc);
        return nullptr;
    }
    const l_int32 gw = pixGetWidth(grey), gh = pixGetHeight(grey);
    const l_int32 wpl_g = pixGetWpl(grey), wpl_o = pixGetWpl(out.get());
    const l_uint32* dg = pixGetData(grey);
    l_uint32* d = pixGetData(out.get());
    for (l_int32 y = 0; y < h; ++y) {
        l_uint32* lo = d + y * wpl_o;
        for (l_int32 x = 0; x < w; ++x) {
            double sx = x, sy = y;
            sheet_to_photo(back, sx, sy);
            // Bilinear interpolation between the four pixels around the point.
            const double fx = std::clamp(sx, 0.0, double(gw - 1)), fy = std::clamp(sy, 0.0, double(gh - 1));
            const l_int32 x0 = std::min(gw - 2, static_cast<l_int32>(fx)), y0 = std::min(gh - 2, static_cast<l_int32>(fy));
            const double ax = fx - x0, ay = fy - y0;
            const l_uint32* l0 = dg + y0 * wpl_g;
            const l_uint32* l1 = l0 + wpl_g;
            const double v = (1 - ay) * ((1 - ax) * GET_DATA_BYTE(l0, x0) + ax * GET_DATA_BYTE(l0, x0 + 1)) +
                             ay * ((1 - ax) * GET_DATA_BYTE(l1, x0) + ax * GET_DATA_BYTE(l1, x0 + 1));
            SET_DATA_BYTE(lo, x, std::clamp(static_cast<int>(std::lround(v)), 0, 255));
        }
    }
    LEPT_FREE(vc);
    pixCopyResolution(out.get(), grey);
    return out;
}

SheetQuad scaled_quad(const SheetQuad& quad, double f) {
    SheetQuad q = quad;
    for (Point2& c : q.corners) {
        c.x *= f;
        c.y *= f;
    }
    return q;
}

PixPtr straighten_sheet_mask(PIX* mask, const SheetQuad& quad) {
    if (!mask || pixGetDepth(mask) != 1) return nullptr;
    PixPtr grey(pixConvert1To8(nullptr, mask, 255, 0));
    if (!grey) return nullptr;
    std::array<double, 8> back{};
    PixPtr warped(straighten_sheet(grey.get(), quad, back));
    if (!warped) return nullptr;
    return PixPtr(pixThresholdToBinary(warped.get(), 128));
}

void map_symbol_centres(std::vector<TextLine>& lines, const std::function<void(double&, double&)>& to_page) {
    for (TextLine& line : lines) {
        line.box = Rect{};
        for (Word& word : line.words) {
            word.box = Rect{};
            for (Symbol& s : word.symbols) {
                double cx = s.box.x + s.box.w / 2.0, cy = s.box.y + s.box.h / 2.0;
                to_page(cx, cy);
                s.box.x = static_cast<int>(std::lround(cx - s.box.w / 2.0));
                s.box.y = static_cast<int>(std::lround(cy - s.box.h / 2.0));
                word.box = word.box.united(s.box);
            }
            line.box = line.box.united(word.box);
        }
    }
}

void sheet_lines_to_photo(const std::array<double, 8>& back, std::vector<TextLine>& lines) {
    map_symbol_centres(lines, [&back](double& x, double& y) { sheet_to_photo(back, x, y); });
}

void sheet_to_photo(const std::array<double, 8>& b, double& x, double& y) {
    const double den = b[6] * x + b[7] * y + 1.0;
    const double nx = (b[0] * x + b[1] * y + b[2]) / den;
    const double ny = (b[3] * x + b[4] * y + b[5]) / den;
    x = nx;
    y = ny;
}

double reading_worth(const std::vector<TextLine>& lines) {
    // A word the recognizer is sure of (85 or more) is read whole at the
    // right geometry; a page read at a wrong one gives about as many words,
    // but fewer sure ones.
    constexpr float SURE = 85.0f;
    double worth = 0.0;
    for (const TextLine& line : lines)
        for (const Word& word : line.words) {
            if (word.confidence < SURE) continue;
            for (const Symbol& s : word.symbols) {
                const char32_t c = first_code_point(s.text);
                if ((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c >= 0xC0)
                    worth += 1.0;
            }
        }
    return worth;
}

bool unstraightened_reading_stands(const std::vector<TextLine>& straightened, const std::vector<TextLine>& as_is) {
    // The warped sheet is preferred (its rows are straight, its lines whole)
    // unless the page as it stands reads a tenth more.
    return reading_worth(as_is) > 1.1 * reading_worth(straightened);
}

}  // namespace engine
