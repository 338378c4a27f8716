// The dossier catalogue window: lists the dossiers recorded in the catalogue
// table, lets the user choose one and hands its connection data back to the
// window that opened it. From here the user also creates a dossier (server
// database or dossier file, then the company form), removes a dossier from
// the catalogue, rebuilds the catalogue from what the server or the dossier
// folder holds, prints the list and chooses the default scan folder.
//
// Use: create, optionally set `importons`, exec(); on result 1 read ndossier,
// nemplacement, nport, nuser and nmdp. Any other result: nothing chosen.
//
// The grid works on a memory copy of the catalogue; the catalogue database is
// opened only for the moment of each read or write, as several workstations
// may share it.
#pragma once

#include <QDialog>
#include <QString>

class DatasetModel;
class MemTable;
class QFrame;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace Ui { class TFcatalog; }

class TFcatalog : public QDialog
{
    Q_OBJECT
public:
    explicit TFcatalog(QWidget* parent = nullptr);
    ~TFcatalog() override;

    // Results.
    QString ndossier;      // the dossier's name
    QString nemplacement;  // server address, or folder of the dossier file
    QString nuser;         // server user
    QString nmdp;          // server password, in clear
    int nport = 0;         // server port
    // Input: choosing the source dossier of an import.
    bool importons = false;

    // The per-user connection settings as last read by lit_parametres_connexion.
    QString xadresse_serveur;
    QString xutilisateur_serveur;
    QString xmdp_serveur;
    QString xstrport;
    int xport_serveur = 0;

    // The memory copy of the catalogue the grid shows.
    MemTable* mem_liste_dossiers = nullptr;

    // Components.
    QTableView* grille = nullptr;
    QPushButton* okbtn = nullptr;
    QPushButton* cancelbtn = nullptr;
    QPushButton* AdvGlowButton7 = nullptr;   // new dossier
    QPushButton* AdvGlowButton8 = nullptr;   // remove from the catalogue
    QToolButton* SpeedButton2 = nullptr;     // rebuild the catalogue
    QPushButton* imprime = nullptr;
    QPushButton* cxButton7 = nullptr;        // first row
    QPushButton* AdvGlowButton9 = nullptr;   // previous row
    QPushButton* AdvGlowButton10 = nullptr;  // next row
    QPushButton* cxButton6 = nullptr;        // last row
    QFrame* Panel11 = nullptr;               // side panel: page up / page down
    QFrame* panelfiltre = nullptr;
    QLineEdit* Edit8 = nullptr;              // name filter
    QFrame* Panel3 = nullptr;                // scan folder
    QLineEdit* Edit2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;     // choose the scan folder
    QToolButton* SpeedButton5 = nullptr;     // clear it
    QLabel* Label2 = nullptr;                // title
    QLabel* Lserveur = nullptr;              // default server
    QTimer* timerfilterlib = nullptr;
    QTimer* Timerlance = nullptr;

    void charge_catalogue();
    void rafraichit_catalogue();
    void lit_parametres_connexion();
    void ecrit_repertoire_scans();
    // Draws the list on the printer: title, rows, and in the footer the print
    // date and time on the left, the page number and count on the right.
    void imprime_liste(QPrinter* printer);

    void okbtnClick();
    void AdvGlowButton7Click();
    void AdvGlowButton8Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void imprimeClick();
    void timerfilterlibTimer();
    void TimerlanceTimer();

    // Every way of closing the window shows the main window's tiles again;
    // closing without OK gives the cancel result (2).
    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void applique_filtre();
    void page_grille(bool vers_le_haut);
    void Edit8Change(const QString& texte);

    Ui::TFcatalog* ui;
    DatasetModel* modele = nullptr;
    QString filtre;
};

extern TFcatalog* Fcatalog;
