// Batch and page processing in the batch window, on invoice PDFs drawn at
// test time, a dossier file and the engines of the build: a batch row with
// one page row per page, previews at a third of the page in grey JPEG, a
// re-run that completes only the missing pages, a page that cannot be
// prepared leaving no row, a cancel after page 1, and the accounting-only
// option.

#include "tst_batch_outils.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QImageReader>
#include <QTableView>
#include <QTimer>

#include "dataset.h"
#include "fmocr_batch.h"
#include "gridmodel.h"

using namespace batch_test;

namespace {

// Number of colour components of a JPEG (its first frame header).
int composantes_jpeg(const QByteArray& j)
{
    // Walks the bytes from just after the two-byte start marker, looking for FF C0 to FF CF; C4,
    // C8 and CC fall in that range but do not open a frame. After the marker come two bytes of
    // length, one of precision, two of height and two of width, so the component count sits at
    // offset 9, which the loop bound keeps inside the array.
    for (int i = 2; i + 9 < j.size(); ++i)
        if (static_cast<uchar>(j[i]) == 0xFF && (static_cast<uchar>(j[i + 1]) & 0xF0) == 0xC0 &&
            static_cast<uchar>(j[i + 1]) != 0xC4 && static_cast<uchar>(j[i + 1]) != 0xC8 &&
            static_cast<uchar>(j[i + 1]) != 0xCC)
            return static_cast<uchar>(j[i + 9]);
    // No frame header was found; -1 can never equal a component count, so the comparison in the
    // caller fails.
    return -1;
}

}  // namespace

// Qt Test runs the slots in the order declared here, and they share one dossier. The re-run case
// and the fourth-page case work on the rows that batch_cree_avec_ses_pages leaves for
// lot1/facture.pdf, so moving or removing that case breaks them. The other cases each have a file
// of their own.
class tst_batch_traitement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void taille_apercu_data();
    void taille_apercu();
    void batch_cree_avec_ses_pages();
    void relance_ne_traite_que_les_pages_manquantes();
    void page_impossible_a_preparer_sans_ligne();
    void annuler_garde_les_pages_faites();
    void sans_traitement_comptable_pages_non_autorisees();
    void fermeture_demandee_pendant_le_traitement();
    void nouveau_batch_sur_des_pages_orphelines();

private:
    // Runs `etapes` inside the shown batch window, then closes it.
    void dans_la_fenetre(const std::function<void(TfmVURK_batch&)>& etapes);

    // Prepared once in initTestCase and kept for the life of the class, so that rows written by
    // one case are still there for the next.
    banc banc_;
};

void tst_batch_traitement::initTestCase()
{
    // The returned text is empty on success and otherwise serves as the failure message. A failure
    // in this slot makes Qt Test leave out the cases that follow.
    const QString e = banc_.prepare();
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QVERIFY2(ecrit_pdf(banc_.scans + QStringLiteral("/lot1/facture.pdf"), 3).isEmpty(), "PDF lot1");
    QVERIFY2(ecrit_pdf(banc_.scans + QStringLiteral("/annule.pdf"), 3).isEmpty(), "PDF annule");
    QVERIFY2(ecrit_pdf(banc_.scans + QStringLiteral("/compta.pdf"), 2).isEmpty(), "PDF compta");
    QVERIFY2(ecrit_pdf(banc_.scans + QStringLiteral("/ferme.pdf"), 2).isEmpty(), "PDF ferme");
    QVERIFY2(ecrit_pdf(banc_.scans + QStringLiteral("/orphelin.pdf"), 2).isEmpty(), "PDF orphelin");
}

void tst_batch_traitement::cleanupTestCase()
{
    // fmWait is a global which fermeture_demandee_pendant_le_traitement tests for null, so it is
    // cleared as well as deleted.
    delete fmWait;
    fmWait = nullptr;
}

// Qt's check macros return from the function they stand in: a failed check in here, or in
// `etapes`, does not stop the calling case. Callers therefore carry results out in local variables
// and compare them after this call. An early return in `etapes` still sets `fait`, and shows
// through those variables keeping their initial values.
void tst_batch_traitement::dans_la_fenetre(const std::function<void(TfmVURK_batch&)>& etapes)
{
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    w.resize(1400, 900);
    bool fait = false;
    execute_modal(w, [&] {
        etapes(w);
        fait = true;
        w.close();
    });
    QVERIFY(fait);
}

