// The entries view: the lines the entry generation has just made, all of
// them in "Liste complete" and the faulty ones apart in "Erreurs ventilations
// ou soldes pieces", each grid with its footer (line count, debit and credit
// sums, error count). From here the user exports the entries: to an
// accounting file through the export dialog, to an Excel workbook, to the
// clipboard as shown or in the COALA and DIA layouts, and the page images
// of the entries to PDF files.
//
// Every export of entries is refused, with the "Export impossible" alert,
// while a faulty line remains. The view never changes the entry table; the
// creator reads `jai_exporter` once it is closed to know whether an export
// was made.
//
// The copies and the workbook take the visible columns of the list grid in
// their current order, with the columns of their layout hidden or shown for
// that export only: the grid itself is never rearranged by an export.
#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "core/ecritures.h"
#include "images_export_pdf.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
namespace Ui { class TFecritures_comptables; }

// The look of a column: text colour, background, font.
struct style_colonne_ecritures {
    QBrush foreground;
    QBrush background;
    QFont font;
};

// The entry lines as a grid shows them: chosen columns of the entry table
// (plus the unbound "Lettrage" and "Code analytique"), all lines or only the
// faulty ones.
class modele_ecritures : public QAbstractTableModel
{
    Q_OBJECT
public:
    modele_ecritures(const table_ecritures& table, const QStringList& colonnes, bool erreurs_seulement,
                     QObject* parent = nullptr);

    QStringList colonnes() const { return m_colonnes; }
    int colonne(const QString& nom) const { return int(m_colonnes.indexOf(nom)); }
    const ligne_ecriture& ligne(int row) const { return m_table.at(m_lignes.at(row)); }
    // The text of a cell as the grid shows it: "#0.00" with a comma for the
    // amounts, dd/mm/yyyy for the dates, empty for an empty cell.
    QString texte(int row, const QString& colonne) const;

    std::function<QVariant(int row, const QString& colonne, int role)> style;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const table_ecritures& m_table;
    QStringList m_colonnes;
    QVector<int> m_lignes;
};

// The caption of a column of the entries grids: the entry table's display
// label ("N° import", "Désignation cpte"…), "N° doc" for the page.
QString libelle_colonne_ecritures(const QString& colonne);

// The footer's form of a sum: thousands grouped by a blank, comma, two
// decimals, a blank after a positive sum ("1 234,50 ", "-12,00").
QString texte_pied_montant(centimes c);
// The period of the file names: " du " + start + " au " + end in file-name
// form ("DU 01032024 AU 31032024").
QString texte_periode_fichier(const QString& date_debut, const QString& date_fin);

class TFecritures_comptables : public QDialog
{
    Q_OBJECT
public:
    // `table` must outlive the view.
    explicit TFecritures_comptables(const table_ecritures& table, QWidget* parent = nullptr);
    ~TFecritures_comptables() override;

    // ---- set by the creator before showing ----
    QString date_debut, date_fin;  // dd/mm/yyyy
    QString dossier_principal;     // RENS_02: where the workbook is offered
    QString dossier_pages;         // RENS_04: where the page PDFs are offered
    QString prefixe_pages;         // RENS_16: its first 2 characters start the page files' names
    source_images pages;           // the dossier's page previews (source_images_dossier)

    // ---- read by the creator after closing ----
    bool jai_exporter = false;
    bool voienum_page = false;

    // ---- what the host installs ----
    // Opens the export dialog modally with the period and the file name
    // (without extension) and returns its modal result (1: exported). While
    // it is not installed "Export comptable" is disabled.
    static std::function<int(QWidget* parent, const QString& debut, const QString& fin, const QString& fichier)>
        ouvre_export_comptable;
    // Save dialog of the workbook: title, folder, proposed name, filter;
    // returns the chosen path, empty when cancelled.
    static std::function<QString(QWidget* parent, const QString& titre, const QString& dossier,
                                 const QString& nom, const QString& filtre)>
        choisit_fichier;
    // Folder dialog of the page PDFs; empty when cancelled.
    static std::function<QString(QWidget* parent, const QString& titre, const QString& dossier)> choisit_dossier;
    // The main window's shared style of that name; the built-in look is used
    // when it is not installed or knows no such style.
    static std::function<bool(const QString& nom, style_colonne_ecritures& style)> style_hote;

    // ---- components ----
    QTabWidget* onglets = nullptr;
    QTableView* grillecompta = nullptr;
    QTableView* grilleerreur = nullptr;
    QLabel* pied_compta = nullptr;
    QLabel* pied_erreur = nullptr;
    QPushButton* AdvGlowButton13 = nullptr;  // Export XLS
    QPushButton* AdvGlowButton14 = nullptr;  // Copier
    QPushButton* AdvGlowButton15 = nullptr;  // Export comptable
    QPushButton* AdvGlowButton21 = nullptr;  // COALA
    QPushButton* AdvGlowButton28 = nullptr;  // DIA
    QCheckBox* cxChecknum = nullptr;
    QToolButton* SpeedButton3 = nullptr;     // page PDFs
    QToolButton* ToolButton5 = nullptr;      // Fermer
    QPushButton *cxButton3 = nullptr, *cxButton2 = nullptr, *cxButton8 = nullptr, *cxButton7 = nullptr;
    // Side panels of the two tabs: a click pages its grid up (upper half)
    // or down (lower half) by two pages.
    QFrame *Panel1 = nullptr, *Panel7 = nullptr;

    modele_ecritures* modele_compta() const { return m_compta; }
    modele_ecritures* modele_erreurs() const { return m_erreurs; }

    // The menu of the list grid's header: one checkable entry per column the
    // user may show or hide, in the grid's order (freed once closed).
    QMenu* menu_colonnes();

    // False, after the "Export impossible" alert, while a line is faulty.
    bool controle_ventilation();

    // The texts the clipboard commands put there: one line per entry, the
    // columns separated by tabs.
    enum class disposition { copier, coala, dia };
    QString texte_copie(disposition d) const;
    // The columns of a copy or of the workbook, in their order.
    QStringList colonnes_export(disposition d) const;
    QStringList colonnes_classeur() const;
    // Writes the workbook; empty on success, else the message.
    QString ecrit_classeur(const QString& chemin) const;

public Q_SLOTS:
    void AdvGlowButton13Click();  // Export XLS
    void AdvGlowButton14Click();  // Copier
    void AdvGlowButton15Click();  // Export comptable
    void AdvGlowButton21Click();  // COALA
    void AdvGlowButton28Click();  // DIA
    void cxChecknumClick();
    void SpeedButton3Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    void copie_logiciel(disposition d, const QString& logiciel);
    void met_a_jour_pieds();
    QVariant style_cellule(int row, const QString& colonne, int role) const;
    QStringList colonnes_visibles() const;

    Ui::TFecritures_comptables* ui;
    const table_ecritures& m_table;
    modele_ecritures* m_compta = nullptr;
    modele_ecritures* m_erreurs = nullptr;
};
