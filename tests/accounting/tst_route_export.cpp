// The accounting road from the review window to the export file, driven as a
// user drives it on a dossier file whose pages come from real invoices
// (drawn as PDF, read by our NSOCR engine, stored with a JPEG preview):
// "Export ecritures comptables", the entries view, the export dialog on the
// CIEL layout, then the two confirmations of the marking.
#include "UOKexport.h"
#include "UOKmessage.h"
#include "Uecritures_comptables.h"
#include "Uexport_comptable.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "controle_export.h"
#include "dossier_pages.h"
#include "export_fixtures.h"
#include "fenetres_dossier.h"
#include "grille_revue.h"
#include "images_export_pdf.h"
#include "lectures_generation.h"
#include "memtable.h"
#include "formprogress.h"
#include "format_export.h"
#include "groupe_radio.h"
#include "mariadb_test.h"
#include "modal.h"
#include "pages_dorees.h"
#include "revue_outils.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <poppler-qt6.h>

#include <memory>

using namespace pages_test;
using namespace revue_test;

namespace {

// Clicks 8 pixels from the left edge at mid-height instead of the centre, where QTest::mouseClick
// aims by default: the indicator of a radio button sits at its left end, and the centre of a wide
// widget can lie outside the part that reacts. The event is delivered before the call returns, so
// the slots of the button have run by then, including a modal window opened from one of them. The
// button must not be null.
void clic(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace

// The invoice is made once in initTestCase() and only read afterwards, while prepare() builds a
// new dossier for each test that calls it. The usual order in a test is prepare(),
// ouvre_fenetre(), a list of expected windows given to repond(), then the click on AdvGlowButton3
// and a wait for the end of the run. The results are read from three places: the entry lines of
// the window, the file on disk and the mark in the database.
class TstRouteExport : public QObject
{
    Q_OBJECT

    page_lue facture_;
    // Declared before f_, so the window is destroyed before the dossier it shows. prepare() and
    // cleanup() keep the same order by hand.
    std::unique_ptr<Dossier> d_;
    std::unique_ptr<TFexport_comptable> f_;
    // One folder for the whole run. Tests and data rows that export write under their own
    // subfolder or file name, so that no file of another case is read by mistake.
    QTemporaryDir dir_;
    serveur_mariadb serveur_{QStringLiteral("tst_route_export")};

    // Company with journals, VAT accounts and work period 2024, a chart, a
    // card with its accounts and two pages:
    //   1/1 the rendered invoice of the card's supplier, dated in 2024;
    //   1/2 a page without totals, which gives no entry line.
    QString prepare(bool serveur_dossier = false)
    {
        // The window goes first, since it was opened on the dossier that the next line replaces.
        f_.reset();
        d_ = std::make_unique<Dossier>();
        // The steps report by text: empty means done, anything else is the reason. The first
        // reason ends the preparation and goes back to the caller, which shows it with QVERIFY2.
        // The macro cannot be used in here, because it leaves the function with a plain return and
        // this one returns a QString.
        QString e = serveur_dossier ? d_->ouvre(serveur_, serveur_.nouvelle_base()) : d_->ouvre();
        if (!e.isEmpty())
            return e;
        if (!(e = d_->societe(QStringLiteral("40483304800022"), QStringLiteral("Ma Societe"))).isEmpty())
            return e;
        // The values are bound by position, fifteen marks for fifteen values, so a column added in
        // the text needs its value at the same rank in the list. There is no where clause: the
        // settings apply to the whole table.
        e = d_->execute(QStringLiteral("update identification_societe set CODE_JO=?, CODE_JOVTE=?, PER_DEBUT=?, "
                                       "PER_FIN=?, DEBUT_EXER=?, FIN_EXER=?, TX_TVA_01=?, TX_TVA_02=?, "
                                       "CPTE_TVA_VTE1=?, CPTE_TVA_VTE2=?, CPTE_TVA_ACH=?, CPTE_TVA_IMO=?, "
                                       "RENS_02=?, RENS_16=?, RENS_19=?"),
                        {QStringLiteral("AC"), QStringLiteral("VT"), QDate(2024, 1, 1), QDate(2024, 12, 31),
                         QDate(2024, 1, 1), QDate(2024, 12, 31), 20.0, 5.5, QStringLiteral("44571200"),
                         QStringLiteral("44571055"), QStringLiteral("44566000"), QStringLiteral("44562000"),
                         dir_.path(), QStringLiteral("AB"), QStringLiteral("DUP01")});
        if (!e.isEmpty())
            return e;
        // Comes after the direct SQL update, so that the data module starts again from the values
        // just written. reglages_refuses() does the same after changing one account.
        d_->dm().reinit_societe();
        // The accounts the pages and the card refer to. 4456600000 is the purchase VAT account of
        // the settings, 44566000, filled to ten characters; tva2_equilibree() finds the VAT under
        // this form. "ACHATS ÉTÉ" carries accents on purpose, for the check on the labels of the
        // CIEL file.
        for (const auto& [c, l] : QList<QPair<QString, QString>>{{"6060000000", "ACHATS ÉTÉ"},
                                                                 {"6064000000", "FOURNITURES"},
                                                                 {"4456600000", "TVA DEDUCTIBLE"},
                                                                 {"F000000001", "EXEMPLE SARL"}})
            if (!(e = d_->compte(c, l)).isEmpty())
                return e;
        // The card is keyed by the identifier expected on the rendered invoice, and the pages
        // added by the tests use the same value in REF_fournisseur. Its accented name is looked
        // for byte by byte in the exported file.
        e = d_->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, "
                                       "NUM_ACC1, NUM_ACC2, NUM_ACC3, NUM_TIERS) values (?, ?, ?, ?, ?, ?)"),
                        {facture_.attendu.lsiret, "SOCIÉTÉ EXEMPLE SARL", "6060000000", "", "", "F000000001"});
        if (!e.isEmpty())
            return e;
        e = page_doree(*d_, 1, facture_);
        if (!e.isEmpty())
            return e;
        // This page is the witness of the marking: it is in the same batch as the invoice but
        // gives no line, so it must still read "N" after a successful export. A marking applied to
        // the batch as a whole would show here.
        return d_->page(1, 2,
                        cols({{"Nom_fournisseur", "SANS MONTANTS"},
                              {"REF_document", "A77"},
                              {"Date_document", QDate(2024, 5, 2)},
                              {"CPTE_HT", "6064000000"},
                              {"traitee", 0}}),
                        QString());
    }

