// Search lines of the page analysis: the whole text of the page, one search
// line per row with its part of the page, the header and footer texts, the
// body row positions, and the normalisation of the total and VAT labels.
#include "analyseur_page.h"
#include "page_fixture.h"

#include <QTest>

using namespace fixture_page;

// Checks how the lines of a page become search lines, at two levels. The table-driven tests pass
// single strings to normalise_ligne_tva and compare the exact result, blanks included, because the
// column of an amount matters as much as the label. The other tests place text on a page by
// millimetre position, hand the elements to a fresh analyseur_page, run analyse_page and read the
// results from its members. The elements must be set before the call. Search lines and body rows
// are numbered from 1, while tablerow and Memo1 start at 0.
class tst_texte_recherche : public QObject {
    Q_OBJECT

private slots:
    void normalisation_data();
    void normalisation();
    void montant_non_soumis_data();
    void montant_non_soumis();
    void lignes_d_une_facture();
    void page_sans_corps();
    void lignes_au_dela_de_399();
    void texte_total_sans_separateur();
    void lignes_corrigees();
};

void tst_texte_recherche::normalisation_data()
{
    // QFETCH finds a column by the name of its variable, so these names must stay the same as
    // those in normalisation().
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("attendu");
    // The rate is blanked in place: the four characters " 20 " become four blanks, and the next
    // row has five for " 8,5 ". The amount after the % sign is kept.
    QTest::newRow("taux effacé, virgule en point") << "T.V.A. 20 % 123,45" << "TVA    % 123.45";
    QTest::newRow("taux 8,5 effacé") << "T.V.A 8,5 % 8,50" << "TVA     % 8.50";
    // An amount that merely begins with the digits of a rate, 204,60 here, must not lose its 20.
    QTest::newRow("montant de TVA après le libellé gardé") << "TOTAL TVA 204,60" << "TOTAL TVA 204.60";
    QTest::newRow("montant 8.50 après TVA gardé") << "TVA 8.50 EUR" << "TVA 8.50 EUR";
    QTest::newRow("TVA 20.00 perd son taux") << "TVA 20.00" << "TVA   .00";
    QTest::newRow("taux après A") << "TOTAL A 5,5 %" << "TOTAL       %";
    QTest::newRow("taux après A et deux blancs") << "TOTAL A  20 " << "TOTAL      ";
    // The mask has the width of the label, so the line no longer shows HT and the amount keeps its
    // column.
    QTest::newRow("base HT masquée") << "BASE HT 100,00" << "XXXX XX 100.00";
    QTest::newRow("base H.T masquée") << "Base H.T 100,00" << "XXXX XXX 100.00";
    QTest::newRow("base TVA effacée") << "BASE TVA 100,00" << "         100.00";
    // BASETVA is first split into BASE TVA, one character longer, then erased. That gives the nine
    // blanks of the row above, although the input has only eight characters before its amount.
    QTest::newRow("basetva espacée puis effacée") << "BASETVA 100,00" << "         100.00";
    QTest::newRow("blanc dans un nombre") << "TOTAL 1 234. 56" << "TOTAL 1 234.56";
    QTest::newRow("blanc avant le point") << "TOTAL 1 235 . 56" << "TOTAL 1 235.56";
    // Differs from the row above only by the digit before the blank: after a 5 both blanks around
    // the point go, after a 4 only the one behind it.
    QTest::newRow("blanc après un 4") << "TOTAL 1 234 . 56" << "TOTAL 1 234 .56";
    // The label shrinks from 18 characters with its colon to 9, and blanks make up the difference:
    // the amount starts at index 19 before and after.
    QTest::newRow("total facture TTC") << "Total facture TTC: 120,00" << "TOTAL TTC          120.00";
    QTest::newRow("TOTALHT espacé") << "TOTALHT 100,00" << "TOTAL HT 100.00";
    QTest::newRow("TOTAL    TTC rapproché") << "TOTAL    TTC 1,00" << "TOTAL TTC 1.00";
    // Sets the limit of the joining: four blanks between TOTAL and TTC are reduced to one, five
    // are left alone.
    QTest::newRow("TOTAL     TTC trop loin") << "TOTAL     TTC 1,00" << "TOTAL     TTC 1.00";
    QTest::newRow("T.T.C. puis blanc dans un nombre") << "NET T.T.C. 120,00" << "NET T.T.C 120.00";
    QTest::newRow("T.T.C.") << "NET T.T.C.: 120,00" << "NET T.T.C   120.00";
    QTest::newRow("T. T. C.") << "T. T. C.: 120,00" << "T.T.C   120.00";
    QTest::newRow("TIC lu pour TTC") << "TOTAL TIC 120,00" << "TOTAL TTC 120.00";
    // The first 15 characters, "TVA non applica", are blanked and only the tail BLE stays, so the
    // line carries no TVA label any more.
    QTest::newRow("TVA non applicable") << "TVA non applicable art. 293 B" << "               BLE ART.293 B";
    QTest::newRow("facture d'avoir") << "Facture d'avoir 12" << "AVOIR  12";
    QTest::newRow("facture davoir collée") << "FACTUREDAVOIR 12" << "AVOIR  12";
    QTest::newRow("montant de la facture") << "Montant de la facture 50,00" << "TOTAL                 50.00";
    // A subtotal is erased, label and all, so that the word TOTAL does not remain in front of its
    // amount.
    QTest::newRow("S/TOTAL") << "S/TOTAL 40,00" << "        40.00";
    QTest::newRow("TOTA1") << "TOTA1 TTC 40,00" << "TOTAL TTC 40.00";
    QTest::newRow("euro") << "Total € 12" << "TOTAL   12";
    QTest::newRow("RCS lu FICS") << "SARL FICS PARIS" << "SARL RCS PARIS";
    QTest::newRow("ponctuation") << "NET: 12;5-3?" << "NET  12 5 3 ";
    QTest::newRow("accents") << "Réglement à réception" << "REGLEMENT A RECEPTION";
    QTest::newRow("REGIEMENT") << "REGIEMENT" << "REGLEMENT";
    // The spaced word takes 13 characters; the joined one is padded on both sides to the same
    // width, so N stays at index 14.
    QTest::newRow("F A C T U R E") << "F A C T U R E N 12" << "  FACTURE     N 12";
    QTest::newRow("TOTALTAXE") << "TOTAL TAXE" << "TOTAL TAXE";
    QTest::newRow("montant à points") << "TOTAL TTC 1.234.567,89" << "TOTAL TTC 1.234.567.89";
    QTest::newRow("tiret seul") << "-" << " ";
    // Without a TVA or A before it, a percentage is no VAT rate and stays.
    QTest::newRow("taux sans libellé") << "REMISE 12,5%" << "REMISE 12.5%";
    QTest::newRow("BANCAIRE et AU rapprochés")
        << "PRELEVEMENT BANCAIRE      AU 15/04/2017" << "PRELEVEMENT BANCAIRE AU 15/04/2017";
    QTest::newRow("BANCAIRE et AU à douze blancs") << "BANCAIRE            AU 15/04" << "BANCAIRE AU 15/04";
    QTest::newRow("BANCAIREAU collés") << "BANCAIREAU 15/04/2017" << "BANCAIRE AU 15/04/2017";
    // Only blanks between BANCAIRE and AU are reduced; words between them leave the line as it is.
    QTest::newRow("BANCAIRE et AU séparés par des mots")
        << "BANCAIRE DU COMPTE AU 15/04" << "BANCAIRE DU COMPTE AU 15/04";
    QTest::newRow("que des chiffres") << "123456789012" << "123456789012";
    QTest::newRow("que des blancs") << "      " << "      ";
    QTest::newRow("vide") << "" << "";
}

