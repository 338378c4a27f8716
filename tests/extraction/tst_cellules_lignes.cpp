// Cells, word corrections, page units, rows and the header/body/footer split
// of the page analysis, on pages built from placed text.
#include "analyseur_page.h"
#include "page_fixture.h"

#include <QTest>

using namespace fixture_page;

// Pages are built from placed characters or texts, run through the analyser and compared with
// exact cells, rows and body limits. The small wrapper struct runs the steps in their fixed order:
// cells from characters, rows from cells, then the classification that sets the body limits. Tests
// reach into its public analyser to set corrections or a rule store before a step, and to read the
// tables after it. The conversion, correction and keyword tests need no page and call a bare
// analyser. The data-driven tests pass their inputs through Qt's meta-type system, which is why
// the list of corrections is declared to it here.
Q_DECLARE_METATYPE(QVector<correction_ocr>)

namespace {

// An analyser on the characters given, at 300 DPI.
struct analyse {
    analyseur_page a;
    explicit analyse(const QVector<element_page> &e, int resolution = 300)
    {
        a.page.Resolution_PPP = resolution;
        a.table_element = e;
    }
    void cellules() { a.construit_cellules(); }
    void lignes()
    {
        a.construit_cellules();
        a.construit_lignes();
    }
    // Classifies in two passes: the second runs only if the first left entete_trouvee false. The
    // analyser can leave corpsfin at 0 when no footer row was met; the last lines here then take
    // the last row as the end, provided a body was opened. Expected values of corpsfin in the
    // tests include this step.
    void classe()
    {
        lignes();
        a.classe_lignes(0);
        if (!a.entete_trouvee)
            a.classe_lignes(1);
        // 0 stands for "no end set", so an end that was computed as 0 is replaced too:
        // page_sans_corps has a footer on row 1, 1 - 1 = 0, and ends with the last row instead.
        // The isEmpty test keeps last() off an empty table.
        if (a.corpsfin == 0 && a.corpsdebut != 0 && !a.tablerow.isEmpty())
            a.corpsfin = a.tablerow.last().row;
    }
    QStringList textes_cellules(int ligne) const
    {
        QStringList r;
        for (const cellule_page &c : a.tablecells)
            if (c.ID_LIGNE == ligne)
                r << c.texte;
        return r;
    }
    // Looks up by row number, not by index, because numbers can have gaps: a line of dashes takes
    // a number but gives no row. The pointer goes into tablerow and holds only while that table is
    // unchanged. Most tests dereference it directly, so a missing row would crash them rather than
    // fail a comparison.
    const ligne_page *ligne(int row) const
    {
        for (const ligne_page &l : a.tablerow)
            if (l.row == row)
                return &l;
        return nullptr;
    }
};

// Two words on one line, the second starting at pixel x2.
QVector<element_page> deux_mots(int x2)
{
    return depuis_caracteres({{'A', 1000, 500, 30, 40}, {32, 1035, 500, 30, 40}, {'B', x2, 500, 30, 40},
                              {32, x2 + 35, 500, 30, 40}, {13, x2 + 35, 500, 30, 40}});
}

}  // namespace

class tst_cellules_lignes : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs the slot of the same name once for
    // each row it added. The two names must stay in step.
    void unites_data();
    void unites();
    void ecart_entre_mots_data();
    void ecart_entre_mots();
    void cellules_d_une_page();
    void page_decrite();
    void debut_de_ligne();
    void caracteres_hors_mots();
    void corrections_data();
    void corrections();
    void lignes_et_colonnes();
    void lignes_corrigees();
    void ligne_d_entete_data();
    void ligne_d_entete();
    void bas_de_page_data();
    void bas_de_page();
    void corps_par_lignes_larges();
    void page_sans_corps();
    void regles_du_corps();
    void mots_cles_du_modele();
};

