// The entry generation over pages of every kind: the lines, accounts, sides,
// journals, suspense accounts and marks of each piece; the pages that give
// no line; the settings checks that change nothing; the counters and the
// end messages; a stopped run; and the balance of every piece over many
// generated page sets.

#include "compta_fixtures.h"

#include <QtTest>

#include <functional>

// Feeds small sets of made-up pages to generation_ecritures and compares the resulting table,
// counters and messages with values written out by hand. Most tests go through genere, which
// supplies the same period and chart of accounts and returns the result together with its table;
// the refused-settings and stopped runs call the generation directly because they need a table or
// a follower of their own. Data functions build rows of pages, settings and expected summaries,
// which is why both structures are declared to Qt's meta-type system. The last test replaces
// hand-written results by rules that must hold for every generated piece. Amounts on pages are
// whole cents, so 12000 stands for 120.00.
Q_DECLARE_METATYPE(page_compta)
Q_DECLARE_METATYPE(societe_compta)

class tst_generation_ecritures : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
    // rows for the slot of the same name. The two names of a pair must change together, or the
    // test runs without its rows and QFETCH fails.
    void une_page_data();
    void une_page();
    void pages_sans_ligne_data();
    void pages_sans_ligne();
    void reference_et_libelle_data();
    void reference_et_libelle();
    void pieces_numerotees_dans_l_ordre_de_la_grille();
    void colonnes_d_une_ligne();
    void reglages_refuses_data();
    void reglages_refuses();
    void messages_de_fin();
    void run_interrompu();
    void chaque_piece_soldee();
};

namespace {

// The generation fills its table through a reference and returns the counters apart, so the two
// are kept side by side for the checks.
struct run {
    resultat_generation res;
    table_ecritures table;
};

// The plan lives only as long as this call, and the default fiches only as long as the caller's
// full expression, while the tests go on reading the table afterwards. The lines must therefore
// hold their own values and never point back into either one.
run genere(const QVector<page_compta>& pages, const societe_compta& s = societe_test(),
           const fiches_memoire& fiches = fiches_memoire())
{
    run r;
    const plan_memoire plan = plan_test();
    r.res = generation_ecritures(pages, s, periode_mars(), plan, fiches, r.table);
    return r;
}

// One record, filed under the key through which pages from page_achat find it: the row that
// expects account 2183000000 passes only if the lookup succeeds.
fiches_memoire fiches_immo_500()
{
    fiches_memoire f;
    fiche_immo fi;
    fi.ACC1_immo = QStringLiteral("2183000000");
    // In cents, so 500.00. The threshold is strict: the rows below expect 500.01 to be booked on
    // the asset account and 500.00 to stay on the page's own account.
    fi.ACC1_seuil_immo = 50000;
    f.ajoute(QStringLiteral("38012986600021"), fi);
    return f;
}

}  // namespace

