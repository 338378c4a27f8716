// PDF files damaged the way mailing and billing software damage them, made
// from a whole PDF with a classic cross-reference table (as QPdfWriter
// writes it): offsets a few bytes off, stream lengths that lie, no
// "startxref", a page tree that miscounts its pages. Every PDF reader opens
// them without a word. And two that nothing can read: a file cut short and
// a file whose body is garbage.
#pragma once

#include <QByteArray>
#include <QString>

namespace pdf_abimes {

enum class abimage {
    aucun,
    xref_decale,      // every offset of the cross-reference table 3 bytes too far
    longueur_fausse,  // every stream's /Length a few bytes off (digits kept: no offset moves)
    sans_startxref,   // "startxref" and its offset gone, "%%EOF" kept
    compte_faux,      // the page tree's /Count one page short
    tronque,          // the first 60 % of the bytes only
    illisible,        // the header, then garbage up to a final "%%EOF"
};

// The bytes of `intact` damaged as asked; empty when the damage cannot be
// made on them (no table, no stream, no page count).
QByteArray abime(const QByteArray& intact, abimage a);

// The file `source` damaged into `cible`. Empty when written, else why not.
QString abime_fichier(const QString& source, const QString& cible, abimage a);

}  // namespace pdf_abimes
