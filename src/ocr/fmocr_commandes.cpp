// The commands of the OCR windows around the page list: a new document, the
// re-run of the batch's file, the rescan of one page, the print of the page,
// the batch navigator with its deletion and its go-to search, the page
// navigator, the customer allocation, the settings, the close buttons, the
// option boxes and the body tabs.
#include "fmocr_commun.h"
#include "ui_fmocr_commun.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "memtable.h"

// Opens the settings, with the window as parent. Null hides both settings buttons and makes
// parametrage do nothing. The buttons read it in branche_commandes, so it has to be set before a
// window is built for them to appear.
void (*fenetre_ocr::ouvre_parametres)(QWidget*) = nullptr;

namespace {

// Column whose value "O" marks a page as exported to the accounts; such a page is neither
// rescanned nor deleted with its batch.
const QString k_export = QStringLiteral("OK_export_cpta");

// A row of navigator buttons named after the navigator ("<nom>First", ...).
QWidget* navigateur(QWidget* parent, const QString& nom, const QList<std::pair<QString, QString>>& boutons,
                    const QStringList& suffixes)
{
    auto* n = new QWidget(parent);
    n->setObjectName(nom);
    auto* l = new QHBoxLayout(n);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // Captions and suffixes are paired by position, so suffixes needs at least as many entries as
    // boutons. With nom "DBNavigator1" and suffix "First" the button is named "DBNavigator1First",
    // the name bouton_de looks up.
    for (int i = 0; i < boutons.size(); ++i) {
        auto* b = new QToolButton(n);
        b->setObjectName(nom + suffixes.at(i));
        b->setText(boutons.at(i).first);
        b->setToolTip(boutons.at(i).second);
        l->addWidget(b);
    }
    return n;
}

QToolButton* bouton_de(QWidget* navigateur, const QString& suffixe)
{
    return navigateur ? navigateur->findChild<QToolButton*>(navigateur->objectName() + suffixe) : nullptr;
}

}  // namespace

