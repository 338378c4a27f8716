// Creation, showing, closing of the OCR windows; engine loading and release;
// engine options and error reports; the batch tables; long-job guard.
#include "fmocr_commun.h"
#include "ui_fmocr_commun.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QThread>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "fmWaitU.h"
#include "lecteur_pages.h"
#include "lecture_anticipee.h"
#include "memtable.h"
#include "ocr_hote.h"

QString fenetre_ocr::adresse_ghostscript = QStringLiteral(
    "https://github.com/ArtifexSoftware/ghostpdl-downloads/releases/download/gs918/gs918w64.exe");

// The cast to unsigned keeps a negative code as its 32-bit pattern: -1 gives FFFFFFFF and 10 gives
// 0000000A, so the text is eight digits whatever the sign.
QString code_hex(int err)
{
    return QString::number(static_cast<quint32>(err), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// The folder set in the data module wins over that of the executable. The engine searches and
// ShowHelp start from this one result.
QString dossier_programme_ocr()
{
    if (DataModule1 && !DataModule1->chemin_prog.isEmpty())
        return QDir::cleanPath(DataModule1->chemin_prog);
    return QCoreApplication::applicationDirPath();
}

// FileName changes on acceptance only. After a cancel it still holds the previous document, which
// reglages_courants goes on using.
bool TOpenDialog::Execute(QWidget* parent)
{
    QFileDialog dlg(parent, QString(), InitialDir, Filter);
    dlg.setObjectName(QStringLiteral("opFile"));
    // Without the native dialog the window is made of Qt widgets, so it follows the application's
    // style and can be found by its object name.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    FileName = dlg.selectedFiles().constFirst();
    return true;
}

// ---------------------------------------------------------------------------
// Construction

fenetre_ocr::fenetre_ocr(const politique_ocr& p, const QString& nom_objet, QWidget* parent)
    : QDialog(parent), politique(p), ui(new Ui::fenetre_ocr)
{
    ui->setupUi(this);
    setObjectName(nom_objet);
    setWindowTitle(QStringLiteral("OCR système"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The order matters: cree_tables places the card frame on TabSheet3, a pointer that
    // cree_composants fills in.
    cree_composants();
    cree_tables();
    branche_commandes();
    if (politique.corps_facture)
        cree_composants_corps();
}

fenetre_ocr::~fenetre_ocr()
{
    // A window freed without having been closed still releases its engines.
    if (!ferme_)
        FormClose();
    // Does nothing when FormClose has already released the engines, because moteurs_liberes_ is
    // then set. NSOCR itself must still exist here, as the handles are destroyed through it.
    libere_moteurs();
    OCR4.reset();
    NSOCR.reset();
    // The datasets go first, details before masters, while the widgets that
    // show them still exist; nothing is told of their end any more.
    auto libere = [](auto*& t) {
        if (t) {
            // Cuts the connections going out of the table before it is deleted, so that its last
            // signals reach no half-destroyed receiver. The pointer is taken by reference, which
            // lets the lambda set the member itself to null.
            QObject::disconnect(t, nullptr, nullptr, nullptr);
            delete t;
            t = nullptr;
        }
    };
    libere(UniTabledetail);
    libere(UniTablebatch_page_ligne);
    libere(UniTablebatch_page);
    libere(UniTablebatch);
    libere(Cadrefournisseurs1->UniTablecol);
    libere(Cadrefournisseurs1->UniTablefournisseur);
    libere(tableresultocr);
    libere(table_element);
    libere(tablerow);
    // An empty path would make QDir stand for the current directory, so this test keeps the
    // recursive delete away from it.
    if (!dossier_bitmap_.isEmpty())
        QDir(dossier_bitmap_).removeRecursively();
    // The frame goes after its two tables, which were reached through it just above. Deleting ui
    // frees only the structure of pointers; the widgets are children of the dialog and go with its
    // base class.
    delete Cadrefournisseurs1;
    delete ui;
}

// Copies the form's widget pointers into members of the same name. The widgets stay owned by their
// Qt parents, so none of these members may be deleted by hand.
void fenetre_ocr::cree_composants()
{
    Checkpro = ui->Checkpro;
    Check2passages = ui->Check2passages;
    cbBlur = ui->cbBlur;
    Checktiff = ui->Checktiff;
    Checkcompta = ui->Checkcompta;
    Checkremovelineon = ui->Checkremovelineon;
    checksectioning = ui->checksectioning;
    checkdeskviewon = ui->checkdeskviewon;
    Checkcorrectzone = ui->Checkcorrectzone;
    Paneloptionpro = ui->Paneloptionpro;
    Panelconvert = ui->Panelconvert;
    lversion = ui->lversion;
    pnImg = ui->pnImg;
    cxScrollBox1 = ui->cxScrollBox1;
    pbImg = ui->pbImg;
    SpeedMonitor = ui->SpeedMonitor;
    exportcorps = ui->exportcorps;
    ToolButton1 = ui->ToolButton1;
    DBEdit1 = ui->DBEdit1;
    SpeedButton1 = ui->SpeedButton1;
    SpeedButton3 = ui->SpeedButton3;
    ToolButton12 = ui->ToolButton12;
    ToolButton14 = ui->ToolButton14;
    cxPageControldetail = ui->cxPageControldetail;
    cxTabSheet3 = ui->cxTabSheet3;
    cxTabSheet4 = ui->cxTabSheet4;
    pnText = ui->pnText;
    PageControl1 = ui->PageControl1;
    TabSheet1 = ui->TabSheet1;
    TabSheet2 = ui->TabSheet2;
    TabSheet3 = ui->TabSheet3;
    tabfinal = ui->tabfinal;
    SpeedButton7 = ui->SpeedButton7;
    grillepage = ui->grillepage;
    cxGrid6 = ui->cxGrid6;
    Label1 = ui->Label1;
    Button3 = ui->Button3;
    SpeedButton2 = ui->SpeedButton2;
    AdvGlowButton2 = ui->AdvGlowButton2;
    AdvGlowButton7 = ui->AdvGlowButton7;
    AdvGlowButton4 = ui->AdvGlowButton4;
    Button4 = ui->Button4;
    AdvGlowButton1 = ui->AdvGlowButton1;
    SpeedButton6 = ui->SpeedButton6;
    cxPageControl2 = ui->cxPageControl2;
    Memo1 = ui->Memo1;
    Memobrut = ui->Memobrut;
    grillerow = ui->grillerow;
    lasiret = ui->lasiret;
    lafacture = ui->lafacture;
    ladate = ui->ladate;
    laht = ui->laht;
    latva = ui->latva;
    lattc = ui->lattc;
    grid1 = ui->grid1;
    grid2 = ui->grid2;
    Panel15 = ui->Panel15;
    cxeditcorpsdebut = ui->cxeditcorpsdebut;
    cxeditcorpsfin = ui->cxeditcorpsfin;
    cxeditmargegauche = ui->cxeditmargegauche;
    editmotsclesdebut = ui->editmotsclesdebut;
    editmotsclesfin = ui->editmotsclesfin;

    // With the tab bar hidden the user has no tab to click, and the page is chosen by code, as
    // FormCreate does with cxTabSheet3.
    cxPageControldetail->tabBar()->hide();
    Panelconvert->hide();
    Checkpro->hide();
    Check2passages->hide();
    // The box is hidden but its state still counts: affiche_onglets reads it to decide whether the
    // body tab and its buttons show.
    Checkcompta->hide();

    // Each timer runs its one-shot handler, connected directly.
    auto minuterie = [this](const char* nom, int ms, void (fenetre_ocr::*gestionnaire)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(nom));
        t->setInterval(ms);
        // A handler runs once per start(), and a start() on a timer already running begins its
        // delay again. Several requests close together therefore end in one call.
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, gestionnaire);
        return t;
    };
    timerlance = minuterie("timerlance", 150, &fenetre_ocr::timerlanceTimer);
    Timerresize = minuterie("Timerresize", 50, &fenetre_ocr::TimerresizeTimer);
    Timermajfo = minuterie("Timermajfo", 200, &fenetre_ocr::TimermajfoTimer);
    Timercorps_manuel = minuterie("Timercorps_manuel", 40, &fenetre_ocr::Timercorps_manuelTimer);
    Timermotcle = minuterie("Timermotcle", 40, &fenetre_ocr::TimermotcleTimer);
    Timerrecharge_col = minuterie("Timerrecharge_col", 40, &fenetre_ocr::Timerrecharge_colTimer);
    Timerchangepage = minuterie("Timerchangepage", 30, &fenetre_ocr::TimerchangepageTimer);
    Timershowselection = minuterie("Timershowselection", 100, &fenetre_ocr::TimershowselectionTimer);
    cree_vue_image();
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });

    opFile.FileName.clear();
}

