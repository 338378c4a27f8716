/*
 * Wraps the card frame in a dialog that returns the card the user chose or created. The frame owns
 * the card table, and the methods here drive that table and the frame's filter, then read the
 * current card back. The constructor opens the table, showEvent looks at its state to pick the
 * focus and the hint, and cxokClick saves before closing. A caller must therefore filter or start
 * a new card before exec(), and read the identifier before deleting the window.
 */
#include "UOKfournisseurs.h"
#include "ui_UOKfournisseurs.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

#include "UOKmessage.h"
#include "Ucadrefournisseurs.h"
#include "dataset.h"
#include "raccourcis.h"

TOKfournisseurs* OKfournisseurs = nullptr;
TOKfournisseurs::hook_parametrages TOKfournisseurs::parametrages = nullptr;

TOKfournisseurs::TOKfournisseurs(QWidget* parent) : QDialog(parent), ui(new Ui::TOKfournisseurs)
{
    ui->setupUi(this);
    cxok = ui->cxok;
    cxannule = ui->cxannule;
    ToolButtonparametres = ui->ToolButtonparametres;
    ToolButtonfermer = ui->ToolButtonfermer;
    Cadrefournisseurs1 = new TCadrefournisseurs(ui->place_cadre);
    ui->disposition_cadre->addWidget(Cadrefournisseurs1);

    GO = action_go(this);
    connect(GO, &QAction::triggered, this, &TOKfournisseurs::cxokClick);
    connect(cxok, &QPushButton::clicked, this, &TOKfournisseurs::cxokClick);
    connect(cxannule, &QPushButton::clicked, this, [this] { done(resultat_annule); });
    connect(ToolButtonfermer, &QToolButton::clicked, this, &QDialog::reject);
    connect(ToolButtonparametres, &QToolButton::clicked, this, [this] {
        if (!parametrages)
            return;
        parametrages(this);
        // The settings dialog may have changed the cards, so the table is read again, but only if
        // it is open.
        if (Cadrefournisseurs1->UniTablefournisseur->active())
            Cadrefournisseurs1->UniTablefournisseur->refresh();
    });
    connect(Cadrefournisseurs1, &TCadrefournisseurs::grilleValidee, this, &TOKfournisseurs::cxokClick);

    ToolButtonparametres->setVisible(parametrages != nullptr);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // The window can be closed within the 300 ms, and the hint must not appear after that.
        if (!xstmessage.isEmpty() && isVisible())
            affiche_message(xstmessage, false, 0);
    });

    xstmessage.clear();
    Table* t = Cadrefournisseurs1->UniTablefournisseur;
    if (!t->active() && !t->open())
        affiche_message(t->lastError(), true, 0);
    OKfournisseurs = this;
}

TOKfournisseurs::~TOKfournisseurs()
{
    // A later window may have taken the global pointer, so it is reset only when it still points
    // here.
    if (OKfournisseurs == this)
        OKfournisseurs = nullptr;
    delete ui;
}

void TOKfournisseurs::showEvent(QShowEvent* event)
{
    ToolButtonparametres->setVisible(parametrages != nullptr);
    QDialog::showEvent(event);
    Table* t = Cadrefournisseurs1->UniTablefournisseur;
    xstmessage.clear();
    QWidget* focus = Cadrefournisseurs1->Edit1;
    // A card opened with nouvelle_fiche("X") has an identifier but no name, so the focus goes to
    // the name. With both missing, the identifier comes first. With both present, the focus is
    // left where it is.
    if (t->state() == DatasetState::Edit || t->state() == DatasetState::Insert) {
        const bool a_id = !t->fieldByName(QStringLiteral("Identification")).asString().trimmed().isEmpty();
        const bool a_nom = !t->fieldByName(QStringLiteral("Raison_sociale")).asString().trimmed().isEmpty();
        if (a_id && !a_nom) {
            xstmessage = QStringLiteral(
                "Nouvelle fiche tiers\r\rEntrez sa raison sociale\r\rRenseignez les numéros de cptes");
            focus = Cadrefournisseurs1->editeur(QStringLiteral("Raison_sociale"));
        } else if (!a_id) {
            xstmessage = QStringLiteral(
                "Nouvelle fiche tiers\r\rEntrez son indentification\r\rRenseignez les numéros de cptes");
            focus = Cadrefournisseurs1->editeur(QStringLiteral("Identification"));
        } else {
            focus = nullptr;
        }
        // affiche_message waits for an answer, so calling it here would block the show itself. The
        // timer lets the window appear first.
        if (!xstmessage.isEmpty())
            Timer1->start();
    }
    if (focus)
        focus->setFocus();
}

void TOKfournisseurs::cxokClick()
{
    Table* t = Cadrefournisseurs1->UniTablefournisseur;
    if ((t->state() == DatasetState::Edit || t->state() == DatasetState::Insert) && !Cadrefournisseurs1->enregistre())
        return;
    done(resultat_ok);
}

void TOKfournisseurs::filtre_nom(const QString& texte)
{
    Cadrefournisseurs1->Edit1->setText(texte);
    // setText does not emit textEdited, so the frame's filter timer does not start. Filtering
    // directly makes nombre_fiches correct as soon as this returns.
    Cadrefournisseurs1->je_filtre_les_fournisseurs();
}

int TOKfournisseurs::nombre_fiches() const
{
    return Cadrefournisseurs1->nombre_fiches_affichees();
}

void TOKfournisseurs::nouvelle_fiche(const QString& identification)
{
    // The filter left by the name search is emptied first, so that it does not hide the new card
    // from the list.
    Cadrefournisseurs1->Edit1->clear();
    Cadrefournisseurs1->je_filtre_les_fournisseurs();
    Table* t = Cadrefournisseurs1->UniTablefournisseur;
    if (!t->active() || !t->insert())
        return;
    t->fieldByName(QStringLiteral("Identification")).set(identification);
}

QString TOKfournisseurs::identification_choisie() const
{
    Table* t = Cadrefournisseurs1->UniTablefournisseur;
    if (!t->active() || t->isEmpty())
        return QString();
    return t->fieldByName(QStringLiteral("Identification")).asString().trimmed();
}
