// The grid model over tables of a real SQLite file, driven through a
// QTableView as a user would.
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include "dataset.h"
#include "gridmodel.h"

// Checks that DatasetModel keeps a grid, its dataset and the database in agreement. A test fills
// Batch in a new SQLite file, opens a Table on it, puts a model on top and then acts through the
// model, a QTableView or the dataset itself. The outcome is read from the model, from the
// dataset's state and signals, and by separate SQL queries that bypass both. init and cleanup give
// each test its own connection; tables, models and views are locals, so they are gone before
// cleanup drops that connection.
class TstGridModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_conn;
    // Raised by init before each test function and data row. The temporary folder is shared by the
    // whole run, so this number keeps the connection and file names apart.
    int m_serial = 0;

    // Looked up by name at each use and not kept as a member, because a stored handle would still
    // hold the connection when cleanup removes it. The false means a closed connection is not
    // reopened.
    QSqlDatabase db() const { return QSqlDatabase::database(m_conn, false); }

    // Reads one value straight from the database, past the dataset and the model. A failed query
    // and an empty result both give an invalid QVariant, so tests that care about NULL ask for it
    // in the SQL.
    QVariant scalar(const QString& sql, const QVariantList& vals = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant& v : vals)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    // The file is new, so row i gets ID i and every expected value can be computed from it: for i
    // = 4 the row is nom000004, Statut 1, Montant 5, Code C4. The zero padding makes the text
    // order equal to the numeric order. One transaction for all rows keeps the large fill fast.
    void fill(int n)
    {
        db().transaction();
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO Batch (Nom, Statut, Montant, Code) VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= n; ++i) {
            q.addBindValue(QStringLiteral("nom%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(i % 3);
            q.addBindValue(i * 1.25);
            q.addBindValue(QStringLiteral("C%1").arg(i));
            QVERIFY(q.exec());
        }
        db().commit();
    }

    // Leaves the table closed, so that a test can still add hooks, calculated fields or the
    // read-only flag before opening it.
    void setUp(Table& t, const QString& table = QStringLiteral("Batch"))
    {
        t.setConnectionName(m_conn);
        t.setTableName(table);
    }

    // Opens `t` on the Batch table, in `order` when one is given.
    bool openBatch(Table& t, const QString& order = QString())
    {
        setUp(t);
        if (!order.isEmpty())
            t.setOrderBy(order);
        return t.open();
    }

    // Shows `m` in `view` at the given size; false when it never showed.
    static bool showGrid(QTableView& view, QAbstractItemModel& m, int width = 600, int height = 400)
    {
        view.setModel(&m);
        view.resize(width, height);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    // Types like a keyboard, accented letters included.
    static void typeText(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            // keyClick takes a plain char, which cannot carry an accented letter. Such a letter is
            // sent as a key event with its text and no known key code.
            if (c.unicode() < 128)
                QTest::keyClick(w, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    static QLineEdit* editorOf(QTableView& view)
    {
        const auto editors = view.viewport()->findChildren<QLineEdit*>();
        // An editor that was closed may remain a child of the viewport until the event loop
        // deletes it, so only a visible one counts. The result is null when no cell is being
        // edited.
        for (QLineEdit* e : editors)
            if (e->isVisible())
                return e;
        return nullptr;
    }

private slots:
    void init();
    void cleanup();

    void showsRecordsWithoutMovingCursor();
    void chosenColumnsAndCaptions();
    void editCellThroughView();
    void refusedEditRestoresCell_data();
    void refusedEditRestoresCell();
    void editJoinsPendingCodeEdit();
    void followsDataset();
    void controlsDisabled();
    void styleHook();
    void editableFlags();
    void viewAndCursorFollowEachOther();
    void largeTableScrolled();
};

void TstGridModel::init()
{
    m_conn = QStringLiteral("tst_gridmodel_%1").arg(++m_serial);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    d.setDatabaseName(m_tmp.filePath(QStringLiteral("grid%1.db").arg(m_serial)));
    QVERIFY(d.open());
    QSqlQuery q(d);
    // Each constraint serves a test: Code must be unique and Statut not NULL, so that the database
    // itself can refuse a post. fill leaves Apercu and Date_doc out, so they start as NULL.
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE Batch (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nom VARCHAR(20), "
                                  "Montant DECIMAL(15,2), Statut INTEGER NOT NULL DEFAULT 0, Code VARCHAR(10) UNIQUE, "
                                  "Apercu BLOB, Date_doc DATE)")));
    // The detail table of the master and detail test, with a key made of two columns.
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE Page (ID_BATCH INTEGER NOT NULL, Page_BATCH INTEGER NOT NULL, "
                                  "Texte VARCHAR(50), PRIMARY KEY (ID_BATCH, Page_BATCH))")));
}

