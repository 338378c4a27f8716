// Whether a page read by TOCR will be read again by NSOCR: its first reading
// analysed as the page loop will analyse it, on the engine's thread, before
// the loop reaches the page, so that the second reading can begin at once.
// The guess only decides what is read ahead: the page loop still decides the
// second pass from the page it stores, and a wrong guess costs a reading
// made for nothing or a second reading begun when the loop asks for it.
#pragma once

#include "sources_analyse.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include "TOCRDllDYNAMIQUE.h"

struct page_lue;

// A character of a TOCR result as the window stores it, `rang` its place in
// the result (its ID_nbre).
element_page element_lu(const TTOCRResultsItem& it, int rang);

// Above this many characters a page is not recognised a second time.
constexpr int limite_deuxieme_passage = 7500;

// What the analysis of the window reads of the dossier, taken on the
// window's thread: the company's SIRENs, the work period, the word
// corrections. The supplier cards are left out (they are read and written on
// the dossier connection): a page without the SIRET, number or date its card
// would give is guessed to need its second pass.
struct contexte_prevision
{
    QString siren_societe;
    QStringList sirens_societe;
    QString per_debut;
    QString per_fin;
    double Pos_debut_recherche_totaux_en_mm = 90.0;
    QVector<correction_ocr> corrections;
};

// The page loop asks for a second pass when the page row's identifier,
// number or date is empty or its amounts do not add up, unless the page is
// not for the accounts (a following page, a nearly empty one, a direct-debit
// notice) or holds too many characters to be read again.
bool seconde_probable(const page_lue& lue, const contexte_prevision& contexte);
