// "Traitement de fond": the watch of the company's scan folder. Every PDF file
// that arrives is moved into "TRAITES" and handed to the background OCR window.
#include "Umain.h"

#include "PASSWORD.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Updf.h"
#include "Utools.h"
#include "dataset.h"
#include "ecriture_sure.h"
#include "fmocr_engine.h"
#include "lecture_anticipee.h"
#include "temps_pages.h"
#include "memtable.h"
#include "pdf_repare.h"

#include <dirent.h>
#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

// Pumps the message queue for `ms` milliseconds, or less when the loop is told to stop.
void attend(int ms, const bool& stop)
{
    QEventLoop boucle;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    // Never early: a coarse timer may end a pause 5 % short, and the look
    // after it would come too soon to tell a file no longer being written,
    // which then waits one pause more.
    minuterie.setTimerType(Qt::PreciseTimer);
    QObject::connect(&minuterie, &QTimer::timeout, &boucle, &QEventLoop::quit);
    QTimer sonde;
    QObject::connect(&sonde, &QTimer::timeout, &boucle, [&] {
        if (stop)
            boucle.quit();
    });
    minuterie.start(ms);
    sonde.start(100);
    boucle.exec();
}

// A dossier that refuses a write, in words: read-only, full, or gone.
QString raison_stockage(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    const QString texte = e.text().toLower();
    if (code == QLatin1String("8") || code == QLatin1String("1290") || code == QLatin1String("1036")
        || texte.contains(QLatin1String("readonly")) || texte.contains(QLatin1String("read-only"))
        || texte.contains(QLatin1String("read only")))
        return QStringLiteral("base en lecture seule");
    if (code == QLatin1String("13") || code == QLatin1String("1114") || code == QLatin1String("1021")
        || texte.contains(QLatin1String("disk is full")) || texte.contains(QLatin1String("no space")))
        return QStringLiteral("disque plein");
    if (code == QLatin1String("2006") || code == QLatin1String("2013") || code == QLatin1String("2002")
        || code == QLatin1String("2003"))
        return QStringLiteral("serveur de la base injoignable");
    return QStringLiteral("écriture dans la base impossible : ") + e.text();
}

// The room a file dossier's disk must have left to store a page (its
// characters, ruling lines and the journal of the write).
constexpr qint64 place_minimale_dossier = 1024 * 1024;

// The dossier takes a write: a row of the company table is rewritten as it
// is inside a transaction that is then rolled back, and a file dossier's
// disk has room left for a page (a write that failed on a full disk gave
// back its journal's room, enough for that small probe). Empty when it
// does, the reason otherwise.
QString controle_ecriture_dossier()
{
    QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (!db.isValid() || !db.isOpen())
        return QStringLiteral("dossier non ouvert");
    if (!db.transaction())
        return raison_stockage(db.lastError());
    QSqlQuery q(db);
    QString raison;
    if (!q.exec(QStringLiteral("UPDATE identification_societe SET SIRET = SIRET")))
        raison = raison_stockage(q.lastError());
    q.finish();
    db.rollback();
    if (raison.isEmpty() && db.driverName() == QLatin1String("QSQLITE")) {
        const QStorageInfo disque(QFileInfo(db.databaseName()).absolutePath());
        if (disque.isValid() && disque.bytesAvailable() >= 0 && disque.bytesAvailable() < place_minimale_dossier)
            raison = QStringLiteral("disque plein");
    }
    return raison;
}

// A stored batch: its ID, its document's page count and its page rows.
struct batch_stocke
{
    int id = 0;
    int pages_doc = 0;
    int pages = 0;
};

// The batch whose file is one of `noms` (as the batch table names them): the
// first one in ID order, the one the OCR windows find.
batch_stocke cherche_batch_stocke(const QStringList& noms)
{
    batch_stocke b;
    QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (!db.isValid() || !db.isOpen())
        return b;
    for (const QString& nom : noms) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT ID, Nbre_pages_doc FROM Batch_numerisation WHERE Nom_fichier = ? "
                                 "ORDER BY ID"));
        q.addBindValue(nom);
        if (!q.exec() || !q.next())
            continue;
        b.id = q.value(0).toInt();
        b.pages_doc = q.value(1).toInt();
        QSqlQuery p(db);
        p.prepare(QStringLiteral("SELECT COUNT(*) FROM Batch_numerisation_page WHERE ID_BATCH = ?"));
        p.addBindValue(b.id);
        if (p.exec() && p.next())
            b.pages = p.value(0).toInt();
        return b;
    }
    return b;
}

