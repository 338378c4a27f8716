// The settings dialog: the OCR word corrections shared by all dossiers, the
// chart of accounts of the open dossier with its importers, and its supplier
// and customer cards, each on a page of cxPageControl1.
//
// Use: create, choose the page (cxTabSheet1 by default, cxTabSheet2 or
// cxTabfiltre), exec(), free. Closing (any button, the close box, Escape)
// saves the pending rows, then the corrections and document models to the
// common folder and reloads them; a row that cannot be saved or a file that
// cannot be written keeps the dialog open with the reason shown. The result
// is always 1.
#pragma once

#include <QDialog>

#include <functional>

#include "UOKplan_comptable.h"

class QTabWidget;
class QTableView;
class QToolButton;
class TCadrefournisseurs;
class modele_saisie;

class TOKparametres : public QDialog, public champs_plan
{
    Q_OBJECT
public:
    explicit TOKparametres(QWidget* parent = nullptr);
    ~TOKparametres() override;

    // The chart import from the other accounting program's record file, run
    // by the hidden button "Import PELVO2022" of the chart page. Installed
    // by the main window; without it the button does nothing.
    static std::function<void(QWidget* parent)> import_pelvo2022;

    // ---- components ----
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabmodele = nullptr;   // "Modeles de scan", tab hidden
    QWidget* cxTabfiltre = nullptr;   // "Corrections d'erreur et filtrage"
    QWidget* cxTabSheet1 = nullptr;   // "Plan comptable"
    QWidget* cxTabSheet2 = nullptr;   // "Fournisseurs et tiers"

    // Corrections page.
    QTableView* grille = nullptr;
    modele_saisie* DataSource1 = nullptr;  // dxMemfiltres of the data module
    QWidget* Panel_filtre = nullptr;        // side panel
    QToolButton* filtre_premier = nullptr;
    QToolButton* filtre_dernier = nullptr;
    QToolButton* filtre_precedent = nullptr;
    QToolButton* filtre_suivant = nullptr;
    QToolButton* filtre_ajout = nullptr;
    QToolButton* filtre_efface = nullptr;
    QToolButton* filtre_recherche = nullptr;  // hint "Recherche"
    QToolButton* filtre_occurence = nullptr;  // hint "Occurence suivante"
    QToolButton* filtre_fermer = nullptr;     // close button of the top bar
    QWidget* DBNavigator1 = nullptr;          // navigator under the grid

    // Chart page.
    cadre_plan* cadre = nullptr;
    Table* UniTable_plan = nullptr;
    QTableView* grilleplan = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* cxChecknum = nullptr;

    // Cards page.
    TCadrefournisseurs* Cadrefournisseurs1 = nullptr;

    // ---- corrections commands ----
    void ajoute_correction();
    void efface_correction();
    void recherche_correction();
    void occurence_suivante_correction();

    // Runs the closing steps; the dialog then closes with result 1.
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cree_page_filtre();
    void prepare_donnees();
    void change_page(int index);
    bool ferme();
    void cherche_correction(bool depuis_le_debut);
    void page_grille(bool vers_le_haut);
    void signale(const QString& message);

    int page_precedente_ = -1;
    bool retour_page_ = false;
    bool filtres_charges_ = false;  // the corrections file could be read
    bool config_chargee_ = false;   // the models file could be read
};

extern TOKparametres* OKparametres;
