// The connection window, driven as a user would: a folder of dossier files
// and a real MariaDB server as locations, the two pages, the refresh mode,
// the per-user settings file and the creation of databases and files.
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

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Lists the "databases" column by walking the window's own table from first to last, so the
// window's current record moves during the loop. The record number is saved beforehand and put
// back afterwards, because callers go on to check the selected name: without that, cxDBTextEdit1
// could no longer be compared with "Dupont" right after a call. A negative record number is taken
// as no position to return to.
QStringList liste(TFconnection_database& f)
{
    QStringList l;
    MemTable* m = f.memdatabases;
    const int garde = m->recNo();
    for (m->first(); !m->eof(); m->next())
        l << m->fieldByName(QStringLiteral("databases")).asString();
    if (garde >= 0)
        m->moveTo(garde);
    return l;
}

} // namespace

// Each test builds its own window, queues with repond() the answers to the messages it expects,
// then clicks and compares the window, the disk or the server with what should result. The queue
// is set up before the click that brings the messages, and its scope ends before the next one
// starts. The slots run in declaration order and share the dossier folder, so files left by one
// test are still there for the next; the settings file and the server connection are reset around
// each test.
class TstConnexionFenetre : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp_;
    QString dossiers_;  // a folder of dossier files
    serveur_mariadb serveur_{QStringLiteral("tst_connexion_fenetre")};
    // MariaDB accounts belong to the whole server and outlive any database, so those created by a
    // test are noted here and dropped in cleanupTestCase().
    QStringList utilisateurs_a_supprimer_;

    // One path for everything: init() deletes this file, ecrit_ini() fills it, and the window
    // reads its defaults from it and saves them there.
    QString ini() const { return fichier_ini_utilisateur(); }

    // Replaces the whole settings file. The QFile destructor closes and flushes it on return, so a
    // window built afterwards reads the full content. A failed QVERIFY leaves only this helper:
    // the test is marked as failed, but its caller carries on.
    void ecrit_ini(const QByteArray& contenu)
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
    }

    // Adds a random number from 0 to 99999999, without padding, so that "fc_dossier_" may become
    // "fc_dossier_4217". This makes a clash with databases or users left on a shared server by
    // another run unlikely.
    static QString unique(const QString& prefixe)
    {
        return prefixe + QString::number(QRandomGenerator::global()->bounded(100000000));
    }

    // Fills in the first page for the test server.
    void adresse_serveur(TFconnection_database& f, const QString& utilisateur, const QString& mdp) const
    {
        tape(f.adresse_serveur->lineEdit(), serveur_.hote);
        tape(f.port_serveur, QString::number(serveur_.port));
        tape(f.utilisateur_serveur, utilisateur);
        tape(f.mdp_serveur, mdp);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The scripts must be in the temporary folder before TDataModule1 is built on that same
        // path.
        QVERIFY(copie_scripts(tmp_.path()));
        // The outcome is not checked here, so the folder tests still run without a server; the
        // tests that need one start with BESOIN_MARIADB.
        serveur_.connecte();
        DataModule1 = new TDataModule1(tmp_.path());
        Fmain = new TFmain({});
        // The settings tests encrypt and decrypt passwords, which needs the secret phrase;
        // stopping here is clearer than a series of failed comparisons later.
        QVERIFY(phrase_secrete_chargee());
        dossiers_ = tmp_.filePath(QStringLiteral("Mes dossiers"));
        QVERIFY(QDir().mkpath(dossiers_));
    }

    // The order matters: the users are dropped while the admin connection is still open, then the
    // connections are closed, then the two globals are deleted in the reverse order of their
    // creation and set to null so that nothing keeps a dangling pointer.
    void cleanupTestCase()
    {
        if (serveur_.present)
            for (const QString& u : std::as_const(utilisateurs_a_supprimer_))
                serveur_.execute(QStringLiteral("DROP USER IF EXISTS '") + u + QStringLiteral("'@'%'"));
        serveur_.deconnecte();
        deconnecte_serveur();
        delete Fmain;
        Fmain = nullptr;
        delete DataModule1;
        DataModule1 = nullptr;
    }

    // Qt Test calls this before each test and each data row, so a window finds no settings unless
    // the test writes some itself. A file that is already absent is no error.
    void init() { QFile::remove(ini()); }
    // The refresh mode leaves the server connection open on purpose; closing it here lets the next
    // test rely on serveur_connecte() being false at its start.
    void cleanup() { deconnecte_serveur(); }

    // Takes the folder route from end to end: an address is tested and accepted, the defaults are
    // saved, the files are listed, and a new name typed on the second page becomes a file and
    // closes the window with result 1.
    void folder_location_lists_its_files_and_creates_a_dossier_file()
    {
        // What the folder already holds: one dossier file, a file of another
        // kind and a folder whose name ends in .db.
        QFile dupont(dossiers_ + QStringLiteral("/Dupont.db"));
        // Opening for writing is enough to create an empty file. Dupont.db is expected in the list
        // with zero bytes, so a dossier is recognised by its name and by being a file, not by its
        // content.
        QVERIFY(dupont.open(QIODevice::WriteOnly));
        dupont.close();
        QFile texte(dossiers_ + QStringLiteral("/notes.txt"));
        QVERIFY(texte.open(QIODevice::WriteOnly));
        texte.close();
        QVERIFY(QDir().mkpath(dossiers_ + QStringLiteral("/archive.db")));

        TFconnection_database f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Parametrage connection serveur base de données"));
        QCOMPARE(f.adresse(), QStringLiteral("à configuer"));  // no settings file yet
        QCOMPARE(f.port_serveur->value(), 0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QVERIFY(!f.BitBtn6->isEnabled());
        QCOMPARE(f.BitBtn1->text(), QStringLiteral("Suivant"));
        QCOMPARE(f.mdp_serveur->echoMode(), QLineEdit::Password);
        // An editable combo box and its inner line edit share the keyboard focus, so either one
        // may report it.
        QVERIFY(f.adresse_serveur->hasFocus() || f.adresse_serveur->lineEdit()->hasFocus());

        tape(f.adresse_serveur->lineEdit(), dossiers_);
        tape(f.utilisateur_serveur, QStringLiteral("ignoré"));
        capture(&f, QStringLiteral("connexion_page1"));
        {
            // Two messages are expected in this order: the result of the location test, whose path
            // has gained a final "/", then the offer to keep the settings as defaults.
            auto r = repond({{QStringLiteral("OK"),
                         QStringLiteral("Chemin base de données monoposte ") + dossiers_ + QStringLiteral("/ OK.")},
                        {QStringLiteral("Oui"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QCOMPARE(f.cxPageControl1->currentIndex(), 1);
        QTRY_COMPARE(f.BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(f.BitBtn6->isEnabled());
        QCOMPARE(f.Labelserveur->text(), dossiers_ + QStringLiteral("/"));
        // The probe file is left in the folder and listed as "X"; the folder
        // named *.db and the other file are not dossiers.
        QVERIFY(QFile::exists(dossiers_ + QStringLiteral("/X.db")));
        // The names come without their .db suffix. Four entries match or resemble a dossier in the
        // folder, but notes.txt and the archive.db folder are left out, which gives the 2 shown in
        // the grid's footer.
        QCOMPARE(liste(f), (QStringList{QStringLiteral("Dupont"), QStringLiteral("X")}));
        QCOMPARE(f.cxGrid1Pied->text(), QStringLiteral("2"));
        QCOMPARE(f.cxDBTextEdit1->text(), QStringLiteral("Dupont"));
        QVERIFY(!serveur_connecte());
        // In folder use the server fields are emptied, and that is what the
        // defaults keep; the password only ever in encrypted form.
        QCOMPARE(f.utilisateur_serveur->text(), QString());
        const IniFile lu(ini());
        // The file keeps the address as it was typed, without the "/" that the message and
        // Labelserveur add.
        QCOMPARE(lu.readString("Config", "Adresse serveur"), dossiers_);
        QCOMPARE(lu.readString("Config", "port serveur"), QStringLiteral("0"));
        QCOMPARE(lu.readString("Config", "utilisateur serveur"), QString());
        // Even an empty password is stored as non-empty encrypted text, so the key alone does not
        // reveal that there is none; decrypting it gives the empty string back.
        QVERIFY(!lu.readString("Config", "mdp serveur").isEmpty());
        QCOMPARE(decrypte_texte(lu.readString("Config", "mdp serveur")), QString());

        // Second page: a new dossier file.
        capture(&f, QStringLiteral("connexion_page2"));
        // The blanks around the name are dropped and those inside are kept: "  Martin et fils " is
        // confirmed, created and selected as "Martin et fils".
        tape(f.cxTextEdit1, QStringLiteral("  Martin et fils "));
        {
            auto r = repond({{QStringLiteral("Oui"), QStringLiteral("Confirmer la création de la base de donnée \rMartin et fils")},
                        {QStringLiteral("OK"), QStringLiteral("Création base de données Martin et fils effectuée")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        QVERIFY(QFile::exists(dossiers_ + QStringLiteral("/Martin et fils.db")));
        QCOMPARE(f.memdatabasesdatabases(), QStringLiteral("Martin et fils"));
        QCOMPARE(f.cxTextEdit1->text(), QString());
        QVERIFY(!serveur_connecte());
        QFile::remove(dossiers_ + QStringLiteral("/Martin et fils.db"));
    }

    // Both ways forward, the "Suivant" button and a click on the second tab, go through the same
    // location test; a failure keeps the first page, and going back needs no test at all.
    void leaving_the_first_page_needs_a_location_that_answers()
    {
        const QString absent = tmp_.filePath(QStringLiteral("nulle part"));
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        tape(f.adresse_serveur->lineEdit(), absent);
        const QString echec = QStringLiteral("Connection chemin base de données monoposte impossible \r"
                                             "Demandez à l'administrateur les bons paramêtres de connection");
        {
            auto r = repond({{QStringLiteral("OK"), echec}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QTRY_VERIFY(f.focusWidget() == f.adresse_serveur || f.focusWidget() == f.adresse_serveur->lineEdit());
        // Testing a missing folder must report it, not create it.
        QVERIFY(!QFile::exists(absent));

        // Clicking the second tab is the same move, tested the same way.
        QTabBar* onglets = f.cxPageControl1->tabBar();
        {
            auto r = repond({{QStringLiteral("OK"), echec}});
            // A real mouse click on the tab is used, since setting the page index from code would
            // not prove that the user's own gesture is intercepted.
            QTest::mouseClick(onglets, Qt::LeftButton, Qt::NoModifier, onglets->tabRect(1).center());
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        // Page 0 is already current, so a QTRY_COMPARE would succeed at once. The fixed wait gives
        // a late page change time to happen before the check.
        QTest::qWait(50);
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);

        tape(f.adresse_serveur->lineEdit(), dossiers_);
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" OK.")}, {QStringLiteral("Non")}});
            QTest::mouseClick(onglets, Qt::LeftButton, Qt::NoModifier, onglets->tabRect(1).center());
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QVERIFY(!QFile::exists(ini()));  // "Non": nothing kept

        // Back to the first page is free.
        QTRY_VERIFY(f.BitBtn6->isEnabled());
        clique(f.BitBtn6);
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        clique(f.BitBtn2);
        // Leaving through BitBtn2 gives 2, whereas a completed choice gives 1; a caller has to
        // compare with 1 and not just with zero.
        QCOMPARE(f.result(), 2);
    }

    void the_defaults_are_offered_only_after_a_change()
    {
        // These values are the ones a folder location ends up with: port 0, no user and an
        // encrypted empty password. They have to agree with what the window holds after its test,
        // otherwise it would count as changed and the question would appear.
        ecrit_ini(QByteArray("[Config]\nAdresse serveur=") + dossiers_.toUtf8() + "\nport serveur=0\n"
                  "utilisateur serveur=\nmdp serveur=" + crypte_texte(QString()).toUtf8() + "\n");
        // Keeps the exact bytes, so that the later comparison also catches a rewrite that leaves
        // the values alone but alters the layout or the encrypted text.
        const QByteArray avant = [this] {
            QFile f(ini());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        TFconnection_database f;
        QCOMPARE(f.adresse(), dossiers_);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        {
            // Nothing changed: the test succeeds without any question.
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" OK.")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
            // finies() is already true once the single expected message is answered, so it cannot
            // show that nothing follows. The wait leaves room for an unwanted question, which
            // would bring the count of texts to 2.
            QTest::qWait(100);
            QCOMPARE(r->textes.size(), 1);
        }
        QTRY_VERIFY(f.BitBtn6->isEnabled());
        clique(f.BitBtn6);
        const QString autre = tmp_.filePath(QStringLiteral("Autres dossiers"));
        QVERIFY(QDir().mkpath(autre));
        tape(f.adresse_serveur->lineEdit(), autre);
        {
            // The plain test button never offers to keep the settings.
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" OK.")}});
            // BitBtn3 tests the location without changing page, even though the new address
            // differs from the saved one.
            clique(f.BitBtn3);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QTest::qWait(100);
            QCOMPARE(r->textes.size(), 1);
            QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        }
        {
            auto r = repond({{QStringLiteral("OK")},
                        {QStringLiteral("Non"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QFile relu(ini());
        QVERIFY(relu.open(QIODevice::ReadOnly));
        QCOMPARE(relu.readAll(), avant);
        relu.close();
        // Once changed, each test asks again.
        QTRY_VERIFY(f.BitBtn6->isEnabled());
        clique(f.BitBtn6);
        {
            auto r = repond({{QStringLiteral("OK")},
                        {QStringLiteral("Oui"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QCOMPARE(IniFile(ini()).readString("Config", "Adresse serveur"), autre);
    }

    // Each row gives the file's content, then the four fields the window should show, then the
    // message expected while it is being built. A message of "*" stands for one whose wording is
    // not checked.
    void settings_file_is_read_data()
    {
        QTest::addColumn<QByteArray>("contenu");  // empty: no file
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("utilisateur");
        QTest::addColumn<QString>("mdp");
        QTest::addColumn<QString>("message");  // empty: none
        // Encrypted at run time with the phrase checked in initTestCase(), which Qt Test runs
        // before any data function.
        const QByteArray mdp = crypte_texte(QStringLiteral("sécret")).toUtf8();
        QTest::newRow("no file") << QByteArray() << "à configuer" << 0 << "" << "" << "";
        QTest::newRow("all keys") << QByteArray("[Config]\nAdresse serveur=srv.local\nport serveur=3307\n"
                                                "utilisateur serveur=compta\nmdp serveur=" + mdp + "\n")
                                  << "srv.local" << 3307 << "compta" << "sécret" << "";
        QTest::newRow("blank address and port") << QByteArray("[Config]\nAdresse serveur=  \nport serveur=\n")
                                                << "à configuer" << 0 << "" << "" << "";
        // The keys are read in the order address, port, user, password. "33o7" holds a letter, so
        // reading stops there with a message: the address "srv" is kept, the port stays 0, and the
        // user is empty although the file names "compta".
        QTest::newRow("port that is not a number: later keys unread")
            << QByteArray("[Config]\nAdresse serveur=srv\nport serveur=33o7\nutilisateur serveur=compta\n")
            << "srv" << 0 << "" << "" << "'33o7' n'est pas une valeur entière valide";
        // The password is read last, so a failure to decrypt it leaves the address and the user in
        // place and only the password field empty.
        QTest::newRow("password of another installation")
            << QByteArray("[Config]\nAdresse serveur=srv\nutilisateur serveur=compta\nmdp serveur=AAAAAAAAAAAAAAAAAAAAAA==\n")
            << "srv" << 0 << "compta" << "" << "*";
    }
    void settings_file_is_read()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, message);
        if (!contenu.isEmpty())
            ecrit_ini(contenu);
        QList<Etape> etapes;
        if (!message.isEmpty())
            etapes << Etape{QStringLiteral("OK"), message == QLatin1String("*") ? QString() : message};
        // The answers are queued before the window is built because the constructor itself reads
        // the settings and can bring up the message; the window is never shown in this test.
        auto r = repond(etapes);
        TFconnection_database f;
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTEST(f.adresse(), "adresse");
        QTEST(f.port_serveur->value(), "port");
        QTEST(f.utilisateur_serveur->text(), "utilisateur");
        QTEST(f.mdp_serveur->text(), "mdp");
    }

    // The rows with no answer expect a refusal before any confirmation is asked; only "Durand"
    // gets as far as the question, and declining it brings no further message.
    void new_file_names_are_checked_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("reponse");  // to the confirmation; empty: none asked
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("blanks only") << "   " << "" << "Rubrique nouvelle base de données non saisie";
        // Names are compared without regard to case: "dupont" is taken as the existing Dupont.db,
        // even on a file system that could hold both.
        QTest::newRow("existing, other case") << "dupont" << "" << "Base de données déja existante.";
        QTest::newRow("climbs out of the folder") << "../Evasion" << "" << "Nom de base de données refusé";
        QTest::newRow("the folder itself") << "." << "" << "Nom de base de données refusé";
        QTest::newRow("sub-folder") << "a/b" << "" << "Nom de base de données refusé";
        QTest::newRow("backslash") << "a\\b" << "" << "Nom de base de données refusé";
        QTest::newRow("not confirmed") << "Durand" << "Non" << "";
    }
    void new_file_names_are_checked()
    {
        QFETCH(QString, nom);
        QFETCH(QString, reponse);
        QFETCH(QString, message);
        QFile dupont(dossiers_ + QStringLiteral("/Dupont.db"));
        QVERIFY(dupont.open(QIODevice::WriteOnly));
        dupont.close();
        // Read before the window tests the folder. That test leaves the probe file X.db behind, so
        // the later comparison counts on an earlier folder test having already put it there.
        const QStringList avant = QDir(dossiers_).entryList(QDir::Files);
        // The parent folder is watched too: "../Evasion" joined to the dossier folder would end up
        // here and not in the list above.
        const QStringList au_dessus = QDir(tmp_.path()).entryList(QDir::Files);

        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        tape(f.adresse_serveur->lineEdit(), dossiers_);
        {
            auto r = repond({{QStringLiteral("OK")}, {QStringLiteral("Non")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        f.cxTextEdit1->setFocus();
        tape_suite(f.cxTextEdit1, nom);
        QList<Etape> etapes;
        if (!reponse.isEmpty())
            etapes << Etape{reponse, QStringLiteral("Confirmer la création de la base de donnée")};
        if (!message.isEmpty())
            etapes << Etape{QStringLiteral("OK"), message};
        auto r = repond(etapes);
        clique(f.BitBtn1);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTest::qWait(50);
        QVERIFY(f.isVisible());  // the window stays open
        // The field is emptied after a refusal as well as after "Non", so a second click does not
        // submit the same name again.
        QCOMPARE(f.cxTextEdit1->text(), QString());
        QCOMPARE(QDir(dossiers_).entryList(QDir::Files), avant);
        QCOMPARE(QDir(tmp_.path()).entryList(QDir::Files), au_dessus);
        f.close();
    }

    void server_location_lists_databases_without_the_system_ones()
    {
        BESOIN_MARIADB(serveur_);
        const QString base = unique(QStringLiteral("fc_dossier_"));
        // This pair of names marks the limits of the filter: "mysql" hides a database even in the
        // middle of its name, as in "fc_mysqlx_12", whereas "sys" inside "fc_systemes_12" does
        // not, although the database named exactly "sys" is hidden.
        const QString systemes = unique(QStringLiteral("fc_systemes_"));
        const QString mysqlx = unique(QStringLiteral("fc_mysqlx_"));
        for (const QString& b : {base, systemes, mysqlx}) {
            // An empty string means the database was created; otherwise it holds the error text,
            // shown if the check fails.
            const QString e = serveur_.cree_base(b);
            QVERIFY2(e.isEmpty(), qPrintable(e));
        }
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        adresse_serveur(f, serveur_.utilisateur, serveur_.mot_de_passe);
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral("Serveur ") + serveur_.hote + QStringLiteral(" connecté.")},
                        {QStringLiteral("Non"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QCOMPARE(f.Labelserveur->text(), serveur_.hote);
        const QStringList l = liste(f);
        QVERIFY2(l.contains(base), qPrintable(l.join(QLatin1Char(','))));
        QVERIFY2(l.contains(systemes), qPrintable(l.join(QLatin1Char(','))));  // "SYS" inside is listed here
        for (const QString& cache : {mysqlx, QStringLiteral("mysql"), QStringLiteral("information_schema"),
                                     QStringLiteral("performance_schema"), QStringLiteral("sys")})
            QVERIFY2(!l.contains(cache, Qt::CaseInsensitive), qPrintable(cache));
        // The connection serves only to test and list; outside the refresh mode it is closed
        // again.
        QVERIFY(!serveur_connecte());
        capture(&f, QStringLiteral("connexion_serveur_page2"));
        f.close();
    }

    // MariaDB encloses identifiers in backquotes, so one inside a name has to be doubled in the
    // SQL: d`artagnan is written `d``artagnan`. The test checks that the name survives creation,
    // listing and the messages unchanged.
    void server_database_created_with_a_backquote_in_its_name()
    {
        BESOIN_MARIADB(serveur_);
        const QString nom = unique(QStringLiteral("fc_d`artagnan_"));
        // Registered before the window creates it, so a test that stops halfway has already named
        // the database to remove.
        serveur_.a_supprimer(nom);
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        adresse_serveur(f, serveur_.utilisateur, serveur_.mot_de_passe);
        {
            auto r = repond({{QStringLiteral("OK")}, {QStringLiteral("Non")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        tape(f.cxTextEdit1, nom);
        {
            auto r = repond({{QStringLiteral("Oui"), QStringLiteral("Confirmer la création de la base de donnée \r") + nom},
                        {QStringLiteral("OK"), QStringLiteral("Création base de données ") + nom + QStringLiteral(" effectuée")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        QCOMPARE(f.memdatabasesdatabases(), nom);
        // The server is asked through the test's own admin connection, so the proof does not
        // depend on the list the window keeps.
        QSqlQuery q(serveur_.admin());
        QVERIFY(q.exec(QStringLiteral("SHOW DATABASES")));
        QStringList noms;
        while (q.next())
            noms << q.value(0).toString();
        QVERIFY2(noms.contains(nom), qPrintable(noms.join(QLatin1Char(','))));

        // The same name again is refused before anything is asked.
        TFconnection_database g;
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        adresse_serveur(g, serveur_.utilisateur, serveur_.mot_de_passe);
        {
            auto r = repond({{QStringLiteral("OK")}, {QStringLiteral("Non")}});
            clique(g.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(g.cxPageControl1->currentIndex(), 1);
        // The upper-case form is refused as existing too, and the queue holds a single message, so
        // no confirmation comes before it.
        tape(g.cxTextEdit1, nom.toUpper());
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral("Base de données déja existante.")}});
            clique(g.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QVERIFY(g.isVisible());
        g.close();
    }

    // A refused login shows one message and nothing more: no page change, no open connection and
    // no offer to save the settings.
    void wrong_server_password_keeps_the_first_page()
    {
        BESOIN_MARIADB(serveur_);
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        adresse_serveur(f, serveur_.utilisateur, serveur_.mot_de_passe + QStringLiteral("-faux"));
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral("Connection serveur base de données ") + serveur_.hote
                                                    + QStringLiteral(" impossible \rDemandez à l'administrateur "
                                                                     "les bons paramêtres de connection")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTest::qWait(50);
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QVERIFY(!serveur_connecte());
        QVERIFY(!QFile::exists(ini()));
        f.close();
    }

    void no_new_name_and_an_empty_list_closes_with_no_choice()
    {
        BESOIN_MARIADB(serveur_);
        // A server user who sees no database but the system ones.
        const QString utilisateur = unique(QStringLiteral("fc_vide_"));
        {
            QSqlQuery q(serveur_.admin());
            // The account receives no GRANT, which is why its list ends up empty. Its host part
            // '%' must match the one in the DROP USER of cleanupTestCase(), since MariaDB
            // identifies an account by user and host together.
            QVERIFY2(q.exec(QStringLiteral("CREATE USER '") + utilisateur + QStringLiteral("'@'%' IDENTIFIED BY 'vide'")),
                     qPrintable(q.lastError().text()));
            utilisateurs_a_supprimer_ << utilisateur;
        }
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        adresse_serveur(f, utilisateur, QStringLiteral("vide"));
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" connecté.")}, {QStringLiteral("Non")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QCOMPARE(liste(f), QStringList());
        // With no typed name and no row to select, the click closes the window without a message
        // and still gives result 1. A caller therefore has to check memdatabasesdatabases() for an
        // empty name and cannot rely on the result alone.
        clique(f.BitBtn1);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        QCOMPARE(f.memdatabasesdatabases(), QString());
    }

    void refresh_mode_leaves_the_server_connection_open()
    {
        BESOIN_MARIADB(serveur_);
        TFconnection_database f;
        f.setWindowTitle(QStringLiteral("Rafraichir la liste dossiers du serveur"));
        // Set before show(), because the window is expected in its refresh layout as soon as it
        // appears: "OK" on the first page, no way back and no tabs.
        f.testconnect = true;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTRY_COMPARE(f.BitBtn1->text(), QStringLiteral("OK"));
        // isHidden() is true only for a widget that was hidden explicitly, while isVisible() would
        // also be false for one whose parent is not shown.
        QVERIFY(f.BitBtn6->isHidden());
        QVERIFY(f.cxPageControl1->tabBar()->isHidden());
        capture(&f, QStringLiteral("connexion_rafraichir"));
        adresse_serveur(f, serveur_.utilisateur, serveur_.mot_de_passe);
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" connecté.")},
                        {QStringLiteral("Oui"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        // The reverse of the other tests: here the caller goes on using the connection, and
        // cleanup() closes it.
        QVERIFY(serveur_connecte());
        // The second argument false only looks the connection up; the default would open it if it
        // were closed and so hide a failure.
        const QSqlDatabase db = QSqlDatabase::database(TDataModule1::UniConnectionserveur, false);
        QCOMPARE(db.driverName(), QStringLiteral("QMYSQL"));
        QCOMPARE(db.hostName(), serveur_.hote);
        // The defaults now name this server; its password is kept encrypted.
        const IniFile lu(ini());
        QCOMPARE(lu.readString("Config", "Adresse serveur"), serveur_.hote);
        QCOMPARE(lu.readString("Config", "port serveur"), QString::number(serveur_.port));
        QCOMPARE(lu.readString("Config", "utilisateur serveur"), serveur_.utilisateur);
        QVERIFY(lu.readString("Config", "mdp serveur") != serveur_.mot_de_passe);
        QCOMPARE(decrypte_texte(lu.readString("Config", "mdp serveur")), serveur_.mot_de_passe);
        // The raw bytes are searched as well, independently of how IniFile reads them: a password
        // "abc" must not appear as the line "mdp serveur=abc".
        QFile brut(ini());
        QVERIFY(brut.open(QIODevice::ReadOnly));
        QVERIFY(!brut.readAll().contains("mdp serveur=" + serveur_.mot_de_passe.toUtf8() + "\n"));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstConnexionFenetre)
#include "tst_connexion_fenetre.moc"
