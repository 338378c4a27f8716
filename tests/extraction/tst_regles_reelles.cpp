// The rules that run after the field searches, on whole pages placed by hand
// (no recognition): the supplier identifier in the legal mentions and in the
// intra-community VAT number, the credit note's own number beside the number
// of the invoice it refers to; and what they leave alone (a field the
// searches read, a page without identifier or number).
#include "analyseur_page.h"
#include "page_fixture.h"
#include "regles_reelles.h"
#include "sources_analyse.h"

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
                  "40, 115: DEMO CONSEIL SAS", "45, 115: 9 allée des Tanneurs", "50, 115: 21000 Dijon",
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
    QString ldate;
    QString ref_document;
};

lecture lit(const QStringList &lignes, const QString &siren = siren_dossier, const QStringList &sirens = {})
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
    a.sirens_societe = sirens;
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    return {r.ligne.REF_fournisseur, a.lfacture, r.avoir, a.lttc, a.ldate, r.ligne.REF_document};
}

// An invoice to another company than the dossier's (the dossier's company
// is not on the page), in one of several layouts: the seller's letterhead
// (top left, or centred), the title and references (under the letterhead,
// at the top right, or on a line of their own), totals labelled on their
// left or above their figures; the addressee's lines given stand on the
// right, the legal mentions given in the footer.
struct modele_tiers {
    const char *nom;
    QStringList lignes;
    QString sous_l_en_tete;  // where a line of the letterhead's own goes ("y, x: ")
};

const QVector<modele_tiers> &modeles_tiers()
{
    static const QVector<modele_tiers> m{
        {"letterhead left, title under it",
         {"15, 15, 4: GARAGE DES ACACIAS", "22, 15: 14 route de Vienne", "27, 15: 38200 Vienne",
          "75, 15, 4: FACTURE N° G-5521", "82, 15: Date : 03/06/2024", "150, 15: Désignation",
          "150, 150: Montant HT", "160, 15: Vidange et filtres", "160, 150: 180,00", "200, 130: Total HT",
          "200, 180: 180,00", "207, 130: TVA 20 %", "207, 180: 36,00", "214, 130: Total TTC", "214, 180: 216,00"},
         "32, 15: "},
        {"letterhead left, title at the top right",
         {"12, 15, 4: IMPRIMERIE LEBRUN", "19, 15: 31 boulevard Gambetta", "24, 15: 59000 Lille",
          "12, 150, 4: FACTURE", "19, 150: Le 21/02/2024", "24, 150: N° F-0912", "140, 15: Article",
          "140, 120: Qté", "140, 160: Total HT", "148, 15: Affiches A2", "148, 120: 200", "148, 160: 400,00",
          "200, 60: Total HT", "200, 105: TVA 5,5 %", "200, 150: Total TTC", "206, 60: 400,00", "206, 105: 22,00",
          "206, 150: 422,00"},
         "29, 15: "},
        {"letterhead centred, references on a line of their own",
         {"12, 80, 4: CABINET VERNE", "19, 80: 6 cours Lafayette", "24, 80: 69003 Lyon",
          "135, 15, 4: FACTURE", "135, 70: n° 2024/077", "135, 120: du 15/10/2024", "150, 15: Prestation",
          "150, 160: Montant", "158, 15: Conseil juridique, octobre", "158, 160: 600,00", "196, 120: Montant HT",
          "196, 178: 600,00", "202, 120: TVA 10 %", "202, 178: 60,00", "208, 120: Net à payer",
          "208, 178: 660,00"},
         "29, 80: "},
    };
    return m;
}

QStringList facture_a_un_tiers(const QStringList &client, const QStringList &pied, int modele = 0)
{
    return modeles_tiers()[modele].lignes + client + pied;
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
    void vendeur_par_la_structure_data();
    void vendeur_par_la_structure();
    void identifiants_de_la_societe();
    void numero_imprime_data();
    void numero_imprime();
    void date_du_document_data();
    void date_du_document();
    void totaux_scannes_data();
    void totaux_scannes();
    void morceaux_et_positions();
};

