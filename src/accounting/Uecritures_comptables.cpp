/*
 * Shows the accounting entries in two grids, the whole list and the entries in error, and sends
 * them to the clipboard, to a workbook, to the export dialog or, for their page images, to PDF
 * files. Both grids read the same table through modele_ecritures, whose texte gives the wording of
 * the screen and of the copies. The order and visibility of the list grid's columns are shared
 * state: the copies and the workbook read them back from its header and then apply their own
 * exclusions. Exports of entries first pass controle_ventilation and set jai_exporter once they
 * succeed; the PDF export does neither.
 */
#include "Uecritures_comptables.h"
#include "fichiers_programme.h"

#include "UOKmessage.h"
#include "Updf.h"
#include "Uokoption.h"
#include "Utools_texte.h"
#include "ecriture_sure.h"
#include "societe_compta.h"
#include "ui_Uecritures_comptables.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <xlsxwriter.h>

namespace {

// These two must stay above the lists that use them: objects of one file are initialised in the
// order of their definitions, and a list built first would copy empty names.
const QString k_lettrage = QStringLiteral("Lettrage");
const QString k_analytique = QStringLiteral("Code analytique");

// The list grid's columns in their order, and those shown at first.
const QStringList colonnes_liste = {
    "NUM_IMPORT", "NUM_PAGE", "NUM_LIGNE", "ID_BANQUE", "lip", "DATE_ECRIT", "Emis_le", "JO", "COMPTE",
    "COMPTE_NUM", "Lib_cpte", "REF_PIECE", "LIBELLE", "DEBIT", "CREDIT", k_lettrage, k_analytique, "Devise",
    "Erreur", "Piece"};
// Hidden does not mean left out of the exports: colonnes_export and colonnes_classeur can bring
// back a hidden column, such as Devise.
const QStringList masquees_liste = {"NUM_LIGNE", "ID_BANQUE", "lip", "Emis_le", "COMPTE_NUM",
                                    k_lettrage, k_analytique, "Devise", "Piece"};
const QStringList colonnes_erreurs = {"NUM_IMPORT", "NUM_PAGE", "JO", "DATE_ECRIT", "COMPTE", "COMPTE_NUM",
                                      "LIBELLE", "REF_PIECE", "DEBIT", "CREDIT", "Lib_cpte", "Erreur",
                                      "NUM_LIGNE", "ID_BANQUE", "lip"};
const QStringList masquees_erreurs = {"NUM_LIGNE", "ID_BANQUE", "lip"};

// Amounts are held in whole cents, so 123456 is shown as 1234,56.
QString virgule(centimes c)
{
    return texte_point(c).replace(u'.', u',');
}

// A value of a tab-separated line: the separator and line breaks become blanks.
QString valeur_delimitee(QString v)
{
    // A tab inside a label would shift the following columns when pasted, and a line break would
    // cut the entry in two. One character replaces one, so the length is kept.
    for (QChar& c : v)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return v;
}

QString texte_alerte_export()
{
    return QStringLiteral("Export impossible") + u'\r' + QStringLiteral("Toutes les écritures doivent êtres ventilées");
}

// The look used when the host gives none. An empty brush, as in the background of cxStyle16, means
// no colour of its own: style_cellule then leaves that role to the view.
style_colonne_ecritures style_par_defaut(const QString& nom)
{
    QFont gras;
    gras.setBold(true);
    if (nom == QLatin1String("cxStyleREDG"))
        return {QBrush(Qt::red), QBrush(QColor(255, 228, 228)), gras};
    if (nom == QLatin1String("cxStyle16"))
        return {QBrush(QColor(0, 0, 128)), QBrush(), gras};
    return {QBrush(Qt::black), QBrush(Qt::white), QFont()};  // cxStyle3
}

style_colonne_ecritures style_nomme(const QString& nom)
{
    style_colonne_ecritures s;
    // The host's answer counts when it returns true; otherwise whatever it put in s is dropped and
    // the default is taken whole.
    if (TFecritures_comptables::style_hote && TFecritures_comptables::style_hote(nom, s))
        return s;
    return style_par_defaut(nom);
}

QString nom_sauvegarde(QWidget* parent, const QString& titre, const QString& dossier, const QString& nom,
                       const QString& filtre)
{
    QFileDialog d(parent, titre, dossier, filtre);
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types a name without an extension.
    d.setDefaultSuffix(QStringLiteral("xlsx"));
    d.selectFile(nom);
    d.setOption(QFileDialog::DontUseNativeDialog);
    // An empty path stands for a cancelled dialog, and the callers then stop without a message.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().constFirst();
}

QString dossier_choisi(QWidget* parent, const QString& titre, const QString& dossier)
{
    return QFileDialog::getExistingDirectory(parent, titre, dossier,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

}  // namespace

// These hooks are static, so a replacement applies to all windows of this class. The export dialog
// and the styles have no default here, hence the tests for an empty function before their use.
std::function<int(QWidget*, const QString&, const QString&, const QString&)>
    TFecritures_comptables::ouvre_export_comptable;
std::function<QString(QWidget*, const QString&, const QString&, const QString&, const QString&)>
    TFecritures_comptables::choisit_fichier = nom_sauvegarde;
std::function<QString(QWidget*, const QString&, const QString&)> TFecritures_comptables::choisit_dossier =
    dossier_choisi;
std::function<bool(const QString&, style_colonne_ecritures&)> TFecritures_comptables::style_hote;

// ---- the grids' model ----

modele_ecritures::modele_ecritures(const table_ecritures& table, const QStringList& colonnes,
                                   bool erreurs_seulement, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_colonnes(colonnes)
{
    // Maps grid rows to table rows: with Erreur values 0, 1, 0, 2 the error model holds rows 1 and
    // 3. The choice is made once, so an entry whose Erreur changes later would not move in or out.
    for (int i = 0; i < table.size(); ++i)
        if (!erreurs_seulement || table.at(i).Erreur > 0)
            m_lignes.append(i);
}

// The display, the clipboard copies and the text cells of the workbook all come through here, so a
// change of format reaches the three of them.
QString modele_ecritures::texte(int row, const QString& colonne) const
{
    const ligne_ecriture& l = ligne(row);
    // Amounts are handled before the general lookup, to give them a decimal comma and to leave a
    // zero blank.
    if (colonne == QLatin1String("DEBIT"))
        return l.DEBIT == 0 ? QString() : virgule(l.DEBIT);
    if (colonne == QLatin1String("CREDIT"))
        return l.CREDIT == 0 ? QString() : virgule(l.CREDIT);
    const int index = index_colonne_ecritures(colonne);
    if (index < 0)
        return QString();  // the unbound columns
    const QVariant v = valeur_colonne(l, index);
    if (!v.isValid())
        return QString();
    // The pattern is fixed, so copied dates do not depend on the regional settings of the machine.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

int modele_ecritures::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows; answering the row count for a valid parent would make it look
    // like a tree.
    return parent.isValid() ? 0 : int(m_lignes.size());
}

int modele_ecritures::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_colonnes.size());
}

QVariant modele_ecritures::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const QString& c = m_colonnes.at(index.column());
    if (role == Qt::DisplayRole)
        return texte(index.row(), c);
    // Alignment is settled before the style hook is asked, so a style cannot move the amounts away
    // from the right edge.
    if (role == Qt::TextAlignmentRole && (c == QLatin1String("DEBIT") || c == QLatin1String("CREDIT")))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (style)
        return style(index.row(), c, role);
    return QVariant();
}

