// The real program run unattended on a watched folder: talvane base=...
// tache=TFONDSTOP processes every PDF that waits there into the dossier, sets
// a copy already processed aside, writes its end-of-run lines and closes by
// itself. An error no window handles (an unreadable chart in the customer
// allocation) is logged and ends the run through the normal close.
#include "programme_test.h"
#include "../ocr/tst_fenetres_pages.h"

#include "Udatamodule1.h"
#include "Utools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

void vieillit(const QString& chemin)
{
    QFile f(chemin);
    if (f.open(QIODevice::ReadWrite)) {
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        f.close();
    }
}

QString lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A program folder of its own in `racine`: the program, its scripts, engines
// and common files.
bool copie_programme(const QString& prog)
{
    const QString app = QStringLiteral(TALVANE_APP_DIR);
    QDir().mkpath(prog);
    if (!QFile::copy(app + QStringLiteral("/talvane"), prog + QStringLiteral("/talvane")))
        return false;
    QFile::setPermissions(prog + QStringLiteral("/talvane"), QFile::permissions(app + QStringLiteral("/talvane")));
    for (const char* d : {"sql", "SQL_sqlite", "bin_64", "bin", "datas/commun", "modele"}) {
        if (!copie_arbre(app + QLatin1Char('/') + QLatin1String(d), prog + QLatin1Char('/') + QLatin1String(d)))
            return false;
    }
    return true;
}

// Runs the program headless with `args`, until it ends by itself or `ms` pass.
fin_programme lance(const QString& prog, const QStringList& args, int ms)
{
    std::unique_ptr<QProcess> p = demarre_avec(prog, args);
    if (!p->waitForStarted(10000))
        return {};
    return termine(*p, ms);
}

} // namespace