void tst_regles_reelles::mentions_legales_data()
{
    // Where the page prints no other identifier, the identifier search
    // returns the dossier's own, printed in the customer's address: the
    // company's own identifier is never the seller of a purchase, and the
    // customer's is never taken instead.
    const QString propre;
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("SIREN before R.C.S. and its city")
        << facture({"280, 40, 2: SAS au capital de 5 000 € - 261 973 069 R.C.S. LYON - APE 4762Z"}) << "261973069";
    QTest::newRow("register letter before the SIREN, before RCS")
        << facture({"280, 50, 2: B 140 260 662 RCS Lyon"}) << "140260662";
    QTest::newRow("RCS, city, letter, SIREN")
        << facture({"280, 45, 2: SARL au capital de 8 000 euros RCS Grenoble B 175 006 691"}) << "175006691";
    QTest::newRow("cut across two lines after the letter")
        << facture({"276, 40, 2: Société par actions simplifiée - RCS Rennes B",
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

void tst_regles_reelles::vendeur_par_la_structure_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");
    const QStringList adresse{"95, 120: ATELIERS BERTIN SARL", "102, 120: 8 avenue Carnot", "105, 120: 21000 Dijon",
                              "111, 120: France"};
    const QStringList mentions{"280, 30, 2: SARL au capital de 8 000 euros. RCS Nantes 938 817 384. Siret 938 817 384 90607. NAF 4332A"};
    // The addressee's identifiers closing its block, in either order and
    // under either label.
    const QStringList sous_l_adresse[] = {
        {"118, 120: SIRET : 72055729701232", "123, 120: TVA : FR34720557297"},
        {"118, 120: N° TVA : FR34720557297", "123, 120: SIRET : 72055729701232"},
        {"118, 120: SIRET 720 557 297 01232 - TVA FR34720557297"},
    };
    for (int k = 0; k < modeles_tiers().size(); ++k) {
        const auto ligne = [k](const char *cas) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1 (%2)").arg(QLatin1String(cas),
                                                                           QLatin1String(modeles_tiers()[k].nom))));
        };
        const QString entete = modeles_tiers()[k].sous_l_en_tete;
        // The addressee's identifiers close its block below the window; the
        // identifier search reads them first.
        ligne("addressee's identifiers below the window, seller's in the footer")
            << facture_a_un_tiers(adresse + sous_l_adresse[k], mentions, k) << "93881738490607";
        ligne("addressee's identifiers in the window")
            << facture_a_un_tiers({"45, 120: ATELIERS BERTIN SARL", "51, 120: 21000 Dijon",
                                   "57, 120: SIRET : 72055729701232"},
                                  mentions, k)
            << "93881738490607";
        ligne("customer's labelled SIRET, seller's in the footer")
            << facture_a_un_tiers(adresse + QStringList{"118, 120: Votre SIRET : 72055729701232"}, mentions, k)
            << "93881738490607";
        // Evidence, not a veto: the one identifier the page prints stays,
        // even in the customer's block, as long as it is not the dossier's
        // own.
        ligne("single identifier, in the customer's block")
            << facture_a_un_tiers(adresse + QStringList{"118, 120: SIRET : 72055729701232"}, {}, k)
            << "72055729701232";
        ligne("single identifier, labelled as the customer's")
            << facture_a_un_tiers(adresse + QStringList{"118, 120: N° TVA client : FR34720557297"},
                                  {"280, 30, 2: SIRET client 720 557 297 01232"}, k)
            << "72055729701232";
        ligne("seller's SIRET in the letterhead stays")
            << facture_a_un_tiers(QStringList{entete + "SIRET 942 151 069 07026"} + adresse
                                      + QStringList{"118, 120: SIRET : 72055729701232"},
                                  {}, k)
            << "94215106907026";
    }
}

// The seller is told from the other parties by where they stand and what
// labels them: the letterhead and the legal mentions are the seller's, the
// addressee's block and the customer's labelled identifiers are not.
void tst_regles_reelles::vendeur_par_la_structure()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    QCOMPARE(lit(lignes, QString()).lsiret, attendu);
}

