// A photographed sheet: the paper lighter than the desk around it, seen in
// perspective. Its four corners are found on a reduced image, and the sheet
// can be warped into an upright rectangle, positions on it brought back to
// the photograph's own pixels.
#pragma once

#include "pix.h"
#include "text.h"

#include <array>
#include <functional>

namespace engine {

struct Point2 {
    double x = 0.0, y = 0.0;
};

// The corners of a sheet in the photograph's pixels: top left, top right,
// bottom right, bottom left.
struct SheetQuad {
    std::array<Point2, 4> corners;
};

// Finds the sheet in an 8-bit grey page: the largest light region of the
// page reduced by 8 and thresholded, when it covers a good part of the page
// without reaching its borders (four edges seen), is nearly a convex
// quadrilateral and has the darker desk beyond each of its edges. False on a
// scan whose paper fills the image, also where a ruled frame closes a large
// light part of it.
bool find_sheet(PIX* grey, SheetQuad& quad);

// The sheet warped into an upright rectangle as long as its longer edges, and
// the coefficients of the projective map from its pixels back to the
// photograph's (for `sheet_to_photo`). Null on failure.
PixPtr straighten_sheet(PIX* grey, const SheetQuad& quad, std::array<double, 8>& back);

// Maps a point of the straightened sheet to the photograph.
void sheet_to_photo(const std::array<double, 8>& back, double& x, double& y);

// The quadrilateral of a page resampled by `f`.
SheetQuad scaled_quad(const SheetQuad& quad, double f);

// A 1-bpp mask warped as `straighten_sheet` warps the page (null on failure).
PixPtr straighten_sheet_mask(PIX* mask, const SheetQuad& quad);

// Boxes of lines read on a warped copy of a page brought back to the page:
// each symbol's centre mapped by `to_page`, its size kept, the boxes of its
// word and line made again from their symbols.
void map_symbol_centres(std::vector<TextLine>& lines, const std::function<void(double&, double&)>& to_page);

// The same, of lines read on the straightened sheet, back to the photograph.
void sheet_lines_to_photo(const std::array<double, 8>& back, std::vector<TextLine>& lines);

// What a reading is worth: the letters and digits of the words the
// recognizer is sure of.
double reading_worth(const std::vector<TextLine>& lines);

// Whether the page read as it stands (`as_is`) keeps its reading against the
// same page read warped into an upright sheet (`straightened`): only where
// the warped reading is clearly worth less, so that a photograph whose sheet
// was found wrongly, or whose warping harms it, reads as before.
bool unstraightened_reading_stands(const std::vector<TextLine>& straightened, const std::vector<TextLine>& as_is);

}  // namespace engine
