/*
 * Shows the pages under review in a grid and passes what the user does there to the window,
 * `TFexport_comptable`, which applies the input rules. The model formats and colours the dataset's
 * values and decides which cells take input; its `setData` writes nothing itself but calls the
 * window, then has the row redrawn. The delegate builds the cell editors and the key filter serves
 * the grid when no editor is open. Both hand the special keys to the same `touche_cellule`, with
 * the row, the column, the key and the cell's text.
 */
#include "grille_revue.h"

#include "Uexport_comptable.h"
#include "Utools_dates.h"
#include "dataset.h"
#include "validateurs.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QValidator>

#include <cmath>

// The order here is the order of the model's columns, and the column numbers passed to the window
// follow it. Code must recognise a column by its field name, not by its title: four columns are
// titled "Cpte".
const colonne_revue colonnes_revue[] = {
    {"grillepageID_BATCH", "ID_BATCH", "ID batch", false},
    {"grillepagePage_BATCH", "Page_BATCH", "N° page", false},
    {"grillepageautorise_compta", "autorise_compta", "Cpta", false},
    {"grillepageType_doc", "option1", "Type doc", true},
    {"grillepageErreur_saisie", "Erreur_saisie", "Er", false},
    {"grillepageREF_fournisseur", "REF_fournisseur", "Identifiant", false},
    {"grillepageNom_fournisseur", "Nom_fournisseur", "Libellé", false},
    {"grillepageREF_document", "REF_document", "Ref", false},
    {"grillepageDate_document", "Date_document", "Date document", false},
    {"grillepageTotal_HT", "Total_HT", "Total HT 1", false},
    {"grillepageCPTE_HT", "CPTE_HT", "Cpte", false},
    {"grillepageTotal_accessoire1", "Total_accessoire1", "Total HT 2", false},
    {"grillepageCPTE_AC1", "CPTE_AC1", "Cpte", false},
    {"grillepageTotal_accessoire2", "Total_accessoire2", "Total HT exo", false},
    {"grillepageCPTE_AC2", "CPTE_AC2", "Cpte", false},
    {"grillepageTotal_TVA", "Total_TVA", "Total TVA", false},
    {"grillepageTotal_TTC", "Total_TTC", "Total TTC", false},
    {"grillepageCPTE_TTC", "CPTE_TTC", "Cpte", false},
    {"grillepageErreur_tva", "Erreur_tva", "Er", false},
    {"grillepageerreur", "erreur", "", true},
    {"grillepageOK_export_cpta", "OK_export_cpta", "", true},
    {"grillepagemodifcpte", "nbre_erreur_cpta", "MC", false},
    {"grillepagedoublon", "REF_COMPTA", "", false},
    {"grillepageTP", "TP", "", false},
    {"grillepageJO", "JO", "", false},
    {"grillepagePage_document", "Page_document", "Nb P Liéés", false},
};
const int nombre_colonnes_revue = int(sizeof(colonnes_revue) / sizeof(colonnes_revue[0]));

namespace {

const QString k_autorise = QStringLiteral("autorise_compta");
const QString k_ref = QStringLiteral("REF_fournisseur");
const QString k_nom = QStringLiteral("Nom_fournisseur");
const QString k_refdoc = QStringLiteral("REF_document");
const QString k_date = QStringLiteral("Date_document");
const QString k_liees = QStringLiteral("Page_document");

// The fields that may take input. `flags` also needs the base model to allow the edit, so a field
// listed here can still be locked.
bool champ_saisi(const QString& c)
{
    return c == k_autorise || c == k_ref || c == k_nom || c == k_refdoc || c == k_date || c == k_liees
           || champ_montant_revue(c) || champ_compte_revue(c);
}

// Texts typed in capitals: identifier, label, reference and accounts. Amounts and dates are left
// out, so their editor gets no validator from here.
bool champ_majuscules(const QString& c)
{
    return c == k_ref || c == k_nom || c == k_refdoc || champ_compte_revue(c);
}

const QColor vert(0, 128, 0);
const QColor vert_clair(232, 255, 232);
const QColor rouge(255, 0, 0);
const QColor orange(173, 135, 1);
const QColor bleu_vert(0, 128, 128);
const QColor violet(128, 0, 255);

// The tests on keys look at the character typed, not at the key code, so they hold whatever the
// keyboard layout. This one applies to the amount columns, the next to the identifier and the
// accounts.
bool touche_remplissage(const QString& texte)
{
    return texte == QLatin1String("C") || texte == QLatin1String("c");
}

bool touche_selection(const QString& texte)
{
    return texte == QLatin1String("/") || texte == QLatin1String(":");
}

} // namespace

bool champ_montant_revue(const QString& c)
{
    return c == QLatin1String("Total_HT") || c == QLatin1String("Total_TVA") || c == QLatin1String("Total_accessoire1")
           || c == QLatin1String("Total_accessoire2") || c == QLatin1String("Total_accessoire3")
           || c == QLatin1String("Total_TTC");
}

