// Totals that add up: an invoice's total before tax, its VAT and its total
// including tax satisfy HT + TVA = TTC to the cent, the VAT being the total
// before tax at one French rate or, on a page with several rates, the sum
// of its per-rate lines. The rates are those of the document's date and
// place (20, 10, 5.5, 2.1 % from 2014; 19.6, 7, 5.5, 2.1 % in 2012 and
// 2013; 19.6, 5.5, 2.1 % before; 8.5, 2.1, 1.75, 1.05 % overseas; 13, 10,
// 2.1, 0.9 % in Corsica; 0 %).
//
// Only amounts that stand as totals are read: an amount on a row whose words
// name a total or a tax ("Total HT", "TVA 20 %", "Net à payer"), or an amount
// printed under a column header (a totals block whose labels stand above
// its figures, or the totals row of a table of articles, read by the
// table's headers). Article lines, quantities, discounts and payments
// already made never give a total, even when three of them add up. Each
// amount keeps the role its label names (before tax, tax, including tax).
//
// The triples that add up are weighed, not vetoed: a VAT printed beats none
// (none on a page that says it carries no VAT), a sum to the cent beats a
// total a cent off its rounded parts, a rate the program knows beats
// another, then the roles the labels name, a rate of the document's own date
// and place, the lowest on the page. At a rate the program does not know,
// three totals each named by its own label still stand. The totals the
// searches read stand when they add up at a known rate (or, at another,
// when the page offers none that does).
#include "regles_reelles.h"

#include "analyseur_page.h"
#include "recherche_internes.h"
#include "regles_anglais_tableaux.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

using namespace regles_pages;

