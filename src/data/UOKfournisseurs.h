// The card picker: the card frame in a window of its own, from which the OCR
// windows and the accounting windows let the user choose (or create) the
// supplier or customer card of a document.
//
// Use: create the window (its creation opens the frame's card table); to
// search a name, filtre_nom(name); when nombre_fiches() is then 0 the caller
// may start a new card with nouvelle_fiche(identifier); exec(); on result 1
// identification_choisie() is the chosen card's trimmed identifier (the
// frame's table stays on that card); free the window.
//
// - On show, a new card missing its name or its identifier gets a hint, shown
//   300 ms later in the shared message box, and the missing editor the focus.
// - OK (the action GO: F3, F10, Ctrl+Enter; a double click or Enter in the
//   list) saves a card being edited first; a refused save is told and the
//   window stays open. "Annule" closes with result 2, "Fermer" with 0.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QPushButton;
class QTimer;
class QToolButton;
class TCadrefournisseurs;
namespace Ui { class TOKfournisseurs; }

class TOKfournisseurs : public QDialog
{
    Q_OBJECT
public:
    explicit TOKfournisseurs(QWidget* parent = nullptr);
    ~TOKfournisseurs() override;

    // The settings dialog, opened modally from the toolbar. Installed by the
    // shell; without it "Paramêtrages" is hidden.
    using hook_parametrages = void (*)(QWidget* parent);
    static hook_parametrages parametrages;

    enum { resultat_ok = 1, resultat_annule = 2 };

    QString xstmessage;  // the hint of the coming show, empty when none

    // Components.
    TCadrefournisseurs* Cadrefournisseurs1 = nullptr;
    QAction* GO = nullptr;                  // F3, F10, Ctrl+Enter
    QPushButton* cxok = nullptr;            // "OK"
    QPushButton* cxannule = nullptr;        // "Annule"
    QToolButton* ToolButtonparametres = nullptr;  // "Paramêtrages"
    QToolButton* ToolButtonfermer = nullptr;      // "Fermer"
    QTimer* Timer1 = nullptr;               // 300 ms: shows the hint

    // The picker protocol.
    void filtre_nom(const QString& texte);
    int nombre_fiches() const;
    void nouvelle_fiche(const QString& identification);
    QString identification_choisie() const;

    void cxokClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TOKfournisseurs* ui;
};

extern TOKfournisseurs* OKfournisseurs;

// The picker behind an interface of the caller's own with the methods
// filtre(text), vide(), nouvelle_carte(identifier), execute() and
// identification(): cree_selecteur_okfournisseurs<Interface> is a factory the
// caller can register, without this unit knowing the caller.
template <class Interface>
class selecteur_okfournisseurs final : public Interface
{
public:
    explicit selecteur_okfournisseurs(QWidget* parent) : fenetre_(new TOKfournisseurs(parent)) {}
    ~selecteur_okfournisseurs() override { delete fenetre_; }
    void filtre(const QString& texte) override { fenetre_->filtre_nom(texte); }
    bool vide() override { return fenetre_->nombre_fiches() == 0; }
    void nouvelle_carte(const QString& identification) override { fenetre_->nouvelle_fiche(identification); }
    int execute() override { return fenetre_->exec(); }
    QString identification() override { return fenetre_->identification_choisie(); }

private:
    TOKfournisseurs* fenetre_;
};

template <class Interface>
Interface* cree_selecteur_okfournisseurs(QWidget* parent)
{
    return new selecteur_okfournisseurs<Interface>(parent);
}
