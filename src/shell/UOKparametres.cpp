/*
 * Edits the shared correction list, the chart of accounts and the supplier and customer cards on
 * the pages of one tab control. The constructor builds the pages, loads the corrections and
 * document models through DataModule1, and lends the dialog's own champs_plan fields to the chart
 * frame as its state. Grid entries go through DataSource1 into dxMemfiltres, a table of the data
 * module that the models, commands and closing steps share. change_page saves pending rows before
 * it accepts a new page. Closing goes through done and ferme, which save, write and reread the
 * lists in that order, and a refused row or failed write leaves the dialog open.
 */
#include "UOKparametres.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "UOKmessage.h"
#include "Ucadrefournisseurs.h"
#include "Udatamodule1.h"
#include "Uokcherche2.h"
#include "Umain.h"
#include "dataset.h"
#include "gridmodel.h"
#include "memtable.h"
#include "modele_saisie.h"
#include "outils_grille.h"

TOKparametres* OKparametres = nullptr;
std::function<void(QWidget*)> TOKparametres::import_pelvo2022;

using namespace outils_grille;

namespace {

const QString k_mot = QStringLiteral("Mot_a_corriger");
const QString k_correction = QStringLiteral("Correction");
const QString k_debut = QStringLiteral("Debut_ligne");

// A null dataset counts as having nothing pending, so callers can pass a pointer without testing
// it first.
bool en_saisie(const Dataset* ds)
{
    return ds && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert);
}

} // namespace

TOKparametres::TOKparametres(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OKparametres"));
    // 1. Caption, main window's tiles hidden, import flag and search state.
    setWindowTitle(QStringLiteral("Paramêtres "));
    if (Fmain)
        Fmain->voiemenu(false);
    // The chart frame's posting rules read this flag through the state it is lent, and skip their
    // checks while it is true. It has to be false before the frame is built and the table opened.
    charge_plan_comptable = false;
    efface_recherche();
    sablier s;

    auto* disposition = new QVBoxLayout(this);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    disposition->addWidget(cxPageControl1);

    cxTabmodele = new QWidget(cxPageControl1);
    cxTabmodele->setObjectName(QStringLiteral("cxTabmodele"));
    cxTabfiltre = new QWidget(cxPageControl1);
    cxTabfiltre->setObjectName(QStringLiteral("cxTabfiltre"));
    cxTabSheet1 = new QWidget(cxPageControl1);
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet2 = new QWidget(cxPageControl1);
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    // The order of these calls fixes the page indexes: 0 models, 1 corrections, 2 chart, 3 cards.
    // Hiding tab 0 below does not renumber the others, so page_precedente_ starts at 2 when the
    // chart page is chosen.
    cxPageControl1->addTab(cxTabmodele, QStringLiteral("Modeles de scan"));
    cxPageControl1->addTab(cxTabfiltre, QStringLiteral("Corrections d'erreur et filtrage"));
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("Plan comptable"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("Fournisseurs et tiers"));
    // The document models are kept by the OCR windows; their page is not
    // offered.
    cxPageControl1->setTabVisible(0, false);

    // 2. The chart page and its table.
    auto* page_plan = new QVBoxLayout(cxTabSheet1);
    // The dialog passes itself as the champs_plan state, so the search text and the import flag
    // are the same fields on both sides. The second argument selects the dialog variant of the
    // frame, with its extra column, row count and button.
    cadre = new cadre_plan(*this, true, cxTabSheet1);
    page_plan->addWidget(cadre);
    // From here on these members are aliases of the frame's widgets and table. The frame keeps the
    // ownership, so they must not be deleted or replaced through the dialog.
    UniTable_plan = cadre->UniTable_plan;
    grilleplan = cadre->grilleplan;
    Edit1 = cadre->Edit1;
    Edit2 = cadre->Edit2;
    cxChecknum = cadre->cxChecknum;
    // The static function is tested when the button is used, not here, so it may be installed
    // after the dialog has been created.
    cadre->import_pelvo = [](QWidget* p) {
        if (import_pelvo2022)
            import_pelvo2022(p);
    };
    connect(cadre, &cadre_plan::fermer, this, [this] { done(1); });
    list_plan.clear();

    // 3 and 4. Corrections and models.
    cree_page_filtre();
    // Runs after the grid and its model exist, since both loops work on the table that the grid
    // already shows. Load errors are displayed from here, before the dialog itself is shown.
    prepare_donnees();

    // 5. The paste list.
    listecoller.clear();

    // 6. The card page.
    auto* page_cartes = new QVBoxLayout(cxTabSheet2);
    Cadrefournisseurs1 = new TCadrefournisseurs(cxTabSheet2);
    page_cartes->addWidget(Cadrefournisseurs1);
    if (auto* liste = Cadrefournisseurs1->findChild<QWidget*>(QStringLiteral("Panel_liste")))
        liste->setMinimumWidth(490);
    // The list also shows each card's identifier here.
    Cadrefournisseurs1->DataSourcefournisseur->setColumns(
        {QStringLiteral("Raison_sociale"), QStringLiteral("cptegestion"), QStringLiteral("Identification")});
    {
        QHeaderView* entete = Cadrefournisseurs1->grillefournisseur->horizontalHeader();
        entete->setSectionResizeMode(0, QHeaderView::Stretch);
        entete->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        entete->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    }
    Cadrefournisseurs1->SpeedButton2->setText(QStringLiteral("Fermer"));
    Cadrefournisseurs1->SpeedButton2->setToolTip(QStringLiteral("Fermer"));
    Cadrefournisseurs1->SpeedButton2->show();
    connect(Cadrefournisseurs1->SpeedButton2, &QToolButton::clicked, this, [this] { done(1); });
    // The frame may have opened its table already, so it is opened only when still inactive. A
    // failure is reported but does not stop the dialog, whose other pages remain usable.
    if (!Cadrefournisseurs1->UniTablefournisseur->active() && !Cadrefournisseurs1->UniTablefournisseur->open())
        signale(Cadrefournisseurs1->UniTablefournisseur->lastError());

    // The starting page is chosen and remembered before currentChanged is connected, so this first
    // choice does not run change_page. A page chosen later by the caller does run it, with the
    // chart as the page being left.
    cxPageControl1->setCurrentWidget(cxTabSheet1);
    page_precedente_ = cxPageControl1->currentIndex();
    connect(cxPageControl1, &QTabWidget::currentChanged, this, &TOKparametres::change_page);
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1200, 800);
}

