// The three one-line-per-row layouts: CIEL (fixed width, 142 characters),
// ";"-separated, and EIC (column-aligned, 151 characters). Each row of the
// entry table, in the table's order, gives exactly one record; none of them
// writes a header or a page image.
#pragma once

#include "ecritures.h"
#include "format_export.h"

// Record lengths of the fixed-width layouts.
inline constexpr int longueur_ligne_ciel = 142;
inline constexpr int longueur_ligne_eic = 151;
// The widest piece counter of a CIEL record.
inline constexpr int piece_maxi_ciel = 99999;

sortie_export export_ciel(const table_ecritures& table, const contexte_export& ctx);
sortie_export export_point_virgule(const table_ecritures& table, const contexte_export& ctx);
sortie_export export_eic(const table_ecritures& table, const contexte_export& ctx);
