/*
 * Turns the recognised characters of one page into document fields such as totals, date, reference
 * and supplier. analyse_page drives the run: characters become words and cells, cells become rows
 * of column-aligned text, rows are classed as header, body or footer, and normalised search texts
 * are built from them for the field searches. The stages hand their results on through members of
 * analyseur_page rather than arguments, so each one relies on the resets and on the stages before
 * it. The free functions hold rules that need no page state: VAT check, period check, credit-note
 * wording and label normalisation. etapes_edition then settles the fields that go into the result
 * line.
 */
#include "analyseur_page.h"
#include "recherche_internes.h"

#include "Utools_dates.h"
#include "Utools_nombres.h"
#include "Utools_texte.h"
#include "recherche_champs.h"
#include "unites_page.h"
#include "regles_reelles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Widths of the text columns of the cell and row tables: a longer text is cut.
constexpr int largeur_texte_cellule = 250;
constexpr int largeur_texte_ligne = 255;

// An absent amount counts as 0, so sums and comparisons need no separate case for it.
double valeur(const std::optional<double> &v)
{
    return v ? *v : 0.0;
}

// Lower case is not accepted: the caller folds a to z to capitals first.
bool est_lettre_ou_chiffre_ascii(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Replace-all of a VAT rate, only where the rate is not followed by a digit:
// the rate of "TVA 20 %" goes, the amount of "TOTAL TVA 204.60" stays whole.
QString remplace_taux(const QString &texte, const QString &cherche, const QString &par)
{
    if (cherche.isEmpty())
        return texte;
    QString r;
    qsizetype depart = 0;
    qsizetype p = texte.indexOf(cherche, 0);
    if (p < 0)
        return texte;
    r.reserve(texte.size());
    while (p >= 0) {
        // fin is the index just after the match. For "TVA 20" in "TVA 204.60" it points at the 4,
        // so that occurrence is copied unchanged.
        const qsizetype fin = p + cherche.size();
        // isDigit also accepts digits of other scripts; the limit of 128 keeps the test to 0 to 9.
        const bool chiffre_apres = fin < texte.size() && texte.at(fin).isDigit()
                                   && texte.at(fin).unicode() < 128;
        if (chiffre_apres) {
            r += QStringView(texte).mid(depart, fin - depart);
        } else {
            r += QStringView(texte).mid(depart, p - depart);
            r += par;
        }
        // The search resumes in the original text after the match, so a replacement is never
        // searched again, even if it holds the searched word.
        depart = fin;
        p = texte.indexOf(cherche, depart);
    }
    r += QStringView(texte).mid(depart);
    return r;
}

QString blancs(int n)
{
    return QString(n, u' ');
}

// Position (1-based) of the first occurrence, 0 when absent.
qsizetype position(const QString &texte, const QString &cherche)
{
    // indexOf finds an empty text at 0, which would read here as a match at position 1.
    if (cherche.isEmpty())
        return 0;
    return texte.indexOf(cherche) + 1;
}

}  // namespace

// --- Free functions ------------------------------------------------------

QString forme_mot_cle(const QString &texte)
{
    // Row texts and key words both pass through this form before they are compared, so accents,
    // case and blanks make no difference: "Total  HT" and "TOTALHT" meet. Key words written in the
    // code must already be in this form.
    return supprime_blancs(sans_accents_maj(texte_nom_fichier(texte)));
}

// Returns "#" when the amounts of a line do not add up, and an empty text when they do or when the
// line is exempt. Work is done in whole cents, so 100.00 + 20.00 against 120.00 compares 12000
// with 12000 and no binary rounding gets in.
QString erreur_tva(const valeurs_page &l)
{
    if (l.option1 == QLatin1String("NO EXP") || l.autorise_compta == QLatin1String("N"))
        return QString();
    const qint64 ttc = champs::centimes_arrondis(valeur(l.Total_TTC));
    // Two of the accessory amounts belong to the base before tax; the third enters only the full
    // sum below. A line with nothing but the third one therefore still has a base of 0 and is
    // marked.
    const qint64 ht = champs::centimes_arrondis(valeur(l.Total_HT)) + champs::centimes_arrondis(valeur(l.Total_accessoire1))
                      + champs::centimes_arrondis(valeur(l.Total_accessoire2));
    // The sum and the total are compared by absolute value further down, so a credit note with
    // negative amounts passes the same test as an invoice.
    const qint64 somme = ht + champs::centimes_arrondis(valeur(l.Total_accessoire3)) + champs::centimes_arrondis(valeur(l.Total_TVA));
    // A difference above 0.0001 between rounded amounts is a difference of a cent at least.
    if (ttc == 0 || ht == 0 || std::llabs(std::llabs(somme) - std::llabs(ttc)) > 0)
        return QStringLiteral("#");
    return QString();
}

// Both ends of the period are included. A date of six characters or fewer, or one of the three
// dates that cannot be converted, gives false, so an unset period accepts no date.
bool controle_periode(const QString &date, const QString &per_debut, const QString &per_fin)
{
    if (date.size() <= 6)
        return false;
    const QString d = date_aaaammjj(date, 8);
    const QString debut = date_aaaammjj(per_debut, 8);
    const QString fin = date_aaaammjj(per_fin, 8);
    if (d.isEmpty() || debut.isEmpty() || fin.isEmpty())
        return false;
    // Texts in year, month, day order with a fixed width sort like the dates themselves, so a
    // plain text comparison is enough.
    return d >= debut && d <= fin;
}

// Both marks must be present, in whatever order; blanks are removed first, so "SUITE PAGE" split
// by spaces still matches.
bool est_page_de_suite(const QString &texte_total_du_scan)
{
    const QString t = supprime_blancs(texte_total_du_scan).toUpper();
    return contient(t, QStringLiteral("SUITEPAGE")) && contient(t, QStringLiteral("XXXX"));
}

// Blanks and quotes do not count: seven remaining characters are still nearly empty, eight are
// not.
bool est_page_presque_vide(const QString &texte_total_du_scan)
{
    return supprime_blancs(supprime_guillemets(texte_total_du_scan)).toUpper().size() < 8;
}

// Tells a credit note from other uses of the word AVOIR. The word must be there, and wording that
// makes it a verb or part of a longer sentence rules it out.
bool est_texte_avoir(const QString &texte_cellule)
{
    const QString maj = texte_cellule.toUpper();
    if (!contient(maj, QStringLiteral("AVOIR")))
        return false;
    const QString plie = sans_accents_maj(texte_cellule);
    // "ET" is a plain substring test: NET, CET, RETOUR exclude too.
    for (const char *mot : {"DECLAR", "DONNE", "ET"})
        if (contient(plie, QString::fromLatin1(mot)))
            return false;
    // Blanks are removed so that "RECONNAIS AVOIR", where AVOIR is a verb, is found however widely
    // it is spaced.
    const QString colle = supprime_blancs(maj);
    return !contient(colle, QStringLiteral("RECONNAISAVOIR")) && !contient(colle, QStringLiteral("RECONNAITAVOIR"));
}

bool est_avis_prelevement(const QString &texte_pour_recherche)
{
    return contient(texte_pour_recherche, QStringLiteral("AV1SDEPRE1EV"))
           && !contient(texte_pour_recherche, QStringLiteral("FACT"));
}

