// The batch window: the user watches a document being recognised, then
// reviews its pages. Created on demand by its caller, shown modally, freed
// when it closes.
#pragma once

#include "fmocr_commun.h"

class TfmVURK_batch : public fenetre_ocr
{
    Q_OBJECT
public:
    explicit TfmVURK_batch(QWidget* parent = nullptr);
    ~TfmVURK_batch() override;

    static politique_ocr politique_batch();

    // Batch ID and page number to show at opening; 0 when none.
    int vaaubatch = 0;
    int vapage = 0;

    QTimer* Timercherche = nullptr;  // 300 ms, one shot: go to a batch

    void analyse_page(int option) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool lance_ = false;

public:

    // ---- batch and page processing, page list, unattended policy, launch ----
    void timerlanceTimer() override;
    void TimerchercheTimer();
    // ---- end of batch processing ----
};

// The batch window while it exists (the wait dialog polls it first).
extern TfmVURK_batch* fmVURK_batch;
