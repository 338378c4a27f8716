// English-labelled invoices and totals in tables: pages placed by hand check
// each rule where the field searches leave the field empty or wrong (labels,
// month-first dates, amounts read in the header's column, labels in words,
// amounts under a label), what they must leave alone (totals that add up,
// day-first pages) and bad pages (no totals: nothing is guessed from the
// customer block, a telephone number, an IBAN or a date). The drawn English
// and table invoices, recognised by our engine, are in the varied set.
#include "factures_variees.h"
#include "page_fixture.h"
#include "regles_anglais_tableaux.h"

#include <QCoreApplication>
#include <QTest>

using namespace fixture_page;

namespace {

// Holds both the expected values of a row and the values read from a page. The rows and analyse
// fill it by position, so the order of the members must not change. An empty string means that the
// field is left empty; dates are day/month/year and amounts use a decimal point without thousands
// separators.
struct lu {
    QString numero;
    QString date;
    QString ht;
    // Also empty when the page shows a tax of zero: the row with "Tax" and 0.00 expects no VAT
    // text, not "0.00".
    QString tva;
    QString ttc;
};

// The fields the analysis leaves for the page row, with the dossier's
// company as customer.
lu analyse(const QVector<element_page> &elements)
{
    // value() gives an empty string for an index past the end, so a short list turns into empty
    // fields and not an invalid access. The five fields are entries 1 to 5; entry 0 is not
    // compared.
    const QStringList v = factures_variees::valeurs_lues(elements);
    return {v.value(1), v.value(2), v.value(3), v.value(4), v.value(5)};
}

// A page from "y, x: text" lines.
QVector<element_page> page(const QStringList &lignes)
{
    // Each line gives the height on the page first, then the distance across, and sometimes a
    // third number before the colon. A line that cannot be parsed is a mistake in the test data,
    // so qFatal ends the whole run and the row is not reported as a wrong reading.
    page_texte p;
    QString erreur;
    if (!p.depuis(lignes, &erreur))
        qFatal("page : %s", qPrintable(erreur));
    return p.elements();
}

// The invoice number and date are part of this block, which is why the rows built on it expect
// 24118 and 12/04/2024 even when they test only totals. The supplier is on the left with its
// SIRET, the customer on the right.
const QStringList vendeur_fr = {"15, 15, 4: MENUISERIE GAUTIER", "22, 15: ZA du Moulin 35000 Rennes",
                                "27, 15: SIRET : 811 471 044 97467", "45, 115: DEMO CONSEIL SAS",
                                "50, 115: SIRET : 384 729 158 00012", "80, 15, 3.5: FACTURE N 24118",
                                "88, 15: Date : 12/04/2024"};
// No number, date or supplier identifier is given here, so each row adds what it needs. The VAT
// number belongs to the customer: its digits 384729158 are the first nine of the customer's SIRET
// in the French block. Taking it for the supplier's would make the page look French and turn off
// month-first dates.
const QStringList vendeur_en = {"15, 15, 4: NORTHWIND CONSULTING LTD", "22, 15: 22 Bishopsgate London",
                                "45, 115: Bill to: DEMO CONSEIL SAS", "50, 115: VAT No. FR 06 384729158"};

QStringList avec(const QStringList &a, const QStringList &b)
{
    return a + b;
}

}  // namespace

// Needed for lu to serve as a column type with addColumn and QFETCH. The macro has to stand at
// global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(lu)

class tst_regles_anglais : public QObject {
    Q_OBJECT

private slots:
    // The first pair checks the reading of amounts in one piece of text; the second checks whole
    // pages through the full analysis.
    void montants_data();
    void montants();
    void pages_data();
    void pages();
};

