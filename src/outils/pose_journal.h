// Files that take their place in a folder together, whatever happens: a
// crash, a kill or a power cut at any moment leaves either the earlier files
// or the new ones, whole. The program removes, renames or replaces only what
// it can prove it made.
//
// The new files, and every temporary of a placing, are made in a hidden
// work folder of the program (".talvane-export-" and the placing's own
// random key) inside the destination, or inside the folder above it when
// the destination is a new folder, so that putting them in place is a
// rename on the same disk. The program writes a mark into the work folder as
// soon as it makes it (the program's name, the key, the host, the process,
// the folder it was made in and the destination). When the files are all
// made, a journal of the placements is written to the work folder, with the
// size and SHA-256 of each new file and of the earlier file it replaces;
// then every file takes its place, the earlier file of each name being kept
// in the work folder (a second name, or a copy where the disk has no second
// names) until the last one is placed; a mark then says the placing is over
// and the work folder goes, its mark last. A destination folder that does
// not exist yet is made whole in the work folder and put in place in one
// rename, so that no folder shows part of its files.
//
// A work folder left behind (the process was killed) is settled only where
// its placing made it and only when it is provably this dossier's: its mark
// names the folder where it is found, its key is one the dossier recorded
// (or the running placing's own), and the program's user owns it. Any other
// (a user's copy, a snapshot, another user's, another dossier's, a forged
// one) is left as it is and named. Every step works inside the folder's own
// directory, never following a symbolic link: a journal names one plain
// name of the folder (or of its new sub-folder), and a link met on the way
// stops the settling with nothing changed. Files are known by size and
// content, so a disk mounted again (other device and inode numbers) settles
// whole. Without a journal nothing was placed and the work folder goes; with
// a journal and no end mark the placing is undone; with the end mark it only
// goes. A name that holds neither this placing's file nor its earlier one
// shows that a later export (or the user) wrote there: nothing is then put
// back over anything, and each earlier file the placing kept is left aside
// beside its name under a new name, and the user is told where. A work
// folder that cannot be written now (a read-only disk, another user's
// rights) keeps its record and is named. A work folder in use by a running
// program is held by a lock (and, on this host, by its live process) and
// left alone.
#pragma once

#include "ecriture_sure.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <utility>

// What a look for placings left behind did in a folder.
struct reprise_poses {
    int annulees = 0;   // placings undone: the earlier files are back
    int terminees = 0;  // placings that were over: only their work folder went
    int nettoyes = 0;   // work folders of placings that never began, removed
    QStringList erreurs;  // what could not be put back or removed, with the reason
    QStringList exports_annules;   // the export file of each placing undone
    QStringList exports_termines;  // the export file of each placing that was over
    // The export file of each placing a later export (or the user) wrote
    // over: nothing was put back, its earlier files kept are in `conserves`.
    QStringList exports_remplaces;
    // An earlier file kept by a placing whose name a later export took:
    // "<name> : fichier précédent conservé sous <where it now is>".
    QStringList conserves;
    // Work folders of the program left exactly as they are because they are
    // not provably this dossier's: "<folder> (<why>)".
    QStringList laisses;
    // Work folders of this dossier that cannot be settled now (read-only
    // disk, no right to write): "<folder> : <why>". Their records stay.
    QStringList en_attente;
    // The names of the work folders settled and gone.
    QStringList regles;
};

// Adds what `p` settled to `total`.
void ajoute_reprise(reprise_poses& total, const reprise_poses& p);

class chantier_pose
{
public:
    chantier_pose() = default;
    chantier_pose(const chantier_pose&) = delete;
    chantier_pose& operator=(const chantier_pose&) = delete;
    // A work folder that was not placed goes with the object.
    ~chantier_pose();

    // Opens the work folder for files that are to take their place in
    // `dossier` (a new destination is made at placing time; the folders
    // above it are made now). Empty on success, otherwise the message naming
    // the folder and the system's reason. What earlier placings of this
    // dossier left where this one is made (the work folders whose names are
    // in `connus`) is settled first (see `reprise`).
    QString ouvre(const QString& dossier, const QStringList& connus = {});
    bool ouvert() const { return !m_travail.isEmpty(); }

    // The folder the work folder is in: the destination, or the folder
    // above it when the destination is new. Where a placing cut short is
    // settled.
    QString lieu() const { return m_existant; }

    // What `ouvre` settled before opening.
    const reprise_poses& reprise() const { return m_reprise; }

    // The work folder of the open placing, empty when none is open. Its
    // name is the placing's own: it tells this placing's work folder from
    // any other in the same folder.
    QString travail() const { return m_travail; }

    // Called by `pose` once the end mark is written, before the work folder
    // goes: from then on a crash leaves the new files in place.
    void quand_termine(std::function<void()> fin) { m_termine = std::move(fin); }

    // The folder where the files to place are made (inside the work folder).
    QString brouillon() const;

    // A new empty folder inside `brouillon`, for the files of one maker;
    // empty on failure, with the error number in `erreur`.
    QString sous_dossier(int& erreur);

    // `fait` (a file made in the work folder) is to become `cible`, a file
    // of the destination folder. The files are placed in the order given.
    void ajoute(const QString& fait, const QString& cible);

    // Places every file, all or none; the error names the file and the
    // system's reason, and then the destination is as it was.
    issue_ecriture pose();

    // The files placed by `pose`.
    QStringList posees() const { return m_posees; }

    // Removes the work folder and everything in it.
    void abandonne();

private:
    // Lets the work folder be, its lock and folders closed (an earlier file
    // that could not be put back lives only there).
    void quitte();

    QString m_dossier;      // destination folder
    QString m_existant;     // the folder holding the work folder
    QString m_travail;      // the work folder
    int m_lieu = -1;        // descriptor of `m_existant`
    int m_dans = -1;        // descriptor of the work folder
    int m_verrou = -1;      // descriptor of the mark, which holds the lock of the work folder
    int m_sous_dossiers = 0;
    QVector<std::pair<QString, QString>> m_a_poser;
    QStringList m_posees;
    reprise_poses m_reprise;
    std::function<void()> m_termine;
};

// Finishes or undoes the placings left behind in `dossier` (and in its
// direct sub-folders when asked) whose work folders' names are in
// `connus`: only the marked work folders of the program that are provably
// this dossier's, and in them only what their journals name. Any other
// marked work folder is named in `laisses`.
reprise_poses reprend_poses_interrompues(const QString& dossier, const QStringList& connus,
                                         bool sous_dossiers = false);

// The same for one work folder that the dossier recorded (`dossier`, the
// folder holding it, and `nom`, its name): its placing is finished or
// undone, and the work folder goes, unless a running program holds it. A
// work folder whose mark went (an earlier version removed it first) is
// settled from the record.
reprise_poses reprend_pose_interrompue(const QString& dossier, const QString& nom);

// Makes a folder and its missing parents: 0, or the system's error number.
int cree_chemin_dossier(const QString& dossier);

// The refusal of a file name that is a symbolic link (a placing never
// writes through one): the message naming the link and its target, empty
// for any other name.
QString refus_lien(const QString& chemin);

// The hidden names the program gives its work folders and the temporary
// files of its atomic writing. A name alone never makes a file the
// program's: settling goes by the work folders' marks.
bool nom_de_travail(const QString& nom);
