/*
 * Decides whether a file is still being written by comparing what successive looks at it saw.
 * regarde_fichier takes a look with stat; the watch keeps, for each path, the view last noted and
 * the time it was noted, all under one mutex.
 */
#include "fichiers_stables.h"

#include <QFile>

#include <sys/stat.h>

vue_fichier regarde_fichier(const QString& chemin)
{
    vue_fichier v;
    struct stat s;
    // stat follows links, so a link to a regular file counts as a file, while a folder or a pipe
    // gives the empty view.
    if (::stat(QFile::encodeName(chemin).constData(), &s) != 0 || !S_ISREG(s.st_mode))
        return v;
    v.existe = true;
    v.taille = static_cast<qint64>(s.st_size);
    v.modifie_ns = static_cast<qint64>(s.st_mtim.tv_sec) * 1000000000LL + s.st_mtim.tv_nsec;
    v.inode = static_cast<quint64>(s.st_ino);
    v.disque = static_cast<quint64>(s.st_dev);
    return v;
}

bool stable_entre_deux_vues(const vue_fichier& avant, const vue_fichier& apres)
{
    return avant.existe && apres.existe && avant == apres;
}

bool veille_ecriture::stable(const QString& chemin)
{
    return stable(chemin, regarde_fichier(chemin));
}

bool veille_ecriture::stable(const QString& chemin, const vue_fichier& vue)
{
    QMutexLocker garde(&verrou_);
    const qint64 maintenant = horloge_.elapsed();
    if (!vue.existe) {
        vus_.remove(chemin);
        return false;
    }
    auto it = vus_.find(chemin);
    if (it == vus_.end() || !stable_entre_deux_vues(it->vue, vue)) {
        // First seen, or changed since the last look: it starts again.
        vus_.insert(chemin, suivi{vue, maintenant});
        return false;
    }
    // With the default 2000 ms, a file noted at 500 is stable from 2500 on; a change seen at 2000
    // puts that off to 4000.
    return maintenant - it->depuis_ms >= ecart_ms_;
}

qint64 veille_ecriture::inchange_depuis(const QString& chemin) const
{
    QMutexLocker garde(&verrou_);
    const auto it = vus_.constFind(chemin);
    return it == vus_.cend() ? -1 : horloge_.elapsed() - it->depuis_ms;
}

void veille_ecriture::oublie(const QString& chemin)
{
    QMutexLocker garde(&verrou_);
    vus_.remove(chemin);
}

void veille_ecriture::vide()
{
    QMutexLocker garde(&verrou_);
    vus_.clear();
}
