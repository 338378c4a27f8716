// The batch window's commands driven as a user does, on a dossier file and on
// a database of the test server: a run of held-back invoices drawn at test
// time, loaded with "Nouveau batch" and recognised by the build's engine,
// then corrected in the page grid, tied into one document, exported as
// PDF, re-run, and deleted with the navigator; the rescan and the print of a
// page, the batch navigator and its search, the customer allocation, the
// settings, the option boxes, the result page and the background window's
// differences.

#include "tst_commandes_outils.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <poppler-qt6.h>

#include "UOKcherche_batch.h"
#include "fmocr_engine.h"
#include "formprogress.h"

using namespace commandes_test;

namespace {

// Finds a navigator button by name, the navigator's own name followed by the suffix: "Delete"
// under a navigator named cxDBNavigator1 gives cxDBNavigator1Delete. The result is null when no
// child has that name, and callers use it without testing it.
QToolButton* bouton(QWidget* navigateur, const char* suffixe)
{
    return navigateur->findChild<QToolButton*>(navigateur->objectName() + QString::fromLatin1(suffixe));
}

// The printed file: its page count and its first page rendered.
QImage page_imprimee(const QString& pdf, int* pages)
{
    // A file that cannot be opened gives a null document and a count of -1, which differs from a
    // document with no pages. In both cases the image returned is null.
    std::unique_ptr<Poppler::Document> d = Poppler::Document::load(pdf);
    *pages = d ? d->numPages() : -1;
    if (!d || d->numPages() < 1)
        return QImage();
    std::unique_ptr<Poppler::Page> p = d->page(0);
    // 40 dots per inch make an A4 sheet about 331 by 468 pixels, enough to find where the ink
    // begins and ends.
    return p ? p->renderToImage(40, 40) : QImage();
}

// Compares the four edges one by one. The rectangles come from images of different sizes, so their
// coordinates are fractions of the sheet: with the default margin, edges at 0.100 and 0.120 agree
// while 0.100 and 0.140 do not.
bool proche(const QRectF& a, const QRectF& b, double ecart = 0.03)
{
    return qAbs(a.left() - b.left()) < ecart && qAbs(a.top() - b.top()) < ecart &&
           qAbs(a.right() - b.right()) < ecart && qAbs(a.bottom() - b.bottom()) < ecart;
}

// Three decimals, one more than the margin of `proche`, so that a failure message shows how far
// apart the edges are.
QString texte_rect(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.left(), 0, 'f', 3).arg(r.top(), 0, 'f', 3)
        .arg(r.right(), 0, 'f', 3).arg(r.bottom(), 0, 'f', 3);
}

// `numero` works both ways: it fills the box when the dialog opens and receives the value on
// acceptance. On a cancel it keeps what the caller passed in. initTestCase installs this function
// as the window's way of asking for a batch number.
bool demande_numero(QWidget* parent, int& numero)
{
    TOKcherche_batch dlg(parent);
    dlg.cxSpinEdit1->setValue(numero);
    // 1 is the code of an accepted dialog; any other result counts as a cancel.
    if (dlg.exec() != 1)
        return false;
    numero = dlg.cxSpinEdit1->value();
    return true;
}

// Kept outside the class so that the lambda in parametres(), which captures nothing, can write to
// them. That case resets both before it counts.
QWidget* parent_vu = nullptr;
int appels_parametres = 0;

}  // namespace

// Each case prepares its own dossier and builds its own batches, so cases do not rely on one
// another's rows. Those with a `serveur` column run once on a file and once on the database
// server. init() and cleanup() reset the shared globals and check that no case leaves the progress
// window or a wait cursor behind.
class tst_commandes_batch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void lot_de_factures_en_attente_data();
    void lot_de_factures_en_attente();
    void nouveau_batch_annule();
    void rescan_et_impression();
    void rescan_page_exportee_data();
    void rescan_page_exportee();
    void impression_sans_moteur();
    void navigateur_des_batchs();
    void destruction_data();
    void destruction();
    void destruction_pendant_un_traitement();
    void ventilation_clients_data();
    void ventilation_clients();
    void parametres();
    void options_et_onglets();
    void document_brut_et_fermeture();
    void fenetre_de_fond();

private:
    QString prepare(bool serveur) { return banc_.prepare(serveur); }
    // Reads one column of one page as text, straight from the dossier and not through the window,
    // so that checks see what was really saved.
    QString v(int id, int p, const QString& c) const { return banc_.v(id, p, c); }

    // Must stay above banc_, which is built from it: members are constructed in the order of their
    // declaration and destroyed in the reverse order.
    serveur_mariadb serveur_{QStringLiteral("tst_commandes_batch")};
    banc banc_{serveur_};
    ocr_hote_simple hote_;
};

void tst_commandes_batch::initTestCase()
{
    banc_.debut(hote_);
    // Installed for all the cases; fenetre_de_fond swaps it for a moment and puts it back.
    fenetre_ocr::saisie_numero_batch = &demande_numero;
}

void tst_commandes_batch::init()
{
    // Global state that outlives a case. With ouvre_parametres null a window hides its settings
    // buttons, which parametres() relies on for its first half.
    liste_erreurs.clear();
    fenetre_ocr::ouvre_parametres = nullptr;
}

