// Amounts of the accounting: whole cents in a 64-bit integer.
//
// Page totals arrive as doubles (database columns, grid cells); they become
// cents once, on reading, and every sum, difference, tolerance and balance of
// the accounting is then exact integer arithmetic. Texts are built from the
// cents directly, with a point or a comma as the layout asks, never through
// the locale.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

using centimes = std::int64_t;

// The value rounded to the nearest cent (half away from zero); a null,
// empty, non-numeric or non-finite value gives 0.
centimes en_centimes(double valeur);
centimes en_centimes(const QVariant& valeur);
double en_euros(centimes c);

inline centimes valeur_absolue(centimes c) { return c < 0 ? -c : c; }

// A rate in percent applied to an amount, rounded to the nearest cent (half
// away from zero). The rate is taken to 1/10000 of a percent.
centimes part_taux(centimes montant, double taux_pourcent);

// "-1234.50": sign, integer part, point, two decimals; no blank.
QString texte_point(centimes c);
// The point form right-aligned with blanks in w characters, cut to its first
// w characters.
QString decimal_largeur(centimes c, int w);
// The same with a comma as decimal mark; 0 gives w blanks.
QString virgule_largeur(centimes c, int w);
