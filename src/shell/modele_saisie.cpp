/*
 * Shows the records of a Dataset as a table edited in place, with one extra row at the bottom
 * while a new record is being entered. Dataset signals keep the cached row count and the insertion
 * flag in step, and the view is told of each change. In the other direction, setData() and a
 * change of the view's current row post, move and edit the dataset. While synchro_ is set, a
 * current row moved by the model itself is not taken for the user's. The delegate adds length
 * limits, upper case and the Return key to the cell editors.
 */
#include "modele_saisie.h"

#include <QAbstractItemDelegate>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "validateurs.h"

QString delegue_ligne::champ_de(const QModelIndex& index) const
{
    auto* m = qobject_cast<const modele_saisie*>(index.model());
    return m ? m->fieldOfColumn(index.column()).toLower() : QString();
}

QWidget* delegue_ligne::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* w = delegue_saisie::createEditor(parent, option, index);
    if (auto* ligne = qobject_cast<QLineEdit*>(w)) {
        // largeurs_ and majuscules_ are looked up by the lower-case field name, so their keys must
        // be lower case. A missing or zero width sets no limit.
        const QString champ = champ_de(index);
        if (largeurs_.value(champ) > 0)
            ligne->setMaxLength(largeurs_.value(champ));
        if (majuscules_.value(champ))
            ligne->setValidator(new validateur_majuscules(ligne));
    }
    return w;
}

bool delegue_ligne::eventFilter(QObject* editor, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            auto* w = qobject_cast<QWidget*>(editor);
            // Commits before closing, because the view drops the editor and its text on closing.
            // Returning true keeps the base class from handling the key a second time.
            emit commitData(w);
            emit closeEditor(w, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return delegue_saisie::eventFilter(editor, event);
}

modele_saisie::modele_saisie(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), ds_(dataset)
{
    connect(dataset, &Dataset::dataChanged, this, [this] {
        if (suit())
            reconstruit();
    });
    connect(dataset, &Dataset::rowInserted, this, &modele_saisie::ligne_ajoutee);
    connect(dataset, &Dataset::rowRemoved, this, &modele_saisie::ligne_retiree);
    connect(dataset, &Dataset::rowMoved, this, &modele_saisie::ligne_deplacee);
    connect(dataset, &Dataset::rowUpdated, this, &modele_saisie::ligne_changee);
    connect(dataset, &Dataset::recordChanged, this, &modele_saisie::enregistrement_change);
    connect(dataset, &Dataset::stateChanged, this, &modele_saisie::suit_etat);
    connect(dataset, &Dataset::afterScroll, this, &modele_saisie::vue_suit_curseur);
    reconstruit();
}

void modele_saisie::setColumns(const QStringList& fields, const QStringList& captions)
{
    beginResetModel();
    champs_ = fields;
    libelles_ = captions;
    endResetModel();
}

int modele_saisie::columnOfField(const QString& name) const
{
    for (int i = 0; i < champs_.size(); ++i)
        if (champs_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void modele_saisie::setColonneLectureSeule(const QString& champ, bool lecture_seule)
{
    if (lecture_seule)
        lecture_seule_.insert(champ.toLower());
    else
        lecture_seule_.remove(champ.toLower());
}

bool modele_saisie::colonneLectureSeule(const QString& champ) const
{
    return lecture_seule_.contains(champ.toLower());
}

void modele_saisie::setColonneCase(const QString& champ)
{
    cases_.insert(champ.toLower());
}

void modele_saisie::setColonneMajuscules(const QString& champ)
{
    majuscules_.insert(champ.toLower());
}

// Rereads the row count and the insertion state, for changes that can't be told row by row.
// synchro_ has to be cleared before vue_suit_curseur(), which returns at once while it is set.
void modele_saisie::reconstruit()
{
    synchro_ = true;
    beginResetModel();
    lignes_ = ds_ && ds_->active() ? ds_->recordCount() : 0;
    insertion_ = ds_ && ds_->state() == DatasetState::Insert;
    endResetModel();
    synchro_ = false;
    vue_suit_curseur();
}

// The insertion row follows the dataset's state.
void modele_saisie::suit_etat()
{
    if (!suit())
        return;
    // Acts only when insertion_ differs from the state, so a repeated signal doesn't add a second
    // row. The insertion row is numbered lignes_, just past the saved records, and is not counted
    // in lignes_.
    const bool voulu = ds_->state() == DatasetState::Insert;
    if (voulu && !insertion_) {
        synchro_ = true;
    beginInsertRows(QModelIndex(), lignes_, lignes_);
        insertion_ = true;
        endInsertRows();
    synchro_ = false;
        vue_suit_curseur();
    } else if (!voulu && insertion_) {
        synchro_ = true;
    beginRemoveRows(QModelIndex(), lignes_, lignes_);
        insertion_ = false;
        endRemoveRows();
    synchro_ = false;
    }
}

void modele_saisie::ligne_ajoutee(int row)
{
    if (!suit())
        return;
    // The saved new record leaves the insertion row for its place.
    if (insertion_ && ds_->state() != DatasetState::Insert) {
        // It must go before the real row comes in, or the record would be shown twice. With three
        // records, row 3 is removed, then the record is inserted at row 1, say, and lignes_
        // becomes 4.
        synchro_ = true;
    beginRemoveRows(QModelIndex(), lignes_, lignes_);
        insertion_ = false;
        endRemoveRows();
    synchro_ = false;
    }
    if (row < 0 || row > lignes_) {
        reconstruit();
        return;
    }
    synchro_ = true;
    beginInsertRows(QModelIndex(), row, row);
    ++lignes_;
    endInsertRows();
    synchro_ = false;
    vue_suit_curseur();
}

void modele_saisie::ligne_retiree(int row)
{
    if (!suit())
        return;
    if (row < 0 || row >= lignes_) {
        reconstruit();
        return;
    }
    synchro_ = true;
    beginRemoveRows(QModelIndex(), row, row);
    --lignes_;
    endRemoveRows();
    synchro_ = false;
    vue_suit_curseur();
}

void modele_saisie::ligne_deplacee(int from, int to)
{
    if (!suit())
        return;
    if (from < 0 || to < 0 || from >= lignes_ || to >= lignes_) {
        reconstruit();
        return;
    }
    // Qt wants the row before which the moved one goes, counted before the move: from 1 to 3 gives
    // 4, from 3 to 1 gives 1. When both are equal, beginMoveRows() returns false and endMoveRows()
    // must not be called.
    const int dest = to > from ? to + 1 : to;
    synchro_ = true;
    if (beginMoveRows(QModelIndex(), from, from, QModelIndex(), dest))
        endMoveRows();
    synchro_ = false;
    if (!champs_.isEmpty())
        emit dataChanged(index(std::min(from, to), 0), index(std::max(from, to), champs_.size() - 1));
    vue_suit_curseur();
}

void modele_saisie::ligne_changee(int row)
{
    if (!suit() || row < 0 || row >= lignes_ || champs_.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, champs_.size() - 1));
}

void modele_saisie::enregistrement_change()
{
    if (!suit() || champs_.isEmpty())
        return;
    const int row = insertion_ ? lignes_ : ds_->recNo();
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, champs_.size() - 1));
}

