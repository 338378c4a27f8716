/*
 * Keeps a list of typed rows in a private in-memory SQLite database and exchanges it with two text
 * formats: one separated by semicolons with % escapes, the other in the RFC 4180 layout. A load
 * parses and converts the whole file first, then replaces the rows in a single transaction, so a
 * bad line leaves the table as it was. A save posts the pending edit, reads the rows back in the
 * current sort order and hands the complete text to the file writer. The path of a file that
 * failed to load is remembered in m_fichier_refuse, and a save over it is refused while it exists,
 * until a load succeeds.
 */
#include "memtable.h"

#include "cp1252.h"
#include "ecriture_sure.h"
#include "fichiers_programme.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include <atomic>

// Key column that cree_table puts in front of the declared ones. It gives unsorted rows their
// insertion order and is written to neither file format.
const QString MemTable::cle_enregistrement = QStringLiteral("RecId");

// The text is held as UTF-8 inside std::runtime_error and message() decodes it the same way, so
// accented letters survive the trip.
erreur_donnees::erreur_donnees(const QString& message) : std::runtime_error(message.toStdString()) {}

QString erreur_donnees::message() const
{
    return QString::fromStdString(what());
}

namespace {

// Each table object has its own connection and so its own memory database, which lets one table
// name serve them all.
const QString nom_table = QStringLiteral("mem");

// Removes the private connection once the table object is gone: it is a
// child of the table, so it is destroyed after the dataset has released
// every query on the connection.
class GardeConnexion : public QObject
{
public:
    GardeConnexion(const QString& nom, QObject* parent) : QObject(parent), m_nom(nom) {}
    ~GardeConnexion() override
    {
        {
            // The false argument keeps the lookup from reopening the connection. The enclosing
            // block ends the life of this handle before removeDatabase, which warns of a
            // connection still in use as long as a copy of it exists.
            QSqlDatabase db = QSqlDatabase::database(m_nom, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_nom);
    }

private:
    QString m_nom;
};

// What a column's declared type comes down to here: it decides the SQL storage, the word in the
// ";" header and the conversion in both directions.
enum class Sorte { Texte, Entier, Booleen, Reel, Date, DateHeure };

// A type not listed, QTime for example, is handled as text.
Sorte sorte(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Sorte::Entier;
    case QMetaType::Bool:
        return Sorte::Booleen;
    case QMetaType::Double:
    case QMetaType::Float:
        return Sorte::Reel;
    case QMetaType::QDate:
        return Sorte::Date;
    case QMetaType::QDateTime:
        return Sorte::DateHeure;
    default:
        return Sorte::Texte;
    }
}

// A STRICT table accepts few type names, so booleans are stored as 0 or 1 and dates as ISO text,
// whose alphabetical order is also the order in time.
QString type_sql(Sorte s)
{
    switch (s) {
    case Sorte::Entier:
    case Sorte::Booleen:
        return QStringLiteral("INTEGER");
    case Sorte::Reel:
        return QStringLiteral("REAL");
    default:
        return QStringLiteral("TEXT");
    }
}

// Word written after the column name in the ";" header and shown in conversion errors. chargeCsv
// does not read it back: the type declared in m_colonnes decides.
QString mot_type(Sorte s)
{
    switch (s) {
    case Sorte::Entier:
        return QStringLiteral("Integer");
    case Sorte::Booleen:
        return QStringLiteral("Boolean");
    case Sorte::Reel:
        return QStringLiteral("Float");
    case Sorte::Date:
        return QStringLiteral("Date");
    case Sorte::DateHeure:
        return QStringLiteral("DateTime");
    default:
        return QStringLiteral("String");
    }
}

// Doubling the inner quotes keeps the name in one piece: a"b becomes "a""b".
QString ident(const QString& nom)
{
    QString q = nom;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Default value of a column as an SQL literal (the column list comes from
// the program's code, never from a file).
QString litteral(Sorte s, const QVariant& v)
{
    switch (s) {
    case Sorte::Entier:
        return QString::number(v.toLongLong());
    case Sorte::Booleen:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Sorte::Reel:
        // The shortest text that reads back as the same double, with a point whatever the user's
        // locale.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: {
        QString t = v.toString();
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    }
}

// A value read from a file, in the form the column stores; false with the
// reason when it does not fit the column's type.
bool convertit(const ColonneMem& c, const QString& t, bool cite, QVariant& out, QString& raison)
{
    const Sorte s = sorte(c.type);
    // An empty field is NULL, except a quoted one in a text column, which is an empty string. The
    // RFC 4180 layout can thus tell the two apart; chargeCsv passes false for cite and gets NULL
    // for both.
    if (t.isEmpty() && (!cite || s != Sorte::Texte)) {
        out = QVariant();
        return true;
    }
    switch (s) {
    case Sorte::Texte:
        // A quoted empty field arrives as a null QString, since nothing was ever appended to it.
        // Bound like that it could be stored as NULL, so it is replaced by an empty string that is
        // not null.
        out = t.isNull() ? QStringLiteral("") : t;
        return true;
    case Sorte::Entier: {
        bool ok = false;
        // A decimal such as 12.5 or a number beyond 64 bits makes the conversion fail, so the
        // value is refused rather than rounded or cut.
        const qlonglong n = t.trimmed().toLongLong(&ok);
        if (!ok)
            break;
        out = n;
        return true;
    }
    case Sorte::Booleen: {
        const QString b = t.trimmed().toLower();
        // Lower case is compared because texte_valeur writes True and False. The forms 1, -1 and 0
        // are read too, and the column receives 1 or 0 in every accepted case.
        if (b == QLatin1String("true") || b == QLatin1String("1") || b == QLatin1String("-1")) {
            out = 1;
            return true;
        }
        if (b == QLatin1String("false") || b == QLatin1String("0")) {
            out = 0;
            return true;
        }
        break;
    }
    case Sorte::Reel: {
        bool ok = false;
        QString r = t.trimmed();
        double d = QLocale::c().toDouble(r, &ok);
        if (!ok) {
            // Second attempt with commas turned into points: when the first one refuses 3,5 it is
            // read as 3.5.
            r.replace(QLatin1Char(','), QLatin1Char('.'));
            d = QLocale::c().toDouble(r, &ok);
        }
        if (!ok)
            break;
        out = d;
        return true;
    }
    case Sorte::Date: {
        // A day that does not exist, such as 2023-02-30, gives an invalid date and is refused.
        const QDate d = QDate::fromString(t.trimmed(), Qt::ISODate);
        if (!d.isValid())
            break;
        out = d.toString(QStringLiteral("yyyy-MM-dd"));
        return true;
    }
    case Sorte::DateHeure: {
        // The form written by a save is tried first, then the general ISO form. Both are stored in
        // the first form, so 2024-01-05T08:30:00 becomes 2024-01-05 08:30:00 and stored texts sort
        // in order of time.
        QDateTime d = QDateTime::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid())
            d = QDateTime::fromString(t.trimmed(), Qt::ISODate);
        if (!d.isValid())
            break;
        out = d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return true;
    }
    }
    // Reached by each break above. The three texts are given to a single arg call so that a value
    // that itself contains %2 is not taken for a place to fill. The line number is added by the
    // callers, which know it.
    raison = QStringLiteral("valeur \"%1\" impossible dans la colonne %2 (%3)").arg(t, c.nom, mot_type(s));
    return false;
}

// A stored value as written to a file; `nul` tells a NULL value.
QString texte_valeur(const ColonneMem& c, const QVariant& v, bool& nul)
{
    // NULL gives an empty text; the flag lets sauveDat write it differently from an empty string.
    nul = v.isNull();
    if (nul)
        return QString();
    switch (sorte(c.type)) {
    case Sorte::Booleen:
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Sorte::Entier:
        return QString::number(v.toLongLong());
    case Sorte::Reel:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    // lit_lignes reads dates as the ISO text the table holds, so they go out unchanged.
    default:
        return v.toString();
    }
}

// Decodes UTF-8 and answers with a null string when the bytes are not valid; an empty file gives
// an empty string that is not null, so callers must test isNull and not isEmpty. The mark is
// removed from the caller's own array, so that chargeCsv can decode the same bytes another way
// without meeting it.
QString sans_bom(QByteArray& octets)
{
    if (octets.startsWith("\xEF\xBB\xBF"))
        octets.remove(0, 3);
    // Without state, a sequence cut off at the end of the file counts as an error instead of
    // waiting for more bytes.
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = dec.decode(octets);
    // Has a meaning only after the assignment to s, which is when the decoding takes place.
    if (dec.hasError())
        return QString();
    return s.isNull() ? QStringLiteral("") : s;
}

// ---- the ";" layout ---------------------------------------------------------

QString echappe_csv(const QString& t)
{
    // chargeCsv cuts the file at line ends before it looks at escapes, so a raw line end must not
    // remain in a field. The % is escaped as well, to keep the reading unambiguous: 5%;a is
    // written 5%%%;a.
    QString out;
    out.reserve(t.size());
    for (const QChar c : t) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else if (c == QLatin1Char(';'))
            out += QStringLiteral("%;");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("%r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("%n");
        else
            out += c;
    }
    return out;
}

// Splits at bare semicolons and undoes echappe_csv in the same pass, since a semicolon after a %
// belongs to the value. There is at least one field: an empty line gives one empty field, and a;b;
// gives three, the last empty.
QStringList champs_csv(const QString& ligne)
{
    QStringList champs;
    QString champ;
    const int n = ligne.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = ligne[i];
        if (c == QLatin1Char('%') && i + 1 < n) {
            const QChar d = ligne[i + 1];
            if (d == QLatin1Char(';') || d == QLatin1Char('%')) {
                champ += d;
                ++i;
            } else if (d == QLatin1Char('r')) {
                champ += QLatin1Char('\r');
                ++i;
            } else if (d == QLatin1Char('n')) {
                champ += QLatin1Char('\n');
                ++i;
            } else {
                // A % that starts no known pair is kept, and the next character is read normally
                // on the following turn: 10%x stays 10%x.
                champ += c;
            }
        } else if (c == QLatin1Char(';')) {
            champs << champ;
            champ.clear();
        } else {
            champ += c;
        }
    }
    champs << champ;
    return champs;
}

// ---- the RFC 4180 layout ----------------------------------------------------

struct Champ {
    QString texte;
    // True when the field was written between quotes. It is the one trace that separates "" from
    // nothing at all between two commas, and convertit relies on it.
    bool cite = false;
};

struct Enregistrement {
    QVector<Champ> champs;
    int ligne = 0;  // line of the file where the record begins
};

// Walks through the whole text rather than line by line, because a quoted field may contain line
// ends. An empty text succeeds with no record, and a final line end does not open an extra one,
// since the outer loop stops at the end of the text.
bool lit_rfc4180(const QString& s, QVector<Enregistrement>& sortie, QString& raison)
{
    const int n = s.size();
    int i = 0;
    int ligne = 1;
    while (i < n) {
        Enregistrement e;
        e.ligne = ligne;
        bool fin = false;
        while (!fin) {
            Champ ch;
            if (i < n && s[i] == QLatin1Char('"')) {
                ch.cite = true;
                // An unclosed quote swallows the rest of the text, so the error names the line
                // where the quote opened and not the last one reached.
                const int debut = ligne;
                ++i;
                bool ferme = false;
                while (i < n) {
                    const QChar c = s[i];
                    if (c == QLatin1Char('"')) {
                        // Two quotes in a row stand for one in the value: "a""b" reads as a"b.
                        if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                            ch.texte += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        ferme = true;
                        break;
                    }
                    // Counting the line feed and not the carriage return makes a CR LF pair inside
                    // quotes one line.
                    if (c == QLatin1Char('\n'))
                        ++ligne;
                    ch.texte += c;
                    ++i;
                }
                if (!ferme) {
                    raison = QStringLiteral("ligne %1 : guillemet non fermé").arg(debut);
                    return false;
                }
                // After the closing quote there must be a comma, a line end or the end of the
                // text; "ab"c is refused rather than guessed at.
                if (i < n && s[i] != QLatin1Char(',') && s[i] != QLatin1Char('\r') && s[i] != QLatin1Char('\n')) {
                    raison = QStringLiteral("ligne %1 : caractère inattendu après un guillemet fermant").arg(ligne);
                    return false;
                }
            } else {
                // In a field that does not begin with a quote, a later quote is an ordinary
                // character, so 5"x is read as it stands.
                while (i < n && s[i] != QLatin1Char(',') && s[i] != QLatin1Char('\r') && s[i] != QLatin1Char('\n'))
                    ch.texte += s[i++];
            }
            e.champs << ch;
            if (i >= n) {
                fin = true;
            } else if (s[i] == QLatin1Char(',')) {
                // The record goes on after a comma even at the end of the text, where the next
                // turn adds an empty field: a, gives two fields.
                ++i;
            } else {
                // CR LF, LF and a lone CR each end a record; the pair is consumed as one end so
                // that it does not produce a blank record.
                if (s[i] == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n'))
                    ++i;
                ++i;
                ++ligne;
                fin = true;
            }
        }
        sortie << e;
    }
    return true;
}

QString cite_rfc4180(const QString& t, bool nul)
{
    // NULL is written as nothing and an empty string as "", the difference that convertit restores
    // on reading.
    if (nul)
        return QString();
    // The test for an empty text comes first because front() and back() may not be called on one.
    const bool citer = t.isEmpty() || t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"'))
                       || t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n'))
                       || t.front().isSpace() || t.back().isSpace();
    if (!citer)
        return t;
    QString q = t;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Connection names are shared by the whole process, so each table takes a new number; the atomic
// keeps numbers distinct when tables are created on several threads.
std::atomic<int> compteur_connexions{0};

} // namespace

MemTable::MemTable(const QVector<ColonneMem>& colonnes, QObject* parent) : Table(parent), m_colonnes(colonnes)
{
    const QString nom = QStringLiteral("memtable_%1").arg(++compteur_connexions);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        // Such a database lives as long as its connection is open; closing the connection loses
        // the table and its rows.
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
    }
    new GardeConnexion(nom, this);
    // Both names are set before cree_table, which runs its query on the table's own connection.
    setConnectionName(nom);
    setTableName(nom_table);
    cree_table();
}

MemTable::~MemTable()
{
    // Closed here, while the members that doClose uses still exist.
    close();
}

const QVector<ColonneMem>& MemTable::colonnes() const
{
    return m_colonnes;
}

QStringList MemTable::noms_colonnes() const
{
    QStringList noms;
    for (const ColonneMem& c : m_colonnes)
        noms << c.nom;
    return noms;
}

// Ignores case, as SQLite does for column names. The result is a position in m_colonnes, which
// does not count RecId; the loaders take -1 as a file column to skip.
int MemTable::index_colonne(const QString& nom) const
{
    for (int i = 0; i < m_colonnes.size(); ++i)
        if (m_colonnes[i].nom.compare(nom, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString MemTable::libelle(const QString& nom) const
{
    const int i = index_colonne(nom);
    if (i < 0)
        return nom;
    // The label falls back on the column's name when it has none; an unknown name was returned as
    // given.
    return m_colonnes[i].libelle.isEmpty() ? m_colonnes[i].nom : m_colonnes[i].libelle;
}

bool MemTable::doOpen()
{
    if (!Table::doOpen())
        return false;
    // Dates are kept as ISO texts (a STRICT table has no date type); they
    // read as dates.
    for (const ColonneMem& c : std::as_const(m_colonnes)) {
        const Sorte s = sorte(c.type);
        if (s != Sorte::Date && s != Sorte::DateHeure)
            continue;
        // Matched by name and not by position, because the table has RecId in front of the
        // declared columns.
        for (Column& col : m_columns)
            if (col.name.compare(c.nom, Qt::CaseInsensitive) == 0)
                col.type = s == Sorte::Date ? QMetaType::QDate : QMetaType::QDateTime;
    }
    return true;
}

void MemTable::doClose()
{
    Table::doClose();
    // Closing normally empties the table. remplace_lignes sets this flag around its own close, so
    // that the old rows are still there if the load fails.
    if (m_garde_lignes)
        return;
    QSqlQuery q(database());
    // DELETE keeps the table and its AUTOINCREMENT counter, so later rows get higher RecId values
    // instead of reusing old ones.
    if (!q.exec(QStringLiteral("DELETE FROM ") + ident(nom_table)))
        setError(QStringLiteral("Vidage de la table en mémoire impossible"), q.lastError());
}

bool MemTable::cree_table()
{
    QStringList defs{ident(cle_enregistrement) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const ColonneMem& c : m_colonnes) {
        const Sorte s = sorte(c.type);
        QString def = ident(c.nom) + QLatin1Char(' ') + type_sql(s);
        // Without a default the column starts as NULL; 0 and false are real values and are kept as
        // defaults.
        if (c.defaut.isValid() && !c.defaut.isNull())
            def += QStringLiteral(" DEFAULT ") + litteral(s, c.defaut);
        defs << def;
    }
    QSqlQuery q(database());
    // STRICT makes SQLite refuse a value that does not fit the column's type, so type_sql and the
    // values convertit produces must stay in agreement.
    if (!q.exec(QStringLiteral("CREATE TABLE ") + ident(nom_table) + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
                + QStringLiteral(") STRICT"))) {
        setError(QStringLiteral("Création de la table en mémoire impossible"), q.lastError());
        return false;
    }
    return true;
}

bool MemTable::redefinit(const QVector<ColonneMem>& colonnes)
{
    if (active()) {
        setError(QStringLiteral("La table en mémoire doit être fermée pour changer ses colonnes"));
        return false;
    }
    {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + ident(nom_table))) {
            setError(QStringLiteral("Suppression de la table en mémoire impossible"), q.lastError());
            return false;
        }
    }
    // Changed once the old table is gone, so that after a failed DROP the list still describes the
    // table that exists.
    m_colonnes = colonnes;
    return cree_table();
}

bool MemTable::echec_chargement(const QString& fichier, const QString& raison)
{
    // The absolute path lets prepare_sauvegarde recognise the file even when it is named
    // differently, by a relative path for instance. The constant false result lets a loader report
    // and leave in one statement.
    m_fichier_refuse = QFileInfo(fichier).absoluteFilePath();
    setError(QStringLiteral("Fichier ") + fichier + QStringLiteral(" illisible : ") + raison);
    return false;
}

bool MemTable::remplace_lignes(const QVector<QVector<QVariant>>& lignes, const QVector<int>& colonnes_fichier)
{
    QStringList noms;
    QStringList marques;
    QVector<int> utiles;  // positions in the file of the columns kept
    // Entry i is the table column that receives file column i, or -1. With 2, -1, 0 the positions
    // kept are 0 and 2, and the INSERT names columns 2 and 0 in that order. Table columns that the
    // file lacks take their default.
    for (int i = 0; i < colonnes_fichier.size(); ++i) {
        if (colonnes_fichier[i] < 0)
            continue;
        utiles << i;
        noms << ident(m_colonnes[colonnes_fichier[i]].nom);
        marques << QStringLiteral("?");
    }
    const bool etait_ouverte = active();
    if (etait_ouverte) {
        m_garde_lignes = true;  // a failed load leaves the rows as they were
        close();
        m_garde_lignes = false;
    }
    QSqlDatabase db = database();
    if (!db.transaction()) {
        setError(QStringLiteral("Chargement de la table en mémoire impossible"), db.lastError());
        open();
        return false;
    }
    bool ok = true;
    // The error is copied as soon as it occurs, because rollback() can replace the connection's
    // last error.
    QSqlError err;
    {
        // The block destroys the query before the commit or rollback, so that no statement is
        // still pending on the connection.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("DELETE FROM ") + ident(nom_table))) {
            ok = false;
            err = q.lastError();
        }
        // Nothing is prepared when there are no rows: an empty file comes with no columns either,
        // and the INSERT would not be valid SQL.
        if (ok && !lignes.isEmpty() && !q.prepare(QStringLiteral("INSERT INTO ") + ident(nom_table) + QStringLiteral(" (")
                             + noms.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                             + marques.join(QLatin1Char(',')) + QLatin1Char(')'))) {
            ok = false;
            err = q.lastError();
        }
        // The statement is prepared once and bound again for each row. The first failure stops the
        // loop, and the rollback brings back the deleted rows too.
        for (int r = 0; ok && r < lignes.size(); ++r) {
            for (int k = 0; k < utiles.size(); ++k)
                q.bindValue(k, lignes[r][utiles[k]]);
            if (!q.exec()) {
                ok = false;
                err = q.lastError();
            }
        }
    }
    if (ok && !db.commit()) {
        ok = false;
        err = db.lastError();
    }
    if (!ok) {
        db.rollback();
        setError(QStringLiteral("Chargement de la table en mémoire impossible"), err);
    }
    // The table is open on its new rows (or on its old ones after a failure).
    open();
    return ok;
}

bool MemTable::lit_lignes(QVector<QVector<QVariant>>& lignes)
{
    QStringList noms;
    for (const ColonneMem& c : m_colonnes)
        noms << ident(c.nom);
    QString ordre = orderBy().trimmed();
    // RecId decides between rows that the chosen sort leaves equal, so successive saves of the
    // same rows keep the same order. A sort on nom becomes nom, "RecId".
    ordre = ordre.isEmpty() ? ident(cle_enregistrement) : ordre + QStringLiteral(", ") + ident(cle_enregistrement);
    QSqlQuery q(database());
    // The rows are read once from first to last, so the query need not keep those already passed.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ") + noms.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + ident(nom_table)
                + QStringLiteral(" ORDER BY ") + ordre)) {
        setError(QStringLiteral("Lecture de la table en mémoire impossible"), q.lastError());
        return false;
    }
    while (q.next()) {
        QVector<QVariant> ligne(m_colonnes.size());
        // The SELECT lists the columns in the order of m_colonnes and leaves RecId out, so one
        // index serves both.
        for (int i = 0; i < m_colonnes.size(); ++i)
            ligne[i] = q.value(i);
        lignes << ligne;
    }
    return true;
}

