// The analysis of one recognised page: its characters become cells, the cells
// rows, the rows a header, a body and a footer, and the rows search lines on
// which the field searches read the supplier identifier, the document number,
// the date and the totals. The analyser holds the whole run state under the
// names the OCR windows use; the windows keep thin members that forward to it
// and write the page row from its result.
#pragma once

#include "candidats_champs.h"
#include "corps_facture.h"
#include "extraction_types.h"
#include "sources_analyse.h"
#include "sources_fournisseurs.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// State of the page row when the analysis starts.
enum class etat_ligne_page { consultation, edition, insertion };

// The page row fields the analysis reads and writes. A total without a value
// is Null.
struct valeurs_page {
    QString autorise_compta = QStringLiteral("O");
    QString option1;
    std::optional<double> Total_TTC;
    std::optional<double> Total_HT;
    std::optional<double> Total_TVA;
    // "Total HT 2" and "Total HT exo", written by the zone template.
    std::optional<double> Total_accessoire1;
    std::optional<double> Total_accessoire2;
    // "TVA 2": read only (the VAT check of the row).
    std::optional<double> Total_accessoire3;
    QString Date_document;  // DD/MM/YYYY or empty
    QString REF_document;
    QString REF_fournisseur;
    QString Nom_fournisseur;
};

// The row's VAT check: "#" when the row's amounts do not add up, else empty.
QString erreur_tva(const valeurs_page &ligne);

// The current page of the window: its keys, resolution, state and values.
struct page_courante {
    bool presente = true;  // the page table has a current row
    int ID_BATCH = 0;
    int Page_BATCH = 0;
    int Resolution_PPP = 0;
    etat_ligne_page etat = etat_ligne_page::consultation;
    valeurs_page ligne;
};

// What a run leaves for the page row.
struct resultat_page {
    bool ecrit = false;            // the run wrote the fields of `ligne` into the row
    bool edition_ouverte = false;  // the run opened the edit: the caller saves the row
    bool avoir = false;            // read as a credit note
    bool avis_prelevement = false; // a direct-debit notice: totals kept as stored
    valeurs_page ligne;            // the row as the run leaves it
};

// The fields found on a page, as the second-pass rules weigh them.
struct champs_trouves {
    QString lsiret;
    QString lfacture;
    QString ldate;
    double lht = 0;
    double ltva = 0;
    double lttc = 0;
};

// True when the date text is longer than 6 characters and lies inside the
// period (DD/MM/YYYY texts compared as YYYYMMDD).
bool controle_periode(const QString &date, const QString &per_debut, const QString &per_fin);

// Page-level rules, as pure functions of their texts.
bool est_page_de_suite(const QString &texte_total_du_scan);
bool est_page_presque_vide(const QString &texte_total_du_scan);
bool est_texte_avoir(const QString &texte_cellule);
bool est_avis_prelevement(const QString &texte_pour_recherche);

// On the second recognition pass of a page, the values stored by the first
// pass take precedence over the new ones as far as they are sound: the
// stored totals win unless the new ones add up with the same total before
// tax, a longer stored number wins, a stored date inside the work period
// wins over a new one outside it, a stored supplier fills an empty one.
void regles_deuxieme_passage(valeurs_page &ligne, champs_trouves &champs, const QString &per_debut,
                             const QString &per_fin);

// A search line normalised: total and VAT labels rewritten into a few fixed
// forms, printed VAT rates erased, blanks inside numbers repaired. The scan
// text is read by the rule on MONTANT NON SOUMIS A TVA.
QString normalise_ligne_tva(const QString &texte, const QString &texte_total_du_scan);

// Keyword form of a text: letters A to Z and digits, upper case, no blank.
QString forme_mot_cle(const QString &texte);

class analyseur_page : public etat_recherche {
public:
    analyseur_page();
    virtual ~analyseur_page() = default;

    // --- What the analysis reads ---------------------------------------
    source_page *source = nullptr;
    source_corrections *source_filtres = nullptr;
    source_societe *source_dossier = nullptr;
    // The dossier's supplier cards (the card frame's table) and the common
    // company directory; without cards (a tool without a dossier) the
    // supplier lookups find nothing and no zone template applies.
    source_fournisseurs *source_cartes = nullptr;
    source_annuaire *source_repertoire = nullptr;

