// The dataset layer against real databases: every test runs on a SQLite file
// and on a scratch database of the test MariaDB server.
#include <QtTest>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include "dataset.h"
#include "mariadb_test.h"

namespace {

// Runs the dataset classes Table and Query through the operations a program needs: opening,
// walking, editing, posting, filtering, linking a detail to its master, and running statements.
// Before each test, init makes a connection with new tables on the current kind of database, and
// fill inserts rows whose values follow from their number, so a test can work out what it expects.
// The dataset under test reads and writes through that connection, while run and scalar reach the
// database directly and show what was really stored. Qt Test repeats the whole series for SQLite
// and for MariaDB.
struct Row {
    int id;
    QString nom;  // null QString: NULL
    int statut;
    double montant;
};

}  // namespace

class TstDataset : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Name of the connection of the current test. It is numbered by m_serial, so a connection name
    // is not used twice.
    QString m_conn;
    QString m_backend;
    serveur_mariadb m_server{QStringLiteral("tst_dataset")};
    // One scratch database serves the whole MariaDB series; the tables in it are made anew for
    // each test.
    QString m_mysqlDb;
    QString m_mysqlError;  // why the scratch database could not be made
    // Text of the last failed run or scalar call, kept so that QVERIFY2 can print the statement
    // and the driver's message.
    QString m_err;
    int m_serial = 0;

    // false: a handle is returned without trying to reopen a closed connection.
    QSqlDatabase db() const { return QSqlDatabase::database(m_conn, false); }
    bool mysql() const { return m_backend == QLatin1String("mysql"); }

    // Runs a statement outside the dataset layer, as another program would. The values are bound
    // in order to the "?" marks, and an invalid QVariant is bound as NULL.
    bool run(const QString& sql, const QVariantList& vals = {})
    {
        QSqlQuery q(db());
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : vals)
                q.addBindValue(v);
            ok = q.exec();
        }
        m_err = ok ? QString() : sql + QLatin1String(" : ") + q.lastError().text();
        return ok;
    }

    // First column of the first row, read past the dataset and whatever it keeps in memory. A
    // failure or an empty result gives an invalid QVariant, with the reason in m_err.
    QVariant scalar(const QString& sql, const QVariantList& vals = {})
    {
        QSqlQuery q(db());
        // High precision makes the MariaDB driver return decimals as text, so 0.30 can be compared
        // digit by digit.
        if (mysql())
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.prepare(sql);
        for (const QVariant& v : vals)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) {
            m_err = sql + QLatin1String(" : ") + q.lastError().text();
            return QVariant();
        }
        return q.value(0);
    }

    // Batch rows: names repeat and some are NULL, so orders have ties.
    QVector<Row> fill(int n)
    {
        QVector<Row> rows;
        // One transaction for the whole fill: SQLite would otherwise commit each insert on its
        // own, which is far slower.
        db().transaction();
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO Batch (Nom, Statut, Montant, Code) VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= n; ++i) {
            Row r;
            // Foresees the ID the database will give. This holds because init has just created the
            // table, so the automatic key starts at 1.
            r.id = i;
            // Row 1 is "n37", row 2 is "n24" (74 % 50), row 3 is "n11", and row 4 is NULL like
            // each fourth row. The names come round again after 50 rows, so rows 1 and 51 share
            // "n37".
            r.nom = i % 4 == 0 ? QString() : QStringLiteral("n%1").arg((i * 37) % 50, 2, 10, QLatin1Char('0'));
            r.statut = i % 3;
            // Amounts with two decimals in no simple order: row 1 gives 79.19, and row 13 gives
            // 102947 % 100000 = 2947, hence 29.47.
            r.montant = double((i * 7919) % 100000) / 100.0;
            // A null QVariant that still has the text type, so the driver binds NULL and not an
            // empty text.
            q.addBindValue(r.nom.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.nom));
            q.addBindValue(r.statut);
            q.addBindValue(r.montant);
            // "C1", "C2" and so on: the column is unique, and other tests provoke a refusal by
            // reusing "C3".
            q.addBindValue(QStringLiteral("C%1").arg(i));
            if (!q.exec())
                qWarning() << q.lastError().text();
            rows << r;
        }
        db().commit();
        return rows;
    }

    // Sets the connection and the table name but does not open, so a test can still add an order,
    // a filter or a master before open().
    void openTable(Table& t, const QString& name = QStringLiteral("Batch"))
    {
        t.setConnectionName(m_conn);
        t.setTableName(name);
    }

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void namedParameters_data();
    void namedParameters();
    void walkInOrder_data();
    void walkInOrder();
    void emptyTable();
    void filterBindsValues();
    void resultSetsClosedBetweenReads();
    void postUpdateWritesChangedColumnsOnly();
    void postKeepsCursorOnMovedRow();
    void postInsertAppliesDefaults();
    void postFailureKeepsRecord_data();
    void postFailureKeepsRecord();
    void hooksAndAbort();
    void cancelRestores();
    void moveWhileEditingPosts();
    void removeMovesToFollowing();
    void locate_data();
    void locate();
    void valuesRoundTrip();
    void datesStoredAsTextOnSqlite();
    void textCutToColumnWidth();
    void blobsReadOnDemand();
    void calculatedFields();
    void masterDetail();
    void masterMoveRefusedWhenDetailCannotPost();
    void queryWithParameters();
    void queryExec();
    void queryUpdateTable();
    void refreshKeepsRecord();
    void tableWithoutPrimaryKey();
    void readOnlyAndUnknownField();
    void largeTableWalk();
    void datesSetAsText_data();
    void datesSetAsText();
    void datesReadAlikeOnBothKinds();
    void refusedWritesFailThePost_data();
    void refusedWritesFailThePost();
    void scriptTextRunsAllOrNothing();
    void boundStatementsAllOrNothing();
    void exactTextsReadAsTexts();
};

void TstDataset::initTestCase_data()
{
    // Global data: each test runs once per row, and init reads the row with QFETCH_GLOBAL.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("mysql") << QStringLiteral("mysql");
}

void TstDataset::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Runs once before the series. A database that cannot be made is not reported here: the reason
    // is kept, init fails with it on the MariaDB rows, and the SQLite rows still run.
    m_server.connecte();
    if (m_server.present)
        m_mysqlDb = m_server.nouvelle_base(QString(), &m_mysqlError);
}

void TstDataset::cleanupTestCase()
{
    m_server.deconnecte();
}

void TstDataset::init()
{
    QFETCH_GLOBAL(QString, backend);
    m_backend = backend;
    // The number also names the SQLite file, so each SQLite test starts from a new, empty
    // database.
    m_conn = QStringLiteral("tst_dataset_%1").arg(++m_serial);
    if (mysql()) {
        BESOIN_MARIADB(m_server);
        QVERIFY2(!m_mysqlDb.isEmpty(),
                 qPrintable(QStringLiteral("cannot create the scratch database: ") + m_mysqlError));
        const QString e = m_server.ouvre(m_conn, m_mysqlDb);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // The MariaDB database outlives the test, so tables left by the one before are dropped
        // first. This also sets the automatic key back to 1, which fill counts on.
        for (const char* t : {"Batch", "Page", "Journal"})
            QVERIFY2(run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t))), qPrintable(m_err));
        // The tests depend on these columns: Qte has a default of 7, Statut refuses NULL and
        // defaults to 0, Code is unique, and Nom holds 20 characters. InnoDB is named because the
        // tests roll transactions back. A change here must be made in the SQLite text below as
        // well.
        QVERIFY2(run(QStringLiteral(
                     "CREATE TABLE Batch (ID INT AUTO_INCREMENT PRIMARY KEY, Nom VARCHAR(20), Montant DECIMAL(15,2), "
                     "Qte INT DEFAULT 7, Date_doc DATE, Date_import DATETIME, Statut INT NOT NULL DEFAULT 0, "
                     "Code VARCHAR(10) UNIQUE, Grand BIGINT, Apercu MEDIUMBLOB) ENGINE=InnoDB")),
                 qPrintable(m_err));
        // A key of two columns, used for the detail rows of a batch and for the large walk.
        QVERIFY2(run(QStringLiteral(
                     "CREATE TABLE Page (ID_BATCH INT NOT NULL, Page_BATCH INT NOT NULL, Texte VARCHAR(50), "
                     "Total DECIMAL(15,2) NOT NULL DEFAULT 0, PRIMARY KEY (ID_BATCH, Page_BATCH)) ENGINE=InnoDB")),
                 qPrintable(m_err));
        // No primary key, on purpose: tableWithoutPrimaryKey needs a table whose rows cannot be
        // identified.
        QVERIFY2(run(QStringLiteral("CREATE TABLE Journal (Ligne VARCHAR(50)) ENGINE=InnoDB")), qPrintable(m_err));
    } else {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
        d.setDatabaseName(m_tmp.filePath(QStringLiteral("dossier%1.db").arg(m_serial)));
        QVERIFY2(d.open(), qPrintable(d.lastError().text()));
        // INTEGER PRIMARY KEY is needed for SQLite to number the rows itself; with AUTOINCREMENT a
        // number is not given again after its row is deleted.
        QVERIFY2(run(QStringLiteral(
                     "CREATE TABLE Batch (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nom VARCHAR(20), Montant DECIMAL(15,2), "
                     "Qte INTEGER DEFAULT 7, Date_doc DATE, Date_import DATETIME, Statut INTEGER NOT NULL DEFAULT 0, "
                     "Code VARCHAR(10) UNIQUE, Grand BIGINT, Apercu BLOB)")),
                 qPrintable(m_err));
        QVERIFY2(run(QStringLiteral(
                     "CREATE TABLE Page (ID_BATCH INTEGER NOT NULL, Page_BATCH INTEGER NOT NULL, Texte VARCHAR(50), "
                     "Total DECIMAL(15,2) NOT NULL DEFAULT 0, PRIMARY KEY (ID_BATCH, Page_BATCH))")),
                 qPrintable(m_err));
        QVERIFY2(run(QStringLiteral("CREATE TABLE Journal (Ligne VARCHAR(50))")), qPrintable(m_err));
    }
}

void TstDataset::cleanup()
{
    // init may have stopped before it made a connection. The handle used to close is a temporary
    // that is gone by the next line, as removeDatabase requires.
    if (QSqlDatabase::contains(m_conn)) {
        QSqlDatabase::database(m_conn, false).close();
        QSqlDatabase::removeDatabase(m_conn);
    }
}

void TstDataset::namedParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("backslash");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");
    // Each :name becomes a "?", and the name is listed with the case it was written in.
    QTest::newRow("plain") << "select * from t where a=:a and b = :B_2" << false
                           << "select * from t where a=? and b = ?" << QStringList{"a", "B_2"};
    // A repeated name is listed once per "?", so the list can be bound by position.
    QTest::newRow("repeated") << "x=:id or y=:id" << false << "x=? or y=?" << QStringList{"id", "id"};
    QTest::newRow("quoted text") << "a=':no' and b=:yes" << false << "a=':no' and b=?" << QStringList{"yes"};
    // The doubled quote does not end the text, so :no is still inside it.
    QTest::newRow("doubled quote") << "a='it''s :no' and b=:yes" << false << "a='it''s :no' and b=?"
                                   << QStringList{"yes"};
    // With the backslash flag, \' is a quote within the text, as in MariaDB's default mode;
    // without it the text would end there and :no would be taken for a parameter.
    QTest::newRow("backslash quote") << "a='it\\' :no' and b=:yes" << true << "a='it\\' :no' and b=?"
                                     << QStringList{"yes"};
    // Three ways of quoting an identifier: double quotes, backquotes and brackets. A colon inside
    // them is part of the name.
    QTest::newRow("identifiers") << "select \"a:b\", `c:d`, [e:f] from t where g=:g" << false
                                 << "select \"a:b\", `c:d`, [e:f] from t where g=?" << QStringList{"g"};
    // Both comment forms are copied as they are, and the scan goes on after the line break or the
    // closing mark.
    QTest::newRow("comments") << "select 1 -- :no\n, /* :no */ :yes" << false << "select 1 -- :no\n, /* :no */ ?"
                              << QStringList{"yes"};
    // "::" and ":=" are operators and not parameters, while a name may begin with an accented
    // letter.
    QTest::newRow("cast and assignment") << "select a::text, @v := 1, '10:30', :été" << false
                                         << "select a::text, @v := 1, '10:30', ?" << QStringList{"été"};
    // A name cannot begin with a digit, so the minutes of a time stay in the text.
    QTest::newRow("time outside quotes") << "select 10:30" << false << "select 10:30" << QStringList{};
}

