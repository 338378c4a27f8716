#include "Utools_dates.h"

#include "Utools_nombres.h"
#include "Utools_texte.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

bool est_chiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Trimming as everywhere in the program: every character of code U+0020 or
// lower goes from both ends.
QString rogne(const QString& texte)
{
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && texte.at(debut).unicode() <= 0x20)
        ++debut;
    while (fin > debut && texte.at(fin - 1).unicode() <= 0x20)
        --fin;
    return texte.mid(debut, fin - debut);
}

// Century of a two-digit year text: 20 below "40", 19 otherwise.
QString siecle(const QString& annee2)
{
    return annee2 < QLatin1String("40") ? QStringLiteral("20") : QStringLiteral("19");
}

bool annee_bissextile(int annee)
{
    return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
}

int jours_du_mois(int annee, int mois)
{
    static const int jours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois == 2 && annee_bissextile(annee))
        return 29;
    return jours[mois - 1];
}

// The French short-date conversion (day/month/year, separator "/"), done
// explicitly rather than through the system locale. It reads, blanks allowed
// before each piece: a number, "/", a number, and optionally "/" and a year;
// then an optional final "/" and blanks, and nothing else. A number takes at
// most the digits that keep it below 1000 before the next one is added. A
// missing year is the current year; a year of one or two digits falls in the
// 100 years starting 50 years ago. The date must exist in the calendar.
class conversion_date
{
public:
    explicit conversion_date(const QString& texte) : t(texte) {}

    bool accepte()
    {
        int n1 = 0, n2 = 0, n3 = 0, l3 = 0, l = 0;
        if (!nombre(n1, l) || !caractere(u'/') || !nombre(n2, l))
            return false;
        const int an_courant = QDate::currentDate().year();
        int jour = n1;
        int mois = n2;
        int annee = an_courant;
        if (caractere(u'/')) {
            if (!nombre(n3, l3))
                return false;
            annee = n3;
            if (l3 <= 2) {
                const int base = an_courant - 50;
                annee += base / 100 * 100;
                if (annee < base)
                    annee += 100;
            }
        }
        caractere(u'/');
        blancs();
        if (pos < t.size())
            return false;
        return annee >= 1 && annee <= 9999 && mois >= 1 && mois <= 12 && jour >= 1
            && jour <= jours_du_mois(annee, mois);
    }

private:
    void blancs()
    {
        while (pos < t.size() && t.at(pos) == u' ')
            ++pos;
    }

    bool caractere(QChar c)
    {
        blancs();
        if (pos < t.size() && t.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }

    bool nombre(int& valeur, int& longueur)
    {
        blancs();
        qsizetype i = pos;
        int n = 0;
        while (i < t.size() && est_chiffre(t.at(i)) && n < 1000) {
            n = n * 10 + (t.at(i).unicode() - u'0');
            ++i;
        }
        if (i == pos)
            return false;
        longueur = static_cast<int>(i - pos);
        valeur = n;
        pos = i;
        return true;
    }

    const QString& t;
    qsizetype pos = 0;
};

const char* const mois_fr[12] = {"JANVIER", "FEVRIER", "MARS",     "AVRIL",   "MAI",      "JUIN",
                                 "JUILLET", "AOUT",    "SEPTEMBRE", "OCTOBRE", "NOVEMBRE", "DECEMBRE"};
const char* const mois_es[12] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                 "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};

// A date written with a month name: up to two day digits among the 6
// characters before the name, up to four year digits among the 10 characters
// after it (one non-digit just after the name is skipped).
QString cherche_mois(const QString& texte, int mois, const char* const noms[12])
{
    if (mois < 1 || mois > 12)
        return QString();
    const QString nom = QString::fromLatin1(noms[mois - 1]);
    const qsizetype p = texte.indexOf(nom);
    if (p < 0)
        return QString();

    QString jour;
    for (qsizetype i = p - 1; i >= 0 && i >= p - 6 && jour.size() < 2; --i) {
        if (est_chiffre(texte.at(i)))
            jour.prepend(texte.at(i));
    }
    if (jour.size() == 1)
        jour.prepend(u'0');

    const qsizetype q = p + nom.size();
    const qsizetype debut = (q < texte.size() && est_chiffre(texte.at(q))) ? q : q + 1;
    QString annee;
    for (qsizetype i = debut; i < texte.size() && i < debut + 10 && annee.size() < 4; ++i) {
        if (est_chiffre(texte.at(i)))
            annee.append(texte.at(i));
    }
    if (annee.size() == 3 && annee.at(0) == u'0')
        annee.prepend(u'2');

    const QString date = formate_date(jour + entier_zeros(mois, 2) + annee, 8);
    return date_valide(date) ? date : QString();
}

}  // namespace

bool date_valide(const QString& date)
{
    if (date.isEmpty())
        return false;
    const QString d = garde_chiffres(date);
    if (d.size() != 8)
        return false;
    const QString annee_texte = d.mid(4, 4);
    if (annee_texte < QLatin1String("2007"))
        return false;
    const int mois = d.mid(2, 2).toInt();
    if (mois < 1 || mois > 12)
        return false;
    const int jour = d.mid(0, 2).toInt();
    const int longueur_mois = mois == 2 ? 29
        : (mois == 4 || mois == 6 || mois == 9 || mois == 11) ? 30
                                                              : 31;
    if (jour < 1 || jour > longueur_mois)
        return false;
    const int annee = annee_texte.toInt();
    if (annee < 1910 || annee > 2499)
        return false;
    if (!conversion_date(date).accepte())
        return false;
    return !(date_aaaammjj(date, 8) > QLatin1String("29991231"));
}

