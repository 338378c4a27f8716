// Pages for the tests of the page analysis, without OCR: text placed at a
// position in millimetres becomes the characters the recognition stores
// (300 DPI, one item per character, a blank after each word and a line end
// after each line, as the NSOCR reading stores them), and the lines an engine
// read on a drawn page become the same items.
#pragma once

#include "extraction_types.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

namespace fixture_page {

constexpr int dpi = 300;

// Millimetres to pixels at 300 DPI (rounded).
int px(double mm);

// One text placed on the page: its top at y mm, its left edge at x mm, its
// glyphs `taille` mm high and `largeur` mm wide (0: 0.6 × the height).
struct texte_place {
    double y = 0;
    double x = 0;
    QString texte;
    double taille = 2.5;
    double largeur = 0;
};

// A page built from placed texts. Texts with the same y are one stored line
// (the recognition joins a label and the value printed beside it), left to
// right; lines are stored top to bottom.
class page_texte {
public:
    // "at y mm, x mm: text"
    page_texte &a(double y, double x, const QString &texte, double taille = 2.5, double largeur = 0);
    // Texts written one per line as "y, x: text" or "y, x, size: text"
    // (millimetres, a decimal point); a line of another form is refused.
    bool depuis(const QStringList &lignes, QString *erreur = nullptr);
    // Several lines of one column, `interligne` mm apart, from y.
    page_texte &colonne(double y, double x, const QStringList &lignes, double interligne = 5.0, double taille = 2.5);

    QVector<element_page> elements(int id_batch = 1, int id_page = 1) const;
    const QVector<texte_place> &textes() const { return textes_; }

private:
    QVector<texte_place> textes_;
};

// Characters of one line stored by hand, for cases the placed texts cannot
// make (a given gap between two words, a blank at the start of a line …).
struct caractere {
    int code = 0;
    int x = 0;       // pixels
    int y = 0;
    int largeur = 0;
    int hauteur = 0;
};
QVector<element_page> depuis_caracteres(const QVector<caractere> &c, int id_batch = 1, int id_page = 1);

// What an engine read on a page, as lines of words of characters.
struct caractere_lu {
    QString texte;
    QRect boite;
    int qualite = 1000;
};
struct mot_lu {
    QVector<caractere_lu> caracteres;
};
struct ligne_lue {
    QVector<mot_lu> mots;
};

// The items the program stores from the NSOCR reading of a page: lines
// whose words hold fewer than 3 characters once signs are dropped are
// skipped, the character repairs of the reading apply, a blank ends each
// word and a line end each line.
QVector<element_page> depuis_lecture(const QVector<ligne_lue> &lignes, int id_batch = 1, int id_page = 1);

}  // namespace fixture_page
