// The zone dialog of the zone editor: the text read in the selected zone,
// its corners in millimetres, and the card field that receives the zone.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class groupe_radio;
namespace Ui { class TOKparametragezones; }

class TOKparametragezones : public QDialog
{
    Q_OBJECT
public:
    explicit TOKparametragezones(QWidget* parent = nullptr);
    ~TOKparametragezones() override;

    // Item indexes of cxRadioGroup1.
    enum rubrique {
        rubrique_num_facture = 0,
        rubrique_date = 1,
        rubrique_ht1 = 2,
        rubrique_ht2 = 3,
        rubrique_ht_exo = 4,
        rubrique_tva = 5,
        rubrique_ttc = 6,
        rubrique_cumul_ht1 = 7,
        rubrique_cle_secondaire = 8,
    };

    // Components.
    QLabel* Label1 = nullptr;           // a line of the caller
    QPlainTextEdit* cxMemo1 = nullptr;  // recognised text of the zone, editable
    QLineEdit* cxlhmm = nullptr;        // corners of the zone in millimetres, read-only
    QLineEdit* cxrhmm = nullptr;
    QLineEdit* cxlbmm = nullptr;
    QLineEdit* cxrbmm = nullptr;
    groupe_radio* cxRadioGroup1 = nullptr;  // the receiving field; none chosen at first
    QPushButton* cxButton1 = nullptr;       // "Annule": result 2
    QPushButton* cxButton2 = nullptr;       // "OK": result 1 once confirmed

    // Needs a chosen field, then the user's confirmation.
    void cxButton2Click();
    void reject() override;  // Escape and the title bar close: result 2

private:
    Ui::TOKparametragezones* ui;
};

extern TOKparametragezones* OKparametragezones;
