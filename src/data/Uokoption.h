// The shared two-choice box: two large buttons with long captions in a
// borderless box with a black frame. One instance, OKoption, lives for the
// whole run; every choice goes through choix_deux_options.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

#include "UOKmessage.h"  // texte_affiche, for a question written into libelle

class QFrame;
class QLabel;
namespace Ui { class TOKoption; }

// A push button whose caption wraps onto several lines.
class bouton_multiligne : public QPushButton
{
    Q_OBJECT
public:
    explicit bouton_multiligne(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TOKoption : public QDialog
{
    Q_OBJECT
public:
    // Results of exec(): the first button closed the box, or the second.
    // Any other way of closing it gives QDialog::Rejected (0).
    enum { resultat_option1 = 1, resultat_option2 = 2 };

    explicit TOKoption(QWidget* parent = nullptr);
    ~TOKoption() override;

    // Components.
    QFrame* Panel1 = nullptr;
    QLabel* libelle = nullptr;
    bouton_multiligne* cxoption1 = nullptr;
    bouton_multiligne* cxoption2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TOKoption* ui;
};

extern TOKoption* OKoption;

// Shows OKoption with the two captions; returns 1 when the first button
// closed it, 2 for the second and 0 for any other way of closing it. An
// unattended run gets 0 at once, without a window.
int choix_deux_options(const QString& option1, const QString& option2);

// A yes/no question written into the two-choice box, answered "Oui" or
// "Non"; closing the box any other way counts as "Non". With nobody to answer
// (an unattended run, no window system) it takes `sans_reponse`.
bool question_oui_non(const QString& question, bool sans_reponse = false);
