// The one way an export file reaches the disk: Windows-1252, every record
// ended by CR LF, written and flushed to a temporary file beside the target
// and put in place only once every byte is on the disk. A failure leaves no
// file, or the earlier file untouched, and gives the system's reason.
#pragma once

#include <QString>
#include <QStringList>

struct issue_fichier {
    bool ecrit = false;
    qint64 octets = 0;
    QString erreur;  // the reason, when not written
};

// The checks and the first half of the writing: the name must be given and
// the records not empty; the file's folder is created with its missing
// parents (unless told not to: the file then needs an existing folder); the
// bytes go to a hidden file of that folder, whose path goes to `provisoire`
// for the caller to put in place (`pose_fichiers`).
issue_fichier prepare_fichier_export(const QString& chemin, const QStringList& lignes, bool cree_dossier,
                                     QString& provisoire);

// The whole writing: prepared, then put in place.
issue_fichier ecrit_fichier_export(const QString& chemin, const QStringList& lignes, bool cree_dossier = true);
