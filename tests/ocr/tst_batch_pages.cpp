// The page list of the batch window on a dossier file: error marks, row and
// cell styles, the checks and rules of a page save driven through the grid
// as a user types, amounts typed as expressions, the identifier check, the
// error list, the footer and status line, the batch legend and the log of a
// batch deletion.

#include "tst_batch_outils.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "Uokoption.h"
#include "dataset.h"
#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "gridmodel.h"

using namespace batch_test;

namespace {

// The supplier picker of the tests: it records what it is asked and
// answers `reponse` (1 = OK) with `choisie` as the current card.
struct selecteur_essai : fenetre_ocr::selecteur_fournisseurs
{
    // Static because the factory creates a new picker each time it is called: a test sets the
    // answers before the object exists and reads the calls without holding a pointer to it. The
    // values last from one test to the next, so a test clears `appels` before it counts.
    static QStringList appels;
    static int reponse;
    static QString choisie;
    void filtre(const QString& texte) override { appels << QStringLiteral("filtre ") + texte; }
    // No card ever matches the filter, which leads the window to ask whether to create a supplier.
    bool vide() override { return true; }
    void nouvelle_carte(const QString& identification) override
    {
        appels << QStringLiteral("nouvelle ") + identification;
    }
    int execute() override
    {
        // Logged as well as answered, so that a test can check the order: filter first, then the
        // new card if there is one, then the picker itself.
        appels << QStringLiteral("execute");
        return reponse;
    }
    QString identification() override { return choisie; }
};
QStringList selecteur_essai::appels;
int selecteur_essai::reponse = 0;
QString selecteur_essai::choisie;

// Has the signature of the `cree_selecteur_fournisseurs` hook. The parent is ignored and the
// caller receives an object allocated with `new`.
fenetre_ocr::selecteur_fournisseurs* cree_selecteur_essai(QWidget*)
{
    return new selecteur_essai;
}

// A host whose main window gives its own look to invoices.
struct hote_style : ocr_hote_simple
{
    // Answers for a single style name, with a blue text brush and an empty background brush. Other
    // names get an empty style.
    style_ocr style(const QString& nom) const override
    {
        if (nom == QLatin1String("cxStylefaach"))
            return {QBrush(Qt::blue), QBrush(), QFont()};
        return {};
    }
};

}  // namespace

// The tests share one window and one batch, and Qt Test runs the slots in the order they are
// declared. The order matters: marks and styles are read on the rows as inserted, the edits then
// change them, the footer is checked on the result, and the test that closes the window comes
// last. Each editing test works mainly on a page of its own, so that one does not spoil the
// starting values of another.
class tst_batch_pages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void marques_erreur_data();
    void marques_erreur();
    void styles_data();
    void styles();
    void styles_de_l_hote();
    void nom_sans_identifiant_refuse();
    void date_hors_periode_refusee();
    void montants_saisis_en_expression();
    void totaux_nuls_enregistres_vides();
    void page_non_exportable_sans_controle();
    void pendant_un_traitement_pas_de_regle();
    void identifiant_inconnu();
    void identifiant_inconnu_fenetre_de_fond();
    void liste_des_erreurs();
    void pied_et_ligne_d_etat();
    void legende_et_destruction_du_batch();
    void saisie_en_cours_gardee_a_la_fermeture();

private:
    int ligne(int page) const;
    QModelIndex cellule(int page, const QString& champ) const;
    QString texte(int page, const QString& champ) const { return cellule(page, champ).data().toString(); }
    // Double-clicks the cell, types `valeur` and presses Enter.
    void saisit(int page, const QString& champ, const QString& valeur);
    // Clicks the page number of another page: the row left is saved.
    void clique_page(int page);
    // Reads through SQL and not through the dataset, so it sees only what has been saved, not what
    // is still being edited in the grid.
    QVariant en_base(int page, const QString& champ) const;

    // Declared before the window, hence destroyed after it: the dossier and the host outlive the
    // window that uses them.
    banc banc_;
    std::unique_ptr<TfmVURK_batch> w_;
    // Taken from the window once it is open; not to be used after `cleanupTestCase` resets `w_`.
    DatasetModel* m_ = nullptr;
    int id_ = 0;
};

