/*
 * Runs the main window from start to close. The constructor wires the commands and reads the
 * arguments; the first show loads the directory, the installation settings and the published
 * version text, then starts a timer whose first tick reads the launch file, compares versions and
 * goes on to the opening command. okfermer is the shared stop request, which the OCR windows reach
 * through the host object. While a scan-folder run is active a close is only noted; otherwise
 * closeEvent runs FormClose once, guarded by closed_, and that disconnects the dossier.
 */
#include "Umain.h"
#include "largeurs.h"
#include "ui_Umain.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokapropos.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "fichiers_enregistrements.h"
#include "ocr_hote.h"
#include "fmocr_commun.h"
#include "UOKcherche_batch.h"
#include <QSpinBox>
#include "memtable.h"
#include "temps_pages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

TFmain* Fmain = nullptr;

namespace {

// The main window as the OCR windows see it.
struct hote_fenetre_principale : ocr_hote
{
    // Not owned: the window owns this host through hote_, so the pointer stays valid for the
    // host's lifetime.
    TFmain* w;
    explicit hote_fenetre_principale(TFmain* f) : w(f) {}
    // The accessors that return references give the window's own members, so a name, a counter or
    // a stop request written by an OCR window is seen here at once, with nothing to copy back.
    QString& nom_batch_a_traiter() override { return w->nom_batch_a_traiter; }
    QString& nom_batch_a_traiter_fond() override { return w->nom_batch_a_traiter_fond; }
    bool& okfermer() override { return w->okfermer; }
    int& TFnombre_batch() override { return w->TFnombre_batch; }
    int& TFnombre_doc() override { return w->TFnombre_doc; }
    int& TFnombre_erreur() override { return w->TFnombre_erreur; }
    int& ID_releve_selection() override { return w->ID_releve_selection; }
    QString version_fichier() const override { return w->ExeInfo1.FileVersion; }
    QWidget* fenetre() const override { return w; }
    style_ocr style(const QString& nom) const override
    {
        // An unknown style name gives a default style, so the caller needs no null test.
        const GridStyle* g = w->style_grille(nom);
        return g ? style_ocr{g->foreground, g->background, g->font} : style_ocr{};
    }
    void ferme_programme() override { w->ferme_apres_fenetres(); }
    bool completer_batch_fond() const override { return w->completer_batch_fond; }
};

// The batch number asked by the batch window's go-to, in the batch dialog.
bool demande_numero_batch(QWidget* parent, int& numero)
{
    // numero carries the proposed value in and the chosen one out. It changes only when the dialog
    // returns 1, so a cancel leaves the caller's number as it was.
    TOKcherche_batch dlg(parent);
    dlg.cxSpinEdit1->setValue(numero);
    if (dlg.exec() != 1)
        return false;
    numero = dlg.cxSpinEdit1->value();
    return true;
}

} // namespace

