// The consultation window driven as a user drives it, on a dossier file and
// on a server dossier (MariaDB, reached through TALVANE_TEST_MYSQL_HOST,
// _PORT, _USER and _PASSWORD): the search by period, processing date, name
// or number, text and counterpart account, every criterion a bound value
// (quotes, backslashes, "%" and "_" match only themselves); the PDF of one
// document with its annexes; the company's own sales invoices exported into
// one folder per customer; the copy of the list; what a consultation-only
// dossier may do.
#include "tst_historique_outils.h"

#include "Uconsultation.h"
#include "Uhistorique2.h"
#include "Utools.h"
#include "formprogress.h"
#include "page_compta.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace pages_test;
using namespace historique_test;

namespace {

// Holds double quotes and a backslash in one name. Page 1/6 carries it, and the cases "guillemets
// et barre" and "barre seule" in recherche() must find that page alone, so either character being
// lost or treated as an escape shows up there.
const QString nom_difficile = QStringLiteral("ATELIER \"DUPONT\" \\ SUD");

// One search as a row of the table in recherche(). The text fields go to ouvre() unchanged: an
// empty one means the criterion is not set, sans_periode blanks both period dates, and traitement
// is a dd/MM/yyyy text.
struct critere_cas {
    const char* nom;
    QString critere, code, texte;
    bool sans_periode;
    QString traitement;
    QStringList attendues;  // "batch/page" in the listed order
};

} // namespace

// Each window test follows the same path: prepare() builds a new dossier, ouvre() opens the window
// on it with the criteria, the test clicks and compares, and cleanup() tears everything down. Both
// helpers return an error text that is empty on success, which the tests check before going on.
class TstConsultation : public QObject
{
    Q_OBJECT

public:
    TstConsultation() : serveur_(QStringLiteral("tst_consultation")) {}

private:
    // Members are destroyed in reverse order, so the window goes before the dossier it reads, and
    // the dossier before the server connection. cleanup() releases them in that same order; keep
    // it when adding members.
    serveur_mariadb serveur_;
    std::unique_ptr<Dossier> d_;
    std::unique_ptr<TFhistorique2> f_;
    QTemporaryDir sortie_;

