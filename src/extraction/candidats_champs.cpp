// The candidates of a page's fields and their features.
//
// A page is read once into cells with their row, place, block, digits,
// amounts and dates; every candidate is then found where the page prints it
// and described by what stands there: the label beside or above it, the
// block, its form, and for the totals what their arithmetic says. Only
// general properties of invoices are described: label classes of a fixed
// vocabulary, places on the page, check digits, sums and VAT rates.
#include "candidats_champs.h"
#include "recherche_internes.h"

#include "analyseur_page.h"
#include "regles_anglais_tableaux.h"
#include "regles_reelles.h"
#include "Utools_identifiants.h"
#include "Utools_texte.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace candidats;
using regles_pages::montant_ecrit;

int nb_traits_candidat()
{
    return trait::nombre;
}

// --- The pool ---------------------------------------------------------------

namespace {

candidat_champ *trouve(QVector<candidat_champ> &pool, const candidat_champ &c)
{
    for (candidat_champ &x : pool) {
        if (x.champ != c.champ)
            continue;
        switch (c.champ) {
        case champ_candidat::totaux:
            if (std::llround(x.ht * 100) == std::llround(c.ht * 100)
                && std::llround(x.tva * 100) == std::llround(c.tva * 100)
                && std::llround(x.ttc * 100) == std::llround(c.ttc * 100))
                return &x;
            break;
        case champ_candidat::avoir:
            if (x.avoir == c.avoir)
                return &x;
            break;
        default:
            if (x.texte == c.texte)
                return &x;
        }
    }
    return nullptr;
}

void ajoute(QVector<candidat_champ> &pool, const candidat_champ &c, source_candidat s)
{
    if (candidat_champ *x = trouve(pool, c)) {
        x->sources |= 1u << s;
        return;
    }
    candidat_champ n = c;
    n.sources = 1u << s;
    pool.push_back(n);
}

}  // namespace

void candidats::propose_texte(QVector<candidat_champ> &pool, champ_candidat champ, const QString &texte,
                              source_candidat s)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return;
    candidat_champ c;
    c.champ = champ;
    c.texte = t;
    ajoute(pool, c, s);
}

void candidats::propose_totaux(QVector<candidat_champ> &pool, double ht, double tva, double ttc, source_candidat s)
{
    candidat_champ c;
    c.champ = champ_candidat::totaux;
    c.ht = std::fabs(ht);
    c.tva = std::fabs(tva);
    c.ttc = std::fabs(ttc);
    if (std::llround(c.ht * 100) == 0 && std::llround(c.ttc * 100) == 0 && std::llround(c.tva * 100) == 0)
        return;
    ajoute(pool, c, s);
}

void candidats::propose_avoir(QVector<candidat_champ> &pool, bool avoir, source_candidat s)
{
    candidat_champ c;
    c.champ = champ_candidat::avoir;
    c.avoir = avoir;
    ajoute(pool, c, s);
}

void candidats::refuse_texte(QVector<candidat_champ> &pool, champ_candidat champ, const QString &texte,
                             source_candidat s)
{
    for (candidat_champ &x : pool)
        if (x.champ == champ && x.texte == texte.trimmed())
            x.refus |= 1u << s;
}

// --- The label vocabulary -----------------------------------------------------