// Each row holds a page, the company settings, whether the asset record is available, and the
// expected summary of each line. The stream operator stores a copy, so p can be altered for the
// next row, but it keeps earlier changes until it is assigned afresh from page_achat or
// page_vente.
void tst_generation_ecritures::une_page_data()
{
    QTest::addColumn<page_compta>("page");
    QTest::addColumn<societe_compta>("societe");
    QTest::addColumn<bool>("immo");
    QTest::addColumn<QStringList>("lignes");

    const societe_compta s = societe_test();
    page_compta p;

    // A summary reads: place in the piece, journal, two account columns, side (D or C), amount, n
    // with the line count, e with the fault mark, then the account label if there is one. The
    // count stands on the first line only, and a dash marks an empty account.
    QTest::newRow("achat") << page_achat() << s << false
                           << QStringList{"1 HA FDUPONT 401DUPONT C 120.00 n3 e0 DUPONT SA",
                                          "2 HA 6060000000 6060000000 D 100.00 n0 e0 ACHATS NON STOCKES",
                                          "3 HA 4456600000 4456600000 D 20.00 n0 e0 TVA DEDUCTIBLE"};

    p = page_achat();
    // Negative totals swap the side of every line while the printed amounts stay positive. All
    // three totals change sign together so that -100.00 and -20.00 still add up to -120.00.
    p.Total_HT = -10000;
    p.Total_TVA = -2000;
    p.Total_TTC = -12000;
    // The swap of sides does not depend on this value: the credit note with a discount further
    // down never sets it and its lines swap as well.
    p.option1 = QStringLiteral("AV");
    QTest::newRow("avoir d'achat") << p << s << false
                                   << QStringList{"1 HA FDUPONT 401DUPONT D 120.00 n3 e0 DUPONT SA",
                                                  "2 HA 6060000000 6060000000 C 100.00 n0 e0 ACHATS NON STOCKES",
                                                  "3 HA 4456600000 4456600000 C 20.00 n0 e0 TVA DEDUCTIBLE"};

    QTest::newRow("vente") << page_vente() << s << false
                           << QStringList{"1 VT CDUPONT 411DUPONT D 120.00 n3 e0 DUPONT CLIENT",
                                          "2 VT 7060000000 7060000000 C 100.00 n0 e0 PRESTATIONS DE SERVICES",
                                          "3 VT 4457110000 4457110000 C 20.00 n0 e0 TVA COLLECTEE 20%"};

    p = page_vente();
    // An account already in the 411 form is used unchanged in both account columns, whereas
    // CDUPONT is turned into 411DUPONT for the second one. The line comes out without a label and
    // is still no fault.
    p.CPTE_TTC = QStringLiteral("411DUPONT");
    QTest::newRow("vente sur compte 411") << p << s << false
                                          << QStringList{"1 VT 411DUPONT 411DUPONT D 120.00 n3 e0",
                                                         "2 VT 7060000000 7060000000 C 100.00 n0 e0 PRESTATIONS DE SERVICES",
                                                         "3 VT 4457110000 4457110000 C 20.00 n0 e0 TVA COLLECTEE 20%"};

    // Only C, 41 and 01 make a customer: a supplier account of the 08 form
    // stays a purchase.
    p = page_achat();
    p.CPTE_TTC = QStringLiteral("08DUPONT");
    // An income account here does not move the page to the sales journal: journal HA, the debit
    // side and the purchase VAT account all stay.
    p.CPTE_HT = QStringLiteral("7060000000");
    QTest::newRow("compte 08 reste un achat") << p << s << false
                                              << QStringList{"1 HA 08DUPONT 08DUPONT C 120.00 n3 e0",
                                                             "2 HA 7060000000 7060000000 D 100.00 n0 e0 PRESTATIONS DE SERVICES",
                                                             "3 HA 4456600000 4456600000 D 20.00 n0 e0 TVA DEDUCTIBLE"};

    // A customer page booked on a charge account: signs reversed, purchase
    // journal and purchase VAT account.
    p = page_vente();
    p.CPTE_HT = QStringLiteral("6060000000");
    QTest::newRow("client sur compte de charge") << p << s << false
                                                 << QStringList{"1 HA CDUPONT 411DUPONT D 120.00 n3 e0 DUPONT CLIENT",
                                                                "2 HA 6060000000 6060000000 C 100.00 n0 e0 ACHATS NON STOCKES",
                                                                "3 HA 4456600000 4456600000 C 20.00 n0 e0 TVA DEDUCTIBLE"};

    p = page_vente();
    // 13.00 on 100.00 fits neither 20 % (20.00) nor 5.5 % (5.50), so only the VAT line goes to the
    // suspense account and is marked. The total with tax follows the change; otherwise the page
    // would not balance and all its lines would be marked instead.
    p.Total_TVA = 1300;
    p.Total_TTC = 11300;
    QTest::newRow("tva de vente non conforme")
        << p << s << false
        << QStringList{"1 VT CDUPONT 411DUPONT D 113.00 n3 e0 DUPONT CLIENT",
                       "2 VT 7060000000 7060000000 C 100.00 n0 e0 PRESTATIONS DE SERVICES",
                       "3 VT 4457999999 4457999999 C 13.00 n0 e1 #TVA SUR VTE NON CONFORME#"};

    // 20.02 against 20.00 is still inside the tolerance; 20.03 is not.
    p = page_vente();
    p.Total_TVA = 2002;
    p.Total_TTC = 12002;
    QTest::newRow("tva de vente a 2 centimes")
        << p << s << false
        << QStringList{"1 VT CDUPONT 411DUPONT D 120.02 n3 e0 DUPONT CLIENT",
                       "2 VT 7060000000 7060000000 C 100.00 n0 e0 PRESTATIONS DE SERVICES",
                       "3 VT 4457110000 4457110000 C 20.02 n0 e0 TVA COLLECTEE 20%"};
    // The page is carried over from the row above, so the total with tax must move by the same
    // cent to keep this a test of the rate and not of the balance.
    p.Total_TVA = 2003;
    p.Total_TTC = 12003;
    QTest::newRow("tva de vente a 3 centimes")
        << p << s << false
        << QStringList{"1 VT CDUPONT 411DUPONT D 120.03 n3 e0 DUPONT CLIENT",
                       "2 VT 7060000000 7060000000 C 100.00 n0 e0 PRESTATIONS DE SERVICES",
                       "3 VT 4457999999 4457999999 C 20.03 n0 e1 #TVA SUR VTE NON CONFORME#"};

    p = page_vente();
    // Without VAT there is no VAT line, hence n2, and the amount before tax is expected on the
    // exempt account, CPTE_AC2. That one is empty here, so the line falls to 7999999999 with a
    // mark, even though CPTE_HT is filled.
    p.Total_TVA = 0;
    p.Total_TTC = 10000;
    QTest::newRow("vente sans tva ni compte exo")
        << p << s << false
        << QStringList{"1 VT CDUPONT 411DUPONT D 100.00 n2 e0 DUPONT CLIENT",
                       "2 VT 7999999999 7999999999 C 100.00 n0 e1 #NUM CPTE TOTAL HT EXO VIDE#"};
    // Same page with the exempt account filled: the income line takes it and the mark disappears.
    // The missing label alone does not count as a fault.
    p.CPTE_AC2 = QStringLiteral("7070000000");
    QTest::newRow("vente sans tva sur compte exo") << p << s << false
                                                   << QStringList{"1 VT CDUPONT 411DUPONT D 100.00 n2 e0 DUPONT CLIENT",
                                                                  "2 VT 7070000000 7070000000 C 100.00 n0 e0"};

    // Two rates: 50.00 at 20 % and 181.82 at 5.5 % give 10.00 and 10.00;
    // the cent of difference goes to the first part.
    p = page_vente();
    // VAT is 20.01 against a computed 20.00, which gives 10.01 and 10.00. Each part before tax
    // keeps its own account, and the five lines balance: 50.00 + 181.82 + 10.01 + 10.00 = 251.83.
    p.Total_HT = 5000;
    p.Total_accessoire1 = 18182;
    p.CPTE_AC1 = QStringLiteral("7061000000");
    p.Total_TVA = 2001;
    p.Total_TTC = 25183;
    QTest::newRow("vente a deux taux") << p << s << false
                                       << QStringList{"1 VT CDUPONT 411DUPONT D 251.83 n5 e0 DUPONT CLIENT",
                                                      "2 VT 7060000000 7060000000 C 50.00 n0 e0 PRESTATIONS DE SERVICES",
                                                      "3 VT 7061000000 7061000000 C 181.82 n0 e0",
                                                      "4 VT 4457110000 4457110000 C 10.01 n0 e0 TVA COLLECTEE 20%",
                                                      "5 VT 4457120000 4457120000 C 10.00 n0 e0"};
    // The same split with every sign reversed. The odd cent still goes to the first part, so the
    // amounts match the invoice and only the sides differ.
    p.Total_HT = -5000;
    p.Total_accessoire1 = -18182;
    p.Total_TVA = -2001;
    p.Total_TTC = -25183;
    QTest::newRow("avoir de vente a deux taux")
        << p << s << false
        << QStringList{"1 VT CDUPONT 411DUPONT C 251.83 n5 e0 DUPONT CLIENT",
                       "2 VT 7060000000 7060000000 D 50.00 n0 e0 PRESTATIONS DE SERVICES",
                       "3 VT 7061000000 7061000000 D 181.82 n0 e0",
                       "4 VT 4457110000 4457110000 D 10.01 n0 e0 TVA COLLECTEE 20%",
                       "5 VT 4457120000 4457120000 D 10.00 n0 e0"};

    // The whole amount at the second rate: booked on the second income
    // account with the second VAT account.
    p = page_vente();
    // 5.50 on 100.00 is exactly 5.5 %, so the rate is found from the amounts and decides both
    // accounts: CPTE_AC1 takes the place of CPTE_HT although the amount sits in Total_HT.
    p.Total_TVA = 550;
    p.Total_TTC = 10550;
    p.CPTE_AC1 = QStringLiteral("7062000000");
    QTest::newRow("vente au second taux") << p << s << false
                                          << QStringList{"1 VT CDUPONT 411DUPONT D 105.50 n3 e0 DUPONT CLIENT",
                                                         "2 VT 7062000000 7062000000 C 100.00 n0 e0",
                                                         "3 VT 4457120000 4457120000 C 5.50 n0 e0"};
    // With no second income account the line before tax goes to suspense, not back to CPTE_HT. The
    // VAT line keeps its real account, so the piece has one fault and not two.
    p.CPTE_AC1.clear();
    QTest::newRow("vente au second taux sans compte")
        << p << s << false
        << QStringList{"1 VT CDUPONT 411DUPONT D 105.50 n3 e0 DUPONT CLIENT",
                       "2 VT 7999999999 7999999999 C 100.00 n0 e1 #NUM CPTE TOTAL HT EXO VIDE#",
                       "3 VT 4457120000 4457120000 C 5.50 n0 e0"};

    // TVA 2 is VAT: booked with the VAT, so the balanced page balances.
    p = page_achat();
    // The 10.00 of Total_TVA and the 5.00 of Total_accessoire3 leave as one line of 15.00, and
    // 100.00 + 15.00 meets the total of 115.00.
    p.Total_TVA = 1000;
    p.Total_accessoire3 = 500;
    p.Total_TTC = 11500;
    QTest::newRow("tva 2") << p << s << false
                           << QStringList{"1 HA FDUPONT 401DUPONT C 115.00 n3 e0 DUPONT SA",
                                          "2 HA 6060000000 6060000000 D 100.00 n0 e0 ACHATS NON STOCKES",
                                          "3 HA 4456600000 4456600000 D 15.00 n0 e0 TVA DEDUCTIBLE"};

    p = page_achat();
    // One cent above the record's 500.00: both the charge account and the VAT account change, to
    // 2183000000 and 4456200000.
    p.Total_HT = 50001;
    p.Total_TVA = 10000;
    p.Total_TTC = 60001;
    p.option1 = QStringLiteral("IMMO");
    QTest::newRow("immobilisation au-dessus du seuil")
        << p << s << true
        << QStringList{"1 HA FDUPONT 401DUPONT C 600.01 n3 e0 DUPONT SA",
                       "2 HA 2183000000 2183000000 D 500.01 n0 e0",
                       "3 HA 4456200000 4456200000 D 100.00 n0 e0"};
    // Exactly at the threshold, with option1 still at IMMO and the record still available, the
    // page is booked as an ordinary purchase. The VAT stays at 100.00, so the total drops to
    // 600.00 to keep the balance.
    p.Total_HT = 50000;
    p.Total_TTC = 60000;
    QTest::newRow("immobilisation au seuil") << p << s << true
                                             << QStringList{"1 HA FDUPONT 401DUPONT C 600.00 n3 e0 DUPONT SA",
                                                            "2 HA 6060000000 6060000000 D 500.00 n0 e0 ACHATS NON STOCKES",
                                                            "3 HA 4456600000 4456600000 D 100.00 n0 e0 TVA DEDUCTIBLE"};

    // With both options at 1 the VAT is added to the charge line, 100.00 + 20.00 = 120.00, and no
    // VAT line follows, hence n2. A copy is changed because s serves the rows after this one.
    societe_compta incluse = s;
    incluse.option07 = 1;
    incluse.option08 = 1;
    QTest::newRow("tva incluse dans le ht") << page_achat() << incluse << false
                                            << QStringList{"1 HA FDUPONT 401DUPONT C 120.00 n2 e0 DUPONT SA",
                                                           "2 HA 6060000000 6060000000 D 120.00 n0 e0 ACHATS NON STOCKES"};

    p = page_achat();
    // 121.00 against 100.00 + 20.00 leaves a gap of 1.00. Journals, sides and amounts are kept,
    // but every line loses its accounts and is marked, so one such page counts for three faults.
    p.Total_TTC = 12100;
    QTest::newRow("piece non equilibree") << p << s << false
                                          << QStringList{"1 HA - - C 121.00 n3 e1 #PIECE NON EQUILIBREE#",
                                                         "2 HA - - D 100.00 n0 e1 #PIECE NON EQUILIBREE#",
                                                         "3 HA - - D 20.00 n0 e1 #PIECE NON EQUILIBREE#"};

    p = page_achat();
    // The exempt part gets a line of its own between the charge and the VAT. Its short account
    // 6061 is filled up with zeros to ten digits, and 100.00 + 30.00 + 20.00 gives the total of
    // 150.00.
    p.Total_accessoire2 = 3000;
    p.CPTE_AC2 = QStringLiteral("6061");
    p.Total_TTC = 15000;
    QTest::newRow("ht exonere") << p << s << false
                                << QStringList{"1 HA FDUPONT 401DUPONT C 150.00 n4 e0 DUPONT SA",
                                               "2 HA 6060000000 6060000000 D 100.00 n0 e0 ACHATS NON STOCKES",
                                               "3 HA 6061000000 6061000000 D 30.00 n0 e0",
                                               "4 HA 4456600000 4456600000 D 20.00 n0 e0 TVA DEDUCTIBLE"};
    // On a purchase an empty exempt account leaves the account columns empty; no suspense number
    // such as the 7999999999 of sales is put in. Just that line is marked, since the page itself
    // balances.
    p.CPTE_AC2.clear();
    QTest::newRow("compte du ht exonere vide") << p << s << false
                                               << QStringList{"1 HA FDUPONT 401DUPONT C 150.00 n4 e0 DUPONT SA",
                                                              "2 HA 6060000000 6060000000 D 100.00 n0 e0 ACHATS NON STOCKES",
                                                              "3 HA - - D 30.00 n0 e1",
                                                              "4 HA 4456600000 4456600000 D 20.00 n0 e0 TVA DEDUCTIBLE"};

    // A discount before tax on a credit note: each part keeps its own side,
    // so the piece still balances.
    p = page_achat();
    // Debits are 108.00 + 10.00 and credits 100.00 + 18.00, so both sides reach 118.00. A single
    // side chosen for the whole page from the sign of its total would break this.
    p.Total_HT = -10000;
    p.Total_accessoire1 = 1000;
    p.CPTE_AC1 = QStringLiteral("6090000000");
    p.Total_TVA = -1800;
    p.Total_TTC = -10800;
    QTest::newRow("avoir avec remise") << p << s << false
                                       << QStringList{"1 HA FDUPONT 401DUPONT D 108.00 n4 e0 DUPONT SA",
                                                      "2 HA 6060000000 6060000000 C 100.00 n0 e0 ACHATS NON STOCKES",
                                                      "3 HA 6090000000 6090000000 D 10.00 n0 e0",
                                                      "4 HA 4456600000 4456600000 C 18.00 n0 e0 TVA DEDUCTIBLE"};
    // The mirror case: the discount is now the negative part and goes to credit, still on the
    // CPTE_AC1 set for the row above.
    p.Total_HT = 10000;
    p.Total_accessoire1 = -1000;
    p.Total_TVA = 1800;
    p.Total_TTC = 10800;
    QTest::newRow("facture avec remise") << p << s << false
                                         << QStringList{"1 HA FDUPONT 401DUPONT C 108.00 n4 e0 DUPONT SA",
                                                        "2 HA 6060000000 6060000000 D 100.00 n0 e0 ACHATS NON STOCKES",
                                                        "3 HA 6090000000 6090000000 C 10.00 n0 e0",
                                                        "4 HA 4456600000 4456600000 D 18.00 n0 e0 TVA DEDUCTIBLE"};

    // The document type takes no part in the generation.
    p = page_achat();
    p.option1 = QStringLiteral("NO EXP");
    QTest::newRow("type NO EXP") << p << s << false
                                 << QStringList{"1 HA FDUPONT 401DUPONT C 120.00 n3 e0 DUPONT SA",
                                                "2 HA 6060000000 6060000000 D 100.00 n0 e0 ACHATS NON STOCKES",
                                                "3 HA 4456600000 4456600000 D 20.00 n0 e0 TVA DEDUCTIBLE"};

    // A name with a separator, a tab and a line break is kept as it is: the
    // writers clean what they write.
    p = page_achat();
    // The expected lines cannot show this name, since their label comes from the account. It is
    // une_page that compares LIBELLE with the name, separators included.
    p.Nom_fournisseur = QStringLiteral("DU;PONT\tS\nA");
    QTest::newRow("nom avec separateurs") << p << s << false
                                          << QStringList{"1 HA FDUPONT 401DUPONT C 120.00 n3 e0 DUPONT SA",
                                                         "2 HA 6060000000 6060000000 D 100.00 n0 e0 ACHATS NON STOCKES",
                                                         "3 HA 4456600000 4456600000 D 20.00 n0 e0 TVA DEDUCTIBLE"};
}