void tst_texte_recherche::normalisation()
{
    QFETCH(QString, ligne);
    QFETCH(QString, attendu);
    // The second argument is the text of the whole page. It is empty here; montant_non_soumis()
    // covers the case where it changes the result.
    QCOMPARE(normalise_ligne_tva(ligne, QString()), attendu);
}

void tst_texte_recherche::montant_non_soumis_data()
{
    QTest::addColumn<int>("blancs");
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QString>("attendu");
    const QString m = "MONTANT NON SOUMIS A TVA 12.00";
    // With 49 blanks the label starts at character 50 and is kept; with the 50 of the next row it
    // starts at 51 and is replaced. TOTAL HT is then padded with 17 blanks to the 25 characters of
    // the old label and its blank, so 12.00 does not move.
    QTest::newRow("au 50e caractère: gardé") << 49 << "" << m << m;
    QTest::newRow("après le 50e: total HT") << 50 << "" << m << "TOTAL HT                 12.00";
    // Same position as the row above, but the page already has a TOTAL HT, here written with
    // points, so the line must not become a second one.
    QTest::newRow("après le 50e, la page a son TOTAL HT") << 50 << "TOTAL H.T. 100" << m << m;
    QTest::newRow("non soumis a, sans TVA") << 60 << "" << "MONTANT NON SOUMIS A 12.00"
                                            << "TOTAL HT             12.00";
    QTest::newRow("soumis a TVA") << 60 << "" << "MONTANT SOUMIS A TVA 12.00" << "COTISATION           12.00";
}