// Deletes the batch's pages that are not exported, with their elements, lines and details. It
// stops at the first failing statement with the reason in erreur and does not undo the earlier
// ones: the caller has to hold a transaction and roll it back.
bool supprime_pages_non_exportees(QSqlDatabase& db, int id, QString& erreur)
{
    // The NULL test is needed because in SQL a NULL compared with <> is not true: without it,
    // pages that never got a mark would be kept as if exported.
    const QString non_exportees = QStringLiteral(
        "SELECT Page_BATCH FROM Batch_numerisation_page WHERE ID_BATCH = ? "
        "AND (OK_export_cpta IS NULL OR OK_export_cpta <> 'O')");
    // The order matters. The first three statements find their pages by a sub-select on
    // Batch_numerisation_page, so that table must come last; emptied first, it would leave the
    // sub-selects without rows and the child rows orphaned.
    const QStringList ordres = {
        QStringLiteral("DELETE FROM Batch_numerisation_element WHERE ID_BATCH = ? AND ID_PAGE IN (") + non_exportees +
            QLatin1Char(')'),
        QStringLiteral("DELETE FROM Batch_numerisation_page_ligne WHERE ID_BATCH = ? AND ID_Page IN (") +
            non_exportees + QLatin1Char(')'),
        QStringLiteral("DELETE FROM Batch_numerisation_page_detail WHERE ID_BATCH = ? AND ID_Page IN (") +
            non_exportees + QLatin1Char(')'),
        QStringLiteral("DELETE FROM Batch_numerisation_page WHERE ID_BATCH = ? "
                       "AND (OK_export_cpta IS NULL OR OK_export_cpta <> 'O')"),
    };
    for (const QString& sql : ordres) {
        QSqlQuery q(db);
        if (!q.prepare(sql)) {
            erreur = q.lastError().text();
            return false;
        }
        // Each mark takes the same batch number. The statements with the sub-select have two
        // marks, the last one has one, so the count is taken from the text.
        const int marques = static_cast<int>(sql.count(QLatin1Char('?')));
        for (int i = 0; i < marques; ++i)
            q.addBindValue(id);
        if (!q.exec()) {
            erreur = q.lastError().text();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Set-up

void fenetre_ocr::branche_commandes()
{
    // Batch navigator, in the top bar after the batch legend.
    const QStringList suffixes_batch = {QStringLiteral("First"), QStringLiteral("Prior"), QStringLiteral("Next"),
                                        QStringLiteral("Last"),  QStringLiteral("Delete"), QStringLiteral("Filter")};
    cxDBNavigator1 = navigateur(this, QStringLiteral("cxDBNavigator1"),
                                {{QStringLiteral("|<"), QStringLiteral("Premier batch")},
                                 {QStringLiteral("<"), QStringLiteral("Batch précédent")},
                                 {QStringLiteral(">"), QStringLiteral("Batch suivant")},
                                 {QStringLiteral(">|"), QStringLiteral("Dernier batch")},
                                 {QStringLiteral("Supprimer"), QStringLiteral("Destruction du batch")},
                                 {QStringLiteral("Chercher"), QStringLiteral("Allez au batch n°")}},
                                suffixes_batch);
    if (auto* barre = qobject_cast<QBoxLayout*>(ui->Paneltop->layout()))
        barre->insertWidget(barre->indexOf(DBEdit1) + 1, cxDBNavigator1);
    // The position in the suffix list is handed over as the button code, so the order of
    // suffixes_batch must stay that of the nav_ constants tested in
    // cxDBNavigator1ButtonsButtonClick.
    for (int i = 0; i < suffixes_batch.size(); ++i)
        connect(bouton_de(cxDBNavigator1, suffixes_batch.at(i)), &QToolButton::clicked, this,
                [this, i] { cxDBNavigator1ButtonsButtonClick(i); });

    // Page navigator, at the start of the page bar.
    const QStringList suffixes_page = {QStringLiteral("First"), QStringLiteral("Prior"), QStringLiteral("Next"),
                                       QStringLiteral("Last")};
    DBNavigator1 = navigateur(this, QStringLiteral("DBNavigator1"),
                              {{QStringLiteral("|<"), QStringLiteral("Première page")},
                               {QStringLiteral("<"), QStringLiteral("Page précédente")},
                               {QStringLiteral(">"), QStringLiteral("Page suivante")},
                               {QStringLiteral(">|"), QStringLiteral("Dernière page")}},
                              suffixes_page);
    if (auto* barre = qobject_cast<QBoxLayout*>(ui->Panelpage->layout()))
        barre->insertWidget(0, DBNavigator1);
    for (int i = 0; i < suffixes_page.size(); ++i)
        connect(bouton_de(DBNavigator1, suffixes_page.at(i)), &QToolButton::clicked, this, [this, i] {
            // The table is read at the click, not captured at set-up, so one that is absent or
            // closed at that moment is simply ignored.
            Table* p = UniTablebatch_page;
            if (!p || !p->active())
                return;
            switch (i) {
            case 0: p->first(); break;
            case 1: p->prior(); break;
            case 2: p->next(); break;
            default: p->last(); break;
            }
        });

    // Settings and close of the result page, after its recalculation button.
    ToolButton4 = new QToolButton(this);
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton4->setText(QStringLiteral("Paramêtrages"));
    ToolButton4->setToolTip(QStringLiteral("Paramêtrages"));
    ToolButton6 = new QToolButton(this);
    ToolButton6->setObjectName(QStringLiteral("ToolButton6"));
    ToolButton6->setText(QStringLiteral("Fermer"));
    ToolButton6->setToolTip(QStringLiteral("Fermer"));
    if (auto* barre = qobject_cast<QBoxLayout*>(ui->Panelresultat->layout())) {
        const int apres = barre->indexOf(SpeedButton6) + 1;
        // Both go in at the same index, so the second pushes the first to the right. With
        // SpeedButton6 at 4, ToolButton6 lands at 5, then ToolButton4 takes 5 and ToolButton6
        // moves to 6: settings first, close last.
        barre->insertWidget(apres, ToolButton6);
        barre->insertWidget(apres, ToolButton4);
    }
    for (QToolButton* b : {ToolButton12, ToolButton4}) {
        b->setVisible(ouvre_parametres != nullptr);
        connect(b, &QToolButton::clicked, this, [this] { ToolButton12Click(); });
    }
    for (QToolButton* b : {ToolButton14, ToolButton6})
        connect(b, &QToolButton::clicked, this, [this] { ToolButton10Click(); });

    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(Button3, &QToolButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QToolButton::clicked, this, [this] { Button4Click(); });
    connect(AdvGlowButton7, &QToolButton::clicked, this, [this] { AdvGlowButton7Click(); });
    // The clicked signal is used for the option boxes, not toggled: a setChecked from code, as in
    // the batch window's constructor, does not run these handlers.
    connect(Checkcompta, &QCheckBox::clicked, this, [this] { CheckcomptaClick(); });
    connect(Checkpro, &QCheckBox::clicked, this, [this] { CheckproClick(); });

    // Timers of the page grid's entry aids, one shot each.
    auto minuterie = [this](const char* nom, int ms, void (fenetre_ocr::*gestionnaire)()) {
        // The window owns the timer. Starting a single-shot timer again before it fires restarts
        // its delay, so a quick series of starts ends in one call of the handler.
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(nom));
        t->setInterval(ms);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, gestionnaire);
        return t;
    };
    Timergototva = minuterie("Timergototva", 25, &fenetre_ocr::TimergototvaTimer);
    Timergotonext = minuterie("Timergotonext", 25, &fenetre_ocr::TimergotonextTimer);
    Timerspin = minuterie("Timerspin", 100, &fenetre_ocr::TimerspinTimer);
}

// ---------------------------------------------------------------------------
// New document, re-run

void fenetre_ocr::ToolButton1Click()
{
    // A run in progress or another job makes the command do nothing; the other commands that
    // process or change a batch begin with the same test.
    if (en_traitement || travail_en_cours())
        return;
    Label1->clear();
    affiche_liste_totale();
    if (!ouvrir_document(QString()))
        return;
    QElapsedTimer duree;
    // The clock starts once the document is open, so the time shown is that of the processing
    // alone.
    duree.start();
    traitement_batch(true);
    // Cleared here once the run has returned; while it stays true the guards refuse the other
    // commands.
    en_traitement = false;
    UniTablebatch->refresh();
    // The elapsed milliseconds are added to midnight to be shown as a time: 75400 ms gives
    // 00:01:15. A QTime wraps at 24 hours.
    Label1->setText(QTime(0, 0).addMSecs(duree.elapsed()).toString(QStringLiteral("HH:mm:ss")));
}

void fenetre_ocr::SpeedButton1Click()
{
    if (en_traitement || travail_en_cours())
        return;
    affiche_liste_totale();
    if (!UniTablebatch->active() || UniTablebatch->isEmpty())
        return;
    // The run starts again from the file name stored in the current batch row, then follows the
    // same path as ToolButton1Click. If the document does not open, nothing is processed.
    const QString fichier = UniTablebatch->fieldByName(QStringLiteral("Nom_fichier")).asString();
    if (!ouvrir_document(fichier))
        return;
    traitement_batch(true);
    en_traitement = false;
    UniTablebatch->refresh();
}

// ---------------------------------------------------------------------------
// Batch navigator

void fenetre_ocr::cxDBNavigator1ButtonsButtonClick(int bouton)
{
    affiche_liste_totale();
    Table* b = UniTablebatch;
    if (!b || !b->active())
        return;
    switch (bouton) {
    case nav_premier: b->first(); break;
    case nav_precedent: b->prior(); break;
    case nav_suivant: b->next(); break;
    case nav_dernier: b->last(); break;
    case nav_supprimer: supprime_batch_courant(); break;
    // The timer belongs to the derived batch window, so this base class finds it by its object
    // name; renaming it there would silently disable the search.
    case nav_filtre:
        // The batch window asks for a batch number and goes to it; the
        // background window has no search.
        if (!politique.tache_de_fond)
            if (auto* t = findChild<QTimer*>(QStringLiteral("Timercherche")))
                t->start();
        break;
    default: break;
    }
}

// Deletes the current batch in one transaction: first its pages that are not exported, then the
// batch row if no page is left. With 5 pages of which 2 are exported, 3 go, the count gives 2, and
// the batch row stays with a notice. A failure at any step rolls everything back.
void fenetre_ocr::supprime_batch_courant()
{
    Table* b = UniTablebatch;
    if (!b || !b->active() || b->isEmpty())
        return;
    // Kept in a variable because the messages at the end still need the number after the row has
    // been removed and the table reread.
    const int id = b->fieldByName(QStringLiteral("ID")).asInteger();
    // The batch a run is writing is never removed under it.
    if (en_traitement || travail_en_cours()) {
        avis(QStringLiteral("Destruction impossible batch n° ") + QString::number(id) +
             QStringLiteral(" en cours de traitement"));
        return;
    }
    // The shared two-choice box; No when nobody can answer (unattended run).
    if (!question_oui_non(QStringLiteral("Confirmez la destruction complete du batch")))
        return;

    travail job(*this);
    // A page row of this batch still being edited goes with its batch.
    if (UniTablebatch_page->state() == DatasetState::Edit || UniTablebatch_page->state() == DatasetState::Insert)
        UniTablebatch_page->cancel();
    // Override cursors are stacked, so this needs the one restoreOverrideCursor below. Failures
    // are carried in ok and erreur rather than by an early return, which would leave the wait
    // cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The batch table's own connection is taken, so that the removal through the table falls in
    // the same transaction as the page deletions. The false argument keeps Qt from opening a
    // closed connection; that case is reported as an error instead.
    QSqlDatabase db = QSqlDatabase::database(b->connectionName(), false);
    QString erreur;
    int exportees = 0;
    bool batch_supprime = false;
    bool ok = db.isOpen() && db.transaction();
    if (!ok)
        erreur = db.isOpen() ? db.lastError().text() : QStringLiteral("base non ouverte");
    if (ok)
        ok = supprime_pages_non_exportees(db, id, erreur);
    if (ok) {
        QSqlQuery q(db);
        // Counted after the deletion and inside the transaction, so what remains is the exported
        // pages.
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM Batch_numerisation_page WHERE ID_BATCH = ?"));
        q.addBindValue(id);
        ok = q.exec() && q.next();
        if (ok)
            exportees = q.value(0).toInt();
        else
            erreur = q.lastError().text();
    }
    // The batch row goes only with its last page: exported pages keep it.
    if (ok && exportees == 0) {
        // The row is removed through the table, not by SQL, which takes it out of the table's
        // current row; the id read earlier must be that same row.
        ok = b->remove();
        if (ok)
            batch_supprime = true;
        else
            erreur = b->lastError();
    }
    // A refused commit counts as a failure like the others and leads to the rollback below.
    if (ok && !db.commit()) {
        ok = false;
        erreur = db.lastError().text();
    }
    if (!ok && db.isOpen())
        db.rollback();
    // Reread after a commit and after a rollback alike, so a batch row removed in the table comes
    // back when the transaction was undone.
    b->refresh();
    // Both flags are needed: when the commit fails after the removal, batch_supprime is true
    // although the batch and its pages still exist.
    if (!batch_supprime || !ok)
        UniTablebatch_page->refresh();
    QApplication::restoreOverrideCursor();

    if (!ok) {
        const QString texte = QStringLiteral("Destruction du batch n° ") + QString::number(id) +
                              QStringLiteral(" impossible\r") + erreur;
        // The log gets the reason on one line after a colon; the text shown to the user breaks the
        // line instead.
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Destruction du batch n° ") + QString::number(id) +
                                       QStringLiteral(" impossible : ") + erreur);
        avis(texte);
    } else if (exportees > 0) {
        if (DataModule1)
            DataModule1->ecritev(QStringLiteral("Destruction batch n° ") + QString::number(id) + QStringLiteral(" : ") +
                                 QString::number(exportees) + QStringLiteral(" page(s) exportée(s) conservée(s)"));
        avis(QStringLiteral("Batch n° ") + QString::number(id) + QStringLiteral(" : ") + QString::number(exportees) +
             QStringLiteral(" page(s) déja exportée(s) en compta conservée(s)"));
    }
}

