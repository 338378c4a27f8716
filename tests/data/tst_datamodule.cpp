// The data module's creation (folder tree), its logs and its small helpers.
#include "Udatamodule1.h"
#include "Utools.h"
#include "memtable.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Builds a TDataModule1 on a temporary folder in each test that needs one and checks what it
// leaves on disk: the folder tree, the log files, and the state after a dossier is closed. The log
// names, the pending error list and the flag saying errors were reported are globals shared with
// the module, so init calls reinit_globales before each test. The tests then set these globals or
// the module's public fields and read the files back through lit. The last tests cover the
// conversion of a typed date to SQL and the scan folder path.
class TstDatamodule : public QObject
{
    Q_OBJECT

    static QString lit(const QString& chemin)
    {
        // A log that was not written reads as an empty text, so the check on its content fails
        // instead of the reading.
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void init() { reinit_globales(); }

    void creation_lays_out_every_folder()
    {
        QTemporaryDir tmp;
        const QString prog = tmp.path() + QStringLiteral("/programme");  // no final separator
        QDir().mkpath(prog);
        TDataModule1 dm(prog);
        QCOMPARE(dm.chemin_prog, prog + QStringLiteral("/"));
        QCOMPARE(dm.chemin_data, dm.chemin_prog + QStringLiteral("datas/"));
        QCOMPARE(dm.chemin_releve, dm.chemin_data + QStringLiteral("releves/"));
        QCOMPARE(dm.chemin_batch, dm.chemin_data + QStringLiteral("batch/"));
        QCOMPARE(dm.chemin_dossiers, dm.chemin_data + QStringLiteral("dossiers/"));
        QCOMPARE(dm.chemin_scans, dm.chemin_dossiers + QStringLiteral("scans/"));
        QCOMPARE(dm.chemin_commun, dm.chemin_data + QStringLiteral("commun/"));
        QCOMPARE(dm.chemin_sql, dm.chemin_prog + QStringLiteral("sql/"));
        const QDate today = QDate::currentDate();
        // One folder per year and month: in March 2024 the path ends in log/2024/03/.
        QCOMPARE(dm.chemin_log, dm.chemin_data + QStringLiteral("log/") + today.toString(QStringLiteral("yyyy"))
                                    + QStringLiteral("/") + today.toString(QStringLiteral("MM")) + QStringLiteral("/"));
        for (const QString& d : {dm.chemin_data, dm.chemin_releve, dm.chemin_batch, dm.chemin_dossiers, dm.chemin_scans,
                                 dm.chemin_commun, dm.chemin_sql, dm.chemin_log})
            QVERIFY2(QDir(d).exists(), qPrintable(d));
        QCOMPARE(dm.separation_string, QStringLiteral("'"));
        // Compared as plain text. In Qt's own date formats the month is MM, as on the lines above,
        // so this text is not one to give to QDate::toString.
        QCOMPARE(dm.uformat_date_sql, QStringLiteral("yyyy-mm-dd"));
        QVERIFY(dm.nom_dossier.isEmpty());
        QVERIFY(!dm.fusername.isEmpty());
    }

    void folder_that_cannot_be_created_keeps_its_path()
    {
        if (geteuid() == 0)
            QSKIP("root can write into a read-only folder; the permission check does not apply");
        QTemporaryDir tmp;
        // The owner may list and enter the folder but not create anything in it.
        QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The folders stay uncreated and the catalogue, which needs one of
        // them, cannot open: the creation reports it.
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, TDataModule1 dm(tmp.path()));
        QVERIFY(!QDir(tmp.path() + QStringLiteral("/datas")).exists());
        // Write access is given back before tmp goes out of scope and removes its folder.
        QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void daily_logs_have_their_names_and_line_layout()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // The user name is part of the log file name and is changed after the module was built:
        // the name is put together when a line is written, not in the constructor.
        dm.fusername = QStringLiteral("Martin");
        dm.ecritev(QStringLiteral("Ouverture dossier Dupont"));
        // An empty message still writes its line, with the date, the time and the blank that
        // follows them.
        dm.ecritev(QString());
        dm.ecriteverreur(QStringLiteral("Erreur été"));
        const QString jour = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const QString histo = lit(dm.chemin_log + QStringLiteral("talvane histo ") + jour + QStringLiteral(" Martin.log"));
        const QStringList lignes = histo.split(QStringLiteral("\r\n"));
        QCOMPARE(lignes.size(), 3);  // two lines and the empty rest after the last CR LF
        QVERIFY(lignes[2].isEmpty());
        // Eight digits of date, four of time, then the message, separated by single blanks.
        const QRegularExpression forme(QStringLiteral("^(\\d{8}) (\\d{4}) (.*)$"));
        auto m = forme.match(lignes[0]);
        QVERIFY2(m.hasMatch(), qPrintable(lignes[0]));
        QCOMPARE(m.captured(1), jour);
        QCOMPARE(m.captured(3), QStringLiteral("Ouverture dossier Dupont"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{8} \\d{4} $")).match(lignes[1]).hasMatch());
        const QString err = lit(dm.chemin_log + QStringLiteral("talvane erreurs ") + jour + QStringLiteral(" Martin.log"));
        // The date and time before the message vary, so only the end of the line is compared, with
        // its blank and CR LF.
        QVERIFY(err.endsWith(QStringLiteral(" Erreur été\r\n")));
    }

    void log_switch_replaces_the_whole_path()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // The override is a path without extension: ".log" is added to it, and the daily folder,
        // the date and the user name are left out.
        nom_log_histo = tmp.path() + QStringLiteral("/runs/task1");
        nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
        // The folder is made here, because writing a log does not create it, as the next test
        // shows.
        QDir().mkpath(tmp.path() + QStringLiteral("/runs"));
        dm.ecritev(QStringLiteral("h"));
        dm.ecriteverreur(QStringLiteral("e"));
        QVERIFY(lit(tmp.path() + QStringLiteral("/runs/task1.log")).endsWith(QStringLiteral(" h\r\n")));
        QVERIFY(lit(tmp.path() + QStringLiteral("/runs/task1_erreurs.log")).endsWith(QStringLiteral(" e\r\n")));
        // A blank override counts as none.
        nom_log_histo = QStringLiteral("   ");
        dm.ecritev(QStringLiteral("quotidien"));
        // Blanks alone bring back the dated file in chemin_log.
        QVERIFY(QDir(dm.chemin_log).entryList({QStringLiteral("talvane histo *")}, QDir::Files).size() == 1);
    }

    void unwritable_log_is_skipped_silently()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        nom_log_histo = tmp.path() + QStringLiteral("/absent/dossier/h");
        // The missing folder raises nothing: the line is dropped and the caller goes on.
        dm.ecritev(QStringLiteral("rien"));
        QVERIFY(!QFile::exists(nom_log_histo + QStringLiteral(".log")));
    }

