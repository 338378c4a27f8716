// The progress window of long tasks: three lines of text, a bar along the
// bottom edge and a Cancel button. The caller creates it into
// Formprogresswexo, sets the caption, the texts and the bar's range, shows or
// hides `annule`, calls show() (never exec()), advances the bar, lets the
// events run (QCoreApplication::processEvents) and reads `annulons` between
// steps; it deletes the window at the end.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
namespace Ui { class TFormprogresswexo; }

class TFormprogresswexo : public QDialog
{
    Q_OBJECT
public:
    explicit TFormprogresswexo(QWidget* parent = nullptr);
    ~TFormprogresswexo() override;

    bool annulons = false;  // the user pressed Cancel

    // Components.
    QLabel* label1 = nullptr;
    QLabel* label2 = nullptr;
    QLabel* label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* annule = nullptr;  // the platform's standard Cancel button

    // Escape counts as Cancel; the window itself stays open until deleted.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void annuleClick();

    Ui::TFormprogresswexo* ui;
};

extern TFormprogresswexo* Formprogresswexo;
