/*
 * Passes file, folder and link requests to the desktop and answers small questions about paths,
 * sizes and the current user. The functions keep no changing state and can be called in any order.
 * Opening is the one action with an outside effect, and it goes through a filter on the file's
 * kind first.
 */
#include "Utools_fichiers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace {

// Judges by the last extension alone, in any letter case: "scan.PDF" passes, "scan.pdf.sh" does
// not. The content is never read.
bool genre_document(const QString& chemin)
{
    static const QStringList suffixes = {
        QStringLiteral("pdf"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp"),
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("csv"), QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("txt"),
        QStringLiteral("log"), QStringLiteral("tra"), QStringLiteral("pnm"), QStringLiteral("asc")};
    return suffixes.contains(QFileInfo(chemin).suffix().toLower());
}

} // namespace

int ouvre_document(void*, const QString& fichier, const QString&, const QString& repertoire,
                   int, bool)
{
    const QString cible = fichier.left(256);
    const QString lower = cible.toLower();
    QUrl url;
    // Links skip the existence and kind checks below, which make sense only for paths on disk.
    if (lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("http://"))
        || lower.startsWith(QLatin1String("mailto:"))) {
        url = QUrl(cible);
    } else {
        QString chemin = cible;
        // A relative name is resolved against the given folder; without one it stays relative to
        // the process's current folder.
        if (QFileInfo(chemin).isRelative() && !repertoire.isEmpty())
            chemin = QDir(repertoire.left(256)).filePath(chemin);
        const QFileInfo fi(chemin);
        if (!fi.exists())
            return 2;
        // Folders are exempt because they normally carry the execute bit, which for a file means
        // refusal even when its extension is listed.
        if (!fi.isDir() && (!genre_document(chemin) || fi.isExecutable()))
            return 0;
        url = QUrl::fromLocalFile(fi.absoluteFilePath());
    }
    if (!url.isValid())
        return 0;
    // 42 has no meaning beyond being above 32, the limit callers test for success.
    return QDesktopServices::openUrl(url) ? 42 : 0;
}

qint64 taille_fichier(const QString& chemin)
{
    const QFileInfo fi(chemin);
    const QString nom = fi.fileName();
    if (nom.contains(QLatin1Char('*')) || nom.contains(QLatin1Char('?'))) {
        // Sorting by name settles which entry counts when several match; folders and hidden
        // entries take part too.
        const QFileInfoList liste = QDir(fi.path()).entryInfoList(
            {nom}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        return liste.isEmpty() ? 0 : liste.first().size();
    }
    return fi.exists() ? fi.size() : 0;
}

QString chemin_et_fichier(const QString& repertoire, const QString& nom)
{
    // Either slash counts as an ending: "C:\x\" and "a" give "C:\x\a", while "/x" and "a" give
    // "/x/a".
    if (repertoire.endsWith(QLatin1Char('/')) || repertoire.endsWith(QLatin1Char('\\')))
        return repertoire + nom;
    return repertoire + QLatin1Char('/') + nom;
}

QString utilisateur_windows()
{
    QString nom = QStringLiteral("Local");
    // The account database comes before USER, which the environment can set freely; both names are
    // cut to 50 characters.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        nom = QString::fromLocal8Bit(pw->pw_name).left(50);
    else if (const QString env = qEnvironmentVariable("USER"); !env.isEmpty())
        nom = env.left(50);
    return nom;
}

bool est_chemin_local(const QString& emplacement)
{
    if (emplacement.startsWith(QLatin1Char('/')))
        return true;
    // Looks at the second and third characters for a drive form such as "C:\" or "C:/"; the letter
    // itself is not checked.
    if (emplacement.mid(1, 2) == QLatin1String(":\\") || emplacement.mid(1, 2) == QLatin1String(":/"))
        return true;
    return emplacement.startsWith(QLatin1String("\\\\"));
}

QString script_moteur(const QString& script)
{
    return script;
}
