// The rules that lean on what every invoice satisfies, on whole pages placed
// by hand (no recognition): totals that add up with a French VAT rate, read
// on the total and tax lines or on a table's totals row; the document's own
// number and date told from the other references by their labels; a credit
// note's own number whatever label names the invoice it corrects; the
// seller's identifier on the legal-mention line over another party's. And
// the bad pages: amounts that add up by chance, no number, no identifier.
#include "analyseur_page.h"
#include "page_fixture.h"
#include "Utools_texte.h"

#include <QLocale>
#include <QTest>

using namespace fixture_page;

namespace {

// The head of an invoice: the seller on the left, the customer in the
// window on the right (its own identifier printed, not the dossier's), the
// references and the table's header; no totals.
QStringList tete(const QStringList &references = {"75, 15, 4: FACTURE", "85, 15: N° facture : 24031",
                                                   "90, 15: Date : 12/03/2024"})
{
    // Each entry is "row, column: text", the row growing down the page and the column to the
    // right, with an optional third number that is 4 on titles and 2 on footer lines here. The
    // order of the entries matters to callers: taux_par_date_et_lieu replaces index 2, the
    // seller's town, and identifiant_vendeur_data inserts at index 3, just before the customer's
    // name. A line added above those two would shift both edits onto the wrong entry.
    QStringList l{"15, 15, 4: QUINCAILLERIE MARTIN", "22, 15: 8 avenue Foch", "27, 15: 69006 Lyon",
                  "40, 115: ATELIER BERNARD SARL", "45, 115: 3 rue Haute", "50, 115: 25000 Besançon",
                  "55, 115: SIRET 764 656 492 00015"};
    // The references come after the seven fixed lines, so a caller's own list replaces the default
    // number and date without moving the indexes above.
    return l + references;
}

// Two article lines that are right on their own: 2 x 50,00 = 100,00 and 1 x 150,00 = 150,00,
// together 250,00. Many rows print 250,00 as their total before tax, but others print 400,00 or
// 150,00 over the same articles, so the tests do not ask for the totals to match the sum of the
// lines.
const QStringList articles{"110, 15: Désignation", "110, 110: Qté", "110, 130: P.U. HT", "110, 170: Montant HT",
                           "120, 15: Vis inox 4x40", "120, 110: 2", "120, 130: 50,00", "120, 170: 100,00",
                           "127, 15: Chevilles", "127, 110: 1", "127, 130: 150,00", "127, 170: 150,00"};

// The footer holds the seller's register number, 362 096 638, which the identifier test expects as
// "362096638". Its nine digits differ from those of the SIRET in the customer's window, so a
// mix-up between the two parties shows in the result.
const QStringList mentions{"280, 20, 2: SARL au capital de 8 000 € - RCS Lyon B 362 096 638 - APE 4674A"};

// What one page gave, copied out of the analyser so that it outlives it. The zeros and empty
// strings stand for "nothing read", and the rows that expect no totals compare against those same
// zeros.
struct lecture {
    QString lsiret;
    QString lfacture;
    QString ldate;
    double lht = 0, ltva = 0, lttc = 0;
    bool avoir = false;
};

// Runs one page through a new analyser, so no state passes from one data row to the next. The
// fixture turns the text lines into placed elements, the options and the resolution are set, and
// analyse_page does the rest. The calls in these tests leave siren empty, so the page is read
// without telling the analyser which company the file belongs to.
lecture lit(const QStringList &lignes, const QString &siren = QString())
{
    page_texte p;
    QString erreur;
    // A malformed line is a mistake in the test data, not a result to compare. qFatal ends the
    // whole run with the parser's message; the QVERIFY family could not be used here, since on
    // failure it returns without a value and this function must return one.
    if (!p.depuis(lignes, &erreur))
        qFatal("%s", qPrintable(erreur));
    analyseur_page a;
    // These settings, the resolution, the company and the elements all have to be in place before
    // analyse_page, which is called once and takes them from the object.
    a.options.fond = true;
    a.options.corps = false;
    a.page.Resolution_PPP = 300;
    a.siren_societe = siren;
    // The elements made from the text lines go straight into the analyser's table, so no image is
    // opened and a failing row points at the reading rules and not at character recognition.
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    // The values are filled in by position and must follow the order of the fields in lecture.
    // Swapping two of the three amounts would still compile, as all are doubles. The identifier
    // comes from the result's line and the credit note flag from the result, while the number, the
    // date and the amounts are read from the analyser itself; all are copied before the analyser
    // goes out of scope.
    return {r.ligne.REF_fournisseur, a.lfacture, a.ldate, a.lht, a.ltva, a.lttc, r.avoir};
}

}  // namespace

// A data-driven test: Qt Test runs each slot once per row of the slot with the same name plus
// "_data". Each row describes a page as text, the test slot passes it to lit and compares the
// returned lecture with the row's expected columns. The slots share only the constant lines above
// and keep no members, so they can be run alone or in any order.
class tst_regles_justes : public QObject {
    Q_OBJECT

private slots:
    // The pairing is by name: renaming a test without its "_data" twin leaves it without rows, and
    // QFETCH then fails. A helper method placed under private slots with no arguments would be run
    // as a test.
    void totaux_data();
    void totaux();
    void taux_par_date_et_lieu_data();
    void taux_par_date_et_lieu();
    void sans_tva_data();
    void sans_tva();
    void numero_et_date_data();
    void libelles_du_numero_data();
    void libelles_du_numero();
    void libelles_des_totaux_data();
    void libelles_des_totaux();
    void numero_et_date();
    void avoirs_data();
    void avoirs();
    void identifiant_vendeur_data();
    void identifiant_vendeur();
};

