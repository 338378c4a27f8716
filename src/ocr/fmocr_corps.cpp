// The invoice body in the batch window: the tab "Corps du document net"
// with the page's stored lines, the column editor (character grid, column
// preview, model panel and their menus), the manual limits and keywords of
// the body, the recalculation timers and the body export. The model and the
// lines themselves are the page analyser's; the members below hand it the
// window's edits and show what it built.
#include "fmocr_batch.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

#include "UOKmessage.h"
#include "fichiers_programme.h"
#include "Udatamodule1.h"
#include "Utools_nombres.h"
#include "analyse_fenetre.h"
#include "dataset.h"
#include "ecriture_sure.h"
#include "gridmodel.h"
#include "memtable.h"
#include "pied_grille.h"

namespace {

// Shown by AdvGlowButton4Click and advmajClick when the page row has a blank Nom_fournisseur.
const QString message_emetteur = QStringLiteral("Ref emetteur doc obligatoire pour tout paramêtrage");

// A null value gives an empty text and not 0,00, so an amount that was not read stays distinct
// from a zero. 1234.5 comes out as 1 234,50.
QString montant_affiche(const QVariant& v)
{
    if (v.isNull())
        return QString();
    return QLocale(QLocale::French, QLocale::France).toString(v.toDouble(), 'f', 2);
}

// The model being edited (`tablecol`) as the grid of the model panel shows
// it: start, name (upper case, one of the offered names or typed) and type.
class modele_tablecol : public QAbstractTableModel
{
public:
    // The window is the parent of the model and is also kept by reference, so the model never
    // outlives the object it reads from.
    explicit modele_tablecol(fenetre_ocr& f) : QAbstractTableModel(&f), f_(f) {}

    // Null until the analyser exists. The pointer is asked for again at each call and not stored,
    // because the analyser owns the vector and may be created after this model.
    QVector<colonne_corps>* table() const { return f_.analyseur ? &f_.analyseur->tablecol : nullptr; }
    // The analyser changes the vector directly, without telling this model, so a full reset is
    // what brings the view up to date. montre_modele_corps calls it at the end of each refresh.
    void relit()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& p = QModelIndex()) const override
    {
        return p.isValid() || !table() ? 0 : int(table()->size());
    }
    int columnCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : 3; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        static const char* titres[] = {"Debut col en MM", "Désignation", "Type"};
        return s >= 0 && s < 3 ? QString::fromUtf8(titres[s]) : QVariant();
    }
    // The type column answers in two ways: its label for display and the raw code for editing, so
    // that setData gets back a number and not a label.
    QVariant data(const QModelIndex& i, int role) const override
    {
        const QVector<colonne_corps>* t = table();
        if (!t || !i.isValid() || i.row() >= t->size() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        const colonne_corps& c = (*t)[i.row()];
        switch (i.column()) {
        case 0:
            return c.Debut_col;
        case 1:
            return c.Nom_col;
        default:
            if (role == Qt::EditRole)
                return c.type_col;
            return libelle_type(c.type_col);
        }
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        return QAbstractTableModel::flags(i) | Qt::ItemIsEditable;
    }
    // The edit is written straight into the analyser's vector, then the recalculation is left to
    // modifie. False is returned, and nothing is changed, without an analyser or for a row past
    // the end.
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        QVector<colonne_corps>* t = table();
        if (!t || role != Qt::EditRole || !i.isValid() || i.row() >= t->size())
            return false;
        colonne_corps& c = (*t)[i.row()];
        // Text that is not a number converts to 0 and a negative start is raised to 0, so -5 and
        // "abc" both store 0.
        if (i.column() == 0)
            c.Debut_col = qMax(0, v.toInt());
        else if (i.column() == 1)
            analyseur_page::tablecolNom_colValidate(c, v.toString().toUpper());
        else
            c.type_col = v.toInt();
        // The analyser's current column follows the edited row, and it must be set before modifie
        // so that the deferred step finds it.
        f_.analyseur->tablecol_courant = i.row();
        // The whole row is announced, since the name validation receives the complete column and
        // not just its name.
        emit dataChanged(index(i.row(), 0), index(i.row(), 2));
        modifie();
        return true;
    }
    // Adds a default column at the end and makes it current. The view learns of it when the
    // deferred step of modifie ends in affiche_corps, which resets this model.
    void ajoute()
    {
        QVector<colonne_corps>* t = table();
        if (!t)
            return;
        t->append(colonne_corps{});
        f_.analyseur->tablecol_courant = int(t->size()) - 1;
        modifie();
    }
    // supprime_colonne takes no argument: the row to remove is handed over through
    // tablecol_courant, which is why the bounds are checked first. affiche_corps then resets the
    // model on the shortened vector.
    void supprime(int ligne)
    {
        QVector<colonne_corps>* t = table();
        if (!t || ligne < 0 || ligne >= t->size())
            return;
        f_.analyseur->tablecol_courant = ligne;
        f_.analyseur->supprime_colonne();
        f_.affiche_corps();
    }
    // Several codes share one label, so the label cannot be turned back into a code: 4 and 20 both
    // read "Nombre". A code outside the list shows as its own number, 7 as "7".
    static QString libelle_type(int code)
    {
        switch (code) {
        case 0:
        case 10:
        case 11:
            return QStringLiteral("Texte en majuscule");
        case 1:
        case 4:
        case 5:
        case 6:
        case 20:
            return QStringLiteral("Nombre");
        case 3:
            return QStringLiteral("Date");
        case 30:
            return QStringLiteral("Colonne cachée");
        default:
            return QString::number(code);
        }
    }

