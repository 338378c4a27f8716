/*
 * Gives cursor-style access to the rows of an SQL table or query result on MariaDB/MySQL and
 * SQLite, and writes edits back by primary key. Dataset holds the cursor, the state, the edit
 * buffer and the posting logic, and leaves fetching and placing rows to hooks: Table reads pages
 * on demand, Query keeps its whole result in memory. A caller opens, moves, starts an edit or
 * insert, sets fields, then posts or cancels. Values are converted by fromDb on reading and by
 * bindWrite or bindKey on writing. Detail tables follow their master through its signals, and
 * exec_statements runs a batch in one transaction.
 */
#include "dataset.h"

#include "Utools_dates.h"
#include "sqlscript.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>

#include <algorithm>

namespace {

constexpr int kPageRows = 200;   // rows read by one page query
// At 200 rows a page this keeps at most 2400 rows of a table in memory; loadPage() drops the page
// used longest ago to make room.
constexpr int kMaxPages = 12;    // pages kept in memory per table

// Besides an empty variant, a null string, null bytes and an invalid date or time count as NULL,
// because QVariant::isNull() does not look inside the value it holds. An empty string that is not
// null is a value, not NULL.
bool is_null(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

// A NULL that still knows its type, so that a field without a value keeps the type of its column.
// An unknown type gives an invalid variant instead.
QVariant null_of(QMetaType::Type t)
{
    if (t == QMetaType::UnknownType)
        return QVariant();
    return QVariant(QMetaType(t));
}

// Booleans count as numbers here, which asBoolean() relies on. A text made of digits does not:
// callers that accept numbers written as text go through number_of().
bool is_number(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Reads a date from a date value or from text, and gives an invalid QDateTime for NULL or for a
// text it cannot read. "25/12/2024 14:30" has a slash at index 2, so its first ten characters are
// read day first; "14:30" then fails as HH:mm:ss and passes as HH:mm. "2024-12-25 14:30:00" skips
// that branch and is read as ISO.
QDateTime parse_datetime(const QVariant& v)
{
    if (is_null(v))
        return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return v.toDate().startOfDay();
    default: break;
    }
    QString s = v.toString().trimmed();
    // The length test comes first: it makes index 2 legal and guarantees the ten characters that
    // the day-first date takes.
    if (s.size() >= 10 && s.at(2) == QLatin1Char('/')) {
        // Day first: "dd/MM/yyyy", with a time "HH:mm[:ss]" after a blank.
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            return QDateTime();
        if (s.size() == 10)
            return d.startOfDay();
        if (s.at(10) != QLatin1Char(' '))
            return QDateTime();
        const QString h = s.mid(11).trimmed();
        QTime t = QTime::fromString(h, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(h, QStringLiteral("HH:mm"));
        return t.isValid() ? QDateTime(d, t) : QDateTime();
    }
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    // SQL texts put a blank between date and time, at index 10; it becomes the ISO separator
    // before the text is parsed.
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

// A value set into a date (QDate) or date-time (QDateTime) column, as that
// type: a QDate/QDateTime, or a text "dd/MM/yyyy" or ISO "yyyy-MM-dd"
// (with a time for a date-time: "dd/MM/yyyy HH:mm[:ss]", ISO). A blank text
// is NULL. False for anything else (a text that is no calendar date).
bool to_date_value(const QVariant& v, QMetaType::Type type, QVariant& out)
{
    // NULL and blank text both succeed and give a NULL of the column's type, so a caller can tell
    // "no date" (true, NULL) from "not a date" (false, out untouched).
    if (is_null(v)) {
        out = QVariant(QMetaType(type));
        return true;
    }
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) {
        out = QVariant(QMetaType(type));
        return true;
    }
    QDateTime dt;
    switch (v.typeId()) {
    case QMetaType::QDate: dt = v.toDate().startOfDay(); break;
    case QMetaType::QDateTime: dt = v.toDateTime(); break;
    case QMetaType::QString: case QMetaType::QByteArray: {
        const QString s = v.toString().trimmed();
        if (type == QMetaType::QDate) {
            // A date column takes a date; a time of midnight is accepted.
            const QDateTime full = parse_datetime(s);
            // "05/03/2024 00:00" is accepted for a date column, while "05/03/2024 08:15" leaves dt
            // invalid and is refused rather than losing its time. The length test covers a plain
            // date on a day whose clock change skips midnight, where startOfDay() is later than
            // 00:00.
            if (full.isValid() && (s.size() <= 10 || full.time() == QTime(0, 0)))
                dt = full;
        } else {
            dt = parse_datetime(s);
        }
        break;
    }
    default: break;
    }
    if (!dt.isValid())
        return false;
    out = type == QMetaType::QDate ? QVariant(dt.date()) : QVariant(dt);
    return true;
}

// Dates as the texts stored in SQLite files; booleans as integers.
QVariant to_bind(const QVariant& v, bool sqlite)
{
    // A NULL keeps the type it came with. An invalid variant has no type at all, so it is bound as
    // a NULL text.
    if (is_null(v))
        return v.isValid() ? QVariant(v.metaType()) : QVariant(QMetaType(QMetaType::QString));
    // The texts have fixed widths with the year first, so SQLite's comparison of texts gives the
    // order of the dates. relCond() depends on this for its < and > conditions. Milliseconds are
    // not kept.
    if (sqlite) {
        switch (v.typeId()) {
        case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        case QMetaType::Bool: return v.toBool() ? 1 : 0;
        default: break;
        }
    }
    return v;
}

// The common text form behind asString(), number_of() and locate comparisons. NULL gives a null
// string, dates come out in ISO order whatever form they were typed in, and bytes are read as
// UTF-8.
QString text_of(const QVariant& v)
{
    if (is_null(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

// Reads numbers and numeric texts, giving 0 with ok false for NULL or for text that is no number.
// A comma is tried as the decimal sign only after the plain reading fails: "12,5" fails, becomes
// "12.5" and gives 12.5. By the same path "1,234" is 1.234, not a thousand and more.
double number_of(const QVariant& v, bool* ok = nullptr)
{
    bool good = false;
    double d = 0;
    if (is_null(v)) {
        good = false;
    } else if (is_number(v)) {
        d = v.toDouble(&good);
    } else {
        QString s = text_of(v).trimmed();
        d = s.toDouble(&good);
        if (!good && s.contains(QLatin1Char(','))) {
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            d = s.toDouble(&good);
        }
    }
    if (ok)
        *ok = good;
    return good ? d : 0.0;
}

// One value of a locate against the value of a field.
bool locate_match(const QVariant& fv, const QVariant& want, LocateOptions opts)
{
    // NULL matches only NULL. Settling this first lets the comparisons below assume two real
    // values.
    if (is_null(want))
        return is_null(fv);
    if (is_null(fv))
        return false;
    const Qt::CaseSensitivity cs = opts.testFlag(LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A partial match works on texts even for numbers, so it comes before the numeric tests:
    // looking for 12 finds 12, 120 and 125.
    if (opts.testFlag(LocatePartialKey))
        return text_of(fv).startsWith(text_of(want), cs);
    // A number looked for in a text column is compared by value, so 12.5 finds the stored text
    // "12,50". A stored text that is no number does not match.
    if (is_number(want) && want.typeId() != QMetaType::Bool) {
        bool ok = false;
        const double a = number_of(fv, &ok);
        return ok && a == number_of(want);
    }
    if (want.typeId() == QMetaType::QDate)
        return date_colonne(fv) == want.toDate();
    if (want.typeId() == QMetaType::QDateTime)
        return parse_datetime(fv) == want.toDateTime();
    // The reverse case: a text looked for in a numeric column is compared by value when it reads
    // as a number, otherwise it falls through to the comparison of texts.
    if (is_number(fv) && want.typeId() == QMetaType::QString) {
        bool ok = false;
        const double w = number_of(want, &ok);
        if (ok)
            return number_of(fv) == w;
    }
    return text_of(fv).compare(text_of(want), cs) == 0;
}

// The database's own message is preferred; the full error text is used when the driver gives none.
QString db_message(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

// A MariaDB column type (information_schema DATA_TYPE) that holds text.
bool mysql_text_type(const QString& type)
{
    static const QStringList texts{QStringLiteral("char"),     QStringLiteral("varchar"),    QStringLiteral("tinytext"),
                                   QStringLiteral("text"),     QStringLiteral("mediumtext"), QStringLiteral("longtext"),
                                   QStringLiteral("enum"),     QStringLiteral("set")};
    // The comparison is case-sensitive, so the type name must be given in lower case, as both
    // callers do.
    return texts.contains(type);
}

// The type a declared SQLite column type stands for: its affinity, and the
// dates and date-times that SQLite keeps as ISO texts (DATE, DATETIME,
// TIMESTAMP), so that they read as QDate/QDateTime as on MariaDB.
QMetaType::Type sqlite_declared_type(const QString& declared)
{
    // The order of the tests matters. DATETIME must be tested before DATE, which is also its
    // beginning, and TIMESTAMP before the looser TIME, which gives a text. "BIGINT" gives an
    // integer, "VARCHAR(40)" a text and "DECIMAL(15,2)" a double through DEC. UnknownType tells
    // the caller to keep the type the driver gave.
    const QString decl = declared.trimmed().toUpper();
    if (decl.contains(QLatin1String("INT")))
        return QMetaType::LongLong;
    if (decl.startsWith(QLatin1String("DATETIME")) || decl.startsWith(QLatin1String("TIMESTAMP")))
        return QMetaType::QDateTime;
    if (decl.startsWith(QLatin1String("DATE")))
        return QMetaType::QDate;
    if (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("CLOB")) || decl.contains(QLatin1String("TEXT"))
        || decl.contains(QLatin1String("TIME")))
        return QMetaType::QString;
    if (decl.contains(QLatin1String("BLOB")))
        return QMetaType::QByteArray;
    if (decl.contains(QLatin1String("REAL")) || decl.contains(QLatin1String("FLOA")) || decl.contains(QLatin1String("DOUB"))
        || decl.contains(QLatin1String("DEC")) || decl.contains(QLatin1String("NUM")))
        return QMetaType::Double;
    if (decl.contains(QLatin1String("BOOL")))
        return QMetaType::Bool;
    return QMetaType::UnknownType;
}

// Builds a WHERE condition from parts joined by AND, with the values in the same order as the
// question marks. A part that contains OR must bring its own parentheses, or the joining AND would
// change its meaning.
struct Cond {
    QString sql;
    QVariantList vals;
    void add(const QString& s, const QVariantList& v = {})
    {
        // An empty part adds nothing, so callers can add optional conditions without testing them
        // first.
        if (s.isEmpty())
            return;
        if (!sql.isEmpty())
            sql += QLatin1String(" AND ");
        sql += s;
        vals += v;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Named parameters

NamedSql parse_named_sql(const QString& sql, bool backslashEscapes)
{
    // Replaces each :name by a question mark and lists the names in order of appearance, repeats
    // included, so the caller binds one value per entry. "a = :x AND b = ':y' OR c = :x" gives "a
    // = ? AND b = ':y' OR c = ?" with the names x, x. Quoted parts and comments are copied as they
    // are. Names keep their case; callers lower it to look up values.
    NamedSql out;
    out.sql.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = sql.at(i);
        // Strings and quoted identifiers are copied whole up to their closing sign, so a colon
        // inside them is not taken for a parameter. An unclosed one runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            out.sql += c;
            ++i;
            while (i < n) {
                const QChar d = sql.at(i);
                out.sql += d;
                ++i;
                // Where the backslash escapes, the character after it is copied at once, so the
                // quote in 'l\'eau' does not end the string. A backslash has no such role inside
                // backticks.
                if (backslashEscapes && d == QLatin1Char('\\') && close != QLatin1Char('`') && i < n) {
                    out.sql += sql.at(i);
                    ++i;
                    continue;
                }
                if (d == close) {
                    // In 'l''eau' the second quote belongs to the string, so both are copied and
                    // the scan stays inside. Brackets have no doubled form here.
                    if (close != QLatin1Char(']') && i < n && sql.at(i) == close) {  // doubled quote
                        out.sql += close;
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The line break is left for the main loop to copy, so the comment still ends where it
            // did. A comment on the last line runs to the end of the text.
            const int e = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = e < 0 ? n : e;
            out.sql += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int e = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = e < 0 ? n : e + 2;
            out.sql += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // A double colon is copied as a pair; taken one at a time, the second colon would
            // start a parameter name.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                out.sql += QLatin1String("::");
                i += 2;
                continue;
            }
            // A name starts with a letter or an underscore, so a colon before a digit or a blank
            // is copied as ordinary text.
            if (i + 1 < n && isNameStart(sql.at(i + 1))) {
                int j = i + 1;
                while (j < n && isNameChar(sql.at(j)))
                    ++j;
                out.names << sql.mid(i + 1, j - i - 1);
                out.sql += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        out.sql += c;
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Field

QString Field::name() const
{
    // An invalid field gives an empty name here; the name that was asked for stays in m_name and
    // serves the error messages.
    return isValid() ? m_ds->m_columns.at(m_index).name : QString();
}

// The value is read through the dataset at each call, so the same Field follows the cursor and
// sees the edit buffer during an edit. An invalid field reads as an invalid variant.
QVariant Field::value() const
{
    return isValid() ? m_ds->fieldValue(m_index) : QVariant();
}

bool Field::isNull() const { return is_null(value()); }
QString Field::asString() const { return text_of(value()); }

int Field::asInteger() const
{
    // Narrowed from 64 bits: a value outside the range of int does not come through unchanged.
    return int(asLargeInt());
}

// A floating value is rounded, not cut: 12.7 gives 13. A text is first read as an integer, which
// keeps all digits of values too large for a double to hold exactly; otherwise it goes through
// number_of(), so "12,7" gives 13 as well. NULL or an unreadable value gives 0.
qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (is_null(v))
        return 0;
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: return qRound64(v.toDouble());
    case QMetaType::QString: {
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
        return qRound64(number_of(v));
    }
    default: {
        const qint64 i = v.toLongLong(&ok);
        return ok ? i : 0;
    }
    }
}

double Field::asFloat() const { return number_of(value()); }
QDate Field::asDate() const { return date_colonne(value()); }
QDateTime Field::asDateTime() const { return parse_datetime(value()); }

// A number is true when it is not zero. A text is true when, trimmed and in capitals, it is one of
// the words below, French or English; any other text is false, and so is NULL.
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (is_null(v))
        return false;
    if (is_number(v))
        return v.toDouble() != 0;
    const QString s = text_of(v).trimmed().toUpper();
    return s == QLatin1String("1") || s == QLatin1String("TRUE") || s == QLatin1String("-1")
        || s == QLatin1String("T") || s == QLatin1String("O") || s == QLatin1String("Y")
        || s == QLatin1String("OUI") || s == QLatin1String("YES");
}

void Field::set(const QVariant& v)
{
    if (!m_ds)
        return;
    // An unknown field is passed on too, with an index of -1: the dataset then records the refusal
    // under m_name, and the next post() reports it.
    m_ds->setFieldValue(m_index, v, m_name);
}

void Field::clear()
{
    // Clearing gives a NULL of the column's type. An invalid field takes the other branch so that
    // the refusal is recorded as in set().
    if (isValid())
        m_ds->setFieldValue(m_index, null_of(type()), m_name);
    else if (m_ds)
        m_ds->setFieldValue(m_index, QVariant(), m_name);
}

// Bounds are tested at each call because close() empties the column list: a Field kept from before
// the close becomes invalid instead of reading past the end.
bool Field::isValid() const { return m_ds && m_index >= 0 && m_index < m_ds->m_columns.size(); }
bool Field::isCalculated() const { return isValid() && m_ds->m_columns.at(m_index).calculated; }
QMetaType::Type Field::type() const { return isValid() ? m_ds->m_columns.at(m_index).type : QMetaType::UnknownType; }

// ---------------------------------------------------------------------------
// Dataset

Dataset::Dataset(QObject* parent)
    : QObject(parent), m_connection(QLatin1String(QSqlDatabase::defaultConnection))
{
}

Dataset::~Dataset() = default;

void Dataset::setConnectionName(const QString& name)
{
    // The rows and columns held come from the old connection, so the dataset is closed first. An
    // edit in progress is dropped, not written.
    if (active())
        close();
    m_connection = name;
}

QString Dataset::connectionName() const { return m_connection; }
// The second argument keeps this call from opening the connection; both doOpen() versions report a
// closed one as an error.
QSqlDatabase Dataset::database() const { return QSqlDatabase::database(m_connection, false); }

// Tells the two dialects apart by driver name. Any other driver takes the SQLite path throughout
// this code.
bool Dataset::isMysql() const
{
    const QString d = database().driverName();
    return d.startsWith(QLatin1String("QMYSQL")) || d.startsWith(QLatin1String("QMARIADB"));
}

QString Dataset::quoteId(const QString& id) const
{
    // Without a driver there is nobody to quote for, so the name is returned as it is.
    QSqlDriver* drv = database().driver();
    return drv ? drv->escapeIdentifier(id, QSqlDriver::FieldName) : id;
}

QString Dataset::quoteTable(const QString& name) const
{
    QSqlDriver* drv = database().driver();
    return drv ? drv->escapeIdentifier(name, QSqlDriver::TableName) : name;
}

// Prepares a value for writing: first the form the database stores, then the type of a NULL, then
// the width of the column. Outside MariaDB a NULL is bound as bytes for a blob column and as text
// for other known types.
QVariant Dataset::bindWrite(int col, const QVariant& v) const
{
    QVariant b = to_bind(v, !isMysql());
    const Column& c = m_columns.at(col);
    if (is_null(b) && c.type != QMetaType::UnknownType && !isMysql())
        return null_of(c.type == QMetaType::QByteArray ? QMetaType::QByteArray : QMetaType::QString);
    // A width of 0 means no limit. With a width of 5, "Martin" is written as "Marti"; the row is
    // read back after the write, so the record then shows the shortened text.
    if (c.width > 0 && b.typeId() == QMetaType::QString) {
        const QString s = b.toString();
        if (s.size() > c.width)
            return s.left(c.width);
    }
    return b;
}

// Unlike bindWrite(), a key value is not cut to a width: it has to equal the stored key as a
// whole.
QVariant Dataset::bindKey(const QVariant& v) const { return to_bind(v, !isMysql()); }

QVariant Dataset::fromDb(int col, const QVariant& v) const
{
    // The way back from the database: brings a value to the type of its column where a rule below
    // applies. A value that no rule covers, or that cannot be converted, is returned as read, so
    // its type may differ from the column's.
    const Column& c = m_columns.at(col);
    if (is_null(v))
        return null_of(c.type);
    // Exact decimal text (MariaDB, high precision) becomes the nearest double.
    if (c.type == QMetaType::Double && v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return d;
    }
    // A text of a binary collation comes from MariaDB as bytes (UTF-8).
    if (c.type == QMetaType::QString && v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    // SQLite keeps a whole amount of a DECIMAL column as an integer.
    if (c.type == QMetaType::Double && v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    // SQLite keeps dates as ISO texts; a text that is no date stays as read.
    if ((c.type == QMetaType::QDate || c.type == QMetaType::QDateTime) && v.typeId() == QMetaType::QString) {
        QVariant d;
        if (to_date_value(v, c.type, d))
            return d;
    }
    return v;
}

// One NULL of the right type per column, so row.v can be indexed by column number. The lazy list
// stays empty, which ensureLazy() takes to mean that nothing is left to load.
Dataset::Row Dataset::newRow() const
{
    Row r;
    r.v.reserve(m_columns.size());
    for (const Column& c : m_columns)
        r.v << null_of(c.type);
    return r;
}

// Fills the calculated columns of one row by calling onCalcFields with m_calcRow set to it. While
// that pointer is set, fieldValue() reads from this row and setFieldValue() writes to it, so the
// callback uses the ordinary field methods without moving the cursor.
void Dataset::calculate(Row& row)
{
    if (!onCalcFields || m_calcDefs.isEmpty())
        return;
    // Calculated values are cleared first, so one that the callback does not set comes out NULL
    // rather than keeping its value from the previous run.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).calculated)
            row.v[i] = null_of(m_columns.at(i).type);
    // The previous pointer is put back rather than cleared, so a calculation started from within
    // another one returns to the outer row.
    Row* saved = m_calcRow;
    m_calcRow = &row;
    onCalcFields(*this);
    m_calcRow = saved;
}

// Called once the data columns are in m_columns with their final types. Calculated columns go
// after them, so the numbers of the data columns do not shift; then the name index and the key
// positions are built from the full list.
void Dataset::finishColumns()
{
    for (const auto& def : std::as_const(m_calcDefs)) {
        Column c;
        c.name = def.first;
        c.type = def.second;
        c.calculated = true;
        c.writable = false;
        m_columns << c;
    }
    m_names.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString k = m_columns.at(i).name.toLower();
        // When a result has two columns of the same name, the name finds the first one. The other
        // can still be reached by number.
        if (!m_names.contains(k))
            m_names.insert(k, i);
    }
    m_keyIdx.clear();
    const QStringList keys = keyColumns();
    for (const QString& k : keys) {
        const int i = m_names.value(k.toLower(), -1);
        // A key with a missing column is treated as no key at all: the remaining columns might
        // match several rows, and an UPDATE or DELETE would touch them all.
        if (i < 0) {
            m_keyIdx.clear();
            break;
        }
        m_keyIdx << i;
    }
}

// An empty list means that the row cannot be identified, either because there is no key or because
// part of it is NULL. Callers test for that before they build a WHERE from it.
QVariantList Dataset::keyOf(const Row& row) const
{
    QVariantList key;
    for (int i : m_keyIdx) {
        if (i >= row.v.size() || is_null(row.v.at(i)))
            return {};
        key << row.v.at(i);
    }
    return key;
}

// Stores the message and writes it to the log. Plain refusals, such as a read-only dataset, assign
// m_error directly and are not logged.
void Dataset::setError(const QString& msg, const QSqlError& err)
{
    m_error = msg;
    m_sqlError = err;
    qWarning().noquote() << "dataset:" << msg;
}

void Dataset::clearError()
{
    m_error.clear();
    m_sqlError = QSqlError();
}

QString Dataset::lastError() const { return m_error; }
QSqlError Dataset::lastSqlError() const { return m_sqlError; }

bool Dataset::requireActive()
{
    if (m_state != DatasetState::Inactive)
        return true;
    m_error = tr("L'ensemble de données n'est pas ouvert");
    return false;
}

bool Dataset::hasReceivers(const char* signal) const
{
    // Lets post() skip working out a row number that nobody listens for, as this can cost a query.
    return receivers(signal) > 0;
}

// Signals a real change only. open(), close() and post() assign m_state themselves, so that the
// signal goes out after the cursor and the buffer agree with the new state.
void Dataset::setState(DatasetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

bool Dataset::open()
{
    // Opening an open dataset succeeds without reading anything again; refresh() is the way to
    // reread.
    if (active())
        return true;
    clearError();
    m_lostWrite.clear();
    m_columns.clear();
    m_keyIdx.clear();
    m_names.clear();
    // doOpen() appends to the column list, which is why the list is emptied before. It can also
    // fail halfway, so what it left behind is cleared again.
    if (!doOpen()) {
        m_columns.clear();
        m_keyIdx.clear();
        m_names.clear();
        return false;
    }
    m_changed = QVector<bool>(m_columns.size(), false);
    m_buffer = Row();
    m_current = Row();
    m_recNo = -1;
    m_posKnown = true;
    // The cursor is placed before the first signal goes out, so that a listener already finds the
    // first record.
    m_state = DatasetState::Browse;
    toFirstRow();
    emit stateChanged();
    emit dataChanged();
    emit afterScroll();
    return true;
}

// Drops an edit in progress without writing it. A refused write is forgotten even when the dataset
// was not open. The signals at the end reach the detail tables, which find their master inactive
// and show no rows.
void Dataset::close()
{
    m_lostWrite.clear();
    if (!active())
        return;
    m_buffer = Row();
    m_current = Row();
    doClose();
    m_state = DatasetState::Inactive;
    m_recNo = -1;
    m_posKnown = true;
    m_eof = m_bof = true;
    m_columns.clear();
    m_keyIdx.clear();
    m_names.clear();
    emit stateChanged();
    emit dataChanged();
    emit afterScroll();
}

bool Dataset::active() const { return m_state != DatasetState::Inactive; }

// Called before the cursor leaves a record: pending edits of the detail tables are posted first,
// while their master record is still current, then the record itself. A false result must stop the
// move. A detail's error is copied here, because the caller asks this dataset for the reason.
bool Dataset::leaveRecord()
{
    for (const QPointer<Table>& det : std::as_const(m_details)) {
        if (!det)
            continue;
        Dataset* dd = det.data();
        if (dd->m_state == DatasetState::Edit || dd->m_state == DatasetState::Insert) {
            if (!dd->post()) {
                setError(dd->lastError(), dd->lastSqlError());
                return false;
            }
        }
    }
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return post();
    return true;
}

// Copies the row into m_current, so the current record survives when its page leaves the cache. On
// failure nothing changes, and no signal is sent in either case.
bool Dataset::positionAt(int row)
{
    if (row < 0)
        return false;
    Row* r = doRow(row);
    if (!r)
        return false;
    m_current = *r;
    m_recNo = row;
    m_posKnown = true;
    return true;
}

// Gives the number of the current record, working it out when m_posKnown is false. That state
// follows locateKey() or a post that may have moved the record: its values are known, but finding
// its number costs a query, so this waits until someone needs it. m_recNo then holds only a hint.
int Dataset::resolvePos()
{
    if (m_posKnown)
        return m_recNo;
    const int hint = m_recNo;
    int idx = doFindKey(keyOf(m_current), hint);
    // Set before the result is looked at, so that a failed search is not repeated at each call.
    m_posKnown = true;
    if (idx >= 0) {
        m_recNo = idx;
        return idx;
    }
    // The record is gone: stand on the row that now has its place.
    m_recNo = -1;
    m_current = Row();
    const int n = doCount();
    // With a hint of 7 and 5 rows left, the cursor goes to row 4, the last one. A hint of -1 gives
    // row 0.
    idx = std::clamp(hint, 0, std::max(0, n - 1));
    if (n == 0 || !positionAt(idx)) {
        m_recNo = -1;
        m_current = Row();
        m_eof = m_bof = true;
    }
    return m_recNo;
}

// Rereads the data and returns to the same record by its key. If the record is gone or has no key,
// the cursor goes to the same row number, or to the last row when there are fewer.
bool Dataset::refresh()
{
    if (!requireActive())
        return false;
    if (!leaveRecord())
        return false;
    const QVariantList key = keyOf(m_current);
    const int hint = std::max(0, m_recNo);
    if (!doReload()) {
        // close() sends signals, and what they run may change the error; the reason of the failed
        // reload is put back afterwards.
        const QString msg = m_error;
        const QSqlError err = m_sqlError;
        close();
        m_error = msg;
        m_sqlError = err;
        return false;
    }
    // A Query rebuilds its columns when it reloads, so the list of changed flags is sized again.
    m_changed = QVector<bool>(m_columns.size(), false);
    int idx = key.isEmpty() ? -1 : doFindKey(key, hint);
    // With no rows left this gives -1, which leads to the empty state below.
    if (idx < 0)
        idx = std::min(hint, doCount() - 1);
    if (idx < 0 || !positionAt(idx)) {
        m_recNo = -1;
        m_current = Row();
        m_posKnown = true;
        m_eof = m_bof = true;
    } else {
        m_eof = m_bof = false;
    }
    emit dataChanged();
    emit afterScroll();
    return true;
}

bool Dataset::first()
{
    if (!requireActive() || !leaveRecord())
        return false;
    const bool ok = toFirstRow();
    emit afterScroll();
    return ok;
}

// On the first row, or on no row at all when there is none; bof is set, and
// eof when the dataset is empty.
bool Dataset::toFirstRow()
{
    const bool ok = positionAt(0);
    if (!ok) {
        m_recNo = -1;
        m_current = Row();
        m_posKnown = true;
    }
    m_bof = true;
    m_eof = !ok;
    return ok;
}

bool Dataset::next()
{
    return step(1);
}

bool Dataset::prior()
{
    return step(-1);
}

// One record forward (1) or back (-1); at the end of that side eof (or bof)
// is set and the cursor stays.
bool Dataset::step(int delta)
{
    if (!requireActive() || !leaveRecord())
        return false;
    const int cur = resolvePos();
    bool& bord = delta > 0 ? m_eof : m_bof;
    // Going forward with no current record is refused: -1 + 1 would otherwise land on row 0. Going
    // back stops at row 0. In both cases just the flag of that side is set, and a loop on eof() or
    // bof() ends.
    if ((delta > 0 ? cur < 0 : cur <= 0) || !positionAt(cur + delta)) {
        bord = true;
        return false;
    }
    m_bof = m_eof = false;
    emit afterScroll();
    return true;
}

bool Dataset::last()
{
    if (!requireActive() || !leaveRecord())
        return false;
    const int n = doCount();
    bool ok = n > 0 && positionAt(n - 1);
    if (!ok && n > 0) {
        // The rows changed under us; the failed read corrected the count.
        const int m = doCount();
        // A second try makes sense only if the count was corrected by the first. An unchanged
        // count means that the read failed for another reason.
        ok = m > 0 && m != n && positionAt(m - 1);
    }
    if (!ok) {
        m_recNo = -1;
        m_current = Row();
        m_posKnown = true;
    }
    m_eof = true;
    m_bof = !ok;
    emit afterScroll();
    return ok;
}

bool Dataset::eof() const { return m_eof; }
bool Dataset::bof() const { return m_bof; }

// On a Table the first call can run a SELECT COUNT(*); the result is then kept until the rows are
// read anew.
int Dataset::recordCount()
{
    if (!active())
        return 0;
    return std::max(0, doCount());
}

int Dataset::recNo() const
{
    if (!active())
        return -1;
    // Row numbers start at 0, and -1 means no record. The cast is needed because working out a
    // pending number stores it, and moves the cursor when the record no longer exists.
    return const_cast<Dataset*>(this)->resolvePos();
}

bool Dataset::moveTo(int row)
{
    if (!requireActive())
        return false;
    if (row < 0)
        return false;
    // Moving to the row already current does nothing: a pending edit goes on and no signal is
    // sent.
    if (row == resolvePos() && m_recNo >= 0)
        return true;
    if (!leaveRecord())
        return false;
    // Fetched after leaveRecord(), since posting may reorder the rows: the number refers to the
    // order after the post.
    Row* r = doRow(row);
    if (!r)
        return false;
    m_current = *r;
    m_recNo = row;
    m_posKnown = true;
    m_bof = m_eof = false;
    emit afterScroll();
    return true;
}

bool Dataset::isEmpty()
{
    if (!active())
        return true;
    // A current record, even one whose number is still unknown, proves that there is a row and
    // saves the count.
    if (m_recNo >= 0 || !m_posKnown)
        return false;
    return doCount() <= 0;
}

bool Dataset::locate(const QString& field, const QVariant& value, LocateOptions opts)
{
    // The single-field form wraps its arguments into lists of one.
    return locate(QStringList{field}, QVariantList{value}, opts);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values, LocateOptions opts)
{
    if (!requireActive())
        return false;
    if (fields.size() != values.size() || fields.isEmpty()) {
        m_error = tr("Recherche : autant de valeurs que de champs sont attendues");
        return false;
    }
    QVector<int> idx;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0) {
            setError(tr("Champ inconnu : %1").arg(f));
            return false;
        }
        idx << i;
    }
    if (!leaveRecord())
        return false;
    // The search starts at the first row, not at the current one, and reads rows until one
    // matches, so on a big table it can read every page. When nothing matches the cursor stays,
    // although leaveRecord() may already have posted an edit.
    for (int row = 0;; ++row) {
        Row* r = doRow(row);
        if (!r)
            break;
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) {
            // A column loaded on demand is fetched for each row that the search reaches. A value
            // that cannot be loaded counts as no match.
            if (!ensureLazy(*r, idx.at(k)))
                all = false;
            else
                all = locate_match(r->v.at(idx.at(k)), values.at(k), opts);
        }
        if (all) {
            m_current = *r;
            m_recNo = row;
            m_posKnown = true;
            m_bof = m_eof = false;
            emit afterScroll();
            return true;
        }
    }
    return false;
}

int Dataset::fieldIndex(const QString& name) const
{
    return m_names.value(name.toLower(), -1);
}

// An unknown name does not fail at once: the returned Field remembers the name, reads as NULL, and
// has its writes refused and reported by the next post().
Field Dataset::fieldByName(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        setError(tr("Champ inconnu : %1").arg(name));
    Field f(this, i);
    if (i < 0)
        f.m_name = name;
    return f;
}

Field Dataset::field(int i)
{
    return Field(this, (i >= 0 && i < m_columns.size()) ? i : -1);
}

int Dataset::fieldCount() const { return m_columns.size(); }

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const Column& c : m_columns)
        out << c.name;
    return out;
}

bool Dataset::isCalculated(int i) const
{
    return i >= 0 && i < m_columns.size() && m_columns.at(i).calculated;
}

// Takes effect when the columns are next built, so it must be called before open(). A name already
// added, in any case, keeps its first type.
void Dataset::addCalculatedField(const QString& name, QMetaType::Type type)
{
    for (const auto& def : std::as_const(m_calcDefs))
        if (def.first.compare(name, Qt::CaseInsensitive) == 0)
            return;
    m_calcDefs << qMakePair(name, type);
}

DatasetState Dataset::state() const { return m_state; }

bool Dataset::modified() const
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return false;
    // An insert in a linked detail table counts as modified from the start, because
    // doStartInsert() marks the link columns as changed.
    return std::any_of(m_changed.begin(), m_changed.end(), [](bool b) { return b; });
}

bool Dataset::canModify() const { return false; }

bool Dataset::edit()
{
    if (!requireActive())
        return false;
    // An edit under way continues with its buffer; starting again would lose the values already
    // set.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return true;
    clearError();
    if (!canModify()) {
        m_error = tr("L'ensemble de données est en lecture seule");
        return false;
    }
    if (resolvePos() < 0) {
        m_error = tr("Aucun enregistrement à modifier");
        return false;
    }
    // The UPDATE finds its row by key, so a record without one is refused here, before the user
    // types anything.
    if (m_keyIdx.isEmpty() || keyOf(m_current).isEmpty()) {
        m_error = tr("Modification impossible : l'enregistrement n'a pas de clé primaire");
        return false;
    }
    // The edit works on a copy. m_current keeps the stored values, from which post() takes the old
    // key and to which cancel() returns.
    m_buffer = m_current;
    m_changed = QVector<bool>(m_columns.size(), false);
    setState(DatasetState::Edit);
    return true;
}

// Shared by append() and insert(). The order counts: the changed flags are reset before
// doStartInsert(), which sets some of them, and the state becomes Insert before onNewRecord, since
// setFieldValue() refuses writes outside an edit. The callback therefore sees the master's link
// values and may replace them.
bool Dataset::startInsert(bool appendMode)
{
    if (!requireActive())
        return false;
    clearError();
    if (!canModify()) {
        m_error = tr("L'ensemble de données est en lecture seule");
        return false;
    }
    if (!leaveRecord())
        return false;
    // Read by Query to choose between the end of the rows and the current place. A Table ignores
    // it, as its order decides.
    m_appendMode = appendMode;
    m_buffer = newRow();
    m_changed = QVector<bool>(m_columns.size(), false);
    doStartInsert(m_buffer);
    setState(DatasetState::Insert);
    if (onNewRecord)
        onNewRecord(*this);
    calculate(m_buffer);
    emit recordChanged();
    return true;
}

bool Dataset::append() { return startInsert(true); }
bool Dataset::insert() { return startInsert(false); }

// Meant for beforePost and beforeDelete: post() and remove() reset the flag just before they call
// these, so setting it at another time has no effect.
void Dataset::abort()
{
    m_aborted = true;
    m_abortReason.clear();
}

void Dataset::abort(const QString& reason)
{
    m_aborted = true;
    m_abortReason = reason;
}

// Writes the pending record: beforePost, one INSERT or UPDATE, a read back of the row, its place
// among the rows, then the signals and afterPost. A refusal or an error on the way returns false
// and leaves the state and the buffer as they are, so the user can correct the record and post
// again.
bool Dataset::post()
{
    if (!m_lostWrite.isEmpty()) {
        // A value set since the last post was refused: this post reports it
        // (the record stays in edit with what was accepted).
        m_error = m_lostWrite;
        // Reported once: a second post() goes on with the values that were accepted.
        m_lostWrite.clear();
        return false;
    }
    if (!requireActive())
        return false;
    if (m_state == DatasetState::Browse)
        return true;
    clearError();
    m_aborted = false;
    m_abortReason.clear();
    if (beforePost)
        beforePost(*this);
    if (m_aborted) {
        m_aborted = false;
        m_error = m_abortReason.isEmpty() ? tr("Enregistrement refusé") : m_abortReason;
        return false;
    }
    const bool inserting = m_state == DatasetState::Insert;
    const QString table = writeTable();
    if (table.isEmpty()) {
        m_error = tr("L'ensemble de données est en lecture seule");
        return false;
    }

    QStringList cols;
    QVariantList vals;
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns.at(i);
        // Columns that were not set stay out of the statement, so an UPDATE does not overwrite
        // what someone else changed in them meanwhile, and an INSERT leaves them to their
        // defaults.
        if (!m_changed.value(i) || c.calculated || !c.writable)
            continue;
        cols << quoteId(c.name);
        vals << bindWrite(i, m_buffer.v.at(i));
    }

    QString sql;
    QVariantList oldKey;
    if (!inserting) {
        if (cols.isEmpty()) {  // nothing changed: nothing to write
            m_buffer = Row();
            setState(DatasetState::Browse);
            emit recordChanged();
            if (afterPost)
                afterPost(*this);
            return true;
        }
        // The key comes from m_current, not from the buffer, because the key itself may have been
        // edited. Changing id from 5 to 8 gives "SET id = ? WHERE id = ?" with the values 8 and 5;
        // the SET values therefore go into the list before the WHERE values.
        oldKey = keyOf(m_current);
        if (oldKey.isEmpty()) {
            m_error = tr("Modification impossible : l'enregistrement n'a pas de clé primaire");
            return false;
        }
        QStringList sets;
        for (const QString& c : std::as_const(cols))
            sets << c + QLatin1String(" = ?");
        QStringList where;
        for (int k = 0; k < m_keyIdx.size(); ++k) {
            where << quoteId(m_columns.at(m_keyIdx.at(k)).name) + QLatin1String(" = ?");
            vals << bindKey(oldKey.at(k));
        }
        sql = QLatin1String("UPDATE ") + quoteTable(table) + QLatin1String(" SET ") + sets.join(QLatin1String(", "))
            + QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    } else if (cols.isEmpty()) {
        // An insert in which no column was set still creates a row, made of defaults. Each dialect
        // has its own form for it.
        sql = QLatin1String("INSERT INTO ") + quoteTable(table)
            + (isMysql() ? QLatin1String(" () VALUES ()") : QLatin1String(" DEFAULT VALUES"));
    } else {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        sql = QLatin1String("INSERT INTO ") + quoteTable(table) + QLatin1String(" (") + cols.join(QLatin1String(", "))
            + QLatin1String(") VALUES (") + marks.join(QLatin1String(", ")) + QLatin1Char(')');
    }

    QVariant insertId;
    {
        // The block ends the statement before the read back uses the same connection.
        QSqlQuery q(database());
        if (!q.prepare(sql)) {
            setError(tr("Erreur d'écriture dans %1 : %2").arg(table, db_message(q.lastError())), q.lastError());
            return false;
        }
        for (const QVariant& v : std::as_const(vals))
            q.addBindValue(v);
        if (!q.exec()) {
            setError(tr("Erreur d'écriture dans %1 : %2").arg(table, db_message(q.lastError())), q.lastError());
            return false;
        }
        insertId = q.lastInsertId();
        q.finish();
    }

    // The key of the written row, then the row as the database now holds it.
    Row row = m_buffer;
    QVariantList key;
    bool keyComplete = !m_keyIdx.isEmpty();
    for (int k = 0; k < m_keyIdx.size(); ++k) {
        const int i = m_keyIdx.at(k);
        QVariant v;
        // A key column takes the value just set, else the old one for an update. For an insert
        // into a table with a single key column, the number the database generated is used; it
        // could not be assigned to one column of a longer key.
        if (m_changed.value(i))
            v = m_buffer.v.at(i);
        else if (!inserting)
            v = m_current.v.value(i);
        else if (m_keyIdx.size() == 1 && insertId.isValid() && !insertId.isNull())
            v = fromDb(i, insertId.toLongLong());
        if (is_null(v))
            keyComplete = false;
        else
            row.v[i] = v;
        key << v;
    }
    if (keyComplete) {
        // An insert that cannot be read back is not an error: the row keeps the buffer's values,
        // completed with the key.
        if (!doReadBack(key, row) && !inserting) {
            // The update matched no row: it was deleted by someone else.
            m_error = tr("L'enregistrement n'existe plus dans %1").arg(table);
            return false;
        }
    }
    // The read back of a Table leaves blobs to be loaded later. One that was just written is
    // already in the buffer, so it is taken from there instead of being fetched again.
    for (int i = 0; i < row.lazy.size(); ++i) {
        if (row.lazy.at(i) && m_changed.value(i)) {
            row.lazy[i] = false;
            row.v[i] = m_buffer.v.at(i);
        }
    }
    calculate(row);

    const int oldIdx = m_posKnown ? m_recNo : -1;
    // The hook updates the cached rows and answers with the row's number, PlaceUnknown when the
    // number must be searched for, or PlaceGone when the row is not among the rows any more. It
    // needs the changed flags and the old m_recNo, so both are reset only afterwards.
    const int place = inserting ? doPlaceInserted(row) : doPlaceUpdated(oldIdx, row, m_changed);
    m_buffer = Row();
    m_changed = QVector<bool>(m_columns.size(), false);
    m_state = DatasetState::Browse;

    if (place == PlaceGone) {
        if (inserting) {
            // The new row is outside the filter: stay where we were.
            const int hint = std::max(0, m_recNo);
            const int n = doCount();
            if (n <= 0 || !positionAt(std::min(hint, n - 1))) {
                m_recNo = -1;
                m_current = Row();
                m_posKnown = true;
                m_eof = m_bof = true;
            }
        } else {
            m_recNo = -1;
            m_current = Row();
            const int n = doCount();
            // The row left the filter, so the cursor takes the row that moved into its place, or
            // the last one. An unknown old place gives row 0.
            const int at = std::clamp(oldIdx, 0, std::max(0, n - 1));
            if (n <= 0 || !positionAt(at)) {
                m_recNo = -1;
                m_current = Row();
                m_posKnown = true;
                m_eof = m_bof = true;
            }
            if (m_disabled > 0) {
                // Views reread everything when controls are enabled again.
            } else if (oldIdx >= 0)
                emit rowRemoved(oldIdx);
            else
                emit dataChanged();
        }
    } else {
        m_current = row;
        m_bof = m_eof = false;
        if (place >= 0) {
            m_recNo = place;
            m_posKnown = true;
        } else {
            // The old number serves as a hint until resolvePos() finds the real one.
            m_recNo = std::max(0, oldIdx);
            m_posKnown = false;
        }
        if (m_disabled > 0) {
            // Views reread everything when controls are enabled again.
        } else if (inserting) {
            // Without a listener the number stays unresolved, which saves the query that would
            // find it when many rows are inserted in turn.
            if (hasReceivers(SIGNAL(rowInserted(int))))
                emit rowInserted(resolvePos());
        } else if (place >= 0 && place == oldIdx) {
            emit rowUpdated(place);
        } else if (oldIdx < 0) {
            // The old row number is not known, so neither an update nor a move can be described,
            // and views are told to reread everything.
            emit dataChanged();
        } else if (hasReceivers(SIGNAL(rowMoved(int,int))) || hasReceivers(SIGNAL(rowUpdated(int)))) {
            const int now = resolvePos();
            if (now == oldIdx)
                emit rowUpdated(now);
            else
                emit rowMoved(oldIdx, now);
        }
    }
    emit stateChanged();
    emit recordChanged();
    // Runs last, once state, cursor and signals are settled.
    if (afterPost)
        afterPost(*this);
    return true;
}

void Dataset::cancel()
{
    // A refused write belongs to the edit being dropped, so the next post() must not report it.
    m_lostWrite.clear();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    m_buffer = Row();
    m_changed = QVector<bool>(m_columns.size(), false);
    setState(DatasetState::Browse);
    emit recordChanged();
}

// Deletes the current record by its key. A record still being inserted is not in the database yet,
// so cancelling it is enough; changes to an edited record are dropped first. beforeDelete can
// refuse through abort().
bool Dataset::remove()
{
    if (!requireActive())
        return false;
    if (m_state == DatasetState::Insert) {
        cancel();
        return true;
    }
    if (m_state == DatasetState::Edit)
        cancel();
    clearError();
    if (!canModify()) {
        m_error = tr("L'ensemble de données est en lecture seule");
        return false;
    }
    const int idx = resolvePos();
    if (idx < 0) {
        m_error = tr("Aucun enregistrement à supprimer");
        return false;
    }
    const QVariantList key = keyOf(m_current);
    if (key.isEmpty() || writeTable().isEmpty()) {
        m_error = tr("Suppression impossible : l'enregistrement n'a pas de clé primaire");
        return false;
    }
    m_aborted = false;
    m_abortReason.clear();
    if (beforeDelete)
        beforeDelete(*this);
    if (m_aborted) {
        m_aborted = false;
        m_error = m_abortReason.isEmpty() ? tr("Suppression refusée") : m_abortReason;
        return false;
    }
    {
        QStringList where;
        QVariantList vals;
        for (int k = 0; k < m_keyIdx.size(); ++k) {
            where << quoteId(m_columns.at(m_keyIdx.at(k)).name) + QLatin1String(" = ?");
            vals << bindKey(key.at(k));
        }
        QSqlQuery q(database());
        const QString sql = QLatin1String("DELETE FROM ") + quoteTable(writeTable()) + QLatin1String(" WHERE ")
            + where.join(QLatin1String(" AND "));
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : std::as_const(vals))
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok) {
            setError(tr("Erreur de suppression dans %1 : %2").arg(writeTable(), db_message(q.lastError())), q.lastError());
            return false;
        }
    }
    doRemoved(idx);
    m_recNo = -1;
    m_current = Row();
    const int n = doCount();
    // The record after the deleted one now has its number, so the cursor stays at the same index,
    // or goes to the last row when the end was removed.
    if (n <= 0 || !positionAt(std::min(idx, n - 1))) {
        m_recNo = -1;
        m_current = Row();
        m_posKnown = true;
        m_eof = m_bof = true;
    } else {
        m_bof = false;
        // With 5 rows, removing row 4 leaves n = 4: the cursor goes to row 3 and eof is set.
        // Removing row 1 leaves the cursor on the next record with eof false, so a loop that
        // removes until eof() ends by itself.
        m_eof = idx >= n;  // the last record was removed
    }
    if (m_disabled == 0)
        emit rowRemoved(idx);
    emit afterScroll();
    emit recordChanged();
    return true;
}

// Calls nest: while the counter is above 0, post() and remove() hold back their row signals, and
// the last enableControls() sends a single dataChanged instead.
void Dataset::disableControls() { ++m_disabled; }

void Dataset::enableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0)
        emit dataChanged();
}

bool Dataset::controlsDisabled() const { return m_disabled > 0; }

// Loads a value that was left out when the row was read. True means that row.v holds the real
// value; an empty lazy list means that the row has nothing left to load.
bool Dataset::ensureLazy(Row& row, int i)
{
    if (i < 0 || i >= row.v.size())
        return false;
    if (row.lazy.isEmpty() || !row.lazy.at(i))
        return true;
    if (&row == &m_buffer) {
        // The edit buffer's blob comes from the record it was copied from.
        if (!ensureLazy(m_current, i))
            return false;
        m_buffer.v[i] = m_current.v.at(i);
        m_buffer.lazy[i] = false;
        return true;
    }
    if (!doLoadLazy(row, i))
        return false;
    row.lazy[i] = false;
    return true;
}

QVariant Dataset::fieldValue(int i)
{
    if (i < 0 || i >= m_columns.size())
        return QVariant();
    Row* r = nullptr;
    // The row being calculated goes first, then the edit buffer, then the current record. This
    // order makes one read method serve callbacks, edits and browsing alike.
    if (m_calcRow)
        r = m_calcRow;
    else if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        r = &m_buffer;
    else if (m_recNo >= 0 || !m_posKnown)
        r = &m_current;
    // With no current record, fields read as NULL of their type.
    if (!r || i >= r->v.size())
        return null_of(m_columns.at(i).type);
    ensureLazy(*r, i);
    return r->v.at(i);
}

// Setting a field returns nothing, so a refusal is kept for the next post() to report. The first
// message stays, as later ones often follow from it.
void Dataset::refuseWrite(const QString& msg)
{
    setError(msg);
    if (m_lostWrite.isEmpty())
        m_lostWrite = msg;
}

// Checks and converts before it writes anything: the column must exist, a date must be readable,
// and a place to write must be open, either the row being calculated or the edit buffer. Each
// failed check is recorded through refuseWrite() and leaves the record as it was.
void Dataset::setFieldValue(int i, const QVariant& v, const QString& name)
{
    if (i < 0 || i >= m_columns.size()) {
        refuseWrite(name.isEmpty() ? tr("Champ inconnu") : tr("Champ inconnu : %1").arg(name));
        return;
    }
    const Column& c = m_columns.at(i);
    QVariant value = v.isValid() ? v : null_of(c.type);
    if (c.type == QMetaType::QDate || c.type == QMetaType::QDateTime) {
        QVariant d;
        if (!to_date_value(value, c.type, d)) {
            refuseWrite(tr("Champ %1 : date invalide « %2 »").arg(c.name, text_of(value)));
            return;
        }
        value = d;
    }
    if (m_calcRow) {
        // A callback that computes a row may not alter its data columns: such a change would carry
        // no changed flag and would not reach the database.
        if (!c.calculated) {
            refuseWrite(tr("Champ %1 : seuls les champs calculés se modifient pendant le calcul").arg(c.name));
            return;
        }
        m_calcRow->v[i] = value;
        return;
    }
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert) {
        refuseWrite(tr("Champ %1 : l'ensemble de données n'est pas en modification").arg(c.name));
        return;
    }
    m_buffer.v[i] = value;
    // The new value replaces a blob that may not have been loaded yet. Without this, the next read
    // would fetch the stored blob over it.
    if (!m_buffer.lazy.isEmpty())
        m_buffer.lazy[i] = false;
    // Setting a data column recomputes the calculated ones at once. Setting a calculated column
    // does neither, since it is not written to the database and a recalculation would clear it.
    if (!c.calculated) {
        m_changed[i] = true;
        calculate(m_buffer);
    }
    emit recordChanged();
}