void tst_batch_traitement::taille_apercu_data()
{
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("hauteur");
    QTest::addColumn<QSize>("apercu");
    // A third rounded to the nearest pixel: 2480 / 3 = 826.67 gives 827, and 3508 / 3 = 1169.33
    // gives 1169.
    QTest::newRow("A4 300 DPI") << 2480 << 3508 << QSize(827, 1169);
    QTest::newRow("tiers exact") << 300 << 600 << QSize(100, 200);
    // 2 / 3 = 0.67 gives 1 and 5 / 3 = 1.67 gives 2. Cutting the decimals off would give 0 by 1, a
    // preview with no width.
    QTest::newRow("deux tiers arrondis au-dessus") << 2 << 5 << QSize(1, 2);
}

void tst_batch_traitement::taille_apercu()
{
    QFETCH(int, largeur);
    QFETCH(int, hauteur);
    QFETCH(QSize, apercu);
    // Called on the class, with no window and no engine, so these rows check the arithmetic alone.
    QCOMPARE(fenetre_ocr::taille_apercu(largeur, hauteur), apercu);
}

void tst_batch_traitement::batch_cree_avec_ses_pages()
{
    QString fin;
    // Starts at a value no row count can have, so that steps which stop early fail the comparison
    // below.
    int lignes_grille = -1;
    dans_la_fenetre([&](TfmVURK_batch& w) {
        if (!w.ouvrir_document(QStringLiteral("lot1/facture.pdf")))
            return;
        // Created before the run, so that it is in place when the closing message comes up.
        repondeur_messages r;
        w.traitement_batch(true);
        // Joining all the texts lets one comparison check both the wording and that no other
        // message came with it.
        fin = r.textes.join(QLatin1Char('|'));
        QVERIFY(!w.en_traitement);
        // Read here because the window, and its grid with it, is gone once dans_la_fenetre
        // returns.
        lignes_grille = w.grillepage->model()->rowCount();
        capture(&w, QStringLiteral("batch_apres_traitement"));
    });
    QCOMPARE(fin, QStringLiteral("Importation batch terminé 3 page(s) traitée(s)"));
    QCOMPARE(lignes_grille, 3);

    const QList<QVariantMap> batchs =
        lignes(QStringLiteral("select * from Batch_numerisation where Nom_fichier = ?"), {QStringLiteral("lot1/facture.pdf")});
    // Besides ruling out a duplicate batch row, this check protects the first() calls that follow
    // from an empty list.
    QCOMPARE(batchs.size(), 1);
    const int id = batchs.first().value(QStringLiteral("ID")).toInt();
    QVERIFY(id > 0);
    QCOMPARE(batchs.first().value(QStringLiteral("Nbre_pages_doc")).toInt(), 3);
    QVERIFY(!batchs.first().value(QStringLiteral("Date_import")).isNull());

    const QList<QVariantMap> pages = lignes(
        QStringLiteral("select * from Batch_numerisation_page where ID_BATCH = ? order by Page_BATCH"), {id});
    // Also the guard for pages.at(i) in the loop, which goes over exactly three rows.
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QVariantMap& p = pages.at(i);
        // Pages are numbered from 1 in the table while the list starts at 0.
        QCOMPARE(p.value(QStringLiteral("Page_BATCH")).toInt(), i + 1);
        // The row records the size of the full page, not that of the reduced preview stored beside
        // it.
        QCOMPARE(p.value(QStringLiteral("Largeur_pixel")).toInt(), 2480);
        QCOMPARE(p.value(QStringLiteral("Hauteur_pixel")).toInt(), 3508);
        QCOMPARE(p.value(QStringLiteral("Resolution_PPP")).toInt(), 300);
        QCOMPARE(p.value(QStringLiteral("option1")).toString(), QStringLiteral("FA"));
        QCOMPARE(p.value(QStringLiteral("Type_doc")).toInt(), 0);
        // The accounting box was left as the window sets it;
        // sans_traitement_comptable_pages_non_autorisees unticks it and expects "N" here.
        QCOMPARE(p.value(QStringLiteral("autorise_compta")).toString(), QStringLiteral("O"));
        // Rows written by the processing are no manual saves.
        QVERIFY(p.value(QStringLiteral("traitee")).toInt() == 0);

        const QByteArray jpeg = p.value(QStringLiteral("Document")).toByteArray();
        QVERIFY2(jpeg.startsWith("\xFF\xD8"), "aperçu JPEG");
        // One component means the file itself is coded in grey. isGrayscale() below looks at pixel
        // values and would also accept a three-component JPEG whose pixels happen to be grey, so
        // both checks are needed.
        QCOMPARE(composantes_jpeg(jpeg), 1);
        QImage apercu;
        QVERIFY(apercu.loadFromData(jpeg, "JPEG"));
        QCOMPARE(apercu.size(), QSize(827, 1169));
        QVERIFY(apercu.isGrayscale());
        // The preview shows the page: dark text on white.
        int sombres = 0;
        // Samples one pixel in three each way, 276 by 390 points for an 827 by 1169 preview. Each
        // comparison adds 0 or 1, and the low limit of 50 is enough to tell a drawn page from a
        // blank one.
        for (int y = 0; y < apercu.height(); y += 3)
            for (int x = 0; x < apercu.width(); x += 3)
                sombres += qGray(apercu.pixel(x, y)) < 128;
        QVERIFY2(sombres > 50, qPrintable(QStringLiteral("%1 points sombres").arg(sombres)));
        if (i == 0)
            apercu.save(QStringLiteral("screenshots/batch_apercu_page1.png"));

        // ID_PAGE in the character table carries the same number as Page_BATCH, hence i + 1.
        const int caracteres =
            valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = ?"),
                   {id, i + 1})
                .toInt();
        QVERIFY2(caracteres > 20, qPrintable(QStringLiteral("page %1 : %2 caractères").arg(i + 1).arg(caracteres)));
    }
}

