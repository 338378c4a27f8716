// Number and amount functions: evaluation of amount expressions, rounding to
// cents, cleaning of OCR'd amounts and fixed-width number fields.
//
// Every formatter starts from one fixed-point text: the value rounded to the
// asked decimals, a point as decimal mark whatever the locale, right-aligned
// with blanks in a field of at least the asked width.
#pragma once

#include <QString>

// Value of an amount expression (120,50+35,20); 0 for any malformed one.
double evalue_expression(const QString& expression);
// The two preparation steps of evalue_expression, exposed for the callers
// that need the text the parser reads.
QString prepare_expression(const QString& expression);
QString analyse_expression(const QString& expression);

double arrondi2(double x);
double arrondi_si(double x, int decimales);

QString reel_en_texte(double x, int largeur, int decimales);
QString reel_en_texte_sans_zero(double x, int largeur, int decimales);
QString reel_virgule(double x, int largeur, int decimales);
QString montant_virgule(double x, int largeur, int decimales);
QString montant_point14(double x);
QString montant_centimes(double x, int largeur);
QString entier_en_texte(int valeur, int largeur);
QString entier_zeros(int valeur, int largeur);
QString entier_zeros_court(qint16 valeur, qint16 largeur);

// Number text: mode 1 keeps digits, minus and one decimal comma (the last of
// the commas and points; extra receives how many others were dropped); any
// other mode keeps digits and minus.
QString nettoie_nombre(const QString& texte, int mode, int& extra);
QString nettoie_expression(const QString& texte);
QString nettoie_montant_ocr(const QString& texte);