// Reads a cell of any row without moving the cursor, as a grid needs while it paints.
QVariant Dataset::valueAt(int row, int i)
{
    if (!active() || i < 0 || i >= m_columns.size() || row < 0)
        return QVariant();
    const int cur = resolvePos();
    if (row == cur) {
        // An edited record shows its pending values in its own row. A record being inserted has no
        // row number yet, so during an insert this row still shows m_current.
        Row& r = m_state == DatasetState::Edit ? m_buffer : m_current;
        ensureLazy(r, i);
        return r.v.value(i);
    }
    Row* r = doRow(row);
    if (!r)
        return QVariant();
    ensureLazy(*r, i);
    return r->v.value(i);
}

// ---------------------------------------------------------------------------
// Table

struct Table::Impl {
    // One column of the ORDER BY: its number in m_columns and its direction.
    struct Term {
        int col;
        bool desc;
    };
    // A run of consecutive rows: page k starts at row k * 200, and only the last page may be
    // shorter. `used` holds the tick of its last use and decides which page is dropped.
    struct Page {
        QVector<Row> rows;
        quint64 used = 0;
    };

    QString table;
    QString filter;
    QVariantMap filterParams;
    NamedSql parsedFilter;
    QString orderBy;
    QPointer<Dataset> master;
    // Stays true after the master is destroyed, so an orphaned detail shows no rows instead of
    // suddenly showing the whole table.
    bool linked = false;
    QStringList masterFields;
    QStringList detailFields;
    bool masterHas = false;
    // The link values the rows were last read for. masterMoved() compares with them to see whether
    // anything changed.
    QVariantList masterVals;
    QList<QMetaObject::Connection> masterConns;
    bool readOnly = false;
    QStringList pkOverride;
    QStringList pk;

