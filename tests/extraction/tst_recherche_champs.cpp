// The field search driver: the four searches on whole pages of search lines,
// the cross-checks of the totals on given search results, and what a failing
// search leaves behind in each window.

#include "lignes_recherche_test.h"
#include "recherche_champs.h"
#include "recherche_internes.h"

#include <QMap>
#include <QtTest>

#include <limits>
#include <stdexcept>

namespace {

// Records what the analysis shows.
class observateur_test : public observateur_analyse {
public:
    // Messages are kept in order, so a test can compare the whole list and notice one too many.
    void message(const QString &texte) override { messages << texte; }
    // Only the last text of each label is kept: a second run with the same observer overwrites the
    // first.
    void resultat(const QString &label, const QString &texte) override { labels[label] = texte; }
    QStringList messages;
    QMap<QString, QString> labels;
};

// Searches that return given amounts, to drive the cross-checks alone.
recherches_champs totaux_donnes(double ht1, double ht2, double tva, double ttc)
{
    // The identifier, number and date come back empty, so only the amounts act on the state.
    recherches_champs r;
    r.siret = [](const etat_recherche &) { return QString(); };
    r.numero = [](const etat_recherche &) { return QString(); };
    r.date = [](const etat_recherche &) { return QString(); };
    // The amounts are captured by copy because the searches are called after this function has
    // returned. The last argument is ignored: the answer depends on the type alone.
    r.total = [=](const etat_recherche &, int type, double) {
        switch (type) {
        case type_total_ht:
            return ht1;
        case type_autres_taxes:
            return ht2;
        case type_total_tva:
            return tva;
        case type_total_ttc:
            return ttc;
        default:
            // Written 0.0 and not 0: the other branches return double, and a lambda without a
            // declared return type must deduce the same type everywhere.
            return 0.0;
        }
    };
    return r;
}

// Each line is a position, a zone letter and the text, separated by bars. The page carries two
// identifiers: the supplier's, repeated in the VAT number and the RCS line, and the one on the
// CLIENT line, which must not be returned.
const QStringList facture = {
    "15|E|SOCIETE DUPONT SARL",
    "20|E|SIRET 732 829 320 00074",
    "25|E|N\u00B0 TVA INTRACOM FR 12 732829320",
    "40|E|FACTURE N\u00B0 F2024 0153",
    "45|E|DATE DE FACTURE 05/11/2017",
    "60|E|CLIENT  SIRET 552 100 554 00013",
    "100|C|DESIGNATION QTE PU MONTANT HT",
    "110|C|PRESTATION 1 1 250.00 1 250.00",
    "200|B|TOTAL HT 1 250.00",
    "205|B|TVA      250.00",
    "210|B|TOTAL TTC 1 500.00",
    "215|B|NET A PAYER 1 500.00",
    "280|B|RCS PARIS B 732 829 320",
};

// The nine digits that open the SIRET on the CLIENT line above. Passed as our own identifier, they
// make the search keep 73282932000074 instead.
const QString propre = QStringLiteral("552100554");

}  // namespace

// Each test builds a state with etat_de_lignes and hands it to cherche_champs_document, which runs
// the searches, shows what they found, then cross-checks the totals and leaves the fields in the
// state. A recherches_champs argument replaces some or all of the searches; those not replaced run
// as usual.
class tst_recherche_champs : public QObject {
    Q_OBJECT

private slots:
    void page_data();
    void page();
    void labels_montres();
    void controles_des_totaux_data();
    void controles_des_totaux();
    void recherche_en_echec_data();
    void recherche_en_echec();
    void recherche_en_echec_silencieuse();
    void page_abimee_data();
    void page_abimee();
};

