// The shared utility unit: the process-wide values of a run and, through the
// headers below, the text, number, date, identifier and file functions.
#pragma once

#include <QString>

#include "Utools_texte.h"
#include "Utools_nombres.h"
#include "Utools_dates.h"
#include "Utools_identifiants.h"
#include "Utools_fichiers.h"

// Process-wide values, reset by the main window's creation.
extern QString nom_log_histo;     // history-log name from log= (empty: daily files)
extern QString nom_log_erreurs;   // nom_log_histo + "_erreurs"
extern bool mode_consultation;    // dossier opened with its consultation password
extern QString repertoire_scans;  // root of the per-dossier scan folders
extern QString liste_erreurs;     // pending error lines, each ending CR LF
extern bool mode_tache_de_fond;   // unattended run: no dialog waits for an answer
extern bool erreurs_signalees;    // the pending lines were written to the error log

// Resets every process-wide value to its start-of-run state.
void reinit_globales();
