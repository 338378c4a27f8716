// Document intake: find the file, choose what the engine reads (the PDF, the
// TIFF beside it, or a TIFF rendered now at 300 DPI), load it.
#include "fmocr_commun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <poppler-qt6.h>
#include <tiffio.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "Uokoption.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "ecriture_sure.h"
#include "ocr_hote.h"
#include "lecture_anticipee.h"
#include "pdf_repare.h"
#include "rendu_pages.h"

namespace {

const QString crlf = QStringLiteral("\r\n");

QString extension_majuscule(const QString& nom)
{
    const QString fichier = QFileInfo(nom).fileName();
    const int point = fichier.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : fichier.mid(point).toUpper();
}

// A TIFF beside its PDF is used when it is not older than the PDF.
bool tiff_a_jour(const QString& tiff, const QString& pdf)
{
    const QFileInfo t(tiff);
    if (!t.exists() || !t.isFile())
        return false;
    return t.lastModified() >= QFileInfo(pdf).lastModified();
}

void restaure_curseur()
{
    QApplication::restoreOverrideCursor();
}

}  // namespace

QString fenetre_ocr::refus_page(int xpage, int largeur, int hauteur) const
{
    const QString refus = pages_non_rendues.value(xpage);
    if (!refus.isEmpty())
        return refus;
    if (largeur < cote_min_page || hauteur < cote_min_page)
        return QStringLiteral("page de %1 x %2 pixels, trop petite pour être une page").arg(largeur).arg(hauteur);
    if (largeur > cote_max_page || hauteur > cote_max_page)
        return QStringLiteral("page de %1 x %2 mm, plus de 1,5 m de côté")
            .arg(qRound(largeur * 25.4 / 300))
            .arg(qRound(hauteur * 25.4 / 300));
    return QString();
}

