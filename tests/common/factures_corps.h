// Invoices with a body of article lines for the tests of the body model and
// the line builder: drawn as one-page A4 PDF files (DejaVu Sans), the same
// supplier layout from one invoice to the next, the columns REFERENCE,
// DESIGNATION, QTE, PU NET HT and MONTANT HT under a heading row, the totals
// below. Each invoice keeps the lines it prints and what the builder should
// store for them.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace factures_corps {

// The supplier of every invoice, as its SIRET is printed.
inline const QString siret_fournisseur = QStringLiteral("73282932000074");
inline const QString nom_fournisseur = QStringLiteral("QUINCAILLERIE DUBOIS");

// One printed line and what a sound reading stores for it.
struct ligne {
    QString reference;
    QString designation;
    QString qte;       // as printed
    QString punet;
    QString montant;
    double qte_lue = 0;
    double punet_lu = 0;
    double montant_lu = 0;  // after the repairs (3 x 2,00 printed 5,00 gives 6)
};

struct facture {
    QString nom;
    QString numero;
    QString date;  // DD/MM/YYYY
    QVector<ligne> lignes;
    // Left edge of every column in mm from the page's left edge.
    double x_ref = 20, x_des = 45, x_qte = 117, x_pu = 137, x_mt = 168;
};

// Two invoices of the supplier: the first to teach the model on, the second
// read with it (its second line printed 5,00 for 3,00 x 2,00).
QVector<facture> factures();

// The columns of the model, in mm from the left margin of the body (the
// left edge of the references): the starts of REFERENCE, DESIGNATION, QTE,
// PUNETHT and TOTALHT.
QVector<int> debuts_modele(const facture &f);
inline const QStringList noms_modele = {QStringLiteral("REFERENCE"), QStringLiteral("DESIGNATION"),
                                        QStringLiteral("QTE"), QStringLiteral("PUNETHT"),
                                        QStringLiteral("TOTALHT")};

// Draws the invoice as a one-page A4 PDF file.
bool ecrit_pdf(const facture &f, const QString &chemin);

}  // namespace factures_corps
