// Totals search, its line cleaning and the matching of amounts in the page
// text, on search lines built directly.

#include "lignes_recherche_test.h"
#include "recherche_champs.h"
#include "recherche_internes.h"

#include "Utools_texte.h"

#include <QtTest>

// Three layers of the totals search are checked by rows of data: cherche_total on whole lists of
// lines, nettoie_texte_totaux on one line, and champs::position_montant on plain and blank-free
// text. Qt Test runs each slot ending in _data first and then calls the slot of the same name once
// per row. Lines are turned into an etat_recherche by etat_de_lignes inside the test function, so
// no state passes from one row to the next. The height test has no rows: it reuses one variable
// but gives it a new state before most checks.
class tst_recherche_totaux : public QObject {
    Q_OBJECT

private slots:
    void total_data();
    void total();
    void hauteur_des_totaux();
    void entree_abimee_data();
    void entree_abimee();
    void nettoyage_data();
    void nettoyage();
    void montant_ecrit_data();
    void montant_ecrit();
    void montant_ecrit_sans_blancs_data();
    void montant_ecrit_sans_blancs();
};

void tst_recherche_totaux::total_data()
{
    // Each line is written "height|letter|text", the height being in millimetres, the unit of the
    // limit that hauteur_des_totaux moves.
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<int>("type");
    // The HT already known when the search starts, with 0.0 for none. It changes the answer: the
    // same VAT text can be accepted or refused according to it.
    QTest::addColumn<double>("lht");
    QTest::addColumn<double>("attendu");

    const int ht = type_total_ht, autres = type_autres_taxes, tva = type_total_tva, ttc = type_total_ttc;
    // The amounts agree, 1 250.00 + 250.00 = 1 500.00, and one list serves every kind, so a search
    // that takes its neighbour's amount fails its row. The article line also carries 1 250.00, but
    // in the body of the invoice.
    const QStringList facture = {"20|E|FACTURE N 4521", "100|C|DESIGNATION QTE PU MONTANT HT",
                                 "110|C|ARTICLE A 2 625.00 1 250.00", "200|B|TOTAL HT 1 250.00",
                                 "205|B|TVA      250.00", "210|B|TOTAL TTC 1 500.00", "215|B|NET A PAYER 1 500.00"};
    QTest::newRow("invoice: HT") << facture << ht << 0.0 << 1250.0;
    QTest::newRow("invoice: other taxes") << facture << autres << 0.0 << 0.0;
    QTest::newRow("invoice: VAT") << facture << tva << 1250.0 << 250.0;
    QTest::newRow("invoice: TTC") << facture << ttc << 1250.0 << 1500.0;

    QTest::newRow("one blank inside the amount") << QStringList{"200|B|TOTAL HT 1 234.50"} << ht << 0.0 << 1234.5;
    QTest::newRow("thousands points") << QStringList{"200|B|TOTAL HT 1.234.567.89"} << ht << 0.0 << 1234567.89;
    QTest::newRow("NET HT") << QStringList{"200|B|NET HT 99.90"} << ht << 0.0 << 99.9;
    // The label and its amount are on different lines, so the position across the line decides:
    // 80.00 stands under H.T and 16.00 under T.V.A, and the HT must not pick the neighbouring
    // column.
    QTest::newRow("HT in columns, bounded search")
        << QStringList{"200|B|                                                  H.T    T.V.A",
                       "205|B|                                                 80.00  16.00"}
        << ht << 0.0 << 80.0;
    QTest::newRow("the VAT base is not the HT") << QStringList{"200|B|XXXX XX 100.00"} << ht << 0.0 << 0.0;
    QTest::newRow("integer ending its line") << QStringList{"200|B|NET A PAYER 125"} << ttc << 0.0 << 125.0;
    // An integer followed by words is not enough by itself. Here the same 125 is written with the
    // euro sign on a lower line, which confirms it. The next row has no such line, so 125 is
    // passed over and 300.00 under the label is taken.
    QTest::newRow("integer written with the euro sign")
        << QStringList{"200|B|NET A PAYER 125 A REGLER", "230|B|125\u20AC"} << ttc << 0.0 << 125.0;
    QTest::newRow("integer not an amount: read under the label")
        << QStringList{"200|B|NET A PAYER 125 A REGLER", "205|B|300.00"} << ttc << 0.0 << 300.0;
    QTest::newRow("label repeated: its last occurrence")
        << QStringList{"200|B|TOTAL TTC 100.00 TOTAL TTC 120.00"} << ttc << 0.0 << 120.0;
    // The last amount equals the sum of those above it, 100.00 + 20.00 + 0.00 = 120.00. Taking the
    // first amount under the label would give 100.00, which is only a term.
    QTest::newRow("column under the label: the total of the terms")
        << QStringList{"200|B|TOTAL TTC", "205|B|100.00", "210|B|20.00", "215|B|0.00", "220|B|120.00"} << ttc
        << 0.0 << 120.0;
    QTest::newRow("column under the label: one amount")
        << QStringList{"200|B|  TOTAL TTC", "205|B|   84.20"} << ttc << 0.0 << 84.2;
    // With an HT of 200.00, VAT at 20% is 40.00, so the first 20.00 is the rate and the search has
    // to go on to the second line. With an HT of 100.00, as in the next row, 20% is 20.00 and the
    // first amount stands.
    QTest::newRow("a VAT rate taken for the amount: second pass")
        << QStringList{"200|B|TVA 20.00", "205|B|TVA 40.00"} << tva << 200.0 << 40.0;
    QTest::newRow("with HT 100 the same 20 stays the VAT")
        << QStringList{"200|B|TVA 20.00", "205|B|TVA 40.00"} << tva << 100.0 << 20.0;
    QTest::newRow("TOTAL TVA giving a rate: no VAT")
        << QStringList{"200|B|TOTAL TVA 20.00 250.00"} << tva << 1250.0 << 0.0;
    // 1234567890.12 is 13 characters long, one over the limit. The limit applies when an HT is
    // known, here 500.00; the next row passes no HT and the same text is accepted.
    QTest::newRow("a VAT text longer than 12 characters")
        << QStringList{"200|B|TOTAL TVA 1234567890.12"} << tva << 500.0 << 0.0;
    QTest::newRow("a long VAT text kept without HT")
        << QStringList{"200|B|TOTAL TVA 1234567890.12"} << tva << 0.0 << 1234567890.12;
    QTest::newRow("VAT printed after its label") << QStringList{"200|B|TOTAL TVA 204.60"} << tva << 1023.0
                                                 << 204.6;
    QTest::newRow("VAT not collected is not the VAT")
        << QStringList{"200|B|TVA NON PERCUE 8.50"} << tva << 100.0 << 0.0;
    // The digits and points after the label form a telephone number. Refusing it must not end the
    // search, since the real amount is on the line below.
    QTest::newRow("telephone number refused, amount below")
        << QStringList{"200|B|NET A PAYER 0590.12.34.56", "205|B|            150.00"} << ttc << 0.0 << 150.0;
    QTest::newRow("a PRIX line is never searched") << QStringList{"200|B|TOTAL HT PRIX 100.00"} << ht << 0.0
                                                   << 0.0;
    QTest::newRow("TVA ACQUITTEE SUR is never searched")
        << QStringList{"200|B|TVA ACQUITTEE SUR LES DEBITS 20.00"} << tva << 100.0 << 0.0;
    QTest::newRow("TTC line masked for the HT") << QStringList{"200|B|TOTAL TTC 120.00"} << ht << 0.0 << 0.0;
    QTest::newRow("HT line masked for the TTC") << QStringList{"200|B|TOTAL HT 100.00"} << ttc << 100.0 << 0.0;
    // The words AU CAPITAL DE remove the whole line, and the 56.00 at its end goes with it. In the
    // next row CAPITAL alone leaves the line in place, and the amount after TOTAL TTC is still
    // read.
    QTest::newRow("a share-capital line is dropped")
        << QStringList{"280|B|SAS AU CAPITAL DE 10 000.00 EUROS TOTAL TTC 56.00"} << ttc << 0.0 << 0.0;
    QTest::newRow("capital is not an amount")
        << QStringList{"280|B|CAPITAL 10 000.00 TOTAL TTC 56.00"} << ttc << 0.0 << 56.0;
    QTest::newRow("other taxes") << QStringList{"200|B|TAXES ADDITIONNELLES 12.40"} << autres << 0.0 << 12.4;
    // Ten filler lines make TOTAL the eleventh line. A bare TOTAL names neither HT nor TTC, so it
    // is accepted as the TTC only low in the list and while no HT is known.
    QTest::newRow("TOTAL alone low in the list, without HT")
        << QStringList{"95|B|A", "96|B|B", "97|B|C", "98|B|D", "99|B|E", "100|B|F", "101|B|G", "102|B|H",
                       "103|B|I", "104|B|J", "200|B|TOTAL  56.00"}
        << ttc << 0.0 << 56.0;
    QTest::newRow("unknown kind") << facture << 3 << 0.0 << 0.0;
}

