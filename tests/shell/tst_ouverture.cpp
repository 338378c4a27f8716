// "Charge dossier" as a user meets it: the catalogue, the dossier password,
// the work period, the company's own card and the layout of the access mode.
#include "PASSWORD.h"
#include "UOKmessage.h"
#include "Ucatalog.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Uexport_comptable.h"
#include "Uperiode.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "fenetres_dossier.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

namespace {

// Plays the user's part: answers each modal dialog as it comes up and keeps
// the list of the dialogs seen.
struct utilisateur : QObject
{
    // One entry for each dialog handled, in order of appearance; the tests compare the whole
    // sequence to prove that no extra dialog came up.
    QStringList vus;
    QStringList mots_de_passe;  // typed in turn into the password dialog; then Annuler
    QTimer sonde;
    // Keeps an open dialog from being answered at every tick. The guarded pointer turns null when
    // the dialog is deleted, so a new one created at the same address is not mistaken for it.
    QPointer<QWidget> dernier;

    utilisateur()
    {
        // The timer goes on firing inside the event loop of a modal dialog, which is what lets
        // this object act while the code under test is blocked.
        connect(&sonde, &QTimer::timeout, this, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == dernier || !m->isVisible())
                return;
            dernier = m;
            if (auto* p = qobject_cast<TPasswordDlg*>(m)) {
                vus << QStringLiteral("mot de passe");
                // Pressed from a fresh timer call: a press that opens a message
                // must not block this one.
                if (mots_de_passe.isEmpty()) {
                    QTimer::singleShot(0, p, [p] { press_button(p, QStringLiteral("CancelBtn")); });
                } else {
                    // One password is used up each time the dialog is handled; once the list is
                    // empty, the branch above cancels.
                    p->Password->setText(mots_de_passe.takeFirst());
                    QTimer::singleShot(0, p, [p] { press_button(p, QStringLiteral("OKBtn")); });
                }
            } else if (auto* per = qobject_cast<TOKperiode*>(m)) {
                vus << QStringLiteral("periode");
                QTimer::singleShot(0, per, [per] { press_button(per, QStringLiteral("cxButton2")); });
            } else if (qobject_cast<TFcatalog*>(m)) {
                vus << QStringLiteral("catalogue");  // base= chooses by itself
            } else if (auto* msg = qobject_cast<TOKmessage*>(m)) {
                vus << QStringLiteral("message");
                QTimer::singleShot(0, msg, [msg] { press_button(msg, QStringLiteral("OK")); });
                dernier = nullptr;  // the dialog under the message is asked again
            } else {
                // An unexpected dialog is recorded under its class name and left unanswered.
                vus << QString::fromLatin1(m->metaObject()->className());
            }
        });
        sonde.start(30);
    }
};

} // namespace

// Opens a real dossier through the "Charge dossier" handler, called directly; it returns when the
// whole sequence of dialogs is over. Before every test and data row, init() prepares the dossier
// "Ouverture" with its passwords and resets the two mode globals. Each test points the global
// Fmain at its own window for the time of the call, and an utilisateur object answers the dialogs
// meanwhile. The results are read from the window, the list of dialogs and the dossier's tables.
class TstOuverture : public QObject
{
    Q_OBJECT
    dossier_sqlite dossier_;

