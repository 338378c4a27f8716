// The window of exported documents driven as a user drives it, on a dossier
// file and on a server dossier (MariaDB, reached through
// TALVANE_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD): the exported pages of
// the period beside their preview, "Décloture" on a period of the user's
// choice (one transaction: all the pages or none, the review window lists
// them again), and the re-export of the page images as PDF files with their
// linked pages merged in page order.
#include "tst_historique_outils.h"

#include "Uexport_comptable.h"
#include "Utools.h"
#include "formprogress.h"
#include "grille_revue.h"
#include "page_compta.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace pages_test;
using namespace historique_test;

class TstHistorique : public QObject
{
    Q_OBJECT

public:
    TstHistorique() : serveur_(QStringLiteral("tst_historique")) {}

private:
    serveur_mariadb serveur_;
    std::unique_ptr<Dossier> d_;
    std::unique_ptr<TFhistorique> f_;
    QTemporaryDir sortie_;

    // The dossier: batch 1 holds six exported pages of March 2024, one day
    // apart from 02/03 (page 1) to 07/03 (page 6), page 4 without charge
    // account (a fault mark), page 5 kept out of the export ("NO EXP");
    // page 7 is exported but dated in April, page 8 of March is not
    // exported yet, page 9 is not allowed for accounting.
    QString prepare(bool serveur)
    {
        f_.reset();
        QString e = nouveau_dossier(d_, serveur ? &serveur_ : nullptr, sortie_.path());
        if (e.isEmpty())
            e = d_->execute(QStringLiteral("update identification_societe set CODE_JO=?, CODE_JOVTE=?"),
                            {QStringLiteral("AC"), QStringLiteral("VT")});
        for (int p = 1; p <= 9 && e.isEmpty(); ++p) {
            QVariantMap plus;
            if (p == 4)
                plus.insert(QStringLiteral("CPTE_HT"), QString());
            if (p == 5)
                plus.insert(QStringLiteral("option1"), QStringLiteral("NO EXP"));
            if (p == 7)
                plus.insert(QStringLiteral("Date_document"), QDate(2024, 4, 2));
            if (p == 8)
                plus.insert(QStringLiteral("OK_export_cpta"), QStringLiteral("N"));
            if (p == 9)
                plus.insert(QStringLiteral("autorise_compta"), QStringLiteral("N"));
            e = page_exportee(*d_, 1, p, plus);
        }
        d_->dm().reinit_societe();
        return e;
    }

    QString ouvre(const QString& debut = QStringLiteral("01/03/2024"), const QString& fin = QStringLiteral("31/03/2024"))
    {
        DataModule1->ID_date_debut = debut;
        DataModule1->ID_date_fin = fin;
        f_ = std::make_unique<TFhistorique>();
        f_->show();
        if (!QTest::qWaitForWindowExposed(f_.get()))
            return QStringLiteral("fenêtre non affichée");
        QTest::qWait(80);
        return QString();
    }

    QList<int> pages_listees() const
    {
        QList<int> r;
        for (int i : f_->lignes_affichees())
            r << f_->DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt();
        return r;
    }

    QString marque(int page) const { return d_->valeur(1, page, QStringLiteral("OK_export_cpta")); }