// Builds the parts in order of dependence: widgets and tables, menus, connections, timer and
// network, then styles and lists. FormCreate comes last because it resets the run's state and
// reads the arguments.
TFmain::TFmain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TFmain)
{
    ui->setupUi(this);
    dxBarLargeButton3 = ui->dxBarLargeButton3;
    dxBarLargeButton2 = ui->dxBarLargeButton2;
    dxBarLargeButton4 = ui->dxBarLargeButton4;
    dxBarLargeButton5 = ui->dxBarLargeButton5;
    dxBarLargeButton11 = ui->dxBarLargeButton11;
    dxBarLargeButton9 = ui->dxBarLargeButton9;
    dxBarLargeButton7 = ui->dxBarLargeButton7;
    dxBarLargeButton12 = ui->dxBarLargeButton12;
    dxBarSubItem1 = ui->dxBarSubItem1;
    dxBarButton4 = ui->dxBarButton4;
    dxTileControl1Group1 = ui->dxTileControl1Group1;
    dxTileControl1Group2 = ui->dxTileControl1Group2;
    dxTileControl1Group3 = ui->dxTileControl1Group3;
    dxTileControl1Group4 = ui->dxTileControl1Group4;
    dxTileControl1Title = ui->dxTileControl1Title;
    Paneltraitementfond = ui->Paneltraitementfond;
    Label2 = ui->Label2;
    Labelfond = ui->Labelfond;
    Labeltemps = ui->Labeltemps;
    Button1 = ui->Button1;
    lchemin = ui->lchemin;
    lnomdossier = ui->lnomdossier;
    Label1 = ui->Label1;
    Copyright = ui->Copyright;
    dxTileControl1Item1 = ui->dxTileControl1Item1;
    dxTileControl1Item6 = ui->dxTileControl1Item6;
    dxTileControl1Item11 = ui->dxTileControl1Item11;
    dxTileControl1Item3 = ui->dxTileControl1Item3;
    dxTileControl1Item4 = ui->dxTileControl1Item4;
    dxTileControl1Item12 = ui->dxTileControl1Item12;
    dxTileControl1Item2 = ui->dxTileControl1Item2;
    dxTileControl1Item5 = ui->dxTileControl1Item5;
    dxTileControl1Item9 = ui->dxTileControl1Item9;
    dxTileControl1Item13 = ui->dxTileControl1Item13;
    // A tile keeps the height of its wrapped caption.
    for (bouton_replie* tuile : findChildren<bouton_replie*>())
        tuile->retient_hauteur_legende();
    UniTablefournisseur = new Table(this);
    UniTablefournisseur->setObjectName(QStringLiteral("UniTablefournisseur"));
    // The connection is given by name and the table is not opened here, so it can be set up before
    // a dossier is open.
    UniTablefournisseur->setConnectionName(TDataModule1::UNconnection_dossier);
    UniTablefournisseur->setTableName(QStringLiteral("parametres_fournisseurs"));
    Membatch_fond = new MemTable({ColonneMem{QStringLiteral("xfile"), QMetaType::QString, 250, QVariant(), QString()}}, this);
    Membatch_fond->setObjectName(QStringLiteral("Membatch_fond"));
    dxRibbon1 = ui->dxRibbon1;
    dxTileControl1 = ui->dxTileControl1;

    // The "Service" menu and its two sub-menus.
    auto* service = new QMenu(this);
    service->setObjectName(QStringLiteral("dxBarSubItem1Menu"));
    QMenu* maintenance = service->addMenu(QStringLiteral("Maintenance"));
    maintenance->setObjectName(QStringLiteral("dxBarSubItem2"));
    dxBarButton11 = maintenance->addAction(QStringLiteral("Effacer plan comptable"));
    dxBarButton11->setObjectName(QStringLiteral("dxBarButton11"));
    QMenu* import = service->addMenu(QStringLiteral("Import"));
    import->setObjectName(QStringLiteral("dxBarSubItem3"));
    dxBarButton12 = import->addAction(QStringLiteral("Fournisseurs"));
    dxBarButton12->setObjectName(QStringLiteral("dxBarButton12"));
    dxBarButton13 = import->addAction(QStringLiteral("Import dossier complet"));
    dxBarButton13->setObjectName(QStringLiteral("dxBarButton13"));
    dxBarSubItem1->setMenu(service);
    dxBarSubItem1->setPopupMode(QToolButton::InstantPopup);

    branche_historique();
    branche_parametres();
    branche_imports();
    // Without an open dossier the dossier commands wait for one.
    for (QObject* c : std::initializer_list<QObject*>{dxBarLargeButton2, dxBarLargeButton5, dxBarLargeButton11,
                                                      dxTileControl1Item6, dxTileControl1Item4, dxBarButton11,
                                                      dxBarLargeButton9, dxTileControl1Item12}) {
        // The list mixes widgets and menu actions. Both have setEnabled but share no base class
        // that declares it, hence the two casts.
        if (auto* w = qobject_cast<QWidget*>(c))
            w->setEnabled(false);
        else if (auto* a = qobject_cast<QAction*>(c))
            a->setEnabled(false);
    }
    connect(dxBarLargeButton2, &QToolButton::clicked, this, &TFmain::dxBarLargeButton2Click);
    // A toolbar button and its tile lead to the same slot, so a command behaves alike from both
    // places.
    connect(dxTileControl1Item6, &QPushButton::clicked, this, &TFmain::dxBarLargeButton2Click);
    connect(dxBarLargeButton5, &QToolButton::clicked, this, &TFmain::dxBarLargeButton5Click);
    connect(dxTileControl1Item4, &QPushButton::clicked, this, &TFmain::dxBarLargeButton5Click);
    connect(dxBarLargeButton11, &QToolButton::clicked, this, &TFmain::dxBarLargeButton11Click);
    connect(dxBarLargeButton9, &QToolButton::clicked, this, &TFmain::dxBarLargeButton9Click);
    connect(dxTileControl1Item12, &QPushButton::clicked, this, &TFmain::dxBarLargeButton9Click);
    connect(dxBarButton11, &QAction::triggered, this, &TFmain::dxBarButton11Click);

    connect(Button1, &QPushButton::clicked, this, &TFmain::Button1Click);
    connect(dxBarLargeButton3, &QToolButton::clicked, this, &TFmain::dxBarLargeButton3Click);
    connect(dxBarButton4, &QToolButton::clicked, this, &TFmain::dxBarButton4Click);
    connect(ui->dxTileControl1Item1, &QPushButton::clicked, this, &TFmain::dxBarLargeButton3Click);
    // Button1Click first raises the stop request and hides the background panel; close then goes
    // through closeEvent, which may still wait for a running task.
    connect(ui->dxTileControl1Item13, &QPushButton::clicked, this, [this] {
        Button1Click();
        close();
    });
    // QLabel has no click signal, so eventFilter turns a mouse release on these labels into the
    // matching action.
    for (QLabel* l : {Copyright, lnomdossier, Label1, lchemin}) {
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }

    Timerlance = new QTimer(this);
    Timerlance->setObjectName(QStringLiteral("Timerlance"));
    Timerlance->setInterval(150);
    // The timer repeats by nature; TimerlanceTimer stops it on entry, which makes it act once.
    Timerlance->setSingleShot(false);
    connect(Timerlance, &QTimer::timeout, this, &TFmain::TimerlanceTimer);
    IdHTTP1 = new QNetworkAccessManager(this);
    IdHTTP1->setObjectName(QStringLiteral("IdHTTP1"));

    ExeInfo1.FileVersion = QStringLiteral(TALVANE_VERSION);
    init_styles();
    init_listes();
    // Kept because the launch file named by the first argument is read much later, in
    // chargeparametreslancement.
    arguments_ = arguments;
    hote_ = std::make_unique<hote_fenetre_principale>(this);
    // The OCR windows get a plain pointer, while hote_ keeps the ownership; the destructor
    // withdraws the pointer before the host is destroyed.
    hote_ocr = hote_.get();
    // A function pointer lets the OCR code ask for a batch number without knowing this dialog.
    fenetre_ocr::saisie_numero_batch = &demande_numero_batch;
    FormCreate(arguments);
}

