// The main window: ribbon and tile commands, command-line state, start-up
// sequence, and the shared visual resources of the other windows.
#pragma once

#include "fichiers_stables.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>

class QLabel;
class QMenu;
class QNetworkAccessManager;
class QPushButton;
class QToolButton;
class QWidget;
class QGroupBox;
class Table;
class MemTable;
class TfmVURK_engine;

namespace Ui { class TFmain; }

// The look of a grid row or cell: text colour, background and font.
struct GridStyle
{
    QBrush foreground;
    QBrush background;
    QFont font;
};

// The program's file version, shown in captions and logs.
struct VersionInfo
{
    QString FileVersion;
};

class TFmain : public QMainWindow
{
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program name.
    explicit TFmain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TFmain() override;

    // Public fields read and written by the other windows.
    bool okfermer = false;
    QString nom_batch_a_traiter;
    QString nom_batch_a_traiter_fond;
    QString type_batch;
    QString nom_repertoire_a_traiter;
    QString nom_fichier_lancement_batch;
    QString base_a_lancer;
    QString bases_visibles;
    QString periode_debut_a_lancer;
    QString periode_fin_a_lancer;
    QString taches_a_lancer;
    int TFnombre_batch = 0;
    int TFnombre_doc = 0;
    int TFnombre_erreur = 0;
    int ID_releve_selection = 0;
    bool connection_internet = false;
    QStringList list_internet;
    QStringList list_internet2;
    VersionInfo ExeInfo1;
    int beeps = 0;  // system beeps asked by the command line
    int intervalle_surveillance_ms = 2000;  // pause between two looks at the scan folder
    // A scan-folder file is taken once two looks this far apart saw it
    // unchanged (size and modification time).
    int delai_stabilite_ms = 2000;
    // A PDF without its end marker waits longer, unchanged, before it is
    // read (repaired or set aside): a scanner that pauses between the
    // parts of a document is waited for, within the idle looks of one run.
    int delai_fin_absente_ms = 30000;

    // Row and cell styles the grids of the other windows apply.
    GridStyle cxStylered, cxStylegreen, cxStyleorange, cxStylefaach, cxStyleAVACH, cxStyleIMMO,
        cxStyleNOEXP, cxStylegreenb, cxStyleredb, cxStyleexport_compta, cxStyledesactive, cxStyle3,
        cxStyle51, cxStyleredx,
        cxStyle16,    // document-number columns
        cxStyleREDG;  // error-count column
    QFont cxEditStyleController1;  // editor font: Tahoma, bold, 16 pixels

    // Value lists of the editors (value, caption).
    using ValueList = QList<QPair<int, QString>>;
    ValueList cxEditRepository1ImageComboBoxItem1;  // column type
    ValueList cxEditRepository1ImageComboBoxItem2;  // document kind
    ValueList cxEditRepository1ImageComboBoxItem3;  // line filter
    QStringList cxEditRepository1ComboBoxcontrast;
    QStringList cxEditRepository1ComboBoxItemchamps;

    // Installation settings of the maker: version text address, site, contact.
    QString adresse_version;
    QString site_editeur;
    QString contact_editeur;

    QTimer* Timerlance = nullptr;
    QNetworkAccessManager* IdHTTP1 = nullptr;

    void titrons(bool voienom);
    // A row style by its name ("cxStylered", ...); null when unknown.
    const GridStyle* style_grille(const QString& nom) const;
    void ferme_apres_fenetres();
    void chargeparametreslancement();
    void controle_tiersclients();
    void controle_siren();
    QString prochain_scan_fond(const QString& dossier, const QString& traites);
    // A look at a file of the scan folder: true once it is no longer being
    // written (unchanged since a look at least `delai_stabilite_ms` ago);
    // the first look at a file only notes it.
    bool fichier_stable(const QString& chemin);
    // The looks of the scan-folder task at its files.
    veille_ecriture veille_scans_;
    bool controle_version();
    void voiemenu(bool xvoi);
    // Imports from another dossier and the chart import from the record file of the other accounting program (Umain_imports.cpp).
    bool importparametres();
    bool importdossier();
    void importplandepuispelvoro(const QString& xchemin, const QString& xns, const QString& xan, const QString& xtype, bool xmouvemente);
    // An error that no window handled: logged with the pending error lines,
    // then the program closes through its normal close path.
    void arret_sur_erreur(const QString& cause);
    // The program stopped on such an error (its exit status is then 1).
    bool arrete_sur_erreur() const { return arrete_sur_erreur_; }
    // The program ends on an error: one nobody handled, or an unattended run
    // that stopped on one (opening, settings, a stop of the scan-folder task).
    bool fin_en_erreur() const { return arrete_sur_erreur_ || (execution_sans_utilisateur_ && tache_en_echec_); }
    // The background window completes the batch of its file instead of
    // refusing it (the batches left incomplete in "TRAITES").
    bool completer_batch_fond = false;

