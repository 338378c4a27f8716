// Helpers of the window tests that work on an open dossier.
// - dossier_sqlite: a program folder in a temporary directory whose
//   SQL_sqlite scripts are those of the build, a data module on it, and a
//   dossier file opened through the data module as the program opens one.
// - execute_modal: runs a dialog with exec() and plays the user's steps from
//   its event loop.
// - attend_message: answers the next shared message box and keeps its text.
// - tape, clique and the like: typing and clicking as a user does.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "modal.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QDialog;
class QLineEdit;
class QRadioButton;
class QWidget;

// Shows `dialogue` modally and, once it shows, runs `etapes` from its event
// loop. A dialog still open 20 s later is closed with result -1, so that a
// failed step cannot hang the test. Returns the result of exec().
int execute_modal(QDialog& dialogue, const std::function<void()>& etapes);

// The next shared message box, answered with OK; `texte` is what it said.
struct message_vu
{
    std::shared_ptr<ModalReply> reponse;
    std::shared_ptr<QString> texte;
    bool vu() const { return reponse && reponse->pressed; }
};
message_vu attend_message(const QString& bouton = QStringLiteral("OK"));

// Types `texte` into the widget as keystrokes, after selecting what it holds.
void tape(QWidget* editeur, const QString& texte);
// Types `texte` into the widget as keystrokes, after what it holds.
void tape_suite(QWidget* editeur, const QString& texte);

// Clicks the middle of a button.
void clique(QAbstractButton* bouton);
// The same click from the event loop, once the current step is done (for a
// button that opens a modal dialog from a step of Reponses).
void clique_plus_tard(QAbstractButton* bouton);
// Clicks a radio button or a check box on its indicator.
void clique_radio(QRadioButton* bouton);
void clique_case(QCheckBox* cases);
// Clicks the button a line editor shows for one of its actions; false when
// it shows none for it.
bool clique_action(QLineEdit* editeur, QAction* action);

// Saves a picture of the widget as screenshots/<nom>.png in the working
// folder; false when it cannot be written.
bool capture(QWidget* fenetre, const QString& nom);

class dossier_sqlite
{
public:
    dossier_sqlite();
    ~dossier_sqlite();

    // Creates DataModule1 (when there is none) on the program folder and
    // opens the dossier `nom` in the folder "dossiers" of the temporary
    // directory. Empty on success, else the reason.
    QString ouvre(const QString& nom = QStringLiteral("Essai"));

    QString racine() const { return dir_.path(); }

    // The company row's columns as stored in the file, read with SQL on the
    // dossier connection (not through the dataset layer).
    QVariant colonne(const QString& nom) const;
    QVariantMap ligne() const;
    // Writes columns of the company row with SQL and reopens the data
    // module's company table. Empty on success, else the database's message.
    QString ecrit(const QVariantMap& valeurs);
    // Runs one statement on the dossier connection; empty on success.
    QString execute(const QString& sql);

private:
    QTemporaryDir dir_;
};
