// Document date search, on search lines built directly.

#include "lignes_recherche_test.h"
#include "recherche_champs.h"
#include "recherche_internes.h"

#include <QtTest>

// Feeds small hand-written pages to the date search and compares what comes back: a dd/mm/yyyy
// string, or an empty one when no date is accepted. Qt Test runs the private slots in declaration
// order and gives a test slot the rows filled by the slot of the same name ending in _data. A page
// is a list of strings holding a height in mm, a zone code and the text, which etat_de_lignes
// turns into an etat_recherche. date and entree_abimee go through cherche_date; the other two
// tests drive champs::recherche_date directly, to check the label step on its own.
class tst_recherche_date : public QObject {
    Q_OBJECT

private slots:
    void date_data();
    void date();
    void date_sous_le_libelle_data();
    void date_sous_le_libelle();
    void libelles_courts_data();
    void libelles_courts();
    void entree_abimee_data();
    void entree_abimee();
};

void tst_recherche_date::date_data()
{
    // The names and types given here must match the QFETCH lines in date(). They are looked up at
    // run time, so a mismatch still compiles.
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("DATE and a colon") << QStringList{"20|E|DATE   05/03/2016"} << "05/03/2016";
    QTest::newRow("DATE DE FACTURE") << QStringList{"20|E|DATE DE FACTURE 05/11/2017"} << "05/11/2017";
    QTest::newRow("date with points") << QStringList{"20|E|DATE 05.11.2017"} << "05/11/2017";
    QTest::newRow("date with hyphens made blanks") << QStringList{"20|E|DATE 05 11 2017"} << "05/11/2017";
    // A two-digit year is completed, 17 giving 2017, so the result has the same form as for a full
    // year.
    QTest::newRow("two-digit year") << QStringList{"20|E|DATE 05/11/17"} << "05/11/2017";
    // A last line without a date: the numeric fallback, which reads the last
    // line, cannot give the date the label step missed.
    QTest::newRow("date on the line under DATE")
        << QStringList{"20|E|   DATE", "24|E|05.03.2016", "40|E|REF 4521"} << "05/03/2016";
    // Nothing stands to the left of the date. A reading that lost its first character would see
    // 5/03/2016 and give 05/03/2016, a valid but wrong date.
    QTest::newRow("DATE in column 1 over a date in column 1")
        << QStringList{"20|E|DATE", "24|E|15/03/2016", "40|E|REF 4521"} << "15/03/2016";
    QTest::newRow("numeric date in the first column")
        << QStringList{"20|E|REF 4521", "30|E|15/03/2017 CDE"} << "15/03/2017";
    QTest::newRow("date two lines under DATE")
        << QStringList{"20|E|   DATE", "24|E|CLIENT", "28|E| 05/03/2016"} << "05/03/2016";
    QTest::newRow("one-digit day") << QStringList{"20|E|DATE 1/03/2016"} << "01/03/2016";
    QTest::newRow("one-digit day, two-digit year") << QStringList{"20|E|DATE 1/03/16"} << "01/03/2016";
    // The layout is that of rows which succeed with 2016, so the year alone causes the refusal.
    QTest::newRow("2006 refused") << QStringList{"20|E|DATE 05/03/2006"} << "";
    // 05/03/2017 comes first on the page, but PROCHAI on its line rules the DATE label out. The
    // search must go on to LE on the next line and not fall back on the refused date.
    QTest::newRow("PROCHAI refuses DATE, LE is read")
        << QStringList{"20|E|DATE PROCHAINE ECHEANCE 05/03/2017", "25|E|PARIS LE 12/01/2017"} << "12/01/2017";
    QTest::newRow("LE and a month name") << QStringList{"20|E|LE 5 NOVEMBRE 2017"} << "05/11/2017";
    // AU plays two parts here: it excludes DU and is a label itself, so the end of the period is
    // returned and not its start.
    QTest::newRow("DU refused with AU, AU read")
        << QStringList{"20|E|PERIODE DU 01/02/2017 AU 28/02/2017"} << "28/02/2017";
    QTest::newRow("French month") << QStringList{"20|E|PARIS, 12 MARS 2016"} << "12/03/2016";
    QTest::newRow("four-letter French month") << QStringList{"20|E|3 JANV. 2016"} << "03/01/2016";
    QTest::newRow("English month") << QStringList{"20|E|15 MAY 2016"} << "15/05/2016";
    QTest::newRow("three-letter English month") << QStringList{"20|E|15 DEC 2016"} << "15/12/2016";
    QTest::newRow("Spanish month") << QStringList{"20|E|15 ENERO 2020"} << "15/01/2020";
    QTest::newRow("three-digit year") << QStringList{"20|E|12 MARS 016"} << "12/03/2016";
    QTest::newRow("name glued to its year") << QStringList{"20|E|1 MARS2016"} << "01/03/2016";
    // A month name is still read at 200 mm, while the numeric dates at 150 mm in the rows below
    // are refused: the 140 mm limit belongs to certain steps, not to the whole search.
    QTest::newRow("month name low on the page") << QStringList{"200|B|12 MARS 2016"} << "12/03/2016";
    QTest::newRow("numeric date anywhere in the top")
        << QStringList{"20|E|REF 4521", "30|E|PARIS 12/03/2017 CDE"} << "12/03/2017";
    QTest::newRow("numeric date lower than 140 mm")
        << QStringList{"20|E|REF 4521", "150|B|PARIS 12/03/2017"} << "";
    QTest::newRow("DATE lower than 140 mm") << QStringList{"150|B|DATE 05/03/2016"} << "";
    QTest::newRow("BANCAIRE AU at any height")
        << QStringList{"20|E|REF", "250|B|PRELEVEMENT BANCAIRE AU 15/04/2017"} << "15/04/2017";
    QTest::newRow("DEBUT DE VALIDITE") << QStringList{"20|E|DEBUT DE VALIDITE 01.04.2017"} << "01/04/2017";
    QTest::newRow("first valid date wins")
        << QStringList{"20|E|DATE 05/03/2016", "25|E|LE 06/03/2016"} << "05/03/2016";
    QTest::newRow("an invalid date is passed over on its line")
        << QStringList{"20|E|DATE 45/03/2016 05/03/2016"} << "05/03/2016";
    // April has 30 days, so comparing the day with 31 would not be enough: the date must exist in
    // the calendar.
    QTest::newRow("31 April refused") << QStringList{"20|E|DATE 31/04/2017"} << "";
}

