// Number and amount functions: the expression evaluator, rounding to cents,
// the fixed-width number fields and the cleaning of OCR'd amounts.
#include "Utools_nombres.h"

#include <QTest>

#include <cmath>
#include <limits>

// Checks number functions declared elsewhere by comparing their results with tables of expected
// values. Qt Test runs a slot once for each row that its twin ending in _data has added, and
// QFETCH reads the row's columns by name and type, so both must change together. Most tables
// record exact behaviour, odd results included, such as where blanks, cuts and zeros fall. Where a
// slot has the name of the function it tests, the call needs the :: prefix, because the member
// would otherwise hide the global function. The rows for cleaned amounts also go through the
// evaluator, which ties the two groups together.
class TestNombres : public QObject
{
    Q_OBJECT

private slots:
    void evalue_expression_data();
    void evalue_expression();
    void evalue_expression_imbrication();
    void preparation_data();
    void preparation();
    void arrondi2_data();
    void arrondi2();
    void arrondi_si();
    void formats_reels_data();
    void formats_reels();
    void formats_montants_data();
    void formats_montants();
    void formats_entiers_data();
    void formats_entiers();
    void largeurs_fixes_data();
    void largeurs_fixes();
    void nettoie_nombre_data();
    void nettoie_nombre();
    void nettoie_expression_data();
    void nettoie_expression();
    void nettoie_montant_ocr_data();
    void nettoie_montant_ocr();
};

