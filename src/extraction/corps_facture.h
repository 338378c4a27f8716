// The invoice body: the column model of a supplier (where each body column
// starts, in millimetres from the body's left margin, and what it holds),
// the body lines cut from a page by that model, and their CSV export. The
// model and the lines are stored through the two interfaces below; the OCR
// window hands the analysis adapters over the dossier, the tests the
// in-memory ones.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

// Capacities of the model and of the grids. Reading past the last entry
// gives an empty text or a blank cell.
constexpr int max_colonnes_modele = 190;   // model arrays nom_col, debut_col, type_col (from 1)
constexpr int max_mots_cles_corps = 121;   // keyword lists
constexpr int colonnes_grid1 = 300;        // character grid: one column per millimetre
constexpr int lignes_grid1 = 300;          // row 0: headings; rows 1 to 299: body lines
constexpr int colonnes_grid2 = 100;        // column preview
constexpr int lignes_grid2 = 300;
constexpr int max_debuts_colonnes = 100;   // column starts found on a page
constexpr int max_colonnes_ecrites = 17;   // COL01 .. COL17
constexpr int max_colonnes_enregistrees = 15;  // records of a saved model
constexpr double montant_ligne_maxi = 200000;

// A column of the model (a record of `tablecol`, a row of
// `parametres_colonnes`).
struct colonne_corps {
    int Debut_col = 0;  // mm from the body's left margin
    QString Nom_col;
    int type_col = 0;
    bool operator==(const colonne_corps &o) const
    {
        return Debut_col == o.Debut_col && Nom_col == o.Nom_col && type_col == o.type_col;
    }
};

// The model values of a supplier card.
struct modele_carte {
    QString CLE_ENTETE1;   // start keywords, separated by ";"
    QString CLE_BASPAGE1;  // end keywords
    int marge_haute = 0;
    int marge_basse = 0;
    int marge_gauche = 0;
    int marge_droite = 0;
};

// A body line of a page (a row of `Batch_numerisation_page_detail`).
struct ligne_corps {
    int ID_BATCH = 0;
    int ID_Page = 0;
    int ID_ligne = 0;
    std::optional<int> Ypixel;
    QString REF;
    QString CODEBAR;
    QString LIBELLE;
    std::optional<double> PU;
    std::optional<double> QTE;
    std::optional<double> TXREMISE;
    std::optional<double> PUNET;
    std::optional<double> MONTANT;
    QString CODE_TVA;
    std::optional<double> TAUX_TVA;
    std::array<QString, max_colonnes_ecrites> COL;
    bool operator==(const ligne_corps &o) const = default;
};

// The stored column models and the supplier cards' model values.
class source_modeles_corps {
public:
    virtual ~source_modeles_corps() = default;
    // The card's column rows in the order they were written. False when the
    // read fails.
    virtual bool colonnes(const QString &id_fournisseur, QVector<colonne_corps> &resultat,
                          QString *erreur = nullptr) = 0;
    // The card's model values and its column rows (the old rows replaced),
    // all in one transaction: on a failure nothing is changed.
    virtual bool enregistre(const QString &id_fournisseur, const modele_carte &valeurs,
                            const QVector<colonne_corps> &colonnes, QString *erreur = nullptr) = 0;
};

// The stored body lines of the pages.
class source_lignes_corps {
public:
    virtual ~source_lignes_corps() = default;
    // Replaces the lines of the page, in one transaction: on a failure the
    // page keeps its former lines.
    virtual bool remplace(int id_batch, int id_page, const QVector<ligne_corps> &lignes,
                          QString *erreur = nullptr) = 0;
};

// In-memory models and lines, for the tests and the tools.
class modeles_memoire : public source_modeles_corps {
public:
    struct entree {
        QString id;
        colonne_corps c;
    };
    QVector<entree> lignes;  // in the order written
    QHash<QString, modele_carte> cartes;
    bool en_panne = false;
    bool colonnes(const QString &id, QVector<colonne_corps> &resultat, QString *erreur = nullptr) override;
    bool enregistre(const QString &id, const modele_carte &valeurs, const QVector<colonne_corps> &colonnes,
                    QString *erreur = nullptr) override;
};