// ---------------------------------------------------------------------------
// Rescan, print

void fenetre_ocr::Button3Click()
{
    if (en_traitement || travail_en_cours())
        return;
    const bool fond = politique.tache_de_fond;
    Table* p = UniTablebatch_page;
    // Empties the recognition results once the rescan is over or refused. The count is reset
    // together with the two lists so that it never points past them. The background window keeps
    // its results.
    auto libere_tampons = [this, fond] {
        if (fond)
            return;
        OCRResultItems.clear();
        OCRResults.clear();
        numitems = 0;
    };
    if (!p->active() || p->isEmpty() || !UniTablebatch->active() || UniTablebatch->isEmpty())
        return;
    if (p->fieldByName(k_export).asString() == QLatin1String("O")) {
        avis(QStringLiteral("Rescan impossible Document déja exporté en compta"));
        libere_tampons();
        return;
    }
    // A pending entry of the page is saved first, as leaving it would.
    if ((p->state() == DatasetState::Edit || p->state() == DatasetState::Insert) && !p->post()) {
        message(p->lastError());
        return;
    }
    // Raised before the document is opened and again after it, so that it is up during
    // traitementocr_page whatever the opening did to it. It is lowered on both outcomes.
    jai_fait_un_rescan = true;
    cest_le_deuxieme_passage = false;
    // Disabled for the whole rescan, opening included, and enabled again below whether or not the
    // document opened.
    Button3->setEnabled(false);
    // Page, batch and file are copied before anything runs: the processing may move the tables'
    // current rows, and the page number is needed at the end to come back to it.
    const int page = p->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    const int id = UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
    const QString fichier = UniTablebatch->fieldByName(QStringLiteral("Nom_fichier")).asString();
    if (ouvrir_document(fichier)) {
        travail job(*this);
        jai_fait_un_rescan = true;
        en_traitement = true;
        // The grid is not repainted while the page's rows change; each suspension needs the
        // matching setUpdatesEnabled(true) after the run, or the grid stays frozen.
        if (!fond && grillerow)
            grillerow->setUpdatesEnabled(false);
        ID_batch_selection = id;
        traitementocr_page(page);
        if (!fond && grillerow)
            grillerow->setUpdatesEnabled(true);
        jai_fait_un_rescan = false;
        en_traitement = false;
        // Puts the page list back on the page that was rescanned.
        p->locate(QStringLiteral("Page_BATCH"), page);
    }
    Button3->setEnabled(true);
    jai_fait_un_rescan = false;
    libere_tampons();
}