    QString selectList;
    QVector<int> selectCols;
    QVector<Term> terms;  // full order (primary key appended)
    bool keyset = false;  // terms give a total order usable for keyset paging
    QString rawOrder;     // order text when it is not a plain column list

    // -1 means not counted yet.
    int count = -1;
    QHash<int, Page> pages;
    bool anchorOk = false;  // the current record was just read back: pages may be read around it
    quint64 tick = 0;
};

Table::Table(QObject* parent) : Dataset(parent), d(std::make_unique<Impl>()) {}

Table::~Table()
{
    for (const auto& c : std::as_const(d->masterConns))
        disconnect(c);
    // The master posts its details before it moves, so a table that goes away takes itself off the
    // master's list.
    if (d->master)
        d->master->m_details.removeAll(QPointer<Table>(this));
}

void Table::setTableName(const QString& name)
{
    if (active())
        close();
    d->table = name;
}

QString Table::tableName() const { return d->table; }

// Parameter names are stored in lower case, so :Nom and :nom are the same. The text is parsed here
// only when the table is open, as the escape rule depends on the driver; otherwise doOpen() does
// it.
void Table::setFilter(const QString& sqlCondition, const QVariantMap& params)
{
    d->filter = sqlCondition.trimmed();
    d->filterParams.clear();
    for (auto it = params.begin(); it != params.end(); ++it)
        d->filterParams.insert(it.key().toLower(), it.value());
    if (active()) {
        d->parsedFilter = parse_named_sql(d->filter, isMysql());
        refilter();
    }
}

