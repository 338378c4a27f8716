// The OCR wait dialog, alive for the whole run: shown modally while an NSOCR
// background step runs, it polls the engine every 100 ms, shows the progress,
// closes itself when the step is over and offers "Annuler", which asks the
// batch loop to stop after the current page.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class fenetre_ocr;

namespace Ui { class TfmWait; }

// Set by "Annuler", cleared by each showing of the wait dialog and at the
// start of a batch run; read by the page loop after each page.
extern bool traitement_annule;

class TfmWait : public QDialog
{
    Q_OBJECT
public:
    explicit TfmWait(QWidget* parent = nullptr);
    ~TfmWait() override;

    int ypage = 0;  // page being processed, set by the caller
    int res = 0;    // last status read from the engine

    // Components.
    QLabel* fmWait = nullptr;         // "Veuillez patientez SVP..."
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* bkCancel = nullptr;  // "Annuler"
    QLabel* cxLabel2 = nullptr;       // 300-DPI advice (odd pages)
    QLabel* cxLabel3 = nullptr;       // scanner-feeder advice (even pages)
    QTimer* Timer1 = nullptr;         // 100 ms
    // 10 ms: the dialog closes as soon as the step has ended, not at the
    // next tick of Timer1 (a batch waits twice a page).
    QTimer* Timerfin = nullptr;

    // While set, the dialog waits for this instead of the engine's step
    // (pages recognised by several engines at once), and shows the progress
    // `progression_externe` gives (0 to 100).
    std::function<bool()> termine_externe;
    std::function<int()> progression_externe;

    // The polled background step has finished (the batch window when it
    // exists, else the background window); the status goes to res.
    bool ocr_termine();

    // The window whose engine is polled, or null when neither exists.
    static fenetre_ocr* fenetre_suivie();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void bkCancelClick();

    Ui::TfmWait* ui;
};

extern TfmWait* fmWait;
