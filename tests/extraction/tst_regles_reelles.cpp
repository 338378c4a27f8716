// The rules that run after the field searches, on whole pages placed by hand
// (no recognition): the supplier identifier in the legal mentions and in the
// intra-community VAT number, the credit note's own number beside the number
// of the invoice it refers to; and what they leave alone (a field the
// searches read, a page without identifier or number).
#include "analyseur_page.h"
#include "page_fixture.h"
#include "regles_reelles.h"

#include <QTest>

using namespace fixture_page;

namespace {

// The dossier's own company, printed as the customer.
const QString siren_dossier = QStringLiteral("384729158");

// An invoice whose seller block prints no identifier: the footer lines (or
// the header lines given) carry it.
QStringList facture(const QStringList &en_plus, const QString &titre = QStringLiteral("FACTURE N° 24031"))
{
    QStringList l{"15, 15, 4: PAPETERIE DU CENTRE", "22, 15: 12 rue des Lilas", "27, 15: 63000 Clermont-Ferrand",
                  "40, 115: DEMO CONSEIL SAS", "45, 115: 4 place du Marché", "50, 115: 21000 Dijon",
                  "55, 115: SIRET : 384 729 158 00012", "75, 15, 4: " + titre, "83, 15: Date : 12/03/2024",
                  "100, 15: Désignation", "100, 120: Qté", "100, 150: P.U. HT", "100, 180: Montant HT",
                  "110, 15: Ramettes A4", "110, 120: 10", "110, 150: 12,50", "110, 180: 125,00",
                  "180, 130: Total HT", "180, 180: 125,00", "187, 130: TVA 20 %", "187, 180: 25,00",
                  "194, 130: Total TTC", "194, 180: 150,00"};
    return l + en_plus;
}

struct lecture {
    QString lsiret;
    QString lfacture;
    bool avoir = false;
    double lttc = 0;
};

lecture lit(const QStringList &lignes, const QString &siren = siren_dossier)
{
    page_texte p;
    QString erreur;
    if (!p.depuis(lignes, &erreur))
        qFatal("%s", qPrintable(erreur));
    analyseur_page a;
    a.options.fond = true;
    a.options.corps = false;
    a.page.Resolution_PPP = 300;
    a.siren_societe = siren;
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    return {r.ligne.REF_fournisseur, a.lfacture, r.avoir, a.lttc};
}

}  // namespace

class tst_regles_reelles : public QObject {
    Q_OBJECT

private slots:
    void mentions_legales_data();
    void mentions_legales();
    void identifiant_lu_par_les_recherches_garde();
    void avoirs_data();
    void avoirs();
    void totaux_scannes_data();
    void totaux_scannes();
    void morceaux_et_positions();
};