// The names a batch of the document `pdf` may carry: the TIFF rendered
// beside it, or the PDF itself, each as the scan folder names it.
QStringList noms_batch_possibles(const QString& pdf)
{
    const QString base = pdf.left(pdf.length() - 4);
    QStringList noms;
    for (const QString& f : {base + QStringLiteral(".tiff"), base + QStringLiteral(".tif"), pdf})
        noms << (DataModule1 ? DataModule1->nom_scan(f) : f);
    return noms;
}

// A name of the folder listing that cannot be taken as it is: hidden (a
// leading point) or not valid UTF-8 (it would not name the same file again).
bool nom_inutilisable(const QString& nom, const QString& chemin)
{
    return nom.startsWith(QLatin1Char('.')) || nom.contains(QChar::ReplacementCharacter)
           || QFile::decodeName(QFile::encodeName(chemin)) != chemin || !QFileInfo::exists(chemin);
}

QString sous_dossier(const QString& dossier, const QString& nom)
{
    return QDir(dossier).filePath(nom);
}

// The file of "TRAITES" being processed, noted before the background window
// takes it and forgotten once it was checked: a run killed before its batch
// row was written (while the pages were rendered) leaves its name for the
// next run.
QString journal_en_cours(const QString& traites)
{
    return QDir(traites).filePath(QStringLiteral(".talvane fichier en cours"));
}

void note_en_cours(const QString& traites, const QString& fichier)
{
    ecrit_fichier_sur(journal_en_cours(traites), fichier.toUtf8());
}

// Why nothing can be made in `dossier`: the system's reason for a small
// file written there.
QString raison_ecriture_dossier(const QString& dossier)
{
    const QString essai = QDir(dossier).filePath(QStringLiteral(".talvane essai d'écriture"));
    const issue_ecriture e = ecrit_fichier_sur(essai, QByteArrayLiteral("x"));
    QFile::remove(essai);
    return e.ecrit ? QStringLiteral("verrou de la tache de fond impossible à créer") : e.erreur;
}

} // namespace

void TFmain::erreur_tache_de_fond(const QString& code, const QStringList& lignes_histo, const QString& message)
{
    if (mode_tache_de_fond) {
        for (const QString& l : lignes_histo)
            DataModule1->ecritev(l);
        liste_erreurs += code + QStringLiteral("\r\n");
        tache_en_echec_ = true;
        close();
    } else {
        affiche_message(message, true, 0);
    }
}