namespace {

// What the words of a label name.
enum class classe { aucune, paiement, ht, tva, ttc, total };

// The words of a label form, found by where each starts (the text's start
// and each place after a blank): a word or a run of words is looked for at
// those places only, whole, ending at a blank or at the end.
class mots_forme {
public:
    explicit mots_forme(QStringView forme) : f(forme)
    {
        debuts.push_back(0);
        for (qsizetype i = 0; i < f.size(); ++i)
            if (f[i] == u' ')
                debuts.push_back(i + 1);
    }
    bool contient(QLatin1StringView mot) const
    {
        const qsizetype n = mot.size();
        for (qsizetype d : debuts)
            if (d + n <= f.size() && (d + n == f.size() || f[d + n] == u' ') && f.sliced(d, n) == mot)
                return true;
        return false;
    }
    bool contient_un(std::initializer_list<const char *> mots) const
    {
        for (const char *m : mots)
            if (contient(QLatin1StringView(m)))
                return true;
        return false;
    }

private:
    QStringView f;
    QVarLengthArray<qsizetype, 16> debuts;
};

bool contient_un(const QString &forme, std::initializer_list<const char *> mots)
{
    return mots_forme(forme).contient_un(mots);
}

// The class of a label in label form. Payments already made, deposits and
// discounts come first: their amounts are no totals ("Acompte versé",
// "Reste à payer", "Remise 10 %"), unless the label names a total after
// the discount ("Total HT après remise").
classe classe_libelle(const QString &f)
{
    if (f.isEmpty())
        return classe::aucune;
    const mots_forme mots(f);
    const bool total = mots.contient_un({"TOTAL", "TOTAUX", "NET", "SOUS TOTAL"});
    if (mots.contient_un({"ACOMPTE", "ACOMPTES", "DEJA", "VERSE", "VERSES", "VERSEMENT", "RESTE", "RESTANT", "SOLDE",
                          "REGLE", "REGLEMENT", "REGLEMENTS", "PAYE", "PAIEMENT", "PAIEMENTS", "ARRHES", "AVANCE",
                          "ENCAISSE", "PAID", "DEPOSIT", "PREPAYMENT", "PAYMENT", "RECU", "PERCU"}))
        return classe::paiement;
    if (!total && mots.contient_un({"REMISE", "REMISES", "RABAIS", "RISTOURNE", "ESCOMPTE", "DISCOUNT", "REDUCTION"}))
        return classe::paiement;
    if (mots.contient_un({"TTC", "INCL", "INCLUDING", "PAYER", "REGLER", "DUE", "PAYABLE"})
        || f.contains(QLatin1String("T T C")) || f.contains(QLatin1String("TOUTES TAXES"))
        || mots.contient_un({"GRAND TOTAL"}))
        return classe::ttc;
    if (mots.contient_un({"HT", "HTVA", "HORS", "BASE", "BASES", "SUBTOTAL", "EXCL", "EXCLUDING", "IMPOSABLE"})
        || f.contains(QLatin1String("H T")) || f.contains(QLatin1String("SOUS TOTAL"))
        || f.contains(QLatin1String("SUB TOTAL")))
        return classe::ht;
    if (mots.contient_un({"TVA", "TAXE", "TAXES", "VAT", "TAX"}) || f.contains(QLatin1String("T V A")))
        return classe::tva;
    if (total || mots.contient_un({"MONTANT", "SOMME", "AMOUNT"}))
        return classe::total;
    return classe::aucune;
}

// Words of a row's own text that make it the totals row of a table.
bool nomme_un_total(const QString &f)
{
    return contient_un(f, {"TOTAL", "TOTAUX", "NET", "SOUS TOTAL", "SUBTOTAL", "MONTANT", "SOMME"})
           || f.contains(QLatin1String("A PAYER"));
}

bool a_des_lettres(const QString &forme)
{
    for (QChar c : forme)
        if (c.isLetter())
            return true;
    return false;
}

// Roles an amount may hold in a triple.
enum role : int { r_ht = 1, r_tva = 2, r_ttc = 4 };

struct montant_place {
    long long centimes = 0;
    double ymm = 0;
    int rangee = 0;
    int roles = 0;
    int nomme = 0;  // roles its label names (a bare "Total" names none)
    QString libelle;  // the label on its row that names it, if any
    bool ligne_de_taux = false;  // its row prints a VAT rate
};

int roles_de(classe c)
{
    switch (c) {
    case classe::ht:
        return r_ht;
    case classe::tva:
        return r_tva;
    case classe::ttc:
        return r_ttc;
    case classe::total:
        return r_ht | r_ttc;
    default:
        return 0;
    }
}

// One amount of a row with the label before it: the letters of its cell
// before it, else the cells left of it back to the previous amount.
struct montant_de_rangee {
    montant_ecrit m;
    int cellule = 0;
    QString libelle;  // label form; empty when none stands before it
    bool suit_un_montant = false;
};

// Every French rate of any date or place, in hundredths of a point.
const QVector<int> &taux_tous_bruts()
{
    static const QVector<int> t{2000, 1960, 1300, 1000, 850, 700, 550, 210, 175, 105, 90};
    return t;
}

// A label made of currency words only ("EUR", "Euros"): the label before it
// still names the amounts after it.
bool devise_seule(const QString &forme)
{
    for (const QString &m : forme.split(u' ', Qt::SkipEmptyParts))
        if (m != QLatin1String("EUR") && m != QLatin1String("EURO") && m != QLatin1String("EUROS")
            && m != QLatin1String("EN"))
            return false;
    return true;
}

// A label that ends on the word of a VAT rate ("TVA", "TVA à", "Taux",
// "Tx TVA"): a figure after it that is a French rate is the rate, written
// without its "%" ("TVA 20,00 due sur les encaissements 50,00").
bool annonce_un_taux(const QString &forme)
{
    static const QRegularExpression fin(QStringLiteral("(?:^| )(?:TVA|T V A|VAT|TAUX|TX|TAUX TVA|TVA A|TVA DE|TAUX DE)$"));
    return fin.match(forme).hasMatch();
}

classe classe_libelle(const QString &f);

// Words that name a total or a tax of their own.
bool nomme_un_role(const QString &f)
{
    const classe c = classe_libelle(f);
    return c == classe::ht || c == classe::tva || c == classe::ttc || c == classe::total || c == classe::paiement;
}

bool valeur_de_taux(long long centimes)
{
    return centimes > 0 && centimes < 10000 && taux_tous_bruts().contains(int(centimes));
}

QVector<montant_de_rangee> montants_de(const rangee &r, const QVector<QVector<montant_ecrit>> &mc)
{
    // The row's amounts in order, each with the words between it and the
    // next one.
    struct lu {
        int cellule;
        montant_ecrit m;
        QString avant;  // label form of the words before it in its cell
        QString jusqu_au_suivant;
    };
    QVector<lu> lus;
    QString reste_de_cellule;
    for (int i = 0; i < r.cases.size(); ++i) {
        const case_rangee &c = r.cases[i];
        int depuis = 0;
        for (const montant_ecrit &m : mc[i]) {
            const QString avant = forme_libelle(c.brut.mid(depuis, m.debut - depuis));
            if (!lus.isEmpty())
                lus.last().jusqu_au_suivant = (lus.last().jusqu_au_suivant + u' ' + avant).simplified();
            lus.push_back({i, m, avant, QString()});
            depuis = m.fin;
        }
        if (!lus.isEmpty())
            lus.last().jusqu_au_suivant =
                (lus.last().jusqu_au_suivant + u' ' + forme_libelle(c.brut.mid(depuis))).simplified();
    }
    QVector<montant_de_rangee> res;
    QString en_cours;
    bool apres_montant = false;
    bool apres_taux = false;  // the label goes on past the rate it named
    const auto libelle = [&](const QString &f) {
        if (!a_des_lettres(f) || devise_seule(f))
            return;
        en_cours = apres_taux ? (en_cours + u' ' + f).simplified() : f;
        apres_taux = false;
        apres_montant = false;
    };
    int cellule = -1;
    for (int n = 0; n < lus.size(); ++n) {
        const lu &l = lus[n];
        if (l.cellule != cellule) {
            // The words of the cells before this amount's, back to the
            // previous amount.
            for (int i = cellule + 1; i < l.cellule; ++i)
                libelle(r.cases[i].forme);
            cellule = l.cellule;
        }
        libelle(l.avant);
        if (!apres_montant && n + 1 < lus.size() && valeur_de_taux(l.m.centimes) && annonce_un_taux(en_cours)
            && !nomme_un_role(l.jusqu_au_suivant)) {
            apres_taux = true;
        } else {
            res.push_back({l.m, l.cellule, en_cours, apres_montant});
            apres_montant = true;
        }
        // The words after it in its cell, when the next amount is elsewhere.
        if (n + 1 >= lus.size() || lus[n + 1].cellule != l.cellule) {
            const case_rangee &c = r.cases[l.cellule];
            libelle(forme_libelle(c.brut.mid(mc[l.cellule].last().fin)));
        }
    }
    return res;
}

// The VAT rates of France, in hundredths of a point, by date and place:
// 20, 10, 5.5 and 2.1 % from 2014; 19.6, 7, 5.5 and 2.1 % in 2012 and 2013;
// 19.6, 5.5 and 2.1 % before; the overseas departments' 8.5, 2.1, 1.75 and
// 1.05 %; Corsica's 13, 10, 2.1 and 0.9 % beside the mainland's.
QVector<int> taux_metropole(int annee)
{
    if (annee <= 0)
        return {2000, 1000, 550, 210, 1960, 700};
    if (annee >= 2014)
        return {2000, 1000, 550, 210};
    if (annee >= 2012)
        return {1960, 700, 550, 210};
    return {1960, 550, 210};
}

const QVector<int> &taux_outre_mer()
{
    static const QVector<int> t{850, 210, 175, 105};
    return t;
}

const QVector<int> &taux_corse()
{
    static const QVector<int> t{1300, 1000, 210, 90};
    return t;
}

// Every French rate of any date or place.
const QVector<int> &taux_tous()
{
    return taux_tous_bruts();
}

// Where and when the document is: its year (0 when unknown) and whether its
// addresses lie in an overseas department with VAT (postcodes 971, 972,
// 974) or in Corsica (postcodes 20000 to 20620).
struct lieu_et_date {
    int annee = 0;
    bool outre_mer = false;
    bool corse = false;
};

// The label forms of the page's cells, one a line: an expression that
// matches no line break, and reads one as it reads the text's ends, finds
// in it what it finds in the cells one by one, in one run.
QString formes_des_cases(const QVector<rangee> &r)
{
    QString t;
    for (const rangee &k : r)
        for (const case_rangee &c : k.cases) {
            t += c.forme;
            t += u'\n';
        }
    return t;
}

lieu_et_date lieu_du_document(const analyseur_page &page, const QVector<rangee> &r)
{
    lieu_et_date l;
    static const QRegularExpression date(QStringLiteral("^\\d{2}/\\d{2}/(\\d{4})$"));
    const QRegularExpressionMatch d = date.match(page.ldate);
    if (d.hasMatch())
        l.annee = d.captured(1).toInt();
    static const QRegularExpression cp(QStringLiteral("(?<![\\d.,])(97[124]\\d\\d|20[0-6]\\d\\d) [A-Z]"));
    auto it = cp.globalMatch(formes_des_cases(r));
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        if (n.startsWith(QLatin1String("97")))
            l.outre_mer = true;
        else if (n.toInt() <= 20620)
            l.corse = true;
    }
    return l;
}

