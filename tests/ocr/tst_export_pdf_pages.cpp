// The export of a batch's page images to PDF files, from the batch window's
// button, on a dossier file and on a database of the test server: the
// previews of pages drawn at test time, one file per page under the prefix,
// batch and page numbers, the pages of a document merged into the file of
// the page carrying the link, the page list left where it was, a folder that
// takes no file, a cancelled choice and a run under way.

#include "tst_commandes_outils.h"

#include <QToolButton>

#include <unistd.h>

#include <poppler-qt6.h>

#include "disque_plein.h"
#include "fmocr_engine.h"
#include "formprogress.h"

using namespace commandes_test;

class tst_export_pdf_pages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void un_fichier_par_page_data();
    void un_fichier_par_page();
    void liens_data();
    void liens();
    void fichiers_remplaces();
    void dossier_non_inscriptible();
    void choix_annule_ou_traitement_en_cours();
    void fenetre_de_fond();
    void disque_plein_data();
    void disque_plein();

private:
    // The dossier with batch id_ of `pages` pages, each with the preview of
    // a drawn page (but those of `sans_apercu`), and the company's export
    // folder and page prefix.
    void prepare(bool serveur, int pages, const QString& prefixe, const QList<int>& sans_apercu = {});
    // The window on the batch: the button pressed, the folder chosen (an
    // empty one cancels); the messages shown.
    QStringList exporte(const QString& dossier);
    QString nom(const QString& prefixe, int page) const
    {
        return QStringLiteral("%1%2%3.PDF").arg(prefixe).arg(id_, 6, 10, QLatin1Char('0')).arg(page, 5, 10,
                                                                                              QLatin1Char('0'));
    }

    serveur_mariadb serveur_{QStringLiteral("tst_export_pdf_pages")};
    banc banc_{serveur_};
    ocr_hote_simple hote_;
    int id_ = 0;
    QString sortie_;
    std::unique_ptr<TfmVURK_batch> w_;
};

void tst_export_pdf_pages::initTestCase()
{
    banc_.debut(hote_);
}

void tst_export_pdf_pages::init()
{
    liste_erreurs.clear();
}