// Describes the database tables without opening them, which is left to ouvrir_batch. The two
// memory tables need no connection and are opened here, once their columns and handlers are set.
void fenetre_ocr::cree_tables()
{
    const QString cnx = TDataModule1::UNconnection_dossier;
    auto table = [this, &cnx](const char* nom_table, const char* nom) {
        auto* t = new Table(this);
        t->setObjectName(QString::fromLatin1(nom));
        t->setConnectionName(cnx);
        t->setTableName(QString::fromLatin1(nom_table));
        return t;
    };
    UniTablebatch = table("Batch_numerisation", "UniTablebatch");
    UniTablebatch->setOrderBy(QStringLiteral("ID"));
    UniTablebatch_page = table("Batch_numerisation_page", "UniTablebatch_page");
    UniTablebatch_page->setOrderBy(QStringLiteral("Page_BATCH"));
    UniTablebatch_page->setMasterSource(UniTablebatch, {QStringLiteral("ID")}, {QStringLiteral("ID_BATCH")});
    UniTablebatch_page_ligne = table("Batch_numerisation_page_ligne", "UniTablebatch_page_ligne");
    UniTablebatch_page_ligne->setOrderBy(QStringLiteral("ID_ligne"));
    // The page number has a different name on each side of the link. With the current page at
    // ID_BATCH 7 and Page_BATCH 2, the detail holds the lines whose ID_BATCH is 7 and ID_Page is
    // 2.
    UniTablebatch_page_ligne->setMasterSource(UniTablebatch_page,
                                              {QStringLiteral("ID_BATCH"), QStringLiteral("Page_BATCH")},
                                              {QStringLiteral("ID_BATCH"), QStringLiteral("ID_Page")});
    UniTabledetail = table("Batch_numerisation_page_detail", "UniTabledetail");
    UniTabledetail->setMasterSource(UniTablebatch_page, {QStringLiteral("ID_BATCH"), QStringLiteral("Page_BATCH")},
                                    {QStringLiteral("ID_BATCH"), QStringLiteral("ID_Page")});

    // The card frame of the tab "Fournisseurs ou tiers": its card table
    // (walked in identifier order by the supplier lookup) and the column
    // rows of the current card, detail of it.
    Cadrefournisseurs1 = new TCadrefournisseurs(TabSheet3, cnx);
    if (TabSheet3->layout())
        TabSheet3->layout()->addWidget(Cadrefournisseurs1);
    Cadrefournisseurs1->UniTablefournisseur->setOrderBy(QStringLiteral("Identification"));

    // A new page row starts as an invoice allowed for accounting; the page
    // list may install its own handler in its place.
    UniTablebatch_page->onNewRecord = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("Type_doc")).set(0);
        ds.fieldByName(QStringLiteral("autorise_compta")).set(QStringLiteral("O"));
    };

    // The character tables: integer columns, calculated columns of the
    // extraction on table_element, both kept in ID_nbre order.
    QVector<ColonneMem> resultat;
    for (const char* c : {"ID_nbre", "Ypixel", "Xpixel", "Ydim", "Xdim", "Item", "Qualite", "item2", "Qualite2", "item3",
                          "Qualite3"})
        resultat.append(ColonneMem{QString::fromLatin1(c), QMetaType::Int, 0, QVariant(), QString()});
    tableresultocr = new MemTable(resultat, this);
    tableresultocr->setObjectName(QStringLiteral("tableresultocr"));
    tableresultocr->setOrderBy(QStringLiteral("ID_nbre"));

    QVector<ColonneMem> elements;
    for (const char* c : {"ID_BATCH", "ID_PAGE"})
        elements.append(ColonneMem{QString::fromLatin1(c), QMetaType::Int, 0, QVariant(), QString()});
    // table_element takes over the columns of tableresultocr after its own two, so a column added
    // to that list appears in both tables under the same name.
    elements += resultat;
    table_element = new MemTable(elements, this);
    table_element->setObjectName(QStringLiteral("table_element"));
    table_element->setOrderBy(QStringLiteral("ID_nbre"));
    table_element->addCalculatedField(QStringLiteral("ymm"), QMetaType::Int);
    table_element->addCalculatedField(QStringLiteral("char1"), QMetaType::QString);
    table_element->addCalculatedField(QStringLiteral("char2"), QMetaType::QString);
    table_element->addCalculatedField(QStringLiteral("item_final"), QMetaType::Int);
    table_element->addCalculatedField(QStringLiteral("char_final"), QMetaType::QString);
    table_element->addCalculatedField(QStringLiteral("le2"), QMetaType::Int);
    // Set before open(), so that the calculated columns have their handler from the first row on.
    table_element->onCalcFields = [this](Dataset& ds) { table_elementCalcFields(ds); };
    tableresultocr->open();
    table_element->open();

    // The batch processing sets up its handlers (dataset events, counters)
    // in its own unit.
    branche_traitement();
}