// Merges the stored line with the newly found fields when a page is read a second time. It works
// both ways: good new totals are first written to the line, then the fields in c take over
// whatever the line holds that wins.
void regles_deuxieme_passage(valeurs_page &ligne, champs_trouves &c, const QString &per_debut,
                             const QString &per_fin)
{
    // Totals: stored ones without a VAT fault win, unless the new ones add up
    // with the same total before tax.
    if (erreur_tva(ligne).isEmpty()) {
        // Example: stored 100 before tax, 5 accessory, 20 VAT and 125 in total pass the check; new
        // values 100, 20 and 120 also add up on the same base and replace them. New totals with no
        // VAT never do.
        if (champs::centimes_arrondis(c.ltva) != 0 && champs::centimes_arrondis(c.lht) == champs::centimes_arrondis(valeur(ligne.Total_HT))
            && champs::centimes_arrondis(c.lht + c.ltva) == champs::centimes_arrondis(c.lttc)) {
            ligne.Total_TTC = c.lttc;
            ligne.Total_HT = c.lht;
            ligne.Total_TVA = c.ltva;
        }
        // Runs whether or not the line was just updated, so from here c and the line carry the
        // same totals. When the line has a VAT fault this is skipped and the new totals stand.
        c.lttc = valeur(ligne.Total_TTC);
        c.lht = valeur(ligne.Total_HT);
        c.ltva = valeur(ligne.Total_TVA);
    }
    // The longer reference wins; at equal length the newly found one stays.
    if (!ligne.REF_document.isEmpty() && ligne.REF_document.size() > c.lfacture.size())
        c.lfacture = ligne.REF_document;
    if (!ligne.Date_document.isEmpty()) {
        // The new date is dropped only if it lies outside the period and the stored one inside. If
        // both are outside, the new date is kept.
        if (!controle_periode(c.ldate, per_debut, per_fin) && controle_periode(ligne.Date_document, per_debut, per_fin))
            c.ldate.clear();
        if (c.ldate.isEmpty())
            c.ldate = ligne.Date_document;
    }
    if (!ligne.REF_fournisseur.isEmpty()) {
        // A stored supplier that has a name beats the new one; a stored number without a name only
        // fills a gap.
        if (c.lsiret.isEmpty() || !ligne.Nom_fournisseur.isEmpty())
            c.lsiret = ligne.REF_fournisseur;
    }
    if (ligne.REF_document.size() > c.lfacture.size())
        c.lfacture = ligne.REF_document;
}

// --- Search-line normalisation -------------------------------------------

namespace {

struct remplacement {
    const char16_t *de;
    const char16_t *vers;
};

struct espacement {
    const char16_t *premier;
    const char16_t *second;
    int n;
};

// The ASCII characters a text holds: a word with a character the text lacks
// cannot occur in it, which spares most searches of a line.
class presence {
public:
    // The set is a snapshot of the text: after a change to the text, calcule must run again or the
    // answers are stale.
    explicit presence(const QString &t) { calcule(t); }
    void calcule(const QString &t)
    {
        // Cleared first, since the same object is refilled after each replacement.
        bits_[0] = bits_[1] = 0;
        for (QChar c : t)
            if (c.unicode() < 128)
                bits_[c.unicode() >> 6] |= quint64(1) << (c.unicode() & 63);
    }
    // False is certain, true only means possible, so callers still do the real search. Characters
    // beyond ASCII are not tracked and are skipped: for " €" only the blank is tested.
    bool peut_contenir(const char16_t *mot) const
    {
        for (; *mot; ++mot)
            if (*mot < 128 && !(bits_[*mot >> 6] & (quint64(1) << (*mot & 63))))
                return false;
        return true;
    }

private:
    // One bit for each of the 128 ASCII codes: A, code 65, is bit 1 of the second word.
    quint64 bits_[2] = {0, 0};
};

// Applies the pairs in list order, each to the result of those before it, so the order within a
// list matters: "T.V.A." has to come before "T.V.A", which would otherwise leave the last point
// behind.
QString applique(QString t, std::initializer_list<remplacement> liste)
{
    presence p(t);
    for (const remplacement &r : liste) {
        if (!p.peut_contenir(r.de) || !t.contains(QStringView(r.de)))
            continue;
        t.replace(QString::fromUtf16(r.de), QString::fromUtf16(r.vers));
        // A replacement can bring in characters the text did not have, such as the L of REGLEMEN
        // for REG1EMEN; without a refresh a later rule could be skipped wrongly.
        p.calcule(t);
    }
    return t;
}

// Works like applique, for pairs of words handed to espace_mots; both words must be possible in
// the text before the call is worth making.
QString espace(QString t, std::initializer_list<espacement> liste)
{
    presence p(t);
    for (const espacement &e : liste) {
        if (!p.peut_contenir(e.premier) || !p.peut_contenir(e.second))
            continue;
        const QString r = espace_mots(t, QString::fromUtf16(e.premier), QString::fromUtf16(e.second), e.n);
        if (r != t) {
            t = r;
            p.calcule(t);
        }
    }
    return t;
}

// The label MONTANT NON SOUMIS A … read as the total before tax when it lies
// right of the 50th character and the page prints no TOTAL HT of its own.
QString remplace_si_a_droite(const QString &t, const QString &label, const QString &par, int largeur,
                             const QString &texte_total_du_scan, int &majuscules_ont_totalht)
{
    // An absent label has position 0 and leaves by the same test. The position of the first
    // occurrence decides, but the replacement below covers every occurrence in the line.
    if (position(t, label) <= 50)
        return t;
    // -1 means not yet looked up. The caller passes the same variable to successive calls, so the
    // whole page text is scanned at most once per line, and only if a label lies far enough right.
    if (majuscules_ont_totalht < 0)
        majuscules_ont_totalht = contient(garde_majuscules(texte_total_du_scan), QStringLiteral("TOTALHT")) ? 1 : 0;
    if (majuscules_ont_totalht == 1)
        return t;
    QString r = t;
    // Padding to the width of the label keeps the amounts to the right in their columns.
    return r.replace(label, par.leftJustified(largeur, u' '));
}

}  // namespace

