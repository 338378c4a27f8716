// Service menu imports: from another dossier of the catalogue.
#include "Umain.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>

void TFmain::branche_imports()
{
    for (QObject* c : std::initializer_list<QObject*>{dxBarButton12, dxBarButton13})
        rend_indisponible(c);
}
