// File and system functions: the few calls that stand between the program and
// the operating system.
#pragma once

#include <QString>

// Opens a document, a folder (explore) or a web/e-mail link with the desktop's
// handler. Only folders and files of the document and export kinds (PDF,
// images, CSV, XLS/XLSX, text, logs) are opened, never a program or a desktop
// entry. Returns a value above 32 on success, 0 when the call failed or was
// refused, 2 when the file does not exist.
int ouvre_document(void* owner, const QString& fichier, const QString& parametres,
                   const QString& repertoire, int mode_affichage, bool explore);

// Size in bytes of the first directory entry matching the path (wildcards
// allowed in the name), 0 when none matches.
qint64 taille_fichier(const QString& chemin);

// Joins a folder and a name with exactly one separator between them.
QString chemin_et_fichier(const QString& repertoire, const QString& nom);

// Login name of the user running the program, "Local" when none can be read.
QString utilisateur_windows();

// True when a dossier location names a file path (a dossier file), false when
// it names a database server.
bool est_chemin_local(const QString& emplacement);

// Storage-engine switch of the table scripts. Server tables are always InnoDB,
// so the script is returned as it stands.
QString script_moteur(const QString& script);