namespace {

using namespace rendu_tiff;

// The pages drawn by `moteurs` threads, each into a one-page TIFF of the
// folder `dossier`, and gathered in page order into `t`; a thread is at most
// a few pages ahead of the gathering. Empty on success, else why not.
QString rend_pages_paralleles(const QString& pdf, int pages, int moteurs, TIFF* t, const QString& dossier,
                              QMap<int, QString>* refusees)
{
    struct page_rendue
    {
        bool faite = false;
        QString refus;    // "!" + reason: the page cannot be read at all
        QString fichier;
    };
    std::vector<page_rendue> rendues(static_cast<size_t>(pages));
    std::mutex verrou;
    std::condition_variable change;
    int ecrites = 0;
    bool arret = false;
    const int avance = 2 * moteurs;
    std::vector<std::thread> fils;
    for (int k = 0; k < moteurs; ++k)
        fils.emplace_back([&, k] {
            std::unique_ptr<Poppler::Document> doc = ouvre_pdf(pdf);
            for (int i = k; i < pages; i += moteurs) {
                {
                    std::unique_lock<std::mutex> garde(verrou);
                    change.wait(garde, [&] { return arret || i < ecrites + avance; });
                    if (arret)
                        return;
                }
                page_rendue r;
                QImage image;
                r.refus = doc ? rend_page(*doc, i, image) : QStringLiteral("!document PDF illisible");
                if (r.refus.isEmpty()) {
                    r.fichier = dossier + QStringLiteral("/page_%1.tiff").arg(i);
                    TIFF* p = TIFFOpen(QFile::encodeName(r.fichier).constData(), "w");
                    const bool ok = p && ecrit_page_grise(p, image, i, pages);
                    if (p)
                        TIFFClose(p);
                    if (!ok)
                        r.refus = QStringLiteral("!écriture TIFF impossible (page %1)").arg(i + 1);
                }
                {
                    std::lock_guard<std::mutex> garde(verrou);
                    r.faite = true;
                    rendues[static_cast<size_t>(i)] = std::move(r);
                }
                change.notify_all();
            }
        });
    QString erreur;
    for (int i = 0; i < pages && erreur.isEmpty(); ++i) {
        page_rendue r;
        {
            std::unique_lock<std::mutex> garde(verrou);
            change.wait(garde, [&] { return rendues[static_cast<size_t>(i)].faite; });
            r = rendues[static_cast<size_t>(i)];
        }
        if (r.refus.startsWith(QLatin1Char('!'))) {
            erreur = r.refus.mid(1);
            if (!erreur.contains(QStringLiteral("(page")))
                erreur = QStringLiteral("page %1 illisible").arg(i + 1);
        } else if (!r.refus.isEmpty()) {
            if (!refusees)
                erreur = QStringLiteral("page %1 : ").arg(i + 1) + r.refus;
            else {
                refusees->insert(i + 1, r.refus);
                if (!ecrit_page_vide(t, i, pages))
                    erreur = QStringLiteral("écriture TIFF impossible (page %1)").arg(i + 1);
            }
        } else if (!copie_page_tiff(r.fichier, t)) {
            erreur = QStringLiteral("écriture TIFF impossible (page %1)").arg(i + 1);
        }
        if (!r.fichier.isEmpty())
            QFile::remove(r.fichier);
        {
            std::lock_guard<std::mutex> garde(verrou);
            ++ecrites;
            if (!erreur.isEmpty())
                arret = true;
        }
        change.notify_all();
    }
    {
        std::lock_guard<std::mutex> garde(verrou);
        arret = true;
    }
    change.notify_all();
    for (std::thread& f : fils)
        f.join();
    return erreur;
}

// The repaired copy of `pdf` in a temporary folder only this user reads
// (`dossier`), named `source`. False with the reason when it cannot be made.
bool repare_pour_le_rendu(const QString& pdf, QString& source, std::unique_ptr<QTemporaryDir>& dossier,
                          QString& erreur)
{
    dossier = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/talvane_repare_XXXXXX"));
    if (!dossier->isValid()) {
        erreur = QStringLiteral("dossier temporaire impossible : ") + dossier->errorString();
        return false;
    }
    QFile::setPermissions(dossier->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString copie = dossier->filePath(QStringLiteral("document.pdf"));
    const QString raison = ecrit_pdf_repare(pdf, copie);
    if (!raison.isEmpty()) {
        erreur = raison;
        return false;
    }
    source = copie;
    return true;
}

// The document as poppler takes it, or why not. A document poppler cannot
// open, or whose pages it counts otherwise than the repairing reading of
// qpdf (a page tree that miscounts its pages), is drawn from a copy that
// qpdf repaired, written in a folder of this user only; `dossier` keeps it
// for the render.
std::unique_ptr<Poppler::Document> ouvre_pdf_repare(const QString& pdf, QString& source,
                                                    std::unique_ptr<QTemporaryDir>& dossier, QString& erreur)
{
    source = pdf;
    std::unique_ptr<Poppler::Document> doc = ouvre_pdf(pdf);
    if (doc && doc->isLocked())
        return doc;
    const lecture_pdf lecture = lit_pdf_repare(pdf);
    if (doc && (lecture.pages < 0 || doc->numPages() == lecture.pages))
        return doc;
    if (lecture.pages < 1) {
        erreur = lecture.raison.isEmpty() ? QStringLiteral("document PDF illisible") : lecture.raison;
        return nullptr;
    }
    if (!repare_pour_le_rendu(pdf, source, dossier, erreur))
        return nullptr;
    doc = ouvre_pdf(source);
    if (!doc)
        erreur = QStringLiteral("document PDF illisible, même après réparation");
    return doc;
}

}  // namespace

QString fenetre_ocr::rendu_pdf_tiff(const QString& pdf, const QString& tiff, QMap<int, QString>* refusees)
{
    if (refusees)
        refusees->clear();
    QString source;
    std::unique_ptr<QTemporaryDir> dossier_repare;
    QString erreur_ouverture;
    std::unique_ptr<Poppler::Document> doc = ouvre_pdf_repare(pdf, source, dossier_repare, erreur_ouverture);
    if (!doc)
        return erreur_ouverture.isEmpty() ? QStringLiteral("document PDF illisible") : erreur_ouverture;
    if (doc->isLocked())
        return QStringLiteral("document PDF protégé");
    const int pages = doc->numPages();
    if (pages < 1)
        return QStringLiteral("document PDF sans page");

    // Written beside the target, then renamed over it: a failed render never
    // leaves a partial TIFF under the name the intake looks for.
    QTemporaryFile temporaire(QFileInfo(tiff).absolutePath() + QStringLiteral("/.talvane_XXXXXX.tiff"));
    temporaire.setAutoRemove(true);
    if (!temporaire.open())
        return QStringLiteral("fichier temporaire impossible : ") + temporaire.errorString();
    const QString chemin_temporaire = temporaire.fileName();
    temporaire.close();

    QString erreur;
    // A page poppler cannot give from the document as it stands is drawn
    // again, with every page, from the repaired copy.
    for (int essai = 0; essai < 2; ++essai) {
        if (refusees)
            refusees->clear();
        TIFF* t = TIFFOpen(QFile::encodeName(chemin_temporaire).constData(), "w");
        if (!t)
            return QStringLiteral("écriture TIFF impossible");
        erreur.clear();
        bool page_illisible = false;
        // The pages are drawn by as many threads as pages are recognised at once.
        const int moteurs = qMin(reconnaissances_simultanees(), pages);
        QTemporaryDir dossier_pages(QDir::tempPath() + QStringLiteral("/talvane_rendu_XXXXXX"));
        if (moteurs > 1 && dossier_pages.isValid()) {
            erreur = rend_pages_paralleles(source, pages, moteurs, t, dossier_pages.path(), refusees);
            page_illisible = erreur.endsWith(QLatin1String(" illisible"));
        } else {
            for (int i = 0; i < pages && erreur.isEmpty(); ++i) {
                QImage image;
                const QString refus = rend_page(*doc, i, image);
                if (refus.startsWith(QLatin1Char('!'))) {
                    erreur = QStringLiteral("page %1 illisible").arg(i + 1);
                    page_illisible = true;
                } else if (!refus.isEmpty()) {
                    if (!refusees) {
                        erreur = QStringLiteral("page %1 : ").arg(i + 1) + refus;
                        break;
                    }
                    refusees->insert(i + 1, refus);
                    if (!ecrit_page_vide(t, i, pages))
                        erreur = QStringLiteral("écriture TIFF impossible (page %1)").arg(i + 1);
                } else if (!ecrit_page_grise(t, image, i, pages)) {
                    erreur = QStringLiteral("écriture TIFF impossible (page %1)").arg(i + 1);
                }
            }
        }
        TIFFClose(t);
        if (!page_illisible || dossier_repare)
            break;
        QString raison;
        if (!repare_pour_le_rendu(pdf, source, dossier_repare, raison))
            break;
        std::unique_ptr<Poppler::Document> repare = ouvre_pdf(source);
        if (!repare || repare->numPages() != pages)
            break;
        doc = std::move(repare);
    }
    if (!erreur.isEmpty())
        return erreur;
    // Every page on the disk before the TIFF takes its name.
    if (const issue_ecriture e = synchronise_fichier(chemin_temporaire); !e.ecrit)
        return QStringLiteral("écriture TIFF impossible : ") + e.erreur;
    // The temporary file was created for its owner only; the page images
    // are read by every workstation of a shared installation, as the other
    // files the program writes.
    QFile::setPermissions(chemin_temporaire, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // rename(2) replaces the target in one step.
    if (std::rename(QFile::encodeName(chemin_temporaire).constData(), QFile::encodeName(tiff).constData()) != 0)
        return QStringLiteral("renommage du fichier TIFF impossible");
    temporaire.setAutoRemove(false);
    return QString();
}

QString fenetre_ocr::prepare_fichier_image(const QString& name)
{
    // 1.
    if (extension_majuscule(name) != QLatin1String(".PDF"))
        return name;
    // 2. A TIFF of the same name beside it.
    const QString base = name.left(name.length() - 4);
    if (tiff_a_jour(base + QStringLiteral(".tiff"), name))
        return base + QStringLiteral(".tiff");
    if (tiff_a_jour(base + QStringLiteral(".tif"), name))
        return base + QStringLiteral(".tif");
    // 3. Too large: the engine reads the PDF itself.
    if (taille_fichier(name) > politique.limite_conversion)
        return name;
    // 4.
    if (jai_fait_un_rescan || !Checktiff->isChecked())
        return name;
    // 5. Conversion.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Panelconvert->show();
    QCoreApplication::processEvents();
    const QString tiff = base + QStringLiteral(".tiff");
    QElapsedTimer rendu;
    if (temps_pages_actifs())
        rendu.start();
    // The scan-folder task draws its documents on engines of their own,
    // the pages recognised as soon as they are drawn.
    if (politique.tache_de_fond && NSOCR)
        if (lecture_anticipee* avance = lecture_anticipee::courante()) {
            arme_lecture_anticipee();
            if (avance->fournit_tiff(name, tiff, pages_non_rendues)) {
                note_temps_document(QStringLiteral("conversion"), 0, secondes_depuis(rendu), 1);
                restaure_curseur();
                Panelconvert->hide();
                return tiff;
            }
            pages_non_rendues.clear();
        }
    const QString erreur = rendu_pdf_tiff(name, tiff, &pages_non_rendues);
    note_temps_document(QStringLiteral("conversion"), 0, secondes_depuis(rendu), 1);
    restaure_curseur();
    Panelconvert->hide();
    if (erreur.isEmpty())
        return tiff;
    pages_non_rendues.clear();
    QFile::remove(tiff);
    if (DataModule1)
        DataModule1->ecriteverreur(QStringLiteral("Conversion TIFF de ") + name + QStringLiteral(" : ") + erreur);
    if (politique.tache_de_fond) {
        // The file named is the one being converted.
        const QString nom = DataModule1 ? DataModule1->nom_scan(name) : name;
        politique_arret({QStringLiteral("Conversion impossible TIFF, mémoire insuffisante\r") + nom}, true,
                        QStringLiteral("Conversion impossible TIFF, mémoire insuffisante") + crlf + nom + crlf);
    } else {
        message(QStringLiteral("Conversion impossible mémoire insuffisante"));
    }
    return name;
}

void fenetre_ocr::arme_lecture_anticipee()
{
    if (!politique.tache_de_fond || !NSOCR)
        return;
    if (lecture_anticipee* avance = lecture_anticipee::courante())
        if (!avance->armee())
            avance->arme(*NSOCR, OCR4.get(), reglages_courants(), limite_reconnaissance,
                         contexte_prevision_courant());
}

bool fenetre_ocr::ouvrir_document(const QString& xfile)
{
    if (!okinit || !NSOCR)
        return false;
    travail garde(*this);
    const bool fond = politique.tache_de_fond;

    if (!xfile.isEmpty()) {
        // 1. Relative to the company's scan folder, else as given.
        QString chemin = DataModule1 ? DataModule1->chemin_scan() : QStringLiteral("/");
        if (!chemin.endsWith(QLatin1Char('/')) && !chemin.endsWith(QLatin1Char('\\')))
            chemin += QLatin1Char('/');
        chemin = QDir::cleanPath(chemin + xfile);
        if (!QFileInfo(chemin).isFile())
            chemin = xfile;
        if (!QFileInfo(chemin).isFile()) {
            const QString texte = QStringLiteral("Batch ") + xfile + QStringLiteral(" inexistant!");
            if (fond)
                politique_arret({texte}, true, texte + crlf);
            else
                message(texte);
            return false;
        }
        opFile.FileName = chemin;
    } else {
        // 2. The user chooses.
        if (fond)
            return false;
        opFile.InitialDir = xinitialdir;
        if (!opFile.Execute(this))
            return false;
        // A name the file system cannot hold in its own encoding is renamed
        // to the form it can.
        const QString forme = QFile::decodeName(QFile::encodeName(opFile.FileName));
        if (forme != opFile.FileName) {
            QFile::rename(opFile.FileName, forme);
            opFile.FileName = forme;
        }
    }

    // 3. At most two rounds: the second renders a PDF the engine could not read.
    for (int tour = 1; tour <= 2; ++tour) {
        pages_non_rendues.clear();
        const QString image = prepare_fichier_image(opFile.FileName);
        if (image != opFile.FileName)
            opFile.FileName = image;
        config_options();
        ID_batch_selection = 0;
        lnom_fichier = DataModule1 ? DataModule1->nom_scan(image) : image;
        setWindowTitle(QStringLiteral("TALVANE ") + edition() + QLatin1Char(' ') + hote().version_fichier() +
                       QStringLiteral(" - ") + (DataModule1 ? DataModule1->nom_dossier : QString()) +
                       QStringLiteral(" - [") + lnom_fichier + QLatin1Char(']'));
        xinitialdir = QFileInfo(image).absolutePath() + QLatin1Char('/');
        QCoreApplication::processEvents();
        if (ImgObj != 0)
            NSOCR->Img_Unload(ImgObj);
        const int r = NSOCR->Img_LoadFile(ImgObj, image);
        if (!nsocr_error(r))
            return true;
        if (r == NSOCR_ERROR_GHOSTSCRIPT) {
            if (fond) {
                politique_arret({QStringLiteral("Installation de gs918w64.exe necessaire ")}, true,
                                QStringLiteral("Installation de gs918w64.exe necessaire voir le lien ci-dessous") +
                                    crlf + adresse_ghostscript + crlf);
            } else if (!mode_tache_de_fond) {
                if (question_oui_non(QStringLiteral("le fichier gs918w64.exe est necessaire pour gérer les fichiers PDF \r"
                                                    "Voulez vous télécharger le fichier gs918w64.exe maintenant?")))
                    ouvre_document(this, adresse_ghostscript, QString(), QString(), 1, false);
            }
            return false;
        }
        if (tour == 1 && extension_majuscule(opFile.FileName) == QLatin1String(".PDF")) {
            Checktiff->setChecked(true);
            continue;
        }
        ShowError(QStringLiteral("Img_LoadFile "), r);
        return false;
    }
    return false;
}
