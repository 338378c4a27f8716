// The dataset layer: tables and queries walked record by record, with field
// access by name, edit/insert/post/cancel, hooks, master-detail links and
// named parameters, over a QSqlDatabase connection (QSQLITE or QMYSQL).
//
// Common behaviour of every dataset
// - open() positions on the first record; an empty dataset has eof() and
//   bof() both true and recNo() == -1. first()/last()/moveTo() return true when
//   positioned on a record; next()/prior() return true when the cursor moved
//   (at the last record next() sets eof() and stays; at the first prior()
//   sets bof() and stays).
// - Moving (first, next, prior, last, moveTo, locate, refresh) while in Edit
//   or Insert posts first; when that post fails the move does not happen and
//   the call returns false (check it in loops that edit as they walk).
//   A master posts its pending detail records the same way before it moves.
// - edit() needs a current record (fails on an empty dataset); append() and
//   insert() start a new record whose fields are all NULL, then set the master
//   key values of a detail, then call onNewRecord.
// - post() calls beforePost (which may call abort()), writes ONE prepared
//   statement keyed on the primary key, every value bound:
//     Edit:   UPDATE t SET <changed columns> WHERE <pk> = <old pk values>
//     Insert: INSERT INTO t (<assigned columns>) VALUES (...), so column
//             defaults and AUTOINCREMENT apply; the new id is then readable
//             from its field.
//   The row is then read back from the database, the cursor stays on it
//   (wherever the order puts it) and afterPost is called. A refused or failed
//   post returns false, sets lastError() and keeps the record in Edit/Insert
//   with everything typed. A post with nothing changed writes nothing.
// - cancel() restores the values the record had before edit(). remove() calls
//   beforeDelete (may abort), deletes by primary key and leaves the cursor on
//   the following record (the previous one, with eof() set, when the last was
//   removed); remove() during Insert only cancels the new record.
// - Values: integers come back as qlonglong/int, doubles as double (DECIMAL
//   columns of MariaDB are read as exact text and converted, so money is
//   exact at cent precision), texts as QString (also the texts of a binary
//   collation, which the MariaDB driver gives as bytes), blobs as QByteArray,
//   NULL as a null QVariant. On MariaDB a text longer than its column is cut
//   to the column width before it is written.
// - Dates: a DATE column reads as QDate and a DATETIME/TIMESTAMP column as
//   QDateTime on both kinds. SQLite keeps them as the texts "yyyy-MM-dd" /
//   "yyyy-MM-dd HH:mm:ss" (columns of a query are typed by the declared type
//   of their table's column; an expression stays a text, which
//   asDate()/asDateTime() still read, "T" separator and milliseconds
//   accepted). asString() gives those ISO texts on both kinds. A date
//   column takes a QDate/QDateTime or a text "dd/MM/yyyy" or "yyyy-MM-dd"
//   (date-times also "dd/MM/yyyy HH:mm[:ss]"); a blank text is NULL; any
//   other value is refused (see below). Date parameters are bound the same
//   way, so a BETWEEN :a AND :b with QDate values selects alike on both.
// - A refused set()/clear() (outside Edit/Insert, unknown field, a value that
//   is no date for a date column, a data field inside onCalcFields) sets
//   lastError() and makes the next post() fail with that message, in any
//   state, so a lost value is always reported; the record stays in
//   Edit/Insert with what was accepted. cancel(), close() and open() forget
//   it.
// - Calculated fields (addCalculatedField before open) are filled by
//   onCalcFields for every record read and after every field change in
//   Edit/Insert; they are never written.
// - While controls are disabled, grid models stop following (no row signals
//   are sent); enableControls() (back to zero) emits dataChanged() so they
//   reread everything. Details keep following.
// - setFilter/setOrderBy/setMasterSource on an open table, and a master whose
//   key changes without a move (its post, close or refresh), post the table's
//   pending record first; one that cannot be posted is cancelled and
//   lastError() says why. (A master move is refused instead, see above.)
// - locate() walks the rows in order on the client side; on a large table,
//   narrow it with a filter first.
// - Errors are returned as false + lastError() (also written as a warning);
//   nothing throws.
// - Query::exec() of a text of several statements and Query::execAll() run
//   all or nothing in one transaction (a savepoint inside the caller's).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

