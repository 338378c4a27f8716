// The shared base of the two OCR windows: the batch window TfmVURK_batch
// (interactive) and the background window TfmVURK_engine (unattended). Both
// are built from the one form fmocr_commun.ui and run the same pipeline: the
// engines loaded once per window, the document intake, page preparation,
// recognition by NSOCR or TOCR, storage of the characters, and the field
// extraction. What differs between them is held in politique_ocr and in the
// few virtual members below.
#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

#include "TOCRDllDYNAMIQUE.h"
#include "Ucadrefournisseurs.h"
#include "nsocr_binding.h"
#include "temps_pages.h"

struct contexte_prevision;
class QCheckBox;
class QDockWidget;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QSqlDatabase;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;
class Dataset;
class MemTable;
class Table;
class analyseur_fenetre;
struct page_courante;
struct valeurs_page;
struct page_lue;
struct reglages_lecture;

namespace Ui { class fenetre_ocr; }

// What sets the background window apart from the batch window.
struct politique_ocr
{
    bool tache_de_fond = false;        // unattended: failures follow the stop policy, no message box waits
    qint64 limite_conversion = 41000000;  // largest PDF (bytes, inclusive) rendered to TIFF before loading
    bool corps_facture = true;         // the form keeps its invoice-body components
    bool vide_resultat_brut = true;    // the TOCR raw buffer is emptied at the end of each job
    bool efface_comptes = true;        // the first pass of a page clears its account fields
};

// The file chooser of the document intake. FileName is the current document
// throughout an intake; Execute shows a file dialog (object name "opFile")
// starting in InitialDir and returns false when it is cancelled.
struct TOpenDialog
{
    QString FileName;
    QString InitialDir;
    QString Filter = QStringLiteral(
        "Image File (JPG,BMP,PNG,TIF,GIF,PDF) (*.JPG *.jpg *.JPEG *.jpeg *.BMP *.bmp *.PNG *.png "
        "*.TIF *.tif *.TIFF *.tiff *.GIF *.gif *.PDF *.pdf);;All Files (*)");
    bool Execute(QWidget* parent);
};

// Page geometry and page facts of the page being processed.
struct rdoc
{
    QString filename;
    QString type_doc;
    int resolution = 0;    // DPI
    int inclinaison = 0;   // skew as the engine gives it (thousandths of a degree)
    int largeur_pix = 0;
    int hauteur_pix = 0;
    int largeur_mm = 0;
    int hauteur_mm = 0;
    int debut_corps = 0;
    int fin_corps = 0;
    int nbre_ligne = 0;
    int pos_ligne[201] = {};
    QString siret;
    QString compte;
    QString date;
    QString Numero_piece;
    int page = 0;
    double solde_debut = 0;
    double solde_fin = 0;
    double total_ht = 0;
    double total_ttc = 0;
    double total_tva = 0;
    QString format;
    QString modele;
    QString texte_entete;
    QString texte_bas_de_page;
};

// Page model of the invoice-body analysis (millimetres).
struct modele_page
{
    int largeur_mm = 210;
    int hauteur_mm = 297;
    int marge_haut = 0;
    int marge_bas = 0;
    int marge_gauche = 0;
    int marge_droite = 0;
};

// Number of entries of the ruling-line tables and integers per entry. Both
// are used from 1: vline[1..nbvline][1..13].
inline constexpr int MAX_REGLES = 1000;
inline constexpr int CHAMPS_REGLE = 13;
using table_regles = int[MAX_REGLES + 1][CHAMPS_REGLE + 1];

// Size of the body column model (entries 1 to 30).
inline constexpr int MAX_COLONNES = 30;

class fenetre_ocr : public QDialog
{
    Q_OBJECT
public:
    // Builds the form and runs FormCreate: the engines are loaded here.
    fenetre_ocr(const politique_ocr& politique, const QString& nom_objet, QWidget* parent = nullptr);
    ~fenetre_ocr() override;

    const politique_ocr politique;

    // ---- window state ----
    bool okinit = true;               // start-up succeeded (False when NSOCR could not be loaded)
    int moteur_ocr = 0;               // 0 = NSOCR only ("STANDARD"), 1 = TOCR loaded too ("PRO")
    std::unique_ptr<NsocrLibrary> NSOCR;
    std::unique_ptr<TOCR4> OCR4;
    int CfgObj = 0, OcrObj = 0, ImgObj = 0, ScanObj = 0;  // engine handles, 0 = not created
    QImage bmp, bmpsave, bmp2, bmpselection, bmpzoom, bmprint;
    QImage Wimage;                    // last page preview (greyscale JPEG, quality 50)
    QImage Wimage2;                   // encoder of the PDF export
    bool en_calcul = false;
    bool en_traitement = false;
    bool cest_le_deuxieme_passage = false;
    bool jai_fait_un_rescan = false;
    bool nouveau_batch = false;
    int ID_batch_selection = 0;
    QString xinitialdir;
    QString per_debut, per_fin;
    bool jai_ajoute_un_fournisseur = false;
    QString nouveau_fournisseur_avec_siret;
    double Pos_debut_recherche_totaux_en_mm = 90.0;
    int zoomfactor = 0;
    bool cest_tres_degrade = false;

