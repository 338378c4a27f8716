/*
 * Fills the public widget pointers from the generated form, so that callers can set the texts, and
 * turns the clicked button into the dialog's result.
 */
#include "Uokapropos.h"
#include "ui_Uokapropos.h"

TOKapropos::TOKapropos(QWidget* parent) : QDialog(parent), ui(new Ui::TOKapropos)
{
    ui->setupUi(this);
    cxLabel1 = ui->cxLabel1;
    cxmemo = ui->cxmemo;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    connect(cxButton1, &QPushButton::clicked, this, [this] { done(2); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(1); });
    cxButton1->setFocus();
}

TOKapropos::~TOKapropos()
{
    delete ui;
}
