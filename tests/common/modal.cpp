#include "modal.h"

#include <QAbstractButton>
#include <QDialog>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

constexpr int poll_ms = 20;
// How long the scripted answers wait for their next dialog: a step may be a
// whole export or recognition on a loaded two-core machine.
constexpr int attente_etape_ms = 60000;
// How long a dialog uncovered by the one above it must stay up to count as
// the next step when it does not show what the step expects.
constexpr int attente_revue_ms = 1000;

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

Reponses::Reponses(const QList<Etape>& etapes) : etapes_(etapes)
{
    echeance_ = QDeadlineTimer(attente_etape_ms);
    echeance_derniere_ = QDeadlineTimer(3 * attente_etape_ms);
    connect(&minuterie_, &QTimer::timeout, this, &Reponses::tic);
    minuterie_.start(20);
}

QString Reponses::bilan() const
{
    QString b = erreurs_.join(QLatin1Char('\n'));
    if (!finies())
        b += QStringLiteral("\nstep %1 of %2 never came; dialogs seen: %3")
                 .arg(suivante_ + 1)
                 .arg(etapes_.size())
                 .arg(textes.join(QStringLiteral(" | ")));
    return b;
}

QString Reponses::texte_de(QWidget* w)
{
    QStringList t;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            t << l->text();
    return t.join(QLatin1Char('\n'));
}

bool Reponses::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Hide) {
        if (o == derniere_)
            partie_ = true;
        // Shown again later, it is a new dialog.
        vues_.removeAll(static_cast<QWidget*>(o));
        o->removeEventFilter(this);
    }
    return false;
}

void Reponses::ferme(QWidget* w, const QString& pourquoi)
{
    textes << texte_de(w);
    erreurs_ << pourquoi.arg(texte_de(w));
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else
        w->close();
}

void Reponses::tic()
{
    QWidget* w = QApplication::activeModalWidget();
    if (w && !w->isVisible())
        w = nullptr;
    // A progress window comes and goes with the work; it is never a step.
    if (w && w->inherits("TFormprogresswexo"))
        return;
    if (derniere_ && w != derniere_)
        partie_ = true;

    // Once the steps are over or given up, a dialog left up would hold the
    // test in its event loop until the test program is killed: whatever
    // stays up that long is closed, and the test fails on its own.
    if (finies() || abandon_) {
        if (w != attardee_) {
            attardee_ = w;
            attardee_depuis_ = QDeadlineTimer(abandon_ ? 0 : attente_etape_ms);
        }
        if (w && attardee_depuis_.hasExpired()) {
            attardee_ = nullptr;
            ferme(w, abandon_ ? QStringLiteral("dialog left up after the steps were given up: closed \"%1\"")
                              : QStringLiteral("dialog left up after the last step: closed \"%1\""));
        }
        return;
    }
    if (echeance_.hasExpired()) {
        // The dialog last answered may still be at work (a long export
        // under its progress window): it gets a longer while before it is
        // closed.
        if (w && w == derniere_ && !partie_ && !echeance_derniere_.hasExpired())
            return;
        abandon_ = true;
        erreurs_ << QStringLiteral("step %1 of %2 not answered within %3 s")
                        .arg(suivante_ + 1)
                        .arg(etapes_.size())
                        .arg(attente_etape_ms / 1000);
        if (w) {
            attardee_ = nullptr;
            ferme(w, QStringLiteral("closed \"%1\""));
        }
        return;
    }
    if (!w || (w == derniere_ && !partie_)) {
        revue_ = nullptr;
        return;
    }
    // A dialog answered earlier that shows again without having been hidden
    // is only uncovered: the dialog above it closed and the code that opened
    // that one goes on (it may close this one too). It is the next step when
    // it shows what the step expects, or once it has stayed up a while.
    if (vues_.contains(w)) {
        QString attendu = etapes_[suivante_].contient;
        attendu.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (attendu.isEmpty() || !texte_de(w).contains(attendu)) {
            if (revue_ != w) {
                revue_ = w;
                revue_depuis_ = QDeadlineTimer(attente_revue_ms);
                return;
            }
            if (!revue_depuis_.hasExpired())
                return;
        }
    }
    revue_ = nullptr;
    const Etape& e = etapes_[suivante_++];
    echeance_ = QDeadlineTimer(attente_etape_ms);
    echeance_derniere_ = QDeadlineTimer(3 * attente_etape_ms);
    const QString texte = texte_de(w);
    textes << texte;
    QString attendu = e.contient;
    attendu.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!attendu.isEmpty() && !texte.contains(attendu))
        erreurs_ << QStringLiteral("step %1: expected \"%2\" in \"%3\"").arg(suivante_).arg(attendu, texte);
    derniere_ = w;
    partie_ = false;
    if (!vues_.contains(w)) {
        vues_ << w;
        w->installEventFilter(this);
    }
    if (e.action) {
        e.action(w);
        return;
    }
    QPointer<QWidget> cible(w);
    const QString bouton = e.bouton;
    const int n = suivante_;
    QTimer::singleShot(0, this, [this, cible, bouton, n] {
        if (!press_button(cible, bouton))
            erreurs_ << QStringLiteral("step %1: no button \"%2\"").arg(n).arg(bouton);
    });
}

std::unique_ptr<Reponses> repond(const QList<Etape>& etapes)
{
    return std::make_unique<Reponses>(etapes);
}
