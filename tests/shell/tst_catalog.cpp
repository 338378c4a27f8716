// The dossier catalogue window, driven as a user would against a real
// catalogue file, dossier files in a folder and a real MariaDB server: the
// list and its visible-dossier filter, the choice, the command-line dossier,
// the name filter, navigation, removal, the rebuild from a folder and from a
// server, a new dossier through the connection window and the company form,
// the scan folder and printing.
#include "Ucatalog.h"
#include "UFconnection_database.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "inifile.h"
#include "fenetres_dossier.h"
#include "mariadb_test.h"
#include "memtable.h"
#include "programme_test.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// The names the grid shows, top to bottom.
QStringList noms_affiches(TFcatalog& c)
{
    // Read through the grid's model, so rows the filter leaves out do not appear and the order is
    // the one on screen. Column 1 is "Raison sociale"; column 0 holds the dossier's number and
    // column 2 its location.
    QStringList l;
    QAbstractItemModel* m = c.grille->model();
    for (int r = 0; r < m->rowCount(); ++r)
        l << m->index(r, 1).data().toString();
    return l;
}

// The row is relative to the list as filtered at that moment. With no current cell the index is
// invalid and the result is -1, so a comparison with 0 also proves that a row is selected.
int ligne_courante(TFcatalog& c)
{
    return c.grille->currentIndex().row();
}

// An action for the connection window: fills in the location and presses OK
// (or "Suivant").
std::function<void(QWidget*)> lieu(const QString& adresse, int port = 0, const QString& utilisateur = QString(),
                                   const QString& mdp = QString())
{
    // Captured by value: the action runs when the window appears, after the arguments of lieu()
    // are gone. A port of 0 and an empty user or password leave those fields of the window
    // untouched, so lieu(d) types a folder alone. A window of another class is left as it is, and
    // the answer sequence then shows the failure.
    return [=](QWidget* w) {
        auto* f = qobject_cast<TFconnection_database*>(w);
        if (!f)
            return;
        tape(f->adresse_serveur->lineEdit(), adresse);
        if (port > 0)
            tape(f->port_serveur, QString::number(port));
        if (!utilisateur.isEmpty())
            tape(f->utilisateur_serveur, utilisateur);
        if (!mdp.isEmpty())
            tape(f->mdp_serveur, mdp);
        clique_plus_tard(f->BitBtn1);
    };
}

// One catalogue row as the tests write it, with the password in clear; remplit() encrypts it. The
// order of the fields matters because the tests fill them by position: {"Martin", "srv.local",
// "compta", "sécret", 3307} is name, location, user, password, port.
struct Ligne {
    QString nom, lieu, utilisateur, mdp;
    int port = 0;
};

} // namespace