void TstDataset::namedParameters()
{
    QFETCH(QString, sql);
    QFETCH(bool, backslash);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    // The two comparisons belong together: the number of "?" in the text must match the names, in
    // the same order, or values would be bound to the wrong place.
    const NamedSql n = parse_named_sql(sql, backslash);
    QCOMPARE(n.sql, expected);
    QCOMPARE(n.names, names);
}

void TstDataset::walkInOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("filter");
    // Without an order, the rows are expected by primary key.
    QTest::newRow("primary key") << "" << "";
    // The fill gives equal names and NULLs, so the order by name alone is incomplete and the key
    // must settle it.
    QTest::newRow("name with ties and NULLs") << "Nom" << "";
    QTest::newRow("name descending") << "Nom DESC" << "";
    QTest::newRow("two columns, mixed") << "Statut, Nom DESC" << "";
    // Also passes a quoted column name and a condition, which have to work together with the
    // order.
    QTest::newRow("amount descending, filtered") << "Montant DESC, \"Nom\"" << "Statut <> 1";
    // Sorts on a computed value instead of a column, so the place of a row cannot be given by the
    // values of its columns; the walk must come out the same.
    QTest::newRow("expression (no keyset)") << "Statut * 1 DESC" << "";
}

// Walks a table of several pages with a random mix of moves and compares
// every position with the order computed here.
void TstDataset::walkInOrder()
{
    QFETCH(QString, order);
    QFETCH(QString, filter);
    // Enough rows for many pages of reading, and not a round number, so the last page is likely to
    // be incomplete.
    QVector<Row> rows = fill(1037);
    // Applies the same condition as the filter text to the expected rows. Of the 1037 rows, 346
    // have status 1, which leaves 691.
    if (!filter.isEmpty())
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return r.statut == 1; }), rows.end());

    // SQLite and MariaDB both put NULL first in ascending order; negating the result for DESC puts
    // it last, as they do.
    auto cmpNom = [](const Row& a, const Row& b) {  // NULL first
        if (a.nom.isNull() != b.nom.isNull())
            return a.nom.isNull() ? -1 : 1;
        return a.nom.compare(b.nom);
    };
    // The expected order is computed from the rows that fill returned, without the database, so an
    // error of the dataset cannot appear on both sides.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        int c = 0;
        if (order == QLatin1String("Nom"))
            c = cmpNom(a, b);
        else if (order == QLatin1String("Nom DESC"))
            c = -cmpNom(a, b);
        else if (order.startsWith(QLatin1String("Statut, ")))
            c = a.statut != b.statut ? (a.statut < b.statut ? -1 : 1) : -cmpNom(a, b);
        else if (order.startsWith(QLatin1String("Montant")))
            c = a.montant != b.montant ? (a.montant > b.montant ? -1 : 1) : cmpNom(a, b);
        else if (order.startsWith(QLatin1String("Statut *")))
            c = a.statut != b.statut ? (a.statut > b.statut ? -1 : 1) : 0;
        // Ties are settled by ascending ID, even under a descending order. Without a fixed rule,
        // rows of the same name could be skipped or repeated where one page ends and the next
        // begins.
        return c != 0 ? c < 0 : a.id < b.id;
    });

    Table t;
    openTable(t);
    t.setOrderBy(order);
    if (!filter.isEmpty())
        t.setFilter(filter);
    QVERIFY2(t.open(), qPrintable(t.lastError()));
    QCOMPARE(t.recordCount(), rows.size());
    // Just opened, the table stands on its first row, and bof() is true there, not merely before
    // it.
    QVERIFY(t.bof());
    QVERIFY(!t.eof());

    // A full walk forward, then backward.
    QVector<int> seen;
    // The usual loop: next() on the last row moves nothing and sets eof(), which ends it.
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(QStringLiteral("ID")).asInteger();
    QVector<int> want;
    for (const Row& r : rows)
        want << r.id;
    QCOMPARE(seen, want);
    // After the loop the cursor is still on the last row, so its fields stay readable.
    QCOMPARE(t.recNo(), rows.size() - 1);
    QVERIFY(!t.next());

    seen.clear();
    QVERIFY(t.last());
    // last() sets eof() at once, even though the cursor is on a real row.
    QVERIFY(t.eof());
    // The row is read before prior() is tried, because prior() returns false on the first row
    // without leaving it. A loop testing eof() would not run at all here.
    for (;;) {
        // Written in lower case on purpose: field names are found whatever their case.
        seen << t.fieldByName(QStringLiteral("id")).asInteger();
        if (!t.prior())
            break;
    }
    QVERIFY(t.bof());
    std::reverse(seen.begin(), seen.end());
    QCOMPARE(seen, want);

    // Random moves, each checked against its position.
    QRandomGenerator rnd(42);
    for (int step = 0; step < 400; ++step) {
        const int op = rnd.bounded(6);
        const int before = t.recNo();
        switch (op) {
        case 0: t.next(); break;
        case 1: t.prior(); break;
        case 2: QVERIFY(t.moveTo(rnd.bounded(rows.size()))); break;
        case 3: QVERIFY(t.last()); break;
        case 4: QVERIFY(t.first()); break;
        // A jump of up to 250 rows either way, kept inside the table. It mixes targets near the
        // current place with more distant ones, forward and backward.
        default: QVERIFY(t.moveTo(std::clamp(before + rnd.bounded(-250, 250), 0, int(rows.size()) - 1))); break;
        }
        // The position reported by the dataset selects the expected row, so recNo() and the fields
        // are checked against each other.
        const int at = t.recNo();
        QVERIFY(at >= 0 && at < rows.size());
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), rows.at(at).id);
        QCOMPARE(t.fieldByName(QStringLiteral("Nom")).isNull(), rows.at(at).nom.isNull());
        // A NULL name reads as an empty text; the line above tells it apart from a stored empty
        // one.
        QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), rows.at(at).nom.isNull() ? QString("") : rows.at(at).nom);
        // Compared in whole cents, because 79.19 has no exact binary form.
        QCOMPARE(qRound64(t.fieldByName(QStringLiteral("Montant")).asFloat() * 100), qRound64(rows.at(at).montant * 100));
    }
    // The valid places run from 0 to size - 1, and a move outside them is refused.
    QVERIFY(!t.moveTo(rows.size()));
    QVERIFY(!t.moveTo(-1));
}

void TstDataset::emptyTable()
{
    Table t;
    openTable(t);
    QVERIFY(t.open());
    QVERIFY(t.active());
    QVERIFY(t.isEmpty());
    // With no row, both ends are reached at once and the position is -1.
    QVERIFY(t.eof());
    QVERIFY(t.bof());
    QCOMPARE(t.recNo(), -1);
    QCOMPARE(t.recordCount(), 0);
    QVERIFY(!t.first());
    QVERIFY(!t.last());
    QVERIFY(!t.next());
    // There is nothing to edit: the call fails with a message and the dataset stays in browse.
    QVERIFY(!t.edit());
    QVERIFY(!t.lastError().isEmpty());
    QCOMPARE(t.state(), DatasetState::Browse);
    QVERIFY(!t.remove());
    // Reading a field without a current row gives NULL, so a form can be shown on an empty table.
    QVERIFY(t.fieldByName(QStringLiteral("Nom")).isNull());
    QVERIFY(!t.locate(QStringLiteral("Nom"), QStringLiteral("x")));

    // Rows inserted behind the dataset's back are counted after refresh().
    fill(5);
    QVERIFY(t.refresh());
    QCOMPARE(t.recordCount(), 5);
    // Deletes the rows in the database too, as the direct count shows, and not just those in
    // memory.
    QVERIFY(t.emptyTable());
    QVERIFY(t.isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 0);
    t.close();
    QVERIFY(!t.active());
    QCOMPARE(t.state(), DatasetState::Inactive);
    // Moves on a closed dataset return false.
    QVERIFY(!t.next());
}

void TstDataset::filterBindsValues()
{
    fill(60);
    Table t;
    openTable(t);
    // The value for :st is given under the name "ST": parameter names match whatever their case.
    // The row "zz" exists nowhere, so the OR tests the binding without adding a row.
    t.setFilter(QStringLiteral("Statut = :st AND (Nom LIKE :p OR Nom = :p2)"),
                {{QStringLiteral("ST"), 2}, {QStringLiteral("p"), QStringLiteral("n1%")}, {QStringLiteral("p2"), QStringLiteral("zz")}});
    QVERIFY2(t.open(), qPrintable(t.lastError()));
    // The same condition written with literals and run directly gives the count to expect. The
    // check that follows makes sure the comparison is not between two empty results.
    const int expected = scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Statut = 2 AND Nom LIKE 'n1%'")).toInt();
    QVERIFY(expected > 0);
    QCOMPARE(t.recordCount(), expected);
    for (t.first(); !t.eof(); t.next()) {
        QCOMPARE(t.fieldByName(QStringLiteral("Statut")).asInteger(), 2);
        QVERIFY(t.fieldByName(QStringLiteral("Nom")).asString().startsWith(QLatin1String("n1")));
    }

    // A hostile value stays a value.
    t.setFilter(QStringLiteral("Nom = :n"), {{QStringLiteral("n"), QStringLiteral("x' OR '1'='1")}});
    // The table is already open, so setting the filter rereads at once. The quotes in the value
    // stay part of a name that no row has.
    QCOMPARE(t.recordCount(), 0);
    QVERIFY(t.eof());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 60);

    // Refiltering an open table rereads it from its first row.
    t.setFilter(QStringLiteral("ID > :m"), {{QStringLiteral("m"), 50}});
    // IDs 51 to 60.
    QCOMPARE(t.recordCount(), 10);
    QCOMPARE(t.recNo(), 0);
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 51);

    // A broken condition is reported.
    Table bad;
    openTable(bad);
    // The error appears when the first rows are read: the dataset then shows no row and keeps the
    // message.
    bad.setFilter(QStringLiteral("NoSuchColumn = 1"));
    QVERIFY(bad.open());  // opening checks the table only
    QVERIFY(bad.eof());
    QVERIFY(!bad.lastError().isEmpty());
}

// A walk in progress holds no result set: another connection can write, and
// the same connection can run other statements between two reads.
void TstDataset::resultSetsClosedBetweenReads()
{
    fill(700);
    Table t;
    openTable(t);
    t.setOrderBy(QStringLiteral("Nom"));
    QVERIFY(t.open());
    // 250 moves bring the cursor well into the table, with many rows still to be read.
    for (int i = 0; i < 250; ++i)
        QVERIFY(t.next());

    // On MariaDB the walk and the write share one connection, where a result still being fetched
    // would stand in the way of another statement.
    if (mysql()) {
        QVERIFY2(run(QStringLiteral("UPDATE Batch SET Qte = 1 WHERE ID = 1")), qPrintable(m_err));
    } else {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn + QLatin1String("_other"));
        other.setDatabaseName(db().databaseName());
        // With no waiting time, a lock still held by the walk makes the insert fail at once
        // instead of after a pause.
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO Journal (Ligne) VALUES ('pendant la lecture')")),
                     qPrintable(q.lastError().text()));
        }
        other.close();
        // The last handle has to be dropped before removeDatabase; the query went with its block
        // just above.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_conn + QLatin1String("_other"));
    }
    // The walk resumes at place 250 and makes 449 more moves, which ends on place 699, the last of
    // 700.
    int n = t.recNo();
    while (t.next())
        ++n;
    QCOMPARE(n, 699);
}