TFmain::~TFmain()
{
    // Each global is cleared only when it still designates this window, so one set since by
    // another instance survives.
    if (hote_ocr == hote_.get())
        hote_ocr = nullptr;
    delete ui;
    if (Fmain == this)
        Fmain = nullptr;
}

// Returns the address of a member, valid as long as the window lives, or null for a name not in
// the list. The comparison is case-sensitive. A new style must be added to this list to be found
// by name.
const GridStyle* TFmain::style_grille(const QString& nom) const
{
    const QList<QPair<QString, const GridStyle*>> styles = {
        {QStringLiteral("cxStylered"), &cxStylered}, {QStringLiteral("cxStylegreen"), &cxStylegreen},
        {QStringLiteral("cxStyleorange"), &cxStyleorange}, {QStringLiteral("cxStylefaach"), &cxStylefaach},
        {QStringLiteral("cxStyleAVACH"), &cxStyleAVACH}, {QStringLiteral("cxStyleIMMO"), &cxStyleIMMO},
        {QStringLiteral("cxStyleNOEXP"), &cxStyleNOEXP}, {QStringLiteral("cxStylegreenb"), &cxStylegreenb},
        {QStringLiteral("cxStyleredb"), &cxStyleredb}, {QStringLiteral("cxStyleexport_compta"), &cxStyleexport_compta},
        {QStringLiteral("cxStyledesactive"), &cxStyledesactive}, {QStringLiteral("cxStyle3"), &cxStyle3},
        {QStringLiteral("cxStyle51"), &cxStyle51}, {QStringLiteral("cxStyleredx"), &cxStyleredx},
        {QStringLiteral("cxStyle16"), &cxStyle16}, {QStringLiteral("cxStyleREDG"), &cxStyleREDG}};
    for (const auto& [n, g] : styles) {
        if (n == nom)
            return g;
    }
    return nullptr;
}

// Closes the program once no modal window is up any more (an OCR window that
// could not load its engine closes itself first).
void TFmain::ferme_apres_fenetres()
{
    // Raised before the wait, so that work in progress can see the stop request while the probe is
    // still waiting for the modal windows to go.
    okfermer = true;
    // A modal window runs its own event loop, so the timer goes on ticking behind it and looks
    // again every 50 ms. It stops itself before closing, so close is asked once.
    auto* sonde = new QTimer(this);
    connect(sonde, &QTimer::timeout, this, [this, sonde] {
        if (QApplication::activeModalWidget())
            return;
        sonde->stop();
        sonde->deleteLater();
        close();
    });
    sonde->start(50);
}

// Every call logs its cause, but only the first writes the stop notice and starts the probe that
// closes the windows. Later errors would otherwise set off competing closes.
void TFmain::arret_sur_erreur(const QString& cause)
{
    const bool premiere = !arrete_sur_erreur_;
    arrete_sur_erreur_ = true;
    if (DataModule1) {
        DataModule1->ecriteverreur(QStringLiteral("Erreur pendant traitement : ") + cause);
        if (premiere)
            DataModule1->ecritev(QStringLiteral("Programme arrêté sur une erreur, voir le fichier TALVANE ERREURS log"));
        // With a dossier open its close writes the pending lines; without
        // one they are written now.
        const QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
        // The connection is looked up without opening it. The list is cleared once written, so the
        // same lines are not logged a second time by a later call.
        if (!liste_erreurs.isEmpty() && !(db.isValid() && db.isOpen())) {
            DataModule1->ecriteverreur(QStringLiteral("Erreur(s) : ") + QStringLiteral("\r\n") + liste_erreurs);
            liste_erreurs.clear();
        }
    }
    erreurs_signalees = true;
    if (!premiere) {
        // An error of the close itself: the close path has had its turn.
        if (closed_)
            QCoreApplication::exit(1);
        return;
    }
    // A scan-folder run stops at its next pass; the windows still open are
    // asked to close, once each, so that nothing waits for an answer.
    okfermer = true;
    if (tache_en_cours_)
        fermeture_demandee_ = true;
    auto* sonde = new QTimer(this);
    // The list is shared so that it lasts from one tick to the next. QPointer turns null when a
    // window is destroyed, so a new window that happens to get the same address is not taken for
    // one already asked.
    auto fermees = std::make_shared<QList<QPointer<QWidget>>>();
    connect(sonde, &QTimer::timeout, this, [this, sonde, fermees] {
        if (closed_) {
            // The close has begun (its notice about the error log may show).
            sonde->stop();
            sonde->deleteLater();
            return;
        }
        // One window is asked at a time, from the top. One that stays open is not asked again, and
        // the probe waits until it goes.
        if (QWidget* m = QApplication::activeModalWidget()) {
            if (!fermees->contains(m)) {
                fermees->append(m);
                m->close();
            }
            return;
        }
        // Modal windows are gone but the task still runs: closing now would be refused, so the
        // probe waits for a later tick.
        if (tache_en_cours_)
            return;
        sonde->stop();
        sonde->deleteLater();
        close();
    });
    sonde->start(50);
}