void TFmain::dxBarLargeButton11Click()
{
    if (refuse_en_consultation())
        return;
    Button1Click();
    TFnombre_batch = 0;
    TFnombre_doc = 0;
    TFnombre_erreur = 0;

    Table* societe = DataModule1->UniTable_societe;
    if (!societe->active())
        societe->open();
    if (societe->fieldByName(QStringLiteral("SIRET")).asString().length() < 9) {
        erreur_tache_de_fond(QStringLiteral("SIRET_ID_STE"),
                             {QStringLiteral("Tache de fond stoppée du à une erreur"),
                              QStringLiteral("Siret dans IDENTIFICATION SOCIETE obligatoire."),
                              QStringLiteral("ERREUR Batchs non traités, fin de programme")},
                             QStringLiteral("Siret obligatoire.\r\rMerci de le renseigner dans le menu Identification societé."));
        return;
    }
    controle_siren();
    const QString dossier = societe->fieldByName(QStringLiteral("RENS_07")).asString().trimmed();
    if (dossier.length() < 2) {
        erreur_tache_de_fond(QStringLiteral("CHEMIN_TFOND"),
                             {QStringLiteral("Tache de fond stoppée du à une erreur"),
                              QStringLiteral("Répertoire des batchs à traiter en tache de fond non paramêtré"),
                              QStringLiteral("ERREUR Batchs non traités, fin de programme")},
                             QStringLiteral("Répertoire des batchs à traiter en tache de fond non paramêtré.\r"
                                            "Dans le menu Iddentification Société."));
        return;
    }

    okfermer = false;
    int inactif = 0;
    fichiers_ecartes_.clear();
    noms_signales_.clear();
    Labelfond->setText(QStringLiteral("Surveillance répertoire scan(s) : ") + dossier);
    Paneltraitementfond->show();
    if (mode_tache_de_fond)
        commandes_pendant_tache(false);
    tache_en_cours_ = true;
    // However the run ends, the window no longer counts it as running.
    struct fin_de_tache
    {
        bool& en_cours;
        ~fin_de_tache() { en_cours = false; }
    } garde{tache_en_cours_};
    QCoreApplication::processEvents();
    DataModule1->ecritev(QStringLiteral("Début tache de fond"));

    // One run at a time watches a folder: a second one (another workstation,
    // a scheduled run that overlaps) would take the same files and complete
    // the same batches. The lock of a run that was killed is taken over: at
    // once on this workstation, after 12 hours when another one left it.
    const QString traites = sous_dossier(dossier, QStringLiteral("TRAITES"));
    QDir().mkpath(traites);
    QLockFile verrou(QDir(traites).filePath(QStringLiteral(".talvane tache de fond.lock")));
    verrou.setStaleLockTime(12 * 3600 * 1000);
    if (!verrou.tryLock(0)) {
        tache_en_cours_ = false;
        Paneltraitementfond->hide();
        // Held by another run, or not made at all (a full or read-only
        // disk): only the first is a run in progress.
        const QString texte = verrou.error() == QLockFile::LockFailedError
                                  ? QStringLiteral("Tache de fond déja en cours sur le répertoire ") + dossier
                                  : QStringLiteral("Ecriture impossible dans le dossier ") + traites
                                        + QStringLiteral(" : ") + raison_ecriture_dossier(traites);
        if (mode_tache_de_fond) {
            DataModule1->ecritev(QStringLiteral("Tache de fond stoppée du à une erreur"));
            DataModule1->ecritev(texte);
            liste_erreurs += texte + QStringLiteral("\r\n");
            tache_en_echec_ = true;
            close();
        } else {
            affiche_message(texte, true, 0);
            commandes_pendant_tache(true);
        }
        return;
    }

    // While the background window stores a file, the next ones of the look
    // are already read, from copies: they stay in the folder until their turn.
    // (TALVANE_TEST_SANS_LECTURE_AVANCE: the tests' reference run, which
    // reads each file only at its turn.)
    lecture_anticipee anticipation(traites,
                                   qEnvironmentVariableIsSet("TALVANE_TEST_SANS_LECTURE_AVANCE")
                                       ? 0
                                       : fenetre_ocr::reconnaissances_simultanees(),
                                   TfmVURK_engine::politique_engine().limite_conversion);

    // The dossier must take a write before any file is taken.
    {
        const QString stockage = controle_ecriture_dossier();
        if (!stockage.isEmpty()) {
            arret_stockage(stockage);
            if (!mode_tache_de_fond)
                affiche_message(QStringLiteral("Tache de fond stoppée, ") + stockage, true, 0);
        }
    }
    if (!okfermer)
        complete_batchs_incomplets(dossier);
    if (!okfermer && contient_pdf(dossier))
        prepare_fenetre_fond();

    bool erreur = false;
    // Where the time of the idle looks goes, for the benchmarks: the first
    // after a file is timed from the end of its page loop.
    bool apres_fichier = false;
    while (!okfermer) {
        QElapsedTimer regard;
        if (temps_pages_actifs())
            regard.start();
        const double depuis_pages = secondes_depuis_fin_pages();
        try {
            ++inactif;
            Labeltemps->setText(mode_tache_de_fond ? QString::number(21 - inactif) : QString());
            QCoreApplication::processEvents();
            signale_noms_inutilisables(dossier);
            const QString stockage = contient_pdf(dossier) ? controle_ecriture_dossier() : QString();
            if (!stockage.isEmpty()) {
                // No file is taken into a dossier that cannot store it.
                arret_stockage(stockage);
                if (!mode_tache_de_fond)
                    affiche_message(QStringLiteral("Tache de fond stoppée, ") + stockage, true, 0);
            } else if (contient_pdf(dossier)) {
                // Where the time of a file goes, for the benchmarks.
                QElapsedTimer etape;
                if (temps_pages_actifs())
                    etape.start();
                nom_batch_a_traiter_fond = prochain_scan_fond(dossier, QString());
                if (!nom_batch_a_traiter_fond.isEmpty()) {
                    note_temps_document(QStringLiteral("prise_fichier"), 0, secondes_depuis(etape), 1);
                    inactif = 0;
                    const QString fichier = nom_batch_a_traiter_fond;
                    const QString nom = QFileInfo(fichier).fileName();
                    if (etape.isValid())
                        etape.restart();
                    anticipation.tour(QFileInfo(QDir(dossier), nom).absoluteFilePath(), fichier);
                    anticipation.prevoit(lecture_anticipee::pdf_du_dossier(dossier));
                    note_temps_document(QStringLiteral("lecture_en_avance"), 0, secondes_depuis(etape), 1);
                    if (etape.isValid())
                        etape.restart();
                    lance_fenetre_fond();
                    note_temps_document(QStringLiteral("fenetre_fond"), 0, secondes_depuis(etape), 1);
                    // The background window stopped the task on an error.
                    if (okfermer && !fermeture_demandee_)
                        tache_en_echec_ = true;
                    if (etape.isValid())
                        etape.restart();
                    controle_import(dossier, fichier);
                    QFile::remove(journal_en_cours(traites));
                    note_temps_document(QStringLiteral("controle_import"), 0, secondes_depuis(etape), 1);
                } else {
                    // Files still being written: drawn meanwhile.
                    anticipation.prevoit(lecture_anticipee::pdf_du_dossier(dossier));
                    QCoreApplication::processEvents();
                    attend(intervalle_surveillance_ms, okfermer);
                }
            } else {
                QCoreApplication::processEvents();
                attend(intervalle_surveillance_ms, okfermer);
            }
            if (inactif == 0) {
                apres_fichier = true;
            } else {
                if (apres_fichier)
                    note_temps_document(QStringLiteral("avant_regard"), 0, depuis_pages, 1);
                apres_fichier = false;
                note_temps_document(QStringLiteral("regard_vide"), 0, secondes_depuis(regard), 1);
            }
            if (mode_tache_de_fond && inactif > 20) {
                okfermer = true;
                Paneltraitementfond->hide();
            }
        } catch (const std::exception& e) {
            DataModule1->ecriteverreur(QString::fromUtf8(e.what()));
            erreur = true;
        } catch (...) {
            DataModule1->ecriteverreur(QStringLiteral("erreur inconnue"));
            erreur = true;
        }
        // An error caught while this look pumped the message queue (already
        // logged, the program closing) ends the run like one of the look's own.
        if (arrete_sur_erreur_)
            erreur = true;
        if (erreur) {
            if (mode_tache_de_fond) {
                DataModule1->ecritev(QStringLiteral("Tache de fond stoppée du à une erreur"));
                liste_erreurs += QStringLiteral("PROBLEME FICHIER SCAN DANS DERNIER BATCH\r\n");
                tache_en_echec_ = true;
                Paneltraitementfond->hide();
                tache_en_cours_ = false;
                close();
                return;
            }
            if (!arrete_sur_erreur_)
                affiche_message(QStringLiteral("Erreur pendant traitement"), true, 0);
            break;
        }
    }

    tache_en_cours_ = false;
    QElapsedTimer fin;
    if (temps_pages_actifs())
        fin.start();
    struct mesure_fin
    {
        QElapsedTimer& t;
        ~mesure_fin() { note_temps_document(QStringLiteral("fin_tache"), 0, secondes_depuis(t), 1); }
    } mesure{fin};
    Paneltraitementfond->hide();
    DataModule1->ecritev(QStringLiteral("Fin de la tache de fond"));
    if (TFnombre_batch > 0) {
        DataModule1->ecritev(QStringLiteral("Ajout batch(s) en TACHE DE FOND : ") + QString::number(TFnombre_batch));
        DataModule1->ecritev(QStringLiteral("Ajout document(s) : ") + QString::number(TFnombre_doc));
        if (TFnombre_erreur > 0) {
            DataModule1->ecritev(QStringLiteral("Nbre d'erreur(s) : ") + QString::number(TFnombre_erreur));
            liste_erreurs += QString::number(TFnombre_erreur) + QStringLiteral(" erreur(s) dans ")
                             + QString::number(TFnombre_batch) + QStringLiteral(" batch(s) ajouté(s)\r\n");
        }
    }

    const QString taches = taches_a_lancer.toUpper();
    if (fermeture_demandee_ || taches.contains(QLatin1String("TFONDSTOP"))) {
        close();
        return;
    }
    if (taches.contains(QLatin1String("TFONDVCLT")) && TFnombre_doc > 0)
        DataModule1->ventilation_clients_batch(0, 0);
    if (taches.contains(QLatin1String("TFONDVCLTSTOP"))) {
        close();
        return;
    }
    fin_tache_sans_mot_de_passe();
}

