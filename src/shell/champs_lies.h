// Editors shared by the shell's forms and dialogs, and the link that keeps
// editors and the fields of a dataset's current record together.
//
// - editeur_date: a date typed or picked as "dd/mm/yyyy" (also accepted as
//   DDMMYY or DDMMYYYY, completed when the editor is left).
// - editeur_montant: an amount shown as "1 234,56 " / "-1 234,56 ".
// - groupe_radio: a group of radio buttons read as one item index (-1: none).
// - lien_champs: data-aware editing. An editor the user changes puts the
//   dataset into edit (or appends the missing record) and sets its field;
//   the editors show the current record again whenever the dataset moves,
//   is refreshed, cancelled or posted. Nothing is posted here: the form
//   decides when to post or cancel.
#pragma once

#include <QDate>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "dataset.h"
#include "groupe_radio.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QRadioButton;

class editeur_date : public QLineEdit
{
    Q_OBJECT
public:
    explicit editeur_date(QWidget* parent = nullptr);

    // The typed date, invalid when the text is empty or no real date.
    QDate date() const;
    void setDate(const QDate& d);  // an invalid date empties the editor

    // The text as a date "dd/mm/yyyy" when it is one in another accepted
    // shape (DDMMYY, DDMMYYYY); any other text unchanged.
    static QString complete(const QString& texte);
    // The date of a "dd/mm/yyyy" text, invalid for anything else.
    static QDate lit(const QString& texte);

    QAction* bouton_calendrier() const { return calendrier_; }

signals:
    // The user typed, completed or picked a date (never emitted by setText).
    void modifie();

private:
    void ouvre_calendrier();
    void termine();
    QAction* calendrier_ = nullptr;
};

class editeur_montant : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit editeur_montant(QWidget* parent = nullptr);

    // ",0.00 ;-,0.00 ": thousands grouped by blanks, two decimals after a
    // comma, one blank after the number.
    static QString formate(double valeur);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// Turns what the user types or pastes into upper case.
void force_majuscules(QLineEdit* editeur);

// Places a top-level window at the centre of the screen it is on.
void centre_sur_ecran(QWidget* fenetre);

// The main window's background colour taken by a window of the shell.
void couleur_fenetre_principale(QWidget* fenetre);

// Hides (false) or shows (true) the main window's tile groups, when there is
// a main window.
void tuiles_visibles(bool visibles);


class lien_champs : public QObject
{
    Q_OBJECT
public:
    explicit lien_champs(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return ds_; }

    void lie_texte(QLineEdit* editeur, const QString& champ);
    void lie_combo(QComboBox* editeur, const QString& champ);  // editable combo box
    void lie_date(editeur_date* editeur, const QString& champ);
    void lie_montant(QDoubleSpinBox* editeur, const QString& champ);
    void lie_entier(QLineEdit* editeur, const QString& champ);  // digits only
    void lie_option(groupe_radio* groupe, const QString& champ);  // item index = value

    // Shows the current record in every editor (empty when the dataset is
    // closed or empty).
    void relit();

    // Writes what an editor holds into its field, as when the user types
    // (for values put in by a chooser rather than typed).
    void saisie(QWidget* editeur);

    // Puts the dataset into edit when it is browsing (appends the record
    // when there is none); false when that is refused.
    bool prepare_edition();

private:
    struct lien
    {
        QPointer<QWidget> editeur;
        QString champ;
        std::function<void()> affiche;  // field to editor
        std::function<void()> saisit;   // editor to field
    };
    void ecrit(QWidget* source, const QString& champ, const QVariant& valeur);
    void ajoute(QWidget* editeur, const QString& champ, std::function<void()> affiche, std::function<void()> saisit);

    QPointer<Dataset> ds_;
    QList<lien> liens_;
    QWidget* source_ = nullptr;  // editor whose change is being written
    bool relecture_ = false;
};
