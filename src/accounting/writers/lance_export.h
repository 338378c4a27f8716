// Runs one export of the entry table in a layout: the checks, the writer,
// the page images, the file, and the message the dialog shows. The export
// counts as done only when its file was written whole with at least one
// entry row, together with every page image its records name.
#pragma once

#include "ecritures.h"
#include "format_export.h"

#include <QStringList>
#include <QVector>

#include <utility>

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
// that reaches the dossier's pages. The files are first made aside, then put
// in place together with the export file, so that the export file and its
// page files are there together or not at all, and a failed export leaves
// the earlier export file and page files as they were.
class images_export
{
public:
    virtual ~images_export() = default;
    // Makes every file of the jobs aside: empty on success, otherwise the
    // message (a page without image, a conversion that failed, with the
    // system's reason), and then nothing is left behind.
    virtual QString prepare(const QVector<travail_image>& travaux) = 0;
    // The prepared files, each with the place it is to take.
    virtual QVector<std::pair<QString, QString>> prets() const = 0;
    // Removes whatever was prepared, and the folders made for it.
    virtual void abandonne() = 0;
};

// The folders from `dossier` up that do not exist yet, the deepest first:
// what an export that fails removes again (when they stayed empty).
QStringList dossiers_absents(const QString& dossier);

// The guard of every export of entries: the message when a line is counted
// in error, empty otherwise.
QString controle_ventilation(const table_ecritures& table);

// `images` writes the page images of the layouts that have them (QUADRATUS,
// Cegid); without it those layouts are refused.
issue_export lance_export(int index, const table_ecritures& table, const contexte_export& ctx,
                          images_export* images = nullptr);