QVariant modele_ecritures::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headings and the other roles are left to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return libelle_colonne_ecritures(m_colonnes.at(section));
}

Qt::ItemFlags modele_ecritures::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString libelle_colonne_ecritures(const QString& colonne)
{
    if (colonne == QLatin1String("NUM_PAGE"))
        return QStringLiteral("N° doc");
    const int index = index_colonne_ecritures(colonne);
    if (index < 0)
        return colonne;  // the unbound columns are named by their caption
    return QString::fromUtf8(colonne_ecritures(index).libelle);
}

// ---- texts ----

QString texte_pied_montant(centimes c)
{
    // The sign is set aside so that the grouping below counts digits alone: -1234567 cents becomes
    // 12345.67, then 12 345, and finally -12 345,67. An amount that is not negative gets a blank
    // at its end instead.
    const bool negatif = c < 0;
    const QString t = texte_point(negatif ? -c : c);
    const int point = int(t.indexOf(u'.'));
    QString entier = t.left(point);
    // Works from the right, so an inserted blank does not shift the places still to come. Stopping
    // above 0 keeps 123456 from starting with a blank.
    for (int i = int(entier.size()) - 3; i > 0; i -= 3)
        entier.insert(i, u' ');
    const QString r = entier + u',' + t.mid(point + 1);
    return negatif ? u'-' + r : r + u' ';
}

