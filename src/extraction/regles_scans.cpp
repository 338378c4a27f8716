// Scanned pages: a digit lost in the noise of a scan ("1 250,00" read
// "250,00") leaves the cross-checks a total before tax and a VAT that add up
// to the total but with the VAT above the total before tax, which no VAT
// rate gives. When the two swapped give a rate the page can carry, they are
// taken swapped.

#include "regles_reelles.h"

#include "analyseur_page.h"

#include <cmath>

void regles_totaux_scannes(analyseur_page &page)
{
    const double ht = std::fabs(page.lht);
    const double tva = std::fabs(page.ltva);
    if (ht <= 0 || tva <= ht || std::llround((page.lht + page.ltva) * 100) != std::llround(page.lttc * 100))
        return;
    // The rate the swapped amounts give, to the tenth of a point.
    const double taux = 100.0 * ht / tva;
    for (const double t : {20.0, 10.0, 5.5, 2.1, 8.5}) {
        if (std::fabs(taux - t) <= 0.05) {
            std::swap(page.lht, page.ltva);
            return;
        }
    }
}