// The rates the document may carry at its date and place.
QVector<int> taux_du_lieu(const lieu_et_date &l)
{
    if (l.outre_mer && !l.corse)
        return taux_outre_mer();
    QVector<int> t = taux_metropole(l.annee);
    if (l.corse)
        for (int c : taux_corse())
            if (!t.contains(c))
                t << c;
    if (l.outre_mer)
        for (int c : taux_outre_mer())
            if (!t.contains(c))
                t << c;
    return t;
}

// A rate of the page's VAT lines, in hundredths of a point; 0 when none.
int taux_du_texte(const QString &brut)
{
    static const QRegularExpression taux(QStringLiteral("(?<![\\d.,])(\\d{1,2})(?:[.,](\\d{1,2}))? ?%"));
    auto it = taux.globalMatch(brut);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int entier = m.captured(1).toInt();
        const QString dec = (m.captured(2) + QStringLiteral("00")).left(2);
        const int centiemes = entier * 100 + dec.toInt();
        if (taux_tous().contains(centiemes))
            return centiemes;
    }
    return 0;
}

bool au_taux(long long ht, long long tva, int centiemes)
{
    const double tolerance = 2.0 + double(ht) * 0.0001;
    return std::fabs(double(tva) - double(ht) * centiemes / 10000.0) <= tolerance;
}

// What the rate of a VAT on a total before tax says for them: 3 a rate of
// the document's date and place (or no VAT), 2 a French rate of another
// date or place, or, on a page with several rates, a VAT between its lowest
// and highest; 1 another rate up to 25 %; 0 none (a VAT above a quarter of
// the total, or a negative one).
int appui_du_taux(long long ht, long long tva, const QVector<int> &du_lieu, bool plusieurs_taux)
{
    if (ht <= 0 || tva < 0)
        return 0;
    if (tva == 0)
        return 3;
    for (int t : du_lieu)
        if (au_taux(ht, tva, t))
            return 3;
    for (int t : taux_tous())
        if (au_taux(ht, tva, t))
            return 2;
    const double tolerance = 2.0 + double(ht) * 0.0001;
    if (plusieurs_taux && double(tva) >= double(ht) * 0.009 - tolerance && double(tva) <= double(ht) * 0.2 + tolerance)
        return 2;
    return double(tva) <= double(ht) * 0.25 + tolerance ? 1 : 0;
}

struct lecture_totaux {
    QVector<montant_place> montants;
    bool plusieurs_taux = false;
    bool taux_par_cases = false;  // the bases and VATs of several rates in boxes of one row
    QSet<int> taux;               // the rates the page's VAT lines print
    QSet<long long> des_articles; // amounts of article lines' labels
};

