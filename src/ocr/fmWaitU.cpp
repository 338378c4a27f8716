#include "fmWaitU.h"

#include "fmocr_commun.h"

TfmWait* fmWait = nullptr;
bool traitement_annule = false;

TfmWait::TfmWait(QWidget* parent) : QDialog(parent), ui(nullptr)
{
    setObjectName(QStringLiteral("fmWait"));
}
TfmWait::~TfmWait() = default;
bool TfmWait::ocr_termine() { return true; }
fenetre_ocr* TfmWait::fenetre_suivie() { return nullptr; }
void TfmWait::showEvent(QShowEvent* e) { QDialog::showEvent(e); }
void TfmWait::closeEvent(QCloseEvent* e) { QDialog::closeEvent(e); }
void TfmWait::done(int r) { QDialog::done(r); }
void TfmWait::FormCreate() {}
void TfmWait::FormShow() {}
void TfmWait::FormClose() {}
void TfmWait::Timer1Timer() {}
void TfmWait::bkCancelClick() {}
