// The supplier (or customer) card of a page: the card's name for an
// identifier read on the page, found by its exact identifier, by the SIREN
// part of a SIRET, by a recognition keyword, or created from the common
// directory of company identifiers; the card whose keywords or identifier
// occur in a page's text; and the card added when the user types a supplier
// the dossier does not know.
//
// The lookups work on the card table the OCR window's card frame holds and
// leave it positioned on the card they found or created, so that the zone
// template and the body model read that card afterwards.
#pragma once

#include "sources_fournisseurs.h"

#include <QString>

// Width of a card name made from the directory, before the blank and the end
// of the establishment number.
constexpr int largeur_nom_annuaire = 50;

// The name of the card for an identifier, cut to 50 characters and trimmed,
// or empty. A pending edit of the card table is cancelled first. When the
// dossier has no card but the directory lists the company, a card is
// appended: Identification the identifier, Raison_sociale the directory name
// padded or cut to 50 characters, a blank and the identifier's 13th and 14th
// characters. A card the table refuses to save (a name another card has, …)
// is not created: the result is then empty and `erreur` says why.
// `annuaire` may be null (no directory loaded).
QString cherche_fournisseur(source_fournisseurs &cartes, source_annuaire *annuaire, const QString &identifiant,
                            QString *erreur = nullptr);

// The Identification of the first card, in table order, whose CL3,
// CLE_PUBLIC or CLE_PRIVE (blanks removed) occurs in the text without blanks
// or in its repaired copy (every O read as 0, then every L as 1), or whose
// 14-character identifier (blanks removed) or 9-character identifier occurs
// in the repaired copy; empty when none does. The comparisons count case: the
// page text is in capitals, a keyword in small letters never matches. An
// empty keyword or identifier matches nothing.
QString recherche_fournisseur_par_mot_cle(source_fournisseurs &cartes, const QString &texte);

// Adds a card with that identifier and name when the name is not blank and
// no card is found for the identifier (cherche_fournisseur, which may itself
// create the card from the directory: nothing is added then). True when a
// card was added. A blank identifier adds nothing (such a card could never be
// found again); a refused save adds nothing and `erreur` says why.
bool ajout_fournisseur(source_fournisseurs &cartes, source_annuaire *annuaire, const QString &identifiant,
                       const QString &nom, QString *erreur = nullptr);
