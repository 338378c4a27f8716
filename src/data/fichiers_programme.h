// The program's own files, which no file the user names is written over:
// the open dossier's file (and the journal files SQLite keeps beside it),
// the dossier catalogue, every file dossier the catalogue lists (whichever
// dossier, of either kind, is open), any SQLite database (told by its
// header, wherever it lies) and every file of the common data folder (word
// corrections, document models, company directory). Every place where the
// user names a file or a folder to write (accounting export, workbook and
// page PDFs of the entries view, lists, history and consultation PDFs, body
// CSV, batch PDF export) asks here before anything is written.
#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// A file as its disk knows it: two paths, links included, name the same
// file when their identities are equal.
struct identite_fichier {
    dev_t appareil = 0;
    ino_t noeud = 0;
    bool operator==(const identite_fichier&) const = default;
};

// The identity of the file at `chemin`; none when there is no such file.
std::optional<identite_fichier> identite_de(const QString& chemin);

// The message refusing `chemin` (a file, or a folder that files are to be
// written into), empty when it may be written. The same file is told by its
// device and inode where it exists, by its canonical path otherwise, so that
// no other spelling, link or relative path gets through. A list of the
// common folder saving its own file passes `liste_commune`: the common
// folder is then its place, and only the dossiers, the catalogue and the
// databases are refused.
QString refus_fichier_programme(const QString& chemin, bool liste_commune = false);

// The file of the file dossier `nom` at the location `emplacement`, as its
// opening names it; empty for a server location or a name the opening
// refuses.
QString fichier_dossier_local(const QString& emplacement, const QString& nom);
