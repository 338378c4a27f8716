/*
 * Shows the already exported pages of a period beside the image of the current one, and can take
 * their export mark off or write them again as PDF files. construit() prepares the widgets,
 * queries and timers, then FormCreate() opens the list and installs the grid. Moving in the list
 * starts a timer that repaints the image, read from the database when the page changes. Both bulk
 * commands first ask for a period, store it in date_debut and date_fin, and take their rows from
 * lignes_a_traiter(). en_traitement is set during the PDF export and blocks closing and both
 * commands.
 */
#include "Uhistorique.h"

#include "ui_Uhistorique.h"

#include "UOKfournisseurs.h"
#include "UOKmessage.h"
#include "fichiers_programme.h"
#include "Udatamodule1.h"
#include "Updf.h"
#include "Uokoption.h"
#include "Utools.h"
#include "Utools_dates.h"
#include "Utools_texte.h"
#include "dataset.h"
#include "memtable.h"
#include "ecrans.h"
#include "grille_revue.h"
#include "montant.h"
#include "page_compta.h"
#include "societe_compta.h"
#include "pied_grille.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

TFhistorique* Fhistorique = nullptr;

// Asks the user for a period. The arguments are the parent, the title, the prompt and the two
// dates, which are changed in place; false means cancelled. While it is not installed, both bulk
// commands stop without doing anything.
std::function<bool(QWidget*, const QString&, const QString&, QString&, QString&)> TFhistorique::choisit_periode;
// Opens the settings window. construit() hides ToolButton12 when this is empty, so it has to be
// installed before the form is created.
std::function<void(QWidget*)> TFhistorique::ouvre_parametres;

namespace {

const QString k_date = QStringLiteral("Date_document");

const QColor vert(0, 128, 0);
const QColor rouge(255, 0, 0);
const QColor violet(128, 0, 255);

// A bare surface that hands its painting over to the form. It keeps a reference, so the form must
// outlive it; as a descendant widget of the form it does.
class boite_image : public QWidget
{
public:
    boite_image(TFhistorique& f, QWidget* parent) : QWidget(parent), f_(f) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        f_.pbImgPaint(p);
    }

private:
    TFhistorique& f_;
};

// A single-shot timer owned by its parent. Calling start() again while it runs begins the delay
// anew, so a burst of events leads to one action after the last of them.
QTimer* minuterie(QObject* parent, const char* nom, int ms)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(nom));
    t->setInterval(ms);
    t->setSingleShot(true);
    return t;
}

int largeur_panneau_image(int largeur_ecran)
{
    return largeur_ecran <= 1200 ? int(std::lround(largeur_ecran / 3.0)) : int(std::lround(largeur_ecran / 2.5));
}

// The review grid's caption of a field; the field's name when it has none.
QString titre_revue(const QString& champ)
{
    for (int i = 0; i < nombre_colonnes_revue; ++i)
        if (champ == QLatin1String(colonnes_revue[i].champ))
            return colonnes_revue[i].titre[0] ? QString::fromUtf8(colonnes_revue[i].titre) : champ;
    return champ;
}

} // namespace

// ---------------------------------------------------------------------------
// Calculated fields

champs_revue champs_calcules_historique(const page_compta& p, const QString& xjoachat, const QString& xjovte)
{
    // Every field of the result starts empty, and an excluded page returns it that way, journal
    // and type included. The faults are worked out beforehand but put into the result only after
    // that test.
    champs_revue c;
    const bool faute_montants = faute_totaux(p);
    bool faute_saisie =
        p.REF_fournisseur.trimmed().isEmpty() || p.REF_document.trimmed().isEmpty() || !p.Date_document.isValid();
    // A page kept out of the export carries no mark.
    if (p.option1 == QLatin1String("NO EXP") || p.autorise_compta == QLatin1String("N"))
        return c;
    c.JO = QStringLiteral("??");
    if (est_compte_client(p.CPTE_TTC)) {
        if (p.CPTE_HT.startsWith(u'7'))
            c.JO = xjovte;
    } else if (p.CPTE_HT.startsWith(u'6') || p.CPTE_HT.startsWith(u'2')) {
        c.JO = xjoachat;
    }
    c.TP = p.Total_TTC < 0 ? QStringLiteral("A") : QStringLiteral("F");
    if (faute_montants) {
        c.Erreur_tva = QStringLiteral("#");
        c.erreur = QStringLiteral("X");
    }
    // A missing HT or TTC account counts as an entry fault, like a missing identifier, document
    // reference or date. Either kind of fault sets erreur to X, and lignes_a_traiter() leaves such
    // rows out.
    if (p.CPTE_HT.isEmpty() || p.CPTE_TTC.isEmpty())
        faute_saisie = true;
    if (faute_saisie) {
        c.Erreur_saisie = QStringLiteral("#");
        c.erreur = QStringLiteral("X");
    }
    return c;
}

// ---------------------------------------------------------------------------
// Grid model

modele_historique::modele_historique(TFhistorique& f, Dataset* ds, QObject* parent) : DatasetModel(ds, parent), f_(f)
{
    // The history is for consultation; the bulk commands change pages through SQL statements, not
    // through this model.
    setReadOnly(true);
}

