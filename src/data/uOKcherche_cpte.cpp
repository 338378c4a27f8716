/*
 * Runs a modal account search on two pages: the criteria become one bound query, its rows are
 * filtered by kind and copied into a memory table, and the grid of the result page shows that
 * table. goClick drives both pages, searching on the first and accepting on the second. Because
 * charge pumps events while it reads, m_en_charge holds back a second search, a cancel or a close
 * until it returns. The kind and the texts must be set before the dialog is shown, since showEvent
 * starts the search when a text is present.
 */
#include "uOKcherche_cpte.h"
#include "ui_uOKcherche_cpte.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QShowEvent>
#include <QTableView>
#include <QTime>
#include <QTimer>

#include <memory>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools_nombres.h"
#include "Utools_texte.h"
#include "dataset.h"
#include "formprogress.h"
#include "gridmodel.h"
#include "memtable.h"
#include "raccourcis.h"

TOKcherche_cpte::hook_creation_compte TOKcherche_cpte::creation_compte = nullptr;

namespace {

constexpr int longueur_critere = 80;
// The three widths size the memory table's columns and also cut the values copied into them, so
// both uses stay in step.
constexpr int largeur_code = 20;
constexpr int largeur_nom = 30;
constexpr int largeur_accelerateur = 6;
// Also the length cree_compte demands before it takes a returned code as an account.
constexpr int longueur_compte_complet = 10;  // a number of this length is searched exactly
constexpr int rythme_evenements = 21;        // rows read between two pumps of the events
constexpr int delai_go = 10;                 // ms before the search of a dialog opened on a text

// Formats milliseconds as hh:mm:ss. The modulo wraps at one day and keeps the value within the int
// that addMSecs takes: 90000000 ms, 25 hours, gives 01:00:00.
QString duree(qint64 ms)
{
    // The estimate of the time left turns negative when more rows are read than were announced.
    if (ms < 0)
        ms = 0;
    return QTime(0, 0).addMSecs(ms % (24 * 3600 * 1000)).toString(QStringLiteral("hh:mm:ss"));
}

// Whether an account code belongs to the kind searched.
bool du_type(const QString& compte, const QString& type)
{
    if (compte.isEmpty())
        return false;
    const QChar c = compte.at(0);
    // General accounts begin with a digit, the lettered kinds with their own letter.
    if (type.isEmpty())
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (type == QLatin1String("C") || type == QLatin1String("F") || type == QLatin1String("S"))
        return c == type.at(0);
    // An unknown kind matches no account, so its list stays empty.
    return false;
}

// Upper-cases what the editor holds, typed or set, keeping the cursor.
void majuscules(QLineEdit* editeur)
{
    // setText emits textChanged again; the second pass finds the text already in capitals and
    // returns, which ends the recursion.
    QObject::connect(editeur, &QLineEdit::textChanged, editeur, [editeur](const QString& t) {
        const QString m = t.toUpper();
        if (m == t)
            return;
        // setText moves the cursor to the end, so its position is saved first. qMin keeps it
        // inside the new text, whose length can differ: one ß becomes SS.
        const int pos = editeur->cursorPosition();
        editeur->setText(m);
        editeur->setCursorPosition(qMin(pos, int(m.size())));
    });
}

} // namespace