// Rows expecting 0 cover both true zeros and refused input, since the evaluator returns a bare
// double and a caller cannot tell the two apart.
void TestNombres::evalue_expression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("attendu");

    QTest::newRow("somme virgules") << "120,50+35,20" << 155.7;
    QTest::newRow("moins en tete") << "-5" << -5.0;
    QTest::newRow("plus en tete") << "+5" << 5.0;
    QTest::newRow("virgule en tete") << ",5" << 0.5;
    QTest::newRow("priorites") << "2+3*4-6/3" << 12.0;
    QTest::newRow("gauche a droite") << "8/4/2" << 1.0;
    QTest::newRow("division") << "7/2" << 3.5;

    // A number's text runs up to the next operator, blanks included: the
    // trailing blank of 12 makes it invalid until the valid 3 clears the error.
    QTest::newRow("blancs entre termes") << "12 + 3" << 15.0;
    // With no later valid number to clear the error, the whole result is 0, neither 1 nor 1000.
    QTest::newRow("blanc dans le seul nombre") << "1 000" << 0.0;
    QTest::newRow("blanc dans le dernier nombre") << "3 + 5 5" << 0.0;
    // The faulty number still gives its leading 5, and the valid 3 then clears the error: 5 + 3 =
    // 8.
    QTest::newRow("blanc avant un nombre valide") << "5 5+3" << 8.0;

    // The closing parenthesis that ends the text is removed by the
    // pre-cleaning, so the parse misses it.
    QTest::newRow("parentheses puis facteur") << "(3+4)*2" << 14.0;
    QTest::newRow("parenthese finale") << "(3+4)" << 0.0;
    QTest::newRow("facteur puis parentheses") << "2*(3+4)" << 0.0;
    QTest::newRow("parenthese fermante manquante") << "(2+3" << 0.0;
    QTest::newRow("parentheses imbriquees") << "((2))*3" << 6.0;
    // A leading minus is handled as a subtraction from 0, so this reads 0-(2+3)*2 = 0-10. The
    // table of preparation shows that added 0.
    QTest::newRow("moins devant parentheses") << "-(2+3)*2" << -10.0;
    // The missing left operand inside the parentheses counts as 0, giving 0-5. The *1 keeps the
    // closing parenthesis away from the end of the text, where it would be removed as in the next
    // row.
    QTest::newRow("operande gauche manquant") << "(-5)*1" << -5.0;
    QTest::newRow("operande gauche manquant final") << "(-5)" << 0.0;

    QTest::newRow("division par zero") << "10/0" << 0.0;
    // Division takes an operand as small as 0.004 for zero, on either side: 10/0,004 gives 0
    // instead of 2500, and 0,004/2 gives 0 instead of 0.002. Multiplication keeps the same
    // operand, hence 0,004*1000 = 4.
    QTest::newRow("petit diviseur") << "10/0,004" << 0.0;
    QTest::newRow("petit multiplicande") << "0,004*1000" << 4.0;
    QTest::newRow("petit dividende") << "0,004/2" << 0.0;
    QTest::newRow("diviseur signe") << "10/-2" << -5.0;
    QTest::newRow("diviseur plus") << "10/+4" << 2.5;

    QTest::newRow("puissance") << "2^3" << 8.0;
    // Powers group from the left: (2^3)^2 = 8^2 = 64, where grouping from the right would give 2^9
    // = 512.
    QTest::newRow("puissances a gauche") << "2^3^2" << 64.0;
    QTest::newRow("puissance fractionnaire") << "9^0,5" << 3.0;
    // A base that is not positive gives 0, so the result here is 0 and not 4.
    QTest::newRow("base negative") << "(-2)^2" << 0.0;
    QTest::newRow("base nulle") << "0^2" << 0.0;
    // Large powers are refused with 0 well before a double overflows; the limit lies somewhere
    // between this row and the accepted 10^12 of the next.
    QTest::newRow("puissance trop grande") << "10^14" << 0.0;
    QTest::newRow("puissance juste sous la limite") << "10^12" << 1e12;
    // The factor after the caret meets a minus: it counts as 0 (2^0 = 1), and
    // the minus then subtracts 1.
    QTest::newRow("exposant negatif") << "2^-1" << 0.0;

    QTest::newRow("lettres finales") << "12,50 EUR" << 12.5;
    QTest::newRow("lettres seules") << "abc" << 0.0;
    QTest::newRow("plus double") << "5++3" << 8.0;
    QTest::newRow("plus triple") << "+++5" << 5.0;
    // The second sign belongs to the operand: 5-(-3) = 8, and in the next row 5-(+3) = 2.
    QTest::newRow("moins moins") << "5--3" << 8.0;
    QTest::newRow("moins plus") << "5-+3" << 2.0;
    QTest::newRow("fois moins") << "5*-2" << -10.0;
    QTest::newRow("fois plus") << "5*+2" << 10.0;
    // The number ends at the second point, and what follows is dropped without cancelling the
    // value already read.
    QTest::newRow("reste ignore") << "1.2.3" << 1.2;
    QTest::newRow("reste lettres ignore") << "7x2" << 7.0;
    QTest::newRow("operateur final") << "1,5+" << 1.5;

    QTest::newRow("exposant") << "1E3" << 1000.0;
    // The minus after the e is part of the number and not a subtraction: 0.01*100 = 1.
    QTest::newRow("exposant minuscule signe") << "1e-2*100" << 1.0;
    // An exponent without digits is harmless at the end of the text, but in the middle, as in 2E*3
    // below, it makes the result 0.
    QTest::newRow("exposant sans chiffres") << "2E+" << 2.0;
    QTest::newRow("exposant incomplet") << "2E*3" << 0.0;
    QTest::newRow("point final") << "12.+1" << 13.0;
    QTest::newRow("grand nombre") << "123456789012*1000" << 123456789012000.0;
    // Overflow must come back as 0, whether it arises while reading a number or in a product. The
    // finite check in the test slot would reject an infinity.
    QTest::newRow("depassement du nombre") << "1E999" << 0.0;
    QTest::newRow("depassement du produit") << "1E300*1E300" << 0.0;

    QTest::newRow("vide") << "" << 0.0;
    QTest::newRow("blancs") << "  \t " << 0.0;
    QTest::newRow("controles autour") << "\t12,5\r\n" << 12.5;
    // A tab inside the text is not treated like a blank: the sum stops at 1 and +2 is lost,
    // whereas 12 + 3 with blanks gives 15. Control characters around the text, as in the row
    // above, do no harm.
    QTest::newRow("tabulation interne") << "1\t+2" << 1.0;
    QTest::newRow("non latin") << u"日本"_qs << 0.0;
    QTest::newRow("non latin apres nombre") << u"12日本4"_qs << 12.0;
}