void fenetre_ocr::Button4Click()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog PrintDialog1(&printer, this);
    PrintDialog1.setObjectName(QStringLiteral("PrintDialog1"));
    if (PrintDialog1.exec() != QDialog::Accepted)
        return;
    // The page loaded in the engine is preferred, at full size; without one the preview image is
    // printed. The database is needed just for the second case, so an empty one stops the print
    // only when the engine has no page.
    const bool page_moteur = IsImgLoaded();
    const int id = UniTablebatch && UniTablebatch->active() && !UniTablebatch->isEmpty()
                       ? UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger()
                       : 0;
    if (!page_moteur && id == 0) {
        message(QStringLiteral("Impression impossible base de données vide!"));
        return;
    }
    QImage image;
    if (page_moteur) {
        // The engine's page at its full size.
        int w = 0, h = 0;
        NSOCR->Img_GetSize(ImgObj, w, h);
        // A QImage with a zero width or height is null and cannot be drawn on, hence the minimum
        // of 1 x 1. The white fill is the background on which the engine draws.
        bmprint = QImage(qMax(1, w), qMax(1, h), QImage::Format_Grayscale8);
        bmprint.fill(255);
        NSOCR->Img_DrawToDC(ImgObj, bmprint, 0, 0, w, h, 0);
        image = bmprint;
    } else {
        // The last preview drawn; the focused page's own when none was.
        if (Wimage.isNull() && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty())
            Wimage.loadFromData(UniTablebatch_page->fieldByName(QStringLiteral("Document")).value().toByteArray(),
                                "JPEG");
        image = Wimage;
    }
    QPainter peintre;
    // Fails when the printer cannot start the job, for example when the output file cannot be
    // written.
    if (!peintre.begin(&printer)) {
        message(QStringLiteral("Impression impossible"));
        return;
    }
    // Stretched over the whole printable area, proportions not kept.
    if (!image.isNull())
        peintre.drawImage(QRect(0, 0, printer.width(), printer.height()), image);
    peintre.end();
}

