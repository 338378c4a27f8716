// Files that take their place in a folder together, whatever happens: a
// crash, a kill or a power cut at any moment leaves either the earlier files
// or the new ones, whole. The program removes, renames or replaces only what
// it made.
//
// The new files, and every temporary of a placing, are made in a hidden
// work folder of the program (".talvane-export-" and the placing's own
// random key) inside the destination, or inside the nearest folder above it
// that exists when the placing begins, so that putting them in place is a
// rename on the same disk. The program writes a mark into the work folder as
// soon as it makes it (the program's name, the key, the host, the process,
// the folder it was made in and the destination): only a marked work folder
// is ever settled, and nothing outside one is removed, renamed or replaced
// because of its name. When the files are all made, a journal of the
// placements is written to the work folder, with the identity (device,
// inode, size, time) of each new file and of the earlier file it replaces;
// then every file takes its place, the earlier file of each name being kept
// in the work folder (a second name, or a copy where the disk has no second
// names) until the last one is placed; a mark then says the placing is over
// and the work folder goes. A destination folder that does not exist yet is
// made whole in the work folder and put in place in one rename, so that no
// folder shows part of its files.
//
// A work folder left behind (the process was killed) is settled only in the
// folder where its placing made it: by the next placing there, and by the
// dossier's opening on any workstation, for the folders the dossier records
// of its exports being placed. Without a journal nothing was placed and it
// goes; with a journal and no end mark the placing is undone; with the end
// mark it only goes. The undoing touches only what the journal names, and a
// name only while it still holds this placing's own new file (its device
// and inode): an earlier file is put back over it, a new file without an
// earlier one is removed. A name that a later export (or the user) took
// keeps its file; the earlier file this placing kept is then left aside
// beside it under a new name, and the user is told where. A work folder in
// use by a running program is held by a lock (and, on this host, by its
// live process) and left alone.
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
    // An earlier file kept by a placing whose name a later export took:
    // "<name> : fichier précédent conservé sous <where it now is>".
    QStringList conserves;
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
    // `dossier` (made at placing time with its missing parents). Empty on
    // success, otherwise the message naming the folder and the system's
    // reason. What earlier placings left where this one is made is settled
    // first (see `reprise`).
    QString ouvre(const QString& dossier);
    bool ouvert() const { return !m_travail.isEmpty(); }

    // The folder the work folder is in: the destination, or the nearest
    // folder above it that exists. Where a placing cut short is settled.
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
    QString m_dossier;      // destination folder
    QString m_existant;     // its nearest existing folder, where the work folder is
    QString m_travail;      // the work folder
    int m_verrou = -1;      // descriptor of the mark, which holds the lock of the work folder
    int m_sous_dossiers = 0;
    QVector<std::pair<QString, QString>> m_a_poser;
    QStringList m_posees;
    reprise_poses m_reprise;
    std::function<void()> m_termine;
};

// Finishes or undoes the placings left behind in `dossier` (and in its
// direct sub-folders when asked): only the marked work folders of the
// program, and in them only what their journals name.
reprise_poses reprend_poses_interrompues(const QString& dossier, bool sous_dossiers = false);

// The folder where a placing into `dossier` makes its work folder: the
// folder itself, or the nearest folder above it that exists.
QString lieu_de_pose(const QString& dossier);

// The same as `reprend_poses_interrompues` for one work folder of the
// program (`chantier_pose::travail`): its placing is finished or undone,
// and the work folder goes, unless a running program holds it. Nothing is
// done to a path that is no marked work folder of the program.
reprise_poses reprend_pose_interrompue(const QString& travail);

// Makes a folder and its missing parents: 0, or the system's error number.
int cree_chemin_dossier(const QString& dossier);

// The hidden names the program gives its work folders and the temporary
// files of its atomic writing. A name alone never makes a file the
// program's: settling goes by the work folders' marks.
bool nom_de_travail(const QString& nom);
