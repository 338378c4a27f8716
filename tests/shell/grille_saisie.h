// Typing into the row-by-row grids of the chart and settings windows as a
// user does.
#pragma once

#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "fenetres_dossier.h"
#include "modele_saisie.h"

// The grid column that shows `champ`.
inline int colonne(QTableView* g, const QString& champ)
{
    return static_cast<modele_saisie*>(g->model())->columnOfField(champ);
}

// The cell made current, the text typed (the first key opens the editor),
// then Enter.
inline void saisit(QTableView* g, int ligne, const QString& champ, const QString& texte)
{
    g->setFocus();
    const QModelIndex i = g->model()->index(ligne, colonne(g, champ));
    g->setCurrentIndex(i);
    g->edit(i);
    QLineEdit* editeur = nullptr;
    for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editeur = e;
    QVERIFY2(editeur, "pas d'éditeur de cellule");
    editeur->selectAll();
    tape_suite(editeur, texte);
    QTest::keyClick(editeur, Qt::Key_Return);
}
