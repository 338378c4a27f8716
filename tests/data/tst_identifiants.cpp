// SIREN/SIRET checks, account normalisation, removal of trailing zeros and the
// pixel-to-millimetre measure.
#include <QtTest>

#include "Utools.h"

#include <climits>

// QtTest runs the private slots as tests and feeds each one the rows built by its _data partner;
// pieces_du_siret and textes_inattendus have no rows and run once. Several slots bear the name of
// the function they test, so inside them the call needs a leading ::, or the name would resolve to
// the slot itself.
class tst_identifiants : public QObject
{
    Q_OBJECT

private slots:
    void siren_valide_data();
    void siren_valide();
    void siret_valide_data();
    void siret_valide();
    void pieces_du_siret();
    void normalise_compte_data();
    void normalise_compte();
    void supprime_zeros_data();
    void supprime_zeros();
    void supprime_zeros_auxiliaire_data();
    void supprime_zeros_auxiliaire();
    void pixels_en_mm_data();
    void pixels_en_mm();
    void textes_inattendus();
};

void tst_identifiants::siren_valide_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("valide");

    // The digits are weighted 1, 2, 1, 2 and so on from the left, and two-digit products add their
    // digits: 1+4+3+8+5+3+7+7+2 = 40, a multiple of 10, so the number holds. The blanks take no
    // part.
    QTest::newRow("blanks dropped") << "123 456 782" << true;
    QTest::newRow("bare digits") << "123456782" << true;
    QTest::newRow("other separators dropped") << "SIREN: 123-456-782." << true;
    QTest::newRow("check digit wrong") << "123 456 783" << false;
    QTest::newRow("8 digits") << "12345678" << false;
    QTest::newRow("10 digits") << "1234567820" << false;
    QTest::newRow("empty") << "" << false;
    // Products of two digits add their digits (8 x 2 = 16 counts 7), and the
    // weight 2 falls on the even positions: these numbers fail with a plain
    // sum of the products or with the weights the other way round.
    QTest::newRow("digit sum of products 1") << "592451959" << true;
    // Worked out: 9+7+6+7+3+0+7+7+4 = 50, each 8 on an even position giving 16 and counting 7. The
    // plain products would add up to 77 and fail.
    QTest::newRow("digit sum of products 2") << "986830784" << true;
    QTest::newRow("digit sum of products 3") << "667033849" << true;
    QTest::newRow("real company") << "552 100 554" << true;
    QTest::newRow("real company, digit changed") << "552 100 555" << false;
    QTest::newRow("all zeros: sum 0") << "000000000" << true;
    // QChar::isDigit accepts these digits, so a filter built on it would read 123456782 and pass
    // it; the row holds the check to 0 to 9.
    QTest::newRow("non-ASCII digits are not digits") << QString::fromUtf8("١٢٣٤٥٦٧٨٢") << false;
}

void tst_identifiants::siren_valide()
{
    QFETCH(QString, texte);
    QFETCH(bool, valide);
    QCOMPARE(::siren_valide(texte), valide);
}

void tst_identifiants::siret_valide_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("valide");

    QTest::newRow("valid with blanks") << "123 456 782 00002" << true;
    QTest::newRow("bare digits") << "12345678200002" << true;
    // With weights 2, 1, 2, 1 and so on, the valid number sums to 40: 2+2+6+4+1+6+5+8+4 for the
    // SIREN part and 2 for the last digit. A final 3 gives 41.
    QTest::newRow("last digit changed") << "123 456 782 00003" << false;
    // The 14-digit sum is a multiple of 10, but 123456783 is no SIREN.
    QTest::newRow("Luhn ok, SIREN part fails") << "123 456 783 00000" << false;
    QTest::newRow("13 digits") << "1234567820000" << false;
    QTest::newRow("15 digits") << "123456782000020" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("real establishment") << "552 100 554 00013" << true;
    QTest::newRow("random valid 1") << "68996644849620" << true;
    QTest::newRow("random valid 2") << "36842487567136" << true;
    // Both sums must hold: 3+1+6 = 10 for the SIREN part alone, then 6+5+3+8+8 = 30 over the 14
    // digits.
    QTest::newRow("head office of 356000000") << "356 000 000 00048" << true;
    // No exception for any company: an establishment number that fails the
    // sum is refused.
    QTest::newRow("356000000, sum fails") << "35600000012345" << false;
    QTest::newRow("SIREN alone") << "123456782" << false;
}

void tst_identifiants::siret_valide()
{
    QFETCH(QString, texte);
    QFETCH(bool, valide);
    QCOMPARE(::siret_valide(texte), valide);
}