class TstTacheProgramme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unattended_run_processes_the_watched_folder_and_closes()
    {
        QTemporaryDir tmp;
        const QString prog = tmp.path() + QStringLiteral("/programme");
        QVERIFY(copie_programme(prog));
        const QString surveille = tmp.path() + QStringLiteral("/scans");
        QVERIFY(QDir().mkpath(surveille + QStringLiteral("/TRAITES")));
        const QString erreur = cree_dossier_surveille(prog, QStringLiteral("Dupont"), surveille);
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));

        // Two invoices waiting, and a copy of one already processed earlier.
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/a facture.pdf")));
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/b facture.pdf"), true));
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/TRAITES/c deja.pdf")));
        QVERIFY(QFile::copy(surveille + QStringLiteral("/TRAITES/c deja.pdf"), surveille + QStringLiteral("/c deja.pdf")));
        for (const char* f : {"/a facture.pdf", "/b facture.pdf", "/c deja.pdf"})
            vieillit(surveille + QLatin1String(f));

        const QString log = tmp.path() + QStringLiteral("/run");
        // 21 idle looks of 2 seconds after the last file, plus the recognition.
        const fin_programme fin = lance(prog,
                                        {QStringLiteral("base=Dupont"), QStringLiteral("tache=TFONDSTOP"),
                                         QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026"),
                                         QStringLiteral("log=") + log},
                                        240000);
        QVERIFY2(fin.fini, "the unattended run did not end by itself");
        QCOMPARE(fin.statut, QProcess::NormalExit);
        QCOMPARE(fin.code, 0);

        // The files were moved, nothing was deleted.
        QVERIFY(QFile::exists(surveille + QStringLiteral("/TRAITES/a facture.pdf")));
        QVERIFY(QFile::exists(surveille + QStringLiteral("/TRAITES/b facture.pdf")));
        QVERIFY(QFile::exists(surveille + QStringLiteral("/TRAITES/c deja.pdf")));
        const QStringList ecartes = QDir(surveille + QStringLiteral("/ERREURS OU DOUBLONS")).entryList(QDir::Files);
        QCOMPARE(ecartes.size(), 1);
        QVERIFY(ecartes.first().endsWith(QStringLiteral(" c deja.pdf")));
        QCOMPARE(QDir(surveille).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 0);

        // Two batches, three pages, their characters.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verif"));
            db.setDatabaseName(prog + QStringLiteral("/datas/dossiers/Dupont.db"));
            QVERIFY(db.open());
            auto compte = [&](const QString& sql) {
                QSqlQuery q(db);
                return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
            };
            QCOMPARE(compte(QStringLiteral("select count(*) from Batch_numerisation")), 2);
            QCOMPARE(compte(QStringLiteral("select count(*) from Batch_numerisation_page")), 3);
            QVERIFY(compte(QStringLiteral("select count(*) from Batch_numerisation_element")) > 100);
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select Item from Batch_numerisation_element where ID_BATCH = "
                                          "(select min(ID) from Batch_numerisation) order by ID_nbre")));
            QString texte;
            while (q.next())
                texte += QChar(q.value(0).toInt());
            QVERIFY2(texte.contains(QStringLiteral("FACTURE")), qPrintable(texte.left(200)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("verif"));

        const QString h = lit(log + QStringLiteral(".log"));
        for (const QString& ligne : {QStringLiteral(" Début tache de fond\r\n"), QStringLiteral(" Fin de la tache de fond\r\n"),
                                     QStringLiteral(" Ajout batch(s) en TACHE DE FOND : 2\r\n"),
                                     QStringLiteral(" Ajout document(s) : 3\r\n")})
            QVERIFY2(h.contains(ligne), qPrintable(ligne));
        QVERIFY(h.contains(QStringLiteral(" Fermeture TALVANE")));
        QVERIFY(lit(log + QStringLiteral("_erreurs.log"))
                    .contains(QStringLiteral("Dans TF doublon ou erreur fichier scan c deja.pdf\r\n")));
    }

    // The customer allocation of a TFONDVCLTSTOP run cannot read the chart:
    // the error is logged with the pending lines, the dossier is closed and
    // the program ends by itself with status 1, instead of aborting.
    void unreadable_chart_ends_the_run_cleanly()
    {
        QTemporaryDir tmp;
        const QString prog = tmp.path() + QStringLiteral("/programme");
        QVERIFY(copie_programme(prog));
        const QString surveille = tmp.path() + QStringLiteral("/scans");
        QVERIFY(QDir().mkpath(surveille + QStringLiteral("/TRAITES")));
        // A chart table that holds accounts but has lost its label column.
        const QString erreur =
            cree_dossier_surveille(prog, QStringLiteral("Durand"), surveille,
                         {QStringLiteral("drop table Plan_comptable2014"),
                          QStringLiteral("create table Plan_comptable2014 (Compte varchar(20) primary key)"),
                          QStringLiteral("insert into Plan_comptable2014 (Compte) values ('4110000000')")});
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/a facture.pdf")));
        // A copy already processed: a pending error line of the run.
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/TRAITES/c deja.pdf")));
        QVERIFY(QFile::copy(surveille + QStringLiteral("/TRAITES/c deja.pdf"), surveille + QStringLiteral("/c deja.pdf")));
        for (const char* f : {"/a facture.pdf", "/c deja.pdf"})
            vieillit(surveille + QLatin1String(f));

        const QString log = tmp.path() + QStringLiteral("/run");
        const fin_programme fin = lance(prog,
                                        {QStringLiteral("base=Durand"), QStringLiteral("tache=TFONDVCLTSTOP"),
                                         QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026"),
                                         QStringLiteral("log=") + log},
                                        240000);
        QVERIFY2(fin.fini, "the unattended run did not end by itself");
        QCOMPARE(fin.statut, QProcess::NormalExit);
        QCOMPARE(fin.code, 1);

        // The invoice was imported before the allocation failed.
        QVERIFY(QFile::exists(surveille + QStringLiteral("/TRAITES/a facture.pdf")));
        const QString e = lit(log + QStringLiteral("_erreurs.log"));
        QVERIFY2(e.contains(QStringLiteral("Erreur pendant traitement : ")), qPrintable(e));
        QVERIFY2(e.contains(QStringLiteral("Libelle")), qPrintable(e));  // the database's reason
        // The pending lines, written when the dossier closed.
        QVERIFY2(e.contains(QStringLiteral("Liste des erreurs dans dossier : ")), qPrintable(e));
        QVERIFY(e.contains(QStringLiteral("Dans TF doublon ou erreur fichier scan c deja.pdf\r\n")));
        const QString h = lit(log + QStringLiteral(".log"));
        QVERIFY2(h.contains(QStringLiteral(" Ventilation client\r\n")), qPrintable(h));
        QVERIFY(h.contains(QStringLiteral(" fermeture dossier ")));
        QVERIFY(h.contains(QStringLiteral(" Fermeture TALVANE")));
    }
};

QTEST_MAIN(TstTacheProgramme)
#include "tst_tache_programme.moc"