void TstDataset::postUpdateWritesChangedColumnsOnly()
{
    fill(30);
    Table t;
    openTable(t);
    QVERIFY(t.open());
    QVERIFY(t.locate(QStringLiteral("ID"), 12));
    // Someone else changes another column after we read the row.
    QVERIFY(run(QStringLiteral("UPDATE Batch SET Qte = 99 WHERE ID = 12")));
    // The dataset still holds the old Qte, 7. An update that wrote back the columns it had read
    // would undo the 99 stored meanwhile; writing Nom alone keeps it.
    QVERIFY(t.edit());
    QCOMPARE(t.state(), DatasetState::Edit);
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("Société €"));
    QVERIFY(t.modified());
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 12")).toString(), QStringLiteral("Société €"));
    QCOMPARE(scalar(QStringLiteral("SELECT Qte FROM Batch WHERE ID = 12")).toInt(), 99);
    // The record now shows what the database holds.
    QCOMPARE(t.fieldByName(QStringLiteral("Qte")).asInteger(), 99);
    // ID 12 is at place 11 in key order, before the post and after it.
    QCOMPARE(t.recNo(), 11);
    // Finds the row by a bound text with an accent and a euro sign, so the encoding is right for
    // values written and for values compared.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom = ?"), {QStringLiteral("Société €")}).toInt(), 1);

    // A post with nothing changed writes nothing and leaves edit.
    QVERIFY(t.edit());
    QVERIFY(!t.modified());
    QVERIFY(t.post());
    QCOMPARE(t.state(), DatasetState::Browse);

    // The row vanished under us: the post says so and keeps the typed value.
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("perdu ?"));
    // The update now matches no row. The dataset treats that as a failure and stays in edit, so
    // the typed value can still be copied or cancelled.
    QVERIFY(run(QStringLiteral("DELETE FROM Batch WHERE ID = 12")));
    QVERIFY(!t.post());
    QVERIFY(!t.lastError().isEmpty());
    QCOMPARE(t.state(), DatasetState::Edit);
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("perdu ?"));
    t.cancel();
}

void TstDataset::postKeepsCursorOnMovedRow()
{
    fill(450);
    Table t;
    openTable(t);
    // Under this order the NULL names come first, then the others, with ties settled by ID.
    t.setOrderBy(QStringLiteral("Nom, ID"));
    QVERIFY(t.open());
    // The sixth row with a NULL name, ID 24: each fourth row is NULL.
    QVERIFY(t.moveTo(5));
    const int id = t.fieldByName(QStringLiteral("ID")).asInteger();
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("zzz"));  // sorts last
    QVERIFY(t.post());
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), id);
    // The cursor follows the record to its new place, the last of 450. Staying at place 5 would
    // show another record right after the post.
    QCOMPARE(t.recNo(), 449);
    QVERIFY(!t.next());
    QVERIFY(t.eof());
    QVERIFY(t.prior());
    // Compares the neighbour after the move: the rows around the new place are read again and do
    // not come from around the old one.
    QVERIFY(t.fieldByName(QStringLiteral("Nom")).asString() <= QStringLiteral("zzz"));

    // Back to the front: the walk continues from the new place.
    QVERIFY(t.locate(QStringLiteral("ID"), id));
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).clear();  // NULLs sort first
    QVERIFY(t.post());
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), id);
    const int at = t.recNo();
    // With its name NULL again, ID 24 comes after 4, 8, 12, 16 and 20: place 5.
    QCOMPARE(at, scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom IS NULL AND ID < ?"), {id}).toInt());
    QVERIFY(t.next());
    QCOMPARE(t.recNo(), at + 1);

    // A post that takes the row out of the filter leaves the cursor on the
    // row now at that place.
    Table f;
    openTable(f);
    f.setFilter(QStringLiteral("Statut = 0"));
    QVERIFY(f.open());
    const int count = f.recordCount();
    // Status 0 belongs to the multiples of 3, so place 3 is ID 12 and the row after it is ID 15.
    QVERIFY(f.moveTo(3));
    const int gone = f.fieldByName(QStringLiteral("ID")).asInteger();
    QVERIFY(f.next());
    const int following = f.fieldByName(QStringLiteral("ID")).asInteger();
    QVERIFY(f.prior());
    QVERIFY(f.edit());
    // Status 2 takes the row out of the filter. It is still written, but the dataset no longer
    // shows it.
    f.fieldByName(QStringLiteral("Statut")).set(2);
    QVERIFY(f.post());
    QCOMPARE(f.recordCount(), count - 1);
    // The place is kept and the following row has moved into it.
    QCOMPARE(f.recNo(), 3);
    QCOMPARE(f.fieldByName(QStringLiteral("ID")).asInteger(), following);
    QCOMPARE(scalar(QStringLiteral("SELECT Statut FROM Batch WHERE ID = ?"), {gone}).toInt(), 2);
}

void TstDataset::postInsertAppliesDefaults()
{
    fill(250);
    Table t;
    openTable(t);
    t.setOrderBy(QStringLiteral("Nom"));
    QVERIFY(t.open());
    // Starts from the middle of the table, so the place of the new row cannot be right just
    // because the cursor was near it.
    QVERIFY(t.moveTo(100));
    QVERIFY(t.append());
    QCOMPARE(t.state(), DatasetState::Insert);
    // Defaults are not guessed in advance: until the post, an unassigned field is NULL in the
    // record.
    QVERIFY(t.fieldByName(QStringLiteral("ID")).isNull());
    QVERIFY(t.fieldByName(QStringLiteral("Qte")).isNull());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("n00"));
    t.fieldByName(QStringLiteral("Code")).set(QStringLiteral("NEW"));
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    QCOMPARE(t.state(), DatasetState::Browse);
    // The generated key is read back after the insert. Without it the dataset could not find its
    // own new row again.
    const int id = t.fieldByName(QStringLiteral("ID")).asInteger();
    QCOMPARE(id, 251);                                            // AUTOINCREMENT
    QCOMPARE(t.fieldByName(QStringLiteral("Qte")).asInteger(), 7);     // column default
    QCOMPARE(t.fieldByName(QStringLiteral("Statut")).asInteger(), 0);
    QCOMPARE(t.recordCount(), 251);
    // The cursor is on the new row, at its place in the order.
    const int expectedPlace = scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom IS NULL OR Nom < 'n00' "
                                                    "OR (Nom = 'n00' AND ID < ?)"), {id}).toInt();
    // 62 NULL names come first, then the three rows named "n00" (IDs 50, 150 and 250), so the new
    // row is at place 65.
    QCOMPARE(t.recNo(), expectedPlace);
    // One step back and one forward must return to the same record, which shows that the rows
    // around the new one were loaded in order.
    QVERIFY(t.prior());
    QVERIFY(t.next());
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), id);
    QCOMPARE(scalar(QStringLiteral("SELECT Qte FROM Batch WHERE Code = 'NEW'")).toInt(), 7);

    // An insert with no assigned column at all.
    QVERIFY(t.insert());
    QVERIFY(t.post());
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 252);
    QVERIFY(t.fieldByName(QStringLiteral("Nom")).isNull());
    // The 62 older NULL names have lower IDs, so the new row comes right after them.
    QCOMPARE(t.recNo(), scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom IS NULL AND ID < 252")).toInt());

    // An assigned key is written as given (copying rows between dossiers).
    QVERIFY(t.append());
    // A key set by the caller takes the place of the automatic one, and the row is then found
    // again under 1000.
    t.fieldByName(QStringLiteral("ID")).set(1000);
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("copie"));
    QVERIFY(t.post());
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 1000);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 1000")).toString(), QStringLiteral("copie"));
}

void TstDataset::postFailureKeepsRecord_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("bad");
    QTest::addColumn<QVariant>("good");
    // "C3" is the code that fill gave to row 3.
    QTest::newRow("insert, duplicate unique") << true << "Code" << QVariant("C3") << QVariant("C999");
    // An empty QVariant set explicitly is a NULL to be written. It is not the same as leaving the
    // field alone, which would take the default 0.
    QTest::newRow("insert, NULL in NOT NULL") << true << "Statut" << QVariant() << QVariant(1);
    QTest::newRow("update, duplicate unique") << false << "Code" << QVariant("C3") << QVariant("C998");
    QTest::newRow("update, NULL in NOT NULL") << false << "Statut" << QVariant() << QVariant(2);
}

void TstDataset::postFailureKeepsRecord()
{
    QFETCH(bool, inserting);
    QFETCH(QString, field);
    QFETCH(QVariant, bad);
    QFETCH(QVariant, good);
    fill(10);
    Table t;
    openTable(t);
    QVERIFY(t.open());
    // ID 7, so "C3" really belongs to another row than the one being updated.
    QVERIFY(t.moveTo(6));
    const DatasetState st = inserting ? DatasetState::Insert : DatasetState::Edit;
    QVERIFY(inserting ? t.append() : t.edit());
    // A good value entered along with the bad one: it must survive the refusal in the record and
    // stay out of the database.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("tapé"));
    t.fieldByName(field).set(bad);
    QVERIFY(!t.post());
    QVERIFY(!t.lastError().isEmpty());
    // The refusal comes from the database itself, so the driver's error is available next to the
    // message.
    QVERIFY(t.lastSqlError().isValid());
    QCOMPARE(t.state(), st);
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("tapé"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 10);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom = ?"), {QStringLiteral("tapé")}).toInt(), 0);
    // Moving is refused as long as the record cannot be written.
    QVERIFY(!t.next());
    QVERIFY(!t.first());
    QCOMPARE(t.state(), st);
    // Corrected, it goes through.
    t.fieldByName(field).set(good);
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    QVERIFY(t.lastError().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom = ?"), {QStringLiteral("tapé")}).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), inserting ? 11 : 10);
}

void TstDataset::hooksAndAbort()
{
    fill(3);
    Table t;
    openTable(t);
    QStringList calls;
    // Called while append() prepares the record, so the value is already there when append()
    // returns.
    t.onNewRecord = [&](Dataset& ds) {
        calls << QStringLiteral("new");
        ds.fieldByName(QStringLiteral("Statut")).set(2);
    };
    // The hook stops the post through abort(), and its text becomes lastError(). The statement is
    // not sent, and the record stays in insert.
    t.beforePost = [&](Dataset& ds) {
        calls << QStringLiteral("before");
        if (ds.fieldByName(QStringLiteral("Nom")).asString().isEmpty())
            ds.abort(QStringLiteral("Le nom est obligatoire"));
    };
    t.afterPost = [&](Dataset& ds) { calls << QStringLiteral("after:") + ds.fieldByName(QStringLiteral("ID")).asString(); };
    // abort() without a text also stops the deletion.
    t.beforeDelete = [&](Dataset& ds) {
        calls << QStringLiteral("delete");
        if (ds.fieldByName(QStringLiteral("Nom")).asString() == QLatin1String("garde"))
            ds.abort();
    };
    QVERIFY(t.open());
    QVERIFY(t.append());
    QCOMPARE(t.fieldByName(QStringLiteral("Statut")).asInteger(), 2);
    QVERIFY(!t.post());
    QCOMPARE(t.lastError(), QStringLiteral("Le nom est obligatoire"));
    QCOMPARE(t.state(), DatasetState::Insert);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 3);
    // beforePost may complete the record.
    t.beforePost = [&](Dataset& ds) {
        calls << QStringLiteral("before");
        ds.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("garde"));
    };
    QVERIFY(t.post());
    // One "new", two "before" because the first post was stopped, and a single "after". The
    // afterPost hook already sees the generated key, 4.
    QCOMPARE(calls, (QStringList{"new", "before", "before", "after:4"}));
    QCOMPARE(scalar(QStringLiteral("SELECT Statut FROM Batch WHERE ID = 4")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 4")).toString(), QStringLiteral("garde"));

    calls.clear();
    QVERIFY(!t.remove());
    QCOMPARE(calls, QStringList{"delete"});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 4);
    // Row 1 is not named "garde", so its deletion passes and three rows remain.
    QVERIFY(t.first());
    QVERIFY(t.remove());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 3);

    // Values set outside edit are refused.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("hors édition"));
    QVERIFY(!t.lastError().isEmpty());
    QVERIFY(t.fieldByName(QStringLiteral("Nom")).asString() != QLatin1String("hors édition"));
}

