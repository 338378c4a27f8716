// The scan-folder task of the main window: the choice of the next file, the
// set-aside of duplicates, the checks before a run and the unattended run
// that ends by itself.
#include "Udatamodule1.h"
#include "Umain.h"
#include "Utools.h"
#include "fenetres_dossier.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

class TstTacheDeFond : public QObject
{
    Q_OBJECT
    dossier_sqlite dossier_;
    QString surveille_;

    // A one-page PDF, dated a minute ago unless `recent` (the age of its
    // time plays no part in whether it is still being written).
    static void ecrit_pdf(const QString& chemin, bool recent = false)
    {
        {
            QPdfWriter pdf(chemin);
            QPainter p(&pdf);
            p.drawText(100, 100, QStringLiteral("FACTURE"));
            QVERIFY(p.end());
        }
        QFile f(chemin);
        if (!recent) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
            f.close();
        }
    }

    static QString lit(const QString& chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString erreur = dossier_.ouvre(QStringLiteral("Fond"));
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
    }

    void init()
    {
        // An unattended run that ends the program closes the dossier.
        const QString erreur = dossier_.ouvre(QStringLiteral("Fond"));
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        liste_erreurs.clear();
        mode_tache_de_fond = false;
        surveille_ = dossier_.racine() + QStringLiteral("/scans_") + QString::number(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(QDir().mkpath(surveille_));
    }

    // A file is taken once two looks saw it unchanged; the first look only
    // notes the files, and one that grows between looks waits.
    void next_file_in_name_order_case_ignored()
    {
        TFmain w({});
        w.delai_stabilite_ms = 200;
        ecrit_pdf(surveille_ + QStringLiteral("/B.pdf"));
        ecrit_pdf(surveille_ + QStringLiteral("/a.PDF"));
        ecrit_pdf(surveille_ + QStringLiteral("/c.pdf"), true);
        QFile autre(surveille_ + QStringLiteral("/note.txt"));
        QVERIFY(autre.open(QIODevice::WriteOnly));
        autre.close();

        const QString traites = surveille_ + QStringLiteral("/TRAITES");
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), QString());
        QTest::qWait(250);
        // c.pdf is still being written.
        QFile suite(surveille_ + QStringLiteral("/c.pdf"));
        QVERIFY(suite.open(QIODevice::Append));
        suite.write("\n");
        suite.close();
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), traites + QStringLiteral("/a.PDF"));
        QVERIFY(QFile::exists(traites + QStringLiteral("/a.PDF")));
        // Taken, it is already noted as in progress: a run killed before its
        // batch row is written leaves its name for the next one.
        QCOMPARE(lit(traites + QStringLiteral("/.talvane fichier en cours")), traites + QStringLiteral("/a.PDF"));
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), traites + QStringLiteral("/B.pdf"));
        // The file that grew waits for a later look...
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), QString());
        QVERIFY(QFile::exists(surveille_ + QStringLiteral("/c.pdf")));
        // ... and is taken once it stays as it is, however recent its time.
        QTest::qWait(250);
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), traites + QStringLiteral("/c.pdf"));
        QCOMPARE(w.prochain_scan_fond(QString(), QString()), QString());
        QVERIFY(liste_erreurs.isEmpty());
    }

    // A PDF whose end is not written yet is not read after the short wait:
    // a scanner pausing in the middle of a document would have only its
    // first pages stored. Completed, it is taken whole; left cut, it is set
    // aside once it stayed so for the longer wait.
    void pdf_without_its_end_waits_longer()
    {
        TFmain w({});
        w.delai_stabilite_ms = 200;
        w.delai_fin_absente_ms = 1500;
        const QString modele = surveille_ + QStringLiteral("/../modele.pdf");
        ecrit_pdf(modele);
        QFile m(modele);
        QVERIFY(m.open(QIODevice::ReadOnly));
        const QByteArray octets = m.readAll();
        m.close();
        const qsizetype coupe = octets.lastIndexOf("startxref");
        QVERIFY(coupe > 0);
        auto ecrit = [](const QString& chemin, const QByteArray& b, QIODevice::OpenMode mode) {
            QFile f(chemin);
            QVERIFY(f.open(mode));
            QCOMPARE(f.write(b), b.size());
            f.close();
        };
        const QString lent = surveille_ + QStringLiteral("/lent.pdf");
        const QString coupe_la = surveille_ + QStringLiteral("/coupe.pdf");
        ecrit(lent, octets.left(coupe), QIODevice::WriteOnly);
        ecrit(coupe_la, octets.left(coupe), QIODevice::WriteOnly);
        // The longer wait runs from the cut file's last change, whatever the
        // steps in between cost on a loaded machine.
        QElapsedTimer inchange;
        inchange.start();

        const QString traites = surveille_ + QStringLiteral("/TRAITES");
        const QString erreurs = surveille_ + QStringLiteral("/ERREURS OU DOUBLONS");
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), QString());
        QTest::qWait(300);
        // Unchanged over the short wait, still without its end: neither taken nor set aside.
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), QString());
        QVERIFY(QFile::exists(lent));
        QVERIFY(QFile::exists(coupe_la));
        QVERIFY(!QFile::exists(erreurs));
        // The scanner writes the rest of one of them.
        ecrit(lent, octets.mid(coupe), QIODevice::Append);
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), QString());
        QTest::qWait(300);
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), traites + QStringLiteral("/lent.pdf"));
        QFile pris(traites + QStringLiteral("/lent.pdf"));
        QVERIFY(pris.open(QIODevice::ReadOnly));
        QCOMPARE(pris.readAll(), octets);
        pris.close();
        // The other one stays cut: after the longer wait it is read as it is
        // (repaired when it can be, set aside with its reason otherwise).
        QElapsedTimer t;
        t.start();
        QString pris_ensuite;
        while (pris_ensuite.isEmpty() && QFile::exists(coupe_la) && t.elapsed() < 5000) {
            QTest::qWait(200);
            pris_ensuite = w.prochain_scan_fond(surveille_, QString());
        }
        QVERIFY2(inchange.elapsed() >= w.delai_fin_absente_ms - 50, "taken before the longer wait");
        QVERIFY(!QFile::exists(coupe_la));
        if (pris_ensuite.isEmpty())
            QVERIFY2(liste_erreurs.contains(QStringLiteral("coupe.pdf : document PDF incomplet")), qPrintable(liste_erreurs));
        else
            QCOMPARE(pris_ensuite, traites + QStringLiteral("/coupe.pdf"));
    }

    void duplicate_goes_to_errors_under_a_dated_name()
    {
        TFmain w({});
        const QString traites = surveille_ + QStringLiteral("/TRAITES");
        QVERIFY(QDir().mkpath(traites));
        ecrit_pdf(traites + QStringLiteral("/f1.pdf"));
        ecrit_pdf(surveille_ + QStringLiteral("/f1.pdf"));
        ecrit_pdf(surveille_ + QStringLiteral("/f2.pdf"));
        // A text file named like a PDF.
        QFile faux(surveille_ + QStringLiteral("/f0.pdf"));
        QVERIFY(faux.open(QIODevice::WriteOnly));
        faux.write("pas un document\n");
        faux.flush();
        QVERIFY(faux.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        faux.close();
        // f0 and f1 are set aside and the same look goes on with f2 (the
        // look after the one that noted them).
        w.delai_stabilite_ms = 200;
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), QString());
        QVERIFY(!QFile::exists(surveille_ + QStringLiteral("/ERREURS OU DOUBLONS")));
        QTest::qWait(250);
        QCOMPARE(w.prochain_scan_fond(surveille_, QString()), traites + QStringLiteral("/f2.pdf"));
        QStringList ecartes = QDir(surveille_ + QStringLiteral("/ERREURS OU DOUBLONS")).entryList(QDir::Files);
        QVERIFY2(ecartes.size() == 2, qPrintable(ecartes.join(QLatin1Char('|')) + QLatin1Char(' ') + liste_erreurs));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8} \\d{6} f0\\.pdf$")).match(ecartes.at(0)).hasMatch(),
                 qPrintable(ecartes.at(0)));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8} \\d{6} f1\\.pdf$")).match(ecartes.at(1)).hasMatch(),
                 qPrintable(ecartes.at(1)));
        QCOMPARE(liste_erreurs, QStringLiteral("Dans TF doublon ou erreur fichier scan f0.pdf : fichier qui n'est pas un document PDF\r\n"
                                               "Dans TF doublon ou erreur fichier scan f1.pdf\r\n"));
        // The copy already processed stays where it was.
        QVERIFY(QFile::exists(traites + QStringLiteral("/f1.pdf")));
    }

    void unattended_checks_before_the_run_data()
    {
        QTest::addColumn<QString>("siret");
        QTest::addColumn<QString>("dossier");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("ligne");
        QTest::newRow("siret") << "1234" << "/tmp" << "SIRET_ID_STE" << "Siret dans IDENTIFICATION SOCIETE obligatoire.";
        QTest::newRow("dossier") << "73282932000074" << "" << "CHEMIN_TFOND"
                                 << "Répertoire des batchs à traiter en tache de fond non paramêtré";
    }
    void unattended_checks_before_the_run()
    {
        QFETCH(QString, siret);
        QFETCH(QString, dossier);
        QFETCH(QString, code);
        QFETCH(QString, ligne);
        QVERIFY(dossier_.ecrit({{QStringLiteral("SIRET"), siret}, {QStringLiteral("RENS_07"), dossier}}).isEmpty());
        const QString log = dossier_.racine() + QStringLiteral("/verif_") + code;
        TFmain w({QStringLiteral("log=") + log, QStringLiteral("tache=TFONDSTOP")});
        w.show();
        w.Timerlance->stop();
        mode_tache_de_fond = true;
        w.dxBarLargeButton11Click();
        QVERIFY(!w.isVisible());  // an unattended run ends the program
        // The pending code reached the error log when the dossier closed.
        QVERIFY(liste_erreurs.isEmpty());
        QVERIFY(lit(log + QStringLiteral("_erreurs.log"))
                    .contains(QStringLiteral(" Erreur(s) : \r\n") + code + QStringLiteral("\r\n")));
        const QString h = lit(log + QStringLiteral(".log"));
        QVERIFY(h.contains(QStringLiteral(" Tache de fond stoppée du à une erreur\r\n")));
        QVERIFY(h.contains(QLatin1Char(' ') + ligne + QStringLiteral("\r\n")));
        QVERIFY(h.contains(QStringLiteral(" ERREUR Batchs non traités, fin de programme\r\n")));
    }

    void unattended_run_on_an_empty_folder_ends_after_21_looks()
    {
        QVERIFY(dossier_.ecrit({{QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                                {QStringLiteral("SIREN"), QString()},
                                {QStringLiteral("RENS_07"), surveille_}})
                    .isEmpty());
        const QString log = dossier_.racine() + QStringLiteral("/vide");
        TFmain w({QStringLiteral("log=") + log, QStringLiteral("tache=TFONDSTOP")});
        w.intervalle_surveillance_ms = 20;
        w.show();
        w.Timerlance->stop();
        mode_tache_de_fond = true;
        QStringList decompte;
        QTimer sonde;
        connect(&sonde, &QTimer::timeout, this, [&] {
            const QString t = w.Labeltemps->text();
            if (!t.isEmpty() && (decompte.isEmpty() || decompte.last() != t))
                decompte << t;
        });
        sonde.start(1);
        w.dxBarLargeButton11Click();
        sonde.stop();
        QVERIFY(!w.isVisible());  // TFONDSTOP closes the program
        QCOMPARE(decompte.first(), QStringLiteral("20"));
        QCOMPARE(decompte.last(), QStringLiteral("0"));
        QVERIFY(liste_erreurs.isEmpty());
        const QString h = lit(log + QStringLiteral(".log"));
        QVERIFY(h.contains(QStringLiteral(" Début tache de fond\r\n")));
        QVERIFY(h.contains(QStringLiteral(" Fin de la tache de fond\r\n")));
        QVERIFY(!h.contains(QStringLiteral("Ajout batch(s)")));  // no batch: no summary
        // The SIREN was taken from the SIRET before the run.
        QVERIFY(dossier_.ouvre(QStringLiteral("Fond")).isEmpty());
        QCOMPARE(dossier_.colonne(QStringLiteral("SIREN")).toString(), QStringLiteral("732829320"));
    }

    // A dossier that no longer takes a write (read-only, full disk, server
    // gone) stops the task before any file is taken: the files stay where
    // they are, the reason is in the history and the pending error lines.
    void a_dossier_that_takes_no_write_stops_the_task_before_any_file()
    {
        QVERIFY(dossier_.ecrit({{QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                                {QStringLiteral("RENS_07"), surveille_}})
                    .isEmpty());
        ecrit_pdf(surveille_ + QStringLiteral("/a.pdf"));
        ecrit_pdf(surveille_ + QStringLiteral("/b.pdf"));
        const QString log = dossier_.racine() + QStringLiteral("/lecture_seule");
        TFmain w({QStringLiteral("log=") + log, QStringLiteral("tache=TFONDSTOP")});
        w.intervalle_surveillance_ms = 20;
        w.show();
        w.Timerlance->stop();
        mode_tache_de_fond = true;
        QVERIFY(dossier_.execute(QStringLiteral("PRAGMA query_only = 1")).isEmpty());
        w.dxBarLargeButton11Click();
        dossier_.execute(QStringLiteral("PRAGMA query_only = 0"));
        QVERIFY(!w.isVisible());
        QVERIFY(QFile::exists(surveille_ + QStringLiteral("/a.pdf")));
        QVERIFY(QFile::exists(surveille_ + QStringLiteral("/b.pdf")));
        QVERIFY(QDir(surveille_ + QStringLiteral("/TRAITES")).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
        QVERIFY(!QFile::exists(surveille_ + QStringLiteral("/ERREURS OU DOUBLONS")));
        // The pending lines reached the error log when the dossier closed.
        const QString e = lit(log + QStringLiteral("_erreurs.log")) + liste_erreurs;
        QVERIFY2(e.contains(QStringLiteral("Tache de fond stoppée, base en lecture seule : fichiers scan non traités\r\n")),
                 qPrintable(e));
        const QString h = lit(log + QStringLiteral(".log"));
        QVERIFY2(h.contains(QStringLiteral(" Tache de fond stoppée du à une erreur\r\n")), qPrintable(h));
        QVERIFY2(h.contains(QStringLiteral(" Dossier inutilisable : base en lecture seule\r\n")), qPrintable(h));
    }

    // A batch of "TRAITES" whose row says it has more pages than it stores,
    // and that the completion cannot fill (the document has fewer): at the
    // start of the run its file goes to "ERREURS OU DOUBLONS" with the pages
    // missing, once; the batch row and its pages stay.
    void an_incomplete_batch_that_cannot_be_completed_is_reported_once()
    {
        QVERIFY(dossier_.ecrit({{QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                                {QStringLiteral("RENS_07"), surveille_}})
                    .isEmpty());
        const QString traites = surveille_ + QStringLiteral("/TRAITES");
        QVERIFY(QDir().mkpath(traites));
        ecrit_pdf(traites + QStringLiteral("/r.pdf"));
        const QString nom = DataModule1->nom_scan(traites + QStringLiteral("/r.pdf"));
        QVERIFY(dossier_.execute(QStringLiteral("insert into Batch_numerisation (Nom_fichier, Nbre_pages_doc) values ('")
                                 + nom + QStringLiteral("', 3)")).isEmpty());
        QVERIFY(dossier_.execute(QStringLiteral("insert into Batch_numerisation_page (ID_BATCH, Page_BATCH) "
                                                "select max(ID), 1 from Batch_numerisation")).isEmpty());
        const QString log = dossier_.racine() + QStringLiteral("/incomplet");
        TFmain w({QStringLiteral("log=") + log, QStringLiteral("tache=TFONDSTOP")});
        w.intervalle_surveillance_ms = 20;
        w.show();
        w.Timerlance->stop();
        mode_tache_de_fond = true;
        w.dxBarLargeButton11Click();
        QVERIFY(!w.isVisible());
        QVERIFY(!QFile::exists(traites + QStringLiteral("/r.pdf")));
        const QStringList ecartes = QDir(surveille_ + QStringLiteral("/ERREURS OU DOUBLONS")).entryList(QDir::Files);
        QCOMPARE(ecartes.size(), 1);
        QVERIFY(ecartes.first().endsWith(QStringLiteral(" r.pdf")));
        const QString e = lit(log + QStringLiteral("_erreurs.log")) + liste_erreurs;
        QCOMPARE(e.count(QStringLiteral("Dans TF doublon ou erreur fichier scan r.pdf : page illisible")), 1);
        QVERIFY2(e.contains(QStringLiteral("page(s) manquante(s) : 2, 3)")), qPrintable(e));
        QVERIFY(dossier_.ouvre(QStringLiteral("Fond")).isEmpty());
        QCOMPARE(dossier_.colonne(QStringLiteral("SIRET")).toString(), QStringLiteral("73282932000074"));
    }

    // An error that no window handled, caught while a look pumps the message
    // queue, ends the run as an error of the look: its lines and code, then
    // the program closes; interactive, no further message holds the close.
    void error_caught_during_a_look_ends_the_run_data()
    {
        QTest::addColumn<bool>("fond");
        QTest::newRow("unattended") << true;
        QTest::newRow("interactive") << false;
    }
    void error_caught_during_a_look_ends_the_run()
    {
        QFETCH(bool, fond);
        QVERIFY(dossier_.ecrit({{QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                                {QStringLiteral("RENS_07"), surveille_}})
                    .isEmpty());
        const QString log = dossier_.racine() + QStringLiteral("/arret_") + QString::number(fond);
        QStringList args = {QStringLiteral("log=") + log};
        if (fond)
            args << QStringLiteral("tache=TFOND");  // would stay open after the run
        TFmain w(args);
        w.intervalle_surveillance_ms = 20;
        w.show();
        w.Timerlance->stop();
        mode_tache_de_fond = fond;
        QStringList messages;
        QTimer sonde;
        connect(&sonde, &QTimer::timeout, this, [&] {
            if (QWidget* m = QApplication::activeModalWidget())
                messages << QString::fromLatin1(m->metaObject()->className());
        });
        sonde.start(5);
        QTimer::singleShot(300, &w, [&w] { w.arret_sur_erreur(QStringLiteral("Erreur SQL : panne")); });
        w.dxBarLargeButton11Click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        sonde.stop();
        mode_tache_de_fond = false;
        QVERIFY2(!messages.contains(QStringLiteral("TOKmessage")), qPrintable(messages.join(QLatin1Char(','))));
        QVERIFY(w.Paneltraitementfond->isHidden());
        const QString h = lit(log + QStringLiteral(".log"));
        const QString e = lit(log + QStringLiteral("_erreurs.log"));
        QVERIFY2(e.contains(QStringLiteral(" Erreur pendant traitement : Erreur SQL : panne\r\n")), qPrintable(e));
        QVERIFY(h.contains(QStringLiteral(" Fermeture TALVANE")));
        QCOMPARE(h.contains(QStringLiteral(" Tache de fond stoppée du à une erreur\r\n")), fond);
        QCOMPARE(e.contains(QStringLiteral("PROBLEME FICHIER SCAN DANS DERNIER BATCH\r\n")), fond);
        QVERIFY(!h.contains(QStringLiteral("Fin de la tache de fond")) || !fond);
        erreurs_signalees = false;
    }

    void interactive_run_goes_on_until_arret()
    {
        QVERIFY(dossier_.ecrit({{QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                                {QStringLiteral("RENS_07"), surveille_}})
                    .isEmpty());
        TFmain w({QStringLiteral("log=") + dossier_.racine() + QStringLiteral("/interactif")});
        w.intervalle_surveillance_ms = 20;
        w.show();
        w.Timerlance->stop();
        QTimer::singleShot(1500, &w, [&] { QTest::mouseClick(w.Button1, Qt::LeftButton); });
        QElapsedTimer t;
        t.start();
        w.dxBarLargeButton11Click();
        QVERIFY(t.elapsed() >= 1400);  // 21 idle looks would have taken well under that
        QVERIFY(w.Labeltemps->text().isEmpty());
        QVERIFY(w.isVisible());
        QVERIFY(w.Paneltraitementfond->isHidden());
    }
};

QTEST_MAIN(TstTacheDeFond)
#include "tst_tache_de_fond.moc"
