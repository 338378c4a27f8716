// Commands of the settings dialog, the chart-of-accounts editor and the
// supplier cards, and the hooks through which the windows of the lower
// layers open them.
#include "Umain.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <QSqlDatabase>

#include "UOKfournisseurs.h"
#include "Udatamodule1.h"
#include "UOKparametres.h"
#include "UOKplan_comptable.h"
#include "Uexport_comptable.h"
#include "fmocr_commun.h"
#include "uOKcherche_cpte.h"

namespace {

// The settings dialog shown modally on one of its pages (the chart page when
// `page` is null), then freed.
void montre_parametres(QWidget* proprietaire, QWidget* TOKparametres::*page)
{
    auto* dialogue = new TOKparametres(proprietaire);
    OKparametres = dialogue;
    if (page)
        dialogue->cxPageControl1->setCurrentWidget(dialogue->*page);
    dialogue->exec();
    OKparametres = nullptr;
    delete dialogue;
}

// The dialog works on the open dossier.
bool dossier_ouvert()
{
    return QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).isOpen();
}

void parametres_depuis(QWidget* parent)
{
    montre_parametres(parent, nullptr);
}

} // namespace

void TFmain::branche_parametres()
{
    // The windows below the shell open the chart and the settings through
    // these hooks.
    TOKcherche_cpte::creation_compte = &creation_compte_plan;
    TOKfournisseurs::parametrages = &parametres_depuis;
    TFexport_comptable::ouvre_parametres = &parametres_depuis;
    fenetre_ocr::ouvre_parametres = &parametres_depuis;

    // "Parmêtrage": the dialog on its chart page, owned by the main window.
    connect(dxBarLargeButton4, &QToolButton::clicked, this, [this] {
        if (refuse_en_consultation() || !dossier_ouvert())
            return;
        Button1Click();
        montre_parametres(this, nullptr);
    });

    // The tiles open the dialog on their page, with the tile groups hidden
    // while it is up.
    auto tuile = [this](QPushButton* bouton, QWidget* TOKparametres::*page, bool par_application) {
        connect(bouton, &QPushButton::clicked, this, [this, page, par_application] {
            if (refuse_en_consultation() || !dossier_ouvert())
                return;
            Button1Click();
            voiemenu(false);
            montre_parametres(par_application ? nullptr : this, page);
            voiemenu(true);
        });
    };
    tuile(dxTileControl1Item11, &TOKparametres::cxTabSheet1, true);  // "Plan comptable"
    tuile(dxTileControl1Item3, &TOKparametres::cxTabSheet2, true);   // "Parametrage fiche Tiers"
    tuile(dxTileControl1Item9, &TOKparametres::cxTabfiltre, false);  // "Filtrage & correctif du traitement OCR"
}
