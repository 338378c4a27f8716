// The Cegid TRA file: the fiscal-year record (66 characters), one record per
// journal (495), one record per account and nature used (68 for a general
// account, 79 for a client or supplier), then per entry row an entry line
// (1319) and a line naming the PDF file of its page (338), which is written
// into the folder of the export file. The export is refused when the
// fiscal-year dates are missing.
#pragma once

#include "ecritures.h"
#include "format_export.h"

inline constexpr int longueur_exercice_cegid = 66;
inline constexpr int longueur_journal_cegid = 495;
inline constexpr int longueur_compte_general_cegid = 68;
inline constexpr int longueur_compte_tiers_cegid = 79;
inline constexpr int longueur_ecriture_cegid = 1319;
inline constexpr int longueur_pdf_cegid = 338;

// Kind ("CGN" or "CAE"), nature and account of an account record.
struct nature_cegid {
    QString genre;
    QString nature;
    QString compte;
};
nature_cegid nature_compte_cegid(const QString& COMPTE, bool Checkcomplete, const QString& collectif_client,
                                 const QString& collectif_fournisseur);

// General and auxiliary account of an entry line.
struct comptes_cegid {
    QString general;
    QString auxiliaire;  // empty for a general account
    bool tiers = false;  // a client or supplier account
};
comptes_cegid compte_ligne_cegid(const QString& COMPTE, bool Checkcomplete, const QString& collectif_client,
                                 const QString& collectif_fournisseur);

// The refusal when the fiscal year has no dates, empty otherwise.
QString controle_exercice_cegid(const societe_compta& s);

sortie_export export_cegid(const table_ecritures& table, const contexte_export& ctx);