bool TFmain::commande_disponible(const QObject* commande)
{
    const QVariant v = commande->property("disponible");
    // A command without the property counts as available; only one explicitly set to false is not.
    return !v.isValid() || v.toBool();
}

void TFmain::rend_indisponible(QObject* commande)
{
    // The mark outlasts the enabled state, which is also used for commands that merely wait for a
    // dossier. commande_disponible can therefore tell a withdrawn command from a waiting one.
    commande->setProperty("disponible", false);
    if (auto* w = qobject_cast<QWidget*>(commande))
        w->setEnabled(false);
    else if (auto* a = qobject_cast<QAction*>(commande))
        a->setEnabled(false);
}

void TFmain::init_styles()
{
    // The default background brush paints nothing, so a style made this way changes the text
    // colour and leaves the cell's ground as it is.
    auto texte = [](const QColor& c) { return GridStyle{QBrush(c), QBrush(), QFont()}; };
    cxStylered = texte(Qt::red);
    cxStylegreen = texte(QColor(0, 128, 0));
    cxStyleorange = texte(QColor(173, 135, 1));
    cxStylefaach = texte(QColor(0, 128, 0));
    cxStyleAVACH = texte(QColor(128, 0, 255));
    cxStyleIMMO = texte(QColor(0, 128, 128));
    cxStyleNOEXP = texte(Qt::red);
    cxStylegreenb = {QBrush(QColor(0, 128, 0)), QBrush(QColor(232, 255, 232)), QFont()};
    cxStyleredb = {QBrush(Qt::red), QBrush(QColor(255, 200, 200), Qt::Dense4Pattern), QFont()};
    cxStyleexport_compta = {QBrush(Qt::black), QBrush(QColor(226, 239, 226)), QFont()};
    // The palette brushes are copied when this runs, so a later change of palette does not reach
    // the styles until they are built again.
    cxStyledesactive = {QBrush(Qt::black), QApplication::palette().brush(QPalette::Dark), QFont()};
    cxStyle3 = {QBrush(Qt::black), QBrush(Qt::white), QFont()};
    cxStyle51 = {QApplication::palette().brush(QPalette::WindowText), QBrush(QColor(221, 245, 255)), QFont()};
    cxStyleredx = texte(Qt::red);
    // Document numbers stand out in bold navy; the error count in bold red on
    // a pale red ground, so a non-zero count is seen at a glance.
    QFont gras;
    gras.setBold(true);
    cxStyle16 = {QBrush(QColor(0, 0, 128)), QBrush(), gras};
    cxStyleREDG = {QBrush(Qt::red), QBrush(QColor(255, 228, 228)), gras};
    cxEditStyleController1 = QFont(QStringLiteral("Tahoma"));
    cxEditStyleController1.setBold(true);
    cxEditStyleController1.setPixelSize(16);
}

void TFmain::init_listes()
{
    // The numbers are codes, not positions: 2 is absent, and several codes share a caption, so a
    // caption cannot be turned back into its code.
    cxEditRepository1ImageComboBoxItem1 = {
        {0, QStringLiteral("Texte en majuscule")}, {1, QStringLiteral("Nombre")}, {3, QStringLiteral("Date")},
        {4, QStringLiteral("Nombre")}, {5, QStringLiteral("Nombre")}, {10, QStringLiteral("Texte en majuscule")},
        {11, QStringLiteral("Texte en majuscule")}, {20, QStringLiteral("Nombre")}, {6, QStringLiteral("Nombre")},
        {30, QStringLiteral("Colonne cachée")}};
    cxEditRepository1ImageComboBoxItem2 = {
        {0, QStringLiteral("Divers")}, {1, QStringLiteral("Relevé bancaire")}, {2, QStringLiteral("Facture")},
        {3, QStringLiteral("Tarif")}, {4, QStringLiteral("Balance")}, {5, QStringLiteral("Journal auxiliaire")},
        {6, QStringLiteral("Grand live ")}, {7, QStringLiteral("Bilan")}, {8, QStringLiteral("Extrait de cpte")},
        {9, QStringLiteral("Lettre")}};
    cxEditRepository1ImageComboBoxItem3 = {{1, QStringLiteral("Ligne sans chiffre interdite")},
                                           {2, QStringLiteral("Chiffres ou lettres exclusif interdit ")}};
    cxEditRepository1ComboBoxcontrast.clear();
    // Built from whole numbers, so neither rounding nor the locale's decimal sign can alter the
    // text: 7 gives "0.7" and 10 gives "1.0".
    for (int i = 0; i <= 10; ++i)
        cxEditRepository1ComboBoxcontrast << QStringLiteral("%1.%2").arg(i / 10).arg(i % 10);
    cxEditRepository1ComboBoxItemchamps = {
        QStringLiteral("REFERENCE"), QStringLiteral("CODEBAR"), QStringLiteral("DESIGNATION"), QStringLiteral("QTE"),
        QStringLiteral("UNITE"), QStringLiteral("PUBRUTHT"), QStringLiteral("PUBRUTTTC"), QStringLiteral("TXREM1"),
        QStringLiteral("TXREM2"), QStringLiteral("PUNETHT"), QStringLiteral("PUNETTTC"), QStringLiteral("TOTALHT"),
        QStringLiteral("TOTALTTC"), QStringLiteral("TVA"), QStringLiteral("TARIFHT"), QStringLiteral("TARIFTTC")};
}