QString Table::filter() const { return d->filter; }

void Table::setOrderBy(const QString& columns)
{
    d->orderBy = columns.trimmed();
    if (active()) {
        // The pending record is written, or dropped if it cannot be, before the order changes;
        // otherwise refresh() would stop at it and the new order would meet the old pages.
        if ((state() == DatasetState::Edit || state() == DatasetState::Insert) && !post()) {
            const QString msg = m_error;
            cancel();
            m_error = msg;
        }
        buildOrder();
        refresh();
    }
}

QString Table::orderBy() const { return d->orderBy; }

// Leaves the former master, joins the new one and notes its current key values. A null master
// removes the link, and the table shows all rows that pass its filter.
void Table::setMasterSource(Dataset* master, const QStringList& masterFields, const QStringList& detailFields)
{
    for (const auto& c : std::as_const(d->masterConns))
        disconnect(c);
    d->masterConns.clear();
    if (d->master)
        d->master->m_details.removeAll(QPointer<Table>(this));
    d->master = master;
    d->linked = master != nullptr;
    d->masterFields = masterFields;
    d->detailFields = detailFields;
    if (master) {
        master->m_details << QPointer<Table>(this);
        // One move of the master can send several of these signals; masterMoved() compares key
        // values, so the rows are read again only for a real change. The last connection is
        // queued, so that it runs after the master's destruction has finished.
        d->masterConns << connect(master, &Dataset::afterScroll, this, &Table::masterMoved);
        d->masterConns << connect(master, &Dataset::dataChanged, this, &Table::masterMoved);
        d->masterConns << connect(master, &Dataset::stateChanged, this, &Table::masterMoved);
        d->masterConns << connect(master, &QObject::destroyed, this, &Table::masterMoved, Qt::QueuedConnection);
    }
    d->masterHas = masterKeyValues(d->masterVals);
    if (active())
        refilter();
}

