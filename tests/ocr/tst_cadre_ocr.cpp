// The card frame inside the batch window, on a dossier file: laid out in the
// tab "Fournisseurs ou tiers", its table opened and closed with the batch
// tables and walked in identifier order, and the page list's supplier picker,
// which is the real card picker: a new card started from the searched text,
// its hint, a refused save that keeps the picker open, the chosen identifier.

#include "tst_batch_outils.h"

#include <QLayout>
#include <QLineEdit>
#include <QTableView>

#include "UOKfournisseurs.h"
#include "Ucadrefournisseurs.h"
#include "Uokoption.h"
#include "dataset.h"
#include "fmocr_batch.h"
#include "modal.h"

using namespace batch_test;

class tst_cadre_ocr : public QObject
{
    Q_OBJECT

    banc banc_;
    std::unique_ptr<TfmVURK_batch> w_;

    QStringList cartes() const
    {
        QStringList r;
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        q.exec(QStringLiteral("select Identification, Raison_sociale from parametres_fournisseurs order by "
                              "Identification"));
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return r;
    }

private slots:
    void initTestCase()
    {
        const QString e = banc_.prepare();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QVERIFY(ajoute_batch(QStringLiteral("scans/lot.pdf"), 1) > 0);
        QVERIFY(ajoute_page(ajoute_batch(QStringLiteral("scans/lot2.pdf"), 1), 1).isEmpty());
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        for (const auto& [id, nom] : {std::pair{"55210055400013", "ALPHA"}, std::pair{"44306184100047", "DUPONT SA"}})
            QVERIFY2(q.exec(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) "
                                           "values ('%1', '%2')")
                                .arg(QString::fromLatin1(id), QString::fromLatin1(nom))),
                     qPrintable(q.lastError().text()));
        w_ = std::make_unique<TfmVURK_batch>();
        QVERIFY2(w_->okinit, "moteur NSOCR introuvable");
        w_->resize(1900, 900);
        w_->show();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTRY_VERIFY(w_->UniTablebatch->active());
    }

    void cleanupTestCase()
    {
        if (w_)
            w_->close();
        w_.reset();
    }

    // The frame lives in its tab, shows the cards sorted by name while its
    // table keeps the identifier order the supplier lookup walks.
    void cadre_dans_l_onglet()
    {
        TCadrefournisseurs* c = w_->Cadrefournisseurs1;
        QVERIFY(c);
        QCOMPARE(c->objectName(), QStringLiteral("Cadrefournisseurs1"));
        QVERIFY(w_->TabSheet3->isAncestorOf(c));
        QVERIFY(w_->TabSheet3->layout()->indexOf(c) >= 0);
        QVERIFY(c->UniTablefournisseur->active());
        QCOMPARE(c->UniTablecol->masterSource(), c->UniTablefournisseur);
        QVERIFY(c->UniTablefournisseur->first());
        QCOMPARE(c->UniTablefournisseur->fieldByName(QStringLiteral("Identification")).asString(),
                 QStringLiteral("44306184100047"));
        QAbstractItemModel* m = c->grillefournisseur->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("ALPHA"));
        QVERIFY(findChild_table(QStringLiteral("UniTablefournisseur")));
    }

    // The page list's picker: no card for the text, the user accepts a new
    // one; the picker shows it with its identifier and asks for its name; a
    // name already taken is refused and the picker stays; a free one is saved
    // and chosen.
    void picker_de_la_liste_des_pages()
    {
        QVERIFY(fenetre_ocr::cree_selecteur_fournisseurs);
        QStringList vus;
        bool reste_ouvert = false;
        QString identifiant_vu;
        auto oui = answer_modal(QStringLiteral("Oui"));
        // The question comes first, then the picker: a watch takes the
        // picker once it is the active modal window.
        QTimer guet;
        guet.setInterval(20);
        bool pris = false;
        connect(&guet, &QTimer::timeout, this, [&] {
            auto* p = qobject_cast<TOKfournisseurs*>(QApplication::activeModalWidget());
            if (!p || pris)
                return;
            pris = true;
            guet.stop();
            Table* t = p->Cadrefournisseurs1->UniTablefournisseur;
            identifiant_vu = t->fieldByName(QStringLiteral("Identification")).asString();
            pages_repondeur r;
            QTest::qWait(500);
            tape(p->Cadrefournisseurs1->editeur(QStringLiteral("Raison_sociale")), QStringLiteral("dupont sa"));
            clique(p->cxok);
            QTest::qWait(100);
            reste_ouvert = p->isVisible();
            tape(p->Cadrefournisseurs1->editeur(QStringLiteral("Raison_sociale")), QStringLiteral("zeta sarl"));
            vus = r.textes;
            clique(p->cxok);
            // A picker still open is closed, so that the test cannot hang.
            QTimer::singleShot(2000, [] {
                if (auto* d = qobject_cast<TOKfournisseurs*>(QApplication::activeModalWidget()))
                    d->done(-1);
            });
        });
        guet.start();
        const QString choisi = w_->choix_fournisseur(QStringLiteral("ZZZ NOUVEAU"));
        QVERIFY2(oui->pressed, qPrintable(oui->error));
        QCOMPARE(identifiant_vu, QStringLiteral("ZZZ NOUVEAU"));
        QVERIFY(reste_ouvert);
        QCOMPARE(vus, (QStringList{QStringLiteral("Nouvelle fiche tiers\r\rEntrez sa raison sociale\r\rRenseignez les "
                                                  "numéros de cptes"),
                                   QStringLiteral("Raison sociale déjà enregistrée")}));
        QCOMPARE(choisi, QStringLiteral("ZZZ NOUVEAU"));
        QCOMPARE(cartes(), (QStringList{QStringLiteral("44306184100047|DUPONT SA"), QStringLiteral("55210055400013|ALPHA"),
                                        QStringLiteral("ZZZ NOUVEAU|ZETA SARL")}));
        // The window's own card table sees the new card.
        QCOMPARE(w_->Cadrefournisseurs1->grillefournisseur->model()->rowCount(), 3);
        QCOMPARE(OKfournisseurs, nullptr);
    }

private:
    Table* findChild_table(const QString& nom) const { return w_->findChild<Table*>(nom); }

    // Answers every shared message box with OK and keeps its text.
    struct pages_repondeur
    {
        QStringList textes;
        QTimer t;
        pages_repondeur()
        {
            t.setInterval(10);
            QObject::connect(&t, &QTimer::timeout, [this] {
                auto* boite = qobject_cast<TOKmessage*>(QApplication::activeModalWidget());
                if (boite && boite->isVisible()) {
                    textes << boite->message();
                    press_button(boite, QStringLiteral("OK"));
                }
            });
            t.start();
        }
    };
};

QTEST_MAIN(tst_cadre_ocr)
#include "tst_cadre_ocr.moc"