// The header over an amount: the nearest cell above, within `ecart_mm`,
// that overlaps it and holds words but no amount; -1 when a cell holding an
// amount or nothing overlaps first.
struct entete_trouvee {
    int rangee = -1;
    QString forme;
};

// The amounts of every cell of the page, read once: [row][cell].
using montants_cases = QVector<QVector<QVector<montant_ecrit>>>;

montants_cases lit_cases(const QVector<rangee> &r)
{
    montants_cases m(r.size());
    for (int k = 0; k < r.size(); ++k) {
        m[k].reserve(r[k].cases.size());
        for (const case_rangee &c : r[k].cases)
            m[k].push_back(montants(c.brut));
    }
    return m;
}

// The index in row `ligne` of the cell that overlaps `c` the most across;
// -1 when none does.
int case_recouvrante(const rangee &ligne, const case_rangee &c)
{
    const case_rangee *d = regles_pages::case_recouvrante(ligne, c.x0, c.x1);
    return d ? int(d - ligne.cases.data()) : -1;
}

// A row of ruled boxes: each label at the top left of its box, each figure
// at the bottom right, so that neither overlaps the other. The row just
// above a row of figures (amounts, a rate), with as many cells, all of them
// words, each starting past the figure before its own and before its own
// figure ends, names the figures one by one. The cell of `c`'s label; -1
// otherwise.
int libelle_de_case(const QVector<rangee> &r, const montants_cases &mc, int k, const case_rangee &c)
{
    if (k < 1 || r[k].ymm - r[k - 1].ymm > 12.0)
        return -1;
    const rangee &haut = r[k - 1], &bas = r[k];
    if (haut.cases.size() != bas.cases.size() || bas.cases.size() < 2)
        return -1;
    int montants = 0;
    for (int i = 0; i < bas.cases.size(); ++i) {
        if (mc[k][i].size() > 1 || a_des_lettres(bas.cases[i].forme) || !mc[k - 1][i].isEmpty()
            || !a_des_lettres(haut.cases[i].forme))
            return -1;
        if (haut.cases[i].x0 >= bas.cases[i].x1 || (i > 0 && haut.cases[i].x0 < bas.cases[i - 1].x1))
            return -1;
        montants += int(mc[k][i].size());
    }
    return montants >= 2 ? case_recouvrante(bas, c) : -1;
}

entete_trouvee entete_au_dessus(const QVector<rangee> &r, const montants_cases &mc, int k, const case_rangee &c,
                                double ecart_mm)
{
    for (int j = k - 1; j >= 0 && r[k].ymm - r[j].ymm <= ecart_mm; --j) {
        int meilleure = case_recouvrante(r[j], c);
        if (meilleure < 0 && j == k - 1)
            meilleure = libelle_de_case(r, mc, k, c);
        if (meilleure < 0)
            continue;
        if (!mc[j][meilleure].isEmpty())
            continue;  // a row of the table above the amount: go on up
        const case_rangee *m = &r[j].cases[meilleure];
        if (!a_des_lettres(m->forme))
            continue;
        return {j, m->forme};
    }
    return {};
}

// The label under an amount: the nearest cell of the next rows, within
// `ecart_mm`, that overlaps it and holds words but no amount (a totals box
// whose labels stand under their figures).
entete_trouvee libelle_dessous(const QVector<rangee> &r, const montants_cases &mc, int k, const case_rangee &c,
                               double ecart_mm)
{
    for (int j = k + 1; j < r.size() && r[j].ymm - r[k].ymm <= ecart_mm; ++j) {
        const int meilleure = case_recouvrante(r[j], c);
        if (meilleure < 0)
            continue;
        if (!mc[j][meilleure].isEmpty() || !a_des_lettres(r[j].cases[meilleure].forme))
            return {};
        return {j, r[j].cases[meilleure].forme};
    }
    return {};
}

// One VAT line of a rate: its VAT and its base (0 when not printed).
struct ligne_taux {
    long long tva = 0;
    long long base = 0;
    double ymm = 0;
};