void tst_regles_reelles::mentions_legales_data()
{
    // Where the page prints no other identifier, the identifier search
    // returns the dossier's own (a document the company issued carries it):
    // the rules leave that as it is, and never take the customer's instead.
    const QString propre = siren_dossier + QStringLiteral("00012");
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("SIREN before R.C.S. and its city")
        << facture({"280, 40, 2: SAS au capital de 5 000 € - 261 973 069 R.C.S. LYON - APE 4762Z"}) << "261973069";
    QTest::newRow("register letter before the SIREN, before RCS")
        << facture({"280, 50, 2: B 140 260 662 RCS Lyon"}) << "140260662";
    QTest::newRow("RCS, city, letter, SIREN")
        << facture({"280, 45, 2: SARL au capital de 8 000 euros RCS Nanterre B 175 006 691"}) << "175006691";
    QTest::newRow("cut across two lines after the letter")
        << facture({"276, 40, 2: Société par actions simplifiée - RCS Nanterre B",
                    "280, 40, 2: 337 384 804 - Code NAF 6201Z"})
        << "337384804";
    QTest::newRow("cut across two lines before the register")
        << facture({"276, 40, 2: SARL au capital de 1 000 € - 242 995 371", "280, 40, 2: R.C.S. Lille Métropole"})
        << "242995371";
    QTest::newRow("the dossier's own identifier in the footer is passed over")
        << facture({"276, 40, 2: RCS Dijon B 384 729 158", "280, 40, 2: RCS Lyon B 362 096 638"}) << "362096638";
    QTest::newRow("register letter glued to the SIREN")
        << facture({"280, 50, 2: RCS Lyon B362096638 - APE 5610A"}) << "362096638";
    QTest::newRow("VAT number with hyphens")
        << facture({"280, 50, 2: VAT FR-43-301724977"}) << "301724977";
    QTest::newRow("registered in words")
        << facture({"280, 30, 2: Société immatriculée au RCS de Lyon sous le n° 764 656 492"}) << "764656492";
    QTest::newRow("SIREN glued, RCS after")
        << facture({"282, 60, 2: 550047120 RCS Paris"}) << "550047120";
    QTest::newRow("register mention in the seller block")
        << facture({"32, 15: RCS Bordeaux B 713 013 910"}) << "713013910";
    QTest::newRow("VAT number with blanks")
        << facture({"280, 50, 2: N° TVA intracommunautaire : FR 06 832 294 821"}) << "832294821";
    QTest::newRow("VAT number glued")
        << facture({"280, 50, 2: TVA FR43301724977 - Merci de votre confiance"}) << "301724977";
    QTest::newRow("VAT key wrong")
        << facture({"280, 50, 2: N° TVA intracommunautaire : FR 44 301 724 977"}) << propre;
    QTest::newRow("VAT SIREN failing its check")
        << facture({"280, 50, 2: N° TVA intracommunautaire : FR 43 301 724 978"}) << propre;
    QTest::newRow("customer's VAT number only")
        << facture({"60, 115: N° TVA client : FR 95 764 656 492"}) << propre;
    QTest::newRow("dossier's VAT number only")
        << facture({"280, 50, 2: TVA intracommunautaire FR 06 384 729 158"}) << propre;
    QTest::newRow("customer's block headed by its label")
        << facture({"35, 115: Client :", "60, 115: TVA FR 21 362 096 638"}) << propre;
    QTest::newRow("register mention wins over the VAT number")
        << facture({"276, 40, 2: RCS Lyon B 362 096 638", "280, 40, 2: TVA intracommunautaire FR 67 409 170 818"})
        << "362096638";
    QTest::newRow("customer's VAT, then the seller's in the footer")
        << facture({"60, 115: TVA client : FR 95 764 656 492", "280, 50, 2: TVA intracom. FR 42 178 598 835"})
        << "178598835";
    QTest::newRow("capital in digits before the register")
        << facture({"280, 30, 2: SA au capital de 150 000 000 € - RCS Paris"}) << propre;
    QTest::newRow("phone, IBAN and a date only")
        << facture({"276, 30, 2: Tél. 04 73 12 34 56 - IBAN FR76 3000 6000 0112 3456 7890 189",
                    "280, 30, 2: Échéance le 12/04/2024 - RCS en cours"})
        << propre;
    QTest::newRow("no identifier but the dossier's") << facture({}) << propre;
    QStringList sans_client = facture({"276, 30, 2: Tél. 04 73 12 34 56 - IBAN FR76 3000 6000 0112 3456 7890 189"});
    sans_client.removeAll("55, 115: SIRET : 384 729 158 00012");
    QTest::newRow("no identifier at all") << sans_client << "";
}

// The legal mentions and VAT number give the supplier's identifier where the
// searches found none, never the dossier's or the customer's.
void tst_regles_reelles::mentions_legales()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    QCOMPARE(lit(lignes).lsiret, attendu);
}

// What the identifier search reads stands: a SIRET in the seller block is
// kept even when the footer prints another register number.
void tst_regles_reelles::identifiant_lu_par_les_recherches_garde()
{
    QStringList l = facture({"280, 40, 2: RCS Lyon B 362 096 638"});
    l << "32, 15: SIRET : 526 018 155 90833";
    QCOMPARE(lit(l).lsiret, QStringLiteral("52601815590833"));
}

void tst_regles_reelles::avoirs_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("avoir");

    QTest::newRow("own number on the title, invoice below")
        << facture({"90, 15: Sur facture n° 59980 du 12/12/2023"}, "AVOIR N° 60012") << "60012" << true;
    QTest::newRow("origin invoice before the own number")
        << facture({"62, 15: Facture d'origine : 2024-0117", "67, 15: Numéro d'avoir : AV-2024-0031"}, "AVOIR")
        << "20240031" << true;
    QTest::newRow("title alone, number under its label")
        << facture({"88, 15: Réf. facture : 8841", "93, 15: N° : 1207"}, "AVOIR") << "1207" << true;
    QTest::newRow("note de crédit")
        << facture({"90, 15: Facture d'origine n° 50211"}, "NOTE DE CRÉDIT N° 7781") << "7781" << true;
    QTest::newRow("facture d'avoir, referenced invoice on the same line")
        << facture({}, "FACTURE D'AVOIR N° 4410 sur facture n° 4398") << "4410" << true;
    QTest::newRow("apostrophes and colons read as blanks, number in words of digits")
        << facture({"62, 15: Facture d origine   FA 2024 0117", "67, 15: Numero d avoir", "67, 60: AV 2024 0031"},
                   "AVOIR")
        << "20240031" << true;
    QTest::newRow("title, own number and referenced number in separate cells")
        << facture({"75, 90, 4: 4410 sur facture n°", "75, 150, 4: 4398"}, "FACTURE D AVOIR N°") << "4410" << true;
    QTest::newRow("own number followed by its date")
        << facture({"90, 15: Réf. facture 8841"}, "AVOIR N° 1207 14/05/2024") << "1207" << true;
    QTest::newRow("title lost, the own number's label names the credit note")
        << facture({"62, 15: Facture d'origine : FA-2024-0117", "67, 15: N° client : 41187",
                    "72, 15: Numéro d'avoir : AV-2024-0031"},
                   "Retour de marchandise")
        << "20240031" << true;
    QTest::newRow("English credit note")
        << facture({"90, 15: Original invoice: 8790"}, "CREDIT NOTE No. 8812") << "8812" << true;
    QTest::newRow("only the referenced invoice's number")
        << facture({"90, 15: Facture d'origine n° 59980"}, "AVOIR") << "" << true;
    QTest::newRow("an invoice citing an earlier invoice is no credit note")
        << facture({"90, 15: Annule et remplace la facture n° 24002"}) << "24031" << false;
    QTest::newRow("avoir net à payer is no title") << facture({}, "AVOIR NET A PAYER") << "" << false;
}