// Runs one page alone, so the whole table is one piece and its line count equals the number of new
// lines. The summaries cover accounts and amounts; the loop covers the columns they leave out.
void tst_generation_ecritures::une_page()
{
    QFETCH(page_compta, page);
    QFETCH(societe_compta, societe);
    QFETCH(bool, immo);
    QFETCH(QStringList, lignes);

    const run r = genere({page}, societe, immo ? fiches_immo_500() : fiches_memoire());
    QCOMPARE(r.res.fin, fin_generation::terminee);
    QCOMPARE(resume_table(r.table), lignes);
    QCOMPARE(r.res.nouvelles_lignes, int(lignes.size()));
    QCOMPARE(r.res.pieces, 1);

    // The run's fault counter must equal the sum of the marks on the lines, whichever rule set
    // them.
    int fautes = 0;
    for (const ligne_ecriture& l : r.table) {
        fautes += l.Erreur;
        QCOMPARE(l.Piece, 1);
        QCOMPARE(l.NUM_IMPORT, page.ID_BATCH);
        QCOMPARE(l.NUM_PAGE, page.Page_BATCH);
        QCOMPARE(l.DATE_ECRIT, page.Date_document);
        QCOMPARE(l.Devise, QStringLiteral("E"));
        // The plain form, name, colon and document reference, holds as long as the name is short
        // enough to be kept whole. Longer names are shortened further, which reference_et_libelle
        // checks.
        QCOMPARE(l.LIBELLE, (page.Nom_fournisseur + u':' + page.REF_document).left(60));
    }
    QCOMPARE(r.res.nberror, fautes);
}

