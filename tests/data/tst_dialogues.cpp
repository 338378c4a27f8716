// The shared dialogs driven as a user meets them: real modal windows answered
// by clicking their buttons, automatic closes timed around exec(), and the
// unattended mode that must never wait.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokdialogtimer.h"
#include "Uokoption.h"
#include "Utools.h"
#include "formprogress.h"
#include "modal.h"

namespace {

// Gives a text of an exact length, so the table rows can state the lengths at which size or font
// changes. Another letter for the second line keeps the two lines apart in a failure message.
QString repete(int n, char c = 'a')
{
    return QString(n, QLatin1Char(c));
}

// A fresh shared message box, as the main window creates it at start-up.
void nouveau_message()
{
    // A box keeps the width and font an earlier message gave it, so tests that measure it need a
    // new one. Deleting a null pointer does nothing, which makes the first call valid too.
    delete OKmessage;
    OKmessage = new TOKmessage();
}

// Replaces the shared two-button dialog, so that each row starts with the fonts of a newly built
// one.
void nouveau_choix()
{
    delete OKoption;
    OKoption = new TOKoption();
}

// The notices currently shown (message boxes other than the shared one).
QList<TOKmessage*> notices_visibles()
{
    QList<TOKmessage*> l;
    // The list of top-level widgets includes hidden ones, hence the test for visibility. The
    // shared box is left out because an unattended message is expected in a box of its own.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TOKmessage*>(w); m && m != OKmessage && m->isVisible())
            l << m;
    return l;
}

} // namespace

