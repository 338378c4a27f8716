// The company form driven as a user would, on a real dossier file: pages
// and buttons, the saved row, the two passwords stored as hashes, the main
// folder, cancelling, database errors, the identifier keys and the links.
#include "PASSWORD.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uformsoc.h"
#include "Umain.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "champs_lies.h"
#include "dataset.h"
#include "fenetres_dossier.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

// Each test opens the form through execute_modal, drives it with simulated keys and clicks in a
// lambda that runs while the form is up, then checks the saved row. execute_modal returns the
// form's result: 1 when OK saved or had nothing to save, 2 when the form was closed otherwise. One
// dossier file serves the whole run, along with the globals Fmain, DataModule1 and
// mode_consultation, so init puts the row back to a known state before each test and each data
// row. A QVERIFY or QCOMPARE that fails inside a lambda leaves the lambda, not the test function,
// so the lines after execute_modal still run.
class TstFormsoc : public QObject
{
    Q_OBJECT
    dossier_sqlite dossier_;
    // Filled by url_ouverte in place of a mail program or browser being started. It is cleared
    // before each test, and once more inside the links test between the buttons and the double
    // click.
    QList<QUrl> urls_;

    // The values are the tab indexes of PageControl1, so their order must match the tabs;
    // pages_on_show checks the titles in this order. The first page is hidden, which makes
    // p_coordonnees, index 1, the page the form opens on.
    enum { p_identifiant, p_coordonnees, p_juridique, p_dossier, p_comptable, p_export };

    // The same button moves forward and saves: from the company page three clicks reach the
    // accounting page and a fourth is OK. There is no wait between the clicks, so a test that
    // depends on the caption or on the button being enabled waits for the timer first.
    static void suivant(TFormsoc& f, int fois = 1)
    {
        for (int i = 0; i < fois; ++i)
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    }

    // Goes to a page by its tab, as the export page is reached.
    static void onglet(TFormsoc& f, int page)
    {
        QTabBar* barre = f.PageControl1->tabBar();
        // A hidden tab has an empty rectangle and can't be clicked this way, so the tests that
        // need the identifier page make it visible and select it by index.
        QTest::mouseClick(barre, Qt::LeftButton, Qt::NoModifier, barre->tabRect(page).center());
    }

    // Asks the window which child holds its focus rather than calling hasFocus, which would also
    // need the window to be the active one. The focus may sit on the editor itself, on a widget
    // inside it, or on a widget whose focus proxy is the editor.
    static bool a_le_focus(QWidget* fenetre, QWidget* editeur)
    {
        QWidget* f = fenetre->focusWidget();
        return f && (f == editeur || editeur->isAncestorOf(f) || f->focusProxy() == editeur);
    }

    // Used before and after a save to show that no folder appeared. QDir sorts by name by default,
    // so two listings of the same content compare equal.
    QStringList contenu_racine() const { return QDir(dossier_.racine()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

public Q_SLOTS:
    // Has to stay a slot with this exact name and signature: QDesktopServices finds it through the
    // meta-object by the string given to setUrlHandler.
    void url_ouverte(const QUrl& url) { urls_ << url; }

private Q_SLOTS:
    void initTestCase()
    {
        // ouvre returns an error text, empty on success. A failure here makes Qt Test skip all the
        // test functions, which need both the file and Fmain.
        const QString erreur = dossier_.ouvre(QStringLiteral("Dupont SA"));
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        Fmain = new TFmain({});
        Fmain->voiemenu(true);
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "url_ouverte");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "url_ouverte");
    }

    void cleanupTestCase()
    {
        // The handlers point to this object, so they are removed before it goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        delete Fmain;
        Fmain = nullptr;
    }

    void init()
    {
        // If database_error_keeps_the_row_in_edit stops halfway, its trigger stays in the file and
        // would refuse the update just below. It therefore goes first, and "if exists" covers the
        // usual case where there is none.
        dossier_.execute(QStringLiteral("drop trigger if exists refuse_societe"));
        // A null value of type string, which is not the same as an empty text.
        const QVariant vide = QVariant(QMetaType(QMetaType::QString));
        // Saves persist from one test to the next, so the columns with expected starting values
        // are rewritten here: Paris for the cancelled edit, no passwords, no main folder, a
        // capital of 1000. ecrit returns an error text, hence the comparison with an empty string.
        QCOMPARE(dossier_.ecrit({{QStringLiteral("RAISON_SOC"), QStringLiteral("Dupont SA")},
                                 {QStringLiteral("ADRESSE_1"), QStringLiteral("1 rue des Lilas")},
                                 {QStringLiteral("VILLE"), QStringLiteral("Paris")},
                                 {QStringLiteral("EMAIL"), vide},
                                 {QStringLiteral("SITE_WEB"), vide},
                                 {QStringLiteral("RENS_02"), vide},
                                 {QStringLiteral("RENS_20"), vide},
                                 {QStringLiteral("RENS_15"), vide},
                                 {QStringLiteral("option07"), 0},
                                 {QStringLiteral("option08"), 0},
                                 {QStringLiteral("CAPITAL"), 1000.0}}),
                 QString());
        // A save sets this to the company name, and ok_without_editing_writes_nothing gives it
        // another value on purpose.
        DataModule1->nom_dossier = QStringLiteral("Dupont SA");
        urls_.clear();
    }

