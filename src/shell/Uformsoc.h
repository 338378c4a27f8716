// The company form: a wizard over the one company row of the open dossier
// (identification_societe through DataModule1->UniTable_societe), with the
// dossier's folders and its two passwords, stored as salted hashes.
//
// Use: create, set `creation`, exec(), delete. Result 1: the row was saved
// (or nothing was being edited); result 2: cancelled, pending edits dropped.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class editeur_date;
class editeur_montant;
class groupe_radio;
class lien_champs;
namespace Ui { class TFormsoc; }

class TFormsoc : public QDialog
{
    Q_OBJECT
public:
    explicit TFormsoc(QWidget* parent = nullptr);
    ~TFormsoc() override;

    // True when opened by the catalogue on a new dossier, false from the
    // main window; the form behaves the same either way.
    bool creation = false;

    // Pages, in order; the first stays hidden.
    QTabWidget* PageControl1 = nullptr;
    QWidget* Pageidentifiant = nullptr;  // "Identifiant dossier"
    QWidget* Pagecoordonnees = nullptr;  // "Coordonnées de l'entreprise"
    QWidget* Pagejuridique = nullptr;    // "Renseignements juridiques"
    QWidget* Pagedossier = nullptr;      // "Paramêtres dossier"
    QWidget* Pagecomptable = nullptr;    // "Paramêtres comptable"
    QWidget* Pageexport = nullptr;       // "Paramêtres export"

    // "Identifiant dossier": not bound to the company row.
    QLineEdit* nomdos = nullptr;  // identifier form of the typed keys
    QLineEdit* cxchemin = nullptr;
    QLineEdit* adresse_serveur = nullptr;
    QSpinBox* port_serveur = nullptr;
    QLineEdit* utilisateur_serveur = nullptr;
    QLineEdit* mdp_serveur = nullptr;
    QPushButton* BitBtn3 = nullptr;  // "Test connection"

    // "Coordonnées de l'entreprise".
    QLineEdit *RAISON_SOC = nullptr, *ADRESSE_1 = nullptr, *ADRESSE_2 = nullptr, *CODE_POST = nullptr,
              *VILLE = nullptr, *PAYS = nullptr, *TEL = nullptr, *GSM = nullptr, *TELEX = nullptr, *FAX = nullptr,
              *EMAIL = nullptr, *SITE_WEB = nullptr;
    QAction* EMAIL_lien = nullptr;     // opens "mailto:" + the address
    QAction* SITE_WEB_lien = nullptr;  // opens "Http://" + the site
    groupe_radio* option07 = nullptr;  // 0 "Dossier avec TVA", 1 "Dossier sans TVA"
    groupe_radio* option08 = nullptr;  // 0 "Dossier avec TVA", 1 "Reconfirmation Dossier sans TVA"

    // "Renseignements juridiques".
    QComboBox* FORME_JUR = nullptr;
    editeur_montant* CAPITAL = nullptr;
    QLineEdit *REGIME_DEC = nullptr, *NUM_CEE = nullptr, *ACTIVITE = nullptr, *REPONSABLE = nullptr,
              *SIRET = nullptr, *SIREN = nullptr, *RC = nullptr;

    // "Paramêtres dossier": folders (each with a folder chooser) and the two
    // passwords, whose editors start empty.
    QLineEdit *RENS_02 = nullptr, *RENS_04 = nullptr, *RENS_06 = nullptr, *RENS_07 = nullptr;
    QLineEdit *RENS_20 = nullptr, *RENS_15 = nullptr;

    // "Paramêtres comptable".
    QLineEdit *CPTE_TVA_ACH = nullptr, *CPTE_TVA_IMO = nullptr, *CODE_JO = nullptr, *CPTE_TVA_VTE1 = nullptr,
              *CPTE_TVA_VTE2 = nullptr, *CODE_JOVTE = nullptr, *RENS_14 = nullptr, *RENS_17 = nullptr,
              *RENS_18 = nullptr, *RENS_19 = nullptr;
    editeur_montant *TX_TVA_01 = nullptr, *TX_TVA_02 = nullptr;

    // "Paramêtres export".
    editeur_date *DEBUT_EXER = nullptr, *FIN_EXER = nullptr;
    QLineEdit *option09 = nullptr, *RENS_17_export = nullptr, *RENS_18_export = nullptr, *RENS_16 = nullptr;

    QPushButton* BitBtn1 = nullptr;  // "Suivant", "OK" on the two last pages
    QPushButton* BitBtn6 = nullptr;  // "Précedent"
    QTimer* Timer1 = nullptr;        // 300 ms: state of the two buttons
    lien_champs* DataSource1 = nullptr;

    void BitBtn1Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void Timer1Timer();

    void done(int r) override;
    void reject() override;  // Escape and the title bar close: result 2

    // What the identifier editor makes of a typed text.
    static QString identifiant_saisi(const QString& texte);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void PageControl1Change(int index);
    void ouvre_email();
    void ouvre_site();
    void choisit_repertoire(QLineEdit* editeur);
    bool enregistre();

    Ui::TFormsoc* ui;
    bool mdp_principal_saisi_ = false;
    bool mdp_consultation_saisi_ = false;
    bool ferme_ = false;
};

extern TFormsoc* Formsoc;
