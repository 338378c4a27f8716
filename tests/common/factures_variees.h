// Varied French invoices and credit notes for the page analysis: supplier
// layouts of many kinds (fonts, sizes, logos, two-column headers with the
// customer's own identifier, label spellings, footers with the legal
// mentions, totals blocks, several VAT rates, DOM rate, VAT exemption, credit
// notes), each drawn as a one-page A4 PDF file and kept beside the fields a
// reader finds on it.
#pragma once

#include "extraction_types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace factures_variees {

// The dossier's own company, printed as the customer on every invoice.
inline const QString siren_client = QStringLiteral("384729158");
inline const QString siret_client = QStringLiteral("38472915800012");

// How an invoice reaches the reader: the drawn PDF itself, or a scanned copy
// of it (a page image turned by a small angle, a 1-bit scan, a grey scan
// with noise).
enum class scan { aucun, tourne, noir_et_blanc, gris_bruite };

struct attendu {
    QString nom;
    QString lsiret;    // the seller's SIRET or SIREN as the identifier search returns it
    QString lfacture;  // the digits of the number
    QString ldate;     // DD/MM/YYYY
    double lht = 0;
    double ltva = 0;
    double lttc = 0;
    bool avoir = false;
    scan variante = scan::aucun;
    QString original{};  // a scanned copy: the invoice it copies
    QString serie{};     // "variees", "mentions" or "anglais": the file of its model
};

// Every invoice of the scored set: the varied invoices, the legal-mention
// and credit-note invoices, the English and table invoices, and their
// scanned copies.
QVector<attendu> factures();

// Draws the invoice as a one-page A4 PDF file; a scanned copy holds its page
// image at 300 DPI, as a scanner writes it.
bool ecrit_pdf(const QString &nom, const QString &chemin);

// The fields compared, in the dump tool's order.
inline const QStringList noms_champs = {"siret", "numero", "date", "ht", "tva", "ttc", "avoir"};

// The expected values as the dump tool prints them (amounts with a point and
// two decimals, empty when zero; the credit reading as 0 or 1).
QStringList valeurs_attendues(const attendu &f);

// The fields the background window's analysis reads on the stored
// characters of a page, in the dump tool's form, with the dossier's own
// company as the customer.
// With `lignes`, the search lines of the page, one "y|text" a line.
QStringList valeurs_lues(const QVector<element_page> &elements, QString *lignes = nullptr);

// One field compared: amounts by their size (a credit note's amounts may be
// read with or without their sign), the number by its digits (it is read as
// printed), the others as texts.
bool champ_juste(int champ, const QString &attendu, const QString &lu);

// The table of the fields expected and read, invoice by invoice, each miss
// with its values, the score by field, by set and of the scanned copies
// beside their clean invoices; `justes` and `total` receive the counts.
QString tableau_scores(const QHash<QString, QStringList> &lus, int *justes = nullptr, int *total = nullptr);

// The same table for another list of invoices, with the score of each of its
// sets (clean invoices) and of its scanned copies.
QString tableau_scores(const QVector<attendu> &liste, const QStringList &series, const QHash<QString, QStringList> &lus,
                       int *justes = nullptr, int *total = nullptr);

}  // namespace factures_variees
