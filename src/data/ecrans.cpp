#include "ecrans.h"

#include <QAbstractButton>
#include <QWidget>
#include <QtGlobal>

int ecran_image(int gauche, const QRect& ecran0, const QRect& ecran1)
{
    const int x = qMax(0, gauche);
    const bool sur_0 = x >= ecran0.left() && x < ecran1.left() && x < ecran0.left() + ecran0.width() - 300;
    return sur_0 ? 1 : 0;
}

int bascule_zoom(QWidget* image, QAbstractButton* bouton, int zoom, const QSize& ajustee)
{
    if (zoom == 2) {
        image->resize(ajustee);
        zoom = 0;
        bouton->setText(QStringLiteral("Zoom +"));
    } else {
        image->resize(image->width() * 2, image->height() * 2);
        zoom = 2;
        bouton->setText(QStringLiteral("Zoom -"));
    }
    image->update();
    return zoom;
}
