/*
 * Drives the choice of a dossier location and of a database in it, over one named Qt SQL
 * connection shared with TDataModule1 and reached through the free functions here. The constructor
 * loads the user's settings, teste_connexion opens the connection as SQLite or MySQL according to
 * the address, and liste_bases then fills memdatabases. Outside testconnect mode the first page is
 * left only after a successful test, whether by button or by tab. Callers set testconnect after
 * construction and before showing, and read the result as 1 for accepted or 2 for cancelled.
 */
#include "UFconnection_database.h"
#include "ui_UFconnection_database.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "gridmodel.h"
#include "inifile.h"
#include "memtable.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

TFconnection_database* Fconnection_database = nullptr;

namespace {

const QString pilote_fichier = QStringLiteral("QSQLITE");
const QString pilote_serveur = QStringLiteral("QMYSQL");
const QString nom_sonde = QStringLiteral("X.db");

// Gives "/data/" for both "/data" and "/data/", so that a file name can be appended directly.
QString avec_separateur(const QString& dossier)
{
    return dossier.endsWith(QLatin1Char('/')) ? dossier : dossier + QLatin1Char('/');
}

QString texte_exception(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// A dossier name that becomes a file name: no separator, no "..", no control
// character.
bool nom_fichier_admis(const QString& nom)
{
    // Two dots are refused anywhere, so "a..b" fails too. An empty name passes: cree_base_fichier
    // tests for it separately.
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) || nom.contains(QStringLiteral(".."))
        || nom.trimmed() == QLatin1String("."))
        return false;
    for (const QChar c : nom) {
        // The category test adds the control characters from 0x80 to 0x9f, which the two
        // comparisons leave out.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The dossier file of `nom` in `dossier`, or an empty text when it would not
// lie directly inside that folder.
QString fichier_dans(const QString& dossier, const QString& nom)
{
    // Both paths are cleaned before they are compared. With "/data" and "abc" the result is
    // "/data/abc.db"; "../x" cleans to "/x.db", which no longer starts with "/data/", and "a/b"
    // leaves "a/b.db" with a separator in it, so both give an empty text.
    const QString base = avec_separateur(QDir::cleanPath(dossier));
    const QString chemin = QDir::cleanPath(base + nom + QStringLiteral(".db"));
    if (!chemin.startsWith(base) || chemin.mid(base.size()).contains(QLatin1Char('/')))
        return QString();
    return chemin;
}

// alerte stays true for errors and refusals; the success notices pass false.
void message(const QString& texte, bool alerte = true)
{
    affiche_message(texte, alerte, 0);
}

// ASCII letters only, as every case change of the program.
QString majuscules(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    }
    return r;
}

// Shows the wait cursor for the life of the object. Qt stacks override cursors, so each one set
// must be restored exactly once: pose_ makes an early relache() and the later destructor count as
// one.
class curseur_attente
{
public:
    curseur_attente() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~curseur_attente() { relache(); }
    void relache()
    {
        if (pose_) {
            QGuiApplication::restoreOverrideCursor();
            pose_ = false;
        }
    }

private:
    bool pose_ = true;
};

} // namespace

// Empty while DataModule1 does not exist. The parts are joined with nothing between them, so
// chemin_prog must already end with its separator.
QString fichier_ini_utilisateur()
{
    if (!DataModule1)
        return QString();
    return DataModule1->chemin_prog + DataModule1->fusername + QStringLiteral("TALVANE.INI");
}

// Surrounding spaces are ignored, so " 3306 " gives 3306; an empty text, "33x" or a number too
// large for an int raises. Whether the value is a possible port is not checked here.
int port_en_entier(const QString& texte)
{
    bool ok = false;
    const int valeur = texte.trimmed().toInt(&ok, 10);
    if (!ok)
        throw erreur_conversion(QLatin1Char('\'') + texte + QStringLiteral("' n'est pas une valeur entière valide"));
    return valeur;
}

// Returns the registered connection when its driver already matches, with whatever settings it
// last had, so callers set every one of them before opening.
QSqlDatabase connexion_serveur(const QString& pilote)
{
    const QString nom = TDataModule1::UniConnectionserveur;
    bool remplace = false;
    {
        // This handle must be gone before removeDatabase() below, since Qt expects no QSqlDatabase
        // object to refer to a connection being removed; the inner block ends its life. The false
        // argument keeps the lookup from opening the connection.
        const QSqlDatabase db = QSqlDatabase::database(nom, false);
        if (db.isValid() && db.driverName() == pilote)
            return db;
        remplace = QSqlDatabase::contains(nom);
    }
    if (remplace) {
        deconnecte_serveur();
        QSqlDatabase::removeDatabase(nom);
    }
    return QSqlDatabase::addDatabase(pilote, nom);
}

