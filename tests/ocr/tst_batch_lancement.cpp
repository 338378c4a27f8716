// Launch of the batch window: on the document the main window names (it is
// processed without a word and the window closes), on nothing (the window
// stays open for review), and on a batch and page chosen elsewhere or asked
// for (vaaubatch, vapage).

#include "tst_batch_outils.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include "dataset.h"
#include "fmocr_batch.h"
#include "gridmodel.h"

using namespace batch_test;

namespace {

// The number prompt's answer in the tests: the value it returns, or a cancel.
int numero_saisi = 0;
// Stands in for the number prompt. Zero or less plays the cancelled prompt: it returns false and
// leaves numero untouched.
bool reponse_numero(QWidget*, int& numero)
{
    if (numero_saisi <= 0)
        return false;
    numero = numero_saisi;
    return true;
}

}  // namespace

// The tests build on each other in declaration order: the first needs an empty batch table, and
// the last two use the batches added by va_au_batch_et_a_la_page.
class tst_batch_lancement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sans_document_ni_batch_fenetre_vide();
    void document_du_lancement_traite_en_silence();
    void va_au_batch_et_a_la_page();
    void batch_inconnu();
    void numero_demande_data();
    void numero_demande();

private:
    banc banc_;
    // Filled by va_au_batch_et_a_la_page. The zeros let numero_demande notice that the batches
    // were never created.
    int ids_[3] = {};
};

void tst_batch_lancement::initTestCase()
{
    const QString e = banc_.prepare();
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QVERIFY(ecrit_pdf(banc_.scans + QStringLiteral("/lance.pdf"), 2).isEmpty());
    QVERIFY(ecrit_pdf(banc_.scans + QStringLiteral("/autre.pdf"), 1).isEmpty());
    // The hook is static and so shared by every window of the run. cleanupTestCase sets it back to
    // null.
    fenetre_ocr::saisie_numero_batch = &reponse_numero;
}

void tst_batch_lancement::cleanupTestCase()
{
    fenetre_ocr::saisie_numero_batch = nullptr;
    delete fmWait;
    fmWait = nullptr;
}

void tst_batch_lancement::sans_document_ni_batch_fenetre_vide()
{
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt(), 0);
    banc_.hote.v_nom_batch_a_traiter.clear();
    repondeur_messages boites;
    TfmVURK_batch w;
    bool ouverte = false;
    // The starting values -1 and "?" differ from the expected 0 and empty text, so the checks fail
    // if the steps inside the window never run.
    int lignes = -1;
    QString legende = QStringLiteral("?");
    // The steps only copy what they see, and the checks wait until the window has closed. A
    // failing QCOMPARE in here would return from the lambda alone and skip w.close().
    execute_modal(w, [&] {
        QTest::qWait(600);
        ouverte = w.isVisible();
        lignes = w.grillepage->model()->rowCount();
        legende = w.DBEdit1->text();
        w.close();
    });
    QVERIFY(ouverte);
    QCOMPARE(lignes, 0);
    QCOMPARE(legende, QString());
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
}

void tst_batch_lancement::document_du_lancement_traite_en_silence()
{
    banc_.hote.v_nom_batch_a_traiter = QStringLiteral("lance.pdf");
    repondeur_messages boites;
    TfmVURK_batch w;
    // Nothing is done from outside: the window processes and closes itself.
    const int r = execute_modal(w, [] {});
    // Cleared before the first check, because a failed check returns at once and would leave the
    // name set for the next test.
    banc_.hote.v_nom_batch_a_traiter.clear();
    QVERIFY2(r != -1, "la fenêtre ne s'est pas fermée");
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    const int id = id_batch(QStringLiteral("lance.pdf"));
    QVERIFY(id > 0);
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2}));
}

