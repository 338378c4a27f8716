// The values of the company row (`identification_societe`) that the entry
// generation and the export writers read, as the window layer copies them
// from the open company row. Texts are kept as stored; the functions that
// use an account or a journal code trim it.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

struct societe_compta {
    QString RAISON_SOC;
    QString SIRET;
    QString PER_DEBUT;     // work period, dd/mm/yyyy
    QString PER_FIN;
    QString DEBUT_EXER;    // fiscal year, dd/mm/yyyy
    QString FIN_EXER;
    int option07 = 0;      // option07 + option08 = 2: VAT folded into the amount before tax
    int option08 = 0;
    int option09 = 0;      // fiscal-year number
    double TX_TVA_01 = 0;  // VAT rates in percent
    double TX_TVA_02 = 0;
    QString CPTE_TVA_VTE1;
    QString CPTE_TVA_VTE2;
    QString CPTE_TVA_ACH;
    QString CPTE_TVA_IMO;
    QString CODE_JO;       // purchase journal
    QString CODE_JOVTE;    // sales journal
    QString RENS_02;       // main folder of the dossier
    QString RENS_04;       // page-export folder
    QString RENS_14;       // analytic centre
    QString RENS_16;       // 2-character prefix of piece references
    QString RENS_17;       // supplier collective account
    QString RENS_18;       // client collective account
    QString RENS_19;       // dossier reference
};

// The settings the entry generation needs, checked in a fixed order: the
// message of the first one missing or malformed, empty when all are right.
QString controle_reglages_generation(const societe_compta& s);

// The collective account of a width: `RENS_18` (clients, prefix "41",
// default "411") or `RENS_17` (suppliers, "40", "401") followed by zeros and
// cut to the width when it begins with the prefix, else the default followed
// by zeros.
QString collectif_clients(const societe_compta& s, int largeur);
QString collectif_fournisseurs(const societe_compta& s, int largeur);

// The 5-character dossier code: `RENS_19`, or the company name without
// blanks when `RENS_19` is empty, cut or blank-padded to 5.
QString code_dossier(const societe_compta& s);

// The 2-character prefix of the piece references and of the page files
// named after them: the first 2 characters of `RENS_16`, trimmed (a longer
// code is cut, so that "ABC" gives "AB").
QString prefixe_piece(const QString& RENS_16);

// Reads the company values from any source of named field values (the open
// company row): a null value reads as empty or 0; the period and
// fiscal-year dates (date columns) become texts dd/mm/yyyy.
societe_compta lit_societe_compta(const std::function<QVariant(const QString& nom)>& champ);
