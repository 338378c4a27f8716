/*
 * Shows and edits the chart of accounts of a dossier in a frame used both inside a larger dialog
 * and in a small stand-alone window; the dialogue_ flag selects the variant. Typed values pass
 * through saisie, and the row is checked again in beforePost before it reaches the table. State
 * signals of the table lock or unlock the account column and choose which form of the code is
 * visible. Commands, filters and importers save the pending row first, and the importers then
 * raise a flag shared through etat_ that suspends the posting checks. creation_compte_plan runs
 * the stand-alone window and returns the account last posted in it.
 */
#include "UOKplan_comptable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokcherche2.h"
#include "Uokoption.h"
#include "Utools.h"
#include "Utools_identifiants.h"
#include "Utools_texte.h"
#include "dataset.h"
#include "imports_plan.h"
#include "modele_saisie.h"
#include "outils_grille.h"
#include "validateurs.h"

TOKplan_comptable* OKplan_comptable = nullptr;

using namespace outils_grille;

namespace {

// Compte, Libelle and Accelerateur are typed by the user. COMPTE_NUM, Nb_char and Classe are
// calculated from the account by onCalcFields and are never entered.
const QString k_compte = QStringLiteral("Compte");
const QString k_num = QStringLiteral("COMPTE_NUM");
const QString k_nb = QStringLiteral("Nb_char");
const QString k_libelle = QStringLiteral("Libelle");
const QString k_acc = QStringLiteral("Accelerateur");
const QString k_classe = QStringLiteral("Classe");

// The account limit leads to a refusal with a message, while the label, the accelerator and the
// numeric form are silently cut to theirs.
constexpr int largeur_compte = 20;
constexpr int largeur_libelle = 50;
constexpr int largeur_accelerateur = 6;
constexpr int largeur_compte_num = 15;

// Expects upper-case text: a lower-case "c" is refused. S and 0 are accepted as first characters
// even though classe_de gives them no class.
bool premiere_lettre_valide(const QString& t)
{
    if (t.isEmpty())
        return false;
    const QChar c = t.at(0);
    return (c >= u'0' && c <= u'9') || c == u'C' || c == u'F' || c == u'S';
}

QPushButton* bouton_texte(QWidget* parent, const QString& nom, const QString& texte)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    // Inside a QDialog a push button is an auto-default one, and Enter typed in a filter field
    // could then press it and start a copy or an import.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// The calculated columns

QString cadre_plan::classe_de(const QString& compte)
{
    if (compte.isEmpty())
        return QString();
    // "401000" gives "4", "CDUPONT" gives "Clients" and "FDURAND" gives "Fournisseurs". Codes
    // beginning with 0, S or another letter have an empty class.
    const QChar c = compte.at(0);
    if (c >= u'1' && c <= u'9')
        return QString(c);
    if (c == u'C')
        return QStringLiteral("Clients");
    if (c == u'F')
        return QStringLiteral("Fournisseurs");
    return QString();
}

QString cadre_plan::compte_num_de(const QString& compte)
{
    // "CDUPONT" becomes "411DUPONT", and an account that starts with neither C nor F keeps its
    // code. The cut comes after the prefix: C followed by 14 characters makes 17 and loses its
    // last two.
    QString r = compte;
    if (compte.startsWith(u'C'))
        r = QStringLiteral("411") + compte.mid(1);
    else if (compte.startsWith(u'F'))
        r = QStringLiteral("401") + compte.mid(1);
    return r.left(largeur_compte_num);
}

int cadre_plan::nb_char_de(const QString& compte)
{
    if (compte.isEmpty())
        return 0;
    // Counts the code without its trailing zeros, in numeric form: "401000" counts 3, "CDUPONT"
    // counts 9 as "411DUPONT", and "000" counts 1 because its first character is put back. Unlike
    // COMPTE_NUM, the length is not limited to 15.
    QString r = supprime_zeros_fin(compte);
    if (r.isEmpty())
        r = compte.left(1);  // at least one character stays
    if (r.startsWith(u'C'))
        r = QStringLiteral("411") + r.mid(1);
    else if (r.startsWith(u'F'))
        r = QStringLiteral("401") + r.mid(1);
    return int(r.size());
}

// ---------------------------------------------------------------------------

cadre_plan::cadre_plan(champs_plan& etat, bool dialogue, QWidget* parent, const QString& connexion)
    : QFrame(parent), etat_(etat), dialogue_(dialogue),
      connexion_(connexion.isEmpty() ? TDataModule1::UNconnection_dossier : connexion)
{
    setObjectName(QStringLiteral("cadre_plan"));
    UniTable_plan = new Table(this);
    UniTable_plan->setObjectName(QStringLiteral("UniTable_plan"));
    UniTable_plan->setConnectionName(connexion_);
    UniTable_plan->setTableName(QStringLiteral("Plan_comptable2014"));
    UniTable_plan->setOrderBy(k_compte);
    // The calculated fields are declared before the table is opened, and Nb_char only in the
    // dialog variant. onCalcFields and the column list test the same flag, so the three places
    // must change together.
    UniTable_plan->addCalculatedField(k_num);
    UniTable_plan->addCalculatedField(k_classe);
    if (dialogue_)
        UniTable_plan->addCalculatedField(k_nb, QMetaType::Int);
    // The handlers installed here use the grid, its model and the footer, which cree_composants
    // creates next. Nothing may open the table between the two calls, or a handler could run
    // before its widgets exist.
    regles_table();
    cree_composants();
    // A chart that cannot be opened is reported and the frame stays on screen. The commands
    // therefore test active before they touch the table.
    if (!UniTable_plan->open())
        signale(UniTable_plan->lastError());
    affiche_colonnes();
    maj_pied();
}

cadre_plan::~cadre_plan()
{
    // Closed here, while the frame's widgets still exist, so that any signal the table sends on
    // closing finds its receivers intact.
    UniTable_plan->close();
}

QString cadre_plan::message_compte_existant() const
{
    return dialogue_ ? QStringLiteral("Compte déja créez") : QStringLiteral("Compte déja créé");
}

void cadre_plan::cree_composants()
{
    auto* disposition = new QVBoxLayout(this);

    // Top bar: copy, imports, close.
    auto* barre = new QHBoxLayout;
    bouton_copier = bouton_texte(this, QStringLiteral("bouton_copier"), QStringLiteral("Copier"));
    AdvGlowButton18 = bouton_texte(this, QStringLiteral("AdvGlowButton18"), QStringLiteral("Coller"));
    AdvGlowButton22 = bouton_texte(this, QStringLiteral("AdvGlowButton22"), QStringLiteral("Coller depuis COALA"));
    bouton_quadra = bouton_texte(this, QStringLiteral("bouton_quadra"), QStringLiteral("Import fichier QUADRATUS"));
    bouton_eic = bouton_texte(this, QStringLiteral("bouton_eic"), QStringLiteral("Import depuis balance EIC"));
    bouton_dia = bouton_texte(this, QStringLiteral("bouton_dia"), QStringLiteral("Import depuis balance DIA"));
    // One button serves two importers: its caption here and its connection further down both
    // depend on the variant.
    bouton_autres = bouton_texte(this, QStringLiteral("bouton_autres"),
                                 dialogue_ ? QStringLiteral("Import autres formats")
                                           : QStringLiteral("Import fichier PNC SAGE"));
    bouton_pelvo = bouton_texte(this, QStringLiteral("bouton_pelvo"), QStringLiteral("Import PELVO2022"));
    bouton_pelvo->hide();
    bouton_fermer = bouton_icone(this, QStringLiteral("bouton_fermer"), QStyle::SP_DialogCloseButton,
                                 QStringLiteral("Fermer"));
    for (QWidget* w : std::initializer_list<QWidget*>{bouton_copier, AdvGlowButton18, AdvGlowButton22, bouton_quadra,
                                                      bouton_eic, bouton_dia, bouton_autres, bouton_pelvo})
        barre->addWidget(w);
    barre->addStretch(1);
    barre->addWidget(bouton_fermer);
    disposition->addLayout(barre);

    // Filters.
    auto* filtres = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setValidator(new validateur_majuscules(Edit1));
    Edit1->setPlaceholderText(QStringLiteral("Filtre compte"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setValidator(new validateur_majuscules(Edit2));
    Edit2->setPlaceholderText(QStringLiteral("Filtre libellé"));
    cxChecknum = new QCheckBox(
        QStringLiteral("Affichage cptes auxiliaires en format numérique (ex: CDUPONT -> 411DUPONT)"), this);
    cxChecknum->setObjectName(QStringLiteral("cxChecknum"));
    filtres->addWidget(new QLabel(QStringLiteral("Compte :"), this));
    filtres->addWidget(Edit1);
    filtres->addWidget(new QLabel(QStringLiteral("Libelle :"), this));
    filtres->addWidget(Edit2, 1);
    filtres->addWidget(cxChecknum);
    disposition->addLayout(filtres);

    // Side panel and grid.
    auto* milieu = new QHBoxLayout;
    Panel_boutons = new QWidget(this);
    Panel_boutons->setObjectName(QStringLiteral("Panel_boutons"));
    auto* colonne = new QVBoxLayout(Panel_boutons);
    const boutons_panneau panneau = cree_boutons_panneau(Panel_boutons, colonne, QStringLiteral("bouton_"));
    bouton_premier = panneau.premier;
    bouton_dernier = panneau.dernier;
    bouton_precedent = panneau.precedent;
    bouton_suivant = panneau.suivant;
    bouton_ajout = panneau.ajout;
    bouton_efface = panneau.efface;
    bouton_recherche = panneau.recherche;
    bouton_occurence = panneau.occurence;
    if (dialogue_) {
        bouton_fin = bouton_icone(Panel_boutons, QStringLiteral("bouton_fin"), QStyle::SP_MediaSeekForward,
                                  QStringLiteral("Occurence suivante"));
        colonne->addWidget(bouton_fin);
    }
    colonne->addStretch(1);
    milieu->addWidget(Panel_boutons);

    auto* droite = new QVBoxLayout;
    grilleplan = new QTableView(this);
    grilleplan->setObjectName(QStringLiteral("grilleplan"));
    grilleplan->setSelectionBehavior(QAbstractItemView::SelectRows);
    grilleplan->setSelectionMode(QAbstractItemView::SingleSelection);
    grilleplan->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    grilleplan->setTabKeyNavigation(true);
    grilleplan->verticalHeader()->hide();
    DataSource_plan = new modele_saisie(UniTable_plan, this);
    // The two forms of the account are both columns of the model, and affiche_colonnes shows one
    // of them at a time.
    QStringList champs{k_compte, k_num};
    QStringList libelles{QStringLiteral("Compte"), QStringLiteral("Cpte format numérique")};
    if (dialogue_) {
        champs << k_nb;
        libelles << QStringLiteral("Nb char export");
    }
    champs << k_libelle << k_acc << k_classe;
    libelles << QStringLiteral("Libelle") << QStringLiteral("Accelerateur") << QStringLiteral("Classe");
    DataSource_plan->setColumns(champs, libelles);
    // The account is locked by default. The state handler of the table opens it while a new row is
    // being inserted.
    DataSource_plan->setColonneLectureSeule(k_compte, true);
    // Lets saisie correct a typed value through the reference, or refuse it by returning false,
    // before it is written into the row.
    DataSource_plan->avant_saisie = [this](const QString& champ, QVariant& v) { return saisie(champ, v); };
    grilleplan->setModel(DataSource_plan);
    DataSource_plan->attachView(grilleplan);
    auto* delegue = new delegue_ligne(grilleplan);
    // The account is given 255 here although 20 is its limit. saisie can then see a code that is
    // too long and refuse it with a message, instead of the user finding it shortened.
    delegue->setLargeur(k_compte, 255);
    delegue->setLargeur(k_libelle, largeur_libelle);
    delegue->setLargeur(k_acc, largeur_accelerateur);
    for (const QString& c : {k_compte, k_libelle, k_acc}) {
        delegue->setMajuscules(c);
        DataSource_plan->setColonneMajuscules(c);
    }
    grilleplan->setItemDelegate(delegue);
    // The position is looked up by field name because the extra Nb_char column of the dialog
    // variant shifts the label by one.
    grilleplan->horizontalHeader()->setSectionResizeMode(DataSource_plan->columnOfField(k_libelle),
                                                         QHeaderView::Stretch);
    connect(DataSource_plan, &modele_saisie::refus, this, &cadre_plan::signale);
    droite->addWidget(grilleplan, 1);
    pied_grille = new QLabel(this);
    pied_grille->setObjectName(QStringLiteral("pied_grille"));
    pied_grille->setVisible(dialogue_);
    droite->addWidget(pied_grille);
    milieu->addLayout(droite, 1);
    disposition->addLayout(milieu, 1);

    auto* note1 = new QLabel(QStringLiteral("Les cptes clients commençants par C seront automatiquement traduits en "
                                            "cptes commençant par 411 dans l'export CIEL et 01 dans l'export quadra"),
                             this);
    auto* note2 = new QLabel(QStringLiteral("Les cptes fournisseurs commençants par F seront automatiquement traduits "
                                            "en cptes commençant par 401 dans l'export CIEL et 08 dans l'export quadra"),
                             this);
    note1->setObjectName(QStringLiteral("Label_clients"));
    note2->setObjectName(QStringLiteral("Label_fournisseurs"));
    disposition->addWidget(note1);
    disposition->addWidget(note2);

    // Filters act 100 ms after a key.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    Timer2->setInterval(100);
    // Each key restarts the single-shot timer, so fast typing produces one query after the last
    // key. textEdited is sent for typing but not for clear, which lets each filter empty the other
    // field without starting its timer.
    connect(Edit1, &QLineEdit::textEdited, Timer1, qOverload<>(&QTimer::start));
    connect(Edit2, &QLineEdit::textEdited, Timer2, qOverload<>(&QTimer::start));
    connect(Timer1, &QTimer::timeout, this, &cadre_plan::filtre_compte);
    connect(Timer2, &QTimer::timeout, this, &cadre_plan::filtre_libelle);
    connect(cxChecknum, &QCheckBox::toggled, this, &cadre_plan::change_affichage);

    connect(bouton_premier, &QToolButton::clicked, this, [this] { deplace([this] { return UniTable_plan->first(); }); });
    connect(bouton_dernier, &QToolButton::clicked, this, [this] { deplace([this] { return UniTable_plan->last(); }); });
    connect(bouton_precedent, &QToolButton::clicked, this,
            [this] { deplace([this] { return UniTable_plan->prior(); }); });
    // The stand-alone window's next-row button does nothing.
    if (dialogue_)
        connect(bouton_suivant, &QToolButton::clicked, this,
                [this] { deplace([this] { return UniTable_plan->next(); }); });
    connect(bouton_ajout, &QToolButton::clicked, this, &cadre_plan::ajoute);
    connect(bouton_efface, &QToolButton::clicked, this, &cadre_plan::efface);
    connect(bouton_recherche, &QToolButton::clicked, this, &cadre_plan::recherche);
    connect(bouton_occurence, &QToolButton::clicked, this, &cadre_plan::occurence_suivante);
    // The button exists in the dialog variant only, so the pointer itself is tested.
    if (bouton_fin)
        connect(bouton_fin, &QToolButton::clicked, this, &cadre_plan::va_a_la_fin);
    connect(bouton_copier, &QPushButton::clicked, this, &cadre_plan::copier);
    connect(bouton_fermer, &QToolButton::clicked, this, &cadre_plan::fermer);
    if (dialogue_)
        Panel_boutons->installEventFilter(this);

    // The importers.
    const mode_collage mode = dialogue_ ? mode_collage::lot : mode_collage::ligne;
    // The target is built at each click. It carries the address of the shared flag and the table,
    // so the importers work on this frame's state and not on a copy taken at creation.
    auto cible = [this] { return cible_import_plan{connexion_, UniTable_plan, &etat_.charge_plan_comptable}; };
    connect(AdvGlowButton18, &QPushButton::clicked, this, [this, mode, cible] {
        lance_import([this, mode, cible] { importe_plan_depuis_presse_papier(this, format_collage::coller, mode, cible()); });
    });
    connect(AdvGlowButton22, &QPushButton::clicked, this, [this, mode, cible] {
        lance_import([this, mode, cible] { importe_plan_depuis_presse_papier(this, format_collage::coala, mode, cible()); });
    });
    // The format is copied into the handler, and lance_import wraps the run in the same way as for
    // the clipboard imports.
    auto fichier = [this, cible](format_fichier_plan f) {
        lance_import([this, f, cible] { importe_plan_depuis_fichier(this, f, cible()); });
    };
    connect(bouton_quadra, &QPushButton::clicked, this, [fichier] { fichier(format_fichier_plan::quadratus); });
    connect(bouton_eic, &QPushButton::clicked, this, [fichier] { fichier(format_fichier_plan::eic); });
    connect(bouton_dia, &QPushButton::clicked, this, [fichier] { fichier(format_fichier_plan::dia); });
    if (dialogue_)
        connect(bouton_autres, &QPushButton::clicked, this, [this, cible] {
            lance_import([this, cible] { importe_plan_autres_formats(this, cible()); });
        });
    else
        connect(bouton_autres, &QPushButton::clicked, this, [fichier] { fichier(format_fichier_plan::pnc); });
    // import_pelvo is given a parent widget and no table, so the frame rereads the chart itself
    // and returns to the first row. Without an installed function the button does nothing.
    connect(bouton_pelvo, &QPushButton::clicked, this, [this] {
        if (!import_pelvo)
            return;
        lance_import([this] { import_pelvo(this); });
        UniTable_plan->refresh();
        UniTable_plan->first();
    });
}

// The importers write through the dossier connection: the pending row is
// saved first, and the flag is set for the whole run whatever way it ends.
void cadre_plan::lance_import(const std::function<void()>& import)
{
    if (mode_consultation)
        return;
    // The pending row is posted before the flag is raised; afterwards beforePost would let it
    // through without its checks. A refused row cancels the import, as does mode_consultation
    // above.
    if (!enregistre())
        return;
    etat_.charge_plan_comptable = true;
    import();
    etat_.charge_plan_comptable = false;
    // afterPost schedules no reread while the flag is up, so the row count is brought up to date
    // here once the import is over.
    maj_pied();
}

// ---------------------------------------------------------------------------
// Table rules

void cadre_plan::regles_table()
{
    Table* t = UniTable_plan;
    // Runs the three calculations from the account alone, so a row never has to store them.
    // Nb_char is set in the dialog variant only, since the field does not exist in the other.
    t->onCalcFields = [this](Dataset& ds) {
        const QString a = ds.fieldByName(k_compte).asString();
        ds.fieldByName(k_classe).set(classe_de(a));
        ds.fieldByName(k_num).set(compte_num_de(a));
        if (dialogue_)
            ds.fieldByName(k_nb).set(nb_char_de(a));
    };
    // A new row starts with the code asked for by the caller, in upper case and normalised. This
    // value does not pass through saisie, which is one reason why beforePost checks the account
    // again.
    t->onNewRecord = [this](Dataset& ds) { ds.fieldByName(k_compte).set(normalise_compte(etat_.critere_compte.toUpper())); };
    t->beforePost = [this](Dataset& ds) {
        // Imported rows skip all the checks and warnings below, which are meant for entry by hand.
        if (etat_.charge_plan_comptable)
            return;
        const QString compte = ds.fieldByName(k_compte).asString().trimmed();
        if (compte.isEmpty()) {
            ds.abort(QStringLiteral("Compte obligatoire"));
            return;
        }
        // 20 characters pass and 21 are refused, the same limit as in saisie.
        if (compte.size() > largeur_compte) {
            ds.abort(QStringLiteral("Compte non autorisé (longueur cpte >20 charactères)"));
            return;
        }
        // Only a warning, and the row is still posted. The C already stands for 411, so
        // "C411DUPONT" would read 411411DUPONT in numeric form. The test on three characters also
        // catches codes such as "C410". The F40 warning below works the same way.
        if (compte.startsWith(QLatin1String("C41")))
            affiche_message(QStringLiteral("Attention si vous créez un client avec le code C411dupont\rLe code "
                                           "deviendra en export 411411dupont\rL'identifiant C de debut de code clt = 411"),
                            true, 0);
        if (compte.startsWith(QLatin1String("F40")))
            affiche_message(QStringLiteral("Attention si vous créez un fournisseur avec le code F401dupont\rLe code "
                                           "deviendra en export 401401dupont\rL'identifiant F de debut de code fourn "
                                           "= 401"),
                            true, 0);
        // The accelerator is tested again with the final account: on a new row it may have been
        // typed before the account was, when saisie had nothing to compare it with.
        const QString refus = refus_accelerateur(ds.fieldByName(k_acc).asString(), compte);
        if (!refus.isEmpty())
            ds.abort(refus);
    };
    t->afterPost = [this](Dataset& ds) {
        compte_modifiable_ = false;
        DataSource_plan->setColonneLectureSeule(k_compte, true);
        // Remembers the last account posted, which creation_compte_plan returns to its caller.
        etat_.selection_compte = ds.fieldByName(k_compte).asString();
        affiche_colonnes();
        maj_pied();
        // The dialog rereads the chart once the save is over (other
        // workstations' changes), after an edit by hand only.
        if (dialogue_ && !etat_.charge_plan_comptable && !relecture_prevue_) {
            // Several posts made before control returns to the event loop share one reread. The
            // delay of 0 lets the current post finish before the table is refreshed.
            relecture_prevue_ = true;
            QTimer::singleShot(0, this, [this] {
                relecture_prevue_ = false;
                // By the time the timer fires the user may have begun another row. A refresh is
                // made only in the Browse state so that this entry is not disturbed, and the
                // request is otherwise dropped.
                if (UniTable_plan->active() && UniTable_plan->state() == DatasetState::Browse)
                    UniTable_plan->refresh();
            });
        }
    };
    t->beforeDelete = [this](Dataset& ds) {
        // A deleted account must not be handed back as the selection, so the remembered code is
        // forgotten when it is the one being removed.
        if (!etat_.selection_compte.isEmpty() && ds.fieldByName(k_compte).asString() == etat_.selection_compte)
            etat_.selection_compte.clear();
    };
    connect(t, &Dataset::stateChanged, this, [this] {
        switch (UniTable_plan->state()) {
        case DatasetState::Insert:
            // A new row: its account is typed once.
            compte_modifiable_ = true;
            DataSource_plan->setColonneLectureSeule(k_compte, false);
            // The account has to be typed in its own form, so this column is shown and the numeric
            // one hidden during an insertion, even when the numeric display is ticked.
            grilleplan->setColumnHidden(DataSource_plan->columnOfField(k_compte), false);
            grilleplan->setColumnHidden(DataSource_plan->columnOfField(k_num), true);
            break;
        case DatasetState::Edit:
            // An account that has been saved cannot be renamed: changing a row leaves the label
            // and the accelerator open, but not the code.
            compte_modifiable_ = false;
            DataSource_plan->setColonneLectureSeule(k_compte, true);
            break;
        case DatasetState::Browse:
            compte_modifiable_ = false;
            DataSource_plan->setColonneLectureSeule(k_compte, true);
            // After a save or a cancel, the columns return to the display chosen by the check box.
            affiche_colonnes();
            break;
        default:
            break;
        }
    });
    connect(t, &Dataset::dataChanged, this, &cadre_plan::maj_pied);
}

// The holder of an accelerator, when another account than `compte` holds it.
QString cadre_plan::refus_accelerateur(const QString& accelerateur, const QString& compte) const
{
    // An empty result means that the accelerator is accepted. That is also the answer when the
    // code is blank or there is no data module to ask.
    if (accelerateur.trimmed().isEmpty() || !DataModule1)
        return QString();
    const QString trouve = DataModule1->charge_accelerateur(accelerateur);
    if (trouve.isEmpty())
        return QString();
    // Accounts are compared on ten characters, the short ones completed with zeros. If
    // "4010000000" holds the accelerator, the row for "401" becomes "4010000000" too and is
    // recognised as the holder, so it can keep its own code.
    const QString dix = (compte + QStringLiteral("0000000000")).left(10);
    if (trouve.left(10) == dix)
        return QString();
    return QStringLiteral("Accelerateur déja utilisé par le compte\r") + trouve;
}

// A typed value, before it goes into the row.
bool cadre_plan::saisie(const QString& champ, QVariant& valeur)
{
    Table* t = UniTable_plan;
    if (champ.compare(k_compte, Qt::CaseInsensitive) == 0) {
        // Second barrier behind the read-only column: outside an insertion a new account value is
        // refused without a message.
        if (t->state() != DatasetState::Insert)
            return false;
        // Upper case is applied before the first letter is tested, so "cdupont" is accepted as
        // "CDUPONT".
        QString texte = valeur.toString().trimmed().left(255).toUpper();
        if (!texte.isEmpty()) {
            if (!premiere_lettre_valide(texte)) {
                signale(QStringLiteral("Classes 0 à 9 et cptes clients C et fournisseurs F autorisés"));
                // A refused code is not rejected outright: the text is emptied and the method goes
                // on, so the cell ends up blank after the message. "x12" follows this path because
                // X is not an allowed first letter.
                texte.clear();
            } else if (texte.size() > largeur_compte) {
                signale(QStringLiteral("Compte non autorisé (longueur cpte >20 charactères)"));
                texte.clear();
            } else {
                texte = normalise_compte(texte);
            }
        }
        const QString compte = texte.left(40).trimmed();
        if (compte.isEmpty()) {
            // Without an account the label is emptied as well. The blank code is allowed in the
            // row for now, and beforePost refuses it when the row is saved.
            t->fieldByName(k_libelle).set(QStringLiteral(""));
        } else if (DataModule1 && DataModule1->existecpte(compte)) {
            // A duplicate is the one case where a typed account returns false here, so the value
            // is not written into the row.
            signale(message_compte_existant());
            return false;
        }
        // Hands back the normalised text, so the row receives the same code that was searched for
        // among the existing accounts.
        valeur = texte;
        return true;
    }
    if (champ.compare(k_libelle, Qt::CaseInsensitive) == 0) {
        valeur = valeur.toString().toUpper().left(largeur_libelle);
        return true;
    }
    if (champ.compare(k_acc, Qt::CaseInsensitive) == 0) {
        // Upper case and the cut to six come before the lookup, so that the code tested is exactly
        // the one that will be stored.
        const QString code = valeur.toString().toUpper().left(largeur_accelerateur);
        const QString refus = refus_accelerateur(code, t->fieldByName(k_compte).asString());
        if (!refus.isEmpty()) {
            signale(refus);
            return false;
        }
        valeur = code;
        return true;
    }
    return true;
}

void cadre_plan::signale(const QString& message)
{
    if (!message.isEmpty())
        affiche_message(message, true, 0);
}

void cadre_plan::affiche_colonnes()
{
    const bool num = cxChecknum->isChecked();
    const bool saisie_compte = UniTable_plan->state() == DatasetState::Insert;
    // The two conditions are opposites, so exactly one form of the account is visible: the typed
    // one during an insertion or with the box unticked, the numeric one otherwise.
    grilleplan->setColumnHidden(DataSource_plan->columnOfField(k_compte), num && !saisie_compte);
    grilleplan->setColumnHidden(DataSource_plan->columnOfField(k_num), !num || saisie_compte);
}

void cadre_plan::maj_pied()
{
    if (dialogue_ && UniTable_plan->active())
        pied_grille->setText(QString::number(UniTable_plan->recordCount()));
}

void cadre_plan::focus_compte()
{
    const int ligne = DataSource_plan->ligne_insertion();
    // No inserted row is shown by the model, for instance when the insertion has already ended, so
    // the focus is not moved.
    if (ligne < 0)
        return;
    const QModelIndex i = DataSource_plan->index(ligne, DataSource_plan->columnOfField(k_compte));
    grilleplan->setFocus();
    grilleplan->setCurrentIndex(i);
}

// ---------------------------------------------------------------------------
// Commands

void cadre_plan::deplace(const std::function<bool()>& mouvement)
{
    DataSource_plan->termine_saisie();
    if (!UniTable_plan->active())
        return;
    const DatasetState avant = UniTable_plan->state();
    mouvement();
    // Leaving a pending row makes the table save it. If the state is the same after the move, the
    // save was refused and the reason is shown. A move that fails from the Browse state stays
    // silent, as at either end of the chart.
    if ((avant == DatasetState::Edit || avant == DatasetState::Insert) && UniTable_plan->state() == avant)
        signale(UniTable_plan->lastError());
}

void cadre_plan::ajoute()
{
    DataSource_plan->termine_saisie();
    Table* t = UniTable_plan;
    if (!t->active())
        return;
    compte_modifiable_ = true;
    DataSource_plan->setColonneLectureSeule(k_compte, false);
    grilleplan->setFocus();
    // The row being typed is saved before another is begun. The afterPost handler locks the
    // account again at this point, and the Insert state reached by append unlocks it for the new
    // row.
    if (t->state() == DatasetState::Edit || t->state() == DatasetState::Insert) {
        if (!t->post()) {
            signale(t->lastError());
            return;
        }
    }
    t->last();
    if (!t->append()) {
        signale(t->lastError());
        return;
    }
    // Runs last, because the inserted row and its visible account column exist only after append
    // has changed the state.
    focus_compte();
}

void cadre_plan::efface()
{
    DataSource_plan->termine_saisie();
    Table* t = UniTable_plan;
    if (!t->active())
        return;
    // While a row is being typed the button abandons that entry and stops there. The question and
    // the deletion concern only a row at rest.
    if (t->state() == DatasetState::Edit || t->state() == DatasetState::Insert) {
        t->cancel();
        return;
    }
    if (t->isEmpty())
        return;
    if (!question_oui_non(QStringLiteral("Confirmer l'effacement du compte ") + t->fieldByName(k_compte).asString()))
        return;
    if (!t->remove())
        signale(t->lastError());
    maj_pied();
}

void cadre_plan::recherche()
{
    // Cleared before the prompt opens, so a cancelled prompt leaves no search for the
    // next-occurrence button to continue.
    etat_.efface_recherche();
    TOKcherche2 dlg(nullptr);
    dlg.cxGroupBox2->hide();
    if (dlg.exec() != 1)
        return;
    etat_.rechlib = dlg.cxlib->text();
    cherche(true);
}

void cadre_plan::occurence_suivante()
{
    // After a search that ended without a match these fields are blank again, and the button stays
    // without effect until a new text is entered.
    if (etat_.rechlib.isEmpty() && etat_.rechcpte.isEmpty() && etat_.rechsup == 0 && etat_.rechinf == 0)
        return;
    cherche(false);
}

void cadre_plan::cherche(bool depuis_le_debut)
{
    DataSource_plan->termine_saisie();
    Table* t = UniTable_plan;
    if (!t->active() || etat_.rechlib.isEmpty())
        return;
    // The search moves the cursor, so a pending row is saved first. If it is refused the search is
    // given up and the cursor stays on it.
    if ((t->state() == DatasetState::Edit || t->state() == DatasetState::Insert) && !t->post()) {
        signale(t->lastError());
        return;
    }
    const QString cherche = etat_.rechlib.toUpper();
    bool trouve = false;
    {
        sablier s;
        suspension gel(t);
        // A new search includes the first row, while a continued one begins after the current row
        // so as not to find it again.
        if (depuis_le_debut)
            t->first();
        else
            t->next();
        while (!t->eof()) {
            // The code, its numeric form and the label are searched as one upper-case text, so
            // "411dup" finds CDUPONT whichever form is displayed.
            const QString texte = (t->fieldByName(k_compte).asString() + t->fieldByName(k_num).asString()
                                   + t->fieldByName(k_libelle).asString())
                                      .toUpper();
            if (texte.contains(cherche)) {
                trouve = true;
                break;
            }
            if (!t->next())
                break;
        }
    }
    if (!trouve) {
        // The search fields are emptied once the end is reached without a match, so pressing next
        // again does not repeat the message.
        etat_.efface_recherche();
        signale(QStringLiteral("Occurence non trouvée"));
    }
}

void cadre_plan::va_a_la_fin()
{
    DataSource_plan->termine_saisie();
    Table* t = UniTable_plan;
    if (!t->active())
        return;
    sablier s;
    suspension gel(t);
    t->last();
}

void cadre_plan::copier()
{
    DataSource_plan->termine_saisie();
    Table* t = UniTable_plan;
    if (!t->active())
        return;
    if ((t->state() == DatasetState::Edit || t->state() == DatasetState::Insert) && !enregistre())
        return;
    const int ca = DataSource_plan->columnOfField(k_classe);
    const int cc = DataSource_plan->columnOfField(k_acc);
    // The class and the accelerator are hidden for the duration of the copy because the list of
    // columns below is made from the visible ones. Both are shown again at the end, so a new exit
    // from this method must restore them too.
    grilleplan->setColumnHidden(ca, true);
    grilleplan->setColumnHidden(cc, true);
    QList<int> colonnes;
    for (int c = 0; c < DataSource_plan->columnCount(); ++c)
        if (!grilleplan->isColumnHidden(c))
            colonnes << c;
    QStringList lignes;
    QStringList entete;
    // The headings follow the same column list as the cells. With the box unticked in the dialog
    // variant they are Compte, Nb char export and Libelle.
    for (int c : colonnes)
        entete << DataSource_plan->headerData(c, Qt::Horizontal).toString();
    lignes << entete.join(QLatin1Char('\t'));
    {
        sablier s;
        const int n = DataSource_plan->rowCount();
        for (int r = 0; r < n; ++r) {
            QStringList cellules;
            for (int c : colonnes)
                cellules << DataSource_plan->index(r, c).data(Qt::DisplayRole).toString();
            lignes << cellules.join(QLatin1Char('\t'));
        }
    }
    // Tabs between cells and CR LF after each row, the last included, is the plain text layout
    // that spreadsheets split into cells when pasting.
    QGuiApplication::clipboard()->setText(lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    grilleplan->setColumnHidden(ca, false);
    grilleplan->setColumnHidden(cc, false);
}

void cadre_plan::filtre_compte()
{
    DataSource_plan->termine_saisie();
    // A pending row is saved first; a refused one keeps the chart as it is shown.
    if (!enregistre())
        return;
    Table* t = UniTable_plan;
    // The two filters exclude each other: setting one replaces the other, so the other field is
    // emptied to match what the grid shows.
    Edit2->clear();
    const QString texte = Edit1->text().trimmed().toUpper();
    if (texte.isEmpty()) {
        t->setFilter(QString());
    } else if (!cxChecknum->isChecked()) {
        // The typed text travels as a bound value and not as part of the SQL. The escape character
        // named here must stay the one motif_like_debut uses.
        t->setFilter(QStringLiteral("Compte LIKE :filtre ESCAPE '!'"), {{QStringLiteral("filtre"), motif_like_debut(texte)}});
    } else {
        // The numeric form: C and F accounts read as 411 and 401 followed by
        // the rest of their code, the others as they are.
        QStringList conditions{QStringLiteral("(Compte LIKE :filtre ESCAPE '!' AND Compte NOT LIKE 'C%' AND Compte "
                                              "NOT LIKE 'F%')")};
        // The first condition leaves out C and F accounts, whose stored code is not what the grid
        // displays in this mode. They can come back only through the conditions added in the loop.
        QVariantMap valeurs{{QStringLiteral("filtre"), motif_like_debut(texte)}};
        const std::pair<const char*, const char*> formes[] = {{"411", "C"}, {"401", "F"}};
        int n = 0;
        for (const auto& [prefixe, lettre] : formes) {
            const QString p = QString::fromLatin1(prefixe);
            // The number goes up for both forms, used or not, so C is tied to aux1 and F to aux2
            // and the names cannot clash with :filtre.
            const QString nom = QStringLiteral("aux%1").arg(++n);
            // The text is shorter than the prefix or equal to it, so all accounts of that letter
            // match. "4" brings in both C and F, "41" and "411" bring in C alone.
            if (p.startsWith(texte)) {
                conditions << QStringLiteral("Compte LIKE :") + nom + QStringLiteral(" ESCAPE '!'");
                valeurs.insert(nom, motif_like_debut(QString::fromLatin1(lettre)));
            } else if (texte.startsWith(p)) {
                // The text goes past the prefix: its three characters are replaced by the letter,
                // so "411DUP" looks for codes starting with "CDUP". A text such as "512" enters
                // neither branch and adds no condition.
                conditions << QStringLiteral("Compte LIKE :") + nom + QStringLiteral(" ESCAPE '!'");
                valeurs.insert(nom, motif_like_debut(QString::fromLatin1(lettre) + texte.mid(3)));
            }
        }
        t->setFilter(conditions.join(QStringLiteral(" OR ")), valeurs);
    }
    maj_pied();
}

void cadre_plan::filtre_libelle()
{
    DataSource_plan->termine_saisie();
    // A pending row is saved first; a refused one keeps the chart as it is shown.
    if (!enregistre())
        return;
    Table* t = UniTable_plan;
    Edit1->clear();
    const QString texte = Edit2->text().trimmed().toUpper();
    if (texte.isEmpty())
        t->setFilter(QString());
    else
        t->setFilter(QStringLiteral("UPPER(Libelle) LIKE :filtre ESCAPE '!'"),
                     {{QStringLiteral("filtre"), motif_like_contient(texte)}});
    maj_pied();
}

void cadre_plan::change_affichage()
{
    DataSource_plan->termine_saisie();
    // A pending row is saved first; a refused one keeps the chart as it is shown.
    if (!enregistre()) {
        // The box has already changed when this slot runs, so a refused row means putting it back.
        // Signals are blocked meanwhile, otherwise toggled would call this method again and repeat
        // the error.
        const QSignalBlocker bloque(cxChecknum);
        cxChecknum->setChecked(!cxChecknum->isChecked());
        return;
    }
    // The same account text has a different meaning in each display, so both filters are dropped
    // along with the old mode.
    Edit1->clear();
    Edit2->clear();
    UniTable_plan->setFilter(QString());
    affiche_colonnes();
    maj_pied();
}

bool cadre_plan::enregistre()
{
    DataSource_plan->termine_saisie();
    Table* t = UniTable_plan;
    // Nothing to save counts as success, and so does a closed table. Callers can take false to
    // mean one thing: a row was refused and its reason has been shown.
    if (!t->active() || (t->state() != DatasetState::Edit && t->state() != DatasetState::Insert))
        return true;
    if (t->post())
        return true;
    signale(t->lastError());
    return false;
}

bool cadre_plan::enregistre_et_relit()
{
    // The reread comes after the save, and a refused row stops the method before refresh could
    // discard what was typed.
    if (!enregistre())
        return false;
    if (UniTable_plan->active())
        UniTable_plan->refresh();
    return true;
}

void cadre_plan::page_grille(bool vers_le_haut)
{
    outils_grille::page_grille(grilleplan, vers_le_haut);
}

bool cadre_plan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel_boutons && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        // A press in the upper half of the panel pages up, one at the middle or lower pages down.
        // The filter is installed in the dialog variant only, so the stand-alone window's panel
        // does not react.
        page_grille(m->position().y() < Panel_boutons->height() / 2.0);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The stand-alone window

TOKplan_comptable::TOKplan_comptable(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OKplan_comptable"));
    sablier s;
    setWindowTitle(QStringLiteral("Plan comptable "));
    // The shared fields are reset before the frame is created, because the frame keeps a reference
    // to them and opens its table in its constructor.
    charge_plan_comptable = false;
    ajout_compte = false;
    critere_compte.clear();
    selection_compte.clear();
    efface_recherche();
    auto* disposition = new QVBoxLayout(this);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget(cxPageControl1);
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    auto* page = new QVBoxLayout(cxTabSheet1);
    // False selects the stand-alone variant: no Nb_char column, no row count, no rereading after a
    // save, and line-by-line pasting.
    cadre = new cadre_plan(*this, false, cxTabSheet1);
    page->addWidget(cadre);
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("Plan comptable"));
    // With a single page there is nothing to choose, so the tab bar is hidden.
    cxPageControl1->tabBar()->hide();
    disposition->addWidget(cxPageControl1);
    UniTable_plan = cadre->UniTable_plan;
    grilleplan = cadre->grilleplan;
    Edit1 = cadre->Edit1;
    Edit2 = cadre->Edit2;
    cxChecknum = cadre->cxChecknum;
    list_plan.clear();
    listecoller.clear();
    // Closing through the frame gives result 0. The account is passed on through selection_compte
    // and not through this result.
    connect(cadre, &cadre_plan::fermer, this, [this] { done(0); });

    Timerajout = new QTimer(this);
    Timerajout->setObjectName(QStringLiteral("Timerajout"));
    Timerajout->setSingleShot(true);
    Timerajout->setInterval(50);
    connect(Timerajout, &QTimer::timeout, this, [this] {
        // Lowered before the row is added, so that showing the window again does not begin a
        // second insertion.
        ajout_compte = false;
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        cadre->ajoute();
    });
    resize(900, 650);
}

TOKplan_comptable::~TOKplan_comptable() = default;

void TOKplan_comptable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The request is set by the caller after construction, so it can be read only when the window
    // is shown. The short timer lets the window appear before the new row takes the focus.
    if (ajout_compte)
        Timerajout->start();
}

void TOKplan_comptable::done(int r)
{
    bool enregistre = false;
    {
        sablier s;
        enregistre = cadre->enregistre();
    }
    // A row that cannot be saved keeps the window open for correction, even when it is closed with
    // Escape, which QDialog also sends through done. The inner block has released its guard object
    // by then.
    if (!enregistre)
        return;
    QDialog::done(r);
}

QString creation_compte_plan(QWidget* parent, bool ajout_compte, const QString& critere_compte)
{
    // The window lives on the stack and OKplan_comptable points to it during exec, so the pointer
    // is put back to null before the function returns.
    TOKplan_comptable fenetre(parent);
    OKplan_comptable = &fenetre;
    // Both fields must be set after the constructor, which resets them, and before exec, whose
    // show event reads ajout_compte. critere_compte then fills the account of the new row.
    fenetre.ajout_compte = ajout_compte;
    fenetre.critere_compte = critere_compte;
    fenetre.exec();
    OKplan_comptable = nullptr;
    // Holds the account of the last row posted during the run, new or modified. It is empty if
    // nothing was posted, or if that account was deleted afterwards.
    return fenetre.selection_compte;
}