TOKparametres::~TOKparametres()
{
    // The table belongs to the data module, not to this dialog, so a row still being typed is
    // dropped here rather than left pending for the next user of the table.
    if (DataModule1 && DataModule1->dxMemfiltres)
        DataModule1->dxMemfiltres->cancel();
}

void TOKparametres::cree_page_filtre()
{
    auto* disposition = new QVBoxLayout(cxTabfiltre);
    auto* barre = new QHBoxLayout;
    barre->addWidget(new QLabel(QStringLiteral("Corrections d'erreur et filtrage"), cxTabfiltre));
    barre->addStretch(1);
    filtre_fermer = bouton_icone(cxTabfiltre, QStringLiteral("filtre_fermer"), QStyle::SP_DialogCloseButton,
                                 QStringLiteral("Fermer"));
    barre->addWidget(filtre_fermer);
    disposition->addLayout(barre);

    auto* milieu = new QHBoxLayout;
    Panel_filtre = new QWidget(cxTabfiltre);
    Panel_filtre->setObjectName(QStringLiteral("Panel_filtre"));
    auto* colonne = new QVBoxLayout(Panel_filtre);
    const boutons_panneau panneau = cree_boutons_panneau(Panel_filtre, colonne, QStringLiteral("filtre_"));
    filtre_premier = panneau.premier;
    filtre_dernier = panneau.dernier;
    filtre_precedent = panneau.precedent;
    filtre_suivant = panneau.suivant;
    filtre_ajout = panneau.ajout;
    filtre_efface = panneau.efface;
    filtre_recherche = panneau.recherche;
    filtre_occurence = panneau.occurence;
    colonne->addStretch(1);
    // Presses on the panel's own surface, beside its buttons, are turned into page moves of the
    // grid by eventFilter.
    Panel_filtre->installEventFilter(this);
    milieu->addWidget(Panel_filtre);

    auto* droite = new QVBoxLayout;
    grille = new QTableView(cxTabfiltre);
    grille->setObjectName(QStringLiteral("grille"));
    grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    grille->verticalHeader()->hide();
    // DataModule1 must exist before the dialog is created. The handlers below keep this pointer by
    // value, so the table object has to stay the same one for the life of the dialog, even when
    // its rows are reloaded.
    MemTable* filtres = DataModule1->dxMemfiltres;
    DataSource1 = new modele_saisie(filtres, this);
    DataSource1->setColumns({k_mot, k_correction, k_debut},
                            {QStringLiteral("Chaine de caractères à corriger"), QStringLiteral("Correction"),
                             QStringLiteral("Debut_ligne")});
    DataSource1->setColonneCase(k_debut);
    grille->setModel(DataSource1);
    DataSource1->attachView(grille);
    auto* delegue = new delegue_ligne(grille);
    delegue->setLargeur(k_mot, 100);
    delegue->setLargeur(k_correction, 100);
    grille->setItemDelegate(delegue);
    grille->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grille->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    connect(DataSource1, &modele_saisie::refus, this, &TOKparametres::signale);
    droite->addWidget(grille, 1);

    // The navigator: row moves, save and cancel.
    DBNavigator1 = new QWidget(cxTabfiltre);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    // A row that was pending before the move and still is afterwards was refused, so its error is
    // shown. The result of the move itself is ignored: asking for the previous row on the first
    // one is not an error. The state is read after termine_saisie so that whatever that call puts
    // in the row counts.
    auto deplace = [this, filtres](const std::function<bool()>& f) {
        DataSource1->termine_saisie();
        const bool avant = en_saisie(filtres);
        f();
        if (avant && en_saisie(filtres))
            signale(filtres->lastError());
    };
    const struct {
        const char* nom;
        QStyle::StandardPixmap icone;
        const char* aide;
        std::function<void()> action;
    } boutons[] = {
        {"nav_premier", QStyle::SP_MediaSkipBackward, "Premier", [=] { deplace([=] { return filtres->first(); }); }},
        {"nav_precedent", QStyle::SP_MediaSeekBackward, "Précédent", [=] { deplace([=] { return filtres->prior(); }); }},
        {"nav_suivant", QStyle::SP_MediaSeekForward, "Suivant", [=] { deplace([=] { return filtres->next(); }); }},
        {"nav_dernier", QStyle::SP_MediaSkipForward, "Dernier", [=] { deplace([=] { return filtres->last(); }); }},
        {"nav_enregistrer", QStyle::SP_DialogSaveButton, "Enregistrer",
         [this, filtres] {
             // Saving with no pending row does nothing; post is reached only in the Edit or Insert
             // state.
             DataSource1->termine_saisie();
             if (en_saisie(filtres) && !filtres->post())
                 signale(filtres->lastError());
         }},
        {"nav_annuler", QStyle::SP_DialogCancelButton, "Annuler", [filtres] { filtres->cancel(); }},
    };
    for (const auto& b : boutons) {
        // The object names are plain ASCII, but the hints contain accents such as in "Précédent"
        // and must be read as UTF-8.
        QToolButton* t = bouton_icone(DBNavigator1, QString::fromLatin1(b.nom), b.icone, QString::fromUtf8(b.aide));
        // connect stores its own copy of the action, so the local array may disappear when the
        // method returns.
        connect(t, &QToolButton::clicked, this, b.action);
        nav->addWidget(t);
    }
    nav->addStretch(1);
    droite->addWidget(DBNavigator1);
    milieu->addLayout(droite, 1);
    disposition->addLayout(milieu, 1);

    // The side panel repeats the navigator's moves through the same deplace, copied into each
    // handler, so a refused row is reported alike from both places.
    connect(filtre_premier, &QToolButton::clicked, this, [=] { deplace([=] { return filtres->first(); }); });
    connect(filtre_dernier, &QToolButton::clicked, this, [=] { deplace([=] { return filtres->last(); }); });
    connect(filtre_precedent, &QToolButton::clicked, this, [=] { deplace([=] { return filtres->prior(); }); });
    connect(filtre_suivant, &QToolButton::clicked, this, [=] { deplace([=] { return filtres->next(); }); });
    connect(filtre_ajout, &QToolButton::clicked, this, &TOKparametres::ajoute_correction);
    connect(filtre_efface, &QToolButton::clicked, this, &TOKparametres::efface_correction);
    connect(filtre_recherche, &QToolButton::clicked, this, &TOKparametres::recherche_correction);
    connect(filtre_occurence, &QToolButton::clicked, this, &TOKparametres::occurence_suivante_correction);
    connect(filtre_fermer, &QToolButton::clicked, this, [this] { done(1); });
}