QString texte_periode_fichier(const QString& date_debut, const QString& date_fin)
{
    // The clean-up is there because dates may hold slashes, which cannot stand in a file name; the
    // trim removes the blank before "du".
    return texte_nom_fichier(QStringLiteral(" du ") + date_debut + QStringLiteral(" au ") + date_fin).trimmed();
}

// ---- the view ----

TFecritures_comptables::TFecritures_comptables(const table_ecritures& table, QWidget* parent)
    : QDialog(parent), ui(new Ui::TFecritures_comptables), m_table(table)
{
    // Must come first: the pointers copied below are those of widgets this call creates. The
    // widgets belong to the window, and the members are just shorter ways to reach them.
    ui->setupUi(this);
    onglets = ui->onglets;
    grillecompta = ui->grillecompta;
    grilleerreur = ui->grilleerreur;
    pied_compta = ui->pied_grillecompta;
    pied_erreur = ui->pied_grilleerreur;
    AdvGlowButton13 = ui->AdvGlowButton13;
    AdvGlowButton14 = ui->AdvGlowButton14;
    AdvGlowButton15 = ui->AdvGlowButton15;
    AdvGlowButton21 = ui->AdvGlowButton21;
    AdvGlowButton28 = ui->AdvGlowButton28;
    cxChecknum = ui->cxChecknum;
    SpeedButton3 = ui->SpeedButton3;
    ToolButton5 = ui->ToolButton5;
    cxButton3 = ui->cxButton3;
    cxButton2 = ui->cxButton2;
    cxButton8 = ui->cxButton8;
    cxButton7 = ui->cxButton7;
    Panel1 = ui->Panel1;
    Panel7 = ui->Panel7;

    // Both models have the window as parent, so Qt destroys them with it.
    m_compta = new modele_ecritures(table, colonnes_liste, false, this);
    m_erreurs = new modele_ecritures(table, colonnes_erreurs, true, this);
    m_compta->style = [this](int row, const QString& c, int role) { return style_cellule(row, c, role); };
    m_erreurs->style = [this](int row, const QString& c, int role) {
        // In the error grid, three columns have a style and the others keep the view's own look,
        // whereas the list grid styles all of its columns.
        if (c != QLatin1String("Erreur") && c != QLatin1String("NUM_IMPORT") && c != QLatin1String("NUM_PAGE"))
            return QVariant();
        return style_cellule(row, c, role);
    };

    // Gives both grids the same behaviour, along with their first and last buttons and their
    // paging panel.
    auto regle = [this](QTableView* grille, modele_ecritures* modele, const QStringList& masquees,
                        QPushButton* premier, QPushButton* dernier, QFrame* panneau) {
        // The model goes in before any column is hidden, since a header without a model has no
        // sections to hide.
        grille->setModel(modele);
        grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grille->setSelectionBehavior(QAbstractItemView::SelectRows);
        grille->setSelectionMode(QAbstractItemView::SingleSelection);
        // Keeps the rows in table order, which is also the order of the copies and of the
        // workbook.
        grille->setSortingEnabled(false);
        for (const QString& c : masquees)
            grille->setColumnHidden(modele->colonne(c), true);
        connect(premier, &QPushButton::clicked, this, [grille] {
            // On an empty grid the button does nothing; the last-row button below would otherwise
            // ask for row -1.
            if (grille->model()->rowCount() > 0)
                grille->selectRow(0);
        });
        connect(dernier, &QPushButton::clicked, this, [grille] {
            if (grille->model()->rowCount() > 0)
                grille->selectRow(grille->model()->rowCount() - 1);
        });
        // The panel has no click signal of its own, so eventFilter catches its mouse presses.
        panneau->installEventFilter(this);
    };
    regle(grillecompta, m_compta, masquees_liste, cxButton3, cxButton2, Panel1);
    regle(grilleerreur, m_erreurs, masquees_erreurs, cxButton8, cxButton7, Panel7);
    // The user may reorder the list grid's columns and hide or show them from
    // the header's menu; every copy follows it.
    QHeaderView* entete = grillecompta->horizontalHeader();
    entete->setSectionsMovable(true);
    entete->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(entete, &QHeaderView::customContextMenuRequested, this,
            [this, entete](const QPoint& p) { menu_colonnes()->popup(entete->viewport()->mapToGlobal(p)); });

    // Once is enough, as the models choose their rows in their constructor and their cells cannot
    // be edited.
    met_a_jour_pieds();

    connect(AdvGlowButton13, &QPushButton::clicked, this, &TFecritures_comptables::AdvGlowButton13Click);
    connect(AdvGlowButton14, &QPushButton::clicked, this, &TFecritures_comptables::AdvGlowButton14Click);
    connect(AdvGlowButton15, &QPushButton::clicked, this, &TFecritures_comptables::AdvGlowButton15Click);
    connect(AdvGlowButton21, &QPushButton::clicked, this, &TFecritures_comptables::AdvGlowButton21Click);
    connect(AdvGlowButton28, &QPushButton::clicked, this, &TFecritures_comptables::AdvGlowButton28Click);
    connect(cxChecknum, &QCheckBox::clicked, this, &TFecritures_comptables::cxChecknumClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFecritures_comptables::SpeedButton3Click);
    connect(ToolButton5, &QToolButton::clicked, this, &QDialog::close);
}