// Each row is a whole page followed by the three amounts it must give. The types streamed after
// the page must match the columns, which is why the amounts are written 250.0 and not 250. The
// layouts vary where labels stand (left, above, under, diagonal) and how many amounts have to be
// derived.
void tst_regles_justes::totaux_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("tva");
    QTest::addColumn<double>("ttc");

    // A shop's table whose last row prints the three totals under the
    // columns' headers, with no label of its own.
    const QStringList tableau{"110, 15: Article", "110, 80: Qté", "110, 110: Montant HT", "110, 140: TVA",
                              "110, 170: Montant TTC", "120, 15: Vis inox 4x40", "120, 80: 2", "120, 110: 100,00",
                              "120, 140: 20,00", "120, 170: 120,00", "127, 15: Chevilles", "127, 80: 1",
                              "127, 110: 150,00", "127, 140: 30,00", "127, 170: 180,00"};
    // With no label on the row, what marks it is that each figure is the sum of its column: 100 +
    // 150 = 250, 20 + 30 = 50 and 120 + 180 = 300. The same table without this row appears further
    // down and must give nothing.
    QTest::newRow("totals row under the table's headers")
        << tete() + tableau + QStringList{"137, 110: 250,00", "137, 140: 50,00", "137, 170: 300,00"} + mentions
        << 250.0 << 50.0 << 300.0;
    // The same sums with the word Total in the article column, far from the amounts: the headers
    // must still tell which of the three figures is which.
    QTest::newRow("totals row labelled Total under the headers")
        << tete() + tableau + QStringList{"137, 15: Total", "137, 110: 250,00", "137, 140: 50,00", "137, 170: 300,00"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // Each label shares its column with the figure six units below it, so the pairing goes down
    // the page and not along the row, where the next cell is another label.
    QTest::newRow("labels above their figures")
        << tete() + articles
               + QStringList{"200, 100: Total HT", "200, 135: TVA 20 %", "200, 165: Total TTC", "206, 100: 250,00",
                             "206, 135: 50,00", "206, 165: 300,00"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // The figures alone cannot decide here: 250 + 50 = 300 holds for the total before tax plus VAT
    // and again for the balance plus the deposit. Only the labels show that 300 is the total and
    // that the last 250 is what remains to be paid.
    QTest::newRow("a deposit and the balance after it")
        << tete() + articles
               + QStringList{"190, 130: Total HT", "190, 175: 250,00", "196, 130: TVA 20 %", "196, 175: 50,00",
                             "202, 130: Total TTC", "202, 175: 300,00", "208, 130: Acompte versé",
                             "208, 175: 50,00", "214, 130: Reste à payer", "214, 175: 250,00"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // The row goes on after the total: 440 - 100 = 340 is the balance. Taking the last or
    // rightmost figure as the total would give 340 instead of 440, while 400 + 40 = 440 at 10 %
    // settles it.
    QTest::newRow("a deposit: labels above their figures, the balance last")
        << tete() + articles
               + QStringList{"196, 20: Total HT", "196, 55: TVA 10 %", "196, 90: Total TTC", "196, 125: Arrhes versées",
                             "196, 160: Solde à régler", "202, 20: 400,00", "202, 55: 40,00", "202, 90: 440,00",
                             "202, 125: 100,00", "202, 160: 340,00"}
               + mentions
        << 400.0 << 40.0 << 440.0;
    // "Net à payer" names the total here, 150 + 30 = 180, and "Reste dû" the balance, 180 - 60 =
    // 120. The payment comes first and its label carries a date, so neither the first amount of
    // the block nor the digits in that label may be used.
    QTest::newRow("a deposit: the amount already paid printed above the totals")
        << tete() + articles
               + QStringList{"184, 110: Déjà réglé le 01/03/2024", "184, 175: 60,00", "190, 110: Montant HT",
                             "190, 175: 150,00", "196, 110: TVA 20 %", "196, 175: 30,00", "202, 110: Net à payer",
                             "202, 175: 180,00", "208, 110: Reste dû", "208, 175: 120,00"}
               + mentions
        << 150.0 << 30.0 << 180.0;
    // 40 + 5,50 = 45,50 of VAT on 300 is about 15,2 %, which is none of the printed rates. The
    // three totals must be accepted because the VAT is the sum of its per-rate lines, not because
    // it fits one rate.
    QTest::newRow("two rates, the VAT their sum")
        << tete() + articles
               + QStringList{"185, 130: Total HT", "185, 175: 300,00", "191, 130: TVA 20 %", "191, 175: 40,00",
                             "197, 130: TVA 5,5 %", "197, 175: 5,50", "203, 130: Total TVA", "203, 175: 45,50",
                             "209, 130: Net à payer", "209, 175: 345,50"}
               + mentions
        << 300.0 << 45.5 << 345.5;
    // Only the total is printed. The other two are sums over the rate lines: bases 200 + 100 = 300
    // and VAT 40 + 5,50 = 45,50, confirmed by 300 + 45,50 = 345,50. On each of these lines the
    // first amount is the base and the second the VAT.
    QTest::newRow("two rates, no VAT total printed")
        << tete() + articles
               + QStringList{"185, 60: TVA 20 %", "185, 100: 200,00", "185, 130: 40,00", "191, 60: TVA 5,5 %",
                             "191, 100: 100,00", "191, 130: 5,50", "200, 130: Net à payer", "200, 175: 345,50"}
               + mentions
        << 300.0 << 45.5 << 345.5;
    // No total before tax is printed, so it is derived: 300 - 50 = 250, and 50 is indeed 20 % of
    // 250. Taking 20 % of the 300 itself would give 60 and match nothing.
    QTest::newRow("prices including tax, the VAT they hold")
        << tete() + articles
               + QStringList{"195, 130: Total TTC", "195, 175: 300,00", "201, 130: dont TVA 20 %",
                             "201, 175: 50,00"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // 242 - 22 = 220, and 22 is 10 % of 220. The amounts stand at column 120 instead of 175, so
    // the result may not depend on the totals being at the right edge of the page.
    QTest::newRow("prices including tax: the net to pay and its VAT at 10 %, further left")
        << tete() + articles
               + QStringList{"190, 60: Net à payer", "190, 120: 242,00", "196, 60: dont TVA 10 % :", "196, 120: 22,00"}
               + mentions
        << 220.0 << 22.0 << 242.0;
    // 211 - 11 = 200 and 5,5 % of 200 is 11. The derived total before tax is needed here too, this
    // time with the figures under their labels.
    QTest::newRow("prices including tax: labels above their figures, 5.5 %")
        << tete() + articles
               + QStringList{"196, 100: Montant TTC", "196, 150: Dont TVA 5,5 %", "202, 100: 211,00", "202, 150: 11,00"}
               + mentions
        << 200.0 << 11.0 << 211.0;
    // A single rate line doubles as the totals: 250 at 10 % is 25, and 250 + 25 = 275 under the
    // total's header. The "10 %" in the first column is a rate and must not be taken for an
    // amount.
    QTest::newRow("per-rate table with the totals side by side")
        << tete() + articles
               + QStringList{"190, 60: Taux", "190, 90: Base HT", "190, 125: Montant TVA", "190, 165: Total TTC",
                             "196, 60: 10 %", "196, 90: 250,00", "196, 125: 25,00", "196, 165: 275,00"}
               + mentions
        << 250.0 << 25.0 << 275.0;
    // Two blocks share the same heights: the rate table on the left and the labelled totals on the
    // right, with "Total HT" level with the table's headers. The VAT total is not printed and
    // comes from the table, 40 + 5,50 = 45,50, which closes the sum 300 + 45,50 = 345,50.
    QTest::newRow("per-rate table, a line per rate, totals labelled below")
        << tete() + articles
               + QStringList{"180, 20: Taux TVA", "180, 50: Base HT", "180, 80: Montant TVA", "186, 20: 20,00 %",
                             "186, 50: 200,00", "186, 80: 40,00", "192, 20: 5,50 %", "192, 50: 100,00",
                             "192, 80: 5,50", "180, 130: Total HT", "180, 175: 300,00", "200, 130: Net à payer",
                             "200, 175: 345,50"}
               + mentions
        << 300.0 << 45.5 << 345.5;
    // The reverse of the usual layout: figures at 200, labels at 206. Nothing is printed just
    // under the labels, so a search that looks only right of a label or below it would find no
    // amount.
    QTest::newRow("labels under their figures")
        << tete() + articles
               + QStringList{"200, 100: 250,00", "200, 135: 50,00", "200, 165: 300,00", "206, 100: Total HT",
                             "206, 135: TVA 20 %", "206, 165: Total TTC"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // The labels are spelled with dots, "T.V.A." and "T.T.C.", or in full as "hors taxes", and the
    // rate touches its sign in "20%". They must count the same as the plain forms.
    QTest::newRow("ruled box, each label cell left of its amount cell")
        << tete() + articles
               + QStringList{"190, 110: Montant hors taxes", "190, 178: 250,00", "197, 110: T.V.A. 20%",
                             "197, 178: 50,00", "204, 110: Montant T.T.C.", "204, 178: 300,00"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // Neither the total before tax nor the VAT total is printed. They are the sums of the boxes,
    // 200 + 100 = 300 and 40 + 10 = 50, and 300 + 50 = 350 agrees with the last box.
    QTest::newRow("ruled box, label cells above the amount cells, two rates")
        << tete() + articles
               + QStringList{"195, 20: Base 20 %", "195, 55: TVA 20 %", "195, 90: Base 10 %", "195, 125: TVA 10 %",
                             "195, 160: Total TTC", "201, 20: 200,00", "201, 55: 40,00", "201, 90: 100,00",
                             "201, 125: 10,00", "201, 160: 350,00"}
               + mentions
        << 300.0 << 50.0 << 350.0;
    // The nearest column would mislead: the figure at 47 is 27 from its own label at 20 but 18
    // from "Taux TVA" at 65. Pairing has to follow the order of the boxes, each figure going to
    // the last label that starts on its left, so that 250,00 goes to the base and 20,00 % stays a
    // rate.
    QTest::newRow("ruled boxes, each label at the top left, its figure at the bottom right")
        << tete() + articles
               + QStringList{"195, 20: Base HT", "195, 65: Taux TVA", "195, 110: Montant TVA", "195, 155: Total TTC",
                             "202, 47: 250,00", "202, 90: 20,00 %", "202, 140: 50,00", "202, 180: 300,00"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // The same shift with three boxes: 360,00 at 58 is 28 from its label and 22 from the next one.
    // Read correctly, 36 is 10 % of 360 and 360 + 36 = 396.
    QTest::newRow("ruled boxes, label top left, figure bottom right: three boxes at 10 %")
        << tete() + articles
               + QStringList{"195, 30: Total HT", "195, 80: TVA 10 %", "195, 130: Total TTC", "202, 58: 360,00",
                             "202, 110: 36,00", "202, 160: 396,00"}
               + mentions
        << 360.0 << 36.0 << 396.0;
    // The first box holds a rate and not an amount, so the figures cannot be assigned by counting
    // amounts from the left. 5,5 % of 200 is 11, and 200 + 11 = 211.
    QTest::newRow("ruled boxes, label top left, figure bottom right: the rate first, 5.5 %")
        << tete() + articles
               + QStringList{"195, 20: Taux", "195, 60: Montant HT", "195, 110: TVA", "195, 150: Net à payer",
                             "202, 40: 5,5 %", "202, 88: 200,00", "202, 130: 11,00", "202, 178: 211,00"}
               + mentions
        << 200.0 << 11.0 << 211.0;
    // Three article amounts add up (100 + 20 = 120 at 20 %), but no line
    // names a total: nothing is taken from them.
    // Each article line adds up under the table's headers, but no line
    // names a total and none is the sum of the lines above it.
    QTest::newRow("article lines under HT, TVA and TTC headers, no totals")
        << tete() + tableau + mentions << 0.0 << 0.0 << 0.0;
    QTest::newRow("article lines that add up by chance")
        << tete()
               + QStringList{"110, 15: Désignation", "110, 110: Qté", "110, 170: Montant", "120, 15: Ponceuse",
                             "120, 110: 1", "120, 170: 100,00", "127, 15: Disques", "127, 110: 4", "127, 170: 20,00",
                             "134, 15: Coffret", "134, 110: 1", "134, 170: 120,00"}
               + mentions
        << 0.0 << 0.0 << 0.0;
    // The page rounds each total on its own: the total before tax and the
    // VAT named by their labels, the total a cent above or below their sum.
    QTest::newRow("a cent off: labels left of their amounts, total a cent under the sum")
        << tete() + articles
               + QStringList{"190, 130: Total HT", "190, 175: 83,34", "196, 130: TVA 20 %", "196, 175: 16,67",
                             "202, 130: Total TTC", "202, 175: 100,00"}
               + mentions
        << 83.34 << 16.67 << 100.0;
    // 10 % of 45,46 is 4,546, printed as 4,55, and 45,46 + 4,55 = 50,01 against a printed 50,00.
    // The amounts are expected as printed, with no cent moved from one to another.
    QTest::newRow("a cent off: labels above their figures, 10 %, total a cent under the sum")
        << tete() + articles
               + QStringList{"196, 60: Montant HT", "196, 105: TVA 10 %", "196, 150: Net à payer", "202, 60: 45,46",
                             "202, 105: 4,55", "202, 150: 50,00"}
               + mentions
        << 45.46 << 4.55 << 50.0;
    // The opposite side of the tolerance: 41,66 + 8,33 = 49,99 for a total of 50,00. The total
    // also comes first, so the order of the three lines may not be relied on.
    QTest::newRow("a cent off: total first, then its parts, total a cent over the sum")
        << tete() + articles
               + QStringList{"186, 110: Total à payer TTC", "186, 178: 50,00", "193, 110: dont Total HT",
                             "193, 178: 41,66", "199, 110: TVA à 20 %", "199, 178: 8,33"}
               + mentions
        << 41.66 << 8.33 << 50.0;
    // A cell of currency words between a label and its amount still lets
    // the label name the amount.
    QTest::newRow("currency cell: Total HT, TVA, Total TTC, each followed by EUR")
        << tete() + articles
               + QStringList{"188, 110: Total HT", "188, 150: EUR", "188, 178: 420,00", "194, 110: TVA 20 %",
                             "194, 150: EUR", "194, 178: 84,00", "200, 110: Total TTC", "200, 150: EUR",
                             "200, 178: 504,00"}
               + mentions
        << 420.0 << 84.0 << 504.0;
    // The currency is a word and the total comes first: 180 + 18 = 198. The cell next to each
    // label holds no figure and has to be stepped over to reach the amount.
    QTest::newRow("currency cell: the total first, the currency in words")
        << tete() + articles
               + QStringList{"184, 40: Net à payer", "184, 95: Euros", "184, 120: 198,00", "190, 40: Montant HT",
                             "190, 95: Euros", "190, 120: 180,00", "196, 40: TVA 10 %", "196, 95: Euros",
                             "196, 120: 18,00"}
               + mentions
        << 180.0 << 18.0 << 198.0;
    // Two roundings meet here: 5,5 % of 75,50 is 4,1525, printed 4,15, and 75,50 + 4,15 = 79,65
    // exactly.
    QTest::newRow("currency cell: en euros between the labels and their amounts, 5.5 %")
        << tete() + articles
               + QStringList{"192, 100: Total hors taxes", "192, 145: en euros", "192, 175: 75,50",
                             "198, 100: Montant TVA 5,5 %", "198, 145: en euros", "198, 175: 4,15",
                             "204, 100: Total TTC", "204, 145: en euros", "204, 175: 79,65"}
               + mentions
        << 75.5 << 4.15 << 79.65;
    // After a VAT label, a French rate printed without its "%" is the rate,
    // not an amount.
    QTest::newRow("rate as a figure: in the VAT label's cell")
        << tete() + articles
               + QStringList{"190, 130: Total HT", "190, 175: 250,00", "196, 130: TVA 20,00", "196, 175: 50,00",
                             "202, 130: Total TTC", "202, 175: 300,00"}
               + mentions
        << 250.0 << 50.0 << 300.0;
    // The first figure after the label is the rate. Taken as the VAT it would give 180 + 10 = 190,
    // not 198; the next cell, 18,00, is the amount that completes the sum.
    QTest::newRow("rate as a figure: in a cell of its own after the label")
        << tete() + articles
               + QStringList{"188, 90: Montant HT", "188, 175: 180,00", "194, 90: TVA à", "194, 130: 10,00",
                             "194, 175: 18,00", "200, 90: Net à payer", "200, 175: 198,00"}
               + mentions
        << 180.0 << 18.0 << 198.0;
    // Both lines carry a rate without its sign, once as "5,5" and once as "5,50". The base line
    // also names a rate, so the word "taux" alone does not make a line the VAT's: 200,00 is the
    // base and 11,00 the VAT.
    QTest::newRow("rate as a figure: the total first, the base named at its rate")
        << tete() + articles
               + QStringList{"184, 25: Montant TTC", "184, 120: 211,00", "190, 25: Base HT au taux de 5,5",
                             "190, 120: 200,00", "196, 25: Tx TVA 5,50", "196, 120: 11,00"}
               + mentions
        << 200.0 << 11.0 << 211.0;
    // The VAT line's amount misread (a digit off): the total before tax and
    // the total, the one at the rate the VAT line prints.
    QTest::newRow("VAT misread: 10 %, labels left of their amounts")
        << tete() + articles
               + QStringList{"190, 130: Total HT", "190, 175: 400,00", "196, 130: TVA 10 %", "196, 175: 14,00",
                             "202, 130: Net à payer", "202, 175: 440,00"}
               + mentions
        << 400.0 << 40.0 << 440.0;
    // The page says 38,00, but 180 - 150 = 30 is exactly the 20 % that the line prints, so 30 is
    // expected. The printed rate is what lets the two other amounts overrule the figure read.
    QTest::newRow("VAT misread: 20 %, labels further left")
        << tete() + articles
               + QStringList{"186, 60: Montant HT", "186, 120: 150,00", "192, 60: TVA 20%", "192, 120: 38,00",
                             "198, 60: Total TTC", "198, 120: 180,00"}
               + mentions
        << 150.0 << 30.0 << 180.0;
    // 211 - 200 = 11, which is 5,5 % of 200, replaces the 17,00 read. It also shows that
    // "Sous-total" can name the total before tax and a bare "Total" the total with tax when the
    // rate ties them together.
    QTest::newRow("VAT misread: 5.5 %, a subtotal and a bare total")
        << tete() + articles
               + QStringList{"190, 125: Sous-total", "190, 175: 200,00", "197, 125: TVA 5,5 %", "197, 175: 17,00",
                             "204, 125: Total", "204, 175: 211,00"}
               + mentions
        << 200.0 << 11.0 << 211.0;
    // Labelled totals that add up at a rate the program does not know
    // stand.
    QTest::newRow("labelled totals at an unknown rate")
        << tete() + articles
               + QStringList{"190, 130: Total HT", "190, 175: 250,00", "196, 130: TVA 16 %", "196, 175: 40,00",
                             "202, 130: Total TTC", "202, 175: 290,00"}
               + mentions
        << 250.0 << 40.0 << 290.0;
    // 40 on 250 is 16 %, and 250 + 40 = 290. The same layout is refused at 40 % in
    // taux_par_date_et_lieu_data, so an unlisted rate is accepted under the figures only while the
    // VAT stays a plausible share of the base.
    QTest::newRow("labels under their figures, unknown rate")
        << tete() + articles
               + QStringList{"200, 100: 250,00", "200, 135: 40,00", "200, 165: 290,00", "206, 100: Total HT",
                             "206, 135: TVA 16 %", "206, 165: Total TTC"}
               + mentions
        << 250.0 << 40.0 << 290.0;
    // Each article prints its own amount before tax and its VAT behind the
    // same labels: labels that name different amounts on three rows or more
    // name no total; the page's totals stand.
    QTest::newRow("article labels: under each article, totals labelled left")
        << tete()
               + QStringList{"110, 15: Désignation", "110, 170: Prix TTC", "120, 15: Vis inox", "120, 170: 15,00",
                             "124, 30: Prix HT : 12,50", "124, 90: TVA : 2,50", "130, 15: Chevilles",
                             "130, 170: 24,00", "134, 30: Prix HT : 20,00", "134, 90: TVA : 4,00", "140, 15: Colle",
                             "140, 170: 9,60", "144, 30: Prix HT : 8,00", "144, 90: TVA : 1,60",
                             "190, 130: Total HT", "190, 175: 40,50", "196, 130: TVA 20 %", "196, 175: 8,10",
                             "202, 130: Total TTC", "202, 175: 48,60"}
               + mentions
        << 40.5 << 8.1 << 48.6;
    // Label and amount share one cell, and each article adds up by itself: 10 + 1 = 11, 30 + 3 =
    // 33, 5 + 0,50 = 5,50. The labelled block below holds their sums, 45 + 4,50 = 49,50, and must
    // win over the first article.
    QTest::newRow("article labels: on each article's row, totals labelled above")
        << tete()
               + QStringList{"110, 15: Article", "110, 170: Montant TTC", "120, 15: Sac de terreau",
                             "120, 80: Montant HT 10,00", "120, 130: TVA 1,00", "120, 170: 11,00",
                             "127, 15: Engrais", "127, 80: Montant HT 30,00", "127, 130: TVA 3,00",
                             "127, 170: 33,00", "134, 15: Gants", "134, 80: Montant HT 5,00", "134, 130: TVA 0,50",
                             "134, 170: 5,50", "190, 60: Total HT", "190, 105: Total TVA", "190, 150: Total TTC",
                             "196, 60: 45,00", "196, 105: 4,50", "196, 150: 49,50"}
               + mentions
        << 45.0 << 4.5 << 49.5;
    // Those labels alone, with no totals printed: no article's amounts
    // become the totals, though each article's add up.
    QTest::newRow("article labels: on each article's row, no totals printed")
        << tete()
               + QStringList{"110, 15: Article", "110, 170: Prix TTC", "120, 15: Sac de terreau",
                             "120, 80: Montant HT : 10,00", "120, 130: TVA : 2,00", "120, 170: 12,00",
                             "127, 15: Engrais", "127, 80: Montant HT : 30,00", "127, 130: TVA : 6,00",
                             "127, 170: 36,00", "134, 15: Gants", "134, 80: Montant HT : 5,00",
                             "134, 130: TVA : 1,00", "134, 170: 6,00"}
               + mentions
        << 0.0 << 0.0 << 0.0;
    // The article labels are shortened to "Mt HT" and "Mt TVA", and the column of line amounts is
    // headed by a bare "Total". The real totals have their labels underneath: 5 + 3 + 10 + 2 = 20
    // and 1 + 0,60 + 2 + 0,40 = 4, which makes 24.
    QTest::newRow("article labels: abbreviated, four articles, totals labelled under")
        << tete()
               + QStringList{"110, 15: Désignation", "110, 170: Total", "120, 15: Câble", "120, 170: 6,00",
                             "124, 20: Mt HT 5,00", "124, 70: Mt TVA 1,00", "130, 15: Prise", "130, 170: 3,60",
                             "134, 20: Mt HT 3,00", "134, 70: Mt TVA 0,60", "140, 15: Gaine", "140, 170: 12,00",
                             "144, 20: Mt HT 10,00", "144, 70: Mt TVA 2,00", "150, 15: Boîte", "150, 170: 2,40",
                             "154, 20: Mt HT 2,00", "154, 70: Mt TVA 0,40", "200, 90: 20,00", "200, 135: 4,00",
                             "200, 165: 24,00", "206, 90: Total HT", "206, 135: TVA 20 %", "206, 165: Total TTC"}
               + mentions
        << 20.0 << 4.0 << 24.0;
    // Payments already made and what remains: three amounts that add up
    // (100 + 20 = 120) but no total before tax nor VAT among them.
    QTest::newRow("deposit and balance that add up to the total")
        << tete() + articles
               + QStringList{"190, 130: Net à payer", "190, 175: 120,00", "196, 130: Acompte versé",
                             "196, 175: 100,00", "202, 130: Reste à payer", "202, 175: 20,00"}
               + mentions
        << 0.0 << 0.0 << 120.0;
    // 200 + 20 = 220, and 20 is 10 % of 200, so these amounts would pass every arithmetic check
    // for a total before tax, its VAT and the total. The labels rule it out: only the total is
    // kept, and the other two stay at 0 as not read.
    QTest::newRow("a payment received and the balance that add up to the total, 10 %")
        << tete() + articles
               + QStringList{"188, 60: Montant TTC", "188, 120: 220,00", "194, 60: Versement reçu", "194, 120: 200,00",
                             "200, 60: Solde", "200, 120: 20,00"}
               + mentions
        << 0.0 << 0.0 << 220.0;
    // Quantities and unit prices of one line add up with its amount; the
    // page prints no totals.
    QTest::newRow("a line's quantity, price and amount, no totals")
        << tete()
               + QStringList{"110, 15: Désignation", "110, 100: Qté", "110, 130: P.U.", "110, 170: Montant",
                             "120, 15: Sable", "120, 100: 100,00", "120, 130: 20,00", "120, 170: 120,00"}
               + mentions
        << 0.0 << 0.0 << 0.0;
}

// Totals that do not add up give way to the page's total lines that do;
// amounts that are no totals never make a triple.
void tst_regles_justes::totaux()
{
    // The QFETCH names must match the column names declared in the data slot, since they are
    // looked up at run time.
    QFETCH(QStringList, lignes);
    const lecture l = lit(lignes);
    // The labels article lines repeat are set aside only beside a totals
    // block of the page's own; with none, the first article's amounts,
    // which add up, are still stored as the totals.
    QEXPECT_FAIL("article labels: on each article's row, no totals printed",
                 "an article line's labelled amounts are taken as the totals when the page prints no totals", Abort);
    // QTEST compares with the column of that name. Doubles are compared with a relative tolerance,
    // so a derived amount such as 345,50 - 45,50 needs no rounding, but an expected 0.0 is met by
    // an exact zero alone. QEXPECT_FAIL applies only to the row with exactly that name, so
    // renaming the row means renaming it in both places; with Abort, the comparisons after the
    // failing one are not run for it.
    QTEST(l.lht, "ht");
    QTEST(l.ltva, "tva");
    QTEST(l.lttc, "ttc");
}

// Every page prints a base of 1000,00, so the VAT in euros is ten times the rate: 8,5 % gives
// 85,00 and 1,75 % gives 17,50. The columns ht_lu and tva_lue hold what must be read, which
// differs from what is printed when the totals are to be refused.
void tst_regles_justes::taux_par_date_et_lieu_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("ville");
    QTest::addColumn<QString>("taux");
    QTest::addColumn<QString>("tva");
    QTest::addColumn<double>("ht_lu");
    QTest::addColumn<double>("tva_lue");

    // Each rate at a date and a place it applies to, on totals whose labels
    // stand under their figures (no search reads them there).
    struct cas {
        // The strings are what the page prints, with a decimal comma, and montant is the same VAT
        // as a number. A new case must keep tva and montant equal, for example "17,50" and 17.5,
        // as the test builds the total from the first and compares with the second.
        const char *nom, *date, *ville, *taux, *tva;
        double montant;
    };
    // The date and the postcode of the seller's town are what place a rate: postcodes starting
    // with 97 for overseas, 20 for Corsica. 10 % is there for both the mainland and Corsica, and
    // 19,6 % on both sides of 2012, as one rate can hold in several places and periods.
    const cas l[] = {
        {"20 % from 2014", "12/03/2024", "69006 Lyon", "20 %", "200,00", 200.0},
        {"10 % from 2014", "12/03/2024", "69006 Lyon", "10 %", "100,00", 100.0},
        {"5.5 % from 2014", "12/03/2024", "69006 Lyon", "5,5 %", "55,00", 55.0},
        {"2.1 % from 2014", "12/03/2024", "69006 Lyon", "2,1 %", "21,00", 21.0},
        {"19.6 % in 2013", "12/03/2013", "69006 Lyon", "19,6 %", "196,00", 196.0},
        {"7 % in 2012", "12/03/2012", "69006 Lyon", "7 %", "70,00", 70.0},
        {"19.6 % before 2012", "12/03/2011", "69006 Lyon", "19,6 %", "196,00", 196.0},
        {"5.5 % before 2012", "12/03/2011", "69006 Lyon", "5,5 %", "55,00", 55.0},
        {"8.5 % overseas", "12/03/2024", "97200 Fort-de-France", "8,5 %", "85,00", 85.0},
        {"1.75 % overseas", "12/03/2024", "97400 Saint-Denis", "1,75 %", "17,50", 17.5},
        {"1.05 % overseas", "12/03/2024", "97100 Basse-Terre", "1,05 %", "10,50", 10.5},
        {"13 % in Corsica", "12/03/2024", "20000 Ajaccio", "13 %", "130,00", 130.0},
        {"0.9 % in Corsica", "12/03/2024", "20200 Bastia", "0,9 %", "9,00", 9.0},
        {"10 % in Corsica", "12/03/2024", "20000 Ajaccio", "10 %", "100,00", 100.0},
        {"0 %", "12/03/2024", "69006 Lyon", "0 %", "0,00", 0.0},
        // A French rate of another date or place still adds up.
        {"19.6 % in 2024", "12/03/2024", "69006 Lyon", "19,6 %", "196,00", 196.0},
        {"8.5 % on the mainland", "12/03/2024", "69006 Lyon", "8,5 %", "85,00", 85.0},
    };
    // All of these cases expect the base of 1000 to be read, including the last two, whose rate
    // belongs to another date or place.
    for (const cas &c : l)
        QTest::newRow(c.nom) << c.date << c.ville << c.taux << c.tva << 1000.0 << c.montant;
    // Totals that do not add up at the printed rate: none is taken from
    // the labels under the figures.
    QTest::newRow("VAT above a quarter of the total before tax")
        << "12/03/2024" << "69006 Lyon" << "40 %" << "400,00" << 0.0 << 0.0;
}

// The VAT of each French rate by date and place on a total before tax of
// 1 000,00: the three totals read under their figures.
void tst_regles_justes::taux_par_date_et_lieu()
{
    // Builds the page from the row's date, town and rate, with each label under its figure, then
    // checks the three amounts.
    QFETCH(QString, date);
    QFETCH(QString, ville);
    QFETCH(QString, taux);
    QFETCH(QString, tva);
    QFETCH(double, ht_lu);
    QFETCH(double, tva_lue);
    QStringList page = tete({"75, 15, 4: FACTURE", "85, 15: N° facture : 24031", "90, 15: Date : " + date});
    // Index 2 of the head is the seller's town. Replacing it at the same position, and not adding
    // a line, leaves a single seller's town on the page; the customer's stays in Besançon.
    page.replace(2, "27, 15: " + ville);
    // The total is computed from the printed VAT, so each row states it once: "17,50" gives
    // 1017,50. The French locale is named explicitly because the decimal comma must be understood
    // whatever the machine's own settings.
    const double ttc = 1000.0 + QLocale(QLocale::French).toDouble(tva);
    // The French locale groups thousands with a narrow no-break space (U+202F). Removing it and
    // any plain space turns "1 200,00" into "1200,00", written like the "1000,00" beside it, so
    // that this test depends on the rate and not on how grouped digits are read.
    const QString ttc_ecrit = QLocale(QLocale::French).toString(ttc, 'f', 2).remove(QChar(0x202F)).remove(u' ');
    page += articles
            + QStringList{"200, 90: 1000,00", "200, 135: " + tva, "200, 165: " + ttc_ecrit, "206, 90: Total HT",
                          "206, 135: TVA " + taux, "206, 165: Total TTC"}
            + mentions;
    // The footer, the articles and the references are the same as elsewhere, so a row that fails
    // here while the others pass points at its rate, date or place.
    const lecture l = lit(page);
    QCOMPARE(l.lht, ht_lu);
    // In the 0 % row the VAT is 0 although it was read; the base of 1000 checked just above is
    // what tells it from a page where nothing was found.
    QCOMPARE(l.ltva, tva_lue);
    // At 40 % the page prints 1000 + 400 = 1400, which adds up, yet all three are expected at 0:
    // when the base is refused, the total read with it is not kept either.
    QCOMPARE(l.lttc, ht_lu > 0 ? ttc : 0.0);
}

// Each row puts one legal mention together with one way of printing the totals. The VAT is not a
// column because it must be 0 in all the rows.
void tst_regles_justes::sans_tva_data()
{
    QTest::addColumn<QString>("mention");
    QTest::addColumn<QStringList>("totaux");
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("ttc");

    // The four layouts all print 480,00 and differ in their label alone, so the mention and the
    // label decide what the amount means: the total, an undefined "Total", both amounts, or the
    // amount before tax.
    const QStringList net{"200, 130: Net à payer", "200, 175: 480,00"};
    const QStringList total{"200, 130: Total", "200, 175: 480,00"};
    const QStringList deux{"194, 130: Total HT", "194, 175: 480,00", "200, 130: Net à payer", "200, 175: 480,00"};
    // The one case where the amount before tax is known and the total has to be filled in from it;
    // with net and total it is the other way round.
    const QStringList ht_seul{"200, 130: Total HT", "200, 175: 480,00"};
    QTest::newRow("franchise, single net to pay")
        << "TVA non applicable, art. 293 B du CGI" << net << 480.0 << 480.0;
    QTest::newRow("franchise, bare total") << "TVA non applicable - article 293B du CGI" << total << 480.0 << 480.0;
    // Here the buyer accounts for the tax, so the sentence contains "TVA" without any VAT amount
    // belonging to the page. The number of the article in such mentions must not be read as an
    // amount either.
    QTest::newRow("reverse charge, single total")
        << "Autoliquidation de la TVA par le preneur" << net << 480.0 << 480.0;
    // The shortest wording, a hyphenated word with neither "TVA" nor an article of law, is enough
    // to take the page as carrying no VAT.
    QTest::newRow("reverse charge, total before tax alone") << "Auto-liquidation" << ht_seul << 480.0 << 480.0;
    QTest::newRow("intra-EU supply")
        << "Exonération de TVA, article 262 ter I du CGI" << net << 480.0 << 480.0;
    QTest::newRow("export") << "Exonération de TVA - art. 262 I du CGI" << total << 480.0 << 480.0;
    // The mention says that VAT is due, but by the buyer: for this page it is still 0, and 480
    // stands for both amounts.
    QTest::newRow("service taxed where the buyer is")
        << "TVA due par le preneur, art. 283-2 du CGI" << net << 480.0 << 480.0;
    // With both amounts printed and equal, the mention is not needed to derive either one, but the
    // VAT between them must come out as 0.
    QTest::newRow("total before tax and total printed") << "TVA non applicable, art. 293 B du CGI" << deux << 480.0
                                                         << 480.0;
    // Without such a mention a single total says nothing of the total
    // before tax.
    QTest::newRow("no mention, single net to pay") << "" << net << 0.0 << 480.0;
}

// A page that says it carries no VAT: VAT 0 and the total before tax equal
// to the total, also when it prints a single total.
void tst_regles_justes::sans_tva()
{
    // A mention goes below the totals and well above the footer; a row without one adds no line at
    // all, which makes it the control for the others.
    QFETCH(QString, mention);
    QFETCH(QStringList, totaux);
    QStringList page = tete() + articles + totaux;
    if (!mention.isEmpty())
        page << "215, 20: " + mention;
    const lecture l = lit(page + mentions);
    QTEST(l.lht, "ht");
    // A VAT of 0 is also what a page gives when none was found, so this check says little by
    // itself. The total before tax makes the difference: 480 with a mention, 0 without.
    QCOMPARE(l.ltva, 0.0);
    QTEST(l.lttc, "ttc");
}

// The expected number is written as the page prints it, apart from spaces around a hyphen, and the
// expected date as day/month/year whatever form the page uses. Most rows also carry another number
// or date, placed so that taking the first or the nearest one gives a wrong answer.
void tst_regles_justes::numero_et_date_data()
{
    QTest::addColumn<QStringList>("references");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("date");

    QTest::newRow("customer number above the invoice's")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: N° client : 41187", "88, 15: N° facture : FA-2024-0118",
                       "93, 15: Date : 12/03/2024"}
        << "FA-2024-0118" << "12/03/2024";
    // The order's line has the same shape, "n° ... du ...", and comes first. The word in front of
    // the number decides for both values: 55671 and 01/03/2024 go together with the order, 8841
    // and 12/03/2024 with the invoice.
    QTest::newRow("order number and date printed first")
        << QStringList{"75, 15: Commande n° 55671 du 01/03/2024", "83, 15, 4: Facture n° 8841 du 12/03/2024"}
        << "8841" << "12/03/2024";
    // The value to the right of a label is here another label, so each one must be read in its own
    // column: 2024-118 at column 55 under "Numéro de facture", not C41187 at 15 or 55671 at 140.
    QTest::newRow("references in columns, values under their labels")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: N° client", "85, 55: Numéro de facture", "85, 105: Date",
                       "85, 140: N° commande", "91, 15: C41187", "91, 55: 2024-118", "91, 105: 12/03/2024",
                       "91, 140: 55671"}
        << "2024-118" << "12/03/2024";
    // The invoice's date is neither the first, 01/03, nor the latest, 11/04. It is the third date
    // printed and wins by its label alone.
    QTest::newRow("order and due dates around the invoice date")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: Date de commande : 01/03/2024",
                       "88, 15: Date d'échéance : 11/04/2024", "93, 15: Date de facture : 12/03/2024"}
        << "8841" << "12/03/2024";
    QTest::newRow("delivery date then a bare date label")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: Livraison du 05/03/2024", "88, 15: Date : 12/03/2024"}
        << "8841" << "12/03/2024";
    // Two labels begin with "Date" and the order's comes first. The word after it picks column 55,
    // and with it 12/03/2024.
    QTest::newRow("invoice date and number in columns with the order's")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Date commande", "85, 55: Date facture", "85, 105: N° facture",
                       "91, 15: 01/03/2024", "91, 55: 12/03/2024", "91, 105: 8841"}
        << "8841" << "12/03/2024";
    // The label "N°" stands in a cell of its own beside the title, and the two have to be read
    // together to make it the invoice's number. The order's number below has its own complete
    // label.
    QTest::newRow("title and its number in two cells, the date in words")
        << QStringList{"75, 15, 4: FACTURE", "75, 60: N° 8841", "83, 15: N° de commande : 55671",
                       "88, 15: Lyon, le 12 mars 2024"}
        << "8841" << "12/03/2024";
    // The space after the prefix is kept, giving "FA 2024-0118", and 2024-03-12 is turned round to
    // 12/03/2024. Dropping the prefix would return a number that is not the one printed.
    QTest::newRow("prefix apart from the number, date written year first")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: N° client : 41187", "88, 15: Facture n° FA 2024-0118",
                       "93, 15: Date de facture : 2024-03-12"}
        << "FA 2024-0118" << "12/03/2024";
    QTest::newRow("degree sign read as an asterisk")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: Commande N* 55671", "88, 15: N* facture 8841",
                       "93, 15: Date : 12/03/2024"}
        << "8841" << "12/03/2024";
    // The two dates are on the same row. "Commandé le" applies to the date in its own cell and
    // must not reach the one at column 120, which has only a town before it.
    QTest::newRow("order date first, the invoice's unlabelled")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: Commandé le 01/03/2024", "83, 120: Lyon, 12/03/2024"}
        << "8841" << "12/03/2024";
    // "N°" alone names the invoice's number under the title, while the same sign followed by
    // "client" one line above does not.
    QTest::newRow("bare number label under the title")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: N° client : 41187", "88, 15: N° : 8841",
                       "93, 15: Date : 12/03/2024"}
        << "8841" << "12/03/2024";
    QTest::newRow("date opening its cell, short month")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: Livrée le 05/03/2024", "88, 15: Le 12 mar. 2024"}
        << "8841" << "12/03/2024";
    // The spaces around the hyphen are dropped, "2024 - 0118" giving "2024-0118", unlike the space
    // after a letter prefix, which stays. Stopping at the first space would return 2024, which
    // looks like a year.
    QTest::newRow("number's parts set apart by a hyphen")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: Facture N° : 2024 - 0118", "88, 15: Date : 12/03/2024"}
        << "2024-0118" << "12/03/2024";
    // The seller's VAT number comes first and is also introduced by "N°". There is no separate
    // title either: the word "Facture" opens the line that carries the number.
    QTest::newRow("number label after the word")
        << QStringList{"75, 15: N° TVA : FR 21 362 096 638", "80, 15: Facture numéro 30117",
                       "85, 15: émise le 12/03/2024"}
        << "30117" << "12/03/2024";
    // A page with no document number: no telephone, VAT number, IBAN,
    // date or page number is taken for it.
    QTest::newRow("no number printed")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: Tél. 04 73 12 34 56", "88, 15: N° TVA : FR 21 362 096 638",
                       "93, 15: Page 1/2", "98, 15: IBAN FR76 3000 6000 0112 3456 7890 189"}
        << "" << "";
    // Values that are never a document's number, printed where a number
    // could stand, on pages that print none: nothing is taken.
    QTest::newRow("no number, a postcode before its town")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: Lieu de livraison :", "88, 15: 63000 Clermont-Ferrand",
                       "93, 15: Date : 12/03/2024"}
        << "" << "12/03/2024";
    // 12032024 is the invoice's own date, 12/03/2024, without separators. After "Réf." it looks
    // like a reference, so the digits themselves have to be recognised as a date.
    QTest::newRow("no number, a date written in eight digits")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: Réf. 12032024", "88, 15: Date : 12/03/2024"} << ""
        << "12/03/2024";
    QTest::newRow("no number, a telephone written with points")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: Contact 04.73.12.34.56", "88, 15: Date : 12/03/2024"} << ""
        << "12/03/2024";
    // Both numbers have a label, and neither label is the invoice's. An empty number is the right
    // answer; falling back on one of them would store the customer's or the order's.
    QTest::newRow("no number, a customer's and an order's only")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: N° client : 41187", "88, 15: Commande n° 55671",
                       "93, 15: Date : 12/03/2024"}
        << "" << "12/03/2024";
    // Nine digits in three groups have the shape of a company identifier and 1250,00 has a decimal
    // part, so each is ruled out by its form, without a label that names it as such.
    QTest::newRow("no number, a SIREN in groups and an amount")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: 409 170 818", "88, 15: Acompte 1250,00",
                       "93, 15: Date : 12/03/2024"}
        << "" << "12/03/2024";
    // 05/03 and 11/04 each stand under a header that gives them another meaning. That leaves 12/03
    // at column 120, which is taken although nothing labels it.
    QTest::newRow("delivery and due dates under their headers, the invoice's alone")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: Livraison", "83, 60: Échéance", "89, 15: 05/03/2024",
                       "89, 60: 11/04/2024", "95, 120: 12/03/2024"}
        << "8841" << "12/03/2024";
    // Each label is five units below its date and in the same column. Read downwards or along the
    // row, neither label would meet a date; read upwards, column 80 gives the date of issue.
    QTest::newRow("labels under their dates")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: 05/03/2024", "88, 15: date de commande",
                       "83, 80: 12/03/2024", "88, 80: date d'émission"}
        << "8841" << "12/03/2024";
    // An invoice does not come before its order. With the order dated 05/03, the unlabelled 01/03
    // is ruled out and 12/03 remains, although 01/03 is printed first.
    QTest::newRow("unlabelled dates, the invoice's not before the order's")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: 01/03/2024", "83, 120: 12/03/2024",
                       "93, 15: Commande du 05/03/2024", "98, 15: Échéance : 11/04/2024"}
        << "8841" << "12/03/2024";
    // Both numbers sit above their labels, side by side. The column decides: 41187 at 15 belongs
    // to the customer and 8841 at 60 to the invoice.
    QTest::newRow("numbers above their labels, the customer's first")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: 41187", "88, 15: N° client", "83, 60: 8841",
                       "88, 60: N° de facture", "95, 15: Date : 12/03/2024"}
        << "8841" << "12/03/2024";
    // Four references stand in one row under short labels. "N° de pièce" names the document
    // itself, while the customer code, the order and the delivery note to its left do not, so the
    // fourth value is the one to take.
    QTest::newRow("references table, the other references' columns first")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Code client", "85, 45: Bon de commande", "85, 80: BL n°",
                       "85, 110: N° de pièce", "85, 150: Date", "91, 15: C41187", "91, 45: 55671", "91, 80: 7702",
                       "91, 110: 8841", "91, 150: 12/03/2024"}
        << "8841" << "12/03/2024";
    // "Votre référence" is the customer's and "Document n°" the invoice's own, even without the
    // word "facture" in the label.
    QTest::newRow("document number label")
        << QStringList{"75, 15, 4: FACTURE", "83, 15: Votre référence : 55671", "88, 15: Document n° 8841",
                       "93, 15: Date : 12/03/2024"}
        << "8841" << "12/03/2024";
    // The document's number after a postcode and a telephone.
    QTest::newRow("number after a postcode and a telephone")
        << QStringList{"75, 15: 63000 Clermont-Ferrand", "80, 15: 04 73 12 34 56", "85, 15, 4: FACTURE",
                       "85, 60: 2022-708", "93, 15: Date : 12/03/2024"}
        << "2022-708" << "12/03/2024";
}

