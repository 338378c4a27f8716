// Types shared by the stages of the page analysis: the recognised characters,
// the cells, rows and search lines built from them, the ruling lines, the
// options that tell the two OCR windows apart, and the observer through which
// the analysis reports what a window shows. QtCore only.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// The one substring test of the analysis (searches, supplier lookup, body
// model) is the text functions' `contient`: an empty needle never matches.
#include "Utools_texte.h"

// One recognised character of the page (a record of `table_element`).
struct element_page {
    int ID_BATCH = 0;
    int ID_PAGE = 0;
    int ID_nbre = 0;
    int Ypixel = 0;
    int Xpixel = 0;  // 0: the character takes part in no word
    int Ydim = 0;
    int Xdim = 0;
    int Item = 0;    // 16-bit code of the first choice; 13 ends a line, 32 is a blank
    int Qualite = 0;
    int item2 = 0;
    int Qualite2 = 0;
    int item3 = 0;
    int Qualite3 = 0;

    // The character the analysis uses: the second choice when it is surer.
    int item_final() const { return Qualite2 > Qualite ? item2 : Item; }
    int le2() const { return Qualite2 > Qualite ? 1 : 0; }
};

// A cell: a run of words of one line that belong together (`tablecells`).
struct cellule_page {
    int ID_BATCH = 0;
    int ID_PAGE = 0;
    int ID_LIGNE = 0;
    int ID_COL_dixmm = 0;
    int Resolution = 0;
    int Xpixel = 0;
    int Ypixel = 0;
    int Xmini_dixmm = 0;
    int Xmaxi_dixmm = 0;
    QString Type_cell = QStringLiteral("A");
    QString Partie;
    QString texte;
};

// A row of the page (`tablerow`).
struct ligne_page {
    int row = 0;
    QString type;     // "R" opens the body, "B" opens the footer
    int xmaxi = 0;    // tenths of mm
    int xmini = 0;
    QString partie;   // "Entete", "Corps", "Bas de page" on a limit row
    int nbre_date = 0;
    int nbre_nombre = 0;
    int nbre_alpha = 0;
    int nbre_reference = 0;
    int y = 0;
    int nbre_col = 0;
    QString texte;
    int ypixel = 0;
    int xpixel = 0;
    double Y_en_MM = 0;
    double X_mini_en_MM = 0;
    double X_maxi_en_MM = 0;
    std::array<QString, 17> COL;  // COL01 .. COL17, filled by the body builder
};

// A search line (`rtexte_recherche`).
struct rtexte_recherche {
    int ligne = 0;
    bool entete = false;
    bool corps = false;
    bool bas_de_page = false;
    double yposmm = 0;
    QString libelle;
};

// A ruling line: X1, X2, Y1, Y2 in pixels; the detector's own value; the same
// four in whole millimetres, then in tenths of millimetres.
struct regle_page {
    std::array<int, 13> v{};
    int X1pixel() const { return v[0]; }
    int X2pixel() const { return v[1]; }
    int Y1pixel() const { return v[2]; }
    int Y2pixel() const { return v[3]; }
};

// The cell record of the keyword-cell search (`record_cell`).
struct record_cell {
    int ID_ligne = 0;
    int ypixel = 0;
    int xpixel = 0;
    int resolution = 0;
    int ID_COL_dixmm = 0;
    int Xmini_dixmm = 0;
    int Xmaxi_dixmm = 0;
    int ID_COL_MM = 0;
    QString Type_cell;
    QString Partie;
    QString texte;
    QString texte_traite;
};

// What tells the two OCR windows apart.
struct options_analyse {
    bool fond = false;             // background window: silent field search, no body lines
    bool corps = true;             // body lines are built (interactive window, accounting-only mode off)
};

// What the analysis shows goes through the window's observer: messages, the
// wait cursor, the raw-text and search-line memos, the result labels. The
// background window's observer writes log lines only.
class observateur_analyse {
public:
    virtual ~observateur_analyse() = default;
    virtual void message(const QString &texte) { (void)texte; }
    // A fault the analysis went past (a supplier card that could not be
    // saved …): written to the error log, never shown as a question.
    virtual void erreur(const QString &texte) { (void)texte; }
    virtual void curseur_attente(bool attente) { (void)attente; }
    // A Yes/No question; No when nobody can answer.
    virtual bool question(const QString &texte) { (void)texte; return false; }
    virtual void texte_brut(const QStringList &lignes) { (void)lignes; }       // Memobrut
    virtual void lignes_recherche(const QStringList &lignes) { (void)lignes; } // Memo1
    // Result labels lasiret, lafacture, ladate, laht, latva, lattc.
    virtual void resultat(const QString &label, const QString &texte) { (void)label; (void)texte; }
};

// Capacity of the search-line array and the number of entries filled at most.
constexpr int taille_texte_de_recherche = 1600;
constexpr int max_lignes_recherche = 399;

// What the field searches read and write: the search texts built from the
// rows, the dossier's values they need, and the result fields. The analyser
// of the page holds one; the searches take it by reference.
struct etat_recherche {
    // Search lines, numbered from 1; an entry past the filled ones reads empty.
    QVector<rtexte_recherche> texte_de_recherche = QVector<rtexte_recherche>(taille_texte_de_recherche + 1);
    int nbre_lignes_recherche = 0;  // the run state's search-line count

    QString texte_total_du_scan;
    QString texte_pour_recherche;
    QString texte_brut;
    QString texte_net;
    QString bastext;
    QString basnet;

    // Dossier values the searches read.
    QString siren_societe;   // the company's own SIREN; empty excludes nothing
    // Every SIREN the company row names: its SIREN, its SIRET's and its VAT
    // number's. None of them is ever the seller of a purchase.
    QStringList sirens_societe;
    double Pos_debut_recherche_totaux_en_mm = 90.0;

    // Results.
    QString lsiret;
    QString lsiret2;
    QString lfacture;
    QString ldate;           // DD/MM/YYYY or empty
    double lht1 = 0;
    double lht2 = 0;
    double lht = 0;
    double ltva = 0;
    double lttc = 0;
    double total_ht = 0;
    double total_tva = 0;
    double total_ttc = 0;

    options_analyse options;
    observateur_analyse *observateur = nullptr;

    // Bounded read of a search line: an index outside 1..capacity gives an
    // empty line.
    const rtexte_recherche &ligne_recherche(int i) const
    {
        static const rtexte_recherche vide;
        if (i < 1 || i >= texte_de_recherche.size())
            return vide;
        return texte_de_recherche[i];
    }

    void efface_resultats()
    {
        lsiret.clear();
        lsiret2.clear();
        lfacture.clear();
        ldate.clear();
        lht1 = lht2 = lht = ltva = lttc = 0;
        total_ht = total_tva = total_ttc = 0;
    }
};
