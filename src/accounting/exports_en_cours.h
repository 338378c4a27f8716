// The exports being placed, as the dossier records them (table
// `exports_en_cours`, on both dossier kinds): every placing of an export
// writes its folder and the name of its work folder there before anything
// is placed, notes when its end mark is written, and clears its row once
// its work folder is gone (with the rows of the placings cut short in the
// same folder that its own opening settled). The dossier's opening, on any
// workstation, then finishes or undoes every recorded placing a crash
// stopped, whatever folder the user had chosen, and says so in one message.
#pragma once

#include "lance_export.h"
#include "societe_compta.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The record of one export's placing in the dossier, through bound
// statements on `db`.
class registre_poses_dossier : public registre_poses
{
public:
    explicit registre_poses_dossier(const QSqlDatabase& db) : m_db(db) {}

    QString note(const QString& travail, const QString& fichier) override;
    void terminee() override;
    void efface() override;

private:
    QSqlDatabase m_db;
    QString m_dossier;  // the folder holding the work folder
    QString m_travail;  // the work folder's name
};

// What the dossier's opening did with the exports a crash stopped.
struct reprise_exports {
    QStringList annules;       // export files whose earlier files are as they were
    QStringList termines;      // export files whose new files stand
    int autres_annules = 0;    // placings undone whose export file is not known
    QStringList conserves;     // earlier files set aside, a later export having taken their name
    QStringList erreurs;       // what could not be settled, with the reason
    QStringList inaccessibles; // export files whose folder cannot be reached: recorded still

    // The one message to the user, empty when nothing was settled.
    QString message() const;
};

// Settles every placing the dossier records whose folder can be reached
// (each is finished or undone, its work folder and the program's temporary
// files there removed, its record cleared), then the dossier's main folder
// and its remembered export folder, as earlier versions left them. A record
// whose folder cannot be reached, or whose work folder a running export
// holds, stays.
reprise_exports reprend_exports_en_cours(const QSqlDatabase& db, const societe_compta& societe);