void TestNombres::evalue_expression()
{
    QFETCH(QString, expression);
    QFETCH(double, attendu);
    const double r = ::evalue_expression(expression);
    // Checked first so that an infinity or a NaN is reported with the expression that caused it.
    QVERIFY2(std::isfinite(r), qPrintable(expression));
    // QCOMPARE on doubles uses a relative tolerance, which shrinks to nothing when the expected
    // value is 0: a tiny remainder such as 1e-17 fails, while -0.0 passes.
    if (attendu == 0.0)
        QCOMPARE(r, 0.0);
    else
        QCOMPARE(r, attendu);
}

// Deep nesting never exhausts the stack: it is refused and gives 0, while
// ordinary nesting still evaluates.
void TestNombres::evalue_expression_imbrication()
{
    // The final *2 keeps the last parenthesis from ending the text, where the pre-cleaning would
    // remove it and turn even ordinary nesting into 0.
    const auto imbrique = [](int n) {
        return QString(n, u'(') + "1" + QString(n, u')') + "*2";
    };
    QCOMPARE(::evalue_expression(imbrique(50)), 2.0);
    QCOMPARE(::evalue_expression(imbrique(100000)), 0.0);
    // Opening parentheses alone, with neither a number nor a closing one, must be refused just as
    // calmly.
    QCOMPARE(::evalue_expression(QString(100000, u'(')), 0.0);
}

// Shows the two stages apart: the column prepare is the text after prepare_expression, and analyse
// is that text after analyse_expression. The first strips trailing letters and merges repeated
// plus signs; the second turns the comma into a point, puts a 0 before a leading minus or point,
// and drops a leading plus.
void TestNombres::preparation_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("analyse");
    QTest::newRow("lettres finales") << "12,50 EUR" << "12,50" << "12.50";
    // Eleven letters follow the 1 and just ten are stripped, so the a remains.
    QTest::newRow("dix au plus") << "1abcdefghijk" << "1a" << "1a";
    QTest::newRow("plus multiples") << "5++++3" << "5+3" << "5+3";
    QTest::newRow("moins en tete") << "-5" << "-5" << "0-5";
    QTest::newRow("point en tete") << ".5" << ".5" << "0.5";
    QTest::newRow("plus en tete") << "+5" << "+5" << "5";
    QTest::newRow("vide") << "" << "" << "";
}

void TestNombres::preparation()
{
    QFETCH(QString, texte);
    QFETCH(QString, prepare);
    QFETCH(QString, analyse);
    QCOMPARE(prepare_expression(texte), prepare);
    // The second stage starts from the row's expected text, which equals the first stage's output
    // by now, as QCOMPARE leaves the slot on a mismatch.
    QCOMPARE(analyse_expression(prepare), analyse);
}

void TestNombres::arrondi2_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("attendu");
    QTest::newRow("cents") << 12.345678 << 12.35;
    QTest::newRow("somme inexacte") << (0.1 + 0.2) << 0.3;
    // 0.125 is exact in binary, so this is a true tie; with the next row it fixes that ties go
    // away from zero.
    QTest::newRow("moitie exacte") << 0.125 << 0.13;
    QTest::newRow("moitie exacte negative") << -0.125 << -0.13;
    QTest::newRow("moitie apparente") << 2.675 << 2.67;  // 2.67499999... as a double
    QTest::newRow("negatif vers zero") << -0.004 << 0.0;
    QTest::newRow("grand") << 123456789.126 << 123456789.13;
    QTest::newRow("zero") << 0.0 << 0.0;
    // Values that are not finite become 0 instead of spreading into later sums.
    QTest::newRow("infini") << std::numeric_limits<double>::infinity() << 0.0;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TestNombres::arrondi2()
{
    QFETCH(double, x);
    QFETCH(double, attendu);
    const double r = ::arrondi2(x);
    if (attendu == 0.0)
        QCOMPARE(r, 0.0);
    else
        QCOMPARE(r, attendu);
}

