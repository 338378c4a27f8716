// PDF file functions: one-page PDFs from page previews, page counts, and the
// merges of a drop folder into numbered batch files and of a document's page
// files into one file. The PDF work is done with qpdf.
//
// Every PDF these functions write is first written to a hidden temporary file
// beside its target, read back and checked (it must hold the expected number
// of pages), then renamed over the target: a target is either left as it was
// or replaced whole. No source file is ever deleted; the originals of a batch
// are moved to its backup folder only after the batch file is in place.
#pragma once

#include <QByteArray>
#include <QString>

// One-page PDF of an image (a JPEG preview, or any image format Qt reads).
// Only a path whose extension is ".jpg" (any case) is handled: the PDF is
// written to the path without its last 4 characters plus ".PDF", its page
// has the image's physical size (pixels / resolution, a resolution of 72
// dots per inch or less or none counting as 72), and the file at the given
// path is removed once the PDF is written. Returns the PDF's path; returns
// the given path unchanged for another extension, or after showing one
// message when the PDF cannot be made: "Conversion impossible mémoire
// insuffisante" for an image that cannot be read, the file and the system's
// reason when the PDF cannot be written (the PDF already at the target, if
// any, is then left as it was).
QString image_en_pdf(const QByteArray& image, const QString& chemin);
// The same without any message: the message goes to `erreur` (empty when
// the PDF was made), for a caller that reports once for many pages.
QString image_en_pdf_sans_message(const QByteArray& image, const QString& chemin, QString& erreur);

// One-page PDF of an image written under exactly the path given, its case
// kept, whatever its extension: a file of that name is replaced only by a
// whole PDF, and no other file (a ".JPG" of the same name) is touched.
// Shows nothing: empty when written, else the reason.
QString pdf_d_image(const QByteArray& image, const QString& cible);

// Page count of a PDF, 0 when the path is empty, the file is missing or it
// cannot be read. `sablier`: show the busy cursor while the file is read.
int nombre_pages_pdf(const QString& chemin, bool sablier);

// True when the folder holds a file whose name matches *.pdf in any letter
// case; false for an empty folder argument.
bool contient_pdf(const QString& repertoire);

// Merges the PDF files of `repertoire_source`, in name order, into a new
// batch file "BATCH" + DDMMYYYYHHMMSS + ".PDF" in `repertoire_sortie` (empty:
// the subfolder "batchout" of the source, created when missing; a folder
// given here is used as it is). Files stop being added once more than 40
// pages are listed. A file name with more than one point or with characters
// outside Windows-1252 is a bad name and is never merged. 2 to 9 pages ask
// for confirmation, more than 200 refuse the merge, more than 99 bad names
// refuse it too, each with its message. After a successful merge the merged
// files are moved to "backup batchs/<batch name>" under the source folder.
// `pages_trouvees` receives the pages of every well-named file, and
// `pages_ajoutees` the pages listed for the merge. Returns the batch file's
// path, or the empty text when no batch was made.
QString fusion_batch_pdf(const QString& repertoire_source, const QString& repertoire_sortie,
                         int& pages_ajoutees, int& pages_trouvees);

// Page file of a document's page: folder + prefix (trimmed, empty when
// longer than 2 characters, made safe for a file name: `nom_fichier_sur`)
// + document on 6 digits + page on 5 digits + ".PDF".
QString fichier_page_pdf(const QString& repertoire, const QString& prefixe, int document, int page);

// Merges the page files of one document into the file of page `page`: the
// pages page - n to page when n > 0, page to page - n when n < 0, in
// ascending order. Page files that do not exist are left out; nothing is
// done when n is 0, the folder is empty or fewer than two of the files
// exist. Always returns the empty text; a merge that fails (a page file
// that cannot be read, a merged file that cannot be written) leaves the page
// file as it was, with its reason in `raison` when one is given.
QString fusion_pages_pdf(int n, int document, int page, const QString& repertoire,
                         const QString& prefixe, QString* raison = nullptr);