// Colours and fonts are answered entirely by style_cellule(), amounts and dates are formatted
// here, and the rest goes to the base model. A null amount shows as an empty cell and not as zero.
QVariant modele_historique::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QString c = champ(index.column());
    if (role == Qt::ForegroundRole || role == Qt::BackgroundRole || role == Qt::FontRole)
        return style_cellule(index.row(), c, role);
    if (role == Qt::TextAlignmentRole && (champ_montant_revue(c) || c == QLatin1String("Page_document")))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant v = value(index.row(), c);
        if (champ_montant_revue(c))
            return v.isNull() ? QVariant() : QVariant(montant_revue(v.toDouble()));
        if (c == k_date)
            return date_colonne_jma(v);
    }
    return DatasetModel::data(index, role);
}

// Editing and checking are both removed, so a mark column cannot be toggled by a click either.
Qt::ItemFlags modele_historique::flags(const QModelIndex& index) const
{
    return DatasetModel::flags(index) & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
}

// Picks a text colour from the field and its value: green for accounts beginning with 7 and for
// TTC accounts accepted by compte_ttc_vert(), red for dates outside the period, violet for type A.
// Backgrounds and fonts get no value, so the view keeps its defaults.
QVariant modele_historique::style_cellule(int ligne, const QString& c, int role) const
{
    QColor texte;
    if (c == QLatin1String("CPTE_HT") || c == QLatin1String("CPTE_AC1") || c == QLatin1String("CPTE_AC2")) {
        if (value(ligne, c).toString().startsWith(u'7'))
            texte = vert;
    } else if (c == QLatin1String("CPTE_TTC")) {
        if (f_.compte_ttc_vert(value(ligne, c).toString()))
            texte = vert;
    } else if (c == k_date) {
        if (f_.date_hors_periode(date_colonne_jma(value(ligne, c))))
            texte = rouge;
    } else if (c == QLatin1String("JO")) {
        texte = couleur_journal(value(ligne, c).toString(), f_.xjoachat, f_.xjovte);
    } else if (c.compare(QLatin1String("TP"), Qt::CaseInsensitive) == 0 || c == QLatin1String("Total_TTC")) {
        if (value(ligne, QStringLiteral("TP")).toString().startsWith(u'A'))
            texte = violet;
    }
    if (role == Qt::ForegroundRole && texte.isValid())
        return QBrush(texte);
    return QVariant();
}

// ---------------------------------------------------------------------------
// Creation

QVector<TFhistorique::colonne_grille> TFhistorique::colonnes_grille(bool avec_pages_liees)
{
    // The visible columns come first, in display order, followed by the hidden ones. Hidden
    // columns stay in the model but are skipped by the text search.
    QVector<colonne_grille> r;
    auto ajoute = [&r](const char* champ, bool cachee) {
        const QString c = QString::fromLatin1(champ);
        r.append({c, titre_revue(c), cachee});
    };
    for (const char* c : {"ID_BATCH", "Page_BATCH", "JO", "TP", "REF_fournisseur", "Nom_fournisseur", "REF_document",
                          "Date_document", "Total_HT", "CPTE_HT", "Total_accessoire1", "CPTE_AC1", "Total_accessoire2",
                          "CPTE_AC2", "Total_TVA", "Total_TTC", "CPTE_TTC"})
        ajoute(c, false);
    for (const char* c : {"autorise_compta", "option1", "Erreur_saisie", "Erreur_tva", "erreur", "OK_export_cpta",
                          "nbre_erreur_cpta"})
        ajoute(c, true);
    if (avec_pages_liees)
        ajoute("Page_document", true);
    return r;
}

