// Export of the page images of the current batch: one PDF per page made from
// its stored preview, in a folder the user chooses, then the pages of each
// multi-page document merged into the file of the page that carries the
// link. Files are named prefix + batch on 6 digits + page on 5 digits.
#include "fmocr_commun.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryFile>

#include "Udatamodule1.h"
#include "fichiers_programme.h"
#include "Updf.h"
#include "Utools.h"
#include "dataset.h"

namespace {

QString texte_societe(const char* colonne)
{
    if (!DataModule1 || !DataModule1->UniTable_societe || !DataModule1->UniTable_societe->active())
        return QString();
    return DataModule1->UniTable_societe->fieldByName(QString::fromLatin1(colonne)).asString();
}

// A file can be made in the folder (it exists and takes a new file).
bool dossier_inscriptible(const QString& dossier)
{
    if (!QFileInfo(dossier).isDir())
        return false;
    QTemporaryFile essai(QDir(dossier).filePath(QStringLiteral(".talvane_XXXXXX")));
    return essai.open();
}

struct page_export
{
    int Page_BATCH = 0;
    int Page_document = 0;
    bool apercu = false;  // the page has a preview
};

}  // namespace

QString fenetre_ocr::choix_dossier_export(const QString& titre, const QString& depart)
{
    QFileDialog FolderDialog1(this, titre, depart);
    FolderDialog1.setObjectName(QStringLiteral("FolderDialog1"));
    FolderDialog1.setOption(QFileDialog::DontUseNativeDialog, true);
    FolderDialog1.setOption(QFileDialog::ShowDirsOnly, true);
    FolderDialog1.setFileMode(QFileDialog::Directory);
    FolderDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    if (QScreen* ecran = QGuiApplication::primaryScreen()) {
        QRect g = FolderDialog1.frameGeometry();
        g.moveCenter(ecran->availableGeometry().center());
        FolderDialog1.move(g.topLeft());
    }
    if (FolderDialog1.exec() != QDialog::Accepted || FolderDialog1.selectedFiles().isEmpty())
        return QString();
    return FolderDialog1.selectedFiles().constFirst();
}

