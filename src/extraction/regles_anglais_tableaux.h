// Rules for English-labelled invoices and for totals printed in a table.
//
// Both read the page's rows cell by cell, with the cells' positions, and
// correct the result fields of the analysis only where the field searches
// found nothing or a value the page contradicts: totals that do not add up,
// no VAT where the page prints one, a date read day first on a page that
// writes its dates month first.
#pragma once

#include <QSet>
#include <QString>
#include <QVector>

class analyseur_page;
struct morceau_page;

namespace regles_pages {
struct rangee;
}

// English labels ("Invoice No.", "Invoice Date", "Subtotal", "VAT", "Amount
// due" …), amounts written "2,350.00" and dates written month first.
void regles_anglais(analyseur_page &page, const QVector<regles_pages::rangee> &r);
// Totals under column headers ("Montant HT", "Base HT", "Montant TVA",
// "Net à payer" …) and totals whose label describes the base in words
// ("Total hors taxes", "Base soumise à la TVA de 20 %").
void regles_tableaux(analyseur_page &page, const QVector<regles_pages::rangee> &r);
// The document's own number and date, told from the other references by
// their labels' words and read to the right of the label or under it.
void regles_references(analyseur_page &page, const QVector<regles_pages::rangee> &r);
// A document number read where the page prints only a date, an amount, a
// postcode, a telephone, an account or a company identifier, or another
// reference's number gives way to the document's own, or to nothing; one
// that opens a longer number the page prints becomes that number.
void regles_numero_possible(analyseur_page &page, const QVector<regles_pages::rangee> &r);
// The document's number as the page prints it: the digits the searches and
// rules read become the printed number they come from, its letters,
// separators (/ - . _) and leading zeros kept ("FA-2024-0118"), taken where
// the page prints it after the document's own label, else at a place where a
// number can stand.
void regles_numero_imprime(analyseur_page &page, const QVector<regles_pages::rangee> &r);
// Totals that add up (HT + TVA = TTC with a French rate), taken from the
// page's total and tax lines, or its table's totals row, where the ones
// found do not.
void regles_totaux_justes(analyseur_page &page, const QVector<regles_pages::rangee> &r);

namespace regles_pages {

// One cell of a row: its text with the word corrections applied, in
// accent-free capitals, the same in label form (capitals without accents, every sign but % and # a blank, one
// blank between words), and its left and right edges in tenths of mm.
struct case_rangee {
    QString brut;
    QString forme;
    int x0 = 0;
    int x1 = 0;
};

// A row of the page, its cells left to right.
struct rangee {
    double ymm = 0;
    QVector<case_rangee> cases;
};

// The rows of the page top to bottom; pieces of one line that a turned page
// set a few millimetres apart, side by side, are one row.
QVector<rangee> rangees(const QVector<morceau_page> &m);
// The cell of `ligne` that overlaps the extent from x0 to x1 (tenths of mm)
// the most across, by more than `seuil` (a negative threshold also takes a
// cell that far beside it); null when none does.
const case_rangee *case_recouvrante(const rangee &ligne, int x0, int x1, int seuil = 0);
QString forme_libelle(const QString &texte);

// An amount written in a text: 2 decimals after a point or a comma, the
// thousands in groups of 3 after a blank, a point or a comma ("2,350.00",
// "2 350,00", "2.350,00"; the recognition may put a blank beside the
// decimal sign), not followed by a digit or "%". In cents.
struct montant_ecrit {
    long long centimes = 0;
    int debut = 0;  // 0-based, in the text
    int fin = 0;    // one past the last character
};
QVector<montant_ecrit> montants(const QString &texte);
// The rightmost amount of the row's cells that start at or after x (tenths
// of mm); -1 when none. In the label's own cell only what follows the label
// counts.
long long montant_a_droite(const rangee &r, int indice_libelle, int longueur_libelle);
// Length of the first label of the list that opens the label form of a cell
// as whole words with nothing after it but numbers, rates and the permitted
// words (a currency, "on", "de" …); -1 when none does.
int libelle_au_debut(const QString &forme, const QStringList &libelles, const QSet<QString> &permis);
// Every amount written on the page, in cents.
QSet<long long> montants_page(const QVector<rangee> &r);

// Totals read by a rule, in cents; 0 where none was read.
struct totaux {
    long long ht = 0;
    long long tva = 0;
    long long ttc = 0;
};

// Puts totals read by a rule into the analysis when the ones found there do
// not add up (or carry no VAT where the rule read one that adds up): the
// first candidate, alone or completed by the values already found, that adds
// up wins; a missing total is derived from the two others only when it is
// written on the page. When none adds up, totals still empty are filled
// with what the rules read, as long as they stay in order (HT ≤ TTC).
void propose_totaux(analyseur_page &page, const QVector<totaux> &candidats, const QSet<long long> &ecrits);

// What the totals rule knows of VAT, for the features of the totals
// candidates: the rates (hundredths of a point) the document may carry at
// its date and place; what a rate says for a VAT on a total before tax
// (3 a rate of the date and place or no VAT, 2 another French rate, or on a
// page with several rates one between them, 1 another up to 25 %, 0 none);
// the first French rate a text prints (0 when none); whether the page says
// it carries no VAT (franchise, reverse charge, exemption, export).
QVector<int> taux_du_document(const analyseur_page &page, const QVector<rangee> &r);
int appui_taux(long long ht, long long tva, const QVector<int> &du_lieu, bool plusieurs_taux);
int taux_ecrit(const QString &texte);
bool mentionne_sans_tva(const QVector<rangee> &r);

}  // namespace regles_pages
