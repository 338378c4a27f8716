// The commands of the chart editors that run the chart imports: questions,
// file dialog, progress window, summary and error box around the imports of
// imports_plan.cpp.
#include "imports_plan.h"
#include "imports_plan_choix.h"

#include "UOKmessage.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "formprogress.h"
#include "groupe_radio.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {

const QString question_coller =
    QStringLiteral("Confirmer l'import du plan comptable depuis le presse papier\r\rParamêtres entete colonnes\r1er col mot clé : COMPTE\r2eme col mot clé : LIBELLE ou INTITULE");
const QString question_coala =
    QStringLiteral("Confirmer l'import du plan comptable COALA depuis le presse papier\r\rParamêtres colonnes (pas d'entète)\r1er col COMPTE\r2 eme col vide \r3eme  LIBELLE ");
const QString question_pnc =
    QStringLiteral("Confirmer l'import du plan comptable depuis le format pnc sage\r\rFormat fixe sans délimiteur \r\rType de cpte\rcompte sur 13 car \rLibelle\rCollectif");
const QString question_inforce = QStringLiteral("Confirmer l'import du plan comptable depuis une balance INFORCE");

// The progress window shows a file import at this pace at most.
constexpr int pas_affichage_ms = 40;

// What each file layout shows.
struct presentation_fichier {
    QString titre;     // of the file dialog
    QString filtre;
    QString nom;       // object name of the file dialog
    QString legende;   // of the progress window
};

presentation_fichier presentation(format_fichier_plan format)
{
    // The three text layouts share this filter, and its second entry shows files of other
    // extensions too.
    const QString texte = QStringLiteral("Fichier TEXTE (*.TXT *.txt);;Tous les fichiers (*)");
    switch (format) {
    case format_fichier_plan::quadratus:
        return {QStringLiteral("Import fichier QUADRA "), texte, QStringLiteral("OpenDialog1"),
                QStringLiteral("Import plan comptable QUADRA")};
    case format_fichier_plan::eic:
        return {QStringLiteral("Import balance EIC "), texte, QStringLiteral("OpenDialog1"),
                QStringLiteral("Import plan comptable EIC")};
    case format_fichier_plan::dia:
        return {QStringLiteral("Import balance DIA "), texte, QStringLiteral("OpenDialog1"),
                QStringLiteral("Import plan comptable DIA")};
    case format_fichier_plan::pnc:
        return {QStringLiteral("Import fichier PNC "), QStringLiteral("Fichier PNC (*.PNC *.pnc);;Tous les fichiers (*)"),
                QStringLiteral("OpenDialogpnc"), QStringLiteral("Import plan comptable PNC")};
    case format_fichier_plan::inforce:
        return {QStringLiteral("Import balance INFORCE "),
                QStringLiteral("Fichier INFORCE (*.INF *.inf);;Tous les fichiers (*)"), QStringLiteral("OpenDialogINFORCE"),
                QStringLiteral("Import plan comptable INFORCE")};
    }
    // Reached only by a value outside the enum; the dialog would then open with empty texts.
    return {};
}

// The editor's import flag, set for the whole run and cleared on every way
// out.
class drapeau_import
{
public:
    // A null pointer is accepted, for a caller without a flag: both the constructor and the
    // destructor then do nothing.
    explicit drapeau_import(bool* d) : d_(d)
    {
        if (d_)
            *d_ = true;
    }
    ~drapeau_import()
    {
        if (d_)
            *d_ = false;
    }
    // A copy would clear the flag in its own destructor while the run still goes on, so copying is
    // ruled out.
    drapeau_import(const drapeau_import&) = delete;
    drapeau_import& operator=(const drapeau_import&) = delete;

private:
    bool* d_;
};

// The editor's chart table while the import writes: its pending row saved
// first, its grid's updates suspended, then refreshed so that the grid shows
// what the import wrote; and the hourglass cursor.
class plan_suspendu
{
public:
    // Building the guard changes nothing yet: suspend() does the work and can fail, and the two
    // booleans tell the destructor what it has to undo.
    explicit plan_suspendu(Table* plan) : plan_(plan) {}
    ~plan_suspendu()
    {
        if (curseur_)
            QApplication::restoreOverrideCursor();
        // The table is read again before its controls are enabled, so the reread happens while the
        // grid's updates are still suspended. After a failed suspend() both booleans are false and
        // the destructor leaves everything alone.
        if (suspendu_) {
            plan_->refresh();
            plan_->enableControls();
        }
    }
    plan_suspendu(const plan_suspendu&) = delete;
    plan_suspendu& operator=(const plan_suspendu&) = delete;

