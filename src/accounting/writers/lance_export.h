// Runs one export of the entry table in a layout: the checks, the writer,
// the file, and the message the dialog shows. The export counts as done only
// when its file was written whole with at least one entry row.
#pragma once

#include "ecritures.h"
#include "format_export.h"

struct issue_export {
    bool reussi = false;
    int nbl = 0;          // entry rows written
    bool alerte = false;  // the message is an error box
    QString message;      // what the dialog shows
};

// The writer of a layout, when one exists (CIEL, ";" and EIC for now).
using writer_export = sortie_export (*)(const table_ecritures&, const contexte_export&);
writer_export writer_de_format(int index);

// The guard of every export of entries: the message when a line is counted
// in error, empty otherwise.
QString controle_ventilation(const table_ecritures& table);

issue_export lance_export(int index, const table_ecritures& table, const contexte_export& ctx);
