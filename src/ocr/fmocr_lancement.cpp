// Launch of the batch window once it shows: either the document named by the
// main window is processed and the window closes, or the window stays open
// for review, on the most recent batch or on the batch and page it was asked
// to show.
#include "fmocr_batch.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

#include "dataset.h"
#include "UOKmessage.h"
#include "gridmodel.h"
#include "ocr_hote.h"

namespace {

const char* const erreur_ouverture = "Erreur pendant l'ouverture de la base de données";

}  // namespace

void fenetre_ocr::timerlanceTimer()
{
    if (timerlance)
        timerlance->stop();
}

void TfmVURK_batch::timerlanceTimer()
{
    timerlance->stop();
    if (!ouvrir_batch()) {
        affiche_message(QString::fromUtf8(erreur_ouverture), true, 0);
        close();
        return;
    }
    if (!UniTablebatch->isEmpty())
        UniTablebatch->last();
    const QString fichier = hote().nom_batch_a_traiter();
    // A document that cannot be loaded has had its own message; the window
    // then stays open for review.
    if (!fichier.isEmpty() && ouvrir_document(fichier)) {
        traitement_batch(false);
        en_traitement = false;
        UniTablebatch->refresh();
        close();
    }
}

void TfmVURK_batch::TimerchercheTimer()
{
    if (Timercherche)
        Timercherche->stop();
    if (vaaubatch <= 0) {
        int numero = vaaubatch;
        if (saisie_numero_batch && saisie_numero_batch(this, numero) && numero > 0) {
            message(QStringLiteral("Allez au batch n° ") + QString::number(numero));
            if (!UniTablebatch->locate(QStringLiteral("ID"), numero))
                message(QStringLiteral("Batch non trouvé."));
        }
    } else if (!UniTablebatch->locate(QStringLiteral("ID"), vaaubatch)) {
        message(QStringLiteral("Batch non trouvé."));
    } else if (vapage > 0) {
        grillepage->setFocus();
        if (UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), vapage)) {
            // The page alone is selected, as the focused row of the grid.
            const int ligne = UniTablebatch_page->recNo();
            int col = grillepage->currentIndex().column();
            if ((col < 0 || grillepage->isColumnHidden(col)) && DataSourcebatch_page)
                col = DataSourcebatch_page->columnOfField(QStringLiteral("Page_BATCH"));
            if (grillepage->model() && ligne >= 0) {
                const QModelIndex courant = grillepage->model()->index(ligne, qMax(0, col));
                grillepage->selectionModel()->setCurrentIndex(
                    courant, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
    }
    vaaubatch = 0;
    vapage = 0;
}
