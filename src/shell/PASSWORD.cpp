/*
 * Asks for a dossier's password and turns the answer into a dialog result: 1 when a password
 * matches, 2 on any way of cancelling. While the dialog lives the tiles are hidden, and they come
 * back once, at the first close or at destruction. The typed text is checked against two columns
 * of the company row, and which one matched decides the shared flag `mode_consultation`. An
 * accepted password also triggers the rewriting of passwords still stored in clear, before the
 * dialog closes.
 */
#include "PASSWORD.h"
#include "ui_PASSWORD.h"

#include <QLineEdit>
#include <QShowEvent>

#include <stdexcept>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "champs_lies.h"
#include "dataset.h"

TPasswordDlg* PasswordDlg = nullptr;

namespace {

const QString colonnes_mots_de_passe[] = {QStringLiteral("RENS_20"), QStringLiteral("RENS_15")};

} // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent), ui(new Ui::TPasswordDlg)
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Password = ui->Password;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Without this, Qt could end the application when this dialog is the last visible window to
    // close.
    setAttribute(Qt::WA_QuitOnClose, false);
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    FormCreate();
}

TPasswordDlg::~TPasswordDlg()
{
    FormClose();
    if (PasswordDlg == this)
        PasswordDlg = nullptr;
    delete ui;
}

void TPasswordDlg::FormCreate()
{
    tuiles_visibles(false);
    if (DataModule1 && !DataModule1->UniTable_societe->active())
        DataModule1->UniTable_societe->open();
}

void TPasswordDlg::FormClose()
{
    // Both `done` and the destructor come here; the flag keeps the second call from showing the
    // tiles again.
    if (ferme_)
        return;
    ferme_ = true;
    tuiles_visibles(true);
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system (a restore after minimising, for example) and
    // must not move the dialog or take the focus.
    if (!event->spontaneous()) {
        centre_sur_ecran(this);
        Password->setFocus();
    }
    QDialog::showEvent(event);
}

void TPasswordDlg::done(int r)
{
    QDialog::done(r);
    FormClose();
}

void TPasswordDlg::reject()
{
    done(2);
}

void TPasswordDlg::OKBtnClick()
{
    // Cleared first, so that a read-only choice from an earlier try does not outlast this one.
    mode_consultation = false;
    const QString saisi = Password->text();
    Table* societe = DataModule1 ? DataModule1->UniTable_societe : nullptr;
    const QString principal =
        societe && societe->active() ? societe->fieldByName(QStringLiteral("RENS_20")).asString() : QString();
    const QString consultation =
        societe && societe->active() ? societe->fieldByName(QStringLiteral("RENS_15")).asString() : QString();

    bool accepte = false;
    // The main password is tried first: if both columns hold the same password, the opening is a
    // full one. An empty consultation column is never compared.
    if (verifie_mot_de_passe(saisi, principal)) {
        accepte = true;
    } else if (!consultation.isEmpty() && verifie_mot_de_passe(saisi, consultation)) {
        mode_consultation = true;
        accepte = true;
    }
    if (!accepte) {
        affiche_message(QStringLiteral("Mot de passe incorrect"), true, 0);
        Password->setFocus();
        Password->selectAll();
        return;
    }
    hache_mots_de_passe_en_clair();
    done(1);
}

// A password still stored in clear (a row written before passwords were
// hashed) is replaced by its hash as soon as the dossier has been opened.
void TPasswordDlg::hache_mots_de_passe_en_clair()
{
    Table* societe = DataModule1 ? DataModule1->UniTable_societe : nullptr;
    if (!societe || !societe->active() || societe->isEmpty() || societe->state() != DatasetState::Browse)
        return;
    QList<QPair<QString, QString>> a_hacher;
    for (const QString& colonne : colonnes_mots_de_passe) {
        const QString stocke = societe->fieldByName(colonne).asString();
        // A column of blanks counts as no password, but the text kept for hashing is untrimmed: "
        // abc" is hashed with its space.
        if (!stocke.trimmed().isEmpty() && !est_hache(stocke))
            a_hacher.append({colonne, stocke});
    }
    if (a_hacher.isEmpty())
        return;
    try {
        // Hashing comes before `edit`, so an exception there leaves the row untouched.
        QList<QPair<QString, QString>> haches;
        for (const auto& [colonne, clair] : a_hacher)
            haches.append({colonne, hache_mot_de_passe(clair)});
        if (!societe->edit())
            throw std::runtime_error(societe->lastError().toStdString());
        for (const auto& [colonne, hache] : haches)
            societe->fieldByName(colonne).set(hache);
        if (!societe->post()) {
            // The error is read before `cancel`, which leaves the edit begun above.
            const QString erreur = societe->lastError();
            societe->cancel();
            throw std::runtime_error(erreur.toStdString());
        }
    } catch (const std::exception& e) {
        // A failure is only logged: `OKBtnClick` still accepts the password.
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Mots de passe du dossier non réécrits : ")
                                       + QString::fromUtf8(e.what()));
    }
}