private:
    // A change by the user recalculates the body once the edit is over.
    void modifie()
    {
        // The zero delay puts the work off until control is back in the event loop. affiche_corps
        // resets this very model, which must not happen while the view is still inside setData.
        // With the window as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, &f_, [f = &f_] {
            if (!f->analyseur)
                return;
            // The editors are read before the analysis; otherwise affiche_corps would put the
            // analyser's older limits and keywords back over what the user typed.
            f->lit_editeurs_corps();
            f->analyseur->tablecol_modifiee();
            if (f->advmaj)
                f->advmaj->show();
            f->affiche_corps();
        });
    }

    fenetre_ocr& f_;
};

// The name column of the model panel: the offered names in a list, any
// other name typed in capitals.
class delegue_nom_col : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The list holds at most the first 16 names of noms_colonnes_menu, while PopupMenu2 offers
    // them all. Being editable, the box also takes a name outside the list, up to 30 characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        c->addItems(noms_colonnes_menu().mid(0, 16));
        c->setValidator(nullptr);
        c->lineEdit()->setMaxLength(30);
        // textEdited fires for typing only, so the setText inside does not call this lambda again.
        // The cursor position is kept because setText moves it to the end, which would disturb
        // typing in the middle of a name.
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [c](const QString& t) {
            const int p = c->lineEdit()->cursorPosition();
            c->lineEdit()->setText(t.toUpper());
            c->lineEdit()->setCursorPosition(p);
        });
        return c;
    }
    // On an editable box setCurrentText also shows a name that is not in the list, so a typed name
    // comes back intact when its cell is opened again.
    void setEditorData(QWidget* editeur, const QModelIndex& i) const override
    {
        if (auto* c = qobject_cast<QComboBox*>(editeur))
            c->setCurrentText(i.data(Qt::EditRole).toString());
    }
    // Capitals are applied once more here, as a name picked from the list does not go through the
    // textEdited handler.
    void setModelData(QWidget* editeur, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        if (auto* c = qobject_cast<QComboBox*>(editeur))
            m->setData(i, c->currentText().toUpper(), Qt::EditRole);
    }
};

// The row grid: only the part of a row can be typed.
class modele_grillerow : public DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    // The column is recognised by its field name and not by its position, so reordering the
    // columns keeps the right one editable. The others lose the editable flag even if the base
    // class grants it.
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = DatasetModel::flags(i);
        if (i.isValid() && i.column() < columns().size() && columns().at(i.column()) == QLatin1String("partie"))
            return f | Qt::ItemIsEditable;
        return f & ~Qt::ItemIsEditable;
    }
};

// The object name lets the button be looked up by name, and the parent widget owns it.
QToolButton* bouton(QWidget* parent, const char* nom, const QString& texte, const QString& aide = QString())
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setText(texte);
    if (!aide.isEmpty())
        b->setToolTip(aide);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The rows of a view as tab-separated text, the headings first.
QString texte_de_vue(const QAbstractItemModel* m)
{
    // Without a model the text is empty; with a model that has no rows, the heading line alone is
    // returned.
    if (!m)
        return QString();
    QStringList lignes;
    QStringList entete;
    for (int c = 0; c < m->columnCount(); ++c)
        entete << m->headerData(c, Qt::Horizontal).toString();
    lignes << entete.join(u'\t');
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList l;
        // The cell's display text is taken, so copied amounts look as they do on screen, 1 234,50
        // and not 1234.5.
        for (int c = 0; c < m->columnCount(); ++c)
            l << m->data(m->index(r, c)).toString();
        lignes << l.join(u'\t');
    }
    // Lines are joined and not terminated, so the text has no line break after the last row.
    return lignes.join(u'\n');
}

}  // namespace

// ---------------------------------------------------------------------------
// Components