void tst_batch_lancement::va_au_batch_et_a_la_page()
{
    for (int i = 0; i < 3; ++i) {
        // Each batch and page gets a recognisable name: for i = 1 and p = 3 the batch is
        // revue/lot2.pdf and the page reference is L2P3. The target below is that batch and page,
        // neither the first nor the last, so a default position cannot pass for a successful
        // go-to.
        ids_[i] = ajoute_batch(QStringLiteral("revue/lot%1.pdf").arg(i + 1), 4);
        QVERIFY(ids_[i] > 0);
        for (int p = 1; p <= 4; ++p)
            QVERIFY(ajoute_page(ids_[i], p, {{QStringLiteral("REF_document"), QStringLiteral("L%1P%2").arg(i + 1).arg(p)}})
                        .isEmpty());
    }
    const int batchs = valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt();
    // A name still held by the main window plays no part in a go-to.
    banc_.hote.v_nom_batch_a_traiter = QStringLiteral("autre.pdf");

    repondeur_messages boites;
    TfmVURK_batch w;
    w.resize(1400, 900);
    w.vaaubatch = ids_[1];
    w.vapage = 3;
    int batch = 0, page = 0, restants = -1;
    QList<int> selection;
    bool focus = false;
    QString legende;
    execute_modal(w, [&] {
        QTest::qWait(700);
        batch = w.UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
        page = w.UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
        // The selected row number is used directly as a row of the data source, which relies on
        // the grid showing the rows in the same order.
        for (const QModelIndex& i : w.grillepage->selectionModel()->selectedRows())
            selection << w.DataSourcebatch_page->value(i.row(), QStringLiteral("Page_BATCH")).toInt();
        focus = w.grillepage->hasFocus();
        legende = w.DBEdit1->text();
        // Both requests are read in one sum, which must be 0 afterwards: the window has to reset
        // them once it has gone there. The start value -1 cannot be mistaken for that.
        restants = w.vaaubatch + w.vapage;
        capture(&w, QStringLiteral("batch_va_au_batch"));
        w.close();
    });
    banc_.hote.v_nom_batch_a_traiter.clear();
    QCOMPARE(batch, ids_[1]);
    QCOMPARE(page, 3);
    QCOMPARE(selection, QList<int>{3});
    QVERIFY(focus);
    // The caption shows the batch name without its .pdf ending.
    QCOMPARE(legende, QStringLiteral("Batch %1 - revue/lot2").arg(ids_[1]));
    QCOMPARE(restants, 0);
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt(), batchs);
    // id_batch gives 0 for a name without a batch, so autre.pdf was not imported even though the
    // main window still named it.
    QCOMPARE(id_batch(QStringLiteral("autre.pdf")), 0);
}

void tst_batch_lancement::batch_inconnu()
{
    repondeur_messages boites;
    TfmVURK_batch w;
    w.vaaubatch = 999;
    w.vapage = 2;
    int batch = 0;
    bool ouverte = false;
    execute_modal(w, [&] {
        QTest::qWait(700);
        ouverte = w.isVisible();
        batch = w.UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
        w.close();
    });
    QCOMPARE(boites.textes, QStringList{QStringLiteral("Batch non trouvé.")});
    QVERIFY(ouverte);
    // After the failed search the window stays on the batch with the lowest ID instead of on no
    // batch.
    QCOMPARE(batch, valeur(QStringLiteral("select min(ID) from Batch_numerisation")).toInt());
}

void tst_batch_lancement::numero_demande_data()
{
    QTest::addColumn<int>("reponse");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("trouve");
    // The number 3 relies on the IDs following one another from 1: lance.pdf first, then the three
    // review batches. An unknown number gives two messages, the announcement and then the failure,
    // while a cancelled prompt gives none.
    QTest::newRow("batch existant") << 3 << QStringList{QStringLiteral("Allez au batch n° 3")} << true;
    QTest::newRow("batch inexistant") << 999
                                      << QStringList{QStringLiteral("Allez au batch n° 999"),
                                                     QStringLiteral("Batch non trouvé.")}
                                      << false;
    QTest::newRow("saisie annulée") << 0 << QStringList() << false;
}

void tst_batch_lancement::numero_demande()
{
    QFETCH(int, reponse);
    QFETCH(QStringList, messages);
    QFETCH(bool, trouve);
    // The three review batches must exist, otherwise batch 3 could be missing and the first row
    // would fail for the wrong reason.
    QVERIFY2(ids_[2] >= 3, "les batchs de la revue manquent");
    numero_saisi = reponse;
    repondeur_messages boites;
    TfmVURK_batch w;
    // The navigator's filter asks for the number: vaaubatch is not a batch.
    w.vaaubatch = -1;
    int batch = 0;
    execute_modal(w, [&] {
        QTest::qWait(700);
        batch = w.UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
        w.close();
    });
    QCOMPARE(boites.textes, messages);
    const int premier = valeur(QStringLiteral("select min(ID) from Batch_numerisation")).toInt();
    // For 3 the window must stand on batch 3. For 999 and for the cancelled prompt it must stand
    // on the lowest ID, so reponse itself is not compared.
    QCOMPARE(batch, trouve ? reponse : premier);
}

QTEST_MAIN(tst_batch_lancement)
#include "tst_batch_lancement.moc"