void tst_recherche_date::date()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    // An empty attendu stands for no date found. Qt compares a null and an empty QString as equal,
    // so either one passes.
    QCOMPARE(cherche_date(etat_de_lignes(lignes)), attendu);
}

void tst_recherche_date::date_sous_le_libelle_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<int>("ligne");
    QTest::newRow("label in column 1") << QStringList{"20|E|DATE", "24|E|15/03/2016"} << "15/03/2016" << 2;
    QTest::newRow("label in column 2") << QStringList{"20|E| DATE", "24|E|15/03/2016"} << "15/03/2016" << 2;
    QTest::newRow("label in column 3") << QStringList{"20|E|  DATE", "24|E|15/03/2016"} << "15/03/2016" << 2;
    QTest::newRow("label in column 4, points")
        << QStringList{"20|E|   DATE", "24|E|15.03.2016"} << "15/03/2016" << 2;
    QTest::newRow("one-digit day in column 1") << QStringList{"20|E|DATE", "24|E|5/03/2016"} << "05/03/2016" << 2;
    // DATE and 15/03/2016 both start after ten characters, so the date is right under its label,
    // and 4521 on the left must not be taken with it.
    QTest::newRow("date under the label, further right")
        << QStringList{"20|E|CLIENT    DATE", "24|E|4521      15/03/2016"} << "15/03/2016" << 2;
    QTest::newRow("two lines under the label")
        << QStringList{"20|E|DATE", "24|E|CLIENT", "28|E|15/03/2016"} << "15/03/2016" << 3;
}

