// The invoice body of a page: the supplier's column model (reset, load,
// save, the separator commands of the column editor) and the line builder
// that cuts the body rows into columns and writes the page's body lines.
#include "analyseur_page.h"

#include "Utools_nombres.h"
#include "Utools_texte.h"

#include <algorithm>
#include <cmath>

namespace {

// Pads the number to two digits: 3 gives Col 03, 12 gives Col 12.
QString nom_par_defaut(int i)
{
    return QStringLiteral("Col ") + QString::number(i).rightJustified(2, u'0');
}

// A cell holding anything beside the bar, such as |A, is text and not a separator.
bool est_separateur(const QString &cellule)
{
    return cellule.trimmed() == QLatin1String("|");
}

// Texts are cut to the width of their column before they are stored.
void coupe_textes(ligne_corps &l)
{
    l.REF = l.REF.left(80);
    l.CODEBAR = l.CODEBAR.left(80);
    l.LIBELLE = l.LIBELLE.left(80);
    l.CODE_TVA = l.CODE_TVA.left(10);
    for (QString &c : l.COL)
        c = c.left(80);
}

// Sorts the columns by start and keeps courant on the same record. Indexes are sorted instead of
// records so that it can be followed: starts 40, 10, 25 with courant 0 become 10, 25, 40 with
// courant 2. An index out of range comes back as -1.
void trie_tablecol(QVector<colonne_corps> &t, int &courant)
{
    const colonne_corps garde = courant >= 0 && courant < t.size() ? t[courant] : colonne_corps();
    QVector<int> ordre(t.size());
    for (int i = 0; i < t.size(); ++i)
        ordre[i] = i;
    // Stable, so columns with the same start keep their order and sorting again changes nothing.
    std::stable_sort(ordre.begin(), ordre.end(), [&t](int a, int b) { return t[a].Debut_col < t[b].Debut_col; });
    QVector<colonne_corps> r;
    r.reserve(t.size());
    int nouveau = -1;
    for (int i = 0; i < ordre.size(); ++i) {
        if (ordre[i] == courant)
            nouveau = i;
        r << t[ordre[i]];
    }
    t = r;
    courant = nouveau;
    (void)garde;
}

}  // namespace

// --- Model ----------------------------------------------------------------------

void analyseur_page::init_modele()
{
    // Resets limits, key words and column arrays; tablecol is not touched here,
    // initialise_tablecol rebuilds it from the arrays.
    maj_tablecol = false;
    nbdzc = nbfzc = 0;
    marge_gauche = marge_droite = marge_haute = marge_basse = 0;
    col_remise = 0;
    nombre_col = 0;
    debut_zone_corps.clear();
    fin_zone_corps.clear();
    std::fill(yrow.begin(), yrow.end(), 0);
    largeur_doc = 210;
    hauteur_doc = 297;
    cxeditcorpsdebut = cxeditcorpsfin = cxeditmargegauche = 0;
    editmotsclesdebut.clear();
    editmotsclesfin.clear();
    // The model arrays count from 1, while tablecol counts from 0.
    for (int i = 1; i <= 30 && i < nom_col.size(); ++i) {
        nom_col[i] = nom_par_defaut(i);
        type_col[i] = 0;
        debut_col[i] = 0;
    }
}

// A guarded way into charge_modele; option has no influence on what is loaded.
void analyseur_page::chargons_modele(int option, const QString &identifiant)
{
    (void)option;
    if (!options.corps || options.fond)
        return;
    charge_modele(identifiant);
}

// analyse_corps tests the counts before it uses the lists, so both must change together.
void analyseur_page::pose_mots_cles(const QString &debut, const QString &fin)
{
    debut_zone_corps = liste_mots_cles(debut);
    nbdzc = int(debut_zone_corps.size());
    fin_zone_corps = liste_mots_cles(fin);
    nbfzc = int(fin_zone_corps.size());
}

