// Commands of the main window: company form, "Traitement scan" with the drop
// folder loop, clearing of the chart of accounts.
#include "Umain.h"

#include "UOKmessage.h"
#include "Uexport_comptable.h"
#include "Udatamodule1.h"
#include "Uformsoc.h"
#include "Uokchoix_date.h"
#include "Updf.h"
#include "Uokdialogtimer.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "fmocr_batch.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Commands that change data are refused in consultation mode, whatever
// reached them.
bool TFmain::refuse_en_consultation() const
{
    // Only reports the flag and shows no message, so a refused command ends silently. Each command
    // below tests it first, before any window opens or any data is touched.
    return mode_consultation;
}

// A command that needs the company identity: a SIRET of fewer than 9
// characters is refused with a message.
bool TFmain::regle_siret()
{
    // The company table is opened on demand and left open. "Traitement scan" relies on this, since
    // it reads RENS_06 from the same table after this check.
    Table* societe = DataModule1->UniTable_societe;
    if (!societe->active())
        societe->open();
    // Only the length is tested, not the digits. The first 9 digits of a 14-digit SIRET are the
    // SIREN, so a bare SIREN passes, while an empty field falls through to the message.
    if (societe->fieldByName(QStringLiteral("SIRET")).asString().length() >= 9)
        return true;
    affiche_message(QStringLiteral("Siret obligatoire.\r\rMerci de le renseigner dans le menu Identification societé."),
                    false, 0);
    return false;
}

void TFmain::dxBarLargeButton2Click()
{
    if (refuse_en_consultation())
        return;
    Button1Click();
    Formsoc = new TFormsoc(this);
    Formsoc->creation = false;
    Formsoc->exec();
    delete Formsoc;
    Formsoc = nullptr;
    controle_tiersclients();
    setWindowTitle(QStringLiteral("TALVANE ") + ExeInfo1.FileVersion + QStringLiteral(" - ") + DataModule1->nom_dossier);
    titrons(true);
}

void TFmain::dxBarLargeButton5Click()
{
    if (refuse_en_consultation())
        return;
    Button1Click();
    if (!regle_siret())
        return;
    // Each pass merges one batch from the drop folder, opens the batch window on it, then offers
    // to go on with the files left over.
    for (;;) {
        controle_siren();
        // Both counts restart at zero on each pass. With no drop folder set they stay 0 and 0, so
        // the batch window opens once and the loop ends without a question.
        int pages_ajoutees = 0;
        int pages_trouvees = 0;
        const QString depot = DataModule1->UniTable_societe->fieldByName(QStringLiteral("RENS_06")).asString().trimmed();
        if (!depot.isEmpty()) {
            nom_batch_a_traiter = fusion_batch_pdf(depot, QString(), pages_ajoutees, pages_trouvees);
            if (!nom_batch_a_traiter.isEmpty()) {
                TOKdialogtimer notice(this);
                notice.Label1->setText(texte_affiche(QStringLiteral("Traitement batch ")
                                                     + QFileInfo(nom_batch_a_traiter).fileName() + QStringLiteral("\r")
                                                     + QString::number(pages_ajoutees) + QStringLiteral(" sur ")
                                                     + QString::number(pages_trouvees) + QStringLiteral(" document(s)")));
                notice.Button2->hide();
                notice.Button1->setText(QStringLiteral("OK"));
                notice.exec();
            }
        }
        fmVURK_batch = new TfmVURK_batch(this);
        fmVURK_batch->Checkcompta->setChecked(true);
        fmVURK_batch->exec();
        // Cleared once the window has closed, so that a later opening does not find the name of a
        // batch already handled.
        nom_batch_a_traiter.clear();
        // The global pointer is emptied before the delete, so code that runs during destruction
        // finds null rather than a half-destroyed window.
        TfmVURK_batch* fenetre = fmVURK_batch;
        fmVURK_batch = nullptr;
        delete fenetre;
        // With 3 files merged out of 10 found, the question offers the remaining 7, and accepting
        // it starts another pass. Any other way of closing the question ends the loop.
        if (pages_ajoutees >= pages_trouvees)
            break;
        TOKdialogtimer question(this);
        question.Label1->setText(QStringLiteral("Voulez vous importer les ")
                                 + QString::number(pages_trouvees - pages_ajoutees)
                                 + QStringLiteral(" fichiers à fusionner"));
        if (question.exec() != QDialog::Accepted)
            break;
    }
}

// "Export comptable": the accounting review window, modal, freed when it
// closes. It opens the OCR batch window on a page through the hook below.
void TFmain::dxBarLargeButton9Click()
{
    if (refuse_en_consultation())
        return;
    Button1Click();
    // The hooks are static members, set before the review window is built, and they outlast this
    // call. This one captures the main window, so it may only be called while that window exists.
    TFexport_comptable::vide_batch_a_traiter = [this] { nom_batch_a_traiter.clear(); };
    TFexport_comptable::ouvre_batch_ocr = [](QWidget* parent, int id_batch, int page_batch) {
        fmVURK_batch = new TfmVURK_batch(parent);
        // Batch and page must be set before exec(), which returns only when the window is closed.
        fmVURK_batch->vaaubatch = id_batch;
        fmVURK_batch->vapage = page_batch;
        fmVURK_batch->Checkcompta->setChecked(true);
        fmVURK_batch->exec();
        TfmVURK_batch* fenetre = fmVURK_batch;
        fmVURK_batch = nullptr;
        delete fenetre;
    };
    TFexport_comptable::choisit_periode = choisit_periode_export;
    Fexport_comptable = new TFexport_comptable(this);
    Fexport_comptable->exec();
    TFexport_comptable* fenetre = Fexport_comptable;
    Fexport_comptable = nullptr;
    delete fenetre;
}

void TFmain::dxBarButton11Click()
{
    if (refuse_en_consultation())
        return;
    if (!question_oui_non(QStringLiteral("Voulez vous effacer tout le plan comptable?")))
        return;
    if (!question_oui_non(QStringLiteral("Opération irréversible\rConfirmez l'effacement de tout le plan comptable?")))
        return;
    // Reached only after two separate confirmations; a refusal at either one leaves the chart
    // untouched.
    if (!DataModule1->UniQuerydeleteplan->exec()) {
        affiche_message(QStringLiteral("Effacement plan comptable impossible.\r") + DataModule1->UniQuerydeleteplan->lastError(),
                        true, 0);
        return;
    }
    affiche_message(QStringLiteral("Effacement plan comptable etrminé"), false, 0);
}
