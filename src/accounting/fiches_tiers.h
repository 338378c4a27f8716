// The supplier (or customer) cards of the review window: the lookups that
// tie a page to its card in `parametres_fournisseurs` and the card buffer
// they load, which the account assignment and the grid's editing rules read.
//
// The lookup chain is the one of the page analysis (exact identifier, the
// SIREN of a valid SIRET, the SIRET cards of a valid SIREN, then the
// keywords CLE_PUBLIC, CLE_PRIVE, CL3 equal to the identifier), without
// creating any card from the directory. A page without identifier is
// searched in its recognised text (keywords, then 9- or 14-character
// identifiers, card after card in Identification order).
//
// Every lookup is a bound SELECT on the dossier connection. Database errors
// are raised as erreur_donnees (memtable.h) with the database's message.
#pragma once

#include <QString>

#include <memory>

// The card buffer: what a successful lookup copied from the card found.
// Every lookup empties it first (texts empty, thresholds 0).
struct tampon_tiers {
    QString tampref;         // card's Identification, set only by the text search
    QString tampnom;         // Raison_sociale, first 50 characters, trimmed
    QString tampcpte_ht;     // NUM_ACC1 (account of "Total HT 1")
    QString tampcpte_ac1;    // NUM_ACC2 ("Total HT 2")
    QString tampcpte_ac2;    // NUM_ACC3 ("Total HT exo")
    QString tampcpte_tiers;  // NUM_TIERS (counterpart account)
    QString tampcpte_immo;   // ACC1_immo, above tampseuil replaces NUM_ACC1
    double tampseuil = 0;
    QString tampcpte_immo2;  // ACC1_immo2 / ACC1_seuil_immo2
    double tampseuil2 = 0;
    QString tampcpte_immo3;  // ACC1_immo3 / ACC1_seuil_immo3
    double tampseuil3 = 0;
};

class fiches_tiers {
public:
    // `connexion`: name of the dossier connection (TDataModule1::UNconnection_dossier).
    explicit fiches_tiers(QString connexion);
    ~fiches_tiers();
    fiches_tiers(const fiches_tiers&) = delete;
    fiches_tiers& operator=(const fiches_tiers&) = delete;

    // The page's card: the lookup chain on `identifiant` (as stored in the
    // page's REF_fournisseur); when nothing is found and the identifier is
    // blank, the search of the page's recognised text (ID_BATCH, Page_BATCH),
    // which also sets tampref. True when a card was found; the buffer is
    // loaded.
    bool recherche_fournisseur(const QString& identifiant, int id_batch, int page_batch);

    // The card's Raison_sociale as stored (not cut), empty when no card is
    // found or the identifier is empty; the buffer is loaded.
    QString nom_fiche_tiers(const QString& identifiant);

    // True when the chain finds a card (never for an empty identifier); the
    // buffer is loaded and identification_courante() names the card.
    bool trouve_fiche_tiers(const QString& identifiant);

    const tampon_tiers& tampon() const { return tampon_; }
    // Identification of the card the last successful lookup found (the card
    // the window's card table would stay on); empty after a failed one.
    QString identification_courante() const { return courante_; }

private:
    bool chaine(const QString& identifiant);
    bool texte(int id_batch, int page_batch);

    struct impl;
    std::unique_ptr<impl> d_;
    tampon_tiers tampon_;
    QString courante_;
};
