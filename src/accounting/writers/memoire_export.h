// The two small files of the dossier's main folder that remember the last
// export: "chemin_export.param" (the export folder) and "type_export.param"
// (the index of the layout). They are the program's own files: UTF-8, one
// line each, written atomically; a file that cannot be read leaves the
// defaults and one that cannot be written is skipped.
#pragma once

#include "societe_compta.h"

#include <QString>
#include <QStringList>

struct reprise_poses;

// The dossier's main folder (`RENS_02`) ending with "/".
QString dossier_principal(const societe_compta& societe);

// The first line of "chemin_export.param", empty when the file is missing
// or cannot be read.
QString lit_chemin_export(const QString& dossier);

// The layout remembered in "type_export.param": -1 when the file is missing
// or cannot be read; otherwise its first line read as an integer, kept when
// it lies from 0 to 8 and 0 for anything else (a text that is no integer,
// the tab-separated layouts 9 to 12).
int lit_type_export(const QString& dossier);

// The folder part of a path, up to and including its last "/".
QString partie_dossier(const QString& chemin);

// Writes both files after an export: the folder part of the export folder
// and the layout index. False when one of them could not be written.
bool ecrit_memoires_export(const QString& dossier, const QString& dossier_export, int index);

// At the opening of a dossier: the exports that a crash stopped while they
// put their files in place, in the dossier's main folder and its export
// folder (and their direct sub-folders, where the exports with page files
// go), are finished or undone, and the work folders the program left there
// for this dossier (their names in `connus`, the dossier's records) are
// removed; nothing else is touched.
reprise_poses reprend_exports_du_dossier(const societe_compta& societe, const QStringList& connus);