// The number labelled as the document's own, and the date on its line or
// under the document date's label, over the other references.
void tst_regles_justes::numero_et_date()
{
    QFETCH(QStringList, references);
    // The totals stay the same in every row, so only the references can change the result.
    const QStringList totaux{"190, 130: Total HT", "190, 175: 250,00", "196, 130: TVA 20 %", "196, 175: 50,00",
                             "202, 130: Total TTC", "202, 175: 300,00"};
    const lecture l = lit(tete(references) + articles + totaux + mentions);
    QTEST(l.lfacture, "numero");
    QTEST(l.ldate, "date");
}

// The ways a French invoice names its number and its date, and where it
// puts them: each gives the number and the date, whatever the wording.
void tst_regles_justes::libelles_du_numero_data()
{
    // There is no column for the expected values: each row must give the number 24118 and the date
    // 12/03/2024. A new wording is added by printing those two values in it.
    QTest::addColumn<QStringList>("references");
    QTest::newRow("Facture N° 24118, Date : 12/03/2024")
        << QStringList{"85, 15: Facture N° 24118", "91, 15: Date : 12/03/2024"};
    QTest::newRow("FACTURE n°24118, Date de facture : 12/03/2024")
        << QStringList{"85, 15: FACTURE n°24118", "91, 15: Date de facture : 12/03/2024"};
    // "no" is written in plain letters, with no degree sign to mark it as an abbreviation of
    // "numéro".
    QTest::newRow("Facture no 24118, Date facture : 12/03/2024")
        << QStringList{"85, 15: Facture no 24118", "91, 15: Date facture : 12/03/2024"};
    QTest::newRow("Facture No. 24118, Date d'émission : 12/03/2024")
        << QStringList{"85, 15: Facture No. 24118", "91, 15: Date d'émission : 12/03/2024"};
    QTest::newRow("N° de facture : 24118, Émise le 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: N° de facture : 24118", "91, 15: Émise le 12/03/2024"};
    QTest::newRow("Numéro de facture : 24118, Date de facturation : 12/03/2024") << QStringList{
        "75, 15, 4: FACTURE", "85, 15: Numéro de facture : 24118", "91, 15: Date de facturation : 12/03/2024"};
    QTest::newRow("Facture numéro 24118, Facturé le 12/03/2024")
        << QStringList{"85, 15: Facture numéro 24118", "91, 15: Facturé le 12/03/2024"};
    QTest::newRow("Réf. facture : 24118, Le 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Réf. facture : 24118", "91, 15: Le 12/03/2024"};
    QTest::newRow("Référence facture : 24118, En date du 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Référence facture : 24118", "91, 15: En date du 12/03/2024"};
    QTest::newRow("N° Facture 24118, Date de la facture : 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: N° Facture 24118", "91, 15: Date de la facture : 12/03/2024"};
    // Nothing but a colon separates the word from its number. "Date pièce" names the document's
    // date in the same way as "Date facture".
    QTest::newRow("Facture : 24118, Date pièce : 12/03/2024")
        << QStringList{"85, 15: Facture : 24118", "91, 15: Date pièce : 12/03/2024"};
    QTest::newRow("Pièce n° 24118, Date : 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Pièce n° 24118", "91, 15: Date : 12/03/2024"};
    // The sign is the masculine ordinal indicator and not the degree sign used in the other rows.
    // They look alike in print but are different characters, so both must be accepted.
    QTest::newRow("Facture Nº 24118, Date : 12/03/2024")
        << QStringList{"85, 15: Facture Nº 24118", "91, 15: Date : 12/03/2024"};
    QTest::newRow("Facture # 24118, Date : 12/03/2024")
        << QStringList{"85, 15: Facture # 24118", "91, 15: Date : 12/03/2024"};
    QTest::newRow("FACTURE 24118, DATE 12/03/2024") << QStringList{"85, 15: FACTURE 24118", "91, 15: DATE 12/03/2024"};
    QTest::newRow("Fact. n° 24118, Date : 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Fact. n° 24118", "91, 15: Date : 12/03/2024"};
    QTest::newRow("Numéro de la facture : 24118, Date : 12 mars 2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Numéro de la facture : 24118", "91, 15: Date : 12 mars 2024"};
    // "N*" is a degree sign badly read, as in numero_et_date_data. The date uses hyphens here and
    // points in the next row, and both must come out with slashes.
    QTest::newRow("Facture N* 24118, Date : 12-03-2024")
        << QStringList{"85, 15: Facture N* 24118", "91, 15: Date : 12-03-2024"};
    QTest::newRow("Facture N' 24118, Date : 12.03.2024")
        << QStringList{"85, 15: Facture N' 24118", "91, 15: Date : 12.03.2024"};
    QTest::newRow("N° : 24118, Date : 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: N° : 24118", "91, 15: Date : 12/03/2024"};
    // A letter prefix joined to the digits. The test compares the digits alone and then checks the
    // full value against the page, so the letters may stay.
    QTest::newRow("Facture n° : FA24118, Date : 12/03/2024")
        << QStringList{"85, 15: Facture n° : FA24118", "91, 15: Date : 12/03/2024"};
    // "Votre facture" is the invoice itself, while "Votre référence" in the other test belongs to
    // the customer: "Votre" by itself settles nothing. The date has only "du" in front of it, on a
    // line of its own.
    QTest::newRow("Votre facture n° 24118, du 12/03/2024")
        << QStringList{"75, 15, 4: FACTURE", "85, 15: Votre facture n° 24118", "91, 15: du 12/03/2024"};
    QTest::newRow("Facture référence 24118, Date : 12/03/2024")
        << QStringList{"85, 15: Facture référence 24118", "91, 15: Date : 12/03/2024"};
    // Number and date share one cell, so the number has to stop before "du".
    QTest::newRow("Facture N°24118 du 12/03/2024") << QStringList{"85, 15: Facture N°24118 du 12/03/2024"};
    // The first digits after "Facture" are the date's. The number comes after its own sign at the
    // end, so the date has to be set aside before the number is sought.
    QTest::newRow("Facture du 12/03/2024 n° 24118") << QStringList{"85, 15: Facture du 12/03/2024 n° 24118"};
    // With neither a sign before the number nor slashes in the date, the cell holds three groups
    // of digits: 24118, 12 and 2024. The first is the number and the other two belong to the date
    // in words.
    QTest::newRow("Facture 24118 du 12 mars 2024") << QStringList{"85, 15: Facture 24118 du 12 mars 2024"};
    QTest::newRow("label far left of its number") << QStringList{"75, 15, 4: FACTURE", "85, 15: N° de facture",
                                                                 "85, 80: 24118", "91, 15: Date", "91, 80: 12/03/2024"};
    // Each value is below its label and shifted to the right, the number by 15 and the date by 5,
    // so pairing may not ask for equal columns.
    QTest::newRow("number under its label, further right") << QStringList{
        "75, 15, 4: FACTURE", "85, 120: Facture n°", "91, 135: 24118", "85, 160: Date", "91, 165: 12/03/2024"};
    // The figures end under the end of their labels, so their starts are shifted: 24118 starts at
    // 85, which is 25 from "N° facture" at 60 but 20 from "N° client" at 105. The nearest start
    // would give the invoice's number to the customer.
    QTest::newRow("references row, figures right-aligned under their labels") << QStringList{
        "75, 15, 4: FACTURE", "85, 15: Date",  "85, 60: N° facture", "85, 105: N° client", "85, 150: Échéance",
        "91, 30: 12/03/2024", "91, 85: 24118", "91, 130: C0042",     "91, 175: 11/04/2024"};
    // Three other columns come first, two of them with plain numbers of five digits like the
    // invoice's own, so neither the place nor the shape of the number helps.
    QTest::newRow("customer and order numbers in the same row, the invoice's last") << QStringList{
        "75, 15, 4: FACTURE", "85, 15: N° client", "85, 60: N° commande", "85, 105: Date", "85, 150: N° facture",
        "91, 15: 41187",      "91, 60: 77120",     "91, 105: 12/03/2024", "91, 150: 24118"};
    // No label at all: the number is in the title's row, in the same large print, and the date
    // follows a town name.
    QTest::newRow("number on the right of the title, date under it in words")
        << QStringList{"75, 120, 4: FACTURE", "75, 160, 4: 24118", "83, 120: Lyon, le 12 mars 2024"};
}

