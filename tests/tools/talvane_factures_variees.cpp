// talvane_factures_variees pdf DIR
//   writes the invoices of both scored sets as PDF files (NN_name.pdf for
//   the development set, eNN_name.pdf for the evaluation set), old enough
//   for a scan folder to take them.
// talvane_factures_variees lire [variees|aveugles] [NAME...]
//   renders, recognises and analyses them in this process and prints, set
//   by set, the fields expected and read, with the scores; with names, the
//   search lines of the development invoices named (never those of the
//   evaluation invoices, whose words the rules must not see).
// talvane_factures_variees societe DOSSIER.db
//   gives the dossier's company the customer's SIREN printed on the invoices.
// talvane_factures_variees compare DOSSIER.db DUMP.txt
//   the same tables from the lines printed by talvane_extraction_dump on a
//   dossier into which the unattended task imported the PDF files.
#include "factures_aveugles.h"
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

#include <functional>

using factures_variees::attendu;

namespace {

QTextStream &sortie()
{
    static QTextStream s(stdout);
    return s;
}

// A scored set: the development set the rules are built on, and the
// evaluation set drawn by a generator of its own that no rule is tuned on.
struct ensemble {
    QString cle;
    QString titre;
    QString prefixe;  // before the number of a file
    bool lignes_montrees;  // `lire NAME` may print the search lines
    std::function<QVector<attendu>()> factures;
    std::function<bool(const QString &, const QString &)> ecrit;
    std::function<QString(const QHash<QString, QStringList> &, int *, int *)> tableau;
};

const QVector<ensemble> &ensembles()
{
    static const QVector<ensemble> e = {
        {QStringLiteral("variees"), QStringLiteral("factures de développement"), QString(), true,
         [] { return factures_variees::factures(); },
         [](const QString &n, const QString &c) { return factures_variees::ecrit_pdf(n, c); },
         [](const QHash<QString, QStringList> &l, int *j, int *t) { return factures_variees::tableau_scores(l, j, t); }},
        {QStringLiteral("aveugles"), QStringLiteral("factures d'évaluation (jamais apprises)"), QStringLiteral("e"), false,
         [] { return factures_aveugles::factures(); },
         [](const QString &n, const QString &c) { return factures_aveugles::ecrit_pdf(n, c); },
         [](const QHash<QString, QStringList> &l, int *j, int *t) { return factures_aveugles::tableau_scores(l, j, t); }},
    };
    return e;
}

QString fichier_pdf(const ensemble &e, int i, const QString &nom)
{
    return QStringLiteral("%1%2_%3.pdf").arg(e.prefixe).arg(i + 1, 2, 10, QLatin1Char('0')).arg(nom);
}

int ecrit(const QString &dossier)
{
    QDir().mkpath(dossier);
    for (const ensemble &s : ensembles()) {
        const QVector<attendu> f = s.factures();
        for (int i = 0; i < f.size(); ++i) {
            const QString chemin = QDir(dossier).filePath(fichier_pdf(s, i, f[i].nom));
            if (!s.ecrit(f[i].nom, chemin)) {
                sortie() << "Facture " << chemin << " non écrite\n";
                return 1;
            }
            QFile fichier(chemin);
            if (fichier.open(QIODevice::ReadWrite)) {
                fichier.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
                fichier.close();
            }
        }
        sortie() << f.size() << " " << s.titre << " dans " << dossier << "\n";
    }
    return 0;
}

// The tables of the sets read, then one line of the scores of each.
void imprime_scores(const QVector<QHash<QString, QStringList>> &lus)
{
    QStringList bilan;
    for (int k = 0; k < ensembles().size(); ++k) {
        if (lus[k].isEmpty())
            continue;
        int justes = 0, total = 0;
        sortie() << "=== " << ensembles()[k].titre << " ===\n" << ensembles()[k].tableau(lus[k], &justes, &total);
        bilan << QStringLiteral("%1 : %2/%3 = %4 %").arg(ensembles()[k].titre).arg(justes).arg(total).arg(total ? 100.0 * justes / total : 0, 0, 'f', 1);
    }
    sortie() << "=== bilan ===\n" << bilan.join(u'\n') << "\n";
}

int lit(QStringList noms)
{
    QStringList cles;
    for (const ensemble &s : ensembles())
        if (noms.removeAll(s.cle))
            cles << s.cle;
    QTemporaryDir dir;
    pages_dorees::lecteur l;
    if (!l.erreur().isEmpty()) {
        sortie() << l.erreur() << "\n";
        return 1;
    }
    QVector<QHash<QString, QStringList>> lus(ensembles().size());
    for (int k = 0; k < ensembles().size(); ++k) {
        const ensemble &s = ensembles()[k];
        if (!cles.isEmpty() && !cles.contains(s.cle))
            continue;
        for (const attendu &f : s.factures()) {
            if (!noms.isEmpty() && !noms.contains(f.nom))
                continue;
            const QString pdf = dir.filePath(f.nom + ".pdf");
            QString erreur;
            if (!s.ecrit(f.nom, pdf)) {
                sortie() << f.nom << " non écrite\n";
                continue;
            }
            const QVector<element_page> e = l.lit_pdf(pdf, &erreur);
            if (e.isEmpty())
                sortie() << f.nom << " : " << erreur << "\n";
            QString lignes;
            const bool montre = !noms.isEmpty() && s.lignes_montrees;
            lus[k].insert(f.nom, factures_variees::valeurs_lues(e, montre ? &lignes : nullptr));
            if (montre)
                sortie() << "# " << f.nom << "\n" << lignes;
            else if (!noms.isEmpty())
                sortie() << "# " << f.nom << " (facture d'évaluation : lignes de recherche non montrées)\n";
        }
    }
    imprime_scores(lus);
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
            q.bindValue(QStringLiteral(":siren"), factures_variees::siren_client);
            q.bindValue(QStringLiteral(":siret"), factures_variees::siret_client);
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
    QVector<QHash<QString, QStringList>> lus(ensembles().size());
    QVector<QVector<attendu>> attendus;
    for (const ensemble &s : ensembles())
        attendus << s.factures();
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).trimmed().split(u';');
        if (c.size() != 9 || c[1] != QLatin1String("1"))
            continue;
        const QString nom_fichier = fichiers.value(c[0].toInt());
        for (int k = 0; k < ensembles().size(); ++k)
            for (int i = 0; i < attendus[k].size(); ++i)
                if (nom_fichier.startsWith(fichier_pdf(ensembles()[k], i, attendus[k][i].nom).chopped(4)))
                    lus[k].insert(attendus[k][i].nom, c.mid(2));
    }
    imprime_scores(lus);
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
    sortie() << "usage : talvane_factures_variees pdf DIR | lire [variees|aveugles] [NOM...] | societe DOSSIER.db | compare DOSSIER.db DUMP.txt\n";
    return 2;
}