// Puts the run's state back to its starting values, then reads the command line. The order
// matters: the resets would wipe a base, a period or a task taken from the arguments.
void TFmain::FormCreate(const QStringList& arguments)
{
    init_fichiers_enreg();
    reinit_globales();
    setWindowTitle(QStringLiteral("TALVANE ") + ExeInfo1.FileVersion);
    titrons(false);
    okfermer = false;
    list_internet.clear();
    list_internet2.clear();
    // These dialogs are shared through globals, so they are made only when absent, and with no
    // parent they do not go away with this window.
    if (!OKmessage)
        OKmessage = new TOKmessage(nullptr);
    if (!OKoption)
        OKoption = new TOKoption(nullptr);
    ID_releve_selection = 0;
    connection_internet = false;
    nom_fichier_lancement_batch.clear();
    base_a_lancer.clear();
    periode_debut_a_lancer.clear();
    periode_fin_a_lancer.clear();
    taches_a_lancer.clear();
    TFnombre_batch = 0;
    TFnombre_doc = 0;
    TFnombre_erreur = 0;
    lit_ligne_de_commande(arguments);
}

// Keys are compared in lower case, but values are cut from the original argument and keep their
// case: "BASE=Demo" gives "Demo". The task alone is put in capitals, so "tache=tfond" gives
// "TFOND". Unknown arguments are ignored, and when a key is repeated the last one wins.
void TFmain::lit_ligne_de_commande(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        const QString bas = arg.toLower();
        if (bas == QLatin1String("beep")) {
            ++beeps;
            QApplication::beep();
        } else if (bas.startsWith(QLatin1String("base="))) {
            base_a_lancer = arg.mid(5);
        } else if (bas.startsWith(QLatin1String("tache="))) {
            taches_a_lancer = arg.mid(6).toUpper();
        } else if (bas.startsWith(QLatin1String("perd="))) {
            periode_debut_a_lancer = arg.mid(5);
            // A valid date is reformatted; a text that is not one is kept as typed.
            if (date_valide(periode_debut_a_lancer))
                periode_debut_a_lancer = formate_date(periode_debut_a_lancer, 8);
        } else if (bas.startsWith(QLatin1String("perf="))) {
            periode_fin_a_lancer = arg.mid(5);
            if (date_valide(periode_fin_a_lancer))
                periode_fin_a_lancer = formate_date(periode_fin_a_lancer, 8);
        } else if (bas.startsWith(QLatin1String("log="))) {
            nom_log_histo = arg.mid(4);
            // The error log's name follows the log's: "log=nuit" gives "nuit" and "nuit_erreurs".
            nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
        }
    }
}

// With false it empties the title and hides the tile groups; with true it writes the title from
// the dossier's state and shows them.
void TFmain::titrons(bool voienom)
{
    if (!voienom) {
        dxTileControl1Title->clear();
        voiemenu(false);
        return;
    }
    QString mode;
    // Asks for the connection without opening it, so writing a title has no effect on the
    // database. If it is not open, mode stays empty and the title simply lacks it.
    const QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (db.isValid() && db.isOpen())
        mode = db.driverName().toUpper() == QLatin1String("QSQLITE") ? QStringLiteral("monoposte")
                                                                     : QStringLiteral("Client serveur");
    dxTileControl1Title->setText(QStringLiteral("TALVANE 64 ") + mode + QLatin1Char(' ') + ExeInfo1.FileVersion
                                 + QStringLiteral(" - ") + (DataModule1 ? DataModule1->nom_dossier : QString()));
    voiemenu(true);
}

void TFmain::voiemenu(bool xvoi)
{
    for (QGroupBox* g : {dxTileControl1Group4, dxTileControl1Group1, dxTileControl1Group2, dxTileControl1Group3})
        g->setVisible(xvoi);
}

// Asks the work in progress to stop and hides its panel; the window itself stays open.
void TFmain::Button1Click()
{
    okfermer = true;
    Paneltraitementfond->hide();
}

void TFmain::CopyrightClick()
{
    if (!site_editeur.isEmpty())
        ouvre_document(nullptr, QStringLiteral("Https://") + site_editeur, QString(), QString(), 1, false);
}

void TFmain::Label1Click()
{
    if (!contact_editeur.isEmpty())
        ouvre_document(nullptr, QStringLiteral("mailto:") + contact_editeur, QString(), QString(), 1, false);
}

