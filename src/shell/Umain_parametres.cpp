// Commands of the settings dialog, the chart-of-accounts editor and the
// supplier cards.
#include "Umain.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>

void TFmain::branche_parametres()
{
    for (QObject* c : std::initializer_list<QObject*>{dxBarLargeButton4, dxTileControl1Item11, dxTileControl1Item3,
                                                      dxTileControl1Item9})
        rend_indisponible(c);
}
