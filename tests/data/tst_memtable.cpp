// In-memory tables: rows, order, and the two file layouts with their damage
// rules.
#include "memtable.h"

#include "cp1252.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One column for each type under test. The tests give rows as lists of values, so the order here
// is part of their data. Only Nom has a label and a width, and only Actif has a default, which
// lets the tests check both the set and the unset case.
QVector<ColonneMem> colonnes_essai()
{
    return {
        {QStringLiteral("Nom"), QMetaType::QString, 100, QVariant(), QStringLiteral("Nom du tiers")},
        {QStringLiteral("Nombre"), QMetaType::Int, 0, QVariant(), QString()},
        {QStringLiteral("Actif"), QMetaType::Bool, 0, QVariant(false), QString()},
        {QStringLiteral("Montant"), QMetaType::Double, 0, QVariant(), QString()},
        {QStringLiteral("Jour"), QMetaType::QDate, 0, QVariant(), QString()},
    };
}

// A file that cannot be opened reads as empty, so comparing the result with a non-empty text also
// proves that the file exists.
QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY leaves only this helper when it fails: the test is marked as failed but its caller goes
// on. The file is closed at the end of the function, so the bytes are written out before the
// caller loads it.
void ecrit(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

// Appends one row and posts it, giving the values to the columns by position. A shorter list
// leaves the last columns unset, so they take their default or stay NULL; a longer one would read
// past the columns. When the post is refused the row stays pending, and the caller has to cancel
// it.
bool ajoute(MemTable& t, const QVariantList& valeurs)
{
    if (!t.append())
        return false;
    for (int i = 0; i < valeurs.size(); ++i)
        t.fieldByName(t.colonnes()[i].nom).set(valeurs[i]);
    return t.post();
}

// Every row of the table, in its order, as the declared columns read.
QList<QVariantList> lignes(MemTable& t)
{
    QList<QVariantList> out;
    // Opening a table that was closed empties it, so a closed table gives an empty list here and
    // not its former rows.
    if (!t.active())
        t.open();
    // The walk moves the table's own cursor and leaves it after the last row. A caller that reads
    // a field afterwards must first go back to a row.
    t.first();
    while (!t.eof()) {
        QVariantList l;
        for (const ColonneMem& c : t.colonnes())
            l << t.fieldByName(c.nom).value();
        out << l;
        t.next();
    }
    return out;
}

// Values with what the layouts must carry: accents, both separators, the
// escape and quote characters, line breaks, blanks at both ends, an empty
// text beside NULL values.
const QList<QVariantList>& lignes_delicates()
{
    // The numbers are all different, with one NULL, so sorting by Nombre gives a single possible
    // order. The dates are given as text and become dates in the table.
    static const QList<QVariantList> l{
        {QStringLiteral("Société Générale; agence \"Nord\", 50%"), 3, true, 1234.56, QStringLiteral("2026-03-14")},
        {QStringLiteral("  deux lignes\r\nici %r %; %% fin  "), -7, false, -0.1, QVariant()},
        {QStringLiteral(""), QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("Œuvre € ü ß 漢字"), 0, true, 1e-9, QStringLiteral("2007-01-31")},
    };
    return l;
}

// What a row reads back as: booleans and integers are stored as integers.
QVariantList normalise(const QVariantList& l)
{
    QVariantList out;
    for (const QVariant& v : l) {
        // The NULL test comes first so that a typed NULL and a plain one compare as equal. After
        // it, true becomes 1 and the int 3 becomes the 64-bit 3; texts, doubles and dates pass
        // unchanged.
        if (v.isNull())
            out << QVariant();
        else if (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::Int)
            out << QVariant(v.toLongLong());
        else
            out << v;
    }
    return out;
}

} // namespace

