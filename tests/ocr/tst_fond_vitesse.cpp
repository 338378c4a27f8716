// The unattended scan-folder task on a dossier file with the engines of the
// build, as a scheduler runs it at night: notices that never hold the run,
// one background window (engines loaded once) for all the files, the batch
// of a file found by its key among many, the indexing that reads only the
// page's own characters, and the pages that are no pages (larger than any
// paper, left blank by a render that gave up) failing alone.
#include <QApplication>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include "Udatamodule1.h"
#include "Umain.h"
#include "Utools.h"
#include "dataset.h"
#include "fenetres_dossier.h"
#include "fmWaitU.h"
#include "fmocr_engine.h"
#include "ocr_hote.h"
#include "tst_fenetres_pages.h"

using namespace fenetres;

namespace {

QString lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int compte(const QString& texte, const QString& motif)
{
    return texte.count(motif);
}

QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
{
    QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

void vieillit(const QString& chemin)
{
    QFile f(chemin);
    if (f.open(QIODevice::ReadWrite)) {
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        f.close();
    }
}

// The invoice, then a page of `cote_mm` x `cote_mm`, then the invoice again.
bool ecrit_pdf_avec_grande_page(const QString& chemin, double cote_mm)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    dessine_facture(p);
    w.setPageSize(QPageSize(QSizeF(cote_mm, cote_mm), QPageSize::Millimeter, QStringLiteral("affiche"),
                            QPageSize::ExactMatch));
    w.newPage();
    p.setFont(police(40));
    p.drawText(300, 300, QStringLiteral("AFFICHE"));
    w.setPageSize(QPageSize(QPageSize::A4));
    w.newPage();
    dessine_facture(p);
    return p.end();
}

}  // namespace

class tst_fond_vitesse : public QObject
{
    Q_OBJECT

    dossier_sqlite dossier;
    QString logs;

    void ouvre_dossier()
    {
        const QString erreur = dossier.ouvre(QStringLiteral("Vitesse"));
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
    }

private slots:
    void initTestCase()
    {
        ouvre_dossier();
        // The STANDARD edition: NSOCR only.
        QVERIFY(installe_moteurs(DataModule1->chemin_prog, true, false));
        if (!fmWait)
            fmWait = new TfmWait();
        logs = dossier.racine() + QStringLiteral("/logs");
        QDir().mkpath(logs);
    }