void fenetre_ocr::cree_composants_corps()
{
    Timerconbochoix2 = new QTimer(this);
    Timerconbochoix2->setObjectName(QStringLiteral("Timerconbochoix2"));
    Timerconbochoix2->setInterval(40);
    // Single shot: starting it again while it runs begins the 40 ms anew, so several starts close
    // together end in one Timerconbochoix2Timer.
    Timerconbochoix2->setSingleShot(true);
    connect(Timerconbochoix2, &QTimer::timeout, this, [this] { Timerconbochoix2Timer(); });

    // "Corps du document net": the stored lines of the page.
    if (tabfinal && tabfinal->layout()) {
        auto* barre = new QWidget(tabfinal);
        auto* h = new QHBoxLayout(barre);
        h->setContentsMargins(0, 0, 0, 0);
        SpeedButton4 = bouton(barre, "SpeedButton4", QStringLiteral("Recalcul corps"));
        AdvGlowButton3 = bouton(barre, "AdvGlowButton3", QStringLiteral("Copier"), QStringLiteral("Copier"));
        auto* l = new QLabel(QStringLiteral("Total HT pied de facture : "), barre);
        total_ht_pied = new QLineEdit(barre);
        total_ht_pied->setObjectName(QStringLiteral("total_ht_pied"));
        total_ht_pied->setReadOnly(true);
        total_ht_pied->setMaximumWidth(140);
        h->addWidget(SpeedButton4);
        h->addWidget(AdvGlowButton3);
        h->addWidget(l);
        h->addWidget(total_ht_pied);
        h->addStretch();
        grillefinale = new QTableView(tabfinal);
        grillefinale->setObjectName(QStringLiteral("grillefinale"));
        pied_grillefinale = new QTableView(tabfinal);
        pied_grillefinale->setObjectName(QStringLiteral("pied_grillefinale"));
        tabfinal->layout()->addWidget(barre);
        tabfinal->layout()->addWidget(grillefinale);
        tabfinal->layout()->addWidget(pied_grillefinale);

        // The model shows UniTabledetail directly; affiche_corps refreshes that dataset and does
        // not fill the grid itself.
        auto* m = new DatasetModel(UniTabledetail, grillefinale);
        // The first list names the fields, the second their headings, in the same order. The
        // footer depends on these positions: affiche_corps writes the quantity sum in column 4 and
        // the amount sum in column 5, so moving QTE or MONTANT means changing both places.
        m->setColumns({QStringLiteral("ID_ligne"), QStringLiteral("REF"), QStringLiteral("LIBELLE"),
                       QStringLiteral("PUNET"), QStringLiteral("QTE"), QStringLiteral("MONTANT"),
                       QStringLiteral("CODE_TVA"), QStringLiteral("TAUX_TVA")},
                      {QStringLiteral("ID_ligne"), QStringLiteral("REF"), QStringLiteral("LIBELLE"),
                       QStringLiteral("PUNET"), QStringLiteral("QTE"), QStringLiteral("MONTANT"),
                       QStringLiteral("Code TVA"), QStringLiteral("Taux de TVA")});
        m->setReadOnly(true);
        // Formats and right-aligns the three number columns; for any other column or role it
        // answers with an invalid variant. The field name is read from the model's column list,
        // and an index outside that list gives an empty name and so no formatting.
        m->style = [m](int row, int col, int role) -> QVariant {
            const QString champ = m->columns().value(col);
            const bool montant = champ == QLatin1String("PUNET") || champ == QLatin1String("QTE") ||
                                 champ == QLatin1String("MONTANT");
            if (!montant)
                return QVariant();
            if (role == Qt::DisplayRole)
                return montant_affiche(m->value(row, champ));
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant();
        };
        DataSourcedetail = m;
        grillefinale->setModel(m);
        m->attachView(grillefinale);
        grillefinale->setSelectionBehavior(QAbstractItemView::SelectRows);
        grillefinale->verticalHeader()->hide();
        // One row of eight cells, one under each column of the grid above.
        auto* pied = new QStandardItemModel(1, 8, pied_grillefinale);
        pied_grillefinale->setModel(pied);
        lie_pied_grille(pied_grillefinale, grillefinale);
        pied_grillefinale->setFixedHeight(grillefinale->verticalHeader()->defaultSectionSize() + 4);
        connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
        // The grid's model is asked for at the click, so the copy reflects the rows shown at that
        // moment.
        connect(AdvGlowButton3, &QToolButton::clicked, this,
                [this] { QApplication::clipboard()->setText(texte_de_vue(grillefinale->model())); });
    }

    // The column preview: its note and its copy button.
    if (QWidget* apercu = findChild<QWidget*>(QStringLiteral("tabprevisualisation"))) {
        // Inserting at position 0 needs a box layout: the bar goes above what the tab already
        // holds. With another kind of layout the tab is left without the bar.
        if (auto* v = qobject_cast<QVBoxLayout*>(apercu->layout())) {
            auto* barre = new QWidget(apercu);
            auto* h = new QHBoxLayout(barre);
            h->setContentsMargins(0, 0, 0, 0);
            AdvGlowButton5 = bouton(barre, "AdvGlowButton5", QStringLiteral("Copier"), QStringLiteral("Copier"));
            h->addWidget(AdvGlowButton5);
            h->addWidget(new QLabel(QStringLiteral("Cliquez sur l'entête pour paramêtrer les colonnes"), barre));
            h->addStretch();
            v->insertWidget(0, barre);
            // grid2 is tested at the click and not here, so the button can be created whether or
            // not the grid exists.
            connect(AdvGlowButton5, &QToolButton::clicked, this, [this] {
                if (grid2)
                    QApplication::clipboard()->setText(texte_de_vue(grid2->model()));
            });
        }
    }

    // The model panel of the result tab.
    if (Panel15 && Panel15->layout()) {
        Label7 = new QLabel(Panel15);
        Label7->setObjectName(QStringLiteral("Label7"));
        grilleparamcol = new QTableView(Panel15);
        grilleparamcol->setObjectName(QStringLiteral("grilleparamcol"));
        advmaj = bouton(Panel15, "advmaj", QStringLiteral("Mise à jour modèle"));
        // Hidden until an edit of the model makes a save worthwhile; mise_a_jour_modele hides it
        // again after a successful save.
        advmaj->hide();
        Panel15->layout()->addWidget(Label7);
        Panel15->layout()->addWidget(grilleparamcol);
        Panel15->layout()->addWidget(advmaj);
        auto* m = new modele_tablecol(*this);
        // Kept under its base type; montre_modele_corps casts it back to reach relit.
        DataSourcecol = m;
        grilleparamcol->setModel(m);
        // A view does not take ownership of its column delegates, so the delegate gets the view as
        // parent and is destroyed with it.
        grilleparamcol->setItemDelegateForColumn(1, new delegue_nom_col(grilleparamcol));
        grilleparamcol->verticalHeader()->hide();
        grilleparamcol->setContextMenuPolicy(Qt::CustomContextMenu);
        // The analyser is created on demand here, since ajoute does nothing without a table to
        // append to.
        connect(grilleparamcol, &QWidget::customContextMenuRequested, this, [this, m](const QPoint& p) {
            if (!analyseur)
                analyseur_pret();
            QMenu menu(this);
            QAction* ajout = menu.addAction(QStringLiteral("Ajouter"));
            QAction* suppression = menu.addAction(QStringLiteral("Supprimer"));
            // The row is -1 when the click falls on no cell, below the last column definition for
            // instance. Deleting is then disabled while adding stays possible.
            const int ligne = grilleparamcol->indexAt(p).row();
            suppression->setEnabled(ligne >= 0);
            // The position is relative to the viewport and not to the whole view with its header,
            // hence the mapping from the viewport. Closing the menu without a choice gives null,
            // which matches neither action.
            QAction* choix = menu.exec(grilleparamcol->viewport()->mapToGlobal(p));
            if (choix == ajout)
                m->ajoute();
            else if (choix == suppression)
                m->supprime(ligne);
        });
        connect(advmaj, &QToolButton::clicked, this, [this] { advmajClick(); });
    }

    // The menus of the column editor.
    PopupMenuparam = new QMenu(this);
    PopupMenuparam->setObjectName(QStringLiteral("PopupMenuparam"));
    // The number beside each text is the option passed to gere_separation_col, which hands it on
    // to the analyser. The texts may be reworded freely, the numbers may not.
    const std::pair<const char*, int> commandes[] = {{"Ajout col", 1},
                                                     {"Déplacer col de gauche", 2},
                                                     {"Déplacer col de droite", 3},
                                                     {"Supprimer col", 4},
                                                     {"Renommer col", 5}};
    for (const auto& [texte, option] : commandes) {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const int o = option;
        connect(PopupMenuparam->addAction(QString::fromUtf8(texte)), &QAction::triggered, this,
                [this, o] { gere_separation_col(o); });
    }
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    for (const QString& nom : noms_colonnes_menu())
        connect(PopupMenu2->addAction(nom), &QAction::triggered, this, [this, nom] {
            // Unlike the clicks on the grid headers, a menu entry does not create the analyser:
            // without one there is no current column to name.
            if (!analyseur)
                return;
            lit_editeurs_corps();
            // The name goes to the analyser's current column, set beforehand by a click on a
            // heading of grid2 or by the command that opened this menu.
            analyseur->nomme_colonne(nom);
            if (advmaj)
                advmaj->show();
            // The row grid is filled from the analyser before the rest is shown, as affiche_corps
            // does not fill it.
            remplit_tablerow(*analyseur);
            affiche_corps();
        });
    PopupMenu2->addSeparator();
    connect(PopupMenu2->addAction(QStringLiteral("Supprimer colonne")), &QAction::triggered, this, [this] {
        if (!analyseur)
            return;
        lit_editeurs_corps();
        // Acts on the current column like the naming above, and follows the same order: editors,
        // change, rows, display.
        analyseur->supprime_colonne();
        if (advmaj)
            advmaj->show();
        remplit_tablerow(*analyseur);
        affiche_corps();
    });

    if (grid1) {
        grid1->setColumnCount(colonnes_grid1);
        // One row fewer than the analyser's grid, whose row 0 has no place among the widget's
        // rows: analyser row 1 is widget row 0.
        grid1->setRowCount(lignes_grid1 - 1);
        QStringList titres;
        for (int c = 0; c < colonnes_grid1; ++c)
            titres << QString::number(c);
        grid1->setHorizontalHeaderLabels(titres);
        grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid1->horizontalHeader()->setDefaultSectionSize(18);
        // The section number is the character column itself, and it becomes the column the menu
        // commands work on.
        connect(grid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { grid1ClickCell(c); });
    }
    if (grid2) {
        grid2->setColumnCount(colonnes_grid2);
        // The analyser's row 0 holds the headings, which go to the widget's header, so the body
        // needs one row fewer.
        grid2->setRowCount(lignes_grid2 - 1);
        grid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(grid2->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int c) { grid2FixedCellClick(c); });
    }

    // Validation of the manual limits and of the keywords.
    for (QSpinBox* s : {cxeditcorpsdebut, cxeditcorpsfin, cxeditmargegauche})
        if (s)
            connect(s, &QSpinBox::editingFinished, this, [this] {
                // The values reach the analyser at once and only the recalculation waits for the
                // timer, so a step that runs in between already uses the new limits.
                lit_editeurs_corps();
                Timerrecharge_col->start();
            });
    for (QLineEdit* e : {editmotsclesdebut, editmotsclesfin})
        if (e)
            connect(e, &QLineEdit::editingFinished, this, [this] {
                lit_editeurs_corps();
                // Keywords go to their own timer, because they need a different step from the
                // limits: finding the body by its keywords and not a plain recalculation.
                Timermotcle->start();
            });

    if (AdvGlowButton4)
        connect(AdvGlowButton4, &QToolButton::clicked, this, [this] { AdvGlowButton4Click(); });
    if (exportcorps)
        connect(exportcorps, &QToolButton::clicked, this, [this] { exportcorpsClick(); });
    if (Checkcompta)
        connect(Checkcompta, &QCheckBox::toggled, this, [this] { Checkcompta_change(); });
}