// Each row spoils one valid purchase page for one reason, so a row that starts giving lines points
// to the rule that no longer applies. The second column is the number of duplicates expected in
// the counter.
void tst_generation_ecritures::pages_sans_ligne_data()
{
    QTest::addColumn<page_compta>("page");
    QTest::addColumn<int>("doublons");

    page_compta p = page_achat();
    p.REF_COMPTA = QStringLiteral("Doublon 7/2");
    QTest::newRow("doublon") << p << 1;
    p = page_achat();
    // The period is March 2024 and both its ends are tested one day outside. As 2024 is a leap
    // year, the day before 1 March is 29 February.
    p.Date_document = QDate(2024, 4, 1);
    QTest::newRow("lendemain de la fin de periode") << p << 0;
    p.Date_document = QDate(2024, 2, 29);
    QTest::newRow("veille du debut de periode") << p << 0;
    // A null QDate is treated like a date outside the period: the page is passed over and the run
    // still ends normally.
    p.Date_document = QDate();
    QTest::newRow("sans date") << p << 0;
    p = page_achat();
    p.Total_TTC = 0;
    p.Total_HT = 0;
    p.Total_TVA = 0;
    QTest::newRow("ttc nul") << p << 0;
    p = page_achat();
    // The amounts before tax and of VAT remain, so the page does not balance either. It must be
    // dropped for its zero total before the balance matters, or it would give lines marked as
    // unbalanced.
    p.Total_TTC = 0;
    QTest::newRow("ttc nul et ht") << p << 0;
    p = page_achat();
    // VAT of 120.00 against a total of 120.00 does balance, so what excludes the page is the lack
    // of any amount before tax.
    p.Total_HT = 0;
    p.Total_TVA = 12000;
    QTest::newRow("rien avant taxe") << p << 0;
    p = page_achat();
    // Blanks alone count as an empty account.
    p.CPTE_TTC = QStringLiteral("   ");
    QTest::newRow("contrepartie vide") << p << 0;
    p = page_achat();
    p.CPTE_HT.clear();
    QTest::newRow("compte de charge vide") << p << 0;
    p = page_achat();
    p.autorise_compta = QStringLiteral("N");
    QTest::newRow("hors comptabilite") << p << 0;
}

