#include "fmWaitU.h"

TfmWait* fmWait = nullptr;

TfmWait::TfmWait(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmWait"));
    setWindowTitle(QStringLiteral("TALVANE"));
}