void tst_export_pdf_pages::cleanup()
{
    banc_.fin_cas(&w_);
    QCOMPARE(Formprogresswexo, nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_export_pdf_pages::cleanupTestCase()
{
    banc_.fin(hote_);
}

void tst_export_pdf_pages::prepare(bool serveur, int pages, const QString& prefixe, const QList<int>& sans_apercu)
{
    const QString e = banc_.prepare(serveur);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    sortie_ = banc_.racine + QStringLiteral("/pdf");
    QDir().mkpath(sortie_);
    OK(banc_.dossier->execute(QStringLiteral("update identification_societe set RENS_04 = ?, RENS_16 = ?"),
                              {sortie_, prefixe}));
    DataModule1->reinit_societe();
    // A few batches first, so that the batch number has several digits.
    for (int i = 0; i < 11; ++i)
        QVERIFY(banc_.lot(QStringLiteral("avant%1.pdf").arg(i), 1) > 0);
    id_ = banc_.lot(QStringLiteral("lot.pdf"), pages);
    QVERIFY(id_ > 10);
    for (int p = 1; p <= pages; ++p) {
        OK(banc_.page(id_, p));
        if (!sans_apercu.contains(p))
            OK(banc_.dossier->execute(QStringLiteral("update Batch_numerisation_page set Document = ? where ID_BATCH "
                                                     "= ? and Page_BATCH = ?"),
                                      {apercu(p, pages), id_, p}));
    }
}

QStringList tst_export_pdf_pages::exporte(const QString& dossier)
{
    if (!w_)
        w_ = ouvre_batch(id_);
    if (!w_)
        return {QStringLiteral("<pas de fenêtre>")};
    pages_test::Repondeur messages;
    auto choix = repond_fichier(QStringLiteral("FolderDialog1"), dossier);
    clique(w_->SpeedButton3);
    QTest::qWait(50);
    if (!choix->vu)
        return {QStringLiteral("<pas de choix de dossier>")};
    return messages.textes;
}

// ---------------------------------------------------------------------------

void tst_export_pdf_pages::un_fichier_par_page_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<QString>("rens16");
    QTest::addColumn<QString>("prefixe");
    QTest::newRow("préfixe XY") << false << "XY" << "XY";
    QTest::newRow("préfixe XY, serveur") << true << "XY" << "XY";
    QTest::newRow("préfixe entouré de blancs") << false << " AB " << "AB";
    QTest::newRow("préfixe trop long: aucun") << false << "ABC" << "";
    QTest::newRow("sans préfixe, serveur") << true << "" << "";
}

// One file per page; page 3 tied to the two before it holds the three,
// pages 1 and 2 keep their own; the list stays on the page it was on.
void tst_export_pdf_pages::un_fichier_par_page()
{
    QFETCH(bool, serveur);
    QFETCH(QString, rens16);
    QFETCH(QString, prefixe);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    prepare(serveur, 3, rens16);
    OK(banc_.dossier->execute(
        QStringLiteral("update Batch_numerisation_page set Page_document = 2 where ID_BATCH = ? and Page_BATCH = 3"),
        {id_}));
    w_ = ouvre_batch(id_);
    QVERIFY(w_);
    clique_cellule(*w_, 2, QStringLiteral("Page_BATCH"));
    clique(w_->SpeedButton7);  // the error list first: the export shows every page again
    const QStringList messages = exporte(sortie_);
    QCOMPARE(messages,
             QStringList{QStringLiteral("Export batch %1 en format PDF terminé \r%2/").arg(id_).arg(sortie_)});
    QCOMPARE(QDir(sortie_).entryList(QDir::Files, QDir::Name),
             (QStringList{nom(prefixe, 1), nom(prefixe, 2), nom(prefixe, 3)}));
    QCOMPARE(pages_pdf(sortie_ + u'/' + nom(prefixe, 1)), 1);
    QCOMPARE(pages_pdf(sortie_ + u'/' + nom(prefixe, 2)), 1);
    QCOMPARE(pages_pdf(sortie_ + u'/' + nom(prefixe, 3)), 3);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 2);
    QCOMPARE(w_->grillepage->currentIndex().row(), ligne_de(*w_, 2));
    QVERIFY(w_->grillepage->updatesEnabled());
    QCOMPARE(w_->SpeedButton7->text(), QStringLiteral("Voir liste des erreurs"));
    // The merged file holds the pages in page order: the invoice first (its
    // totals low on the page), then the two pages of conditions.
    std::unique_ptr<Poppler::Document> d = Poppler::Document::load(sortie_ + u'/' + nom(prefixe, 3));
    QVERIFY(d);
    QList<double> bas;
    for (int i = 0; i < d->numPages(); ++i)
        bas << encre(d->page(i)->renderToImage(30, 30)).bottom();
    QCOMPARE(bas.size(), 3);
    QVERIFY2(bas.at(0) > 0.6 && bas.at(1) < 0.3 && bas.at(2) < 0.3,
             qPrintable(QStringLiteral("%1 %2 %3").arg(bas.at(0)).arg(bas.at(1)).arg(bas.at(2))));
}

void tst_export_pdf_pages::liens_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("liees");
    QTest::addColumn<QList<int>>("pages");  // page count of each file, pages 1 to 4
    QTest::newRow("1 sur la deuxième: rien de fusionné") << 2 << 1 << QList<int>{1, 1, 1, 1};
    QTest::newRow("-1 sur la deuxième: rien de fusionné") << 2 << -1 << QList<int>{1, 1, 1, 1};
    QTest::newRow("-2 sur la première") << 1 << -2 << QList<int>{3, 1, 1, 1};
    QTest::newRow("3 sur la quatrième") << 4 << 3 << QList<int>{1, 1, 1, 4};
    QTest::newRow("au-delà du batch: ce qui existe") << 4 << 6 << QList<int>{1, 1, 1, 4};
    QTest::newRow("une page sans aperçu laissée") << 3 << 2 << QList<int>{1, 0, 2, 1};
}