void tst_cellules_lignes::unites_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("valeur");
    QTest::addColumn<int>("attendu");
    // At 300 DPI a pixel is 25.4 / 300 mm, so 100 px is 8.47 mm: 85 when rounded to tenths, 8 in
    // whole millimetres. 118 px is 9.99 mm and gives 10, which a plain truncation would turn into
    // 9.
    QTest::newRow("100 px en dixièmes") << "dixmm" << 300 << 100 << 85;
    QTest::newRow("118 px en dixièmes") << "dixmm" << 300 << 118 << 100;
    QTest::newRow("100 px en mm") << "mm" << 300 << 100 << 8;
    QTest::newRow("118 px en mm") << "mm" << 300 << 118 << 10;
    QTest::newRow("118 px en mm bis") << "mm_bis" << 300 << 118 << 10;
    QTest::newRow("3508 px en mm bis") << "mm_bis" << 300 << 3508 << 297;
    QTest::newRow("10 mm en pixels") << "pixel" << 300 << 10 << 118;
    // Negative input differs by conversion: mm to pixels and pixels to mm stop at 0, while tenths
    // keep the sign, -50 px being -42.3 tenths.
    QTest::newRow("-10 mm en pixels") << "pixel" << 300 << -10 << 0;
    QTest::newRow("négatif en mm") << "mm" << 300 << -50 << 0;
    QTest::newRow("négatif en dixièmes") << "dixmm" << 300 << -50 << -42;
    // A page without a resolution is measured at 300 DPI, so these rows match the 300 DPI results
    // above.
    QTest::newRow("résolution 0: 300") << "dixmm" << 0 << 118 << 100;
    QTest::newRow("résolution 0 en mm") << "mm" << 0 << 100 << 8;
    QTest::newRow("200 DPI") << "mm" << 200 << 100 << 13;
    // 17 and 18 are the two sides of the rounding step: at 300 DPI, 17 px is 1.44 mm and 18 px is
    // 1.52 mm. The last row shows that the rounding is not symmetric, since 18 gives 2 but -18
    // gives -1.
    QTest::newRow("enmm 17") << "enmm" << 300 << 17 << 1;
    QTest::newRow("enmm 18") << "enmm" << 300 << 18 << 2;
    QTest::newRow("enmm 19") << "enmm" << 300 << 19 << 2;
    QTest::newRow("enmm -18") << "enmm" << 300 << -18 << -1;
}

void tst_cellules_lignes::unites()
{
    QFETCH(QString, conversion);
    QFETCH(int, resolution);
    QFETCH(int, valeur);
    QFETCH(int, attendu);
    analyseur_page a;
    a.page.Resolution_PPP = resolution;
    int r = 0;
    if (conversion == "dixmm")
        r = a.pixel_en_dixmm(valeur);
    else if (conversion == "mm")
        r = a.pixel_en_mm(valeur);
    else if (conversion == "mm_bis")
        r = a.pixel_en_mm_bis(valeur);
    else if (conversion == "pixel")
        r = a.mm_en_pixel(valeur);
    else
        r = analyseur_page::enmm(valeur);
    QCOMPARE(r, attendu);
    // The fallback is also kept in document_resolution, not just applied to the one result.
    if (resolution == 0)
        QCOMPARE(a.document_resolution, 300);
}

void tst_cellules_lignes::ecart_entre_mots_data()
{
    // The first word ends at 87.2 mm (847 + 25 tenths).
    QTest::addColumn<int>("x2");
    QTest::addColumn<QStringList>("cellules");
    // The limit is 30 tenths between the rounded edges. 1064 px is 901 tenths, and 901 - 872 = 29
    // keeps one cell; 1065 px is 902, and 902 - 872 = 30 opens a second. One pixel decides, so a
    // change in how edges are rounded shows up here.
    QTest::newRow("2,9 mm: une cellule") << 1064 << QStringList{"A B "};
    QTest::newRow("3,0 mm: deux cellules") << 1065 << QStringList{"A", "B "};
    // An overlap or a step back to the left is a negative gap, which is under the limit and so
    // joins the words.
    QTest::newRow("mots qui se chevauchent") << 1010 << QStringList{"A B "};
    QTest::newRow("second mot à gauche du premier") << 900 << QStringList{"A B "};
    QTest::newRow("1,1 mm") << 1043 << QStringList{"A B "};
}