// An unattended run opened the dossier without its password. When the
// program stays open for interactive use, the password is asked before any
// command is enabled again; cancelling it closes the program.
void TFmain::fin_tache_sans_mot_de_passe()
{
    if (mode_tache_de_fond) {
        Table* societe = DataModule1->UniTable_societe;
        if (!societe->active())
            societe->open();
        if (!societe->fieldByName(QStringLiteral("RENS_20")).asString().trimmed().isEmpty()) {
            mode_tache_de_fond = false;
            TPasswordDlg mdp(this);
            if (mdp.exec() != 1) {
                close();
                return;
            }
        }
        mode_tache_de_fond = false;
    }
    commandes_pendant_tache(true);
    dispose_selon_mode();
}

namespace {

// The background window kept from one file of a run to the next.
QPointer<TfmVURK_engine>& fenetre_gardee()
{
    static QPointer<TfmVURK_engine> gardee;
    return gardee;
}

// Its close releases the engines and the tables at once; the window
// itself goes when control is back in the event loop.
void libere_fenetre_gardee()
{
    QPointer<TfmVURK_engine>& gardee = fenetre_gardee();
    if (gardee && !gardee->en_passage()) {
        TfmVURK_engine* f = gardee;
        gardee = nullptr;
        f->garde_pour_la_suite(false);
        f->done(QDialog::Rejected);
        f->deleteLater();
    }
}

}  // namespace

