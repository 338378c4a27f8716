/*
 * Builds the window-wide action that starts a search.
 */
#include "raccourcis.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

QAction* action_go(QWidget* fenetre)
{
    auto* go = new QAction(QStringLiteral("GO"), fenetre);
    go->setObjectName(QStringLiteral("GO"));
    // Qt tells Return on the main keyboard from Enter on the keypad, so both are listed.
    go->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_F10), QKeySequence(Qt::CTRL | Qt::Key_Return),
                      QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    go->setShortcutContext(Qt::WindowShortcut);
    fenetre->addAction(go);
    return go;
}