// ---------------------------------------------------------------------------
// FormCreate

namespace {

// Gives an empty text when there is no data module or the company table is closed, which lets
// FormCreate run without either.
QString texte_societe(const char* colonne)
{
    if (!DataModule1 || !DataModule1->UniTable_societe || !DataModule1->UniTable_societe->active())
        return QString();
    return DataModule1->UniTable_societe->fieldByName(QString::fromLatin1(colonne)).asString();
}

QString nom_du_dossier()
{
    return DataModule1 ? DataModule1->nom_dossier : QString();
}

}  // namespace

// The answer is settled by FormCreate, which puts moteur_ocr at 0 and raises it to 1 when TOCR is
// located.
QString fenetre_ocr::edition() const
{
    return moteur_ocr == 1 ? QStringLiteral("PRO") : QStringLiteral("STANDARD");
}

// The library object exists even when the search fails, so a non-null NSOCR does not mean a loaded
// engine. That is why libere_moteurs also asks isLoaded().
bool fenetre_ocr::charge_nsocr()
{
    NSOCR = std::make_unique<NsocrLibrary>();
    // Plain name first (loader rules), then bin_64 of the program folder and
    // of each folder above it.
    return NSOCR->locate(dossier_programme_ocr());
}

// Has to run after the constructor and before the first show, since FormShow relies on okinit.
// Only a failure to locate NSOCR clears that flag and stops the setup halfway; the engine handles
// are then not created. A missing TOCR merely leaves the standard edition.
void fenetre_ocr::FormCreate()
{
    const bool fond = politique.tache_de_fond;
    okinit = true;

    // 1.
    en_calcul = false;
    if (exportcorps)
        exportcorps->hide();

    // 2. Layout by screen.
    QScreen* ecran = QGuiApplication::primaryScreen();
    const QSize taille_ecran = ecran ? ecran->size() : QSize(1920, 1080);
    const int sw = taille_ecran.width();
    // The image panel takes a third of screens up to 1200 pixels wide and two fifths of wider
    // ones, less 10 pixels. A width of 1200 gives 400 - 10 = 390, and 1920 gives 768 - 10 = 758.
    const int largeur_image = sw <= 1200 ? qRound(sw / 3.0) - 10 : qRound(sw / 2.5) - 10;
    pnImg->setMinimumWidth(qMax(0, largeur_image));
    pnImg->resize(qMax(0, largeur_image), pnImg->height());
    if (SpeedMonitor)
        SpeedMonitor->setVisible(QGuiApplication::screens().size() == 2);
    cxPageControldetail->setCurrentWidget(cxTabSheet3);

    // 3. State.
    zoomfactor = 0;
    document.resolution = 0;
    // This selection is kept by the host and not by the window, so the reset reaches whatever else
    // reads it there.
    hote().ID_releve_selection() = 0;
    jai_fait_un_rescan = false;
    en_traitement = false;
    nouveau_batch = false;
    cest_le_deuxieme_passage = false;
    jai_ajoute_un_fournisseur = false;
    moteur_ocr = 0;
    ID_batch_selection = 0;
    nouveau_fournisseur_avec_siret.clear();
    Pos_debut_recherche_totaux_en_mm = 90.0;
    traitement_annule = false;
    xinitialdir = texte_societe("RENS_02");
    per_debut = DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_DEBUT")) : QString();
    per_fin = DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_FIN")) : QString();

    // 4. Provisional caption.
    setWindowTitle(QStringLiteral("TALVANE ") + hote().version_fichier() + QStringLiteral(" - ") + nom_du_dossier() +
                   QStringLiteral(" - ") + QString::number(sw) + QStringLiteral(" X ") +
                   QString::number(taille_ecran.height()));

    // 5. NSOCR.
    if (!charge_nsocr()) {
        // From here on FormShow asks for the window to close, and FormClose and libere_moteurs
        // leave the engine alone.
        okinit = false;
        const QString texte = QStringLiteral("localisation de NSOCR.dll impossible!");
        if (fond) {
            politique_arret({texte, QStringLiteral("Fin de tache de fond")}, true, texte + QStringLiteral("\r\n"));
        } else {
            message(texte);
            // The program then ends through its normal close path; the window
            // closes as soon as it shows.
            hote().ferme_programme();
        }
        return;
    }

    // 6. TOCR, optional.
    OCR4 = std::make_unique<TOCR4>(QString());
    // A failed search is not reported: moteur_ocr stays at 0 and the setup goes on with NSOCR
    // alone.
    if (locate_tocr(*OCR4, dossier_programme_ocr()))
        moteur_ocr = 1;

    // 7.
    Checkpro->hide();
    Check2passages->hide();
    if (!fond)
        Paneloptionpro->show();
    // Shows exportcorps again when Checkcompta is not ticked, although step 1 has just hidden it.
    affiche_onglets();

    // 8. Edition.
    if (moteur_ocr == 1) {
        setWindowTitle(QStringLiteral("TALVANE PRO ") + hote().version_fichier() + QStringLiteral(" - ") +
                       nom_du_dossier());
        Checkpro->setChecked(true);
        Checkpro->show();
        if (!fond)
            Paneloptionpro->show();
        Check2passages->show();
    } else {
        setWindowTitle(QStringLiteral("TALVANE STANDARD ") + hote().version_fichier() + QStringLiteral(" - ") +
                       nom_du_dossier());
    }
    // The second reading depends on TOCR, so its box copies the state of Checkpro, both for its
    // tick and for being enabled.
    Check2passages->setChecked(Checkpro->isChecked());
    Check2passages->setEnabled(Checkpro->isChecked());

    // 9. Engine objects, created once for the window's life.
    QString version;
    NSOCR->Engine_GetVersion(version);
    lversion->setText(version);
    NSOCR->Engine_Initialize();
    // The handles depend on each other: the configuration is needed for the OCR and scan objects,
    // and the OCR object for the image. Changing this order would pass a handle that is not yet
    // created.
    NSOCR->Cfg_Create(CfgObj);
    const int r = NSOCR->Cfg_LoadOptions(CfgObj, QStringLiteral("Config.dat"));
    // An options file that cannot be loaded is reported without ending the setup; the remaining
    // objects are still created from the same configuration.
    if (nsocr_error(r))
        ShowError(QStringLiteral("Cfg_LoadOptions"), r);
    NSOCR->Ocr_Create(CfgObj, OcrObj);
    NSOCR->Img_Create(OcrObj, ImgObj);
    NSOCR->Scan_Create(CfgObj, ScanObj);

    // 10.
    bmp = QImage();
    bmpsave = QImage();
    Wimage = QImage();
    Wimage2 = QImage();
    bmp2 = QImage();
    bmpselection = QImage();
    bmpzoom = QImage();
    bmprint = QImage();
    charge_parametres();
}