// Amounts as pages write them, in cents; what is no amount gives nothing.
void tst_regles_anglais::montants_data()
{
    QTest::addColumn<QString>("texte");
    // Amounts are integers in cents, in the order of the text, so 2,350.00 is 235000. An empty
    // list means that the text holds no amount.
    QTest::addColumn<QList<qlonglong>>("attendus");
    QTest::newRow("anglais") << "Total EUR 2,350.00" << QList<qlonglong>{235000};
    QTest::newRow("francais") << "Total TTC 12 480,50 €" << QList<qlonglong>{1248050};
    // The last separator is the decimal one whichever sign it is: 1.234.567,89 here and
    // 12,345,678.90 in the next row both lose their other separators.
    QTest::newRow("points et virgule") << "1.234.567,89" << QList<qlonglong>{123456789};
    QTest::newRow("millions anglais") << "12,345,678.90" << QList<qlonglong>{1234567890};
    QTest::newRow("deux montants") << "VAT 20% on 2,350.00 470.00" << QList<qlonglong>{235000, 47000};
    // 20,00 has the shape of an amount with two decimals; the percent sign after it, even past a
    // blank, makes it a rate.
    QTest::newRow("taux") << "TVA 20,00 % 5.5%" << QList<qlonglong>{};
    // The beginning, 22.05, would pass for an amount if the reading stopped there; the digits that
    // follow show a date. The telephone number below sets the same trap with its pairs of digits.
    QTest::newRow("date a points") << "Date: 22.05.2024" << QList<qlonglong>{};
    QTest::newRow("telephone") << "Tel. 04.78.28.14.30" << QList<qlonglong>{};
    QTest::newRow("iban") << "IBAN FR76 3000 4000 0312 3456 7890 143" << QList<qlonglong>{};
    // Whole numbers without decimals are quantities or references here, so they give nothing.
    QTest::newRow("entier") << "Qty 12 Ref 4400871" << QList<qlonglong>{};
}

void tst_regles_anglais::montants()
{
    QFETCH(QString, texte);
    QFETCH(QList<qlonglong>, attendus);
    QList<qlonglong> lus;
    // Only the value in cents is compared; whatever else the result holds is not checked here.
    for (const regles_pages::montant_ecrit &m : regles_pages::montants(texte))
        lus << m.centimes;
    QCOMPARE(lus, attendus);
}