TFecritures_comptables::~TFecritures_comptables()
{
    // Frees the structure of pointers alone; the widgets go with the window, their parent.
    delete ui;
}

bool TFecritures_comptables::eventFilter(QObject* objet, QEvent* event)
{
    // A press in the upper half of a panel pages its grid up, one in the lower half pages it down.
    // With a height of 40, y = 19 goes up and y = 20 goes down.
    if ((objet == Panel1 || objet == Panel7) && event->type() == QEvent::MouseButtonPress) {
        auto* panneau = static_cast<QFrame*>(objet);
        QTableView* grille = objet == Panel1 ? grillecompta : grilleerreur;
        const bool haut = static_cast<QMouseEvent*>(event)->position().y() < panneau->height() / 2.0;
        grille->setFocus();
        // One press moves two pages. The event can live on the stack because sendEvent delivers it
        // before returning.
        for (int i = 0; i < 2; ++i) {
            QKeyEvent appui(QEvent::KeyPress, haut ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(grille, &appui);
        }
        // The press is used up here and does not reach the panel.
        return true;
    }
    return QDialog::eventFilter(objet, event);
}

void TFecritures_comptables::showEvent(QShowEvent* event)
{
    voienum_page = !grillecompta->isColumnHidden(m_compta->colonne(QStringLiteral("NUM_IMPORT")));
    // Checked at each showing rather than in the constructor, so a host may set the hook after the
    // window is built.
    AdvGlowButton15->setEnabled(bool(ouvre_export_comptable));
    QDialog::showEvent(event);
}

// The style depends on the column alone, which is why the row has no name.
QVariant TFecritures_comptables::style_cellule(int, const QString& c, int role) const
{
    QString nom = QStringLiteral("cxStyle3");
    if (c == QLatin1String("Erreur"))
        nom = QStringLiteral("cxStyleREDG");
    else if (c == QLatin1String("NUM_IMPORT") || c == QLatin1String("NUM_PAGE"))
        nom = QStringLiteral("cxStyle16");
    const style_colonne_ecritures s = style_nomme(nom);
    switch (role) {
    // An invalid value tells the view to use its own colour, while an empty brush would be taken
    // as an answer.
    case Qt::ForegroundRole: return s.foreground.style() == Qt::NoBrush ? QVariant() : QVariant(s.foreground);
    case Qt::BackgroundRole: return s.background.style() == Qt::NoBrush ? QVariant() : QVariant(s.background);
    case Qt::FontRole: return s.font;
    default: return QVariant();
    }
}

void TFecritures_comptables::met_a_jour_pieds()
{
    auto pied = [](const modele_ecritures* m) {
        centimes debit = 0, credit = 0;
        int erreurs = 0, libelles = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            const ligne_ecriture& l = m->ligne(r);
            debit += l.DEBIT;
            credit += l.CREDIT;
            // Adds up the Erreur values rather than counting entries: two entries with 1 and 2
            // give 3.
            erreurs += l.Erreur;
            if (!l.Lib_cpte.isEmpty())
                ++libelles;
        }
        return QStringLiteral("%1 Ecriture(s)   Lib_cpte : %2   Débit : %3   Crédit : %4   Erreur : %5")
            .arg(m->rowCount())
            .arg(libelles)
            .arg(texte_pied_montant(debit), texte_pied_montant(credit))
            .arg(erreurs);
    };
    pied_compta->setText(pied(m_compta));
    pied_erreur->setText(pied(m_erreurs));
}