lecture_totaux lit_montants(const QVector<rangee> &r)
{
    lecture_totaux l;
    QSet<int> taux;
    QMap<int, ligne_taux> par_taux;
    const montants_cases mc = lit_cases(r);
    for (int k = 0; k < r.size(); ++k) {
        const QVector<montant_de_rangee> ms = montants_de(r[k], mc[k]);
        if (ms.isEmpty())
            continue;
        QString propre;  // the row's own words
        for (int i = 0; i < r[k].cases.size(); ++i)
            if (mc[k][i].isEmpty())
                propre += r[k].cases[i].forme + u' ';
        for (const montant_de_rangee &m : ms)
            propre += m.libelle + u' ';
        propre = propre.simplified();
        const classe de_la_rangee = classe_libelle(propre);
        int taux_de_la_rangee = 0;
        {
            QString brut;
            for (const case_rangee &c : r[k].cases)
                brut += c.brut + u' ';
            taux_de_la_rangee = taux_du_texte(brut);
        }
        if (de_la_rangee == classe::tva) {
            QString brut;
            for (const case_rangee &c : r[k].cases)
                brut += c.brut + u' ';
            if (const int t = taux_du_texte(brut)) {
                taux.insert(t);
                // The VAT of the rate (the amount the rate gives on another
                // of the row's amounts, else its only amount) and its base.
                ligne_taux lt;
                for (const montant_de_rangee &v : ms)
                    for (const montant_de_rangee &b : ms)
                        if (&v != &b && b.m.centimes > v.m.centimes
                            && std::fabs(double(v.m.centimes) - double(b.m.centimes) * t / 10000.0)
                                   <= 2.0 + double(b.m.centimes) * 0.0001) {
                            lt.tva = v.m.centimes;
                            lt.base = b.m.centimes;
                        }
                if (lt.tva == 0 && ms.size() == 1)
                    lt.tva = ms.first().m.centimes;
                if (lt.tva > 0) {
                    lt.ymm = r[k].ymm;
                    par_taux[t] = lt;  // the lowest row of each rate
                }
            }
        } else if (ms.size() >= 2) {
            // A line of a per-rate summary table: a rate, a base under a
            // header of the total before tax and its VAT under a header of
            // the tax ("Taux | Base HT | Montant TVA").
            QString brut;
            for (const case_rangee &c : r[k].cases)
                brut += c.brut + u' ';
            if (const int t = taux_du_texte(brut)) {
                for (const montant_de_rangee &v : ms)
                    for (const montant_de_rangee &b : ms) {
                        if (&v == &b || b.m.centimes <= v.m.centimes || mc[k][v.cellule].size() != 1
                            || mc[k][b.cellule].size() != 1
                            || std::fabs(double(v.m.centimes) - double(b.m.centimes) * t / 10000.0)
                                   > 2.0 + double(b.m.centimes) * 0.0001)
                            continue;
                        const entete_trouvee ev = entete_au_dessus(r, mc, k, r[k].cases[v.cellule], 60.0);
                        const entete_trouvee eb = entete_au_dessus(r, mc, k, r[k].cases[b.cellule], 60.0);
                        if (ev.rangee >= 0 && eb.rangee >= 0 && classe_libelle(ev.forme) == classe::tva
                            && classe_libelle(eb.forme) == classe::ht) {
                            taux.insert(t);
                            par_taux[t] = {v.m.centimes, b.m.centimes, r[k].ymm};
                        }
                    }
            }
        }
        // Several amounts under one bare label ("Total", "TVA 20 %") or no
        // label at all: the column headers name them.
        int sans_nom = 0;
        for (const montant_de_rangee &m : ms) {
            const classe c = classe_libelle(m.libelle);
            if (c == classe::aucune || c == classe::total || m.suit_un_montant)
                ++sans_nom;
        }
        for (int i = 0; i < ms.size(); ++i) {
            const montant_de_rangee &m = ms[i];
            const classe c = classe_libelle(m.libelle);
            if (c == classe::paiement)
                continue;
            montant_place p;
            p.centimes = m.m.centimes;
            p.ymm = r[k].ymm;
            p.rangee = k;
            const bool par_entete =
                c == classe::aucune || ((c == classe::total || m.suit_un_montant) && ms.size() > 1 && sans_nom > 1);
            if (par_entete) {
                // Under a column header: a totals block whose label stands
                // above its figure, or the totals row of a table.
                // An amount of a cell that holds several stands where its
                // characters stand in the cell.
                case_rangee cell = r[k].cases[m.cellule];
                if (mc[k][m.cellule].size() > 1) {
                    const int n = std::max<int>(1, int(cell.brut.size()));
                    const int l = cell.x1 - cell.x0;
                    const int x0 = cell.x0 + l * m.m.debut / n;
                    cell.x1 = cell.x0 + l * m.m.fin / n;
                    cell.x0 = x0;
                }
                const entete_trouvee e = entete_au_dessus(r, mc, k, cell, 120.0);
                const classe ce = e.rangee >= 0 ? classe_libelle(e.forme) : classe::aucune;
                // A row of figures whose labels stand just under them, nearer
                // than any header above.
                if (!a_des_lettres(propre)) {
                    const entete_trouvee d = libelle_dessous(r, mc, k, cell, 9.0);
                    const classe cd = d.rangee >= 0 ? classe_libelle(d.forme) : classe::aucune;
                    if (cd != classe::aucune && cd != classe::paiement
                        && (e.rangee < 0 || r[d.rangee].ymm - r[k].ymm < r[k].ymm - r[e.rangee].ymm)) {
                        p.roles = p.nomme = roles_de(cd);
                        if (cd == classe::total)
                            p.nomme = 0;
                        l.montants.push_back(p);
                        continue;
                    }
                }
                if (ce != classe::aucune && ce != classe::paiement) {
                    // A row with words of its own (an article's designation)
                    // is a totals row only when they name a total, a tax or
                    // a rate; an amounts-only row, when its header names a
                    // total. An amounts-only row just under its headers is a block
                    // of totals; further down, past the lines of a table, it
                    // is the table's totals row only when its figure is the
                    // sum of the column above it.
                    const classe cp = classe_libelle(propre);
                    bool totaux = a_des_lettres(propre)
                                      ? nomme_un_total(propre) || cp == classe::ht || cp == classe::tva
                                            || cp == classe::ttc || contient_un(propre, {"TAUX", "RATE"})
                                      : nomme_un_total(e.forme);
                    if (!totaux && !a_des_lettres(propre)) {
                        long long somme = 0;
                        int lignes = 0;
                        for (int j = e.rangee + 1; j < k; ++j)
                            for (int i = 0; i < r[j].cases.size(); ++i) {
                                const case_rangee &d = r[j].cases[i];
                                if (std::min(cell.x1, d.x1) - std::max(cell.x0, d.x0) <= 0)
                                    continue;
                                const QVector<montant_ecrit> &md = mc[j][i];
                                if (!md.isEmpty()) {
                                    somme += md.last().centimes;
                                    ++lignes;
                                }
                            }
                        totaux = lignes == 0 ? r[k].ymm - r[e.rangee].ymm <= 15.0 : somme == m.m.centimes;
                    }
                    if (totaux) {
                        p.roles = p.nomme = roles_de(ce);
                        if (ce == classe::total)
                            p.nomme = 0;
                        l.montants.push_back(p);
                        continue;
                    }
                }
                if (c == classe::aucune)
                    continue;
            }
            if (c == classe::tva && taux_de_la_rangee) {
                // A per-rate line labelled by its rate ("TVA 20 % | 100,00 |
                // 20,00"): an amount under a header of the total before tax
                // is the rate's base.
                case_rangee cell = r[k].cases[m.cellule];
                if (mc[k][m.cellule].size() > 1) {
                    const int n = std::max<int>(1, int(cell.brut.size()));
                    const int lg = cell.x1 - cell.x0;
                    const int x0 = cell.x0 + lg * m.m.debut / n;
                    cell.x1 = cell.x0 + lg * m.m.fin / n;
                    cell.x0 = x0;
                }
                const entete_trouvee e = entete_au_dessus(r, mc, k, cell, 40.0);
                if (e.rangee >= 0 && classe_libelle(e.forme) == classe::ht) {
                    p.roles = p.nomme = r_ht;
                    l.montants.push_back(p);
                    continue;
                }
            }
            p.libelle = m.libelle;
            p.ligne_de_taux = taux_de_la_rangee != 0;
            if (m.suit_un_montant && c == classe::tva) {
                // "TVA 20 % 100,00 20,00": the base and the VAT of a rate.
                p.roles = r_ht | r_tva | r_ttc;
                p.nomme = 0;
            } else {
                p.roles = roles_de(c);
                p.nomme = c == classe::total ? 0 : p.roles;
            }
            if (p.roles)
                l.montants.push_back(p);
        }
    }
    // The labels of article lines: a label of a total before tax or of a
    // tax that names different amounts on three rows or more, none of them
    // a rate's line (each article followed by its own amount before tax and
    // its VAT, each behind the same label), names no total.
    {
        QHash<QString, QSet<int>> rangees_du_libelle;
        QHash<QString, QSet<long long>> valeurs_du_libelle;
        for (const montant_place &p : std::as_const(l.montants))
            if (!p.libelle.isEmpty() && !p.ligne_de_taux && (p.nomme == r_ht || p.nomme == r_tva)) {
                rangees_du_libelle[p.libelle].insert(p.rangee);
                valeurs_du_libelle[p.libelle].insert(p.centimes);
            }
        QVector<montant_place> gardes;
        for (const montant_place &p : std::as_const(l.montants)) {
            if (!p.libelle.isEmpty() && rangees_du_libelle.value(p.libelle).size() >= 3
                && valeurs_du_libelle.value(p.libelle).size() >= 2) {
                l.des_articles.insert(p.centimes);
                continue;
            }
            gardes.push_back(p);
        }
        l.montants = gardes;
    }
    // A row of per-rate boxes ("Base 20 % | TVA 20 % | Base 10 % | TVA 10 %"):
    // its bases added up are a total before tax, its VATs the page's VAT.
    {
        QMap<int, std::pair<long long, int>> ht_rangee, tva_rangee;
        for (const montant_place &p : std::as_const(l.montants)) {
            if (p.rangee < 0)
                continue;
            if (p.nomme == r_ht) {
                ht_rangee[p.rangee].first += p.centimes;
                ++ht_rangee[p.rangee].second;
            } else if (p.nomme == r_tva) {
                tva_rangee[p.rangee].first += p.centimes;
                ++tva_rangee[p.rangee].second;
            }
        }
        for (auto it = tva_rangee.cbegin(); it != tva_rangee.cend(); ++it) {
            const auto h = ht_rangee.constFind(it.key());
            if (it.value().second < 2 || h == ht_rangee.cend() || h.value().second < 2)
                continue;
            montant_place tva, ht;
            tva.centimes = it.value().first;
            ht.centimes = h.value().first;
            tva.ymm = ht.ymm = r[it.key()].ymm;
            tva.rangee = ht.rangee = -1;
            tva.roles = tva.nomme = r_tva;
            ht.roles = ht.nomme = r_ht;
            l.montants.push_back(tva);
            l.montants.push_back(ht);
            l.taux_par_cases = true;
        }
    }
    l.plusieurs_taux = taux.size() >= 2;
    l.taux = taux;
    // Several rates: their VATs added up are the page's VAT, their bases
    // the total before tax, even where the page prints no such total.
    if (par_taux.size() >= 2) {
        montant_place tva, ht;
        bool bases = true;
        for (const ligne_taux &lt : std::as_const(par_taux)) {
            tva.centimes += lt.tva;
            ht.centimes += lt.base;
            bases = bases && lt.base > 0;
            tva.ymm = ht.ymm = std::max(tva.ymm, lt.ymm);
        }
        tva.roles = tva.nomme = r_tva;
        tva.rangee = ht.rangee = -1;
        l.montants.push_back(tva);
        if (bases) {
            ht.roles = ht.nomme = r_ht;
            l.montants.push_back(ht);
        }
    }
    return l;
}

