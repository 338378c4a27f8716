/*
 * Shows the supplier and customer cards in a filtered list and lets the user edit the current one.
 * The card table holds the state: the list reads it through a sorting and filtering proxy, and the
 * editors are tied to its fields by liens_. A row chosen in the list moves the table through
 * va_a_ligne, and a move of the table comes back through suit_table, with synchro_ breaking the
 * loop. Typing reaches the fields through saisit or valide_compte, while relecture_ keeps relit
 * from overwriting the text. Saving goes through enregistre, which checks pending accounts before
 * posting, and the table's beforePost handler has the last word.
 */
#include "Ucadrefournisseurs.h"
#include "ui_Ucadrefournisseurs.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools_identifiants.h"
#include "dataset.h"
#include "gridmodel.h"
#include "uOKcherche_cpte.h"
#include "validateurs.h"

// While this hook is null the import button stays hidden. The hook returns true when the cards
// must be read again.
TCadrefournisseurs::hook_import TCadrefournisseurs::importparametres = nullptr;

namespace {

const QString k_id = QStringLiteral("Identification");
const QString k_nom = QStringLiteral("Raison_sociale");
const QString k_cptegestion = QStringLiteral("cptegestion");
constexpr int largeur_cptegestion = 30;
constexpr int colonne_nom = 0;     // columns of the list
constexpr int colonne_comptes = 1;

// A threshold amount: digits, one decimal comma or point, a leading minus.
class validateur_montant : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Half-typed text must pass, so an empty text, "-" and "12," are accepted. "1 234,5"
        // passes too, but a second separator or a letter is refused as it is typed.
        static const QRegularExpression forme(QStringLiteral("^-?[0-9 ]*([.,][0-9]*)?$"));
        return forme.match(input).hasMatch() ? Acceptable : Invalid;
    }
};

// Turns "1 234,50" into 1234.5 by removing the spaces and changing the comma to a point. A text
// with no number in it, such as "-" or "", gives an invalid QVariant, which saisit takes as an
// order to clear the field.
QVariant lit_montant(const QString& texte)
{
    QString t = texte;
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("."))
        return QVariant();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

// The reverse of lit_montant, with two decimals and no grouping: 1234.5 gives "1234,50".
QString ecrit_montant(double v)
{
    QString t = QString::number(v, 'f', 2);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// The ellipsis shown at the right end of an account editor.
QIcon icone_points()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setPen(Qt::black);
    peintre.setBrush(Qt::black);
    for (int x : {3, 7, 11})
        peintre.drawEllipse(QPointF(x + 0.5, 11.5), 1.2, 1.2);
    return QIcon(p);
}

// These three lists drive lie_editeurs: a column gets its checks from the list it stands in. An
// editor is found by its column name, so a name here must match both the table's column and the
// form's editor.
const char* const colonnes_comptes[] = {"NUM_TIERS", "NUM_ACC1", "NUM_ACC2", "NUM_ACC3",
                                        "ACC1_immo", "ACC1_immo2", "ACC1_immo3"};
const char* const colonnes_seuils[] = {"ACC1_seuil_immo", "ACC1_seuil_immo2", "ACC1_seuil_immo3"};
const char* const colonnes_zones[] = {
    "Num_fact_x", "Num_fact_w", "Num_fact_y", "Num_fact_yb", "Date_x", "date_w", "date_y", "Date_yb",
    "HT_x",       "HT_w",       "HT_y",       "HT_yb",       "TVA_x",  "TVA_w",  "TVA_y",  "TVA_yb",
    "TTC_x",      "TTC_w",      "TTC_y",      "TTC_yb",      "ACC1_x", "ACC1_w", "ACC1_y", "ACC1_yb",
    "ACC2_x",     "ACC2_w",     "ACC2_y",     "ACC2_yb",     "ACC3_x", "ACC3_w", "ACC3_y", "ACC3_yb"};

} // namespace