bool MemTable::prepare_sauvegarde(const QString& fichier)
{
    const QFileInfo info(fichier);
    // The file may still hold data that can be repaired by hand, hence the refusal. Once it has
    // been deleted, saving under the same name is allowed again.
    if (!m_fichier_refuse.isEmpty() && info.absoluteFilePath() == m_fichier_refuse && info.exists()) {
        setError(QStringLiteral("Fichier ") + fichier
                 + QStringLiteral(" endommagé : il n'est pas remplacé. Corrigez-le ou supprimez-le."));
        return false;
    }
    // lit_lignes reads the SQL table, where a row still being edited does not appear yet. If it
    // cannot be posted, nothing is written.
    if ((state() == DatasetState::Edit || state() == DatasetState::Insert) && !post())
        return false;
    return true;
}

bool MemTable::ecrit_fichier(const QString& fichier, const QByteArray& contenu)
{
    // A list goes anywhere but over the dossier's file or the catalogue.
    if (const QString refus = refus_fichier_programme(fichier, true); !refus.isEmpty()) {
        setError(refus);
        return false;
    }
    const issue_ecriture r = ecrit_fichier_sur(fichier, contenu);
    if (!r.ecrit) {
        setError(QStringLiteral("Enregistrement du fichier ") + fichier + QStringLiteral(" impossible : ") + r.erreur);
        return false;
    }
    // Reached when the damaged file had been deleted and a new one has just taken its name: it no
    // longer needs protecting.
    if (QFileInfo(fichier).absoluteFilePath() == m_fichier_refuse)
        m_fichier_refuse.clear();
    clearError();
    return true;
}