class Dataset;

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// A handle on one field of the dataset's current record (or, inside
// onCalcFields, of the record being calculated). Cheap to copy; it reads the
// dataset each time, so it follows the cursor.
class Field
{
public:
    Field() = default;
    QString name() const;
    QVariant value() const;  // the edit buffer in Edit/Insert
    bool isNull() const;     // NULL, or a null text/blob/date
    QString asString() const;   // NULL gives ""; dates "yyyy-MM-dd", datetimes "yyyy-MM-dd HH:mm:ss"
    int asInteger() const;      // NULL or not a number gives 0
    qint64 asLargeInt() const;
    double asFloat() const;     // texts are read with "." as decimal point
    QDate asDate() const;       // QDate, QDateTime or "yyyy-MM-dd[...]" / "dd/MM/yyyy[...]" text
    QDateTime asDateTime() const;  // also "yyyy-MM-dd HH:mm:ss" text; a date alone gives midnight
    bool asBoolean() const;     // numbers: non-zero; texts: "1", "true", "-1", "T", "O", "Y"
    // set/clear need state Edit or Insert (calculated fields: any state inside
    // onCalcFields); otherwise they write nothing, set the dataset's lastError
    // and the next post() fails. A date column converts its value (see above).
    void set(const QVariant& v);
    void clear();
    bool isValid() const;  // false for an unknown field name
    bool isCalculated() const;
    QMetaType::Type type() const;

private:
    friend class Dataset;
    Field(Dataset* ds, int index) : m_ds(ds), m_index(index) {}
    Dataset* m_ds = nullptr;
    int m_index = -1;
    QString m_name;  // the name asked for, when the dataset has no such field
};

class Dataset : public QObject
{
    Q_OBJECT
public:
    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    void setConnectionName(const QString& name);
    QString connectionName() const;
    QSqlDatabase database() const;

    virtual bool open();
    void close();  // a pending edit is cancelled
    bool active() const;
    // Rereads the rows (count, cache) and keeps the cursor on the same record
    // when it still exists, else at the same position.
    bool refresh();

    bool first();
    bool next();
    bool prior();
    bool last();
    bool eof() const;
    bool bof() const;
    int recordCount();  // rows the current filter selects
    int recNo() const;  // 0-based current row, -1 when empty
    bool moveTo(int row);
    bool isEmpty();

    // Finds the first record (in the dataset's order) whose fields match the
    // values: exact, or case-insensitive (QString::compare, Unicode), or with
    // LocatePartialKey a text prefix. A NULL value matches NULL fields only.
    // Positions the cursor on it; returns false and stays put when none.
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions opts = {});
    bool locate(const QString& field, const QVariant& value, LocateOptions opts = {});

    Field fieldByName(const QString& name);  // names are case-insensitive
    Field field(int i);
    int fieldCount() const;
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const;  // -1 when unknown
    bool isCalculated(int i) const;
    void addCalculatedField(const QString& name, QMetaType::Type type = QMetaType::QString);

    DatasetState state() const;
    bool modified() const;  // a field was set since edit/append/insert
    bool edit();
    bool append();
    bool insert();
    bool post();
    void cancel();
    bool remove();
    virtual bool canModify() const;  // edit/append/insert/remove are allowed

    QString lastError() const;
    QSqlError lastSqlError() const;

    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // Value of field i in row `row` without moving the cursor (grid models).
    // The current row in Edit/Insert gives the edit buffer.
    QVariant valueAt(int row, int i);

    std::function<void(Dataset&)> onNewRecord, beforePost, afterPost, beforeDelete, onCalcFields;
    // From beforePost/beforeDelete: the post/remove is refused, the record
    // stays in edit.
    void abort();
    void abort(const QString& reason);  // the reason becomes lastError()

signals:
    void stateChanged();
    void recordChanged();  // values of the current record changed (set, cancel, post)
    void dataChanged();    // everything changed: open, close, refilter, refresh, enableControls
    void afterScroll();    // the cursor is on another record (or reopened)
    // Fine-grained row changes after a post or remove (for models).
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowMoved(int from, int to);
    void rowUpdated(int row);

