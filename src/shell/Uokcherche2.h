// The search-criteria dialog: a text searched in labels and accounts and an
// amount range. Callers that search text only hide cxGroupBox2.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class editeur_montant;
namespace Ui { class TOKcherche2; }

class TOKcherche2 : public QDialog
{
    Q_OBJECT
public:
    explicit TOKcherche2(QWidget* parent = nullptr);
    ~TOKcherche2() override;

    // Components.
    QGroupBox* cxGroupBox1 = nullptr;  // "Recherche sur libelle et cpte"
    QLineEdit* cxlib = nullptr;        // the text searched
    QGroupBox* cxGroupBox2 = nullptr;  // "Recherche d'un montant"
    editeur_montant* cxsup = nullptr;  // lower bound ("Supérieur ou égale à :")
    editeur_montant* cxinf = nullptr;  // upper bound ("Inféreieur ou égale à :")
    QPushButton* BitBtn1 = nullptr;    // "OK": result 1 when a criterion is given
    QPushButton* BitBtn2 = nullptr;    // "Annuler": result 2

    void BitBtn1Click();
    void reject() override;  // Escape and the title bar close: result 2

private:
    Ui::TOKcherche2* ui;
};

extern TOKcherche2* OKcherche2;
