// The splitter of the shipped SQL scripts and the reading of a script file.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "sqlscript.h"

// Checks that a SQL script is cut into the exact statements a database driver can run one at a
// time, and that a script file is decoded to text without losing the difference between missing
// and empty. Qt Test pairs a slot with its `_data` slot by name and runs it once per row, so the
// tables hold the cases and the bodies stay short. Splitting is compared as text first, then
// proved by running the pieces on an in-memory SQLite database. The file tests write their own
// input in a temporary directory, so no slot depends on another.
class tst_sqlscript : public QObject {
    Q_OBJECT

private slots:
    void decoupe_data();
    void decoupe();
    void statements_run_on_sqlite();
    void lecture_data();
    void lecture();
    void lecture_fichier_absent();
};

void tst_sqlscript::decoupe_data()
{
    // Column names and types must match the QFETCH calls in decoupe(), as they are only checked at
    // run time.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("attendu");

    QTest::newRow("vide") << QString() << QStringList();
    QTest::newRow("blancs et points-virgules seuls")
        << QStringLiteral(" \n ;\r\n;  ;\t") << QStringList();
    QTest::newRow("une instruction sans point-virgule final")
        << QStringLiteral("create table t (a int)") << QStringList{"create table t (a int)"};
    QTest::newRow("deux instructions, la seconde sans point-virgule")
        << QStringLiteral("create table t (a int);\ninsert into t values (1)\n")
        << QStringList{"create table t (a int)", "insert into t values (1)"};
    QTest::newRow("point-virgule dans un texte")
        << QStringLiteral("insert into t values ('a;b');insert into t values ('c')")
        << QStringList{"insert into t values ('a;b')", "insert into t values ('c')"};
    QTest::newRow("apostrophe doublée")
        << QStringLiteral("insert into t values ('l''été; ici');select 1;")
        << QStringList{"insert into t values ('l''été; ici')", "select 1"};
    // The four apostrophes are an opening one, a doubled pair standing for one character, and a
    // closing one, so the semicolon after them does separate.
    QTest::newRow("texte fait de deux apostrophes doublées")
        << QStringLiteral("select '''';select 2")
        << QStringList{"select ''''", "select 2"};
    QTest::newRow("guillemets et accents graves")
        << QStringLiteral("create table \"a;b\" (`c;d` int, \"e\"\"f;\" int);select 1")
        << QStringList{"create table \"a;b\" (`c;d` int, \"e\"\"f;\" int)", "select 1"};
    QTest::newRow("commentaire de ligne avec point-virgule")
        << QStringLiteral("-- entête; rien à lancer\ncreate table t (a int); -- fin; ici\nselect 1")
        << QStringList{"create table t (a int)", "select 1"};
    QTest::newRow("commentaire de ligne en fin de fichier sans saut de ligne")
        << QStringLiteral("select 1;\n-- dernier mot") << QStringList{"select 1"};
    QTest::newRow("commentaire de bloc sur plusieurs lignes")
        << QStringLiteral("/* début;\n suite; */create table t (a int);/* x */select/**/1")
        << QStringList{"create table t (a int)", "select 1"};
    // An unclosed comment swallows everything to the end, so `select 2` is not returned.
    QTest::newRow("commentaire de bloc resté ouvert")
        << QStringLiteral("select 1; /* jamais fermé; select 2") << QStringList{"select 1"};
    QTest::newRow("marqueurs de commentaire dans un texte")
        << QStringLiteral("insert into t values ('--pas un commentaire', '/* ni ceci */');")
        << QStringList{"insert into t values ('--pas un commentaire', '/* ni ceci */')"};
    // The apostrophe inside the comment must not open a text, or the semicolon between the two
    // selects would be taken as quoted.
    QTest::newRow("texte entre apostrophes dans un commentaire")
        << QStringLiteral("-- l'apostrophe du commentaire\nselect 1;select 2")
        << QStringList{"select 1", "select 2"};
    // Outside quotes, both CR LF and a lone CR come out as a single LF; the next row shows that
    // quoted data keeps its bytes.
    QTest::newRow("fins de ligne CR LF et CR")
        << QStringLiteral("create table t (\r\n  a int,\r  b int\r\n);\r\nselect 1;\r\n")
        << QStringList{"create table t (\n  a int,\n  b int\n)", "select 1"};
    QTest::newRow("CR LF gardé dans un texte")
        << QStringLiteral("insert into t values ('a\r\nb');\r\n")
        << QStringList{"insert into t values ('a\r\nb')"};
    QTest::newRow("BOM en tête")
        << QString(QChar(0xFEFF)) + QStringLiteral("create table t (a int);")
        << QStringList{"create table t (a int)"};
    // Unlike an open comment, an open text is kept, semicolon included, so the database gets to
    // report the error.
    QTest::newRow("texte resté ouvert gardé dans la dernière instruction")
        << QStringLiteral("select 1; insert into t values ('a; b")
        << QStringList{"select 1", "insert into t values ('a; b"};
    // After C++ escaping the script holds `'C:\'`. Backslash is an ordinary character here, so the
    // apostrophe after it closes the text.
    QTest::newRow("barre oblique inverse sans effet")
        << QStringLiteral("insert into t values ('C:\\');select 1")
        << QStringList{"insert into t values ('C:\\')", "select 1"};
    QTest::newRow("tiret seul et division")
        << QStringLiteral("select 4-1, 6/2;select -1")
        << QStringList{"select 4-1, 6/2", "select -1"};
}

