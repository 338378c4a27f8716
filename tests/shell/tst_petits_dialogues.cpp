// The period and criteria dialog, the zone dialog, the batch-number prompt
// and the search-criteria dialog, driven as a user would on a dossier file
// whose work period is the year 2024.
#include "UOKcherche_batch.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Uokcherche2.h"
#include "Uokchoix_date.h"
#include "Uokparametragezone.h"
#include "Utools.h"
#include "champs_lies.h"
#include "dataset.h"
#include "fenetres_dossier.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>

// The dialog tests share one pattern: build the dialog on Fmain, hand execute_modal a lambda that
// plays the user while the dialog is open, then check the outcome once it has closed. A result of
// 1 means accepted and 2 means cancelled, by button or by Escape. What the lambda sees while the
// dialog is up is copied into locals, since visibility and focus can't be read back after closing.
// Fmain, DataModule1, mode_consultation and ouvre_recherche_compte are shared by the whole run, so
// a test must not count on values left by another.
class TstPetitsDialogues : public QObject
{
    Q_OBJECT
    dossier_sqlite dossier_;

private Q_SLOTS:
    // The dossier is opened first, then given its period, and the main form comes last, so it
    // starts on a dossier that is already complete. A failed check here makes Qt Test skip the
    // test functions, which could not work without Fmain.
    void initTestCase()
    {
        const QString erreur = dossier_.ouvre(QStringLiteral("Petits dialogues"));
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        // The period is stored as ISO dates, while the dialogs are expected to show it as
        // dd/mm/yyyy: 2024-12-31 here is 31/12/2024 in the editors. The expected values of the
        // period tests depend on these two dates. An empty string returned means success.
        QCOMPARE(dossier_.ecrit({{QStringLiteral("PER_DEBUT"), QStringLiteral("2024-01-01")},
                                 {QStringLiteral("PER_FIN"), QStringLiteral("2024-12-31")}}),
                 QString());
        Fmain = new TFmain({});
    }

    // The pointer is global, so it is cleared after the delete to leave no dangling address
    // behind.
    void cleanupTestCase()
    {
        delete Fmain;
        Fmain = nullptr;
    }

    // Qt Test calls this before each test function and again before each data row. Both globals
    // are changed by tests below: one row switches consultation on, and the account search test
    // installs a lambda that refers to its own local variables, which must not be called once that
    // test has returned.
    void init()
    {
        mode_consultation = false;
        ouvre_recherche_compte = nullptr;
    }

    // ---- TOKchoix_date ----

    void period_dialog_on_creation()
    {
        // Leftovers of an earlier selection, all non-empty, so that the loop below proves the
        // constructor clears them. Without them the check would also pass on fields that had
        // simply not been used yet.
        DataModule1->ID_date_debut = QStringLiteral("01/01/2020");
        DataModule1->ID_date_fin = QStringLiteral("31/12/2020");
        DataModule1->ID_critere = QStringLiteral("X");
        DataModule1->ID_code_tiers = QStringLiteral("FDUPONT");
        DataModule1->ID_recherche_dans_doc = QStringLiteral("1");
        DataModule1->ID_Date_de_traitement_debut = QStringLiteral("01/01/2020");
        TOKchoix_date d(Fmain);
        for (const QString* v : {&DataModule1->ID_date_debut, &DataModule1->ID_date_fin, &DataModule1->ID_critere,
                                 &DataModule1->ID_code_tiers, &DataModule1->ID_recherche_dans_doc,
                                 &DataModule1->ID_Date_de_traitement_debut})
            QVERIFY(v->isEmpty());
        QCOMPARE(d.windowTitle(), QStringLiteral("Génération écritures comptables"));
        QCOMPARE(d.Label1->text(), QStringLiteral("Indiquez la période de sélection des écritures bancaires à traiter. "));
        QCOMPARE(d.cxdatedebut->text(), QStringLiteral("01/01/2024"));
        QCOMPARE(d.cxdatefin->text(), QStringLiteral("31/12/2024"));
        QVERIFY(d.CheckBox1->isEnabled());
        // Shown only by the callers that need them.
        QVERIFY(d.Panel2->isHidden() && d.CheckBox1->isHidden() && d.CheckBoxsansdate->isHidden()
                && d.Labelscan->isHidden());

        // The optional parts are shown by hand before the dialog runs, so that the capture
        // contains them.
        d.Panel2->show();
        d.CheckBox1->show();
        d.CheckBoxsansdate->show();
        d.Labelscan->show();
        execute_modal(d, [&] {
            QVERIFY(capture(&d, QStringLiteral("choix_date")));
            QTest::mouseClick(d.cxButton1, Qt::LeftButton);
        });
        QCOMPARE(d.result(), 2);
    }

