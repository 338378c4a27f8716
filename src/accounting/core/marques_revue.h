// The calculated fields of a page in the review grid: the entry and VAT
// fault marks, the "X" of an incomplete page, the document kind (invoice or
// credit note) and the journal the page would go to. They read only the
// page and a few values of the review window.
#pragma once

#include "page_compta.h"

#include <QString>

struct contexte_revue {
    QString xjoachat;    // purchase journal code, trimmed
    QString xjovte;      // sales journal code, trimmed
    QString xysiret;     // the company's SIRET
    double ytxtva1 = 0;  // VAT rates in percent
    double ytxtva2 = 0;
};

struct champs_revue {
    QString Erreur_saisie;  // "#": an entry fault
    QString Erreur_tva;     // "#": totals fault; "tva": sales VAT matching no rate
    QString erreur;         // "X": the page is incomplete
    QString TP;             // "A" credit note, "F" invoice
    QString JO;             // journal, "??" when the accounts contradict each other
};

// A document issued by the company itself: the first 9 characters of its
// identifier are those of the company's SIRET.
bool document_de_la_societe(const page_compta& p, const QString& siret);

champs_revue champs_calcules_revue(const page_compta& p, const contexte_revue& ctx);