void TFmain::prepare_fenetre_fond()
{
    // Its engines read the first files ahead while the look waits for them
    // to be seen unchanged.
    TfmVURK_engine* f = fenetre_fond();
    if (f && f == fenetre_gardee())
        f->arme_lecture_anticipee();
    else
        delete f;  // its engines could not start: each file tries again
}

bool TFmain::tache_continue() const
{
    return tache_en_cours_ && !okfermer && !arrete_sur_erreur_;
}

// One background window, with its engines loaded once, serves every file of
// a run: it is kept between files while the scan-folder loop runs, and
// released (engines unloaded, tables closed) when the loop ends, when the
// run stops, or before the main window closes.
TfmVURK_engine* TFmain::fenetre_fond()
{
    QPointer<TfmVURK_engine>& gardee = fenetre_gardee();
    auto libere = [] { libere_fenetre_gardee(); };
    // The loop goes on to another file as long as it runs and was not told to stop.
    auto continue_ = [this] { return tache_continue(); };

    TfmVURK_engine* fenetre = gardee;
    if (!fenetre) {
        fenetre = new TfmVURK_engine(this);
        if (fenetre->okinit) {
            gardee = fenetre;
            fenetre->garde_pour_la_suite(true);
            // Released once the loop has ended, at the latest when the main
            // window is asked to close.
            auto* sonde = new QTimer(fenetre);
            sonde->setInterval(200);
            connect(sonde, &QTimer::timeout, fenetre, [libere, continue_] {
                if (!continue_())
                    QTimer::singleShot(0, qApp, libere);
            });
            sonde->start();
            struct garde_fermeture : QObject
            {
                std::function<void()> avant_fermeture;
                using QObject::QObject;
                bool eventFilter(QObject*, QEvent* e) override
                {
                    if (e->type() == QEvent::Close)
                        avant_fermeture();
                    return false;
                }
            };
            auto* filtre = new garde_fermeture(fenetre);
            filtre->avant_fermeture = [this, libere] {
                if (!tache_en_cours_)
                    libere();
            };
            installEventFilter(filtre);
        }
    }
    return fenetre;
}

void TFmain::lance_fenetre_fond()
{
    TfmVURK_engine* fenetre = fenetre_fond();
    fmVURK_engine = fenetre;
    fenetre->traite_fichier();
    fmVURK_engine = nullptr;
    if (fenetre != fenetre_gardee()) {
        delete fenetre;
        return;
    }
    // A stop of the window or of the run, or a call outside a run: released now.
    if (!tache_continue() || !fenetre->okinit)
        libere_fenetre_gardee();
}