    // Batch 1 (imported 01/02/2024): supplier pages with names and numbers
    // that tell the criteria apart. Batch 2 (imported 15/03/2024): the
    // company's own sales invoices, one with an annex page after it, one
    // without customer account, one without preview.
    QString prepare(bool serveur)
    {
        // An open window still shows the previous dossier, so it has to go before d_ is replaced.
        f_.reset();
        QString e = nouveau_dossier(d_, serveur ? &serveur_ : nullptr, sortie_.path());
        // The two import dates are what the processing-date cases turn on: 01/03/2024 falls
        // between 1 February and 15 March and leaves batch 2 alone, while 01/06/2024 is later than
        // both.
        const QString lot = QStringLiteral("insert into Batch_numerisation (ID, Nom_fichier, Date_import) values (?, ?, ?)");
        if (e.isEmpty())
            e = d_->execute(lot, {1, QStringLiteral("lot1.pdf"), QDateTime(QDate(2024, 2, 1), QTime(9, 0))});
        if (e.isEmpty())
            e = d_->execute(lot, {2, QStringLiteral("lot2.pdf"), QDateTime(QDate(2024, 3, 15), QTime(10, 30))});
        // A page to insert: batch, page number, the columns that differ from the defaults of
        // cols(), and whether a preview is stored. Page 2/4 is the one row that passes false.
        struct p_ {
            int b, p;
            QVariantMap c;
            bool apercu = true;
        };
        // The expected lists in the tests rest on these rows. Page 1/7 is dated 2023, outside the
        // period; 1/8 ("N") is listed only without a period; 1/9 ("W") is never expected. Pages
        // that do not name CPTE_TTC still get an account by default, which is why "*" finds 1/1
        // and 1/6, whereas 1/5, 2/2 and 2/3 blank it explicitly.
        const QList<p_> pages = {
            {1, 1, cols({{"Nom_fournisseur", "L'ATELIER D'ANGLE"}, {"REF_document", "FA00123"}})},
            {1, 2, cols({{"Nom_fournisseur", "SOCIETE 123 SARL"}, {"REF_document", "X77"}, {"CPTE_TTC", "411DUPONT"}})},
            {1, 3, cols({{"Nom_fournisseur", "AUTRE"}, {"REF_document", "FA1234"}, {"CPTE_TTC", "411DURAND"}})},
            {1, 4, cols({{"Nom_fournisseur", "50% REMISE"}, {"REF_document", "B_1"}, {"CPTE_TTC", "411DU%X"}})},
            {1, 5, cols({{"Nom_fournisseur", "500 REMISE"}, {"REF_document", "BX1"}, {"CPTE_TTC", ""}})},
            {1, 6, cols({{"Nom_fournisseur", nom_difficile}, {"REF_document", "Q9"}})},
            {1, 7, cols({{"Nom_fournisseur", "HORS PERIODE"}, {"Date_document", QDate(2023, 6, 1)}})},
            {1, 8, cols({{"Nom_fournisseur", "NON COMPTA"}, {"autorise_compta", "N"}})},
            {1, 9, cols({{"Nom_fournisseur", "ECARTEE"}, {"autorise_compta", "W"}})},
            {2, 1, cols({{"REF_fournisseur", siret_societe}, {"Nom_fournisseur", "CLIENT DUPONT"},
                         {"REF_document", "FV0001"}, {"Date_document", QDate(2024, 3, 10)}, {"CPTE_HT", "706000"},
                         {"CPTE_TTC", "411DUPONT"}})},
            // A continuation page of the invoice: same identifier, date and
            // number, no totals.
            {2, 2, cols({{"REF_fournisseur", siret_societe}, {"Nom_fournisseur", "CLIENT DUPONT"},
                         {"REF_document", "FV0001"}, {"Date_document", QDate(2024, 3, 10)}, {"Total_HT", 0.0},
                         {"Total_TVA", 0.0}, {"Total_TTC", 0.0}, {"CPTE_TTC", ""}})},
            {2, 3, cols({{"REF_fournisseur", siret_societe}, {"Nom_fournisseur", "CLIENT SANS CODE"},
                         {"REF_document", "FV0003"}, {"Date_document", QDate(2024, 3, 11)}, {"CPTE_HT", "706000"},
                         {"CPTE_TTC", ""}})},
            {2, 4, cols({{"REF_fournisseur", siret_societe}, {"Nom_fournisseur", "CLIENT SANS IMAGE"},
                         {"REF_document", "FV0004"}, {"Date_document", QDate(2024, 3, 12)}, {"CPTE_HT", "706000"},
                         {"CPTE_TTC", "411MARTIN"}}),
             false},
        };
        // After a first failure the remaining pages are skipped, so the text returned is that of
        // the first error.
        for (const p_& p : pages)
            if (e.isEmpty())
                e = page_exportee(*d_, p.b, p.p, p.c, p.apercu);
        // Gives the full-text case something to find: "CHANTIER" stands in none of the names or
        // numbers above, so a hit on 1/3 can only come through this column.
        if (e.isEmpty())
            e = d_->execute(QStringLiteral("update Batch_numerisation_page set ENTETE_COL=? where ID_BATCH=1 and Page_BATCH=3"),
                            {QStringLiteral("LIVRAISON CHANTIER NORD")});
        return e;
    }

    QString ouvre(const QString& critere = QString(), const QString& code = QString(), bool sans_periode = false,
                  const QString& texte = QString(), const QString& traitement = QString())
    {
        // The window takes its criteria from the global data module, so the old window is closed
        // first, then the fields are filled, and only then is the new one built. Every field is
        // written on each call, which keeps a criterion of an earlier case from leaking into the
        // next.
        f_.reset();
        TDataModule1& dm = *DataModule1;
        dm.ID_date_debut = sans_periode ? QString() : QStringLiteral("01/01/2024");
        dm.ID_date_fin = sans_periode ? QString() : QStringLiteral("31/12/2024");
        dm.ID_critere = critere;
        dm.ID_code_tiers = code;
        dm.ID_recherche_dans_doc = texte;
        dm.ID_Date_de_traitement_debut = traitement;
        f_ = std::make_unique<TFhistorique2>();
        f_->show();
        if (!QTest::qWaitForWindowExposed(f_.get()))
            return QStringLiteral("fenêtre non affichée");
        // Being exposed does not mean that the work queued by the opening is done; this runs the
        // event loop a little longer before the test reads the list.
        QTest::qWait(80);
        return QString();
    }

    // Turns the displayed rows into "batch/page" texts. lignes_affichees() yields row indexes of
    // the data source in display order, so comparing two lists checks the order as well as the
    // content, and rows hidden by the find panel are left out.
    QStringList listees() const
    {
        QStringList r;
        for (int i : f_->lignes_affichees())
            r << QStringLiteral("%1/%2")
                     .arg(f_->DataSourcebatch_page->value(i, QStringLiteral("ID_BATCH")).toInt())
                     .arg(f_->DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt());
        return r;
    }

