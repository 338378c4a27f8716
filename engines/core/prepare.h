// Image preparation of a page before zoning: smoothing, binarisation, speck
// removal, skew measurement and ruling lines.
#pragma once

#include "pix.h"
#include "sheet.h"
#include "text.h"

#include <functional>
#include <vector>

namespace engine {

// A ruling line of the page, in page pixels: X1 <= X2, Y1 <= Y2; `width` is
// the stroke thickness.
struct RuleLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0;
    bool vertical() const { return (y2 - y1) > (x2 - x1); }
};

struct PrepareOptions {
    int blur = 0;                 // 0 = none; n > 0 = median filter of n x n pixels (odd, 3 to 7)
    bool remove_garbage = true;   // drop specks before recognition
    bool find_lines = true;
    bool light_print = true;      // darken print too light for the page threshold
    bool dark_bands = true;       // invert dark filled bands holding light print
    // The resolution the page's pixels were taken at: a page enlarged from
    // a lower one (a scan at 96 to 200 DPI) has its blurred print sharpened.
    int source_dpi = 300;
    // A page of no lower resolution told is looked at for an enlargement
    // from one (see measure_enlargement); off for a page already read at the
    // resolution it holds.
    bool find_enlargement = true;
};

struct PreparedPage {
    PixPtr work;    // 8-bit grey handed to the recognizer
    PixPtr binary;  // 1 bpp, 1 = ink, specks removed
    PixPtr ink;     // `binary` without the ruling-line pixels
    PixPtr rules;   // 1 bpp mask of the ruling-line pixels (slightly dilated), may be null
    bool light_print = false;   // light print was darkened in `work`
    bool lighting_evened = false;   // the paper's uneven lighting was evened in `work`
    bool sharpened = false;   // the print of a page enlarged from a low resolution was sharpened in `work`
    // Of a sharpened page, `work` as it was before the sharpening (its
    // lighting evened), for second readings; null otherwise.
    PixPtr unsharpened;
    // Dark filled bands holding light print, inverted in `work` and `binary`.
    std::vector<Rect> dark_bands;
    int skew_milli = 0;   // skew in thousandths of a degree, sign as pixFindSkew
    int print_height = 0; // median height of the print's bodies in pixels (0: unknown)
    double scale = 1.0;   // factor by which the page is resampled for reading
    // A page of no known lower resolution found enlarged from one (its
    // pixels hold the detail of a page this many times smaller): 1 when not.
    double enlargement = 1.0;
    std::vector<RuleLine> lines;
    // A photographed sheet whose four edges were found: it is read warped
    // into an upright rectangle, its corners here in the page's pixels.
    bool sheet_found = false;
    SheetQuad sheet;
};

// Minimum length of a ruling line at 300 DPI: about 8.5 mm, longer than any
// letter stroke of body or title text.
constexpr int RULE_MIN_LENGTH = 100;

// The pixels of the 8-bit grey `grey` darker than `level` (0 to 255), as
// a 1-bpp image (1 = ink): pixThresholdToBinary's image, made sixteen pixels
// at a time.
PixPtr threshold_fast(PIX* grey, int level);

// Darkens, in the 8-bit grey page `grey`, the print that is lighter than the
// page threshold (light grey or colour) while clearly darker than the paper
// around it, `dark` being the page's binary image at that threshold (1 = ink).
// The paper, shaded areas wider than print, pictures, the large letters of a
// watermark and the dark print are left as they are. Does nothing and returns
// false on a page with no more than a trace of such print.
bool strengthen_light_print(PIX* grey, PIX* dark);

// True when the paper of the 8-bit grey page is lit unevenly: over a good
// part of the page it is clearly darker than where it is lightest, as on a
// sheet photographed under a lamp or by a window. A scan's paper is as light
// all over.
bool uneven_lighting(PIX* grey);

// Evens the lighting of the page: each pixel divided by the paper's
// brightness around it (a grey closing wider than print, at an eighth of the
// resolution), so that the paper is as light all over and the print as dark
// against it. Returns the evened page, or null.
PixPtr even_lighting(PIX* grey);

// A page taken at a resolution below this and enlarged to 300 DPI has its
// print sharpened before it is read.
constexpr int ENLARGED_BELOW_DPI = 240;

// The print of an 8-bit grey page enlarged from `source_dpi` sharpened: its
// edges, spread over a few pixels by the enlargement, made steep again (an
// unsharp mask about as wide as the blur). Returns the sharpened page, or
// null.
PixPtr sharpen_enlarged(PIX* grey, int source_dpi);

// The print of a page enlarged from below ENLARGED_BELOW_DPI is read at
// least this high (against PRINT_LOW for a page of its own resolution): the
// small print of a scan of 96 to 150 DPI, 6 to 10 of its pixels high there,
// its letters' gaps greyed by the enlargement, is told apart into lines,
// words and letters better blown up again.
constexpr int ENLARGED_PRINT_TARGET = 36;

// A page found enlarged is prepared at the resolution it holds when it is
// then read at this share of its size or less.
constexpr double ENLARGED_READ_MAX = 0.7;

// Prepares an 8-bit grey page. `progress` receives 0..100. Returns 0 or an error code.
int prepare_page(PIX* grey, const PrepareOptions& options, PreparedPage& out,
                 const std::function<void(int)>& progress = {});

// The angle in radians by which pixRotate straightens the page (about its
// centre, keeping its size); 0 when the page counts as straight.
double straightening_angle(const PreparedPage& page);

// A point of the page straightened by `a` brought back into the page's own
// frame (w x h pixels).
void unstraighten_point(double a, int w, int h, double& x, double& y);

// Paints the ruling lines of a prepared page white in its work image.
void erase_rules(PreparedPage& page);
// The same, but where ink outside the lines meets them (within 4 pixels
// across the line) or crosses them (ink on both sides within 10 pixels):
// the strokes of glyphs touching or crossing a line stay whole.
void erase_rules_beside_strokes(PreparedPage& page);

}  // namespace engine
