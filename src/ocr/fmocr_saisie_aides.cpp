// Entry aids of the page grid: a total computed from the others with one key
// ("C"), the supplier picker from the identifier column (a key or the cell's
// button), partial dates completed, the rows of a multi-page document
// selected as its linked-pages count changes, and a warning when an exported
// page is edited.
#include "fmocr_commun.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "gridmodel.h"

namespace {

// Keys typed in a line editor reach grillepageEditKeyPress through an event filter before the
// editor sees them. The cell aids there and behind the identifier button close the editor first
// and then write through the model, so what was typed never competes with the value set. Moves of
// the current cell and the selection of linked rows are left to timers, with ligne_aide_ carrying
// the row from the key handler to the two that move the cell. Amounts and counts are read from
// UniTablebatch_page when it stands on the edited row, otherwise from the model.
const QString k_ref = QStringLiteral("REF_fournisseur");
const QString k_liees = QStringLiteral("Page_document");
const QString k_ht = QStringLiteral("Total_HT");
const QString k_ht2 = QStringLiteral("Total_accessoire1");
const QString k_exo = QStringLiteral("Total_accessoire2");
const QString k_tva2 = QStringLiteral("Total_accessoire3");
const QString k_tva = QStringLiteral("Total_TVA");
const QString k_ttc = QStringLiteral("Total_TTC");

// Hands the keys typed in a cell editor to the window first.
class filtre_touches : public QObject
{
public:
    // The editor is the filter's parent, so the filter is destroyed with it. The persistent index
    // follows its row if rows are inserted or removed while the editor is open, and turns invalid
    // if that row goes.
    filtre_touches(fenetre_ocr& f, QWidget* editeur, const QModelIndex& index)
        : QObject(editeur), f_(f), index_(index)
    {
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !index_.isValid())
            return false;
        // A true result swallows the key, so the character never enters the editor; false lets the
        // editor handle it as usual.
        return f_.grillepageEditKeyPress(static_cast<QWidget*>(o), index_, static_cast<QKeyEvent*>(e));
    }

private:
    fenetre_ocr& f_;
    QPersistentModelIndex index_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Editors

// Every edit started on an exported page warns, the next cell of the same
// row included; the edit then goes on.
void fenetre_ocr::grillepageEditing(int ligne)
{
    if (!DataSourcebatch_page)
        return;
    if (DataSourcebatch_page->value(ligne, QStringLiteral("OK_export_cpta")).toString() != QLatin1String("O"))
        return;
    avis(QStringLiteral("Document déja exporté en compta"));
}

// Equips each new editor according to its column: the linked-pages spin box reports its changes,
// every line editor gets the key filter, and the identifier column also gets a button. An editor
// of another kind is left as it is.
void fenetre_ocr::editeur_grillepage(QWidget* editeur, const QModelIndex& index)
{
    if (!editeur || !DataSourcebatch_page)
        return;
    const QString champ = DataSourcebatch_page->column(index.column());
    if (champ == k_liees) {
        if (auto* spin = qobject_cast<QSpinBox*>(editeur)) {
            editeur_pages_liees_ = spin;
            connect(spin, &QSpinBox::valueChanged, this, [this] { grillepagePage_documentPropertiesChange(); });
        }
        return;
    }
    auto* ligne = qobject_cast<QLineEdit*>(editeur);
    if (!ligne)
        return;
    ligne->installEventFilter(new filtre_touches(*this, ligne, index));
    if (champ == k_ref) {
        // The cell's button opens the supplier picker.
        auto* bouton = ligne->addAction(QIcon(), QLineEdit::TrailingPosition);
        bouton->setObjectName(QStringLiteral("bouton_REF_fournisseur"));
        bouton->setText(QStringLiteral("..."));
        bouton->setToolTip(QStringLiteral("Choix fournisseur"));
        const QPersistentModelIndex i(index);
        connect(bouton, &QAction::triggered, this, [this, ligne, i] {
            if (i.isValid())
                grillepageREF_fournisseurPropertiesButtonClick(ligne, i);
        });
    }
}

// The editor closes without writing what it holds: the caller writes the
// cell itself.
void fenetre_ocr::ferme_editeur(QWidget* editeur)
{
    if (editeur && grillepage && grillepage->itemDelegate())
        emit grillepage->itemDelegate()->closeEditor(editeur, QAbstractItemDelegate::NoHint);
}

// ---------------------------------------------------------------------------
// Keys

bool fenetre_ocr::grillepageEditKeyPress(QWidget* editeur, const QModelIndex& index, QKeyEvent* touche)
{
    DatasetModel* m = DataSourcebatch_page;
    const QString t = touche->text().toUpper();
    // Arrows, Shift and similar keys carry no text and pass straight through. The upper-casing
    // above makes "c" work like "C".
    if (!m || t.isEmpty() || en_traitement)
        return false;
    const QString champ = m->column(index.column());
    const int ligne = index.row();

    if (champ == k_ref) {
        if (t != QLatin1String("/") && t != QLatin1String(":"))
            return false;
        auto* l = qobject_cast<QLineEdit*>(editeur);
        // The text is taken before the editor closes; it doesn't contain the "/" or ":" just
        // pressed, as the filter sees the key first.
        const QString tape = l ? l->text() : QString();
        ferme_editeur(editeur);
        const QString choisi = choix_fournisseur(tape);
        // Nothing chosen: the identifier stays as it was.
        if (!choisi.isEmpty())
            m->setData(m->index(ligne, index.column()), choisi, Qt::EditRole);
        return true;
    }

    if (t != QLatin1String("C"))
        return false;
    // Total_accessoire3 enters the sums below but is not computed itself, so "C" typed there goes
    // to the editor.
    const bool total = champ == k_ht || champ == k_ht2 || champ == k_exo || champ == k_tva || champ == k_ttc;
    if (!total)
        return false;

    // The row's amounts as they stand (the row's pending entry included).
    Table* p = UniTablebatch_page;
    auto montant = [&](const QString& c) {
        if (p->recNo() == ligne)
            return arrondi2(p->fieldByName(c).asFloat());
        return arrondi2(m->value(ligne, c).toDouble());
    };
    const double ht = montant(k_ht), ht2 = montant(k_ht2), exo = montant(k_exo), tva2 = montant(k_tva2),
                 tva = montant(k_tva), ttc = montant(k_ttc);
    // Zero is judged in whole cents, so a binary residue such as 0.1 + 0.2 - 0.3 counts as
    // nothing.
    auto non_nul = [](double v) { return qRound64(v * 100.0) != 0; };
    double valeur = 0;
    bool vers_tva = false;
    // One base is what remains of the grand total: with Total_TTC 120.00, Total_accessoire1 10.00,
    // Total_accessoire2 5.00, Total_accessoire3 0 and Total_TVA 20.00, Total_HT becomes 85.00.
    // Without a grand total the key is swallowed and the editor stays open, unchanged.
    if (champ == k_ht || champ == k_ht2 || champ == k_exo) {
        if (!non_nul(ttc))
            return true;
        const double autres = champ == k_ht ? ht2 + exo : champ == k_ht2 ? exo + ht : ht2 + ht;
        valeur = arrondi2(ttc - autres - tva2 - tva);
        vers_tva = true;
    } else if (champ == k_tva) {
        if (!non_nul(ht + ht2 + exo) || !non_nul(ttc))
            return true;
        valeur = arrondi2(ttc - ht2 - exo - tva2 - ht);
    } else {
        // Total_HT alone decides here: if it is zero, nothing is computed even when the other
        // bases hold amounts.
        if (!non_nul(ht))
            return true;
        valeur = arrondi2(ht + ht2 + exo + tva2 + tva);
    }

    ferme_editeur(editeur);
    const QModelIndex cellule = m->index(ligne, index.column());
    if (!m->setData(cellule, QString::number(valeur, 'f', 2), Qt::EditRole))
        return true;
    // The row is posted at once, before the current cell moves. If the post fails, its error is
    // shown and no timer starts, so the user stays on the row.
    if ((p->state() == DatasetState::Edit || p->state() == DatasetState::Insert) && !p->post()) {
        message(p->lastError());
        return true;
    }
    // A computed base leads to the VAT cell of the same row; a computed VAT or grand total leads
    // to the next row.
    ligne_aide_ = ligne;
    if (vers_tva)
        Timergototva->start();
    else
        Timergotonext->start();
    return true;
}

void fenetre_ocr::TimergototvaTimer()
{
    Timergototva->stop();
    // The row is checked again because the grid may have shrunk since the timer was started.
    if (!DataSourcebatch_page || !grillepage || ligne_aide_ < 0 || ligne_aide_ >= DataSourcebatch_page->rowCount())
        return;
    const int col = DataSourcebatch_page->columnOfField(k_tva);
    grillepage->setFocus();
    grillepage->setCurrentIndex(DataSourcebatch_page->index(ligne_aide_, col));
}

void fenetre_ocr::TimergotonextTimer()
{
    Timergotonext->stop();
    if (!DataSourcebatch_page || !grillepage || ligne_aide_ < 0)
        return;
    const int suivante = ligne_aide_ + 1;
    if (suivante >= DataSourcebatch_page->rowCount())
        return;
    // The column is kept from row to row, with Total_TTC used when there is no current cell. On
    // the last row the current cell doesn't move.
    int col = grillepage->currentIndex().column();
    if (col < 0)
        col = DataSourcebatch_page->columnOfField(k_ttc);
    grillepage->setFocus();
    grillepage->setCurrentIndex(DataSourcebatch_page->index(suivante, col));
}

// ---------------------------------------------------------------------------
// Identifier button

void fenetre_ocr::grillepageREF_fournisseurPropertiesButtonClick(QWidget* editeur, const QModelIndex& index)
{
    DatasetModel* m = DataSourcebatch_page;
    if (!m || en_traitement)
        return;
    auto* l = qobject_cast<QLineEdit*>(editeur);
    const QString texte = l ? l->text() : QString();
    // Text, row and column are copied before closing, so nothing after that relies on the editor.
    const int ligne = index.row();
    const int col = index.column();
    ferme_editeur(editeur);
    const QString nom = cherche_fournisseur(texte);
    const QString choisi = choix_fournisseur(nom.isEmpty() ? texte : nom);
    // A known supplier is only shown; an unknown one takes the card chosen.
    if (nom.isEmpty() && !choisi.isEmpty())
        m->setData(m->index(ligne, col), choisi, Qt::EditRole);
}

// ---------------------------------------------------------------------------
// Dates

QString fenetre_ocr::grillepageDate_documentPropertiesValidate(const QString& texte)
{
    // Blanks around the text don't count towards its length: "12/03" is completed, while a
    // ten-character date is returned with its blanks.
    const QString t = texte.trimmed();
    // A whole date stays as typed.
    if (en_traitement || !DataModule1 || t.isEmpty() || t.size() >= 10)
        return texte;
    // The current batch's ID goes along with the partial date, or 0 when no batch is open or the
    // table is empty.
    const int id = UniTablebatch && UniTablebatch->active() && !UniTablebatch->isEmpty()
                       ? UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger()
                       : 0;
    return DataModule1->maxdate(id, t);
}

// ---------------------------------------------------------------------------
// Linked pages

void fenetre_ocr::grillepagePage_documentPropertiesChange()
{
    // Starting a running timer restarts it, so a quick series of spin steps ends in one selection.
    Timerspin->start();
}

void fenetre_ocr::TimerspinTimer()
{
    Timerspin->stop();
    DatasetModel* m = DataSourcebatch_page;
    if (!m || !grillepage)
        return;
    const QModelIndex courant = grillepage->currentIndex();
    if (!courant.isValid())
        return;
    const int ligne = courant.row();
    const int derniere = m->rowCount() - 1;
    Table* p = UniTablebatch_page;
    // A positive count reaches up and a negative one down: on row 5, 2 covers rows 3 to 5 and -2
    // covers rows 5 to 7.
    const int n = p->recNo() == ligne ? p->fieldByName(k_liees).asInteger() : m->value(ligne, k_liees).toInt();
    // A count that would run past either end of the batch comes back toward
    // 0 until the document lies inside it.
    int corrige = n;
    // On row 2 of six rows, 4 comes back to 2 (rows 0 to 2) and -5 to -3 (rows 2 to 5). The loop
    // must end, since 0 leaves just the current row.
    while (corrige != 0 && (ligne - corrige < 0 || ligne - corrige > derniere))
        corrige += corrige > 0 ? -1 : 1;
    if (corrige != n) {
        if (editeur_pages_liees_ && editeur_pages_liees_->isVisible()) {
            // With its signals blocked, the spin box takes the corrected count without starting
            // Timerspin again.
            const QSignalBlocker bloque(editeur_pages_liees_.data());
            editeur_pages_liees_->setValue(corrige);
        }
        m->setData(m->index(ligne, m->columnOfField(k_liees)), corrige, Qt::EditRole);
    }
    const int debut = qMin(ligne, ligne - corrige);
    const int fin = qMax(ligne, ligne - corrige);
    const QItemSelection lignes(m->index(debut, 0), m->index(fin, m->columnCount() - 1));
    // Whole rows replace the previous selection, while the current cell stays where it is.
    grillepage->selectionModel()->select(lignes, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (corrige != n)
        message(QStringLiteral("Nb P Liéés hors du batch, ramené à ") + QString::number(corrige));
}
