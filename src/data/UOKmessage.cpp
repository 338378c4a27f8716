#include "UOKmessage.h"
#include "ui_UOKmessage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <memory>

#include "Udatamodule1.h"
#include "Utools.h"

TOKmessage* OKmessage = nullptr;

namespace {

// How long the notice that replaces a message in an unattended run stays up.
constexpr int delai_notice = 3500;

bool interface_disponible()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QString texte_affiche(const QString& texte)
{
    QString t = texte;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void centre_sur_fenetre_principale(QWidget* fenetre)
{
    QWidget* principale = nullptr;
    if (auto* active = qobject_cast<QMainWindow*>(QApplication::activeWindow()))
        principale = active;
    if (!principale) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
                principale = w;
                break;
            }
        }
    }
    QRect zone;
    if (principale) {
        zone = principale->frameGeometry();
    } else {
        QScreen* ecran = fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
        if (!ecran)
            return;
        zone = ecran->availableGeometry();
    }
    QRect g = fenetre->frameGeometry();
    g.moveCenter(zone.center());
    fenetre->move(g.topLeft());
}

TOKmessage::TOKmessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::TOKmessage)
{
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    libelle = ui->libelle;
    cxButton1 = ui->cxButton1;

    // A message never ends the program, even when no other window is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The panel keeps the ordinary window colour while the frame around it
    // (the dialog's own background) is black or red.
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, QApplication::palette(Panel1).color(QPalette::Window));
    Panel1->setPalette(p);
    couleur_cadre(Qt::black);
    couleur_texte(Qt::black);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // A coarse timer may fire up to 5 % early; the delay is a promise.
    Timer2->setTimerType(Qt::PreciseTimer);

    connect(Timer1, &QTimer::timeout, this, &TOKmessage::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TOKmessage::Timer2Timer);
    connect(cxButton1, &QPushButton::clicked, this, &TOKmessage::cxButton1Click);

    alerte = false;
    temps_fermeture = 0;
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setFixedSize(largeur, 147);
}

TOKmessage::~TOKmessage()
{
    if (OKmessage == this)
        OKmessage = nullptr;
    delete ui;
}

void TOKmessage::met_message(const QString& texte)
{
    texte_message = texte;
    libelle->setText(texte_affiche(texte));
}

void TOKmessage::couleur_cadre(const QColor& couleur)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, couleur);
    setPalette(p);
    cadre_rouge = couleur == QColor(Qt::red);
}

void TOKmessage::couleur_texte(const QColor& couleur)
{
    QPalette p = libelle->palette();
    p.setColor(QPalette::WindowText, couleur);
    libelle->setPalette(p);
}

// A line longer than 28 characters widens the box to 610 pixels; longer
// than 36, it also takes the label down to 14 points at 630 pixels.
void TOKmessage::regle_largeur(int longueur_ligne)
{
    if (longueur_ligne > 28)
        largeur = 610;
    if (longueur_ligne > 36) {
        QFont f = libelle->font();
        f.setPointSize(14);
        libelle->setFont(f);
        largeur = 630;
    }
}

void TOKmessage::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        int hauteur = 147;

        // The frame starts black; an alert makes it blink and the text red.
        couleur_cadre(Qt::black);
        if (alerte) {
            Timer1->start();
            couleur_texte(Qt::red);
        } else {
            Timer1->stop();
            couleur_texte(Qt::black);
        }

        // Line widths: every carriage return ends a line. The last character
        // of the message is not scanned; the last line is measured only when
        // the message held a carriage return.
        const QString& t = texte_message;
        int longueur = 0;
        bool retour_vu = false;
        for (qsizetype i = 0; i + 1 < t.size(); ++i) {
            if (t.at(i) == QLatin1Char('\r')) {
                regle_largeur(longueur);
                longueur = 0;
                retour_vu = true;
            } else {
                ++longueur;
            }
        }
        if (retour_vu)
            regle_largeur(longueur);

        if (t.size() > 50)
            hauteur += 20;
        if (t.size() > 80)
            hauteur += 20;
        setFixedSize(largeur, hauteur);

        // A delay left over from an earlier showing must not close this one.
        Timer2->stop();
        if (temps_fermeture > 0) {
            Timer2->setInterval(temps_fermeture);
            Timer2->start();
        }
        centre_sur_fenetre_principale(this);
    }
    QDialog::showEvent(event);
}

void TOKmessage::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        Timer2->stop();
        Timer1->stop();
        couleur_cadre(Qt::black);
    }
    QDialog::hideEvent(event);
}

void TOKmessage::Timer1Timer()
{
    couleur_cadre(cadre_rouge ? QColor(Qt::black) : QColor(Qt::red));
}

void TOKmessage::Timer2Timer()
{
    Timer2->stop();
    close();
}

void TOKmessage::cxButton1Click()
{
    alerte = false;
    Timer1->stop();
    couleur_texte(Qt::black);
    couleur_cadre(Qt::black);
    accept();
}

void affiche_message(const QString& texte, bool alerte, int temps_fermeture)
{
    const bool interface = interface_disponible();
    if (mode_tache_de_fond || !interface) {
        // Nobody is there to answer: the message is logged, kept for the
        // error log and shown for a moment without waiting.
        if (DataModule1)
            DataModule1->ecritev(texte);
        liste_erreurs += texte + QStringLiteral("\r\n");
        if (interface) {
            auto* notice = new TOKmessage();
            notice->setAttribute(Qt::WA_DeleteOnClose);
            notice->alerte = alerte;
            notice->temps_fermeture = delai_notice;
            notice->met_message(texte);
            notice->show();
        }
        return;
    }

    if (!OKmessage)
        OKmessage = new TOKmessage();

    // A message asked for while the shared box is already up (from a timer
    // of its event loop) gets a box of its own instead of being lost.
    TOKmessage* fenetre = OKmessage;
    std::unique_ptr<TOKmessage> autre;
    if (fenetre->isVisible()) {
        autre = std::make_unique<TOKmessage>();
        fenetre = autre.get();
    }
    fenetre->met_message(texte);
    fenetre->alerte = alerte;
    fenetre->temps_fermeture = temps_fermeture;
    fenetre->exec();
}