void TstGridModel::cleanup()
{
    // The handle is a temporary that is gone at the end of the line, so nothing here still refers
    // to the connection when it is removed.
    QSqlDatabase::database(m_conn, false).close();
    QSqlDatabase::removeDatabase(m_conn);
}

void TstGridModel::showsRecordsWithoutMovingCursor()
{
    // With 450 rows in descending order, row r shows ID 450 - r. The cursor is put on row 10,
    // which is ID 440, to see whether reading other rows moves it.
    fill(450);
    Table t;
    QVERIFY(openBatch(t, QStringLiteral("Nom DESC")));
    QVERIFY(t.moveTo(10));
    DatasetModel m(&t);
    // The tester listens to the model for the whole test and reports any breach of the item model
    // rules as a test failure.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m.rowCount(), 450);
    QCOMPARE(m.columnCount(), 7);
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nom"));
    // The rows are read out of order on purpose: neighbours, the last row, then jumps back. A
    // model that only copes with reading forward would show a wrong record here.
    for (int row : {0, 1, 199, 200, 201, 449, 300, 5}) {
        QCOMPARE(m.data(m.index(row, 1)).toString(), QStringLiteral("nom%1").arg(450 - row, 6, 10, QLatin1Char('0')));
        QCOMPARE(m.data(m.index(row, 0), Qt::EditRole).toInt(), 450 - row);
    }
    QCOMPARE(m.data(m.index(0, 5)), QVariant());  // a NULL shows nothing
    QCOMPARE(t.recNo(), 10);
    // The record number alone could be right while the fields belong to another row, so the
    // current record's own ID is checked as well.
    QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 440);
    // Row 450 is one past the end, so index returns an invalid index, for which data must give
    // nothing.
    QCOMPARE(m.data(m.index(450, 0)), QVariant());
}

void TstGridModel::chosenColumnsAndCaptions()
{
    fill(3);
    Table t;
    QVERIFY(openBatch(t));
    DatasetModel m(&t);
    // Three cases: an exact name, a name in another case, and one the table does not have. There
    // are only two captions, so the third header falls back on the column name.
    m.setColumns({QStringLiteral("Code"), QStringLiteral("nom"), QStringLiteral("Absent")},
                 {QStringLiteral("Code"), QStringLiteral("Raison sociale")});
    QCOMPARE(m.columnCount(), 3);
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Raison sociale"));
    QCOMPARE(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Absent"));
    QCOMPARE(m.data(m.index(1, 0)).toString(), QStringLiteral("C2"));
    QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("nom000002"));
    // An unknown field keeps its place in the grid and shows nothing, so the columns after it
    // would not shift.
    QCOMPARE(m.data(m.index(1, 2)), QVariant());
    QCOMPARE(m.columnOfField(QStringLiteral("NOM")), 1);
    QCOMPARE(m.fieldOfColumn(0), t.fieldIndex(QStringLiteral("Code")));
    // The names come back in the table's own spelling, "Nom" for the requested "nom", with an
    // empty one for the unknown field.
    QCOMPARE(m.columns(), (QStringList{"Code", "Nom", QString()}));
    // The chosen columns stay while the dataset is closed.
    t.close();
    QCOMPARE(m.columnCount(), 3);
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Raison sociale"));
}

