// The window of exported documents: the pages of a period allowed for
// accounting and already exported, read-only, beside the selected page's
// stored preview. "Décloture" takes the export mark off the listed pages of
// a chosen period, in one transaction, so that the review window lists them
// again; the re-export writes the listed pages' images as PDF files, each
// with its linked pages merged into it.
//
// The consultation window (Uhistorique2.h) is built on this one: same
// layout, grid, viewer and footer, over an in-memory copy of a search.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <functional>

#include "gridmodel.h"
#include "marques_revue.h"

class Dataset;
class QDockWidget;
class QFileDialog;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class Query;
class Table;
class TFhistorique;
namespace Ui { class TFhistorique; }

// The calculated fields of a listed page: the review grid's marks with the
// history's rules (no duplicate mark, no VAT-rate check; a page kept out of
// the export carries no mark; the journal follows the accounts).
champs_revue champs_calcules_historique(const page_compta& p, const QString& xjoachat, const QString& xjovte);

// The read-only page grid of the history and consultation windows.
class modele_historique : public DatasetModel
{
    Q_OBJECT
public:
    modele_historique(TFhistorique& f, Dataset* ds, QObject* parent);

    QString champ(int col) const { return columns().value(col); }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex&, const QVariant&, int) override { return false; }

private:
    QVariant style_cellule(int ligne, const QString& c, int role) const;
    TFhistorique& f_;
};

class TFhistorique : public QDialog
{
    Q_OBJECT
public:
    explicit TFhistorique(QWidget* parent = nullptr);
    ~TFhistorique() override;

    // ---- what the host (the main window) installs ----
    // The period dialog with its caption and prompt, preset with `debut` and
    // `fin` (dd/mm/yyyy), which receive the chosen dates; false when
    // cancelled. Without it the period commands do nothing.
    static std::function<bool(QWidget* parent, const QString& titre, const QString& invite, QString& debut,
                              QString& fin)>
        choisit_periode;
    // Shows the settings dialog modally. Without it "Paramêtrages" is hidden.
    static std::function<void(QWidget* parent)> ouvre_parametres;

    // The grid's columns: field, caption, hidden.
    struct colonne_grille {
        QString champ, titre;
        bool cachee;
    };
    static QVector<colonne_grille> colonnes_grille(bool avec_pages_liees);

    // ---- data ----
    Table* UniTablebatch_page = nullptr;  // the pages listed (no preview)
    modele_historique* DataSourcebatch_page = nullptr;
    Query* UniQueryimage = nullptr;          // preview of the current page
    Query* UniQueryimageexport = nullptr;    // preview of a listed page being written
    Query* UniQueryimagesousbatch = nullptr; // preview of a linked page being written
    Query* UniSQL1 = nullptr;                // the unmarking statements

    // ---- fields ----
    QString date_debut, date_fin;  // dd/mm/yyyy: the period of the last command
    QString debut, fin;            // the listed period as quoted SQL dates (texts)
    QString xjoachat, xjovte;
    bool en_traitement = false;
    int zoomfactor = 0;
    QPixmap bmp;
    QImage bmp2;
    QByteArray Wimage, Wimage2;

    // ---- components ----
    QSplitter* Splitter1 = nullptr;
    QWidget* pnImg = nullptr;
    QDockWidget* dxDockPanel1 = nullptr;
    QScrollArea* cxScrollBox1 = nullptr;
    QWidget* pbImg = nullptr;
    QWidget* Panelzoom = nullptr;
    QToolButton* SpeedButton5 = nullptr;  // "Zoom +" / "Zoom -"
    QToolButton* SpeedMonitor = nullptr;
    QLineEdit* editeur_ID_BATCH = nullptr;    // "ID batch", disabled
    QLineEdit* editeur_Page_BATCH = nullptr;  // "N° Doc", disabled
    QPushButton* AdvGlowButton3 = nullptr;    // "Décloture" (consultation: "PDF")
    QToolButton* SpeedButton3 = nullptr;      // PDF re-export (consultation: customer invoices)
    QToolButton* AdvGlowButton11 = nullptr;   // consultation: "Copier"
    QToolButton* ToolButton2 = nullptr;       // "Liste fiches tiers"
    QToolButton* ToolButton12 = nullptr;      // "Paramêtrages"
    QToolButton* ToolButton14 = nullptr;      // "Fermer"
    QPushButton* Button1 = nullptr;           // consultation: "Allez au batch selectionné"
    QLineEdit* panneau_recherche = nullptr;
    QTableView* grillepage = nullptr;
    QTableView* pied_grillepage = nullptr;
    QFileDialog* FolderDialog1 = nullptr;
    QTimer* Timerchangepage = nullptr;
    QTimer* Timerresize = nullptr;
    QTimer* Timerrecherche = nullptr;  // find panel, after typing

    // Column of the grid by field name; -1 when unknown.
    int colonne(const QString& champ) const;
    // The grid rows shown (find panel applied), in display order.
    QVector<int> lignes_affichees() const;
    // The page whose image the viewer drew last (batch, page); -1 when none.
    int batch_dessine() const { return dessin_batch_; }
    int page_dessinee() const { return dessin_page_; }

    // ---- commands ----
    void AdvGlowButton3Click();
    void SpeedButton3Click();
    void decloture_documents();
    void reexport_pdf();
    void exporte_page_pdf(int batch, int page, const QString& repertoire, const QString& prefixe);
    void ToolButton2Click();
    void ToolButton12Click();
    void SpeedButton5Click();
    void SpeedMonitorClick();

    // Whether a listed date shows red: outside date_debut..date_fin.
    virtual bool date_hors_periode(const QString& date_jma) const;
    // Whether a counterpart account shows green.
    virtual bool compte_ttc_vert(const QString& compte) const;

    void pbImgPaint(QPainter& p);

protected:
    // The consultation window builds on the same layout without the
    // history's list.
    TFhistorique(QWidget* parent, bool consultation);

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // The viewer draws this page's preview instead of the selected page's at
    // its next painting (an annex of the consultation).
    void dessine_page(int batch, int page);
    // The rows the commands work on: shown, without fault mark, dated in
    // date_debut..date_fin.
    QVector<int> lignes_a_traiter() const;
    // The preview of a page, empty when it has none.
    QByteArray apercu(Query* q, int batch, int page);
    // A folder from FolderDialog1, with a final "/"; empty when cancelled.
    QString choisit_dossier(const QString& titre);
    void installe_grille(bool avec_pages_liees);
    void calcule(Dataset& ds);
    virtual void Timerchangepage_();
    void applique_filtre();
    void maj_pied();

    Ui::TFhistorique* ui;
    bool consultation_ = false;
    QString texte_recherche_;

private:
    void construit();
    void FormCreate();
    void Timerresize_();
    QSize taille_ajustee() const;
    void ajuste_image();

    bool premier_affichage_ = true;
    int image_batch_ = -1, image_page_ = -1;    // page of the decoded image
    int force_batch_ = -1, force_page_ = -1;    // page to draw once instead of the selected
    int dessin_batch_ = -1, dessin_page_ = -1;  // page drawn last
    QString raison_pdf_;  // the first page file of a re-export that could not be written
};

extern TFhistorique* Fhistorique;