void tst_batch_traitement::relance_ne_traite_que_les_pages_manquantes()
{
    // The batch comes from batch_cree_avec_ses_pages; when this case is run alone there is no such
    // row and it stops at the next line.
    const int id = id_batch(QStringLiteral("lot1/facture.pdf"));
    QVERIFY(id > 0);
    // Characters and page row both go, so that page 2 looks as if it had never been read.
    QVERIFY(execute(QStringLiteral("delete from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = 2"), {id})
                .isEmpty());
    QVERIFY(execute(QStringLiteral("delete from Batch_numerisation_page where ID_BATCH = ? and Page_BATCH = 2"), {id})
                .isEmpty());
    // Marks a run would not write by itself: a fresh row has traitee at 0. If pages 1 or 3 were
    // written again, GARDE, 4 or FOURN would be lost, and the checks at the end would show it.
    QVERIFY(execute(QStringLiteral("update Batch_numerisation_page set REF_document = 'GARDE', traitee = 4 "
                                   "where ID_BATCH = ? and Page_BATCH = 1"),
                    {id})
                .isEmpty());
    QVERIFY(execute(QStringLiteral("update Batch_numerisation_page set Nom_fournisseur = 'FOURN' "
                                   "where ID_BATCH = ? and Page_BATCH = 3"),
                    {id})
                .isEmpty());
    // The gap is in the middle, so a run that went on after the last stored page would miss it.
    // The extra parentheses keep the comma of the list from splitting the macro's arguments.
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 3}));

    QString fin;
    QStringList deuxieme_passage;
    dans_la_fenetre([&](TfmVURK_batch& w) {
        if (!w.ouvrir_document(QStringLiteral("lot1/facture.pdf")))
            return;
        {
            // The inner block ends this collector before the next one starts, so each holds the
            // messages of its own run.
            repondeur_messages r;
            w.traitement_batch(true);
            fin = r.textes.join(QLatin1Char('|'));
        }
        // Every page stored: a further run has nothing to do and says nothing.
        repondeur_messages r;
        w.ouvrir_document(QStringLiteral("lot1/facture.pdf"));
        w.traitement_batch(true);
        // Leaves time for a late message box to appear and be collected before the list is read as
        // empty.
        QTest::qWait(200);
        deuxieme_passage = r.textes;
    });
    QCOMPARE(fin, QStringLiteral("Importation batch terminé 1 page(s) traitée(s)"));
    QVERIFY2(deuxieme_passage.isEmpty(), qPrintable(deuxieme_passage.join(QLatin1Char('|'))));
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2, 3}));
    // The run found the existing batch by its file name and filled it, instead of adding a second
    // row for the same file.
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation where Nom_fichier = ?"),
                    {QStringLiteral("lot1/facture.pdf")})
                 .toInt(),
             1);
    // The pages that had rows were not touched.
    QCOMPARE(valeur(QStringLiteral("select REF_document from Batch_numerisation_page where ID_BATCH = ? and "
                                   "Page_BATCH = 1"),
                    {id})
                 .toString(),
             QStringLiteral("GARDE"));
    QCOMPARE(valeur(QStringLiteral("select traitee from Batch_numerisation_page where ID_BATCH = ? and "
                                   "Page_BATCH = 1"),
                    {id})
                 .toInt(),
             4);
    QCOMPARE(valeur(QStringLiteral("select Nom_fournisseur from Batch_numerisation_page where ID_BATCH = ? and "
                                   "Page_BATCH = 3"),
                    {id})
                 .toString(),
             QStringLiteral("FOURN"));
    // Page 2 went through the real page processing again: its row has the full page width.
    QCOMPARE(valeur(QStringLiteral("select Largeur_pixel from Batch_numerisation_page where ID_BATCH = ? and "
                                   "Page_BATCH = 2"),
                    {id})
                 .toInt(),
             2480);
}