DatasetModel* fenetre_ocr::cree_modele_grillerow()
{
    // Builds the model that leaves only "partie" editable and returns it to the caller, which has
    // to set it on the view.
    auto* m = new modele_grillerow(tablerow, grillerow);
    // A part typed by the user sets the manual limits of the body.
    tablerow->afterPost = [this](Dataset&) {
        // The work is left to a timer so that it does not run inside the post: the recalculation
        // fills the row grid again. A background run never starts it.
        if (Timercorps_manuel && !politique.tache_de_fond)
            Timercorps_manuel->start();
    };
    return m;
}

// ---------------------------------------------------------------------------
// The model and the edits

void fenetre_ocr::init_modele()
{
    // analyseur_pret provides the analyser, creating it if need be, so this may be called before
    // any page has been analysed.
    analyseur_pret().init_modele();
}

// Loads the model into the analyser, then copies it to the window's fields and editors. Without
// the second step, the next lit_editeurs_corps would hand the previous limits and keywords back to
// the analyser.
void fenetre_ocr::charge_modele(const QString& identifiant)
{
    analyseur_fenetre& a = analyseur_pret();
    a.charge_modele(identifiant);
    montre_modele_corps();
}

// Loads without showing anything: the caller must follow with a recalculation or a display, as
// Timerconbochoix2Timer does.
void fenetre_ocr::chargons_modele(int pascadre, const QString& xst)
{
    analyseur_pret().chargons_modele(pascadre, xst);
}

