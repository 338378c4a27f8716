#include "dessin_factures.h"

namespace factures_variees {

// English-labelled invoices and totals printed in tables.
const QVector<modele> &modeles_anglais()
{
    static const QVector<modele> m = {};
    return m;
}

}  // namespace factures_variees