// Creates and connects everything but runs no query. The kind is still empty here, so callers set
// type_cpte afterwards.
TOKcherche_cpte::TOKcherche_cpte(QWidget* parent)
    : QDialog(parent), m_connexion(TDataModule1::UNconnection_dossier), ui(new Ui::TOKcherche_cpte)
{
    ui->setupUi(this);
    Libelle = ui->Libelle;
    pages = ui->pages;
    page_criteres = ui->page_criteres;
    page_resultat = ui->page_resultat;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    cxok = ui->cxok;
    annule_criteres = ui->annule_criteres;
    cxButton5 = ui->cxButton5;
    cxGrid1 = ui->cxGrid1;
    pied_grille = ui->pied_grille;
    cxok_resultat = ui->cxok_resultat;
    annule_resultat = ui->annule_resultat;
    cxButton4 = ui->cxButton4;
    cxButton11 = ui->cxButton11;
    Panel4 = ui->Panel4;
    premier = ui->premier;
    page_precedente = ui->page_precedente;
    page_suivante = ui->page_suivante;
    dernier = ui->dernier;

    // Closing this dialog must not count as closing the last window and end the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    type_cpte.clear();
    Libelle->setText(QStringLiteral("Recherche comptes généraux"));
    majuscules(Edit1);
    majuscules(Edit2);

    GO = action_go(this);
    connect(GO, &QAction::triggered, this, &TOKcherche_cpte::goClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(delai_go);
    connect(Timer1, &QTimer::timeout, this, &TOKcherche_cpte::goClick);

    auto colonne = [](const QString& nom, int largeur) {
        ColonneMem c;
        c.nom = nom;
        c.type = QMetaType::QString;
        c.largeur = largeur;
        return c;
    };
    // charge and code_choisi reach these fields by name, so a renamed column must be changed there
    // too.
    dxMemData1 = new MemTable({colonne(QStringLiteral("Code"), largeur_code), colonne(QStringLiteral("Nom"), largeur_nom),
                               colonne(QStringLiteral("Accelerateur"), largeur_accelerateur)},
                              this);
    dxMemData1->setObjectName(QStringLiteral("dxMemData1"));
    UniQueryplan = new Query(this);
    UniQueryplan->setObjectName(QStringLiteral("UniQueryplan"));

    m_modele = new DatasetModel(dxMemData1, this);
    m_modele->setColumns({QStringLiteral("Code"), QStringLiteral("Nom"), QStringLiteral("Accelerateur")},
                         {QStringLiteral("Code"), QStringLiteral("Nom"), QStringLiteral("Accelerateur")});
    m_modele->setReadOnly(true);
    cxGrid1->setModel(m_modele);
    m_modele->attachView(cxGrid1);
    cxGrid1->installEventFilter(this);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->setWordWrap(false);
    connect(cxGrid1, &QTableView::doubleClicked, this, [this] { goClick(); });
    connect(m_modele, &QAbstractItemModel::modelReset, this, &TOKcherche_cpte::met_a_jour_pied);
    connect(m_modele, &QAbstractItemModel::rowsInserted, this, &TOKcherche_cpte::met_a_jour_pied);
    connect(m_modele, &QAbstractItemModel::rowsRemoved, this, &TOKcherche_cpte::met_a_jour_pied);
    // No signal has fired yet, so the footer and the column widths are set once by hand.
    met_a_jour_pied();

    connect(cxok, &QPushButton::clicked, GO, &QAction::trigger);
    connect(cxok_resultat, &QPushButton::clicked, GO, &QAction::trigger);
    connect(annule_criteres, &QPushButton::clicked, this, &TOKcherche_cpte::reject);
    connect(annule_resultat, &QPushButton::clicked, this, &TOKcherche_cpte::reject);
    connect(Edit1, &QLineEdit::returnPressed, this, &TOKcherche_cpte::goClick);
    connect(Edit2, &QLineEdit::returnPressed, this, &TOKcherche_cpte::goClick);
    connect(cxButton4, &QPushButton::clicked, this, &TOKcherche_cpte::nouvelle_recherche);
    connect(cxButton5, &QPushButton::clicked, this, &TOKcherche_cpte::cree_compte);
    connect(cxButton11, &QPushButton::clicked, this, &TOKcherche_cpte::cree_compte);
    connect(premier, &QPushButton::clicked, this, [this] {
        if (dxMemData1->active())
            dxMemData1->first();
    });
    connect(dernier, &QPushButton::clicked, this, [this] {
        if (dxMemData1->active())
            dxMemData1->last();
    });
    // Paging is left to the grid, which knows how many rows fit its view.
    connect(page_precedente, &QPushButton::clicked, this, [this] { envoie_touche(Qt::Key_PageUp); });
    connect(page_suivante, &QPushButton::clicked, this, [this] { envoie_touche(Qt::Key_PageDown); });
    Panel4->installEventFilter(this);

    // Account creation needs the chart-of-accounts window of the program.
    cxButton5->hide();
    cxButton11->setVisible(creation_compte != nullptr);

    pages->setCurrentWidget(page_criteres);
}

TOKcherche_cpte::~TOKcherche_cpte()
{
    // The grid and its footer go before the table they follow.
    cxGrid1->setModel(nullptr);
    // Deleting these children here fixes the order; left to the dialog's own destructor, the table
    // could go before the model that reads it.
    delete m_modele;
    delete dxMemData1;
    delete UniQueryplan;
    delete ui;
}

// Takes effect at the next search, because charge hands the name to the query on each run.
void TOKcherche_cpte::setConnectionName(const QString& nom)
{
    m_connexion = nom;
}

QString TOKcherche_cpte::connectionName() const
{
    return m_connexion;
}

QString TOKcherche_cpte::code_choisi() const
{
    if (!dxMemData1->active() || dxMemData1->isEmpty() || dxMemData1->recNo() < 0)
        return QString();
    return coupe_blancs(dxMemData1->fieldByName(QStringLiteral("Code")).asString());
}

void TOKcherche_cpte::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window, and must not start the search again.
    if (event->spontaneous())
        return;
    // An empty kind keeps the title for general accounts set by the constructor.
    if (type_cpte == QLatin1String("C"))
        Libelle->setText(QStringLiteral("Recherche clients"));
    else if (type_cpte == QLatin1String("F"))
        Libelle->setText(QStringLiteral("Recherche fournisseurs"));
    else if (type_cpte == QLatin1String("S"))
        Libelle->setText(QStringLiteral("Recherche souscomptes"));
    if (!Edit1->text().isEmpty())
        Edit1->setFocus();
    else
        Edit2->setFocus();
    // A search opened on a text runs at once.
    if (!(Edit1->text() + Edit2->text()).isEmpty())
        Timer1->start();
}

