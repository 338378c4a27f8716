/*
 * Shows the catalogue of dossiers in a grid and returns the chosen one through ndossier,
 * nemplacement, nuser, nmdp and nport, ending with code 1, or with 2 when the user gives up. The
 * grid works on a memory copy: charge_catalogue reads the catalogue table into mem_liste_dossiers
 * and closes the connection, and navigation, filter, printing and choice use that copy alone.
 * Deleting a row and refreshing from the server open the catalogue again, change it, close it with
 * ferme_catalogue and reload the copy. The helpers of the unnamed namespace throw when a data
 * operation fails, so their callers catch, close the connection and show the text.
 */
#include "Ucatalog.h"
#include "Uokoption.h"
#include "ui_Ucatalog.h"

#include "UFconnection_database.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Uformsoc.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "gridmodel.h"
#include "inifile.h"
#include "memtable.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <memory>

TFcatalog* Fcatalog = nullptr;

namespace {

// The columns of the catalogue table, in its order.
const QStringList colonnes_catalogue = {
    QStringLiteral("ID_SOC"),   QStringLiteral("RAISON_SOC"), QStringLiteral("database"),
    QStringLiteral("date_creation"), QStringLiteral("date_modification"), QStringLiteral("utilisateur"),
    QStringLiteral("cree_par"), QStringLiteral("option01"),   QStringLiteral("option02"),
    QStringLiteral("option03"), QStringLiteral("option04"),   QStringLiteral("RENS_01"),
    QStringLiteral("RENS_02"),  QStringLiteral("RENS_03"),    QStringLiteral("RENS_04")};

// These names must cover colonnes_catalogue, because charge_catalogue sets the memory fields by
// those names. Emplacement is not listed: the constructor adds it as a calculated field.
QVector<ColonneMem> colonnes_memoire()
{
    auto texte = [](const char* nom, int largeur, const QString& libelle = QString()) {
        return ColonneMem{QString::fromLatin1(nom), QMetaType::QString, largeur, QVariant(), libelle};
    };
    auto entier = [](const char* nom, const QString& libelle = QString()) {
        return ColonneMem{QString::fromLatin1(nom), QMetaType::Int, 0, QVariant(), libelle};
    };
    return {entier("ID_SOC", QStringLiteral("ID Ste")),
            texte("RAISON_SOC", 150, QStringLiteral("Raison sociale")),
            texte("database", 150),
            texte("date_creation", 20),
            texte("date_modification", 20),
            texte("utilisateur", 10),
            texte("cree_par", 10),
            entier("option01"),
            entier("option02"),
            entier("option03"),
            entier("option04"),
            texte("RENS_01", 150),
            texte("RENS_02", 150),
            texte("RENS_03", 150),
            texte("RENS_04", 150)};
}

// ASCII letters only, as every case change of the program.
QString majuscules(const QString& s)
{
    // The codes of a-z lie 32 above A-Z: 'b' (98) becomes 'B' (66). Accented letters fall outside
    // the range and stay, so "Société" gives "SOCIéTé"; compare two names only after passing both
    // through here.
    QString r = s;
    for (QChar& c : r) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    }
    return r;
}

void message(const QString& texte, bool alerte = true)
{
    affiche_message(texte, alerte, 0);
}

// Turns the boolean result of a dataset call into an exception, so that a chain of calls stops at
// the first failure. Call it straight after the operation, while lastError() still belongs to it.
void verifie(bool ok, const Dataset* ds)
{
    if (!ok)
        throw erreur_donnees(ds->lastError());
}

void poste(Dataset* ds)
{
    if (!ds->post()) {
        // The error text is read before cancel(), which could replace it. The cancel drops the
        // refused row, so the dataset is not left in edit when the exception reaches the caller.
        const QString raison = ds->lastError();
        ds->cancel();
        throw erreur_donnees(raison);
    }
}

// The catalogue connection for one operation. A connection that was opened
// before is reopened on the same file; only a first opening goes through the
// data module's creation of the catalogue tables.
void ouvre_catalogue()
{
    // The false argument asks Qt for the connection without opening it, so the state tested below
    // is the real one. A non-empty database name is what tells a connection opened earlier from
    // one that was never set up.
    QSqlDatabase db = QSqlDatabase::database(TDataModule1::UniConnection_commun, false);
    if (db.isValid() && db.isOpen())
        return;
    if (db.isValid() && !db.databaseName().isEmpty()) {
        if (!db.open())
            throw erreur_donnees(db.lastError().text());
        return;
    }
    // Gives up the local handle before the data module sets the connection up: Qt complains when a
    // connection is removed or replaced while a copy of it is still held.
    db = QSqlDatabase();
    DataModule1->coummun_base_connect();
}

// The catalogue table, open on its connection.
Table* table_catalogue()
{
    // A table still open from an earlier call is closed first, so that open() reads the current
    // rows. The caller must end with ferme_catalogue, on its error path too.
    ouvre_catalogue();
    Table* t = DataModule1->UniTable_liste_dossiers;
    if (t->active())
        t->close();
    verifie(t->open(), t);
    return t;
}

void ferme_catalogue()
{
    // Also runs from the catch blocks, where the table may not have been opened at all. The table
    // is closed before the connection it reads from.
    DataModule1->UniTable_liste_dossiers->close();
    DataModule1->commun_base_disconnect();
}