// Steps 3 and 4 of the creation: the corrections and models reloaded from
// the user files, every correction with an explicit Debut_ligne and every
// model with a contrast option.
void TOKparametres::prepare_donnees()
{
    MemTable* filtres = DataModule1->dxMemfiltres;
    try {
        DataModule1->charge_filtres(false);
        // Set only once the load has returned without an exception. ferme reads this flag before
        // writing, which prevents a list that could not be read from replacing the existing file.
        filtres_charges_ = true;
    } catch (const erreur_donnees& e) {
        signale(e.message());
    }
    if (filtres_charges_) {
        suspension gel(filtres);
        filtres->first();
        while (!filtres->eof()) {
            // Only a null value is filled in. A row that already holds true or false is left
            // untouched and is not posted again.
            if (!filtres->fieldByName(k_debut).asBoolean() && filtres->fieldByName(k_debut).isNull()) {
                filtres->edit();
                filtres->fieldByName(k_debut).set(false);
                if (!filtres->post()) {
                    // A row the rules refuse (no word to correct) keeps its value.
                    filtres->cancel();
                }
            }
            // The loop also stops when next fails, so it cannot turn forever on a row the cursor
            // is unable to leave.
            if (!filtres->next())
                break;
        }
        filtres->first();
    }

    MemTable* modeles = DataModule1->dxMemconfig;
    try {
        DataModule1->charge_config(false);
        config_chargee_ = true;
    } catch (const erreur_donnees& e) {
        signale(e.message());
    }
    if (config_chargee_) {
        suspension gel(modeles);
        modeles->first();
        while (!modeles->eof()) {
            // A model without the option receives 2; one that already holds another value, 0 for
            // example, keeps it. As with the corrections, a refused post is cancelled so that the
            // cursor can move on.
            if (modeles->fieldByName(QStringLiteral("Option2")).isNull()) {
                modeles->edit();
                modeles->fieldByName(QStringLiteral("Option2")).set(2);
                if (!modeles->post())
                    modeles->cancel();
            }
            if (!modeles->next())
                break;
        }
        modeles->first();
    }
}

