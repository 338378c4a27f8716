// The annex pages of a document: the rule that tells an annex from another
// document (totals, identifier, date, number, card of the neighbour, the
// company's own invoices), the walk outwards on each side of the document,
// the pages the strip shows, and the collection of the consultation window
// on a dossier file and on a server dossier (MariaDB, reached through
// TALVANE_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD).
#include "tst_historique_outils.h"

#include "Uhistorique2.h"
#include "annexes.h"

#include <QApplication>
#include <QListWidget>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(page_compta)

using namespace pages_test;
using namespace historique_test;

namespace {

const QString siret = QStringLiteral("73282932000074");     // the company
const QString fournisseur = QStringLiteral("55210055400013");
const QString carte_connue = QStringLiteral("40483304800022");  // has a card

// An invoice of `identifiant` dated 10/03/2024, numbered FA1, balanced.
page_compta facture(int page, const QString& identifiant = fournisseur)
{
    page_compta p;
    p.ID_BATCH = 7;
    p.Page_BATCH = page;
    p.REF_fournisseur = identifiant;
    p.REF_document = QStringLiteral("FA1");
    p.Date_document = QDate(2024, 3, 10);
    p.Total_HT = 10000;
    p.Total_TVA = 2000;
    p.Total_TTC = 12000;
    p.CPTE_TTC = QStringLiteral("F0001");
    p.autorise_compta = QStringLiteral("O");
    return p;
}

page_compta sans_totaux(page_compta p)
{
    p.Total_HT = p.Total_TVA = p.Total_TTC = 0;
    return p;
}

bool carte(const QString& identifiant) { return identifiant == carte_connue; }

} // namespace

