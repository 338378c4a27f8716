// A group of radio buttons read as one item index (-1: none chosen), as the
// forms and dialogs of the program use it.
#pragma once

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QRadioButton;

class groupe_radio : public QGroupBox
{
    Q_OBJECT
public:
    explicit groupe_radio(QWidget* parent = nullptr);

    // The radio buttons of the group, in the order of the form.
    QList<QRadioButton*> items();
    int itemIndex();
    void setItemIndex(int index);

signals:
    void itemClique(int index);  // the user chose an item

protected:
    void childEvent(QChildEvent* event) override;

private:
    void rassemble();
    QButtonGroup* groupe_ = nullptr;
    bool a_rassembler_ = true;
};