// Brings the label spellings of one row to the few forms the searches expect. Many replacements
// are padded with blanks to the length they replace, "T.V.A." becoming "TVA" and three blanks, so
// that text further right keeps its column. The steps build on each other: commas become points
// before the rates are looked for, and word pairs are spaced before labels with a single blank are
// matched.
QString normalise_ligne_tva(const QString &texte, const QString &texte_total_du_scan)
{
    QString t = sans_accents_simple(texte, true);
    // 1 to 7
    t = applique(t, {
        {u"TVA TRANSIT", u"TVA "},
        {u" TIC ", u" TTC "},
        {u"T.V.A.", u"TVA   "},
        {u"T.V.A", u"TVA  "},
        {u" T I C ", u" T.T.C "},
        {u"TOTAL FACTURE TTC", u"TOTAL TTC        "},
        {u"REGIEMEN", u"REGLEMEN"},
        {u"REG1EMEN", u"REGLEMEN"},
    });
    // 8, 9
    t = applique(t, {
        {u",", u"."},
        {u":", u" "},
        {u";", u" "},
        {u"?", u" "},
        {u"-", u" "},
        {u"S/TOTAL", u"       "},
        {u"TOTA1", u"TOTAL"},
    });
    // 10
    t = espace(t, {
        {u"TVA", u"EXO", 4},
        {u"SOUMIS", u"A", 4},
        {u"MONTANT", u"NON", 4},
        {u"NON", u"SOUMIS", 4},
        {u"BASE", u"HT", 4},
        {u"BASE", u"H.T", 4},
        {u"BASE", u"TVA", 4},
        {u"BASE", u"T.V.A", 4},
        {u"MONTANT", u"HT", 4},
        {u"MONTANT", u"TTC", 4},
        {u"MONTANT", u"H.T", 4},
        {u"MONTANT", u"T.T.C", 4},
        {u"TOTAL", u"HT", 4},
    });
    // 11
    if (contient(t, QStringLiteral("BANCAIRE")))
        t = espace_mots(t, QStringLiteral("BANCAIRE"), QStringLiteral("AU"), 20);
    // 12
    t = espace(t, {
        {u"TOTAL", u"TAXE", 4},
        {u"TOTAL", u" CNAPS", 4},
        {u"TOTAL", u"TTC", 4},
        {u"TOTAL", u"H.T", 4},
        {u"TOTAL", u"NET", 4},
        {u"TOTAL", u"T.T.C", 4},
        {u"TOTAL", u"T.V.A", 4},
        {u"TOTAL", u"TVA", 4},
    });
    // 13
    t = espace(t, {
        {u"FORFAIT", u"M", 3},
        {u"HT", u"AVEC", 4},
        {u"AVEC", u"REMISE", 4},
        {u"TOTAL", u"REMISE", 10},
        {u"TAXES", u"ADDI", 10},
    });
    // 14
    t = espace(t, {
        {u"TVA", u"5.5", 40},
        {u"TVA", u"4.5", 40},
        {u"TVA", u"8.5", 40},
        {u"TVA", u"2.1", 40},
        {u"TVA", u"20", 40},
    });
    // 15
    if (contient(t, QStringLiteral("AVOIR"))) {
        // Spacing comes before the replacement because the pairs below are written with exactly
        // one blank between the words.
        t = espace(t, {
            {u"FACTURE", u"D'AVOIR", 22},
            {u"FACTURE", u"DAVOIR", 22},
        });
        // The word FACTURE is removed, so the row reads as a credit note and no longer as an
        // invoice.
        t = applique(t, {
            {u"FACTURE DAVOIR", u"AVOIR "},
            {u"FACTURE D'AVOIR", u"AVOIR "},
        });
    }
    // 16: blanks inside numbers (the digit 4 is in neither list)
    t = applique(t, {
        {u". 9", u".9"}, {u". 8", u".8"}, {u". 7", u".7"}, {u". 6", u".6"}, {u". 5", u".5"},
        {u". 3", u".3"}, {u". 2", u".2"}, {u". 1", u".1"}, {u". 0", u".0"},
        {u"9 .", u"9."}, {u"8 .", u"8."}, {u"7 .", u"7."}, {u"6 .", u"6."}, {u"5 .", u"5."},
        {u"3 .", u"3."}, {u"2 .", u"2."}, {u"1 .", u"1."}, {u"0 .", u"0."},
    });
    // 17, 18
    t = applique(t, {
        {u"BASE HT", u"XXXX XX"},
        {u"BASE H.T", u"XXXX XXX"},
        {u"TV A ", u"TVA "},
        {u"TVA NON APPLICA", u"               "},
    });
    // 19: rates after TVA
    if (t.contains(QStringLiteral("TVA "))) {
        // The rate is blanked so that it cannot be read as an amount. "TVA 5.5" and its
        // replacement are both seven characters long, so the columns do not move.
        t = remplace_taux(t, QStringLiteral("TVA 5.5"), QStringLiteral("TVA    "));
        t = remplace_taux(t, QStringLiteral("TVA 4.5"), QStringLiteral("TVA    "));
        t = remplace_taux(t, QStringLiteral("TVA 8.5"), QStringLiteral("TVA    "));
        t = remplace_taux(t, QStringLiteral("TVA 2.1"), QStringLiteral("TVA    "));
        t = remplace_taux(t, QStringLiteral("TVA 20"), QStringLiteral("TVA   "));
        t.replace(QStringLiteral("TVA EXO"), blancs(7));
    }
    // 20: rates after "A" and 1 to 5 blanks
    if (t.contains(QStringLiteral("A "))) {
        // Here the letter A goes with the rate and the result has a fixed width. "A 8.5" keeps its
        // five characters, while with five blanks in between nine characters shrink to five and
        // the rest of the row moves left.
        for (int k = 1; k <= 5; ++k) {
            const QString a = QStringLiteral("A") + blancs(k);
            t = remplace_taux(t, a + QStringLiteral("8.5"), blancs(5));
            t = remplace_taux(t, a + QStringLiteral("2.1"), blancs(5));
            t = remplace_taux(t, a + QStringLiteral("20"), blancs(4));
            t = remplace_taux(t, a + QStringLiteral("5.5"), blancs(5));
        }
    }
    // 21 to 30
    t = applique(t, {
        {u"8.5%", u"    "},
        {u"2.1%", u"    "},
        {u"8.5 %", u"    "},
        {u"2.1 %", u"    "},
        {u"T. T. C.", u"T.T.C "},
        {u"T.T.C.", u"T.T.C "},
        {u"BASE TVA", u"        "},
        {u"BASE T.V.A", u"          "},
        {u"F A C T U R E", u"  FACTURE    "},
        {u"F A C T U", u"  FACTU  "},
        {u"T.V.A.", u"T.V.A "},
        {u"FACTURE DU MOIS D", u"                "},
        {u"TOTAL FACTURE", u"TOTAL        "},
        {u"MONTANT DE LA FACTURE", u"TOTAL                "},
        {u"DE VOTRE FACTURE", u"                "},
        {u"FACTURE DU", u"FACTURE   "},
        {u"SENTE FACTURE", u"SENTE       "},
        {u"TOTALTAXE", u"TOTAL TAXE"},
        {u" \u20AC", u"  "},
        {u" ?", u"  "},
    });
    // 31 to 33
    int totalht = -1;
    // The longest label comes first: the shorter one is contained in it and would leave a stray
    // TVA behind.
    t = remplace_si_a_droite(t, QStringLiteral("MONTANT NON SOUMIS A TVA"), QStringLiteral("TOTAL HT"), 24,
                             texte_total_du_scan, totalht);
    t = remplace_si_a_droite(t, QStringLiteral("MONTANT NON SOUMIS A"), QStringLiteral("TOTAL HT"), 20,
                             texte_total_du_scan, totalht);
    t = remplace_si_a_droite(t, QStringLiteral("MONTANT SOUMIS A TVA"), QStringLiteral("COTISATION"), 20,
                             texte_total_du_scan, totalht);
    // 34
    t.replace(QStringLiteral(" FICS "), QStringLiteral(" RCS "));
    return t;
}

// --- Analyser ---------------------------------------------------------------

analyseur_page::analyseur_page()
    : modele_choix(&choix::modele::installe()), yrow1(taille_texte_de_recherche + 1, 0),
      yrow(taille_texte_de_recherche + 1, 0)
{
}

// Returns false only when the source fails to read. No source or no page is a success with an
// empty table, and a failed read leaves the table empty too, never holding the previous page.
bool analyseur_page::recharge_elements(QString *erreur)
{
    table_element.clear();
    if (!source || !page.presente)
        return true;
    QVector<element_page> lus;
    if (!source->elements(page.ID_BATCH, page.Page_BATCH, lus, erreur))
        return false;
    // construit_cellules reads the characters in this order. The stable sort keeps elements with
    // the same number in the order the source gave them.
    std::stable_sort(lus.begin(), lus.end(),
                     [](const element_page &a, const element_page &b) { return a.ID_nbre < b.ID_nbre; });
    table_element = std::move(lus);
    return true;
}