    // False with the table's reason when its pending row cannot be saved.
    bool suspend(QString& erreur)
    {
        // A null or closed table has nothing to save or suspend, but the run still gets its
        // hourglass cursor.
        if (plan_ && plan_->active()) {
            // Only a row being edited or inserted has to be posted. It goes first because the
            // import reads the chart through the connection, and the refresh at the end would meet
            // a row still pending.
            if (plan_->state() == DatasetState::Edit || plan_->state() == DatasetState::Insert) {
                if (!plan_->post()) {
                    erreur = plan_->lastError();
                    return false;
                }
            }
            plan_->disableControls();
            suspendu_ = true;
        }
        // Qt stacks override cursors, so each set needs exactly one restore; curseur_ makes sure
        // the destructor pops this one and no other.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        curseur_ = true;
        return true;
    }

private:
    Table* plan_;
    bool suspendu_ = false;
    bool curseur_ = false;
};

// The progress window of a run, freed on every way out (the caller holds it).
std::unique_ptr<TFormprogresswexo> fenetre_progression(QWidget* parent, const QString& legende)
{
    auto f = std::make_unique<TFormprogresswexo>(parent);
    // The global gets a plain pointer to the window; the returned unique_ptr stays the only owner,
    // so the window lives just as long as the caller's variable.
    Formprogresswexo = f.get();
    // The editor's commands stay out of reach while the run lets the events
    // through; only the window's own Cancel button is live.
    f->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    f->setWindowTitle(legende);
    f->label1->clear();
    f->label2->clear();
    f->label3->clear();
    return f;
}

// The lines of a text as the import splits it (CR LF, LF or CR).
int nombre_de_lignes(const QString& texte)
{
    // Counts line ends, then a last line that has none: "a\r\nb" gives 1 for the CR LF pair and 1
    // for "b", so 2, while "a\n" gives 1 and an empty text 0.
    int n = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if (c == u'\r' || c == u'\n') {
            ++n;
            // The LF of a CR LF pair is stepped over, otherwise the pair would count as two lines.
            if (c == u'\r' && i + 1 < texte.size() && texte.at(i + 1) == u'\n')
                ++i;
        }
    }
    if (!texte.isEmpty() && !texte.endsWith(u'\r') && !texte.endsWith(u'\n'))
        ++n;
    return n;
}

void signale_erreur(const QString& erreur)
{
    // The second argument is true for failures; the summaries and the "empty" notices pass false.
    affiche_message(erreur, true, 0);
}

} // namespace

bilan_import_plan importe_plan_depuis_fichier(QWidget* parent, format_fichier_plan format, const cible_import_plan& cible)
{
    bilan_import_plan bilan;
    // Refused in consultation mode; in an unattended run nobody could
    // choose the file.
    if (mode_consultation || mode_tache_de_fond) {
        bilan.abandon = true;
        return bilan;
    }
    // The flag is raised before the file dialog opens, since the dialog runs its own event loop
    // and the editor can receive events during it.
    drapeau_import drapeau(cible.charge_plan_comptable);
    const presentation_fichier p = presentation(format);

    QString chemin;
    {
        QFileDialog dialogue(parent, p.titre, QString(), p.filtre);
        dialogue.setObjectName(p.nom);
        dialogue.setOption(QFileDialog::DontUseNativeDialog);
        dialogue.setFileMode(QFileDialog::ExistingFile);
        dialogue.setAcceptMode(QFileDialog::AcceptOpen);
        // A closed dialog and an empty selection both count as abandoned, with no message. The
        // block ends right after the path is copied, so the dialog is gone before the run starts.
        if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty()) {
            bilan.abandon = true;
            return bilan;
        }
        chemin = dialogue.selectedFiles().constFirst();
    }
    if (!QFileInfo::exists(chemin)) {
        bilan.abandon = true;
        return bilan;
    }
    QStringList lignes;
    // The reason goes straight into the result, so reussi() is false through erreur while abandon
    // stays false: the caller can tell a failure from a refusal.
    if (!lit_lignes_fichier_plan(chemin, lignes, &bilan.erreur)) {
        signale_erreur(bilan.erreur);
        return bilan;
    }
    if (lignes.isEmpty()) {
        bilan.erreur = QStringLiteral("Fichier vide");
        affiche_message(bilan.erreur, false, 0);
        return bilan;
    }
    const QString nom = QFileInfo(chemin).fileName();

    {
        // This block bounds the window and the suspended table: both are released at its end,
        // before the summary or the error box opens. The table, declared second, is refreshed
        // first, while the window is still shown.
        auto progression = fenetre_progression(parent, p.legende);
        progression->label2->hide();
        progression->ProgressBar1->setRange(1, int(lignes.size()));
        progression->label1->setText(QStringLiteral("Fichier :") + nom);
        progression->annule->hide();
        progression->show();

        plan_suspendu plan(cible.plan);
        if (!plan.suspend(bilan.erreur)) {
            // The window is destroyed before the error box, so that the box does not open beside a
            // progress window for a run that never began.
            progression.reset();
            signale_erreur(bilan.erreur);
            return bilan;
        }
        QElapsedTimer montre;
        TFormprogresswexo* f = progression.get();
        // The whole result is replaced by what the import returns. The callback answers true
        // throughout, since a file import takes no cancellation.
        bilan = importe_lignes_plan(cible.connexion, format, lignes, [&](const etape_import_plan& e) {
            // The timer is invalid until its first start, so the first step is drawn at once;
            // later ones are dropped until 40 ms have passed. The last line is drawn whatever the
            // time: with 500 lines, index 499 gives 500 < 500, which is false.
            if (montre.isValid() && montre.elapsed() < pas_affichage_ms && e.indice + 1 < e.total)
                return true;
            montre.start();
            f->ProgressBar1->setValue(e.indice);
            f->label3->setText(e.ligne3);
            // The run occupies the interface thread, so without this call the window would not be
            // repainted. It also delivers other events, which is why the window is modal.
            QCoreApplication::processEvents();
            return true;
        }, nom);
    }
    if (!bilan.erreur.isEmpty())
        signale_erreur(bilan.erreur);
    else
        affiche_message(message_bilan_fichier(nom, bilan), false, 0);
    return bilan;
}