    // ---- document intake ----
    TOpenDialog opFile;
    QString lnom_fichier;             // loaded file relative to the scan folder: the batch's identity

    // ---- result buffer and character tables ----
    QVector<TTOCRResultsItem> OCRResultItems;  // a capacity: only the first numitems are valid
    int numitems = 0;
    TTOCRResultsHeader OCRResultsHeader{};
    T_ByteArray OCRResults;
    float ConfidenceAvg = 0;
    MemTable* tableresultocr = nullptr;  // staging copy written to the database
    MemTable* table_element = nullptr;   // the page's characters read by the extraction
    // Why the last load of table_element failed (empty when it was read):
    // the table then holds no characters of the page, which is not an
    // empty page.
    QString erreur_elements;
    rdoc document;

    // ---- ruling lines ----
    table_regles vline{};
    int nbvline = 0;
    table_regles vlinecorps{};
    int nbvlinecorps = 0;

    // ---- fields shared with the field extraction ----
    int marge_gauche = 0;
    QString texte_total_du_scan;
    bool jai_affecte_la_tva = false;
    // Fields found by the last analysis of a page.
    QString lsiret, lsiret2;
    double lht = 0, ltva = 0, lttc = 0;
    // Layout-scan state, reset before each storage and rebuilt by the extraction.
    int nrow = 1, ncol = 1, oldx = 0;
    QString xword;
    int minx = 0, minxpixel = 0, pix = 0;
    int nbredate = 0, nbrenombre = 0, nbretexte = 0;
    QString oldtype;
    int debut_x = 0;
    bool cestlecorps = false;
    bool premiere_col_est_une_date = false;
    int olddimension_char = 0;
    bool yaunvraiseparateur = false;
    // Page-analysis state, reset before each recognition.
    int first_ypos = 0;
    QString type_document, modele, siret, compte, lfacture, ldate, texte_brut, texte_net, basnet, bastext,
        texte_solde_initial;
    QVector<int> yrow;                 // row table of the page analysis
    MemTable* tablerow = nullptr;      // created by the field extraction
    MemTable* tablecol = nullptr;      // created by the field extraction (batch window)
    // Body column model.
    modele_page modele_document;
    int nombre_col = 0;
    QString nom_col[MAX_COLONNES + 1];
    int type_col[MAX_COLONNES + 1] = {};
    int format_longueur_date = 0;

    // ---- batch tables (dossier connection) ----
    Table* UniTablebatch = nullptr;            // Batch_numerisation
    Table* UniTablebatch_page = nullptr;       // Batch_numerisation_page, detail of UniTablebatch
    Table* UniTablebatch_page_ligne = nullptr; // Batch_numerisation_page_ligne, detail of the page
    Table* UniTabledetail = nullptr;           // Batch_numerisation_page_detail, detail of the page
    TCadrefournisseurs* Cadrefournisseurs1 = nullptr;  // the card frame of the tab TabSheet3

    // ---- timers ----
    QTimer* timerlance = nullptr;      // 150 ms, one shot: launch
    QTimer* Timerresize = nullptr;     // 50 ms: redraw of the page image
    QTimer* Timermajfo = nullptr;      // 200 ms: batch recalculation
    QTimer* Timercorps_manuel = nullptr;
    QTimer* Timermotcle = nullptr;
    QTimer* Timerrecharge_col = nullptr;