    void pages_on_show()
    {
        TFormsoc f(Fmain);
        // The checks down to the tab titles run before the form is shown, so they cover what the
        // constructor alone sets up, including the menu tiles it hides. The tiles must be visible
        // again once the form has closed.
        QVERIFY(!f.creation);
        QCOMPARE(f.windowTitle(), QStringLiteral("Paramétrage dossier "));
        QCOMPARE(f.cxchemin->text(), DataModule1->chemin_dossiers);
        QCOMPARE(f.port_serveur->value(), 3307);
        QVERIFY(Fmain->dxTileControl1Group1->isHidden());
        const QStringList titres{QStringLiteral("Identifiant dossier"), QStringLiteral("Coordonnées de l'entreprise"),
                                 QStringLiteral("Renseignements juridiques"), QStringLiteral("Paramêtres dossier"),
                                 QStringLiteral("Paramêtres comptable"), QStringLiteral("Paramêtres export")};
        for (int i = 0; i < titres.size(); ++i)
            QCOMPARE(f.PageControl1->tabText(i), titres[i]);

        const int r = execute_modal(f, [&] {
            QVERIFY(!f.PageControl1->isTabVisible(p_identifiant));
            QCOMPARE(f.PageControl1->currentIndex(), int(p_coordonnees));
            QVERIFY(a_le_focus(&f, f.RAISON_SOC));
            QCOMPARE(f.RAISON_SOC->text(), QStringLiteral("Dupont SA"));
            QCOMPARE(f.option07->itemIndex(), 0);
            // The 1000.0 written by init is shown with grouped thousands, a decimal comma, two
            // decimals and a trailing blank. The comparison is exact, blanks included.
            QCOMPARE(f.CAPITAL->text(), QStringLiteral("1 000,00 "));
            QVERIFY(f.RENS_20->text().isEmpty());  // passwords are never shown
            QCOMPARE(f.RENS_20->echoMode(), QLineEdit::Password);
            QCOMPARE(f.RENS_15->echoMode(), QLineEdit::Password);
            // The hidden identifier page has no capture, so the names start at the company page:
            // page 1 takes entry 0 and page 5 takes entry 4. A new page needs an entry at the same
            // rank.
            const char* noms[] = {"formsoc_coordonnees", "formsoc_juridique", "formsoc_dossier", "formsoc_comptable",
                                  "formsoc_export"};
            for (int p = p_coordonnees; p <= p_export; ++p) {
                f.PageControl1->setCurrentIndex(p);
                QTest::qWait(350);  // the buttons follow the page
                QVERIFY(capture(&f, QString::fromLatin1(noms[p - p_coordonnees])));
            }
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        QCOMPARE(r, 2);
        QVERIFY(!Fmain->dxTileControl1Group1->isHidden());
        QVERIFY(!Fmain->dxTileControl1Group2->isHidden());
    }

    // The rows fix two rules. The caption turns to OK from the accounting page on, and a missing
    // name disables the button only there, so "dossier page, no name" still moves forward. A name
    // made of three blanks counts as missing.
    void buttons_follow_the_page_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("raison");
        QTest::addColumn<bool>("precedent");
        QTest::addColumn<QString>("legende");
        QTest::addColumn<bool>("actif");
        QTest::newRow("company page") << int(p_coordonnees) << "Dupont SA" << false << "Suivant" << true;
        QTest::newRow("company page, no name") << int(p_coordonnees) << "" << false << "Suivant" << true;
        QTest::newRow("legal page") << int(p_juridique) << "Dupont SA" << true << "Suivant" << true;
        QTest::newRow("dossier page, no name") << int(p_dossier) << "" << true << "Suivant" << true;
        QTest::newRow("accounting page") << int(p_comptable) << "Dupont SA" << true << "OK" << true;
        QTest::newRow("accounting page, no name") << int(p_comptable) << "" << true << "OK" << false;
        QTest::newRow("accounting page, blank name") << int(p_comptable) << "   " << true << "OK" << false;
        QTest::newRow("export page") << int(p_export) << "Dupont SA" << true << "OK" << true;
        QTest::newRow("export page, no name") << int(p_export) << "" << true << "OK" << false;
    }

    void buttons_follow_the_page()
    {
        QFETCH(int, page);
        QFETCH(QString, raison);
        QFETCH(bool, precedent);
        QFETCH(QString, legende);
        QFETCH(bool, actif);
        TFormsoc f(Fmain);
        execute_modal(f, [&] {
            // Typed first, while the company page that holds the editor is still the one on
            // display.
            tape(f.RAISON_SOC, raison);
            onglet(f, page);
            QCOMPARE(f.PageControl1->currentIndex(), page);
            // The timer brings the buttons up to date.
            QTRY_COMPARE_WITH_TIMEOUT(f.BitBtn1->text(), legende, 1000);
            QTRY_COMPARE_WITH_TIMEOUT(f.BitBtn1->isEnabled(), actif, 1000);
            QTRY_COMPARE_WITH_TIMEOUT(f.BitBtn6->isEnabled(), precedent, 1000);
            QTest::keyClick(&f, Qt::Key_Escape);
        });
    }

    // Walks forward twice, then back twice, checking that each arrival puts the focus on the
    // expected editor of the page.
    void previous_and_focus_of_each_page()
    {
        TFormsoc f(Fmain);
        const int r = execute_modal(f, [&] {
            suivant(f);
            QCOMPARE(f.PageControl1->currentIndex(), int(p_juridique));
            QVERIFY(a_le_focus(&f, f.FORME_JUR));
            suivant(f);
            QCOMPARE(f.PageControl1->currentIndex(), int(p_dossier));
            QVERIFY(a_le_focus(&f, f.RENS_02));
            // The previous button is disabled on the company page and only the timer enables it
            // again. A click sent too early would be ignored by the disabled button, and the two
            // clicks below would not bring the form back to the first visible page.
            QTRY_VERIFY_WITH_TIMEOUT(f.BitBtn6->isEnabled(), 1000);
            QTest::mouseClick(f.BitBtn6, Qt::LeftButton);
            QTest::mouseClick(f.BitBtn6, Qt::LeftButton);
            QCOMPARE(f.PageControl1->currentIndex(), int(p_coordonnees));
            QVERIFY(a_le_focus(&f, f.RAISON_SOC));
            f.BitBtn6Click();  // even before the timer disables it: never the hidden page
            QCOMPARE(f.PageControl1->currentIndex(), int(p_coordonnees));
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        QCOMPARE(r, 2);
    }

    void saves_the_row_page_by_page()
    {
        // None of the folders below the root exists yet, so the save has to create the whole path.
        const QString scans = dossier_.racine() + QStringLiteral("/scans/Martin/2024");
        TFormsoc f(Fmain);
        // The constructor leaves this false, so the test sets it by hand before the form is shown.
        f.creation = true;
        const int r = execute_modal(f, [&] {
            tape(f.RAISON_SOC, QStringLiteral("Martin & Fils"));
            tape(f.ADRESSE_2, QStringLiteral("Bâtiment B"));
            tape(f.VILLE, QStringLiteral("Lyon"));
            tape(f.EMAIL, QStringLiteral("compta@martin.fr"));
            // The second choice of each group, index 1, which is also the number expected in the
            // column.
            clique_radio(f.option07->items().at(1));
            clique_radio(f.option08->items().at(1));
            suivant(f);

            tape(f.FORME_JUR, QStringLiteral("EURL"));
            // Typed with a decimal comma and expected back as the number 12500.5.
            tape(f.CAPITAL, QStringLiteral("12500,5"));
            tape(f.SIRET, QStringLiteral("73282932000074"));
            tape(f.SIREN, QStringLiteral("732829320"));
            suivant(f);

            tape(f.RENS_02, scans);
            // RENS_20 is the main password and RENS_15 the consultation one. The two must differ
            // for the end of this test to tell the two kinds of access apart.
            tape(f.RENS_20, QStringLiteral("Principal!"));
            tape(f.RENS_15, QStringLiteral("Lecture"));
            suivant(f);

            tape(f.CPTE_TVA_ACH, QStringLiteral("4456600000"));
            tape(f.CODE_JO, QStringLiteral("ACHATS7"));  // 6 characters at most
            tape(f.TX_TVA_01, QStringLiteral("20"));
            tape(f.RENS_17, QStringLiteral("f401"));
            tape(f.RENS_19, QStringLiteral("dupont1"));  // upper case, 5 at most
            onglet(f, p_export);  // the forward button here would already save

            QCOMPARE(f.RENS_17_export->text(), QStringLiteral("F401"));  // the same column
            // One date is typed without separators and the other with them. Both must end up in
            // the row as year-month-day, 2024-01-01 and 2024-12-31.
            tape(f.DEBUT_EXER, QStringLiteral("01012024"));
            tape(f.FIN_EXER, QStringLiteral("31/12/2024"));
            tape(f.option09, QStringLiteral("2024"));
            tape(f.RENS_18_export, QStringLiteral("c411"));
            tape(f.RENS_16, QStringLiteral("abc"));  // upper case, 2 at most
            // The page was reached by its tab, so the button may still carry the state of the page
            // before. The click waits until the timer has made it an enabled OK.
            QTRY_VERIFY_WITH_TIMEOUT(f.BitBtn1->isEnabled() && f.BitBtn1->text() == QLatin1String("OK"), 1000);
            suivant(f);
        });
        QCOMPARE(r, 1);

        // Read through dossier_ rather than through the form's dataset, so the comparisons bear on
        // what was written.
        const QVariantMap l = dossier_.ligne();
        QCOMPARE(l.value("RAISON_SOC").toString(), QStringLiteral("Martin & Fils"));
        // Not typed in this test: the value from init must survive the save of the other columns.
        QCOMPARE(l.value("ADRESSE_1").toString(), QStringLiteral("1 rue des Lilas"));
        QCOMPARE(l.value("ADRESSE_2").toString(), QStringLiteral("Bâtiment B"));
        QCOMPARE(l.value("VILLE").toString(), QStringLiteral("Lyon"));
        QCOMPARE(l.value("EMAIL").toString(), QStringLiteral("compta@martin.fr"));
        QCOMPARE(l.value("option07").toInt(), 1);
        QCOMPARE(l.value("option08").toInt(), 1);
        QCOMPARE(l.value("FORME_JUR").toString(), QStringLiteral("EURL"));
        QCOMPARE(l.value("CAPITAL").toDouble(), 12500.5);
        QCOMPARE(l.value("SIRET").toString(), QStringLiteral("73282932000074"));
        QCOMPARE(l.value("SIREN").toString(), QStringLiteral("732829320"));
        QCOMPARE(l.value("RENS_02").toString(), scans);
        QCOMPARE(l.value("CPTE_TVA_ACH").toString(), QStringLiteral("4456600000"));
        QCOMPARE(l.value("CODE_JO").toString(), QStringLiteral("ACHATS"));
        QCOMPARE(l.value("TX_TVA_01").toDouble(), 20.0);
        QCOMPARE(l.value("RENS_17").toString(), QStringLiteral("F401"));
        QCOMPARE(l.value("RENS_18").toString(), QStringLiteral("C411"));
        // Both rules apply to "dupont1": it is raised to DUPONT1, then limited to five characters.
        QCOMPARE(l.value("RENS_19").toString(), QStringLiteral("DUPON"));
        QCOMPARE(l.value("DEBUT_EXER").toString(), QStringLiteral("2024-01-01"));
        QCOMPARE(l.value("FIN_EXER").toString(), QStringLiteral("2024-12-31"));
        QCOMPARE(l.value("option09").toInt(), 2024);
        QCOMPARE(l.value("RENS_16").toString(), QStringLiteral("AB"));

        // The passwords are stored as hashes, never as typed.
        const QString p = l.value("RENS_20").toString();
        const QString c = l.value("RENS_15").toString();
        QVERIFY2(est_hache(p) && est_hache(c), qPrintable(p + QLatin1Char(' ') + c));
        QVERIFY(!p.contains(QLatin1String("Principal")) && !c.contains(QLatin1String("Lecture")));
        QVERIFY(verifie_mot_de_passe(QStringLiteral("Principal!"), p));
        QVERIFY(verifie_mot_de_passe(QStringLiteral("Lecture"), c));

        QVERIFY(QFileInfo(scans).isDir());  // with its missing parents
        QCOMPARE(DataModule1->nom_dossier, QStringLiteral("Martin & Fils"));
        // The save must leave the dataset open with no edit pending.
        QVERIFY(DataModule1->UniTable_societe->active());
        QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Browse);
        QVERIFY(!Fmain->dxTileControl1Group4->isHidden());

        // The stored hashes open the dossier, each with its access.
        for (const auto& [saisi, consultation] : {std::pair{QStringLiteral("Principal!"), false},
                                                  std::pair{QStringLiteral("Lecture"), true}}) {
            // A new password dialog for each password, given what the form stored. It accepts both
            // with result 1 and sets the global mode_consultation: false for the main password,
            // true for the other.
            TPasswordDlg d(Fmain);
            QCOMPARE(execute_modal(d, [&] {
                         tape(d.Password, saisi);
                         QTest::mouseClick(d.OKBtn, Qt::LeftButton);
                     }),
                     1);
            QCOMPARE(mode_consultation, consultation);
        }
        // The last pass left it true, and the global would carry over into the tests that follow.
        mode_consultation = false;
    }

    // Each row gives the two stored values before, what is typed, and what must be stored after.
    // As the editors never show a stored password, an empty editor can mean "untouched" or
    // "removed", and these rows settle which.
    void passwords_stored_as_hashes_data()
    {
        QTest::addColumn<QVariant>("principal_avant");
        QTest::addColumn<QVariant>("consultation_avant");
        QTest::addColumn<QStringList>("saisie_principal");  // texts typed in turn; none: untouched
        QTest::addColumn<QStringList>("saisie_consultation");
        QTest::addColumn<QString>("principal_apres");  // "=": unchanged, "": empty, else the password
        QTest::addColumn<QString>("consultation_apres");

        const QVariant nul = QVariant(QMetaType(QMetaType::QString));
        // A value as an earlier save would have left it. No row needs its plain text: those that
        // start from it expect it unchanged, emptied or replaced.
        const QVariant h = hache_mot_de_passe(QStringLiteral("existant"));
        QTest::newRow("new main password") << nul << nul << QStringList{"Abc1"} << QStringList{} << "Abc1" << "";
        QTest::newRow("both typed") << nul << nul << QStringList{"Abc1"} << QStringList{"vue"} << "Abc1" << "vue";
        // Typing "a" and then emptying the editor counts as a change and removes the password.
        // Emptying an editor that was already empty, as in a later row, does not, and the hash
        // stays.
        QTest::newRow("typed then emptied removes it") << h << nul << QStringList{"a", ""} << QStringList{} << "" << "";
        QTest::newRow("consultation typed then emptied") << h << h << QStringList{} << QStringList{"x", ""} << "="
                                                         << "";
        QTest::newRow("emptying an empty editor is no change") << h << h << QStringList{} << QStringList{""} << "="
                                                               << "=";
        QTest::newRow("untouched keeps the hash") << h << h << QStringList{} << QStringList{} << "=" << "=";
        QTest::newRow("new consultation keeps main") << h << nul << QStringList{} << QStringList{"consult"} << "="
                                                     << "consult";
        QTest::newRow("changed main password") << h << nul << QStringList{"nouveau"} << QStringList{} << "nouveau" << "";
        // Nothing is typed in the password editors here, yet saving the edited row replaces both
        // clear texts by their hashes. A value made only of blanks is left as it is, which the
        // next row checks.
        QTest::newRow("clear legacy values rewritten") << QVariant("vieux") << QVariant("lect") << QStringList{}
                                                       << QStringList{} << "vieux" << "lect";
        QTest::newRow("blank legacy value kept") << QVariant("  ") << nul << QStringList{} << QStringList{} << "="
                                                 << "";
    }

    void passwords_stored_as_hashes()
    {
        QFETCH(QVariant, principal_avant);
        QFETCH(QVariant, consultation_avant);
        QFETCH(QStringList, saisie_principal);
        QFETCH(QStringList, saisie_consultation);
        QFETCH(QString, principal_apres);
        QFETCH(QString, consultation_apres);
        QCOMPARE(dossier_.ecrit({{QStringLiteral("RENS_20"), principal_avant},
                                 {QStringLiteral("RENS_15"), consultation_avant}}),
                 QString());

        TFormsoc f(Fmain);
        const int r = execute_modal(f, [&] {
            // Without a change to the row, OK writes nothing, and the rows about untouched or
            // clear values would prove nothing; see ok_without_editing_writes_nothing.
            tape(f.VILLE, QStringLiteral("Lille"));  // the row is being edited in every case
            suivant(f, 2);
            // tape replaces the whole text, so the list {"a", ""} leaves the editor empty but
            // changed, while an empty list leaves it untouched.
            for (const QString& t : saisie_principal)
                tape(f.RENS_20, t);
            for (const QString& t : saisie_consultation)
                tape(f.RENS_15, t);
            suivant(f);
            QCOMPARE(f.PageControl1->currentIndex(), int(p_comptable));
            suivant(f);  // OK on the accounting page saves
        });
        QCOMPARE(r, 1);
        QCOMPARE(dossier_.colonne(QStringLiteral("VILLE")).toString(), QStringLiteral("Lille"));

        // Returns an empty text when the column is as expected, otherwise what is wrong with it,
        // so that the caller's QVERIFY2 can name the column. "=" is tested first, since it stands
        // for the old value and is not itself a password.
        const auto verifie = [](const QString& colonne, const QString& attendu, const QVariant& avant,
                                const QString& stocke) {
            if (attendu == QLatin1String("="))
                return stocke == avant.toString() ? QString() : colonne + QStringLiteral(" changé : ") + stocke;
            if (attendu.isEmpty())
                return stocke.isEmpty() ? QString() : colonne + QStringLiteral(" non vide : ") + stocke;
            // The form of the value is checked before the password: a text stored as typed is
            // reported as not being a hash.
            if (!est_hache(stocke) || stocke == attendu)
                return colonne + QStringLiteral(" pas un hachage : ") + stocke;
            return verifie_mot_de_passe(attendu, stocke) ? QString() : colonne + QStringLiteral(" ne vérifie pas");
        };
        const QString e1 = verifie(QStringLiteral("RENS_20"), principal_apres, principal_avant,
                                   dossier_.colonne(QStringLiteral("RENS_20")).toString());
        QVERIFY2(e1.isEmpty(), qPrintable(e1));
        const QString e2 = verifie(QStringLiteral("RENS_15"), consultation_apres, consultation_avant,
                                   dossier_.colonne(QStringLiteral("RENS_15")).toString());
        QVERIFY2(e2.isEmpty(), qPrintable(e2));
    }

    void ok_without_editing_writes_nothing()
    {
        // Three things would show a save that should not happen: this missing folder, the clear
        // password stored with it, and a dossier name that differs from the company name. Each
        // would be changed by a save of an edited row.
        const QString absent = dossier_.racine() + QStringLiteral("/jamais/cree");
        QCOMPARE(dossier_.ecrit({{QStringLiteral("RENS_02"), absent}, {QStringLiteral("RENS_20"), QStringLiteral("clair")}}),
                 QString());
        const QVariantMap avant = dossier_.ligne();
        DataModule1->nom_dossier = QStringLiteral("autre nom");
        TFormsoc f(Fmain);
        const int r = execute_modal(f, [&] {
            suivant(f, 3);
            QTRY_VERIFY_WITH_TIMEOUT(f.BitBtn1->text() == QLatin1String("OK"), 1000);
            suivant(f);
        });
        // The form still closes with OK's result although there was nothing to write.
        QCOMPARE(r, 1);
        const QVariantMap apres = dossier_.ligne();
        // Every column of the row read before is compared, and a difference is reported with its
        // name and both values.
        for (auto it = avant.cbegin(); it != avant.cend(); ++it)
            QVERIFY2(apres.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" : ") + it.value().toString() + QStringLiteral(" -> ")
                                + apres.value(it.key()).toString()));
        QVERIFY(!QFileInfo::exists(absent));
        QCOMPARE(DataModule1->nom_dossier, QStringLiteral("autre nom"));
        QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Browse);
    }

    void empty_main_folder_creates_none()
    {
        // The main folder is empty in the row init wrote, and VILLE is edited so that OK does
        // save. The listing then shows that an empty path created nothing.
        const QStringList avant = contenu_racine();
        TFormsoc f(Fmain);
        const int r = execute_modal(f, [&] {
            tape(f.VILLE, QStringLiteral("Nantes"));
            onglet(f, p_export);
            QTRY_VERIFY_WITH_TIMEOUT(f.BitBtn1->text() == QLatin1String("OK"), 1000);
            suivant(f);  // OK on the export page
        });
        QCOMPARE(r, 1);
        QCOMPARE(dossier_.colonne(QStringLiteral("VILLE")).toString(), QStringLiteral("Nantes"));
        QVERIFY(dossier_.colonne(QStringLiteral("RENS_02")).toString().isEmpty());
        QCOMPARE(contenu_racine(), avant);
    }

    void main_folder_that_cannot_be_made_keeps_the_form_open()
    {
        // No folder can be made below an ordinary file, so the failure does not depend on the
        // rights of the user running the tests.
        QFile bloque(dossier_.racine() + QStringLiteral("/fichier"));
        QVERIFY(bloque.open(QIODevice::WriteOnly));
        bloque.close();
        TFormsoc f(Fmain);
        // Declared outside the lambda because it is read after the form has closed.
        message_vu m;
        const int r = execute_modal(f, [&] {
            suivant(f, 2);
            tape(f.RENS_02, bloque.fileName() + QStringLiteral("/scans"));  // under a file
            // Moving on from the dossier page does not create the folder. The attempt comes with
            // the next click, which is OK on the accounting page.
            suivant(f);
            // Set up before the click: the message opens inside the click handler, which does not
            // return until it has been answered.
            m = attend_message();
            suivant(f);
            QVERIFY(f.isVisible());
            // The failed save brings back the page with the folder and leaves the edit pending, so
            // the path can be corrected. Once it is emptied, two clicks move to the accounting
            // page and save.
            QCOMPARE(f.PageControl1->currentIndex(), int(p_dossier));
            QVERIFY(a_le_focus(&f, f.RENS_02));
            QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Edit);
            tape(f.RENS_02, QString());
            suivant(f, 2);
        });
        QVERIFY2(m.vu(), qPrintable(m.reponse->error));
        // Only the start of the message is compared, up to the line break.
        QVERIFY2(m.texte->startsWith(QStringLiteral("Création du répertoire impossible :\r")), qPrintable(*m.texte));
        QCOMPARE(r, 1);
        QVERIFY(dossier_.colonne(QStringLiteral("RENS_02")).toString().isEmpty());
    }

    void company_name_required()
    {
        TFormsoc f(Fmain);
        message_vu m;
        const int r = execute_modal(f, [&] {
            // With the timer running, an empty name would disable OK, as buttons_follow_the_page
            // checks, and the click would not reach the test made at saving.
            f.Timer1->stop();  // the user is quicker than the timer
            tape(f.RAISON_SOC, QString());
            // An empty name does not stop the user from changing pages; it is refused at OK, which
            // returns to the company page.
            suivant(f, 3);
            QCOMPARE(f.PageControl1->currentIndex(), int(p_comptable));
            m = attend_message();
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
            QVERIFY(f.isVisible());
            QCOMPARE(f.PageControl1->currentIndex(), int(p_coordonnees));
            QVERIFY(a_le_focus(&f, f.RAISON_SOC));
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        QVERIFY2(m.vu(), qPrintable(m.reponse->error));
        QCOMPARE(*m.texte, QStringLiteral("Raison sociale obligatoire"));
        QCOMPARE(r, 2);
        QCOMPARE(dossier_.colonne(QStringLiteral("RAISON_SOC")).toString(), QStringLiteral("Dupont SA"));
    }

    void closing_without_ok_drops_the_edits()
    {
        TFormsoc f(Fmain);
        const int r = execute_modal(f, [&] {
            tape(f.VILLE, QStringLiteral("Marseille"));
            suivant(f, 2);
            tape(f.RENS_20, QStringLiteral("jamais"));
            f.close();  // the title bar's close button
        });
        QCOMPARE(r, 2);
        // The edit must be gone from the dataset's state, from the value it holds in memory and
        // from the file. The typed password must not be stored either.
        QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Browse);
        QCOMPARE(DataModule1->UniTable_societe->fieldByName(QStringLiteral("VILLE")).asString(), QStringLiteral("Paris"));
        QCOMPARE(dossier_.colonne(QStringLiteral("VILLE")).toString(), QStringLiteral("Paris"));
        QVERIFY(dossier_.colonne(QStringLiteral("RENS_20")).toString().isEmpty());
        QVERIFY(!Fmain->dxTileControl1Group3->isHidden());
    }

    void database_error_keeps_the_row_in_edit()
    {
        // The trigger makes each update of the table fail with this text, while reading still
        // works, so the form opens as usual and fails only when it saves.
        QCOMPARE(dossier_.execute(QStringLiteral("create trigger refuse_societe before update on identification_societe "
                                                 "begin select raise(abort, 'modification refusée'); end")),
                 QString());
        TFormsoc f(Fmain);
        message_vu m;
        const int r = execute_modal(f, [&] {
            tape(f.VILLE, QStringLiteral("Brest"));
            suivant(f, 3);
            m = attend_message();
            suivant(f);
            QVERIFY(f.isVisible());
            QCOMPARE(DataModule1->UniTable_societe->state(), DatasetState::Edit);
            QCOMPARE(f.VILLE->text(), QStringLiteral("Brest"));
            // Dropped while the form is still open: the second OK must then save the same pending
            // edit, with nothing typed again.
            QCOMPARE(dossier_.execute(QStringLiteral("drop trigger refuse_societe")), QString());
            suivant(f);
        });
        QVERIFY2(m.vu(), qPrintable(m.reponse->error));
        // Looked for anywhere in the message, since other text may surround the one from the
        // trigger.
        QVERIFY2(m.texte->contains(QStringLiteral("modification refusée")), qPrintable(*m.texte));
        QCOMPARE(r, 1);
        QCOMPARE(dossier_.colonne(QStringLiteral("VILLE")).toString(), QStringLiteral("Brest"));
    }

    void identifier_keys_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("vu");
        QTest::newRow("é gives E") << "é" << "E";
        // These two letters are neither folded nor raised, unlike é, which gives E, and the
        // letters of the "accents folded" row.
        QTest::newRow("ë kept") << "ë" << "ë";
        QTest::newRow("ù kept") << "ù" << "ù";
        QTest::newRow("hyphen refused") << "-" << "";
        QTest::newRow("full stop refused") << "." << "";
        QTest::newRow("lower case raised") << "dupont sa" << "DUPONT SA";
        QTest::newRow("accents folded") << "àâîôèê" << "AAIOEE";
        QTest::newRow("refused signs") << "a!#'()*+,-./;?[]^{}~b" << "AB";
        QTest::newRow("digits, blank and underscore kept") << "sci 2024_a" << "SCI 2024_A";
    }

    void identifier_keys()
    {
        // This local name hides the helper of the same name, which is why the call below is
        // written ::tape.
        QFETCH(QString, tape);
        QFETCH(QString, vu);
        TFormsoc f(Fmain);
        execute_modal(f, [&] {
            // The page is never shown to the user; it is brought up here.
            f.PageControl1->setTabVisible(p_identifiant, true);
            f.PageControl1->setCurrentIndex(p_identifiant);
            ::tape(f.nomdos, tape);
            QCOMPARE(f.nomdos->text(), vu);
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        // The static function, given the whole text at once, must agree with what the editor shows
        // after the typing.
        QCOMPARE(TFormsoc::identifiant_saisi(tape), vu);
    }

    void links_open_mail_and_site_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QList<QUrl>>("ouvertes");
        QTest::newRow("both") << "compta@dupont.fr" << "www.dupont.fr"
                              << QList<QUrl>{QUrl("mailto:compta@dupont.fr"), QUrl("http://www.dupont.fr")};
        // The actions are still clicked on the empty editors and must be found; what is checked is
        // that no link is opened.
        QTest::newRow("empty editors open nothing") << "" << "" << QList<QUrl>{};
    }

    void links_open_mail_and_site()
    {
        QFETCH(QString, email);
        QFETCH(QString, site);
        QFETCH(QList<QUrl>, ouvertes);
        TFormsoc f(Fmain);
        execute_modal(f, [&] {
            tape(f.EMAIL, email);
            tape(f.SITE_WEB, site);
            QVERIFY(clique_action(f.EMAIL, f.EMAIL_lien));
            QVERIFY(clique_action(f.SITE_WEB, f.SITE_WEB_lien));
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        QCOMPARE(urls_, ouvertes);

        // A double click on the editor opens the link too.
        urls_.clear();
        TFormsoc g(Fmain);
        execute_modal(g, [&] {
            tape(g.EMAIL, email);
            QTest::mouseDClick(g.EMAIL, Qt::LeftButton);
            QTest::keyClick(&g, Qt::Key_Escape);
        });
        // Only the mail editor was double-clicked, so just the first expected link remains, or
        // none in the row with empty editors.
        QCOMPARE(urls_, ouvertes.mid(0, ouvertes.isEmpty() ? 0 : 1));
    }

    void folder_chooser_fills_the_folder()
    {
        const QString choisi = dossier_.racine() + QStringLiteral("/destination");
        QVERIFY(QDir().mkpath(choisi));
        TFormsoc f(Fmain);
        // Still null if a check in the lambda fails before the dialog is prepared, so the test
        // after the form looks at the pointer before using it.
        std::shared_ptr<ModalReply> reponse;
        const int r = execute_modal(f, [&] {
            suivant(f, 2);
            QAction* choix = f.RENS_04->findChild<QAction*>(QStringLiteral("RENS_04_choix"));
            QVERIFY(choix);
            // Prepared before the click, as the dialog blocks until it is closed. The folder is
            // set on the dialog before its Choose button is pressed.
            reponse = answer_modal(QStringLiteral("Choose"), 0, [&](QWidget* w) {
                if (auto* d = qobject_cast<QFileDialog*>(w))
                    d->setDirectory(choisi);
            });
            QVERIFY(clique_action(f.RENS_04, choix));
            QCOMPARE(f.RENS_04->text(), choisi);
            suivant(f, 2);
        });
        QVERIFY2(reponse && reponse->pressed, reponse ? qPrintable(reponse->error) : "");
        QCOMPARE(r, 1);
        QCOMPARE(dossier_.colonne(QStringLiteral("RENS_04")).toString(), choisi);
    }

    void server_test_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("nothing listens") << false;
        QTest::newRow("test server") << true;
    }

    void server_test()
    {
        QFETCH(bool, serveur);
        // These values serve the row without a server: port 1 of the local machine, where no
        // database is expected to answer. The other row replaces them from the environment.
        QString hote = QStringLiteral("127.0.0.1");
        int port = 1;
        QString utilisateur, mot_de_passe;
        if (serveur) {
            hote = qEnvironmentVariable("TALVANE_TEST_MYSQL_HOST");
            if (hote.isEmpty()) {
                // A missing server fails the test under CI, so that the connected case can't go
                // unnoticed there. Elsewhere the row is skipped.
                if (qgetenv("CI") == "true")
                    QFAIL("MariaDB requis sous CI : TALVANE_TEST_MYSQL_HOST n'est pas défini");
                QSKIP("MariaDB absent : TALVANE_TEST_MYSQL_HOST n'est pas défini (scripts/test.sh démarre un serveur)");
            }
            port = qEnvironmentVariableIntValue("TALVANE_TEST_MYSQL_PORT");
            utilisateur = qEnvironmentVariable("TALVANE_TEST_MYSQL_USER");
            mot_de_passe = qEnvironmentVariable("TALVANE_TEST_MYSQL_PASSWORD");
        }
        TFormsoc f(Fmain);
        message_vu m;
        execute_modal(f, [&] {
            // The server fields are on the identifier page, which the form keeps hidden, so the
            // page is brought up first for the typing and the click.
            f.PageControl1->setTabVisible(p_identifiant, true);
            f.PageControl1->setCurrentIndex(p_identifiant);
            tape(f.adresse_serveur, hote);
            f.port_serveur->setValue(port);
            tape(f.utilisateur_serveur, utilisateur);
            tape(f.mdp_serveur, mot_de_passe);
            m = attend_message();
            QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        QVERIFY2(m.vu(), qPrintable(m.reponse->error));
        QCOMPARE(*m.texte, serveur ? QStringLiteral("Serveur ") + hote + QStringLiteral(" connecté.")
                                   : QStringLiteral("Connection impossible avec ces paramêtres."));
        // The connection is never left open by the test.
        QVERIFY(!QSqlDatabase::database(TDataModule1::UniConnectionserveur, false).isOpen());
    }
};

// Provides main with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TstFormsoc)
#include "tst_formsoc.moc"