    // Each row gives the two dates set before opening and the two expected once the dialog is
    // open. A date outside 2024 is moved to the nearest end of the period.
    void period_dates_brought_into_the_period_data()
    {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("debut_vu");
        QTest::addColumn<QString>("fin_vu");
        QTest::newRow("inside kept") << "01/02/2024" << "31/03/2024" << "01/02/2024" << "31/03/2024";
        // The end date, 15/12/2023, goes up to 01/01/2024 and so still lies before the start,
        // 01/02/2024. The two dates are adjusted independently; their order is a matter for the OK
        // button.
        QTest::newRow("end before the period") << "01/02/2024" << "15/12/2023" << "01/02/2024" << "01/01/2024";
        QTest::newRow("start before the period") << "01/06/2023" << "31/03/2024" << "01/01/2024" << "31/03/2024";
        // The start comes down to the last day of the period, not the first, even though this puts
        // it after the end date.
        QTest::newRow("start after the period") << "01/03/2025" << "31/03/2024" << "31/12/2024" << "31/03/2024";
        QTest::newRow("end after the period") << "01/02/2024" << "31/01/2025" << "01/02/2024" << "31/12/2024";
        // Neither text is a full ten-character date. An incomplete or empty entry is kept as it is
        // instead of being replaced by a limit of the period.
        QTest::newRow("short texts left alone") << "010125" << "" << "010125" << "";
    }

