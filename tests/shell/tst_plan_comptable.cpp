// The chart-of-accounts editor driven as a user drives it, in the
// stand-alone window, on a dossier file and on a server dossier (MariaDB):
// typing a new account (class rule, completion to 10 characters, an existing
// account, a code too long), the rules of a saved row (account required,
// customer and supplier warnings, accelerator held by another account), the
// calculated columns, the filters and the search, delete and copy, the
// account-creation protocol of the account search, and the import buttons.
#include "UOKplan_comptable.h"
#include "Udatamodule1.h"
#include "Uokcherche2.h"
#include "Utools.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "grille_saisie.h"
#include "modele_saisie.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace pages_test;

namespace {

// The chart as stored: "Compte|Libelle|Accelerateur" in code order.
QStringList plan_stocke(Dossier& d)
{
    // Reads the table through the dossier's own connection instead of the grid, so a check on this
    // list proves what was really stored. A row without accelerator ends with a bare bar, and
    // since QStringList::contains compares whole entries, "4010000000|FOURNISSEURS|" matches only
    // while that account has no accelerator.
    QStringList l;
    QSqlQuery q(d.db());
    // The fixed order lets two readings be compared entry by entry, as compte_refuse does before
    // and after its refusals.
    q.exec(QStringLiteral("select Compte, Libelle, Accelerateur from Plan_comptable2014 order by Compte"));
    while (q.next())
        l << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                 + q.value(2).toString();
    return l;
}

QString cellule(QTableView* g, int ligne, const QString& champ)
{
    return g->model()->index(ligne, colonne(g, champ)).data().toString();
}

// What the grid shows in one column, top to bottom.
QStringList colonne_vue(QTableView* g, const QString& champ)
{
    // The position in the list is the grid row, so indexOf on the result gives the row to pass to
    // saisit.
    QStringList l;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        l << cellule(g, r, champ);
    return l;
}

// Clicks "Ajout" and gives the grid row of the new record.
int ajoute_ligne(TOKplan_comptable& w)
{
    // The insertion row is asked of the model after the click, since only the model knows where it
    // put the new record. The cast holds as long as the grid's model is a modele_saisie.
    clique(w.cadre->bouton_ajout);
    return static_cast<modele_saisie*>(w.grilleplan->model())->ligne_insertion();
}

void remplit(Dossier& d, const QList<QStringList>& comptes)
{
    // Values are bound, not pasted into the statement, so labels may hold quotes. A list shorter
    // than three gives empty values, because QList::value never reads past the end.
    for (const QStringList& c : comptes)
        OK(d.execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle, Accelerateur) values (?, ?, ?)"),
                     {c.value(0), c.value(1), c.value(2)}));
}

} // namespace

// Each window test runs PREPARE to open a fresh four-account dossier, then builds the window,
// which takes no dossier argument and so must come second. The tests act through the buttons, the
// grid and the filter boxes, then compare the dataset, the grid or the stored table with what is
// expected. Most slots run twice, on a file and on a server dossier.
class TstPlanComptable : public banc_pages
{
    Q_OBJECT
public:
    TstPlanComptable() : banc_pages(QStringLiteral("tst_plan_comptable")) {}

private:
    // A member and not a local of the slot, so that it outlives the window built on it; cleanup
    // releases it.
    std::unique_ptr<Dossier> dossier_;

    // A dossier of the kind with a small chart.
    QString prepare(bool sur_serveur)
    {
        dossier_ = std::make_unique<Dossier>();
        // A null pointer asks for a file dossier, the address of the server for a MariaDB one.
        const QString e = dossier_->ouvre(sur_serveur ? &serveur : nullptr);
        // Set before the error test, so each preparation leaves the flag off whatever an earlier
        // test did with it.
        mode_tache_de_fond = false;
        if (!e.isEmpty())
            return e;
        // Other tests depend on these four rows: positions run from 0 to 3 in this order, "dupont"
        // is found in the labels of two accounts, only ANS and DUP are taken as accelerators, and
        // no code starts with 0.
        remplit(*dossier_, {{"4010000000", "FOURNISSEURS", ""},
                            {"6060000000", "ACHATS NON STOCKES", "ANS"},
                            {"C000MARTIN", "SARL DUPONT ET FILS", ""},
                            {"F000DUPONT", "DUPONT SA", "DUP"}});
        return QString();
    }