void TstDataset::cancelRestores()
{
    fill(5);
    Table t;
    openTable(t);
    QVERIFY(t.open());
    QVERIFY(t.moveTo(2));
    const QString nom = t.fieldByName(QStringLiteral("Nom")).asString();
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("modifié"));
    // The pending value is readable before it is posted, so a form shows what was typed.
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("modifié"));
    t.cancel();
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), nom);
    QCOMPARE(t.recNo(), 2);
    // insert() leaves the current row for a new record, and cancel() has to bring that row back,
    // here the third one.
    QVERIFY(t.insert());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("nouveau"));
    t.cancel();
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), nom);
    QCOMPARE(t.recordCount(), 5);
    QVERIFY(t.insert());
    QVERIFY(t.remove());  // removing a new record only drops it
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 5);
}

void TstDataset::moveWhileEditingPosts()
{
    fill(5);
    Table t;
    openTable(t);
    QVERIFY(t.open());
    // The cursor is on the first row, which the next() below writes before it moves.
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("premier"));
    QVERIFY(t.next());
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 1")).toString(), QStringLiteral("premier"));
    QVERIFY(t.append());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("ajout"));
    // locate() posts too: the added row is stored before the search begins, and the cursor then
    // goes to ID 3.
    QVERIFY(t.locate(QStringLiteral("ID"), 3));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom = 'ajout'")).toInt(), 1);
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("rafraîchi"));
    // refresh() writes the pending value before it rereads; the other way round, the reread would
    // replace it.
    QVERIFY(t.refresh());
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 3")).toString(), QStringLiteral("rafraîchi"));
    // Refiltering writes the pending record too.
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("avant filtre"));
    // The filter is replaced by one that still lets the six rows through, so the check concerns
    // the post and not the selection.
    t.setFilter(QStringLiteral("ID <= :m"), {{QStringLiteral("m"), 10}});
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 3")).toString(), QStringLiteral("avant filtre"));
    // A loop that edits as it walks.
    for (t.first(); !t.eof(); t.next()) {
        QVERIFY(t.edit());
        // No post() in the loop: next() does it. On the last row next() finds nowhere to go but
        // still writes the record, which is why the state is Browse afterwards.
        t.fieldByName(QStringLiteral("Qte")).set(t.recNo() + 100);
    }
    QCOMPARE(t.state(), DatasetState::Browse);
    // Six rows, the five of the fill and "ajout", receive 100 to 105.
    QCOMPARE(scalar(QStringLiteral("SELECT SUM(Qte) FROM Batch")).toInt(), 100 + 101 + 102 + 103 + 104 + 105);
}

void TstDataset::removeMovesToFollowing()
{
    fill(420);
    Table t;
    openTable(t);
    QVERIFY(t.open());
    // Place 199 is ID 200. Once it is gone, ID 201 takes its place without a call to next().
    QVERIFY(t.moveTo(199));
    QVERIFY(t.remove());
    QCOMPARE(t.recNo(), 199);
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 201);
    QVERIFY(!t.eof());
    QCOMPARE(t.recordCount(), 419);
    QVERIFY(t.last());
    QVERIFY(t.remove());
    // After the last row there is no following one: the cursor goes back to ID 419 and eof() is
    // true.
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 419);
    QVERIFY(t.eof());
    // Removing every row that matches as the walk goes.
    t.first();
    // remove() already brings the next row under the cursor, so next() belongs in the other
    // branch. Calling it after a removal would skip a row.
    while (!t.eof()) {
        if (t.fieldByName(QStringLiteral("Statut")).asInteger() == 1) {
            QVERIFY(t.remove());
        } else {
            t.next();
        }
    }
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Statut = 1")).toInt(), 0);
    QCOMPARE(t.recordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt());
    // Removes rows until none is left: the dataset must then report both ends and place -1, as a
    // table that was opened empty does.
    while (!t.isEmpty())
        QVERIFY(t.remove());
    QVERIFY(t.eof() && t.bof());
    QCOMPARE(t.recNo(), -1);
}

void TstDataset::locate_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expectedId");  // 0: not found
    // The expected numbers are the IDs that the six rows of locate() receive, in the order they
    // are inserted.
    QTest::newRow("exact") << QStringList{"Nom"} << QVariantList{"École"} << 0 << 2;
    QTest::newRow("exact, case differs") << QStringList{"Nom"} << QVariantList{"école"} << 0 << 0;
    // SQLite's own case folding covers ASCII letters alone, so matching É with é takes more than a
    // NOCASE comparison.
    QTest::newRow("case-insensitive, accented capital") << QStringList{"Nom"} << QVariantList{"ÉCOLE"}
                                                        << int(LocateCaseInsensitive) << 2;
    // Two rows begin with "Ga"; the first one in the order of the table is the one found.
    QTest::newRow("partial") << QStringList{"Nom"} << QVariantList{"Ga"} << int(LocatePartialKey) << 4;
    QTest::newRow("partial, case-insensitive") << QStringList{"Nom"} << QVariantList{"gar"}
                                               << int(LocatePartialKey | LocateCaseInsensitive) << 4;
    // The partial option compares the beginning of the text, not its middle.
    QTest::newRow("partial needs the start") << QStringList{"Nom"} << QVariantList{"age"} << int(LocatePartialKey) << 0;
    // Both fields must match in the same row: ID 4 has the name but not the status.
    QTest::newRow("two fields") << QStringList{"Nom", "Statut"} << QVariantList{"Garage", 1} << 0 << 5;
    // The text "1" finds the number 1, so a value typed by a user needs no conversion.
    QTest::newRow("number as text") << QStringList{"Statut"} << QVariantList{"1"} << 0 << 5;
    QTest::newRow("amount") << QStringList{"Montant"} << QVariantList{12.5} << 0 << 3;
    QTest::newRow("date") << QStringList{"Date_doc"} << QVariantList{QDate(2024, 3, 15)} << 0 << 3;
    // In SQL, a comparison with "=" does not match NULL, so this search needs a condition of its
    // own.
    QTest::newRow("NULL") << QStringList{"Nom"} << QVariantList{QVariant()} << 0 << 1;
    QTest::newRow("euro sign") << QStringList{"Nom"} << QVariantList{"Prix €"} << 0 << 6;
    QTest::newRow("missing") << QStringList{"Nom"} << QVariantList{"Inconnu"} << 0 << 0;
}

void TstDataset::locate()
{
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, options);
    QFETCH(int, expectedId);
    const QVariant null(QMetaType(QMetaType::QString));
    // Inserted into a new table, these rows take the IDs 1 to 6.
    const QList<QVariantList> rows = {
        {null, 0, 1.0, null},
        {QStringLiteral("École"), 0, 2.0, null},
        {QStringLiteral("Bureau"), 0, 12.5, QStringLiteral("2024-03-15")},
        {QStringLiteral("Garage"), 0, 3.0, null},
        {QStringLiteral("Garage"), 1, 4.0, null},
        {QStringLiteral("Prix €"), 2, 5.0, null},
    };
    for (const QVariantList& r : rows)
        QVERIFY2(run(QStringLiteral("INSERT INTO Batch (Nom, Statut, Montant, Date_doc) VALUES (?, ?, ?, ?)"), r),
                 qPrintable(m_err));
    Table t;
    openTable(t);
    QVERIFY(t.open());
    // Starts on the last row, so a search that looked from the cursor onwards would miss what
    // comes before it.
    QVERIFY(t.last());
    const bool found = t.locate(fields, values, LocateOptions(options));
    QCOMPARE(found, expectedId != 0);
    // A search that fails leaves the cursor where it was, on ID 6 at place 5.
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), found ? expectedId : 6);
    QCOMPARE(t.recNo(), found ? expectedId - 1 : 5);
}

void TstDataset::valuesRoundTrip()
{
    Table t;
    openTable(t);
    QVERIFY(t.open());
    // Nine bytes with zeros at both ends and one that is not valid text, then 70000 more. The
    // total exceeds the 65535 bytes of a plain MariaDB BLOB, hence the MEDIUMBLOB column in init.
    // The length is given because the literal contains zeros.
    const QByteArray blob = QByteArray("\x00\x01\xff PNG \x00", 9) + QByteArray(70000, 'x');
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58));
    QVERIFY(t.append());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("Été — 12 € « ok »"));
    t.fieldByName(QStringLiteral("Montant")).set(1234567.89);
    t.fieldByName(QStringLiteral("Qte")).set(-42);
    // 2^53 + 1, the first whole number that a double cannot hold: passing through a double
    // anywhere on the way would give ...992.
    t.fieldByName(QStringLiteral("Grand")).set(qint64(9007199254740993LL));
    t.fieldByName(QStringLiteral("Date_doc")).set(QDate(2024, 12, 31));
    t.fieldByName(QStringLiteral("Date_import")).set(stamp);
    t.fieldByName(QStringLiteral("Apercu")).set(blob);
    t.fieldByName(QStringLiteral("Code")).clear();
    QVERIFY2(t.post(), qPrintable(t.lastError()));

    // Read back by a fresh table, from the database.
    Table r;
    openTable(r);
    QVERIFY(r.open());
    QCOMPARE(r.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("Été — 12 € « ok »"));
    // The amount comes as a double on both kinds, although the MariaDB column is a decimal.
    QCOMPARE(r.fieldByName(QStringLiteral("Montant")).value().typeId(), int(QMetaType::Double));
    QCOMPARE(qRound64(r.fieldByName(QStringLiteral("Montant")).asFloat() * 100), Q_INT64_C(123456789));
    QCOMPARE(r.fieldByName(QStringLiteral("Qte")).asInteger(), -42);
    QCOMPARE(r.fieldByName(QStringLiteral("Grand")).asLargeInt(), Q_INT64_C(9007199254740993));
    QCOMPARE(r.fieldByName(QStringLiteral("Date_doc")).asDate(), QDate(2024, 12, 31));
    QCOMPARE(r.fieldByName(QStringLiteral("Date_import")).asDateTime(), stamp);
    // A date-time read as a date drops the hour, and a date read as a date-time is its midnight.
    QCOMPARE(r.fieldByName(QStringLiteral("Date_import")).asDate(), QDate(2024, 2, 29));
    QCOMPARE(r.fieldByName(QStringLiteral("Date_doc")).asDateTime(), QDate(2024, 12, 31).startOfDay());
    QCOMPARE(r.fieldByName(QStringLiteral("Apercu")).value().toByteArray(), blob);
    QVERIFY(r.fieldByName(QStringLiteral("Code")).isNull());
    // NULL reads as the neutral value of each type: empty text, 0, invalid date. isNull() is the
    // way to tell it from a stored 0 or an empty text.
    QCOMPARE(r.fieldByName(QStringLiteral("Code")).asString(), QString(""));
    QCOMPARE(r.fieldByName(QStringLiteral("Code")).asInteger(), 0);
    QVERIFY(!r.fieldByName(QStringLiteral("Code")).asDate().isValid());
    QCOMPARE(r.fieldByName(QStringLiteral("Qte")).asBoolean(), true);
    QCOMPARE(r.fieldByName(QStringLiteral("Statut")).asBoolean(), false);

    // Money is exact at cent precision, the way the database holds it.
    QVERIFY(r.edit());
    // In binary this sum is 0.30000000000000004, and SQLite does not round to the two decimals its
    // column declares. The dataset must still show 0.3 once the row is posted.
    r.fieldByName(QStringLiteral("Montant")).set(0.1 + 0.2);
    QVERIFY(r.post());
    const QVariant stored = scalar(QStringLiteral("SELECT Montant FROM Batch WHERE ID = 1"));
    QCOMPARE(qRound64(stored.toDouble() * 100), Q_INT64_C(30));
    QCOMPARE(r.fieldByName(QStringLiteral("Montant")).asFloat(), 0.3);
    // The text form, obtained through the high precision setting in scalar, shows the exact
    // decimal stored.
    if (mysql())
        QCOMPARE(stored.toString(), QStringLiteral("0.30"));
}