void tst_batch_traitement::page_impossible_a_preparer_sans_ligne()
{
    const int id = id_batch(QStringLiteral("lot1/facture.pdf"));
    QVERIFY(id > 0);
    // The batch claims a fourth page the document does not have.
    QVERIFY(execute(QStringLiteral("update Batch_numerisation set Nbre_pages_doc = 4 where ID = ?"), {id}).isEmpty());

    QStringList vus;
    dans_la_fenetre([&](TfmVURK_batch& w) {
        // The second pass shows that the failed page leaves nothing that would count as done: page
        // 4 is tried, and reported, again.
        for (int essai = 0; essai < 2; ++essai) {
            if (!w.ouvrir_document(QStringLiteral("lot1/facture.pdf")))
                return;
            repondeur_messages r;
            w.traitement_batch(true);
            QTest::qWait(100);
            // Appends the whole list of this run, so a total of two over two passes leaves no room
            // for a closing message as well.
            vus << r.textes;
        }
    });
    // Each run reports the page it cannot select, and only that.
    QCOMPARE(vus.size(), 2);
    for (const QString& t : vus)
        QVERIFY2(t.startsWith(QStringLiteral("Img_SetPage Error #")), qPrintable(t));
    // Pages 1 to 3 were already stored and page 4 got no row.
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2, 3}));
}

void tst_batch_traitement::annuler_garde_les_pages_faites()
{
    QString arret;
    int appuis = 0;
    dans_la_fenetre([&](TfmVURK_batch& w) {
        if (!w.ouvrir_document(QStringLiteral("annule.pdf")))
            return;
        // Has to exist before the run, since the run occupies this code until it ends. Its count
        // of presses is copied out before it goes out of scope.
        main_sur_annuler annuler;
        repondeur_messages r;
        w.traitement_batch(true);
        arret = r.textes.join(QLatin1Char('|'));
        appuis = annuler.appuis;
    });
    // The cancel text stands alone: a cancelled run does not also announce that it is finished.
    QCOMPARE(arret, QStringLiteral("Traitement batch annulé"));
    QVERIFY(appuis >= 1);
    const int id = id_batch(QStringLiteral("annule.pdf"));
    QVERIFY(id > 0);
    QCOMPARE(pages_du_batch(id), QList<int>{1});
    // The page kept by the cancel is a complete one, with its characters as well as its row.
    QVERIFY(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = 1"),
                   {id})
                .toInt() > 0);

    // A later run of the file completes the batch.
    QString fin;
    // A new window is used, so what is left to do can come only from the stored rows. One page of
    // three is there, hence two pages treated.
    dans_la_fenetre([&](TfmVURK_batch& w) {
        if (!w.ouvrir_document(QStringLiteral("annule.pdf")))
            return;
        repondeur_messages r;
        w.traitement_batch(true);
        fin = r.textes.join(QLatin1Char('|'));
    });
    QCOMPARE(fin, QStringLiteral("Importation batch terminé 2 page(s) traitée(s)"));
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2, 3}));
}

void tst_batch_traitement::sans_traitement_comptable_pages_non_autorisees()
{
    dans_la_fenetre([&](TfmVURK_batch& w) {
        // Set before the document is opened and the run started, so that the pages are written
        // with the box unticked.
        w.Checkcompta->setChecked(false);
        if (!w.ouvrir_document(QStringLiteral("compta.pdf")))
            return;
        repondeur_messages r;
        w.traitement_batch(true);
    });
    const int id = id_batch(QStringLiteral("compta.pdf"));
    QVERIFY(id > 0);
    const QList<QVariantMap> pages = lignes(
        QStringLiteral("select autorise_compta from Batch_numerisation_page where ID_BATCH = ? order by Page_BATCH"),
        {id});
    // Without this count an empty result would let the loop below pass with nothing checked.
    QCOMPARE(pages.size(), 2);
    for (const QVariantMap& p : pages)
        QCOMPARE(p.value(QStringLiteral("autorise_compta")).toString(), QStringLiteral("N"));
}