void tst_recherche_totaux::total()
{
    QFETCH(QStringList, lignes);
    QFETCH(int, type);
    QFETCH(double, lht);
    QFETCH(double, attendu);
    const etat_recherche e = etat_de_lignes(lignes);
    // Both sides are compared through champs::centimes, so a row is judged on the amount of money
    // and not on the raw doubles.
    QCOMPARE(champs::centimes(cherche_total(e, type, lht)), champs::centimes(attendu));
}

// Lines above the totals height are never searched; only the last TTC
// attempt reads from 40 mm, and the window's height is left as it was.
void tst_recherche_totaux::hauteur_des_totaux()
{
    etat_recherche e = etat_de_lignes({"50|E|TOTAL HT 100.00"});
    QCOMPARE(cherche_total(e, type_total_ht), 0.0);
    e = etat_de_lignes({"50|E|TOTAL TTC 100.00"});
    QCOMPARE(cherche_total(e, type_total_ttc), 100.0);
    e = etat_de_lignes({"30|E|TOTAL TTC 100.00"});
    QCOMPARE(cherche_total(e, type_total_ttc), 0.0);
    // The attempt from 40 mm does not extend to this label: at 50 mm TOTAL TTC is found, while NET
    // A PAYER is not.
    e = etat_de_lignes({"50|E|NET A PAYER 100.00"});
    QCOMPARE(cherche_total(e, type_total_ttc), 0.0);
    // A height set lower by the window applies to every label.
    e = etat_de_lignes({"50|E|TOTAL HT 100.00"});
    e.Pos_debut_recherche_totaux_en_mm = 40.0;
    QCOMPARE(cherche_total(e, type_total_ht), 100.0);

    // The 40 mm attempt lowers the height for itself only: the search's state
    // gets the window's height back, whether the attempt finds an amount or
    // not, and a height other than the default is not replaced by it.
    const struct {
        const char *ligne;
        double attendu;
    } essais[] = {{"50|E|TOTAL TTC 100.00", 100.0}, {"30|E|TOTAL TTC 100.00", 0.0}};
    for (const auto &essai : essais) {
        e = etat_de_lignes({QString::fromLatin1(essai.ligne)});
        e.Pos_debut_recherche_totaux_en_mm = 70.0;
        // The search object is used directly because cherche_total returns only the amount, while
        // pos_debut has to be seen before and after the call.
        champs::recherche_total r(e, type_total_ttc, 0.0);
        QCOMPARE(r.pos_debut, 70.0);
        const QString montant = r.cherche();
        // An empty string means that nothing was found; it is turned into 0.0 to be compared with
        // the expected value.
        QCOMPARE(montant.isEmpty() ? 0.0 : montant.toDouble(), essai.attendu);
        QCOMPARE(r.pos_debut, 70.0);
    }
}