void tst_recherche_champs::page_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("siret");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("date");
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("tva");
    QTest::addColumn<double>("ttc");
    QTest::addColumn<QString>("scan");  // the raw page text when it differs from the search lines

    // The number is expected without its letter and blank: "F2024 0153" gives 20240153.
    QTest::newRow("invoice") << facture << "73282932000074" << "20240153" << "05/11/2017" << 1250.0 << 250.0
                             << 1500.0 << QString();
    // RCS gives a nine-digit identifier, returned as it is and not completed to fourteen. NET A
    // PAYER stands in for the missing TOTAL TTC, and the amounts of a credit note are still
    // positive at this stage.
    QTest::newRow("credit note, date in words, NET A PAYER")
        << QStringList{"20|E|RCS LYON 443 061 841", "30|E|AVOIR 556677", "35|E|LYON LE 5 NOVEMBRE 2017",
                       "200|B|TOTAL HT 100.00", "205|B|TVA      20.00", "210|B|NET A PAYER 120.00"}
        << "443061841" << "556677" << "05/11/2017" << 100.0 << 20.0 << 120.0 << QString();
    // The search line has lost the start of the VAT mention while the raw text has it whole. The
    // HT is expected to take the 350.00 to pay, with a VAT of 0.
    QTest::newRow("no VAT applicable")
        << QStringList{"20|E|SIRET 443 061 841 00047", "30|E|FACTURE N 2017 145", "35|E|DATE 12/03/2017",
                       "200|B|NET A PAYER 350.00", "240|B|               BLE ART 293 B DU CGI"}
        << "44306184100047" << "2017145" << "12/03/2017" << 350.0 << 0.0 << 350.0
        << "SIRET 443 061 841 00047FACTURE N 2017 145DATE 12/03/2017NET A PAYER 350.00"
           "TVA NON APPLICABLE ART 293 B DU CGI";
    QTest::newRow("DOM invoice at 8.5 %")
        << QStringList{"20|E|SIRET 443 061 841 00047", "30|E|FACTURE N 88001", "35|E|DATE 02/02/2018",
                       "200|B|TOTAL HT 100.00", "205|B|TVA      8.50", "210|B|TOTAL TTC 108.50"}
        << "44306184100047" << "88001" << "02/02/2018" << 100.0 << 8.5 << 108.5 << QString();
    // The blanks matter: each amount ends in the same column as its label (200.00 under TOTAL HT,
    // 40.00 under TVA, 240.00 under TOTAL TTC). Realigning the strings would change the case.
    QTest::newRow("totals in a column under their labels")
        << QStringList{"20|E|SIRET 443 061 841 00047", "30|E|FACTURE N 4501", "35|E|DATE 02/02/2018",
                       "200|B|                      TOTAL HT     TVA    TOTAL TTC",
                       "205|B|                        200.00   40.00       240.00"}
        << "44306184100047" << "4501" << "02/02/2018" << 200.0 << 40.0 << 240.0 << QString();
}

void tst_recherche_champs::page()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, siret);
    QFETCH(QString, numero);
    QFETCH(QString, date);
    QFETCH(double, ht);
    QFETCH(double, tva);
    QFETCH(double, ttc);
    QFETCH(QString, scan);
    // Both windows must find the same fields. The state is rebuilt each time because the run
    // writes its results into it.
    for (bool fond : {false, true}) {
        etat_recherche e = etat_de_lignes(lignes, propre, fond);
        if (!scan.isEmpty())
            e.texte_total_du_scan = scan;
        cherche_champs_document(e);
        QCOMPARE(e.lsiret, siret);
        QCOMPARE(e.lsiret2, siret);
        QCOMPARE(e.lfacture, numero);
        QCOMPARE(e.ldate, date);
        // Amounts are compared in whole cents, so the rounding of doubles cannot fail a correct
        // result.
        QCOMPARE(champs::centimes(e.lht), champs::centimes(ht));
        QCOMPARE(champs::centimes(e.ltva), champs::centimes(tva));
        QCOMPARE(champs::centimes(e.lttc), champs::centimes(ttc));
    }
}