TCadrefournisseurs::TCadrefournisseurs(QWidget* parent, const QString& connexion)
    : QFrame(parent), ui(new Ui::TCadrefournisseurs)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Cadrefournisseurs1"));
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    grillefournisseur = ui->grillefournisseur;
    pied_grille = ui->pied_grille;
    DBNavigator1 = ui->DBNavigator1;
    nav_premier = ui->nav_premier;
    nav_page_precedente = ui->nav_page_precedente;
    nav_precedent = ui->nav_precedent;
    nav_suivant = ui->nav_suivant;
    nav_page_suivante = ui->nav_page_suivante;
    nav_dernier = ui->nav_dernier;
    nav_inserer = ui->nav_inserer;
    nav_supprimer = ui->nav_supprimer;
    nav_modifier = ui->nav_modifier;
    nav_enregistrer = ui->nav_enregistrer;
    nav_annuler = ui->nav_annuler;
    nav_rafraichir = ui->nav_rafraichir;
    SpeedButton1 = ui->SpeedButton1;
    SpeedButton2 = ui->SpeedButton2;
    PageControl1 = ui->PageControl1;
    TabSheet1 = ui->TabSheet1;
    TabSheet2 = ui->TabSheet2;
    TabSheet3 = ui->TabSheet3;
    grillecol = ui->grillecol;

    ui->Label_notes1->setText(texte_affiche(
        QStringLiteral("Clés d'identifications requises pour les fournisseurs sans SIREN ou RCS ")));
    ui->Label_notes2->setText(texte_affiche(
        QStringLiteral("\r\nPour les factures de VTE toujours associer le compte HT correspondant dans l'ordre au "
                       "n° de compte de TVA du dossier paramétré dans le menu IDENTIFICATION SOCIETE.")));
    ui->Label_alternatifs->setText(texte_affiche(QStringLiteral(
        "Cptes alternatifs pour le H.T n°1 \r\net Seuil de déclenchement des cptes alternatifs")));

    // The models, the editors' links and the buttons below all use the tables, so these are
    // created first. An empty connection name means the dossier's own connection.
    cree_datasets(connexion.isEmpty() ? TDataModule1::UNconnection_dossier : connexion);

    // The list: names and accounts, sorted by name, filtered by the two
    // filter editors. The proxy's signals are connected before the view's, so
    // that a current row the view changes while rows go away is not taken for
    // the user's choice.
    DataSourcefournisseur = new DatasetModel(UniTablefournisseur, this);
    DataSourcefournisseur->setColumns({k_nom, k_cptegestion});
    // The list only chooses a card. Changes go through the editors, which carry the account
    // checks.
    DataSourcefournisseur->setReadOnly(true);
    filtre_ = new QSortFilterProxyModel(this);
    filtre_->setSourceModel(DataSourcefournisseur);
    filtre_->setFilterCaseSensitivity(Qt::CaseSensitive);
    filtre_->setSortCaseSensitivity(Qt::CaseSensitive);
    filtre_->setDynamicSortFilter(true);
    // These two bracket the proxy's changes. In between, the view may move its current row by
    // itself, and synchro_ makes the selection handler ignore that. Afterwards the count is
    // refreshed and the list is put back on the table's card.
    auto debut = [this] { synchro_ = true; };
    auto fin = [this] {
        synchro_ = false;
        maj_pied();
        suit_table();
    };
    connect(filtre_, &QAbstractItemModel::rowsAboutToBeRemoved, this, debut);
    connect(filtre_, &QAbstractItemModel::rowsRemoved, this, fin);
    connect(filtre_, &QAbstractItemModel::rowsAboutToBeInserted, this, debut);
    connect(filtre_, &QAbstractItemModel::rowsInserted, this, fin);
    connect(filtre_, &QAbstractItemModel::layoutAboutToBeChanged, this, debut);
    connect(filtre_, &QAbstractItemModel::layoutChanged, this, fin);
    connect(filtre_, &QAbstractItemModel::modelAboutToBeReset, this, debut);
    connect(filtre_, &QAbstractItemModel::modelReset, this, fin);
    connect(filtre_, &QAbstractItemModel::rowsAboutToBeMoved, this, debut);
    connect(filtre_, &QAbstractItemModel::rowsMoved, this, fin);
    grillefournisseur->setModel(filtre_);
    // The view clears its current row on a reset after the handlers above:
    // it is given back the table's row once it is done.
    connect(filtre_, &QAbstractItemModel::modelReset, this, &TCadrefournisseurs::suit_table);
    filtre_->sort(colonne_nom, Qt::AscendingOrder);
    grillefournisseur->horizontalHeader()->setSectionResizeMode(colonne_nom, QHeaderView::Stretch);
    grillefournisseur->horizontalHeader()->setSectionResizeMode(colonne_comptes, QHeaderView::ResizeToContents);
    connect(grillefournisseur->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                // An invalid index comes when the current row is cleared, which is no choice of a
                // card, so the table stays where it is.
                if (synchro_ || !cur.isValid())
                    return;
                va_a_ligne(cur.row());
            });
    connect(UniTablefournisseur, &Dataset::afterScroll, this, &TCadrefournisseurs::suit_table);
    connect(DataSourcefournisseur, &DatasetModel::postFailed, this, &TCadrefournisseurs::signale);
    connect(grillefournisseur, &QAbstractItemView::doubleClicked, this, [this] { emit grilleValidee(); });
    grillefournisseur->installEventFilter(this);

    DataSourcecol = new DatasetModel(UniTablecol, this);
    DataSourcecol->setColumns({QStringLiteral("Debut_col"), QStringLiteral("Largeur_col"), QStringLiteral("Nom_col"),
                               QStringLiteral("Type_col")});
    DataSourcecol->setReadOnly(true);
    grillecol->setModel(DataSourcecol);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TCadrefournisseurs::PageControl1Change);

    // Filters: each key restarts its 20 ms timer.
    Edit1->setValidator(new validateur_majuscules(Edit1));
    Edit2->setValidator(new validateur_majuscules(Edit2));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(20);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    Timer2->setInterval(20);
    connect(Timer1, &QTimer::timeout, this, &TCadrefournisseurs::je_filtre_les_fournisseurs);
    connect(Timer2, &QTimer::timeout, this, &TCadrefournisseurs::je_filtre_les_fournisseurs_sur_les_cptes);
    // textEdited fires only for the user's typing. The setText calls in the filter methods
    // therefore do not start the timers again. qOverload picks the start() without argument, which
    // keeps the 20 ms interval.
    connect(Edit1, &QLineEdit::textEdited, Timer1, qOverload<>(&QTimer::start));
    connect(Edit2, &QLineEdit::textEdited, Timer2, qOverload<>(&QTimer::start));

    // Needs the tables already created, since it ends by reading the current card into the
    // editors.
    lie_editeurs();

    // The navigator works in the order of the list.
    connect(nav_premier, &QToolButton::clicked, this, [this] { nav_deplace(0); });
    connect(nav_dernier, &QToolButton::clicked, this, [this] { nav_deplace(filtre_->rowCount() - 1); });
    // Gives -1 when the list has no current row. "Next" then goes to row 0, and "previous" asks
    // for -2, which nav_deplace brings back to 0.
    auto ligne_courante = [this] {
        const QModelIndex i = grillefournisseur->currentIndex();
        return i.isValid() ? i.row() : -1;
    };
    // Counts the whole rows that fit in the view: 300 pixels with rows of 24 make a page of 12.
    // The lower bound of 1 avoids a division by zero and keeps the page buttons moving in a very
    // small view.
    auto page = [this] {
        const int hauteur = std::max(1, grillefournisseur->verticalHeader()->defaultSectionSize());
        return std::max(1, grillefournisseur->viewport()->height() / hauteur);
    };
    connect(nav_precedent, &QToolButton::clicked, this, [this, ligne_courante] { nav_deplace(ligne_courante() - 1); });
    connect(nav_suivant, &QToolButton::clicked, this, [this, ligne_courante] { nav_deplace(ligne_courante() + 1); });
    connect(nav_page_precedente, &QToolButton::clicked, this,
            [this, ligne_courante, page] { nav_deplace(ligne_courante() - page()); });
    connect(nav_page_suivante, &QToolButton::clicked, this,
            [this, ligne_courante, page] { nav_deplace(ligne_courante() + page()); });
    connect(nav_inserer, &QToolButton::clicked, this, [this] {
        if (!UniTablefournisseur->active())
            return;
        if (!UniTablefournisseur->insert()) {
            signale(UniTablefournisseur->lastError());
            return;
        }
        // The identifier is required before the card can be saved, so typing starts there.
        if (QLineEdit* e = editeur(k_id))
            e->setFocus();
    });
    connect(nav_supprimer, &QToolButton::clicked, this, &TCadrefournisseurs::supprime);
    connect(nav_modifier, &QToolButton::clicked, this, [this] {
        if (UniTablefournisseur->active() && !UniTablefournisseur->edit())
            signale(UniTablefournisseur->lastError());
    });
    connect(nav_enregistrer, &QToolButton::clicked, this, [this] { enregistre(); });
    connect(nav_annuler, &QToolButton::clicked, this, [this] {
        if (UniTablefournisseur->active())
            UniTablefournisseur->cancel();
        // Once the card is out of editing, this reread also replaces an account that was typed but
        // not yet checked, which relit leaves alone during an edit.
        relit();
    });
    connect(nav_rafraichir, &QToolButton::clicked, this, [this] {
        if (UniTablefournisseur->active() && !UniTablefournisseur->refresh())
            signale(UniTablefournisseur->lastError());
    });
    connect(SpeedButton1, &QToolButton::clicked, this, &TCadrefournisseurs::SpeedButton1Click);
    SpeedButton1->setVisible(importparametres != nullptr);
    etat_change();
    maj_pied();
}