void TOKparametres::signale(const QString& message)
{
    // An empty text shows nothing, so callers can pass lastError or an unused error string without
    // testing it.
    if (!message.isEmpty())
        affiche_message(message, true, 0);
}

// Before the new page: pending rows saved (a chart row the rules refuse
// keeps the chart page), the chart reread, the search state cleared.
void TOKparametres::change_page(int index)
{
    DataSource1->termine_saisie();
    // Putting the old page back emits currentChanged again from inside this method. The flag makes
    // that nested call return here, before it saves anything a second time or changes
    // page_precedente_.
    if (retour_page_)
        return;
    // The tab control has already switched when this runs, so a refusal means going back. Leaving
    // the chart (2) for the cards (3) with a refused row sets index 2 again, and the frame has
    // already shown the reason.
    if (page_precedente_ == cxPageControl1->indexOf(cxTabSheet1) && !cadre->enregistre_et_relit()) {
        retour_page_ = true;
        cxPageControl1->setCurrentIndex(page_precedente_);
        retour_page_ = false;
        return;
    }
    // Both tables are checked whichever page is being left, and the first refusal restores the
    // previous page.
    for (MemTable* t : {DataModule1->dxMemconfig, DataModule1->dxMemfiltres}) {
        if (en_saisie(t) && !t->post()) {
            signale(t->lastError());
            retour_page_ = true;
            cxPageControl1->setCurrentIndex(page_precedente_);
            retour_page_ = false;
            return;
        }
    }
    // The pages share one search state. Without this reset, the next-occurrence button of the new
    // page would go on with a text searched for on the old one. The page is remembered last, once
    // nothing can refuse the change any more.
    efface_recherche();
    page_precedente_ = index;
}

bool TOKparametres::ferme()
{
    // Ends the cell entry first, so that its value is part of the row saved below. Returning false
    // from this method keeps the dialog open; the frame's enregistre displays its own error, the
    // two tables need signale.
    DataSource1->termine_saisie();
    // 1. Pending rows.
    if (!cadre->enregistre())
        return false;
    for (MemTable* t : {DataModule1->dxMemconfig, DataModule1->dxMemfiltres}) {
        if (en_saisie(t) && !t->post()) {
            signale(t->lastError());
            return false;
        }
    }
    // 2 and 3. Saved to the common folder, then read back. A list whose file
    // could not be read at the opening is not written over it.
    QString erreur;
    // Tells a failed write from a failed reread: the first keeps the dialog open, the second is
    // shown but still lets it close, since the lists are written by then.
    bool ecrit = true;
    {
        sablier s;
        try {
            // An exception from the first save skips the second one, and the reread as well. The
            // rows in memory are then kept for another attempt at closing.
            if (filtres_charges_)
                DataModule1->sauve_filtres();
            if (config_chargee_)
                DataModule1->sauve_config();
        } catch (const erreur_donnees& e) {
            erreur = e.message();
            ecrit = false;
        }
        if (ecrit) {
            try {
                DataModule1->charge_filtres(false);
                DataModule1->charge_config(false);
            } catch (const erreur_donnees& e) {
                erreur = e.message();
            }
        }
    }
    signale(erreur);
    if (!ecrit)
        return false;
    // 4. The main window's tiles again.
    if (Fmain)
        Fmain->voiemenu(true);
    return true;
}