    QString ouvre_fenetre() { return ouvre_revue(f_); }

    // Reads the mark from the database and not from the grid, so that a mark only shown on screen
    // does not pass. A failed query or an absent page gives "?", which equals neither "O" nor "N"
    // and makes the comparison fail with a visible value.
    QString exporte(int page) const
    {
        QSqlQuery q(d_->db());
        q.prepare(QStringLiteral("select OK_export_cpta from Batch_numerisation_page where ID_BATCH=1 and Page_BATCH=?"));
        q.addBindValue(page);
        if (!q.exec() || !q.next())
            return QStringLiteral("?");
        return q.value(0).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        serveur_.connecte();
        if (!OKmessage)
            OKmessage = new TOKmessage();
        pages_dorees::lecteur lecteur;
        QVERIFY2(lecteur.erreur().isEmpty(), qPrintable(lecteur.erreur()));
        const QString nom = QStringLiteral("bloc_bas_droite");
        const QString pdf = dir_.filePath(nom + QStringLiteral(".pdf"));
        QVERIFY(pages_dorees::ecrit_pdf(nom, pdf));
        QString erreur;
        const QVector<element_page> e = lecteur.lit_pdf(pdf, &erreur);
        // A page that is hardly read stops the whole run here, with the reader's reason, instead
        // of giving obscure differences in the tests that follow.
        QVERIFY2(e.size() > 100, qPrintable(erreur));
        for (const pages_dorees::page_doree& a : pages_dorees::pages())
            if (a.nom == nom)
                facture_.attendu = a;
        // Only the code and its text are kept from each element read, in reading order.
        for (const element_page& el : e)
            facture_.codes << qMakePair(el.Item, el.item2);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
        QVERIFY(doc && doc->numPages() == 1);
        // 60 dots per inch in both directions is enough for a preview: an A4 page would give about
        // 496 by 702 pixels.
        const QImage image = doc->page(0)->renderToImage(60.0, 60.0);
        // The buffer writes straight into facture_.jpeg, so saving the image fills the field that
        // prepare() later hands to page_doree().
        QBuffer b(&facture_.jpeg);
        b.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&b, "JPEG", 85));
    }

    // Runs after each test, failed or not. The window and the dossier are released first, because
    // the two comparisons check what remains after them: a progress window or a wait cursor left
    // behind fails the test that left it. The read-only mode set by consultation_sans_export() is
    // a global and is put back here, and the server bases are dropped once no dossier is open on
    // them.
    void cleanup()
    {
        f_.reset();
        d_.reset();
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        mode_consultation = false;
        serveur_.supprime_bases();
    }

    void cleanupTestCase() { serveur_.deconnecte(); }

    // Generation, entries view, CIEL file and the marking; "Non" to the final
    // confirmation marks nothing.
    void export_ciel_et_marquage_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::addColumn<bool>("confirme");
        QTest::newRow("dossier file, confirmé") << false << true;
        QTest::newRow("dossier file, refusé à la confirmation finale") << false << false;
        QTest::newRow("server dossier, confirmé") << true << true;
    }

    void export_ciel_et_marquage()
    {
        QFETCH(bool, serveur_dossier);
        QFETCH(bool, confirme);
        // Comes before prepare(), which opens a new base on this server when the row asks for it.
        if (serveur_dossier)
            BESOIN_MARIADB(serveur_);
        QString e = prepare(serveur_dossier);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        e = ouvre_fenetre();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QVERIFY(f_->AdvGlowButton3->isEnabled());

        // The two flags print as 0 or 1, so the row "dossier file, confirmé" writes to "export
        // 01/ciel.txt". The folder is made beforehand and an older file removed: what is read at
        // the end can only come from this run.
        const QString fichier = dir_.filePath(QStringLiteral("export %1%2/ciel.txt").arg(serveur_dossier).arg(confirme));
        QDir().mkpath(QFileInfo(fichier).path());
        QFile::remove(fichier);
        // A count no table can give, so an entries view that never opened is told apart from one
        // opened on no line.
        int lignes_vues = -1;
        // Answers each window as it comes up: the entries view exports and
        // closes, the export dialog writes CIEL into the temporary folder and
        // tells so, then the two questions of the marking.
        auto vue = [&](QWidget* w) {
            // Counted while the view is open and before any click, to be compared after the run
            // with what the window still holds.
            lignes_vues = f_->ecritures.size();
            // The cast gives null when another window came up, and the message then names its
            // class and text. The guarded pointer becomes null by itself if the view is deleted,
            // which the delayed clicks below test for.
            QPointer<TFecritures_comptables> v(qobject_cast<TFecritures_comptables*>(w));
            QVERIFY2(v, qPrintable(QString::fromLatin1(w->metaObject()->className()) + u' ' + Reponses::texte_de(w)));
            // The clicks wait for the next turn of the event loop, so this handler has returned
            // before they start. The first one opens the export dialog and comes back only when
            // that dialog is finished; the second then closes the view, if it still exists.
            QTimer::singleShot(0, v, [v] {
                clic(v->AdvGlowButton15);
                if (v)
                    clic(v->ToolButton5);
            });
        };
        auto dialogue = [&](QWidget* w) {
            QPointer<TOKexport> d(qobject_cast<TOKexport*>(w));
            QVERIFY2(d, qPrintable(QString::fromLatin1(w->metaObject()->className()) + u' ' + Reponses::texte_de(w)));
            // Replaces the choice of a file by a fixed answer. It must be set before cxfileEllipse
            // is triggered, since that action asks for the path.
            d->choix_fichier = [&](const QString&, const QString&, const QString&) { return fichier; };
            // The radio button is found by its object name, "cxtype" followed by the index of the
            // layout, so the names in the dialog and the values of the enumeration have to stay in
            // step.
            clic(d->cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype%1").arg(int(export_index_ciel))));
            d->cxfile->findChild<QAction*>(QStringLiteral("cxfileEllipse"))->trigger();
            QTimer::singleShot(0, d, [d] { clic(d->Okbtn); });
        };
        // The expected windows, in order. The first two are handled by the functions above and the
        // others by the button to press, with the expected text where one is given. The list is
        // set up before the click, because the click may already run the windows in nested event
        // loops. A refusal at the last step still passes through the first question with "Oui".
        auto r = repond({{QString(), QString(), vue},
                         {QString(), QString(), dialogue},
                         {QStringLiteral("OK")},
                         {QStringLiteral("Oui"), QStringLiteral("Votre export comptable a t'il réussi?")},
                         {confirme ? QStringLiteral("Oui") : QStringLiteral("Non"),
                          QStringLiteral("Confirmation finale du marquage")}});
        clic(f_->AdvGlowButton3);
        // Both conditions are needed: the command may have cleared its flag while a message is
        // still on screen, or have no window up between two steps. The 20 seconds are a limit, not
        // a delay.
        QTRY_VERIFY_WITH_TIMEOUT(!f_->en_traitement && !QApplication::activeModalWidget(), 20000);
        QVERIFY2(r->ok(), qPrintable(r->bilan()));

        // The invoice gave one balanced purchase piece.
        QCOMPARE(lignes_vues, 3);
        // Closing the view has not emptied the lines: the window keeps the same three that were
        // seen while it was open.
        QCOMPARE(f_->ecritures.size(), 3);
        QCOMPARE(f_->ecritures.at(0).NUM_PAGE, 1);

        QFile f(fichier);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(fichier));
        const QByteArray contenu = f.readAll();
        // Three records of 142 bytes, each ended by CR LF.
        QVERIFY(contenu.endsWith("\r\n"));
        // Taking off the last CR LF first avoids an empty fourth item after the split. For
        // "a\r\nb\r\n" the split then gives "a\r" and "b": each record but the last still carries
        // its CR, which the loop removes before measuring.
        const QList<QByteArray> enregistrements = contenu.chopped(2).split('\n');
        QCOMPARE(enregistrements.size(), 3);
        double debit = 0, credit = 0;
        for (int i = 0; i < enregistrements.size(); ++i) {
            const QByteArray l = i + 1 < enregistrements.size() ? enregistrements.at(i).chopped(1)
                                                                 : enregistrements.at(i);
            QVERIFY(!l.contains('\r'));
            QCOMPARE(l.size(), 142);
            // Positions in the code start at 0, so 137 to 141 are the last five characters of the
            // 142.
            QCOMPARE(l.mid(137, 5), QByteArray("O2003"));
            // The piece balances: amounts at 72-84, sense at 85.
            const double montant = l.mid(71, 13).trimmed().toDouble();
            // Checked before the sum, because the choice below takes any letter other than D as a
            // credit.
            QVERIFY(l.at(84) == 'D' || l.at(84) == 'C');
            (l.at(84) == 'D' ? debit : credit) += montant;
        }
        // A file of zero amounts would balance too; this rules it out.
        QVERIFY(debit > 0);
        // Compared in whole cents, since sums of decimal amounts held as doubles can differ in
        // their last bits.
        QCOMPARE(qRound64(debit * 100), qRound64(credit * 100));
        // The name goes out in Windows-1252, one byte a letter (cut where the
        // label leaves room beside the number as printed); chart labels go
        // out in capitals without accents.
        QVERIFY2(contenu.contains("SOCI\xC9T\xC9 EXEMPL:2024-0153"), contenu.constData());
        QVERIFY2(contenu.contains("ACHATS ETE  "), contenu.constData());

        // The file has been written in both cases; only the answer to the final confirmation
        // decides the mark.
        QCOMPARE(exporte(1), confirme ? QStringLiteral("O") : QStringLiteral("N"));
        QCOMPARE(exporte(2), QStringLiteral("N"));  // gave no line
        // The grid lists only the pages not exported.
        QCOMPARE(f_->pages_affichees().size(), confirme ? 1 : 2);
    }

    // Another workstation works on the same dossier while the entries view
    // is open: it edits one page of the run and exports another. The file
    // holds what was generated; only the page left as it was is marked, and
    // the user is told which pages were left and why. The edited page is
    // listed again for the next export.
    void autre_poste_pendant_l_export_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::newRow("dossier file") << false;
        QTest::newRow("server dossier") << true;
    }
    void autre_poste_pendant_l_export()
    {
        QFETCH(bool, serveur_dossier);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur_);
        QString e = prepare(serveur_dossier);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // Two balanced pages, 100 + 20 = 120, that differ only by number, reference and day. With
        // the rendered invoice they make three pieces, one for each outcome: page 1 untouched,
        // page 3 edited, page 4 exported elsewhere.
        for (int p : {3, 4}) {
            e = d_->page(1, p,
                         cols({{"REF_fournisseur", facture_.attendu.lsiret},
                               {"Nom_fournisseur", "SOCIÉTÉ EXEMPLE SARL"},
                               {"REF_document", QStringLiteral("P%1").arg(p)},
                               {"Date_document", QDate(2024, 6, p)},
                               {"Total_HT", 100.0},
                               {"Total_TVA", 20.0},
                               {"Total_TTC", 120.0},
                               {"CPTE_HT", "6064000000"},
                               {"CPTE_TTC", "F000000001"},
                               {"traitee", 1}}),
                         QString());
            QVERIFY2(e.isEmpty(), qPrintable(e));
        }
        e = ouvre_fenetre();
        QVERIFY2(e.isEmpty(), qPrintable(e));

        const QString poste = QStringLiteral("autre_poste");
        {
            // A second connection to the same dossier plays the other workstation, so its changes
            // do not pass through the connection of the window. The handle lives only in this
            // block: Qt wants no handle left on a connection when it is removed, as is done after
            // the run.
            QSqlDatabase autre = QSqlDatabase::cloneDatabase(d_->db(), poste);
            // The clone also copies the connection options. They are cleared before open(), as
            // they have no effect on a connection already open.
            if (autre.driverName() == QLatin1String("QSQLITE"))
                autre.setConnectOptions(QString());
            QVERIFY2(autre.open(), qPrintable(autre.lastError().text()));
        }
        const QString fichier = dir_.filePath(QStringLiteral("autre poste %1/ciel.txt").arg(serveur_dossier));
        QDir().mkpath(QFileInfo(fichier).path());
        QFile::remove(fichier);
        QString modifiee;
        auto vue = [&](QWidget* w) {
            QPointer<TFecritures_comptables> v(qobject_cast<TFecritures_comptables*>(w));
            QVERIFY2(v, qPrintable(Reponses::texte_de(w)));
            // Meanwhile, on the other workstation.
            QSqlQuery q(QSqlDatabase::database(poste));
            // The moment matters: the entries are already generated and the marking has not
            // started. The new amounts, 110 + 22 = 132, still balance, so page 3 can only be held
            // back for having changed. A failed update is noted in modifiee and compared after the
            // run, which shows the driver's reason.
            if (!q.exec(QStringLiteral("update Batch_numerisation_page set Total_HT = 110, Total_TVA = 22, "
                                       "Total_TTC = 132 where ID_BATCH = 1 and Page_BATCH = 3")) ||
                !q.exec(QStringLiteral("update Batch_numerisation_page set OK_export_cpta = 'O' "
                                       "where ID_BATCH = 1 and Page_BATCH = 4")))
                modifiee = q.lastError().text();
            else
                modifiee = QStringLiteral("ok");
            QTimer::singleShot(0, v, [v] {
                clic(v->AdvGlowButton15);
                if (v)
                    clic(v->ToolButton5);
            });
        };
        auto dialogue = [&](QWidget* w) {
            QPointer<TOKexport> d(qobject_cast<TOKexport*>(w));
            QVERIFY2(d, qPrintable(Reponses::texte_de(w)));
            d->choix_fichier = [&](const QString&, const QString&, const QString&) { return fichier; };
            clic(d->cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype%1").arg(int(export_index_ciel))));
            d->cxfile->findChild<QAction*>(QStringLiteral("cxfileEllipse"))->trigger();
            QTimer::singleShot(0, d, [d] { clic(d->Okbtn); });
        };
        // After the two confirmations a last message accounts for the three pages that gave lines:
        // one marked, page 4 already marked elsewhere, page 3 modified. Page 2 gave no line and is
        // not mentioned.
        auto r = repond({{QString(), QString(), vue},
                         {QString(), QString(), dialogue},
                         {QStringLiteral("OK"), QStringLiteral("Export écritures effectué.")},
                         {QStringLiteral("Oui"), QStringLiteral("Votre export comptable a t'il réussi?")},
                         {QStringLiteral("Oui"), QStringLiteral("Confirmation finale du marquage")},
                         {QStringLiteral("OK"),
                          QStringLiteral("ATTENTION\r1 document(s) marqué(s) exporté(s) en compta\r\r"
                                         "Document(s) déja marqué(s) exporté(s) entre-temps par un autre poste, "
                                         "non marqué(s) une seconde fois :\r  N° import 1 page 4\r\r"
                                         "Document(s) modifié(s) par un autre poste depuis la "
                                         "génération des écritures, non marqué(s) :\r  N° import 1 page 3\r"
                                         "Votre fichier contient les écritures générées avant la modification")}});
        clic(f_->AdvGlowButton3);
        QTRY_VERIFY_WITH_TIMEOUT(!f_->en_traitement && !QApplication::activeModalWidget(), 20000);
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(modifiee, QStringLiteral("ok"));
        // By now the handle of the opening block and the query of the handler are both gone, so
        // nothing uses the connection any more.
        QSqlDatabase::removeDatabase(poste);

        // The file holds the three pieces as generated: page 3 with 120.
        QCOMPARE(f_->ecritures.pages_dans_l_ordre().size(), 3);
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray contenu = f.readAll();
        // Three pieces of three lines each, so nine line ends.
        QCOMPARE(contenu.count("\r\n"), 9);
        QVERIFY(contenu.contains("120.00"));
        // The new total of page 3 is absent, which shows that the file comes from the generated
        // lines and not from a second reading of the pages.
        QVERIFY(!contenu.contains("132.00"));
        // Page 1 is marked by this export, while page 4 reads "O" through the other workstation's
        // own update.
        QCOMPARE(exporte(1), QStringLiteral("O"));
        QCOMPARE(exporte(2), QStringLiteral("N"));
        QCOMPARE(exporte(3), QStringLiteral("N"));
        QCOMPARE(exporte(4), QStringLiteral("O"));
        // The edited page is offered again, with the page that gave no line.
        QStringList listees;
        for (int i : f_->lignes_affichees())
            listees << f_->DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toString();
        // The order of the grid is not what is tested here, so the page numbers are sorted before
        // the comparison.
        listees.sort();
        QCOMPARE(listees, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    }

    // A purchase with a second VAT amount (HT 100, TVA 10, TVA 2 5, TTC 115)
    // and its accounts filled, through the review window, the generation and
    // one layout of each family: every piece balanced, the whole VAT on its
    // line, each file read back by a check written from the layouts alone.
    void tva2_equilibree_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::newRow("dossier file") << false;
        QTest::newRow("server dossier") << true;
    }
    void tva2_equilibree()
    {
        QFETCH(bool, serveur_dossier);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur_);
        QString e = prepare(serveur_dossier);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // The second VAT amount is held in Total_accessoire3: the page balances only if it is
        // counted, 100 + 10 + 5 = 115.
        e = d_->page(1, 3,
                     cols({{"REF_fournisseur", facture_.attendu.lsiret},
                           {"Nom_fournisseur", "SOCIÉTÉ EXEMPLE SARL"},
                           {"REF_document", "T2"},
                           {"Date_document", QDate(2024, 6, 3)},
                           {"Total_HT", 100.0},
                           {"Total_TVA", 10.0},
                           {"Total_accessoire3", 5.0},
                           {"Total_TTC", 115.0},
                           {"CPTE_HT", "6064000000"},
                           {"CPTE_TTC", "F000000001"},
                           {"traitee", 1}}),
                     QString());
        QVERIFY2(e.isEmpty(), qPrintable(e));
        e = ouvre_fenetre();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // The review grid finds the page balanced.
        int ligne = -1;
        // Turns the page number into its row in the data source, among the rows shown. It stays at
        // -1 when the page is not listed.
        for (int i : f_->lignes_affichees())
            if (f_->DataSourcebatch_page->value(i, QStringLiteral("Page_BATCH")).toInt() == 3)
                ligne = i;
        QVERIFY(ligne >= 0);
        QCOMPARE(f_->DataSourcebatch_page->value(ligne, QStringLiteral("erreur")).toString(), QString());

        const QString sortie = dir_.filePath(QStringLiteral("tva2 %1").arg(serveur_dossier));
        // Emptied first, so that the three files checked below are all from this run.
        QDir(sortie).removeRecursively();
        QDir().mkpath(sortie);
        // The order of this list is the order of the exports: the dialogs are answered one after
        // the other from it.
        const QList<QPair<int, QString>> formats = {{int(export_index_ciel), QStringLiteral("ciel.txt")},
                                                     {int(export_index_point_virgule), QStringLiteral("pv.txt")},
                                                     {int(export_index_simili_fec), QStringLiteral("fec.txt")}};
        auto vue = [&](QWidget* w) {
            QPointer<TFecritures_comptables> v(qobject_cast<TFecritures_comptables*>(w));
            QVERIFY2(v, qPrintable(Reponses::texte_de(w)));
            // One export per layout from the same open view. Each click returns when its dialog is
            // done, and the pointer is tested again before the next one. The number of layouts is
            // copied into the function.
            QTimer::singleShot(0, v, [v, n = formats.size()] {
                for (int i = 0; i < n && v; ++i)
                    clic(v->AdvGlowButton15);
                if (v)
                    clic(v->ToolButton5);
            });
        };
        // Eight steps in all: the view, a dialog and its message for each of the three layouts,
        // then a single question when the view has closed.
        QList<Etape> etapes{{QString(), QString(), vue}};
        for (const auto& [index, nom] : formats) {
            const QString fichier = QDir(sortie).filePath(nom);
            // The path is captured by value because it belongs to one turn of the loop, and the
            // handler runs long after that. The index is copied under its own name because it
            // comes from a structured binding, which older C++ standards do not let a lambda
            // capture directly.
            etapes.append(Etape(QString(), QString(), [fichier, index = index](QWidget* w) {
                               QPointer<TOKexport> d(qobject_cast<TOKexport*>(w));
                               QVERIFY2(d, qPrintable(Reponses::texte_de(w)));
                               d->choix_fichier = [fichier](const QString&, const QString&, const QString&) {
                                   return fichier;
                               };
                               clic(d->cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype%1").arg(index)));
                               d->cxfile->findChild<QAction*>(QStringLiteral("cxfileEllipse"))->trigger();
                               QTimer::singleShot(0, d, [d] { clic(d->Okbtn); });
                           }));
            etapes.append(Etape(QStringLiteral("OK"), QStringLiteral("Export écritures effectué.")));
        }
        // "Non" to the first question ends the road: no final confirmation is expected, and page 3
        // is still "N" at the end of the test.
        etapes.append(Etape(QStringLiteral("Non"), QStringLiteral("Votre export comptable a t'il réussi?")));
        auto r = repond(etapes);
        clic(f_->AdvGlowButton3);
        QTRY_VERIFY_WITH_TIMEOUT(!f_->en_traitement && !QApplication::activeModalWidget(), 30000);
        QVERIFY2(r->ok(), qPrintable(r->bilan()));

        // The page's piece: the supplier credited 115, the charge debited 100
        // and the purchase VAT 15; nothing faulty.
        const table_ecritures& t = f_->ecritures;
        QCOMPARE(t.nombre_lignes_en_erreur(), 0);
        QVERIFY(pieces_non_soldees(t).isEmpty());
        QStringList piece;
        for (const ligne_ecriture& l : t)
            if (l.NUM_PAGE == 3)
                piece << l.COMPTE + u' ' + QString::number(l.DEBIT) + u' ' + QString::number(l.CREDIT);
        // The table holds amounts in cents: 115.00 reads 11500, and the VAT line has 1500, that is
        // 10.00 + 5.00 on one line. The order of the lines is checked as well.
        QCOMPARE(piece, (QStringList{"F000000001 0 11500", "6064000000 10000 0", "4456600000 1500 0"}));

        // The three checks receive the same expected number of lines and add to the same report,
        // so the faults of all the files are shown together.
        controle_export::attentes a;
        a.lignes = t.size();
        controle_export::rapport rc;
        controle_export::detail::ciel(QDir(sortie).filePath(QStringLiteral("ciel.txt")), a, rc);
        controle_export::detail::point_virgule(QDir(sortie).filePath(QStringLiteral("pv.txt")), a, rc);
        controle_export::detail::simili_fec(QDir(sortie).filePath(QStringLiteral("fec.txt")), 0, a, rc);
        QVERIFY2(rc.fautes.isEmpty(), qPrintable(rc.fautes.join(u'\n')));
        QCOMPARE(rc.pieces, 3 * 2);  // the invoice and the page, in each file
        // The VAT line carries the whole VAT in each layout.
        QFile fec(QDir(sortie).filePath(QStringLiteral("fec.txt")));
        QVERIFY(fec.open(QIODevice::ReadOnly));
        // This layout separates with tabs and writes a decimal comma, the next one with semicolons
        // and a decimal point. In both, the debit of 15 is followed by a zero credit.
        QVERIFY(fec.readAll().contains("\t15,00\t0,00\t"));
        QFile pv(QDir(sortie).filePath(QStringLiteral("pv.txt")));
        QVERIFY(pv.open(QIODevice::ReadOnly));
        QVERIFY(pv.readAll().contains(";15.00;0.00;"));
        QCOMPARE(exporte(3), QStringLiteral("N"));
    }

    // The generation's own reads: the chart labels and the fixed-asset pairs
    // of the pages' cards, each read by its key; a table that cannot be read
    // raises its reason instead of giving no label or no threshold.
    void lectures_de_la_generation()
    {
        QString e = prepare();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // Without a where clause this changes every card, so it runs while the supplier's card is
        // the only one. The second card, added next, keeps its own pair.
        QVERIFY((e = d_->execute(QStringLiteral("update parametres_fournisseurs set ACC1_immo=?, ACC1_seuil_immo=?"),
                                 {QStringLiteral("2183000000"), 500.0}))
                    .isEmpty());
        QVERIFY((e = d_->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, "
                                                "ACC1_immo, ACC1_seuil_immo) values (?, ?, ?, ?)"),
                                 {QStringLiteral("99999999900011"), QStringLiteral("AUTRE"),
                                  QStringLiteral("2154000000"), 1.0}))
                    .isEmpty());
        const QString connexion = TDataModule1::UNconnection_dossier;
        page_compta p;
        p.REF_fournisseur = facture_.attendu.lsiret;
        page_compta sans;
        // The list holds the same supplier twice and a page without any reference: neither may
        // disturb the reading.
        const fiches_memoire fiches = lit_fiches_immobilisations(connexion, {p, sans, p});
        fiche_immo f;
        QVERIFY(fiches.fiche(facture_.attendu.lsiret, f));
        QCOMPARE(f.ACC1_immo, QStringLiteral("2183000000"));
        // The threshold stored as 500.0 comes back in cents, 50000.
        QCOMPARE(f.ACC1_seuil_immo, centimes(50000));
        // Only the cards of the pages are read.
        QVERIFY(!fiches.fiche(QStringLiteral("99999999900011"), f));

        const plan_dossier plan(connexion);
        QString libelle;
        QVERIFY(plan.libelle(QStringLiteral("6064000000"), libelle));
        QCOMPARE(libelle, QStringLiteral("FOURNITURES"));
        // An account absent from a readable chart is an ordinary "not found". It must not be
        // confused with the exception expected below, when the chart itself cannot be read.
        QVERIFY(!plan.libelle(QStringLiteral("6999999999"), libelle));

        // Tables that cannot be read.
        QVERIFY(d_->execute(QStringLiteral("alter table parametres_fournisseurs rename to cartes_ailleurs")).isEmpty());
        // Renaming makes the table unreadable under the name the code asks for.
        QVERIFY(d_->execute(QStringLiteral("alter table Plan_comptable2014 rename to plan_ailleurs")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, lit_fiches_immobilisations(connexion, {p}));
        // Built outside the exception check: the object must come into being even on an unreadable
        // chart, and the reason is raised by the first lookup.
        const plan_dossier illisible(connexion);
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, illisible.libelle(QStringLiteral("6064000000"), libelle));
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, lit_plan_export(d_->db()));
        // The SAGE export needs the whole chart for its chart file: refused,
        // nothing written.
        contexte_export ctx;
        ctx.fichier = dir_.filePath(QStringLiteral("sage sans plan/export.pnm"));
        // The lines come from a ready-made table, so the only thing this export lacks is the
        // chart, still renamed at this point.
        const issue_export x = lance_export_dossier(export_index_sage_pnm, export_test::table_exemple(), ctx, d_->db());
        QVERIFY(!x.reussi);
        QVERIFY2(x.message.startsWith(QStringLiteral("Lecture du plan comptable impossible\r")), qPrintable(x.message));
        QVERIFY(!QFileInfo::exists(ctx.fichier));
        QVERIFY(d_->execute(QStringLiteral("alter table cartes_ailleurs rename to parametres_fournisseurs")).isEmpty());
    }

    // A chart that cannot be read while the entries are generated: the
    // command says so with the reason, no entries view opens, no line is
    // kept and no page is marked.
    void plan_illisible_a_la_generation()
    {
        QString e = prepare();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        e = ouvre_fenetre();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // Done once the window is open, so that the failure falls in the generation and not in the
        // opening.
        QVERIFY(d_->execute(QStringLiteral("alter table Plan_comptable2014 rename to plan_ailleurs")).isEmpty());
        auto r = repond({{QStringLiteral("OK"), QStringLiteral("Génération des écritures impossible\rPlan comptable illisible")}});
        clic(f_->AdvGlowButton3);
        // Waits for the message to be answered first, then for the command to end.
        QTRY_VERIFY_WITH_TIMEOUT(r->finies(), 20000);
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTRY_VERIFY(!f_->en_traitement);
        // Lets events run a little longer, so that a view opened late would be caught by the next
        // check.
        QTest::qWait(100);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(f_->ecritures.isEmpty());
        QCOMPARE(exporte(1), QStringLiteral("N"));
    }

    // A file that cannot be created: the dialog says so and stays open, the
    // user gives up, no question is asked and no page is marked.
    void fichier_impossible()
    {
        QString e = prepare();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        e = ouvre_fenetre();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // A path under a plain file can be created by nobody.
        const QString bloque = dir_.filePath(QStringLiteral("bloque"));
        {
            // The block closes the file, with its one byte written, before its path is used as if
            // it were a folder.
            QFile f(bloque);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        const QString fichier = bloque + QStringLiteral("/ciel.txt");
        auto vue = [&](QWidget* w) {
            QPointer<TFecritures_comptables> v(qobject_cast<TFecritures_comptables*>(w));
            QVERIFY2(v, qPrintable(Reponses::texte_de(w)));
            QTimer::singleShot(0, v, [v] {
                clic(v->AdvGlowButton15);
                if (v)
                    clic(v->ToolButton5);
            });
        };
        auto dialogue = [&](QWidget* w) {
            QPointer<TOKexport> d(qobject_cast<TOKexport*>(w));
            QVERIFY2(d, qPrintable(Reponses::texte_de(w)));
            d->choix_fichier = [&](const QString&, const QString&, const QString&) { return fichier; };
            clic(d->cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype%1").arg(int(export_index_ciel))));
            d->cxfile->findChild<QAction*>(QStringLiteral("cxfileEllipse"))->trigger();
            QTimer::singleShot(0, d, [d] { clic(d->Okbtn); });
        };
        // Expects the export dialog again after the error message, which shows that it stayed
        // open, and leaves it by its other button.
        auto abandon = [&](QWidget* w) {
            QPointer<TOKexport> d(qobject_cast<TOKexport*>(w));
            QVERIFY2(d, qPrintable(Reponses::texte_de(w)));
            QTimer::singleShot(0, d, [d] { clic(d->BitBtn2); });
        };
        auto r = repond({{QString(), QString(), vue},
                         {QString(), QString(), dialogue},
                         {QStringLiteral("OK")},
                         {QString(), QString(), abandon}});
        clic(f_->AdvGlowButton3);
        QTRY_VERIFY_WITH_TIMEOUT(!f_->en_traitement && !QApplication::activeModalWidget(), 20000);
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTest::qWait(100);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(!QFileInfo::exists(fichier));
        QCOMPARE(exporte(1), QStringLiteral("N"));
        QCOMPARE(exporte(2), QStringLiteral("N"));
        // Nothing was marked, so both pages are still offered.
        QCOMPARE(f_->pages_affichees().size(), 2);
    }

    // A malformed VAT account stops the command before anything is asked or changed;
    // the lines of the last run stay as they were.
    void reglages_refuses()
    {
        QString e = prepare();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // Four digits instead of the eight set by prepare(). The expected message quotes this
        // value.
        QVERIFY((e = d_->execute(QStringLiteral("update identification_societe set CPTE_TVA_ACH='4456'"), {})).isEmpty());
        d_->dm().reinit_societe();
        e = ouvre_fenetre();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        int periodes = 0;
        // Counts the requests for a period and would accept each one, so a count of zero shows
        // that the command stopped before asking. The function refers to a local variable, so it
        // must be taken off before the test ends.
        TFexport_comptable::choisit_periode = [&](QWidget*, QString&, QString&) { ++periodes; return true; };
        // Stands for the lines of an earlier run. Finding exactly one line afterwards shows that
        // the refused command neither cleared nor replaced them.
        f_->ecritures.ajoute(ligne_ecriture{});
        auto r = repond({{QStringLiteral("OK"), QStringLiteral("Compte TVA achat 4456")}});
        clic(f_->AdvGlowButton3);
        QTRY_VERIFY_WITH_TIMEOUT(r->finies(), 20000);
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        TFexport_comptable::choisit_periode = nullptr;
        QCOMPARE(periodes, 0);
        QCOMPARE(f_->ecritures.size(), 1);
        QCOMPARE(exporte(1), QStringLiteral("N"));
    }

    void consultation_sans_export()
    {
        QString e = prepare();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // Set before the window opens, because the state of the button is checked as soon as it is
        // up. cleanup() puts the global back.
        mode_consultation = true;
        e = ouvre_fenetre();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QVERIFY(!f_->AdvGlowButton3->isEnabled());
        // Called directly, since a mouse click on a disabled button has no effect. This checks
        // that the command itself refuses in this mode, and not only the button.
        f_->AdvGlowButton3Click();
        QTest::qWait(50);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(f_->ecritures.isEmpty());
        QCOMPARE(exporte(1), QStringLiteral("N"));
    }
};

QTEST_MAIN(TstRouteExport)
#include "tst_route_export.moc"
