// The background window's own launch and notices: one watched file per
// opening, processed without anybody to answer; the counters of the
// scan-folder task grow with each batch and page row it adds.
#include "fmocr_engine.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include "Udatamodule1.h"
#include "dataset.h"
#include "ocr_hote.h"
#include "temps_pages.h"

void TfmVURK_engine::avis(const QString& texte)
{
    if (AdvTaskDialog1)
        AdvTaskDialog1->Execute(texte);
}

void TfmVURK_engine::timerlanceTimer()
{
    timerlance->stop();
    QElapsedTimer etape;
    if (temps_pages_actifs())
        etape.start();
    auto note = [&etape](const char* nom) {
        note_temps_document(QString::fromLatin1(nom), 0, secondes_depuis(etape), 1);
        if (etape.isValid())
            etape.restart();
    };
    if (!ouvrir_batch()) {
        const QString texte = QStringLiteral("Erreur pendant l'ouverture de la base de données");
        politique_arret({texte}, true, texte + QStringLiteral("\r\n"));
        return;
    }
    // On the latest batch, found by its key: no count or walk of a table that
    // grows with the dossier.
    dernier_batch();
    note("ouverture_batch");
    const QString fichier = hote().nom_batch_a_traiter_fond();
    // A file that cannot be loaded has already started the close through
    // the stop policy.
    const bool ouvert = !fichier.isEmpty() && ouvrir_document(fichier);
    note("ouverture_document");
    if (ouvert) {
        traitement_batch(false);
        note("traitement_batch");
        en_traitement = false;
        // The batch row read again as stored.
        const QVariant id = UniTablebatch->active() && !UniTablebatch->isEmpty()
                                ? UniTablebatch->fieldByName(QStringLiteral("ID")).value()
                                : QVariant();
        if (id.isValid() && !id.isNull())
            UniTablebatch->locateKey({id});
        close();
        note("fermeture_fenetre");
    }
}

void TfmVURK_engine::dernier_batch()
{
    QSqlQuery q(QSqlDatabase::database(UniTablebatch->connectionName(), false));
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT MAX(ID) FROM Batch_numerisation")) && q.next() && !q.value(0).isNull()) {
        const QVariant id = q.value(0);
        q.finish();
        UniTablebatch->locateKey({id});
    }
}

// A batch or page row this window has just written for the first time: the
// background window counts it for the scan-folder task's summary.
void fenetre_ocr::compte_ajout(bool batch)
{
    if (!politique.tache_de_fond)
        return;
    if (batch)
        ++hote().TFnombre_batch();
    else
        ++hote().TFnombre_doc();
}
