// English-labelled invoices: the number after "Invoice No.", the date after
// "Invoice Date" (written month first where the page writes its dates that
// way), and the totals after "Subtotal", "VAT", "Total", "Amount due" …
// Also the helpers that the table rules share: the page's rows cell by cell,
// the amounts of a text and the way read totals are put into the analysis.
#include "regles_anglais_tableaux.h"

#include "analyseur_page.h"
#include "recherche_internes.h"
#include "regles_reelles.h"
#include "Utools_dates.h"
#include "Utools_texte.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace regles_pages {

QString forme_libelle(const QString &texte)
{
    const QString s = sans_accents_maj(texte);
    QString r;
    r.reserve(s.size());
    bool blanc = true;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'%' || u == u'#') {
            r += c;
            blanc = false;
        } else if (!blanc) {
            r += u' ';
            blanc = true;
        }
    }
    if (r.endsWith(u' '))
        r.chop(1);
    // Digits read inside a word are its letters: TOTA1, F00TAGE.
    QStringList mots = r.split(u' ');
    for (QString &m : mots) {
        int lettres = 0;
        for (QChar c : m)
            if (c.isLetter())
                ++lettres;
        if (lettres < 3 || lettres == m.size())
            continue;
        for (int i = 0; i < m.size(); ++i) {
            if (m.at(i) == u'0')
                m[i] = u'O';
            else if (m.at(i) == u'1')
                m[i] = (i > 0 && m.at(i - 1) == u'A') ? u'L' : u'I';
        }
    }
    return mots.join(u' ');
}

namespace {

bool disjointes(const rangee &a, const rangee &b)
{
    for (const case_rangee &c : a.cases)
        for (const case_rangee &d : b.cases)
            if (c.x1 >= d.x0 && d.x1 >= c.x0)
                return false;
    return true;
}

}  // namespace

const case_rangee *case_recouvrante(const rangee &ligne, int x0, int x1, int seuil)
{
    const case_rangee *meilleure = nullptr;
    int recouvre_max = seuil;
    for (const case_rangee &d : ligne.cases) {
        const int recouvre = std::min(x1, d.x1) - std::max(x0, d.x0);
        if (recouvre > recouvre_max) {
            recouvre_max = recouvre;
            meilleure = &d;
        }
    }
    return meilleure;
}

QVector<rangee> rangees(const QVector<morceau_page> &morceaux)
{
    QVector<rangee> lues;
    int courante = -1;
    for (const morceau_page &m : morceaux) {
        if (m.ligne != courante || lues.isEmpty()) {
            lues.push_back(rangee{m.y_mm, {}});
            courante = m.ligne;
        }
        lues.last().cases.push_back(case_rangee{m.texte, forme_libelle(m.texte), int(std::lround(m.x_debut_mm * 10)),
                                                int(std::lround(m.x_fin_mm * 10))});
    }
    // On a page turned by a degree or two the recognition cuts a line into
    // pieces a few millimetres apart, side by side: they are one row again.
    QVector<rangee> resultat;
    double y_debut = 0, y_dernier = 0;
    for (const rangee &l : lues) {
        if (!resultat.isEmpty() && l.ymm - y_dernier <= 3.5 && l.ymm - y_debut <= 7.0
            && disjointes(resultat.last(), l)) {
            QVector<case_rangee> &c = resultat.last().cases;
            c += l.cases;
            std::stable_sort(c.begin(), c.end(), [](const case_rangee &a, const case_rangee &b) { return a.x0 < b.x0; });
            y_dernier = l.ymm;
            continue;
        }
        resultat.push_back(l);
        y_debut = y_dernier = l.ymm;
    }
    return resultat;
}