QString texte_exception(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Copies the form's widgets into the members, builds the memory table with its model and timers,
// connects the signals and calls FormCreate last, since that writes into the labels and edits. The
// grid stays empty until the window is shown.
TFcatalog::TFcatalog(QWidget* parent) : QDialog(parent), ui(new Ui::TFcatalog)
{
    ui->setupUi(this);
    grille = ui->grille;
    okbtn = ui->okbtn;
    cancelbtn = ui->cancelbtn;
    AdvGlowButton7 = ui->AdvGlowButton7;
    AdvGlowButton8 = ui->AdvGlowButton8;
    SpeedButton2 = ui->SpeedButton2;
    imprime = ui->imprime;
    cxButton7 = ui->cxButton7;
    AdvGlowButton9 = ui->AdvGlowButton9;
    AdvGlowButton10 = ui->AdvGlowButton10;
    cxButton6 = ui->cxButton6;
    Panel11 = ui->Panel11;
    panelfiltre = ui->panelfiltre;
    Edit8 = ui->Edit8;
    Panel3 = ui->Panel3;
    Edit2 = ui->Edit2;
    SpeedButton3 = ui->SpeedButton3;
    SpeedButton5 = ui->SpeedButton5;
    Label2 = ui->Label2;
    Lserveur = ui->Lserveur;

    cxButton7->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    AdvGlowButton9->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    AdvGlowButton10->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    cxButton6->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));

    mem_liste_dossiers = new MemTable(colonnes_memoire(), this);
    mem_liste_dossiers->setObjectName(QStringLiteral("mem_liste_dossiers"));
    mem_liste_dossiers->addCalculatedField(QStringLiteral("Emplacement"));
    mem_liste_dossiers->onCalcFields = [](Dataset& ds) {
        // A blank location means the default dossiers folder, so the grid shows that folder
        // instead of nothing. Only this calculated field gets the substitute; the field "database"
        // keeps its blank, and okbtnClick tests that raw value.
        const QString lieu = ds.fieldByName(QStringLiteral("database")).asString();
        ds.fieldByName(QStringLiteral("Emplacement"))
            .set((lieu.trimmed().isEmpty() ? DataModule1->chemin_dossiers : lieu).left(150));
    };
    mem_liste_dossiers->open();

    modele = new DatasetModel(mem_liste_dossiers, this);
    modele->setColumns({QStringLiteral("ID_SOC"), QStringLiteral("RAISON_SOC"), QStringLiteral("Emplacement"),
                        QStringLiteral("date_creation"), QStringLiteral("date_modification"),
                        QStringLiteral("utilisateur")},
                       {QStringLiteral("ID Ste"), QStringLiteral("Raison sociale"), QStringLiteral("Emplacement"),
                        QStringLiteral("date_creation"), QStringLiteral("date_modification"),
                        QStringLiteral("utilisateur")});
    modele->setReadOnly(true);
    grille->setModel(modele);
    modele->attachView(grille);
    // Hides date_creation, date_modification and utilisateur, which are columns 3 to 5 of the list
    // given to setColumns. A change in that list's order must be followed here.
    for (int c = 3; c < 6; ++c)
        grille->setColumnHidden(c, true);
    grille->horizontalHeader()->resizeSection(0, 70);
    grille->horizontalHeader()->resizeSection(1, 260);

    // Starting a single-shot timer that is already running begins its delay again, so the filter
    // is applied 100 ms after the last keystroke and not once per letter.
    timerfilterlib = new QTimer(this);
    timerfilterlib->setObjectName(QStringLiteral("timerfilterlib"));
    timerfilterlib->setInterval(100);
    timerfilterlib->setSingleShot(true);
    Timerlance = new QTimer(this);
    Timerlance->setObjectName(QStringLiteral("Timerlance"));
    Timerlance->setInterval(100);
    Timerlance->setSingleShot(true);

    connect(okbtn, &QPushButton::clicked, this, &TFcatalog::okbtnClick);
    connect(cancelbtn, &QPushButton::clicked, this, [this] { done(2); });
    // A double click presses the OK button instead of calling its slot, so it has no effect while
    // the button is disabled.
    connect(grille, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            okbtn->click();
    });
    connect(AdvGlowButton7, &QPushButton::clicked, this, &TFcatalog::AdvGlowButton7Click);
    connect(AdvGlowButton8, &QPushButton::clicked, this, &TFcatalog::AdvGlowButton8Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFcatalog::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFcatalog::SpeedButton3Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFcatalog::SpeedButton5Click);
    connect(imprime, &QPushButton::clicked, this, &TFcatalog::imprimeClick);
    // The navigation buttons share this helper, which takes the Dataset move as a member pointer.
    // The focus goes back to the grid so that the keyboard keeps acting on the rows.
    auto va = [this](bool (Dataset::*mouvement)()) {
        (mem_liste_dossiers->*mouvement)();
        grille->setFocus();
    };
    connect(cxButton7, &QPushButton::clicked, this, [va] { va(&Dataset::first); });
    connect(AdvGlowButton9, &QPushButton::clicked, this, [va] { va(&Dataset::prior); });
    connect(AdvGlowButton10, &QPushButton::clicked, this, [va] { va(&Dataset::next); });
    connect(cxButton6, &QPushButton::clicked, this, [va] { va(&Dataset::last); });
    // textEdited fires for typing only, not for setText(), so Edit8Change can rewrite the text in
    // capitals without calling itself again.
    connect(Edit8, &QLineEdit::textEdited, this, &TFcatalog::Edit8Change);
    connect(timerfilterlib, &QTimer::timeout, this, &TFcatalog::timerfilterlibTimer);
    connect(Timerlance, &QTimer::timeout, this, &TFcatalog::TimerlanceTimer);
    Panel11->installEventFilter(this);

    FormCreate();
}

