/*
 * Shows the records of a dataset as table rows and sends cell edits back through the dataset's own
 * edit and post. The map from columns to field indexes and the row count are copies taken by
 * rebuild, and the row signals keep the count in step afterwards. Cell values are not kept: data()
 * asks the dataset for them at each call. While a row change is being announced, m_oldToNew
 * translates the rows the views still know into the dataset's new ones. attachView ties a view's
 * current row to the dataset's cursor, with m_syncing stopping one from driving the other in a
 * loop.
 */
#include "gridmodel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent)
{
    setDataset(dataset);
}

DatasetModel::~DatasetModel()
{
    for (const auto& c : std::as_const(m_conns))
        disconnect(c);
}

void DatasetModel::setDataset(Dataset* dataset)
{
    // m_conns also holds the connections made by attachView, so a change of dataset unties the
    // attached views; attachView has to be called again for them.
    for (const auto& c : std::as_const(m_conns))
        disconnect(c);
    m_conns.clear();
    m_ds = dataset;
    if (dataset) {
        m_conns << connect(dataset, &Dataset::dataChanged, this, &DatasetModel::onDataChanged);
        m_conns << connect(dataset, &Dataset::rowInserted, this, &DatasetModel::onRowInserted);
        m_conns << connect(dataset, &Dataset::rowRemoved, this, &DatasetModel::onRowRemoved);
        m_conns << connect(dataset, &Dataset::rowMoved, this, &DatasetModel::onRowMoved);
        m_conns << connect(dataset, &Dataset::rowUpdated, this, &DatasetModel::onRowUpdated);
        m_conns << connect(dataset, &Dataset::recordChanged, this, &DatasetModel::onRecordChanged);
        // QPointer is already null when destroyed is emitted, so onDataChanged then finds no
        // dataset and rebuild empties the model.
        m_conns << connect(dataset, &QObject::destroyed, this, &DatasetModel::onDataChanged);
    }
    rebuild();
}

Dataset* DatasetModel::dataset() const { return m_ds; }

void DatasetModel::setColumns(const QStringList& fields, const QStringList& captions)
{
    m_fields = fields;
    m_captions = captions;
    rebuild();
}

QStringList DatasetModel::columns() const
{
    QStringList out;
    const QStringList noms = m_ds ? m_ds->fieldNames() : QStringList();
    out.reserve(m_map.size());
    for (int f : m_map)
        out << (f >= 0 ? noms.value(f) : QString());
    return out;
}

QString DatasetModel::column(int col) const
{
    const int f = m_map.value(col, -1);
    return m_ds && f >= 0 ? m_ds->field(f).name() : QString();
}

void DatasetModel::setReadOnly(bool ro) { m_readOnly = ro; }
bool DatasetModel::readOnly() const { return m_readOnly; }

int DatasetModel::fieldOfColumn(int col) const { return m_map.value(col, -1); }

int DatasetModel::columnOfField(const QString& name) const
{
    if (!m_ds)
        return -1;
    const int f = m_ds->fieldIndex(name);
    return f < 0 ? -1 : m_map.indexOf(f);
}

QVariant DatasetModel::value(int row, const QString& field) const
{
    if (!m_ds || row < 0 || row >= m_rows)
        return QVariant();
    const int r = sourceRow(row);
    return r < 0 ? QVariant() : m_ds->valueAt(r, m_ds->fieldIndex(field));
}

// Gives the dataset's row for a row as the views see it, or -1 for the row that has just been
// removed. Outside an announcement the two are equal.
int DatasetModel::sourceRow(int row) const
{
    return m_oldToNew ? m_oldToNew(row) : row;
}

bool DatasetModel::following() const { return m_ds && !m_ds->controlsDisabled(); }