namespace {

struct libelle_motif {
    int classe;
    QRegularExpression motif;
    // A bare number sign ("N°", "No"): after another class's label it is
    // part of that label ("Commande n°").
    bool generique = false;
};

const QVector<libelle_motif> &vocabulaire()
{
    static const QVector<libelle_motif> v = [] {
        const auto e = [](const char *m) {
            return QRegularExpression(QStringLiteral("(?<![A-Z0-9])(?:") + QString::fromUtf8(m)
                                      + QStringLiteral(")(?![A-Z0-9])"));
        };
        return QVector<libelle_motif>{
            {lib_numero, e("(?:FACTURE|FACT|INVOICE|AVOIR|NOTE DE CREDIT|CREDIT NOTE|PIECE|DOCUMENT|TICKET|RECU|"
                           "RECEIPT|BORDEREAU|BULLETIN)(?: ?(?:N ?[^A-Z0-9 ]|NO|NUMERO|NUMBER|NUM|NR|#|REF))?|"
                           "(?:N ?[^A-Z0-9 ]|NUMERO|NUMBER|NO|NUM|#) ?(?:DE |D )?(?:LA )?(?:FACTURE|INVOICE|AVOIR|PIECE|"
                           "DOCUMENT|TICKET)")},
            {lib_numero, e("N ?[^A-Z0-9 :]|NUMERO|NUMBER|NO"), true},
            {lib_date, e("DATE(?: DE| D)?(?: LA)?(?: FACTURE| FACTURATION| EMISSION| DOCUMENT| PIECE| INVOICE| AVOIR)?|"
                         "INVOICE DATE|DATED|EMISE? LE|FAIT LE|LE|DU")},
            {lib_echeance, e("ECHEANCE|DATE LIMITE(?: DE PAIEMENT| DE REGLEMENT)?|DUE DATE|DATE D ?ECHEANCE|"
                             "PAYABLE (?:LE|AVANT|AU)|A PAYER AVANT|AVANT LE|PAYMENT DUE|"
                             "DATE DE (?:REGLEMENT|PAIEMENT)|EXPIRATION|VALIDITE|VALABLE")},
            {lib_commande, e("COMMANDE|CDE|ORDER(?: NO| NUMBER| DATE)?|PO|BON DE COMMANDE|PURCHASE ORDER")},
            {lib_livraison, e("LIVRAISON|BL|DELIVERY|EXPEDITION|SHIPPING|SHIP DATE|ENVOI|BON DE LIVRAISON")},
            {lib_client, e("CLIENT|CUSTOMER|CODE CLIENT|VOTRE REF(?:ERENCE)?|V ?REF|VOTRE N|REF(?:ERENCE)? CLIENT|"
                           "COMPTE|ACCOUNT|ADHERENT|CONTRAT|ABONNE|DOSSIER|AFFAIRE|CHANTIER|PROJET|SOCIETAIRE|"
                           "MEMBRE|LICENCE|CUSTOMER (?:NO|NUMBER|ID)")},
            {lib_ht, e("H ?T|HORS TAXES?|HORS TVA|SUBTOTAL|SUB TOTAL|SOUS ?TOTAL|NET HT|BASE(?: HT| IMPOSABLE)?|"
                       "EXCL(?:UDING)? (?:VAT|TAX)|TOTAL HT|MONTANT HT|TAXABLE|NET AMOUNT|TOTAL NET")},
            // A receipt's VAT row may glue its rate to the label ("TVA5,5",
            // "TVA20%").
            {lib_tva, e("T ?V ?A|VAT|TAX|TAXES|TPS|DONT TVA|MONTANT TVA|TOTAL TVA|(?:T ?V ?A|VAT)\\d{1,2}(?:[.,]\\d{1,2})? ?%?")},
            {lib_ttc, e("T ?T ?C|TOUTES TAXES(?: COMPRISES)?|TOTAL (?:TTC|GENERAL|FACTURE)|INCL(?:UDING)? (?:VAT|TAX)|"
                        "GRAND TOTAL|TOTAL AMOUNT|AMOUNT|MONTANT TTC")},
            {lib_net_a_payer, e("NET A PAYER|A PAYER|RESTE A PAYER|MONTANT DU|AMOUNT DUE|BALANCE DUE|TOTAL DUE|"
                                "TOTAL DU|SOLDE(?: DU| A PAYER)?|NET TO PAY|TO PAY|MONTANT A REGLER|A REGLER")},
            {lib_acompte, e("ACOMPTES?|ARRHES|DEPOSIT|AVANCE|PROVISION|DOWN PAYMENT")},
            {lib_deja_paye, e("(?:VERSEMENTS?|REGLEMENTS?|PAIEMENTS?|MONTANT|SOMME) RECUS?|PAYMENT RECEIVED|"
                              "DEJA (?:PAYE|REGLE|VERSE|ENCAISSE)|PAYE|REGLE|PAID|VERSEMENTS?|REGLEMENTS?|PAIEMENTS?|"
                              "ENCAISSE|PAYMENT")},
            {lib_identifiant, e("SIRET|SIREN|R ?C ?S|RM|IMMATRICULATION|REGISTRATION|APE|NAF|CAPITAL")},
            {lib_tva_intra, e("TVA INTRA(?:COMMUNAUTAIRE)?|N ?[^A-Z0-9 ]? ?(?:DE )?TVA|IDENTIFI[A-Z]* TVA|"
                              "VAT (?:NO|NUMBER|ID|REG)|NUMERO DE TVA|TVA FR|CODE TVA")},
            {lib_contact, e("TEL|TELEPHONE|FAX|PHONE|MOBILE|PORTABLE|GSM|E ?MAIL|MAIL|COURRIEL|WWW|HTTP|HTTPS")},
            {lib_banque, e("IBAN|BIC|RIB|SWIFT|BANQUE|BANK|DOMICILIATION|GUICHET|CLE RIB")},
            {lib_page, e("PAGE|FOLIO")},
            {lib_article, e("QUANTITE|QTE|QTY|QUANTITY|PRIX UNITAIRE|P ?U|UNIT PRICE|DESIGNATION|DESCRIPTION|"
                            "LIBELLE|ARTICLE|UNITE|PRIX|REF ARTICLE")},
            // The verb ("reconnaît avoir pris connaissance", "certifie avoir
            // reçu") names no credit note.
            {lib_avoir, e("(?<!RECONNAIT |RECONNAIS |RECONNAISSEZ |CERTIFIE |CERTIFIONS |DECLARE |DECLARONS |PEUT |"
                          "PEUVENT |DOIT |DOIVENT |SANS |APRES |POUR )AVOIR(?! (?:ETE|EU|PRIS|RECU|LU|FAIT|OBTENU|"
                          "ACCEPTE|PAYE|REGLE|SIGNE|VERIFIE|CONSTATE|DROIT|LIEU)(?![A-Z0-9]))|NOTE DE CREDIT|CREDIT NOTE|"
                          "REMBOURSEMENT")},
            {lib_total, e("TOTAL|MONTANT|TOTAUX")},
            {lib_remise, e("REMISE|ESCOMPTE|RABAIS|DISCOUNT|RISTOURNE")},
            {lib_acheteur, e("FACTURE A|FACTURER A|ADRESSE DE FACTURATION|LIVRE A|ADRESSE DE LIVRAISON|DESTINATAIRE|"
                             "BILL TO|SHIP TO|SOLD TO|INVOICE TO|ACHETEUR|BUYER|ADRESSE CLIENT")},
            // The invoice another document refers to ("Facture d'origine",
            // "N° de facture associée", "Sur facture n°"): it ends after the
            // number's label it holds, so it wins over it, number sign included.
            {lib_facture_liee,
             e("(?:(?:SUR|REF(?:ERENCE)?\\.?(?: DE(?: LA)?)?|AVOIR SUR|REMBOURSEMENT DE LA|ANNULE ET REMPLACE(?: LA)?) FACTURE|"
               "FACTURES? (?:D[^A-Z0-9]?ORIGINE|ASSOCI[EÉ]ES?|INITIALES?|CONCERN[EÉ]ES?|CORRIG[EÉ]ES?|"
               "RECTIFI[EÉ]ES?|R[EÉ]F[EÉ]RENC[EÉ]ES?|LI[EÉ]ES?|ANNUL[EÉ]ES?|REMPLAC[EÉ]ES?)|"
               "(?:ORIGINAL|RELATED|CORRECTED|REFERENCED|PRECEDING) INVOICE|INVOICE REFERENCE)"
               "(?: ?(?:N ?[^A-Z0-9 ]|NO|NUMERO|NUM|NUMBER|#))?")},
        };
    }();
    return v;
}

// What the vocabulary reads in a text: the class whose match ends last, the
// longest on a tie, with the end of that match; every class it names; and
// the class of the last label other than a date's connector and a bare
// number sign (its context).
struct libelles_lus {
    int derniere = lib_aucun;
    int fin = -1;
    unsigned toutes = 0;
    int contexte = lib_aucun;
};

libelles_lus lit_libelles(const QString &texte)
{
    libelles_lus r;
    // Every label of the vocabulary holds a capital letter: a text without
    // one (an amount, a date in figures, nothing) names none.
    if (std::none_of(texte.cbegin(), texte.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return r;
    // The texts' capitals keep a capital A's grave accent ("NET À PAYER",
    // "FACTURÉ À"): the vocabulary reads it as the A it is, in its place.
    const QString t = texte.contains(QChar(0x00C0)) ? QString(texte).replace(QChar(0x00C0), QLatin1Char('A')) : texte;
    int longueur = 0, debut_generique = -1, fin_contexte = -1;
    struct lu {
        int classe, debut, fin;
    };
    QVarLengthArray<lu, 16> vus;
    for (const libelle_motif &l : vocabulaire()) {
        const bool contexte = !l.generique && l.classe != lib_date;
        auto it = l.motif.globalMatch(t);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            r.toutes |= 1u << l.classe;
            const int f = int(m.capturedEnd());
            const int n = int(m.capturedLength());
            if (!l.generique)
                vus.push_back({l.classe, int(m.capturedStart()), f});
            if (f > r.fin || (f == r.fin && n > longueur)) {
                r.derniere = l.classe;
                r.fin = f;
                longueur = n;
                debut_generique = l.generique ? int(m.capturedStart()) : -1;
            }
            if (contexte && f > fin_contexte) {
                fin_contexte = f;
                r.contexte = l.classe;
            }
        }
    }
    // "Commande n°", "Client No": the number sign belongs to the label
    // before it.
    if (debut_generique >= 0)
        for (const lu &v : vus)
            if (v.fin <= debut_generique && v.fin >= debut_generique - 2 && v.classe != lib_date)
                r.derniere = v.classe;
    return r;
}

}  // namespace

namespace {

// The class a text ends with: only separators, a short word or a rate may
// follow the label.
int classe_finale(const QString &texte, int classe, int fin)
{
    if (classe == lib_aucun)
        return lib_aucun;
    int reste = 0;  // letters and digits after the label
    for (qsizetype i = std::max(fin, 0); i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            ++reste;
    }
    return reste <= 8 ? classe : lib_aucun;
}

}  // namespace

int candidats::classe_libelle(const QString &texte)
{
    const libelles_lus l = lit_libelles(texte);
    return classe_finale(texte, l.derniere, l.fin);
}

// --- The page as the features read it ------------------------------------------

namespace {

struct place_lue {
    int gauche = lib_aucun;
    double distance_gauche = -1;
    int dessus = lib_aucun;
    double distance_dessus = -1;
    int dessous = lib_aucun;
    double distance_dessous = -1;
    int contexte = lib_aucun;
};

// How far above an amount a column's header naming a total may stand.
constexpr double ENTETE_LOINTAINE_MM = 40.0;

// The widest gap between two cells of a row that still hold one date.
constexpr double ECART_DATE_COUPEE_MM = 15.0;

struct cellule_d {
    int morceau = 0;
    int rang = 0;
    QString chiffres;
    QVector<montant_ecrit> montants;
    QVector<bool> negatifs;
    QStringList dates;
    QVector<std::pair<QDate, QDate>> lectures;  // each date in figures read day first, month first
    unsigned classes = 0;  // every label class the cell names
    int classe_fin = -2;   // the class its text ends with (-2: not computed yet)
    int derniere = lib_aucun;  // the class of its last label
    int contexte = lib_aucun;  // the class of its last label but a date's connector or a number sign
    int bloc = bloc_corps;
    float hauteur = 1;     // print height against the page's usual one
    // A whole amount standing alone in its cell, read as one by the label
    // of a total that ends on its left, on its row or on a baseline a few
    // millimetres off (a total printed larger than its label): that
    // label's cell; -1 elsewhere.
    int libelle_entier = -1;
    // An identifier printed in groups the recognition cut into cells of
    // their own ("123" "456" "789" "00011"): the text of the first cell of
    // such a run followed by the others', blank-separated; empty elsewhere.
    QString groupes;
};

struct occurrence {
    int cellule = -1;
    int debut = 0;  // in the cell's text
    bool tva = false;  // an identifier read inside a VAT number
};

struct page_d {
    QVector<morceau_page> m;
    QVector<regles_pages::rangee> rangees;
    QVector<cellule_d> c;
    QVector<QVector<int>> rangs;  // cells of each row
    QVector<unsigned> classes_rang;  // every label class each row names
    QHash<long long, QVector<occurrence>> montants;
    QVector<long long> retenus;   // the amounts the triples are made of, largest first
    QVector<int> taux_imprimes;
    QVector<int> du_lieu;
    bool plusieurs_taux = false;
    bool sans_tva = false;
    bool tva_libellee = false;
    QStringList dates;            // distinct, reading order
    QSet<QString> cles_tva;       // SIRENs printed with a valid VAT key
    int negatifs = 0;
    int mots_avoir = 0;
    bool titre_avoir = false;
    int avoir_en_tete = 0;
    QSet<QString> inversees;  // printed dates read month first (DD/MM/YYYY)
    QVector<std::pair<QDate, QDate>> echeances;  // the due dates printed, read day first, month first
    int jour_abord = 0, mois_abord = 0;
    QDate aujourdhui;
    QHash<quint64, place_lue> places;  // the labels of each occurrence read
};

int classe_fin(page_d &p, int i)
{
    cellule_d &c = p.c[i];
    if (c.classe_fin == -2)
        c.classe_fin = classe_libelle(p.m[c.morceau].texte);
    return c.classe_fin;
}

unsigned masque_totaux()
{
    return (1u << lib_ht) | (1u << lib_tva) | (1u << lib_ttc) | (1u << lib_net_a_payer) | (1u << lib_total);
}

// The page from its cells and rows as the rules read them (morceaux_page,
// regles_pages::rangees).
// The cell of the row starting nearest before cell `i` (with `etiquetee`,
// the nearest naming a label); -1 when none does.
int cellule_avant(const page_d &p, int i, bool etiquetee)
{
    int avant = -1;
    for (int j : p.rangs[p.c[i].rang])
        if (j != i && (!etiquetee || p.c[j].classes) && p.m[j].x_debut_mm < p.m[i].x_debut_mm
            && (avant < 0 || p.m[j].x_debut_mm > p.m[avant].x_debut_mm))
            avant = j;
    return avant;
}

// The labels speaking for cell `i` on its row: its own, or the nearest
// labelled cell's before it.
unsigned classes_avant(const page_d &p, int i)
{
    if (p.c[i].classes)
        return p.c[i].classes;
    if (p.c[i].libelle_entier >= 0)
        return p.c[p.c[i].libelle_entier].classes;
    const int j = cellule_avant(p, i, true);
    return j >= 0 ? p.c[j].classes : 0u;
}

// A rate written after the VAT's label without its percent sign, as
// receipts print their VAT rows ("TVA 5,5", "TVA10.0", "VAT 20"); 0 when
// none is, or when the figures after the label are an amount ("TVA 20 000").
int taux_sans_pourcent(const QString &texte)
{
    static const QRegularExpression taux(
        QStringLiteral("(?<![A-Z0-9])(?:T ?V ?A|VAT) ?:? ?(\\d{1,2})(?:[.,](\\d{1,2}))?(?![\\d.,])(?! \\d{3}(?!\\d))"));
    for (auto it = taux.globalMatch(texte); it.hasNext();) {
        const QRegularExpressionMatch x = it.next();
        const QString ecrit = x.captured(1) + QLatin1Char('.') + (x.captured(2).isEmpty() ? QStringLiteral("0") : x.captured(2));
        if (const int t = regles_pages::taux_ecrit(ecrit + QStringLiteral(" %")); t > 0)
            return t;
    }
    return 0;
}

// The rows of a VAT table, one a rate: a row opening with the VAT's label
// (maybe after the rate's code letter) that names no total and holds an
// amount at least. A page printing two of them carries several rates,
// whether or not their rates or all their amounts were read.
int lignes_de_tva(const page_d &p)
{
    static const QRegularExpression ouvre(QStringLiteral("^(?:[A-Z0-9]{1,2} )?(?:T ?V ?A|VAT)(?![A-Z])"));
    constexpr unsigned totaux = (1u << lib_total) | (1u << lib_ttc) | (1u << lib_net_a_payer) | (1u << lib_ht);
    int n = 0;
    for (const QVector<int> &rang : p.rangs) {
        if (rang.isEmpty())
            continue;
        unsigned classes = 0;
        bool montant = false;
        int premiere = rang.first();
        for (int i : rang) {
            classes |= p.c[i].classes;
            montant = montant || !p.c[i].montants.isEmpty();
            if (p.m[i].x_debut_mm < p.m[premiere].x_debut_mm)
                premiere = i;
        }
        if (montant && !(classes & totaux) && ouvre.match(p.m[premiere].texte.trimmed()).hasMatch())
            ++n;
    }
    return n;
}

// The widest vertical offset between a total printed alone and the label
// on its left it is read with.
constexpr double DECALAGE_LIBELLE_MM = 5.0;

// Whole amounts printed alone in their cell without decimals or currency
// ("1400", "2 350") after the label of a total ("Net à payer", "Total",
// "Total HT"): amounts of the cell, with the label's cell kept. The label
// is the nearest cell ending on its left whose text ends with a total's
// label, on its row or a few millimetres above or below it; a quantity's
// or a count's label ("Total qté", "Nombre de colis") ends with another
// class and reads none.
void entiers_libelles(page_d &p)
{
    static const QRegularExpression entier(QStringLiteral("^(?:[1-9]\\d{0,2}(?: \\d{3})+|[1-9]\\d{1,6})$"));
    const unsigned totaux = (1u << lib_ttc) | (1u << lib_net_a_payer) | (1u << lib_total) | (1u << lib_ht);
    for (int i = 0; i < p.c.size(); ++i) {
        cellule_d &c = p.c[i];
        const morceau_page &m = p.m[i];
        const QString t = m.texte.trimmed();
        if (!c.montants.isEmpty() || !entier.match(t).hasMatch())
            continue;
        int libelle = -1;
        for (int r = std::max(0, c.rang - 1); r <= std::min(int(p.rangs.size()) - 1, c.rang + 1); ++r)
            for (int j : p.rangs[r]) {
                const morceau_page &l = p.m[j];
                if (j == i || l.x_fin_mm > m.x_debut_mm + 0.5 || std::fabs(l.y_mm - m.y_mm) > DECALAGE_LIBELLE_MM)
                    continue;
                if (libelle < 0 || l.x_fin_mm > p.m[libelle].x_fin_mm)
                    libelle = j;
            }
        if (libelle < 0 || !(totaux & (1u << classe_fin(p, libelle))))
            continue;
        montant_ecrit w;
        w.centimes = garde_chiffres(t).toLongLong() * 100;
        w.debut = int(m.texte.indexOf(t));
        w.fin = w.debut + int(t.size());
        c.montants << w;
        c.negatifs << false;
        c.libelle_entier = libelle;
        p.montants[w.centimes].push_back({i, w.debut});
    }
}

page_d lit_page(const analyseur_page &page, const QVector<morceau_page> &m,
                const QVector<regles_pages::rangee> &rangees)
{
    page_d p;
    p.aujourdhui = QDate::currentDate();
    p.m = m;
    p.rangees = rangees;
    p.c.resize(p.m.size());
    int rang = -1, ligne = -1;
    static const QRegularExpression cle(QStringLiteral("FR ?([0-9A-Z]{2}) ?(\\d{3}) ?(\\d{3}) ?(\\d{3})(?!\\d)"));
    for (int i = 0; i < p.m.size(); ++i) {
        const morceau_page &m = p.m[i];
        if (m.ligne != ligne) {
            ligne = m.ligne;
            ++rang;
            p.rangs.push_back({});
        }
        cellule_d &c = p.c[i];
        c.morceau = i;
        c.rang = rang;
        p.rangs[rang] << i;
        c.chiffres = garde_chiffres(m.texte);
        c.montants = regles_pages::montants(m.texte);
        // Whole euros written with their currency ("2 350 €", "75 EUR"):
        // amounts too.
        static const QRegularExpression euros(
            QStringLiteral("(?<![\\d.,])(\\d{1,3}(?:[ .]\\d{3})+|\\d{1,7}) ?(?:\u20AC|EUR(?:OS)?\\b)"));
        for (auto e = euros.globalMatch(m.texte); e.hasNext();) {
            const QRegularExpressionMatch x = e.next();
            montant_ecrit w;
            w.centimes = garde_chiffres(x.captured(1)).toLongLong() * 100;
            w.debut = int(x.capturedStart(1));
            w.fin = int(x.capturedEnd(1));
            c.montants << w;
        }
        for (const montant_ecrit &e : c.montants) {
            const QString avant = m.texte.left(e.debut).trimmed();
            const bool negatif = avant.endsWith(QLatin1Char('-'));
            c.negatifs << negatif;
            if (negatif)
                ++p.negatifs;
            p.montants[e.centimes].push_back({i, e.debut});
        }
        if (!c.chiffres.isEmpty()) {
            c.dates = dates_du_texte(m.texte);
            static const QRegularExpression chiffree(QStringLiteral("(?<!\\d)(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{4}|\\d{2})(?!\\d)"));
            auto d = chiffree.globalMatch(m.texte);
            while (d.hasNext()) {
                const QRegularExpressionMatch x = d.next();
                const int a = x.captured(1).toInt(), b = x.captured(2).toInt();
                int an = x.captured(3).toInt();
                if (an < 100)
                    an += 2000;
                if (a > 12 && b <= 12)
                    ++p.jour_abord;
                if (b > 12 && a <= 12)
                    ++p.mois_abord;
                const QDate inverse(an, a, b);
                if (inverse.isValid())
                    p.inversees.insert(inverse.toString(QStringLiteral("dd/MM/yyyy")));
                c.lectures.push_back({QDate(an, b, a), inverse});
            }
        }
        // A date whose year the layout cut off into the next cell of its
        // row ("le 3 mars" | "2025"): the date of the first.
        if (i > 0 && p.m[i - 1].ligne == m.ligne && m.x_debut_mm - p.m[i - 1].x_fin_mm <= ECART_DATE_COUPEE_MM) {
            cellule_d &avant = p.c[i - 1];
            for (const QString &d : dates_du_texte(p.m[i - 1].texte.trimmed() + QLatin1Char(' ') + m.texte.trimmed()))
                if (!avant.dates.contains(d) && !c.dates.contains(d)) {
                    avant.dates << d;
                    if (!p.dates.contains(d))
                        p.dates << d;
                }
        }
        for (const QString &d : c.dates)
            if (!p.dates.contains(d))
                p.dates << d;
        {
            const libelles_lus l = lit_libelles(m.texte);
            c.classes = l.toutes;
            c.derniere = l.derniere;
            c.contexte = l.contexte;
            c.classe_fin = classe_finale(m.texte, l.derniere, l.fin);
        }
        if (c.classes & (1u << lib_avoir)) {
            ++p.mots_avoir;
            if (m.y_mm < 130)
                p.titre_avoir = true;
            static const QRegularExpression titre(QStringLiteral("^(?:AVOIR|NOTE DE CREDIT|CREDIT NOTE|FACTURE D ?AVOIR)(?![A-Z])"));
            // "Avoir net à payer" names a total, not the document.
            if (m.y_mm < 130 && titre.match(m.texte).hasMatch() && !(c.classes & masque_totaux()))
                ++p.avoir_en_tete;
        }
        if ((c.classes & (1u << lib_tva)) && !c.montants.isEmpty())
            p.tva_libellee = true;
        const int t = regles_pages::taux_ecrit(m.texte);
        if (t > 0 && !p.taux_imprimes.contains(t))
            p.taux_imprimes << t;
        else if (t == 0 && (c.classes & (1u << lib_tva)))
            if (const int sans = taux_sans_pourcent(m.texte); sans > 0 && !p.taux_imprimes.contains(sans))
                p.taux_imprimes << sans;
        auto it = cle.globalMatch(m.texte);
        while (it.hasNext()) {
            const QRegularExpressionMatch x = it.next();
            const QString siren = x.captured(2) + x.captured(3) + x.captured(4);
            bool ok = false;
            const int k = x.captured(1).toInt(&ok);
            if (ok && siren_valide(siren) && k == int((12 + 3 * (siren.toLongLong() % 97)) % 97))
                p.cles_tva.insert(siren);
        }
    }
    entiers_libelles(p);
    // Groups of figures on a row, each its own cell, standing apart by no
    // more than a few of their own characters' widths: one number, as the
    // print height of a receipt or a large letterhead spaces its groups
    // wider than an invoice's body.
    {
        static const QRegularExpression groupe(QStringLiteral("^\\d[\\d ]*[ .,;:]*$"));
        const auto largeur = [&p](int i) {
            const morceau_page &m = p.m[i];
            const int n = int(m.texte.trimmed().size());
            return n > 0 ? (m.x_fin_mm - m.x_debut_mm) / n : 0.0;
        };
        for (const QVector<int> &rang : p.rangs) {
            QVector<int> tries = rang;
            std::sort(tries.begin(), tries.end(), [&p](int a, int b) { return p.m[a].x_debut_mm < p.m[b].x_debut_mm; });
            for (int k = 0; k < tries.size();) {
                int f = k;
                if (groupe.match(p.m[tries[k]].texte.trimmed()).hasMatch())
                    while (f + 1 < tries.size() && groupe.match(p.m[tries[f + 1]].texte.trimmed()).hasMatch()) {
                        const int a = tries[f], b = tries[f + 1];
                        const double ecart = p.m[b].x_debut_mm - p.m[a].x_fin_mm;
                        const double l = std::max(largeur(a), largeur(b));
                        if (ecart < -0.5 || ecart > 2.5 * l)
                            break;
                        ++f;
                    }
                if (f > k) {
                    QString t;
                    for (int j = k; j <= f; ++j) {
                        QString x = p.m[tries[j]].texte.trimmed();
                        while (!x.isEmpty() && !x.back().isDigit())
                            x.chop(1);
                        t += (j > k ? QStringLiteral(" ") : QString()) + x;
                    }
                    if (garde_chiffres(t).size() <= 14)
                        p.c[tries[k]].groupes = t;
                }
                k = f + 1;
            }
        }
    }
    // Print heights: the characters of each cell against the page's median.
    {
        QVector<const element_page *> e;
        e.reserve(page.table_element.size());
        for (const element_page &x : page.table_element)
            if (x.Ydim > 0 && x.Xpixel > 0 && x.Item > 32)
                e << &x;
        std::sort(e.begin(), e.end(), [](const element_page *a, const element_page *b) { return a->Ypixel < b->Ypixel; });
        QVector<int> h;
        h.reserve(e.size());
        for (const element_page *x : e)
            h << x->Ydim;
        std::nth_element(h.begin(), h.begin() + h.size() / 2, h.end());
        const double mediane = h.isEmpty() ? 0 : h[h.size() / 2];
        const int res = page.page.Resolution_PPP > 0 ? page.page.Resolution_PPP
                        : page.document_resolution > 0 ? page.document_resolution : 300;
        for (int i = 0; i < p.c.size() && mediane > 0; ++i) {
            const int k = p.m[i].cellule;
            if (k < 0 || k >= page.tablecells.size())
                continue;
            const cellule_page &cel = page.tablecells[k];
            const double x0 = cel.Xmini_dixmm * res / 254.0 - 2, x1 = cel.Xmaxi_dixmm * res / 254.0 + 2;
            auto it = std::lower_bound(e.cbegin(), e.cend(), cel.Ypixel - 40,
                                       [](const element_page *a, int y) { return a->Ypixel < y; });
            double somme = 0;
            int n = 0;
            for (; it != e.cend() && (*it)->Ypixel <= cel.Ypixel + 40; ++it)
                if ((*it)->Xpixel >= x0 && (*it)->Xpixel <= x1 && std::abs((*it)->Ypixel - cel.Ypixel) <= (*it)->Ydim) {
                    somme += (*it)->Ydim;
                    ++n;
                }
            if (n > 0)
                p.c[i].hauteur = float(somme / n / mediane);
        }
    }
    // The due dates: those of a cell naming a due date, or of the cells
    // after it on its row; written in figures, both readings, or with the
    // month's name ("23 mars 2024", its year maybe in the next cell), one.
    for (const QVector<int> &rang : p.rangs) {
        bool echeance = false;
        for (int i : rang) {
            const cellule_d &c = p.c[i];
            echeance = echeance || (c.classes & (1u << lib_echeance));
            if (!echeance)
                continue;
            p.echeances += c.lectures;
            for (const QString &d : c.dates) {
                const QDate e = QDate::fromString(d, QStringLiteral("dd/MM/yyyy"));
                if (e.isValid() && std::none_of(c.lectures.cbegin(), c.lectures.cend(),
                                                [&e](const std::pair<QDate, QDate> &l) { return l.first == e; }))
                    p.echeances.push_back({e, e});
            }
        }
    }
    p.du_lieu = regles_pages::taux_du_document(page, p.rangees);
    p.plusieurs_taux = p.taux_imprimes.size() > 1 || lignes_de_tva(p) > 1;
    p.sans_tva = regles_pages::mentionne_sans_tva(p.rangees);

    // The blocks.
    QVector<unsigned> &classes_rang = p.classes_rang;
    classes_rang.fill(0, p.rangs.size());
    QVector<int> montants_rang(p.rangs.size(), 0);
    for (int r = 0; r < p.rangs.size(); ++r)
        for (int i : p.rangs[r]) {
            classes_rang[r] |= p.c[i].classes;
            montants_rang[r] += int(p.c[i].montants.size());
        }
    QVector<int> acheteurs;
    for (int i = 0; i < p.c.size(); ++i)
        if (p.c[i].classes & (1u << lib_acheteur))
            acheteurs << i;
    const unsigned legales = (1u << lib_identifiant) | (1u << lib_tva_intra) | (1u << lib_banque);
    // The footer is the foot of what the page prints: on a page longer than
    // a sheet (a photographed receipt) it lies lower by as much.
    double pied = 0;
    for (const morceau_page &m : p.m)
        if (!m.texte.trimmed().isEmpty() && m.y_mm > 300)
            pied = std::max(pied, m.y_mm - 290);
    // The rows past the body are the foot only where the analysis found
    // where the foot opens: without it every row is marked as both the
    // letterhead and the foot, and a customer's identifier printed at the
    // top would read as a legal mention.
    const bool pied_trouve = page.corpsfin > 0;
    // A footer row may print the bank details on the left and a total on
    // the right: the total is no legal mention.
    for (int i = 0; i < p.c.size(); ++i) {
        cellule_d &c = p.c[i];
        const morceau_page &m = p.m[i];
        const int r = c.rang;
        bool acheteur = false;
        for (int a : acheteurs) {
            const morceau_page &l = p.m[a];
            if (m.y_mm >= l.y_mm - 1 && m.y_mm <= l.y_mm + 35 && m.x_debut_mm >= l.x_debut_mm - 5
                && m.x_debut_mm <= l.x_debut_mm + 70) {
                acheteur = true;
                break;
            }
        }
        const unsigned avant = classes_avant(p, i);
        const bool total_a_cote = (avant & masque_totaux()) && !(avant & legales);
        if ((m.y_mm > 240 + pied || (m.bas_de_page && pied_trouve)) && (classes_rang[r] & legales) && !total_a_cote)
            c.bloc = bloc_mentions;
        else if (m.y_mm > 275 + pied)
            c.bloc = bloc_mentions;
        else if (montants_rang[r] > 0 && (classes_rang[r] & masque_totaux())
                 && !(classes_rang[r] & (1u << lib_article)) && m.y_mm > 60)
            c.bloc = bloc_totaux;
        // A whole total read with its label on a baseline off its own row
        // stands in the totals block its label names.
        else if (c.libelle_entier >= 0 && m.y_mm > 60)
            c.bloc = bloc_totaux;
        else if (montants_rang[r] >= 2 && m.corps)
            c.bloc = bloc_article;
        else if (acheteur)
            c.bloc = bloc_acheteur;
        else if (m.x_debut_mm >= 95 && m.y_mm >= 35 && m.y_mm <= 100)
            c.bloc = bloc_fenetre;
        else if (m.y_mm < 80)
            c.bloc = bloc_entete;
        else
            c.bloc = bloc_corps;
    }

    // The rates of the place are the seller's: an overseas address read
    // only in the customer's block or the envelope's window (a mainland
    // seller's customer overseas) leaves the mainland's rates valid too.
    if (p.du_lieu.contains(850) && !p.du_lieu.contains(550)) {
        QVector<regles_pages::rangee> du_vendeur = p.rangees;
        for (regles_pages::rangee &r : du_vendeur)
            r.cases.erase(std::remove_if(r.cases.begin(), r.cases.end(),
                                         [&](const regles_pages::case_rangee &k) {
                                             const double x = (k.x0 + k.x1) / 20.0;
                                             for (int i = 0; i < p.c.size(); ++i) {
                                                 const morceau_page &m = p.m[i];
                                                 if ((p.c[i].bloc == bloc_acheteur || p.c[i].bloc == bloc_fenetre)
                                                     && std::fabs(m.y_mm - r.ymm) < 2 && x >= m.x_debut_mm - 0.5
                                                     && x <= m.x_fin_mm + 0.5)
                                                     return true;
                                             }
                                             return false;
                                         }),
                          r.cases.end());
        const QVector<int> vendeur = regles_pages::taux_du_document(page, du_vendeur);
        for (int t : vendeur)
            if (!p.du_lieu.contains(t))
                p.du_lieu << t;
    }

    // The amounts triples are made of: those in the totals block, labelled
    // by a totals label, or printed in the right half of the page (of what
    // it prints, on a page narrower than a sheet: a receipt, a crop of a
    // photograph); the 40 largest.
    double droite = 100;
    {
        double x0 = 1e9, x1 = -1e9;
        for (const morceau_page &m : p.m)
            if (!m.texte.trimmed().isEmpty()) {
                x0 = std::min(x0, m.x_debut_mm);
                x1 = std::max(x1, m.x_fin_mm);
            }
        if (x1 > x0 && x1 < 150)
            droite = std::min(droite, (x0 + x1) / 2);
    }
    QSet<long long> pris;
    for (int i = 0; i < p.c.size(); ++i) {
        const cellule_d &c = p.c[i];
        const morceau_page &m = p.m[i];
        // A row under a header that names totals ("Base HT | TVA | Net à
        // payer") holds totals too.
        bool sous_entete = false;
        if (c.rang > 0 && !p.rangs[c.rang - 1].isEmpty()) {
            const int r = c.rang - 1;
            sous_entete = (classes_rang[r] & masque_totaux()) && m.y_mm - p.m[p.rangs[r][0]].y_mm <= 12;
        }
        const bool place =
            c.bloc == bloc_totaux || m.x_debut_mm >= droite || (c.classes & masque_totaux()) || sous_entete;
        if (!place || c.bloc == bloc_mentions)
            continue;
        for (const montant_ecrit &e : c.montants)
            if (e.centimes > 0)
                pris.insert(e.centimes);
    }
    p.retenus = QVector<long long>(pris.cbegin(), pris.cend());
    std::sort(p.retenus.begin(), p.retenus.end(), std::greater<long long>());
    if (p.retenus.size() > 40)
        p.retenus.resize(40);
    return p;
}

page_d lit_page(const analyseur_page &page)
{
    const QVector<morceau_page> m = morceaux_page(page);
    return lit_page(page, m, regles_pages::rangees(m));
}

// Where the digits of `chiffres` start in the text (skipping blanks and
// separators between them); -1 when they do not stand in it.
int position_chiffres(const QString &texte, const QString &chiffres)
{
    if (chiffres.isEmpty())
        return -1;
    for (int i = 0; i < texte.size(); ++i) {
        if (texte[i] != chiffres[0] || (i > 0 && texte[i - 1].isDigit()))
            continue;
        int k = 0, j = i;
        while (j < texte.size() && k < chiffres.size()) {
            if (texte[j].isDigit()) {
                if (texte[j] != chiffres[k])
                    break;
                ++k;
            } else if (texte[j] != QLatin1Char(' ') && texte[j] != QLatin1Char('.')) {
                break;
            }
            ++j;
        }
        if (k == chiffres.size() && (j >= texte.size() || !texte[j].isDigit()))
            return i;
    }
    return -1;
}

// Where the text first writes the day `jour` (its figures, maybe after a
// 0) as a number of its own, no figure right before or after it; -1 when
// it does not.
int position_jour(const QString &texte, const QString &jour)
{
    const auto chiffre = [&texte](qsizetype i) {
        return i >= 0 && i < texte.size() && texte.at(i) >= u'0' && texte.at(i) <= u'9';
    };
    const auto jour_a = [&](qsizetype i) {
        return QStringView(texte).sliced(i).startsWith(jour) && !chiffre(i + jour.size());
    };
    for (qsizetype s = 0; s < texte.size(); ++s) {
        if (chiffre(s - 1))
            continue;
        if ((texte.at(s) == u'0' && jour_a(s + 1)) || jour_a(s))
            return int(s);
    }
    return -1;
}

// Where a SIREN stands in the text: as a number of its own, as the opening
// of its SIRET, glued or in groups ("12345678900011", "123 456 789 00011"),
// or inside a VAT number ("FR40123456789", "FR 40 123 456 789": the position
// is then the FR's and *tva is set); -1 when it does not.
int position_siren(const QString &texte, const QString &siren, bool *tva)
{
    *tva = false;
    static const QRegularExpression cle(QStringLiteral("FR ?[0-9A-Z]{2} ?$"));
    const auto chiffre = [&texte](qsizetype i) { return i >= 0 && i < texte.size() && texte.at(i).isDigit(); };
    const auto blanc = [&texte](qsizetype i) { return texte.at(i) == QLatin1Char(' ') || texte.at(i) == QLatin1Char('.'); };
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte[i] != siren[0])
            continue;
        int vat = -1;
        const QRegularExpressionMatch m = cle.match(QStringView(texte).left(i));
        if (m.hasMatch() && (m.capturedStart() == 0 || !texte[m.capturedStart() - 1].isLetterOrNumber()))
            vat = int(m.capturedStart());
        else if (chiffre(i - 1))
            continue;
        int k = 0;
        qsizetype j = i;
        while (j < texte.size() && k < siren.size()) {
            if (texte[j].isDigit()) {
                if (texte[j] != siren[k])
                    break;
                ++k;
            } else if (!blanc(j)) {
                break;
            }
            ++j;
        }
        if (k < siren.size())
            continue;
        if (!chiffre(j)) {
            *tva = vat >= 0;
            return vat >= 0 ? vat : int(i);
        }
        if (vat >= 0)
            continue;
        // The five figures of the establishment, then no other figure.
        int nic = 0;
        while (j < texte.size() && (texte[j].isDigit() || (blanc(j) && chiffre(j + 1) && nic < 5))) {
            nic += texte[j].isDigit();
            ++j;
        }
        if (nic == 5)
            return int(i);
    }
    return -1;
}