void TOKparametres::done(int)
{
    // The requested result is ignored. QDialog sends accept, reject, Escape and the title bar
    // close through done, so none of them gets round the saving steps, and the caller receives 1
    // in every case.
    if (!ferme())
        return;
    QDialog::done(1);
}

// ---------------------------------------------------------------------------
// Corrections page

void TOKparametres::ajoute_correction()
{
    DataSource1->termine_saisie();
    MemTable* t = DataModule1->dxMemfiltres;
    grille->setFocus();
    // A pending row is posted before the new one is appended. If it is refused, nothing is added
    // and the cursor stays on it so that it can be corrected.
    if (en_saisie(t) && !t->post()) {
        signale(t->lastError());
        return;
    }
    t->last();
    if (!t->append()) {
        signale(t->lastError());
        return;
    }
    t->fieldByName(k_mot).set(QStringLiteral(""));
    const int ligne = DataSource1->ligne_insertion();
    // A negative row means that the model shows no inserted row, and the current cell is then left
    // alone.
    if (ligne >= 0)
        grille->setCurrentIndex(DataSource1->index(ligne, 0));
}

void TOKparametres::efface_correction()
{
    DataSource1->termine_saisie();
    MemTable* t = DataModule1->dxMemfiltres;
    // With a row being typed, the button gives up that entry and stops. A second press is needed
    // to delete the saved row under the cursor, which is done without a question.
    if (en_saisie(t)) {
        t->cancel();
        return;
    }
    if (!t->isEmpty() && !t->remove())
        signale(t->lastError());
}

void TOKparametres::recherche_correction()
{
    // The old search is cleared before the prompt, so cancelling the prompt also ends it and the
    // next-occurrence button then does nothing.
    efface_recherche();
    TOKcherche2 dlg(nullptr);
    dlg.cxGroupBox2->hide();
    if (dlg.exec() != 1)
        return;
    rechlib = dlg.cxlib->text();
    cherche_correction(true);
}

void TOKparametres::occurence_suivante_correction()
{
    if (rechlib.isEmpty() && rechcpte.isEmpty() && rechsup == 0 && rechinf == 0)
        return;
    cherche_correction(false);
}

void TOKparametres::cherche_correction(bool depuis_le_debut)
{
    DataSource1->termine_saisie();
    MemTable* t = DataModule1->dxMemfiltres;
    // The text is the only criterion used here, even though the caller above also looks at the
    // account and amount fields of the shared state.
    if (rechlib.isEmpty())
        return;
    if (en_saisie(t) && !t->post()) {
        signale(t->lastError());
        return;
    }
    const QString cherche = rechlib.toUpper();
    bool trouve = false;
    {
        sablier s;
        suspension gel(t);
        // A continued search starts on the following row; starting on the current one would find
        // the same match again.
        if (depuis_le_debut)
            t->first();
        else
            t->next();
        while (!t->eof()) {
            // Both texts are joined without a separator and compared in upper case, so a match may
            // run across them: "ABC" corrected to "DEF" is found by "cd". On a match the cursor
            // stays on that row.
            if ((t->fieldByName(k_mot).asString() + t->fieldByName(k_correction).asString()).toUpper().contains(cherche)) {
                trouve = true;
                break;
            }
            if (!t->next())
                break;
        }
    }
    // The block above has ended, so its two guard objects are already released when the message
    // appears. Clearing the state means that a further search needs a new text.
    if (!trouve) {
        efface_recherche();
        signale(QStringLiteral("Occurence non trouvée"));
    }
}

void TOKparametres::page_grille(bool vers_le_haut)
{
    // The member hides the helper of the same name, hence the qualified call.
    outils_grille::page_grille(grille, vers_le_haut);
}

bool TOKparametres::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel_filtre && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        // The press position decides the direction: on a panel 400 high, a press at 150 pages up
        // and one at 200 or below pages down. Returning true consumes the event.
        page_grille(m->position().y() < Panel_filtre->height() / 2.0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
