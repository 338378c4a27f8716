/*
 * Asks for a period and hands it to the rest of the program through the ID_ fields of DataModule1.
 * Building the dialog empties those fields and presets the editors with the work period of the
 * company row; a caller may then put in its own dates, which are brought back inside that period
 * when the window is shown. OK checks the dates and stores them, and the other ways out give
 * result 2. The account editor's search goes through a replaceable function, and two helpers at
 * the end run the whole dialog for a caller.
 */
#include "Uokchoix_date.h"
#include "ui_Uokchoix_date.h"

#include <QAction>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "champs_lies.h"
#include "dataset.h"

TOKchoix_date* OKchoix_date = nullptr;
fenetre_recherche_compte ouvre_recherche_compte;

// Only capital C, F or S is recognised as a kind. "S512" gives kind S and number "512", "C DUPONT"
// gives kind C and label "DUPONT", and "512000" gives an empty kind and the number unchanged. An
// empty text leaves all three criteria empty.
criteres_compte regle_recherche_compte(const QString& texte)
{
    criteres_compte c;
    QString t = texte.trimmed();
    if (!t.isEmpty() && (t.at(0) == QLatin1Char('C') || t.at(0) == QLatin1Char('F') || t.at(0) == QLatin1Char('S'))) {
        c.type_cpte = t.left(1);
        t = t.mid(1);
    }
    // Trimmed again because a blank may follow the letter just taken off, and it would hide a
    // leading 0 from the next test.
    t = t.trimmed();
    if (c.type_cpte != QLatin1String("C") && c.type_cpte != QLatin1String("F") && !t.startsWith(QLatin1Char('0')))
        c.numero = t;
    else
        c.libelle = garde_lettres_blancs(t);
    return c;
}

TOKchoix_date::TOKchoix_date(QWidget* parent) : QDialog(parent), ui(new Ui::TOKchoix_date)
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Labelscan = ui->Labelscan;
    Label2 = ui->Label2;
    cxdatedebut = ui->cxdatedebut;
    Label3 = ui->Label3;
    cxdatefin = ui->cxdatefin;
    CheckBox1 = ui->CheckBox1;
    Panel2 = ui->Panel2;
    cxTextCritere = ui->cxTextCritere;
    cxButtonEdit1 = ui->cxButtonEdit1;
    CheckBoxtout = ui->CheckBoxtout;
    cxDate_traitement_debut = ui->cxDate_traitement_debut;
    CheckBoxsansdate = ui->CheckBoxsansdate;
    cxButton1 = ui->cxButton1;
    cxButton2 = ui->cxButton2;
    // Closing this dialog as the last visible window must not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Shown by the callers that need them.
    Labelscan->hide();
    CheckBox1->hide();
    Panel2->hide();
    CheckBoxsansdate->hide();

    force_majuscules(cxTextCritere);
    force_majuscules(cxButtonEdit1);
    cxButtonEdit1Bouton =
        cxButtonEdit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    cxButtonEdit1Bouton->setObjectName(QStringLiteral("cxButtonEdit1Bouton"));
    cxButtonEdit1Bouton->setToolTip(QStringLiteral("Recherche cpte"));
    connect(cxButtonEdit1Bouton, &QAction::triggered, this, &TOKchoix_date::cherche_compte);
    cxButtonEdit1->installEventFilter(this);

    connect(CheckBoxsansdate, &QCheckBox::toggled, this, &TOKchoix_date::CheckBoxsansdateClick);
    connect(CheckBoxtout, &QCheckBox::toggled, this, &TOKchoix_date::CheckBoxtoutClick);
    connect(cxButton1, &QPushButton::clicked, this, [this] { done(2); });
    connect(cxButton2, &QPushButton::clicked, this, &TOKchoix_date::cxButton2Click);
    // Comes last because it fills editors whose pointers are set above.
    FormCreate();
}

TOKchoix_date::~TOKchoix_date()
{
    if (OKchoix_date == this)
        OKchoix_date = nullptr;
    delete ui;
}

