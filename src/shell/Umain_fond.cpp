// "Traitement de fond": the watch of the company's scan folder. Every PDF file
// that arrives is moved into "TRAITES" and handed to the background OCR window.
#include "Umain.h"

#include "PASSWORD.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Updf.h"
#include "Utools.h"
#include "dataset.h"
#include "fmocr_engine.h"
#include "memtable.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace {

// Pumps the message queue for `ms` milliseconds, or less when the loop is told to stop.
void attend(int ms, const bool& stop)
{
    QEventLoop boucle;
    QTimer minuterie;
    minuterie.setSingleShot(true);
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

// A PDF file carries "%PDF-" in its first kilobyte; anything else named .pdf
// is no document for the OCR window.
bool est_un_pdf(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) && f.read(1024).contains("%PDF-");
}

QString sous_dossier(const QString& dossier, const QString& nom)
{
    return QDir(dossier).filePath(nom);
}

} // namespace

void TFmain::erreur_tache_de_fond(const QString& code, const QStringList& lignes_histo, const QString& message)
{
    if (mode_tache_de_fond) {
        for (const QString& l : lignes_histo)
            DataModule1->ecritev(l);
        liste_erreurs += code + QStringLiteral("\r\n");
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

    bool erreur = false;
    while (!okfermer) {
        try {
            ++inactif;
            Labeltemps->setText(mode_tache_de_fond ? QString::number(21 - inactif) : QString());
            QCoreApplication::processEvents();
            if (contient_pdf(dossier)) {
                nom_batch_a_traiter_fond = prochain_scan_fond(dossier, QString());
                if (!nom_batch_a_traiter_fond.isEmpty()) {
                    inactif = 0;
                    lance_fenetre_fond();
                } else {
                    QCoreApplication::processEvents();
                    attend(intervalle_surveillance_ms, okfermer);
                }
            } else {
                QCoreApplication::processEvents();
                attend(intervalle_surveillance_ms, okfermer);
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

void TFmain::lance_fenetre_fond()
{
    fmVURK_engine = new TfmVURK_engine(this);
    fmVURK_engine->exec();
    TfmVURK_engine* fenetre = fmVURK_engine;
    fmVURK_engine = nullptr;
    delete fenetre;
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
    const QDateTime maintenant = QDateTime::currentDateTime();
    for (;;) {
        Membatch_fond->close();
        Membatch_fond->open();
        Membatch_fond->emptyTable();
        const QFileInfoList entrees =
            QDir(dossier).entryInfoList({QStringLiteral("*.Pdf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& fi : entrees) {
            QString chemin = fi.absoluteFilePath();
            if (!chemin.toUpper().contains(QLatin1String("PDF")) || fichiers_ecartes_.contains(chemin))
                continue;
            // A scanner may still be writing the file: it waits for the next look.
            if (fi.lastModified().msecsTo(maintenant) < 2000)
                continue;
            if (chemin.length() > 250) {
                const QString court = chemin.left(250);
                if (QFile::exists(court) || !QFile::rename(chemin, court))
                    continue;
                chemin = court;
            }
            Membatch_fond->append();
            Membatch_fond->fieldByName(QStringLiteral("xfile")).set(chemin);
            Membatch_fond->post();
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
        if (est_un_pdf(premier) && !QFile::exists(cible) && QFile::rename(premier, cible)) {
            resultat = cible;
            break;
        }
        // Already in "TRAITES", locked, or not a PDF at all: set aside.
        const QString erreurs = sous_dossier(dossier, QStringLiteral("ERREURS OU DOUBLONS"));
        QDir().mkpath(erreurs);
        const QString ecarte = QDir(erreurs).filePath(date_du_jour() + QLatin1Char(' ') + heure_hhmmss()
                                                      + QLatin1Char(' ') + nom);
        liste_erreurs += QStringLiteral("Dans TF doublon ou erreur fichier scan ") + nom + QStringLiteral("\r\n");
        if (!QFile::rename(premier, ecarte)) {
            // Neither moved: reported once, then left alone for the rest of the run.
            fichiers_ecartes_.insert(premier);
        }
    }
    QApplication::restoreOverrideCursor();
    return resultat;
}

// An unattended run leaves no command to the user until the dossier
// password was given (see fin_tache_sans_mot_de_passe).
void TFmain::commandes_pendant_tache(bool actives)
{
    dxRibbon1->setEnabled(actives);
    dxTileControl1->setEnabled(actives);
}