// Builds ten pages, each made for certain tests, then opens the window on them. The rows must
// exist before the window is created, since it loads the batch as it opens.
void tst_batch_pages::initTestCase()
{
    const QString e = banc_.prepare();
    QVERIFY2(e.isEmpty(), qPrintable(e));
    id_ = ajoute_batch(QStringLiteral("scans/lot.pdf"), 10);
    QVERIFY(id_ > 0);
    // Turns a braced list into the field map that `ajoute_page` lays over its defaults (invoice,
    // 300 DPI, allowed for accounting). A field named here replaces the default of the same name.
    auto champs = [](std::initializer_list<std::pair<const char*, QVariant>> l) {
        QVariantMap m;
        for (const auto& [k, v] : l)
            m.insert(QString::fromLatin1(k), v);
        return m;
    };
    const QString d = QStringLiteral("Date_document");
    // The reference page: every field filled and 100 + 20 = 120, so it carries no mark. The other
    // tests click on it to leave the row they edit.
    QVERIFY(ajoute_page(id_, 1, champs({{"REF_fournisseur", "73282932000074"}, {"REF_document", "F1"},
                                        {"Date_document", "2024-03-15"}, {"Total_HT", 100.0},
                                        {"Total_TVA", 20.0}, {"Total_TTC", 120.0}}))
                .isEmpty());
    // No supplier identifier and totals of 0, which earns both marks.
    QVERIFY(ajoute_page(id_, 2, champs({{"REF_document", "F2"}, {"Date_document", "2024-03-16"},
                                        {"Total_HT", 0.0}, {"Total_TTC", 0.0}}))
                .isEmpty());
    // Pages 3 and 4 are as empty as a page can be, yet expect no mark: one is of type NO EXP, the
    // other is not allowed for accounting.
    QVERIFY(ajoute_page(id_, 3, champs({{"option1", "NO EXP"}})).isEmpty());
    QVERIFY(ajoute_page(id_, 4, champs({{"autorise_compta", "N"}})).isEmpty());
    // Already exported, with all five amounts in use: 50 + 10 + 5 + 10 + 2 = 77, the total with
    // tax.
    QVERIFY(ajoute_page(id_, 5, champs({{"option1", "AV"}, {"OK_export_cpta", "O"}, {"REF_fournisseur", "X5"},
                                        {"REF_document", "A5"}, {"Date_document", "2024-05-01"},
                                        {"Total_HT", 50.0}, {"Total_accessoire1", 10.0},
                                        {"Total_accessoire2", 5.0}, {"Total_TVA", 10.0},
                                        {"Total_accessoire3", 2.0}, {"Total_TTC", 77.0}}))
                .isEmpty());
    // Wrong on purpose: 100 + 20 is 120 and not 130, the date is missing and the resolution is
    // 200. The skew of 1250 is shown as 1,25 % in the status line.
    QVERIFY(ajoute_page(id_, 6, champs({{"option1", "IMMO"}, {"REF_fournisseur", "R6"}, {"REF_document", "D6"},
                                        {"Resolution_PPP", 200}, {"Total_HT", 100.0}, {"Total_TVA", 20.0},
                                        {"Total_TTC", 130.0}, {"Inclinaison", 1250}}))
                .isEmpty());
    // Has amounts and a date but no identifier, ready for the test that types a name alone.
    QVERIFY(ajoute_page(id_, 7, champs({{"REF_document", "D7"}, {"Date_document", "2024-02-02"},
                                        {"Total_HT", 10.0}, {"Total_TTC", 10.0}}))
                .isEmpty());
    QVERIFY(ajoute_page(id_, 8, champs({{"REF_fournisseur", "R8"}, {"REF_document", "D8"},
                                        {"Date_document", "2024-01-10"}, {"Total_HT", 10.0}, {"Total_TTC", 10.0}}))
                .isEmpty());
    // Left without amounts, which are typed later as expressions.
    QVERIFY(ajoute_page(id_, 9, champs({{"REF_fournisseur", "R9"}, {"REF_document", "D9"},
                                        {"Date_document", "2024-04-04"}}))
                .isEmpty());
    // Two bases: 40 + 60 + 20 = 120. Its date is the latest of the batch, the one the footer is
    // expected to show.
    QVERIFY(ajoute_page(id_, 10, champs({{"REF_fournisseur", "R10"}, {"REF_document", "D10"},
                                         {"Date_document", "2024-06-30"}, {"Total_HT", 40.0},
                                         {"Total_accessoire1", 60.0}, {"Total_TVA", 20.0}, {"Total_TTC", 120.0}}))
                .isEmpty());
    Q_UNUSED(d);

    // The window opens on the most recent batch, for review.
    w_ = std::make_unique<TfmVURK_batch>();
    QVERIFY2(w_->okinit, "moteur NSOCR introuvable");
    w_->resize(1900, 900);
    w_->show();
    // The window must be active before any typing, because `saisit` finds the cell editor through
    // the application's focus widget.
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    // Polled with the event loop running, so the tables may finish opening after the window is
    // shown.
    QTRY_VERIFY(w_->UniTablebatch->active());
    QTRY_COMPARE(w_->UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), id_);
    m_ = w_->DataSourcebatch_page;
    QVERIFY(m_);
    QCOMPARE(m_->rowCount(), 10);
    capture(w_.get(), QStringLiteral("batch_liste_des_pages"));
}

