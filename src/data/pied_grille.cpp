/*
 * Keeps a footer table aligned with its grid through two one-way signal connections, from the grid
 * to the footer.
 */
#include "pied_grille.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

void lie_pied_grille(QTableView* pied, QTableView* grille)
{
    pied->horizontalHeader()->hide();
    // Each summary cell keeps the width of its column, however narrow.
    pied->horizontalHeader()->setMinimumSectionSize(grille->horizontalHeader()->minimumSectionSize());
    pied->verticalHeader()->hide();
    pied->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pied->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid's scroll bar value is copied as it is, so both views must count in the same unit,
    // pixels.
    pied->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pied->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pied->setSelectionMode(QAbstractItemView::NoSelection);
    pied->setFocusPolicy(Qt::NoFocus);
    // Only later resizes arrive here; widths already set are not copied.
    QObject::connect(grille->horizontalHeader(), &QHeaderView::sectionResized, pied,
                     [pied](int i, int, int l) { pied->setColumnWidth(i, l); });
    QObject::connect(grille->horizontalScrollBar(), &QScrollBar::valueChanged, pied->horizontalScrollBar(),
                     &QScrollBar::setValue);
}
