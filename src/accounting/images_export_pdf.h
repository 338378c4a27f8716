// The page images of the QUADRATUS and Cegid exports: for every page of an
// entry row, the page's JPEG preview (`Document` of Batch_numerisation_page)
// becomes a PDF under the exact name its record carries; the pages linked to
// it (`Page_document`: the n pages just before it when positive, the |n|
// pages just after it when negative) get their one-page files too, and the
// file the record names holds the whole document in page order.
#pragma once

#include "format_export.h"
#include "lance_export.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>


// A page row as the page images need it.
struct image_page {
    bool trouvee = false;  // the row exists
    QByteArray Document;   // JPEG preview, empty when there is none
    int Page_document = 0;
};
using source_images = std::function<image_page(int ID_BATCH, int Page_BATCH)>;

// The page rows of the open dossier, each read by its key with a bound query.
source_images source_images_dossier(const QSqlDatabase& db);

// The chart of accounts of the dossier in the order of its accounts. Raises
// erreur_donnees when it cannot be read whole.
QVector<ligne_plan> lit_plan_export(const QSqlDatabase& db);

// The pages of the document of page p with Page_document n, in page order,
// p included.
QVector<int> pages_du_document(int page, int Page_document);

// The name of a further page's file, in the naming of its job.
QString fichier_page_liee(const travail_image& t, int page);

class images_export_pdf : public images_export
{
public:
    explicit images_export_pdf(source_images source);
    ~images_export_pdf() override;

    void dans_chantier(chantier_pose* chantier) override { m_chantier = chantier; }
    QString prepare(const QVector<travail_image>& travaux) override;
    QVector<std::pair<QString, QString>> prets() const override;
    void abandonne() override;

private:
    // What is known of a page without keeping its image: the images are
    // read again one at a time when they are converted.
    struct etat_page {
        bool trouvee = false;
        bool image = false;
        int Page_document = 0;
    };
    etat_page page(int batch, int numero);

    source_images m_source;
    QHash<std::pair<int, int>, etat_page> m_pages;
    chantier_pose* m_chantier = nullptr;            // where the files are made
    QVector<std::pair<QString, QString>> m_prets;   // file made aside -> its place
};

// An export of the open dossier: the chart for the layouts that write it,
// the page images from the dossier's pages, and the placing recorded in the
// dossier's exports in progress (without that record there is no export).
issue_export lance_export_dossier(int index, const table_ecritures& table, contexte_export ctx,
                                  const QSqlDatabase& db);
