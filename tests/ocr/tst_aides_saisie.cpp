// The entry aids of the page grid, typed as a user types them on a dossier
// file and on a database of the test server: a total computed with "C", the
// supplier picker from the identifier column (its keys and its button),
// partial dates completed from the batch or the work period, the rows of a
// multi-page document selected as its linked-pages count changes (a count
// past the batch's end brought back), and the warning on an exported page.

#include "tst_commandes_outils.h"

#include <QItemSelectionModel>
#include <QSpinBox>

#include <cmath>

#include "UOKfournisseurs.h"
#include "Ucadrefournisseurs.h"
#include "Uokoption.h"
#include "fmocr_engine.h"
#include "formprogress.h"

using namespace commandes_test;

namespace {

// prepare() writes this identifier on every page, with the card SOCIETE EXEMPLE. No page starts
// with siret_alpha, so a page that holds it took it from the picker.
const QString siret_exemple = QStringLiteral("73282932000074");
const QString siret_alpha = QStringLiteral("55210055400013");

// Chooses, once the card picker shows, the card named `nom` (nothing: the
// picker is cancelled) and keeps what its search edit held.
struct choix_carte
{
    // Set as soon as the picker is seen, before anything is chosen in it, so callers wait on it
    // before reading the other two fields. cartes stays at -1 until then.
    bool vu = false;
    QString recherche;
    int cartes = -1;
};

// Call it before the key or click that opens the picker: the picker is modal, and the timer does
// its work from the event loop while the picker is up. Keep the returned pointer, because the
// timer gives up at its next tick once the result is released.
std::shared_ptr<choix_carte> choisit_carte(const QString& nom)
{
    auto r = std::make_shared<choix_carte>();
    // The timer holds the result weakly. A test that ends early releases it, and the timer then
    // deletes itself instead of answering the picker of a later case.
    std::weak_ptr<choix_carte> faible = r;
    auto* t = new QTimer(qApp);
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, t, [t, faible, nom] {
        auto r = faible.lock();
        if (!r) {
            t->deleteLater();
            return;
        }
        // Another modal box, such as a question asked before the picker, fails this cast; the
        // timer simply tries again 20 ms later.
        auto* p = qobject_cast<TOKfournisseurs*>(QApplication::activeModalWidget());
        if (!p || !p->isVisible())
            return;
        // Stopped before the picker is touched: the wait further down runs the event loop, and a
        // timer still active would enter this code a second time for the same picker.
        t->stop();
        t->deleteLater();
        r->vu = true;
        TCadrefournisseurs* c = p->Cadrefournisseurs1;
        // Read before any name is typed below, so it is the text the picker was opened on.
        r->recherche = c->Edit1->text();
        QAbstractItemModel* m = c->grillefournisseur->model();
        // Counts the list as the picker opened on it, before the search is changed by this helper.
        r->cartes = m->rowCount();
        if (nom.isEmpty()) {
            press_button(p, QStringLiteral("Annule"));
            return;
        }
        // Compares the full displayed text of each cell, row by row, and makes the first match
        // current, which is the card that OK then takes. The column does not matter.
        auto cherche = [c, m, nom] {
            for (int i = 0; i < m->rowCount(); ++i)
                for (int j = 0; j < m->columnCount(); ++j)
                    if (m->index(i, j).data().toString() == nom) {
                        c->grillefournisseur->setCurrentIndex(m->index(i, j));
                        return true;
                    }
            return false;
        };
        // Not in the list the picker opened on: its name typed in the search.
        if (!cherche()) {
            tape(c->Edit1, nom);
            // Gives the list time to follow the typed search before the second lookup.
            QTest::qWait(600);
        }
        // A card still not found cancels the picker, so the modal window is not left open and the
        // test fails on its own comparisons.
        if (cherche())
            clique(p->cxok);
        else
            press_button(p, QStringLiteral("Annule"));
    });
    t->start();
    return r;
}

double montant(const QString& t)
{
    return t == QLatin1String("<NULL>") ? std::nan("") : t.toDouble();
}

}  // namespace

