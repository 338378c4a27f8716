// Files that are really written. Every file the program writes reaches the
// disk whole or not at all: the bytes go to a hidden temporary file beside
// the target, every write, the flush to the disk and the close are checked,
// and only then is the temporary file renamed over the target. A failure
// leaves the earlier file of that name as it was and gives the system's own
// reason ("No space left on device", "Permission denied"…), never a bare
// "Unknown error".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

struct issue_ecriture {
    bool ecrit = false;
    QString erreur;  // why not: the system's reason (and, from `pose`, the file)
};

// The system's text for an error number.
QString raison_systeme(int numero_erreur);

// Writes the bytes to `chemin` atomically (see above). The folder must exist.
// A replaced file keeps its permissions; a new one gets the usual ones.
issue_ecriture ecrit_fichier_sur(const QString& chemin, const QByteArray& octets);

// The first half of the above: the bytes are written and flushed to a
// hidden temporary file in the folder of `chemin`, whose path goes to
// `provisoire`; the caller puts it in place or removes it.
issue_ecriture ecrit_fichier_provisoire(const QString& chemin, const QByteArray& octets, QString& provisoire);

// Flushes a file another library wrote (by name) to the disk, before the
// caller renames it into place: the error of the flush, with its reason.
issue_ecriture synchronise_fichier(const QString& chemin);

