/*
 * Asks for a number in a spin box and ends with 1 when accepted or 2 when cancelled, including by
 * Escape or the close button.
 */
#include "UOKcherche_batch.h"
#include "ui_UOKcherche_batch.h"

#include <QShowEvent>
#include <QTimer>

TOKcherche_batch* OKcherche_batch = nullptr;

TOKcherche_batch::TOKcherche_batch(QWidget* parent) : QDialog(parent), ui(new Ui::TOKcherche_batch)
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    cxSpinEdit1 = ui->cxSpinEdit1;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(cxButton1, &QPushButton::clicked, this, [this] {
        // Takes in text still being typed, so the value is current when done(1) returns.
        cxSpinEdit1->interpretText();
        done(1);
    });
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(2); });
}

TOKcherche_batch::~TOKcherche_batch()
{
    if (OKcherche_batch == this)
        OKcherche_batch = nullptr;
    delete ui;
}

void TOKcherche_batch::showEvent(QShowEvent* event)
{
    // A restore by the window system keeps the user's selection.
    if (!event->spontaneous()) {
        cxSpinEdit1->setFocus();
        cxSpinEdit1->selectAll();
    }
    QDialog::showEvent(event);
}

void TOKcherche_batch::reject()
{
    done(2);
}