void TOKcherche_cpte::reject()
{
    // A cancel can arrive while charge pumps events; charge is still on the stack then, and
    // goClick goes on with the pages after it.
    if (m_en_charge)
        return;
    done(2);
}

void TOKcherche_cpte::closeEvent(QCloseEvent* event)
{
    // The window closes only once the search under way has returned.
    if (m_en_charge) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject, so the title bar's close button gives result 2 as well.
    QDialog::closeEvent(event);
}

// Common target of GO, Enter, the timer and a double click. On the criteria page a negative result
// of charge changes nothing, zero empties the editors and offers account creation, and a positive
// count opens the result page. On the result page it ends the dialog with 1, leaving the chosen
// row current for code_choisi.
void TOKcherche_cpte::goClick()
{
    if (m_en_charge)
        return;
    if (pages->currentWidget() == page_criteres) {
        // The criteria page never closes the window.
        if (focusWidget() == Edit1 && coupe_blancs(Edit1->text()).isEmpty() && coupe_blancs(Edit2->text()).isEmpty()) {
            // Only a start from the number editor is diverted; from the label editor, two empty
            // texts do run a search.
            Edit2->setFocus();
            return;
        }
        const int trouves = charge();
        if (trouves < 0)
            return;  // the chart could not be read; the message was shown
        if (trouves == 0) {
            m_recherche_vide = true;
            affiche_message(QStringLiteral("Pas de sélection"), false, 0);
            montre_creation();
            Edit1->clear();
            Edit2->clear();
            dxMemData1->close();
            Edit2->setFocus();
            return;
        }
        m_recherche_vide = false;
        pages->setCurrentWidget(page_resultat);
        // With the focus in the grid, Enter takes the row that charge selected.
        cxGrid1->setFocus();
        return;
    }
    if (dxMemData1->active() && !dxMemData1->isEmpty())
        done(1);
}

// The button of the criteria page appears only after a search without result, and only with a hook
// installed.
void TOKcherche_cpte::montre_creation()
{
    cxButton5->setVisible(creation_compte != nullptr);
}

