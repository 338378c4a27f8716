// The review window's card lookups and the rules of its page grid: what an
// edit of a cell does (conversions, checks, keys, pickers), the checks of a
// save and the card update that follows it, and the calculated marks.
#include "Uexport_comptable.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "grille_revue.h"
#include "marques_revue.h"
#include "montant.h"
#include "page_compta.h"
#include "uOKcherche_cpte.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

namespace {

// Field names that the rules below both read and compare. saisie_cellule() and touche_cellule()
// choose their branch by comparing the column's field with these strings, so a name changed here
// must still match the column table in colonnes_revue as well as the dataset.
const QString k_autorise = QStringLiteral("autorise_compta");
const QString k_ref = QStringLiteral("REF_fournisseur");
const QString k_nom = QStringLiteral("Nom_fournisseur");
const QString k_date = QStringLiteral("Date_document");
const QString k_liees = QStringLiteral("Page_document");
const QString k_ht = QStringLiteral("Total_HT");
const QString k_ht2 = QStringLiteral("Total_accessoire1");
const QString k_exo = QStringLiteral("Total_accessoire2");
const QString k_tva2 = QStringLiteral("Total_accessoire3");
const QString k_tva = QStringLiteral("Total_TVA");
const QString k_ttc = QStringLiteral("Total_TTC");
const QString k_nbre = QStringLiteral("nbre_erreur_cpta");

} // namespace

// ---------------------------------------------------------------------------
// Card lookups

void TFexport_comptable::erreur_donnees_(const std::exception& e)
{
    // A failed read is logged, not passed on. The three lookups below then return false or an
    // empty name, which their callers handle exactly like a card that was not found.
    DataModule1->ecriteverreur(QStringLiteral("Lecture des fiches tiers impossible : ") + QString::fromUtf8(e.what()));
}

// Forwards the lookup to tiers_ and turns an exception into false. Afterwards tampon takes over
// what tiers_ holds, on success and on failure alike, so it does not keep the content of an
// earlier lookup made through this window.
bool TFexport_comptable::recherche_fournisseur(const QString& identifiant, int id_batch, int page_batch)
{
    bool r = false;
    try {
        r = tiers_->recherche_fournisseur(identifiant, id_batch, page_batch);
    } catch (const std::exception& e) {
        erreur_donnees_(e);
        r = false;
    }
    tampon = tiers_->tampon();
    return r;
}

// Returns the card's name, or an empty string when there is none or the read failed. It has a
// second result: tampon then holds the accounts that UniTablebatch_pageREF_fournisseurChange() and
// UniTablebatch_pageBeforePost() read. Another lookup between this call and that reading would
// replace them.
QString TFexport_comptable::nom_fiche_tiers(const QString& identifiant)
{
    QString r;
    try {
        r = tiers_->nom_fiche_tiers(identifiant);
    } catch (const std::exception& e) {
        erreur_donnees_(e);
        r.clear();
    }
    tampon = tiers_->tampon();
    return r;
}

// Same contract as the two lookups above. mise_a_jour_fiche_tiers() relies on it to position
// tiers_, since it asks for identification_courante() right after a true result.
bool TFexport_comptable::trouve_fiche_tiers(const QString& identifiant)
{
    bool r = false;
    try {
        r = tiers_->trouve_fiche_tiers(identifiant);
    } catch (const std::exception& e) {
        erreur_donnees_(e);
        r = false;
    }
    tampon = tiers_->tampon();
    return r;
}