struct triple {
    long long ht = 0, tva = 0, ttc = 0;
    int nommes = -1;
    int appui = 0;       // what its rate says for it (appui_du_taux)
    bool ecart = false;  // the total a cent off the two others' sum
    double bas = 0;
};

// Whether the page says it carries no VAT: the franchise of small businesses
// ("TVA non applicable, art. 293 B du CGI"), a reverse charge
// ("Autoliquidation"), an exempt supply, an export or an intra-EU supply
// ("Exonération de TVA, art. 262 ter I du CGI"), a service taxed where its
// buyer is ("art. 259-1 du CGI", "art. 44 de la directive 2006/112/CE").
bool page_sans_tva(const QVector<rangee> &r)
{
    static const QRegularExpression mention(QStringLiteral(
        "TVA NON APPLICABLE|NON APPLICATION DE LA TVA|\\b293 ?B\\b|FRANCHISE EN BASE|AUTO ?LIQUIDATION|"
        "\\bEXONERATION (?:DE )?(?:LA )?TVA\\b|\\bEXONEREE?S? (?:DE )?(?:LA )?TVA\\b|\\bTVA EXONEREE?\\b|"
        "\\b(?:ART|ARTICLE) (?:262|283|259)\\b|\\b262 TER\\b|\\b(?:ART|ARTICLE) (?:44|138|196) DE LA DIRECTIVE\\b|"
        "REVERSE CHARGE|VAT EXEMPT|EXEMPT FROM VAT|\\bTVA NON DUE\\b|ABSENCE DE TVA|SANS TVA\\b"));
    return mention.match(formes_des_cases(r)).hasMatch();
}

}  // namespace