void tst_commandes_batch::cleanup()
{
    // Comes before the two checks, which then look at what is left once the case has been wound
    // up: no progress window and no override cursor. A failure here is charged to the case that
    // has just run.
    banc_.fin_cas();
    QCOMPARE(Formprogresswexo, nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_commandes_batch::cleanupTestCase()
{
    // Undone in the reverse order of initTestCase.
    fenetre_ocr::saisie_numero_batch = nullptr;
    banc_.fin(hote_);
}

// ---------------------------------------------------------------------------

void tst_commandes_batch::lot_de_factures_en_attente_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::newRow("fichier") << false;
    QTest::newRow("serveur") << true;
}

// The whole road of a held-back run: loaded and recognised, a missing TTC
// filled by its key, a partial date completed, the three pages tied into one
// document and exported as one PDF, a lost page re-run, the exported page
// edited with its warning, and the batch deleted except that page.
void tst_commandes_batch::lot_de_factures_en_attente()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    QVERIFY2(prepare(serveur).isEmpty(), "dossier");
    // The folder name contains a space, which then has to survive the dialog, the closing message
    // and the file names.
    const QString sortie = banc_.racine + QStringLiteral("/export pdf");
    QDir().mkpath(sortie);
    // RENS_04 is the folder the export dialog must start from, and RENS_16 the prefix of the
    // exported files. The prefix is stored with spaces around it, yet the names checked in step 5
    // begin with a bare XY.
    OK(banc_.dossier->execute(QStringLiteral("update identification_societe set RENS_04 = ?, RENS_16 = ?"),
                              {sortie, QStringLiteral(" XY ")}));
    // The row was changed by direct SQL, so the company data is loaded again before the window is
    // opened.
    DataModule1->reinit_societe();
    const QString pdf = banc_.scans + QStringLiteral("/attente/lot.pdf");
    QVERIFY(ecrit_pdf(pdf, 3));

    auto w = ouvre_batch(0);
    QVERIFY2(w, "fenêtre batch");
    // Lives until the end of the case and collects across all the steps; the list is cleared
    // wherever a step compares it exactly.
    pages_test::Repondeur messages;

    // 1. "Nouveau batch": the file chosen, its three pages recognised.
    auto fichier = repond_fichier(QStringLiteral("opFile"), pdf);
    // Prepared before the click, because the file dialog opens inside the click and the next line
    // is reached only after it has closed.
    clique(w->ToolButton1);
    QVERIFY(fichier->vu);
    QVERIFY2(messages.textes.contains(QStringLiteral("Importation batch terminé 3 page(s) traitée(s)")),
             qPrintable(messages.textes.join(QLatin1Char('|'))));
    // The label holds a time of the form 00:00:07; its value varies from run to run, so only the
    // form is checked.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(w->Label1->text()).hasMatch(),
             qPrintable(w->Label1->text()));
    // The count helper returns a single integer and serves here to fetch the ID. The file name is
    // stored relative to the scans folder, so the full path chosen in the dialog becomes
    // attente/lot.pdf.
    const int id = banc_.compte(QStringLiteral("select ID from Batch_numerisation where Nom_fichier = ?"),
                                {QStringLiteral("attente/lot.pdf")});
    QVERIFY(id > 0);
    // The window has moved to the batch it has just created.
    QCOMPARE(w->UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), id);
    for (int p = 1; p <= 3; ++p)
        QVERIFY2(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? "
                                             "and ID_PAGE = ?"),
                              {id, p}) > 20,
                 qPrintable(QStringLiteral("caractères de la page %1").arg(p)));
    // Kept for step 8, where the exported page must still have exactly this many characters.
    const int caracteres_page1 = banc_.compte(
        QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = 1"), {id});

    // The invoice waits with its bases and VAT, no TTC and no date; its
    // supplier has its card.
    banc_.dossier->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) values "
                                          "(?, ?)"),
                           {QStringLiteral("73282932000074"), QStringLiteral("SOCIETE EXEMPLE")});
    // The result of the insert above is not checked, since the card may be there already. This
    // update gives it the expected name in either case.
    OK(banc_.dossier->execute(QStringLiteral("update parametres_fournisseurs set Raison_sociale = ? where "
                                             "Identification = ?"),
                              {QStringLiteral("SOCIETE EXEMPLE"), QStringLiteral("73282932000074")}));
    // The card was written behind the window's back, so its table has to be read again.
    w->Cadrefournisseurs1->UniTablefournisseur->refresh();
    // Stands by for the rest of the case to answer No if the question about recalculating all the
    // documents comes up. Nothing requires it to appear.
    reponse_question pas_de_recalcul(QStringLiteral("No"), QStringLiteral("Voulez vous recalculer tous les documents"));
    // Bases of 1250 and VAT of 250 with an empty TTC, so that step 3 has 1250 + 250 = 1500 to fill
    // in.
    OK(banc_.dossier->execute(QStringLiteral("update Batch_numerisation_page set Total_HT = 1250, Total_TVA = 250, "
                                             "Total_TTC = NULL, Date_document = NULL, REF_fournisseur = ?, "
                                             "Nom_fournisseur = ?, REF_document = ? where ID_BATCH = ? and Page_BATCH = 1"),
                              {QStringLiteral("73282932000074"), QStringLiteral("SOCIETE EXEMPLE"),
                               QStringLiteral("F2024-0153"), id}));
    w->UniTablebatch_page->refresh();

    // 2. The date typed as "0503" becomes a date of the work period.
    QWidget* date = edite_cellule(*w, 1, QStringLiteral("Date_document"));
    QVERIFY(date);
    // Day then month: 05 and 03, with the year 2024 supplied by the work period, make 5 March 2024
    // as checked below.
    tape(date, QStringLiteral("0503"));
    QTest::keyClick(date, Qt::Key_Return);
    // 3. "C" in the TTC cell: the total of the bases and VAT, saved at once.
    clique_cellule(*w, 1, QStringLiteral("Total_TTC"));
    // Sent to the grid and not to an editor: the click just before made the TTC cell current
    // without opening one.
    QTest::keyClick(w->grillepage, Qt::Key_C, Qt::NoModifier);
    // Retries for a while, since the save may reach the dossier only once pending events have been
    // handled.
    QTRY_COMPARE(v(id, 1, QStringLiteral("Total_TTC")).toDouble(), 1500.0);
    // The first ten characters are the yyyy-MM-dd part, so a value that comes back with a time
    // after it reads the same.
    QCOMPARE(QDate::fromString(v(id, 1, QStringLiteral("Date_document")).left(10), Qt::ISODate), QDate(2024, 3, 5));
    // After filling the total the cursor moves on to the next page.
    QTRY_COMPARE(w->grillepage->currentIndex().row(), ligne_de(*w, 2));

    // 4. The first page tied to the two that follow: the three rows show
    // together.
    auto* spin = qobject_cast<QSpinBox*>(edite_cellule(*w, 1, QStringLiteral("Page_document")));
    QVERIFY(spin);
    // Two steps down bring the value to -2, which ties the two following pages to this one. That
    // is why three rows end up selected.
    QTest::keyClick(spin, Qt::Key_Down);
    QTest::keyClick(spin, Qt::Key_Down);
    QTRY_COMPARE(v(id, 1, QStringLiteral("Page_document")), QStringLiteral("-2"));
    QTRY_COMPARE(w->grillepage->selectionModel()->selectedRows().size(), 3);
    clique_cellule(*w, 2, QStringLiteral("Page_BATCH"));

    // 5. The export: one file per page, the document whole in the file of
    // the page that carries the link.
    messages.textes.clear();
    // The dialog must open with the batch number in its title and on the folder set in RENS_04.
    auto dossier = repond_fichier(QStringLiteral("FolderDialog1"), sortie);
    clique(w->SpeedButton3);
    QVERIFY(dossier->vu);
    QCOMPARE(dossier->titre, QStringLiteral("Export batch %1 en format PDF").arg(id));
    QCOMPARE(dossier->depart, QDir(sortie).absolutePath());
    QTRY_COMPARE(messages.textes.size(), 1);
    QCOMPARE(messages.textes.first(),
             QStringLiteral("Export batch %1 en format PDF terminé \r%2/").arg(id).arg(sortie));
    // Filled in two stages: the folder and the number padded to six digits now, the five-digit
    // page later, as %3 stays open. For batch 7 and page 1 the name ends in XY00000700001.PDF.
    const QString nom = QStringLiteral("%1/XY%2%3.PDF").arg(sortie).arg(id, 6, 10, QLatin1Char('0'));
    // The file of page 1 holds the whole three-page document. Pages 2 and 3 still get their own
    // files of one page each, so there are three files in all.
    QCOMPARE(pages_pdf(nom.arg(QStringLiteral("00001"))), 3);
    QCOMPARE(pages_pdf(nom.arg(QStringLiteral("00002"))), 1);
    QCOMPARE(pages_pdf(nom.arg(QStringLiteral("00003"))), 1);
    QCOMPARE(QDir(sortie).entryList(QDir::Files).size(), 3);

    // 6. A page lost meanwhile is read again by the re-run, the others stay.
    OK(banc_.dossier->execute(
        QStringLiteral("delete from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = 2"), {id}));
    OK(banc_.dossier->execute(
        QStringLiteral("delete from Batch_numerisation_page where ID_BATCH = ? and Page_BATCH = 2"), {id}));
    // The rows were deleted by direct SQL; without this the window would still list page 2.
    w->UniTablebatch_page->refresh();
    messages.textes.clear();
    clique(w->SpeedButton1);
    QVERIFY2(messages.textes.contains(QStringLiteral("Importation batch terminé 1 page(s) traitée(s)")),
             qPrintable(messages.textes.join(QLatin1Char('|'))));
    QVERIFY(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and "
                                        "ID_PAGE = 2"),
                         {id}) > 20);
    // The total filled in at step 3 is still there: the re-run did not read page 1 again.
    QCOMPARE(v(id, 1, QStringLiteral("Total_TTC")).toDouble(), 1500.0);
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation where Nom_fichier = ?"),
                          {QStringLiteral("attente/lot.pdf")}),
             1);

    // 7. The invoice is exported to the accounts; editing it warns, then
    // goes on.
    OK(banc_.dossier->execute(QStringLiteral("update Batch_numerisation_page set OK_export_cpta = 'O' where "
                                             "ID_BATCH = ? and Page_BATCH = 1"),
                              {id}));
    w->UniTablebatch_page->refresh();
    messages.textes.clear();
    // The returned editor is not kept, because the warning box comes up while the cell is being
    // opened.
    edite_cellule(*w, 1, QStringLiteral("REF_document"));
    QTRY_COMPARE(messages.textes, QStringList{QStringLiteral("Document déja exporté en compta")});
    // The warning box took the activation away. The window needs it back before the focused widget
    // can be relied on to be the cell's line editor.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QWidget* numero = QApplication::focusWidget();
    tape(numero, QStringLiteral("F2024-0153B"));
    QTest::keyClick(numero, Qt::Key_Return);
    // Moving to another row leaves the edited one, after which the new number must be in the
    // dossier.
    clique_cellule(*w, 3, QStringLiteral("Page_BATCH"));
    QTRY_COMPARE(v(id, 1, QStringLiteral("REF_document")), QStringLiteral("F2024-0153B"));
    // Return opened the next cell's editor on the same page: warned again.
    QCOMPARE(messages.textes, QStringList(2, QStringLiteral("Document déja exporté en compta")));

    // 8. The batch deleted: everything but the exported page and its
    // characters.
    messages.textes.clear();
    // In place before the click, since the confirmation opens inside it.
    reponse_question oui(QStringLiteral("Yes"), QStringLiteral("Confirmez la destruction complete du batch"));
    clique(bouton(w->cxDBNavigator1, "Delete"));
    QCOMPARE(oui.textes, QStringList{QStringLiteral("Confirmez la destruction complete du batch")});
    QCOMPARE(messages.textes,
             QStringList{QStringLiteral("Batch n° %1 : 1 page(s) déja exportée(s) en compta conservée(s)").arg(id)});
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation_page where ID_BATCH = ?"), {id}), 1);
    QCOMPARE(v(id, 1, QStringLiteral("OK_export_cpta")), QStringLiteral("O"));
    // Counted over the whole batch: the total equals that of page 1 alone, so the characters of
    // pages 2 and 3 are gone.
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ?"), {id}),
             caracteres_page1);
    // The batch row itself stays as long as it has an exported page.
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation where ID = ?"), {id}), 1);
    QCOMPARE(w->DataSourcebatch_page->rowCount(), 1);
    w->close();
}

