// Windows-1252 conversion of the files exchanged with other accounting
// programs.
#include "cp1252.h"

#include <QTest>

// Checks depuis_cp1252, which turns bytes into text, and vers_cp1252, which turns text into bytes,
// against each other and against fixed values. Slots ending in _data fill the table that Qt Test
// feeds row by row to the slot of the same name without the suffix. Most tests go both ways;
// sans_forme checks only the writing direction, because a '?' no longer tells which character it
// replaced. The tests share no state and can run in any order.
class TestCp1252 : public QObject
{
    Q_OBJECT

private slots:
    void plage_80_9f_data();
    void plage_80_9f();
    void octets_non_definis_data();
    void octets_non_definis();
    void latin1_et_ascii();
    void textes_data();
    void textes();
    void sans_forme_data();
    void sans_forme();
    void tous_les_octets_aller_retour();
    void long_texte();
};

// The range where Windows-1252 differs from Latin-1.
void TestCp1252::plage_80_9f_data()
{
    QTest::addColumn<int>("octet");
    QTest::addColumn<int>("caractere");
    // Holds 27 of the 32 codes from 0x80 to 0x9F; the five left out are undefined and have their
    // own test below.
    const struct {
        int octet;
        int caractere;
    } table[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
        {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160},
        {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019},
        {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153},
        {0x9E, 0x017E}, {0x9F, 0x0178},
    };
    for (const auto& l : table)
        QTest::addRow("0x%02X", l.octet) << l.octet << l.caractere;
}

void TestCp1252::plage_80_9f()
{
    QFETCH(int, octet);
    QFETCH(int, caractere);
    // The cast keeps the bit pattern even where char is signed and the value turns negative.
    const QByteArray b(1, char(octet));
    const QString c = QChar(char16_t(caractere));
    QCOMPARE(depuis_cp1252(b), c);
    QCOMPARE(vers_cp1252(c), b);
}

// The five undefined bytes read as the control characters of the same code
// and are written back unchanged.
void TestCp1252::octets_non_definis_data()
{
    QTest::addColumn<int>("octet");
    for (int o : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        QTest::addRow("0x%02X", o) << o;
}

void TestCp1252::octets_non_definis()
{
    QFETCH(int, octet);
    // The letters on both sides show that the undefined byte gives exactly one character and
    // leaves its neighbours alone.
    const QByteArray b = QByteArray("a") + char(octet) + "b";
    const QString s = depuis_cp1252(b);
    QCOMPARE(s.size(), 3);
    QCOMPARE(s.at(1).unicode(), char16_t(octet));
    QCOMPARE(vers_cp1252(s), b);
}

void TestCp1252::latin1_et_ascii()
{
    // Outside 0x80 to 0x9F a byte and its character share the same code, so 0xE9 is U+00E9. The
    // loop starts at 0 and so includes the nul byte.
    for (int o = 0; o < 256; ++o) {
        if (o >= 0x80 && o <= 0x9F)
            continue;
        const QByteArray b(1, char(o));
        const QString c = QChar(char16_t(o));
        QCOMPARE(depuis_cp1252(b), c);
        QCOMPARE(vers_cp1252(c), b);
    }
}

void TestCp1252::textes_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QByteArray>("octets");
    QTest::newRow("vide") << QString() << QByteArray();
    QTest::newRow("ascii") << "FA 2024;12,50" << QByteArray("FA 2024;12,50");
    QTest::newRow("accents") << u"Élève àéèùçôïÿ"_qs
                             << QByteArray("\xC9l\xE8ve \xE0\xE9\xE8\xF9\xE7\xF4\xEF\xFF");
    QTest::newRow("euro et ligatures") << u"12 € Œuvre œuf"_qs
                                       << QByteArray("12 \x80 \x8Cuvre \x9C" "uf");
    QTest::newRow("typographie") << u"l’été « x » … – —"_qs
                                 << QByteArray("l\x92\xE9t\xE9 \xAB x \xBB \x85 \x96 \x97");
    // The length 2 is passed explicitly, as the constructor would otherwise stop at the leading
    // nul and give an empty array.
    QTest::newRow("nul interne") << QString(QChar(0)) + "x" << QByteArray("\0x", 2);
}

void TestCp1252::textes()
{
    QFETCH(QString, texte);
    QFETCH(QByteArray, octets);
    QCOMPARE(vers_cp1252(texte), octets);
    QCOMPARE(depuis_cp1252(octets), texte);
}

// A character without a Windows-1252 form becomes one '?'.
void TestCp1252::sans_forme_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QByteArray>("octets");
    QTest::newRow("cjk") << u"a日本b"_qs << QByteArray("a??b");
    // The literal is split after \xF3 because d is a hexadecimal digit and would be taken into the
    // escape.
    QTest::newRow("lettre latine hors table") << u"Łódź"_qs << QByteArray("?\xF3" "d?");
    // The emoji takes two QChar units, a surrogate pair, yet must give one '?' and not two.
    QTest::newRow("hors bmp un seul signe") << u"x😀y"_qs << QByteArray("x?y");
    QTest::newRow("surrogat isole") << QString("x") + QChar(0xD800) + "y" << QByteArray("x?y");
    // Byte 0x80 is the euro sign, so the control character U+0080 has no byte of its own, unlike
    // U+0081, whose byte is undefined and maps to it.
    QTest::newRow("controle 0x80") << QString(QChar(0x0080)) << QByteArray("?");
    QTest::newRow("controle 0x9E") << QString(QChar(0x009E)) << QByteArray("?");
    QTest::newRow("remplacement") << QString(QChar(0xFFFD)) << QByteArray("?");
    QTest::newRow("point d'interrogation") << "?" << QByteArray("?");
}

void TestCp1252::sans_forme()
{
    QFETCH(QString, texte);
    QFETCH(QByteArray, octets);
    QCOMPARE(vers_cp1252(texte), octets);
}

// Getting the 256 bytes back unchanged also proves that no two of them read as the same character.
void TestCp1252::tous_les_octets_aller_retour()
{
    QByteArray tous;
    for (int o = 0; o < 256; ++o)
        tous.append(char(o));
    const QString s = depuis_cp1252(tous);
    QCOMPARE(s.size(), 256);
    QCOMPARE(vers_cp1252(s), tous);
}

void TestCp1252::long_texte()
{
    QString s;
    for (int i = 0; i < 20000; ++i)
        s += u"Société Œ €;"_qs;
    // The text has 20000 times 12 characters, 240000 in all. Each has a one-byte form, so both
    // sizes must match.
    const QByteArray b = vers_cp1252(s);
    QCOMPARE(b.size(), s.size());
    QCOMPARE(depuis_cp1252(b), s);
}

// The conversions need no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
