// Marks as exported the pages whose entries went into a successful export:
// `OK_export_cpta` := 'O' on exactly the pages that gave lines in the entry
// table, so that the review window stops listing them. A page of the period
// that gave no line stays available for the next export.
//
// Several workstations (or two windows) may generate and export the same
// period at once, and a page may be edited elsewhere while the entries view
// is open. A page is therefore marked only while it is still unexported and
// still holds what the generation read of it (totals, accounts, date,
// identifiers and references); the row is locked, compared with what the
// generation read and marked inside one transaction. The pages another
// workstation exported, changed or removed meanwhile stay as they are and
// are named to the user: the export file holds what was generated, a
// changed page is offered again at the next export, and a removed page is
// named as removed (its entries are in the file, the page is gone).
#pragma once

#include "ecritures.h"
#include "page_compta.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <utility>

struct issue_marquage {
    bool marque = false;  // the marking ran to its end (committed)
    int pages = 0;        // rows the marking changed
    // Pages left unmarked: exported meanwhile (by another workstation or
    // another window), changed since the generation read them (or not read
    // by it), and removed from the dossier since.
    QVector<std::pair<int, int>> deja_exportees;
    QVector<std::pair<int, int>> modifiees;
    QVector<std::pair<int, int>> supprimees;
    QString erreur;  // the database's message when the marking failed

    // What the user is told when pages were left unmarked; empty otherwise
    // (a marking that marked every page shows nothing).
    QString message() const;
};

// The page holds, for the generation, what it held when `lue` was read: the
// same totals, accounts, date, identifiers, names, references and
// accounting permission. Columns the generation does not read (the count
// of saves, the body options...) may differ.
bool meme_page_pour_generation(const page_compta& lue, const page_compta& actuelle);

// Marks the pages of `table` on `db` when the export was made
// (`export_fait`) and the user answered yes to both questions: that the
// export succeeded (`export_reussi`) and the final confirmation of the
// marking (`confirmation_finale`). `lues` are the pages as the generation
// of `table` read them; a page of the table missing from them is not
// marked. The pages are taken in key order; each is locked and read again,
// then marked only when it is still unexported and unchanged, all inside
// one transaction: a database error leaves every page as it was. Without an
// export, a "no" answer or an empty table nothing is touched and no error
// is given.
issue_marquage marque_pages_exportees(const QSqlDatabase& db, const table_ecritures& table,
                                      const QVector<page_compta>& lues, bool export_fait, bool export_reussi,
                                      bool confirmation_finale);