void tst_export_pdf_pages::liens()
{
    QFETCH(int, page);
    QFETCH(int, liees);
    QFETCH(QList<int>, pages);
    const bool trou = QString::fromUtf8(QTest::currentDataTag()).contains(QStringLiteral("sans aperçu"));
    prepare(false, 4, QStringLiteral("XY"), trou ? QList<int>{2} : QList<int>{});
    OK(banc_.dossier->execute(
        QStringLiteral("update Batch_numerisation_page set Page_document = ? where ID_BATCH = ? and Page_BATCH = ?"),
        {liees, id_, page}));
    const QStringList messages = exporte(sortie_);
    QCOMPARE(messages.size(), 1);
    for (int p = 1; p <= 4; ++p) {
        const QString f = sortie_ + u'/' + nom(QStringLiteral("XY"), p);
        if (pages.at(p - 1) == 0)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        else
            QCOMPARE(pages_pdf(f), pages.at(p - 1));
    }
}

// Files of an earlier export are replaced whole.
void tst_export_pdf_pages::fichiers_remplaces()
{
    prepare(false, 2, QStringLiteral("XY"));
    const QString f = sortie_ + u'/' + nom(QStringLiteral("XY"), 1);
    {
        QFile ancien(f);
        QVERIFY(ancien.open(QIODevice::WriteOnly));
        ancien.write("ancien contenu");
    }
    QCOMPARE(exporte(sortie_).size(), 1);
    QCOMPARE(pages_pdf(f), 1);
    QCOMPARE(QDir(sortie_).entryList(QDir::Files).size(), 2);
}