Dataset* Table::masterSource() const { return d->master; }
void Table::setReadOnly(bool ro) { d->readOnly = ro; }
bool Table::readOnly() const { return d->readOnly; }

void Table::setPrimaryKey(const QStringList& cols)
{
    // Key positions are worked out while opening, so a new key needs a reopening. An empty list
    // means the key that the database declares.
    if (active())
        close();
    d->pkOverride = cols;
}

QStringList Table::primaryKey() const { return active() ? d->pk : d->pkOverride; }

bool Table::canModify() const { return active() && !d->readOnly; }

QString Table::writeTable() const { return d->table; }
QStringList Table::keyColumns() const { return d->pk; }

// Reads the link values from the master's stored record, not from its edit buffer: a key still
// being typed does not move the details. False means no usable master record, as when it is
// closed, empty or inserting, or when the field lists do not pair up.
bool Table::masterKeyValues(QVariantList& out) const
{
    out.clear();
    const Dataset* m = d->master.data();
    if (!m || !m->active() || m->m_state == DatasetState::Insert)
        return false;
    // A number below 0 with m_posKnown false is a record whose place is not worked out yet, so it
    // still counts. Reading the two members directly avoids the query of resolvePos().
    if (m->m_recNo < 0 && m->m_posKnown)
        return false;
    if (d->masterFields.size() != d->detailFields.size() || d->masterFields.isEmpty())
        return false;
    for (const QString& f : std::as_const(d->masterFields)) {
        const int i = m->fieldIndex(f);
        if (i < 0)
            return false;
        out << m->m_current.v.value(i);
    }
    return true;
}

void Table::masterMoved()
{
    QVariantList vals;
    const bool has = masterKeyValues(vals);
    // Editing other columns of the master, or signals sent twice, end here without touching the
    // rows or the cursor.
    if (has == d->masterHas && vals == d->masterVals)
        return;
    d->masterHas = has;
    d->masterVals = vals;
    if (!active())
        return;
    refilter();
}

void Table::refilter()
{
    // A pending record is written first; one that cannot be is dropped
    // (lastError() tells why).
    if ((state() == DatasetState::Edit || state() == DatasetState::Insert) && !post()) {
        const QString msg = m_error;
        cancel();
        m_error = msg;
    }
    // The cache goes first, so that toFirstRow() reads under the new conditions.
    invalidate();
    toFirstRow();
    emit dataChanged();
    emit afterScroll();
}

// Pages, count and anchor are dropped together, because row numbers have a meaning only for one
// set of rows in one order.
void Table::invalidate()
{
    d->pages.clear();
    d->count = -1;
    d->anchorOk = false;
}

void Table::doStartInsert(Row& row)
{
    if (!d->linked || !d->masterHas)
        return;
    for (int k = 0; k < d->detailFields.size() && k < d->masterVals.size(); ++k) {
        const int i = fieldIndex(d->detailFields.at(k));
        if (i < 0)
            continue;
        row.v[i] = d->masterVals.at(k);
        // Marked as changed so that the link is written with the new row even if the user sets
        // nothing in these columns; otherwise the row would not belong to its master.
        m_changed[i] = true;
    }
}

// Deletes all rows of the table, including those that the filter or the master link hides, and
// without calling beforeDelete. It also works on a closed dataset.
bool Table::emptyTable()
{
    if (d->table.isEmpty()) {
        m_error = tr("Aucune table");
        return false;
    }
    if (d->readOnly) {
        m_error = tr("L'ensemble de données est en lecture seule");
        return false;
    }
    if (state() == DatasetState::Edit || state() == DatasetState::Insert)
        cancel();  // its row is going anyway
    QSqlQuery q(database());
    if (!q.exec(QLatin1String("DELETE FROM ") + quoteTable(d->table))) {
        setError(tr("Erreur de suppression dans %1 : %2").arg(d->table, db_message(q.lastError())), q.lastError());
        return false;
    }
    if (active())
        refilter();
    return true;
}

