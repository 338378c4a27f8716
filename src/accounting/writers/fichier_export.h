// The one way an export file reaches the disk: Windows-1252, every record
// ended by CR LF, written and flushed in the work folder of a placing
// (`chantier_pose`) and put in place only once every byte is on the disk,
// together with the other files of its export. A failure leaves no file, or
// the earlier file untouched, and gives the system's reason.
#pragma once

#include <QString>
#include <QStringList>

class chantier_pose;

struct issue_fichier {
    bool ecrit = false;
    qint64 octets = 0;
    QString erreur;  // the reason, when not written
};

// The checks and the first half of the writing: the name must be given and
// the records not empty; the bytes go to a file of the work folder of
// `chantier` (opened on the folder of `chemin`), whose path goes to `fait`
// for the caller to place (`chantier_pose::ajoute`).
issue_fichier prepare_fichier_export(chantier_pose& chantier, const QString& chemin, const QStringList& lignes,
                                     QString& fait);

// The whole writing of one file: prepared, then put in place. The file's
// folder is created with its missing parents, unless told not to: the file
// then needs an existing folder.
issue_fichier ecrit_fichier_export(const QString& chemin, const QStringList& lignes, bool cree_dossier = true);
