/*
 * Decides whether a file about to be saved may take the place of an existing one, and returns the
 * refusal text, or an empty string when no rule objects. Existing files are compared by device and
 * inode, so a link or another spelling of the path is recognised. The rules run from the most
 * precise to the most general, so that the message names the open dossier, the catalogue or a
 * listed dossier before it speaks of just a database or a folder.
 */
#include "fichiers_programme.h"

#include "Udatamodule1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVector>

#include <optional>
#include <utility>

#include <sys/stat.h>

// stat follows symbolic links, so a link has the identity of its target. Any failure of stat gives
// nullopt, not only a missing file.
std::optional<identite_fichier> identite_de(const QString& chemin)
{
    struct stat st {};
    if (chemin.isEmpty() || ::stat(QFile::encodeName(chemin).constData(), &st) != 0)
        return std::nullopt;
    return identite_fichier{st.st_dev, st.st_ino};
}

namespace {

// The canonical spelling of a path whose end may not exist yet: the
// canonical path of its nearest existing folder, then the rest as written.
QString canonique(const QString& chemin)
{
    QString reste;
    QString p = QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
    // Climbs to the nearest existing folder, collecting the names passed: for /data/new/x.db where
    // only /data exists, reste becomes "x.db", then "new/x.db", and p ends at /data. The test on
    // `haut` stops at the root, which is its own parent.
    while (!QFileInfo::exists(p)) {
        const QString haut = QFileInfo(p).absolutePath();
        reste = reste.isEmpty() ? QFileInfo(p).fileName() : QFileInfo(p).fileName() + u'/' + reste;
        if (haut == p)
            break;
        p = haut;
    }
    QString c = QFileInfo(p).canonicalFilePath();
    if (c.isEmpty())
        c = p;
    return reste.isEmpty() ? c : QDir::cleanPath(c + u'/' + reste);
}

bool meme_fichier(const QString& a, const QString& b)
{
    const auto ia = identite_de(a);
    const auto ib = identite_de(b);
    if (ia && ib)
        return *ia == *ib;
    if (ia || ib)
        return false;  // one exists, the other does not
    // Neither file has an identity to compare, as with a journal not yet created, so the resolved
    // paths decide.
    return canonique(a) == canonique(b);
}

// `chemin` is `dossier` or lies below it.
bool dans_dossier(const QString& chemin, const QString& dossier)
{
    const auto id = identite_de(dossier);
    if (!id)
        return false;
    // Compares each ancestor by identity instead of by text prefix. Parts that do not exist yet
    // have no identity and are simply climbed over, so a new file in a new subfolder is still
    // found to be inside.
    QString p = QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
    for (;;) {
        const auto ip = identite_de(p);
        if (ip && *ip == *id)
            return true;
        const QString haut = QFileInfo(p).absolutePath();
        if (haut == p)
            return false;
        p = haut;
    }
}

// SQLite keeps pending changes in these companion files, so replacing one can damage the database
// as much as replacing the base itself.
bool fichier_sqlite(const QString& chemin, const QString& base)
{
    for (const QString& suffixe : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (meme_fichier(chemin, base + suffixe))
            return true;
    return false;
}

// The file dossiers of the catalogue `catalogue`, each by its name and its
// file, read without changing the catalogue; a missing or unreadable
// catalogue lists none (the header of a dossier file still tells it).
QVector<std::pair<QString, QString>> dossiers_du_catalogue(const QString& catalogue)
{
    QVector<std::pair<QString, QString>> r;
    if (!QFileInfo(catalogue).isFile())
        return r;
    // A Qt SQL connection may only be used in the thread that created it; the thread id in the
    // name keeps simultaneous calls apart.
    const QString connexion =
        QStringLiteral("fichiers_programme_catalogue_") + QString::number(quintptr(QThread::currentThreadId()));
    {
        // The inner block destroys db and q before removeDatabase, which otherwise warns that the
        // connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connexion);
        db.setDatabaseName(catalogue);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("SELECT RAISON_SOC, \"database\" FROM liste_dossiers2023"))) {
                while (q.next()) {
                    const QString nom = q.value(0).toString();
                    const QString lieu = q.value(1).toString();
                    // A blank location in the catalogue means the default folder of dossiers.
                    const QString fichier = fichier_dossier_local(
                        lieu.trimmed().isEmpty() ? DataModule1->chemin_dossiers : lieu, nom);
                    if (!fichier.isEmpty())
                        r.append({nom, fichier});
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connexion);
    return r;
}

// A SQLite database, told by the header its file starts with.
bool base_de_donnees(const QString& chemin)
{
    if (!QFileInfo(chemin).isFile())
        return false;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The explicit length keeps the closing zero byte in the comparison; a file shorter than 16
    // bytes never matches.
    static const QByteArray entete("SQLite format 3\0", 16);
    return f.read(entete.size()) == entete;
}

QString refus(const QString& chemin, const QString& raison)
{
    return QStringLiteral("Enregistrement impossible : ") + QDir::toNativeSeparators(chemin) + u'\r' + raison + u'\r'
           + QStringLiteral("Choisissez un autre nom de fichier ou un autre dossier.");
}

}  // namespace

QString refus_fichier_programme(const QString& chemin, bool liste_commune)
{
    if (!DataModule1 || chemin.trimmed().isEmpty())
        return QString();
    // The false argument only looks the connection up, without opening it if it is closed.
    const QSqlDatabase dossier = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (dossier.isValid() && dossier.driverName() == QLatin1String("QSQLITE") && !dossier.databaseName().isEmpty()
        && fichier_sqlite(chemin, dossier.databaseName()))
        return refus(chemin, QStringLiteral("C'est le fichier du dossier ouvert : il ne peut être remplacé."));
    const QString commun = DataModule1->chemin_commun;
    if (!commun.isEmpty()) {
        // Joined without a separator, so chemin_commun has to end with one.
        const QString catalogue = commun + QStringLiteral("base_systeme.db");
        if (fichier_sqlite(chemin, catalogue))
            return refus(chemin, QStringLiteral("C'est le catalogue des dossiers : il ne peut être remplacé."));
        for (const auto& [nom, fichier] : dossiers_du_catalogue(catalogue))
            if (fichier_sqlite(chemin, fichier))
                return refus(chemin, QStringLiteral("C'est le dossier ") + nom
                                         + QStringLiteral(" du catalogue : il ne peut être remplacé."));
    }
    // Applies wherever the file lies, and liste_commune does not lift it; that flag only lifts the
    // folder rule below.
    if (base_de_donnees(chemin))
        return refus(chemin, QStringLiteral("C'est une base de données : elle ne peut être remplacée."));
    if (commun.isEmpty())
        return QString();
    if (!liste_commune && dans_dossier(chemin, commun))
        return refus(chemin, QStringLiteral("Cet emplacement est celui des données du programme (")
                                 + QDir::toNativeSeparators(QDir::cleanPath(commun))
                                 + QStringLiteral(") : aucun fichier n'y est remplacé."));
    return QString();
}
