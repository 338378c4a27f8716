// The dossier catalogue "base_systeme.db": creation, carrying over of the
// older table, recording of opened dossiers, look-ups and the SQL runner.
#include "Udatamodule1.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "memtable.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Name kept apart from TDataModule1::UniConnection_commun, so the tests read the file through a
// second connection. sql() registers and removes it on each call, so calls to sql() must not be
// nested.
const QString connexion_essai = QStringLiteral("tst_catalogue_lecture");

// Puts both creation scripts under prog/sql, where the data module looks for them at its start. A
// failing QVERIFY in here leaves only this helper: the calling test is marked as failed but goes
// on running.
void copie_scripts(const QString& prog)
{
    QVERIFY(QDir().mkpath(prog + QStringLiteral("/sql")));
    for (const char* nom : {"create_liste_dossiers.sql.txt", "create_liste_dossiers2023.sql.txt"}) {
        const QString n = QString::fromLatin1(nom);
        // QFile::copy refuses to overwrite, so a folder can be prepared only once.
        QVERIFY2(QFile::copy(QStringLiteral(TALVANE_SOURCE_DIR "/sql/") + n, prog + QStringLiteral("/sql/") + n),
                 qPrintable(n));
    }
}

// The path has to match the one the data module uses: the tests also put obstacles at this place
// before the module starts.
QString fichier_catalogue(const QString& prog)
{
    return prog + QStringLiteral("/datas/commun/base_systeme.db");
}

// Runs statements on the catalogue file through a connection of the test's
// own, as another workstation would; the result of the last select.
QList<QVariantList> sql(const QString& fichier, const QStringList& instructions)
{
    // Emptied again at each select, so only the rows of the last one come back. A list made of
    // inserts alone returns an empty result.
    QList<QVariantList> lignes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connexion_essai);
        db.setDatabaseName(fichier);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(fichier));
        for (const QString& s : instructions) {
            QSqlQuery q(db);
            // Failures end the whole test program through qFatal, because QVERIFY leaves with a
            // bare return and cannot be used in a function that returns a value.
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            if (q.isSelect()) {
                lignes.clear();
                while (q.next()) {
                    QVariantList l;
                    for (int i = 0; i < q.record().count(); ++i)
                        l << q.value(i);
                    lignes << l;
                }
            }
        }
    }
    // Stands after the inner block on purpose: the database handle and its queries must be gone
    // before the connection is removed, otherwise Qt reports it as still in use.
    QSqlDatabase::removeDatabase(connexion_essai);
    return lignes;
}

QStringList colonnes(const QString& fichier, const QString& table)
{
    QStringList noms;
    for (const auto& l : sql(fichier, {QStringLiteral("PRAGMA table_info(%1)").arg(table)}))
        noms << l[1].toString();
    return noms;
}

// The false argument matters: by default database() opens a closed connection when asked for it,
// and the question would then change its own answer. A connection that is not registered gives an
// invalid handle, which counts as closed.
bool catalogue_ouvert()
{
    return QSqlDatabase::database(TDataModule1::UniConnection_commun, false).isOpen();
}

} // namespace

