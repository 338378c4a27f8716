#include "ecrans.h"

#include <QtGlobal>

int ecran_image(int gauche, const QRect& ecran0, const QRect& ecran1)
{
    const int x = qMax(0, gauche);
    const bool sur_0 = x >= ecran0.left() && x < ecran1.left() && x < ecran0.left() + ecran0.width() - 300;
    return sur_0 ? 1 : 0;
}
