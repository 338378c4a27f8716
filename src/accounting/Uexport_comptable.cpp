/*
 * Drives the window where pages allowed for accounting are checked beside their image, assigned to
 * accounts and turned into accounting entries. One filtered page table feeds the grid, the footer
 * and the image panel, whose picture follows the table's current row. The bulk jobs work on the
 * rows the tab and search filters leave visible: they take those keys, block the window through
 * occupe, pass the keys to free functions and refresh the table afterwards. Generation comes last:
 * it needs the edited row saved, the settings checked, the assignment run and the period stored
 * before it starts.
 */
#include "Uexport_comptable.h"
#include "largeurs.h"

#include "ui_Uexport_comptable.h"

#include "UOKdoc.h"
#include "UOKexport.h"
#include "Uecritures_comptables.h"
#include "UOKfournisseurs.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools.h"
#include "affectation_comptable.h"
#include "generation_ecritures.h"
#include "images_export_pdf.h"
#include "lectures_generation.h"
#include "marquage_export.h"
#include "dataset.h"
#include "ecrans.h"
#include "pied_grille.h"
#include "grille_revue.h"
#include "marques_revue.h"
#include "montant.h"
#include "page_compta.h"
#include "societe_compta.h"
#include "uOKcherche_cpte.h"
#include "ventilation_ventes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

TFexport_comptable* Fexport_comptable = nullptr;

// Hooks filled by the host. Each is tested before it is called, but the state of Button1 and the
// visibility of ToolButton12 are set from them in the constructor, so they should be installed
// before the window is created.
std::function<void(QWidget*, int, int)> TFexport_comptable::ouvre_batch_ocr;
std::function<void(QWidget*)> TFexport_comptable::ouvre_parametres;
std::function<void()> TFexport_comptable::vide_batch_a_traiter;
std::function<bool(QWidget*, QString&, QString&)> TFexport_comptable::choisit_periode;
// Unlike the hooks above, this one has a default, so ToolButton2 works without a host. An emptied
// hook, or one that returns null, makes ToolButton2Click return without doing anything.
std::function<selecteur_tiers*(QWidget*)> TFexport_comptable::cree_selecteur = [](QWidget* parent) {
    return cree_selecteur_okfournisseurs<selecteur_tiers>(parent);
};

namespace {

const QString k_autorise = QStringLiteral("autorise_compta");
const QString k_ref = QStringLiteral("REF_fournisseur");
const QString k_nom = QStringLiteral("Nom_fournisseur");
const QString k_date = QStringLiteral("Date_document");
const QString k_nbre = QStringLiteral("nbre_erreur_cpta");

QString connexion_dossier()
{
    return TDataModule1::UNconnection_dossier;
}

// The paint box of the page image.
class boite_image : public QWidget
{
public:
    // Keeps a reference to the form because the image cache and the page table belong to the form.
    // The widget sits inside the form's own scroll area, so it is not meant to be used apart from
    // it.
    boite_image(TFexport_comptable& f, QWidget* parent) : QWidget(parent), f_(f) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        f_.pbImgPaint(p);
    }

private:
    TFexport_comptable& f_;
};

// Builds a single-shot timer owned by its parent. Calling start() on one that is already counting
// begins the delay again, so a burst of events ends in one timeout: with 1600 ms, keystrokes half
// a second apart give one search, 1.6 s after the last of them.
QTimer* minuterie(QObject* parent, const char* nom, int ms)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(nom));
    t->setInterval(ms);
    t->setSingleShot(true);
    return t;
}

} // namespace

// A third of the screen up to 1200 pixels, two fifths above. A screen of 1200 gives 400, one of
// 1201 gives 480 and one of 1920 gives 768, so the width jumps at the threshold.
int TFexport_comptable::largeur_panneau_image(int largeur_ecran)
{
    return largeur_ecran <= 1200 ? int(std::lround(largeur_ecran / 3.0)) : int(std::lround(largeur_ecran / 2.5));
}