void TstDataset::datesStoredAsTextOnSqlite()
{
    if (mysql())
        QSKIP("the text layout of dates concerns SQLite files");
    Table t;
    openTable(t);
    QVERIFY(t.open());
    QVERIFY(t.append());
    t.fieldByName(QStringLiteral("Date_doc")).set(QDate(2023, 1, 5));
    // The 123 milliseconds are left out of the stored text, which ends with the seconds.
    t.fieldByName(QStringLiteral("Date_import")).set(QDateTime(QDate(2023, 1, 5), QTime(8, 9, 10, 123)));
    QVERIFY(t.post());
    QCOMPARE(scalar(QStringLiteral("SELECT Date_doc FROM Batch")).toString(), QStringLiteral("2023-01-05"));
    QCOMPARE(scalar(QStringLiteral("SELECT Date_import FROM Batch")).toString(), QStringLiteral("2023-01-05 08:09:10"));
    // Texts written by others, in the accepted forms.
    QVERIFY(run(QStringLiteral("UPDATE Batch SET Nom = '2023-07-14T12:30:00.250', Code = '2023-07-14'")));
    QVERIFY(t.refresh());
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asDateTime(), QDateTime(QDate(2023, 7, 14), QTime(12, 30, 0, 250)));
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asDate(), QDate(2023, 7, 14));
    QCOMPARE(t.fieldByName(QStringLiteral("Code")).asDateTime(), QDate(2023, 7, 14).startOfDay());
    // A date parameter compares with the stored text.
    Query q;
    q.setConnectionName(m_conn);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM Batch WHERE Date_import >= :d"));
    // Finds the row only if the parameter is written in the same layout as the column. With a "T"
    // between date and hour, the stored text would sort before it, since a blank comes before "T",
    // and the count would be 0.
    q.setParam(QStringLiteral("d"), QDateTime(QDate(2023, 1, 5), QTime(8, 9, 10)));
    QVERIFY(q.open());
    QCOMPARE(q.fieldByName(QStringLiteral("n")).asInteger(), 1);
}

void TstDataset::textCutToColumnWidth()
{
    if (!mysql())
        QSKIP("SQLite does not limit text widths");
    Table t;
    openTable(t);
    QVERIFY(t.open());
    QVERIFY(t.append());
    // Nom is a VARCHAR(20), and a MariaDB server in strict mode refuses a longer text. The post
    // succeeds with the first 20 characters, É counting as one.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("Établissements Durand & Fils"));  // 28 characters
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    // The record shows the shortened text at once, so the user sees what was stored.
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("Établissements Duran"));
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch")).toString(), QStringLiteral("Établissements Duran"));
}

void TstDataset::blobsReadOnDemand()
{
    fill(250);
    db().transaction();
    QSqlQuery u(db());
    u.prepare(QStringLiteral("UPDATE Batch SET Apercu = ? WHERE ID = ?"));
    for (int i = 1; i <= 250; ++i) {
        // Length and letter both depend on the row number: row 1 has 1001 "B". A blob fetched for
        // the wrong row would therefore show.
        u.addBindValue(QByteArray(1000 + i, char('A' + i % 26)));
        u.addBindValue(i);
        QVERIFY(u.exec());
    }
    db().commit();
    Table t;
    openTable(t);
    QVERIFY(t.open());
    for (t.first(); !t.eof(); t.next()) {
        const int id = t.fieldByName(QStringLiteral("ID")).asInteger();
        // Reads the blob of five rows out of 250, during the walk. Each value must be the one of
        // the row under the cursor at that moment.
        if (id % 50 == 0)
            QCOMPARE(t.fieldByName(QStringLiteral("Apercu")).value().toByteArray(), QByteArray(1000 + id, char('A' + id % 26)));
    }
    // Editing another column keeps the blob; setting it writes it.
    QVERIFY(t.locate(QStringLiteral("ID"), 7));
    QVERIFY(t.edit());
    // The blob was not read before this edit. An update that included it without having its value
    // would empty the column.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("sans toucher"));
    QVERIFY(t.post());
    QCOMPARE(scalar(QStringLiteral("SELECT Apercu FROM Batch WHERE ID = 7")).toByteArray(), QByteArray(1007, char('A' + 7)));
    QCOMPARE(t.fieldByName(QStringLiteral("Apercu")).value().toByteArray(), QByteArray(1007, char('A' + 7)));
    QVERIFY(t.edit());
    // The stored blob can also be read while the record is in edit, before it is replaced.
    QCOMPARE(t.fieldByName(QStringLiteral("Apercu")).value().toByteArray().size(), 1007);
    t.fieldByName(QStringLiteral("Apercu")).set(QByteArray("neuf"));
    QVERIFY(t.post());
    QCOMPARE(scalar(QStringLiteral("SELECT Apercu FROM Batch WHERE ID = 7")).toByteArray(), QByteArray("neuf"));
    QCOMPARE(t.fieldByName(QStringLiteral("Apercu")).value().toByteArray(), QByteArray("neuf"));
}

void TstDataset::calculatedFields()
{
    fill(230);
    Table t;
    openTable(t);
    // Declared before open(): calculated fields come after the columns of the table, in the order
    // they were added.
    t.addCalculatedField(QStringLiteral("chemin_scan"));
    t.addCalculatedField(QStringLiteral("double_qte"), QMetaType::Int);
    int calls = 0;
    // The hook sees the record of the moment and may set calculated fields even in browse, which
    // is refused elsewhere.
    t.onCalcFields = [&](Dataset& ds) {
        ++calls;
        QString nom = ds.fieldByName(QStringLiteral("Nom")).asString();
        if (!nom.endsWith(QLatin1Char('\\')))
            nom += QLatin1Char('\\');
        ds.fieldByName(QStringLiteral("chemin_scan")).set(nom);
        ds.fieldByName(QStringLiteral("double_qte")).set(ds.fieldByName(QStringLiteral("Qte")).asInteger() * 2);
    };
    QVERIFY(t.open());
    QCOMPARE(t.fieldNames().last(), QStringLiteral("double_qte"));
    QVERIFY(t.fieldByName(QStringLiteral("chemin_scan")).isCalculated());
    int n = 0;
    for (t.first(); !t.eof(); t.next(), ++n) {
        QCOMPARE(t.fieldByName(QStringLiteral("CHEMIN_SCAN")).asString(), t.fieldByName(QStringLiteral("Nom")).asString() + "\\");
        // fill does not set Qte, so its default of 7 gives 14 in all the rows.
        QCOMPARE(t.fieldByName(QStringLiteral("double_qte")).asInteger(), 14);
    }
    QCOMPARE(n, 230);
    // A lower bound: the hook has to run at least once per record, and how many times more is left
    // open.
    QVERIFY(calls >= 230);
    // Recalculated as fields change; never written.
    QVERIFY(t.first());
    QVERIFY(t.edit());
    // The result follows the typed value at once, before the post.
    t.fieldByName(QStringLiteral("Qte")).set(10);
    QCOMPARE(t.fieldByName(QStringLiteral("double_qte")).asInteger(), 20);
    // A value given to a calculated field in edit does not make the post fail, and it is left out
    // of the statement, since the table has no such column.
    t.fieldByName(QStringLiteral("chemin_scan")).set(QStringLiteral("ignoré"));
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    QCOMPARE(t.fieldByName(QStringLiteral("double_qte")).asInteger(), 20);
    QCOMPARE(scalar(QStringLiteral("SELECT Qte FROM Batch WHERE ID = 1")).toInt(), 10);
    // In browse, a calculated field cannot be set from outside the hook.
    t.fieldByName(QStringLiteral("double_qte")).set(1);
    QCOMPARE(t.fieldByName(QStringLiteral("double_qte")).asInteger(), 20);
}

void TstDataset::masterDetail()
{
    fill(3);
    db().transaction();  // batch 3 spans two pages of rows
    QSqlQuery ins(db());
    ins.prepare(QStringLiteral("INSERT INTO Page (ID_BATCH, Page_BATCH, Texte) VALUES (?, ?, ?)"));
    for (int b = 1; b <= 3; ++b) {
        // 90 rows for batch 1, 180 for batch 2 and 270 for batch 3, so the count alone tells which
        // batch the detail is showing.
        for (int p = 1; p <= b * 90; ++p) {
            ins.addBindValue(b);
            ins.addBindValue(p);
            ins.addBindValue(QStringLiteral("b%1p%2").arg(b).arg(p));
            QVERIFY(ins.exec());
        }
    }
    db().commit();
    Table master;
    openTable(master);
    Table pages;
    openTable(pages, QStringLiteral("Page"));
    // The two lists go together by position: the ID of the master selects the rows whose ID_BATCH
    // is equal.
    pages.setMasterSource(&master, {QStringLiteral("ID")}, {QStringLiteral("ID_BATCH")});
    pages.setOrderBy(QStringLiteral("Page_BATCH DESC"));
    // The key is read from the database when the table opens, so it is still unknown here.
    QCOMPARE(pages.primaryKey(), QStringList());
    QVERIFY(pages.open());
    QCOMPARE(pages.recordCount(), 0);  // master closed
    QVERIFY(master.open());
    // The detail was opened first and follows as soon as the master has a row. Neither refresh()
    // nor a second open() is called.
    QCOMPARE(pages.recordCount(), 90);
    // Its own descending order applies within the batch, so page 90 comes first.
    QCOMPARE(pages.fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 90);
    QCOMPARE(pages.primaryKey(), (QStringList{"ID_BATCH", "Page_BATCH"}));
    QVERIFY(master.next());
    QCOMPARE(pages.recordCount(), 180);
    QVERIFY(master.next());
    QCOMPARE(pages.recordCount(), 270);
    // Walks the whole detail of batch 3 to show that no row of another batch slips in where a
    // further page is read.
    int walked = 0;
    for (pages.first(); !pages.eof(); pages.next(), ++walked)
        QCOMPARE(pages.fieldByName(QStringLiteral("ID_BATCH")).asInteger(), 3);
    QCOMPARE(walked, 270);

    // A new detail record takes the master's key.
    QVERIFY(pages.append());
    QCOMPARE(pages.fieldByName(QStringLiteral("ID_BATCH")).asInteger(), 3);
    // A place in the key that no row uses, so the implicit post below can succeed.
    pages.fieldByName(QStringLiteral("Page_BATCH")).set(500);
    // Moving the master posts the pending detail record first.
    QVERIFY(master.first());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Page WHERE ID_BATCH = 3 AND Page_BATCH = 500")).toInt(), 1);
    // Back on batch 1. Had the detail moved before it posted, the pending row would have been lost
    // or written under another batch.
    QCOMPARE(pages.recordCount(), 90);
    QCOMPARE(pages.state(), DatasetState::Browse);

    // Master inserting: no detail rows; once posted, the (empty) detail of the new batch.
    QVERIFY(master.append());
    QCOMPARE(pages.recordCount(), 0);
    QVERIFY(pages.eof());
    master.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("lot 4"));
    QVERIFY(master.post());
    QCOMPARE(pages.recordCount(), 0);
    QVERIFY(pages.append());
    // 4 is the key the database gave to the master when it was posted; the detail has taken it
    // over by then.
    QCOMPARE(pages.fieldByName(QStringLiteral("ID_BATCH")).asInteger(), 4);
    pages.fieldByName(QStringLiteral("Page_BATCH")).set(1);
    QVERIFY(pages.post());
    QCOMPARE(pages.recordCount(), 1);
    // Master emptied by a filter: detail shows nothing.
    master.setFilter(QStringLiteral("ID < 0"));
    QCOMPARE(pages.recordCount(), 0);
    master.setFilter(QString());
    // Without the filter the master is back on its first row, and the detail on the 90 rows of
    // batch 1.
    QCOMPARE(pages.recordCount(), 90);
    master.close();
    QCOMPARE(pages.recordCount(), 0);
}

