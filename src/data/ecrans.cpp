/*
 * Fits a page image to its scroll box, toggles its zoom and moves its dock to the other monitor.
 * No zoom state is kept here: the functions return the new zoom, which the caller has to store and
 * pass in again.
 */
#include "ecrans.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

int ecran_image(int gauche, const QRect& ecran0, const QRect& ecran1)
{
    const int x = qMax(0, gauche);
    // With monitor 0 covering 0 to 1919 and monitor 1 starting at 1920, the limit is 1920 - 300 =
    // 1620: a left edge of 1619 gives 1, 1620 gives 0. A monitor 1 starting at 0 or less always
    // gives 0, since x is never negative.
    const bool sur_0 = x >= ecran0.left() && x < ecran1.left() && x < ecran0.left() + ecran0.width() - 300;
    return sur_0 ? 1 : 0;
}

int bascule_zoom(QWidget* image, QAbstractButton* bouton, int zoom, const QSize& ajustee)
{
    // Any zoom but 2 counts as not enlarged, so 600 x 800 becomes 1200 x 1600.
    if (zoom == 2) {
        image->resize(ajustee);
        zoom = 0;
        bouton->setText(QStringLiteral("Zoom +"));
    } else {
        image->resize(image->width() * 2, image->height() * 2);
        zoom = 2;
        bouton->setText(QStringLiteral("Zoom -"));
    }
    image->update();
    return zoom;
}

QSize taille_image_ajustee(const QScrollArea* boite)
{
    const int cadre = 2 * boite->frameWidth();
    return QSize(qMax(1, boite->width() - cadre), qMax(1, boite->height() - cadre));
}

void ajuste_image(QWidget* image, const QScrollArea* boite)
{
    image->resize(taille_image_ajustee(boite));
    image->update();
}

int remet_image(QWidget* image, const QScrollArea* boite, QAbstractButton* bouton)
{
    ajuste_image(image, boite);
    bouton->setText(QStringLiteral("Zoom +"));
    return 0;
}

bool envoie_image_second_ecran(QWidget* fenetre, QWidget* principale, QDockWidget* dock)
{
    const QList<QScreen*> ecrans = QGuiApplication::screens();
    if (ecrans.size() != 2 || !dock)
        return false;
    const QWidget* repere = principale ? principale : fenetre;
    const QRect m0 = ecrans.at(0)->geometry();
    const QRect m1 = ecrans.at(1)->geometry();
    const QRect cible = ecran_image(repere->frameGeometry().left(), m0, m1) == 1 ? m1 : m0;
    dock->setParent(fenetre);
    dock->setTitleBarWidget(nullptr);
    dock->setFloating(true);
    // Placed before being maximised so that the window already lies on the chosen monitor: for
    // 1920 x 1080 at left 1920 this gives 1940, 10, 1900 x 1070.
    dock->setGeometry(cible.left() + 20, cible.top() + 10, qMax(100, cible.width() - 20), qMax(100, cible.height() - 10));
    dock->showMaximized();
    return true;
}

void detache_image(QWidget* fenetre, QDockWidget* dock, QWidget* panneau, QWidget* barre_zoom, QTimer* minuterie)
{
    QWidget* principale = fenetre->parentWidget() ? fenetre->parentWidget()->window() : fenetre;
    if (!envoie_image_second_ecran(fenetre, principale, dock))
        return;
    panneau->hide();
    barre_zoom->hide();
    minuterie->start();
}
