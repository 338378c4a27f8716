// The units of a page: pixels, tenths of a millimetre and whole millimetres
// at the page's resolution. The OCR windows and their analysers convert
// through these functions only, and resolve the resolution into one value
// (the window's `document.resolution`), so a window and its analysis always
// measure a page alike. QtCore only.
#pragma once

namespace unites {

// The page resolution in DPI kept in `resolution`: when it is not known yet
// (0) it becomes `resolution_ligne`, the current page row's Resolution_PPP
// (0 when there is no row), and 300 when that is 0 too.
int resolution_page(int &resolution, int resolution_ligne);

// Truncated toward zero, plus one when the dropped fraction exceeds `seuil`;
// values beyond the integers are held at their limit.
int tronque_arrondi(double v, double seuil);

// Pixels to tenths of a millimetre: integer part, plus one above .6.
int pixel_en_dixmm(int x, int dpi);
// Pixels to whole millimetres (a negative value counts as 0): integer part,
// plus one above .6.
int pixel_en_mm(int x, int dpi);
// The same value as pixel_en_mm, computed through hundredths.
int pixel_en_mm_bis(int x, int dpi);
// Whole millimetres to pixels (a negative value counts as 0), halves to even.
int mm_en_pixel(int x, int dpi);
// Tenths of a millimetre to whole millimetres: tenths 8 and 9 round up.
int enmm(int x);

}  // namespace unites
