/*
 * Polls an engine step or an outside job from two timers and closes the dialog once it has ended.
 * Showing goes through showEvent to FormShow, which clears the cancel flag and starts both timers.
 * Closing goes through QDialog's reject to done and FormClose, which stops them and holds the
 * caller until ocr_termine agrees. ocr_termine is the test shared by the timers and that last
 * wait.
 */
#include "fmWaitU.h"
#include "ui_fmWaitU.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "nsocr_binding.h"

TfmWait* fmWait = nullptr;
bool traitement_annule = false;

TfmWait::TfmWait(QWidget* parent) : QDialog(parent), ui(new Ui::TfmWait)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmWait"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    fmWait = ui->fmWait;
    ProgressBar1 = ui->ProgressBar1;
    bkCancel = ui->bkCancel;
    cxLabel2 = ui->cxLabel2;
    cxLabel3 = ui->cxLabel3;
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfmWait::Timer1Timer);
    Timerfin = new QTimer(this);
    Timerfin->setObjectName(QStringLiteral("Timerfin"));
    Timerfin->setInterval(10);
    connect(Timerfin, &QTimer::timeout, this, [this] {
        if (isVisible() && ocr_termine())
            close();
    });
    connect(bkCancel, &QPushButton::clicked, this, &TfmWait::bkCancelClick);
    FormCreate();
}

TfmWait::~TfmWait()
{
    delete ui;
}

fenetre_ocr* TfmWait::fenetre_suivie()
{
    if (fmVURK_batch)
        return fmVURK_batch;
    return fmVURK_engine;
}

void TfmWait::FormCreate()
{
    ypage = 0;
}

bool TfmWait::ocr_termine()
{
    if (termine_externe) {
        // The engine is not asked here, so res is set to 0 and cannot keep the status of an
        // earlier step.
        res = 0;
        return termine_externe();
    }
    fenetre_ocr* f = fenetre_suivie();
    // Without a window nothing runs that could be waited for.
    if (!f || !f->NSOCR)
        return true;
    res = f->NSOCR->Img_OCR(f->ImgObj, 0, 0, OCRFLAG_GETRESULT);
    return res != NSOCR_ERROR_STEP_RUNNING;
}

void TfmWait::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmWait::FormShow()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    traitement_annule = false;
    Timer1->start();
    Timerfin->start();
    ProgressBar1->setValue(0);
    // Page 3 shows cxLabel2, page 4 shows cxLabel3; ypage has to be set before the dialog is
    // shown.
    const bool impaire = ypage % 2 != 0;
    cxLabel2->setVisible(impaire);
    cxLabel3->setVisible(!impaire);
}

void TfmWait::Timer1Timer()
{
    if (ocr_termine())
        close();
    if (progression_externe) {
        const int progression = progression_externe();
        if (progression != ProgressBar1->value())
            ProgressBar1->setValue(progression);
        return;
    }
    fenetre_ocr* f = fenetre_suivie();
    if (!f || !f->NSOCR)
        return;
    const int progression = f->NSOCR->Img_OCR(f->ImgObj, 0, 0, OCRFLAG_GETPROGRESS);
    // Values from NSOCR_ERROR_FIRST upwards are error codes, not percentages, and must not reach
    // the bar.
    if (progression < NSOCR_ERROR_FIRST && progression != ProgressBar1->value())
        ProgressBar1->setValue(progression);
}

void TfmWait::bkCancelClick()
{
    // The engine step is not interrupted: the dialog stays until it ends.
    traitement_annule = true;
}

void TfmWait::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void TfmWait::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void TfmWait::FormClose()
{
    // The timers stop first: processEvents below would otherwise deliver their ticks and call
    // close again from inside this closing. The loop keeps the window painted while a step still
    // runs, with a 10 ms pause per turn to spare the processor.
    Timer1->stop();
    Timerfin->stop();
    while (!ocr_termine()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}