bool MemTable::chargeCsv(const QString& fichier)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return echec_chargement(fichier, f.errorString());
    QByteArray octets = f.readAll();
    f.close();
    QString texte = sans_bom(octets);
    // Bytes that are not valid UTF-8 are read as Windows-1252. An empty file does not come here,
    // since its text is empty but not null.
    if (texte.isNull())
        texte = depuis_cp1252(octets);

    // Raw line ends separate records, as those inside values are written %n and %r. A text that
    // ends with a line feed leaves an empty last piece, which is dropped so that it does not count
    // as a line.
    QStringList lignes = texte.split(QLatin1Char('\n'));
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    for (QString& l : lignes)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (lignes.isEmpty() || lignes.first().trimmed().isEmpty())
        return echec_chargement(fichier, QStringLiteral("ligne 1 : en-tête absent"));

    const QStringList entete = champs_csv(lignes.first());
    QVector<int> colonnes_fichier;
    bool connue = false;
    for (const QString& def : entete) {
        // A header cell has the form name:type:width, as in nom:String:20, and only the name is
        // used; a bare name works as well.
        const QString nom = def.section(QLatin1Char(':'), 0, 0).trimmed();
        const int idx = index_colonne(nom);
        // Two file columns for one table column would name it twice in the INSERT. Unknown columns
        // may repeat, as all of them are skipped.
        if (idx >= 0 && colonnes_fichier.contains(idx))
            return echec_chargement(fichier, QStringLiteral("ligne 1 : colonne %1 en double").arg(nom));
        colonnes_fichier << idx;
        connue = connue || idx >= 0;
    }
    // At least one column must match, otherwise the INSERT would have no column to fill.
    if (!connue)
        return echec_chargement(fichier, QStringLiteral("ligne 1 : aucune colonne connue dans l'en-tête"));

    QVector<QVector<QVariant>> valeurs;
    for (int n = 1; n < lignes.size(); ++n) {
        // With a single column, an empty line is a row whose value is NULL, so it is skipped only
        // when the header has several.
        if (lignes[n].isEmpty() && entete.size() > 1)
            continue;
        const QStringList champs = champs_csv(lignes[n]);
        if (champs.size() != entete.size())
            return echec_chargement(fichier, QStringLiteral("ligne %1 : %2 champs au lieu de %3")
                                                 .arg(n + 1)
                                                 .arg(champs.size())
                                                 .arg(entete.size()));
        // The row keeps the file's positions; those of unknown columns stay unset and
        // remplace_lignes does not read them.
        QVector<QVariant> ligne(champs.size());
        for (int k = 0; k < champs.size(); ++k) {
            if (colonnes_fichier[k] < 0)
                continue;
            QString raison;
            if (!convertit(m_colonnes[colonnes_fichier[k]], champs[k], false, ligne[k], raison))
                return echec_chargement(fichier, QStringLiteral("ligne %1 : ").arg(n + 1) + raison);
        }
        valeurs << ligne;
    }
    if (!remplace_lignes(valeurs, colonnes_fichier))
        return false;
    m_fichier_refuse.clear();
    clearError();
    return true;
}