void tst_identifiants::pieces_du_siret()
{
    QCOMPARE(gauche("12345678200002", 9), QString("123456782"));
    QCOMPARE(gauche("123", 9), QString("123"));
    QCOMPARE(gauche("123", 0), QString());
    // A negative length gives an empty text, unlike QString::left, which returns the whole string
    // for one. droite follows the same rule below.
    QCOMPARE(gauche("123", -2), QString());
    QCOMPARE(droite("12345678200002", 5), QString("00002"));
    QCOMPARE(droite("123", 9), QString("123"));
    QCOMPARE(droite("123", 0), QString());
    QCOMPARE(droite("123", -1), QString());
    QVERIFY(commence_par_chiffre("0A"));
    QVERIFY(commence_par_chiffre("9"));
    QVERIFY(!commence_par_chiffre("A0"));
    QVERIFY(!commence_par_chiffre(" 1"));
    QVERIFY(!commence_par_chiffre(""));
    // Positions count from 1. The weight 2 falls on even positions in a SIREN and on odd ones in a
    // SIRET; as 9 is odd and 14 even, the last digit has weight 1 in both.
    QCOMPARE(poids_siren(1), 1);
    QCOMPARE(poids_siren(2), 2);
    QCOMPARE(poids_siren(9), 1);
    QCOMPARE(poids_siret(1), 2);
    QCOMPARE(poids_siret(2), 1);
    QCOMPARE(poids_siret(14), 1);
}

void tst_identifiants::normalise_compte_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("attendu");

    // Short accounts are filled with zeros on the right up to ten characters. An empty result
    // means that the account is refused, which here depends on the first character: a digit, a
    // capital O, C, F and S pass.
    QTest::newRow("short general account") << "411" << "4110000000";
    QTest::newRow("capital O read as 0") << "O411" << "0411000000";
    QTest::newRow("small o is no digit") << "o411" << "";
    QTest::newRow("14 chars, zeros after the 10th") << "41100000000000" << "4110000000";
    // Cutting is allowed when it loses nothing but zeros. Here 123 follows the 10th character, so
    // the account stays whole and longer than ten.
    QTest::newRow("13 chars, digits after the 10th") << "4110000000123" << "4110000000123";
    QTest::newRow("exactly 10") << "4011234567" << "4011234567";
    QTest::newRow("customer") << "CDUPONT" << "CDUPONT000";
    QTest::newRow("supplier") << "FMARTIN" << "FMARTIN000";
    QTest::newRow("S account") << "S12" << "S120000000";
    QTest::newRow("other letter") << "XDUPONT" << "";
    QTest::newRow("small c") << "cdupont" << "";
    QTest::newRow("leading blank") << " 411" << "";
    QTest::newRow("trailing blank kept") << "411 " << "411 000000";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("control characters only") << "\t\r\n" << "";
    QTest::newRow("accented first letter") << QString::fromUtf8("É411") << "";
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("٤١١") << "";
    // Characters 11 to 20 decide; what lies beyond the 20th goes with them.
    QTest::newRow("20 chars, 20th not zero") << "41100000000000000001" << "41100000000000000001";
    QTest::newRow("25 chars, zeros 11-20") << "4110000000000000000012345" << "4110000000";
    QTest::newRow("11th is a letter") << "CDUPONTDURAND" << "CDUPONTDURAND";
    QTest::newRow("11th a blank") << "CDUPONT000 " << "CDUPONT000 ";
}

void tst_identifiants::normalise_compte()
{
    QFETCH(QString, compte);
    QFETCH(QString, attendu);
    QCOMPARE(::normalise_compte(compte), attendu);
}

void tst_identifiants::supprime_zeros_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("fin");   // supprime_zeros_fin
    QTest::addColumn<QString>("fin8");  // supprime_zeros_fin8

    // Both functions take off one final zero whatever the length, then go on until 1 character is
    // left (fin) or 8 (fin8). That is why "0" becomes empty but "000" stops at "0", and why eight
    // characters still lose one zero with fin8.
    QTest::newRow("general account") << "4110000000" << "411" << "41100000";
    QTest::newRow("8 characters") << "41100000" << "411" << "4110000";
    QTest::newRow("no final zero") << "411" << "411" << "411";
    QTest::newRow("zeros only") << "000" << "0" << "00";
    QTest::newRow("one zero") << "0" << "" << "";
    QTest::newRow("ten") << "10" << "1" << "1";
    QTest::newRow("inner zeros kept") << "10100" << "101" << "1010";
    QTest::newRow("12 zeros") << "000000000000" << "0" << "00000000";
    QTest::newRow("auxiliary") << "CDUPONT000" << "CDUPONT" << "CDUPONT0";
    QTest::newRow("trailing blank") << "4110000000 " << "4110000000 " << "4110000000 ";
    QTest::newRow("empty") << "" << "" << "";
}