// The queries are closed before the connection they read from. The connection stays registered
// with its driver and settings, so it can be reopened; only connexion_serveur removes it.
void deconnecte_serveur()
{
    if (DataModule1) {
        DataModule1->UniQueryshowdatabases->close();
        DataModule1->UniSQLserveur->close();
    }
    if (!QSqlDatabase::contains(TDataModule1::UniConnectionserveur))
        return;
    QSqlDatabase db = QSqlDatabase::database(TDataModule1::UniConnectionserveur, false);
    if (db.isOpen())
        db.close();
}

// Only looks at the state: passing false keeps database() from opening a closed connection.
bool serveur_connecte()
{
    if (!QSqlDatabase::contains(TDataModule1::UniConnectionserveur))
        return false;
    return QSqlDatabase::database(TDataModule1::UniConnectionserveur, false).isOpen();
}

TFconnection_database::TFconnection_database(QWidget* parent)
    : QDialog(parent), ui(new Ui::TFconnection_database)
{
    ui->setupUi(this);
    cxPageControl1 = ui->cxPageControl1;
    cxTabSheet1 = ui->cxTabSheet1;
    cxTabSheet2 = ui->cxTabSheet2;
    adresse_serveur = ui->adresse_serveur;
    adresse_serveur_parcourir = ui->adresse_serveur_parcourir;
    port_serveur = ui->port_serveur;
    utilisateur_serveur = ui->utilisateur_serveur;
    mdp_serveur = ui->mdp_serveur;
    BitBtn3 = ui->BitBtn3;
    Labelserveur = ui->Labelserveur;
    cxGrid1 = ui->cxGrid1;
    cxGrid1Pied = ui->cxGrid1Pied;
    cxDBTextEdit1 = ui->cxDBTextEdit1;
    cxTextEdit1 = ui->cxTextEdit1;
    BitBtn6 = ui->BitBtn6;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;

    memdatabases = new MemTable({ColonneMem{QStringLiteral("databases"), QMetaType::QString, 150, QVariant(),
                                            QStringLiteral("Base(s) de données disponible(s)")}},
                                this);
    memdatabases->setObjectName(QStringLiteral("memdatabases"));
    memdatabases->open();
    modele = new DatasetModel(memdatabases, this);
    modele->setColumns({QStringLiteral("databases")}, {QStringLiteral("Base(s) de données disponible(s)")});
    modele->setReadOnly(true);
    cxGrid1->setModel(modele);
    modele->attachView(cxGrid1);
    // Both signals lead to montre_selection, so the name shown in cxDBTextEdit1 follows the
    // current row as well as changes to its content.
    connect(memdatabases, &Dataset::afterScroll, this, &TFconnection_database::montre_selection);
    connect(memdatabases, &Dataset::dataChanged, this, &TFconnection_database::montre_selection);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TFconnection_database::Timer1Timer);

    connect(BitBtn1, &QPushButton::clicked, this, &TFconnection_database::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFconnection_database::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFconnection_database::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
    connect(adresse_serveur_parcourir, &QToolButton::clicked, this, &TFconnection_database::parcourir);
    connect(cxPageControl1, &QTabWidget::currentChanged, this, &TFconnection_database::page_changee);

    // page_courante is already 0, so page_changee ignores the signal this may raise.
    cxPageControl1->setCurrentIndex(0);
    FormCreate();
    Timer1->start();
}

TFconnection_database::~TFconnection_database()
{
    // Another instance may have taken the global pointer meanwhile; it is cleared only when it
    // still designates this one.
    if (Fconnection_database == this)
        Fconnection_database = nullptr;
    // The list closes when it is destroyed, after the editors that show it.
    disconnect(memdatabases, nullptr, this, nullptr);
    delete ui;
}

// Runs inside the constructor and closes a server connection left open by earlier work, so
// creating this window is enough to end it. testconnect is reset here, which is why a caller can
// set it only after construction.
void TFconnection_database::FormCreate()
{
    if (serveur_connecte())
        deconnecte_serveur();
    parachange = false;
    lit_configuration();
    testconnect = false;
}