// Returns the trimmed identifier picked, or an empty string for everything else: no selector
// installed, creation declined, or dialog not accepted. Callers take empty as "change nothing".
// The method itself never writes to the page record.
QString TFexport_comptable::selection_tiers(const QString& texte)
{
    if (!cree_selecteur)
        return QString();
    std::unique_ptr<selecteur_tiers> selecteur(cree_selecteur(this));
    if (!selecteur)
        return QString();
    const QString t = texte.trimmed();
    // With a text, the list is filtered first. If nothing matches, the user may create a card: the
    // filter is removed and a new card is started from the typed text. With an empty text the
    // selector opens unfiltered.
    if (!t.isEmpty()) {
        selecteur->filtre(t);
        if (selecteur->vide()) {
            if (!question_oui_non(QStringLiteral("Pas de sélection pour ") + texte + QStringLiteral("\r")
                                  + QStringLiteral("Voulez vous creer un nouveau fournisseur?")))
                return QString();
            selecteur->filtre(QString());
            selecteur->nouvelle_carte(t);
        }
    }
    QString r;
    if (selecteur->execute() == 1) {
        r = selecteur->identification().trimmed();
        // After a choice the focus returns to the identifier cell of the current record. recNo()
        // is negative when there is no current record, and then the grid is left alone.
        const int ligne = UniTablebatch_page->recNo();
        if (ligne >= 0) {
            grillepage->setFocus();
            grillepage->setCurrentIndex(DataSourcebatch_page->index(ligne, colonne(k_ref)));
        }
    }
    return r;
}

// Creates a card holding just an identifier and a name, and returns true only if it was stored. An
// identifier that already has a card gives false without any message, so an existing name is never
// overwritten here.
bool TFexport_comptable::cree_fiche_tiers(const QString& identifiant, const QString& nom)
{
    if (!nom_fiche_tiers(identifiant).isEmpty())
        return false;
    // The earlier value is kept and put back at the end, because this runs inside a change of the
    // page record. While the flag is set, the page's change and post handlers return at once.
    const bool etait = en_traitement;
    en_traitement = true;
    bool cree = false;
    Table& t = *UniTablefournisseur;
    // The filter limits the table to this one identifier before it is opened. The identifier is
    // cut to 20 characters in the filter and in the field alike, so both speak of the same card.
    t.setFilter(QStringLiteral("Identification = :id"), {{QStringLiteral("id"), identifiant.left(20)}});
    if (t.open() && t.append()) {
        t.fieldByName(QStringLiteral("Identification")).set(identifiant.left(20));
        t.fieldByName(QStringLiteral("Raison_sociale")).set(nom.left(60));
        cree = t.post();
        if (!cree) {
            const QString e = t.lastError();
            t.cancel();
            DataModule1->ecriteverreur(QStringLiteral("Création fiche tiers ") + identifiant
                                       + QStringLiteral(" impossible : ") + e);
            affiche_message(QStringLiteral("Création fiche tiers impossible\r") + e, true, 0);
        }
    }
    t.close();
    en_traitement = etait;
    return cree;
}

