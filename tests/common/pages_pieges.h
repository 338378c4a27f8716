// Pages placed by hand (no recognition) that hold what must never become a
// field: article lines whose amounts add up by chance and no totals, a
// telephone, a postcode, a customer's or an order's reference and no
// document number, deposits and payments beside the totals, no date, no
// seller identifier. Half of them print the field after all, so that what
// tells the two apart is the page, not the generator. Drawn from a seed, for
// the extraction chooser's training: the tests draw pages of their own.
#pragma once

#include "extraction_types.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace pages_pieges {

struct page {
    QString nom;
    QStringList lignes;  // "y, x[, size]: text", as fixture_page::page_texte reads them
    // What the page prints: the seller's SIREN (9 digits), the number's
    // digits, the date (DD/MM/YYYY), the totals; empty or 0 where it prints none.
    QString siren, numero, date;
    double ht = 0, tva = 0, ttc = 0;
};

// `n` pages drawn from `graine`, the same on every run.
QVector<page> tire(quint32 graine, int n);

// The characters the recognition would store for the page, at 300 DPI.
QVector<element_page> elements(const page &p, int id_batch, int id_page);

}  // namespace pages_pieges