void tst_commandes_batch::nouveau_batch_annule()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    const int id = banc_.lot(QStringLiteral("ancien.pdf"), 2);
    // A complete page whose amounts agree, 10 + 2 = 12, so the list of errors has no reason to
    // show it. Page 2 is left without any of these fields.
    OK(banc_.page(id, 1, cols({{"REF_fournisseur", "X"}, {"REF_document", "1"}, {"Date_document", "2024-02-01"},
                               {"Total_HT", 10.0}, {"Total_TVA", 2.0}, {"Total_TTC", 12.0}})));
    OK(banc_.page(id, 2));
    auto w = ouvre_batch(id);
    QVERIFY(w);
    // A made-up time, there so that its removal can be seen.
    w->Label1->setText(QStringLiteral("00:00:07"));
    // Switches the grid to the pages with errors. The button then names the opposite action, and
    // the row of page 1 is hidden.
    clique(w->SpeedButton7);
    QCOMPARE(w->SpeedButton7->text(), QStringLiteral("Voir liste totale"));
    QVERIFY(w->grillepage->isRowHidden(ligne_de(*w, 1)));
    // No file name stands for a dialog that is cancelled.
    auto fichier = repond_fichier(QStringLiteral("opFile"), QString());
    clique(w->ToolButton1);
    QVERIFY(fichier->vu);
    // The button puts the window back to its starting state before a file is chosen: the time is
    // cleared and the full list shown again even though the choice was cancelled. No batch row is
    // added.
    QCOMPARE(w->Label1->text(), QString());
    QCOMPARE(w->SpeedButton7->text(), QStringLiteral("Voir liste des erreurs"));
    QVERIFY(!w->grillepage->isRowHidden(ligne_de(*w, 1)));
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation")), 1);
    w->close();
}