// The labels show the search results as found, before the cross-checks.
void tst_recherche_champs::labels_montres()
{
    etat_recherche e = etat_de_lignes(facture, propre);
    observateur_test o;
    e.observateur = &o;
    // Values that cannot come from this page, to show that the run sets the three totals back to
    // 0.
    e.total_ht = e.total_tva = e.total_ttc = 7;
    cherche_champs_document(e);
    QCOMPARE(o.labels.value("lasiret"), QStringLiteral("73282932000074"));
    QCOMPARE(o.labels.value("lafacture"), QStringLiteral("20240153"));
    QCOMPARE(o.labels.value("ladate"), QStringLiteral("05/11/2017"));
    QCOMPARE(o.labels.value("laht"), QStringLiteral("1250.00"));
    QCOMPARE(o.labels.value("latva"), QStringLiteral("250.00"));
    QCOMPARE(o.labels.value("lattc"), QStringLiteral("1500.00"));
    QVERIFY(o.messages.isEmpty());
    QCOMPARE(e.total_ht, 0.0);
    QCOMPARE(e.total_tva, 0.0);
    QCOMPARE(e.total_ttc, 0.0);

    // The VAT found as the total: the label shows what the search returned.
    e = etat_de_lignes({}, propre);
    // The assignment replaced the whole state, observer included, so it has to be attached again.
    e.observateur = &o;
    cherche_champs_document(e, totaux_donnes(100, 0, 120, 120));
    QCOMPARE(o.labels.value("latva"), QStringLiteral("120.00"));
    // The first run left 73282932000074 here; an empty text shows the label is written even when
    // nothing is found.
    QCOMPARE(o.labels.value("lasiret"), QString());
    // The label kept the 120.00 found; the field holds the corrected 120 - 100 = 20.00.
    QCOMPARE(champs::centimes(e.ltva), 2000);
}

