// The new-version dialog: what the published version brings, and the choice
// between going on and downloading it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

namespace Ui { class TOKapropos; }

class TOKapropos : public QDialog
{
    Q_OBJECT
public:
    explicit TOKapropos(QWidget* parent = nullptr);
    ~TOKapropos() override;

    QLabel* cxLabel1 = nullptr;
    QTextEdit* cxmemo = nullptr;
    QPushButton* cxButton1 = nullptr;  // "Je continue avec la version actuelle": result 2
    QPushButton* cxButton2 = nullptr;  // "Je vais télécharger la nouvelle version": result 1

private:
    Ui::TOKapropos* ui;
};