// A page read again: its characters and fields replaced, the button back;
// then the print shows the engine's page, stretched over the sheet.
void tst_commandes_batch::rescan_et_impression()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    QVERIFY(ecrit_pdf(banc_.scans + QStringLiteral("/relire.pdf"), 3));
    // The batch row is written directly, without a run, so the engine holds no page when the
    // window opens. The rescan has to load the document by itself.
    const int id = banc_.lot(QStringLiteral("relire.pdf"), 3);
    for (int p = 1; p <= 3; ++p)
        OK(banc_.page(id, p, cols({{"REF_document", "ANCIEN"}, {"Total_TTC", 9.99}})));
    // Three Z characters stand for the old reading, to be told apart from the new one.
    OK(banc_.dossier->caracteres(id, 1, {{'Z', 0}, {'Z', 0}, {'Z', 0}}));
    auto w = ouvre_batch(id);
    QVERIFY(w);
    QVERIFY(!w->IsImgLoaded());
    clique_cellule(*w, 1, QStringLiteral("Page_BATCH"));
    pages_test::Repondeur messages;
    // Reads the focused page again. The checks below cover what it has to put back afterwards: its
    // button, the rescan and processing flags, the redrawing of the grid and the emptied list of
    // characters.
    clique(w->Button3);
    QVERIFY2(messages.textes.isEmpty(), qPrintable(messages.textes.join(QLatin1Char('|'))));
    QVERIFY(w->Button3->isEnabled());
    QVERIFY(!w->jai_fait_un_rescan);
    QVERIFY(!w->en_traitement);
    QVERIFY(w->grillerow->updatesEnabled());
    QCOMPARE(w->numitems, 0);
    QVERIFY(w->OCRResultItems.isEmpty());
    const int lus = banc_.compte(
        QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = 1"), {id});
    QVERIFY2(lus > 50, qPrintable(QString::number(lus)));
    // Item holds the character code as a number. If old characters were all the page had, the
    // count of Z would equal the total.
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and "
                                         "ID_PAGE = 1 and Item = ?"),
                          {id, int('Z')}) < lus,
             true);
    QVERIFY(v(id, 1, QStringLiteral("REF_document")) != QStringLiteral("ANCIEN"));
    // The rescan is limited to the focused page; page 2 keeps its old number.
    QCOMPARE(v(id, 2, QStringLiteral("REF_document")), QStringLiteral("ANCIEN"));
    QCOMPARE(w->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 1);

    // The print after it: the engine's page, whole, over the whole sheet.
    QVERIFY(w->IsImgLoaded());
    const QString imprime = banc_.racine + QStringLiteral("/impression.pdf");
    // Answers the print dialog by sending the output to a PDF file, which can then be opened and
    // measured.
    auto r = repond_impression(imprime);
    clique(w->Button4);
    QVERIFY2(r->pressed, qPrintable(r->error));
    int pages = 0;
    const QImage feuille = page_imprimee(imprime, &pages);
    QCOMPARE(pages, 1);
    // The reference is the drawing from which page 1 of 3 was made. Comparing the bounds of the
    // ink shows a page cut off, shifted or printed too small, whatever the size of either image.
    const QRectF attendu = encre(image_page(1, 3));
    const QRectF vu = encre(feuille);
    QVERIFY2(proche(vu, attendu), qPrintable(texte_rect(vu) + QStringLiteral(" / ") + texte_rect(attendu)));
    int largeur = 0, hauteur = 0;
    w->NSOCR->Img_GetSize(w->ImgObj, largeur, hauteur);
    QVERIFY(largeur > 2400 && hauteur > 3400);
    // The printed bitmap has the engine's full size and not that of the reduced preview.
    QCOMPARE(w->bmprint.size(), QSize(largeur, hauteur));

    // A print cancelled writes nothing.
    QFile::remove(imprime);
    auto annule = repond_impression(QString());
    clique(w->Button4);
    QVERIFY2(annule->pressed, qPrintable(annule->error));
    QVERIFY(!QFileInfo::exists(imprime));
    w->close();
}

void tst_commandes_batch::rescan_page_exportee_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::newRow("fichier") << false;
    QTest::newRow("serveur") << true;
}

void tst_commandes_batch::rescan_page_exportee()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    QVERIFY2(prepare(serveur).isEmpty(), "dossier");
    QVERIFY(ecrit_pdf(banc_.scans + QStringLiteral("/exporte.pdf"), 2));
    const int id = banc_.lot(QStringLiteral("exporte.pdf"), 2);
    // The export mark on page 1 is what must stop the rescan. Page 2 has none.
    OK(banc_.page(id, 1, cols({{"OK_export_cpta", "O"}, {"REF_document", "F1"}, {"Total_TTC", 12.0}})));
    OK(banc_.page(id, 2));
    OK(banc_.dossier->caracteres(id, 1, {{'A', 0}, {'B', 0}}));
    // A picture of all the page rows, compared in full after the refusal so that a change in any
    // column shows.
    const QStringList avant = banc_.dossier->pages();
    auto w = ouvre_batch(id);
    QVERIFY(w);
    clique_cellule(*w, 1, QStringLiteral("Page_BATCH"));
    pages_test::Repondeur messages;
    clique(w->Button3);
    QTRY_COMPARE(messages.textes, QStringList{QStringLiteral("Rescan impossible Document déja exporté en compta")});
    QVERIFY(w->Button3->isEnabled());
    // The refusal comes before the document is loaded into the engine.
    QVERIFY(!w->IsImgLoaded());
    QCOMPARE(banc_.dossier->pages(), avant);
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ?"), {id}),
             2);
    w->close();
}

// Without a page in the engine: the preview of the focused page, or the
// refusal when the dossier has no batch.
void tst_commandes_batch::impression_sans_moteur()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    const QString imprime = banc_.racine + QStringLiteral("/apercu.pdf");
    {
        // The dossier has no batch yet at this point, which leads to the refusal.
        auto w = ouvre_batch(0);
        QVERIFY(w);
        pages_test::Repondeur messages;
        auto r = repond_impression(imprime);
        clique(w->Button4);
        QVERIFY2(r->pressed, qPrintable(r->error));
        QTRY_COMPARE(messages.textes, QStringList{QStringLiteral("Impression impossible base de données vide!")});
        // Either no file was written, or one that holds no readable page.
        QVERIFY(!QFileInfo::exists(imprime) || pages_pdf(imprime) <= 0);
        w->close();
    }
    const int id = banc_.lot(QStringLiteral("apercu.pdf"), 2);
    OK(banc_.page(id, 1));
    OK(banc_.page(id, 2));
    // Page 2 is given the preview of another drawing, page 1 of 3, and page 1 is given none. Ink
    // that matches that drawing shows that the print used the stored preview of the focused page.
    OK(banc_.dossier->execute(
        QStringLiteral("update Batch_numerisation_page set Document = ? where ID_BATCH = ? and Page_BATCH = 2"),
        {apercu(1, 3), id}));
    auto w = ouvre_batch(id);
    QVERIFY(w);
    clique_cellule(*w, 2, QStringLiteral("Page_BATCH"));
    QTest::qWait(100);
    // Clears anything the first half may have left under the same name.
    QFile::remove(imprime);
    auto r = repond_impression(imprime);
    clique(w->Button4);
    QVERIFY2(r->pressed, qPrintable(r->error));
    int pages = 0;
    const QImage feuille = page_imprimee(imprime, &pages);
    QCOMPARE(pages, 1);
    const QRectF vu = encre(feuille);
    const QRectF attendu = encre(image_page(1, 3));
    QVERIFY2(proche(vu, attendu), qPrintable(texte_rect(vu) + QStringLiteral(" / ") + texte_rect(attendu)));
    w->close();
}