bool champ_compte_revue(const QString& c)
{
    return genre_compte_revue(c) >= 0;
}

// The kind of account, 0 to 3, or -1 for a field that is not an account. `champ_compte_revue`
// relies on the sign, so a new kind must not be negative.
int genre_compte_revue(const QString& c)
{
    if (c == QLatin1String("CPTE_TTC"))
        return 0;
    if (c == QLatin1String("CPTE_HT"))
        return 1;
    if (c == QLatin1String("CPTE_AC1"))
        return 2;
    if (c == QLatin1String("CPTE_AC2"))
        return 3;
    return -1;
}

QString montant_revue(double v)
{
    // Rounded without its sign, so that halves go away from zero on both sides, and so that the
    // sign can be decided on the rounded value: -0.004 gives "0,00" and not "-0,00", while -1234.5
    // gives "-1234,50".
    const double a = std::round(std::fabs(v) * 100.0) / 100.0;
    QString s = QString::number(a, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    if (v < 0 && a != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

// ---------------------------------------------------------------------------
// Model

modele_revue::modele_revue(TFexport_comptable& f, Dataset* ds, QObject* parent) : DatasetModel(ds, parent), f_(f)
{
    QStringList champs, titres;
    for (int i = 0; i < nombre_colonnes_revue; ++i) {
        champs << QString::fromUtf8(colonnes_revue[i].champ);
        titres << QString::fromUtf8(colonnes_revue[i].titre);
    }
    // Column i of the model is entry i of `colonnes_revue`; `champ(i)` gives its field back.
    setColumns(champs, titres);
}

QVariant modele_revue::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && champ(section) == k_liees)
        return QStringLiteral("Nbre Page(s) Liéé(s)");
    return DatasetModel::headerData(section, orientation, role);
}

QVariant modele_revue::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QString c = champ(index.column());
    // The style roles end here even when no colour applies: the base model is not asked, and the
    // empty value leaves the view's own style.
    if (role == Qt::ForegroundRole || role == Qt::BackgroundRole || role == Qt::FontRole)
        return style_cellule(index.row(), c, role);
    if (c == k_autorise) {
        // Only "O" is ticked; a null or other value shows an empty box.
        if (role == Qt::CheckStateRole)
            return value(index.row(), c).toString() == QLatin1String("O") ? Qt::Checked : Qt::Unchecked;
        // No text, or the stored letter would be drawn beside the box.
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    if (role == Qt::TextAlignmentRole && (champ_montant_revue(c) || c == k_liees))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant v = value(index.row(), c);
        // A null amount stays distinct from zero: it shows as an empty cell and opens an empty
        // editor, while 0 shows "0,00". The editor opens on the same text as the cell shows,
        // decimal comma included.
        if (champ_montant_revue(c))
            return v.isNull() ? QVariant(role == Qt::EditRole ? QVariant(QString()) : QVariant())
                              : QVariant(montant_revue(v.toDouble()));
        if (c == k_date)
            return date_colonne_jma(v);
    }
    return DatasetModel::data(index, role);
}

QVariant modele_revue::style_cellule(int ligne, const QString& c, int role) const
{
    QColor texte, fond;
    if (c == k_autorise) {
        const bool oui = value(ligne, c).toString() == QLatin1String("O");
        texte = oui ? vert : rouge;
        // This column has no text, so the background is what shows the state.
        fond = oui ? vert_clair : rouge;
    } else if (c == QLatin1String("CPTE_HT") || c == QLatin1String("CPTE_AC1") || c == QLatin1String("CPTE_AC2")) {
        if (value(ligne, c).toString().startsWith(u'7'))
            texte = vert;
    } else if (c == QLatin1String("CPTE_TTC")) {
        const QString v = value(ligne, c).toString();
        if (v.startsWith(QLatin1String("41")) || v.startsWith(u'C') || v.startsWith(u'5'))
            texte = vert;
    } else if (c == k_date) {
        const QString t = date_colonne_jma(value(ligne, c));
        // Both sides go through `date_aaaammjj` so that comparing texts compares dates. The bounds
        // belong to the period: with 20240101 to 20241231, 20241231 keeps its colour and 20250101
        // turns red. A text under 7 characters or one that gives no date is red as well. The
        // bounds are read from the window at each call, so a new period shows at the next repaint.
        const QString d = date_aaaammjj(t, 8);
        if (t.size() < 7 || d.isEmpty() || d < date_aaaammjj(f_.date_debut, 8) || d > date_aaaammjj(f_.date_fin, 8))
            texte = rouge;
    } else if (c == QLatin1String("JO")) {
        // Compared with the journal codes the window holds at the time of drawing.
        texte = couleur_journal(value(ligne, c).toString(), f_.xjoachat, f_.xjovte);
    } else if (c == QLatin1String("option1")) {
        const QString t = value(ligne, c).toString();
        if (t.startsWith(QLatin1String("FA")))
            texte = vert;
        else if (t == QLatin1String("IMMO"))
            texte = bleu_vert;
        else if (t == QLatin1String("NO EXP"))
            texte = rouge;
        else if (t.startsWith(QLatin1String("AV")))
            texte = violet;
    } else if (c == QLatin1String("TP") || c == QLatin1String("Total_TTC")) {
        // Both columns take their colour from TP, so a change of TP has to redraw the total too.
        if (value(ligne, QStringLiteral("TP")).toString().startsWith(u'A'))
            texte = violet;
    } else if (c == QLatin1String("REF_COMPTA")) {
        texte = rouge;
    }
    // A colour left unset is invalid and falls through to the empty value below.
    if (role == Qt::ForegroundRole && texte.isValid())
        return QBrush(texte);
    if (role == Qt::BackgroundRole && fond.isValid())
        return QBrush(fond);
    return QVariant();
}