    void pending_errors_are_flushed_when_the_dossier_closes()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        nom_log_histo = tmp.path() + QStringLiteral("/h");
        nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
        {
            // The block ends the life of db before removeDatabase is called below; Qt warns that a
            // connection is still in use if a handle to it is left.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), TDataModule1::UNconnection_dossier);
            db.setDatabaseName(tmp.path() + QStringLiteral("/d.db"));
            QVERIFY(db.open());
        }
        dm.nom_dossier = QStringLiteral("Dupont SA");
        // The pending errors are one text with CR LF after each name, and it goes into the log as
        // it stands.
        liste_erreurs = QStringLiteral("SIRET_ID_STE\r\nCHEMIN_TFOND\r\n");
        dm.dossier_base_disconnect();
        // Closing writes the list, empties it, raises the flag, clears the dossier name and closes
        // the connection. An emptied list keeps the same errors from being written again for the
        // next dossier.
        QVERIFY(liste_erreurs.isEmpty());
        QVERIFY(erreurs_signalees);
        QVERIFY(dm.nom_dossier.isEmpty());
        // The second argument false asks for the connection without opening it, which would
        // otherwise hide that it was closed.
        QVERIFY(!QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).isOpen());
        const QString h = lit(tmp.path() + QStringLiteral("/h.log"));
        QVERIFY(h.contains(QStringLiteral(" Voir liste des erreurs dans fichier log TALVANE ERREURS.\r\n")));
        QVERIFY(h.contains(QStringLiteral(" fermeture dossier Dupont SA\r\n")));
        const QString e = lit(tmp.path() + QStringLiteral("/h_erreurs.log"));
        QVERIFY(e.contains(QStringLiteral(" Liste des erreurs dans dossier : Dupont SA\r\n")));
        QVERIFY(e.contains(QStringLiteral(" Erreur(s) : \r\nSIRET_ID_STE\r\nCHEMIN_TFOND\r\n")));
        // Closing again does nothing more.
        erreurs_signalees = false;
        // With no dossier open and no pending error, the flag lowered just above stays down.
        dm.dossier_base_disconnect();
        QVERIFY(!erreurs_signalees);
        QSqlDatabase::removeDatabase(TDataModule1::UNconnection_dossier);
    }

    void udatetosql_data()
    {
        QTest::addColumn<QString>("texte");
        // An empty expected text marks a row that must raise erreur_donnees.
        QTest::addColumn<QString>("sql");
        QTest::newRow("date") << "15/03/2024" << "2024-03-15";
        QTest::newRow("blancs") << " 01/02/2019 " << "2019-02-01";
        // A text that is no date raises: it never becomes an empty date.
        QTest::newRow("impossible") << "31/02/2024" << "";
        QTest::newRow("vide") << "" << "";
        QTest::newRow("texte") << "demain" << "";
        // A year of two digits is refused instead of being placed in some century.
        QTest::newRow("année sur deux chiffres") << "15/03/24" << "";
    }
    void udatetosql()
    {
        QFETCH(QString, texte);
        QFETCH(QString, sql);
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // The two outcomes need different checks: an exception for the rows without an expected
        // text, a comparison for the others.
        if (sql.isEmpty())
            QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.udatetosql(texte));
        else
            QCOMPARE(dm.udatetosql(texte), sql);
    }

    void chemin_scan_data()
    {
        QTest::addColumn<QString>("rens02");
        QTest::addColumn<QString>("chemin");
        // An empty folder gives the separator alone.
        QTest::newRow("vide") << "" << "/";
        QTest::newRow("unix") << "/srv/scans/dupont" << "/srv/scans/dupont/";
        QTest::newRow("unix final") << "/srv/scans/dupont/" << "/srv/scans/dupont/";
        // The separator added follows those already in the path, a backslash here, even when the
        // test runs on Linux.
        QTest::newRow("windows") << "D:\\Scans\\Dupont" << "D:\\Scans\\Dupont\\";
    }
    void chemin_scan()
    {
        QFETCH(QString, rens02);
        QFETCH(QString, chemin);
        QCOMPARE(calcule_chemin_scan(rens02), chemin);
    }
};

QTEST_GUILESS_MAIN(TstDatamodule)
#include "tst_datamodule.moc"