class lignes_memoire : public source_lignes_corps {
public:
    QHash<QPair<int, int>, QVector<ligne_corps>> pages;
    bool en_panne = false;
    int ecritures = 0;
    bool remplace(int id_batch, int id_page, const QVector<ligne_corps> &lignes, QString *erreur = nullptr) override;
};

// A grid of texts with fixed bounds: a cell outside them reads empty and
// takes nothing.
class grille_corps {
public:
    grille_corps(int colonnes, int lignes) : colonnes_(colonnes), lignes_(lignes), c_(colonnes * lignes) {}
    int colonnes() const { return colonnes_; }
    int lignes() const { return lignes_; }
    QString cellule(int colonne, int ligne) const
    {
        return dedans(colonne, ligne) ? c_[ligne * colonnes_ + colonne] : QString();
    }
    void pose(int colonne, int ligne, const QString &t)
    {
        if (dedans(colonne, ligne))
            c_[ligne * colonnes_ + colonne] = t;
    }
    void ajoute(int colonne, int ligne, const QString &t)
    {
        if (dedans(colonne, ligne))
            c_[ligne * colonnes_ + colonne] += t;
    }
    void efface() { std::fill(c_.begin(), c_.end(), QString()); }
    bool dedans(int colonne, int ligne) const
    {
        return colonne >= 0 && colonne < colonnes_ && ligne >= 0 && ligne < lignes_;
    }

private:
    int colonnes_;
    int lignes_;
    QVector<QString> c_;
};

// The 18 names of the name menu, in menu order.
const QStringList &noms_colonnes_menu();

// A keyword text (";" closes each keyword) as a list of upper-case
// keywords: REF;DESIGNATION gives two, REF; one, REF;;QTE three (the second
// empty); at most `max_mots_cles_corps`.
QStringList liste_mots_cles(const QString &texte);

// The type a column name gives: 1 for quantities, prices and amounts, 30 for
// a hidden column, else 0.
int type_nom_colonne(const QString &nom);

// False for a column-heading line (REF DESIGNATION QTE PU MONTANT …).
bool nettoiedetailfinal(const QString &ligne);

// The amount of a recognised text, 0 when it cannot be read.
double montant_texte_corps(const QString &texte);

// Which field of a body line a column fills, from its name without blanks:
// "REF", "CODEBAR", "LIBELLE", "QTE", "MONTANT", "PU", "PUNET", "CODE_TVA",
// or empty for a column that only fills its COLnn.
QString champ_de_colonne(const QString &nom);

// The fixed repairs of a line: the net price from the amount, the amount
// from the net price, the discount rate from the gross price, and an amount
// at least the quantity times the net price. Amounts are rounded to the
// cent, unit prices to 4 decimals, and compared at cent precision.
void repare_ligne_corps(ligne_corps &l);
// A line kept after its repairs: an amount of at most 200000 and a
// quantity or a net price.
bool ligne_corps_gardee(const ligne_corps &l);

// --- Export -------------------------------------------------------------------

// A line of the body export (the record of `memexportcoprs`).
struct ligne_export_corps {
    int ID_BATCH = 0;
    int ID_Page = 0;
    int ID_ligne = 0;
    QString REF_FOURNISSEUR;
    QString REF_PIECE;
    QDate DATE_PIECE;
    QString REF;
    QString CODEBAR;
    QString LIBELLE;
    std::optional<double> QTE;
    std::optional<double> PUNET;
    std::optional<double> MONTANT;
    QString CODE_TVA;
    std::optional<double> TAUX_TVA;
};

// The column names of the export, in file order.
const QStringList &colonnes_export_corps();

// "BATCH" + batch on 6 digits + page on 5 digits + "CORPS FACTURES.CSV".
QString nom_export_corps(int id_batch, int derniere_page);

// The file: UTF-8, a heading line then one line per row, every field
// followed by ";", every line ended by CR LF. Inside a text a ";" becomes a
// blank, a line feed "%n", a carriage return "%c", a NUL "%0" and "%" "%%";
// numbers are written in their shortest form with a decimal point, dates
// DD/MM/YYYY, a missing value as nothing.
QByteArray csv_export_corps(const QVector<ligne_export_corps> &lignes);
