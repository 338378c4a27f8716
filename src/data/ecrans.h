// Rules shared by the windows that show a page image: the zoom button and
// the monitor the image goes to on a desk of two.
#pragma once

#include <QRect>
#include <QSize>

class QAbstractButton;
class QWidget;

// The monitor (0 or 1) the page image goes to when the main window's left
// edge is at `gauche` (0 when negative): 1 when that edge lies on monitor 0,
// left of monitor 1 and more than 300 pixels from monitor 0's right edge (the
// window is on monitor 0, the image goes to the other one); 0 otherwise.
int ecran_image(int gauche, const QRect& ecran0, const QRect& ecran1);

// The zoom button of a page image: at zoom 2 the image goes back to the size
// `ajustee` that fits its panel (zoom 0, caption "Zoom +"), else it doubles
// (zoom 2, caption "Zoom -"). Returns the new zoom.
int bascule_zoom(QWidget* image, QAbstractButton* bouton, int zoom, const QSize& ajustee);