QVector<occurrence> occurrences_texte(const page_d &p, const candidat_champ &c, bool *par_chiffres)
{
    QVector<occurrence> r;
    *par_chiffres = false;
    if (c.champ == champ_candidat::fournisseur) {
        for (int i = 0; i < p.c.size(); ++i) {
            // Within its cell, else across the run of cells of its groups
            // (placed at the start of the first).
            const bool groupes = !p.c[i].chiffres.contains(c.texte);
            if (groupes && (p.c[i].groupes.isEmpty() || !garde_chiffres(p.c[i].groupes).contains(c.texte)))
                continue;
            const QString &t = groupes ? p.c[i].groupes : p.m[i].texte;
            int k = -1;
            bool tva = false;
            if (c.texte.size() == 9)
                k = position_siren(t, c.texte, &tva);
            else
                k = position_chiffres(t, c.texte);
            if (k >= 0)
                r.push_back({i, groupes ? std::min(k, int(p.m[i].texte.size())) : k, tva});
        }
        return r;
    }
    if (c.champ == champ_candidat::date) {
        const QString jour = QString::number(c.texte.left(2).toInt());
        for (int i = 0; i < p.c.size(); ++i)
            if (p.c[i].dates.contains(c.texte))
                r.push_back({i, std::max(0, position_jour(p.m[i].texte, jour))});
        return r;
    }
    // A number.
    for (int i = 0; i < p.c.size(); ++i) {
        const QString &t = p.m[i].texte;
        int k = t.indexOf(c.texte);
        while (k >= 0) {
            const bool avant = k == 0 || !t[k - 1].isLetterOrNumber();
            const int f = k + int(c.texte.size());
            const bool apres = f >= t.size() || !t[f].isLetterOrNumber();
            if (avant && apres) {
                r.push_back({i, k});
                break;
            }
            k = t.indexOf(c.texte, k + 1);
        }
    }
    // A number its brackets join, printed with a blank before one of them.
    if (r.isEmpty() && c.texte.contains(QLatin1Char('('))) {
        const QString blanc = QString(c.texte).replace(QLatin1Char('('), QStringLiteral(" ("));
        for (int i = 0; i < p.c.size(); ++i) {
            const QString &t = p.m[i].texte;
            for (const QString &forme : {blanc, c.texte}) {
                const int k = int(t.indexOf(forme));
                if (k >= 0 && (k == 0 || !t[k - 1].isLetterOrNumber())) {
                    r.push_back({i, k});
                    break;
                }
            }
        }
    }
    if (r.isEmpty()) {
        const QString d = garde_chiffres(c.texte);
        if (d == c.texte && d.size() >= 3)
            for (int i = 0; i < p.c.size(); ++i) {
                const int k = position_chiffres(p.m[i].texte, d);
                if (k >= 0) {
                    r.push_back({i, k});
                    *par_chiffres = true;
                }
            }
    }
    return r;
}