// Reads the matching accounts into dxMemData1 and returns its row count, or -1 when the query
// fails. A number takes precedence over a label. A cancel or a failed write keeps the rows copied
// so far and returns their count.
int TOKcherche_cpte::charge()
{
    QString libelle = coupe_blancs(Edit2->text()).left(longueur_critere);
    QString numero = coupe_blancs(Edit1->text()).left(longueur_critere);

    // A label made of digits is an account number.
    if (!libelle.isEmpty() && libelle.at(0) >= QLatin1Char('1') && libelle.at(0) <= QLatin1Char('9')) {
        int extra = 0;
        // Equality means that cleaning changed nothing; the label then replaces a number typed in
        // the other editor. A label starting with 0 does not get here.
        if (nettoie_nombre(libelle, 0, extra) == libelle) {
            numero = libelle;
            libelle.clear();
        }
    }

    const QString base = QStringLiteral("select * from Plan_comptable2014 ");
    // The clause and the patterns built below must agree on this character, or escaped signs would
    // no longer match literally.
    const QString like = QStringLiteral(" LIKE :valeur ESCAPE '") + echappement_like + QLatin1Char('\'');
    QString valeur;
    // Ten characters are taken as a whole code, without the kind in front. Other lengths get it:
    // kind C with 12 looks for codes beginning with C12.
    if (numero.size() == longueur_compte_complet) {
        UniQueryplan->setSql(base + QStringLiteral("where Compte = :valeur"));
        valeur = numero;
    } else if (!numero.isEmpty()) {
        UniQueryplan->setSql(base + QStringLiteral("where Compte") + like);
        valeur = motif_like_debut(type_cpte + numero);
    } else if (libelle.size() > 2) {
        // From three characters on, the label is searched anywhere in the name; a shorter one must
        // stand at its beginning.
        UniQueryplan->setSql(base + QStringLiteral("where libelle") + like);
        valeur = motif_like_contient(libelle);
    } else {
        UniQueryplan->setSql(base + QStringLiteral("where libelle") + like);
        valeur = motif_like_debut(libelle);
    }
    UniQueryplan->setConnectionName(m_connexion);
    UniQueryplan->setParam(QStringLiteral("valeur"), valeur);

    m_en_charge = true;
    // Restores the window on every way out, the early return included, and clears m_en_charge
    // last.
    struct fin_charge {
        TOKcherche_cpte* f;
        ~fin_charge()
        {
            f->pages->setEnabled(true);
            f->GO->setEnabled(true);
            f->cxGrid1->setUpdatesEnabled(true);
            f->m_en_charge = false;
        }
    } fin{this};
    // The window's own commands wait while the events are pumped.
    pages->setEnabled(false);
    // Disabling the pages would leave the shortcuts of GO alive, so the action is disabled too.
    GO->setEnabled(false);
    cxGrid1->setUpdatesEnabled(false);

    if (!UniQueryplan->open()) {
        const QString raison = UniQueryplan->lastError();
        UniQueryplan->close();
        affiche_message(QStringLiteral("Lecture du plan comptable impossible :\r") + raison, true, 0);
        // The former rows stay in dxMemData1, which is touched only once the query has opened.
        return -1;
    }

    dxMemData1->close();
    // Rows are appended without an order and sorted once at the end.
    dxMemData1->setOrderBy(QString());
    dxMemData1->open();
    // Keeps the views from following each append; enableControls below must pair with it.
    dxMemData1->disableControls();

    const int total = UniQueryplan->recordCount();
    QElapsedTimer chrono;
    chrono.start();
    auto progression = std::make_unique<TFormprogresswexo>(this);
    Formprogresswexo = progression.get();
    progression->setWindowTitle(QStringLiteral("Liste cptes"));
    progression->ProgressBar1->setRange(0, total);
    progression->ProgressBar1->setValue(0);
    progression->label1->setText(QStringLiteral("Début chargement à ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    progression->label2->clear();
    progression->label3->clear();
    progression->annule->show();
    progression->show();

    Field compte = UniQueryplan->fieldByName(QStringLiteral("Compte"));
    Field lib = UniQueryplan->fieldByName(QStringLiteral("Libelle"));
    Field acc = UniQueryplan->fieldByName(QStringLiteral("Accelerateur"));
    Field code = dxMemData1->fieldByName(QStringLiteral("Code"));
    Field nom = dxMemData1->fieldByName(QStringLiteral("Nom"));
    Field accelerateur = dxMemData1->fieldByName(QStringLiteral("Accelerateur"));
    int lus = 0;
    bool ecrit_ok = true;
    for (UniQueryplan->first(); !UniQueryplan->eof(); UniQueryplan->next()) {
        ++lus;
        const QString c = compte.asString();
        progression->label2->setText(QString::number(lus) + QStringLiteral(" enregistrement(s) traités sur ")
                                     + QString::number(total));
        progression->ProgressBar1->setValue(lus);
        if (du_type(c, type_cpte)) {
            dxMemData1->append();
            code.set(c.left(largeur_code));
            nom.set(sans_accents_etendu(lib.asString(), true).left(largeur_nom));
            accelerateur.set(acc.asString().left(largeur_accelerateur));
            if (!dxMemData1->post()) {
                // The failed record is abandoned so the table can still be sorted and shown; the
                // message waits until the progress window is gone.
                dxMemData1->cancel();
                ecrit_ok = false;
                break;
            }
        }
        // Pumping lets the windows repaint and the cancel button work; 100 rows give four pumps,
        // at 21, 42, 63 and 84.
        if (lus % rythme_evenements == 0) {
            QCoreApplication::processEvents();
            if (progression->annulons)
                break;
            const qint64 ecoule = chrono.elapsed();
            // Time per row multiplied by the rows left: 2100 ms for 21 of 63 rows leaves 4200 ms.
            progression->label3->setText(QStringLiteral("Durée ") + duree(ecoule) + QStringLiteral("  Temps restant estimé ")
                                         + duree(qint64(double(ecoule) / lus * (total - lus))));
        }
    }
    UniQueryplan->close();
    progression->label3->setText(QStringLiteral("Durée ") + duree(chrono.elapsed()));
    progression->close();
    progression.reset();

    dxMemData1->first();
    dxMemData1->enableControls();
    // General accounts are listed by code, the lettered kinds by name.
    dxMemData1->setOrderBy(type_cpte.isEmpty() ? QStringLiteral("Code, Nom") : QStringLiteral("Nom"));
    dxMemData1->first();
    cxGrid1->setUpdatesEnabled(true);
    if (m_modele->rowCount() > 0)
        cxGrid1->selectRow(0);
    if (!ecrit_ok)
        affiche_message(QStringLiteral("Liste des comptes incomplète :\r") + dxMemData1->lastError(), true, 0);
    // Counts the rows kept, so it can be 0 although the query returned rows of another kind.
    return dxMemData1->recordCount();
}

void TOKcherche_cpte::nouvelle_recherche()
{
    Edit1->clear();
    Edit2->clear();
    pages->setCurrentWidget(page_criteres);
    Edit2->setFocus();
}

// Only a returned code of exactly ten characters is accepted; it goes into the number editor and
// the timer then starts an exact search for it.
void TOKcherche_cpte::cree_compte()
{
    if (!creation_compte || m_en_charge)
        return;
    // The typed number is offered only if no search has run or the last one found nothing.
    const QString critere = m_recherche_vide ? Edit1->text() : QString();
    const QString selection = creation_compte(this, true, critere);
    if (selection.size() != longueur_compte_complet)
        return;
    Edit1->setText(selection);
    pages->setCurrentWidget(page_criteres);
    Edit1->setFocus();
    Timer1->start();
}

// sendEvent delivers at once and does not take ownership, so the events can live on the stack.
void TOKcherche_cpte::envoie_touche(int touche)
{
    cxGrid1->setFocus();
    QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier);
    QCoreApplication::sendEvent(cxGrid1, &appui);
    QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier);
    QCoreApplication::sendEvent(cxGrid1, &relache);
}