void TstDataset::masterMoveRefusedWhenDetailCannotPost()
{
    fill(2);
    QVERIFY(run(QStringLiteral("INSERT INTO Page (ID_BATCH, Page_BATCH) VALUES (1, 1)")));
    Table master;
    openTable(master);
    Table pages;
    openTable(pages, QStringLiteral("Page"));
    pages.setMasterSource(&master, {QStringLiteral("ID")}, {QStringLiteral("ID_BATCH")});
    QVERIFY(master.open());
    QVERIFY(pages.open());
    QVERIFY(pages.append());
    // The existing row (1, 1) makes the key a duplicate: ID_BATCH was taken from the master, and
    // Page_BATCH is typed here.
    pages.fieldByName(QStringLiteral("Page_BATCH")).set(1);  // duplicate key
    pages.fieldByName(QStringLiteral("Texte")).set(QStringLiteral("à garder"));
    // The master asks its detail to post before it moves. The refusal stops the master too, and
    // the reason can be read on the master, where the move was asked for.
    QVERIFY(!master.next());
    QCOMPARE(master.recNo(), 0);
    QVERIFY(!master.lastError().isEmpty());
    QCOMPARE(pages.state(), DatasetState::Insert);
    QCOMPARE(pages.fieldByName(QStringLiteral("Texte")).asString(), QStringLiteral("à garder"));
    // With the key corrected, the same call to next() posts the detail row and then moves.
    pages.fieldByName(QStringLiteral("Page_BATCH")).set(2);
    QVERIFY(master.next());
    QCOMPARE(scalar(QStringLiteral("SELECT Texte FROM Page WHERE ID_BATCH = 1 AND Page_BATCH = 2")).toString(),
             QStringLiteral("à garder"));
}

void TstDataset::queryWithParameters()
{
    fill(40);
    Query q;
    q.setConnectionName(m_conn);
    q.setSql(QStringLiteral("select ID, Nom, Montant, Nom || ':x' as t from Batch where Statut = :st and ID > :min and ID < :min + 20 "
                            "order by ID desc"));
    // In MariaDB's default mode "||" is a logical OR, so the text is joined with concat there.
    if (mysql())
        q.setSql(QStringLiteral("select ID, Nom, Montant, concat(Nom, ':x') as t from Batch where Statut = :st and ID > :min "
                                "and ID < :min + 20 order by ID desc"));
    // Here a name used twice is listed once, unlike the list from parse_named_sql, and setParam
    // fills both places. The ":x" in quotes is not a parameter.
    QCOMPARE(q.paramNames(), (QStringList{"st", "min"}));
    q.setParam(QStringLiteral("ST"), 0);
    q.setParam(QStringLiteral("min"), 10);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QStringList got;
    for (q.first(); !q.eof(); q.next())
        got << q.fieldByName(QStringLiteral("ID")).asString();
    // Status 0 means multiples of 3, and the bounds leave IDs 11 to 29: 12, 15, 18, 21, 24 and 27,
    // in descending order.
    QCOMPARE(got, (QStringList{"27", "24", "21", "18", "15", "12"}));
    QVERIFY(q.locate(QStringLiteral("ID"), 18));
    // ID 18 is the fourth in this descending list, place 3.
    QCOMPARE(q.recNo(), 3);
    QVERIFY(q.fieldByName(QStringLiteral("t")).asString().endsWith(QLatin1String(":x")));
    QVERIFY(!q.edit());  // no update table: read-only
    QVERIFY(q.last());
    QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 12);
    // Values are kept across a new text and bound again.
    q.setSql(QStringLiteral("select count(*) as n from Batch where ID > :MIN"));
    QVERIFY(q.open());
    QCOMPARE(q.fieldByName(QStringLiteral("n")).asInteger(), 30);
    q.close();
    // A hostile value stays a value.
    q.setSql(QStringLiteral("select count(*) as n from Batch where Nom = :n"));
    q.setParam(QStringLiteral("n"), QStringLiteral("' OR 1=1 --"));
    QVERIFY(q.open());
    QCOMPARE(q.fieldByName(QStringLiteral("n")).asInteger(), 0);
    q.close();
    // A statement without rows is not opened; an error is reported.
    q.setSql(QStringLiteral("update Batch set Qte = 1 where ID = :n"));
    QVERIFY(!q.open());
    QVERIFY(!q.lastError().isEmpty());
    q.setSql(QStringLiteral("select * from NoSuchTable"));
    QVERIFY(!q.open());
    QVERIFY(q.lastSqlError().isValid());
    QVERIFY(!q.active());
    if (mysql()) {
        // A statement that is no SELECT but returns rows can be opened. The database name is
        // looked up without regard to case, because some servers store names in lower case.
        q.setSql(QStringLiteral("show databases"));
        QVERIFY2(q.open(), qPrintable(q.lastError()));
        QVERIFY(q.locate(QStringLiteral("Database"), m_mysqlDb, LocateCaseInsensitive));
    }
}

void TstDataset::queryExec()
{
    Query q;
    q.setConnectionName(m_conn);
    // One value fills two columns. Its quote would end the literal if the value were pasted into
    // the text instead of bound.
    q.setSql(QStringLiteral("insert into Batch (Nom, Code, Montant) values (:nom, :nom, :m)"));
    q.setParam(QStringLiteral("nom"), QStringLiteral("it's"));
    q.setParam(QStringLiteral("m"), 12.34);
    QVERIFY2(q.exec(), qPrintable(q.lastError()));
    QCOMPARE(q.rowsAffected(), 1);
    // The table was empty, so the first key is 1.
    QCOMPARE(q.lastInsertId().toInt(), 1);
    QVERIFY(!q.exec());  // the same code again: refused by the unique index
    QVERIFY(!q.lastError().isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from Batch where Code = ?"), {QStringLiteral("it's")}).toInt(), 1);
    q.setSql(QStringLiteral("update Batch set Qte = :q"));
    q.setParam(QStringLiteral("q"), 3);
    QVERIFY(q.exec());
    QCOMPARE(q.rowsAffected(), 1);
    q.setSql(QStringLiteral("delete from Batch where Nom = 'x'"));
    // A deletion that matches nothing is a success with 0 rows, not an error.
    QVERIFY(q.exec());
    QCOMPARE(q.rowsAffected(), 0);
}

void TstDataset::queryUpdateTable()
{
    fill(10);
    Query q;
    q.setConnectionName(m_conn);
    // The column "pages" is computed by a subquery and belongs to no table, so it can be read but
    // not stored.
    q.setSql(QStringLiteral("select b.ID, b.Nom, b.Qte, (select count(*) from Page p where p.ID_BATCH = b.ID) as pages "
                            "from Batch b where b.Statut = :s order by b.Nom"));
    q.setParam(QStringLiteral("s"), 1);
    // Makes the query editable: it names the table that receives the changes, and the ID among the
    // columns identifies the row.
    q.setUpdateTable(QStringLiteral("Batch"));
    QVERIFY(q.open());
    QCOMPARE(q.recordCount(), 4);  // IDs 1, 4, 7, 10
    // In order of name: ID 4 (NULL), ID 7 ("n09"), ID 10 ("n20"), ID 1 ("n37"). Place 1 is
    // therefore ID 7.
    QVERIFY(q.moveTo(1));
    const int id = q.fieldByName(QStringLiteral("ID")).asInteger();
    QVERIFY(q.edit());
    q.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("requête"));
    q.fieldByName(QStringLiteral("pages")).set(5);  // not a column of the table: not written
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    QCOMPARE(scalar(QStringLiteral("select Nom from Batch where ID = ?"), {id}).toString(), QStringLiteral("requête"));
    // "requête" would sort last, but a query keeps its rows where they are until it runs again.
    QCOMPARE(q.recNo(), 1);
    // insert() places the new row at the cursor, append() at the end.
    QVERIFY(q.insert());
    q.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("inséré"));
    QVERIFY(q.post());
    QCOMPARE(q.recNo(), 1);
    // The key and the default of Qte are read back after the insert, as with a table.
    QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 11);
    QCOMPARE(q.fieldByName(QStringLiteral("Qte")).asInteger(), 7);
    QVERIFY(q.append());
    q.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("ajouté"));
    QVERIFY(q.post());
    // Four rows from the query and two added make six, and the appended one is at place 5.
    QCOMPARE(q.recNo(), 5);
    QCOMPARE(q.recordCount(), 6);
    QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 12);
    QVERIFY(q.remove());
    QCOMPARE(q.recordCount(), 5);
    QCOMPARE(scalar(QStringLiteral("select count(*) from Batch where ID = 12")).toInt(), 0);
    // The removed row was the last, so the cursor falls back to the one before it and eof() is
    // true.
    QVERIFY(q.eof());
    // The query runs again on refresh (the new rows have another Statut) and
    // finds its record.
    QVERIFY(q.locate(QStringLiteral("ID"), 1));
    QVERIFY(q.refresh());
    // The row inserted with the default status 0 does not meet the condition, so it disappears
    // when the statement runs again.
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    QCOMPARE(q.recNo(), 2);  // NULL (4), "n20" (10), "n37" (1), "requête" (7)
}

void TstDataset::refreshKeepsRecord()
{
    fill(300);
    Table t;
    openTable(t);
    t.setOrderBy(QStringLiteral("ID DESC"));
    QVERIFY(t.open());
    QVERIFY(t.moveTo(250));
    const int id = t.fieldByName(QStringLiteral("ID")).asInteger();
    // In descending order, place 250 of 300 rows is ID 300 - 250 = 50.
    QCOMPARE(id, 50);
    QVERIFY(run(QStringLiteral("INSERT INTO Batch (Nom) VALUES ('a'), ('b')")));
    QVERIFY(run(QStringLiteral("UPDATE Batch SET Nom = 'vu' WHERE ID = 50")));
    // The dataset still shows the name it read earlier: changes made elsewhere appear with
    // refresh().
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString() == QLatin1String("vu"), false);
    QSignalSpy reset(&t, &Dataset::dataChanged);
    QVERIFY(t.refresh());
    // A single signal per refresh, so a view connected to it redraws once.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 50);
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("vu"));
    // IDs 301 and 302 now come before it, so the same record is at place 252.
    QCOMPARE(t.recNo(), 252);
    QCOMPARE(t.recordCount(), 302);
    // Its record deleted meanwhile: the same place.
    QVERIFY(run(QStringLiteral("DELETE FROM Batch WHERE ID = 50")));
    QVERIFY(t.refresh());
    QCOMPARE(t.recNo(), 252);
    // With ID 50 gone, place 252 of the descending order holds ID 49.
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 49);
}

void TstDataset::tableWithoutPrimaryKey()
{
    QVERIFY(run(QStringLiteral("INSERT INTO Journal (Ligne) VALUES ('un'), ('deux')")));
    Table t;
    openTable(t, QStringLiteral("Journal"));
    QVERIFY(t.open());
    QCOMPARE(t.recordCount(), 2);
    // No key means no way to address one row in an UPDATE or a DELETE, so edit() and remove() are
    // refused. Adding a row needs none.
    QVERIFY(!t.edit());
    QVERIFY(!t.lastError().isEmpty());
    QVERIFY(t.append());
    t.fieldByName(QStringLiteral("Ligne")).set(QStringLiteral("trois"));
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Journal")).toInt(), 3);
    QVERIFY(!t.remove());
    // A key given by the caller makes it editable.
    Table k;
    openTable(k, QStringLiteral("Journal"));
    // The caller vouches that the column identifies a row; nothing in the table itself says so.
    k.setPrimaryKey({QStringLiteral("Ligne")});
    QVERIFY(k.open());
    QVERIFY(k.locate(QStringLiteral("Ligne"), QStringLiteral("deux")));
    QVERIFY(k.edit());
    // Changes the key itself. The update has to look for the old value "deux", and the reread
    // after it for the new one.
    k.fieldByName(QStringLiteral("Ligne")).set(QStringLiteral("DEUX"));
    QVERIFY(k.post());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Ligne = 'DEUX'")).toInt(), 1);
    QCOMPARE(k.fieldByName(QStringLiteral("Ligne")).asString(), QStringLiteral("DEUX"));
    // A key column that the table does not have is reported when opening, not at the first write.
    k.setPrimaryKey({QStringLiteral("Nope")});
    QVERIFY(!k.open());
}