void tst_cellules_lignes::ecart_entre_mots()
{
    QFETCH(int, x2);
    QFETCH(QStringList, cellules);
    analyse p(deux_mots(x2));
    p.cellules();
    QCOMPARE(p.textes_cellules(1), cellules);
    // Edges in tenths of mm: the first cell starts at the first character.
    QCOMPARE(p.a.tablecells.first().Xmini_dixmm, 847);
    QCOMPARE(p.a.tablecells.first().Xpixel, 1000);
    QCOMPARE(p.a.tablecells.first().Ypixel, 500);
    const cellule_page &derniere = p.a.tablecells[p.textes_cellules(1).size() - 1];
    // Position and width are rounded apart and then added. With x2 = 1010 this is 855 + 25 = 880,
    // whereas converting the right edge, 1040 px, in one go would give 881. The edge also follows
    // the last word read, not the furthest one: with x2 = 900 it is 762 + 25 = 787, left of the
    // first word's end at 872.
    QCOMPARE(derniere.Xmaxi_dixmm, p.a.pixel_en_dixmm(x2) + p.a.pixel_en_dixmm(30));
    QCOMPARE(derniere.ID_COL_dixmm, derniere.Xmaxi_dixmm);
    // Closing the page opens an empty cell on the line after the last one.
    QCOMPARE(p.textes_cellules(2), QStringList{QString()});
    for (const cellule_page &c : p.a.tablecells)
        QCOMPARE(c.Type_cell, QStringLiteral("A"));
}

void tst_cellules_lignes::cellules_d_une_page()
{
    page_texte t;
    t.a(20, 20, "FACTURE N° 123").a(20, 150, "Date 12/03/2024").a(30, 20, "Total HT").a(30, 60, "1 234,56");
    analyse p(t.elements());
    p.cellules();
    // A cell closed by a wide gap loses the blank after its last word; the cell closed by the line
    // end keeps it.
    QCOMPARE(p.textes_cellules(1), (QStringList{"FACTURE N° 123", "Date 12/03/2024 "}));
    QCOMPARE(p.textes_cellules(2), (QStringList{"Total HT", "1 234,56 "}));
    QCOMPARE(p.a.tablecells[0].Xmini_dixmm, 200);
    QCOMPARE(p.a.tablecells[1].Xmini_dixmm, 1500);
    QCOMPARE(p.a.tablecells[0].Ypixel, px(20));
    QCOMPARE(p.a.tablecells[2].ID_LIGNE, 2);
    // The raw text keeps each line whole, blanks included.
    QCOMPARE(p.a.Memobrut, (QStringList{"FACTURE N° 123 Date 12/03/2024 ", "Total HT 1 234,56 ", ""}));
}

void tst_cellules_lignes::page_decrite()
{
    page_texte t;
    // A description reads "y, x: text" or "y, x, size: text", in millimetres, with y first. The
    // second text sets 3.5; the first one falls back to 2.5, as its character height shows below.
    QVERIFY(t.depuis({"20, 20: FACTURE N° 12", "20, 150, 3.5: Date 12/03/2024", "30.5, 20: Total HT"}));
    QCOMPARE(t.textes().size(), 3);
    QCOMPARE(t.textes()[1].taille, 3.5);
    QCOMPARE(t.textes()[2].y, 30.5);
    const QVector<element_page> e = t.elements(4, 9);
    // Characters at 300 DPI in reading order, a blank after each word, a line
    // end after each line.
    QCOMPARE(e[0].Item, int('F'));
    QCOMPARE(e[0].Xpixel, px(20));
    QCOMPARE(e[0].Ypixel, px(20));
    QCOMPARE(e[0].Ydim, px(2.5));
    // The width is the difference of two rounded positions, not a rounded 1.5 mm, so that
    // neighbouring characters meet without drifting.
    QCOMPARE(e[0].Xdim, px(20 + 1.5) - px(20));
    QCOMPARE(e[0].ID_BATCH, 4);
    QCOMPARE(e[0].ID_PAGE, 9);
    // FACTURE has 7 letters, indexes 0 to 6, so index 7 is the blank, set 5 pixels after the end
    // of the last letter.
    QCOMPARE(e[7].Item, 32);
    QCOMPARE(e[7].Xpixel, e[6].Xpixel + e[6].Xdim + 5);
    int fins = 0;
    for (int i = 0; i < e.size(); ++i) {
        QCOMPARE(e[i].ID_nbre, i);
        if (e[i].Item == 13) {
            ++fins;
            QCOMPARE(e[i - 1].Item, 32);
        }
    }
    // Three texts but two lines: the first two share y = 20 and so one line end.
    QCOMPARE(fins, 2);
    analyse p(e);
    p.lignes();
    QCOMPARE(p.a.tablerow.size(), 2);
    QCOMPARE(p.textes_cellules(1).size(), 2);
    QString erreur;
    // A description without its colon, or with a coordinate that is not a number, is refused as a
    // whole, and the error text quotes the faulty entry.
    QVERIFY(!page_texte().depuis({"20 20 FACTURE"}, &erreur));
    QVERIFY(erreur.contains("20 20 FACTURE"));
    QVERIFY(!page_texte().depuis({"a, 20: X"}));
}

