// "Charge dossier": choosing a dossier in the catalogue, connecting to it,
// the dossier password, the company's own card, the work period and the
// layout for full access or consultation.
#include "Umain.h"

#include "PASSWORD.h"
#include "Ucatalog.h"
#include "Udatamodule1.h"
#include "Uperiode.h"
#include "Utools.h"
#include "UOKmessage.h"
#include "dataset.h"
#include "exports_en_cours.h"
#include "societe_compta.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QToolButton>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool tache_de_fond_demandee(const QString& taches)
{
    return taches.left(5).toUpper() == QLatin1String("TFOND");
}

// A date text of the command line, day/month/year, as the company row stores it.
QVariant date_jma(const QString& texte)
{
    const QDate d = QDate::fromString(texte, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? QVariant(d) : QVariant();
}

// Empties a period text of the command line that is no valid date, with a
// line in the error log naming the switch as it was given.
void ecarte_periode_incorrecte(QString& texte, const QString& interrupteur)
{
    if (texte.isEmpty() || !date_jma(texte).isNull())
        return;
    DataModule1->ecriteverreur(QStringLiteral("Ligne de commande : ") + interrupteur + texte
                               + QStringLiteral(" n'est pas une date JJ/MM/AAAA, ignoré (période du dossier conservée)"));
    texte.clear();
}

// Why a file dossier could not be opened, when its file tells: it refuses
// a write, or its disk is full. A generic reason otherwise.
QString raison_echec_connexion(const QString& emplacement, const QString& nom)
{
    if (QDir::isAbsolutePath(emplacement) && !nom.trimmed().isEmpty()) {
        const QString fichier = QDir(emplacement).filePath(nom + QStringLiteral(".db"));
        const QByteArray chemin = QFile::encodeName(fichier);
        if (QFileInfo::exists(fichier)) {
            const int fd = ::open(chemin.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0)
                return QStringLiteral("base en lecture seule");
            ::close(fd);
            struct statvfs disque = {};
            if (::statvfs(QFile::encodeName(emplacement).constData(), &disque) == 0 && disque.f_bavail == 0)
                return QStringLiteral("disque plein");
        }
    }
    return QStringLiteral("connexion au dossier impossible");
}

} // namespace

void TFmain::dxBarLargeButton3Click()
{
    if (Paneltraitementfond->isVisible())
        Button1Click();

    // An unattended run opens its dossier without anyone to answer: no
    // dialog of the opening may wait (the chart question takes its default).
    const bool sans_utilisateur = tache_de_fond_demandee(taches_a_lancer);
    if (sans_utilisateur) {
        mode_tache_de_fond = true;
        execution_sans_utilisateur_ = true;
    }

    TFcatalog* catalogue = new TFcatalog(this);
    Fcatalog = catalogue;
    if (catalogue->exec() != 1) {
        delete catalogue;
        Fcatalog = nullptr;
        if (sans_utilisateur)
            echec_ouverture_sans_utilisateur(QStringLiteral("dossier non choisi dans le catalogue"));
        close();
        return;
    }
    mode_consultation = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ouvert = DataModule1->dossier_base_connect(catalogue->ndossier, catalogue->nemplacement,
                                                          catalogue->nport, catalogue->nuser, catalogue->nmdp);
    if (!ouvert) {
        const QString catalogue_nemplacement = catalogue->nemplacement;
        const QString catalogue_ndossier = catalogue->ndossier;
        QApplication::restoreOverrideCursor();
        delete catalogue;
        Fcatalog = nullptr;
        if (sans_utilisateur)
            echec_ouverture_sans_utilisateur(raison_echec_connexion(catalogue_nemplacement, catalogue_ndossier));
        close();
        return;
    }
    titrons(true);
    lchemin->setText((catalogue->nemplacement + QLatin1Char('@') + catalogue->ndossier).toUpper());
    QApplication::restoreOverrideCursor();
    delete catalogue;
    Fcatalog = nullptr;
    Table* societe = DataModule1->UniTable_societe;
    if (!societe->active())
        societe->open();

    if (!sans_utilisateur && !societe->fieldByName(QStringLiteral("RENS_20")).asString().trimmed().isEmpty()) {
        TPasswordDlg mdp(this);
        if (mdp.exec() != 1) {
            close();
            return;
        }
    }

    controle_tiersclients();

    reprend_exports_interrompus();

    // A period switch that is not a real day/month/year date is left out, so
    // that it never erases the period the company row holds.
    ecarte_periode_incorrecte(periode_debut_a_lancer, QStringLiteral("perd="));
    ecarte_periode_incorrecte(periode_fin_a_lancer, QStringLiteral("perf="));
    if (periode_debut_a_lancer.length() == 10 || periode_fin_a_lancer.length() == 10) {
        societe->edit();
        if (periode_debut_a_lancer.length() == 10)
            societe->fieldByName(QStringLiteral("PER_DEBUT")).set(date_jma(periode_debut_a_lancer));
        if (periode_fin_a_lancer.length() == 10)
            societe->fieldByName(QStringLiteral("PER_FIN")).set(date_jma(periode_fin_a_lancer));
        if (!societe->post()) {
            DataModule1->ecriteverreur(societe->lastError());
            societe->cancel();
        }
    }
    // Without anyone to answer, an unattended run keeps the period the company row holds.
    if (!sans_utilisateur && periode_debut_a_lancer.length() + periode_fin_a_lancer.length() != 20) {
        TOKperiode periode(this);
        if (periode.exec() != 1) {
            close();
            return;
        }
    }

    titrons(true);
    DataModule1->dossierbatch.clear();
    setWindowTitle(QStringLiteral("TALVANE ") + ExeInfo1.FileVersion + QStringLiteral(" - ") + DataModule1->nom_dossier);
    mode_tache_de_fond = false;
    liste_erreurs.clear();
    dispose_selon_mode();

    if (!mode_consultation && sans_utilisateur) {
        mode_tache_de_fond = true;
        dxBarLargeButton11Click();
    }
}

