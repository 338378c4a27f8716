// The work-period dialog of the dossier opening: the company name and the
// two dates PER_DEBUT / PER_FIN of the company row, edited in place.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class editeur_date;
class lien_champs;
namespace Ui { class TOKperiode; }

class TOKperiode : public QDialog
{
    Q_OBJECT
public:
    explicit TOKperiode(QWidget* parent = nullptr);
    ~TOKperiode() override;

    // Components.
    QLineEdit* DBEdit1 = nullptr;  // RAISON_SOC, read-only
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    editeur_date* cxDBDateEdit1 = nullptr;  // PER_DEBUT
    QLabel* Label8 = nullptr;
    editeur_date* cxDBDateEdit2 = nullptr;  // PER_FIN
    QPushButton* cxButton1 = nullptr;       // "Annule": result 2
    QPushButton* cxButton2 = nullptr;       // "OK": result 1
    lien_champs* DataSource1 = nullptr;     // the editors on DataModule1->UniTable_societe

    // Posts the dates typed and closes with result 1; a refused post is
    // reported and keeps the dialog open.
    void cxButton2Click();

    void done(int r) override;
    void reject() override;  // Escape and the title bar close: result 2

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormClose();

    Ui::TOKperiode* ui;
    bool ferme_ = false;
};

extern TOKperiode* OKperiode;
