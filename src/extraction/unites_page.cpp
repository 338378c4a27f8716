/*
 * Converts page measures between pixels, millimetres and tenths, and settles the resolution they
 * depend on. Most conversions to a metric unit share one truncation that adds one above a given
 * fraction. That fraction is negative below zero, so negative values are simply cut toward zero.
 */
#include "unites_page.h"

#include "Utools_identifiants.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace unites {

int resolution_page(int &resolution, int resolution_ligne)
{
    if (resolution == 0)
        resolution = resolution_ligne;
    if (resolution == 0)
        resolution = 300;
    return resolution;
}

int tronque_arrondi(double v, double seuil)
{
    // A resolution of 0 makes the callers divide by zero, which gives infinity or NaN; both end
    // here as 0.
    if (!std::isfinite(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    const double entier = std::trunc(v);
    int r = int(entier);
    if (v - entier > seuil)
        ++r;
    return r;
}

int pixel_en_dixmm(int x, int dpi)
{
    return tronque_arrondi(x / (dpi / 25.4) * 10.0, 0.6);
}

int pixel_en_mm(int x, int dpi)
{
    return pixels_en_mm(x, dpi);
}

int pixel_en_mm_bis(int x, int dpi)
{
    if (x < 0)
        x = 0;
    const double v = x / (dpi / 25.4);
    if (!std::isfinite(v) || std::fabs(v) * 100.0 >= double(std::numeric_limits<qint64>::max()))
        return tronque_arrondi(v, 0.6);
    const qint64 centiemes = qint64(std::trunc(v * 100.0));
    qint64 r = centiemes / 100;
    if (v - std::trunc(v) > 0.6)
        ++r;
    return int(std::clamp<qint64>(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int mm_en_pixel(int x, int dpi)
{
    if (x < 0)
        x = 0;
    const double v = std::nearbyint(x * double(dpi) / 25.4);
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

int enmm(int x)
{
    // The threshold sits just under .8 because binary fractions can fall slightly short of it: 38
    // gives 3.8 and then 4, while 37 gives 3.
    return tronque_arrondi(x / 10.0, 0.795);
}

}  // namespace unites
