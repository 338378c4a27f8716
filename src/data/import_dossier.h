// Copies from another dossier, the source of the imports (the connection
// UniConnection_import, opened by import_base_connect), into the open
// dossier, the target. The two dossiers may be of either kind (SQLite file
// or MariaDB database).
//
// - Copying a row: every column of the target table, in its order, whose
//   name the source table also has (without regard to case) takes the
//   source's value, NULL staying NULL; the source is read with the list of
//   those columns only. Values go through the dataset layer, so dates,
//   texts and numbers arrive in the target's own forms and texts are cut to
//   the target's widths.
// - Everything written lies inside one transaction on the target, committed
//   at the end, rolled back on a database error that escapes a card, and on
//   a cancel from the progress window: the target is then as it was.
// - Lookups in the target are bound queries on its keys, never walks.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TDataModule1;
class TFormprogresswexo;

class import_dossier
{
public:
    explicit import_dossier(TDataModule1& dm);
    ~import_dossier();
    import_dossier(const import_dossier&) = delete;
    import_dossier& operator=(const import_dossier&) = delete;

    // Counts of the run (all 0 after a failure or a cancel).
    int fiches = 0;   // cards added
    int comptes = 0;  // accounts added
    int batchs = 0;   // batches added
    int pages = 0;    // pages ("documents") added
    bool erreur = false;  // a database error undid the run
    bool annule = false;  // the user cancelled: the run was undone
    QString cause;        // the error's text, for the error log

    // The supplier and customer cards the target does not know and, with
    // `avec_plan`, the accounts it lacks; the target keeps everything it has.
    // A card that cannot be written is left out and the others go on. True
    // when the run was committed.
    bool importe_parametres(bool avec_plan);

    // The whole source into a target without batches: company row (when the
    // target has exactly one), chart (the target's accounts beginning with
    // 1010 stay), cards, batches with their pages, ruling lines, body lines
    // and recognised characters. True when the run was committed.
    bool importe_dossier();

    // The name of the target card that stands for the source identifier: the
    // same identifier, the SIREN of a SIRET, or the first card keyed by a
    // SIRET of a SIREN; empty when none.
    QString cherche_tiers_par_siret(const QString& identification);

    // The steps of importe_dossier (inside its transaction; errors raised as
    // erreur_donnees, a cancel as import_annule).
    void import_identification_societe();
    void import_plan_comptable();
    void import_parametres_tiers();
    void import_batchs();

private:
    bool tiers_trouve(const QString& identification, QString* nom);
    bool execute_transaction(const std::function<void()>& travail);

    TDataModule1& dm_;
};

// The message of a cancelled import.
extern const QString message_import_annule;