// The labels beside and above an occurrence.

place_lue lit_place(page_d &p, const occurrence &o);

// The labels of an occurrence, read once a page.
place_lue place_de(page_d &p, const occurrence &o)
{
    const quint64 cle = (quint64(quint32(o.cellule)) << 32) | quint32(o.debut);
    const auto it = p.places.constFind(cle);
    if (it != p.places.cend())
        return *it;
    const place_lue r = lit_place(p, o);
    p.places.insert(cle, r);
    return r;
}

place_lue lit_place(page_d &p, const occurrence &o)
{
    place_lue r;
    const morceau_page &m = p.m[o.cellule];
    const QString avant = m.texte.left(o.debut);
    const libelles_lus lu = lit_libelles(avant);
    const int dans = classe_finale(avant, lu.derniere, lu.fin);
    r.contexte = lu.contexte;
    if (dans != lib_aucun) {
        r.gauche = dans;
        r.distance_gauche = 0;
    } else {
        // The nearest cell on its left in the row (for a whole amount read
        // by its label, that label's cell).
        const QVector<int> &rang = p.rangs[p.c[o.cellule].rang];
        int voisin = p.c[o.cellule].libelle_entier;
        if (voisin < 0)
            for (int i : rang)
                if (p.m[i].x_fin_mm <= m.x_debut_mm + 0.5 && (voisin < 0 || p.m[i].x_fin_mm > p.m[voisin].x_fin_mm))
                    voisin = i;
        if (voisin >= 0) {
            r.gauche = classe_fin(p, voisin);
            r.distance_gauche = m.x_debut_mm - p.m[voisin].x_fin_mm;
            if (r.contexte == lib_aucun)
                r.contexte = p.c[voisin].contexte;
        }
    }
    // The nearest cell below that overlaps it, within 10 mm.
    for (int k = p.c[o.cellule].rang + 1; k < p.rangs.size(); ++k) {
        const QVector<int> &rang = p.rangs[k];
        if (rang.isEmpty())
            continue;
        const double dy = p.m[rang[0]].y_mm - m.y_mm;
        if (dy > 10)
            break;
        bool trouve = false;
        for (int i : rang)
            if (p.m[i].x_debut_mm <= m.x_fin_mm + 2 && p.m[i].x_fin_mm >= m.x_debut_mm - 2) {
                r.dessous = p.c[i].derniere;
                r.distance_dessous = dy;
                trouve = true;
                break;
            }
        if (trouve)
            break;
    }
    // The nearest cell above that overlaps it, within 15 mm; further up,
    // within 40 mm, a column's header naming a total with nothing between
    // them (a table of one row spaced out under "Honoraires | Total").
    for (int k = p.c[o.cellule].rang - 1; k >= 0; --k) {
        const QVector<int> &rang = p.rangs[k];
        if (rang.isEmpty())
            continue;
        const double dy = m.y_mm - p.m[rang[0]].y_mm;
        if (dy > ENTETE_LOINTAINE_MM)
            break;
        for (int i : rang)
            if (p.m[i].x_debut_mm <= m.x_fin_mm + 2 && p.m[i].x_fin_mm >= m.x_debut_mm - 2) {
                if (dy <= 15 || (p.c[i].montants.isEmpty() && (masque_totaux() & (1u << classe_fin(p, i))))) {
                    r.dessus = classe_fin(p, i);
                    r.distance_dessus = dy;
                }
                return r;
            }
    }
    return r;
}

// The occurrence the features describe: the first labelled by a class the
// field's own label has, else the first.
int occurrence_retenue(page_d &p, const QVector<occurrence> &o, const QVector<int> &propres)
{
    for (int k = 0; k < o.size(); ++k) {
        const place_lue l = place_de(p, o[k]);
        if (propres.contains(l.gauche) || propres.contains(l.dessus))
            return k;
    }
    return o.isEmpty() ? -1 : 0;
}

void decrit_place(page_d &p, const occurrence &o, QVector<float> &t)
{
    const morceau_page &m = p.m[o.cellule];
    t[trait::imprime] = 1;
    t[trait::y_mm] = float(m.y_mm);
    t[trait::x_mm] = float(m.x_debut_mm);
    t[trait::bloc + p.c[o.cellule].bloc] = 1;
    t[trait::hauteur] = p.c[o.cellule].hauteur;
    const place_lue l = place_de(p, o);
    t[trait::libelle_gauche + l.gauche] = 1;
    t[trait::distance_gauche] = float(l.distance_gauche);
    t[trait::libelle_dessus + l.dessus] = 1;
    t[trait::distance_dessus] = float(l.distance_dessus);
    t[trait::libelle_dessous + l.dessous] = 1;
    t[trait::distance_dessous] = float(l.distance_dessous);
    t[trait::libelle_contexte + l.contexte] = 1;
}

