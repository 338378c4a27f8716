/*
 * Numbers the radio buttons found inside the box from 0 and presents the checked one as an index.
 * A child added or removed only raises a flag; the numbering is redone by the next call that reads
 * or sets the items.
 */
#include "groupe_radio.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QChildEvent>
#include <QRadioButton>

groupe_radio::groupe_radio(QWidget* parent) : QGroupBox(parent)
{
    groupe_ = new QButtonGroup(this);
    groupe_->setExclusive(true);
    connect(groupe_, &QButtonGroup::idClicked, this, &groupe_radio::itemClique);
}

void groupe_radio::childEvent(QChildEvent* event)
{
    // Qt sends the added event while the child is still under construction, before it can be
    // recognised as a QRadioButton, hence the delay.
    if (event->added() || event->removed())
        a_rassembler_ = true;
    QGroupBox::childEvent(event);
}

void groupe_radio::rassemble()
{
    if (!a_rassembler_)
        return;
    a_rassembler_ = false;
    const int coche = groupe_->checkedId();
    for (QAbstractButton* b : groupe_->buttons())
        groupe_->removeButton(b);
    int id = 0;
    for (QRadioButton* b : findChildren<QRadioButton*>())
        groupe_->addButton(b, id++);
    if (coche >= 0 && groupe_->button(coche))
        groupe_->button(coche)->setChecked(true);
}

QList<QRadioButton*> groupe_radio::items()
{
    rassemble();
    QList<QRadioButton*> liste;
    // The ids run from 0 without gaps, so the first missing one ends the list.
    for (int i = 0; QAbstractButton* b = groupe_->button(i); ++i)
        liste << static_cast<QRadioButton*>(b);
    return liste;
}

int groupe_radio::itemIndex()
{
    rassemble();
    return groupe_->checkedId();
}

void groupe_radio::setItemIndex(int index)
{
    rassemble();
    if (QAbstractButton* b = groupe_->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while they are all cleared.
    groupe_->setExclusive(false);
    for (QAbstractButton* b : groupe_->buttons())
        b->setChecked(false);
    groupe_->setExclusive(true);
}