void tst_sqlscript::decoupe()
{
    QFETCH(QString, script);
    QFETCH(QStringList, attendu);
    QCOMPARE(decoupe_script_sql(script), attendu);
}

// The pieces are real statements: a script with the awkward cases above runs
// statement by statement on SQLite and leaves exactly the data it describes.
void tst_sqlscript::statements_run_on_sqlite()
{
    const QString script = QString(QChar(0xFEFF)) + QStringLiteral(
        "-- table d'essai; avec commentaire\r\n"
        "CREATE TABLE essai (\r\n"
        "  id INTEGER PRIMARY KEY AUTOINCREMENT, /* clé; générée */\r\n"
        "  texte VARCHAR(50)\r\n"
        ");\r\n"
        "INSERT INTO essai (texte) VALUES ('l''été; -- pas un commentaire');\r\n"
        "INSERT INTO essai (texte) VALUES ('/* ni ceci */')");

    const QString nom = QStringLiteral("tst_sqlscript");
    {
        // The inner block destroys the connection handle and its queries before removeDatabase()
        // is called, which Qt requires to release the connection cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        const QStringList instructions = decoupe_script_sql(script);
        // One CREATE and two INSERTs; the last has no final semicolon and must still count.
        QCOMPARE(instructions.size(), 3);
        for (const QString& s : instructions) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(s), qPrintable(s + QStringLiteral(" : ") + q.lastError().text()));
        }
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select texte from essai order by id")));
        QStringList textes;
        while (q.next())
            textes << q.value(0).toString();
        // The doubled apostrophe is read back as one, proving the splitter left the escaping for
        // SQLite to interpret.
        QCOMPARE(textes, (QStringList{QStringLiteral("l'été; -- pas un commentaire"),
                                      QStringLiteral("/* ni ceci */")}));
    }
    QSqlDatabase::removeDatabase(nom);
}

void tst_sqlscript::lecture_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("UTF-8 avec accents")
        << QByteArray("-- Société\nselect 'été';\n") << QStringLiteral("-- Société\nselect 'été';\n");
    // The hex escape ends at `s`, which is not a hex digit, so the bytes are EF BB BF followed by
    // `select 1;`.
    QTest::newRow("BOM UTF-8 retiré")
        << QByteArray("\xEF\xBB\xBFselect 1;") << QStringLiteral("select 1;");
    // Reading leaves line ends alone; normalising them belongs to decoupe_script_sql().
    QTest::newRow("CR LF gardé tel quel")
        << QByteArray("select 1;\r\nselect 2;\r\n") << QStringLiteral("select 1;\r\nselect 2;\r\n");
}

void tst_sqlscript::lecture()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, attendu);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chemin = dir.filePath(QStringLiteral("create_essai.sql.txt"));
    QFile f(chemin);
    // Opened without QIODevice::Text, so the bytes reach the disk unchanged on every platform;
    // close() then flushes them before the file is read back.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(octets);
    f.close();
    const QString texte = lit_script_sql(chemin);
    QCOMPARE(texte, attendu);
    QVERIFY(!texte.startsWith(QChar(0xFEFF)));
}

void tst_sqlscript::lecture_fichier_absent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A null string signals failure to read, so callers must test isNull(): isEmpty() is true for
    // a missing file and an empty one alike.
    QVERIFY(lit_script_sql(dir.filePath(QStringLiteral("absent.sql.txt"))).isNull());

    // An empty file is read (empty text), which is not the same as a missing one.
    const QString vide = dir.filePath(QStringLiteral("vide.sql.txt"));
    QFile f(vide);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString texte = lit_script_sql(vide);
    QVERIFY(!texte.isNull());
    QVERIFY(texte.isEmpty());
    QVERIFY(decoupe_script_sql(texte).isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_sqlscript)
#include "tst_sqlscript.moc"