// Opens the history proper. It first delegates to the shared constructor, so the widgets exist
// when the two bulk commands are connected and FormCreate() fills the list.
TFhistorique::TFhistorique(QWidget* parent) : TFhistorique(parent, false)
{
    connect(AdvGlowButton3, &QPushButton::clicked, this, [this] { AdvGlowButton3Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    // A consultation-only dossier keeps its export marks, cards and settings.
    if (mode_consultation)
        for (QWidget* w : std::initializer_list<QWidget*>{AdvGlowButton3, ToolButton2, ToolButton12})
            w->setEnabled(false);
    FormCreate();
}

// Builds the shared part alone. UniTablebatch_page is not created at this point, which is why the
// methods using it test the pointer.
TFhistorique::TFhistorique(QWidget* parent, bool consultation)
    : QDialog(parent), ui(new Ui::TFhistorique), consultation_(consultation)
{
    construit();
}

// The view lets go of its model before the table closes, so it does not react to rows
// disappearing. The child widgets are destroyed later by the base class; ui is merely the
// structure that pointed to them.
TFhistorique::~TFhistorique()
{
    grillepage->setModel(nullptr);
    if (UniTablebatch_page)
        UniTablebatch_page->close();
    delete ui;
}

void TFhistorique::construit()
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    Splitter1 = ui->Splitter1;
    pnImg = ui->pnImg;
    Panelzoom = ui->Panelzoom;
    SpeedButton5 = ui->SpeedButton5;
    SpeedMonitor = ui->SpeedMonitor;
    editeur_ID_BATCH = ui->editeur_ID_BATCH;
    editeur_Page_BATCH = ui->editeur_Page_BATCH;
    AdvGlowButton3 = ui->AdvGlowButton3;
    SpeedButton3 = ui->SpeedButton3;
    AdvGlowButton11 = ui->AdvGlowButton11;
    ToolButton2 = ui->ToolButton2;
    ToolButton12 = ui->ToolButton12;
    ToolButton14 = ui->ToolButton14;
    Button1 = ui->Button1;
    panneau_recherche = ui->panneau_recherche;
    grillepage = ui->grillepage;
    pied_grillepage = ui->pied_grillepage;

    // Commands the history does not have.
    AdvGlowButton11->hide();
    Button1->hide();
    ui->Panel5->hide();

    dxDockPanel1 = new QDockWidget(QStringLiteral("Document"), pnImg);
    dxDockPanel1->setObjectName(QStringLiteral("dxDockPanel1"));
    // The dock can be moved and floated but has no close button, so the page image cannot be lost
    // from the window.
    dxDockPanel1->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
    cxScrollBox1 = new QScrollArea(dxDockPanel1);
    cxScrollBox1->setObjectName(QStringLiteral("cxScrollBox1"));
    cxScrollBox1->setFrameShape(QFrame::Box);
    cxScrollBox1->setLineWidth(1);
    // The drawing surface keeps the size it is given instead of following the scroll area. That is
    // what lets a zoomed page be larger than its frame and be scrolled.
    cxScrollBox1->setWidgetResizable(false);
    cxScrollBox1->setBackgroundRole(QPalette::Base);
    pbImg = new boite_image(*this, cxScrollBox1);
    pbImg->setObjectName(QStringLiteral("pbImg"));
    cxScrollBox1->setWidget(pbImg);
    dxDockPanel1->setWidget(cxScrollBox1);
    static_cast<QVBoxLayout*>(pnImg->layout())->addWidget(dxDockPanel1, 1);
    // Ignoring their preferred width stops the bars from forcing a minimum width on the panes,
    // which could otherwise not be narrowed with the splitter.
    for (QWidget* w : {static_cast<QWidget*>(ui->ToolBar1), ui->Panelcommandes, static_cast<QWidget*>(panneau_recherche)})
        w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());

    const QString connexion = TDataModule1::UNconnection_dossier;
    const QString texte_image = QStringLiteral("select ID_BATCH, PAGE_BATCH, DOCUMENT from Batch_numerisation_page  "
                                               "where ID_BATCH=:ID_BATCH and PAGE_BATCH=:PAGE_BATCH");
    // The three queries share one text and differ in use: the page on screen, the exported page,
    // and its linked pages. apercu() supplies the two parameters.
    auto requete = [&](const char* nom) {
        auto* q = new Query(this);
        q->setObjectName(QString::fromLatin1(nom));
        q->setConnectionName(connexion);
        q->setSql(texte_image);
        return q;
    };
    UniQueryimage = requete("UniQueryimage");
    UniQueryimageexport = requete("UniQueryimageexport");
    UniQueryimagesousbatch = requete("UniQueryimagesousbatch");
    UniSQL1 = new Query(this);
    UniSQL1->setObjectName(QStringLiteral("UniSQL1"));
    UniSQL1->setConnectionName(connexion);

    // The image follows a move in the list after 30 ms and a resize after 50 ms. The search waits
    // for 1.6 seconds without typing, since it goes through every cell of the visible columns.
    Timerchangepage = minuterie(this, "Timerchangepage", 30);
    Timerresize = minuterie(this, "Timerresize", 50);
    Timerrecherche = minuterie(this, "Timerrecherche", 1600);
    connect(Timerchangepage, &QTimer::timeout, this, [this] { Timerchangepage_(); });
    connect(Timerresize, &QTimer::timeout, this, [this] { Timerresize_(); });
    connect(Timerrecherche, &QTimer::timeout, this, [this] {
        texte_recherche_ = panneau_recherche->text().trimmed();
        applique_filtre();
    });
    connect(panneau_recherche, &QLineEdit::textChanged, this, [this] { Timerrecherche->start(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(ToolButton12, &QToolButton::clicked, this, [this] { ToolButton12Click(); });
    connect(ToolButton14, &QToolButton::clicked, this, [this] { close(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedMonitor, &QToolButton::clicked, this, [this] { SpeedMonitorClick(); });
    // The image is refitted to its new frame only when zoomfactor is 0. A zoomed image keeps its
    // size while the splitter moves.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (zoomfactor == 0)
            Timerresize->start();
    });
    ToolButton12->setVisible(bool(ouvre_parametres));

    // Steps shared with the consultation window.
    xjoachat = QStringLiteral("ACH");
    xjovte = QStringLiteral("VTE");
    zoomfactor = 0;
    // The button that detaches the image is offered with exactly two screens.
    SpeedMonitor->setVisible(QGuiApplication::screens().size() == 2);
    const QScreen* ecran = QGuiApplication::primaryScreen();
    // Without a known screen a width of 1024 is assumed, which gives an image of 341 pixels. The
    // list gets what remains, with at least 400.
    const int largeur = largeur_panneau_image(ecran ? ecran->geometry().width() : 1024);
    pnImg->resize(largeur, pnImg->height());
    Splitter1->setSizes({largeur, qMax(400, width() - largeur)});
    en_traitement = false;
    // The window may not become smaller than the main window's minimum; its own minimum is kept
    // wherever it is larger.
    if (QWidget* principale = parentWidget() ? parentWidget()->window() : nullptr)
        setMinimumSize(principale->minimumSize().expandedTo(minimumSize()));
    DataModule1->reinit_societe();
}

void TFhistorique::FormCreate()
{
    const QString quote = QStringLiteral("'");
    // A period that is no date keeps no SQL text; the bound dates of the
    // list below are then no dates either and select nothing.
    try {
        debut = quote + DataModule1->udatetosql(DataModule1->ID_date_debut) + quote;
        fin = quote + DataModule1->udatetosql(DataModule1->ID_date_fin) + quote;
    } catch (const erreur_donnees&) {
        debut.clear();
        fin.clear();
    }
    // These two dates are the working period. They start as the dossier's, and the bulk commands
    // later replace them, which also moves the limits used for the red dates. The table's filter
    // keeps the period it was opened with.
    date_debut = DataModule1->ID_date_debut;
    date_fin = DataModule1->ID_date_fin;
    setWindowTitle(QStringLiteral("TALVANE  - ") + DataModule1->nom_dossier + QStringLiteral(" - liste docs exportés"));

    // The exported pages of the period; the preview is read only for the
    // page shown. The period's dates are bound values.
    UniTablebatch_page = new Table(this);
    UniTablebatch_page->setObjectName(QStringLiteral("UniTablebatch_page"));
    UniTablebatch_page->setConnectionName(TDataModule1::UNconnection_dossier);
    UniTablebatch_page->setTableName(QStringLiteral("Batch_numerisation_page"));
    // Read-only, as this list is never edited. The export marks are changed through UniSQL1,
    // followed by a refresh.
    UniTablebatch_page->setReadOnly(true);
    UniTablebatch_page->setFilter(
        QStringLiteral("(AUTORISE_COMPTA = :oui) and (OK_export_cpta = :oui) and (Date_document >= :debut) and "
                       "(Date_document <= :fin)"),
        {{QStringLiteral("oui"), QStringLiteral("O")},
         {QStringLiteral("debut"), date_colonne(DataModule1->ID_date_debut)},
         {QStringLiteral("fin"), date_colonne(DataModule1->ID_date_fin)}});
    UniTablebatch_page->setOrderBy(QStringLiteral("Date_document,ID_BATCH,Page_BATCH"));
    // The calculated fields and their handler are in place before open(), so the rows have their
    // marks from the first display.
    for (const char* c : {"JO", "TP", "Erreur_tva", "Erreur_saisie", "erreur"})
        UniTablebatch_page->addCalculatedField(QString::fromLatin1(c), QMetaType::QString);
    UniTablebatch_page->onCalcFields = [this](Dataset& ds) { calcule(ds); };
    // A list that cannot be read is logged and the window still opens. The code that follows the
    // current row then finds the table inactive and shows neither numbers nor image.
    if (!UniTablebatch_page->open())
        DataModule1->ecriteverreur(QStringLiteral("Liste des documents exportés illisible : ")
                                   + UniTablebatch_page->lastError());
    installe_grille(true);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Fills the calculated fields of one record. The rule is a free function working on plain values,
// so it needs neither the dataset nor the window.
void TFhistorique::calcule(Dataset& ds)
{
    const page_compta p = lit_page_compta([&ds](const QString& nom) { return ds.fieldByName(nom).value(); });
    const champs_revue c = champs_calcules_historique(p, xjoachat, xjovte);
    ds.fieldByName(QStringLiteral("JO")).set(c.JO);
    ds.fieldByName(QStringLiteral("TP")).set(c.TP);
    ds.fieldByName(QStringLiteral("Erreur_tva")).set(c.Erreur_tva);
    ds.fieldByName(QStringLiteral("Erreur_saisie")).set(c.Erreur_saisie);
    ds.fieldByName(QStringLiteral("erreur")).set(c.erreur);
}

// Connects the table to the grid and builds the totals line below it. It needs UniTablebatch_page
// to exist, since the model and the signals are tied to it.
void TFhistorique::installe_grille(bool avec_pages_liees)
{
    const QVector<colonne_grille> cols = colonnes_grille(avec_pages_liees);
    QStringList champs, titres;
    for (const colonne_grille& c : cols) {
        champs << c.champ;
        titres << c.titre;
    }
    DataSourcebatch_page = new modele_historique(*this, UniTablebatch_page, grillepage);
    DataSourcebatch_page->setColumns(champs, titres);
    grillepage->setModel(DataSourcebatch_page);
    DataSourcebatch_page->attachView(grillepage);
    grillepage->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grillepage->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grillepage->setSelectionBehavior(QAbstractItemView::SelectRows);
    grillepage->verticalHeader()->hide();
    grillepage->verticalHeader()->setDefaultSectionSize(22);
    grillepage->horizontalHeader()->setSectionsClickable(false);
    grillepage->horizontalHeader()->setMinimumSectionSize(16);
    grillepage->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 0; i < cols.size(); ++i) {
        grillepage->setColumnHidden(i, cols.at(i).cachee);
        const QString& c = cols.at(i).champ;
        // 70 pixels is the width of a column not named below, which covers the amounts among
        // others.
        int l = 70;
        if (c == QLatin1String("REF_fournisseur") || c == QLatin1String("Nom_fournisseur"))
            l = 130;
        else if (c == QLatin1String("TP"))
            l = 26;
        else if (c == QLatin1String("ID_BATCH") || c == QLatin1String("Page_BATCH") || c == QLatin1String("JO"))
            l = 45;
        else if (c == k_date || champ_compte_revue(c))
            l = 85;
        grillepage->setColumnWidth(i, l);
    }

    // The totals line is a second view with a single row and the same columns. Hidden state and
    // widths are copied column by column, so each sum stands under its amounts.
    auto* pied = new QStandardItemModel(1, cols.size(), pied_grillepage);
    pied_grillepage->setModel(pied);
    lie_pied_grille(pied_grillepage, grillepage);
    pied_grillepage->verticalHeader()->setDefaultSectionSize(22);
    pied_grillepage->setFixedHeight(22 + 2 * pied_grillepage->frameWidth());
    for (int i = 0; i < cols.size(); ++i) {
        pied_grillepage->setColumnHidden(i, grillepage->isColumnHidden(i));
        pied_grillepage->setColumnWidth(i, grillepage->columnWidth(i));
    }

    // A zero delay runs the filter after the view has dealt with the model's signal. This matters
    // on a reset, when the view forgets which rows were hidden. Several signals in a row cause one
    // pass.
    auto* refiltre = minuterie(this, "Timerfiltre", 0);
    connect(refiltre, &QTimer::timeout, this, [this] { applique_filtre(); });
    connect(DataSourcebatch_page, &QAbstractItemModel::modelReset, refiltre, qOverload<>(&QTimer::start));
    connect(DataSourcebatch_page, &QAbstractItemModel::rowsInserted, refiltre, qOverload<>(&QTimer::start));
    connect(DataSourcebatch_page, &QAbstractItemModel::rowsRemoved, refiltre, qOverload<>(&QTimer::start));

    // Follows the current record: the two number boxes change at once and the image a little
    // later. An empty or closed table empties the boxes. During an export the image is left as it
    // is.
    auto suit_ligne = [this] {
        const bool ligne = UniTablebatch_page->active() && !UniTablebatch_page->isEmpty();
        editeur_ID_BATCH->setText(ligne ? UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asString()
                                        : QString());
        editeur_Page_BATCH->setText(ligne ? UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asString()
                                          : QString());
        if (!en_traitement)
            Timerchangepage->start();
    };
    connect(UniTablebatch_page, &Dataset::afterScroll, this, suit_ligne);
    connect(UniTablebatch_page, &Dataset::dataChanged, this, [this, suit_ligne] {
        // Changed data may include the preview, so the remembered page numbers are invalidated.
        // Otherwise pbImgPaint() would take the page for the one it already holds and not read it
        // again.
        image_batch_ = image_page_ = -1;
        suit_ligne();
    });
    // No signal has been received for the rows already loaded, so the first row and the first
    // totals are handled explicitly.
    suit_ligne();
    applique_filtre();
}

void TFhistorique::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!premier_affichage_)
        return;
    premier_affichage_ = false;
    // The final size of a maximized window is known only after it has been shown, so the split is
    // redone once control is back in the event loop. premier_affichage_ limits this to the first
    // display and preserves a split the user has since moved.
    QTimer::singleShot(0, this, [this] {
        const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
        const int largeur = largeur_panneau_image(ecran ? ecran->geometry().width() : 1024);
        Splitter1->setSizes({largeur, qMax(1, Splitter1->width() - largeur)});
        ajuste_image();
        Timerresize->start();
    });
}

void TFhistorique::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The test covers a resize that arrives before construit() has created the timer.
    if (Timerresize)
        Timerresize->start();
}

