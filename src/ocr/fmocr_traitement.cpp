// Batch and page processing of both OCR windows: a loaded document becomes a
// batch row, and each page without a page row gets one with its geometry and
// preview, its ruling lines, its recognition, storage and field extraction,
// and, on the PRO edition, a second NSOCR pass when its fields look wrong.
#include "fmocr_commun.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImageWriter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "dataset.h"
#include "fmWaitU.h"
#include "memtable.h"
#include "ocr_hote.h"

namespace {

// A first pass starts the page's extracted fields afresh.
const char* const champs_resultat[] = {"Nom_fournisseur",   "REF_fournisseur",   "REF_document",
                                       "Date_document",     "Total_HT",          "Total_TVA",
                                       "Total_accessoire1", "Total_accessoire2", "Total_accessoire3",
                                       "Total_TTC"};
const char* const champs_comptes[] = {"CPTE_TTC", "CPTE_HT", "CPTE_AC1", "CPTE_AC2"};

// Above this many characters a page is not recognised a second time.
constexpr int limite_deuxieme_passage = 7500;

// Removes the pages of batch `id` that were never exported, with their
// characters, ruling lines and body lines, all or nothing.
bool supprime_pages(int id, QString& erreur)
{
    QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (!db.isOpen()) {
        erreur = QStringLiteral("base non ouverte");
        return false;
    }
    if (!db.transaction()) {
        erreur = db.lastError().text();
        return false;
    }
    if (!supprime_pages_non_exportees(db, id, erreur)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        erreur = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

}  // namespace

QSize fenetre_ocr::taille_apercu(int largeur, int hauteur)
{
    return QSize(qRound(largeur / 3.0), qRound(hauteur / 3.0));
}

QByteArray fenetre_ocr::jpeg_apercu(const QImage& image)
{
    const QImage gris = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter ecrit(&tampon, "jpeg");
    ecrit.setQuality(50);
    if (!ecrit.write(gris))
        return QByteArray();
    return octets;
}

void fenetre_ocr::traitement_batch(bool xverbose)
{
    traitement_annule = false;
    cest_le_deuxieme_passage = false;

    auto echec_chargement = [this] {
        if (politique.tache_de_fond)
            politique_arret({QStringLiteral("Erreur de chargement du document\r") + lnom_fichier}, true,
                            QStringLiteral("Erreur de chargement du document \r\n") + lnom_fichier +
                                QStringLiteral("\r\n"));
        else
            affiche_message(QStringLiteral("Erreur de chargement du document\r") + lnom_fichier, true, 0);
    };

    if (!IsImgLoaded()) {
        echec_chargement();
        return;
    }

    travail job(*this);
    en_traitement = true;
    ID_batch_selection = initalise_batch(lnom_fichier);
    if (ID_batch_selection < 1) {
        en_traitement = false;
        echec_chargement();
        return;
    }

    if (nouveau_batch) {
        initialise_pages(true, Check2passages && Check2passages->isChecked() ? 1 : 0, xverbose);
    } else if (politique.tache_de_fond && !hote().completer_batch_fond()) {
        // The background window never touches a batch that already exists,
        // unless the task asks it to complete one.
        politique_arret({QStringLiteral("Batch déja importé\r\r") + lnom_fichier,
                         QStringLiteral("Enlevez ce fichier déja traité du repertoire de tache de fond"),
                         QStringLiteral("Pour le modifier allez dans le menu Traitement scan."),
                         QStringLiteral("Fin de tache de fond")},
                        false, QString());
    } else {
        initialise_pages(false, Check2passages && Check2passages->isChecked() ? 1 : 0, xverbose);
    }

    en_traitement = false;
    if (UniTablebatch_page->active())
        UniTablebatch_page->first();
    cest_le_deuxieme_passage = false;
}

// The batch of a file is found by a bound query on the indexed file name,
// the first one in ID order as a walk of the table would have found it; the
// table is then placed on that row by its key.
bool fenetre_ocr::recherche_batch(const QString& xcritere)
{
    if (!UniTablebatch->active())
        ouvrir_batch();
    if (!UniTablebatch->active())
        return false;
    QSqlDatabase db = QSqlDatabase::database(UniTablebatch->connectionName(), false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ID FROM Batch_numerisation WHERE Nom_fichier = ? ORDER BY ID LIMIT 1"));
    q.addBindValue(xcritere.isNull() ? QStringLiteral("") : xcritere);
    if (!q.exec()) {
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Batch ") + xcritere + QStringLiteral(" : ") +
                                       q.lastError().text());
        return false;
    }
    if (!q.next())
        return false;
    const QVariant id = q.value(0);
    q.finish();
    return UniTablebatch->locateKey({id});
}

int fenetre_ocr::initalise_batch(const QString& xcritere)
{
    int pages = NSOCR ? NSOCR->Img_GetPageCount(ImgObj) : 0;
    if (pages < 0 || nsocr_error(pages))
        pages = 0;
    nouveau_batch = false;
    if (recherche_batch(xcritere))
        return UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
    if (!UniTablebatch->active())
        return 0;

    if (!UniTablebatch->append())
        return 0;
    UniTablebatch->fieldByName(QStringLiteral("Nom_fichier")).set(xcritere);
    UniTablebatch->fieldByName(QStringLiteral("Nbre_pages_doc")).set(pages);
    if (!UniTablebatch->post()) {
        const QString erreur = UniTablebatch->lastError();
        UniTablebatch->cancel();
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Batch ") + xcritere + QStringLiteral(" : ") + erreur);
        return 0;
    }
    nouveau_batch = true;
    // Found again as stored (the post already left the table's cached rows).
    if (recherche_batch(xcritere))
        return UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
    return 0;
}

void fenetre_ocr::initialise_pages(bool xreset, int option_passage, bool xverbose)
{
    Q_UNUSED(option_passage);
    cest_le_deuxieme_passage = false;
    config_options();
    const int n = UniTablebatch->fieldByName(QStringLiteral("Nbre_pages_doc")).asInteger();
    const int id = UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();

    if (xreset) {
        QString erreur;
        if (!supprime_pages(id, erreur) && DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Batch ") + QString::number(id) + QStringLiteral(" : ") +
                                       erreur);
        UniTablebatch_page->refresh();
    }

    // The engine choice the run started with: a cancel gives it back.
    const bool moteur_pro = Checkpro && Checkpro->isChecked();
    int traitees = 0;
    for (int p = 1; p <= n; ++p) {
        if (UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), p))
            continue;
        if (traitementocr_page(p)) {
            ++traitees;
            if (politique.tache_de_fond && UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), p) &&
                !UniTablebatch_page->fieldByName(QStringLiteral("Erreur_saisie")).asString().isEmpty())
                ++hote().TFnombre_erreur();
        }
        if (traitement_annule) {
            traitement_annule = false;
            cest_le_deuxieme_passage = false;
            if (Checkpro)
                Checkpro->setChecked(moteur_pro);
            if (politique.tache_de_fond) {
                const QString ids = QString::number(id);
                const QString stoppe =
                    QStringLiteral("Traitement de fond batch n° ") + ids + QStringLiteral(" stoppée par l'opérateur");
                const QString incomplet = QStringLiteral("Batch non entierement traité");
                if (DataModule1) {
                    DataModule1->ecritev(stoppe);
                    DataModule1->ecritev(incomplet);
                }
                politique_arret({QStringLiteral("Traitement de fond batch n° ") + ids +
                                     QStringLiteral(" annulé par l'opérateur"),
                                 QStringLiteral("Fin de tache de fond")},
                                false, stoppe + QStringLiteral("\r\n") + incomplet + QStringLiteral("\r\n"));
            } else {
                message(QStringLiteral("Traitement batch annulé"));
            }
            return;
        }
    }

    if (traitees > 0 && !UniTablebatch->isEmpty()) {
        if (politique.tache_de_fond)
            avis(QStringLiteral("Importation batch  n° ") + QString::number(id) + QStringLiteral(" terminé ") +
                 QString::number(traitees) + QStringLiteral(" page(s) traitée(s)"));
        else if (xverbose)
            message(QStringLiteral("Importation batch terminé ") + QString::number(traitees) +
                    QStringLiteral(" page(s) traitée(s)"));
    }
    cest_le_deuxieme_passage = false;
}

