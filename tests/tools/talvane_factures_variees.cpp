// talvane_factures_variees pdf DIR
//   writes the varied invoices as PDF files (NN_name.pdf), old enough for a
//   scan folder to take them.
// talvane_factures_variees lire [NAME...]
//   renders, recognises and analyses them in this process and prints the
//   fields expected and read, with the score.
// talvane_factures_variees societe DOSSIER.db
//   gives the dossier's company the customer's SIREN printed on the invoices.
// talvane_factures_variees compare DOSSIER.db DUMP.txt
//   the same table from the lines printed by talvane_extraction_dump on a
//   dossier into which the unattended task imported the PDF files.
#include "factures_variees.h"
#include "pages_dorees.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace factures_variees;

namespace {

QTextStream &sortie()
{
    static QTextStream s(stdout);
    return s;
}

QString fichier_pdf(int i, const QString &nom)
{
    return QStringLiteral("%1_%2.pdf").arg(i + 1, 2, 10, QLatin1Char('0')).arg(nom);
}

int ecrit(const QString &dossier)
{
    QDir().mkpath(dossier);
    const QVector<attendu> f = factures();
    for (int i = 0; i < f.size(); ++i) {
        const QString chemin = QDir(dossier).filePath(fichier_pdf(i, f[i].nom));
        if (!ecrit_pdf(f[i].nom, chemin)) {
            sortie() << "Facture " << chemin << " non écrite\n";
            return 1;
        }
        QFile fichier(chemin);
        if (fichier.open(QIODevice::ReadWrite)) {
            fichier.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
            fichier.close();
        }
    }
    sortie() << f.size() << " factures dans " << dossier << "\n";
    return 0;
}

int lit(const QStringList &noms)
{
    QTemporaryDir dir;
    pages_dorees::lecteur l;
    if (!l.erreur().isEmpty()) {
        sortie() << l.erreur() << "\n";
        return 1;
    }
    QHash<QString, QStringList> lus;
    for (const attendu &f : factures()) {
        if (!noms.isEmpty() && !noms.contains(f.nom))
            continue;
        const QString pdf = dir.filePath(f.nom + ".pdf");
        QString erreur;
        if (!ecrit_pdf(f.nom, pdf)) {
            sortie() << f.nom << " non écrite\n";
            continue;
        }
        const QVector<element_page> e = l.lit_pdf(pdf, &erreur);
        if (e.isEmpty())
            sortie() << f.nom << " : " << erreur << "\n";
        QString lignes;
        lus.insert(f.nom, valeurs_lues(e, noms.isEmpty() ? nullptr : &lignes));
        if (!noms.isEmpty())
            sortie() << "# " << f.nom << "\n" << lignes;
    }
    sortie() << tableau_scores(lus);
    return 0;
}

int societe(const QString &base)
{
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("societe"));
        db.setDatabaseName(base);
        QSqlQuery q(db);
        if (!db.open() || !q.prepare(QStringLiteral("UPDATE identification_societe SET SIREN = :siren, SIRET = :siret"))) {
            sortie() << "Ouverture impossible : " << base << "\n";
            rc = 1;
        } else {
            q.bindValue(QStringLiteral(":siren"), siren_client);
            q.bindValue(QStringLiteral(":siret"), siret_client);
            if (!q.exec()) {
                sortie() << "Société non mise à jour : " << base << "\n";
                rc = 1;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("societe"));
    return rc;
}

int compare(const QString &base, const QString &dump)
{
    // Batch number -> file name, from the dossier.
    QHash<int, QString> fichiers;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("compare"));
        db.setDatabaseName(base);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            sortie() << "Ouverture impossible : " << base << "\n";
            return 1;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT ID, Nom_fichier FROM Batch_numerisation"));
        while (q.next())
            fichiers.insert(q.value(0).toInt(), QFileInfo(q.value(1).toString()).fileName());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("compare"));
    QFile f(dump);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        sortie() << "Lecture impossible : " << dump << "\n";
        return 1;
    }
    const QVector<attendu> attendus = factures();
    QHash<QString, QStringList> lus;
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).trimmed().split(u';');
        if (c.size() != 9 || c[1] != QLatin1String("1"))
            continue;
        const QString nom_fichier = fichiers.value(c[0].toInt());
        for (int i = 0; i < attendus.size(); ++i)
            if (nom_fichier.startsWith(fichier_pdf(i, attendus[i].nom).chopped(4)))
                lus.insert(attendus[i].nom, c.mid(2));
    }
    sortie() << tableau_scores(lus);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() == 2 && a[0] == QLatin1String("pdf"))
        return ecrit(a[1]);
    if (!a.isEmpty() && a[0] == QLatin1String("lire"))
        return lit(a.mid(1));
    if (a.size() == 2 && a[0] == QLatin1String("societe"))
        return societe(a[1]);
    if (a.size() == 3 && a[0] == QLatin1String("compare"))
        return compare(a[1], a[2]);
    sortie() << "usage : talvane_factures_variees pdf DIR | lire [NOM...] | societe DOSSIER.db | compare DOSSIER.db DUMP.txt\n";
    return 2;
}