QString TFmain::prochain_scan_fond(const QString& dossier, const QString& traites_donne)
{
    QString resultat;
    if (dossier.isEmpty())
        return resultat;
    QString traites = traites_donne;
    if (traites.isEmpty()) {
        traites = sous_dossier(dossier, QStringLiteral("TRAITES"));
        QDir().mkpath(traites);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (;;) {
        Membatch_fond->close();
        Membatch_fond->open();
        Membatch_fond->emptyTable();
        QFileInfoList entrees = QDir(dossier).entryInfoList({QStringLiteral("*.Pdf")}, QDir::Files | QDir::Hidden,
                                                            QDir::Name | QDir::IgnoreCase);
        // In the order the files are taken: the first one found fit is
        // taken, the files after it are read when their turn comes.
        std::stable_sort(entrees.begin(), entrees.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return QString::compare(a.absoluteFilePath(), b.absoluteFilePath(), Qt::CaseInsensitive) < 0;
        });
        bool trouve = false;
        for (const QFileInfo& fi : entrees) {
            QString chemin = fi.absoluteFilePath();
            if (!chemin.toUpper().contains(QLatin1String("PDF")) || fichiers_ecartes_.contains(chemin))
                continue;
            // Left where it is (signale_noms_inutilisables says so).
            if (nom_inutilisable(fi.fileName(), chemin))
                continue;
            // A scanner or a copy may still be writing it: it waits until
            // two looks saw it unchanged. Every file is looked at, so that
            // each is seen unchanged by the time its turn comes.
            if (!fichier_stable(chemin) || trouve)
                continue;
            // Once stable, only a file that cannot be read even repaired,
            // as a PDF reader repairs it, is set aside. A protected document
            // or one without page goes on: its import says why it fails.
            const lecture_pdf lecture = lit_pdf_repare(chemin);
            // A PDF whose end is not written yet may be a scanner pausing
            // in the middle of a document: a repaired reading would give
            // only the pages written so far. It waits until it has stayed
            // as it is for a longer while before it is read either way.
            if (lecture.fin_absente && veille_scans_.inchange_depuis(chemin) < delai_fin_absente_ms)
                continue;
            if (pdf_illisible(lecture)) {
                ecarte_fichier_scan(dossier, chemin, lecture.raison);
                continue;
            }
            if (chemin.length() > 250) {
                const QString court = chemin.left(250);
                if (QFile::exists(court) || !QFile::rename(chemin, court))
                    continue;
                chemin = court;
            }
            Membatch_fond->append();
            Membatch_fond->fieldByName(QStringLiteral("xfile")).set(chemin);
            Membatch_fond->post();
            trouve = true;
        }
        if (Membatch_fond->isEmpty())
            break;
        // The first file in name order, case ignored.
        QString premier;
        for (Membatch_fond->first(); !Membatch_fond->eof(); Membatch_fond->next()) {
            const QString f = Membatch_fond->fieldByName(QStringLiteral("xfile")).asString();
            if (premier.isEmpty() || QString::compare(f, premier, Qt::CaseInsensitive) < 0)
                premier = f;
        }
        const QString nom = QFileInfo(premier).fileName();
        const QString cible = QDir(traites).filePath(nom);
        if (!QFile::exists(cible)) {
            // Noted before it leaves the watched folder: a run killed at any
            // point after the move (reading ahead, rendering) leaves its name
            // for the next run, which completes it.
            note_en_cours(traites, cible);
            if (QFile::rename(premier, cible)) {
                veille_scans_.oublie(premier);
                resultat = cible;
                break;
            }
            QFile::remove(journal_en_cours(traites));
        }
        // Another run took it meanwhile: nothing to say.
        if (!QFile::exists(premier))
            continue;
        // Already in "TRAITES" or locked: set aside.
        ecarte_fichier_scan(dossier, premier, QString());
    }
    QApplication::restoreOverrideCursor();
    return resultat;
}

bool TFmain::fichier_stable(const QString& chemin)
{
    veille_scans_.regle_ecart(delai_stabilite_ms);
    return veille_scans_.stable(chemin);
}