// ---------------------------------------------------------------------------
// Customer allocation, settings, close

void fenetre_ocr::AdvGlowButton7Click()
{
    if (en_traitement || travail_en_cours() || !DataModule1)
        return;
    if (!UniTablebatch->active() || UniTablebatch->isEmpty())
        return;
    const int id = UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
    {
        // The inner block ends the job before the page list is reread.
        travail job(*this);
        try {
            DataModule1->ventilation_clients_batch(1, id);
        } catch (const erreur_donnees& e) {
            // A data error is shown and goes no further, so the refresh below runs in both cases
            // and shows what the allocation did write.
            message(e.message());
        }
    }
    UniTablebatch_page->refresh();
}

void fenetre_ocr::ToolButton12Click()
{
    parametrage();
}

void fenetre_ocr::parametrage()
{
    if (!ouvre_parametres || en_traitement || travail_en_cours())
        return;
    ouvre_parametres(this);
    // Supplier cards may have been changed in the settings, so the card table is reread on return.
    // The frame, its table and its open state are each tested because a window can be without
    // them.
    if (Cadrefournisseurs1 && Cadrefournisseurs1->UniTablefournisseur &&
        Cadrefournisseurs1->UniTablefournisseur->active())
        Cadrefournisseurs1->UniTablefournisseur->refresh();
}

void fenetre_ocr::ToolButton10Click()
{
    // Shared by the close buttons ToolButton14 and ToolButton6. It goes through the window's close
    // event, which can still refuse.
    close();
}

// ---------------------------------------------------------------------------
// Options and body tabs

void fenetre_ocr::CheckcomptaClick()
{
    affiche_onglets();
}

void fenetre_ocr::CheckproClick()
{
    if (!politique.tache_de_fond)
        Paneloptionpro->show();
    // The two-pass option follows Checkpro: ticking it ticks and enables Check2passages, unticking
    // it clears and disables it. A choice made in Check2passages is therefore overwritten at each
    // click on Checkpro.
    Check2passages->setChecked(Checkpro->isChecked());
    Check2passages->setEnabled(Checkpro->isChecked());
}