// Each test has its own temporary folder, and so its own catalogue. Where rows must exist
// beforehand, a first module is started and ended in a one-line block just to create the tables,
// sql() then inserts the rows, and a second module started on the same folder is the one examined.
class TstCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and also before each data row, so the rows of one
    // table do not share what is reset here.
    void init() { reinit_globales(); }

    void first_start_creates_the_catalogue_and_both_tables()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        {
            // The block decides when the module ends, which lets the test look at the connection
            // after its destruction while the folder still exists.
            TDataModule1 dm(tmp.path());
            QVERIFY(catalogue_ouvert());
            QVERIFY(QFile::exists(fichier_catalogue(tmp.path())));
            QVERIFY(dm.commun_TableExists(QStringLiteral("liste_dossiers")));
            QVERIFY(dm.commun_TableExists(QStringLiteral("liste_dossiers2023")));
            QCOMPARE(dm.nombre_dossiers(), 0);
        }
        // The data module's end closes the catalogue.
        QVERIFY(!catalogue_ouvert());
        QCOMPARE(colonnes(fichier_catalogue(tmp.path()), QStringLiteral("liste_dossiers2023")),
                 (QStringList{"ID_SOC", "RAISON_SOC", "database", "date_creation", "date_modification", "utilisateur",
                              "cree_par", "option01", "option02", "option03", "option04", "RENS_01", "RENS_02",
                              "RENS_03", "RENS_04"}));
        // The two tables have the same fifteen columns in different orders: cree_par is fifth here
        // and seventh in liste_dossiers2023. Rows copied from one to the other by position would
        // land in the wrong columns.
        QCOMPARE(colonnes(fichier_catalogue(tmp.path()), QStringLiteral("liste_dossiers")),
                 (QStringList{"ID_SOC", "RAISON_SOC", "database", "date_creation", "cree_par", "date_modification",
                              "utilisateur", "option01", "option02", "option03", "option04", "RENS_01", "RENS_02",
                              "RENS_03", "RENS_04"}));
    }

    // Without the sql folder the module still starts and creates the file. The lack of tables
    // shows only later, when counting throws erreur_donnees instead of answering 0.
    void missing_scripts_create_no_table()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        QVERIFY(QFile::exists(fichier_catalogue(tmp.path())));
        QVERIFY(!dm.commun_TableExists(QStringLiteral("liste_dossiers")));
        QVERIFY(!dm.commun_TableExists(QStringLiteral("liste_dossiers2023")));
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.nombre_dossiers());
    }

    void table_test_ignores_case_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("existe");
        QTest::newRow("as written") << QStringLiteral("liste_dossiers2023") << true;
        QTest::newRow("upper") << QStringLiteral("LISTE_DOSSIERS2023") << true;
        QTest::newRow("mixed") << QStringLiteral("Liste_Dossiers") << true;
        QTest::newRow("prefix") << QStringLiteral("liste") << false;
        // The name must be compared as plain text. With LIKE, "liste_dossiers%" would match both
        // tables and be reported as existing.
        QTest::newRow("like pattern") << QStringLiteral("liste_dossiers%") << false;
        // If the name were pasted into the statement unescaped, the condition '1'='1' would hold
        // for each table and the answer would be true.
        QTest::newRow("quote") << QStringLiteral("x' OR '1'='1") << false;
    }

    void table_test_ignores_case()
    {
        QFETCH(QString, nom);
        QFETCH(bool, existe);
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        TDataModule1 dm(tmp.path());
        QCOMPARE(dm.commun_TableExists(nom), existe);
    }

    // The carrying over happens at the start of a module, so the order is: create both tables,
    // fill the older one while the current one is empty, then start again.
    void older_rows_are_carried_over_once()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        { TDataModule1 dm(tmp.path()); }
        sql(fichier_catalogue(tmp.path()),
            {QStringLiteral("INSERT INTO liste_dossiers (RAISON_SOC, \"database\", cree_par, option01, RENS_03) "
                            "VALUES ('DUPONT', '/srv/dossiers/', 'marc', 3307, 'admin')"),
             QStringLiteral("INSERT INTO liste_dossiers (RAISON_SOC, \"database\", option01) VALUES ('MARTIN & FILS', '192.168.1.5', 3306)"),
             QStringLiteral("INSERT INTO liste_dossiers (RAISON_SOC, \"database\") VALUES ('L''ÉTOILE', NULL)")});
        {
            TDataModule1 dm(tmp.path());
            QCOMPARE(dm.nombre_dossiers(), 3);
        }
        const QString lecture = QStringLiteral(
            "SELECT RAISON_SOC, \"database\", cree_par, option01, RENS_03 FROM liste_dossiers2023 ORDER BY ID_SOC");
        // Only the name and the location are expected to be carried over. The first row also had
        // cree_par 'marc', option01 3307 and RENS_03 'admin', and these must arrive as null; a
        // null location stays null and does not become an empty text.
        const QList<QVariantList> attendu{
            {QStringLiteral("DUPONT"), QStringLiteral("/srv/dossiers/"), QVariant(), QVariant(), QVariant()},
            {QStringLiteral("MARTIN & FILS"), QStringLiteral("192.168.1.5"), QVariant(), QVariant(), QVariant()},
            {QStringLiteral("L'ÉTOILE"), QVariant(), QVariant(), QVariant(), QVariant()},
        };
        // Nulls are tested with isNull because toString() gives the same empty text for a null and
        // for an empty value. The checks return from the lambda only, so after a failure here the
        // test still goes on to its second start.
        auto compare = [&](const QList<QVariantList>& lu) {
            QCOMPARE(lu.size(), attendu.size());
            for (int r = 0; r < lu.size(); ++r)
                for (int c = 0; c < attendu[r].size(); ++c) {
                    if (attendu[r][c].isNull())
                        QVERIFY2(lu[r][c].isNull(), qPrintable(QStringLiteral("row %1 col %2").arg(r).arg(c)));
                    else
                        QCOMPARE(lu[r][c].toString(), attendu[r][c].toString());
                }
        };
        compare(sql(fichier_catalogue(tmp.path()), {lecture}));
        // A second start copies nothing more.
        { TDataModule1 dm(tmp.path()); }
        compare(sql(fichier_catalogue(tmp.path()), {lecture}));
    }

    // A single row in the current table is enough to prevent the copy: the count stays at 1
    // instead of 2, and the look-up of ANCIEN gives an empty location.
    void older_rows_stay_out_of_a_current_table_that_has_rows()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        { TDataModule1 dm(tmp.path()); }
        sql(fichier_catalogue(tmp.path()),
            {QStringLiteral("INSERT INTO liste_dossiers (RAISON_SOC) VALUES ('ANCIEN')"),
             QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC) VALUES ('ACTUEL')")});
        TDataModule1 dm(tmp.path());
        QCOMPARE(dm.nombre_dossiers(), 1);
        QVERIFY(dm.dossier_exist(QStringLiteral("ANCIEN")).isEmpty());
    }

    void opening_records_the_dossier_without_regard_to_case()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        { TDataModule1 dm(tmp.path()); }
        // AUTRE is there to show that the recording touches only the matching row and that the
        // count of 2 does not change.
        sql(fichier_catalogue(tmp.path()),
            {QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\", date_creation, option01) "
                            "VALUES ('DUPONT', 'ancien-serveur', '01/02/2024', 3306)"),
             QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC) VALUES ('AUTRE')")});

        TDataModule1 dm(tmp.path());
        dm.memorise_dossier_catalogue(QStringLiteral("dupont"), QStringLiteral("10.0.0.7"), 3307, QStringLiteral("compta"),
                                      QStringLiteral("mot de passé ; ' \""));
        // The catalogue is closed after the recording; the next use opens it again.
        QVERIFY(!catalogue_ouvert());
        // Still 2: "dupont" was recognised as the existing DUPONT and updated. A comparison that
        // respected case would have added a third row.
        QCOMPARE(dm.nombre_dossiers(), 2);

        const auto lu = sql(fichier_catalogue(tmp.path()),
                            {QStringLiteral("SELECT RAISON_SOC, \"database\", option01, RENS_03, RENS_04, date_creation "
                                            "FROM liste_dossiers2023 WHERE RAISON_SOC = 'DUPONT'")});
        QCOMPARE(lu.size(), 1);
        QCOMPARE(lu[0][1].toString(), QStringLiteral("10.0.0.7"));
        QCOMPARE(lu[0][2].toInt(), 3307);
        QCOMPARE(lu[0][3].toString(), QStringLiteral("compta"));
        // The encryption is checked from both sides: the readable word must not appear in the
        // stored text, and decrypting must give the password back whole, with its accent,
        // semicolon and quotes.
        const QString crypte = lu[0][4].toString();
        QVERIFY(!crypte.contains(QStringLiteral("passé")));
        QCOMPARE(decrypte_texte(crypte), QStringLiteral("mot de passé ; ' \""));
        // The creation date is not among the values recorded, so the update must leave it as it
        // was.
        QCOMPARE(lu[0][5].toString(), QStringLiteral("01/02/2024"));

        // A name not yet in the catalogue is added.
        dm.memorise_dossier_catalogue(QStringLiteral("Nouveau"), QStringLiteral("/srv/d/"), 0, QString(), QString());
        QCOMPARE(dm.nombre_dossiers(), 3);
        QCOMPARE(dm.dossier_exist(QStringLiteral("nouveau")), QStringLiteral("/srv/d/"));
        // The look-up was made with "nouveau", yet dossierbatch holds the spelling stored in the
        // catalogue.
        QCOMPARE(dm.dossierbatch, QStringLiteral("Nouveau"));
    }

    void a_password_that_cannot_be_encrypted_records_nothing()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        TDataModule1 dm(tmp.path());
        // Done after the module is built, so that the failure arises in the recording itself and
        // not at the start.
        oublie_phrase_secrete();
        QVERIFY_THROWS_EXCEPTION(erreur_crypto,
                                 dm.memorise_dossier_catalogue(QStringLiteral("X"), QStringLiteral("h"), 1,
                                                               QStringLiteral("u"), QStringLiteral("p")));
        // The phrase is put back before the remaining checks. The exception must leave the table
        // closed and no row behind, since an edit left pending could still be written by a later
        // use.
        QVERIFY(charge_phrase_secrete(dm.chemin_prog));
        QCOMPARE(dm.UniTable_liste_dossiers->state(), DatasetState::Inactive);
        QCOMPARE(dm.nombre_dossiers(), 0);
    }

    // The default folder is known only once a module exists, so the rows carry the marker
    // "<defaut>" and the test replaces it by dm.chemin_dossiers.
    void location_of_a_dossier_data()
    {
        QTest::addColumn<QString>("cherche");
        QTest::addColumn<QString>("emplacement");  // "<defaut>": the default dossiers folder
        QTest::addColumn<QString>("trouve");
        QTest::newRow("accents and case") << QStringLiteral("SOCIETE GENERALE") << QStringLiteral("srv1")
                                          << QStringLiteral("Société Générale");
        QTest::newRow("blanks around") << QStringLiteral("  société générale ") << QStringLiteral("srv1")
                                       << QStringLiteral("Société Générale");
        QTest::newRow("blank location") << QStringLiteral("vide") << QStringLiteral("<defaut>") << QStringLiteral("VIDE");
        QTest::newRow("null location") << QStringLiteral("Nul") << QStringLiteral("<defaut>") << QStringLiteral("NUL");
        // An empty third value means that nothing is found, in which case dossierbatch must keep
        // what it held before.
        QTest::newRow("unknown") << QStringLiteral("INCONNU") << QString() << QString();
    }

    void location_of_a_dossier()
    {
        QFETCH(QString, cherche);
        QFETCH(QString, emplacement);
        QFETCH(QString, trouve);
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        { TDataModule1 dm(tmp.path()); }
        sql(fichier_catalogue(tmp.path()),
            {QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\") VALUES ('Société Générale', 'srv1')"),
             QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\") VALUES ('VIDE', '   ')"),
             QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\") VALUES ('NUL', NULL)")});
        TDataModule1 dm(tmp.path());
        // A recognisable earlier value: it tells a look-up that leaves dossierbatch alone from one
        // that empties it.
        dm.dossierbatch = QStringLiteral("avant");
        if (emplacement == QLatin1String("<defaut>"))
            emplacement = dm.chemin_dossiers;
        QCOMPARE(dm.dossier_exist(cherche), emplacement);
        QCOMPARE(dm.dossierbatch, trouve.isEmpty() ? QStringLiteral("avant") : trouve);
    }

    // "Emplacement dossier" is worked out from the database field: an empty location shows the
    // default folder, another one shows as it is. It has to be recalculated at each move of the
    // cursor and at each change of that field.
    void the_calculated_location_follows_each_row()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        { TDataModule1 dm(tmp.path()); }
        sql(fichier_catalogue(tmp.path()),
            {QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\") VALUES ('A', '')"),
             QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\") VALUES ('B', '/data/b/')")});
        TDataModule1 dm(tmp.path());
        Table* t = dm.UniTable_liste_dossiers;
        QVERIFY2(t->open(), qPrintable(t->lastError()));
        QStringList vus;
        for (t->first(); !t->eof(); t->next())
            vus << t->fieldByName(QStringLiteral("Emplacement dossier")).asString();
        QCOMPARE(vus, (QStringList{dm.chemin_dossiers, QStringLiteral("/data/b/")}));
        // Editing the location updates the shown one at once.
        t->first();
        QVERIFY(t->edit());
        t->fieldByName(QStringLiteral("database")).set(QStringLiteral("hote"));
        QCOMPARE(t->fieldByName(QStringLiteral("Emplacement dossier")).asString(), QStringLiteral("hote"));
        // The edit is given up without being posted, so "hote" does not reach the file.
        t->cancel();
        t->close();
    }

    void several_statements_run_all_or_nothing()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        TDataModule1 dm(tmp.path());
        QVERIFY(dm.commun_execsql(QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC) VALUES ('UN');"),
                                  QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC) VALUES ('DEUX')")));
        QCOMPARE(dm.nombre_dossiers(), 2);
        // The first insert is valid and the last text fails on a table that does not exist. A
        // count still at 2, and not 3, shows that TROIS was undone along with the failure.
        QVERIFY_THROWS_EXCEPTION(
            erreur_donnees,
            dm.commun_execsql(QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC) VALUES ('TROIS');"),
                              QString(), QStringLiteral("INSERT INTO table_absente (x) VALUES (1)")));
        QCOMPARE(dm.nombre_dossiers(), 2);
        // One statement alone, with the empty further texts left out.
        QVERIFY(dm.commun_execsql(QStringLiteral("DELETE FROM liste_dossiers2023 WHERE RAISON_SOC = 'UN'"), QString(),
                                  QString()));
        QCOMPARE(dm.nombre_dossiers(), 1);
    }

    // The table is opened first because connecting again must close it: a table left active would
    // stay tied to the connection that was dropped.
    void reconnecting_closes_and_reopens()
    {
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        TDataModule1 dm(tmp.path());
        QVERIFY2(dm.UniTable_liste_dossiers->open(), qPrintable(dm.UniTable_liste_dossiers->lastError()));
        QVERIFY(dm.coummun_base_connect());
        QVERIFY(catalogue_ouvert());
        QVERIFY(!dm.UniTable_liste_dossiers->active());
        dm.commun_base_disconnect();
        QVERIFY(!catalogue_ouvert());
        dm.commun_base_disconnect();  // already closed: nothing happens
        QVERIFY(dm.coummun_base_connect());
        QCOMPARE(dm.nombre_dossiers(), 0);
    }

    void a_catalogue_that_cannot_be_opened_stops_the_creation_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        // SQLite does not read the header when a file is opened, only at the first statement. The
        // error therefore comes after an opening that seemed to succeed, and the module must
        // report it all the same.
        QTest::newRow("not a database") << QByteArray("ceci n'est pas une base SQLite, mais un texte assez long pour l'en-tête");
        // Empty content is the sign for the other obstacle, a folder that bears the catalogue's
        // name.
        QTest::newRow("folder in the way") << QByteArray();
    }

    void a_catalogue_that_cannot_be_opened_stops_the_creation()
    {
        QFETCH(QByteArray, contenu);
        QTemporaryDir tmp;
        copie_scripts(tmp.path());
        const QString fichier = fichier_catalogue(tmp.path());
        if (contenu.isEmpty()) {
            QVERIFY(QDir().mkpath(fichier));
        } else {
            // No module has run yet in this folder, so the parent folders have to be made by hand.
            QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/datas/commun")));
            QFile f(fichier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenu);
        }
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, TDataModule1 dm(tmp.path()));
        // The foreign file must come out byte for byte as it was: a failed start may not overwrite
        // what it could not read.
        if (!contenu.isEmpty()) {
            QFile f(fichier);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), contenu);
        }
        // When a constructor throws, the destructor of that object does not run, so the module has
        // to close the connection itself before the exception leaves.
        QVERIFY(!catalogue_ouvert());
    }
};

// No widget is used here, so the test runs on a plain core application and needs no display.
QTEST_GUILESS_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
