// Commands of the exported-documents history and of the consultation window.
#include "Umain.h"

#include "Udatamodule1.h"
#include "Uexport_comptable.h"
#include "Uhistorique.h"
#include "Uhistorique2.h"
#include "Uokchoix_date.h"
#include "Utools.h"
#include "Utools_texte.h"
#include "champs_lies.h"
#include "fmocr_batch.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Runs the OCR window modally on one page of a batch. The batch and page are set before exec(),
// and the global fmVURK_batch points to the window for as long as it is open.
void ouvre_batch_ocr(QWidget* parent, int id_batch, int page_batch)
{
    fmVURK_batch = new TfmVURK_batch(parent);
    fmVURK_batch->vaaubatch = id_batch;
    fmVURK_batch->vapage = page_batch;
    fmVURK_batch->Checkcompta->setChecked(true);
    fmVURK_batch->exec();
    // The global is cleared before the delete, so code run during destruction that looks at
    // fmVURK_batch finds null, not a half-destroyed window.
    TfmVURK_batch* fenetre = fmVURK_batch;
    fmVURK_batch = nullptr;
    delete fenetre;
}

} // namespace

// Installs the static hooks of the history windows, then ties each of the two commands to a
// toolbar button and a tile. Call it once per main window: a second call would connect the lambdas
// again and each click would run its command twice.
void TFmain::branche_historique()
{
    TFhistorique::choisit_periode = choisit_periode_historique;
    TFhistorique2::ouvre_batch_ocr = ouvre_batch_ocr;
    // This hook captures the main window, so it must not be called once that window is destroyed.
    TFhistorique2::vide_batch_a_traiter = [this] { nom_batch_a_traiter.clear(); };

    // "Docs exportés": the exported pages of a chosen period. Its window
    // takes export marks off, so a consultation never reaches it.
    auto docs_exportes = [this] {
        // The consultation test comes first, so in that mode regle_siret() is not even run.
        if (refuse_en_consultation() || !regle_siret())
            return;
        Button1Click();
        voiemenu(false);
        auto* dialogue = new TOKchoix_date(this);
        OKchoix_date = dialogue;
        dialogue->setWindowTitle(QStringLiteral("Docs exportés"));
        dialogue->Label1->setText(QStringLiteral("Indiquez la période à consulter."));
        const int r = dialogue->exec();
        // These two calls come before the answer is tested, so a cancelled dialog also gets the
        // menu back.
        controle_siren();
        voiemenu(true);
        if (r == 1) {
            // The period passes through DataModule1 as text and is read while the dialog still
            // exists. On a cancel the previous dates stay in place.
            DataModule1->ID_date_debut = dialogue->cxdatedebut->text();
            DataModule1->ID_date_fin = dialogue->cxdatefin->text();
        }
        OKchoix_date = nullptr;
        delete dialogue;
        // The answer was kept in r because the dialog is already gone here.
        if (r != 1)
            return;
        // The settings dialog, as the accounting windows open it.
        TFhistorique::ouvre_parametres = TFexport_comptable::ouvre_parametres;
        Fhistorique = new TFhistorique(this);
        Fhistorique->exec();
        TFhistorique* fenetre = Fhistorique;
        Fhistorique = nullptr;
        delete fenetre;
    };

    // "Consultations": the search criteria, then the consultation window.
    auto consultations = [this] {
        // Unlike docs_exportes, this command stays open in consultation mode; only the step that
        // changes pages is held back further down.
        if (!regle_siret())
            return;
        Button1Click();
        voiemenu(false);
        auto* dialogue = new TOKchoix_date(this);
        OKchoix_date = dialogue;
        dialogue->setWindowTitle(QStringLiteral("Docs exportés"));
        dialogue->Label1->setText(QStringLiteral("Indiquez la période à consulter."));
        dialogue->Panel2->show();
        // Ticked by default outside consultation mode. The box is shown in both modes and can
        // still be ticked by hand, which is why mode_consultation is tested again before the
        // allocation.
        dialogue->CheckBox1->setChecked(!mode_consultation);
        dialogue->CheckBox1->show();
        dialogue->CheckBoxsansdate->show();
        const int r = dialogue->exec();
        controle_siren();
        voiemenu(true);
        if (r != 1) {
            OKchoix_date = nullptr;
            delete dialogue;
            return;
        }
        TDataModule1& dm = *DataModule1;
        // The criteria are copied to the data module before the dialog is deleted. With
        // CheckBoxtout unticked, ID_recherche_dans_doc becomes an empty string, which also wipes
        // the text of an earlier search.
        dm.ID_critere = dialogue->cxTextCritere->text();
        dm.ID_recherche_dans_doc =
            dialogue->CheckBoxtout->isChecked() ? supprime_blancs(dm.ID_critere) : QString();
        dm.ID_code_tiers = dialogue->cxButtonEdit1->text();
        // The customer allocation changes pages: never in consultation mode.
        if (dialogue->CheckBox1->isChecked() && !mode_consultation)
            dm.ventilation_clients_batch(0, 0);
        // Indexing needs a text to look for: a criterion that supprime_blancs reduces to nothing
        // skips it, even with the box ticked.
        if (dialogue->CheckBoxtout->isChecked() && !dm.ID_recherche_dans_doc.isEmpty())
            dm.indexation_batch(dm.ID_recherche_dans_doc, 0);
        OKchoix_date = nullptr;
        delete dialogue;
        // Set again by both commands, so the hook is in place whichever of them the user opens
        // first.
        TFhistorique::ouvre_parametres = TFexport_comptable::ouvre_parametres;
        Fhistorique2 = new TFhistorique2(this);
        Fhistorique2->exec();
        TFhistorique2* fenetre = Fhistorique2;
        Fhistorique2 = nullptr;
        delete fenetre;
    };

    connect(dxBarLargeButton7, &QToolButton::clicked, this, docs_exportes);
    connect(dxTileControl1Item2, &QPushButton::clicked, this, docs_exportes);
    connect(dxBarLargeButton12, &QToolButton::clicked, this, consultations);
    connect(dxTileControl1Item5, &QPushButton::clicked, this, consultations);
    // Both wait for an open dossier.
    for (QWidget* w : std::initializer_list<QWidget*>{dxBarLargeButton7, dxTileControl1Item2, dxBarLargeButton12,
                                                      dxTileControl1Item5})
        w->setEnabled(false);
}