    // ---- components of the form ----
    QCheckBox* Checkpro = nullptr;           // "Moteur pro"
    QCheckBox* Check2passages = nullptr;     // "2 passages sur erreur"
    QCheckBox* cbBlur = nullptr;             // "Doc dégradé"
    QCheckBox* Checktiff = nullptr;          // "Convertion TIFF"
    QCheckBox* Checkcompta = nullptr;        // "Traitement comptable uniquement"
    QCheckBox* Checkremovelineon = nullptr;  // "Nettoiyage lignes"
    QCheckBox* checksectioning = nullptr;    // "2 phases"
    QCheckBox* checkdeskviewon = nullptr;    // "Detection  des zones "
    QCheckBox* Checkcorrectzone = nullptr;   // "Filtrage zones"
    QFrame* Paneloptionpro = nullptr;
    QFrame* Panelconvert = nullptr;          // "Convertion PDF en cours un instant svp..."
    QLabel* lversion = nullptr;
    QFrame* pnImg = nullptr;
    QScrollArea* cxScrollBox1 = nullptr;
    QWidget* pbImg = nullptr;
    QToolButton* SpeedMonitor = nullptr;     // "Document sur 2 eme ecran"
    QToolButton* exportcorps = nullptr;      // "Export corps factures"
    QToolButton* ToolButton1 = nullptr;      // "Nouveau batch"
    QLineEdit* DBEdit1 = nullptr;            // batch legend
    QToolButton* SpeedButton1 = nullptr;     // re-run of the batch's file
    QToolButton* SpeedButton3 = nullptr;     // export of the page images
    QToolButton* ToolButton12 = nullptr;     // "Paramêtrages"
    QToolButton* ToolButton14 = nullptr;     // "Fermer"
    QTabWidget* cxPageControldetail = nullptr;  // tabs hidden: cxTabSheet3 / cxTabSheet4
    QWidget* cxTabSheet3 = nullptr;
    QWidget* cxTabSheet4 = nullptr;
    QFrame* pnText = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;            // "Liste des documents du batch"
    QWidget* TabSheet2 = nullptr;            // "Corps du document brut"
    QWidget* TabSheet3 = nullptr;            // "Fournisseurs ou tiers"
    QWidget* tabfinal = nullptr;             // "Corps du document net"
    QToolButton* SpeedButton7 = nullptr;     // "Voir Liste des erreurs"
    QTableView* grillepage = nullptr;
    QFrame* cxGrid6 = nullptr;               // the page grid's frame
    QLabel* Label1 = nullptr;                // right end of the page list's status line
    QToolButton* Button3 = nullptr;          // "Rescan sélection"
    QToolButton* SpeedButton2 = nullptr;     // "Recalcul"
    QToolButton* AdvGlowButton2 = nullptr;   // "Document brut"
    QToolButton* AdvGlowButton7 = nullptr;   // "Ventilation clients"
    QToolButton* AdvGlowButton4 = nullptr;   // "Paramêtres corps"
    QToolButton* Button4 = nullptr;          // "Impression document"
    QToolButton* AdvGlowButton1 = nullptr;   // "Retour page pricipale"
    QToolButton* SpeedButton6 = nullptr;
    QTabWidget* cxPageControl2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;         // "Texte de recherche"
    QPlainTextEdit* Memobrut = nullptr;      // "Resultat brut"
    QTableView* grillerow = nullptr;         // "Aperçu après traitement"
    class DatasetModel* DataSourcerow = nullptr;  // grillerow's model, over tablerow
    // Raw results of the field search of the last run (batch window).
    QLabel* lasiret = nullptr;
    QLabel* lafacture = nullptr;
    QLabel* ladate = nullptr;
    QLabel* laht = nullptr;
    QLabel* latva = nullptr;
    QLabel* lattc = nullptr;
    QTableWidget* grid1 = nullptr;
    QTableWidget* grid2 = nullptr;
    QFrame* Panel15 = nullptr;
    QSpinBox* cxeditcorpsdebut = nullptr;    // "Début corps manuel  :"
    QSpinBox* cxeditcorpsfin = nullptr;      // "Fin corps manuel :"
    QSpinBox* cxeditmargegauche = nullptr;   // "Marge gauche minimume :"
    QLineEdit* editmotsclesdebut = nullptr;
    QLineEdit* editmotsclesfin = nullptr;

    // ---- page image view and zone editor (batch window) ----
    QSplitter* Splitter1 = nullptr;          // image panel | page list
    QDockWidget* dxDockPanel1 = nullptr;     // "Document": holds cxScrollBox1, can float
    QToolButton* SpeedButton5 = nullptr;     // "Zoom +" / "Zoom -"
    QWidget* DBNavigator2 = nullptr;         // first, prior, next, last page (result page)
    QTimer* Timerchangepage = nullptr;       // 30 ms: page change of the result page
    bool navigation_resultat_ = false;       // the result page's navigator is moving the page list
    QTimer* Timershowselection = nullptr;    // 100 ms
    double K = 0;                            // preview pixels -> paint-box pixels (at most 1)
    double kX = 0, kY = 0;                   // the two candidate scales
    double kkx = 0, kky = 0;                 // preview pixels per page pixel
    QRect Frame;                             // rubber band, paint-box pixels
    bool Dwn = false;                        // a band is being drawn
    QSize taille_dessinee;                   // preview size as last drawn on the paint box
    // Draws the current page's preview (and the band while it is drawn)
    // into bmp and shows it on pbImg.
    void showdoc();
    void pbImgPaint();
    void pnImgResize();
    void Splitter1Moved();
    void TimerresizeTimer();
    void SpeedButton5Click();
    void SpeedMonitorClick();
    // bouton: 0 first, 1 prior, 2 next, 3 last.
    void DBNavigator2Click(int bouton);
    void TimerchangepageTimer();
    void TimershowselectionTimer();
    void affiche_page(int xpage);
    void pbImgMouseDown(Qt::MouseButton bouton, int X, int Y);
    void pbImgMouseMove(int X, int Y);
    void pbImgMouseUp(Qt::MouseButton bouton, int X, int Y);
    void cree_vue_image();

