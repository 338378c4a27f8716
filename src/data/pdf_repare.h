// PDF files read as a PDF reader reads them: a document whose
// cross-reference table or stream lengths are off (offsets a few bytes out,
// a missing "startxref", a stream longer or shorter than it says, a page
// tree that miscounts its pages) is repaired while it is read, as every
// reader does without a word. Only a file that cannot be read even so is
// unreadable.
#pragma once

#include <QString>

struct lecture_pdf
{
    int pages = -1;        // pages of the document; -1 when it cannot be read
    bool protege = false;  // it opens only with a password
    bool fin_absente = false;  // a PDF whose "%%EOF" end marker is not in its last kilobyte
    QString raison;        // why it cannot be processed, in words; empty when it can
};

// Reads the file at `chemin`: as it stands, else repaired. The reasons:
// "fichier vide", "fichier qui n'est pas un document PDF", "document PDF
// protégé", "document PDF sans page", "document PDF incomplet, illisible
// même après réparation" (its end is missing) and "document PDF illisible,
// même après réparation".
lecture_pdf lit_pdf_repare(const QString& chemin);

// True when the reason says the file cannot be read at all (empty, no PDF,
// unreadable even repaired), as opposed to a document that reads but cannot
// be processed (protected, without page).
bool pdf_illisible(const lecture_pdf& l);

// Writes to `cible` the document `source` as qpdf reads it with repair:
// cross-reference table, stream lengths and page tree written anew, every
// page kept. The copy is read back and must hold the same pages. Empty
// when written, else the reason.
QString ecrit_pdf_repare(const QString& source, const QString& cible);
