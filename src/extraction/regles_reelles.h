// Rules for the invoices the field searches do not read on their own: the
// supplier identifier in the legal mentions, credit notes that cite the
// invoice they cancel, English labels, totals printed in a table.
//
// They run once per analysis, after the field searches and their cross-checks
// have filled the result fields, each from the searches' values, and act only
// where those found nothing or a value the page itself contradicts (totals
// that do not add up, a number that is the referenced invoice's). What a rule
// changes is a candidate of its field, proposed to the chooser; no rule
// leaves a field changed.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class analyseur_page;
struct morceau_page;
namespace regles_pages {
struct rangee;
}

// Runs every class of rules from the searches' values, each value a rule
// reads proposed into `page.candidats_page` under the rule's source; the
// result fields are left as the searches set them. The rules read the
// page's cells and rows as the caller read them (morceaux_page and
// regles_pages::rangees of the page), which no rule changes.
void applique_regles_reelles(analyseur_page &page, const QVector<morceau_page> &m,
                             const QVector<regles_pages::rangee> &r);

// One function per class of invoice; each reads the page's search lines, rows
// and cells and corrects (as its proposal) the result fields (lsiret, lfacture, ldate, lht,
// ltva, lttc) of the analysis.
void regles_totaux_scannes(analyseur_page &page);

// The dates a text in accent-free capitals writes, in reading order, as
// DD/MM/YYYY: day, month and year in figures ("17/09/2025", "17.09.25",
// "2025-09-17"), or a day, a month's name or its abbreviation and a year
// ("17 SEPT. 2025", "1ER AVR. 2024"); the rules read the page's dates so.
QStringList dates_du_texte(const QString &texte);

// A cell of the page as the rules read it: its row, its place in
// millimetres, its part of the page, and its text with the user's word
// corrections applied, in accent-free capitals.
struct morceau_page {
    int ligne = 0;
    double y_mm = 0;
    double x_debut_mm = 0;
    double x_fin_mm = 0;
    bool entete = false;
    bool corps = false;
    bool bas_de_page = false;
    QString texte;
    int cellule = -1;  // its index in the page's cells
};

// The cells of the page in reading order (row by row, left to right).
QVector<morceau_page> morceaux_page(const analyseur_page &page);

// The rules that read the cells take them from the caller, which reads them
// once for the page.
void regles_mentions_legales(analyseur_page &page, const QVector<morceau_page> &m);
void regles_avoirs(analyseur_page &page, const QVector<morceau_page> &m);

// The cells of the next row below `i` whose span overlaps cell i's; empty at
// the last row or when the next row lies more than `ecart_mm` lower.
QVector<int> morceaux_dessous(const QVector<morceau_page> &m, int i, double ecart_mm);