// Loads one supplier's model: resets the state, finds the card, copies key words, margins and
// columns from it, then rebuilds tablecol. chargons stays true meanwhile and is cleared on both
// ways out.
void analyseur_page::charge_modele(const QString &identifiant)
{
    if (!options.corps || options.fond)
        return;
    chargons = true;
    init_modele();
    const QString nom = cherche_fournisseur(identifiant);
    // The card is asked for without a key, so the lookup must run first and must have found a
    // name.
    const std::optional<carte_fournisseur> carte =
        nom.isEmpty() || !source_cartes ? std::nullopt : source_cartes->courante();
    if (!carte) {
        maj_tablecol = false;
        chargons = false;
        return;
    }
    editmotsclesdebut = carte->CLE_ENTETE1;
    editmotsclesfin = carte->CLE_BASPAGE1;
    pose_mots_cles(editmotsclesdebut, editmotsclesfin);
    marge_gauche = carte->marge_gauche;
    marge_droite = carte->marge_droite;
    marge_basse = carte->marge_basse;
    marge_haute = carte->marge_haute;
    // recalcul_corps copies the editor values back into the margins; if they stayed at 0, the
    // loaded margins would be lost there.
    cxeditcorpsdebut = marge_haute;
    cxeditcorpsfin = marge_basse;
    cxeditmargegauche = marge_gauche;
    if (largeur_doc <= 0)
        largeur_doc = 210;
    if (hauteur_doc <= 0)
        hauteur_doc = 297;
    nombre_col = 0;
    QVector<colonne_corps> lues;
    QString erreur;
    // A failed read is reported but does not stop the load; the loop below takes whatever arrived
    // in lues.
    if (source_modeles && !source_modeles->colonnes(carte->Identification, lues, &erreur) && observateur)
        observateur->erreur(QStringLiteral("Lecture du modèle de colonnes impossible, tiers ") +
                            carte->Identification + QStringLiteral(" : ") + erreur);
    for (int i = 1; i <= lues.size() && i <= max_colonnes_modele; ++i) {
        const colonne_corps &c = lues[i - 1];
        nom_col[i] = c.Nom_col;
        type_col[i] = c.type_col;
        debut_col[i] = c.Debut_col;
        if (!c.Nom_col.trimmed().isEmpty())
            ++nombre_col;
        else
            nom_col[i] = nom_par_defaut(i);
        // With several columns of type 20, the last one is remembered.
        if (c.type_col == 20)
            col_remise = i;
    }
    maj_tablecol = nombre_col > 0;
    initialise_tablecol();
    chargons = false;
}

// Rebuilds tablecol from the arrays, index i becoming record i - 1. majcol makes tablecol_modifiee
// return at once meanwhile, so no recalculation starts on a half-filled table.
void analyseur_page::initialise_tablecol()
{
    majcol = true;
    tablecol.clear();
    for (int i = 1; i <= nombre_col && i <= max_colonnes_modele; ++i) {
        colonne_corps c;
        c.Debut_col = debut_col[i];
        tablecolNom_colValidate(c, nom_col[i]);
        // Must follow the name, because tablecolNom_colValidate sets a type derived from it and
        // the stored type has to win.
        c.type_col = type_col[i];
        tablecol << c;
    }
    tablecol_courant = tablecol.isEmpty() ? -1 : 0;
    majcol = false;
}

// The type follows from the name after its cut to 30 characters, so renaming a column also
// replaces its type.
void analyseur_page::tablecolNom_colValidate(colonne_corps &c, const QString &nom)
{
    c.Nom_col = nom.left(30);
    c.type_col = type_nom_colonne(c.Nom_col);
}

// Returns the message to show, or a null QString when the page names a supplier that can be found.
QString analyseur_page::controle_emetteur()
{
    if (!page.presente || page.ligne.Nom_fournisseur.trimmed().isEmpty())
        return QStringLiteral("Ref emetteur doc obligatoire pour tout paramêtrage");
    if (cherche_fournisseur(page.ligne.REF_fournisseur).isEmpty())
        return QStringLiteral("Emetteur doc non trouvé");
    return QString();
}

// Saves margins, key words and columns under the supplier's card, and returns false when the
// supplier is unknown or the write fails. The margins take the editor values before the write and
// keep them if it fails; marge_droite has no editor value and is written back as loaded.
bool analyseur_page::mise_a_jour_modele(const QString &identifiant)
{
    const QString nom = cherche_fournisseur(identifiant);
    const std::optional<carte_fournisseur> carte =
        nom.isEmpty() || !source_cartes ? std::nullopt : source_cartes->courante();
    if (!carte) {
        if (observateur)
            observateur->message(QStringLiteral("Ref emetteur doc non trouvée"));
        return false;
    }
    marge_haute = cxeditcorpsdebut;
    marge_basse = cxeditcorpsfin;
    marge_gauche = cxeditmargegauche;
    if (observateur)
        observateur->curseur_attente(true);
    modele_carte m;
    m.CLE_ENTETE1 = editmotsclesdebut;
    m.CLE_BASPAGE1 = editmotsclesfin;
    m.marge_haute = marge_haute;
    m.marge_basse = marge_basse;
    m.marge_gauche = marge_gauche;
    m.marge_droite = marge_droite;
    // The first 15 records are saved, those without a name left out.
    QVector<colonne_corps> colonnes;
    // The limit applies to the position, so an unnamed record uses up a place without being saved.
    for (int i = 0; i < tablecol.size() && i < max_colonnes_enregistrees; ++i)
        if (!tablecol[i].Nom_col.trimmed().isEmpty())
            colonnes << tablecol[i];
    QString erreur;
    // Without a source, erreur stays empty, which the message below turns into "pas de dossier".
    const bool ok = source_modeles && source_modeles->enregistre(carte->Identification, m, colonnes, &erreur);
    if (observateur)
        observateur->curseur_attente(false);
    if (!ok) {
        if (observateur) {
            const QString texte = QStringLiteral("Mise à jour modèle impossible : ") +
                                  (erreur.isEmpty() ? QStringLiteral("pas de dossier") : erreur);
            observateur->erreur(texte);
            observateur->message(texte);
        }
        return false;
    }
    if (observateur)
        observateur->message(QStringLiteral("Mise à jour modèle effectué"));
    return true;
}