TFcatalog::~TFcatalog()
{
    if (Fcatalog == this)
        Fcatalog = nullptr;
    delete ui;
}

void TFcatalog::FormCreate()
{
    // Emptied here because okbtnClick reads the current row only while both are empty; a value put
    // in them after construction takes precedence over the grid.
    ndossier.clear();
    nemplacement.clear();
    const QString version = Fmain ? Fmain->ExeInfo1.FileVersion : QStringLiteral(TALVANE_VERSION);
    Label2->setText(QStringLiteral("BIENVENUE SUR TALVANE ") + version);
    lit_parametres_connexion();
    // Reset during construction, so a caller that wants the import title must set it afterwards
    // and before the window is shown.
    importons = false;
    // Paired with voiemenu(true) in done(), which must therefore be reached however the window
    // ends.
    if (Fmain)
        Fmain->voiemenu(false);
}

void TFcatalog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not reload the catalogue or start the automatic launch a second time.
    if (!event->spontaneous())
        FormShow();
}

void TFcatalog::FormShow()
{
    // Loading comes first: the timer started below looks for the requested dossier among the
    // loaded rows.
    charge_catalogue();
    if (importons) {
        Label2->setText(QStringLiteral("IMPORT PARAMETRES COMPTABLES"));
    } else if (Fmain && !Fmain->base_a_lancer.isEmpty()) {
        Timerlance->start();
    } else if (Fmain && Fmain->taches_a_lancer.left(5).toUpper() == QLatin1String("TFOND")) {
        // An unattended run names its dossier: without base= nobody is there
        // to choose one.
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Tache de fond sans dossier : base= absent de la ligne de commande"));
        // Put off until the event loop runs. exec() enters its loop after showing the dialog, so a
        // done() called from within the show event would have no loop to end.
        QTimer::singleShot(0, this, [this] { done(2); });
    }
}

void TFcatalog::done(int r)
{
    if (Fmain)
        Fmain->voiemenu(true);
    QDialog::done(r);
}

// Escape and the window's close button arrive here. They give 2, like the cancel button, instead
// of Qt's usual 0.
void TFcatalog::reject()
{
    done(2);
}

// Rebuilds the memory copy in three steps: copy the catalogue rows, keep the visible dossiers when
// a list of them is given, then apply the name filter again. If reading fails, the user gets the
// error and the rows copied so far remain, without the last two steps.
void TFcatalog::charge_catalogue()
{
    MemTable* m = mem_liste_dossiers;
    // Keeps the grid from following each row while the table is emptied and refilled. Each way out
    // of this method has to enable the controls again.
    m->disableControls();
    // The name filter is set again on the new rows at the end.
    m->setFilter(QString());
    m->close();
    m->emptyTable();
    m->open();
    try {
        Table* t = table_catalogue();
        for (t->first(); !t->eof(); t->next()) {
            verifie(m->append(), m);
            for (const QString& c : colonnes_catalogue) {
                // A column that the catalogue table does not have is passed over, and the memory
                // field is simply left unset.
                const Field f = t->fieldByName(c);
                if (f.isValid())
                    m->fieldByName(c).set(f.value());
            }
            poste(m);
        }
        // The connection is released here; what follows changes only the memory copy, so marking
        // and removing rows below does not touch the catalogue.
        ferme_catalogue();
    } catch (const std::exception& e) {
        ferme_catalogue();
        m->enableControls();
        message(texte_exception(e));
        return;
    }

    int visibles = 0;
    if (Fmain && !Fmain->bases_visibles.trimmed().isEmpty()) {
        // The list is put in capitals in Fmain itself, and a row passes when its name in capitals
        // occurs in it. With the list "ALPHA;BETA" the row "Beta" is counted as visible and
        // "Gamma" is marked KO in cree_par.
        Fmain->bases_visibles = majuscules(Fmain->bases_visibles.trimmed());
        const QString& liste = Fmain->bases_visibles;
        for (m->first(); !m->eof(); m->next()) {
            if (!liste.contains(majuscules(m->fieldByName(QStringLiteral("RAISON_SOC")).asString()))) {
                m->edit();
                m->fieldByName(QStringLiteral("cree_par")).set(QStringLiteral("KO"));
                m->post();
            } else {
                ++visibles;
            }
        }
    }
    // Rows are taken out only when at least one name matched. With no match visibles is 0, and
    // both the rows and the buttons stay as they were.
    if (visibles > 0) {
        m->first();
        while (!m->eof()) {
            // After a removal the cursor is expected on the following row, so next() is called
            // only for a row that is kept; calling it in both cases would skip rows. Stopping when
            // remove() fails prevents an endless loop on the same row.
            if (m->fieldByName(QStringLiteral("cree_par")).asString() == QLatin1String("KO")) {
                if (!m->remove())
                    break;
            } else {
                m->next();
            }
        }
        // With a restricted list, the commands to refresh, create, delete and print go, as does
        // the panel Panel3.
        for (QWidget* w : {static_cast<QWidget*>(SpeedButton2), static_cast<QWidget*>(AdvGlowButton7),
                           static_cast<QWidget*>(AdvGlowButton8), static_cast<QWidget*>(Panel3),
                           static_cast<QWidget*>(imprime)})
            w->hide();
    }
    m->enableControls();
    // Called once the controls are enabled again, because applique_filtre disables and enables
    // them itself. The move to the first row comes last, as the filter changes which row that is.
    applique_filtre();
    m->first();
}

