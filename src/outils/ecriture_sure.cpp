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

pose_fichiers::~pose_fichiers()
{
    for (const auto& [fait, cible] : std::as_const(m_a_poser))
        ::unlink(nom_systeme(fait).constData());
}

void pose_fichiers::ajoute(const QString& fait, const QString& cible)
{
    m_a_poser.append({fait, cible});
}

issue_ecriture pose_fichiers::pose()
{
    struct posee {
        QString cible;
        QString ancien;  // where the earlier file waits, empty when there was none
    };
    QVector<posee> faites;
    m_posees.clear();

    auto remet = [&faites] {
        for (qsizetype i = faites.size() - 1; i >= 0; --i) {
            const posee& p = faites.at(i);
            if (p.ancien.isEmpty())
                ::unlink(nom_systeme(p.cible).constData());
            else
                ::rename(nom_systeme(p.ancien).constData(), nom_systeme(p.cible).constData());
        }
    };
    auto refuse = [&](const QString& cible, int e) {
        remet();
        issue_ecriture r;
        r.erreur = cible + QStringLiteral(" : ") + raison_systeme(e);
        for (const auto& [fait, c] : std::as_const(m_a_poser))
            ::unlink(nom_systeme(fait).constData());
        m_a_poser.clear();
        return r;
    };

    for (const auto& [fait, cible] : std::as_const(m_a_poser)) {
        posee p;
        p.cible = cible;
        struct stat st {};
        bool deplace = false;  // the earlier file was moved, not linked
        if (existe(cible, st) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
            // A second name keeps the earlier file while the new one takes
            // its place in one step; where the disk has no such names, the
            // earlier file is moved aside.
            for (int essai = 0; essai < 20 && p.ancien.isEmpty(); ++essai) {
                const QString ancien = nom_cache(cible, ".ancien-");
                if (::link(nom_systeme(cible).constData(), nom_systeme(ancien).constData()) == 0) {
                    p.ancien = ancien;
                } else if (errno != EEXIST) {
                    if (::rename(nom_systeme(cible).constData(), nom_systeme(ancien).constData()) != 0)
                        return refuse(cible, errno);
                    p.ancien = ancien;
                    deplace = true;
                }
            }
            if (p.ancien.isEmpty())
                return refuse(cible, EEXIST);
        }
        if (::rename(nom_systeme(fait).constData(), nom_systeme(cible).constData()) != 0) {
            const int e = errno;
            if (deplace)
                ::rename(nom_systeme(p.ancien).constData(), nom_systeme(cible).constData());
            else if (!p.ancien.isEmpty())
                ::unlink(nom_systeme(p.ancien).constData());
            return refuse(cible, e);
        }
        faites.append(p);
    }

    for (const posee& p : std::as_const(faites)) {
        if (!p.ancien.isEmpty())
            ::unlink(nom_systeme(p.ancien).constData());
        m_posees.append(p.cible);
    }
    if (!faites.isEmpty())
        synchronise_dossier(faites.constFirst().cible);
    m_a_poser.clear();
    issue_ecriture r;
    r.ecrit = true;
    return r;
}
