// Company identifiers (SIREN, SIRET), account numbers of the chart of
// accounts, and the pixel-to-millimetre measure of page analysis.
#pragma once

#include <QString>

// SIREN: exactly 9 digits once every non-digit is dropped, Luhn check digit
// (weights 1, 2, 1, … from the first digit).
bool siren_valide(const QString& texte);

// SIRET: exactly 14 digits once every non-digit is dropped; the first 9 must be
// a valid SIREN and the whole number must pass the Luhn check (weights 2, 1,
// 2, … from the first digit).
bool siret_valide(const QString& texte);

// The small pieces of the SIRET check.
QString gauche(const QString& texte, int n);   // first n characters, empty for n <= 0
QString droite(const QString& texte, int n);   // last n characters, empty for n <= 0
bool commence_par_chiffre(const QString& texte);  // first character is 0-9
int poids_siren(int position);  // 1 at odd positions, 2 at even ones (1-based)
int poids_siret(int position);  // 2 at odd positions, 1 at even ones (1-based)

// Account code to its 10-character form: general accounts (first character a
// digit, a capital O counting as 0) and auxiliary accounts (C, F or S) shorter
// than 10 are filled with 0 on the right; a longer code is cut to 10 only when
// its characters 11 to 20 are zeros. Empty for an empty or blank code and for
// any other first character; the code is not trimmed.
QString normalise_compte(const QString& compte);

// Removes the final zeros of a text; a text made only of zeros keeps one, and
// the text "0" becomes empty.
QString supprime_zeros_fin(const QString& texte);

// Removes one final zero, then further final zeros while at least 9
// characters remain (a long account comes down to 8 characters).
QString supprime_zeros_fin8(const QString& texte);

// Auxiliary account (a letter or a blank among characters 2 to 10) without
// its final zeros; any other account is returned unchanged.
QString supprime_zeros_auxiliaire(const QString& compte);

// Millimetres of a pixel count at a resolution in dots per inch: the integer
// part, plus 1 when the fraction exceeds 0.6. 0 for a resolution of 0; a
// negative count counts as 0.
int pixels_en_mm(int pixels, double resolution);
