// Answering modal dialogs from a test, as a user would.
//
// A modal dialog blocks in its own exec() loop, so the answer must be armed
// before the code that opens it runs:
//
//     auto reply = answer_modal("Oui");        // object name or caption
//     const int r = dialog.exec();              // the reply presses "Oui"
//     QVERIFY2(reply->pressed, qPrintable(reply->error));
//
// Buttons are found among the visible, enabled buttons of the dialog, first
// by object name, then by caption (the '&' of a shortcut ignored), and are
// pressed with a real mouse click.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

struct ModalReply
{
    bool pressed = false;       // the button was found and clicked
    QString error;              // why it was not, when it was not
    QPointer<QWidget> dialog;   // the modal widget that was answered
};

// Waits for the next modal widget (QApplication::activeModalWidget), then
// after `after_ms` calls `inspect` on it when given (to look at or grab the
// dialog while it is up) and presses `button`. Gives up, with `error` set,
// when no modal widget shows within `timeout_ms`. Returns at once; the reply
// is filled in from the event loop. Keep the returned handle while the
// dialog runs: dropping it cancels an answer that has not happened yet.
std::shared_ptr<ModalReply> answer_modal(const QString& button, int after_ms = 0,
                                         std::function<void(QWidget*)> inspect = {},
                                         int timeout_ms = 5000);

// Runs the event loop until a modal widget is active and returns it, or
// nullptr after `timeout_ms`.
QWidget* wait_modal(int timeout_ms = 5000);

// Clicks the visible, enabled button of `dialog` named `button` (object name
// or caption); false when there is none.
bool press_button(QWidget* dialog, const QString& button);
