/*
 * Moves values between a cell and its editor, testing for QComboBox, QSpinBox and QLineEdit in the
 * same order both ways before falling back to the base class. The write-back compares the editor
 * with what the model holds at that moment under Qt::EditRole, so no copy of the opening value is
 * kept.
 */
#include "delegue_saisie.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

void delegue_saisie::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* liste = qobject_cast<QComboBox*>(editor)) {
        // By default findText wants the whole text in the same case, and gives -1 when no item
        // matches.
        const int i = liste->findText(index.data(Qt::EditRole).toString());
        liste->setCurrentIndex(i < 0 ? 0 : i);
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // setValue would emit valueChanged as if the user had typed; the blocker silences the
        // counter until the return.
        const QSignalBlocker bloque(spin);
        spin->setValue(index.data(Qt::EditRole).toInt());
        return;
    }
    if (auto* ligne = qobject_cast<QLineEdit*>(editor)) {
        // A key that opened the editor is typed after this.
        ligne->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void delegue_saisie::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* liste = qobject_cast<QComboBox*>(editor)) {
        if (liste->currentText() != index.data(Qt::EditRole).toString())
            model->setData(index, liste->currentText(), Qt::EditRole);
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // An empty count reads as 0 in the editor: leaving it unchanged
        // saves nothing.
        if (spin->value() != index.data(Qt::EditRole).toInt())
            model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    if (auto* ligne = qobject_cast<QLineEdit*>(editor)) {
        if (ligne->text() != index.data(Qt::EditRole).toString())
            model->setData(index, ligne->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
