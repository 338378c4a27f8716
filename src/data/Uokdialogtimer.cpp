/*
 * Runs a yes/no question that answers itself. Showing the window starts the ten-second Timer1,
 * while Timer2, already running since construction, updates the count in Label2 every second. A
 * click on either button ends exec(), and Timer1 ends it by clicking Button1 itself.
 */
#include "Uokdialogtimer.h"
#include "ui_Uokdialogtimer.h"

#include <QShowEvent>
#include <QTimer>

#include "UOKmessage.h"
#include "Utools.h"

TOKdialogtimer* OKdialogtimer = nullptr;

TOKdialogtimer::TOKdialogtimer(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), ui(new Ui::TOKdialogtimer)
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Label2 = ui->Label2;
    Label3 = ui->Label3;
    Button1 = ui->Button1;
    Button2 = ui->Button2;

    setAttribute(Qt::WA_QuitOnClose, false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    // Coarse timers may fire up to 5 % early: the ten seconds are kept exact.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer2->setTimerType(Qt::PreciseTimer);

    connect(Timer1, &QTimer::timeout, this, &TOKdialogtimer::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TOKdialogtimer::Timer2Timer);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    nbs = 0;
    Timer2->start();
}

TOKdialogtimer::~TOKdialogtimer()
{
    if (OKdialogtimer == this)
        OKdialogtimer = nullptr;
    delete ui;
}

int TOKdialogtimer::exec()
{
    // Nobody answers in an unattended run: the question takes its default,
    // yes, at once.
    if (mode_tache_de_fond) {
        // The result is stored as well as returned, so a later result() gives the same answer.
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    return QDialog::exec();
}

void TOKdialogtimer::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // they must not restart the ten seconds.
    if (!event->spontaneous()) {
        Label1->setText(texte_affiche(Label1->text()));
        Label3->setText(texte_affiche(Label3->text()));
        Timer1->start();
        if (!Timer2->isActive())
            Timer2->start();
        centre_sur_fenetre_principale(this);
    }
    QDialog::showEvent(event);
}

void TOKdialogtimer::hideEvent(QHideEvent* event)
{
    // A closed question counts no further and cannot answer later.
    if (!event->spontaneous()) {
        Timer1->stop();
        Timer2->stop();
    }
    QDialog::hideEvent(event);
}

void TOKdialogtimer::Timer2Timer()
{
    ++nbs;
    Label2->setText(QString::number(nbs) + QStringLiteral(" seconde(s) sur 10"));
}

// Clicking Button1 takes the same path as the user's own click: accept() hides the window and
// hideEvent() stops both timers, so the answer is given once per showing.
void TOKdialogtimer::Timer1Timer()
{
    nbs = 0;
    Button1->click();
}
