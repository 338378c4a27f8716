// The grid adapter: a table model over a Dataset, so that a grid shows the
// dataset's records and a grid edit goes through the same edit/set/post
// rules (beforePost, abort, database errors) as code.
// - Columns are the dataset's fields, or a chosen list of fields with
//   captions (setColumns); rows are the records, read through the dataset's
//   page cache without moving its cursor. The row under the cursor shows the
//   edit buffer while the dataset is in Edit/Insert.
// - setData(EditRole) moves the cursor to the row, edits, sets the field and
//   posts. When the post is refused or fails, an edit the grid started is
//   cancelled (the cell shows the stored value again) and postFailed() is
//   emitted with the dataset's lastError(); an edit started by code is left
//   pending. Calculated fields, read-only datasets and read-only models are
//   not editable.
// - style(row, col, role) is asked first for every role but EditRole; a valid
//   result is used (brushes, fonts, alignment, display text), an invalid one
//   falls back to the value.
// - The model follows the dataset: reset on open/close/refilter/refresh,
//   row insert/remove/move/dataChanged after a post or remove (with the
//   rows as they were shown until the change is announced). While the
//   dataset's controls are disabled it does not follow; enableControls()
//   resets it.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "dataset.h"

class QAbstractItemView;

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset = nullptr, QObject* parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const;
    // Shows only these fields, in this order; captions default to field names.
    void setColumns(const QStringList& fields, const QStringList& captions = {});
    QStringList columns() const;  // field names shown
    QString column(int col) const;  // the field name shown in one column (a cell's look-up)
    void setReadOnly(bool ro);
    bool readOnly() const;

    int fieldOfColumn(int col) const;  // dataset field index, -1 when unknown
    int columnOfField(const QString& name) const;
    QVariant value(int row, const QString& field) const;  // for style hooks

    // Keeps the view's current row and the dataset's cursor together: clicking
    // a row moves the dataset, moving the dataset selects the row.
    void attachView(QAbstractItemView* view);

    std::function<QVariant(int row, int col, int role)> style;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void postFailed(const QString& message);

private:
    void rebuild();
    void onDataChanged();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowMoved(int from, int to);
    void onRowUpdated(int row);
    void onRecordChanged();
    bool following() const;
    int sourceRow(int row) const;

    QPointer<Dataset> m_ds;
    QStringList m_fields;    // chosen fields (empty: all)
    QStringList m_captions;
    QVector<int> m_map;      // column -> field index
    int m_rows = 0;
    bool m_readOnly = false;
    bool m_syncing = false;
    // Between begin and end of a row insert/remove/move the dataset already
    // has its new rows; this maps the rows the views still see onto them.
    std::function<int(int)> m_oldToNew;
    QList<QMetaObject::Connection> m_conns;
};