void tst_recherche_champs::controles_des_totaux_data()
{
    // The first four columns are what the searches return, "page" is the raw text in which the
    // cross-checks look for written amounts, and the last three are the fields expected
    // afterwards.
    QTest::addColumn<double>("ht1");
    QTest::addColumn<double>("ht2");
    QTest::addColumn<double>("tva");
    QTest::addColumn<double>("ttc");
    QTest::addColumn<QString>("page");
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("tva_attendue");
    QTest::addColumn<double>("ttc_attendu");

    QTest::newRow("consistent totals") << 1250.0 << 0.0 << 250.0 << 1500.0
                                       << "TOTAL HT 1 250.00 TVA 250.00 TOTAL TTC 1 500.00" << 1250.0 << 250.0
                                       << 1500.0;
    // 120 - 20 leaves 100, not 200: the second amount is the HT found again.
    QTest::newRow("other taxes equal to the HT counted once")
        << 100.0 << 100.0 << 20.0 << 120.0 << "HT 100.00 TVA 20.00 TTC 120.00" << 100.0 << 20.0 << 120.0;
    // 100 + 10 + 22 = 132, so the second amount is a real tax and joins the HT.
    QTest::newRow("other taxes added to the HT")
        << 100.0 << 10.0 << 22.0 << 132.0 << "100.00 10.00 22.00 132.00" << 110.0 << 22.0 << 132.0;
    QTest::newRow("VAT taken as the TTC") << 100.0 << 0.0 << 120.0 << 120.0 << "" << 100.0 << 20.0 << 120.0;
    QTest::newRow("VAT taken as the HT") << 100.0 << 0.0 << 100.0 << 120.0 << "" << 100.0 << 20.0 << 120.0;
    // The gap of 20 is below 24 % of the HT, so it is taken as the VAT without any text to support
    // it. A gap of 50 needs more: the next two rows differ only in whether 100.00, 50.00 and
    // 150.00 are written.
    QTest::newRow("no VAT found, within 24 %") << 100.0 << 0.0 << 0.0 << 120.0 << "" << 100.0 << 20.0 << 120.0;
    QTest::newRow("no VAT found, beyond 24 %, not written")
        << 100.0 << 0.0 << 0.0 << 150.0 << "" << 100.0 << 0.0 << 150.0;
    QTest::newRow("no VAT found, beyond 24 %, all written")
        << 100.0 << 0.0 << 0.0 << 150.0 << "TOTAL HT 100.00 TVA 50.00 TOTAL TTC 150.00" << 100.0 << 50.0
        << 150.0;
    QTest::newRow("HT missing, VAT at 8.5 %")
        << 0.0 << 0.0 << 8.5 << 108.5 << "TVA 8.50 HT 100.00" << 100.0 << 8.5 << 108.5;
    // 100 x 1.085 = 108.50 is on the page, which shows that the 100.00 found was the HT.
    QTest::newRow("HT found as the TTC, 8.5 % written")
        << 0.0 << 0.0 << 0.0 << 100.0 << "TOTAL 108.50" << 100.0 << 8.5 << 108.5;
    QTest::newRow("DONT TVA keeps the computed HT")
        << 0.0 << 0.0 << 20.0 << 120.0 << "TOTAL TTC 120.00 DONT TVA 20.00" << 100.0 << 20.0 << 120.0;
    // Same amounts as the row above, but neither 100.00 nor 120.00 is written and DONT TVA is
    // absent: the computed HT stays and the TTC is dropped.
    QTest::newRow("computed HT and TTC not written")
        << 0.0 << 0.0 << 20.0 << 120.0 << "TVA 20.00" << 100.0 << 20.0 << 0.0;
    QTest::newRow("VAT not applicable") << 0.0 << 0.0 << 0.0 << 500.0 << "TOTAL 500.00 TVA NON APPLICABLE"
                                        << 500.0 << 0.0 << 500.0;
    QTest::newRow("no VAT word on the page") << 0.0 << 0.0 << 0.0 << 80.0 << "TOTAL A REGLER 80.00" << 80.0
                                             << 0.0 << 80.0;
    QTest::newRow("HT written before the total") << 0.0 << 0.0 << 0.0 << 80.0 << "MONTANT HT 80.00 TAXE"
                                                 << 80.0 << 0.0 << 80.0;
    // Compare with the two rows above: with a VAT word on the page and no HT before the amount,
    // the HT is left at 0 instead of copying the total.
    QTest::newRow("VAT words, no HT evidence") << 0.0 << 0.0 << 0.0 << 80.0 << "TOTAL 80.00 TVA" << 0.0 << 0.0
                                               << 80.0;
    // 10 + 50 does make 60, yet a VAT larger than its HT is rejected; only the TTC survives.
    QTest::newRow("VAT above the HT clears both") << 10.0 << 0.0 << 50.0 << 60.0 << "" << 0.0 << 0.0 << 60.0;
    // A gap of 0.05 is taken as a misreading, and the HT is raised to the TTC. In the next row the
    // same gap on a total of 10 is kept as a VAT of 0.05.
    QTest::newRow("HT and TTC within 0.10, both written")
        << 99.95 << 0.0 << 0.0 << 100.0 << "99.95 100.00" << 100.0 << 0.0 << 100.0;
    QTest::newRow("HT and TTC within 0.10, total of 10")
        << 9.95 << 0.0 << 0.0 << 10.0 << "9.95 10.00" << 9.95 << 0.05 << 10.0;
    // When HT and TTC are equal, the page decides: 100 + 20 = 120 written makes 100 the HT; 100 -
    // 20 = 80 written, in the next row, makes it the TTC; with neither, in the third, the VAT is
    // dropped.
    QTest::newRow("HT taken as the TTC") << 100.0 << 0.0 << 20.0 << 100.0 << "HT 100.00 TVA 20.00 TTC 120.00"
                                         << 100.0 << 20.0 << 120.0;
    QTest::newRow("VAT included in the amount found")
        << 100.0 << 0.0 << 20.0 << 100.0 << "100.00 DONT 20.00 SOIT 80.00" << 80.0 << 20.0 << 100.0;
    QTest::newRow("HT equal to TTC, VAT not confirmed")
        << 100.0 << 0.0 << 20.0 << 100.0 << "TOTAL 100.00 ACOMPTE 20.00" << 100.0 << 0.0 << 100.0;
    QTest::newRow("only a VAT found makes no total") << 0.0 << 0.0 << 20.0 << 0.0 << "TVA 20.00" << 0.0 << 0.0
                                                     << 0.0;
    // The 100 found as VAT and the 8.50 found as TTC each belong one field earlier; their sum,
    // 108.50, is on the page and confirms it.
    QTest::newRow("amounts one place off at 8.5 %")
        << 0.0 << 0.0 << 100.0 << 8.5 << "100.00 8.50 108.50" << 100.0 << 8.5 << 108.5;
    // The characters 13.0 do occur in 113.00, so an amount has to be matched as a whole number.
    // Here the VAT of 13 is not confirmed and goes.
    QTest::newRow("13.0 is not read inside 113.00")
        << 0.0 << 0.0 << 13.0 << 113.0 << "TOTAL TTC 113.00" << 113.0 << 0.0 << 113.0;
    QTest::newRow("TTC missing, VAT at 8.5 % far in the page")
        << 100.0 << 0.0 << 0.0 << 0.0 << "SOCIETE DUPONT AVENUE DES CHAMPS PARIS TOTAL HT 100.00 TVA 8.50"
        << 100.0 << 8.5 << 0.0;
    // The same 8.5 % amount as in the row above, but the words beside it say the tax is not
    // collected, so it must not become the VAT.
    QTest::newRow("TTC missing, 8.5 % near NON PERCU")
        << 100.0 << 0.0 << 0.0 << 0.0 << "SOCIETE DUPONT AVENUE DES CHAMPS PARIS TVA NON PERCUE 8.50 TOTAL 100.00"
        << 100.0 << 0.0 << 0.0;
    // The sum of 120.00 is not written, so the VAT is given up and the TTC takes the HT. The next
    // row has the sum on the page and keeps all three.
    QTest::newRow("TTC missing, HT written") << 100.0 << 0.0 << 20.0 << 0.0 << "HT 100.00" << 100.0 << 0.0
                                             << 100.0;
    QTest::newRow("TTC missing, sum written") << 100.0 << 0.0 << 20.0 << 0.0 << "TOTAL 120.00" << 100.0 << 20.0
                                              << 120.0;
    // 90 + 20 is not 120, while 120 - 20 = 100 is written: the HT is the amount to replace.
    QTest::newRow("inconsistent triple, HT recomputed")
        << 90.0 << 0.0 << 20.0 << 120.0 << "HT 100.00 TVA 20.00 TTC 120.00" << 100.0 << 20.0 << 120.0;
    // The TTC found equals 100 + 10, the HT with its other taxes, so the real one is 110 + 22 =
    // 132.
    QTest::newRow("HT found as the TTC with other taxes: TTC from the parts")
        << 100.0 << 10.0 << 22.0 << 110.0 << "" << 110.0 << 22.0 << 132.0;
    QTest::newRow("HT missing, the TTC found was the HT")
        << 0.0 << 0.0 << 20.0 << 100.0 << "TVA 20.00 TOTAL 100.00 NET 120.00" << 100.0 << 20.0 << 120.0;
    // Without 108.50 on the page only the HT is recovered; VAT and TTC are cleared.
    QTest::newRow("amounts one place off, their total not written")
        << 0.0 << 0.0 << 100.0 << 8.5 << "100.00 8.50" << 100.0 << 0.0 << 0.0;
    // 8.5 % of 100.20 is 8.517, or 8.52 once rounded. The page gives a total one cent higher, and
    // the written total wins: 108.73 - 100.20 = 8.53.
    QTest::newRow("HT found as the TTC, 8.5 % written a cent up")
        << 0.0 << 0.0 << 0.0 << 100.2 << "TOTAL 108.73" << 100.2 << 8.53 << 108.73;
    QTest::newRow("inconsistent triple, VAT written a cent down")
        << 90.0 << 0.0 << 20.01 << 120.0 << "HT 99.99 TVA 20.00 TTC 120.00" << 99.99 << 20.01 << 120.0;
    // 120 - 20.01 = 99.99 is accepted although the page has 99.98 and 20.00, each a cent away. The
    // computed amounts are kept, not the written ones.
    QTest::newRow("inconsistent triple, VAT and HT written a cent down")
        << 90.0 << 0.0 << 20.01 << 120.0 << "HT 99.98 TVA 20.00 TTC 120.00" << 99.99 << 20.01 << 120.0;
    // 108.50 / 1.085 = 100.00, and both parts are written.
    QTest::newRow("only the TTC found, HT and VAT at 8.5 % written")
        << 0.0 << 0.0 << 0.0 << 108.5 << "TOTAL 108.50 HT 100.00 TVA 8.50" << 100.0 << 8.5 << 108.5;
    QTest::newRow("negative amounts") << -50.0 << -5.0 << -5.0 << -55.0 << "" << 0.0 << 0.0 << 0.0;
    QTest::newRow("nothing found") << 0.0 << 0.0 << 0.0 << 0.0 << "" << 0.0 << 0.0 << 0.0;
    QTest::newRow("amounts in fractions of a cent")
        << 100.004 << 0.0 << 20.001 << 120.004 << "" << 100.0 << 20.0 << 120.0;
}

