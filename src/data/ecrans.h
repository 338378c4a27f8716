// Rules shared by the windows that show a page image on a desk of two
// monitors.
#pragma once

#include <QRect>

// The monitor (0 or 1) the page image goes to when the main window's left
// edge is at `gauche` (0 when negative): 1 when that edge lies on monitor 0,
// left of monitor 1 and more than 300 pixels from monitor 0's right edge (the
// window is on monitor 0, the image goes to the other one); 0 otherwise.
int ecran_image(int gauche, const QRect& ecran0, const QRect& ecran1);
