// A grid model for editing a dataset row by row, as the settings grids do:
// a cell change goes into the record's edit buffer, and the record is saved
// when the user leaves the row (or when the window saves it), so that the
// row rules of beforePost see the whole row.
// - While the dataset is inserting, one more row at the end shows the new
//   record; it becomes a row of the dataset (at its place in the order) when
//   it is saved, and goes away when it is cancelled.
// - `avant_saisie` is asked before a typed value is set: it may change the
//   value, or refuse it (the field keeps its value).
// - A refused save when the user leaves the row keeps the row current, in
//   edit, and `refus` gives the message.
// - Boolean columns marked with setColonneCase show a check box.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

#include "dataset.h"

class QTableView;

#include "delegue_saisie.h"
#include <QHash>

// The cell editor of such grids: line editors limited to a column's width,
// upper case on the columns that want it; Enter moves on to the next cell as
// Tab does.
class delegue_ligne : public delegue_saisie
{
public:
    using delegue_saisie::delegue_saisie;
    void setLargeur(const QString& champ, int largeur) { largeurs_.insert(champ.toLower(), largeur); }
    void setMajuscules(const QString& champ) { majuscules_.insert(champ.toLower(), true); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    QString champ_de(const QModelIndex& index) const;
    QHash<QString, int> largeurs_;
    QHash<QString, bool> majuscules_;
};

class modele_saisie : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit modele_saisie(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return ds_; }
    void setColumns(const QStringList& fields, const QStringList& captions = {});
    QStringList columns() const { return champs_; }
    int columnOfField(const QString& name) const;
    QString fieldOfColumn(int col) const { return champs_.value(col); }
    void setColonneLectureSeule(const QString& champ, bool lecture_seule);
    bool colonneLectureSeule(const QString& champ) const;
    void setColonneCase(const QString& champ);
    // The column shows its texts in capitals (what is stored is unchanged).
    void setColonneMajuscules(const QString& champ);

    // Row of the record being inserted, -1 when none.
    int ligne_insertion() const { return insertion_ ? lignes_ : -1; }
    // Dataset row of a grid row (-1 for the insertion row).
    int ligne_dataset(int row) const { return row < lignes_ ? row : -1; }

    // Keeps the view's current row and the dataset's cursor together.
    void attachView(QTableView* view);
    // Writes the text of a cell editor still open into the row and closes
    // the editor (before the window saves, moves or cancels the row).
    void termine_saisie();

    std::function<bool(const QString& champ, QVariant& valeur)> avant_saisie;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void refus(const QString& message);

private:
    void reconstruit();
    void suit_etat();
    void ligne_ajoutee(int row);
    void ligne_retiree(int row);
    void ligne_deplacee(int from, int to);
    void ligne_changee(int row);
    void enregistrement_change();
    bool suit() const { return ds_ && !ds_->controlsDisabled(); }
    void vue_suit_curseur();

    QPointer<Dataset> ds_;
    QStringList champs_, libelles_;
    QSet<QString> lecture_seule_, cases_, majuscules_;
    int lignes_ = 0;
    bool insertion_ = false;
    bool synchro_ = false;
    QPointer<QTableView> vue_;
};
