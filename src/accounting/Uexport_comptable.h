// The accounting review window: every page allowed for accounting and not
// yet exported, in a grid whose editing rules check a page before it becomes
// entries, with the selected page's stored preview beside it. Its commands
// assign the accounts of the listed pages, allocate customer accounts on
// sales invoices and open the raw text and the OCR batch window of a page.
//
// The main window creates it for "Export comptable", shows it modally and
// frees it. At creation it reads the open dossier's company row (SIRET,
// work period, VAT rates); once shown it checks the journal codes and
// assigns the accounts of every listed page.
//
// Grid edits go through the page table's rules (grille_revue.h): amounts
// typed as expressions, accounts checked against the chart, dates completed
// inside the work period; a save is refused, with its message, when the
// page has a name without identifier, accounts without a card, or a date
// outside the work period; a save that changed accounts updates the card
// and runs the account assignment again.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "ecritures.h"
#include "fiches_tiers.h"
#include "plan_pages.h"

class Dataset;
class QDockWidget;
class QFrame;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabBar;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class Query;
class Table;
class modele_revue;
namespace Ui { class TFexport_comptable; }

// The card picker as the review window uses it (TOKfournisseurs by default).
struct selecteur_tiers
{
    virtual ~selecteur_tiers() = default;
    virtual void filtre(const QString& texte) = 0;     // cards whose name contains the text
    virtual bool vide() = 0;                           // the filter leaves no card
    virtual void nouvelle_carte(const QString& identification) = 0;
    virtual int execute() = 0;                         // 1: OK
    virtual QString identification() = 0;              // chosen card, trimmed
};

class TFexport_comptable : public QDialog
{
    Q_OBJECT
public:
    explicit TFexport_comptable(QWidget* parent = nullptr);
    ~TFexport_comptable() override;

    // ---- what the host (the main window) installs ----
    // Opens the OCR batch window on a page (accounting-only mode ticked),
    // modally. Without it "Allez au batch selectionné" is disabled.
    static std::function<void(QWidget* parent, int id_batch, int page_batch)> ouvre_batch_ocr;
    // Shows the settings dialog modally. Without it "Paramêtrages" is hidden.
    static std::function<void(QWidget* parent)> ouvre_parametres;
    // Empties the main window's nom_batch_a_traiter (before and after the
    // OCR batch window).
    static std::function<void()> vide_batch_a_traiter;
    // The card picker; by default the shared picker TOKfournisseurs.
    static std::function<selecteur_tiers*(QWidget* parent)> cree_selecteur;
    // Asks the export period (dd/mm/yyyy), preset with the work period;
    // false when cancelled. Without it the work period is exported.
    static std::function<bool(QWidget* parent, QString& debut, QString& fin)> choisit_periode;

    // Width of the image panel for a screen of that width.
    static int largeur_panneau_image(int largeur_ecran);

    // ---- data ----
    Table* UniTablebatch_page = nullptr;   // Batch_numerisation_page without its preview
    modele_revue* DataSourcebatch_page = nullptr;
    Table* UniTablefournisseur = nullptr;  // parametres_fournisseurs, opened for a card update
    Query* UniQueryimage = nullptr;        // the preview of one page

    // ---- fields of the window ----
    bool en_traitement = false;
    bool saisie_compte = false;
    bool jai_ajoute_un_fournisseur = false;
    QString date_debut, date_fin;  // dd/mm/yyyy
    QString xysiret;
    QString xjoachat, xjovte;
    double ytxtva1 = 0, ytxtva2 = 0;
    int nbdoublon = 0, nbclient = 0;
    int zoomfactor = 0;
    QPixmap bmp;    // drawing surface of the paint box
    QImage bmp2;    // decoded page image
    QByteArray Wimage;  // the preview as read
    tampon_tiers tampon;  // card buffer of the last lookup
    table_ecritures ecritures;  // lines of the last generation

    // ---- components ----
    QSplitter* Splitter1 = nullptr;
    QWidget* pnImg = nullptr;
    QDockWidget* dxDockPanel1 = nullptr;   // "Document"
    QScrollArea* cxScrollBox1 = nullptr;
    QWidget* pbImg = nullptr;              // the paint box
    QWidget* Panelzoom = nullptr;
    QToolButton* SpeedButton5 = nullptr;   // "Zoom +" / "Zoom -"
    QToolButton* SpeedMonitor = nullptr;   // "Document sur 2 eme ecran"
    QToolButton* SpeedButton1 = nullptr;   // "Recharge"
    QToolButton* ToolButton2 = nullptr;    // "Liste fiches tiers"
    QToolButton* ToolButton12 = nullptr;   // "Paramêtrages"
    QToolButton* ToolButton14 = nullptr;   // "Fermer"
    QTabBar* cxTabControl1 = nullptr;      // "Liste documents", "# Doc(s) incomplet(s)"
    QPushButton* AdvGlowButton9 = nullptr; // "Aaffectation comptable"
    QPushButton* AdvGlowButton3 = nullptr; // "Export ecritures comptables"
    QPushButton* AdvGlowButton1 = nullptr; // "Ventilation clients"
    QPushButton* Button1 = nullptr;        // "Allez au batch selectionné"
    QPushButton* Button2 = nullptr;        // "Doc brut"
    QLineEdit* panneau_recherche = nullptr;  // the grid's find panel
    QTableView* grillepage = nullptr;
    QTableView* pied_grillepage = nullptr;   // footer: count and sums
    QTimer* Timeraffectation = nullptr;
    QTimer* Timerchangepage = nullptr;
    QTimer* Timerclose = nullptr;
    QTimer* Timerresize = nullptr;
    QTimer* Timerspin = nullptr;
    QTimer* Timerrecherche = nullptr;  // find panel, 1600 ms after typing

