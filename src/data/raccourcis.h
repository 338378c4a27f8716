// Keyboard shortcuts shared by the dialogs.
#pragma once

class QAction;
class QWidget;

// The "GO" action of the search dialogs (object name "GO"): F3, F10,
// Ctrl+Return and Ctrl+Enter anywhere in the window. Added to `fenetre`,
// which owns it; the caller connects what it starts.
QAction* action_go(QWidget* fenetre);
