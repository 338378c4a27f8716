// The timed yes/no question: it answers yes by itself after ten seconds.
// The caller creates a fresh window per question, writes the question into
// Label1 (may rename Button1, hide Button2 or fill Label3), runs exec() and
// reads the result: QDialog::Accepted means yes. In an unattended run exec()
// returns Accepted at once without showing anything.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
namespace Ui { class TOKdialogtimer; }

class TOKdialogtimer : public QDialog
{
    Q_OBJECT
public:
    explicit TOKdialogtimer(QWidget* parent = nullptr);
    ~TOKdialogtimer() override;

    int exec() override;

    int nbs = 0;  // seconds counted since the count began

    // Components.
    QLabel* Label1 = nullptr;        // the question
    QLabel* Label2 = nullptr;        // the count-down
    QLabel* Label3 = nullptr;        // optional heading
    QPushButton* Button1 = nullptr;  // "Oui": yes
    QPushButton* Button2 = nullptr;  // "Non": no
    QTimer* Timer1 = nullptr;        // 10 s: answers yes
    QTimer* Timer2 = nullptr;        // 1 s: counts the seconds

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Timer1Timer();
    void Timer2Timer();

    Ui::TOKdialogtimer* ui;
};

extern TOKdialogtimer* OKdialogtimer;