// On a page titled as a credit note the number is the credit note's own.
void tst_regles_reelles::avoirs()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, numero);
    QFETCH(bool, avoir);
    const lecture l = lit(lignes);
    QCOMPARE(l.lfacture, numero);
    QCOMPARE(l.avoir, avoir);
    QCOMPARE(l.lttc, avoir ? -150.0 : 150.0);
}

void tst_regles_reelles::totaux_scannes_data()
{
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("tva");
    QTest::addColumn<double>("ttc");
    QTest::addColumn<double>("ht_attendu");
    QTest::addColumn<double>("tva_attendue");
    QTest::newRow("digit lost, VAT above HT at 20 %") << 250.0 << 1250.0 << 1500.0 << 1250.0 << 250.0;
    QTest::newRow("credit note") << -250.0 << -1250.0 << -1500.0 << -1250.0 << -250.0;
    QTest::newRow("5.5 %") << 11.0 << 200.0 << 211.0 << 200.0 << 11.0;
    QTest::newRow("sound totals stay") << 1250.0 << 250.0 << 1500.0 << 1250.0 << 250.0;
    QTest::newRow("no rate fits") << 300.0 << 700.0 << 1000.0 << 300.0 << 700.0;
    QTest::newRow("totals that do not add up stay") << 250.0 << 1250.0 << 1400.0 << 250.0 << 1250.0;
    QTest::newRow("no HT") << 0.0 << 250.0 << 250.0 << 0.0 << 250.0;
}

// A total before tax that lost a digit in a scan, made up by the
// cross-checks into a VAT larger than itself, is put back in its place.
void tst_regles_reelles::totaux_scannes()
{
    QFETCH(double, ht);
    QFETCH(double, tva);
    QFETCH(double, ttc);
    analyseur_page a;
    a.lht = ht;
    a.ltva = tva;
    a.lttc = ttc;
    regles_totaux_scannes(a);
    QTEST(a.lht, "ht_attendu");
    QTEST(a.ltva, "tva_attendue");
    QCOMPARE(a.lttc, ttc);
}

// The cells the rules read keep their row, place and part of the page.
void tst_regles_reelles::morceaux_et_positions()
{
    page_texte p;
    QVERIFY(p.depuis(facture({"280, 40, 2: RCS Lyon B 362 096 638"})));
    analyseur_page a;
    a.page.Resolution_PPP = 300;
    a.options.corps = false;
    a.table_element = p.elements();
    a.analyse_page(false);
    const QVector<morceau_page> m = morceaux_page(a);
    QVERIFY(!m.isEmpty());
    const morceau_page &pied = m.last();
    QCOMPARE(pied.texte, QStringLiteral("RCS LYON B 362 096 638"));
    QVERIFY(qAbs(pied.y_mm - 280) <= 3);
    QVERIFY(qAbs(pied.x_debut_mm - 40) <= 1);
    QVERIFY(pied.x_fin_mm > pied.x_debut_mm + 20);
    QVERIFY(!pied.entete);
    int client = -1;
    for (int i = 0; i < m.size(); ++i)
        if (m[i].texte == QLatin1String("DEMO CONSEIL SAS"))
            client = i;
    QVERIFY(client >= 0);
    QVERIFY(qAbs(m[client].x_debut_mm - 115) <= 1);
    const QVector<int> dessous = morceaux_dessous(m, client, 8.0);
    QCOMPARE(dessous.size(), 1);
    QCOMPARE(m[dessous.first()].texte, QStringLiteral("4 PLACE DU MARCHE"));
}

QTEST_GUILESS_MAIN(tst_regles_reelles)

#include "tst_regles_reelles.moc"
