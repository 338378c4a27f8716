// Indexing of pages by search words on real dossier files (and one server
// dossier on MariaDB when one is reachable through TALVANE_TEST_MYSQL_HOST,
// _PORT, _USER and _PASSWORD): the word appended once to the matching
// pages, OCR confusions, the width of the index, words with quotes and SQL
// wildcards, the progress window with its cancel button, a failing
// transaction rolled back and reported, read errors raised.
#include "Udatamodule1.h"
#include "Utools.h"
#include "dossier_pages.h"
#include "formprogress.h"
#include "memtable.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTest>

using namespace pages_test;

// Builds a small dossier in each test, gives it pages with a known index and text, runs
// indexation_batch on it and compares what the ENTETE_COL column then holds. A Repondeur collects
// the messages shown to the user, and an Observateur records the states of the progress window.
// The background mode flag and the error list are globals shared by the tests, so a test that
// changes the flag sets it back before it ends.
class TstIndexation : public banc_pages
{
    Q_OBJECT

public:
    TstIndexation() : banc_pages(QStringLiteral("tst_indexation")) {}

private Q_SLOTS:
    // Indexing "loyer" twice: the first run appends LOYER to the pages that
    // hold it (in any case, spaced out, or with a zero read for the O), the
    // second run changes nothing.
    void mot_indexe_une_fois()
    {
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, cols({{"ENTETE_COL", QVariant()}}), "LOYER DU MOIS DE MARS"));
        OK(d.page(1, 2, cols({{"ENTETE_COL", "TVA"}}), "FACTURE EDF"));
        OK(d.page(1, 3, cols({{"ENTETE_COL", "TVA"}}), "QUITTANCE DE L0YER"));
        OK(d.page(2, 1, cols({{"ENTETE_COL", "L'ANCIEN 100%_"}}), "votre loyer"));
        // The blanks and the carriage return between the letters must not hide the word: this page
        // counts as a match.
        OK(d.page(2, 2, cols({{"ENTETE_COL", ""}}), "L O Y\rE R"));
        // The text holds the word, but the index already ends with it, so this page is neither
        // changed nor counted.
        OK(d.page(2, 3, cols({{"ENTETE_COL", "EDFLOYER"}}), "LOYER"));
        OK(d.page(2, 4, cols({{"ENTETE_COL", ""}}), "LOYAL"));
        Repondeur r;
        // The blanks around and inside the typed word are dropped and it is put in capitals, so
        // this run looks for LOYER. The last argument, 1, asks for the closing message.
        d.dm().indexation_batch(QStringLiteral(" lo yer "), 1);
        // The four are pages 1/1, 1/3, 2/1 and 2/2. Page 2/3 already has the word, while 1/2 and
        // 2/4 do not contain it.
        QCOMPARE(r.textes, QStringList{"4 indexation document(s)"});
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("TVA"));
        QCOMPARE(d.valeur(1, 3, "ENTETE_COL"), QStringLiteral("TVALOYER"));
        QCOMPARE(d.valeur(2, 1, "ENTETE_COL"), QStringLiteral("L'ANCIEN 100%_LOYER"));
        QCOMPARE(d.valeur(2, 2, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(2, 3, "ENTETE_COL"), QStringLiteral("EDFLOYER"));
        // valeur gives <NULL> for a NULL column, so an empty result means that the untouched index
        // is still an empty text.
        QCOMPARE(d.valeur(2, 4, "ENTETE_COL"), QString());

        // The state after the first run is the reference: a second run that appended LOYER again
        // would make the two lists differ.
        const QStringList apres = d.pages();
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"Pas de nouvelles Indexation"});
        QCOMPARE(d.pages(), apres);

        // A second word goes after the first; without verbose nothing is shown.
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("edf"), 0);
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("TVAEDF"));
        // The event loop runs for a moment so that a message shown late would still be collected
        // before the check.
        QTest::qWait(50);
        QVERIFY(r.textes.isEmpty());
    }

    // The index holds at most 250 characters: a word that would make it 250
    // or longer replaces it.
    void largeur_de_l_index_data()
    {
        QTest::addColumn<int>("longueur");  // of the index before the run
        QTest::addColumn<QString>("mot");
        QTest::addColumn<QString>("attendu");
        const QString mot = QStringLiteral("ABONNEMENTS1");  // 12 characters
        QTest::newRow("240 + 12") << 240 << mot << mot;
        // The limit itself is already too long: 238 + 12 gives 250 and the old index is dropped,
        // while 237 + 12 gives 249 and is kept in the next row.
        QTest::newRow("238 + 12 = 250") << 238 << mot << mot;
        QTest::newRow("237 + 12 = 249") << 237 << mot << QString(237, QLatin1Char('X')) + mot;
        // 260 characters in two runs of different letters, so the result shows which end is cut:
        // the first 250 are 130 A and 120 B.
        const QString long_mot = QString(130, QLatin1Char('A')) + QString(130, QLatin1Char('B'));
        QTest::newRow("mot plus long que l'index") << 0 << long_mot << long_mot.left(250);
    }

    void largeur_de_l_index()
    {
        QFETCH(int, longueur);
        QFETCH(QString, mot);
        QFETCH(QString, attendu);
        Dossier d;
        OK(d.ouvre());
        // The page text holds the whole word, even the one of 260 characters, so a match is
        // certain and only the width rule decides the result.
        OK(d.page(1, 1, cols({{"ENTETE_COL", QString(longueur, QLatin1Char('X'))}}),
                  QStringLiteral("FACTURE ") + mot + QStringLiteral(" FIN")));
        d.dm().indexation_batch(mot, 0);
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), attendu);
    }

    // Words that cannot occur in a page's compact text index nothing, and
    // whatever the user typed reaches the database only as a bound value.
    void mots_particuliers_data()
    {
        QTest::addColumn<QString>("mot");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        // An empty expected value means that the page must not be indexed. An empty word is
        // contained in any text, so it has to be refused before the search.
        QTest::newRow("mot vide") << "" << "LOYER" << "";
        QTest::newRow("blancs seuls") << "   " << "LOYER" << "";
        QTest::newRow("trait d'union gardé") << "saint-denis" << "LIVRAISON A SAINT-DENIS" << "SAINT-DENIS";
        // The point in the page matches the hyphen of the word, but the index receives the word as
        // typed, in capitals, and not the spelling of the page.
        QTest::newRow("trait d'union lu comme un point")
            << "saint-denis" << "LIVRAISON A SAINT.DENIS" << "SAINT-DENIS";
        QTest::newRow("apostrophe") << "l'oyer" << "L'OYER" << "";
        // The page shows the same characters as the word and still does not match. Read as SQL
        // wildcards, % and _ could have matched.
        QTest::newRow("jokers") << "100%_" << "REMISE 100%_ X" << "";
        QTest::newRow("injection") << "x';delete from batch_numerisation_page;--" << "X';DELETE FROM" << "";
    }

    void mots_particuliers()
    {
        QFETCH(QString, mot);
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, {}, texte));
        // This second page never matches. Reading it after the run also shows that its row still
        // exists, which matters for the word that contains a delete statement.
        OK(d.page(1, 2, {}, QStringLiteral("AUTRE")));
        Repondeur r;
        d.dm().indexation_batch(mot, 1);
        // The pages are created without an index, so a word that matches nothing must leave NULL
        // there and not write an empty text.
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), attendu.isEmpty() ? QStringLiteral("<NULL>") : attendu);
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("<NULL>"));
        QCOMPARE(r.textes, QStringList{attendu.isEmpty() ? QStringLiteral("Pas de nouvelles Indexation")
                                                         : QStringLiteral("1 indexation document(s)")});
    }

    // ---- progress window and cancel -------------------------------------------

    void progression_et_annulation()
    {
        Dossier d;
        OK(d.ouvre());
        // All 40 pages match, so the run already has changes to undo when it is cancelled.
        for (int p = 1; p <= 40; ++p)
            OK(d.page(5, p, {}, "QUITTANCE DE LOYER"));
        const QStringList avant = d.pages();

        QWidget fenetre;
        fenetre.resize(400, 300);
        fenetre.show();
        fenetre.activateWindow();
        // The progress window is expected to take the active window as its parent, so this one
        // must be active before the run starts.
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));

        Repondeur r;
        // The views come at pages 11, 22 and 33. With 30 as the threshold, the last one expected
        // is 33, the first beyond it.
        Observateur o(30);
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QVERIFY(o.annule_presse);
        // Cancelling undoes the pages already handled too: none of the first 33 keeps the word.
        QCOMPARE(d.pages(), avant);
        QTest::qWait(50);
        // A cancel is not an error: it shows no message, and the next check wants nothing in the
        // error list.
        QVERIFY(r.textes.isEmpty());
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));

        QVERIFY(!o.vues.isEmpty());  // at pages 11, 22 and 33
        const Vue& v = o.vues.last();
        QCOMPARE(v.titre, QStringLiteral("Indexation documents en cours"));
        QCOMPARE(v.ligne1, QStringLiteral("Indexation batch"));
        // The number joins the first argument of page and the page on four digits: 5 and 33 give
        // 50033, padded with zeros to ten digits.
        QCOMPARE(v.ligne2, QStringLiteral("Indexation doc N° 0000050033"));
        QCOMPARE(v.ligne3, QStringLiteral("33 doc(s) traité(s)"));
        QCOMPARE(o.vues.first().ligne3, QStringLiteral("11 doc(s) traité(s)"));
        QCOMPARE(v.valeur, 33);
        QCOMPARE(v.minimum, 1);
        QCOMPARE(v.maximum, 205);
        QVERIFY(v.annule_visible);
        QCOMPARE(v.parent, &fenetre);
        QCOMPARE(v.modalite, Qt::WindowModal);

        // Left alone, the same run indexes every page.
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        // The count is 40 and not 7 because the cancelled run left nothing behind. The observer is
        // still alive here and must not press cancel a second time.
        QCOMPARE(r.textes, QStringList{"40 indexation document(s)"});
        QCOMPARE(d.valeur(5, 40, "ENTETE_COL"), QStringLiteral("LOYER"));
    }

    // The bar counts the pages again from 0 after 200 of them.
    void barre_recommence_apres_200()
    {
        Dossier d;
        OK(d.ouvre());
        // No page contains the word, so this also shows that the bar follows the pages read and
        // not the pages indexed.
        for (int p = 1; p <= 220; ++p)
            OK(d.page(1, p, {}, "X"));
        Observateur o;
        d.dm().indexation_batch(QStringLiteral("loyer"), 0);
        // Values are looked up by label, since the same bar value can occur before and after the
        // restart. A label seen twice keeps its last value.
        QHash<QString, int> valeurs;
        for (const Vue& v : std::as_const(o.vues))
            valeurs.insert(v.ligne2, v.valeur);
        QCOMPARE(valeurs.value(QStringLiteral("Indexation doc N° 0000010198"), -1), 198);
        // Page 201 stands at 0, so page 209 shows 209 - 201 = 8 and page 220 shows 19. The default
        // of -1 marks a label that was never seen.
        QCOMPARE(valeurs.value(QStringLiteral("Indexation doc N° 0000010209"), -1), 8);
        QCOMPARE(valeurs.value(QStringLiteral("Indexation doc N° 0000010220"), -1), 19);
    }

    // ---- failures ---------------------------------------------------------------

    void transaction_en_echec_data()
    {
        QTest::addColumn<bool>("tache_de_fond");
        QTest::newRow("interactif") << false;
        QTest::newRow("tâche de fond") << true;
    }

    void transaction_en_echec()
    {
        QFETCH(bool, tache_de_fond);
        Dossier d;
        OK(d.ouvre());
        for (int p = 1; p <= 4; ++p)
            OK(d.page(1, p, {}, "LOYER"));
        // The trigger refuses only the update of page 3. It is created after the pages are
        // inserted and removed again before the second run.
        OK(d.execute("create trigger refus before update on Batch_numerisation_page "
                     "when new.Page_BATCH = 3 begin select raise(abort, 'page verrouillée'); end"));
        const QStringList avant = d.pages();

        mode_tache_de_fond = tache_de_fond;
        Repondeur r;
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QTest::qWait(50);
        QCOMPARE(d.pages(), avant);  // pages 1 and 2 rolled back too
        const QString message = QStringLiteral("Erreur transaction pendant l'indexation des documents");
        if (tache_de_fond) {
            // Said without waiting: kept for the error log and the history.
            QVERIFY(r.textes.isEmpty());
            // The comparison is exact, so the error list must be empty when the test starts. The
            // list ends the message with a line break, the history line does not.
            QCOMPARE(liste_erreurs, message + QStringLiteral("\r\n"));
            QCOMPARE(d.lignes_histo(), QStringList{message});
        } else {
            QCOMPARE(r.textes, QStringList{message});
        }

        OK(d.execute("drop trigger refus"));
        // The mode is a global. It must be off again before the next run, whose message is
        // expected in the Repondeur.
        mode_tache_de_fond = false;
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        // The same connection is used again after the failure, so the rollback must leave it ready
        // for a new transaction.
        QCOMPARE(r.textes, QStringList{"4 indexation document(s)"});
        QCOMPARE(d.valeur(1, 3, "ENTETE_COL"), QStringLiteral("LOYER"));
    }

    void erreur_de_lecture_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("pages") << "Batch_numerisation_page";
        QTest::newRow("caractères") << "Batch_numerisation_element";
    }

    void erreur_de_lecture()
    {
        QFETCH(QString, table);
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, {}, "LOYER"));
        // Indexing reads both tables, so the loss of either one must stop it with an exception,
        // even when no message is asked for.
        OK(d.execute("drop table " + table));
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, d.dm().indexation_batch(QStringLiteral("loyer"), 0));
        // The exception leaves the run early, yet the progress window must be gone and the wait
        // cursor restored, or the application would stay blocked behind them.
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // ---- MariaDB ----------------------------------------------------------------

    void dossier_serveur()
    {
        BESOIN_MARIADB(serveur);
        const QString base = serveur.nouvelle_base();
        QVERIFY(!base.isEmpty());
        Dossier d;
        OK(d.ouvre(serveur, base));
        // Makes sure that the checks below really run on the server and not on a local file.
        QCOMPARE(d.db().driverName(), QStringLiteral("QMYSQL"));
        OK(d.page(1, 1, cols({{"ENTETE_COL", "L'ANCIEN 100%_"}}), "LOYER DE MARS"));
        OK(d.page(1, 2, {}, "QUITTANCE DE L0YER"));
        // 246 + 5 gives 251, beyond the width of the index, so LOYER replaces the old content here
        // as well.
        OK(d.page(1, 3, cols({{"ENTETE_COL", QString(246, QLatin1Char('X'))}}), "LOYER"));
        OK(d.page(1, 4, {}, "FACTURE"));
        Repondeur r;
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"3 indexation document(s)"});
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), QStringLiteral("L'ANCIEN 100%_LOYER"));
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(1, 3, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(1, 4, "ENTETE_COL"), QStringLiteral("<NULL>"));
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"Pas de nouvelles Indexation"});
    }
};

// The tests open real windows, so they need the QApplication that this macro creates.
QTEST_MAIN(TstIndexation)
#include "tst_indexation.moc"
