// Runs one export of the entry table in a layout: the checks, the writer,
// the page images, the file, and the message the dialog shows. The export
// counts as done only when its file was written whole with at least one
// entry row, together with every file beside it (the chart of SAGE) and
// every page image its records name. All of them are made in the work folder
// of one placing (`chantier_pose`) and take their places together, so that
// a failure or a crash leaves the earlier files as they were.
#pragma once

#include "ecritures.h"
#include "format_export.h"

#include <QStringList>
#include <QVector>

#include <utility>

class chantier_pose;

struct issue_export {
    bool reussi = false;
    int nbl = 0;          // entry rows written
    bool alerte = false;  // the message is an error box
    QString message;      // what the dialog shows
    QStringList images;   // the page image files written
};

// The writer of a layout.
using writer_export = sortie_export (*)(const table_ecritures&, const contexte_export&);
writer_export writer_de_format(int index);

// Writes the page images of an export, given by the part of the program
// that reaches the dossier's pages. The files are made in the work folder of
// the export's placing, then put in place together with the export file.
class images_export
{
public:
    virtual ~images_export() = default;
    // The placing whose work folder takes the files, given before `prepare`.
    virtual void dans_chantier(chantier_pose* /*chantier*/) {}
    // Makes every file of the jobs aside: empty on success, otherwise the
    // message (a page without image, a conversion that failed, with the
    // system's reason), and then nothing is left behind.
    virtual QString prepare(const QVector<travail_image>& travaux) = 0;
    // The prepared files, each with the place it is to take.
    virtual QVector<std::pair<QString, QString>> prets() const = 0;
    // Removes whatever was prepared, and the folders made for it.
    virtual void abandonne() = 0;
};

// The dossier's record of the exports being placed, so that the dossier's
// opening, on any workstation, finishes or undoes a placing that a crash
// stopped, in whatever folder the user chose. Given by the part of the
// program that reaches the dossier.
class registre_poses
{
public:
    virtual ~registre_poses() = default;
    // The names of the work folders the dossier records: the placing
    // settles no other work folder it finds where it is made.
    virtual QStringList connus() { return {}; }
    // Records, before anything is placed, the work folder `travail` of the
    // placing of the export file `fichier`; the records of the work folders
    // `regles`, which the placing's opening settled, go. Empty on success,
    // otherwise the reason, and then the export is refused.
    virtual QString note(const QString& travail, const QString& fichier, const QStringList& regles) = 0;
    // The placing's end mark is written: its new files stand.
    virtual void terminee() = 0;
    // The placing's work folder is gone: the record goes.
    virtual void efface() = 0;
};

// The guard of every export of entries: the message when a line is counted
// in error, empty otherwise.
QString controle_ventilation(const table_ecritures& table);

// `images` writes the page images of the layouts that have them (QUADRATUS,
// Cegid); without it those layouts are refused. With `registre`, the
// placing is recorded before anything is placed, and an export whose
// record cannot be written is refused.
issue_export lance_export(int index, const table_ecritures& table, const contexte_export& ctx,
                          images_export* images = nullptr, registre_poses* registre = nullptr);