    // ---- creation, show, resize, close ----
    // Edition words of the captions: "STANDARD" or "PRO".
    QString edition() const;
    void config_options();
    // The NSOCR options config_options sets, in that order.
    QVector<std::pair<QString, QString>> options_nsocr() const;
    // Longest recognition of a page in ms (0: none), set on every engine
    // instance of the window.
    int limite_reconnaissance = 0;
    // Pages recognised at once during a batch run: the per-user settings
    // file's "Reconnaissances simultanées" (section "Config"), the number of
    // cores when it is not set; 1 recognises the pages one after the other.
    static int reconnaissances_simultanees();
    // A value of section "Config" of the per-user settings file (trimmed),
    // empty when the file or the key is missing.
    static QString reglage_config(const QString& cle);
    // What the engine instances that read the pages of a run need of the
    // window's settings.
    reglages_lecture reglages_courants() const;
    // What the engines' threads analyse the first readings with, to tell
    // the pages the second pass will read again; null when no page gets one.
    std::shared_ptr<const contexte_prevision> contexte_prevision_courant();
    // The scan-folder task's reading ahead gets engine instances made on
    // this window's engines and settings (once; background window only).
    void arme_lecture_anticipee();
    // Reports a failed NSOCR call: function name + " Error #" + 8 hex digits.
    virtual void ShowError(const QString& FuncName, int err);
    void ShowHelp(const QString& section);
    bool ouvrir_batch();
    bool fermer_batch();
    // The stop policy of the background window (no-op in the batch window):
    // the scan-folder task is told to stop, each message is shown in the
    // self-closing task dialog, the history line "tache de fond stoppée du à
    // une erreur" is written when `ligne_histo`, `texte_erreurs` is appended
    // to liste_erreurs as it stands, and the window closes a moment later.
    virtual void politique_arret(const QStringList& messages, bool ligne_histo, const QString& texte_erreurs);
    // A message box in the batch window. Never blocks in an unattended run.
    void message(const QString& texte);
    // A notice that stops nothing: a message box in the batch window, the
    // self-closing task dialog in the background window.
    virtual void avis(const QString& texte);

    // ---- document intake ----
    bool ouvrir_document(const QString& xfile);
    QString prepare_fichier_image(const QString& name);
    // Renders every page of the PDF `pdf` at 300 DPI into the multi-page
    // grey TIFF `tiff` (written atomically). Empty on success, else why not.
    // With `refusees`, a page that cannot be rendered (larger than any paper,
    // or a render that gives up) does not fail the others: it is written as
    // a blank 1 x 1 page, which no page processing accepts, and its number
    // (from 1) is given with the reason. Without it such a page fails the
    // whole rendering. A damaged document that poppler cannot take as it
    // stands (it cannot open it, miscounts its pages or cannot give one) is
    // drawn from a copy that qpdf repaired in a private temporary folder;
    // the TIFF keeps the name given.
    static QString rendu_pdf_tiff(const QString& pdf, const QString& tiff,
                                  QMap<int, QString>* refusees = nullptr);
    // Pages of the loaded document its rendering refused (number from 1 →
    // reason); emptied by each intake.
    QMap<int, QString> pages_non_rendues;
    // Why page `xpage` of `largeur` x `hauteur` pixels (at 300 DPI) is no
    // page to process: refused by the rendering, smaller than 2 mm or larger
    // than 1.5 m on a side. Empty when it can be processed.
    QString refus_page(int xpage, int largeur, int hauteur) const;
    static constexpr int cote_min_page = 24;     // pixels: 2 mm at 300 DPI
    static constexpr int cote_max_page = 17717;  // pixels: 1.5 m at 300 DPI
    // Address of the Ghostscript installer offered when it is missing.
    static QString adresse_ghostscript;

    // ---- character storage ----
    void charge_resultats_ocr(int option);
    void stocke_elements();
    void recharge_elements();
    void recharge_page();
    void table_elementCalcFields(Dataset& ds);

    // ---- page preparation, ruling lines, recognition ----
    bool IsImgLoaded();
    void traitement_image_initial(int xpage);
    // The ruling lines of the page the window's engine holds, or of the
    // pixel lines an engine instance of the run read (`lue`).
    void detecte_lignes_verticales(const page_lue* lue = nullptr);
    // Merges the pixel line (X1, Y1)-(X2, Y2) into the rule on the same
    // millimetre column, when there is one.
    bool fusionne_regle_verticale(int X1, int Y1, int X2, int Y2);
    // Recognition, storage and extraction of the current page. False when the
    // recognition failed: nothing is stored, the page keeps its characters
    // and its fields.
    bool traitement_ocr();
    // The recognition alone (the engine of the edition, then the result
    // tables of the window); nothing is written to the dossier. False when
    // the engine failed or the page could not be read.
    // With `lue`, the result another engine instance read of the page is
    // taken as the recognition (its failures reported as the window's own).
    bool reconnait_page(const page_lue* lue = nullptr);
    // False when a step of the engine failed (reported by ShowError).
    bool reconnaissance_nsocr();
    // False when the job could not run to its end (written to the error
    // log); a page read without characters is a success with no items.
    bool transym();
    bool prend_nsocr(const page_lue& lue);
    bool prend_tocr(const page_lue& lue);
    // The TOCR work bitmap: a file of a private temporary folder, removed
    // after the job.
    QString fichier_bitmap_travail() const;