// Copies the editors to the analyser, the reverse of montre_modele_corps. It has to run before a
// step that ends in affiche_corps, or the user's entries are replaced by the analyser's old
// values. An editor that does not exist leaves the analyser's value as it was.
void fenetre_ocr::lit_editeurs_corps()
{
    if (!analyseur)
        return;
    analyseur_page& a = *analyseur;
    if (cxeditcorpsdebut)
        a.cxeditcorpsdebut = cxeditcorpsdebut->value();
    if (cxeditcorpsfin)
        a.cxeditcorpsfin = cxeditcorpsfin->value();
    if (cxeditmargegauche)
        a.cxeditmargegauche = cxeditmargegauche->value();
    if (editmotsclesdebut)
        a.editmotsclesdebut = editmotsclesdebut->text();
    if (editmotsclesfin)
        a.editmotsclesfin = editmotsclesfin->text();
}

// Copies the analyser's model to the window and so overwrites the editors. Edits not yet passed on
// by lit_editeurs_corps are lost here.
void fenetre_ocr::montre_modele_corps()
{
    if (!analyseur)
        return;
    const analyseur_page& a = *analyseur;
    // The window's copy of the model's first columns.
    nombre_col = a.nombre_col;
    // Columns count from 1. value() gives a default for a missing entry, so after a switch from a
    // five-column model to a three-column one, columns 4 and 5 are blanked and keep nothing of the
    // former model.
    for (int i = 1; i <= MAX_COLONNES; ++i) {
        nom_col[i] = a.nom_col.value(i);
        type_col[i] = a.type_col.value(i);
    }
    auto pose = [](QSpinBox* s, int v) {
        if (s) {
            // Signals are held back so that values set by the program are not taken for the user's
            // entries.
            const QSignalBlocker b(s);
            s->setValue(v);
        }
    };
    pose(cxeditcorpsdebut, a.cxeditcorpsdebut);
    pose(cxeditcorpsfin, a.cxeditcorpsfin);
    pose(cxeditmargegauche, a.cxeditmargegauche);
    for (const auto& [e, t] : {std::pair{editmotsclesdebut, a.editmotsclesdebut},
                               std::pair{editmotsclesfin, a.editmotsclesfin}})
        if (e) {
            const QSignalBlocker b(e);
            e->setText(t);
        }
    // dynamic_cast and not qobject_cast, as modele_tablecol has no Q_OBJECT macro. It gives null,
    // and nothing happens, before the panel is created.
    if (auto* m = dynamic_cast<modele_tablecol*>(DataSourcecol))
        m->relit();
}

// Shows the analyser's current state and calculates no part of the model. Callers run their
// analysis step first. A background run has nothing to show and returns at once.
void fenetre_ocr::affiche_corps()
{
    if (politique.tache_de_fond || !analyseur)
        return;
    const analyseur_page& a = *analyseur;
    if (grid1) {
        // Painting is suspended while the cells are replaced one by one, and must be switched back
        // on at the end of the block.
        grid1->setUpdatesEnabled(false);
        // The page's recognition may have emptied the grids.
        if (grid1->columnCount() != colonnes_grid1 || !grid1->horizontalHeaderItem(0)) {
            grid1->setColumnCount(colonnes_grid1);
            QStringList titres;
            for (int c = 0; c < colonnes_grid1; ++c)
                titres << QString::number(c);
            grid1->setHorizontalHeaderLabels(titres);
        }
        if (grid1->rowCount() != lignes_grid1 - 1)
            grid1->setRowCount(lignes_grid1 - 1);
        // Removes the items and keeps the headings. It is needed because the loop below skips
        // empty cells, which would otherwise keep the text of the previous page.
        grid1->clearContents();
        // The analyser may count more lines than the widget has rows; the extra ones are not
        // shown.
        const int n = qMin(a.lignes_grille_corps, lignes_grid1 - 1);
        for (int r = 1; r <= n; ++r)
            for (int c = 0; c < colonnes_grid1; ++c) {
                const QString t = a.grid1.cellule(c, r);
                // No item is created for an empty cell, which spares the grid thousands of useless
                // objects.
                if (!t.isEmpty())
                    grid1->setItem(r - 1, c, new QTableWidgetItem(t));
            }
        grid1->setUpdatesEnabled(true);
    }
    if (grid2) {
        grid2->setUpdatesEnabled(false);
        if (grid2->columnCount() != colonnes_grid2)
            grid2->setColumnCount(colonnes_grid2);
        if (grid2->rowCount() != lignes_grid2 - 1)
            grid2->setRowCount(lignes_grid2 - 1);
        grid2->clearContents();
        QStringList titres;
        for (int c = 0; c < colonnes_grid2; ++c)
            titres << a.grid2.cellule(c, 0);
        // The headings come from the analyser's row 0 and are replaced on each pass, since naming
        // or moving a column changes them.
        grid2->setHorizontalHeaderLabels(titres);
        // Filling starts at column 1 and includes the last preview column: with
        // colonnes_grille_apercu at 3, columns 1 to 3 get text and column 0 stays empty. The
        // second bound keeps the index inside the widget.
        for (int r = 1; r < lignes_grid2; ++r)
            for (int c = 1; c <= a.colonnes_grille_apercu && c < colonnes_grid2; ++c) {
                const QString t = a.grid2.cellule(c, r);
                if (!t.isEmpty())
                    grid2->setItem(r - 1, c, new QTableWidgetItem(t));
            }
        if (a.colonnes_grille_apercu > 0)
            grid2->resizeColumnsToContents();
        grid2->setUpdatesEnabled(true);
    }
    if (Label7)
        Label7->setText(a.Label7);
    // Also resets the model panel, so its rows match the columns just drawn.
    montre_modele_corps();

    // The stored lines of the page, their sums and the page's HT (a page
    // row being written reads its lines again once it is saved).
    const bool page_libre = UniTablebatch_page && UniTablebatch_page->state() == DatasetState::Browse;
    // Refreshing is limited to a page row at rest; the sums below are still made on the lines
    // already loaded.
    if (page_libre && UniTabledetail && UniTabledetail->active()) {
        UniTabledetail->refresh();
        UniTabledetail->first();
    }
    if (pied_grillefinale && DataSourcedetail) {
        // The sums run over the records held by the dataset and not over the visible cells, whose
        // text is already formatted. A null amount counts as 0.
        double montant = 0, qte = 0;
        int n = 0;
        if (UniTabledetail && UniTabledetail->active()) {
            n = UniTabledetail->recordCount();
            const int im = UniTabledetail->fieldIndex(QStringLiteral("MONTANT"));
            const int iq = UniTabledetail->fieldIndex(QStringLiteral("QTE"));
            for (int r = 0; r < n; ++r) {
                montant += UniTabledetail->valueAt(r, im).toDouble();
                qte += UniTabledetail->valueAt(r, iq).toDouble();
            }
        }
        auto* pied = qobject_cast<QStandardItemModel*>(pied_grillefinale->model());
        if (pied) {
            // setItem deletes the item it replaces, so building new ones on each refresh does not
            // pile them up.
            pied->setItem(0, 0, new QStandardItem(QString::number(n)));
            // Rounded to two decimals before formatting, to absorb the small errors left by adding
            // doubles.
            pied->setItem(0, 4, new QStandardItem(montant_affiche(arrondi2(qte))));
            pied->setItem(0, 5, new QStandardItem(montant_affiche(arrondi2(montant))));
        }
    }
    // This total is read from the page row and not summed from the lines, so it can differ from
    // the footer. Without a current page the field is emptied.
    if (total_ht_pied) {
        QString t;
        if (UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty())
            t = montant_affiche(UniTablebatch_page->fieldByName(QStringLiteral("Total_HT")).value());
        total_ht_pied->setText(t);
    }
}