protected:
    struct Row {
        QVector<QVariant> v;
        QVector<bool> lazy;  // blob column not read yet (empty when none)
    };
    struct Column {
        QString name;
        QMetaType::Type type = QMetaType::UnknownType;
        bool calculated = false;
        bool lazy = false;      // blob read on demand by primary key
        bool writable = true;   // a column of the written table
        int width = 0;          // text width on MariaDB, 0 when unknown
    };
    // Where a written row went: its index, unknown (found when asked), or
    // no longer part of the dataset.
    enum : int { PlaceGone = -1, PlaceUnknown = -2 };

    // What a concrete dataset provides.
    virtual bool doOpen() = 0;        // sets the data columns, then calls finishColumns()
    virtual void doClose() {}
    virtual bool doReload() = 0;      // rows may have changed (refresh)
    virtual int doCount() = 0;
    virtual Row* doRow(int row) = 0;  // nullptr beyond the end; valid until the next call
    virtual bool doLoadLazy(Row&, int) { return false; }
    virtual QString writeTable() const = 0;
    virtual QStringList keyColumns() const = 0;
    // Rereads a written row by its key into `row` (columns of the table).
    virtual bool doReadBack(const QVariantList& key, Row& row) = 0;
    virtual int doPlaceUpdated(int oldRow, const Row& row, const QVector<bool>& changed) = 0;
    virtual int doPlaceInserted(const Row& row) = 0;
    virtual void doRemoved(int row) = 0;
    virtual int doFindKey(const QVariantList& key, int hint) = 0;  // -1 when gone
    virtual void doStartInsert(Row&) {}

    // Helpers for the concrete datasets.
    void setError(const QString& msg, const QSqlError& err = QSqlError());
    void clearError();
    bool isMysql() const;
    QString quoteId(const QString& id) const;
    QString quoteTable(const QString& name) const;
    QVariant bindWrite(int col, const QVariant& v) const;  // value as written
    QVariant bindKey(const QVariant& v) const;             // value compared
    QVariant fromDb(int col, const QVariant& v) const;     // value as read
    Row newRow() const;
    void calculate(Row& row);
    void finishColumns();
    QVariantList keyOf(const Row& row) const;
    QVector<int> m_keyIdx;

    QVector<Column> m_columns;

private:
    friend class Field;
    friend class Table;
    friend class Query;
    QVariant fieldValue(int i);
    void setFieldValue(int i, const QVariant& v, const QString& name = QString());
    void refuseWrite(const QString& msg);  // a refused set/clear: reported by the next post
    bool positionAt(int row);
    int resolvePos();
    bool step(int delta);  // next (1) or prior (-1)
    bool toFirstRow();
    void setState(DatasetState s);
    bool leaveRecord();  // posts pending edits (the details' ones too)
    bool startInsert(bool appendMode);
    bool ensureLazy(Row& row, int i);
    bool hasReceivers(const char* signal) const;
    bool requireActive();

    QString m_connection;
    DatasetState m_state = DatasetState::Inactive;
    int m_recNo = -1;
    bool m_posKnown = true;  // m_recNo is exact (else a hint)
    bool m_eof = true;
    bool m_bof = true;
    bool m_appendMode = false;
    Row m_current;  // the record under the cursor
    Row m_buffer;   // the edit buffer
    QVector<bool> m_changed;
    Row* m_calcRow = nullptr;  // record being calculated
    bool m_aborted = false;
    QString m_abortReason;
    int m_disabled = 0;
    QString m_error;
    QSqlError m_sqlError;
    QString m_lostWrite;  // first refused set/clear since the last post/cancel
    QHash<QString, int> m_names;  // lower-case name -> index
    QVector<QPair<QString, QMetaType::Type>> m_calcDefs;
    QList<QPointer<class Table>> m_details;
};

// A database table walked page by page (never loaded whole), with an optional
// filter (an SQL condition with :named parameters, values bound), an order
// (column list; the primary key is appended to make it total), a master
// link and read-only mode.
// - Rows are read in pages through keyset queries (rows after the last row
//   read, in the order) or LIMIT/OFFSET for a jump; every result set is read
//   and closed before anything else runs. recordCount() is a COUNT(*).
// - Blob columns are read only when the field is asked for.
// - setFilter/setOrderBy/setMasterSource on an open table refilter it.
// - A detail table shows the rows whose detailFields equal the master's
//   masterFields on the master's current record (none when the master is
//   closed, empty or inserting) and follows the master as it moves or posts.
//   A new detail record gets the master's values.
// - Without a primary key (database or setPrimaryKey) the table can be read
//   and appended to, not edited or deleted from.
class Table : public Dataset
{
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr);
    ~Table() override;

    void setTableName(const QString& name);
    QString tableName() const;
    void setFilter(const QString& sqlCondition, const QVariantMap& params = {});
    QString filter() const;
    void setOrderBy(const QString& columns);
    QString orderBy() const;
    void setMasterSource(Dataset* master, const QStringList& masterFields, const QStringList& detailFields);
    Dataset* masterSource() const;
    void setReadOnly(bool ro);
    bool readOnly() const;
    void setPrimaryKey(const QStringList& cols);  // default: the database's primary index
    QStringList primaryKey() const;
    bool emptyTable();  // deletes all rows (one statement); the table need not be open
    // Positions the cursor on the record whose primary key has these values,
    // read by its key (no walk of the rows); the record's place in the order
    // is worked out only when asked for (recNo, next, prior). Returns false
    // and stays put when there is no such record or the filter leaves it out.
    bool locateKey(const QVariantList& key);
    bool canModify() const override;