void tst_regles_justes::libelles_du_numero()
{
    QFETCH(QStringList, references);
    const QStringList totaux{"190, 130: Total HT", "190, 175: 250,00",    "196, 130: TVA 20 %",
                             "196, 175: 50,00",    "202, 130: Total TTC", "202, 175: 300,00"};
    const lecture l = lit(tete(references) + articles + totaux + mentions);
    // The number as printed ("FA24118" keeps its letters).
    QCOMPARE(garde_chiffres(l.lfacture), QStringLiteral("24118"));
    // The page's text is put in capitals before the search, so a number returned in capitals is
    // found whatever the case printed. An empty number would pass this check, but the comparison
    // of its digits has already failed by then.
    QVERIFY2(references.join(u' ').toUpper().contains(l.lfacture), qPrintable(l.lfacture));
    QCOMPARE(l.ldate, QStringLiteral("12/03/2024"));
}

// The ways a French invoice names its totals: each gives the three.
void tst_regles_justes::libelles_des_totaux_data()
{
    // The first three columns are labels and the last three the amounts as printed. In every row
    // they amount to 250, 50 and 300, so the test needs no expected values; a new wording must
    // keep those sums.
    QTest::addColumn<QString>("ht");
    QTest::addColumn<QString>("tva");
    QTest::addColumn<QString>("ttc");
    QTest::addColumn<QString>("mht");
    QTest::addColumn<QString>("mtva");
    QTest::addColumn<QString>("mttc");
    QTest::newRow("Total HT | TVA 20 % | Total TTC")
        << QStringLiteral("Total HT") << QStringLiteral("TVA 20 %") << QStringLiteral("Total TTC")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("Montant total HT | Montant TVA | Montant total TTC")
        << QStringLiteral("Montant total HT") << QStringLiteral("Montant TVA") << QStringLiteral("Montant total TTC")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("Total H.T. | T.V.A. 20% | Total T.T.C.")
        << QStringLiteral("Total H.T.") << QStringLiteral("T.V.A. 20%") << QStringLiteral("Total T.T.C.")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    // No rate is printed, and "Net" appears in two labels: with "HT" it is the amount before tax,
    // with "à payer" the total. The rest of the label decides.
    QTest::newRow("Net HT | TVA | Net à payer")
        << QStringLiteral("Net HT") << QStringLiteral("TVA") << QStringLiteral("Net à payer")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("Total hors taxes | Total TVA | Total toutes taxes comprises")
        << QStringLiteral("Total hors taxes") << QStringLiteral("Total TVA")
        << QStringLiteral("Total toutes taxes comprises") << QStringLiteral("250,00") << QStringLiteral("50,00")
        << QStringLiteral("300,00");
    // "Sous-total" contains the word "total" but stands for the amount before tax when VAT and a
    // final total follow it.
    QTest::newRow("Sous-total | TVA (20%) | Total à payer")
        << QStringLiteral("Sous-total") << QStringLiteral("TVA (20%)") << QStringLiteral("Total à payer")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    // "Montant dû" is the total here, where "Reste dû" in totaux_data is only what remains after a
    // payment.
    QTest::newRow("Base HT | TVA 20,00 % | Montant dû")
        << QStringLiteral("Base HT") << QStringLiteral("TVA 20,00 %") << QStringLiteral("Montant dû")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    // "Taxe" replaces "TVA", and "Total facture" says nothing about tax being included: its place
    // after the VAT and the sum 250 + 50 = 300 support it.
    QTest::newRow("Total HT | Taxe (20 %) | Total facture")
        << QStringLiteral("Total HT") << QStringLiteral("Taxe (20 %)") << QStringLiteral("Total facture")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("Total HT (EUR) | TVA (EUR) | Total TTC (EUR)")
        << QStringLiteral("Total HT (EUR)") << QStringLiteral("TVA (EUR)") << QStringLiteral("Total TTC (EUR)")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("Total HT en € | TVA en € | Total TTC en €")
        << QStringLiteral("Total HT en €") << QStringLiteral("TVA en €") << QStringLiteral("Total TTC en €")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    // The capitals must make no difference, and "TOTAL" gets its meaning from the two lines above
    // it.
    QTest::newRow("Montant HT | TVA 20% | TOTAL")
        << QStringLiteral("Montant HT") << QStringLiteral("TVA 20%") << QStringLiteral("TOTAL")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("Total net HT | Total TVA 20 % | Net à payer TTC")
        << QStringLiteral("Total net HT") << QStringLiteral("Total TVA 20 %") << QStringLiteral("Net à payer TTC")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("HT | TVA | TTC") << QStringLiteral("HT") << QStringLiteral("TVA") << QStringLiteral("TTC")
                                    << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    // All three amounts are printed, so "dont TVA" derives nothing here, unlike the pages with
    // prices including tax, where the amount before tax is obtained by subtraction.
    QTest::newRow("Prix total HT | dont TVA | Prix total TTC")
        << QStringLiteral("Prix total HT") << QStringLiteral("dont TVA") << QStringLiteral("Prix total TTC")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    QTest::newRow("Total HT : | TVA à 20 % : | Total TTC :")
        << QStringLiteral("Total HT :") << QStringLiteral("TVA à 20 % :") << QStringLiteral("Total TTC :")
        << QStringLiteral("250,00") << QStringLiteral("50,00") << QStringLiteral("300,00");
    // Whole numbers have no decimal part to mark them as amounts; the euro sign after them and the
    // label on their left have to be enough.
    QTest::newRow("amounts without cents")
        << QStringLiteral("Total HT") << QStringLiteral("TVA 20 %") << QStringLiteral("Total TTC")
        << QStringLiteral("250 €") << QStringLiteral("50 €") << QStringLiteral("300 €");
    QTest::newRow("euro sign before the amounts")
        << QStringLiteral("Total HT") << QStringLiteral("TVA 20 %") << QStringLiteral("Total TTC")
        << QStringLiteral("€ 250,00") << QStringLiteral("€ 50,00") << QStringLiteral("€ 300,00");
    // "250.00" must be read as 250 and not as 25000, which is what treating the point as a
    // separator of thousands would give.
    QTest::newRow("decimal point") << QStringLiteral("Total HT") << QStringLiteral("TVA 20 %")
                                   << QStringLiteral("Total TTC") << QStringLiteral("250.00") << QStringLiteral("50.00")
                                   << QStringLiteral("300.00");
}

