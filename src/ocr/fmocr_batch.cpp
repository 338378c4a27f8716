#include "fmocr_batch.h"

TfmVURK_batch* fmVURK_batch = nullptr;

politique_ocr TfmVURK_batch::politique_batch() { return politique_ocr{}; }
TfmVURK_batch::TfmVURK_batch(QWidget* parent) : fenetre_ocr(politique_batch(), QStringLiteral("fmVURK_batch"), parent) {}
TfmVURK_batch::~TfmVURK_batch() = default;
void TfmVURK_batch::analyse_page(int) {}