// A run in which every page is dropped is still a finished run, not an error. The one message is
// the same in all rows: the duplicate is counted, but its own message does not appear when no line
// was generated.
void tst_generation_ecritures::pages_sans_ligne()
{
    QFETCH(page_compta, page);
    QFETCH(int, doublons);

    const run r = genere({page});
    QCOMPARE(r.res.fin, fin_generation::terminee);
    QVERIFY(r.table.isEmpty());
    QCOMPARE(r.res.ynbdoublon, doublons);
    QCOMPARE(r.res.lignes_generees(), false);
    QCOMPARE(r.res.messages(), QStringList{QStringLiteral("Pas de nouvelles écritures générées")});
}

// References are built from the prefix, the import number on six digits and the page number on
// five: import 12, page 3 gives 000012 then 00003. Labels join name and document reference, and
// the name gives way so that the reference stays whole.
void tst_generation_ecritures::reference_et_libelle_data()
{
    QTest::addColumn<QString>("prefixe");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("libelle");

    QTest::newRow("numero court") << "AB" << "F123" << "AB00001200003" << "DUPONT SA:F123";
    // The prefix is trimmed before it is cut to two characters. In the other order a leading space
    // would take one of the two places and leave only A.
    QTest::newRow("prefixe rogne et coupe") << " ABC " << "F123" << "AB00001200003" << "DUPONT SA:F123";
    QTest::newRow("sans prefixe") << "" << "F123" << "00001200003" << "DUPONT SA:F123";
    const QString nom = QStringLiteral("ETABLISSEMENTS DUPONT ET FILS");
    // From 5 to 8 characters the name shrinks by one for each character the reference gains, so
    // the label stays at 25: 19 + 1 + 5 here, 16 + 1 + 8 for the longest of them.
    QTest::newRow("5 caracteres") << "AB" << "12345" << "AB00001200003" << nom.left(19) + ":12345";
    QTest::newRow("6 caracteres") << "AB" << "123456" << "AB00001200003" << nom.left(18) + ":123456";
    QTest::newRow("7 caracteres") << "AB" << "1234567" << "AB00001200003" << nom.left(17) + ":1234567";
    QTest::newRow("8 caracteres") << "AB" << "12345678" << "AB00001200003" << nom.left(16) + ":12345678";
    // At 9 characters the name is cut to 14, two fewer than for 8, which makes a label of 24.
    QTest::newRow("9 caracteres") << "AB" << "123456789" << "AB00001200003" << nom.left(14) + ":123456789";
}