// Without a source the company fields keep their present values. The period read here is the one
// that document dates are checked against.
void analyseur_page::charge_societe()
{
    if (!source_dossier)
        return;
    const societe_analyse s = source_dossier->societe();
    siren_societe = s.SIREN;
    sirens_societe = sirens_de_societe(s);
    per_debut = s.PER_DEBUT;
    per_fin = s.PER_FIN;
}

// --- Units ----------------------------------------------------------------

int analyseur_page::resolution_page()
{
    // A shared resolution, when set, is used in place of the analyser's own; the page's resolution
    // is passed along, or 0 without a page. The pixel conversions below go through here, so they
    // agree on one scale.
    return unites::resolution_page(resolution_partagee ? *resolution_partagee : document_resolution,
                                   page.presente ? page.Resolution_PPP : 0);
}

int analyseur_page::pixel_en_dixmm(int x)
{
    return unites::pixel_en_dixmm(x, resolution_page());
}

int analyseur_page::pixel_en_mm(int x)
{
    return unites::pixel_en_mm(x, resolution_page());
}

int analyseur_page::pixel_en_mm_bis(int x)
{
    return unites::pixel_en_mm_bis(x, resolution_page());
}

int analyseur_page::mm_en_pixel(int x)
{
    return unites::mm_en_pixel(x, resolution_page());
}

int analyseur_page::enmm(int x)
{
    return unites::enmm(x);
}

// --- Words, corrections ---------------------------------------------------

QString analyseur_page::type_mot(const QString &) const
{
    // Each word gets type A, so in ajoute_cellule the wider joining gap is open to every word that
    // follows a cell on the same row.
    return QStringLiteral("A");
}

// Corrections are applied one after the other, each to the result of the previous ones and each to
// the first occurrence only.
QString analyseur_page::corrige_texte_ocr(const QString &texte) const
{
    if (texte.isEmpty())
        return QString();
    QString t = texte;
    for (const correction_ocr &c : corrections) {
        // An empty word never matches.
        if (c.Mot_a_corriger.isEmpty())
            continue;
        // The line-start test respects case although the search below does not. Once it has
        // passed, that search finds the word at position 0.
        if (c.Debut_ligne && !t.startsWith(c.Mot_a_corriger, Qt::CaseSensitive))
            continue;
        const qsizetype p = t.indexOf(c.Mot_a_corriger, 0, Qt::CaseInsensitive);
        if (p >= 0)
            t.replace(p, c.Mot_a_corriger.size(), c.Correction);
    }
    return t;
}

// --- Cells ------------------------------------------------------------------

void analyseur_page::reinitialise_cellules()
{
    // Rows count from 1, which leaves 0 free to mean "none" in corpsdebut, corpsfin and the limits
    // used by classe_lignes.
    nrow = 1;
    oldx = minx = minxpixel = pix = olddimension_char = oldy = 0;
    xword.clear();
    oldtype.clear();
    debut_ligne = false;
    cellules_ligne.clear();
}

// Removes marks printed before the first letter or digit of a line, such as the dash of "- Total".
// It sets their Xpixel to 0, which construit_cellules reads as "raw text only". This changes
// table_element itself and must run before the cells are built. The search starts at a line
// return, so the first line of the page is left as it is.
void analyseur_page::ecarte_debuts_de_ligne()
{
    bool debut = false;
    for (element_page &e : table_element) {
        if (e.ID_nbre >= 40000)
            continue;
        const int code = e.item_final();
        if (code == 13) {
            debut = true;
        } else if (code != 32 && e.Xpixel != 0) {
            int lu = code & 0xFFFF;
            if (lu >= 'a' && lu <= 'z')
                lu -= 32;
            // The first letter or digit ends the search for that line; later marks on the line are
            // kept. Only ASCII counts, so a leading accented letter is dropped as well.
            if (debut && !est_lettre_ou_chiffre_ascii(lu))
                e.Xpixel = 0;
            else
                debut = false;
        }
    }
}

// Walks the characters once: a return (13) closes the row, a blank (32) closes the word, and other
// characters extend the word. The raw text is collected alongside from every character, while
// cells take only those with an Xpixel other than 0.
void analyseur_page::construit_cellules()
{
    Memobrut.clear();
    tablecells.clear();
    reinitialise_cellules();
    QString ligne_brute;
    resolution_page();
    ecarte_debuts_de_ligne();

    for (element_page &e : table_element) {
        const int code = e.item_final();
        const QChar c(char16_t(code & 0xFFFF));
        if (code == 13) {
            Memobrut << ligne_brute;
            ligne_brute.clear();
        } else {
            ligne_brute += c;
        }
        // Elements numbered 40000 and above contribute to the raw text but never to cells.
        if (e.ID_nbre >= 40000)
            continue;
        if (code == 13) {
            debut_ligne = true;
            // The last word is closed before nrow goes up, otherwise it would land on the next
            // row. Positions and the edge index are then cleared so that no word joins a cell of
            // the row above.
            ajoute_cellule();
            ++nrow;
            oldx = oldy = pix = minx = minxpixel = olddimension_char = 0;
            oldtype.clear();
            cellules_ligne.clear();
        } else if (code == 32) {
            // Blanks before the first placed character of a row would only create empty cells.
            if (!debut_ligne)
                ajoute_cellule();
        } else {
            QChar lu = c;
            // Only the first placed character after a return becomes a capital, since debut_ligne
            // falls just below.
            if (e.Xpixel != 0 && debut_ligne && lu >= u'a' && lu <= u'z')
                lu = QChar(lu.unicode() - 32);
            if (e.Xpixel != 0) {
                debut_ligne = false;
                oldx = pixel_en_dixmm(e.Xpixel);
                olddimension_char = pixel_en_dixmm(e.Xdim);
                // A character without a height keeps the last height known on the row.
                if (e.Ypixel > 0)
                    oldy = e.Ypixel;
                // The left edge of a word comes from its first character; the right edge follows
                // the latest one.
                if (xword.isEmpty()) {
                    minx = pixel_en_dixmm(e.Xpixel);
                    minxpixel = e.Xpixel;
                }
                xword += lu;
            }
        }
    }
    // Closes the last word when the page does not end with a return.
    ajoute_cellule();
    // Rows are then built left to right. The sort moves cells, so the indexes in cellules_ligne
    // hold only before this point.
    std::stable_sort(tablecells.begin(), tablecells.end(), [](const cellule_page &a, const cellule_page &b) {
        if (a.ID_LIGNE != b.ID_LIGNE)
            return a.ID_LIGNE < b.ID_LIGNE;
        return a.Xmini_dixmm < b.Xmini_dixmm;
    });
    // The text after the last return is kept as a line of its own, even when empty.
    Memobrut << ligne_brute;
    if (observateur)
        observateur->texte_brut(Memobrut);
}