// First, prior, next, last; the search asks for a number and goes there.
void tst_commandes_batch::navigateur_des_batchs()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    // Three batches in rising ID order, of which only b has a page, so the page count tells
    // whether the page list follows the batch.
    const int a = banc_.lot(QStringLiteral("a.pdf"), 1);
    const int b = banc_.lot(QStringLiteral("lot/b.pdf"), 1);
    const int c = banc_.lot(QStringLiteral("c.pdf"), 1);
    OK(banc_.page(b, 1));
    auto w = ouvre_batch(0);
    QVERIFY(w);
    // Reads the current record each time it is called, since every click moves it.
    auto id = [&] { return w->UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(); };
    QCOMPARE(id(), c);  // the window opens on the latest batch
    clique(bouton(w->cxDBNavigator1, "First"));
    QCOMPARE(id(), a);
    QCOMPARE(w->DBEdit1->text(), QStringLiteral("Batch %1 - a").arg(a));
    clique(bouton(w->cxDBNavigator1, "Next"));
    QCOMPARE(id(), b);
    // The title keeps the folder and drops the extension: lot/b.pdf shows as lot/b.
    QCOMPARE(w->DBEdit1->text(), QStringLiteral("Batch %1 - lot/b").arg(b));
    QCOMPARE(w->DataSourcebatch_page->rowCount(), 1);
    clique(bouton(w->cxDBNavigator1, "Last"));
    QCOMPARE(id(), c);
    QCOMPARE(w->DataSourcebatch_page->rowCount(), 0);
    clique(bouton(w->cxDBNavigator1, "Prior"));
    QCOMPARE(id(), b);

    // The search: the number asked for, the window on that batch.
    pages_test::Repondeur messages;
    // Set up before the click because the number dialog runs inside it. The callback types the
    // number, then has the button pressed a little later, once it has itself returned.
    auto numero = repond({{QStringLiteral("OK"), QString(), [a](QWidget* d) {
                               auto* dlg = qobject_cast<TOKcherche_batch*>(d);
                               if (dlg) {
                                   tape(dlg->cxSpinEdit1, QString::number(a));
                                   clique_plus_tard(dlg->cxButton1);
                               }
                           }}});
    clique(bouton(w->cxDBNavigator1, "Filter"));
    QTRY_VERIFY2(numero->finies(), qPrintable(numero->bilan()));
    QTRY_COMPARE(id(), a);
    // The instruction is shown as a message of its own, separate from the dialog that takes the
    // number.
    QCOMPARE(messages.textes, QStringList{QStringLiteral("Allez au batch n° %1").arg(a)});

    // A number no batch has.
    messages.textes.clear();
    auto absent = repond({{QStringLiteral("OK"), QString(), [](QWidget* d) {
                               auto* dlg = qobject_cast<TOKcherche_batch*>(d);
                               if (dlg) {
                                   tape(dlg->cxSpinEdit1, QStringLiteral("999"));
                                   clique_plus_tard(dlg->cxButton1);
                               }
                           }}});
    clique(bouton(w->cxDBNavigator1, "Filter"));
    QTRY_VERIFY2(absent->finies(), qPrintable(absent->bilan()));
    // Two messages are expected: the instruction first, then the report that the batch was not
    // found, hence index 1.
    QTRY_COMPARE(messages.textes.size(), 2);
    QCOMPARE(messages.textes.at(1), QStringLiteral("Batch non trouvé."));

    // The page navigator walks the pages of the batch.
    QVERIFY(w->UniTablebatch->locate(QStringLiteral("ID"), b));
    // Added by direct SQL while the window is open, so the page table is refreshed before the
    // navigator is used.
    OK(banc_.page(b, 2));
    OK(banc_.page(b, 3));
    w->UniTablebatch_page->refresh();
    auto page = [&] { return w->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(); };
    clique(bouton(w->DBNavigator1, "Last"));
    QCOMPARE(page(), 3);
    clique(bouton(w->DBNavigator1, "Prior"));
    QCOMPARE(page(), 2);
    clique(bouton(w->DBNavigator1, "First"));
    QCOMPARE(page(), 1);
    clique(bouton(w->DBNavigator1, "Next"));
    QCOMPARE(page(), 2);
    // The grid's current row follows the record chosen with the navigator.
    QCOMPARE(w->grillepage->currentIndex().row(), ligne_de(*w, 2));
    w->close();
}

void tst_commandes_batch::destruction_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<bool>("confirme");
    QTest::addColumn<bool>("exportee");
    // The refusal needs no exported variant, as nothing is deleted. The two confirmed rows differ
    // in whether page 2 carries the export mark.
    QTest::newRow("fichier, refusée") << false << false << false;
    QTest::newRow("fichier, sans page exportée") << false << true << false;
    QTest::newRow("fichier, une page exportée") << false << true << true;
    QTest::newRow("serveur, refusée") << true << false << false;
    QTest::newRow("serveur, sans page exportée") << true << true << false;
    QTest::newRow("serveur, une page exportée") << true << true << true;
}

