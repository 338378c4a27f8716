// Customer allocation of sales pages on real dossier files (and one server
// dossier on MariaDB when one is reachable through TALVANE_TEST_MYSQL_HOST,
// _PORT, _USER and _PASSWORD): the customer search over the chart, the own
// card's accounts, quotations, the progress window with its cancel button,
// a failing transaction rolled back and reported, read errors raised.
#include "Udatamodule1.h"
#include "Utools.h"
#include "dossier_pages.h"
#include "formprogress.h"
#include "memtable.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace pages_test;

namespace {

// Character codes of a page as (Item, item2) pairs.
using Codes = QList<QPair<int, int>>;

// The chart of most cases: generic accounts and named customers.
QString plan_de_base(Dossier& d)
{
    // F0001 carries the same name as CMARTIN, which shows that a supplier account is not picked
    // for a sales page. ABCD is contained in ABCDEFG, so the longer name has a shorter rival, and
    // the label ZZ leaves C000012345 to be found by its number.
    const QList<QPair<QString, QString>> comptes = {
        {QStringLiteral("CDIVERS"), QStringLiteral("CLIENTS DIVERS")},
        {QStringLiteral("CCPT"), QStringLiteral("CLIENT COMPTANT")},
        {QStringLiteral("CCOMPTOIR"), QStringLiteral("COMPTOIR")},
        {QStringLiteral("CDUPONT"), QStringLiteral("DUPONT SA")},  // the company itself
        {QStringLiteral("CMARTIN"), QStringLiteral("MARTIN ET FILS")},
        {QStringLiteral("CELEA"), QStringLiteral("Société Éléa")},
        {QStringLiteral("CABCDEFG"), QStringLiteral("ABCDEFG")},
        {QStringLiteral("CABCD"), QStringLiteral("ABCD")},
        {QStringLiteral("C000012345"), QStringLiteral("ZZ")},
        {QStringLiteral("CROUX"), QStringLiteral("Roux et Compagnie Ltee")},
        {QStringLiteral("F0001"), QStringLiteral("FOURNISSEUR MARTIN ET FILS")},
    };
    // Stops at the first account that cannot be written and returns its error text; an empty
    // string means the chart is complete.
    for (const auto& [c, l] : comptes) {
        const QString e = d.compte(c, l);
        if (!e.isEmpty())
            return e;
    }
    return QString();
}

} // namespace

// Each test builds its own Dossier, so accounts, cards and pages do not carry over from one row to
// the next. The usual order is: open the dossier, fill the chart, add the pages, run
// ventilation_clients_batch(), then read the columns back.
class TstVentilation : public banc_pages
{
    Q_OBJECT

public:
    TstVentilation() : banc_pages(QStringLiteral("tst_ventilation")) {}

private Q_SLOTS:
    // ---- customer search ------------------------------------------------------