// Turns the order text into terms when it is a plain list of columns, each with an optional ASC or
// DESC. "date DESC, nom" with the key id gives date DESC, nom, id. Anything else, such as
// "UPPER(nom)", is kept as rawOrder with the key after it, and keyset stays false, since a row's
// place cannot then be compared column by column.
void Table::buildOrder()
{
    d->terms.clear();
    d->keyset = false;
    d->rawOrder.clear();
    bool plain = true;
    const QString text = d->orderBy;
    static const QRegularExpression termRx(
        QStringLiteral("^\\s*(?:\"([^\"]+)\"|`([^`]+)`|\\[([^\\]]+)\\]|([A-Za-z_][A-Za-z0-9_]*))\\s*(?:\\s(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.isEmpty()) {
        const QStringList parts = text.split(QLatin1Char(','));
        for (const QString& p : parts) {
            const QRegularExpressionMatch m = termRx.match(p);
            if (!m.hasMatch()) {
                plain = false;
                break;
            }
            QString name;
            for (int g = 1; g <= 4 && name.isEmpty(); ++g)
                name = m.captured(g);
            const int col = fieldIndex(name);
            // Keyset conditions need the column both in SQL and in the row read: a calculated
            // column is missing from the first, a blob loaded later from the second.
            if (col < 0 || m_columns.at(col).calculated || m_columns.at(col).lazy) {
                plain = false;
                break;
            }
            d->terms << Impl::Term{col, m.captured(5).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0};
        }
    }
    if (!plain) {
        d->terms.clear();
        d->rawOrder = text;
    }
    // The primary key makes the order total.
    QVector<Impl::Term> pkTerms;
    for (int i : std::as_const(m_keyIdx)) {
        // A key column already in the list keeps its place and direction and is not added twice.
        const bool present = std::any_of(d->terms.begin(), d->terms.end(), [i](const Impl::Term& t) { return t.col == i; });
        if (!present)
            pkTerms << Impl::Term{i, false};
    }
    d->terms += pkTerms;
    d->keyset = plain && !m_keyIdx.isEmpty();
}

QString Table::orderSql(bool reversed) const
{
    QStringList parts;
    if (!d->rawOrder.isEmpty())
        parts << d->rawOrder;
    for (const Impl::Term& t : std::as_const(d->terms)) {
        // Reading backwards flips each direction: DESC becomes ascending and the reverse. The raw
        // order is not flipped, which is fine because reversed reads are asked for in keyset mode
        // only.
        const bool desc = t.desc != reversed;
        parts << quoteId(m_columns.at(t.col).name) + (desc ? QLatin1String(" DESC") : QLatin1String(""));
    }
    return parts.join(QLatin1String(", "));
}

bool Table::baseCond(QString& sql, QVariantList& vals) const
{
    // Combines the filter and the master link; each read of a set of rows, each count and each
    // membership test starts from it, so they agree on which rows belong.
    Cond c;
    if (!d->filter.isEmpty()) {
        QVariantList fv;
        for (const QString& n : std::as_const(d->parsedFilter.names))
            fv << bindKey(d->filterParams.value(n.toLower()));
        // The parentheses keep an OR in the filter from taking in the conditions added after it. A
        // parameter without a value is bound as NULL.
        c.add(QLatin1Char('(') + d->parsedFilter.sql + QLatin1Char(')'), fv);
    }
    if (d->linked) {
        if (!d->masterHas) {
            // A linked table without a master record gets a condition that is false for all rows,
            // so it shows none.
            c.add(QStringLiteral("1 = 0"));
        } else {
            for (int k = 0; k < d->detailFields.size(); ++k)
                c.add(quoteId(d->detailFields.at(k)) + QLatin1String(" = ?"), {bindKey(d->masterVals.value(k))});
        }
    }
    sql = c.sql;
    vals = c.vals;
    return true;
}

// Rows strictly after (forward) or before `row` in the order.
void Table::relCond(const Row& row, bool forward, QString& sql, QVariantList& vals) const
{
    // Builds one branch per term: equal on the terms before it and beyond the row on this one. For
    // the order nom, id and the row (Petit, 7), forward gives nom > 'Petit' OR (nom = 'Petit' AND
    // id > 7). With the extra bound nom >= 'Petit' in front, the values are Petit, Petit, Petit,
    // 7, in the order of the marks.
    QStringList ors;
    QVariantList ov;
    QString prefix;
    QVariantList prefixVals;
    for (const Impl::Term& t : std::as_const(d->terms)) {
        const QString q = quoteId(m_columns.at(t.col).name);
        const QVariant v = row.v.value(t.col);
        const bool null = is_null(v);
        const bool greater = forward != t.desc;  // NULLs sort first in ascending order
        QString strict;
        QVariantList sv;
        // SQL comparisons with NULL match nothing, so NULL needs its own forms. Beyond a NULL lie
        // all values that are not NULL; before it lies nothing, so that branch is left out. Below
        // a real value, the NULLs have to be included.
        if (greater) {
            strict = null ? q + QLatin1String(" IS NOT NULL") : q + QLatin1String(" > ?");
        } else if (!null) {
            strict = QLatin1Char('(') + q + QLatin1String(" < ? OR ") + q + QLatin1String(" IS NULL)");
        }
        if (!null && !strict.isEmpty())
            sv << bindKey(v);
        if (!strict.isEmpty()) {
            ors << QLatin1Char('(') + (prefix.isEmpty() ? QString() : prefix + QLatin1String(" AND ")) + strict + QLatin1Char(')');
            ov += prefixVals;
            ov += sv;
        }
        const QString eq = null ? q + QLatin1String(" IS NULL") : q + QLatin1String(" = ?");
        prefix = prefix.isEmpty() ? eq : prefix + QLatin1String(" AND ") + eq;
        if (!null)
            prefixVals << bindKey(v);
    }
    // No branch means that no row can lie on that side; an empty condition would select everything
    // instead.
    if (ors.isEmpty()) {
        sql = QStringLiteral("1 = 0");
        vals.clear();
        return;
    }
    sql = QLatin1Char('(') + ors.join(QLatin1String(" OR ")) + QLatin1Char(')');
    vals = ov;
    // The same bound on the first column alone, which an index can use.
    const Impl::Term& t0 = d->terms.first();
    const QVariant v0 = row.v.value(t0.col);
    if (!is_null(v0)) {
        const QString q = quoteId(m_columns.at(t0.col).name);
        const QString bound = forward != t0.desc ? q + QLatin1String(" >= ?")
                                                 : QLatin1Char('(') + q + QLatin1String(" <= ? OR ") + q + QLatin1String(" IS NULL)");
        sql = bound + QLatin1String(" AND ") + sql;
        vals.prepend(bindKey(v0));
    }
}

QString Table::keyCond(const QVariantList& key, QVariantList& vals) const
{
    QStringList where;
    // The values are appended in the order of the marks, so the caller passes a list that holds
    // nothing but what stands before them in the statement.
    for (int k = 0; k < m_keyIdx.size(); ++k) {
        where << quoteId(m_columns.at(m_keyIdx.at(k)).name) + QLatin1String(" = ?");
        vals << bindKey(key.value(k));
    }
    return where.join(QLatin1String(" AND "));
}

// Reads rows that meet the table's own conditions plus `extra`, in the table's order or its
// reverse; reversed rows are returned as read, and the caller turns them round. A negative limit
// means none, and the offset counts only with a limit.
bool Table::select(const QString& extra, const QVariantList& extraVals, bool reversed, int limit, int offset,
                   QVector<Row>& out)
{
    out.clear();
    QString where;
    QVariantList vals;
    baseCond(where, vals);
    Cond c;
    c.add(where, vals);
    c.add(extra, extraVals);
    QString sql = QLatin1String("SELECT ") + d->selectList + QLatin1String(" FROM ") + quoteTable(d->table);
    if (!c.sql.isEmpty())
        sql += QLatin1String(" WHERE ") + c.sql;
    const QString order = orderSql(reversed);
    if (!order.isEmpty())
        sql += QLatin1String(" ORDER BY ") + order;
    if (limit >= 0) {
        sql += QLatin1String(" LIMIT ") + QString::number(limit);
        if (offset > 0)
            sql += QLatin1String(" OFFSET ") + QString::number(offset);
    }
    if (!run(sql, c.vals, out))
        return false;
    return true;
}

// Runs a SELECT on d->selectList and turns the result into full rows. Columns outside the list
// keep their NULL from newRow().
bool Table::run(const QString& sql, const QVariantList& vals, QVector<Row>& out)
{
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        // MariaDB decimals are asked for as text, not rounded by the driver; fromDb() then
        // converts them.
        if (isMysql())
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : vals)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok) {
            setError(tr("Erreur de lecture de %1 : %2").arg(d->table, db_message(q.lastError())), q.lastError());
            return false;
        }
        const bool anyLazy = std::any_of(m_columns.begin(), m_columns.end(), [](const Column& c) { return c.lazy; });
        while (q.next()) {
            Row r = newRow();
            // Position p of the result is not the column number, as blobs and calculated columns
            // are left out of the list; selectCols gives the link between the two.
            for (int p = 0; p < d->selectCols.size(); ++p)
                r.v[d->selectCols.at(p)] = fromDb(d->selectCols.at(p), q.value(p));
            // Flags the columns that were not selected, so that ensureLazy() fetches them on first
            // access.
            if (anyLazy) {
                r.lazy = QVector<bool>(m_columns.size(), false);
                for (int i = 0; i < m_columns.size(); ++i)
                    r.lazy[i] = m_columns.at(i).lazy;
            }
            out << r;
        }
        q.finish();
    }
    // Calculated fields once the result set is closed (they may run queries).
    for (Row& r : out)
        calculate(r);
    return true;
}

// The steps depend on each other: the key is found first, because it decides which blobs can be
// loaded later; column types are corrected before finishColumns(); and buildOrder() needs the name
// index and key positions made there.
bool Table::doOpen()
{
    QSqlDatabase db = database();
    if (!db.isValid() || !db.isOpen()) {
        m_error = tr("La connexion %1 n'est pas ouverte").arg(connectionName());
        return false;
    }
    if (d->table.isEmpty()) {
        m_error = tr("Aucune table");
        return false;
    }
    const QSqlRecord rec = db.record(d->table);
    if (rec.isEmpty()) {
        setError(tr("Table inconnue : %1").arg(d->table), db.lastError());
        return false;
    }
    d->pk.clear();
    if (!d->pkOverride.isEmpty()) {
        for (const QString& c : std::as_const(d->pkOverride)) {
            if (rec.indexOf(c) < 0) {
                m_error = tr("Clé primaire %1 absente de la table %2").arg(c, d->table);
                return false;
            }
            // The name is taken in the table's own spelling, whatever case the caller used.
            d->pk << rec.fieldName(rec.indexOf(c));
        }
    } else {
        const QSqlIndex idx = db.primaryIndex(d->table);
        for (int i = 0; i < idx.count(); ++i)
            d->pk << idx.fieldName(i);
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        Column c;
        c.name = f.name();
        c.type = QMetaType::Type(f.metaType().id());
        // Blobs are left out of the page reads and fetched one by one by key. Without a key they
        // could not be found again, so they are then read with the row.
        c.lazy = c.type == QMetaType::QByteArray && !d->pk.isEmpty();
        m_columns << c;
    }
    if (!isMysql()) {
        // Qt types SQLite columns by a few exact type names; take the declared
        // type's affinity instead (DECIMAL(15,2) is a number, BIGINT an integer).
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec(QLatin1String("PRAGMA table_info(") + quoteTable(d->table) + QLatin1Char(')'))) {
            while (q.next()) {
                const QString name = q.value(1).toString();
                const QString decl = q.value(2).toString().toUpper();
                const QMetaType::Type t = sqlite_declared_type(decl);
                // A declared type that says nothing leaves the column as the driver described it.
                if (t == QMetaType::UnknownType)
                    continue;
                for (Column& c : m_columns) {
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                        c.type = t;
                        // Decided again with the new type: a column can become a blob here, or
                        // stop being one.
                        c.lazy = t == QMetaType::QByteArray && !d->pk.isEmpty();
                    }
                }
            }
        }
    }
    if (isMysql()) {
        // Text widths, so that a text is cut to its column before it is
        // written; and the texts of a binary collation (utf8mb4_bin), which
        // the driver would give as bytes, are texts.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH, DATA_TYPE FROM information_schema.COLUMNS "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(?)"));
        q.addBindValue(d->table);
        if (q.exec()) {
            while (q.next()) {
                const QString name = q.value(0).toString();
                const QString type = q.value(2).toString().toLower();
                const bool text = mysql_text_type(type);
                for (Column& c : m_columns) {
                    if (c.name.compare(name, Qt::CaseInsensitive) != 0)
                        continue;
                    // Only these two types get a width here; longer text types keep 0 and are not
                    // cut.
                    if (type == QLatin1String("char") || type == QLatin1String("varchar"))
                        c.width = q.value(1).toInt();
                    if (text && c.type == QMetaType::QByteArray) {
                        c.type = QMetaType::QString;
                        c.lazy = false;
                    }
                }
            }
        }
    }
    finishColumns();
    QStringList sel;
    d->selectCols.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns.at(i);
        if (c.calculated || c.lazy)
            continue;
        sel << quoteId(c.name);
        d->selectCols << i;
    }
    // A constant keeps the SELECT valid when all columns are loaded later; selectCols is then
    // empty and the constant is not read.
    d->selectList = sel.isEmpty() ? QStringLiteral("1") : sel.join(QLatin1String(", "));
    d->parsedFilter = parse_named_sql(d->filter, isMysql());
    buildOrder();
    d->masterHas = masterKeyValues(d->masterVals);
    invalidate();
    return true;
}

void Table::doClose() { invalidate(); }

// Nothing is read here: the pages come back as rows are asked for. The columns stay as they were
// at opening.
bool Table::doReload()
{
    invalidate();
    return true;
}

// Counts once and keeps the result until invalidate(). An error gives 0 but is not kept, so the
// next call tries again.
int Table::doCount()
{
    if (d->count >= 0)
        return d->count;
    QString where;
    QVariantList vals;
    baseCond(where, vals);
    QString sql = QLatin1String("SELECT COUNT(*) FROM ") + quoteTable(d->table);
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant& v : std::as_const(vals))
            q.addBindValue(v);
        ok = q.exec() && q.next();
    }
    if (!ok) {
        setError(tr("Erreur de lecture de %1 : %2").arg(d->table, db_message(q.lastError())), q.lastError());
        return 0;
    }
    d->count = q.value(0).toInt();
    return d->count;
}