bool TFmain::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release and consumes it. The labels go in pairs: two lead to the site and two to
    // the contact, and with an empty setting the click does nothing.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Copyright || watched == lnomdossier) {
            CopyrightClick();
            return true;
        }
        if (watched == Label1 || watched == lchemin) {
            Label1Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A missing file or key gives empty texts, and the callers accept that: without an address no
// version is fetched, and without a site or contact the labels open nothing.
void TFmain::lit_parametres_installation()
{
    // Installation settings: the address of the published version text and
    // the maker's site and contact, none of them fixed in the program.
    const QString fichier = DataModule1->chemin_prog + QStringLiteral("talvane_installation.ini");
    const QSettings s(fichier, QSettings::IniFormat);
    adresse_version = s.value(QStringLiteral("editeur/adresse_version")).toString().trimmed();
    site_editeur = s.value(QStringLiteral("editeur/site")).toString().trimmed();
    contact_editeur = s.value(QStringLiteral("editeur/contact")).toString().trimmed();
    const QString nom = s.value(QStringLiteral("editeur/nom")).toString().trimmed();
    Label1->setText(contact_editeur.isEmpty() ? nom : nom + QLatin1Char(' ') + contact_editeur);
    Copyright->setText(QStringLiteral("TALVANE sur internet ") + site_editeur);
}

void TFmain::charge_version_publiee()
{
    // Emptied first, so every early return and every failed request leaves an empty list, which
    // controle_version takes as nothing to announce.
    list_internet.clear();
    list_internet2.clear();
    connection_internet = false;
    // The address is an installation setting; an https address has its
    // certificate verified.
    const QUrl url(adresse_version);
    // Other schemes, such as file or ftp, are turned away before a request is made.
    const QString schema = url.scheme().toLower();
    if (adresse_version.isEmpty() || !url.isValid()
        || (schema != QLatin1String("https") && schema != QLatin1String("http")))
        return;
    QNetworkRequest req(url);
    // A stalled transfer is aborted after 4 seconds. The reply still emits finished, so the local
    // loop below ends and the start of the program is not held up for good.
    req.setTransferTimeout(4000);
    // Redirects are followed, except from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = IdHTTP1->get(req);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Waits here while events go on being handled, so the rest of the start runs with the answer
    // known. The request is asynchronous, so the connection made after get still comes before
    // finished.
    loop.exec();
    if (reply->error() == QNetworkReply::NoError) {
        QString texte = QString::fromUtf8(reply->readAll());
        texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        list_internet = texte.split(QLatin1Char('\n'));
        // Trailing blank lines are dropped, so an empty answer, which splits into one empty line,
        // ends as an empty list.
        while (!list_internet.isEmpty() && list_internet.last().isEmpty())
            list_internet.removeLast();
        connection_internet = true;
    }
    // Deleted later and not at once, because the reply may still be finishing its own signal.
    reply->deleteLater();
}

namespace {

// Number of fields of a line of the directory file: ";" separates them, "%"
// escapes the character after it. Bytes are enough: both are ASCII in every
// encoding the file may have.
int champs_ligne_csv(const QByteArray& ligne)
{
    // Starts at 1 because n separators bound n + 1 fields: "a;b%;c;d" has three, the second ";"
    // being skipped with its "%". A "%" at the very end has nothing to escape and is passed over.
    int n = 1;
    for (int i = 0; i < ligne.size(); ++i) {
        if (ligne[i] == '%' && i + 1 < ligne.size())
            ++i;
        else if (ligne[i] == ';')
            ++n;
    }
    return n;
}

// Loads the lines of `fichier` that have as many fields as its header, and
// lists the others ("sirets.csv ligne 12 ignorée : ...").
bool charge_lignes_valides(MemTable* table, const QString& fichier, QStringList& ignorees)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lignes = f.readAll().split('\n');
    f.close();
    if (lignes.isEmpty())
        return false;
    // Drops one carriage return, so files with either line ending are read alike; the kept lines
    // are all written back with the same ending.
    auto sans_cr = [](QByteArray l) {
        if (l.endsWith('\r'))
            l.chop(1);
        return l;
    };
    // The header alone fixes the expected number of fields, so a damaged header would have the
    // sound lines rejected.
    const int attendus = champs_ligne_csv(sans_cr(lignes.first()));
    QByteArray garde = sans_cr(lignes.first()) + "\r\n";
    const QString nom = QFileInfo(fichier).fileName();
    for (int i = 1; i < lignes.size(); ++i) {
        const QByteArray l = sans_cr(lignes.at(i));
        // Blank lines, including the one after a final line break, are skipped without being
        // reported.
        if (l.trimmed().isEmpty())
            continue;
        const int n = champs_ligne_csv(l);
        if (n != attendus) {
            ignorees << nom + QStringLiteral(" ligne %1 ignorée : %2 champs au lieu de %3").arg(i + 1).arg(n).arg(attendus);
            continue;
        }
        garde += l + "\r\n";
    }
    // The kept lines go through a temporary copy because chargeCsv reads from a file. The folder
    // and the copy are removed when the function returns, after the load.
    QTemporaryDir dossier;
    if (!dossier.isValid())
        return false;
    QFile copie(dossier.filePath(nom));
    if (!copie.open(QIODevice::WriteOnly) || copie.write(garde) != garde.size())
        return false;
    // Closing flushes the copy, so chargeCsv reads all of it.
    copie.close();
    return table->chargeCsv(copie.fileName());
}

}  // namespace