void tst_recherche_champs::controles_des_totaux()
{
    QFETCH(double, ht1);
    QFETCH(double, ht2);
    QFETCH(double, tva);
    QFETCH(double, ttc);
    QFETCH(QString, page);
    QFETCH(double, ht);
    QFETCH(double, tva_attendue);
    QFETCH(double, ttc_attendu);
    // No search lines at all: the amounts come from the given searches, and the page text serves
    // the cross-checks alone.
    etat_recherche e = etat_de_lignes({});
    e.texte_total_du_scan = page;
    cherche_champs_document(e, totaux_donnes(ht1, ht2, tva, ttc));
    QCOMPARE(champs::centimes(e.lht), champs::centimes(ht));
    QCOMPARE(champs::centimes(e.ltva), champs::centimes(tva_attendue));
    QCOMPARE(champs::centimes(e.lttc), champs::centimes(ttc_attendu));
    // What the page analysis stores is already in cents.
    QCOMPARE(e.lht, champs::centimes(e.lht) / 100.0);
    // QCOMPARE allows doubles only a tiny relative difference, so an amount left at 20.001 would
    // fail here although it passes the comparison in cents.
    QCOMPARE(e.ltva, champs::centimes(e.ltva) / 100.0);
    QCOMPARE(e.lttc, champs::centimes(e.lttc) / 100.0);
    // lht1 keeps the HT as the search returned it, negatives raised to 0: in the first
    // inconsistent triple it stays 90 while lht becomes 100.
    QCOMPARE(champs::centimes(e.lht1), champs::centimes(qMax(0.0, ht1)));
}