    // The texts are set before the dialog runs and read from inside it, so the adjustment has to
    // happen by the time it is open. Dates typed later take another path: period_ok_checks shows
    // them being refused, not moved.
    void period_dates_brought_into_the_period()
    {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        TOKchoix_date d(Fmain);
        d.cxdatedebut->setText(debut);
        d.cxdatefin->setText(fin);
        execute_modal(d, [&] {
            QTEST(d.cxdatedebut->text(), "debut_vu");
            QTEST(d.cxdatefin->text(), "fin_vu");
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QCOMPARE(d.result(), 2);
    }

    // The period of an accounting export: the dialog with its caption, prompt
    // and notice, preset with the work period; the dates typed come back,
    // and nothing comes back when the user cancels.
    void export_period_asked()
    {
        // The two steps match the two calls below, in order: the first changes the end date and
        // accepts, the second cancels. They must be in place beforehand because
        // choisit_periode_export does not return until its dialog is closed.
        auto r = repond({{QString(), QString(), [](QWidget* w) {
                              auto* d = qobject_cast<TOKchoix_date*>(w);
                              QVERIFY(d);
                              QCOMPARE(d->windowTitle(),
                                       QStringLiteral("Export écritures des documents de factures conformes et complets"));
                              QCOMPARE(d->Label1->text(), QStringLiteral("Indiquez la période à exporter."));
                              QVERIFY(d->Labelscan->isVisible());
                              QVERIFY(d->Labelscan->text().startsWith(QStringLiteral("Merci de traiter les erreurs")));
                              QCOMPARE(d->cxdatedebut->text(), QStringLiteral("01/01/2024"));
                              QCOMPARE(d->cxdatefin->text(), QStringLiteral("31/12/2024"));
                              tape(d->cxdatefin, QStringLiteral("30/06/2024"));
                              clique_plus_tard(d->cxButton2);
                          }},
                         {QString(), QString(), [](QWidget* w) {
                              auto* d = qobject_cast<TOKchoix_date*>(w);
                              QVERIFY(d);
                              clique_plus_tard(d->cxButton1);
                          }}});
        QString debut, fin;
        QVERIFY(choisit_periode_export(Fmain, debut, fin));
        QCOMPARE(debut, QStringLiteral("01/01/2024"));
        QCOMPARE(fin, QStringLiteral("30/06/2024"));
        // Recognisable values, not empty strings, so that a cancel that cleared its output could
        // be told from one that leaves it alone.
        QString debut2 = QStringLiteral("x"), fin2 = QStringLiteral("y");
        QVERIFY(!choisit_periode_export(Fmain, debut2, fin2));
        QCOMPARE(debut2, QStringLiteral("x"));
        // Checked last, when both dialogs have had their turn; the summary is printed if a step
        // went wrong.
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
    }

    void period_ok_checks_data()
    {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<QString>("focus");    // editor focused after a refusal
        QTest::newRow("accepted") << "01/02/2024" << "29/02/2024" << "" << "";
        // An end equal to the start is valid: a period may be a single day.
        QTest::newRow("one day") << "15/06/2024" << "15/06/2024" << "" << "";
        QTest::newRow("no start") << "" << "31/12/2024" << "Date début obligatoire" << "cxdatedebut";
        // A date in a shorter form counts as missing, so it gets the same message as an empty
        // editor.
        QTest::newRow("start too short") << "1/2/24" << "31/12/2024" << "Date début obligatoire" << "cxdatedebut";
        QTest::newRow("no end") << "01/01/2024" << "" << "Date de fin obligatoire" << "cxdatefin";
        QTest::newRow("start outside the period")
            << "15/06/2023" << "31/12/2024" << "Date de début hors période\r(01/01/2024 31/12/2024)" << "cxdatedebut";
        QTest::newRow("end outside the period")
            << "01/01/2024" << "01/01/2025" << "Date de fin hors période\r(01/01/2024 31/12/2024)" << "cxdatefin";
        // Both dates lie within 2024, so nothing but their order can cause the refusal. They must
        // be compared as dates: as plain text, "31/01/2024" sorts after "01/02/2024" and would be
        // accepted.
        QTest::newRow("end before start")
            << "01/02/2024" << "31/01/2024" << "Date de fin inférieure à date  de début" << "cxdatefin";
    }

    // A refusal must show its message, leave the dialog open and put the focus on the faulty
    // editor. An acceptance must close it and copy the dates into DataModule1.
    void period_ok_checks()
    {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TOKchoix_date d(Fmain);
        d.Panel2->show();
        message_vu m;
        QString focus_vu;
        bool ouvert = false;
        execute_modal(d, [&] {
            // Typed after the dialog showed, as the user would.
            tape(d.cxdatedebut, debut);
            tape(d.cxdatefin, fin);
            tape(d.cxDate_traitement_debut, QStringLiteral("05/01/2024"));
            // The watcher is set up before the click because the message box opens during the
            // click and holds it until answered. What it saw is read through m afterwards.
            m = attend_message();
            QTest::mouseClick(d.cxButton2, Qt::LeftButton);
            ouvert = d.isVisible();
            if (d.focusWidget())
                focus_vu = d.focusWidget()->objectName();
            // After a refusal the dialog is still running, so it has to be cancelled for
            // execute_modal to return. This is where the result 2 of the refused rows comes from.
            if (ouvert)
                QTest::mouseClick(d.cxButton1, Qt::LeftButton);
        });
        if (message.isEmpty()) {
            QVERIFY(!m.vu());
            QVERIFY(!ouvert);
            QCOMPARE(d.result(), 1);
            QCOMPARE(DataModule1->ID_date_debut, debut);
            QCOMPARE(DataModule1->ID_date_fin, fin);
            QCOMPARE(DataModule1->ID_Date_de_traitement_debut, QStringLiteral("05/01/2024"));
        } else {
            QVERIFY2(m.vu(), qPrintable(m.reponse->error));
            QCOMPARE(*m.texte, message);
            QVERIFY(ouvert);
            QCOMPARE(focus_vu, focus);
            QCOMPARE(d.result(), 2);
            // The constructor emptied this field, so finding it still empty shows that the refused
            // start date was not stored.
            QVERIFY(DataModule1->ID_date_debut.isEmpty());
        }
    }

    // With the box ticked, OK skips the checks on the two dates and leaves them empty in
    // DataModule1, although both editors still hold text. The processing date is independent of
    // the box and is stored as usual.
    void period_without_dates()
    {
        TOKchoix_date d(Fmain);
        d.Panel2->show();
        d.CheckBoxsansdate->show();
        bool dates_masquees = false, dates_revues = false;
        execute_modal(d, [&] {
            tape(d.cxdatedebut, QStringLiteral("01/02/2024"));
            tape(d.cxdatefin, QStringLiteral("31/01/2024"));  // would be refused with the dates
            tape(d.cxDate_traitement_debut, QStringLiteral("10/03/2024"));
            // Three clicks in all: the first hides the dates, the second brings them back, and the
            // third leaves the box ticked for OK.
            clique_case(d.CheckBoxsansdate);
            dates_masquees = d.cxdatedebut->isHidden() && d.cxdatefin->isHidden() && d.Label2->isHidden()
                             && d.Label3->isHidden();
            clique_case(d.CheckBoxsansdate);
            dates_revues = !d.cxdatedebut->isHidden() && !d.Label3->isHidden();
            clique_case(d.CheckBoxsansdate);
            QTest::mouseClick(d.cxButton2, Qt::LeftButton);
        });
        QVERIFY(dates_masquees);
        QVERIFY(dates_revues);
        QCOMPARE(d.result(), 1);
        QVERIFY(DataModule1->ID_date_debut.isEmpty());
        QVERIFY(DataModule1->ID_date_fin.isEmpty());
        QCOMPARE(DataModule1->ID_Date_de_traitement_debut, QStringLiteral("10/03/2024"));
    }

    void full_text_box_and_consultation_data()
    {
        QTest::addColumn<bool>("consultation");
        QTest::newRow("full access") << false;
        QTest::newRow("consultation") << true;
    }

    void full_text_box_and_consultation()
    {
        QFETCH(bool, consultation);
        // Set before the dialog is built, because the state of CheckBox1 is checked straight after
        // construction.
        mode_consultation = consultation;
        TOKchoix_date d(Fmain);
        d.CheckBox1->show();
        d.Panel2->show();
        QCOMPARE(d.CheckBox1->isEnabled(), !consultation);
        QVERIFY(!d.CheckBox1->isChecked());
        QList<bool> vus;
        execute_modal(d, [&] {
            clique_case(d.CheckBoxtout);  // ticked: the indexing box is unticked
            vus << d.CheckBox1->isChecked();
            clique_case(d.CheckBoxtout);  // unticked: ticked again, except in consultation
            vus << d.CheckBox1->isChecked();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        // With full access the two readings are false then true. In consultation they are false
        // and false, as the disabled box must not be ticked indirectly through the other one.
        QCOMPARE(vus, (QList<bool>{false, !consultation}));
    }

    // The rows fix how one typed text is split into a type letter, a number and a label. A leading
    // F, C or S gives the type; what remains fills either the number or the label, not both.
    void account_rule_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("number") << " 401 " << "" << "401" << "";
        QTest::newRow("supplier by label") << "FDUPONT" << "F" << "" << "DUPONT";
        // The blank after the letter and the final digit both go, but the blank before that digit
        // stays, hence the expected "DURAND " with its trailing space.
        QTest::newRow("customer, blank after the letter") << "C DURAND 2" << "C" << "" << "DURAND ";
        QTest::newRow("sub-account by number") << "S12" << "S" << "12" << "";
        // A number can't start with zero here. The text is therefore taken as a label and loses
        // the digit, which leaves DUP.
        QTest::newRow("leading zero is a label") << "0DUP" << "" << "" << "DUP";
        QTest::newRow("label of a number account") << "6071" << "" << "6071" << "";
        QTest::newRow("quote dropped from a label") << "FL'ARBRE" << "F" << "" << "LARBRE";
        QTest::newRow("empty") << "" << "" << "" << "";
    }

    void account_rule()
    {
        QFETCH(QString, texte);
        const criteres_compte c = regle_recherche_compte(texte);
        QTEST(c.type_cpte, "type");
        QTEST(c.numero, "numero");
        QTEST(c.libelle, "libelle");
    }

    // Three searches run in one dialog: by "/", by the button and by ":". Each must pass on the
    // criteria drawn from the text at that moment, then replace that text with the reply.
    void account_search_from_the_code_editor()
    {
        QList<criteres_compte> demandes;
        // The first reply has blanks around it and must reach the editor as FDUPONT. The second is
        // empty, which stands for a cancelled search.
        QStringList reponses{QStringLiteral(" FDUPONT  "), QString()};
        ouvre_recherche_compte = [&](const criteres_compte& c) {
            demandes << c;
            // The third search finds the list used up. The test avoids calling takeFirst on an
            // empty list, which Qt does not allow, and answers as a cancel.
            return reponses.isEmpty() ? QString() : reponses.takeFirst();
        };
        TOKchoix_date d(Fmain);
        d.Panel2->show();
        QStringList vus;
        QString focus_vu;
        execute_modal(d, [&] {
            tape(d.cxButtonEdit1, QStringLiteral("fdup/"));  // upper case; "/" starts the search
            vus << d.cxButtonEdit1->text();
            focus_vu = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            QVERIFY(clique_action(d.cxButtonEdit1, d.cxButtonEdit1Bouton));  // cancelled: emptied
            vus << d.cxButtonEdit1->text();
            QTest::keyClicks(d.cxButtonEdit1, QStringLiteral("401:"));  // ":" too, never typed
            vus << d.cxButtonEdit1->text();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QCOMPARE(vus, (QStringList{QStringLiteral("FDUPONT"), QString(), QString()}));
        QCOMPARE(focus_vu, QStringLiteral("cxButtonEdit1"));
        // The requests trace the editor's content: FDUP gives type F and label DUP, the reply
        // FDUPONT gives F and DUPONT, and 401, typed into the emptied editor, gives a number with
        // no type.
        QCOMPARE(demandes.size(), 3);
        QCOMPARE(demandes[0].type_cpte, QStringLiteral("F"));
        QCOMPARE(demandes[0].libelle, QStringLiteral("DUP"));
        QCOMPARE(demandes[1].type_cpte, QStringLiteral("F"));
        QCOMPARE(demandes[1].libelle, QStringLiteral("DUPONT"));
        QCOMPARE(demandes[2].numero, QStringLiteral("401"));
        QVERIFY(demandes[2].type_cpte.isEmpty());
    }

    // ---- TOKparametragezones ----

    void zone_dialog_items()
    {
        TOKparametragezones d(Fmain);
        QCOMPARE(d.windowTitle(), QStringLiteral("Paramétrage zones document"));
        QCOMPARE(d.cxRadioGroup1->title(), QStringLiteral("Choix de la rubrique de réception "));
        QStringList textes;
        for (QRadioButton* b : d.cxRadioGroup1->items())
            textes << b->text();
        // The order matters as much as the wording, since the choice is read back as an index into
        // this list. The trailing blanks are part of the captions and are compared too.
        QCOMPARE(textes, (QStringList{"N° de facture", "Date document", "Total HT 1", "Total HT 2", "Total HT exo",
                                      "Total général TVA ", "Total général TTC", "Zone cumulée sur HT 1",
                                      "Clé d'identification secondaire (tel ,fax etc..)"}));
        // Nothing is chosen at first, so the user has to pick an item; the next test relies on
        // this.
        QCOMPARE(d.cxRadioGroup1->itemIndex(), -1);
        QVERIFY(d.cxlhmm->isReadOnly() && d.cxrbmm->isReadOnly());
    }

    // OK is pressed three times on the same dialog: without a choice it is refused with a message,
    // with a choice but answered "Non" it stays open, and answered "Oui" it closes with 1.
    void zone_dialog_needs_a_choice_and_a_confirmation()
    {
        TOKparametragezones d(Fmain);
        d.Label1->setText(QStringLiteral("Zone du fournisseur DUPONT"));
        d.cxMemo1->setPlainText(QStringLiteral("F2024-0153"));
        d.cxlhmm->setText(QStringLiteral("120"));
        d.cxrhmm->setText(QStringLiteral("40"));
        d.cxlbmm->setText(QStringLiteral("180"));
        d.cxrbmm->setText(QStringLiteral("48"));
        message_vu m;
        std::shared_ptr<ModalReply> non, oui;
        QString question;
        bool ouvert_sans_choix = false, ouvert_apres_non = false;
        // Starts at the value for no selection, so that it can't match the expected index unless
        // the lambda has really read it.
        int garde_apres_non = -1;
        const int r = execute_modal(d, [&] {
            m = attend_message();
            QTest::mouseClick(d.cxButton2, Qt::LeftButton);
            ouvert_sans_choix = d.isVisible();

            clique_radio(d.cxRadioGroup1->items().at(TOKparametragezones::rubrique_cle_secondaire));
            d.cxMemo1->setFocus();
            // Moves the caret to the end so that "-B" is appended: F2024-0153 becomes
            // F2024-0153-B. This also proves that the memo can be edited, and the final check that
            // the correction survives the confirmation.
            QTest::keyClick(d.cxMemo1, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(d.cxMemo1, QStringLiteral("-B"));
            QVERIFY(capture(&d, QStringLiteral("zones")));
            non = answer_modal(QStringLiteral("Non"), 0, [&](QWidget* w) {
                QVERIFY(capture(w, QStringLiteral("confirmation_zone")));
                // Labels without text are passed over; the last one that has some is kept as the
                // question.
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (!l->text().isEmpty())
                        question = l->text();
            });
            QTest::mouseClick(d.cxButton2, Qt::LeftButton);
            ouvert_apres_non = d.isVisible();
            // Answering "Non" must not lose the choice, or the user would have to select the item
            // again before the next OK.
            garde_apres_non = d.cxRadioGroup1->itemIndex();

            oui = answer_modal(QStringLiteral("Oui"));
            QTest::mouseClick(d.cxButton2, Qt::LeftButton);
        });
        QVERIFY2(m.vu(), qPrintable(m.reponse->error));
        QCOMPARE(*m.texte, QStringLiteral("Sélection rubrique obligatoire"));
        QVERIFY(ouvert_sans_choix);
        QVERIFY2(non->pressed, qPrintable(non->error));
        QCOMPARE(question, QStringLiteral("Confirmez la zone sélectionnée"));
        QVERIFY(ouvert_apres_non);
        QCOMPARE(garde_apres_non, int(TOKparametragezones::rubrique_cle_secondaire));
        QVERIFY2(oui->pressed, qPrintable(oui->error));
        QCOMPARE(r, 1);
        QCOMPARE(d.cxRadioGroup1->itemIndex(), int(TOKparametragezones::rubrique_cle_secondaire));
        QCOMPARE(d.cxMemo1->toPlainText(), QStringLiteral("F2024-0153-B"));
    }

    // ---- TOKcherche_batch ----

    void batch_prompt_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<int>("resultat");
        QTest::addColumn<int>("numero");
        QTest::newRow("other batch") << "57" << "OK" << 1 << 57;
        QTest::newRow("Enter keeps the preset") << "" << "" << 1 << 42;
        // The editor keeps 57 even though the prompt was cancelled, so a caller must look at the
        // result before using the number.
        QTest::newRow("cancelled") << "57" << "Annuller" << 2 << 57;
    }

    void batch_prompt()
    {
        QFETCH(QString, saisi);
        QFETCH(QString, bouton);
        TOKcherche_batch d(Fmain);
        QCOMPARE(d.windowTitle(), QStringLiteral("Cherche batch"));
        QCOMPARE(d.Label1->text(), QStringLiteral("Allez au batch n°"));
        d.cxSpinEdit1->setValue(42);
        bool focus = false;
        const int r = execute_modal(d, [&] {
            // The focus may be on the spin box itself or on the line edit inside it, so both are
            // accepted.
            focus = d.focusWidget() == d.cxSpinEdit1 || d.cxSpinEdit1->isAncestorOf(d.focusWidget());
            // Typing at once must replace the preset: 57 over a selected 42 gives 57, where an
            // unselected 42 would be mixed with the new digits.
            if (!saisi.isEmpty())
                QTest::keyClicks(d.focusWidget(), saisi);  // the preset number is selected
            if (bouton.isEmpty())
                QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            else if (bouton == QLatin1String("OK"))
                QTest::mouseClick(d.cxButton1, Qt::LeftButton);
            else
                QTest::mouseClick(d.cxButton2, Qt::LeftButton);
        });
        QVERIFY(focus);
        QTEST(r, "resultat");
        QTEST(d.cxSpinEdit1->value(), "numero");
    }

    // ---- TOKcherche2 ----

    void amount_format_data()
    {
        QTest::addColumn<double>("valeur");
        QTest::addColumn<QString>("texte");
        QTest::newRow("zero") << 0.0 << "0,00 ";
        QTest::newRow("hundred") << 100.0 << "100,00 ";
        QTest::newRow("thousands") << 1234.5 << "1 234,50 ";
        QTest::newRow("millions, rounded") << 1234567.891 << "1 234 567,89 ";
        QTest::newRow("negative") << -1234.5 << "-1 234,50 ";
        // The whole part is zero and has no sign of its own, so the minus must come from the full
        // value.
        QTest::newRow("small negative") << -0.5 << "-0,50 ";
    }

    void amount_format()
    {
        QFETCH(double, valeur);
        QFETCH(QString, texte);
        QCOMPARE(editeur_montant::formate(valeur), texte);
        editeur_montant e;
        // Reading the text back gives the amount to the cent, not the original value: 1234567.891
        // is written with ,89 and returns as 1234567.89. The expected value is rounded the same
        // way.
        QCOMPARE(e.valueFromText(texte), std::round(valeur * 100) / 100);
    }

    // Mind the names: sup holds the lower bound of the amount and inf the upper one. The last two
    // columns are the values left in the editors after the dialog closes.
    void search_criteria_data()
    {
        QTest::addColumn<QString>("lib");
        QTest::addColumn<QString>("sup");
        QTest::addColumn<QString>("inf");
        QTest::addColumn<bool>("accepte");
        QTest::addColumn<double>("sup_vu");
        QTest::addColumn<double>("inf_vu");
        QTest::newRow("nothing given") << "" << "" << "" << false << 0.0 << 0.0;
        // Blanks don't count as a search text, so this row is refused just like the empty one.
        QTest::newRow("blanks only") << "   " << "" << "" << false << 0.0 << 0.0;
        QTest::newRow("text only") << "LOYER" << "" << "" << true << 0.0 << 0.0;
        // A lower bound alone is copied to the upper one, so 100,00 searches from 100 to 100, that
        // is for exactly that amount.
        QTest::newRow("lower bound searches that amount") << "" << "100,00" << "" << true << 100.0 << 100.0;
        // The reverse does not hold: with an upper bound alone the lower one stays at 0, so the
        // search runs from 0 to 250.
        QTest::newRow("upper bound only") << "" << "" << "250" << true << 0.0 << 250.0;
        QTest::newRow("range") << "" << "100" << "300,5" << true << 100.0 << 300.5;
        QTest::newRow("negative lower bound") << "" << "-20" << "" << true << -20.0 << -20.0;
    }

    void search_criteria()
    {
        QFETCH(QString, lib);
        QFETCH(QString, sup);
        QFETCH(QString, inf);
        QFETCH(bool, accepte);
        TOKcherche2 d(Fmain);
        QCOMPARE(d.windowTitle(), QStringLiteral("Recherche ecriture"));
        message_vu m;
        QString focus_vu;
        const int r = execute_modal(d, [&] {
            tape(d.cxlib, lib);
            // An amount missing from the row is not typed at all, so that editor keeps its initial
            // 0.
            if (!sup.isEmpty())
                tape(d.cxsup, sup);
            if (!inf.isEmpty())
                tape(d.cxinf, inf);
            m = attend_message();
            QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
            // Still open means refused: the focus is noted, then the dialog is cancelled so that
            // the run can end.
            if (d.isVisible()) {
                focus_vu = d.focusWidget() ? d.focusWidget()->objectName() : QString();
                QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
            }
        });
        if (accepte) {
            QCOMPARE(r, 1);
            QVERIFY(!m.vu());
        } else {
            QCOMPARE(r, 2);
            QVERIFY2(m.vu(), qPrintable(m.reponse->error));
            QCOMPARE(*m.texte, QStringLiteral("Remplissez au moins un des quatre critères de selection"));
            QCOMPARE(focus_vu, QStringLiteral("cxlib"));
        }
        QTEST(d.cxsup->value(), "sup_vu");
        QTEST(d.cxinf->value(), "inf_vu");
    }

    void search_criteria_text_only()
    {
        TOKcherche2 d(Fmain);
        // Hiding the group must not stop the text criterion from being enough by itself.
        d.cxGroupBox2->hide();  // as the word-correction and chart pages use it
        const int r = execute_modal(d, [&] {
            tape(d.cxlib, QStringLiteral("banque"));
            QVERIFY(capture(&d, QStringLiteral("cherche2")));
            QTest::keyClick(d.cxlib, Qt::Key_Return);  // OK is the default button
        });
        QCOMPARE(r, 1);
        QCOMPARE(d.cxlib->text(), QStringLiteral("banque"));

        TOKcherche2 e(Fmain);
        execute_modal(e, [&] {
            tape(e.cxsup, QStringLiteral("1234,5"));
            // Moving the focus away makes the amount editor rewrite its text, so 1234,5 becomes 1
            // 234,50 with its trailing blank.
            e.BitBtn1->setFocus();
            QCOMPARE(e.cxsup->text(), QStringLiteral("1 234,50 "));
            QVERIFY(capture(&e, QStringLiteral("cherche2_montants")));
            QTest::keyClick(&e, Qt::Key_Escape);
        });
        QCOMPARE(e.result(), 2);

        TOKcherche_batch b(Fmain);
        b.cxSpinEdit1->setValue(12);
        execute_modal(b, [&] {
            QVERIFY(capture(&b, QStringLiteral("cherche_batch")));
            QTest::keyClick(&b, Qt::Key_Escape);
        });
        QCOMPARE(b.result(), 2);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstPetitsDialogues)
#include "tst_petits_dialogues.moc"
