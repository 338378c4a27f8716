// The two delimited layouts without a header: INFORCE (18 fields separated
// by ";", debit and credit as stored) and Cogilog (13 fields separated by a
// tab, net debit and credit, the analytic centre on class 6 and 7 accounts).
#pragma once

#include "ecritures.h"
#include "format_export.h"

inline constexpr int champs_inforce = 18;
inline constexpr int champs_cogilog = 13;

// The account of an INFORCE line from the numeric form: client and
// supplier codes after their collective (with "/" for a code that is not
// all digits), a general account filled with zeros or cut to 8.
QString compte_inforce(const QString& COMPTE_NUM, const QString& collectif_client,
                       const QString& collectif_fournisseur);

// An amount of an INFORCE line: "0" for exactly 0, else the point form.
QString montant_inforce(centimes c);

sortie_export export_inforce(const table_ecritures& table, const contexte_export& ctx);
sortie_export export_cogilog(const table_ecritures& table, const contexte_export& ctx);
