// The page list of the OCR windows: the grid grillepage over the batch's page
// rows with the extracted fields, error marks and row styles, its footer and
// status line, the input rules of the page rows (checks before a save,
// supplier-card upkeep after it), the supplier picker, the period check of
// document dates and the error-list filter.
#include "fmocr_commun.h"
#include "largeurs.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QWidget>

#include <cmath>
#include <memory>

#include "UOKfournisseurs.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "delegue_saisie.h"
#include "gridmodel.h"
#include "ocr_hote.h"
#include "pied_grille.h"
#include "validateurs.h"

// choix_fournisseur gets its picker through this pointer, so another picker can be put in its
// place. It tests both the pointer and the object returned; a null in either counts as no supplier
// chosen.
fenetre_ocr::selecteur_fournisseurs* (*fenetre_ocr::cree_selecteur_fournisseurs)(QWidget*) =
    &cree_selecteur_okfournisseurs<fenetre_ocr::selecteur_fournisseurs>;
// Starts out null, so a caller has to test the pointer before calling through it.
bool (*fenetre_ocr::saisie_numero_batch)(QWidget*, int&) = nullptr;

namespace {

const QString k_autorise = QStringLiteral("autorise_compta");
const QString k_option1 = QStringLiteral("option1");
const QString k_ref = QStringLiteral("REF_fournisseur");
const QString k_nom = QStringLiteral("Nom_fournisseur");
const QString k_refdoc = QStringLiteral("REF_document");
const QString k_date = QStringLiteral("Date_document");
const QString k_liees = QStringLiteral("Page_document");
const QString k_export = QStringLiteral("OK_export_cpta");
// Calculated, not stored. It holds "X" as soon as a row has an amount error or an entry error, and
// the error filter reads it; Erreur_tva and Erreur_saisie carry only the "#" shown in their own
// narrow columns.
const QString k_erreur = QStringLiteral("erreur");

// The grid's columns: field, caption, hidden at first.
struct colonne_page
{
    const char* champ;
    const char* titre;  // null: the field's own name
    bool cachee;
};
// The position in this table is the column number of the model, the header menu and the footer,
// and the loops of the set-up read the hidden flag by that same index. An entry can be moved or
// inserted here without touching them, as the rest of the code finds columns by field name.
const colonne_page colonnes_pages[] = {
    {"ID_BATCH", "ID batch", true},
    {"autorise_compta", "Cpta", false},
    {"Page_BATCH", "N° doc", false},
    {"Largeur_pixel", nullptr, true},
    {"Hauteur_pixel", nullptr, true},
    {"Inclinaison", nullptr, true},
    {"Marge_gauche_MM", nullptr, true},
    {"option1", "Type doc", false},
    {"Marge_gauche_pixel", nullptr, true},
    {"Ligne_debut_corps", nullptr, true},
    {"Ligne_fin_corps", nullptr, true},
    {"Pixel_debut_corps", nullptr, true},
    {"Pixel_fin_corps", nullptr, true},
    {"Erreur_saisie", "Er S", false},
    {"Resolution_PPP", "DPI PPP", true},
    {"REF_fournisseur", "Identifiant emetteur (fournisseur ou tiers)", false},
    {"Nom_fournisseur", "Nom emetteur doc", false},
    {"REF_document", "REF document", false},
    {"Date_document", "Date document", false},
    {"Page_document", "Nb P Liéés", false},
    {"Total_HT", "Total HT 1", false},
    {"Total_accessoire1", "Total HT 2", false},
    {"Total_accessoire2", "Total HT exo", false},
    {"Total_TVA", "TVA", false},
    {"Total_accessoire3", "TVA 2", true},
    {"erreur", nullptr, true},
    {"Total_TTC", "Total TTC", false},
    {"Erreur_tva", "Er T", false},
    {"OK_export_cpta", "Cpta", true},
    {"angle", nullptr, true},
    {"traitee", "Modif", false},
};

// Columns of fixed width (pixels).
int largeur_fixe(const QString& champ)
{
    if (champ == QLatin1String("Page_BATCH"))
        return 35;
    if (champ == QLatin1String("Erreur_saisie") || champ == QLatin1String("Erreur_tva"))
        return 16;
    if (champ == QLatin1String("traitee"))
        return 18;
    // Zero means a free width: the set-up then makes the header section Interactive instead of
    // Fixed and lets the column take part of the spare room.
    return 0;
}

// Membership here decides several things at once: right alignment, the two amount formats, entry
// through evalue_expression, and a total in the footer. A new amount column has to be added here,
// and also to the list in UniTablebatch_pageBeforePost if its zeros are to be stored as null.
bool champ_montant(const QString& champ)
{
    return champ == QLatin1String("Total_HT") || champ == QLatin1String("Total_TVA") ||
           champ == QLatin1String("Total_accessoire1") || champ == QLatin1String("Total_accessoire2") ||
           champ == QLatin1String("Total_accessoire3") || champ == QLatin1String("Total_TTC");
}

// The columns the user may change; the others are shown only.
bool champ_saisi(const QString& champ)
{
    // flags() takes the edit flag away from columns that are not in this list, and setData refuses
    // a cell without that flag, so a column made editable here also needs a suitable branch in
    // setData.
    return champ == k_autorise || champ == k_option1 || champ == k_ref || champ == k_nom || champ == k_refdoc ||
           champ == k_date || champ == k_liees || champ_montant(champ);
}

// Texts typed in these columns are kept in upper case.
bool champ_majuscules(const QString& champ)
{
    return champ == k_option1 || champ == k_ref || champ == k_nom || champ == k_refdoc || champ_montant(champ);
}

// These texts are compared literally elsewhere: "NO EXP" exempts a row from the checks before a
// save and from the error marks, and the style function picks its colours by them. A change of
// spelling has to be made in those places too.
const QStringList types_document = {QStringLiteral("FA"), QStringLiteral("IMMO"), QStringLiteral("AV"),
                                    QStringLiteral("NO EXP")};

// ",0.00;-,0.00": thousands separated by a blank, decimal comma.
QString montant_affiche(double v)
{
    // The rounding is done on the absolute value and the sign is added afterwards, so that -0.004
    // becomes 0 and shows as "0,00" without a minus sign.
    const double a = std::round(std::fabs(v) * 100.0) / 100.0;
    QString s = QString::number(a, 'f', 2);
    const int point = s.indexOf(QLatin1Char('.'));
    QString entier = s.left(point);
    const QString decimales = s.mid(point + 1);
    // The blanks are inserted from the right, so an insertion does not shift the positions still
    // to come. 1234567.5 gives "1234567"; a blank at 4 makes "1234 567", one at 1 makes "1 234
    // 567", and the result is "1 234 567,50".
    for (int i = entier.size() - 3; i > 0; i -= 3)
        entier.insert(i, QLatin1Char(' '));
    QString r = entier + QLatin1Char(',') + decimales;
    if (v < 0 && a != 0)
        r.prepend(QLatin1Char('-'));
    return r;
}

// "#0.00": the editor's form of an amount.
QString montant_saisie(double v)
{
    // Unlike montant_affiche this puts no blanks between the thousands, so the user edits a plain
    // number.
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A period bound as DD/MM/YYYY whether it was kept in that form or as an
// ISO date.
QString borne_periode(const QString& t)
{
    // Cutting at ten characters drops a time that follows an ISO date: "2024-01-31T00:00:00" gives
    // "31/01/2024". A text that is no ISO date comes back trimmed but otherwise as it was.
    const QDate iso = QDate::fromString(t.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return iso.isValid() ? iso.toString(QStringLiteral("dd/MM/yyyy")) : t.trimmed();
}

// ---- styles ----

bool style_vide(const style_ocr& s)
{
    // A resolve mask of zero means that no property of the font was set explicitly, so a default
    // QFont counts as "no font" here and in superpose.
    return s.foreground.style() == Qt::NoBrush && s.background.style() == Qt::NoBrush && s.font.resolveMask() == 0;
}

style_ocr texte_colore(const QColor& c)
{
    style_ocr s;
    s.foreground = QBrush(c);
    return s;
}

// The main window's style of that name, or its usual look when the host
// has none.
style_ocr style_nomme(const QString& nom)
{
    // A host style that sets any one of foreground, background or font is used as it is; its unset
    // parts are not completed from the defaults below.
    const style_ocr s = hote().style(nom);
    if (!style_vide(s))
        return s;
    if (nom == QLatin1String("cxStyleexport_compta"))
        return {QBrush(Qt::black), QBrush(QColor(226, 239, 226)), QFont()};
    if (nom == QLatin1String("cxStyledesactive"))
        return {QBrush(Qt::black), QApplication::palette().brush(QPalette::Dark), QFont()};
    if (nom == QLatin1String("cxStylegreenb"))
        return {QBrush(QColor(0, 128, 0)), QBrush(QColor(232, 255, 232)), QFont()};
    if (nom == QLatin1String("cxStyleredb"))
        return texte_colore(Qt::red);
    if (nom == QLatin1String("cxStylefaach"))
        return texte_colore(QColor(0, 128, 0));
    if (nom == QLatin1String("cxStyleIMMO"))
        return texte_colore(QColor(0, 128, 128));
    if (nom == QLatin1String("cxStyleNOEXP") || nom == QLatin1String("cxStylered"))
        return texte_colore(Qt::red);
    if (nom == QLatin1String("cxStyleAVACH"))
        return texte_colore(QColor(128, 0, 255));
    if (nom == QLatin1String("cxStyle133") || nom == QLatin1String("cxStyle134")) {
        style_ocr m = texte_colore(nom == QLatin1String("cxStyle133") ? QColor(Qt::red) : QColor(128, 0, 0));
        m.font.setBold(true);
        m.font.setPixelSize(13);
        return m;
    }
    // An unknown name ends in an empty style, which superpose ignores, so the cell keeps the look
    // it already has.
    return {};
}

// Lays one style over another part by part, leaving alone the parts the upper one does not set.
// The font counts as a single part: an upper font that only sets bold also replaces the family and
// size below it.
void superpose(style_ocr& dessous, const style_ocr& dessus)
{
    if (dessus.foreground.style() != Qt::NoBrush)
        dessous.foreground = dessus.foreground;
    if (dessus.background.style() != Qt::NoBrush)
        dessous.background = dessus.background;
    if (dessus.font.resolveMask() != 0)
        dessous.font = dessus.font;
}

// ---- the grid's model ----

class modele_grillepage : public DatasetModel
{
public:
    // The model keeps a reference to the window because the input rules live there: setData hands
    // the typed value to the window's validation methods and then writes the record.
    modele_grillepage(fenetre_ocr& f, Dataset* ds, QObject* parent) : DatasetModel(ds, parent), f_(f) {}

    QString champ(int col) const { return column(col); }
    fenetre_ocr& fenetre() const { return f_; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const QString c = champ(index.column());
        if (c == k_autorise) {
            // Only "O" is shown as checked; "N", null or another text gives an empty box. The
            // display text is suppressed just below so that the letter is not drawn beside the
            // box.
            if (role == Qt::CheckStateRole)
                return value(index.row(), c).toString() == QLatin1String("O") ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::DisplayRole)
                return QVariant();
        }
        if (role == Qt::TextAlignmentRole && (champ_montant(c) || c == QLatin1String("traitee")))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            const QVariant v = value(index.row(), c);
            if (champ_montant(c)) {
                // A null amount stays blank in the cell and in the editor instead of turning into
                // "0,00", which keeps an absent amount distinct from a zero.
                if (v.isNull())
                    return role == Qt::EditRole ? QVariant(QString()) : QVariant();
                return role == Qt::DisplayRole ? montant_affiche(v.toDouble()) : montant_saisie(v.toDouble());
            }
            if (c == k_date)
                return date_colonne_jma(v);
            if (c == QLatin1String("angle"))
                return v.isNull() ? QVariant()
                                  : QVariant(QString::number(v.toDouble(), 'f', 2).replace(QLatin1Char('.'),
                                                                                            QLatin1Char(',')) +
                                             QStringLiteral(" %"));
        }
        return DatasetModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = DatasetModel::flags(index);
        const QString c = champ(index.column());
        if (!champ_saisi(c))
            return fl & ~Qt::ItemIsEditable;
        if (c == k_autorise) {
            // The edit flag given by the base class is exchanged for the check flag: the cell is
            // toggled by its box and opens no editor. Where the base class gives no edit flag, no
            // check flag is added here, and setData tests that flag.
            const bool modifiable = fl & Qt::ItemIsEditable;
            fl &= ~Qt::ItemIsEditable;
            if (modifiable)
                fl |= Qt::ItemIsUserCheckable;
        }
        return fl;
    }

    // Two kinds of entry end differently. The check box and the linked-pages count are posted at
    // once through poste; the other columns only change the record and leave the row in edit mode,
    // to be saved when the user goes to another row. A false return means that the value was not
    // accepted.
    bool setData(const QModelIndex& index, const QVariant& valeur, int role) override
    {
        if (!index.isValid())
            return false;
        const QString c = champ(index.column());
        Dataset* ds = dataset();
        const int ligne = index.row();
        if (role == Qt::CheckStateRole) {
            if (c != k_autorise || !(flags(index) & Qt::ItemIsUserCheckable))
                return false;
            // A check box has no editor, so createEditor does not run for it and the window has to
            // be told here that an entry begins on this row.
            f_.grillepageEditing(ligne);
            if (!en_edition(ligne))
                return false;
            const bool coche = valeur.toInt() == Qt::Checked;
            ds->fieldByName(c).set(coche ? QStringLiteral("O") : QStringLiteral("N"));
            return poste(index);
        }
        // en_edition has to stay last in this test: it moves the table to the row and opens the
        // edit, which must not happen for a role or a cell that is refused anyway.
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !en_edition(ligne))
            return false;

        QString texte = valeur.toString();
        // The line editor's validator does not cover values from elsewhere, such as the document
        // type picked in the combo box, so upper case is applied here as well.
        if (champ_majuscules(c))
            texte = texte.toUpper();
        if (c == k_ref) {
            // The validation runs before the field is written, and may itself fill in the
            // supplier's name in the same record. On a refusal nothing is written to the
            // identifier, and the signal makes the view show the stored value again.
            if (!f_.UniTablebatch_pageREF_fournisseurValidate(texte)) {
                emit dataChanged(index, index);
                return false;
            }
            ds->fieldByName(c).set(texte);
        } else if (c == k_nom) {
            // This validation cannot refuse the name. It runs first in order to create the
            // supplier card when the row already has an identifier.
            f_.UniTablebatch_pageNom_fournisseurValidate(texte);
            ds->fieldByName(c).set(texte);
        } else if (champ_montant(c)) {
            // UniTablebatch_pageTotal_SetText writes the field itself, so no set follows in this
            // branch.
            f_.UniTablebatch_pageTotal_SetText(c, texte);
        } else if (c == k_date) {
            // What counts from here on is the text returned by the validation, not the one typed.
            // An empty text clears the date; one that does not read as day/month/year leaves the
            // field unchanged.
            const QString t = f_.grillepageDate_documentPropertiesValidate(texte).trimmed();
            if (t.isEmpty()) {
                ds->fieldByName(c).clear();
            } else {
                const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
                if (!d.isValid())
                    return false;
                ds->fieldByName(c).set(d);
            }
        } else if (c == k_liees) {
            // The bounds are those of the spin box, applied again for values that reach the model
            // another way; 12 is stored as 9. The row is posted at once, so the checks before a
            // save also run for this small change.
            ds->fieldByName(c).set(qBound(-9, valeur.toInt(), 9));
            return poste(index);
        } else if (c == k_option1) {
            ds->fieldByName(c).set(texte);
        } else {
            ds->fieldByName(c).set(texte);
        }
        // The whole row is announced, not just the cell: an identifier also changes the name, and
        // an amount or a date can change the error marks and the row's visibility under the error
        // filter.
        emit dataChanged(this->index(ligne, 0), this->index(ligne, columnCount() - 1));
        return true;
    }

private:
    // The row under edit: the record is reached (which saves the row left
    // behind) and put in edit mode.
    bool en_edition(int ligne)
    {
        Dataset* ds = dataset();
        const bool edition = ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert;
        // A row already being edited is left alone. Going through moveTo again could save it
        // between two cells, before the user has finished the row.
        if (edition && ds->recNo() == ligne)
            return true;
        if (!ds->moveTo(ligne) || !ds->edit()) {
            emit postFailed(ds->lastError());
            return false;
        }
        // Called by hand because the set-up puts no hook on the start of an edit.
        // UniTablebatch_pageBeforePost repeats the call for rows put in edit mode by another
        // route.
        f_.UniTablebatch_pageAfterEdit(*ds);
        return true;
    }

