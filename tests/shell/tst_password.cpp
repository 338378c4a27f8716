// The two dialogs of the dossier opening: the password check against the
// company row (hashes and passwords still stored in clear) and the work
// period, on a real dossier file.
#include "PASSWORD.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Uperiode.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "champs_lies.h"
#include "dataset.h"
#include "fenetres_dossier.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// One dossier and one main window serve all the tests, so nothing is undone between them except
// the consultation flag. Each check that depends on stored values therefore writes its own columns
// with ecrit() first, and builds its dialog afterwards.
class TstPassword : public QObject
{
    Q_OBJECT
    dossier_sqlite dossier_;

    // The expected default period follows the current year, since the dialog fills empty dates
    // with the first and last day of that year.
    static QString annee() { return QString::number(QDate::currentDate().year()); }

    // Types a password and presses OK, answering the error box when one
    // shows; `refus` is what the box said (empty when none showed).
    static void propose(TPasswordDlg& d, const QString& saisi, QString* refus)
    {
        // attend_message() is armed before the click because the error box opens inside the
        // handling of that click. When no box shows, `refus` keeps the value the caller gave it;
        // callers use this to tell "no message" from a text. It may be null when the message does
        // not matter.
        tape(d.Password, saisi);
        auto m = attend_message();
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        if (m.vu()) {
            if (refus)
                *refus = *m.texte;
        }
        else
            m.reponse.reset();  // no box: nothing to answer
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The dossier is opened before the main window is created, and a failure here stops the
        // whole run, since every test needs it.
        const QString erreur = dossier_.ouvre(QStringLiteral("Mots de passe"));
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        // Held by a raw global that the dialogs take as parent, and deleted in cleanupTestCase().
        // The groups must be showing from the start, or finding them hidden during a dialog would
        // prove nothing.
        Fmain = new TFmain({});
        // The tile groups show as they do once a dossier is open.
        Fmain->voiemenu(true);
    }

    void cleanupTestCase()
    {
        delete Fmain;
        Fmain = nullptr;
    }

    // The password check sets this global flag; without the reset, a row accepted for consultation
    // would affect the next test.
    void init() { mode_consultation = false; }

    // Each row gives the two stored values, the typed text, whether it opens the dossier, and
    // whether it opens it for consultation only. Both hashed and clear storage are covered, since
    // a dossier may hold either.
    void password_check_data()
    {
        QTest::addColumn<QString>("principal");     // RENS_20 as stored
        QTest::addColumn<QString>("consultation");  // RENS_15 as stored
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<bool>("accepte");
        QTest::addColumn<bool>("consultation_seule");

        // Computed once and shared by the rows. Each hash carries its own salt, so the tests check
        // it with verifie_mot_de_passe() and never by hashing again and comparing.
        const QString h_principal = hache_mot_de_passe(QStringLiteral("Clé-Principale 1"));
        const QString h_lecture = hache_mot_de_passe(QStringLiteral("lecture"));
        QTest::newRow("main password, hashed") << h_principal << h_lecture << "Clé-Principale 1" << true << false;
        QTest::newRow("consultation password, hashed") << h_principal << h_lecture << "lecture" << true << true;
        QTest::newRow("wrong text") << h_principal << h_lecture << "Clé-Principale" << false << false;
        // A stored value in hash form is never compared as plain text; otherwise reading the
        // column would be enough to open the dossier.
        QTest::newRow("hash text itself is no password") << h_principal << h_lecture << h_principal << false << false;
        QTest::newRow("main in clear") << "Secret1" << "" << "Secret1" << true << false;
        QTest::newRow("clear is case-sensitive") << "Secret1" << "" << "secret1" << false << false;
        // An empty consultation column means that there is no such password, not that an empty
        // text is accepted.
        QTest::newRow("no consultation: empty text refused") << h_principal << "" << "" << false << false;
        QTest::newRow("no consultation: other text refused") << h_principal << "" << "lecture" << false << false;
        QTest::newRow("consultation in clear") << h_principal << "lecture" << "lecture" << true << true;
        // The main password is tried first, so a text that fits both gives full access.
        QTest::newRow("main wins when both are the same") << "même" << "même" << "même" << true << false;
    }