// Each case builds a fresh batch with prepare(), opens it in w_, works the grid through key and
// mouse helpers, then checks two places: the window's dataset or cells, and the stored row read
// back with v(). A value can be right in the first and not yet stored, as a row edit is saved when
// the row is left.
class tst_aides_saisie : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row, not just around each test function,
    // so every row gets its own dossier and window.
    void init();
    void cleanup();
    void cleanupTestCase();

    void total_par_touche_data();
    void total_par_touche();
    void identifiant_par_touche_data();
    void identifiant_par_touche();
    void bouton_identifiant();
    void date_partielle_data();
    void date_partielle();
    void pages_liees_data();
    void pages_liees();
    void avertissement_page_exportee_data();
    void avertissement_page_exportee();
    void fenetre_de_fond();

private:
    // The dossier, batch id_ of `pages` pages ready to save (identifier,
    // number and date of the period), with the cards of two suppliers.
    void prepare(bool serveur, int pages = 3);
    // Reads a column of page p in the current batch as text, "<NULL>" for a null. It needs id_, so
    // prepare() must have run.
    QString v(int p, const QString& c) const { return banc_.v(id_, p, c); }

    // Declared before banc_, which is built with a reference to it; members are destroyed in
    // reverse order, so the server outlives the bench and w_ goes first.
    serveur_mariadb serveur_{QStringLiteral("tst_aides_saisie")};
    banc banc_{serveur_};
    ocr_hote_simple hote_;
    int id_ = 0;
    std::unique_ptr<TfmVURK_batch> w_;
};

void tst_aides_saisie::initTestCase()
{
    banc_.debut(hote_);
}

void tst_aides_saisie::init()
{
    // This list is shared between cases; emptied here so that entries from one row are not carried
    // into the next.
    liste_erreurs.clear();
}

void tst_aides_saisie::cleanup()
{
    // Qt Test calls cleanup() after a failed case too, so the window is handed over here and not
    // at the end of each test. The two checks after it catch a progress form or a wait cursor left
    // behind by the case.
    banc_.fin_cas(&w_);
    QCOMPARE(Formprogresswexo, nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_aides_saisie::cleanupTestCase()
{
    banc_.fin(hote_);
}

void tst_aides_saisie::prepare(bool serveur, int pages)
{
    const QString e = banc_.prepare(serveur);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    // Exactly two cards: identifiant_par_touche() expects a picker opened with an empty search to
    // list 2. Another card here changes that count.
    OK(banc_.dossier->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) "
                                             "values (?, ?), (?, ?)"),
                              {siret_exemple, QStringLiteral("SOCIETE EXEMPLE"), siret_alpha, QStringLiteral("ALPHA")}));
    id_ = banc_.lot(QStringLiteral("saisie.pdf"), pages);
    QVERIFY(id_ > 0);
    // Page p is dated the 10th of month p, so page 1 has 2024-01-10 and page 3 has 2024-03-10;
    // date_partielle() relies on page 3 being the latest. The "0%1" pattern holds for up to 9
    // pages. The amounts agree with each other: 100 + 20 = 120.
    for (int p = 1; p <= pages; ++p)
        OK(banc_.page(id_, p, cols({{"REF_fournisseur", siret_exemple}, {"Nom_fournisseur", "SOCIETE EXEMPLE"},
                                    {"REF_document", QStringLiteral("F%1").arg(p)},
                                    {"Date_document", QStringLiteral("2024-0%1-10").arg(p)},
                                    {"Total_HT", 100.0}, {"Total_TVA", 20.0}, {"Total_TTC", 120.0}})));
}

// ---------------------------------------------------------------------------