    bool poste(const QModelIndex& index)
    {
        Dataset* ds = dataset();
        // The post runs the checks of UniTablebatch_pageBeforePost. After a refusal the error text
        // goes to the window through postFailed, and the row is announced so that the view reads
        // its values again.
        if (!ds->post()) {
            emit postFailed(ds->lastError());
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
            return false;
        }
        return true;
    }

    fenetre_ocr& f_;
};

// Editors of the grid's columns; Enter saves the cell and goes to the next.
class delegue_pages : public delegue_saisie
{
public:
    delegue_pages(modele_grillepage* m, QObject* parent) : delegue_saisie(parent), m_(m) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The window hears of the entry before the editor exists, and receives the editor once it
        // has been built; both calls surround cree_editeur so that they apply to the three kinds
        // of editor alike.
        m_->fenetre().grillepageEditing(index.row());
        QWidget* editeur = cree_editeur(parent, option, index);
        m_->fenetre().editeur_grillepage(editeur, index);
        return editeur;
    }

private:
    QWidget* cree_editeur(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const QString c = m_->champ(index.column());
        if (c == k_option1) {
            auto* liste = new QComboBox(parent);
            liste->setObjectName(QStringLiteral("editeur_type_doc"));
            liste->addItems(types_document);
            return liste;
        }
        if (c == k_liees) {
            auto* spin = new QSpinBox(parent);
            spin->setObjectName(QStringLiteral("editeur_pages_liees"));
            spin->setRange(-9, 9);
            spin->setSingleStep(1);
            // The linked-pages count is saved as soon as it changes.
            connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
                // The cast is needed because editors are created in a const method, while emitting
                // commitData requires a non-const delegate.
                emit const_cast<delegue_pages*>(this)->commitData(spin);
            });
            return spin;
        }
        auto* ligne = new QLineEdit(parent);
        ligne->setObjectName(QStringLiteral("editeur_") + c);
        // The validator is a child of the editor and is destroyed with it.
        if (champ_majuscules(c))
            ligne->setValidator(new validateur_majuscules(ligne));
        Q_UNUSED(option);
        return ligne;
    }