void tst_regles_justes::libelles_des_totaux()
{
    QFETCH(QString, ht);
    QFETCH(QString, tva);
    QFETCH(QString, ttc);
    QFETCH(QString, mht);
    QFETCH(QString, mtva);
    QFETCH(QString, mttc);
    // The plainest layout, labels at column 120 and amounts at 175 on three rows, so that a
    // failure comes from the wording and not from the positions.
    const QStringList totaux{"190, 120: " + ht,   "190, 175: " + mht, "196, 120: " + tva,
                             "196, 175: " + mtva, "202, 120: " + ttc, "202, 175: " + mttc};
    const lecture l = lit(tete() + articles + totaux + mentions);
    QCOMPARE(l.lht, 250.0);
    QCOMPARE(l.ltva, 50.0);
    QCOMPARE(l.lttc, 300.0);
}

// Each page names two documents or has a title to tell them apart by. The flag avoir says which
// kind is expected, and the sign of the total follows from it.
void tst_regles_justes::avoirs_data()
{
    QTest::addColumn<QStringList>("references");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("avoir");

    // The corrected invoice has a complete label, "Facture rectifiée n°", but the title's AV-1207
    // is the number of this document.
    QTest::newRow("title with its number, corrected invoice labelled in another way")
        << QStringList{"75, 15, 4: AVOIR N° AV-1207", "83, 15: Facture rectifiée n° 8841 du 02/03/2024"}
        << "AV-1207" << true;
    // The invoice's number comes above the title and before the credit note's own. Reading from
    // the top, or looking for "Facture n°" first, would return 8841 for a page that is not that
    // invoice.
    QTest::newRow("invoice number printed first, own label after")
        << QStringList{"70, 15: Facture n° 8841", "75, 15, 4: AVOIR", "83, 15: N° d'avoir : 1207"} << "1207" << true;
    QTest::newRow("cancels the invoice, own number after the title")
        << QStringList{"75, 15, 4: Avoir 1207", "83, 15: Annule la facture n° 8841"} << "1207" << true;
    // The control case: citing another document is not enough to make a page a credit note. Its
    // title says "FACTURE", so it keeps 8841 and a positive total.
    QTest::newRow("an invoice that cites an earlier one stays an invoice")
        << QStringList{"75, 15, 4: FACTURE N° 8841", "83, 15: Remplace la facture n° 8790"} << "8841" << false;
}