TCadrefournisseurs::~TCadrefournisseurs()
{
    // The views and models go first, then the detail before its master.
    grillefournisseur->setModel(nullptr);
    grillecol->setModel(nullptr);
    delete filtre_;
    delete DataSourcefournisseur;
    delete DataSourcecol;
    for (Dataset* ds : {static_cast<Dataset*>(UniTablecol), static_cast<Dataset*>(UniTablefournisseur)}) {
        if (ds) {
            // Deleting an open table may still send signals. They are cut first, so that
            // etat_change and relit do not run on a frame whose models are already gone.
            QObject::disconnect(ds, nullptr, this, nullptr);
            delete ds;
        }
    }
    delete ui;
}

void TCadrefournisseurs::cree_datasets(const QString& cnx)
{
    UniTablefournisseur = new Table(this);
    UniTablefournisseur->setObjectName(QStringLiteral("UniTablefournisseur"));
    UniTablefournisseur->setConnectionName(cnx);
    UniTablefournisseur->setTableName(QStringLiteral("parametres_fournisseurs"));
    UniTablefournisseur->setOrderBy(k_nom);
    // This column is not stored in the database. It is filled by the onCalcFields handler below,
    // and the list displays and filters it like an ordinary one.
    UniTablefournisseur->addCalculatedField(k_cptegestion, QMetaType::QString);
    UniTablefournisseur->onCalcFields = [this](Dataset& ds) { UniTablefournisseurCalcFields(ds); };
    UniTablefournisseur->beforePost = [this](Dataset& ds) { UniTablefournisseurBeforePost(ds); };
    connect(UniTablefournisseur, &Dataset::stateChanged, this, &TCadrefournisseurs::etat_change);
    // Any of these signals may mean that the fields differ from what the editors show, so they all
    // lead to the same reread. relit copes with being called several times for one change.
    for (auto signal : {&Dataset::afterScroll, &Dataset::dataChanged, &Dataset::recordChanged, &Dataset::stateChanged})
        connect(UniTablefournisseur, signal, this, &TCadrefournisseurs::relit);

    UniTablecol = new Table(this);
    UniTablecol->setObjectName(QStringLiteral("UniTablecol"));
    UniTablecol->setConnectionName(cnx);
    UniTablecol->setTableName(QStringLiteral("parametres_colonnes"));
    // Ties the column rows to the current card: only those whose ID_fournisseur equals its
    // Identification are shown.
    UniTablecol->setMasterSource(UniTablefournisseur, {k_id}, {QStringLiteral("ID_fournisseur")});
    UniTablecol->setReadOnly(true);

    auto requete = [this, &cnx](const char* nom, const QString& sql) {
        auto* q = new Query(this);
        q->setObjectName(QString::fromLatin1(nom));
        q->setConnectionName(cnx);
        q->setSql(sql);
        return q;
    };
    UniQueryLOOKID = requete("UniQueryLOOKID", QStringLiteral("select Identification,Raison_sociale from "
                                                              "parametres_fournisseurs where "
                                                              "Identification=:Identification"));
    UniQuerylooklib = requete("UniQuerylooklib", QStringLiteral("select Identification,Raison_sociale from "
                                                                "parametres_fournisseurs where "
                                                                "Raison_sociale=:Raison_sociale"));
    UniQuerydeletecol = requete("UniQuerydeletecol",
                                QStringLiteral("delete from parametres_colonnes where ID_fournisseur=:ID_fournisseur"));
    UniQueryaddcol = requete("UniQueryaddcol",
                             QStringLiteral("insert into parametres_colonnes (ID_fournisseur, Debut_col, Nom_col, "
                                            "Type_col) values (:ID_fournisseur, :Debut_col, :Nom_col, :Type_col)"));
    UniQuerycol = requete("UniQuerycol",
                          QStringLiteral("select ID_fournisseur, Debut_col, Largeur_col, Nom_col, Type_col, Col_out, "
                                         "Option1 from parametres_colonnes where ID_fournisseur=:ID_fournisseur"));
}