// The order matters: the designer's widgets are copied to the members first, then the image panel,
// tabs and timers are built and connected, and FormCreate runs near the end because it opens the
// table and fills a grid whose handlers use those members.
TFexport_comptable::TFexport_comptable(QWidget* parent) : QDialog(parent), ui(new Ui::TFexport_comptable)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    Splitter1 = ui->Splitter1;
    pnImg = ui->pnImg;
    Panelzoom = ui->Panelzoom;
    SpeedButton5 = ui->SpeedButton5;
    SpeedMonitor = ui->SpeedMonitor;
    SpeedButton1 = ui->SpeedButton1;
    ToolButton2 = ui->ToolButton2;
    ToolButton12 = ui->ToolButton12;
    ToolButton14 = ui->ToolButton14;
    AdvGlowButton9 = ui->AdvGlowButton9;
    AdvGlowButton3 = ui->AdvGlowButton3;
    AdvGlowButton1 = ui->AdvGlowButton1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    panneau_recherche = ui->panneau_recherche;
    grillepage = ui->grillepage;
    pied_grillepage = ui->pied_grillepage;

    // The image panel: a dock panel holding the scroll box and its paint box.
    dxDockPanel1 = new QDockWidget(QStringLiteral("Document"), pnImg);
    dxDockPanel1->setObjectName(QStringLiteral("dxDockPanel1"));
    // DockWidgetClosable is left out, so the user can float or move the image panel but has no
    // button to close it.
    dxDockPanel1->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
    cxScrollBox1 = new QScrollArea(dxDockPanel1);
    cxScrollBox1->setObjectName(QStringLiteral("cxScrollBox1"));
    cxScrollBox1->setFrameShape(QFrame::Box);
    cxScrollBox1->setLineWidth(1);
    // The paint box's size is the zoom, and it is set by the fitting and zoom functions. With a
    // resizable widget the scroll area would impose its own size on it.
    cxScrollBox1->setWidgetResizable(false);
    cxScrollBox1->setBackgroundRole(QPalette::Base);
    pbImg = new boite_image(*this, cxScrollBox1);
    pbImg->setObjectName(QStringLiteral("pbImg"));
    cxScrollBox1->setWidget(pbImg);
    dxDockPanel1->setWidget(cxScrollBox1);
    // The cast is not checked at run time: pnImg must keep a vertical box layout in the form
    // design. The stretch of 1 gives the image panel the height the other rows of the layout do
    // not need.
    static_cast<QVBoxLayout*>(pnImg->layout())->addWidget(dxDockPanel1, 1);

    // The tab strip and the search field never hold the splitter back; the
    // tool and command strips do, so that every command shows its caption
    // (the commands wrap theirs in a narrow window).
    for (QWidget* w : {ui->place_onglets, static_cast<QWidget*>(panneau_recherche)})
        w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());

    cxTabControl1 = new QTabBar(ui->place_onglets);
    cxTabControl1->setObjectName(QStringLiteral("cxTabControl1"));
    cxTabControl1->addTab(QStringLiteral("Liste documents"));
    cxTabControl1->addTab(QStringLiteral("# Doc(s) incomplet(s)"));
    cxTabControl1->setExpanding(false);
    ui->place_onglets->layout()->addWidget(cxTabControl1);

    Timeraffectation = minuterie(this, "Timeraffectation", 300);
    Timerchangepage = minuterie(this, "Timerchangepage", 30);
    Timerclose = minuterie(this, "Timerclose", 300);
    Timerresize = minuterie(this, "Timerresize", 50);
    Timerspin = minuterie(this, "Timerspin", 100);
    Timerrecherche = minuterie(this, "Timerrecherche", 1600);
    connect(Timeraffectation, &QTimer::timeout, this, [this] { affectation_comptable(affectation_normale); });
    connect(Timerchangepage, &QTimer::timeout, this, [this] { Timerchangepage_(); });
    connect(Timerclose, &QTimer::timeout, this, [this] { close(); });
    connect(Timerresize, &QTimer::timeout, this, [this] { Timerresize_(); });
    connect(Timerspin, &QTimer::timeout, this, [this] { Timerspin_(); });
    connect(Timerrecherche, &QTimer::timeout, this, [this] {
        texte_recherche_ = panneau_recherche->text().trimmed();
        applique_filtre();
    });
    // Each change of text restarts the 1.6 s delay, so the filter, which reads the text of the
    // visible columns row by row, runs once typing pauses and not at each letter.
    connect(panneau_recherche, &QLineEdit::textChanged, this, [this] { Timerrecherche->start(); });

    connect(AdvGlowButton9, &QPushButton::clicked, this, [this] { AdvGlowButton9Click(); });
    connect(AdvGlowButton1, &QPushButton::clicked, this, [this] { AdvGlowButton1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(ToolButton12, &QToolButton::clicked, this, [this] { ToolButton12Click(); });
    connect(ToolButton14, &QToolButton::clicked, this, [this] { close(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedMonitor, &QToolButton::clicked, this, [this] { SpeedMonitorClick(); });
    // Connected after the tabs were added, because adding the first tab to a QTabBar already emits
    // currentChanged, at a time when the grid's model does not exist yet.
    connect(cxTabControl1, &QTabBar::currentChanged, this, [this] { cxTabControl1Change(); });
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        // Timerresize_ overwrites zoomfactor, so with any factor other than 0 a drag of the
        // splitter leaves the image as the user has zoomed it. A resize of the window itself does
        // not make this test.
        if (zoomfactor == 0)
            Timerresize->start();
    });
    connect(AdvGlowButton3, &QPushButton::clicked, this, [this] { AdvGlowButton3Click(); });
    // A dossier opened for consultation generates and marks nothing.
    AdvGlowButton3->setEnabled(!mode_consultation);
    Button1->setEnabled(bool(ouvre_batch_ocr));
    ToolButton12->setVisible(bool(ouvre_parametres));

    // Needs everything created above: filling the grid applies the filter, which writes the
    // footer, and the table's signals start Timerchangepage.
    FormCreate();
    // The commands show their whole caption: the image panel gives way.
    boutons_a_leur_legende(this);
}

TFexport_comptable::~TFexport_comptable()
{
    // The grid lets go of the table before the table goes.
    grillepage->setModel(nullptr);
    // The table is a child of the dialog and is destroyed after this destructor has run, while its
    // callbacks capture this. It is closed here, when the members they use still exist.
    if (UniTablebatch_page)
        UniTablebatch_page->close();
    // Frees the structure that holds the pointers. The widgets themselves are children of the
    // dialog and go with the base class.
    delete ui;
}

// ---------------------------------------------------------------------------
// Creation and show

void TFexport_comptable::FormCreate()
{
    // The company table is shared through the data module and may already be open; it is opened
    // only if needed and is left open when this window goes.
    Table* societe = DataModule1->UniTable_societe;
    if (!societe->active())
        societe->open();
    xysiret = societe->fieldByName(QStringLiteral("SIRET")).asString();
    zoomfactor = 0;
    nbdoublon = 0;
    jai_ajoute_un_fournisseur = false;

    const QScreen* ecran = QGuiApplication::primaryScreen();
    const int largeur_ecran = ecran ? ecran->geometry().width() : 1024;
    const int largeur = largeur_panneau_image(largeur_ecran);
    pnImg->resize(largeur, pnImg->height());
    // A first division made before the window has its final size; FormShow repeats it with the
    // real widths. Without a screen the assumed width of 1024 gives an image panel of 341 pixels,
    // and the grid is asked for at least 400.
    Splitter1->setSizes({largeur, qMax(400, width() - largeur)});
    SpeedMonitor->setVisible(QGuiApplication::screens().size() == 2);

    en_traitement = false;
    saisie_compte = false;

    DataModule1->reinit_societe();
    DataModule1->ID_date_debut = DataModule1->texte_date_societe(QStringLiteral("PER_DEBUT"));
    DataModule1->ID_date_fin = DataModule1->texte_date_societe(QStringLiteral("PER_FIN"));
    // The window keeps its own copy of the period. AdvGlowButton3Click stores the chosen dates in
    // these two members, not in the data module's.
    date_debut = DataModule1->ID_date_debut;
    date_fin = DataModule1->ID_date_fin;

    setWindowTitle(QStringLiteral("TALVANE  - ") + DataModule1->nom_dossier
                   + QStringLiteral(" - Ventilation et export cptable"));

    tiers_ = std::make_unique<fiches_tiers>(connexion_dossier());

    UniTablefournisseur = new Table(this);
    UniTablefournisseur->setObjectName(QStringLiteral("UniTablefournisseur"));
    UniTablefournisseur->setConnectionName(connexion_dossier());
    UniTablefournisseur->setTableName(QStringLiteral("parametres_fournisseurs"));

    UniQueryimage = new Query(this);
    UniQueryimage->setObjectName(QStringLiteral("UniQueryimage"));
    UniQueryimage->setConnectionName(connexion_dossier());
    UniQueryimage->setSql(QStringLiteral("select ID_BATCH, PAGE_BATCH, DOCUMENT from Batch_numerisation_page  "
                                         "where ID_BATCH=:ID_BATCH and PAGE_BATCH=:PAGE_BATCH"));

    // The pages allowed for accounting and not yet exported; the preview is
    // read only for the page shown. A page whose export flag was never set
    // is not exported.
    UniTablebatch_page = new Table(this);
    UniTablebatch_page->setObjectName(QStringLiteral("UniTablebatch_page"));
    UniTablebatch_page->setConnectionName(connexion_dossier());
    UniTablebatch_page->setTableName(QStringLiteral("Batch_numerisation_page"));
    // In SQL a comparison with null is neither true nor false, so a plain <> would drop the pages
    // whose flag is null. The coalesce gives them a value that can be compared, and they stay in
    // the list.
    UniTablebatch_page->setFilter(QStringLiteral("(autorise_compta = :oui) and (coalesce(OK_export_cpta, '') <> :oui)"),
                                  {{QStringLiteral("oui"), QStringLiteral("O")}});
    UniTablebatch_page->setOrderBy(QStringLiteral("ID_BATCH,Page_BATCH"));
    // The calculated fields and the callbacks are put in place before open(), so the rows it loads
    // find them there. The incomplete tab depends on this: it keeps the rows whose calculated
    // field erreur is X.
    for (const char* c : {"Erreur_saisie", "Erreur_tva", "erreur", "TP", "JO"})
        UniTablebatch_page->addCalculatedField(QString::fromLatin1(c), QMetaType::QString);
    UniTablebatch_page->onCalcFields = [this](Dataset& ds) { UniTablebatch_pageCalcFields(ds); };
    UniTablebatch_page->beforePost = [this](Dataset& ds) { UniTablebatch_pageBeforePost(ds); };
    UniTablebatch_page->afterPost = [this](Dataset& ds) { UniTablebatch_pageAfterPost(ds); };
    UniTablebatch_page->onNewRecord = [this](Dataset& ds) {
        saisie_compte = true;
        ds.fieldByName(QStringLiteral("Type_doc")).set(0);
        // The table's filter keeps rows where this field is O; a new row without it would drop out
        // of the list at the next refresh.
        ds.fieldByName(k_autorise).set(QStringLiteral("O"));
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    ytxtva1 = societe->fieldByName(QStringLiteral("TX_TVA_01")).asFloat();
    ytxtva2 = societe->fieldByName(QStringLiteral("TX_TVA_02")).asFloat();
    // A failed open is written to the log and the window still appears. The bulk jobs then return
    // at their test of active(), and the image box stays hidden.
    if (!UniTablebatch_page->open())
        DataModule1->ecriteverreur(QStringLiteral("Liste des documents à exporter illisible : ")
                                   + UniTablebatch_page->lastError());
    QApplication::restoreOverrideCursor();

    cree_grille();
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Links the page table to the grid and its footer. The model is set before the widths and hidden
// columns, because the header has no sections to adjust until a model supplies them; the signals
// are connected after that, and one filter pass gives the first footer.
void TFexport_comptable::cree_grille()
{
    DataSourcebatch_page = new modele_revue(*this, UniTablebatch_page, grillepage);
    grillepage->setModel(DataSourcebatch_page);
    DataSourcebatch_page->attachView(grillepage);
    grillepage->setItemDelegate(new delegue_revue(*this, DataSourcebatch_page, grillepage));
    grillepage->installEventFilter(new clavier_revue(*this, grillepage));
    grillepage->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grillepage->setSelectionBehavior(QAbstractItemView::SelectRows);
    grillepage->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grillepage->setTabKeyNavigation(true);
    grillepage->verticalHeader()->hide();
    grillepage->verticalHeader()->setDefaultSectionSize(22);
    grillepage->horizontalHeader()->setSectionsClickable(false);
    // Qt's default minimum depends on the style and the font and can be wider than the narrow mark
    // columns, whose layout width is 26.
    grillepage->horizontalHeader()->setMinimumSectionSize(16);
    grillepage->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The layout's width of each column; the grid fits every column to its
    // header and values, at least that width scaled to the font.
    const auto largeur_mise_en_page = [](int i) {
        // The function is also handed to suit_contenu_colonnes, so an index outside the table of
        // columns answers 0 instead of reading beyond it.
        if (i < 0 || i >= nombre_colonnes_revue)
            return 0;
        const QString c = QString::fromLatin1(colonnes_revue[i].champ);
        // 70 is the width of a column that no test below recognises. The account columns are
        // tested last, so a name listed earlier keeps its own width.
        int l = 70;
        if (c == k_ref || c == k_nom)
            l = 130;
        else if (c == QLatin1String("Erreur_saisie") || c == QLatin1String("Erreur_tva") || c == QLatin1String("TP"))
            l = 26;
        else if (c == QLatin1String("ID_BATCH") || c == QLatin1String("Page_BATCH") || c == k_autorise
                 || c == k_nbre || c == QLatin1String("JO"))
            l = 45;
        else if (c == QLatin1String("REF_COMPTA"))
            l = 110;
        else if (c == k_date)
            l = 85;
        else if (champ_compte_revue(c))
            l = 85;
        return l;
    };
    for (int i = 0; i < nombre_colonnes_revue; ++i) {
        grillepage->setColumnHidden(i, colonnes_revue[i].cachee);
        grillepage->setColumnWidth(i, largeur_a_la_police(largeur_mise_en_page(i), grillepage->fontMetrics()));
    }
    connect(DataSourcebatch_page, &DatasetModel::postFailed, this,
            [this](const QString& texte) { affiche_message(texte, true, 0); });

    // Footer: count of identifiers and sums of the amounts of the rows shown.
    auto* pied = new QStandardItemModel(1, nombre_colonnes_revue, pied_grillepage);
    pied_grillepage->setModel(pied);
    lie_pied_grille(pied_grillepage, grillepage);
    pied_grillepage->verticalHeader()->setDefaultSectionSize(22);
    // The footer is one row of 22 plus the frame's upper and lower edges: with a frame of 1 pixel
    // the height is 24, and the row is not cut.
    pied_grillepage->setFixedHeight(22 + 2 * pied_grillepage->frameWidth());
    for (int i = 0; i < nombre_colonnes_revue; ++i) {
        // The footer has the same column indexes as the grid, hidden ones included, so a sum
        // stored at column c stands under column c of the grid.
        pied_grillepage->setColumnHidden(i, grillepage->isColumnHidden(i));
        pied_grillepage->setColumnWidth(i, grillepage->columnWidth(i));
    }
    suit_contenu_colonnes(grillepage, largeur_mise_en_page, {}, pied_grillepage);

    // The tab filter, the find panel and the footer follow the rows.
    auto* refiltre = minuterie(this, "Timerfiltre", 0);
    // With a delay of 0 the pass runs when control returns to the event loop. Several model
    // signals in a row give one pass, made after the model has finished changing. Hiding rows does
    // not alter the model, so the pass does not trigger itself.
    connect(refiltre, &QTimer::timeout, this, [this] { applique_filtre(); });
    // Hidden rows are a state of the view, not of the data, so after a reset, an insertion or a
    // removal the flags must be worked out again from the new rows.
    connect(DataSourcebatch_page, &QAbstractItemModel::modelReset, refiltre, qOverload<>(&QTimer::start));
    connect(DataSourcebatch_page, &QAbstractItemModel::rowsInserted, refiltre, qOverload<>(&QTimer::start));
    connect(DataSourcebatch_page, &QAbstractItemModel::rowsRemoved, refiltre, qOverload<>(&QTimer::start));
    connect(DataSourcebatch_page, &QAbstractItemModel::dataChanged, refiltre, qOverload<>(&QTimer::start));

    // A change of current row shows that row's image.
    connect(UniTablebatch_page, &Dataset::afterScroll, this, [this] {
        // A bulk job may move the current row many times; loading an image for each move would
        // slow it for nothing. affectation_comptable starts this timer itself when it has
        // finished.
        if (!en_traitement)
            Timerchangepage->start();
    });
    connect(UniTablebatch_page, &Dataset::dataChanged, this, [this] {
        // Changed data may include the image, so the cached key is dropped. Real batches start at
        // 1 in pbImgPaint, so -1 matches no page and the next paint reads the image again.
        image_batch_ = image_page_ = -1;
        if (!en_traitement)
            Timerchangepage->start();
    });
    applique_filtre();
}

void TFexport_comptable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window also receives this event when it is shown again after being hidden. FormShow
    // launches the assignment or closes the window, so it must run once per window.
    if (!premier_affichage_)
        return;
    premier_affichage_ = false;
    // Once the window is on screen.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

// Fits the layout to the screen the window is really on, then checks the two journal codes,
// purchases first. If one is missing, its message is shown, the window closes and no assignment
// starts; the sales code is not looked at when the purchase code is missing.
void TFexport_comptable::FormShow()
{
    const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
    const int largeur = largeur_panneau_image(ecran ? ecran->geometry().width() : 1024);
    Splitter1->setSizes({largeur, qMax(1, Splitter1->width() - largeur)});
    ajuste_image();
    xjoachat.clear();
    xjovte.clear();
    Table* societe = DataModule1->UniTable_societe;
    const QString jo = societe->fieldByName(QStringLiteral("CODE_JO")).asString().trimmed();
    const QString jovte = societe->fieldByName(QStringLiteral("CODE_JOVTE")).asString().trimmed();
    if (jo.isEmpty()) {
        affiche_message(QStringLiteral("Code journal d'achat non paramêtré dans IDENTIFICATION SOCIETE"), true, 0);
        // Closing is left to the timer so that FormShow returns before the window goes through
        // closeEvent.
        Timerclose->start();
        return;
    }
    xjoachat = jo;
    if (jovte.isEmpty()) {
        affiche_message(QStringLiteral("Code journal de VTE non paramêtré dans IDENTIFICATION SOCIETE"), true, 0);
        Timerclose->start();
        return;
    }
    xjovte = jovte;
    // The journal marks depend on the codes.
    UniTablebatch_page->refresh();
    // The image is refitted after 50 ms and the assignment starts after 300 ms, so the layout is
    // settled before the job disables the window.
    Timerresize->start();
    Timeraffectation->start();
}

void TFexport_comptable::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The test covers a resize that arrives before the constructor has created the timer.
    if (Timerresize)
        Timerresize->start();
}

void TFexport_comptable::closeEvent(QCloseEvent* event)
{
    // occupe(true) sets the flag and disables this button together, so both conditions mean a bulk
    // job is still on the call stack. The request is remembered, and occupe(false) calls close()
    // again.
    if (en_traitement && !AdvGlowButton9->isEnabled()) {
        fermeture_attendue_ = true;
        event->ignore();
        return;
    }
    // A row still being edited is saved; a refused save keeps the window.
    if (UniTablebatch_page && (UniTablebatch_page->state() == DatasetState::Edit
                               || UniTablebatch_page->state() == DatasetState::Insert)) {
        if (!UniTablebatch_page->post()) {
            affiche_message(UniTablebatch_page->lastError(), true, 0);
            event->ignore();
            return;
        }
    }
    // Stopped after the last point where closing can be refused, so a window that stays open keeps
    // its pending work. Left running, Timeraffectation could start an assignment in a closed
    // window.
    for (QTimer* t : {Timeraffectation, Timerchangepage, Timerresize, Timerspin, Timerrecherche})
        t->stop();
    QDialog::closeEvent(event);
}

void TFexport_comptable::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter belong to the grid and its editors, never close the
    // window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Rows shown, tabs, find panel, footer

int TFexport_comptable::colonne(const QString& nom) const
{
    // Accepts either the component name or the field name of a column, case sensitive. The first
    // match wins, and -1 means there is none.
    for (int i = 0; i < nombre_colonnes_revue; ++i)
        if (nom == QLatin1String(colonnes_revue[i].composant) || nom == QLatin1String(colonnes_revue[i].champ))
            return i;
    return -1;
}

QVector<int> TFexport_comptable::lignes_affichees() const
{
    QVector<int> r;
    const int n = DataSourcebatch_page ? DataSourcebatch_page->rowCount() : 0;
    for (int i = 0; i < n; ++i)
        if (!grillepage->isRowHidden(i))
            r << i;
    return r;
}

// These keys set the scope of the assignment, the ventilation and the generation: a page hidden by
// the incomplete tab or by a search is left out of the job. They are read from the model by row,
// so the table's current row does not move.
QVector<cle_page> TFexport_comptable::pages_affichees() const
{
    QVector<cle_page> r;
    for (int i : lignes_affichees())
        r.append({DataSourcebatch_page->value(i, QStringLiteral("ID_BATCH")).toInt(),
                  DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt()});
    return r;
}

// Shows a row when it passes both the incomplete filter and the search. The search looks at the
// text as displayed, in visible columns, ignoring case, and stops at the first match. Only the
// view's hidden flags change, and the footer is recomputed at the end.
void TFexport_comptable::applique_filtre()
{
    if (!DataSourcebatch_page)
        return;
    const int n = DataSourcebatch_page->rowCount();
    // The row being edited is exempt from both filters, otherwise it could vanish under its editor
    // as soon as a correction made it complete. In browse mode -1 matches no row, so no row is
    // exempt.
    const int en_cours = UniTablebatch_page->state() == DatasetState::Browse ? -1 : UniTablebatch_page->recNo();
    for (int i = 0; i < n; ++i) {
        bool montre = true;
        if (filtre_incomplets_ && i != en_cours)
            montre = DataSourcebatch_page->value(i, QStringLiteral("erreur")).toString() == QLatin1String("X");
        if (montre && !texte_recherche_.isEmpty() && i != en_cours) {
            montre = false;
            for (int c = 0; c < nombre_colonnes_revue && !montre; ++c) {
                if (grillepage->isColumnHidden(c))
                    continue;
                const QString t = DataSourcebatch_page->index(i, c).data(Qt::DisplayRole).toString();
                montre = t.contains(texte_recherche_, Qt::CaseInsensitive);
            }
        }
        // Equality here means the row is in the wrong state: hidden though it should show, or
        // shown though it should be hidden. Rows already right are skipped, which saves a new
        // layout of the grid for each of them.
        if (grillepage->isRowHidden(i) == montre)
            grillepage->setRowHidden(i, !montre);
    }
    maj_pied();
}

void TFexport_comptable::maj_pied()
{
    auto* pied = static_cast<QStandardItemModel*>(pied_grillepage->model());
    if (!pied)
        return;
    const QVector<int> lignes = lignes_affichees();
    int identifiants = 0;
    // Sums are kept in whole cents so that adding many amounts gathers no floating point error:
    // 0.10 and 0.20 are added as 10 and 20, and 30 is turned back into 0.30 for display.
    QVector<centimes> sommes(nombre_colonnes_revue, 0);
    for (int i : lignes) {
        // Rows with a blank identifier are not counted, though their amounts are summed, so the
        // count can be lower than the number of rows shown.
        if (!DataSourcebatch_page->value(i, k_ref).toString().trimmed().isEmpty())
            ++identifiants;
        for (int c = 0; c < nombre_colonnes_revue; ++c)
            if (champ_montant_revue(QString::fromLatin1(colonnes_revue[c].champ)))
                sommes[c] += en_centimes(DataSourcebatch_page->value(i, QString::fromLatin1(colonnes_revue[c].champ)));
    }
    for (int c = 0; c < nombre_colonnes_revue; ++c) {
        const QString champ = QString::fromLatin1(colonnes_revue[c].champ);
        QString t;
        if (champ == k_ref)
            t = QString::number(identifiants);
        else if (champ_montant_revue(champ))
            t = montant_revue(en_euros(sommes.at(c)));
        auto* item = new QStandardItem(t);
        item->setTextAlignment(champ_montant_revue(champ) ? Qt::AlignRight | Qt::AlignVCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
        // The model takes ownership of the item and deletes the one it replaces, so rebuilding the
        // footer at each pass leaks nothing.
        pied->setItem(0, c, item);
    }
}

void TFexport_comptable::cxTabControl1Change()
{
    if (cxTabControl1->currentIndex() == 1) {
        {
            // The blocker keeps clear() from starting the search timer again. Since the timer's
            // handler will not run, a countdown already under way is stopped and the search text
            // is emptied by hand below.
            const QSignalBlocker bloque(panneau_recherche);
            panneau_recherche->clear();
        }
        Timerrecherche->stop();
        texte_recherche_.clear();
        affiche_documents_incomplets();
    } else {
        // Going back lifts the incomplete filter alone; a search typed on the other tab stays in
        // force.
        filtre_incomplets_ = false;
        applique_filtre();
    }
}

void TFexport_comptable::affiche_documents_incomplets()
{
    filtre_incomplets_ = true;
    applique_filtre();
}

// ---------------------------------------------------------------------------
// Page image

void TFexport_comptable::Timerchangepage_()
{
    if (UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()) {
        pbImg->show();
        pbImg->update();
        // update() merely queues the repaint. Processing events here has the page read and painted
        // before the handler returns; other waiting events are handled too, so the window's state
        // may have changed after this call.
        QCoreApplication::processEvents();
    } else {
        pbImg->hide();
    }
}

// Paints into a white pixmap the size of the box, then copies it to the screen. The decoded image
// is kept with its batch and page, so repaints caused by scrolling, resizing or zooming do not
// query the database again.
void TFexport_comptable::pbImgPaint(QPainter& p)
{
    bmp = QPixmap(pbImg->size());
    bmp.fill(Qt::white);
    // Qt does not carry exceptions through its event handlers, so none may leave a paint event.
    try {
        if (UniTablebatch_page->active() && !UniTablebatch_page->isEmpty() && UniTablebatch_page->recNo() >= 0) {
            const int batch = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
            const int page = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
            if (batch >= 1) {
                if (batch != image_batch_ || page != image_page_) {
                    // The key is stored before the read, so a page with no image, or one that
                    // cannot be decoded, is not queried again at each repaint. Resetting the key
                    // to -1 elsewhere forces a new read.
                    image_batch_ = batch;
                    image_page_ = page;
                    Wimage.clear();
                    bmp2 = QImage();
                    UniQueryimage->close();
                    UniQueryimage->setParam(QStringLiteral("ID_BATCH"), batch);
                    UniQueryimage->setParam(QStringLiteral("PAGE_BATCH"), page);
                    if (UniQueryimage->open() && !UniQueryimage->isEmpty()) {
                        const QVariant v = UniQueryimage->fieldByName(QStringLiteral("DOCUMENT")).value();
                        if (!v.isNull())
                            Wimage = v.toByteArray();
                    }
                    UniQueryimage->close();
                    // JPEG is tried first; if that fails, the second call lets Qt recognise the
                    // format from the data.
                    if (!Wimage.isEmpty() && !bmp2.loadFromData(Wimage, "JPEG"))
                        bmp2.loadFromData(Wimage);
                }
                if (!bmp2.isNull() && bmp2.width() > 0 && bmp2.height() > 0) {
                    // The smaller ratio makes the whole page fit, and the cap of 1.0 keeps small
                    // images from being enlarged. A page of 1600 by 2200 in a box of 800 by 1000
                    // gives min(0.5, 0.4545, 1), so it is scaled to 727 by 1000.
                    const double echelle = std::min({double(pbImg->width()) / bmp2.width(),
                                                     double(pbImg->height()) / bmp2.height(), 1.0});
                    const int x1 = -8, y1 = -8;
                    const int x2 = int(std::lround(bmp2.width() * echelle)) + 17;
                    const int y2 = int(std::lround(bmp2.height() * echelle)) + 17;
                    QPainter b(&bmp);
                    b.setRenderHint(QPainter::SmoothPixmapTransform);
                    // The target is larger than the scaled page and begins outside the box, so the
                    // page's outer edge is cut off. For a page scaled to 727 by 1000, x2 is 744
                    // and y2 is 1017: the rectangle starts at -8, -9 and measures 751 by 1024.
                    b.drawImage(QRect(x1, y1 - 1, x2 - x1 - 1, y2 - y1 - 1), bmp2);
                }
            }
        }
    } catch (...) {
        // A page that cannot be drawn leaves the panel empty.
    }
    p.drawPixmap(0, 0, bmp);
}

// The paint box fills the scroll box inside its frame.
QSize TFexport_comptable::taille_ajustee() const
{
    return taille_image_ajustee(cxScrollBox1);
}

void TFexport_comptable::ajuste_image()
{
    ::ajuste_image(pbImg, cxScrollBox1);
}

void TFexport_comptable::Timerresize_()
{
    // The returned factor is kept because the splitter's handler refits the image only while it is
    // 0.
    zoomfactor = remet_image(pbImg, cxScrollBox1, SpeedButton5);
}

void TFexport_comptable::SpeedButton5Click()
{
    zoomfactor = bascule_zoom(pbImg, SpeedButton5, zoomfactor, taille_ajustee());
}

void TFexport_comptable::SpeedMonitorClick()
{
    detache_image(this, dxDockPanel1, pnImg, Panelzoom, Timerresize);
}

// ---------------------------------------------------------------------------
// Commands

void TFexport_comptable::SpeedButton1Click()
{
    if (en_traitement)
        return;
    UniTablebatch_page->refresh();
}

// While a bulk job runs the window's commands and its grid wait; a close
// asked meanwhile happens once the job has returned.
void TFexport_comptable::occupe(bool oui)
{
    en_traitement = oui;
    for (QWidget* w : std::initializer_list<QWidget*>{AdvGlowButton9, AdvGlowButton3, AdvGlowButton1, Button1, Button2, ToolButton2,
                                                      ToolButton12, ToolButton14, SpeedButton1, cxTabControl1,
                                                      grillepage, panneau_recherche})
        w->setEnabled(!oui);
    // The loop has enabled every listed widget, including those that must stay off when the host
    // gives no batch window or the dossier is open for consultation; their own conditions are
    // applied again.
    if (!oui) {
        Button1->setEnabled(bool(ouvre_batch_ocr));
        AdvGlowButton3->setEnabled(!mode_consultation);
        if (fermeture_attendue_) {
            fermeture_attendue_ = false;
            // The caller still has work to do after occupe(false), such as filtering and messages,
            // so the close waits for the event loop.
            QTimer::singleShot(0, this, [this] { close(); });
        }
    }
}

void TFexport_comptable::AdvGlowButton9Click()
{
    if (en_traitement)
        return;
    const bool tout = question_oui_non(QStringLiteral("Affectation comptable\rVoulez vous réaffecter toutes les factures"));
    // Answering no does not cancel the command: the assignment still runs, in its normal mode.
    affectation_comptable(tout ? affectation_re_affecte_tout : affectation_normale);
}

// Saves the row being edited, runs the assignment on the visible pages and reloads the table. The
// job receives keys and a connection name, not the rows in memory, so an unsaved edit would be
// missed; if the save is refused, nothing is run.
void TFexport_comptable::affectation_comptable(int mode)
{
    if (en_traitement || !UniTablebatch_page->active())
        return;
    if (UniTablebatch_page->state() != DatasetState::Browse && !UniTablebatch_page->post()) {
        affiche_message(UniTablebatch_page->lastError(), true, 0);
        return;
    }
    const QVector<cle_page> lignes = pages_affichees();
    nbdoublon = 0;
    nbclient = 0;
    occupe(true);
    saisie_compte = false;
    jai_ajoute_un_fournisseur = false;
    resultat_affectation r;
    {
        // The inner block ends the progress window's life before any message box is shown.
        fenetre_progression_revue progression(titre_affectation, ligne1_affectation,
                                              mode == affectation_re_affecte_tout ? ligne2_re_affectation
                                                                                  : QString());
        UniTablebatch_page->disableControls();
        grillepage->setUpdatesEnabled(false);
        try {
            // The leading :: selects the free function, which the method of the same name would
            // otherwise hide. Its exceptions are turned into r.erreur, so the steps below still
            // run; without that the grid and commands would stay disabled.
            r = ::affectation_comptable(connexion_dossier(), mode, lignes, progression.suivi());
        } catch (const std::exception& e) {
            DataModule1->ecriteverreur(QStringLiteral("Affectation comptable : ") + QString::fromUtf8(e.what()));
            r.erreur = erreur_affectation;
        }
    }
    grillepage->setUpdatesEnabled(true);
    // A cancelled run leaves both counters at the 0 set above, so AdvGlowButton3Click, which tests
    // nbclient, does not go on to the client ventilation.
    if (!r.annule) {
        nbdoublon = r.nbdoublon;
        nbclient = r.nbclient;
        if (!r.erreur.isEmpty())
            affiche_message(r.erreur, true, 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        UniTablebatch_page->refresh();
        QApplication::restoreOverrideCursor();
    }
    UniTablebatch_page->enableControls();
    occupe(false);
    image_batch_ = image_page_ = -1;
    applique_filtre();
    // Started by hand, because the scroll signals received during the job were ignored while
    // en_traitement was true.
    Timerchangepage->start();
}

void TFexport_comptable::AdvGlowButton1Click()
{
    if (en_traitement)
        return;
    const QString question =
        QStringLiteral("Procédure de ventilation des cptes clients sur les factures de vte\r\r"
                       "Il faut que le libelle du compte client original comporte les mots clés\r"
                       "DIVERS, ou CLIENT COMPTANT, ou COMPTOIR\r\r"
                       "Il ne faut pas de client avec le nom de la ste\r\r"
                       "Voulez vous ventiler les cptes clients");
    if (!question_oui_non(question))
        return;
    ventilation_clients();
}

// Follows the same steps as the assignment, with the company settings in addition.
// AdvGlowButton3Click calls it in silent mode after an assignment that counted clients, and
// AdvGlowButton1Click calls it after a confirmation.
void TFexport_comptable::ventilation_clients(int mode)
{
    if (en_traitement || !UniTablebatch_page->active())
        return;
    if (UniTablebatch_page->state() != DatasetState::Browse && !UniTablebatch_page->post()) {
        affiche_message(UniTablebatch_page->lastError(), true, 0);
        return;
    }
    Table* t = DataModule1->UniTable_societe;
    // The settings are copied into a plain structure through a lookup by field name, so the job
    // works on fixed values and needs no access to the shared table.
    const societe_compta societe = lit_societe_compta([t](const QString& nom) { return t->fieldByName(nom).value(); });
    const QVector<cle_page> lignes = pages_affichees();
    occupe(true);
    resultat_ventilation r;
    {
        fenetre_progression_revue progression(titre_ventilation, ligne1_ventilation);
        UniTablebatch_page->disableControls();
        try {
            r = ::ventilation_clients(connexion_dossier(), mode, societe, lignes, progression.suivi());
        } catch (const std::exception& e) {
            DataModule1->ecriteverreur(QStringLiteral("Ventilation clients : ") + QString::fromUtf8(e.what()));
            r.erreur = erreur_ventilation;
        }
    }
    UniTablebatch_page->enableControls();
    // A run that failed is refreshed as well, since pages handled before the failure may already
    // have changed.
    if (!r.annule)
        UniTablebatch_page->refresh();
    occupe(false);
    applique_filtre();
    if (!r.erreur.isEmpty())
        affiche_message(r.erreur, true, 0);
    else if (!r.message.isEmpty())
        affiche_message(r.message, false, 0);
}

void TFexport_comptable::Button1Click()
{
    if (en_traitement || !ouvre_batch_ocr || !UniTablebatch_page->active() || UniTablebatch_page->isEmpty())
        return;
    if (UniTablebatch_page->state() != DatasetState::Browse && !UniTablebatch_page->post()) {
        affiche_message(UniTablebatch_page->lastError(), true, 0);
        return;
    }
    // Both keys are copied before the hooks run: the fields follow the current row, which may no
    // longer be the same one afterwards.
    const int batch = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
    const int page = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    if (vide_batch_a_traiter)
        vide_batch_a_traiter();
    ouvre_batch_ocr(this, batch, page);
    if (vide_batch_a_traiter)
        vide_batch_a_traiter();
    UniTablebatch_page->refresh();
}

void TFexport_comptable::Button2Click()
{
    if (!UniTablebatch_page->active() || UniTablebatch_page->isEmpty())
        return;
    TOKdocumentbrut fenetre(this);
    fenetre.UID_BATCH = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
    fenetre.UPage_BATCH = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    fenetre.exec();
}

void TFexport_comptable::ToolButton2Click()
{
    if (en_traitement || !cree_selecteur)
        return;
    std::unique_ptr<selecteur_tiers> selecteur(cree_selecteur(this));
    if (!selecteur)
        return;
    const int r = selecteur->execute();
    // The selector is destroyed before the assignment starts, so its window is not left behind the
    // progress dialog. A result of 1 leads to the assignment; any other ends the command.
    selecteur.reset();
    if (r == 1)
        affectation_comptable(affectation_normale);
}

void TFexport_comptable::ToolButton12Click()
{
    if (!ouvre_parametres)
        return;
    ouvre_parametres(this);
    Table* societe = DataModule1->UniTable_societe;
    societe->refresh();
    // The rates are read again before the page table is refreshed, so the row calculations of that
    // refresh find the new values in ytxtva1 and ytxtva2.
    ytxtva1 = societe->fieldByName(QStringLiteral("TX_TVA_01")).asFloat();
    ytxtva2 = societe->fieldByName(QStringLiteral("TX_TVA_02")).asFloat();
    UniTablebatch_page->refresh();
}

void TFexport_comptable::AdvGlowButton3Click()
{
    if (en_traitement || mode_consultation || !UniTablebatch_page->active())
        return;
    if (UniTablebatch_page->state() != DatasetState::Browse && !UniTablebatch_page->post()) {
        affiche_message(UniTablebatch_page->lastError(), true, 0);
        return;
    }
    // The settings are checked before anything is changed: a missing journal
    // or VAT account stops the command before the assignment runs.
    Table* t = DataModule1->UniTable_societe;
    const QString refus =
        controle_reglages_generation(lit_societe_compta([t](const QString& nom) { return t->fieldByName(nom).value(); }));
    if (!refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    // The period is chosen in local copies, so cancelling leaves the stored dates as they were.
    // Without a choisit_periode hook no question is asked and the current dates are used.
    QString debut = date_debut, fin = date_fin;
    if (choisit_periode && !choisit_periode(this, debut, fin))
        return;
    affectation_comptable(affectation_normale);
    QApplication::processEvents();
    // nbclient was set by the assignment just above; at 0 there is nothing to ventilate and the
    // step is skipped.
    if (nbclient > 0) {
        ventilation_clients(ventilation_silencieuse);
        QApplication::processEvents();
    }
    // Stored just before the generation, which takes its period from these members and not from
    // arguments.
    date_debut = debut;
    date_fin = fin;
    generation_ecritures();
}

namespace {

// The generation's progress in the shared progress dialog.
class suivi_fenetre : public suivi_generation
{
public:
    explicit suivi_fenetre(suivi_progression s) : s_(std::move(s)) {}
    bool avance(int index, int total, int nouvelles_lignes) override
    {
        if (!s_)
            return true;
        // index counts from 0, so the text is given index + 1: the first of 12 pages reads as 1
        // handled, not 0. The dialog's answer is passed back to tell the generation whether to
        // continue; with no dialog it continues.
        return s_(index, total, texte_enregistrements_traites(index + 1, total),
                  texte_nouvelles_ecritures(nouvelles_lignes));
    }

private:
    suivi_progression s_;
};

}  // namespace

// Reads the visible pages, generates their entries, shows them and, after an export confirmed
// twice, marks the pages. It returns false in one case, a run interrupted by the user; an error,
// refused settings or an empty result also return true, after any message.
bool TFexport_comptable::generation_ecritures()
{
    if (en_traitement || !UniTablebatch_page->active())
        return true;
    const QSqlDatabase db = QSqlDatabase::database(connexion_dossier());
    Table* t = DataModule1->UniTable_societe;
    const societe_compta societe = lit_societe_compta([t](const QString& nom) { return t->fieldByName(nom).value(); });

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The rows of the grid as shown, read afresh from the dossier as every
    // accounting job reads them, and the cards of their identifiers.
    QVector<page_compta> pages;
    fiches_memoire fiches;
    QString echec;
    try {
        lecteur_page_compta lecteur(connexion_dossier());
        for (const cle_page& c : pages_affichees()) {
            // A page for which the reader returns nothing is left out, and the run goes on with
            // the others. The cards read afterwards are those of the pages kept.
            const std::optional<page_compta> p = lecteur.lit(c.ID_BATCH, c.Page_BATCH);
            if (p)
                pages.append(*p);
        }
        fiches = lit_fiches_immobilisations(connexion_dossier(), pages);
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // Placed after the catch so that the cursor is restored whether or not the reading failed.
    QApplication::restoreOverrideCursor();
    if (!echec.isEmpty()) {
        DataModule1->ecriteverreur(QStringLiteral("Génération écritures : ") + echec);
        affiche_message(QStringLiteral("Lecture des documents à exporter impossible") + u'\r' + echec, true, 0);
        return true;
    }

    occupe(true);
    resultat_generation r;
    {
        fenetre_progression_revue progression(QStringLiteral("Génération ecritures comptables"), QString(),
                                              QString(), int(pages.size()));
        suivi_fenetre suivi(progression.suivi());
        grillepage->setUpdatesEnabled(false);
        // The chart labels are read as the lines need them; a chart that
        // cannot be read stops the run with no line kept.
        plan_dossier plan(connexion_dossier());
        try {
            // ecritures is the member table: the view, the export dialog and the marking below all
            // work on these same lines, so it must not be changed until they are done.
            r = ::generation_ecritures(pages, societe, {date_debut, date_fin}, plan, fiches, ecritures, &suivi);
        } catch (const std::exception& e) {
            // Lines made before the failure are dropped, so a partial set cannot remain in the
            // member.
            ecritures.vide();
            echec = QString::fromUtf8(e.what());
        }
        grillepage->setUpdatesEnabled(true);
    }
    occupe(false);
    if (!echec.isEmpty()) {
        DataModule1->ecriteverreur(QStringLiteral("Génération écritures : ") + echec);
        affiche_message(QStringLiteral("Génération des écritures impossible") + u'\r' + echec, true, 0);
        return true;
    }
    if (r.fin == fin_generation::reglages_refuses) {
        affiche_message(r.message_reglages, true, 0);
        return true;
    }
    if (r.fin == fin_generation::interrompue) {
        affiche_message(QStringLiteral("Opération interrompue par l'utilisateur"), true, 0);
        return false;
    }
    // Shown before the test for an empty table, so the user learns what the run reported even when
    // it made no entry.
    for (const QString& m : r.messages())
        affiche_message(m, true, 0);
    if (ecritures.isEmpty())
        return true;

    bool exporte = false;
    {
        TFecritures_comptables vue(ecritures, this);
        vue.date_debut = date_debut;
        vue.date_fin = date_fin;
        vue.dossier_principal = t->fieldByName(QStringLiteral("RENS_02")).asString();
        vue.dossier_pages = t->fieldByName(QStringLiteral("RENS_04")).asString();
        vue.prefixe_pages = t->fieldByName(QStringLiteral("RENS_16")).asString();
        vue.pages = source_images_dossier(db);
        // The view's accounting export goes through the export dialog on
        // this run's lines; it counts only when the file was written.
        const auto ancien = TFecritures_comptables::ouvre_export_comptable;
        // The hook is static and therefore shared by every entries view. The previous one is
        // saved, and this one, bound to this window and to the lines of this run, replaces it
        // while the view is open.
        TFecritures_comptables::ouvre_export_comptable = [this](QWidget* parent, const QString& debut,
                                                                const QString& fin, const QString& fichier) {
            TOKexport d(ecritures, parent);
            d.cxperdebut->setText(debut);
            d.cxperfin->setText(fin);
            d.cxfile->setText(fichier);
            return d.exec() == QDialog::Accepted ? 1 : 0;
        };
        vue.exec();
        // Put back as soon as the view closes: the lambda captures this, and leaving it installed
        // would tie later views to this window.
        TFecritures_comptables::ouvre_export_comptable = ancien;
        exporte = vue.jai_exporter;
    }
    if (!exporte)
        return true;
    const bool reussi = question_oui_non(QStringLiteral("Votre export comptable a t'il réussi?\r"
                                                        "Confirmez le marquage des documents exportés en compta"));
    // The second question is asked only after a yes to the first. A no to either leaves the pages
    // unmarked, so they remain in the list and can be generated again.
    const bool final_ = reussi && question_oui_non(QStringLiteral("ATTENTION OPERATION IRREVERSIBLE\r"
                                                                  "Confirmation finale du marquage des documents "
                                                                  "exportés en compta"));
    if (!final_)
        return true;
    // Only the pages that still hold what this run read of them are marked;
    // the user is told which pages another workstation exported or changed
    // meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // pages holds what this run read, which is what the marking compares with the present state of
    // the dossier; it must be the same vector that produced the entries.
    const issue_marquage m = marque_pages_exportees(db, ecritures, pages, true, reussi, final_);
    // The table's filter excludes exported pages, so those just marked disappear from the grid
    // here.
    UniTablebatch_page->refresh();
    QApplication::restoreOverrideCursor();
    image_batch_ = image_page_ = -1;
    applique_filtre();
    Timerchangepage->start();
    // An error takes precedence: the notice about pages left unmarked is shown only when the
    // marking itself reported none.
    if (!m.erreur.isEmpty())
        affiche_message(m.erreur, true, 0);
    else if (const QString avis = m.message(); !avis.isEmpty())
        affiche_message(avis, true, 0);
    return true;
}