// ---------------------------------------------------------------------------
// Show, resize, close

void fenetre_ocr::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window reappears, so the flag keeps FormShow to the
    // first one.
    if (!montre_) {
        montre_ = true;
        FormShow();
    }
}

void fenetre_ocr::FormShow()
{
    const bool fond = politique.tache_de_fond;
    if (!okinit) {
        if (!fond)
            QTimer::singleShot(0, this, [this] { close(); });
        // The background window starts its close timer (its own show).
        return;
    }
    if (cxScrollBox1 && pbImg) {
        const QSize vue = cxScrollBox1->viewport()->size();
        // The image area takes the viewport less 2 pixels each way, so 800 x 600 gives 798 x 598.
        // The lower bound of 1 keeps a tiny viewport from giving a zero or negative size.
        pbImg->setGeometry(0, 0, qMax(1, vue.width() - 2), qMax(1, vue.height() - 2));
    }
    Timerresize->start();
}

void fenetre_ocr::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// A drag of the window border sends many resize events. Each restarts the 50 ms delay, so the
// handler runs once the size has stopped changing.
void fenetre_ocr::FormResize()
{
    if (Timerresize)
        Timerresize->start();
}

void fenetre_ocr::closeEvent(QCloseEvent* event)
{
    if (travaux_ > 0) {
        // The job is not interrupted: the window closes when it returns.
        fermeture_demandee_ = true;
        resultat_fermeture_ = QDialog::Rejected;
        event->ignore();
        return;
    }
    // For a visible dialog the base class turns the close into reject(), which leads to done().
    // FormClose is run there and so is not called here.
    QDialog::closeEvent(event);
}