void tst_aides_saisie::total_par_touche_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<QString>("champ");
    // The order must match the list champs in total_par_touche(), which pairs the two by index;
    // "TVA 2" is stored in Total_accessoire3.
    QTest::addColumn<QVariantList>("totaux");  // HT 1, HT 2, HT exo, TVA, TVA 2, TTC (null: none)
    QTest::addColumn<int>("touche");
    QTest::addColumn<QVariant>("attendu");     // null: the cell keeps its value, nothing saved
    QTest::addColumn<QString>("suite");        // column focused then, or "suivante" for the next row

    // An invalid variant. Among the totals it is written as a database null; as the expected value
    // it means that the key must change nothing.
    const QVariant n;
    // 120 - 20 = 100. The focus then goes to Total_TVA, past the two other HT columns.
    QTest::newRow("HT 1 depuis TTC et TVA") << false << "Total_HT" << QVariantList{n, n, n, 20.0, n, 120.0}
                                            << int(Qt::Key_C) << QVariant(100.0) << "Total_TVA";
    QTest::newRow("HT 1, serveur") << true << "Total_HT" << QVariantList{n, n, n, 20.0, n, 120.0} << int(Qt::Key_C)
                                   << QVariant(100.0) << "Total_TVA";
    // 150 - 100 - 30 = 20: the HT already present is taken off along with the TVA.
    QTest::newRow("HT 2") << false << "Total_accessoire1" << QVariantList{100.0, n, n, 30.0, n, 150.0}
                          << int(Qt::Key_C) << QVariant(20.0) << "Total_TVA";
    // 136.5 - 100 - 5 - 20 - 1.5 = 10: both TVA amounts and both other HT amounts are taken off.
    QTest::newRow("HT exo avec TVA 2") << false << "Total_accessoire2" << QVariantList{100.0, 5.0, n, 20.0, 1.5, 136.5}
                                       << int(Qt::Key_C) << QVariant(10.0) << "Total_TVA";
    // 140 - 100 - 10 - 5 - 1.5 = 23.5. From this column on, the focus goes down to the next page
    // instead of along the row.
    QTest::newRow("TVA") << false << "Total_TVA" << QVariantList{100.0, 10.0, 5.0, n, 1.5, 140.0} << int(Qt::Key_C)
                         << QVariant(23.5) << "suivante";
    // The one total that is a sum: 100 + 10 + 5 + 20 + 1.5 = 136.5.
    QTest::newRow("TTC") << false << "Total_TTC" << QVariantList{100.0, 10.0, 5.0, 20.0, 1.5, n} << int(Qt::Key_C)
                         << QVariant(136.5) << "suivante";
    QTest::newRow("TTC, serveur") << true << "Total_TTC" << QVariantList{1250.0, n, n, 250.0, n, n}
                                  << int(Qt::Key_C) << QVariant(1500.0) << "suivante";
    // Without HT 1 the sum is refused, even though HT 2 and TVA are there (10 + 2 = 12); the 12
    // already in the cell stays.
    QTest::newRow("TTC sans HT") << false << "Total_TTC" << QVariantList{n, 10.0, n, 2.0, n, 12.0} << int(Qt::Key_C)
                                 << QVariant() << "";
    // There is no TTC to subtract from, so the 50 stays.
    QTest::newRow("HT 1 sans TTC") << false << "Total_HT" << QVariantList{50.0, n, n, 20.0, n, n} << int(Qt::Key_C)
                                   << QVariant() << "";
    // With no HT at all, 120 must not be taken as the TVA; the 20 stays.
    QTest::newRow("TVA sans base") << false << "Total_TVA" << QVariantList{n, n, n, 20.0, n, 120.0} << int(Qt::Key_C)
                                   << QVariant() << "";
}