// The PDF files of the watched folder that the task leaves alone, because
// their name is hidden (a leading point) or is not valid UTF-8, are written
// to the error log, once per run. The folder is read as bytes: a name that
// does not decode is not listed otherwise.
void TFmain::signale_noms_inutilisables(const QString& dossier)
{
    DIR* d = ::opendir(QFile::encodeName(dossier).constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray brut(e->d_name);
        if (brut == "." || brut == ".." || !brut.toLower().endsWith(".pdf"))
            continue;
        const QString nom = QString::fromUtf8(brut);
        const bool cache = brut.startsWith('.');
        const bool illisible = QFile::encodeName(nom) != brut || nom.contains(QChar::ReplacementCharacter);
        if (!cache && !illisible)
            continue;
        const QString cle = QString::fromLatin1(brut.toHex());
        if (noms_signales_.contains(cle))
            continue;
        noms_signales_.insert(cle);
        DataModule1->ecriteverreur(
            (cache ? QStringLiteral("Dans TF fichier scan caché non traité (nom commençant par un point) : ")
                   : QStringLiteral("Dans TF fichier scan non traité (nom de fichier illisible) : "))
            + nom);
    }
    ::closedir(d);
}

// A file of the watched folder (or of "TRAITES") goes to "ERREURS OU
// DOUBLONS" under a name made of the date, the time and its own name, with a
// pending error line naming it and, when given, the reason. A file that
// cannot be moved there either is left alone for the rest of the run.
void TFmain::ecarte_fichier_scan(const QString& dossier, const QString& chemin, const QString& raison)
{
    const QString nom = QFileInfo(chemin).fileName();
    const QString erreurs = sous_dossier(dossier, QStringLiteral("ERREURS OU DOUBLONS"));
    QDir().mkpath(erreurs);
    const QString ecarte =
        QDir(erreurs).filePath(date_du_jour() + QLatin1Char(' ') + heure_hhmmss() + QLatin1Char(' ') + nom);
    liste_erreurs += QStringLiteral("Dans TF doublon ou erreur fichier scan ") + nom
                     + (raison.isEmpty() ? QString() : QStringLiteral(" : ") + raison) + QStringLiteral("\r\n");
    veille_scans_.oublie(chemin);
    if (QFile::exists(ecarte) || !QFile::rename(chemin, ecarte)) {
        // Neither moved: reported once, then left alone for the rest of the run.
        fichiers_ecartes_.insert(chemin);
    }
}

