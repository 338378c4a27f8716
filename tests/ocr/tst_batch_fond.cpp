// The background window on a watched file, as the scan-folder task runs it:
// the batch and its pages are made without anybody answering anything, the
// task's counters grow, and every failure tells the task to stop through
// self-closing notices, history lines and the pending error list.

#include "tst_batch_outils.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

#include "fmocr_engine.h"

using namespace batch_test;

// The slots run in declaration order on one shared bench and database, and the order matters. The
// refusal test needs scan1.pdf already imported by the test before it, and scan2.pdf must still
// have no batch when the cancellation test runs.
class tst_batch_fond : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before every test function and again before every data row, so the tests
    // can compare the counters with absolute values such as 1 or 2. The database and the journal
    // are not reset, which is why those are compared with a state taken beforehand.
    void init();
    void cleanupTestCase();
    void fichier_surveille_traite_et_compte();
    void fichier_deja_importe_refuse();
    void echec_arrete_la_tache_data();
    void echec_arrete_la_tache();
    void annulation_par_l_operateur();
    void erreur_moteur_pendant_une_page();

private:
    // Runs the background window on `fichier` as the scan-folder task does,
    // its notices closing after `delai` ms; the notices shown come back.
    QStringList lance(const QString& fichier, int delai, qint64* duree = nullptr);
    int dernier_batch() const;

    banc banc_;
    QString surveille_;
};

void tst_batch_fond::initTestCase()
{
    const QString e = banc_.prepare();
    QVERIFY2(e.isEmpty(), qPrintable(e));
    surveille_ = banc_.dossier.racine() + QStringLiteral("/surveille/TRAITES");
    // The page counts reappear in the expected results: 2 for scan1.pdf in the document counter, 3
    // for scan3.pdf in its closing notice. scan2.pdf needs more than one page so that a cancelled
    // run can leave some undone.
    QVERIFY(ecrit_pdf(surveille_ + QStringLiteral("/scan1.pdf"), 2).isEmpty());
    QVERIFY(ecrit_pdf(surveille_ + QStringLiteral("/scan2.pdf"), 3).isEmpty());
    QVERIFY(ecrit_pdf(surveille_ + QStringLiteral("/scan3.pdf"), 3).isEmpty());
}

void tst_batch_fond::init()
{
    // As the scan-folder task before its loop.
    banc_.hote.v_okfermer = false;
    banc_.hote.v_TFnombre_batch = 0;
    banc_.hote.v_TFnombre_doc = 0;
    banc_.hote.v_TFnombre_erreur = 0;
    liste_erreurs.clear();
}

void tst_batch_fond::cleanupTestCase()
{
    delete fmWait;
    fmWait = nullptr;
}

// Builds a fresh window for each call, so messages_vus holds the notices of this run alone. A
// window that fails to end properly is reported through the returned list itself: the marker text
// then shows up in the caller's comparison instead of the expected notices.
QStringList tst_batch_fond::lance(const QString& fichier, int delai, qint64* duree)
{
    banc_.hote.v_nom_batch_a_traiter_fond = fichier;
    TfmVURK_engine w;
    w.AdvTaskDialog1->delai_fermeture = delai;
    QElapsedTimer chrono;
    chrono.start();
    // Nobody touches anything: the window must end by itself.
    const int r = execute_modal(w, [] {});
    // Written before the early returns, so the caller has a duration even when the window did not
    // close properly.
    if (duree)
        *duree = chrono.elapsed();
    if (r == -1)
        return {QStringLiteral("<fenêtre restée ouverte>")};
    if (w.isVisible())
        return {QStringLiteral("<fenêtre visible>")};
    return w.AdvTaskDialog1->messages_vus;
}

// Takes the highest ID as the batch just made, which holds as long as IDs grow. It says nothing
// about whether the last run created a batch, so callers also check the name, the pages or the
// counters.
int tst_batch_fond::dernier_batch() const
{
    return valeur(QStringLiteral("select max(ID) from Batch_numerisation")).toInt();
}