    void init()
    {
        ouvre_dossier();
        liste_erreurs.clear();
        mode_tache_de_fond = false;
        nom_log_histo = logs + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction());
        nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
    }

    void cleanup()
    {
        mode_tache_de_fond = false;
        hote_ocr = nullptr;
        QFile::remove(DataModule1->chemin_prog + DataModule1->fusername + QStringLiteral("TALVANE.INI"));
    }

    // Unattended, a notice is shown without waiting: the call returns while
    // the notice is still up, not modal, written to the history log; it
    // closes by itself after its delay and the next one follows it.
    void notice_sans_attente()
    {
        ocr_hote_simple h;
        hote_ocr = &h;
        mode_tache_de_fond = true;
        TfmVURK_engine f;
        QVERIFY(f.okinit);
        f.AdvTaskDialog1->delai_fermeture = 400;
        f.AdvTaskDialog1->Execute(QStringLiteral("Importation batch  n° 7 terminé 1 page(s) traitée(s)"));
        f.AdvTaskDialog1->Execute(QStringLiteral("Batch déja importé\r\rlot/a.pdf"));
        // Back at once: both notices are still to be seen.
        auto* avis = qobject_cast<QMessageBox*>(
            [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("avis_tache_de_fond"))
                        return w;
                return static_cast<QWidget*>(nullptr);
            }());
        QVERIFY(avis);
        QVERIFY(avis->isVisible());
        QVERIFY(!avis->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(!f.AdvTaskDialog1->isVisible());
        QCOMPARE(avis->text(), QStringLiteral("Importation batch  n° 7 terminé 1 page(s) traitée(s)"));
        QCOMPARE(avis->windowTitle(), QStringLiteral("TALVANE TF"));
        QCOMPARE(avis->icon(), QMessageBox::Warning);
        QCOMPARE(f.AdvTaskDialog1->messages_vus,
                 (QStringList{QStringLiteral("Importation batch  n° 7 terminé 1 page(s) traitée(s)"),
                              QStringLiteral("Batch déja importé\r\rlot/a.pdf")}));
        const QString h1 = lit(nom_log_histo + QStringLiteral(".log"));
        QVERIFY2(h1.contains(QStringLiteral(" Importation batch n° 7 terminé 1 page(s) traitée(s)\r\n")), qPrintable(h1));
        QVERIFY2(h1.contains(QStringLiteral(" Batch déja importé lot/a.pdf\r\n")), qPrintable(h1));
        // The second one follows when the first has closed itself.
        QTRY_COMPARE(avis->text(), QStringLiteral("Batch déja importé\n\nlot/a.pdf"));
        QVERIFY(avis->isVisible());
        QTRY_VERIFY(!avis->isVisible());
        // An interactive run still shows it and waits for its delay.
        mode_tache_de_fond = false;
        f.AdvTaskDialog1->delai_fermeture = 50;
        bool vu_modal = false;
        QTimer::singleShot(0, this, [&] { vu_modal = QApplication::activeModalWidget() == f.AdvTaskDialog1; });
        f.AdvTaskDialog1->Execute(QStringLiteral("Fin de tache de fond"));
        QVERIFY(vu_modal);
    }

    // Three invoices in the watched folder, run unattended: one background
    // window serves them all (the engines are loaded once), each file gets
    // its batch and its notice, the run goes on while a notice is up, and
    // the window is released when the loop ends.
    void une_fenetre_pour_tous_les_fichiers()
    {
        const QString scans = dossier.racine() + QStringLiteral("/scans_plusieurs");
        QDir().mkpath(scans);
        for (const char* nom : {"a.pdf", "b.pdf", "c.pdf"}) {
            QVERIFY(ecrit_pdf(scans + QLatin1Char('/') + QLatin1String(nom)));
            vieillit(scans + QLatin1Char('/') + QLatin1String(nom));
        }
        QVERIFY(dossier.ecrit({{QStringLiteral("SIRET"), QStringLiteral("73282932000074")},
                               {QStringLiteral("RENS_07"), scans}})
                    .isEmpty());
        const int chargements = TfmVURK_engine::chargements_moteurs;
        const QString log = logs + QStringLiteral("/plusieurs");
        TFmain w({QStringLiteral("log=") + log, QStringLiteral("tache=TFONDSTOP")});
        w.intervalle_surveillance_ms = 20;
        w.delai_stabilite_ms = 60;  // a file unchanged over three looks is taken
        w.show();
        w.Timerlance->stop();
        mode_tache_de_fond = true;
        QSet<TfmVURK_engine*> fenetres;
        int traitements_sous_avis = 0;
        bool visible_avant = false;
        QTimer sonde;
        connect(&sonde, &QTimer::timeout, this, [&] {
            bool avis = false;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->objectName() == QLatin1String("avis_tache_de_fond") && t->isVisible())
                    avis = true;
            if (fmVURK_engine) {
                fenetres.insert(fmVURK_engine);
                // A page being processed while a former notice is still up.
                if (fmVURK_engine->en_traitement && avis && visible_avant)
                    ++traitements_sous_avis;
            }
            visible_avant = avis;
        });
        sonde.start(5);
        w.dxBarLargeButton11Click();
        sonde.stop();
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(TfmVURK_engine::chargements_moteurs, chargements + 1);
        QCOMPARE(fenetres.size(), 1);
        QVERIFY(traitements_sous_avis > 0);
        QCOMPARE(fmVURK_engine, nullptr);
        QTRY_VERIFY(w.findChildren<TfmVURK_engine*>().isEmpty());
        QCOMPARE(w.TFnombre_batch, 3);
        QCOMPARE(w.TFnombre_doc, 3);
        const QString h = lit(log + QStringLiteral(".log"));
        QCOMPARE(compte(h, QStringLiteral(" terminé 1 page(s) traitée(s)\r\n")), 3);
        QVERIFY(h.contains(QStringLiteral(" Ajout batch(s) en TACHE DE FOND : 3\r\n")));
        QVERIFY(!h.contains(QStringLiteral("tache de fond stoppée")));

        ouvre_dossier();
        // Each batch is named by the TIFF its PDF was rendered to.
        for (const char* nom : {"a.tiff", "b.tiff", "c.tiff"}) {
            const QString fin = QStringLiteral("scans_plusieurs/TRAITES/") + QLatin1String(nom);
            const QVariant id = valeur(QStringLiteral("select ID from Batch_numerisation where substr(Nom_fichier, -?) = ?"),
                                       {int(fin.size()), fin});
            QVERIFY2(id.isValid(), qPrintable(fin));
            QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation_page where ID_BATCH = ?"), {id})
                         .toInt(),
                     1);
            QVERIFY(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ?"), {id})
                        .toInt()
                    > 50);
        }
    }

    // The batch of a file among many, with names that differ only by case
    // or a blank: the first of its name in ID order, the table on it (its
    // pages follow, the next row is the next ID); an unknown name leaves the
    // table where it was; a new file gets its row.
    void batch_trouve_parmi_beaucoup()
    {
        ocr_hote_simple h;
        hote_ocr = &h;
        TfmVURK_engine f;
        QVERIFY(f.ouvrir_batch());
        QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("insert into Batch_numerisation (Nom_fichier, Nbre_pages_doc) values (?, 1)")));
        auto ajoute = [&](const QString& nom) {
            q.bindValue(0, nom);
            if (!q.exec())
                return QVariant();
            return q.lastInsertId();
        };
        QVariant cible, double_cible, suivant;
        for (int i = 0; i < 5000; ++i) {
            ajoute(QStringLiteral("archives/scan_%1.pdf").arg(i));
            if (i == 2500) {
                ajoute(QStringLiteral("LOT/Facture.pdf"));
                ajoute(QStringLiteral("lot/facture.pdf "));
                cible = ajoute(QStringLiteral("lot/facture.pdf"));
                suivant = ajoute(QStringLiteral("archives/apres.pdf"));
            }
            if (i == 4000)
                double_cible = ajoute(QStringLiteral("lot/facture.pdf"));
        }
        QVERIFY(cible.isValid() && double_cible.isValid());
        QSqlQuery page(db);
        QVERIFY(page.prepare(QStringLiteral("insert into Batch_numerisation_page (ID_BATCH, Page_BATCH) values (?, ?)")));
        for (const QVariant& id : {cible, double_cible}) {
            page.bindValue(0, id);
            page.bindValue(1, 1);
            QVERIFY2(page.exec(), qPrintable(page.lastError().text()));
        }
        QVERIFY(db.commit());
        f.UniTablebatch->refresh();

        QVERIFY(f.recherche_batch(QStringLiteral("lot/facture.pdf")));
        QCOMPARE(f.UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), cible.toInt());
        QCOMPARE(f.UniTablebatch->fieldByName(QStringLiteral("Nom_fichier")).asString(), QStringLiteral("lot/facture.pdf"));
        QCOMPARE(f.UniTablebatch_page->recordCount(), 1);
        QCOMPARE(f.UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger(), cible.toInt());
        QCOMPARE(f.initalise_batch(QStringLiteral("lot/facture.pdf")), cible.toInt());
        QVERIFY(!f.nouveau_batch);
        // The row's place in the table is worked out when asked for.
        QVERIFY(f.UniTablebatch->next());
        QCOMPARE(f.UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), suivant.toInt());
        QCOMPARE(f.UniTablebatch->recNo(),
                 valeur(QStringLiteral("select count(*) from Batch_numerisation where ID < ?"), {suivant}).toInt());

        QVERIFY(!f.recherche_batch(QStringLiteral("lot/absent.pdf")));
        QCOMPARE(f.UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger(), suivant.toInt());

        // A new file: a row of its own, the table on it.
        const int id = f.initalise_batch(QStringLiteral("lot/nouveau.pdf"));
        QVERIFY(f.nouveau_batch);
        QCOMPARE(id, valeur(QStringLiteral("select max(ID) from Batch_numerisation")).toInt());
        QCOMPARE(f.UniTablebatch->fieldByName(QStringLiteral("Nom_fichier")).asString(), QStringLiteral("lot/nouveau.pdf"));
        QCOMPARE(f.UniTablebatch_page->recordCount(), 0);
    }

    // The indexing reads each page's own characters in reading order: a word
    // spread over two pages, or over two batches, indexes neither; one whose
    // characters were stored out of order indexes its page.
    void indexation_lit_les_caracteres_de_la_page()
    {
        QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("delete from Batch_numerisation_element")));
        QVERIFY(q.exec(QStringLiteral("delete from Batch_numerisation_page")));
        QVERIFY(q.exec(QStringLiteral("insert into Batch_numerisation (Nom_fichier) values ('index_1.pdf')")));
        const int b1 = q.lastInsertId().toInt();
        QVERIFY(q.exec(QStringLiteral("insert into Batch_numerisation (Nom_fichier) values ('index_2.pdf')")));
        const int b2 = q.lastInsertId().toInt();
        struct page_texte
        {
            int batch, page;
            QString texte;
            QList<int> ordre;  // storage order of the characters
        };
        const QList<page_texte> pages = {
            {b1, 1, QStringLiteral("LOYER"), {4, 2, 0, 3, 1}},  // out of order, reads LOYER
            {b1, 2, QStringLiteral("LO"), {0, 1}},
            {b1, 3, QStringLiteral("YER"), {0, 1, 2}},
            {b2, 1, QStringLiteral("YERLO"), {0, 1, 2, 3, 4}},  // LOYER only if read past the page
        };
        QSqlQuery p(db);
        QVERIFY(p.prepare(QStringLiteral("insert into Batch_numerisation_page (ID_BATCH, Page_BATCH) values (?, ?)")));
        QSqlQuery c(db);
        QVERIFY(c.prepare(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Item) "
                                         "values (?, ?, ?, ?)")));
        for (const page_texte& pt : pages) {
            p.bindValue(0, pt.batch);
            p.bindValue(1, pt.page);
            QVERIFY2(p.exec(), qPrintable(p.lastError().text()));
            for (int i : pt.ordre) {
                c.bindValue(0, pt.batch);
                c.bindValue(1, pt.page);
                c.bindValue(2, i + 1);
                c.bindValue(3, int(pt.texte.at(i).unicode()));
                QVERIFY2(c.exec(), qPrintable(c.lastError().text()));
            }
        }
        mode_tache_de_fond = true;
        DataModule1->indexation_batch(QStringLiteral("loyer"), 0);
        QSqlQuery r(db);
        QVERIFY(r.exec(QStringLiteral("select ID_BATCH, Page_BATCH from Batch_numerisation_page "
                                      "where ENTETE_COL like '%LOYER%' order by 1, 2")));
        QStringList indexees;
        while (r.next())
            indexees << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
        QCOMPARE(indexees, QStringList{QString::number(b1) + QStringLiteral("/1")});
    }

    // A page larger than any paper, or left blank by a render that gave up,
    // is a failed page: its line in the error log, no page row, no 1 x 1
    // page; the other pages of the document are stored and the task goes on.
    void page_hors_limites_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QString>("raison");
        QTest::newRow("page de 5 m") << "pdf" << "page de 5000 x 5000 mm, plus de 1,5 m de côté";
        QTest::newRow("page vide du rendu") << "tiff" << "page de 1 x 1 pixels, trop petite pour être une page";
    }
    void page_hors_limites()
    {
        QFETCH(QString, cas);
        QFETCH(QString, raison);
        ocr_hote_simple h;
        hote_ocr = &h;
        const QString scans = dossier.racine() + QStringLiteral("/scans_limites");
        QDir().mkpath(scans);
        QVERIFY(dossier.ecrit({{QStringLiteral("RENS_02"), scans}}).isEmpty());
        const QString nom = QStringLiteral("affiche_") + cas;
        if (cas == QLatin1String("pdf")) {
            QVERIFY(ecrit_pdf_avec_grande_page(scans + QLatin1Char('/') + nom + QStringLiteral(".pdf"), 5000));
        } else {
            // The TIFF a former conversion left beside its PDF, with the
            // blank page that stands for a page it could not render.
            QImage vide(1, 1, QImage::Format_Grayscale8);
            vide.fill(255);
            const QImage facture = page_image(dessine_facture);
            QVERIFY(ecrit_tiff(scans + QLatin1Char('/') + nom + QStringLiteral(".tiff"), {facture, vide, facture}));
        }
        const QString fichier = nom + (cas == QLatin1String("pdf") ? QStringLiteral(".pdf") : QStringLiteral(".tiff"));
        TfmVURK_engine f;
        f.AdvTaskDialog1->delai_fermeture = 10;
        QVERIFY(f.ouvrir_batch());
        QVERIFY(f.ouvrir_document(fichier));
        f.traitement_batch(false);
        QVERIFY2(!h.v_okfermer, qPrintable(f.AdvTaskDialog1->messages_vus.join(QLatin1Char('|'))));
        const int id = f.ID_batch_selection;
        QVERIFY(id > 0);
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
        QVERIFY(q.prepare(QStringLiteral("select Page_BATCH, Largeur_pixel, Hauteur_pixel from Batch_numerisation_page "
                                         "where ID_BATCH = ? order by Page_BATCH")));
        q.addBindValue(id);
        QVERIFY(q.exec());
        QList<int> stockees;
        while (q.next()) {
            stockees << q.value(0).toInt();
            // An A4 page at 300 DPI (the rendering may give a pixel less).
            QVERIFY(qAbs(q.value(1).toInt() - A4_W) <= 1);
            QVERIFY(qAbs(q.value(2).toInt() - A4_H) <= 1);
        }
        QCOMPARE(stockees, (QList<int>{1, 3}));
        QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = 2"),
                        {id})
                     .toInt(),
                 0);
        const QString e = lit(nom_log_erreurs + QStringLiteral(".log"));
        QVERIFY2(e.contains(QStringLiteral(" Page illisible, batch numéro ") + QString::number(id) + QStringLiteral(" page 2 : ")
                            + raison + QStringLiteral(", page non enregistrée\r\n")),
                 qPrintable(e));
        QVERIFY(!e.contains(QStringLiteral(" page 1 ")) && !e.contains(QStringLiteral(" page 3 ")));
        QCOMPARE(f.AdvTaskDialog1->messages_vus,
                 QStringList{QStringLiteral("Importation batch  n° ") + QString::number(id)
                             + QStringLiteral(" terminé 2 page(s) traitée(s)")});
    }

    // A recognition that outlasts the limit of the per-user settings file
    // is stopped by the engine: the engine error stops the task as any
    // engine error does, the page gets its line and no row.
    void reconnaissance_arretee_par_la_limite()
    {
        ocr_hote_simple h;
        hote_ocr = &h;
        QCOMPARE(TfmVURK_engine::limite_reconnaissance_ms(), 300000);
        QFile ini(DataModule1->chemin_prog + DataModule1->fusername + QStringLiteral("TALVANE.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nAdresse serveur=/srv\r\nLimite reconnaissance page = 0,001\r\n");
        ini.close();
        QCOMPARE(TfmVURK_engine::limite_reconnaissance_ms(), 1);

        const QString scans = dossier.racine() + QStringLiteral("/scans_limite_temps");
        QDir().mkpath(scans);
        QVERIFY(dossier.ecrit({{QStringLiteral("RENS_02"), scans}}).isEmpty());
        QVERIFY(ecrit_tiff(scans + QStringLiteral("/lente.tiff"), {page_image(dessine_facture)}));
        TfmVURK_engine f;
        f.AdvTaskDialog1->delai_fermeture = 10;
        QVERIFY(f.ouvrir_batch());
        QVERIFY(f.ouvrir_document(QStringLiteral("lente.tiff")));
        f.traitement_batch(false);
        const int id = f.ID_batch_selection;
        QVERIFY(id > 0);
        QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation_page where ID_BATCH = ?"), {id}).toInt(), 0);
        QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ?"), {id}).toInt(),
                 0);
        const QString m = QStringLiteral("Ocr_OcrImg Error #70000009 dans  batch numéro ") + QString::number(id);
        QCOMPARE(f.AdvTaskDialog1->messages_vus, (QStringList{m, QStringLiteral("Fin de tache de fond")}));
        QVERIFY(h.v_okfermer);
        const QString e = lit(nom_log_erreurs + QStringLiteral(".log"));
        QVERIFY2(e.contains(QStringLiteral(" Reconnaissance impossible, batch numéro ") + QString::number(id)
                            + QStringLiteral(" page 1 : page non enregistrée\r\n")),
                 qPrintable(e));
    }
};

QTEST_MAIN(tst_fond_vitesse)
#include "tst_fond_vitesse.moc"