QString date_aaaammjj(const QString& date, int /*mode*/)
{
    const QString t = rogne(date);
    switch (t.size()) {
    case 6: {
        const QString jjmmaaaa = siecle_jjmmaa(t);
        return jjmmaaaa.mid(4, 4) + jjmmaaaa.mid(2, 2) + jjmmaaaa.mid(0, 2);
    }
    case 8:
        return t.mid(4, 4) + t.mid(2, 2) + t.mid(0, 2);
    case 10:
        return t.mid(6, 4) + t.mid(3, 2) + t.mid(0, 2);
    default:
        return QString();
    }
}

QString siecle_jjmmaa(const QString& date)
{
    if (date.size() != 6)
        return date;
    const QString annee2 = date.mid(4, 2);
    return date.left(4) + siecle(annee2) + annee2;
}

QString formate_date(const QString& date, int mode)
{
    if (mode != 4 && mode != 8)
        return QString();
    const QString t = date.isEmpty() ? QString(mode, u' ') : date;
    const qsizetype longueur = rogne(t).size();

    if (mode == 4) {
        QString jour, mois, annee;
        if (longueur == 10) {
            jour = t.mid(0, 2);
            mois = t.mid(3, 2);
            annee = t.mid(8, 2);
        } else if (longueur == 8) {
            jour = t.mid(0, 2);
            mois = t.mid(2, 2);
            annee = t.mid(6, 2);
        } else {
            jour = t.mid(0, 2);
            mois = t.mid(2, 2);
            annee = t.mid(4, 2);
        }
        // A day or month written with a blank (or any non-digit) in front,
        // such as " 5", gets a 0 in its place.
        if (!jour.isEmpty() && !est_chiffre(jour.at(0)))
            jour[0] = u'0';
        if (!mois.isEmpty() && !est_chiffre(mois.at(0)))
            mois[0] = u'0';
        return texte_largeur(jour, 2) + texte_largeur(mois, 2) + texte_largeur(annee, 2);
    }

    switch (longueur) {
    case 8:
        return t.mid(0, 2) + u'/' + t.mid(2, 2) + u'/' + t.mid(4, 4);
    case 10:
        return t;
    case 6: {
        const QString annee2 = t.mid(4, 2);
        return t.mid(0, 2) + u'/' + t.mid(2, 2) + u'/' + siecle(annee2) + annee2;
    }
    default:
        return QString();
    }
}

QString date_jjmmaaaa(const QString& aaaammjj)
{
    const QString t = rogne(aaaammjj);
    if (t.size() != 8)
        return QString();
    return t.mid(6, 2) + u'/' + t.mid(4, 2) + u'/' + t.mid(0, 4);
}

QString extrait_date(const QString& texte)
{
    if (rogne(texte).isEmpty())
        return QString();

    // 1/2/2019 becomes 1/02/2019, so that the digits read DMMYYYY.
    QString ligne = texte;
    for (int n = 1; n <= 9; ++n)
        ligne.replace(QStringLiteral("/%1/").arg(n), QStringLiteral("/0%1/").arg(n));

    QString t = garde_alphanum(ligne);
    if (t.isEmpty())
        return QString();

    if (garde_chiffres(t).size() == t.size()) {
        if (t.size() == 7 && t.at(0) != u'0')
            t.prepend(u'0');
        const QString date = formate_date(t, 8);
        return date_valide(date) ? date : QString();
    }

    for (int mois = 1; mois <= 12; ++mois) {
        const QString date = cherche_mois_fr(t, mois);
        if (!date.isEmpty())
            return date;
    }
    for (int mois = 1; mois <= 12; ++mois) {
        const QString date = cherche_mois_es(t, mois);
        if (!date.isEmpty())
            return date;
    }
    return QString();
}

QString cherche_mois_fr(const QString& texte, int mois)
{
    return cherche_mois(texte, mois, mois_fr);
}

QString cherche_mois_es(const QString& texte, int mois)
{
    return cherche_mois(texte, mois, mois_es);
}

// The clock texts are built from the clock's fields, as the French locale's
// DD/MM/YYYY and HH:MM:SS forms would give them.
QString date_du_jour()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString annee_du_jour()
{
    return date_du_jour().left(4);
}

QString mois_du_jour()
{
    return date_du_jour().mid(4, 2);
}

QString heure_hhmm()
{
    return QTime::currentTime().toString(QStringLiteral("HHmm"));
}

QString heure_hhmmss()
{
    return QTime::currentTime().toString(QStringLiteral("HHmmss"));
}

QDate date_colonne(const QVariant& valeur)
{
    if (valeur.isNull() || !valeur.isValid())
        return QDate();
    if (valeur.typeId() == QMetaType::QDate)
        return valeur.toDate();
    if (valeur.typeId() == QMetaType::QDateTime)
        return valeur.toDateTime().date();
    const QString t = valeur.toString().trimmed().left(10);
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
}

QString date_colonne_jma(const QVariant& valeur)
{
    const QDate d = date_colonne(valeur);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