// The company row's SIRET and VAT number are the company's own as well as
// its SIREN: printed as the customer's, they are never the seller.
void tst_regles_reelles::identifiants_de_la_societe()
{
    const QStringList adresse{"45, 120: DEMO CONSEIL SAS", "51, 120: 21000 Dijon"};
    // Known only by its VAT number: the footer's register names the seller.
    const QStringList l = facture_a_un_tiers(adresse + QStringList{"57, 120: SIRET : 42364328760095"},
                                             {"280, 30, 2: SARL au capital de 8 000 euros. RCS Nantes 938 817 384"});
    QCOMPARE(lit(l, QString(), {QStringLiteral("423643287")}).lsiret, QStringLiteral("938817384"));
    // Nothing but the company's own on the page: no seller.
    const QStringList seul = facture_a_un_tiers(adresse + QStringList{"57, 120: SIRET : 42364328760095"}, {});
    QCOMPARE(lit(seul, QString(), {QStringLiteral("423643287")}).lsiret, QString());
    QCOMPARE(lit(seul, QString()).lsiret, QStringLiteral("42364328760095"));
    // Its VAT number in the company row gives its SIREN.
    societe_analyse s;
    s.NUM_CEE = QStringLiteral("FR 80 423 643 287");
    s.SIRET = QStringLiteral("384 729 158 00012");
    QCOMPARE(sirens_de_societe(s), (QStringList{QStringLiteral("384729158"), QStringLiteral("423643287")}));
    QCOMPARE(sirens_de_societe(societe_analyse{}), QStringList());
}

void tst_regles_reelles::numero_imprime_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("numero");
    QTest::newRow("letters, hyphens and year") << facture({}, "FACTURE N° FA-2024-0118") << "FA-2024-0118";
    QTest::newRow("leading zeros") << facture({}, "Facture n° 000457") << "000457";
    QTest::newRow("slash") << facture({}, "N° de facture : 2024/118") << "2024/118";
    QTest::newRow("underscore and point") << facture({}, "FACTURE N° FAC_2023.0042") << "FAC_2023.0042";
    QTest::newRow("label glued to the number") << facture({}, "Facture N°F20180023") << "F20180023";
    QTest::newRow("number under its label")
        << facture({"88, 15: N° de facture", "93, 15: FV482107"}, "FACTURE") << "FV482107";
    // The same digits printed as the customer's number first: the
    // document's own label's place is taken.
    QTest::newRow("customer number with the same digits")
        << facture({"62, 15: Client n° CL-24031"}, "FACTURE N° F-24031") << "F-24031";
    QTest::newRow("digits only stay digits") << facture({}) << "24031";
    QTest::newRow("telephone elsewhere")
        << facture({"30, 15: Tél. 04 73 12 34 56"}, "FACTURE N° 0473-12") << "0473-12";
}

// The number is stored as the page prints it, letters, separators and
// leading zeros kept; never another reference's number.
void tst_regles_reelles::numero_imprime()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, numero);
    const lecture l = lit(lignes);
    QCOMPARE(l.lfacture, numero);
    QCOMPARE(l.ref_document, numero);
}

