// The supplier and customer card frame: the one editor of the cards of
// `parametres_fournisseurs`, embedded as `Cadrefournisseurs1` in the card
// picker, the settings dialog and the OCR windows.
//
// - The frame creates its tables and queries on the dossier connection but
//   never opens the card table: the window that hosts it does.
// - Every save of a card, typed or appended by code, goes through the six
//   checks of the table's beforePost (identifier, name, the two thresholds
//   of the alternative accounts, unique identifier, unique name); a refused
//   save keeps the card in edit with its values and lastError() gives the
//   message.
// - The list shows the cards sorted by name; its two filters (name, accounts)
//   are filters of the list only: the card table itself keeps every card, so
//   that code walking it (the supplier lookup) sees them all.
// - Account editors take a typed account through DataModule1->controle_compte
//   and open the account search on "/", ":" or their button.
#pragma once

#include <QFrame>
#include <QHash>
#include <QString>
#include <QStringList>

#include "dataset.h"

class DatasetModel;
class Query;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QAction;
namespace Ui { class TCadrefournisseurs; }

class TCadrefournisseurs : public QFrame
{
    Q_OBJECT
public:
    // The tables and queries run on the connection `connexion` (the dossier
    // connection unless told otherwise).
    explicit TCadrefournisseurs(QWidget* parent = nullptr, const QString& connexion = QString());
    ~TCadrefournisseurs() override;

    // The main window's card import from another dossier; true when cards
    // were imported. Installed by the shell; without it "Import fournisseurs"
    // is hidden.
    using hook_import = bool (*)(QWidget* parent);
    static hook_import importparametres;

    // ---- datasets ----
    Table* UniTablefournisseur = nullptr;  // parametres_fournisseurs, calculated cptegestion
    Table* UniTablecol = nullptr;          // parametres_colonnes of the current card, read-only
    Query* UniQueryLOOKID = nullptr;       // the card of an Identification
    Query* UniQuerylooklib = nullptr;      // the card of a Raison_sociale
    Query* UniQuerydeletecol = nullptr;    // deletes the column rows of :ID_fournisseur
    Query* UniQueryaddcol = nullptr;       // inserts one column row
    Query* UniQuerycol = nullptr;          // the column rows of :ID_fournisseur
    DatasetModel* DataSourcefournisseur = nullptr;
    DatasetModel* DataSourcecol = nullptr;

    // Name and identifier of the card when its editing began (empty for a
    // new card).
    QString anciennom;
    QString ancienid;

    // ---- components ----
    QLineEdit* Edit1 = nullptr;  // name filter, upper case
    QLineEdit* Edit2 = nullptr;  // account filter, upper case
    QTableView* grillefournisseur = nullptr;
    QLabel* pied_grille = nullptr;  // number of listed cards
    QWidget* DBNavigator1 = nullptr;
    QToolButton* nav_premier = nullptr;
    QToolButton* nav_page_precedente = nullptr;
    QToolButton* nav_precedent = nullptr;
    QToolButton* nav_suivant = nullptr;
    QToolButton* nav_page_suivante = nullptr;
    QToolButton* nav_dernier = nullptr;
    QToolButton* nav_inserer = nullptr;
    QToolButton* nav_supprimer = nullptr;
    QToolButton* nav_modifier = nullptr;
    QToolButton* nav_enregistrer = nullptr;
    QToolButton* nav_annuler = nullptr;
    QToolButton* nav_rafraichir = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // "Import fournisseurs"
    // A button whose action the host supplies: hidden until the host shows it
    // and connects its clicked() signal.
    QToolButton* SpeedButton2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Paramêtres pricipaux"
    QWidget* TabSheet2 = nullptr;  // "Paramétres document"
    QWidget* TabSheet3 = nullptr;  // "Paramêtres corps"
    QTableView* grillecol = nullptr;
    QTimer* Timer1 = nullptr;  // 20 ms: name filter
    QTimer* Timer2 = nullptr;  // 20 ms: account filter

    // The editor of a column of the card (its object name is "DB" + column),
    // nullptr when the frame has none for it.
    QLineEdit* editeur(const QString& colonne) const;
    // The button that opens the account search of an account editor.
    QAction* bouton_recherche(const QString& colonne) const;

    // The name filter: empties Edit2, clears the list filter, then keeps the
    // cards whose Raison_sociale contains Edit1's trimmed text.
    void je_filtre_les_fournisseurs();
    // The account filter: the same with Edit2 on cptegestion, emptying Edit1.
    void je_filtre_les_fournisseurs_sur_les_cptes();
    // Both filters off and their editors emptied.
    void efface_filtres();
    // Number of cards the list shows.
    int nombre_fiches_affichees() const;

    // Saves the card being edited or inserted, after writing into it an
    // account still being typed. False when refused: the user has been told
    // why (the message is also in lastError() of the table), the card stays
    // in edit. True when there was nothing to save.
    bool enregistre();
    // The message of the last refused save, empty when none.
    QString derniere_erreur() const { return derniere_erreur_; }

    // The account search of an account editor, as "/" starts it.
    void recherche_compte_de(const QString& colonne);

    // The calculated cptegestion of a card's accounts: the non-blank
    // accounts, trailing zeros removed, joined by ",", at most 30 characters.
    static QString calcule_cptegestion(const QString& tiers, const QString& acc1, const QString& acc2,
                                       const QString& acc3);

signals:
    // Enter or a double click in the list: the current card is chosen.
    void grilleValidee();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct lien
    {
        QLineEdit* editeur = nullptr;
        QString champ;
        enum Genre { Texte, Compte, Entier, Reel } genre = Texte;
    };

    void cree_datasets(const QString& connexion);
    void lie_editeurs();
    void UniTablefournisseurBeforePost(Dataset& ds);
    void UniTablefournisseurCalcFields(Dataset& ds);
    void etat_change();
    void relit();
    void affiche(const lien& l);
    void saisit(const lien& l);
    bool valide_compte(const lien& l);
    bool valide_comptes_en_cours();
    bool prepare_edition();
    void PageControl1Change();
    void SpeedButton1Click();
    void applique_filtre(int colonne, const QString& texte);
    void maj_pied();
    void suit_table();
    void va_a_ligne(int ligne);
    void nav_deplace(int vers);
    void supprime();
    void signale(const QString& message);
    const lien* lien_de(QObject* editeur) const;

    Ui::TCadrefournisseurs* ui;
    QSortFilterProxyModel* filtre_ = nullptr;
    QList<lien> liens_;
    QHash<QString, QAction*> boutons_;
    bool relecture_ = false;
    bool recherche_en_cours_ = false;
    bool synchro_ = false;
    DatasetState etat_precedent_ = DatasetState::Inactive;
    QString derniere_erreur_;
};