    static void deux_sortes()
    {
        // The column name must stay the one PREPARE fetches.
        QTest::addColumn<bool>("sur_serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }

// A macro because QFETCH has to declare sur_serveur in the slot itself. A slot that uses it needs
// a data function with that column and must not fetch the column again.
#define PREPARE()                                 \
    QFETCH(bool, sur_serveur);                    \
    if (sur_serveur)                              \
        BESOIN_MARIADB(serveur);                  \
    OK(prepare(sur_serveur))

private Q_SLOTS:
    // Qt Test calls this after every data row, failed or not. The slot's locals are gone by then,
    // so the window is destroyed before the dossier it works on.
    void cleanup()
    {
        dossier_.reset();
        // A dialog left open is reported against the test that opened it and cannot disturb the
        // next one.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // ---- calculated columns ---------------------------------------------

    void colonnes_calculees_data()
    {
        // The length counts the numeric form without its trailing zeros: CDUPONT000 becomes
        // 411DUPONT000, and 411DUPONT has 9 characters. 6000000000 gives 1, 0100000000 gives 2,
        // and S100000001 keeps all 10 because it ends with 1.
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("classe");
        QTest::addColumn<QString>("num");
        QTest::addColumn<int>("nb");
        QTest::newRow("client") << "CDUPONT000" << "Clients" << "411DUPONT000" << 9;
        QTest::newRow("fournisseur") << "FDURAND000" << "Fournisseurs" << "401DURAND000" << 9;
        QTest::newRow("classe 6") << "6000000000" << "6" << "6000000000" << 1;
        QTest::newRow("classe 0") << "0100000000" << "" << "0100000000" << 2;
        QTest::newRow("sous-compte") << "S100000001" << "" << "S100000001" << 10;
        QTest::newRow("vide") << "" << "" << "" << 0;
        // The numeric form is cut but the length is not: 411 plus 16 letters makes 19, while the
        // text shown stops after 411 and 12 letters, 15 in all.
        QTest::newRow("numérique coupé à 15") << "CABCDEFGHIJKLMNOP" << "Clients" << "411ABCDEFGHIJKL" << 19;
    }

    void colonnes_calculees()
    {
        QFETCH(QString, compte);
        QFETCH(QString, classe);
        QFETCH(QString, num);
        QFETCH(int, nb);
        // The three functions are static and work on the code alone, so neither dossier nor window
        // is needed here.
        QCOMPARE(cadre_plan::classe_de(compte), classe);
        QCOMPARE(cadre_plan::compte_num_de(compte), num);
        QCOMPARE(cadre_plan::nb_char_de(compte), nb);
    }

    // ---- typing a new account -------------------------------------------

    void nouveau_compte_complete_data() { deux_sortes(); }
    void nouveau_compte_complete()
    {
        PREPARE();
        // Declared before the window, hence destroyed after it, so it is still there for a message
        // shown while the window goes away.
        Repondeur messages;
        TOKplan_comptable w;
        w.show();
        // Clicks and keys are sent only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int ligne = ajoute_ligne(w);
        QVERIFY(ligne >= 0);
        // The typed code is put in capitals and filled with zeros on the right: cdupont has 7
        // characters, so three zeros make CDUPONT000. The checks that follow come before any save,
        // which shows that completion and calculated columns depend on the cell entry alone.
        saisit(w.grilleplan, ligne, "Compte", "cdupont");
        QCOMPARE(w.UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("CDUPONT000"));
        QCOMPARE(cellule(w.grilleplan, ligne, "Classe"), QStringLiteral("Clients"));
        QCOMPARE(cellule(w.grilleplan, ligne, "COMPTE_NUM"), QStringLiteral("411DUPONT000"));
        // The apostrophe and the double quotes must reach the table intact, and the accent
        // survives the change to capitals: é is stored as É.
        saisit(w.grilleplan, ligne, "Libelle", "l'épicerie \"chez moi\"");
        QVERIFY(w.cadre->enregistre());
        QVERIFY2(messages.textes.isEmpty(), qPrintable(messages.textes.join('\n')));
        QVERIFY(plan_stocke(*dossier_).contains(QStringLiteral("CDUPONT000|L'ÉPICERIE \"CHEZ MOI\"|")));
        QCOMPARE(w.selection_compte, QStringLiteral("CDUPONT000"));
        // The saved account keeps its code: its cell is no longer editable.
        const int r = colonne_vue(w.grilleplan, "Compte").indexOf("CDUPONT000");
        // The row is looked up again by code, because the saved account need not stay at the row
        // where it was typed.
        QVERIFY(r >= 0);
        QVERIFY(!(w.grilleplan->model()->flags(w.grilleplan->model()->index(r, colonne(w.grilleplan, "Compte")))
                  & Qt::ItemIsEditable));

        // A general account of one digit.
        const int l2 = ajoute_ligne(w);
        // The shortest code allowed: one digit receives nine zeros and becomes 6000000000.
        saisit(w.grilleplan, l2, "Compte", "6");
        saisit(w.grilleplan, l2, "Libelle", "charges");
        QVERIFY(w.cadre->enregistre());
        QVERIFY(plan_stocke(*dossier_).contains(QStringLiteral("6000000000|CHARGES|")));
    }

    void compte_refuse_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("message");
        for (bool srv : {false, true}) {
            const char* s = srv ? "serveur" : "fichier";
            // Each text breaks one rule only. x123 starts with a letter other than C or F; the
            // long code starts with 4, a valid class, so its 30 characters alone are at fault; 401
            // is valid but completes to 4010000000, which prepare has already stored.
            QTest::addRow("%s: classe interdite", s)
                << srv << "x123" << "Classes 0 à 9 et cptes clients C et fournisseurs F autorisés";
            QTest::addRow("%s: 30 caractères", s)
                << srv << "401234567890123456789012345678" << "Compte non autorisé (longueur cpte >20 charactères)";
            QTest::addRow("%s: compte existant", s) << srv << "401" << "Compte déja créé";
        }
    }

    void compte_refuse()
    {
        PREPARE();
        QFETCH(QString, texte);
        QFETCH(QString, message);
        // Taken before the window opens, to prove at the end that neither the refused code nor the
        // refused save wrote anything.
        const QStringList avant = plan_stocke(*dossier_);
        Repondeur messages;
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int ligne = ajoute_ligne(w);
        saisit(w.grilleplan, ligne, "Compte", texte);
        QTRY_COMPARE(messages.textes, QStringList{message});
        // A refused code is wiped from the field and not kept for correction, which is why the
        // save that follows complains of a missing account.
        QVERIFY(w.UniTable_plan->fieldByName("Compte").asString().isEmpty());
        // Saving the row without account is refused; the chart is unchanged.
        QVERIFY(!w.cadre->enregistre());
        QTRY_COMPARE(messages.textes.size(), 2);
        QCOMPARE(messages.textes.last(), QStringLiteral("Compte obligatoire"));
        // The refused save leaves the row in insertion, so the user can still complete or cancel
        // it.
        QCOMPARE(w.UniTable_plan->state(), DatasetState::Insert);
        clique(w.cadre->bouton_efface);  // cancels the new row
        QCOMPARE(w.UniTable_plan->state(), DatasetState::Browse);
        QCOMPARE(plan_stocke(*dossier_), avant);
        // With the new row cancelled nothing is pending, and the window closes without a further
        // message.
        w.close();
        QVERIFY(!w.isVisible());
    }

    void avertissements_clients_fournisseurs_data()
    {
        // The message is a fixed text with its own sample codes: f40durand is answered with
        // F401dupont. That row also shows that F40 is enough to trigger the supplier warning, and
        // that the 9 characters typed are completed to F40DURAND0.
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("message");
        for (bool srv : {false, true}) {
            const char* s = srv ? "serveur" : "fichier";
            QTest::addRow("%s: client C411", s)
                << srv << "c411dupont" << "C411DUPONT"
                << "Attention si vous créez un client avec le code C411dupont\rLe code deviendra en export "
                   "411411dupont\rL'identifiant C de debut de code clt = 411";
            QTest::addRow("%s: fournisseur F40", s)
                << srv << "f40durand" << "F40DURAND0"
                << "Attention si vous créez un fournisseur avec le code F401dupont\rLe code deviendra en export "
                   "401401dupont\rL'identifiant F de debut de code fourn = 401";
        }
    }

    void avertissements_clients_fournisseurs()
    {
        PREPARE();
        QFETCH(QString, texte);
        QFETCH(QString, compte);
        QFETCH(QString, message);
        Repondeur messages;
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int ligne = ajoute_ligne(w);
        saisit(w.grilleplan, ligne, "Compte", texte);
        saisit(w.grilleplan, ligne, "Libelle", "tiers");
        // Leaving the row saves it, after the warning.
        clique(w.cadre->bouton_premier);
        // Exactly one message: the warning informs and does not block, unlike the refusals, so the
        // row is stored all the same.
        QCOMPARE(messages.textes, QStringList{message});
        QVERIFY(plan_stocke(*dossier_).contains(compte + QStringLiteral("|TIERS|")));
        // The move asked for is carried out after the save: the cursor is on the first account,
        // not on the new one.
        QCOMPARE(w.UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("4010000000"));
    }

    void accelerateur_data() { deux_sortes(); }
    void accelerateur()
    {
        PREPARE();
        Repondeur messages;
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The label of the account that holds ANS changes without complaint.
        int r = colonne_vue(w.grilleplan, "Compte").indexOf("6060000000");
        // The uniqueness rule has to leave out the record being saved, otherwise an account could
        // not be edited while keeping its own accelerator.
        saisit(w.grilleplan, r, "Libelle", "achats divers");
        QVERIFY(w.cadre->enregistre());
        QVERIFY(messages.textes.isEmpty());
        QVERIFY(plan_stocke(*dossier_).contains(QStringLiteral("6060000000|ACHATS DIVERS|ANS")));
        // Another account cannot take it: the holder is named.
        r = colonne_vue(w.grilleplan, "Compte").indexOf("4010000000");
        // Typed in small letters while ANS is stored, so the clash is found whatever the case.
        saisit(w.grilleplan, r, "Accelerateur", "ans");
        QTRY_COMPARE(messages.textes.size(), 1);
        // The label quoted is the one saved a few steps earlier, so the holder is read from
        // current data.
        QCOMPARE(messages.textes.first(), QStringLiteral("Accelerateur déja utilisé par le compte\r6060000000 ACHATS DIVERS"));
        QVERIFY(w.cadre->enregistre());
        // The refused accelerator was dropped from the row, so the save passes and the stored
        // value is still blank.
        QVERIFY(plan_stocke(*dossier_).contains(QStringLiteral("4010000000|FOURNISSEURS|")));
        // A free code is taken.
        saisit(w.grilleplan, r, "Accelerateur", "frs");
        QVERIFY(w.cadre->enregistre());
        QVERIFY(plan_stocke(*dossier_).contains(QStringLiteral("4010000000|FOURNISSEURS|FRS")));
    }

    // ---- filters and search ------------------------------------------------

    void filtres_data() { deux_sortes(); }
    void filtres()
    {
        PREPARE();
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The label filter matches anywhere and ignores case: it finds SARL DUPONT ET FILS as well
        // as DUPONT SA.
        tape(w.Edit2, "dupont");
        QTRY_COMPARE(colonne_vue(w.grilleplan, "Compte"), (QStringList{"C000MARTIN", "F000DUPONT"}));
        // The account box empties the label box and matches from the start.
        tape(w.Edit1, "0");
        QTRY_VERIFY(w.Edit2->text().isEmpty());
        // All four codes contain a 0 but none begins with one, so an empty grid proves the match
        // is made from the start.
        QTRY_COMPARE(colonne_vue(w.grilleplan, "Compte"), QStringList{});
        tape(w.Edit1, "f0");
        QTRY_COMPARE(colonne_vue(w.grilleplan, "Compte"), QStringList{"F000DUPONT"});
        // In numeric form the auxiliary accounts read 411 / 401.
        clique_case(w.cxChecknum);
        // Ticking the box clears the account filter, since a text typed for one form of the code
        // would not fit the other; all four rows come back.
        QVERIFY(w.Edit1->text().isEmpty());
        QTRY_COMPARE(colonne_vue(w.grilleplan, "Compte").size(), 4);
        QVERIFY(w.grilleplan->isColumnHidden(colonne(w.grilleplan, "Compte")));
        QVERIFY(!w.grilleplan->isColumnHidden(colonne(w.grilleplan, "COMPTE_NUM")));
        // F000DUPONT reads 401000DUPONT in this form, so it now comes up next to the general
        // account 4010000000.
        tape(w.Edit1, "401");
        QTRY_COMPARE(colonne_vue(w.grilleplan, "COMPTE_NUM"), (QStringList{"4010000000", "401000DUPONT"}));
        tape(w.Edit1, "4110");
        QTRY_COMPARE(colonne_vue(w.grilleplan, "COMPTE_NUM"), QStringList{"411000MARTIN"});
        // A wildcard typed is taken literally.
        tape(w.Edit1, "4%");
        // Taken as a wildcard, the percent sign would have let through the three accounts that
        // start with 4.
        QTRY_COMPARE(colonne_vue(w.grilleplan, "COMPTE_NUM"), QStringList{});
    }

    void recherche_data() { deux_sortes(); }
    void recherche()
    {
        PREPARE();
        Repondeur messages;
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // "Occurence suivante" before any search does nothing.
        w.UniTable_plan->first();
        clique(w.cadre->bouton_occurence);
        QCOMPARE(w.UniTable_plan->recNo(), 0);
        // The script fills the search box, then posts the click on its button, so the callback
        // returns before the dialog starts to close.
        auto r = repond({{"OK", "", [](QWidget* d) {
                              auto* c = static_cast<TOKcherche2*>(d);
                              c->cxlib->setText(QStringLiteral("dupont"));
                              QTimer::singleShot(0, c->BitBtn1, &QPushButton::click);
                          }}});
        // Posted because the search dialog is modal: a direct click would not return until it
        // closed, and the wait below could not run.
        clique_plus_tard(w.cadre->bouton_recherche);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        // The search goes through labels too: C000MARTIN is reached by SARL DUPONT ET FILS.
        QTRY_COMPARE(w.UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("C000MARTIN"));
        QCOMPARE(w.rechlib, QStringLiteral("dupont"));
        clique(w.cadre->bouton_occurence);
        QCOMPARE(w.UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("F000DUPONT"));
        // The numeric form is searched too.
        w.rechlib = QStringLiteral("401000D");
        w.UniTable_plan->first();
        clique(w.cadre->bouton_occurence);
        QCOMPARE(w.UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("F000DUPONT"));
        clique(w.cadre->bouton_occurence);
        QTRY_COMPARE(messages.textes, QStringList{"Occurence non trouvée"});
        // A failed search forgets its text, so the next click has nothing to look for and adds no
        // second message.
        QVERIFY(w.rechlib.isEmpty());
        clique(w.cadre->bouton_occurence);
        QCOMPARE(messages.textes.size(), 1);
    }

    // ---- delete and copy ---------------------------------------------------

    void efface_et_copie_data() { deux_sortes(); }
    void efface_et_copie()
    {
        PREPARE();
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.UniTable_plan->locate("Compte", "6060000000");
        // Set by hand along with the cursor, so that both designate the account the confirmation
        // must name.
        w.selection_compte = QStringLiteral("6060000000");
        // "Non" keeps the account.
        auto non = repond({{"Non", "Confirmer l'effacement du compte 6060000000"}});
        clique_plus_tard(w.cadre->bouton_efface);
        QTRY_VERIFY2(non->finies(), qPrintable(non->bilan()));
        QVERIFY(non->ok());
        QCOMPARE(plan_stocke(*dossier_).size(), 4);
        auto oui = repond({{"Oui", "Confirmer l'effacement du compte 6060000000"}});
        clique_plus_tard(w.cadre->bouton_efface);
        QTRY_VERIFY2(oui->finies(), qPrintable(oui->bilan()));
        QTRY_COMPARE(plan_stocke(*dossier_).size(), 3);
        // The selection must not go on naming an account that no longer exists.
        QVERIFY(w.selection_compte.isEmpty());

        clique(w.cadre->bouton_copier);
        const QStringList lignes = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Only code and label are copied, separated by tabs, with a heading line and the three
        // accounts left after the deletion.
        QCOMPARE(lignes, (QStringList{"Compte\tLibelle", "4010000000\tFOURNISSEURS", "C000MARTIN\tSARL DUPONT ET FILS",
                                      "F000DUPONT\tDUPONT SA"}));
        // Class and accelerator are absent from the copied text, yet both columns must still be
        // visible in the grid afterwards.
        QVERIFY(!w.grilleplan->isColumnHidden(colonne(w.grilleplan, "Classe")));
        QVERIFY(!w.grilleplan->isColumnHidden(colonne(w.grilleplan, "Accelerateur")));
    }

    // ---- account creation for the account search ----------------------------

    void creation_pour_la_recherche_data() { deux_sortes(); }
    void creation_pour_la_recherche()
    {
        PREPARE();
        Repondeur messages;
        QString choisi;
        // creation_compte_plan returns only when its window is closed, so the steps that drive the
        // window are queued first and run inside that call.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(OKplan_comptable && OKplan_comptable->isVisible());
            TOKplan_comptable* w = OKplan_comptable;
            QTRY_VERIFY(w->UniTable_plan->state() == DatasetState::Insert);
            // The request to add an account is used up once the row is open; left set, it could
            // start another insertion.
            QVERIFY(!w->ajout_compte);
            // The text passed by the caller follows the same completion as a typed code: 401dur
            // has 6 characters and receives four zeros.
            QCOMPARE(w->UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("401DUR0000"));
            const int ligne = static_cast<modele_saisie*>(w->grilleplan->model())->ligne_insertion();
            QCOMPARE(w->grilleplan->currentIndex().row(), ligne);
            QCOMPARE(w->grilleplan->currentIndex().column(), colonne(w->grilleplan, "Compte"));
            saisit(w->grilleplan, ligne, "Libelle", "durand");
            // No explicit save: closing the window stores the pending row, and its code becomes
            // the result of the call.
            clique(w->cadre->bouton_fermer);
        });
        choisi = creation_compte_plan(nullptr, true, QStringLiteral("401dur"));
        QCOMPARE(choisi, QStringLiteral("401DUR0000"));
        QVERIFY(plan_stocke(*dossier_).contains(QStringLiteral("401DUR0000|DURAND|")));

        // Cancelling the new row gives nothing back.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(OKplan_comptable && OKplan_comptable->UniTable_plan->state() == DatasetState::Insert);
            clique(OKplan_comptable->cadre->bouton_efface);
            clique(OKplan_comptable->cadre->bouton_fermer);
        });
        QVERIFY(creation_compte_plan(nullptr, true, QStringLiteral("6")).isEmpty());
        // The four accounts of prepare plus 401DUR0000; the cancelled 6 was not stored.
        QCOMPARE(plan_stocke(*dossier_).size(), 5);
    }

    void fermeture_refusee_data() { deux_sortes(); }
    void fermeture_refusee()
    {
        PREPARE();
        Repondeur messages;
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clique(w.cadre->bouton_ajout);
        // Closing tries to save the pending row first, and the refusal of that save cancels the
        // closing.
        w.close();
        // The row without account keeps the window open.
        QTRY_COMPARE(messages.textes, QStringList{"Compte obligatoire"});
        QVERIFY(w.isVisible());
        clique(w.cadre->bouton_efface);
        w.close();
        QVERIFY(!w.isVisible());
    }

    // ---- imports -----------------------------------------------------------

    void collage_ligne_a_ligne_data() { deux_sortes(); }
    void collage_ligne_a_ligne()
    {
        PREPARE();
        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A heading line, an account already in the chart with a new label, and an unknown
        // account: the import has to skip, update and insert.
        QGuiApplication::clipboard()->setText(
            QStringLiteral("Compte\tLibelle\r\n4010000000\tFournisseurs généraux\r\n7060000000\tVentes\r\n"));
        // Filled while the final report box is still open, the one moment when the test can see
        // the import's flag raised.
        bool drapeau_pendant = false;
        auto r = repond({{"Oui", "Confirmer l'import du plan comptable depuis le presse papier"},
                         {"OK", "cpte(s) importé(s)", [&](QWidget* boite) {
                              drapeau_pendant = w.charge_plan_comptable;
                              // The press is posted so that the callback ends first; with the box
                              // as context, the call is dropped if the box is destroyed before it
                              // runs.
                              QTimer::singleShot(0, boite, [boite] { press_button(boite, QStringLiteral("OK")); });
                          }}});
        clique_plus_tard(w.cadre->AdvGlowButton18);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTRY_VERIFY(plan_stocke(*dossier_).contains(QStringLiteral("7060000000|VENTES|")));
        // The existing account is updated, not duplicated. Imported labels lose their accents,
        // GENERAUX, whereas a typed label keeps them.
        QVERIFY(plan_stocke(*dossier_).contains(QStringLiteral("4010000000|FOURNISSEURS GENERAUX|")));
        QVERIFY(drapeau_pendant);
        // If the flag stayed up after the import, hand edits would go on being treated as part of
        // it.
        QVERIFY(!w.charge_plan_comptable);
        // The row rules apply again to the next edit by hand.
        Repondeur messages;
        clique(w.cadre->bouton_ajout);
        QVERIFY(!w.cadre->enregistre());
        QTRY_COMPARE(messages.textes, QStringList{"Compte obligatoire"});
        clique(w.cadre->bouton_efface);
    }

    void boutons_de_la_fenetre()
    {
        OK(prepare(false));
        // Written straight to the table, because an entry through the grid would already have put
        // the label in capitals.
        OK(dossier_->execute(QStringLiteral("update Plan_comptable2014 set Libelle = 'Fournisseurs' where Compte = '4010000000'")));
        TOKplan_comptable w;
        // Labels show in capitals, whatever is stored.
        QCOMPARE(cellule(w.grilleplan, 0, "Libelle"), QStringLiteral("FOURNISSEURS"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Plan comptable "));
        QCOMPARE(w.cadre->bouton_autres->text(), QStringLiteral("Import fichier PNC SAGE"));
        // This window has no such button, so code shared with other windows must test the pointer
        // before using it.
        QVERIFY(w.cadre->bouton_fin == nullptr);
        // colonne gives -1 for a field without a column: the length is calculated but not shown.
        QCOMPARE(colonne(w.grilleplan, "Nb_char"), -1);
        // isHidden is used because the window is not shown yet: isVisible would be false for every
        // widget at this point.
        QVERIFY(w.cadre->pied_grille->isHidden());
        QVERIFY(w.cxPageControl1->tabBar()->isHidden());
        // The next-row button of this window does nothing.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.UniTable_plan->first();
        clique(w.cadre->bouton_suivant);
        QCOMPARE(w.UniTable_plan->recNo(), 0);
        clique(w.cadre->bouton_dernier);
        // Positions count from 0, so the last of four accounts is 3.
        QCOMPARE(w.UniTable_plan->recNo(), 3);
    }
};

// Creates a QApplication, which the widgets of these tests require.
QTEST_MAIN(TstPlanComptable)
#include "tst_plan_comptable.moc"