// An unattended run: every answer the window would wait for ends it.
static bool sans_utilisateur()
{
    return Fmain && Fmain->taches_a_lancer.left(5).toUpper() == QLatin1String("TFOND");
}

// Takes the current row as the choice, unless ndossier or nemplacement is already filled, and
// closes with 1. A refusal leaves the window open for another try, except in an unattended run,
// which ends with 2.
void TFcatalog::okbtnClick()
{
    MemTable* m = mem_liste_dossiers;
    QString emplacement_choisi = nemplacement;
    if ((ndossier + nemplacement).isEmpty() && !m->isEmpty()) {
        QString mdp;
        try {
            // Decrypted before any result field is written: if it fails, ndossier and nemplacement
            // are still empty and the next click reads the grid again.
            mdp = decrypte_texte(m->fieldByName(QStringLiteral("RENS_04")).asString());
        } catch (const erreur_crypto& e) {
            message(texte_exception(e));
            if (sans_utilisateur())
                done(2);
            return;
        }
        ndossier = m->fieldByName(QStringLiteral("RAISON_SOC")).asString();
        emplacement_choisi = m->fieldByName(QStringLiteral("database")).asString();
        nuser = m->fieldByName(QStringLiteral("RENS_03")).asString();
        nmdp = mdp;
        nport = m->fieldByName(QStringLiteral("option01")).asInteger();
        // A blank location is the default dossiers folder, as the grid shows.
        nemplacement = emplacement_choisi.trimmed().isEmpty() && !ndossier.trimmed().isEmpty()
                           ? DataModule1->chemin_dossiers
                           : emplacement_choisi;
    }
    // Tests the location as stored, not nemplacement, which may already hold the default folder.
    // Both fields are emptied again so that a later click does not mistake leftovers for a choice.
    if ((ndossier + emplacement_choisi).trimmed().isEmpty()) {
        ndossier.clear();
        nemplacement.clear();
        message(QStringLiteral("Aucun dossier sélectionné ou catalogue vide"));
        if (sans_utilisateur())
            done(2);
        return;
    }
    done(1);
}

void TFcatalog::TimerlanceTimer()
{
    Timerlance->stop();
    if (!Fmain || Fmain->base_a_lancer.isEmpty())
        return;
    // The locate makes the requested dossier the current row, and the click then follows the same
    // path as a user's choice, decryption included. In an attended run a dossier that is not found
    // simply leaves the window open.
    if (mem_liste_dossiers->locate(QStringLiteral("RAISON_SOC"), Fmain->base_a_lancer)) {
        okbtn->click();
    } else if (Fmain->taches_a_lancer.left(5).toUpper() == QLatin1String("TFOND")) {
        // Nobody is there to choose another dossier: the unattended run ends.
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Dossier ") + Fmain->base_a_lancer
                                       + QStringLiteral(" absent du catalogue"));
        done(2);
    }
}

void TFcatalog::Edit8Change(const QString& texte)
{
    const QString maj = texte.toUpper();
    if (maj != texte) {
        // setText() sends the cursor to the end, so its position is saved and put back; otherwise
        // a letter typed in the middle of the text would throw the user to the end.
        const int curseur = Edit8->cursorPosition();
        Edit8->setText(maj);
        Edit8->setCursorPosition(curseur);
    }
    timerfilterlib->start();
}

void TFcatalog::timerfilterlibTimer()
{
    timerfilterlib->stop();
    filtre = Edit8->text().trimmed();
    applique_filtre();
    mem_liste_dossiers->first();
}