    void password_check()
    {
        QFETCH(QString, principal);
        QFETCH(QString, consultation);
        QFETCH(QString, saisi);
        QFETCH(bool, accepte);
        QFETCH(bool, consultation_seule);
        QCOMPARE(dossier_.ecrit({{QStringLiteral("RENS_20"), principal}, {QStringLiteral("RENS_15"), consultation}}),
                 QString());

        TPasswordDlg d(Fmain);
        // A text no box can produce: still finding it afterwards proves that no refusal was shown.
        QString refus = QStringLiteral("<aucun>");
        const int r = execute_modal(d, [&] {
            propose(d, saisi, &refus);
            // After a refusal the dialog stays open and has to be cancelled, or execute_modal()
            // would not return. An accepted password has already closed it.
            if (d.isVisible())
                QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
        });
        if (accepte) {
            QCOMPARE(r, 1);
            QCOMPARE(refus, QStringLiteral("<aucun>"));
        } else {
            QCOMPARE(refus, QStringLiteral("Mot de passe incorrect"));
            // Result 1 stands for OK and 2 for Cancel.
            QCOMPARE(r, 2);
        }
        QCOMPARE(mode_consultation, consultation_seule);

        // Whatever was typed, nothing is ever stored in clear once the
        // dossier has been opened.
        const QString p = dossier_.colonne(QStringLiteral("RENS_20")).toString();
        const QString c = dossier_.colonne(QStringLiteral("RENS_15")).toString();
        if (accepte) {
            QVERIFY2(est_hache(p), qPrintable(p));
            // When the row stored a hash, `principal` is not the password, so the known clear text
            // is used; when it stored "Secret1", that value is itself the password to verify.
            QVERIFY(verifie_mot_de_passe(principal.startsWith(QLatin1String("pbkdf2$")) ? QStringLiteral("Clé-Principale 1")
                                                                                       : principal,
                                         p));
            // The consultation password is converted too, even when the main one was typed. In the
            // "même" row both texts are equal, yet the two hashes must differ. An empty column
            // stays empty instead of becoming the hash of an empty text.
            if (!consultation.isEmpty()) {
                QVERIFY2(est_hache(c), qPrintable(c));
                QVERIFY(p != c);  // each has its own salt
            } else {
                QVERIFY(c.isEmpty());
            }
        } else {
            // A refused attempt changes nothing.
            QCOMPARE(p, principal);
            QCOMPARE(c, consultation);
        }
    }

    // Opens the same dossier twice: the first time converts the clear text, the second has to
    // accept the same password against the hash and leave the column alone.
    void clear_password_rewritten_then_still_opens()
    {
        QCOMPARE(dossier_.ecrit({{QStringLiteral("RENS_20"), QStringLiteral("ancien mdp")},
                                 {QStringLiteral("RENS_15"), QString()}}),
                 QString());
        {
            // The block destroys the first dialog before the company row is read again for the
            // second opening.
            TPasswordDlg d(Fmain);
            QCOMPARE(execute_modal(d, [&] {
                         tape(d.Password, QStringLiteral("ancien mdp"));
                         QTest::keyClick(d.Password, Qt::Key_Return);  // OK is the default button
                     }),
                     1);
        }
        const QString stocke = dossier_.colonne(QStringLiteral("RENS_20")).toString();
        QVERIFY(est_hache(stocke));
        QVERIFY(!stocke.contains(QLatin1String("ancien mdp")));

        // The next opening checks the hash.
        DataModule1->reinit_societe();
        TPasswordDlg d(Fmain);
        QString refus;
        const int r = execute_modal(d, [&] {
            propose(d, QStringLiteral("ancien"), &refus);
            // "ancien", a mere beginning of the password, is refused first. The right one then
            // shows no box, so `refus` still holds the text of the first attempt when it is
            // checked below.
            propose(d, QStringLiteral("ancien mdp"), &refus);
        });
        QCOMPARE(refus, QStringLiteral("Mot de passe incorrect"));
        QCOMPARE(r, 1);
        // A new hash would carry a new salt and so a different text; equality proves that nothing
        // was rewritten.
        QCOMPARE(dossier_.colonne(QStringLiteral("RENS_20")).toString(), stocke);  // not hashed again
    }

