// Supplier zone templates and the VAT assignment: the amount of a zone text,
// and the VAT derived from the totals before and including tax when the page
// gave none or an implausible one. The zone reading itself (`texte_dans_zone`,
// `cherche_cellule_mot_cle`, `applique_zones_fournisseur`, `ht_hors_acc3`)
// works on the analyser's characters and cells and is a member of it.
#pragma once

#include "analyseur_page.h"

#include <QString>

#include <array>

// TTC / HT ratios of the VAT rates 2.1, 5.5, 8.5, 10, 19.6 and 20 %, in the
// order they are tried. A zero entry is skipped.
inline constexpr std::array<double, 6> facteurs_tva{1.021, 1.055, 1.085, 1.1, 1.196, 1.2};

// A credit note's document type: it begins with "AV" or "VA".
bool est_type_avoir(const QString &option1);

// The amount a zone text reads (the terms of several lines added), rounded to
// cents; on a credit note it is −|amount|, otherwise it keeps the sign read.
double montant_zone(const QString &texte_zone, const QString &option1);

// Fills a missing VAT from the totals of the row: the TTC / HT ratio of one of
// the VAT rates gives TTC − HT; otherwise a VAT below 34 % of the HT stays,
// and a difference TTC − HT of at most 34 % of the HT is taken only when that
// amount is printed on the page (the scan text, sought without its blanks and
// at number boundaries). `tva_de_zone`: the TVA zone was applied, so no rate
// ratio is tried. Amounts are compared in cents.
void affecte_tva(valeurs_page &ligne, bool tva_de_zone, const QString &texte_total_du_scan);