void TstGridModel::editCellThroughView()
{
    fill(250);
    Table t;
    QVERIFY(openBatch(t, QStringLiteral("Nom")));
    DatasetModel m(&t);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    QVERIFY(showGrid(view, m));

    // In the order of Nom, row 3 is ID 4. The column is looked up by field name, so the test does
    // not depend on the column order.
    const QModelIndex cell = m.index(3, m.columnOfField(QStringLiteral("Nom")));
    view.setCurrentIndex(cell);
    view.edit(cell);
    QLineEdit* editor = editorOf(view);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("nom000004"));
    // Selecting everything makes the typed text replace the old name instead of being added to it.
    editor->selectAll();
    typeText(editor, QStringLiteral("zzz Société"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on Return through a queued call, so the database is polled until the
    // new value arrives.
    QTRY_COMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 4")).toString(), QStringLiteral("zzz Société"));
    QCOMPARE(t.state(), DatasetState::Browse);
    // The row went to the end of the order, and the grid says so.
    QCOMPARE(t.recNo(), 249);
    // "zzz" sorts after every "nom", so ID 4 goes from row 3 to the last of the 250 rows, 249. The
    // rows in between move up by one, which puts ID 5 on row 3.
    QCOMPARE(m.data(m.index(249, 0)).toInt(), 4);
    QCOMPARE(m.data(m.index(249, 1)).toString(), QStringLiteral("zzz Société"));
    QCOMPARE(m.data(m.index(3, 0)).toInt(), 5);

    // A number typed in a cell.
    QVERIFY(m.setData(m.index(0, m.columnOfField(QStringLiteral("Montant"))), QStringLiteral("12.5")));
    QCOMPARE(scalar(QStringLiteral("SELECT Montant FROM Batch WHERE ID = 1")).toDouble(), 12.5);
    // An emptied numeric cell becomes NULL, an emptied text cell an empty text.
    QVERIFY(m.setData(m.index(0, m.columnOfField(QStringLiteral("Montant"))), QString()));
    QVERIFY(scalar(QStringLiteral("SELECT Montant IS NULL FROM Batch WHERE ID = 1")).toBool());
    QVERIFY(m.setData(m.index(0, m.columnOfField(QStringLiteral("Code"))), QString()));
    QCOMPARE(scalar(QStringLiteral("SELECT Code FROM Batch WHERE ID = 1")).toString(), QString(""));
    // A null QString equals an empty one, so the comparison above would pass for a NULL too. Only
    // the question in SQL shows that an empty text was stored.
    QVERIFY(!scalar(QStringLiteral("SELECT Code IS NULL FROM Batch WHERE ID = 1")).toBool());

    // A date typed day first in a date cell is stored as that date and shown
    // as a date; an emptied date cell is NULL.
    const QModelIndex date = m.index(0, m.columnOfField(QStringLiteral("Date_doc")));
    // Since 16 cannot be a month, this only works when the day is read first. The database
    // receives the ISO form 2026-12-16.
    QVERIFY(m.setData(date, QStringLiteral("16/12/2026")));
    QCOMPARE(scalar(QStringLiteral("SELECT Date_doc FROM Batch WHERE ID = 1")).toString(), QStringLiteral("2026-12-16"));
    QCOMPARE(m.data(date, Qt::EditRole).toDate(), QDate(2026, 12, 16));
    QVERIFY(m.setData(date, QString()));
    QVERIFY(scalar(QStringLiteral("SELECT Date_doc IS NULL FROM Batch WHERE ID = 1")).toBool());
}

void TstGridModel::refusedEditRestoresCell_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("refused by beforePost") << "Nom" << QVariant(QString(""));
    // C1 belongs to the first row while the test edits the third, so the UNIQUE constraint rejects
    // it.
    QTest::newRow("refused by the database (unique)") << "Code" << QVariant("C1");
    // An emptied numeric cell is stored as NULL, which Statut does not allow.
    QTest::newRow("refused by the database (NOT NULL)") << "Statut" << QVariant(QString(""));
    // February has no 31st, so the text cannot be turned into a date.
    QTest::newRow("refused: no date") << "Date_doc" << QVariant(QStringLiteral("31/02/2026"));
}