// --- Column editor ----------------------------------------------------------------

int analyseur_page::controle_col(int x) const
{
    // Tells what stands at x: 9999 for text, 8888 for a separator, the neighbour's position when x
    // + 1 or x - 1 holds one, otherwise -1. Row 0 holds the column numbers, so the scan starts at
    // 1 and stops at the last row analyse_corps filled.
    const int n = std::min(lignes_grille_corps, lignes_grid1 - 1);
    // Text in one row outweighs separators in the others, so the whole column is read before the
    // second loop.
    for (int r = 1; r <= n; ++r) {
        const QString t = grid1.cellule(x, r).trimmed();
        if (!t.isEmpty() && t != QLatin1String("|"))
            return 9999;
    }
    for (int r = 1; r <= n; ++r) {
        if (est_separateur(grid1.cellule(x, r)))
            return 8888;
        if (est_separateur(grid1.cellule(x + 1, r)))
            return x + 1;
        if (est_separateur(grid1.cellule(x - 1, r)))
            return x - 1;
    }
    return -1;
}

void analyseur_page::remplie_col(int x)
{
    // The bar goes down to the last grid row, beyond the filled ones.
    for (int r = 1; r < lignes_grid1; ++r)
        grid1.pose(x, r, QStringLiteral("|"));
}

bool analyseur_page::gere_separation_col()
{
    // Carries out a menu command at column x: 1 adds a separator, 2 moves the nearest one on the
    // left to x, 3 the nearest one on the right, 4 deletes the one at x, 5 selects the column that
    // contains x. The result is true only after 1 and 5, when a record is current.
    const int x = la_colonne_de_parametrage;
    // The searches below stop at the first match, which is the nearest one only in sorted order.
    trie_tablecol(tablecol, tablecol_courant);
    bool menu = false;
    switch (optionmenuparam) {
    case 1: {
        // Without an observer nobody can agree, so a place that holds text is refused.
        if (controle_col(x) == 9999
            && !(observateur
                 && observateur->question(QStringLiteral("Attention emplacement non vide\r"
                                                         "Voulez vous quand même ajouter une séparation"))))
            return false;
        // A model begins with a column at the margin: without it the first
        // name would go to the text left of the new separator.
        if (tablecol.isEmpty() && x > 0)
            tablecol << colonne_corps{0, QString(), 0};
        // In an empty model, x = 42 leaves records at 0 and 42, and the one at 42 becomes current.
        tablecol << colonne_corps{x, QString(), 0};
        trie_tablecol(tablecol, tablecol_courant);
        tablecol_modifiee();
        trie_tablecol(tablecol, tablecol_courant);
        // The recalculation sorts the table and moves the current record, so the new one is found
        // again by its start.
        tablecol_courant = -1;
        for (int i = 0; i < tablecol.size(); ++i)
            if (tablecol[i].Debut_col == x) {
                tablecol_courant = i;
                break;
            }
        menu = tablecol_courant >= 0;
        break;
    }
    case 2:
        // Walks from the right: with starts 0, 20, 50 and x = 35, the record at 20 moves to 35.
        // The one at 0 marks the margin and stays.
        for (int i = int(tablecol.size()) - 1; i >= 0; --i) {
            if (tablecol[i].Debut_col < x) {
                if (tablecol[i].Debut_col <= 0) {
                    if (observateur)
                        observateur->message(QStringLiteral("Première colonne non déplacable"));
                } else {
                    tablecol_courant = i;
                    tablecol[i].Debut_col = x;
                    tablecol_modifiee();
                }
                break;
            }
        }
        break;
    case 3:
        // Walks from the left: with starts 0, 20, 50 and x = 35, the record at 50 moves back to
        // 35.
        for (int i = 0; i < tablecol.size(); ++i) {
            if (tablecol[i].Debut_col > x) {
                tablecol_courant = i;
                tablecol[i].Debut_col = x;
                tablecol_modifiee();
                break;
            }
        }
        break;
    case 4:
        if (controle_col(x) == 8888 && observateur
            && observateur->question(QStringLiteral("Voulez vous effacer cette séparation"))) {
            for (int i = 0; i < tablecol.size(); ++i)
                if (tablecol[i].Debut_col == x) {
                    tablecol.remove(i);
                    // The following record becomes current, or the new last one: removing index 2
                    // of three leaves 1.
                    tablecol_courant = tablecol.isEmpty() ? -1 : std::min<int>(i, int(tablecol.size()) - 1);
                    tablecol_modifiee();
                    break;
                }
        }
        break;
    case 5:
        tablecol_courant = tablecol.isEmpty() ? -1 : 0;
        // The comparison is strict, so x on a separator selects the column left of it. Without a
        // match the first record stays current.
        for (int i = int(tablecol.size()) - 1; i >= 0; --i)
            if (tablecol[i].Debut_col < x) {
                tablecol_courant = i;
                break;
            }
        menu = tablecol_courant >= 0;
        break;
    default:
        break;
    }
    return menu;
}