void tst_aides_saisie::total_par_touche()
{
    QFETCH(bool, serveur);
    QFETCH(QString, champ);
    QFETCH(QVariantList, totaux);
    QFETCH(int, touche);
    QFETCH(QVariant, attendu);
    QFETCH(QString, suite);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    prepare(serveur);
    const QStringList champs = {QStringLiteral("Total_HT"), QStringLiteral("Total_accessoire1"),
                                QStringLiteral("Total_accessoire2"), QStringLiteral("Total_TVA"),
                                QStringLiteral("Total_accessoire3"), QStringLiteral("Total_TTC")};
    // Only page 2 gets the totals of the data row; pages 1 and 3 keep those of prepare() and serve
    // as witnesses at the end. The column name is put into the text because SQL cannot bind it,
    // while the values are bound, a missing one as a null of type double.
    for (int i = 0; i < champs.size(); ++i)
        OK(banc_.dossier->execute(QStringLiteral("update Batch_numerisation_page set %1 = ? where ID_BATCH = ? and "
                                                 "Page_BATCH = 2")
                                      .arg(champs.at(i)),
                                  {totaux.at(i).isNull() ? QVariant(QMetaType(QMetaType::Double)) : totaux.at(i), id_}));
    // Read before the window opens, so a refused key is compared with what was really stored.
    const QString avant = v(2, champ);
    w_ = ouvre_batch(id_);
    QVERIFY(w_);
    pages_test::Repondeur messages;
    // The click makes the cell current; the key is then sent to the grid itself, not to an editor.
    clique_cellule(*w_, 2, champ);
    // A lower-case letter counts as its capital.
    QTest::keyClick(w_->grillepage, Qt::Key(touche), Qt::NoModifier);
    // Leaves time for a late message or save to appear before the checks that expect none.
    QTest::qWait(100);
    QVERIFY2(messages.textes.isEmpty(), qPrintable(messages.textes.join(QLatin1Char('|'))));
    if (attendu.isNull()) {
        // The key is swallowed: nothing typed, nothing saved.
        QCOMPARE(v(2, champ), avant);
        // A saved row has traitee at 1, as checked further down, so 0 shows that no save took
        // place.
        QCOMPARE(v(2, QStringLiteral("traitee")), QStringLiteral("0"));
        // The grid may have opened an editor on the key; if so, the letter must not have been
        // typed into it.
        if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QVERIFY2(!e->text().contains(QLatin1Char('C'), Qt::CaseInsensitive), qPrintable(e->text()));
        return;
    }
    QCOMPARE(montant(v(2, champ)), attendu.toDouble());
    QCOMPARE(v(2, QStringLiteral("traitee")), QStringLiteral("1"));
    // Browse means that the computed value was posted, with no edit left pending on the row.
    QCOMPARE(w_->UniTablebatch_page->state(), DatasetState::Browse);
    // The cell shows two decimals and a comma, with no thousands separator: 23.5 gives "23,50" and
    // 1500 gives "1500,00".
    QCOMPARE(cellule(*w_, 2, champ).data(Qt::EditRole).toString(),
             QString::number(attendu.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    // "suivante" expects the same column on page 3; any other value names a column on page 2. Both
    // are retried, as the move may follow the save.
    if (suite == QLatin1String("suivante"))
        QTRY_COMPARE(w_->grillepage->currentIndex(), cellule(*w_, 3, champ));
    else
        QTRY_COMPARE(w_->grillepage->currentIndex(), cellule(*w_, 2, suite));
    // The other pages are untouched.
    QCOMPARE(v(1, QStringLiteral("traitee")), QStringLiteral("0"));
    // Page 3 may have become the current row by now; being moved to must not mark it as processed.
    QCOMPARE(v(3, QStringLiteral("traitee")), QStringLiteral("0"));
}

void tst_aides_saisie::identifiant_par_touche_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QString>("touche");
    QTest::addColumn<QString>("carte");        // the card chosen, empty: picker cancelled
    QTest::addColumn<QString>("recherche");    // what the picker searched
    QTest::addColumn<QString>("identifiant");  // stored then
    QTest::addColumn<QString>("nom");
    QTest::newRow("barre, cellule vide") << false << "" << "/" << "ALPHA" << "" << siret_alpha
                                         << "ALPHA";
    // The typed text becomes the search, in capitals: "alp" is looked up as "ALP". The colon
    // itself does not reach the search.
    QTest::newRow("deux-points après un nom") << false << "alp" << ":" << "ALPHA" << "ALP"
                                              << siret_alpha << "ALPHA";
    QTest::newRow("barre, serveur") << true << "" << "/" << "ALPHA" << "" << siret_alpha << "ALPHA";
    // Cancelling keeps both the identifier and the name that the page had.
    QTest::newRow("choix annulé") << false << "" << "/" << "" << "" << siret_exemple
                                  << "SOCIETE EXEMPLE";
}

void tst_aides_saisie::identifiant_par_touche()
{
    QFETCH(bool, serveur);
    // This local hides the typing helper of the same name, hence the call to ::tape below. The
    // other tests that fetch a column called tape do the same.
    QFETCH(QString, tape);
    QFETCH(QString, touche);
    QFETCH(QString, carte);
    QFETCH(QString, recherche);
    QFETCH(QString, identifiant);
    QFETCH(QString, nom);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    prepare(serveur);
    // The window gets its supplier picker from this pointer, so it is set before the batch opens
    // and put back to null at the end, since it outlives the test.
    fenetre_ocr::cree_selecteur_fournisseurs = &cree_selecteur_okfournisseurs<fenetre_ocr::selecteur_fournisseurs>;
    w_ = ouvre_batch(id_);
    QVERIFY(w_);
    pages_test::Repondeur messages;
    QWidget* e = edite_cellule(*w_, 2, QStringLiteral("REF_fournisseur"));
    QVERIFY(e);
    ::tape(e, tape);
    // The picker's watcher and the answer to the recalculation question are both set up before the
    // key is sent, as the boxes may open while the key is being handled. The question is answered
    // "Non" if it comes; the test does not require it.
    auto choix = choisit_carte(carte);
    reponse_question pas_de_recalcul(QStringLiteral("No"), QStringLiteral("Voulez vous recalculer tous les documents"));
    QTest::keyClick(e, touche.at(0).toLatin1());
    QTRY_VERIFY(choix->vu);
    QCOMPARE(choix->recherche, recherche);
    // An empty search filters nothing, so the two cards of prepare() must be listed.
    if (recherche.isEmpty())
        QCOMPARE(choix->cartes, 2);
    // The choice is checked first in the window's dataset, while the row is still being edited;
    // the stored row is checked after the click on another page.
    QTRY_COMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("REF_fournisseur")).asString(), identifiant);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).asString(), nom);
    // The row is saved when it is left.
    clique_cellule(*w_, 1, QStringLiteral("Page_BATCH"));
    QTRY_COMPARE(v(2, QStringLiteral("REF_fournisseur")), identifiant);
    QCOMPARE(v(2, QStringLiteral("Nom_fournisseur")), nom);
    fenetre_ocr::cree_selecteur_fournisseurs = nullptr;
}