void TestNombres::arrondi_si()
{
    QCOMPARE(::arrondi_si(1.234, 2), 1.23);
    QCOMPARE(::arrondi_si(1.2345, 3), 1.2345);
    QCOMPARE(::arrondi_si(1.2345, 0), 1.2345);
}

// Fixed-point fields written with a point or a comma.
void TestNombres::formats_reels_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("texte 3 decimales") << "reel_en_texte" << 3.14159 << 8 << 3 << "   3.142";
    // The tie 2.5 goes up to 3, where rounding ties to even would give 2.
    QTest::newRow("texte 0 decimale") << "reel_en_texte" << 2.5 << 4 << 0 << "   3";
    QTest::newRow("texte arrondi 2") << "reel_en_texte" << 12.345 << 8 << 2 << "   12.35";
    QTest::newRow("texte negatif") << "reel_en_texte" << -1.5 << 6 << 1 << "  -1.5";
    // A value wider than its field is cut on the right, so the column width holds but the digits
    // lost change the amount.
    QTest::newRow("texte trop long coupe") << "reel_en_texte" << 123456.78 << 5 << 2 << "12345";
    // The sign is dropped once the value rounds to zero.
    QTest::newRow("texte zero negatif") << "reel_en_texte" << -0.0001 << 8 << 3 << "   0.000";
    QTest::newRow("texte largeur nulle") << "reel_en_texte" << 1.5 << 0 << 2 << "";

    // The last zero becomes a blank instead of being removed, which keeps the decimal points
    // aligned. One decimal stays, as 12.0 shows, and rounding comes first: 1.996 becomes 2.00,
    // then 2.0 and a blank.
    QTest::newRow("sans zero 12.5") << "reel_en_texte_sans_zero" << 12.5 << 12 << 2
                                    << "       12.5 ";
    QTest::newRow("sans zero 12") << "reel_en_texte_sans_zero" << 12.0 << 12 << 2
                                  << "       12.0 ";
    QTest::newRow("sans zero 13.55") << "reel_en_texte_sans_zero" << 13.55 << 12 << 2
                                     << "       13.55";
    QTest::newRow("sans zero 0") << "reel_en_texte_sans_zero" << 0.0 << 12 << 2
                                 << "        0.0 ";
    QTest::newRow("sans zero arrondi") << "reel_en_texte_sans_zero" << 1.996 << 12 << 2
                                       << "        2.0 ";

    QTest::newRow("virgule") << "reel_virgule" << 12.345 << 13 << 2 << "        12,35";
    QTest::newRow("virgule negatif") << "reel_virgule" << -1.5 << 13 << 2 << "        -1,50";
    QTest::newRow("virgule moitie") << "reel_virgule" << 0.125 << 13 << 2 << "         0,13";
    QTest::newRow("virgule sans decimale") << "reel_virgule" << 7.0 << 5 << 0 << "    7";
    QTest::newRow("virgule zero") << "reel_virgule" << 0.0 << 13 << 2 << "         0,00";

    QTest::newRow("montant zero") << "montant_virgule" << 0.0 << 15 << 2 << QString(15, u' ');
    // The blank field depends on the rounded amount, not on an exact zero: -0.001 rounds to 0.00.
    QTest::newRow("montant presque zero")
        << "montant_virgule" << -0.001 << 15 << 2 << QString(15, u' ');
    QTest::newRow("montant") << "montant_virgule" << 1234.5 << 15 << 2
                             << QString(8, u' ') + "1234,50";
    QTest::newRow("montant negatif") << "montant_virgule" << -12.5 << 15 << 2
                                     << "         -12,50";
    // With three decimals the separator is a point, while the two-decimal rows have a comma.
    QTest::newRow("montant 3 decimales") << "montant_virgule" << 1234.5 << 15 << 3
                                         << "       1234.500";
    QTest::newRow("montant trop long") << "montant_virgule" << 5.0 << 3 << 2 << "5,0";
}

