// Totals that add up: an invoice's total before tax, its VAT and its total
// including tax satisfy HT + TVA = TTC to the cent, the VAT being the total
// before tax at one French rate (20, 10, 8.5, 5.5, 2.1 or 0 %) or, on a page
// with several rates, the sum of its per-rate lines. Where the totals the
// searches read do not, the three amounts of the page that do are taken.
//
// Only amounts that stand as totals are read: an amount on a row whose words
// name a total or a tax ("Total HT", "TVA 20 %", "Net à payer"), or an amount
// printed under a column header (a totals block whose labels stand above
// its figures, or the totals row of a table of articles, read by the
// table's headers). Article lines, quantities, discounts and payments
// already made never give a total, even when three of them add up. Each
// amount keeps the role its label names (before tax, tax, including tax);
// among the triples that add up, the one whose roles its labels name best
// and that lies lowest on the page wins. Totals that add up are never
// replaced.
#include "regles_reelles.h"

#include "analyseur_page.h"
#include "regles_anglais_tableaux.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace regles_pages;

namespace {

// What the words of a label name.
enum class classe { aucune, paiement, ht, tva, ttc, total };

bool contient_mot(const QString &forme, const QString &mot)
{
    const qsizetype n = mot.size();
    for (qsizetype i = forme.indexOf(mot); i >= 0; i = forme.indexOf(mot, i + 1)) {
        const bool debut = i == 0 || forme.at(i - 1) == u' ';
        const bool fin = i + n == forme.size() || forme.at(i + n) == u' ';
        if (debut && fin)
            return true;
    }
    return false;
}

bool contient_un(const QString &forme, std::initializer_list<const char *> mots)
{
    for (const char *m : mots)
        if (contient_mot(forme, QString::fromLatin1(m)))
            return true;
    return false;
}

// The class of a label in label form. Payments already made, deposits and
// discounts come first: their amounts are no totals ("Acompte versé",
// "Reste à payer", "Remise 10 %"), unless the label names a total after
// the discount ("Total HT après remise").
classe classe_libelle(const QString &f)
{
    if (f.isEmpty())
        return classe::aucune;
    const bool total = contient_un(f, {"TOTAL", "TOTAUX", "NET", "SOUS TOTAL"});
    if (contient_un(f, {"ACOMPTE", "ACOMPTES", "DEJA", "VERSE", "VERSES", "VERSEMENT", "RESTE", "RESTANT", "SOLDE",
                        "REGLE", "REGLEMENT", "REGLEMENTS", "PAYE", "PAIEMENT", "PAIEMENTS", "ARRHES", "AVANCE",
                        "ENCAISSE", "PAID", "DEPOSIT", "PREPAYMENT", "PAYMENT", "RECU", "PERCU"}))
        return classe::paiement;
    if (!total && contient_un(f, {"REMISE", "REMISES", "RABAIS", "RISTOURNE", "ESCOMPTE", "DISCOUNT", "REDUCTION"}))
        return classe::paiement;
    if (contient_un(f, {"TTC", "INCL", "INCLUDING", "PAYER", "REGLER", "DUE", "PAYABLE"})
        || f.contains(QLatin1String("T T C")) || f.contains(QLatin1String("TOUTES TAXES"))
        || contient_un(f, {"GRAND TOTAL"}))
        return classe::ttc;
    if (contient_un(f, {"HT", "HTVA", "HORS", "BASE", "BASES", "SUBTOTAL", "EXCL", "EXCLUDING", "IMPOSABLE"})
        || f.contains(QLatin1String("H T")) || f.contains(QLatin1String("SOUS TOTAL"))
        || f.contains(QLatin1String("SUB TOTAL")))
        return classe::ht;
    if (contient_un(f, {"TVA", "TAXE", "TAXES", "VAT", "TAX"}) || f.contains(QLatin1String("T V A")))
        return classe::tva;
    if (total || contient_un(f, {"MONTANT", "SOMME", "AMOUNT"}))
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

QVector<montant_de_rangee> montants_de(const rangee &r, const QVector<QVector<montant_ecrit>> &mc)
{
    QVector<montant_de_rangee> res;
    QString en_cours;
    bool apres_montant = false;
    for (int i = 0; i < r.cases.size(); ++i) {
        const case_rangee &c = r.cases[i];
        const QVector<montant_ecrit> &ms = mc[i];
        int depuis = 0;
        for (const montant_ecrit &m : ms) {
            const QString avant = forme_libelle(c.brut.mid(depuis, m.debut - depuis));
            if (a_des_lettres(avant)) {
                en_cours = avant;
                apres_montant = false;
            }
            res.push_back({m, i, en_cours, apres_montant});
            apres_montant = true;
            depuis = m.fin;
        }
        const QString reste = forme_libelle(c.brut.mid(depuis));
        if (a_des_lettres(reste)) {
            en_cours = reste;
            apres_montant = false;
        }
    }
    return res;
}

// A rate of the page's VAT lines, in tenths of a point; 0 when none.
int taux_du_texte(const QString &brut)
{
    static const QRegularExpression taux(QStringLiteral("(?<![\\d.,])(\\d{1,2})(?:[.,](\\d{1,2}))? ?%"));
    auto it = taux.globalMatch(brut);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int entier = m.captured(1).toInt();
        const QString dec = m.captured(2);
        const int dixiemes = entier * 10 + (dec.isEmpty() ? 0 : dec.left(1).toInt());
        for (int t : {200, 100, 85, 55, 21})
            if (dixiemes == t)
                return t;
    }
    return 0;
}

// Whether the VAT is the total before tax at one French rate, to the cent
// (a VAT added up line by line may stray by a cent or two); with several
// rates on the page, whether it lies between the lowest and the highest.
bool taux_francais(long long ht, long long tva, bool plusieurs_taux)
{
    if (ht <= 0 || tva < 0)
        return false;
    if (tva == 0)
        return true;
    const double tolerance = 2.0 + double(ht) * 0.0001;
    for (double t : {20.0, 10.0, 8.5, 5.5, 2.1})
        if (std::fabs(double(tva) - double(ht) * t / 100.0) <= tolerance)
            return true;
    return plusieurs_taux && double(tva) >= double(ht) * 0.021 - tolerance && double(tva) <= double(ht) * 0.2 + tolerance;
}

long long cents(double x)
{
    return std::isfinite(x) ? std::llround(x * 100.0) : 0;
}

struct lecture_totaux {
    QVector<montant_place> montants;
    bool plusieurs_taux = false;
    bool taux_par_cases = false;  // the bases and VATs of several rates in boxes of one row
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
                            && std::fabs(double(v.m.centimes) - double(b.m.centimes) * t / 1000.0)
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
                            || std::fabs(double(v.m.centimes) - double(b.m.centimes) * t / 1000.0)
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
    double bas = 0;
};

}  // namespace