void TstDataset::readOnlyAndUnknownField()
{
    fill(2);
    Table t;
    openTable(t);
    // Blocks each way of writing, emptyTable() included, even though the table has a key.
    t.setReadOnly(true);
    QVERIFY(t.open());
    QVERIFY(!t.edit());
    QVERIFY(!t.append());
    QVERIFY(!t.remove());
    QVERIFY(!t.emptyTable());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 2);
    // An unknown name gives a Field that reads as NULL and empty, with an error on the dataset, so
    // reading through it does no harm.
    Field f = t.fieldByName(QStringLiteral("NoSuchField"));
    QVERIFY(!f.isValid());
    QVERIFY(!t.lastError().isEmpty());
    QVERIFY(f.isNull());
    QCOMPARE(f.asString(), QString());
    // Counted from 0 in the order of the columns, after ID, whatever the case of the name.
    QCOMPARE(t.fieldIndex(QStringLiteral("nom")), 1);
    QVERIFY(!t.locate(QStringLiteral("NoSuchField"), 1));

    Table missing;
    // A table that does not exist fails in open(), and the dataset stays closed.
    openTable(missing, QStringLiteral("NoSuchTable"));
    QVERIFY(!missing.open());
    QVERIFY(!missing.lastError().isEmpty());
    QVERIFY(!missing.active());

    Table closedConnection;
    // The connection is looked up by name when opening, so an unknown one gives an error there.
    closedConnection.setConnectionName(QStringLiteral("no-such-connection"));
    closedConnection.setTableName(QStringLiteral("Batch"));
    QVERIFY(!closedConnection.open());
    QVERIFY(!closedConnection.lastError().isEmpty());
}

// A table far larger than what is kept in memory: walked, counted, located and
// jumped through.
void TstDataset::largeTableWalk()
{
    if (mysql())
        QSKIP("the paging is the same on both kinds; the large fill is done on SQLite");
    const int n = 200000;
    db().transaction();
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO Page (ID_BATCH, Page_BATCH, Texte) VALUES (?, ?, ?)"));
        for (int i = 0; i < n; ++i) {
            // 200 batches of 1000 pages: row i has the key (1 + i / 1000, i % 1000), so the order
            // of the key is the order of insertion, and the text gives the place.
            q.addBindValue(1 + i / 1000);
            q.addBindValue(i % 1000);
            q.addBindValue(QStringLiteral("t%1").arg(i));
            QVERIFY(q.exec());
        }
    }
    db().commit();
    Table t;
    openTable(t, QStringLiteral("Page"));
    QVERIFY(t.open());
    QCOMPARE(t.recordCount(), n);
    int walked = 0;
    qint64 sum = 0;
    for (t.first(); !t.eof(); t.next()) {
        ++walked;
        sum += t.fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    }
    QCOMPARE(walked, n);
    // Each batch sums 0 to 999, which is 499500; 200 of them make 99900000. Together with the
    // count, this would show a row that was skipped while another was read twice.
    QCOMPARE(sum, qint64(n / 1000) * (999 * 1000 / 2));
    QVERIFY(t.last());
    QCOMPARE(t.fieldByName(QStringLiteral("Texte")).asString(), QStringLiteral("t%1").arg(n - 1));
    // A jump to a place far from both ends, then one step back to check the rows before it.
    QVERIFY(t.moveTo(123456));
    QCOMPARE(t.fieldByName(QStringLiteral("Texte")).asString(), QStringLiteral("t123456"));
    QVERIFY(t.prior());
    QCOMPARE(t.fieldByName(QStringLiteral("Texte")).asString(), QStringLiteral("t123455"));
    QVERIFY(t.locate({QStringLiteral("ID_BATCH"), QStringLiteral("Page_BATCH")}, {150, 7}));
    // 149 full batches come before batch 150: place 149007.
    QCOMPARE(t.recNo(), 149 * 1000 + 7);
}

// A text set into a date or date-time column is that date; a text that is no
// date is refused, the post that follows fails and nothing is written.
void TstDataset::datesSetAsText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("expected");  // invalid: refused
    // Expected values are date-times even for the date column; the test then takes the date part.
    const QDateTime d16 = QDate(2026, 12, 16).startOfDay();
    QTest::newRow("day first") << "Date_doc" << QVariant(QStringLiteral("16/12/2026")) << d16;
    QTest::newRow("day first with blanks") << "Date_doc" << QVariant(QStringLiteral(" 16/12/2026 ")) << d16;
    QTest::newRow("ISO") << "Date_doc" << QVariant(QStringLiteral("2026-12-16")) << d16;
    QTest::newRow("QDate") << "Date_doc" << QVariant(QDate(2026, 12, 16)) << d16;
    // A date-time goes into a date column if its hour is midnight, since nothing is lost.
    QTest::newRow("midnight date-time") << "Date_doc" << QVariant(d16) << d16;
    QTest::newRow("29 February of a leap year") << "Date_doc" << QVariant(QStringLiteral("29/02/2028"))
                                                << QDate(2028, 2, 29).startOfDay();
    // Day and month are in range on their own, but the date does not exist. It must not slide to 3
    // March.
    QTest::newRow("31 February") << "Date_doc" << QVariant(QStringLiteral("31/02/2026")) << QDateTime();
    QTest::newRow("month 13") << "Date_doc" << QVariant(QStringLiteral("16/13/2026")) << QDateTime();
    QTest::newRow("ISO 30 February") << "Date_doc" << QVariant(QStringLiteral("2026-02-30")) << QDateTime();
    QTest::newRow("word") << "Date_doc" << QVariant(QStringLiteral("demain")) << QDateTime();
    QTest::newRow("digits only") << "Date_doc" << QVariant(QStringLiteral("16122026")) << QDateTime();
    // The digits could be read as a date, but a number is not accepted for one.
    QTest::newRow("number") << "Date_doc" << QVariant(20261216) << QDateTime();
    // A date column has no place for the hour, so the text is refused instead of losing it.
    QTest::newRow("time in a date") << "Date_doc" << QVariant(QStringLiteral("16/12/2026 10:30:00")) << QDateTime();
    QTest::newRow("date-time day first") << "Date_import" << QVariant(QStringLiteral("16/12/2026 08:30:15"))
                                         << QDateTime(QDate(2026, 12, 16), QTime(8, 30, 15));
    QTest::newRow("date-time ISO") << "Date_import" << QVariant(QStringLiteral("2026-12-16 08:30:15"))
                                   << QDateTime(QDate(2026, 12, 16), QTime(8, 30, 15));
    // A date alone means midnight in a date-time column.
    QTest::newRow("date-time of a date") << "Date_import" << QVariant(QStringLiteral("16/12/2026")) << d16;
    QTest::newRow("date-time 25 h") << "Date_import" << QVariant(QStringLiteral("16/12/2026 25:00:00"))
                                    << QDateTime();
}

void TstDataset::datesSetAsText()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QDateTime, expected);
    QVERIFY(run(QStringLiteral("INSERT INTO Batch (Nom) VALUES ('a')")));
    Table t;
    openTable(t);
    QVERIFY(t.open());
    QVERIFY(t.edit());
    // A valid change made along with the date: after a refusal it must not be stored either.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("b"));
    t.fieldByName(column).set(value);
    if (!expected.isValid()) {
        // The error is raised by set() itself and names the column, so the caller can point to the
        // wrong field before any post.
        QVERIFY(t.lastError().contains(column));
        QVERIFY(!t.post());
        // post() fails on its own account and repeats the reason; nothing was sent to the
        // database.
        QVERIFY2(t.lastError().contains(QStringLiteral("date invalide")), qPrintable(t.lastError()));
        t.cancel();
        QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch")).toString(), QStringLiteral("a"));
        // The column was NULL before and still is: a refused date is not replaced by an empty or a
        // zero one.
        QVERIFY(scalar(QStringLiteral("SELECT %1 FROM Batch").arg(column)).isNull());
        return;
    }
    QVERIFY2(t.post(), qPrintable(t.lastError()));
    const Field f = t.fieldByName(column);
    if (column == QLatin1String("Date_doc")) {
        // The typed text does not stay a text: after the post the field holds a real date.
        QCOMPARE(f.value().typeId(), int(QMetaType::QDate));
        QCOMPARE(f.asDate(), expected.date());
        QCOMPARE(f.asString(), expected.date().toString(Qt::ISODate));
        // Searches with a bound date, so the stored form is also one that a comparison in SQL
        // finds.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Date_doc = ?"), {expected.date()}).toInt(), 1);
    } else {
        QCOMPARE(f.value().typeId(), int(QMetaType::QDateTime));
        QCOMPARE(f.asDateTime(), expected);
        QCOMPARE(f.asString(), expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    // What the database holds: a date on MariaDB, its ISO text on SQLite.
    const QVariant stored = scalar(QStringLiteral("SELECT %1 FROM Batch").arg(column));
    // The driver returns a date type from MariaDB and a text from SQLite, hence the different
    // comparisons.
    if (mysql())
        QCOMPARE(stored.toDateTime(), expected);
    else if (column == QLatin1String("Date_doc"))
        QCOMPARE(stored.toString(), expected.date().toString(Qt::ISODate));
    else
        QCOMPARE(stored.toString(), expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Dates read the same way on both kinds, through a table and through a
// query, and a date range with date parameters finds them.
void TstDataset::datesReadAlikeOnBothKinds()
{
    Table t;
    openTable(t);
    QVERIFY(t.open());
    // Both ends of February and the days just outside, so a bound that is off by one day changes
    // the count.
    const QDate dates[] = {QDate(2026, 1, 31), QDate(2026, 2, 1), QDate(2026, 2, 28), QDate(2026, 3, 1)};
    for (const QDate& d : dates) {
        QVERIFY(t.append());
        t.fieldByName(QStringLiteral("Date_doc")).set(d.toString(QStringLiteral("dd/MM/yyyy")));
        // One second before midnight: a shift of time zone on the way would probably change the
        // day and be noticed.
        t.fieldByName(QStringLiteral("Date_import")).set(QDateTime(d, QTime(23, 59, 59)));
        QVERIFY2(t.post(), qPrintable(t.lastError()));
    }
    QVERIFY(t.append());
    QVERIFY(t.post());  // no date
    Query q;
    q.setConnectionName(m_conn);
    q.setSql(QStringLiteral("SELECT * FROM Batch WHERE Date_doc BETWEEN :a AND :b ORDER BY Date_doc"));
    q.setParam(QStringLiteral("a"), QDate(2026, 2, 1));
    q.setParam(QStringLiteral("b"), QDate(2026, 2, 28));
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    // BETWEEN includes both ends: 1 and 28 February.
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.fieldByName(QStringLiteral("Date_doc")).value().typeId(), int(QMetaType::QDate));
    QCOMPARE(q.fieldByName(QStringLiteral("Date_doc")).asDate(), QDate(2026, 2, 1));
    QCOMPARE(q.fieldByName(QStringLiteral("Date_doc")).asString(), QStringLiteral("2026-02-01"));
    QCOMPARE(q.fieldByName(QStringLiteral("Date_doc")).asDateTime(), QDate(2026, 2, 1).startOfDay());
    QCOMPARE(q.fieldByName(QStringLiteral("Date_import")).value().typeId(), int(QMetaType::QDateTime));
    QCOMPARE(q.fieldByName(QStringLiteral("Date_import")).asDateTime(), QDateTime(QDate(2026, 2, 1), QTime(23, 59, 59)));
    QVERIFY(q.next());
    QCOMPARE(q.fieldByName(QStringLiteral("Date_doc")).asDate(), QDate(2026, 2, 28));
    // A date-time parameter against a date-time column.
    q.setSql(QStringLiteral("SELECT ID FROM Batch WHERE Date_import >= :d"));
    q.setParam(QStringLiteral("d"), QDateTime(QDate(2026, 2, 28), QTime(12, 0)));
    QVERIFY(q.open());
    // The evening of 28 February and that of 1 March; the bound is at noon.
    QCOMPARE(q.recordCount(), 2);
    // The row without a date reads NULL, empty and invalid on both kinds.
    QVERIFY(t.last());
    const Field f = t.fieldByName(QStringLiteral("Date_doc"));
    QVERIFY(f.isNull());
    QCOMPARE(f.asString(), QString());
    QVERIFY(!f.asDate().isValid());
    // The field still knows its type from the column, although its value is NULL.
    QCOMPARE(f.type(), QMetaType::QDate);
    // The located row by its date, given as a date.
    QVERIFY(t.locate(QStringLiteral("Date_doc"), QDate(2026, 2, 28)));
    QCOMPARE(t.fieldByName(QStringLiteral("Date_import")).asDateTime(), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
}

// A value that cannot be set never vanishes: the set is an error and the
// post that follows fails, writing nothing.
void TstDataset::refusedWritesFailThePost_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("set in browse") << "browse";
    QTest::newRow("clear in browse") << "clear browse";
    QTest::newRow("unknown field in edit") << "unknown edit";
    QTest::newRow("unknown field in insert") << "unknown insert";
    QTest::newRow("invalid date in insert") << "date insert";
}

void TstDataset::refusedWritesFailThePost()
{
    // The words of "how" drive the test: its end says insert or edit, its beginning says which
    // refusal is provoked.
    QFETCH(QString, how);
    QVERIFY(run(QStringLiteral("INSERT INTO Batch (Nom, Code) VALUES ('avant', 'K1')")));
    Table t;
    openTable(t);
    QVERIFY(t.open());
    const bool inserting = how.endsWith(QLatin1String("insert"));
    if (how == QLatin1String("browse")) {
        t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("perdu"));
        QVERIFY2(t.lastError().contains(QStringLiteral("Nom")), qPrintable(t.lastError()));
        // The value shown is still the stored one, so nothing pretends that the set worked.
        QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("avant"));
    } else if (how == QLatin1String("clear browse")) {
        t.fieldByName(QStringLiteral("Nom")).clear();
    } else {
        QVERIFY(inserting ? t.append() : t.edit());
        // An accepted change next to the refused one, so there is something the post could wrongly
        // write on its own.
        t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("après"));
        if (how.startsWith(QLatin1String("unknown"))) {
            t.fieldByName(QStringLiteral("Nom_inconnu")).set(QStringLiteral("perdu"));
            QVERIFY2(t.lastError().contains(QStringLiteral("Nom_inconnu")), qPrintable(t.lastError()));
        } else {
            t.fieldByName(QStringLiteral("Date_doc")).set(QStringLiteral("32/01/2026"));
        }
    }
    const QString why = t.lastError();
    QVERIFY(!why.isEmpty());
    // Fails even in browse, where no record is pending. A program that forgot edit() learns that
    // its value went nowhere.
    QVERIFY(!t.post());
    // The first reason is kept, so the message names the value that was refused and not some later
    // consequence.
    QCOMPARE(t.lastError(), why);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch")).toString(), QStringLiteral("avant"));
    if (how.contains(QLatin1String("browse"))) {
        QCOMPARE(t.state(), DatasetState::Browse);
    } else {
        // The record stays in edit with what was accepted; once the failure
        // has been reported, posting again writes it.
        QCOMPARE(t.state(), inserting ? DatasetState::Insert : DatasetState::Edit);
        QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("après"));
        QVERIFY2(t.post(), qPrintable(t.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom = 'après'")).toInt(), 1);
    }
    // A cancel forgets a refused set: the next edit posts normally.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("encore perdu"));
    // The refusal is remembered until a post reports it or a cancel drops it; if it stayed, the
    // edit below would fail for a value set earlier.
    t.cancel();
    QVERIFY(t.first());
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Qte")).set(9);
    QVERIFY2(t.post(), qPrintable(t.lastError()));
}