// ---------------------------------------------------------------------------
// Recalculation

namespace {

// Reruns one step of the body analysis on what the editors hold, then shows
// the rows and the body it gives (not in a background run). The model may
// then be stored again, unless only the bookkeeping is done.
template <typename Etape>
void relance_corps(fenetre_ocr& f, Etape etape)
{
    // A background run returns before the analyser is touched, so the step itself is skipped and
    // not just the display.
    if (f.politique.tache_de_fond)
        return;
    analyseur_fenetre& a = f.analyseur_pret();
    // The order matters: editors to analyser, step, row grid, then display. Reading the editors
    // after the step would leave it working on old limits, and showing before it would overwrite
    // them.
    f.lit_editeurs_corps();
    if (f.advmaj && !f.Checkcompta->isChecked())
        f.advmaj->show();
    etape(a);
    f.remplit_tablerow(a);
    f.affiche_corps();
}

} // namespace

void fenetre_ocr::recalcul_corps()
{
    relance_corps(*this, [](analyseur_fenetre& a) { a.recalcul_corps(); });
}

void fenetre_ocr::Timerrecharge_colTimer()
{
    recalcul_corps();
}

void fenetre_ocr::TimermotcleTimer()
{
    // Same path as recalcul_corps, but the analyser works from the keywords just read from the
    // editors.
    relance_corps(*this, [](analyseur_fenetre& a) { a.mots_cles_depuis_editeurs(); });
}

void fenetre_ocr::Timercorps_manuelTimer()
{
    // Without an active row grid there are no typed parts to read, and the limits stay as they
    // are.
    if (!tablerow || !tablerow->active())
        return;
    relance_corps(*this, [this](analyseur_fenetre& a) {
        // The parts as the user typed them in the row grid.
        QHash<int, QString> parties;
        // Parts are matched by the row number stored in the record and not by position in the
        // grid, so the order of the records does not matter. If a number appears twice, the last
        // record wins.
        const int irow = tablerow->fieldIndex(QStringLiteral("row"));
        const int ipartie = tablerow->fieldIndex(QStringLiteral("partie"));
        const int n = tablerow->recordCount();
        for (int r = 0; r < n; ++r)
            parties.insert(tablerow->valueAt(r, irow).toInt(), tablerow->valueAt(r, ipartie).toString());
        // This tablerow is the analyser's own list, not the window's dataset of the same name. A
        // row without a record in the grid keeps the part it had.
        for (ligne_page& l : a.tablerow)
            if (parties.contains(l.row))
                l.partie = parties.value(l.row);
        // The limits are worked out from the parts just copied, so this comes after the loop.
        // relance_corps then shows them in the limit editors.
        a.limites_depuis_parties();
    });
}

void fenetre_ocr::Timerconbochoix2Timer()
{
    // The model is loaded first, because the recalculation that follows cuts the body with it.
    chargons_modele(0, lsiret);
    recalcul_corps();
    Timerrecharge_col->start();
}

void fenetre_ocr::SpeedButton4Click()
{
    // The elements are reloaded before the page is analysed, and the body is recalculated last, on
    // the result of that analysis.
    recharge_elements();
    analyse_page(0);
    recalcul_corps();
}