// Needs a current record. The recalculation that follows makes the new name decide at once which
// field the column feeds.
void analyseur_page::nomme_colonne(const QString &nom)
{
    if (tablecol_courant < 0 || tablecol_courant >= tablecol.size())
        return;
    tablecolNom_colValidate(tablecol[tablecol_courant], supprime_guillemets(nom));
    tablecol_modifiee();
}

// Removes the current record without a question, unlike command 4, which asks first and goes by
// position.
void analyseur_page::supprime_colonne()
{
    if (tablecol_courant < 0 || tablecol_courant >= tablecol.size())
        return;
    tablecol.remove(tablecol_courant);
    tablecol_courant = tablecol.isEmpty() ? -1 : std::min<int>(tablecol_courant, int(tablecol.size()) - 1);
    tablecol_modifiee();
}

// To be called after an edit of tablecol: it recalculates the body and puts the current record
// back where it was, since analyse_corps ends on the first one.
void analyseur_page::tablecol_modifiee()
{
    if (majcol)
        return;
    maj_tablecol = true;
    // Kept by value because the sort during the recalculation can change its index.
    const colonne_corps garde =
        tablecol_courant >= 0 && tablecol_courant < tablecol.size() ? tablecol[tablecol_courant] : colonne_corps();
    const bool avait = tablecol_courant >= 0;
    recalcul_corps();
    // Back on the record that was saved.
    if (avait)
        for (int i = 0; i < tablecol.size(); ++i)
            if (tablecol[i] == garde) {
                tablecol_courant = i;
                break;
            }
}

// --- Recalculation ----------------------------------------------------------------

void analyseur_page::recalcul_corps()
{
    // With the flag cleared, analyse_corps keeps the vertical lines and can use them when tablecol
    // is empty.
    maj_tablecol = false;
    if (observateur)
        observateur->curseur_attente(true);
    marge_haute = cxeditcorpsdebut;
    marge_basse = cxeditcorpsfin;
    marge_gauche = cxeditmargegauche;
    // Restores the cursor on leaving, even when the analysis throws.
    struct fin {
        observateur_analyse *o;
        ~fin()
        {
            if (o)
                o->curseur_attente(false);
        }
    } f{observateur};
    // True also stores the page's lines again, beyond refilling the grids.
    analyse_corps(true);
}

void analyseur_page::mots_cles_depuis_editeurs()
{
    pose_mots_cles(editmotsclesdebut, editmotsclesfin);
    recalcul_corps();
}

void analyseur_page::limites_depuis_parties()
{
    // Takes the limits from the parts given to the rows: the first body row sets the top, the row
    // before the first footer row the bottom. Zero means not found, and analyse_corps then falls
    // back on parts and key words.
    marge_haute = 0;
    marge_basse = 0;
    for (int k = 0; k < tablerow.size(); ++k) {
        // Compared in capitals because analyse_corps writes "Corps" and "Bas de page" in mixed
        // case.
        const QString partie = tablerow[k].partie.toUpper();
        if (marge_haute == 0 && partie == QLatin1String("CORPS"))
            marge_haute = int(tablerow[k].Y_en_MM);
        // The bottom limit is the top of the last body row: the body then
        // ends on that row (one millimetre less would leave it out).
        if (marge_basse == 0 && k > 0 && partie == QLatin1String("BAS DE PAGE"))
            marge_basse = int(tablerow[k - 1].Y_en_MM);
    }
    // Set before recalcul_corps, which copies them back into the margins. Body rows at 80.6 and
    // 95.3 mm give 80 and 95; analyse_corps truncates positions the same way, so both rows stay
    // inside.
    cxeditcorpsdebut = marge_haute;
    cxeditcorpsfin = marge_basse;
    cxeditmargegauche = marge_gauche;
    recalcul_corps();
}