// The batch goes with its pages, characters, ruling lines and body lines,
// all at once; an exported page keeps its row, its characters and its
// batch; the other batches are not touched; a new batch never takes the ID
// of the one removed.
void tst_commandes_batch::destruction()
{
    QFETCH(bool, serveur);
    QFETCH(bool, confirme);
    QFETCH(bool, exportee);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    QVERIFY2(prepare(serveur).isEmpty(), "dossier");
    const int autre = banc_.lot(QStringLiteral("autre.pdf"), 1);
    const int id = banc_.lot(QStringLiteral("dossier/a detruire.pdf"), 3);
    // The batch to delete is the later of the two, so the other one is still there for the window
    // to fall back on.
    QVERIFY(autre > 0 && id > autre);
    for (int b : {autre, id}) {
        for (int p = 1; p <= (b == id ? 3 : 1); ++p) {
            // The mark is "O" only for page 2 of the batch to delete, and only in the rows that
            // ask for it. Each page also gets three characters, one ruling line and one body line.
            OK(banc_.page(b, p, cols({{"OK_export_cpta", exportee && b == id && p == 2 ? "O" : "N"}})));
            OK(banc_.dossier->caracteres(b, p, {{'A', 0}, {'B', 0}, {'C', 0}}));
            OK(banc_.dossier->execute(QStringLiteral("insert into Batch_numerisation_page_ligne (ID_BATCH, ID_Page, "
                                                     "ID_ligne) values (?, ?, 1)"),
                                      {b, p}));
            OK(banc_.dossier->execute(QStringLiteral("insert into Batch_numerisation_page_detail (ID_BATCH, ID_Page, "
                                                     "ID_ligne) values (?, ?, 1)"),
                                      {b, p}));
        }
    }
    // Rows of the batch's other pages * 1000 + rows of its page 2.
    auto compte = [&](const char* table, const char* colonne_page, int b) {
        // The %3 is left open for the operator, <> or =, so one text gives both counts. For the
        // untouched batch of three pages the page table would give 2 * 1000 + 1 = 2001, and the
        // characters 6 * 1000 + 3 = 6003.
        const QString sql = QStringLiteral("select count(*) from %1 where ID_BATCH = ? and %2 %3 2")
                                .arg(QString::fromLatin1(table), QString::fromLatin1(colonne_page));
        return banc_.compte(sql.arg(QStringLiteral("<>")), {b}) * 1000 + banc_.compte(sql.arg(QStringLiteral("=")), {b});
    };
    const QStringList avant = banc_.dossier->pages();
    auto w = ouvre_batch(id);
    QVERIFY(w);
    pages_test::Repondeur messages;
    reponse_question q(confirme ? QStringLiteral("Yes") : QStringLiteral("No"),
                       QStringLiteral("Confirmez la destruction complete du batch"));
    clique(bouton(w->cxDBNavigator1, "Delete"));
    QCOMPARE(q.textes, QStringList{QStringLiteral("Confirmez la destruction complete du batch")});
    QVERIFY(q.erreurs.isEmpty());

    // After a No nothing may have moved: same rows, same current batch, no message and no line in
    // the history.
    if (!confirme) {
        QCOMPARE(banc_.dossier->pages(), avant);
        QCOMPARE(w->UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), id);
        QVERIFY(messages.textes.isEmpty());
        QVERIFY(!banc_.dossier->histo().contains(QStringLiteral("Destruction batch")));
        w->close();
        return;
    }
    // Exported page 2 stays with its characters, lines and body lines.
    const int reste = exportee ? 1 : 0;
    // With page 2 exported the count is 0 * 1000 + 1 = 1, otherwise 0. A row left over from pages
    // 1 or 3 would add a thousand.
    QCOMPARE(compte("Batch_numerisation_page", "Page_BATCH", id), reste);
    QCOMPARE(compte("Batch_numerisation_element", "ID_PAGE", id), 3 * reste);
    QCOMPARE(compte("Batch_numerisation_page_ligne", "ID_Page", id), reste);
    QCOMPARE(compte("Batch_numerisation_page_detail", "ID_Page", id), reste);
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation where ID = ?"), {id}), reste);
    // The other batch is whole.
    QCOMPARE(compte("Batch_numerisation_page", "Page_BATCH", autre), 1000);
    // The other batch has a single page, number 1, which falls in the thousands: three characters
    // make 3000 and one line makes 1000.
    QCOMPARE(compte("Batch_numerisation_element", "ID_PAGE", autre), 3000);
    QCOMPARE(compte("Batch_numerisation_page_ligne", "ID_Page", autre), 1000);
    QCOMPARE(compte("Batch_numerisation_page_detail", "ID_Page", autre), 1000);
    if (exportee) {
        QCOMPARE(messages.textes,
                 QStringList{QStringLiteral("Batch n° %1 : 1 page(s) déja exportée(s) en compta conservée(s)").arg(id)});
        QCOMPARE(w->UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), id);
        QCOMPARE(w->DataSourcebatch_page->rowCount(), 1);
    } else {
        QVERIFY2(messages.textes.isEmpty(), qPrintable(messages.textes.join(QLatin1Char('|'))));
        // The history names the file without its folder: dossier/a detruire.pdf is recorded as a
        // detruire.pdf.
        QVERIFY2(banc_.dossier->lignes_histo().contains(
                     QStringLiteral("Destruction batch n° %1 a detruire.pdf").arg(id)),
                 qPrintable(banc_.dossier->histo()));
        // With its batch gone, the window stands on the one that is left.
        QCOMPARE(w->UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), autre);
        // A new batch takes a new number.
        const int nouveau = banc_.lot(QStringLiteral("nouveau.pdf"), 1);
        QVERIFY2(nouveau > id, qPrintable(QStringLiteral("%1 <= %2").arg(nouveau).arg(id)));
    }
    w->close();
}

// While a run writes the batch, its deletion cannot start: the button is
// disabled, and the command refuses if it is reached anyway.
void tst_commandes_batch::destruction_pendant_un_traitement()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    QVERIFY(ecrit_pdf(banc_.scans + QStringLiteral("/encours.pdf"), 2));
    auto w = ouvre_batch(0);
    QVERIFY(w);
    pages_test::Repondeur messages;
    // Both flags start at the failing value where it matters: a timer that never caught the run
    // would leave the button reported as active.
    bool bouton_actif = true;
    bool question_vue = false;
    QString pendant;
    QTimer pendant_le_travail;
    pendant_le_travail.setInterval(50);
    connect(&pendant_le_travail, &QTimer::timeout, this, [&] {
        // Acts once, while a run is in progress: `pendant` is filled at the end of the first pass
        // and keeps later ticks out.
        if (!w->en_traitement || !pendant.isEmpty())
            return;
        bouton_actif = bouton(w->cxDBNavigator1, "Delete")->isEnabled();
        bouton_actif = bouton_actif && bouton(w->cxDBNavigator1, "Delete")->isVisibleTo(w.get()) &&
                       bouton(w->cxDBNavigator1, "Delete")->parentWidget()->isEnabled() &&
                       w->findChild<QWidget*>(QStringLiteral("Paneltop"))->isEnabled();
        // Ready to say Yes so that, if the question did come up, it would be recorded in `textes`
        // and not block the run.
        reponse_question q(QStringLiteral("Yes"), QStringLiteral("Confirmez la destruction complete du batch"));
        // Calls the command directly, past the disabled button, to test the refusal inside it.
        w->cxDBNavigator1ButtonsButtonClick(fenetre_ocr::nav_supprimer);
        question_vue = !q.textes.isEmpty();
        // The default text keeps `pendant` from staying empty when no message came, which would
        // let the next tick try again.
        pendant = messages.textes.value(0, QStringLiteral("<aucun message>"));
    });
    pendant_le_travail.start();
    auto fichier = repond_fichier(QStringLiteral("opFile"), banc_.scans + QStringLiteral("/encours.pdf"));
    clique(w->ToolButton1);
    pendant_le_travail.stop();
    QVERIFY(fichier->vu);
    QVERIFY(!bouton_actif);
    QVERIFY(!question_vue);
    const int id = banc_.compte(QStringLiteral("select ID from Batch_numerisation where Nom_fichier = ?"),
                                {QStringLiteral("encours.pdf")});
    QCOMPARE(pendant, QStringLiteral("Destruction impossible batch n° %1 en cours de traitement").arg(id));
    // The refused deletion did not disturb the run: both pages were written.
    QCOMPARE(banc_.compte(QStringLiteral("select count(*) from Batch_numerisation_page where ID_BATCH = ?"), {id}), 2);
    QVERIFY(bouton(w->cxDBNavigator1, "Delete")->isEnabled());
    w->close();
}