// Whether a time of day is printed right beside the date of an occurrence:
// after it in its cell or in the next cells of its row ("24/05/2024 12:31",
// "07-04-2024 18 49", "le 3 mars 2024 à 9h05", the hours and minutes each a
// cell), or just before it ("12:31 24/05/2024"). An amount ("12,50") is no
// time.
bool heure_a_cote(const page_d &p, const occurrence &o)
{
    static const QRegularExpression date(QStringLiteral(
        "^\\d{1,2}(?:[/.\\-]\\d{1,2}[/.\\-]\\d{2,4}| ?(?:ER )?[A-Z]{3,9}\\.? ?\\d{2,4})"));
    static const QRegularExpression apres(QStringLiteral(
        "^[ ,\\-]*(?:A |@ )?(?:[01]?\\d|2[0-3])(?: ?[:H] ?[0-5]\\d(?: ?: ?[0-5]\\d)?| [0-5]\\d(?: [0-5]\\d)?)(?![\\d.,])"));
    static const QRegularExpression avant(QStringLiteral(
        "(?<![\\d.,])(?:[01]?\\d|2[0-3]) ?[:H] ?[0-5]\\d(?: ?: ?[0-5]\\d)?[ ,\\-]*(?:LE )?$"));
    const morceau_page &m = p.m[o.cellule];
    if (avant.match(m.texte.left(o.debut)).hasMatch())
        return true;
    const QString reste = m.texte.mid(o.debut);
    const QRegularExpressionMatch d = date.match(reste);
    QString suite = d.hasMatch() ? reste.mid(d.capturedEnd()) : QString();
    // The next cells of its row, left to right, while they stand near.
    double fin = m.x_fin_mm;
    for (int k = 0; k < 3; ++k) {
        int suivante = -1;
        for (int i : p.rangs[p.c[o.cellule].rang])
            if (p.m[i].x_debut_mm >= fin - 0.5 && (suivante < 0 || p.m[i].x_debut_mm < p.m[suivante].x_debut_mm))
                suivante = i;
        if (suivante < 0 || p.m[suivante].x_debut_mm - fin > 30)
            break;
        suite += QLatin1Char(' ') + p.m[suivante].texte.trimmed();
        fin = p.m[suivante].x_fin_mm;
    }
    return apres.match(suite).hasMatch();
}

QDate date_de(const QString &t)
{
    return QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
}

bool au_taux_de(long long ht, long long tva, int centiemes)
{
    const double tolerance = 2.0 + double(ht) * 0.0001;
    return std::fabs(double(tva) - double(ht) * centiemes / 10000.0) <= tolerance;
}

// The occurrence of an amount the features read: one labelled by its role,
// else the lowest on the page outside article rows, else the lowest.
int occurrence_montant(page_d &p, long long centimes, const QVector<int> &roles, place_lue *lue)
{
    const auto it = p.montants.constFind(centimes);
    if (it == p.montants.cend())
        return -1;
    int meilleure = -1, rang = -1;
    double y = -1;
    for (int k = 0; k < it->size(); ++k) {
        const occurrence &o = (*it)[k];
        const place_lue l = place_de(p, o);
        const int r = (roles.contains(l.gauche) || roles.contains(l.dessus)) ? 3
                      : p.c[o.cellule].bloc == bloc_totaux                    ? 2
                      : p.c[o.cellule].bloc != bloc_article                   ? 1
                                                                              : 0;
        const double yo = p.m[o.cellule].y_mm;
        if (r > rang || (r == rang && yo >= y)) {
            rang = r;
            y = yo;
            meilleure = k;
            *lue = l;
        }
    }
    return meilleure;
}

bool seulement_articles(const page_d &p, long long centimes)
{
    const auto it = p.montants.constFind(centimes);
    if (it == p.montants.cend())
        return false;
    for (const occurrence &o : *it)
        if (p.c[o.cellule].bloc != bloc_article)
            return false;
    return true;
}

int taux_avant(const page_d &p, const occurrence &o);

// Whether an amount stands right under cell `i` (the nearest cell below
// that overlaps it, within 15 mm).
bool montant_dessous(const page_d &p, int i)
{
    const morceau_page &m = p.m[i];
    for (int k = p.c[i].rang + 1; k < p.rangs.size(); ++k) {
        const QVector<int> &rang = p.rangs[k];
        if (rang.isEmpty())
            continue;
        if (p.m[rang[0]].y_mm - m.y_mm > 15)
            return false;
        for (int j : rang)
            if (p.m[j].x_debut_mm <= m.x_fin_mm + 2 && p.m[j].x_fin_mm >= m.x_debut_mm - 2)
                return !p.c[j].montants.isEmpty();
    }
    return false;
}

void decrit_totaux(page_d &p, candidat_champ &c)
{
    QVector<float> &t = c.traits;
    const long long ht = std::llround(c.ht * 100), tva = std::llround(c.tva * 100), ttc = std::llround(c.ttc * 100);
    t[trait::exact] = ht + tva == ttc ? 1 : 0;
    t[trait::centime] = std::llabs(ht + tva - ttc) == 1 ? 1 : 0;
    const int appui = regles_pages::appui_taux(ht, tva, p.du_lieu, p.plusieurs_taux);
    t[trait::taux_lieu] = appui >= 3 ? 1 : 0;
    t[trait::taux_connu] = float(appui);
    bool imprime = false;
    for (int r : p.taux_imprimes)
        if (ht > 0 && au_taux_de(ht, tva, r))
            imprime = true;
    t[trait::taux_imprime] = imprime ? 1 : 0;
    t[trait::tva_imprimee] = p.tva_libellee ? 1 : 0;
    t[trait::sans_tva] = p.sans_tva ? 1 : 0;
    t[trait::tva_nulle] = tva == 0 ? 1 : 0;
    t[trait::taux] = ht > 0 ? float(100.0 * double(tva) / double(ht)) : -1;
    t[trait::ttc_cents] = float(std::log10(double(ttc) + 1));
    t[trait::deux_tva] = (c.sources & (1u << source_generateur)) && p.plusieurs_taux ? 1 : 0;
    const QVector<int> roles_ht{lib_ht, lib_total}, roles_tva{lib_tva}, roles_ttc{lib_ttc, lib_net_a_payer, lib_total};
    place_lue lh, lt, ls;
    const int oh = occurrence_montant(p, ht, roles_ht, &lh);
    const int ot = tva > 0 ? occurrence_montant(p, tva, roles_tva, &lt) : -1;
    const int os = occurrence_montant(p, ttc, roles_ttc, &ls);
    t[trait::ht_imprime] = oh >= 0 ? 1 : 0;
    t[trait::tva_imprime] = ot >= 0 ? 1 : 0;
    t[trait::ttc_imprime] = os >= 0 ? 1 : 0;
    t[trait::ht_libelle] = float(oh >= 0 ? (lh.gauche != lib_aucun ? lh.gauche : lh.dessus) : -1);
    t[trait::tva_libelle] = float(ot >= 0 ? (lt.gauche != lib_aucun ? lt.gauche : lt.dessus) : -1);
    // A VAT printed after its rate alone, the rate it is of the total
    // before tax, is labelled as a VAT.
    if (ot >= 0 && lt.gauche == lib_aucun && lt.dessus == lib_aucun) {
        const int r = taux_avant(p, p.montants[tva][ot]);
        if (r > 0 && au_taux_de(ht, tva, r))
            t[trait::tva_libelle] = lib_tva;
    }
    t[trait::ttc_libelle] = float(os >= 0 ? (ls.gauche != lib_aucun ? ls.gauche : ls.dessus) : -1);
    // A member printed after its own label in one of its places, or under
    // its column's header with no amount under it (a header over one row of
    // values, not over a table's lines).
    const auto apres = [&p](long long v, int o, const QVector<int> &roles) {
        if (o < 0)
            return false;
        for (const occurrence &x : p.montants[v]) {
            const unsigned classes = classes_avant(p, x.cellule);
            for (int r : roles)
                if (classes & (1u << r))
                    return true;
            if (roles.contains(place_de(p, x).dessus) && !montant_dessous(p, x.cellule))
                return true;
        }
        return false;
    };
    c.etiquetes = int(apres(ht, oh, roles_ht)) + int(apres(tva, ot, roles_tva)) + int(apres(ttc, os, roles_ttc));
    t[trait::ht_article] = seulement_articles(p, ht) ? 1 : 0;
    t[trait::tva_article] = tva > 0 && seulement_articles(p, tva) ? 1 : 0;
    t[trait::ttc_article] = seulement_articles(p, ttc) ? 1 : 0;
    int dans_bloc = 0;
    double yh = -1, yt = -1, ys = -1, xh = -1, xs = -1;
    if (oh >= 0) {
        const occurrence &o = p.montants[ht][oh];
        dans_bloc += p.c[o.cellule].bloc == bloc_totaux;
        yh = p.m[o.cellule].y_mm;
        xh = p.m[o.cellule].x_fin_mm;
    }
    if (ot >= 0) {
        const occurrence &o = p.montants[tva][ot];
        dans_bloc += p.c[o.cellule].bloc == bloc_totaux;
        yt = p.m[o.cellule].y_mm;
    }
    if (os >= 0) {
        const occurrence &o = p.montants[ttc][os];
        dans_bloc += p.c[o.cellule].bloc == bloc_totaux;
        ys = p.m[o.cellule].y_mm;
        xs = p.m[o.cellule].x_fin_mm;
        decrit_place(p, o, t);
        t[trait::occurrences] = float(p.montants[ttc].size());
    }
    t[trait::bloc_des_totaux] = float(dans_bloc);
    t[trait::ht_y] = float(yh);
    t[trait::tva_y] = float(yt);
    t[trait::ordre] = (yh >= 0 && ys >= 0) ? (yh <= ys + 0.5 && (yt < 0 || (yh <= yt + 0.5 && yt <= ys + 0.5)) ? 1 : 0) : -1;
    t[trait::meme_colonne] = (xh >= 0 && xs >= 0) ? float(std::fabs(xh - xs)) : -1;
    const auto paiement = [](const place_lue &l) {
        return l.gauche == lib_acompte || l.gauche == lib_deja_paye || l.dessus == lib_acompte
               || l.dessus == lib_deja_paye;
    };
    // An HT or a VAT printed anywhere as a deposit or a payment already
    // made (a receipt's total is printed as paid: the TTC is left out).
    const auto paye = [&](long long centimes) {
        for (const occurrence &o : p.montants.value(centimes))
            if (paiement(place_de(p, o)))
                return 1;
        return 0;
    };
    t[trait::paiement] = paye(ht) + (tva > 0 ? paye(tva) : 0);
    const int rang = int(std::find(p.retenus.cbegin(), p.retenus.cend(), ttc) - p.retenus.cbegin());
    t[trait::rang_ttc] = float(rang < p.retenus.size() ? rang : -1);
    t[trait::ttc_plus_grand] = !p.retenus.isEmpty() && p.retenus.first() == ttc ? 1 : 0;
}

void decrit_numero_forme(const QString &n, QVector<float> &t)
{
    int chiffres = 0, lettres = 0, separateurs = 0;
    for (QChar ch : n) {
        if (ch.isDigit())
            ++chiffres;
        else if (ch.isLetter())
            ++lettres;
        else
            ++separateurs;
    }
    t[trait::longueur] = float(n.size());
    t[trait::chiffres] = float(chiffres);
    t[trait::lettres] = float(lettres);
    t[trait::separateurs] = float(separateurs);
    // A date in figures, or its digits run together (DDMMYYYY, YYYYMMDD).
    bool date = !dates_du_texte(n).isEmpty();
    if (!date && chiffres == n.size() && (n.size() == 8 || n.size() == 6)) {
        const QString f8 = n.size() == 8 ? QStringLiteral("ddMMyyyy") : QStringLiteral("ddMMyy");
        date = QDate::fromString(n, f8).isValid()
               || (n.size() == 8 && QDate::fromString(n, QStringLiteral("yyyyMMdd")).isValid());
    }
    t[trait::forme_date] = date ? 1 : 0;
    static const QRegularExpression telephone(QStringLiteral("^(?:\\+33|0033|0)[1-9](?:[ .\\-]?\\d{2}){4}$"));
    t[trait::forme_telephone] = telephone.match(n).hasMatch() ? 1 : 0;
    static const QRegularExpression cp(QStringLiteral("^\\d{5}$"));
    t[trait::forme_code_postal] = cp.match(n).hasMatch() ? 1 : 0;
    static const QRegularExpression montant(QStringLiteral("^\\d+[.,]\\d{2}$"));
    t[trait::forme_montant] = montant.match(n).hasMatch() ? 1 : 0;
    static const QRegularExpression compte(QStringLiteral("^(?:FR\\d{2}|[A-Z]{2}\\d{2}[A-Z0-9]{10,})"));
    t[trait::forme_compte] = (compte.match(n).hasMatch() && n.size() >= 14) || chiffres >= 20 ? 1 : 0;
}

}  // namespace

