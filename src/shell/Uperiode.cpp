/*
 * Edits the start and end of the work period directly in the company row. Opening the dialog hides
 * the main window's tiles, gives missing dates a default and ties the editors to the table, so
 * typing puts the row into edit. OK posts the row, and any other result cancels the pending
 * change. The tiles come back when the dialog is done or destroyed, whichever is first.
 */
#include "Uperiode.h"
#include "ui_Uperiode.h"

#include <QShowEvent>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "champs_lies.h"
#include "dataset.h"

TOKperiode* OKperiode = nullptr;

namespace {

// Gives an empty work-period date its default in the company row.
void date_par_defaut(Table& societe, const QString& colonne, const QString& jour_mois)
{
    // More than six characters counts as a date already entered, which is never overwritten.
    if (societe.fieldByName(colonne).asString().trimmed().size() > 6)
        return;
    // A table without a row gets one here, so the second default finds a row to edit.
    if (!(societe.isEmpty() ? societe.append() : societe.edit()))
        return;
    // The text must come to ten characters for lit to accept it: "01/01/" with the year 2024 gives
    // 01/01/2024.
    societe.fieldByName(colonne).set(editeur_date::lit(jour_mois + annee_du_jour()));
    if (!societe.post()) {
        affiche_message(societe.lastError(), true, 0);
        // Leaves the edit state, so that the refused value does not stay pending in the row.
        societe.cancel();
        return;
    }
    societe.refresh();
}

} // namespace

TOKperiode::TOKperiode(QWidget* parent) : QDialog(parent), ui(new Ui::TOKperiode)
{
    ui->setupUi(this);
    DBEdit1 = ui->DBEdit1;
    Label1 = ui->Label1;
    Label6 = ui->Label6;
    cxDBDateEdit1 = ui->cxDBDateEdit1;
    Label8 = ui->Label8;
    cxDBDateEdit2 = ui->cxDBDateEdit2;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(cxButton1, &QPushButton::clicked, this, [this] { done(2); });
    connect(cxButton2, &QPushButton::clicked, this, &TOKperiode::cxButton2Click);
    FormCreate();
}

TOKperiode::~TOKperiode()
{
    FormClose();
    if (OKperiode == this)
        OKperiode = nullptr;
    delete ui;
}

void TOKperiode::FormCreate()
{
    // Done before the data module is tested, because FormClose shows the tiles again in either
    // case.
    tuiles_visibles(false);
    if (!DataModule1)
        return;
    DataModule1->reinit_societe();
    Table& societe = *DataModule1->UniTable_societe;
    if (societe.active()) {
        date_par_defaut(societe, QStringLiteral("PER_DEBUT"), QStringLiteral("01/01/"));
        date_par_defaut(societe, QStringLiteral("PER_FIN"), QStringLiteral("31/12/"));
    }
    DataSource1 = new lien_champs(&societe, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->lie_texte(DBEdit1, QStringLiteral("RAISON_SOC"));
    DataSource1->lie_date(cxDBDateEdit1, QStringLiteral("PER_DEBUT"));
    DataSource1->lie_date(cxDBDateEdit2, QStringLiteral("PER_FIN"));
}

void TOKperiode::FormClose()
{
    // Reached from both done and the destructor; the flag keeps the second call from showing tiles
    // that something else has hidden since.
    if (ferme_)
        return;
    ferme_ = true;
    tuiles_visibles(true);
}

void TOKperiode::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        centre_sur_ecran(this);
        cxDBDateEdit1->setFocus();
    }
    QDialog::showEvent(event);
}

void TOKperiode::cxButton2Click()
{
    if (DataModule1) {
        Table& societe = *DataModule1->UniTable_societe;
        // If nothing was changed the row is not in edit, and there is nothing to post.
        if (societe.state() == DatasetState::Edit || societe.state() == DatasetState::Insert) {
            if (!societe.post()) {
                affiche_message(societe.lastError(), true, 0);
                return;
            }
            societe.refresh();
        }
    }
    done(1);
}

void TOKperiode::done(int r)
{
    // Dates typed but not confirmed are not kept.
    if (r != 1 && DataModule1) {
        Table& societe = *DataModule1->UniTable_societe;
        if (societe.state() == DatasetState::Edit || societe.state() == DatasetState::Insert)
            societe.cancel();
    }
    // The pending edit is cancelled before this point, so code that resumes after the dialog finds
    // the row unchanged.
    QDialog::done(r);
    FormClose();
}

void TOKperiode::reject()
{
    done(2);
}