protected:
    bool doOpen() override;
    void doClose() override;
    bool doReload() override;
    int doCount() override;
    Row* doRow(int row) override;
    bool doLoadLazy(Row& row, int col) override;
    QString writeTable() const override;
    QStringList keyColumns() const override;
    bool doReadBack(const QVariantList& key, Row& row) override;
    int doPlaceUpdated(int oldRow, const Row& row, const QVector<bool>& changed) override;
    int doPlaceInserted(const Row& row) override;
    void doRemoved(int row) override;
    int doFindKey(const QVariantList& key, int hint) override;
    void doStartInsert(Row& row) override;

private:
    friend class Dataset;
    struct Impl;
    std::unique_ptr<Impl> d;
    void masterMoved();
    bool masterKeyValues(QVariantList& out) const;
    void refilter();
    void invalidate();
    void buildOrder();
    QString orderSql(bool reversed) const;
    bool baseCond(QString& sql, QVariantList& vals) const;
    void relCond(const Row& row, bool forward, QString& sql, QVariantList& vals) const;
    QString keyCond(const QVariantList& key, QVariantList& vals) const;
    bool select(const QString& extra, const QVariantList& extraVals, bool reversed, int limit, int offset,
                QVector<Row>& out);
    bool run(const QString& sql, const QVariantList& vals, QVector<Row>& out);
    bool loadPage(int k);
    bool isMember(const Row& row);
};

// One statement of a batch, with the values of its :named parameters.
struct BoundStatement {
    QString sql;
    QVariantMap params;  // names without regard to case
};

// An SQL statement with :named parameters (values always bound). open() runs
// a statement that returns rows and holds its result in memory (select only
// the rows and columns needed; walk large tables with a Table); exec() runs
// one that returns none. Parameter values are kept when the SQL changes.
// With setUpdateTable the rows can be edited, appended and removed: the
// columns of that table (matched by name) are written, keyed on its primary
// key, which the select must include; insert() places the new row at the
// cursor, append() at the end.
class Query : public Dataset
{
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    void setSql(const QString& sql);
    QString sql() const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList paramNames() const;  // in order of first appearance
    // A text of several statements (split on ";" outside quotes and
    // comments) runs them all, as execAll with the query's parameters.
    bool exec();
    // Runs the statements in one transaction, all or nothing: on the first
    // failure everything they did is undone and false + lastError() say why.
    // Inside a transaction of the caller they run in a savepoint of it.
    // (MariaDB commits by itself around CREATE/ALTER/DROP: keep those
    // apart.)
    bool execAll(const QList<BoundStatement>& statements);
    qint64 rowsAffected() const;
    QVariant lastInsertId() const;
    void setUpdateTable(const QString& table);
    QString updateTable() const;
    bool canModify() const override;

protected:
    bool doOpen() override;
    void doClose() override;
    bool doReload() override;
    int doCount() override;
    Row* doRow(int row) override;
    QString writeTable() const override;
    QStringList keyColumns() const override;
    bool doReadBack(const QVariantList& key, Row& row) override;
    int doPlaceUpdated(int oldRow, const Row& row, const QVector<bool>& changed) override;
    int doPlaceInserted(const Row& row) override;
    void doRemoved(int row) override;
    int doFindKey(const QVariantList& key, int hint) override;

private:
    friend class Dataset;
    struct Impl;
    std::unique_ptr<Impl> d;
    bool runStatement(class QSqlQuery& q);
};

// Turns an SQL text with :named parameters into one with positional "?"
// markers and the names in marker order (a name may repeat). Quoted texts,
// quoted identifiers and comments are left alone; "::" and ":=" are not
// parameters. backslashEscapes: "\'" inside quotes (MariaDB).
struct NamedSql {
    QString sql;
    QStringList names;
};
NamedSql parse_named_sql(const QString& sql, bool backslashEscapes = false);

// The runner behind Query::execAll, for code that holds only a connection:
// the statements in one transaction (a savepoint inside the caller's), all
// or nothing. False with the database's message in `error` on failure.
bool exec_statements(QSqlDatabase db, const QList<BoundStatement>& statements, QString* error = nullptr,
                     qint64* rowsAffected = nullptr, QVariant* lastInsertId = nullptr, QSqlError* sqlError = nullptr);
