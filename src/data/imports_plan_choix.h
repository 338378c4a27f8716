// The choice of the chart import of "Import autres formats": a Sage PNC
// chart file or an INFORCE trial balance.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class groupe_radio;
namespace Ui { class TOKchoiximport_plan; }

class TOKchoiximport_plan : public QDialog
{
    Q_OBJECT
public:
    // Item indexes of cxtype.
    enum { choix_pnc = 0, choix_inforce = 1 };

    explicit TOKchoiximport_plan(QWidget* parent = nullptr);
    ~TOKchoiximport_plan() override;

    // Components.
    groupe_radio* cxtype = nullptr;     // the PNC item is chosen when the dialog opens
    QLabel* Label1 = nullptr;           // "* Marque déposée"
    QPushButton* cxButton1 = nullptr;   // Cancel
    QPushButton* cxButton2 = nullptr;   // OK

private:
    Ui::TOKchoiximport_plan* ui;
};
