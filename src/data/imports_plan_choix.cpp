/*
 * Sets up the choice dialog with the PNC item selected, and ties its two buttons to reject and
 * accept, so the caller reads cxtype only after an accepted exec.
 */
#include "imports_plan_choix.h"

#include "groupe_radio.h"
#include "ui_imports_plan_choix.h"

#include <QPushButton>

TOKchoiximport_plan::TOKchoiximport_plan(QWidget* parent) : QDialog(parent), ui(new Ui::TOKchoiximport_plan)
{
    ui->setupUi(this);
    cxtype = ui->cxtype;
    Label1 = ui->Label1;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    cxtype->setItemIndex(choix_pnc);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::accept);
}

TOKchoiximport_plan::~TOKchoiximport_plan()
{
    delete ui;
}
