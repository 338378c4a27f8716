/*
 * Gives every number function a fixed result: the three that return a double give 0.0, the others
 * an empty text. No argument is read, no state is kept and no function calls another, so the order
 * of calls has no effect.
 */
#include "Utools_nombres.h"
// Placeholder bodies; the real ones follow.
double evalue_expression([[maybe_unused]] const QString& expression)
{
    return 0.0;
}

QString prepare_expression([[maybe_unused]] const QString& expression)
{
    return QString();
}

QString analyse_expression([[maybe_unused]] const QString& expression)
{
    return QString();
}

double arrondi2([[maybe_unused]] double x)
{
    return 0.0;
}

double arrondi_si([[maybe_unused]] double x, [[maybe_unused]] int decimales)
{
    return 0.0;
}

QString reel_en_texte([[maybe_unused]] double x, [[maybe_unused]] int largeur, [[maybe_unused]] int decimales)
{
    return QString();
}

QString reel_en_texte_sans_zero([[maybe_unused]] double x, [[maybe_unused]] int largeur, [[maybe_unused]] int decimales)
{
    return QString();
}

QString reel_virgule([[maybe_unused]] double x, [[maybe_unused]] int largeur, [[maybe_unused]] int decimales)
{
    return QString();
}

QString montant_virgule([[maybe_unused]] double x, [[maybe_unused]] int largeur, [[maybe_unused]] int decimales)
{
    return QString();
}

QString montant_point14([[maybe_unused]] double x)
{
    return QString();
}

QString montant_centimes([[maybe_unused]] double x, [[maybe_unused]] int largeur)
{
    return QString();
}

QString entier_en_texte([[maybe_unused]] int valeur, [[maybe_unused]] int largeur)
{
    return QString();
}

QString entier_zeros([[maybe_unused]] int valeur, [[maybe_unused]] int largeur)
{
    return QString();
}

QString entier_zeros_court([[maybe_unused]] qint16 valeur, [[maybe_unused]] qint16 largeur)
{
    return QString();
}

// `extra` is passed by reference but not written, so it keeps the value the caller gave it; set it
// before the call.
QString nettoie_nombre([[maybe_unused]] const QString& texte, [[maybe_unused]] int mode, [[maybe_unused]] int& extra)
{
    return QString();
}

QString nettoie_expression([[maybe_unused]] const QString& texte)
{
    return QString();
}

QString nettoie_montant_ocr([[maybe_unused]] const QString& texte)
{
    return QString();
}