void tst_regles_reelles::date_du_document_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("date");
    auto page = [](const QString &date, const QStringList &en_plus) {
        QStringList l = facture(en_plus);
        l.removeAll(QStringLiteral("83, 15: Date : 12/03/2024"));
        if (!date.isEmpty())
            l << QStringLiteral("83, 15: ") + date;
        return l;
    };
    QTest::newRow("sept.") << page("Date : 17 sept. 2025", {}) << "17/09/2025";
    QTest::newRow("janv.") << page("Date : 3 janv. 2024", {}) << "03/01/2024";
    QTest::newRow("févr.") << page("Date : 12 févr. 2024", {}) << "12/02/2024";
    QTest::newRow("avr.") << page("Date de facture : 3 avr. 2024", {}) << "03/04/2024";
    QTest::newRow("déc.") << page("Paris, le 5 déc. 2023", {}) << "05/12/2023";
    // Day first unless the page shows otherwise.
    QTest::newRow("day first, due date within the term")
        << page("Date : 05/03/2024", {"88, 15: Échéance : 04/04/2024", "93, 15: Paiement à 30 jours"}) << "05/03/2024";
    // Month first where the due date lies the printed term after the date
    // read month first, and not after it read day first.
    QTest::newRow("month first: the term, then the due date")
        << page("Invoice Date 10/04/2019", {"88, 15: Terms: 30 days net", "93, 15: Due Date 11/03/2019"})
        << "04/10/2019";
    QTest::newRow("month first: the due date first, the term as Net")
        << page("Date 05/11/2024", {"62, 15: Due Date 06/10/2024", "88, 15: Net 30"}) << "11/05/2024";
    QTest::newRow("month first: the term in a sentence under the references")
        << page("Invoice date: 02/09/2023", {"88, 15: Due date: 03/11/2023", "93, 15: Payment within 30 days"})
        << "09/02/2023";
    QTest::newRow("the term alone shows nothing")
        << page("Date : 10/04/2019", {"88, 15: Paiement à 30 jours"}) << "10/04/2019";
    // The date a date label names, one of its separators lost in reading,
    // over another date the page prints whole.
    QTest::newRow("separator lost: under its label in a references row")
        << page(QString(), {"60, 15: N° facture", "60, 50: Date", "60, 80: Code client", "65, 15: 52107",
                            "65, 50: 08/1123", "65, 80: C2291", "90, 15: Votre commande du 02/11/23"})
        << "08/11/2023";
    QTest::newRow("separator lost: in the cell after its label")
        << page(QString(), {"62, 15: Date :", "62, 40: 2106/22", "67, 15: Livraison : 15/06/22"}) << "21/06/2022";
    QTest::newRow("separator lost: under its label, the year whole")
        << page(QString(), {"62, 15: Commande n° 8812 du 25/09/2024", "88, 15: Date de facture", "93, 15: 30/092024"})
        << "30/09/2024";
    // The date of the invoice a credit note relates to is not its own.
    QTest::newRow("associated invoice's date")
        << page("Date : 18/02/2025", {"90, 15: Date de la facture initiale : 27/01/2025"}) << "18/02/2025";
}

// The document's date: day first, abbreviated month names read, the page's
// payment term settling the order, the label's own date kept.
void tst_regles_reelles::date_du_document()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, date);
    QCOMPARE(lit(lignes).ldate, date);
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
        << "AV-2024-0031" << true;
    QTest::newRow("title alone, number under its label")
        << facture({"88, 15: Réf. facture : 8841", "93, 15: N° : 1207"}, "AVOIR") << "1207" << true;
    QTest::newRow("note de crédit")
        << facture({"90, 15: Facture d'origine n° 50211"}, "NOTE DE CRÉDIT N° 7781") << "7781" << true;
    QTest::newRow("facture d'avoir, referenced invoice on the same line")
        << facture({}, "FACTURE D'AVOIR N° 4410 sur facture n° 4398") << "4410" << true;
    QTest::newRow("apostrophes and colons read as blanks, number in words of digits")
        << facture({"62, 15: Facture d origine   FA 2024 0117", "67, 15: Numero d avoir", "67, 60: AV 2024 0031"},
                   "AVOIR")
        << "AV 2024 0031" << true;
    QTest::newRow("title, own number and referenced number in separate cells")
        << facture({"75, 90, 4: 4410 sur facture n°", "75, 150, 4: 4398"}, "FACTURE D AVOIR N°") << "4410" << true;
    QTest::newRow("own number followed by its date")
        << facture({"90, 15: Réf. facture 8841"}, "AVOIR N° 1207 14/05/2024") << "1207" << true;
    // The title lost in reading (another line stands in its place): the
    // label of the page's own number names the credit note.
    QTest::newRow("title lost: origin invoice, customer, then the own number")
        << facture({"62, 15: Facture d'origine : FA-2024-0117", "67, 15: N° client : 41187",
                    "72, 15: Numéro d'avoir : AV-2024-0031"},
                   "Pièce comptable")
        << "AV-2024-0031" << true;
    QTest::newRow("title lost: the own number first, the invoice after it")
        << facture({"62, 15: N° d'avoir : 3307", "67, 15: Votre facture : 3290"}, "Service clients") << "3307"
        << true;
    QTest::newRow("title lost: the own number under its label in a references row")
        << facture({"62, 15: Numéro d'avoir", "62, 60: Code client", "67, 15: AV7781", "67, 60: C-118",
                    "90, 15: Facture concernée : F7702"},
                   "Régularisation")
        << "AV7781" << true;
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
    QCOMPARE(m[dessous.first()].texte, QStringLiteral("9 ALLEE DES TANNEURS"));
}

QTEST_GUILESS_MAIN(tst_regles_reelles)

#include "tst_regles_reelles.moc"