    // ---- services of the field extraction ----
    int pixel_en_mm(int x);
    int pixel_en_dixmm(int x);
    QString texte_dans_zone(int left, int top, int right, int bottom);
    virtual void analyse_page(int option);
    void affecte_tva();
    void applique_zones_fournisseur(int option);
    QString cherche_fournisseur(const QString& identifiant);
    bool ajout_fournisseur(const QString& identifiant, const QString& nom);
    // The page's total before tax without the amount of its "Zone cumulée
    // sur HT 1" zone: the HT zone of the supplier's card when it reads an
    // amount, else the total the field search finds on the page. The zone
    // editor and the zone templates add that zone's amount to it, so the
    // amount is counted once however often the zones are applied.
    // Nothing when the page's characters cannot be read.
    std::optional<double> ht_hors_acc3();
    void charge_modele(const QString& identifiant);
    void chargons_modele(int pascadre, const QString& xst);
    void init_modele();
    // The window's page analyser, created by the first analysis; its
    // sources and settings are set again before each use.
    std::shared_ptr<analyseur_fenetre> analyseur;
    analyseur_fenetre& analyseur_pret();
    // The current page row as the analysis reads it.
    page_courante page_fenetre();
    // Writes the fields of `l` that differ from `avant` into the page row,
    // which is in edit or insert state; false when a value was refused.
    bool ecrit_champs_page(const valeurs_page& l, const valeurs_page& avant);
    void copie_resultats(const analyseur_fenetre& a);
    // The rows of the last run into tablerow (created on first use and
    // shown by grillerow), in one transaction; false when refused.
    bool remplit_tablerow(const analyseur_fenetre& a);
    // The label of the field search named `nom`, nullptr when unknown.
    QLabel* label_resultat(const QString& nom) const;
    // The page analysed again without writing, before a zone application
    // or a VAT assignment outside a run; false when there is no page.
    bool analyse_hors_edition(analyseur_fenetre& a);
    // The page's characters for the analyser; false (written to the error
    // log, and shown by the batch window when no earlier message told it)
    // when they cannot be read: nothing is then analysed or written.
    bool lit_elements(analyseur_fenetre& a);
    // A failure of the analysis of the current page: the error log, and the
    // user of the batch window when `montrer` (outside a recalculation).
    // During a recalculation the text is kept in `analyses_arretees`: the
    // run leaves that page as it was and names it at its end.
    void signale_echec_analyse(const QString& texte, bool montrer);
    QStringList analyses_arretees;
    // The page whose ruling lines vline holds, set by the rule detection.
    void marque_regles_page();
    int regles_ID_BATCH = 0, regles_Page_BATCH = 0;
    bool en_analyse = false;  // an analysis is running
    // The buttons of the raw result ("Document brut", "Retour page pricipale").
    void branche_extraction();
    void AdvGlowButton2Click();
    void charge_parametres();
    void affiche_onglets();

    // ---- batch recalculation ----
    // Handler of Timermajfo, started by "Recalcul" (SpeedButton2),
    // SpeedButton6, the zone editor and the page list: goes over the pages of
    // the current batch and fills the supplier names, applies the suppliers'
    // zone templates and reruns the field extraction where a page needs it.
    // The batch window's run is all or nothing; the background window's
    // writes each row at once.
    void TimermajfoTimer();
    void SpeedButton2Click();
    void SpeedButton6Click();
    // The card the supplier table is on has a zone template (one of the
    // number, HT, VAT or TTC zones has a right or bottom edge).
    bool carte_avec_modele_zones();

