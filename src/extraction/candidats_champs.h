// The candidates of a page's fields: every source (the field searches, the
// program's rules, the supplier's zones, the generators of well-formed values)
// proposes values into one pool per field, each described by numeric features
// of general properties; the chooser scores them and each field takes its best.
#pragma once

#include <QString>
#include <QVector>

namespace choix {
class modele;
}

enum class champ_candidat { fournisseur = 0, numero = 1, date = 2, totaux = 3, avoir = 4 };

struct candidat_champ {
    champ_candidat champ = champ_candidat::fournisseur;
    QString texte;              // identifier (SIREN or SIRET digits), number, date as DD/MM/YYYY
    double ht = 0, tva = 0, ttc = 0;  // the totals triple, as printed (positive)
    bool avoir = false;         // the credit-note candidate: true for "this is a credit note"
    QVector<float> traits;      // nb_traits_candidat() values
};

// The fixed width of a candidate's features.
int nb_traits_candidat();