// Clears what an earlier use left in DataModule1, so a cancelled dialog leaves an empty period
// there and not the previous one. The company row is reloaded before its dates are read. Without a
// data module the editors start empty.
void TOKchoix_date::FormCreate()
{
    if (DataModule1) {
        DataModule1->ID_date_debut.clear();
        DataModule1->ID_date_fin.clear();
        DataModule1->ID_critere.clear();
        DataModule1->ID_code_tiers.clear();
        DataModule1->ID_recherche_dans_doc.clear();
        DataModule1->ID_Date_de_traitement_debut.clear();
        DataModule1->reinit_societe();
    }
    cxdatedebut->setText(DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_DEBUT")) : QString());
    cxdatefin->setText(DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_FIN")) : QString());
    if (mode_consultation) {
        CheckBox1->setChecked(false);
        CheckBox1->setEnabled(false);
    }
}

void TOKchoix_date::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Dates already being typed are left alone then.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Dates a caller put in are brought back inside the work period.
void TOKchoix_date::FormShow()
{
    const QString per_debut = DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_DEBUT")) : QString();
    const QString per_fin = DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_FIN")) : QString();
    // The limits and the editors' dates are compared as eight-character texts with the year first,
    // so text order is date order: "20240131" comes before "20240201". An empty limit is not
    // applied.
    const QString debut8 = date_aaaammjj(per_debut, 8);
    const QString fin8 = date_aaaammjj(per_fin, 8);
    // An editor with six characters or fewer holds no full date and is left as it is; the OK
    // button deals with it.
    if (cxdatedebut->text().size() > 6) {
        if (!debut8.isEmpty() && date_aaaammjj(cxdatedebut->text(), 8) < debut8)
            cxdatedebut->setText(per_debut);
        if (!fin8.isEmpty() && date_aaaammjj(cxdatedebut->text(), 8) > fin8)
            cxdatedebut->setText(per_fin);
    }
    if (cxdatefin->text().size() > 6) {
        if (!fin8.isEmpty() && date_aaaammjj(cxdatefin->text(), 8) > fin8)
            cxdatefin->setText(per_fin);
        if (!debut8.isEmpty() && date_aaaammjj(cxdatefin->text(), 8) < debut8)
            cxdatefin->setText(per_debut);
    }
}

void TOKchoix_date::CheckBoxsansdateClick(bool coche)
{
    // A search without dates hides both editors with their captions, and unticking the box brings
    // them back with their text.
    for (QWidget* w : {static_cast<QWidget*>(cxdatedebut), static_cast<QWidget*>(cxdatefin),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3)})
        w->setVisible(!coche);
}

void TOKchoix_date::CheckBoxtoutClick()
{
    // CheckBox1 is kept the opposite of CheckBoxtout, except in consultation mode, where it stays
    // unticked.
    CheckBox1->setChecked(!(CheckBoxtout->isChecked() || mode_consultation));
}

bool TOKchoix_date::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxButtonEdit1 && event->type() == QEvent::KeyPress) {
        // The typed character is tested and not the key code, so the shortcut works on any
        // keyboard layout.
        const QString t = static_cast<QKeyEvent*>(event)->text();
        if (t == QLatin1String("/") || t == QLatin1String(":")) {
            cherche_compte();
            return true;  // the key itself is not typed
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TOKchoix_date::recherche_compte(const QString& texte)
{
    if (!ouvre_recherche_compte)
        return texte;
    return ouvre_recherche_compte(regle_recherche_compte(texte)).trimmed();
}

void TOKchoix_date::cherche_compte()
{
    // The answer replaces the text even when it is empty, so a cancelled search empties the
    // editor.
    cxButtonEdit1->setText(recherche_compte(cxButtonEdit1->text()));
    cxButtonEdit1->setFocus();
}

// Checks in order that both dates are there, that each passes controle_date, and that they are in
// the right order. A failed check puts the focus on the editor concerned and keeps the dialog
// open. Nothing is stored before the last check, so a refusal never leaves half a period in
// DataModule1.
void TOKchoix_date::cxButton2Click()
{
    if (!DataModule1) {
        done(1);
        return;
    }
    TDataModule1& dm = *DataModule1;
    // Without dates the period is passed on empty and the checks below are skipped; the processing
    // date is still passed on.
    if (CheckBoxsansdate->isChecked()) {
        dm.ID_date_debut.clear();
        dm.ID_date_fin.clear();
        dm.ID_Date_de_traitement_debut = cxDate_traitement_debut->text();
        done(1);
        return;
    }
    const QString debut = cxdatedebut->text();
    const QString fin = cxdatefin->text();
    if (debut.trimmed().size() < 8) {
        affiche_message(QStringLiteral("Date début obligatoire"), true, 0);
        cxdatedebut->setFocus();
        return;
    }
    if (fin.trimmed().size() < 8) {
        affiche_message(QStringLiteral("Date de fin obligatoire"), true, 0);
        cxdatefin->setFocus();
        return;
    }
    if (!dm.controle_date(debut, QStringLiteral("Date de début"), true)) {
        cxdatedebut->setFocus();
        return;
    }
    if (!dm.controle_date(fin, QStringLiteral("Date de fin"), true)) {
        cxdatefin->setFocus();
        return;
    }
    // Only an end before the start is refused, so a period of a single day is accepted.
    if (date_aaaammjj(fin, 8) < date_aaaammjj(debut, 8)) {
        affiche_message(QStringLiteral("Date de fin inférieure à date  de début"), true, 0);
        cxdatefin->setFocus();
        return;
    }
    dm.ID_date_debut = debut;
    dm.ID_date_fin = fin;
    dm.ID_Date_de_traitement_debut = cxDate_traitement_debut->text();
    done(1);
}

// QDialog's own reject would give 0; this keeps one result for every way of cancelling.
void TOKchoix_date::reject()
{
    done(2);
}

// The period of an accounting export, asked in the date-choice dialog preset
// with the dossier's work period.
bool choisit_periode_export(QWidget* parent, QString& debut, QString& fin)
{
    TOKchoix_date d(parent);
    d.setWindowTitle(QStringLiteral("Export écritures des documents de factures conformes et complets"));
    d.Label1->setText(QStringLiteral("Indiquez la période à exporter."));
    d.Labelscan->setText(QStringLiteral("Merci de traiter les erreurs dans les documents incomplets avant de "
                                        "générer les écritures comptables"));
    d.Labelscan->setVisible(true);
    if (d.exec() != 1)
        return false;
    // The caller's texts are written only after OK, so they keep their values on a cancel.
    debut = d.cxdatedebut->text();
    fin = d.cxdatefin->text();
    return true;
}

bool choisit_periode_historique(QWidget* parent, const QString& titre, const QString& invite, QString& debut,
                                QString& fin)
{
    TOKchoix_date dialogue(parent);
    dialogue.setWindowTitle(titre);
    dialogue.Label1->setText(invite);
    // Set after construction, which had put in the work period, and before exec, whose show event
    // brings them back inside that period.
    dialogue.cxdatedebut->setText(debut);
    dialogue.cxdatefin->setText(fin);
    if (dialogue.exec() != 1)
        return false;
    debut = dialogue.cxdatedebut->text();
    fin = dialogue.cxdatefin->text();
    return true;
}