    // Selects a page with a real mouse click in its number cell, so that the window reacts as it
    // does for a user. Returns false when the page is not in the data source.
    bool va(int batch, int page)
    {
        for (int i = 0; i < f_->DataSourcebatch_page->rowCount(); ++i)
            if (f_->DataSourcebatch_page->value(i, QStringLiteral("ID_BATCH")).toInt() == batch
                && f_->DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt() == page) {
                const QModelIndex ix = f_->DataSourcebatch_page->index(i, f_->colonne(QStringLiteral("REF_document")));
                f_->grillepage->setFocus();
                QTest::mouseClick(f_->grillepage->viewport(), Qt::LeftButton, {},
                                  f_->grillepage->visualRect(ix).center());
                // The preview and the annex strip follow the selection through the event loop;
                // without this pause a caller could act on the page selected before.
                QTest::qWait(120);
                return true;
            }
        return false;
    }

    // Shared by the _data methods. Qt Test calls x_data() before x() and then runs x() once per
    // row, so each test that uses it runs first on a file dossier, then on a server dossier.
    void cas_des_deux_bases()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        serveur_.connecte();
        // The message object is a global that the windows share; it is created once for the whole
        // run and only if nothing has made it yet.
        if (!OKmessage)
            OKmessage = new TOKmessage();
        QVERIFY(sortie_.isValid());
    }

    // The history and the consultation read every column the accounting
    // reads of a page (TVA 2 included), so that their balance is the grid's.
    void colonnes_des_pages()
    {
        // The column list is a single comma-separated text. The names are trimmed because
        // contains() compares whole strings, so a space after a comma would make a present column
        // look missing.
        const QStringList lues = colonnes_pages_historique().split(u',');
        QStringList noms;
        for (const QString& c : lues)
            noms << c.trimmed();
        // The inclusion is tested one way only: the history may read more columns than the
        // accounting, but not fewer.
        for (const QString& c : colonnes_page_compta())
            QVERIFY2(noms.contains(c), qPrintable(c));
        // The loop above would still pass if the accounting list itself lost this column, so it is
        // checked by name.
        QVERIFY(colonnes_page_compta().contains(QStringLiteral("Total_accessoire3")));
    }

    // Qt Test runs this after each test, failed ones included. The window is closed first, then
    // the dossier, and the server databases are dropped once nothing holds them. The mode flag is
    // reset here because a test that stops halfway does not reach its own reset.
    void cleanup()
    {
        f_.reset();
        d_.reset();
        serveur_.supprime_bases();
        mode_consultation = false;
        // A progress window or a wait cursor left behind would be carried into the next test, so
        // either one fails the test that caused it.
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The export tests compare the complete content of this folder, so it is emptied and made
        // again between tests.
        QDir(sortie_.path()).removeRecursively();
        QDir().mkpath(sortie_.path());
    }

    void cleanupTestCase() { serveur_.deconnecte(); }

    // The condition holds the criteria only as bound values.
    void criteres_lies()
    {
        criteres_consultation c;
        // The criterion mixes an apostrophe with the two LIKE wildcards and "!", the escape
        // character itself. Escaping turns L'A%_! into L'A!%!_!!, where each of the three last
        // characters is preceded by "!" and so matches only itself.
        c.critere = QStringLiteral("L'A%_!");
        c.code_tiers = QStringLiteral("41'1*");
        const recherche_consultation r = prepare_consultation(c);
        QVERIFY(!r.condition.contains(QStringLiteral("L'A")));
        QVERIFY(!r.condition.contains(QStringLiteral("41'1")));
        // The same escaped text serves two patterns: with "%" on both sides the name has to
        // contain it, with "%" in front only the number has to end with it.
        QCOMPARE(r.valeurs.value(QStringLiteral("nom")).toString(), QStringLiteral("%L'A!%!_!!%"));
        QCOMPARE(r.valeurs.value(QStringLiteral("numero")).toString(), QStringLiteral("%L'A!%!_!!"));
        // The final "*" of the account becomes the wildcard "%"; the apostrophe stays as typed,
        // since a bound value needs no quoting.
        QCOMPARE(r.valeurs.value(QStringLiteral("cpte")).toString(), QStringLiteral("41'1%"));
        QCOMPARE(r.ordre, QStringLiteral("ID_BATCH, Page_BATCH"));
        // No dates were given, so the search has no period.
        QVERIFY(!r.periode);
    }

    // Every criterion on a real database, as the window lists it.
    void recherche_data() { cas_des_deux_bases(); }
    void recherche()
    {
        PREPARE_CAS();
        // The ten pages a search without criteria lists for 2024. Pages 1/7, 1/8 and 1/9 are
        // missing from it: wrong year, "N" and "W".
        const QStringList tous_periode = {"1/1", "1/2", "1/3", "1/4", "1/5", "1/6", "2/1", "2/2", "2/3", "2/4"};
        // Near misses make these cases sharp. "123" finds FA00123 by its ending and SOCIETE 123
        // SARL by name, but not FA1234 on 1/3. "50%" must not reach 500 REMISE, nor "B_1" reach
        // BX1. "411DU%*" is a prefix with a literal "%", so it finds 411DU%X alone; without the
        // star the account must be equal, and none is. A processing date later than every batch
        // leaves the full list instead of an empty one.
        const QList<critere_cas> cas = {
            {"sans critère", "", "", "", false, "", tous_periode},
            // The number ends with the criterion, the name contains it.
            {"123", "123", "", "", false, "", {"1/1", "1/2"}},
            {"compte exact", "", "411DUPONT", "", false, "", {"1/2", "2/1"}},
            // With an account the list is in date order.
            {"411DU*", "", "411DU*", "", false, "", {"1/2", "1/3", "1/4", "2/1"}},
            {"411DU% littéral", "", "411DU%*", "", false, "", {"1/4"}},
            {"411DU% exact", "", "411DU%", "", false, "", {}},
            {"tout compte", "", "*", "", false, "", {"1/1", "1/2", "1/3", "1/4", "1/6", "2/1", "2/4"}},
            {"apostrophe", "L'ATELIER", "", "", false, "", {"1/1"}},
            {"D'ANGLE", "D'ANGLE", "", "", false, "", {"1/1"}},
            {"guillemets et barre", "\"DUPONT\" \\", "", "", false, "", {"1/6"}},
            {"barre seule", "\\", "", "", false, "", {"1/6"}},
            {"pour cent", "50%", "", "", false, "", {"1/4"}},
            {"souligné", "B_1", "", "", false, "", {"1/4"}},
            {"plein texte", "CHANTIER", "", "CHANTIER", false, "", {"1/3"}},
            {"sans période", "", "", "", true, "",
             {"1/1", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "2/1", "2/2", "2/3", "2/4"}},
            {"date de traitement", "", "", "", false, "01/03/2024", {"2/1", "2/2", "2/3", "2/4"}},
            {"traitement sans lot", "", "", "", false, "01/06/2024", tous_periode},
        };
        for (const critere_cas& c : cas) {
            OK(ouvre(c.critere, c.code, c.sans_periode, c.texte, c.traitement));
            // A failure names the case and the pages really listed, which the shared loop would
            // otherwise hide.
            QVERIFY2(listees() == c.attendues,
                     qPrintable(QString::fromUtf8(c.nom) + QStringLiteral(" : ") + listees().join(u' ')));
            // The panel of annexes goes with the period: it is shown when there is one and hidden
            // for a search over the whole base.
            QCOMPARE(f_->Panel5->isVisible(), !c.sans_periode);
        }
        // The account field of the data module takes the pattern form.
        OK(ouvre(QString(), QStringLiteral("411DU*")));
        QCOMPARE(DataModule1->ID_code_tiers, QStringLiteral("411DU%"));
        OK(ouvre(QString(), QStringLiteral("*")));
        // A lone "*" leaves the field empty afterwards, although the search it started was limited
        // to pages with an account (case "tout compte").
        QCOMPARE(DataModule1->ID_code_tiers, QString());
    }

    void liste_et_couleurs()
    {
        OK(prepare(false));
        OK(ouvre(QString(), QString(), false));
        QCOMPARE(f_->windowTitle(), QStringLiteral("TALVANE  - ") + DataModule1->nom_dossier + QStringLiteral(" - consultation doc(s)"));
        // colonne() returns -1 for a field that is not among the displayed columns.
        QCOMPARE(f_->colonne(QStringLiteral("Page_document")), -1);
        // Position 6 in the list for the period: the six pages of batch 1 take positions 0 to 5.
        const int r = f_->lignes_affichees().at(6);  // 2/1
        auto cellule = [&](const char* c) {
            return f_->DataSourcebatch_page->index(r, f_->colonne(QString::fromLatin1(c)));
        };
        QCOMPARE(cellule("JO").data().toString(), QStringLiteral("VTE"));
        QCOMPARE(cellule("CPTE_TTC").data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 128, 0));
        // An invalid QVariant means that the cell sets no colour of its own: 10/03/2024 lies
        // within the period.
        QCOMPARE(cellule("Date_document").data(Qt::ForegroundRole), QVariant());
        // The consultation must not change a page, so every column of the row is checked as
        // read-only.
        for (int c = 0; c < f_->DataSourcebatch_page->columnCount(); ++c)
            QVERIFY(!(f_->DataSourcebatch_page->index(r, c).flags() & Qt::ItemIsEditable));
        // Without a period no date is red, even one of another year.
        OK(ouvre(QStringLiteral("HORS PERIODE"), QString(), true));
        QCOMPARE(listees(), QStringList{"1/7"});
        QCOMPARE(f_->DataSourcebatch_page->index(0, f_->colonne(QStringLiteral("Date_document"))).data(Qt::ForegroundRole),
                 QVariant());
        QVERIFY(!f_->Panel5->isVisible());
        // With the list copied, the clipboard holds the captions and the rows.
        clique(qobject_cast<QAbstractButton*>(f_->AdvGlowButton11));
        // Empty parts are skipped so that a line end after the last row does not count as a line:
        // one caption line and one page give 2.
        const QStringList lignes = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lignes.size(), 2);
        QVERIFY(lignes.at(0).startsWith(QStringLiteral("ID batch\tN° page\tJO\tTP\tIdentifiant\tLibellé")));
        // The tabs on both sides show that the name fills a whole field and is not part of a
        // longer one.
        QVERIFY(lignes.at(1).contains(QStringLiteral("\tHORS PERIODE\t")));
    }

    // The annex strip follows the selected row; a click draws the annex, a
    // zoom or a grid click brings the selected page back.
    void bande_annexes()
    {
        OK(prepare(false));
        OK(ouvre(QStringLiteral("CLIENT DUPONT")));
        QCOMPARE(listees(), (QStringList{"2/1", "2/2"}));
        QVERIFY(va(2, 1));
        // The strip fills after the selection, so the count is awaited. Its one entry is page 2/2,
        // which carries the same identifier, date and number as 2/1.
        QTRY_COMPARE(f_->cxDBVerticalGrid1->count(), 1);
        QCOMPARE(f_->page_annexe->text(), QStringLiteral("2"));
        auto* titre = f_->Panel5->findChild<QLabel*>(QStringLiteral("titre_annexes"));
        QVERIFY(titre);
        QCOMPARE(titre->text(), QStringLiteral("Doc(s) Annexe(s)"));
        // Listing an annex does not draw it: the selected page stays in view until the annex is
        // clicked.
        QCOMPARE(f_->page_dessinee(), 1);
        capture(f_.get(), QStringLiteral("consultation_annexes"));
        QListWidgetItem* item = f_->cxDBVerticalGrid1->item(0);
        QVERIFY(!item->icon().isNull());
        QTest::mouseClick(f_->cxDBVerticalGrid1->viewport(), Qt::LeftButton, {},
                          f_->cxDBVerticalGrid1->visualItemRect(item).center());
        // The flag tells that the view now shows an annex, and only then is the drawn page number
        // read.
        QTRY_VERIFY(f_->voiefille);
        QCOMPARE(f_->page_dessinee(), 2);
        clique(f_->SpeedButton5);
        QTRY_COMPARE(f_->page_dessinee(), 1);
        // Page 2/2 has the invoice before it: it is no annex of itself.
        QVERIFY(va(2, 2));
        // Waiting for page 2 to be drawn first makes the zero below mean "no annex" and not "strip
        // not filled yet".
        QTRY_COMPARE(f_->page_dessinee(), 2);
        QCOMPARE(f_->cxDBVerticalGrid1->count(), 0);
    }

    // A consultation of the whole base hides the annex panel: the PDF of a
    // document that has an annex page is written alone.
    void pdf_sans_periode_sans_annexe()
    {
        OK(prepare(false));
        OK(ouvre(QStringLiteral("CLIENT DUPONT"), QString(), true));
        QVERIFY(f_->Panel5->isHidden());
        QVERIFY(va(2, 1));
        // The annex query is open even though the panel is hidden. The missing annex file is
        // therefore due to the hidden panel and not to a query that never ran.
        QTRY_VERIFY(f_->UniQueryimagefille->active());
        const QString cible = QDir(sortie_.path()).filePath(QStringLiteral("seule.pdf"));
        // The expected dialogs are handed over in order before the click, because a modal dialog
        // keeps the click from returning. The message here has no line about annexes, unlike the
        // one in pdf_du_document().
        auto r = repond({enregistre_sous(cible),
                         {QStringLiteral("Non"), QStringLiteral("Export seule.pdf terminé\r\r\rVoulez vous charger le "
                                                                "document principal?")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(arbre(sortie_.path()), QStringList{"seule.pdf"});
    }

    // A PDF named as a journal file of the open dossier is refused with
    // its message; the dossier is left as it was.
    void pdf_sur_le_dossier_refuse()
    {
        OK(prepare(false));
        OK(ouvre(QStringLiteral("CLIENT DUPONT"), QString(), true));
        QVERIFY(va(2, 1));
        const QStringList avant = d_->pages();
        const QString cible = d_->db().databaseName() + QStringLiteral("-journal");
        // The journal may or may not exist at this moment, so its state is noted and compared
        // afterwards instead of requiring that it be absent.
        const bool existait = QFileInfo::exists(cible);
        auto r = repond({enregistre_sous(cible),
                         {QStringLiteral("OK"), QStringLiteral("C'est le fichier du dossier ouvert")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        // Leaves time for an unexpected further dialog to appear before checking that there is
        // none.
        QTest::qWait(100);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(QFileInfo::exists(cible), existait);
        QCOMPARE(d_->pages(), avant);
    }

    // A selected page without preview gives no file and no question; the
    // dossier is left as it was.
    void pdf_sans_apercu()
    {
        OK(prepare(false));
        OK(ouvre(QStringLiteral("CLIENT SANS IMAGE")));
        const QStringList avant = d_->pages();
        QVERIFY(va(2, 4));
        const QString cible = QDir(sortie_.path()).filePath(QStringLiteral("sans image.pdf"));
        // Shared with the scripted answer, which fills it when the save dialog opens, after this
        // statement has run.
        auto filtres = std::make_shared<QStringList>();
        auto r = repond({enregistre_sous(cible, {}, filtres)});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        // No question is expected, so there is nothing to wait for; the pause gives a late one the
        // chance to show before the checks.
        QTest::qWait(150);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(*filtres, QStringList{QStringLiteral("PDF (*.PDF)")});
        QCOMPARE(arbre(sortie_.path()), QStringList());
        QCOMPARE(d_->pages(), avant);
    }

    // The credit-note mark of the in-memory copy is its field Tp; the mark
    // and the total show violet.
    void avoir_marque_tp()
    {
        OK(prepare(false));
        // Turns an ordinary page into a credit note by its amounts alone: -100 and -20 make the
        // total of -120 that is read back below as "-120,00".
        OK(d_->execute(QStringLiteral("update Batch_numerisation_page set Total_HT=?, Total_TVA=?, Total_TTC=? where "
                                      "ID_BATCH=1 and Page_BATCH=3"),
                       {-100.0, -20.0, -120.0}));
        OK(ouvre(QStringLiteral("AUTRE")));
        QCOMPARE(listees(), QStringList{"1/3"});
        QVERIFY(f_->UniTablebatch_page->fieldNames().contains(QStringLiteral("Tp")));
        QVERIFY(f_->colonne(QStringLiteral("Tp")) >= 0);
        // The lookup ignores case, so both spellings lead to the same column.
        QCOMPARE(f_->colonne(QStringLiteral("TP")), f_->colonne(QStringLiteral("Tp")));
        const int r = f_->lignes_affichees().first();
        QCOMPARE(f_->DataSourcebatch_page->value(r, QStringLiteral("Tp")).toString(), QStringLiteral("A"));
        for (const char* c : {"Tp", "Total_TTC"})
            QCOMPARE(f_->DataSourcebatch_page->index(r, f_->colonne(QString::fromLatin1(c)))
                         .data(Qt::ForegroundRole)
                         .value<QBrush>()
                         .color(),
                     QColor(128, 0, 255));
        QCOMPARE(f_->DataSourcebatch_page->index(r, f_->colonne(QStringLiteral("Total_TTC"))).data().toString(),
                 QStringLiteral("-120,00"));
    }

    // The PDF of the selected document and of its annex.
    void pdf_du_document_data() { cas_des_deux_bases(); }
    void pdf_du_document()
    {
        PREPARE_CAS();
        OK(ouvre());
        QVERIFY(va(2, 1));
        QTRY_COMPARE(f_->cxDBVerticalGrid1->count(), 1);
        auto propose = std::make_shared<QString>();
        const QString cible = QDir(sortie_.path()).filePath(QStringLiteral("facture dupont.pdf"));
        // An image of the user's named like it is left alone.
        const QString image = QDir(sortie_.path()).filePath(QStringLiteral("facture dupont.JPG"));
        {
            // The file has the base name of the PDF with another extension, so an export that
            // wrote or removed an image beside its PDF would destroy it. Its content is read again
            // at the end.
            QFile ancien(image);
            QVERIFY(ancien.open(QIODevice::WriteOnly));
            ancien.write("ancien");
        }
        auto r = repond({enregistre_sous(cible, propose),
                         {QStringLiteral("Non"), QStringLiteral("Export facture dupont.pdf terminé\r\rIl y a 1 doc(s) "
                                                                "annexe(s) pour ce document\r\rVoulez vous charger le "
                                                                "document principal?")}});
        clique(f_->AdvGlowButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        // The proposed name is built from the supplier name, the number and the date as ddMMyyyy,
        // 10 March 2024 giving 10032024. The user's own choice then replaces it.
        QCOMPARE(QFileInfo(*propose).fileName(), QStringLiteral("FACTURE CLIENT DUPONT FV0001 10032024.pdf"));
        // The names as given, case included.
        QCOMPARE(arbre(sortie_.path()),
                 (QStringList{"facture dupont annexe 1.pdf", "facture dupont.JPG", "facture dupont.pdf"}));
        // The page width tells which page was written: a list with one element, equal to the width
        // for page 1, proves both a single sheet and the right image. The annex is checked the
        // same way against page 2.
        QCOMPARE(largeurs(cible), QList<int>{largeur(1)});
        QCOMPARE(largeurs(QDir(sortie_.path()).filePath(QStringLiteral("facture dupont annexe 1.pdf"))),
                 QList<int>{largeur(2)});
        QFile garde(image);
        QVERIFY(garde.open(QIODevice::ReadOnly));
        QCOMPARE(garde.readAll(), QByteArray("ancien"));
    }

    // The company's own invoices, one folder per customer, one PDF per
    // invoice and per annex; the pages without customer code are counted.
    void factures_clients_data() { cas_des_deux_bases(); }
    void factures_clients()
    {
        PREPARE_CAS();
        OK(ouvre());
        const QStringList avant = d_->pages();
        const QString racine = QDir(sortie_.path()).filePath(QStringLiteral("clients"));
        QVERIFY(QDir().mkpath(racine));
        auto titre = std::make_shared<QString>();
        // The four documents are 2/1, its annex 2/2, 2/2 again as a document of its own, and 2/3.
        // Page 2/4 has no preview and adds nothing to the count. The two without customer code are
        // 2/2 and 2/3, whose CPTE_TTC is empty.
        auto r = repond({choisit_dossier(racine, titre),
                         {QStringLiteral("OK"), QStringLiteral("4 document(s) exporté(s) dans \r") + racine + u'/'},
                         {QStringLiteral("OK"), QStringLiteral("ATTENTION 2 doc(s) sans code clt")}});
        clique(f_->SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(*titre, QStringLiteral("Export facts clts triées en format PDF"));
        // The file names have fixed-width fields: date as yyyyMMdd, number padded to 12, amount on
        // 12 digits (zeros for the continuation page), "A" for the document or "B" for its annex,
        // then the account on 14 characters. The placeholder is therefore cut to CODE%CLT%MANQU in
        // the file name but stays whole in the folder name. The last folder is empty because its
        // page has no preview.
        QCOMPARE(arbre(racine),
                 (QStringList{
                     "CLIENT DUPONT_411DUPONT/FCLT20240310FV0001      000000012000 A411DUPONT     CLIENT DUPONT.PDF",
                     "CLIENT DUPONT_411DUPONT/FCLT20240310FV0001      000000012000 B411DUPONT     CLIENT DUPONT annexe 1.PDF",
                     // The continuation page is an own document too, without
                     // customer code.
                     "CLIENT DUPONT_CODE%CLT%MANQUANT/FCLT20240310FV0001      000000000000 ACODE%CLT%MANQUCLIENT DUPONT.PDF",
                     "CLIENT SANS CODE_CODE%CLT%MANQUANT/FCLT20240311FV0003      000000012000 ACODE%CLT%MANQUCLIENT SANS "
                     "CODE.PDF",
                     "CLIENT SANS IMAGE_411MARTIN/"}));
        QCOMPARE(d_->pages(), avant);
    }

    // The progress window counts the rows shown; its Cancel stops the export
    // after the current row. With the find panel only the rows shown count.
    void factures_clients_progression()
    {
        OK(prepare(false));
        OK(ouvre());
        const QString racine = QDir(sortie_.path()).filePath(QStringLiteral("clients"));
        QVERIFY(QDir().mkpath(racine));
        {
            Observateur vu;
            auto r = repond({choisit_dossier(racine),
                             {QStringLiteral("OK"), QStringLiteral("4 document(s) exporté(s) dans")},
                             {QStringLiteral("OK"), QStringLiteral("ATTENTION 2 doc(s) sans code clt")}});
            clique(f_->SpeedButton3);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
            QVERIFY(!vu.vues.isEmpty());
            // The first state seen is row 6 of the 10 listed. Those six rows are the supplier
            // pages of batch 1, so the export counter is still at 0.
            const Vue& v = vu.vues.first();
            QCOMPARE(v.titre, QStringLiteral("Export factutrd clients en cours"));
            QCOMPARE(v.ligne1, QStringLiteral("Export factures clients"));
            QCOMPARE(v.ligne2, QStringLiteral("6 sur 10 document(s)"));
            QCOMPARE(v.ligne3, QStringLiteral("0 facture(s) client(s) et annexe exportée(s)"));
            QCOMPARE(v.valeur, 6);
            QCOMPARE(v.maximum, 10);
            QVERIFY(v.annule_visible);
        }
        // The cancelled run must leave nothing behind, which can only be checked in a folder
        // emptied of the first export.
        QDir(racine).removeRecursively();
        QVERIFY(QDir().mkpath(racine));
        {
            // Cancelled at the sixth row: the own invoices come after it.
            Observateur vu(6);
            auto r = repond({choisit_dossier(racine), {QStringLiteral("OK"), QStringLiteral("Pas de nouveau document exporté")}});
            clique(f_->SpeedButton3);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
            QVERIFY(vu.annule_presse);
            QCOMPARE(arbre(racine), QStringList());
        }
        tape(f_->panneau_recherche, QStringLiteral("CLIENT SANS"));
        QTRY_COMPARE(listees(), (QStringList{"2/3", "2/4"}));
        // Of the two rows left, 2/3 is exported and counted as having no customer code; 2/4 has a
        // code but no preview.
        auto r = repond({choisit_dossier(racine), {QStringLiteral("OK"), QStringLiteral("1 document(s) exporté(s) dans")},
                         {QStringLiteral("OK"), QStringLiteral("ATTENTION 1 doc(s) sans code clt")}});
        clique(f_->SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        // Two entries: the PDF of 2/3 inside its folder, and the empty folder of 2/4.
        QCOMPARE(arbre(racine).size(), 2);
    }

    // A sub-folder that cannot be created stops the export with its message.
    void factures_clients_dossier_impossible()
    {
        OK(prepare(false));
        OK(ouvre(QStringLiteral("CLIENT DUPONT")));
        const QString racine = QDir(sortie_.path()).filePath(QStringLiteral("clients"));
        QVERIFY(QDir().mkpath(racine));
        {
            // An ordinary file that already bears the customer folder's name makes creating that
            // folder fail on any platform.
            QFile bouchon(QDir(racine).filePath(QStringLiteral("CLIENT DUPONT_411DUPONT")));
            QVERIFY(bouchon.open(QIODevice::WriteOnly));
        }
        auto r = repond({choisit_dossier(racine),
                         {QStringLiteral("OK"), QStringLiteral("Création du dossier impossible :")},
                         {QStringLiteral("OK"), QStringLiteral("Pas de nouveau document exporté")}});
        clique(f_->SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        // Page 2/2 would go to another folder, the one for missing codes. Its absence shows that
        // the export stopped at the failure and did not go on with the next row.
        QCOMPARE(arbre(racine), QStringList{"CLIENT DUPONT_411DUPONT"});
    }

    // A consultation-only dossier: no card list, no settings, no batch window.
    void mode_consultation_seule()
    {
        OK(prepare(false));
        // Set before ouvre(), so that the window is built in this mode; the second half of the
        // test opens a new window to see the change.
        mode_consultation = true;
        bool ouverte = false;
        // The hook is static and captures a local variable by reference, so it must not be called
        // once this method has ended; the last statement clears it.
        TFhistorique2::ouvre_batch_ocr = [&ouverte](QWidget*, int, int) { ouverte = true; };
        OK(ouvre());
        QVERIFY(f_->ToolButton2->isHidden() && !f_->ToolButton2->isEnabled());
        QVERIFY(f_->ToolButton12->isHidden() && !f_->ToolButton12->isEnabled());
        QVERIFY(f_->Button1->isHidden());
        // A hidden button cannot be clicked, so the handler is called directly: it has to refuse
        // by itself and not rely on the button being hidden.
        f_->Button1Click();
        QVERIFY(!ouverte);
        mode_consultation = false;
        OK(ouvre());
        QVERIFY(!f_->Button1->isHidden());
        QVERIFY(va(1, 3));
        // The counter-check in normal mode: the same hook is reached, so the refusal above was not
        // just a hook that is never called.
        clique(f_->Button1);
        QVERIFY(ouverte);
        TFhistorique2::ouvre_batch_ocr = nullptr;
    }
};

// Supplies main() with a QApplication, which the widgets and the clipboard need. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstConsultation)
#include "tst_consultation.moc"