void fenetre_ocr::SpeedButton3Click()
{
    if (en_traitement || travail_en_cours())
        return;
    affiche_liste_totale();
    if (!UniTablebatch || !UniTablebatch->active() || UniTablebatch->isEmpty())
        return;
    const int id = UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
    const QString ids = QString::number(id);

    QString dossier = choix_dossier_export(QStringLiteral("Export batch ") + ids + QStringLiteral(" en format PDF"),
                                           texte_societe("RENS_04"));
    if (dossier.isEmpty())
        return;
    if (const QString refus = refus_fichier_programme(dossier); !refus.isEmpty()) {
        avis(refus);
        return;
    }
    dossier = QDir::fromNativeSeparators(dossier);
    if (!dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    // A folder that takes no file is refused before anything is written.
    if (!dossier_inscriptible(dossier)) {
        avis(QStringLiteral("Export batch ") + ids + QStringLiteral(" en format PDF impossible\r") + dossier +
             QStringLiteral("\rDossier inaccessible en écriture"));
        return;
    }
    const QString prefixe = coupe_texte(texte_societe("RENS_16").trimmed(), 2);

    travail job(*this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grillepage->setUpdatesEnabled(false);
    const QVariant page_courante = UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()
                                       ? UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).value()
                                       : QVariant();

    // The batch's pages in page order; each preview is read on its own, so
    // that the previews of the whole batch are never held at once.
    QSqlDatabase db = QSqlDatabase::database(UniTablebatch->connectionName(), false);
    QVector<page_export> pages;
    QString erreur;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT Page_BATCH, Page_document, CASE WHEN Document IS NULL THEN 0 ELSE 1 END "
                                 "FROM Batch_numerisation_page WHERE ID_BATCH = ? ORDER BY Page_BATCH"));
        q.addBindValue(id);
        if (q.exec()) {
            while (q.next())
                pages.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt() != 0});
        } else {
            erreur = q.lastError().text();
        }
    }
    int manquees = 0;
    QString premiere_raison;
    QSet<int> non_ecrites;  // pages whose file could not be written
    for (const page_export& p : std::as_const(pages)) {
        if (!p.apercu)
            continue;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT Document FROM Batch_numerisation_page WHERE ID_BATCH = ? AND Page_BATCH = ?"));
        q.addBindValue(id);
        q.addBindValue(p.Page_BATCH);
        if (!q.exec() || !q.next()) {
            erreur = q.lastError().text();
            ++manquees;
            non_ecrites.insert(p.Page_BATCH);
            continue;
        }
        const QByteArray jpeg = q.value(0).toByteArray();
        q.finish();
        const QString pdf = fichier_page_pdf(dossier, prefixe, id, p.Page_BATCH);
        // One message at the end: the count and the first reason.
        QString raison;
        const QString fait = image_en_pdf_sans_message(jpeg, pdf.chopped(4) + QStringLiteral(".jpg"), raison);
        if (fait != pdf || !QFileInfo(pdf).isFile()) {
            ++manquees;
            non_ecrites.insert(p.Page_BATCH);
            if (premiere_raison.isEmpty())
                premiere_raison = raison;
        }
    }
    // The pages of a document go into the file of the page that carries the
    // link; the other pages keep their own files. A document is whole when
    // every page of it that has a preview was written and merged; the others
    // are named in the end message with their reason.
    QStringList documents_incomplets;
    for (const page_export& p : std::as_const(pages)) {
        if (!p.apercu || qAbs(p.Page_document) <= 1)
            continue;
        const int premiere = p.Page_document > 0 ? p.Page_BATCH - p.Page_document : p.Page_BATCH;
        const int derniere = p.Page_document > 0 ? p.Page_BATCH : p.Page_BATCH - p.Page_document;
        QStringList absentes;
        for (int n = premiere; n <= derniere; ++n)
            if (non_ecrites.contains(n))
                absentes << QString::number(n);
        QString raison;
        fusion_pages_pdf(p.Page_document, id, p.Page_BATCH, dossier, prefixe, &raison);
        const QString nom = QFileInfo(fichier_page_pdf(dossier, prefixe, id, p.Page_BATCH)).fileName();
        if (!raison.isEmpty())
            documents_incomplets << nom + QStringLiteral(" : fusion impossible, ") + raison;
        else if (!absentes.isEmpty())
            documents_incomplets << nom + QStringLiteral(" : page(s) ") + absentes.join(QStringLiteral(", ")) +
                                        QStringLiteral(" non écrite(s)");
    }

    if (page_courante.isValid())
        UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), page_courante);
    grillepage->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();

    if (!erreur.isEmpty() && DataModule1)
        DataModule1->ecriteverreur(QStringLiteral("Export batch ") + ids + QStringLiteral(" en format PDF : ") + erreur);
    const bool entier = manquees == 0 && documents_incomplets.isEmpty();
    QString fin = QStringLiteral("Export batch ") + ids +
                  (entier ? QStringLiteral(" en format PDF terminé ") : QStringLiteral(" en format PDF incomplet ")) +
                  QStringLiteral("\r") + dossier;
    if (manquees > 0)
        fin += QStringLiteral("\r") + QString::number(manquees) + QStringLiteral(" page(s) non exportée(s)")
               + (premiere_raison.isEmpty() ? QString() : u'\r' + premiere_raison);
    if (!documents_incomplets.isEmpty())
        fin += QStringLiteral("\r") + QString::number(documents_incomplets.size()) +
               QStringLiteral(" document(s) de plusieurs pages incomplet(s) :\r") +
               documents_incomplets.join(QStringLiteral("\r"));
    if (!entier && DataModule1)
        DataModule1->ecriteverreur(QString(fin).replace(u'\r', u' '));
    avis(fin);
}
