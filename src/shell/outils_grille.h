// Small helpers shared by the windows that edit a table in a grid with a
// side panel of buttons (chart of accounts, word corrections).
#pragma once

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "dataset.h"

namespace outils_grille {

// The hourglass cursor for the life of the object.
struct sablier
{
    sablier() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~sablier() { QApplication::restoreOverrideCursor(); }
};

// The grid's updates suspended for the life of the object.
struct suspension
{
    Dataset* ds;
    explicit suspension(Dataset* d) : ds(d) { ds->disableControls(); }
    ~suspension() { ds->enableControls(); }
};

// A flat icon button of the side panels, with its hint.
inline QToolButton* bouton_icone(QWidget* parent, const QString& nom, QStyle::StandardPixmap icone,
                                 const QString& aide)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setIcon(parent->style()->standardIcon(icone));
    b->setToolTip(aide);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    return b;
}

// The row buttons of a side panel, named `prefixe` + "premier" and so on,
// added to `colonne` in this order.
struct boutons_panneau
{
    QToolButton *premier, *dernier, *precedent, *suivant, *ajout, *efface, *recherche, *occurence;
};

inline boutons_panneau cree_boutons_panneau(QWidget* panneau, QBoxLayout* colonne, const QString& prefixe)
{
    boutons_panneau b;
    b.premier = bouton_icone(panneau, prefixe + QStringLiteral("premier"), QStyle::SP_MediaSkipBackward,
                             QStringLiteral("Premier"));
    b.dernier = bouton_icone(panneau, prefixe + QStringLiteral("dernier"), QStyle::SP_MediaSkipForward,
                             QStringLiteral("Dernier"));
    b.precedent = bouton_icone(panneau, prefixe + QStringLiteral("precedent"), QStyle::SP_ArrowUp,
                               QStringLiteral("Précédent"));
    b.suivant = bouton_icone(panneau, prefixe + QStringLiteral("suivant"), QStyle::SP_ArrowDown,
                             QStringLiteral("Suivant"));
    b.ajout = bouton_icone(panneau, prefixe + QStringLiteral("ajout"), QStyle::SP_FileDialogNewFolder,
                           QStringLiteral("Ajout"));
    b.efface = bouton_icone(panneau, prefixe + QStringLiteral("efface"), QStyle::SP_TrashIcon,
                            QStringLiteral("Effacer"));
    b.recherche = bouton_icone(panneau, prefixe + QStringLiteral("recherche"), QStyle::SP_FileDialogContentsView,
                               QStringLiteral("Recherche"));
    b.occurence = bouton_icone(panneau, prefixe + QStringLiteral("occurence"), QStyle::SP_ArrowForward,
                               QStringLiteral("Occurence suivante"));
    for (QToolButton* t : {b.premier, b.dernier, b.precedent, b.suivant, b.ajout, b.efface, b.recherche, b.occurence})
        colonne->addWidget(t);
    return b;
}

// Page Up or Page Down sent twice to the grid (a click on the upper or
// lower half of the side panel).
inline void page_grille(QTableView* grille, bool vers_le_haut)
{
    grille->setFocus();
    const int touche = vers_le_haut ? Qt::Key_PageUp : Qt::Key_PageDown;
    for (int i = 0; i < 2; ++i) {
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier);
        QApplication::sendEvent(grille, &appui);
        if (i == 0)
            QCoreApplication::processEvents();
    }
}

} // namespace outils_grille