// Spontaneous events come from the window system, for example when a minimised window is restored;
// they must not run the setup again or move the focus.
void TFconnection_database::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Timer1Timer is called directly so that the buttons are right at once, without waiting for the
// first 300 ms tick. In testconnect mode the second page is removed from reach as well as its tab.
void TFconnection_database::FormShow()
{
    Timer1Timer();
    if (testconnect) {
        cxPageControl1->tabBar()->hide();
        cxPageControl1->setTabVisible(1, false);
    }
    if (cxPageControl1->currentIndex() == 0)
        adresse_serveur->setFocus();
}

// Escape and the window's close button arrive here; QDialog's own version would give 0 instead of
// the 2 that BitBtn2 gives.
void TFconnection_database::reject()
{
    done(2);
}

QString TFconnection_database::adresse() const
{
    return adresse_serveur->currentText();
}

QString TFconnection_database::memdatabasesdatabases() const
{
    if (!memdatabases->active() || memdatabases->isEmpty())
        return QString();
    return memdatabases->fieldByName(QStringLiteral("databases")).asString();
}

void TFconnection_database::montre_selection()
{
    cxDBTextEdit1->setText(memdatabasesdatabases());
}

// Fills the fields from the settings file, then keeps a copy of what they hold, which
// teste_connexion compares with later to know whether the user changed something.
void TFconnection_database::lit_configuration()
{
    const IniFile ini(fichier_ini_utilisateur());
    const QString& s = cles_ini::section_config;
    adresse_serveur->setEditText(ini.readString(s, cles_ini::adresse, QString()));
    strport = ini.readString(s, cles_ini::port);
    // A missing or blank port counts as 0 and so does not raise in port_en_entier.
    if (strport.trimmed().isEmpty())
        strport = QStringLiteral("0");
    try {
        port_serveur->setValue(port_en_entier(strport));
    } catch (const erreur_conversion& e) {
        // The keys after the port are not read.
        message(texte_exception(e));
        return;
    }
    if (adresse_serveur->currentText().trimmed().isEmpty())
        adresse_serveur->setEditText(QStringLiteral("à configuer"));
    utilisateur_serveur->setText(ini.readString(s, cles_ini::utilisateur));
    try {
        mdp_serveur->setText(decrypte_texte(ini.readString(s, cles_ini::mdp)));
    } catch (const erreur_crypto& e) {
        // An unreadable password leaves the field empty and the loading goes on, so the user can
        // type it again; the copy below then holds an empty password too.
        mdp_serveur->clear();
        message(texte_exception(e));
    }
    // Taken from the widgets and not from the file, so that the replacement text for a blank
    // address, or a port limited by the spin box, does not count as a change by the user.
    oldip = adresse_serveur->currentText();
    olduser = utilisateur_serveur->text();
    oldmdp = mdp_serveur->text();
    oldport = port_serveur->value();
}

void TFconnection_database::ecrit_configuration()
{
    // The password is stored encrypted or not at all.
    QString mdp_crypte;
    // Encryption comes first: when it fails, the function returns before the settings file is
    // touched.
    try {
        mdp_crypte = crypte_texte(mdp_serveur->text());
    } catch (const erreur_crypto& e) {
        message(texte_exception(e));
        return;
    }
    const QString fichier = fichier_ini_utilisateur();
    IniFile ini(fichier);
    const QString& s = cles_ini::section_config;
    // The chain stops at the first key that cannot be written, and save() is then not called;
    // either failure gives the same message with the file's name.
    const bool ok = ini.writeString(s, cles_ini::adresse, adresse())
                    && ini.writeString(s, cles_ini::port, QString::number(port_serveur->value()))
                    && ini.writeString(s, cles_ini::utilisateur, utilisateur_serveur->text())
                    && ini.writeString(s, cles_ini::mdp, mdp_crypte);
    if (!ok || !ini.save())
        message(QStringLiteral("Enregistrement impossible des paramêtres dans le fichier ") + fichier);
}