// Analyses the page again and brings the body forward. In the accounting-only mode the preview and
// settings tabs and the model panel are hidden and cxTabSheet4 is always shown; otherwise repeated
// clicks switch between cxTabSheet3 and cxTabSheet4.
void fenetre_ocr::AdvGlowButton4Click()
{
    // The tests run from left to right: the field is read only once the dataset is known to exist,
    // to be active and to hold a row. A name made of spaces counts as missing.
    if (!UniTablebatch_page || !UniTablebatch_page->active() || UniTablebatch_page->isEmpty() ||
        UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).asString().trimmed().isEmpty()) {
        affiche_message(message_emetteur, true, 0);
        return;
    }
    recharge_page();
    analyse_page(0);
    QWidget* apercu = findChild<QWidget*>(QStringLiteral("tabprevisualisation"));
    QWidget* parametrage = findChild<QWidget*>(QStringLiteral("tabparametrage"));
    const bool comptable = Checkcompta->isChecked();
    for (QWidget* onglet : {apercu, parametrage})
        if (onglet && cxPageControl2) {
            // indexOf gives -1 for a widget that is not a tab of this control, and such a widget
            // is skipped.
            const int i = cxPageControl2->indexOf(onglet);
            if (i >= 0)
                cxPageControl2->setTabVisible(i, !comptable);
        }
    if (Panel15)
        Panel15->setVisible(!comptable);
    if (comptable) {
        if (cxPageControldetail && cxTabSheet4)
            cxPageControldetail->setCurrentWidget(cxTabSheet4);
        return;
    }
    if (cxPageControldetail && cxTabSheet3 && cxTabSheet4) {
        // If cxTabSheet4 is in front the click leaves it; from any other tab it opens cxTabSheet4
        // with the preview on top.
        if (cxPageControldetail->currentWidget() == cxTabSheet4) {
            cxPageControldetail->setCurrentWidget(cxTabSheet3);
        } else {
            cxPageControldetail->setCurrentWidget(cxTabSheet4);
            if (apercu && cxPageControl2)
                cxPageControl2->setCurrentWidget(apercu);
        }
    }
}

void fenetre_ocr::Checkcompta_change()
{
    // Done for both states of the box, before the test that stops the rest.
    affiche_onglets();
    // Nothing is analysed while a treatment, an analysis or other work is under way, as the page
    // data would change beneath it.
    if (Checkcompta->isChecked() || en_traitement || en_analyse || travail_en_cours())
        return;
    // Out of the accounting-only mode the body of the page shown is cut into
    // lines at once (shown, not written).
    if (UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty() &&
        UniTablebatch_page->state() == DatasetState::Browse) {
        recharge_elements();
        analyse_page(0);
    }
}

// ---------------------------------------------------------------------------
// Column editor

bool fenetre_ocr::mise_a_jour_modele(const QString& identifiant)
{
    analyseur_fenetre& a = analyseur_pret();
    lit_editeurs_corps();
    // The button is hidden only if the save succeeds, so after a failure the user can still try
    // again.
    const bool ok = a.mise_a_jour_modele(identifiant);
    if (ok && advmaj)
        advmaj->hide();
    return ok;
}

void fenetre_ocr::advmajClick()
{
    if (!UniTablebatch_page || !UniTablebatch_page->active() || UniTablebatch_page->isEmpty() ||
        UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).asString().trimmed().isEmpty()) {
        affiche_message(message_emetteur, true, 0);
        return;
    }
    // The name decides whether saving is allowed, but the model is stored under the supplier's
    // reference.
    mise_a_jour_modele(UniTablebatch_page->fieldByName(QStringLiteral("REF_fournisseur")).asString());
}

