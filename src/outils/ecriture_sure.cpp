#include "ecriture_sure.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nom_systeme(const QString& chemin)
{
    return QFile::encodeName(chemin);
}

// A hidden name beside `chemin` that no file has yet: "." + name + marker +
// random digits.
QString nom_cache(const QString& chemin, const char* marque)
{
    const QFileInfo info(chemin);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(marque)
           + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 16);
}

bool existe(const QString& chemin, struct stat& st)
{
    return ::lstat(nom_systeme(chemin).constData(), &st) == 0;
}

// The folder's entries reach the disk too; a folder that cannot be synced
// (some network disks) keeps what the renames did all the same.
void synchronise_dossier(const QString& chemin)
{
    const int fd = ::open(nom_systeme(QFileInfo(chemin).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

issue_ecriture echec(int e)
{
    issue_ecriture r;
    r.erreur = raison_systeme(e);
    return r;
}

// Writes every byte to the descriptor, flushes it to the disk and closes it.
// 0 on success, else the error number.
int ecrit_et_ferme(int fd, const QByteArray& octets)
{
    const char* p = octets.constData();
    qint64 reste = octets.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, size_t(reste));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) {
            ::close(fd);
            return EIO;
        }
        p += n;
        reste -= n;
    }
    // A disk that takes no sync at all (EINVAL) has nothing held back.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

}  // namespace

QString raison_systeme(int numero_erreur)
{
    const char* t = std::strerror(numero_erreur);
    QString r = t ? QString::fromLocal8Bit(t) : QString();
    if (r.isEmpty())
        r = QStringLiteral("erreur système n° ") + QString::number(numero_erreur);
    return r;
}

issue_ecriture ecrit_fichier_provisoire(const QString& chemin, const QByteArray& octets, QString& provisoire)
{
    provisoire.clear();
    if (chemin.isEmpty())
        return echec(ENOENT);
    struct stat st {};
    const bool remplace = existe(chemin, st) && S_ISREG(st.st_mode);

    int fd = -1;
    QString nom;
    for (int essai = 0; essai < 20 && fd < 0; ++essai) {
        nom = nom_cache(chemin, ".nouveau-");
        fd = ::open(nom_systeme(nom).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return echec(errno);
    }
    if (fd < 0)
        return echec(EEXIST);
    // A replaced file keeps its permissions.
    if (remplace)
        ::fchmod(fd, st.st_mode & 07777);

    if (const int e = ecrit_et_ferme(fd, octets); e != 0) {
        ::unlink(nom_systeme(nom).constData());
        return echec(e);
    }
    provisoire = nom;
    issue_ecriture r;
    r.ecrit = true;
    return r;
}

issue_ecriture ecrit_fichier_sur(const QString& chemin, const QByteArray& octets)
{
    QString provisoire;
    issue_ecriture r = ecrit_fichier_provisoire(chemin, octets, provisoire);
    if (!r.ecrit)
        return r;
    if (::rename(nom_systeme(provisoire).constData(), nom_systeme(chemin).constData()) != 0) {
        const int e = errno;
        ::unlink(nom_systeme(provisoire).constData());
        return echec(e);
    }
    synchronise_dossier(chemin);
    return r;
}

issue_ecriture synchronise_fichier(const QString& chemin)
{
    const int fd = ::open(nom_systeme(chemin).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return echec(errno);
    if (const int e = ecrit_et_ferme(fd, QByteArray()); e != 0)
        return echec(e);
    issue_ecriture r;
    r.ecrit = true;
    return r;
}

