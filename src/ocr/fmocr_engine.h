// The background window: processes one watched file of the scan-folder task
// without anybody watching. Every failure follows the stop policy: the task is
// told to stop, the self-closing task dialog shows why, the history log and
// the pending error list receive the reason, and the window closes.
#pragma once

#include "fmocr_commun.h"

#include <QMessageBox>

// The task dialog of the background window: title "TALVANE TF", warning
// icon, one OK button, closing by itself after 3500 ms.
class TAdvTaskDialog : public QMessageBox
{
    Q_OBJECT
public:
    explicit TAdvTaskDialog(QWidget* parent = nullptr);
    int delai_fermeture = 3500;  // ms
    // Shows `texte` and returns when OK is pressed or the delay has passed.
    void Execute(const QString& texte);
    QStringList messages_vus;    // every text shown, in order
};

class TfmVURK_engine : public fenetre_ocr
{
    Q_OBJECT
public:
    explicit TfmVURK_engine(QWidget* parent = nullptr);
    ~TfmVURK_engine() override;

    static politique_ocr politique_engine();

    TAdvTaskDialog* AdvTaskDialog1 = nullptr;
    QTimer* Timerclose = nullptr;  // 200 ms: closes the window after a stop
    void TimercloseTimer();

    void ShowError(const QString& FuncName, int err) override;
    void politique_arret(const QStringList& messages, bool ligne_histo, const QString& texte_erreurs) override;
    void analyse_page(int option) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool lance_ = false;

public:

    // ---- batch and page processing, page list, unattended policy, launch ----
    void avis(const QString& texte) override;
    void timerlanceTimer() override;
    // ---- end of batch processing ----
};

// The background window while it exists.
extern TfmVURK_engine* fmVURK_engine;