void DatasetModel::rebuild()
{
    beginResetModel();
    m_map.clear();
    m_rows = 0;
    if (m_ds && m_ds->active()) {
        if (m_fields.isEmpty()) {
            for (int i = 0; i < m_ds->fieldCount(); ++i)
                m_map << i;
        } else {
            for (const QString& f : std::as_const(m_fields))
                m_map << m_ds->fieldIndex(f);  // an unknown field shows an empty column
        }
        m_rows = m_ds->recordCount();
    } else {
        // Closed: the chosen columns keep their captions, without rows.
        for (int i = 0; i < m_fields.size(); ++i)
            m_map << -1;
    }
    endResetModel();
}

void DatasetModel::onDataChanged()
{
    // Tests the pointer itself rather than following(), because a vanished dataset must still lead
    // to a rebuild.
    if (m_ds && m_ds->controlsDisabled())
        return;
    rebuild();
}

void DatasetModel::onRowInserted(int row)
{
    if (!following())
        return;
    // A row equal to m_rows is an append. Anything beyond means the count no longer matches the
    // dataset, and a full reset brings them together.
    if (row < 0 || row > m_rows) {
        rebuild();
        return;
    }
    // For an insert at 2, the old row 1 stays 1 and the old row 2 is read at 3. The map is set
    // before beginInsertRows because views may read cells during that call, and dropped before the
    // count changes.
    m_oldToNew = [row](int r) { return r < row ? r : r + 1; };
    beginInsertRows(QModelIndex(), row, row);
    m_oldToNew = nullptr;
    ++m_rows;
    endInsertRows();
}

void DatasetModel::onRowRemoved(int row)
{
    if (!following())
        return;
    if (row < 0 || row >= m_rows) {
        rebuild();
        return;
    }
    // For a removal of row 2, the old row 3 is read at 2, and row 2 itself has no record left, so
    // its cells read as empty.
    m_oldToNew = [row](int r) { return r < row ? r : (r == row ? -1 : r - 1); };
    beginRemoveRows(QModelIndex(), row, row);
    m_oldToNew = nullptr;
    --m_rows;
    endRemoveRows();
}

void DatasetModel::onRowMoved(int from, int to)
{
    if (!following())
        return;
    if (from < 0 || to < 0 || from >= m_rows || to >= m_rows) {
        rebuild();
        return;
    }
    // Qt wants the row before which the moved one lands, counted before the move: going from 1 to
    // 3 gives 4, going from 3 to 1 gives 1.
    const int dest = to > from ? to + 1 : to;
    // Moving 1 to 3 maps the old rows 1, 2, 3 to 3, 1, 2; moving 3 to 1 maps them to 2, 3, 1. Rows
    // outside the span keep their number.
    m_oldToNew = [from, to](int r) {
        if (r == from)
            return to;
        if (from < to && r > from && r <= to)
            return r - 1;
        if (from > to && r >= to && r < from)
            return r + 1;
        return r;
    };
    // beginMoveRows refuses a move onto the same place, and endMoveRows must not be called after a
    // refusal.
    const bool moving = beginMoveRows(QModelIndex(), from, from, QModelIndex(), dest);
    m_oldToNew = nullptr;
    if (moving)
        endMoveRows();
    // Sent even when from equals to, so that a record that kept its place is repainted too.
    if (!m_map.isEmpty())
        emit dataChanged(index(std::min(from, to), 0), index(std::max(from, to), m_map.size() - 1));
}

void DatasetModel::onRowUpdated(int row)
{
    if (!following() || row < 0 || row >= m_rows || m_map.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, m_map.size() - 1));
}