// Runs even when `initTestCase` has failed, so `w_` may still be null here. The window is closed
// and destroyed before the wait dialog, and the global pointer is cleared so that nothing keeps
// the deleted dialog.
void tst_batch_pages::cleanupTestCase()
{
    fenetre_ocr::cree_selecteur_fournisseurs = nullptr;
    if (w_)
        w_->close();
    w_.reset();
    delete fmWait;
    fmWait = nullptr;
}

// Searches by page number rather than computing page - 1, because the row depends on what the list
// holds. Gives -1 when the page is absent.
int tst_batch_pages::ligne(int page) const
{
    for (int r = 0; r < m_->rowCount(); ++r)
        if (m_->value(r, QStringLiteral("Page_BATCH")).toInt() == page)
            return r;
    return -1;
}

QModelIndex tst_batch_pages::cellule(int page, const QString& champ) const
{
    return m_->index(ligne(page), m_->columnOfField(champ));
}

// Works through mouse and keyboard events, so the value passes through the same editor and checks
// as a user's. The value ends up in the row under edit, not yet in the database; `clique_page`
// does the saving. A failed check leaves this helper only: the calling test is marked as failed
// but goes on.
void tst_batch_pages::saisit(int page, const QString& champ, const QString& valeur)
{
    QTableView* g = w_->grillepage;
    // Back to the window after a message box, as the desktop does.
    if (!w_->isActiveWindow()) {
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }
    const QModelIndex i = cellule(page, champ);
    QVERIFY2(i.isValid(), qPrintable(champ));
    // Scrolled first, since the clicks below need the cell's rectangle to lie inside the viewport.
    g->scrollTo(i);
    const QPoint centre = g->visualRect(i).center();
    // The single click makes the row current, which saves any other row left in edit; the double
    // click then opens the editor.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, centre);
    QWidget* editeur = QApplication::focusWidget();
    // Focus still on the grid means that no editor opened, and the text would be typed into the
    // grid itself.
    QVERIFY2(editeur && editeur != g, qPrintable(QStringLiteral("pas d'éditeur pour ") + champ));
    tape(editeur, valeur);
    QTest::keyClick(editeur, Qt::Key_Return);
}

// `page` must differ from the page being edited, otherwise no row is left and nothing is saved.
void tst_batch_pages::clique_page(int page)
{
    QTableView* g = w_->grillepage;
    const QModelIndex i = cellule(page, QStringLiteral("Page_BATCH"));
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    // Lets the event loop run so that the effects of the row change are done before the caller
    // looks at them.
    QTest::qWait(50);
}

QVariant tst_batch_pages::en_base(int page, const QString& champ) const
{
    // The field name is joined to the text because SQL cannot bind a column name; callers pass
    // only names written in the tests. A null result means an SQL NULL, a missing row or a failed
    // query alike.
    return valeur(QStringLiteral("select ") + champ +
                      QStringLiteral(" from Batch_numerisation_page where ID_BATCH = ? and Page_BATCH = ?"),
                  {id_, page});
}

void tst_batch_pages::marques_erreur_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("tva");
    QTest::newRow("facture complète et juste") << 1 << "" << "";
    QTest::newRow("bases et TTC nuls, identifiant vide") << 2 << "#" << "#";
    QTest::newRow("non exportable") << 3 << "" << "";
    QTest::newRow("non autorisée en compta") << 4 << "" << "";
    QTest::newRow("cinq montants justes") << 5 << "" << "";
    QTest::newRow("TTC différent, date vide") << 6 << "#" << "#";
    QTest::newRow("deux bases justes") << 10 << "" << "";
}

