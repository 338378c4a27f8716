// The period and criteria dialog: a start and an end date within the work
// period of the company row, and optional search criteria that callers show
// as they need them (Panel2, CheckBox1, CheckBoxsansdate, Labelscan).
// After result 1 the chosen period is in DataModule1->ID_date_debut,
// ID_date_fin and ID_Date_de_traitement_debut.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class editeur_date;
namespace Ui { class TOKchoix_date; }

// What an account editor's text asks of the account search: the kind of
// account (empty, "C", "F" or "S") and the number or the label searched.
struct criteres_compte
{
    QString type_cpte;
    QString numero;   // goes into the search's number editor
    QString libelle;  // goes into the search's label editor
};

// The shared rule of the account editors: a leading C, F or S is the kind
// and is taken off; the rest is searched as a number, except for customer
// and supplier accounts and texts beginning with "0", which are searched by
// label (letters, blanks and à è é kept).
criteres_compte regle_recherche_compte(const QString& texte);

// The account search window, run modally on the criteria; gives the chosen
// account trimmed, or an empty text when the search was cancelled. Set by
// the unit that provides the window.
using fenetre_recherche_compte = std::function<QString(const criteres_compte&)>;
extern fenetre_recherche_compte ouvre_recherche_compte;

class TOKchoix_date : public QDialog
{
    Q_OBJECT
public:
    explicit TOKchoix_date(QWidget* parent = nullptr);
    ~TOKchoix_date() override;

    // Components.
    QLabel* Label1 = nullptr;     // the instruction, replaced by callers
    QLabel* Labelscan = nullptr;  // hidden message line for callers
    QLabel* Label2 = nullptr;     // "Date début :"
    editeur_date* cxdatedebut = nullptr;
    QLabel* Label3 = nullptr;     // "Date fin :"
    editeur_date* cxdatefin = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "Indexation documents pour factures de vtes", hidden
    QFrame* Panel2 = nullptr;        // search criteria, hidden
    QLineEdit* cxTextCritere = nullptr;  // "Nom ou N° de facture :", upper case
    QLineEdit* cxButtonEdit1 = nullptr;  // "Code clt ou founisseur :", upper case, account search
    QAction* cxButtonEdit1Bouton = nullptr;  // its ellipsis button
    QCheckBox* CheckBoxtout = nullptr;
    editeur_date* cxDate_traitement_debut = nullptr;
    QCheckBox* CheckBoxsansdate = nullptr;  // "Recherche dans tous les documents de la base", hidden
    QPushButton* cxButton1 = nullptr;  // "Annule": result 2
    QPushButton* cxButton2 = nullptr;  // "OK": result 1 when the period is accepted

    // The account search on an editor's text by the shared rule: the chosen
    // account, empty when the search was cancelled. Without a search window
    // the text is given back unchanged.
    QString recherche_compte(const QString& texte);

    void cxButton2Click();
    void reject() override;  // Escape and the title bar close: result 2

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void cherche_compte();
    void CheckBoxsansdateClick(bool coche);
    void CheckBoxtoutClick();

    Ui::TOKchoix_date* ui;
};

extern TOKchoix_date* OKchoix_date;

// The period of an accounting export (dd/mm/yyyy), asked in the dialog preset
// with the dossier's work period; false when cancelled.
bool choisit_periode_export(QWidget* parent, QString& debut, QString& fin);

// The period dialog of the history window's commands: caption `titre`,
// prompt `invite`, preset with `debut` and `fin` (dd/mm/yyyy), which receive
// the typed period; false when cancelled.
bool choisit_periode_historique(QWidget* parent, const QString& titre, const QString& invite, QString& debut,
                                QString& fin);