bool fenetre_ocr::traitementocr_page(int xpage)
{
    texte_total_du_scan.clear();

    // The preparation sets the page size last; a size still unknown after it
    // means the page could not be selected or measured.
    document.largeur_pix = 0;
    document.hauteur_pix = 0;
    // A page that could not be rendered, or whose size no paper has, is a
    // failed page: its line in the error log and no row, the pages after it
    // are processed.
    auto page_refusee = [&](const QString& refus) {
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Page illisible, batch numéro ") +
                                       QString::number(ID_batch_selection) + QStringLiteral(" page ") +
                                       QString::number(xpage) + QStringLiteral(" : ") + refus +
                                       QStringLiteral(", page non enregistrée"));
        return false;
    };
    if (pages_non_rendues.contains(xpage))
        return page_refusee(pages_non_rendues.value(xpage));
    traitement_image_initial(xpage);
    if (document.largeur_pix <= 0 || document.hauteur_pix <= 0)
        return false;
    {
        const QString refus = refus_page(xpage, document.largeur_pix, document.hauteur_pix);
        if (!refus.isEmpty())
            return page_refusee(refus);
    }
    // The recognition starts the page analysis afresh; the page's own
    // geometry goes to its row.
    const rdoc geometrie = document;

    // The page is read before anything of it is written: a page whose
    // recognition fails keeps its row, its characters and its ruling lines
    // as they were, and a page that had no row still has none, so a later
    // run retries it.
    struct page_en_cours
    {
        int& page;
        page_en_cours(int& p, int valeur) : page(p) { page = valeur; }
        ~page_en_cours() { page = 0; }
    } en_cours(page_traitee_, xpage);
    if (!reconnait_page()) {
        cest_tres_degrade = false;
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Reconnaissance impossible, batch numéro ") +
                                       QString::number(ID_batch_selection) + QStringLiteral(" page ") +
                                       QString::number(xpage) + QStringLiteral(" : page non enregistrée"));
        return false;
    }

    Table* page = UniTablebatch_page;
    const QString cle = QStringLiteral("Page_BATCH");
    if (page->locate(cle, xpage)) {
        if (!page->edit())
            return false;
    } else {
        if (!page->append())
            return false;
        page->fieldByName(cle).set(xpage);
    }

    if (!cest_le_deuxieme_passage) {
        for (const char* c : champs_resultat)
            page->fieldByName(QString::fromLatin1(c)).clear();
        if (politique.efface_comptes)
            for (const char* c : champs_comptes)
                page->fieldByName(QString::fromLatin1(c)).clear();
    }

    page->fieldByName(QStringLiteral("Largeur_pixel")).set(geometrie.largeur_pix);
    page->fieldByName(QStringLiteral("Hauteur_pixel")).set(geometrie.hauteur_pix);
    page->fieldByName(QStringLiteral("Inclinaison")).set(geometrie.inclinaison);
    page->fieldByName(QStringLiteral("Resolution_PPP")).set(geometrie.resolution);
    page->fieldByName(QStringLiteral("option1")).set(QStringLiteral("FA"));

    // Preview: the page drawn at a third of its size, stored as grey JPEG.
    const QSize apercu = taille_apercu(geometrie.largeur_pix, geometrie.hauteur_pix);
    bmp = QImage(apercu, QImage::Format_Grayscale8);
    bmp.fill(255);
    if (NSOCR)
        NSOCR->Img_DrawToDC(ImgObj, bmp, 0, 0, apercu.width(), apercu.height(), 0);
    Wimage = bmp;
    page->fieldByName(QStringLiteral("Document")).set(jpeg_apercu(bmp));

    if (Checkcompta && !Checkcompta->isChecked())
        page->fieldByName(QStringLiteral("autorise_compta")).set(QStringLiteral("N"));

    if (!page->post()) {
        // Nothing is kept of a page whose row cannot be written: a later run
        // of the file retries it.
        const QString erreur = page->lastError();
        page->cancel();
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Batch ") + QString::number(ID_batch_selection) +
                                       QStringLiteral(" page ") + QString::number(xpage) + QStringLiteral(" : ") +
                                       erreur);
        return false;
    }
    page->refresh();
    if (pbImg)
        pbImg->update();

    if (page->locate(cle, xpage)) {
        // The ruling lines are measured at the page's resolution.
        const int resolution_analyse = document.resolution;
        document.resolution = geometrie.resolution;
        detecte_lignes_verticales();
        document.resolution = resolution_analyse;
        // The characters read above are stored, then the fields extracted.
        stocke_elements();
        cest_tres_degrade = false;

        page->locate(cle, xpage);
        const bool avec_erreur = !page->fieldByName(QStringLiteral("Erreur_saisie")).asString().isEmpty() ||
                                 !page->fieldByName(QStringLiteral("Erreur_tva")).asString().isEmpty();
        const bool deuxieme = Checkpro && Checkpro->isChecked() && Check2passages && Check2passages->isChecked() &&
                              avec_erreur &&
                              page->fieldByName(QStringLiteral("option1")).asString() != QLatin1String("NO EXP") &&
                              page->fieldByName(QStringLiteral("autorise_compta")).asString() != QLatin1String("N");
        if (deuxieme) {
            if (tableresultocr && tableresultocr->recordCount() < limite_deuxieme_passage) {
                Checkpro->setChecked(false);
                cest_le_deuxieme_passage = true;
                // A failed second reading stores nothing: the first pass's
                // characters and fields stay.
                traitement_ocr();
            }
            if (cbBlur)
                cbBlur->setChecked(false);
            cest_le_deuxieme_passage = false;
            Checkpro->setChecked(true);
            config_options();
        }
    }

    if (!en_calcul) {
        if (pbImg)
            pbImg->update();
        QCoreApplication::processEvents();
    }
    return true;
}