void tst_batch_pages::marques_erreur()
{
    QFETCH(int, page);
    QFETCH(QString, saisie);
    QFETCH(QString, tva);
    QCOMPARE(texte(page, QStringLiteral("Erreur_saisie")), saisie);
    QCOMPARE(texte(page, QStringLiteral("Erreur_tva")), tva);
    // The `erreur` field sums up the two marks: X as soon as one is set. The error list filters on
    // it.
    QCOMPARE(m_->value(ligne(page), QStringLiteral("erreur")).toString(),
             saisie.isEmpty() && tva.isEmpty() ? QString() : QStringLiteral("X"));
}

void tst_batch_pages::styles_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("champ");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("couleur");  // invalid: the grid's own look
    // Qt's item roles: the text brush and the background brush of a cell.
    const int texte = Qt::ForegroundRole, fond = Qt::BackgroundRole;
    QTest::newRow("exportée") << 5 << "REF_document" << fond << QColor(226, 239, 226);
    QTest::newRow("non autorisée") << 4 << "REF_document" << fond
                                   << QApplication::palette().color(QPalette::Dark);
    QTest::newRow("ordinaire") << 1 << "REF_document" << fond << QColor();
    QTest::newRow("cpta O") << 1 << "autorise_compta" << texte << QColor(0, 128, 0);
    QTest::newRow("cpta O fond") << 1 << "autorise_compta" << fond << QColor(232, 255, 232);
    QTest::newRow("cpta N") << 4 << "autorise_compta" << texte << QColor(Qt::red);
    QTest::newRow("type FA") << 1 << "option1" << texte << QColor(0, 128, 0);
    QTest::newRow("type IMMO") << 6 << "option1" << texte << QColor(0, 128, 128);
    QTest::newRow("type NO EXP") << 3 << "option1" << texte << QColor(Qt::red);
    QTest::newRow("type AV") << 5 << "option1" << texte << QColor(128, 0, 255);
    QTest::newRow("date vide") << 6 << "Date_document" << texte << QColor(Qt::red);
    QTest::newRow("date dans la période") << 1 << "Date_document" << texte << QColor();
    QTest::newRow("DPI 200") << 6 << "Resolution_PPP" << texte << QColor(Qt::red);
    QTest::newRow("DPI 300") << 1 << "Resolution_PPP" << texte << QColor();
    QTest::newRow("marque de saisie") << 2 << "Erreur_saisie" << texte << QColor(128, 0, 0);
    QTest::newRow("marque de TVA") << 2 << "Erreur_tva" << texte << QColor(Qt::red);
}

void tst_batch_pages::styles()
{
    QFETCH(int, page);
    QFETCH(QString, champ);
    QFETCH(int, role);
    QFETCH(QColor, couleur);
    const QVariant v = cellule(page, champ).data(role);
    if (!couleur.isValid()) {
        // No colour expected means that the model must return nothing at all for the role, not a
        // default brush. On failure the message gives the colour found.
        QVERIFY2(!v.isValid(), qPrintable(v.value<QBrush>().color().name()));
        return;
    }
    QVERIFY(v.isValid());
    QCOMPARE(v.value<QBrush>().color(), couleur);
    if (champ.startsWith(QLatin1String("Erreur_")))
        QVERIFY(cellule(page, champ).data(Qt::FontRole).value<QFont>().bold());
}

void tst_batch_pages::styles_de_l_hote()
{
    hote_style h;
    hote_ocr = &h;
    const QColor vu = cellule(1, QStringLiteral("option1")).data(Qt::ForegroundRole).value<QBrush>().color();
    // Restored before the comparison: a failing `QCOMPARE` returns at once and would leave the
    // global pointing at the local host about to be destroyed. Page 1 is an invoice, green with
    // the usual host, so blue can only come from the local one.
    hote_ocr = &banc_.hote;
    QCOMPARE(vu, QColor(Qt::blue));
}