namespace {

// Folds a number candidate (`plie` true of its text) into another of the
// pool (`forme` true of their two texts) that holds it, where the page never
// prints it alone (`seul`: its text standing on its own in a piece): the
// candidate goes, the other holds the sources of both.
void replie_numeros(QVector<candidat_champ> &pool, const page_d &p, bool (*plie)(const QString &),
                    bool (*forme)(const QString &, const QString &), QRegularExpression (*seul)(const QString &))
{
    for (int i = 0; i < pool.size();) {
        const candidat_champ &d = pool[i];
        int j = -1;
        if (d.champ == champ_candidat::numero && !d.rien && !d.texte.isEmpty() && plie(d.texte))
            for (int k = 0; k < pool.size() && j < 0; ++k)
                if (k != i && pool[k].champ == champ_candidat::numero && !pool[k].rien && forme(d.texte, pool[k].texte))
                    j = k;
        if (j >= 0) {
            const QRegularExpression alone = seul(d.texte);
            if (std::any_of(p.m.cbegin(), p.m.cend(), [&](const morceau_page &m) { return m.texte.contains(alone); }))
                j = -1;
        }
        if (j < 0) {
            ++i;
            continue;
        }
        pool[j].sources |= d.sources;
        pool.removeAt(i);
    }
}

void decrit_sur(const analyseur_page &page, page_d &p, QVector<candidat_champ> &pool);
void generateurs_sur(page_d &p, QVector<candidat_champ> &pool);

}  // namespace

void candidats::decrit(const analyseur_page &page, QVector<candidat_champ> &pool)
{
    if (pool.isEmpty())
        return;
    page_d p = lit_page(page);
    decrit_sur(page, p, pool);
}

namespace {

void decrit_sur(const analyseur_page &page, page_d &p, QVector<candidat_champ> &pool)
{
    const QDate debut = date_de(page.per_debut), fin = date_de(page.per_fin);
    int tva_au_taux = 0;  // triples with a VAT that add up at a printed rate
    for (candidat_champ &c : pool) {
        c.traits = QVector<float>(trait::nombre, 0);
        QVector<float> &t = c.traits;
        int n = 0;
        for (int s = 0; s < nb_sources_candidat; ++s)
            if (c.sources & (1u << s)) {
                t[trait::sources + s] = 1;
                ++n;
            }
        t[trait::nb_sources] = float(n);
        t[trait::refus] = float(__builtin_popcount(c.refus));
        t[trait::champ + int(c.champ)] = 1;
        t[trait::distance_gauche] = t[trait::distance_dessus] = t[trait::distance_dessous] = -1;
        t[trait::hauteur] = 1;
        if (c.rien) {
            t[trait::vide] = 1;
            continue;
        }
        switch (c.champ) {
        case champ_candidat::totaux:
            decrit_totaux(p, c);
            if (c.traits[trait::exact] > 0 && c.traits[trait::taux_imprime] > 0 && c.tva > 0)
                ++tva_au_taux;
            break;
        case champ_candidat::avoir:
            t[trait::avoir_oui] = c.avoir ? 1 : 0;
            t[trait::avoir_titre] = p.avoir_en_tete > 0 ? 1 : 0;
            t[trait::avoir_mots] = float(p.mots_avoir);
            t[trait::avoir_negatifs] = float(p.negatifs);
            t[trait::avoir_en_tete] = float(p.avoir_en_tete);
            break;
        default: {
            bool par_chiffres = false;
            const QVector<occurrence> o = occurrences_texte(p, c, &par_chiffres);
            t[trait::occurrences] = float(o.size());
            t[trait::chiffres_seuls] = par_chiffres ? 1 : 0;
            QVector<int> propres;
            if (c.champ == champ_candidat::fournisseur)
                propres = {lib_identifiant, lib_tva_intra};
            else if (c.champ == champ_candidat::numero)
                propres = {lib_numero, lib_avoir};
            else
                propres = {lib_date};
            const int k = occurrence_retenue(p, o, propres);
            if (k >= 0)
                decrit_place(p, o[k], t);
            if (c.champ == champ_candidat::fournisseur) {
                const QString siren = c.texte.left(9);
                t[trait::luhn] = (c.texte.size() == 14 ? siret_valide(c.texte) : siren_valide(c.texte)) ? 1 : 0;
                t[trait::siret14] = c.texte.size() == 14 ? 1 : 0;
                t[trait::societe] =
                    (page.sirens_societe.contains(siren) || (!page.siren_societe.isEmpty() && page.siren_societe == siren))
                        ? 1
                        : 0;
                t[trait::cle_tva] = p.cles_tva.contains(siren) ? 1 : 0;
                if (k >= 0) {
                    unsigned classes = 0;
                    for (int i : p.rangs[p.c[o[k].cellule].rang])
                        classes |= p.c[i].classes;
                    t[trait::ligne_legale] =
                        (classes & ((1u << lib_identifiant) | (1u << lib_tva_intra))) ? 1 : 0;
                }
            } else if (c.champ == champ_candidat::numero) {
                decrit_numero_forme(c.texte, t);
            } else {
                const QDate d = date_de(c.texte);
                t[trait::date_periode] = d.isValid() && debut.isValid() && fin.isValid() && d >= debut && d <= fin ? 1 : 0;
                t[trait::date_future] = d.isValid() && d > p.aujourdhui ? 1 : 0;
                t[trait::date_rang] = float(p.dates.indexOf(c.texte));
                t[trait::date_age] = d.isValid() ? float(std::min<qint64>(3650, std::llabs(d.daysTo(p.aujourdhui)))) : -1;
                t[trait::dates_page] = float(p.dates.size());
                t[trait::date_inversee] = p.inversees.contains(c.texte) ? 1 : 0;
                // A due date read the same way as the candidate falls after
                // it (1) or before it (-1): a document is due after its date.
                if (d.isValid()) {
                    const bool jour_d_abord = p.dates.contains(c.texte);
                    for (const auto &[jour, mois] : p.echeances) {
                        const QDate e = jour_d_abord ? jour : mois;
                        if (!e.isValid() || e == d)
                            continue;
                        t[trait::echeance_apres] = e > d && d.daysTo(e) <= 190 ? 1 : -1;
                        if (t[trait::echeance_apres] > 0)
                            break;
                    }
                }
                t[trait::jour_abord] = float(p.jour_abord);
                t[trait::mois_abord] = float(p.mois_abord);
                t[trait::date_heure] = std::any_of(o.cbegin(), o.cend(),
                                                   [&p](const occurrence &x) { return heure_a_cote(p, x); })
                                           ? 1
                                           : 0;
            }
        }
        }
    }
    for (candidat_champ &c : pool)
        if (c.champ == champ_candidat::totaux && !c.rien) {
            const bool elle = c.traits[trait::exact] > 0 && c.traits[trait::taux_imprime] > 0 && c.tva > 0;
            c.traits[trait::autre_tva_au_taux] = float(tva_au_taux - (elle ? 1 : 0));
        }
}

}  // namespace

choix::matrice candidats::matrice_pool(const QVector<candidat_champ> &pool)
{
    choix::matrice m;
    m.colonnes = trait::nombre;
    m.traits.reserve(pool.size() * trait::nombre);
    for (const candidat_champ &c : pool) {
        if (c.traits.size() == trait::nombre)
            m.traits += c.traits;
        else
            m.traits += QVector<float>(trait::nombre, 0);
    }
    return m;
}

// --- The generators ------------------------------------------------------------

void candidats::propose_generateurs(const analyseur_page &page, QVector<candidat_champ> &pool)
{
    page_d p = lit_page(page);
    generateurs_sur(p, pool);
}

