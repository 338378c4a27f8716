// The page grid of the review window: the columns of the page rows with
// their captions, display forms and colours, the editors of the cells (upper
// case texts, amounts typed as expressions, accounts and identifiers with an
// ellipsis button, the accounting check box, the linked-pages spin box) and
// the keys that fill a balancing amount ("C") or open a picker ("/", ":").
//
// The model is the dataset grid adapter over the window's page table: an
// edit puts the row in edit mode and sets the field through the column's
// rule; the row is saved (with the table's checks) when the cursor leaves
// it, at once for the check box and the linked pages. A refused save keeps
// the row in edit mode with what was typed.
#pragma once

#include "delegue_saisie.h"
#include "gridmodel.h"

#include <QColor>
#include <QStringList>
#include <QStyledItemDelegate>

class TFexport_comptable;
class QTableView;

// The grid's columns, in order: component name, field, caption, hidden.
struct colonne_revue
{
    const char* composant;
    const char* champ;
    const char* titre;
    bool cachee;
};
extern const colonne_revue colonnes_revue[];
extern const int nombre_colonnes_revue;

bool champ_montant_revue(const QString& champ);
bool champ_compte_revue(const QString& champ);
// Kind of an account column for the account search: 0 CPTE_TTC, 1 CPTE_HT,
// 2 CPTE_AC1, 3 CPTE_AC2; -1 for another column.
int genre_compte_revue(const QString& champ);
// "#0.00" with a decimal comma: "25,00", "-3,50".
QString montant_revue(double v);
// The text colour of a journal code in the page grids: orange for the
// purchase journal `journal_achats` or a code starting "AC", blue-green for
// the sales journal `journal_ventes` or a code starting "FA", red for a code
// starting "??"; no colour (invalid) otherwise.
QColor couleur_journal(const QString& jo, const QString& journal_achats, const QString& journal_ventes);

class modele_revue : public DatasetModel
{
    Q_OBJECT
public:
    modele_revue(TFexport_comptable& f, Dataset* ds, QObject* parent);

    QString champ(int col) const { return columns().value(col); }

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& valeur, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant style_cellule(int ligne, const QString& c, int role) const;
    TFexport_comptable& f_;
};

class delegue_revue : public delegue_saisie
{
    Q_OBJECT
public:
    delegue_revue(TFexport_comptable& f, modele_revue* m, QTableView* grille);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    TFexport_comptable& f_;
    modele_revue* m_;
    QTableView* g_;
};

// Keys on the grid itself (no cell editor open): the "C", "/" and ":" keys
// of the cells, Enter to the next cell, Escape to drop the row's changes.
class clavier_revue : public QObject
{
public:
    clavier_revue(TFexport_comptable& f, QTableView* grille);

protected:
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    TFexport_comptable& f_;
    QTableView* g_;
};
