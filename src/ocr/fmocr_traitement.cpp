// Batch and page processing of both OCR windows: a loaded document becomes a
// batch row, and each page without a page row gets one with its geometry and
// preview, its ruling lines, its recognition, storage and field extraction,
// and, on the PRO edition, a second NSOCR pass when its fields look wrong.
#include "fmocr_commun.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImageWriter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWidget>

#include <functional>

#include <csignal>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "dataset.h"
#include "fmWaitU.h"
#include "lecteur_pages.h"
#include "lecture_anticipee.h"
#include "memtable.h"
#include "ocr_hote.h"
#include "prevision_passage.h"
#include "transaction_dossier.h"

namespace {

// A first pass starts the page's extracted fields afresh.
const char* const champs_resultat[] = {"Nom_fournisseur",   "REF_fournisseur",   "REF_document",
                                       "Date_document",     "Total_HT",          "Total_TVA",
                                       "Total_accessoire1", "Total_accessoire2", "Total_accessoire3",
                                       "Total_TTC"};
const char* const champs_comptes[] = {"CPTE_TTC", "CPTE_HT", "CPTE_AC1", "CPTE_AC2"};

// The test switch of the second pass, so that a test sees what a crash in
// the middle of a page leaves: TALVANE_TEST_ARRET_DEUXIEME=k kills the
// process once the k-th second pass of the run is stored, before its page
// is written whole.
void arret_d_essai_deuxieme_passage()
{
    static const int arret = qEnvironmentVariableIntValue("TALVANE_TEST_ARRET_DEUXIEME");
    static int passages = 0;
    if (arret > 0 && ++passages == arret)
        ::raise(SIGKILL);
}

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
    QVector<int> a_lire;
    for (int p = 1; p <= n; ++p)
        if (!UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), p))
            a_lire << p;
    // While a page is stored and analysed, other engine instances recognise
    // the following ones; the pages are still stored one after the other.
    std::unique_ptr<source_pages> lecteur = cree_lecteur(a_lire, n);
    struct lecteur_de_la_boucle
    {
        fenetre_ocr& f;
        lecteur_de_la_boucle(fenetre_ocr& fenetre, source_pages* l, int pages) : f(fenetre)
        {
            f.lecteur_en_cours_ = l;
            f.pages_en_cours_ = pages;
        }
        ~lecteur_de_la_boucle() { f.lecteur_en_cours_ = nullptr; }
    } boucle(*this, lecteur.get(), n);
    int traitees = 0;
    for (int p : a_lire) {
        std::unique_ptr<page_lue> lue;
        QElapsedTimer attente;
        if (temps_pages_actifs())
            attente.start();
        if (lecteur)
            lue = attends_page(*lecteur, p, n);
        attente_page_ = secondes_depuis(attente);
        if (traitementocr_page(p, lue.get())) {
            ++traitees;
            if (politique.tache_de_fond && UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), p) &&
                !UniTablebatch_page->fieldByName(QStringLiteral("Erreur_saisie")).asString().isEmpty())
                ++hote().TFnombre_erreur();
        }
        if (lecteur) {
            lecteur->libere(p);
            // A second pass changes the settings the next pages are read with.
            const reglages_lecture r = reglages_courants();
            if (!lecteur->meme_lecture(r))
                lecteur->reprend_apres(p, r);
        }
        if (traitement_annule) {
            // The pages read ahead are dropped: a later run reads them.
            lecteur_en_cours_ = nullptr;
            lecteur.reset();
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

    marque_fin_pages();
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

std::unique_ptr<source_pages> fenetre_ocr::cree_lecteur(const QVector<int>& a_lire, int n)
{
    if (!NSOCR || !(moteur_ocr == 0 || moteur_ocr == 1) || !IsImgLoaded())
        return nullptr;
    // The scan-folder task read this document ahead.
    if (politique.tache_de_fond)
        if (lecture_anticipee* avance = lecture_anticipee::courante())
            if (std::unique_ptr<source_pages> lues = avance->pages(opFile.FileName, reglages_courants())) {
                // The pages the batch already holds are not waited for:
                // let go, they leave their engines to the others.
                for (int p = 1; p <= n; ++p)
                    if (!a_lire.contains(p))
                        lues->libere(p);
                return lues;
            }
    const int moteurs = reconnaissances_simultanees();
    // Pages refused by the rendering are not recognised.
    QVector<int> pages;
    for (int p : a_lire)
        if (!pages_non_rendues.contains(p))
            pages << p;
    if (moteurs < 2 || pages.size() < 2)
        return nullptr;
    return std::make_unique<lecteur_pages>(*NSOCR, OCR4.get(), reglages_courants(), moteurs, pages,
                                           limite_reconnaissance, contexte_prevision_courant());
}

namespace {

// The wait dialog, with its "Annuler", until `prete` holds.
void attend_lecture(int xpage, int pages, const std::function<bool()>& prete, const std::function<int()>& progression)
{
    if (prete())
        return;
    if (!fmWait)
        fmWait = new TfmWait();
    TfmWait* f = fmWait;
    f->setWindowTitle(QStringLiteral("Chargment page n° ") + QString::number(xpage) + QStringLiteral(" sur ") +
                      QString::number(pages));
    f->ypage = xpage;
    f->termine_externe = prete;
    f->progression_externe = progression;
    f->exec();
    f->termine_externe = nullptr;
    f->progression_externe = nullptr;
    while (!prete()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
}

}  // namespace

std::unique_ptr<page_lue> fenetre_ocr::attends_relecture(source_pages& lecteur, int xpage, int pages)
{
    attend_lecture(xpage, pages, [&lecteur, xpage] { return lecteur.relue(xpage); }, [] { return 0; });
    return lecteur.prend_relue(xpage);
}

std::unique_ptr<page_lue> fenetre_ocr::attends_page(source_pages& lecteur, int xpage, int pages)
{
    if (!lecteur.prevue(xpage))
        return nullptr;
    // The wait dialog, with its "Annuler", while the page is read.
    attend_lecture(xpage, pages, [&lecteur, xpage] { return lecteur.prete(xpage); },
                   [&lecteur, xpage] { return lecteur.progression(xpage); });
    return lecteur.prend(xpage);
}

bool fenetre_ocr::traitementocr_page(int xpage, const page_lue* lue)
{
    texte_total_du_scan.clear();
    // The page's turn, measured for the benchmarks.
    temps_ = temps_page{};
    temps_.attente = attente_page_;
    attente_page_ = 0;
    temps_.batch = ID_batch_selection;
    temps_.page = xpage;
    struct mesure_tour
    {
        temps_page& t;
        QElapsedTimer tour;
        explicit mesure_tour(temps_page& tp) : t(tp)
        {
            if (temps_pages_actifs())
                tour.start();
        }
        ~mesure_tour()
        {
            t.total = secondes_depuis(tour);
            note_temps_page(t);
        }
    } mesure(temps_);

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
    if (lue) {
        // What the preparation of the page gave on its engine instance.
        temps_.moteurs = reconnaissances_simultanees();
        temps_.rendu += lue->t_rendu;
        temps_.seconde_prevue = lue->seconde_probable;
        for (const erreur_moteur& e : lue->erreurs_preparation)
            ShowError(e.fonction, e.code);
        if (lue->mesuree) {
            document.inclinaison = lue->inclinaison;
            document.resolution = lue->resolution;
            document.largeur_pix = lue->largeur;
            document.hauteur_pix = lue->hauteur;
        }
    } else {
        traitement_image_initial(xpage);
    }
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
    QElapsedTimer etape;
    if (temps_pages_actifs())
        etape.start();
    const bool reconnue = reconnait_page(lue);
    temps_.reconnaissance += lue ? lue->t_reconnaissance : secondes_depuis(etape);
    if (!reconnue) {
        cest_tres_degrade = false;
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Reconnaissance impossible, batch numéro ") +
                                       QString::number(ID_batch_selection) + QStringLiteral(" page ") +
                                       QString::number(xpage) + QStringLiteral(" : page non enregistrée"));
        return false;
    }

    if (temps_pages_actifs())
        etape.start();
    // The page's row, preview, ruling lines, characters and fields are
    // written as one: a run stopped in the middle leaves no page row
    // without its characters (a later run then reads the page again).
    transaction_dossier ecriture_page(TDataModule1::UNconnection_dossier);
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
    if (lue) {
        bmp = lue->apercu;
        Wimage = bmp;
        page->fieldByName(QStringLiteral("Document")).set(lue->apercu_jpeg);
    } else {
        bmp = QImage(apercu, QImage::Format_Grayscale8);
        bmp.fill(255);
        if (NSOCR)
            NSOCR->Img_DrawToDC(ImgObj, bmp, 0, 0, apercu.width(), apercu.height(), 0);
        Wimage = bmp;
        page->fieldByName(QStringLiteral("Document")).set(jpeg_apercu(bmp));
    }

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
        detecte_lignes_verticales(lue);
        document.resolution = resolution_analyse;
        // The characters read above are stored, then the fields extracted.
        stocke_elements();
        cest_tres_degrade = false;
        temps_.stockage += secondes_depuis(etape) - temps_.analyse;

        page->locate(cle, xpage);
        const bool avec_erreur = !page->fieldByName(QStringLiteral("Erreur_saisie")).asString().isEmpty() ||
                                 !page->fieldByName(QStringLiteral("Erreur_tva")).asString().isEmpty();
        const bool deuxieme = Checkpro && Checkpro->isChecked() && Check2passages && Check2passages->isChecked() &&
                              avec_erreur &&
                              page->fieldByName(QStringLiteral("option1")).asString() != QLatin1String("NO EXP") &&
                              page->fieldByName(QStringLiteral("autorise_compta")).asString() != QLatin1String("N");
        if (deuxieme) {
            QElapsedTimer passage;
            if (temps_pages_actifs())
                passage.start();
            const double analyse_premier = temps_.analyse;
            if (tableresultocr && tableresultocr->recordCount() < limite_deuxieme_passage) {
                Checkpro->setChecked(false);
                cest_le_deuxieme_passage = true;
                // The page read by another instance is read again by the
                // next free one while the others go on with the pages
                // after it; without one, on the window's own engine.
                std::unique_ptr<page_lue> relue;
                if (lue && lecteur_en_cours_ && lecteur_en_cours_->relit(xpage, reglages_courants())) {
                    QElapsedTimer attente;
                    if (temps_pages_actifs())
                        attente.start();
                    relue = attends_relecture(*lecteur_en_cours_, xpage, pages_en_cours_);
                    temps_.attente_deuxieme += secondes_depuis(attente);
                }
                // A failed second reading stores nothing: the first pass's
                // characters and fields stay.
                if (relue) {
                    temps_.relue_ailleurs = true;
                    travail garde(*this);
                    for (const erreur_moteur& e : relue->erreurs_preparation)
                        ShowError(e.fonction, e.code);
                    if (reconnait_page(relue.get()))
                        stocke_elements();
                    cest_tres_degrade = false;
                } else {
                    // Prepared on the window's own engine first.
                    if (lue)
                        traitement_image_initial(xpage);
                    traitement_ocr();
                }
                arret_d_essai_deuxieme_passage();
            }
            if (cbBlur)
                cbBlur->setChecked(false);
            cest_le_deuxieme_passage = false;
            Checkpro->setChecked(true);
            config_options();
            temps_.deuxieme += secondes_depuis(passage);
            temps_.analyse = analyse_premier;
        }
        // The page is written whole once its second pass is: a run stopped
        // before leaves no row of it, and the next run reads it again.
        if (ecriture_page.ouverte() && !ecriture_page.valide()) {
            if (DataModule1)
                DataModule1->ecriteverreur(QStringLiteral("Batch ") + QString::number(ID_batch_selection) +
                                           QStringLiteral(" page ") + QString::number(xpage) + QStringLiteral(" : ") +
                                           ecriture_page.erreur());
            page->refresh();
            return false;
        }
    }
    if (ecriture_page.ouverte())
        ecriture_page.valide();

    if (!en_calcul) {
        if (pbImg)
            pbImg->update();
        QCoreApplication::processEvents();
    }
    return true;
}