void tst_batch_fond::fichier_surveille_traite_et_compte()
{
    // The journal only grows during a run, so keeping its earlier text lets the test look at the
    // added part alone, through mid(journal_avant.size()). Lines left by other tests cannot then
    // affect the result.
    const QString journal_avant = journal();
    qint64 duree = 0;
    repondeur_messages boites(false);
    const QStringList vus = lance(surveille_ + QStringLiteral("/scan1.pdf"), 3500, &duree);
    const int id = dernier_batch();
    QVERIFY(id > 0);
    QCOMPARE(vus, QStringList{QStringLiteral("Importation batch  n° %1 terminé 2 page(s) traitée(s)").arg(id)});
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    // The notice closed by itself after its 3.5 seconds.
    QVERIFY2(duree >= 3500, qPrintable(QString::number(duree)));

    // The parentheses around the list are needed: without them the preprocessor would take the
    // comma between 1 and 2 as separating macro arguments.
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2}));
    QCOMPARE(banc_.hote.v_TFnombre_batch, 1);
    QCOMPARE(banc_.hote.v_TFnombre_doc, 2);
    // Pages left with an empty identifier, number or date count as errors
    // (the terms page at least).
    const int erreurs =
        valeur(QStringLiteral("select count(*) from Batch_numerisation_page where ID_BATCH = ? and "
                              "(trim(coalesce(REF_fournisseur, '')) = '' or trim(coalesce(REF_document, '')) = '' "
                              "or Date_document is null)"),
               {id})
            .toInt();
    // Without this check the comparison below could succeed as 0 against 0 and prove nothing about
    // the counting.
    QVERIFY(erreurs >= 1);
    QCOMPARE(banc_.hote.v_TFnombre_erreur, erreurs);
    QCOMPARE(banc_.hote.v_okfermer, false);
    QCOMPARE(liste_erreurs, QString());
    const QString ajoute = journal().mid(journal_avant.size());
    QVERIFY2(!ajoute.contains(QStringLiteral("tache de fond stoppée")), qPrintable(ajoute));
    // An empty result would pass this loop unnoticed, but the page list compared above has already
    // shown that the batch has its two rows.
    for (const QVariantMap& p :
         lignes(QStringLiteral("select autorise_compta, option1 from Batch_numerisation_page where ID_BATCH = ?"), {id})) {
        QCOMPARE(p.value(QStringLiteral("autorise_compta")).toString(), QStringLiteral("O"));
        QCOMPARE(p.value(QStringLiteral("option1")).toString(), QStringLiteral("FA"));
    }
}

void tst_batch_fond::fichier_deja_importe_refuse()
{
    const int batchs = valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt();
    // Fails with a clear reason when this test is run alone, since the refusal can only happen if
    // scan1.pdf is already a batch.
    QVERIFY2(batchs >= 1, "le fichier surveillé doit déjà être un batch");
    const int pages = valeur(QStringLiteral("select count(*) from Batch_numerisation_page")).toInt();
    const QString journal_avant = journal();

    const QStringList vus = lance(surveille_ + QStringLiteral("/scan1.pdf"), 150);
    QCOMPARE(vus.size(), 4);
    QVERIFY2(vus.at(0).startsWith(QStringLiteral("Batch déja importé\r\r")), qPrintable(vus.at(0)));
    QVERIFY2(vus.at(0).contains(QStringLiteral("scan1")), qPrintable(vus.at(0)));
    QCOMPARE(vus.at(1), QStringLiteral("Enlevez ce fichier déja traité du repertoire de tache de fond"));
    QCOMPARE(vus.at(2), QStringLiteral("Pour le modifier allez dans le menu Traitement scan."));
    QCOMPARE(vus.at(3), QStringLiteral("Fin de tache de fond"));

    // A refused file stops the task, yet it is not treated as an error: the pending list stays
    // empty and the journal does not change, unlike the failures tested below.
    QCOMPARE(banc_.hote.v_okfermer, true);
    QCOMPARE(liste_erreurs, QString());
    QCOMPARE(journal(), journal_avant);
    QCOMPARE(banc_.hote.v_TFnombre_batch, 0);
    QCOMPARE(banc_.hote.v_TFnombre_doc, 0);
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt(), batchs);
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation_page")).toInt(), pages);
}