void TstGridModel::refusedEditRestoresCell()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    fill(5);
    Table t;
    setUp(t);
    // abort refuses the post with this message, which has to reach the user unchanged through
    // postFailed. The other data rows keep a name and pass this check.
    t.beforePost = [](Dataset& ds) {
        if (ds.fieldByName(QStringLiteral("Nom")).asString().isEmpty())
            ds.abort(QStringLiteral("Nom obligatoire"));
    };
    QVERIFY(t.open());
    DatasetModel m(&t);
    QSignalSpy failed(&m, &DatasetModel::postFailed);
    const QModelIndex cell = m.index(2, m.columnOfField(field));
    const QVariant before = m.data(cell);
    QVERIFY(!m.setData(cell, value));
    // Exactly one signal per refusal, or the user would see the same error several times.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.first().first().toString().isEmpty());
    if (field == QLatin1String("Nom"))
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Nom obligatoire"));
    // setData started this edit itself, so on failure it also cancels it; the row must not stay
    // half edited.
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(m.data(cell), before);
    const QVariant stored = scalar(QStringLiteral("SELECT %1 FROM Batch WHERE ID = 3").arg(field));
    // Date_doc was NULL before the attempt. Two null variants can differ in type and then compare
    // as unequal, so that case is checked with isNull.
    if (before.isNull())
        QVERIFY(stored.isNull());
    else
        QCOMPARE(stored, before);
    // The grid still works afterwards.
    QVERIFY(m.setData(m.index(1, m.columnOfField(QStringLiteral("Nom"))), QStringLiteral("ok")));
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 2")).toString(), QStringLiteral("ok"));
}

void TstGridModel::editJoinsPendingCodeEdit()
{
    fill(5);
    Table t;
    QVERIFY(openBatch(t));
    DatasetModel m(&t);
    QVERIFY(t.moveTo(1));
    // The edit is started by code and not by the grid. That decides later who has to clean up when
    // a post fails.
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Code")).set(QStringLiteral("X2"));
    // The grid shows the edit buffer of the current record.
    QCOMPARE(m.data(m.index(1, m.columnOfField(QStringLiteral("Code")))).toString(), QStringLiteral("X2"));
    // The cell is in the row already being edited, so its value joins the open edit and one post
    // stores both. The query then finds the code set before as well as the name typed here.
    QVERIFY(m.setData(m.index(1, m.columnOfField(QStringLiteral("Nom"))), QStringLiteral("avec code")));
    QCOMPARE(scalar(QStringLiteral("SELECT Code || '/' || Nom FROM Batch WHERE ID = 2")).toString(),
             QStringLiteral("X2/avec code"));
    // A refused post of a code-started edit is left pending for the code.
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Code")).set(QStringLiteral("C1"));
    QVERIFY(!m.setData(m.index(1, m.columnOfField(QStringLiteral("Nom"))), QStringLiteral("doublon")));
    // Unlike an edit that setData opened, this one is not cancelled: the dataset stays in Edit
    // with both values in its buffer, and the code that began it can correct or cancel it.
    QCOMPARE(t.state(), DatasetState::Edit);
    QCOMPARE(t.fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("doublon"));
    t.cancel();
    // Editing another row posts the pending one first.
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("posté avant"));
    // Row 4 is another record, so the pending change on ID 2 must be posted before the cursor
    // moves. Both names are then found in the database.
    QVERIFY(m.setData(m.index(4, m.columnOfField(QStringLiteral("Nom"))), QStringLiteral("cinq")));
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 2")).toString(), QStringLiteral("posté avant"));
    QCOMPARE(scalar(QStringLiteral("SELECT Nom FROM Batch WHERE ID = 5")).toString(), QStringLiteral("cinq"));
}

