// The real program run unattended (talvane base=... tache=TFONDSTOP) on a
// watched folder of varied French invoices and credit notes drawn as PDF
// files: every page row gets the fields the page analysis reads (seller's
// identifier, number, date, totals, "AV" with negative totals for a credit
// note), the score of the fields read right is printed and must reach 80 %,
// a company listed only in the common folder's "sirets.csv" gets its card
// (even when that file holds damaged lines), and a directory card whose name
// another card already has leaves the page row saved all the same.
#include "programme_test.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "factures_variees.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <unistd.h>

namespace {

using namespace factures_variees;

const QString carte_prise = QStringLiteral("CARTE EXISTANTE");

}  // namespace

class TstTacheExtraction : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString prog, surveille, log;
    // The invoice whose company is in the directory, and the one whose
    // directory name is another card's.
    attendu repertoire, doublon;

private Q_SLOTS:
    void initTestCase();
    void pages_remplies();
};

void TstTacheExtraction::initTestCase()
{
    QVERIFY(tmp.isValid());
    prog = tmp.path() + QStringLiteral("/programme");
    surveille = tmp.path() + QStringLiteral("/scans");
    log = tmp.path() + QStringLiteral("/run");
    QVERIFY(copie_programme_construit(prog, false));
    QVERIFY(QDir().mkpath(surveille));
    const QVector<attendu> liste = factures();
    QVERIFY(liste.size() >= 8);
    for (const attendu& f : liste)
        QVERIFY2(ecrit_pdf(f.nom, surveille + QLatin1Char('/') + f.nom + QStringLiteral(".pdf")), qPrintable(f.nom));
    repertoire = liste.at(0);
    doublon = liste.at(1);
    QCOMPARE(repertoire.lsiret.size(), 14);
    QCOMPARE(doublon.lsiret.size(), 14);

    // The directory: damaged lines (too few fields, an empty code, stray
    // quotes) around the two sound entries.
    QFile csv(prog + QStringLiteral("/datas/commun/sirets.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Libelle:String:100;Code:String:30\r\n");
    csv.write("LIGNE SANS CODE\r\n");
    csv.write("CODE VIDE;\r\n");
    csv.write("\"GUILLEMETS ;\"12345678901234\r\n");
    csv.write(QStringLiteral("FOURNISSEUR DU REPERTOIRE;%1\r\n").arg(repertoire.lsiret).toUtf8());
    csv.write("TROP;DE;CHAMPS\r\n");
    csv.write(QStringLiteral("NOM DEJA PRIS;%1\r\n").arg(doublon.lsiret).toUtf8());
    csv.close();

    // The dossier: the customer's identifier, the watched folder, and a card
    // holding the name the directory would give the second company.
    mode_tache_de_fond = true;
    QString erreur;
    {
        TDataModule1 dm(prog);
        DataModule1 = &dm;
        if (!dm.dossier_base_connect(QStringLiteral("Dupont"), dm.chemin_dossiers, 0, QString(), QString())) {
            erreur = QStringLiteral("dossier_base_connect a échoué");
        } else {
            QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
            q.prepare(QStringLiteral("update identification_societe set SIRET = ?, SIREN = ?, RENS_07 = ?"));
            q.addBindValue(siret_client);
            q.addBindValue(siren_client);
            q.addBindValue(surveille);
            if (!q.exec())
                erreur = q.lastError().text();
            q.prepare(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) values (?, ?)"));
            q.addBindValue(QStringLiteral("CARTE1"));
            q.addBindValue(QStringLiteral("NOM DEJA PRIS").leftJustified(50) + QLatin1Char(' ') + doublon.lsiret.mid(12, 2));
            if (erreur.isEmpty() && !q.exec())
                erreur = q.lastError().text();
        }
        dm.dossier_base_disconnect();
        DataModule1 = nullptr;
    }
    mode_tache_de_fond = false;
    liste_erreurs.clear();
    QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
}

void TstTacheExtraction::pages_remplies()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(prog + QStringLiteral("/talvane"),
            {QStringLiteral("base=Dupont"), QStringLiteral("tache=TFONDSTOP"), QStringLiteral("perd=01/01/2017"),
             QStringLiteral("perf=31/12/2024"), QStringLiteral("log=") + log});
    QVERIFY(p.waitForStarted());
    if (!p.waitForFinished(540000)) {
        p.kill();
        p.waitForFinished(5000);
        QFAIL("le programme ne s'est pas arrêté");
    }
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    const QString nom = QStringLiteral("verif_extraction");
    QHash<QString, QStringList> lus;
    QHash<QString, QStringList> noms;
    QString carte_repertoire, carte_doublon;
    int cartes_doublon = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(prog + QStringLiteral("/datas/dossiers/Dupont.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("select b.Nom_fichier, p.REF_fournisseur, p.REF_document, p.Date_document, "
                                       "p.Total_HT, p.Total_TVA, p.Total_TTC, p.option1, p.Nom_fournisseur, "
                                       "p.autorise_compta from Batch_numerisation_page p join Batch_numerisation b "
                                       "on b.ID = p.ID_BATCH order by b.Nom_fichier, p.Page_BATCH")),
                 qPrintable(q.lastError().text()));
        auto montant = [](const QVariant& v) {
            return v.isNull() || std::llround(v.toDouble() * 100) == 0 ? QString()
                                                                       : QString::number(v.toDouble(), 'f', 2);
        };
        while (q.next()) {
            const QString f = QFileInfo(q.value(0).toString()).completeBaseName();
            const QDate d = QDate::fromString(q.value(3).toString().left(10), Qt::ISODate);
            const bool av = q.value(7).toString() == QLatin1String("AV");
            // A credit note's totals are stored negative.
            if (av)
                for (int i : {4, 5, 6})
                    if (!q.value(i).isNull() && q.value(i).toDouble() > 0)
                        QFAIL(qPrintable(f + QStringLiteral(" : avoir aux montants positifs")));
            lus.insert(f, {q.value(1).toString(), q.value(2).toString(),
                           d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(), montant(q.value(4)),
                           montant(q.value(5)), montant(q.value(6)), av ? QStringLiteral("1") : QStringLiteral("0")});
            noms.insert(f, {q.value(8).toString(), q.value(9).toString()});
        }
        QVERIFY(q.exec(QStringLiteral("select Raison_sociale from parametres_fournisseurs where Identification = '") +
                       repertoire.lsiret + QLatin1Char('\'')));
        if (q.next())
            carte_repertoire = q.value(0).toString();
        QVERIFY(q.exec(QStringLiteral("select count(*) from parametres_fournisseurs where Identification = '") +
                       doublon.lsiret + QLatin1Char('\'')));
        if (q.next())
            cartes_doublon = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(nom);

    // Every invoice is a page row.
    const QVector<attendu> liste = factures();
    for (const attendu& f : liste)
        QVERIFY2(lus.contains(f.nom), qPrintable(f.nom + QStringLiteral(" : pas de ligne de page")));

    int justes = 0, total = 0;
    const QString tableau = tableau_scores(lus, &justes, &total);
    qInfo().noquote() << tableau;
    qInfo().noquote() << QStringLiteral("Champs justes : %1 sur %2 (%3 %)")
                             .arg(justes)
                             .arg(total)
                             .arg(total ? 100.0 * justes / total : 0.0, 0, 'f', 1);
    QVERIFY(total > 0);
    QVERIFY2(justes * 100 >= total * 80, qPrintable(tableau));

    // The company of the directory: its card, named from the directory, and
    // its name on the page.
    QCOMPARE(lus.value(repertoire.nom).value(0), repertoire.lsiret);
    QCOMPARE(carte_repertoire,
             QStringLiteral("FOURNISSEUR DU REPERTOIRE").leftJustified(50) + QLatin1Char(' ') + repertoire.lsiret.mid(12, 2));
    QCOMPARE(noms.value(repertoire.nom).value(0), QStringLiteral("FOURNISSEUR DU REPERTOIRE"));
    // The directory card whose name was taken: no card, the page row saved
    // with its identifier and totals.
    QCOMPARE(cartes_doublon, 0);
    QCOMPARE(lus.value(doublon.nom).value(0), doublon.lsiret);
    QVERIFY(!lus.value(doublon.nom).value(5).isEmpty());
    QVERIFY(noms.value(doublon.nom).value(0).trimmed().isEmpty());
    // The damaged lines of the directory are reported, the sound ones kept.
    QString erreurs;
    QDirIterator it(tmp.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            erreurs += QString::fromUtf8(f.readAll());
    }
    QVERIFY2(erreurs.contains(QStringLiteral("sirets.csv ligne 2 ignorée")), qPrintable(erreurs.right(2000)));
    QVERIFY2(erreurs.contains(doublon.lsiret), qPrintable(erreurs.right(2000)));
}

QTEST_MAIN(TstTacheExtraction)
#include "tst_tache_extraction.moc"