// The cell's button: an unknown text opens the picker on it and takes the
// card chosen; a known supplier opens it on its name and keeps its
// identifier whatever is chosen.
void tst_aides_saisie::bouton_identifiant()
{
    prepare(false);
    fenetre_ocr::cree_selecteur_fournisseurs = &cree_selecteur_okfournisseurs<fenetre_ocr::selecteur_fournisseurs>;
    w_ = ouvre_batch(id_);
    QVERIFY(w_);
    pages_test::Repondeur messages;
    reponse_question pas_de_recalcul(QStringLiteral("No"), QStringLiteral("Voulez vous recalculer tous les documents"));
    // The button is an action of the line edit, found by its object name. The cast on the null
    // return is needed because both returns of the lambda must have the same type.
    auto bouton_de = [](QLineEdit* l) {
        for (QAction* a : l->actions())
            if (a->objectName() == QLatin1String("bouton_REF_fournisseur"))
                return a;
        return static_cast<QAction*>(nullptr);
    };

    // Known supplier: the picker on its name; the choice leaves the cell.
    auto* l = qobject_cast<QLineEdit*>(edite_cellule(*w_, 1, QStringLiteral("REF_fournisseur")));
    QVERIFY(l);
    QAction* b = bouton_de(l);
    QVERIFY(b);
    // ALPHA is chosen on purpose, though the page belongs to the other supplier: the identifier
    // must still be siret_exemple afterwards.
    auto choix = choisit_carte(QStringLiteral("ALPHA"));
    QVERIFY(clique_action(l, b));
    QTRY_VERIFY(choix->vu);
    QCOMPARE(choix->recherche, QStringLiteral("SOCIETE EXEMPLE"));
    // Lets a late write happen before checking that the identifier did not change.
    QTest::qWait(50);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("REF_fournisseur")).asString(), siret_exemple);

    // Unknown text: no card for it, no new one; the card chosen is taken.
    l = qobject_cast<QLineEdit*>(edite_cellule(*w_, 2, QStringLiteral("REF_fournisseur")));
    QVERIFY(l);
    ::tape(l, QStringLiteral("zz"));
    // Looked up again: the previous action belongs to the line edit of page 1.
    b = bouton_de(l);
    QVERIFY(b);
    // Two watchers wait together here. A question comes before the picker and gets "Non"; the
    // picker's watcher passes over it because it is not a picker. The check on pressed proves that
    // the question was really asked.
    auto non = answer_modal(QStringLiteral("Non"));
    choix = choisit_carte(QStringLiteral("ALPHA"));
    QVERIFY(clique_action(l, b));
    QTRY_VERIFY(choix->vu);
    QVERIFY2(non->pressed, qPrintable(non->error));
    QCOMPARE(choix->recherche, QStringLiteral("ZZ"));
    QTRY_COMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("REF_fournisseur")).asString(), siret_alpha);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).asString(), QStringLiteral("ALPHA"));
    clique_cellule(*w_, 3, QStringLiteral("Page_BATCH"));
    QTRY_COMPARE(v(2, QStringLiteral("REF_fournisseur")), siret_alpha);
    // The choice made on page 1 must have left no trace: same identifier, and the row not marked
    // as processed.
    QCOMPARE(v(1, QStringLiteral("REF_fournisseur")), siret_exemple);
    QCOMPARE(v(1, QStringLiteral("traitee")), QStringLiteral("0"));
    QVERIFY2(messages.textes.isEmpty(), qPrintable(messages.textes.join(QLatin1Char('|'))));
    fenetre_ocr::cree_selecteur_fournisseurs = nullptr;
}