void TCadrefournisseurs::lie_editeurs()
{
    auto ajoute = [this](const QString& champ, lien::Genre genre) {
        // The form names its editors "DB" plus the column, such as "DBNUM_ACC1". A column without
        // an editor gets no link, so editeur returns null for it later.
        auto* e = findChild<QLineEdit*>(QStringLiteral("DB") + champ);
        if (!e)
            return;
        liens_.append(lien{e, champ, genre});
        e->installEventFilter(this);
        // The handlers capture this copy. A reference into liens_ could dangle when the next
        // append makes the list reallocate, and the account handlers look their link up again for
        // the same reason.
        const lien l = liens_.last();
        switch (genre) {
        case lien::Compte:
            // A typed account is checked when the editor is left; typing
            // only starts the editing of the card.
            connect(e, &QLineEdit::textEdited, this, [this, e] {
                const lien* p = lien_de(e);
                if (!p)
                    return;
                relecture_ = true;  // the typed text stays while the card goes into edit
                prepare_edition();
                relecture_ = false;
            });
            // This signal also comes when the editor loses the focus without a change.
            // valide_compte returns at once unless the text was modified.
            connect(e, &QLineEdit::editingFinished, this, [this, e] {
                if (const lien* p = lien_de(e))
                    valide_compte(*p);
            });
            break;
        case lien::Entier:
            // Takes an optional minus and at most five digits. An empty text or a lone "-" can be
            // typed, and saisit stores it as null.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,5}")), e));
            connect(e, &QLineEdit::textEdited, this, [this, l] { saisit(l); });
            break;
        case lien::Reel:
            e->setValidator(new validateur_montant(e));
            connect(e, &QLineEdit::textEdited, this, [this, l] { saisit(l); });
            break;
        case lien::Texte:
            connect(e, &QLineEdit::textEdited, this, [this, l] { saisit(l); });
            break;
        }
    };
    ajoute(k_id, lien::Texte);
    ajoute(k_nom, lien::Texte);
    ajoute(QStringLiteral("ACCELERATEUR"), lien::Texte);
    ajoute(QStringLiteral("CLE_PUBLIC"), lien::Texte);
    ajoute(QStringLiteral("CL3"), lien::Texte);
    ajoute(QStringLiteral("CLE_PRIVE"), lien::Texte);
    for (const char* c : colonnes_comptes)
        ajoute(QString::fromLatin1(c), lien::Compte);
    for (const char* c : colonnes_seuils)
        ajoute(QString::fromLatin1(c), lien::Reel);
    for (const char* c : colonnes_zones)
        ajoute(QString::fromLatin1(c), lien::Entier);
    for (const QString& c : {k_id, k_nom, QStringLiteral("CL3")})
        if (QLineEdit* e = editeur(c))
            e->setValidator(new validateur_majuscules(e));
    const QIcon points = icone_points();
    for (const char* c : colonnes_comptes) {
        const QString champ = QString::fromLatin1(c);
        QLineEdit* e = editeur(champ);
        if (!e)
            continue;
        QAction* a = e->addAction(points, QLineEdit::TrailingPosition);
        a->setObjectName(QStringLiteral("recherche_") + champ);
        a->setToolTip(QStringLiteral("Recherche cpte"));
        // Keeps the action under its column name, so that bouton_recherche can find it. Only
        // account columns are entered here.
        boutons_.insert(champ, a);
        connect(a, &QAction::triggered, this, [this, champ] { recherche_compte_de(champ); });
    }
    relit();
}

// Case is ignored because the column names mix it, as in "Date_x" and "date_w". Callers must
// expect null for a column without a linked editor.
QLineEdit* TCadrefournisseurs::editeur(const QString& colonne) const
{
    for (const lien& l : liens_)
        if (l.champ.compare(colonne, Qt::CaseInsensitive) == 0)
            return l.editeur;
    return nullptr;
}

QAction* TCadrefournisseurs::bouton_recherche(const QString& colonne) const
{
    return boutons_.value(colonne);
}