    page_courante page;            // the window's current page row
    int document_resolution = 0;   // the page resolution, 0 until known
    // The resolution of the window the analyser works for (its
    // `document.resolution`): when set, the conversions resolve and read
    // that one value instead of `document_resolution`.
    int *resolution_partagee = nullptr;
    bool cest_le_deuxieme_passage = false;
    QString per_debut;             // work period, DD/MM/YYYY
    QString per_fin;

    // Reloads `table_element` from the stored characters of the current page
    // (sorted on ID_nbre). False when the read fails; the table is then empty.
    bool recharge_elements(QString *erreur = nullptr);
    // Reads the company values (own SIREN, work period).
    void charge_societe();
    // Replaces `vline` with the stored ruling lines of the current page (for
    // a run with editing that does not follow the page's recognition, such
    // as the recalculation of a batch). False when the read fails.
    bool recharge_regles(QString *erreur = nullptr);

    // --- The run ---------------------------------------------------------
    // One analysis of the current page. With `edition` the page row fields
    // are written into the result; without it only what the window shows is
    // rebuilt.
    const resultat_page &analyse_page(bool edition);
    resultat_page resultat;

    // --- The candidates of the fields and their chooser ----------------------
    // What every source proposed for the page's fields in the last run, each
    // with its features (candidats_champs.h).
    QVector<candidat_champ> candidats_page;
    // The model that chooses among them (the installed one unless a tool or
    // a test sets another; null or not loaded: the searches' values stand).
    const choix::modele *modele_choix;
    // A field the searches left empty takes a candidate scored at least this
    // (the number; a zone's value against an empty field)...
    float seuil_choix = 0.5f;
    // ... or this (the seller's identifier, the date, the totals, whose
    // candidates are all values of their field's form).
    float seuil_choix_formes = -2.0f;
    // The score of each candidate in the last run (empty when none chose).
    QVector<float> scores_candidats;

    // --- Tables and fields of the run --------------------------------------
    QVector<element_page> table_element;
    QVector<cellule_page> tablecells;
    QVector<ligne_page> tablerow;
    QStringList Memobrut;  // raw text, one line per recognised line
    QStringList Memo1;     // search lines as shown

    int corpsdebut = 0;
    int corpsfin = 0;
    double postionenteteenmm = 0;
    double positionbasdepageenmm = 0;
    int lecorpspourraitdebuterla = 0;
    int lecorpspourraitfinirla = 0;

    static constexpr int max_regles = 1000;
    QVector<regle_page> vline;
    int nbvline = 0;
    QVector<regle_page> vlinecorps;
    int nbvlinecorps = 0;

    // Body row positions, numbered from 1 (entry 0 unused).
    QVector<int> yrow1;
    QVector<int> yrow;
    int tmarge_gauche = 0;
    int rowdebutcorps = 0;
    int rowfincorps = 0;
    int rowsoldefin = 0;
    int rowdebutcorpspixel = 0;
    int rowfincorpspixel = 0;

    record_cell rcell;
    // The page is titled as a credit note ("Avoir", "Note de crédit"): read
    // as one even when the credit-note cell holds other words.
    bool avoir_titre = false;
    bool maj_tablecol = false;

    // Run state.
    bool entete_trouvee = false;
    bool bas_de_page_trouve = false;
    int nbre_lignes_corps = 0;
    bool edition_ouverte = false;

    // Body model values read by the model keyword tests.
    int marge_haute = 0;
    QString editmotsclesdebut;
    QString editmotsclesfin;
    QStringList debut_zone_corps;
    QStringList fin_zone_corps;

    // --- Invoice body: column model and line builder --------------------------
    // Where the models and the body lines are stored; without them nothing
    // is loaded, saved or written.
    source_modeles_corps *source_modeles = nullptr;
    source_lignes_corps *source_lignes = nullptr;

    // The model (arrays used from 1, `max_colonnes_modele` entries).
    QVector<QString> nom_col = QVector<QString>(max_colonnes_modele + 1);
    QVector<int> debut_col = QVector<int>(max_colonnes_modele + 1, 0);
    QVector<int> type_col = QVector<int>(max_colonnes_modele + 1, 0);
    int nombre_col = 0;
    int col_remise = 0;
    int nbdzc = 0;
    int nbfzc = 0;
    int marge_basse = 0;
    int marge_gauche = 0;
    int marge_droite = 0;
    int largeur_doc = 210;
    int hauteur_doc = 297;
    bool majcol = false;
    bool chargons = false;
    int la_colonne_de_parametrage = 0;
    int optionmenuparam = 0;
    // The model as edited (`tablecol`) and its current record (-1: none).
    QVector<colonne_corps> tablecol;
    int tablecol_courant = -1;
    // The values of the window's edits: manual top, bottom and left margin
    // of the body (mm).
    int cxeditcorpsdebut = 0;
    int cxeditcorpsfin = 0;
    int cxeditmargegauche = 0;
    // Vertical offset in pixels of the window's page view.
    int first_ypos = 0;