void tst_recherche_totaux::entree_abimee_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<double>("attendu");
    QTest::newRow("no line") << QStringList{} << 0.0;
    QTest::newRow("only digits") << QStringList{"200|B|" + QString(80, u'4')} << 0.0;
    QTest::newRow("only blanks") << QStringList{"200|B|" + QString(80, u' ')} << 0.0;
    QTest::newRow("a hyphen") << QStringList{"200|B|TOTAL TTC -"} << 0.0;
    QTest::newRow("a blank made of the hyphen") << QStringList{"200|B|TOTAL TTC  "} << 0.0;
    QTest::newRow("a rate after the label is read as written") << QStringList{"200|B|TOTAL TTC 12.5%"} << 12.5;
    // The 12 stands before the label and must not be taken, and no text or further line follows
    // it, so reading after the label has to stop at the end.
    QTest::newRow("label at the end of the last line") << QStringList{"200|B|12 TOTAL TTC"} << 0.0;
    QTest::newRow("points only") << QStringList{"200|B|TOTAL TTC ........"} << 0.0;
    QTest::newRow("2000 digits") << QStringList{"200|B|TOTAL TTC " + QString(2000, u'9') + ".00"} << 0.0;
    QTest::newRow("2000 blanks then an amount")
        << QStringList{"200|B|TOTAL TTC" + QString(2000, u' ') + "12.00"} << 12.0;
    QTest::newRow("amount after 2000 characters")
        << QStringList{"200|B|" + QString(2000, u'X') + " TOTAL TTC 12.00"} << 12.0;
    QStringList beaucoup;
    // Heights run from 100 to 289 and then start again at 100, so the 400 lines include repeated
    // heights and are not in ascending order. Each one has the label and none has an amount.
    for (int i = 0; i < 400; ++i)
        beaucoup << QStringLiteral("%1|B|TOTAL TTC").arg(100 + i % 190);
    QTest::newRow("400 label lines") << beaucoup << 0.0;
}