// Completes a card from a saved page, or creates it when none is found. An account already on the
// card is kept: with NUM_ACC1 at 607000 and 606100 on the page, the card stays at 607000. A blank
// NUM_ACC1 would receive 606100. The result tells UniTablebatch_pageAfterPost() whether to start
// Timeraffectation.
bool TFexport_comptable::mise_a_jour_fiche_tiers(const QString& identifiant, const QString& nom,
                                                 const QString& cpte_ttc, const QString& cpte_ht,
                                                 const QString& cpte_ac1, const QString& cpte_ac2)
{
    en_traitement = true;
    saisie_compte = false;
    bool change = false;
    Table& t = *UniTablefournisseur;
    // Pairs card fields with page accounts: TTC goes to NUM_TIERS, HT to NUM_ACC1, and the two
    // accessory accounts to NUM_ACC2 and NUM_ACC3. Both the update and the creation loop use this
    // table, so a changed pair applies to both.
    const struct {
        const char* carte;
        QString page;
    } comptes[] = {{"NUM_TIERS", cpte_ttc}, {"NUM_ACC1", cpte_ht}, {"NUM_ACC2", cpte_ac1}, {"NUM_ACC3", cpte_ac2}};
    QString erreur;
    if (trouve_fiche_tiers(identifiant)) {
        // The filter takes the identifier of the card found, not the text received, since the
        // lookup decides which card matches.
        t.setFilter(QStringLiteral("Identification = :id"),
                    {{QStringLiteral("id"), tiers_->identification_courante()}});
        if (t.open() && !t.isEmpty()) {
            bool a_ecrire = false;
            for (const auto& c : comptes) {
                Field f = t.fieldByName(QString::fromLatin1(c.carte));
                if (f.asString().trimmed().isEmpty() && !c.page.trimmed().isEmpty()) {
                    // The card enters edit mode at the first account to fill and not before. A
                    // card with nothing to complete is therefore neither edited nor posted, and
                    // change stays false.
                    if (!a_ecrire && !t.edit())
                        break;
                    a_ecrire = true;
                    f.set(c.page.trimmed());
                }
            }
            if (a_ecrire) {
                change = t.post();
                if (!change) {
                    erreur = t.lastError();
                    t.cancel();
                }
            }
        }
    } else if (!identifiant.trimmed().isEmpty() && !nom.trimmed().isEmpty()) {
        // Without a card, one is created only if both identifier and name are non-blank. A page
        // lacking either of them leaves the cards unchanged.
        t.setFilter(QStringLiteral("Identification = :id"), {{QStringLiteral("id"), identifiant.left(20)}});
        if (t.open() && t.append()) {
            t.fieldByName(QStringLiteral("Identification")).set(identifiant.left(20));
            t.fieldByName(QStringLiteral("Raison_sociale")).set(nom.trimmed().left(60));
            for (const auto& c : comptes)
                if (!c.page.trimmed().isEmpty())
                    t.fieldByName(QString::fromLatin1(c.carte)).set(c.page.trimmed());
            change = t.post();
            if (!change) {
                erreur = t.lastError();
                t.cancel();
            }
        }
    }
    t.close();
    if (!erreur.isEmpty()) {
        DataModule1->ecriteverreur(QStringLiteral("Mise à jour fiche tiers ") + identifiant
                                   + QStringLiteral(" impossible : ") + erreur);
        affiche_message(QStringLiteral("Mise à jour fiche tiers impossible\r") + erreur, true, 0);
    }
    en_traitement = false;
    // jai_ajoute_un_fournisseur makes the result true even when no account was written, for
    // instance after a supplier was picked whose card is already complete. It is cleared here, so
    // it counts for one save only.
    const bool r = change || jai_ajoute_un_fournisseur;
    jai_ajoute_un_fournisseur = false;
    return r;
}

// ---------------------------------------------------------------------------
// Grid rules

bool TFexport_comptable::edition_ligne(int ligne)
{
    // Makes the given row the current record and puts it in edit mode; the cell rules call it
    // before they write a field. A row already being edited returns at once, which keeps its
    // pending values and saisie_compte. False means that the dataset's error has been shown and
    // nothing may be written.
    Dataset* ds = UniTablebatch_page;
    if ((ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert) && ds->recNo() == ligne)
        return true;
    if (ds->recNo() != ligne && !ds->moveTo(ligne)) {
        affiche_message(ds->lastError(), true, 0);
        return false;
    }
    if (ds->state() == DatasetState::Browse) {
        // The flag belongs to one edit of one record. Clearing it before edit() prevents an
        // account typed on a previous row from triggering the card checks of this one.
        saisie_compte = false;
        if (!ds->edit()) {
            affiche_message(ds->lastError(), true, 0);
            return false;
        }
        if (ds->fieldByName(QStringLiteral("Type_doc")).isNull())
            ds->fieldByName(QStringLiteral("Type_doc")).set(0);
    }
    return true;
}

// Drops the pending changes of the record. saisie_compte goes with them, as the account entry it
// recorded no longer exists. In browse state nothing happens.
void TFexport_comptable::annule_ligne()
{
    Dataset* ds = UniTablebatch_page;
    if (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert) {
        ds->cancel();
        saisie_compte = false;
    }
}