QString analyseur_page::corrige_texte_partout(const QString &texte) const
{
    if (texte.isEmpty())
        return QString();
    QString t = texte;
    // Corrections run in list order, each on the result of the one before: with A to B followed by
    // B to C, an A ends as C.
    for (const correction_ocr &c : corrections) {
        // Replacing an empty text would insert the correction around each character.
        if (c.Mot_a_corriger.isEmpty())
            continue;
        // Such a correction applies once, at the front and case-sensitive; the others apply
        // throughout, whatever the case. The front is that of the text passed in, which is a
        // single cell when analyse_corps calls.
        if (c.Debut_ligne) {
            if (t.startsWith(c.Mot_a_corriger, Qt::CaseSensitive))
                t.replace(0, c.Mot_a_corriger.size(), c.Correction);
            continue;
        }
        t.replace(c.Mot_a_corriger, c.Correction, Qt::CaseInsensitive);
    }
    return t;
}

// --- Line builder -------------------------------------------------------------------

bool analyseur_page::passe_couloir(int x) const
{
    // Looks for the last blank pair before a text: x and x + 1 blank in the scanned rows, no
    // separator beside x, and text at x + 2 in at least one row. With text from column 30 on, 28
    // qualifies and 27 does not. The limit keeps x + 2 at 599 or below.
    if (x > 597)
        return false;
    const int n = std::min(lignes_grille_corps, lignes_grid1 - 1);
    bool texte_a_droite = false;
    for (int r = 1; r <= n; ++r) {
        if (!grid1.cellule(x, r).trimmed().isEmpty() || !grid1.cellule(x + 1, r).trimmed().isEmpty())
            return false;
        if (est_separateur(grid1.cellule(x - 1, r)) || est_separateur(grid1.cellule(x + 1, r)))
            return false;
        if (!grid1.cellule(x + 2, r).trimmed().isEmpty())
            texte_a_droite = true;
    }
    return texte_a_droite;
}