// Reads page k and puts it in the cache. With a total order it starts from a row already known,
// which spares the server from walking over all rows before the page, as an OFFSET does. The ways
// are tried from the cheapest on: the page before, the page after, the current record, the end of
// the table. An offset read serves for the rest.
bool Table::loadPage(int k)
{
    QVector<Row> rows;
    bool ok = false;          // rows holds the page
    bool reachedEnd = false;  // a forward read that came back short
    const int start = k * kPageRows;
    // Keyset reads start from a neighbouring row already read. A read that
    // fails is an error; one whose row count does not fit (rows changed
    // meanwhile) falls back to a read by offset.
    auto read = [&](const Row& from, bool forward, int limit, QVector<Row>& out) {
        QString rel;
        QVariantList rv;
        relCond(from, forward, rel, rv);
        return select(rel, rv, !forward, limit, 0, out);
    };
    if (d->keyset) {
        auto prev = d->pages.constFind(k - 1);
        auto nextPage = d->pages.constFind(k + 1);
        // The page before must be full: only then is its last row the one just before this page.
        if (prev != d->pages.constEnd() && prev->rows.size() == kPageRows) {
            const Row from = prev->rows.last();
            if (!read(from, true, kPageRows, rows))
                return false;
            ok = true;
            reachedEnd = rows.size() < kPageRows;
        } else if (nextPage != d->pages.constEnd() && !nextPage->rows.isEmpty()) {
            const Row from = nextPage->rows.first();
            if (!read(from, false, kPageRows, rows))
                return false;
            // Read backwards from the next page's first row, so the rows come in reverse. A page
            // that has another after it must be full; fewer rows mean that the numbering no longer
            // holds, and the offset read takes over.
            ok = rows.size() == kPageRows;
            std::reverse(rows.begin(), rows.end());
        } else if (d->anchorOk && m_posKnown && m_recNo >= start && m_recNo < start + kPageRows
                   && !keyOf(m_current).isEmpty()) {
            // Around the current record, whose place is known.
            const int before = m_recNo - start;
            QVector<Row> head;
            QVector<Row> tail;
            if (!read(m_current, false, before, head) || !read(m_current, true, kPageRows - before - 1, tail))
                return false;
            // Fewer rows before the record than its number says means that the number is out of
            // date, so this result is not used.
            ok = head.size() == before;
            if (ok) {
                std::reverse(head.begin(), head.end());
                rows = head;
                rows << m_current;
                rows += tail;
                reachedEnd = tail.size() < kPageRows - before - 1;
            }
        } else if (d->count > 0 && k == (d->count - 1) / kPageRows) {
            const int want = d->count - start;
            if (!select(QString(), {}, true, want, 0, rows))
                return false;
            ok = rows.size() == want;
            std::reverse(rows.begin(), rows.end());
        }
    }
    if (!ok) {
        ok = select(QString(), {}, false, kPageRows, start, rows);
        reachedEnd = ok && rows.size() < kPageRows;
    }
    if (!ok)
        return false;
    // A short page shows where the rows end: 37 rows on page 2 give a count of 400 + 37 = 437,
    // without a COUNT query.
    if (reachedEnd)
        d->count = start + rows.size();
    // Makes room by dropping the page with the lowest tick, the one used longest ago.
    while (d->pages.size() >= kMaxPages) {
        auto oldest = d->pages.begin();
        for (auto it = d->pages.begin(); it != d->pages.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        d->pages.erase(oldest);
    }
    Impl::Page page;
    page.rows = rows;
    page.used = ++d->tick;
    d->pages.insert(k, page);
    return true;
}

// Row 450 is on page 2 at offset 50. The pointer leads into the cache and holds only until pages
// are loaded or dropped, so callers that keep a row copy it. Null means no such row or a failed
// read.
Dataset::Row* Table::doRow(int row)
{
    // Once the count is known, a row past the end is answered without a query.
    if (row < 0 || (d->count >= 0 && row >= d->count))
        return nullptr;
    const int k = row / kPageRows;
    auto it = d->pages.find(k);
    if (it == d->pages.end()) {
        if (!loadPage(k))
            return nullptr;
        it = d->pages.find(k);
    }
    it->used = ++d->tick;
    const int off = row - k * kPageRows;
    if (off >= it->rows.size())
        return nullptr;
    return &it->rows[off];
}

// Fetches one column of one row by key. A row that has disappeared meanwhile gives NULL and still
// succeeds; false means no key or a failed query.
bool Table::doLoadLazy(Row& row, int col)
{
    const QVariantList key = keyOf(row);
    if (key.isEmpty())
        return false;
    QVariantList vals;
    const QString where = keyCond(key, vals);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    bool ok = q.prepare(QLatin1String("SELECT ") + quoteId(m_columns.at(col).name) + QLatin1String(" FROM ")
                        + quoteTable(d->table) + QLatin1String(" WHERE ") + where);
    if (ok) {
        for (const QVariant& v : std::as_const(vals))
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        setError(tr("Erreur de lecture de %1 : %2").arg(d->table, db_message(q.lastError())), q.lastError());
        return false;
    }
    row.v[col] = q.next() ? fromDb(col, q.value(0)) : null_of(m_columns.at(col).type);
    q.finish();
    return true;
}

// Reads a row by key alone, without the filter or the master link, so it also finds rows that this
// table does not show; callers ask isMember() for that. On failure `row` is left unchanged.
bool Table::doReadBack(const QVariantList& key, Row& row)
{
    if (key.isEmpty())
        return false;
    QVariantList vals;
    const QString where = keyCond(key, vals);
    QVector<Row> rows;
    const QString sql = QLatin1String("SELECT ") + d->selectList + QLatin1String(" FROM ") + quoteTable(d->table)
        + QLatin1String(" WHERE ") + where;
    if (!run(sql, vals, rows) || rows.isEmpty())
        return false;
    row = rows.first();
    return true;
}

// The filter is SQL text, so the database is asked whether it accepts the row. With neither filter
// nor link there is nothing to ask, and a row without a key is taken as belonging.
bool Table::isMember(const Row& row)
{
    if (d->filter.isEmpty() && !d->linked)
        return true;
    const QVariantList key = keyOf(row);
    if (key.isEmpty())
        return true;
    QString where;
    QVariantList vals;
    baseCond(where, vals);
    Cond c;
    c.add(where, vals);
    QVariantList kv;
    // add() takes kv by reference, so it sees the values that keyCond() puts there while the
    // arguments are evaluated.
    c.add(keyCond(key, kv), kv);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    bool ok = q.prepare(QLatin1String("SELECT COUNT(*) FROM ") + quoteTable(d->table) + QLatin1String(" WHERE ") + c.sql);
    if (ok) {
        for (const QVariant& v : std::as_const(c.vals))
            q.addBindValue(v);
        ok = q.exec() && q.next();
    }
    return ok && q.value(0).toInt() > 0;
}

int Table::doPlaceUpdated(int oldRow, const Row& row, const QVector<bool>& changed)
{
    if (!isMember(row)) {
        invalidate();
        return PlaceGone;
    }
    // Changing a column of the order can move the row. Without keyset mode the order is not fully
    // understood, so a move has to be assumed.
    bool orderTouched = !d->keyset;
    for (const Impl::Term& t : std::as_const(d->terms))
        if (changed.value(t.col))
            orderTouched = true;
    if (!orderTouched && oldRow >= 0) {
        // Same place: the cached copy takes the new values.
        auto it = d->pages.find(oldRow / kPageRows);
        // The page may have left the cache meanwhile; the row number holds all the same.
        if (it != d->pages.end() && oldRow % kPageRows < it->rows.size())
            it->rows[oldRow % kPageRows] = row;
        return oldRow;
    }
    invalidate();
    // The record was just read back, so once its number is known, loadPage() can read a page
    // around it. It is set after invalidate(), which clears it.
    d->anchorOk = true;
    return PlaceUnknown;
}

// The order decides where a new row stands, so append() and insert() end up the same on a Table.
int Table::doPlaceInserted(const Row& row)
{
    const bool member = isMember(row);
    invalidate();
    d->anchorOk = member;
    return member ? PlaceUnknown : PlaceGone;
}

void Table::doRemoved(int)
{
    // All rows after the removed one move up by one, so no later page could be kept as it is.
    invalidate();
}

// Goes straight to a record by its key values, given in the order of the key columns, without
// reading the rows before it. The number is left to resolvePos(). When the key is not found or the
// row is filtered out, the cursor stays.
bool Table::locateKey(const QVariantList& key)
{
    if (!requireActive())
        return false;
    if (key.isEmpty() || key.size() != d->pk.size()) {
        m_error = tr("Recherche : autant de valeurs que de colonnes de la clé sont attendues");
        return false;
    }
    if (!leaveRecord())
        return false;
    Row row;
    if (!doReadBack(key, row) || !isMember(row))
        return false;
    m_current = row;
    m_recNo = -1;
    m_posKnown = false;
    m_bof = m_eof = false;
    emit afterScroll();
    return true;
}

int Table::doFindKey(const QVariantList& key, int hint)
{
    if (key.isEmpty())
        return -1;
    if (d->keyset) {
        // In a total order, the number of a row equals the count of rows before it: 37 rows before
        // make it row 37, counting from 0. The row is read again first, so that the count uses the
        // order values now stored.
        Row row;
        if (!doReadBack(key, row) || !isMember(row))
            return -1;
        QString rel;
        QVariantList rv;
        relCond(row, false, rel, rv);
        QString where;
        QVariantList vals;
        baseCond(where, vals);
        Cond c;
        c.add(where, vals);
        c.add(rel, rv);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        bool ok = q.prepare(QLatin1String("SELECT COUNT(*) FROM ") + quoteTable(d->table) + QLatin1String(" WHERE ") + c.sql);
        if (ok) {
            for (const QVariant& v : std::as_const(c.vals))
                q.addBindValue(v);
            ok = q.exec() && q.next();
        }
        if (!ok) {
            setError(tr("Erreur de lecture de %1 : %2").arg(d->table, db_message(q.lastError())), q.lastError());
            return -1;
        }
        return q.value(0).toInt();
    }
    // Without a usable order the rows are searched, nearest the hint first.
    const int n = doCount();
    auto matches = [&](int i) {
        Row* r = doRow(i);
        return r && keyOf(*r) == key;
    };
    // The old place is the likeliest and costs one row; only then are the rows searched from the
    // start.
    if (hint >= 0 && hint < n && matches(hint))
        return hint;
    for (int i = 0; i < n; ++i)
        if (matches(i))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Query

struct Query::Impl {
    QString sql;
    QString splitFor;    // the text `split` was made from
    QStringList split;   // its statements
    QVariantMap params;  // lower-case names
    QVector<Row> rows;
    QString updateTable;
    QStringList pk;
    qint64 rowsAffected = -1;
    QVariant lastInsertId;
};

Query::Query(QObject* parent) : Dataset(parent), d(std::make_unique<Impl>()) {}
Query::~Query() = default;

// Parameters already set are kept for the new text.
void Query::setSql(const QString& sql)
{
    if (active())
        close();
    d->sql = sql;
}

QString Query::sql() const { return d->sql; }
void Query::setParam(const QString& name, const QVariant& value) { d->params.insert(name.toLower(), value); }
QVariant Query::param(const QString& name) const { return d->params.value(name.toLower()); }

// Each name once, whatever its case, in order of first use.
QStringList Query::paramNames() const
{
    QStringList out;
    const NamedSql ns = parse_named_sql(d->sql, isMysql());
    for (const QString& n : ns.names)
        if (!out.contains(n, Qt::CaseInsensitive))
            out << n;
    return out;
}

qint64 Query::rowsAffected() const { return d->rowsAffected; }
QVariant Query::lastInsertId() const { return d->lastInsertId; }

void Query::setUpdateTable(const QString& table)
{
    if (active())
        close();
    d->updateTable = table;
}

QString Query::updateTable() const { return d->updateTable; }
bool Query::canModify() const { return active() && !d->updateTable.isEmpty(); }
QString Query::writeTable() const { return d->updateTable; }
QStringList Query::keyColumns() const { return d->pk; }

// Shared by exec() and doOpen(). A name used twice is bound twice, and a parameter that was not
// set is bound as NULL.
bool Query::runStatement(QSqlQuery& q)
{
    QSqlDatabase db = database();
    if (!db.isValid() || !db.isOpen()) {
        m_error = tr("La connexion %1 n'est pas ouverte").arg(connectionName());
        return false;
    }
    if (d->sql.trimmed().isEmpty()) {
        m_error = tr("Requête vide");
        return false;
    }
    const NamedSql ns = parse_named_sql(d->sql, isMysql());
    bool ok;
    // A text without parameters is executed directly, with no prepare step.
    if (ns.names.isEmpty()) {
        ok = q.exec(d->sql);
    } else {
        ok = q.prepare(ns.sql);
        if (ok) {
            for (const QString& n : ns.names)
                q.addBindValue(bindKey(d->params.value(n.toLower())));
            ok = q.exec();
        }
    }
    if (!ok)
        setError(tr("Erreur SQL : %1").arg(db_message(q.lastError())), q.lastError());
    return ok;
}

bool Query::exec()
{
    clearError();
    if (active())
        close();
    // A text of several statements runs whole, in one transaction.
    if (d->sql.contains(QLatin1Char(';'))) {
        // The split is kept with the text it came from, so running the same text again with other
        // parameters does not split it again. All statements draw on the same parameters.
        if (d->splitFor != d->sql) {
            d->split = decoupe_script_sql(d->sql);
            d->splitFor = d->sql;
        }
        if (d->split.size() > 1) {
            QList<BoundStatement> all;
            for (const QString& st : std::as_const(d->split))
                all << BoundStatement{st, d->params};
            return execAll(all);
        }
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runStatement(q))
        return false;
    d->rowsAffected = q.numRowsAffected();
    d->lastInsertId = q.lastInsertId();
    q.finish();
    return true;
}

bool Query::execAll(const QList<BoundStatement>& statements)
{
    clearError();
    if (active())
        close();
    QString error;
    QSqlError sqlError;
    qint64 rows = 0;
    QVariant insertId;
    // The results of an earlier run stay in place when this one fails.
    if (!exec_statements(database(), statements, &error, &rows, &insertId, &sqlError)) {
        setError(error, sqlError);
        return false;
    }
    d->rowsAffected = rows;
    d->lastInsertId = insertId;
    return true;
}

// Runs the SQL, describes its columns, corrects their types and widths, then reads all rows. Types
// must be final before the first row is read, because newRow() and fromDb() go by them.
bool Query::doOpen()
{
    d->rows.clear();
    d->pk.clear();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (isMysql())
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!runStatement(q))
        return false;
    if (!q.isSelect()) {
        m_error = tr("La requête ne renvoie pas de lignes");
        return false;
    }
    const QSqlRecord rec = q.record();
    QSqlRecord tableRec;
    if (!d->updateTable.isEmpty()) {
        tableRec = database().record(d->updateTable);
        const QSqlIndex idx = database().primaryIndex(d->updateTable);
        for (int i = 0; i < idx.count(); ++i)
            d->pk << idx.fieldName(i);
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        Column c;
        c.name = f.name();
        c.type = QMetaType::Type(f.metaType().id());
        // A result column can be written when the update table has a column of that name. Joined
        // and computed columns of other names can still be set, but post() leaves them out.
        c.writable = !tableRec.isEmpty() && tableRec.indexOf(c.name) >= 0;
        m_columns << c;
    }
    if (!isMysql()) {
        // SQLite gives its dates as texts: a column of a table whose declared
        // type is a date or a date-time reads as QDate/QDateTime, as on
        // MariaDB.
        QHash<QString, QHash<QString, QMetaType::Type>> declared;  // table -> lower-case column -> type
        // Asks for each table's columns once, however many result columns come from it. The
        // reference points into `declared` and holds until the next insertion; the caller takes
        // its value at once.
        auto declaredOf = [&](const QString& table) -> const QHash<QString, QMetaType::Type>& {
            auto it = declared.find(table.toLower());
            if (it != declared.end())
                return *it;
            QHash<QString, QMetaType::Type> types;
            QSqlQuery p(database());
            p.setForwardOnly(true);
            if (p.exec(QLatin1String("PRAGMA table_info(") + quoteTable(table) + QLatin1Char(')')))
                while (p.next())
                    types.insert(p.value(1).toString().toLower(), sqlite_declared_type(p.value(2).toString()));
            return *declared.insert(table.toLower(), types);
        };
        for (int i = 0; i < rec.count(); ++i) {
            QString table = rec.field(i).tableName();
            // When the driver does not name the table, a writable column is looked up in the
            // update table.
            if (table.isEmpty() && m_columns.at(i).writable)
                table = d->updateTable;
            if (table.isEmpty())
                continue;
            const QMetaType::Type t = declaredOf(table).value(m_columns.at(i).name.toLower(), QMetaType::UnknownType);
            if (t == QMetaType::QDate || t == QMetaType::QDateTime)
                m_columns[i].type = t;
        }
    }
    if (isMysql()) {
        // Texts of a binary collation come as bytes: a column is a text when
        // its table's column is one, or, for an alias or an expression, when
        // no column of that name in the dossier holds bytes.
        QVector<int> bytes;
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns.at(i).type == QMetaType::QByteArray)
                bytes << i;
        // The schema is read only when some column came as bytes, which spares other queries this
        // cost.
        if (!bytes.isEmpty()) {
            QHash<QString, QString> byTable;  // "table.column" (lower case) -> type
            QHash<QString, bool> binaryName;  // lower-case column name -> some table holds bytes under it
            QSqlQuery w(database());
            w.setForwardOnly(true);
            if (w.exec(QStringLiteral("SELECT LOWER(TABLE_NAME), LOWER(COLUMN_NAME), LOWER(DATA_TYPE) "
                                      "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"))) {
                while (w.next()) {
                    const QString type = w.value(2).toString();
                    byTable.insert(w.value(0).toString() + QLatin1Char('.') + w.value(1).toString(), type);
                    if (type.contains(QLatin1String("blob")) || type.contains(QLatin1String("binary")))
                        binaryName[w.value(1).toString()] = true;
                }
            }
            for (int i : std::as_const(bytes)) {
                const QString col = m_columns.at(i).name.toLower();
                const QString table = rec.field(i).tableName().toLower();
                const auto it = byTable.constFind(table + QLatin1Char('.') + col);
                // A column found in its table is judged by its own type. Otherwise its name
                // decides: it stays bytes if some table has a blob or binary column of that name,
                // and becomes text if none has.
                const bool text = it != byTable.constEnd() ? mysql_text_type(*it) : !binaryName.value(col);
                if (text)
                    m_columns[i].type = QMetaType::QString;
            }
        }
    }
    if (isMysql() && !d->updateTable.isEmpty()) {
        QSqlQuery w(database());
        w.prepare(QStringLiteral("SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(?) "
                                 "AND DATA_TYPE IN ('char', 'varchar')"));
        w.addBindValue(d->updateTable);
        if (w.exec())
            while (w.next())
                for (Column& c : m_columns)
                    if (c.writable && c.name.compare(w.value(0).toString(), Qt::CaseInsensitive) == 0)
                        c.width = w.value(1).toInt();
    }
    // Taken before finishColumns() appends the calculated columns, which have no counterpart in
    // the result.
    const int dataCols = m_columns.size();
    finishColumns();
    while (q.next()) {
        Row r = newRow();
        for (int i = 0; i < dataCols; ++i)
            r.v[i] = fromDb(i, q.value(i));
        d->rows << r;
    }
    q.finish();
    // Calculated after the result is closed, since the callback may run queries of its own.
    for (Row& r : d->rows)
        calculate(r);
    return true;
}