// Accepting, rejecting and closing the window all pass through here. During a job the result code
// is only stored, a later request replacing an earlier one, and fin_travail calls this method
// again with it.
void fenetre_ocr::done(int r)
{
    if (travaux_ > 0) {
        fermeture_demandee_ = true;
        resultat_fermeture_ = r;
        return;
    }
    if (!ferme_)
        FormClose();
    QDialog::done(r);
}

void fenetre_ocr::FormClose()
{
    if (ferme_)
        return;
    // Set before the work starts, so that a second call, from done(), the destructor or a handler
    // run by the closing tables, returns at once.
    ferme_ = true;
    // A page row the user was still editing is saved with its checks, as
    // leaving the row would have saved it; a row they refuse is reported.
    if (UniTablebatch_page && UniTablebatch_page->active()
        && (UniTablebatch_page->state() == DatasetState::Edit || UniTablebatch_page->state() == DatasetState::Insert)
        && !UniTablebatch_page->post()) {
        if (DataModule1)
            DataModule1->ecriteverreur(UniTablebatch_page->lastError());
        // The refused changes are dropped, so the table is no longer in edit or insert state when
        // fermer_batch closes it.
        UniTablebatch_page->cancel();
    }
    en_traitement = true;
    ID_batch_selection = 0;
    fermer_batch();
    if (!okinit)
        return;
    libere_moteurs();
}

