/*
 * Checks SIREN and SIRET numbers, shapes account codes and converts pixels to millimetres. Both
 * number checks reduce the text to digits, then weigh them through somme_luhn; the SIRET check
 * also runs its first nine digits through the SIREN check. The account functions work on the text
 * as given, and the conversion clamps its result to the int range.
 */
#include "Utools_identifiants.h"

#include "Utools_texte.h"

#include <cmath>
#include <limits>

namespace {

// Luhn sum of a text of digits: each digit times its weight, the products
// written one after another and all the digits of that text added up.
int somme_luhn(const QString& chiffres, int (*poids)(int))
{
    int somme = 0;
    for (int i = 0; i < chiffres.size(); ++i) {
        // The weight function gets a 1-based position; the subtraction needs plain digits, which
        // both callers ensure with garde_chiffres.
        const int produit = (chiffres.at(i).unicode() - u'0') * poids(i + 1);
        somme += produit / 10 + produit % 10;  // a product is at most 18
    }
    return somme;
}

bool est_chiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

QString gauche(const QString& texte, int n)
{
    // QString::left returns the whole text for a negative count, hence the test.
    return n <= 0 ? QString() : texte.left(n);
}

QString droite(const QString& texte, int n)
{
    return n <= 0 ? QString() : texte.right(n);
}

bool commence_par_chiffre(const QString& texte)
{
    return !texte.isEmpty() && est_chiffre(texte.at(0));
}

int poids_siren(int position)
{
    return position % 2 == 1 ? 1 : 2;
}

// Swapped against poids_siren because 14 is even: the last digit weighs 1 in both schemes.
int poids_siret(int position)
{
    return position % 2 == 1 ? 2 : 1;
}

bool siren_valide(const QString& texte)
{
    const QString chiffres = garde_chiffres(texte);
    if (chiffres.size() != 9)
        return false;
    return somme_luhn(chiffres, poids_siren) % 10 == 0;
}

bool siret_valide(const QString& texte)
{
    const QString chiffres = garde_chiffres(texte);
    if (chiffres.size() != 14)
        return false;
    if (!siren_valide(gauche(chiffres, 9)))
        return false;
    if (!commence_par_chiffre(droite(chiffres, 5)))
        return false;
    return somme_luhn(chiffres, poids_siret) % 10 == 0;
}

QString normalise_compte(const QString& compte)
{
    bool que_des_blancs = true;
    for (const QChar c : compte) {
        if (c.unicode() > 0x20) {
            que_des_blancs = false;
            break;
        }
    }
    // Also true for an empty code, which protects the at(0) below.
    if (que_des_blancs)
        return QString();

    QString resultat = compte;
    if (resultat.at(0) == u'O')
        resultat[0] = u'0';

    const QChar premier = resultat.at(0);
    if (!est_chiffre(premier) && premier != u'C' && premier != u'F' && premier != u'S')
        return QString();

    // "411" becomes "4110000000".
    if (resultat.size() < 10)
        return resultat + QString(10 - resultat.size(), u'0');

    // Characters 11 to 20, those past the end counting as zeros.
    for (int i = 10; i < 20 && i < resultat.size(); ++i) {
        if (resultat.at(i) != u'0')
            return resultat;
    }
    return resultat.left(10);
}

QString supprime_zeros_fin(const QString& texte)
{
    if (texte.isEmpty())
        return texte;
    QString resultat = texte;
    // This first removal ignores the length, so "0" becomes empty, while "000" stops at "0" in the
    // loop.
    if (resultat.endsWith(u'0'))
        resultat.chop(1);
    while (resultat.size() >= 2 && resultat.endsWith(u'0'))
        resultat.chop(1);
    return resultat;
}

QString supprime_zeros_fin8(const QString& texte)
{
    if (texte.isEmpty())
        return texte;
    QString resultat = texte;
    if (resultat.endsWith(u'0'))
        resultat.chop(1);
    // "4110000000" ends as "41100000", but the shorter "4110" has already become "411".
    while (resultat.size() >= 9 && resultat.endsWith(u'0'))
        resultat.chop(1);
    return resultat;
}

QString supprime_zeros_auxiliaire(const QString& compte)
{
    // Character 1 is skipped, so "CDUPONT000" becomes "CDUPONT" while "C000120000" stays whole.
    if (!garde_lettres_blancs(compte.mid(1, 9)).isEmpty())
        return supprime_zeros_fin(compte);
    return compte;
}

int pixels_en_mm(int pixels, double resolution)
{
    if (resolution == 0.0 || std::isnan(resolution))
        return 0;
    const double p = pixels < 0 ? 0.0 : static_cast<double>(pixels);
    // 25.4 mm make an inch: 150 pixels at 300 dpi give 12.7, whose fraction exceeds 0.6, so 13;
    // 300 pixels give 25.4, so 25.
    const double v = p / (resolution / 25.4);
    const double entier = std::trunc(v);
    // A resolution close to 0 would give a value no integer can hold.
    if (entier >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (entier <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    int resultat = static_cast<int>(entier);
    if (v - entier > 0.6)
        ++resultat;
    return resultat;
}