// A text of several statements run by a query runs them all, in one
// transaction: a failing statement undoes the ones before it.
void TstDataset::scriptTextRunsAllOrNothing()
{
    Query q;
    q.setConnectionName(m_conn);
    q.setSql(QStringLiteral("INSERT INTO Batch (Nom, Code) VALUES ('un', 'C1');\n"
                            "-- the second one names its value\n"
                            "INSERT INTO Batch (Nom, Code) VALUES (:nom, 'C2');\n"
                            "UPDATE Batch SET Qte = 3 WHERE Code = 'C1';"));
    // The semicolon is inside a bound value, so it must not be taken for the end of a statement.
    q.setParam(QStringLiteral("nom"), QStringLiteral("deux; toujours"));
    QVERIFY2(q.exec(), qPrintable(q.lastError()));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE Code = 'C2'")).toString(), QStringLiteral("deux; toujours"));
    QCOMPARE(scalar(QStringLiteral("SELECT Qte FROM Batch WHERE Code = 'C1'")).toInt(), 3);
    // The total for the whole text: two inserts and an update of one row.
    QCOMPARE(q.rowsAffected(), 3);

    // The third statement breaks the unique code: nothing of the text stays.
    q.setSql(QStringLiteral("UPDATE Batch SET Nom = 'changé';\n"
                            "INSERT INTO Batch (Nom, Code) VALUES ('trois', 'C3');\n"
                            "INSERT INTO Batch (Nom, Code) VALUES ('double', 'C1')"));
    // The first two statements succeed before the third is refused, so there is something to undo:
    // a renaming of all the rows and a new one.
    QVERIFY(!q.exec());
    QVERIFY(!q.lastError().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom = 'changé'")).toInt(), 0);
    // The connection is usable afterwards, outside any transaction.
    QVERIFY(run(QStringLiteral("INSERT INTO Batch (Nom, Code) VALUES ('après', 'C4')")));
    // A transaction can be opened, so the failed script left none behind.
    QVERIFY(db().transaction());
    QVERIFY(db().commit());
}

// A list of bound statements runs all or nothing; inside a transaction of
// the caller it undoes only its own statements, and the caller decides.
void TstDataset::boundStatementsAllOrNothing()
{
    Query q;
    q.setConnectionName(m_conn);
    const QString insert = QStringLiteral("INSERT INTO Batch (Nom, Code, Date_doc) VALUES (:nom, :code, :d)");
    QList<BoundStatement> lot;
    // The names match whatever their case ("CODE" for :code), the quote in "a'b" is bound, and an
    // empty QVariant gives a NULL date.
    lot << BoundStatement{insert, {{"nom", "a'b"}, {"CODE", "L1"}, {"d", QDate(2026, 12, 16)}}}
        << BoundStatement{insert, {{"nom", "c"}, {"code", "L2"}, {"d", QVariant()}}};
    QVERIFY2(q.execAll(lot), qPrintable(q.lastError()));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE Date_doc = ?"), {QDate(2026, 12, 16)}).toString(),
             QStringLiteral("a'b"));

    QList<BoundStatement> casse = lot;
    casse[0].params[QStringLiteral("code")] = QStringLiteral("L3");  // new
    casse[1].params[QStringLiteral("code")] = QStringLiteral("L1");  // taken
    // L3 is inserted first and L1 is then refused by the unique code, so the count stays at 2 only
    // if the first insert is undone as well.
    QVERIFY(!q.execAll(casse));
    QVERIFY(!q.lastError().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 2);

    // Inside the caller's transaction.
    QVERIFY(db().transaction());
    QVERIFY(run(QStringLiteral("INSERT INTO Batch (Nom, Code) VALUES ('appelant', 'A1')")));
    QVERIFY(!q.execAll(casse));
    // The failed list took back L3 but not A1: rolling back the whole transaction would also have
    // removed the caller's own row.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Code = 'L3'")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Code = 'A1'")).toInt(), 1);
    QList<BoundStatement> bon{BoundStatement{insert, {{"nom", "d"}, {"code", "L5"}, {"d", QDate(2026, 1, 2)}}}};
    QVERIFY2(q.execAll(bon), qPrintable(q.lastError()));
    // The list that succeeded did not commit: the caller's rollback takes away both A1 and L5,
    // which leaves the first two rows.
    QVERIFY(db().rollback());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 2);
}

// Texts compare exactly on both kinds (binary collation on MariaDB): keys
// that differ by case or accents are distinct rows, and such texts read as
// texts (the driver gives them as bytes), through tables and queries, while a
// blob stays bytes.
void TstDataset::exactTextsReadAsTexts()
{
    // This table is not among those made by init, so one left on the MariaDB server by an
    // interrupted run has to go first.
    QVERIFY(run(QStringLiteral("DROP TABLE IF EXISTS Carte")));
    // The binary collation is what keeps "SG" and "sg" apart on MariaDB. SQLite compares texts
    // exactly by default and needs nothing more.
    QVERIFY2(run(mysql() ? QStringLiteral("CREATE TABLE Carte (Identification VARCHAR(20) NOT NULL PRIMARY KEY, "
                                          "Nom VARCHAR(60) UNIQUE, Note TEXT, Apercu BLOB) ENGINE=InnoDB "
                                          "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin")
                         : QStringLiteral("CREATE TABLE Carte (Identification VARCHAR(20) NOT NULL PRIMARY KEY, "
                                          "Nom VARCHAR(60) UNIQUE, Note TEXT, Apercu BLOB)")),
             qPrintable(m_err));
    Table t;
    openTable(t, QStringLiteral("Carte"));
    QVERIFY(t.open());
    // Keys that differ by case alone, and names that differ by case or accents. A collation that
    // ignores case would refuse the second row as a duplicate.
    const QString cartes[][2] = {{QStringLiteral("SG"), QStringLiteral("Société Générale")},
                                 {QStringLiteral("sg"), QStringLiteral("SOCIETE GENERALE")},
                                 {QStringLiteral("Sg"), QStringLiteral("société générale")}};
    for (const auto& c : cartes) {
        QVERIFY(t.append());
        t.fieldByName(QStringLiteral("Identification")).set(c[0]);
        t.fieldByName(QStringLiteral("Nom")).set(c[1]);
        t.fieldByName(QStringLiteral("Note")).set(c[1] + QStringLiteral(" – note"));
        // FF D8 00 is no valid UTF-8 text and ends with a zero, so converting it to text and back
        // would change it.
        t.fieldByName(QStringLiteral("Apercu")).set(QByteArray("\xFF\xD8\x00", 3));
        QVERIFY2(t.post(), qPrintable(t.lastError()));
    }
    QCOMPARE(t.recordCount(), 3);
    // The search is exact too: it must stop on "sg" and pass over "SG" and "Sg".
    QVERIFY(t.locate(QStringLiteral("Identification"), QStringLiteral("sg")));
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).value().typeId(), int(QMetaType::QString));
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("SOCIETE GENERALE"));
    QCOMPARE(t.fieldByName(QStringLiteral("Note")).value().typeId(), int(QMetaType::QString));
    QCOMPARE(t.fieldByName(QStringLiteral("Apercu")).value().toByteArray(), QByteArray("\xFF\xD8\x00", 3));
    // The same name again is refused.
    QVERIFY(t.append());
    t.fieldByName(QStringLiteral("Identification")).set(QStringLiteral("autre"));
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("Société Générale"));
    // Identical to the character, so the unique index refuses it; only exact equality counts as
    // the same name.
    QVERIFY(!t.post());
    t.cancel();

    Query q;
    q.setConnectionName(m_conn);
    // Covers an alias, a computed text and plain columns, because the result must be told apart as
    // text or bytes column by column, without the help of a table definition.
    q.setSql(QStringLiteral("SELECT c.Nom AS n, CONCAT(c.Identification, '/') AS k, c.Apercu, c.Note FROM Carte c "
                            "WHERE c.Identification = :i"));
    // SQLite joins texts with "||", which this test does not use on MariaDB.
    if (!mysql())
        q.setSql(QStringLiteral("SELECT c.Nom AS n, c.Identification || '/' AS k, c.Apercu, c.Note FROM Carte c "
                                "WHERE c.Identification = :i"));
    q.setParam(QStringLiteral("i"), QStringLiteral("Sg"));
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName(QStringLiteral("n")).value().typeId(), int(QMetaType::QString));
    QCOMPARE(q.fieldByName(QStringLiteral("n")).value().toString(), QStringLiteral("société générale"));
    QCOMPARE(q.fieldByName(QStringLiteral("k")).value().toString(), QStringLiteral("Sg/"));
    QCOMPARE(q.fieldByName(QStringLiteral("Note")).value().typeId(), int(QMetaType::QString));
    // Checks the type and not just the content: the blob must stay a byte array while the texts
    // around it are converted.
    QCOMPARE(q.fieldByName(QStringLiteral("Apercu")).value().typeId(), int(QMetaType::QByteArray));
    QVERIFY(run(QStringLiteral("DROP TABLE Carte")));
}

// The same test program serves both kinds of database; it needs no display.
QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