    void cas_des_deux_bases()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        serveur_.connecte();
        if (!OKmessage)
            OKmessage = new TOKmessage();
        installe_periode();
        QVERIFY(sortie_.isValid());
    }

    void cleanup()
    {
        f_.reset();
        d_.reset();
        serveur_.supprime_bases();
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QDir(sortie_.path()).removeRecursively();
        QDir().mkpath(sortie_.path());
    }

    void cleanupTestCase() { serveur_.deconnecte(); }

    void marques_calculees_data()
    {
        QTest::addColumn<QString>("cpte_ttc");
        QTest::addColumn<QString>("cpte_ht");
        QTest::addColumn<double>("ttc");
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("autorise");
        QTest::addColumn<QString>("jo");
        QTest::addColumn<QString>("tp");
        QTest::addColumn<QString>("erreur");
        QTest::newRow("achat") << "F0001" << "606100" << 120.0 << "" << "O" << "ACH" << "F" << "";
        QTest::newRow("immobilisation") << "F0001" << "218300" << 120.0 << "" << "O" << "ACH" << "F" << "";
        QTest::newRow("vente") << "411CLIENT" << "706000" << 120.0 << "" << "O" << "VTE" << "F" << "";
        QTest::newRow("client sur charge") << "411CLIENT" << "606100" << 120.0 << "" << "O" << "??" << "F" << "";
        QTest::newRow("fournisseur sur produit") << "F0001" << "706000" << 120.0 << "" << "O" << "??" << "F" << "";
        QTest::newRow("avoir") << "F0001" << "606100" << -120.0 << "" << "O" << "ACH" << "A" << "";
        QTest::newRow("sans compte de charge") << "F0001" << "" << 120.0 << "" << "O" << "??" << "F" << "X";
        QTest::newRow("sans contrepartie") << "" << "606100" << 120.0 << "" << "O" << "ACH" << "F" << "X";
        QTest::newRow("déséquilibrée") << "F0001" << "606100" << 121.0 << "" << "O" << "ACH" << "F" << "X";
        // Kept out of the export: no mark at all, even with faults.
        QTest::newRow("NO EXP") << "" << "" << 0.0 << "NO EXP" << "O" << "" << "" << "";
        QTest::newRow("non autorisée") << "" << "" << 0.0 << "" << "N" << "" << "" << "";
    }

    void marques_calculees()
    {
        QFETCH(QString, cpte_ttc);
        QFETCH(QString, cpte_ht);
        QFETCH(double, ttc);
        QFETCH(QString, option1);
        QFETCH(QString, autorise);
        page_compta p;
        p.REF_fournisseur = QStringLiteral("55210055400013");
        p.REF_document = QStringLiteral("FA1");
        p.Date_document = QDate(2024, 3, 2);
        p.Total_HT = ttc < 0 ? -10000 : 10000;
        p.Total_TVA = ttc < 0 ? -2000 : 2000;
        p.Total_TTC = en_centimes(ttc);
        p.CPTE_TTC = cpte_ttc;
        p.CPTE_HT = cpte_ht;
        p.option1 = option1;
        p.autorise_compta = autorise;
        const champs_revue c = champs_calcules_historique(p, QStringLiteral("ACH"), QStringLiteral("VTE"));
        QTEST(c.JO, "jo");
        QTEST(c.TP, "tp");
        QTEST(c.erreur, "erreur");
    }

    void liste_de_la_periode_data() { cas_des_deux_bases(); }
    void liste_de_la_periode()
    {
        PREPARE_CAS();
        OK(ouvre());
        QCOMPARE(f_->windowTitle(), QStringLiteral("TALVANE  - ") + DataModule1->nom_dossier + QStringLiteral(" - liste docs exportés"));
        QCOMPARE(pages_listees(), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(f_->debut, QStringLiteral("'2024-03-01'"));
        QCOMPARE(f_->fin, QStringLiteral("'2024-03-31'"));
        // Read-only grid with the review grid's display forms.
        const int r = 0;
        auto cellule = [&](const char* c) {
            return f_->DataSourcebatch_page->index(r, f_->colonne(QString::fromLatin1(c)));
        };
        QCOMPARE(cellule("Total_TTC").data().toString(), QStringLiteral("120,00"));
        QCOMPARE(cellule("Date_document").data().toString(), QStringLiteral("02/03/2024"));
        QCOMPARE(cellule("JO").data().toString(), QStringLiteral("ACH"));
        for (int c = 0; c < f_->DataSourcebatch_page->columnCount(); ++c)
            QVERIFY(!(f_->DataSourcebatch_page->index(r, c).flags() & Qt::ItemIsEditable));
        QVERIFY(f_->grillepage->isColumnHidden(f_->colonne(QStringLiteral("Page_document"))));
        QVERIFY(f_->grillepage->isColumnHidden(f_->colonne(QStringLiteral("erreur"))));
        QVERIFY(!f_->grillepage->isColumnHidden(f_->colonne(QStringLiteral("CPTE_TTC"))));
        QCOMPARE(f_->colonne(QStringLiteral("REF_COMPTA")), -1);  // no duplicate column
        // Footer: the count under the name and the sums.
        QAbstractItemModel* pied = f_->pied_grillepage->model();
        QCOMPARE(pied->index(0, f_->colonne(QStringLiteral("Nom_fournisseur"))).data().toString(),
                 QStringLiteral("6 Doc(s)"));
        QCOMPARE(pied->index(0, f_->colonne(QStringLiteral("Total_TTC"))).data().toString(), QStringLiteral("720,00"));
        // The selected page's preview is drawn; the editors show its keys.
        QTRY_COMPARE(f_->page_dessinee(), 1);
        QCOMPARE(f_->editeur_ID_BATCH->text(), QStringLiteral("1"));
        QVERIFY(!f_->editeur_ID_BATCH->isEnabled());
        f_->grillepage->setCurrentIndex(f_->DataSourcebatch_page->index(2, 0));
        QTRY_COMPARE(f_->page_dessinee(), 3);
        QCOMPARE(f_->editeur_Page_BATCH->text(), QStringLiteral("3"));
        // The find panel narrows the rows and the footer.
        tape(f_->panneau_recherche, QStringLiteral("FA0002"));
        QTRY_COMPARE(pages_listees(), (QList<int>{2}));
        QCOMPARE(pied->index(0, f_->colonne(QStringLiteral("Total_TTC"))).data().toString(), QStringLiteral("120,00"));
    }

    // A narrower period unmarks only its rows without fault mark; the review
    // window lists them again, and the history no longer does.
    void decloture_periode_etroite_data() { cas_des_deux_bases(); }
    void decloture_periode_etroite()
    {
        PREPARE_CAS();
        OK(ouvre());
        auto vue = std::make_shared<periode_vue>();
        auto r = repond({{QStringLiteral("Oui"), QStringLiteral("Confirmer la décloture des documents déja exportés")},
                         saisit_periode(QStringLiteral("03/03/2024"), QStringLiteral("06/03/2024"), vue),
                         {QStringLiteral("OK"), QStringLiteral("Décloture des documents effectuée.")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(vue->titre, QStringLiteral("Réexport écritures"));
        QCOMPARE(vue->invite, QStringLiteral("Indiquez la période à réexporter."));
        QCOMPARE(vue->debut, QStringLiteral("01/03/2024"));
        QCOMPARE(vue->fin, QStringLiteral("31/03/2024"));
        // Pages 2, 3, 5 (NO EXP carries no mark) lie in the period; page 4
        // has a fault mark.
        QCOMPARE(marque(1), QStringLiteral("O"));
        QCOMPARE(marque(2), QStringLiteral("N"));
        QCOMPARE(marque(3), QStringLiteral("N"));
        QCOMPARE(marque(4), QStringLiteral("O"));
        QCOMPARE(marque(5), QStringLiteral("N"));
        QCOMPARE(marque(6), QStringLiteral("O"));
        QCOMPARE(marque(7), QStringLiteral("O"));
        QTRY_COMPARE(pages_listees(), (QList<int>{1, 4, 6}));
        QCOMPARE(f_->date_debut, QStringLiteral("03/03/2024"));
        // The dates outside the period last chosen show red.
        auto couleur = [this](int ligne) {
            return f_->DataSourcebatch_page->index(ligne, f_->colonne(QStringLiteral("Date_document")))
                .data(Qt::ForegroundRole);
        };
        QCOMPARE(couleur(0).value<QBrush>().color(), QColor(Qt::red));  // page 1, 02/03
        QCOMPARE(couleur(1), QVariant());                                 // page 4, 05/03
        f_.reset();

        // The review window lists the unmarked pages with those never exported.
        TFexport_comptable revue;
        Repondeur repondeur;
        revue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&revue));
        QDeadlineTimer fin(20000);
        QTest::qWait(100);
        while (!fin.hasExpired() && (revue.Timeraffectation->isActive() || revue.en_traitement))
            QTest::qWait(20);
        QList<int> revues;
        for (int i = 0; i < revue.DataSourcebatch_page->rowCount(); ++i)
            revues << revue.DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt();
        std::sort(revues.begin(), revues.end());
        QCOMPARE(revues, (QList<int>{2, 3, 5, 8}));
    }

    // With text in the find panel only the rows shown are unmarked; a period
    // without any row runs nothing and still gives the notice.
    void decloture_des_lignes_affichees()
    {
        OK(prepare(false));
        OK(ouvre());
        tape(f_->panneau_recherche, QStringLiteral("FA0003"));
        QTRY_COMPARE(pages_listees(), (QList<int>{3}));
        auto r = repond({{QStringLiteral("Oui")}, saisit_periode(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")),
                         {QStringLiteral("OK"), QStringLiteral("Décloture des documents effectuée.")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(marque(3), QStringLiteral("N"));
        for (int p : {1, 2, 5, 6})
            QCOMPARE(marque(p), QStringLiteral("O"));

        tape(f_->panneau_recherche, QString());
        auto r2 = repond({{QStringLiteral("Oui")}, saisit_periode(QStringLiteral("01/12/2024"), QStringLiteral("31/12/2024")),
                          {QStringLiteral("OK"), QStringLiteral("Décloture des documents effectuée.")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r2->finies(), qPrintable(r2->bilan()));
        QVERIFY2(r2->ok(), qPrintable(r2->bilan()));
        for (int p : {1, 2, 5, 6})
            QCOMPARE(marque(p), QStringLiteral("O"));
    }

    // "Non" to the confirmation, or a cancelled period, changes nothing.
    void decloture_abandonnee()
    {
        OK(prepare(false));
        OK(ouvre());
        const QStringList avant = d_->pages();
        auto r = repond({{QStringLiteral("Non")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        auto r2 = repond({{QStringLiteral("Oui")}, {QStringLiteral("cxButton1")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r2->finies(), qPrintable(r2->bilan()));
        QVERIFY2(r2->ok(), qPrintable(r2->bilan()));
        QTest::qWait(50);
        QCOMPARE(d_->pages(), avant);
        QCOMPARE(f_->date_debut, QStringLiteral("01/03/2024"));
    }

    // A statement refused by the database rolls back the whole unmarking.
    void decloture_refusee_data() { cas_des_deux_bases(); }
    void decloture_refusee()
    {
        PREPARE_CAS();
        QFETCH(bool, serveur);
        OK(d_->execute(serveur ? QStringLiteral("create trigger refus_decloture before update on Batch_numerisation_page "
                                                "for each row begin if NEW.Page_BATCH = 6 then signal sqlstate '45000' "
                                                "set message_text = 'refus'; end if; end")
                               : QStringLiteral("create trigger refus_decloture before update on Batch_numerisation_page "
                                                "when NEW.Page_BATCH = 6 begin select raise(abort, 'refus'); end")));
        OK(ouvre());
        auto r = repond({{QStringLiteral("Oui")}, saisit_periode(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")),
                         {QStringLiteral("OK"), QStringLiteral("Erreur transaction pendant l'afection des comptes")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget());  // no completion notice
        for (int p : {1, 2, 3, 5, 6})
            QCOMPARE(marque(p), QStringLiteral("O"));
        QCOMPARE(pages_listees(), (QList<int>{1, 2, 3, 4, 5, 6}));
    }

    // Batch 12, page 3, prefix XY: the page's file holds its linked pages in
    // page order; the linked pages keep their own files.
    void reexport_pages_liees_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::addColumn<int>("liees");
        QTest::addColumn<QStringList>("fichiers");
        QTest::addColumn<QList<int>>("pages");
        const QStringList deux = {"XY00001200001.PDF", "XY00001200002.PDF", "XY00001200003.PDF"};
        const QStringList apres = {"XY00001200003.PDF", "XY00001200004.PDF"};
        QTest::newRow("seule") << false << 0 << QStringList{"XY00001200003.PDF"} << QList<int>{3};
        QTest::newRow("deux avant") << false << 2 << deux << QList<int>{1, 2, 3};
        QTest::newRow("une après") << false << -1 << apres << QList<int>{3, 4};
        QTest::newRow("deux avant, serveur") << true << 2 << deux << QList<int>{1, 2, 3};
        QTest::newRow("une après, serveur") << true << -1 << apres << QList<int>{3, 4};
    }

    void reexport_pages_liees()
    {
        QFETCH(bool, serveur);
        QFETCH(int, liees);
        QFETCH(QStringList, fichiers);
        QFETCH(QList<int>, pages);
        if (serveur)
            BESOIN_MARIADB(serveur_);
        f_.reset();
        d_ = std::make_unique<Dossier>();
        OK(d_->ouvre(serveur ? &serveur_ : nullptr));
        OK(societe(*d_, sortie_.path()));
        // The linked pages are not listed themselves (not exported, or not
        // allowed for accounting): they are written all the same.
        OK(page_exportee(*d_, 12, 1, cols({{"OK_export_cpta", "N"}})));
        OK(page_exportee(*d_, 12, 2, cols({{"autorise_compta", "N"}})));
        OK(page_exportee(*d_, 12, 3, cols({{"Page_document", liees}})));
        OK(page_exportee(*d_, 12, 4, cols({{"OK_export_cpta", "N"}})));
        // Page 5 has a fault mark, page 6 no preview: neither is written.
        OK(page_exportee(*d_, 12, 5, cols({{"CPTE_TTC", ""}})));
        OK(page_exportee(*d_, 12, 6, cols({{"Page_document", -1}}), false));
        OK(page_exportee(*d_, 12, 7, cols({{"OK_export_cpta", "N"}})));
        const QStringList avant = d_->pages();
        OK(ouvre());
        const QString dossier = QDir(sortie_.path()).filePath(QStringLiteral("export pdf"));
        QVERIFY(QDir().mkpath(dossier));
        auto titre = std::make_shared<QString>();
        auto vue = std::make_shared<periode_vue>();
        auto r = repond({saisit_periode(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), vue),
                         choisit_dossier(dossier, titre),
                         {QStringLiteral("OK"), QStringLiteral("Réexport des documents en PDF effectuée.")}});
        clique(f_->SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(vue->titre, QStringLiteral("Réexport des PDFs"));
        QCOMPARE(*titre, QStringLiteral("Export documents en format PDF"));
        QCOMPARE(arbre(dossier), fichiers);
        QList<int> attendues;
        for (int p : pages)
            attendues << largeur(p);
        QCOMPARE(largeurs(QDir(dossier).filePath(QStringLiteral("XY00001200003.PDF"))), attendues);
        for (const QString& f : fichiers)
            if (f != QLatin1String("XY00001200003.PDF"))
                QCOMPARE(largeurs(QDir(dossier).filePath(f)).size(), 1);
        QCOMPARE(d_->pages(), avant);  // nothing changed in the dossier
    }

    // A preview that is no image gives one message naming its file and the
    // reason; the other pages are written.
    void reexport_apercu_illisible()
    {
        OK(prepare(false));
        OK(d_->execute(QStringLiteral("update Batch_numerisation_page set Document=? where ID_BATCH=1 and Page_BATCH=2"),
                       {QByteArray("pas une image")}));
        // An image of the user's named like a page file stays as it is.
        {
            QFile f(QDir(sortie_.path()).filePath(QStringLiteral("XY00000100001.jpg")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("image");
        }
        OK(ouvre());
        auto r = repond({saisit_periode(QStringLiteral("01/03/2024"), QStringLiteral("03/03/2024")),
                         choisit_dossier(sortie_.path()),
                         {QStringLiteral("OK"), QStringLiteral("XY00000100002.PDF\rConversion impossible mémoire insuffisante")}});
        clique(f_->SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTest::qWait(100);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(arbre(sortie_.path()), (QStringList{"XY00000100001.PDF", "XY00000100001.jpg"}));
        QCOMPARE(f_->date_fin, QStringLiteral("03/03/2024"));
    }

    // The common data folder of the program takes no PDF: the re-export is
    // refused with its message before anything is written.
    void reexport_dans_les_donnees_du_programme()
    {
        OK(prepare(false));
        OK(ouvre());
        const QString commun = DataModule1->chemin_commun;
        const QStringList avant = arbre(commun);
        auto r = repond({saisit_periode(QStringLiteral("01/03/2024"), QStringLiteral("03/03/2024")),
                         choisit_dossier(commun),
                         {QStringLiteral("OK"), QStringLiteral("Cet emplacement est celui des données du programme")}});
        clique(f_->SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTest::qWait(100);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(arbre(commun), avant);
    }

    // A consultation-only dossier never takes an export mark off.
    void decloture_refusee_en_consultation()
    {
        OK(prepare(false));
        OK(ouvre());
        const QStringList avant = d_->pages();
        mode_consultation = true;
        f_->AdvGlowButton3Click();
        mode_consultation = false;
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(d_->pages(), avant);
        // Opened in consultation mode, the window offers no change at all.
        mode_consultation = true;
        const QString e = ouvre();
        mode_consultation = false;
        OK(e);
        QVERIFY(!f_->AdvGlowButton3->isEnabled());
        QVERIFY(!f_->ToolButton2->isEnabled());
        QVERIFY(!f_->ToolButton12->isEnabled());
        QVERIFY(f_->SpeedButton3->isEnabled());  // writing PDF files changes no page
    }

    // A folder dialog left with Cancel writes nothing.
    void reexport_annule()
    {
        OK(prepare(false));
        OK(ouvre());
        auto r = repond({saisit_periode(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")), annule_dialogue()});
        clique(f_->SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(arbre(sortie_.path()), QStringList());
    }
};

QTEST_MAIN(TstHistorique)
#include "tst_historique.moc"