namespace {

// The VAT rate printed alone right before an amount (centièmes): the rest
// of its cell before it, or else the nearest cell before it on its row, is
// a rate and nothing else ("20 %", "19,60%"), on a row that names no label
// (a discount's rate names its discount); 0 when it is not.
int taux_avant(const page_d &p, const occurrence &o)
{
    static const QRegularExpression seul(QStringLiteral("^\\d{1,2}(?:[.,]\\d{1,2})? ?%$"));
    if (p.classes_rang[p.c[o.cellule].rang])
        return 0;
    QString avant = p.m[o.cellule].texte.left(o.debut).trimmed();
    if (avant.isEmpty()) {
        const int j = cellule_avant(p, o.cellule, false);
        if (j < 0)
            return 0;
        avant = p.m[j].texte.trimmed();
    }
    return seul.match(avant).hasMatch() ? regles_pages::taux_ecrit(avant) : 0;
}

void generateurs_sur(page_d &p, QVector<candidat_champ> &pool)
{
    static const QRegularExpression suite(QStringLiteral("\\d[\\d .]{7,22}\\d|\\d{9}"));
    static const QRegularExpression jeton(QStringLiteral("^[A-Z0-9](?:[A-Z0-9/_.\\-]*[A-Z0-9])?$"));
    static const QRegularExpression tete(QStringLiteral("^(?:N ?[^A-Z0-9 ]|NO\\.?(?=\\d)|#)[ :.\\-]*"));
    int numeros = 0;
    for (int i = 0; i < p.c.size(); ++i) {
        const QString &t = p.m[i].texte;
        // Identifiers, in the cell (with where they stand) or across the
        // cells of its groups (-1).
        QVector<std::pair<QString, int>> suites;
        for (auto it = suite.globalMatch(t); it.hasNext();) {
            const QRegularExpressionMatch x = it.next();
            suites.push_back({x.captured(), int(x.capturedStart())});
        }
        if (!p.c[i].groupes.isEmpty())
            suites.push_back({p.c[i].groupes, -1});
        // Where the cell prints an identifier in its groups of figures: no
        // group of it is a document's number.
        QVector<std::pair<int, int>> identifiants;
        for (const auto &[s, debut] : suites) {
            const QString d = garde_chiffres(s);
            const bool identifiant = (d.size() == 14 && siret_valide(d)) || (d.size() == 9 && siren_valide(d));
            if (identifiant && debut >= 0 && s.contains(QLatin1Char(' ')))
                identifiants.push_back({debut, debut + int(s.size())});
            if (d.size() == 14 && identifiant) {
                propose_texte(pool, champ_candidat::fournisseur, d, source_generateur);
                propose_texte(pool, champ_candidat::fournisseur, d.left(9), source_generateur);
            } else if (identifiant) {
                propose_texte(pool, champ_candidat::fournisseur, d, source_generateur);
            } else if (d.size() > 14) {
                // Identifiers printed side by side in groups ("SIREN 732 829
                // 320 732 829 320 00074" once the words between them are
                // lost): read from the left, each run of whole groups of 14
                // or else 9 figures that is one, the next looked for after it.
                // Their groups are of 3 figures (5 for the establishment's
                // number): an account's groups of 4 hold none.
                static const QRegularExpression blanc(QStringLiteral("[ .]"));
                const QStringList groupes = s.split(blanc, Qt::SkipEmptyParts);
                for (int g = 0; g < groupes.size();) {
                    QString run, siren;
                    int fin_siren = -1, fin = -1;
                    for (int h = g; h < groupes.size() && run.size() < 14; ++h) {
                        const int n = int(groupes[h].size());
                        if (n != 3 && !(n == 5 && run.size() == 9) && !(n == 9 && run.isEmpty()))
                            break;
                        run += groupes[h];
                        if (run.size() == 9 && siren_valide(run)) {
                            siren = run;
                            fin_siren = h + 1;
                        } else if (run.size() == 14 && siret_valide(run)) {
                            fin = h + 1;
                        }
                    }
                    if (fin > 0) {
                        propose_texte(pool, champ_candidat::fournisseur, run, source_generateur);
                        propose_texte(pool, champ_candidat::fournisseur, run.left(9), source_generateur);
                        g = fin;
                    } else if (fin_siren > 0) {
                        propose_texte(pool, champ_candidat::fournisseur, siren, source_generateur);
                        g = fin_siren;
                    } else {
                        ++g;
                    }
                }
            }
        }
        // Dates.
        for (const QString &d : p.c[i].dates)
            propose_texte(pool, champ_candidat::date, d, source_generateur);
        // Tokens that can be a document number.
        if (numeros < 80) {
            // A short number ("N° 7", "Facture 01") only right after a
            // number's label, in its cell or the cell before it on the row.
            const auto apres_libelle_numero = [&](int debut) {
                if (debut > 0)
                    return classe_libelle(t.left(debut).trimmed()) == lib_numero;
                const int avant = cellule_avant(p, i, false);
                return avant >= 0 && classe_fin(p, avant) == lib_numero;
            };
            int debut = 0;
            for (QString mot : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const int ici = int(t.indexOf(mot, debut));
                debut = ici + int(mot.size());
                if (std::any_of(identifiants.cbegin(), identifiants.cend(),
                                [ici](const std::pair<int, int> &e) { return ici >= e.first && ici < e.second; }))
                    continue;
                // A table's rule read glued to its value ("|0072", "[FA-12")
                // is no part of it; a code in brackets ("(380)") stays out.
                while (!mot.isEmpty() && (mot.front() == u'|' || mot.front() == u'['))
                    mot.remove(0, 1);
                mot.remove(tete);
                while (!mot.isEmpty() && !mot.back().isLetterOrNumber())
                    mot.chop(1);
                if (mot.isEmpty() || mot.size() > 24 || !jeton.match(mot).hasMatch())
                    continue;
                const int chiffres = int(garde_chiffres(mot).size());
                if (mot.size() < 3 || chiffres < 2) {
                    if (chiffres < 1 || mot.size() > 2 || !apres_libelle_numero(ici))
                        continue;
                }
                if (!regles_pages::montants(mot).isEmpty() || !dates_du_texte(mot).isEmpty())
                    continue;
                propose_texte(pool, champ_candidat::numero, mot, source_generateur);
                if (++numeros >= 80)
                    break;
            }
            // A number whose parts its own slashes and brackets join
            // ("0/4 (118)0032/007741"), which the reading may cut at a
            // blank before a bracket: whole, without the blank. Slashes
            // tell it from a telephone's area code in brackets.
            static const QRegularExpression lie(QStringLiteral(
                "(?<![A-Z0-9/()])[A-Z0-9]+(?:/[A-Z0-9]+)* ?\\(\\d{1,6}\\)[A-Z0-9]+(?:/[A-Z0-9]+)*(?![A-Z0-9/(])"));
            for (auto x = lie.globalMatch(t); x.hasNext() && numeros < 80;) {
                QString n = x.next().captured();
                n.remove(QLatin1Char(' '));
                if (!n.contains(QLatin1Char('/')) || garde_chiffres(n).size() < 6 || n.size() > 30)
                    continue;
                propose_texte(pool, champ_candidat::numero, n, source_generateur);
                ++numeros;
            }
            // A number printed in groups of figures right after its label
            // ("N° 31 407 226 118"): its figures joined. Ten figures from 0
            // are a telephone.
            static const QRegularExpression groupes(QStringLiteral("(?<![\\d.,])\\d{1,4}(?: \\d{2,4}){2,5}(?![\\d.,])"));
            for (auto g = groupes.globalMatch(t); g.hasNext() && numeros < 80;) {
                const QRegularExpressionMatch x = g.next();
                const QString chiffres = garde_chiffres(x.captured());
                if (chiffres.size() < 6 || (chiffres.size() == 10 && chiffres.startsWith(QLatin1Char('0')))
                    || !apres_libelle_numero(int(x.capturedStart())))
                    continue;
                propose_texte(pool, champ_candidat::numero, chiffres, source_generateur);
                ++numeros;
            }
        }
    }
    for (const QString &siren : p.cles_tva)
        propose_texte(pool, champ_candidat::fournisseur, siren, source_generateur);

    // Triples that add up.
    const QSet<long long> valeurs(p.retenus.cbegin(), p.retenus.cend());
    int triples = 0;
    const auto triple = [&](long long h, long long v, long long s) {
        if (triples >= 200)
            return;
        ++triples;
        propose_totaux(pool, double(h) / 100.0, double(v) / 100.0, double(s) / 100.0, source_generateur);
    };
    for (int a = 0; a < p.retenus.size(); ++a) {
        const long long h = p.retenus[a];
        for (int b = a + 1; b < p.retenus.size(); ++b) {
            const long long v = p.retenus[b];
            if (double(v) > double(h) * 0.26)
                continue;
            for (int e : {0, -1, 1})
                if (valeurs.contains(h + v + e))
                    triple(h, v, h + v + e);
            if (p.plusieurs_taux)
                for (int c = b + 1; c < p.retenus.size(); ++c) {
                    const long long w = p.retenus[c];
                    if (valeurs.contains(h + v + w) && double(v + w) <= double(h) * 0.26)
                        triple(h, v + w, h + v + w);
                }
        }
    }
    // Two members printed, the third lost or never printed (a total on a
    // dark band the recognition missed, a VAT the page leaves out): the
    // two, each labelled by its role (beside, above, or on its row), agree
    // at a VAT rate to the cent and the third is their sum or difference.
    const auto libelle = [&p](long long v, std::initializer_list<int> roles) {
        const auto it = p.montants.constFind(v);
        if (it == p.montants.cend())
            return false;
        for (const occurrence &o : *it) {
            const place_lue l = place_de(p, o);
            const unsigned rangee = p.classes_rang[p.c[o.cellule].rang];
            for (int r : roles)
                if (l.gauche == r || l.dessus == r || (rangee & (1u << r)))
                    return true;
        }
        return false;
    };
    const auto est_ht = [&](long long v) { return libelle(v, {lib_ht, lib_total}); };
    // A VAT is labelled by its name, or by its rate alone printed right
    // before it on its row ("19,6 % | 7,60"), the rate it is of the total
    // before tax (`ht`; 0: checked later by its rate).
    const auto est_tva = [&](long long v, long long ht) {
        if (libelle(v, {lib_tva}))
            return true;
        for (const occurrence &o : p.montants.value(v)) {
            const int t = taux_avant(p, o);
            if (t > 0 && (ht <= 0 || au_taux_de(ht, v, t)))
                return true;
        }
        return false;
    };
    const auto est_ttc = [&](long long v) { return libelle(v, {lib_ttc, lib_net_a_payer, lib_total}); };
    // The total before tax is worked out only on a page that labels none (a
    // receipt printing its total and VAT): where one is printed, the
    // difference may hold charges kept apart from it. Looked at only when
    // a pair asks.
    // The total including tax itself may be labelled by a bare "Total", and
    // the VAT under it on a narrow ticket read that label above it: neither
    // is a total before tax printed beside them.
    // Nor is a subtotal whose own label ends by naming tax included
    // ("Sous-total TTC"): its row names a total before tax, its label does
    // not; nor an article row's amount under a table's "Total" column.
    const auto ht_libelle = [&p](long long v) {
        for (const occurrence &o : p.montants.value(v)) {
            const place_lue l = place_de(p, o);
            if (l.gauche == lib_ht || l.gauche == lib_total)
                return true;
            int montants_rang = 0;
            for (int j : p.rangs[p.c[o.cellule].rang])
                montants_rang += int(p.c[j].montants.size());
            if ((l.dessus == lib_ht || l.dessus == lib_total) && montants_rang == 1)
                return true;
            if (l.gauche != lib_ttc && l.gauche != lib_net_a_payer
                && (p.classes_rang[p.c[o.cellule].rang] & ((1u << lib_ht) | (1u << lib_total))))
                return true;
        }
        return false;
    };
    std::optional<QVector<long long>> ht_libelles;
    const auto aucun_ht = [&](long long ttc, long long tva) {
        if (!ht_libelles) {
            ht_libelles.emplace();
            for (long long v : p.retenus)
                if (ht_libelle(v))
                    ht_libelles->push_back(v);
        }
        return std::all_of(ht_libelles->cbegin(), ht_libelles->cend(),
                           [ttc, tva](long long v) { return v == ttc || v == tva; });
    };
    const auto au_taux = [&p](long long h, long long v) {
        return v > 0 && double(v) <= double(h) * 0.26 && regles_pages::appui_taux(h, v, p.du_lieu, p.plusieurs_taux) >= 2;
    };
    for (int a = 0; a < p.retenus.size() && a < 16; ++a) {
        const long long grand = p.retenus[a];
        for (int b = a + 1; b < p.retenus.size() && b < 16; ++b) {
            const long long petit = p.retenus[b];
            if (au_taux(grand, petit) && !valeurs.contains(grand + petit) && est_ht(grand) && est_tva(petit, grand))
                triple(grand, petit, grand + petit);
            if (au_taux(petit, grand - petit) && !valeurs.contains(grand - petit) && est_ht(petit) && est_ttc(grand))
                triple(petit, grand - petit, grand);
            if (au_taux(grand - petit, petit) && !valeurs.contains(grand - petit) && est_tva(petit, grand - petit)
                && est_ttc(grand) && aucun_ht(grand, petit))
                triple(grand - petit, petit, grand);
        }
    }
    // A VAT printed after its label and its rate ("TVA (20 %)"), that rate
    // of the amount printed right above it in its column to the cent, where
    // the recognition lost that amount's own label: the amount is the total
    // before tax and their sum the total, when the page prints no such sum.
    for (int b = 0; b < p.retenus.size() && b < 16; ++b) {
        const long long v = p.retenus[b];
        for (const occurrence &o : p.montants.value(v)) {
            if (v <= 0 || !(classes_avant(p, o.cellule) & (1u << lib_tva)))
                continue;
            QString rangee;
            for (int i : p.rangs[p.c[o.cellule].rang])
                rangee += p.m[i].texte + QLatin1Char(' ');
            const int taux = regles_pages::taux_ecrit(rangee);
            if (taux <= 0)
                continue;
            const morceau_page &m = p.m[o.cellule];
            const int rang = p.c[o.cellule].rang;
            for (int k = rang - 1; k >= 0 && k >= rang - 2; --k)
                for (int i : p.rangs[k]) {
                    const morceau_page &a = p.m[i];
                    if (m.y_mm - a.y_mm > 12 || std::fabs(a.x_fin_mm - m.x_fin_mm) > 3)
                        continue;
                    for (const montant_ecrit &e : p.c[i].montants)
                        if (e.centimes > v && std::llabs(std::llround(double(e.centimes) * taux / 10000.0) - v) <= 1
                            && !valeurs.contains(e.centimes + v))
                            triple(e.centimes, v, e.centimes + v);
                }
        }
    }
    // A receipt's VAT table: one row a rate, each printing its base, its
    // VAT and their sum (in any order, the rate's own figures beside
    // them); the totals are the sums of its rows at distinct rates, where
    // the page prints their sum.
    {
        struct ligne_taux {
            long long base, tva, somme;
            int taux;
        };
        QVector<ligne_taux> lignes;
        for (const QVector<int> &rang : p.rangs) {
            QVector<long long> v;
            for (int i : rang)
                if (p.c[i].bloc != bloc_mentions)
                    for (const montant_ecrit &e : p.c[i].montants)
                        if (e.centimes > 0 && !v.contains(e.centimes))
                            v << e.centimes;
            if (v.size() < 3 || v.size() > 5)
                continue;
            std::optional<ligne_taux> lue;
            int trouvees = 0;
            for (int a = 0; a < v.size(); ++a)
                for (int b = 0; b < v.size(); ++b) {
                    if (a == b || v[b] >= v[a])
                        continue;
                    for (int e : {0, -1, 1}) {
                        const long long t = v[a] + v[b] + e;
                        if (!v.contains(t))
                            continue;
                        int taux = 0;
                        for (int x : p.du_lieu)
                            if (x > 0 && std::abs(double(v[b]) - double(v[a]) * x / 10000.0) <= 1.0 + double(v[a]) * 0.0005)
                                taux = x;
                        if (taux > 0) {
                            lue = ligne_taux{v[a], v[b], t, taux};
                            ++trouvees;
                        }
                    }
                }
            if (trouvees == 1)
                lignes << *lue;
        }
        QVector<int> taux;
        long long h = 0, t = 0, s = 0;
        bool distincts = true;
        for (const ligne_taux &l : lignes) {
            distincts = distincts && !taux.contains(l.taux);
            taux << l.taux;
            h += l.base;
            t += l.tva;
            s += l.somme;
        }
        if (lignes.size() >= 2 && lignes.size() <= 4 && distincts && valeurs.contains(s))
            triple(h, t, s);
    }
    // No VAT: a total that is its own total before tax, on a page that
    // says it carries none, prints a rate of 0 % or labels no VAT amount.
    static const QRegularExpression zero(QStringLiteral("(?<![\\d.,])0(?:[.,]0{1,2})? ?%"));
    bool taux_nul = false;
    for (const morceau_page &m : p.m)
        if (zero.match(m.texte).hasMatch()) {
            taux_nul = true;
            break;
        }
    if (p.sans_tva || taux_nul || !p.tva_libellee)
        for (int a = 0; a < p.retenus.size() && a < 10; ++a)
            triple(p.retenus[a], 0, p.retenus[a]);
    // Both answers of the credit note.
    propose_avoir(pool, false, source_generateur);
    propose_avoir(pool, true, source_generateur);
    // A number read as its figures alone ("20240118") that the page prints
    // only with its letters or separators ("2024-0118"): one candidate, the
    // number as printed, holding the sources of both (what the rules
    // cleared of the figures stays theirs).
    replie_numeros(
        pool, p, [](const QString &t) { return garde_chiffres(t) == t; },
        [](const QString &t, const QString &x) { return x != t && garde_chiffres(x) == t; },
        [](const QString &t) {
            return QRegularExpression(QStringLiteral("(?<![0-9A-Z])") + t + QStringLiteral("(?![0-9A-Z])"));
        });
    // The part of a number its brackets join that stands before the blank
    // the reading put ahead of a bracket ("0/4" of "0/4 (118)0032"), printed
    // nowhere else: one candidate, the whole number, holding the sources of
    // both.
    replie_numeros(
        pool, p, [](const QString &t) { return !t.contains(QLatin1Char('(')); },
        [](const QString &t, const QString &x) { return x.startsWith(t + QLatin1Char('(')); },
        [](const QString &t) {
            return QRegularExpression(QStringLiteral("(?<![0-9A-Z/])") + QRegularExpression::escape(t)
                                      + QStringLiteral("(?![0-9A-Z/]| ?\\()"));
        });
}

}  // namespace

// --- The choice ------------------------------------------------------------------