// The year, and the month when it is missing, come from the batch's latest date and not from the
// edited row, which is page 1 of January: "21" gives 21 March 2024.
void tst_aides_saisie::date_partielle_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QDate>("attendu");
    // The batch's latest date is 10/03/2024 (page 3).
    QTest::newRow("jour et mois") << false << "0503" << QDate(2024, 3, 5);
    QTest::newRow("jour et mois, serveur") << true << "0503" << QDate(2024, 3, 5);
    QTest::newRow("jour seul: mois du batch") << false << "21" << QDate(2024, 3, 21);
    // April has 30 days, so 31/04 becomes 30/04 and does not run over into May.
    QTest::newRow("jour trop grand ramené") << false << "3104" << QDate(2024, 4, 30);
    QTest::newRow("avec séparateurs") << false << "05/11" << QDate(2024, 11, 5);
    QTest::newRow("date complète gardée") << false << "15/07/2024" << QDate(2024, 7, 15);
}

void tst_aides_saisie::date_partielle()
{
    QFETCH(bool, serveur);
    QFETCH(QString, tape);
    QFETCH(QDate, attendu);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    prepare(serveur);
    w_ = ouvre_batch(id_);
    QVERIFY(w_);
    pages_test::Repondeur messages;
    QWidget* e = edite_cellule(*w_, 1, QStringLiteral("Date_document"));
    QVERIFY(e);
    ::tape(e, tape);
    // Return puts the completed date in the cell, checked at once in its displayed form; the row
    // is stored when the next click leaves it.
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(w_->grillepage->model()->index(ligne_de(*w_, 1), cellule(*w_, 1, QStringLiteral("Date_document")).column())
                 .data()
                 .toString(),
             attendu.toString(QStringLiteral("dd/MM/yyyy")));
    clique_cellule(*w_, 2, QStringLiteral("Page_BATCH"));
    // The first ten characters are the yyyy-MM-dd part, so a time after the date does not disturb
    // the comparison.
    QTRY_COMPARE(QDate::fromString(v(1, QStringLiteral("Date_document")).left(10), Qt::ISODate), attendu);
    QVERIFY2(messages.textes.isEmpty(), qPrintable(messages.textes.join(QLatin1Char('|'))));
}