// After the background window: the file handed to it counts as done only
// when its batch holds every page of the document. Otherwise it goes on to
// "ERREURS OU DOUBLONS" with the reason, and its batch row (if any) stays for
// the batch window to complete. A dossier that no longer takes a write stops
// the task. Returns false when the file was set aside.
bool TFmain::controle_import(const QString& dossier, const QString& fichier)
{
    if (!QFile::exists(fichier))
        return true;
    const lecture_pdf examen = lit_pdf_repare(fichier);
    const batch_stocke batch = cherche_batch_stocke(noms_batch_possibles(fichier));
    // The pages the document has, as qpdf counts them and as the batch row
    // says (the completion at start goes by the latter).
    const int attendues = qMax(examen.pages, batch.pages_doc);
    if (batch.id > 0 && attendues > 0 && batch.pages >= attendues)
        return true;

    QString raison = examen.raison;
    const QString stockage = controle_ecriture_dossier();
    if (raison.isEmpty())
        raison = stockage;
    if (raison.isEmpty()) {
        if (batch.id <= 0) {
            raison = QStringLiteral("document non importé");
        } else {
            // The pages that have no row: their reading failed.
            QStringList manquantes;
            QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
            q.prepare(QStringLiteral("SELECT Page_BATCH FROM Batch_numerisation_page WHERE ID_BATCH = ?"));
            q.addBindValue(batch.id);
            QSet<int> presentes;
            if (q.exec()) {
                while (q.next())
                    presentes.insert(q.value(0).toInt());
            }
            for (int p = 1; p <= attendues && manquantes.size() < 20; ++p) {
                if (!presentes.contains(p))
                    manquantes << QString::number(p);
            }
            raison = QStringLiteral("page illisible (batch n° ") + QString::number(batch.id) + QStringLiteral(", ")
                     + QString::number(batch.pages) + QLatin1Char('/') + QString::number(attendues)
                     + QStringLiteral(" page(s) enregistrée(s), page(s) manquante(s) : ")
                     + manquantes.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    }
    DataModule1->ecritev(QStringLiteral("Fichier scan ") + QFileInfo(fichier).fileName()
                         + QStringLiteral(" non entierement traité : ") + raison);
    ecarte_fichier_scan(dossier, fichier, raison);
    if (!stockage.isEmpty())
        arret_stockage(stockage);
    return false;
}

// The dossier no longer takes a write (read-only, full disk, server gone):
// the task stops before any other file is moved.
void TFmain::arret_stockage(const QString& raison)
{
    if (!okfermer || !tache_en_echec_)
        DataModule1->ecritev(QStringLiteral("Tache de fond stoppée du à une erreur"));
    DataModule1->ecritev(QStringLiteral("Dossier inutilisable : ") + raison);
    if (!liste_erreurs.contains(QStringLiteral("Tache de fond stoppée, ") + raison))
        liste_erreurs += QStringLiteral("Tache de fond stoppée, ") + raison
                         + QStringLiteral(" : fichiers scan non traités\r\n");
    okfermer = true;
    tache_en_echec_ = true;
}

// At the start of a run: the batches whose document lies in "TRAITES" and
// whose pages are not all stored (a run that was stopped, a page that could
// not be read) are handed to the background window again, which reads only
// their missing pages. What is still missing afterwards is reported once:
// the document goes to "ERREURS OU DOUBLONS".
void TFmain::complete_batchs_incomplets(const QString& dossier)
{
    QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (!db.isValid() || !db.isOpen())
        return;
    const QString traites = sous_dossier(dossier, QStringLiteral("TRAITES"));
    // The batches of "TRAITES", by a range of their file name.
    const QString prefixe = DataModule1->nom_scan(traites + QLatin1Char('/'));
    QString apres = prefixe;
    apres[apres.size() - 1] = QChar(apres.at(apres.size() - 1).unicode() + 1);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT b.ID, b.Nom_fichier FROM Batch_numerisation b "
                             "WHERE b.Nom_fichier >= ? AND b.Nom_fichier < ? AND b.Nbre_pages_doc > "
                             "(SELECT COUNT(*) FROM Batch_numerisation_page p WHERE p.ID_BATCH = b.ID) "
                             "ORDER BY b.ID"));
    q.addBindValue(prefixe);
    q.addBindValue(apres);
    if (!q.exec()) {
        DataModule1->ecriteverreur(QStringLiteral("Recherche des batchs incomplets : ") + q.lastError().text());
        return;
    }
    QStringList documents;
    while (q.next()) {
        QString f = q.value(1).toString();
        if (QDir::isRelativePath(f))
            f = DataModule1->chemin_scan() + f;
        if (QFileInfo(f).absolutePath() != QFileInfo(traites + QStringLiteral("/x")).absolutePath())
            continue;
        // The document is the PDF of the same name.
        const int point = f.lastIndexOf(QLatin1Char('.'));
        const QString base = point > f.lastIndexOf(QLatin1Char('/')) ? f.left(point) : f;
        for (const QString& ext : {QStringLiteral(".pdf"), QStringLiteral(".PDF"), QStringLiteral(".Pdf")}) {
            if (QFileInfo::exists(base + ext)) {
                if (!documents.contains(base + ext))
                    documents << base + ext;
                break;
            }
        }
    }
    q.finish();
    // The file a killed run had taken before its batch row was written.
    {
        QFile journal(journal_en_cours(traites));
        if (journal.open(QIODevice::ReadOnly)) {
            const QString f = QString::fromUtf8(journal.readAll());
            journal.close();
            if (QFileInfo(f).absolutePath() == QFileInfo(traites + QStringLiteral("/x")).absolutePath()
                && QFileInfo::exists(f) && !documents.contains(f)
                && cherche_batch_stocke(noms_batch_possibles(f)).id == 0)
                documents.prepend(f);
        }
    }
    for (const QString& pdf : documents) {
        if (okfermer)
            break;
        DataModule1->ecritev(QStringLiteral("Reprise du batch incomplet ") + DataModule1->nom_scan(pdf));
        const QString stockage = controle_ecriture_dossier();
        if (!stockage.isEmpty()) {
            arret_stockage(stockage);
            break;
        }
        nom_batch_a_traiter_fond = pdf;
        note_en_cours(traites, pdf);
        completer_batch_fond = true;
        lance_fenetre_fond();
        completer_batch_fond = false;
        if (okfermer && !fermeture_demandee_)
            tache_en_echec_ = true;
        controle_import(dossier, pdf);
        QFile::remove(journal_en_cours(traites));
    }
}

// An unattended run leaves no command to the user until the dossier
// password was given (see fin_tache_sans_mot_de_passe).
void TFmain::commandes_pendant_tache(bool actives)
{
    dxRibbon1->setEnabled(actives);
    dxTileControl1->setEnabled(actives);
}
