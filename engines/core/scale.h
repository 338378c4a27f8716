// The scale at which the recognizer reads a page: the size of its print is
// measured once, and a page whose print lies outside the range the
// recognizer reads best is resampled into it for reading, its results then
// brought back to the page's own pixels.
#pragma once

#include "pix.h"
#include "text.h"

#include <vector>

namespace engine {

// Height of the print's bodies in a binary page (1 = ink): the median height
// of the glyph-shaped pieces of ink, each counted by its width, in pixels. 0
// when the page holds too few to tell.
int measure_print_height(PIX* binary);

// Print of a median height within [PRINT_LOW, PRINT_HIGH] pixels is read as
// it is (body print of about 7 to 16 points at 300 DPI); other print is resampled
// to PRINT_TARGET (x-height about 25 pixels, capitals about 35).
constexpr int PRINT_LOW = 16;
constexpr int PRINT_HIGH = 60;
constexpr int PRINT_TARGET = 30;

// A photographed sheet's print, blurred by the lens, the JPEG and the
// warping of its picture, is read better larger: below PHOTO_PRINT_LOW
// pixels it is resampled to PRINT_TARGET.
constexpr int PHOTO_PRINT_LOW = 24;

// The factor by which a page of w x h pixels whose print measures
// `print_height` is resampled for reading: 1 within range (from `low`) or
// when unknown, else the print brought to `target` pixels, the factor
// between 1/8 and 4 and the resampled page staying within the largest page.
double reading_scale(int print_height, int w, int h, int low = PRINT_LOW, int target = PRINT_TARGET);

// A page enlarged from a lower resolution before it came (a photograph or a
// scan of 72 to 150 DPI drawn into a 300-DPI page by whatever rendered it)
// holds no more detail than the page it was enlarged from: the factor of
// that enlargement, measured on the 8-bit grey page's own pixels, 1 for a
// page that holds the detail of its resolution. Two kinds are told:
// - a page enlarged by repeating pixels: where it is printed, the grey
//   changes from one column to the next (and one row to the next) on only
//   one column of every 3 or more, the others being copies;
// - a page enlarged smoothly: reduced by the factor and enlarged again, its
//   most varied parts differ from themselves by less than ENLARGED_LOSS of
//   what they lose reduced by 8. Below ENLARGED_MIN the page counts as not
//   enlarged: a sharp scan loses a good deal already reduced by 2.
constexpr double ENLARGED_MIN = 2.0;
constexpr double ENLARGED_LOSS = 0.1;
double measure_enlargement(PIX* grey);

// The page resampled by `scale` (8-bit grey smoothly, 1 bpp by sampling).
PixPtr resampled(PIX* pix, double scale);

// A box of a page resampled by `f` (each edge moved outwards to whole pixels).
Rect scaled_rect(const Rect& r, double f);

// A box of a page resampled by `scale` brought back to the page's own
// pixels, within the page (w x h).
Rect unscaled_rect(const Rect& r, double scale, int w, int h);

// Boxes of lines read on a page resampled by `scale` brought back to the
// page's own pixels (w x h: the boxes are kept within the page).
void unscale_lines(std::vector<TextLine>& lines, double scale, int w, int h);

}  // namespace engine
