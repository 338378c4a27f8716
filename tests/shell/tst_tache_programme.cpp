// The real program run unattended on a watched folder: talvane base=...
// tache=TFONDSTOP processes every PDF that waits there into the dossier, sets
// a copy already processed aside, writes its end-of-run lines and closes by
// itself.
#include "../ocr/tst_fenetres_pages.h"

#include "Udatamodule1.h"
#include "Utools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool copie_arbre(const QString& source, const QString& cible)
{
    QDir().mkpath(cible);
    QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString dest = cible + f.mid(source.length());
        QDir().mkpath(QFileInfo(dest).path());
        if (!QFile::copy(f, dest))
            return false;
    }
    return true;
}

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

} // namespace

class TstTacheProgramme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unattended_run_processes_the_watched_folder_and_closes()
    {
        // A program folder of its own: the program, its scripts, engines and common files.
        QTemporaryDir tmp;
        const QString app = QStringLiteral(TALVANE_APP_DIR);
        const QString prog = tmp.path() + QStringLiteral("/programme");
        QDir().mkpath(prog);
        QVERIFY(QFile::copy(app + QStringLiteral("/talvane"), prog + QStringLiteral("/talvane")));
        QFile::setPermissions(prog + QStringLiteral("/talvane"),
                              QFile::permissions(app + QStringLiteral("/talvane")));
        for (const char* d : {"sql", "SQL_sqlite", "bin_64", "bin", "datas/commun"})
            QVERIFY2(copie_arbre(app + QLatin1Char('/') + QLatin1String(d), prog + QLatin1Char('/') + QLatin1String(d)), d);

        // The dossier, created as the catalogue window would, with its SIRET and watched folder.
        const QString surveille = tmp.path() + QStringLiteral("/scans");
        QVERIFY(QDir().mkpath(surveille + QStringLiteral("/TRAITES")));
        {
            mode_tache_de_fond = true;  // the chart question takes its default
            TDataModule1 dm(prog);
            DataModule1 = &dm;
            QVERIFY(dm.dossier_base_connect(QStringLiteral("Dupont"), dm.chemin_dossiers, 0, QString(), QString()));
            QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
            q.prepare(QStringLiteral("update identification_societe set SIRET = ?, RENS_07 = ?"));
            q.addBindValue(QStringLiteral("73282932000074"));
            q.addBindValue(surveille);
            QVERIFY(q.exec());
            dm.dossier_base_disconnect();
            DataModule1 = nullptr;
            mode_tache_de_fond = false;
            liste_erreurs.clear();
        }

        // Two invoices waiting, and a copy of one already processed earlier.
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/a facture.pdf")));
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/b facture.pdf"), true));
        QVERIFY(fenetres::ecrit_pdf(surveille + QStringLiteral("/TRAITES/c deja.pdf")));
        QVERIFY(QFile::copy(surveille + QStringLiteral("/TRAITES/c deja.pdf"), surveille + QStringLiteral("/c deja.pdf")));
        for (const char* f : {"/a facture.pdf", "/b facture.pdf", "/c deja.pdf"})
            vieillit(surveille + QLatin1String(f));

        const QString log = tmp.path() + QStringLiteral("/run");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(prog + QStringLiteral("/talvane"),
                {QStringLiteral("base=Dupont"), QStringLiteral("tache=TFONDSTOP"), QStringLiteral("perd=01/01/2026"),
                 QStringLiteral("perf=31/12/2026"), QStringLiteral("log=") + log});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        // 21 idle looks of 2 seconds after the last file, plus the recognition.
        const bool fini = p.waitForFinished(240000);
        if (!fini)
            p.kill();
        QVERIFY2(fini, "the unattended run did not end by itself");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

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
};

QTEST_MAIN(TstTacheProgramme)
#include "tst_tache_programme.moc"
