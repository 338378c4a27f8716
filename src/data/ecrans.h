// Rules shared by the windows that show a page image: the zoom button and
// the monitor the image goes to on a desk of two.
#pragma once

#include <QRect>
#include <QSize>

class QAbstractButton;
class QDockWidget;
class QScrollArea;
class QTimer;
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

// The size of a page image that fits its scroll box `boite` inside the box's
// frame (at least 1 x 1).
QSize taille_image_ajustee(const QScrollArea* boite);

// The page image brought back to the size that fits its scroll box, then
// repainted.
void ajuste_image(QWidget* image, const QScrollArea* boite);

// After the image panel was resized: the image fits its box again and the
// zoom button reads "Zoom +". Returns the new zoom (0).
int remet_image(QWidget* image, const QScrollArea* boite, QAbstractButton* bouton);

// The image dock panel `dock` of `fenetre` sent, on a desk of exactly two
// monitors, to the monitor ecran_image chooses from the left edge of the main
// window `principale`: it floats as a window of its own (owned by `fenetre`,
// never docked back) at the monitor's left + 20 and top + 10, as wide and high
// as the monitor less those margins, maximised. False, nothing moved, on any
// other desk. Every window that shows a page image places it this way.
bool envoie_image_second_ecran(QWidget* fenetre, QWidget* principale, QDockWidget* dock);

// The image dock panel of `fenetre` sent to the other screen on a desk of two
// (nothing otherwise), the main window being the parent's window: the image
// panel `panneau` and the zoom bar `barre_zoom` of the window are hidden and
// `minuterie` is started to fit the image to its new size.
void detache_image(QWidget* fenetre, QDockWidget* dock, QWidget* panneau, QWidget* barre_zoom, QTimer* minuterie);
