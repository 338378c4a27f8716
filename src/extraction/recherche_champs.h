// The field searches of a page: supplier identifier, document number, date
// and totals, with the cross-checks of the three totals.
//
// Every search reads the search lines and texts of an etat_recherche and
// returns its result; only the driver writes the result fields. Each call
// keeps its own state, so searches never influence one another.
#pragma once

#include "extraction_types.h"

#include <functional>

// Kinds of amount of the totals search.
constexpr int type_total_ht = 1;
constexpr int type_autres_taxes = 2;
constexpr int type_total_tva = 10;
constexpr int type_total_ttc = 20;

// Supplier identifier: 9 or 14 digits with valid check digits, or empty.
QString cherche_siret(const etat_recherche &etat);
// Document number (its digits), or empty.
QString cherche_numero_facture(const etat_recherche &etat);
// Document date as DD/MM/YYYY, or empty.
QString cherche_date(const etat_recherche &etat);
// One amount of the page, 0 when none is found. lht is the total before tax
// already found, read by the VAT and TTC kinds (0: none).
double cherche_total(const etat_recherche &etat, int type, double lht = 0);

// Line cleanings of the number and totals searches (empty: line dropped).
QString nettoie_texte_facture(const QString &texte);
QString nettoie_texte_totaux(const QString &ligne, int type);

// Masking helpers: blank the number written just before the word, or mask
// the word and the number after it.
QString efface_montant_avant(const QString &mot, const QString &texte);
QString masque_libelle_et_montant(const QString &mot, const QString &texte);

// The searches the driver runs; a test may replace one to see how the driver
// copes with a failing search.
struct recherches_champs {
    std::function<QString(const etat_recherche &)> siret = cherche_siret;
    std::function<QString(const etat_recherche &)> numero = cherche_numero_facture;
    std::function<QString(const etat_recherche &)> date = cherche_date;
    std::function<double(const etat_recherche &, int, double)> total = cherche_total;
};

// Runs the four searches in their order and reconciles the totals; fills the
// result fields of the state.
void cherche_champs_document(etat_recherche &etat);
void cherche_champs_document(etat_recherche &etat, const recherches_champs &recherches);
