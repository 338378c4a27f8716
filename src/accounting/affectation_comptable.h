// Account assignment of the review window: every page shown in the grid gets
// the supplier name and the four accounts an entry needs from its card
// (counterpart CPTE_TTC, CPTE_HT - replaced by a fixed-asset account above
// the card's thresholds -, CPTE_AC1, CPTE_AC2), duplicate documents are
// marked in REF_COMPTA and the pages booked to customer accounts counted.
//
// The run first computes a plan (calcule_affectation) from the pages as they
// are stored, then writes it in one transaction (ecrit_plan). The window
// asks its questions itself and passes the answer as the mode:
//   "Affectation comptable\rVoulez vous réaffecter toutes les factures"
//   Yes -> affectation_re_affecte_tout, No -> affectation_normale.
//
// Rules kept by every run:
// - a page whose card is not found is left as it is (its error mark shows
//   it); no run empties a stored identifier, name or account: a card value
//   that is empty leaves the page's own value in place;
// - the duplicate mark "Doublon <first batch>/<first page>" is computed
//   afresh for every row of the run: a page whose first page no longer
//   matches (changed, deleted, or not among the run's rows and no longer
//   identical in the dossier) loses its mark.
#pragma once

#include "plan_pages.h"

#include <QString>
#include <QVector>

// Modes of affectation_comptable.
constexpr int affectation_normale = 0;         // pages already complete are kept
constexpr int affectation_re_affecte_tout = 1; // every page rewritten from its card

// Captions of the run's progress window.
inline const QString titre_affectation = QStringLiteral("Affectation comptable en cours");
inline const QString ligne1_affectation = QStringLiteral("Affectation comptable");
inline const QString ligne2_re_affectation = QStringLiteral("Réaffectation de tous les factures");
// Message of a failed write.
inline const QString erreur_affectation = QStringLiteral("Erreur transaction pendant l'afection des comptes");

struct plan_affectation {
    QVector<modification_page> modifications;  // in row order, at most one per page
    int nbdoublon = 0;  // duplicates marked in this run
    int nbclient = 0;   // rows whose counterpart account (before the run) is a customer's
    bool annule = false;
};

// Computes the plan for the rows (display order) without writing anything.
// `connexion`: the dossier connection name. `suivi` is called every second
// row with "Affectation doc N° " + batch (6 digits) + page (4 digits) and
// "<done> sur <maximum>" (maximum = rows + 5); when it returns false the
// plan comes back with `annule` set. Raises erreur_donnees on a read error.
plan_affectation calcule_affectation(const QString& connexion, int mode, const QVector<cle_page>& lignes,
                                     const suivi_progression& suivi = {});

struct resultat_affectation {
    bool annule = false;  // cancelled: nothing written
    QString erreur;       // failure: erreur_affectation (nothing written); empty otherwise
    int nbdoublon = 0;
    int nbclient = 0;
    int pages_modifiees = 0;  // pages written
};

// The whole run: plan, then one transaction. Shows no message itself: on
// failure the window shows `erreur` (the database's reason goes to the
// log). Read errors are reported the same way.
resultat_affectation affectation_comptable(const QString& connexion, int mode, const QVector<cle_page>& lignes,
                                           const suivi_progression& suivi = {});