// Whole pages placed by hand, analysed with editing as the background window
// analyses a page.
void tst_regles_anglais::pages_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<lu>("attendu");

    QTest::newRow("libelles anglais")
        << avec(vendeur_en, {"80, 15: Invoice No. 10482", "86, 15: Invoice Date: 14/03/2024",
                             "120, 17: Description", "120, 170: Amount", "128, 17: Workshop", "128, 170: 2,350.00",
                             "160, 120: Subtotal", "160, 175: 2,350.00", "167, 120: VAT 20%", "167, 178: 470.00",
                             "174, 120: Total", "174, 175: 2,820.00"})
        << lu{"10482", "14/03/2024", "2350.00", "470.00", "2820.00"};
    QTest::newRow("net total tax amount due")
        << avec(vendeur_en, {"80, 15: Invoice number 4400871", "86, 15: Date: 22.05.2024",
                             "160, 115: Net total", "160, 172: 12,480.00", "167, 115: Tax", "167, 174: 2,496.00",
                             "174, 115: Amount due", "174, 172: 14,976.00"})
        << lu{"4400871", "22/05/2024", "12480.00", "2496.00", "14976.00"};
    // No line gives the total tax, so it is the sum of the two rates: 11.00 + 200.00 = 211.00,
    // which agrees with 1,411.00 - 1,200.00.
    QTest::newRow("deux taux sans total de taxe")
        << avec(vendeur_en, {"80, 15: INVOICE No. 6204", "86, 15: Invoice Date 18/06/2024",
                             "160, 115: Subtotal", "160, 172: 1,200.00", "166, 115: VAT 5.5%", "166, 177: 11.00",
                             "172, 115: VAT 20%", "172, 175: 200.00", "178, 115: Total", "178, 172: 1,411.00"})
        << lu{"6204", "18/06/2024", "1200.00", "211.00", "1411.00"};
    // Month first: another date can only be read so, or English labels
    // and no supplier identifier; day first as soon as one date can only be
    // read day first, or the supplier is a French company.
    QTest::newRow("mois d'abord par une autre date")
        << avec(vendeur_en, {"80, 15: Invoice number: 20931", "86, 15: Invoice Date: 04/10/2024",
                             "92, 15: Due Date: 04/25/2024", "160, 120: Subtotal", "160, 175: 1,200.00",
                             "167, 120: Tax", "167, 180: 0.00", "174, 120: Total", "174, 175: 1,200.00"})
        << lu{"20931", "10/04/2024", "1200.00", "", "1200.00"};
    // 03/08/2024 is valid both ways. English labels and a supplier without identifier decide for
    // month first, which gives 8 March, written 08/03/2024.
    QTest::newRow("mois d'abord par les libelles")
        << avec(vendeur_en, {"80, 15: Invoice # 7715", "86, 15: Date: 03/08/2024"})
        << lu{"7715", "08/03/2024", "", "", ""};
    // The due date 17/09/2024 has no month 17, so the page writes the day first and 03/08/2024
    // stays 3 August despite the English labels.
    QTest::newRow("jour d'abord par une autre date")
        << avec(vendeur_en, {"80, 15: Invoice # 7715", "86, 15: Date: 03/08/2024", "92, 15: Due date: 17/09/2024"})
        << lu{"7715", "03/08/2024", "", "", ""};
    // The supplier's SIRET outweighs the English labels: 05/09/2024 is 5 September. The number
    // also has to keep its hyphen and both parts.
    QTest::newRow("societe francaise aux libelles anglais")
        << QStringList{"15, 15, 4: ATELIER NUMERIQUE SAS", "22, 15: SIRET 626 018 154 90834",
                       "80, 15: Invoice No.: 2024-0117", "86, 15: Invoice Date: 05/09/2024"}
        << lu{"2024-0117", "05/09/2024", "", "", ""};
    // The supplier block names no French identifier; the share capital and RCS line at the foot of
    // the page is what marks the company as French and keeps the day first.
    QTest::newRow("mentions legales francaises")
        << avec(vendeur_en, {"80, 15: Invoice # 7715", "86, 15: Date: 03/08/2024", "280, 40: SAS au capital de 5 000 EUR - RCS Lyon"})
        << lu{"7715", "03/08/2024", "", "", ""};
    QTest::newRow("telephone a points")
        << avec(vendeur_fr, {"100, 15: Tél. 06.13.45.22.10", "160, 120: Total HT", "160, 175: 100,00",
                             "167, 120: TVA 20 %", "167, 178: 20,00", "174, 120: Total TTC", "174, 175: 120,00"})
        << lu{"24118", "12/04/2024", "100.00", "20.00", "120.00"};
    // The HT label itself contains the word VAT, so finding that word is not enough to call a line
    // the tax. The sums agree: 980.00 + 196.00 = 1,176.00.
    QTest::newRow("total amount due")
        << avec(vendeur_en, {"80, 15: Invoice No. 10482", "86, 15: Invoice Date: 14/03/2024",
                             "160, 110: Subtotal excl. VAT", "160, 175: 980.00", "167, 110: VAT 20% (standard)",
                             "167, 178: 196.00", "174, 110: Total amount due", "174, 175: 1,176.00"})
        << lu{"10482", "14/03/2024", "980.00", "196.00", "1176.00"};
    QTest::newRow("date iso")
        << avec(vendeur_en, {"80, 130: Invoice ID: INV-58213", "86, 130: Issue date: 2024-05-16"})
        << lu{"INV-58213", "16/05/2024", "", "", ""};
    QTest::newRow("mois en lettres avant le jour")
        << avec(vendeur_en, {"80, 15: Invoice No: 3391", "86, 15: Date: April 10, 2024"})
        << lu{"3391", "10/04/2024", "", "", ""};
    // The label beside Invoice No. on the same line is Date, not a value. Each value is read 8 mm
    // lower at the same distance across, 141 for the number and 175 for the date.
    QTest::newRow("numero sous son libelle")
        << avec(vendeur_en, {"30, 141: Invoice No.", "30, 175: Date", "38, 141: 70044", "38, 175: 15/07/2024"})
        << lu{"70044", "15/07/2024", "", "", ""};
    // Two numbers follow a "No." label. The credit note's own number is expected, not that of the
    // invoice it refers to.
    QTest::newRow("avoir anglais")
        << avec(vendeur_en, {"80, 15: CREDIT NOTE No. CN-2207", "86, 15: Date: 14/03/2024",
                             "92, 15: Refers to Invoice No. 10482"})
        << lu{"CN-2207", "14/03/2024", "", "", ""};
    // Totals in a table: each amount in its header's column, whatever the
    // order of the columns.
    QTest::newRow("colonnes dans le desordre")
        << avec(vendeur_fr, {"150, 20: Montant TTC (EUR)", "150, 80: Montant HT (EUR)", "150, 140: Montant TVA",
                             "157, 28: 1 500,00", "157, 88: 1 250,00", "157, 146: 250,00"})
        << lu{"24118", "12/04/2024", "1250.00", "250.00", "1500.00"};
    // A page turned by 2 degrees: the recognition cuts the headers' line and
    // the values' line into pieces a few millimetres apart.
    QTest::newRow("tableau d'une page tournee")
        << avec(vendeur_fr, {"150, 20: Montant HT (EUR)", "150, 65: Taux TVA", "153, 110: Montant TVA",
                             "153, 160: Montant TTC", "157, 28: 1 250,00", "157, 70: 20 %", "159, 118: 250,00",
                             "160, 166: 1 500,00"})
        << lu{"24118", "12/04/2024", "1250.00", "250.00", "1500.00"};
    // Each amount sits 2.6 mm lower than its label, while the lines are 7 mm apart. The 2,350.00
    // at 152.6 is therefore nearer to Subtotal at 150 than to VAT at 157, which is 4.4 mm away.
    QTest::newRow("libelles d'une page tournee")
        << avec(vendeur_en, {"80, 15: Invoice No. 10482", "86, 15: Invoice Date: 14/03/2024",
                             "150, 120: Subtotal", "152.6, 175: 2,350.00", "157, 120: VAT 20%", "159.6, 178: 470.00",
                             "164, 120: Total", "166.6, 175: 2,820.00"})
        << lu{"10482", "14/03/2024", "2350.00", "470.00", "2820.00"};
    // The amounts do not start exactly under their headers: 3 480,00 begins at 93 for a header at
    // 95, and 696,00 at 137 for one at 140. The match has to allow for such a shift.
    QTest::newRow("base tva net a payer")
        << avec(vendeur_fr, {"150, 95: Base HT", "150, 140: TVA", "150, 170: Net à payer",
                             "157, 93: 3 480,00", "157, 137: 696,00", "157, 172: 4 176,00"})
        << lu{"24118", "12/04/2024", "3480.00", "696.00", "4176.00"};
    // Both columns are added down the two rates: 200,00 + 1 000,00 = 1 200,00 and 11,00 + 200,00 =
    // 211,00. The amount to pay lies below its label and 30 mm to the right, outside the table,
    // and confirms the sums with 1 411,00.
    QTest::newRow("deux taux additionnes")
        << avec(vendeur_fr, {"150, 20: Taux", "150, 60: Base HT", "150, 95: Montant TVA", "157, 20: 5,5 %",
                             "157, 62: 200,00", "157, 102: 11,00", "164, 20: 20 %", "164, 59: 1 000,00",
                             "164, 100: 200,00", "160, 140: Net à payer", "167, 170: 1 411,00 €"})
        << lu{"24118", "12/04/2024", "1200.00", "211.00", "1411.00"};
    // The Total row closes the article table, so its amounts are the invoice's totals: 230,00 + 1
    // 000,00 = 1 230,00 for the HT. Amounts of a single article must not be taken.
    QTest::newRow("ligne total des articles")
        << avec(vendeur_fr, {"110, 17: Désignation", "110, 80: Qté", "110, 110: Montant HT", "110, 140: TVA",
                             "110, 165: Montant TTC", "118, 17: Ramettes", "118, 82: 50", "118, 115: 230,00",
                             "118, 140: 46,00", "118, 172: 276,00", "125, 17: Fauteuil", "125, 82: 2",
                             "125, 112: 1 000,00", "125, 138: 200,00", "125, 170: 1 200,00", "132, 17: Total",
                             "132, 112: 1 230,00", "132, 138: 246,00", "132, 170: 1 476,00"})
        << lu{"24118", "12/04/2024", "1230.00", "246.00", "1476.00"};
    // The first label mentions the TVA and its rate, yet 840,00 is the base, that is the HT. The
    // tax comes from the second line, and 840,00 + 168,00 = 1 008,00.
    QTest::newRow("base soumise en toutes lettres")
        << avec(vendeur_fr, {"160, 90: Base soumise à la TVA de 20 % :", "160, 178: 840,00 €",
                             "167, 90: Montant de la TVA :", "167, 178: 168,00 €", "174, 90: Net à payer :",
                             "174, 176: 1 008,00 €"})
        << lu{"24118", "12/04/2024", "840.00", "168.00", "1008.00"};
    // Each amount is 8 mm under its own label and 16 mm above the next one, so it belongs to the
    // label above it.
    QTest::newRow("montants sous les libelles")
        << avec(vendeur_fr, {"150, 143: Total hors taxes", "158, 172: 2 100,00 €", "174, 143: TVA 20 %",
                             "182, 174: 420,00 €", "198, 143: Net à payer", "206, 172: 2 520,00 €"})
        << lu{"24118", "12/04/2024", "2100.00", "420.00", "2520.00"};
    // Left alone: totals that add up, and a table of articles without a
    // TOTAL row (its first line is no total).
    QTest::newRow("totaux justes gardes")
        << avec(vendeur_fr, {"110, 17: Désignation", "110, 110: Montant HT", "110, 165: Montant TTC",
                             "118, 17: Ramettes", "118, 115: 230,00", "118, 172: 276,00", "160, 120: Total HT",
                             "160, 175: 230,00", "167, 120: TVA 20 %", "167, 178: 46,00", "174, 120: Total TTC",
                             "174, 175: 276,00"})
        << lu{"24118", "12/04/2024", "230.00", "46.00", "276.00"};
    // The 230,00 and 276,00 belong to one article. Without a Total row they stay unread and the
    // three amounts are left empty.
    QTest::newRow("articles sans ligne total")
        << avec(vendeur_fr, {"110, 17: Désignation", "110, 80: Qté", "110, 110: Montant HT", "110, 165: Montant TTC",
                             "118, 17: Ramettes", "118, 82: 50", "118, 115: 230,00", "118, 172: 276,00"})
        << lu{"24118", "12/04/2024", "", "", ""};
    // Bad pages: no totals, nothing guessed.
    QTest::newRow("sans totaux")
        << avec(vendeur_fr, {"100, 15: Tél. 04.78.28.14.30 - Fax 04 78 28 14 31",
                             "110, 15: IBAN FR76 3000 4000 0312 3456 7890 143", "120, 15: Échéance : 12/05/2024",
                             "130, 15: Capital 10 000,00 €"})
        << lu{"24118", "12/04/2024", "", "", ""};
    // Each line offers something that could be misread: an account number shaped like a date, a
    // count of hours, a VAT registration number. The title has no number after it, so that field
    // stays empty too.
    QTest::newRow("anglaise sans totaux")
        << avec(vendeur_en, {"80, 15: Invoice", "86, 15: Phone +44 20 7946 0958", "92, 15: Account 12-34-56 12345678",
                             "98, 15: Hours worked: 12", "104, 15: VAT Reg. No. GB 927 4410 83"})
        << lu{"", "", "", "", ""};
}

void tst_regles_anglais::pages()
{
    QFETCH(QStringList, lignes);
    QFETCH(lu, attendu);
    const lu l = analyse(page(lignes));
    // QCOMPARE leaves the function at the first difference, so a failed row reports the first
    // wrong field in this order and the later ones are not checked.
    QCOMPARE(l.numero, attendu.numero);
    QCOMPARE(l.date, attendu.date);
    QCOMPARE(l.ht, attendu.ht);
    QCOMPARE(l.tva, attendu.tva);
    QCOMPARE(l.ttc, attendu.ttc);
}

// The application object is created before the test object and outlives it. The exit code is the
// result of qExec, which is zero only when no test failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tst_regles_anglais t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_regles_anglais.moc"
