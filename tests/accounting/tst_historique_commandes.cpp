// The main window's "Docs exportés" and "Consultations" as a user meets them:
// unavailable until a dossier is open, the period (and criteria) dialog,
// then the window it opens on the pages it found; with the consultation
// password only "Consultations" is offered.
#include "PASSWORD.h"
#include "UOKmessage.h"
#include "Ucatalog.h"
#include "Udatamodule1.h"
#include "Uexport_comptable.h"
#include "Uhistorique.h"
#include "Uhistorique2.h"
#include "Umain.h"
#include "Uokchoix_date.h"
#include "Uperiode.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "champs_lies.h"
#include "fenetres_dossier.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Drives the real main window against a small dossier and checks which commands each password
// leaves usable and which pages the history and consultation windows list. Before each test
// function, init refills the dossier with three known pages; the test then builds a main window
// and opens the dossier through ouvre_dossier, whose helper answers the dialogs from a timer.
// Steps given to repond must be installed before the click that opens the dialogs they answer.
// They fill local variables that the test compares once the steps have finished. Global flags and
// window pointers are shared between tests, so init and cleanup reset or check them.
#define OK_(e)                                  \
    do {                                        \
        const QString e_ = (e);                 \
        QVERIFY2(e_.isEmpty(), qPrintable(e_)); \
    } while (0)

namespace {

// Answers the opening's dialogs: the catalogue chooses by itself, the
// password is typed, messages are acknowledged.
struct ouverture : QObject
{
    // Typed as it stands into the password dialog; this is what decides between full access and
    // consultation only.
    QString mot_de_passe;
    QTimer sonde;
    // The dialog already answered, so that later ticks don't press its button again while it is
    // closing. As a QPointer it turns null when the dialog is destroyed, so a new one at the same
    // address is still answered.
    QPointer<QWidget> dernier;

    explicit ouverture(const QString& mdp) : mot_de_passe(mdp)
    {
        // Polling works because a modal dialog runs its own event loop, in which this timer keeps
        // firing while the opening call is blocked.
        connect(&sonde, &QTimer::timeout, this, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == dernier || !m->isVisible())
                return;
            dernier = m;
            if (auto* p = qobject_cast<TPasswordDlg*>(m)) {
                p->Password->setText(mot_de_passe);
                // The press waits for the next pass of the event loop, so this slot has returned
                // before the dialog closes. With p as context, the call is dropped if the dialog
                // dies first.
                QTimer::singleShot(0, p, [p] { press_button(p, QStringLiteral("OKBtn")); });
            } else if (auto* per = qobject_cast<TOKperiode*>(m)) {
                QTimer::singleShot(0, per, [per] { press_button(per, QStringLiteral("cxButton2")); });
            } else if (auto* msg = qobject_cast<TOKmessage*>(m)) {
                QTimer::singleShot(0, msg, [msg] { press_button(msg, QStringLiteral("OK")); });
                // Forgotten at once, because the same message window can be shown again with
                // another text and must be answered each time.
                dernier = nullptr;
            }
        });
        sonde.start(30);
    }
};

} // namespace

class TstHistoriqueCommandes : public QObject
{
    Q_OBJECT
    dossier_sqlite dossier_;