void DatasetModel::onRecordChanged()
{
    if (!following() || m_map.isEmpty())
        return;
    const int row = m_ds->recNo();
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, m_map.size() - 1));
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_map.size();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_ds || index.row() >= m_rows || index.column() >= m_map.size())
        return QVariant();
    if (style && role != Qt::EditRole) {
        const QVariant s = style(index.row(), index.column(), role);
        if (s.isValid())
            return s;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int f = m_map.at(index.column());
    if (f < 0)
        return QVariant();
    const int row = sourceRow(index.row());
    if (row < 0)
        return QVariant();
    const QVariant v = m_ds->valueAt(row, f);
    // A null or binary value displays as an empty cell; the edit role still receives the raw
    // value.
    if (role == Qt::DisplayRole && (v.isNull() || v.typeId() == QMetaType::QByteArray))
        return QVariant();
    return v;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_map.size()) {
        // The caption comes first, then the chosen field's name, which works on a closed dataset
        // too, then the name from the dataset when all fields are shown.
        if (section < m_captions.size() && !m_captions.at(section).isEmpty())
            return m_captions.at(section);
        if (section < m_fields.size())
            return m_fields.at(section);
        const int f = m_map.at(section);
        return m_ds && f >= 0 ? m_ds->fieldNames().value(f) : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const int f = m_map.value(index.column(), -1);
    if (!m_readOnly && m_ds && f >= 0 && m_ds->canModify() && !m_ds->isCalculated(f))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Dataset* ds = m_ds;
    const int row = index.row();
    const int f = m_map.at(index.column());
    bool startedHere = false;
    // An edit already pending on this row is continued, with its other changed fields; otherwise
    // the cursor is moved here and a new edit opened.
    if (!(ds->state() == DatasetState::Edit && ds->recNo() == row)) {
        if (!ds->moveTo(row) || !ds->edit()) {
            emit postFailed(ds->lastError());
            return false;
        }
        startedHere = true;
    }
    Field field = ds->field(f);
    QVariant v = value;
    // An emptied cell of a non-text column is a NULL, of a text column an
    // empty text (whether the editor gave a null or an empty string).
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = field.type() == QMetaType::QString ? QVariant(QStringLiteral("")) : QVariant();
    field.set(v);
    if (!ds->post()) {
        // The message is taken before cancel(), so that whatever cancel() does to lastError()
        // cannot change what is reported.
        const QString msg = ds->lastError();
        if (startedHere)
            ds->cancel();
        emit postFailed(msg);
        emit dataChanged(index, index);
        return false;
    }
    return true;
}

// The view must already have this model set: setModel gives a view a new selection model, and a
// connection to the earlier one would be of no use. Otherwise the call does nothing.
void DatasetModel::attachView(QAbstractItemView* view)
{
    if (!view || !view->selectionModel() || view->model() != this)
        return;
    QItemSelectionModel* sel = view->selectionModel();
    QPointer<QAbstractItemView> pv(view);
    m_conns << connect(sel, &QItemSelectionModel::currentRowChanged, this,
                       [this, pv](const QModelIndex& cur, const QModelIndex&) {
                           if (m_syncing || !m_ds || !cur.isValid() || !m_ds->active())
                               return;
                           // The view was probably moved by the dataset itself, or the row is
                           // already current, so there is nothing to move.
                           if (cur.row() == m_ds->recNo())
                               return;
                           if (!m_ds->moveTo(cur.row())) {
                               emit postFailed(m_ds->lastError());
                               // Back on the record that could not be left.
                               if (pv) {
                                   // Without the flag, putting the view back would re-enter this
                                   // handler and ask the dataset to move again.
                                   m_syncing = true;
                                   const int r = m_ds->recNo();
                                   if (r >= 0 && r < m_rows)
                                       pv->setCurrentIndex(this->index(r, std::max(0, cur.column())));
                                   m_syncing = false;
                               }
                           }
                       });
    if (m_ds) {
        m_conns << connect(m_ds.data(), &Dataset::afterScroll, this, [this, pv]() {
            if (m_syncing || !pv || !following())
                return;
            const int r = m_ds->recNo();
            if (r < 0 || r >= m_rows)
                return;
            // A view without a current cell reports column -1; column 0 is used then.
            const int col = std::max(0, pv->currentIndex().column());
            if (pv->currentIndex().row() == r)
                return;
            m_syncing = true;
            pv->setCurrentIndex(index(r, col));
            m_syncing = false;
        });
    }
}
