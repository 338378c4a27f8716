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

    QStringList connus() override;
    QString note(const QString& travail, const QString& fichier, const QStringList& regles) override;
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
    QStringList remplaces;     // export files a later export (or the user) wrote over: nothing put back
    int autres_annules = 0;    // placings undone whose export file is not known
    QStringList conserves;     // earlier files set aside, a later export having taken their name
    QStringList laisses;       // work folders not this dossier's, left as they are: "<folder> (<why>)"
    QStringList en_attente;    // placings that cannot be settled now, recorded still: "<file> : <why>"
    QStringList erreurs;       // what could not be settled, with the reason

    // The one message to the user, empty when nothing was settled.
    QString message() const;
};

// Settles every placing the dossier records whose folder can be reached
// (each is finished or undone, its work folder removed, its record
// cleared), then the dossier's main folder and its remembered export
// folder, as earlier versions left them; only the work folders the dossier
// recorded are touched there. A record whose folder cannot be reached or
// written now, or is seen empty (a disk not plugged in), stays and is
// named; one whose work folder a running export holds stays.
reprise_exports reprend_exports_en_cours(const QSqlDatabase& db, const societe_compta& societe);
