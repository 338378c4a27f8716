#include "fichiers_programme.h"

#include "Udatamodule1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <optional>

#include <sys/stat.h>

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
    return canonique(a) == canonique(b);
}

// `chemin` is `dossier` or lies below it.
bool dans_dossier(const QString& chemin, const QString& dossier)
{
    const auto id = identite_de(dossier);
    if (!id)
        return false;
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

bool fichier_sqlite(const QString& chemin, const QString& base)
{
    for (const QString& suffixe : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (meme_fichier(chemin, base + suffixe))
            return true;
    return false;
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
    const QSqlDatabase dossier = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (dossier.isValid() && dossier.driverName() == QLatin1String("QSQLITE") && !dossier.databaseName().isEmpty()
        && fichier_sqlite(chemin, dossier.databaseName()))
        return refus(chemin, QStringLiteral("C'est le fichier du dossier ouvert : il ne peut être remplacé."));
    const QString commun = DataModule1->chemin_commun;
    if (commun.isEmpty())
        return QString();
    if (fichier_sqlite(chemin, commun + QStringLiteral("base_systeme.db")))
        return refus(chemin, QStringLiteral("C'est le catalogue des dossiers : il ne peut être remplacé."));
    if (!liste_commune && dans_dossier(chemin, commun))
        return refus(chemin, QStringLiteral("Cet emplacement est celui des données du programme (")
                                 + QDir::toNativeSeparators(QDir::cleanPath(commun))
                                 + QStringLiteral(") : aucun fichier n'y est remplacé."));
    return QString();
}