void tst_generation_ecritures::reference_et_libelle()
{
    QFETCH(QString, prefixe);
    QFETCH(QString, document);
    QFETCH(QString, reference);
    QFETCH(QString, libelle);

    societe_compta s = societe_test();
    s.RENS_16 = prefixe;
    page_compta p = page_achat(12, 3);
    p.REF_document = document;
    // The F123 rows keep the short name of page_achat, which fits without a cut. The others need a
    // name longer than every limit tested, or the shortening would not show.
    if (document != QLatin1String("F123"))
        p.Nom_fournisseur = QStringLiteral("ETABLISSEMENTS DUPONT ET FILS");
    const run r = genere({p}, s);
    // Checked before the loop, because an empty table would pass the loop without a single
    // comparison.
    QCOMPARE(r.table.size(), 3);
    for (const ligne_ecriture& l : r.table) {
        QCOMPARE(l.REF_PIECE, reference);
        QCOMPARE(l.LIBELLE, libelle);
    }
}

// Five pages go in and two of them are dropped, so three pieces of three lines are expected,
// numbered 1 to 3 without a gap.
void tst_generation_ecritures::pieces_numerotees_dans_l_ordre_de_la_grille()
{
    // The grid's order, not the page numbers, gives the piece numbers; pages
    // that give no line take no number.
    page_compta hors_periode = page_achat(1, 1);
    hors_periode.Date_document = QDate(2024, 5, 2);
    page_compta doublon = page_achat(1, 2);
    doublon.REF_COMPTA = QStringLiteral("Doublon 5/1");
    // Import numbers run 9, 2, 1, so sorting by import or page would give other piece numbers. The
    // dropped pages stand between the valid ones, where a number wrongly spent on them would be
    // seen.
    const QVector<page_compta> pages = {page_vente(9, 4), hors_periode, page_achat(2, 7), doublon,
                                        page_achat(1, 3)};
    const run r = genere(pages);
    QCOMPARE(r.res.pieces, 3);
    QCOMPARE(r.res.ynbdoublon, 1);
    QCOMPARE(r.table.size(), 9);
    // Each entry gives import number, page number, piece and line within the piece. The line
    // number starts again at 1 with every piece.
    const int attendu[9][4] = {{9, 4, 1, 1}, {9, 4, 1, 2}, {9, 4, 1, 3}, {2, 7, 2, 1}, {2, 7, 2, 2},
                               {2, 7, 2, 3}, {1, 3, 3, 1}, {1, 3, 3, 2}, {1, 3, 3, 3}};
    for (int i = 0; i < 9; ++i) {
        const ligne_ecriture& l = r.table.at(i);
        QCOMPARE(l.NUM_IMPORT, attendu[i][0]);
        QCOMPARE(l.NUM_PAGE, attendu[i][1]);
        QCOMPARE(l.Piece, attendu[i][2]);
        QCOMPARE(l.lip, attendu[i][3]);
        // The line count is written on the first line of a piece and is 0 on the others, which
        // lets a reader find where the next piece begins.
        QCOMPARE(l.nbre_ligne, l.lip == 1 ? 3 : 0);
    }
    // The set only tells which pages gave lines. The vector must also keep the order in which they
    // were generated, each page once despite its three lines.
    QCOMPARE(r.table.pages(), (QSet<std::pair<int, int>>{{9, 4}, {2, 7}, {1, 3}}));
    QCOMPARE(r.table.pages_dans_l_ordre(), (QVector<std::pair<int, int>>{{9, 4}, {2, 7}, {1, 3}}));
    QCOMPARE(r.res.messages(), QStringList{QStringLiteral("1 doublon(s) non exportable(s))")});
}

// Column names and positions are fixed here, so adding, moving or renaming a column means changing
// this list as well.
void tst_generation_ecritures::colonnes_d_une_ligne()
{
    // What the entries view reads: every declared column, in order, with the
    // columns the generation leaves empty read as empty cells.
    const QStringList noms = {"NUM_IMPORT", "NUM_PAGE", "NUM_LIGNE", "Piece", "lip", "ID_BANQUE", "JO",
                              "COMPTE", "COMPTE_NUM", "DATE_ECRIT", "REF_PIECE", "LIBELLE", "DEBIT", "CREDIT",
                              "Lib_cpte", "Erreur", "Devise", "Emis_le", "flag", "CHQ", "nbre_ligne"};
    QCOMPARE(nombre_colonnes_ecritures(), int(noms.size()));
    for (int i = 0; i < noms.size(); ++i) {
        QCOMPARE(QString::fromLatin1(colonne_ecritures(i).nom), noms.at(i));
        // Looking a name up must lead back to the position it was read from, since the checks
        // below reach their cells by name.
        QCOMPARE(index_colonne_ecritures(noms.at(i)), i);
    }
    QCOMPARE(colonne_ecritures(index_colonne_ecritures("LIBELLE")).largeur, 60);
    QCOMPARE(QString::fromUtf8(colonne_ecritures(index_colonne_ecritures("Lib_cpte")).libelle),
             QStringLiteral("Désignation cpte"));

    const run r = genere({page_achat()});
    const ligne_ecriture& contrepartie = r.table.at(0);
    const ligne_ecriture& charge = r.table.at(1);
    auto valeur = [](const ligne_ecriture& l, const char* nom) {
        return valeur_colonne(l, index_colonne_ecritures(QString::fromLatin1(nom)));
    };
    // Amounts are held in cents but read by the view in units: 12000 becomes 120.0.
    QCOMPARE(valeur(contrepartie, "CREDIT").toDouble(), 120.0);
    // The side that is not used reads as null and not as 0, so the view shows an empty cell. A
    // fault mark of 0 is treated the same way below.
    QVERIFY(valeur(contrepartie, "DEBIT").isNull());
    QVERIFY(valeur(charge, "CREDIT").isNull());
    QVERIFY(valeur(charge, "Erreur").isNull());
    for (const char* vide : {"NUM_LIGNE", "ID_BANQUE", "Emis_le", "flag", "CHQ"})
        QVERIFY2(valeur(charge, vide).isNull(), vide);
    QCOMPARE(valeur(charge, "DATE_ECRIT").toDate(), QDate(2024, 3, 15));
    QCOMPARE(valeur(contrepartie, "nbre_ligne").toInt(), 3);
}