void TFhistorique::closeEvent(QCloseEvent* event)
{
    // An export works through the grid and the queries of this window, so closing is refused until
    // it ends. Afterwards the timers are stopped so that none fires on a closed window.
    if (en_traitement) {
        event->ignore();
        return;
    }
    for (QTimer* t : {Timerchangepage, Timerresize, Timerrecherche})
        t->stop();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Rows shown, find panel, footer

int TFhistorique::colonne(const QString& champ) const
{
    // Field names are case-insensitive, as the datasets take them.
    const QStringList champs = DataSourcebatch_page ? DataSourcebatch_page->columns() : QStringList();
    for (int i = 0; i < champs.size(); ++i)
        if (champs.at(i).compare(champ, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Returns model row numbers in display order, without those hidden by the search. The totals and
// the bulk commands all start from this list.
QVector<int> TFhistorique::lignes_affichees() const
{
    QVector<int> r;
    const int n = DataSourcebatch_page ? DataSourcebatch_page->rowCount() : 0;
    for (int i = 0; i < n; ++i)
        if (!grillepage->isRowHidden(i))
            r << i;
    return r;
}

// A row stays if one of its visible cells contains the searched text, whatever the case. The
// displayed text is compared, so amounts and dates are found as they appear. An empty search shows
// all rows.
void TFhistorique::applique_filtre()
{
    if (!DataSourcebatch_page)
        return;
    const int n = DataSourcebatch_page->rowCount();
    const int colonnes = DataSourcebatch_page->columnCount();
    for (int i = 0; i < n; ++i) {
        bool montre = texte_recherche_.isEmpty();
        for (int c = 0; c < colonnes && !montre; ++c) {
            if (grillepage->isColumnHidden(c))
                continue;
            const QString t = DataSourcebatch_page->index(i, c).data(Qt::DisplayRole).toString();
            montre = t.contains(texte_recherche_, Qt::CaseInsensitive);
        }
        // The row is touched only if its state changes, which spares the view needless layout work
        // on long lists.
        if (grillepage->isRowHidden(i) == montre)
            grillepage->setRowHidden(i, !montre);
    }
    maj_pied();
}

// Rebuilds the totals for the rows shown. Sums are kept in whole cents, so 0.10 and 0.20 add up to
// exactly 30, and are converted back for display. The name column carries the number of documents.
void TFhistorique::maj_pied()
{
    auto* pied = static_cast<QStandardItemModel*>(pied_grillepage->model());
    if (!pied)
        return;
    const QVector<int> lignes = lignes_affichees();
    const QStringList champs = DataSourcebatch_page->columns();
    QVector<centimes> sommes(champs.size(), 0);
    for (int i : lignes)
        for (int c = 0; c < champs.size(); ++c)
            if (champ_montant_revue(champs.at(c)))
                sommes[c] += en_centimes(DataSourcebatch_page->value(i, champs.at(c)));
    for (int c = 0; c < champs.size(); ++c) {
        QString t;
        if (champs.at(c) == QLatin1String("Nom_fournisseur"))
            t = QString::number(lignes.size()) + QStringLiteral(" Doc(s)");
        else if (champ_montant_revue(champs.at(c)))
            t = montant_revue(en_euros(sommes.at(c)));
        auto* item = new QStandardItem(t);
        item->setTextAlignment(champ_montant_revue(champs.at(c)) ? Qt::AlignRight | Qt::AlignVCenter
                                                                 : Qt::AlignLeft | Qt::AlignVCenter);
        // The footer model takes ownership of the new item and deletes the one it replaces.
        pied->setItem(0, c, item);
    }
}

bool TFhistorique::date_hors_periode(const QString& date_jma) const
{
    // The dates are compared as text in year, month, day order, where 20240131 comes before
    // 20240201. Both limits belong to the period. A date shorter than seven characters or one that
    // cannot be converted counts as outside.
    const QString d = date_aaaammjj(date_jma, 8);
    return date_jma.size() < 7 || d.isEmpty() || d < date_aaaammjj(date_debut, 8) || d > date_aaaammjj(date_fin, 8);
}

bool TFhistorique::compte_ttc_vert(const QString& compte) const
{
    return compte.startsWith(QLatin1String("41")) || compte.startsWith(u'C') || compte.startsWith(QLatin1String("01"));
}

// Chooses the rows a bulk command works on: shown, without an error mark, and dated within the
// period, limits included. Two consequences follow: a search narrows the command as well, and a
// period wider than the loaded list adds no page.
QVector<int> TFhistorique::lignes_a_traiter() const
{
    QVector<int> r;
    const QString de = date_aaaammjj(date_debut, 8);
    const QString a = date_aaaammjj(date_fin, 8);
    for (int i : lignes_affichees()) {
        if (!DataSourcebatch_page->value(i, QStringLiteral("erreur")).toString().trimmed().isEmpty())
            continue;
        const QString d = date_aaaammjj(date_colonne_jma(DataSourcebatch_page->value(i, k_date)), 8);
        if (!d.isEmpty() && d >= de && d <= a)
            r << i;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Page image

void TFhistorique::Timerchangepage_()
{
    if (UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()) {
        pbImg->show();
        pbImg->update();
        // Pending events are handled now so that the image is painted before this method returns.
        // Other events can be processed here too, including a further move in the list.
        QCoreApplication::processEvents();
    } else {
        pbImg->hide();
    }
}

// Shows a given page in place of the current record's. repaint() draws immediately, and
// pbImgPaint() uses the request once, so the next ordinary paint returns to the current record.
void TFhistorique::dessine_page(int batch, int page)
{
    force_batch_ = batch;
    force_page_ = page;
    pbImg->show();
    pbImg->repaint();
}

// Reads one page's preview through the given query. A missing page, a null document and a failed
// read all give an empty array, and callers skip the page. The query is closed before new
// parameters are set and again after reading.
QByteArray TFhistorique::apercu(Query* q, int batch, int page)
{
    QByteArray r;
    q->close();
    q->setParam(QStringLiteral("ID_BATCH"), batch);
    q->setParam(QStringLiteral("PAGE_BATCH"), page);
    if (q->open() && !q->isEmpty()) {
        const QVariant v = q->fieldByName(QStringLiteral("DOCUMENT")).value();
        if (!v.isNull())
            r = v.toByteArray();
    }
    q->close();
    return r;
}

// Composes the page on a white pixmap, then copies it to the surface in one go. With no current
// record or a batch number below 1, the surface stays white.
void TFhistorique::pbImgPaint(QPainter& p)
{
    bmp = QPixmap(pbImg->size());
    bmp.fill(Qt::white);
    const int force_batch = force_batch_, force_page = force_page_;
    // The request is taken and cleared before anything else, so it cannot remain for a later
    // paint, even if this one draws no page.
    force_batch_ = force_page_ = -1;
    if (UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()
        && UniTablebatch_page->recNo() >= 0) {
        int batch = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
        int page = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
        if (batch >= 1) {
            if (force_batch >= 0) {
                batch = force_batch;
                page = force_page;
            }
            // The preview is read only when the page differs from the one held. Resizing, zooming
            // and uncovering the window thus repaint from bmp2 without a query. A page without
            // preview is remembered too, with a null image.
            if (batch != image_batch_ || page != image_page_) {
                image_batch_ = batch;
                image_page_ = page;
                bmp2 = QImage();
                Wimage = apercu(UniQueryimage, batch, page);
                // JPEG is tried first; if that fails, Qt works out the format from the data.
                if (!Wimage.isEmpty() && !bmp2.loadFromData(Wimage, "JPEG"))
                    bmp2.loadFromData(Wimage);
            }
            dessin_batch_ = -1;
            dessin_page_ = -1;
            if (!bmp2.isNull() && bmp2.width() > 0 && bmp2.height() > 0) {
                // The smallest of the two ratios keeps the whole page in view in its proportions,
                // and the limit of 1.0 prevents enlargement. A 1000 x 1400 image on a 500 x 700
                // surface has a scale of 0.5.
                const double echelle = std::min(
                    {double(pbImg->width()) / bmp2.width(), double(pbImg->height()) / bmp2.height(), 1.0});
                // The target goes slightly past the surface on all sides. In the example above x2
                // is 517, so the rectangle starts at -8, -9 and measures 524 x 724, and a thin
                // edge of the page is cut off.
                const int x1 = -8, y1 = -8;
                const int x2 = int(std::lround(bmp2.width() * echelle)) + 17;
                const int y2 = int(std::lround(bmp2.height() * echelle)) + 17;
                QPainter b(&bmp);
                b.setRenderHint(QPainter::SmoothPixmapTransform);
                b.drawImage(QRect(x1, y1 - 1, x2 - x1 - 1, y2 - y1 - 1), bmp2);
                dessin_batch_ = batch;
                dessin_page_ = page;
            }
        }
    }
    p.drawPixmap(0, 0, bmp);
}

QSize TFhistorique::taille_ajustee() const
{
    return taille_image_ajustee(cxScrollBox1);
}

void TFhistorique::ajuste_image()
{
    ::ajuste_image(pbImg, cxScrollBox1);
}

void TFhistorique::Timerresize_()
{
    // Resizing puts the image back to the size of its frame and stores the zoom state that goes
    // with it.
    zoomfactor = remet_image(pbImg, cxScrollBox1, SpeedButton5);
}

void TFhistorique::SpeedButton5Click()
{
    zoomfactor = bascule_zoom(pbImg, SpeedButton5, zoomfactor, taille_ajustee());
}

void TFhistorique::SpeedMonitorClick()
{
    detache_image(this, dxDockPanel1, pnImg, Panelzoom, Timerresize);
}

// ---------------------------------------------------------------------------
// Commands

void TFhistorique::ToolButton2Click()
{
    // The button is already disabled in consultation; this test protects the command however it is
    // called.
    if (mode_consultation)
        return;
    TOKfournisseurs fenetre(this);
    fenetre.exec();
}

void TFhistorique::ToolButton12Click()
{
    if (mode_consultation || !ouvre_parametres)
        return;
    ouvre_parametres(this);
}

// Returns the chosen folder with a final slash, or an empty string if cancelled. The dialog starts
// in the dossier's configured folder when that still exists, otherwise in Qt's default one.
QString TFhistorique::choisit_dossier(const QString& titre)
{
    const QString depart = DataModule1->UniTable_societe->fieldByName(QStringLiteral("RENS_04")).asString().trimmed();
    QFileDialog dialogue(this, titre, QFileInfo(depart).isDir() ? depart : QString());
    dialogue.setObjectName(QStringLiteral("FolderDialog1"));
    dialogue.setFileMode(QFileDialog::Directory);
    dialogue.setOption(QFileDialog::ShowDirsOnly, true);
    dialogue.setOption(QFileDialog::DontUseNativeDialog, true);
    // The member points to a local dialog, so it is valid only while exec() runs and is reset
    // straight afterwards.
    FolderDialog1 = &dialogue;
    const bool ok = dialogue.exec() == QDialog::Accepted && !dialogue.selectedFiles().isEmpty();
    FolderDialog1 = nullptr;
    if (!ok)
        return QString();
    QString r = QDir::cleanPath(dialogue.selectedFiles().first());
    if (!r.endsWith(u'/'))
        r += u'/';
    return r;
}

void TFhistorique::AdvGlowButton3Click()
{
    // Taking the export mark off changes the dossier.
    if (mode_consultation || en_traitement)
        return;
    if (!question_oui_non(QStringLiteral("Confirmer la décloture des documents déja exportés\r\r"
                                         "Vous pourrez les réexporter dans le module\rEXPORT CPTABLE")))
        return;
    // The period is edited in copies. Cancelling therefore leaves the working period, and the
    // dates shown in red, unchanged.
    QString de = date_debut, a = date_fin;
    if (!choisit_periode
        || !choisit_periode(this, QStringLiteral("Réexport écritures"), QStringLiteral("Indiquez la période à réexporter."),
                            de, a))
        return;
    date_debut = de;
    date_fin = a;
    decloture_documents();
}

// Collects one UPDATE per page, then runs them together, so a failure leaves no page half
// processed. With no eligible row nothing is sent, and the closing message still appears.
void TFhistorique::decloture_documents()
{
    QList<BoundStatement> xstsql;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grillepage->setUpdatesEnabled(false);
    for (int i : lignes_a_traiter())
        xstsql.append({QStringLiteral("UPDATE Batch_numerisation_page set OK_export_cpta = :non where ID_BATCH = :batch "
                                      "AND Page_BATCH = :page"),
                       {{QStringLiteral("non"), QStringLiteral("N")},
                        {QStringLiteral("batch"), DataSourcebatch_page->value(i, QStringLiteral("ID_BATCH")).toInt()},
                        {QStringLiteral("page"), DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt()}}});
    grillepage->setUpdatesEnabled(true);
    // All the pages or none.
    bool ok = true;
    if (!xstsql.isEmpty() && !UniSQL1->execAll(xstsql)) {
        ok = false;
        DataModule1->ecriteverreur(QStringLiteral("Décloture des documents : ") + UniSQL1->lastError());
        // The wait cursor is removed while the message is open and put back afterwards, which
        // keeps the calls paired with the final restore.
        QApplication::restoreOverrideCursor();
        affiche_message(QStringLiteral("Erreur transaction pendant l'afection des comptes"), true, 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The list is read again after success and after failure. Pages set to N no longer meet the
    // table's filter and leave the list.
    UniTablebatch_page->refresh();
    QApplication::restoreOverrideCursor();
    if (ok)
        affiche_message(QStringLiteral("Décloture des documents effectuée.\r\rVous pourrez les réexporter dans le module\r"
                                       "EXPORT CPTABLE"),
                        false, 0);
}

void TFhistorique::SpeedButton3Click()
{
    if (en_traitement)
        return;
    QString de = date_debut, a = date_fin;
    if (!choisit_periode
        || !choisit_periode(this, QStringLiteral("Réexport des PDFs"), QStringLiteral("Indiquez la période à réexporter."),
                            de, a))
        return;
    date_debut = de;
    date_fin = a;
    reexport_pdf();
}

// Writes each eligible page and its linked pages as PDF files, then merges them. Folder checks
// come first, so nothing has been started when one fails. The export marks are not changed.
void TFhistorique::reexport_pdf()
{
    const QString repertoire = choisit_dossier(QStringLiteral("Export documents en format PDF"));
    if (repertoire.isEmpty())
        return;
    if (const QString refus = refus_fichier_programme(repertoire); !refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    const QFileInfo info(repertoire);
    if (!info.isDir() || !info.isWritable()) {
        affiche_message(QStringLiteral("Export impossible, le dossier n'est pas accessible en écriture :\r") + repertoire,
                        true, 0);
        return;
    }
    const QString prefixe =
        prefixe_piece(DataModule1->UniTable_societe->fieldByName(QStringLiteral("RENS_16")).asString());
    // From here to the end of the loop the window cannot be closed, no other bulk command starts,
    // and moves in the list do not reload the image. The early returns above come before this
    // line, so they need not reset the flag.
    en_traitement = true;
    raison_pdf_.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grillepage->setUpdatesEnabled(false);
    for (int i : lignes_a_traiter()) {
        const int b = DataSourcebatch_page->value(i, QStringLiteral("ID_BATCH")).toInt();
        const int p = DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt();
        const int n = DataSourcebatch_page->value(i, QStringLiteral("Page_document")).toInt();
        Wimage2 = apercu(UniQueryimageexport, b, p);
        // A page without preview is skipped with its linked pages.
        if (Wimage2.isEmpty())
            continue;
        const QString e = pdf_d_image(Wimage2, fichier_page_pdf(repertoire, prefixe, b, p));
        // Only the first failure is kept for the final message. The loop goes on, so one bad page
        // does not prevent the others from being written.
        if (!e.isEmpty() && raison_pdf_.isEmpty())
            raison_pdf_ = fichier_page_pdf(repertoire, prefixe, b, p) + u'\r' + e;
        // The sign of n gives the side of the linked pages within the batch. For page 5, -2
        // exports pages 6 and 7, while 2 exports 4 and then 3. With 0 the second loop ends before
        // its first turn.
        if (n < 0)
            for (int q = p + 1; q <= p - n; ++q)
                exporte_page_pdf(b, q, repertoire, prefixe);
        else
            for (int q = p - 1; q >= p - n; --q)
                exporte_page_pdf(b, q, repertoire, prefixe);
        // The merge comes last because it works on the files written just before for this page and
        // its linked ones.
        fusion_pages_pdf(n, b, p, repertoire, prefixe);
    }
    grillepage->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    en_traitement = false;
    if (!raison_pdf_.isEmpty()) {
        affiche_message(QStringLiteral("Export impossible : ") + raison_pdf_, true, 0);
        return;
    }
    affiche_message(QStringLiteral("Réexport des documents en PDF effectuée.\r\rVous pourrez les réexporter dans le module\r"
                                   "EXPORT CPTABLE"),
                    false, 0);
}

// Writes one linked page. It uses its own query and a local buffer, so Wimage2 still holds the
// main page. A linked page without preview is passed over silently; a failed write is recorded
// unless an earlier one already was.
void TFhistorique::exporte_page_pdf(int batch, int page, const QString& repertoire, const QString& prefixe)
{
    const QByteArray jpeg = apercu(UniQueryimagesousbatch, batch, page);
    if (jpeg.isEmpty())
        return;
    const QString cible = fichier_page_pdf(repertoire, prefixe, batch, page);
    const QString e = pdf_d_image(jpeg, cible);
    if (!e.isEmpty() && raison_pdf_.isEmpty())
        raison_pdf_ = cible + u'\r' + e;
}
