// Customer allocation of the sales pages of the review window: a page booked
// to a generic customer (a customer account labelled DIVERS, CLIENT
// COMPTANT, COMPTOIR, or with the company's own name) or issued by the
// company itself gets the account and name of the chart customer whose name
// its recognised text holds; in the same pass a considered page whose three
// charge/income accounts are all empty gets those of its issuer's card.
//
// The customer search (search table, search forms, the seven passes, the
// building-address limit) is the one of the data module's unattended
// allocation (recherche_clients.h). The run computes a plan first, then
// writes it in one transaction.
//
// The window asks its confirmation question itself ("Procédure de
// ventilation des cptes clients sur les factures de vte" ...) and calls
// ventilation_clients only on Yes.
#pragma once

#include "plan_pages.h"

#include <QString>
#include <QVector>

struct societe_compta;

// Modes of ventilation_clients.
constexpr int ventilation_silencieuse = 0;  // before the entry generation: no final message
constexpr int ventilation_rapport = 1;      // "Ventilation clients": final message

inline const QString titre_ventilation = QStringLiteral("Ventilation clients en cours");
inline const QString ligne1_ventilation = QStringLiteral("Ventilation clients");
inline const QString erreur_ventilation =
    QStringLiteral("Erreur transaction pendant l'afection des comptes clients");

struct plan_ventilation {
    QVector<modification_page> modifications;  // in row order
    int nb_ventiles = 0;                       // pages given a real customer
    bool annule = false;
};

// Computes the plan for the rows (display order) without writing anything.
// `societe`: the company row (SIRET and RAISON_SOC are read). `suivi` is
// called every 11 rows with "Analyse doc N° " + batch (6 digits) + page
// (4 digits) and "<n> nouvelle(s) facture(s) client(s) ventilée(s)"
// (maximum = rows + 5). Raises erreur_donnees on a read error.
plan_ventilation calcule_ventilation(const QString& connexion, const societe_compta& societe,
                                     const QVector<cle_page>& lignes, const suivi_progression& suivi = {});

struct resultat_ventilation {
    bool annule = false;  // cancelled: nothing written
    QString erreur;       // failure: erreur_ventilation (nothing written); empty otherwise
    int nb_ventiles = 0;
    // The final message of the reporting mode: "Pas de nouvelles ventilation
    // client" or "<n> ventilation(s) client(s) dans les facture de ventes";
    // empty in silent mode, after a cancel or a failure.
    QString message;
};

// The whole run: plan, then one transaction. Shows no message itself: the
// window shows `erreur` when set, else `message` when set.
resultat_ventilation ventilation_clients(const QString& connexion, int mode, const societe_compta& societe,
                                         const QVector<cle_page>& lignes, const suivi_progression& suivi = {});