    // ---- invoice body: column model, body lines, body export (batch window) ----
    // Components of the body tabs and of the model panel, made by
    // cree_composants_corps; null in the background window.
    class QTableView* grillefinale = nullptr;     // "Corps du document net": the page's stored lines
    class QTableView* pied_grillefinale = nullptr;
    class QTableView* grilleparamcol = nullptr;   // the model being edited (tablecol)
    class QLineEdit* total_ht_pied = nullptr;     // "Total HT pied de facture : "
    QToolButton* SpeedButton4 = nullptr;          // "Recalcul corps"
    QToolButton* AdvGlowButton3 = nullptr;        // copy of the stored lines
    QToolButton* AdvGlowButton5 = nullptr;        // copy of the column preview
    QToolButton* advmaj = nullptr;                // "Mise à jour modèle"
    QLabel* Label7 = nullptr;                     // left margin of the body
    class QMenu* PopupMenu2 = nullptr;            // column names
    class QMenu* PopupMenuparam = nullptr;        // separator commands
    QTimer* Timerconbochoix2 = nullptr;           // model choice
    class DatasetModel* DataSourcedetail = nullptr;
    class QAbstractTableModel* DataSourcecol = nullptr;
    int xxmouse = 0;
    void cree_composants_corps();
    // Shows what the last body run built: grids, parts of the rows, model,
    // stored lines and their sums.
    void affiche_corps();
    // The values of the body edits into the analyser, and back.
    void lit_editeurs_corps();
    void montre_modele_corps();
    void recalcul_corps();
    bool mise_a_jour_modele(const QString& identifiant);
    void advmajClick();
    void AdvGlowButton4Click();
    void SpeedButton4Click();
    void exportcorpsClick();
    void grid1ClickCell(int colonne);
    void grid2FixedCellClick(int colonne);
    void gere_separation_col(int option);
    void Checkcompta_change();
    class DatasetModel* cree_modele_grillerow();
    void Timerrecharge_colTimer();
    void TimermotcleTimer();
    void Timercorps_manuelTimer();
    void Timerconbochoix2Timer();

    // ---- long jobs ----
    // While a job runs the window's commands are disabled and a close asked
    // for meanwhile is carried out when the last job has returned.
    class travail
    {
    public:
        explicit travail(fenetre_ocr& f);
        ~travail();
        travail(const travail&) = delete;
        travail& operator=(const travail&) = delete;

    private:
        fenetre_ocr& f_;
    };
    bool travail_en_cours() const { return travaux_ > 0; }
    bool fermeture_en_attente() const { return fermeture_demandee_; }
    // FormClose has run: the engines are released and the tables closed.
    bool fermee() const { return ferme_; }

    // ---- batch and page processing, page list, unattended policy, launch ----
    // Batch and page processing. A run sets en_traitement and counts as a
    // long job (see travail). The batch window completes the missing pages
    // of a file that is already a batch; the background window refuses it.
    void traitement_batch(bool xverbose);
    // True when a batch row has Nom_fichier = xcritere (exact); the batch
    // table is then on it.
    bool recherche_batch(const QString& xcritere);
    // The batch ID of xcritere, its row created with the page count when
    // there is none (nouveau_batch then set); 0 when no row can be found.
    int initalise_batch(const QString& xcritere);
    // Processes every page of the current batch that has no page row yet;
    // xreset first removes the batch's pages (never exported ones) with
    // their characters, ruling lines and body lines in one transaction.
    void initialise_pages(bool xreset, int option_passage, bool xverbose);
    // Page xpage (from 1): row, geometry, preview, ruling lines, recognition,
    // storage and extraction, and the second NSOCR pass where it applies.
    // False when the page could not be prepared: no row is written for it.
    // With `lue`, the page was prepared and recognised by another engine
    // instance of the run; the window stores and analyses it the same way.
    bool traitementocr_page(int xpage, const page_lue* lue = nullptr);
    // The engine instances that read the pages `a_lire` ahead of the page
    // loop (in the background window, the scan-folder task's reading ahead
    // when it read this document), null when the pages are read one after
    // the other.
    std::unique_ptr<class source_pages> cree_lecteur(const QVector<int>& a_lire, int n);
    // The reading of page xpage (of `pages`), waited for with the wait
    // dialog; null when no instance read it (the window reads it itself).
    std::unique_ptr<page_lue> attends_page(class source_pages& lecteur, int xpage, int pages);
    // The second reading of page xpage by the run's engine instances, waited
    // for likewise; null when none could read it.
    std::unique_ptr<page_lue> attends_relecture(class source_pages& lecteur, int xpage, int pages);
    // Preview size of a page: a third of its pixel size each way, rounded.
    static QSize taille_apercu(int largeur, int hauteur);
    // The preview as stored: greyscale JPEG, quality 50.
    static QByteArray jpeg_apercu(const QImage& image);
    // The launch timer's handler (timerlance).
    virtual void timerlanceTimer();