void tst_texte_recherche::montant_non_soumis()
{
    QFETCH(int, blancs);
    QFETCH(QString, scan);
    QFETCH(QString, libelle);
    QFETCH(QString, attendu);
    QCOMPARE(normalise_ligne_tva(QString(blancs, u' ') + libelle, scan), QString(blancs, u' ') + attendu);
}

namespace {

// Ten rows, given as Y then X in mm: three of header, the last being the column titles, three of
// body, and four of totals and footer. The expected numbers in lignes_d_une_facture() depend on
// this order.
page_texte facture()
{
    page_texte t;
    t.a(15, 20, "Société Exemple").a(15, 140, "FACTURE N° 2024-17");
    t.a(25, 20, "12 rue des Lilas").a(25, 140, "Date : 12/03/2024");
    t.a(60, 20, "Réf").a(60, 40, "Désignation").a(60, 120, "Qté").a(60, 140, "P.U.").a(60, 170, "Montant");
    t.a(70, 20, "A1").a(70, 40, "Conseil").a(70, 120, "1").a(70, 140, "100,00").a(70, 170, "100,00");
    // Starts at 15 mm where the other rows start at 20 or more, which makes it the row that sets
    // the expected left margin.
    t.a(80, 15, "B2").a(80, 40, "Déplacement").a(80, 120, "2").a(80, 140, "10,00").a(80, 170, "20,00");
    t.a(90, 40, "Note");
    t.a(200, 120, "Total HT").a(200, 170, "120,00");
    t.a(210, 120, "TVA 20 %").a(210, 170, "24,00");
    t.a(220, 120, "Total TTC").a(220, 170, "144,00");
    t.a(280, 20, "SIRET 732 829 320 00074 - Avis");
    return t;
}

}  // namespace