// Succeeds only when the connection opens and the list can be read. offre_defaut allows the
// question about saving the location as default; garde_ouverte leaves the connection open on
// success. After a failure it is closed in both cases.
bool TFconnection_database::teste_connexion(bool offre_defaut, bool garde_ouverte)
{
    Labelserveur->clear();
    // Once set, parachange stays set for later tests: a change first tried with BitBtn3, which
    // never asks, still brings the question when BitBtn1 runs the test.
    if (adresse() != oldip || utilisateur_serveur->text() != olduser || mdp_serveur->text() != oldmdp
        || port_serveur->value() != oldport)
        parachange = true;

    // Qt applies connection settings at the next open(), so the connection is closed before they
    // are replaced.
    if (serveur_connecte())
        deconnecte_serveur();

    QString lieu = adresse();
    const bool fichier = est_chemin_local(lieu);
    QSqlDatabase db;
    if (fichier) {
        lieu = avec_separateur(lieu);
        db = connexion_serveur(pilote_fichier);
        // The connection object may have served before, so every setting is given again, the
        // unused ones with their neutral values; -1 is Qt's default port.
        db.setHostName(QString());
        db.setUserName(QString());
        db.setPassword(QString());
        db.setPort(-1);
        db.setDatabaseName(lieu + nom_sonde);
        db.setConnectOptions(TDataModule1::options_fichier);
        // A folder has no port, user or password. The fields are emptied after the comparison
        // above, and these empty values are what ecrit_configuration stores if the user agrees.
        port_serveur->setValue(0);
        utilisateur_serveur->clear();
        mdp_serveur->clear();
    } else {
        db = connexion_serveur(pilote_serveur);
        db.setHostName(lieu);
        // No database is named: the login alone is tested, and liste_bases asks the server which
        // ones exist. The timeout further down is in seconds.
        db.setDatabaseName(QString());
        db.setPort(port_serveur->value());
        db.setUserName(utilisateur_serveur->text());
        db.setPassword(mdp_serveur->text());
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
    }

    curseur_attente attente;
    const bool connecte = db.open();
    // Lets go of the handle, so that the connection can later be replaced by connexion_serveur.
    db = QSqlDatabase();
    if (connecte) {
        // The normal cursor must be back before a message box waits for the user.
        attente.relache();
        message(fichier ? QStringLiteral("Chemin base de données monoposte ") + lieu + QStringLiteral(" OK.")
                        : QStringLiteral("Serveur ") + lieu + QStringLiteral(" connecté."),
                false);
        Labelserveur->setText(lieu);
        // An open connection whose list cannot be read falls through to the failure path below,
        // which closes it and returns false.
        if (liste_bases()) {
            if (!garde_ouverte)
                deconnecte_serveur();
            if (offre_defaut && parachange
                && question_oui_non(QStringLiteral("Paramêtrage connection serveur par defaut?")))
                ecrit_configuration();
            return true;
        }
    }
    attente.relache();
    deconnecte_serveur();
    message(fichier ? QStringLiteral("Connection chemin base de données monoposte impossible \r"
                                     "Demandez à l'administrateur les bons paramêtres de connection")
                    : QStringLiteral("Connection serveur base de données ") + lieu + QStringLiteral(" impossible ")
                          + QStringLiteral("\r")
                          + QStringLiteral("Demandez à l'administrateur les bons paramêtres de connection"));
    if (cxPageControl1->currentIndex() == 0)
        adresse_serveur->setFocus();
    return false;
}

// Rebuilds memdatabases for the address now in the field. For a server the connection must be open
// already; for a folder the files are read from disk and the connection is not used. Returns false
// when the list could not be opened, filled or queried.
bool TFconnection_database::liste_bases()
{
    memdatabases->close();
    memdatabases->emptyTable();
    if (!memdatabases->open())
        return false;
    // Holds back the attached views while rows are added; every path after this point reaches
    // enableControls().
    memdatabases->disableControls();
    bool ok = true;
    // ok turns false at the first append or post that fails, and the short-circuit then skips all
    // later ones.
    auto ajoute = [this, &ok](const QString& nom) {
        ok = ok && memdatabases->append();
        memdatabases->fieldByName(QStringLiteral("databases")).set(nom);
        ok = ok && memdatabases->post();
    };
    const QString lieu = adresse();
    if (est_chemin_local(lieu)) {
        // Dossier files keep the name they have on disk: on this system the
        // letter case of a file name matters, so it is the name that opens
        // the file again.
        const QDir dossier(avec_separateur(lieu));
        const QStringList fichiers =
            dossier.entryList({QStringLiteral("*.db")}, QDir::Files | QDir::Hidden | QDir::System,
                              QDir::Name | QDir::IgnoreCase);
        for (const QString& f : fichiers)
            ajoute(f.left(f.size() - 3));
    } else {
        Query* q = DataModule1->UniQueryshowdatabases;
        q->close();
        if (q->open()) {
            for (q->first(); !q->eof(); q->next()) {
                const QString nom = q->field(0).asString();
                const QString maj = majuscules(nom);
                // Leaves out the server's own databases, such as mysql, information_schema,
                // performance_schema and sys. The first two tests match anywhere in the name, so
                // "mysql_old" is skipped as well; SYS must match whole, so "system1" is kept.
                if (maj.contains(QStringLiteral("SQL")) || maj.contains(QStringLiteral("SCHEMA"))
                    || maj == QStringLiteral("SYS"))
                    continue;
                ajoute(nom);
            }
            q->close();
        } else {
            ok = false;
        }
    }
    memdatabases->enableControls();
    memdatabases->first();
    cxGrid1Pied->setText(QString::number(memdatabases->recordCount()));
    // Called directly so that the name is also cleared when the list turns out empty.
    montre_selection();
    return ok;
}