Qt::ItemFlags modele_revue::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = DatasetModel::flags(index);
    const QString c = champ(index.column());
    // The base model's right to edit is read before it is removed, then given back only to the
    // input fields.
    const bool modifiable = (fl & Qt::ItemIsEditable) && champ_saisi(c);
    fl &= ~Qt::ItemIsEditable;
    if (!modifiable)
        return fl;
    // The box takes a tick instead of an editor: with the editable flag as well, a text editor
    // could open over it.
    if (c == k_autorise)
        return fl | Qt::ItemIsUserCheckable;
    return fl | Qt::ItemIsEditable;
}

bool modele_revue::setData(const QModelIndex& index, const QVariant& valeur, int role)
{
    if (!index.isValid())
        return false;
    const QString c = champ(index.column());
    bool ok = false;
    if (role == Qt::CheckStateRole) {
        // `flags` is asked again because `setData` can be called without the view, which would
        // have checked it.
        if (c != k_autorise || !(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        ok = f_.coche_cellule(index.row(), valeur.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole && (flags(index) & Qt::ItemIsEditable)) {
        // The linked-page count goes to the window as a number, by its own method; the other
        // fields go as the text typed, which the window interprets.
        if (c == k_liees)
            ok = f_.pages_liees_cellule(index.row(), valeur.toInt());
        else
            ok = f_.saisie_cellule(index.row(), index.column(), valeur.toString());
    } else {
        return false;
    }
    // The whole row is redrawn, since one input can change other cells or their colours. This
    // happens on a refused input too, so that the cell shows the stored value again. The row
    // number is checked first because the window's rule may have shortened the dataset.
    if (index.row() < rowCount())
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return ok;
}

// ---------------------------------------------------------------------------
// Editors

delegue_revue::delegue_revue(TFexport_comptable& f, modele_revue* m, QTableView* grille)
    : delegue_saisie(grille), f_(f), m_(m), g_(grille)
{
}

QWidget* delegue_revue::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QString c = m_->champ(index.column());
    if (c == k_liees) {
        // This editor is no QLineEdit, so the special keys handled in `eventFilter` do not apply
        // to it.
        auto* spin = new QSpinBox(parent);
        spin->setObjectName(QStringLiteral("editeur_Page_document"));
        spin->setRange(-99, 99);
        // The count is saved as soon as it changes.
        connect(spin, &QSpinBox::valueChanged, this,
                [this, spin] { emit const_cast<delegue_revue*>(this)->commitData(spin); });
        return spin;
    }
    auto* ligne = new QLineEdit(parent);
    ligne->setObjectName(QStringLiteral("editeur_") + c);
    // The validator belongs to the editor and goes with it.
    if (champ_majuscules(c))
        ligne->setValidator(new validateur_majuscules(ligne));
    if (c == k_ref || champ_compte_revue(c)) {
        QAction* bouton = ligne->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QLineEdit::TrailingPosition);
        bouton->setObjectName(QStringLiteral("bouton_") + c);
        bouton->setToolTip(QStringLiteral("..."));
        // Plain numbers are captured because a QModelIndex must not be kept until a later click;
        // they name the cell as it stood when the editor opened.
        const int ligne_grille = index.row();
        const int col = index.column();
        // The view deletes editors by itself, so the button's handler checks that this one still
        // exists.
        QPointer<QLineEdit> editeur(ligne);
        connect(bouton, &QAction::triggered, this, [this, editeur, ligne_grille, col] {
            if (!editeur)
                return;
            // The text is read before the editor closes. Nothing is committed to the model: the
            // window receives what was typed and decides what to store. The `const_cast` is needed
            // because `createEditor` is const and the signal is not.
            const QString texte = editeur->text();
            emit const_cast<delegue_revue*>(this)->closeEditor(editeur, QAbstractItemDelegate::NoHint);
            f_.bouton_cellule(ligne_grille, col, texte);
        });
    }
    ligne->installEventFilter(const_cast<delegue_revue*>(this));
    return ligne;
}

bool delegue_revue::eventFilter(QObject* objet, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ligne = qobject_cast<QLineEdit*>(objet);
        auto* touche = static_cast<QKeyEvent*>(event);
        if (ligne && (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter)) {
            // Committed before closing, while the editor still holds its text; the hint then asks
            // the view to open the next cell.
            emit commitData(ligne);
            emit closeEditor(ligne, QAbstractItemDelegate::EditNextItem);
            return true;
        }
        // Keys without text, such as the arrows or Shift alone, cannot be special keys and go on
        // to the standard handling.
        if (ligne && !touche->text().isEmpty()) {
            const QModelIndex i = g_->currentIndex();
            const QString c = m_->champ(i.column());
            const QString t = touche->text();
            if ((champ_montant_revue(c) && touche_remplissage(t))
                || ((c == k_ref || champ_compte_revue(c)) && touche_selection(t))) {
                // The key is swallowed; the cell's rule runs once the editor
                // is closed, on the text it held.
                const QString texte = ligne->text();
                // Copied before the editor closes, since the index may not outlive what the
                // closing and the window's rule do to the model.
                const int r = i.row();
                const int col = i.column();
                emit closeEditor(ligne, QAbstractItemDelegate::NoHint);
                // The tests above accept only texts of one character, so the first character is
                // the whole key.
                f_.touche_cellule(r, col, t.at(0), texte);
                return true;
            }
        }
    }
    // Other keys, Tab and Escape among them, get Qt's usual handling for editors.
    return QStyledItemDelegate::eventFilter(objet, event);
}