void tst_recherche_champs::recherche_en_echec_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("HT") << type_total_ht << "Erreur HT1";
    QTest::newRow("other taxes") << type_autres_taxes << "Erreur HT2";
    QTest::newRow("VAT") << type_total_tva << "Erreur TVA";
    QTest::newRow("TTC") << type_total_ttc << "Erreur TTC";
}

// A failing totals search leaves its amount at 0, shows its message in the
// interactive window, and the run goes on.
void tst_recherche_champs::recherche_en_echec()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    etat_recherche e = etat_de_lignes(facture, propre);
    observateur_test o;
    e.observateur = &o;
    recherches_champs r;
    // Only the chosen type throws; the others go to the real search, so what follows shows the
    // effect of one failure.
    r.total = [type](const etat_recherche &etat, int t, double lht) {
        if (t == type)
            throw std::runtime_error("panne");
        return cherche_total(etat, t, lht);
    };
    cherche_champs_document(e, r);
    QCOMPARE(o.messages, QStringList{message});
    QCOMPARE(e.lfacture, QStringLiteral("20240153"));
    QCOMPARE(e.ldate, QStringLiteral("05/11/2017"));
    if (type == type_total_tva) {
        // The cross-checks put the VAT back from the totals written on the page.
        QCOMPARE(champs::centimes(e.lht), 125000);
        QCOMPARE(champs::centimes(e.ltva), 25000);
        QCOMPARE(champs::centimes(e.lttc), 150000);
        // The label was written before the cross-checks and still shows the amount left by the
        // failure.
        QCOMPARE(o.labels.value("latva"), QStringLiteral("0.00"));
    }
    if (type == type_total_ttc)
        QCOMPARE(o.labels.value("lattc"), QStringLiteral("0.00"));
}