    // The helper must exist before the click, since the dialogs appear during that call. Fmain
    // points to the test's window only for that time, so no pointer to a local window outlives it.
    void ouvre_dossier(TFmain& w, const QString& mdp)
    {
        Fmain = &w;
        ouverture u(mdp);
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dossier_.ouvre(QStringLiteral("Commandes")).isEmpty());
        // The main password is stored hashed and the consultation one as plain text; the tests
        // type "principal" or "consult" to choose the mode.
        OK_(dossier_.ecrit({{QStringLiteral("RENS_20"), hache_mot_de_passe(QStringLiteral("principal"))},
                            {QStringLiteral("RENS_15"), QStringLiteral("consult")},
                            {QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                            {QStringLiteral("RENS_07"), QString()}}));
        QVERIFY(dossier_.execute(QStringLiteral("delete from Batch_numerisation_page")).isEmpty());
        // The first arg(1) fills both %1, giving page 1 and reference FA1; the three-argument call
        // then fills %2 to %4 with name, date and export flag.
        const QString page = QStringLiteral(
            "insert into Batch_numerisation_page (ID_BATCH, Page_BATCH, REF_fournisseur, Nom_fournisseur, "
            "REF_document, Date_document, Total_HT, Total_TVA, Total_TTC, CPTE_HT, CPTE_TTC, autorise_compta, "
            "OK_export_cpta) values (1, %1, '55210055400013', '%2', 'FA%1', '%3', 100, 20, 120, '606', 'F01', 'O', '%4')");
        // The three pages differ so that each filter has something to reject: page 1 is exported
        // in March, page 2 exported in April, page 3 dated in March but not exported.
        OK_(dossier_.execute(page.arg(1).arg(QStringLiteral("ATELIER DUPONT"), QStringLiteral("2024-03-05"),
                                             QStringLiteral("O"))));
        OK_(dossier_.execute(page.arg(2).arg(QStringLiteral("GARAGE MARTIN"), QStringLiteral("2024-04-05"),
                                             QStringLiteral("O"))));
        OK_(dossier_.execute(page.arg(3).arg(QStringLiteral("DUPONT FRERES"), QStringLiteral("2024-03-20"),
                                             QStringLiteral("N"))));
        mode_consultation = false;
        mode_tache_de_fond = false;
        // Created once and kept for the following tests.
        if (!OKmessage)
            OKmessage = new TOKmessage();
    }

    void cleanup()
    {
        // Reset before the comparisons, because a failing QCOMPARE returns at once and would leave
        // the mode set for the next test.
        mode_consultation = false;
        QCOMPARE(Fhistorique, nullptr);
        QCOMPARE(Fhistorique2, nullptr);
    }