// ---------------------------------------------------------------------------
// Keys of the grid

clavier_revue::clavier_revue(TFexport_comptable& f, QTableView* grille) : QObject(grille), f_(f), g_(grille) {}

// Returning true swallows the key; returning false lets the grid handle it as usual, for instance
// to start an editor.
bool clavier_revue::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* touche = static_cast<QKeyEvent*>(event);
    QAbstractItemModel* m = g_->model();
    const QModelIndex i = g_->currentIndex();
    // Without a current cell there is nothing to act on, and even Escape is left to the grid.
    if (!m || !i.isValid())
        return false;
    if (touche->key() == Qt::Key_Escape) {
        f_.annule_ligne();
        return true;
    }
    if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) {
        int ligne = i.row();
        int col = i.column();
        // Looks for the next visible cell to the right, then from the first column of the next
        // visible row. With the 26 columns of the table, Enter on column 25 of row 3 tries column
        // 0 of row 4, and goes on while the column is hidden.
        do {
            if (++col >= m->columnCount()) {
                col = 0;
                do {
                    // Past the last row the key is still swallowed and the current cell does not
                    // move.
                    if (++ligne >= m->rowCount())
                        return true;
                } while (g_->isRowHidden(ligne));
            }
        } while (g_->isColumnHidden(col));
        g_->setCurrentIndex(m->index(ligne, col));
        return true;
    }
    const QString t = touche->text();
    if (t.isEmpty())
        return false;
    // The cast is unchecked: the grid must show `modele_revue` directly. A sorting or filtering
    // proxy set between them would break it, and the row numbers given to the window would no
    // longer be those of the dataset.
    auto* modele = static_cast<modele_revue*>(m);
    const QString c = modele->champ(i.column());
    if ((champ_montant_revue(c) && touche_remplissage(t))
        || ((c == k_ref || champ_compte_revue(c)) && touche_selection(t))) {
        // The edit text is what an editor would have opened on, so the window's rule gets the same
        // form of text whether or not the cell was being edited.
        f_.touche_cellule(i.row(), i.column(), t.at(0), i.data(Qt::EditRole).toString());
        return true;
    }
    return false;
}

QColor couleur_journal(const QString& jo, const QString& journal_achats, const QString& journal_ventes)
{
    // Capitals count when a code is compared with the journals set, but not for the prefixes. With
    // "HA" for purchases and "VT" for sales, "ac1" is orange and "VT" blue-green, while "vt" gets
    // no colour.
    const QString haut = jo.toUpper();
    // Purchases are tested first, so a code that fits both journals is shown as a purchase.
    if (jo == journal_achats || haut.startsWith(QLatin1String("AC")))
        return orange;
    if (jo == journal_ventes || haut.startsWith(QLatin1String("FA")))
        return bleu_vert;
    if (jo.startsWith(QLatin1String("??")))
        return rouge;
    // An invalid colour means "no colour of its own"; `style_cellule` then returns nothing and the
    // view keeps its default.
    return QColor();
}