// The name filter: the rows whose name contains the typed text, without
// regard to case (accented letters included). The test is made here and the
// table is filtered on the matching rows, so the typed text never reaches
// the SQL text.
void TFcatalog::applique_filtre()
{
    MemTable* m = mem_liste_dossiers;
    // The old filter is lifted first, since the loop below must see the whole table and not just
    // the rows of the previous search. Empty text stops here, which shows all rows.
    m->setFilter(QString());
    if (filtre.isEmpty())
        return;
    QStringList marques;
    QVariantMap valeurs;
    m->disableControls();
    for (m->first(); !m->eof(); m->next()) {
        if (!m->fieldByName(QStringLiteral("RAISON_SOC")).asString().contains(filtre, Qt::CaseInsensitive))
            continue;
        // Each matching row gives one placeholder and one bound key. Two matches with keys 3 and 8
        // give the markers :r0 and :r1, the values r0 = 3 and r1 = 8, and a filter that ends in
        // "IN (:r0, :r1)".
        const QString nom = QStringLiteral("r%1").arg(marques.size());
        marques << QLatin1Char(':') + nom;
        valeurs.insert(nom, m->fieldByName(MemTable::cle_enregistrement).value());
    }
    m->enableControls();
    // Without a match there is nothing to put between the brackets, so a condition that is false
    // for each row empties the grid.
    m->setFilter(marques.isEmpty() ? QStringLiteral("0 = 1")
                                   : MemTable::cle_enregistrement + QStringLiteral(" IN (")
                                         + marques.join(QStringLiteral(", ")) + QLatin1Char(')'),
                 valeurs);
}

// Creates a dossier and chooses it at once: the connection dialog gives the location, the data
// module connects to it, and the company form fills it in. Giving up at either dialog returns to
// the catalogue with nothing chosen.
void TFcatalog::AdvGlowButton7Click()
{
    auto connexion = std::make_unique<TFconnection_database>(this);
    // The global pointer is set only while the dialog runs, because the object belongs to the
    // unique_ptr and dies with it.
    Fconnection_database = connexion.get();
    const int resultat = connexion->exec();
    Fconnection_database = nullptr;
    if (resultat != 1)
        return;

    // The answers are copied out of the dialog's widgets here because the dialog is destroyed a
    // few lines below, before they are used.
    const QString nom = connexion->memdatabasesdatabases();
    const QString lieu = connexion->adresse();
    const int port = connexion->port_serveur->value();
    const QString utilisateur = connexion->utilisateur_serveur->text();
    const QString mdp = connexion->mdp_serveur->text();
    connexion.reset();

    if (!DataModule1->dossier_base_connect(nom, lieu, port, utilisateur, mdp))
        return;

    auto societe = std::make_unique<TFormsoc>(this);
    Formsoc = societe.get();
    societe->creation = true;
    const int fiche = societe->exec();
    if (fiche != 1) {
        // The global is cleared before the return destroys the form, so it is not left pointing at
        // a deleted object.
        Formsoc = nullptr;
        return;
    }
    charge_catalogue();
    mem_liste_dossiers->locate(QStringLiteral("RAISON_SOC"), nom, LocateCaseInsensitive);
    Formsoc = nullptr;
    societe.reset();
    // The result is filled from the connection answers and not from the grid row, so okbtnClick
    // and its decryption are not needed here.
    ndossier = nom;
    nemplacement = lieu;
    nuser = utilisateur;
    nmdp = mdp;
    nport = port;
    done(1);
}

void TFcatalog::AdvGlowButton8Click()
{
    MemTable* m = mem_liste_dossiers;
    if (m->isEmpty())
        return;
    // Number and name are kept before the question and searched together afterwards. A row whose
    // number or name has since changed in the catalogue is therefore not found, and not deleted.
    const QVariant id = m->fieldByName(QStringLiteral("ID_SOC")).value();
    const QString nom = m->fieldByName(QStringLiteral("RAISON_SOC")).asString();
    // Cut to 25 characters to keep the question short: for number 12 the prefix "12 - " takes 5 of
    // them and leaves 20 for the name.
    const QString libelle = (m->fieldByName(QStringLiteral("ID_SOC")).asString() + QStringLiteral(" - ") + nom)
                                .left(25)
                                .trimmed();
    if (!question_oui_non(QStringLiteral("Supprimer le dossier ") + libelle + QStringLiteral(" du catalogue")
                         + QStringLiteral("\r") + QStringLiteral("Les fichiers du dossier ne sont pas supprimés")))
        return;

    bool supprime = false;
    try {
        Table* t = table_catalogue();
        if (t->locate({QStringLiteral("ID_SOC"), QStringLiteral("RAISON_SOC")}, {id, nom})) {
            verifie(t->remove(), t);
            supprime = true;
        }
        // Closed before the message is shown, so the catalogue is not held open while the user
        // reads it.
        ferme_catalogue();
    } catch (const std::exception& e) {
        ferme_catalogue();
        message(texte_exception(e));
        charge_catalogue();
        return;
    }
    if (supprime)
        message(QStringLiteral("Dossier supprimé du catalogue\rVous pourrez le retrouver en cliquant sur ")
                    + QStringLiteral("\"Rafraichir la liste des dossiers\""),
                false);
    else
        message(QStringLiteral("Dossier déja supprimé du catalogue par un autre utilisateur"));
    charge_catalogue();
}