bool TFecritures_comptables::controle_ventilation()
{
    // One entry in error is enough to block the exports that call this, and the user is told why
    // before they stop.
    if (m_erreurs->rowCount() == 0)
        return true;
    affiche_message(texte_alerte_export(), true, 0);
    return false;
}

void TFecritures_comptables::cxChecknumClick()
{
    // Exactly one of the two account columns is shown afterwards. This also decides which one is
    // exported, because the exports follow the visible columns.
    const bool num = cxChecknum->isChecked();
    grillecompta->setColumnHidden(m_compta->colonne(QStringLiteral("COMPTE_NUM")), !num);
    grillecompta->setColumnHidden(m_compta->colonne(QStringLiteral("COMPTE")), num);
}

QMenu* TFecritures_comptables::menu_colonnes()
{
    // The columns the generation never fills stay out of the user's reach.
    static const QStringList fixes = {"NUM_LIGNE", "ID_BANQUE", "lip", "Emis_le", "Piece"};
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu_colonnes"));
    // A new menu is built for each request and deletes itself on closing, so its ticks match the
    // header of the moment.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QHeaderView* h = grillecompta->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        // v is the place on screen and logique the column of the model; they differ once the user
        // has moved a column.
        const int logique = h->logicalIndex(v);
        const QString c = m_compta->colonnes().at(logique);
        if (fixes.contains(c))
            continue;
        QAction* a = menu->addAction(libelle_colonne_ecritures(c));
        a->setObjectName(c);
        a->setCheckable(true);
        // Ticked before the signal is connected, so the initial state does not act on the grid.
        a->setChecked(!h->isSectionHidden(logique));
        // Holds the model's column number, which stays right if columns are moved later.
        connect(a, &QAction::toggled, this, [this, logique](bool montre) {
            grillecompta->setColumnHidden(logique, !montre);
        });
    }
    return menu;
}

QStringList TFecritures_comptables::colonnes_visibles() const
{
    // The list grid's columns in the order the user sees them, with whether
    // each is shown.
    QStringList r;
    const QHeaderView* h = grillecompta->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logique = h->logicalIndex(v);
        // A final "-" marks a hidden column, as in JO, COMPTE, COMPTE_NUM-. disposition_temporaire
        // takes it off again, so a column name must not itself end with that sign.
        r << m_compta->colonnes().at(logique) + (h->isSectionHidden(logique) ? QStringLiteral("-") : QString());
    }
    return r;
}

namespace {
QStringList disposition_temporaire(const QStringList& grille, const QStringList& masquees,
                                   const QStringList& montrees)
{
    // The order of the grid is kept, and a name in montrees wins over both other tests. For JO,
    // Lib_cpte, Devise- with Lib_cpte masked and Devise shown, the result is JO, Devise.
    QStringList r;
    for (QString c : grille) {
        const bool cachee = c.endsWith(u'-');
        if (cachee)
            c.chop(1);
        if ((!cachee && !masquees.contains(c)) || montrees.contains(c))
            r << c;
    }
    return r;
}
}  // namespace

