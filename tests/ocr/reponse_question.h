// Answers the yes/no questions the OCR windows ask in the shared two-choice
// box (TOKoption): each time the box shows a question that begins with
// `debut`, it presses "Oui" ("Yes") or "Non" ("No") and keeps the question.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "Uokoption.h"
#include "modal.h"

class reponse_question
{
public:
    reponse_question(const QString& bouton, const QString& debut)
    {
        const QString choix = bouton == QLatin1String("Yes") ? QStringLiteral("Oui")
                              : bouton == QLatin1String("No") ? QStringLiteral("Non")
                                                              : bouton;
        t_.setInterval(10);
        QObject::connect(&t_, &QTimer::timeout, [this, choix, debut] {
            auto* b = qobject_cast<TOKoption*>(QApplication::activeModalWidget());
            if (!b || !b->isVisible() || b == derniere_ || !b->libelle->text().startsWith(debut))
                return;
            derniere_ = b;
            textes << b->libelle->text();
            if (!press_button(b, choix))
                erreurs << QStringLiteral("pas de bouton ") + choix;
        });
        t_.start();
    }
    QStringList textes;
    QStringList erreurs;

private:
    QTimer t_;
    QPointer<TOKoption> derniere_;
};