// Reached from FormClose and again from the destructor; the flag makes the second call do nothing.
// It also leaves early when NSOCR was not loaded or FormCreate failed, as there are then no
// handles to give back.
void fenetre_ocr::libere_moteurs()
{
    if (moteurs_liberes_ || !NSOCR || !NSOCR->isLoaded() || !okinit)
        return;
    moteurs_liberes_ = true;
    // The engines of the scan-folder task's reading ahead run on this library.
    if (lecture_anticipee* avance = lecture_anticipee::courante())
        avance->desarme(NSOCR.get());
    // A handle of 0 means that nothing was created. The order is the reverse of the creation: the
    // image goes before the OCR object it was made from, and that one before the configuration.
    if (ImgObj != 0) {
        NSOCR->Img_Unload(ImgObj);
        NSOCR->Img_Destroy(ImgObj);
        ImgObj = 0;
    }
    if (OcrObj != 0) {
        NSOCR->Ocr_Destroy(OcrObj);
        OcrObj = 0;
    }
    if (CfgObj != 0) {
        NSOCR->Cfg_Destroy(CfgObj);
        CfgObj = 0;
    }
    if (ScanObj != 0) {
        NSOCR->Scan_Destroy(ScanObj);
        ScanObj = 0;
    }
    Wimage = QImage();
    bmp = QImage();
    bmp2 = QImage();
    bmpsave = QImage();
    Wimage2 = QImage();
    bmpselection = QImage();
    bmpzoom = QImage();
    bmprint = QImage();
    OCRResultItems.clear();
    OCRResults.clear();
    numitems = 0;
    // Comes after all four handles have been destroyed, since those calls need a running engine.
    // The library object stays until the destructor resets it.
    NSOCR->Engine_Uninitialize();
    OCR4.reset();
}

// ---------------------------------------------------------------------------
// Engine options and errors

QVector<std::pair<QString, QString>> fenetre_ocr::options_nsocr() const
{
    const QString blur = cbBlur->isChecked() ? QStringLiteral("3") : QStringLiteral("0");
    // This one list serves both config_options, for the window's own configuration, and
    // reglages_courants, for the settings handed to a reading. A change here therefore affects
    // both.
    return {
        {QStringLiteral("Main/GrayMode"), QStringLiteral("1")},
        {QStringLiteral("Main/FastMode"), QStringLiteral("1")},
        {QStringLiteral("ImgAlizer/AutoScale"), QStringLiteral("0")},
        {QStringLiteral("ImgAlizer/ScaleFactor"), QStringLiteral("1.0")},
        {QStringLiteral("Languages/English"), QStringLiteral("0")},
        {QStringLiteral("Languages/French"), QStringLiteral("1")},
        {QStringLiteral("Zoning/FindBarcodes"), QStringLiteral("0")},
        {QStringLiteral("WordAlizer/CorrectMixed"), QStringLiteral("1")},
        {QStringLiteral("ImgAlizer/Blur"), blur},
        {QStringLiteral("Main/EnabledChars"), QString()},
        {QStringLiteral("Linezer/RemoveGarbage"), QStringLiteral("1")},
    };
}

// Writes the options into CfgObj, so it takes effect once FormCreate has created that
// configuration. A change of cbBlur reaches the engine at the next call.
void fenetre_ocr::config_options()
{
    if (!NSOCR)
        return;
    for (const auto& [chemin, valeur] : options_nsocr())
        NSOCR->Cfg_SetOption(CfgObj, 0, chemin, valeur);
}