void TFcatalog::SpeedButton2Click()
{
    lit_parametres_connexion();
    if (!question_oui_non(QStringLiteral("Voulez vous rafraichir la liste des dossiers du catalogue")))
        return;
    auto connexion = std::make_unique<TFconnection_database>(this);
    Fconnection_database = connexion.get();
    connexion->setWindowTitle(QStringLiteral("Rafraichir la liste dossiers du serveur"));
    connexion->testconnect = true;
    const int resultat = connexion->exec();
    // The server connection must really be open, as the refresh reads from it; it stays open until
    // deconnecte_serveur below.
    if (resultat == 1 && serveur_connecte()) {
        // Emptying is optional. Without it the refresh updates the rows it recognises and adds the
        // others, so dossiers that are no longer on the server stay listed.
        if (question_oui_non(QStringLiteral("RAZ liste antérieure des dossiers du catalogue"))) {
            try {
                ouvre_catalogue();
                Table* t = DataModule1->UniTable_liste_dossiers;
                // The table is emptied while closed, hence ouvre_catalogue here instead of
                // table_catalogue, which would open it. A failure is shown, and the refresh still
                // goes on with the rows that are there.
                t->close();
                verifie(t->emptyTable(), t);
                ferme_catalogue();
            } catch (const std::exception& e) {
                ferme_catalogue();
                message(texte_exception(e));
            }
        }
        rafraichit_catalogue();
        deconnecte_serveur();
        // Read again before the reload, so that the fields and the label show the settings now in
        // the ini file.
        lit_parametres_connexion();
        charge_catalogue();
    }
    Fconnection_database = nullptr;
}

// Brings the catalogue in line with what the connection offers: the databases of a server, or the
// .db files lying beside the opened SQLite file. A known name is edited and an unknown one
// appended, so repeating the refresh does not duplicate rows.
void TFcatalog::rafraichit_catalogue()
{
    try {
        Table* t = table_catalogue();
        const QSqlDatabase serveur = QSqlDatabase::database(TDataModule1::UniConnectionserveur, false);
        if (majuscules(serveur.driverName()) != QLatin1String("QSQLITE")) {
            const QString adresse = serveur.hostName();
            const QString utilisateur = serveur.userName();
            const QString mdp_crypte = crypte_texte(serveur.password());
            // Qt answers -1 when no port was set; it is stored as 0.
            const int port = std::max(0, serveur.port());
            Query* q = DataModule1->UniQueryshowdatabases;
            q->close();
            q->setSql(QString());
            q->setSql(QStringLiteral("SHOW DATABASES"));
            verifie(q->open(), q);
            // The names are gathered and the query closed before the catalogue is written, so the
            // loop below depends on no open result.
            QStringList noms;
            for (q->first(); !q->eof(); q->next())
                noms << q->field(0).asString();
            q->close();
            for (const QString& nom : std::as_const(noms)) {
                const QString maj = majuscules(nom);
                // Leaves out the server's own databases: "mysql" is caught by SQL and
                // "information_schema" by SCHEMA. The test looks anywhere in the name, not just at
                // its start.
                if (maj.contains(QStringLiteral("SQL")) || maj.contains(QStringLiteral("SYS"))
                    || maj.contains(QStringLiteral("SCHEMA")) || maj.contains(QStringLiteral("KVO_")))
                    continue;
                if (t->locate(QStringLiteral("RAISON_SOC"), maj, LocateCaseInsensitive)) {
                    verifie(t->edit(), t);
                } else {
                    verifie(t->append(), t);
                    t->fieldByName(QStringLiteral("RAISON_SOC")).set(nom);
                }
                // Location, user, password and port are rewritten for known rows as well, so a
                // changed server or password reaches them all through one refresh. The password is
                // stored encrypted, and okbtnClick decrypts it.
                t->fieldByName(QStringLiteral("database")).set(adresse);
                t->fieldByName(QStringLiteral("RENS_03")).set(utilisateur);
                t->fieldByName(QStringLiteral("RENS_04")).set(mdp_crypte);
                t->fieldByName(QStringLiteral("option01")).set(port);
                poste(t);
            }
        } else {
            // From "/srv/compta/x.db" this takes "/srv/compta", then adds the slash; the folder in
            // that form goes into the field "database" of each row.
            QString dossier = QFileInfo(serveur.databaseName()).absolutePath();
            if (!dossier.endsWith(QLatin1Char('/')))
                dossier += QLatin1Char('/');
            const QStringList fichiers =
                QDir(dossier).entryList({QStringLiteral("*.db")}, QDir::Files | QDir::Hidden | QDir::System,
                                        QDir::Name | QDir::IgnoreCase);
            for (const QString& f : fichiers) {
                // The dossier keeps the file's own name: on this system the
                // letter case of a file name matters, and it is the name that
                // opens the file again.
                const QString nom = f.left(f.size() - 3);
                if (majuscules(nom) == QLatin1String("X"))
                    continue;  // the probe file of the connection test
                if (t->locate(QStringLiteral("RAISON_SOC"), majuscules(nom), LocateCaseInsensitive)) {
                    verifie(t->edit(), t);
                    // The search ignores case, so the row found may be spelled otherwise, such as
                    // "ALPHA" for the file "Alpha.db". It then takes the file's spelling.
                    if (t->fieldByName(QStringLiteral("RAISON_SOC")).asString() != nom)
                        t->fieldByName(QStringLiteral("RAISON_SOC")).set(nom);
                } else {
                    verifie(t->append(), t);
                    t->fieldByName(QStringLiteral("RAISON_SOC")).set(nom);
                }
                t->fieldByName(QStringLiteral("database")).set(dossier);
                // A dossier kept in a file has no server login, so user, password and port are
                // cleared, also on a row that had them from an earlier server refresh.
                t->fieldByName(QStringLiteral("RENS_03")).set(QString());
                t->fieldByName(QStringLiteral("RENS_04")).set(QString());
                t->fieldByName(QStringLiteral("option01")).set(0);
                poste(t);
            }
        }
    } catch (const std::exception& e) {
        // The rows already recorded stay.
        ferme_catalogue();
        message(texte_exception(e));
        return;
    }
    ferme_catalogue();
}