void tst_cellules_lignes::debut_de_ligne()
{
    page_texte t;
    t.a(10, 20, "- tiret").a(20, 20, "- 12 unités").a(30, 20, "École du port").a(40, 20, "----------")
        .a(50, 20, "suite");
    analyse p(t.elements());
    p.lignes();
    // On the first line the dash stays; from the second on, everything up to
    // the first letter or digit leaves the cells, not the raw text.
    QVERIFY(p.textes_cellules(1).first().startsWith("- tiret"));
    QVERIFY(p.textes_cellules(2).first().startsWith("12 unités"));
    // The accented capital does not count as a letter here, so it is dropped with the leading
    // signs, and the next letter, now first on the line, becomes a capital.
    QVERIFY(p.textes_cellules(3).first().startsWith("Cole du port"));
    QCOMPARE(p.a.Memobrut[2], QStringLiteral("École du port "));
    // A line of dashes gives no row: row numbers have a gap.
    QVERIFY(p.ligne(4) == nullptr);
    QVERIFY(p.ligne(5) != nullptr);
    QCOMPARE(p.a.tablerow.size(), 4);
    // The dropped characters are out of the words until the page is reloaded.
    int retires = 0;
    for (const element_page &e : p.a.table_element)
        if (e.Xpixel == 0)
            ++retires;
    QCOMPARE(retires, 1 + 1 + 10);
    // A small letter at a line start takes part in the word as a capital.
    page_texte m;
    m.a(10, 20, "un").a(20, 20, "deux");
    analyse q(m.elements());
    q.cellules();
    QCOMPARE(q.textes_cellules(2), QStringList{"Deux "});
}

void tst_cellules_lignes::caracteres_hors_mots()
{
    // Characters numbered 40000 and beyond are raw text only; a blank at a
    // line start is ignored; two blanks give an empty word.
    QVector<element_page> e = depuis_caracteres({{'A', 100, 100, 30, 40}, {13, 140, 100, 30, 40},
                                                 {32, 100, 200, 30, 40}, {'B', 100, 200, 30, 40},
                                                 {32, 135, 200, 30, 40}, {32, 170, 200, 30, 40},
                                                 {'C', 400, 200, 30, 40}, {13, 440, 200, 30, 40},
                                                 {'Z', 100, 300, 30, 40}});
    // The number is changed after the fixture has numbered the characters, so only the last one,
    // Z, passes the limit. No line end follows it, so it reaches the raw text when the page is
    // closed.
    e.last().ID_nbre = 40000;
    analyse p(e);
    p.cellules();
    QCOMPARE(p.textes_cellules(1), QStringList{"A"});
    // B keeps a blank because the second of its two blanks adds an empty word to the cell. C has a
    // line end right after it, without a blank, and gets none.
    QCOMPARE(p.textes_cellules(2), (QStringList{"B ", "C"}));
    QVERIFY(p.textes_cellules(3).join(QString()).isEmpty());
    QCOMPARE(p.a.Memobrut.last(), QStringLiteral("Z"));
}

void tst_cellules_lignes::corrections_data()
{
    QTest::addColumn<QVector<correction_ocr>>("liste");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    const QVector<correction_ocr> simple{{"bancawe", "bancaire", false}};
    // The replacement is inserted as written in the list, so the capitals of the text are not
    // carried over. The second occurrence stays.
    QTest::newRow("première occurrence seule, toute casse")
        << simple << "frais BANCAWE et bancawe" << "frais bancaire et bancawe";
    QTest::newRow("texte vide") << simple << "" << "";
    QTest::newRow("absent") << simple << "rien" << "rien";
    // The third field ties the correction to the start of the text and makes the comparison
    // case-sensitive, unlike the plain form above.
    const QVector<correction_ocr> debut{{"OLDE ", "SOLDE ", true}};
    QTest::newRow("début de ligne, même casse") << debut << "OLDE DU 12" << "SOLDE DU 12";
    QTest::newRow("début de ligne, autre casse") << debut << "olde du 12" << "olde du 12";
    QTest::newRow("début de ligne, plus loin") << debut << "LE OLDE DU" << "LE OLDE DU";
    // Corrections run in list order, each on the result of the one before: Frals becomes Frais,
    // which the second entry then turns into FRAIS. Reordering a list can change its result.
    const QVector<correction_ocr> chaine{{"Frals", "Frais", false}, {"Frais", "FRAIS", false}};
    QTest::newRow("une correction en crée une autre") << chaine << "Frals divers" << "FRAIS divers";
    const QVector<correction_ocr> vide{{"", "X", false}, {"", "Y", true}};
    QTest::newRow("mot vide: rien") << vide << "abc" << "abc";
}

