// The field searches of a page: supplier identifier, document number, date
// and totals, with the cross-checks of the three totals.
#pragma once

#include "extraction_types.h"

// Runs the four searches in their order and reconciles the totals; fills the
// result fields of the state.
void cherche_champs_document(etat_recherche &etat);