// A count n above zero on page p selects pages p - n to p; below zero, p to p - n. So 2 on page 3
// gives 1 to 3, and -1 on page 2 gives 2 to 3. The message texts must match the window's letter
// for letter, accents included.
void tst_aides_saisie::pages_liees_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<int>("stocke");
    QTest::addColumn<int>("premiere");  // pages selected then
    QTest::addColumn<int>("derniere");
    QTest::addColumn<QString>("message");
    QTest::newRow("2 sur la troisième") << false << 3 << "2" << 2 << 1 << 3 << "";
    QTest::newRow("2 sur la troisième, serveur") << true << 3 << "2" << 2 << 1 << 3 << "";
    QTest::newRow("-1 sur la deuxième") << false << 2 << "-1" << -1 << 2 << 3 << "";
    // Page 1 has no page before it, so the count falls to 0 and just the page itself is selected.
    QTest::newRow("1 sur la première ramené à 0")
        << false << 1 << "1" << 0 << 1 << 1 << "Nb P Liéés hors du batch, ramené à 0";
    // Page 3 has two pages before it, so 9 falls to 2 and the selection is 1 to 3.
    QTest::newRow("9 sur la troisième ramené à 2")
        << false << 3 << "9" << 2 << 1 << 3 << "Nb P Liéés hors du batch, ramené à 2";
    // In a batch of 4, one page follows page 3, so -3 falls to -1 and the selection is 3 to 4.
    QTest::newRow("-3 sur la troisième ramené à -1, serveur")
        << true << 3 << "-3" << -1 << 3 << 4 << "Nb P Liéés hors du batch, ramené à -1";
}

void tst_aides_saisie::pages_liees()
{
    QFETCH(bool, serveur);
    QFETCH(int, page);
    QFETCH(QString, tape);
    QFETCH(int, stocke);
    QFETCH(int, premiere);
    QFETCH(int, derniere);
    QFETCH(QString, message);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    // Four pages, so that page 3 has neighbours on both sides. The limits expected in the data
    // rows depend on this number.
    prepare(serveur, 4);
    w_ = ouvre_batch(id_);
    QVERIFY(w_);
    pages_test::Repondeur messages;
    auto* spin = qobject_cast<QSpinBox*>(edite_cellule(*w_, page, QStringLiteral("Page_document")));
    QVERIFY(spin);
    ::tape(spin, tape);
    // No Return and no change of row come first: the count must be stored while its editor is
    // still in use.
    QTRY_COMPARE(v(page, QStringLiteral("Page_document")), QString::number(stocke));
    if (!message.isEmpty())
        QTRY_COMPARE(messages.textes, QStringList{message});
    QTRY_COMPARE(w_->grillepage->selectionModel()->selectedRows().size(), derniere - premiere + 1);
    QList<int> vues;
    for (const QModelIndex& i : w_->grillepage->selectionModel()->selectedRows())
        vues << w_->DataSourcebatch_page->value(i.row(), QStringLiteral("Page_BATCH")).toInt();
    // The selection model promises no order, so the page numbers are sorted before they are
    // compared with the expected run.
    std::sort(vues.begin(), vues.end());
    QList<int> attendues;
    for (int p = premiere; p <= derniere; ++p)
        attendues << p;
    QCOMPARE(vues, attendues);
    if (message.isEmpty()) {
        // A message could still arrive late; the wait makes its absence mean something.
        QTest::qWait(150);
        QVERIFY2(messages.textes.isEmpty(), qPrintable(messages.textes.join(QLatin1Char('|'))));
    }
    // Nothing else moved.
    for (int p = 1; p <= 4; ++p)
        if (p != page)
            QCOMPARE(v(p, QStringLiteral("Page_document")), QStringLiteral("<NULL>"));
}

void tst_aides_saisie::avertissement_page_exportee_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::newRow("fichier") << false;
    QTest::newRow("serveur") << true;
}