void tst_cellules_lignes::corrections()
{
    QFETCH(QVector<correction_ocr>, liste);
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    analyseur_page a;
    a.corrections = liste;
    QCOMPARE(a.corrige_texte_ocr(texte), attendu);
}

void tst_cellules_lignes::lignes_et_colonnes()
{
    page_texte t;
    // 20 narrow characters from 10 mm (to 18 mm), then a cell at 21.5 mm.
    t.a(30, 10, "ABCDEFGHIJKLMNOPQRST", 2.5, 0.4).a(30, 21.5, "SUITE", 2.5, 0.4);
    t.a(40, 10, "Gauche").a(40, 100, "Droite");
    analyse p(t.elements());
    p.lignes();
    QCOMPARE(p.a.tablerow.size(), 2);
    const ligne_page *l1 = p.ligne(1);
    QVERIFY(l1);
    QCOMPARE(l1->nbre_col, 2);
    QCOMPARE(l1->texte, QString(7, u' ') + "ABCDEFGHIJKLMNOPQRSTSUITE ");
    const ligne_page *l2 = p.ligne(2);
    // Each cell at its column: 100 mm is column 77.
    QCOMPARE(l2->texte.indexOf("Droite"), 77);
    QCOMPARE(l2->texte.indexOf("Gauche"), 7);
    QCOMPARE(l2->xmini, 100);
    QCOMPARE(l2->xmaxi, p.a.tablecells[3].Xmaxi_dixmm);
    QCOMPARE(l2->X_mini_en_MM, 10.0);
    // The division is between integers: the right edge in millimetres is cut to a whole number
    // before it becomes a double.
    QCOMPARE(l2->X_maxi_en_MM, double(l2->xmaxi / 10));
    QCOMPARE(l2->xpixel, px(10));
    QCOMPARE(l2->ypixel, px(40));
    QCOMPARE(l2->y, px(40));
    QCOMPARE(l2->Y_en_MM, 40.0);
    QCOMPARE(l2->nbre_alpha, 2);
    // Both texts count as alphabetic cells, and a cell falls into one kind only, so the other
    // counters stay at 0.
    QCOMPARE(l2->nbre_date + l2->nbre_nombre + l2->nbre_reference, 0);
}

void tst_cellules_lignes::lignes_corrigees()
{
    page_texte t;
    t.a(30, 10, "Frals de port").a(30, 80, "12,00");
    analyse p(t.elements());
    // Has to be set before lignes(), as the corrections are applied while the text of a row is
    // built.
    p.a.corrections = {{"Frals", "Frais", false}};
    p.lignes();
    QVERIFY(p.ligne(1)->texte.contains("Frais de port"));
    // The cells keep what was read.
    QVERIFY(p.textes_cellules(1).first().startsWith("Frals"));
}

void tst_cellules_lignes::ligne_d_entete_data()
{
    QTest::addColumn<QStringList>("mots");
    QTest::addColumn<bool>("entete");
    // One known word is not enough, and neither is every pair: Code with Libellé makes a heading,
    // Code with Gencod does not.
    QTest::newRow("Réf Désignation Qté PU Montant") << QStringList{"Réf.", "Désignation", "Qté", "P.U.", "Montant"} << true;
    QTest::newRow("Désignation Montant") << QStringList{"Désignation", "Montant"} << false;
    QTest::newRow("Code Gencod") << QStringList{"Code", "Gencod"} << false;
    QTest::newRow("Code Libellé") << QStringList{"Code", "Libellé"} << true;
    QTest::newRow("Prix unitaire Quantité") << QStringList{"Prix unitaire", "Quantité"} << true;
}