namespace {

// What can never be the field whatever its score: a telephone number written
// in groups, a SIREN or SIRET written in its groups of figures, or a date
// written whole with its separators and nothing else, as the document's
// number.
bool hors_champ(const candidat_champ &c)
{
    if (c.champ != champ_candidat::numero)
        return false;
    const float separateurs = c.traits.value(trait::separateurs);
    if (c.traits.value(trait::forme_telephone) > 0 && separateurs >= 3)
        return true;
    if (c.traits.value(trait::chiffres_seuls) > 0 && garde_chiffres(c.texte) == c.texte
        && ((c.texte.size() == 9 && siren_valide(c.texte)) || (c.texte.size() == 14 && siret_valide(c.texte))))
        return true;
    return c.traits.value(trait::forme_date) > 0 && separateurs == 2 && c.traits.value(trait::lettres) == 0
           && c.texte.size() >= 8 && c.texte.size() <= 10;
}

// A reading of a printed date that its due date, read the same way,
// precedes, where the other reading of the same figures has the due date
// after it: a document falls due after its date.
bool date_contredite(const QVector<candidat_champ> &pool, int i)
{
    const candidat_champ &c = pool[i];
    if (c.champ != champ_candidat::date || c.texte.size() != 10 || c.traits.value(trait::echeance_apres) >= 0)
        return false;
    const QString autre = c.texte.mid(3, 2) + QLatin1Char('/') + c.texte.left(2) + c.texte.mid(5);
    return std::any_of(pool.cbegin(), pool.cend(), [&](const candidat_champ &x) {
        return x.champ == champ_candidat::date && x.texte == autre && x.traits.value(trait::echeance_apres) > 0;
    });
}

}  // namespace

bool candidats::choisit(analyseur_page &page)
{
    page.scores_candidats.clear();
    const choix::modele *modele = page.modele_choix;
    QVector<candidat_champ> &pool = page.candidats_page;
    if (!modele || !modele->pret() || pool.isEmpty())
        return false;
    const QVector<float> scores = modele->scores(matrice_pool(pool));
    if (scores.size() != pool.size())
        return false;
    page.scores_candidats = scores;
    constexpr int nb_champs = 5;
    int meilleur[nb_champs] = {-1, -1, -1, -1, -1};
    for (int i = 0; i < pool.size(); ++i) {
        const int c = int(pool[i].champ);
        // The dossier company's own identifiers are never the seller.
        if (pool[i].champ == champ_candidat::fournisseur && pool[i].traits.value(trait::societe) > 0)
            continue;
        // An HT or a VAT printed as a deposit or a payment already made is
        // no member of the document's totals unless the rules, applied one
        // after another, or a zone read it as one.
        if (pool[i].champ == champ_candidat::totaux
            && (pool[i].sources & ((1u << source_suite_regles) | (1u << source_zone))) == 0
            && pool[i].traits.value(trait::paiement) > 0)
            continue;
        if (hors_champ(pool[i]) || date_contredite(pool, i))
            continue;
        if (meilleur[c] < 0 || scores[i] > scores[meilleur[c]])
            meilleur[c] = i;
    }
    // The rules applied one after another leaving a field empty doubt its
    // searched value.
    const auto vide_par_regles = [&](champ_candidat c) {
        return std::any_of(pool.cbegin(), pool.cend(), [c](const candidat_champ &x) {
            return x.rien && x.champ == c && (x.sources & (1u << source_suite_regles));
        });
    };
    const auto pris = [&](champ_candidat c, bool trouve_par_recherche) {
        const int i = meilleur[int(c)];
        if (i < 0 || pool[i].rien)
            return -1;
        // Where the rules applied one after another find no totals, a triple
        // stands only when one of its members at least is printed after its
        // own label on its row somewhere, and its total is not printed only
        // on article lines.
        if (c == champ_candidat::totaux && vide_par_regles(c)
            && (pool[i].etiquetes < 1 || pool[i].traits.value(trait::ttc_article) > 0))
            return -1;
        // A field the searches left empty takes a candidate only when the
        // model is sure enough of it: the number's pool holds every token of
        // the page, the other fields' only values of their form (a valid
        // identifier, a date, a triple that adds up) beside their "no value"
        // candidate, whose best needs less.
        const float seuil = c == champ_candidat::numero ? page.seuil_choix : page.seuil_choix_formes;
        return trouve_par_recherche || scores[i] >= seuil ? i : -1;
    };
    // The form the page prints of the value chosen: a SIRET over the SIREN
    // it opens, a number as printed with its letters and separators over
    // its bare digits.
    const auto forme_imprimee = [&](champ_candidat champ, int i) {
        if (i < 0)
            return i;
        const QString cle = champ == champ_candidat::fournisseur ? pool[i].texte.left(9) : garde_chiffres(pool[i].texte);
        if (cle.isEmpty())
            return i;
        int r = i;
        for (int k = 0; k < pool.size(); ++k) {
            const candidat_champ &x = pool[k];
            if (x.champ != champ || k == r || x.traits.value(trait::imprime) <= 0)
                continue;
            if (champ == champ_candidat::fournisseur) {
                if (x.texte.left(9) == cle && x.texte.size() > pool[r].texte.size() && x.traits.value(trait::societe) <= 0)
                    r = k;
            } else if (garde_chiffres(x.texte) == cle && x.traits.value(trait::chiffres_seuls) <= 0) {
                // The number rule that rebuilds the printed form first, then
                // the longest form.
                const auto rang = [](const candidat_champ &y) {
                    return std::pair(bool(y.sources & (1u << source_numero_imprime)), y.texte.size());
                };
                if (rang(x) > rang(pool[r]))
                    r = k;
            }
        }
        return r;
    };
    // A searched value a rule refused (the customer's identifier, a
    // postcode read as the number) or the rules' sequence doubts no longer
    // counts as found: the field then needs a candidate the model is sure of.
    const auto trouve = [&](champ_candidat c, const QString &v) {
        if (v.isEmpty() || vide_par_regles(c))
            return false;
        for (const candidat_champ &x : pool)
            if (x.champ == c && x.texte == v && (x.sources & (1u << source_recherche)))
                return x.refus == 0;
        return true;
    };
    if (const int i = forme_imprimee(champ_candidat::fournisseur,
                                     pris(champ_candidat::fournisseur, trouve(champ_candidat::fournisseur, page.lsiret)));
        i >= 0) {
        if (pool[i].texte != page.lsiret)
            page.lsiret = page.lsiret2 = pool[i].texte;
    } else {
        page.lsiret.clear();
        page.lsiret2.clear();
    }
    if (const int i = forme_imprimee(champ_candidat::numero, pris(champ_candidat::numero, trouve(champ_candidat::numero, page.lfacture)));
        i >= 0)
        page.lfacture = pool[i].texte;
    else
        page.lfacture.clear();
    if (const int i = pris(champ_candidat::date, trouve(champ_candidat::date, page.ldate)); i >= 0)
        page.ldate = pool[i].texte;
    else
        page.ldate.clear();
    const bool totaux_trouves = (std::llround(page.lttc * 100) != 0 || std::llround(page.lht * 100) != 0)
                                && !vide_par_regles(champ_candidat::totaux);
    if (const int i = pris(champ_candidat::totaux, totaux_trouves); i >= 0) {
        const double signe = (page.lttc < 0 || page.lht < 0) ? -1.0 : 1.0;
        page.lht = signe * pool[i].ht;
        page.ltva = signe * pool[i].tva;
        page.lttc = signe * pool[i].ttc;
        // 0 stays 0 (never -0)
        for (double *x : {&page.lht, &page.ltva, &page.lttc})
            if (std::llround(*x * 100) == 0)
                *x = 0;
    } else {
        page.lht = page.ltva = page.lttc = 0;
    }
    if (const int i = meilleur[int(champ_candidat::avoir)]; i >= 0)
        page.avoir_titre = pool[i].avoir;
    return true;
}

void candidats::propose_et_choisit(analyseur_page &page)
{
    QVector<candidat_champ> &pool = page.candidats_page;
    pool.clear();
    // The searches' values first: they stand when no model chooses.
    propose_texte(pool, champ_candidat::fournisseur, page.lsiret, source_recherche);
    propose_texte(pool, champ_candidat::numero, page.lfacture, source_recherche);
    propose_texte(pool, champ_candidat::date, page.ldate, source_recherche);
    propose_totaux(pool, page.lht, page.ltva, page.lttc, source_recherche);
    propose_avoir(pool, page.avoir_titre, source_recherche);
    // The rules and the candidates' features read the same cells and rows.
    const QVector<morceau_page> m = morceaux_page(page);
    const QVector<regles_pages::rangee> r = regles_pages::rangees(m);
    applique_regles_reelles(page, m, r);
    page_d p = lit_page(page, m, r);
    generateurs_sur(p, pool);
    decrit_sur(page, p, pool);
    choisit(page);
}

namespace {

int indice(const QVector<candidat_champ> &pool, const candidat_champ &c)
{
    for (int i = 0; i < pool.size(); ++i) {
        const candidat_champ &x = pool[i];
        if (x.champ != c.champ)
            continue;
        if (c.champ == champ_candidat::totaux) {
            if (std::llround(x.ht * 100) == std::llround(c.ht * 100) && std::llround(x.tva * 100) == std::llround(c.tva * 100)
                && std::llround(x.ttc * 100) == std::llround(c.ttc * 100))
                return i;
        } else if (x.texte == c.texte) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void candidats::pese_zones(analyseur_page &page, const valeurs_page &avant)
{
    const choix::modele *modele = page.modele_choix;
    if (!modele || !modele->pret() || page.scores_candidats.size() != page.candidats_page.size())
        return;
    valeurs_page &l = page.resultat.ligne;
    QVector<candidat_champ> &pool = page.candidats_page;
    struct pesee {
        candidat_champ zone, avant;
        bool avant_vide = false;
    };
    QVector<pesee> pesees;
    const auto texte = [&](champ_candidat champ, const QString &a, const QString &z) {
        if (z.trimmed() == a.trimmed() || z.trimmed().isEmpty())
            return;
        pesee p;
        p.zone.champ = p.avant.champ = champ;
        p.zone.texte = z.trimmed();
        p.avant.texte = a.trimmed();
        p.avant_vide = p.avant.texte.isEmpty();
        pesees << p;
    };
    texte(champ_candidat::numero, avant.REF_document, l.REF_document);
    texte(champ_candidat::date, avant.Date_document, l.Date_document);
    const auto cts = [](const std::optional<double> &x) { return x ? std::llabs(champs::centimes(*x)) : 0LL; };
    const bool accessoires = cts(avant.Total_accessoire1) != cts(l.Total_accessoire1)
                             || cts(avant.Total_accessoire2) != cts(l.Total_accessoire2);
    const bool totaux = cts(avant.Total_HT) != cts(l.Total_HT) || cts(avant.Total_TVA) != cts(l.Total_TVA)
                        || cts(avant.Total_TTC) != cts(l.Total_TTC);
    if (totaux && !accessoires) {
        pesee p;
        p.zone.champ = p.avant.champ = champ_candidat::totaux;
        p.zone.ht = double(cts(l.Total_HT)) / 100;
        p.zone.tva = double(cts(l.Total_TVA)) / 100;
        p.zone.ttc = double(cts(l.Total_TTC)) / 100;
        p.avant.ht = double(cts(avant.Total_HT)) / 100;
        p.avant.tva = double(cts(avant.Total_TVA)) / 100;
        p.avant.ttc = double(cts(avant.Total_TTC)) / 100;
        p.avant_vide = cts(avant.Total_TTC) == 0 && cts(avant.Total_HT) == 0;
        pesees << p;
    }
    if (pesees.isEmpty())
        return;
    for (const pesee &p : pesees) {
        if (p.zone.champ == champ_candidat::totaux)
            propose_totaux(pool, p.zone.ht, p.zone.tva, p.zone.ttc, source_zone);
        else
            propose_texte(pool, p.zone.champ, p.zone.texte, source_zone);
    }
    decrit(page, pool);
    const QVector<float> scores = modele->scores(matrice_pool(pool));
    if (scores.size() != pool.size())
        return;
    page.scores_candidats = scores;
    for (const pesee &p : pesees) {
        const int z = indice(pool, p.zone);
        const int a = p.avant_vide ? -1 : indice(pool, p.avant);
        const float contre = a >= 0 ? scores[a] : page.seuil_choix;
        if (z < 0 || scores[z] >= contre)
            continue;
        // The value chosen before the zone stands.
        switch (p.zone.champ) {
        case champ_candidat::numero:
            l.REF_document = avant.REF_document;
            break;
        case champ_candidat::date:
            l.Date_document = avant.Date_document;
            break;
        default:
            l.Total_HT = avant.Total_HT;
            l.Total_TVA = avant.Total_TVA;
            l.Total_TTC = avant.Total_TTC;
            page.jai_affecte_la_tva = false;
        }
    }
}