protected:
    bool eventFilter(QObject* objet, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* touche = static_cast<QKeyEvent*>(event);
            if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) {
                if (auto* editeur = qobject_cast<QWidget*>(objet)) {
                    // The commit has to come before the close, since the view disposes of the
                    // editor when it is closed. The EditNextItem hint then asks the view to open
                    // the editor of the next cell.
                    emit commitData(editeur);
                    emit closeEditor(editeur, QAbstractItemDelegate::EditNextItem);
                    return true;
                }
            }
        }
        // The call goes straight to QStyledItemDelegate and steps over delegue_saisie, so an event
        // filter defined in that class has no effect on this grid's editors.
        return QStyledItemDelegate::eventFilter(objet, event);
    }

private:
    modele_grillepage* m_;
};

// Enter on a cell that is not being edited goes to the next cell too.
class filtre_entree : public QObject
{
public:
    explicit filtre_entree(QTableView* grille) : QObject(grille), g_(grille) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // While a cell is edited its keys go to the editor, not to the grid.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* touche = static_cast<QKeyEvent*>(event);
        if (touche->key() != Qt::Key_Return && touche->key() != Qt::Key_Enter)
            return false;
        QAbstractItemModel* m = g_->model();
        QModelIndex i = g_->currentIndex();
        if (!m || !i.isValid())
            return false;
        int ligne = i.row();
        int col = i.column();
        // Moves right over hidden columns and wraps to the next row. With the initial columns,
        // Enter on Page_BATCH (2) passes 3 to 6 and stops on option1 (7); from traitee (30) the
        // index reaches 31, restarts at the hidden column 0 and stops on column 1 of the next row.
        // Past the last row the key is consumed and the current cell stays where it is.
        do {
            if (++col >= m->columnCount()) {
                col = 0;
                if (++ligne >= m->rowCount())
                    return true;
            }
        } while (g_->isColumnHidden(col));
        g_->setCurrentIndex(m->index(ligne, col));
        return true;
    }