void tst_batch_traitement::fermeture_demandee_pendant_le_traitement()
{
    // Does not use dans_la_fenetre, which closes the window itself; here the close asked for
    // during the run must be the one that takes effect.
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    // Both flags start at the value that fails, so steps that are never reached cannot pass.
    bool visible_apres = true;
    bool pendant = false;
    int r = 0;
    r = execute_modal(w, [&] {
        if (!w.ouvrir_document(QStringLiteral("ferme.pdf")))
            return;
        // The close is asked for while the first page is being prepared.
        QTimer fermeture;
        // The timer can fire because events are handled during the run. A visible fmWait is taken
        // as the sign that work is under way.
        fermeture.setInterval(5);
        QObject::connect(&fermeture, &QTimer::timeout, &w, [&] {
            if (!fmWait || !fmWait->isVisible())
                return;
            // Stopped before close(), so that the request is made once even if events are handled
            // inside it.
            fermeture.stop();
            w.close();
            // Read straight after close(): the window still showing, with work in progress, means
            // that the close was put off and not carried out.
            pendant = w.isVisible() && w.travail_en_cours();
        });
        fermeture.start();
        repondeur_messages boites;
        w.traitement_batch(false);
        // Gives the event loop a moment to carry out the close that was put off.
        QTest::qWait(50);
        visible_apres = w.isVisible();
    });
    QVERIFY(r != -1);
    QVERIFY2(pendant, "la fenêtre s'est fermée pendant le traitement");
    QVERIFY(!visible_apres);
    // The run went to its end before the window closed.
    QCOMPARE(pages_du_batch(id_batch(QStringLiteral("ferme.pdf"))), (QList<int>{1, 2}));
}

void tst_batch_traitement::nouveau_batch_sur_des_pages_orphelines()
{
    // Rows left under the ID the next batch will get: the new batch starts
    // without them, except a page already exported.
    const int suivant = valeur(QStringLiteral("select seq from sqlite_sequence where name = 'Batch_numerisation'"))
                            .toInt() + 1;
    // The number is the last one SQLite gave out plus one: a stored 4 means the next batch gets 5.
    // Page 1 is not exported and has to make way; page 2 carries the export mark and has to stay.
    QVERIFY(ajoute_page(suivant, 1, {{QStringLiteral("REF_document"), QStringLiteral("ORPHELIN")}}).isEmpty());
    QVERIFY(ajoute_page(suivant, 2, {{QStringLiteral("REF_document"), QStringLiteral("EXPORTEE")},
                                     {QStringLiteral("OK_export_cpta"), QStringLiteral("O")}})
                .isEmpty());
    // Nine characters numbered 0, 1000 and so on up to 8000, all on page 1. The final check looks
    // for 1000 and 8000, so a removal that reached only the low numbers would be noticed.
    for (int n = 0; n < 9000; n += 1000)
        QVERIFY(execute(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Item) "
                                       "values (?, 1, ?, 65)"),
                        {suivant, n})
                    .isEmpty());
    QString fin;
    dans_la_fenetre([&](TfmVURK_batch& w) {
        if (!w.ouvrir_document(QStringLiteral("orphelin.pdf")))
            return;
        repondeur_messages r;
        w.traitement_batch(true);
        fin = r.textes.join(QLatin1Char('|'));
    });
    // Confirms the forecast of the number; had the batch taken another ID, the orphan rows would
    // not have been put to the test.
    QCOMPARE(id_batch(QStringLiteral("orphelin.pdf")), suivant);
    // Two pages less the exported one, which counts as already there.
    QCOMPARE(fin, QStringLiteral("Importation batch terminé 1 page(s) traitée(s)"));
    QCOMPARE(pages_du_batch(suivant), (QList<int>{1, 2}));
    // Page 1 is a new row: the orphan's number is gone (the page analysis
    // writes the number it reads on the page).
    QVERIFY(valeur(QStringLiteral("select REF_document from Batch_numerisation_page where ID_BATCH = ? and "
                                  "Page_BATCH = 1"),
                   {suivant})
                .toString() != QLatin1String("ORPHELIN"));
    QCOMPARE(valeur(QStringLiteral("select REF_document from Batch_numerisation_page where ID_BATCH = ? and "
                                   "Page_BATCH = 2"),
                    {suivant})
                 .toString(),
             QStringLiteral("EXPORTEE"));
    // The old characters of page 1 went with its row.
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and "
                                   "ID_PAGE = 1 and ID_nbre in (1000, 8000)"),
                    {suivant})
                 .toInt(),
             0);
}

// Supplies main() and runs the slots. The moc file is included after it because the Q_OBJECT class
// is declared in this source and not in a header.
QTEST_MAIN(tst_batch_traitement)
#include "tst_batch_traitement.moc"