void tst_cellules_lignes::ligne_d_entete()
{
    QFETCH(QStringList, mots);
    QFETCH(bool, entete);
    page_texte t;
    t.a(20, 20, "Société Exemple");
    double x = 20;
    for (const QString &m : mots) {
        t.a(60, x, m);
        // 35 mm is wider than the longest word plus the 3 mm limit, so each word becomes a cell of
        // its own.
        x += 35;
    }
    t.a(70, 20, "Article un").a(80, 20, "Article deux");
    analyse p(t.elements());
    p.classe();
    QCOMPARE(p.a.entete_trouvee, entete);
    if (entete) {
        QCOMPARE(p.ligne(2)->type, QStringLiteral("R"));
        QCOMPARE(p.ligne(2)->partie, QStringLiteral("Entete"));
        // The body opens on the row after the heading: 2 + 1.
        QCOMPARE(p.a.corpsdebut, 3);
        QCOMPARE(p.a.corpsfin, 4);  // no footer: the body runs to the last row
        QCOMPARE(p.a.postionenteteenmm, 60.0);
    } else {
        QCOMPARE(p.a.corpsdebut, 0);
        QCOMPARE(p.a.corpsfin, 0);
        QVERIFY(p.ligne(2)->type.isEmpty());
    }
}

void tst_cellules_lignes::bas_de_page_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("bas");
    // Each text is placed on row 4, between two article rows and a sure footer on row 5. Several
    // rows come in pairs, where one added or missing word, such as Réf, PV, soit or Qté, turns a
    // footer into an ordinary row.
    QTest::newRow("Total H.T.") << "Total H.T. 100,00" << true;
    QTest::newRow("Montant T.H.T.") << "Net T.H.T. 100,00" << true;
    QTest::newRow("Total TVA") << "Total TVA 20,00" << true;
    QTest::newRow("Total TVA avec Réf") << "Total TVA Réf 20,00" << false;
    QTest::newRow("Total taxes") << "Total taxes 20,00" << true;
    QTest::newRow("Net TTC") << "Net à payer TTC 120,00" << true;
    QTest::newRow("PV TTC") << "Prix PV TTC unitaire" << false;
    QTest::newRow("clause de réserve") << "Clause de réserve de propriété" << true;
    QTest::newRow("Montant") << "Montant à reporter" << true;
    QTest::newRow("Montant soit") << "Montant soit" << false;
    QTest::newRow("Base TVA") << "Base TVA" << true;
    QTest::newRow("Bases HT") << "Bases HT" << true;
    QTest::newRow("Règlement") << "Règlement par virement" << true;
    QTest::newRow("Signature") << "Signature" << true;
    QTest::newRow("jours fin de mois") << "30 jours fin de mois" << true;
    QTest::newRow("jours seuls") << "sous 30 jours" << false;
    QTest::newRow("réserve de propriété") << "Sous réserve de propriété" << true;
    QTest::newRow("paiement avec qté") << "Paiement Qté" << false;
    QTest::newRow("ligne d'article") << "Article de test 2 pièces" << false;
    QTest::newRow("TTC et quantité") << "Quantité TTC" << false;
}

void tst_cellules_lignes::bas_de_page()
{
    QFETCH(QString, texte);
    QFETCH(bool, bas);
    page_texte t;
    t.a(20, 20, "Désignation").a(20, 80, "Quantité").a(20, 120, "Prix unitaire");
    t.a(30, 20, "Article un").a(40, 20, "Article deux").a(60, 20, texte).a(70, 20, "Total TTC 120,00");
    analyse p(t.elements());
    p.classe();
    QCOMPARE(p.a.corpsdebut, 2);
    if (bas) {
        QCOMPARE(p.ligne(4)->type, QStringLiteral("B"));
        QCOMPARE(p.ligne(4)->partie, QStringLiteral("Bas de page"));
        // The body ends on the row before the footer, 4 - 1. When row 4 is not accepted, row 5
        // takes the role and the end moves to 4.
        QCOMPARE(p.a.corpsfin, 3);
        QCOMPARE(p.a.positionbasdepageenmm, 60.0);
        // The first footer row wins.
        QVERIFY(p.ligne(5)->type.isEmpty());
    } else {
        QVERIFY(p.ligne(4)->type.isEmpty());
        QCOMPARE(p.ligne(5)->type, QStringLiteral("B"));
        QCOMPARE(p.a.corpsfin, 4);
    }
}