void regles_totaux_justes(analyseur_page &page, const QVector<rangee> &r)
{
    const long long ht = std::llabs(champs::centimes(page.lht)), tva = std::llabs(champs::centimes(page.ltva)),
                    ttc = std::llabs(champs::centimes(page.lttc));
    const double signe = (page.lttc < 0 || page.lht < 0) ? -1.0 : 1.0;
    const auto ecrit = [&](long long h, long long t, long long s) {
        page.lht = signe * double(h) / 100.0;
        page.ltva = signe * double(t) / 100.0;
        page.lttc = signe * double(s) / 100.0;
    };
    const lecture_totaux l = lit_montants(r);
    const QVector<int> du_lieu = taux_du_lieu(lieu_du_document(page, r));
    const bool exonere = page_sans_tva(r);
    // The totals found: three that add up stand, at a rate of the page's
    // date and place or of another; at a rate the program does not know,
    // unless the page prints totals that add up at a rate it knows. A page
    // that says it carries no VAT keeps a total before tax equal to its
    // total.
    // Totals found on article lines' labels do not stand.
    const bool des_articles = (l.des_articles.contains(ht) || l.des_articles.contains(tva))
                              && !std::any_of(l.montants.cbegin(), l.montants.cend(), [&](const montant_place &m) {
                                     return m.centimes == ht || m.centimes == tva;
                                 });
    const int appui_actuel = ht > 0 && ht + tva == ttc && !des_articles
                                 ? appui_du_taux(ht, tva, du_lieu, l.plusieurs_taux)
                                 : -1;
    if (appui_actuel >= 2 && tva > 0)
        return;
    if (exonere && appui_actuel >= 0 && tva == 0)
        return;
    // The best triple of the page's totals that adds up.
    QHash<long long, QVector<int>> par_valeur;
    for (int i = 0; i < l.montants.size(); ++i)
        if (l.montants[i].roles & r_ttc)
            par_valeur[l.montants[i].centimes].push_back(i);
    triple meilleur;
    // A VAT the page prints beats none (unless the page says it carries
    // none); then a rate the program knows; then the roles the labels name;
    // then a rate of the document's date and place; then the lowest on the
    // page.
    const auto cle = [exonere](const triple &y) {
        return std::tuple((y.tva > 0) != exonere, !y.ecart, y.appui >= 2, y.nommes, y.appui, y.bas);
    };
    const auto propose = [&](const triple &x) {
        // At a rate the program does not know, only three totals each named
        // by its own label stand.
        if (x.appui == 0 || (x.appui < 2 && x.nommes < 3))
            return;
        if (meilleur.nommes < 0 || cle(x) > cle(meilleur))
            meilleur = x;
    };
    const bool plusieurs = l.plusieurs_taux || l.taux_par_cases;
    for (int a = 0; a < l.montants.size(); ++a) {
        const montant_place &h = l.montants[a];
        if (!(h.roles & r_ht) || h.centimes <= 0)
            continue;
        for (int b = 0; b < l.montants.size(); ++b) {
            const montant_place &t = l.montants[b];
            if (b == a || !(t.roles & r_tva) || t.centimes > h.centimes)
                continue;
            const int appui = appui_du_taux(h.centimes, t.centimes, du_lieu, plusieurs);
            // The total to the cent; or, when the labels name the total
            // before tax and the VAT at a known rate, a total a cent off
            // (the page rounds each of the three on its own: a total
            // including tax whose part before tax and VAT are rounded).
            for (int ecart : {0, -1, 1}) {
                if (ecart != 0 && (appui < 2 || !(h.nomme & r_ht) || !(t.nomme & r_tva)))
                    break;
                const auto it = par_valeur.constFind(h.centimes + t.centimes + ecart);
                if (it == par_valeur.cend())
                    continue;
                for (const int c : *it) {
                    if (c == a || c == b)
                        continue;
                    const montant_place &s = l.montants[c];
                    triple x{h.centimes, t.centimes, s.centimes, 0, appui, ecart != 0, h.ymm + t.ymm + s.ymm};
                    x.nommes =
                        ((h.nomme & r_ht) ? 1 : 0) + ((t.nomme & r_tva) ? 1 : 0) + ((s.nomme & r_ttc) ? 1 : 0);
                    propose(x);
                }
            }
        }
    }
    // A VAT misread or printed where no label names it: a total before tax
    // named by its label and a total after it whose difference is the total
    // before tax at a rate the page's VAT lines print.
    // Or the two named by their own labels, their difference written on the
    // page (where no label names it as the VAT).
    if (meilleur.nommes < 0) {
        const QSet<long long> ecrits = montants_page(r);
        for (const montant_place &h : l.montants) {
            if (!(h.nomme & r_ht) || h.centimes <= 0)
                continue;
            for (const montant_place &s : l.montants) {
                if (!(s.roles & r_ttc) || s.centimes <= h.centimes || s.ymm < h.ymm)
                    continue;
                const long long d = s.centimes - h.centimes;
                const bool au_taux_imprime =
                    std::any_of(l.taux.cbegin(), l.taux.cend(), [&](int t) { return au_taux(h.centimes, d, t); });
                const bool ecrit_et_nomme = (s.nomme & r_ttc) && ecrits.contains(d);
                if (!au_taux_imprime && !ecrit_et_nomme)
                    continue;
                triple x{h.centimes, d, s.centimes, 0, appui_du_taux(h.centimes, d, du_lieu, plusieurs), false,
                         h.ymm + s.ymm + s.ymm};
                x.nommes = 2 + ((s.nomme & r_ttc) ? 1 : 0);
                propose(x);
            }
        }
    }
    // Prices including tax: a total including tax and the VAT it holds
    // ("Total TTC 300,00 dont TVA 50,00"), both named by their labels, give
    // the total before tax when the VAT is its share at a French rate, on a
    // page that prints no total before tax: where one is printed, what lies
    // between it and the total including tax (carriage, eco-participation,
    // charges the supplier's zones add) is no part of it.
    const bool ht_imprime = std::any_of(l.montants.cbegin(), l.montants.cend(),
                                        [](const montant_place &m) { return (m.nomme & r_ht) && m.centimes > 0; });
    if (meilleur.nommes < 0 && !ht_imprime) {
        for (const montant_place &s : l.montants) {
            if (!(s.nomme & r_ttc))
                continue;
            for (const montant_place &t : l.montants) {
                if (!(t.nomme & r_tva) || t.centimes <= 0 || t.centimes >= s.centimes)
                    continue;
                const int appui = appui_du_taux(s.centimes - t.centimes, t.centimes, du_lieu, l.plusieurs_taux);
                if (appui < 2)
                    continue;
                triple x{s.centimes - t.centimes, t.centimes, s.centimes, 0, appui, false, s.ymm + t.ymm};
                if (meilleur.nommes < 0 || x.bas > meilleur.bas)
                    meilleur = x;
            }
        }
    }
    if (meilleur.nommes < 0) {
        // A page without VAT that prints a single total: it is the total
        // before tax and the total.
        if (exonere && tva == 0) {
            long long seul = ttc > 0 ? ttc : ht;
            if (seul <= 0) {
                double bas = -1;
                for (const montant_place &m : l.montants)
                    if ((m.roles & r_ttc) && m.centimes > 0 && m.ymm > bas) {
                        bas = m.ymm;
                        seul = m.centimes;
                    }
            }
            if (seul > 0 && (ht == 0 || ttc == 0))
                ecrit(seul, 0, seul);
        }
        return;
    }
    // Totals found that add up stand, unless the page prints a VAT that adds
    // up to the same total, or they add up at a rate the program does not
    // know and the page's add up at one it knows.
    if (appui_actuel >= 0) {
        if (tva == 0 && (meilleur.tva == 0 || (meilleur.ttc != ttc && meilleur.ht != ht)))
            return;
        if (tva > 0 && meilleur.appui < 2)
            return;
    }
    ecrit(meilleur.ht, meilleur.tva, meilleur.ttc);
}

QVector<int> regles_pages::taux_du_document(const analyseur_page &page, const QVector<rangee> &r)
{
    return taux_du_lieu(lieu_du_document(page, r));
}

int regles_pages::appui_taux(long long ht, long long tva, const QVector<int> &du_lieu, bool plusieurs_taux)
{
    return appui_du_taux(ht, tva, du_lieu, plusieurs_taux);
}

int regles_pages::taux_ecrit(const QString &texte)
{
    return taux_du_texte(texte);
}

bool regles_pages::mentionne_sans_tva(const QVector<rangee> &r)
{
    return page_sans_tva(r);
}