void TFcatalog::lit_parametres_connexion()
{
    // All the fields are reset first because the method can stop halfway: after an unreadable
    // port, the user and password are left empty and not at their previous values.
    xadresse_serveur.clear();
    xutilisateur_serveur.clear();
    xmdp_serveur.clear();
    xstrport = QStringLiteral("0");
    xport_serveur = 0;
    const IniFile ini(fichier_ini_utilisateur());
    const QString& s = cles_ini::section_config;
    // The default text stands in only for a missing key. A key that is present but blank gives an
    // empty address.
    xadresse_serveur = ini.readString(s, cles_ini::adresse, QStringLiteral("à configuer"));
    if (xadresse_serveur.trimmed().isEmpty())
        xadresse_serveur.clear();
    xstrport = ini.readString(s, cles_ini::port, QStringLiteral("0"));
    if (xstrport.trimmed().isEmpty())
        xstrport = QStringLiteral("0");
    try {
        xport_serveur = port_en_entier(xstrport);
    } catch (const erreur_conversion& e) {
        // The keys after the port are not read.
        message(texte_exception(e));
        return;
    }
    xutilisateur_serveur = ini.readString(s, cles_ini::utilisateur);
    try {
        xmdp_serveur = decrypte_texte(ini.readString(s, cles_ini::mdp));
    } catch (const erreur_crypto& e) {
        // A password that cannot be decrypted is reported and left empty, and the remaining
        // settings are still read.
        xmdp_serveur.clear();
        message(texte_exception(e));
    }
    QString scans = ini.readString(s, cles_ini::repertoire_scans);
    // A path shorter than two characters counts as not set, so an empty value or a lone "/" gives
    // the default scans folder.
    if (scans.trimmed().size() < 2)
        scans = DataModule1->chemin_scans;
    Edit2->setText(scans);
    repertoire_scans = Edit2->text();
    Lserveur->setText(QStringLiteral("Serveur par défaut : ") + xadresse_serveur);
}

void TFcatalog::ecrit_repertoire_scans()
{
    repertoire_scans = Edit2->text();
    const QString fichier = fichier_ini_utilisateur();
    IniFile ini(fichier);
    // writeString() changes the settings held by the object and save() puts them in the file; a
    // failure of either one gives the message.
    if (!ini.writeString(cles_ini::section_config, cles_ini::repertoire_scans, Edit2->text()) || !ini.save())
        message(QStringLiteral("Enregistrement impossible des paramêtres dans le fichier ") + fichier);
}

void TFcatalog::SpeedButton3Click()
{
    const QString actuel = Edit2->text();
    // The chooser opens on the current folder only if that still exists; otherwise the starting
    // place is left to Qt.
    QFileDialog dlg(this, QStringLiteral("Emplacement par défaut SCANS"),
                    !actuel.isEmpty() && QFileInfo(actuel).isDir() ? actuel : QString());
    dlg.setObjectName(QStringLiteral("choix_repertoire_scans"));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    Edit2->setText(QDir::cleanPath(dlg.selectedFiles().first()));
    ecrit_repertoire_scans();
}

void TFcatalog::SpeedButton5Click()
{
    // Stores an empty path. The edit stays blank for now, and the next lit_parametres_connexion
    // replaces the blank with the default folder.
    Edit2->clear();
    ecrit_repertoire_scans();
}