// The background window says nothing; the identifier keeps what it held, the
// number and date stay empty.
void tst_recherche_champs::recherche_en_echec_silencieuse()
{
    for (bool fond : {false, true}) {
        etat_recherche e = etat_de_lignes(facture, propre, fond);
        observateur_test o;
        e.observateur = &o;
        // None of these old values is on the page, so what each field holds after the run tells
        // whether it was kept, replaced or emptied.
        e.lsiret = QStringLiteral("ANCIEN");
        e.lsiret2 = QStringLiteral("44306184100047");
        e.lfacture = QStringLiteral("999");
        e.ldate = QStringLiteral("01/01/2017");
        recherches_champs r;
        // The return type is spelled out because a lambda that only throws would be deduced as
        // void.
        r.siret = [](const etat_recherche &) -> QString { throw std::runtime_error("panne"); };
        r.numero = [](const etat_recherche &) -> QString { throw std::bad_alloc(); };
        // An int does not derive from std::exception, so a handler for that class alone would let
        // it through and end the test.
        r.date = [](const etat_recherche &) -> QString { throw 1; };
        r.total = [fond](const etat_recherche &etat, int t, double lht) {
            // The totals fail only in the background window: in the interactive one such a failure
            // shows a message, and this test expects none in either.
            if (fond && t == type_total_tva)
                throw std::runtime_error("panne");
            return cherche_total(etat, t, lht);
        };
        cherche_champs_document(e, r);
        QVERIFY(o.messages.isEmpty());
        QCOMPARE(e.lsiret2, QStringLiteral("44306184100047"));
        // ANCIEN is gone: the identifier kept is the one in lsiret2, and lsiret is expected to
        // match it.
        QCOMPARE(e.lsiret, QStringLiteral("44306184100047"));
        QCOMPARE(e.lfacture, QString());
        QCOMPARE(e.ldate, QString());
        QCOMPARE(champs::centimes(e.lttc), 150000);
    }
}

void tst_recherche_champs::page_abimee_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::newRow("no line") << QStringList{};
    QTest::newRow("only digits") << QStringList{"20|E|" + QString(120, u'3'), "200|B|" + QString(120, u'8')};
    QTest::newRow("only blanks") << QStringList{"20|E|" + QString(120, u' '), "200|B|" + QString(120, u' ')};
    // Lines that exist but hold only a blank, with a label followed by blanks between them.
    QTest::newRow("a hyphen made a blank") << QStringList{"20|E| ", "200|B|TOTAL TTC  ", "205|B| "};
    // Several points make this no readable amount, so the totals must stay at 0 instead of taking
    // part of it.
    QTest::newRow("an amount with thousands points, no label") << QStringList{"200|B|1.234.567.89"};
    QTest::newRow("a rate, no label") << QStringList{"200|B|12.5%"};
    QTest::newRow("a line of 2000 characters")
        << QStringList{"20|E|" + QString(2000, u'A'), "200|B|" + QString(2000, u'9')};
    QTest::newRow("labels with nothing after them")
        << QStringList{"20|E|SIRET", "25|E|FACTURE N", "30|E|DATE", "200|B|TOTAL HT", "205|B|TVA",
                       "210|B|TOTAL TTC"};
    QStringList beaucoup;
    for (int i = 0; i < 400; ++i)
        beaucoup << QStringLiteral("%1|B|%2 %3 / . - %4").arg(i % 290).arg(i).arg(i * 7).arg(i % 10);
    QTest::newRow("400 lines") << beaucoup;
}

// Bad pages give empty and zero fields, quickly and without reading past
// the search lines.
void tst_recherche_champs::page_abimee()
{
    QFETCH(QStringList, lignes);
    // The count is made to disagree with the lines: negative, zero or far too large. With the
    // largest int, a loop testing i <= count would never end unless the count is bounded first.
    for (int nbre : {-1, 0, 1, 5000, std::numeric_limits<int>::max()}) {
        etat_recherche e = etat_de_lignes(lignes, propre);
        // 1 marks the turn that keeps the real count set by etat_de_lignes.
        if (nbre != 1)
            e.nbre_lignes_recherche = nbre;
        cherche_champs_document(e);
        QCOMPARE(e.lsiret, QString());
        QCOMPARE(e.lfacture, QString());
        QCOMPARE(e.ldate, QString());
        // Against 0.0 the tolerance of QCOMPARE disappears, so even a tiny leftover amount fails.
        QCOMPARE(e.lht, 0.0);
        QCOMPARE(e.ltva, 0.0);
        QCOMPARE(e.lttc, 0.0);
    }
}

// No application object is created: the tests use only strings and the search state. One needing
// an event loop or the application's folder would require another main.
QTEST_APPLESS_MAIN(tst_recherche_champs)
#include "tst_recherche_champs.moc"