void tst_cellules_lignes::corps_par_lignes_larges()
{
    // Rows 12 to 30 with 8 cells each and no heading row.
    page_texte t;
    for (int r = 1; r <= 11; ++r)
        t.a(10 + r * 5, 20, QStringLiteral("Entete %1").arg(r));
    for (int r = 12; r <= 30; ++r)
        for (int c = 0; c < 8; ++c)
            t.a(10 + r * 5, 10 + c * 24, QStringLiteral("C%1").arg(c));
    page_texte avec_31 = t;
    avec_31.a(10 + 31 * 5, 20, "Fin de page");
    {
        analyse p(avec_31.elements());
        p.classe();
        // Row 12 is the first wide row and is marked as the heading would be, so the body itself
        // starts at 13. Row r lies at 10 + 5 r mm, which puts row 12 at 70 mm and row 31 at 165
        // mm.
        QCOMPARE(p.a.lecorpspourraitdebuterla, 12);
        QCOMPARE(p.a.lecorpspourraitfinirla, 31);
        QCOMPARE(p.ligne(12)->type, QStringLiteral("R"));
        QCOMPARE(p.ligne(12)->partie, QStringLiteral("Corps"));
        QCOMPARE(p.ligne(31)->type, QStringLiteral("B"));
        QCOMPARE(p.a.corpsdebut, 13);
        QCOMPARE(p.a.corpsfin, 30);
        QCOMPARE(p.a.postionenteteenmm, 70.0);
        QCOMPARE(p.a.positionbasdepageenmm, 165.0);
    }
    {
        analyse p(t.elements());
        p.classe();
        QCOMPARE(p.a.corpsdebut, 13);
        QCOMPARE(p.a.corpsfin, 30);  // the last row
        // corpsfin is 30 here as well, but from the fallback in classe(); the position left at 0
        // tells that no footer row was found.
        QCOMPARE(p.a.positionbasdepageenmm, 0.0);
    }
}

void tst_cellules_lignes::page_sans_corps()
{
    page_texte t;
    t.a(20, 20, "Lettre").a(30, 20, "Madame, Monsieur").a(40, 20, "Total HT 100,00");
    analyse p(t.elements());
    p.classe();
    QCOMPARE(p.a.corpsdebut, 0);
    // Without an opened body the total on row 3 sets no end; otherwise this would be 2.
    QCOMPARE(p.a.corpsfin, 0);
    // A heading row that also holds Total HT opens both: an empty body.
    page_texte u;
    u.a(20, 20, "Désignation").a(20, 80, "Libellé").a(20, 120, "Total HT").a(30, 20, "Ligne");
    analyse q(u.elements());
    q.classe();
    QCOMPARE(q.a.corpsdebut, 2);
    QCOMPARE(q.a.corpsfin, 0 + 2);  // 1 - 1 = 0, then the body runs to the last row
    QCOMPARE(q.ligne(1)->type, QStringLiteral("B"));
    page_texte v;
    v.a(10, 20, "Avant").a(20, 20, "Désignation").a(20, 80, "Libellé").a(20, 120, "Total HT").a(30, 20, "Ligne");
    analyse w(v.elements());
    w.classe();
    QCOMPARE(w.a.corpsdebut, 3);
    // The same heading one row lower gives 2 - 1 = 1, which the fallback leaves alone. An end
    // before the start, 1 against 3, is how an empty body appears.
    QCOMPARE(w.a.corpsfin, 1);
}