bool MemTable::sauveCsv(const QString& fichier)
{
    if (!prepare_sauvegarde(fichier))
        return false;
    QVector<QVector<QVariant>> lignes;
    if (!lit_lignes(lignes))
        return false;
    QString texte;
    QStringList entete;
    // The type and width are written for information: chargeCsv takes both from the program's own
    // columns.
    for (const ColonneMem& c : m_colonnes)
        entete << echappe_csv(c.nom) + QLatin1Char(':') + mot_type(sorte(c.type)) + QLatin1Char(':')
                      + QString::number(c.largeur);
    texte += entete.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const auto& ligne : lignes) {
        QStringList champs;
        for (int i = 0; i < m_colonnes.size(); ++i) {
            bool nul = false;
            // The flag is not used in this layout, so NULL and an empty string both give an empty
            // field and come back as NULL.
            champs << echappe_csv(texte_valeur(m_colonnes[i], ligne[i], nul));
        }
        texte += champs.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return ecrit_fichier(fichier, texte.toUtf8());
}

bool MemTable::chargeDat(const QString& fichier)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return echec_chargement(fichier, f.errorString());
    QByteArray octets = f.readAll();
    f.close();
    const QString texte = sans_bom(octets);
    // Unlike chargeCsv, there is no second encoding to try: the file is refused.
    if (texte.isNull())
        return echec_chargement(fichier, QStringLiteral("texte non UTF-8"));

    QVector<Enregistrement> enregistrements;
    QString raison;
    if (!lit_rfc4180(texte, enregistrements, raison))
        return echec_chargement(fichier, raison);
    if (enregistrements.isEmpty()) {
        // An empty file is an empty list.
        if (!remplace_lignes({}, {}))
            return false;
        m_fichier_refuse.clear();
        clearError();
        return true;
    }

    const Enregistrement& entete = enregistrements.first();
    QVector<int> colonnes_fichier;
    bool connue = false;
    for (const Champ& ch : entete.champs) {
        const int idx = index_colonne(ch.texte.trimmed());
        if (idx >= 0 && colonnes_fichier.contains(idx))
            return echec_chargement(fichier, QStringLiteral("ligne 1 : colonne %1 en double").arg(ch.texte));
        colonnes_fichier << idx;
        connue = connue || idx >= 0;
    }
    if (!connue)
        return echec_chargement(fichier, QStringLiteral("ligne 1 : aucune colonne connue dans l'en-tête"));

    // The header fixes the number of fields for each record, skipped columns included.
    const int nb = entete.champs.size();
    QVector<QVector<QVariant>> valeurs;
    for (int r = 1; r < enregistrements.size(); ++r) {
        const Enregistrement& e = enregistrements[r];
        // A blank line between records.
        if (nb > 1 && e.champs.size() == 1 && !e.champs[0].cite && e.champs[0].texte.isEmpty())
            continue;
        if (e.champs.size() != nb)
            return echec_chargement(fichier, QStringLiteral("ligne %1 : %2 champs au lieu de %3")
                                                 .arg(e.ligne)
                                                 .arg(e.champs.size())
                                                 .arg(nb));
        QVector<QVariant> ligne(nb);
        for (int k = 0; k < nb; ++k) {
            if (colonnes_fichier[k] < 0)
                continue;
            // Passing cite on is what lets a quoted empty text return as an empty string and a
            // bare one as NULL.
            if (!convertit(m_colonnes[colonnes_fichier[k]], e.champs[k].texte, e.champs[k].cite, ligne[k], raison))
                return echec_chargement(fichier, QStringLiteral("ligne %1 : ").arg(e.ligne) + raison);
        }
        valeurs << ligne;
    }
    if (!remplace_lignes(valeurs, colonnes_fichier))
        return false;
    m_fichier_refuse.clear();
    clearError();
    return true;
}

bool MemTable::sauveDat(const QString& fichier)
{
    if (!prepare_sauvegarde(fichier))
        return false;
    QVector<QVector<QVariant>> lignes;
    if (!lit_lignes(lignes))
        return false;
    QString texte;
    QStringList entete;
    // This header holds names alone, without type or width; a name containing a comma or a quote
    // is quoted like a value.
    for (const ColonneMem& c : m_colonnes)
        entete << cite_rfc4180(c.nom, false);
    texte += entete.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const auto& ligne : lignes) {
        QStringList champs;
        for (int i = 0; i < m_colonnes.size(); ++i) {
            bool nul = false;
            const QString t = texte_valeur(m_colonnes[i], ligne[i], nul);
            champs << cite_rfc4180(t, nul);
        }
        texte += champs.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // Written as UTF-8 without a mark at the start, which sans_bom accepts as well as a file that
    // has one.
    return ecrit_fichier(fichier, texte.toUtf8());
}
