#include "montant.h"

#include <cmath>
#include <limits>

centimes en_centimes(double valeur)
{
    if (!std::isfinite(valeur))
        return 0;
    const double c = valeur * 100.0;
    // Beyond what a 64-bit integer holds no amount makes sense: keep the
    // conversion defined.
    if (std::fabs(c) >= 9.0e18)
        return 0;
    return static_cast<centimes>(std::llround(c));
}

centimes en_centimes(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return 0;
    bool ok = false;
    double d = valeur.toDouble(&ok);
    if (!ok) {
        // A text with a decimal comma, as a grid cell may hold it.
        QString t = valeur.toString().trimmed();
        t.replace(u',', u'.');
        d = t.toDouble(&ok);
        if (!ok)
            return 0;
    }
    return en_centimes(d);
}

double en_euros(centimes c)
{
    return static_cast<double>(c) / 100.0;
}

centimes part_taux(centimes montant, double taux_pourcent)
{
    if (!std::isfinite(taux_pourcent))
        return 0;
    // Rate in 1/10000 of a percent: amount * rate / 100 in cents is
    // montant * t / 1 000 000, computed exactly, rounded half away from zero.
    const auto t = static_cast<std::int64_t>(std::llround(taux_pourcent * 10000.0));
    const __int128 produit = static_cast<__int128>(montant) * t;
    const __int128 diviseur = 1000000;
    __int128 q = produit / diviseur;
    const __int128 r = produit % diviseur;
    if (r * 2 >= diviseur)
        ++q;
    else if (r * 2 <= -diviseur)
        --q;
    return static_cast<centimes>(q);
}

QString texte_point(centimes c)
{
    const bool negatif = c < 0;
    // The magnitude as unsigned, so that the smallest value has one too.
    const std::uint64_t m = negatif ? std::uint64_t(0) - static_cast<std::uint64_t>(c)
                                    : static_cast<std::uint64_t>(c);
    QString t = QString::number(m / 100);
    t += u'.';
    const unsigned dec = unsigned(m % 100);
    t += QChar(u'0' + dec / 10);
    t += QChar(u'0' + dec % 10);
    if (negatif)
        t.prepend(u'-');
    return t;
}

QString decimal_largeur(centimes c, int w)
{
    if (w <= 0)
        return QString();
    return texte_point(c).rightJustified(w, u' ', true);
}

QString virgule_largeur(centimes c, int w)
{
    if (w <= 0)
        return QString();
    if (c == 0)
        return QString(w, u' ');
    QString t = texte_point(c);
    t[t.size() - 3] = u',';
    return t.rightJustified(w, u' ', true);
}