void tst_batch_fond::echec_arrete_la_tache_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("message");
    // The path is part of the expected message, so it must be spelled exactly as in
    // echec_arrete_la_tache, which builds it again. The bench is ready here because initTestCase
    // runs before the data functions.
    const QString absent = banc_.dossier.racine() + QStringLiteral("/surveille/TRAITES/absent.pdf");
    QTest::newRow("fichier absent") << QStringLiteral("absent") << QStringLiteral("Batch ") + absent +
                                                                      QStringLiteral(" inexistant!");
    QTest::newRow("tables illisibles") << QStringLiteral("tables")
                                       << QStringLiteral("Erreur pendant l'ouverture de la base de données");
}

void tst_batch_fond::echec_arrete_la_tache()
{
    QFETCH(QString, cas);
    QFETCH(QString, message);
    const QString fichier = cas == QLatin1String("absent")
                                ? banc_.dossier.racine() + QStringLiteral("/surveille/TRAITES/absent.pdf")
                                : surveille_ + QStringLiteral("/scan2.pdf");
    // Renaming the detail table makes opening the tables fail although scan2.pdf exists.
    // Batch_numerisation keeps its name, so the batch count below can still be read.
    if (cas == QLatin1String("tables"))
        QVERIFY(execute(QStringLiteral("alter table Batch_numerisation_page_detail rename to detail_cache")).isEmpty());
    const int batchs = valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt();
    const QString journal_avant = journal();

    const QStringList vus = lance(fichier, 150);

    // The name is put back before any result is compared. A failed QCOMPARE returns at once and
    // would otherwise leave the table missing for the tests that follow.
    if (cas == QLatin1String("tables"))
        QVERIFY(execute(QStringLiteral("alter table detail_cache rename to Batch_numerisation_page_detail")).isEmpty());
    QCOMPARE(vus, QStringList{message});
    QCOMPARE(banc_.hote.v_okfermer, true);
    QCOMPARE(liste_erreurs, message + QStringLiteral("\r\n"));
    QVERIFY(journal().mid(journal_avant.size()).contains(QStringLiteral("tache de fond stoppée du à une erreur")));
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt(), batchs);
    QCOMPARE(banc_.hote.v_TFnombre_batch, 0);
}

void tst_batch_fond::annulation_par_l_operateur()
{
    const QString journal_avant = journal();
    QStringList vus;
    {
        // The block limits the canceller to this one run. The check on appuis shows that it really
        // acted, so the notices compared below come from a cancellation and not from a run that
        // ended by itself.
        main_sur_annuler annuler;
        vus = lance(surveille_ + QStringLiteral("/scan2.pdf"), 150);
        QVERIFY(annuler.appuis >= 1);
    }
    const int id = dernier_batch();
    const QString ids = QString::number(id);
    QCOMPARE(vus, (QStringList{QStringLiteral("Traitement de fond batch n° ") + ids +
                                   QStringLiteral(" annulé par l'opérateur"),
                               QStringLiteral("Fin de tache de fond")}));
    const QString stoppe = QStringLiteral("Traitement de fond batch n° ") + ids + QStringLiteral(" stoppée par l'opérateur");
    // Each entry of the pending list ends with its own line break, and the stop line comes before
    // the remark that the batch is incomplete.
    QCOMPARE(liste_erreurs, stoppe + QStringLiteral("\r\nBatch non entierement traité\r\n"));
    const QString ajoute = journal().mid(journal_avant.size());
    QVERIFY2(ajoute.contains(stoppe), qPrintable(ajoute));
    // The line above has already found stoppe, so its index is at least 0. A missing second text
    // would give -1 and fail here, which makes this one check cover both presence and order.
    QVERIFY(ajoute.indexOf(QStringLiteral("Batch non entierement traité")) > ajoute.indexOf(stoppe));
    QVERIFY2(!ajoute.contains(QStringLiteral("tache de fond stoppée du à une erreur")), qPrintable(ajoute));
    QCOMPARE(banc_.hote.v_okfermer, true);
    // Cancelling keeps what was done: the batch row and page 1 of 3 remain, and the counters show
    // one batch and one document.
    QCOMPARE(pages_du_batch(id), QList<int>{1});
    QCOMPARE(banc_.hote.v_TFnombre_batch, 1);
    QCOMPARE(banc_.hote.v_TFnombre_doc, 1);
}