// Each edit started on an exported page warns, also on the row already
// warned of; the edit then goes on and is saved. Pages not exported say
// nothing.
void tst_aides_saisie::avertissement_page_exportee()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    prepare(serveur);
    // Written before the window opens, so the grid loads page 2 as already exported.
    OK(banc_.dossier->execute(
        QStringLiteral("update Batch_numerisation_page set OK_export_cpta = 'O' where ID_BATCH = ? and Page_BATCH = 2"),
        {id_}));
    w_ = ouvre_batch(id_);
    QVERIFY(w_);
    pages_test::Repondeur messages;
    const QString avertissement = QStringLiteral("Document déja exporté en compta");

    edite_cellule(*w_, 2, QStringLiteral("REF_document"));
    QTRY_COMPARE(messages.textes, QStringList{avertissement});
    // Back in the window (the desktop gives it back its activation), the
    // cell's editor has the focus.
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    QTRY_VERIFY2(qobject_cast<QLineEdit*>(QApplication::focusWidget()), "l'édition ne continue pas");
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // Proves that the focused line edit is the grid's own cell editor and not a field elsewhere in
    // the window.
    QCOMPARE(e->parentWidget(), w_->grillepage->viewport());
    ::tape(e, QStringLiteral("f2-bis"));
    // Return saves the cell and opens the next cell's editor on the same
    // row: that edit start warns as well.
    QTest::keyClick(e, Qt::Key_Return);
    QTRY_COMPARE(messages.textes.size(), 2);
    QCOMPARE(messages.textes.at(1), avertissement);
    clique_cellule(*w_, 1, QStringLiteral("Page_BATCH"));
    QTRY_COMPARE(v(2, QStringLiteral("REF_document")), QStringLiteral("F2-BIS"));
    // Leaving the row and saving it add no warning; the two come from the two edit starts. The
    // stored text is in capitals: "f2-bis" became "F2-BIS".
    QCOMPARE(messages.textes.size(), 2);

    // The same row again, without leaving it: each edit start warns, a key
    // that opens the editor too.
    clique_cellule(*w_, 2, QStringLiteral("Total_HT"));
    QTest::keyClick(w_->grillepage, Qt::Key_1);
    QTRY_COMPARE(messages.textes.size(), 3);
    QCOMPARE(messages.textes.at(2), avertissement);
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // Escape drops the typed 1, so the next edit starts again from the stored total.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QWidget* encore = edite_cellule(*w_, 2, QStringLiteral("Total_HT"));
    QTRY_COMPARE(messages.textes.size(), 4);
    QCOMPARE(messages.textes.at(3), avertissement);
    // The warning is what is being checked; the editor is closed if the helper returned one.
    if (encore)
        QTest::keyClick(encore, Qt::Key_Escape);

    // The accounting box of the page too.
    clique_cellule(*w_, 3, QStringLiteral("Page_BATCH"));
    QTest::qWait(50);
    // Counted after page 2 was left, so the check below measures just what the box adds.
    const int avant = messages.textes.size();
    const QModelIndex cpta = cellule(*w_, 2, QStringLiteral("autorise_compta"));
    // Goes straight through the model, with no editor opened: the warning must come from the
    // change of the box as well.
    w_->grillepage->model()->setData(cpta, Qt::Unchecked, Qt::CheckStateRole);
    QTRY_COMPARE(messages.textes.size(), avant + 1);
    QCOMPARE(messages.textes.last(), avertissement);

    // Another page: no warning.
    const int vus = messages.textes.size();
    QWidget* autre = edite_cellule(*w_, 3, QStringLiteral("REF_document"));
    QVERIFY(autre);
    QTest::keyClick(autre, Qt::Key_Escape);
    // Time for a warning that should not come.
    QTest::qWait(100);
    QCOMPARE(messages.textes.size(), vus);
}

// The background window's grid warns in its task dialog.
void tst_aides_saisie::fenetre_de_fond()
{
    prepare(false);
    OK(banc_.dossier->execute(
        QStringLiteral("update Batch_numerisation_page set OK_export_cpta = 'O' where ID_BATCH = ? and Page_BATCH = 1"),
        {id_}));
    // This window is built directly, apart from w_, and cannot run without the NSOCR engine, so
    // okinit is checked before anything else.
    TfmVURK_engine w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    QVERIFY(w.ouvrir_batch());
    QVERIFY(w.UniTablebatch->locate(QStringLiteral("ID"), id_));
    repondeur_tache tache;
    // Two edit starts on the exported page, one on another page.
    w.grillepageEditing(ligne_de(w, 1));
    w.grillepageEditing(ligne_de(w, 1));
    w.grillepageEditing(ligne_de(w, 2));
    // Two copies of the same text: one for each start on page 1, the repeat included, and none for
    // page 2.
    QCOMPARE(w.AdvTaskDialog1->messages_vus, QStringList(2, QStringLiteral("Document déja exporté en compta")));
    w.fermer_batch();
}

// QTEST_MAIN creates the application object that the widgets need. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_aides_saisie)
#include "tst_aides_saisie.moc"
