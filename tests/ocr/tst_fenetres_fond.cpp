// The background window on a dossier file with the engines of the build: its
// design state, its conversion limit, and the stop policy of its intake
// failures and engine errors (self-closing task dialog, history line,
// pending error list, stop flag of the scan-folder task).
#include <QCheckBox>
#include <QFrame>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "fenetres_dossier.h"
#include "fmWaitU.h"
#include "fmocr_engine.h"
#include "ocr_hote.h"
#include "tst_fenetres_pages.h"

using namespace fenetres;

namespace {

// A log that can't be opened gives an empty list, so a missing file counts as zero lines instead
// of failing the test. Both \r\n and \n end a line, and blank lines are dropped.
QStringList lignes_log(const QString& nom)
{
    QFile fichier(nom + QStringLiteral(".log"));
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(fichier.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                      Qt::SkipEmptyParts);
}

// Counts lines, not occurrences: a line holding the text twice adds one. The match is a
// case-sensitive substring, so anything before or after the text on the line doesn't matter.
int compte(const QStringList& lignes, const QString& texte)
{
    int n = 0;
    for (const QString& l : lignes)
        if (l.contains(texte))
            ++n;
    return n;
}

}  // namespace

// The dossier and the host object are opened once and shared by all tests, so rows and files
// written by one test are still there for the next. init() resets only the error list, the stop
// flag and the history log.
class tst_fenetres_fond : public QObject
{
    Q_OBJECT

    dossier_sqlite dossier;
    ocr_hote_simple h;
    QString scans;
    QString logs;

    // The delay is shortened before the window is used, because Execute blocks until its dialog
    // closes; at the default 3500 ms, the four dialogs of pdf_illisible would take about 14
    // seconds. The caller owns the window, which is destroyed when the test returns.
    std::unique_ptr<TfmVURK_engine> fenetre()
    {
        auto f = std::make_unique<TfmVURK_engine>();
        // The task dialogs of these tests close themselves at once.
        f->AdvTaskDialog1->delai_fermeture = 10;
        return f;
    }

private slots:
    void initTestCase()
    {
        const QString erreur = dossier.ouvre();
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QVERIFY(installe_moteurs(DataModule1->chemin_prog, true, true));
        hote_ocr = &h;
        if (!fmWait)
            fmWait = new TfmWait();
        scans = dossier.racine() + QStringLiteral("/scans");
        logs = dossier.racine() + QStringLiteral("/logs");
        QDir().mkpath(scans);
        QDir().mkpath(logs);
        nom_log_histo = logs + QStringLiteral("/histo");
        nom_log_erreurs = logs + QStringLiteral("/erreurs");
        // Relative names given to ouvrir_document, such as "abime.pdf", are looked up in this
        // folder, so the setting has to be written before a test opens a document.
        QVERIFY(dossier.ecrit({{QStringLiteral("RENS_02"), scans}}).isEmpty());
    }

    void cleanupTestCase()
    {
        // The global points to a member of this test object, so it is cleared before that member
        // goes away.
        hote_ocr = nullptr;
    }

    // Qt Test runs this before each test function and each data row. The tests compare the whole
    // error list and exact history counts, so leftovers from an earlier test would break them.
    void init()
    {
        liste_erreurs.clear();
        h.v_okfermer = false;
        QFile::remove(nom_log_histo + QStringLiteral(".log"));
    }

    void creation()
    {
        auto f = fenetre();
        QVERIFY(f->okinit);
        QCOMPARE(f->objectName(), QStringLiteral("fmVURK_engine"));
        QCOMPARE(fmVURK_engine, f.get());
        QVERIFY2(f->windowTitle().startsWith(QStringLiteral("TALVANE PRO 1.0.0.0 - Essai")),
                 qPrintable(f->windowTitle()));
        QVERIFY(f->Checktiff->isChecked());
        QVERIFY(f->Checkcompta->isChecked());
        QVERIFY(!f->Checkcompta->isEnabled());
        QVERIFY(f->Checkpro->isChecked());
        // Without the invoice-body components.
        QVERIFY(!f->grid1 && !f->grid2 && !f->exportcorps && !f->AdvGlowButton4 && !f->tabfinal);
        QCOMPARE(f->AdvTaskDialog1->windowTitle(), QStringLiteral("TALVANE TF"));
        QCOMPARE(f->AdvTaskDialog1->icon(), QMessageBox::Warning);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // A child widget is never visible before its window is shown, so this check would prove
        // nothing if it came before show().
        QVERIFY(!f->Paneloptionpro->isVisible());
        QVERIFY(f->Checkcompta->isVisible());
        capture(f.get(), QStringLiteral("fenetre_fond"));
        f->close();
        QVERIFY(f->fermee());
        // Closing releases the image handle while the window object itself still exists, held by
        // f.
        QCOMPARE(f->ImgObj, 0);
    }