    // What the last body run built: the character grid (one column per
    // millimetre right of the body's margin, one row per body line from 1),
    // the column preview (row 0 the column names), the Y of each preview
    // line, the body lines kept, the margin label.
    grille_corps grid1{colonnes_grid1, lignes_grid1};
    grille_corps grid2{colonnes_grid2, lignes_grid2};
    int lignes_grille_corps = 0;       // body lines placed in the grids
    int colonnes_grille_apercu = 0;    // columns of the preview (starts + 1, 0 when none)
    QVector<QPair<int, int>> tableypixelrow;  // preview row, Y in pixels
    QVector<ligne_corps> tabledetail;  // lines written by the last run with writing
    int marge_gauche_maxi = 0;
    QString Label7;
    QString erreur_corps;              // why the last write of the lines failed

    // Resets the model (also the keyword lists and the body rows `yrow`).
    virtual void init_modele();
    // Loads the supplier's model (nothing without the body feature).
    virtual void chargons_modele(int option, const QString &identifiant);
    void charge_modele(const QString &identifiant);
    // Rebuilds `tablecol` from the model arrays.
    void initialise_tablecol();
    // Saves the model of the card `identifiant` in one transaction; false
    // (with the message shown) when the card is unknown or the save failed.
    bool mise_a_jour_modele(const QString &identifiant);
    // Whether the page's emitter allows editing its model: empty when it
    // does, else the message to show.
    QString controle_emetteur();
    // What lies at column x of `grid1`: 9999 a character, 8888 a separator,
    // x + 1 or x - 1 a separator beside it, -1 nothing.
    int controle_col(int x) const;
    void remplie_col(int x);
    // Carries out the separator command `optionmenuparam` at
    // `la_colonne_de_parametrage`; true when the name menu is to pop up on
    // the current record of `tablecol`.
    bool gere_separation_col();
    // The name menu on the current record: names it (its type follows), or
    // "Supprimer colonne" removes it; then the body is recalculated.
    void nomme_colonne(const QString &nom);
    void supprime_colonne();
    // A name set on a record of `tablecol`: its type follows the name.
    static void tablecolNom_colValidate(colonne_corps &c, const QString &nom);
    // A change of `tablecol` made by the user: recalculates the body.
    void tablecol_modifiee();
    // The manual limits from the edits, then the body with writing.
    void recalcul_corps();
    // Both keyword lists from the keyword edits (Timermotcle).
    void mots_cles_depuis_editeurs();
    // The manual limits from the parts of the row grid (Timercorps_manuel).
    void limites_depuis_parties();
    // Cuts the body of the page into lines; with `edition` the page's lines
    // are replaced by them.
    virtual void analyse_corps(bool edition);
    // The word corrections with every occurrence of a word replaced.
    QString corrige_texte_partout(const QString &texte) const;

    // The word corrections of the run.
    QVector<correction_ocr> corrections;

    // --- Stages ------------------------------------------------------------
    // Leaves out of the words (`Xpixel` 0) every character that opens a line,
    // from the second line on, up to its first digit or letter A to Z. The
    // cell builder and the zone reading both start with it, so a zone reads
    // the characters the cells hold, however often the characters are
    // reloaded.
    void ecarte_debuts_de_ligne();
    void construit_cellules();
    void construit_lignes();
    void classe_lignes(int passe);
    void charge_regles_corps(bool edition);
    void prepare_texte_recherche();

    QString type_mot(const QString &mot) const;
    QString corrige_texte_ocr(const QString &texte) const;
    QString analyse_lignes_tva(const QString &texte) const;
    static QString place_texte_cellule(const QString &texte, int x);
    QString est_entete_corps(const QString &texte, double ymm);
    QString est_bas_de_page(const QString &texte, double ymm);
    QString ligne_debut_corps(const QString &texte) const;
    QString ligne_fin_corps(const QString &texte) const;
    bool controle_periode(const QString &date) const;