    void docs_exportes_et_consultations()
    {
        TFmain w({QStringLiteral("base=Commandes"), QStringLiteral("perd=01/01/2024"), QStringLiteral("perf=31/12/2024")});
        for (QWidget* c : std::initializer_list<QWidget*>{w.dxBarLargeButton7, w.dxTileControl1Item2,
                                                          w.dxBarLargeButton12, w.dxTileControl1Item5})
            QVERIFY(!c->isEnabled());
        ouvre_dossier(w, QStringLiteral("principal"));
        QVERIFY(!mode_consultation);
        for (QWidget* c : std::initializer_list<QWidget*>{w.dxBarLargeButton7, w.dxTileControl1Item2,
                                                          w.dxBarLargeButton12, w.dxTileControl1Item5})
            QVERIFY(c->isEnabled());

        QString titre, invite;
        QStringList listees;
        bool parametres = false;
        // The lambdas write to these locals by reference, so the locals must outlive the steps. A
        // step meeting another kind of window returns without writing, and the comparisons below
        // then fail.
        auto r = repond({{QString(), QString(),
                          [&](QWidget* m) {
                              auto* d = qobject_cast<TOKchoix_date*>(m);
                              if (!d)
                                  return;
                              titre = d->windowTitle();
                              invite = d->Label1->text();
                              tape(d->cxdatedebut, QStringLiteral("01/03/2024"));
                              tape(d->cxdatefin, QStringLiteral("31/03/2024"));
                              clique_plus_tard(d->cxButton2);
                          }},
                         {QString(), QString(), [&](QWidget* m) {
                              auto* f = qobject_cast<TFhistorique*>(m);
                              if (!f)
                                  return;
                              // "Paramêtrages" shows when the settings dialog can be opened.
                              parametres = !f->ToolButton12->isHidden() == bool(TFexport_comptable::ouvre_parametres);
                              for (int i : f->lignes_affichees())
                                  listees << f->DataSourcebatch_page->value(i, QStringLiteral("Nom_fournisseur")).toString();
                              // Closing is deferred so that the step ends before its window goes
                              // away.
                              QTimer::singleShot(0, f, [f] { f->close(); });
                          }}});
        clique(qobject_cast<QAbstractButton*>(w.dxTileControl1Item2));
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(titre, QStringLiteral("Docs exportés"));
        QCOMPARE(invite, QStringLiteral("Indiquez la période à consulter."));
        QVERIFY(parametres);
        // March excludes page 2 by its date, and page 3 is left out although its date fits, as its
        // export flag is N.
        QCOMPARE(listees, QStringList{QStringLiteral("ATELIER DUPONT")});
        QCOMPARE(DataModule1->ID_date_debut, QStringLiteral("01/03/2024"));

        listees.clear();
        bool criteres = false, indexation = false;
        auto r2 = repond({{QString(), QString(),
                           [&](QWidget* m) {
                               auto* d = qobject_cast<TOKchoix_date*>(m);
                               if (!d)
                                   return;
                               criteres = d->Panel2->isVisible() && d->CheckBoxsansdate->isVisible();
                               // Read before the next line unticks the box; with the main password
                               // it starts ticked.
                               indexation = d->CheckBox1->isVisible() && d->CheckBox1->isChecked();
                               d->CheckBox1->setChecked(false);
                               tape(d->cxdatedebut, QStringLiteral("01/01/2024"));
                               tape(d->cxdatefin, QStringLiteral("31/12/2024"));
                               tape(d->cxTextCritere, QStringLiteral("DUPONT"));
                               clique_plus_tard(d->cxButton2);
                           }},
                          {QString(), QString(), [&](QWidget* m) {
                               auto* f = qobject_cast<TFhistorique2*>(m);
                               if (!f)
                                   return;
                               for (int i : f->lignes_affichees())
                                   listees << f->DataSourcebatch_page->value(i, QStringLiteral("Nom_fournisseur")).toString();
                               QTimer::singleShot(0, f, [f] { f->close(); });
                           }}});
        clique(w.dxBarLargeButton12);
        QTRY_VERIFY2(r2->finies(), qPrintable(r2->bilan()));
        QVERIFY2(r2->ok(), qPrintable(r2->bilan()));
        QVERIFY(criteres);
        QVERIFY(indexation);
        QCOMPARE(DataModule1->ID_critere, QStringLiteral("DUPONT"));
        // The whole year lets all three dates through and the criterion drops GARAGE MARTIN.
        // DUPONT FRERES now appears despite its flag N, and the match is found at either end of
        // the name.
        QCOMPARE(listees, (QStringList{QStringLiteral("ATELIER DUPONT"), QStringLiteral("DUPONT FRERES")}));
    }

    void consultation_seule()
    {
        TFmain w({QStringLiteral("base=Commandes"), QStringLiteral("perd=01/01/2024"), QStringLiteral("perf=31/12/2024")});
        ouvre_dossier(w, QStringLiteral("consult"));
        QVERIFY(mode_consultation);
        QVERIFY(w.dxBarLargeButton7->isHidden() && !w.dxBarLargeButton7->isEnabled());
        QVERIFY(w.dxTileControl1Item2->isHidden() && !w.dxTileControl1Item2->isEnabled());
        QVERIFY(w.dxBarLargeButton12->isEnabled());
        QVERIFY(w.dxTileControl1Item5->isEnabled());

        // Starts at the opposite of the expected value, so a step that never reads the box makes
        // the test fail.
        bool coche = true;
        auto r = repond({{QString(), QString(), [&](QWidget* m) {
                              auto* d = qobject_cast<TOKchoix_date*>(m);
                              if (!d)
                                  return;
                              coche = d->CheckBox1->isChecked();
                              // The other button this time: the dialog is left without a search,
                              // so no consultation window may follow.
                              clique_plus_tard(d->cxButton1);
                          }}});
        clique(qobject_cast<QAbstractButton*>(w.dxTileControl1Item5));
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY(!coche);
        // Lets pending events run, so that a window opened late would be seen by the check below.
        QTest::qWait(50);
        QCOMPARE(Fhistorique2, nullptr);
    }
};

// Supplies main with a QApplication, needed for widgets. The .moc include is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstHistoriqueCommandes)
#include "tst_historique_commandes.moc"
