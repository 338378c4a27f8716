/*
 * Ends the dialog with 1 only after a radio choice and a "Oui" answer; a failed check leaves it
 * open with its entries intact, and cancelling gives 2.
 */
#include "Uokparametragezone.h"
#include "Uokoption.h"
#include "ui_Uokparametragezone.h"

#include "UOKmessage.h"
#include "groupe_radio.h"

TOKparametragezones* OKparametragezones = nullptr;

TOKparametragezones::TOKparametragezones(QWidget* parent) : QDialog(parent), ui(new Ui::TOKparametragezones)
{
    ui->setupUi(this);
    // These pointers alias widgets owned by the dialog, so they are valid only while it lives.
    Label1 = ui->Label1;
    cxMemo1 = ui->cxMemo1;
    cxlhmm = ui->cxlhmm;
    cxrhmm = ui->cxrhmm;
    cxlbmm = ui->cxlbmm;
    cxrbmm = ui->cxrbmm;
    cxRadioGroup1 = ui->cxRadioGroup1;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    setAttribute(Qt::WA_QuitOnClose, false);
    // Index -1 is what cxButton2Click tests to refuse a missing choice.
    cxRadioGroup1->setItemIndex(-1);
    connect(cxButton1, &QPushButton::clicked, this, [this] { done(2); });
    connect(cxButton2, &QPushButton::clicked, this, &TOKparametragezones::cxButton2Click);
}

TOKparametragezones::~TOKparametragezones()
{
    // Destroying another instance must leave the global pointer alone.
    if (OKparametragezones == this)
        OKparametragezones = nullptr;
    delete ui;
}

void TOKparametragezones::cxButton2Click()
{
    if (cxRadioGroup1->itemIndex() < 0) {
        affiche_message(QStringLiteral("Sélection rubrique obligatoire"), true, 0);
        return;
    }
    // With the default sans_reponse, an unanswered question counts as "Non".
    if (!question_oui_non(QStringLiteral("Confirmez la zone sélectionnée")))
        return;
    done(1);
}

void TOKparametragezones::reject()
{
    // QDialog::reject would give 0; 2 matches cxButton1.
    done(2);
}