void tst_identifiants::supprime_zeros()
{
    QFETCH(QString, texte);
    QFETCH(QString, fin);
    QFETCH(QString, fin8);
    QCOMPARE(supprime_zeros_fin(texte), fin);
    QCOMPARE(supprime_zeros_fin8(texte), fin8);
}

void tst_identifiants::supprime_zeros_auxiliaire_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("attendu");

    // Zeros go when a letter stands between the 2nd and the 10th character, the sign of a name.
    // Otherwise the zeros may belong to the number, as in C123000000, and the account is left
    // alone.
    QTest::newRow("customer") << "CDUPONT000" << "CDUPONT";
    QTest::newRow("general account") << "4110000000" << "4110000000";
    QTest::newRow("blank in the name") << "F DUP00000" << "F DUP";
    QTest::newRow("C and digits only") << "C123000000" << "C123000000";
    QTest::newRow("letter only first") << "C000000000" << "C000000000";
    QTest::newRow("accented letter") << QString::fromUtf8("CéLINE0000") << QString::fromUtf8("CéLINE");
    QTest::newRow("other accent is no letter") << QString::fromUtf8("Cô00000000") << QString::fromUtf8("Cô00000000");
    QTest::newRow("letter after the 10th") << "4110000000A0" << "4110000000A0";
    QTest::newRow("one character") << "C" << "C";
    QTest::newRow("empty") << "" << "";
}

void tst_identifiants::supprime_zeros_auxiliaire()
{
    QFETCH(QString, compte);
    QFETCH(QString, attendu);
    QCOMPARE(::supprime_zeros_auxiliaire(compte), attendu);
}

void tst_identifiants::pixels_en_mm_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<int>("mm");

    // The measure is pixels x 25.4 / resolution: 300 x 25.4 / 300 = 25.4, rounded to 25.
    QTest::newRow("25.4: fraction 0.4") << 300 << 300.0 << 25;
    QTest::newRow("25.99: fraction 0.99") << 307 << 300.0 << 26;
    // 65 x 25.4 / 254 = 6.5 exactly. qRound would give 7, so this row fixes the treatment of the
    // half.
    QTest::newRow("6.5 stays 6") << 65 << 254.0 << 6;
    QTest::newRow("6.7 gives 7") << 67 << 254.0 << 7;
    QTest::newRow("A4 width") << 2480 << 300.0 << 210;
    QTest::newRow("A4 height") << 3508 << 300.0 << 297;
    // Zero stands for "no measure"; it must come before the division by the resolution.
    QTest::newRow("no resolution") << 300 << 0.0 << 0;
    QTest::newRow("negative pixels") << -5 << 300.0 << 0;
    QTest::newRow("zero pixels") << 0 << 300.0 << 0;
    QTest::newRow("fractional resolution") << 100 << 200.5 << 13;  // 12.668…
    // The quotient exceeds the largest double and becomes infinite. Converting that to int is
    // undefined in C++, hence the cap at INT_MAX.
    QTest::newRow("vanishing resolution") << INT_MAX << 1e-300 << INT_MAX;
}

void tst_identifiants::pixels_en_mm()
{
    QFETCH(int, pixels);
    QFETCH(double, resolution);
    QFETCH(int, mm);
    QCOMPARE(::pixels_en_mm(pixels, resolution), mm);
}

// Texts no caller expects must give a plain answer, never a crash.
void tst_identifiants::textes_inattendus()
{
    const QString long_texte = QString(100000, u'7');
    const QString chinois = QString::fromUtf8("公司编号一二三");
    const QString emoji = QString::fromUtf8("😀411");
    // QString(QChar(0)) holds one NUL character and is not empty, while QString() is null: two
    // different edge cases.
    const QList<QString> textes = {long_texte, chinois, emoji, QString(QChar(0)), QString()};
    // The three zero-removing calls have no expected value; reaching the end of the loop is what
    // is tested.
    for (const QString& t : textes) {
        QVERIFY(!::siren_valide(t));
        QVERIFY(!::siret_valide(t));
        ::supprime_zeros_fin(t);
        ::supprime_zeros_fin8(t);
        ::supprime_zeros_auxiliaire(t);
    }
    QCOMPARE(::normalise_compte(chinois), QString());
    QCOMPARE(::normalise_compte(emoji), QString());
    QCOMPARE(::normalise_compte(long_texte), long_texte);  // digits after the 10th: kept whole
}

// These tests need no window, so a QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(tst_identifiants)
#include "tst_identifiants.moc"
