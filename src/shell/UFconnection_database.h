// The connection window: where the user gives the location of the dossiers
// (a MariaDB server with port, user and password, or a folder of dossier
// files), tests it, lists the databases or dossier files found there,
// creates a new one and can keep the location as the user's default in the
// per-user settings file.
//
// Two uses: the normal two-page mode (location, then database), and the
// refresh mode (testconnect set before showing: one page, whose OK tests the
// location and leaves the server connection open for the caller).
//
// A location is a folder when it is an absolute path; anything else is a
// server address. A folder location uses the server connection as a SQLite
// connection to the probe file "X.db" of the folder (created by the first
// test), and the dossier files "<name>.db" of the folder.
#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class MemTable;
class DatasetModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace Ui { class TFconnection_database; }

// Section and keys of the per-user settings file.
namespace cles_ini {
inline const QString section_config = QStringLiteral("Config");
inline const QString adresse = QStringLiteral("Adresse serveur");
inline const QString port = QStringLiteral("port serveur");
inline const QString utilisateur = QStringLiteral("utilisateur serveur");
inline const QString mdp = QStringLiteral("mdp serveur");
inline const QString repertoire_scans = QStringLiteral("Repertoire scans");
}

// The per-user settings file: program folder + login name + "TALVANE.INI".
QString fichier_ini_utilisateur();


// The text of a "port serveur" value as a whole number; raises
// erreur_conversion (with the message shown to the user) when it is not one.
int port_en_entier(const QString& texte);

// The server connection, as a connection of the given driver ("QMYSQL" or
// "QSQLITE"): one of the other kind is closed and replaced.
QSqlDatabase connexion_serveur(const QString& pilote);
// Closes the server connection (and the queries that read from it).
void deconnecte_serveur();
bool serveur_connecte();

class TFconnection_database : public QDialog
{
    Q_OBJECT
public:
    explicit TFconnection_database(QWidget* parent = nullptr);
    ~TFconnection_database() override;

    // Refresh mode: set by the caller before showing.
    bool testconnect = false;

    // Components.
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QComboBox* adresse_serveur = nullptr;
    QToolButton* adresse_serveur_parcourir = nullptr;
    QSpinBox* port_serveur = nullptr;
    QLineEdit* utilisateur_serveur = nullptr;
    QLineEdit* mdp_serveur = nullptr;
    QPushButton* BitBtn3 = nullptr;  // "Test connection"
    QLabel* Labelserveur = nullptr;
    QTableView* cxGrid1 = nullptr;
    QLabel* cxGrid1Pied = nullptr;   // count of the list
    QLineEdit* cxDBTextEdit1 = nullptr;
    QLineEdit* cxTextEdit1 = nullptr;
    QPushButton* BitBtn6 = nullptr;  // "Précedent"
    QPushButton* BitBtn1 = nullptr;  // "Suivant" / "OK"
    QPushButton* BitBtn2 = nullptr;  // cancel
    QTimer* Timer1 = nullptr;

    // The databases or dossier files found at the tested location: one text
    // field "databases".
    MemTable* memdatabases = nullptr;
    // The current row's name (the choice), empty when the list is empty.
    QString memdatabasesdatabases() const;
    // The address as typed.
    QString adresse() const;

    bool teste_connexion(bool offre_defaut, bool garde_ouverte);
    bool liste_bases();
    bool cree_base_serveur(const QString& nom);
    bool cree_base_fichier(const QString& repertoire, const QString& nom);
    void lit_configuration();
    void ecrit_configuration();

    void BitBtn1Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void Timer1Timer();

    // Closing without OK gives the cancel result (2).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void aller_page(int index);
    void page_changee(int index);
    void parcourir();
    void montre_selection();

    Ui::TFconnection_database* ui;
    DatasetModel* modele = nullptr;

    bool parachange = false;
    QString strport;
    QString oldip;
    QString olduser;
    QString oldmdp;
    int oldport = 0;

    int page_courante = 0;
    bool changement_teste = false;
};

extern TFconnection_database* Fconnection_database;