void tst_recherche_totaux::entree_abimee()
{
    QFETCH(QStringList, lignes);
    QFETCH(double, attendu);
    etat_recherche e = etat_de_lignes(lignes);
    // The other three kinds must find nothing in any row, even where the TTC search finds an
    // amount.
    for (int type : {type_total_ht, type_autres_taxes, type_total_tva})
        QCOMPARE(cherche_total(e, type, 0.0), 0.0);
    QCOMPARE(champs::centimes(cherche_total(e, type_total_ttc, 0.0)), champs::centimes(attendu));
    // The count now exceeds the lines that exist, at most 400 in these rows. The search must give
    // the same result and not read beyond the real lines.
    e.nbre_lignes_recherche = 5000;
    QCOMPARE(champs::centimes(cherche_total(e, type_total_ttc, 0.0)), champs::centimes(attendu));
}

void tst_recherche_totaux::nettoyage_data()
{
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("total line kept") << "TOTAL HT 1 250.00" << type_total_ht << "TOTAL HT 1 250.00";
    // The label becomes # signs and the amount becomes blanks, one for one: 15 characters go in
    // and 15 come out. Keeping the length matters because amounts are also looked for by their
    // column under a label.
    QTest::newRow("VAT masked for the HT") << "TVA      250.00" << type_total_ht << "###            ";
    QTest::newRow("HT masked for the VAT") << "TOTAL HT 1 250.00" << type_total_tva << "TOTAL ##         ";
    // Blanks replace TEL 01 45 and the last three pairs stay. TOTAL TTC keeps its position in the
    // line.
    QTest::newRow("telephone erased") << "TEL 01 45 87 96 32 TOTAL TTC 12.00" << type_total_ttc
                                      << "          87 96 32 TOTAL TTC 12.00";
    QTest::newRow("identifier with a point kept") << "FR 12.50 TOTAL" << type_total_ttc << "FR 12.50 TOTAL";
    QTest::newRow("intra-community VAT number erased")
        << "N TVA FR 12 732829320" << type_total_ht << "N ###                ";
    QTest::newRow("share capital") << "AU CAPITAL DE 10000 EUROS" << type_total_ttc << "";
    QTest::newRow("subscription") << "TOTAL DE VOS ABONNEMENTS 12.00" << type_total_ttc << "";
    QTest::newRow("general conditions") << "CONDITIONS GENERALES" << type_total_ttc << "";
    // The same heading empties the line in the row above; NET A PAYER on the line keeps it whole,
    // since a total may be there.
    QTest::newRow("general conditions with NET A PAYER")
        << "CONDITIONS GENERALES NET A PAYER 12.00" << type_total_ttc << "CONDITIONS GENERALES NET A PAYER 12.00";
    QTest::newRow("body heading") << "DESIGNATION QTE" << type_total_ttc << "";
    QTest::newRow("FACTURE N") << "FACTURE N 12" << type_total_ttc << "";
    QTest::newRow("article of the tax code")
        << "TVA NON APPLICABLE ART 293 B DU CGI" << type_total_tva << "### ### APPLICABLE XXX 293 B DU CGI";
    // The amount is blanked even though the TTC is the total wanted: a rate directly after TTC
    // marks the line as one about a rate.
    QTest::newRow("amount after a TTC rate") << "TTC 20.00% 120.00" << type_total_ttc << "### 20.00%       ";
    QTest::newRow("empty") << "" << type_total_ttc << "";
}