int modele_saisie::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : lignes_ + (insertion_ ? 1 : 0);
}

int modele_saisie::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(champs_.size());
}

QVariant modele_saisie::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !ds_ || !ds_->active() || index.column() >= champs_.size() || index.row() >= rowCount())
        return QVariant();
    const QString& champ = champs_.at(index.column());
    const bool case_a_cocher = cases_.contains(champ.toLower());
    if (role != Qt::DisplayRole && role != Qt::EditRole && !(case_a_cocher && role == Qt::CheckStateRole))
        return QVariant();
    QVariant v;
    // The insertion row lies past the saved records, so its values come from the current record's
    // fields instead of a row number.
    if (insertion_ && index.row() == lignes_)
        v = ds_->fieldByName(champ).value();
    else
        v = ds_->valueAt(index.row(), ds_->fieldIndex(champ));
    // A check box column gives no display text, so that just the box is drawn; the edit role still
    // returns the stored value.
    if (case_a_cocher) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return role == Qt::EditRole ? v : QVariant();
    }
    if (role == Qt::DisplayRole && v.isNull())
        return QVariant();
    if (role == Qt::DisplayRole && majuscules_.contains(champ.toLower()))
        return v.toString().toUpper();
    return v;
}

QVariant modele_saisie::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < champs_.size())
        return libelles_.value(section).isEmpty() ? champs_.at(section) : libelles_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags modele_saisie::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !ds_)
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const QString champ = champs_.value(index.column());
    const int f = ds_->fieldIndex(champ);
    if (f < 0 || ds_->isCalculated(f) || !ds_->canModify() || lecture_seule_.contains(champ.toLower()))
        return fl;
    if (cases_.contains(champ.toLower()))
        return fl | Qt::ItemIsUserCheckable;
    return fl | Qt::ItemIsEditable;
}