// A folder that takes no file: the message, nothing written, nothing
// changed in the dossier; another folder then exports.
void tst_export_pdf_pages::dossier_non_inscriptible()
{
    prepare(false, 3, QStringLiteral("XY"));
    QString ferme = banc_.racine + QStringLiteral("/ferme");
    QDir().mkpath(ferme);
    QFile::setPermissions(ferme, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The super-user writes anywhere a mode allows nothing: a folder of a
    // read-only file system then.
    if (geteuid() == 0)
        ferme = QStringLiteral("/proc/sys");
    const QStringList avant = banc_.dossier->pages();
    const QStringList messages = exporte(ferme);
    QCOMPARE(messages, QStringList{QStringLiteral("Export batch %1 en format PDF impossible\r%2/\rDossier inaccessible "
                                                  "en écriture")
                                       .arg(id_)
                                       .arg(ferme)});
    QCOMPARE(QDir(ferme).entryList({QStringLiteral("*.PDF"), QStringLiteral("*.jpg")}, QDir::Files), QStringList());
    QCOMPARE(banc_.dossier->pages(), avant);
    QVERIFY(w_->grillepage->updatesEnabled());
    QVERIFY(!w_->travail_en_cours());
    QFile::setPermissions(banc_.racine + QStringLiteral("/ferme"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(exporte(sortie_).size(), 1);
    QCOMPARE(QDir(sortie_).entryList(QDir::Files).size(), 3);
}

void tst_export_pdf_pages::choix_annule_ou_traitement_en_cours()
{
    prepare(false, 2, QStringLiteral("XY"));
    QVERIFY(exporte(QString()).isEmpty());
    QVERIFY(QDir(sortie_).entryList(QDir::Files).isEmpty());

    // While a run is under way the button does nothing.
    w_->en_traitement = true;
    auto choix = repond_fichier(QStringLiteral("FolderDialog1"), sortie_);
    w_->SpeedButton3Click();
    QTest::qWait(200);
    w_->en_traitement = false;
    QVERIFY(!choix->vu);
    QVERIFY(QDir(sortie_).entryList(QDir::Files).isEmpty());
}

// The background window: the same files, the end in its task dialog.
void tst_export_pdf_pages::fenetre_de_fond()
{
    prepare(false, 3, QStringLiteral("XY"));
    OK(banc_.dossier->execute(
        QStringLiteral("update Batch_numerisation_page set Page_document = -2 where ID_BATCH = ? and Page_BATCH = 1"),
        {id_}));
    TfmVURK_engine w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    QVERIFY(w.ouvrir_batch());
    QVERIFY(w.UniTablebatch->locate(QStringLiteral("ID"), id_));
    repondeur_tache tache;
    auto choix = repond_fichier(QStringLiteral("FolderDialog1"), sortie_);
    w.SpeedButton3Click();
    QVERIFY(choix->vu);
    QCOMPARE(w.AdvTaskDialog1->messages_vus,
             QStringList{QStringLiteral("Export batch %1 en format PDF terminé \r%2/").arg(id_).arg(sortie_)});
    QCOMPARE(pages_pdf(sortie_ + u'/' + nom(QStringLiteral("XY"), 1)), 3);
    QCOMPARE(pages_pdf(sortie_ + u'/' + nom(QStringLiteral("XY"), 2)), 1);
    w.fermer_batch();
}

// A disk that fills up during the export: with room for the three page
// files but not for their merge, the document carrying the link is named
// with the reason of the failed merge and its page file stays as it was;
// with room for the first page only, the pages not written are counted and
// the document is named with them. "terminé" is never said then, and the
// error log keeps the end message. With room enough, the same export is
// whole.
void tst_export_pdf_pages::disque_plein_data()
{
    QTest::addColumn<int>("place");  // page files the disk has room for
    QTest::newRow("fusion impossible") << 3;
    QTest::newRow("pages non écrites") << 1;
}

void tst_export_pdf_pages::disque_plein()
{
    QFETCH(int, place);
    prepare(false, 3, QStringLiteral("XY"));
    // The size of each page file, from an export where nothing is merged.
    QCOMPARE(exporte(sortie_).size(), 1);
    qint64 taille = 0, blocs = 0;
    for (int p = 1; p <= 3; ++p) {
        const qint64 t = QFileInfo(sortie_ + u'/' + nom(QStringLiteral("XY"), p)).size();
        QVERIFY(t > 8192);
        if (p <= place) {
            taille += t;
            blocs += (t + 4095) / 4096 * 4096;
        }
    }
    OK(banc_.dossier->execute(
        QStringLiteral("update Batch_numerisation_page set Page_document = 2 where ID_BATCH = ? and Page_BATCH = 3"),
        {id_}));
    ::disque_plein disque(int((blocs + 8192) / 1024));
    BESOIN_DISQUE_PLEIN(disque);
    const QString plein = disque.chemin();
    const QString document = nom(QStringLiteral("XY"), 3);

    const QStringList messages = exporte(plein);
    QCOMPARE(messages.size(), 1);
    const QString m = messages.first();
    QVERIFY2(!m.contains(QStringLiteral("terminé")), qPrintable(m));
    const QString debut = QStringLiteral("Export batch %1 en format PDF incomplet \r%2/\r").arg(id_).arg(plein);
    QVERIFY2(m.startsWith(debut), qPrintable(m));
    if (place == 3) {
        QVERIFY2(m.startsWith(debut + QStringLiteral("1 document(s) de plusieurs pages incomplet(s) :\r") + document +
                              QStringLiteral(" : fusion impossible, ")),
                 qPrintable(m));
        QVERIFY2(m.section(QStringLiteral("fusion impossible, "), 1).size() > 3, qPrintable(m));
        // The page files as they were written, and nothing else.
        QCOMPARE(QDir(plein).entryList(QDir::Files, QDir::Name),
                 (QStringList{nom(QStringLiteral("XY"), 1), nom(QStringLiteral("XY"), 2), document}));
        for (int p = 1; p <= 3; ++p)
            QCOMPARE(pages_pdf(plein + u'/' + nom(QStringLiteral("XY"), p)), 1);
    } else {
        QVERIFY2(m.startsWith(debut + QStringLiteral("2 page(s) non exportée(s)\r")), qPrintable(m));
        QVERIFY2(m.endsWith(QStringLiteral("\r1 document(s) de plusieurs pages incomplet(s) :\r") + document +
                            QStringLiteral(" : page(s) 2, 3 non écrite(s)")),
                 qPrintable(m));
        QCOMPARE(QDir(plein).entryList(QDir::Files, QDir::Name), QStringList{nom(QStringLiteral("XY"), 1)});
    }
    QFile journal(nom_log_erreurs + QStringLiteral(".log"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(journal.readAll()).contains(QStringLiteral("en format PDF incomplet")),
             qPrintable(nom_log_erreurs));

    // With room enough, the same export is whole.
    QTemporaryDir ailleurs;
    QCOMPARE(exporte(ailleurs.path()),
             QStringList{QStringLiteral("Export batch %1 en format PDF terminé \r%2/").arg(id_).arg(ailleurs.path())});
    QCOMPARE(pages_pdf(ailleurs.path() + u'/' + document), 3);
}

QTEST_MAIN(tst_export_pdf_pages)
#include "tst_export_pdf_pages.moc"
