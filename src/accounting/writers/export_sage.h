// The SAGE PNM entry file (199 characters a line, an empty first line, an
// analytic line after each line on a class 6 or 7 account when the dossier
// has an analytic centre) and the PNC chart file written beside it (192
// characters a line, an empty first line, every account of the chart).
// Variant 0 takes the code after "411" or "401" as the auxiliary account;
// variant 1 keeps the whole account, its final zeros taken off down to 8.
#pragma once

#include "ecritures.h"
#include "format_export.h"

inline constexpr int longueur_ligne_pnm = 199;
inline constexpr int longueur_ligne_pnc = 192;

// The general and auxiliary account of an entry row.
struct comptes_pnm {
    QString general;
    QString auxiliaire;  // empty for a general account
};
comptes_pnm decompose_compte_pnm(const QString& COMPTE, bool Checkcomplete, int variante,
                                 const QString& collectif_client, const QString& collectif_fournisseur);

// The name of the chart file: the entry file's name without its last 3
// characters, followed by "PNC".
QString fichier_pnc(const QString& fichier_pnm);

// The chart file's lines for the dossier's chart.
QStringList lignes_plan_pnc(const QVector<ligne_plan>& plan, const contexte_export& ctx, int variante);

sortie_export export_sage_pnm(const table_ecritures& table, const contexte_export& ctx, int variante);
sortie_export export_sage_pnm_0(const table_ecritures& table, const contexte_export& ctx);
sortie_export export_sage_pnm_1(const table_ecritures& table, const contexte_export& ctx);