void TestNombres::formats_reels()
{
    QFETCH(QString, fonction);
    QFETCH(double, x);
    QFETCH(int, largeur);
    QFETCH(int, decimales);
    QFETCH(QString, attendu);
    QString r;
    if (fonction == "reel_en_texte")
        r = reel_en_texte(x, largeur, decimales);
    else if (fonction == "reel_en_texte_sans_zero")
        r = reel_en_texte_sans_zero(x, largeur, decimales);
    else if (fonction == "reel_virgule")
        r = reel_virgule(x, largeur, decimales);
    else if (fonction == "montant_virgule")
        r = montant_virgule(x, largeur, decimales);
    else
        QFAIL(qPrintable(fonction));
    QCOMPARE(r, attendu);
}

void TestNombres::formats_montants_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("point14 zero") << "montant_point14" << 0.0 << 14 << "0";
    // Unlike montant_virgule, this format tells an exact zero, written 0, from an amount that
    // merely rounds to zero, written 0.00.
    QTest::newRow("point14 presque zero") << "montant_point14" << 0.001 << 14 << "0.00";
    QTest::newRow("point14 negatif") << "montant_point14" << -12.3 << 14 << "-12.30";
    QTest::newRow("point14") << "montant_point14" << 1234567.891 << 14 << "1234567.89";
    QTest::newRow("point14 coupe") << "montant_point14" << 1e15 << 14 << "10000000000000";

    QTest::newRow("centimes") << "montant_centimes" << 12.5 << 12 << "000000001250";
    QTest::newRow("centimes zero") << "montant_centimes" << 0.0 << 12 << "000000000000";
    // 0.29*100 is 28.999999999999996 in double arithmetic, so truncating would lose a cent; the
    // amount has to be rounded.
    QTest::newRow("centimes inexacts") << "montant_centimes" << 0.29 << 12 << "000000000029";
    QTest::newRow("centimes arrondis") << "montant_centimes" << 1234.567 << 8 << "00123457";
    QTest::newRow("centimes sous le cent") << "montant_centimes" << 0.004 << 5 << "00000";
    QTest::newRow("centimes coupes") << "montant_centimes" << 123456.78 << 5 << "12345";
}

// montant_point14 takes no width, so the column largeur is unused for its rows. Any other function
// name goes to montant_centimes.
void TestNombres::formats_montants()
{
    QFETCH(QString, fonction);
    QFETCH(double, x);
    QFETCH(int, largeur);
    QFETCH(QString, attendu);
    if (fonction == "montant_point14")
        QCOMPARE(montant_point14(x), attendu);
    else
        QCOMPARE(montant_centimes(x, largeur), attendu);
}

void TestNombres::formats_entiers_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<int>("valeur");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("texte") << "entier_en_texte" << 42 << 5 << "   42";
    // This function lets a long number overflow its width, while entier_zeros cuts 123456 to 123
    // for a width of 3.
    QTest::newRow("texte plus long") << "entier_en_texte" << 123456 << 5 << "123456";
    QTest::newRow("texte negatif") << "entier_en_texte" << -7 << 3 << " -7";

    QTest::newRow("zeros") << "entier_zeros" << 42 << 5 << "00042";
    QTest::newRow("zeros coupe") << "entier_zeros" << 123456 << 3 << "123";
    QTest::newRow("zeros zero") << "entier_zeros" << 0 << 2 << "00";
    // The zeros go in front of the finished text, sign included, hence 00-5 and not -005.
    QTest::newRow("zeros negatif") << "entier_zeros" << -5 << 4 << "00-5";
    QTest::newRow("zeros largeur nulle") << "entier_zeros" << 7 << 0 << "";
    // The lowest int has no positive counterpart, so code that negates the value first would
    // overflow here.
    QTest::newRow("zeros minimum") << "entier_zeros" << std::numeric_limits<int>::min() << 11
                                   << "-2147483648";

    QTest::newRow("court 2") << "entier_zeros_court" << 7 << 2 << "07";
    QTest::newRow("court 3") << "entier_zeros_court" << 42 << 3 << "042";
    // Zeros fill at most six characters; the rest of a wider field is filled with blanks on the
    // right.
    QTest::newRow("court six au plus") << "entier_zeros_court" << 5 << 8 << "000005  ";
    QTest::newRow("court minimum") << "entier_zeros_court" << -32768 << 6 << "-32768";
    QTest::newRow("court coupe") << "entier_zeros_court" << 12345 << 3 << "123";
}

