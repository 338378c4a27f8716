// The consultation window: processed pages found by search criteria (a
// period of document dates, a processing date, a name or document number, a
// text inside the documents, a counterpart account), listed read-only from
// an in-memory copy of the search with the selected page's preview and the
// strip of its annex pages. Its commands write the PDF of one document with
// its annexes, export the company's own sales invoices into one folder per
// customer, copy the list to the clipboard and open the OCR batch window on
// the selected page. It changes no database row.
//
// The criteria come from the data module's selection fields, set by the
// main window's "Consultations" command.
#pragma once

#include "Uhistorique.h"
#include "page_compta.h"

#include <QVector>

class MemTable;
class QListWidget;
class QLabel;
class QFrame;

class TFhistorique2 : public TFhistorique
{
    Q_OBJECT
public:
    explicit TFhistorique2(QWidget* parent = nullptr);
    ~TFhistorique2() override;

    // Opens the OCR batch window on a page (accounting-only mode ticked),
    // modally; without it "Allez au batch selectionné" is disabled.
    static std::function<void(QWidget* parent, int id_batch, int page_batch)> ouvre_batch_ocr;
    // Empties the main window's nom_batch_a_traiter.
    static std::function<void()> vide_batch_a_traiter;

    // ---- data ----
    Query* UniTablebatch_pagex = nullptr;  // the search, read once then closed
    Query* UniQueryfille = nullptr;        // the neighbour pages of a document
    Query* UniQueryimagefille = nullptr;   // the annex previews
    Query* UniTablefournisseur = nullptr;  // card lookups of the annex rule
    QVector<page_compta> memfillefinal;    // the annexes found, in the order found

    // ---- fields ----
    QString xcritere, xcode_tiers;
    bool voiefille = false;  // an annex is drawn instead of the selected page
    bool periode() const { return !date_debut.isEmpty(); }

    // ---- components ----
    QFrame* Panel5 = nullptr;             // the annex panel
    QListWidget* cxDBVerticalGrid1 = nullptr;  // the annex strip
    QLabel* page_annexe = nullptr;        // page number of the current annex
    class QFileDialog* SaveDialogpdf = nullptr;  // while it shows

    // ---- annexes ----
    void charge_annexes(const page_compta& d);
    bool fiche_tiers_existe(const QString& identifiant);
    void affiche_page_annexe(int batch, int page);

    // ---- commands ----
    void PDFClick();             // AdvGlowButton3
    void export_factures_clients();  // SpeedButton3
    void AdvGlowButton11Click();     // copy
    void Button1Click();

    bool date_hors_periode(const QString& date_jma) const override;
    bool compte_ttc_vert(const QString& compte) const override;

protected:
    void Timerchangepage_() override;

private:
    void FormCreate();
    page_compta page_ligne(int ligne) const;
    page_compta page_courante();
};

extern TFhistorique2* Fhistorique2;