    void recherche_client_data()
    {
        QTest::addColumn<QVariantMap>("page");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("compte");  // expected CPTE_TTC
        QTest::addColumn<QString>("nom");     // expected Nom_fournisseur

        // Shared by the rows whose page sits on a generic account, one of the cases where the
        // customer search runs.
        const QVariantMap divers = cols({{"CPTE_TTC", "CDIVERS"}});
        // The label is found whole in the text, and both the account and the name are written from
        // the chart. Lines of a page are separated by \r.
        QTest::newRow("nom long dans le texte") << divers << "FACTURE N 12\rMARTIN ET FILS\r3 RUE DES LILAS\r"
                                                << "CMARTIN" << "MARTIN ET FILS";
        // The zero in S0CIETE is treated as the letter O and the accents of the label are folded
        // for the comparison; the name written is still the accented one from the chart.
        QTest::newRow("nom accentué, lettres lues par l'OCR")
            << divers << "FACTURE\rS0CIETE ELEA\r" << "CELEA" << "Société Éléa";
        // A seven-letter name opening the page is not accepted; the next row has the same name
        // after another word, and there it is.
        QTest::newRow("nom court en tête de page: pas pris")
            << divers << "ABCDEFG FACTURE" << "CDIVERS" << "INCONNU";
        QTest::newRow("nom court plus loin") << divers << "FACTURE ABCDEFG" << "CABCDEFG" << "ABCDEFG";
        QTest::newRow("nom très court, précédé d'un blanc")
            << divers << "FACTURE POUR ABCD ET AUTRES" << "CABCD" << "ABCD";
        // The digits of C000012345 without its leading C are enough to find the account, and the
        // name then comes from the chart although "ZZ" is not on the page.
        QTest::newRow("numéro de compte dans le texte")
            << divers << "FACTURE\rVOTRE CODE 000012345\r" << "C000012345" << "ZZ";
        QTest::newRow("client comptant cherché")
            << cols({{"CPTE_TTC", "CCPT"}}) << "MARTIN ET FILS" << "CMARTIN" << "MARTIN ET FILS";
        QTest::newRow("comptoir lu COMPTOLR cherché")
            << cols({{"CPTE_TTC", "CCOMPTOIR"}}) << "COMPTOLR DU MIDI\rMARTIN ET FILS" << "CMARTIN"
            << "MARTIN ET FILS";
        // 411000 is absent from the chart, so it names no known customer and the page is searched
        // as if it were generic.
        QTest::newRow("compte 41 hors plan cherché")
            << cols({{"CPTE_TTC", "411000"}}) << "FACTURE\rMARTIN ET FILS" << "CMARTIN" << "MARTIN ET FILS";
        // The page has no account at all. Its REF_fournisseur, nine digits that also begin the
        // card number 73282932000074 used further down, is what brings it into the run.
        QTest::newRow("page de la société sans compte")
            << cols({{"REF_fournisseur", "732829320"}}) << "FACTURE\rMARTIN ET FILS" << "CMARTIN"
            << "MARTIN ET FILS";
        // CDUPONT is in the chart and its label is on the page, but it is the issuer of the
        // invoice, so the page stays on CDIVERS.
        QTest::newRow("la société n'est pas son propre client")
            << divers << "DUPONT SA\r12 RUE DU PORT\rFACTURE\r" << "CDIVERS" << "INCONNU";
        // COMPTOIR is the label of CCOMPTOIR. A generic account may start a search but is not a
        // valid result of one.
        QTest::newRow("comptoir générique jamais choisi")
            << divers << "FACTURE\rAU COMPTOIR\r" << "CDIVERS" << "INCONNU";
        // The text would match CELEA, but the page already has a named customer and must keep it.
        // Nom_fournisseur stays at INCONNU because no search took place.
        QTest::newRow("client nommé: pas cherché")
            << cols({{"CPTE_TTC", "CMARTIN"}}) << "FACTURE\rSOCIETE ELEA\r" << "CMARTIN" << "INCONNU";
        // The text would match CMARTIN; the supplier account keeps the page out of the run.
        QTest::newRow("page de fournisseur ignorée")
            << cols({{"CPTE_TTC", "F0001"}}) << "FACTURE\rMARTIN ET FILS" << "F0001" << "INCONNU";
        QTest::newRow("page sans texte") << divers << "" << "CDIVERS" << "INCONNU";
    }