void TstGridModel::followsDataset()
{
    fill(300);
    Table t;
    QVERIFY(openBatch(t, QStringLiteral("Nom")));
    DatasetModel m(&t);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The spies show which signal each change causes. A single change must not reset the model,
    // because a view loses its selection and current cell on a reset.
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);

    // A post in place.
    QVERIFY(t.moveTo(7));
    QVERIFY(t.edit());
    t.fieldByName(QStringLiteral("Montant")).set(99.99);
    QVERIFY(changed.count() >= 1);  // the typed value shows at once
    QCOMPARE(m.data(m.index(7, 2)).toDouble(), 99.99);
    // Cleared so that the next check sees only the signals of the post, not those of typing the
    // value.
    changed.clear();
    QVERIFY(t.post());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 7);
    QCOMPARE(reset.count(), 0);

    // A post that moves the row.
    QVERIFY(t.edit());
    // "nom000200b" sorts just after "nom000200". That name was on row 199 and moves up to 198 when
    // ID 8 leaves row 7, so ID 8 arrives on row 199 and ID 9 takes row 7.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("nom000200b"));
    QVERIFY(t.post());
    QCOMPARE(moved.count(), 1);
    QCOMPARE(t.recNo(), 199);
    QCOMPARE(m.data(m.index(199, 0)).toInt(), 8);
    QCOMPARE(m.data(m.index(7, 0)).toInt(), 9);

    // Insert and remove.
    QVERIFY(t.append());
    // The blank after "a" and the letter itself sort before "nom", so the new record lands on row
    // 0 although it was appended. Argument 1 of rowsInserted is the first inserted row.
    t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("a en tête"));
    QVERIFY(t.post());
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.last().at(1).toInt(), 0);
    QCOMPARE(m.rowCount(), 301);
    QCOMPARE(m.data(m.index(0, 1)).toString(), QStringLiteral("a en tête"));
    QVERIFY(t.moveTo(150));
    // Remembered before the removal, so that the test can tell that row 150 now shows a different
    // record.
    const int gone = t.fieldByName(QStringLiteral("ID")).asInteger();
    QVERIFY(t.remove());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.last().at(1).toInt(), 150);
    QCOMPARE(m.rowCount(), 300);
    QVERIFY(m.data(m.index(150, 0)).toInt() != gone);
    QCOMPARE(reset.count(), 0);

    // A post that takes the row out of the filter.
    t.setFilter(QStringLiteral("Statut = 1"));
    // A new filter can change all rows at once, so it is announced as one reset and not as many
    // removals.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m.rowCount(), t.recordCount());
    const int rows = m.rowCount();
    QVERIFY(t.moveTo(4));
    QVERIFY(t.edit());
    // The record no longer meets "Statut = 1" once posted. For the grid that is a removal, the
    // second one counted, even though the record remains in the table.
    t.fieldByName(QStringLiteral("Statut")).set(0);
    QVERIFY(t.post());
    QCOMPARE(removed.count(), 2);
    QCOMPARE(m.rowCount(), rows - 1);

    // Refresh and close reset the grid.
    QVERIFY(t.refresh());
    QCOMPARE(reset.count(), 2);
    t.close();
    QCOMPARE(reset.count(), 3);
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(t.open());
    // The filter survives closing and reopening, so the count is the filtered one without the row
    // that left it.
    QCOMPARE(m.rowCount(), rows - 1);
}

void TstGridModel::controlsDisabled()
{
    fill(20);
    Table t;
    QVERIFY(openBatch(t));
    DatasetModel m(&t);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    t.disableControls();
    // Called twice on purpose: the calls are counted, and the grid must stay quiet until
    // enableControls has been called as often.
    t.disableControls();
    // There is no post in the loop. Moving to the next record posts the pending edit, the last one
    // included, as the count of 20 at the end shows.
    for (t.first(); !t.eof(); t.next()) {
        QVERIFY(t.edit());
        t.fieldByName(QStringLiteral("Statut")).set(9);
    }
    QVERIFY(t.append());
    QVERIFY(t.post());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    // The dataset has 21 records by now, but the model keeps the count its views know until it can
    // announce the change.
    QCOMPARE(m.rowCount(), 20);
    t.enableControls();
    // One call is still outstanding, so nothing is announced yet. The second one brings a single
    // reset that covers all the edits and the insertion.
    QCOMPARE(reset.count(), 0);
    t.enableControls();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m.rowCount(), 21);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Statut = 9")).toInt(), 20);
}

