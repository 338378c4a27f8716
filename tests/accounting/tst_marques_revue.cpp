// The calculated fields of the review grid: which page is incomplete and
// why, its kind and its journal, with the same balance and customer rules as
// the generation.

#include "compta_fixtures.h"
#include "marques_revue.h"

#include <QtTest>

// Runs the computed fields of the review grid over hand-built pages and compares them with the
// marks a user would see. Each data row holds a page and one text joining five marks; the test
// computes the marks under one fixed company context and joins them in the same order. The rows
// reuse a single page variable, so a row keeps the changes of the row before it unless the page is
// reset. The last test also sends its pages through the entry generation, so that grid and
// generated lines agree about balance. Amounts are whole centimes.
Q_DECLARE_METATYPE(page_compta)

class tst_marques_revue : public QObject
{
    Q_OBJECT

private slots:
    void champs_data();
    void champs();
    void page_marquee_donne_une_piece_marquee();
};

namespace {

contexte_revue contexte()
{
    // The two journal codes come back as the JO mark, and the first nine digits of the SIRET,
    // 732829320, let a row pass as the company's own document. The rates are percentages.
    contexte_revue c;
    c.xjoachat = QStringLiteral("HA");
    c.xjovte = QStringLiteral("VT");
    c.xysiret = QStringLiteral("73282932000074");
    c.ytxtva1 = 20.0;
    c.ytxtva2 = 5.5;
    return c;
}

}  // namespace

void tst_marques_revue::champs_data()
{
    QTest::addColumn<page_compta>("page");
    QTest::addColumn<QString>("marques");  // Erreur_saisie|Erreur_tva|erreur|TP|JO

    page_compta p = page_achat();
    QTest::newRow("achat complet") << p << "|||F|HA";
    // Negating all three amounts keeps the balance, -10000 - 2000 = -12000, and turns the kind
    // from F to A.
    p.Total_HT = -10000;
    p.Total_TVA = -2000;
    p.Total_TTC = -12000;
    QTest::newRow("avoir") << p << "|||A|HA";
    p = page_achat();
    p.Total_TTC = 12001;
    QTest::newRow("un centime d'ecart") << p << "|#|X|F|HA";
    p = page_achat();
    // The second VAT amount counts in the balance: 10000 + 2000 + 500 no longer matches 12000, but
    // matches 12500 below.
    p.Total_accessoire3 = 500;
    QTest::newRow("tva 2 non comptee") << p << "|#|X|F|HA";
    p.Total_TTC = 12500;
    QTest::newRow("tva 2 comptee") << p << "|||F|HA";
    p = page_achat();
    p.Total_TTC = 0;
    p.Total_HT = 0;
    p.Total_TVA = 0;
    QTest::newRow("sans montant") << p << "|#|X|F|HA";
    p = page_achat();
    p.REF_document = QStringLiteral("  ");
    QTest::newRow("sans numero") << p << "#||X|F|HA";
    p = page_achat();
    p.Date_document = QDate();
    QTest::newRow("sans date") << p << "#||X|F|HA";
    p = page_achat();
    p.CPTE_HT.clear();
    QTest::newRow("sans compte de charge") << p << "#||X|F|HA";
    p = page_achat();
    p.REF_COMPTA = QStringLiteral("Doublon 3/4");
    QTest::newRow("doublon") << p << "#||X|F|HA";
    p = page_achat();
    // The wrong total and the missing number would each raise a mark, yet a page kept out of the
    // accounts shows none, not even its kind or journal.
    p.Total_TTC = 5;
    p.REF_document.clear();
    p.autorise_compta = QStringLiteral("N");
    QTest::newRow("hors comptabilite") << p << "||||";

    QTest::newRow("vente") << page_vente() << "|||F|VT";
    p = page_vente();
    p.CPTE_HT = QStringLiteral("6070000000");
    QTest::newRow("client sur compte d'achat") << p << "|||F|??";
    p = page_achat();
    p.CPTE_HT = QStringLiteral("7060000000");
    QTest::newRow("fournisseur sur compte de vente") << p << "|||F|??";
    p.REF_fournisseur = QStringLiteral("732829320");
    QTest::newRow("document de la societe") << p << "|||F|VT";
    p = page_vente();
    p.CPTE_TTC = QStringLiteral("08DUPONT");
    p.REF_fournisseur = QStringLiteral("38012986600021");
    QTest::newRow("compte 08 fournisseur") << p << "|||F|??";

    p = page_vente();
    // On 10000 net the rates allow 2000 or 550, so 1300 is refused although the total adds up.
    p.Total_TVA = 1300;
    p.Total_TTC = 11300;
    QTest::newRow("tva de vente non conforme") << p << "#|tva|X|F|VT";
    p.Total_TVA = 550;
    p.Total_TTC = 10550;
    QTest::newRow("tva au second taux") << p << "|||F|VT";
    p.Total_TVA = 553;
    p.Total_TTC = 10553;
    QTest::newRow("second taux a 3 centimes") << p << "#|tva|X|F|VT";
    // 10000 + 553 is not 10000: the balance mark replaces the VAT one, and the entry mark goes
    // too.
    p.Total_TTC = 10000;
    QTest::newRow("non conforme et non equilibree") << p << "|#|X|F|VT";
    p = page_vente();
    p.Total_TVA = 1300;
    p.Total_TTC = 11300;
    p.REF_COMPTA = QStringLiteral("Doublon 1/1");
    QTest::newRow("doublon sans controle de tva") << p << "#||X|F|VT";
}

void tst_marques_revue::champs()
{
    QFETCH(page_compta, page);
    QFETCH(QString, marques);
    const champs_revue c = champs_calcules_revue(page, contexte());
    QCOMPARE(QStringList({c.Erreur_saisie, c.Erreur_tva, c.erreur, c.TP, c.JO}).join(u'|'), marques);
}

void tst_marques_revue::page_marquee_donne_une_piece_marquee()
{
    // A page the grid finds balanced gives a balanced piece; one it marks
    // for its totals gives the unbalanced mark on every line.
    const plan_memoire plan = plan_test();
    for (centimes tva2 : {centimes(0), centimes(500)}) {
        for (centimes ecart : {centimes(0), centimes(1), centimes(-1)}) {
            page_compta p = page_achat();
            p.Total_accessoire3 = tva2;
            // The gap is zero or one centime either way, with and without a second VAT amount.
            p.Total_TTC = 12000 + tva2 + ecart;
            const champs_revue c = champs_calcules_revue(p, contexte());
            table_ecritures t;
            generation_ecritures({p}, societe_test(), periode_mars(), plan, fiches_memoire(), t);
            // The second VAT amount adds no line of its own.
            QCOMPARE(t.size(), 3);
            QCOMPARE(pieces_non_soldees(t).isEmpty(), c.Erreur_tva.isEmpty());
            QCOMPARE(t.at(1).Lib_cpte == QLatin1String(marque_piece_non_equilibree), !c.Erreur_tva.isEmpty());
        }
    }
}

QTEST_GUILESS_MAIN(tst_marques_revue)
#include "tst_marques_revue.moc"