// Each row starts again from valid settings and changes what its message names; the first also
// spoils a second setting to fix the order of the checks.
void tst_generation_ecritures::reglages_refuses_data()
{
    QTest::addColumn<societe_compta>("societe");
    QTest::addColumn<QString>("message");

    const QString fin = QStringLiteral(" non conforme ou non parametré dans IDENTIFICATION SOCIETE");
    societe_compta s = societe_test();
    s.CODE_JO = QStringLiteral("  ");
    // Both journals are empty, yet only the purchase journal is expected in the message: the
    // checks stop at the first refusal, and that one comes first.
    s.CODE_JOVTE.clear();
    QTest::newRow("journal d'achat") << s << QStringLiteral("Code journal d'achat non paramêtré dans IDENTIFICATION SOCIETE");
    s = societe_test();
    s.CODE_JOVTE = QStringLiteral(" ");
    QTest::newRow("journal de vente") << s << QStringLiteral("Code journal de VTE non paramêtré dans IDENTIFICATION SOCIETE");
    s = societe_test();
    s.CPTE_TVA_VTE1 = QStringLiteral("445660");
    QTest::newRow("tva vente 1") << s << QStringLiteral("Compte TVA VTE 1 445660") + fin;
    s = societe_test();
    // An empty account leaves two spaces in a row in the message, the one before the account and
    // the one that opens fin.
    s.CPTE_TVA_VTE2.clear();
    QTest::newRow("tva vente 2 vide") << s << QStringLiteral("Compte TVA VTE 2 ") + fin;
    s = societe_test();
    s.CPTE_TVA_ACH = QStringLiteral("44562");
    QTest::newRow("tva achat") << s << QStringLiteral("Compte TVA achat 44562") + fin;
    s = societe_test();
    // The account is shown without its surrounding blanks, so the text to compare has single
    // spaces.
    s.CPTE_TVA_IMO = QStringLiteral(" 445660 ");
    QTest::newRow("tva immo") << s << QStringLiteral("Compte TVA immo 445660") + fin;
}

// The check is called on its own first, then through a whole run, which must hand back the very
// same text. An empty string means that the settings are accepted.
void tst_generation_ecritures::reglages_refuses()
{
    QFETCH(societe_compta, societe);
    QFETCH(QString, message);

    QCOMPARE(controle_reglages_generation(societe), message);
    QCOMPARE(controle_reglages_generation(societe_test()), QString());

    // The last run's lines stay as they were.
    run precedent = genere({page_achat()});
    const QStringList avant = resume_table(precedent.table);
    const plan_memoire plan = plan_test();
    // Both pages are valid and would give six lines, so an unchanged table shows that the settings
    // are checked before the table is touched.
    const resultat_generation res = generation_ecritures({page_achat(), page_vente()}, societe, periode_mars(), plan,
                                                         fiches_memoire(), precedent.table);
    QCOMPARE(res.fin, fin_generation::reglages_refuses);
    QCOMPARE(res.messages(), QStringList{message});
    QCOMPARE(resume_table(precedent.table), avant);
}

// First a real run with every kind of fault at once, then a result filled by hand to reach
// wordings that this run does not give.
void tst_generation_ecritures::messages_de_fin()
{
    page_compta desequilibree = page_achat(1, 1);
    desequilibree.Total_TTC = 12100;
    page_compta tva = page_vente(2, 1);
    tva.Total_TVA = 1300;
    tva.Total_TTC = 11300;
    page_compta doublon = page_achat(3, 1);
    doublon.REF_COMPTA = QStringLiteral("Doublon 1/1");
    // An exempt amount of 30.00 without an account for it. The total rises to 150.00 with it, so
    // one line is at fault and not the whole piece.
    page_compta sans_compte = page_achat(4, 1);
    sans_compte.Total_accessoire2 = 3000;
    sans_compte.Total_TTC = 15000;
    const run r = genere({desequilibree, tva, doublon, sans_compte, page_achat(5, 1)});
    // 3 + 1 + 1 lines without a real account.
    QCOMPARE(r.res.lignes_non_ventilees, 5);
    // Faults and lines without an account are equal in number here, so the message has no second
    // part about other problems.
    QCOMPARE(r.res.nberror, 5);
    QCOMPARE(r.table.nombre_lignes_en_erreur(), 5);
    QCOMPARE(r.res.messages(),
             (QStringList{QStringLiteral("ATTENTION\r5 écriture(s) comptables non ventilé(s) \r"),
                          QStringLiteral("1 doublon(s) non exportable(s))")}));

    // Faults other than a missing account are counted apart.
    resultat_generation res;
    // Must not be 0: a run without new lines gives another message, as pages_sans_ligne shows.
    res.nouvelles_lignes = 4;
    // Three faults, one of them a line without an account, leave 3 - 1 = 2 for the second part of
    // the message.
    res.nberror = 3;
    res.lignes_non_ventilees = 1;
    QCOMPARE(res.messages(),
             QStringList{QStringLiteral("ATTENTION\r1 écriture(s) comptables non ventilé(s) \r2Problème(s) dans "
                                        "ligne(s) d'' écriture(s)")});
    // With no line lacking an account the first part is left out altogether, and all three faults
    // are reported as problems.
    res.lignes_non_ventilees = 0;
    QCOMPARE(res.messages(), QStringList{QStringLiteral("ATTENTION\r3Problème(s) dans ligne(s) d'' écriture(s)")});

    QCOMPARE(texte_enregistrements_traites(3, 10), QStringLiteral("3 enregistrement(s) traités sur 10"));
    QCOMPARE(texte_nouvelles_ecritures(9), QStringLiteral("9 nouvelle(s) écriture(s) comptable(s) "));
}