QStringList TFecritures_comptables::colonnes_export(disposition d) const
{
    const QStringList grille = colonnes_visibles();
    switch (d) {
    case disposition::copier:
        return disposition_temporaire(grille, {"Erreur", "NUM_IMPORT", "NUM_PAGE", "NUM_LIGNE", "Emis_le"}, {});
    case disposition::coala:
        // Emis_le is not excluded by name, but it is hidden at first and absent from the column
        // menu, so it stays out.
        return disposition_temporaire(grille, {"Erreur", "NUM_IMPORT", "NUM_PAGE", "NUM_LIGNE", "Lib_cpte"},
                                      {"Devise"});
    case disposition::dia: {
        QStringList r = disposition_temporaire(
            grille, {"Erreur", "NUM_IMPORT", "NUM_PAGE", "NUM_LIGNE", "Devise", "Lib_cpte", "Emis_le", "JO"}, {});
        // The piece reference goes where the account stands.
        if (r.removeAll(QStringLiteral("REF_PIECE")) > 0) {
            int place = int(r.indexOf(QStringLiteral("COMPTE")));
            // When numeric accounts are shown, COMPTE is absent and COMPTE_NUM marks the place;
            // with neither, the reference goes to the end.
            if (place < 0)
                place = int(r.indexOf(QStringLiteral("COMPTE_NUM")));
            r.insert(place < 0 ? r.size() : place, QStringLiteral("REF_PIECE"));
        }
        return r;
    }
    }
    return {};
}

QStringList TFecritures_comptables::colonnes_classeur() const
{
    // The last three columns are brought back even when hidden. A column without values still
    // takes its place, with blank cells.
    return disposition_temporaire(colonnes_visibles(), {"Erreur", "NUM_IMPORT", "NUM_PAGE", "NUM_LIGNE", "Emis_le"},
                                  {k_lettrage, k_analytique, "Devise"});
}

QString TFecritures_comptables::texte_copie(disposition d) const
{
    // The columns are settled once for all rows, so the lines have the same fields in the same
    // order. No heading line is written, and the last entry ends with a line break too.
    const QStringList colonnes = colonnes_export(d);
    QString r;
    for (int row = 0; row < m_compta->rowCount(); ++row) {
        QStringList valeurs;
        for (const QString& c : colonnes)
            valeurs << valeur_delimitee(m_compta->texte(row, c));
        r += valeurs.join(u'\t') + QStringLiteral("\r\n");
    }
    return r;
}

void TFecritures_comptables::AdvGlowButton14Click()
{
    if (!controle_ventilation())
        return;
    QApplication::clipboard()->setText(texte_copie(disposition::copier));
    jai_exporter = true;
}

void TFecritures_comptables::copie_logiciel(disposition d, const QString& logiciel)
{
    if (!controle_ventilation())
        return;
    const int choix = choix_deux_options(QStringLiteral("Export clts fourn. en format 411DURANT 401DUPONT exclusivement"),
                                         QStringLiteral("Export clts fourn. au format originel du plan cptable"));
    // The answer must be applied before the text is built, because it changes which account column
    // texte_copie finds visible.
    cxChecknum->setChecked(choix == TOKoption::resultat_option1);
    // Called by hand because setChecked does not emit the clicked signal to which this slot is
    // connected.
    cxChecknumClick();
    QApplication::clipboard()->setText(texte_copie(d));
    jai_exporter = true;
    const QString fait = cxChecknum->isChecked()
                             ? QStringLiteral("Export au format numérique 411DURANT 401DUPONT terminé")
                             : QStringLiteral("Export au format originel du plan cptable terminé");
    affiche_message(fait + u'\r' + QStringLiteral("Vous pouvez maintenant coller dans ") + logiciel, false, 0);
}

void TFecritures_comptables::AdvGlowButton21Click()
{
    copie_logiciel(disposition::coala, QStringLiteral("COALA"));
}

void TFecritures_comptables::AdvGlowButton28Click()
{
    copie_logiciel(disposition::dia, QStringLiteral("DIA"));
}

