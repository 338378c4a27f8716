// The export that the crash tests stop part way: three pieces of batch 12,
// on pages 3, 5 and 8, each of two rows of `montant` cents, with the export
// context of the layout tests. Shared by the test and by the program it
// kills (tests/tools/talvane_export_coupure).
#pragma once

#include "export_fixtures.h"

namespace export_test {

inline table_ecritures table_coupure(centimes montant)
{
    table_ecritures t;
    int piece = 0;
    for (int page : {3, 5, 8}) {
        ++piece;
        ligne_ecriture a = table_exemple().at(0);
        ligne_ecriture b = table_exemple().at(1);
        for (ligne_ecriture* l : {&a, &b}) {
            l->NUM_PAGE = page;
            l->Piece = piece;
            l->REF_PIECE = QStringLiteral("AB000012%1").arg(page, 5, 10, QLatin1Char('0'));
        }
        a.CREDIT = montant;
        b.DEBIT = montant;
        t.ajoute(a);
        t.ajoute(b);
    }
    return t;
}

}  // namespace export_test
