// Commands of the exported-documents history and of the consultation window.
#include "Umain.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>

void TFmain::branche_historique()
{
    for (QObject* c : std::initializer_list<QObject*>{dxBarLargeButton7, dxBarLargeButton12, dxTileControl1Item2,
                                                      dxTileControl1Item5})
        rend_indisponible(c);
}
