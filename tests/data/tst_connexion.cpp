// Opening, upgrade and closing of file dossiers (SQLite), and of the source
// dossier of the imports, against real dossier files in a temporary program
// folder that holds the supplied scripts.
#include "Udatamodule1.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "memtable.h"
#include "programme_test.h"
#include "sqlscript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Returns an empty string when the file cannot be opened, so a missing file and an empty one read
// alike; callers compare with a non-empty text to tell them apart.
QString lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces the whole content of the file, creating it if needed. QVERIFY returns from this helper
// only: a failed opening marks the test as failed, but the calling test runs on. The file is
// flushed and closed when `f` goes out of scope.
void ecrit(const QString& chemin, const QByteArray& contenu)
{
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenu);
}

// Runs `travail` on its own connection to a SQLite file, then closes it.
void sur_fichier(const QString& fichier, const std::function<void(QSqlDatabase&)>& travail)
{
    // The connection name is fixed, so calls must not be nested: an inner call would replace the
    // connection that the outer one is still using.
    const QString nom = QStringLiteral("verification");
    {
        // The inner block destroys `db` before removeDatabase() is reached; Qt warns that the
        // connection is still in use when a copy of it is alive at that point. Opening a SQLite
        // path that does not exist creates the file, which is how the tests make dossier files by
        // hand.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(fichier);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        travail(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(nom);
}

// Runs one statement and puts its text and the database's error into the failure message. A
// failure leaves this helper only, so the statements after it in the caller are still run.
void execute(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(" : ") + q.lastError().text()));
}

// Column names in upper case, so that callers can compare without regard to the case used in the
// scripts. A table that does not exist gives an empty list, not an error.
QStringList colonnes(QSqlDatabase& db, const QString& table)
{
    QStringList r;
    const QSqlRecord rec = db.record(table);
    for (int i = 0; i < rec.count(); ++i)
        r << rec.fieldName(i).toUpper();
    return r;
}

// Table names in lower case, the counterpart of colonnes(): names looked up in this list must be
// given in lower case.
QStringList tables(QSqlDatabase& db)
{
    QStringList r;
    for (const QString& t : db.tables())
        r << t.toLower();
    return r;
}

// First column of the first row. A failed query and one without rows both give an invalid
// QVariant, which reads as 0 or as an empty string; a check that expects 0 or an empty text would
// therefore not notice a broken query.
QVariant valeur(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

// A program folder holding the supplied scripts, with a location for
// dossier files.
struct Programme : programme_test {
    // Built from the base's `tmp`, which is ready because the base is constructed first. It has no
    // final separator; the tests that need one add it.
    QString lieu = tmp.path() + QStringLiteral("/dossiers");
    // Ends with a separator, so script names are appended directly. The tests overwrite and delete
    // scripts here, within the temporary folder.
    QString scripts = prog + QStringLiteral("/SQL_sqlite/");

    // The folder has to exist beforehand: an opening with an absent location is refused, as
    // failed_opening_reports_its_step() checks.
    Programme() { QDir().mkpath(lieu); }
    QString fichier(const QString& nom) const { return lieu + QLatin1Char('/') + nom + QStringLiteral(".db"); }
};

// Every column added since the older versions is in the dossier file, ifs1
// has its index, and so has the batch's file name.
void verifie_colonnes_ajoutees(QSqlDatabase& db)
{
    // The table name is used as it stands while column names are compared in upper case on both
    // sides, since colonnes() returns them so.
    for (const auto& [table, ajoutees] : colonnes_ajoutees) {
        const QStringList presentes = colonnes(db, table);
        for (const QString& c : ajoutees)
            QVERIFY2(presentes.contains(c.toUpper()), qPrintable(table + QLatin1Char('.') + c));
    }
    QCOMPARE(valeur(db, QStringLiteral("select count(*) from sqlite_master where type = 'index' and "
                                       "name = 'batch_numerisation_page_ifs1'")).toInt(), 1);
    // The batch of a file is found through the index of its file name.
    QCOMPARE(valeur(db, QStringLiteral("select count(*) from sqlite_master where type = 'index' and "
                                       "name = 'batch_numerisation_nom_fichier'")).toInt(), 1);
    // The plan is asked for without running the query, so no batch named x.pdf has to exist.
    QSqlQuery plan(db);
    QVERIFY(plan.exec(QStringLiteral("explain query plan select ID from Batch_numerisation where Nom_fichier = 'x.pdf' "
                                     "order by ID limit 1")));
    // Column 3 of SQLite's query plan holds the readable description of a step; the steps are
    // joined so that the index can be looked for in any of them and the whole plan shown on
    // failure.
    QString etapes;
    while (plan.next())
        etapes += plan.value(3).toString() + QLatin1Char('|');
    // SQLite says COVERING when the index alone supplies the columns the query reads. Either
    // wording proves the lookup goes through the index, while a plan that scans the table contains
    // neither.
    QVERIFY2(etapes.contains(QStringLiteral("USING COVERING INDEX batch_numerisation_nom_fichier"))
                 || etapes.contains(QStringLiteral("USING INDEX batch_numerisation_nom_fichier")),
             qPrintable(etapes));
}

// A dossier file as an older version left it: every table but the record
// of the exports being placed, without the columns added since, and with a
// company row, an account and a card.
void cree_ancien_dossier(const QString& fichier, const QString& scripts)
{
    // The old form is derived from the supplied scripts: the tables are created complete, then
    // stripped of the added columns. The old file thus follows the scripts when they change.
    sur_fichier(fichier, [&](QSqlDatabase& db) {
        for (const QString& t : tables_dossier) {
            if (t == QLatin1String("exports_en_cours"))
                continue;
            // A script may hold several statements, and the SQLite driver runs one per exec(), so
            // the text is cut up first.
            for (const QString& s : decoupe_script_sql(lit_script_sql(scripts + QStringLiteral("create_") + t
                                                                      + QStringLiteral(".sql.txt"))))
                execute(db, s);
        }
        // SQLite refuses to drop a column that is indexed, unique or a primary key, so this works
        // as long as none of the added columns is one of these once the creation scripts have run.
        for (const auto& [table, ajoutees] : colonnes_ajoutees)
            for (const QString& c : ajoutees)
                execute(db, QStringLiteral("alter table ") + table + QStringLiteral(" drop column ") + c);
        // An update, because the creation script has already put the company row in place.
        // RAISON_SOC and RENS_02 are filled so that tests can see whether an upgrade overwrites
        // them.
        execute(db, QStringLiteral("update identification_societe set RAISON_SOC = 'Martin SA', "
                                   "SIRET = '73282932000074', RENS_02 = '/srv/scans/martin' where ID_SOC = 1"));
        // A single account is enough to make the chart non-empty; after an upgrade the count must
        // still be 1, which shows that the default chart was not loaded over it.
        execute(db, QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values ('6071000000', 'Achats')"));
        // The one card that old_dossier_gets_its_missing_columns() and
        // import_source_gets_its_card_columns() count afterwards.
        execute(db, QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) "
                                   "values ('73282932000074', 'Fournisseur')"));
    });
}

} // namespace

