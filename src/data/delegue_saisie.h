// The editors of the grids' cells: what an editor shows of the cell and what
// it gives back.
#pragma once

#include <QStyledItemDelegate>

// A delegate whose list, counter and line editors show the cell's edit value
// (a list takes its first item when the value is not in it; a counter shows
// it without announcing a change) and write back only a changed value: an
// unchanged cell saves nothing (no check, no save count). Other editors are
// left to QStyledItemDelegate.
class delegue_saisie : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
