// The settings dialog driven as a user drives it: the word corrections
// (explicit Debut_ligne, document models' contrast option, the search, rows
// saved on closing, a refused row keeping the dialog open, a damaged file
// never written over), the chart page with the dialog's own differences, on
// a dossier file and on a server dossier, the change of page, and the main
// window's commands that open the dialog.
#include "UOKparametres.h"
#include "UOKfournisseurs.h"
#include "UOKplan_comptable.h"
#include "Ucadrefournisseurs.h"
#include "Udatamodule1.h"
#include "Uexport_comptable.h"
#include "Umain.h"
#include "Uokcherche2.h"
#include "Utools.h"
#include "dataset.h"
#include "fmocr_commun.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "memtable.h"
#include "grille_saisie.h"
#include "modele_saisie.h"
#include "uOKcherche_cpte.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace pages_test;

namespace {

// A file that cannot be opened reads as an empty string, so a contains() check on it fails instead
// of stopping the run. The file is opened without Text mode, so the \r\n line ends stay in the
// result and two readings can be compared exactly.
QString lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces the whole file. Text mode is left out on purpose: the \r\n in the contents must reach
// the disk as written. A write error returns -1, which differs from the size, so a partial or
// failed write gives false.
bool ecrit(const QString& chemin, const QByteArray& contenu)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenu) == contenu.size();
}

// Answers the search dialog with a text.
std::unique_ptr<Reponses> cherche(const QString& texte)
{
    // The returned object must be kept by the caller until finies() is true. `texte` is captured
    // by value because the lambda runs after this function has returned.
    return repond({{"OK", "", [texte](QWidget* d) {
                        auto* c = static_cast<TOKcherche2*>(d);
                        c->cxlib->setText(texte);
                        // The click waits for the next turn of the event loop, so this handler has
                        // returned before the search dialog closes. The button is the timer's
                        // receiver: if it is destroyed first, no click is delivered.
                        QTimer::singleShot(0, c->BitBtn1, &QPushButton::click);
                    }}});
}

} // namespace

// Each test builds its own dossier with prepare(), writes the shared files if it needs them, and
// only then creates the dialog, which loads its tables from them. Dialogs are locals of the test,
// so they are destroyed before cleanup() closes the dossier under them. Messages are gathered by a
// Repondeur or answered by a prepared list of replies.
class TstParametres : public banc_pages
{
    Q_OBJECT
public:
    TstParametres() : banc_pages(QStringLiteral("tst_parametres")) {}

private:
    // Null until prepare() has run and again after cleanup(); every helper below that dereferences
    // it therefore needs prepare() first.
    std::unique_ptr<Dossier> dossier_;

    // Returns the first error text, or an empty string when all went well. The two accounts put in
    // here are what the later counts rely on: the chart starts at 2 rows, and CDUPONT000 sorts
    // last because letters come after digits.
    QString prepare(bool sur_serveur = false)
    {
        dossier_ = std::make_unique<Dossier>();
        const QString e = dossier_->ouvre(sur_serveur ? &serveur : nullptr);
        mode_tache_de_fond = false;
        if (!e.isEmpty())
            return e;
        return dossier_->execute(
            QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle, Accelerateur) values "
                           "('4010000000', 'FOURNISSEURS', ''), ('CDUPONT000', 'DUPONT', 'DUP')"));
    }

    // The name is appended directly to chemin_commun, which must therefore already end with a
    // separator.
    QString fichier(const char* nom) const { return dossier_->dm().chemin_commun + QLatin1String(nom); }

    // The corrections and models the dialog opens on.
    QString fichiers_communs()
    {
        // The rows cover the forms Debut_ligne can take in the file: empty (Fras, ABC), True and
        // False. Call this after prepare(), which supplies the folder, and before the dialog is
        // created, which reads the files.
        if (!ecrit(fichier("ocrfiltrex.dat"), "Mot_a_corriger,Correction,Debut_ligne\r\n"
                                             "Fras,Frais,\r\n"
                                             "bancawe,bancaire,True\r\n"
                                             "eT|se,emise,False\r\n"
                                             "ABC,DEF,\r\n"))
            return QStringLiteral("fichier des corrections non écrit");
        // M1 leaves Option2 empty and M2 gives 5, so a test can tell a default filled in from a
        // value kept.
        if (!ecrit(fichier("talvaneconfigx.dat"), "Identifiant,Libelle,Option2\r\n"
                                                 "M1,Modele un,\r\n"
                                                 "M2,Modele deux,5\r\n"))
            return QStringLiteral("fichier des modèles non écrit");
        return QString();
    }