    void recherche_client()
    {
        QFETCH(QVariantMap, page);
        QFETCH(QString, texte);
        QFETCH(QString, compte);
        QFETCH(QString, nom);
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        OK(d.page(1, 1, page, texte));
        // The first argument is the verbose level, the second the batch to process.
        d.dm().ventilation_clients_batch(0, 1);
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), compte);
        QCOMPARE(d.valeur(1, 1, "Nom_fournisseur"), nom);
    }

    // A building mention after the first 100 characters ends the zone where
    // the name passes look for the customer.
    void limite_immeuble_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("trouve");
        // "FACTURE " has 8 characters, and 141 X bring it to 149, so whatever is appended starts
        // at character 150.
        const QString debut = QStringLiteral("FACTURE ") + QString(141, QLatin1Char('X'));  // 149 characters
        const QString nom = QStringLiteral(" ROUX ET COMPAGNIE LTEE");
        // Sixty-one characters of filling keep the name well away from the building mention that
        // precedes it.
        const QString loin = QLatin1Char(' ') + QString(60, QLatin1Char('X'));
        QTest::newRow("sans immeuble") << debut + QStringLiteral(" RUE DES PINS") + loin + nom << true;
        // The mention comes after the first 100 characters and the name after the mention, so the
        // name is outside the searched zone.
        QTest::newRow("nom après IMM à 150") << debut + QStringLiteral(" IMMEUBLE LES PINS") + loin + nom << false;
        // The 23 characters of the name replace as many X, since mid() skips 7 + 23 characters of
        // debut. The mention therefore stays at 150 and only the order of the two changes.
        QTest::newRow("nom avant IMM à 150")
            << QStringLiteral("FACTURE") + nom + debut.mid(7 + nom.size()) + QStringLiteral(" IMMEUBLE LES PINS") + loin
            << true;
        // The abbreviation with its point counts even when glued to the letter before it.
        QTest::newRow("IMM. à 150") << debut + QStringLiteral("XIMM. LES PINS") + loin + nom << false;
        // A mention this early sets no limit; otherwise the name, more than 200 characters further
        // on, would be missed.
        QTest::newRow("IMM avant 100: sans limite")
            << QStringLiteral("FACTURE IMMEUBLE") + QString(200, QLatin1Char('X')) + nom << true;
    }

    void limite_immeuble()
    {
        QFETCH(QString, texte);
        QFETCH(bool, trouve);
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), texte));
        d.dm().ventilation_clients_batch(0, 0);
        // The page text is in capitals, but the name written has the mixed case of the chart.
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), trouve ? QStringLiteral("CROUX") : QStringLiteral("CDIVERS"));
        QCOMPARE(d.valeur(1, 1, "Nom_fournisseur"),
                 trouve ? QStringLiteral("Roux et Compagnie Ltee") : QStringLiteral("INCONNU"));
    }

    // Customer names with quotes and SQL wildcards are written as they are.
    void nom_avec_apostrophe_et_jokers()
    {
        Dossier d;
        OK(d.ouvre());
        OK(d.compte("CDIVERS", "DIVERS"));
        // % and _ are wildcards in a LIKE pattern and the apostrophe ends an SQL literal; the name
        // must be both found and stored with them intact.
        OK(d.compte("CATELIER", "L'ATELIER 100% BIO_NAT"));
        // Pasted unescaped into a statement, this name would close the literal and add a condition
        // that is true for other rows. Page 2 must receive exactly this text, and page 1 must keep
        // its own.
        OK(d.compte("CAUTRE", "AUTRE' OR '1'='1"));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rL'ATELIER 100% BIO_NAT\r"));
        OK(d.page(1, 2, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rAUTRE' OR '1'='1\r"));
        d.dm().ventilation_clients_batch(0, 0);
        QCOMPARE(d.valeur(1, 1, "Nom_fournisseur"), QStringLiteral("L'ATELIER 100% BIO_NAT"));
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), QStringLiteral("CATELIER"));
        QCOMPARE(d.valeur(1, 2, "Nom_fournisseur"), QStringLiteral("AUTRE' OR '1'='1"));
        QCOMPARE(d.valeur(1, 2, "CPTE_TTC"), QStringLiteral("CAUTRE"));
    }

    // ---- pages taken ----------------------------------------------------------

    void pages_retenues()
    {
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        // The five pages have the same text and account, so the batch number and the two flags
        // alone decide which are processed.
        const QString texte = QStringLiteral("FACTURE\rMARTIN ET FILS\r");
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), texte));
        OK(d.page(2, 1, cols({{"CPTE_TTC", "CDIVERS"}}), texte));
        OK(d.page(2, 2, cols({{"CPTE_TTC", "CDIVERS"}, {"OK_export_cpta", "O"}}), texte));
        OK(d.page(2, 3, cols({{"CPTE_TTC", "CDIVERS"}, {"autorise_compta", "N"}}), texte));
        // A null export mark counts as not exported. In SQL a null compared with 'O' is neither
        // equal nor different, so a plain inequality would leave this page out.
        OK(d.page(2, 4, cols({{"CPTE_TTC", "CDIVERS"}, {"OK_export_cpta", QVariant()}}), texte));

        d.dm().ventilation_clients_batch(0, 2);
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), QStringLiteral("CDIVERS"));  // other batch
        QCOMPARE(d.valeur(2, 1, "CPTE_TTC"), QStringLiteral("CMARTIN"));
        QCOMPARE(d.valeur(2, 2, "CPTE_TTC"), QStringLiteral("CDIVERS"));  // exported
        QCOMPARE(d.valeur(2, 3, "CPTE_TTC"), QStringLiteral("CDIVERS"));  // not for accounting
        QCOMPARE(d.valeur(2, 4, "CPTE_TTC"), QStringLiteral("CMARTIN"));  // not exported yet

        // Batch 0 means no restriction on the batch: page 1 of batch 1 is now processed, while the
        // exported page is still left alone.
        d.dm().ventilation_clients_batch(0, 0);
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), QStringLiteral("CMARTIN"));
        QCOMPARE(d.valeur(2, 2, "CPTE_TTC"), QStringLiteral("CDIVERS"));
    }

    // ---- the company's own card -----------------------------------------------

    void carte_de_la_societe_data()
    {
        QTest::addColumn<QString>("siret");
        QTest::addColumn<QStringList>("cartes");  // "identification|acc1|acc2|acc3"
        QTest::addColumn<QStringList>("comptes"); // CPTE_HT, CPTE_AC1, CPTE_AC2 of the taken pages

        const QStringList aucun = {"", "", ""};
        // The card with the company's own number is used and the other company's card is ignored.
        // Its three accounts go to CPTE_HT, CPTE_AC1 and CPTE_AC2 in that order.
        QTest::newRow("carte au SIRET") << siret_societe
                                        << QStringList{"73282932000074|706000|708500|709000", "41234567800011|1|2|3"}
                                        << QStringList{"706000", "708500", "709000"};
        // This card differs from the previous one after the ninth digit, and the shared first nine
        // digits are enough. Its third account is empty, so CPTE_AC2 stays empty.
        QTest::newRow("carte au même SIREN") << siret_societe << QStringList{"73282932000099|706100|708100|"}
                                             << QStringList{"706100", "708100", ""};
        // Blanks in the company's number are ignored, so it still matches the card written without
        // them.
        QTest::newRow("SIRET écrit avec des blancs")
            << "732 829 320 00074" << QStringList{"73282932000074|706000||"} << QStringList{"706000", "", ""};
        // An account made of a blank is treated as no account.
        QTest::newRow("carte sans comptes") << siret_societe << QStringList{"73282932000074| | |"} << aucun;
        // A company number of 13 digits is not used at all, even though one card has those same 13
        // digits and the other begins with them.
        QTest::newRow("SIRET de 13 chiffres") << "7328293200007" << QStringList{"7328293200007|706000|708500|709000",
                                                                               "73282932000074|706000|708500|709000"}
                                              << aucun;
        QTest::newRow("sans SIRET") << "" << QStringList{"73282932000074|706000|708500|709000"} << aucun;
        QTest::newRow("autre entreprise") << siret_societe << QStringList{"41234567800011|706000|708500|709000"}
                                          << aucun;
    }

    void carte_de_la_societe()
    {
        QFETCH(QString, siret);
        QFETCH(QStringList, cartes);
        QFETCH(QStringList, comptes);
        Dossier d;
        OK(d.ouvre());
        OK(d.societe(siret, "Dupont SA"));
        OK(plan_de_base(d));
        for (const QString& c : cartes) {
            // split() keeps empty parts, so a card such as "73282932000074|706000||" still gives
            // the four fields read below.
            const QStringList f = c.split(QLatin1Char('|'));
            OK(d.carte(f[0], f[1], f[2], f[3]));
        }
        // A generic page searched in vain, a named one (not searched), a
        // supplier's page.
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rRIEN\r"));
        OK(d.page(1, 2, cols({{"CPTE_TTC", "CMARTIN"}}), "FACTURE\rSOCIETE ELEA\r"));
        OK(d.page(1, 3, cols({{"CPTE_TTC", "F0001"}}), "FACTURE\r"));
        d.dm().ventilation_clients_batch(0, 1);
        // The accounts are set on both customer pages, although the first found no customer and
        // the second was not searched.
        for (int p : {1, 2}) {
            QCOMPARE(d.valeur(1, p, "CPTE_HT"), comptes[0]);
            QCOMPARE(d.valeur(1, p, "CPTE_AC1"), comptes[1]);
            QCOMPARE(d.valeur(1, p, "CPTE_AC2"), comptes[2]);
        }
        QCOMPARE(d.valeur(1, 2, "CPTE_TTC"), QStringLiteral("CMARTIN"));
        QCOMPARE(d.valeur(1, 2, "Nom_fournisseur"), QStringLiteral("INCONNU"));
        // The supplier's page receives nothing from the company's card.
        QCOMPARE(d.valeur(1, 3, "CPTE_HT"), QString());
    }

    // ---- quotations -----------------------------------------------------------

    void devis_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("ref_document");
        QTest::addColumn<bool>("devis");
        // The order of the words decides: DEVIS comes before FACTURE, so the page is a quotation
        // in spite of the second word.
        QTest::newRow("devis avant facture") << "DEVIS N 5\rFACTURE PROFORMA\r" << "" << true;
        QTest::newRow("devis seul") << "DEVIS N 5\r" << "" << true;
        QTest::newRow("devis avant avoir") << "DEVIS\rAVOIR\r" << "" << true;
        QTest::newRow("devis lu DEVLS") << "DEVLS N 5\r" << "" << true;
        // FACTURE comes first, so the later mention of a quotation is only a reference to it.
        QTest::newRow("facture avant devis") << "FACTURE\rSUITE A NOTRE DEVIS\r" << "" << false;
        QTest::newRow("avoir sur devis") << "AVOIR SUR DEVIS\r" << "" << false;
        // "BON POUR ACCORD" keeps the page from being marked, although DEVIS comes first.
        QTest::newRow("bon pour accord") << "DEVIS\rBON POUR ACCORD\r" << "" << false;
        // A document number already read rules out the quotation and must be left as it is; the
        // next row shows that a number made of blanks does not count.
        QTest::newRow("numéro de document lu") << "DEVIS N 5\r" << "F2024-12" << false;
        QTest::newRow("numéro blanc") << "DEVIS N 5\r" << "   " << true;
    }

    void devis()
    {
        QFETCH(QString, texte);
        QFETCH(QString, ref_document);
        QFETCH(bool, devis);
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}, {"REF_document", ref_document}}), texte));
        d.dm().ventilation_clients_batch(0, 1);
        QCOMPARE(d.valeur(1, 1, "REF_document"), devis ? QStringLiteral("$$DEVIS") : ref_document);
        // A quotation loses its customer account, even the generic one; otherwise the account is
        // unchanged, as no text here names a customer.
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), devis ? QString() : QStringLiteral("CDIVERS"));
        // The count is glued to the word in this message. Comparing with devis also checks that
        // the line is absent when the page is not a quotation.
        QCOMPARE(liste_erreurs.contains(QStringLiteral("1devis client(s) à la place de facture à controler\r\n")),
                 devis);
    }

    // The mark belongs to the page found to be a quotation, not to the next
    // page of the batch; a quotation whose customer was found loses the
    // account again.
    void devis_page_suivante()
    {
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "DEVIS N 5\rFACTURE PROFORMA\r"));
        OK(d.page(1, 2, cols({{"CPTE_TTC", "CMARTIN"}}), "DEVIS N 6\r"));
        OK(d.page(1, 3, cols({{"CPTE_TTC", "CDIVERS"}}), "DEVIS N 7\rMARTIN ET FILS\r"));
        d.dm().ventilation_clients_batch(0, 1);
        QCOMPARE(d.valeur(1, 1, "REF_document"), QStringLiteral("$$DEVIS"));
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), QString());
        // Page 2 starts with DEVIS too, but its named customer keeps it from being marked, and the
        // mark of page 1 must not spill over to it.
        QCOMPARE(d.valeur(1, 2, "REF_document"), QString());
        QCOMPARE(d.valeur(1, 2, "CPTE_TTC"), QStringLiteral("CMARTIN"));
        QCOMPARE(d.valeur(1, 3, "REF_document"), QStringLiteral("$$DEVIS"));
        QCOMPARE(d.valeur(1, 3, "CPTE_TTC"), QString());
        // The name found by the search is kept even though the account was cleared afterwards.
        QCOMPARE(d.valeur(1, 3, "Nom_fournisseur"), QStringLiteral("MARTIN ET FILS"));
        QVERIFY2(liste_erreurs.contains(QStringLiteral("2devis client(s) à la place de facture à controler\r\n")),
                 qPrintable(liste_erreurs));
    }

    // ---- log lines, error list and closing message ------------------------------

    void journal_et_message()
    {
        // Four pages cover the outcomes to be counted: one customer found, two not found, and one
        // quotation whose customer is found.
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rMARTIN ET FILS\r"));
        OK(d.page(1, 2, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rPERSONNE\r"));
        OK(d.page(1, 3, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rQUELQU'UN\r"));
        OK(d.page(1, 4, cols({{"CPTE_TTC", "CDIVERS"}}), "DEVIS\rSOCIETE ELEA\r"));
        Repondeur r;
        d.dm().ventilation_clients_batch(1, 1);
        // The two allocations are MARTIN ET FILS on page 1 and Société Éléa on the quotation of
        // page 4, which counts although its account is cleared.
        QCOMPARE(r.textes, QStringList{"2 ventilation(s) client(s) dans les facture de ventes"});
        QCOMPARE(d.lignes_histo(),
                 (QStringList{"Ventilation client", "Fin ventilation client", "2 client(s) non trouvé(s)",
                              "1devis client(s) à la place de facture à controler"}));
        QCOMPARE(liste_erreurs, QStringLiteral("2 client(s) non trouvé(s)\r\n"
                                               "1devis client(s) à la place de facture à controler\r\n"));

        // A second run finds nothing new to allocate (the pages now have
        // named customers) and says so; with nothing to write, the run has
        // no closing lines.
        liste_erreurs.clear();
        // The messages, the error list and the log file are all reset, so that the checks below
        // see the second run alone.
        r.textes.clear();
        QFile::remove(nom_log_histo + QStringLiteral(".log"));
        d.dm().ventilation_clients_batch(1, 1);
        QCOMPARE(r.textes, QStringList{"Pas de nouvelles ventilation client"});
        QCOMPARE(d.lignes_histo(), QStringList{"Ventilation client"});
        QCOMPARE(liste_erreurs, QString());

        // Without verbose nothing is shown.
        r.textes.clear();
        d.dm().ventilation_clients_batch(0, 1);
        // Leaves the event loop time to show a message, so that an empty list really means none
        // came.
        QTest::qWait(50);
        QVERIFY(r.textes.isEmpty());
    }

    // ---- progress window and cancel -------------------------------------------

    void progression_et_annulation()
    {
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        OK(d.carte(siret_societe, "706000", "708500", "709000"));
        for (int p = 1; p <= 40; ++p)
            OK(d.page(3, p, cols({{"CPTE_TTC", "CDIVERS"}}), "DEVIS\rMARTIN ET FILS\r"));
        // Snapshots of the pages and of the log, taken before the run, to prove that a cancelled
        // run leaves the pages as they were.
        const QStringList avant = d.pages();
        const QStringList histo_avant = d.lignes_histo();

        // Started from a window, as the commands are.
        QWidget fenetre;
        fenetre.resize(400, 300);
        fenetre.show();
        fenetre.activateWindow();
        // The progress window is expected to take this window as its parent, which is checked
        // below, so it has to be active before the run starts.
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));

        Repondeur r;
        // The observer is given 30; the last view it records is at page 33, the first one at or
        // past that value.
        Observateur o(30);
        d.dm().ventilation_clients_batch(1, 3);
        QVERIFY(o.annule_presse);
        // Thirty-three pages had been analysed by then, yet none of them is changed: cancelling
        // discards the whole run.
        QCOMPARE(d.pages(), avant);
        // The starting line is the one trace of a cancelled run; there is no closing line and no
        // count.
        QCOMPARE(d.lignes_histo(), histo_avant + QStringList{"Ventilation client"});
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        QTest::qWait(50);
        QVERIFY(r.textes.isEmpty());

        QVERIFY(!o.vues.isEmpty());  // at pages 11, 22 and 33
        const Vue& v = o.vues.last();
        QCOMPARE(v.titre, QStringLiteral("Indexation documents en cours"));
        QCOMPARE(v.ligne1, QStringLiteral("Ventilation clients"));
        // The number joins the batch and the page: 3, then 33 padded to four digits as 0033.
        QCOMPARE(v.ligne2, QStringLiteral("Analyse doc N° 0000030033"));
        QCOMPARE(v.ligne3, QStringLiteral("33 nouvelle(s) facture(s) client(s) ventilée(s)"));
        QCOMPARE(o.vues.first().ligne3, QStringLiteral("11 nouvelle(s) facture(s) client(s) ventilée(s)"));
        QCOMPARE(v.valeur, 33);
        QCOMPARE(v.minimum, 1);
        // The maximum is 45 for 40 pages, so the bar is not full when the last page is reached.
        QCOMPARE(v.maximum, 45);
        QVERIFY(v.annule_visible);
        QCOMPARE(v.parent, &fenetre);
        QCOMPARE(v.modalite, Qt::WindowModal);

        // The same run left alone writes everything.
        Observateur o2;
        d.dm().ventilation_clients_batch(0, 3);
        QCOMPARE(d.valeur(3, 40, "Nom_fournisseur"), QStringLiteral("MARTIN ET FILS"));
        QCOMPARE(d.valeur(3, 40, "REF_document"), QStringLiteral("$$DEVIS"));
        QCOMPARE(d.valeur(3, 40, "CPTE_HT"), QStringLiteral("706000"));
        QVERIFY(!o2.vues.isEmpty());
        // The window also appears with verbose 0. After 33 the next refresh would fall on page 44,
        // beyond the 40 pages, so this is again the last view.
        QCOMPARE(o2.vues.last().ligne2, QStringLiteral("Analyse doc N° 0000030033"));
    }

    // ---- failures ---------------------------------------------------------------

    void transaction_en_echec_data()
    {
        QTest::addColumn<bool>("tache_de_fond");
        QTest::addColumn<int>("verbose");
        QTest::newRow("interactif") << false << 1;
        QTest::newRow("tâche de fond") << true << 0;
    }

    void transaction_en_echec()
    {
        QFETCH(bool, tache_de_fond);
        QFETCH(int, verbose);
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        for (int p = 1; p <= 4; ++p)
            OK(d.page(1, p, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rMARTIN ET FILS\r"));
        // The trigger refuses the update of page 3 alone. In SQLite raise(abort) undoes the
        // failing statement but not the earlier ones of the transaction, so restoring pages 1 and
        // 2 takes a real rollback.
        OK(d.execute("create trigger refus before update on Batch_numerisation_page "
                     "when new.Page_BATCH = 3 begin select raise(abort, 'page verrouillée'); end"));
        const QStringList avant = d.pages();

        // This flag is global and must be set before the run; it is put back to false before the
        // last run below.
        mode_tache_de_fond = tache_de_fond;
        Repondeur r;
        d.dm().ventilation_clients_batch(verbose, 1);
        QTest::qWait(50);
        QCOMPARE(d.pages(), avant);  // pages 1 and 2 rolled back too
        if (tache_de_fond)
            QVERIFY(r.textes.isEmpty());
        else
            QCOMPARE(r.textes, QStringList{"Erreur transaction pendant l'afection des comptes clients"});
        // The error list and the log are the same in both modes; the background mode just shows no
        // message.
        QCOMPARE(liste_erreurs, QStringLiteral("VTL CLT non validé, erreur transaction\r\n"));
        QCOMPARE(d.lignes_histo(), (QStringList{"Ventilation client", "ERREUR VALIDATION ventilation client"}));

        // Once the page is free again the same run goes through.
        OK(d.execute("drop trigger refus"));
        mode_tache_de_fond = false;
        liste_erreurs.clear();
        d.dm().ventilation_clients_batch(0, 1);
        // Page 3, the one refused before, is now written, so the failed run did not block later
        // ones.
        QCOMPARE(d.valeur(1, 3, "CPTE_TTC"), QStringLiteral("CMARTIN"));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
    }

    // Errors while reading are raised to the caller; the progress window and
    // the cursor do not outlive the run.
    void erreur_de_lecture_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("pages") << "Batch_numerisation_page";
        QTest::newRow("caractères") << "Batch_numerisation_element";
        QTest::newRow("plan") << "Plan_comptable2014";
    }

    void erreur_de_lecture()
    {
        QFETCH(QString, table);
        Dossier d;
        OK(d.ouvre());
        OK(plan_de_base(d));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rMARTIN ET FILS\r"));
        // Dropped after the set-up, which has to write to these tables, so the error arises during
        // the run itself.
        OK(d.execute("drop table " + table));
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, d.dm().ventilation_clients_batch(0, 0));
        // The global pointer to the progress window must be null again even though the run ended
        // with an exception.
        QCOMPARE(Formprogresswexo, nullptr);
        // Qt stacks override cursors, so each one set during the run must be restored on the error
        // path too, or the application keeps showing it.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // ---- page text ---------------------------------------------------------------

    void texte_de_page_data()
    {
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<QString>("texte");
        using C = Codes;
        QTest::newRow("vide") << C{} << QString();
        // Each pair gives one character: the first code, or the second when the first is 0. The
        // pair (0, 0) gives nothing, so the four pairs make ABC.
        QTest::newRow("second choix quand le premier est 0")
            << C{{'A', 'X'}, {0, 'B'}, {0, 0}, {'C', 0}} << QStringLiteral("ABC");
        // A negative first code drops the pair without trying the second one, so Z does not
        // appear; a negative second code is dropped too.
        QTest::newRow("codes négatifs sautés") << C{{'A', 0}, {-1, 'Z'}, {0, -5}, {'B', 0}} << QStringLiteral("AB");
        // a and z are raised and ï (239) becomes I, while é (0xE9) stays as it is. Code 13 is
        // kept, as it separates the lines.
        QTest::newRow("minuscules, ï, fin de ligne")
            << C{{'a', 0}, {'z', 0}, {239, 0}, {13, 0}, {0xE9, 0}, {'1', 0}} << QStringLiteral("AZI\r\u00e91");
        // The correction also works on a word stored in lower case, and it stops after the first
        // occurrence: the second COMPTOLR remains.
        QTest::newRow("COMPTOLR corrigé une fois")
            << C{{'c', 0}, {'o', 0}, {'m', 0}, {'p', 0}, {'t', 0}, {'o', 0}, {'l', 0}, {'r', 0}, {' ', 0},
                 {'C', 0}, {'O', 0}, {'M', 0}, {'P', 0}, {'T', 0}, {'O', 0}, {'L', 0}, {'R', 0}}
            << QStringLiteral("COMPTOIR COMPTOLR");
    }

    void texte_de_page()
    {
        QFETCH(Codes, codes);
        QFETCH(QString, texte);
        Dossier d;
        OK(d.ouvre());
        OK(d.page(4, 2, {}, QString()));
        OK(d.caracteres(4, 2, codes));
        // A neighbouring page of the same batch, whose characters must not appear in the result.
        OK(d.page(4, 3, {}, QStringLiteral("AUTRE PAGE")));
        QCOMPARE(d.dm().charge_elements_pour_recherche_fournisseur(4, 2), texte);
    }

    // Characters come in reading order, whatever the order they were stored.
    void texte_dans_l_ordre_de_lecture()
    {
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, {}, QString()));
        // Stored first although it holds the second and fourth characters: in storage order the
        // text would be BDAC.
        OK(d.caracteres(1, 1, {{'B', 0}, {'D', 0}}, 2, 2));  // numbers 2 and 4
        OK(d.caracteres(1, 1, {{'A', 0}, {'C', 0}}, 1, 2));  // numbers 1 and 3
        QCOMPARE(d.dm().charge_elements_pour_recherche_fournisseur(1, 1), QStringLiteral("ABCD"));
    }

    // ---- MariaDB ----------------------------------------------------------------

    void dossier_serveur()
    {
        BESOIN_MARIADB(serveur);
        // An empty name means that the database could not be created.
        const QString base = serveur.nouvelle_base();
        QVERIFY(!base.isEmpty());
        Dossier d;
        OK(d.ouvre(serveur, base));
        // Makes sure that the checks below run on the server driver and not on a local file.
        QCOMPARE(d.db().driverName(), QStringLiteral("QMYSQL"));
        OK(plan_de_base(d));
        // The third account is left empty, so only CPTE_HT and CPTE_AC1 are checked further down.
        OK(d.carte(siret_societe, "706000", "708500", ""));
        OK(d.compte("CATELIER", "L'ATELIER 100% BIO_NAT"));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rL'ATELIER 100% BIO_NAT\r"));
        OK(d.page(1, 2, cols({{"CPTE_TTC", "CMARTIN"}}), "FACTURE\r"));
        OK(d.page(1, 3, cols({{"CPTE_TTC", "CDIVERS"}}), "DEVIS N 7\r"));
        OK(d.page(1, 4, cols({{"CPTE_TTC", "F0001"}}), "FACTURE\rMARTIN ET FILS\r"));
        Repondeur r;
        d.dm().ventilation_clients_batch(1, 0);
        // Page 1 alone is counted: page 2 already had its customer, page 3 is a quotation that
        // names nobody, and page 4 belongs to a supplier.
        QCOMPARE(r.textes, QStringList{"1 ventilation(s) client(s) dans les facture de ventes"});
        QCOMPARE(d.valeur(1, 1, "Nom_fournisseur"), QStringLiteral("L'ATELIER 100% BIO_NAT"));
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), QStringLiteral("CATELIER"));
        QCOMPARE(d.valeur(1, 2, "CPTE_HT"), QStringLiteral("706000"));
        QCOMPARE(d.valeur(1, 2, "CPTE_AC1"), QStringLiteral("708500"));
        QCOMPARE(d.valeur(1, 3, "REF_document"), QStringLiteral("$$DEVIS"));
        QCOMPARE(d.valeur(1, 3, "CPTE_TTC"), QString());
        QCOMPARE(d.valeur(1, 4, "CPTE_TTC"), QStringLiteral("F0001"));
        QCOMPARE(d.valeur(1, 4, "CPTE_HT"), QString());
    }
};

// The progress window, the messages and the test's own window are widgets, so a full QApplication
// is needed here.
QTEST_MAIN(TstVentilation)
#include "tst_ventilation.moc"
