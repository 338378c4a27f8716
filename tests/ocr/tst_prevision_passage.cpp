// The guess made on an engine's thread from a page's first TOCR reading:
// whether the page loop will read the page again with NSOCR. Drawn pages
// become the items a TOCR reading hands over; the guess is compared with the
// rule of the page loop (identifier, number or date missing, amounts that do
// not add up, pages kept out of the accounts never read again).
#include "lecteur_pages.h"
#include "page_fixture.h"
#include "prevision_passage.h"

#include <QTest>

using fixture_page::page_texte;

namespace {

// What a TOCR reading of the page gives: one item per stored character,
// its confidence a hundredth of the stored quality.
page_lue lecture_de(const page_texte& p)
{
    page_lue l;
    l.page = 1;
    l.lue = true;
    l.resolution = 300;
    for (const element_page& e : p.elements()) {
        TTOCRResultsItem it{};
        it.OCRCha = static_cast<decltype(it.OCRCha)>(e.Item);
        it.Confidence = static_cast<float>(e.Qualite) / 100.0f;
        it.XPos = static_cast<decltype(it.XPos)>(e.Xpixel);
        it.YPos = static_cast<decltype(it.YPos)>(e.Ypixel);
        it.XDim = static_cast<decltype(it.XDim)>(e.Xdim);
        it.YDim = static_cast<decltype(it.YDim)>(e.Ydim);
        l.items << it;
    }
    l.numitems = l.items.size();
    return l;
}

// The dossier's own company, printed as the customer.
const QString siret_client = QStringLiteral("38472915800012");

contexte_prevision contexte()
{
    contexte_prevision c;
    c.siren_societe = siret_client.left(9);
    c.sirens_societe = {siret_client.left(9)};
    c.per_debut = QStringLiteral("01/01/2026");
    c.per_fin = QStringLiteral("31/12/2026");
    return c;
}

// An invoice whose seller, number, date and totals are all printed; each
// flag leaves one of them out or changes it.
struct variante
{
    bool sans_siret = false;
    bool sans_numero = false;
    bool sans_date = false;
    bool total_faux = false;
};

page_texte facture(const variante& v)
{
    page_texte p;
    p.a(15, 20, QStringLiteral("MENUISERIE DU VERGER SARL"));
    p.a(22, 20, QStringLiteral("12 rue des Tilleuls 44000 Nantes"));
    if (!v.sans_siret)
        p.a(29, 20, QStringLiteral("SIRET 594 821 993 00062"));
    p.a(45, 120, QStringLiteral("Client : Atelier Rousseau"));
    p.a(52, 120, QStringLiteral("SIRET client ") + siret_client);
    if (!v.sans_numero)
        p.a(70, 20, QStringLiteral("FACTURE N°")).a(70, 60, QStringLiteral("F2026-0457"));
    else
        p.a(70, 20, QStringLiteral("FACTURE"));
    if (!v.sans_date)
        p.a(77, 20, QStringLiteral("Date :")).a(77, 60, QStringLiteral("14/03/2026"));
    p.a(95, 20, QStringLiteral("Désignation")).a(95, 120, QStringLiteral("Quantité")).a(95, 160, QStringLiteral("Montant"));
    p.a(105, 20, QStringLiteral("Pose de fenêtres")).a(105, 120, QStringLiteral("1")).a(105, 160, QStringLiteral("850,00"));
    p.a(200, 120, QStringLiteral("Total HT")).a(200, 165, QStringLiteral("850,00"));
    p.a(207, 120, QStringLiteral("TVA 20 %")).a(207, 165, QStringLiteral("170,00"));
    p.a(214, 120, QStringLiteral("Total TTC")).a(214, 165, v.total_faux ? QStringLiteral("1 090,00") : QStringLiteral("1 020,00"));
    return p;
}

}  // namespace

class tst_prevision_passage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void la_premiere_lecture_dit_la_seconde_data()
    {
        QTest::addColumn<bool>("sans_siret");
        QTest::addColumn<bool>("sans_numero");
        QTest::addColumn<bool>("sans_date");
        QTest::addColumn<bool>("total_faux");
        QTest::addColumn<bool>("relue");
        QTest::newRow("tout lu") << false << false << false << false << false;
        // Only the customer's identifier (the dossier's own) is printed.
        QTest::newRow("sans identifiant du vendeur") << true << false << false << false << true;
        QTest::newRow("sans numéro") << false << true << false << false << true;
        QTest::newRow("sans date") << false << false << true << false << true;
        QTest::newRow("totaux qui ne s'ajoutent pas") << false << false << false << true << true;
    }
    void la_premiere_lecture_dit_la_seconde()
    {
        QFETCH(bool, sans_siret);
        QFETCH(bool, sans_numero);
        QFETCH(bool, sans_date);
        QFETCH(bool, total_faux);
        QFETCH(bool, relue);
        variante v;
        v.sans_siret = sans_siret;
        v.sans_numero = sans_numero;
        v.sans_date = sans_date;
        v.total_faux = total_faux;
        QCOMPARE(seconde_probable(lecture_de(facture(v)), contexte()), relue);
    }

    // Pages the loop never reads again, whatever their fields.
    void pages_jamais_relues()
    {
        variante sans_date;
        sans_date.sans_date = true;
        // A reading that gave nothing.
        page_lue echec = lecture_de(facture(sans_date));
        echec.lue = false;
        QVERIFY(!seconde_probable(echec, contexte()));
        // Too many characters to be read again.
        page_lue dense = lecture_de(facture(sans_date));
        while (dense.items.size() < limite_deuxieme_passage)
            dense.items += dense.items;
        dense.numitems = dense.items.size();
        QVERIFY(!seconde_probable(dense, contexte()));
        // A direct-debit notice keeps its amounts out of the accounts.
        page_texte avis;
        avis.a(20, 20, QStringLiteral("AVIS DE PRELEVEMENT")).a(40, 20, QStringLiteral("Echeance 12,00"));
        QVERIFY(!seconde_probable(lecture_de(avis), contexte()));
        // A nearly empty page is not for the accounts.
        page_texte vide;
        vide.a(20, 20, QStringLiteral("2/2"));
        QVERIFY(!seconde_probable(lecture_de(vide), contexte()));
    }
};

QTEST_GUILESS_MAIN(tst_prevision_passage)
#include "tst_prevision_passage.moc"