void tst_batch_pages::nom_sans_identifiant_refuse()
{
    repondeur_messages boites;
    saisit(7, QStringLiteral("Nom_fournisseur"), QStringLiteral("dupont"));
    // Typed in upper case; shown at once, saved only when the row is left.
    QCOMPARE(texte(7, QStringLiteral("Nom_fournisseur")), QStringLiteral("DUPONT"));
    // Enter has closed the editor, but the row is still in edit and the database unchanged.
    QVERIFY(en_base(7, QStringLiteral("Nom_fournisseur")).isNull());
    clique_page(1);
    // The whole list is compared, so a second box would fail the test as well.
    QTRY_COMPARE(boites.textes, QStringList{QStringLiteral("Identifiant fournisseur obligatoire")});
    // The row stays in edit with what was typed.
    QCOMPARE(w_->UniTablebatch_page->state(), DatasetState::Edit);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 7);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).asString(),
             QStringLiteral("DUPONT"));
    QVERIFY(en_base(7, QStringLiteral("Nom_fournisseur")).isNull());
    QVERIFY(en_base(7, QStringLiteral("traitee")).toInt() == 0);

    // Neither a name nor an identifier: the page saves.
    saisit(7, QStringLiteral("Nom_fournisseur"), QString());
    clique_page(1);
    // Gives an unexpected message box time to appear before the count is checked.
    QTest::qWait(100);
    QCOMPARE(boites.textes.size(), 1);
    QCOMPARE(w_->UniTablebatch_page->state(), DatasetState::Browse);
    QCOMPARE(en_base(7, QStringLiteral("traitee")).toInt(), 1);
    QCOMPARE(en_base(7, QStringLiteral("Nom_fournisseur")).toString(), QString());
}

void tst_batch_pages::date_hors_periode_refusee()
{
    repondeur_messages boites;
    // One year before the work period, which the test dossier sets to 2024.
    saisit(8, QStringLiteral("Date_document"), QStringLiteral("15/03/2023"));
    clique_page(1);
    QTRY_COMPARE(boites.textes, QStringList{QStringLiteral("Date hors période\r(01/01/2024 31/12/2024)")});
    // The refused save leaves the date the page was inserted with.
    QCOMPARE(en_base(8, QStringLiteral("Date_document")).toString(), QStringLiteral("2024-01-10"));
    QCOMPARE(w_->UniTablebatch_page->state(), DatasetState::Edit);

    // The row is still in edit after the refusal, so the date is corrected in place without a
    // cancel.
    saisit(8, QStringLiteral("Date_document"), QStringLiteral("15/03/2024"));
    clique_page(1);
    QTest::qWait(100);
    QCOMPARE(boites.textes.size(), 1);
    // Only the first ten characters are compared, so a time stored after the date does not matter.
    QCOMPARE(en_base(8, QStringLiteral("Date_document")).toString().left(10), QStringLiteral("2024-03-15"));
    QCOMPARE(texte(8, QStringLiteral("Date_document")), QStringLiteral("15/03/2024"));
}

void tst_batch_pages::montants_saisis_en_expression()
{
    repondeur_messages boites;
    // The sum is evaluated and the comma read as the decimal sign: 100 + 20,5 gives 120,5. With a
    // tax of 0 this equals the total typed below, so no TVA mark is expected.
    saisit(9, QStringLiteral("Total_HT"), QStringLiteral("100+20,5"));
    saisit(9, QStringLiteral("Total_TVA"), QStringLiteral("abc"));
    saisit(9, QStringLiteral("Total_TTC"), QStringLiteral("120,50"));
    clique_page(1);
    QTest::qWait(100);
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    QCOMPARE(en_base(9, QStringLiteral("Total_HT")).toDouble(), 120.5);
    // Text that is no amount is 0, which the save stores as nothing.
    QVERIFY(en_base(9, QStringLiteral("Total_TVA")).isNull());
    QCOMPARE(en_base(9, QStringLiteral("Total_TTC")).toDouble(), 120.5);
    // Three cells typed, one save.
    QCOMPARE(en_base(9, QStringLiteral("traitee")).toInt(), 1);
    QCOMPARE(texte(9, QStringLiteral("Total_HT")), QStringLiteral("120,50"));
    QCOMPARE(texte(9, QStringLiteral("Erreur_tva")), QString());
}