bilan_import_plan importe_plan_autres_formats(QWidget* parent, const cible_import_plan& cible)
{
    bilan_import_plan bilan;
    // Abandon is the starting answer: a refused mode, a cancelled choice, an unknown index and a
    // "no" all return it as it is, and only an accepted question replaces it with the result of
    // the file import.
    bilan.abandon = true;
    if (mode_consultation || mode_tache_de_fond)
        return bilan;
    int choix = -1;
    {
        TOKchoiximport_plan dialogue(parent);
        if (dialogue.exec() != QDialog::Accepted)
            return bilan;
        // The index has to be read inside the block, because cxtype is destroyed together with the
        // dialog.
        choix = dialogue.cxtype->itemIndex();
    }
    if (choix == TOKchoiximport_plan::choix_pnc) {
        if (question_oui_non(question_pnc, false))
            return importe_plan_depuis_fichier(parent, format_fichier_plan::pnc, cible);
    } else if (choix == TOKchoiximport_plan::choix_inforce) {
        if (question_oui_non(question_inforce, false))
            return importe_plan_depuis_fichier(parent, format_fichier_plan::inforce, cible);
    }
    return bilan;
}

bilan_import_plan importe_plan_depuis_presse_papier(QWidget* parent, format_collage format, mode_collage mode,
                                                    const cible_import_plan& cible)
{
    bilan_import_plan bilan;
    if (mode_consultation) {
        bilan.abandon = true;
        return bilan;
    }
    drapeau_import drapeau(cible.charge_plan_comptable);
    if (!question_oui_non(format == format_collage::coller ? question_coller : question_coala, false)) {
        bilan.abandon = true;
        return bilan;
    }
    // The clipboard is read once, after the confirmation. The run works on this copy, so a change
    // of the clipboard while events are processed has no effect on it.
    const QString texte = QGuiApplication::clipboard()->text();
    if (texte.isEmpty()) {
        bilan.erreur = QStringLiteral("Presse papier vide");
        affiche_message(bilan.erreur, false, 0);
        return bilan;
    }

    {
        // The table is suspended before the window exists, so a failure here has no window to
        // close. Being declared first, this guard is also destroyed last: the window closes, then
        // the table is refreshed and the cursor restored.
        plan_suspendu plan(cible.plan);
        if (!plan.suspend(bilan.erreur)) {
            signale_erreur(bilan.erreur);
            return bilan;
        }
        auto progression = fenetre_progression(parent, QStringLiteral("Import plan comptable"));
        // This count only sets the first range; each step then brings its own total, which
        // replaces the maximum.
        progression->ProgressBar1->setRange(0, nombre_de_lignes(texte));
        progression->ProgressBar1->setValue(0);
        progression->annule->show();
        progression->show();
        TFormprogresswexo* f = progression.get();
        bilan = importe_collage_plan(cible.connexion, format, mode, texte, [&](const etape_import_plan& e) {
            f->ProgressBar1->setMaximum(e.total);
            f->ProgressBar1->setValue(e.indice);
            // An empty text means "no change", so the label keeps what an earlier step wrote.
            if (!e.ligne2.isEmpty())
                f->label2->setText(e.ligne2);
            if (!e.ligne3.isEmpty())
                f->label3->setText(e.ligne3);
            // Pending events are handled before annulons is read, so a click on Cancel waiting in
            // the queue stops the run at this step and not at the next one reported.
            QCoreApplication::processEvents();
            return !f->annulons;
        });
    }
    // The error is looked at before the cancellation, so a run that was cancelled and also failed
    // still shows its reason.
    if (!bilan.erreur.isEmpty()) {
        signale_erreur(bilan.erreur);
        return bilan;
    }
    // A cancelled run stops there: a batch paste wrote nothing, a row paste
    // kept the lines done before the button was pressed.
    if (bilan.annule)
        return bilan;
    affiche_message(message_bilan_collage(format, mode, bilan), false, 0);
    return bilan;
}