// Runs the account search and, when an account was chosen, puts the focus back on the account
// cell. genre indexes champs: 0 is TTC, 1 HT, 2 AC1 and 3 AC2. Another value still returns the
// account but moves no focus. Writing the account is left to the caller.
QString TFexport_comptable::recherche_compte_cellule(const QString& texte, int genre)
{
    const QString r = recherche_compte(this, texte);
    if (!r.isEmpty()) {
        static const char* const champs[] = {"CPTE_TTC", "CPTE_HT", "CPTE_AC1", "CPTE_AC2"};
        const int ligne = UniTablebatch_page->recNo();
        if (genre >= 0 && genre < 4 && ligne >= 0) {
            grillepage->setFocus();
            grillepage->setCurrentIndex(DataSourcebatch_page->index(ligne, colonne(QString::fromLatin1(champs[genre]))));
        }
    }
    return r;
}

// Applies a typed text to a cell by the kind of its field, and returns false when the text is
// refused or the row cannot be edited. The value stays pending in the record; the checks of the
// whole record wait for the post.
bool TFexport_comptable::saisie_cellule(int ligne, int col, const QString& texte)
{
    const QString c = QString::fromLatin1(colonnes_revue[col].champ);
    Dataset* ds = UniTablebatch_page;
    if (champ_montant_revue(c)) {
        // Amounts are expressions, converted even during a bulk operation.
        if (!edition_ligne(ligne))
            return false;
        // The text is evaluated, then rounded to two decimals, so 100/3 is stored as 33.33.
        ds->fieldByName(c).set(arrondi2(evalue_expression(texte)));
        return true;
    }
    if (champ_compte_revue(c)) {
        QString compte;
        // An account longer than 10 characters whose end is not all zeros is
        // that account, never the 10-character one it begins with.
        const QString entier = normalise_compte(texte.trimmed().toUpper());
        if (entier.size() > 10) {
            if (DataModule1->charge_compte(entier).isEmpty()) {
                affiche_message(QString::fromUtf8(TDataModule1::erreur_compte().what()), true, 0);
                return false;
            }
            compte = entier;
        } else {
            // An account is checked before edition_ligne(), so a refused one does not open the row
            // for editing.
            try {
                compte = DataModule1->controle_compte(texte);
            } catch (const TDataModule1::erreur_compte& e) {
                affiche_message(QString::fromUtf8(e.what()), true, 0);
                return false;
            }
        }
        if (!edition_ligne(ligne))
            return false;
        ds->fieldByName(c).set(compte);
        saisie_compte = true;
        return true;
    }
    if (!edition_ligne(ligne))
        return false;
    const QString haut = texte.toUpper();
    if (c == k_ref) {
        const QString avant = ds->fieldByName(c).asString();
        if (haut == avant)
            return true;
        // The previous identifier must be saved before the new one is written: the change handler
        // puts it back when no card can be found or picked. An unchanged identifier has already
        // returned above, so confirming a cell does not reload the card's accounts over the
        // page's.
        ancien_ref_ = avant;
        ds->fieldByName(c).set(haut);
        if (!haut.isEmpty())
            UniTablebatch_pageREF_fournisseurChange(haut);
        return true;
    }
    if (c == k_nom) {
        const QString avant = ds->fieldByName(c).asString();
        ds->fieldByName(c).set(haut);
        saisie_compte = true;
        // The name is stored before the handler runs. The handler then reads the identifier from
        // the same record and may create a card under it.
        if (haut != avant)
            UniTablebatch_pageNom_fournisseurChange(haut);
        return true;
    }
    if (c == k_date) {
        const QString t = texte.trimmed();
        if (t.isEmpty()) {
            ds->fieldByName(c).clear();
            return true;
        }
        // maxdate() turns the typed text into the stored date, and an empty answer means it is no
        // date. An empty cell was treated above as a deletion and gives a null date.
        const QString complete = DataModule1->maxdate(0, t);
        if (complete.isEmpty()) {
            affiche_message(QStringLiteral("Date document invalide : ") + t, true, 0);
            return false;
        }
        ds->fieldByName(c).set(complete);
        return true;
    }
    ds->fieldByName(c).set(haut);
    return true;
}