// The last branch narrows both arguments to qint16, so its rows must stay between -32768 and
// 32767.
void TestNombres::formats_entiers()
{
    QFETCH(QString, fonction);
    QFETCH(int, valeur);
    QFETCH(int, largeur);
    QFETCH(QString, attendu);
    QString r;
    if (fonction == "entier_en_texte")
        r = entier_en_texte(valeur, largeur);
    else if (fonction == "entier_zeros")
        r = entier_zeros(valeur, largeur);
    else
        r = entier_zeros_court(qint16(valeur), qint16(largeur));
    QCOMPARE(r, attendu);
}

// Every field of the widths callers use holds exactly its width, whatever
// the value, so that a fixed-column record never shifts.
void TestNombres::largeurs_fixes_data()
{
    QTest::addColumn<double>("x");
    // The values mix both zeros, amounts near a cent, and numbers such as 1e20 that are too long
    // for the fields and must be cut.
    const double valeurs[] = {0.0, -0.0, 0.004, -0.005, 1.0, -1.0, 12.345, -98765.4321,
                              1234567890.12, -1e11, 1e20, 0.125};
    for (double v : valeurs)
        QTest::addRow("%.10g", v) << v;
}

void TestNombres::largeurs_fixes()
{
    QFETCH(double, x);
    QCOMPARE(reel_en_texte_sans_zero(x, 12, 2).size(), 12);
    QCOMPARE(reel_virgule(x, 13, 2).size(), 13);
    QCOMPARE(montant_virgule(x, 15, 2).size(), 15);
    QCOMPARE(montant_centimes(x, 12).size(), 12);
    QCOMPARE(reel_en_texte(x, 10, 2).size(), 10);
    // montant_point14 is the exception: its text has no padding, so just an upper bound of 14
    // characters holds.
    QVERIFY(!montant_point14(x).contains(u' '));
    QVERIFY(montant_point14(x).size() <= 14);
    QVERIFY(!reel_virgule(x, 13, 2).contains(u"-0,00"));
}

// In mode 1 the last separator is kept as a comma, the others are dropped, and extra counts those
// dropped: a-1b2,3.4.5 has three, so -1234,5 with extra 2. In mode 0 every separator goes and
// nothing is counted.
void TestNombres::nettoie_nombre_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<int>("extra");
    QTest::newRow("milliers") << "1.234,56" << 1 << "1234,56" << 1;
    QTest::newRow("point decimal") << "12.5 EUR" << 1 << "12,5" << 0;
    QTest::newRow("plusieurs separateurs") << "a-1b2,3.4.5" << 1 << "-1234,5" << 2;
    QTest::newRow("sans separateur") << "12 345" << 1 << "12345" << 0;
    QTest::newRow("autre mode") << "1.234,56" << 0 << "123456" << 0;
    QTest::newRow("mode 2") << u"€ -12"_qs << 2 << "-12" << 0;
    QTest::newRow("vide") << "" << 1 << "" << 0;
}

void TestNombres::nettoie_nombre()
{
    QFETCH(QString, texte);
    QFETCH(int, mode);
    QFETCH(QString, attendu);
    QFETCH(int, extra);
    // Starts at a value no row expects, so a call that fails to set the count is caught even where
    // 0 is expected.
    int compte = 99;
    QCOMPARE(::nettoie_nombre(texte, mode, compte), attendu);
    QCOMPARE(compte, extra);
}

