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

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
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

// Answers the modal dialogs that show one after the other while the code
// under test runs: each step waits for the next modal widget (a shared box
// shown again counts as a new one), checks the text it shows and presses a
// button, or hands the widget to an action. Presses are deferred to the
// event loop, so that a dialog opened by the press is answered by the next
// step. A step is given up when its dialog has not come 60 s after the
// one before; a dialog then left up, or still up 60 s after the last step,
// is closed so that the test fails instead of hanging.
//
//     auto r = repond({{"Oui", "Confirmer la création"}, {"OK"}});
//     clique(fenetre.BitBtn1);
//     QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
//     QVERIFY2(r->ok(), qPrintable(r->bilan()));
struct Etape {
    Etape(const QString& b, const QString& c = QString(), std::function<void(QWidget*)> a = {})
        : bouton(b), contient(c), action(std::move(a))
    {
    }
    QString bouton;
    QString contient;  // text the dialog shows ("\r" as a line break); empty: any
    std::function<void(QWidget*)> action;
};

class Reponses : public QObject
{
public:
    explicit Reponses(const QList<Etape>& etapes);
    bool finies() const { return suivante_ >= etapes_.size(); }
    bool ok() const { return finies() && erreurs_.isEmpty(); }
    // The errors met, and the step that never came with what was seen.
    QString bilan() const;
    QStringList textes;  // what each answered dialog showed

    // The visible labels of a dialog, one a line.
    static QString texte_de(QWidget* w);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tic();
    void ferme(QWidget* w, const QString& pourquoi);

    QList<Etape> etapes_;
    int suivante_ = 0;
    QTimer minuterie_;
    QDeadlineTimer echeance_;
    QDeadlineTimer echeance_derniere_;
    bool abandon_ = false;  // a step never came: nothing more is answered
    QList<QPointer<QWidget>> vues_;  // answered, and not hidden since
    QPointer<QWidget> revue_;  // uncovered again, waiting to be a step
    QDeadlineTimer revue_depuis_;
    QPointer<QWidget> attardee_;  // the dialog up since the steps ended
    QDeadlineTimer attardee_depuis_;
    QPointer<QWidget> derniere_;
    bool partie_ = false;
    QStringList erreurs_;
};

std::unique_ptr<Reponses> repond(const QList<Etape>& etapes);