    // ---- grid ----
    // Column of the grid by its component name ("grillepageTotal_HT") or its
    // field name; -1 when unknown.
    int colonne(const QString& nom) const;
    // The grid rows shown (find panel and tab filter applied), in display
    // order.
    QVector<int> lignes_affichees() const;
    QVector<cle_page> pages_affichees() const;

    // ---- commands and jobs ----
    void affectation_comptable(int mode);
    void affiche_documents_incomplets();
    void ventilation_clients(int mode = 1);
    // "Export ecritures comptables": period, assignment, allocation when
    // customer pages were counted, generation, entries view and, after an
    // export confirmed twice, the marking of the exported pages.
    void AdvGlowButton3Click();
    // The generation over the grid's rows in display order, the entries
    // view and the marking; false when the user stopped the run.
    bool generation_ecritures();
    void AdvGlowButton9Click();
    void AdvGlowButton1Click();
    void Button1Click();
    void Button2Click();
    void ToolButton2Click();
    void ToolButton12Click();
    void SpeedButton1Click();
    void SpeedButton5Click();
    void SpeedMonitorClick();
    void cxTabControl1Change();

    // ---- card lookups (buffer `tampon`) ----
    bool recherche_fournisseur(const QString& identifiant, int id_batch, int page_batch);
    QString nom_fiche_tiers(const QString& identifiant);
    bool trouve_fiche_tiers(const QString& identifiant);
    QString selection_tiers(const QString& texte);
    // A card for a new identifier typed with a name; true when one was made.
    bool cree_fiche_tiers(const QString& identifiant, const QString& nom);
    // Completes the card's empty accounts from the page, or creates the card;
    // true when a card was changed or created, or one was added while the
    // row was edited.
    bool mise_a_jour_fiche_tiers(const QString& identifiant, const QString& nom, const QString& cpte_ttc,
                                 const QString& cpte_ht, const QString& cpte_ac1, const QString& cpte_ac2);

    // ---- grid rules (called by the grid's model and editors) ----
    // The account search from a cell: kind 0 CPTE_TTC, 1 CPTE_HT, 2 CPTE_AC1,
    // 3 CPTE_AC2. Empty when cancelled.
    QString recherche_compte_cellule(const QString& texte, int genre);
    // An edit key typed in a cell; true when the key was taken.
    bool touche_cellule(int ligne, int col, QChar touche, const QString& texte_editeur);
    // The ellipsis button of a cell.
    void bouton_cellule(int ligne, int col, const QString& texte_editeur);
    // A text typed into a cell, converted and checked by the column's rule;
    // false when refused (the field keeps its value).
    bool saisie_cellule(int ligne, int col, const QString& texte);
    bool coche_cellule(int ligne, bool coche);
    bool pages_liees_cellule(int ligne, int valeur);
    // Puts the row in edit mode (posting the row left), with the rules of a
    // starting edit.
    bool edition_ligne(int ligne);
    // Escape: the row's pending changes are dropped.
    void annule_ligne();

    // The rules of the page table.
    void UniTablebatch_pageBeforePost(Dataset& ds);
    void UniTablebatch_pageAfterPost(Dataset& ds);
    void UniTablebatch_pageCalcFields(Dataset& ds);
    void UniTablebatch_pageREF_fournisseurChange(const QString& valeur);
    void UniTablebatch_pageNom_fournisseurChange(const QString& valeur);

    // ---- painting ----
    void pbImgPaint(class QPainter& p);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void cree_grille();
    void applique_filtre();
    void maj_pied();
    void Timerchangepage_();
    void Timerresize_();
    void Timerspin_();
    void ajuste_image();
    QSize taille_ajustee() const;
    void erreur_donnees_(const std::exception& e);
    void occupe(bool oui);

    Ui::TFexport_comptable* ui;
    std::unique_ptr<fiches_tiers> tiers_;
    bool premier_affichage_ = true;
    bool fermeture_attendue_ = false;  // a close asked while a job ran
    bool filtre_incomplets_ = false;
    QString texte_recherche_;
    QString ancien_ref_;  // identifier before the change being checked
    int image_batch_ = -1, image_page_ = -1;  // page of the decoded image
};

extern TFexport_comptable* Fexport_comptable;