QString TFecritures_comptables::ecrit_classeur(const QString& chemin) const
{
    const QString echec = QStringLiteral("Impossible d'écrire le fichier ") + chemin;
    // The workbook is made in a private folder, read back, then written over
    // its target by the program's one atomic writing: a failure at any step
    // leaves the previous file as it was and gives the reason.
    QTemporaryDir travail(QFileInfo(chemin).absolutePath() + QStringLiteral("/.ecritures-XXXXXX"));
    // Fails, for example, when the target's folder cannot be written to. The temporary folder and
    // its content are removed on whichever return is taken.
    if (!travail.isValid())
        return echec + u'\r' + travail.errorString();
    const QString provisoire = travail.filePath(QStringLiteral("classeur.xlsx"));
    const QByteArray nom = QFile::encodeName(provisoire);
    lxw_workbook* classeur = workbook_new(nom.constData());
    if (!classeur)
        return echec;
    lxw_worksheet* feuille = workbook_add_worksheet(classeur, nullptr);
    lxw_format* format_montant = workbook_add_format(classeur);
    format_set_num_format(format_montant, "0.00");
    lxw_format* format_date = workbook_add_format(classeur);
    format_set_num_format(format_date, "dd/mm/yyyy");

    const QStringList colonnes = colonnes_classeur();
    // Row 0 is the first entry; the sheet has no heading row.
    for (int row = 0; row < m_compta->rowCount(); ++row) {
        const ligne_ecriture& l = m_compta->ligne(row);
        for (int col = 0; col < colonnes.size(); ++col) {
            const QString& c = colonnes.at(col);
            const auto r = lxw_row_t(row);
            const auto k = lxw_col_t(col);
            // Amounts are written as numbers so that the sheet can add them up, and a zero leaves
            // its cell blank as in the grid.
            if (c == QLatin1String("DEBIT") || c == QLatin1String("CREDIT")) {
                const centimes m = c == QLatin1String("DEBIT") ? l.DEBIT : l.CREDIT;
                if (m != 0)
                    worksheet_write_number(feuille, r, k, en_euros(m), format_montant);
                continue;
            }
            // Other columns give a null date and go on to the text below, as does an entry without
            // a date, whose text is then empty.
            const QDate date = c == QLatin1String("DATE_ECRIT") ? l.DATE_ECRIT
                               : c == QLatin1String("Emis_le") ? l.Emis_le
                                                                : QDate();
            if (date.isValid()) {
                lxw_datetime dt = {date.year(), date.month(), date.day(), 0, 0, 0.0};
                worksheet_write_datetime(feuille, r, k, &dt, format_date);
                continue;
            }
            // The rest is written as text, so an account such as 0411 keeps its leading zero.
            const QString t = m_compta->texte(row, c);
            if (!t.isEmpty())
                worksheet_write_string(feuille, r, k, t.toUtf8().constData(), nullptr);
        }
    }
    // The file is produced by this call, which also frees the workbook, so neither the sheet nor
    // the formats may be used after it.
    if (const lxw_error e = workbook_close(classeur); e != LXW_NO_ERROR)
        return echec + u'\r' + QString::fromUtf8(lxw_strerror(e));
    QFile f(provisoire);
    if (!f.open(QIODevice::ReadOnly))
        return echec + u'\r' + f.errorString();
    const QByteArray octets = f.readAll();
    f.close();
    // A whole workbook ends with the end record of its zip directory.
    const qsizetype fin_zip = octets.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The end record takes 22 bytes, followed by a comment of at most 0xFFFF bytes. In a file of
    // 10000 bytes without a comment it starts at 9978, and 9978 + 22 just fits. A record that is
    // absent, cut short or too far from the end means a damaged file, and the target is left
    // alone.
    if (fin_zip < 0 || fin_zip + 22 > octets.size() || fin_zip < octets.size() - 22 - 0xFFFF)
        return echec + u'\r' + QStringLiteral("classeur incomplet");
    const issue_ecriture r = ecrit_fichier_sur(chemin, octets);
    if (!r.ecrit)
        return echec + u'\r' + r.erreur;
    // An empty text means success, and the caller tests for just that.
    return QString();
}