QVector<montant_ecrit> montants(const QString &texte)
{
    static const QRegularExpression motif(QStringLiteral(
        "(?<![\\d.,])(\\d{1,3}(?:[ \\x{00A0}\\x{202F}.,]\\d{3})+|\\d{1,9})(?: [.,]|[.,] ?)(\\d{2})(?!\\d)(?![.,]\\d)"
        "(?!\\s?%)"));
    QVector<montant_ecrit> r;
    // An amount holds three digits at least and a decimal point or comma: a
    // text without them (a word, a date) is passed over.
    int chiffres = 0;
    bool separateur = false;
    for (QChar c : texte) {
        if (c.isDigit())
            ++chiffres;
        else if (c == u'.' || c == u',')
            separateur = true;
    }
    if (chiffres < 3 || !separateur)
        return r;
    auto it = motif.globalMatch(texte);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString entier;
        for (QChar c : m.captured(1))
            if (c.isDigit())
                entier += c;
        if (entier.size() > 10)
            continue;
        montant_ecrit e;
        e.centimes = entier.toLongLong() * 100 + m.captured(2).toLongLong();
        e.debut = int(m.capturedStart(0));
        e.fin = int(m.capturedEnd(0));
        r.push_back(e);
    }
    return r;
}

namespace {

bool garde_forme(QChar c)
{
    const QString f = sans_accents_maj(QString(c));
    if (f.isEmpty())
        return false;
    const char16_t u = f.at(0).unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'%' || u == u'#';
}

// Index in the cell's text just after the n-th character that its label form
// keeps (letters, digits, % and #).
int position_apres(const QString &brut, int n)
{
    int vus = 0;
    for (int i = 0; i < brut.size(); ++i) {
        if (vus >= n)
            return i;
        if (garde_forme(brut.at(i)))
            ++vus;
    }
    return int(brut.size());
}

int caracteres_gardes(const QString &forme)
{
    int n = 0;
    for (QChar c : forme)
        if (c != u' ')
            ++n;
    return n;
}

}  // namespace

long long montant_a_droite(const rangee &r, int indice_libelle, int longueur_libelle)
{
    long long v = -1;
    const case_rangee &l = r.cases.at(indice_libelle);
    const int debut = position_apres(l.brut, caracteres_gardes(l.forme.left(longueur_libelle)));
    for (const montant_ecrit &m : montants(l.brut))
        if (m.debut >= debut)
            v = m.centimes;
    for (int j = indice_libelle + 1; j < r.cases.size(); ++j)
        for (const montant_ecrit &m : montants(r.cases.at(j).brut))
            v = m.centimes;
    return v;
}

QSet<long long> montants_page(const QVector<rangee> &r)
{
    QSet<long long> s;
    for (const rangee &l : r)
        for (const case_rangee &c : l.cases)
            for (const montant_ecrit &m : montants(c.brut))
                s.insert(m.centimes);
    return s;
}

namespace {

bool coherent(const totaux &t)
{
    return t.ht > 0 && t.ttc > 0 && t.tva >= 0 && t.ht + t.tva == t.ttc && t.tva <= t.ht;
}

bool egaux(const totaux &a, const totaux &b)
{
    return a.ht == b.ht && a.tva == b.tva && a.ttc == b.ttc;
}

void ecrit_totaux(analyseur_page &page, const totaux &t)
{
    page.lht = double(t.ht) / 100.0;
    page.ltva = double(t.tva) / 100.0;
    page.lttc = double(t.ttc) / 100.0;
}

}  // namespace