    // Units at the page resolution (unites_page.h).
    int resolution_page();
    int pixel_en_dixmm(int x);
    int pixel_en_mm(int x);
    int pixel_en_mm_bis(int x);
    int mm_en_pixel(int x);
    static int enmm(int x);

    // --- Supplier lookups, zone template and VAT ---------------------------------
    // The OCR windows forward their members of these names here. A window
    // that applies the template outside a run with editing (the batch
    // recalculation, the zone editor) must first put the page row's values in
    // `page.ligne` and run `analyse_page(false)` on the page's reloaded
    // characters, then position the card table with `cherche_fournisseur`:
    // the zones then read this page's characters, `lht_recherche` and
    // `texte_total_du_scan` are this page's, and the row comes back in
    // `resultat.ligne` for the window to write.

    // The first cell, in table order, whose accent-free capital text holds
    // the keyword at a word start (first position, or after a blank or an
    // apostrophe), lies within `hauteur_maxi_mm` of the top of the page and
    // holds none of the excluded words; an empty record when none does.
    virtual record_cell cherche_cellule_mot_cle(const QString &mot, const QStringList &exclus,
                                                double hauteur_maxi_mm);
    // The supplier lookups of fournisseurs.h on `source_cartes` and
    // `source_repertoire`; they leave the card table on the card found. A card
    // that could not be saved gives an empty name, its reason in
    // `erreur_fournisseur` and on the observer's error log.
    virtual QString recherche_fournisseur_par_mot_cle(const QString &texte);
    virtual QString cherche_fournisseur(const QString &identifiant);
    bool ajout_fournisseur(const QString &identifiant, const QString &nom);
    QString erreur_fournisseur;
    // The text of the page characters inside the rectangle (whole mm from the
    // top-left corner; empty when a bound is 0): lines more than 2 mm apart
    // joined by "+", a character read twice at one place taken once, the
    // reading stopped at the first character below the zone, the word
    // corrections applied, accent-free capitals, trimmed.
    QString texte_dans_zone(int left, int top, int right, int bottom);
    // Applies the zones of the card the card table is positioned on
    // (`source_cartes->courante()`) to `resultat.ligne`: number, date, HT,
    // HT 2, HT exo, the amount added to the HT, TVA (with a second rate's
    // VAT line) and TTC. A zone's value is evidence beside the row's: it
    // fills an empty field and replaces a value only when it is one of its
    // field (a number, a date read as the searches read dates) and, for the
    // amounts, when the totals it gives add up at a VAT rate where the row's
    // do not; a zone that reads nothing, or 0, changes nothing; a zone that
    // holds no value of its kind takes the nearest within a few millimetres,
    // a totals block moved as a whole. Not forced, the number is replaced
    // only by one as long with as many digits, the date only when empty, and
    // the amounts only when the row's totals do not balance.
    virtual void applique_zones_fournisseur(bool force);
    // The TVA zone was applied by the last zone application; false again at
    // the start of each run, so a previous page's zone does not count.
    bool jai_affecte_la_tva = false;
    // Fills a missing VAT of `resultat.ligne` (zones_fournisseur.h).
    virtual void affecte_tva();
    // The page's HT without the amount the template adds to it: the HT zone
    // of the current card when it is defined and reads an amount (credit-note
    // sign applied), else the HT of this page's field search (`lht_recherche`,
    // −|HT| on a credit note).
    // The added amount is always added to this, never to the stored HT, so
    // it counts once however often the zones are applied.
    double ht_hors_acc3();
    // `lht` as the field search of the last run found it, before the
    // chooser, the credit-note sign and the second-pass rules.
    double lht_recherche = 0;


private:
    void pose_mots_cles(const QString &debut, const QString &fin);
    bool passe_couloir(int x) const;
    void signale_erreur_fournisseur();
    QString erreur_fournisseur_signalee;  // the last refusal written in this run
    void ajoute_cellule();
    void reinitialise_cellules();
    void etapes_edition(bool edition);

    // Cell builder state.
    int nrow = 1;
    QString xword;
    int minx = 0;
    int minxpixel = 0;
    int oldx = 0;
    int olddimension_char = 0;
    int oldy = 0;
    int pix = 0;
    QString oldtype;
    bool debut_ligne = false;
    // Cells of the current line by right edge: the first cell with that edge.
    QHash<int, int> cellules_ligne;
};