bool TFcatalog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel11 && event->type() == QEvent::MouseButtonPress) {
        const auto* souris = static_cast<QMouseEvent*>(event);
        // The upper half of the panel pages up and the lower half pages down: with a height of 40,
        // a click at y = 12 goes up and one at y = 20 goes down. Returning true keeps the click
        // from going further.
        page_grille(souris->position().y() < Panel11->height() / 2.0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// One Page Up or Page Down key press sent to the grid.
void TFcatalog::page_grille(bool vers_le_haut)
{
    grille->setFocus();
    const int touche = vers_le_haut ? Qt::Key_PageUp : Qt::Key_PageDown;
    // sendEvent() delivers at once and does not take ownership, so the events can live on the
    // stack; postEvent() would need them on the heap.
    QKeyEvent bas(QEvent::KeyPress, touche, Qt::NoModifier);
    QApplication::sendEvent(grille, &bas);
    QApplication::processEvents();
    QKeyEvent haut(QEvent::KeyRelease, touche, Qt::NoModifier);
    QApplication::sendEvent(grille, &haut);
}

void TFcatalog::imprimeClick()
{
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setPageOrientation(QPageLayout::Landscape);
    imprimante.setDocName(QStringLiteral("Liste des dossiers"));
    QPrintPreviewDialog apercu(&imprimante, this);
    apercu.setObjectName(QStringLiteral("apercu_impression"));
    apercu.setWindowTitle(QStringLiteral("Liste des dossiers"));
    // The preview asks for the pages through this signal and can do so repeatedly, for instance
    // after a change of page layout, so imprime_liste must be repeatable and leave the grid on its
    // row.
    connect(&apercu, &QPrintPreviewDialog::paintRequested, this, &TFcatalog::imprime_liste);
    apercu.exec();
}

void TFcatalog::imprime_liste(QPrinter* printer)
{
    printer->setPageOrientation(QPageLayout::Landscape);
    MemTable* m = mem_liste_dossiers;
    struct Ligne {
        QString id, nom, lieu;
    };
    QVector<Ligne> lignes;
    // The rows are copied first and the drawing works on the copy. The loop moves the table's
    // cursor, so the current row is noted and restored; a negative number means there was none.
    // The name filter still applies, so the list printed is the one on screen.
    const int garde = m->recNo();
    m->disableControls();
    for (m->first(); !m->eof(); m->next())
        lignes.append({m->fieldByName(QStringLiteral("ID_SOC")).asString(),
                       m->fieldByName(QStringLiteral("RAISON_SOC")).asString(),
                       m->fieldByName(QStringLiteral("Emplacement")).asString()});
    if (garde >= 0)
        m->moveTo(garde);
    m->enableControls();

    QPainter p(printer);
    // The painter is inactive when the printer could not be started, and there is then no page to
    // measure or draw on.
    if (!p.isActive())
        return;
    const QRect page = p.viewport();
    QFont police(QStringLiteral("DejaVu Sans"), 10);
    QFont titre = police;
    titre.setPointSize(16);
    titre.setBold(true);
    QFont entete = police;
    entete.setBold(true);
    p.setFont(police);
    // Heights come from the font set on the painter at that moment, so each setFont() must stay
    // ahead of its measurement. A row is one and a half times the font height.
    const int hauteur = p.fontMetrics().height() * 3 / 2;
    const int marge = page.width() / 30;
    const QRect zone = page.adjusted(marge, marge, -marge, -marge);
    p.setFont(titre);
    const int haut_titre = p.fontMetrics().height() * 2;
    const int haut_pied = hauteur * 2;
    // What is left after title, footer and heading is divided into rows: (4000 - 300 - 200 - 100)
    // / 100 gives 34. Then 70 rows need (70 + 33) / 34 = 3 pages. The minimum of 1 avoids a
    // division by zero on a tiny page, and an empty list still prints one page with its headings.
    const int par_page = std::max(1, (zone.height() - haut_titre - haut_pied - hauteur) / hauteur);
    const int pages = std::max<int>(1, (lignes.size() + par_page - 1) / par_page);
    const int c1 = zone.left();
    const int c2 = zone.left() + zone.width() / 10;
    const int c3 = zone.left() + zone.width() / 2;
    // Taken once before the loop, so that all the pages carry the same time.
    const QString imprime_le = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));

    for (int n = 0; n < pages; ++n) {
        // The printer starts on a first page of its own, so a new one is asked for only from the
        // second onwards.
        if (n > 0)
            printer->newPage();
        int y = zone.top();
        p.setFont(titre);
        p.drawText(QRect(zone.left(), y, zone.width(), haut_titre), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("Liste des dossiers"));
        y += haut_titre;
        p.setFont(entete);
        p.drawText(QRect(c1, y, c2 - c1, hauteur), Qt::AlignVCenter, QStringLiteral("ID Ste"));
        p.drawText(QRect(c2, y, c3 - c2, hauteur), Qt::AlignVCenter, QStringLiteral("Raison sociale"));
        p.drawText(QRect(c3, y, zone.right() - c3, hauteur), Qt::AlignVCenter, QStringLiteral("Emplacement"));
        y += hauteur;
        p.drawLine(zone.left(), y, zone.right(), y);
        p.setFont(police);
        // With 34 rows per page, the third page (n = 2) starts at row 68 and stops at the size of
        // the list, so 70 rows leave two there.
        for (int i = n * par_page; i < std::min<int>(lignes.size(), (n + 1) * par_page); ++i) {
            const Ligne& l = lignes[i];
            p.drawText(QRect(c1, y, c2 - c1, hauteur), Qt::AlignVCenter, l.id);
            p.drawText(QRect(c2, y, c3 - c2, hauteur), Qt::AlignVCenter,
                       p.fontMetrics().elidedText(l.nom, Qt::ElideRight, c3 - c2 - marge / 4));
            // A long path is shortened in the middle, which keeps both its start and its last
            // folder readable; names are cut at the end.
            p.drawText(QRect(c3, y, zone.right() - c3, hauteur), Qt::AlignVCenter,
                       p.fontMetrics().elidedText(l.lieu, Qt::ElideMiddle, zone.right() - c3));
            y += hauteur;
        }
        // The footer is placed from the bottom of the zone and not after the last row, so it sits
        // at the same height on a half-empty page. haut_pied reserved two row heights for it.
        const int pied = zone.bottom() - hauteur;
        p.drawLine(zone.left(), pied, zone.right(), pied);
        p.drawText(QRect(zone.left(), pied, zone.width() / 2, hauteur), Qt::AlignLeft | Qt::AlignVCenter, imprime_le);
        p.drawText(QRect(zone.left() + zone.width() / 2, pied, zone.width() / 2, hauteur),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 / %2").arg(n + 1).arg(pages));
    }
}
