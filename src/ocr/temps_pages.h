// Where the time of a batch goes, page by page, for the benchmarks. When the
// environment names a file in TALVANE_TEMPS_PAGES, every processed page
// appends one line to it, and so does the rendering of a document; without
// it nothing is measured or written.
#pragma once

#include <QElapsedTimer>
#include <QString>

struct temps_page
{
    int batch = 0;
    int page = 0;
    int moteurs = 1;            // pages recognised at once
    double rendu = 0;           // page taken from its document (seconds)
    double reconnaissance = 0;  // preparation, zoning, recognition, result items
    double stockage = 0;        // page row, preview, ruling lines, characters
    double analyse = 0;         // field extraction
    double deuxieme = 0;        // second pass
    double attente = 0;         // the page loop waiting for the page's reading by another instance
    double attente_deuxieme = 0;  // and for its second reading
    bool relue_ailleurs = false;  // the second reading was made by another instance
    bool seconde_prevue = false;  // its first reading was guessed to want one
    double total = 0;           // the page's whole turn in the page loop
};

bool temps_pages_actifs();
void note_temps_page(const temps_page& t);
// A step of a whole document (the rendering of a PDF into its TIFF).
void note_temps_document(const QString& etape, int pages, double secondes, int moteurs);
// The end of the last page loop, and the seconds since (0 when measuring
// is off or no loop ended yet).
void marque_fin_pages();
double secondes_depuis_fin_pages();

// Seconds since `depuis` was started, 0 when measuring is off.
inline double secondes_depuis(const QElapsedTimer& depuis)
{
    return depuis.isValid() ? depuis.nsecsElapsed() / 1e9 : 0.0;
}