void regles_totaux_justes(analyseur_page &page, const QVector<rangee> &r)
{
    const long long ht = std::llabs(cents(page.lht)), tva = std::llabs(cents(page.ltva)),
                    ttc = std::llabs(cents(page.lttc));
    const lecture_totaux l = lit_montants(r);
    const bool juste = ht > 0 && ht + tva == ttc && taux_francais(ht, tva, l.plusieurs_taux);
    if (juste && tva > 0)
        return;
    // The best triple of the page's totals that adds up.
    QHash<long long, QVector<int>> par_valeur;
    for (int i = 0; i < l.montants.size(); ++i)
        if (l.montants[i].roles & r_ttc)
            par_valeur[l.montants[i].centimes].push_back(i);
    triple meilleur;
    for (int a = 0; a < l.montants.size(); ++a) {
        const montant_place &h = l.montants[a];
        if (!(h.roles & r_ht) || h.centimes <= 0)
            continue;
        for (int b = 0; b < l.montants.size(); ++b) {
            const montant_place &t = l.montants[b];
            if (b == a || !(t.roles & r_tva)
                || !taux_francais(h.centimes, t.centimes, l.plusieurs_taux || l.taux_par_cases))
                continue;
            const auto it = par_valeur.constFind(h.centimes + t.centimes);
            if (it == par_valeur.cend())
                continue;
            for (const int c : *it) {
                if (c == a || c == b)
                    continue;
                const montant_place &s = l.montants[c];
                triple x{h.centimes, t.centimes, s.centimes, 0, h.ymm + t.ymm + s.ymm};
                x.nommes = ((h.nomme & r_ht) ? 1 : 0) + ((t.nomme & r_tva) ? 1 : 0) + ((s.nomme & r_ttc) ? 1 : 0);
                // A VAT the page prints beats none; then the roles the
                // labels name; then the lowest on the page.
                const auto cle = [](const triple &y) { return std::tuple(y.tva > 0, y.nommes, y.bas); };
                if (meilleur.nommes < 0 || cle(x) > cle(meilleur))
                    meilleur = x;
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
                if (!(t.nomme & r_tva) || t.centimes <= 0 || t.centimes >= s.centimes
                    || !taux_francais(s.centimes - t.centimes, t.centimes, l.plusieurs_taux))
                    continue;
                triple x{s.centimes - t.centimes, t.centimes, s.centimes, 0, s.ymm + t.ymm};
                if (meilleur.nommes < 0 || x.bas > meilleur.bas)
                    meilleur = x;
            }
        }
    }
    if (meilleur.nommes < 0)
        return;
    // Totals without VAT that add up stand, unless the page prints a VAT
    // that adds up to the same total.
    if (juste && (meilleur.tva == 0 || (meilleur.ttc != ttc && meilleur.ht != ht)))
        return;
    const double signe = (page.lttc < 0 || page.lht < 0) ? -1.0 : 1.0;
    page.lht = signe * double(meilleur.ht) / 100.0;
    page.ltva = signe * double(meilleur.tva) / 100.0;
    page.lttc = signe * double(meilleur.ttc) / 100.0;
}