    void wrong_passwords_without_limit_then_right_one()
    {
        QCOMPARE(dossier_.ecrit({{QStringLiteral("RENS_20"), hache_mot_de_passe(QStringLiteral("bon"))},
                                 {QStringLiteral("RENS_15"), QString()}}),
                 QString());
        TPasswordDlg d(Fmain);
        int refus_vus = 0;
        // Combined over all the attempts, so one closing of the dialog is enough to turn it false
        // for good.
        bool ouvert_apres_refus = true;
        const int r = execute_modal(d, [&] {
            // Besides plain wrong texts, the list holds an empty one, a change of case and a
            // trailing blank: the typed text is neither trimmed nor folded before the comparison.
            for (const QString& essai : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(""),
                                         QStringLiteral("BON"), QStringLiteral("bon ")}) {
                QString refus;
                propose(d, essai, &refus);
                // The comparison adds 1 or 0, so the total reaches 5 only if every attempt got
                // exactly this message.
                refus_vus += refus == QLatin1String("Mot de passe incorrect");
                ouvert_apres_refus = ouvert_apres_refus && d.isVisible();
            }
            propose(d, QStringLiteral("bon"), nullptr);
        });
        QCOMPARE(refus_vus, 5);
        QVERIFY(ouvert_apres_refus);
        QCOMPARE(r, 1);
        QVERIFY(!mode_consultation);
    }

    void consultation_flag_reset_by_each_check()
    {
        QCOMPARE(dossier_.ecrit({{QStringLiteral("RENS_20"), hache_mot_de_passe(QStringLiteral("plein"))},
                                 {QStringLiteral("RENS_15"), hache_mot_de_passe(QStringLiteral("lecture"))}}),
                 QString());
        // Set after init() has cleared it, so that the check below sees the dialog lower the flag
        // and not merely leave it alone.
        mode_consultation = true;  // left from the previous dossier
        TPasswordDlg d(Fmain);
        QCOMPARE(execute_modal(d, [&] { propose(d, QStringLiteral("plein"), nullptr); }), 1);
        QVERIFY(!mode_consultation);
    }

    void dialog_layout_and_tiles()
    {
        TPasswordDlg d(Fmain);
        QCOMPARE(d.windowTitle(), QStringLiteral("Mot de passe"));
        QCOMPARE(d.Label1->text(), QStringLiteral("Saisie du mot de passe principal ou consultation :"));
        QCOMPARE(d.Password->echoMode(), QLineEdit::Password);
        QVERIFY(d.OKBtn->isDefault());
        QCOMPARE(d.CancelBtn->text(), QStringLiteral("Annuler"));
        // The tiles are hidden while the dialog exists.
        QVERIFY(Fmain->dxTileControl1Group2->isHidden());
        bool masque_pendant = false;
        const int r = execute_modal(d, [&] {
            masque_pendant = Fmain->dxTileControl1Group1->isHidden();
            tape(d.Password, QStringLiteral("secret"));
            QVERIFY(capture(&d, QStringLiteral("password")));
            // Escape gives the same result as the Cancel button, and the typed text is not
            // checked.
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QCOMPARE(r, 2);
        QVERIFY(masque_pendant);
        // `d` still exists at this point: the groups come back when the dialog closes, without
        // waiting for its destruction.
        QVERIFY(!Fmain->dxTileControl1Group1->isHidden());
        QVERIFY(!Fmain->dxTileControl1Group4->isHidden());
    }

    // ---- work period ----

    void period_defaults_fill_empty_dates_data()
    {
        QTest::addColumn<QVariant>("debut");
        QTest::addColumn<QVariant>("fin");
        QTest::addColumn<QString>("debut_vu");
        QTest::addColumn<QString>("fin_vu");
        // A null value of string type, standing for a date that was never filled in.
        const QVariant vide = QVariant(QMetaType(QMetaType::QString));
        // Each date is completed on its own: a start of 01/03/2024 is kept while the missing end
        // becomes 31 December of the current year.
        QTest::newRow("both empty") << vide << vide << "01/01/" + annee() << "31/12/" + annee();
        QTest::newRow("start kept") << QVariant("2024-03-01") << vide << "01/03/2024" << "31/12/" + annee();
        QTest::newRow("end kept") << vide << QVariant("2023-06-30") << "01/01/" + annee() << "30/06/2023";
        QTest::newRow("both kept") << QVariant("2024-03-01") << QVariant("2025-02-28") << "01/03/2024" << "28/02/2025";
    }

    void period_defaults_fill_empty_dates()
    {
        QFETCH(QVariant, debut);
        QFETCH(QVariant, fin);
        QFETCH(QString, debut_vu);
        QFETCH(QString, fin_vu);
        QCOMPARE(dossier_.ecrit({{QStringLiteral("PER_DEBUT"), debut}, {QStringLiteral("PER_FIN"), fin},
                                 {QStringLiteral("RAISON_SOC"), QStringLiteral("Dupont SA")}}),
                 QString());
        // The constructor completes the missing dates and saves them; the dialog is never run in
        // this test.
        TOKperiode d(Fmain);
        // The defaults are in the file before anything is typed.
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_DEBUT")).toString(),
                 QDate::fromString(debut_vu, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate));
        // The screen shows day/month/year and the file holds ISO dates, so the expected 30/06/2023
        // is converted to 2023-06-30 before comparing.
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_FIN")).toString(),
                 QDate::fromString(fin_vu, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate));
        QCOMPARE(d.cxDBDateEdit1->text(), debut_vu);
        QCOMPARE(d.cxDBDateEdit2->text(), fin_vu);
        QCOMPARE(d.DBEdit1->text(), QStringLiteral("Dupont SA"));
        QVERIFY(d.DBEdit1->isReadOnly());
        // Back in Browse: the defaults were posted, so cancelling the dialog later has no pending
        // edit of theirs to undo.
        QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Browse);
    }

    void period_ok_stores_typed_dates()
    {
        QCOMPARE(dossier_.ecrit({{QStringLiteral("PER_DEBUT"), QStringLiteral("2024-01-01")},
                                 {QStringLiteral("PER_FIN"), QStringLiteral("2024-12-31")}}),
                 QString());
        TOKperiode d(Fmain);
        QCOMPARE(d.windowTitle(), QStringLiteral("TALVANE"));
        QCOMPARE(d.Label1->text(), QStringLiteral("Indiquez la période de travail  du dossier"));
        bool masque_pendant = false;
        const int r = execute_modal(d, [&] {
            masque_pendant = Fmain->dxTileControl1Group3->isHidden();
            // Eight digits without separators are read as day, month, year: 01022024 becomes
            // 01/02/2024. Typing in the second editor takes the focus away from the first, which
            // triggers the completion checked below.
            tape(d.cxDBDateEdit1, QStringLiteral("01022024"));  // completed when the editor is left
            tape(d.cxDBDateEdit2, QStringLiteral("30/11/2024"));
            QCOMPARE(d.cxDBDateEdit1->text(), QStringLiteral("01/02/2024"));
            QVERIFY(capture(&d, QStringLiteral("periode")));
            QTest::mouseClick(d.cxButton2, Qt::LeftButton);
        });
        QCOMPARE(r, 1);
        QVERIFY(masque_pendant);
        QVERIFY(!Fmain->dxTileControl1Group3->isHidden());
        // Read from the dossier, to show that OK posted both dates and not just the editors'
        // display.
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_DEBUT")).toString(), QStringLiteral("2024-02-01"));
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_FIN")).toString(), QStringLiteral("2024-11-30"));
        QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Browse);
    }

    void period_rejects_a_date_that_does_not_exist()
    {
        QCOMPARE(dossier_.ecrit({{QStringLiteral("PER_DEBUT"), QStringLiteral("2024-01-01")},
                                 {QStringLiteral("PER_FIN"), QStringLiteral("2024-12-31")}}),
                 QString());
        TOKperiode d(Fmain);
        const int r = execute_modal(d, [&] {
            // February has no 31st, so the editor cannot turn this text into a date.
            tape(d.cxDBDateEdit2, QStringLiteral("31/02/2024"));
            d.cxDBDateEdit1->setFocus();  // leaving the editor gives the stored date back
            QCOMPARE(d.cxDBDateEdit2->text(), QStringLiteral("31/12/2024"));
            // OK is accepted after that, and the end date it stores is the former one, 2024-12-31.
            QTest::mouseClick(d.cxButton2, Qt::LeftButton);
        });
        QCOMPARE(r, 1);
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_FIN")).toString(), QStringLiteral("2024-12-31"));
    }

    void period_cancel_keeps_stored_dates()
    {
        QCOMPARE(dossier_.ecrit({{QStringLiteral("PER_DEBUT"), QStringLiteral("2024-01-01")},
                                 {QStringLiteral("PER_FIN"), QStringLiteral("2024-12-31")}}),
                 QString());
        TOKperiode d(Fmain);
        const int r = execute_modal(d, [&] {
            // A valid date, so nothing but the cancellation can keep it out of the dossier.
            tape(d.cxDBDateEdit1, QStringLiteral("15/01/2024"));
            QTest::mouseClick(d.cxButton1, Qt::LeftButton);
        });
        QCOMPARE(r, 2);
        // The pending edit is dropped from the shared table as well as from the file; otherwise
        // other windows would read 15/01/2024 until the next reload.
        QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Browse);
        QCOMPARE(dossier_.colonne(QStringLiteral("PER_DEBUT")).toString(), QStringLiteral("2024-01-01"));
        QCOMPARE(DataModule1->UniTable_societe->fieldByName(QStringLiteral("PER_DEBUT")).asDate(), QDate(2024, 1, 1));
    }
};

QTEST_MAIN(TstPassword)
#include "tst_password.moc"
