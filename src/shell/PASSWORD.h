// The dossier password dialog: the main password gives full access, the
// consultation password a read-only opening (mode_consultation).
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
namespace Ui { class TPasswordDlg; }

class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    ~TPasswordDlg() override;

    // Components.
    QLabel* Label1 = nullptr;
    QLineEdit* Password = nullptr;  // typed characters shown as "*"
    QPushButton* OKBtn = nullptr;      // result 1 when a password matches
    QPushButton* CancelBtn = nullptr;  // "Annuler": result 2

    // Checks the typed text against the company row: result 1 when it is the
    // main password, or the consultation password (mode_consultation set);
    // otherwise the dialog stays open after "Mot de passe incorrect".
    void OKBtnClick();

    void done(int r) override;
    void reject() override;  // Escape and the title bar close: result 2

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void hache_mots_de_passe_en_clair();

    Ui::TPasswordDlg* ui;
    bool ferme_ = false;
};

extern TPasswordDlg* PasswordDlg;