void tst_commandes_batch::ventilation_clients_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::newRow("fichier") << false;
    QTest::newRow("serveur") << true;
}

// "Ventilation clients" gives the batch's sales pages their customer, and
// the page list shows it; the other batches are left alone.
void tst_commandes_batch::ventilation_clients()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    QVERIFY2(prepare(serveur).isEmpty(), "dossier");
    // Two customer accounts: the general one that the pages start with, and the one whose name
    // appears in the text of the page.
    OK(banc_.dossier->compte(QStringLiteral("CDIVERS"), QStringLiteral("CLIENTS DIVERS")));
    OK(banc_.dossier->compte(QStringLiteral("CMARTIN"), QStringLiteral("MARTIN ET FILS")));
    const int autre = banc_.lot(QStringLiteral("autre.pdf"), 1);
    const int id = banc_.lot(QStringLiteral("ventes.pdf"), 1);
    // Both batches get the same page, so the one difference between them is which batch the window
    // is on.
    for (int b : {autre, id})
        OK(banc_.dossier->page(b, 1, cols({{"CPTE_TTC", "CDIVERS"}}),
                               QStringLiteral("FACTURE N 12\rMARTIN ET FILS\r3 RUE DES LILAS\r")));
    auto w = ouvre_batch(id);
    QVERIFY(w);
    pages_test::Repondeur messages;
    clique(w->AdvGlowButton7);
    // The work may go on after the click has returned; the results are read once the window
    // reports that it is idle.
    QTRY_VERIFY(!w->travail_en_cours());
    QCOMPARE(v(id, 1, QStringLiteral("CPTE_TTC")), QStringLiteral("CMARTIN"));
    QCOMPARE(v(autre, 1, QStringLiteral("CPTE_TTC")), QStringLiteral("CDIVERS"));
    // The window's own table already has the new account and its name, without a refresh from the
    // test.
    QCOMPARE(w->UniTablebatch_page->fieldByName(QStringLiteral("CPTE_TTC")).asString(), QStringLiteral("CMARTIN"));
    QCOMPARE(w->UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).asString(),
             QStringLiteral("MARTIN ET FILS"));
    QVERIFY(!messages.textes.isEmpty());
    w->close();
}

// Without a settings dialog the two buttons are hidden; with one, either
// opens it over the window and the card list shows what it changed.
void tst_commandes_batch::parametres()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    const int id = banc_.lot(QStringLiteral("p.pdf"), 1);
    {
        auto w = ouvre_batch(id);
        QVERIFY(w);
        QVERIFY(!w->ToolButton12->isVisible());
        QVERIFY(!w->ToolButton4->isVisibleTo(w.get()));
        w->close();
    }
    appels_parametres = 0;
    parent_vu = nullptr;
    // Stands in for a settings dialog. It counts its calls, notes the window it was given and adds
    // a card by direct SQL, as a user changing the settings would.
    fenetre_ocr::ouvre_parametres = [](QWidget* parent) {
        ++appels_parametres;
        parent_vu = parent;
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        q.exec(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) values "
                              "('12345678900011', 'NOUVELLE CARTE')"));
    };
    // Opened after the function is set, and now the buttons are shown; the window above was built
    // without it.
    auto w = ouvre_batch(id);
    QVERIFY(w);
    QVERIFY(w->ToolButton12->isVisible());
    QCOMPARE(w->ToolButton12->toolTip(), QStringLiteral("Paramêtrages"));
    const int cartes = w->Cadrefournisseurs1->grillefournisseur->model()->rowCount();
    clique(w->ToolButton12);
    QCOMPARE(appels_parametres, 1);
    QCOMPARE(parent_vu, w.get());
    // The extra card shows although the test refreshes nothing: the window reads its cards again
    // after the dialog.
    QCOMPARE(w->Cadrefournisseurs1->grillefournisseur->model()->rowCount(), cartes + 1);
    // The second button is on this page, which has to be the current one before the button can be
    // visible and clicked.
    w->cxPageControldetail->setCurrentWidget(w->cxTabSheet4);
    QVERIFY(w->ToolButton4->isVisible());
    clique(w->ToolButton4);
    QCOMPARE(appels_parametres, 2);
    w->close();
}

