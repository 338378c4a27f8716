// The candidates of a page's fields: every source (the field searches, the
// program's rules, the supplier's zones, the generators of well-formed values)
// proposes values into one pool per field, each described by numeric features
// of general properties; the chooser scores them and each field takes its best.
#pragma once

#include "modele_choix.h"

#include <QString>
#include <QVector>

namespace choix {
class modele;
}

enum class champ_candidat { fournisseur = 0, numero = 1, date = 2, totaux = 3, avoir = 4 };

struct candidat_champ {
    champ_candidat champ = champ_candidat::fournisseur;
    QString texte;              // identifier (SIREN or SIRET digits), number, date as DD/MM/YYYY
    double ht = 0, tva = 0, ttc = 0;  // the totals triple, as printed (positive)
    bool avoir = false;         // the credit-note candidate: true for "this is a credit note"
    QVector<float> traits;      // nb_traits_candidat() values
    unsigned sources = 0;       // bit per source_candidat that proposed it
    unsigned refus = 0;         // bit per rule that cleared it as the searches' value
    bool rien = false;          // the field's "no value" candidate: chosen, it leaves the field empty
    int etiquetes = 0;          // how many of a triple's members are printed after their own label on their row somewhere
};

// The fixed width of a candidate's features.
int nb_traits_candidat();

// Who proposed a candidate: the field searches, each rule file, the
// supplier's zones, the generators of well-formed values. One feature
// column a source.
enum source_candidat : int {
    source_recherche = 0,
    source_mentions_legales,
    source_avoirs,
    source_references,
    source_totaux_scannes,
    source_anglais,
    source_numero_possible,
    source_tableaux,
    source_totaux_justes,
    source_numero_imprime,
    source_zone,
    source_generateur,
    source_suite_regles,  // the rules applied one after another from the searches' values
    nb_sources_candidat
};

class analyseur_page;
struct valeurs_page;

