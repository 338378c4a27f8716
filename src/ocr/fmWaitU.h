// The OCR wait dialog, alive for the whole run.
#pragma once

#include <QDialog>

class TfmWait : public QDialog
{
    Q_OBJECT
public:
    explicit TfmWait(QWidget* parent = nullptr);
};

extern TfmWait* fmWait;
