// The evaluation invoices of the page analysis: one-page French invoices and
// credit notes drawn by a seeded generator of their own, which places every
// block (seller, customer, references, totals, legal footer), the order of
// each label and its value, the wording of the labels, the colours, the VAT
// rates and the amounts independently of one another, with scanned copies of
// some of them. The analysis rules are never tuned on these invoices: their
// score measures how the reading holds on layouts and words it has not seen.
#pragma once

#include "factures_variees.h"

#include <QHash>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVector>

namespace factures_aveugles {

using factures_variees::attendu;
using factures_variees::scan;

// The name of the set in the score table.
inline const QString nom_serie = QStringLiteral("aveugles");

// One thing drawn on the page, in millimetres from the top-left corner of
// the A4 sheet: a text (baseline at y, starting at x, ending at x or
// centred on x), a rule from (x, y) to (x2, y2), or a filled box.
struct trace {
    enum genre { texte, texte_fin, texte_centre, trait, pave };
    genre g = texte;
    double x = 0, y = 0, x2 = 0, y2 = 0;
    QString s{};
    double points = 10;
    bool gras = false;
    QRgb couleur = 0xff000000;
    bool operator==(const trace &o) const = default;
};

// A VAT rate of an invoice: the rate in tenths of a percent, its base and
// its VAT in cents.
struct ventilation {
    int taux_dixiemes = 200;
    qint64 base = 0;
    qint64 tva = 0;
    bool operator==(const ventilation &o) const = default;
};

// One drawn invoice: what a reader finds on it, the drawing, and what the
// drawing was made from (to check it).
struct facture {
    attendu a;
    QString police;
    QVector<trace> traces;
    QVector<ventilation> taux;
    QString siren_vendeur;
    QString numero_imprime;     // the document number as printed
    QString facture_corrigee;   // a credit note: the invoice it corrects, as printed
    bool operator==(const facture &o) const
    {
        return a.nom == o.a.nom && police == o.police && traces == o.traces && taux == o.taux
               && siren_vendeur == o.siren_vendeur && numero_imprime == o.numero_imprime
               && facture_corrigee == o.facture_corrigee;
    }
};

// The number of drawn invoices (before their scanned copies).
inline constexpr int nombre_propres = 64;

// The invoice drawn for one place in the set, from the set's seed; the same
// on every run. TALVANE_GRAINE_EVALUATION (a number, 0x for hexadecimal)
// draws the set from another seed, for another sample of the same
// generator; the score table then names it. The layout measures its texts in the invoice's font, so the
// drawing needs a QGuiApplication, as the rendering does.
facture tire(int rang);

// The seed the set is drawn from in this process, and whether it is the
// evaluation sample's own (TALVANE_GRAINE_EVALUATION unset or equal to it).
quint64 graine();
bool echantillon_evaluation();

// Every invoice of the set, the clean ones then their scanned copies.
const QVector<facture> &toutes();

// Their expected values, in the set's order.
QVector<attendu> factures();

// Draws the invoice as a one-page A4 PDF file (a scanned copy as a page
// image at 300 DPI); false for a name not in the set.
bool ecrit_pdf(const QString &nom, const QString &chemin);

// The score table of the set, with its scanned copies beside the same
// invoices clean.
QString tableau_scores(const QHash<QString, QStringList> &lus, int *justes = nullptr, int *total = nullptr);

}  // namespace factures_aveugles
