// Golden pages of the page analysis: French invoices of several layouts drawn
// at test time as A4 PDF files (DejaVu Sans), rendered at 300 DPI as the
// program renders its documents, recognised by our NSOCR engine library and
// stored as the recognition stores its characters; each with the fields a
// reader finds on it.
#pragma once

#include "extraction_types.h"

#include <QString>
#include <QVector>

namespace pages_dorees {

struct page_doree {
    QString nom;
    // What is printed on the page (and what the analysis should read).
    QString lsiret;
    QString lfacture;  // the number as printed
    QString ldate;     // DD/MM/YYYY
    double lht = 0;
    double ltva = 0;
    double lttc = 0;
    // A credit note: the analysis stores its totals negative, type "AV".
    bool avoir = false;
};

// The layouts: totals block bottom right, totals in columns, VAT on two
// rates, a DOM 8.5 % invoice, a credit note, "TVA non applicable", SIRET in
// the footer in groups, the number on the line under its label.
QVector<page_doree> pages();

// Draws the page as a one-page A4 PDF file.
bool ecrit_pdf(const QString &nom, const QString &chemin);

// One NSOCR session on the engine library of the program folder.
class lecteur {
public:
    lecteur();
    ~lecteur();
    lecteur(const lecteur &) = delete;
    lecteur &operator=(const lecteur &) = delete;
    // Empty when the engine is ready, else the reason.
    QString erreur() const { return erreur_; }
    // The characters the program stores for the first page of the PDF file,
    // rendered at 300 DPI; `erreur` says why when none could be read.
    QVector<element_page> lit_pdf(const QString &chemin, QString *erreur = nullptr);

private:
    struct session;
    session *s_ = nullptr;
    QString erreur_;
};

}  // namespace pages_dorees
