// Opening and upgrade of server dossiers on a real MariaDB server, reached
// through TALVANE_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD (scripts/test.sh
// starts one). Every case works in scratch databases of its own, named after
// this run and dropped afterwards. Without a server the cases are skipped,
// except under CI=true where that is a failure.
#include "Udatamodule1.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "mariadb_test.h"
#include "memtable.h"
#include "programme_test.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {

// The cases open dossiers through the data module, then check the result with direct SQL on the
// admin connection, so an opening is judged by what the server holds as well as by what the
// program reports. Small query helpers turn that SQL into texts that can be compared, and the
// structure checks are built on them. Upgrade cases start from a fresh dossier that has been
// partly undone, then open it again. The cases share this server object and program globals such
// as the error list, which is why each case starts with a reset.
serveur_mariadb serveur(QStringLiteral("tst_connexion"));

// Gives the first column of the first row. A failed query and an empty result both give an invalid
// QVariant, whose toInt() is 0, so a count expected to be 1 or more fails the case instead of
// passing unseen.
QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
{
    QSqlQuery q(serveur.admin());
    q.prepare(sql);
    // Values are bound in list order to the question marks. Database and table names used as
    // identifiers cannot be bound, so callers put those in the text through identifiant_sql.
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

// Gives one text per row with its fields joined by a bar, for example
// "batch_numerisation|InnoDB|utf8mb4_bin". A NULL field becomes an empty text.
QStringList liste(const QString& sql, const QVariantList& valeurs = {})
{
    QSqlQuery q(serveur.admin());
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    QStringList r;
    // The error comes back as a row, so a comparison fails even where an empty list is expected,
    // and the test output shows the server's message.
    if (!q.exec())
        return {QStringLiteral("erreur : ") + q.lastError().text()};
    while (q.next()) {
        QStringList champs;
        for (int i = 0; i < q.record().count(); ++i)
            champs << q.value(i).toString();
        r << champs.join(QLatin1Char('|'));
    }
    return r;
}

// Names come back in upper case whatever the scripts wrote, so callers compare with toUpper() or
// with upper-case literals.
QStringList colonnes_de(const QString& base, const QString& table)
{
    QStringList r;
    for (const QString& c : liste(QStringLiteral("select upper(column_name) from information_schema.columns "
                                                 "where table_schema = ? and lower(table_name) = ?"),
                                  {base, table}))
        r << c;
    return r;
}

// Every column added since the older versions is in the server dossier
// `base`, ifs1 has its index, and so has the batch's file name.
void verifie_colonnes_ajoutees(const QString& base)
{
    // A failing check here leaves this helper alone: the calling case is marked as failed but goes
    // on with its next line.
    for (const auto& [table, colonnes] : colonnes_ajoutees) {
        const QStringList presentes = colonnes_de(base, table);
        for (const QString& c : colonnes)
            QVERIFY2(presentes.contains(c.toUpper()), qPrintable(table + QLatin1Char('.') + c));
    }
    // information_schema.statistics has one row per indexed column, so a count of 1 means that the
    // index exists and covers a single column.
    QCOMPARE(valeur(QStringLiteral("select count(*) from information_schema.statistics where table_schema = ? "
                                   "and index_name = 'batch_numerisation_page_ifs1'"),
                    {base}).toInt(), 1);
    // The batch of a file is found through the index of its file name.
    QCOMPARE(valeur(QStringLiteral("select count(*) from information_schema.statistics where table_schema = ? "
                                   "and lower(table_name) = 'batch_numerisation' "
                                   "and index_name = 'batch_numerisation_nom_fichier' and column_name = 'Nom_fichier'"),
                    {base}).toInt(), 1);
}

// The text columns of `base` that do not compare exactly (table.column|collation).
QStringList colonnes_non_binaires(const QString& base)
{
    // Numbers and dates have a NULL collation and are left out. An empty answer therefore means
    // that each text column is utf8mb4_bin, and a failed query cannot be mistaken for it because
    // liste returns its error as a row.
    return liste(QStringLiteral("select concat(lower(table_name), '.', column_name, '|', collation_name) "
                                "from information_schema.columns where table_schema = ? and collation_name is not null "
                                "and collation_name <> 'utf8mb4_bin' order by 1"),
                 {base});
}

// A program folder holding the supplied scripts, opening server dossiers.
struct Programme : programme_test {
    // Default arguments are evaluated at each call, so the server's port and password are read
    // after initTestCase has connected, not when this type is defined.
    bool ouvre(const QString& base, const QString& mot_de_passe = serveur.mot_de_passe, int port = serveur.port)
    {
        return dm->dossier_base_connect(base, serveur.hote, port, serveur.utilisateur, mot_de_passe);
    }
};

// A server dossier as an older version left it: made by a first opening,
// then stripped of the columns added since, with values in its company row.
QString ancien_dossier(Programme& p)
{
    // A failure at any step gives an empty name, which the callers test before going on.
    const QString base = serveur.nouvelle_base();
    if (base.isEmpty() || !p.ouvre(base))
        return QString();
    // Closed before the tables are altered through the admin connection, so that the dossier
    // connection cannot hold a lock that would make those statements wait.
    p.dm->dossier_base_disconnect();
    // Older versions made no index of the batch's file name.
    if (!serveur.execute(QStringLiteral("DROP INDEX batch_numerisation_nom_fichier ON ") + identifiant_sql(base)
                         + QStringLiteral(".Batch_numerisation")).isEmpty())
        return QString();
    // MariaDB removes an index together with its only column, so single-column indexes on these
    // columns need no DROP of their own.
    for (const auto& [table, colonnes] : colonnes_ajoutees) {
        for (const QString& c : colonnes) {
            // execute answers with the error text, so an empty answer means that the statement
            // went through.
            if (!serveur.execute(QStringLiteral("ALTER TABLE ") + identifiant_sql(base) + QLatin1Char('.') + table
                                 + QStringLiteral(" DROP COLUMN ") + c).isEmpty())
                return QString();
        }
    }
    // With a company name present, a later opening shows "Martin SA" as the dossier name instead
    // of the database name, which also proves that the row survived the upgrade.
    if (!serveur.execute(QStringLiteral("UPDATE ") + identifiant_sql(base)
                         + QStringLiteral(".identification_societe SET RAISON_SOC = 'Martin SA', SIRET = '73282932000074'"))
             .isEmpty())
        return QString();
    return base;
}

// A port on which nothing listens: a stopped server.
int port_libre()
{
    QTcpServer s;
    // Port 0 lets the system choose an unused port. Port 1 is the fallback when listening fails.
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 1;
    // Read before close(), because a server that no longer listens reports port 0.
    const int port = s.serverPort();
    s.close();
    return port;
}

} // namespace