void tst_texte_recherche::lignes_d_une_facture()
{
    analyseur_page a;
    a.page.Resolution_PPP = 300;
    a.table_element = facture().elements();
    a.analyse_page(false);
    QCOMPARE(a.tablerow.size(), 10);
    // Row numbers from 1: the title row at 60 mm is row 3 and still header, so the body runs from
    // the row at 70 mm to the one at 90 mm.
    QCOMPARE(a.corpsdebut, 4);
    QCOMPARE(a.corpsfin, 6);
    QCOMPARE(a.nbre_lignes_recherche, 10);
    struct attendu {
        int ligne;
        bool entete, corps, bas;
        double y;
    };
    const QVector<attendu> parts{{1, true, false, false, 15},  {2, true, false, false, 25},
                                 {3, true, false, false, 60},  {4, false, true, false, 70},
                                 {5, false, true, false, 80},  {6, false, true, false, 90},
                                 {7, false, false, true, 200}, {8, false, false, true, 210},
                                 {9, false, false, true, 220}, {10, false, false, true, 280}};
    for (int i = 0; i < parts.size(); ++i) {
        const rtexte_recherche &s = a.ligne_recherche(i + 1);
        QCOMPARE(s.ligne, parts[i].ligne);
        QCOMPARE(s.entete, parts[i].entete);
        QCOMPARE(s.corps, parts[i].corps);
        QCOMPARE(s.bas_de_page, parts[i].bas);
        QCOMPARE(s.yposmm, parts[i].y);
    }
    // Labels normalised, amounts in their columns.
    const QString ttc = a.ligne_recherche(9).libelle;
    QVERIFY2(ttc.contains("TOTAL TTC"), qPrintable(ttc));
    QCOMPARE(ttc.indexOf("144.00"), a.tablerow[8].texte.indexOf("144,00"));
    // The rate must be gone. This works because the amount of the line, 24.00, does not itself
    // contain "20".
    QVERIFY(!a.ligne_recherche(8).libelle.contains("20"));
    QVERIFY(a.ligne_recherche(8).libelle.contains("24.00"));
    QVERIFY(a.ligne_recherche(2).libelle.contains("DATE   12/03/2024"));
    QVERIFY(a.ligne_recherche(11).libelle.isEmpty());
    // The shown search lines: the Y in mm on 4 characters, then "- ".
    QCOMPARE(a.Memo1.size(), 10);
    QVERIFY(a.Memo1[0].startsWith("15  - "));
    QVERIFY(a.Memo1[9].startsWith("280 - "));
    // Header and footer texts.
    QVERIFY(a.texte_brut.startsWith(a.tablerow[0].texte.toUpper()));
    QVERIFY(a.texte_brut.contains("DÉSIGNATION"));
    QVERIFY(!a.texte_brut.contains("CONSEIL"));
    QVERIFY(a.bastext.contains("Total HT"));
    QVERIFY(!a.bastext.contains("Conseil"));
    // Only the last row, in upper case and without blanks but with its hyphen, whereas bastext
    // also holds the totals.
    QCOMPARE(a.basnet, QStringLiteral("SIRET73282932000074-AVIS"));
    QVERIFY(a.texte_net.startsWith("SOCIETEEXEMPLEFACTUREN2024-17"));
    QVERIFY(a.texte_pour_recherche.startsWith("S0C1ETEEXEMP1EFACTUREN202417"));
    QVERIFY(a.texte_pour_recherche.endsWith("S1RET73282932000074AV1S"));
    // Body rows: their Y, and the left margin of those with more than 2 cells.
    QCOMPARE(a.nbre_lignes_corps, 3);
    QCOMPARE(a.yrow1[1], px(70));
    QCOMPARE(a.yrow1[3], px(90));
    // Positions past the last body row stay at 0.
    QCOMPARE(a.yrow1[4], 0);
    QCOMPARE(a.tmarge_gauche, px(15));
    QCOMPARE(a.yrow, a.yrow1);
    QCOMPARE(a.rowdebutcorps, 4);
    QCOMPARE(a.rowfincorps, 6);
    // The whole text, upper case without accents, commas as points.
    QVERIFY(a.texte_total_du_scan.startsWith("SOCIETE EXEMPLE FACTURE N° 2024-17"));
    QVERIFY(a.texte_total_du_scan.contains("144.00"));
    QVERIFY(!a.texte_total_du_scan.contains(","));
}

