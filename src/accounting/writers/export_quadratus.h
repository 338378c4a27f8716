// The QUADRATUS file: one account record ("C", 219 characters) per entry
// row, then one entry record ("M", 193 characters) per entry row, each entry
// record naming the PDF file of its page (batch and page on 4 digits each,
// ".PDF") written into the folder of the export file.
#pragma once

#include "ecritures.h"
#include "format_export.h"

inline constexpr int longueur_compte_quadra = 219;
inline constexpr int longueur_ecriture_quadra = 193;
// The widest batch and page number the 4-digit file names can hold.
inline constexpr int numero_maxi_quadra = 9999;

// The account of a row as QUADRATUS books it: "01" + code for a client,
// "08" + code for a supplier, a general account unchanged; its collective
// and its kind ("CN", "FN", "GN").
struct compte_quadra {
    QString compte;
    QString collectif;
    QString genre;
};
compte_quadra convertit_compte_quadra(const QString& COMPTE, bool Checkcomplete);

// The name of a page's file: batch and page on 4 digits, ".PDF".
QString fichier_page_quadra(int batch, int page);

sortie_export export_quadra(const table_ecritures& table, const contexte_export& ctx);
