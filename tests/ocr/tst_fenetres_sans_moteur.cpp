// Engine loading of both OCR windows when the engines are not all there: no
// NSOCR anywhere (the Part's message, then the normal close), NSOCR without
// its options file, and NSOCR without TOCR (the STANDARD edition). A process
// of its own: once a library is loaded, the loader finds it by its name.
#include <QCheckBox>
#include <QFrame>
#include <QTimer>
#include <QtTest>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "fenetres_dossier.h"
#include "fmWaitU.h"
#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "ocr_hote.h"
#include "tst_fenetres_pages.h"

using namespace fenetres;

class tst_fenetres_sans_moteur : public QObject
{
    Q_OBJECT

    dossier_sqlite dossier;
    ocr_hote_simple h;
    QString programme_origine;
    QString logs;

    // The engines are looked for from `dossier` and the folders above it.
    void programme(const QString& dossier_programme)
    {
        QDir().mkpath(dossier_programme);
        DataModule1->chemin_prog = dossier_programme + QLatin1Char('/');
    }

private slots:
    void initTestCase()
    {
        const QString erreur = dossier.ouvre();
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        programme_origine = DataModule1->chemin_prog;
        hote_ocr = &h;
        if (!fmWait)
            fmWait = new TfmWait();
        logs = dossier.racine() + QStringLiteral("/logs");
        QDir().mkpath(logs);
        nom_log_histo = logs + QStringLiteral("/histo");
        nom_log_erreurs = logs + QStringLiteral("/erreurs");
        QVERIFY2(qEnvironmentVariableIsEmpty("LD_LIBRARY_PATH") ||
                     !qEnvironmentVariable("LD_LIBRARY_PATH").contains(QStringLiteral("bin_64")),
                 "les moteurs ne doivent pas être sur le chemin du chargeur");
    }

    void cleanupTestCase()
    {
        DataModule1->chemin_prog = programme_origine;
        hote_ocr = nullptr;
    }

    // The batch window says why and the program closes through its normal
    // path; the window closes as soon as it shows, without opening a table.
    void batch_sans_nsocr()
    {
        programme(dossier.racine() + QStringLiteral("/vide/a/b/c"));
        auto m = attend_message();
        TfmVURK_batch f;
        QTRY_VERIFY(m.vu());
        QCOMPARE(*m.texte, QStringLiteral("localisation de NSOCR.dll impossible!"));
        QVERIFY(!f.okinit);
        QCOMPARE(h.fermetures_programme, 1);
        QCOMPARE(f.ImgObj, 0);
        QCOMPARE(f.CfgObj, 0);
        QTimer garde;
        garde.setSingleShot(true);
        connect(&garde, &QTimer::timeout, &f, [&f] { f.done(-1); });
        garde.start(10000);
        QCOMPARE(f.exec(), int(QDialog::Rejected));
        QVERIFY(garde.isActive());  // closed by itself
        QVERIFY(f.fermee());
        QVERIFY(!f.UniTablebatch->active());
        QVERIFY(!f.UniTablebatch_page->active());
    }

    // The background window follows its stop policy; shown, it closes by
    // itself; no engine object is released, no table was opened.
    void fond_sans_nsocr()
    {
        programme(dossier.racine() + QStringLiteral("/vide/a/b/c"));
        QFile::remove(nom_log_histo + QStringLiteral(".log"));
        liste_erreurs.clear();
        h.v_okfermer = false;
        // The task dialogs are answered as soon as they show.
        QTimer reponse;
        connect(&reponse, &QTimer::timeout, this, [] {
            if (auto* d = qobject_cast<TAdvTaskDialog*>(QApplication::activeModalWidget()))
                d->done(QMessageBox::Ok);
        });
        reponse.start(20);
        TfmVURK_engine f;
        reponse.stop();
        QVERIFY(!f.okinit);
        QCOMPARE(f.AdvTaskDialog1->messages_vus,
                 (QStringList{QStringLiteral("localisation de NSOCR.dll impossible!"),
                              QStringLiteral("Fin de tache de fond")}));
        QVERIFY(h.v_okfermer);
        QCOMPARE(liste_erreurs, QStringLiteral("localisation de NSOCR.dll impossible!\r\n"));
        QFile histo(nom_log_histo + QStringLiteral(".log"));
        QVERIFY(histo.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(histo.readAll()).contains(QStringLiteral("tache de fond stoppée du à une erreur")));
        QCOMPARE(h.fermetures_programme, 1);  // the scan-folder task ends, not the program
        QTimer garde;
        garde.setSingleShot(true);
        connect(&garde, &QTimer::timeout, &f, [&f] { f.done(-1); });
        garde.start(10000);
        f.exec();
        QVERIFY(garde.isActive());
        QVERIFY(f.fermee());
        QVERIFY(!f.UniTablebatch->active());
    }

    // The library four folders up: found after the plain name and three
    // folders without it. Its options file is missing: reported, and the
    // window is created with the engine's defaults.
    void nsocr_sans_options()
    {
        const QString racine = dossier.racine() + QStringLiteral("/haut");
        QDir().mkpath(racine + QStringLiteral("/bin_64"));
        QVERIFY(QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so"),
                            racine + QStringLiteral("/bin_64/libNSOCR.so")));
        programme(racine + QStringLiteral("/a/b/c"));
        auto m = attend_message();
        TfmVURK_batch f;
        QTRY_VERIFY(m.vu());
        QCOMPARE(*m.texte, QStringLiteral("Cfg_LoadOptions Error #70000003"));
        QVERIFY(f.okinit);
        QCOMPARE(f.NSOCR->loadedName(), racine + QStringLiteral("/bin_64/libNSOCR.so"));
        QVERIFY(f.ImgObj > 0);
        // Later windows find the options beside the library.
        QVERIFY(QFile::copy(QStringLiteral(TALVANE_APP_DIR "/bin_64/Config.dat"),
                            racine + QStringLiteral("/bin_64/Config.dat")));
    }

    // Without TOCR the window is the STANDARD edition and NSOCR recognises
    // even when the TOCR box is checked.
    void edition_standard()
    {
        programme(dossier.racine() + QStringLiteral("/haut/a/b/c"));
        TfmVURK_batch f;
        QCOMPARE(f.moteur_ocr, 0);
        QVERIFY2(f.windowTitle().startsWith(QStringLiteral("TALVANE STANDARD 1.0.0.0 - Essai")),
                 qPrintable(f.windowTitle()));
        QVERIFY(!f.Checkpro->isChecked());
        QVERIFY(!f.Check2passages->isChecked());
        QVERIFY(!f.Check2passages->isEnabled());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!f.Checkpro->isVisible());
        QVERIFY(!f.Check2passages->isVisible());
        QVERIFY(f.OCR4 && !f.OCR4->IsDllLoaded());

        const QString png = dossier.racine() + QStringLiteral("/avoir.png");
        QVERIFY(page_image(dessine_avoir).save(png, "PNG"));
        QVERIFY(f.ouvrir_document(png));
        f.Checkpro->setChecked(true);
        f.traitement_image_initial(1);
        f.traitement_ocr();
        QVERIFY(f.numitems > 10);
        QCOMPARE(f.OCRResultItems.at(0).StructId, std::int16_t(0));
        QCOMPARE(f.OCRResultsHeader.NumItems, 0);  // no TOCR job ran
        f.close();
    }
};

QTEST_MAIN(tst_fenetres_sans_moteur)
#include "tst_fenetres_sans_moteur.moc"