void Query::doClose() { d->rows.clear(); }

// The SQL runs again with the parameters as they are now. The columns are cleared because doOpen()
// appends to them.
bool Query::doReload()
{
    d->rows.clear();
    m_columns.clear();
    return doOpen();
}

int Query::doCount() { return d->rows.size(); }

Dataset::Row* Query::doRow(int row)
{
    if (row < 0 || row >= d->rows.size())
        return nullptr;
    return &d->rows[row];
}

// Refreshes the columns that belong to the update table. Joined and computed columns keep the
// values `row` came with until the query is run again.
bool Query::doReadBack(const QVariantList& key, Row& row)
{
    if (key.isEmpty() || d->updateTable.isEmpty())
        return false;
    QStringList sel;
    QVector<int> cols;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).writable) {
            sel << quoteId(m_columns.at(i).name);
            cols << i;
        }
    }
    QStringList where;
    QVariantList vals;
    for (int k = 0; k < m_keyIdx.size(); ++k) {
        where << quoteId(m_columns.at(m_keyIdx.at(k)).name) + QLatin1String(" = ?");
        vals << bindKey(key.value(k));
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (isMysql())
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = q.prepare(QLatin1String("SELECT ") + sel.join(QLatin1String(", ")) + QLatin1String(" FROM ")
                        + quoteTable(d->updateTable) + QLatin1String(" WHERE ") + where.join(QLatin1String(" AND ")));
    if (ok) {
        for (const QVariant& v : std::as_const(vals))
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok || !q.next())
        return false;
    for (int p = 0; p < cols.size(); ++p)
        row.v[cols.at(p)] = fromDb(cols.at(p), q.value(p));
    q.finish();
    return true;
}

// The row keeps its place even when a column of the query's ORDER BY or WHERE changed; running the
// query again sorts and filters it.
int Query::doPlaceUpdated(int oldRow, const Row& row, const QVector<bool>&)
{
    if (oldRow < 0 || oldRow >= d->rows.size())
        return PlaceGone;
    d->rows[oldRow] = row;
    return oldRow;
}

int Query::doPlaceInserted(const Row& row)
{
    // An appended row goes to the end; an inserted one goes before the current record, since
    // m_recNo still holds the place from before the insert.
    const int at = (m_appendMode || m_recNo < 0) ? d->rows.size() : std::min<int>(m_recNo, d->rows.size());
    d->rows.insert(at, row);
    return at;
}

void Query::doRemoved(int row)
{
    if (row >= 0 && row < d->rows.size())
        d->rows.remove(row);
}

int Query::doFindKey(const QVariantList& key, int hint)
{
    if (key.isEmpty())
        return -1;
    // The old place is tried first, then the rows from the start. The whole result is in memory,
    // so this costs no query.
    if (hint >= 0 && hint < d->rows.size() && keyOf(d->rows.at(hint)) == key)
        return hint;
    for (int i = 0; i < d->rows.size(); ++i)
        if (keyOf(d->rows.at(i)) == key)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Statements in one transaction

namespace {

// An error, as from a server that does not know this variable, counts as no open transaction.
bool in_mysql_transaction(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q.exec(QStringLiteral("SELECT @@in_transaction")) && q.next() && q.value(0).toInt() == 1;
}

}  // namespace

// Runs the statements in order and undoes them all if one fails. The four result pointers may be
// null. Parameters are matched without regard to case, and each statement uses its own.
bool exec_statements(QSqlDatabase db, const QList<BoundStatement>& statements, QString* error, qint64* rowsAffected,
                     QVariant* lastInsertId, QSqlError* sqlError)
{
    auto fail = [&](const QString& msg, const QSqlError& e) {
        if (error)
            *error = msg;
        if (sqlError)
            *sqlError = e;
        return false;
    };
    if (!db.isValid() || !db.isOpen())
        return fail(QCoreApplication::translate("Dataset", "La connexion %1 n'est pas ouverte").arg(db.connectionName()),
                    QSqlError());
    if (rowsAffected)
        *rowsAffected = 0;
    if (statements.isEmpty())
        return true;
    const QString driver = db.driverName();
    const bool mysql = driver.startsWith(QLatin1String("QMYSQL")) || driver.startsWith(QLatin1String("QMARIADB"));

    // Our own transaction, or a savepoint inside the caller's, so that a
    // failure undoes exactly these statements. (SQLite: a savepoint outside a
    // transaction is one.)
    static int counter = 0;
    // The counter gives each call its own name, so a batch run inside another one does not release
    // the outer savepoint.
    const QString savepoint = QStringLiteral("talvane_lot_%1").arg(++counter);
    const bool useSavepoint = !mysql || in_mysql_transaction(db);
    {
        QSqlQuery b(db);
        const bool begun = useSavepoint ? b.exec(QStringLiteral("SAVEPOINT ") + savepoint) : db.transaction();
        if (!begun) {
            const QSqlError e = useSavepoint ? b.lastError() : db.lastError();
            return fail(QCoreApplication::translate("Dataset", "Transaction impossible : %1").arg(db_message(e)), e);
        }
    }
    auto undo = [&] {
        if (useSavepoint) {
            QSqlQuery r(db);
            // Rolling back to a savepoint undoes the work but leaves the savepoint open; the
            // RELEASE removes it, and on SQLite ends the transaction if this savepoint had started
            // it.
            r.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            r.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        } else {
            db.rollback();
        }
    };
    qint64 total = 0;
    for (const BoundStatement& st : statements) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const NamedSql ns = parse_named_sql(st.sql, mysql);
        bool ok = false;
        if (st.sql.trimmed().isEmpty()) {
            ok = true;
        } else if (ns.names.isEmpty()) {
            ok = q.exec(st.sql);
        } else {
            QHash<QString, QVariant> byName;
            for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
                byName.insert(it.key().toLower(), it.value());
            ok = q.prepare(ns.sql);
            if (ok) {
                for (const QString& n : ns.names)
                    q.addBindValue(to_bind(byName.value(n.toLower()), !mysql));
                ok = q.exec();
            }
        }
        if (!ok) {
            // Copied before finish() and the rollback, so the reported error is that of the failed
            // statement.
            const QSqlError e = q.lastError();
            q.finish();
            undo();
            return fail(QCoreApplication::translate("Dataset", "Erreur SQL : %1").arg(db_message(e)), e);
        }
        // A driver that cannot tell the number gives -1, which must not lower the total.
        if (q.numRowsAffected() > 0)
            total += q.numRowsAffected();
        // Overwritten by each statement, so the caller gets the value of the last one.
        if (lastInsertId)
            *lastInsertId = q.lastInsertId();
        q.finish();
    }
    QSqlQuery c(db);
    const bool done = useSavepoint ? c.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint) : db.commit();
    // A failed commit is undone as well, so that no transaction or savepoint stays open behind the
    // error.
    if (!done) {
        const QSqlError e = useSavepoint ? c.lastError() : db.lastError();
        undo();
        return fail(QCoreApplication::translate("Dataset", "Validation impossible : %1").arg(db_message(e)), e);
    }
    if (rowsAffected)
        *rowsAffected = total;
    return true;
}