// Checks MemTable through its public calls: rows are posted with ajoute, read back with lignes,
// and saved and loaded in two layouts, comma-separated "dat" and semicolon-separated "csv". The
// tests of the layouts compare the exact bytes written, then feed the loader hand-written and
// damaged files. Tests that write files do so in a temporary directory of their own, so no state
// passes from one test to the next. A refused row stays pending until it is cancelled, and closing
// a table loses its rows unless they were saved.
class TstMemtable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and forgets the pattern when the function ends,
    // so it has to be set again each time.
    void init()
    {
        // A query left on a removed connection would show as this warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use|duplicate connection")));
    }

    void rows_are_kept_in_insertion_or_chosen_order()
    {
        MemTable t(colonnes_essai());
        QVERIFY2(t.open(), qPrintable(t.lastError()));
        QVERIFY(t.isEmpty());
        QCOMPARE(t.noms_colonnes(), (QStringList{"Nom", "Nombre", "Actif", "Montant", "Jour"}));
        // The label is found whatever the case of the column name. A column without a label, such
        // as Nombre on the next line, answers with its own name.
        QCOMPARE(t.libelle(QStringLiteral("nom")), QStringLiteral("Nom du tiers"));
        QCOMPARE(t.libelle(QStringLiteral("Nombre")), QStringLiteral("Nombre"));
        // The key column can be reached as a field although the list of names compared above
        // leaves it out.
        QVERIFY(t.fieldByName(MemTable::cle_enregistrement).isValid());

        // The rows b 2, c 9 and a 5 are sorted neither by name nor by number, so the insertion
        // order cannot be mistaken for a sort.
        QVERIFY2(ajoute(t, {QStringLiteral("b"), 2}), qPrintable(t.lastError()));
        QVERIFY(ajoute(t, {QStringLiteral("c"), 9}));
        QVERIFY(ajoute(t, {QStringLiteral("a"), 5}));
        QCOMPARE(t.recordCount(), 3);
        QStringList noms;
        for (const auto& l : lignes(t))
            noms << l[0].toString();
        QCOMPARE(noms, (QStringList{"b", "c", "a"}));
        // The column default applies to a row that leaves it unset.
        t.first();
        QCOMPARE(t.fieldByName(QStringLiteral("Actif")).asBoolean(), false);
        // The value must really be false: a NULL would also read as false through asBoolean, so
        // the check above is not enough.
        QVERIFY(!t.fieldByName(QStringLiteral("Actif")).isNull());

        // The numbers 9, 5 and 2 give c, a, b. The new order applies to a table that is already
        // open and filled.
        t.setOrderBy(QStringLiteral("Nombre DESC"));
        noms.clear();
        for (const auto& l : lignes(t))
            noms << l[0].toString();
        QCOMPARE(noms, (QStringList{"c", "a", "b"}));

        // Rows can be edited and removed through the key column.
        QVERIFY(t.locate(QStringLiteral("Nom"), QStringLiteral("a")));
        QVERIFY(t.edit());
        // With 10, row a passes c, which has 9. Once b is removed, the list must read a, c, so the
        // order follows the edited value.
        t.fieldByName(QStringLiteral("Nombre")).set(10);
        QVERIFY2(t.post(), qPrintable(t.lastError()));
        QVERIFY(t.locate(QStringLiteral("Nom"), QStringLiteral("b")));
        QVERIFY(t.remove());
        noms.clear();
        for (const auto& l : lignes(t))
            noms << l[0].toString();
        QCOMPARE(noms, (QStringList{"a", "c"}));

        QVERIFY(t.emptyTable());
        QVERIFY(t.isEmpty());
    }

    void a_value_of_the_wrong_type_is_refused_at_post()
    {
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        QVERIFY(t.append());
        // set accepts the text without complaint; the type is checked only when the row is posted.
        t.fieldByName(QStringLiteral("Nombre")).set(QStringLiteral("douze"));
        QVERIFY(!t.post());
        // The refused row is still being edited. Cancelling drops it, which is why the table is
        // empty again.
        t.cancel();
        QVERIFY(t.isEmpty());
    }

    // Closing a table and opening it again empties it; a pending new row is
    // cancelled with the close. A load opens the table on what it loaded.
    void closing_and_opening_again_empties_the_table()
    {
        QTemporaryDir tmp;
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        QVERIFY(ajoute(t, {QStringLiteral("a"), 1}));
        QVERIFY(ajoute(t, {QStringLiteral("b"), 2}));
        const QString fichier = tmp.filePath(QStringLiteral("liste.csv"));
        // The file is written while the table is still open, because closing it loses the rows. It
        // serves for the two loads further down.
        QVERIFY2(t.sauveCsv(fichier), qPrintable(t.lastError()));
        t.close();
        QVERIFY(t.open());
        QVERIFY(t.isEmpty());
        QCOMPARE(t.recordCount(), 0);

        QVERIFY(t.append());
        t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("en cours"));
        // The row was never posted, so the close must drop it without an error and without saving
        // it.
        t.close();
        QVERIFY(t.open());
        QCOMPARE(t.recordCount(), 0);

        t.close();
        // The table is closed here, and the load opens it by itself. Calling open afterwards is
        // not needed to see the rows.
        QVERIFY2(t.chargeCsv(fichier), qPrintable(t.lastError()));
        QVERIFY(t.active());
        QCOMPARE(t.recordCount(), 2);
        // A reload over an open table replaces its rows, once.
        QVERIFY(t.chargeCsv(fichier));
        // Two rows and not four: a load replaces the content and does not add to it.
        QCOMPARE(t.recordCount(), 2);
        t.close();
        QVERIFY(t.open());
        QCOMPARE(t.recordCount(), 0);
    }

    // A date column reads as a date; a day-first text is that date and a text
    // that is no date is refused.
    void dates_read_as_dates()
    {
        QTemporaryDir tmp;
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        // 16 cannot be a month, so only the day-first reading gives a date.
        QVERIFY2(ajoute(t, {QStringLiteral("a"), 1, true, 1.5, QStringLiteral("16/12/2026")}), qPrintable(t.lastError()));
        QCOMPARE(t.fieldByName(QStringLiteral("Jour")).value().typeId(), int(QMetaType::QDate));
        QCOMPARE(t.fieldByName(QStringLiteral("Jour")).asDate(), QDate(2026, 12, 16));
        QCOMPARE(t.fieldByName(QStringLiteral("Jour")).asString(), QStringLiteral("2026-12-16"));
        // The form is right but 31 February does not exist, so the post is refused and the error
        // names the column.
        QVERIFY(!ajoute(t, {QStringLiteral("b"), 2, true, 1.5, QStringLiteral("31/02/2026")}));
        QVERIFY2(t.lastError().contains(QStringLiteral("Jour")), qPrintable(t.lastError()));
        // Without this the refused row would still be pending, and a save posts a pending row
        // first.
        t.cancel();
        QCOMPARE(t.recordCount(), 1);
        const QString fichier = tmp.filePath(QStringLiteral("liste.dat"));
        QVERIFY(t.sauveDat(fichier));
        // Jour is the last column, so the date stands between a comma and the line end, year first
        // and without quotes, whatever form was typed.
        QVERIFY2(lit(fichier).contains(",2026-12-16\r\n"), lit(fichier).constData());
        MemTable u(colonnes_essai());
        QVERIFY(u.chargeDat(fichier));
        // The field is read straight after the load, without a call to first, so a load must leave
        // the cursor on a row.
        QCOMPARE(u.fieldByName(QStringLiteral("Jour")).asDate(), QDate(2026, 12, 16));
    }

    void tables_are_independent()
    {
        // Allocated on the heap so that this table can be destroyed while the other one is still
        // in use.
        auto* a = new MemTable(colonnes_essai());
        MemTable b(colonnes_essai());
        QVERIFY(a->connectionName() != b.connectionName());
        QVERIFY(a->open() && b.open());
        QVERIFY(ajoute(*a, {QStringLiteral("seul")}));
        QCOMPARE(a->recordCount(), 1);
        QCOMPARE(b.recordCount(), 0);
        // The name is copied before the delete, since the table can no longer be asked for it
        // afterwards.
        const QString nom = a->connectionName();
        delete a;
        // Destroying a table must also remove its database connection, and the other table must go
        // on working on its own.
        QVERIFY(!QSqlDatabase::contains(nom));
        QVERIFY(ajoute(b, {QStringLiteral("encore")}));
        QCOMPARE(b.recordCount(), 1);
    }

    void columns_can_be_redefined_while_closed()
    {
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        // The columns of an open table cannot change: the call is refused, and the same call
        // succeeds once the table is closed.
        QVERIFY(!t.redefinit({{QStringLiteral("Autre"), QMetaType::QString, 10, {}, {}}}));
        t.close();
        QVERIFY2(t.redefinit({{QStringLiteral("Autre"), QMetaType::QString, 10, {}, {}}}), qPrintable(t.lastError()));
        QVERIFY(t.open());
        QCOMPARE(t.noms_colonnes(), QStringList{QStringLiteral("Autre")});
        QVERIFY(t.fieldByName(QStringLiteral("Autre")).isValid());
        QVERIFY(ajoute(t, {QStringLiteral("x")}));
    }

    void round_trip_data()
    {
        QTest::addColumn<bool>("dat");
        QTest::newRow("dat") << true;
        QTest::newRow("csv") << false;
    }

    void round_trip()
    {
        QFETCH(bool, dat);
        QTemporaryDir tmp;
        const QString fichier = tmp.filePath(QStringLiteral("liste"));
        MemTable t(colonnes_essai());
        // Both tables are sorted by the same column, so the rows can be compared one by one.
        t.setOrderBy(QStringLiteral("Nombre"));
        QVERIFY(t.open());
        for (const auto& l : lignes_delicates())
            QVERIFY2(ajoute(t, l), qPrintable(t.lastError()));
        // A pending edit is posted before the save.
        QVERIFY(t.append());
        // This row is left unposted on purpose. The save must post it, which gives the 4 + 1 = 5
        // rows expected below and a table back in browse state.
        t.fieldByName(QStringLiteral("Nom")).set(QStringLiteral("en cours"));
        t.fieldByName(QStringLiteral("Nombre")).set(100);
        QVERIFY2(dat ? t.sauveDat(fichier) : t.sauveCsv(fichier), qPrintable(t.lastError()));
        QCOMPARE(t.state(), DatasetState::Browse);
        // The reference is what the table itself reads after the save and not the literals, so the
        // dates are already dates on both sides.
        const QList<QVariantList> attendu = lignes(t);
        QCOMPARE(attendu.size(), 5);
        // Files are written without a byte-order mark, although the loader accepts one.
        QVERIFY(!lit(fichier).startsWith("\xEF\xBB\xBF"));

        MemTable u(colonnes_essai());
        u.setOrderBy(QStringLiteral("Nombre"));
        QVERIFY(u.open());
        // This row must be gone after the load; otherwise the list read back would have six rows.
        QVERIFY(ajoute(u, {QStringLiteral("remplacé par le chargement")}));
        QVERIFY2(dat ? u.chargeDat(fichier) : u.chargeCsv(fichier), qPrintable(u.lastError()));
        QList<QVariantList> relu = lignes(u);
        QList<QVariantList> voulu;
        for (const auto& l : attendu)
            voulu << normalise(l);
        // The dat layout keeps the difference, since it writes an empty text as two quotes and a
        // NULL as nothing.
        if (!dat) {
            // The ";" layout has no quotes: an empty text reads as NULL.
            for (auto& l : voulu)
                if (l[0].toString().isEmpty())
                    l[0] = QVariant();
        }
        for (auto& l : relu)
            l = normalise(l);
        QCOMPARE(relu, voulu);
    }

    void csv_layout_is_pinned()
    {
        QTemporaryDir tmp;
        const QString fichier = tmp.filePath(QStringLiteral("sirets.csv"));
        MemTable t({{QStringLiteral("Libelle"), QMetaType::QString, 100, {}, {}},
                    {QStringLiteral("Code"), QMetaType::QString, 30, {}, {}}});
        QVERIFY(t.open());
        QVERIFY(ajoute(t, {QStringLiteral("Dupont; fils à 100%"), QStringLiteral("12345678900012")}));
        QVERIFY(ajoute(t, {QVariant(), QStringLiteral("1")}));
        QVERIFY(t.sauveCsv(fichier));
        // The header gives name, type and width. In the rows a % protects a semicolon and is
        // itself doubled, so "100%" becomes "100%%". A NULL is written as nothing, which leaves
        // the last line starting with its separator.
        QCOMPARE(lit(fichier), QByteArray("Libelle:String:100;Code:String:30\r\n"
                                          "Dupont%; fils \xC3\xA0 100%%;12345678900012\r\n"
                                          ";1\r\n"));
    }

    void dat_layout_is_pinned()
    {
        QTemporaryDir tmp;
        const QString fichier = tmp.filePath(QStringLiteral("f.dat"));
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        QVERIFY(ajoute(t, {QStringLiteral(" Frais"), 2, true, 0.5, QStringLiteral("2026-03-01")}));
        QVERIFY(ajoute(t, {QStringLiteral("a,\"b\""), QVariant(), false}));
        QVERIFY(ajoute(t, {QStringLiteral("")}));
        QVERIFY(t.sauveDat(fichier));
        // Quotes appear only where they are needed: around a leading blank, a comma or a quote,
        // which is doubled, and around an empty text to tell it from NULL. The rows that leave
        // Actif unset or false show False, and the other missing values are empty.
        QCOMPARE(lit(fichier), QByteArray("Nom,Nombre,Actif,Montant,Jour\r\n"
                                          "\" Frais\",2,True,0.5,2026-03-01\r\n"
                                          "\"a,\"\"b\"\"\",,False,,\r\n"
                                          "\"\",,False,,\r\n"));
    }

    void files_written_by_hand_are_read_data()
    {
        QTest::addColumn<bool>("dat");
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("nom");
        // An invalid QVariant in this column means that NULL is expected.
        QTest::addColumn<QVariant>("nombre");
        QTest::addColumn<QVariant>("actif");
        // Columns in another order and case, an unknown column, a missing one
        // (which takes its default), LF line ends, a byte-order mark.
        QTest::newRow("dat reordered") << true
                                       << QByteArray("\xEF\xBB\xBF" "actif,Inconnue,NOM,Nombre\n1,x,\"caf\xC3\xA9\",42\n")
                                       << QStringLiteral("café") << QVariant(42LL) << QVariant(1LL);
        // Nombre has no default and stays NULL, while Actif takes its default, false, which reads
        // back as 0.
        QTest::newRow("dat missing column") << true << QByteArray("Nom\r\nseul\r\n") << QStringLiteral("seul")
                                            << QVariant() << QVariant(0LL);
        // Blank lines before and after the row are skipped and do not become rows of NULL values.
        QTest::newRow("dat blank lines") << true << QByteArray("Nom,Nombre\r\n\r\nz,-1\r\n\r\n")
                                         << QStringLiteral("z") << QVariant(-1LL) << QVariant(0LL);
        // The header may give names without type and width. The %; inside the field is a plain
        // semicolon and does not end it.
        QTest::newRow("csv bare names") << false << QByteArray("Nombre;Nom;Actif\n7;x%;y;false\n")
                                        << QStringLiteral("x;y") << QVariant(7LL) << QVariant(0LL);
        // A % protects only a semicolon or another %. Before a blank or at the end of a line it
        // stands for itself.
        QTest::newRow("csv lone percent") << false << QByteArray("Nom:String:100\r\n50% net%\r\n")
                                          << QStringLiteral("50% net%") << QVariant() << QVariant(0LL);
        // In Windows-1252 an é is the single byte E9, which cannot be followed by a plain letter
        // in UTF-8. The csv loader must then read the file as Windows-1252.
        QTest::newRow("csv windows-1252") << false << (QByteArray("Nom;Actif\r\nSoci") + vers_cp1252(QStringLiteral("été")) + ";True\r\n")
                                          << QStringLiteral("Société") << QVariant() << QVariant(1LL);
    }

    void files_written_by_hand_are_read()
    {
        QFETCH(bool, dat);
        QFETCH(QByteArray, contenu);
        QFETCH(QString, nom);
        QFETCH(QVariant, nombre);
        QFETCH(QVariant, actif);
        QTemporaryDir tmp;
        const QString fichier = tmp.filePath(QStringLiteral("f"));
        ecrit(fichier, contenu);
        MemTable t(colonnes_essai());
        // The table was never opened, so this also covers a load as the first call made on it.
        QVERIFY2(dat ? t.chargeDat(fichier) : t.chargeCsv(fichier), qPrintable(t.lastError()));
        const auto l = lignes(t);
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0][0].toString(), nom);
        if (nombre.isValid())
            QCOMPARE(l[0][1], nombre);
        else
            QVERIFY(l[0][1].isNull());
        QCOMPARE(l[0][2], actif);
    }

    void an_empty_dat_file_is_an_empty_list()
    {
        QTemporaryDir tmp;
        const QString fichier = tmp.filePath(QStringLiteral("vide.dat"));
        ecrit(fichier, QByteArray());
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        QVERIFY(ajoute(t, {QStringLiteral("avant")}));
        // An empty file is valid: it replaces the row by nothing, and the save below is still
        // accepted, unlike the save over a damaged file.
        QVERIFY2(t.chargeDat(fichier), qPrintable(t.lastError()));
        QVERIFY(t.isEmpty());
        QVERIFY(t.sauveDat(fichier));
    }

    void damaged_files_are_reported_and_kept_data()
    {
        QTest::addColumn<bool>("dat");
        QTest::addColumn<QByteArray>("contenu");
        // A piece of text that the error must contain: a line number, counted from 1 for the
        // header, or the name of the column at fault.
        QTest::addColumn<QString>("raison");
        QTest::newRow("open quote") << true << QByteArray("Nom,Nombre\r\n\"abc,1\r\nx,2\r\n") << QStringLiteral("ligne 2");
        QTest::newRow("text after quote") << true << QByteArray("Nom,Nombre\r\n\"a\"b,1\r\n") << QStringLiteral("ligne 2");
        QTest::newRow("field count") << true << QByteArray("Nom,Nombre\r\na,1\r\nb,2,3\r\n") << QStringLiteral("ligne 3");
        QTest::newRow("not an integer") << true << QByteArray("Nom,Nombre\r\na,douze\r\n") << QStringLiteral("Nombre");
        QTest::newRow("not a boolean") << true << QByteArray("Nom,Actif\r\na,peut-etre\r\n") << QStringLiteral("Actif");
        QTest::newRow("not a date") << true << QByteArray("Nom,Jour\r\na,31/02/2026\r\n") << QStringLiteral("Jour");
        // The length is given because the content starts with a zero byte, where a plain C string
        // would end: 4 + 9 + 2 = 15 bytes. The byte FF never occurs in UTF-8.
        QTest::newRow("binary") << true << QByteArray("\x00\x01\xFF\xFE" "dxMemData\x80\x81", 15) << QStringLiteral("UTF-8");
        // An unknown column is ignored when others are known, but a header without a single known
        // column is refused.
        QTest::newRow("no known column") << true << QByteArray("A,B\r\n1,2\r\n") << QStringLiteral("ligne 1");
        // Column names are compared without case, so these two are the same column given twice.
        QTest::newRow("column twice") << true << QByteArray("Nom,nom\r\n1,2\r\n") << QStringLiteral("ligne 1");
        QTest::newRow("csv field count") << false << QByteArray("Nom;Nombre\r\na;1;2\r\n") << QStringLiteral("ligne 2");
        QTest::newRow("csv no header") << false << QByteArray("\r\n") << QStringLiteral("ligne 1");
        QTest::newRow("csv not a number") << false << QByteArray("Nom;Montant\r\na;1.2.3\r\n") << QStringLiteral("Montant");
    }

    void damaged_files_are_reported_and_kept()
    {
        QFETCH(bool, dat);
        QFETCH(QByteArray, contenu);
        QFETCH(QString, raison);
        QTemporaryDir tmp;
        const QString fichier = tmp.filePath(QStringLiteral("liste.dat"));
        ecrit(fichier, contenu);
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        QVERIFY(ajoute(t, {QStringLiteral("déjà là")}));

        QVERIFY(!(dat ? t.chargeDat(fichier) : t.chargeCsv(fichier)));
        // The error must name the file as well as the reason, so that the user can find it.
        QVERIFY2(t.lastError().contains(fichier), qPrintable(t.lastError()));
        QVERIFY2(t.lastError().contains(raison), qPrintable(t.lastError()));
        // The table keeps its rows and stays open.
        QVERIFY(t.active());
        // A load that fails halfway must change nothing: the "field count" file has a good row
        // before the bad one, and that row must not appear.
        QCOMPARE(t.recordCount(), 1);

        // The damaged file is not written over, in either layout...
        QVERIFY(!t.sauveDat(fichier));
        QVERIFY(!t.sauveCsv(fichier));
        QCOMPARE(lit(fichier), contenu);
        // ...other files still are...
        QVERIFY(t.sauveDat(tmp.filePath(QStringLiteral("autre.dat"))));
        // ...and once the damaged file is gone, it can be written again.
        QVERIFY(QFile::remove(fichier));
        // The refusal ends when the file no longer exists. The row written now is the one the
        // table kept after the failed load.
        QVERIFY2(t.sauveDat(fichier), qPrintable(t.lastError()));
        QVERIFY(t.chargeDat(fichier));
        QCOMPARE(t.recordCount(), 1);
    }

    void a_failed_save_leaves_the_old_file_whole()
    {
        QTemporaryDir tmp;
        MemTable t(colonnes_essai());
        QVERIFY(t.open());
        QVERIFY(ajoute(t, {QStringLiteral("x")}));
        // The folder does not exist and the save must not succeed by some other way: it fails, and
        // the error names the path.
        QVERIFY(!t.sauveDat(tmp.filePath(QStringLiteral("absent/f.dat"))));
        QVERIFY2(t.lastError().contains(QStringLiteral("absent/f.dat")), qPrintable(t.lastError()));
        // A directory in the way of the file.
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("d.dat")));
        QVERIFY(!t.sauveDat(tmp.filePath(QStringLiteral("d.dat"))));
        // The directory must still be there: a save may not replace it by a file.
        QVERIFY(QFileInfo(tmp.filePath(QStringLiteral("d.dat"))).isDir());
        // A missing file cannot be loaded; the table keeps its rows.
        QVERIFY(!t.chargeCsv(tmp.filePath(QStringLiteral("nulle-part.csv"))));
        QCOMPARE(t.recordCount(), 1);
        // No temporary file is left behind.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList());
    }

    void supplied_common_files_load()
    {
        // The path comes from a macro set by the build, so the test reads the files of the source
        // tree wherever it is run.
        const QString commun = QStringLiteral(TALVANE_SOURCE_DIR "/common/");
        MemTable sirets({{QStringLiteral("Libelle"), QMetaType::QString, 100, {}, {}},
                         {QStringLiteral("Code"), QMetaType::QString, 30, {}, {}}});
        QVERIFY2(sirets.chargeCsv(commun + QStringLiteral("sirets.csv")), qPrintable(sirets.lastError()));
        // Debut_ligne has no default here, so a row where the file gives no value would read as
        // NULL and fail the check in the loop.
        MemTable filtres({{QStringLiteral("Mot_a_corriger"), QMetaType::QString, 100, {}, {}},
                          {QStringLiteral("Correction"), QMetaType::QString, 100, {}, {}},
                          {QStringLiteral("Debut_ligne"), QMetaType::Bool, 0, {}, {}}});
        QVERIFY2(filtres.chargeDat(commun + QStringLiteral("ocrfiltre.dat")), qPrintable(filtres.lastError()));
        // Without this check an empty file would pass, because the loop below would never run.
        QVERIFY(filtres.recordCount() > 0);
        filtres.first();
        while (!filtres.eof()) {
            QVERIFY(!filtres.fieldByName(QStringLiteral("Mot_a_corriger")).asString().isEmpty());
            QVERIFY(!filtres.fieldByName(QStringLiteral("Debut_ligne")).isNull());
            filtres.next();
        }
    }
};

// No window is opened here, so this macro, which creates only a QCoreApplication, is enough and no
// display is needed.
QTEST_GUILESS_MAIN(TstMemtable)
#include "tst_memtable.moc"