class TstAnnexes : public QObject
{
    Q_OBJECT

public:
    TstAnnexes() : serveur_(QStringLiteral("tst_annexes")) {}

private:
    serveur_mariadb serveur_;

private Q_SLOTS:
    void initTestCase()
    {
        serveur_.connecte();
        if (!OKmessage)
            OKmessage = new TOKmessage();
    }
    void cleanup()
    {
        serveur_.supprime_bases();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
    void cleanupTestCase() { serveur_.deconnecte(); }

    void est_annexe_data()
    {
        QTest::addColumn<QString>("document");  // identifier of the document
        QTest::addColumn<page_compta>("voisine");
        QTest::addColumn<bool>("annexe");
        page_compta n;

        n = facture(11, QStringLiteral("99999999999999"));
        n.autorise_compta = QStringLiteral("N");
        QTest::newRow("hors compta, autre identifiant") << fournisseur << n << true;
        n = sans_totaux(facture(11));
        QTest::newRow("suite sans totaux") << fournisseur << n << true;
        QTest::newRow("autre document équilibré") << fournisseur << facture(11) << false;
        n = facture(11);
        n.Total_TTC = 12002;
        QTest::newRow("totaux faux de 2 cents") << fournisseur << n << true;
        n = facture(11);
        n.Total_TTC = 12001;
        QTest::newRow("totaux faux d'un cent") << fournisseur << n << true;
        n = facture(11);
        n.Total_accessoire3 = 500;
        n.Total_TTC = 12500;
        QTest::newRow("TVA 2 comptée") << fournisseur << n << false;
        n = facture(11);
        n.CPTE_TTC.clear();
        QTest::newRow("sans contrepartie") << fournisseur << n << true;
        n = sans_totaux(facture(11));
        n.REF_document = QStringLiteral("FA2");
        QTest::newRow("même jour, autre numéro") << fournisseur << n << false;
        n = sans_totaux(facture(11));
        n.REF_document.clear();
        QTest::newRow("même jour, sans numéro") << fournisseur << n << true;
        n = facture(11);
        n.Date_document = QDate(2024, 3, 11);
        QTest::newRow("autre date, en compta") << fournisseur << n << false;
        n.autorise_compta = QStringLiteral("N");
        QTest::newRow("autre date, hors compta") << fournisseur << n << true;
        n = sans_totaux(facture(11));
        n.Date_document = QDate();
        QTest::newRow("sans date") << fournisseur << n << true;
        n = sans_totaux(facture(11, carte_connue));
        QTest::newRow("fournisseur connu, sans totaux") << fournisseur << n << false;
        QTest::newRow("fournisseur connu, facture de la société") << siret << n << true;
        n = sans_totaux(facture(11, QStringLiteral("12345678900000")));
        QTest::newRow("identifiant inconnu, sans totaux") << fournisseur << n << true;
    }

    void est_annexe()
    {
        QFETCH(QString, document);
        QFETCH(page_compta, voisine);
        QTEST(::est_annexe(facture(10, document), voisine, siret, carte), "annexe");
    }

    // Page 10 of batch 7: the walk stops at the first page missing or no
    // annex on each side, and takes at most five on each side.
    void collecte()
    {
        QHash<int, page_compta> v;
        for (int p = 5; p <= 15; ++p)
            if (p != 10)
                v.insert(p, sans_totaux(facture(p)));
        v.remove(9);  // a gap right before the document
        QVector<page_compta> a = collecte_annexes(facture(10), v, siret, carte);
        QList<int> pages;
        for (const page_compta& p : a)
            pages << p.Page_BATCH;
        QCOMPARE(pages, (QList<int>{11, 12, 13, 14, 15}));

        v.insert(9, sans_totaux(facture(9)));
        v.insert(8, facture(8));  // another invoice stops the walk
        a = collecte_annexes(facture(10), v, siret, carte);
        pages.clear();
        for (const page_compta& p : a)
            pages << p.Page_BATCH;
        QCOMPARE(pages, (QList<int>{9, 11, 12, 13, 14, 15}));

        // A page kept out of the accounting with another identifier is an
        // annex and the walk goes on past it.
        QHash<int, page_compta> w;
        page_compta horsc = facture(11, QStringLiteral("99999999999999"));
        horsc.autorise_compta = QStringLiteral("N");
        w.insert(11, horsc);
        w.insert(12, sans_totaux(facture(12)));
        w.insert(13, facture(13));
        QCOMPARE(collecte_annexes(facture(10), w, siret, carte).size(), 2);
    }

    void bande()
    {
        QCOMPARE(pages_bande_annexes({facture(9), facture(11)}, 10), QVector<int>{11});
        QCOMPARE(pages_bande_annexes({facture(9), facture(8)}, 10), (QVector<int>{9, 8}));
        QCOMPARE(pages_bande_annexes({facture(11), facture(12)}, 10), (QVector<int>{11, 12}));
        QCOMPARE(pages_bande_annexes({facture(9), facture(11), facture(12)}, 10), (QVector<int>{9, 11, 12}));
        QCOMPARE(pages_bande_annexes({}, 10), QVector<int>{});
    }

    void fiche_tiers()
    {
        const QSet<QString> cartes = {QStringLiteral("40483304800022"), QStringLiteral("552100554"),
                                      QStringLiteral("732829320")};
        auto exacte = [&](const QString& t) { return cartes.contains(t); };
        auto debut = [&](const QString& t) {
            for (const QString& c : cartes)
                if (c.startsWith(t))
                    return true;
            return false;
        };
        QVERIFY(fiche_tiers_existe(QStringLiteral("40483304800022"), exacte, debut));
        QVERIFY(fiche_tiers_existe(QStringLiteral("55210055400013"), exacte, debut));  // card by its SIREN
        QVERIFY(fiche_tiers_existe(QStringLiteral("404833048"), exacte, debut));       // SIREN of a SIRET card
        QVERIFY(!fiche_tiers_existe(QStringLiteral("55210055400014"), exacte, debut)); // check digit wrong
        QVERIFY(!fiche_tiers_existe(QStringLiteral("404833049"), exacte, debut));
        QVERIFY(!fiche_tiers_existe(QString(), exacte, [](const QString&) { return true; }));
    }

    // The window's collection on real dossiers: the eleven-page
    // neighbourhood, the card lookups, the strip's previews.
    void collecte_fenetre_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }

