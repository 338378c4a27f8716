// What the OCR windows need of the main window, without depending on it: the
// documents to process, the stop flag and counters of the scan-folder task,
// the version text of the captions, the grid styles and the program's close.
// The main window implements it and sets hote_ocr at start-up; tests use
// ocr_hote_simple.
#pragma once

#include <QBrush>
#include <QFont>
#include <QString>

class QWidget;

// Look of a grid row or cell (text colour, background, font).
struct style_ocr
{
    QBrush foreground;
    QBrush background;
    QFont font;
};

struct ocr_hote
{
    virtual ~ocr_hote() = default;

    // Document the batch window processes ("Traitement scan", launch file),
    // relative to the scan folder or absolute; empty when none.
    virtual QString& nom_batch_a_traiter() = 0;
    // File the background window processes.
    virtual QString& nom_batch_a_traiter_fond() = 0;
    // Set on any failure of the background window: the scan-folder task stops.
    virtual bool& okfermer() = 0;
    // Counters of the scan-folder task: batches added, page rows added, pages
    // with an input error.
    virtual int& TFnombre_batch() = 0;
    virtual int& TFnombre_doc() = 0;
    virtual int& TFnombre_erreur() = 0;
    virtual int& ID_releve_selection() = 0;
    // The program's file version (the main window's ExeInfo1.FileVersion).
    virtual QString version_fichier() const = 0;
    // The main window, for placing the background window; may be null.
    virtual QWidget* fenetre() const = 0;
    // A row style of the main window by its name ("cxStylered", ...); an
    // empty style when unknown.
    virtual style_ocr style(const QString& nom) const = 0;
    // Ends the program through its normal close path (logs flushed, dossier
    // closed). Called when the recognition engine cannot be loaded.
    virtual void ferme_programme() = 0;
    // The scan-folder task hands the background window a file whose batch
    // is incomplete: its missing pages are read instead of the file being
    // refused as already imported.
    virtual bool completer_batch_fond() const { return false; }
};

// The host of the run; null until the main window sets it.
extern ocr_hote* hote_ocr;

// A host that keeps the values itself (tests, and runs without a main window).
struct ocr_hote_simple : ocr_hote
{
    QString v_nom_batch_a_traiter;
    QString v_nom_batch_a_traiter_fond;
    bool v_okfermer = false;
    int v_TFnombre_batch = 0;
    int v_TFnombre_doc = 0;
    int v_TFnombre_erreur = 0;
    int v_ID_releve_selection = 0;
    QString v_version = QStringLiteral("1.0.0.0");
    QWidget* v_fenetre = nullptr;
    int fermetures_programme = 0;  // calls of ferme_programme

    QString& nom_batch_a_traiter() override { return v_nom_batch_a_traiter; }
    QString& nom_batch_a_traiter_fond() override { return v_nom_batch_a_traiter_fond; }
    bool& okfermer() override { return v_okfermer; }
    int& TFnombre_batch() override { return v_TFnombre_batch; }
    int& TFnombre_doc() override { return v_TFnombre_doc; }
    int& TFnombre_erreur() override { return v_TFnombre_erreur; }
    int& ID_releve_selection() override { return v_ID_releve_selection; }
    QString version_fichier() const override { return v_version; }
    QWidget* fenetre() const override { return v_fenetre; }
    style_ocr style(const QString&) const override { return {}; }
    void ferme_programme() override { ++fermetures_programme; }
    bool v_completer_batch_fond = false;
    bool completer_batch_fond() const override { return v_completer_batch_fond; }
};

// hote_ocr, or a process-wide ocr_hote_simple when none is set.
ocr_hote& hote();