void analyseur_page::ajoute_cellule()
{
    // pix still holds the right edge of the previous word. Example in tenths of a millimetre: with
    // an edge at 500, a word from 520 to 600 has a gap of 20 and joins that cell; a next word
    // starting at 640 has a gap of 40 and opens a new cell.
    const int a = pix;
    // Edges of characters far outside the page must not overflow.
    const int droite = int(std::clamp<qint64>(qint64(oldx) + olddimension_char, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
    pix = droite;
    const qint64 ecart = qint64(minx) - a;
    const QString type = type_mot(xword);
    // A gap under 1.2 mm joins always, one under 3 mm only between two words of type A. Putting
    // the old edge back into pix is what makes the lookup below find the cell to extend.
    if (ecart < 12 || (ecart < 30 && oldtype == QLatin1String("A") && type == QLatin1String("A") && minx > 10))
        pix = a;

    // cellules_ligne maps a right edge to an index in tablecells, for the current row only. When
    // the word was not joined, pix is its own right edge, so a cell ending at exactly the same
    // place is extended too.
    const auto trouve = cellules_ligne.constFind(pix);
    if (trouve != cellules_ligne.constEnd()) {
        const int i = trouve.value();
        cellule_page &cel = tablecells[i];
        if (cel.ID_COL_dixmm != droite) {
            // The entry is removed only if it belongs to this cell, since another cell may own the
            // same edge. Likewise an edge already present is not overwritten: the first owner
            // keeps it.
            if (cellules_ligne.value(cel.ID_COL_dixmm, -1) == i)
                cellules_ligne.remove(cel.ID_COL_dixmm);
            if (!cellules_ligne.contains(droite))
                cellules_ligne.insert(droite, i);
        }
        cel.ID_COL_dixmm = droite;
        cel.Xmaxi_dixmm = droite;
        // The text is cut at 250 characters, yet the right edge still grows, so later words keep
        // joining by position.
        cel.texte = (cel.texte + u' ' + xword).left(largeur_texte_cellule);
        cel.Type_cell = type_mot(cel.texte);
        cel.Partie.clear();
        oldtype = cel.Type_cell;
    } else {
        cellule_page cel;
        cel.Resolution = page.Resolution_PPP;
        cel.ID_COL_dixmm = droite;
        cel.Xmini_dixmm = minx;
        cel.Xpixel = minxpixel;
        cel.Xmaxi_dixmm = droite;
        cel.Ypixel = oldy;
        cel.Type_cell = type;
        cel.Partie.clear();
        oldtype = cel.Type_cell;
        cel.texte = xword.left(largeur_texte_cellule);
        cel.ID_LIGNE = nrow;
        tablecells << cel;
        if (!cellules_ligne.contains(droite))
            cellules_ligne.insert(droite, int(tablecells.size()) - 1);
    }
    xword.clear();
    minx = 0;
    minxpixel = 0;
    // The next call measures its gap from here, whether this word was joined or not.
    pix = droite;
}

// --- Rows -----------------------------------------------------------------

QString analyseur_page::place_texte_cellule(const QString &texte, int x)
{
    // One character stands for 1.3 mm: x = 650 gives column 50 before rounding. Text already past
    // the column is returned unpadded, and the next cell then follows it directly.
    const double v = x / 13.0;
    // The row text holds 255 characters: a column beyond it pads no further.
    const int colonne = std::min(unites::tronque_arrondi(v, 0.78), largeur_texte_ligne);
    if (colonne > texte.size())
        return texte.leftJustified(colonne, u' ');
    return texte;
}

namespace {

// The count of the row that a cell of this word type raises.
int &compte_du_type(ligne_page &r, const QString &type)
{
    // Whatever is not D, N or R falls to the alphabetic count, so the callers first check that the
    // type is one of the four known ones.
    if (type == QLatin1String("D"))
        return r.nbre_date;
    if (type == QLatin1String("N"))
        return r.nbre_nombre;
    if (type == QLatin1String("R"))
        return r.nbre_reference;
    return r.nbre_alpha;
}

}  // namespace

// Joins the cells of each row into one text whose character positions mirror the positions on the
// page. It needs the cells sorted by row and left edge, because place_texte_cellule can only pad
// to the right.
void analyseur_page::construit_lignes()
{
    tablerow.clear();
    // Row number to index in tablerow, which differ as soon as a row is left out.
    QHash<int, int> index;
    for (const cellule_page &cel : tablecells) {
        // Blank cells leave no trace, so a row of nothing else is missing from tablerow and row
        // numbers can have gaps.
        if (cel.texte.trimmed().isEmpty())
            continue;
        // Corrected before it is placed, so a change of length does not shift the start of the
        // following cell as long as there is room.
        const QString corrige = corrige_texte_ocr(cel.texte);
        const auto trouve = index.constFind(cel.ID_LIGNE);
        if (trouve == index.constEnd()) {
            ligne_page r;
            r.texte = (place_texte_cellule(QString(), cel.Xmini_dixmm) + corrige).left(largeur_texte_ligne);
            r.xmini = cel.Xmini_dixmm;
            r.xmaxi = cel.Xmaxi_dixmm;
            r.nbre_col = 1;
            if (cel.Type_cell == QLatin1String("A") || cel.Type_cell == QLatin1String("D")
                || cel.Type_cell == QLatin1String("N") || cel.Type_cell == QLatin1String("R"))
                ++compte_du_type(r, cel.Type_cell);
            r.row = cel.ID_LIGNE;
            // Tenths of a millimetre to whole millimetres, decimals cut: 1234 gives 123.
            r.X_mini_en_MM = r.xmini / 10;
            r.X_maxi_en_MM = r.xmaxi / 10;
            r.xpixel = cel.Xpixel;
            r.ypixel = cel.Ypixel;
            if (cel.Ypixel > 0) {
                r.y = cel.Ypixel;
                r.Y_en_MM = pixel_en_mm_bis(r.y);
            }
            index.insert(cel.ID_LIGNE, int(tablerow.size()));
            tablerow << r;
        } else {
            ligne_page &r = tablerow[trouve.value()];
            r.texte = (place_texte_cellule(r.texte, cel.Xmini_dixmm) + corrige).left(largeur_texte_ligne);
            r.xmini = std::min(r.xmini, cel.Xmini_dixmm);
            r.xpixel = std::min(r.xpixel, cel.Xpixel);
            r.xmaxi = std::max(r.xmaxi, cel.Xmaxi_dixmm);
            if (cel.Type_cell == QLatin1String("A") || cel.Type_cell == QLatin1String("D")
                || cel.Type_cell == QLatin1String("N") || cel.Type_cell == QLatin1String("R"))
                ++compte_du_type(r, cel.Type_cell);
            // The last cell with a known height sets the height of the row; the position rules for
            // header and footer use this value.
            if (cel.Ypixel > 0) {
                r.y = cel.Ypixel;
                r.Y_en_MM = pixel_en_mm_bis(r.y);
            } else {
                r.ypixel = cel.Ypixel;
            }
            ++r.nbre_col;
            r.X_mini_en_MM = r.xmini / 10;
            r.X_maxi_en_MM = r.xmaxi / 10;
        }
    }
    // classe_lignes and the choice of the last body row in analyse_page rely on ascending row
    // numbers.
    std::stable_sort(tablerow.begin(), tablerow.end(),
                     [](const ligne_page &a, const ligne_page &b) { return a.row < b.row; });
}

// Recognises the row of column titles by counting known words; two are enough. "Réf Désignation
// Qté PU" scores 4. A match also records the height and sets entete_trouvee, so at most one row
// per page is accepted until analyse_page clears the flag.
QString analyseur_page::est_entete_corps(const QString &texte, double ymm)
{
    if (entete_trouvee)
        return QString();
    const QString t = forme_mot_cle(texte);
    int n = 0;
    if (contient(t, QStringLiteral("REF")))
        ++n;
    // GENCODE contains CODE, so the exclusion keeps one title from counting twice and passing
    // alone.
    if (contient(t, QStringLiteral("CODE")) && !contient(t, QStringLiteral("GENCOD")))
        ++n;
    for (const char *mot : {"QUANTIT", "LIBELL", "DESIGNAT", "PU", "PRIXUNI", "GENCOD", "QTE"})
        if (contient(t, QString::fromLatin1(mot)))
            ++n;
    if (n < 2)
        return QString();
    postionenteteenmm = ymm;
    entete_trouvee = true;
    return QStringLiteral("R");
}

namespace {

// A rule holds when any one of the three lists of words is satisfied and no excluded word is
// present.
struct regle_bas_de_page {
    QStringList un_de;      // the row holds one of these
    QStringList tous;       // ... or all of these (when not empty)
    QStringList tous2;      // ... or all of these (when not empty)
    QStringList aucun_de;   // and none of these
};

const QVector<regle_bas_de_page> &regles_bas_de_page()
{
    // These words are typical of column titles: without them a title row ending in "TOTAL HT"
    // would be taken for the start of the footer.
    static const QStringList exclus_1 = {"ARTICL", "QUANTIT", "QTE", "PU", "PRIXUNI", "CARTO"};
    // Words match as parts of the glued row, so THT also catches MONTANT HT. An excluded word
    // blocks only its own rule: a row with ARTICLE and MONTANT fails the first ones but can still
    // pass the MONTANT rule. All rules give the same answer, so their order is free.
    static const QVector<regle_bas_de_page> regles = {
        {{"TOTALHT"}, {}, {}, exclus_1},
        {{"THT"}, {}, {}, exclus_1},
        {{"TOTALTVA"}, {}, {}, {"ARTICL", "QUANTIT", "QTE", "PU", "PRIXUNI", "REF", "CARTO"}},
        {{"TOTALTAXE"}, {}, {}, exclus_1},
        {{"TTC"}, {}, {}, {"PVTTC", "ARTICL", "QUANTIT", "QTE", "PU", "PRIXUNI", "CARTO"}},
        {{"CLAUSEDERESERV"}, {}, {}, {}},
        {{"MONTANT"}, {}, {}, {"QUANTIT", "QTE", "PU", "REF", "PRIXUNI", "CARTO", "SOIT"}},
        {{"BASETVA", "BASESTVA", "BASESHT", "CODETVA", "CODESTVA", "TOTAUX", "REMARQUE", "PAIEMENT", "TXTVA",
          "REGLEMENT", "RGLEMENT", "SIGNATURE"},
         {"JOURS", "MOIS"},
         {"RESERVE", "PROPRIETE"},
         {"QUANTIT", "QTE", "PU", "REF", "CARTO", "PRIXUNI"}},
    };
    return regles;
}

bool tous_presents(const QString &t, const QStringList &mots)
{
    // An empty list means the condition is not used. Without this test it would count as fulfilled
    // and a rule without such a list would accept every row.
    if (mots.isEmpty())
        return false;
    for (const QString &m : mots)
        if (!contient(t, m))
            return false;
    return true;
}

// An empty list gives false, so a rule with no excluded words excludes nothing.
bool un_present(const QString &t, const QStringList &mots)
{
    for (const QString &m : mots)
        if (contient(t, m))
            return true;
    return false;
}

}  // namespace

QString analyseur_page::est_bas_de_page(const QString &texte, double ymm)
{
    // A footer needs a header above it and is accepted once per page; this also keeps totals
    // printed above the body from closing it.
    if (corpsdebut == 0 || !entete_trouvee || bas_de_page_trouve)
        return QString();
    const QString t = forme_mot_cle(texte);
    for (const regle_bas_de_page &r : regles_bas_de_page()) {
        const bool present = un_present(t, r.un_de) || tous_presents(t, r.tous) || tous_presents(t, r.tous2);
        if (present && !un_present(t, r.aucun_de)) {
            positionbasdepageenmm = ymm;
            bas_de_page_trouve = true;
            return QStringLiteral("B");
        }
    }
    return QString();
}

// Finds the body rows. Pass 0 looks for column titles and footer words. Pass 1 runs only when no
// titles were found and uses the row limits that pass 0 took from the cell counts, so it depends
// on pass 0 having run first.
void analyseur_page::classe_lignes(int passe)
{
    if (passe == 0) {
        vlinecorps.clear();
        nbvlinecorps = 0;
        lecorpspourraitdebuterla = 0;
        lecorpspourraitfinirla = 0;
        postionenteteenmm = 0;
        positionbasdepageenmm = 0;
        for (const ligne_page &r : tablerow) {
            // More than seven cells marks a row as part of a table; the first and the last such
            // row bound the likely body.
            if (r.nbre_col > 7) {
                lecorpspourraitfinirla = r.row;
                if (lecorpspourraitdebuterla == 0)
                    lecorpspourraitdebuterla = r.row;
            }
        }
        // The footer is assumed on the row after the last wide one. Wide rows 12 to 30 give limits
        // 12 and 31, and pass 1 then sets the body to rows 13 to 30.
        if (lecorpspourraitfinirla > 0)
            ++lecorpspourraitfinirla;
    }
    corpsdebut = 0;
    corpsfin = 0;
    for (ligne_page &r : tablerow) {
        // No row has number 0, so without any wide row this never matches. entete_trouvee stays
        // false here, and est_bas_de_page therefore finds nothing in this pass: only the row limit
        // can close the body.
        if (passe == 1 && r.row == lecorpspourraitdebuterla) {
            r.type = QStringLiteral("R");
            r.partie = QStringLiteral("Corps");
            postionenteteenmm = r.Y_en_MM;
            corpsdebut = r.row + 1;
        } else if (est_entete_corps(r.texte, r.Y_en_MM) == QLatin1String("R")) {
            r.type = QStringLiteral("R");
            r.partie = QStringLiteral("Entete");
            corpsdebut = r.row + 1;
        }
        // The title row itself is tested for footer words too, since corpsdebut has just been set;
        // the excluded words of the rules are what keep it out.
        if (corpsdebut > 0) {
            bool ouvre = false;
            if (passe == 1 && r.row == lecorpspourraitfinirla) {
                positionbasdepageenmm = r.Y_en_MM;
                ouvre = true;
            } else {
                ouvre = est_bas_de_page(r.texte, r.Y_en_MM) == QLatin1String("B");
            }
            if (ouvre) {
                r.partie = QStringLiteral("Bas de page");
                r.type = QStringLiteral("B");
                corpsfin = r.row - 1;
            }
        }
    }
}

// Reloads the ruled lines of the page. The list is emptied first, so a failed read leaves no
// rules; without a source or a page the result is an empty list and true.
bool analyseur_page::recharge_regles(QString *erreur)
{
    vline.clear();
    nbvline = 0;
    if (!source || !page.presente)
        return true;
    QVector<regle_page> lues;
    if (!source->regles(page.ID_BATCH, page.Page_BATCH, lues, erreur))
        return false;
    for (const regle_page &l : lues) {
        if (nbvline >= max_regles)
            break;  // more rules than a page can hold: the excess is ignored
        regle_page r;
        // Slots 0 to 3 and 9 to 12 are copied, and slots 5 to 8 receive slots 0 to 3 converted to
        // millimetres: v[7] comes from v[2] and v[8] from v[3].
        for (int i = 0; i < 4; ++i) {
            r.v[i] = l.v[i];
            r.v[9 + i] = l.v[9 + i];
            r.v[5 + i] = pixel_en_mm(l.v[i]);
        }
        r.v[4] = 0;
        vline << r;
        ++nbvline;
    }
    return true;
}

void analyseur_page::charge_regles_corps(bool edition)
{
    vlinecorps.clear();
    nbvlinecorps = 0;
    // In edition the rules already held are used as they are, which is why analyse_page does not
    // clear them in that mode.
    if (!edition && nbvline == 0)
        recharge_regles();
    // A height of 0 means not found; without both limits no rule is assigned to the body.
    if (postionenteteenmm != 0 && positionbasdepageenmm != 0 && nbvline > 0) {
        for (int i = 0; i < nbvline && i < vline.size(); ++i) {
            const regle_page &r = vline[i];
            // Keeps a rule whose span from v[7] to v[8] overlaps the body. With limits 90 and 220,
            // a rule from 80 to 100 is kept and one from 230 to 240 is not.
            if (r.v[8] > postionenteteenmm && r.v[7] < positionbasdepageenmm && nbvlinecorps < max_regles) {
                vlinecorps << r;
                ++nbvlinecorps;
            }
        }
    }
}

// Returns "E" when the row holds all the key words of the start zone. A top margin above 0
// switches the key words off.
QString analyseur_page::ligne_debut_corps(const QString &texte) const
{
    // The loop accepts a row unless a word is missing, so an empty list would accept every row;
    // blank key-word text leaves here first.
    if (marge_haute > 0 || editmotsclesdebut.trimmed().isEmpty())
        return QString();
    const QString t = forme_mot_cle(texte);
    for (const QString &m : debut_zone_corps)
        if (!contient(t, forme_mot_cle(m)))
            return QString();
    return QStringLiteral("E");
}

// Same test for the end zone, answering "B", but no margin switches it off.
QString analyseur_page::ligne_fin_corps(const QString &texte) const
{
    if (editmotsclesfin.trimmed().isEmpty())
        return QString();
    const QString t = forme_mot_cle(texte);
    for (const QString &m : fin_zone_corps)
        if (!contient(t, forme_mot_cle(m)))
            return QString();
    return QStringLiteral("B");
}

// --- Search texts -------------------------------------------------------------

QString analyseur_page::analyse_lignes_tva(const QString &texte) const
{
    // Reads the whole-page text from the member, so that text must be complete before the first
    // row is normalised.
    return normalise_ligne_tva(texte, texte_total_du_scan);
}

// Builds the texts the field searches read: the whole page, one normalised line per row with its
// zone flags, and the header and footer joined. It needs the body limits from classe_lignes and
// counters that the caller has set to 0.
void analyseur_page::prepare_texte_recherche()
{
    texte_total_du_scan.clear();
    std::fill(yrow1.begin(), yrow1.end(), 0);
    for (rtexte_recherche &l : texte_de_recherche)
        l = rtexte_recherche();

    // The lines are joined with no separator added here, so key words are searched across line
    // ends.
    for (const QString &l : std::as_const(Memobrut))
        texte_total_du_scan += sans_accents(l, true);
    texte_total_du_scan.replace(u',', u'.');
    Memo1.clear();

    for (const ligne_page &r : std::as_const(tablerow)) {
        // The counter rises before use: the first row goes to entry 1 and entry 0 stays empty.
        ++nbre_lignes_recherche;
        // Rows from the 400th on get no search line but still feed the texts and the body count
        // below.
        if (nbre_lignes_recherche < 400 && nbre_lignes_recherche < texte_de_recherche.size()) {
            rtexte_recherche &s = texte_de_recherche[nbre_lignes_recherche];
            s.corps = true;
            s.yposmm = r.Y_en_MM;
            s.libelle = analyse_lignes_tva(sans_accents_simple(corrige_texte_ocr(r.texte), true));
            Memo1 << QString::number(r.Y_en_MM, 'f', 0).trimmed().leftJustified(4, u' ') + QStringLiteral("- ")
                         + s.libelle;
            // With corpsfin at 0 every row passes this test, so a page without a body has no body
            // lines.
            if (r.row > corpsfin) {
                s.bas_de_page = true;
                s.corps = false;
            }
            if (corpsdebut > 1 && r.row < corpsdebut) {
                s.entete = true;
                s.corps = false;
            }
            // When no body was found, each row counts as header and footer at once, so a search
            // limited to either zone still sees the whole page.
            if (corpsdebut + corpsfin == 0) {
                s.entete = true;
                s.bas_de_page = true;
            }
            s.ligne = r.row;
        }
        // The title row, numbered corpsdebut - 1, belongs to the header text. Without a body every
        // row goes in here.
        if (r.row < corpsdebut || corpsdebut == 0)
            texte_brut += r.texte.toUpper();
        if (r.row >= corpsdebut && r.row <= corpsfin) {
            ++nbre_lignes_corps;
            if (nbre_lignes_corps < 400 && nbre_lignes_corps < yrow1.size())
                yrow1[nbre_lignes_corps] = r.ypixel;
            // Keeps the leftmost start among body rows of three cells or more; narrower rows say
            // little about the table's edge. 0 means not set yet.
            if (r.nbre_col > 2 && (r.xpixel < tmarge_gauche || tmarge_gauche == 0))
                tmarge_gauche = r.xpixel;
        }
        if (r.row > corpsfin || corpsfin == 0) {
            bastext += r.texte;
            basnet = sans_accents(filtre_libelle(r.texte), true);
        }
    }
    // The body is left out, so words in article descriptions do not trigger the tests on these
    // texts.
    texte_net = filtre_libelle(texte_brut);
    texte_pour_recherche = corrige_lettres_ocr(texte_net + filtre_libelle(bastext));
    if (observateur)
        observateur->lignes_recherche(Memo1);
}

bool analyseur_page::controle_periode(const QString &date) const
{
    // The leading :: is needed: inside the class the member's name hides the free function.
    return ::controle_periode(date, per_debut, per_fin);
}

// --- The run ----------------------------------------------------------------

const resultat_page &analyseur_page::analyse_page(bool edition)
{
    // Every run starts with empty result fields: nothing of the previous
    // page is carried over when a search finds nothing.
    efface_resultats();
    resultat = resultat_page();
    // Starts from the stored values of the page, so fields for which nothing is found keep them
    // and a second pass has something to compare with.
    resultat.ligne = page.ligne;
    edition_ouverte = false;
    rcell = record_cell();
    avoir_titre = false;
    // A TVA zone of the previous page does not count for this one.
    jai_affecte_la_tva = false;
    lht_recherche = 0;
    erreur_fournisseur.clear();
    erreur_fournisseur_signalee.clear();
    corrections = source_filtres ? source_filtres->corrections() : QVector<correction_ocr>();

    // The default cursor comes back also when a stage fails.
    struct curseur {
        // The destructor restores the cursor on every way out, exceptions included, but only if
        // the last call left it waiting.
        observateur_analyse *o;
        bool attente = false;
        void pose(bool a)
        {
            attente = a;
            if (o)
                o->curseur_attente(a);
        }
        ~curseur()
        {
            if (attente && o)
                o->curseur_attente(false);
        }
    } curseur_page{observateur};

    // 1.
    construit_cellules();
    // 2.
    tablerow.clear();
    curseur_page.pose(true);
    for (rtexte_recherche &l : texte_de_recherche)
        l = rtexte_recherche();
    if (!edition) {
        vline.clear();
        vlinecorps.clear();
        nbvline = 0;
        nbvlinecorps = 0;
    }
    init_modele();
    tablecol.clear();
    tablecol_courant = -1;
    tabledetail.clear();
    rowdebutcorps = rowfincorps = rowsoldefin = rowdebutcorpspixel = rowfincorpspixel = 0;
    // These two flags must fall before classe_lignes runs: est_entete_corps gives up at once while
    // a header counts as found.
    entete_trouvee = false;
    bas_de_page_trouve = false;
    texte_brut.clear();
    texte_net.clear();
    bastext.clear();
    basnet.clear();
    texte_total_du_scan.clear();
    texte_pour_recherche.clear();
    corpsdebut = corpsfin = 0;
    // 3.
    construit_lignes();
    // 4.
    classe_lignes(0);
    // The second pass is a fallback for pages without readable column titles.
    if (!entete_trouvee)
        classe_lignes(1);
    // A header without a footer lets the body run to the last row. This also covers a limit from
    // pass 1 that fell on a row left out of tablerow.
    if (corpsfin == 0 && corpsdebut != 0 && !tablerow.isEmpty())
        corpsfin = tablerow.last().row;
    // 5.
    charge_regles_corps(edition);
    // 6.
    tmarge_gauche = 0;
    // prepare_texte_recherche only adds to these counters, so they have to start at 0 here.
    nbre_lignes_corps = 0;
    nbre_lignes_recherche = 0;
    // 7.
    prepare_texte_recherche();
    // 8.
    cherche_champs_document(*this);
    // Keeps the total before tax as the search left it, before the choice among candidates runs.
    lht_recherche = lht;
    candidats::propose_et_choisit(*this);
    // 9. to 11.
    etapes_edition(edition);
    // 12.
    curseur_page.pose(false);
    // 13.
    if (resultat.ligne.REF_fournisseur.isEmpty()) {
        // The supplier can be set by etapes_edition, so the model is chosen only after it; without
        // a supplier the model is reset.
        init_modele();
    } else {
        chargons_modele(0, resultat.ligne.REF_fournisseur);
        if (lsiret2.isEmpty())
            lsiret2 = lsiret;
    }
    // 14.
    yrow = yrow1;
    // yrow and the two body limits are handed to the body stage and must be set before
    // analyse_corps.
    rowfincorps = corpsfin;
    rowdebutcorps = corpsdebut;
    // 15.
    if (options.corps && !options.fond) {
        curseur_page.pose(true);
        analyse_corps(edition);
        curseur_page.pose(false);
    }
    // The reference is to a member that the next run overwrites: a caller who needs the result
    // longer has to copy it.
    return resultat;
}

// Applies the found fields to the result line, in an order that matters: merge with stored values,
// sign of a credit note, totals, date and reference, supplier, and last the supplier's zones.
// Outside edition, or without a page, it leaves the line unchanged.
void analyseur_page::etapes_edition(bool edition)
{
    valeurs_page &l = resultat.ligne;
    // 9.
    if (edition && page.presente && page.etat == etat_ligne_page::consultation) {
        edition_ouverte = true;
        // Continuation pages and nearly empty pages are taken out of accounting; the second test
        // only looks at lines still marked "O".
        if (est_page_de_suite(texte_total_du_scan))
            l.autorise_compta = QStringLiteral("N");
        if (l.autorise_compta == QLatin1String("O") && est_page_presque_vide(texte_total_du_scan))
            l.autorise_compta = QStringLiteral("N");
    }
    // 10.
    maj_tablecol = false;
    // 11.
    if (!edition || !page.presente)
        return;
    // Set for each page analysed in edition, also when the page state did not allow opening;
    // edition_ouverte tells the two apart.
    resultat.ecrit = true;
    resultat.edition_ouverte = edition_ouverte;
    // 11.1
    const QStringList exclus{QStringLiteral("MERCI"), QStringLiteral("CHOISI"), QStringLiteral("PRIS")};
    // The two longer spellings are tried only if the cell found before has blank text.
    rcell = cherche_cellule_mot_cle(QStringLiteral("AVOIR"), exclus, 130.0);
    if (rcell.texte.trimmed().isEmpty())
        rcell = cherche_cellule_mot_cle(QStringLiteral("AVOIR N°"), exclus, 130.0);
    if (rcell.texte.trimmed().isEmpty())
        rcell = cherche_cellule_mot_cle(QStringLiteral("AVOIR N"), exclus, 130.0);
    // 11.2
    if (cest_le_deuxieme_passage) {
        // The fields go through a local structure so that the free rule function can change them,
        // and are copied back afterwards. This happens before the sign is set, so the stored
        // totals taken over are made negative too.
        champs_trouves c{lsiret, lfacture, ldate, lht, ltva, lttc};
        regles_deuxieme_passage(l, c, per_debut, per_fin);
        lsiret = c.lsiret;
        lfacture = c.lfacture;
        ldate = c.ldate;
        lht = c.lht;
        ltva = c.ltva;
        lttc = c.lttc;
    }
    // 11.3
    if (est_texte_avoir(rcell.texte) || avoir_titre) {
        resultat.avoir = true;
        // Taking the absolute value first makes the step repeatable: both 120 and -120 become
        // -120.
        lttc = -std::fabs(lttc);
        lht = -std::fabs(lht);
        ltva = -std::fabs(ltva);
        // 0 stays 0 (never -0)
        if (lttc == 0)
            lttc = 0;
        if (lht == 0)
            lht = 0;
        if (ltva == 0)
            ltva = 0;
        l.option1 = QStringLiteral("AV");
    }
    // 11.4
    if (est_avis_prelevement(texte_pour_recherche)) {
        // A direct-debit notice keeps its former totals, and "NO EXP" exempts it from erreur_tva.
        // It also replaces an "AV" set just above.
        resultat.avis_prelevement = true;
        l.option1 = QStringLiteral("NO EXP");
    } else {
        l.Total_TTC = lttc;
        l.Total_HT = lht;
        l.Total_TVA = ltva;
    }
    // 11.5
    if (!ldate.isEmpty())
        l.Date_document = ldate;
    // An empty find never erases the stored reference; the date follows the same rule.
    if (!lfacture.isEmpty())
        l.REF_document = lfacture;
    // 11.6
    if (lsiret.isEmpty())
        lsiret = recherche_fournisseur_par_mot_cle(texte_total_du_scan);
    // The key-word search is used first when no number was found, and again below when the number
    // has no known name. If the second search finds nothing, the line keeps the earlier number.
    if (!lsiret.isEmpty()) {
        l.REF_fournisseur = lsiret;
        if (l.Nom_fournisseur.isEmpty())
            l.Nom_fournisseur = cherche_fournisseur(l.REF_fournisseur);
        if (l.Nom_fournisseur.isEmpty()) {
            lsiret = recherche_fournisseur_par_mot_cle(texte_total_du_scan);
            if (!lsiret.isEmpty()) {
                l.REF_fournisseur = lsiret;
                l.Nom_fournisseur = cherche_fournisseur(l.REF_fournisseur);
            }
        }
    }
    // 11.7
    if (edition_ouverte) {
        // Zones are applied only for a supplier that can be looked up by number.
        if (!cherche_fournisseur(l.REF_fournisseur).isEmpty()) {
            // The copy has to be taken before the zones change the line, since pese_zones receives
            // the values from before and after.
            const valeurs_page avant = l;
            applique_zones_fournisseur(true);
            candidats::pese_zones(*this, avant);
        }
        affecte_tva();
        // Amounts that round to zero cents, such as 0.004, are stored as absent. It comes last
        // because the zones and affecte_tva may still set totals.
        for (std::optional<double> *t : {&l.Total_TTC, &l.Total_HT, &l.Total_TVA})
            if (t->has_value() && champs::centimes_arrondis(**t) == 0)
                t->reset();
    }
}