// The file is read again at each call, so a changed setting counts without a restart. An absent
// file, an absent key and a blank value all give an empty text, and the caller cannot tell them
// apart.
QString fenetre_ocr::reglage_config(const QString& cle)
{
    if (!DataModule1)
        return QString();
    // The parts are joined without a separator, so chemin_prog has to end with its own.
    QFile f(DataModule1->chemin_prog + DataModule1->fusername + QStringLiteral("TALVANE.INI"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray octets = f.readAll();
    // Written by this program in UTF-8; an older file may be in Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texte = utf8(octets);
    // One invalid sequence has the whole file decoded again, byte for character. An é stored as
    // the single byte E9 before a plain letter is such a sequence; without this second decoding, a
    // key containing it would not be found.
    if (utf8.hasError())
        texte = QString::fromLatin1(octets);
    bool dans_config = false;
    for (QString l : texte.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return that Windows line ends leave after the split
        // on the line feed.
        l = l.trimmed();
        if (l.startsWith(QLatin1Char('['))) {
            dans_config = l.compare(QStringLiteral("[Config]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int egal = l.indexOf(QLatin1Char('='));
        // The first matching line of the section wins, whatever the case of the key. The cut is
        // made at the first equals sign, so "cle = a=b" gives "a=b".
        if (dans_config && egal >= 0 && l.left(egal).trimmed().compare(cle, Qt::CaseInsensitive) == 0)
            return l.mid(egal + 1).trimmed();
    }
    return QString();
}

int fenetre_ocr::reconnaissances_simultanees()
{
    const int coeurs = qMax(1, QThread::idealThreadCount());
    bool ok = false;
    const int n = reglage_config(QStringLiteral("Reconnaissances simultanées")).toInt(&ok);
    // Missing, blank or not a positive whole number: one per core.
    if (!ok || n < 1)
        return coeurs;
    // The cap of 64 applies to a written value only. On 8 cores, "4" gives 4, "200" gives 64, and
    // "0" or "abc" gives 8.
    return qMin(n, 64);
}

// Collects the state of the boxes into one value, so that a reading can work from it without
// asking the widgets, and a box changed later does not alter settings already collected.
reglages_lecture fenetre_ocr::reglages_courants() const
{
    reglages_lecture r;
    r.document = opFile.FileName;
    r.options = options_nsocr();
    r.marge_mm = qMax(0, marge_gauche);
    // Needs both the engine found at start and the user's tick. The second reading below is built
    // on this result, so it cannot be on without TOCR.
    r.tocr = moteur_ocr == 1 && Checkpro->isChecked();
    r.tocr_options.deux_phases = checksectioning->isChecked();
    r.tocr_options.deskew = checkdeskviewon->isChecked();
    r.tocr_options.nettoyage_lignes = Checkremovelineon->isChecked();
    r.tocr_options.filtrage_zones = Checkcorrectzone->isChecked();
    r.tocr_options.vide_resultat_brut = politique.vide_resultat_brut;
    // The user name goes through texte_nom_fichier before it becomes part of a file name, and
    // gives each user a bitmap name of their own. Without a data module the name is plain AA.BMP.
    r.nom_bitmap = (DataModule1 ? texte_nom_fichier(DataModule1->fusername) : QString()) + QStringLiteral("AA.BMP");
    r.seconde_lecture = r.tocr && Check2passages && Check2passages->isChecked();
    return r;
}

void fenetre_ocr::ShowError(const QString& FuncName, int err)
{
    message(FuncName + QStringLiteral(" Error #") + code_hex(err));
}

void fenetre_ocr::ShowHelp(const QString& section)
{
    // The help is looked for two levels above the program folder: /opt/a/b leads to
    // /opt/Docs/NSOCR.chm.
    const QString fichier = QDir::cleanPath(dossier_programme_ocr() + QStringLiteral("/../../Docs/NSOCR.chm"));
    if (!QFileInfo::exists(fichier)) {
        if (politique.tache_de_fond)
            avis(QStringLiteral("localisation fichier d'aide impossible!"));
        else
            message(QStringLiteral("Cannot locate NSOCR.chm"));
        return;
    }
    QString argument = fichier;
    // The section is added to the argument and not to the file name, because the existence test
    // above needs the bare path.
    if (!section.isEmpty())
        argument += QStringLiteral("::/") + section + QStringLiteral(".htm");
    // The help viewer is the desktop's handler of the help file.
    ouvre_document(this, fichier, argument, QString(), 1, false);
}

// Does nothing at this level. FormCreate calls it when NSOCR cannot be located and the window runs
// as a background task.
void fenetre_ocr::politique_arret(const QStringList&, bool, const QString&) {}

void fenetre_ocr::avis(const QString& texte)
{
    message(texte);
}

void fenetre_ocr::message(const QString& texte)
{
    affiche_message(texte, false, 0);
}

// ---------------------------------------------------------------------------
// Batch tables

bool fenetre_ocr::ouvrir_batch()
{
    try {
        // Masters come before their details, so each detail finds its link open. Tables already
        // open are skipped, which allows repeated calls. After a failure those opened so far stay
        // open until fermer_batch.
        for (Table* t : {Cadrefournisseurs1->UniTablefournisseur, UniTablebatch, UniTablebatch_page,
                         UniTablebatch_page_ligne, UniTabledetail}) {
            if (!t->active() && !t->open())
                return false;
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool fenetre_ocr::fermer_batch()
{
    try {
        // Details are closed before their masters, the reverse of ouvrir_batch. For a background
        // task the column table of the card frame is left out of the list.
        QList<Table*> tables{UniTabledetail, UniTablebatch_page_ligne, UniTablebatch_page, UniTablebatch};
        if (!politique.tache_de_fond)
            tables << Cadrefournisseurs1->UniTablecol;
        tables << Cadrefournisseurs1->UniTablefournisseur;
        for (Table* t : tables)
            if (t->active())
                t->close();
    } catch (...) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Long jobs

fenetre_ocr::travail::travail(fenetre_ocr& f) : f_(f)
{
    f_.debut_travail();
}

// The end of the job is tied to the scope, so a return or an exception also takes the counter down
// and gives the panels back. The guard keeps a reference and must not outlive the window.
fenetre_ocr::travail::~travail()
{
    f_.fin_travail();
}

// Jobs can be nested: the counter goes 1, 2, 1, 0, and the panels are disabled by the first start
// and enabled by the last end.
void fenetre_ocr::debut_travail()
{
    if (travaux_++ == 0) {
        for (QWidget* w : {static_cast<QWidget*>(ui->Paneltop), static_cast<QWidget*>(ui->Paneloptions),
                           static_cast<QWidget*>(ui->Panelpage), static_cast<QWidget*>(ui->Panelresultat),
                           static_cast<QWidget*>(PageControl1)})
            if (w)
                w->setEnabled(false);
    }
}

void fenetre_ocr::fin_travail()
{
    if (--travaux_ > 0)
        return;
    travaux_ = 0;
    for (QWidget* w : {static_cast<QWidget*>(ui->Paneltop), static_cast<QWidget*>(ui->Paneloptions),
                       static_cast<QWidget*>(ui->Panelpage), static_cast<QWidget*>(ui->Panelresultat),
                       static_cast<QWidget*>(PageControl1)})
        if (w)
            w->setEnabled(true);
    if (fermeture_demandee_) {
        fermeture_demandee_ = false;
        const int r = resultat_fermeture_;
        // Queued because the code that held the guard is still returning through the window's
        // methods. With this as context, the call is dropped if the window is destroyed first. If
        // a new job has started by then, done() stores the request again.
        QTimer::singleShot(0, this, [this, r] { done(r); });
    }
}

// ---------------------------------------------------------------------------
// Tabs and parameters

void fenetre_ocr::affiche_onglets()
{
    if (PageControl1->currentWidget() != TabSheet1)
        PageControl1->setCurrentWidget(TabSheet1);
    const int i2 = PageControl1->indexOf(TabSheet2);
    // TabSheet2 is hidden whatever the options. An index of -1 means the page is not in the tab
    // widget, hence the test.
    if (i2 >= 0)
        PageControl1->setTabVisible(i2, false);
    const bool corps = !Checkcompta->isChecked();
    if (tabfinal) {
        const int i = PageControl1->indexOf(tabfinal);
        if (i >= 0)
            PageControl1->setTabVisible(i, corps);
    }
    if (AdvGlowButton4)
        AdvGlowButton4->setVisible(corps);
    if (exportcorps)
        exportcorps->setVisible(corps);
}

void fenetre_ocr::charge_parametres()
{
    if (DataModule1) {
        try {
            DataModule1->charge_filtres(false);
        } catch (const erreur_donnees& e) {
            // A background task writes the error to the log, where a message could wait for an
            // answer nobody gives. In both cases init_modele still runs afterwards.
            if (politique.tache_de_fond)
                DataModule1->ecriteverreur(e.message());
            else
                message(e.message());
        }
    }
    init_modele();
}

// Leaves the table empty and open, even if it was closed before. It is closed first so that the
// rows are not removed from an active table, and a null pointer is accepted.
void fenetre_ocr::vide_table(MemTable* t)
{
    if (!t)
        return;
    if (t->active())
        t->close();
    t->emptyTable();
    t->open();
}