// Checks the name against the list from the last test, asks for confirmation, then reconnects,
// since the test made on leaving the first page closed the connection. The entry field is cleared
// on every outcome, refusals included.
bool TFconnection_database::cree_base_serveur(const QString& nom_saisi)
{
    const QString nom = nom_saisi.trimmed();
    bool resultat = false;
    if (nom.isEmpty()) {
        message(QStringLiteral("Rubrique nouvelle base de données non saisie"));
        cxTextEdit1->setFocus();
    } else if (memdatabases->locate(QStringLiteral("databases"), nom, LocateCaseInsensitive)) {
        message(QStringLiteral("Base de données déja existante."));
    } else if (question_oui_non(QStringLiteral("Confirmer la création de la base de donnée \r") + nom)) {
        deconnecte_serveur();
        QSqlDatabase db = connexion_serveur(pilote_serveur);
        db.setHostName(adresse());
        db.setDatabaseName(QString());
        db.setPort(port_serveur->value());
        db.setUserName(utilisateur_serveur->text());
        db.setPassword(mdp_serveur->text());
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
        const bool connecte = db.open();
        db = QSqlDatabase();
        bool cree = false;
        if (connecte) {
            // An identifier cannot be passed as a bound value, so it is quoted with backticks and
            // those inside it are doubled: a`b becomes `a``b`.
            QString identifiant = nom;
            identifiant.replace(QLatin1Char('`'), QStringLiteral("``"));
            DataModule1->UniSQLserveur->setSql(QStringLiteral("CREATE DATABASE IF NOT EXISTS `") + identifiant
                                               + QLatin1Char('`'));
            // The list is read again while the connection is still open, and only if the statement
            // succeeded.
            cree = DataModule1->UniSQLserveur->exec() && liste_bases();
        }
        deconnecte_serveur();
        // Success means that the name is in the list just read. Letter case is ignored because a
        // server may store database names in lower case.
        if (cree && memdatabases->locate(QStringLiteral("databases"), nom, LocateCaseInsensitive)) {
            message(QStringLiteral("Création base de données ") + nom + QStringLiteral(" effectuée"), false);
            resultat = true;
        } else {
            message(QStringLiteral("Erreur création Base de données.\rContactez l'administrateur"));
        }
    }
    cxTextEdit1->clear();
    return resultat;
}

// repertoire must be the folder shown in the address field, as BitBtn1Click passes it: the file is
// created in repertoire, but liste_bases looks in adresse().
bool TFconnection_database::cree_base_fichier(const QString& repertoire, const QString& nom_saisi)
{
    const QString nom = nom_saisi.trimmed();
    bool resultat = false;
    // Empty for a missing name as well as a refused one, so the missing name is tested first below
    // to get its own message.
    const QString chemin = nom.isEmpty() || !nom_fichier_admis(nom) ? QString() : fichier_dans(repertoire, nom);
    if (nom.isEmpty()) {
        message(QStringLiteral("Rubrique nouvelle base de données non saisie"));
        cxTextEdit1->setFocus();
    } else if (chemin.isEmpty()) {
        message(QStringLiteral("Nom de base de données refusé : / \\ .. et les caractères de contrôle sont "
                               "interdits dans un nom de dossier"));
        cxTextEdit1->setFocus();
    } else if (memdatabases->locate(QStringLiteral("databases"), nom, LocateCaseInsensitive)) {
        message(QStringLiteral("Base de données déja existante."));
    } else if (question_oui_non(QStringLiteral("Confirmer la création de la base de donnée \r") + nom)) {
        deconnecte_serveur();
        QSqlDatabase db = connexion_serveur(pilote_fichier);
        db.setHostName(QString());
        db.setUserName(QString());
        db.setPassword(QString());
        db.setPort(-1);
        db.setDatabaseName(chemin);
        db.setConnectOptions(TDataModule1::options_fichier);
        // No statement is run: opening the SQLite connection is what makes the file, and
        // liste_bases then has to find it on disk.
        const bool cree = db.open();
        db = QSqlDatabase();
        const bool liste = cree && liste_bases();
        deconnecte_serveur();
        if (liste && memdatabases->locate(QStringLiteral("databases"), nom, LocateCaseInsensitive)) {
            message(QStringLiteral("Création base de données ") + nom + QStringLiteral(" effectuée"), false);
            resultat = true;
        } else {
            message(QStringLiteral("Erreur création Base de données.\rContactez l'administrateur"));
        }
    }
    cxTextEdit1->clear();
    return resultat;
}