void TOKcherche_cpte::met_a_jour_pied()
{
    pied_grille->setText(QString::number(m_modele->rowCount()) + QStringLiteral(" cpte(s) sélectionné(s)"));
    // Columns as wide as their texts can be (a reset of the model lays them out again).
    const QFontMetrics fm = cxGrid1->fontMetrics();
    // Twelve zeros leave room for a ten-character code, thirty N for a full name; the last column
    // stretches over the rest.
    cxGrid1->setColumnWidth(0, fm.horizontalAdvance(QString(12, QLatin1Char('0'))) + 12);
    cxGrid1->setColumnWidth(1, fm.horizontalAdvance(QString(largeur_nom, QLatin1Char('N'))) + 12);
}

bool TOKcherche_cpte::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxGrid1 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter passes through because it is a shortcut of GO.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
            goClick();
            return true;
        }
    } else if (watched == Panel4 && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        // The upper half of the panel pages up, the lower half down.
        envoie_touche(m->position().y() < Panel4->height() / 2.0 ? Qt::Key_PageUp : Qt::Key_PageDown);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString cherche_cpte(QWidget* parent, const QString& type_cpte, const QString& numero, const QString& libelle)
{
    TOKcherche_cpte OKcherche_cpte(parent);
    OKcherche_cpte.type_cpte = type_cpte;
    // Set after the constructor has connected the capitals, so these texts are upper-cased too.
    OKcherche_cpte.Edit1->setText(numero);
    OKcherche_cpte.Edit2->setText(libelle);
    if (OKcherche_cpte.exec() != 1)
        return QString();
    return OKcherche_cpte.code_choisi();
}

QString recherche_compte(QWidget* parent, const QString& texte, QString* type_cpte)
{
    QString t = coupe_blancs(texte);
    QString type;
    // Only capitals count as a kind: cdupont keeps its c and is sought among general accounts.
    if (!t.isEmpty() && (t.at(0) == QLatin1Char('C') || t.at(0) == QLatin1Char('F') || t.at(0) == QLatin1Char('S'))) {
        type = t.left(1);
        t.remove(0, 1);
    }
    // Reported before the dialog runs, so the caller has the kind even after a cancel.
    if (type_cpte)
        *type_cpte = type;
    // S45 searches sub-accounts for number 45, while CDUPONT searches customers for the label
    // DUPONT; C and F do not go by number here.
    if (type != QLatin1String("C") && type != QLatin1String("F") && !t.startsWith(QLatin1Char('0')))
        return cherche_cpte(parent, type, coupe_blancs(t), QString());
    return cherche_cpte(parent, type, QString(), garde_lettres_blancs(t));
}
