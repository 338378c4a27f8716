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
    // In an unattended run nobody is there to press OK: the text is written
    // to the history log and shown in a notice that does not wait (it still
    // closes itself after the delay; several notices show one after the
    // other), and the call returns at once.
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

    // One window, with its engines loaded once, serves every file of an
    // unattended run. traite_fichier runs the window on the file named by the
    // main window, as one opening of the window would: launch, document,
    // batch, pages, counters, notices, close. A window kept for the next file
    // (garde_pour_la_suite) closes without releasing its engines; its tables
    // are closed after each file and opened again by the next launch.
    int traite_fichier();
    void garde_pour_la_suite(bool garde) { garde_ = garde; }
    bool gardee() const { return garde_; }
    bool en_passage() const { return en_passage_; }
    // Engine loads of the background windows since the program started (the
    // window's creation loads them): a hook for the tests.
    static int chargements_moteurs;
    // Longest recognition of a page, in ms: the per-user settings file's
    // "Limite reconnaissance page" (section "Config", seconds), 300 s when
    // it is not set.
    static int limite_reconnaissance_ms();

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool lance_ = false;
    bool garde_ = false;       // closes without releasing the engines
    bool en_passage_ = false;  // traite_fichier is running
    int fichiers_traites_ = 0; // launches since the window was created
    void dernier_batch();      // the batch table on its latest row

public:

    // ---- batch and page processing, page list, unattended policy, launch ----
    void avis(const QString& texte) override;
    void timerlanceTimer() override;
    // ---- end of batch processing ----
};

// The background window while it exists.
extern TfmVURK_engine* fmVURK_engine;