// Runs the dialogs in a real event loop. As a modal call blocks, the reply is armed first with
// answer_modal or a single-shot timer; it then fires inside the dialog's own loop, where a
// callback can inspect the open window. After the call returns, the test checks that the reply
// really happened, then the result. The globals for the mode, the errors and the log name are
// reset before each test, while the shared boxes live on until replaced or deleted.
class tst_dialogues : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Filled by initTestCase, which has to run before the first capture.
    QString dossier_captures;

    // Screenshots are for looking at, not for comparing. They go to
    // $TALVANE_GRAB_DIR when it is set, else to the test's temporary folder.
    void capture(QWidget* w, const QString& nom)
    {
        // A failing QVERIFY here leaves only this helper: the failure is recorded, but the calling
        // test goes on. A name used twice, such as option in two rows, keeps the later picture.
        const QImage image = w->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dossier_captures + QLatin1Char('/') + nom + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        // message_creation expects this name as the title of a new box.
        QCoreApplication::setApplicationName(QStringLiteral("TALVANE"));
        QVERIFY(tmp.isValid());
        dossier_captures = qEnvironmentVariable("TALVANE_GRAB_DIR", tmp.path());
    }

    // Runs before each test function and each table row, so that no mode, error text or log name
    // leaks from one to the next.
    void init()
    {
        mode_tache_de_fond = false;
        liste_erreurs.clear();
        nom_log_histo.clear();
    }

    void cleanup()
    {
        // A failed check returns from its test at once, perhaps with the unattended mode still on,
        // so the mode is reset here as well.
        mode_tache_de_fond = false;
        // A modal window left open would catch the reply meant for the next test, so up to two
        // seconds are allowed for it to go.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 2000);
    }

    void cleanupTestCase()
    {
        delete OKmessage;
        delete OKoption;
        // Deleting a dialog must also clear its global pointer. unattended_message depends on
        // this: it deletes the box and later expects null.
        QCOMPARE(OKmessage, nullptr);
        QCOMPARE(OKoption, nullptr);
    }

    // --- TOKmessage -------------------------------------------------------

    void message_creation()
    {
        // A local box, so the shared one plays no part in these checks of the starting state.
        TOKmessage m;
        QCOMPARE(m.alerte, false);
        QCOMPARE(m.temps_fermeture, 0);
        QCOMPARE(m.windowTitle(), QStringLiteral("TALVANE"));
        QVERIFY(m.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m.Timer1->interval(), 500);
        QVERIFY(!m.Timer1->isActive());
        QVERIFY(!m.Timer2->isActive());
        QCOMPARE(m.cxButton1->text(), QStringLiteral("OK"));
        QCOMPARE(m.libelle->font().pointSize(), 18);
        QVERIFY(m.libelle->font().bold());
        QVERIFY(m.libelle->wordWrap());
        // The window shows as a black frame around the lighter panel. It is this window colour
        // that message_alert_blinks samples.
        QCOMPARE(m.palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(m.Panel1->palette().color(QPalette::Window) != QColor(Qt::black));
    }

    // The size follows the text. Without a carriage return the width stays and the height grows by
    // steps of 20: 147 for 50 characters, 167 for 60 and 187 for 81. With one, long lines widen
    // the box to 610 or 630 and may reduce the font from 18 to 14.
    void message_geometry_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("largeur");
        QTest::addColumn<int>("hauteur");
        QTest::addColumn<int>("points");

        const int l0 = TOKmessage::largeur_initiale;
        const QString cr = QStringLiteral("\r");
        QTest::newRow("court") << QStringLiteral("Compte enregistré") << l0 << 147 << 18;
        QTest::newRow("compte et libellé")
            << QStringLiteral("4010000000\rFOURNISSEURS DIVERS") << l0 << 147 << 18;
        QTest::newRow("50 caractères") << repete(50) << l0 << 147 << 18;
        QTest::newRow("60 caractères sans retour") << repete(60) << l0 << 167 << 18;
        QTest::newRow("80 caractères") << repete(80) << l0 << 167 << 18;
        QTest::newRow("81 caractères") << repete(81) << l0 << 187 << 18;
        QTest::newRow("40 caractères sans retour") << repete(40) << l0 << 147 << 18;
        // The last line settles the width but the smaller font stays: 30 then 40 ends at 630, 40
        // then 30 at 610, both with 14 points.
        QTest::newRow("30 puis 40") << repete(30) + cr + repete(40, 'b') << 630 << 167 << 14;
        QTest::newRow("40 puis 30") << repete(40) + cr + repete(30, 'b') << 610 << 167 << 14;
        QTest::newRow("première ligne de 29") << repete(29) + cr + repete(5, 'b') << 610 << 147 << 18;
        // The last line counts for one character less than its length. Here 29 counts as 28 and
        // the width stays, 30 in the next row counts as 29 and widens the box, just as a first
        // line of 29 does.
        QTest::newRow("dernière ligne de 29 compte 28") << repete(10) + cr + repete(29, 'b') << l0 << 147 << 18;
        QTest::newRow("dernière ligne de 30") << repete(10) + cr + repete(30, 'b') << 610 << 147 << 18;
        // Upper end of the middle size: 36 characters still give 610 and 18 points, and 37 in the
        // next row give 630 and 14.
        QTest::newRow("ligne de 36") << repete(36) + cr + QStringLiteral("b") << 610 << 147 << 18;
        QTest::newRow("ligne de 37") << repete(37) + cr + QStringLiteral("b") << 630 << 147 << 14;
        // A return in last place separates nothing, so the 40 characters are measured as a text
        // without return.
        QTest::newRow("retour en dernier caractère non lu") << repete(40) + cr << l0 << 147 << 18;
    }

    void message_geometry()
    {
        QFETCH(QString, texte);
        QFETCH(int, largeur);
        QFETCH(int, hauteur);
        QFETCH(int, points);

        nouveau_message();
        QSize vue;
        QString texte_vu;
        // The reply must be armed before affiche_message, which returns only once the box is
        // closed. The callback reads size and text while the box is still on screen.
        auto reponse = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* d) {
            vue = d->size();
            texte_vu = OKmessage->libelle->text();
        });
        affiche_message(texte, false, 0);
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QCOMPARE(reponse->dialog.data(), OKmessage);
        QCOMPARE(vue, QSize(largeur, hauteur));
        QCOMPARE(OKmessage->libelle->font().pointSize(), points);
        // A carriage return shows as a line break.
        QCOMPARE(texte_vu, QString(texte).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        // The box keeps the caller's text with its carriage return; only the label shows the
        // converted form.
        QCOMPARE(OKmessage->message(), texte);
    }

    // Sends three messages through one box on purpose, without a new one in between, to show what
    // is carried over.
    void message_keeps_width()
    {
        nouveau_message();
        auto r1 = answer_modal(QStringLiteral("OK"));
        affiche_message(repete(40) + QStringLiteral("\r") + repete(3), false, 0);
        QVERIFY2(r1->pressed, qPrintable(r1->error));
        QCOMPARE(OKmessage->size(), QSize(630, 147));

        // A later short message keeps the width and the font, not the height.
        auto r2 = answer_modal(QStringLiteral("OK"));
        affiche_message(repete(60), false, 0);
        QVERIFY2(r2->pressed, qPrintable(r2->error));
        QCOMPARE(OKmessage->size(), QSize(630, 167));

        auto r3 = answer_modal(QStringLiteral("OK"));
        affiche_message(QStringLiteral("Fait"), false, 0);
        QVERIFY2(r3->pressed, qPrintable(r3->error));
        QCOMPARE(OKmessage->size(), QSize(630, 147));
        // On a new box this short text would have 18 points; the 14 comes from the first message.
        QCOMPARE(OKmessage->libelle->font().pointSize(), 14);
    }

    void message_closes_by_itself()
    {
        nouveau_message();
        bool vue_modale = false;
        // Fires inside the loop of the open box, well before the 1200 ms are over, and proves that
        // the box was modal and not merely a pause.
        QTimer::singleShot(300, this, [&] { vue_modale = QApplication::activeModalWidget() == OKmessage; });
        QElapsedTimer chrono;
        chrono.start();
        affiche_message(QStringLiteral("4110000000\rCLIENTS DIVERS"), false, 1200);
        const qint64 duree = chrono.elapsed();
        QVERIFY(vue_modale);
        // The lower limit leaves 50 ms for timer accuracy; the upper one is wide so that a slow
        // machine does not fail the test.
        QVERIFY2(duree >= 1150 && duree < 5000, qPrintable(QString::number(duree)));
        QVERIFY(!OKmessage->isVisible());
        QCOMPARE(OKmessage->result(), int(QDialog::Rejected));  // nobody pressed OK
        QCOMPARE(OKmessage->temps_fermeture, 1200);
    }

    void message_waits_for_ok()
    {
        nouveau_message();
        QElapsedTimer chrono;
        chrono.start();
        // The button is named here by its object name instead of its label. The wait of 1500 ms
        // shows that a delay of 0 means no automatic close.
        auto reponse = answer_modal(QStringLiteral("cxButton1"), 1500);
        affiche_message(QStringLiteral("Date de fin inférieure à date  de début"), false, 0);
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QVERIFY(chrono.elapsed() >= 1500);
        QCOMPARE(OKmessage->result(), int(QDialog::Accepted));
    }

    void message_alert_blinks()
    {
        nouveau_message();
        // Collects the distinct frame colours seen during the alert; blinking is proved when both
        // black and red are in the set.
        QSet<QRgb> cadres;
        QColor texte_pendant;
        QTimer echantillon;
        connect(&echantillon, &QTimer::timeout, this, [&] {
            if (OKmessage->isVisible())
                cadres << OKmessage->palette().color(QPalette::Window).rgb();
        });
        echantillon.start(100);
        // The blink interval is 500 ms, so 1700 ms leave room for about three changes, and a
        // sample every 100 ms cannot miss a phase.
        auto reponse = answer_modal(QStringLiteral("OK"), 1700, [&](QWidget* d) {
            texte_pendant = OKmessage->libelle->palette().color(QPalette::WindowText);
            capture(d, QStringLiteral("message_alerte"));
        });
        affiche_message(QStringLiteral("Fournisseur hors période de numérisation\r(01/01/2026 31/12/2026)"),
                        true, 0);
        echantillon.stop();
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QCOMPARE(texte_pendant, QColor(Qt::red));
        QVERIFY(cadres.contains(QColor(Qt::black).rgb()));
        QVERIFY(cadres.contains(QColor(Qt::red).rgb()));
        // OK ends the alert.
        QCOMPARE(OKmessage->alerte, false);
        QVERIFY(!OKmessage->Timer1->isActive());
        QCOMPARE(OKmessage->libelle->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    void message_earlier_delay_does_not_close_next()
    {
        nouveau_message();
        // OK comes after 100 ms, so some 900 ms of the first delay are left when the second
        // message opens.
        auto r1 = answer_modal(QStringLiteral("OK"), 100);
        affiche_message(QStringLiteral("Premier message"), false, 1000);
        QVERIFY2(r1->pressed, qPrintable(r1->error));

        // The second message waits for OK although the first one's delay ends
        // while it is up.
        auto r2 = answer_modal(QStringLiteral("OK"), 1600);
        affiche_message(QStringLiteral("Second message, à valider"), true, 0);
        // Were the old delay still running, it would close the second box before the reply at 1600
        // ms, and there would be no button left to press.
        QVERIFY2(r2->pressed, qPrintable(r2->error));
    }

    // Opens a second message from inside the loop of the first. The first must keep its own text
    // and still be waiting for OK when the second has closed by itself.
    void message_during_message()
    {
        nouveau_message();
        // The second box may already be destroyed when this is read, and the pointer is then null.
        // The text copied meanwhile is what proves that the box was there.
        QPointer<QWidget> vue;
        QString texte_vu;
        QTimer::singleShot(200, this, [&] {
            // Armed before the nested call, since that call blocks until its 400 ms are over. It
            // looks at the second box after 100 ms.
            QTimer::singleShot(100, this, [&] {
                vue = QApplication::activeModalWidget();
                if (auto* m = qobject_cast<TOKmessage*>(vue.data()))
                    texte_vu = m->libelle->text();
            });
            affiche_message(QStringLiteral("Second"), false, 400);
            press_button(OKmessage, QStringLiteral("OK"));
        });
        affiche_message(QStringLiteral("Premier"), false, 0);
        QVERIFY(vue != OKmessage);
        QCOMPARE(texte_vu, QStringLiteral("Second"));
        QCOMPARE(OKmessage->libelle->text(), QStringLiteral("Premier"));
        QCOMPARE(OKmessage->result(), int(QDialog::Accepted));
    }

    void message_centred_on_main_window()
    {
        nouveau_message();
        QMainWindow principale;
        principale.setGeometry(60, 40, 1000, 700);
        principale.show();
        // The frame geometry can be relied on only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&principale));
        QPoint centre;
        auto reponse = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* d) {
            centre = d->frameGeometry().center();
            capture(d, QStringLiteral("message"));
        });
        affiche_message(QStringLiteral("Pièce enregistrée\rÉchéance dépassée : vérifiez le règlement"),
                        false, 0);
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        // Two pixels are allowed because centring halves widths and heights, which may be odd.
        QVERIFY2((centre - principale.frameGeometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    // --- TOKoption --------------------------------------------------------

    void option_result_data()
    {
        QTest::addColumn<QString>("geste");
        QTest::addColumn<int>("resultat");
        QTest::newRow("premier bouton") << QStringLiteral("cxoption1") << 1;
        QTest::newRow("second bouton, par son libellé")
            << QStringLiteral("Créer un nouveau dossier avec ces écritures") << 2;
        QTest::newRow("touche Échap") << QStringLiteral("echap") << 0;
        QTest::newRow("fermeture") << QStringLiteral("fermer") << 0;
    }

    void option_result()
    {
        QFETCH(QString, geste);
        QFETCH(int, resultat);

        nouveau_choix();
        // Stays empty in the two closing rows, and the checks after the call use this to tell
        // which kind of reply to verify.
        std::shared_ptr<ModalReply> reponse;
        bool ferme = false;
        if (geste == QLatin1String("echap") || geste == QLatin1String("fermer")) {
            // With a delay of 0 the timer fires as soon as the dialog's loop runs. If no dialog
            // turns up, ferme stays false and the check below fails.
            QTimer::singleShot(0, this, [&] {
                QWidget* d = wait_modal();
                if (!d)
                    return;
                if (geste == QLatin1String("echap"))
                    QTest::keyClick(d, Qt::Key_Escape);
                else
                    d->close();
                ferme = true;
            });
        } else {
            reponse = answer_modal(geste, 0, [&](QWidget* d) { capture(d, QStringLiteral("option")); });
        }
        const int r = choix_deux_options(QStringLiteral("Importer les écritures dans le dossier courant"),
                                         QStringLiteral("Créer un nouveau dossier avec ces écritures"));
        if (reponse)
            QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        else
            QVERIFY(ferme);
        QCOMPARE(r, resultat);
        QCOMPARE(OKoption->cxoption1->text(), QStringLiteral("Importer les écritures dans le dossier courant"));
    }

    // The limit lies between 35 and 36 characters, and each button is judged by its own label: 35
    // and 36 together give 14 and 12 points.
    void option_font_data()
    {
        QTest::addColumn<int>("longueur1");
        QTest::addColumn<int>("longueur2");
        QTest::addColumn<int>("points1");
        QTest::addColumn<int>("points2");
        QTest::newRow("courts") << 10 << 20 << 14 << 14;
        QTest::newRow("35 et 36") << 35 << 36 << 14 << 12;
        QTest::newRow("longs") << 60 << 80 << 12 << 12;
    }

    void option_font()
    {
        QFETCH(int, longueur1);
        QFETCH(int, longueur2);
        QFETCH(int, points1);
        QFETCH(int, points2);

        nouveau_choix();
        QCOMPARE(OKoption->cxoption1->font().pointSize(), 14);
        QVERIFY(OKoption->cxoption1->font().bold());
        int p1 = 0, p2 = 0;
        auto reponse = answer_modal(QStringLiteral("cxoption1"), 0, [&](QWidget*) {
            p1 = OKoption->cxoption1->font().pointSize();
            p2 = OKoption->cxoption2->font().pointSize();
        });
        // The dialog runs inside this comparison: the call blocks until the armed reply presses
        // the first button, hence the 1.
        QCOMPARE(choix_deux_options(repete(longueur1), repete(longueur2, 'b')), 1);
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QCOMPARE(p1, points1);
        QCOMPARE(p2, points2);
    }

    // --- TOKdialogtimer ---------------------------------------------------

    void dialogtimer_creation()
    {
        TOKdialogtimer d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Dialogue"));
        QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(d.windowFlags() & Qt::FramelessWindowHint));
        QCOMPARE(d.nbs, 0);
        QCOMPARE(d.Button1->text(), QStringLiteral("Oui"));
        QVERIFY(d.Button1->isDefault());
        QCOMPARE(d.Button2->text(), QStringLiteral("Non"));
        QCOMPARE(d.Timer1->interval(), 10000);
        QVERIFY(!d.Timer1->isActive());
        QCOMPARE(d.Timer2->interval(), 1000);
        // The one-second timer already runs after construction, while the ten-second one is still
        // stopped.
        QVERIFY(d.Timer2->isActive());
    }

    void dialogtimer_answer_data()
    {
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<bool>("notice");  // Button1 "OK" and Button2 hidden
        QTest::addColumn<int>("resultat");
        QTest::newRow("Oui") << QStringLiteral("Oui") << false << int(QDialog::Accepted);
        QTest::newRow("Non") << QStringLiteral("Non") << false << int(QDialog::Rejected);
        QTest::newRow("Non par son nom") << QStringLiteral("Button2") << false << int(QDialog::Rejected);
        QTest::newRow("Échap") << QStringLiteral("echap") << false << int(QDialog::Rejected);
        QTest::newRow("notice OK") << QStringLiteral("OK") << true << int(QDialog::Accepted);
    }

    void dialogtimer_answer()
    {
        QFETCH(QString, bouton);
        QFETCH(bool, notice);
        QFETCH(int, resultat);

        TOKdialogtimer d;
        d.Label1->setText(QStringLiteral("Traitement batch lot.pdf\r3 sur 5 document(s)"));
        if (notice) {
            d.Button1->setText(QStringLiteral("OK"));
            d.Button2->hide();
        }
        bool non_pressable = false;
        QString texte_vu;
        const bool echap = bouton == QLatin1String("echap");
        // The callback runs before the button is pressed. In the Escape row it closes the dialog
        // first, so the Oui named here is never the answer, and the press is not checked below.
        auto reponse = answer_modal(echap ? QStringLiteral("Oui") : bouton, 0, [&](QWidget* w) {
            texte_vu = d.Label1->text();
            if (notice) {
                non_pressable = !press_button(w, QStringLiteral("Non"));
                capture(w, QStringLiteral("dialogtimer_notice"));
            }
            if (echap)
                QTest::keyClick(w, Qt::Key_Escape);
        });
        QElapsedTimer chrono;
        chrono.start();
        const int r = d.exec();
        // Left alone, the question answers itself with Accepted after ten seconds. Staying under
        // nine shows that the result came from the user's gesture.
        QVERIFY(chrono.elapsed() < 9000);
        QVERIFY(reponse->dialog == &d);
        if (!echap)
            QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QCOMPARE(r, resultat);
        QCOMPARE(texte_vu, QStringLiteral("Traitement batch lot.pdf\n3 sur 5 document(s)"));
        if (notice)
            QVERIFY(non_pressable);  // a hidden button cannot be pressed
        // A closed question counts no further.
        QVERIFY(!d.Timer1->isActive());
        QVERIFY(!d.Timer2->isActive());
    }

    // Nobody answers: the dialog must accept by itself after its ten seconds, counting them in
    // Label2 on the way.
    void dialogtimer_left_alone()
    {
        TOKdialogtimer d;
        d.Label1->setText(QStringLiteral("Voulez vous importer les 3 fichiers à fusionner"));
        QString compte_a_5s;
        QTimer::singleShot(5000, this, [&] {
            compte_a_5s = d.Label2->text();
            capture(&d, QStringLiteral("dialogtimer"));
        });
        QElapsedTimer chrono;
        chrono.start();
        const int r = d.exec();
        const qint64 duree = chrono.elapsed();
        QCOMPARE(r, int(QDialog::Accepted));
        QVERIFY2(duree >= 9900 && duree < 14000, qPrintable(QString::number(duree)));
        // The look at five seconds and the fifth tick fall at about the same moment, so either may
        // come first. The last count is open to 9 or 10 for the same reason.
        QVERIFY2(compte_a_5s == QStringLiteral("4 seconde(s) sur 10")
                     || compte_a_5s == QStringLiteral("5 seconde(s) sur 10"),
                 qPrintable(compte_a_5s));
        const QString dernier = d.Label2->text();
        QVERIFY2(dernier == QStringLiteral("9 seconde(s) sur 10") || dernier == QStringLiteral("10 seconde(s) sur 10"),
                 qPrintable(dernier));
        // The counter is back at zero after the close, so a second run would not start from an old
        // count.
        QCOMPARE(d.nbs, 0);
    }

    // --- TFormprogresswexo ------------------------------------------------

    void progress_cancel_stops_loop()
    {
        QVERIFY(Formprogresswexo == nullptr);
        Formprogresswexo = new TFormprogresswexo();
        QCOMPARE(Formprogresswexo->annulons, false);
        Formprogresswexo->setWindowTitle(QStringLiteral("Indexation documents en cours"));
        Formprogresswexo->label1->setText(QStringLiteral("Ventilation clients"));
        Formprogresswexo->label2->setText(QStringLiteral("Début chargement à 10:02:03"));
        Formprogresswexo->ProgressBar1->setRange(1, 205);
        Formprogresswexo->annule->setVisible(true);
        Formprogresswexo->show();
        QVERIFY(QTest::qWaitForWindowExposed(Formprogresswexo));

        const Qt::WindowFlags f = Formprogresswexo->windowFlags();
        QVERIFY(f & Qt::WindowStaysOnTopHint);
        QVERIFY(!(f & Qt::WindowCloseButtonHint));
        // The window must not be modal, because the task goes on in its own loop while the window
        // is shown.
        QVERIFY(!Formprogresswexo->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        const QRect ecran = Formprogresswexo->screen()->availableGeometry();
        QVERIFY((Formprogresswexo->frameGeometry().center() - ecran.center()).manhattanLength() <= 2);

        // The user presses Cancel while the task runs; the task stops at its
        // next look at the flag, the window stays until the task frees it.
        QTimer::singleShot(300, this, [] { press_button(Formprogresswexo, QStringLiteral("annule")); });
        // Declared outside the loop because the step reached is checked afterwards. At 10 ms or
        // more a step, the 205 steps take over two seconds, so a press after 300 ms comes long
        // before the end.
        int etape = 1;
        for (; etape <= 205; ++etape) {
            Formprogresswexo->ProgressBar1->setValue(etape);
            Formprogresswexo->label3->setText(QString::number(etape) + QStringLiteral(" page(s) traitées sur 205"));
            // The click is handled only when events are processed. Without this and the short wait
            // below, the flag could not change while the task runs.
            QCoreApplication::processEvents();
            if (Formprogresswexo->annulons)
                break;
            QTest::qWait(10);
        }
        QVERIFY2(etape < 205, "the loop was not stopped by Cancel");
        QVERIFY(Formprogresswexo->annulons);
        QVERIFY(Formprogresswexo->isVisible());
        capture(Formprogresswexo, QStringLiteral("progression"));

        delete Formprogresswexo;
        QCOMPARE(Formprogresswexo, nullptr);
    }

    void progress_escape_and_hidden_cancel()
    {
        TFormprogresswexo p;
        p.setWindowTitle(QStringLiteral("Import plan comptable"));
        p.annule->setVisible(false);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        // press_button answers false for a hidden button, so the check proves that there is
        // nothing to press.
        QVERIFY(!press_button(&p, QStringLiteral("annule")));
        QTest::keyClick(&p, Qt::Key_Escape);
        QVERIFY(p.isVisible());
        QCOMPARE(p.annulons, false);  // no way to cancel without the button

        p.annule->setVisible(true);
        QTest::keyClick(&p, Qt::Key_Escape);
        QVERIFY(p.isVisible());       // Escape cancels the task, not the window
        QCOMPARE(p.annulons, true);

        // The task's own code can still close it.
        p.close();
        QVERIFY(!p.isVisible());
    }

    // --- Unattended runs --------------------------------------------------

    void unattended_message()
    {
        // Leaves the shared pointer null, so the check further down can tell that the unattended
        // message did not create a box there.
        delete OKmessage;
        QVERIFY(DataModule1 == nullptr);
        mode_tache_de_fond = true;
        // An earlier entry is put in place to show that the message is added after it, with its
        // own line ending, and does not replace it.
        liste_erreurs = QStringLiteral("SIRET_ID_STE\r\n");

        QElapsedTimer chrono;
        chrono.start();
        // With a delay of 0 this call would wait for OK in a normal run; here it has to return
        // within half a second.
        affiche_message(QStringLiteral("Erreur pendant l'ouverture de la base de données"), true, 0);
        QVERIFY2(chrono.elapsed() < 500, qPrintable(QString::number(chrono.elapsed())));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(liste_erreurs,
                 QStringLiteral("SIRET_ID_STE\r\nErreur pendant l'ouverture de la base de données\r\n"));
        QVERIFY(OKmessage == nullptr);  // the shared box is not used

        // The notice is shown without waiting and closes by itself.
        const QList<TOKmessage*> notices = notices_visibles();
        QCOMPARE(notices.size(), 1);
        // The notice is expected to delete itself, and this pointer then turns null. Waiting for
        // null therefore checks that the object is freed and not merely hidden.
        QPointer<TOKmessage> notice = notices.first();
        QVERIFY(!notice->isModal());
        QCOMPARE(notice->libelle->text(), QStringLiteral("Erreur pendant l'ouverture de la base de données"));
        capture(notice, QStringLiteral("notice"));
        // The notice must still be visible after three seconds and gone within three more, but not
        // sooner than 3.4 seconds after the start.
        QTest::qWait(3000);
        QVERIFY(notice && notice->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 3000);
        QVERIFY(chrono.elapsed() >= 3400);
    }

    void unattended_questions()
    {
        mode_tache_de_fond = true;
        QElapsedTimer chrono;
        chrono.start();
        // 0 is also the result when a user dismisses the dialog, so an unattended run makes
        // neither choice.
        QCOMPARE(choix_deux_options(QStringLiteral("Continuer"), QStringLiteral("Arrêter")), 0);

        TOKdialogtimer d;
        d.Label1->setText(QStringLiteral("Voulez vous importer les 2 fichiers à fusionner"));
        // The same answer as after ten seconds without a user, but given at once and without
        // showing the window.
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
        QVERIFY(chrono.elapsed() < 500);
        QVERIFY(liste_erreurs.isEmpty());  // a question is no error
    }

    void unattended_history_line()
    {
        // A temporary folder stands in for the program folder, so the log is removed with it at
        // the end of the test.
        QTemporaryDir programme;
        QVERIFY(programme.isValid());
        // The name is given without its ending; .log is added when the line is written, as the
        // name opened below shows.
        nom_log_histo = programme.filePath(QStringLiteral("tache1"));
        DataModule1 = new TDataModule1(programme.path());
        mode_tache_de_fond = true;

        affiche_message(QStringLiteral("Batch lot.pdf inexistant!"), false, 1200);
        affiche_message(QStringLiteral("Fin de tache de fond"), false, 0);
        // The module is gone before the log is opened, so the test reads what is really on disk.
        // The pointer is set to null by hand to restore the state unattended_message expects.
        delete DataModule1;
        DataModule1 = nullptr;

        QFile histo(nom_log_histo + QStringLiteral(".log"));
        QVERIFY2(histo.open(QIODevice::ReadOnly), qPrintable(histo.fileName()));
        const QString contenu = QString::fromUtf8(histo.readAll());
        // The blank before the message is part of the search: the text does not stand at the very
        // start of the log.
        QVERIFY2(contenu.contains(QStringLiteral(" Batch lot.pdf inexistant!\r\n")), qPrintable(contenu));
        QVERIFY2(contenu.contains(QStringLiteral(" Fin de tache de fond\r\n")), qPrintable(contenu));
        QCOMPARE(liste_erreurs, QStringLiteral("Batch lot.pdf inexistant!\r\nFin de tache de fond\r\n"));
        // Notices outlive the call that shows them, so they are closed here rather than left on
        // screen.
        for (TOKmessage* n : notices_visibles())
            n->close();
    }
};

// Creates a full QApplication, which widgets need, before the test object is built.
QTEST_MAIN(tst_dialogues)
#include "tst_dialogues.moc"