void propose_totaux(analyseur_page &page, const QVector<totaux> &candidats, const QSet<long long> &ecrits)
{
    const totaux actuel{champs::centimes(page.lht), champs::centimes(page.ltva), champs::centimes(page.lttc)};
    const bool actuel_juste = coherent(actuel);
    for (const totaux &c : candidats) {
        // Each total from the rule (0), from the searches (1) or derived from
        // the two others (2); the more values of the rule, the better.
        totaux meilleur;
        int meilleur_score = -1000;
        for (int code = 0; code < 27; ++code) {
            const int source[3] = {code % 3, (code / 3) % 3, code / 9};
            const long long regle[3] = {c.ht, c.tva, c.ttc};
            const long long trouve[3] = {actuel.ht, actuel.tva, actuel.ttc};
            long long v[3] = {0, 0, 0};
            int de_la_regle = 0, derives = 0;
            bool possible = true;
            for (int k = 0; k < 3 && possible; ++k) {
                if (source[k] == 0) {
                    possible = regle[k] > 0;
                    v[k] = regle[k];
                    ++de_la_regle;
                } else if (source[k] == 1) {
                    v[k] = trouve[k];
                } else {
                    ++derives;
                }
            }
            if (!possible || de_la_regle == 0 || derives > 1)
                continue;
            if (source[0] == 2)
                v[0] = v[2] - v[1];
            if (source[1] == 2)
                v[1] = v[2] - v[0];
            if (source[2] == 2)
                v[2] = v[0] + v[1];
            for (int k = 0; k < 3; ++k)
                if (source[k] == 2 && (v[k] <= 0 || !ecrits.contains(v[k])))
                    possible = false;
            const totaux t{v[0], v[1], v[2]};
            if (!possible || !coherent(t) || egaux(t, actuel))
                continue;
            // Totals that add up are replaced only by a reading with the VAT
            // the page prints where they had none.
            if (actuel_juste
                && !(actuel.tva == 0 && t.tva > 0 && de_la_regle == 3 && (t.ttc == actuel.ttc || t.ht == actuel.ht)))
                continue;
            const int score = de_la_regle * 10 - derives;
            if (score > meilleur_score) {
                meilleur_score = score;
                meilleur = t;
            }
        }
        if (meilleur_score > -1000) {
            ecrit_totaux(page, meilleur);
            return;
        }
    }
    if (actuel_juste || candidats.isEmpty())
        return;
    // Nothing adds up: the totals still empty take what the rules read.
    for (const totaux &c : candidats) {
        totaux t = actuel;
        if (t.ht == 0)
            t.ht = c.ht;
        if (t.tva == 0)
            t.tva = c.tva;
        if (t.ttc == 0)
            t.ttc = c.ttc;
        if (egaux(t, actuel))
            continue;
        if ((t.ht > 0 && t.ttc > 0 && t.ht > t.ttc) || (t.tva > 0 && t.ht > 0 && t.tva > t.ht))
            continue;
        ecrit_totaux(page, t);
        return;
    }
}

int libelle_au_debut(const QString &forme, const QStringList &libelles, const QSet<QString> &permis)
{
    for (const QString &l : libelles) {
        if (!forme.startsWith(l) || (forme.size() != l.size() && forme.at(l.size()) != u' '))
            continue;
        bool reste_permis = true;
        for (const QString &m : forme.mid(l.size()).split(u' ', Qt::SkipEmptyParts)) {
            bool chiffres = false;
            for (QChar c : m)
                if (c.isDigit())
                    chiffres = true;
            if (!chiffres && !permis.contains(m))
                reste_permis = false;
        }
        if (reste_permis)
            return int(l.size());
    }
    return -1;
}

}  // namespace regles_pages

using namespace regles_pages;

