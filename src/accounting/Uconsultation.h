// The search of the consultation window and the names of the files its
// customer-invoice export writes.
//
// Every criterion the user typed is bound as a value: a LIKE pattern is
// built from the literal text (its "%", "_" and "!" escaped), so quotes,
// backslashes and wildcard characters only ever match themselves. The one
// wildcard the user has is a final "*" on the account code.
#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

struct criteres_consultation {
    QDate debut, fin;        // the period of document dates; none when debut is null
    int batch_minimum = 0;   // first batch imported since the processing date; 0: none
    QString critere;         // name contained, or document number ending with it
    QString texte_document;  // text contained in the page's recognised text (with critere)
    QString code_tiers;      // counterpart account: exact, "XXX*" beginning, "*" any
};

struct recherche_consultation {
    QString condition;   // SQL condition with :named parameters
    QVariantMap valeurs; // their values
    QString ordre;       // columns of the order
    bool periode = false;
};

recherche_consultation prepare_consultation(const criteres_consultation& c);

// The columns of a page row that the history and consultation windows read
// (all but the preview).
QString colonnes_pages_historique();

// The files of one sales invoice in the customer-invoice export.
struct fichiers_facture_client {
    QString dossier;   // sub-folder name: customer name and code
    QString facture;   // invoice file name (".JPG", written as ".PDF")
    QString annexe_base;  // annex n is written as annexe_base + " annexe " + n + ".PDF"
    bool sans_code = false;  // the page has no counterpart account
};

// `date` is the document date as dd/mm/yyyy (empty when none).
fichiers_facture_client noms_facture_client(const QString& nom, const QString& numero, const QString& date,
                                            double montant, const QString& cpte_ttc);