void tst_batch_fond::erreur_moteur_pendant_une_page()
{
    const QString journal_avant = journal();
    banc_.hote.v_nom_batch_a_traiter_fond = surveille_ + QStringLiteral("/scan3.pdf");
    // The pages read one after the other, each waited for twice.
    const QString ini = DataModule1->chemin_prog + DataModule1->fusername + QStringLiteral("TALVANE.INI");
    {
        // The inner block closes the file, and so writes its content out, before the window is
        // built.
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Config]\r\nReconnaissances simultanées=1\r\n").toUtf8());
    }
    // Removes the settings file even when a check returns early. Being declared before the window
    // it is destroyed after it, so the file exists for the window's whole life.
    struct efface
    {
        QString f;
        ~efface() { QFile::remove(f); }
    } efface_ini{ini};
    TfmVURK_engine w;
    w.AdvTaskDialog1->delai_fermeture = 150;
    // The engine reports a failed step while page 2 is being prepared (the
    // third wait: two for page 1).
    int attentes = 0;
    // Remembers whether the wait window was visible at the previous tick, so only a change from
    // hidden to visible counts. Hidden, visible, visible, hidden, visible gives 2 waits, not 3.
    bool vu = false;
    QTimer guet;
    guet.setInterval(5);
    QObject::connect(&guet, &QTimer::timeout, &w, [&] {
        const bool visible = fmWait && fmWait->isVisible();
        if (visible && !vu && ++attentes == 3) {
            // Stopping the timer first keeps later ticks from counting further waits or reporting
            // the error twice, so attentes stays at 3 as checked after the run.
            guet.stop();
            w.ShowError(QStringLiteral("Img_OCR"), NSOCR_ERROR_RECOGNIZER);
        }
        vu = visible;
    });
    guet.start();
    const int r = execute_modal(w, [] {});
    QVERIFY2(r != -1, "la fenêtre ne s'est pas fermée");
    QCOMPARE(attentes, 3);

    const int id = dernier_batch();
    const QString m = QStringLiteral("Img_OCR Error #70000008 dans  batch numéro %1").arg(id);
    // The order shows that the error does not cut the run short: its notice and the end-of-task
    // notice come first, and the import still reports all 3 pages afterwards.
    QCOMPARE(w.AdvTaskDialog1->messages_vus,
             (QStringList{m, QStringLiteral("Fin de tache de fond"),
                          QStringLiteral("Importation batch  n° %1 terminé 3 page(s) traitée(s)").arg(id)}));
    // The run went on to its end: every page has its row.
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2, 3}));
    // The task is told to stop although this batch was completed, so a finished import does not
    // clear the flag set by the error.
    QCOMPARE(banc_.hote.v_okfermer, true);
    QCOMPARE(liste_erreurs, m + QStringLiteral("\r\n"));
    QVERIFY(journal().mid(journal_avant.size()).contains(QStringLiteral("tache de fond stoppée du à une erreur")));
    QCOMPARE(banc_.hote.v_TFnombre_doc, 3);
}

QTEST_MAIN(tst_batch_fond)
#include "tst_batch_fond.moc"
