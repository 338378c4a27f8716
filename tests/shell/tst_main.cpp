// The main window: command line, show and close sequences, captions.
#include "Udatamodule1.h"
#include "Umain.h"
#include "Utools.h"
#include "Uokapropos.h"
#include "modal.h"
#include "ocr_hote.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTcpServer>
#include <QTcpSocket>

// Drives TFmain from outside, through its command line, its public members and the dialogs it
// opens. The windows share one data module, built in initTestCase on a temporary program folder.
// Dialogs block their caller, so the code that answers them is planted on timers before the call
// that opens them. Tests that show the window stop Timerlance at once, except the two that follow
// the real launch to its end. Globals such as liste_erreurs, erreurs_signalees and
// mode_tache_de_fond outlive a window, so a test that changes them puts them back.
class TstMain : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp_;

    // The file is opened without text mode, so the \r\n endings the tests look for stay as
    // written. A file that cannot be opened reads as empty text: a check that a line is present
    // then fails, and a check that it is absent holds.
    static QString lit(const QString& chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The program folder of these tests holds the supplied scripts.
        for (const char* d : {"sql", "SQL_sqlite"}) {
            const QDir src(QStringLiteral(TALVANE_SOURCE_DIR "/") + QLatin1String(d));
            // QFile::copy does not create folders, so the target has to exist before the first
            // script is copied.
            QDir().mkpath(tmp_.path() + QLatin1Char('/') + QLatin1String(d));
            for (const QString& f : src.entryList(QDir::Files))
                QFile::copy(src.filePath(f), tmp_.path() + QLatin1Char('/') + QLatin1String(d) + QLatin1Char('/') + f);
        }
        // Built after the copy, because the module receives this folder as its program folder and
        // the scripts must already be there.
        DataModule1 = new TDataModule1(tmp_.path());
    }
    // Runs while tmp_ still exists: the folder is removed later, with the test object.
    void cleanupTestCase() { delete DataModule1; }

    // Each row gives the arguments and what the window must hold afterwards. The keys are
    // recognised in either case (PERF= works like perf=), while base names, dates and log paths
    // come through exactly as typed; the task words alone are turned to capitals.
    void command_line_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("taches");
        QTest::addColumn<QString>("perd");
        QTest::addColumn<QString>("perf");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("beeps");
        QTest::newRow("base, case kept") << QStringList{"Base=Dupont SA"} << "Dupont SA" << "" << "" << "" << "" << 0;
        QTest::newRow("task words upper-cased") << QStringList{"TACHE=tfondstop"} << "" << "TFONDSTOP" << "" << "" << "" << 0;
        QTest::newRow("period with slashes") << QStringList{"perd=01/01/2024", "PERF=31/12/2024"} << "" << ""
                                             << "01/01/2024" << "31/12/2024" << "" << 0;
        QTest::newRow("period without separators stays as typed") << QStringList{"perd=01012024", "perf=2024"} << ""
                                                                  << "" << "01012024" << "2024" << "" << 0;
        QTest::newRow("log") << QStringList{"log=/tmp/Runs/Task1"} << "" << "" << "" << "" << "/tmp/Runs/Task1" << 0;
        // Three arguments give one beep: BEEP counts, while "beep=1" and "beeps" contain the word
        // but are not equal to it.
        QTest::newRow("beep whole argument only") << QStringList{"BEEP", "beep=1", "beeps"} << "" << "" << "" << ""
                                                  << "" << 1;
        QTest::newRow("later wins, unknown ignored") << QStringList{"base=A", "inconnu=3", "base=B"} << "B" << ""
                                                     << "" << "" << "" << 0;
        // The argument contains two keys. The base key comes first, so all that follows it,
        // "tache=X", becomes the base name and the task list stays empty.
        QTest::newRow("first test decides") << QStringList{"base=tache=X"} << "tache=X" << "" << "" << "" << "" << 0;
    }
    void command_line()
    {
        QFETCH(QStringList, args);
        // Building the window is enough to have the arguments read; it is not shown here, and
        // nothing is launched.
        TFmain w(args);
        QTEST(w.base_a_lancer, "base");
        QTEST(w.taches_a_lancer, "taches");
        QTEST(w.periode_debut_a_lancer, "perd");
        QTEST(w.periode_fin_a_lancer, "perf");
        // The log name is a global, and rows without log= expect it empty even after the row that
        // set it. Each new window therefore has to reset it.
        QTEST(nom_log_histo, "log");
        QFETCH(QString, log);
        // "/tmp/Runs/Task1" must give "/tmp/Runs/Task1_erreurs", and an absent log must give an
        // empty name, not a bare "_erreurs".
        QCOMPARE(nom_log_erreurs, log.isEmpty() ? QString() : log + QStringLiteral("_erreurs"));
        QTEST(w.beeps, "beeps");
        // Holds for the row with TACHE= too: reading the switch stores the task words but does not
        // yet turn the unattended mode on.
        QVERIFY(!mode_tache_de_fond);
        QVERIFY(liste_erreurs.isEmpty());
    }

    void show_logs_start_and_reads_visible_dossiers()
    {
        const QString log = tmp_.path() + QStringLiteral("/show");
        QFile sys(DataModule1->chemin_prog + DataModule1->fusername + QStringLiteral("talvanesys.txt"));
        QVERIFY(sys.open(QIODevice::WriteOnly));
        // Two lines carry the key, in different case. The window must end with "Durand SA" alone,
        // so the later line replaces the earlier list and is not added to it; the unrelated first
        // line is skipped.
        sys.write("autre=1\nBDV=Dupont;Martin\nbdv=Durand SA\n");
        sys.close();
        {
            TFmain w({QStringLiteral("log=") + log});
            QVERIFY(w.dxTileControl1Group1->isHidden());
            QCOMPARE(w.windowTitle(), QStringLiteral("TALVANE ") + w.ExeInfo1.FileVersion);
            // The launch timer opens the catalogue: cancelling it closes the program.
            auto reply = answer_modal(QStringLiteral("cancelbtn"), 0, {}, 15000);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Waiting here runs the event loop, which lets the launch timer fire and the planted
            // answer press its button. The window disappearing marks the end of the whole
            // sequence, so the checks below read a settled state.
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 15000);
            QVERIFY2(reply->pressed, qPrintable(reply->error));
            QVERIFY(!w.Timerlance->isActive());
            QCOMPARE(w.bases_visibles, QStringLiteral("Durand SA"));
            QVERIFY(!w.connection_internet);  // no version address in this installation
            QVERIFY(lit(log + QStringLiteral(".log"))
                        .contains(QStringLiteral(" Lancement TALVANE") + w.ExeInfo1.FileVersion + QStringLiteral("\r\n")));
            const QString h = lit(log + QStringLiteral(".log"));
            QVERIFY(h.contains(QStringLiteral(" Fermeture TALVANE") + w.ExeInfo1.FileVersion + QStringLiteral("\r\n")));
            // The history log has to end with a stamp line of eight digits, a space, four digits
            // and a space, with nothing after its line ending.
            QVERIFY(QRegularExpression(QStringLiteral("\\d{8} \\d{4} \r\n$")).match(h).hasMatch());
            QVERIFY(w.okfermer);
        }
        // The program folder is shared by the whole class: left in place, this file would be there
        // for the windows of the later tests.
        sys.remove();
    }

    void ribbon_and_tiles_carry_their_captions()
    {
        TFmain w({});
        const QStringList ruban = {"Charge dossier", "Identification Ste", "Parmêtrage", "Traitement scan",
                                   "Traitement de fond", "Export comptable", "Docs exportés", "Consultations",
                                   "Service", "Fermer"};
        // Same order as the captions above: the loop pairs both lists by index and takes its
        // length from the captions, so a button added to one needs its entry at the same place in
        // the other.
        const QList<QToolButton*> boutons = {w.dxBarLargeButton3, w.dxBarLargeButton2, w.dxBarLargeButton4,
                                             w.dxBarLargeButton5, w.dxBarLargeButton11, w.dxBarLargeButton9,
                                             w.dxBarLargeButton7, w.dxBarLargeButton12, w.dxBarSubItem1,
                                             w.dxBarButton4};
        for (int i = 0; i < ruban.size(); ++i)
            QCOMPARE(boutons[i]->text(), ruban[i]);
        QCOMPARE(w.dxBarButton11->text(), QStringLiteral("Effacer plan comptable"));
        QCOMPARE(w.dxBarButton12->text(), QStringLiteral("Fournisseurs"));
        QCOMPARE(w.dxBarButton13->text(), QStringLiteral("Import dossier complet"));
        QCOMPARE(w.dxTileControl1Group1->title(), QStringLiteral("Dossier"));
        QCOMPARE(w.dxTileControl1Group4->title(), QStringLiteral("Paramêtres"));
        // The tile is found by its object name, so renaming that object in the window breaks this
        // lookup.
        auto* tuile = w.findChild<QPushButton*>(QStringLiteral("dxTileControl1Item9"));
        QVERIFY(tuile);
        // A double ampersand is how a button caption writes a plain one: text() gives back both,
        // the screen shows "Filtrage  & correctif". The rest of the caption is left unchecked.
        QVERIFY(tuile->text().startsWith(QStringLiteral("Filtrage  && correctif")));
        QVERIFY(w.dxBarLargeButton3->isEnabled());
        QVERIFY(!w.dxBarLargeButton5->isEnabled());  // its window does not exist yet

        w.resize(1280, 720);
        w.show();
        // Has to come before the wait below, which runs the event loop: the launch timer could
        // otherwise fire there and open a catalogue that nobody answers.
        w.Timerlance->stop();  // no catalogue here
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.voiemenu(true);
        // isVisible() is true only if the parent window is shown as well, which is why the tiles
        // are tested after the exposure.
        QVERIFY(w.dxTileControl1Group1->isVisible());
        // Gives the pending layout and paint events time to run, so the picture shows the tiles in
        // place.
        QTest::qWait(50);
        // Written under the working directory and not in tmp_, so the picture is still there after
        // the run.
        const QString dir = QDir::currentPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        QVERIFY(w.grab().save(dir + QStringLiteral("/fenetre_principale.png")));
        w.voiemenu(false);
        QVERIFY(w.dxTileControl1Group3->isHidden());
        w.titrons(true);  // no dossier open: no mode word
        // The text ends right after the dash because no dossier name follows it.
        QCOMPARE(w.dxTileControl1Title->text(),
                 QStringLiteral("TALVANE 64  ") + w.ExeInfo1.FileVersion + QStringLiteral(" - "));
        w.Paneltraitementfond->show();
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QVERIFY(w.okfermer);
        QVERIFY(w.Paneltraitementfond->isHidden());
    }

    // The shared styles the grids of the other windows ask for by name: each
    // is known to the lookup and to the OCR windows' host, with its look.
    void grid_styles_by_name_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QColor>("texte");
        QTest::addColumn<QColor>("fond");  // invalid: no background of its own
        QTest::addColumn<bool>("gras");
        // A default QColor is invalid, and that marks a style without background in the rows
        // below. White, as in cxStyle3, is a real background and must be set.
        const QColor aucun;
        QTest::newRow("cxStylered") << "cxStylered" << QColor(Qt::red) << aucun << false;
        QTest::newRow("cxStylegreen") << "cxStylegreen" << QColor(0, 128, 0) << aucun << false;
        QTest::newRow("cxStylegreenb") << "cxStylegreenb" << QColor(0, 128, 0) << QColor(232, 255, 232) << false;
        QTest::newRow("cxStyleredb") << "cxStyleredb" << QColor(Qt::red) << QColor(255, 200, 200) << false;
        QTest::newRow("cxStyleorange") << "cxStyleorange" << QColor(173, 135, 1) << aucun << false;
        QTest::newRow("cxStylefaach") << "cxStylefaach" << QColor(0, 128, 0) << aucun << false;
        QTest::newRow("cxStyleAVACH") << "cxStyleAVACH" << QColor(128, 0, 255) << aucun << false;
        QTest::newRow("cxStyleIMMO") << "cxStyleIMMO" << QColor(0, 128, 128) << aucun << false;
        QTest::newRow("cxStyleNOEXP") << "cxStyleNOEXP" << QColor(Qt::red) << aucun << false;
        QTest::newRow("cxStyleredx") << "cxStyleredx" << QColor(Qt::red) << aucun << false;
        QTest::newRow("cxStyle3") << "cxStyle3" << QColor(Qt::black) << QColor(Qt::white) << false;
        QTest::newRow("cxStyle16") << "cxStyle16" << QColor(0, 0, 128) << aucun << true;
        QTest::newRow("cxStyleREDG") << "cxStyleREDG" << QColor(Qt::red) << QColor(255, 228, 228) << true;
    }
    void grid_styles_by_name()
    {
        QFETCH(QString, nom);
        QFETCH(QColor, texte);
        QFETCH(QColor, fond);
        QFETCH(bool, gras);
        TFmain w({});
        // An unknown name gives a null pointer, so the check that follows has to come before any
        // use of s.
        const GridStyle* s = w.style_grille(nom);
        QVERIFY2(s, qPrintable(nom));
        QCOMPARE(s->foreground.color(), texte);
        if (fond.isValid()) {
            // A brush without a pattern still answers a colour, so comparing colours alone could
            // not tell a missing background from a set one. The brush style decides first.
            QVERIFY(s->background.style() != Qt::NoBrush);
            QCOMPARE(s->background.color(), fond);
        } else {
            QCOMPARE(s->background.style(), Qt::NoBrush);
        }
        QCOMPARE(s->font.bold(), gras);
        // What an OCR or accounting grid receives through the main window.
        QVERIFY(hote_ocr);
        const style_ocr o = hote_ocr->style(nom);
        QCOMPARE(o.foreground.color(), texte);
        QCOMPARE(o.background.style(), s->background.style());
        QCOMPARE(o.font.bold(), gras);
        // For cxStylered the name becomes "cxstyleredx", which differs from the existing
        // cxStyleredx by its capital alone. That row therefore also proves that the lookup
        // respects case.
        QVERIFY(!w.style_grille(nom.toLower() + QStringLiteral("x")));
    }

    // The file's lines are, in order, the batch type, the dossier and a path; a fourth line is
    // ignored. The path ends in the document or in the folder field according to its extension:
    // "/srv/scans/lot" has none and counts as a folder. The test creates none of these paths, so
    // the expected sorting rests on their text.
    void launch_file_data()
    {
        QTest::addColumn<QString>("contenu");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("dossier");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("repertoire");
        QTest::addColumn<bool>("refuse");
        QTest::newRow("one line") << "COMPTA\n" << "COMPTA" << "" << "" << "" << false;
        QTest::newRow("pdf, case kept") << "GESTION\nDupont\n/srv/scans/Facture.pdf\nignored\n" << "GESTION" << "Dupont"
                                        << "/srv/scans/Facture.pdf" << "" << false;
        QTest::newRow("jpeg through JP") << "COMPTA\n\n/srv/a.JPEG\n" << "COMPTA" << "" << "/srv/a.JPEG" << "" << false;
        QTest::newRow("tif") << "COMPTA\n\n/srv/a.tif\n" << "COMPTA" << "" << "/srv/a.tif" << "" << false;
        QTest::newRow("folder") << "COMPTA\nX\n/srv/scans/lot\n" << "COMPTA" << "X" << "" << "/srv/scans/lot" << false;
        // A refused path stays in the document field all the same: the refusal shows in the
        // message and in the window closing, not in an emptied field.
        QTest::newRow("png refused") << "COMPTA\n\n/srv/a.png\n" << "COMPTA" << "" << "/srv/a.png" << "" << true;
        QTest::newRow("pdf in a folder name only") << "COMPTA\n\n/srv/x.pdf/a.txt\n" << "COMPTA" << ""
                                                   << "/srv/x.pdf/a.txt" << "" << true;
    }
    void launch_file()
    {
        QFETCH(QString, contenu);
        QFETCH(bool, refuse);
        const QString chemin = tmp_.path() + QStringLiteral("/lancement.txt");
        QFile f(chemin);
        // All rows write the same file, so it is truncated to keep nothing of a longer previous
        // row.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu.toUtf8());
        f.close();
        TFmain w({chemin});
        // Shown because the outcome is judged by visibility: a refusal closes the window, an
        // accepted file leaves it open.
        w.show();
        w.Timerlance->stop();
        std::shared_ptr<ModalReply> reply;
        // The answer must be waiting before chargeparametreslancement(), which does not return
        // while its message is open. Accepted rows plant none, as they expect no dialog.
        if (refuse)
            reply = answer_modal(QStringLiteral("OK"));
        w.chargeparametreslancement();
        QTEST(w.type_batch, "type");
        // The dossier name goes to the shared data module, not to the window. The jpeg row expects
        // it empty right after a row that set "Dupont", so each launch file must overwrite the
        // earlier value.
        QTEST(DataModule1->dossierbatch, "dossier");
        QTEST(w.nom_batch_a_traiter, "document");
        QTEST(w.nom_repertoire_a_traiter, "repertoire");
        QCOMPARE(w.nom_fichier_lancement_batch, chemin);
        if (refuse) {
            QVERIFY2(reply->pressed, qPrintable(reply->error));
            QVERIFY(!w.isVisible());  // the program closes
        } else {
            QVERIFY(w.isVisible());
        }
    }

    void launch_file_missing_or_switch_is_ignored()
    {
        // The one argument is a key with its value: it must fill the base name and not be taken
        // for the path of a launch file.
        TFmain w({QStringLiteral("base=Dupont")});
        w.chargeparametreslancement();
        QVERIFY(w.nom_fichier_lancement_batch.isEmpty());
        QVERIFY(w.type_batch.isEmpty());
        QCOMPARE(w.base_a_lancer, QStringLiteral("Dupont"));
    }

    // The expected results fit a comparison of the first five digits, dots dropped and zeros added
    // on the right. "6.0.3" gives 60300 against 60220 and is newer; "6.0.10" gives 60100 and is
    // not; "6.0.2.2.1" gives 60221 and is; "2.1" gives 21000 against 19999.
    void version_check_data()
    {
        QTest::addColumn<QString>("publiee");
        QTest::addColumn<QString>("propre");
        QTest::addColumn<bool>("nouvelle");
        QTest::newRow("newer") << "6.0.3" << "6.0.2.2" << true;
        QTest::newRow("only five digits count") << "6.0.10" << "6.0.2.2" << false;
        QTest::newRow("fifth digit counts") << "6.0.2.2.1" << "6.0.2.2" << true;
        QTest::newRow("sixth digit does not") << "6.0.2.2.0.9" << "6.0.2.2" << false;
        QTest::newRow("equal") << "1.0.0.0" << "1.0.0.0" << false;
        QTest::newRow("text around") << " Version 2.1 " << "1.9.9.9" << true;
    }
    void version_check()
    {
        QFETCH(QString, publiee);
        QFETCH(QString, propre);
        QFETCH(bool, nouvelle);
        // The name is derived from both versions, so each row has its own log files and a line
        // written by one row cannot satisfy the next.
        const QString log = tmp_.path() + QStringLiteral("/version_") + QString::number(qHash(publiee + propre));
        TFmain w({QStringLiteral("tache=TFONDVCLT"), QStringLiteral("log=") + log});
        w.site_editeur = QStringLiteral("exemple.fr");
        w.ExeInfo1.FileVersion = propre;
        // What a download would have filled in is set by hand: the published version first, then
        // the text of its news. No server is needed.
        w.list_internet = {publiee, QStringLiteral("Corrections diverses")};
        QVERIFY(!w.controle_version());  // unattended: logged, never asked
        const QString h = lit(log + QStringLiteral(".log"));
        const QString e = lit(log + QStringLiteral("_erreurs.log"));
        // One event, two logs: the announcement goes to the history log and the request to update
        // to the error log. When the version is not newer, neither line may appear.
        QCOMPARE(h.contains(QStringLiteral(" disponible sur exemple.fr\r\n")), nouvelle);
        QCOMPARE(e.contains(QStringLiteral(" Merci de mettre à jour TALVANE\r\n")), nouvelle);
    }

    void version_dialog_asks_the_user()
    {
        TFmain w({});
        w.ExeInfo1.FileVersion = QStringLiteral("6.0.2.2");
        w.list_internet = {QStringLiteral("6.0.3"), QStringLiteral("Nouveautés : export FEC")};
        QString entete, memo;
        // The callback reads the dialog while it is open, because controle_version() returns only
        // after it has closed. The captured strings live in this function, so they are still valid
        // then.
        auto reply = answer_modal(QStringLiteral("Je continue avec la version actuelle"), 0, [&](QWidget* d) {
            auto* dlg = qobject_cast<TOKapropos*>(d);
            if (dlg) {
                entete = dlg->cxLabel1->text();
                memo = dlg->cxmemo->toPlainText();
            }
        });
        QVERIFY(!w.controle_version());
        QVERIFY2(reply->pressed, qPrintable(reply->error));
        // The dots are dropped from the version, 6.0.3 giving 603, and the line ends after "sur"
        // because no publisher site is set in this test.
        QCOMPARE(entete, QStringLiteral("TALVANE 603 disponible sur "));
        QCOMPARE(memo, QStringLiteral("6.0.3\nNouveautés : export FEC"));  // already says what is new

        w.list_internet = {QStringLiteral("6.0.3"), QStringLiteral("Corrections")};
        reply = answer_modal(QStringLiteral("Je vais télécharger la nouvelle version"), 0, [&](QWidget* d) {
            if (auto* dlg = qobject_cast<TOKapropos*>(d))
                memo = dlg->cxmemo->toPlainText();
        });
        // True means that the user leaves to fetch the new version, false that the program goes on
        // with the current one.
        QVERIFY(w.controle_version());
        QVERIFY2(reply->pressed, qPrintable(reply->error));
        // The news text does not contain the word "Nouveautés", so a heading with the version is
        // put above it. In the first round the text had the word, and the bare version line stood
        // there.
        QCOMPARE(memo, QStringLiteral("Nouveautés version 6.0.3\nCorrections"));
    }

    void version_fetched_from_the_published_address_data()
    {
        QTest::addColumn<bool>("repond");
        QTest::newRow("server answers") << true;
        QTest::newRow("server silent") << false;
    }
    void version_fetched_from_the_published_address()
    {
        QFETCH(bool, repond);
        // A small version server on this machine: it answers, or keeps silent.
        QTcpServer serveur;
        // No port is given, so the system picks a free one; it is written into the ini file below,
        // which therefore has to come after this call.
        QVERIFY(serveur.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> clients;
        connect(&serveur, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* c = serveur.nextPendingConnection();
            clients << c;
            if (!repond)
                return;
            connect(c, &QTcpSocket::readyRead, c, [c] {
                // The answer is sent on the blank line that ends the headers of an HTTP request.
                if (!c->readAll().contains("\r\n\r\n"))
                    return;
                // Turned into bytes before it is measured: Content-Length counts bytes, and each
                // accented letter here takes two in UTF-8.
                const QByteArray corps = QStringLiteral("9.9.9\r\nNouveautés : export FEC\r\n").toUtf8();
                c->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                         + QByteArray::number(corps.size()) + "\r\nConnection: close\r\n\r\n" + corps);
                // Closes once the bytes already queued have been sent, so the answer is not cut
                // short.
                c->disconnectFromHost();
            });
        });
        QFile ini(DataModule1->chemin_prog + QStringLiteral("talvane_installation.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[editeur]\nadresse_version=http://127.0.0.1:" + QByteArray::number(serveur.serverPort())
                  + "/version.txt\nsite=exemple.fr\n");
        ini.close();

        TFmain w({});
        QStringList vus;
        QElapsedTimer t;
        // Stays at -1 if the catalogue does not come up, which fails the range check at the end.
        qint64 catalogue_ms = -1;
        QTimer sonde;
        connect(&sonde, &QTimer::timeout, this, [&] {
            QWidget* m = QApplication::activeModalWidget();
            // The probe fires every 20 ms, so a dialog that stays open is met many times.
            // Comparing with the last recorded class notes it once.
            if (!m || !m->isVisible() || (!vus.isEmpty() && vus.last() == QString::fromLatin1(m->metaObject()->className())))
                return;
            vus << QString::fromLatin1(m->metaObject()->className());
            if (qobject_cast<TOKapropos*>(m)) {
                // The press waits for the next turn of the event loop, so the probe has returned
                // before the dialog closes. With the dialog as context, the call is dropped if it
                // has gone meanwhile.
                QTimer::singleShot(0, m, [m] { press_button(m, QStringLiteral("cxButton1")); });
            } else {
                catalogue_ms = t.elapsed();
                QTimer::singleShot(0, m, [m] { press_button(m, QStringLiteral("cancelbtn")); });
            }
        });
        sonde.start(20);
        t.start();
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
        // Removed before the checks, since a failing check leaves the function and the address
        // would remain for the windows of other tests.
        ini.remove();
        qDeleteAll(clients);
        QCOMPARE(w.connection_internet, repond);
        if (repond) {
            QCOMPARE(w.list_internet.first(), QStringLiteral("9.9.9"));
            // The order counts: the version question has to be settled before the catalogue opens.
            QCOMPARE(vus, (QStringList{QStringLiteral("TOKapropos"), QStringLiteral("TFcatalog")}));
        } else {
            QCOMPARE(vus, QStringList{QStringLiteral("TFcatalog")});
            // The read time-out is 4 seconds: the catalogue comes soon after.
            QVERIFY2(catalogue_ms >= 3500 && catalogue_ms < 8000, qPrintable(QString::number(catalogue_ms)));
        }
    }

    // An error that no window handled, while a dialog waits for an answer
    // and no dossier is open: the dialog is closed, the error and the
    // pending lines reach the error log, and the window closes with its
    // usual end lines.
    void error_nobody_handled_closes_the_program()
    {
        const QString log = tmp_.path() + QStringLiteral("/arret");
        TFmain w({QStringLiteral("log=") + log});
        w.show();
        w.Timerlance->stop();  // no catalogue here
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Stands for lines not yet written to the file. The stop must both write them and empty
        // this global, as checked below.
        liste_erreurs = QStringLiteral("LIGNE EN ATTENTE\r\n");
        QMessageBox question(QMessageBox::Question, QStringLiteral("TALVANE"), QStringLiteral("Continuer ?"),
                             QMessageBox::Yes | QMessageBox::No, &w);
        // Planted before exec(), which blocks: the error then comes from inside the dialog's own
        // event loop.
        QTimer::singleShot(100, &w, [&w] { w.arret_sur_erreur(QStringLiteral("Erreur SQL : panne")); });
        QElapsedTimer t;
        t.start();
        question.exec();  // returns once the error closed it
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        // exec() may return before the window has closed, so the close is awaited with the event
        // loop running.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QVERIFY(w.arrete_sur_erreur());
        QVERIFY(w.okfermer);
        QVERIFY(liste_erreurs.isEmpty());
        const QString e = lit(log + QStringLiteral("_erreurs.log"));
        QVERIFY2(e.contains(QStringLiteral(" Erreur pendant traitement : Erreur SQL : panne\r\n")), qPrintable(e));
        QVERIFY2(e.contains(QStringLiteral("LIGNE EN ATTENTE\r\n")), qPrintable(e));
        const QString h = lit(log + QStringLiteral(".log"));
        QVERIFY(h.contains(QStringLiteral(" Programme arrêté sur une erreur")));
        QVERIFY(h.contains(QStringLiteral(" Fermeture TALVANE")));
        erreurs_signalees = false;
    }

    // After errors the close shows its notice, which closes by itself; an
    // unattended run is not held by it: the program ends at once.
    void close_notice_after_errors_closes_by_itself_data()
    {
        QTest::addColumn<bool>("tache_de_fond");
        QTest::newRow("interactif") << false;
        QTest::newRow("tache de fond") << true;
    }
    void close_notice_after_errors_closes_by_itself()
    {
        QFETCH(bool, tache_de_fond);
        TFmain w({QStringLiteral("log=") + tmp_.path() + QStringLiteral("/notice")});
        w.show();
        w.Timerlance->stop();  // no catalogue here
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Set once the window is up, so that these two flags act on the close alone.
        erreurs_signalees = true;
        mode_tache_de_fond = tache_de_fond;
        const QString texte = QStringLiteral("Voir les erreurs dans le fichier TALVANE ERREURS log");
        bool seen = false;
        QTimer probe;
        // Runs inside the notice's event loop while close() is blocked. It reads the text and
        // presses nothing, so the notice has to go away without help.
        connect(&probe, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->text() == texte && box->windowTitle() == QStringLiteral("TALVANE");
            }
        });
        probe.start(200);
        QElapsedTimer t;
        t.start();
        w.close();
        // close() returns after the notice has gone, so this time measures how long it held the
        // program: between 4.4 and 8 seconds with a user, under 2 seconds unattended.
        const qint64 ms = t.elapsed();
        // Put back before the checks, because a failing one returns at once and would leave the
        // later tests in unattended mode.
        mode_tache_de_fond = false;
        if (!tache_de_fond) {
            QVERIFY(seen);
            QVERIFY2(ms >= 4400 && ms < 8000, qPrintable(QString::number(ms)));
            erreurs_signalees = false;
            return;
        }
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        QVERIFY(!seen);
        QVERIFY(!w.isVisible());
        erreurs_signalees = false;
    }
};

QTEST_MAIN(TstMain)
#include "tst_main.moc"
