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
    if (o == derniere_ && e->type() == QEvent::Hide)
        partie_ = true;
    return false;
}

void Reponses::tic()
{
    if (finies()) {
        minuterie_.stop();
        return;
    }
    if (echeance_.hasExpired()) {
        // Given up: a dialog left up now would hold the test until its
        // program is killed, so it is closed and the test fails on its own.
        minuterie_.stop();
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && !(w == derniere_ && !partie_)) {
            textes << texte_de(w);
            erreurs_ << QStringLiteral("step %1 of %2 not answered within %3 s: closed \"%4\"")
                            .arg(suivante_ + 1)
                            .arg(etapes_.size())
                            .arg(attente_etape_ms / 1000)
                            .arg(texte_de(w));
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
        return;
    }
    QWidget* w = QApplication::activeModalWidget();
    // A progress window comes and goes with the work; it is never a step.
    if (w && w->inherits("TFormprogresswexo"))
        return;
    if (derniere_ && w != derniere_)
        partie_ = true;
    if (!w || !w->isVisible() || (w == derniere_ && !partie_))
        return;
    const Etape& e = etapes_[suivante_++];
    echeance_ = QDeadlineTimer(attente_etape_ms);
    const QString texte = texte_de(w);
    textes << texte;
    QString attendu = e.contient;
    attendu.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!attendu.isEmpty() && !texte.contains(attendu))
        erreurs_ << QStringLiteral("step %1: expected \"%2\" in \"%3\"").arg(suivante_).arg(attendu, texte);
    if (derniere_)
        derniere_->removeEventFilter(this);
    derniere_ = w;
    partie_ = false;
    w->installEventFilter(this);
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