void tst_batch_pages::totaux_nuls_enregistres_vides()
{
    repondeur_messages boites;
    saisit(10, QStringLiteral("Total_HT"), QStringLiteral("0"));
    saisit(10, QStringLiteral("Total_accessoire1"), QStringLiteral("0"));
    saisit(10, QStringLiteral("Total_TVA"), QStringLiteral("0"));
    saisit(10, QStringLiteral("Total_TTC"), QStringLiteral("0"));
    clique_page(1);
    QTest::qWait(100);
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    // The four bases and the tax become NULL when they are 0. The total with tax is the exception,
    // checked just below: it stays 0.
    for (const char* c : {"Total_HT", "Total_accessoire1", "Total_accessoire2", "Total_accessoire3", "Total_TVA"})
        QVERIFY2(en_base(10, QString::fromLatin1(c)).isNull(), c);
    QVERIFY(!en_base(10, QStringLiteral("Total_TTC")).isNull());
    QCOMPARE(en_base(10, QStringLiteral("Total_TTC")).toDouble(), 0.0);
    QCOMPARE(en_base(10, QStringLiteral("traitee")).toInt(), 1);
    // The page balanced at 120 before; with all its amounts at 0 it now carries the mark.
    QCOMPARE(texte(10, QStringLiteral("Erreur_tva")), QStringLiteral("#"));
}

void tst_batch_pages::page_non_exportable_sans_controle()
{
    repondeur_messages boites;
    // The same kind of entry that page 7 was refused, a name without an identifier, goes through
    // on a NO EXP page.
    saisit(3, QStringLiteral("Nom_fournisseur"), QStringLiteral("SANS IDENTIFIANT"));
    clique_page(1);
    QTest::qWait(100);
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    QCOMPARE(en_base(3, QStringLiteral("Nom_fournisseur")).toString(), QStringLiteral("SANS IDENTIFIANT"));
    QCOMPARE(en_base(3, QStringLiteral("traitee")).toInt(), 1);
    QCOMPARE(texte(3, QStringLiteral("Erreur_saisie")), QString());
}

void tst_batch_pages::pendant_un_traitement_pas_de_regle()
{
    Table* p = w_->UniTablebatch_page;
    QVERIFY(p->locate(QStringLiteral("Page_BATCH"), 2));
    // While this flag is set, the user's rules are skipped: the name without an identifier and the
    // 2019 date below are both saved, and `traitee` is not raised.
    w_->en_traitement = true;
    QVERIFY(p->edit());
    p->fieldByName(QStringLiteral("Nom_fournisseur")).set(QStringLiteral("EXTRAIT"));
    p->fieldByName(QStringLiteral("Date_document")).set(QDate(2019, 1, 1));
    const bool poste = p->post();
    // Lowered before the result is checked, since a failing `QVERIFY` would return with the flag
    // still set and change the later tests.
    w_->en_traitement = false;
    QVERIFY2(poste, qPrintable(p->lastError()));
    QCOMPARE(en_base(2, QStringLiteral("Nom_fournisseur")).toString(), QStringLiteral("EXTRAIT"));
    QVERIFY(en_base(2, QStringLiteral("traitee")).toInt() == 0);
    // Nor are its totals of 0 emptied.
    QVERIFY(!en_base(2, QStringLiteral("Total_HT")).isNull());
}