private:
    QTableView* g_;
};

// The cast holds because the set-up stores a modele_grillepage in DataSourcebatch_page; nothing
// else may be put there. The pointer can be null when the window has no grid, so callers test the
// result.
modele_grillepage* modele_de(const fenetre_ocr& f)
{
    return static_cast<modele_grillepage*>(f.DataSourcebatch_page);
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

void fenetre_ocr::branche_traitement()
{
    // A second run would connect the signals twice and build a second model and footer, so the
    // flag is set before anything else is done.
    if (liste_installee_)
        return;
    liste_installee_ = true;
    branche_extraction();

    UniTablebatch->addCalculatedField(QStringLiteral("legende"), QMetaType::QString);
    UniTablebatch->onCalcFields = [this](Dataset& ds) { UniTablebatchCalcFields(ds); };
    UniTablebatch->beforeDelete = [this](Dataset& ds) { UniTablebatchBeforeDelete(ds); };
    // Whether the record is new has to be noted before the post, because afterwards the table is
    // no longer in the Insert state. afterPost reads the note, so a post that fails adds nothing
    // to the count.
    UniTablebatch->beforePost = [this](Dataset& ds) { insertion_batch_ = ds.state() == DatasetState::Insert; };
    UniTablebatch->afterPost = [this](Dataset&) {
        if (insertion_batch_) {
            insertion_batch_ = false;
            compte_ajout(true);
        }
    };

    // The four calculated fields are declared before the handler that fills them is attached, as
    // UniTablebatch_pageCalcFields looks them up by name.
    UniTablebatch_page->addCalculatedField(QStringLiteral("angle"), QMetaType::Double);
    UniTablebatch_page->addCalculatedField(QStringLiteral("Erreur_tva"), QMetaType::QString);
    UniTablebatch_page->addCalculatedField(QStringLiteral("Erreur_saisie"), QMetaType::QString);
    UniTablebatch_page->addCalculatedField(k_erreur, QMetaType::QString);
    UniTablebatch_page->onNewRecord = [this](Dataset& ds) { UniTablebatch_pageAfterInsert(ds); };
    UniTablebatch_page->beforePost = [this](Dataset& ds) { UniTablebatch_pageBeforePost(ds); };
    UniTablebatch_page->afterPost = [this](Dataset& ds) { UniTablebatch_pageAfterPost(ds); };
    UniTablebatch_page->onCalcFields = [this](Dataset& ds) { UniTablebatch_pageCalcFields(ds); };

    auto legende = [this] {
        if (DBEdit1)
            DBEdit1->setText(UniTablebatch->active() && !UniTablebatch->isEmpty()
                                 ? UniTablebatch->fieldByName(QStringLiteral("legende")).asString()
                                 : QString());
    };
    // The caption follows three signals because it can go stale in three ways: another batch
    // becomes current, the data change, or the current record changes. With a closed or empty
    // table the text is emptied.
    connect(UniTablebatch, &Dataset::afterScroll, this, legende);
    connect(UniTablebatch, &Dataset::dataChanged, this, legende);
    connect(UniTablebatch, &Dataset::recordChanged, this, legende);
    connect(UniTablebatch_page, &Dataset::afterScroll, this, [this] { grillepageFocusedRecordChanged(); });

    if (SpeedButton7)
        connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
    if (PageControl1)
        connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    if (Cadrefournisseurs1 && Cadrefournisseurs1->SpeedButton2) {
        Cadrefournisseurs1->SpeedButton2->show();
        connect(Cadrefournisseurs1->SpeedButton2, &QToolButton::clicked, this,
                [this] { Cadrefournisseurs1SpeedButton2Click(); });
    }

    // A window without a grid keeps the table rules attached above but gets no model, footer or
    // status line. That is why the methods further down test these pointers before use.
    if (!grillepage)
        return;

    // The grid.
    // The model and every link from it to the footer live with the grid, so
    // that nothing follows the tables once the form's widgets are gone.
    auto* modele = new modele_grillepage(*this, UniTablebatch_page, grillepage);
    DataSourcebatch_page = modele;
    QStringList champs, titres;
    for (const colonne_page& c : colonnes_pages) {
        champs << QString::fromUtf8(c.champ);
        titres << QString::fromUtf8(c.titre ? c.titre : c.champ);
    }
    modele->setColumns(champs, titres);
    grillepage->setModel(modele);
    modele->attachView(grillepage);
    grillepage->setItemDelegate(new delegue_pages(modele, grillepage));
    grillepage->installEventFilter(new filtre_entree(grillepage));
    grillepage->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grillepage->setSelectionBehavior(QAbstractItemView::SelectRows);
    grillepage->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grillepage->setTabKeyNavigation(true);
    grillepage->setShowGrid(true);
    grillepage->verticalHeader()->hide();
    grillepage->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* entete = grillepage->horizontalHeader();
    entete->setFixedHeight(32);
    // A long caption goes on two lines rather than widening its column.
    entete->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    entete->setSectionsClickable(false);
    // Equal to the narrowest fixed width, that of the two error columns; a larger minimum would
    // widen them.
    entete->setMinimumSectionSize(16);
    grillepage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < champs.size(); ++i) {
        grillepage->setColumnHidden(i, colonnes_pages[i].cachee);
        entete->setSectionResizeMode(i, largeur_fixe(champs.at(i)) ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    // Each column shows its header and values whole (the fixed widths of
    // the layout scaled to the font); the room left goes to the columns of
    // free width, and a grid narrower than its columns scrolls sideways.
    auto ajustement = std::make_shared<std::function<void()>>();
    connect(modele, &DatasetModel::postFailed, grillepage, [this](const QString& texte) { message(texte); });

    // Builds a cell's look in two layers: first the row's state, then the column's own mark laid
    // over it with superpose. An exported row takes the export style even when it is not
    // authorised, since that test comes first.
    modele->style = [this, modele](int ligne, int col, int role) -> QVariant {
        // The model asks for many other roles; they are turned away before any value is read.
        if (role != Qt::ForegroundRole && role != Qt::BackgroundRole && role != Qt::FontRole)
            return QVariant();
        const QString c = modele->champ(col);
        style_ocr s;
        if (modele->value(ligne, k_export).toString() == QLatin1String("O"))
            s = style_nomme(QStringLiteral("cxStyleexport_compta"));
        else if (modele->value(ligne, k_autorise).toString() != QLatin1String("O"))
            s = style_nomme(QStringLiteral("cxStyledesactive"));
        if (c == k_autorise) {
            superpose(s, style_nomme(modele->value(ligne, c).toString() == QLatin1String("O")
                                         ? QStringLiteral("cxStylegreenb")
                                         : QStringLiteral("cxStyleredb")));
        } else if (c == k_option1) {
            const QString t = modele->value(ligne, c).toString();
            // Types beginning with "FA" or "AV" are matched on two letters, so longer variants get
            // the same colour, whereas "IMMO" and "NO EXP" must match exactly.
            if (t.left(2) == QLatin1String("FA"))
                superpose(s, style_nomme(QStringLiteral("cxStylefaach")));
            else if (t == QLatin1String("IMMO"))
                superpose(s, style_nomme(QStringLiteral("cxStyleIMMO")));
            else if (t == QLatin1String("NO EXP"))
                superpose(s, style_nomme(QStringLiteral("cxStyleNOEXP")));
            else if (t.left(2) == QLatin1String("AV"))
                superpose(s, style_nomme(QStringLiteral("cxStyleAVACH")));
        } else if (c == k_date) {
            // The check runs silently: this code is called while the grid is being painted, when
            // no message may open.
            if (!controle_periode(date_colonne_jma(modele->value(ligne, c)), QString(), false))
                superpose(s, style_nomme(QStringLiteral("cxStylered")));
        } else if (c == QLatin1String("Resolution_PPP")) {
            const int dpi = modele->value(ligne, c).toInt();
            // The limits themselves pass: 270 and 350 keep the normal look, 269 and 351 turn red.
            if (dpi < 270 || dpi > 350)
                superpose(s, style_nomme(QStringLiteral("cxStylered")));
        } else if (c == QLatin1String("Erreur_saisie")) {
            superpose(s, style_nomme(QStringLiteral("cxStyle134")));
        } else if (c == QLatin1String("Erreur_tva")) {
            superpose(s, style_nomme(QStringLiteral("cxStyle133")));
        }
        // An empty QVariant leaves the view its default brush or font, whereas a brush without a
        // style would be taken as a set value.
        if (role == Qt::ForegroundRole)
            return s.foreground.style() == Qt::NoBrush ? QVariant() : QVariant(s.foreground);
        if (role == Qt::BackgroundRole)
            return s.background.style() == Qt::NoBrush ? QVariant() : QVariant(s.background);
        return s.font.resolveMask() == 0 ? QVariant() : QVariant(s.font);
    };

    // Columns shown or hidden from the header's menu (the second VAT base
    // is never offered).
    entete->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lists are captured by copy because they are locals of the set-up, while this menu can be
    // opened long after it has returned.
    connect(entete, &QHeaderView::customContextMenuRequested, this, [this, champs, titres, ajustement](const QPoint& p) {
        QMenu menu(grillepage);
        menu.setObjectName(QStringLiteral("menu_colonnes"));
        for (int i = 0; i < champs.size(); ++i) {
            if (champs.at(i) == QLatin1String("Total_accessoire3"))
                continue;
            QAction* a = menu.addAction(titres.at(i));
            a->setCheckable(true);
            a->setChecked(!grillepage->isColumnHidden(i));
            connect(a, &QAction::toggled, this, [this, i, ajustement](bool vu) {
                // The order matters: the column is shown or hidden first, the widths are then
                // fitted to the columns in view, and the footer comes last because it copies both
                // visibility and widths from the grid.
                grillepage->setColumnHidden(i, !vu);
                // The shared function is still empty when this menu is connected; it is filled
                // further down, once the footer it also needs exists.
                if (*ajustement)
                    (*ajustement)();
                maj_pied_grillepage();
            });
        }
        menu.exec(grillepage->horizontalHeader()->mapToGlobal(p));
    });

    // Footer and status line under the grid.
    pied_grillepage = new QTableView(cxGrid6 ? cxGrid6 : grillepage->parentWidget());
    pied_grillepage->setObjectName(QStringLiteral("pied_grillepage"));
    auto* pied = new QStandardItemModel(1, champs.size(), pied_grillepage);
    pied_grillepage->setModel(pied);
    // Linked only after the footer has its model, which has as many columns as the grid, in the
    // same order.
    lie_pied_grille(pied_grillepage, grillepage);
    pied_grillepage->setWordWrap(false);
    pied_grillepage->verticalHeader()->setDefaultSectionSize(grillepage->verticalHeader()->defaultSectionSize());
    // Exactly one row plus the frame on both sides, so that the single summary line fits.
    pied_grillepage->setFixedHeight(pied_grillepage->verticalHeader()->defaultSectionSize() +
                                    2 * pied_grillepage->frameWidth());
    for (int i = 0; i < champs.size(); ++i)
        pied_grillepage->setColumnHidden(i, grillepage->isColumnHidden(i));
    *ajustement = suit_contenu_colonnes(
        grillepage, [champs](int c) { return largeur_fixe(champs.value(c)); },
        [champs](int c) { return largeur_fixe(champs.value(c)) == 0; }, pied_grillepage);
    statut_page = new QLabel(cxGrid6 ? cxGrid6 : grillepage->parentWidget());
    statut_page->setObjectName(QStringLiteral("statut_page"));
    if (QLayout* l = cxGrid6 ? cxGrid6->layout() : nullptr) {
        l->addWidget(pied_grillepage);
        l->addWidget(statut_page);
    }

    // The filter goes first because the footer counts and adds up only the rows left visible. Both
    // are redone after a change in the model, since an edit can add or remove a row's error mark.
    auto suit = [this] {
        applique_filtre_erreurs();
        maj_pied_grillepage();
    };
    // The footer is the context object of these connections, so they end when it is destroyed and
    // cannot run against a deleted table view.
    connect(modele, &QAbstractItemModel::modelReset, pied_grillepage, suit);
    connect(modele, &QAbstractItemModel::rowsInserted, pied_grillepage, suit);
    connect(modele, &QAbstractItemModel::rowsRemoved, pied_grillepage, suit);
    connect(modele, &QAbstractItemModel::dataChanged, pied_grillepage, suit);
    connect(modele, &QAbstractItemModel::layoutChanged, pied_grillepage, suit);
}

// ---------------------------------------------------------------------------
// Dataset handlers

// The page list's rules apply to what the user enters, not to the rows the
// window writes itself: while a processing run or another long job is under
// way (also after a stop reported during the run has cleared en_traitement).
bool fenetre_ocr::saisie_utilisateur() const
{
    return !en_traitement && !travail_en_cours();
}

void fenetre_ocr::UniTablebatchCalcFields(Dataset& ds)
{
    const QString nom = ds.fieldByName(QStringLiteral("Nom_fichier")).asString();
    // Both kinds of slash are searched, and a dot counts as the start of an extension only after
    // the last of them: "in/a.b/scan" keeps its full text, while "in/lot12.pdf" becomes
    // "in/lot12". With neither slash nor dot both positions are -1 and the name is kept.
    const int separateur = qMax(nom.lastIndexOf(QLatin1Char('/')), nom.lastIndexOf(QLatin1Char('\\')));
    const int point = nom.lastIndexOf(QLatin1Char('.'));
    const QString sans_extension = point > separateur ? nom.left(point) : nom;
    ds.fieldByName(QStringLiteral("legende"))
        .set(QStringLiteral("Batch ") + ds.fieldByName(QStringLiteral("ID")).asString() + QStringLiteral(" - ") +
             sans_extension);
}

// The log entry is written before the deletion because it needs the batch's number and file name.
// Without a slash the position is -1, and the text from position 0 is the whole name.
void fenetre_ocr::UniTablebatchBeforeDelete(Dataset& ds)
{
    const QString nom = ds.fieldByName(QStringLiteral("Nom_fichier")).asString();
    const int separateur = qMax(nom.lastIndexOf(QLatin1Char('/')), nom.lastIndexOf(QLatin1Char('\\')));
    if (DataModule1)
        DataModule1->ecritev(QStringLiteral("Destruction batch n° ") + ds.fieldByName(QStringLiteral("ID")).asString() +
                             QLatin1Char(' ') + nom.mid(separateur + 1));
}

// A new row starts out authorised, so the checks before a save and the error marks apply to it
// until the user unticks it or gives it the type "NO EXP".
void fenetre_ocr::UniTablebatch_pageAfterInsert(Dataset& ds)
{
    ds.fieldByName(QStringLiteral("Type_doc")).set(0);
    ds.fieldByName(k_autorise).set(QStringLiteral("O"));
}

void fenetre_ocr::UniTablebatch_pageAfterEdit(Dataset& ds)
{
    // Gives an existing row without a type the same 0 that a new row receives.
    Field type = ds.fieldByName(QStringLiteral("Type_doc"));
    if (type.isNull())
        type.set(0);
}

void fenetre_ocr::UniTablebatch_pageBeforePost(Dataset& ds)
{
    // Noted before the early return below, because pages written by a processing run are counted
    // as well, although the entry rules do not apply to them.
    insertion_page_ = ds.state() == DatasetState::Insert;
    if (ds.state() == DatasetState::Edit)
        UniTablebatch_pageAfterEdit(ds);
    if (!saisie_utilisateur())
        return;
    // Rows that are not to be exported escape the identifier and date checks. Only an explicit "N"
    // exempts a row here: an empty authorisation is checked like "O".
    if (ds.fieldByName(k_option1).asString() != QLatin1String("NO EXP") &&
        ds.fieldByName(k_autorise).asString() != QLatin1String("N")) {
        // Only a name without an identifier blocks the save. A row with neither is accepted and
        // gets its mark from UniTablebatch_pageCalcFields instead.
        if (!ds.fieldByName(k_nom).asString().trimmed().isEmpty() &&
            ds.fieldByName(k_ref).asString().trimmed().isEmpty()) {
            ds.abort(QStringLiteral("Identifiant fournisseur obligatoire"));
            return;
        }
        const QString date = date_colonne_jma(ds.fieldByName(k_date).value());
        // Without a data module the date cannot be checked and the save is refused, with both
        // bounds blank in the message.
        if (!DataModule1 || !DataModule1->controle_date(date, QString(), false)) {
            const QString debut = DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_DEBUT")) : QString();
            const QString fin = DataModule1 ? DataModule1->texte_date_societe(QStringLiteral("PER_FIN")) : QString();
            ds.abort(QStringLiteral("Date hors période\r(") + debut + QLatin1Char(' ') + fin + QLatin1Char(')'));
            return;
        }
    }
    // A zero in these amounts is stored as null and therefore shows as a blank cell. Total_TTC is
    // left out on purpose of the list's effect: its zero stays in the record.
    for (const char* c : {"Total_accessoire1", "Total_accessoire2", "Total_accessoire3", "Total_TVA", "Total_HT"}) {
        Field f = ds.fieldByName(QString::fromLatin1(c));
        if (!f.isNull() && f.asFloat() == 0)
            f.clear();
    }
    // Placed after the checks, so it counts the saves by the user that passed them, not the
    // refused attempts or the rows written by a run.
    Field traitee = ds.fieldByName(QStringLiteral("traitee"));
    traitee.set(traitee.asInteger() + 1);
}

void fenetre_ocr::UniTablebatch_pageAfterPost(Dataset& ds)
{
    if (insertion_page_) {
        insertion_page_ = false;
        compte_ajout(false);
    }
    if (!saisie_utilisateur())
        return;
    const QString nom = ds.fieldByName(k_nom).asString();
    const QString ref = ds.fieldByName(k_ref).asString();
    // With an identifier but no name, a known supplier is enough to start the timer. With both,
    // the card is created if needed, and the timer starts either for that or because a validation
    // during the entry has already set jai_ajoute_un_fournisseur.
    if (nom.trimmed().isEmpty() && !cherche_fournisseur(ref).trimmed().isEmpty()) {
        if (Timermajfo)
            Timermajfo->start();
    } else if (!nom.trimmed().isEmpty() && !ref.trimmed().isEmpty()) {
        const bool ajoute = ajout_fournisseur(ref, nom.trimmed());
        if ((ajoute || jai_ajoute_un_fournisseur) && Timermajfo)
            Timermajfo->start();
    }
    // Cleared once the save has used it; otherwise the next save of a row with name and identifier
    // would start the timer without any new supplier.
    jai_ajoute_un_fournisseur = false;
}

void fenetre_ocr::UniTablebatch_pageCalcFields(Dataset& ds)
{
    // Inclinaison is divided by a thousand: 1250 gives 1.25, which the grid shows as "1,25 %".
    ds.fieldByName(QStringLiteral("angle")).set(ds.fieldByName(QStringLiteral("Inclinaison")).asFloat() / 1000.0);
    // Same exemption as before a save: such a row gets neither "#" nor "X", so it does not appear
    // in the error list.
    if (ds.fieldByName(k_option1).asString() == QLatin1String("NO EXP") ||
        ds.fieldByName(k_autorise).asString() == QLatin1String("N"))
        return;
    auto montant = [&ds](const char* c) { return arrondi2(ds.fieldByName(QString::fromLatin1(c)).asFloat()); };
    const double ht = montant("Total_HT"), ht2 = montant("Total_accessoire1"), exo = montant("Total_accessoire2"),
                 tva2 = montant("Total_accessoire3"), tva = montant("Total_TVA"), ttc = montant("Total_TTC");
    // Amounts are compared at cent precision.
    const bool nul_ttc = std::fabs(ttc) < 0.005;
    const bool nul_bases = std::fabs(ht + ht2 + exo) < 0.005;
    // The amounts must add up to the total: 100 + 20 against 120 passes, while 120.01 differs by
    // 0.01 and is marked. Absolute values let a credit note pass when its parts are negative and
    // its total positive. The 0.0001 tolerance only absorbs floating-point residue, and a zero
    // total or zero bases are marked even if they balance.
    if (nul_ttc || nul_bases || std::fabs(std::fabs(ht + ht2 + exo + tva2 + tva) - std::fabs(ttc)) > 0.0001) {
        ds.fieldByName(QStringLiteral("Erreur_tva")).set(QStringLiteral("#"));
        ds.fieldByName(k_erreur).set(QStringLiteral("X"));
    }
    if (ds.fieldByName(k_ref).asString().trimmed().isEmpty() ||
        ds.fieldByName(k_refdoc).asString().trimmed().isEmpty() ||
        date_colonne_jma(ds.fieldByName(k_date).value()).trimmed().isEmpty()) {
        ds.fieldByName(QStringLiteral("Erreur_saisie")).set(QStringLiteral("#"));
        ds.fieldByName(k_erreur).set(QStringLiteral("X"));
    }
}

bool fenetre_ocr::UniTablebatch_pageREF_fournisseurValidate(const QString& valeur)
{
    // An empty identifier is accepted so that the user can clear the cell; the name is then left
    // as it was.
    if (!saisie_utilisateur() || valeur.isEmpty())
        return true;
    QString nom = cherche_fournisseur(valeur);
    if (nom.isEmpty()) {
        // Nobody answers a picker in the background window.
        if (politique.tache_de_fond)
            return false;
        const QString choisi = choix_fournisseur(valeur);
        if (!choisi.isEmpty())
            nom = cherche_fournisseur(choisi);
        // Covers both a picker closed without a choice and a chosen identifier for which the
        // lookup returns no name.
        if (nom.isEmpty()) {
            message(QStringLiteral("Fournisseur inexistant"));
            return false;
        }
    }
    // Writes to the current record, which must already be in edit mode; setData sees to that
    // through en_edition before calling.
    UniTablebatch_page->fieldByName(k_nom).set(nom);
    // Read after the save by UniTablebatch_pageAfterPost, which then starts the refresh timer.
    jai_ajoute_un_fournisseur = true;
    return true;
}

void fenetre_ocr::UniTablebatch_pageNom_fournisseurValidate(const QString& valeur)
{
    if (!saisie_utilisateur())
        return;
    const QString nom = valeur.trimmed();
    const QString ref = UniTablebatch_page->fieldByName(k_ref).asString();
    // A card needs both parts. If the name is typed before the identifier nothing happens here,
    // and UniTablebatch_pageAfterPost makes the attempt again once the row is saved.
    if (nom.isEmpty() || ref.trimmed().isEmpty())
        return;
    if (ajout_fournisseur(ref, nom)) {
        jai_ajoute_un_fournisseur = true;
        nouveau_fournisseur_avec_siret = ref;
    }
}

void fenetre_ocr::UniTablebatch_pageTotal_SetText(const QString& champ, const QString& texte)
{
    // The typed text is evaluated as an expression and the field receives the result, not the
    // text.
    UniTablebatch_page->fieldByName(champ).set(evalue_expression(texte));
}

// ---------------------------------------------------------------------------
// Grid, footer, filter

void fenetre_ocr::grillepageFocusedRecordChanged()
{
    // The image and the status line depend on the current record, so both are renewed even when
    // the analysis below is skipped.
    if (pbImg)
        pbImg->update();
    maj_pied_grillepage();
    // The page shown on the result page is analysed again (nothing written),
    // unless a processing, a long job or an analysis is moving the list, or
    // the result page's navigator, whose timer analyses the page reached.
    if (!en_traitement && !travail_en_cours() && !en_analyse && !navigation_resultat_ && cxPageControldetail &&
        cxTabSheet4 &&
        cxPageControldetail->currentWidget() == cxTabSheet4 && UniTablebatch_page->active() &&
        UniTablebatch_page->state() == DatasetState::Browse && !UniTablebatch_page->isEmpty()) {
        // The Browse test above keeps this reload away from a row with an entry in progress. The
        // page is loaded before it is analysed.
        recharge_page();
        analyse_page(0);
    }
}

void fenetre_ocr::maj_pied_grillepage()
{
    modele_grillepage* m = modele_de(*this);
    if (!m || !grillepage)
        return;
    if (pied_grillepage) {
        auto* pied = static_cast<QStandardItemModel*>(pied_grillepage->model());
        const QStringList champs = m->columns();
        QVector<double> sommes(champs.size(), 0.0);
        int documents = 0;
        QDate derniere;
        const int lignes = m->rowCount();
        for (int r = 0; r < lignes; ++r) {
            // Rows hidden by the error filter are left out, so the count, the totals and the
            // latest date describe what the user sees, not the whole batch.
            if (grillepage->isRowHidden(r))
                continue;
            ++documents;
            for (int c = 0; c < champs.size(); ++c)
                if (champ_montant(champs.at(c)))
                    sommes[c] += m->value(r, champs.at(c)).toDouble();
            const QDate d = date_colonne(m->value(r, k_date));
            // Keeps the latest valid document date; it goes under the name column, which has no
            // total of its own. Rows without a valid date are still counted as documents.
            if (d.isValid() && (!derniere.isValid() || d > derniere))
                derniere = d;
        }
        for (int c = 0; c < champs.size(); ++c) {
            QString texte;
            if (champ_montant(champs.at(c)))
                texte = montant_affiche(sommes.at(c));
            else if (champs.at(c) == k_ref)
                texte = QString::number(documents) + QStringLiteral(" Document(s)");
            else if (champs.at(c) == k_nom && derniere.isValid())
                texte = derniere.toString(QStringLiteral("dd/MM/yyyy"));
            auto* item = new QStandardItem(texte);
            if (champ_montant(champs.at(c)))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The footer's model takes ownership of the new item and deletes the one it replaces,
            // so rebuilding the line on each call leaks nothing.
            pied->setItem(0, c, item);
            // Each summary stays under its column.
            pied_grillepage->setColumnHidden(c, grillepage->isColumnHidden(c));
            pied_grillepage->setColumnWidth(c, grillepage->columnWidth(c));
        }
    }
    // Independent of the sums above: the status line describes the current record of the table,
    // even if the filter hides its row.
    if (statut_page) {
        Dataset* p = UniTablebatch_page;
        if (!p->active() || p->isEmpty()) {
            statut_page->clear();
        } else {
            const QString angle = QString::number(p->fieldByName(QStringLiteral("angle")).asFloat(), 'f', 2)
                                      .replace(QLatin1Char('.'), QLatin1Char(','));
            statut_page->setText(QStringLiteral("N° ") + p->fieldByName(QStringLiteral("Page_BATCH")).asString() +
                                 QStringLiteral("   Résolution : ") +
                                 p->fieldByName(QStringLiteral("Resolution_PPP")).asString() +
                                 QStringLiteral("   Inclinaison : ") + angle + QStringLiteral(" %") +
                                 QStringLiteral("   Dimension : ") +
                                 p->fieldByName(QStringLiteral("Largeur_pixel")).asString() + QStringLiteral("X") +
                                 p->fieldByName(QStringLiteral("Hauteur_pixel")).asString() +
                                 QStringLiteral("   Export cpta     ") + p->fieldByName(k_export).asString());
        }
    }
}

void fenetre_ocr::applique_filtre_erreurs()
{
    modele_grillepage* m = modele_de(*this);
    if (!m || !grillepage)
        return;
    const int lignes = m->rowCount();
    for (int r = 0; r < lignes; ++r) {
        // The filter only hides rows in the view; the table itself is not filtered. Grid row and
        // record number therefore stay equal, which en_edition and choix_fournisseur rely on when
        // they pass one for the other.
        const bool cachee = filtre_erreurs && m->value(r, k_erreur).toString() != QLatin1String("X");
        // This runs after every change the model announces, so the view is touched only where a
        // row's visibility really differs.
        if (grillepage->isRowHidden(r) != cachee)
            grillepage->setRowHidden(r, cachee);
    }
}

void fenetre_ocr::SpeedButton7Click()
{
    if (filtre_erreurs)
        affiche_liste_totale();
    else
        affiche_liste_erreurs();
}

void fenetre_ocr::affiche_liste_erreurs()
{
    // The flag must be set before the two calls: the filter reads it, and the footer then adds up
    // the rows the filter has left. The button's caption names the list a further click will
    // bring.
    filtre_erreurs = true;
    applique_filtre_erreurs();
    maj_pied_grillepage();
    if (SpeedButton7)
        SpeedButton7->setText(QStringLiteral("Voir liste totale"));
}

void fenetre_ocr::affiche_liste_totale()
{
    filtre_erreurs = false;
    applique_filtre_erreurs();
    maj_pied_grillepage();
    if (SpeedButton7)
        SpeedButton7->setText(QStringLiteral("Voir liste des erreurs"));
}

void fenetre_ocr::PageControl1Change()
{
    if (Cadrefournisseurs1)
        Cadrefournisseurs1->efface_filtres();
    // Changing tabs ends the error filter, whichever tab is reached.
    if (filtre_erreurs)
        affiche_liste_totale();
    if (!PageControl1 || PageControl1->currentWidget() != TabSheet3 || !Cadrefournisseurs1)
        return;
    Table* cartes = Cadrefournisseurs1->UniTablefournisseur;
    const QString ref = UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()
                            ? UniTablebatch_page->fieldByName(k_ref).asString()
                            : QString();
    // The lookup leaves the card table on the supplier it finds; else the
    // list shows its first card (the list is sorted by name, the table is
    // not).
    if (!cherche_fournisseur(ref).isEmpty() || !cartes || !cartes->active())
        return;
    QTableView* grille = Cadrefournisseurs1->grillefournisseur;
    QAbstractItemModel* m = grille ? grille->model() : nullptr;
    if (!m || m->rowCount() == 0) {
        cartes->first();
        return;
    }
    // Row 0 of the sorted list may be any row of the card table, for instance its row 12, so the
    // index is mapped back through the proxy before it is used as a record number.
    QModelIndex premier = m->index(0, 0);
    if (auto* p = qobject_cast<QAbstractProxyModel*>(m))
        premier = p->mapToSource(premier);
    if (premier.isValid() && premier.row() != cartes->recNo())
        cartes->moveTo(premier.row());
}

void fenetre_ocr::Cadrefournisseurs1SpeedButton2Click()
{
    if (PageControl1 && TabSheet1)
        PageControl1->setCurrentWidget(TabSheet1);
}

// ---------------------------------------------------------------------------
// Period check and supplier picker

bool fenetre_ocr::controle_periode(const QString& xdate, const QString& xlib, bool verbose)
{
    // Compares against the window's own bounds, whereas the check before a save asks DataModule1;
    // a change of the period rules concerns both places.
    const QString t = xdate.trimmed();
    const QString debut = borne_periode(per_debut);
    const QString fin = borne_periode(per_fin);
    // A text of six characters or fewer is treated as a missing date and gets the "obligatoire"
    // message, not the period one.
    if (t.size() > 6) {
        const QString d = date_aaaammjj(t, 8);
        // The bounds are included. The comparison is between texts, which follows date order
        // because the year comes first: "20240131" sorts before "20240201". A date that cannot be
        // converted comes out empty and is reported as outside the period.
        if (!d.isEmpty() && d >= date_aaaammjj(debut, 8) && d <= date_aaaammjj(fin, 8))
            return true;
        if (verbose)
            affiche_message(xlib + QStringLiteral(" hors période de numérisation") + QStringLiteral("\r") +
                                QStringLiteral("(") + debut + QLatin1Char(' ') + fin + QStringLiteral(")"),
                            true, 0);
        return false;
    }
    if (verbose)
        affiche_message(xlib + QStringLiteral(" obligatoire"), true, 0);
    return false;
}

QString fenetre_ocr::choix_fournisseur(const QString& texte, const QString& inutilise)
{
    Q_UNUSED(inutilise);
    if (!cree_selecteur_fournisseurs)
        return QString();
    std::unique_ptr<selecteur_fournisseurs> choix(cree_selecteur_fournisseurs(this));
    if (!choix)
        return QString();
    const QString cherche = texte.trimmed();
    if (!cherche.isEmpty()) {
        choix->filtre(cherche);
        if (choix->vide()) {
            // The question box is created on first need and kept for later questions, so its text
            // has to be set before each use.
            if (!OKoption)
                OKoption = new TOKoption(nullptr);
            OKoption->libelle->setText(
                texte_affiche(QStringLiteral("Pas de sélection. Voulez vous creer un nouveau fournisseur?")));
            // The new card is prepared with the searched text before the picker opens, so the user
            // completes it there. After "Non" the picker still opens, on an empty selection.
            if (choix_deux_options(QStringLiteral("Oui"), QStringLiteral("Non")) == TOKoption::resultat_option1)
                choix->nouvelle_carte(cherche);
        }
    }
    const int r = choix->execute();
    // Done before the result is examined, because cards may have been created or changed in the
    // picker even if the user then cancels.
    if (Cadrefournisseurs1 && Cadrefournisseurs1->UniTablefournisseur &&
        Cadrefournisseurs1->UniTablefournisseur->active())
        Cadrefournisseurs1->UniTablefournisseur->refresh();
    if (r != 1)
        return QString();
    const QString identification = choix->identification().trimmed();
    // The identifier column takes the focus once the entry is over.
    if (DataSourcebatch_page && grillepage) {
        const int col = DataSourcebatch_page->columnOfField(k_ref);
        // The zero delay lets the current entry finish first. The grid and record number are
        // examined again when the call runs, since the row may have changed meanwhile, and the
        // call is dropped if the window has been destroyed.
        QTimer::singleShot(0, this, [this, col] {
            if (grillepage && UniTablebatch_page->recNo() >= 0 && col >= 0) {
                grillepage->setFocus();
                grillepage->setCurrentIndex(DataSourcebatch_page->index(UniTablebatch_page->recNo(), col));
            }
        });
    }
    return identification;
}