void TstGridModel::styleHook()
{
    fill(6);
    Table t;
    QVERIFY(openBatch(t));
    DatasetModel m(&t);
    const QBrush pending(QColor(255, 230, 200));
    QFont bold;
    bold.setBold(true);
    // The hook is asked for each role, and an invalid QVariant means that the model answers as
    // usual. It can read other fields of the same row through value, so Statut colours the whole
    // row. It captures locals by reference, which must outlive its use.
    m.style = [&](int row, int col, int role) -> QVariant {
        if (role == Qt::BackgroundRole && m.value(row, QStringLiteral("Statut")).toInt() == 1)
            return pending;
        if (role == Qt::FontRole && col == 1)
            return bold;
        if (role == Qt::DisplayRole && col == 2)
            return QStringLiteral("%1 €").arg(m.value(row, QStringLiteral("Montant")).toDouble(), 0, 'f', 2);
        return QVariant();
    };
    for (int row = 0; row < 6; ++row) {
        // Row r holds ID r + 1 and Statut is the ID modulo 3, so rows 0 and 3 are coloured, which
        // are ID 1 and ID 4.
        const bool one = (row + 1) % 3 == 1;
        QCOMPARE(m.data(m.index(row, 0), Qt::BackgroundRole).isValid(), one);
        if (one)
            QCOMPARE(m.data(m.index(row, 3), Qt::BackgroundRole).value<QBrush>(), pending);
    }
    QCOMPARE(m.data(m.index(0, 1), Qt::FontRole).value<QFont>().bold(), true);
    QVERIFY(!m.data(m.index(0, 0), Qt::FontRole).isValid());
    // Row 1 is ID 2, so the amount is 2 * 1.25 = 2.5, shown with two decimals and the euro sign.
    QCOMPARE(m.data(m.index(1, 2)).toString(), QStringLiteral("2.50 €"));
    QCOMPARE(m.data(m.index(1, 2), Qt::EditRole).toDouble(), 2.5);  // editing sees the value
    // The view paints with it.
    QTableView view;
    QVERIFY(showGrid(view, m, 800, 400));
    const QImage shot = view.grab().toImage();
    const QRect r = view.visualRect(m.index(3, 3));  // ID 4, Statut 1
    QVERIFY(r.isValid());
    // The cell rectangle is in viewport coordinates but the picture covers the whole view with its
    // headers, so the point is mapped first. Three pixels from the left edge at half height, it
    // lies inside the cell on its background.
    const QPoint inCell = view.viewport()->mapTo(&view, r.topLeft() + QPoint(3, r.height() / 2));
    QCOMPARE(shot.pixelColor(inCell), pending.color());
    const QRect plain = view.visualRect(m.index(1, 3));  // Statut 2
    QVERIFY(shot.pixelColor(view.viewport()->mapTo(&view, plain.topLeft() + QPoint(3, plain.height() / 2))) != pending.color());
}

void TstGridModel::editableFlags()
{
    fill(2);
    Table t;
    setUp(t);
    // The calculated field has to be declared before opening, so that it is part of the field list
    // the model is built from.
    t.addCalculatedField(QStringLiteral("libelle"));
    t.onCalcFields = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("libelle")).set(ds.fieldByName(QStringLiteral("Code")).asString() + "!");
    };
    QVERIFY(t.open());
    DatasetModel m(&t);
    const int calc = m.columnOfField(QStringLiteral("libelle"));
    QCOMPARE(m.data(m.index(1, calc)).toString(), QStringLiteral("C2!"));
    QVERIFY(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(!(m.flags(m.index(0, calc)) & Qt::ItemIsEditable));
    // Missing the editable flag only keeps the view from opening an editor. setData can be called
    // directly and must refuse on its own.
    QVERIFY(!m.setData(m.index(0, calc), QStringLiteral("x")));
    m.setReadOnly(true);
    QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!m.setData(m.index(0, 1), QStringLiteral("x")));
    m.setReadOnly(false);
    Table ro;
    setUp(ro);
    ro.setReadOnly(true);
    QVERIFY(ro.open());
    DatasetModel mr(&ro);
    // Here the table is read-only, not the model, and the model has to take that over.
    QVERIFY(!(mr.flags(mr.index(0, 1)) & Qt::ItemIsEditable));
    // The result of a free SQL query is shown like a table but cannot be edited.
    Query q;
    q.setConnectionName(m_conn);
    q.setSql(QStringLiteral("select ID, Nom from Batch"));
    QVERIFY(q.open());
    DatasetModel mq(&q);
    QCOMPARE(mq.rowCount(), 2);
    QVERIFY(!(mq.flags(mq.index(0, 1)) & Qt::ItemIsEditable));
    // Confirms in the database that none of the refused calls wrote its "x".
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Batch WHERE Nom = 'x'")).toInt(), 0);
}