namespace candidats {

// Adds a proposal to the pool: a value already proposed for the field gains
// the source, a new one is appended. Empty texts and empty triples are not
// proposals.
void propose_texte(QVector<candidat_champ> &pool, champ_candidat champ, const QString &texte, source_candidat s);
void propose_totaux(QVector<candidat_champ> &pool, double ht, double tva, double ttc, source_candidat s);
void propose_avoir(QVector<candidat_champ> &pool, bool avoir, source_candidat s);
// A rule that cleared the searches' value of a field: the value is marked
// as refused by that rule (a feature), when it is in the pool.
void refuse_texte(QVector<candidat_champ> &pool, champ_candidat champ, const QString &texte, source_candidat s);

// Every well-formed value of each field's kind the page prints: each
// SIREN/SIRET with valid check digits and each French VAT number's SIREN,
// each date, each token that can be a document number, each triple of
// amounts that adds up at some rate (a second VAT where the page prints two
// rates), both answers of the credit note.
void propose_generateurs(const analyseur_page &page, QVector<candidat_champ> &pool);

// Computes every candidate's features from the page.
void decrit(const analyseur_page &page, QVector<candidat_champ> &pool);

// The features of the pool as rows of a matrix, in pool order.
choix::matrice matrice_pool(const QVector<candidat_champ> &pool);

// The class of the label a text ends with (the label nearest to a value
// written after it), from a fixed vocabulary of invoice labels in French and
// English; 0 when the text ends with none.
int classe_libelle(const QString &texte_majuscules);
// The classes of that vocabulary.
enum classe : int {
    lib_aucun = 0,
    lib_numero,
    lib_date,
    lib_echeance,
    lib_commande,
    lib_livraison,
    lib_client,
    lib_ht,
    lib_tva,
    lib_ttc,
    lib_net_a_payer,
    lib_acompte,
    lib_deja_paye,
    lib_identifiant,
    lib_tva_intra,
    lib_contact,
    lib_banque,
    lib_page,
    lib_article,
    lib_avoir,
    lib_total,
    lib_remise,
    lib_acheteur,
    lib_facture_liee,  // another document's number or date: the invoice a credit note corrects, one replaced
    nb_classes_libelle
};

// The blocks of a page a value can stand in.
enum bloc : int {
    bloc_entete = 0,
    bloc_fenetre,
    bloc_acheteur,
    bloc_corps,
    bloc_article,
    bloc_totaux,
    bloc_mentions,
    nb_blocs
};

// Where each feature stands in a candidate's row (the tests and the
// training tool read them by name).
namespace trait {
constexpr int sources = 0;                           // nb_sources_candidat columns
constexpr int nb_sources = sources + nb_sources_candidat;
constexpr int refus = nb_sources + 1;
constexpr int champ = refus + 1;                     // 5 columns, one-hot
constexpr int imprime = champ + 5;                   // the value is printed on the page
constexpr int occurrences = imprime + 1;
constexpr int y_mm = occurrences + 1;
constexpr int x_mm = y_mm + 1;
constexpr int bloc = x_mm + 1;                       // nb_blocs columns, one-hot
constexpr int libelle_gauche = bloc + nb_blocs;      // nb_classes_libelle columns, one-hot
constexpr int distance_gauche = libelle_gauche + nb_classes_libelle;
constexpr int libelle_dessus = distance_gauche + 1;  // nb_classes_libelle columns, one-hot
constexpr int distance_dessus = libelle_dessus + nb_classes_libelle;
constexpr int hauteur = distance_dessus + 1;         // print height against the page's usual one
// identifiers
constexpr int luhn = hauteur + 1;
constexpr int siret14 = luhn + 1;
constexpr int societe = siret14 + 1;                 // the dossier company's own identifier
constexpr int cle_tva = societe + 1;                 // also printed as a VAT number with a valid key
constexpr int ligne_legale = cle_tva + 1;            // its row names an identifier or the company's capital
// numbers
constexpr int longueur = ligne_legale + 1;
constexpr int chiffres = longueur + 1;
constexpr int lettres = chiffres + 1;
constexpr int separateurs = lettres + 1;
constexpr int forme_date = separateurs + 1;
constexpr int forme_telephone = forme_date + 1;
constexpr int forme_code_postal = forme_telephone + 1;
constexpr int forme_montant = forme_code_postal + 1;
constexpr int forme_compte = forme_montant + 1;      // IBAN, account
constexpr int chiffres_seuls = forme_compte + 1;     // printed only with other signs between its digits
// dates
constexpr int date_periode = chiffres_seuls + 1;
constexpr int date_future = date_periode + 1;
constexpr int date_rang = date_future + 1;
constexpr int date_age = date_rang + 1;
constexpr int dates_page = date_age + 1;
// totals
constexpr int exact = dates_page + 1;
constexpr int centime = exact + 1;
constexpr int taux_lieu = centime + 1;
constexpr int taux_connu = taux_lieu + 1;
constexpr int taux_imprime = taux_connu + 1;
constexpr int tva_imprimee = taux_imprime + 1;
constexpr int sans_tva = tva_imprimee + 1;
constexpr int tva_nulle = sans_tva + 1;
constexpr int ordre = tva_nulle + 1;
constexpr int ttc_plus_grand = ordre + 1;
constexpr int rang_ttc = ttc_plus_grand + 1;
constexpr int ht_libelle = rang_ttc + 1;             // label class beside the HT
constexpr int tva_libelle = ht_libelle + 1;
constexpr int ttc_libelle = tva_libelle + 1;
constexpr int ht_imprime = ttc_libelle + 1;
constexpr int tva_imprime = ht_imprime + 1;
constexpr int ttc_imprime = tva_imprime + 1;
constexpr int ht_article = ttc_imprime + 1;          // printed only on article rows
constexpr int tva_article = ht_article + 1;
constexpr int ttc_article = tva_article + 1;
constexpr int bloc_des_totaux = ttc_article + 1;     // members printed in the totals block
constexpr int deux_tva = bloc_des_totaux + 1;
constexpr int ht_y = deux_tva + 1;
constexpr int tva_y = ht_y + 1;
constexpr int meme_colonne = tva_y + 1;
constexpr int paiement = meme_colonne + 1;           // a member labelled as a deposit or a payment made
constexpr int taux = paiement + 1;
constexpr int ttc_cents = taux + 1;                  // log10 of the total
// credit note
constexpr int avoir_oui = ttc_cents + 1;
constexpr int avoir_titre = avoir_oui + 1;
constexpr int avoir_mots = avoir_titre + 1;
constexpr int avoir_negatifs = avoir_mots + 1;
// the label below the value, and the class of the label before it other
// than a date's connector ("Commande n° 12 du 01/03": an order's)
constexpr int libelle_dessous = avoir_negatifs + 1;  // nb_classes_libelle columns, one-hot
constexpr int distance_dessous = libelle_dessous + nb_classes_libelle;
constexpr int libelle_contexte = distance_dessous + 1;  // nb_classes_libelle columns, one-hot
constexpr int avoir_en_tete = libelle_contexte + nb_classes_libelle;  // cells opening with a credit-note title
// dates written month first: the candidate is a printed date read month
// first; the page's dates that can only be read day first, month first
constexpr int date_inversee = avoir_en_tete + 1;
constexpr int jour_abord = date_inversee + 1;
constexpr int mois_abord = jour_abord + 1;
// totals: another candidate with a VAT adds up at a rate the page prints
constexpr int autre_tva_au_taux = mois_abord + 1;
// dates: a due date read the same way falls after the candidate (1), before
// it (-1), or none is printed (0)
constexpr int echeance_apres = autre_tva_au_taux + 1;
// dates: a time of day printed right beside it (a receipt's moment of sale)
constexpr int date_heure = echeance_apres + 1;
// the field's "no value" candidate
constexpr int vide = date_heure + 1;
constexpr int nombre = vide + 1;
}  // namespace trait

// Each field takes its best-scored candidate (the totals as one triple, the
// credit note yes or no) when the analyser's model is loaded; the seller,
// the number, the date and the totals each have a "no value" candidate,
// and a field whose best is that one is left empty, whatever the searches
// read; a field the
// searches left empty takes one only when it scores at least the analyser's
// threshold (seuil_choix for the number, the lower seuil_choix_formes for
// the others), and a field without candidates stays empty. False (the
// searches' values standing) without a loaded model.
bool choisit(analyseur_page &page);

// The whole step after the searches: the searches' values, each rule file's
// proposals, the generators' values and the "no value" candidates into the
// pool, their features, the choice.
void propose_et_choisit(analyseur_page &page);

// The supplier's zones as proposers: what the zone template changed in the
// page row (`avant` the row before it) is a candidate of source "zone",
// weighed by the model like any other; a zone value scored below the value
// chosen before it is put back. Without a model choosing, the template's
// values stand.
void pese_zones(analyseur_page &page, const valeurs_page &avant);

}  // namespace candidats