// Stores the mark and posts at once, together with any other pending change of the row. Because
// the mark is written first, "N" lets UniTablebatch_pageBeforePost() leave early, whereas "O"
// submits the record to all its checks and can be refused.
bool TFexport_comptable::coche_cellule(int ligne, bool coche)
{
    if (!edition_ligne(ligne))
        return false;
    Dataset* ds = UniTablebatch_page;
    ds->fieldByName(k_autorise).set(coche ? QStringLiteral("O") : QStringLiteral("N"));
    if (!ds->post()) {
        affiche_message(ds->lastError(), true, 0);
        return false;
    }
    return true;
}

bool TFexport_comptable::pages_liees_cellule(int ligne, int valeur)
{
    if (!edition_ligne(ligne))
        return false;
    Dataset* ds = UniTablebatch_page;
    ds->fieldByName(k_liees).set(valeur);
    if (!ds->post()) {
        affiche_message(ds->lastError(), true, 0);
        return false;
    }
    // The range check and the selection of the linked rows are left to Timerspin_(), which works
    // from the value just posted.
    Timerspin->start();
    return true;
}

// Selects the rows linked to the focused one, counted in rows shown rather than in records. A
// positive count reaches upward and a negative one downward: at position 5, 2 selects positions 3
// to 5 and -2 selects 5 to 7. It does nothing if the focused row is hidden or is not the current
// record.
void TFexport_comptable::Timerspin_()
{
    Dataset* ds = UniTablebatch_page;
    const QVector<int> lignes = lignes_affichees();
    const int focus = grillepage->currentIndex().row();
    const int p = lignes.indexOf(focus);
    if (p < 0 || ds->recNo() != focus)
        return;
    int n = ds->fieldByName(k_liees).asInteger();
    // A count reaching beyond the rows shown goes one step back toward zero and is stored again.
    // At position 1, a count of 2 would reach -1, so it becomes 1. Zero never gets here, since the
    // position itself is within range.
    if (p - n < 0 || p - n > lignes.size() - 1) {
        n += n > 0 ? -1 : 1;
        if (ds->edit()) {
            ds->fieldByName(k_liees).set(n);
            if (!ds->post()) {
                affiche_message(ds->lastError(), true, 0);
                ds->cancel();
                return;
            }
        }
    }
    // The bounds are ordered and clamped, so the selection remains valid even when a single step
    // back was not enough.
    const int de = qBound(0, qMin(p - n, p), int(lignes.size()) - 1);
    const int a = qBound(0, qMax(p - n, p), int(lignes.size()) - 1);
    QItemSelection selection;
    for (int i = de; i <= a; ++i)
        selection.select(DataSourcebatch_page->index(lignes.at(i), 0),
                         DataSourcebatch_page->index(lignes.at(i), nombre_colonnes_revue - 1));
    grillepage->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Handles the shortcut keys of a cell. True means that the key is used up and must not be typed,
// even if nothing was changed; false leaves it to the editor. "/" and ":" open a picker on
// identifier and account cells, and "C" calculates an amount.
bool TFexport_comptable::touche_cellule(int ligne, int col, QChar touche, const QString& texte_editeur)
{
    if (ligne < 0 || col < 0 || col >= nombre_colonnes_revue)
        return false;
    const QString c = QString::fromLatin1(colonnes_revue[col].champ);
    Dataset* ds = UniTablebatch_page;
    if (c == k_ref && (touche == u'/' || touche == u':')) {
        if (!edition_ligne(ligne))
            return true;
        const QString choix = selection_tiers(texte_editeur);
        // A cancelled picker leaves the identifier as it was.
        if (!choix.isEmpty() && ds->state() != DatasetState::Browse) {
            ancien_ref_ = ds->fieldByName(k_ref).asString();
            ds->fieldByName(k_ref).set(choix);
            UniTablebatch_pageREF_fournisseurChange(choix);
        }
        return true;
    }
    if (champ_compte_revue(c) && (touche == u'/' || touche == u':')) {
        if (!edition_ligne(ligne))
            return true;
        const QString compte = recherche_compte_cellule(texte_editeur, genre_compte_revue(c));
        // A cancelled search leaves the account as it was.
        if (!compte.isEmpty() && ds->state() != DatasetState::Browse)
            ds->fieldByName(c).set(compte);
        saisie_compte = true;
        return true;
    }
    if (!champ_montant_revue(c) || (touche != u'C' && touche != u'c'))
        return false;
    // The amounts are taken in whole cents, so the additions below are exact.
    auto m = [&](const QString& champ) { return en_centimes(DataSourcebatch_page->value(ligne, champ)); };
    const centimes ht1 = m(k_ht), ht2 = m(k_ht2), exo = m(k_exo), tva2 = m(k_tva2), tva = m(k_tva), ttc = m(k_ttc);
    centimes v = 0;
    QString suivante;
    bool ligne_suivante = false;
    if (c == k_ht || c == k_exo || c == k_ht2) {
        // A missing part is the total less the other parts, leaving out the cell's own value, so
        // pressing the key twice gives the same result. With TTC 120.00 and TVA 20.00 alone, C in
        // Total_HT gives 12000 - 2000 = 10000 cents, or 100.00. Without a total there is nothing
        // to subtract from.
        if (ttc == 0)
            return true;
        if (c == k_ht)
            v = ttc - ht2 - exo - tva2 - tva;
        else if (c == k_exo)
            v = ttc - ht2 - ht1 - tva2 - tva;
        else
            v = ttc - exo - ht1 - tva2 - tva;
        suivante = k_tva;
    } else if (c == k_tva) {
        if (ht1 + ht2 + exo == 0 || ttc == 0)
            return true;
        v = ttc - ht2 - exo - tva2 - ht1;
        suivante = k_ttc;
    } else if (c == k_ttc) {
        if (ht1 == 0)
            return true;
        v = ht1 + ht2 + exo + tva2 + tva;
        ligne_suivante = true;
    } else {
        return true;
    }
    // The result goes through saisie_cellule() as if it had been typed, so it gets the same
    // conversion and opens the row for editing in the same way.
    if (!saisie_cellule(ligne, col, texte_point(v)))
        return true;
    emit DataSourcebatch_page->dataChanged(DataSourcebatch_page->index(ligne, 0),
                                           DataSourcebatch_page->index(ligne, nombre_colonnes_revue - 1));
    if (!suivante.isEmpty()) {
        grillepage->setCurrentIndex(DataSourcebatch_page->index(ligne, colonne(suivante)));
    } else if (ligne_suivante) {
        const QVector<int> lignes = lignes_affichees();
        const int p = lignes.indexOf(ligne);
        // After the total, the cursor goes down to the next row shown. The last one has no row
        // below it, so its record is posted here.
        if (p >= 0 && p + 1 < lignes.size())
            grillepage->setCurrentIndex(DataSourcebatch_page->index(lignes.at(p + 1), col));
        else if (ds->state() != DatasetState::Browse && !ds->post())
            affiche_message(ds->lastError(), true, 0);
    }
    return true;
}

// The button of an account cell searches like the "/" key. On an identifier it depends on the
// text: one that has a card opens the picker on that card's name for consultation, while an
// unknown one lets the user choose and writes the choice.
void TFexport_comptable::bouton_cellule(int ligne, int col, const QString& texte_editeur)
{
    if (ligne < 0 || col < 0 || col >= nombre_colonnes_revue)
        return;
    const QString c = QString::fromLatin1(colonnes_revue[col].champ);
    Dataset* ds = UniTablebatch_page;
    if (champ_compte_revue(c)) {
        if (!edition_ligne(ligne))
            return;
        const QString compte = recherche_compte_cellule(texte_editeur, genre_compte_revue(c));
        if (!compte.isEmpty() && ds->state() != DatasetState::Browse)
            ds->fieldByName(c).set(compte);
        saisie_compte = true;
    } else if (c == k_ref) {
        if (!edition_ligne(ligne))
            return;
        const QString nom = nom_fiche_tiers(texte_editeur);
        if (!nom.isEmpty()) {
            // The card is shown among those of its name; nothing is written.
            selection_tiers(nom);
        } else {
            const QString choix = selection_tiers(texte_editeur);
            if (!choix.isEmpty() && ds->state() != DatasetState::Browse) {
                ancien_ref_ = ds->fieldByName(k_ref).asString();
                ds->fieldByName(k_ref).set(choix);
                UniTablebatch_pageREF_fournisseurChange(choix);
            }
        }
    }
    // The dialogs may have changed the list, so the row is checked again before its cells are
    // announced as changed.
    if (ligne < DataSourcebatch_page->rowCount())
        emit DataSourcebatch_page->dataChanged(DataSourcebatch_page->index(ligne, 0),
                                               DataSourcebatch_page->index(ligne, nombre_colonnes_revue - 1));
}

// Brings name and accounts from the card into the page. An unknown identifier opens the picker; if
// that yields no usable card, ancien_ref_ is written back. The caller must therefore have set
// ancien_ref_ beforehand.
void TFexport_comptable::UniTablebatch_pageREF_fournisseurChange(const QString& valeur)
{
    if (en_traitement || valeur.isEmpty())
        return;
    Dataset* ds = UniTablebatch_page;
    QString nom = nom_fiche_tiers(valeur);
    if (nom.isEmpty()) {
        const QString choix = selection_tiers(valeur);
        if (choix.isEmpty()) {
            ds->fieldByName(k_ref).set(ancien_ref_);
            return;
        }
        // This second lookup is needed for more than the name: it also loads the picked card's
        // accounts into tampon, which still reflected the identifier that was not found.
        nom = nom_fiche_tiers(choix);
        if (nom.isEmpty()) {
            affiche_message(QStringLiteral("Fournisseur inexistant"), true, 0);
            ds->fieldByName(k_ref).set(ancien_ref_);
            return;
        }
        // The picked card gives the identifier too.
        ds->fieldByName(k_ref).set(choix);
    }
    ds->fieldByName(k_nom).set(nom.left(50));
    jai_ajoute_un_fournisseur = true;
    // The card's accounts replace the page's; an account the card lacks
    // leaves the page's own in place.
    if ((tampon.tampcpte_immo + tampon.tampcpte_immo2 + tampon.tampcpte_immo3).isEmpty()) {
        const QPair<const char*, QString> comptes[] = {{"CPTE_HT", tampon.tampcpte_ht},
                                                       {"CPTE_AC1", tampon.tampcpte_ac1},
                                                       {"CPTE_AC2", tampon.tampcpte_ac2},
                                                       {"CPTE_TTC", tampon.tampcpte_tiers}};
        for (const auto& [champ, compte] : comptes)
            if (!compte.trimmed().isEmpty())
                ds->fieldByName(QString::fromLatin1(champ)).set(compte);
    }
}

// A name typed beside an identifier without a card creates that card. If the card exists,
// cree_fiche_tiers() returns false and neither flag is touched. An empty name or identifier
// creates nothing.
void TFexport_comptable::UniTablebatch_pageNom_fournisseurChange(const QString& valeur)
{
    if (en_traitement)
        return;
    const QString ref = UniTablebatch_page->fieldByName(k_ref).asString();
    if (valeur.trimmed().isEmpty() || ref.isEmpty())
        return;
    if (cree_fiche_tiers(ref, valeur.trimmed())) {
        saisie_compte = true;
        jai_ajoute_un_fournisseur = true;
    }
}

// Checks and completes a record before it is stored; abort() refuses the post with a message. A
// page marked "N" skips everything, including the date check and the traitee counter.
void TFexport_comptable::UniTablebatch_pageBeforePost(Dataset& ds)
{
    if (en_traitement)
        return;
    if (ds.fieldByName(k_autorise).asString() == QLatin1String("N"))
        return;
    auto texte = [&ds](const char* nom) { return ds.fieldByName(QString::fromLatin1(nom)).asString(); };
    if (!texte("Nom_fournisseur").trimmed().isEmpty() && texte("REF_fournisseur").trimmed().isEmpty()) {
        ds.abort(QStringLiteral("Identifiant tiers obligatoire"));
        return;
    }
    // The accounts are joined in the order HT, AC1, AC2, TTC, and comptes_carte below must use the
    // same order to be comparable. A page without accounts resets its error count and skips the
    // card check.
    const QString comptes_page = (texte("CPTE_HT") + texte("CPTE_AC1") + texte("CPTE_AC2") + texte("CPTE_TTC")).trimmed();
    if (comptes_page.isEmpty()) {
        saisie_compte = false;
        ds.fieldByName(k_nbre).set(0);
    }
    if (saisie_compte) {
        if (nom_fiche_tiers(texte("REF_fournisseur")).isEmpty()) {
            ds.abort(QStringLiteral("Ventilations cpte(s) impossible\rIdentifiant tiers inexistant"));
            return;
        }
        const QString comptes_carte =
            (tampon.tampcpte_ht + tampon.tampcpte_ac1 + tampon.tampcpte_ac2 + tampon.tampcpte_tiers).trimmed();
        // A page that departs from its card is still accepted, but its counter rises by one. For
        // example, 606100 with 401000 on the page against 607000 with 401000 on the card counts
        // once. A card with no account at all is not a difference.
        if (!comptes_carte.isEmpty() && comptes_carte != comptes_page)
            ds.fieldByName(k_nbre).set(ds.fieldByName(k_nbre).asInteger() + 1);
    }
    if (!DataModule1->controle_date(date_colonne_jma(ds.fieldByName(k_date).value()), QString(), false)) {
        ds.abort(QStringLiteral("Date hors période\r(") + DataModule1->texte_date_societe(QStringLiteral("PER_DEBUT"))
                 + QLatin1Char(' ') + DataModule1->texte_date_societe(QStringLiteral("PER_FIN")) + QLatin1Char(')'));
        return;
    }
    // Zero parts are stored as null. Total_TTC is left out on purpose of this loop's list, so a
    // zero total stays zero.
    for (const QString& c : {k_ht2, k_exo, k_tva2, k_tva, k_ht}) {
        Field f = ds.fieldByName(c);
        if (!f.isNull() && en_centimes(f.value()) == 0)
            f.clear();
    }
    ds.fieldByName(QStringLiteral("traitee")).set(ds.fieldByName(QStringLiteral("traitee")).asInteger() + 1);
}

// Runs once the record is stored, so the card receives accounts that passed the checks. The card
// is looked at only if an account or name was entered or a supplier was taken from a card.
// Clearing saisie_compte last readies it for the next edit.
void TFexport_comptable::UniTablebatch_pageAfterPost(Dataset& ds)
{
    if (en_traitement)
        return;
    if (saisie_compte || jai_ajoute_un_fournisseur) {
        auto texte = [&ds](const char* nom) { return ds.fieldByName(QString::fromLatin1(nom)).asString(); };
        if (mise_a_jour_fiche_tiers(texte("REF_fournisseur"), texte("Nom_fournisseur"), texte("CPTE_TTC"),
                                    texte("CPTE_HT"), texte("CPTE_AC1"), texte("CPTE_AC2")))
            Timeraffectation->start();
    }
    saisie_compte = false;
}

// Recalculates the marks from the record's current values and the window's settings. The rule
// itself is in champs_calcules_revue(); this method only gathers its input and spreads the result
// over the calculated fields.
void TFexport_comptable::UniTablebatch_pageCalcFields(Dataset& ds)
{
    const page_compta p = lit_page_compta([&ds](const QString& nom) { return ds.fieldByName(nom).value(); });
    contexte_revue ctx;
    ctx.xjoachat = xjoachat;
    ctx.xjovte = xjovte;
    ctx.xysiret = xysiret;
    ctx.ytxtva1 = ytxtva1;
    ctx.ytxtva2 = ytxtva2;
    const champs_revue c = champs_calcules_revue(p, ctx);
    ds.fieldByName(QStringLiteral("Erreur_saisie")).set(c.Erreur_saisie);
    ds.fieldByName(QStringLiteral("Erreur_tva")).set(c.Erreur_tva);
    ds.fieldByName(QStringLiteral("erreur")).set(c.erreur);
    ds.fieldByName(QStringLiteral("TP")).set(c.TP);
    ds.fieldByName(QStringLiteral("JO")).set(c.JO);
}