// The label step itself reads the date under DATE (the later steps would
// find a date anywhere on the page and hide a miss here).
void tst_recherche_date::date_sous_le_libelle()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    QFETCH(int, ligne);
    const etat_recherche e = etat_de_lignes(lignes);
    champs::recherche_date r(e);
    // The label has to be found before the lines are checked for a date. QVERIFY leaves the method
    // on failure, so controle_lignes_date runs only after a successful label search. The last
    // argument is false here and true for the short labels.
    QVERIFY(r.cherche_libelle_date(QStringLiteral("DATE"), QStringLiteral("PROCHAI"), false));
    r.controle_lignes_date(QStringLiteral("DATE"));
    QCOMPARE(r.date, attendu);
    // The line kept at the end is that of the date, not that of the label.
    QCOMPARE(r.ligne_trouvee, ligne);
}

void tst_recherche_date::libelles_courts_data()
{
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<bool>("trouve");
    QTest::newRow("LE before a date") << "20|E|PARIS LE 12/03/2015" << "LE" << true;
    // The line does hold digits, 120, but a word follows LE directly.
    QTest::newRow("LE before two words") << "20|E|PAYABLE LE MONTANT DE 120" << "LE" << false;
    // TELEPHONE contains the letters LE and digits come later on the line, so only the letters
    // around LE can rule it out.
    QTest::newRow("LE inside a word") << "20|E|TELEPHONE 0145879632" << "LE" << false;
    QTest::newRow("LE after a slash") << "20|E|REF/LE 12/03/2015" << "LE" << true;
    QTest::newRow("DU with AU on the line") << "20|E|DU 01/02/2017 AU 28/02/2017" << "DU" << false;
    QTest::newRow("digits required") << "20|E|PARIS LE VINGT" << "LE" << false;
}

// The short labels LE, DU and AU are taken only where a date can follow.
void tst_recherche_date::libelles_courts()
{
    QFETCH(QString, ligne);
    QFETCH(QString, libelle);
    QFETCH(bool, trouve);
    const etat_recherche e = etat_de_lignes({ligne});
    champs::recherche_date r(e);
    // DU alone gets an exclusion word. The empty string given for the other labels excludes
    // nothing, as the LE rows expected to succeed show.
    const QString exclusion = libelle == QStringLiteral("DU") ? QStringLiteral("AU") : QString();
    QCOMPARE(r.cherche_libelle_date(libelle, exclusion, true), trouve);
    // Lines count from 1, so 0 is free to mean that no line was found.
    QCOMPARE(r.ligne_trouvee, trouve ? 1 : 0);
}

void tst_recherche_date::entree_abimee_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("no line") << QStringList{} << "";
    QTest::newRow("only digits") << QStringList{"20|E|" + QString(80, u'1')} << "";
    QTest::newRow("digits and slashes") << QStringList{"20|E|DATE //////" + QString(40, u'1') + "////"} << "";
    QTest::newRow("only blanks") << QStringList{"20|E|" + QString(80, u' ')} << "";
    QTest::newRow("DATE alone on the last line") << QStringList{"20|E|DATE"} << "";
    QTest::newRow("a month name alone") << QStringList{"20|E|MARS"} << "";
    // The first slash is the first character, so a day sought before it would lie outside the
    // text.
    QTest::newRow("slash at the start") << QStringList{"20|E|/12/2017"} << "";
    QTest::newRow("2000 characters") << QStringList{"20|E|DATE " + QString(2000, u'9')} << "";
    QTest::newRow("2000 characters then a date")
        << QStringList{"20|E|" + QString(2000, u'X') + " DATE 05/03/2016"} << "05/03/2016";
    QStringList beaucoup;
    // Heights run from 10 to 139 and start again, which keeps all 400 lines above the 140 mm
    // limit. Each line offers DU and an impossible date, so the search has to refuse them one
    // after another.
    for (int i = 0; i < 400; ++i)
        beaucoup << QStringLiteral("%1|E|LIGNE %2 DU 99/99/9999").arg(10 + i % 130).arg(i);
    QTest::newRow("400 lines") << beaucoup << "";
}

void tst_recherche_date::entree_abimee()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    etat_recherche e = etat_de_lignes(lignes);
    QCOMPARE(cherche_date(e), attendu);
    // The count now exceeds the lines filled in, and the result must stay the same.
    e.nbre_lignes_recherche = 5000;
    QCOMPARE(cherche_date(e), attendu);
}

// Defines a main that creates no application object. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_APPLESS_MAIN(tst_recherche_date)
#include "tst_recherche_date.moc"
