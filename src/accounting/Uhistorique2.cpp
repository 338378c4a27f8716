/*
 * Runs a search built from the data module's criteria, copies the rows found into a memory table
 * shown in a grid, and serves previews and exports from that copy. The constructor wires the
 * widgets and queries, then calls FormCreate, which does the search and closes it. A row change
 * ends in Timerchangepage_, which hands the current page to charge_annexes; that fills the strip
 * and leaves UniQueryimagefille open on the annex images. Both PDF exports read their annexes from
 * that open query, so its state matters beyond the strip. Two flags steer the rest: voiefille says
 * an annex is drawn in place of the selected page, and en_traitement keeps the commands that test
 * it from starting during a long export.
 */
#include "Uhistorique2.h"

#include "ui_Uhistorique.h"

#include "UOKmessage.h"
#include "fichiers_programme.h"
#include "Uconsultation.h"
#include "Udatamodule1.h"
#include "Updf.h"
#include "Uokoption.h"
#include "Utools.h"
#include "Utools_dates.h"
#include "Utools_fichiers.h"
#include "Utools_texte.h"
#include "annexes.h"
#include "dataset.h"
#include "formprogress.h"
#include "memtable.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

TFhistorique2* Fhistorique2 = nullptr;

// FormCreate tests this once to enable Button1, so it must be assigned before the window is built;
// assigning it later leaves the button disabled.
std::function<void(QWidget*, int, int)> TFhistorique2::ouvre_batch_ocr;
// May stay empty: Button1Click tests it before each call.
std::function<void()> TFhistorique2::vide_batch_a_traiter;

namespace {

// Each thumbnail carries its batch and page under these roles, so a click can find the page
// without going back to the query. Values above Qt::UserRole stay clear of the roles Qt uses
// itself.
const int role_batch = Qt::UserRole + 1;
const int role_page = Qt::UserRole + 2;

// The type an in-memory column takes for a value read from the database.
QMetaType::Type type_memoire(QMetaType::Type t)
{
    // Integers of all widths and booleans share LongLong, and floats widen to Double, so
    // valeur_memoire has few cases to handle. A type not listed here is held as text.
    switch (t) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
        return QMetaType::LongLong;
    case QMetaType::Double: case QMetaType::Float:
        return QMetaType::Double;
    case QMetaType::QDate:
        return QMetaType::QDate;
    case QMetaType::QDateTime:
        return QMetaType::QDateTime;
    default:
        return QMetaType::QString;
    }
}