namespace {

// --- Labels ----------------------------------------------------------------

// What may follow a totals label in its cell: a rate, a currency, a few
// small words ("VAT 20% on", "Total (EUR)").
const QSet<QString> mots_permis = {"EUR", "EURO", "EUROS", "USD", "GBP", "CHF", "AT", "ON", "OF", "RATE",
                                   "STANDARD", "REDUCED", "#", "%"};

const QStringList libelles_ht = {
    "SUBTOTAL EXCL VAT", "SUB TOTAL EXCL VAT", "SUBTOTAL", "SUB TOTAL", "NET TOTAL", "TOTAL NET AMOUNT", "TOTAL NET", "TOTAL EXCL VAT", "TOTAL EXCL TAX",
    "TOTAL EXCLUDING VAT", "TOTAL EXCLUDING TAX", "TOTAL EX VAT", "TOTAL BEFORE TAX", "TOTAL BEFORE VAT",
    "TOTAL WITHOUT VAT", "NET AMOUNT", "AMOUNT EXCL VAT", "TOTAL EXCL"};
const QStringList libelles_tva_totale = {"TAX TOTAL",  "TOTAL TAX",  "TOTAL VAT AMOUNT", "TOTAL VAT",
                                         "VAT TOTAL",  "VAT AMOUNT", "TAX AMOUNT",       "TOTAL SALES TAX"};
const QStringList libelles_tva_taux = {"SALES TAX", "VAT", "TAX"};
const QStringList libelles_ttc = {"TOTAL INCL VAT", "TOTAL INCLUDING VAT", "TOTAL INCL TAX", "TOTAL INCLUDING TAX",
                                  "TOTAL INCL",     "GRAND TOTAL",         "INVOICE TOTAL",  "TOTAL INVOICE AMOUNT",
                                  "TOTAL INVOICE",  "TOTAL AMOUNT",
                                  "TOTAL GROSS",    "GROSS TOTAL",         "TOTAL"};
const QStringList libelles_du = {"TOTAL AMOUNT DUE", "TOTAL AMOUNT PAYABLE", "TOTAL BALANCE DUE", "AMOUNT DUE",
                                 "TOTAL DUE",        "BALANCE DUE",          "AMOUNT PAYABLE",    "TOTAL PAYABLE",
                                 "TOTAL TO PAY",     "AMOUNT TO PAY"};

QString texte_page(const QVector<rangee> &r)
{
    QString t;
    for (const rangee &l : r) {
        for (const case_rangee &c : l.cases)
            t += c.forme + QStringLiteral(" | ");
        t += u'\n';
    }
    return t;
}

// Whether the text holds the words m whole (no letter, digit or underscore
// on either side).
bool mot(const QString &texte, const QString &m)
{
    if (m.isEmpty())
        return false;
    const auto lettre = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (qsizetype i = texte.indexOf(m); i >= 0; i = texte.indexOf(m, i + 1)) {
        const qsizetype fin = i + m.size();
        if ((i == 0 || !lettre(texte.at(i - 1))) && (fin == texte.size() || !lettre(texte.at(fin))))
            return true;
    }
    return false;
}

// A page that speaks English: the word INVOICE, or two of the usual labels.
bool page_anglaise(const QString &texte)
{
    if (mot(texte, QStringLiteral("INVOICE")))
        return true;
    static const QStringList usuels = {"SUBTOTAL", "AMOUNT DUE", "BALANCE DUE", "TOTAL DUE", "BILL TO",
                                       "DUE DATE", "UNIT PRICE", "DESCRIPTION", "QUANTITY", "QTY", "TAX TOTAL",
                                       "TOTAL EXCL", "TOTAL INCL", "NET TOTAL", "PAYMENT TERMS", "VAT"};
    int n = 0;
    for (const QString &u : usuels)
        if (mot(texte, u))
            ++n;
    return n >= 2;
}

// --- Totals ------------------------------------------------------------------

void totaux_anglais(analyseur_page &page, const QVector<rangee> &r)
{
    long long ht = 0, tva_totale = 0, ttc = 0, du = 0, somme_taux = 0;
    for (const rangee &l : r) {
        for (int i = 0; i < l.cases.size(); ++i) {
            const QString &f = l.cases[i].forme;
            long long *cible = nullptr;
            int n = -1;
            bool taux = false;
            // The first list whose label opens the cell with only a rate or
            // a currency after it.
            const std::pair<const QStringList *, long long *> listes[] = {
                {&libelles_ht, &ht}, {&libelles_tva_totale, &tva_totale}, {&libelles_tva_taux, &somme_taux},
                {&libelles_ttc, &ttc}, {&libelles_du, &du}};
            for (const auto &[libelles, total] : listes) {
                n = libelle_au_debut(f, *libelles, mots_permis);
                if (n > 0) {
                    cible = total;
                    taux = total == &somme_taux;
                    break;
                }
            }
            if (!cible)
                continue;
            const long long v = montant_a_droite(l, i, n);
            if (v <= 0)
                continue;
            if (taux)
                somme_taux += v;
            else
                *cible = v;  // the lowest such row: the totals block ends the page
            break;
        }
    }
    totaux t{ht, tva_totale > 0 ? tva_totale : somme_taux, ttc > 0 ? ttc : du};
    QVector<totaux> candidats{t};
    if (ttc > 0 && du > 0 && du != ttc)
        candidats.push_back(totaux{ht, t.tva, du});
    if (t.ht > 0 || t.tva > 0 || t.ttc > 0)
        propose_totaux(page, candidats, montants_page(r));
}

// --- Number --------------------------------------------------------------------

// The number that follows a label: the first word of the text that holds
// at least 3 digits and is neither a date nor an amount; its digits.
QString numero_dans(const QString &texte)
{
    static const QRegularExpression mot_numero(QStringLiteral("[A-Za-z0-9][A-Za-z0-9/_.\\-]*"));
    static const QRegularExpression date(QStringLiteral("^\\d{1,4}[/.\\-]\\d{1,2}[/.\\-]\\d{2,4}$"));
    const QRegularExpressionMatch m = mot_numero.match(texte);
    if (!m.hasMatch())
        return QString();
    // Only blanks and signs may stand between the label and the number.
    for (int i = 0; i < m.capturedStart(); ++i)
        if (texte.at(i).isLetterOrNumber())
            return QString();
    QString jeton = m.captured();
    while (jeton.endsWith(u'.') || jeton.endsWith(u'-') || jeton.endsWith(u'/'))
        jeton.chop(1);
    if (date.match(jeton).hasMatch() || !montants(jeton).isEmpty())
        return QString();
    const QString chiffres = garde_chiffres(jeton);
    return chiffres.size() >= 3 ? chiffres : QString();
}

// The text after a label of a cell, else the next cell of the row, else the
// cell under the label on the next row.
QString valeur_apres(const QVector<rangee> &r, int rang, int indice, int longueur,
                     const std::function<QString(const QString &)> &lit, bool dessous = true)
{
    const rangee &l = r[rang];
    const case_rangee &c = l.cases[indice];
    const QString reste = c.brut.mid(position_apres(c.brut, caracteres_gardes(c.forme.left(longueur))));
    if (!forme_libelle(reste).isEmpty())
        return lit(reste);
    if (indice + 1 < l.cases.size()) {
        const QString v = lit(l.cases[indice + 1].brut);
        if (!v.isEmpty() || !dessous)
            return v;
    }
    for (int k = rang + 1; dessous && k < r.size() && r[k].ymm - l.ymm <= 12.0; ++k)
        for (const case_rangee &d : r[k].cases)
            if (d.x1 >= c.x0 - 30 && d.x0 <= c.x1 + 30)
                return lit(d.brut);
    return QString();
}

struct libelle_trouve {
    QRegularExpression motif;
    bool explicite;
};

const QRegularExpression &motif_date_chiffres();

void numero_anglais(analyseur_page &page, const QVector<rangee> &r, const QString &texte)
{
    const bool avoir = mot(texte, QStringLiteral("CREDIT NOTE")) || mot(texte, QStringLiteral("CREDIT MEMO"))
                       || mot(texte, QStringLiteral("AVOIR"));
    static const QVector<libelle_trouve> factures = {
        {QRegularExpression(QStringLiteral("\\b(INVOICE|INV) (NO|NR|NUMBER|NUM|N|#|ID|REF|REFERENCE)\\b")), true},
        {QRegularExpression(QStringLiteral("\\bINVOICE\\b")), false},
        {QRegularExpression(QStringLiteral("^(NO|NUMBER|#)\\b")), false},
    };
    static const QVector<libelle_trouve> avoirs = {
        {QRegularExpression(QStringLiteral("\\bCREDIT (NOTE|MEMO) (NO|NR|NUMBER|NUM|N|#|ID|REF)\\b")), true},
        {QRegularExpression(QStringLiteral("\\bCREDIT (NOTE|MEMO)\\b")), false},
    };
    // On a credit note the invoice labels name the invoice it refers to.
    const QVector<libelle_trouve> &libelles = avoir ? avoirs : factures;
    // The number the searches read is one of the page's amounts or dates:
    // a label in words then takes it over.
    bool contredit = false;
    for (const rangee &l : r)
        for (const case_rangee &c : l.cases) {
            for (const montant_ecrit &m : montants(c.brut))
                if (QString::number(m.centimes / 100) == page.lfacture || QString::number(m.centimes) == page.lfacture)
                    contredit = true;
            auto it = motif_date_chiffres().globalMatch(c.brut);
            while (it.hasNext())
                if (garde_chiffres(it.next().captured()) == page.lfacture)
                    contredit = true;
        }
    for (const libelle_trouve &lt : libelles) {
        for (int k = 0; k < r.size(); ++k) {
            if (r[k].ymm > 170.0)
                break;
            for (int i = 0; i < r[k].cases.size(); ++i) {
                const QString &f = r[k].cases[i].forme;
                const QRegularExpressionMatch m = lt.motif.match(f);
                if (!m.hasMatch())
                    continue;
                // The label's cell from the label on.
                rangee seule = r[k];
                seule.cases[i].brut = seule.cases[i].brut.mid(
                    position_apres(seule.cases[i].brut, caracteres_gardes(f.left(int(m.capturedStart())))));
                seule.cases[i].forme = f.mid(m.capturedStart());
                QVector<rangee> vue = r;
                vue[k] = seule;
                // A bare word (a title, a sentence) is read on its own row only.
                const QString n = valeur_apres(vue, k, i, int(m.capturedLength()), numero_dans, lt.explicite);
                if (n.isEmpty())
                    continue;
                if (page.lfacture.isEmpty() || (page.lfacture != n && (lt.explicite || contredit)))
                    page.lfacture = n;
                return;
            }
        }
    }
}

// --- Date ------------------------------------------------------------------

const QStringList mois_anglais = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

int mois_du_nom(const QString &nom)
{
    if (nom.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (mois_anglais[m].startsWith(nom) || (nom == QLatin1String("SEPT") && m == 8))
            return m + 1;
    return 0;
}

// DD/MM/YYYY when the pieces make a date the analysis accepts, else empty.
QString date_jma(int jour, int mois, int annee)
{
    if (annee < 100)
        annee += 2000;
    if (jour < 1 || jour > 31 || mois < 1 || mois > 12 || annee > 9999)
        return QString();
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(jour, 2, 10, QLatin1Char('0'))
                             .arg(mois, 2, 10, QLatin1Char('0'))
                             .arg(annee, 4, 10, QLatin1Char('0'));
    return date_valide(date) ? date : QString();
}

const QRegularExpression &motif_date_chiffres()
{
    // One separator twice; not inside a longer run of numbers (a telephone
    // number 06.13.45.22.10, a time with seconds).
    static const QRegularExpression m(QStringLiteral(
        "(?<![\\d./\\-])(\\d{1,2})([/.\\-])(\\d{1,2})\\2(\\d{4}|\\d{2})(?!\\d)(?![./\\-]\\d)"));
    return m;
}

// The first date of a text: numeric in the page's order, ISO, or with an
// English month name before or after the day.
QString date_dans(const QString &texte, bool mois_d_abord)
{
    static const QRegularExpression iso(QStringLiteral("(?<!\\d)(\\d{4})-(\\d{2})-(\\d{2})(?!\\d)"));
    static const QRegularExpression mois_jour(
        QStringLiteral("\\b([A-Z]{3,9}) (\\d{1,2})(?:ST|ND|RD|TH)? (\\d{4})\\b"));
    static const QRegularExpression jour_mois(
        QStringLiteral("\\b(\\d{1,2})(?:ST|ND|RD|TH)? ([A-Z]{3,9}) (\\d{4})\\b"));
    struct trouve {
        int position;
        QString date;
    };
    QVector<trouve> t;
    const QRegularExpressionMatch n = motif_date_chiffres().match(texte);
    if (n.hasMatch()) {
        const int a = n.captured(1).toInt(), b = n.captured(3).toInt(), y = n.captured(4).toInt();
        t.push_back({int(n.capturedStart()), mois_d_abord ? date_jma(b, a, y) : date_jma(a, b, y)});
    }
    const QRegularExpressionMatch i = iso.match(texte);
    if (i.hasMatch())
        t.push_back({int(i.capturedStart()), date_jma(i.captured(3).toInt(), i.captured(2).toInt(),
                                                      i.captured(1).toInt())});
    // The month names are sought in the label form, where signs are blanks;
    // their place is compared on the same scale.
    const QString f = forme_libelle(texte);
    const QRegularExpressionMatch mj = mois_jour.match(f);
    if (mj.hasMatch() && mois_du_nom(mj.captured(1)) > 0)
        t.push_back({int(mj.capturedStart()),
                     date_jma(mj.captured(2).toInt(), mois_du_nom(mj.captured(1)), mj.captured(3).toInt())});
    const QRegularExpressionMatch jm = jour_mois.match(f);
    if (jm.hasMatch() && mois_du_nom(jm.captured(2)) > 0)
        t.push_back({int(jm.capturedStart()),
                     date_jma(jm.captured(1).toInt(), mois_du_nom(jm.captured(2)), jm.captured(3).toInt())});
    std::sort(t.begin(), t.end(), [](const trouve &x, const trouve &y) { return x.position < y.position; });
    for (const trouve &x : t)
        if (!x.date.isEmpty())
            return x.date;
    return QString();
}

// Which order the page's payment term shows: with a term printed in days
// ("30 jours net", "payment within 30 days", "Net 45"), the due date lies from
// the document's date to that term and the rest of a month after it. When
// only one reading of the numeric dates puts another date of the page (its
// due date) there, that reading is the page's. +1 month first, -1 day
// first, 0 when the term shows nothing.
int ordre_par_le_terme(const analyseur_page &page, const QVector<rangee> &r)
{
    if (page.ldate.size() != 10)
        return 0;
    static const QRegularExpression terme(
        QStringLiteral("(?<![0-9.,])(\\d{1,3}) ?(?:JOURS?|DAYS?|J)\\b|\\bNET ?(\\d{2,3})\\b"));
    QSet<int> termes;
    QVector<std::pair<int, int>> autres;  // the other dates' two first parts and their year
    QVector<int> annees;
    const int j = page.ldate.left(2).toInt(), m = page.ldate.mid(3, 2).toInt(), a = page.ldate.right(4).toInt();
    bool ecrite = false;
    for (const rangee &l : r) {
        QString t;
        for (const case_rangee &c : l.cases)
            t += c.brut + u' ';
        auto it = terme.globalMatch(t);
        while (it.hasNext()) {
            const QRegularExpressionMatch x = it.next();
            const int n = (x.captured(1).isEmpty() ? x.captured(2) : x.captured(1)).toInt();
            if (n >= 7 && n <= 120)
                termes.insert(n);
        }
        auto d = motif_date_chiffres().globalMatch(t);
        while (d.hasNext()) {
            const QRegularExpressionMatch x = d.next();
            int y = x.captured(4).toInt();
            if (y < 100)
                y += 2000;
            const int p = x.captured(1).toInt(), q = x.captured(3).toInt();
            if ((p == j && q == m) || (p == m && q == j)) {
                if (y == a)
                    ecrite = true;
                if (y == a)
                    continue;
            }
            autres.push_back({p, q});
            annees << y;
        }
    }
    if (!ecrite || termes.isEmpty())
        return 0;
    // The document's date in each reading, and the gaps to the other dates
    // read the same way.
    const QDate jour_d_abord(a, m, j), mois_d_abord(a, j, m);
    const int terme_max = *std::max_element(termes.begin(), termes.end()) + 31;
    const auto dans_le_terme = [terme_max](const QDate &d, const QDate &e) {
        if (!d.isValid() || !e.isValid())
            return false;
        const qint64 n = d.daysTo(e);
        return n > 0 && n <= terme_max;
    };
    bool par_jour = false, par_mois = false;
    for (int i = 0; i < autres.size(); ++i) {
        const QDate e1(annees[i], autres[i].second, autres[i].first), e2(annees[i], autres[i].first, autres[i].second);
        par_jour = par_jour || dans_le_terme(jour_d_abord, e1);
        par_mois = par_mois || dans_le_terme(mois_d_abord, e2);
    }
    if (par_mois && !par_jour)
        return 1;
    if (par_jour && !par_mois)
        return -1;
    return 0;
}

// Whether the page writes its numeric dates month first: one of them can
// only be read so (its second part above 12) and none only day first; or,
// with English labels and no sign of a French company (its identifier, the
// words of its legal mentions), none of them can only be read day first.
bool dates_mois_d_abord(const analyseur_page &page, const QVector<rangee> &r, bool anglais)
{
    int jour_d_abord = 0, mois_d_abord = 0;
    for (const rangee &l : r) {
        QString t;
        for (const case_rangee &c : l.cases)
            t += c.brut + u' ';
        auto it = motif_date_chiffres().globalMatch(t);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int a = m.captured(1).toInt(), b = m.captured(3).toInt(), y = m.captured(4).toInt();
            if (a > 12 && !date_jma(a, b, y).isEmpty())
                ++jour_d_abord;
            else if (b > 12 && !date_jma(b, a, y).isEmpty())
                ++mois_d_abord;
        }
    }
    if (jour_d_abord > 0)
        return false;
    if (mois_d_abord > 0)
        return true;
    if (const int ordre = ordre_par_le_terme(page, r); ordre != 0)
        return ordre > 0;
    return anglais && page.lsiret.isEmpty();
}

// Whether the page writes the date DD/MM/YYYY in a form the rules read, in
// either order of its numeric parts.
bool date_ecrite(const QVector<rangee> &r, const QString &date)
{
    for (const rangee &l : r) {
        QString t;
        for (const case_rangee &c : l.cases)
            t += c.brut + u' ';
        for (int i = 0; i < t.size(); ++i)
            if (t.at(i).isDigit() && (i == 0 || !t.at(i - 1).isDigit())) {
                const QString reste = t.mid(i == 0 ? 0 : i - 1);
                if (date_dans(reste, false) == date || date_dans(reste, true) == date)
                    return true;
            }
    }
    return false;
}

void date_anglaise(analyseur_page &page, const QVector<rangee> &r, bool anglais, const QString &texte)
{
    bool libelles_anglais = anglais;
    for (const char *francais : {"FACTURE", "SIRET", "SIREN", "RCS", "R C S"})
        if (mot(texte, QString::fromLatin1(francais)))
            libelles_anglais = false;
    const bool mois_d_abord = dates_mois_d_abord(page, r, libelles_anglais);
    // A date the searches read day first where the page writes it month first.
    if (mois_d_abord && page.ldate.size() == 10) {
        const int j = page.ldate.left(2).toInt(), m = page.ldate.mid(3, 2).toInt(), a = page.ldate.right(4).toInt();
        bool ecrite = false;
        for (const rangee &l : r)
            for (const case_rangee &c : l.cases) {
                auto it = motif_date_chiffres().globalMatch(c.brut);
                while (it.hasNext()) {
                    const QRegularExpressionMatch x = it.next();
                    int y = x.captured(4).toInt();
                    if (y < 100)
                        y += 2000;
                    if (x.captured(1).toInt() == j && x.captured(3).toInt() == m && y == a)
                        ecrite = true;
                }
            }
        const QString inversee = date_jma(m, j, a);
        if (ecrite && !inversee.isEmpty())
            page.ldate = inversee;
    }
    if (!anglais)
        return;
    static const QStringList explicites = {"INVOICE DATE", "DATE OF INVOICE", "DATE OF ISSUE", "ISSUE DATE",
                                           "DATE ISSUED",  "BILLING DATE",    "INVOICE DATED"};
    static const QStringList simples = {"DATE", "DATED"};
    for (const QStringList *libelles : {&explicites, &simples}) {
        for (int k = 0; k < r.size(); ++k) {
            if (r[k].ymm > 170.0)
                break;
            for (int i = 0; i < r[k].cases.size(); ++i) {
                const QString &f = r[k].cases[i].forme;
                int debut = -1, longueur = 0;
                for (const QString &l : *libelles) {
                    // A bare DATE is not the due, order or delivery date.
                    const QString avant = libelles == &simples
                                              ? QStringLiteral("(?<!DUE )(?<!ORDER )(?<!DELIVERY )(?<!PAYMENT )"
                                                               "(?<!SHIPPING )(?<!EXPIRY )(?<!VALUE )")
                                              : QString();
                    const QRegularExpressionMatch m =
                        QRegularExpression(avant + QStringLiteral("\\b") + l + QStringLiteral("\\b")).match(f);
                    if (m.hasMatch()) {
                        debut = int(m.capturedStart());
                        longueur = int(l.size());
                        break;
                    }
                }
                if (debut < 0)
                    continue;
                QVector<rangee> vue = r;
                case_rangee &c = vue[k].cases[i];
                c.brut = c.brut.mid(position_apres(c.brut, caracteres_gardes(f.left(debut))));
                c.forme = f.mid(debut);
                const QString d = valeur_apres(vue, k, i, longueur,
                                               [mois_d_abord](const QString &t) { return date_dans(t, mois_d_abord); });
                if (d.isEmpty())
                    continue;
                // A date the searches read that the page does not write
                // (pieces of a date with a month name) gives way.
                if (page.ldate.isEmpty() || libelles == &explicites || !date_ecrite(r, page.ldate))
                    page.ldate = d;
                return;
            }
        }
    }
}

}  // namespace

void regles_anglais(analyseur_page &page, const QVector<rangee> &r)
{
    const QString texte = texte_page(r);
    const bool anglais = page_anglaise(texte);
    date_anglaise(page, r, anglais, texte);
    if (!anglais)
        return;
    numero_anglais(page, r, texte);
    totaux_anglais(page, r);
}