// Starts from an emptied table, then tries the whole file, and sorts the lines only if that load
// fails. A missing file is no error: the table just stays empty.
void TFmain::charge_repertoire_sirets()
{
    MemTable* sirets = DataModule1->table_siret;
    if (sirets->active())
        sirets->close();
    sirets->open();
    sirets->emptyTable();
    const QString fichier = DataModule1->chemin_commun + QStringLiteral("sirets.csv");
    if (QFile::exists(fichier)) {
        try {
            if (!sirets->chargeCsv(fichier)) {
                DataModule1->ecriteverreur(sirets->lastError());
                // A line of the directory that does not have the header's
                // fields is left out, and said so; every sound line is kept.
                QStringList ignorees;
                if (!charge_lignes_valides(sirets, fichier, ignorees))
                    DataModule1->ecriteverreur(sirets->lastError());
                for (const QString& l : std::as_const(ignorees))
                    DataModule1->ecriteverreur(l);
            }
        } catch (const std::exception& e) {
            // A damaged directory leaves the lookup without it; the reason goes to the error log.
            DataModule1->ecriteverreur(QString::fromUtf8(e.what()));
        }
    }
}

void TFmain::lit_bases_visibles()
{
    bases_visibles.clear();
    QFile f(DataModule1->chemin_prog + DataModule1->fusername + QStringLiteral("talvanesys.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString ligne = in.readLine();
        // The key is matched in either case and its value kept as written: "BDV=Demo" gives
        // "Demo". If several lines carry it the last one counts, and without the file the list
        // stays empty.
        if (ligne.left(4).toLower() == QLatin1String("bdv="))
            bases_visibles = ligne.mid(4);
    }
}

void TFmain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for example when the window is restored, and the start sequence must
    // run once.
    if (!shown_once_) {
        shown_once_ = true;
        FormShow();
    }
}

void TFmain::FormShow()
{
    connection_internet = false;
    // Override cursors stack, so this one needs exactly one restore, made by TimerlanceTimer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DataModule1->ecritev(QStringLiteral("Lancement TALVANE") + ExeInfo1.FileVersion);
    charge_repertoire_sirets();
    // Must come before charge_version_publiee, which uses the address read here.
    lit_parametres_installation();
    charge_version_publiee();
    lit_bases_visibles();
    // The rest waits for a timer tick, so its dialogs open after this show event has been handled
    // and not inside it.
    Timerlance->start();
}

void TFmain::TimerlanceTimer()
{
    // Stopped before anything else: the dialogs below run their own event loops, in which a live
    // timer would call this method again.
    Timerlance->stop();
    QApplication::restoreOverrideCursor();
    // An unattended run: from the launch file on, nothing waits for an answer.
    if (taches_a_lancer.left(5).toUpper() == QLatin1String("TFOND")) {
        mode_tache_de_fond = true;
        execution_sans_utilisateur_ = true;
    }
    chargeparametreslancement();
    // chargeparametreslancement closes the window when it refuses the document; the start must not
    // go on after that.
    if (closed_)
        return;
    // The name is still set only for a single document, as a folder has been moved to
    // nom_repertoire_a_traiter by now. The test therefore catches a document whose launch file has
    // an empty first line.
    if (!nom_batch_a_traiter.isEmpty() && type_batch.isEmpty()) {
        affiche_message(QStringLiteral("Précisez le type d'opération COMPTA ou GESTION "), true, 0);
        if (execution_sans_utilisateur_)
            echec_ouverture_sans_utilisateur(QStringLiteral("fichier de lancement incomplet"));
        close();
        return;
    }
    // True only when the user accepted the update dialog; the program then closes instead of
    // opening a dossier.
    if (controle_version()) {
        close();
        return;
    }
    dxBarLargeButton3Click();
}

void TFmain::chargeparametreslancement()
{
    DataModule1->dossierbatch.clear();
    nom_batch_a_traiter.clear();
    nom_repertoire_a_traiter.clear();
    type_batch.clear();
    nom_fichier_lancement_batch.clear();
    const QString argument = arguments_.isEmpty() ? QString() : arguments_.first();
    if (argument.trimmed().isEmpty())
        return;
    QFile f(argument);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    int n = 0;
    while (!in.atEnd()) {
        const QString ligne = in.readLine();
        ++n;
        if (n == 1)
            type_batch = ligne;
        else if (n == 2)
            DataModule1->dossierbatch = ligne;
        else if (n == 3)
            nom_batch_a_traiter = ligne;
    }
    f.close();
    nom_fichier_lancement_batch = argument;
    if (nom_batch_a_traiter.isEmpty())
        return;
    // A dot in the name marks a document; without one the name is a folder and is moved to
    // nom_repertoire_a_traiter.
    if (nom_batch_a_traiter.contains(QLatin1Char('.'))) {
        // The document keeps the case it was written in (file names are
        // case-sensitive here); its type is told by its real suffix.
        const QString suffixe = QFileInfo(nom_batch_a_traiter).suffix().toUpper();
        // Only the part after the last dot counts, in either case: "scan.v2.Pdf" gives "PDF". The
        // "JP" prefix takes in JPG and JPEG alike.
        const bool accepte = suffixe == QLatin1String("PDF") || suffixe == QLatin1String("TIF")
                             || suffixe == QLatin1String("TIFF") || suffixe == QLatin1String("BMP")
                             || suffixe.startsWith(QLatin1String("JP"));
        if (!accepte) {
            affiche_message(QStringLiteral("Mauvais type de fichier image\rFormats PDF, TIF, BMP, JPG autoriséss"),
                            true, 0);
            if (execution_sans_utilisateur_)
                echec_ouverture_sans_utilisateur(QStringLiteral("fichier de lancement refusé"));
            close();
        }
    } else {
        nom_repertoire_a_traiter = nom_batch_a_traiter;
        nom_batch_a_traiter.clear();
    }
}