void tst_generation_ecritures::run_interrompu()
{
    // Records each call as three numbers in a row and asks for a stop at index 1, the second page,
    // by returning false.
    struct arret_au_deuxieme : suivi_generation {
        QVector<int> vus;
        bool avance(int index, int total, int nouvelles) override
        {
            vus << index << total << nouvelles;
            return index < 1;
        }
    } suivi;
    table_ecritures table;
    const plan_memoire plan = plan_test();
    // The follower is the optional last argument, passed by pointer; genere leaves it out, so this
    // run is called directly.
    const resultat_generation res =
        generation_ecritures({page_achat(1, 1), page_achat(2, 1), page_achat(3, 1)}, societe_test(), periode_mars(),
                             plan, fiches_memoire(), table, &suivi);
    QCOMPARE(res.fin, fin_generation::interrompue);
    // Six lines had been made when the stop came, yet none may remain: an interrupted run leaves
    // no partial set of entries.
    QVERIFY(table.isEmpty());
    // Two calls of index, total and new lines: 0, 3, 3 and then 1, 3, 6. The count already
    // includes the page just handled, and the third page is never reached.
    QCOMPARE(suivi.vus, (QVector<int>{0, 3, 3, 1, 3, 6}));
    QCOMPARE(res.messages(), QStringList{QStringLiteral("Opération interrompue par l'utilisateur")});
    QVERIFY(!res.lignes_generees());
}


// Reads each table as a chain of pieces, using the count on the first line to step to the next
// one, and checks the rules that hold whatever the page: numbering, one side per line, and
// balance.
void tst_generation_ecritures::chaque_piece_soldee()
{
    // The fixed seed yields the same pages each time, so the run number in a failure message leads
    // back to the same case. Adding or moving a draw changes all the page sets that come after it.
    QRandomGenerator g(20240315);
    const fiches_memoire fiches = fiches_immo_500();
    for (int essai = 0; essai < 400; ++essai) {
        societe_compta s = societe_test();
        // About one run in six books the VAT inside the charge line, so pieces without a VAT line
        // must balance too.
        if (g.bounded(6) == 0) {
            s.option07 = 1;
            s.option08 = 1;
        }
        QVector<page_compta> pages;
        // The upper bound is excluded, so a run has 1 to 29 pages.
        const int n = int(g.bounded(1, 30));
        for (int i = 0; i < n; ++i)
            pages.append(page_au_hasard(g, essai + 1, i + 1));
        const run r = genere(pages, s, fiches);
        QCOMPARE(r.res.fin, fin_generation::terminee);

        int debut = 0;
        int piece = 0;
        QVector<int> non_soldees;
        while (debut < r.table.size()) {
            const ligne_ecriture& premiere = r.table.at(debut);
            ++piece;
            QCOMPARE(premiere.Piece, piece);
            QCOMPARE(premiere.lip, 1);
            const int nombre = premiere.nbre_ligne;
            // The count drives both loops. A 0 would keep the outer loop on the same line for
            // ever, and a count that is too large would read past the end of the table.
            QVERIFY(nombre >= 2 && debut + nombre <= r.table.size());
            // The sum is kept in whole cents, so it can be compared with exactly 0 without any
            // tolerance for rounding.
            centimes solde = 0;
            bool marquee = true;
            for (int k = 0; k < nombre; ++k) {
                const ligne_ecriture& l = r.table.at(debut + k);
                QCOMPARE(l.Piece, piece);
                QCOMPARE(l.lip, k + 1);
                QCOMPARE(l.nbre_ligne, k == 0 ? nombre : 0);
                QCOMPARE(l.NUM_IMPORT, premiere.NUM_IMPORT);
                QCOMPARE(l.NUM_PAGE, premiere.NUM_PAGE);
                QVERIFY(l.DEBIT >= 0 && l.CREDIT >= 0);
                // Comparing the two tests for inequality demands that exactly one side is filled;
                // a line with both amounts, or with none, fails.
                QVERIFY((l.DEBIT == 0) != (l.CREDIT == 0));
                solde += l.DEBIT - l.CREDIT;
                // Stays true only if every line so far has both the mark and an empty account, so
                // a partly marked piece does not pass as unbalanced.
                marquee = marquee && l.Lib_cpte == QLatin1String(marque_piece_non_equilibree) && l.COMPTE.isEmpty();
            }
            // A piece balances, or every line of it is marked unbalanced.
            if (solde != 0) {
                non_soldees << piece;
                QVERIFY2(marquee, qPrintable(QStringLiteral("piece %1 of run %2: %3").arg(piece).arg(essai).arg(solde)));
            }
            debut += nombre;
        }
        QCOMPARE(piece, r.res.pieces);
        // The helper must find the same unbalanced pieces as this loop, in the same order, so it
        // is checked against a separate count over all the random sets.
        QCOMPARE(pieces_non_soldees(r.table), non_soldees);
    }
}

// Runs the tests without a GUI application. As the class with Q_OBJECT is declared in a .cpp file,
// the moc output has to be included after it, or its meta-object code would be missing at link
// time.
QTEST_GUILESS_MAIN(tst_generation_ecritures)
#include "tst_generation_ecritures.moc"