    // Sets the handlers of the batch and page tables (page list rules,
    // counters of the background window) and the page grid grillepage with
    // its model, styles, editors and footer. Called by the window's creation
    // once its tables exist and before they are opened.
    void branche_traitement();
    class DatasetModel* DataSourcebatch_page = nullptr;  // grillepage's model
    QLabel* statut_page = nullptr;            // status line of the focused page
    QTableView* pied_grillepage = nullptr;    // footer: count, sums, latest date
    bool filtre_erreurs = false;              // the error list is shown
    // Dataset handlers.
    void UniTablebatchCalcFields(Dataset& ds);
    void UniTablebatchBeforeDelete(Dataset& ds);
    void UniTablebatch_pageAfterInsert(Dataset& ds);
    void UniTablebatch_pageAfterEdit(Dataset& ds);
    void UniTablebatch_pageBeforePost(Dataset& ds);
    void UniTablebatch_pageAfterPost(Dataset& ds);
    void UniTablebatch_pageCalcFields(Dataset& ds);
    // Field entry of the grid: false when the change is refused (the field
    // keeps its former value).
    bool UniTablebatch_pageREF_fournisseurValidate(const QString& valeur);
    void UniTablebatch_pageNom_fournisseurValidate(const QString& valeur);
    // Amount typed as an expression (100+20,5): its value, 0 when it does
    // not parse.
    void UniTablebatch_pageTotal_SetText(const QString& champ, const QString& texte);
    // Grid handlers.
    void grillepageFocusedRecordChanged();
    void SpeedButton7Click();
    void affiche_liste_erreurs();
    void affiche_liste_totale();
    // Tab change of the list tabs: both grid filters off; on the supplier
    // tab the card table goes to the page's supplier, else to its first card.
    void PageControl1Change();
    // The card frame's button: back to the page list.
    void Cadrefournisseurs1SpeedButton2Click();
    // Refreshes the footer and the status line.
    void maj_pied_grillepage();
    // True when the date text lies between per_debut and per_fin (both
    // included); with `verbose` the user is told why not.
    bool controle_periode(const QString& xdate, const QString& xlib, bool verbose);
    // The supplier picker on `texte`: the trimmed identifier of the chosen
    // card, empty when none was chosen.
    QString choix_fournisseur(const QString& texte, const QString& inutilise = QString());

    // The supplier picker of the cards unit, registered by it at start-up.
    struct selecteur_fournisseurs
    {
        virtual ~selecteur_fournisseurs() = default;
        virtual void filtre(const QString& texte) = 0;     // search text, filter applied
        virtual bool vide() = 0;                           // the filter leaves no card
        virtual void nouvelle_carte(const QString& identification) = 0;  // search cleared, card inserted
        virtual int execute() = 0;                         // modal; 1 = OK
        virtual QString identification() = 0;             // Identification of the current card
    };
    static selecteur_fournisseurs* (*cree_selecteur_fournisseurs)(QWidget* parent);
    // The batch-number prompt of the dialogs unit: true on OK, `numero`
    // preset and answered.
    static bool (*saisie_numero_batch)(QWidget* parent, int& numero);

private:
    bool liste_installee_ = false;
    bool insertion_batch_ = false;  // the batch row being written is a new one
    bool insertion_page_ = false;   // the page row being written is a new one
    void applique_filtre_erreurs();
    void compte_ajout(bool batch);
    bool saisie_utilisateur() const;
public:
    // ---- end of batch processing ----

    // ---- window commands, page grid entry aids, export of page images ----
    // Ties the commands of both windows to their handlers (the batch and page
    // navigators, the result page's buttons, the entry aids' timers).
    void branche_commandes();
    QWidget* cxDBNavigator1 = nullptr;       // first, prior, next, last, delete, filter over the batches
    QWidget* DBNavigator1 = nullptr;         // first, prior, next, last over the batch's pages
    QToolButton* ToolButton4 = nullptr;      // "Paramêtrages" of the result page
    QToolButton* ToolButton6 = nullptr;      // "Fermer" of the result page
    void ToolButton1Click();
    void SpeedButton1Click();
    enum bouton_navigateur { nav_premier, nav_precedent, nav_suivant, nav_dernier, nav_supprimer, nav_filtre };
    void cxDBNavigator1ButtonsButtonClick(int bouton);
    // The current batch removed after the user confirmed it, with its pages
    // and their characters, ruling lines and body lines, in one transaction;
    // pages already exported stay, and so does their batch row.
    void supprime_batch_courant();
    void Button3Click();
    void Button4Click();
    void AdvGlowButton7Click();
    void ToolButton12Click();
    void parametrage();
    // The settings dialog, installed by the shell; without it the settings
    // buttons are hidden.
    static void (*ouvre_parametres)(QWidget* parent);
    void ToolButton10Click();
    void CheckcomptaClick();
    void CheckproClick();
    // Export of the page images of the batch (SpeedButton3).
    void SpeedButton3Click();
    // The folder chooser of the export (object name "FolderDialog1"): the
    // chosen folder, empty when cancelled.
    QString choix_dossier_export(const QString& titre, const QString& depart);
    // Entry aids of the page grid. The grid's delegate calls
    // grillepageEditing when a cell edit starts and editeur_grillepage once
    // the cell's editor exists; the model calls the date check.
    void grillepageEditing(int ligne);
    void editeur_grillepage(QWidget* editeur, const QModelIndex& index);
    bool grillepageEditKeyPress(QWidget* editeur, const QModelIndex& index, QKeyEvent* touche);
    QString grillepageDate_documentPropertiesValidate(const QString& texte);
    void grillepagePage_documentPropertiesChange();
    void grillepageREF_fournisseurPropertiesButtonClick(QWidget* editeur, const QModelIndex& index);
    QTimer* Timergototva = nullptr;          // 25 ms: focus on the TVA column
    QTimer* Timergotonext = nullptr;         // 25 ms: next row
    QTimer* Timerspin = nullptr;             // 100 ms: rows of the linked pages selected
    void TimergototvaTimer();
    void TimergotonextTimer();
    void TimerspinTimer();

private:
    void ferme_editeur(QWidget* editeur);
    int ligne_aide_ = -1;                    // row the last shortcut acted on
    QPointer<QSpinBox> editeur_pages_liees_;  // open "Nb P Liéés" editor, if any
public:

public slots:
    void done(int r) override;

protected:
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    Ui::fenetre_ocr* ui = nullptr;

private:
    void cree_composants();
    void cree_tables();
    bool charge_nsocr();
    void libere_moteurs();
    void reinitialise_analyse();
    // Waits for the engine's background step on the image to end and gives
    // its final result (0 or an error code).
    int resultat_etape_fond();
    // Writes the failed step of a TOCR job to the error log.
    void journal_echec_tocr(const QString& etape, int code);
    int page_traitee_ = 0;  // page being processed by traitementocr_page, 0 otherwise
    // The engine instances of the page loop in progress and its page count:
    // they read the second passes too.
    class source_pages* lecteur_en_cours_ = nullptr;
    int pages_en_cours_ = 0;
    double attente_page_ = 0;  // the page loop's wait for the page's reading, seconds
    temps_page temps_;      // where the time of the page being processed goes
    bool ecrit_bitmap_travail();
    int resolution_page();

protected:
    void vide_table(MemTable* t);

private:
    void debut_travail();
    void fin_travail();