void tst_texte_recherche::page_sans_corps()
{
    page_texte t;
    t.a(20, 20, "Relevé").a(30, 20, "Solde 12,00").a(40, 20, "Fin");
    analyseur_page a;
    a.table_element = t.elements();
    a.analyse_page(false);
    // No column titles, so no body is found and both bounds are 0. Each line then counts as header
    // and footer at once, and both texts hold the whole page.
    QCOMPARE(a.corpsdebut + a.corpsfin, 0);
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(a.ligne_recherche(i).entete);
        QVERIFY(a.ligne_recherche(i).bas_de_page);
        QVERIFY(!a.ligne_recherche(i).corps);
    }
    QVERIFY(a.texte_brut.contains("SOLDE"));
    QVERIFY(a.bastext.contains("Solde"));
    QVERIFY(a.texte_brut.contains("FIN"));
    QCOMPARE(a.nbre_lignes_corps, 0);
}

void tst_texte_recherche::lignes_au_dela_de_399()
{
    page_texte t;
    t.a(1, 20, "Désignation").a(1, 80, "Quantité");
    // The titles are row 1, so the label L399 stands on row 399 and the checks below can match
    // number and text.
    for (int r = 2; r <= 450; ++r)
        t.a(1 + r * 0.6, 20, QStringLiteral("L%1").arg(r), 0.5);
    analyseur_page a;
    a.table_element = t.elements();
    a.analyse_page(false);
    QCOMPARE(a.tablerow.size(), 450);
    // The count covers all 450 rows, although lines are kept only up to 399. Reading beyond that,
    // or at a negative index, gives an empty line with number 0.
    QCOMPARE(a.nbre_lignes_recherche, 450);
    QCOMPARE(a.ligne_recherche(399).libelle.trimmed(), QStringLiteral("L399"));
    QCOMPARE(a.ligne_recherche(399).ligne, 399);
    QVERIFY(a.ligne_recherche(400).libelle.isEmpty());
    QCOMPARE(a.ligne_recherche(400).ligne, 0);
    QVERIFY(a.ligne_recherche(450).libelle.isEmpty());
    QVERIFY(a.ligne_recherche(5000).libelle.isEmpty());
    QVERIFY(a.ligne_recherche(-1).libelle.isEmpty());
    QCOMPARE(a.Memo1.size(), 399);
    // Body rows after the 399th get no position.
    QCOMPARE(a.nbre_lignes_corps, 449);
    // The 399th body row is page row 400, because the title row comes first, hence tablerow[399]
    // counted from 0.
    QCOMPARE(a.yrow1[399], a.tablerow[399].ypixel);
    QCOMPARE(a.yrow1[400], 0);
}

void tst_texte_recherche::texte_total_sans_separateur()
{
    page_texte t;
    t.a(20, 20, "fin de ligne").a(30, 20, "Début");
    analyseur_page a;
    a.table_element = t.elements();
    a.analyse_page(false);
    // Each raw line is trimmed: the last word of a line and the first of the
    // next run together.
    QCOMPARE(a.texte_total_du_scan, QStringLiteral("FIN DE LIGNEDEBUT"));
}

void tst_texte_recherche::lignes_corrigees()
{
    page_texte t;
    t.a(20, 20, "Tota1 TTC 12,00");
    corrections_memoire c;
    c.liste = {{"Tota1", "Total", true}};
    analyseur_page a;
    // The analyser gets the address of the corrections, so they are declared before it and outlive
    // it, and are set before analyse_page.
    a.source_filtres = &c;
    a.table_element = t.elements();
    a.analyse_page(false);
    // The text lies 20 mm from the left edge, which the search line renders as 15 leading blanks.
    QVERIFY2(a.ligne_recherche(1).libelle.startsWith(QString(15, u' ') + "TOTAL TTC 12.00"),
             qPrintable(a.ligne_recherche(1).libelle));
}

// The tests need no window or image, so they run without a display.
QTEST_GUILESS_MAIN(tst_texte_recherche)
#include "tst_texte_recherche.moc"