    void collecte_fenetre()
    {
        QFETCH(bool, serveur);
        if (serveur)
            BESOIN_MARIADB(serveur_);
        Dossier d;
        OK(d.ouvre(serveur ? &serveur_ : nullptr));
        QTemporaryDir sortie;
        OK(societe(d, sortie.path()));
        // A card keyed by the SIREN of a supplier whose identifier has a
        // quote: the lookups are bound values.
        OK(d.execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) values (?, ?)"),
                     {QStringLiteral("404833048"), QStringLiteral("CONNU")}));
        auto page = [&](int p, const QVariantMap& c) {
            QVariantMap v = cols({{"REF_document", "FA1"}, {"Date_document", QDate(2024, 3, 10)}});
            for (auto it = c.cbegin(); it != c.cend(); ++it)
                v.insert(it.key(), it.value());
            return page_exportee(d, 7, p, v);
        };
        const QVariantMap vide = cols({{"Total_HT", 0.0}, {"Total_TVA", 0.0}, {"Total_TTC", 0.0}, {"CPTE_TTC", ""}});
        OK(page(10, {}));
        OK(page(11, vide));
        QVariantMap connu = vide;
        connu.insert(QStringLiteral("REF_fournisseur"), QStringLiteral("40483304800022"));
        OK(page(12, connu));
        OK(page(13, vide));
        OK(page(4, vide));  // outside the neighbourhood
        OK(page(9, cols({{"REF_fournisseur", "L'AUTRE"}, {"autorise_compta", "N"}})));
        OK(page(8, vide));
        OK(page(20, {}));

        DataModule1->ID_date_debut = QStringLiteral("01/01/2024");
        DataModule1->ID_date_fin = QStringLiteral("31/12/2024");
        DataModule1->ID_critere.clear();
        DataModule1->ID_code_tiers.clear();
        TFhistorique2 f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        page_compta doc;
        doc.ID_BATCH = 7;
        doc.Page_BATCH = 10;
        doc.REF_fournisseur = QStringLiteral("55210055400013");
        doc.REF_document = QStringLiteral("FA1");
        doc.Date_document = QDate(2024, 3, 10);
        f.charge_annexes(doc);
        QList<int> pages;
        for (const page_compta& p : f.memfillefinal)
            pages << p.Page_BATCH;
        // Backwards 9 (out of the accounting, another identifier) and 8;
        // forwards 11, then 12 belongs to a known supplier.
        QCOMPARE(pages, (QList<int>{9, 8, 11}));
        QCOMPARE(f.cxDBVerticalGrid1->count(), 3);
        QCOMPARE(f.cxDBVerticalGrid1->item(0)->toolTip(), QStringLiteral("8"));

        // The company's own invoice takes the known supplier's page too.
        doc.REF_fournisseur = QStringLiteral("73282932000074");
        OK(d.execute(QStringLiteral("update Batch_numerisation_page set REF_fournisseur=? where ID_BATCH=7 and "
                                    "Page_BATCH in (8, 10, 11, 13)"),
                     {doc.REF_fournisseur}));
        f.charge_annexes(doc);
        pages.clear();
        for (const page_compta& p : f.memfillefinal)
            pages << p.Page_BATCH;
        QCOMPARE(pages, (QList<int>{9, 8, 11, 12, 13}));
        QVERIFY(f.fiche_tiers_existe(QStringLiteral("40483304800022")));
        QVERIFY(!f.fiche_tiers_existe(QStringLiteral("4048%")));
        QVERIFY(!f.fiche_tiers_existe(QStringLiteral("L'AUTRE")));
    }
};

QTEST_MAIN(TstAnnexes)
#include "tst_annexes.moc"