void tst_recherche_totaux::nettoyage()
{
    QFETCH(QString, ligne);
    QFETCH(int, type);
    QFETCH(QString, attendu);
    QCOMPARE(nettoie_texte_totaux(ligne, type), attendu);
}

void tst_recherche_totaux::montant_ecrit_data()
{
    QTest::addColumn<double>("montant");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("ecrit");
    QTest::newRow("13.0 inside 113.00") << 13.0 << "TOTAL113.00" << false;
    QTest::newRow("13.0 as 13.00") << 13.0 << "TVA13.00" << true;
    QTest::newRow("13.0 as 13.0") << 13.0 << "TVA13.0" << true;
    // One more zero may complete 13.0 into 13.00, but the 5 after it makes a different number, so
    // the match is refused.
    QTest::newRow("13.0 before another number") << 13.0 << "TVA13.005" << false;
    QTest::newRow("1234.5 inside 1234.56") << 1234.5 << "X1234.56" << false;
    QTest::newRow("1234.5 as 1234.50") << 1234.5 << "X1234.50Y" << true;
    QTest::newRow("after a point") << 13.0 << "1.13.00" << false;
    QTest::newRow("after a comma") << 13.0 << "1,13.00" << false;
    // The first match is the end of 113.00 and is refused; the search has to continue to the 13.00
    // after TVA.
    QTest::newRow("second occurrence") << 13.0 << "113.00TVA13.00" << true;
    QTest::newRow("at the start") << 250.0 << "250.00TTC" << true;
    QTest::newRow("zero") << 0.0 << "TOTAL0.00" << true;
    QTest::newRow("empty text") << 13.0 << "" << false;
}

void tst_recherche_totaux::montant_ecrit()
{
    QFETCH(double, montant);
    QFETCH(QString, texte);
    QFETCH(bool, ecrit);
    // Positions count from 1 and 0 means not found, so an amount at the very start, as in
    // 250.00TTC, still passes this test.
    QCOMPARE(champs::position_montant(champs::texte_montant(montant), texte) > 0, ecrit);
    // An empty amount must give 0 in every text, rather than match at the start as an empty string
    // would in a plain search.
    QCOMPARE(champs::position_montant(QString(), texte), 0);
}

void tst_recherche_totaux::montant_ecrit_sans_blancs_data()
{
    QTest::addColumn<double>("montant");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("ecrit");
    // Without blanks the text reads 100.008.50108.50. Judged on that alone, 100.00 is followed by
    // a digit and would be refused, so the places of the removed blanks have to be remembered.
    QTest::newRow("amounts side by side: the first") << 100.0 << "100.00 8.50 108.50" << true;
    QTest::newRow("amounts side by side: the second") << 8.5 << "100.00 8.50 108.50" << true;
    QTest::newRow("amounts side by side: the third") << 108.5 << "100.00 8.50 108.50" << true;
    QTest::newRow("13.0 inside 113.00") << 13.0 << "TOTAL TTC 113.00" << false;
    QTest::newRow("thousands blank") << 1250.0 << "TOTAL HT 1 250.00" << true;
    QTest::newRow("glued to a word") << 20.0 << "TVA20.00%" << true;
    QTest::newRow("glued to a digit") << 20.0 << "N120.00" << false;
    QTest::newRow("line ends between the amounts") << 20.0 << "TOTAL\r\n20.00" << true;
}

// In the blank-free page text a removed blank still ends a number.
void tst_recherche_totaux::montant_ecrit_sans_blancs()
{
    QFETCH(double, montant);
    QFETCH(QString, texte);
    QFETCH(bool, ecrit);
    const champs::texte_sans_blancs t(texte);
    // The text itself is exactly what supprime_blancs gives; the knowledge of where blanks were is
    // kept beside it, not in it.
    QCOMPARE(t.texte, supprime_blancs(texte));
    QCOMPARE(champs::position_montant(champs::texte_montant(montant), t) > 0, ecrit);
}

QTEST_APPLESS_MAIN(tst_recherche_totaux)
#include "tst_recherche_totaux.moc"