// Rebuilds the body in stages that feed one another: left margin, first and last row, character
// grid, column starts, preview grid, and with edition the stored lines. Columns come from tablecol
// when it holds some, otherwise from the vertical lines or blank corridors of the page.
void analyseur_page::analyse_corps(bool edition)
{
    // 1.
    if (!options.corps || options.fond)
        return;
    // 2. Left margin.
    int compteur = 1;
    marge_gauche_maxi = 0;
    int L = tmarge_gauche;
    auto label = [this, &L] {
        Label7 = QStringLiteral("Marge gauche en pixel : ") + QString::number(L) + QStringLiteral("   en MM : ") +
                 QString::number(pixel_en_mm(L));
    };
    // The model's margin can only push L to the right: L moves to the leftmost element at or
    // beyond it, or to 0 when there is none, and tmarge_gauche keeps the result for later calls.
    if (L < mm_en_pixel(marge_gauche)) {
        L = mm_en_pixel(marge_gauche);
        int plus_petit = -1;
        // Elements numbered from 40000 on are left out, as in both grid passes below.
        for (const element_page &e : std::as_const(table_element))
            if (e.ID_nbre < 40000 && e.Xpixel >= L && (plus_petit < 0 || e.Xpixel < plus_petit))
                plus_petit = e.Xpixel;
        L = plus_petit < 0 ? 0 : plus_petit;
        tmarge_gauche = L;
    }
    label();
    tabledetail.clear();
    // Rows are numbered from 1, so 0 stands for not found in the search below.
    rowsoldefin = rowdebutcorps = rowfincorps = 0;

    // 3. Body limits.
    const int n = int(tablerow.size());
    for (int k = 0; k < n; ++k) {
        const ligne_page &r = tablerow[k];
        const QString partie = r.partie.toUpper();
        const int Y = int(r.Y_en_MM);
        const int xmin = int(r.X_mini_en_MM);
        if (rowdebutcorps == 0) {
            // A top margin overrides the parts and the key words, which are tried only without
            // one.
            if (marge_haute > 0) {
                if (Y >= marge_haute)
                    rowdebutcorps = r.row;
            } else {
                if (partie == QLatin1String("CORPS"))
                    rowdebutcorps = r.row;
                // The body starts on the row after a header row. The header's left edge replaces L
                // when it lies more than 10 mm further left.
                if (partie == QLatin1String("ENTETE")) {
                    if (k + 1 < n)
                        rowdebutcorps = tablerow[k + 1].row;
                    marge_gauche_maxi = xmin;
                    if (marge_gauche_maxi != 0 && mm_en_pixel(marge_gauche_maxi) < L - mm_en_pixel(10)) {
                        L = mm_en_pixel(marge_gauche_maxi);
                        label();
                    }
                }
                if (rowdebutcorps == 0 && nbdzc > 0 && marge_haute == 0
                    && ligne_debut_corps(r.texte) == QLatin1String("E") && k + 1 < n)
                    rowdebutcorps = tablerow[k + 1].row;
            }
        }
        // The body ends on the row before the one that closes it, hence k > 0. With rows at 80, 95
        // and 101 mm and a limit of 95, the row at 95 is the last.
        if (rowfincorps == 0 && k > 0) {
            if (marge_basse > 0) {
                if (Y > marge_basse)
                    rowfincorps = tablerow[k - 1].row;
            } else {
                if (partie == QLatin1String("BAS DE PAGE"))
                    rowfincorps = tablerow[k - 1].row;
                if (rowfincorps == 0 && nbfzc > 0 && ligne_fin_corps(r.texte) == QLatin1String("B"))
                    rowfincorps = tablerow[k - 1].row;
            }
        }
    }
    // Without a closing row, a body that has a start runs to the last row of the page.
    if (rowfincorps == 0 && rowdebutcorps > 0 && n > 0)
        rowfincorps = tablerow[n - 1].row;

    // 4. Parts of the rows.
    if (rowdebutcorps > 0 && rowfincorps > 0) {
        // The parts are rewritten from the limits found; a later call without margins starts from
        // these texts.
        for (ligne_page &r : tablerow) {
            r.partie.clear();
            if (r.row == rowdebutcorps - 1)
                r.partie = QStringLiteral("Entete");
            if (r.row >= rowdebutcorps && r.row <= rowfincorps)
                r.partie = QStringLiteral("Corps");
            if (r.row == rowfincorps + 1)
                r.partie = QStringLiteral("Bas de page");
        }
    }
    // The test on ligne > 0 keeps every row out when both limits are 0.
    auto du_corps = [this](int ligne) { return ligne >= rowdebutcorps && ligne <= rowfincorps && ligne > 0; };

    // 5. Grids.
    grid1.efface();
    grid2.efface();
    tableypixelrow.clear();
    for (int c = 0; c < colonnes_grid1; ++c)
        grid1.pose(c, 0, QString::number(c));

    // 6. Character grid.
    int nrow = 1;
    // Each element holds one character code, and 13 ends a row. nrow counts the rows of the page
    // and must agree with the numbers in tablerow, while compteur advances only inside the body
    // and numbers the grid rows.
    for (const element_page &e : std::as_const(table_element)) {
        if (e.ID_nbre >= 40000)
            continue;
        const int code = e.item_final();
        if (code == 13) {
            if (du_corps(nrow))
                ++compteur;
            ++nrow;
        } else if (e.Xpixel != 0 && du_corps(nrow)) {
            // One grid column per millimetre from L: a character 42 mm to its right lands in
            // column 42. Characters on the same millimetre gather in one cell. Code 179 is skipped
            // here but not in the preview.
            const int ncol = pixel_en_mm(e.Xpixel - L);
            if (ncol < colonnes_grid1 && code != 179)
                grid1.ajoute(ncol, compteur, QString(QChar(char16_t(code & 0xFFFF))));
        }
    }
    lignes_grille_corps = compteur;

    // 7. Body row positions (as many as the search texts keep, 399).
    std::fill(yrow1.begin(), yrow1.end(), 0);
    {
        int i = 1;
        for (const ligne_page &r : std::as_const(tablerow))
            if (du_corps(r.row) && i < yrow1.size() && i < 400)
                yrow1[i++] = r.ypixel + first_ypos;
    }
    yrow = yrow1;

    // 8. Column starts.
    QVector<int> debuts;
    nombre_col = int(tablecol.size());
    // While maj_tablecol is set, as after charge_modele has read columns, the vertical lines are
    // discarded.
    if (maj_tablecol)
        nbvlinecorps = 0;
    if (nombre_col >= 1) {
        // The preview compares each start with the one before it, so debuts must ascend.
        trie_tablecol(tablecol, tablecol_courant);
        for (int i = 1; i <= nombre_col && i <= max_colonnes_modele; ++i) {
            const colonne_corps &c = tablecol[i - 1];
            debut_col[i] = c.Debut_col;
            nom_col[i] = c.Nom_col;
            type_col[i] = c.type_col;
            // A column at 0 is the margin: it keeps its name and type but gets no separator.
            // Starts 0, 42, 90 give debuts 42, 90 and three preview columns.
            if (c.Debut_col != 0 && debuts.size() < max_debuts_colonnes) {
                debuts << c.Debut_col;
                remplie_col(c.Debut_col);
            }
        }
        tablecol_courant = tablecol.isEmpty() ? -1 : 0;
    } else {
        // With four vertical lines or fewer, the columns are sought in the blank corridors of the
        // text instead.
        if (nbvlinecorps <= 4) {
            for (int x = 1; x <= 599 && debuts.size() < 17; ++x)
                if (passe_couloir(x)) {
                    debuts << x;
                    remplie_col(x);
                }
        } else {
            const int marge_mm = pixel_en_mm(L);
            for (int i = 0; i < nbvlinecorps && i < vlinecorps.size(); ++i) {
                const int x = vlinecorps[i].v[5] - marge_mm;
                // Once two starts are kept, a line less than 4 mm past the last one is skipped:
                // after 60, 63 is dropped and 64 taken.
                if (debuts.size() >= 2 && x < debuts.last() + 4)
                    continue;
                if (x < 10)
                    continue;
                // A line that does not stand in a blank corridor puts its separator one millimetre
                // further left.
                const int retenu = passe_couloir(x) ? x : x - 1;
                if (debuts.size() < max_debuts_colonnes) {
                    debuts << retenu;
                    remplie_col(retenu);
                }
            }
        }
        if (debuts.size() > 16)
            debuts.resize(16);
        std::fill(debut_col.begin(), debut_col.end(), 0);
        std::fill(type_col.begin(), type_col.end(), 0);
        std::fill(nom_col.begin(), nom_col.end(), QString());
        debut_col[1] = 0;
        // Index 1 is the margin, so found starts go in from index 2: 42 and 90 give 0, 42, 90 and
        // nombre_col 3.
        for (int i = 0; i < debuts.size(); ++i)
            debut_col[i + 2] = debuts[i];
        nombre_col = debuts.isEmpty() ? 0 : int(debuts.size()) + 1;
        // Detected columns become records of tablecol, so they can be edited like a loaded model
        // and the next call uses them as they are.
        initialise_tablecol();
    }

    // 9. and 10. The column preview.
    colonnes_grille_apercu = 0;
    // Without a separator no line is built, and the lines already stored for the page are not
    // replaced.
    if (debuts.isEmpty())
        return;
    const int nombre = int(debuts.size());
    colonnes_grille_apercu = nombre + 1;
    // The second pass walks the elements again, so both counters restart to number the rows as the
    // first pass did.
    nrow = 1;
    compteur = 1;
    int ncol = 0;
    rowdebutcorpspixel = 0;
    rowfincorpspixel = 0;
    for (const element_page &e : std::as_const(table_element)) {
        if (e.ID_nbre >= 40000)
            continue;
        const int code = e.item_final();
        if (code == 13) {
            if (du_corps(nrow)) {
                ncol = 0;
                ++compteur;
            }
            ++nrow;
            continue;
        }
        bool place = false;
        if (e.Xpixel != 0 && du_corps(nrow)) {
            // Works in tenths of a millimetre, hence the starts times ten. With starts 42 and 90,
            // 45.5 mm gives 455 and falls in column 2; exactly 420 stays in column 1, because the
            // first match wins. Anything left of L counts as 0 and goes to column 1.
            const int c = pixel_en_dixmm(std::max(0, e.Xpixel - L));
            int colonne = 0;
            for (int i = 1; i <= nombre; ++i) {
                const int avant = i == 1 ? 0 : debuts[i - 2];
                if (avant * 10 <= c && c <= debuts[i - 1] * 10) {
                    colonne = i;
                    break;
                }
            }
            if (colonne == 0 && c >= debuts.last() * 10)
                colonne = nombre + 1;
            ncol = colonne;
            if (ncol >= 1 && ncol <= colonnes_grid2 - 1) {
                if (rowdebutcorpspixel == 0)
                    rowdebutcorpspixel = e.Ypixel;
                rowfincorpspixel = e.Ypixel;
                grid2.ajoute(ncol, compteur, QString(QChar(char16_t(code & 0xFFFF))));
                place = grid2.dedans(ncol, compteur);
                if (e.Ypixel > 0 && compteur < lignes_grid2) {
                    // The first character with a height gives its row's position, which the line
                    // takes over below.
                    const bool connu = std::any_of(tableypixelrow.cbegin(), tableypixelrow.cend(),
                                                   [compteur](const QPair<int, int> &p) { return p.first == compteur; });
                    if (!connu)
                        tableypixelrow << qMakePair(compteur, e.Ypixel);
                }
            }
        }
        // A blank without a position goes to the column of the character
        // before it; one that has a position was placed above, once.
        if (code == 32 && du_corps(nrow) && ncol != 0 && !place)
            grid2.ajoute(ncol, compteur, QStringLiteral(" "));
    }
    // The names in row 0 are read back below to choose the field each column feeds.
    for (int j = 1; j <= nombre_col && j < colonnes_grid2; ++j)
        grid2.pose(j, 0, nom_col.value(j));

    // 11. Writing.
    if (edition && page.presente) {
        const int colonnes = std::min(nombre, 16) + 1;
        QString ref_heritee;
        QString libelle_herite;
        QVector<ligne_corps> lignes;
        for (int r = 1; r < lignes_grid2; ++r) {
            QStringList textes;
            for (int j = 1; j <= colonnes; ++j)
                textes << corrige_texte_partout(grid2.cellule(j, r));
            const QString ligne = textes.join(u'\t');
            if (texte_nom_fichier(ligne).isEmpty() || !nettoiedetailfinal(ligne))
                continue;
            ligne_corps l;
            l.ID_BATCH = page.ID_BATCH;
            l.ID_Page = page.Page_BATCH;
            // The grid row serves as line number, so dropped rows leave gaps.
            l.ID_ligne = r;
            for (const QPair<int, int> &p : std::as_const(tableypixelrow))
                if (p.first == r) {
                    l.Ypixel = p.second;
                    break;
                }
            for (int j = 1; j <= colonnes; ++j) {
                const QString &t = textes[j - 1];
                // COL keeps the column's text whatever its name; columns beyond the limit reach
                // only the named fields.
                if (j <= max_colonnes_ecrites)
                    l.COL[j - 1] = t;
                // When two columns map to the same field, the one further right overwrites the
                // other.
                const QString champ = champ_de_colonne(supprime_blancs(grid2.cellule(j, 0)));
                if (champ == QLatin1String("REF")) {
                    l.REF = t.trimmed();
                    // Remembered for later rows without a reference, even when this row is dropped
                    // below.
                    if (!l.REF.isEmpty())
                        ref_heritee = l.REF;
                } else if (champ == QLatin1String("CODEBAR")) {
                    l.CODEBAR = t.trimmed();
                } else if (champ == QLatin1String("LIBELLE")) {
                    l.LIBELLE = t.trimmed();
                    if (!l.LIBELLE.isEmpty())
                        libelle_herite = l.LIBELLE;
                } else if (champ == QLatin1String("QTE")) {
                    l.QTE = montant_texte_corps(t);
                } else if (champ == QLatin1String("MONTANT")) {
                    l.MONTANT = montant_texte_corps(t);
                } else if (champ == QLatin1String("PU")) {
                    l.PU = montant_texte_corps(t);
                } else if (champ == QLatin1String("PUNET")) {
                    l.PUNET = montant_texte_corps(t);
                } else if (champ == QLatin1String("CODE_TVA")) {
                    l.CODE_TVA = t.trimmed();
                }
            }
            // Repaired first, so the line is kept or dropped on its corrected values.
            repare_ligne_corps(l);
            if (!ligne_corps_gardee(l))
                continue;
            // Inherited only after the test, so that a borrowed reference or label cannot make a
            // bare line look worth keeping.
            if (l.REF.trimmed().isEmpty())
                l.REF = ref_heritee;
            if (l.LIBELLE.isEmpty())
                l.LIBELLE = libelle_herite;
            // Comes after the inheritance, because the remembered texts are uncut.
            coupe_textes(l);
            lignes << l;
        }
        // Holds the new lines even when storing them fails; the failure stays in erreur_corps and
        // goes to the observer.
        tabledetail = lignes;
        erreur_corps.clear();
        if (source_lignes && !source_lignes->remplace(page.ID_BATCH, page.Page_BATCH, lignes, &erreur_corps)
            && observateur)
            observateur->erreur(QStringLiteral("Lignes du corps non enregistrées, batch numéro ") +
                                QString::number(page.ID_BATCH) + QStringLiteral(" page ") +
                                QString::number(page.Page_BATCH) + QStringLiteral(" : ") + erreur_corps);
    }
    // 12.
    tablecol_courant = tablecol.isEmpty() ? -1 : 0;
}
