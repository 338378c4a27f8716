// The entries view driven as a user: the lines of a generated run with their
// footers, a faulty line in the error tab refusing every export of entries,
// the clipboard layouts of "Copier", COALA and DIA, the Excel workbook, the
// export dialog hook and the page PDFs of a document of several pages.

#include "Uecritures_comptables.h"

#include "UOKmessage.h"
#include "Updf.h"
#include "compta_fixtures.h"
#include "fenetres_dossier.h"
#include "modal.h"

#include <QBuffer>
#include <QClipboard>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Runs the generation once on the shared fixtures: the test company, the March period, the plan
// from plan_test() and default-built records. The generator fills t through its last argument, so
// the tests below check the view against the very table it was given.
table_ecritures genere(const QVector<page_compta>& pages)
{
    table_ecritures t;
    const plan_memoire plan = plan_test();
    generation_ecritures(pages, societe_test(), periode_mars(), plan, fiches_memoire(), t);
    return t;
}

// A purchase whose totals do not balance: its piece is marked faulty.
page_compta page_desequilibree()
{
    // Only the gross total is overwritten; the other amounts stay as page_achat set them. An
    // ordinary purchase here gives a counterpart of 12000 centimes, so 12100 leaves the piece 1,00
    // out of balance.
    page_compta p = page_achat(14, 2);
    p.Total_TTC = 12100;
    return p;
}

// Encodes a plain white image entirely in memory. QBuffer writes straight into octets, so the
// bytes can be handed to the view as a page image and later compared with a file on disk.
QByteArray jpeg(int largeur, int hauteur)
{
    QImage img(largeur, hauteur, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return octets;
}

// Splits the clipboard text into lines on CRLF and drops a single empty tail. "a\r\nb\r\n" splits
// into three pieces and gives two lines; an empty clipboard gives an empty list. An empty line in
// the middle is kept, so it would still upset the line counts checked by the callers.
QStringList lignes_presse_papiers()
{
    QStringList l = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.constLast().isEmpty())
        l.removeLast();
    return l;
}

}  // namespace

