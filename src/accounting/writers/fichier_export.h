// The one way an export file reaches the disk: Windows-1252, every record
// ended by CR LF, written to a temporary file beside the target and renamed
// over it only once every byte is written. A failure leaves no file, or the
// earlier file untouched.
#pragma once

#include <QString>
#include <QStringList>

struct issue_fichier {
    bool ecrit = false;
    qint64 octets = 0;
    QString erreur;  // the reason, when not written
};

// Creates the file's folder with its missing parents (unless told not to:
// the file then needs an existing folder), then writes the records. Nothing
// is written for an empty list of records.
issue_fichier ecrit_fichier_export(const QString& chemin, const QStringList& lignes, bool cree_dossier = true);