// Qt Test runs init and cleanup around each case and around each data row, so the four failed
// openings also start from reset globals and end with their databases dropped.
class TstConnexionMariadb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A missing server is not judged here: BESOIN_MARIADB does it at the head of each case, where
    // it can leave the case.
    void initTestCase() { serveur.connecte(); }

    void init()
    {
        // The reset comes first so that it cannot undo the flag set next. The flag makes openings
        // unattended, and the new-dossier case counts on the default chart that this brings.
        reinit_globales();
        mode_tache_de_fond = true;
    }

    // Runs after a failed case too. The case's local Programme is already destroyed by then, so
    // its data module is gone before the databases are dropped.
    void cleanup() { serveur.supprime_bases(); }

    void cleanupTestCase() { serveur.deconnecte(); }

    void new_server_dossier_gets_every_table()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        // The database exists but has no tables yet. Opening fills it and does not create it: the
        // "base absente" row below expects an error for a missing one.
        const QString base = serveur.nouvelle_base();
        QVERIFY(!base.isEmpty());
        QVERIFY(p.ouvre(base));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        TDataModule1& dm = *p.dm;
        QCOMPARE(dm.chemin_sql, p.prog + QStringLiteral("/sql/"));
        // The false argument looks the connection up without opening it, so the check cannot
        // itself change its state.
        QCOMPARE(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).driverName(),
                 QStringLiteral("QMYSQL"));
        // The company row has no name yet, so the dossier is shown under its database name with a
        // capital first letter.
        QCOMPARE(dm.nom_dossier, majuscule_initiale(base));

        // Every table, InnoDB in utf8mb4 with the binary collation, and so is
        // every text column.
        const QStringList tables = liste(QStringLiteral("select lower(table_name), engine, table_collation "
                                                        "from information_schema.tables where table_schema = ? "
                                                        "order by 1"),
                                         {base});
        QStringList attendues;
        for (const QString& t : tables_dossier)
            attendues << t + QStringLiteral("|InnoDB|utf8mb4_bin");
        // Both lists are sorted again here because the server orders names alone while QString
        // orders whole rows. In code order '_' comes before '|', so "batch_numerisation_page|..."
        // precedes "batch_numerisation|...", the reverse of the server's order.
        attendues.sort();
        QStringList trouvees;
        for (const QString& t : tables) {
            QStringList c = t.split(QLatin1Char('|'));
            // An error row from liste does not split into three fields, so it stops here with its
            // text shown.
            QVERIFY2(c.size() == 3, qPrintable(t));
            trouvees << t;
        }
        trouvees.sort();
        QCOMPARE(trouvees, attendues);
        QCOMPARE(colonnes_non_binaires(base), QStringList());
        verifie_colonnes_ajoutees(base);

        // The company row, and the default chart (the unattended answer),
        // its labels whole.
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + identifiant_sql(base)
                        + QStringLiteral(".identification_societe")).toInt(), 1);
        // A lower bound and not an exact count, so accounts can be added to the supplied chart
        // without breaking the case.
        QVERIFY(valeur(QStringLiteral("select count(*) from ") + identifiant_sql(base)
                       + QStringLiteral(".Plan_comptable2014")).toInt() > 700);
        // This label has both accents and a comma: a wrong character set or a text cut at the
        // comma would show here.
        QCOMPARE(valeur(QStringLiteral("select Libelle from ") + identifiant_sql(base)
                        + QStringLiteral(".Plan_comptable2014 where Compte = '1012000000'")).toString(),
                 QStringLiteral("Capital souscrit - appelé, non versé"));

        // The catalogue knows the server, port, user and the password,
        // encrypted.
        dm.dossier_base_disconnect();
        {
            // The inner block destroys the query and the connection object before removeDatabase
            // is called, which Qt requires: otherwise it warns that the connection is still in
            // use.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogue"));
            c.setDatabaseName(dm.chemin_commun + QStringLiteral("base_systeme.db"));
            QVERIFY(c.open());
            QSqlQuery q(c);
            // A server dossier is found by its database name in RAISON_SOC. The host is in
            // "database", quoted because it is an SQL keyword, the port in option01, the user in
            // RENS_03 and the password in RENS_04.
            q.prepare(QStringLiteral("select \"database\", option01, RENS_03, RENS_04 from liste_dossiers2023 "
                                     "where RAISON_SOC = ?"));
            q.addBindValue(base);
            QVERIFY(q.exec());
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), serveur.hote);
            QCOMPARE(q.value(1).toInt(), serveur.port);
            QCOMPARE(q.value(2).toString(), serveur.utilisateur);
            // Both checks are needed: the stored text must differ from the password, and
            // decrypting it must give the password back.
            QVERIFY(q.value(3).toString() != serveur.mot_de_passe);
            QCOMPARE(decrypte_texte(q.value(3).toString()), serveur.mot_de_passe);
            q.finish();
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("catalogue"));
    }

    void name_with_quote_and_blanks_is_one_database()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        // A quote would end an SQL text and a blank would end a bare identifier, so the opening
        // succeeds only where the name is properly quoted or bound.
        const QString base = serveur.nouvelle_base(QStringLiteral(" l'atelier"));
        QVERIFY(!base.isEmpty());
        // Set before the opening, which creates the scan folders of the dossier beneath it.
        repertoire_scans = p.tmp.path() + QStringLiteral("/scans");
        QVERIFY(p.ouvre(base));
        QVERIFY(valeur(QStringLiteral("select count(*) from information_schema.tables where table_schema = ?"),
                       {base}).toInt() >= 12);
        QCOMPARE(p.dm->nom_dossier, majuscule_initiale(base));
        // The folder name goes through texte_nom_fichier, so it may differ from the database name.
        QVERIFY(QDir(repertoire_scans + QLatin1Char('/') + texte_nom_fichier(base) + QStringLiteral("/auto")).exists());
    }

    void old_server_dossier_gets_its_missing_columns()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        const QString base = ancien_dossier(p);
        QVERIFY(!base.isEmpty());
        // Proves that the column is really gone first, so that finding it later is the work of the
        // opening.
        QVERIFY(!colonnes_de(base, QStringLiteral("identification_societe")).contains(QStringLiteral("CODE_JOVTE")));
        QVERIFY(p.ouvre(base));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        QCOMPARE(p.dm->nom_dossier, QStringLiteral("Martin SA"));
        QCOMPARE(p.dm->UniTable_societe->fieldByName(QStringLiteral("SIRET")).asString(),
                 QStringLiteral("73282932000074"));
        // The existing company row gets NULL in the new column, not an empty text or a default.
        QVERIFY(p.dm->UniTable_societe->fieldByName(QStringLiteral("CODE_JOVTE")).isNull());
        verifie_colonnes_ajoutees(base);
    }

    // A server dossier whose tables compare texts without regard to case and
    // accents (earlier scripts, or another character set) is converted to the
    // binary collation when it is opened, its texts kept; then two cards that
    // differ only by case and accents are two cards, as in a dossier file.
    void old_server_dossier_gets_the_binary_collation()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        const QString base = ancien_dossier(p);
        QVERIFY(!base.isEmpty());
        const QString b = identifiant_sql(base);
        // CONVERT TO changes the default of the table as well as its text columns, and both are
        // checked after the opening. The dossier also lacks its added columns, so a single opening
        // has both upgrades to do.
        for (const QString& t : tables_dossier)
            QVERIFY2(serveur.execute(QStringLiteral("ALTER TABLE ") + b + QLatin1Char('.') + t
                                     + QStringLiteral(" CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"))
                         .isEmpty(),
                     qPrintable(t));
        // One table in the older three-byte character set.
        QVERIFY(serveur.execute(QStringLiteral("ALTER TABLE ") + b
                                + QStringLiteral(".famille_compte CONVERT TO CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci"))
                    .isEmpty());
        QVERIFY(serveur.execute(QStringLiteral("INSERT INTO ") + b
                                + QStringLiteral(".parametres_fournisseurs (Identification, Raison_sociale) "
                                                 "VALUES ('SGABC', 'Société Générale')"))
                    .isEmpty());
        // Before: the same card for the server.
        QVERIFY(!serveur.execute(QStringLiteral("INSERT INTO ") + b
                                 + QStringLiteral(".parametres_fournisseurs (Identification, Raison_sociale) "
                                                  "VALUES ('sgabc', 'SOCIETE GENERALE')"))
                     .isEmpty());
        // Without this check the case could pass on a dossier that had nothing to convert.
        QVERIFY(!colonnes_non_binaires(base).isEmpty());

        QVERIFY(p.ouvre(base));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        QCOMPARE(colonnes_non_binaires(base), QStringList());
        // The table default is checked apart from the columns because it decides the collation of
        // text columns added later.
        QCOMPARE(liste(QStringLiteral("select lower(table_name) from information_schema.tables where table_schema = ? "
                                      "and table_collation <> 'utf8mb4_bin'"),
                       {base}),
                 QStringList());
        QCOMPARE(p.dm->nom_dossier, QStringLiteral("Martin SA"));

        Table& cartes = *p.dm->UniTablefournisseur;
        // The opening may have left this table active already.
        if (!cartes.active())
            QVERIFY(cartes.open());
        QVERIFY(cartes.locate(QStringLiteral("Identification"), QStringLiteral("SGABC")));
        QCOMPARE(cartes.fieldByName(QStringLiteral("Raison_sociale")).asString(), QStringLiteral("Société Générale"));
        // This is the card that the server refused before the conversion.
        QVERIFY(cartes.append());
        cartes.fieldByName(QStringLiteral("Identification")).set(QStringLiteral("sgabc"));
        cartes.fieldByName(QStringLiteral("Raison_sociale")).set(QStringLiteral("SOCIETE GENERALE"));
        QVERIFY2(cartes.post(), qPrintable(cartes.lastError()));
        // With a collation that ignores case, "sgabc" would also match "SGABC" and the count would
        // be 2.
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + b
                            + QStringLiteral(".parametres_fournisseurs where Identification = ?"),
                        {QStringLiteral("sgabc")}).toInt(), 1);
        // The accented name must match its own card alone, which also shows that the conversion
        // kept its letters.
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + b
                            + QStringLiteral(".parametres_fournisseurs where Raison_sociale = ?"),
                        {QStringLiteral("Société Générale")}).toInt(), 1);
        // The exact same name is still refused.
        QVERIFY(cartes.append());
        // The identifier is new, so the refusal can come only from the repeated company name.
        cartes.fieldByName(QStringLiteral("Identification")).set(QStringLiteral("AUTRE"));
        cartes.fieldByName(QStringLiteral("Raison_sociale")).set(QStringLiteral("Société Générale"));
        QVERIFY(!cartes.post());
        // Leaves the pending insertion before the dossier is closed.
        cartes.cancel();

        // A second opening finds nothing more to convert.
        p.dm->dossier_base_disconnect();
        QVERIFY(p.ouvre(base));
        QCOMPARE(colonnes_non_binaires(base), QStringList());
    }

    // The company dates are dates on the server too: set day first, stored
    // as DATE, offered day first.
    void company_dates_are_dates()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        const QString base = serveur.nouvelle_base();
        QVERIFY(p.ouvre(base));
        Table& societe = *p.dm->UniTable_societe;
        QVERIFY(societe.edit());
        // Three forms of input are covered: day-first text, a QDate and ISO text. "01/02/2026"
        // must become 1 February, stored as 2026-02-01, and not 2 January.
        societe.fieldByName(QStringLiteral("PER_DEBUT")).set(QStringLiteral("01/02/2026"));
        societe.fieldByName(QStringLiteral("PER_FIN")).set(QDate(2026, 2, 28));
        societe.fieldByName(QStringLiteral("DEBUT_EXER")).set(QStringLiteral("2026-01-01"));
        QVERIFY2(societe.post(), qPrintable(societe.lastError()));
        QVERIFY(societe.edit());
        // April has 30 days, so the post must refuse this date. Cancelling then leaves FIN_EXER
        // unset, which the empty text below confirms.
        societe.fieldByName(QStringLiteral("FIN_EXER")).set(QStringLiteral("31/04/2026"));
        QVERIFY(!societe.post());
        societe.cancel();
        // The company data is refreshed after the posts, before the texts and the period are read
        // from it.
        p.dm->reinit_societe();
        QCOMPARE(p.dm->texte_date_societe(QStringLiteral("PER_DEBUT")), QStringLiteral("01/02/2026"));
        QCOMPARE(p.dm->texte_date_societe(QStringLiteral("PER_FIN")), QStringLiteral("28/02/2026"));
        QCOMPARE(p.dm->texte_date_societe(QStringLiteral("DEBUT_EXER")), QStringLiteral("01/01/2026"));
        QCOMPARE(p.dm->texte_date_societe(QStringLiteral("FIN_EXER")), QString());
        // The period runs from 01/02/2026 to 28/02/2026: 15 February is inside and 1 March is the
        // first day after it.
        QVERIFY(p.dm->controle_date(QStringLiteral("15/02/2026"), QString(), false));
        QVERIFY(!p.dm->controle_date(QStringLiteral("01/03/2026"), QString(), false));
        // CONCAT writes a DATE in ISO form and gives NULL as soon as one argument is NULL, so the
        // unset FIN_EXER is left out.
        QCOMPARE(liste(QStringLiteral("select concat(PER_DEBUT, '|', PER_FIN, '|', DEBUT_EXER) from ")
                       + identifiant_sql(base) + QStringLiteral(".identification_societe")),
                 QStringList{QStringLiteral("2026-02-01|2026-02-28|2026-01-01")});
    }

    void reopening_changes_nothing()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        const QString base = serveur.nouvelle_base();
        QVERIFY(p.ouvre(base));
        p.dm->dossier_base_disconnect();
        // Compares names and types of columns in a fixed order, so a column that is added, lost or
        // retyped by an opening shows as a difference.
        const QString structure = QStringLiteral(
            "select lower(table_name), lower(column_name), column_type from information_schema.columns "
            "where table_schema = ? order by 1, 2");
        const QStringList avant = liste(structure, {base});
        const int comptes = valeur(QStringLiteral("select count(*) from ") + identifiant_sql(base)
                                   + QStringLiteral(".Plan_comptable2014")).toInt();
        QVERIFY(p.ouvre(base));
        // The second opening comes without a disconnection, so opening over a dossier that is
        // already open is covered too.
        QVERIFY(p.ouvre(base));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        p.dm->dossier_base_disconnect();
        QCOMPARE(liste(structure, {base}), avant);
        // The same counts show that the chart was not loaded twice and that no second company row
        // was added.
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + identifiant_sql(base)
                        + QStringLiteral(".Plan_comptable2014")).toInt(), comptes);
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + identifiant_sql(base)
                        + QStringLiteral(".identification_societe")).toInt(), 1);
    }

    void switching_between_file_and_server_dossiers()
    {
        BESOIN_MARIADB(serveur);
        // Qt gives this warning when a connection is removed while something still uses it. Each
        // switch replaces the dossier connection, so tables left attached to the old one fail the
        // case.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
        Programme p;
        const QString lieu = p.tmp.path() + QStringLiteral("/dossiers");
        QDir().mkpath(lieu);
        const QString base = serveur.nouvelle_base();
        TDataModule1& dm = *p.dm;
        // For a file dossier the folder takes the place of the host, and the port, user and
        // password stay empty or zero.
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Fichier"), lieu, 0, {}, {}));
        // An open table gives the next switch a live result on the old connection to release.
        QVERIFY(dm.UniTable_plan->open());
        QCOMPARE(dm.chemin_sql, p.prog + QStringLiteral("/SQL_sqlite/"));
        QVERIFY(p.ouvre(base));
        QCOMPARE(dm.chemin_sql, p.prog + QStringLiteral("/sql/"));
        QCOMPARE(dm.nom_dossier, majuscule_initiale(base));
        // The same table object must now read from the server, where the default chart has more
        // than 700 accounts.
        QVERIFY(dm.UniTable_plan->open());
        QVERIFY(dm.UniTable_plan->recordCount() > 700);
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Fichier"), lieu, 0, {}, {}));
        QCOMPARE(dm.nom_dossier, QStringLiteral("Fichier"));
        QCOMPARE(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).driverName(),
                 QStringLiteral("QSQLITE"));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
    }

    void failed_opening_reports_its_step_data()
    {
        QTest::addColumn<QString>("cas");
        // The step number expected in the message: 1 when the connection itself fails, 2 when the
        // upgrade of the tables fails.
        QTest::addColumn<int>("etape");
        QTest::newRow("mot de passe faux") << QStringLiteral("mot de passe faux") << 1;
        QTest::newRow("base absente") << QStringLiteral("base absente") << 1;
        QTest::newRow("serveur arrêté") << QStringLiteral("serveur arrêté") << 1;
        // Its value matches none of the names tested in the case, so it takes the last branch.
        QTest::newRow("script de colonne absent") << QStringLiteral("alter absent") << 2;
    }
    void failed_opening_reports_its_step()
    {
        QFETCH(QString, cas);
        QFETCH(int, etape);
        BESOIN_MARIADB(serveur);
        Programme p;
        QString base;
        // Starts as true so that a branch which opened nothing would fail the check below.
        bool ouvert = true;
        if (cas == QStringLiteral("mot de passe faux")) {
            base = serveur.nouvelle_base();
            ouvert = p.ouvre(base, serveur.mot_de_passe + QStringLiteral("x"));
        } else if (cas == QStringLiteral("base absente")) {
            // Only the name is composed and no database is created under it.
            base = serveur.prefixe_bases() + QStringLiteral("absente");
            ouvert = p.ouvre(base);
        } else if (cas == QStringLiteral("serveur arrêté")) {
            base = serveur.nouvelle_base();
            ouvert = p.ouvre(base, serveur.mot_de_passe, port_libre());
        } else {
            base = ancien_dossier(p);
            QVERIFY(!base.isEmpty());
            // Removed between the two openings, so the dossier is made normally and only its
            // upgrade lacks the script. The check also fails if the script was not there to begin
            // with.
            QVERIFY(QFile::remove(p.prog + QStringLiteral("/sql/alter_CODE_JO.sql.txt")));
            ouvert = p.ouvre(base);
        }
        QVERIFY(!ouvert);
        // The message shown must match exactly, while p.erreurs() gives the logged detail, which
        // is also used to explain a failure.
        QVERIFY2(liste_erreurs == message_echec(base, etape), qPrintable(p.erreurs()));
        QVERIFY(p.dm->nom_dossier.isEmpty());
        // The password is never written to the error log.
        QVERIFY(!p.erreurs().contains(serveur.mot_de_passe + QStringLiteral("x")));
        QVERIFY(p.erreurs().contains(QStringLiteral(", étape ") + QString::number(etape)));
    }

    void table_and_column_tests_and_execsql()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        const QString base = serveur.nouvelle_base();
        QVERIFY(p.ouvre(base));
        TDataModule1& dm = *p.dm;
        // Table names match whatever their case but must be whole: "batch" is merely the start of
        // a real name and is not found.
        QVERIFY(dm.dossier_TableExists(QStringLiteral("PLAN_COMPTABLE2014")));
        QVERIFY(dm.dossier_TableExists(QStringLiteral("Batch_Numerisation")));
        QVERIFY(!dm.dossier_TableExists(QStringLiteral("batch")));
        // Blanks around a column name and its case are ignored, but "ifs" does not match ifs1.
        QVERIFY(dm.dossier_champsexists(QStringLiteral("BATCH_NUMERISATION_PAGE"), QStringLiteral(" Ifs1 ")));
        QVERIFY(!dm.dossier_champsexists(QStringLiteral("batch_numerisation_page"), QStringLiteral("ifs")));

        // Emptying the chart first lets the final list be compared exactly.
        dm.dossier_execsql(QStringLiteral("delete from Plan_comptable2014"));
        // Statements can come as several arguments, with or without a final semicolon.
        QVERIFY(dm.dossier_execsql(QStringLiteral("insert into Plan_comptable2014 (Compte) values ('1');"),
                                   QStringLiteral("insert into Plan_comptable2014 (Compte) values ('2')")));
        bool leve = false;
        try {
            // Here both statements are in one text. The second repeats account 1 and raises the
            // exception, so account 3 must be undone with it: the list below still holds 1 and 2
            // alone.
            dm.dossier_execsql(QStringLiteral("insert into Plan_comptable2014 (Compte) values ('3');"
                                              "insert into Plan_comptable2014 (Compte) values ('1')"));
        } catch (const erreur_donnees&) {
            leve = true;
        }
        QVERIFY(leve);
        QCOMPARE(liste(QStringLiteral("select Compte from ") + identifiant_sql(base)
                       + QStringLiteral(".Plan_comptable2014 order by Compte")),
                 QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    }

    void import_from_a_server_source()
    {
        BESOIN_MARIADB(serveur);
        Programme p;
        const QString source = ancien_dossier(p);
        QVERIFY(!source.isEmpty());
        // This database has a table, but not the one that an import needs, so the connection works
        // and the refusal comes from the table check.
        const QString vide = serveur.nouvelle_base();
        const QString e =
            serveur.execute(QStringLiteral("CREATE TABLE ") + identifiant_sql(vide) + QStringLiteral(".autre (x INT)"));
        QVERIFY2(e.isEmpty(), qPrintable(e));
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.import_base_connect(source, serveur.hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe));
        const QStringList cartes = colonnes_de(source, QStringLiteral("parametres_fournisseurs"));
        // Entry 2 of colonnes_ajoutees holds the columns of the supplier cards. Connecting for
        // import adds the first eleven to the source: index 10 must be present and index 11 still
        // absent.
        const QStringList attendues = colonnes_ajoutees.at(2).second;
        for (int i = 0; i < attendues.size(); ++i)
            QCOMPARE(cartes.contains(attendues.at(i).toUpper()), i < 11);
        dm.import_base_disconnect();
        // Looked up without opening, since the default lookup would open the connection again and
        // spoil the check.
        QVERIFY(!QSqlDatabase::database(TDataModule1::UniConnection_import, false).isOpen());

        QVERIFY(!dm.import_base_connect(vide, serveur.hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe));
        QCOMPARE(liste_erreurs, QStringLiteral("Table parametres_fournisseurs inexistante sur dossier ") + vide
                                    + QStringLiteral("\r\n"));
        // The messages are compared as a whole, so the previous one must be gone before the next
        // failure.
        liste_erreurs.clear();
        QVERIFY(!dm.import_base_connect(vide, serveur.hote, port_libre(), serveur.utilisateur, serveur.mot_de_passe));
        QCOMPARE(liste_erreurs, message_echec_import(vide));
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code is included
// after it.
QTEST_MAIN(TstConnexionMariadb)
#include "tst_connexion_mariadb.moc"
