// Files that may still be being written into a watched folder (a scanner,
// a copy over the network). A file is still being written while its size or
// its modification time changes from one look to the next; it is stable once
// two looks some seconds apart saw it the same. Neither its content (an end
// marker, a clean cross-reference table) nor the age of its modification
// time decides: a copy may keep the original's time, a server's clock may be
// ahead.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

// What one look sees of a file.
struct vue_fichier
{
    bool existe = false;
    qint64 taille = -1;
    qint64 modifie_ns = 0;  // modification time, nanoseconds since the epoch
    quint64 inode = 0;      // identity on its disk: a file put in another's place is a change
    quint64 disque = 0;

    bool operator==(const vue_fichier& o) const
    {
        return existe == o.existe && taille == o.taille && modifie_ns == o.modifie_ns && inode == o.inode
               && disque == o.disque;
    }
    bool operator!=(const vue_fichier& o) const { return !(*this == o); }
};

// The file as it is now (existe false when it is gone or is no file).
vue_fichier regarde_fichier(const QString& chemin);

// True when two looks saw the same file, unchanged: same size, same
// modification time, same file.
bool stable_entre_deux_vues(const vue_fichier& avant, const vue_fichier& apres);

// The looks of a watch at the files of its folder. Each call of `stable`
// is a look at one file: the first look only notes it; the file is stable
// when it is the same as at a look at least `ecart_ms` earlier with no
// change seen in between. Safe to call from several threads.
class veille_ecriture
{
public:
    explicit veille_ecriture(int ecart_ms = 2000) : ecart_ms_(ecart_ms) { horloge_.start(); }

    void regle_ecart(int ms)
    {
        QMutexLocker garde(&verrou_);
        ecart_ms_ = ms;
    }
    int ecart() const
    {
        QMutexLocker garde(&verrou_);
        return ecart_ms_;
    }

    // Looks at the file now; true when it is no longer being written.
    bool stable(const QString& chemin);
    // The same for what a look already saw (the size and time of a folder
    // listing, say), without reading the file again.
    bool stable(const QString& chemin, const vue_fichier& vue);
    // How long the file has been seen as it is now, in milliseconds: since
    // the first of the looks that saw it unchanged; -1 when not seen yet.
    qint64 inchange_depuis(const QString& chemin) const;
    // The file left the folder, or was taken: its next look starts again.
    void oublie(const QString& chemin);
    void vide();

private:
    struct suivi
    {
        vue_fichier vue;
        qint64 depuis_ms = 0;  // when it was first seen as it is
    };
    mutable QMutex verrou_;
    QHash<QString, suivi> vus_;
    QElapsedTimer horloge_;  // monotonic: a change of the system clock changes nothing
    int ecart_ms_;
};