// Clicking a master row moves the master; its detail grid follows.
void TstGridModel::viewAndCursorFollowEachOther()
{
    fill(8);
    {
        QSqlQuery q(db());
        // Batch b gets b pages, so the number of rows in the detail grid tells which master record
        // it follows.
        for (int b = 1; b <= 8; ++b)
            for (int p = 1; p <= b; ++p)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO Page VALUES (%1, %2, 'p')").arg(b).arg(p)));
    }
    Table master;
    setUp(master);
    Table pages;
    setUp(pages, QStringLiteral("Page"));
    // Pages are limited to those whose ID_BATCH equals the ID of the current master record, so
    // each move of the master changes the detail rows.
    pages.setMasterSource(&master, {QStringLiteral("ID")}, {QStringLiteral("ID_BATCH")});
    QVERIFY(master.open());
    QVERIFY(pages.open());
    DatasetModel mm(&master);
    DatasetModel mp(&pages);
    QAbstractItemModelTester tester(&mp, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QWidget w;
    // The views are children of w, which is declared after the models and therefore destroyed
    // before them.
    auto* vm = new QTableView(&w);
    auto* vp = new QTableView(&w);
    vm->setGeometry(0, 0, 400, 300);
    vp->setGeometry(0, 300, 400, 300);
    vm->setModel(&mm);
    vp->setModel(&mp);
    // Links the view and the master's cursor in both directions. Without it, a click would only
    // change the current cell of the view. The detail view is not attached.
    mm.attachView(vm);
    w.resize(400, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(mp.rowCount(), 1);

    // A real click on row 4, which is ID 5, moves the master and so brings up 5 pages.
    QTest::mouseClick(vm->viewport(), Qt::LeftButton, {}, vm->visualRect(mm.index(4, 1)).center());
    QCOMPARE(master.recNo(), 4);
    QCOMPARE(mp.rowCount(), 5);
    QCOMPARE(mp.data(mp.index(0, 0)).toInt(), 5);

    // The opposite direction: moving the dataset from code must move the current cell too. Row 6
    // is ID 7, with 7 pages.
    QVERIFY(master.moveTo(6));
    QCOMPARE(vm->currentIndex().row(), 6);
    QCOMPARE(mp.rowCount(), 7);

    // A master record that cannot be posted keeps the grid on it.
    QVERIFY(master.edit());
    // C1 is taken by the first batch, so the post that leaving the row triggers will be refused by
    // the database.
    master.fieldByName(QStringLiteral("Code")).set(QStringLiteral("C1"));
    QSignalSpy failed(&mm, &DatasetModel::postFailed);
    QTest::mouseClick(vm->viewport(), Qt::LeftButton, {}, vm->visualRect(mm.index(2, 1)).center());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(master.recNo(), 6);
    // The click had already chosen row 2 in the view, so the model must set the current cell back
    // to the record that is still being edited.
    QCOMPARE(vm->currentIndex().row(), 6);
    QCOMPARE(master.state(), DatasetState::Edit);
    // Once the edit is dropped, the same click goes through: row 2 is ID 3, with 3 pages.
    master.cancel();
    QTest::mouseClick(vm->viewport(), Qt::LeftButton, {}, vm->visualRect(mm.index(2, 1)).center());
    QCOMPARE(master.recNo(), 2);
    QCOMPARE(mp.rowCount(), 3);
}

void TstGridModel::largeTableScrolled()
{
    // Enough rows for reaching the end and the middle to matter. Montant grows with the ID, so in
    // descending order row r shows ID 60000 - r.
    fill(60000);
    Table t;
    QVERIFY(openBatch(t, QStringLiteral("Montant DESC")));
    DatasetModel m(&t);
    QTableView view;
    QVERIFY(showGrid(view, m));
    QCOMPARE(m.rowCount(), 60000);
    view.scrollToBottom();
    // Grabbing the view forces it to paint, which makes it ask the model for the rows now visible.
    view.grab();
    QCOMPARE(m.data(m.index(59999, 0)).toInt(), 1);
    view.scrollTo(m.index(30000, 0));
    view.grab();
    QCOMPARE(m.data(m.index(30000, 1)).toString(), QStringLiteral("nom030000"));
    // The view has scrolled over the whole table, yet the dataset is still on its first record:
    // showing rows must not move the cursor.
    QCOMPARE(t.recNo(), 0);
}

// Widgets need a QApplication, which this macro creates because QtWidgets is in use.
QTEST_MAIN(TstGridModel)
#include "tst_gridmodel.moc"
