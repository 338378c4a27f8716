// The chart-of-accounts editor: the frame cadre_plan that both chart windows
// show (the page "Plan comptable" of the settings dialog and the stand-alone
// window TOKplan_comptable), and that window.
//
// - The frame owns its table UniTable_plan on Plan_comptable2014 of the
//   dossier connection, ordered by Compte, with the calculated columns
//   COMPTE_NUM (numeric form of auxiliary accounts), Classe and, in the
//   settings dialog, Nb_char (length of the account in the exports).
// - The grid edits row by row: a row is saved when the user leaves it or
//   when the window saves it (closing, changing page); the rules of a saved
//   row (account required, customer and supplier warnings, accelerator held
//   by another account) run unless an import is running.
// - The account of a new row is typed once: it must begin with a digit, C,
//   F or S and is completed to 10 characters; an existing account keeps its
//   code.
// - The import buttons hand the frame's table and the window's import flag
//   to the importers (imports_plan.h).
#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QPushButton;
class Table;
class Dataset;
class modele_saisie;

// The public fields the chart windows share (the settings dialog uses the
// search state for its corrections page too).
struct champs_plan
{
    QString critere_compte;             // account proposed for a new row
    bool ajout_compte = false;          // open on a new row
    QString selection_compte;           // last account saved
    QString rechlib;                    // search text
    QString rechcpte;
    double rechsup = 0;
    double rechinf = 0;
    bool charge_plan_comptable = false;  // a chart import is running
    QStringList list_plan;              // work lists of the importers
    QStringList listecoller;

    void efface_recherche()
    {
        rechlib.clear();
        rechcpte.clear();
        rechsup = 0;
        rechinf = 0;
    }
};

class cadre_plan : public QFrame
{
    Q_OBJECT
public:
    // `dialogue`: the page of the settings dialog (else the stand-alone
    // window). The table runs on `connexion` (the dossier connection unless
    // told otherwise) and is opened here.
    cadre_plan(champs_plan& etat, bool dialogue, QWidget* parent = nullptr, const QString& connexion = QString());
    ~cadre_plan() override;

    // Messages that differ between the two windows.
    QString message_compte_existant() const;

    // ---- data ----
    Table* UniTable_plan = nullptr;
    modele_saisie* DataSource_plan = nullptr;

    // ---- components ----
    QTableView* grilleplan = nullptr;
    QLabel* pied_grille = nullptr;  // number of rows (dialog only)
    QWidget* Panel_boutons = nullptr;
    QToolButton* bouton_premier = nullptr;
    QToolButton* bouton_dernier = nullptr;
    QToolButton* bouton_precedent = nullptr;
    QToolButton* bouton_suivant = nullptr;
    QToolButton* bouton_ajout = nullptr;
    QToolButton* bouton_efface = nullptr;
    QToolButton* bouton_recherche = nullptr;  // hint "Recherche"
    QToolButton* bouton_occurence = nullptr;  // hint "Occurence suivante"
    QToolButton* bouton_fin = nullptr;        // dialog: second "Occurence suivante", to the last row
    QPushButton* bouton_copier = nullptr;     // "Copier"
    QPushButton* AdvGlowButton18 = nullptr;   // "Coller"
    QPushButton* AdvGlowButton22 = nullptr;   // "Coller depuis COALA"
    QPushButton* bouton_quadra = nullptr;     // "Import fichier QUADRATUS"
    QPushButton* bouton_eic = nullptr;        // "Import depuis balance EIC"
    QPushButton* bouton_dia = nullptr;        // "Import depuis balance DIA"
    QPushButton* bouton_autres = nullptr;     // dialog: "Import autres formats"; window: "Import fichier PNC SAGE"
    QPushButton* bouton_pelvo = nullptr;      // dialog: "Import PELVO2022", always hidden
    QToolButton* bouton_fermer = nullptr;     // close button of the top bar
    QLineEdit* Edit1 = nullptr;               // account filter
    QLineEdit* Edit2 = nullptr;               // label filter
    QCheckBox* cxChecknum = nullptr;
    QTimer* Timer1 = nullptr;  // 100 ms: account filter
    QTimer* Timer2 = nullptr;  // 100 ms: label filter

    // The action of "Import PELVO2022" (dialog).
    std::function<void(QWidget* parent)> import_pelvo;

    // ---- commands ----
    void ajoute();            // add a row at the end
    void efface();            // cancel the pending row, or delete the current one after a question
    void recherche();         // "Recherche"
    void occurence_suivante();
    void va_a_la_fin();       // the dialog's second "Occurence suivante"
    void copier();            // the grid to the clipboard
    void filtre_compte();     // Edit1
    void filtre_libelle();    // Edit2
    void change_affichage();  // cxChecknum
    // Saves the pending row. False when it is refused: the user has been told
    // why, the row stays in edit.
    bool enregistre();
    // Saves the pending row and rereads the table (changing page).
    bool enregistre_et_relit();
    void page_grille(bool vers_le_haut);  // Page Up / Page Down sent to the grid

    // The calculated columns of an account code.
    static QString classe_de(const QString& compte);
    static QString compte_num_de(const QString& compte);
    static int nb_char_de(const QString& compte);

signals:
    void fermer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cree_composants();
    void regles_table();
    bool saisie(const QString& champ, QVariant& valeur);
    QString refus_accelerateur(const QString& accelerateur, const QString& compte) const;
    void affiche_colonnes();
    void maj_pied();
    void deplace(const std::function<bool()>& mouvement);
    void cherche(bool depuis_le_debut);
    void signale(const QString& message);
    void lance_import(const std::function<void()>& import);
    void focus_compte();

    champs_plan& etat_;
    const bool dialogue_;
    QString connexion_;
    bool compte_modifiable_ = false;
    bool relecture_prevue_ = false;
};

class TOKplan_comptable : public QDialog, public champs_plan
{
    Q_OBJECT
public:
    explicit TOKplan_comptable(QWidget* parent = nullptr);
    ~TOKplan_comptable() override;

    cadre_plan* cadre = nullptr;
    QTabWidget* cxPageControl1 = nullptr;  // one page, tab hidden
    QWidget* cxTabSheet1 = nullptr;
    QTimer* Timerajout = nullptr;          // 50 ms: opens on a new row

    // The frame's components, under the window's names.
    Table* UniTable_plan = nullptr;
    QTableView* grilleplan = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* cxChecknum = nullptr;

    // Closing saves a pending row; a refused row keeps the window open.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TOKplan_comptable* OKplan_comptable;

// The account creation of the account search: the window opened on a new
// row preset with `critere_compte`, modally; its selection_compte.
QString creation_compte_plan(QWidget* parent, bool ajout_compte, const QString& critere_compte);