    // The background window converts PDF files up to 21,000,000 bytes.
    void limite_conversion_data()
    {
        QTest::addColumn<qint64>("taille");
        QTest::addColumn<bool>("converti");
        QTest::newRow("21 000 000") << qint64(21000000) << true;
        QTest::newRow("21 000 001") << qint64(21000001) << false;
    }
    void limite_conversion()
    {
        QFETCH(qint64, taille);
        QFETCH(bool, converti);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("scan.pdf"));
        QVERIFY(ecrit_pdf(pdf));
        QFile fichier(pdf);
        // ReadWrite keeps the PDF just written; WriteOnly alone would truncate it. The resize then
        // pads the end of the file up to the wanted size.
        QVERIFY(fichier.open(QIODevice::ReadWrite));
        QVERIFY(fichier.resize(taille));
        fichier.close();
        auto f = fenetre();
        // The returned path shows which way was taken: at 21,000,000 bytes it is the new
        // scan.tiff, one byte more gives back the PDF path unchanged. Passing the limit isn't a
        // failure, so no dialog appears and the stop flag stays down.
        QCOMPARE(f->prepare_fichier_image(pdf), converti ? dir.filePath(QStringLiteral("scan.tiff")) : pdf);
        QVERIFY(f->AdvTaskDialog1->messages_vus.isEmpty());
        QVERIFY(!h.v_okfermer);
    }

    void document_absent()
    {
        auto f = fenetre();
        QVERIFY(!f->ouvrir_document(QStringLiteral("lot/absent.pdf")));
        QCOMPARE(f->AdvTaskDialog1->messages_vus, QStringList{QStringLiteral("Batch lot/absent.pdf inexistant!")});
        QVERIFY(h.v_okfermer);
        QVERIFY(!f->en_traitement);
        QCOMPARE(liste_erreurs, QStringLiteral("Batch lot/absent.pdf inexistant!\r\n"));
        QCOMPARE(compte(lignes_log(nom_log_histo), QStringLiteral("tache de fond stoppée du à une erreur")), 1);
        // The window closes a moment later.
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The close comes from the event loop after ouvrir_document has returned, hence the
        // polling. The window is shown first because a window never shown would pass this check at
        // once.
        QTRY_VERIFY(!f->isVisible());
        QVERIFY(f->fermee());
    }

    // A PDF neither the conversion nor the engine can read: each failure is
    // reported through the stop policy, the engine's error last.
    void pdf_illisible()
    {
        const QString pdf = scans + QStringLiteral("/abime.pdf");
        QFile fichier(pdf);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write("%PDF-1.4\npas un document\n");
        fichier.close();
        auto f = fenetre();
        QVERIFY(!f->ouvrir_document(QStringLiteral("abime.pdf")));
        const QStringList vus = f->AdvTaskDialog1->messages_vus;
        // Two conversion failures, one engine error and the closing notice make four dialogs. The
        // notice adds neither a history line nor an entry to the error list, which is why the
        // history count below is 3.
        QCOMPARE(vus.size(), 4);
        QCOMPARE(vus.at(0), QStringLiteral("Conversion impossible TIFF, mémoire insuffisante\rabime.pdf"));
        QCOMPARE(vus.at(1), vus.at(0));
        QVERIFY2(vus.at(2).startsWith(QStringLiteral("Img_LoadFile  Error #700000")), qPrintable(vus.at(2)));
        // No batch row exists yet at this stage, so the message ends right after "numéro " with no
        // ID.
        QVERIFY2(vus.at(2).endsWith(QStringLiteral(" dans  batch numéro ")), qPrintable(vus.at(2)));
        QCOMPARE(vus.at(3), QStringLiteral("Fin de tache de fond"));
        // The dialog separates the message from the file name with a lone \r, while the error list
        // uses \r\n there and after each entry.
        const QString conversion = QStringLiteral("Conversion impossible TIFF, mémoire insuffisante\r\nabime.pdf\r\n");
        QCOMPARE(liste_erreurs, conversion + conversion + vus.at(2) + QStringLiteral("\r\n"));  // one line each
        QCOMPARE(compte(lignes_log(nom_log_histo), QStringLiteral("tache de fond stoppée du à une erreur")), 3);
        QVERIFY(h.v_okfermer);
        QVERIFY(!QFileInfo::exists(scans + QStringLiteral("/abime.tiff")));
    }

    void ghostscript_absent()
    {
        const QString pdf = scans + QStringLiteral("/grand.pdf");
        QVERIFY(ecrit_pdf(pdf));
        QFile fichier(pdf);
        QVERIFY(fichier.open(QIODevice::ReadWrite));
        QVERIFY(fichier.resize(21000001));  // read by the engine, not converted
        fichier.close();
        // Set before the window is created, and removed before any check: a failing QVERIFY leaves
        // the function at once and would otherwise pass the missing library on to later tests.
        qputenv("NSOCR_GHOSTSCRIPT_LIBRARY", "libgs-absente.so");
        auto f = fenetre();
        const bool charge = f->ouvrir_document(QStringLiteral("grand.pdf"));
        qunsetenv("NSOCR_GHOSTSCRIPT_LIBRARY");
        QVERIFY(!charge);
        QCOMPARE(f->AdvTaskDialog1->messages_vus,
                 QStringList{QStringLiteral("Installation de gs918w64.exe necessaire ")});
        // The error list gets a longer text than the dialog, with the download address on a line
        // of its own.
        QCOMPARE(liste_erreurs, QStringLiteral("Installation de gs918w64.exe necessaire voir le lien ci-dessous\r\n") +
                                    fenetre_ocr::adresse_ghostscript + QStringLiteral("\r\n"));
        QVERIFY(h.v_okfermer);
    }

    // An engine error names the batch of the current page.
    void erreur_moteur()
    {
        auto f = fenetre();
        QVERIFY(f->ouvrir_batch());
        // Raised by hand so that the last check proves ShowError lowers it again.
        f->en_traitement = true;
        Table* b = f->UniTablebatch;
        QVERIFY(b->append());
        b->fieldByName(QStringLiteral("Nom_fichier")).set(QStringLiteral("erreur.pdf"));
        QVERIFY(b->post());
        Table* p = f->UniTablebatch_page;
        QVERIFY(p->append());
        p->fieldByName(QStringLiteral("Page_BATCH")).set(1);
        QVERIFY(p->post());
        // Read after the post, from the stored row, since ShowError must end its message with this
        // same ID.
        const QString id = b->fieldByName(QStringLiteral("ID")).asString();
        // The code is printed in hexadecimal without its prefix: 0x70000002 becomes "#70000002".
        f->ShowError(QStringLiteral("Img_SetPage"), 0x70000002);
        const QString m = QStringLiteral("Img_SetPage Error #70000002 dans  batch numéro ") + id;
        QCOMPARE(f->AdvTaskDialog1->messages_vus, (QStringList{m, QStringLiteral("Fin de tache de fond")}));
        QCOMPARE(liste_erreurs, m + QStringLiteral("\r\n"));
        QVERIFY(h.v_okfermer);
        QVERIFY(!f->en_traitement);
    }

    // The TOCR job of this window keeps the raw result until the next job.
    void tocr_resultat_brut_garde()
    {
        const QString tiff = scans + QStringLiteral("/avoir.tiff");
        QVERIFY(ecrit_tiff(tiff, {page_image(dessine_avoir)}));
        auto f = fenetre();
        QVERIFY(f->ouvrir_document(QStringLiteral("avoir.tiff")));
        QVERIFY(f->ouvrir_batch());
        f->en_traitement = true;
        QVERIFY(f->UniTablebatch->append());
        // lnom_fichier is filled by ouvrir_document, so the document has to be loaded before the
        // batch row is written.
        f->UniTablebatch->fieldByName(QStringLiteral("Nom_fichier")).set(f->lnom_fichier);
        QVERIFY(f->UniTablebatch->post());
        QVERIFY(f->UniTablebatch_page->append());
        f->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).set(1);
        QVERIFY(f->UniTablebatch_page->post());
        // The page is prepared before it is recognised, and both steps work on the batch and page
        // rows posted above.
        f->traitement_image_initial(1);
        f->traitement_ocr();
        QVERIFY(f->numitems > 10);
        // OCRResults is the raw buffer, checked here after traitement_ocr has already turned it
        // into items; the batch window leaves it empty at this point.
        QVERIFY(f->OCRResults.size() > 20);
        QVERIFY(f->AdvTaskDialog1->messages_vus.isEmpty());
    }

    // Nobody answers: the task dialog closes by itself.
    void dialogue_qui_se_ferme()
    {
        TAdvTaskDialog d;
        // Built directly instead of through fenetre(), so the default delay applies and this test
        // really waits about 3.5 seconds.
        QCOMPARE(d.delai_fermeture, 3500);
        bool visible = false;
        // Execute blocks, so the dialog can only be observed from a timer fired by its own event
        // loop. At 100 ms it is open and still far from the 3500 ms close.
        QTimer::singleShot(100, &d, [&] { visible = d.isVisible(); });
        d.Execute(QStringLiteral("Fin de tache de fond"));
        QVERIFY(visible);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.text(), QStringLiteral("Fin de tache de fond"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(tst_fenetres_fond)
#include "tst_fenetres_fond.moc"