void fenetre_ocr::grid1ClickCell(int colonne)
{
    analyseur_fenetre& a = analyseur_pret();
    // An empty text means the change is allowed; otherwise it is the message to show, and no menu
    // opens.
    const QString refus = a.controle_emetteur();
    if (!refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    // popup returns at once, so the clicked column is left in the analyser for
    // gere_separation_col, which runs later when an entry is chosen. The option goes back to 0 in
    // the meantime.
    a.la_colonne_de_parametrage = colonne;
    a.optionmenuparam = 0;
    xxmouse = QCursor::pos().x();
    PopupMenuparam->popup(QCursor::pos());
}

// Carries out the chosen command on the column kept by grid1ClickCell. The analyser's answer tells
// whether a name must now be picked, in which case PopupMenu2 opens once the new columns are
// shown.
void fenetre_ocr::gere_separation_col(int option)
{
    analyseur_fenetre& a = analyseur_pret();
    lit_editeurs_corps();
    a.optionmenuparam = option;
    const bool menu = a.gere_separation_col();
    remplit_tablerow(a);
    affiche_corps();
    if (menu)
        PopupMenu2->popup(QCursor::pos());
    // popup does not block, so this timer starts even while the name menu is still open.
    Timerrecharge_col->start();
}

void fenetre_ocr::grid2FixedCellClick(int colonne)
{
    analyseur_fenetre& a = analyseur_pret();
    const QString refus = a.controle_emetteur();
    if (!refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    // Headings beyond the defined columns open no menu: with three columns, a click on 3 is
    // accepted and a click on 4 is ignored.
    if (a.tablecol.isEmpty() || colonne > a.tablecol.size())
        return;
    // Preview columns count from 1 and the vector from 0, so heading 3 selects index 2. Heading 0
    // falls back on the first column.
    a.tablecol_courant = colonne <= 0 ? 0 : colonne - 1;
    xxmouse = QCursor::pos().x();
    PopupMenu2->popup(QCursor::pos());
}

// ---------------------------------------------------------------------------
// Body export

void fenetre_ocr::exportcorpsClick()
{
    // Exports the whole batch selected in UniTablebatch, not just the page shown.
    if (!UniTablebatch || !UniTablebatch->active() || UniTablebatch->isEmpty())
        return;
    const int id = UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (grillepage)
        grillepage->setUpdatesEnabled(false);
    // The pages of the batch and their stored lines, read with bound
    // statements on the columns the file takes.
    QVector<ligne_export_corps> lignes;
    int derniere_page = 0;
    QString erreur;
    {
        // The false keeps Qt from opening a closed connection by itself; the statements then fail
        // and the error is reported below. The enclosing block releases the queries before a
        // message or the file dialog appears.
        QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
        QSqlQuery p(db);
        // The rows are read once from first to last, so the driver need not keep them for going
        // back.
        p.setForwardOnly(true);
        // The pages are all read into memory first, so the statement for the lines does not run in
        // the middle of reading them.
        QVector<ligne_export_corps> pages;
        if (p.prepare(QStringLiteral("SELECT Page_BATCH, REF_fournisseur, REF_document, Date_document FROM "
                                     "Batch_numerisation_page WHERE ID_BATCH = ? ORDER BY Page_BATCH"))) {
            p.addBindValue(id);
            if (p.exec())
                while (p.next()) {
                    ligne_export_corps e;
                    e.ID_BATCH = id;
                    e.ID_Page = p.value(0).toInt();
                    e.REF_FOURNISSEUR = p.value(1).toString();
                    e.REF_PIECE = p.value(2).toString();
                    e.DATE_PIECE = p.value(3).toDate();
                    pages << e;
                }
        }
        // One test covers a failed preparation, a failed execution and a read that broke off.
        if (p.lastError().isValid())
            erreur = p.lastError().text();
        QSqlQuery l(db);
        l.setForwardOnly(true);
        const bool prete = l.prepare(QStringLiteral(
            "SELECT REF, LIBELLE, QTE, PUNET, MONTANT, CODE_TVA, TAUX_TVA FROM Batch_numerisation_page_detail "
            "WHERE ID_BATCH = ? AND ID_Page = ? ORDER BY ID_ligne"));
        // A null stays an empty optional and does not become 0, so the export can tell a missing
        // amount from a zero.
        auto nombre = [](const QVariant& v) { return v.isNull() ? std::optional<double>() : v.toDouble(); };
        // A statement that cannot be prepared is a failed read, never a
        // batch without lines.
        if (!prete && erreur.isEmpty())
            erreur = l.lastError().isValid() ? l.lastError().text() : QStringLiteral("requête refusée");
        for (const ligne_export_corps& page : std::as_const(pages)) {
            // Noted before anything else, so a page without lines still counts: with pages 1 to 3
            // and lines on page 1 alone, the file name is built with 3.
            derniere_page = page.ID_Page;
            if (!erreur.isEmpty())
                break;
            // The statement is prepared once and run for each page; after each run the bound
            // values start again from the first placeholder.
            l.addBindValue(id);
            l.addBindValue(page.ID_Page);
            if (!l.exec()) {
                erreur = l.lastError().text();
                break;
            }
            int position = 0;
            while (l.next()) {
                // Starts as a copy of the page entry, so each line carries the batch, page,
                // supplier and document data.
                ligne_export_corps e = page;
                // Lines are numbered from 1 within each page. The stored ID_ligne only sets the
                // order: 4, 9 and 12 are exported as 1, 2 and 3.
                e.ID_ligne = ++position;
                e.REF = l.value(0).toString();
                e.LIBELLE = l.value(1).toString();
                e.QTE = nombre(l.value(2));
                e.PUNET = nombre(l.value(3));
                e.MONTANT = nombre(l.value(4));
                e.CODE_TVA = l.value(5).toString();
                e.TAUX_TVA = nombre(l.value(6));
                lignes << e;
            }
            // next() returns false both at the end and on a failure. Without this test, a page cut
            // short would pass for a complete one.
            if (l.lastError().isValid()) {
                erreur = l.lastError().text();
                break;
            }
        }
    }
    if (grillepage)
        grillepage->setUpdatesEnabled(true);
    // The wait cursor is removed before the messages and the dialog, which need the normal one.
    QApplication::restoreOverrideCursor();

    // Runs on every way out from here on, cancelled dialog and errors included, and puts the page
    // dataset back on its first row.
    auto retour = qScopeGuard([this] {
        if (UniTablebatch_page && UniTablebatch_page->active())
            UniTablebatch_page->first();
    });
    // An error drops the whole export, even if earlier pages were read, so a partial file is never
    // written.
    if (!erreur.isEmpty()) {
        const QString m = QStringLiteral("Lecture des corps de facture impossible : ") + erreur;
        if (DataModule1)
            DataModule1->ecriteverreur(m);
        affiche_message(m, true, 0);
        return;
    }
    if (lignes.isEmpty()) {
        affiche_message(QStringLiteral("Pas de corps de facture à exporter"), false, 0);
        return;
    }
    // The suggested name depends on the batch and its last page; the user may change it in the
    // dialog.
    const QString nom = nom_export_corps(id, derniere_page);
    QFileDialog dlg(this, QStringLiteral("Export corps factures"), xinitialdir, QStringLiteral("CSV (*.CSV)"));
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.selectFile(nom);
    // The list is tested as well as the answer, because constFirst needs at least one entry.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString chemin = dlg.selectedFiles().constFirst();
    // An empty text means the path is accepted. The test comes before the write, so a refused path
    // is left untouched.
    if (const QString refus = refus_fichier_programme(chemin); !refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    // The CSV is built in full before writing, and a failed write is reported with the path and
    // the reason returned.
    const issue_ecriture r = ecrit_fichier_sur(chemin, csv_export_corps(lignes));
    if (!r.ecrit) {
        affiche_message(QStringLiteral("Ecriture impossible du fichier ") + QDir::toNativeSeparators(chemin) +
                            QStringLiteral(" : ") + r.erreur,
                        true, 0);
        return;
    }
}
