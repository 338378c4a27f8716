/*
 * Collects a search text and an amount range and leaves them in the editors, where the caller
 * reads them after result 1. OK passes through BitBtn1Click, which needs at least one criterion,
 * while the ways of cancelling end with 2.
 */
#include "Uokcherche2.h"
#include "ui_Uokcherche2.h"

#include <QCoreApplication>

#include "UOKmessage.h"
#include "champs_lies.h"

TOKcherche2* OKcherche2 = nullptr;

TOKcherche2::TOKcherche2(QWidget* parent) : QDialog(parent), ui(new Ui::TOKcherche2)
{
    ui->setupUi(this);
    cxGroupBox1 = ui->cxGroupBox1;
    cxlib = ui->cxlib;
    cxGroupBox2 = ui->cxGroupBox2;
    cxsup = ui->cxsup;
    cxinf = ui->cxinf;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(BitBtn1, &QPushButton::clicked, this, &TOKcherche2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
}

TOKcherche2::~TOKcherche2()
{
    if (OKcherche2 == this)
        OKcherche2 = nullptr;
    delete ui;
}

void TOKcherche2::BitBtn1Click()
{
    // The editor being typed in gives up its value first.
    BitBtn1->setFocus();
    QCoreApplication::processEvents();
    cxsup->interpretText();
    cxinf->interpretText();

    // An amount of 0 counts as not given, so with the amount group hidden and untouched the text
    // alone decides.
    if (cxlib->text().trimmed().isEmpty() && cxsup->value() == 0 && cxinf->value() == 0) {
        affiche_message(QStringLiteral("Remplissez au moins un des quatre critères de selection"), true, 0);
        cxlib->setFocus();
        return;
    }
    // A lower bound of 150 with no upper bound becomes 150 to 150.
    if (cxsup->value() != 0 && cxinf->value() == 0)
        cxinf->setValue(cxsup->value());  // one amount searches that amount exactly
    done(1);
}

void TOKcherche2::reject()
{
    done(2);
}