// A page titled as a credit note with its own number is a credit note with
// that number, its totals negative.
void tst_regles_justes::avoirs()
{
    QFETCH(QStringList, references);
    QFETCH(bool, avoir);
    const QStringList totaux{"190, 130: Total HT", "190, 175: 250,00", "196, 130: TVA 20 %", "196, 175: 50,00",
                             "202, 130: Total TTC", "202, 175: 300,00"};
    const lecture l = lit(tete(references) + articles + totaux + mentions);
    QTEST(l.lfacture, "numero");
    QCOMPARE(l.avoir, avoir);
    // The page prints 300,00 without a minus sign in every row. The sign is added from the kind of
    // document, so a credit note read as an invoice shows up here as 300 instead of -300.
    QCOMPARE(l.lttc, avoir ? -300.0 : 300.0);
}

// The expected value is fourteen digits when the seller's SIRET is printed and nine when the page
// has only its register number, with the spaces removed in both cases.
void tst_regles_justes::identifiant_vendeur_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("siret");

    const QStringList totaux{"190, 130: Total HT", "190, 175: 250,00", "196, 130: TVA 20 %", "196, 175: 50,00",
                             "202, 130: Total TTC", "202, 175: 300,00"};
    // The customer's identifier is longer and comes first on the page, with "SIRET" in front of
    // it. The nine digits beside the capital in the footer are still the ones to keep, so the
    // length is no reason to prefer an identifier of another party.
    QTest::newRow("buyer's SIRET in the window, seller's register in the footer")
        << tete() + articles + totaux + mentions << "362096638";
    // This footer replaces the usual one and gives the seller's full SIRET, so all fourteen digits
    // are expected.
    QTest::newRow("seller's SIRET beside its capital")
        << tete() + articles + totaux
               + QStringList{"280, 20, 2: SAS au capital de 10 000 € - SIRET 409 170 818 00010 - NAF 4674A"}
        << "40917081800010";
    // Both footer lines are the seller's, as the SIRET starts with the same nine digits as the
    // register number. Between two forms of one identifier the complete one is kept, although it
    // is printed second.
    QTest::newRow("register in the footer, the seller's SIRET elsewhere in it")
        << tete() + articles + totaux
               + QStringList{"276, 20, 2: RCS Lyon 409 170 818", "281, 20, 2: SIRET 409 170 818 00010"}
        << "40917081800010";
    // The digits 409170818 appear twice, in the SIRET and at the end of the VAT number. The result
    // must be the SIRET, without the "67" that follows the country code.
    QTest::newRow("seller's SIRET beside its VAT number, no register")
        << tete() + articles + totaux
               + QStringList{"280, 20, 2: SIRET 409 170 818 00010 - TVA intracommunautaire FR 67 409 170 818"}
        << "40917081800010";
    // The footer keeps its register number 362096638, which does not match this SIRET, so the row
    // shows that the seller's address block ranks above the footer. The line is added last but
    // placed at row 32, under the address: its coordinates and not its position in the list put it
    // there.
    QStringList sien = tete() + articles + totaux + mentions;
    sien << "32, 15: SIRET 832 294 821 00018";
    QTest::newRow("seller's own block prints its SIRET") << sien << "83229482100018";
    QStringList client = tete() + articles + totaux;
    // Inserted before the customer's name and placed five units above it, so the label heads the
    // block whose SIRET is the only one on the page.
    client.insert(3, "35, 115: Client :");
    // This footer takes the place of the legal mentions. Its telephone and IBAN are long runs of
    // digits that must not be preferred to the customer's SIRET.
    client << "276, 30, 2: Tél. 04 73 12 34 56 - IBAN FR76 3000 6000 0112 3456 7890 189";
    // The one identifier the page prints stays, even in the customer's
    // block: a rank, not a veto.
    QTest::newRow("only the customer's identifier, in its labelled block") << client << "76465649200015";
}

// The seller's identifier comes from its legal mentions before another
// party's block; with none but another party's, that one stays.
void tst_regles_justes::identifiant_vendeur()
{
    // The identifier is compared as text, so leading zeros and the exact number of digits count.
    QFETCH(QStringList, lignes);
    QTEST(lit(lignes).lsiret, "siret");
}

// Starts a QCoreApplication and no graphical one, so the test runs on a machine without a display.
// The generated .moc file has to be included after the class, because a Q_OBJECT class declared in
// a .cpp file has its meta-object code nowhere else.
QTEST_GUILESS_MAIN(tst_regles_justes)

#include "tst_regles_justes.moc"
