// Marks as exported the pages whose entries went into a successful export:
// `OK_export_cpta` := 'O' on exactly the pages that gave lines in the entry
// table, so that the review window stops listing them. A page of the period
// that gave no line stays available for the next export.
#pragma once

#include "ecritures.h"

#include <QSqlDatabase>
#include <QString>

struct issue_marquage {
    bool marque = false;  // the pages were marked
    int pages = 0;        // pages marked
    QString erreur;       // the database's message when the marking failed
};

// Marks the pages of `table` on `db` when the export was made
// (`export_fait`) and the user answered yes to both questions: that the
// export succeeded (`export_reussi`) and the final confirmation of the
// marking (`confirmation_finale`). One prepared statement per page inside
// one transaction: all pages or none. Without an export, a "no" answer or an
// empty table nothing is touched and no error is given.
issue_marquage marque_pages_exportees(const QSqlDatabase& db, const table_ecritures& table, bool export_fait,
                                      bool export_reussi, bool confirmation_finale);