    // Ribbon commands.
    QToolButton* dxBarLargeButton3 = nullptr;   // "Charge dossier"
    QToolButton* dxBarLargeButton2 = nullptr;   // "Identification Ste"
    QToolButton* dxBarLargeButton4 = nullptr;   // "Parmêtrage"
    QToolButton* dxBarLargeButton5 = nullptr;   // "Traitement scan"
    QToolButton* dxBarLargeButton11 = nullptr;  // "Traitement de fond"
    QToolButton* dxBarLargeButton9 = nullptr;   // "Export comptable"
    QToolButton* dxBarLargeButton7 = nullptr;   // "Docs exportés"
    QToolButton* dxBarLargeButton12 = nullptr;  // "Consultations"
    QToolButton* dxBarSubItem1 = nullptr;       // "Service"
    QToolButton* dxBarButton4 = nullptr;        // "Fermer"
    QAction* dxBarButton11 = nullptr;           // "Effacer plan comptable"
    QAction* dxBarButton12 = nullptr;           // "Fournisseurs"
    QAction* dxBarButton13 = nullptr;           // "Import dossier complet"

    // Tiles and their groups.
    QGroupBox* dxTileControl1Group1 = nullptr;
    QGroupBox* dxTileControl1Group2 = nullptr;
    QGroupBox* dxTileControl1Group3 = nullptr;
    QGroupBox* dxTileControl1Group4 = nullptr;
    QLabel* dxTileControl1Title = nullptr;
    QPushButton* dxTileControl1Item1 = nullptr;   // "Charge dossier"
    QPushButton* dxTileControl1Item6 = nullptr;   // "Identification société"
    QPushButton* dxTileControl1Item11 = nullptr;  // "Plan comptable"
    QPushButton* dxTileControl1Item3 = nullptr;   // "Parametrage fiche Tiers"
    QPushButton* dxTileControl1Item4 = nullptr;   // "Traitement scan"
    QPushButton* dxTileControl1Item12 = nullptr;  // "Export cptable"
    QPushButton* dxTileControl1Item2 = nullptr;   // "Documents déja exportés"
    QPushButton* dxTileControl1Item5 = nullptr;   // "Consultations documents"
    QPushButton* dxTileControl1Item9 = nullptr;   // "Filtrage  & correctif du traitement  OCR"
    QPushButton* dxTileControl1Item13 = nullptr;  // "Quitter le programme"

    // Supplier and customer cards of the open dossier.
    Table* UniTablefournisseur = nullptr;
    // PDF files waiting in the watched folder (one column `xfile`).
    MemTable* Membatch_fond = nullptr;
    QWidget* dxRibbon1 = nullptr;
    QWidget* dxTileControl1 = nullptr;

    // Scan-folder task panel and status labels.
    QWidget* Paneltraitementfond = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Labelfond = nullptr;
    QLabel* Labeltemps = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* lchemin = nullptr;
    QLabel* lnomdossier = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Copyright = nullptr;

public Q_SLOTS:
    void Button1Click();
    void CopyrightClick();
    void Label1Click();
    void TimerlanceTimer();
    void dxBarLargeButton3Click();
    void dxBarButton4Click();
    void dxBarLargeButton11Click();
    void dxBarLargeButton2Click();
    void dxBarLargeButton5Click();
    void dxBarLargeButton9Click();  // "Export comptable"
    void dxBarButton11Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void FormShow();
    void FormClose();
    void lit_ligne_de_commande(const QStringList& arguments);
    void lit_parametres_installation();
    void charge_version_publiee();
    void lit_bases_visibles();
    void charge_repertoire_sirets();
    void init_styles();
    void init_listes();
    void dispose_selon_mode();
    // Each group of commands is tied to its windows in its own file; a group
    // whose windows are not built marks its commands unavailable.
    void branche_historique();  // "Docs exportés", "Consultations"
    void branche_parametres();  // settings, chart of accounts, supplier cards
    void branche_imports();     // imports from another dossier or a record file
    bool refuse_en_consultation() const;
    bool regle_siret();
    void erreur_tache_de_fond(const QString& code, const QStringList& lignes_histo, const QString& message);
    void fin_tache_sans_mot_de_passe();
    void lance_fenetre_fond();
    // The background window of the run (kept for its next files), made when
    // there is none yet; and made before the first file, its engines given
    // to the reading ahead.
    TfmVURK_engine* fenetre_fond();
    void prepare_fenetre_fond();
    // The run goes on to another file: it runs and was not told to stop.
    bool tache_continue() const;
    void signale_noms_inutilisables(const QString& dossier);
    void ecarte_fichier_scan(const QString& dossier, const QString& chemin, const QString& raison);
    bool controle_import(const QString& dossier, const QString& fichier);
    void arret_stockage(const QString& raison);
    void complete_batchs_incomplets(const QString& dossier);
    void echec_ouverture_sans_utilisateur(const QString& raison);
    void reprend_exports_interrompus();
    void commandes_pendant_tache(bool actives);
    // A command whose window is part of this build.
    static bool commande_disponible(const QObject* commande);
    static void rend_indisponible(QObject* commande);

    Ui::TFmain* ui;
    bool shown_once_ = false;
    bool closed_ = false;
    QStringList arguments_;
    std::unique_ptr<struct ocr_hote> hote_;
    bool tache_en_cours_ = false;       // the scan-folder loop is running
    bool fermeture_demandee_ = false;   // a close came while it was running
    QSet<QString> fichiers_ecartes_;    // files that could be moved nowhere this run
    QSet<QString> noms_signales_;       // unusable names already reported this run
    bool tache_en_echec_ = false;       // the scan-folder task stopped on an error
    bool execution_sans_utilisateur_ = false;  // tache=TFOND...: nobody to answer
    bool arrete_sur_erreur_ = false;
};

extern TFmain* Fmain;