void tst_batch_pages::identifiant_inconnu()
{
    repondeur_messages boites;
    selecteur_essai::appels.clear();
    // Without a picker, the identifier is refused and keeps its value.
    fenetre_ocr::cree_selecteur_fournisseurs = nullptr;
    saisit(1, QStringLiteral("REF_fournisseur"), QStringLiteral("zzz"));
    QTRY_COMPARE(boites.textes, QStringList{QStringLiteral("Fournisseur inexistant")});
    QCOMPARE(texte(1, QStringLiteral("REF_fournisseur")), QStringLiteral("73282932000074"));

    // With the picker: no card for the text, the user declines a new one and
    // leaves the picker without choosing.
    fenetre_ocr::cree_selecteur_fournisseurs = &cree_selecteur_essai;
    selecteur_essai::reponse = 0;
    // Armed before the typing, because the question is modal and holds `saisit` until it is
    // answered. `repondeur_messages` deals only with the message boxes, not with this dialog.
    auto non = answer_modal(QStringLiteral("Non"));
    saisit(1, QStringLiteral("REF_fournisseur"), QStringLiteral("ZZZ"));
    QTRY_VERIFY(non->pressed);
    QTRY_COMPARE(boites.textes.size(), 2);
    QCOMPARE(boites.textes.at(1), QStringLiteral("Fournisseur inexistant"));
    // Declining the new card does not end the matter: the picker still opens, and only its own
    // answer of 0 leads to the refusal.
    QCOMPARE(selecteur_essai::appels, (QStringList{QStringLiteral("filtre ZZZ"), QStringLiteral("execute")}));
    QVERIFY(qobject_cast<TOKoption*>(non->dialog.data()));
    QCOMPARE(OKoption->libelle->text(), QStringLiteral("Pas de sélection. Voulez vous creer un nouveau fournisseur?"));

    // Accepting the new card hands the text to the picker.
    selecteur_essai::appels.clear();
    auto oui = answer_modal(QStringLiteral("Oui"));
    saisit(1, QStringLiteral("REF_fournisseur"), QStringLiteral("YYY"));
    QTRY_VERIFY(oui->pressed);
    // `boites` has collected messages since the start of the test: one without a picker, one after
    // "Non", one after "Oui".
    QTRY_COMPARE(boites.textes.size(), 3);
    QCOMPARE(selecteur_essai::appels, (QStringList{QStringLiteral("filtre YYY"), QStringLiteral("nouvelle YYY"),
                                                   QStringLiteral("execute")}));
    fenetre_ocr::cree_selecteur_fournisseurs = nullptr;
    QCOMPARE(texte(1, QStringLiteral("REF_fournisseur")), QStringLiteral("73282932000074"));
    // Drops the edit left open by the refused entries, so that the click on page 2 has nothing to
    // save.
    w_->UniTablebatch_page->cancel();
    clique_page(2);
    QCOMPARE(en_base(1, QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("73282932000074"));
}

void tst_batch_pages::identifiant_inconnu_fenetre_de_fond()
{
    // The background window has nobody to answer: the change is cancelled
    // without a picker or a message.
    fenetre_ocr::cree_selecteur_fournisseurs = &cree_selecteur_essai;
    selecteur_essai::appels.clear();
    repondeur_messages boites;
    // Starts as true, so that the false expected below can only come from the validation.
    bool accepte = true;
    {
        TfmVURK_engine fond;
        accepte = fond.UniTablebatch_pageREF_fournisseurValidate(QStringLiteral("INCONNU"));
    }
    fenetre_ocr::cree_selecteur_fournisseurs = nullptr;
    // Points the global back at the shared window once the temporary one is destroyed, and before
    // a failed check can leave the test.
    fmVURK_batch = w_.get();
    QVERIFY(!accepte);
    QVERIFY(selecteur_essai::appels.isEmpty());
    QTest::qWait(50);
    QVERIFY(boites.textes.isEmpty());
}

void tst_batch_pages::liste_des_erreurs()
{
    QToolButton* bouton = w_->SpeedButton7;
    QCOMPARE(bouton->text(), QStringLiteral("Voir liste des erreurs"));
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(bouton->text(), QStringLiteral("Voir liste totale"));
    QList<int> visibles;
    // The filter hides rows in the view only; the model keeps all its rows, so both lists can be
    // built from it.
    for (int r = 0; r < m_->rowCount(); ++r)
        if (!w_->grillepage->isRowHidden(r))
            visibles << m_->value(r, QStringLiteral("Page_BATCH")).toInt();
    QList<int> attendues;
    for (int r = 0; r < m_->rowCount(); ++r)
        if (m_->value(r, QStringLiteral("erreur")).toString() == QLatin1String("X"))
            attendues << m_->value(r, QStringLiteral("Page_BATCH")).toInt();
    // At least one page must be in error and at least one not, otherwise the comparison would pass
    // without proving that anything was filtered.
    QVERIFY(!attendues.isEmpty());
    QVERIFY(attendues.size() < m_->rowCount());
    QCOMPARE(visibles, attendues);
    const int col = m_->columnOfField(QStringLiteral("REF_fournisseur"));
    // The footer has the same columns as the grid and counts only the rows shown.
    QCOMPARE(w_->pied_grillepage->model()->index(0, col).data().toString(),
             QStringLiteral("%1 Document(s)").arg(attendues.size()));
    capture(w_.get(), QStringLiteral("batch_liste_des_erreurs"));

    // The second click also restores the full list, which the footer test after this one relies
    // on.
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(bouton->text(), QStringLiteral("Voir liste des erreurs"));
    for (int r = 0; r < m_->rowCount(); ++r)
        QVERIFY(!w_->grillepage->isRowHidden(r));
}

void tst_batch_pages::pied_et_ligne_d_etat()
{
    QAbstractItemModel* pied = w_->pied_grillepage->model();
    auto sous = [&](const char* champ) {
        return pied->index(0, m_->columnOfField(QString::fromLatin1(champ))).data().toString();
    };
    QCOMPARE(sous("REF_fournisseur"), QStringLiteral("10 Document(s)"));
    // The sums are taken from the database because earlier tests have changed the amounts. When
    // all of them have passed, the bases add up to 100 + 0 + 50 + 100 + 10 + 10 + 120,5 = 390,5,
    // shown as 390,50; NULL amounts do not count.
    const double ht = valeur(QStringLiteral("select sum(Total_HT) from Batch_numerisation_page where ID_BATCH = ?"),
                             {id_})
                          .toDouble();
    QCOMPARE(sous("Total_HT"), QString::number(ht, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    const double ttc = valeur(QStringLiteral("select sum(Total_TTC) from Batch_numerisation_page where ID_BATCH = ?"),
                              {id_})
                           .toDouble();
    QCOMPARE(sous("Total_TTC"), QString::number(ttc, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    // Guards against an empty comparison: a failed query would give 0.
    QVERIFY(ttc > 0);
    QCOMPARE(sous("Nom_fournisseur"), QStringLiteral("30/06/2024"));

    clique_page(6);
    QCOMPARE(w_->statut_page->text(),
             QStringLiteral("N° 6   Résolution : 200   Inclinaison : 1,25 %   Dimension : 2480X3508   Export cpta     "));
    // The footer stays under its columns.
    for (const char* c : {"REF_fournisseur", "Total_HT", "Total_TTC"}) {
        const int col = m_->columnOfField(QString::fromLatin1(c));
        QCOMPARE(w_->pied_grillepage->columnWidth(col), w_->grillepage->columnWidth(col));
    }
}

void tst_batch_pages::legende_et_destruction_du_batch()
{
    // The legend keeps the folder and drops the extension.
    QCOMPARE(w_->DBEdit1->text(), QStringLiteral("Batch %1 - scans/lot").arg(id_));
    const int autre = ajoute_batch(QStringLiteral("anciens/a supprimer.pdf"), 0);
    QVERIFY(autre > 0);
    Table* b = w_->UniTablebatch;
    // The row was inserted with SQL behind the dataset's back, so the dataset must be reloaded
    // before `locate` can find it.
    QVERIFY(b->refresh());
    QVERIFY(b->locate(QStringLiteral("ID"), autre));
    QTRY_COMPARE(w_->DBEdit1->text(), QStringLiteral("Batch %1 - anciens/a supprimer").arg(autre));
    // The log may already hold text from before, so only what comes after this length is searched.
    // The logged name keeps its extension but loses its folder.
    const QString avant = journal();
    QVERIFY2(b->remove(), qPrintable(b->lastError()));
    QVERIFY(journal().mid(avant.size()).contains(
        QStringLiteral("Destruction batch n° %1 a supprimer.pdf").arg(autre)));
    // 0 is what `id_batch` returns when no batch has that name.
    QCOMPARE(id_batch(QStringLiteral("anciens/a supprimer.pdf")), 0);
}

void tst_batch_pages::saisie_en_cours_gardee_a_la_fermeture()
{
    // A value typed in a row the user has not left yet is saved when the
    // window closes, as leaving the row would have saved it.
    if (ligne(9) < 0)
        QSKIP("page 9 is no longer in the list");
    saisit(9, QStringLiteral("REF_document"), QStringLiteral("D9BIS"));
    // Proves that the value is still unsaved when the window closes, so that only the closing can
    // have stored it.
    QCOMPARE(w_->UniTablebatch_page->state(), DatasetState::Edit);
    // Only closes the window; the object lives until `cleanupTestCase`, which closes it again and
    // destroys it.
    w_->close();
    QCOMPARE(en_base(9, QStringLiteral("REF_document")).toString(), QStringLiteral("D9BIS"));
}

// Supplies `main` with a `QApplication`. The moc output is included below because the `Q_OBJECT`
// class is declared in a source file and not in a header.
QTEST_MAIN(tst_batch_pages)
#include "tst_batch_pages.moc"