    // Reads through the program's own dossier connection, so a dossier must be open. A failed
    // query and a missing card both give an empty text.
    QString carte(const QString& identification)
    {
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        q.prepare(QStringLiteral("select Raison_sociale from parametres_fournisseurs where Identification = ?"));
        q.addBindValue(identification);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

private Q_SLOTS:
    void init()
    {
        const QString erreur = dossier_.ouvre(QStringLiteral("Ouverture"));
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        // Two passwords lead to two access modes: the main one is stored hashed in RENS_20, the
        // consultation one in RENS_15. Tests that want no password dialog overwrite RENS_20 with
        // blanks.
        QVERIFY(dossier_.ecrit({{QStringLiteral("RENS_20"), hache_mot_de_passe(QStringLiteral("principal"))},
                                {QStringLiteral("RENS_15"), QStringLiteral("consult")},  // still in clear
                                {QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                                {QStringLiteral("RENS_07"), QString()}})
                    .isEmpty());
        // Reset here as well as in the tests, because a failing check leaves a test before it
        // reaches its own reset.
        mode_consultation = false;
        mode_tache_de_fond = false;
    }

    void main_password_and_period_from_the_command_line()
    {
        // Both ends of the period are given as real dates, so the period dialog is not expected in
        // the list below.
        TFmain w({QStringLiteral("base=Ouverture"), QStringLiteral("perd=01/02/2025"), QStringLiteral("perf=31/12/2025")});
        Fmain = &w;
        utilisateur u;
        u.mots_de_passe = {QStringLiteral("principal")};
        w.dxBarLargeButton3Click();
        // Cleared before the checks: a failing one returns and destroys the window, and the global
        // must not go on pointing at it.
        Fmain = nullptr;
        QCOMPARE(u.vus, (QStringList{QStringLiteral("catalogue"), QStringLiteral("mot de passe")}));
        QVERIFY(!mode_consultation);
        QCOMPARE(w.windowTitle(), QStringLiteral("TALVANE ") + w.ExeInfo1.FileVersion + QStringLiteral(" - ")
                                      + DataModule1->nom_dossier);
        QVERIFY(w.lchemin->text().endsWith(QStringLiteral("@OUVERTURE")));
        // The day comes first on the command line: 01/02/2025 is 1 February.
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_DEBUT")).toDate(), QDate(2025, 2, 1));
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_FIN")).toDate(), QDate(2025, 12, 31));
        // The card is looked up under the SIRET that init() stored.
        QCOMPARE(carte(QStringLiteral("73282932000074")), QStringLiteral("CLIENT DIVERS"));
        QVERIFY(!w.dxBarLargeButton5->isHidden());
        QVERIFY(!w.dxTileControl1Group2->isHidden());
        QCOMPARE(w.dxTileControl1Group4->title(), QStringLiteral("Paramêtres et divers"));
        QCOMPARE(w.dxTileControl1Group3->title(), QStringLiteral("Export et consultations"));
        QVERIFY(w.dxBarButton11->isEnabled());
        QVERIFY(w.dxBarLargeButton9->isEnabled());
        QVERIFY(w.dxTileControl1Item12->isEnabled());
    }

    void without_password_no_dialog_at_all()
    {
        // Three blanks count as no password, so the dossier opens without asking for one.
        QVERIFY(dossier_.ecrit({{QStringLiteral("RENS_20"), QStringLiteral("   ")}}).isEmpty());
        TFmain w({QStringLiteral("base=Ouverture"), QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026")});
        Fmain = &w;
        utilisateur u;
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        QCOMPARE(u.vus, QStringList{QStringLiteral("catalogue")});  // it chose the dossier by itself
        // A local file dossier is announced as "monoposte"; the server test below expects "Client
        // serveur" at the same place.
        QVERIFY(w.dxTileControl1Title->text().startsWith(QStringLiteral("TALVANE 64 monoposte ")));
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_FIN")).toDate(), QDate(2026, 12, 31));
    }

    void server_dossier_opens_without_any_dialog()
    {
        const QString hote = qEnvironmentVariable("TALVANE_TEST_MYSQL_HOST");
        if (hote.isEmpty()) {
            // Without a server the test is skipped on a developer's machine, but fails where CI is
            // set, so that it cannot drop out of the automatic runs unnoticed.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("TALVANE_TEST_MYSQL_HOST is not set: the MariaDB of scripts/test.sh is missing");
            QSKIP("no MariaDB (TALVANE_TEST_MYSQL_HOST unset); run through scripts/test.sh");
        }
        const int port = qEnvironmentVariableIntValue("TALVANE_TEST_MYSQL_PORT");
        const QString user = qEnvironmentVariable("TALVANE_TEST_MYSQL_USER");
        const QString mdp = qEnvironmentVariable("TALVANE_TEST_MYSQL_PASSWORD");
        // The process number keeps two runs on the same server from using the same database.
        const QString nom = QStringLiteral("ouverture_%1").arg(QCoreApplication::applicationPid());
        // Runs one statement on a short-lived connection that names no database, so it can create
        // or drop one. The inner block destroys the connection object before removeDatabase() is
        // called.
        auto serveur = [&](const QString& sql) {
            bool ok = false;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("menage"));
                db.setHostName(hote);
                db.setPort(port);
                db.setUserName(user);
                db.setPassword(mdp);
                ok = db.open() && QSqlQuery(db).exec(sql);
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("menage"));
            return ok;
        };
        // The database as the connection window creates it.
        QVERIFY(serveur(QStringLiteral("CREATE DATABASE `") + nom + QStringLiteral("` CHARACTER SET utf8mb4")));
        mode_tache_de_fond = true;  // the chart question takes its default
        // This first connection is made with questions silenced, so the chart question does not
        // come up in the opening that is being tested.
        QVERIFY(DataModule1->dossier_base_connect(nom, hote, port, user, mdp));
        mode_tache_de_fond = false;
        // Closed again so that the window below has to open the dossier by itself, from its name
        // alone.
        DataModule1->dossier_base_disconnect();

        TFmain w({QStringLiteral("base=") + nom, QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026")});
        Fmain = &w;
        utilisateur u;
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        QCOMPARE(u.vus, QStringList{QStringLiteral("catalogue")});
        QCOMPARE(DataModule1->nom_dossier.isEmpty(), false);
        QVERIFY(w.dxTileControl1Title->text().startsWith(QStringLiteral("TALVANE 64 Client serveur ")));
        // The program lets go of the database before it is dropped.
        DataModule1->dossier_base_disconnect();
        QVERIFY(serveur(QStringLiteral("DROP DATABASE `") + nom + QLatin1Char('`')));
    }

    void consultation_password_reduces_the_layout()
    {
        TFmain w({QStringLiteral("base=Ouverture"), QStringLiteral("perd=01/01/2025"), QStringLiteral("perf=31/12/2025")});
        Fmain = &w;
        utilisateur u;
        // The same dialog takes either password; the one typed decides the mode, checked just
        // below.
        u.mots_de_passe = {QStringLiteral("consult")};
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        QVERIFY(mode_consultation);
        QVERIFY(w.dxBarLargeButton5->isHidden());
        QVERIFY(w.dxBarLargeButton2->isHidden());
        // Hidden and disabled are checked separately, since either state can be set without the
        // other.
        QVERIFY(!w.dxBarLargeButton2->isEnabled());
        QVERIFY(w.dxTileControl1Group2->isHidden());
        QCOMPARE(w.dxTileControl1Group4->title(), QStringLiteral("Divers"));
        QCOMPARE(w.dxTileControl1Group3->title(), QStringLiteral("Consultations"));
        QVERIFY(!w.dxBarButton11->isEnabled());  // changing the chart is refused too
        QVERIFY(!w.dxBarLargeButton3->isHidden());
        // The accounting review changes pages: hidden, and refused by its handler.
        QVERIFY(w.dxBarLargeButton9->isHidden());
        QVERIFY(!w.dxBarLargeButton9->isEnabled());
        QVERIFY(!w.dxTileControl1Item12->isEnabled());
        // Called directly, which bypasses the disabled button: the handler itself has to refuse,
        // and the pointer to the export window stays null.
        w.dxBarLargeButton9Click();
        QCOMPARE(Fexport_comptable, nullptr);
        mode_consultation = false;
    }

    void wrong_password_keeps_asking_and_cancel_closes()
    {
        TFmain w({QStringLiteral("base=Ouverture"), QStringLiteral("perd=01/01/2025"), QStringLiteral("perf=31/12/2025")});
        Fmain = &w;
        // Shown so that the closing after Annuler can be seen at the end; the launch timer is
        // stopped so that the one catalogue comes from the click.
        w.show();
        w.Timerlance->stop();
        utilisateur u;
        // A list with one empty text, not an empty list: the first dialog gets that text and OK,
        // the second finds the list used up and gets Annuler.
        u.mots_de_passe = {QString()};  // empty: refused, then Annuler
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        // "Mot de passe incorrect", then the same dialog waits for another try.
        QCOMPARE(u.vus, (QStringList{QStringLiteral("catalogue"), QStringLiteral("mot de passe"), QStringLiteral("message"),
                                     QStringLiteral("mot de passe")}));
        QVERIFY(!w.isVisible());  // the program ends
    }

    void period_dialog_when_one_date_is_missing()
    {
        TFmain w({QStringLiteral("base=Ouverture"), QStringLiteral("perd=15/03/2025")});
        Fmain = &w;
        utilisateur u;
        u.mots_de_passe = {QStringLiteral("principal")};
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        QCOMPARE(u.vus.last(), QStringLiteral("periode"));
        // The date that was given is stored even though the other one had to be asked for.
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_DEBUT")).toDate(), QDate(2025, 3, 15));
    }

    // A period switch that is not a real date is left out with a line in the
    // error log; the stored date stays, the other switch is still taken.
    void malformed_period_switch_keeps_the_stored_period_data()
    {
        QTest::addColumn<QString>("interrupteur");
        QTest::addColumn<bool>("fond");  // unattended: no period dialog at all
        // Year-first dates, days that do not exist and plain text, for both ends of the period.
        // Each value is run with and without a user, which makes ten rows.
        for (const char* v : {"perd=2017-06-01", "perd=31/02/2017", "perd=abc", "perf=2017-12-31", "perf=32/12/2017"}) {
            QTest::addRow("%s", v) << QString::fromLatin1(v) << false;
            QTest::addRow("%s unattended", v) << QString::fromLatin1(v) << true;
        }
    }
    void malformed_period_switch_keeps_the_stored_period()
    {
        QFETCH(QString, interrupteur);
        QFETCH(bool, fond);
        // Both stored dates differ from those on the command line, so the final check can tell a
        // kept date from a replaced one.
        QVERIFY(dossier_.ecrit({{QStringLiteral("PER_DEBUT"), QDate(2024, 3, 1)},
                                {QStringLiteral("PER_FIN"), QDate(2024, 10, 31)}})
                    .isEmpty());
        const bool debut = interrupteur.startsWith(QLatin1String("perd"));
        // The other end of the period is given well-formed.
        const QString autre = debut ? QStringLiteral("perf=30/11/2024") : QStringLiteral("perd=01/02/2024");
        const QString log = dossier_.racine() + QStringLiteral("/periode");
        // Every row uses this log name, so the line of an earlier row has to go or it could
        // satisfy this one.
        QFile::remove(log + QStringLiteral("_erreurs.log"));
        QStringList args = {QStringLiteral("base=Ouverture"), interrupteur, autre, QStringLiteral("log=") + log};
        if (fond)
            args << QStringLiteral("tache=TFOND");  // no watched folder: the task stops at once
        TFmain w(args);
        Fmain = &w;
        w.show();
        w.Timerlance->stop();
        utilisateur u;
        u.mots_de_passe = {QStringLiteral("principal")};
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        // Put back before the checks, as a failing one would leave the unattended mode on.
        mode_tache_de_fond = false;
        // Interactive: the period dialog is asked, since one date is missing.
        QCOMPARE(u.vus.contains(QStringLiteral("periode")), !fond);
        if (!fond)
            DataModule1->dossier_base_disconnect();  // the dossier as the program leaves it
        const QString e = [&] {
            QFile f(log + QStringLiteral("_erreurs.log"));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        }();
        QVERIFY2(e.contains(QStringLiteral("Ligne de commande : ") + interrupteur
                            + QStringLiteral(" n'est pas une date JJ/MM/AAAA")),
                 qPrintable(e));
        // Opened again so that the dates come from what was stored and not from the window. init()
        // does not run in between, so the period is the one the program left.
        QVERIFY(dossier_.ouvre(QStringLiteral("Ouverture")).isEmpty());
        // With "perd=abc" the start stays at 1 March 2024 and the end becomes 30 November. With
        // "perf=32/12/2017" the start becomes 1 February 2024 and the end stays at 31 October.
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_DEBUT")).toDate(), debut ? QDate(2024, 3, 1) : QDate(2024, 2, 1));
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_FIN")).toDate(), debut ? QDate(2024, 11, 30) : QDate(2024, 10, 31));
    }

    void unattended_task_skips_the_password()
    {
        const QString log = dossier_.racine() + QStringLiteral("/fond");
        TFmain w({QStringLiteral("base=Ouverture"), QStringLiteral("tache=tfond"), QStringLiteral("perd=01/01/2025"),
                  QStringLiteral("perf=31/12/2025"), QStringLiteral("log=") + log});
        Fmain = &w;
        w.show();
        w.Timerlance->stop();
        // No password is supplied: should the dialog come up, it would be recorded and cancelled,
        // and the check below would fail.
        utilisateur u;
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        QVERIFY(!u.vus.contains(QStringLiteral("mot de passe")));
        // No watched folder: the unattended task stops with its code and ends the program.
        QVERIFY(!w.isVisible());
        QFile e(log + QStringLiteral("_erreurs.log"));
        // The log must exist here, so the opening itself is checked before the search for the
        // code.
        QVERIFY(e.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(e.readAll()).contains(QStringLiteral("CHEMIN_TFOND\r\n")));
        mode_tache_de_fond = false;
    }

    // An export killed after its file took its place, before its placing was
    // over: opening the dossier puts the earlier export file back, removes
    // what the export left in the dossier's folder and says so.
    void export_interrompu_defait_a_l_ouverture()
    {
        QVERIFY(dossier_.ecrit({{QStringLiteral("RENS_20"), QStringLiteral("   ")},
                                {QStringLiteral("RENS_02"), dossier_.racine() + QStringLiteral("/principal")}})
                    .isEmpty());
        const QString principal = dossier_.racine() + QStringLiteral("/principal");
        QVERIFY(QDir().mkpath(principal));
        const QString fichier = principal + QStringLiteral("/E CIEL ASCII.txt");
        {
            QFile f(fichier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A known text stands for the earlier export, so the test can tell it from the new
            // file and recognise it once it is put back.
            f.write("export precedent\r\n");
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child process inherits this environment; the offscreen platform lets it run without
        // a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TALVANE_TEST_ARRET_POSE"), QStringLiteral("3"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TALVANE_EXPORT_COUPURE),
                {dossier_.racine() + QStringLiteral("/dossiers/Ouverture.db"), QStringLiteral("0"), fichier,
                 QStringLiteral("12050")});
        QVERIFY(p.waitForFinished(60000));
        // Confirms that the export really was cut off. After a normal end there would be nothing
        // to undo, and the rest would prove nothing.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        // Reads the file anew at each call, because its content is compared both before and after
        // the dossier is opened.
        auto contenu = [&] {
            QFile f(fichier);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QVERIFY(contenu() != "export precedent\r\n");  // the new file is in place
        // Two entries: the export file and one thing left beside it. Hidden entries are counted
        // too, so a hidden leftover would not escape the check after the opening, where one entry
        // must remain.
        QCOMPARE(QDir(principal).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

        TFmain w({QStringLiteral("base=Ouverture"), QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026")});
        Fmain = &w;
        utilisateur u;
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        // No password and no period dialog, so the message is the one that reports the undone
        // export.
        QCOMPARE(u.vus, (QStringList{QStringLiteral("catalogue"), QStringLiteral("message")}));
        QCOMPARE(contenu(), QByteArray("export precedent\r\n"));
        QCOMPARE(QDir(principal).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("E CIEL ASCII.txt")});
    }
};

QTEST_MAIN(TstOuverture)
#include "tst_ouverture.moc"
