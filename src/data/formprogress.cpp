#include "formprogress.h"
#include "ui_formprogress.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

TFormprogresswexo* Formprogresswexo = nullptr;

TFormprogresswexo::TFormprogresswexo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowStaysOnTopHint),
      ui(new Ui::TFormprogresswexo)
{
    ui->setupUi(this);
    label1 = ui->label1;
    label2 = ui->label2;
    label3 = ui->label3;
    ProgressBar1 = ui->ProgressBar1;
    annule = ui->boutons->button(QDialogButtonBox::Cancel);
    annule->setObjectName(QStringLiteral("annule"));

    setAttribute(Qt::WA_QuitOnClose, false);
    annulons = false;
    connect(annule, &QPushButton::clicked, this, &TFormprogresswexo::annuleClick);
}

TFormprogresswexo::~TFormprogresswexo()
{
    if (Formprogresswexo == this)
        Formprogresswexo = nullptr;
    delete ui;
}

void TFormprogresswexo::annuleClick()
{
    annulons = true;
}

void TFormprogresswexo::reject()
{
    if (annule->isVisible() && annule->isEnabled())
        annulons = true;
}

void TFormprogresswexo::closeEvent(QCloseEvent* event)
{
    // The window has no close button: a close asked by the window system is
    // refused; the task's own code closes or deletes it (without the
    // dialog's usual close-means-reject, which here only sets the flag).
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void TFormprogresswexo::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
        if (ecran) {
            QRect g = frameGeometry();
            g.moveCenter(ecran->availableGeometry().center());
            move(g.topLeft());
        }
    }
    QDialog::showEvent(event);
}