private Q_SLOTS:
    void init()
    {
        // The hook is static and bouton_pelvo() fills it with a lambda that refers to its own
        // locals. Left in place, it would outlive them and be called on dead variables by a later
        // test.
        TOKparametres::import_pelvo2022 = nullptr;
    }

    void cleanup()
    {
        // Closing the dossier comes first; the check then catches a modal dialog that a test left
        // open, which would otherwise block or disturb the next one.
        dossier_.reset();
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // ---- corrections ---------------------------------------------------------

    void ouverture_et_fermeture_enregistrent()
    {
        OK(prepare());
        OK(fichiers_communs());
        // Both tables are already filled when the constructor returns, so they can be checked
        // before the dialog is run.
        TOKparametres d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Paramêtres "));
        QCOMPARE(d.cxPageControl1->currentWidget(), d.cxTabSheet1);
        QVERIFY(!d.cxPageControl1->isTabVisible(d.cxPageControl1->indexOf(d.cxTabmodele)));
        MemTable* f = dossier_->dm().dxMemfiltres;
        QCOMPARE(f->recordCount(), 4);
        // Fras and ABC have nothing in the third column of the file, yet no row may be left null
        // after loading: an absent value becomes an explicit False.
        for (f->first(); !f->eof(); f->next())
            QVERIFY2(!f->fieldByName("Debut_ligne").isNull(), qPrintable(f->fieldByName("Mot_a_corriger").asString()));
        MemTable* m = dossier_->dm().dxMemconfig;
        QVERIFY(m->locate("Identifiant", "M1"));
        // The empty Option2 of M1 reads as 2, while the 5 of M2 stays: the default fills only what
        // is missing.
        QCOMPARE(m->fieldByName("Option2").asInteger(), 2);
        QVERIFY(m->locate("Identifiant", "M2"));
        QCOMPARE(m->fieldByName("Option2").asInteger(), 5);

        // A row still in edit is saved with the list; the close box gives 1.
        const int r = execute_modal(d, [&] {
            d.cxPageControl1->setCurrentWidget(d.cxTabfiltre);
            f->locate("Mot_a_corriger", "ABC");
            // The cell is typed but the row is not posted, as the Edit state shows. Closing the
            // dialog has to post it before writing the list, or XYZ would be lost.
            saisit(d.grille, f->recNo(), "Correction", "XYZ");
            QCOMPARE(f->state(), DatasetState::Edit);
            d.close();
        });
        QCOMPARE(r, 1);
        const QString texte = lit(fichier("ocrfiltrex.dat"));
        // Nobody touched Fras, which was "Fras,Frais," on disk. It comes back with False because
        // saving writes the whole table, default values included, and not just the edited rows.
        QVERIFY2(texte.contains("Fras,Frais,False"), qPrintable(texte));
        QVERIFY2(texte.contains("ABC,XYZ,False"), qPrintable(texte));
        QVERIFY2(texte.contains("bancawe,bancaire,True"), qPrintable(texte));
        const QString modeles = lit(fichier("talvaneconfigx.dat"));
        QVERIFY2(modeles.contains("M1,Modele un,"), qPrintable(modeles));
        // The data module holds what was saved.
        QVERIFY(f->locate("Mot_a_corriger", "ABC"));
        QCOMPARE(f->fieldByName("Correction").asString(), QStringLiteral("XYZ"));
        dossier_->dm().dxMemconfig->locate("Identifiant", "M1");
        QCOMPARE(dossier_->dm().dxMemconfig->fieldByName("Option2").asInteger(), 2);
    }

    // Follows a refused row from end to end: insert, fill only the correction, try to close, get
    // the message, cancel the row, close again. The file is compared while the dialog is still
    // open, which shows that the refusal comes before any writing.
    void correction_sans_mot_garde_le_dialogue_ouvert()
    {
        OK(prepare());
        OK(fichiers_communs());
        const QString avant = lit(fichier("ocrfiltrex.dat"));
        Repondeur messages;
        TOKparametres d;
        int r = -2;
        r = execute_modal(d, [&] {
            d.cxPageControl1->setCurrentWidget(d.cxTabfiltre);
            clique(d.filtre_ajout);
            MemTable* f = dossier_->dm().dxMemfiltres;
            QCOMPARE(f->state(), DatasetState::Insert);
            // The row being inserted has no record number yet, so its place in the grid is asked
            // of the model. The cast is needed because ligne_insertion() belongs to modele_saisie
            // and not to Qt's abstract model.
            const int ligne = static_cast<modele_saisie*>(d.grille->model())->ligne_insertion();
            QCOMPARE(d.grille->currentIndex().row(), ligne);
            saisit(d.grille, ligne, "Correction", "sans mot");
            clique(d.filtre_fermer);
            // Comparing the full list, and not just its last text, also proves that the message
            // came once.
            QTRY_COMPARE(messages.textes, QStringList{"Mot à corriger obligatoire!"});
            QVERIFY(d.isVisible());
            QCOMPARE(lit(fichier("ocrfiltrex.dat")), avant);
            // The delete button cancels the pending row; then it closes.
            clique(d.filtre_efface);
            clique(d.filtre_fermer);
        });
        QCOMPARE(r, 1);
        QVERIFY(!lit(fichier("ocrfiltrex.dat")).contains("sans mot"));
    }

    // The check box of Debut_ligne, the delete button without question.
    void case_debut_ligne_et_effacement()
    {
        OK(prepare());
        OK(fichiers_communs());
        TOKparametres d;
        MemTable* f = dossier_->dm().dxMemfiltres;
        const int r = execute_modal(d, [&] {
            d.cxPageControl1->setCurrentWidget(d.cxTabfiltre);
            QVERIFY(f->locate("Mot_a_corriger", "Fras"));
            // recNo() counts from 0, like the rows of the model, so it serves as the row index
            // without any shift.
            const QModelIndex i = d.grille->model()->index(f->recNo(), colonne(d.grille, "Debut_ligne"));
            QCOMPARE(i.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            QVERIFY(d.grille->model()->setData(i, int(Qt::Checked), Qt::CheckStateRole));
            QCOMPARE(i.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            // The cursor leaves Fras while its ticked box has not been saved by any button. The
            // check for "Fras,Frais,True" at the end proves that the change survived the move and
            // the deletion of another row.
            QVERIFY(f->locate("Mot_a_corriger", "eT|se"));
            clique(d.filtre_efface);  // saves the pending row, then deletes at once
            QCOMPARE(f->recordCount(), 3);
            d.close();
        });
        QCOMPARE(r, 1);
        // Fras had an empty flag at the start, so True can only come from the check box.
        const QString texte = lit(fichier("ocrfiltrex.dat"));
        QVERIFY2(texte.contains("Fras,Frais,True"), qPrintable(texte));
        QVERIFY2(!texte.contains("eT|se"), qPrintable(texte));
    }

    void fichier_abime_jamais_ecrase()
    {
        OK(prepare());
        // The quote opened on the second line is never closed, so the list cannot be read to its
        // end.
        QVERIFY(ecrit(fichier("ocrfiltrex.dat"), "Mot_a_corriger,Correction,Debut_ligne\r\n\"ouvert,sans,fin\r\n"));
        const QString avant = lit(fichier("ocrfiltrex.dat"));
        // Created before the dialog because the message about the file belongs to its opening, not
        // to its closing.
        Repondeur messages;
        TOKparametres d;
        QTRY_COMPARE(messages.textes.size(), 1);
        // The dialog can still be closed normally with result 1. Only the writing of the list is
        // held back, so the damaged text stays available to be repaired by hand.
        const int r = execute_modal(d, [&] { d.close(); });
        QCOMPARE(r, 1);
        QCOMPARE(lit(fichier("ocrfiltrex.dat")), avant);
    }

    void recherche_des_corrections()
    {
        OK(prepare());
        OK(fichiers_communs());
        Repondeur messages;
        TOKparametres d;
        MemTable* f = dossier_->dm().dxMemfiltres;
        execute_modal(d, [&] {
            d.cxPageControl1->setCurrentWidget(d.cxTabfiltre);
            f->first();
            // With an empty search text the button neither moves the cursor nor shows a message.
            clique(d.filtre_occurence);  // nothing searched yet
            QCOMPARE(f->recNo(), 0);
            // The word and its correction are joined without a separator.
            auto r = cherche(QStringLiteral("wEba"));
            // The search text straddles the join: bancawe followed by bancaire contains "weba",
            // and case is ignored. The click is deferred because it opens a modal dialog; done
            // directly, it would hold the test before the wait below.
            clique_plus_tard(d.filtre_recherche);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QTRY_COMPARE(f->fieldByName("Mot_a_corriger").asString(), QStringLiteral("bancawe"));
            // No row after bancawe matches, so the search ends with a message and empties
            // `rechlib`. The next press is then the "nothing searched yet" case again, which is
            // why the message count stays at 1.
            clique(d.filtre_occurence);
            QTRY_COMPARE(messages.textes, QStringList{"Occurence non trouvée"});
            QVERIFY(d.rechlib.isEmpty());
            clique(d.filtre_occurence);
            QCOMPARE(messages.textes.size(), 1);
            // Changing page clears the search state.
            d.rechlib = QStringLiteral("x");
            d.cxPageControl1->setCurrentWidget(d.cxTabSheet2);
            QVERIFY(d.rechlib.isEmpty());
            d.close();
        });
    }

    // The card page: the frame's list shows the identifier of each card
    // besides its name and account, on the row of that card.
    void page_cartes_montre_l_identifiant()
    {
        OK(prepare());
        OK(dossier_->carte(QStringLiteral("12345678900011"), QString(), QString(), QString()));
        OK(dossier_->carte(QStringLiteral("98765432100022"), QString(), QString(), QString()));
        TOKparametres d;
        d.cxPageControl1->setCurrentWidget(d.cxTabSheet2);
        QTableView* g = d.Cadrefournisseurs1->grillefournisseur;
        QAbstractItemModel* m = g->model();
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->rowCount(), 2);
        QVERIFY(!g->isColumnHidden(2));
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("Carte 12345678900011"));
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("12345678900011"));
        QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("98765432100022"));
        // Choosing a row in the list still makes its card current.
        g->setCurrentIndex(m->index(1, 0));
        QCOMPARE(d.Cadrefournisseurs1->UniTablefournisseur->fieldByName("Identification").asString(),
                 QStringLiteral("98765432100022"));
    }

    // ---- chart page ----------------------------------------------------------

    void page_plan_data()
    {
        // The same steps run on a dossier file and on a server, so both must give the same
        // messages, padding and order.
        QTest::addColumn<bool>("sur_serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }

    void page_plan()
    {
        QFETCH(bool, sur_serveur);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(prepare(sur_serveur));
        Repondeur messages;
        TOKparametres d;
        QCOMPARE(d.cadre->bouton_autres->text(), QStringLiteral("Import autres formats"));
        QVERIFY(d.cadre->bouton_pelvo->isHidden());
        QVERIFY(d.cadre->bouton_fin);
        QVERIFY(colonne(d.grilleplan, "Nb_char") >= 0);
        execute_modal(d, [&] {
            QTableView* g = d.grilleplan;
            // The two accounts inserted by prepare().
            QCOMPARE(d.cadre->pied_grille->text(), QStringLiteral("2"));
            // The leading C is counted as 411 and the filling zeros are dropped: 3 characters plus
            // the 6 of DUPONT make 9.
            QCOMPARE(g->model()->index(1, colonne(g, "Nb_char")).data().toInt(), 9);  // CDUPONT000 -> 411DUPONT
            // An existing account: the dialog's own words.
            clique(d.cadre->bouton_ajout);
            const int ligne = static_cast<modele_saisie*>(g->model())->ligne_insertion();
            // 401 is completed with zeros to ten characters, giving 4010000000, which prepare()
            // has already inserted. The duplicate is therefore found on the completed number and
            // not on the typed one.
            saisit(g, ligne, "Compte", "401");
            QTRY_COMPARE(messages.textes, QStringList{"Compte déja créez"});
            // The same insertion row is reused after the refusal: typing another number is enough
            // to go on.
            saisit(g, ligne, "Compte", "512");
            saisit(g, ligne, "Libelle", "banque");
            // Changing page saves the row and rereads the chart.
            d.cxPageControl1->setCurrentWidget(d.cxTabfiltre);
            QCOMPARE(d.cxPageControl1->currentWidget(), d.cxTabfiltre);
            QCOMPARE(d.UniTable_plan->state(), DatasetState::Browse);
            QCOMPARE(d.cadre->pied_grille->text(), QStringLiteral("3"));
            // A row the rules refuse keeps the chart page and the dialog.
            d.cxPageControl1->setCurrentWidget(d.cxTabSheet1);
            clique(d.cadre->bouton_ajout);
            d.cxPageControl1->setCurrentWidget(d.cxTabSheet2);
            QTRY_COMPARE(messages.textes.size(), 2);
            QCOMPARE(messages.textes.last(), QStringLiteral("Compte obligatoire"));
            QCOMPARE(d.cxPageControl1->currentWidget(), d.cxTabSheet1);
            // Closing meets the same refused row: a third message, and the dialog stays. The
            // delete button then cancels the row, without which the final close would be refused
            // as well.
            d.close();
            QTRY_COMPARE(messages.textes.size(), 3);
            QVERIFY(d.isVisible());
            clique(d.cadre->bouton_efface);
            // The second "Occurence suivante" steps to the last row.
            d.UniTable_plan->first();
            clique(d.cadre->bouton_fin);
            QCOMPARE(d.UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("CDUPONT000"));
            clique(d.cadre->bouton_fermer);
        });
        // Reads the database directly, once the dialog is closed, to check what was stored: 512
        // completed to 5120000000 and the label in capitals.
        QSqlQuery q(dossier_->db());
        q.exec(QStringLiteral("select Libelle from Plan_comptable2014 where Compte = '5120000000'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("BANQUE"));
    }

    // A click on the side panel pages the chart down in its lower half and up
    // in its upper half; the stand-alone window's panel does not.
    void panneau_lateral_pagine()
    {
        OK(prepare());
        // Makes a chart longer than one page. The number is padded to nine digits after the 7, so
        // i = 1 gives 7000000001 and i = 120 gives 7000000120, all ten characters long.
        for (int i = 1; i <= 120; ++i)
            OK(dossier_->execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values (?, ?)"),
                                 {QStringLiteral("7%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("VENTE %1").arg(i)}));
        TOKparametres d;
        d.show();
        // The window must really be shown: a page is as many rows as the laid-out grid can
        // display.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.UniTable_plan->first();
        QWidget* panneau = d.cadre->Panel_boutons;
        QTest::mouseClick(panneau, Qt::LeftButton, Qt::NoModifier, QPoint(2, panneau->height() - 2));
        // More than 10 rows at once tells a page from a step of one row. `bas` then serves as the
        // mark that the click near the top must move back from.
        QTRY_VERIFY(d.UniTable_plan->recNo() > 10);
        const int bas = d.UniTable_plan->recNo();
        QTest::mouseClick(panneau, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QTRY_VERIFY(d.UniTable_plan->recNo() < bas);
        d.close();

        TOKplan_comptable w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.UniTable_plan->first();
        QTest::mouseClick(w.cadre->Panel_boutons, Qt::LeftButton, Qt::NoModifier,
                          QPoint(2, w.cadre->Panel_boutons->height() - 2));
        // Nothing is expected to change here, so there is no condition to poll: a QTRY check would
        // pass at once. The fixed wait gives an unwanted move the time to happen.
        QTest::qWait(50);
        QCOMPARE(w.UniTable_plan->recNo(), 0);
    }

    // Checks what surrounds the import: the flag is raised while the hook runs and lowered
    // afterwards, and the chart is reread with the cursor on its first row.
    void bouton_pelvo()
    {
        OK(prepare());
        int appels = 0;
        bool drapeau = false;
        TOKparametres d;
        // The lambda refers to locals of this test; init() clears the hook before the next one
        // starts.
        TOKparametres::import_pelvo2022 = [&](QWidget*) {
            ++appels;
            drapeau = d.charge_plan_comptable;
            dossier_->execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values ('1010000000', 'CAPITAL')"));
        };
        // Starts from the last row so that record 0 afterwards is the work of the import. The
        // added 1010000000 sorts before 4010000000, so finding it there also proves that the chart
        // was reread.
        d.UniTable_plan->last();
        d.cadre->bouton_pelvo->click();
        QCOMPARE(appels, 1);
        QVERIFY(drapeau);
        QVERIFY(!d.charge_plan_comptable);
        QCOMPARE(d.UniTable_plan->recNo(), 0);
        QCOMPARE(d.UniTable_plan->fieldByName("Compte").asString(), QStringLiteral("1010000000"));
    }

    void collage_en_lot()
    {
        OK(prepare());
        TOKparametres d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The pasted lines bring one known account and one new one. CDUPONT is completed to
        // CDUPONT000 and only has its label changed; 512000 becomes 5120000000 and is added, so
        // the chart goes from 2 rows to 3.
        QGuiApplication::clipboard()->setText(QStringLiteral(
            "Numéro de compte\tIntitulé\r\nCDUPONT\tDupont & fils\r\n512000\tBanque l'Épargne\r\n\r\n"));
        // The replies are used in order: the confirmation first, then the summary. They are
        // prepared before the click because both boxes open while the import is running.
        auto r = repond({{"Oui", "Confirmer l'import du plan comptable depuis le presse papier"},
                         {"OK", "1 cpte(s) importé(s) \r1 cpte(s) modifié(s)\r1 cpte(s) non importé(s), pas de libellé"}});
        clique_plus_tard(d.cadre->AdvGlowButton18);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY(!d.charge_plan_comptable);
        QSqlQuery q(dossier_->db());
        // Sorted by account so that the comparison does not depend on the order of storage. Labels
        // come out in capitals and without accents, but keep the apostrophe and the ampersand.
        q.exec(QStringLiteral("select Compte, Libelle from Plan_comptable2014 order by Compte"));
        QStringList plan;
        while (q.next())
            plan << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        QCOMPARE(plan, (QStringList{"4010000000|FOURNISSEURS", "5120000000|BANQUE L'EPARGNE", "CDUPONT000|DUPONT & FILS"}));
        // The grid shows the imported chart.
        QTRY_COMPARE(d.cadre->pied_grille->text(), QStringLiteral("3"));
        d.close();
    }

    // ---- main window ---------------------------------------------------------

    void consultation_refuse_les_commandes()
    {
        OK(prepare());
        TFmain w(QStringList{});
        // The global points to a window on the stack, so it is set back to null before the window
        // is destroyed.
        Fmain = &w;
        mode_consultation = true;
        for (const char* nom : {"dxBarLargeButton4", "dxTileControl1Item11", "dxTileControl1Item3", "dxTileControl1Item9"}) {
            auto* bouton = w.findChild<QAbstractButton*>(QLatin1String(nom));
            QVERIFY(bouton);
            bouton->click();
            // Lets a dialog that was merely queued come up, so that its absence afterwards means
            // the command was refused.
            QTest::qWait(50);
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            QCOMPARE(OKparametres, nullptr);
        }
        // The flag is global and would otherwise make the next tests run in consultation mode.
        mode_consultation = false;
        Fmain = nullptr;
    }

    void commandes_de_la_fenetre_principale_data()
    {
        QTest::addColumn<QString>("commande");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("tuiles_cachees");
        QTest::newRow("Parmêtrage") << "dxBarLargeButton4" << "cxTabSheet1" << false;
        QTest::newRow("Plan comptable") << "dxTileControl1Item11" << "cxTabSheet1" << true;
        QTest::newRow("fiche Tiers") << "dxTileControl1Item3" << "cxTabSheet2" << true;
        QTest::newRow("Filtrage OCR") << "dxTileControl1Item9" << "cxTabfiltre" << true;
    }

    void commandes_de_la_fenetre_principale()
    {
        QFETCH(QString, commande);
        QFETCH(QString, page);
        QFETCH(bool, tuiles_cachees);
        OK(prepare());
        TFmain w(QStringList{});
        Fmain = &w;
        // Other windows open the dialog through these static hooks. They must be in place once the
        // main window has been built.
        QVERIFY(TOKcherche_cpte::creation_compte != nullptr);
        QVERIFY(TOKfournisseurs::parametrages != nullptr);
        QVERIFY(bool(TFexport_comptable::ouvre_parametres));
        QVERIFY(fenetre_ocr::ouvre_parametres != nullptr);
        auto* bouton = w.findChild<QAbstractButton*>(commande);
        QVERIFY(bouton);
        // click() does nothing on a disabled button, and the wait below would then fail without
        // saying why.
        QVERIFY(bouton->isEnabled());
        QString vue;
        // Starts at true, so a dialog that never appeared fails the check below instead of passing
        // it by default.
        bool groupes_visibles = true;
        // Runs while the dialog is open, the only moment when its page and the hidden tiles can be
        // observed. Another kind of dialog leaves `vue` empty, which the comparison with the page
        // name catches.
        auto r = repond({{"", "", [&](QWidget* dlg) {
                              auto* p = qobject_cast<TOKparametres*>(dlg);
                              if (!p)
                                  return;
                              vue = p->cxPageControl1->currentWidget()->objectName();
                              // The main window itself is never shown here, so isVisible() would
                              // be false in any case; isVisibleTo() tells whether the group would
                              // show along with its window.
                              groupes_visibles = w.dxTileControl1Group1->isVisibleTo(&w);
                              p->close();
                          }}});
        bouton->click();
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QCOMPARE(vue, page);
        QVERIFY(!groupes_visibles);
        QVERIFY(w.dxTileControl1Group1->isVisibleTo(&w));
        Q_UNUSED(tuiles_cachees);
        // The global must be null again after closing, so that no caller keeps a pointer to a
        // finished dialog.
        QCOMPARE(OKparametres, nullptr);
        Fmain = nullptr;
    }
};

// Creates the QApplication and runs the private slots. The .moc include that follows is required
// because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstParametres)
#include "tst_parametres.moc"
