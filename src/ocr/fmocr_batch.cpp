/*
 * Builds the batch window on the shared fenetre_ocr and starts its work at the first showing. The
 * caller sets vaaubatch and vapage between construction and showing: 0 starts timerlance, another
 * value opens the database and starts Timercherche.
 */
#include "fmocr_batch.h"
#include "largeurs.h"

#include <QCheckBox>
#include <QFrame>
#include <QTimer>

#include "UOKmessage.h"
#include "dataset.h"

TfmVURK_batch* fmVURK_batch = nullptr;

politique_ocr TfmVURK_batch::politique_batch()
{
    return politique_ocr{};
}

TfmVURK_batch::TfmVURK_batch(QWidget* parent)
    : fenetre_ocr(politique_batch(), QStringLiteral("fmVURK_batch"), parent)
{
    fmVURK_batch = this;
    Timercherche = new QTimer(this);
    Timercherche->setObjectName(QStringLiteral("Timercherche"));
    Timercherche->setInterval(300);
    Timercherche->setSingleShot(true);
    connect(Timercherche, &QTimer::timeout, this, &TfmVURK_batch::TimerchercheTimer);
    // Design state of the options.
    Checktiff->setChecked(false);
    Checkcompta->setChecked(true);
    Checkcompta->hide();
    Paneloptionpro->show();
    vaaubatch = 0;
    vapage = 0;
    FormCreate();
    // The commands show their whole caption.
    boutons_a_leur_legende(this);
}

TfmVURK_batch::~TfmVURK_batch()
{
    if (fmVURK_batch == this)
        fmVURK_batch = nullptr;
}

void TfmVURK_batch::showEvent(QShowEvent* event)
{
    fenetre_ocr::showEvent(event);
    // A window can be shown again after being hidden; lance_ keeps that from launching a second
    // run.
    if (!okinit || lance_)
        return;
    lance_ = true;
    // The launch: a document to process, or a batch and page to show.
    if (vaaubatch == 0) {
        timerlance->start();
    } else if (ouvrir_batch()) {
        Timercherche->start();
    } else {
        affiche_message(QStringLiteral("Erreur pendant l'ouverture de la base de données"), true, 0);
        // The close is posted to the event loop, since the window is still inside its own show
        // event here.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}