// In testconnect mode the window closes only on a good test, with the connection left open.
// Otherwise the first page moves on through aller_page; on the second, a typed name is created
// before accepting, and with no name typed the current row stands as the choice.
void TFconnection_database::BitBtn1Click()
{
    if (testconnect) {
        if (teste_connexion(true, true))
            done(1);
        return;
    }
    if (cxPageControl1->currentIndex() == 0) {
        aller_page(1);
        return;
    }
    if (!cxTextEdit1->text().isEmpty()) {
        const QString lieu = adresse();
        const bool cree = est_chemin_local(lieu) ? cree_base_fichier(avec_separateur(lieu), cxTextEdit1->text())
                                                 : cree_base_serveur(cxTextEdit1->text());
        if (cree)
            done(1);
        return;
    }
    done(1);
}

// Going back needs no test: page_changee only holds the change when page_courante is 0.
void TFconnection_database::BitBtn6Click()
{
    const int page = cxPageControl1->currentIndex();
    if (page > 0)
        cxPageControl1->setCurrentIndex(page - 1);
}

void TFconnection_database::BitBtn3Click()
{
    teste_connexion(false, false);
}

// The tested way to change page, used by BitBtn1 and, after a delay, by a click on a tab. When the
// test fails the page stays as it is.
void TFconnection_database::aller_page(int index)
{
    if (index == cxPageControl1->currentIndex())
        return;
    if (cxPageControl1->currentIndex() == 0 && !testconnect && !teste_connexion(true, false))
        return;
    // currentChanged is handled during setCurrentIndex, so the flag needs to be up only around
    // that call; without it page_changee would send the page back and start another test.
    changement_teste = true;
    cxPageControl1->setCurrentIndex(index);
    changement_teste = false;
}

void TFconnection_database::page_changee(int index)
{
    if (index == page_courante)
        return;
    if (page_courante == 0 && !testconnect && !changement_teste) {
        // The first page is left only for a location that answers: the
        // change waits for the test.
        {
            // With signals blocked, going back does not call this method again and page_courante
            // stays 0.
            const QSignalBlocker bloque(cxPageControl1);
            cxPageControl1->setCurrentIndex(0);
        }
        // The test opens message boxes, so it runs from the event loop once the tab widget has
        // finished its own change. Qt drops the call if the window is destroyed first.
        QTimer::singleShot(0, this, [this, index] { aller_page(index); });
        return;
    }
    page_courante = index;
    Timer1Timer();
}

// Sets the buttons from the current page and mode. It runs every 300 ms and also directly from
// FormShow and page_changee, so it must stay harmless when repeated.
void TFconnection_database::Timer1Timer()
{
    const int page = cxPageControl1->currentIndex();
    if (testconnect) {
        BitBtn1->setText(QStringLiteral("OK"));
        BitBtn6->setEnabled(false);
        BitBtn6->hide();
        cxPageControl1->tabBar()->hide();
        return;
    }
    BitBtn6->setEnabled(page > 0);
    if (page == 0) {
        BitBtn1->setEnabled(true);
        BitBtn1->setText(QStringLiteral("Suivant"));
    } else {
        BitBtn1->setText(QStringLiteral("OK"));
    }
}

void TFconnection_database::parcourir()
{
    const QString actuel = adresse();
    // Starts from the current address when that is an existing folder, otherwise from the home
    // folder.
    QFileDialog dlg(this, QStringLiteral("Chemin sqlite monoposte"),
                    est_chemin_local(actuel) && QFileInfo(actuel).isDir() ? actuel : QDir::homePath());
    dlg.setObjectName(QStringLiteral("choix_chemin"));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // Only fills in the address; nothing is tested until BitBtn1, BitBtn3 or a tab is used.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        adresse_serveur->setEditText(QDir::cleanPath(dlg.selectedFiles().first()));
}
