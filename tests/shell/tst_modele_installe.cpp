// The extraction's model as the program finds it in its folder: a missing or
// damaged file is named once in the error log at start, and the unattended
// task still stores the field searches' values of an invoice; with the
// model built with the program, the log says nothing of it, the invoice is
// read and the program ends cleanly.
#include "factures_variees.h"
#include "modele_choix.h"
#include "programme_test.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A log that does not exist reads as empty text, which suits the row with a sound model: there the
// log must merely not mention the model.
QString lit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates the parent folder first, then answers true only if every byte was accepted, so a partial
// write counts as a failure.
bool ecrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).path());
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

// A sound model of `largeur` features, fitted here.
QByteArray petit_modele(int largeur)
{
    // Ten groups of three candidates, one of them right in each: candidate g % 3, so in group 4 it
    // is candidate 1. The features follow a fixed formula with values 0, 1 or 2; a width of 5
    // gives 30 candidates and 150 values. An empty result means that the fitting or the reading
    // back failed, and the callers check for it.
    choix::exemples e;
    e.m.colonnes = largeur;
    for (int g = 0; g < 10; ++g)
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < largeur; ++k)
                e.m.traits << float((i + k + g) % 3);
            e.etiquettes << (i == g % 3 ? 1.f : 0.f);
        }
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("m.json"));
    if (!choix::entraine(e, chemin, 1, 1, nullptr, 5))
        return {};
    // The fitted model is written to a file, so it is read back here, before the temporary folder
    // goes away on return.
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Runs the built program as a separate process in its own copy of the program folder, and judges
// it by what it leaves behind: its exit code, its error log and the row stored in the dossier's
// database.
class tst_modele_installe : public QObject {
    Q_OBJECT

private slots:
    void a_bad_model_file_is_logged_and_the_searches_stand_data();
    void a_bad_model_file_is_logged_and_the_searches_stand();
};

void tst_modele_installe::a_bad_model_file_is_logged_and_the_searches_stand_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("raison");
    QTest::newRow("installé") << "installe" << "";
    QTest::newRow("absent") << "absent" << "fichier absent";
    QTest::newRow("tronqué") << "tronque" << "tronqué";
    // Arbitrary bytes must be reported with the same word as a file cut in half. The next row is a
    // sound file, refused for its number of features alone.
    QTest::newRow("octets quelconques") << "octets" << "tronqué";
    QTest::newRow("autre largeur") << "largeur" << "traits par candidat";
}

void tst_modele_installe::a_bad_model_file_is_logged_and_the_searches_stand()
{
    QFETCH(QString, cas);
    QFETCH(QString, raison);
    QTemporaryDir tmp;
    const QString prog = tmp.filePath(QStringLiteral("programme"));
    const QString surveille = tmp.filePath(QStringLiteral("scans"));
    const QString log = tmp.filePath(QStringLiteral("run"));
    QVERIFY(copie_programme_construit(prog, false));
    const QString modele = prog + QStringLiteral("/modele/choix_champs.json");
    // The build must have supplied the file for this row. The others start from a folder without
    // it, and "absent" needs nothing more.
    if (cas == QLatin1String("installe"))
        QVERIFY2(QFile::exists(modele), "le modèle construit n'est pas dans le dossier du programme");
    else
        QFile::remove(modele);
    if (cas == QLatin1String("tronque")) {
        const QByteArray b = petit_modele(5);
        QVERIFY(!b.isEmpty());
        // The first half of a genuine file: its beginning is right and only the end is missing.
        QVERIFY(ecrit(modele, b.left(b.size() / 2)));
    } else if (cas == QLatin1String("largeur")) {
        const QByteArray b = petit_modele(5);
        QVERIFY(!b.isEmpty());
        QVERIFY(ecrit(modele, b));
    } else if (cas == QLatin1String("octets")) {
        QByteArray b;
        // A formula and not random numbers, so every run writes the same bytes: 7, 38, 69 and so
        // on, wrapping from 255 to 30.
        for (int i = 0; i < 2048; ++i)
            b += char((i * 31 + 7) & 0xff);
        QVERIFY(ecrit(modele, b));
    }

    const factures_variees::attendu f = factures_variees::factures().at(0);
    QVERIFY(QDir().mkpath(surveille));
    QVERIFY(factures_variees::ecrit_pdf(f.nom, surveille + QLatin1Char('/') + f.nom + QStringLiteral(".pdf")));
    QFile pdf(surveille + QLatin1Char('/') + f.nom + QStringLiteral(".pdf"));
    QVERIFY(pdf.open(QIODevice::ReadWrite));
    // Dates the invoice two minutes back before the program starts; the time is set through the
    // open file, hence the opening above.
    pdf.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    pdf.close();
    const QString preparation = cree_dossier_surveille(prog, QStringLiteral("Dupont"), surveille);
    QVERIFY2(preparation.isEmpty(), qPrintable(preparation));

    auto p = demarre_avec(prog, {QStringLiteral("base=Dupont"), QStringLiteral("tache=TFONDSTOP"),
                                 QStringLiteral("perd=01/01/2017"), QStringLiteral("perf=31/12/2024"),
                                 QStringLiteral("log=") + log});
    const fin_programme fin = termine(*p, 240000);
    // Checked first, since the exit status and code mean something only for a process that has
    // ended.
    QVERIFY(fin.fini);
    QCOMPARE(fin.statut, QProcess::NormalExit);
    QCOMPARE(fin.code, 0);

    const QString erreurs = lit(log + QStringLiteral("_erreurs.log"));
    const QString ligne = QStringLiteral("Modèle d'extraction illisible : ") + QDir::toNativeSeparators(modele);
    if (raison.isEmpty()) {
        QVERIFY2(!erreurs.contains(QStringLiteral("Modèle d'extraction")), qPrintable(erreurs));
    } else {
        QVERIFY2(erreurs.contains(ligne), qPrintable(erreurs));
        // Once for the whole run, even though the task goes on to read an invoice after the failed
        // load.
        QCOMPARE(erreurs.count(ligne), 1);
        QVERIFY2(erreurs.contains(raison), qPrintable(erreurs));
    }

    // The invoice's page row holds what the searches read (a drawn invoice
    // the model reads as they do).
    QString identifiant, ttc;
    {
        // The named connection lives in its own block: the database and query objects must be gone
        // before removeDatabase(), or Qt reports the connection as still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verif"));
        db.setDatabaseName(prog + QStringLiteral("/datas/dossiers/Dupont.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("select REF_fournisseur, Total_TTC from Batch_numerisation_page where Page_BATCH = 1")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        identifiant = q.value(0).toString();
        // Both amounts are compared as text with two decimals, so a tiny difference in the stored
        // floating-point number does not matter: 120.5 reads "120.50".
        ttc = QString::number(q.value(1).toDouble(), 'f', 2);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("verif"));
    // Expected in every row, so a damaged model must not change the values stored for this
    // invoice.
    QCOMPARE(identifiant, f.lsiret);
    QCOMPARE(ttc, QString::number(f.lttc, 'f', 2));
}

QTEST_MAIN(tst_modele_installe)
#include "tst_modele_installe.moc"