// Qt Test calls the private slots below in the order they are declared, and a slot ending in _data
// supplies the rows of the test of the same name; the helpers above the slots are not run as
// tests. The data module, the main window and the catalogue file live through the whole run. A
// test that depends on the catalogue's content therefore starts with remplit(), before it creates
// the window, while init() resets the filters and the settings file.
class TstCatalog : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp_;
    // Set in initTestCase() and kept without a trailing slash; a test that wants one in the
    // location adds it itself.
    QString dossiers_;
    serveur_mariadb serveur_{QStringLiteral("tst_catalog")};

    // The catalogue file, reached apart from the program's own connection.
    QSqlDatabase catalogue() const
    {
        // A connection name of its own keeps these reads and writes apart from the program's
        // connection, whose open or closed state the tests check. The connection is registered
        // once and then found again by name, since adding the same name twice would replace the
        // one in use. The path comes from DataModule1, which must exist by then.
        const QString nom = QStringLiteral("tst_catalogue");
        QSqlDatabase db = QSqlDatabase::contains(nom) ? QSqlDatabase::database(nom, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(DataModule1->chemin_commun + QStringLiteral("base_systeme.db"));
        if (!db.isOpen())
            db.open();
        return db;
    }

    // Replaces the whole catalogue with the given rows, inserted in list order. The QVERIFY2
    // checks return from this helper only: after a failure the calling test is marked failed but
    // runs on.
    void remplit(const QList<Ligne>& lignes)
    {
        QSqlQuery q(catalogue());
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM liste_dossiers2023")), qPrintable(q.lastError().text()));
        for (const Ligne& l : lignes) {
            // The column names do not tell their use here: RENS_03 holds the user, RENS_04 the
            // encrypted password and option01 the port. "database" is quoted because it is an SQL
            // keyword.
            q.prepare(QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\", RENS_03, RENS_04, "
                                     "option01) VALUES (?, ?, ?, ?, ?)"));
            q.addBindValue(l.nom);
            q.addBindValue(l.lieu);
            q.addBindValue(l.utilisateur);
            // An empty password is stored empty instead of being encrypted; lignes() makes the
            // same distinction when it reads the column back.
            q.addBindValue(l.mdp.isEmpty() ? QString() : crypte_texte(l.mdp));
            q.addBindValue(l.port);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    // The rows of the catalogue file: name|location|user|password|port, by name.
    QStringList lignes()
    {
        // The row {"Autre", "srv", "u", "pw", 3306} comes back as "Autre|srv|u|pw|3306", and a row
        // with only a name as "Martin||||0". If the query fails, its error text becomes the single
        // row, so that the comparison in the test prints the cause.
        QStringList out;
        QSqlQuery q(catalogue());
        if (!q.exec(QStringLiteral("SELECT RAISON_SOC, \"database\", RENS_03, RENS_04, option01 FROM "
                                   "liste_dossiers2023 ORDER BY RAISON_SOC")))
            return {q.lastError().text()};
        while (q.next()) {
            const QString mdp = q.value(3).toString();
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               mdp.isEmpty() ? QString() : decrypte_texte(mdp), q.value(4).toString()}
                       .join(QLatin1Char('|'));
        }
        return out;
    }

    static bool catalogue_ouvert()
    {
        // The second argument stops database() from opening the connection itself, which would
        // make the answer true through the question.
        return QSqlDatabase::database(TDataModule1::UniConnection_commun, false).isOpen();
    }

    QString ini() const { return fichier_ini_utilisateur(); }

    static QString unique(const QString& prefixe)
    {
        // A test with several data rows calls this once per row within the same temporary folder;
        // the random suffix keeps the files left by one row out of the next one's folder.
        return prefixe + QString::number(QRandomGenerator::global()->bounded(100000000));
    }

    // Creates an empty file, or empties an existing one; the destructor of f closes it. No content
    // is needed: the rebuild test expects such a file to be listed by its name alone.
    void fichier(const QString& chemin)
    {
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    // A failure here stops the run before the first test. The scripts are copied before the data
    // module is created on the same folder, and the data module exists before the main window. The
    // outcome of the server connection is not checked at this point, because only the rebuild from
    // a server asks for MariaDB; the other tests work with files.
    void initTestCase()
    {
        QVERIFY(copie_scripts(tmp_.path()));
        serveur_.connecte();
        DataModule1 = new TDataModule1(tmp_.path());
        Fmain = new TFmain({});
        QVERIFY(phrase_secrete_chargee());
        dossiers_ = tmp_.filePath(QStringLiteral("Dossiers"));
        QVERIFY(QDir().mkpath(dossiers_));
    }

    // The dossier and the server connection are closed while the data module still exists, then
    // the main window is deleted before the data module, the reverse of their creation.
    void cleanupTestCase()
    {
        serveur_.deconnecte();
        DataModule1->dossier_base_disconnect();
        deconnecte_serveur();
        delete Fmain;
        Fmain = nullptr;
        delete DataModule1;
        DataModule1 = nullptr;
    }

    // Runs before each test and before each of its data rows. Without it the visible list or the
    // command-line dossier set by one test would change what the next window shows. Removing the
    // settings file brings back "à configuer" and the program's own scan folder. The catalogue
    // rows are not reset here.
    void init()
    {
        Fmain->bases_visibles.clear();
        Fmain->base_a_lancer.clear();
        QFile::remove(ini());
    }

    // Also runs after a failed test, so a rebuild that stopped halfway does not leave its server
    // connection to the next one.
    void cleanup() { deconnecte_serveur(); }

    // Two windows are opened in turn on the same rows: the first is answered with a click and OK,
    // the second with a double click.
    void lists_the_catalogue_and_hands_back_the_chosen_dossier()
    {
        // The three rows cover a folder, a server with user, password and port, and a blank
        // location.
        remplit({{"DUPONT SA", dossiers_ + "/", "", "", 0},
                 {"Martin", "srv.local", "compta", "sécret", 3307},
                 {"Blanc", "", "", "", 0}});
        TFcatalog c;
        // Everything up to show() is checked on a window that has only been constructed: the
        // labels, the scan folder and the hidden tiles of the main window are already in place.
        QCOMPARE(c.windowTitle(), QStringLiteral("TALVANE"));
        QCOMPARE(c.Label2->text(), QStringLiteral("BIENVENUE SUR TALVANE ") + Fmain->ExeInfo1.FileVersion);
        QCOMPARE(c.Lserveur->text(), QStringLiteral("Serveur par défaut : à configuer"));
        QCOMPARE(c.Edit2->text(), DataModule1->chemin_scans);
        QCOMPARE(repertoire_scans, DataModule1->chemin_scans);
        QVERIFY(Fmain->dxTileControl1Group1->isHidden());
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QVERIFY(!catalogue_ouvert());  // only the memory copy stays

        QAbstractItemModel* m = c.grille->model();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID Ste"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Raison sociale"));
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Emplacement"));
        // The grid's model carries more columns than the user sees; only the first three may be
        // shown, whatever their number.
        for (int col = 3; col < m->columnCount(); ++col)
            QVERIFY(c.grille->isColumnHidden(col));
        // The rows come in the order they were inserted, not by name: "Blanc" is last.
        QCOMPARE(noms_affiches(c), (QStringList{"DUPONT SA", "Martin", "Blanc"}));
        QCOMPARE(m->index(0, 2).data().toString(), dossiers_ + "/");
        QCOMPARE(m->index(2, 2).data().toString(), DataModule1->chemin_dossiers);  // blank location
        QVERIFY(c.grille->isColumnHidden(3));
        capture(&c, QStringLiteral("catalogue"));

        // A click on Martin, then OK.
        const QRect cellule = c.grille->visualRect(m->index(1, 1));
        // The click goes to the viewport, because visualRect() gives viewport coordinates and that
        // is the widget which receives the grid's mouse events.
        QTest::mouseClick(c.grille->viewport(), Qt::LeftButton, Qt::NoModifier, cellule.center());
        QCOMPARE(ligne_courante(c), 1);
        clique(c.okbtn);
        QVERIFY(!c.isVisible());
        // The result is 1 when a dossier is chosen, whether by OK, a double click or the command
        // line, and 2 after Cancel or a plain close.
        QCOMPARE(c.result(), 1);
        QCOMPARE(c.ndossier, QStringLiteral("Martin"));
        QCOMPARE(c.nemplacement, QStringLiteral("srv.local"));
        QCOMPARE(c.nuser, QStringLiteral("compta"));
        // Handed back in clear, although remplit() stored it encrypted.
        QCOMPARE(c.nmdp, QStringLiteral("sécret"));
        QCOMPARE(c.nport, 3307);
        QVERIFY(!Fmain->dxTileControl1Group1->isHidden());  // tiles back

        // A double click on a row without location: the default folder.
        TFcatalog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect blanc = d.grille->visualRect(d.grille->model()->index(2, 1));
        // A double click is a press and release followed by a second press.
        QTest::mouseClick(d.grille->viewport(), Qt::LeftButton, Qt::NoModifier, blanc.center());
        QTest::mouseDClick(d.grille->viewport(), Qt::LeftButton, Qt::NoModifier, blanc.center());
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), 1);
        QCOMPARE(d.ndossier, QStringLiteral("Blanc"));
        // The default folder is not just displayed for a blank location: it is also what the
        // caller receives.
        QCOMPARE(d.nemplacement, DataModule1->chemin_dossiers);
        QCOMPARE(d.nport, 0);
        QCOMPARE(d.nmdp, QString());
    }

    void ok_on_an_empty_catalogue_keeps_the_window_open()
    {
        remplit({});
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // Done twice to show that the refusal leaves the window usable and that a second OK gives
        // the same message.
        for (int i = 0; i < 2; ++i) {
            // The answers are prepared before the click: a modal window runs its own event loop,
            // so the lines after the click may not be reached until it has been answered. finies()
            // is then polled, and ok() and bilan() give the verdict and its details.
            auto r = repond({{QStringLiteral("OK"), QStringLiteral("Aucun dossier sélectionné ou catalogue vide")}});
            clique(c.okbtn);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
            QVERIFY(c.isVisible());
        }
        QCOMPARE(c.ndossier, QString());
        clique(c.cancelbtn);
        QCOMPARE(c.result(), 2);
    }

    void a_password_that_cannot_be_decrypted_keeps_the_window_open()
    {
        // The password is left empty here and written by SQL just below, since remplit() would
        // encrypt any text given to it and so produce a value that can be decrypted.
        remplit({{"Martin", "srv.local", "compta", "", 3307}});
        {
            QSqlQuery q(catalogue());
            QVERIFY(q.exec(QStringLiteral("UPDATE liste_dossiers2023 SET RENS_04 = 'AAAAAAAAAAAAAAAAAAAAAA=='")));
        }
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        auto r = repond({{QStringLiteral("OK")}});
        clique(c.okbtn);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY(c.isVisible());
        // Name and password both stay empty, although the name of the row could be read: a refused
        // choice hands nothing back.
        QCOMPARE(c.ndossier, QString());
        QCOMPARE(c.nmdp, QString());
        c.close();
        QCOMPARE(c.result(), 2);
    }

    // A dossier is shown when its upper-cased name occurs anywhere in the visible list, not when
    // it equals an entry: "DUPONTSA" contains "DUPONT", so DUPONT is shown. A list that matches
    // nothing, such as "Blanc", hides nothing and leaves the maintenance controls in place, yet it
    // is still kept in its upper-cased form.
    void visible_dossier_list_data()
    {
        QTest::addColumn<QString>("visibles");
        QTest::addColumn<QStringList>("affiches");
        QTest::addColumn<bool>("reduit");  // maintenance controls hidden
        QTest::addColumn<QString>("garde");  // bases_visibles afterwards
        const QStringList tous{"DUPONT", "MARTIN", "Durand et fils"};
        QTest::newRow("none") << "" << tous << false << "";
        QTest::newRow("substring of the list") << "DUPONTSA" << QStringList{"DUPONT"} << true << "DUPONTSA";
        QTest::newRow("upper-cased and trimmed") << "  martin;durand et fils " << QStringList{"MARTIN", "Durand et fils"}
                                                 << true << "MARTIN;DURAND ET FILS";
        QTest::newRow("matches no dossier") << "Blanc" << tous << false << "BLANC";
    }
    void visible_dossier_list()
    {
        QFETCH(QString, visibles);
        QFETCH(bool, reduit);
        remplit({{"DUPONT", "", "", "", 0}, {"MARTIN", "", "", "", 0}, {"Durand et fils", "", "", "", 0}});
        // Set before the window is created, which turns it into the trimmed, upper-cased form
        // compared below.
        Fmain->bases_visibles = visibles;
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QTEST(noms_affiches(c), "affiches");
        QTEST(Fmain->bases_visibles, "garde");
        // The casts give the different widget classes one common type for the list. isHidden() is
        // compared with reduit in both directions, so the controls must also stay present when no
        // filter applies.
        for (QWidget* w : {static_cast<QWidget*>(c.SpeedButton2), static_cast<QWidget*>(c.AdvGlowButton7),
                           static_cast<QWidget*>(c.AdvGlowButton8), static_cast<QWidget*>(c.Panel3),
                           static_cast<QWidget*>(c.imprime)})
            QCOMPARE(w->isHidden(), reduit);
        QVERIFY(c.okbtn->isVisible());
        // The hidden rows are marked in the memory copy only.
        QCOMPARE(lignes().size(), 3);
        c.close();
    }

    // Only the exact name, letter case included, opens a dossier directly. In an import the same
    // name is ignored, so that the user picks the source.
    void command_line_dossier_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("import");
        QTest::addColumn<bool>("choisi");
        QTest::newRow("exact name") << "Dupont SA" << false << true;
        QTest::newRow("other letter case") << "DUPONT SA" << false << false;
        QTest::newRow("unknown") << "Inconnu" << false << false;
        QTest::newRow("import source") << "Dupont SA" << true << false;
    }
    void command_line_dossier()
    {
        QFETCH(QString, base);
        QFETCH(bool, import);
        QFETCH(bool, choisi);
        remplit({{"Martin", "", "", "", 0}, {"Dupont SA", dossiers_, "", "", 0}});
        Fmain->base_a_lancer = base;
        TFcatalog c;
        // Set between construction and show(), so the window can only take the import mode into
        // account from its display onwards.
        c.importons = import;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        if (import)
            QCOMPARE(c.Label2->text(), QStringLiteral("IMPORT PARAMETRES COMPTABLES"));
        if (choisi) {
            QTRY_VERIFY(!c.isVisible());
            QCOMPARE(c.result(), 1);
            QCOMPARE(c.ndossier, QStringLiteral("Dupont SA"));
            QCOMPARE(c.nemplacement, dossiers_);
        } else {
            // That the window stays open cannot be polled for, so a fixed time is left for a
            // choice that might come late.
            QTest::qWait(400);
            QVERIFY(c.isVisible());
            QCOMPARE(c.ndossier, QString());
            c.close();
        }
    }

    void name_filter()
    {
        remplit({{"Société Générale", "", "", "", 0},
                 {"SOCIETE X", "", "", "", 0},
                 {"Martin 50%", "", "", "", 0},
                 {"Martin_2", "", "", "", 0},
                 {"Martin", "", "", "", 0}});
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // What is typed, what the field shows afterwards (letters turned to upper case) and the
        // names expected in the grid.
        struct Cas {
            QString tape, affiche;
            QStringList noms;
        };
        // Letter case is ignored but accents count: "soc" finds both companies, "société" only the
        // accented one. "%" and "_" are plain characters: as a wildcard, "n_" would also match the
        // "n " in "Martin 50%", but only "Martin_2" is expected. Two blanks bring back all five
        // rows, although no name contains two blanks in a row, so a blank text means no filter.
        const QList<Cas> cas = {
            {"soc", "SOC", {"Société Générale", "SOCIETE X"}},
            {"société", "SOCIÉTÉ", {"Société Générale"}},
            {"50%", "50%", {"Martin 50%"}},
            {"n_", "N_", {"Martin_2"}},
            {"zz", "ZZ", {}},
            {"  ", "  ", {"Société Générale", "SOCIETE X", "Martin 50%", "Martin_2", "Martin"}},
        };
        for (const Cas& k : cas) {
            tape(c.Edit8, k.tape);
            QCOMPARE(c.Edit8->text(), k.affiche);
            // Polled because the list need not follow the typing at once. The cases share one
            // window, so each also checks that the former filter has been replaced.
            QTRY_COMPARE_WITH_TIMEOUT(noms_affiches(c), k.noms, 2000);
        }
        // OK takes the row shown under the cursor of the filtered list.
        tape(c.Edit8, QStringLiteral("martin_"));
        QTRY_COMPARE(noms_affiches(c), QStringList{"Martin_2"});
        clique(c.okbtn);
        QCOMPARE(c.result(), 1);
        QCOMPARE(c.ndossier, QStringLiteral("Martin_2"));
    }

    // Sixty rows, indexes 0 to 59, make the list longer than one page of the grid at the size set
    // below.
    void navigation_and_side_panel()
    {
        QList<Ligne> l;
        for (int i = 0; i < 60; ++i)
            l.append({QStringLiteral("Dossier %1").arg(i, 2, 10, QLatin1Char('0')), "", "", "", 0});
        remplit(l);
        TFcatalog c;
        c.resize(860, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QCOMPARE(ligne_courante(c), 0);
        // The buttons are, in the order pressed, last, previous, first and next: row 0 goes to 59,
        // 58, 0, then 1. The page moves that follow start from that row 1.
        clique(c.cxButton6);
        QCOMPARE(ligne_courante(c), 59);
        QTRY_VERIFY(c.grille->hasFocus());
        clique(c.AdvGlowButton9);
        QCOMPARE(ligne_courante(c), 58);
        clique(c.cxButton7);
        QCOMPARE(ligne_courante(c), 0);
        clique(c.AdvGlowButton10);
        QCOMPARE(ligne_courante(c), 1);

        // Lower half of the side panel: one page down; upper half: one page up.
        QTest::mouseClick(c.Panel11, Qt::LeftButton, Qt::NoModifier, QPoint(5, c.Panel11->height() - 5));
        // The number of rows in a page depends on font and row height, so the test asks only for a
        // move beyond row 5, then for a lower row after the click in the upper half.
        const int apres = ligne_courante(c);
        QVERIFY2(apres > 5, qPrintable(QString::number(apres)));
        QVERIFY(c.grille->hasFocus());
        QTest::mouseClick(c.Panel11, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(ligne_courante(c) < apres);
        c.close();
    }

    // Removal takes a dossier out of the list only; a real file is created so that its survival
    // can be checked.
    void removal_from_the_catalogue()
    {
        fichier(dossiers_ + QStringLiteral("/DUPONT ET FILS CONSTRUCTION.db"));
        remplit({{"DUPONT ET FILS CONSTRUCTION", dossiers_, "", "", 0}, {"Martin", "", "", "", 0}});
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const QString id = c.grille->model()->index(0, 0).data().toString();
        // The question shows number and name cut to 25 characters. With number 1, "1 - DUPONT ET
        // FILS CONSTRUCTION" becomes "1 - DUPONT ET FILS CONSTR": 4 characters of prefix and 21 of
        // the name.
        const QString libelle = (id + QStringLiteral(" - DUPONT ET FILS CONSTRUCTION")).left(25).trimmed();

        {   // "Non": nothing happens.
            auto r = repond({{QStringLiteral("Non"), QStringLiteral("Supprimer le dossier ") + libelle
                                                         + QStringLiteral(" du catalogue\rLes fichiers du dossier ne "
                                                                          "sont pas supprimés")}});
            clique(c.AdvGlowButton8);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QCOMPARE(lignes().size(), 2);
        {
            // Here only the beginning of the question is given, its full text being checked in the
            // "Non" case above.
            auto r = repond({{QStringLiteral("Oui"), QStringLiteral("Supprimer le dossier ") + libelle},
                             {QStringLiteral("OK"), QStringLiteral("Dossier supprimé du catalogue\rVous pourrez le "
                                                                   "retrouver en cliquant sur \"Rafraichir la liste "
                                                                   "des dossiers\"")}});
            clique(c.AdvGlowButton8);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(noms_affiches(c), QStringList{"Martin"});
        QCOMPARE(lignes(), QStringList{"Martin||||0"});
        QVERIFY(QFile::exists(dossiers_ + QStringLiteral("/DUPONT ET FILS CONSTRUCTION.db")));
        QVERIFY(!catalogue_ouvert());

        // Removed meanwhile by another workstation.
        QSqlQuery q(catalogue());
        // The window still lists Martin from its memory copy while the file is now empty. The
        // removal then finds no row to delete, tells the user so, and the grid drops Martin too.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM liste_dossiers2023")));
        {
            auto r = repond({{QStringLiteral("Oui")},
                             {QStringLiteral("OK"),
                              QStringLiteral("Dossier déja supprimé du catalogue par un autre utilisateur")}});
            clique(c.AdvGlowButton8);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(noms_affiches(c), QStringList());
        c.close();
    }

    // "<d>" stands for the folder, which the test names only when it runs. The recorded "DUPONT"
    // on srv is taken for the same dossier as Dupont.db despite the letter case: it receives the
    // file's name and folder and loses user, password and port. "Autre" has no file and remains
    // only when the former list is not cleared.
    void rebuild_from_a_folder_data()
    {
        QTest::addColumn<bool>("raz");
        QTest::addColumn<QStringList>("attendu");
        QTest::newRow("rows kept") << false
                                   << QStringList{"Autre|srv|u|pw|3306", "Dupont|<d>/|||0", "martin sa|<d>/|||0"};
        QTest::newRow("former list cleared") << true << QStringList{"Dupont|<d>/|||0", "martin sa|<d>/|||0"};
    }
    void rebuild_from_a_folder()
    {
        QFETCH(bool, raz);
        QFETCH(QStringList, attendu);
        const QString d = tmp_.filePath(unique(QStringLiteral("rebuild")));
        QVERIFY(QDir().mkpath(d));
        fichier(d + QStringLiteral("/Dupont.db"));
        fichier(d + QStringLiteral("/martin sa.db"));
        // Not a .db file, so it must not appear among the expected rows.
        fichier(d + QStringLiteral("/notes.txt"));
        remplit({{"DUPONT", "srv", "u", "pw", 3306}, {"Autre", "srv", "u", "pw", 3306}});
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // The windows in the order they must appear: confirmation, location, report on the folder,
        // default server, clearing of the former list. An entry without a button name is answered
        // by its action. The folder is typed without a final slash and comes back with one, in the
        // message as in the catalogue.
        auto r = repond({{QStringLiteral("Oui"), QStringLiteral("Voulez vous rafraichir la liste des dossiers du catalogue")},
                         {QString(), QStringLiteral("Adresse serveur base de données"), lieu(d)},
                         {QStringLiteral("OK"), QStringLiteral("Chemin base de données monoposte ") + d + QStringLiteral("/ OK.")},
                         {QStringLiteral("Non"), QStringLiteral("Paramêtrage connection serveur par defaut?")},
                         {raz ? QStringLiteral("Oui") : QStringLiteral("Non"),
                          QStringLiteral("RAZ liste antérieure des dossiers du catalogue")}});
        clique(c.SpeedButton2);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        // Testing the folder leaves this file behind.
        QVERIFY(QFile::exists(d + QStringLiteral("/X.db")));
        QStringList voulu;
        // Each text is copied because replace() changes it in place.
        for (QString a : attendu)
            voulu << a.replace(QStringLiteral("<d>"), d);
        QTRY_COMPARE(lignes(), voulu);  // no "X": the probe file is not a dossier
        // A rebuild from a folder must leave no server connection, and the program's catalogue
        // connection is closed again once the list is reloaded.
        QVERIFY(!serveur_connecte());
        QVERIFY(!catalogue_ouvert());
        QStringList grille = noms_affiches(c);
        grille.sort();
        QCOMPARE(grille.size(), voulu.size());
        c.close();
    }

    // Four databases are created: one already in the catalogue, one new, and two whose names mark
    // them as no dossier. The rebuild must update the first, add the second and pass over the
    // others along with the server's own schemas.
    void rebuild_from_the_server()
    {
        BESOIN_MARIADB(serveur_);
        // One random number serves all four names, so they do not clash with databases from
        // another run on the same server.
        const QString n = QString::number(QRandomGenerator::global()->bounded(100000000));
        const QString connu = QStringLiteral("fc_cat_") + n;
        const QString nouveau = QStringLiteral("fc_neuf_") + n;
        const QString systemes = QStringLiteral("fc_systemes_") + n;
        const QString kvo = QStringLiteral("kvo_") + n;
        for (const QString& b : {connu, nouveau, systemes, kvo}) {
            // cree_base() returns the error text, empty on success.
            const QString e = serveur_.cree_base(b);
            QVERIFY2(e.isEmpty(), qPrintable(e));
        }
        // The known dossier is recorded upper-cased, on an old server.
        remplit({{connu.toUpper(), "ancien", "x", "y", 1}});
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        auto r = repond({{QStringLiteral("Oui")},
                         {QString(), QString(), lieu(serveur_.hote, serveur_.port, serveur_.utilisateur, serveur_.mot_de_passe)},
                         {QStringLiteral("OK"), QStringLiteral("Serveur ") + serveur_.hote + QStringLiteral(" connecté.")},
                         {QStringLiteral("Non"), QStringLiteral("Paramêtrage connection serveur par defaut?")},
                         {QStringLiteral("Non"), QStringLiteral("RAZ liste antérieure des dossiers du catalogue")}});
        clique(c.SpeedButton2);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTRY_VERIFY(!serveur_connecte());
        const QString port = QString::number(serveur_.port);
        const QStringList l = lignes();
        const QString trace = l.join(QStringLiteral(" ; "));
        // The known dossier is matched whatever the letter case and keeps its recorded upper-cased
        // name, while "ancien", "x", "y" and port 1 give way to the server just connected.
        // contains() compares whole rows, so each field has to be right.
        QVERIFY2(l.contains(connu.toUpper() + "|" + serveur_.hote + "|" + serveur_.utilisateur + "|" + serveur_.mot_de_passe + "|" + port),
                 qPrintable(trace));
        QVERIFY2(l.contains(nouveau + "|" + serveur_.hote + "|" + serveur_.utilisateur + "|" + serveur_.mot_de_passe + "|" + port),
                 qPrintable(trace));
        // The "|" added to the name limits the test to whole names, so a dossier whose name merely
        // begins with "sys" would not be rejected.
        for (const QString& ecarte : {systemes, kvo, QStringLiteral("mysql"), QStringLiteral("sys"),
                                      QStringLiteral("information_schema"), QStringLiteral("performance_schema")})
            for (const QString& ligne : l)
                QVERIFY2(!ligne.startsWith(ecarte + "|", Qt::CaseInsensitive), qPrintable(ligne));
        // The password is stored encrypted.
        QSqlQuery q(catalogue());
        QVERIFY(q.exec(QStringLiteral("SELECT RENS_04 FROM liste_dossiers2023")));
        while (q.next())
            QVERIFY(q.value(0).toString() != serveur_.mot_de_passe);
        QVERIFY(noms_affiches(c).contains(nouveau));
        c.close();
    }

    // Both rows create the dossier file; they differ only in how the company form ends, and
    // therefore in whether the window closes with the new dossier as its choice.
    void new_dossier_file_through_the_company_form_data()
    {
        QTest::addColumn<bool>("valide");
        QTest::newRow("company form saved") << true;
        QTest::newRow("company form cancelled") << false;
    }
    void new_dossier_file_through_the_company_form()
    {
        QFETCH(bool, valide);
        const QString d = tmp_.filePath(unique(QStringLiteral("nouveaux")));
        QVERIFY(QDir().mkpath(d));
        const QString nom = valide ? QStringLiteral("Durand") : QStringLiteral("Lefebvre");
        remplit({{"Martin", "", "", "", 0}});
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // The connection window answers twice in this sequence: lieu() fills in the location
        // first, and this action then types the dossier's name on the next page.
        auto page2 = [nom](QWidget* w) {
            auto* f = qobject_cast<TFconnection_database*>(w);
            if (!f)
                return;
            tape(f->cxTextEdit1, nom);
            clique_plus_tard(f->BitBtn1);
        };
        // The form is recognised by its class name and its button by object name, so the test
        // needs nothing of the form's own type.
        auto fiche = [valide](QWidget* w) {
            if (QString::fromLatin1(w->metaObject()->className()) != QLatin1String("TFormsoc"))
                return;
            capture(w, QStringLiteral("catalogue_fiche_societe"));
            if (!valide) {
                // Queued so that the action returns before the form closes. With w as context the
                // call is dropped if the form is destroyed first.
                QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
                return;
            }
            // Forward through the pages up to the accounting page, whose
            // button saves.
            auto* suivant = w->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
            // Three presses go forward page by page; the fourth, below, is the one that saves.
            for (int i = 0; i < 3; ++i)
                clique(suivant);
            clique_plus_tard(suivant);
        };
        // Eight windows in a fixed order, from the location to the company form. "Non" to the
        // initialisation question leads on to the form.
        auto r = repond({{QString(), QString(), lieu(d)},
                         {QStringLiteral("OK"), QStringLiteral(" OK.")},
                         {QStringLiteral("Non"), QStringLiteral("Paramêtrage connection serveur par defaut?")},
                         {QString(), QString(), page2},
                         {QStringLiteral("Oui"), QStringLiteral("Confirmer la création de la base de donnée \r") + nom},
                         {QStringLiteral("OK"), QStringLiteral("Création base de données ") + nom + QStringLiteral(" effectuée")},
                         {QStringLiteral("Non"), QStringLiteral("INITIALISATION DOSSIER")},
                         {QString(), QString(), fiche}});
        clique(c.AdvGlowButton7);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY(QFile::exists(d + QLatin1Char('/') + nom + QStringLiteral(".db")));
        // Expected in both cases: cancelling the form does not undo the creation. The folder is
        // recorded here as typed, without the final slash that a rebuild adds.
        QVERIFY(lignes().contains(nom + "|" + d + "|||0"));  // recorded by the opening
        if (valide) {
            // Nobody presses OK: saving the form closes the catalogue window with the new dossier
            // as its choice.
            QTRY_VERIFY(!c.isVisible());
            QCOMPARE(c.result(), 1);
            QCOMPARE(c.ndossier, nom);
            QCOMPARE(c.nemplacement, d);
            QCOMPARE(c.nport, 0);
            QCOMPARE(c.nuser, QString());
            QCOMPARE(c.nmdp, QString());
            QCOMPARE(c.grille->currentIndex().data().toString().isEmpty(), false);
            QVERIFY(noms_affiches(c).contains(nom));
        } else {
            // Gives a late close the time to happen before the window is found still open.
            QTest::qWait(100);
            QVERIFY(c.isVisible());
            QCOMPARE(c.ndossier, QString());
            QCOMPARE(noms_affiches(c), QStringList{"Martin"});  // not reloaded
            c.close();
        }
        // Creating the dossier opened it in the shared data module, and cleanup() does not close
        // it.
        DataModule1->dossier_base_disconnect();
    }

    // The folder must agree in three places after each change: the field, repertoire_scans and the
    // settings file.
    void scan_folder_is_chosen_and_stored()
    {
        const QString scans = tmp_.filePath(QStringLiteral("Scans partagés"));
        QVERIFY(QDir().mkpath(scans));
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QVERIFY(c.Edit2->isReadOnly());
        auto r = repond({{QString(), QString(), [scans](QWidget* w) {
                              auto* dlg = qobject_cast<QFileDialog*>(w);
                              if (!dlg)
                                  return;
                              dlg->setDirectory(scans);
                              // accept() is protected in QFileDialog but public in QDialog, hence
                              // the cast; the call is virtual, so the file dialog's own version
                              // still runs. It is queued so that the action returns first.
                              QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
                          }}});
        clique(c.SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QTRY_COMPARE(c.Edit2->text(), scans);
        QCOMPARE(repertoire_scans, scans);
        QCOMPARE(IniFile(ini()).readString("Config", "Repertoire scans"), scans);

        clique(c.SpeedButton5);
        QCOMPARE(c.Edit2->text(), QString());
        QCOMPARE(repertoire_scans, QString());
        // Read afresh after the click. Clearing keeps the key with an empty value instead of
        // removing it: "<absent>" would come back only for a missing key.
        const IniFile vide(ini());
        QVERIFY(vide.hasKey("Config", "Repertoire scans"));
        QCOMPARE(vide.readString("Config", "Repertoire scans", "<absent>"), QString());
        c.close();
    }

    // An address key that is present but empty gives a label without a name, whereas a missing key
    // gives "à configuer". A scan folder of one character, be it "x" or a blank, is not accepted,
    // and the program's own folder takes its place.
    void connection_settings_are_read_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("scans");    // "<prog>": the program's scan folder
        QTest::addColumn<QString>("serveur");  // Lserveur
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("mdp");
        // Encrypted with the program's own function, as the window decrypts what it reads; the
        // accent checks that the text survives the passage through UTF-8.
        const QByteArray mdp = crypte_texte(QStringLiteral("mot dé passe")).toUtf8();
        QTest::newRow("no file") << QByteArray() << "<prog>" << "Serveur par défaut : à configuer" << 0 << "";
        QTest::newRow("full") << QByteArray("[Config]\nAdresse serveur=10.0.0.2\nport serveur=3307\n"
                                            "utilisateur serveur=compta\nmdp serveur=" + mdp +
                                            "\nRepertoire scans=/srv/scans\n")
                              << "/srv/scans" << "Serveur par défaut : 10.0.0.2" << 3307 << "mot dé passe";
        QTest::newRow("blank address") << QByteArray("[Config]\nAdresse serveur=\nRepertoire scans=x\n") << "<prog>"
                                       << "Serveur par défaut : " << 0 << "";
        QTest::newRow("scan folder of one blank") << QByteArray("[Config]\nRepertoire scans= \n") << "<prog>"
                                                  << "Serveur par défaut : à configuer" << 0 << "";
    }
    void connection_settings_are_read()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, scans);
        // Empty content means no file at all, init() having removed it. Otherwise f goes out of
        // scope at the end of the block, which writes and closes the file before the window reads
        // it.
        if (!contenu.isEmpty()) {
            QFile f(ini());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenu);
        }
        if (scans == QLatin1String("<prog>"))
            scans = DataModule1->chemin_scans;
        // The window is not shown: the settings are read during construction.
        TFcatalog c;
        QCOMPARE(c.Edit2->text(), scans);
        QCOMPARE(repertoire_scans, scans);
        QTEST(c.Lserveur->text(), "serveur");
        QTEST(c.xport_serveur, "port");
        QTEST(c.xmdp_serveur, "mdp");
    }

    void the_list_is_printed()
    {
        QList<Ligne> l;
        // Seventy rows are enough to run over one landscape A4 page, which the page count below
        // confirms.
        for (int i = 0; i < 70; ++i)
            l.append({QStringLiteral("Société %1").arg(i, 2, 10, QLatin1Char('0')), "", "", "", 0});
        remplit(l);
        TFcatalog c;
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const QString pdf = tmp_.filePath(QStringLiteral("liste.pdf"));
        QPrinter imprimante(QPrinter::HighResolution);
        imprimante.setOutputFormat(QPrinter::PdfFormat);
        imprimante.setOutputFileName(pdf);
        imprimante.setPageSize(QPageSize(QPageSize::A4));
        c.imprime_liste(&imprimante);
        // The printer was given only a paper size, so the landscape orientation comes from
        // imprime_liste().
        QVERIFY(imprimante.pageLayout().orientation() == QPageLayout::Landscape);
        QVERIFY(QFile::exists(pdf));

        QProcess texte;
        // The final "-" sends the text to standard output, and "-layout" keeps the parts of a
        // printed line together, which the searches for whole phrases rely on.
        texte.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!texte.waitForStarted())
            QFAIL("pdftotext (poppler-utils) is needed to read the printed list back");
        QVERIFY(texte.waitForFinished());
        const QString t = QString::fromUtf8(texte.readAllStandardOutput());
        // The title is printed on each page, so its count is the number of pages. arg() replaces
        // both "%1" in the footer text: with three pages the last one must read "Page 3 / 3". The
        // first and last companies, 00 and 69, show that no end of the list is lost.
        const int pages = t.count(QStringLiteral("Liste des dossiers"));
        QVERIFY2(pages >= 2, qPrintable(t.left(400)));
        QVERIFY(t.contains(QStringLiteral("Société 00")));
        QVERIFY(t.contains(QStringLiteral("Société 69")));
        QVERIFY(t.contains(QStringLiteral("Page 1 / %1").arg(pages)));
        QVERIFY(t.contains(QStringLiteral("Page %1 / %1").arg(pages)));
        QVERIFY(t.contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        QVERIFY(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d")).match(t).hasMatch());

        // The command opens a preview of the same pages.
        auto r = repond({{QString(), QString(), [](QWidget* w) {
                              if (qobject_cast<QPrintPreviewDialog*>(w))
                                  QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
                          }}});
        clique(c.imprime);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        // One window only: the command opens the preview and no message besides.
        QVERIFY(r->textes.size() == 1);
        c.close();
    }
};

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so the moc output has to be included after it.
QTEST_MAIN(TstCatalog)
#include "tst_catalog.moc"
