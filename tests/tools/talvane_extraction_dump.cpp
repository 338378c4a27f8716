// talvane_extraction_dump DOSSIER.db [--batch N] [--page P] [--resolution DPI] [--verbose]
//
// Runs the page analysis on the stored characters of the pages of a SQLite
// dossier, opened read-only, with the options of the background window, and
// prints one line per page:
//   batch;page;lsiret;lfacture;ldate;lht;ltva;lttc;credit
// Amounts are written with a point and 2 decimals (a credit note's
// negative, its credit column 1), a field found empty is left empty. --verbose also prints the cells, the rows with their part of
// the page, the search lines of each page and its pool of candidates
//   candidat;field;score;sources (bits);cleared by (bits);rien for "no value";value
// and, with TALVANE_DUMP_TRAITS set in the environment, each non-zero feature
// as ;column=value (candidats_champs.h names the columns).
#include "analyseur_page.h"
#include "sources_sql.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>

namespace {

const QString connexion = QStringLiteral("dossier_dump");

QString champ(QString t)
{
    // The separator and line ends would break the line of the page.
    for (QChar &c : t)
        if (c == u';' || c == u'\r' || c == u'\n')
            c = u' ';
    return t;
}

QString montant(double x)
{
    if (std::llround(x * 100.0) == 0)
        return QString();
    return QString::number(x, 'f', 2);
}

QString partie(const analyseur_page &a, int row)
{
    if (a.corpsdebut + a.corpsfin == 0)
        return QStringLiteral("entete/bas");
    if (row < a.corpsdebut)
        return QStringLiteral("entete");
    if (row > a.corpsfin)
        return QStringLiteral("bas");
    return QStringLiteral("corps");
}

int usage(QTextStream &err)
{
    err << "usage: talvane_extraction_dump DOSSIER.db [--batch N] [--page P] [--resolution DPI] [--verbose]\n";
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    QString fichier;
    int batch = -1, page_voulue = -1, resolution = 0;
    bool verbeux = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto entier = [&](int &v) {
            bool ok = false;
            if (i + 1 < args.size())
                v = args[++i].toInt(&ok);
            return ok;
        };
        if (a == QLatin1String("--batch")) {
            if (!entier(batch))
                return usage(err);
        } else if (a == QLatin1String("--page")) {
            if (!entier(page_voulue))
                return usage(err);
        } else if (a == QLatin1String("--resolution")) {
            if (!entier(resolution) || resolution <= 0)
                return usage(err);
        } else if (a == QLatin1String("--verbose")) {
            verbeux = true;
        } else if (a.startsWith(QLatin1String("--")) || !fichier.isEmpty()) {
            return usage(err);
        } else {
            fichier = a;
        }
    }
    if (fichier.isEmpty())
        return usage(err);
    if (!QFileInfo(fichier).isFile()) {
        err << "Dossier introuvable : " << fichier << "\n";
        return 1;
    }

    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connexion);
        db.setDatabaseName(fichier);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            err << "Ouverture impossible : " << db.lastError().text() << "\n";
            return 1;
        }
        pages_sql pages(connexion);
        societe_sql societe(connexion);

        QSqlQuery q(db);
        QString sql = QStringLiteral("SELECT ID_BATCH, Page_BATCH, Resolution_PPP FROM Batch_numerisation_page");
        QStringList conditions;
        if (batch >= 0)
            conditions << QStringLiteral("ID_BATCH = :batch");
        if (page_voulue >= 0)
            conditions << QStringLiteral("Page_BATCH = :page");
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        sql += QStringLiteral(" ORDER BY ID_BATCH, Page_BATCH");
        if (!q.prepare(sql)) {
            err << "Lecture des pages impossible : " << q.lastError().text() << "\n";
            return 1;
        }
        if (batch >= 0)
            q.bindValue(QStringLiteral(":batch"), batch);
        if (page_voulue >= 0)
            q.bindValue(QStringLiteral(":page"), page_voulue);
        if (!q.exec()) {
            err << "Lecture des pages impossible : " << q.lastError().text() << "\n";
            return 1;
        }
        while (q.next()) {
            analyseur_page a;
            a.options.fond = true;
            a.options.corps = false;
            a.source = &pages;
            a.source_dossier = &societe;
            a.page.ID_BATCH = q.value(0).toInt();
            a.page.Page_BATCH = q.value(1).toInt();
            a.page.Resolution_PPP = resolution > 0 ? resolution : q.value(2).toInt();
            a.charge_societe();
            QString erreur;
            if (!a.recharge_elements(&erreur) || !a.recharge_regles(&erreur)) {
                err << "Page " << a.page.ID_BATCH << "/" << a.page.Page_BATCH << " illisible : " << erreur << "\n";
                rc = 1;
                continue;
            }
            const resultat_page &r = a.analyse_page(true);
            if (verbeux) {
                out << "# page " << a.page.ID_BATCH << ";" << a.page.Page_BATCH << "\n";
                for (const cellule_page &c : a.tablecells)
                    out << "cellule;" << c.ID_LIGNE << ";" << c.Xmini_dixmm << ";" << c.Xmaxi_dixmm << ";" << c.Ypixel
                        << ";" << champ(c.texte) << "\n";
                for (const ligne_page &l : a.tablerow)
                    out << "ligne;" << l.row << ";" << partie(a, l.row) << ";" << l.type << ";" << l.Y_en_MM << ";"
                        << champ(l.texte) << "\n";
                for (int i = 1; i <= a.nbre_lignes_recherche && i <= max_lignes_recherche; ++i) {
                    const rtexte_recherche &s = a.ligne_recherche(i);
                    out << "recherche;" << i << ";" << s.ligne << ";" << (s.entete ? "E" : "") << (s.corps ? "C" : "")
                        << (s.bas_de_page ? "B" : "") << ";" << s.yposmm << ";" << champ(s.libelle) << "\n";
                }
                // The pool of candidates, each with the chooser's score (none
                // without a model), the sources that proposed it (bits) and
                // the rules that cleared it.
                for (int i = 0; i < a.candidats_page.size(); ++i) {
                    const candidat_champ &c = a.candidats_page[i];
                    out << "candidat;" << int(c.champ) << ";"
                        << (i < a.scores_candidats.size() ? QString::number(a.scores_candidats[i], 'f', 3) : QString())
                        << ";" << Qt::hex << c.sources << ";" << c.refus << Qt::dec << ";" << (c.rien ? "rien" : "") << ";";
                    if (c.champ == champ_candidat::totaux)
                        out << montant(c.ht) << "/" << montant(c.tva) << "/" << montant(c.ttc);
                    else if (c.champ == champ_candidat::avoir)
                        out << (c.avoir ? "avoir" : "facture");
                    else
                        out << champ(c.texte);
                    if (qEnvironmentVariableIsSet("TALVANE_DUMP_TRAITS"))
                        for (int k = 0; k < c.traits.size(); ++k)
                            if (c.traits[k] != 0)
                                out << ";" << k << "=" << c.traits[k];
                    out << "\n";
                }
            }
            // The identifier as the page row gets it: the supplier lookup that
            // follows the search may leave `lsiret` itself empty.
            out << a.page.ID_BATCH << ";" << a.page.Page_BATCH << ";" << champ(r.ligne.REF_fournisseur) << ";"
                << champ(a.lfacture)
                << ";" << champ(a.ldate) << ";" << montant(a.lht) << ";" << montant(a.ltva) << ";" << montant(a.lttc)
                << ";" << (r.avoir ? 1 : 0) << "\n";
        }
        out.flush();
    }
    QSqlDatabase::removeDatabase(connexion);
    return rc;
}
