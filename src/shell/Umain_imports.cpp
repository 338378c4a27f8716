// Service menu imports: supplier cards (and accounts) or a whole dossier
// from another dossier of the catalogue, and the chart of accounts of the
// other accounting program from its record file.
#include "Umain.h"

#include "UOKmessage.h"
#include "UOKparametres.h"
#include "Ucadrefournisseurs.h"
#include "Ucatalog.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "import_dossier.h"
#include "import_plan_pelvoro.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QToolButton>

namespace {

// The card frame's "Import fournisseurs".
bool import_cartes(QWidget*)
{
    // Goes through the global Fmain because the hook is a plain function with no captured window.
    // Without a main window it returns false, the same answer as an import that brought nothing.
    return Fmain && Fmain->importparametres();
}

// The source dossier chosen in the catalogue (import mode) and opened on the
// import connection; null when the user chose none or it could not be opened
// (import_base_connect has said why).
std::unique_ptr<TFcatalog> choisit_source(TFmain* fenetre, bool& ouverte, const std::function<bool()>& avant_connexion)
{
    // Reset first so that an early return reads as "not opened". The catalogue object itself comes
    // back in every case: callers must test ouverte, not the pointer, and hand the object to
    // libere_catalogue on each path.
    ouverte = false;
    auto catalogue = std::make_unique<TFcatalog>(fenetre);
    Fcatalog = catalogue.get();
    catalogue->importons = true;
    // The order matters: avant_connexion runs only once a dossier has been chosen, and its refusal
    // stops before any connection is made, so there is nothing to disconnect.
    if (catalogue->exec() != 1 || !avant_connexion())
        return catalogue;
    ouverte = DataModule1->import_base_connect(catalogue->ndossier, catalogue->nemplacement, catalogue->nport,
                                               catalogue->nuser, catalogue->nmdp);
    return catalogue;
}

// Clears the global only if it still points to this catalogue, so one registered since is left
// alone. The caller's pointer is null afterwards, so anything needed from the catalogue must be
// copied first.
void libere_catalogue(std::unique_ptr<TFcatalog>& catalogue)
{
    if (Fcatalog == catalogue.get())
        Fcatalog = nullptr;
    catalogue.reset();
}

QString bilan(const import_dossier& imp)
{
    // With fiches at 3 and comptes at 12 the text has three parts separated by \r: the title, "3
    // fiche(s) fournisseur(s) importée(s)" and "12 comptes importés".
    return QStringLiteral("Importation terminé\r") + QString::number(imp.fiches)
           + QStringLiteral(" fiche(s) fournisseur(s) importée(s)") + QStringLiteral("\r") + QString::number(imp.comptes)
           + QStringLiteral(" comptes importés");
}

// Says how a run ended; false when it was undone.
bool compte_rendu(const import_dossier& imp, const QString& termine, bool nouveau)
{
    // Tested before erreur, so a run carrying both flags is reported as cancelled and writes no
    // error to the log.
    if (imp.annule) {
        affiche_message(message_import_annule, false, 0);
        return false;
    }
    if (imp.erreur) {
        // The cause goes to the log only; the user sees the general message.
        DataModule1->ecriteverreur(QStringLiteral("Erreur pendant l'importation : ") + imp.cause);
        affiche_message(QStringLiteral("Erreur pendant l'importation"), true, 0);
        return false;
    }
    // A run that brought nothing new still returns true here, which is why callers combine this
    // result with their own counts.
    affiche_message(nouveau ? termine : QStringLiteral("Pas de nouvelle importation"), false, 0);
    return true;
}

// Wait cursor tied to a scope. Qt stacks override cursors, so each set needs its restore; the
// destructor provides it even if the import throws.
struct curseur_attente
{
    curseur_attente() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~curseur_attente() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TFmain::branche_imports()
{
    // Until a dossier is open; the layout of the access mode enables them.
    dxBarButton12->setEnabled(false);
    dxBarButton13->setEnabled(false);
    connect(dxBarButton12, &QAction::triggered, this, [this] { importparametres(); });
    connect(dxBarButton13, &QAction::triggered, this, [this] { importdossier(); });
    // A static hook shared by the card frames; it reaches importparametres() through import_cartes
    // and Fmain.
    TCadrefournisseurs::importparametres = &import_cartes;
    // The settings dialog's hidden "Import PELVO2022": the file is chosen in
    // a dialog; no type means the C accounts, those with movements only.
    TOKparametres::import_pelvo2022 = [](QWidget*) {
        // The empty path is what makes importplandepuispelvoro ask for a file.
        if (Fmain)
            Fmain->importplandepuispelvoro(QString(), QString(), QString(), QString(), true);
    };
}

// Returns true only when the user confirmed, the run was neither cancelled nor in error, and at
// least one card or account came in.
bool TFmain::importparametres()
{
    if (refuse_en_consultation())
        return false;
    Button1Click();
    bool ouverte = false;
    auto catalogue = choisit_source(this, ouverte, [] { return true; });
    // Covers both a cancelled choice and a failed connection.
    if (!ouverte) {
        libere_catalogue(catalogue);
        return false;
    }
    bool resultat = false;
    const QString source = catalogue->ndossier;
    if (question_oui_non(QStringLiteral("Fichier fournisseurs\rConfirmez l'importation depuis ") + source)) {
        // Answering no here does not cancel: the run goes on with avec_plan false.
        const bool avec_plan =
            question_oui_non(QStringLiteral("Voulez vous importer aussi le plan comptable depuis ") + source);
        import_dossier imp(*DataModule1);
        {
            // The inner block ends before compte_rendu, so the wait cursor is gone when the
            // message appears.
            curseur_attente attente;
            imp.importe_parametres(avec_plan);
        }
        const bool nouveau = imp.fiches + imp.comptes > 0;
        resultat = compte_rendu(imp, bilan(imp), nouveau) && nouveau;
        // Logged after a cancelled or failed run too, with the counts held by imp at that point.
        DataModule1->ecritev(QStringLiteral("Import fournisseurs depuis ") + source + QStringLiteral(" : ")
                             + QString::number(imp.fiches) + QStringLiteral(" fiche(s), ")
                             + QString::number(imp.comptes) + QStringLiteral(" compte(s)"));
    }
    // The connection was opened before the confirmation, so it is closed here even when the user
    // answers no.
    DataModule1->import_base_disconnect();
    libere_catalogue(catalogue);
    return resultat;
}

// Same course as importparametres(), with a check of the target dossier between the choice of the
// source and the connection to it.
bool TFmain::importdossier()
{
    if (refuse_en_consultation())
        return false;
    Button1Click();
    bool ouverte = false;
    auto catalogue = choisit_source(this, ouverte, [] {
        // The target must hold no batch yet.
        Query compte;
        // The query runs on the open dossier's connection, not on the import one, which is not
        // open yet.
        compte.setConnectionName(TDataModule1::UNconnection_dossier);
        compte.setSql(QStringLiteral("select count(*) as nombre from Batch_numerisation"));
        // A query that cannot be opened counts as a dossier that is not empty, so the import is
        // refused when in doubt.
        if (!compte.open() || compte.fieldByName(QStringLiteral("nombre")).asInteger() > 0) {
            affiche_message(QStringLiteral("Importation impossible.\rVotre dossier de recepetion n'est pas vide."), false, 0);
            return false;
        }
        return true;
    });
    if (!ouverte) {
        libere_catalogue(catalogue);
        return false;
    }
    bool resultat = false;
    const QString source = catalogue->ndossier;
    if (question_oui_non(QStringLiteral("Clonage et import dossier ") + source + QStringLiteral("\r")
                         + QStringLiteral("Confirmez l'importation "))) {
        import_dossier imp(*DataModule1);
        {
            curseur_attente attente;
            // The company table is closed before the import; reinit_societe() is called afterwards
            // whatever the outcome, even a cancel.
            if (DataModule1->UniTable_societe->active())
                DataModule1->UniTable_societe->close();
            imp.importe_dossier();
        }
        // The summary is shown when cards or accounts came; batches alone
        // still make the run a change for the caller.
        resultat = compte_rendu(imp,
                                bilan(imp) + QStringLiteral("\r") + QString::number(imp.batchs)
                                    + QStringLiteral(" batch(s) importé(s)") + QStringLiteral("\r")
                                    + QString::number(imp.pages) + QStringLiteral(" document(s) importé(s)"),
                                imp.fiches + imp.comptes > 0)
                   && imp.fiches + imp.comptes + imp.batchs > 0;
        DataModule1->reinit_societe();
        DataModule1->ecritev(QStringLiteral("Import dossier complet depuis ") + source + QStringLiteral(" : ")
                             + QString::number(imp.batchs) + QStringLiteral(" batch(s), ")
                             + QString::number(imp.pages) + QStringLiteral(" document(s)"));
    }
    DataModule1->import_base_disconnect();
    libere_catalogue(catalogue);
    return resultat;
}

// With an empty xchemin the user picks the file; otherwise its name is built from the arguments.
// Only the first 8 characters of xtype, xns and xan are used.
void TFmain::importplandepuispelvoro(const QString& xchemin, const QString& xns, const QString& xan,
                                     const QString& xtype, bool xmouvemente)
{
    if (refuse_en_consultation())
        return;
    QString fichier;
    // A type that imports nothing asks for no file: the closing message
    // reports 0 and 0.
    const bool admis = import_plan_pelvoro::type_admis(xtype.left(8));
    if (admis && xchemin.isEmpty()) {
        // When called from a modal dialog such as the settings, the chooser takes that dialog as
        // parent so that it opens above it and not behind.
        QWidget* parent = QApplication::activeModalWidget();
        QFileDialog choix(parent ? parent : this, QStringLiteral("Import plan comptable Pelvoro"));
        choix.setObjectName(QStringLiteral("choix_fichier_pelvoro"));
        choix.setOption(QFileDialog::DontUseNativeDialog);
        choix.setFileMode(QFileDialog::ExistingFile);
        choix.setAcceptMode(QFileDialog::AcceptOpen);
        choix.setNameFilters({QStringLiteral("Plan comptable Pelvoro (*1FI.D8T *1fi.d8t)"),
                              QStringLiteral("Tous les fichiers (*)")});
        // Cancelling leaves fichier empty, and the code below still runs with that empty name.
        if (choix.exec() == QDialog::Accepted && !choix.selectedFiles().isEmpty())
            fichier = choix.selectedFiles().constFirst();
    } else if (admis) {
        // A three-character xns takes no suffix; any other length, empty included, goes to width 2
        // plus "A". For example xns "123" and xan "24" end in "123241FI.D8T", while xns "12" gives
        // "12A241FI.D8T".
        const QString ns = xns.left(8);
        const QString numero = ns.size() == 3 ? texte_zeros(ns, 3) : texte_zeros(ns, 2) + QStringLiteral("A");
        // The parts are joined without a separator, so xchemin must end with its own.
        fichier = xchemin + numero + xan.left(8) + QStringLiteral("1FI.D8T");
    }
    import_plan_pelvoro imp(xtype.left(8), xmouvemente);
    imp.execute(fichier, windowTitle(), DataModule1->chemin_log);
    // One log line is written for each run that passes the consultation test, including one with a
    // refused type; a cancelled run is marked ", annulé".
    DataModule1->ecritev(QStringLiteral("Import plan comptable Pelvoro ") + fichier + QStringLiteral(" : ")
                         + QString::number(imp.importes) + QStringLiteral(" compte(s) importé(s), ")
                         + QString::number(imp.modifies) + QStringLiteral(" modifié(s)")
                         + (imp.annule ? QStringLiteral(", annulé") : QString()));
}