void TFecritures_comptables::AdvGlowButton13Click()
{
    if (!controle_ventilation())
        return;
    const QString nom = QStringLiteral("Ecritures comptables ") + texte_periode_fichier(date_debut, date_fin)
                        + QStringLiteral(".xlsx");
    // Without a chooser the path stays empty, which counts as a cancelled dialog.
    const QString chemin = choisit_fichier ? choisit_fichier(this, QStringLiteral("Export XLS"), dossier_principal,
                                                             nom, QStringLiteral("Excel (*.xlsx)"))
                                           : QString();
    if (chemin.isEmpty())
        return;
    // The refusal is tested before any writing, so a refused path leaves the disk as it was.
    if (const QString refus = refus_fichier_programme(chemin); !refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    const QString erreur = ecrit_classeur(chemin);
    if (!erreur.isEmpty()) {
        affiche_message(erreur, true, 0);
        return;
    }
    jai_exporter = true;
}

void TFecritures_comptables::AdvGlowButton15Click()
{
    if (!controle_ventilation() || !ouvre_export_comptable)
        return;
    // The name is passed without an extension, unlike the workbook's.
    const QString fichier = QStringLiteral("Ecritures comptables ") + texte_periode_fichier(date_debut, date_fin);
    // 1 is the value of QDialog::Accepted; with another result jai_exporter keeps its value.
    if (ouvre_export_comptable(this, date_debut, date_fin, fichier) == 1)
        jai_exporter = true;
}

void TFecritures_comptables::SpeedButton3Click()
{
    QString dossier = choisit_dossier
                          ? choisit_dossier(this, QStringLiteral("Export documents en format PDF"), dossier_pages)
                          : QString();
    if (dossier.isEmpty())
        return;
    if (const QString refus = refus_fichier_programme(dossier); !refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    // The folder is passed on ending with one separator; the test avoids doubling it for a drive
    // root, which already has its own.
    dossier = QDir::toNativeSeparators(dossier);
    if (!dossier.endsWith(QDir::separator()))
        dossier += QDir::separator();
    const QString prefixe = prefixe_piece(prefixe_pages);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int courante = grillecompta->currentIndex().row();
    // Painting is suspended during the loop. There is no return between here and the lines that
    // restore painting and the cursor, and an added one would have to restore them too.
    grillecompta->setUpdatesEnabled(false);
    grilleerreur->setUpdatesEnabled(false);

    QString raison;  // the first page file that could not be written
    auto ecrit_page = [&](int b, int p) {
        // A page that is not found or has no image is skipped without a message. A failed writing
        // does not stop the loop: the first reason is kept and the remaining pages are still
        // tried.
        const image_page img = pages ? pages(b, p) : image_page();
        if (!img.trouvee || img.Document.isEmpty())
            return;
        const QString chemin = fichier_page_pdf(dossier, prefixe, b, p);
        const QString e = pdf_d_image(img.Document, chemin);
        if (!e.isEmpty() && raison.isEmpty())
            raison = chemin + u'\r' + e;
    };
    // Goes by entry and not by page, so a page that carries three entries is handled three times.
    for (const ligne_ecriture& l : m_table) {
        const int b = l.NUM_IMPORT, p = l.NUM_PAGE;
        const image_page img = pages ? pages(b, p) : image_page();
        const int n = img.trouvee ? img.Page_document : 0;
        ecrit_page(b, p);
        // The sign of n gives the side on which the other pages lie. For page 5, n = 2 also writes
        // pages 4 and 3, while n = -2 also writes 6 and 7.
        if (n > 0)
            for (int q = p - 1; q >= p - n; --q)
                ecrit_page(b, q);
        else if (n < 0)
            for (int q = p + 1; q <= p - n; ++q)
                ecrit_page(b, q);
        // Comes after the pages are written, since the merge receives no image, just the folder,
        // prefix and numbers that locate their files.
        if (n != 0) {
            QString e;
            fusion_pages_pdf(n, b, p, dossier, prefixe, &e);
            if (!e.isEmpty() && raison.isEmpty())
                raison = fichier_page_pdf(dossier, prefixe, b, p) + u'\r' + e;
        }
    }

    // The row is -1 when the grid had no current cell, and there is then nothing to select again.
    if (courante >= 0)
        grillecompta->selectRow(courante);
    grillecompta->setUpdatesEnabled(true);
    grilleerreur->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    // Tested after the cursor and the painting are restored, so the message appears over a normal
    // window. Pages written before or after the failure stay in the folder.
    if (!raison.isEmpty()) {
        affiche_message(QStringLiteral("Export impossible : ") + raison, true, 0);
        return;
    }
    affiche_message(QStringLiteral("Export documents en format PDF terminé ") + u'\r' + dossier, false, 0);
}