// "Moteur pro" sets "2 passages sur erreur" with it; the accounting-only
// box hides the body tabs and commands.
void tst_commandes_batch::options_et_onglets()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    const QString prog = DataModule1->chemin_prog;
    // Links the application's bin folder into the program folder before the window is built, after
    // which the window must report the PRO edition.
    QVERIFY(QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin"), prog + QStringLiteral("/bin")));
    auto w = ouvre_batch(0);
    QVERIFY(w);
    QCOMPARE(w->edition(), QStringLiteral("PRO"));
    QVERIFY(w->Checkpro->isVisible());
    QVERIFY(w->Check2passages->isChecked());
    // Unticking clears the two-pass box and disables it; ticking again brings back both states.
    // The option panel stays visible throughout, unlike in the background window.
    clique_case(w->Checkpro);
    QVERIFY(!w->Checkpro->isChecked());
    QVERIFY(!w->Check2passages->isChecked());
    QVERIFY(!w->Check2passages->isEnabled());
    QVERIFY(w->Paneloptionpro->isVisible());
    clique_case(w->Checkpro);
    QVERIFY(w->Check2passages->isChecked());
    QVERIFY(w->Check2passages->isEnabled());
    // The boxes read by the processing can be set.
    for (QCheckBox* c : {w->cbBlur, w->Checktiff, w->Checkremovelineon, w->checksectioning, w->checkdeskviewon,
                         w->Checkcorrectzone}) {
        // Each box is compared with its own earlier state, so the loop does not depend on the
        // default values.
        const bool avant = c->isChecked();
        clique_case(c);
        QCOMPARE(c->isChecked(), !avant);
    }

    // Accounting only (the default): no body tab, no body commands.
    auto onglet_vu = [&](QWidget* t) { return w->PageControl1->isTabVisible(w->PageControl1->indexOf(t)); };
    QVERIFY(w->Checkcompta->isChecked());
    QVERIFY(!onglet_vu(w->tabfinal));
    QVERIFY(!onglet_vu(w->TabSheet2));
    QVERIFY(!w->AdvGlowButton4->isVisible());
    QVERIFY(!w->exportcorps->isVisible());
    // Starts from another tab, so that the return to the first one, checked below, is a visible
    // effect of the handler.
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    w->Checkcompta->setChecked(false);
    // Called by hand because setChecked() does not emit the clicked signal a user's click would.
    w->CheckcomptaClick();
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    QVERIFY(onglet_vu(w->tabfinal));
    // This tab stays hidden in both states, while tabfinal and the two body commands come back.
    QVERIFY(!onglet_vu(w->TabSheet2));
    QVERIFY(w->AdvGlowButton4->isVisible());
    QVERIFY(w->exportcorps->isVisible());
    w->close();
}

// "Document brut" shows the raw result without the body tabs, "Retour page
// pricipale" the page list again; both "Fermer" close the window.
void tst_commandes_batch::document_brut_et_fermeture()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    const int id = banc_.lot(QStringLiteral("brut.pdf"), 1);
    OK(banc_.dossier->page(id, 1, cols({{"Largeur_pixel", 2480}, {"Hauteur_pixel", 3508}, {"Resolution_PPP", 300}}),
                           QStringLiteral("FACTURE N 12")));
    // Goes through the two close buttons by pointer to member, with a new window for each because
    // the press closes it.
    for (QToolButton* (fenetre_ocr::*fermer) : {&fenetre_ocr::ToolButton14, &fenetre_ocr::ToolButton6}) {
        auto w = ouvre_batch(id);
        QVERIFY(w);
        auto onglet_vu = [&](const char* nom) {
            QWidget* t = w->cxPageControl2->findChild<QWidget*>(QString::fromLatin1(nom));
            // Tabs are looked up by object name. The text tab is checked as visible, which also
            // shows that the lookup works.
            return t && w->cxPageControl2->isTabVisible(w->cxPageControl2->indexOf(t));
        };
        clique(w->AdvGlowButton2);
        QCOMPARE(w->cxPageControldetail->currentWidget(), w->cxTabSheet4);
        QVERIFY(!onglet_vu("tabprevisualisation"));
        QVERIFY(!onglet_vu("tabparametrage"));
        QVERIFY(onglet_vu("tabtexte"));
        QVERIFY(!w->Panel15->isVisible());
        // The button has one handler, which does all of it.
        for (const char* nom : {"tabprevisualisation", "tabparametrage"})
            w->cxPageControl2->setTabVisible(
                w->cxPageControl2->indexOf(w->cxPageControl2->findChild<QWidget*>(QString::fromLatin1(nom))), true);
        // The two tabs were just shown again by hand, so finding them hidden afterwards proves
        // that this handler does it.
        w->AdvGlowButton2Click();
        QVERIFY(!onglet_vu("tabprevisualisation"));
        QVERIFY(!onglet_vu("tabparametrage"));
        // ToolButton14 is on the page list, so the way back is taken first. ToolButton6 is pressed
        // from the raw result page.
        if (fermer == &fenetre_ocr::ToolButton14) {
            clique(w->AdvGlowButton1);
            QCOMPARE(w->cxPageControldetail->currentWidget(), w->cxTabSheet3);
        }
        QToolButton* b = (*w).*fermer;
        QVERIFY(b->isVisible());
        clique(b);
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(w->fermee());
    }
}

// The background window: the refusals in its task dialog, no search on the
// navigator's filter, no option panel from "Moteur pro".
void tst_commandes_batch::fenetre_de_fond()
{
    QVERIFY2(prepare(false).isEmpty(), "dossier");
    const int id = banc_.lot(QStringLiteral("fond.pdf"), 1);
    OK(banc_.page(id, 1, cols({{"OK_export_cpta", "O"}})));
    // This window is never shown. The batch tables are opened by hand with ouvrir_batch() and
    // closed with fermer_batch() at the end.
    TfmVURK_engine w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    QVERIFY(w.ouvrir_batch());
    QVERIFY(w.UniTablebatch->locate(QStringLiteral("ID"), id));
    repondeur_tache tache;
    w.Button3Click();
    // Here the refusal is recorded by the window's own task dialog, where the batch window uses a
    // message box.
    QCOMPARE(w.AdvTaskDialog1->messages_vus,
             QStringList{QStringLiteral("Rescan impossible Document déja exporté en compta")});
    bool demande = false;
    auto* ancien = fenetre_ocr::saisie_numero_batch;
    // The number prompt is replaced by one that refuses at once, so it could not block the case if
    // it were called. The former one is put back before the checks, since a failed check leaves
    // the function.
    fenetre_ocr::saisie_numero_batch = [](QWidget*, int&) { return false; };
    QTimer guet;
    // Looks every 10 ms for any modal window, during the command and the half second after it, and
    // remembers having seen one.
    connect(&guet, &QTimer::timeout, this, [&] { demande = demande || QApplication::activeModalWidget(); });
    guet.start(10);
    w.cxDBNavigator1ButtonsButtonClick(fenetre_ocr::nav_filtre);
    QTest::qWait(500);
    fenetre_ocr::saisie_numero_batch = ancien;
    QVERIFY(!demande);
    w.Checkpro->setChecked(false);
    w.CheckproClick();
    // isHidden() reads the panel's own setting. In a window that is not shown isVisible() would be
    // false for any child and prove nothing.
    QVERIFY(w.Paneloptionpro->isHidden());
    QVERIFY(!w.Check2passages->isEnabled());
    w.fermer_batch();
}

// Supplies main() and runs the slots above, with the moc output included last because the class is
// declared in this source.
QTEST_MAIN(tst_commandes_batch)
#include "tst_commandes_batch.moc"
