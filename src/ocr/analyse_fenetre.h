// The page analysis of an OCR window: one analyser per window, reading the
// page's characters from the window's `table_element`, the stored ruling
// lines, the word corrections and the company row of the dossier, the card
// frame's table and the company directory. What the analysis shows goes
// through an observer: the batch window's memos, wait cursor and message
// boxes; the background window's log lines.
#pragma once

#include "analyseur_page.h"
#include "fournisseurs_fenetre.h"
#include "sources_sql.h"

#include <memory>

class fenetre_ocr;

class analyseur_fenetre : public analyseur_page
{
public:
    explicit analyseur_fenetre(fenetre_ocr& fenetre);
    ~analyseur_fenetre() override;

    // The window's document model and body model.
    // The model's state goes to the window's edits.
    void init_modele() override;
    void chargons_modele(int option, const QString& identifiant) override;
    // The card found from the page text. A supplier identifier read on the
    // page is not given up for the dossier's own company card (the company's
    // identifier is printed on its suppliers' invoices as the customer's).
    QString recherche_fournisseur_par_mot_cle(const QString& texte) override;

    // Reads `table_element` of the window (ID_nbre order) into the
    // analyser's characters; false, with the reason, when the table cannot
    // be read or its last load failed.
    bool lit_elements_fenetre(QString* erreur = nullptr);

    // The page whose ruling lines `vline` holds (0, 0: none).
    int regles_ID_BATCH = 0;
    int regles_Page_BATCH = 0;
    // The page of the last run, and whether it ran with editing.
    int dernier_ID_BATCH = 0;
    int dernier_Page_BATCH = 0;
    bool derniere_analyse = false;

    pages_sql pages;
    societe_sql societe;
    lignes_corps_sql lignes;
    std::unique_ptr<modeles_cadre> modeles;
    std::unique_ptr<corrections_table> filtres;
    std::unique_ptr<cartes_table> cartes;
    std::unique_ptr<annuaire_table> repertoire;
    std::unique_ptr<observateur_analyse> vue;

private:
    fenetre_ocr& fenetre_;
};
