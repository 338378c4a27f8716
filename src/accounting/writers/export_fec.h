// The FEC-like tab-separated files: the 22 column names of the French entry
// file on the first line, then one line of 22 fields per entry row. Variant
// 0 splits client and supplier accounts into a collective and an auxiliary
// account; variants 1, 2 and 3 keep one account column of 6, 8 or 10
// characters.
#pragma once

#include "ecritures.h"
#include "format_export.h"

inline constexpr int champs_fec = 22;

QStringList colonnes_fec();

// The account width of a variant: 0 for variant 0 (no width).
int largeur_compte_fec(int variante);

sortie_export export_simili_fec(const table_ecritures& table, const contexte_export& ctx, int variante);
sortie_export export_simili_fec_0(const table_ecritures& table, const contexte_export& ctx);
sortie_export export_simili_fec_1(const table_ecritures& table, const contexte_export& ctx);
sortie_export export_simili_fec_2(const table_ecritures& table, const contexte_export& ctx);
sortie_export export_simili_fec_3(const table_ecritures& table, const contexte_export& ctx);