// Each test builds its own Programme, so files never carry over from one test to the next, while
// the globals do and are reset by init(). The usual course is to open through the data module,
// check its tables and messages, close, then read the file again through sur_fichier(). That
// second look uses a separate connection, so it sees what was really stored and not what the
// module holds in memory.
class TstConnexion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of a data-driven one.
    // Without it, messages left in liste_erreurs or a folder left in repertoire_scans would reach
    // the next test.
    void init()
    {
        reinit_globales();
        mode_tache_de_fond = true;  // messages and questions never wait
    }

    // Covers a first opening from end to end: file, tables, company row, chart, journal, catalogue
    // and corrections list.
    void new_file_dossier_gets_every_table()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        // The location is given without its final separator.
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, QString(), QString()));
        // A true result is not enough: the message list must also be empty, since problems are
        // reported there.
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        QCOMPARE(dm.chemin_sql, p.prog + QStringLiteral("/SQL_sqlite/"));
        QCOMPARE(dm.nom_dossier, QStringLiteral("Dupont"));
        QVERIFY(QFile::exists(p.fichier(QStringLiteral("Dupont"))));
        // The second argument, false, keeps this lookup from opening the connection itself, so the
        // check does not alter the state it looks at.
        QCOMPARE(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).driverName(),
                 QStringLiteral("QSQLITE"));
        QVERIFY(dm.UniTable_societe->active());
        // The dossier had no company row of its own, so the name given at opening became its
        // company name.
        QCOMPARE(dm.UniTable_societe->fieldByName(QStringLiteral("RAISON_SOC")).asString(), QStringLiteral("Dupont"));
        QVERIFY(p.histo().contains(QStringLiteral(" Ouverture dossier Dupont\r\n")));
        // Closed before the file is read through another connection; the closing line reaches the
        // journal only now.
        dm.dossier_base_disconnect();
        QVERIFY(p.histo().contains(QStringLiteral(" fermeture dossier Dupont\r\n")));

        sur_fichier(p.fichier(QStringLiteral("Dupont")), [&](QSqlDatabase& db) {
            const QStringList presentes = tables(db);
            for (const QString& t : tables_dossier)
                QVERIFY2(presentes.contains(t), qPrintable(t));
            verifie_colonnes_ajoutees(db);
            // Exactly one company row: neither missing nor inserted twice by the creation script
            // and the opening.
            QCOMPARE(valeur(db, QStringLiteral("select count(*) from identification_societe")).toInt(), 1);
            // Nobody answers the chart question in an unattended run: it
            // takes its default, the default chart.
            QVERIFY(valeur(db, QStringLiteral("select count(*) from Plan_comptable2014")).toInt() > 700);
        });

        // The dossier is in the catalogue with its location.
        sur_fichier(dm.chemin_commun + QStringLiteral("base_systeme.db"), [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            // The column name is quoted because DATABASE is an SQL keyword.
            QVERIFY(q.exec(QStringLiteral("select \"database\" from liste_dossiers2023 where RAISON_SOC = 'Dupont'")));
            QVERIFY(q.next());
            // The folder is stored as it was given, without a separator or file name added.
            QCOMPARE(q.value(0).toString(), p.lieu);
        });
        // The corrections were loaded and saved for the installation.
        QVERIFY(QFile::exists(dm.chemin_commun + QStringLiteral("ocrfiltrex.dat")));
    }

    // Another workstation holds the dossier file longer than SQLite's usual
    // five seconds (its opening, a large page being stored): a write of
    // this one waits for it instead of failing with "database is locked".
    void a_write_waits_while_another_workstation_holds_the_file()
    {
        Programme p;
        QVERIFY(p.dm->dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, QString(), QString()));
        const QString fichier = p.fichier(QStringLiteral("Dupont"));
        // The two flags carry the other thread's progress: `tient` once the lock is held, `libere`
        // once that thread has finished with the file, also when it never got the lock. They are
        // atomic because both threads touch them.
        std::atomic<bool> tient{false};
        std::atomic<bool> libere{false};
        // The thread opens its own connection, because a Qt SQL connection may be used only in the
        // thread that created it. It plays the part of the other workstation.
        std::thread autre([&] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("autre_poste"));
                db.setDatabaseName(fichier);
                if (db.open()) {
                    QSqlQuery q(db);
                    // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would
                    // wait for the first write. The update leaves the data unchanged, so the final
                    // check sees only the main thread's write.
                    if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                        && q.exec(QStringLiteral("UPDATE identification_societe SET RENS_01 = RENS_01"))) {
                        tient = true;
                        // Seven seconds lies clearly beyond the usual five: a connection with the
                        // usual wait would give up about two seconds before the COMMIT.
                        QThread::msleep(7000);
                        q.exec(QStringLiteral("COMMIT"));
                    }
                    q.finish();
                    db.close();
                }
                // Set on the failure paths too, so the main thread stops waiting at once if the
                // file could not be opened or locked.
                libere = true;
            }
            // Outside the block, where `db` and `q` no longer exist and the connection can be
            // removed without a warning.
            QSqlDatabase::removeDatabase(QStringLiteral("autre_poste"));
        });
        QElapsedTimer attente;
        attente.start();
        // Ends when the lock is held, when the thread has given up, or after ten seconds, so a
        // stuck thread cannot keep this loop going for ever.
        while (!tient && !libere && attente.elapsed() < 10000)
            QThread::msleep(10);
        const bool tenu = tient;
        QElapsedTimer montre;
        // Started only once the other side holds the lock, so it measures the wait for the lock
        // and not the start of the thread.
        montre.start();
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
        // The outcome is kept and checked after join(). A QVERIFY failing here would return while
        // the thread is still joinable, and destroying a joinable std::thread ends the whole
        // program.
        const bool ecrit = q.exec(QStringLiteral("UPDATE identification_societe SET RAISON_SOC = 'Dupont et fils'"));
        const QString erreur = q.lastError().text();
        const qint64 ms = montre.elapsed();
        autre.join();
        QVERIFY2(tenu, "the other workstation could not hold the file");
        QVERIFY2(ecrit, qPrintable(erreur));
        // Shows that the write really outlasted the usual limit. With the lock held for 7000 ms
        // and polling every 10 ms, the wait should be close to 7000; the bound of 5000 leaves room
        // for a slow start.
        QVERIFY2(ms >= 5000, qPrintable(QString::number(ms)));
        QSqlDatabase dossier = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
        QCOMPARE(valeur(dossier, QStringLiteral("select RAISON_SOC from identification_societe")).toString(),
                 QStringLiteral("Dupont et fils"));
    }

    // Compares the database name as text, so a doubled separator would fail even though the system
    // would find the same file: `dossiers/` must give `dossiers/Dupont.db`.
    void location_with_final_separator_names_the_same_file()
    {
        Programme p;
        QVERIFY(p.dm->dossier_base_connect(QStringLiteral("Dupont"), p.lieu + QLatin1Char('/'), 0, {}, {}));
        QCOMPARE(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).databaseName(),
                 p.fichier(QStringLiteral("Dupont")));
    }

    // The file is called Martin but its company is Martin SA, so the test can tell a name read
    // from the row from one taken from the file.
    void old_dossier_gets_its_missing_columns()
    {
        Programme p;
        cree_ancien_dossier(p.fichier(QStringLiteral("Martin")), p.scripts);
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Martin"), p.lieu, 0, {}, {}));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        // The company row keeps its values; it was complete, so nothing of it
        // is rewritten.
        QCOMPARE(dm.nom_dossier, QStringLiteral("Martin SA"));
        QCOMPARE(dm.UniTable_societe->fieldByName(QStringLiteral("RENS_02")).asString(),
                 QStringLiteral("/srv/scans/martin"));
        // A column added by the upgrade starts out null; it is not filled with a default in an
        // existing row.
        QVERIFY(dm.UniTable_societe->fieldByName(QStringLiteral("CODE_JOVTE")).isNull());
        dm.dossier_base_disconnect();

        sur_fichier(p.fichier(QStringLiteral("Martin")), [&](QSqlDatabase& db) {
            verifie_colonnes_ajoutees(db);  // ifs1 came back with its index
            // This table was left out of the old file altogether, so the opening creates missing
            // tables as well as missing columns.
            QVERIFY(tables(db).contains(QStringLiteral("exports_en_cours")));
            QCOMPARE(valeur(db, QStringLiteral("select SIRET from identification_societe")).toString(),
                     QStringLiteral("73282932000074"));
            // A chart that holds accounts is left as it is.
            QCOMPARE(valeur(db, QStringLiteral("select count(*) from Plan_comptable2014")).toInt(), 1);
            QCOMPARE(valeur(db, QStringLiteral("select count(*) from parametres_fournisseurs")).toInt(), 1);
        });
    }

    // An opening must be repeatable: the schema, the chart and the catalogue stay the same however
    // often the dossier is opened.
    void reopening_changes_nothing()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        dm.dossier_base_disconnect();

        QString schema;
        int comptes = 0;
        // Takes a snapshot of the file into `s` and `n`. The schema is sorted by type and name, so
        // two snapshots compare equal whatever order the objects were created in; it includes the
        // SQL text, so a changed definition shows as well as a new object.
        auto releve = [&](QString& s, int& n) {
            sur_fichier(p.fichier(QStringLiteral("Dupont")), [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("select type, name, sql from sqlite_master order by type, name")));
                s.clear();
                while (q.next())
                    s += q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ')
                         + q.value(2).toString() + QLatin1Char('\n');
                n = valeur(db, QStringLiteral("select count(*) from Plan_comptable2014")).toInt();
            });
        };
        // Taken after the first closing, when creation is complete; later openings are measured
        // against this state.
        releve(schema, comptes);

        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        // Opening the same dossier while it is open closes it first.
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        dm.dossier_base_disconnect();

        QString schema2;
        int comptes2 = 0;
        releve(schema2, comptes2);
        QCOMPARE(schema2, schema);
        QCOMPARE(comptes2, comptes);
        // Three openings: the one that created the dossier and the two in a row above.
        QCOMPARE(p.histo().count(QStringLiteral(" Ouverture dossier Dupont\r\n")), 3);
        // Three closings as well: the two explicit ones and the one made by opening the dossier
        // again while it was open.
        QCOMPARE(p.histo().count(QStringLiteral(" fermeture dossier Dupont\r\n")), 3);
        sur_fichier(dm.chemin_commun + QStringLiteral("base_systeme.db"), [&](QSqlDatabase& db) {
            // The catalogue entry is reused, since three openings leave one row.
            QCOMPARE(valeur(db, QStringLiteral("select count(*) from liste_dossiers2023")).toInt(), 1);
        });
    }

    // Names that are empty, that would lead out of the location or into a subfolder if used as a
    // path, or that hold control characters.
    void bad_dossier_names_are_refused_data()
    {
        QTest::addColumn<QString>("nom");
        // A null string, as opposed to the next row, whose blanks count as no name either.
        QTest::newRow("vide") << QString();
        QTest::newRow("blancs") << QStringLiteral("   ");
        QTest::newRow("remonte") << QStringLiteral("../evasion");
        QTest::newRow("deux points") << QStringLiteral("..");
        QTest::newRow("point") << QStringLiteral(".");
        QTest::newRow("barre") << QStringLiteral("sous/dossier");
        QTest::newRow("barre inverse") << QStringLiteral("sous\\dossier");
        QTest::newRow("absolu") << QStringLiteral("/tmp/evasion");
        QTest::newRow("tabulation") << QStringLiteral("Dupont\tSA");
        QTest::newRow("saut de ligne") << QStringLiteral("Dupont\nSA");
        QTest::newRow("controle") << QStringLiteral("Dupont\x01");
    }
    void bad_dossier_names_are_refused()
    {
        QFETCH(QString, nom);
        Programme p;
        // Folders a name could lead into if it were taken as a path.
        QDir().mkpath(p.lieu + QStringLiteral("/sous"));
        // With this folder, `/tmp/evasion` appended to the location would be a usable path. SQLite
        // does not create folders, so without it the opening could fail for that reason alone and
        // the test would prove nothing.
        QDir().mkpath(p.lieu + QStringLiteral("/tmp"));
        QVERIFY(!p.dm->dossier_base_connect(nom, p.lieu, 0, {}, {}));
        // Refused at step 1, before anything is created. The comparison is exact, so no further
        // message may be present.
        QCOMPARE(liste_erreurs, message_echec(nom, 1));
        QVERIFY(p.dm->nom_dossier.isEmpty());
        QVERIFY(!QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).isOpen());
        // No dossier file was made anywhere.
        QDirIterator it(p.tmp.path(), {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // The catalogue is the one database allowed to exist, as it belongs to the program and
            // not to a dossier.
            QVERIFY2(f.endsWith(QStringLiteral("/base_systeme.db")), qPrintable(f));
        }
    }

    void accented_and_spaced_names_are_accepted()
    {
        Programme p;
        QVERIFY(p.dm->dossier_base_connect(QStringLiteral("Société Dupont et fils"), p.lieu, 0, {}, {}));
        // The file keeps the spelling exactly as given, accents and spaces included.
        QVERIFY(QFile::exists(p.fichier(QStringLiteral("Société Dupont et fils"))));
        // The company name of a new dossier is changed: the capital of its first letter stays and
        // the others become small, so `Dupont` turns into `dupont` within the name. A name already
        // stored in an old row, such as `Martin SA`, is left alone.
        QCOMPARE(p.dm->nom_dossier, QStringLiteral("Société dupont et fils"));
    }

    // The second column is the step expected in the message: 1 for the name or location, 2 for the
    // file's content, scripts and corrections, 3 for the chart and 5 for the scan folders.
    void failed_opening_reports_its_step_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<int>("etape");
        QTest::newRow("emplacement absent") << QStringLiteral("emplacement absent") << 1;
        QTest::newRow("emplacement relatif") << QStringLiteral("emplacement windows") << 1;
        QTest::newRow("script de colonne absent") << QStringLiteral("alter absent") << 2;
        QTest::newRow("script de table absent") << QStringLiteral("create absent") << 2;
        QTest::newRow("script en erreur") << QStringLiteral("script en erreur") << 2;
        QTest::newRow("pas une base") << QStringLiteral("pas une base") << 2;
        QTest::newRow("corrections abimees") << QStringLiteral("corrections abimees") << 2;
        QTest::newRow("plan illisible") << QStringLiteral("plan illisible") << 3;
        QTest::newRow("dossier de scans impossible") << QStringLiteral("scans impossible") << 5;
    }
    // Starts from a setting that would work and spoils one thing in it, so the step reported can
    // be put down to that one cause.
    void failed_opening_reports_its_step()
    {
        QFETCH(QString, cas);
        QFETCH(int, etape);
        Programme p;
        TDataModule1& dm = *p.dm;
        QString lieu = p.lieu;
        const QString nom = QStringLiteral("Dupont");
        if (cas == QStringLiteral("emplacement absent")) {
            lieu = p.tmp.path() + QStringLiteral("/absent");
        } else if (cas == QStringLiteral("emplacement windows")) {
            // A path with a drive letter has no root outside Windows, so it counts as a relative
            // path and is refused like an absent location.
            lieu = QStringLiteral("C:\\Dossiers");
        } else if (cas == QStringLiteral("alter absent")) {
            // An old dossier is needed here: in a new one the creation scripts already supply the
            // columns and the missing script would not be asked for.
            cree_ancien_dossier(p.fichier(nom), p.scripts);
            QVERIFY(QFile::remove(p.scripts + QStringLiteral("alter_CODE_JO.sql.txt")));
        } else if (cas == QStringLiteral("create absent")) {
            QVERIFY(QFile::remove(p.scripts + QStringLiteral("create_guide_achats.sql.txt")));
        } else if (cas == QStringLiteral("script en erreur")) {
            // The parenthesis is left open, so the script is found and read but the database
            // rejects it.
            ecrit(p.scripts + QStringLiteral("create_exercice.sql.txt"), "CREATE TABLE exercice (ID INTEGER;");
        } else if (cas == QStringLiteral("pas une base")) {
            // SQLite opens a file without reading it, so the wrong header is noticed only at the
            // first statement. That is why this case fails at step 2 and not at step 1.
            ecrit(p.fichier(nom), QByteArray(4096, 'x'));
        } else if (cas == QStringLiteral("corrections abimees")) {
            // The quoted field in the second line is never closed, so the list cannot be read as
            // CSV.
            ecrit(dm.chemin_commun + QStringLiteral("ocrfiltrex.dat"), "Mot_a_corriger,Correction\r\n\"ouvert,\r\n");
        } else if (cas == QStringLiteral("plan illisible")) {
            // The chart file is replaced by a folder of the same name: something exists at that
            // path, but it cannot be read as a file.
            QVERIFY(QFile::remove(p.scripts + QStringLiteral("plan comptable.csv")));
            QVERIFY(QDir().mkpath(p.scripts + QStringLiteral("plan comptable.csv")));
        } else if (cas == QStringLiteral("scans impossible")) {
            // An ordinary file stands where the root of the scans should be, so no folder can be
            // made below it.
            ecrit(p.tmp.path() + QStringLiteral("/fichier"), "x");
            repertoire_scans = p.tmp.path() + QStringLiteral("/fichier");
        }

        QVERIFY(!dm.dossier_base_connect(nom, lieu, 0, {}, {}));
        // The user's message must match exactly, with nothing before or after it.
        QCOMPARE(liste_erreurs, message_echec(nom, etape));
        QVERIFY(dm.nom_dossier.isEmpty());
        // The cause is in the error log for whoever looks into it.
        QVERIFY2(p.erreurs().contains(QStringLiteral("Connection au dossier Dupont impossible, étape ")
                                      + QString::number(etape)),
                 qPrintable(p.erreurs()));
        // Additions made before a failing step are not undone, so the file is left partly
        // upgraded.
        if (cas == QStringLiteral("alter absent")) {
            // The columns before CODE_JO were added, the ones after it were not.
            QVERIFY(dm.dossier_champsexists(QStringLiteral("identification_societe"), QStringLiteral("CPTE_TVA_IMO")));
            QVERIFY(!dm.dossier_champsexists(QStringLiteral("identification_societe"), QStringLiteral("CODE_JO")));
            QVERIFY(!dm.dossier_champsexists(QStringLiteral("parametres_fournisseurs"), QStringLiteral("CLE_PUBLIC")));
        }
        if (cas == QStringLiteral("corrections abimees")) {
            // A damaged list is never replaced.
            QCOMPARE(lit(dm.chemin_commun + QStringLiteral("ocrfiltrex.dat")),
                     QStringLiteral("Mot_a_corriger,Correction\r\n\"ouvert,\r\n"));
        }
    }

    // Checks the fallback: when the first creation script of the company table fails, the one with
    // the _mysql8 suffix is run.
    void second_company_script_is_tried_when_the_first_fails()
    {
        Programme p;
        ecrit(p.scripts + QStringLiteral("create_identification_societe.sql.txt"), "CREATE TABLE ( broken");
        // The second form is a server form; a SQLite form of it stands in here.
        QString second = lit_script_sql(QStringLiteral(TALVANE_SOURCE_DIR "/SQL_sqlite/create_identification_societe.sql.txt"));
        // With OR IGNORE, an insert that meets a row already there is skipped and does not fail
        // the script.
        second.replace(QStringLiteral("INSERT INTO"), QStringLiteral("INSERT OR IGNORE INTO"));
        ecrit(p.scripts + QStringLiteral("create_identification_societe_mysql8.sql.txt"), second.toUtf8());
        QVERIFY(p.dm->dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        QVERIFY(p.dm->dossier_TableExists(QStringLiteral("identification_societe")));
        QCOMPARE(p.dm->nom_dossier, QStringLiteral("Dupont"));
    }

    void new_dossier_gets_its_scan_folders()
    {
        Programme p;
        // Has to be set before the opening, which is when the folders are made and written into
        // the company row.
        repertoire_scans = p.tmp.path() + QStringLiteral("/scans");
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont et fils"), p.lieu, 0, {}, {}));
        // The folder bears the dossier name in capitals, while RAISON_SOC keeps the small letters.
        const QString dossier = repertoire_scans + QStringLiteral("/DUPONT ET FILS");
        Table& s = *dm.UniTable_societe;
        QCOMPARE(s.fieldByName(QStringLiteral("RAISON_SOC")).asString(), QStringLiteral("Dupont et fils"));
        QCOMPARE(s.fieldByName(QStringLiteral("RENS_02")).asString(), dossier);
        QCOMPARE(s.fieldByName(QStringLiteral("RENS_06")).asString(), dossier + QStringLiteral("/fusion"));
        QCOMPARE(s.fieldByName(QStringLiteral("RENS_07")).asString(), dossier + QStringLiteral("/auto"));
        QVERIFY(QDir(dossier + QStringLiteral("/fusion")).exists());
        QVERIFY(QDir(dossier + QStringLiteral("/auto")).exists());

        // A company row already named keeps its folders at the next opening.
        repertoire_scans = p.tmp.path() + QStringLiteral("/ailleurs/");
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont et fils"), p.lieu, 0, {}, {}));
        QCOMPARE(dm.UniTable_societe->fieldByName(QStringLiteral("RENS_02")).asString(), dossier);
        // The new root is not even created, so a named row causes no work on folders at all.
        QVERIFY(!QDir(repertoire_scans).exists());
    }

    // A dossier without its company row must still open, with the row rebuilt under the dossier
    // name.
    void company_row_that_went_missing_is_made_again()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        dm.dossier_execsql(QStringLiteral("delete from identification_societe"));
        // Opened again without closing first; the opening closes the previous session itself.
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        QCOMPARE(dm.nom_dossier, QStringLiteral("Dupont"));
        // The missing row is replaced by exactly one.
        QCOMPARE(dm.UniTable_societe->recordCount(), 1);
    }

    void closing_writes_the_pending_errors()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        // Stands for an error collected while the dossier was open and not yet written to the log.
        liste_erreurs = QStringLiteral("SIRET_ID_STE\r\n");
        dm.dossier_base_disconnect();
        // The closing empties the list once it is logged, so the same error is not written again,
        // and erreurs_signalees keeps the trace that there was one.
        QVERIFY(liste_erreurs.isEmpty());
        QVERIFY(erreurs_signalees);
        QVERIFY(dm.nom_dossier.isEmpty());
        QVERIFY(!dm.UniTable_societe->active());
        QVERIFY(!QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).isOpen());
        const QString e = p.erreurs();
        const QStringList lignes = e.split(QStringLiteral("\r\n"));
        // At least four lines are expected: the empty entry, the heading with the dossier name,
        // the `Erreur(s) :` line and the error itself. The check comes before at(0) and at(1),
        // which must not go past the end of the list.
        QVERIFY(lignes.size() >= 4);
        QVERIFY(lignes.at(0).endsWith(QLatin1Char(' ')));  // the empty entry
        QVERIFY(lignes.at(1).endsWith(QStringLiteral(" Liste des erreurs dans dossier : Dupont")));
        QVERIFY(e.contains(QStringLiteral(" Erreur(s) : \r\nSIRET_ID_STE\r\n")));
        QVERIFY(p.histo().contains(QStringLiteral(" Voir liste des erreurs dans fichier log TALVANE ERREURS.\r\n")));

        // Closed already: nothing is written.
        const QString avant = p.histo();
        dm.dossier_base_disconnect();
        QCOMPARE(p.histo(), avant);
    }

    // Names are matched whole and without regard to case, for tables and for columns.
    void table_and_column_tests_ignore_case()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        QVERIFY(dm.dossier_TableExists(QStringLiteral("PLAN_COMPTABLE2014")));
        QVERIFY(dm.dossier_TableExists(QStringLiteral("batch_numerisation")));
        QVERIFY(!dm.dossier_TableExists(QStringLiteral("batch")));
        // The quotes belong to the name looked up. If they were pasted into an SQL condition, it
        // would be true for whichever table is examined and the answer would wrongly be yes.
        QVERIFY(!dm.dossier_TableExists(QStringLiteral("x' or '1'='1")));
        // Blanks around the column name are ignored as well.
        QVERIFY(dm.dossier_champsexists(QStringLiteral("BATCH_NUMERISATION_PAGE"), QStringLiteral(" IFS1 ")));
        QVERIFY(dm.dossier_champsexists(QStringLiteral("parametres_fournisseurs"), QStringLiteral("acc1_seuil_immo3")));
        // The beginning of acc1_seuil_immo3 is not enough to match it.
        QVERIFY(!dm.dossier_champsexists(QStringLiteral("parametres_fournisseurs"), QStringLiteral("ACC1_seuil")));
        // A missing table answers no; it does not raise an error.
        QVERIFY(!dm.dossier_champsexists(QStringLiteral("absente"), QStringLiteral("ID")));
    }

    // Dates an earlier version stored day first (or as a date-time in a date
    // column) are rewritten as ISO dates when the dossier is opened; they
    // read as dates, filter by date parameters and are offered day first.
    void old_dates_are_stored_as_dates_at_opening()
    {
        Programme p;
        const QString fichier = p.fichier(QStringLiteral("Martin"));
        cree_ancien_dossier(fichier, p.scripts);
        sur_fichier(fichier, [&](QSqlDatabase& db) {
            // One value of each kind: day first, date with a zero time, already ISO, null, and a
            // text that is no date.
            execute(db, QStringLiteral("update identification_societe set PER_DEBUT = '01/01/2026', "
                                       "PER_FIN = '2026-12-31 00:00:00', DEBUT_EXER = '2026-01-01', FIN_EXER = NULL, "
                                       "DATE_CLOT = 'inconnue'"));
            // Date_import carries a time, so both a day-first and a `T` form are tried; the third
            // row has no time at all.
            execute(db, QStringLiteral("insert into Batch_numerisation (ID, Nom_fichier, Date_import) values "
                                       "(1, 'a.pdf', '16/03/2026 08:30:15'), (2, 'b.pdf', '2026-03-17T09:00:00'), (3, 'c.pdf', '18/03/2026')"));
            // The last row names a thirteenth month: it looks like a date but cannot be one.
            execute(db, QStringLiteral("insert into Batch_numerisation_page (ID_BATCH, Page_BATCH, Date_document) values "
                                       "(1, 1, '15/03/2026'), (1, 2, '2026-03-16 00:00:00'), (1, 3, '2026-04-01'), "
                                       "(1, 4, '31/13/2026')"));
        });
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Martin"), p.lieu, 0, {}, {}));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        QCOMPARE(dm.texte_date_societe(QStringLiteral("PER_DEBUT")), QStringLiteral("01/01/2026"));
        QCOMPARE(dm.texte_date_societe(QStringLiteral("PER_FIN")), QStringLiteral("31/12/2026"));
        QCOMPARE(dm.texte_date_societe(QStringLiteral("DEBUT_EXER")), QStringLiteral("01/01/2026"));
        // Null, unreadable text and an unknown column all give an empty text, so a caller cannot
        // tell these three apart.
        QCOMPARE(dm.texte_date_societe(QStringLiteral("FIN_EXER")), QString());
        QCOMPARE(dm.texte_date_societe(QStringLiteral("DATE_CLOT")), QString());
        QCOMPARE(dm.texte_date_societe(QStringLiteral("PAS_DE_COLONNE")), QString());
        QVERIFY(dm.controle_date(QStringLiteral("16/03/2026"), QString(), false));

        Query q;
        q.setConnectionName(TDataModule1::UNconnection_dossier);
        // ISO texts sort in date order, which makes `between` work on them. Of the four pages,
        // those of 15 and 16 March match; 1 April lies outside, and 31/13/2026 sorts after both
        // bounds because it begins with 3.
        q.setSql(QStringLiteral("select * from Batch_numerisation_page where Date_document between :a and :b "
                                "order by Page_BATCH"));
        q.setParam(QStringLiteral("a"), QDate(2026, 3, 15));
        q.setParam(QStringLiteral("b"), QDate(2026, 3, 16));
        QVERIFY2(q.open(), qPrintable(q.lastError()));
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.fieldByName(QStringLiteral("Date_document")).asDate(), QDate(2026, 3, 15));
        dm.dossier_base_disconnect();

        sur_fichier(fichier, [&](QSqlDatabase& db) {
            // FIN_EXER is left out because joining a null with || makes the whole result null. The
            // unreadable closing date is kept as it was, so nothing the user typed is lost.
            QCOMPARE(valeur(db, QStringLiteral("select PER_DEBUT || '|' || PER_FIN || '|' || DEBUT_EXER || '|' || "
                                               "DATE_CLOT from identification_societe")).toString(),
                     QStringLiteral("2026-01-01|2026-12-31|2026-01-01|inconnue"));
            // The ordering is done in the inner query, so the values are joined in page order. The
            // impossible date stays as it was typed.
            QCOMPARE(valeur(db, QStringLiteral("select group_concat(Date_document, '|') from "
                                               "(select Date_document from Batch_numerisation_page order by Page_BATCH)"))
                         .toString(),
                     QStringLiteral("2026-03-15|2026-03-16|2026-04-01|31/13/2026"));
            // The time is kept and the `T` becomes a space, while a value without a time is stored
            // as a plain date: no midnight is made up.
            QCOMPARE(valeur(db, QStringLiteral("select group_concat(Date_import, '|') from "
                                               "(select Date_import from Batch_numerisation order by ID)")).toString(),
                     QStringLiteral("2026-03-16 08:30:15|2026-03-17 09:00:00|2026-03-18"));
        });
    }

    // A date set day first into the company row is stored as a date.
    void company_dates_set_day_first_are_dates()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        Table& societe = *dm.UniTable_societe;
        QVERIFY(societe.edit());
        // One date is given as text and the other as a QDate, since both ways must end in the same
        // stored form. 01/02/2026 also shows that the day is read first: it is stored as 1
        // February, not 2 January.
        societe.fieldByName(QStringLiteral("PER_DEBUT")).set(QStringLiteral("01/02/2026"));
        societe.fieldByName(QStringLiteral("PER_FIN")).set(QDate(2026, 2, 28));
        QVERIFY2(societe.post(), qPrintable(societe.lastError()));
        QVERIFY(societe.edit());
        // February has no 30th, so the record is refused when posted, and is neither stored as
        // text nor moved to a nearby date.
        societe.fieldByName(QStringLiteral("FIN_EXER")).set(QStringLiteral("30/02/2026"));
        QVERIFY(!societe.post());
        // Leaves the edit that the refused post did not end, so the bad value is dropped before
        // the row is read back.
        societe.cancel();
        dm.reinit_societe();
        QCOMPARE(dm.texte_date_societe(QStringLiteral("PER_DEBUT")), QStringLiteral("01/02/2026"));
        QCOMPARE(dm.texte_date_societe(QStringLiteral("PER_FIN")), QStringLiteral("28/02/2026"));
        QCOMPARE(dm.texte_date_societe(QStringLiteral("FIN_EXER")), QString());
        dm.dossier_base_disconnect();
        // With the dossier closed the same call gives an empty text and not the last value known.
        QCOMPARE(dm.texte_date_societe(QStringLiteral("PER_DEBUT")), QString());
        sur_fichier(p.fichier(QStringLiteral("Dupont")), [&](QSqlDatabase& db) {
            QCOMPARE(valeur(db, QStringLiteral("select PER_DEBUT || '|' || PER_FIN from identification_societe")).toString(),
                     QStringLiteral("2026-02-01|2026-02-28"));
        });
    }

    // Texts compare exactly: two cards whose names differ only by case and
    // accents are two cards, and a lookup finds only its own.
    void cards_differing_by_case_are_two_cards()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        Table& cartes = *dm.UniTablefournisseur;
        // The opening may or may not have opened this table already, so both states are accepted.
        if (!cartes.active())
            QVERIFY(cartes.open());
        // Identifier and name of each card: the identifiers differ by case, the names by case and
        // accents.
        const QString noms[][2] = {{QStringLiteral("SGABC"), QStringLiteral("Société Générale")},
                                   {QStringLiteral("sgabc"), QStringLiteral("SOCIETE GENERALE")}};
        for (const auto& n : noms) {
            QVERIFY(cartes.append());
            cartes.fieldByName(QStringLiteral("Identification")).set(n[0]);
            cartes.fieldByName(QStringLiteral("Raison_sociale")).set(n[1]);
            QVERIFY2(cartes.post(), qPrintable(cartes.lastError()));
        }
        Query q;
        q.setConnectionName(TDataModule1::UNconnection_dossier);
        q.setSql(QStringLiteral("select Raison_sociale from parametres_fournisseurs where Identification = :i"));
        q.setParam(QStringLiteral("i"), QStringLiteral("sgabc"));
        QVERIFY(q.open());
        // A comparison that ignored case would find both cards here.
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("Raison_sociale")).asString(), QStringLiteral("SOCIETE GENERALE"));
        q.setSql(QStringLiteral("select count(*) as n from parametres_fournisseurs where Raison_sociale = :r"));
        q.setParam(QStringLiteral("r"), QStringLiteral("Société Générale"));
        QVERIFY(q.open());
        QCOMPARE(q.fieldByName(QStringLiteral("n")).asInteger(), 1);
        // A LIKE lookup is exact as well, as on a server dossier.
        Query& cherche = *dm.UniQuerycherchefourn;
        // Closed before its parameter is changed, so that the next open() runs with the new value.
        cherche.close();
        // SQLite's LIKE ignores the case of plain letters by default, which would also return
        // SGABC and give two rows.
        cherche.setParam(QStringLiteral("Identification"), QStringLiteral("sga%"));
        QVERIFY(cherche.open());
        QCOMPARE(cherche.recordCount(), 1);
        QCOMPARE(cherche.fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("sgabc"));
        cherche.close();
        // The same name again is refused by the uniqueness of the name.
        QVERIFY(cartes.append());
        // The identifier is new, so the refusal can come only from the repeated name.
        cartes.fieldByName(QStringLiteral("Identification")).set(QStringLiteral("AUTRE"));
        cartes.fieldByName(QStringLiteral("Raison_sociale")).set(QStringLiteral("Société Générale"));
        QVERIFY(!cartes.post());
        cartes.cancel();
    }

    void execsql_runs_its_texts_all_or_nothing()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        // The opening has filled the chart with the default accounts; they are removed so that the
        // final list holds nothing but this test's rows.
        dm.dossier_execsql(QStringLiteral("delete from Plan_comptable2014"));
        QVERIFY(dm.dossier_execsql(QStringLiteral("insert into Plan_comptable2014 (Compte) values ('1');"),
                                   QStringLiteral("insert into Plan_comptable2014 (Compte) values ('2');"),
                                   QStringLiteral("insert into Plan_comptable2014 (Compte) values ('3')")));
        bool leve = false;
        try {
            // Account 4 is valid and would be stored on its own; account 1 already exists and
            // fails. The second text failing after the first has succeeded is what puts the
            // undoing to the test.
            dm.dossier_execsql(QStringLiteral("insert into Plan_comptable2014 (Compte) values ('4');"),
                               QStringLiteral("insert into Plan_comptable2014 (Compte) values ('1')"));
        } catch (const erreur_donnees& e) {
            leve = true;
            QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
        }
        // Checked outside the try block, because a call that raised nothing would never reach the
        // catch.
        QVERIFY(leve);
        Query q;
        q.setConnectionName(TDataModule1::UNconnection_dossier);
        q.setSql(QStringLiteral("select Compte from Plan_comptable2014 order by Compte"));
        QVERIFY(q.open());
        QStringList comptes;
        for (; !q.eof(); q.next())
            comptes << q.fieldByName(QStringLiteral("Compte")).asString();
        // Account 4 is absent, so the first text was undone along with the second.
        QCOMPARE(comptes, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }

    void import_source_gets_its_card_columns()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        // The source lacks the added columns, so the ones found after the import connection were
        // added by it.
        cree_ancien_dossier(p.fichier(QStringLiteral("Source")), p.scripts);
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), p.lieu, 0, {}, {}));
        QVERIFY(dm.import_base_connect(QStringLiteral("Source"), p.lieu, 0, {}, {}));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        // Taken by position: the third entry of the list must be the one for
        // parametres_fournisseurs. An entry inserted before it would make this test look at
        // another table's columns.
        const QStringList cartes = colonnes_ajoutees.at(2).second;
        // The split is by position too: columns 0 to 10 must be present and those from 11 on
        // absent. A column added among the first eleven moves the boundary, and the 11 below has
        // to follow.
        for (int i = 0; i < cartes.size(); ++i) {
            // The source gets the zone and keyword columns; the fixed-asset
            // columns are the target's business.
            QCOMPARE(dm.import_champsexists(QStringLiteral("parametres_fournisseurs"), cartes.at(i)), i < 11);
        }
        QVERIFY(dm.UniTablefournisseur_import->open());
        QCOMPARE(dm.UniTablefournisseur_import->recordCount(), 1);
        dm.import_base_disconnect();
        QVERIFY(!dm.UniTablefournisseur_import->active());
        QVERIFY(!QSqlDatabase::database(TDataModule1::UniConnection_import, false).isOpen());
        // The dossier itself stays open.
        QCOMPARE(dm.nom_dossier, QStringLiteral("Dupont"));
    }

    void import_source_without_cards_is_refused()
    {
        Programme p;
        TDataModule1& dm = *p.dm;
        // A valid database with a table, but not the one an import reads, so the refusal is due to
        // the missing cards and not to an unreadable file.
        sur_fichier(p.fichier(QStringLiteral("Vide")), [](QSqlDatabase& db) {
            execute(db, QStringLiteral("create table autre (x integer)"));
        });
        QVERIFY(!dm.import_base_connect(QStringLiteral("Vide"), p.lieu, 0, {}, {}));
        QCOMPARE(liste_erreurs, QStringLiteral("Table parametres_fournisseurs inexistante sur dossier Vide\r\n"));
        // A refused source is closed again, so it does not stay connected.
        QVERIFY(!QSqlDatabase::database(TDataModule1::UniConnection_import, false).isOpen());
    }

    // `lieu` is added to the temporary folder in the test itself, as its path is not known when
    // the rows are built.
    void import_source_that_cannot_be_opened_is_reported_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("lieu");
        QTest::newRow("emplacement absent") << QStringLiteral("Source") << QStringLiteral("/absent");
        // With an empty location the temporary folder itself is used. It exists, so the name alone
        // causes the refusal.
        QTest::newRow("nom refusé") << QStringLiteral("../Source") << QString();
    }
    void import_source_that_cannot_be_opened_is_reported()
    {
        QFETCH(QString, nom);
        QFETCH(QString, lieu);
        Programme p;
        QVERIFY(!p.dm->import_base_connect(nom, p.tmp.path() + lieu, 0, {}, {}));
        // The import has its own message, without a step number, and both causes give the same
        // one.
        QCOMPARE(liste_erreurs, message_echec_import(nom));
    }
};

// Supplies main() and runs the test slots of the class. The .moc file is included after it because
// the class is declared in a .cpp file, and the meta-object code Qt generates for it needs to see
// that declaration.
QTEST_MAIN(TstConnexion)
#include "tst_connexion.moc"
