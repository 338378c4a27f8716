// Document date: after the label DATE, after LE, DU, AU or DEBUT DE VALIDITE,
// written with a month name, any numeric day/month/ date, and last after
// BANCAIRE AU. The first date that passes the shared date check wins.

#include "recherche_champs.h"
#include "recherche_internes.h"

#include "Utools_dates.h"
#include "Utools_nombres.h"
#include "Utools_texte.h"

namespace champs {

namespace {

// Runs a chain of searches over the search lines, each tried only while date is still empty. A
// label search leaves the line, its text and a 1-based column in ligne_trouvee, texte and
// position, and lit_date then reads digits from there into date. The month-name search instead
// builds the date from the text around the name. These members are shared by the steps, so
// ligne_trouvee must be zero before a line search, or its loop ends at once.
enum langue_mois { francais = 0, anglais = 1, espagnol = 2 };

// The rows follow the values of langue_mois and the columns the month less one, so both orders
// must stay in step.
const char *const noms_mois[3][12] = {
    {"JANVIER", "FEVRIER", "MARS", "AVRIL", "MAI", "JUIN", "JUILLET", "AOUT", "SEPTEMBRE", "OCTOBRE",
     "NOVEMBRE", "DECEMBRE"},
    {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER",
     "NOVEMBER", "DECEMBER"},
    {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAY0", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE", "OCTUBRE",
     "NOVIEMBRE", "DICIEMBRE"},
};

constexpr int nom_entier = 0;

// The settings of the month-name search, in order: lowest height of the lines
// read, length of the name (0: whole), language.
struct reglage_mois {
    double hauteur;
    int longueur_nom;
    int langue;
};
// Four letters are kept in French because three would give JUI for both JUIN and JUILLET; in
// English three are enough to part JUN from JUL.
const reglage_mois reglages_mois[] = {
    {140, nom_entier, francais}, {500, nom_entier, francais}, {140, 4, francais}, {500, 4, francais},
    {140, nom_entier, anglais},  {500, nom_entier, anglais},  {140, 3, anglais},  {500, 3, anglais},
    {140, nom_entier, espagnol}, {500, nom_entier, espagnol}, {140, 3, espagnol}, {500, 3, espagnol},
};

constexpr double hauteur_libelles_date = 140.0;

}  // namespace

recherche_date::recherche_date(const etat_recherche &e) : etat(e) {}

// A blank line is passed over unless entete is set; such a line still takes part in the height
// tests and can end a search.
bool recherche_date::examinee(int i) const
{
    const rtexte_recherche &l = etat.ligne_recherche(i);
    return l.entete || !l.libelle.trimmed().isEmpty();
}

QString recherche_date::cherche_date()
{
    date.clear();
    ligne_trouvee = 0;
    position = 0;
    const QString aucune;

    // DATE is accepted on a line without digits, since the date may stand below it; the labels
    // tried later need a digit on their own line.
    cherche_libelle_date(QStringLiteral("DATE"), QStringLiteral("PROCHAI"), false);
    controle_lignes_date(QStringLiteral("DATE"));

    if (date.isEmpty()) {
        // The DATE step can leave a line found but no readable date, and the next label search
        // would then not run.
        ligne_trouvee = 0;
        const QString courts[][2] = {
            {QStringLiteral("LE"), aucune},
            {QStringLiteral("DU"), QStringLiteral("AU")},
            {QStringLiteral("AU"), aucune},
            {QStringLiteral("DEBUT DE VALIDITE"), aucune},
        };
        // The first label that finds a line ends the list, even if no date can be read there
        // afterwards.
        for (const auto &l : courts)
            if (ligne_trouvee == 0)
                cherche_libelle_date(l[0], l[1], true);
        controle_lignes_date(aucune);
    }
    if (date.isEmpty())
        cherche_date_en_lettres();
    if (date.isEmpty())
        cherche_date_chiffres();
    // These two search only when no line is left found by the step before.
    if (date.isEmpty() && cherche_libelle_date(QStringLiteral("DEBUT DE VALIDITE"), aucune, true))
        controle_lignes_date(aucune);
    if (date.isEmpty() && cherche_libelle_date_bas(QStringLiteral("BANCAIRE AU"), aucune, true))
        controle_lignes_date(aucune);

    // Year-first texts sort like the dates themselves: anything before 20041231 is dropped, that
    // day itself is kept.
    if (!date.isEmpty() && date_aaaammjj(date, 8) < QStringLiteral("20041231"))
        date.clear();
    return date;
}

bool recherche_date::cherche_libelle_date(const QString &libelle, const QString &exclusion, bool chiffres)
{
    return cherche_libelle(libelle, exclusion, chiffres, true);
}

bool recherche_date::cherche_libelle_date_bas(const QString &libelle, const QString &exclusion, bool chiffres)
{
    return cherche_libelle(libelle, exclusion, chiffres, false);
}

// On success ligne_trouvee, texte and position tell lit_date where to start. Only the first
// occurrence of the label on a line is tested; if it is refused, the search moves to the next
// line.
bool recherche_date::cherche_libelle(const QString &libelle, const QString &exclusion, bool chiffres, bool limite)
{
    texte.clear();
    const int n = nbre_lignes(etat);
    for (int i = 1; i <= n && ligne_trouvee == 0; ++i) {
        if (!examinee(i))
            continue;
        const rtexte_recherche &ligne = etat.ligne_recherche(i);
        texte = ligne.libelle;
        // The first examined line below the limit ends the whole search, so the lines are expected
        // from top to bottom.
        if (limite && ligne.yposmm > hauteur_libelles_date) {
            texte.clear();
            return false;
        }
        position = champs::position(libelle, texte);
        // LE, DU and AU also occur inside words, so past the first column they need a blank or one
        // of three punctuation marks before them.
        if (position > 1 && libelle.size() < 4) {
            const QChar avant = car(texte, position - 1);
            if (avant != u' ' && avant != u',' && avant != u'.' && avant != u'/') {
                position = 0;
            } else {
                // LE 12/03/2015 is a date label, LE MONTANT DE 120 is not.
                int lettres = 0;
                for (int q = position + int(libelle.size()) + 1; q <= longueur(texte) && !chiffre(car(texte, q)); ++q)
                    if (majuscule(car(texte, q)))
                        ++lettres;
                if (lettres > 1)
                    position = 0;
            }
        }
        if (chiffres && !a_chiffre(texte))
            position = 0;
        if (contient(texte, exclusion))
            position = 0;
        if (position <= 0)
            continue;

        ligne_trouvee = i;
        const int pos_libelle = position;
        const int len = longueur(texte);
        // In PARIS, LE 12/03/2015 the label is at 8 and the position moves on to 11, the first
        // digit.
        while (position <= len && !chiffre(car(texte, position)))
            ++position;
        if (position > len) {
            // The date is on the next line.
            ligne_trouvee = i + 1;
            // The reading starts three columns left of the label, to catch a date printed slightly
            // before it: a label at 20 gives 17.
            position = qMax(1, pos_libelle - 3);
            texte = etat.ligne_recherche(i + 1).libelle;
        }
        return true;
    }
    return false;
}

// Reads the line found, then up to two lines below it while no date comes out. The starting column
// is put back after each reading because lit_date moves it.
void recherche_date::controle_lignes_date(const QString &libelle)
{
    if (ligne_trouvee == 0 || texte.isEmpty())
        return;
    const int memoire = position;
    const QString texte_libelle = texte;
    lit_date();
    position = memoire;
    for (int k = 0; k < 2 && date.isEmpty(); ++k) {
        // When the label is not in this text the result is -3; lit_date then simply scans from the
        // first column.
        if (!libelle.isEmpty())
            position = champs::position(libelle, texte_libelle) - 3;
        ++ligne_trouvee;
        texte = etat.ligne_recherche(ligne_trouvee).libelle;
        lit_date();
        position = memoire;
    }
}

// Scans texte rightwards from position and keeps the first group of digits that makes a valid
// date.
void recherche_date::lit_date()
{
    if (texte.isEmpty())
        return;
    const int len = longueur(texte);
    // The column may fall inside a date, so the start moves back over digits and slashes, ten
    // places at most.
    for (int k = 0; k < 10; ++k) {
        const QChar avant = car(texte, position - 1);
        if (position > 1 && (chiffre(avant) || avant == u'/'))
            --position;
    }
    // The scan below steps right before it reads: a digit at the position
    // is read from one place before it, also in the first column.
    if (position >= 1 && chiffre(car(texte, position)))
        --position;
    while (position < len && date.isEmpty()) {
        ++position;
        if (!chiffre(car(texte, position)))
            continue;
        QString d;
        int separateurs = 0;
        // Two slashes reveal a one-digit day: 1/03/2015 gives the seven digits 1032015, which are
        // tried as 01032015.
        int barres = 0;
        int q = position;
        while (q <= len) {
            const QChar c = car(texte, q);
            if (chiffre(c)) {
                d.append(c);
                separateurs = 0;
                // Eight digits make a full date; whatever follows them is left for the next pass.
                if (d.size() >= 8) {
                    ++q;
                    break;
                }
            } else if (c == u'/') {
                ++barres;
            } else {
                // Up to four blanks, dashes or points in a row may part the digits; a fifth, or
                // another character, ends the group. Slashes are not counted here.
                ++separateurs;
                if ((c != u' ' && c != u'-' && c != u'.') || separateurs > 4)
                    break;
            }
            ++q;
        }
        // A one-digit day.
        if ((d.size() == 7 || d.size() == 5) && barres == 2 && date_valide(formate_date(QStringLiteral("0") + d, 8)))
            d.prepend(u'0');
        const QString f = formate_date(d, 8);
        if (date_valide(f)) {
            date = f;
        } else {
            date.clear();
            position = q - 1;  // the scan goes on after the number
        }
    }
}

// Each setting is tried for all twelve months before the next one, so the month order counts
// before the line order: JANVIER low on the page wins over MARS above it.
void recherche_date::cherche_date_en_lettres()
{
    for (const reglage_mois &r : reglages_mois) {
        for (int mois = 1; mois <= 12; ++mois) {
            ligne_trouvee = 0;
            const QString d = date_en_lettres(mois, r.hauteur, r.longueur_nom, r.langue);
            if (!d.isEmpty()) {
                date = d;
                return;
            }
        }
    }
}

// Composes day, month and year around the first occurrence of the name; gives an empty text when
// the arguments are out of range or no valid date results.
QString recherche_date::date_en_lettres(int mois, double hauteur_maxi, int longueur_nom, int langue)
{
    if (mois < 1 || mois > 12 || langue < 0 || langue > 2)
        return QString();
    QString nom = QString::fromLatin1(noms_mois[langue][mois - 1]);
    if (longueur_nom > 0)
        nom = nom.left(longueur_nom);
    nom = nom.trimmed();
    const int n = nbre_lignes(etat);
    for (int i = 1; i <= n && ligne_trouvee == 0; ++i) {
        if (!examinee(i))
            continue;
        const rtexte_recherche &ligne = etat.ligne_recherche(i);
        if (ligne.yposmm > hauteur_maxi)
            return QString();
        const int p = champs::position(nom, ligne.libelle);
        if (p <= 0)
            continue;
        const QString d = formate_date(lit_jour(p, ligne.libelle) + entier_zeros(mois, 2)
                                           + lit_annee(p, nom, ligne.libelle),
                                       8);
        // The first line holding the name decides.
        if (date_valide(d)) {
            ligne_trouvee = i;
            return d;
        }
        return QString();
    }
    return QString();
}

// Collects at most two digits from the six characters before the name, skipping whatever else
// stands there: 1ER MARS gives 01.
QString recherche_date::lit_jour(int p, const QString &ligne) const
{
    QString jour;
    int q = p;
    for (int k = 0; k < 6; ++k) {
        const QChar avant = car(ligne, q - 1);
        if (chiffre(avant) && jour.size() < 2)
            jour.prepend(avant);
        if (q > 1)
            --q;
    }
    if (jour.size() == 1)
        jour.prepend(u'0');
    return jour;
}

// Collects at most four digits from a window of ten characters. The window also covers the end of
// a shortened name: after SEPT, the 2015 of SEPTEMBRE 2015 is still reached.
QString recherche_date::lit_annee(int p, const QString &nom, const QString &ligne) const
{
    QString annee;
    // The character right after the name is passed over.
    const int debut = p + int(nom.size()) + 1;
    for (int q = debut; q < debut + 10; ++q) {
        const QChar c = car(ligne, q);
        if (chiffre(c) && annee.size() < 4)
            annee.append(c);
    }
    // A year that lost its first digit is completed: 015 becomes 2015.
    if (annee.size() == 3 && annee.startsWith(u'0'))
        annee.prepend(u'2');
    return annee;
}

void recherche_date::cherche_date_chiffres()
{
    date.clear();
    ligne_trouvee = 0;
    cherche_ligne_date_chiffres();
    lit_date();
}

void recherche_date::cherche_ligne_date_chiffres()
{
    texte.clear();
    position = 0;  // no line matched: the last line is read from its first character
    const int n = nbre_lignes(etat);
    for (int i = 1; i <= n && ligne_trouvee == 0; ++i) {
        if (!examinee(i))
            continue;
        const rtexte_recherche &ligne = etat.ligne_recherche(i);
        if (ligne.yposmm > hauteur_libelles_date) {
            texte.clear();
            return;
        }
        texte = ligne.libelle;
        const int p = champs::position(QStringLiteral("/"), texte);
        // Only the first slash of the line is tested, and two characters must follow the second
        // one. In LE 12/03/2015 the slash is at 6, so the reading starts at 4.
        if (p >= 3 && p + 5 <= longueur(texte) && chiffre(car(texte, p - 2)) && chiffre(car(texte, p - 1))
            && chiffre(car(texte, p + 1)) && chiffre(car(texte, p + 2)) && car(texte, p + 3) == u'/') {
            position = p - 2;
            ligne_trouvee = i;
        }
    }
}

}  // namespace champs

QString cherche_date(const etat_recherche &etat)
{
    champs::recherche_date r(etat);
    return r.cherche_date();
}