// The first five digits of a version text, padded with zeros: 6.0.3 gives
// 60300, 6.0.2.2 gives 60220.
static double numero_version(const QString& version, const QString& zeros)
{
    int extra = 0;
    return evalue_expression(texte_largeur(nettoie_nombre(version, 0, extra) + zeros, 5));
}

// Returns true only when the user accepts the announcement. An empty list, an equal or older
// published version, a declined dialog or an unattended run gives false, and the start goes on.
bool TFmain::controle_version()
{
    bool resultat = false;
    if (list_internet.isEmpty())
        return resultat;
    int extra = 0;
    const QString p = nettoie_nombre(list_internet.first().trimmed(), 0, extra);
    // The two paddings differ in length without effect, since either one is enough to fill the
    // five characters kept.
    const double publiee = numero_version(p, QStringLiteral("0000000"));
    const double propre = numero_version(ExeInfo1.FileVersion, QStringLiteral("000000"));
    if (publiee > propre) {
        list_internet2.clear();
        const QString annonce = QStringLiteral("TALVANE ") + p + QStringLiteral(" disponible sur ") + site_editeur;
        if (taches_a_lancer.left(5).toUpper() != QLatin1String("TFOND")) {
            TOKapropos dlg(this);
            dlg.setObjectName(QStringLiteral("OKapropos"));
            dlg.cxLabel1->setText(annonce);
            const QString texte = list_internet.join(QLatin1Char('\n'));
            // The heading is added only when the text lacks one. The search stops before the
            // accented letter, so the word is found with or without its accent.
            dlg.cxmemo->setPlainText(texte.toUpper().contains(QLatin1String("NOUVEAUT"))
                                         ? texte
                                         : QStringLiteral("Nouveautés version ") + texte);
            if (dlg.exec() == 1) {
                if (!site_editeur.isEmpty())
                    ouvre_document(nullptr, QStringLiteral("Https://") + site_editeur, QString(), QString(), 1,
                                   false);
                resultat = true;
            }
        } else {
            // With nobody to answer, the announcement goes to both logs and the run continues.
            DataModule1->ecritev(annonce);
            DataModule1->ecriteverreur(annonce);
            DataModule1->ecriteverreur(QStringLiteral("Merci de mettre à jour TALVANE"));
        }
    }
    return resultat;
}

void TFmain::dxBarButton4Click()
{
    close();
}

// Fills an empty SIREN from the SIRET, whose first nine digits are the SIREN: "12345678900011"
// gives "123456789". A value already present is left alone.
void TFmain::controle_siren()
{
    Table* societe = DataModule1->UniTable_societe;
    if (!societe->active())
        societe->open();
    if (!societe->fieldByName(QStringLiteral("SIREN")).asString().trimmed().isEmpty())
        return;
    societe->edit();
    societe->fieldByName(QStringLiteral("SIREN")).set(societe->fieldByName(QStringLiteral("SIRET")).asString().left(9));
    if (!societe->post()) {
        DataModule1->ecriteverreur(societe->lastError());
        // A refused post leaves the row in edit, so it is cancelled to give the table back clean
        // to its next user.
        societe->cancel();
    }
}

void TFmain::closeEvent(QCloseEvent* event)
{
    if (tache_en_cours_) {
        // The scan-folder loop ends at its next pass and closes the window then.
        okfermer = true;
        fermeture_demandee_ = true;
        event->ignore();
        return;
    }
    if (!closed_) {
        // Set before FormClose, whose notice runs an event loop: a second close arriving there
        // must not run it again, and the probe of arret_sur_erreur stops when it sees this flag.
        closed_ = true;
        FormClose();
    }
    event->accept();
    // An unattended run ends with its window, even when a notice or a wait
    // window of its own is still up (it would otherwise go without a close
    // that ends the event loop, and the run would never end).
    if (mode_tache_de_fond)
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void TFmain::FormClose()
{
    QElapsedTimer fermeture;
    // The clock is started only when page timing is on.
    if (temps_pages_actifs())
        fermeture.start();
    okfermer = true;
    // The dossier is closed before the closing line is logged, so whatever its disconnection
    // writes to that log comes first.
    DataModule1->dossier_base_disconnect();
    DataModule1->ecritev(QStringLiteral("Fermeture TALVANE") + ExeInfo1.FileVersion);
    DataModule1->ecritev(QString());
    // An unattended run is not held by the notice: the error log it points
    // to is written, and the program ends at once.
    if (erreurs_signalees && !mode_tache_de_fond) {
        QMessageBox notice(QMessageBox::Critical, QStringLiteral("TALVANE"),
                           QStringLiteral("Voir les erreurs dans le fichier TALVANE ERREURS log"), QMessageBox::Ok,
                           this);
        notice.setObjectName(QStringLiteral("AdvTaskDialog1"));
        // The notice accepts itself after 4.5 seconds. Because it is the timer's context object, a
        // user who closes it sooner destroys it and the pending call is dropped.
        QTimer::singleShot(4500, Qt::PreciseTimer, &notice, &QMessageBox::accept);
        notice.exec();
    }
    note_temps_document(QStringLiteral("fermeture"), 0, secondes_depuis(fermeture), 1);
}