QVariant valeur_memoire(const QVariant& v, QMetaType::Type t)
{
    // Null is settled before the conversions, so that none of them can turn a missing value into 0
    // or an empty text.
    if (v.isNull())
        return QVariant();
    switch (t) {
    case QMetaType::LongLong: {
        bool ok = false;
        const qlonglong i = v.toLongLong(&ok);
        // A value that does not convert is stored as null: the text "12a" gives no number rather
        // than 0. The double and date cases follow the same rule.
        return ok ? QVariant(i) : QVariant();
    }
    case QMetaType::Double: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case QMetaType::QDate: {
        const QDate d = date_colonne(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    default:
        return v.toString();
    }
}

} // namespace

// FormCreate comes last because it uses the widgets and settings prepared here. It also has to run
// from this constructor and not the base one: until the base is finished, virtual calls would not
// reach this class's overrides. The queries take the window as parent and are destroyed with it.
TFhistorique2::TFhistorique2(QWidget* parent) : TFhistorique(parent, true)
{
    Panel5 = ui->Panel5;
    cxDBVerticalGrid1 = ui->cxDBVerticalGrid1;
    page_annexe = ui->page_annexe;
    cxDBVerticalGrid1->setViewMode(QListView::IconMode);
    cxDBVerticalGrid1->setFlow(QListView::LeftToRight);
    cxDBVerticalGrid1->setWrapping(false);
    cxDBVerticalGrid1->setMovement(QListView::Static);
    cxDBVerticalGrid1->setIconSize(QSize(100, 135));
    cxDBVerticalGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The item is null when the strip is emptied, and the page label is then blanked.
    connect(cxDBVerticalGrid1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        page_annexe->setText(item ? QString::number(item->data(role_page).toInt()) : QString());
    });
    // The flag goes up before drawing, so that the next click in the grid knows an annex has taken
    // the place of the selected page.
    connect(cxDBVerticalGrid1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        voiefille = true;
        affiche_page_annexe(item->data(role_batch).toInt(), item->data(role_page).toInt());
    });

    AdvGlowButton3->setText(QStringLiteral("PDF"));
    AdvGlowButton3->setToolTip(QString());
    SpeedButton3->setText(QStringLiteral("Factures clients"));
    SpeedButton3->setToolTip(QStringLiteral("Export factures de vte client"));
    AdvGlowButton11->show();
    Button1->show();
    connect(AdvGlowButton3, &QPushButton::clicked, this, [this] { PDFClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { export_factures_clients(); });
    connect(AdvGlowButton11, &QToolButton::clicked, this, [this] { AdvGlowButton11Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Clicking the row that is already current changes no row, so it would not bring the page back
    // after an annex was drawn. In that case alone the click starts the timer itself.
    connect(grillepage, &QTableView::clicked, this, [this] {
        if (voiefille)
            Timerchangepage->start();
    });

    const QString connexion = TDataModule1::UNconnection_dossier;
    UniQueryfille = new Query(this);
    UniQueryfille->setObjectName(QStringLiteral("UniQueryfille"));
    UniQueryfille->setConnectionName(connexion);
    // The page's own row is excluded and the image column is not read, which keeps this query
    // light. charge_annexes sets the four parameters before each opening.
    UniQueryfille->setSql(QStringLiteral(
        "select ID_BATCH, PAGE_BATCH,REF_fournisseur ,Nom_fournisseur ,REF_document,Page_document,Date_document,"
        "Total_HT,Total_TVA,Total_accessoire1,Total_accessoire2,Total_accessoire3,Total_TTC, CPTE_TTC, OK_export_cpta, "
        "autorise_compta,Type_doc from Batch_numerisation_page  where ID_BATCH=:ID_BATCH and PAGE_BATCH<>:PAGE_BATCH  "
        "and PAGE_BATCH between :PDEBUT and :PFIN"));
    // No SQL is given here because the text depends on how many annex pages are found;
    // charge_annexes writes it each time.
    UniQueryimagefille = new Query(this);
    UniQueryimagefille->setObjectName(QStringLiteral("UniQueryimagefille"));
    UniQueryimagefille->setConnectionName(connexion);
    UniTablefournisseur = new Query(this);
    UniTablefournisseur->setObjectName(QStringLiteral("UniTablefournisseur"));
    UniTablefournisseur->setConnectionName(connexion);

    FormCreate();
}

TFhistorique2::~TFhistorique2() = default;

// Turns the data module's selection fields into criteria, runs the search, copies the result into
// a MemTable and only then gives it to the window. The wait cursor and the frozen grid set on the
// way are undone before the end.
void TFhistorique2::FormCreate()
{
    if (mode_consultation) {
        for (QToolButton* b : {ToolButton2, ToolButton12}) {
            b->setEnabled(false);
            b->hide();
        }
    }
    voiefille = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Button1->setVisible(!mode_consultation);
    Button1->setEnabled(bool(ouvre_batch_ocr));
    TDataModule1& dm = *DataModule1;

    criteres_consultation c;
    // The processing date: the first batch imported at or after it.
    if (dm.ID_Date_de_traitement_debut.size() > 8) {
        // Three readings are tried in turn. "05/03/2024 14:30" fails the first for want of seconds
        // and passes the second; what fails both is read as a date alone, starting at midnight. If
        // that is no date either, the criterion is left out.
        QDateTime moment = QDateTime::fromString(dm.ID_Date_de_traitement_debut.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!moment.isValid())
            moment = QDateTime::fromString(dm.ID_Date_de_traitement_debut.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm"));
        if (!moment.isValid())
            moment = QDateTime(date_colonne(dm.ID_Date_de_traitement_debut.trimmed()), QTime(0, 0));
        if (moment.isValid()) {
            Query* q = dm.UniQueryDate_import;
            // This query belongs to the data module and is shared, so it is closed before the new
            // parameter is set and again after the read.
            q->close();
            q->setParam(QStringLiteral("Date_import"), moment);
            if (q->open() && !q->isEmpty())
                c.batch_minimum = q->fieldByName(QStringLiteral("ID")).asInteger();
            q->close();
        }
    }

    // A non-empty date_debut is what periode() tests, so this assignment also switches on the
    // check in date_hors_periode.
    date_debut = dm.ID_date_debut;
    date_fin = dm.ID_date_fin;
    if (!date_debut.isEmpty()) {
        const QString quote = QStringLiteral("'");
        // debut and fin are quoted SQL texts. If either date fails to convert, both are cleared,
        // so half a period never remains. The search below does not use them; it takes its bounds
        // from c.debut and c.fin.
        try {
            debut = quote + dm.udatetosql(date_debut) + quote;
            fin = quote + dm.udatetosql(date_fin) + quote;
        } catch (const erreur_donnees&) {
            debut.clear();
            fin.clear();
        }
        c.debut = date_colonne(date_debut);
        c.fin = date_colonne(date_fin);
        // A period that is no date selects nothing rather than everything.
        if (!c.debut.isValid())
            c.debut = QDate(1, 1, 1), c.fin = QDate(1, 1, 1);
    }

    xcritere = dm.ID_critere;
    c.critere = dm.ID_critere;
    // The search inside documents needs a text to look for, so its option is passed on only along
    // with a non-empty criterion.
    if (!c.critere.isEmpty())
        c.texte_document = dm.ID_recherche_dans_doc;
    // The copy is taken before the star is rewritten. With "411D*", the search and xcode_tiers
    // keep "411D*" while the data module's field becomes "411D%"; a lone "*" leaves that field
    // empty.
    c.code_tiers = dm.ID_code_tiers;
    if (dm.ID_code_tiers.endsWith(u'*')) {
        dm.ID_code_tiers.chop(1);
        dm.ID_code_tiers += u'%';
        if (dm.ID_code_tiers == QLatin1String("%"))
            dm.ID_code_tiers.clear();
    }
    xcode_tiers = c.code_tiers;

    const recherche_consultation r = prepare_consultation(c);
    UniTablebatch_pagex = new Query(this);
    UniTablebatch_pagex->setObjectName(QStringLiteral("UniTablebatch_pagex"));
    UniTablebatch_pagex->setConnectionName(TDataModule1::UNconnection_dossier);
    // Only the condition and the order are joined into the text; the values the user typed are
    // bound as parameters in the loop below.
    UniTablebatch_pagex->setSql(QStringLiteral("select ") + colonnes_pages_historique()
                                + QStringLiteral(" from Batch_numerisation_page where ") + r.condition
                                + QStringLiteral(" order by ") + r.ordre);
    for (auto it = r.valeurs.cbegin(); it != r.valeurs.cend(); ++it)
        UniTablebatch_pagex->setParam(it.key(), it.value());
    // Hiding the panel does more than change the layout: PDFClick writes annexes only while Panel5
    // is not hidden.
    if (!r.periode)
        Panel5->hide();
    else
        Panel5->show();

    grillepage->setUpdatesEnabled(false);
    QVector<ColonneMem> colonnes;
    QVector<QMetaType::Type> types;
    // A failed search is logged and the window still opens with an empty list, since lue guards
    // the copy loop.
    const bool lue = UniTablebatch_pagex->open();
    if (!lue)
        dm.ecriteverreur(QStringLiteral("Consultation des documents impossible : ") + UniTablebatch_pagex->lastError());
    const QStringList noms = UniTablebatch_pagex->fieldNames();
    // types and noms are filled in step, so one index gives a column's name, its memory type and
    // its source field in the copy loop.
    for (int i = 0; i < noms.size(); ++i) {
        const QMetaType::Type t = type_memoire(UniTablebatch_pagex->field(i).type());
        types << t;
        colonnes.append(ColonneMem{noms.at(i), t, 0, QVariant(), QString()});
    }
    auto* memoire = new MemTable(colonnes, this);
    memoire->setObjectName(QStringLiteral("UniTablebatch_page"));
    // These columns do not come from the query; calcule supplies them through onCalcFields. They
    // are declared before the table is opened.
    for (const char* n : {"JO", "Tp", "Erreur_tva", "Erreur_saisie", "erreur"})
        memoire->addCalculatedField(QString::fromLatin1(n), QMetaType::QString);
    memoire->open();
    memoire->disableControls();
    if (lue) {
        for (UniTablebatch_pagex->first(); !UniTablebatch_pagex->eof(); UniTablebatch_pagex->next()) {
            memoire->append();
            for (int i = 0; i < noms.size(); ++i)
                memoire->fieldByName(noms.at(i)).set(valeur_memoire(UniTablebatch_pagex->field(i).value(), types.at(i)));
            // A row the table refuses is logged and cancelled, which drops the pending record so
            // that the next append starts afresh.
            if (!memoire->post()) {
                dm.ecriteverreur(QStringLiteral("Consultation des documents : ") + memoire->lastError());
                memoire->cancel();
            }
        }
    }
    UniTablebatch_pagex->close();
    // The marks are worked out as the rows are read, once they are all in.
    memoire->onCalcFields = [this](Dataset& ds) { calcule(ds); };
    // The rows were appended before the handler was set, so the refresh is what gets their marks
    // calculated.
    memoire->refresh();
    memoire->first();
    memoire->enableControls();
    // The member is set only when the table is filled and placed on its first row, so code that
    // tests it for null, as Timerchangepage_ does, does not meet a half-loaded list.
    UniTablebatch_page = memoire;
    grillepage->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();

    setWindowTitle(QStringLiteral("TALVANE  - ") + dm.nom_dossier + QStringLiteral(" - consultation doc(s)"));
    installe_grille(false);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// With no period chosen, no date can lie outside it, so the base test is consulted only when
// periode() holds.
bool TFhistorique2::date_hors_periode(const QString& date_jma) const
{
    return periode() && TFhistorique::date_hors_periode(date_jma);
}

// Decides on the prefix alone, case included: "411000", "CDURAND" and "512000" pass, while
// "401000", "cdurand" and an empty account do not.
bool TFhistorique2::compte_ttc_vert(const QString& compte) const
{
    return compte.startsWith(QLatin1String("41")) || compte.startsWith(u'C') || compte.startsWith(u'5');
}

// Reads a row of the grid's model without moving the table's cursor, which lets the customer
// export walk the list while the current record stays put.
page_compta TFhistorique2::page_ligne(int ligne) const
{
    return lit_page_compta([this, ligne](const QString& nom) { return DataSourcebatch_page->value(ligne, nom); });
}

// Reads the record under the table's cursor, so the table must be open and not empty;
// Timerchangepage_ checks both first.
page_compta TFhistorique2::page_courante()
{
    return lit_page_compta([this](const QString& nom) { return UniTablebatch_page->fieldByName(nom).value(); });
}

// ---------------------------------------------------------------------------
// Row change and annexes

void TFhistorique2::Timerchangepage_()
{
    // The selected page takes the preview back from any annex, so grid clicks need not start the
    // timer again.
    voiefille = false;
    // With no row to show, the previous page's annexes must go too. Closing the image query
    // matters most, because the exports take an active query as the sign that there are annexes.
    if (!UniTablebatch_page || !UniTablebatch_page->active() || UniTablebatch_page->isEmpty()) {
        pbImg->hide();
        memfillefinal.clear();
        UniQueryimagefille->close();
        cxDBVerticalGrid1->clear();
        return;
    }
    pbImg->show();
    pbImg->update();
    charge_annexes(page_courante());
    QCoreApplication::processEvents();
}

// Supplies two lookups, one exact and one by prefix, to the free function of the same name, which
// decides how to use them. The leading :: is needed to reach that function instead of this member.
bool TFhistorique2::fiche_tiers_existe(const QString& identifiant)
{
    // One query object serves both lookups, so it is closed before its text changes and again once
    // the answer is known. A query that fails to open counts as "not found".
    auto cherche = [this](const QString& condition, const QString& valeur) {
        UniTablefournisseur->close();
        UniTablefournisseur->setSql(QStringLiteral("select Identification from parametres_fournisseurs where ")
                                    + condition);
        UniTablefournisseur->setParam(QStringLiteral("valeur"), valeur);
        const bool trouve = UniTablefournisseur->open() && !UniTablefournisseur->isEmpty();
        UniTablefournisseur->close();
        return trouve;
    };
    return ::fiche_tiers_existe(
        identifiant, [&](const QString& t) { return cherche(QStringLiteral("Identification = :valeur"), t); },
        [&](const QString& t) {
            // ESCAPE names the character that makes a % or _ inside the identifier count as itself
            // instead of as a wildcard.
            return cherche(QStringLiteral("Identification LIKE :valeur ESCAPE '") + echappement_like
                               + QStringLiteral("'"),
                           motif_like_debut(t));
        });
}

// Works in three steps: read the neighbouring pages, let collecte_annexes choose among them, then
// load the chosen images into the strip. Callers rely on what it leaves behind: UniQueryimagefille
// open on this document's annexes, or closed when there are none.
void TFhistorique2::charge_annexes(const page_compta& d)
{
    memfillefinal.clear();
    QHash<int, page_compta> voisins;
    UniQueryfille->close();
    UniQueryfille->setParam(QStringLiteral("ID_BATCH"), d.ID_BATCH);
    UniQueryfille->setParam(QStringLiteral("PAGE_BATCH"), d.Page_BATCH);
    // Five pages are read on each side: page 12 looks at 7 to 17, itself excluded. For page 3 the
    // range starts at -2, which needs no special case because the range only filters existing
    // rows.
    UniQueryfille->setParam(QStringLiteral("PDEBUT"), d.Page_BATCH - 5);
    UniQueryfille->setParam(QStringLiteral("PFIN"), d.Page_BATCH + 5);
    if (UniQueryfille->open()) {
        for (UniQueryfille->first(); !UniQueryfille->eof(); UniQueryfille->next()) {
            const page_compta n =
                lit_page_compta([this](const QString& nom) {
                    // The neighbour query reads only the columns the rule needs.
                    return UniQueryfille->fieldIndex(nom) >= 0 ? UniQueryfille->fieldByName(nom).value() : QVariant();
                });
            voisins.insert(n.Page_BATCH, n);
        }
    }
    UniQueryfille->close();

    const QString siret = DataModule1->UniTable_societe->fieldByName(QStringLiteral("SIRET")).asString();
    QHash<QString, bool> cartes;  // the lookups of this collection
    // Answers are remembered for this collection, negative ones included, so an identifier met on
    // several neighbours is looked up once. The cache is local, so the next call sees cards
    // changed since.
    memfillefinal = collecte_annexes(d, voisins, siret, [&](const QString& identifiant) {
        auto it = cartes.constFind(identifiant);
        if (it == cartes.constEnd())
            it = cartes.insert(identifiant, fiche_tiers_existe(identifiant));
        return it.value();
    });

    // Must come before the early return: a document without annexes would otherwise keep the
    // previous one's images, and an export would write them under its name.
    UniQueryimagefille->close();
    cxDBVerticalGrid1->clear();
    page_annexe->clear();
    if (memfillefinal.isEmpty())
        return;
    const QVector<int> pages = pages_bande_annexes(memfillefinal, d.Page_BATCH);
    // One numbered parameter is made per page: pages 13 and 14 give "PAGE_BATCH=:P1 or
    // PAGE_BATCH=:P2" with P1 = 13 and P2 = 14. The values are set before the SQL text, so this
    // relies on Query keeping them through setSql.
    QStringList termes;
    for (int i = 0; i < pages.size(); ++i) {
        termes << QStringLiteral("PAGE_BATCH=:P%1").arg(i + 1);
        UniQueryimagefille->setParam(QStringLiteral("P%1").arg(i + 1), pages.at(i));
    }
    UniQueryimagefille->setSql(QStringLiteral("select ID_BATCH, PAGE_BATCH, DOCUMENT from Batch_numerisation_page  "
                                              "where ID_BATCH = :ID_BATCH and (")
                               + termes.join(QStringLiteral(" or ")) + QStringLiteral(") order by PAGE_BATCH"));
    UniQueryimagefille->setParam(QStringLiteral("ID_BATCH"), d.ID_BATCH);
    if (!UniQueryimagefille->open()) {
        DataModule1->ecriteverreur(QStringLiteral("Pages annexes illisibles : ") + UniQueryimagefille->lastError());
        return;
    }
    for (UniQueryimagefille->first(); !UniQueryimagefille->eof(); UniQueryimagefille->next()) {
        // Passing the list to the constructor adds the item to it and gives it ownership; clear()
        // deletes the item later.
        auto* item = new QListWidgetItem(cxDBVerticalGrid1);
        const int page = UniQueryimagefille->fieldByName(QStringLiteral("PAGE_BATCH")).asInteger();
        item->setData(role_batch, UniQueryimagefille->fieldByName(QStringLiteral("ID_BATCH")).asInteger());
        item->setData(role_page, page);
        item->setToolTip(QString::number(page));
        QImage image;
        const QVariant v = UniQueryimagefille->fieldByName(QStringLiteral("DOCUMENT")).value();
        // A page whose image is null or unreadable keeps its item without an icon and can still be
        // clicked. The others are fitted into the 100 by 135 icon: an image of 1000 by 2700
        // becomes 50 by 135.
        if (!v.isNull() && image.loadFromData(v.toByteArray()))
            item->setIcon(QIcon(QPixmap::fromImage(
                image.scaled(cxDBVerticalGrid1->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    }
    // Making the first item current fills the page number through currentItemChanged. It raises no
    // itemClicked, so the main preview keeps the selected page.
    if (cxDBVerticalGrid1->count() > 0)
        cxDBVerticalGrid1->setCurrentRow(0);
}

// Draws by batch and page number, not by grid row, because an annex need not be among the rows the
// search found.
void TFhistorique2::affiche_page_annexe(int batch, int page)
{
    dessine_page(batch, page);
}

// ---------------------------------------------------------------------------
// Commands

void TFhistorique2::PDFClick()
{
    // The en_traitement test is needed because the customer export handles events while it runs,
    // so a click can arrive in the middle of it, and both commands use the same image queries.
    if (en_traitement || !UniTablebatch_page->active() || UniTablebatch_page->isEmpty())
        return;
    const int b = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
    const int p = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    const QString propose =
        texte_nom_fichier(QStringLiteral("FACTURE ") + UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).asString()
                          + QLatin1Char(' ') + UniTablebatch_page->fieldByName(QStringLiteral("REF_document")).asString()
                          + QLatin1Char(' ')
                          + date_colonne_jma(UniTablebatch_page->fieldByName(QStringLiteral("Date_document")).value()))
        + QStringLiteral(".pdf");
    // The folder in RENS_04 is proposed only if it exists; an empty or stale one falls back to the
    // home folder.
    const QString depart = DataModule1->UniTable_societe->fieldByName(QStringLiteral("RENS_04")).asString().trimmed();
    QFileDialog dialogue(this, QString(), QDir(QFileInfo(depart).isDir() ? depart : QDir::homePath()).filePath(propose),
                         QStringLiteral("PDF (*.PDF)"));
    dialogue.setObjectName(QStringLiteral("SaveDialogpdf"));
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    dialogue.setOption(QFileDialog::DontUseNativeDialog, true);
    dialogue.setDefaultSuffix(QStringLiteral("pdf"));
    // The pointer refers to a local dialog, so it is valid only during exec() and is reset before
    // any return.
    SaveDialogpdf = &dialogue;
    const bool ok = dialogue.exec() == QDialog::Accepted && !dialogue.selectedFiles().isEmpty();
    SaveDialogpdf = nullptr;
    if (!ok)
        return;
    // The file keeps the name the user gave, case included; the annexes
    // take its stem and its extension.
    const QString choisi = dialogue.selectedFiles().first();
    if (const QString refus = refus_fichier_programme(choisi); !refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    const bool en_pdf = choisi.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    // "Facture.PDF" gives the stem "Facture" and annexes such as "Facture annexe 1.PDF". A name
    // with another ending is kept whole: "Facture.txt" leads to "Facture.txt annexe 1.pdf".
    const QString base = en_pdf ? choisi.chopped(4) : choisi;
    const QString extension = en_pdf ? choisi.right(4) : QStringLiteral(".pdf");
    const QByteArray jpeg = apercu(UniQueryimageexport, b, p);
    if (jpeg.isEmpty())
        return;
    // The main document is written first, and its failure ends the command before any annex is
    // written.
    QString erreur = pdf_d_image(jpeg, choisi);
    if (!erreur.isEmpty()) {
        affiche_message(QStringLiteral("Export impossible : ") + choisi + u'\r' + erreur, true, 0);
        return;
    }
    int compte = 0;
    // These are the images charge_annexes left open for the current row; the loop goes back to the
    // first because the strip has already read them to the end.
    if (UniQueryimagefille->active() && !Panel5->isHidden() && !UniQueryimagefille->isEmpty()) {
        for (UniQueryimagefille->first(); !UniQueryimagefille->eof(); UniQueryimagefille->next()) {
            const QVariant v = UniQueryimagefille->fieldByName(QStringLiteral("DOCUMENT")).value();
            if (v.isNull())
                continue;
            // Counted after the null test, so the numbers have no gaps: if the second of three
            // images is null, the files are "annexe 1" and "annexe 2".
            ++compte;
            const QString annexe = base + QStringLiteral(" annexe ") + QString::number(compte) + extension;
            // A failed annex does not stop the others; only the first failure is kept for the
            // message.
            const QString e = pdf_d_image(v.toByteArray(), annexe);
            if (!e.isEmpty() && erreur.isEmpty())
                erreur = annexe + u'\r' + e;
        }
    }
    if (!erreur.isEmpty())
        affiche_message(QStringLiteral("Export impossible : ") + erreur, true, 0);
    QString question = QStringLiteral("Export ") + QFileInfo(choisi).fileName() + QStringLiteral(" terminé") + QStringLiteral("\r\r");
    if (compte > 0)
        question += QStringLiteral("Il y a ") + QString::number(compte) + QStringLiteral(" doc(s) annexe(s) pour ce document")
                    + QStringLiteral("\r");
    question += QStringLiteral("\r") + QStringLiteral("Voulez vous charger le document principal?");
    // The question also reports the result of the export, so it stands first in the condition:
    // with the file tests ahead of it, a name without .pdf would end with no report.
    if (question_oui_non(question) && en_pdf && QFileInfo(choisi).isFile())
        ouvre_document(this, choisi, QString(), QString(), 1, false);
}

// Walks the displayed rows, keeps the company's own invoices and writes each with its annexes into
// the customer's folder. It calls charge_annexes for each invoice, which overwrites the strip and
// memfillefinal; the last lines therefore reload them.
void TFhistorique2::export_factures_clients()
{
    if (en_traitement || !UniTablebatch_page->active())
        return;
    const QString repertoire = choisit_dossier(QStringLiteral("Export facts clts triées en format PDF"));
    if (repertoire.isEmpty())
        return;
    if (const QString refus = refus_fichier_programme(repertoire); !refus.isEmpty()) {
        affiche_message(refus, true, 0);
        return;
    }
    int fichiers = 0, manquants = 0;
    const QVector<int> lignes = lignes_affichees();
    // Set before the first processEvents, so that clicks handled during the loop cannot start
    // another command on the same queries. The loop is left by break, not return, so the cleanup
    // after it still runs.
    en_traitement = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Formprogresswexo = new TFormprogresswexo(this);
    Formprogresswexo->label1->setText(QStringLiteral("Export factures clients"));
    // qMax keeps the range at 1 to 1 when the list is empty.
    Formprogresswexo->ProgressBar1->setRange(1, qMax(1, int(lignes.size())));
    Formprogresswexo->annule->setVisible(true);
    Formprogresswexo->setWindowTitle(QStringLiteral("Export factutrd clients en cours"));
    Formprogresswexo->show();
    const QString siret = DataModule1->UniTable_societe->fieldByName(QStringLiteral("SIRET")).asString();
    grillepage->setUpdatesEnabled(false);
    // A folder that cannot be used goes into echec and stops the export; a PDF that cannot be
    // written goes into raison and the loop carries on.
    QString echec;
    QString raison;  // the first PDF that could not be written
    for (int r = 1; r <= lignes.size(); ++r) {
        const int ligne = lignes.at(r - 1);
        const page_compta d = page_ligne(ligne);
        // The company's own invoices only.
        if (document_de_la_societe(d, siret)) {
            const fichiers_facture_client f = noms_facture_client(
                d.Nom_fournisseur, d.REF_document, date_texte_annexe(d), en_euros(d.Total_TTC), d.CPTE_TTC);
            // An invoice without a customer code is still exported; it is only counted for the
            // closing warning.
            if (f.sans_code)
                ++manquants;
            // The two parts are joined without a separator, so f.dossier has to bring its own.
            const QString dossier = repertoire + f.dossier;
            // mkpath also succeeds when the folder already exists, so several invoices can share
            // one. The second test catches an existing folder that cannot be written to.
            if (!QDir().mkpath(dossier) || !QFileInfo(dossier).isWritable()) {
                echec = dossier;
                break;
            }
            const QByteArray jpeg = apercu(UniQueryimageexport, d.ID_BATCH, d.Page_BATCH);
            if (!jpeg.isEmpty()) {
                // chopped(4) takes off a four-character ending, so "F12.pdf" becomes "F12.PDF"; a
                // name without such an ending would lose part of its stem.
                const QString pdf = dossier + QLatin1Char('/') + f.facture.chopped(4) + QStringLiteral(".PDF");
                const QString e = pdf_d_image(jpeg, pdf);
                if (e.isEmpty())
                    ++fichiers;
                else if (raison.isEmpty())
                    raison = pdf + u'\r' + e;
                // Called whether or not the main PDF was written, so the annexes are attempted
                // even after that failure. The image query then holds the annexes of d, not those
                // of the grid's current row.
                charge_annexes(d);
                if (UniQueryimagefille->active() && !UniQueryimagefille->isEmpty()) {
                    int n = 0;
                    for (UniQueryimagefille->first(); !UniQueryimagefille->eof(); UniQueryimagefille->next()) {
                        const QVariant v = UniQueryimagefille->fieldByName(QStringLiteral("DOCUMENT")).value();
                        if (v.isNull())
                            continue;
                        const QString annexe = dossier + QLatin1Char('/') + f.annexe_base + QStringLiteral(" annexe ")
                                               + QString::number(++n) + QStringLiteral(".PDF");
                        const QString ea = pdf_d_image(v.toByteArray(), annexe);
                        if (ea.isEmpty())
                            ++fichiers;
                        else if (raison.isEmpty())
                            raison = annexe + u'\r' + ea;
                    }
                }
            }
        }
        // Events are handled only on each sixth row, so a click on cancel may wait several rows
        // before annulons is seen. With 20 rows the display stops at 18.
        if (r % 6 == 0) {
            // The texts are set before the window is repainted, so that it
            // shows where the export stands.
            Formprogresswexo->ProgressBar1->setValue(r);
            Formprogresswexo->label2->setText(QString::number(r) + QStringLiteral(" sur ") + QString::number(lignes.size())
                                              + QStringLiteral(" document(s)"));
            Formprogresswexo->label3->setText(QString::number(fichiers)
                                              + QStringLiteral(" facture(s) client(s) et annexe exportée(s)"));
            QCoreApplication::processEvents();
        }
        // The test comes after the row's files are written, so cancelling leaves a finished
        // invoice, and the files already exported stay in place.
        if (Formprogresswexo->annulons) {
            QCoreApplication::processEvents();
            break;
        }
    }
    delete Formprogresswexo;
    Formprogresswexo = nullptr;
    grillepage->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    en_traitement = false;
    // A folder failure is reported ahead of a PDF failure, and the count of files follows in both
    // cases, since part of the export may have succeeded.
    if (!echec.isEmpty())
        affiche_message(QStringLiteral("Création du dossier impossible :\r") + echec, true, 0);
    else if (!raison.isEmpty())
        affiche_message(QStringLiteral("Export impossible : ") + raison, true, 0);
    if (fichiers == 0)
        affiche_message(QStringLiteral("Pas de nouveau document exporté"), false, 0);
    else
        affiche_message(QString::number(fichiers) + QStringLiteral(" document(s) exporté(s) dans ") + QStringLiteral("\r")
                            + repertoire,
                        false, 0);
    if (manquants > 0)
        affiche_message(QStringLiteral("ATTENTION ") + QString::number(manquants) + QStringLiteral(" doc(s) sans code clt"),
                        false, 0);
    // The strip still shows the annexes of the last invoice exported. The timer is started
    // explicitly because first() changes no row when the cursor is already there.
    UniTablebatch_page->first();
    Timerchangepage->start();
}

// Copies the displayed rows as tab-separated text with a heading line. Headings and cells apply
// the same hidden-column test, which keeps them aligned. Columns follow the model's order, even if
// the user has moved them on screen. Two visible columns and one row give "A\tB\r\n1\t2\r\n".
void TFhistorique2::AdvGlowButton11Click()
{
    QStringList lignes;
    QStringList entete;
    const int colonnes = DataSourcebatch_page->columnCount();
    for (int c = 0; c < colonnes; ++c)
        if (!grillepage->isColumnHidden(c))
            entete << DataSourcebatch_page->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    lignes << entete.join(u'\t');
    for (int r : lignes_affichees()) {
        QStringList l;
        for (int c = 0; c < colonnes; ++c)
            if (!grillepage->isColumnHidden(c))
                l << DataSourcebatch_page->index(r, c).data(Qt::DisplayRole).toString();
        lignes << l.join(u'\t');
    }
    QApplication::clipboard()->setText(lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TFhistorique2::Button1Click()
{
    // Calling an empty std::function throws, so ouvre_batch_ocr is tested here as well as when the
    // button is enabled.
    if (mode_consultation || en_traitement || !ouvre_batch_ocr || !UniTablebatch_page->active()
        || UniTablebatch_page->isEmpty())
        return;
    const int batch = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
    const int page = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    if (vide_batch_a_traiter)
        vide_batch_a_traiter();
    // The call is modal, so the second vide_batch_a_traiter runs only once the OCR window has
    // closed, clearing whatever batch name was set meanwhile.
    ouvre_batch_ocr(this, batch, page);
    if (vide_batch_a_traiter)
        vide_batch_a_traiter();
}