// Qt Test runs the private slots as test functions in the order they are declared. A slot whose
// name ends in _data fills the table of rows for the slot of the same name, which then runs once
// per row and reads its values with QFETCH.
class tst_fenetre_ecritures : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. OKmessage is a global, so it is created only when nothing has
    // set it yet.
    void initTestCase()
    {
        if (!OKmessage)
            OKmessage = new TOKmessage();
    }

    // Runs before each test function and again before each data row. The word "avant" marks the
    // clipboard, so a test can prove that nothing was copied. The export hook is cleared because
    // the lambdas put there capture locals of a finished test by reference, and because
    // export_comptable() first expects a view without a hook.
    void init()
    {
        QApplication::clipboard()->setText(QStringLiteral("avant"));
        TFecritures_comptables::ouvre_export_comptable = nullptr;
    }

    void lignes_et_pieds()
    {
        const table_ecritures t = genere({page_achat(12, 3), page_vente(20, 1)});
        QVERIFY(t.size() >= 6);
        QCOMPARE(t.nombre_lignes_en_erreur(), 0);
        TFecritures_comptables v(t);
        v.date_debut = QStringLiteral("01/03/2024");
        v.date_fin = QStringLiteral("31/03/2024");
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(v.windowTitle(), QStringLiteral("Ecritures comptables"));
        QVERIFY(v.voienum_page);
        // The flag starts false. The later tests use it to tell an export that was carried out
        // from one that was refused, cancelled or failed.
        QVERIFY(!v.jai_exporter);

        auto* grille = v.findChild<QTableView*>(QStringLiteral("grillecompta"));
        auto* erreurs = v.findChild<QTableView*>(QStringLiteral("grilleerreur"));
        QVERIFY(grille && erreurs);
        QCOMPARE(grille->model()->rowCount(), t.size());
        QCOMPARE(erreurs->model()->rowCount(), 0);

        // Each row shows its line: the page, the account and the amounts with a comma.
        auto* m = v.modele_compta();
        // Row r of the model must be entry r of the table, in the same order; the other tests rely
        // on this when they compare the first copied line with t.at(0).
        for (int r = 0; r < t.size(); ++r) {
            QCOMPARE(m->texte(r, QStringLiteral("NUM_IMPORT")), QString::number(t.at(r).NUM_IMPORT));
            QCOMPARE(m->texte(r, QStringLiteral("COMPTE")), t.at(r).COMPTE);
            QCOMPARE(m->texte(r, QStringLiteral("DATE_ECRIT")), t.at(r).DATE_ECRIT.toString("dd/MM/yyyy"));
        }
        QCOMPARE(m->headerData(m->colonne("NUM_PAGE"), Qt::Horizontal).toString(), QStringLiteral("N° doc"));
        // COMPTE_NUM is in this list while COMPTE is shown: the view opens on the original account
        // format, and the check box at the end of this test reverses the pair.
        for (const char* cachee : {"NUM_LIGNE", "ID_BANQUE", "lip", "Emis_le", "COMPTE_NUM", "Devise", "Piece"})
            QVERIFY2(grille->isColumnHidden(m->colonne(cachee)), cachee);
        QVERIFY(!grille->isColumnHidden(m->colonne("COMPTE")));

        // Balanced footer: both sums are the total of the two invoices.
        QCOMPARE(t.total_debit(), centimes(24000));
        // The purchase and the sale come to 12000 centimes each, hence 24000 on either side. The
        // footer must show the same sum as 240,00, followed by a space.
        QCOMPARE(t.total_credit(), centimes(24000));
        const QString pied = v.findChild<QLabel*>(QStringLiteral("pied_grillecompta"))->text();
        QVERIFY2(pied.contains(QStringLiteral("%1 Ecriture(s)").arg(t.size())), qPrintable(pied));
        QVERIFY2(pied.contains(QStringLiteral("Débit : 240,00 ")), qPrintable(pied));
        QVERIFY2(pied.contains(QStringLiteral("Crédit : 240,00 ")), qPrintable(pied));
        QVERIFY2(pied.contains(QStringLiteral("Erreur : 0")), qPrintable(pied));

        // The last-record and first-record buttons move the list grid.
        clique(v.cxButton2);
        QCOMPARE(grille->currentIndex().row(), t.size() - 1);
        clique(v.cxButton3);
        QCOMPARE(grille->currentIndex().row(), 0);

        // A click in the lower half of the side panel pages the grid down, in
        // the upper half up.
        QTest::mouseClick(v.Panel1, Qt::LeftButton, {}, QPoint(v.Panel1->width() / 2, v.Panel1->height() - 5));
        // One click reaches the last row because the run is short enough to fit in a single page
        // of the grid. With many more entries the current row would stop earlier and this check
        // would no longer hold.
        QCOMPARE(grille->currentIndex().row(), t.size() - 1);
        QTest::mouseClick(v.Panel1, Qt::LeftButton, {}, QPoint(v.Panel1->width() / 2, 5));
        QCOMPARE(grille->currentIndex().row(), 0);

        // The numeric display swaps the two account columns.
        clique_case(v.cxChecknum);
        // Both columns are checked because the swap has two halves: hiding one without showing the
        // other would leave the grid with no account, or with two.
        QVERIFY(grille->isColumnHidden(m->colonne("COMPTE")));
        QVERIFY(!grille->isColumnHidden(m->colonne("COMPTE_NUM")));
    }

    void pied_montants_data()
    {
        // Amounts are given in centimes: 123456789 becomes 1 234 567,89. Zero and positive amounts
        // end with a space, while the negative one, -123450, becomes -1 234,50 without it. The
        // literals fix that trailing space, so trimming the result would break the rows.
        QTest::addColumn<qint64>("c");
        QTest::addColumn<QString>("texte");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00 ");
        QTest::newRow("milliers") << qint64(123456789) << QStringLiteral("1 234 567,89 ");
        QTest::newRow("negatif") << qint64(-123450) << QStringLiteral("-1 234,50");
        QTest::newRow("cent") << qint64(100000) << QStringLiteral("1 000,00 ");
    }
    void pied_montants()
    {
        QFETCH(qint64, c);
        QFETCH(QString, texte);
        QCOMPARE(texte_pied_montant(centimes(c)), texte);
    }

    void periode_des_fichiers()
    {
        // The slashes have to go because the text becomes part of a file name, where a slash would
        // be read as a folder separator: 01/03/2024 turns into 01032024.
        QCOMPARE(texte_periode_fichier(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")),
                 QStringLiteral("DU 01032024 AU 31032024"));
    }

    void ligne_fautive_refuse_les_exports_data()
    {
        // One row per button, so a failure names the button at fault. In the other tests 13 writes
        // the workbook, 14 copies the grid, 15 opens the export dialog, and 21 and 28 copy for
        // COALA and DIA.
        QTest::addColumn<QString>("bouton");
        for (const char* b : {"AdvGlowButton13", "AdvGlowButton14", "AdvGlowButton15", "AdvGlowButton21",
                              "AdvGlowButton28"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void ligne_fautive_refuse_les_exports()
    {
        QFETCH(QString, bouton);
        const table_ecritures t = genere({page_achat(12, 3), page_desequilibree()});
        QVERIFY(t.nombre_lignes_en_erreur() > 0);
        // Counts the openings of either dialog. It must stay at zero: the refusal has to come
        // before the user is asked for a file or for export settings.
        int dialogues = 0;
        TFecritures_comptables::ouvre_export_comptable = [&](QWidget*, const QString&, const QString&,
                                                             const QString&) {
            ++dialogues;
            return 1;
        };
        // init() clears only ouvre_export_comptable, so the test keeps the default file chooser
        // and puts it back itself. The replacement refers to the local counter and must not
        // outlive this function.
        const auto fichier_defaut = TFecritures_comptables::choisit_fichier;
        TFecritures_comptables::choisit_fichier = [&](QWidget*, const QString&, const QString&, const QString&,
                                                      const QString&) {
            ++dialogues;
            // An empty name stands for a cancelled choice, so even if the chooser were reached no
            // file would be written; the counter would still reveal the call.
            return QString();
        };
        TFecritures_comptables v(t);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));

        // The error tab lists exactly the faulty lines, with their footer.
        QCOMPARE(v.modele_erreurs()->rowCount(), t.nombre_lignes_en_erreur());
        // The matching row count alone would not show that the right lines were picked, so each
        // listed line must also carry an error code above zero.
        for (int r = 0; r < v.modele_erreurs()->rowCount(); ++r)
            QVERIFY(v.modele_erreurs()->ligne(r).Erreur > 0);
        const QString pied = v.findChild<QLabel*>(QStringLiteral("pied_grilleerreur"))->text();
        QVERIFY2(pied.contains(QStringLiteral("%1 Ecriture(s)").arg(t.nombre_lignes_en_erreur())),
                 qPrintable(pied));

        // The expected message and the button that answers it are set up before the click. The
        // QTRY check then keeps the event loop running until the exchange is over, and bilan()
        // supplies the text shown if it fails.
        auto r = repond({{QStringLiteral("OK"),
                          QStringLiteral("Export impossible\rToutes les écritures doivent êtres ventilées")}});
        clique_plus_tard(v.findChild<QPushButton*>(bouton));
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(dialogues, 0);
        // The clipboard still holds the marker written by init(), which proves that the copy
        // buttons stopped before touching it.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("avant"));
        QVERIFY(!v.jai_exporter);
        TFecritures_comptables::choisit_fichier = fichier_defaut;
    }

    void copies_logiciels_data()
    {
        // The rows cross the two target programs with the two account formats. The bouton column
        // selects the program and choix the answer given in the format dialog; numerique says
        // which account column must then appear in the copied text.
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<QString>("choix");
        QTest::addColumn<QString>("logiciel");
        QTest::addColumn<bool>("numerique");
        QTest::newRow("COALA numerique") << "AdvGlowButton21" << "cxoption1" << "COALA" << true;
        QTest::newRow("COALA originel") << "AdvGlowButton21" << "cxoption2" << "COALA" << false;
        QTest::newRow("DIA numerique") << "AdvGlowButton28" << "cxoption1" << "DIA" << true;
        QTest::newRow("DIA originel") << "AdvGlowButton28" << "cxoption2" << "DIA" << false;
    }
    void copies_logiciels()
    {
        QFETCH(QString, bouton);
        QFETCH(QString, choix);
        QFETCH(QString, logiciel);
        QFETCH(bool, numerique);
        const table_ecritures t = genere({page_achat(12, 3), page_vente(20, 1)});
        TFecritures_comptables v(t);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* grille = v.grillecompta;
        // NUM_LIGNE is hidden from the start and belongs to neither layout, which makes it a good
        // witness that the copy leaves the grid's hidden columns alone.
        const int num_ligne = v.modele_compta()->colonne("NUM_LIGNE");

        const QString fin = numerique ? QStringLiteral("Export au format numérique 411DURANT 401DUPONT terminé")
                                      : QStringLiteral("Export au format originel du plan cptable terminé");
        QStringList libelles;
        // Two dialogs are expected in this order: the format choice, then the closing message. The
        // first step has no fixed text to match and uses a callback instead, which reads both
        // button captions before answering. libelles is captured by reference, so the wait below
        // must end before the test returns.
        auto r = repond({{choix, QString(), [choix, &libelles](QWidget* w) {
                              for (const char* nom : {"cxoption1", "cxoption2"})
                                  if (auto* b = w->findChild<QPushButton*>(QString::fromLatin1(nom)))
                                      libelles << b->text();
                              // The press is posted to the event loop rather than made here, so
                              // the callback returns before the dialog starts to close. With w as
                              // the timer's context, the press is dropped if the dialog has
                              // already gone.
                              QTimer::singleShot(0, w, [w, choix] { press_button(w, choix); });
                          }},
                         {QStringLiteral("OK"), fin + QStringLiteral("\rVous pouvez maintenant coller dans ") + logiciel}});
        clique_plus_tard(v.findChild<QPushButton*>(bouton));
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(libelles, (QStringList{QStringLiteral("Export clts fourn. en format 411DURANT 401DUPONT exclusivement"),
                                        QStringLiteral("Export clts fourn. au format originel du plan cptable")}));
        QVERIFY(v.jai_exporter);
        // The choice made in the dialog is carried over to the check box: the numeric format
        // leaves it checked, the original format unchecked.
        QCOMPARE(v.cxChecknum->isChecked(), numerique);
        // The grid is as it was: hidden columns stay hidden.
        QVERIFY(grille->isColumnHidden(num_ligne));
        QVERIFY(grille->horizontalHeader()->isVisible());

        const QStringList lignes = lignes_presse_papiers();
        QCOMPARE(lignes.size(), t.size());
        // The worked line: the counterpart of the purchase, 120,00 to the credit
        // of the supplier.
        const ligne_ecriture& l = t.at(0);
        QCOMPARE(l.CREDIT, centimes(12000));
        QCOMPARE(l.COMPTE, QStringLiteral("FDUPONT"));
        // The same entry appears under two accounts: FDUPONT in the original format, and one
        // beginning with 401 in the numeric format. The check below makes sure the fixture really
        // has both before the text is compared.
        const QString compte = numerique ? l.COMPTE_NUM : l.COMPTE;
        QVERIFY(numerique ? compte.startsWith(QLatin1String("401")) : compte == QLatin1String("FDUPONT"));
        const QString date = QStringLiteral("15/03/2024");
        // COALA takes eight fields, with the journal second and the currency last; DIA takes six
        // and has neither. The empty string is the debit of a credit line: its tab must remain, or
        // 120,00 would slide into the debit column.
        const QStringList attendu =
            logiciel == QLatin1String("COALA")
                ? QStringList{date, l.JO, compte, l.REF_PIECE, l.LIBELLE, QString(), QStringLiteral("120,00"),
                              QStringLiteral("E")}
                : QStringList{date, l.REF_PIECE, compte, l.LIBELLE, QString(), QStringLiteral("120,00")};
        QCOMPARE(lignes.at(0).split(u'\t'), attendu);
        QCOMPARE(l.JO, QStringLiteral("HA"));
        // Every line has the layout's column count, and the sales counterpart
        // carries the customer's numeric account.
        for (const QString& ligne : lignes)
            QCOMPARE(ligne.split(u'\t').size(), attendu.size());
        // A single match is enough, since only the sale's counterpart carries the customer
        // account. Supplier and customer share the name DUPONT, so the prefix alone tells them
        // apart: 411 against 401, or C against F.
        bool client = false;
        for (const QString& ligne : lignes)
            client |= ligne.split(u'\t').contains(numerique ? QStringLiteral("411DUPONT") : QStringLiteral("CDUPONT"));
        QVERIFY2(client, qPrintable(lignes.join(u'\n')));
    }

    void copier_suit_les_colonnes_de_la_grille()
    {
        const table_ecritures t = genere({page_achat(12, 3)});
        TFecritures_comptables v(t);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* m = v.modele_compta();
        // The user drags LIBELLE in front of DATE_ECRIT.
        QHeaderView* h = v.grillecompta->horizontalHeader();
        // moveSection() works on visual positions, whereas colonne() gives the logical index in
        // the model. Both ends are therefore converted with visualIndex().
        h->moveSection(h->visualIndex(m->colonne("LIBELLE")), h->visualIndex(m->colonne("DATE_ECRIT")));
        clique(v.AdvGlowButton14);
        QVERIFY(v.jai_exporter);
        const QStringList lignes = lignes_presse_papiers();
        QCOMPARE(lignes.size(), t.size());
        const ligne_ecriture& l = t.at(0);
        // The copy follows the order on screen, so LIBELLE comes before the date. The import
        // number, the document number and the error column are left out although the grid shows
        // them.
        QCOMPARE(lignes.at(0).split(u'\t'),
                 (QStringList{l.LIBELLE, QStringLiteral("15/03/2024"), l.JO, l.COMPTE, l.Lib_cpte, l.REF_PIECE,
                              QString(), QStringLiteral("120,00")}));
        // The moved column keeps its place in the grid.
        QCOMPARE(h->visualIndex(m->colonne("LIBELLE")) < h->visualIndex(m->colonne("DATE_ECRIT")), true);
    }

    // The headers carry the entry table's labels; the header's menu hides a
    // column (the copy leaves it out) and shows it again, and never offers
    // the columns the generation leaves empty.
    void entetes_et_colonnes_masquees()
    {
        const table_ecritures t = genere({page_achat(12, 3)});
        TFecritures_comptables v(t);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* m = v.modele_compta();
        QHeaderView* h = v.grillecompta->horizontalHeader();
        QStringList entetes;
        // Walks the header by screen position and converts each one to a logical index, so the
        // list comes out in the order the user sees and not in model order.
        for (int i = 0; i < h->count(); ++i) {
            const int logique = h->logicalIndex(i);
            if (!h->isSectionHidden(logique))
                entetes << m->headerData(logique, Qt::Horizontal).toString();
        }
        QCOMPARE(entetes, (QStringList{"N° import", "N° doc", "Date écriture", "JO", "Compte", "Désignation cpte",
                                       "Ref pièce", "Libelle", "Debit", "Credit", "Erreur(s)"}));
        // The error grid has its own model, so its labels are checked through a column that the
        // main grid hides by default.
        QCOMPARE(v.modele_erreurs()->headerData(v.modele_erreurs()->colonne("COMPTE_NUM"), Qt::Horizontal).toString(),
                 QStringLiteral("Cpte format numérique"));

        // The user opens the header's menu over "Désignation cpte".
        auto menu = [&]() -> QMenu* {
            // Aims four pixels inside the left edge of the section and halfway down the header, so
            // that the point falls within it at its current scroll position.
            const QPoint ici(h->sectionViewportPosition(m->colonne("Lib_cpte")) + 4, h->height() / 2);
            // The event goes to the viewport, the widget that receives the mouse in a scroll area.
            // sendEvent() returns only when the handler has finished, so the test can go on only
            // if the menu is shown without blocking.
            QContextMenuEvent e(QContextMenuEvent::Mouse, ici, h->viewport()->mapToGlobal(ici));
            QApplication::sendEvent(h->viewport(), &e);
            QMenu* mm = nullptr;
            // Waits for the popup in steps of 10 ms, 50 at most, so about half a second. If no
            // menu appears the result is null, and the caller's QVERIFY stops the test before it
            // is used.
            for (int i = 0; i < 50 && !mm; ++i) {
                QTest::qWait(10);
                mm = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            }
            return mm;
        };
        QMenu* mm = menu();
        QVERIFY(mm);
        QStringList offertes;
        for (QAction* a : mm->actions())
            offertes << a->objectName();
        for (const char* fixe : {"NUM_LIGNE", "ID_BANQUE", "lip", "Emis_le", "Piece"})
            QVERIFY2(!offertes.contains(QString::fromLatin1(fixe)), fixe);
        // Devise and Lettrage are not among the headers shown at first, yet the menu must offer
        // them: being hidden is not the same as being unavailable.
        QVERIFY(offertes.contains(QStringLiteral("Devise")) && offertes.contains(QStringLiteral("Lettrage")));
        QAction* libelle = mm->findChild<QAction*>(QStringLiteral("Lib_cpte"));
        QVERIFY(libelle && libelle->isChecked());
        QCOMPARE(libelle->text(), QStringLiteral("Désignation cpte"));
        // Triggering the action from code does not close the menu. It is closed by hand, otherwise
        // the second call to menu() would find this popup still active.
        libelle->trigger();
        mm->close();
        QVERIFY(v.grillecompta->isColumnHidden(m->colonne("Lib_cpte")));

        // "Copier" takes the columns shown: the label is gone.
        clique(v.AdvGlowButton14);
        // Seven fields remain: the account is followed directly by the piece reference, with no
        // empty field where the hidden column stood. The empty debit is kept because its column is
        // still shown.
        const ligne_ecriture& l = t.at(0);
        QCOMPARE(lignes_presse_papiers().at(0).split(u'\t'),
                 (QStringList{QStringLiteral("15/03/2024"), l.JO, l.COMPTE, l.REF_PIECE, l.LIBELLE, QString(),
                              QStringLiteral("120,00")}));
        // And the copy left the grid as the user set it.
        QVERIFY(v.grillecompta->isColumnHidden(m->colonne("Lib_cpte")));

        // The menu is opened again while the column is hidden, because this is the user's only way
        // shown here to get it back. The action is looked up afresh, as the earlier pointer
        // belongs to the first menu.
        mm = menu();
        QVERIFY(mm);
        libelle = mm->findChild<QAction*>(QStringLiteral("Lib_cpte"));
        QVERIFY(libelle && !libelle->isChecked());
        libelle->trigger();
        mm->close();
        QVERIFY(!v.grillecompta->isColumnHidden(m->colonne("Lib_cpte")));
    }

    void classeur_excel()
    {
        const table_ecritures t = genere({page_achat(12, 3), page_vente(20, 1)});
        QTemporaryDir dir;
        QString propose, dossier_propose, filtre;
        const auto defaut = TFecritures_comptables::choisit_fichier;
        const QString cible = dir.filePath(QStringLiteral("sortie.xlsx"));
        // The replacement chooser records what the view proposes and answers with another name,
        // sortie.xlsx. The test can thus check the proposal and also that the file is written
        // where the user chose.
        TFecritures_comptables::choisit_fichier = [&](QWidget*, const QString&, const QString& d, const QString& n,
                                                      const QString& f) {
            dossier_propose = d;
            propose = n;
            filtre = f;
            return cible;
        };
        TFecritures_comptables v(t);
        v.date_debut = QStringLiteral("01/03/2024");
        v.date_fin = QStringLiteral("31/03/2024");
        v.dossier_principal = dir.path();
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        clique(v.AdvGlowButton13);
        // The default chooser is restored before the checks, because a failing check leaves the
        // function at once and the replacement refers to its local variables.
        TFecritures_comptables::choisit_fichier = defaut;
        QCOMPARE(propose, QStringLiteral("Ecritures comptables DU 01032024 AU 31032024.xlsx"));
        QCOMPARE(dossier_propose, dir.path());
        QVERIFY(filtre.contains(QLatin1String("*.xlsx")));
        QVERIFY(v.jai_exporter);
        QVERIFY(QFile::exists(cible));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no leftover

        // An xlsx workbook is a zip archive, so its parts are read with an outside tool. Without
        // that tool the test ends as skipped, after the checks on the name and the file have
        // already run.
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            QSKIP("unzip is not installed: the workbook's content is not read");
        QProcess p;
        p.start(unzip, {QStringLiteral("-p"), cible, QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString feuille = QString::fromUtf8(p.readAllStandardOutput());
        // One row per entry rules out a caption row. The space after "row" keeps the count to row
        // elements that carry attributes, and leaves out other tags beginning with the same
        // letters.
        QCOMPARE(feuille.count(QStringLiteral("<row ")), t.size());  // no caption row
        // The amount must be stored as a number: 12000 centimes give the value 120, not the text
        // 120,00 used by the clipboard.
        QVERIFY(feuille.contains(QStringLiteral("<v>120</v>")));
        // The sheet refers to its texts by index, and the texts themselves are in this second
        // part. The same QProcess can be started again because the first run has finished.
        p.start(unzip, {QStringLiteral("-p"), cible, QStringLiteral("xl/sharedStrings.xml")});
        QVERIFY(p.waitForFinished(10000));
        const QString textes = QString::fromUtf8(p.readAllStandardOutput());
        // The angle brackets tie the match to the whole text of a cell, so an account that merely
        // contains FDUPONT would not pass.
        QVERIFY2(textes.contains(QStringLiteral(">FDUPONT<")), qPrintable(textes));
        QVERIFY(textes.contains(QStringLiteral(">E<")));                 // Devise shown
        QVERIFY(!textes.contains(QStringLiteral(">N° doc<")));
    }

    void classeur_annule()
    {
        const table_ecritures t = genere({page_achat(12, 3)});
        const auto defaut = TFecritures_comptables::choisit_fichier;
        // An empty name is how the chooser reports a cancel. No answer to a message is prepared
        // here: the view is expected to return quietly and leave the flag unset.
        TFecritures_comptables::choisit_fichier = [](QWidget*, const QString&, const QString&, const QString&,
                                                     const QString&) { return QString(); };
        TFecritures_comptables v(t);
        v.show();
        clique(v.AdvGlowButton13);
        TFecritures_comptables::choisit_fichier = defaut;
        QVERIFY(!v.jai_exporter);
    }

    void classeur_impossible()
    {
        // A folder that does not exist: the message, no export counted, and
        // nothing left in the folder the user chose.
        const table_ecritures t = genere({page_achat(12, 3)});
        QTemporaryDir dir;
        // The temporary folder exists but its subfolder "absent" is never created, so the file
        // cannot be opened for writing whatever rights the user has.
        const QString cible = dir.filePath(QStringLiteral("absent/sortie.xlsx"));
        const auto defaut = TFecritures_comptables::choisit_fichier;
        TFecritures_comptables::choisit_fichier = [&](QWidget*, const QString&, const QString&, const QString&,
                                                      const QString&) { return cible; };
        TFecritures_comptables v(t);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto r = repond({{QStringLiteral("OK"), QStringLiteral("Impossible d'écrire le fichier")}});
        clique_plus_tard(v.AdvGlowButton13);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        TFecritures_comptables::choisit_fichier = defaut;
        QVERIFY(!v.jai_exporter);
        QVERIFY(!QFile::exists(cible));
        // Hidden entries are listed too, so a leftover working file or a folder created on the way
        // would be noticed.
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void export_comptable_data()
    {
        // The value is what the dialog hook returns to the view: 1 for an export carried out, 0
        // for a cancel.
        QTest::addColumn<int>("resultat");
        QTest::newRow("exporte") << 1;
        QTest::newRow("annule") << 0;
    }
    void export_comptable()
    {
        QFETCH(int, resultat);
        const table_ecritures t = genere({page_achat(12, 3)});
        {
            // This view lives in its own block, so it is gone before the hook is installed. The
            // second view is built afterwards and must find its button enabled.
            TFecritures_comptables v(t);
            v.show();
            QVERIFY(!v.AdvGlowButton15->isEnabled());  // no export dialog installed
        }
        QString debut, fin, fichier;
        TFecritures_comptables::ouvre_export_comptable = [&](QWidget*, const QString& d, const QString& f,
                                                             const QString& n) {
            debut = d;
            fin = f;
            fichier = n;
            return resultat;
        };
        TFecritures_comptables v(t);
        v.date_debut = QStringLiteral("01/03/2024");
        v.date_fin = QStringLiteral("31/03/2024");
        v.show();
        QVERIFY(v.AdvGlowButton15->isEnabled());
        clique(v.AdvGlowButton15);
        QCOMPARE(debut, QStringLiteral("01/03/2024"));
        QCOMPARE(fin, QStringLiteral("31/03/2024"));
        // The dialog gets the base name without an extension, unlike the workbook chooser, whose
        // proposal ends in .xlsx.
        QCOMPARE(fichier, QStringLiteral("Ecritures comptables DU 01032024 AU 31032024"));
        // Opening the dialog is not enough to count as an export; the flag follows the hook's
        // result.
        QCOMPARE(v.jai_exporter, resultat == 1);
    }

    void pdf_des_pages()
    {
        // Page 5 of batch 12 is the last of a document of 3 pages; the faulty
        // line does not stop the page export.
        QVector<page_compta> pages{page_achat(12, 5), page_desequilibree()};
        const table_ecritures t = genere(pages);
        QVERIFY(t.nombre_lignes_en_erreur() > 0);
        const QByteArray image = jpeg(200, 300);
        QTemporaryDir dir;
        const auto defaut = TFecritures_comptables::choisit_dossier;
        TFecritures_comptables::choisit_dossier = [&](QWidget*, const QString&, const QString&) { return dir.path(); };
        TFecritures_comptables v(t);
        // The prefix has three letters, but the files below are looked for under "AB": only the
        // first two go into the file names.
        v.prefixe_pages = QStringLiteral("ABC");
        // Stands in for the store of page images. It knows pages 3 to 5 of batch 12 and returns a
        // default image_page for anything else. Page_document counts from zero: 2 on page 5 makes
        // it the third page, so its document covers 5 - 2 = 3 up to 5, while pages 3 and 4 carry
        // 0.
        v.pages = [&](int b, int p) {
            image_page i;
            if (b == 12 && p >= 3 && p <= 5) {
                i.trouvee = true;
                i.Document = image;
                i.Page_document = p == 5 ? 2 : 0;
            }
            return i;
        };
        // An image of the user's that has the name of a page file, as JPEG.
        const QString jpeg_utilisateur = fichier_page_pdf(dir.path() + u'/', QStringLiteral("AB"), 12, 4).chopped(4)
                                         + QStringLiteral(".jpg");
        {
            // The inner block closes the file, and so flushes it, before the export starts. Its
            // name differs from the PDF of page 4 only by the extension, the place where a working
            // JPEG could overwrite it.
            QFile f(jpeg_utilisateur);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(image);
        }
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto r = repond({{QStringLiteral("OK"), QStringLiteral("Export documents en format PDF terminé")}});
        clique_plus_tard(v.SpeedButton3);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        TFecritures_comptables::choisit_dossier = defaut;
        // Saving page images is not an export of the entries, so the flag stays false even though
        // the operation succeeded.
        QVERIFY(!v.jai_exporter);
        const QString d = dir.path() + u'/';
        // Each page found gets its own file, including pages 3 and 4, which are also gathered in
        // the file of page 5.
        for (int p : {3, 4, 5})
            QVERIFY2(QFile::exists(fichier_page_pdf(d, QStringLiteral("AB"), 12, p)),
                     qPrintable(fichier_page_pdf(d, QStringLiteral("AB"), 12, p)));
        // The last page's file holds the whole document, pages 3, 4 and 5, hence three pages; page
        // 3 has Page_document 0 and its file holds that page alone.
        QCOMPARE(nombre_pages_pdf(fichier_page_pdf(d, QStringLiteral("AB"), 12, 5), false), 3);
        QCOMPARE(nombre_pages_pdf(fichier_page_pdf(d, QStringLiteral("AB"), 12, 3), false), 1);
        // The page of batch 14 has no preview: no file for it.
        QVERIFY(!QFile::exists(fichier_page_pdf(d, QStringLiteral("AB"), 14, 2)));
        // The user's image is untouched and no other image is left.
        QCOMPARE(QDir(d).entryList({QStringLiteral("*.jpg")}, QDir::Files),
                 QStringList{QFileInfo(jpeg_utilisateur).fileName()});
        // The name in the listing does not prove that the content survived, so the bytes are read
        // back and compared with the original image.
        QFile f(jpeg_utilisateur);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), image);
    }
};

QTEST_MAIN(tst_fenetre_ecritures)
#include "tst_fenetre_ecritures.moc"
