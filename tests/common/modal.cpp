#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

namespace {

constexpr int poll_ms = 20;

QString plain_caption(QString caption)
{
    // "&&" is a literal ampersand, a single '&' marks the shortcut letter.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption;
}

QAbstractButton* find_button(QWidget* dialog, const QString& button)
{
    const auto buttons = dialog->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons)
        if (b->isVisible() && b->isEnabled() && b->objectName() == button)
            return b;
    for (QAbstractButton* b : buttons)
        if (b->isVisible() && b->isEnabled() && plain_caption(b->text()) == button)
            return b;
    return nullptr;
}

void press_now(const std::shared_ptr<ModalReply>& reply, const QString& button,
               const std::function<void(QWidget*)>& inspect)
{
    QWidget* dialog = reply->dialog;
    if (!dialog || !dialog->isVisible()) {
        reply->error = QStringLiteral("the dialog closed before \"%1\" was pressed").arg(button);
        return;
    }
    if (inspect)
        inspect(dialog);
    if (!reply->dialog || !dialog->isVisible()) {
        reply->error = QStringLiteral("the dialog closed while it was inspected");
        return;
    }
    if (!press_button(dialog, button)) {
        reply->error = QStringLiteral("no visible, enabled button \"%1\" in %2")
                           .arg(button, dialog->metaObject()->className());
        return;
    }
    reply->pressed = true;
    reply->error.clear();
}

} // namespace

bool press_button(QWidget* dialog, const QString& button)
{
    if (!dialog)
        return false;
    QAbstractButton* b = find_button(dialog, button);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    return true;
}

QWidget* wait_modal(int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!QApplication::activeModalWidget() && !deadline.hasExpired())
        QTest::qWait(poll_ms);
    return QApplication::activeModalWidget();
}

std::shared_ptr<ModalReply> answer_modal(const QString& button, int after_ms,
                                         std::function<void(QWidget*)> inspect, int timeout_ms)
{
    auto reply = std::make_shared<ModalReply>();
    reply->error = QStringLiteral("no modal dialog showed within %1 ms").arg(timeout_ms);

    // The armed answer holds the reply weakly: once the test drops its
    // handle, nothing is pressed any more.
    std::weak_ptr<ModalReply> weak = reply;
    auto* poll = new QTimer(qApp);
    poll->setInterval(poll_ms);
    const QDeadlineTimer deadline(timeout_ms);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto r = weak.lock();
        QWidget* dialog = QApplication::activeModalWidget();
        if (!r || deadline.hasExpired() || (dialog && dialog->isVisible())) {
            poll->stop();
            poll->deleteLater();
        }
        if (!r || !dialog || !dialog->isVisible())
            return;
        r->dialog = dialog;
        r->error = QStringLiteral("\"%1\" was not pressed yet").arg(button);
        if (after_ms <= 0) {
            press_now(r, button, inspect);
            return;
        }
        QTimer::singleShot(after_ms, qApp, [=] {
            if (auto later = weak.lock())
                press_now(later, button, inspect);
        });
    });
    poll->start();
    return reply;
}
