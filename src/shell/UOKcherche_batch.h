// The batch-number prompt of the batch window's go-to command.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;
namespace Ui { class TOKcherche_batch; }

class TOKcherche_batch : public QDialog
{
    Q_OBJECT
public:
    explicit TOKcherche_batch(QWidget* parent = nullptr);
    ~TOKcherche_batch() override;

    // Components.
    QLabel* Label1 = nullptr;          // "Allez au batch n°"
    QSpinBox* cxSpinEdit1 = nullptr;   // the batch number, preset by the caller
    QPushButton* cxButton1 = nullptr;  // "OK": result 1
    QPushButton* cxButton2 = nullptr;  // "Annuller": result 2

    void reject() override;  // Escape and the title bar close: result 2

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TOKcherche_batch* ui;
};

extern TOKcherche_batch* OKcherche_batch;