// The pointer leads into liens_, so it holds only while that list does not change. The list is
// filled during construction by lie_editeurs. Null means that the object is not one of the linked
// editors.
const TCadrefournisseurs::lien* TCadrefournisseurs::lien_de(QObject* editeur) const
{
    for (const lien& l : liens_)
        if (l.editeur == editeur)
            return &l;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Editors and fields

void TCadrefournisseurs::affiche(const lien& l)
{
    // The text stays empty when the table is closed, when it has no card and none is being
    // inserted, or when the field is null. The editor is then blanked instead of keeping the
    // previous card's value.
    QString texte;
    if (UniTablefournisseur->active() &&
        (!UniTablefournisseur->isEmpty() || UniTablefournisseur->state() == DatasetState::Insert)) {
        Field f = UniTablefournisseur->fieldByName(l.champ);
        if (f.isValid() && !f.isNull()) {
            switch (l.genre) {
            case lien::Entier:
                texte = QString::number(f.asInteger());
                break;
            case lien::Reel:
                texte = ecrit_montant(f.asFloat());
                break;
            default:
                texte = f.asString();
                break;
            }
        }
    }
    // Setting an equal text would still move the cursor to the end, so it is avoided.
    if (l.editeur->text() != texte)
        l.editeur->setText(texte);
    // An unmodified editor means that its text comes from the field. relit, valide_compte and
    // valide_comptes_en_cours rely on this mark to recognise an account still to be checked.
    l.editeur->setModified(false);
}

// Runs on the table's signals, including those caused by the editors' own writes. relecture_ is
// set around those writes, so that a keystroke does not rewrite the text under the user's cursor.
void TCadrefournisseurs::relit()
{
    // While code walks the table with its controls disabled the editors wait
    // for the end of the walk (enableControls rereads everything).
    if (relecture_ || UniTablefournisseur->controlsDisabled())
        return;
    const DatasetState etat = UniTablefournisseur->state();
    const bool en_edition = etat == DatasetState::Edit || etat == DatasetState::Insert;
    for (const lien& l : liens_) {
        // An account being typed keeps its text while the card is edited.
        if (en_edition && l.genre == lien::Compte && l.editeur->isModified())
            continue;
        affiche(l);
    }
}

// Makes the current card writable, and must succeed before a field is set. True means the card is
// in edit or insert state, whether it was already or has just been put there. A refusal by the
// table is shown here, so callers need not report it again.
bool TCadrefournisseurs::prepare_edition()
{
    Table* t = UniTablefournisseur;
    if (!t->active())
        return false;
    switch (t->state()) {
    case DatasetState::Edit:
    case DatasetState::Insert:
        return true;
    case DatasetState::Browse:
        // An empty table has no card to edit, so the first character typed starts a new one.
        if (t->isEmpty() ? t->append() : t->edit())
            return true;
        signale(t->lastError());
        return false;
    case DatasetState::Inactive:
        break;
    }
    return false;
}

void TCadrefournisseurs::saisit(const lien& l)
{
    if (relecture_)
        return;
    // Stays invalid when the text holds no value, and the field is then cleared to null. An
    // emptied text field is thus stored as null and not as an empty string.
    QVariant valeur;
    const QString texte = l.editeur->text();
    switch (l.genre) {
    case lien::Entier: {
        bool ok = false;
        const int v = texte.trimmed().toInt(&ok);
        if (ok)
            valeur = v;
        break;
    }
    case lien::Reel:
        valeur = lit_montant(texte);
        break;
    default:
        if (!texte.isEmpty())
            valeur = texte;
        break;
    }
    relecture_ = true;  // the editor being typed in keeps its text and cursor
    if (prepare_edition()) {
        Field f = UniTablefournisseur->fieldByName(l.champ);
        if (valeur.isValid())
            f.set(valeur);
        else
            f.clear();
    }
    relecture_ = false;
    l.editeur->setModified(false);
}

// Checks a typed account and writes it to the field. True means that nothing stands in the way of
// saving, which includes an editor without changes. False means that the account was refused or
// that the card could not be put in edit.
bool TCadrefournisseurs::valide_compte(const lien& l)
{
    if (recherche_en_cours_ || !l.editeur->isModified())
        return true;
    if (!UniTablefournisseur->active()) {
        affiche(l);
        return true;
    }
    const QString texte = l.editeur->text();
    QString compte = texte.trimmed().toUpper();
    // The check's own messages take the focus: this editor's later
    // focus-out must not check the text again.
    l.editeur->setModified(false);
    // The messages below take the focus away, which fires editingFinished again. This flag turns
    // such a nested call into an immediate return, and also blocks the account search.
    recherche_en_cours_ = true;
    bool refuse = false;
    QString erreur;
    // controle_compte returns the account to store and throws erreur_compte to refuse it. Without
    // the data module the text is kept trimmed and in capitals, with no check.
    if (DataModule1) {
        try {
            compte = DataModule1->controle_compte(texte);
        } catch (const TDataModule1::erreur_compte& e) {
            refuse = true;
            erreur = QString::fromUtf8(e.what());
        }
    }
    if (refuse) {
        affiche(l);  // the field keeps its value
        signale(erreur);
        // Released after the message box has closed but before the focus returns, so that the user
        // can type and have the next text checked.
        recherche_en_cours_ = false;
        l.editeur->setFocus();
        return false;
    }
    // The change to edit state sends signals that would reread the editors. They are held back
    // until the card is ready.
    relecture_ = true;
    const bool pret = prepare_edition();
    relecture_ = false;
    if (pret) {
        Field f = UniTablefournisseur->fieldByName(l.champ);
        if (compte.isEmpty())
            f.clear();
        else
            f.set(compte);
    }
    recherche_en_cours_ = false;
    // Shows the stored value, which can differ from the typed one: " 401a " becomes "401A" when
    // there is no data module to check it.
    affiche(l);
    return pret;
}

// A shortcut can ask for a save while the cursor is still in an account editor, before
// editingFinished has fired. This catches such texts. It stops at the first refused account, whose
// message has been shown and whose editor has the focus.
bool TCadrefournisseurs::valide_comptes_en_cours()
{
    for (const lien& l : liens_)
        if (l.genre == lien::Compte && l.editeur->isModified() && !valide_compte(l))
            return false;
    return true;
}

void TCadrefournisseurs::recherche_compte_de(const QString& colonne)
{
    const lien* l = nullptr;
    for (const lien& x : liens_)
        if (x.genre == lien::Compte && x.champ == colonne)
            l = &x;
    if (!l || recherche_en_cours_ || !UniTablefournisseur->active())
        return;
    const QString texte = l->editeur->text();
    // The search window takes the focus from the editor. With this flag up, the half-typed text is
    // not checked as an account meanwhile.
    recherche_en_cours_ = true;
    relecture_ = true;
    const bool pret = prepare_edition();
    relecture_ = false;
    // The search window is not opened for a card that cannot be changed. The flag must be released
    // here too, or later checks and searches would be skipped.
    if (!pret) {
        recherche_en_cours_ = false;
        return;
    }
    // The text typed so far is handed to the search. The leading "::" selects the free function,
    // not a member of this class.
    const QString resultat = ::recherche_compte(this, texte);
    Field f = UniTablefournisseur->fieldByName(l->champ);
    // An empty result empties the field; it does not keep the earlier account.
    if (resultat.isEmpty())
        f.clear();
    else
        f.set(resultat);
    recherche_en_cours_ = false;
    affiche(*l);
    // The prefix fits ACC1_immo, ACC1_immo2 and ACC1_immo3, but not the ACC1_seuil_immo columns.
    // After one of these accounts the focus goes to NUM_ACC1, otherwise it returns to the editor
    // searched from.
    const bool alternatif = l->champ.startsWith(QLatin1String("ACC1_immo"));
    if (QLineEdit* suivant = alternatif ? editeur(QStringLiteral("NUM_ACC1")) : l->editeur)
        suivant->setFocus();
}

bool TCadrefournisseurs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == grillefournisseur) {
            // Enter with Ctrl is let through here and in the editors below, so that it can still
            // reach a shortcut of the window, such as the picker's OK.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
                emit grilleValidee();
                return true;
            }
        } else if (const lien* l = lien_de(watched)) {
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                !(k->modifiers() & Qt::ControlModifier)) {
                // Enter moves to the next field, as Tab does.
                focusNextChild();
                // The key stops here. Moving the focus is what ends the input, and an account is
                // checked at that moment through editingFinished.
                return true;
            }
            // "/" and ":" open the account search from the keyboard and do not enter the text.
            if (l->genre == lien::Compte &&
                (k->text() == QLatin1String("/") || k->text() == QLatin1String(":"))) {
                const QString champ = l->champ;
                recherche_compte_de(champ);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The card table's handlers

QString TCadrefournisseurs::calcule_cptegestion(const QString& tiers, const QString& acc1, const QString& acc2,
                                                const QString& acc3)
{
    // Blank accounts are left out, so no empty place appears between commas. Four parts that
    // remain 8 characters long join to 4 x 8 + 3 = 35 characters, and the last 5 are cut. The
    // account filter works on this column, so it cannot find what was cut.
    QStringList parts;
    for (const QString& c : {tiers, acc1, acc2, acc3})
        if (!c.trimmed().isEmpty())
            parts << supprime_zeros_fin(c.trimmed());
    return parts.join(QLatin1Char(',')).left(largeur_cptegestion);
}

void TCadrefournisseurs::UniTablefournisseurCalcFields(Dataset& ds)
{
    ds.fieldByName(k_cptegestion)
        .set(calcule_cptegestion(ds.fieldByName(QStringLiteral("NUM_TIERS")).asString(),
                                 ds.fieldByName(QStringLiteral("NUM_ACC1")).asString(),
                                 ds.fieldByName(QStringLiteral("NUM_ACC2")).asString(),
                                 ds.fieldByName(QStringLiteral("NUM_ACC3")).asString()));
}

// Runs inside post(). abort makes the post fail, with its text as the error that enregistre shows,
// but it does not leave this function, hence the return after each one. The checks on the fields
// come first because they need no query.
void TCadrefournisseurs::UniTablefournisseurBeforePost(Dataset& ds)
{
    const QString id = ds.fieldByName(k_id).asString();
    const QString nom = ds.fieldByName(k_nom).asString();
    if (id.trimmed().isEmpty()) {
        ds.abort(QStringLiteral("Identifiant tiers obligatoire"));
        return;
    }
    if (nom.trimmed().isEmpty()) {
        ds.abort(QStringLiteral("Raison_sociale obligatoire"));
        return;
    }
    // An alternative account is used from a threshold amount on, so it is refused when its
    // threshold is zero or negative.
    if (!ds.fieldByName(QStringLiteral("ACC1_immo")).asString().isEmpty() &&
        ds.fieldByName(QStringLiteral("ACC1_seuil_immo")).asFloat() <= 0) {
        ds.abort(QStringLiteral("Seuil obligatoire pour cpte alternatif"));
        return;
    }
    if (!ds.fieldByName(QStringLiteral("ACC1_immo2")).asString().isEmpty() &&
        ds.fieldByName(QStringLiteral("ACC1_seuil_immo2")).asFloat() <= 0) {
        ds.abort(QStringLiteral("Seuil obligatoire pour cpte alternatif 2"));
        return;
    }
    // Only the first row each lookup returns is compared.
    auto autre_fiche = [this](Query* q, const QString& param, const QString& valeur, QString* erreur) {
        // The query is closed first so that it runs again with the new value.
        q->close();
        q->setParam(param, valeur);
        if (!q->open()) {
            *erreur = q->lastError();
            return false;
        }
        // The lookup may find the card being saved, recognised by the identifier it had before
        // editing. Editing "A12" without renaming it finds "A12" and passes, while renaming it to
        // an existing "B7" is refused. For a new card ancienid is empty, so a card found under a
        // non-empty identifier counts as another one.
        const bool autre = !q->isEmpty() && q->fieldByName(k_id).asString() != ancienid;
        q->close();
        return autre;
    };
    // A failed lookup returns false, as if no other card existed. Its error is kept here and
    // refuses the post after both checks, so a duplicate is not let in because the database could
    // not answer.
    QString erreur;
    if (autre_fiche(UniQueryLOOKID, k_id, id, &erreur)) {
        ds.abort(QStringLiteral("Identification tiers déjà enregistrée"));
        return;
    }
    if (autre_fiche(UniQuerylooklib, k_nom, nom, &erreur)) {
        ds.abort(QStringLiteral("Raison sociale déjà enregistrée"));
        return;
    }
    if (!erreur.isEmpty())
        ds.abort(erreur);  // the checks could not be made
}

void TCadrefournisseurs::etat_change()
{
    Table* t = UniTablefournisseur;
    const DatasetState etat = t->state();
    // The old name and identifier are taken only on entering the edit, before the typed value is
    // written. Taking them again on a repeated signal could pick up changed values, and the
    // duplicate check would then take the card for another one.
    if (etat == DatasetState::Edit && etat_precedent_ != DatasetState::Edit) {
        anciennom = t->fieldByName(k_nom).asString();
        ancienid = t->fieldByName(k_id).asString();
    } else if (etat == DatasetState::Insert && etat_precedent_ != DatasetState::Insert) {
        // A new card has no earlier identity to compare with.
        anciennom.clear();
        ancienid.clear();
    }
    etat_precedent_ = etat;
    const bool actif = etat != DatasetState::Inactive;
    const bool edition = etat == DatasetState::Edit || etat == DatasetState::Insert;
    for (QToolButton* b : {nav_premier, nav_page_precedente, nav_precedent, nav_suivant, nav_page_suivante,
                           nav_dernier, nav_inserer, nav_supprimer, nav_rafraichir})
        b->setEnabled(actif);
    nav_modifier->setEnabled(actif && !edition);
    nav_enregistrer->setEnabled(edition);
    nav_annuler->setEnabled(edition);
    // The column table depends on the card table, so it closes with it. It opens again only when
    // its page is in front, the same rule as in PageControl1Change.
    if (etat == DatasetState::Inactive && UniTablecol->active())
        UniTablecol->close();
    else if (actif && PageControl1->currentWidget() == TabSheet3 && !UniTablecol->active())
        UniTablecol->open();
}

// True means that nothing is left to save, which includes a closed table and a card not being
// edited. On false the user has already been told why, and the caller must keep the window open.
bool TCadrefournisseurs::enregistre()
{
    derniere_erreur_.clear();
    Table* t = UniTablefournisseur;
    if (!t->active())
        return true;
    // Comes before the state test because storing a pending account can itself put the card in
    // edit, and that change must be posted too.
    if (!valide_comptes_en_cours()) {
        // valide_compte has already shown its message, so the reason is only recorded here and no
        // second box opens.
        derniere_erreur_ = QStringLiteral(" Compte inexistant ");
        return false;
    }
    if (t->state() != DatasetState::Edit && t->state() != DatasetState::Insert)
        return true;
    if (t->post())
        return true;
    derniere_erreur_ = t->lastError();
    signale(derniere_erreur_);
    return false;
}

void TCadrefournisseurs::signale(const QString& message)
{
    // An empty text opens no box, so lastError() can be passed on without a test. Otherwise the
    // box is an alert that waits for the user's answer.
    if (!message.isEmpty())
        affiche_message(message, true, 0);
}

void TCadrefournisseurs::supprime()
{
    Table* t = UniTablefournisseur;
    // A card being inserted can be dropped even when the table is still empty.
    if (!t->active() || (t->isEmpty() && t->state() != DatasetState::Insert))
        return;
    // The question is asked only for a saved card. A new one exists nowhere else yet, so it goes
    // without confirmation.
    if (t->state() != DatasetState::Insert && !question_oui_non(QStringLiteral("Supprimer l'enregistrement ?")))
        return;
    if (!t->remove())
        signale(t->lastError());
}

// ---------------------------------------------------------------------------
// Pages, import

void TCadrefournisseurs::PageControl1Change()
{
    // Keeps the column table open only while its page is in front. With no card table open there
    // is no card to show columns for, and etat_change opens them later if the page is still up.
    if (!UniTablefournisseur->active())
        return;
    if (PageControl1->currentWidget() == TabSheet3) {
        if (!UniTablecol->active())
            UniTablecol->open();
    } else if (UniTablecol->active()) {
        UniTablecol->close();
    }
}

void TCadrefournisseurs::SpeedButton1Click()
{
    if (!importparametres)
        return;
    // Only an import that reports a change leads to a reread, and only on an open table.
    if (importparametres(this) && UniTablefournisseur->active())
        UniTablefournisseur->refresh();
}

void TCadrefournisseurs::showEvent(QShowEvent* event)
{
    // The hook may have been installed after the frame was created, so the button is set again at
    // each show.
    SpeedButton1->setVisible(importparametres != nullptr);
    QFrame::showEvent(event);
}

// ---------------------------------------------------------------------------
// The list and its filters

void TCadrefournisseurs::applique_filtre(int colonne, const QString& texte)
{
    synchro_ = true;
    filtre_->setFilterKeyColumn(colonne);
    // The text is matched as it stands: "%" and "_" are plain characters.
    filtre_->setFilterFixedString(texte);
    synchro_ = false;
    maj_pied();
    // A card the filter leaves out gives way to the first listed card, as
    // the list's cursor goes there; a card being edited stays.
    Table* t = UniTablefournisseur;
    if (t->active() && t->state() == DatasetState::Browse && filtre_->rowCount() > 0) {
        // recNo counts rows in the table's order, not the list's. The row is mapped through the
        // proxy, and an invalid result means that the filter hides the card.
        const int r = t->recNo();
        const bool listee = r >= 0 && r < DataSourcefournisseur->rowCount() &&
                            filtre_->mapFromSource(DataSourcefournisseur->index(r, colonne_nom)).isValid();
        if (!listee)
            t->moveTo(filtre_->mapToSource(filtre_->index(0, colonne_nom)).row());
    }
    suit_table();
}

void TCadrefournisseurs::je_filtre_les_fournisseurs()
{
    // The two filters exclude each other. Without this stop, a key typed just before in Edit2
    // would run its own filter up to 20 ms later and empty Edit1.
    Timer2->stop();
    Edit2->clear();
    // Lists all the cards again, so a blank text needs no further step.
    applique_filtre(colonne_nom, QString());
    // The proxy compares with case, so "dup" becomes "DUP" to match names in capitals. The editor
    // is rewritten only when the text differs, which leaves the cursor alone otherwise.
    const QString texte = Edit1->text().toUpper();
    if (texte != Edit1->text())
        Edit1->setText(texte);
    // Outer spaces are ignored in the match but stay in the editor, so the user can go on typing a
    // second word after "DUP ".
    if (!texte.trimmed().isEmpty())
        applique_filtre(colonne_nom, texte.trimmed());
}

// The mirror of the name filter, on the joined accounts. The text may stand anywhere in them:
// "607" finds a card listed as "401,607".
void TCadrefournisseurs::je_filtre_les_fournisseurs_sur_les_cptes()
{
    Timer1->stop();
    Edit1->clear();
    applique_filtre(colonne_nom, QString());
    const QString texte = Edit2->text().toUpper();
    if (texte != Edit2->text())
        Edit2->setText(texte);
    if (!texte.trimmed().isEmpty())
        applique_filtre(colonne_comptes, texte.trimmed());
}

void TCadrefournisseurs::efface_filtres()
{
    // Both timers are stopped so that no pending key filters again after the reset.
    Timer1->stop();
    Timer2->stop();
    Edit1->clear();
    Edit2->clear();
    applique_filtre(colonne_nom, QString());
}

// Counts the rows the filter lets through, not those of the table. The picker relies on 0 here to
// offer a new card after a name search.
int TCadrefournisseurs::nombre_fiches_affichees() const
{
    return filtre_->rowCount();
}

void TCadrefournisseurs::maj_pied()
{
    pied_grille->setText(QString::number(filtre_->rowCount()));
}

void TCadrefournisseurs::suit_table()
{
    if (synchro_ || UniTablefournisseur->controlsDisabled())
        return;
    // Stays invalid when the table is closed, has no current row, or stands on a card the filter
    // hides. The list then shows no current row, while the table keeps its card.
    QModelIndex cible;
    const int r = UniTablefournisseur->active() ? UniTablefournisseur->recNo() : -1;
    if (r >= 0 && r < DataSourcefournisseur->rowCount())
        cible = filtre_->mapFromSource(DataSourcefournisseur->index(r, colonne_nom));
    if (grillefournisseur->currentIndex().row() == cible.row() && cible.isValid())
        return;
    // setCurrentIndex fires the selection handler, which would send the table back to a row it is
    // already on. The flag silences it.
    synchro_ = true;
    if (cible.isValid())
        grillefournisseur->setCurrentIndex(cible);
    else
        grillefournisseur->selectionModel()->clearCurrentIndex();
    synchro_ = false;
}

void TCadrefournisseurs::va_a_ligne(int ligne)
{
    Table* t = UniTablefournisseur;
    if (!t->active() || ligne < 0 || ligne >= filtre_->rowCount())
        return;
    // Sorting and filtering give the list its own numbering: its row 0 may be row 5 of the table.
    // The table must be moved by the mapped number.
    const int source = filtre_->mapToSource(filtre_->index(ligne, colonne_nom)).row();
    // Asking for the card already current is dropped, so a click on it does not disturb an edit
    // under way.
    if (source < 0 || source == t->recNo())
        return;
    if (!t->moveTo(source))
        signale(t->lastError());
    // If the table refused the move, this puts the list's cursor back on the card the table is
    // really on.
    suit_table();
}

void TCadrefournisseurs::nav_deplace(int vers)
{
    const int n = filtre_->rowCount();
    // std::clamp needs its lower bound not above the upper one, and with no rows the upper one
    // would be -1.
    if (n == 0)
        return;
    // Brings a target outside the list back to its ends: with 10 rows, a page of 12 down from row
    // 3 asks for 15 and gets 9.
    va_a_ligne(std::clamp(vers, 0, n - 1));
}