bool modele_saisie::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !ds_ || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const QString champ = champs_.at(index.column());
    const bool case_a_cocher = cases_.contains(champ.toLower());
    if (case_a_cocher ? role != Qt::CheckStateRole : role != Qt::EditRole)
        return false;
    int row = index.row();
    if (!(insertion_ && row == lignes_)) {
        if (!(ds_->state() == DatasetState::Edit && ds_->recNo() == row)) {
            // The pending row is saved first; the rows may move with it.
            if (ds_->state() == DatasetState::Edit || ds_->state() == DatasetState::Insert) {
                // post() can add, remove or move rows through the slots above, and the persistent
                // index follows its record. If row 4 is aimed at and the pending row 1 is saved to
                // place 5, the target is now row 3. A reset makes the index invalid, and the value
                // is then dropped.
                const QPersistentModelIndex vise(index);
                if (!ds_->post()) {
                    emit refus(ds_->lastError());
                    return false;
                }
                if (!vise.isValid())
                    return false;
                row = vise.row();
            }
            if (ds_->recNo() != row && !ds_->moveTo(row)) {
                emit refus(ds_->lastError());
                return false;
            }
            if (!ds_->edit()) {
                emit refus(ds_->lastError());
                return false;
            }
        }
    }
    Field field = ds_->fieldByName(champ);
    QVariant v = case_a_cocher ? QVariant(value.toInt() == Qt::Checked) : value;
    // An emptied cell stores an empty string in a text field and a null value in a field of
    // another type.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = field.type() == QMetaType::QString ? QVariant(QStringLiteral("")) : QVariant();
    // Runs once the row is in edit or insertion and before the field is set, so a refusal leaves
    // that state open. The dataChanged signal makes the view read the stored value again.
    if (avant_saisie && !avant_saisie(champ, v)) {
        emit dataChanged(index, index);
        return false;
    }
    field.set(v);
    emit dataChanged(this->index(row, 0), this->index(row, int(champs_.size()) - 1));
    return true;
}

// The view must already have its model: setModel() installs a new selection model, and the
// connection is made to the one present now.
void modele_saisie::attachView(QTableView* view)
{
    vue_ = view;
    QPointer<QTableView> pv(view);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, pv](const QModelIndex& cur, const QModelIndex& prev) {
                if (synchro_ || !ds_ || !ds_->active() || !cur.isValid() || !pv)
                    return;
                if (insertion_ && cur.row() == lignes_)
                    return;
                // Saving may shift the row the user chose. Leaving insertion row 3 for row 0 with
                // a new record that sorts first makes the target row 1.
                const QPersistentModelIndex vise(cur);
                // Leaving a row saves it; a refused save keeps the user on it.
                if (ds_->state() == DatasetState::Insert || ds_->state() == DatasetState::Edit) {
                    if (!ds_->post()) {
                        const QString message = ds_->lastError();
                        synchro_ = true;
                        // The view is put back under synchro_, otherwise this change would enter
                        // the handler again and try another save. prev may be invalid, and its
                        // column -1 then becomes 0.
                        const int retour = insertion_ ? lignes_ : ds_->recNo();
                        if (retour >= 0 && retour < rowCount())
                            pv->setCurrentIndex(index(retour, std::max(0, prev.column())));
                        synchro_ = false;
                        emit refus(message);
                        return;
                    }
                }
                if (vise.isValid() && vise.row() != ds_->recNo() && !ds_->moveTo(vise.row()))
                    emit refus(ds_->lastError());
                // After a refused move this brings the view back to the record the dataset is
                // still on.
                vue_suit_curseur();
            });
}

// The view listens to these delegate signals, so emitting them writes the editor's content and
// closes it as if the user had left the cell. Without an open editor on the current cell nothing
// happens.
void modele_saisie::termine_saisie()
{
    if (!vue_)
        return;
    QWidget* editeur = vue_->indexWidget(vue_->currentIndex());
    QAbstractItemDelegate* delegue = vue_->itemDelegateForIndex(vue_->currentIndex());
    if (!editeur || !delegue)
        return;
    emit delegue->commitData(editeur);
    emit delegue->closeEditor(editeur, QAbstractItemDelegate::NoHint);
}

void modele_saisie::vue_suit_curseur()
{
    if (synchro_ || !vue_ || !ds_ || !suit())
        return;
    const int cible = insertion_ ? lignes_ : ds_->recNo();
    if (cible < 0 || cible >= rowCount())
        return;
    const QModelIndex courant = vue_->currentIndex();
    // A row that already matches is left alone, so the user's column and selection stay as they
    // are. Otherwise the view changes row but keeps its column, or takes column 0 when it had no
    // current cell.
    if (courant.isValid() && courant.row() == cible)
        return;
    synchro_ = true;
    vue_->setCurrentIndex(index(cible, courant.isValid() ? courant.column() : 0));
    synchro_ = false;
}
