// The account search dialog: finds an account of the dossier's chart of
// accounts (Plan_comptable2014) by number or by label, restricted to one kind
// of account, and lets the user choose it.
//
// Use: create, set `type_cpte` ("C" customers, "F" suppliers, "S"
// sub-accounts, empty for general accounts), put the searched text into
// `Edit1` (number) or `Edit2` (label), exec(); on result 1 read the code of
// the current row of `dxMemData1` (code_choisi()). recherche_compte() below
// does all of that by the callers' shared rule.
//
// The search runs on the dossier connection (UNconnection_dossier unless
// another connection name is given). The searched value is always bound; the
// LIKE patterns escape the user's "%", "_" and the escape character itself,
// so they are matched literally on SQLite and MariaDB alike.
//
// Account creation hands over to the chart-of-accounts window, which lives in
// the shell: the shell installs `creation_compte`. Without it the "Création
// cpte" buttons stay hidden.
#pragma once

#include <QDialog>
#include <QString>

class DatasetModel;
class MemTable;
class Query;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QCloseEvent;
class QWidget;
namespace Ui { class TOKcherche_cpte; }

class TOKcherche_cpte : public QDialog
{
    Q_OBJECT
public:
    explicit TOKcherche_cpte(QWidget* parent = nullptr);
    ~TOKcherche_cpte() override;

    // Account creation through the chart-of-accounts window: opens it in
    // creation mode (ajout_compte), preset with critere_compte, modally, and
    // returns its selection_compte (empty when nothing was created).
    using hook_creation_compte = QString (*)(QWidget* parent, bool ajout_compte, const QString& critere_compte);
    static hook_creation_compte creation_compte;

    QString type_cpte;  // "C", "F", "S" or empty (general accounts)

    // Connection the search runs on (default "UNconnection_dossier").
    void setConnectionName(const QString& nom);
    QString connectionName() const;

    // Runs the search of Edit1 / Edit2 into dxMemData1; returns the rows taken.
    int charge();

    // The Code of the current row of dxMemData1, trimmed (empty when none).
    QString code_choisi() const;

    // Components.
    QLabel* Libelle = nullptr;          // header panel
    QStackedWidget* pages = nullptr;    // criteria page and result page, tabs hidden
    QWidget* page_criteres = nullptr;
    QWidget* page_resultat = nullptr;
    QLineEdit* Edit1 = nullptr;         // "N° de cpte :"
    QLineEdit* Edit2 = nullptr;         // "Libelle :"
    QAction* GO = nullptr;              // F3, F10, Ctrl+Enter
    QPushButton* cxok = nullptr;        // "GO" on the criteria page
    QPushButton* annule_criteres = nullptr;
    QPushButton* cxButton5 = nullptr;   // "Création cpte" on the criteria page
    QTableView* cxGrid1 = nullptr;
    QLabel* pied_grille = nullptr;      // "<n> cpte(s) sélectionné(s)"
    QPushButton* cxok_resultat = nullptr;
    QPushButton* annule_resultat = nullptr;
    QPushButton* cxButton4 = nullptr;   // "Nouvelle recherche"
    QPushButton* cxButton11 = nullptr;  // "Création cpte" on the result page
    QWidget* Panel4 = nullptr;          // first / page up / page down / last
    QPushButton* premier = nullptr;
    QPushButton* page_precedente = nullptr;
    QPushButton* page_suivante = nullptr;
    QPushButton* dernier = nullptr;
    QTimer* Timer1 = nullptr;           // 10 ms one-shot that runs GO

    MemTable* dxMemData1 = nullptr;     // Code (20), Nom (30), Accelerateur (6)
    Query* UniQueryplan = nullptr;

    void goClick();             // "GO": search on the criteria page, choose on the result page
    void cree_compte();         // "Création cpte"
    void nouvelle_recherche();  // "Nouvelle recherche"
    void reject() override;     // "Annule", Escape: result 2 (refused while a search runs)

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void envoie_touche(int touche);  // one key press and release to the grid
    void met_a_jour_pied();
    void montre_creation();

    QString m_connexion;
    bool m_recherche_vide = true;  // no search yet, or the last one found nothing
    bool m_en_charge = false;      // a search is running (events are pumped)

    Ui::TOKcherche_cpte* ui;
    DatasetModel* m_modele = nullptr;
};

// The callers' shared rule: trims the text; a first letter C, F or S becomes
// the kind and is removed; for a general or sub-account kind a text that does
// not begin with "0" is searched as a number (Edit1), otherwise its letters
// and blanks are searched as a label (Edit2). Returns the chosen code trimmed,
// or an empty text when the search was cancelled; *type_cpte (when given)
// receives the kind used.
QString recherche_compte(QWidget* parent, const QString& texte, QString* type_cpte = nullptr);

// The dialog opened on a kind and a number or label, shown modally; the
// chosen code trimmed, or an empty text when the search was cancelled.
QString cherche_cpte(QWidget* parent, const QString& type_cpte, const QString& numero, const QString& libelle);
