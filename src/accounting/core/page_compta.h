// One page row as the accounting reads it: the columns of
// `Batch_numerisation_page` that the review grid shows and the generation,
// the marking and the history use, with amounts in cents (an empty column
// reads 0) and the document date as a date (null when empty).
//
// Also the rules every accounting window shares about a page: the one
// balance test, the totals fault and what makes a counterpart account a
// customer's.
#pragma once

#include "montant.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct page_compta {
    int ID_BATCH = 0;
    int Page_BATCH = 0;
    QString REF_fournisseur;   // supplier (or customer) identifier
    QString Nom_fournisseur;
    QString REF_document;      // document number
    QDate Date_document;
    centimes Total_HT = 0;           // "HT 1"
    centimes Total_accessoire1 = 0;  // "HT 2"
    centimes Total_accessoire2 = 0;  // "HT exo"
    centimes Total_accessoire3 = 0;  // "TVA 2"
    centimes Total_TVA = 0;
    centimes Total_TTC = 0;
    QString option1;           // document type ("FA", "AV", "IMMO", "NO EXP", ...)
    QString CPTE_HT;
    QString CPTE_AC1;
    QString CPTE_AC2;
    QString CPTE_TTC;          // counterpart account
    QString autorise_compta;   // "O": the page may give entries
    QString OK_export_cpta;    // "O" once exported
    int Page_document = 0;     // signed number of linked pages
    QString REF_COMPTA;        // duplicate mark
    int nbre_erreur_cpta = 0;
    int traitee = 0;
};

// Everything before tax: HT 1 + HT 2 + HT exo.
centimes total_hors_taxes(const page_compta& p);
// All the VAT of the page: TVA + TVA 2.
centimes total_taxes(const page_compta& p);
// TTC - (HT 1 + HT 2 + HT exo + TVA + TVA 2), signed, in cents.
centimes ecart_page(const page_compta& p);
// The one balance test: the totals before tax and the VAT add up to the
// total including tax, to the cent.
bool page_equilibree(const page_compta& p);
// The review grid's totals fault: no total including tax, nothing before
// tax, or totals that do not balance.
bool faute_totaux(const page_compta& p);

// A counterpart account that begins with "C", "41" or "01" (trimmed) is a
// customer's; every other one a supplier's.
bool est_compte_client(const QString& compte);

// The page carries a duplicate mark.
bool est_doublon(const page_compta& p);

// Reads a page from any source of named field values (a dataset row, a
// grid row, a query record): a null value reads as empty or 0; the date may
// come as a date, a date-time or a text YYYY-MM-DD or DD/MM/YYYY.
using lecteur_champ = std::function<QVariant(const QString& nom)>;
page_compta lit_page_compta(const lecteur_champ& champ);

// The columns of the page row that `lit_page_compta` reads: every reader of
// a page for the accounting (generation, assignment, allocation, review
// grid, history) selects at least these, so that no total of the page (TVA 2
// included) is ever read as 0 by one of them and not by the others.
const QStringList& colonnes_page_compta();

// A date field as the accounting reads it: null for an empty or invalid value.
QDate lit_date(const QVariant& v);
