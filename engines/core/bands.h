// Light print on dark filled bands: a totals row printed white in a black
// box, the dark header row of a table. The layout analysis takes such a band
// for one solid blob and reads nothing in it, so the bands are found on the
// binary page and inverted in place before the page is read.
#pragma once

#include "pix.h"
#include "text.h"

#include <vector>

namespace engine {

// The dark bands of `binary` (1 = ink) holding light glyphs: solid, nearly
// rectangular pieces of ink 30 to 400 pixels high, at least as wide as high,
// that hold at least three glyph-sized holes standing side by side on one
// baseline. Pictures (whose light patches stand on no common baseline),
// logos without lettering, bold print, thick rules and frames or grids of
// boxes (more paper than ink) are no bands. A band joined to the thin rules
// of a ruled table (its frame, the rules between its rows) is found alone,
// without the table, and the cells of one dark row split by thin light lines
// are one band. `mask`, when given, receives the pixels to invert: each band
// with the holes of its glyphs (1 bpp, the page's size), or null when there
// is no band. Cheap on a page without any solid area of ink.
std::vector<Rect> find_dark_bands(PIX* binary, PixPtr* mask = nullptr);

// Inverts the dark bands of the page in the 8-bit grey `grey` that are
// filled with one grey (lettering on a photograph or a gradient is left as
// it is), their light glyphs made dark print on paper as light as the
// page's (the fill made white), and brings `binary` (thresholded
// from `grey` at `level`) up to date there; the smoothed edge around each
// band is made paper. Returns the bands inverted.
std::vector<Rect> invert_dark_bands(PIX* grey, PIX* binary, int level);

}  // namespace engine
