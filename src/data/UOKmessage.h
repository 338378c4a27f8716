// The shared message box: a large borderless box with a black frame, which
// can blink (alert) and close itself after a delay. One instance, OKmessage,
// lives for the whole run; every message goes through affiche_message.
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
namespace Ui { class TOKmessage; }

class TOKmessage : public QDialog
{
    Q_OBJECT
public:
    explicit TOKmessage(QWidget* parent = nullptr);
    ~TOKmessage() override;

    // Public fields, set by affiche_message before each showing.
    bool alerte = false;       // blink the frame and write the text in red
    int temps_fermeture = 0;   // close by itself after this many ms (0: wait for OK)

    // Components.
    QFrame* Panel1 = nullptr;
    QLabel* libelle = nullptr;
    QPushButton* cxButton1 = nullptr;
    QTimer* Timer1 = nullptr;  // 500 ms: switches the frame between black and red
    QTimer* Timer2 = nullptr;  // closing delay

    // Sets the message. A carriage return is a line break in the box; the
    // width rule of the show handler reads the text as given here.
    void met_message(const QString& texte);
    QString message() const { return texte_message; }

    // Design width of the box, before any long line widens it.
    static constexpr int largeur_initiale = 450;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void cxButton1Click();
    void Timer1Timer();
    void Timer2Timer();
    void couleur_cadre(const QColor& couleur);
    void couleur_texte(const QColor& couleur);
    void regle_largeur(int longueur_ligne);

    Ui::TOKmessage* ui;
    QString texte_message;
    int largeur = largeur_initiale;  // never set back once widened
    bool cadre_rouge = false;
};

extern TOKmessage* OKmessage;

// Shows `texte` in OKmessage and returns when the user presses OK or when
// `temps_fermeture` ms have passed (0: no automatic close). In an unattended
// run it never waits: the text becomes a self-closing notice, a history line
// and a line of liste_erreurs.
void affiche_message(const QString& texte, bool alerte, int temps_fermeture);

// A message's text as a label shows it: a carriage return, alone or before a
// line feed, becomes the line feed that breaks a plain-text label.
QString texte_affiche(const QString& texte);

// Places a top-level window at the centre of the program's main window, or
// of the screen when no main window is shown.
void centre_sur_fenetre_principale(QWidget* fenetre);