    int travaux_ = 0;
    bool fermeture_demandee_ = false;
    int resultat_fermeture_ = 0;
    bool ferme_ = false;
    bool montre_ = false;
    bool moteurs_liberes_ = false;
    QString dossier_bitmap_;  // private temporary folder of the TOCR work bitmap
};

// Program folder where the engines are searched from: the data module's
// program folder, else the folder of the executable.
QString dossier_programme_ocr();

// A pixel line of the page as the engine gives it.
struct ligne_pixels_page
{
    int X1, Y1, X2, Y2, largeur;
};

// The text of one character read by NSOCR once signs and tabs are blanks,
// control characters dropped, and I, L and O standing among digits repaired;
// p1 and p2 are the last two characters stored, nx the next one of the word.
// precedent_zero: the O stored just before becomes a zero too.
QString corrige_caractere_nsocr(QString t, const QString& p1, const QString& p2, const QString& nx,
                                bool& precedent_zero);
// A rule-like character (! 1 I J |) at (XPos, YPos) inside the rule band
// (haut, bas) that lies on a vertical pixel line of at least 31 pixels.
bool caractere_sur_regle(const QString& t, int XPos, int YPos, int haut, int bas,
                         const QVector<ligne_pixels_page>& lignes);

// The recognised page of `ImgObj` as result items: doubtful characters left
// of the margin `marge_mm` (millimetres at 300 DPI) dropped, signs, control
// characters and O, I, L among digits repaired, rule-like characters on a
// vertical rule blanked, word and line ends added. `texte` receives the
// page's text. Touches nothing but its arguments: engines of several pages
// can be read at once.
void lit_caracteres_nsocr(NsocrLibrary& nsocr, int ImgObj, int marge_mm, QVector<TTOCRResultsItem>& items,
                          int& numitems, QString& texte);

// The options of a TOCR job taken from the window's check boxes.
struct options_tocr
{
    bool deux_phases = false;       // "2 phases"
    bool deskew = false;            // "Detection  des zones "
    bool nettoyage_lignes = true;   // "Nettoiyage lignes"
    bool filtrage_zones = false;    // "Filtrage zones"
    bool vide_resultat_brut = true; // the raw buffer is emptied at the end
    bool operator==(const options_tocr&) const = default;
};

// One TOCR job on `entree` (page `page_job` of a TIFF): the header, the raw
// buffer and the items of its result. `arrive` tells that a result came
// back; `journal` receives each failed step, `pompe` runs between the steps
// where the window lets its messages through. False when the job could not
// run to its end.
bool job_tocr(TOCR4& tocr, const QString& entree, int page_job, const options_tocr& options,
              TTOCRResultsHeader& OCRResultsHeader, T_ByteArray& OCRResults, QVector<TTOCRResultsItem>& OCRResultItems,
              int& numitems, bool& arrive, const std::function<void(const QString&, int)>& journal,
              const std::function<void()>& pompe);

// Removes the page rows of batch `id` that were never exported, with their
// characters, ruling lines and body lines, inside the transaction the caller
// has opened on `db`; false with the reason when a statement fails.
bool supprime_pages_non_exportees(QSqlDatabase& db, int id, QString& erreur);

// Error code as " Error #" + 8 upper-case hexadecimal digits follows it.
QString code_hex(int err);