// The last separator of each term is kept as a point. Terms are split at plus but not at minus, so
// 1.5-2.5 counts as one term and loses its first point: 15-2.5.
void TestNombres::nettoie_expression_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("milliers") << "1.234,56" << "1234.56";
    // The final point is removed before the last separator is chosen; otherwise the comma would be
    // dropped and 12,50 would become 1250.
    QTest::newRow("point final") << "12,50." << "12.50";
    QTest::newRow("deux termes") << "1.5+2.5" << "1.5+2.5";
    QTest::newRow("par terme") << "1.2.3+4.5.6" << "12.3+45.6";
    QTest::newRow("moins ne separe pas") << "1.5-2.5" << "15-2.5";
    QTest::newRow("negatif") << "-1.000,5" << "-1000.5";
    QTest::newRow("point initial court") << ".50" << ".50";
    // A leading point before three digits is dropped like a thousands mark, while before two
    // digits it stays as a decimal point.
    QTest::newRow("point initial long") << ".500" << "500";
    QTest::newRow("blancs internes") << "1 2 . 5" << "12.5";
    QTest::newRow("vide") << "" << "";
    QTest::newRow("blancs") << "  \t" << "";
    QTest::newRow("point seul") << "." << "";
}

void TestNombres::nettoie_expression()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(::nettoie_expression(texte), attendu);
}

void TestNombres::nettoie_montant_ocr_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<double>("valeur");

    QTest::newRow("total ttc") << u"TOTAL TTC : 1 234,50 €"_qs << "1234.50" << 1234.5;
    QTest::newRow("lettres lues") << "I2,5O" << "12.50" << 12.5;
    QTest::newRow("milliers") << u"1.234,56 €"_qs << "1234.56" << 1234.56;
    QTest::newRow("ht et eur") << "HT 100,00 EUR" << "100.00" << 100.0;
    QTest::newRow("montant et e") << "Montant: 45,00E" << "45.00" << 45.0;
    QTest::newRow("tva pointee") << "T.V.A. 19,60" << "19.60" << 19.6;
    QTest::newRow("minuscules") << "total ttc 12,5 eur" << "12.5" << 12.5;
    QTest::newRow("deux moins") << "--12,5" << "-12.5" << -12.5;
    // The L is dropped and not read as 1, and the two plus signs left around it merge into one.
    QTest::newRow("somme") << "12,5+L+3" << "12.5+3" << 15.5;
    QTest::newRow("un apres chiffre") << "1I5" << "115" << 115.0;
    QTest::newRow("un apres lettre") << "AI5" << "5" << 5.0;
    QTest::newRow("barre") << "1|0" << "110" << 110.0;
    // The slash is read as a 7, never as a division here: 12,5O/2 becomes 12.5072.
    QTest::newRow("oblique lue sept") << "12,5O/2" << "12.5072" << 12.5072;
    // The O of EUROS is read as 0, which lengthens the decimals without changing the value.
    QTest::newRow("euros lettre o") << "12,50 EUROS" << "12.500" << 12.5;
    QTest::newRow("i seul") << "I" << "" << 0.0;
    QTest::newRow("barre seule") << "|" << "" << 0.0;
    QTest::newRow("oblique seule") << "/" << "" << 0.0;
    QTest::newRow("mots seuls") << "Total HT" << "" << 0.0;
    QTest::newRow("vide") << "" << "" << 0.0;
    QTest::newRow("non latin") << u"合計 12,5"_qs << "12.5" << 12.5;
}

void TestNombres::nettoie_montant_ocr()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QFETCH(double, valeur);
    const QString r = ::nettoie_montant_ocr(texte);
    QCOMPARE(r, attendu);
    // The cleaned text is what the evaluator reads.
    if (valeur == 0.0)
        QCOMPARE(::evalue_expression(r), 0.0);
    else
        QCOMPARE(::evalue_expression(r), valeur);
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestNombres)
#include "tst_nombres.moc"