// Every export that a crash stopped while it put its files in place, on
// this workstation or another one, is settled now wherever the dossier
// recorded it (and in the dossier's own folders): its folder holds the
// earlier files or the new ones, whole. One message says which, and names
// the work folders left as they are and the placings that wait for their
// folder; nothing is said when there was nothing to settle. A folder out of
// reach keeps its record for a later opening.
void TFmain::reprend_exports_interrompus()
{
    Table* societe = DataModule1->UniTable_societe;
    const reprise_exports r = reprend_exports_en_cours(
        QSqlDatabase::database(TDataModule1::UNconnection_dossier, false),
        lit_societe_compta([societe](const QString& nom) { return societe->fieldByName(nom).value(); }));
    for (const QString& e : r.erreurs)
        DataModule1->ecriteverreur(QStringLiteral("Reprise d'un export interrompu impossible : ") + e);
    const QString message = r.message();
    if (message.isEmpty())
        return;
    // The history keeps it too; an unattended run's message is its line.
    if (!mode_tache_de_fond)
        DataModule1->ecritev(message);
    affiche_message(message, !r.erreurs.isEmpty(), 0);
}

// An unattended run whose dossier could not be opened: it says so in both
// logs, with the pending lines (no dossier close will write them), and ends
// with the error status.
void TFmain::echec_ouverture_sans_utilisateur(const QString& raison)
{
    tache_en_echec_ = true;
    const QString texte = QStringLiteral("Tache de fond non lancée, ouverture du dossier ") + base_a_lancer
                          + QStringLiteral(" impossible : ") + raison;
    DataModule1->ecritev(texte);
    DataModule1->ecriteverreur(texte);
    const QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
    if (!liste_erreurs.isEmpty() && !(db.isValid() && db.isOpen())) {
        DataModule1->ecriteverreur(QStringLiteral("Erreur(s) : ") + QStringLiteral("\r\n") + liste_erreurs);
        liste_erreurs.clear();
    }
}

void TFmain::controle_tiersclients()
{
    Table* societe = DataModule1->UniTable_societe;
    if (!societe->active())
        societe->open();
    const QString siret = societe->fieldByName(QStringLiteral("SIRET")).asString();
    if (siret.length() != 14 || garde_chiffres(siret).length() != 14)
        return;
    UniTablefournisseur->open();
    if (UniTablefournisseur->locate(QStringLiteral("Identification"), siret)) {
        UniTablefournisseur->edit();
    } else {
        UniTablefournisseur->append();
        UniTablefournisseur->fieldByName(QStringLiteral("Identification")).set(siret);
    }
    UniTablefournisseur->fieldByName(QStringLiteral("Raison_sociale")).set(QStringLiteral("CLIENT DIVERS"));
    if (!UniTablefournisseur->post()) {
        DataModule1->ecriteverreur(UniTablefournisseur->lastError());
        UniTablefournisseur->cancel();
    }
    UniTablefournisseur->refresh();
    UniTablefournisseur->close();
}

// The commands that change data exist only with full access; in consultation
// mode they are hidden and disabled, and their handlers refuse to run.
void TFmain::dispose_selon_mode()
{
    const bool complet = !mode_consultation;
    auto rangs = [](QPushButton* tuile, int n) { tuile->setMinimumHeight(90 * n); };
    rangs(dxTileControl1Item1, complet ? 1 : 3);
    rangs(dxTileControl1Item5, complet ? 1 : 3);
    rangs(dxTileControl1Item13, complet ? 2 : 3);
    for (QWidget* w : std::initializer_list<QWidget*>{
             dxBarLargeButton2, dxTileControl1Item6, dxBarLargeButton4, dxTileControl1Item11, dxTileControl1Item3,
             dxBarLargeButton5, dxBarLargeButton11, dxTileControl1Item4, dxBarLargeButton9, dxTileControl1Item12,
             dxBarLargeButton7, dxTileControl1Item2, dxTileControl1Item9}) {
        w->setVisible(complet);
        w->setEnabled(complet && commande_disponible(w));
    }
    for (QAction* a : {dxBarButton11, dxBarButton12, dxBarButton13})
        a->setEnabled(complet && commande_disponible(a));
    // The consultation of documents is open in both modes.
    for (QWidget* w : std::initializer_list<QWidget*>{dxBarLargeButton12, dxTileControl1Item5})
        w->setEnabled(commande_disponible(w));
    dxTileControl1Group4->setTitle(complet ? QStringLiteral("Paramêtres et divers") : QStringLiteral("Divers"));
    dxTileControl1Group3->setTitle(complet ? QStringLiteral("Export et consultations") : QStringLiteral("Consultations"));
    dxTileControl1Group2->setTitle(complet ? QStringLiteral("Traitement") : QString());
    dxTileControl1Group2->setVisible(complet);
}