void tst_cellules_lignes::regles_du_corps()
{
    page_texte t;
    t.a(20, 20, "Désignation").a(20, 80, "Quantité").a(30, 20, "Article").a(100, 20, "Total HT 10,00");
    pages_memoire stock;
    // Fills the 13 values by position: x1, x2, y1, y2 in pixels, a filler 9, the same four in
    // millimetres, then the four scaled by 10/12. The millimetres are truncated here on purpose of
    // no result: the loading recomputes them, as checked below.
    auto regle = [](int x1, int y1, int x2, int y2) {
        regle_page r;
        auto mm = [](int p) { return int(p / 11.811); };
        r.v = {x1, x2, y1, y2, 9, mm(x1), mm(x2), mm(y1), mm(y2), x1 * 10 / 12, x2 * 10 / 12, y1 * 10 / 12, y2 * 10 / 12};
        return r;
    };
    // Crosses the body, above it, below it, across the whole page.
    stock.pose_regles(1, 1, {regle(500, px(25), 500, px(90)), regle(500, px(5), 500, px(15)),
                             regle(500, px(110), 500, px(200)), regle(900, px(5), 900, px(250))});
    analyse p(t.elements());
    // The analyser holds only a pointer, so the store is declared before it and outlives it. The
    // batch and page numbers set next must match those given to pose_regles, or no rule is found.
    p.a.source = &stock;
    p.a.page.ID_BATCH = 1;
    p.a.page.Page_BATCH = 1;
    p.classe();
    // Comes after classe(), because the rules are compared with the body limits it found.
    p.a.charge_regles_corps(false);
    QCOMPARE(p.a.nbvline, 4);
    // The fixture truncates 295 px to 24 mm, while pixel_en_mm rounds 24.98 to 25: the value was
    // recomputed on loading. Likewise the 9 at index 4 has become 0.
    QCOMPARE(p.a.vline[0].v[7], p.a.pixel_en_mm(px(25)));
    QCOMPARE(p.a.vline[0].v[4], 0);
    QCOMPARE(p.a.vline[0].v[9], 500 * 10 / 12);
    // The body lies between the heading at 20 mm and the footer at 100 mm. The rule from 25 to 90
    // mm and the one from 5 to 250 mm touch it; those ending at 15 mm or starting at 110 mm do
    // not.
    QCOMPARE(p.a.nbvlinecorps, 2);
    QCOMPARE(p.a.vlinecorps[0].v[0], 500);
    QCOMPARE(p.a.vlinecorps[1].v[0], 900);
    // With editing, the rules already held are used, not reloaded.
    p.a.vline = {regle(700, px(25), 700, px(90))};
    // The count is kept apart from the list, so both have to be changed together.
    p.a.nbvline = 1;
    p.a.charge_regles_corps(true);
    QCOMPARE(p.a.nbvlinecorps, 1);
    QCOMPARE(p.a.vlinecorps[0].v[0], 700);
    // More rules than a page holds: the excess is ignored.
    QVector<regle_page> beaucoup(1500, regle(10, px(25), 10, px(90)));
    stock.pose_regles(1, 1, beaucoup);
    p.a.vline.clear();
    p.a.nbvline = 0;
    p.a.charge_regles_corps(false);
    QCOMPARE(p.a.nbvline, analyseur_page::max_regles);
    QCOMPARE(p.a.vline.size(), analyseur_page::max_regles);
}

void tst_cellules_lignes::mots_cles_du_modele()
{
    analyseur_page a;
    a.editmotsclesdebut = "Désignation Qté";
    a.debut_zone_corps = {"Désignation", "Qté"};
    // All the keywords must be in the line; the next check lacks Qté and gets an empty result.
    QCOMPARE(a.ligne_debut_corps("  Désignation      Qté   PU"), QStringLiteral("E"));
    QCOMPARE(a.ligne_debut_corps("  Désignation      PU"), QString());
    // With a top margin set, the keywords no longer open the body, even on a line that holds them
    // all.
    a.marge_haute = 40;
    QCOMPARE(a.ligne_debut_corps("  Désignation      Qté   PU"), QString());
    a.marge_haute = 0;
    a.debut_zone_corps.clear();
    // An empty list leaves no word to miss, so any line matches. A list holding one empty word
    // matches nothing instead.
    QCOMPARE(a.ligne_debut_corps("n'importe"), QStringLiteral("E"));
    a.debut_zone_corps = {""};
    QCOMPARE(a.ligne_debut_corps("n'importe"), QString());
    // A blank keyword text switches the end test off although the list still holds a word. Once it
    // is filled, the match ignores case.
    a.editmotsclesfin = " ";
    a.fin_zone_corps = {"Total"};
    QCOMPARE(a.ligne_fin_corps("TOTAL HT"), QString());
    a.editmotsclesfin = "Total";
    QCOMPARE(a.ligne_fin_corps("TOTAL HT"), QStringLiteral("B"));
    QCOMPARE(a.ligne_fin_corps("Sous-tot"), QString());
}

QTEST_GUILESS_MAIN(tst_cellules_lignes)
#include "tst_cellules_lignes.moc"
