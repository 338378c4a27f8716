// Totals printed in a table: a row of column headers ("Montant HT (€)",
// "Base HT", "Montant TVA", "TVA", "Montant TTC", "Net à payer") with the
// amounts under them, read in the header's column on the totals' row; and
// totals whose label says the base in words ("Total hors taxes", "Base
// soumise à la TVA de 20 %", "Total hors TVA"), with their amount on the row
// or under the label.
#include "regles_anglais_tableaux.h"

#include "analyseur_page.h"

#include <QRegularExpression>

#include <algorithm>

using namespace regles_pages;

namespace {

enum class colonne { aucune, ht, tva, ttc, taux, article };

// The header's words without a currency.
QString sans_devise(const QString &forme)
{
    QStringList mots = forme.split(u' ', Qt::SkipEmptyParts);
    mots.removeIf([](const QString &m) {
        return m == QLatin1String("EUR") || m == QLatin1String("EUROS") || m == QLatin1String("EN");
    });
    return mots.join(u' ');
}

colonne type_entete(const QString &forme)
{
    static const QSet<QString> ht = {
        "MONTANT HT",   "BASE HT",        "TOTAL HT",         "HT",           "MONTANT H T",      "BASE H T",
        "TOTAL H T",    "H T",            "NET HT",           "TOTAL NET HT", "MONTANT NET HT",   "TOTAL HORS TAXES",
        "TOTAL HORS TAXE", "HORS TAXES",  "MONTANT HORS TAXES", "TOTAL HORS TVA", "BASE IMPOSABLE", "BASES HT",
        "NET AMOUNT",   "SUBTOTAL",       "NET TOTAL",        "TOTAL EXCL VAT", "AMOUNT EXCL VAT", "NET"};
    static const QSet<QString> tva = {"MONTANT TVA", "TVA",        "TOTAL TVA", "MONTANT DE LA TVA", "MONTANT DE TVA",
                                      "MT TVA",      "VAT",        "VAT AMOUNT", "TAX",              "TAX AMOUNT",
                                      "TOTAL VAT",   "TOTAL TAX",  "T V A",     "MONTANT T V A"};
    static const QSet<QString> ttc = {"MONTANT TTC",    "TOTAL TTC",      "TTC",          "NET A PAYER",
                                      "NET A PAYER TTC", "TOTAL A PAYER", "MONTANT A PAYER", "A PAYER",
                                      "TOTAL T T C",    "MONTANT T T C",  "T T C",        "TOTAL AMOUNT",
                                      "AMOUNT DUE",     "TOTAL INCL VAT", "GROSS AMOUNT", "TOTAL DUE", "GROSS"};
    static const QSet<QString> taux = {"TAUX",     "TAUX TVA", "TVA %",    "TX TVA", "CODE TVA", "CODE",
                                       "VAT RATE", "VAT %",    "RATE",     "%",      "TAUX DE TVA", "TAUX %"};
    static const QStringList article = {"DESIGNATION", "DESCRIPTION", "QTE", "QUANTITE", "QTY",    "QUANTITY",
                                        "PRIX",        "PU",          "P U", "UNIT",     "ARTICLE", "LIBELLE",
                                        "REFERENCE",   "REF",         "PRODUIT", "ITEM"};
    const QString f = sans_devise(forme);
    if (ht.contains(f))
        return colonne::ht;
    if (tva.contains(f))
        return colonne::tva;
    if (ttc.contains(f))
        return colonne::ttc;
    if (taux.contains(f))
        return colonne::taux;
    // "TVA 20 %": the VAT at that rate.
    static const QRegularExpression tva_taux(QStringLiteral("^(TVA|VAT|MONTANT TVA) \\d{1,2}( \\d{1,2})? ?%$"));
    if (f.endsWith(u'%') && tva_taux.match(f).hasMatch())
        return colonne::tva;
    // The word alone, or the word and a blank opening the header.
    for (const QString &a : article)
        if (f.startsWith(a) && (f.size() == a.size() || f.at(a.size()) == u' '))
            return colonne::article;
    return colonne::aucune;
}

struct entete {
    colonne type = colonne::aucune;
    int x0 = 0;
    int x1 = 0;
};

bool a_montant(const rangee &r)
{
    for (const case_rangee &c : r.cases)
        if (!montants(c.brut).isEmpty())
            return true;
    return false;
}

// The amount of the row in the header's column: the amount cell that
// overlaps it most; -1 when none does.
long long sous_entete(const rangee &r, const entete &e, const QVector<entete> &toutes)
{
    long long v = -1;
    int meilleur = 0;
    for (const case_rangee &c : r.cases) {
        const QVector<montant_ecrit> m = montants(c.brut);
        if (m.isEmpty())
            continue;
        const int recouvre = std::min(c.x1, e.x1 + 20) - std::max(c.x0, e.x0 - 20);
        if (recouvre <= 0 || recouvre <= meilleur)
            continue;
        // The cell belongs to the header it overlaps most.
        bool autre = false;
        for (const entete &o : toutes)
            if (&o != &e && std::min(c.x1, o.x1 + 20) - std::max(c.x0, o.x0 - 20) > recouvre)
                autre = true;
        if (autre)
            continue;
        meilleur = recouvre;
        v = m.last().centimes;
    }
    return v;
}

bool rangee_total(const rangee &r)
{
    for (const case_rangee &c : r.cases)
        if (montants(c.brut).isEmpty())
            return c.forme.startsWith(QLatin1String("TOTAL")) || c.forme.startsWith(QLatin1String("TOTAUX"));
    return false;
}

// The totals under the column headers of one header row.
QVector<totaux> lit_tableau(const QVector<rangee> &r, int k)
{
    QVector<entete> entetes;
    bool articles = false, taux = false;
    QSet<colonne> types;
    for (const case_rangee &c : r[k].cases) {
        const colonne t = type_entete(c.forme);
        if (t == colonne::article)
            articles = true;
        else if (t == colonne::taux)
            taux = true;
        if (t == colonne::ht || t == colonne::tva || t == colonne::ttc) {
            entetes.push_back(entete{t, c.x0, c.x1});
            types.insert(t);
        }
    }
    if (types.size() < 2)
        return {};
    // The totals' rows: on a table of articles the row that says TOTAL; on
    // a table of totals the rows just under the headers (several on a table
    // per VAT rate, added up unless one of them says TOTAL).
    QVector<int> lignes;
    double y = r[k].ymm;
    int gauche = entetes.first().x0, droite = entetes.first().x1;
    for (const case_rangee &c : r[k].cases) {
        gauche = std::min(gauche, c.x0);
        droite = std::max(droite, c.x1);
    }
    gauche -= 20;
    droite += 20;
    for (int j = k + 1; j < r.size(); ++j) {
        if (articles) {
            if (r[j].ymm - r[k].ymm > 150.0)
                break;
            if (rangee_total(r[j]) && a_montant(r[j])) {
                lignes = {j};
                break;
            }
            continue;
        }
        if (r[j].ymm - y > 15.0)
            break;
        // A row of another block beside the table is passed over.
        bool dans_le_tableau = false;
        for (const case_rangee &c : r[j].cases)
            if (c.x1 >= gauche && c.x0 <= droite)
                dans_le_tableau = true;
        if (!dans_le_tableau)
            continue;
        if (!a_montant(r[j]))
            break;
        if (rangee_total(r[j])) {
            lignes = {j};
            break;
        }
        lignes.push_back(j);
        y = r[j].ymm;
    }
    if (lignes.isEmpty() || (lignes.size() > 1 && !taux))
        return {};
    QVector<totaux> candidats;
    // The rightmost header of a kind comes after the discounts and the
    // deposits; the others are tried next.
    for (int essai = 0; essai < 2; ++essai) {
        totaux t;
        bool trouve = false;
        for (colonne type : {colonne::ht, colonne::tva, colonne::ttc}) {
            QVector<const entete *> de_ce_type;
            for (const entete &e : entetes)
                if (e.type == type)
                    de_ce_type.push_back(&e);
            if (de_ce_type.isEmpty())
                continue;
            const entete *e = essai == 0 ? de_ce_type.last() : de_ce_type.first();
            long long somme = 0;
            for (int j : lignes) {
                const long long v = sous_entete(r[j], *e, entetes);
                if (v > 0)
                    somme += v;
            }
            if (somme > 0)
                trouve = true;
            (type == colonne::ht ? t.ht : type == colonne::tva ? t.tva : t.ttc) = somme;
        }
        if (trouve)
            candidats.push_back(t);
    }
    return candidats;
}

// --- Labels that say the base in words --------------------------------------

const QStringList libelles_base = {
    "TOTAL HORS TAXES", "TOTAL HORS TAXE",    "TOTAL HORS TVA",          "MONTANT HORS TAXES",
    "MONTANT HORS TAXE", "MONTANT HORS TVA",  "BASE SOUMISE A LA TVA",   "BASE SOUMISE A TVA",
    "BASE IMPOSABLE",   "MONTANT SOUMIS A LA TVA", "TOTAL SOUMIS A LA TVA", "SOUS TOTAL HORS TAXES",
    "TOTAL NET HORS TAXES", "HORS TAXES"};
const QStringList libelles_tva_totale = {"MONTANT DE LA TVA", "TOTAL DE LA TVA", "MONTANT TOTAL DE LA TVA",
                                         "MONTANT TOTAL TVA", "TOTAL TVA",       "MONTANT TVA"};
const QStringList libelles_tva_taux = {"TVA"};
const QStringList libelles_ttc = {"TOTAL TOUTES TAXES COMPRISES", "MONTANT TOUTES TAXES COMPRISES",
                                  "TOUTES TAXES COMPRISES",       "MONTANT TOTAL TTC",
                                  "TOTAL TTC",                    "MONTANT TTC",
                                  "NET A PAYER",                  "TOTAL A PAYER",
                                  "MONTANT A PAYER"};

// What may follow a label in its cell: a rate, a currency, small words.
const QSet<QString> mots_permis = {"EUR", "EURO", "EUROS", "A", "DE", "AU", "TAUX", "SUR", "%", "TTC", "EN"};

// The amount of a label: the rightmost one of its row, or, when the label
// stands alone on its row, the amount under it on the next row.
long long montant_du_libelle(const QVector<rangee> &r, int k, int i, int n)
{
    const long long v = montant_a_droite(r[k], i, n);
    if (v > 0 || r[k].cases.size() != 1 || k + 1 >= r.size() || r[k + 1].ymm - r[k].ymm > 12.0)
        return v;
    const case_rangee &l = r[k].cases[i];
    for (const case_rangee &c : r[k + 1].cases) {
        const QVector<montant_ecrit> m = montants(c.brut);
        if (!m.isEmpty() && c.x1 >= l.x0 - 20 && c.x0 <= l.x1 + 20)
            return m.last().centimes;
    }
    return -1;
}

totaux lit_libelles(const QVector<rangee> &r, bool *base)
{
    long long ht = 0, tva_totale = 0, somme_taux = 0, ttc = 0;
    *base = false;
    for (int k = 0; k < r.size(); ++k) {
        for (int i = 0; i < r[k].cases.size(); ++i) {
            const QString &f = r[k].cases[i].forme;
            int n = -1;
            int type = 0;
            const QStringList *listes[] = {&libelles_base, &libelles_tva_totale, &libelles_tva_taux, &libelles_ttc};
            for (int t = 0; t < 4 && type == 0; ++t) {
                n = libelle_au_debut(f, *listes[t], mots_permis);
                if (n > 0)
                    type = t + 1;
            }
            if (type == 0)
                continue;
            const long long v = montant_du_libelle(r, k, i, n);
            if (v <= 0)
                continue;
            if (type == 1) {
                ht = v;
                *base = true;
            } else if (type == 2) {
                tva_totale = v;
            } else if (type == 3) {
                somme_taux += v;
            } else {
                ttc = v;
            }
            break;
        }
    }
    return totaux{ht, tva_totale > 0 ? tva_totale : somme_taux, ttc};
}

}  // namespace

void regles_tableaux(analyseur_page &page, const QVector<rangee> &r)
{
    QVector<totaux> candidats;
    for (int k = 0; k < r.size(); ++k)
        if (!a_montant(r[k]))
            candidats += lit_tableau(r, k);
    bool base = false;
    const totaux l = lit_libelles(r, &base);
    // The labels in words are read for the base they name; the VAT and
    // total beside them complete it.
    if (base)
        candidats.push_back(l);
    if (!candidats.isEmpty())
        propose_totaux(page, candidats, montants_page(r));
}
