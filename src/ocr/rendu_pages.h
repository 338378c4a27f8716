// Pages of a PDF drawn at 300 DPI in grey and written as TIFF pages: what
// the conversion of a document and the reading ahead of the scan-folder task
// share, so that both give the same page images.
#pragma once

#include <QImage>
#include <QString>

#include <memory>

#include <tiffio.h>

namespace Poppler {
class Document;
}

namespace rendu_tiff {

// The tags of page i of `pages`: w x h pixels of 8-bit grey at 300 DPI, LZW.
void etiquettes_page_grise(TIFF* t, int i, int pages, uint32_t w, uint32_t h);
// A blank 1 x 1 page keeps the place of a page that could not be rendered,
// so that the pages after it keep their numbers.
bool ecrit_page_vide(TIFF* t, int i, int pages);
// One 8-bit grey page at 300 DPI, LZW with the horizontal predictor.
bool ecrit_page_grise(TIFF* t, const QImage& image, int i, int pages);
// The page of a one-page TIFF appended to `out` as it is compressed.
bool copie_page_tiff(const QString& fichier, TIFF* out);
// Why page i of `doc` is not drawn ("!" first: the page cannot be read at
// all), else empty and its image in grey.
QString rend_page(Poppler::Document& doc, int i, QImage& image);
// The PDF opened for drawing (antialiased); null when it cannot be read.
std::unique_ptr<Poppler::Document> ouvre_pdf(const QString& pdf);

}  // namespace rendu_tiff
