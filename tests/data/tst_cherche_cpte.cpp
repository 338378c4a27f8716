// The account search dialog driven as a user drives it, on a dossier file
// and on a server dossier (MariaDB, reached through TALVANE_TEST_MYSQL_HOST,
// _PORT, _USER and _PASSWORD): number and label searches restricted to one
// kind of account, the literal search of quotes and wildcards, the empty
// result and the hand-over to account creation, the progress window and its
// cancel button on a large chart, the result page's navigation, and the
// callers' rule recherche_compte.
#include "Udatamodule1.h"
#include "Utools.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "formprogress.h"
#include "memtable.h"
#include "uOKcherche_cpte.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace pages_test;

namespace {

// A plain aggregate, so that charts can be written as brace lists. A code that begins with a digit
// is a general account; the others begin with the letter of their kind, F, C or S. Several labels
// come in pairs, such as FRAIS_BANCAIRES and FRAISXBANCAIRES, where only a search that took the
// character as a wildcard would find both.
struct Compte {
    QString code, libelle, accelerateur;
};

// The chart of the search cases.
const QList<Compte> plan_recherches = {
    {"4010000000", "FOURNISSEURS", ""},
    {"4010000001", "FOURNISSEURS DIVERS", ""},
    {"40100000001", "FOURNISSEURS ANNEXE", ""},
    {"4011000000", "FOURNISSEURS ACHATS", ""},
    {"4110000000", "CLIENTS DUPONT", ""},
    {"6060000000", "ACHATS NON STOCKES", "ANS"},
    {"6070000000", "ACHATS MARCHANDISES", ""},
    {"6250000000", "L'OREAL VOYAGES", ""},
    {"6260000000", "TELEPHONE", ""},
    {"6270000000", "Frais tenue compte éèàÇ très long", "ABCDEF"},
    {"6271000000", "TAUX 100% REMISE", ""},
    {"6272000000", "TAUX 1000 REMISE", ""},
    {"6281000000", "FRAIS_BANCAIRES", ""},
    {"6282000000", "FRAISXBANCAIRES", ""},
    {"6300000000", "ALERTE ! URGENT", ""},
    {"6301000000", "ALERTE X URGENT", ""},
    {"6410000000", "REMUNERATION 401", ""},
    {"F000DUPONT", "DUPONT SA", "DUP"},
    {"F00MARTIN1", "MARTIN DUPONT", ""},
    {"F000DURAND", "DURAND", ""},
    {"C000DUPONT", "DUPONT CLIENT", ""},
    {"S100000001", "SOUS COMPTE A", ""},
};

// Every general account of that chart, in code order.
QStringList comptes_generaux()
{
    QStringList l;
    for (const Compte& c : plan_recherches)
        if (c.code.at(0).isDigit())
            l << c.code;
    // Sorted as text, not as numbers: 40100000001, with eleven characters, comes right after
    // 4010000000 and before 4010000001.
    std::sort(l.begin(), l.end());
    return l;
}

// Writes the chart in one transaction, so it is there whole or not at all. Returns an empty text
// on success and the reason otherwise, the same convention as prepare and retire.
QString ecrit_plan(Dossier& d, const QList<Compte>& comptes)
{
    QSqlDatabase db = d.db();
    if (!db.transaction())
        return QStringLiteral("transaction refusée");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle, Accelerateur) values (?, ?, ?)"));
    for (const Compte& c : comptes) {
        // The three values go to the placeholders in the order they are added, and they are added
        // afresh for each account since exec ends the previous set.
        q.addBindValue(c.code);
        q.addBindValue(c.libelle);
        q.addBindValue(c.accelerateur);
        if (!q.exec()) {
            db.rollback();
            return c.code + QStringLiteral(" : ") + q.lastError().text();
        }
    }
    return db.commit() ? QString() : QStringLiteral("commit refusé");
}

// A large chart: `n` general accounts 7000000001, 7000000002, ...
QList<Compte> grand_plan(int n)
{
    QList<Compte> l;
    // The number is padded to nine digits after the 7: 1 gives 7000000001 and 600 gives
    // 7000000600. With ten characters throughout, the order of the texts is also the order of the
    // numbers.
    for (int i = 1; i <= n; ++i)
        l << Compte{QStringLiteral("7%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("PRODUIT %1").arg(i), ""};
    return l;
}

// What the result grid shows in one column, top to bottom.
QStringList colonne(const TOKcherche_cpte& f, int col)
{
    // Reads the model behind the grid and not the underlying data set, so it gives the texts as
    // displayed, in the order displayed.
    QStringList l;
    const QAbstractItemModel* m = f.cxGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        l << m->index(r, col).data().toString();
    return l;
}

// The account creation of the chart window, as the tests play it: records
// its calls, writes the account it "creates" into the chart and returns it.
struct creation_simulee {
    // The members are static because the dialog's hook is a plain function pointer, which cannot
    // carry an object. They outlive a test, so init() empties them.
    static inline QStringList appels;      // "ajout|critere" for every call
    static inline QStringList reponses;    // selection_compte of the next calls
    static inline Dossier* dossier = nullptr;
    static QString creation(QWidget*, bool ajout, const QString& critere)
    {
        appels << (ajout ? QStringLiteral("ajout|") : QStringLiteral("consultation|")) + critere;
        // Each call uses up one prepared answer. With none left the answer is empty, as when the
        // user closes the chart window without choosing.
        const QString s = reponses.isEmpty() ? QString() : reponses.takeFirst();
        // An account is written only for an answer of ten characters, the length of a full code
        // such as 6990000000 or F000NOUVEA. An empty answer leaves the chart as it is.
        if (s.size() == 10 && dossier)
            dossier->compte(s, QStringLiteral("NOUVEAU FOURNISSEUR"));
        return s;
    }
};

} // namespace

// The cases share a pattern: the dialog runs modally and a callback plays the user, noting what it
// sees in local variables that are checked once the dialog is closed. A check that failed inside
// the callback would return before the click that closes the dialog. The notes start at values
// that fail, so a callback that did not run is noticed as well.
class TstChercheCpte : public QObject
{
    Q_OBJECT

    serveur_mariadb serveur{QStringLiteral("tst_cherche_cpte")};
    // The dossier of the search cases is kept from one row to the next.
    std::unique_ptr<Dossier> dossier_;
    QString jeu_;  // "fichier/recherches", "serveur/grand", ... ; empty: to be rebuilt

    // Opens (or keeps) a dossier of the kind with the chart `plan`.
    QString prepare(bool sur_serveur, const QString& plan, const QList<Compte>& comptes)
    {
        // The key joins the kind of dossier and the name of the chart, for instance
        // "serveur/recherches". Two different charts under the same name would be taken for one,
        // and the second would not be written.
        const QString jeu = (sur_serveur ? QStringLiteral("serveur/") : QStringLiteral("fichier/")) + plan;
        if (dossier_ && jeu == jeu_)
            return QString();
        // The previous dossier is closed before the next one is built; assigning the new one
        // directly would build it while the old one was still open. The key is cleared at the same
        // time, so a failure further down forces a rebuild at the next call.
        dossier_.reset();
        jeu_.clear();
        dossier_ = std::make_unique<Dossier>();
        QString e;
        if (sur_serveur) {
            const QString base = serveur.nouvelle_base(plan, &e);
            if (base.isEmpty())
                return e;
            e = dossier_->ouvre(serveur, base);
        } else {
            e = dossier_->ouvre();
        }
        // Without this check a server row could run on a file dossier and pass without having
        // tested the server.
        if (e.isEmpty() && dossier_->db().driverName() != (sur_serveur ? QLatin1String("QMYSQL") : QLatin1String("QSQLITE")))
            e = QStringLiteral("dossier ouvert sur ") + dossier_->db().driverName();
        if (e.isEmpty())
            e = ecrit_plan(*dossier_, comptes);
        // The key is set last, only once the chart is written: a half-prepared dossier is not
        // reused.
        if (e.isEmpty())
            jeu_ = jeu;
        return e;
    }

    // Removes an account the creation cases add, so the chart stays that of the cases.
    QString retire(const QString& code)
    {
        // Deleting an account that is not there is no error, so this can be called before a case
        // as well as after it.
        return dossier_->execute(QStringLiteral("delete from Plan_comptable2014 where Compte = ?"), {code});
    }

    // Calls the given function once for each kind of dossier, so that a list of cases is written
    // once and holds for both. The text goes into the row's name and the flag into its first
    // column.
    static void lignes_deux_sortes(const std::function<void(const char* sorte, bool serveur)>& ajoute)
    {
        ajoute("fichier", false);
        ajoute("serveur", true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        serveur.connecte();
    }

    void init()
    {
        // Without a hook no creation is offered, so a case that needs one sets it itself.
        // sans_creation_possible relies on this null.
        TOKcherche_cpte::creation_compte = nullptr;
        creation_simulee::appels.clear();
        creation_simulee::reponses.clear();
        creation_simulee::dossier = nullptr;
    }

    void cleanup()
    {
        TOKcherche_cpte::creation_compte = nullptr;
        // A search must delete its progress window and set the global pointer back to null,
        // whether it ended, was cancelled or failed.
        QCOMPARE(Formprogresswexo, nullptr);
        // A modal window left open would keep the input from the dialogs of the following cases.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void cleanupTestCase()
    {
        // The order counts: the dossier may still hold a connection to one of the server's bases,
        // so it is closed before they are dropped, and the server is left last.
        dossier_.reset();
        serveur.supprime_bases();
        serveur.deconnecte();
    }

    // ---- searches --------------------------------------------------------

    void recherche_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("editeur");  // 1: number, 2: label
        // Says which editor is typed in, as the rules differ. A full number of ten characters
        // finds that account alone, while nine find each account beginning with them. The kind's
        // letter counts: 000DUPON under F searches F000DUPON. In the label editor, one or two
        // characters match the beginning of the label and three or more match anywhere.
        QTest::addColumn<QString>("texte");
        // Worked case: "A" finds the labels in ACHATS and ALERTE, "AC" leaves 6060000000 and
        // 6070000000, and "ACH" adds 4011000000, whose label FOURNISSEURS ACHATS has it in the
        // middle. For "401" typed as a label the digits are searched as a number, so 6410000000,
        // labelled REMUNERATION 401, is absent.
        QTest::addColumn<QStringList>("codes");  // the grid, top to bottom

        lignes_deux_sortes([](const char* sorte, bool srv) {
            // Returns a pointer because a lambda with a deduced return type would try to copy the
            // row that newRow gives by reference. The temporary name is no problem, since newRow
            // copies it.
            auto ligne = [&](const char* nom) { return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(sorte, nom))); };
            // Supplier accounts are sorted by name, general accounts by code.
            *ligne("fournisseurs dont le libellé contient DUPONT")
                << srv << "F" << 2 << "DUPONT" << QStringList{"F000DUPONT", "F00MARTIN1"};
            *ligne("401 tapé en libellé cherché comme numéro")
                << srv << "" << 2 << "401" << QStringList{"4010000000", "40100000001", "4010000001", "4011000000"};
            *ligne("numéro de 10 caractères: ce compte seul")
                << srv << "" << 1 << "4010000000" << QStringList{"4010000000"};
            *ligne("numéro de 9 caractères: les comptes qui commencent ainsi")
                << srv << "" << 1 << "401000000" << QStringList{"4010000000", "40100000001", "4010000001"};
            *ligne("numéro après la lettre du type") << srv << "F" << 1 << "000DUPON" << QStringList{"F000DUPONT"};
            *ligne("numéro de sous-compte") << srv << "S" << 1 << "1" << QStringList{"S100000001"};
            *ligne("libellé d'un caractère: début du libellé")
                << srv << "" << 2 << "A" << QStringList{"6060000000", "6070000000", "6300000000", "6301000000"};
            *ligne("libellé de deux caractères: début du libellé")
                << srv << "" << 2 << "AC" << QStringList{"6060000000", "6070000000"};
            *ligne("libellé de trois caractères: n'importe où")
                << srv << "" << 2 << "ACH" << QStringList{"4011000000", "6060000000", "6070000000"};
            *ligne("tout vide depuis le libellé: tout le plan général") << srv << "" << 2 << "" << comptes_generaux();
            *ligne("tout vide, fournisseurs") << srv << "F" << 2 << ""
                                              << QStringList{"F000DUPONT", "F000DURAND", "F00MARTIN1"};
            *ligne("tout vide, clients") << srv << "C" << 2 << "" << QStringList{"C000DUPONT"};
            *ligne("apostrophe cherchée telle quelle") << srv << "" << 2 << "L'OR" << QStringList{"6250000000"};
            *ligne("% cherché tel quel") << srv << "" << 2 << "100%" << QStringList{"6271000000"};
            *ligne("_ cherché tel quel") << srv << "" << 2 << "FRAIS_B" << QStringList{"6281000000"};
            *ligne("caractère d'échappement cherché tel quel") << srv << "" << 2 << "TE ! U" << QStringList{"6300000000"};
        });
    }

    void recherche()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(QString, type);
        QFETCH(int, editeur);
        QFETCH(QString, texte);
        QFETCH(QStringList, codes);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(prepare(sur_serveur, QStringLiteral("recherches"), plan_recherches));

        TOKcherche_cpte f;
        f.type_cpte = type;
        QStringList vus;
        bool page_resultat = false;
        QString pied;
        // An invalid index gives row -1, so -2 tells "the callback did not run" from "no row is
        // current".
        int courante = -2;
        const int r = execute_modal(f, [&] {
            QLineEdit* e = editeur == 1 ? f.Edit1 : f.Edit2;
            tape(e, texte);
            // The grid is read straight after the key, which requires the search to run to its end
            // inside the handling of Enter.
            QTest::keyClick(e, Qt::Key_Return);
            page_resultat = f.pages->currentWidget() == f.page_resultat;
            vus = colonne(f, 0);
            pied = f.pied_grille->text();
            courante = f.cxGrid1->currentIndex().row();
            // GO on the result page chooses the row under the cursor.
            clique(f.cxok_resultat);
        });
        QVERIFY(page_resultat);
        QCOMPARE(vus, codes);
        QCOMPARE(pied, QStringLiteral("%1 cpte(s) sélectionné(s)").arg(codes.size()));
        // After a search the cursor must stand on the first row, so that GO can be pressed at
        // once.
        QCOMPARE(courante, 0);
        // The dialog ends with 1 for GO and 2 for Annule; the other cases rely on the same two
        // numbers.
        QCOMPARE(r, 1);
        // The cursor has not moved, so the first code is the one chosen. The case list must
        // therefore hold no row with an empty result; those belong to pas_de_selection.
        QCOMPARE(f.code_choisi(), codes.first());
    }

    // What a row of the result holds, and the header of each kind.
    void ligne_du_resultat_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        lignes_deux_sortes([](const char* sorte, bool srv) { QTest::newRow(sorte) << srv; });
    }

    void ligne_du_resultat()
    {
        QFETCH(bool, sur_serveur);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(prepare(sur_serveur, QStringLiteral("recherches"), plan_recherches));

        TOKcherche_cpte f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Recherche cpte"));
        QStringList ligne;
        QString entete;
        execute_modal(f, [&] {
            entete = f.Libelle->text();
            // A full number gives a single row, so row 0 below is this account. Its label has 33
            // characters and loses its last three, "ONG", in the result.
            tape(f.Edit1, QStringLiteral("6270000000"));
            QTest::keyClick(f.Edit1, Qt::Key_Return);
            const QAbstractItemModel* m = f.cxGrid1->model();
            for (int c = 0; c < m->columnCount(); ++c)
                ligne << m->headerData(c, Qt::Horizontal).toString() + QLatin1Char('=') + m->index(0, c).data().toString();
            clique(f.annule_resultat);
        });
        QCOMPARE(entete, QStringLiteral("Recherche comptes généraux"));
        // The label folded without accents, in capitals, cut to 30 characters.
        QCOMPARE(ligne, (QStringList{"Code=6270000000", "Nom=FRAIS TENUE COMPTE EEAC TRES L", "Accelerateur=ABCDEF"}));
        QCOMPARE(f.result(), 2);

        const QList<QPair<QString, QString>> entetes = {
            {"C", "Recherche clients"}, {"F", "Recherche fournisseurs"}, {"S", "Recherche souscomptes"}};
        // A new dialog for each kind, since the kind is given before the window opens and decides
        // its heading.
        for (const auto& [t, attendu] : entetes) {
            TOKcherche_cpte g;
            g.type_cpte = t;
            QString vu;
            execute_modal(g, [&] {
                vu = g.Libelle->text();
                clique(g.annule_criteres);
            });
            QCOMPARE(vu, attendu);
        }
    }

    // Enter in the empty number editor only moves to the label editor.
    void numero_vide_passe_au_libelle()
    {
        OK(prepare(false, QStringLiteral("recherches"), plan_recherches));
        TOKcherche_cpte f;
        f.type_cpte = QStringLiteral("F");
        bool focus_libelle = false, toujours_criteres = false, memoire_fermee = false;
        QStringList vus;
        execute_modal(f, [&] {
            // The focus is put on the number editor explicitly. The dialog may already open on the
            // label editor, and the check would then succeed without any move.
            f.Edit1->setFocus();
            QTest::keyClick(f.Edit1, Qt::Key_Return);
            focus_libelle = f.focusWidget() == f.Edit2;
            toujours_criteres = f.pages->currentWidget() == f.page_criteres;
            // The result table is still closed, which shows that Enter moved the focus and did not
            // start a search.
            memoire_fermee = !f.dxMemData1->active();
            // The same key in the empty label editor does search: all accounts of kind F, in the
            // order of their names.
            QTest::keyClick(f.Edit2, Qt::Key_Return);
            vus = colonne(f, 0);
            clique(f.annule_resultat);
        });
        QVERIFY(focus_libelle);
        QVERIFY(toujours_criteres);
        QVERIFY(memoire_fermee);
        QCOMPARE(vus, (QStringList{"F000DUPONT", "F000DURAND", "F00MARTIN1"}));
    }

    // ---- nothing found, account creation ----------------------------------

    void pas_de_selection_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("editeur");
        // Each text would find something if its special character were a wildcard: "6_7" would
        // match 6070000000 and 6270000000, and "%" would match each label.
        QTest::addColumn<QString>("texte");
        lignes_deux_sortes([](const char* sorte, bool srv) {
            auto ligne = [&](const char* nom) { return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(sorte, nom))); };
            *ligne("libellé inconnu") << srv << 2 << "ZZZ";
            *ligne("_ dans le numéro n'est pas un joker") << srv << 1 << "6_7";
            *ligne("% en libellé court n'est pas un joker") << srv << 2 << "%";
        });
    }

    void pas_de_selection()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, editeur);
        QFETCH(QString, texte);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(prepare(sur_serveur, QStringLiteral("recherches"), plan_recherches));
        const QString nouveau = QStringLiteral("6990000000");
        // The dossier is shared between rows, so a row that failed before its own clean-up may
        // have left the account behind.
        OK(retire(nouveau));

        TOKcherche_cpte::creation_compte = &creation_simulee::creation;
        creation_simulee::dossier = dossier_.get();
        // Two visits to the chart window are played: the first is closed without a choice, the
        // second creates the account.
        creation_simulee::reponses = {QString(), nouveau};

        TOKcherche_cpte f;
        message_vu message;
        bool bouton_cache_avant = false, bouton_montre = false, editeurs_vides = false, focus_libelle = false,
             criteres = false, memoire_fermee = false, rien_apres_abandon = false, resultat_cree = false;
        QStringList vus;
        QString edit1_cree;
        const int r = execute_modal(f, [&] {
            bouton_cache_avant = !f.cxButton5->isVisible();
            QLineEdit* e = editeur == 1 ? f.Edit1 : f.Edit2;
            tape(e, texte);
            // Prepared before the key, because the message is modal: keyClick does not return
            // until the message has been answered.
            message = attend_message();
            QTest::keyClick(e, Qt::Key_Return);
            bouton_montre = f.cxButton5->isVisible();
            editeurs_vides = f.Edit1->text().isEmpty() && f.Edit2->text().isEmpty();
            focus_libelle = f.focusWidget() == f.Edit2;
            criteres = f.pages->currentWidget() == f.page_criteres;
            memoire_fermee = !f.dxMemData1->active();

            // The chart window closed without creating anything.
            clique(f.cxButton5);
            // Leaves the event loop time to run a search that might have been queued, so that
            // finding the criteria page unchanged means something.
            QTest::qWait(50);
            rien_apres_abandon = f.pages->currentWidget() == f.page_criteres && f.Edit1->text().isEmpty();
            // Then an account is created: it is searched at once.
            clique(f.cxButton5);
            // The code that was created is placed in the number editor, and read here before the
            // wait for the result page.
            edit1_cree = f.Edit1->text();
            // The test waits for the page to change and does not suppose that the search is
            // finished when the click returns.
            resultat_cree = QTest::qWaitFor([&] { return f.pages->currentWidget() == f.page_resultat; }, 5000);
            vus = colonne(f, 0);
            clique(f.cxok_resultat);
        });
        QVERIFY(bouton_cache_avant);
        QVERIFY2(message.vu(), "pas de message");
        QCOMPARE(*message.texte, QStringLiteral("Pas de sélection"));
        QVERIFY(bouton_montre);
        QVERIFY(editeurs_vides);
        QVERIFY(focus_libelle);
        QVERIFY(criteres);
        QVERIFY(memoire_fermee);
        // Both calls asked for a creation, with the number editor's text
        // (emptied by the failed search).
        QCOMPARE(creation_simulee::appels, (QStringList{"ajout|", "ajout|"}));
        QVERIFY(rien_apres_abandon);
        QCOMPARE(edit1_cree, nouveau);
        QVERIFY(resultat_cree);
        // With ten characters the new number is searched as a full code, so it stands alone in the
        // grid.
        QCOMPARE(vus, QStringList{nouveau});
        QCOMPARE(r, 1);
        QCOMPARE(f.code_choisi(), nouveau);
        OK(retire(nouveau));
    }

    // Without the chart window (no creation hook) nothing offers a creation.
    void sans_creation_possible()
    {
        OK(prepare(false, QStringLiteral("recherches"), plan_recherches));
        TOKcherche_cpte f;
        bool cache_resultat = false, cache_criteres = false;
        message_vu message;
        execute_modal(f, [&] {
            tape(f.Edit2, QStringLiteral("ACH"));
            QTest::keyClick(f.Edit2, Qt::Key_Return);
            // The page is checked along with the button: a button on a page that is not in front
            // is invisible in any case, and its absence would prove nothing.
            cache_resultat = !f.cxButton11->isVisible() && f.pages->currentWidget() == f.page_resultat;
            clique(f.cxButton4);
            tape(f.Edit2, QStringLiteral("ZZZ"));
            message = attend_message();
            QTest::keyClick(f.Edit2, Qt::Key_Return);
            // The failed search has stayed on the criteria page, where this button would be, so
            // its absence comes from the missing hook.
            cache_criteres = !f.cxButton5->isVisible();
            clique(f.annule_criteres);
        });
        QVERIFY(message.vu());
        QVERIFY(cache_resultat);
        QVERIFY(cache_criteres);
    }

    // From the result page: a search had found accounts, so the chart
    // window gets no criterion; "Nouvelle recherche" goes back.
    void creation_depuis_le_resultat()
    {
        OK(prepare(false, QStringLiteral("recherches"), plan_recherches));
        OK(retire(QStringLiteral("F000NOUVEA")));
        TOKcherche_cpte::creation_compte = &creation_simulee::creation;
        creation_simulee::dossier = dossier_.get();
        // The answer contains the letter F, whereas the user types the number without it, as in
        // 000DU. The search that follows must not add the letter a second time, or it would look
        // for FF000NOUVEA and find nothing.
        creation_simulee::reponses = {QStringLiteral("F000NOUVEA")};
        TOKcherche_cpte f;
        f.type_cpte = QStringLiteral("F");
        QStringList vus;
        bool nouvelle = false;
        execute_modal(f, [&] {
            tape(f.Edit1, QStringLiteral("000DU"));
            QTest::keyClick(f.Edit1, Qt::Key_Return);
            clique(f.cxButton4);
            // Going back empties both editors and puts the focus on the label editor, the same
            // state as after a search without a result.
            nouvelle = f.pages->currentWidget() == f.page_criteres && f.Edit1->text().isEmpty()
                && f.Edit2->text().isEmpty() && f.focusWidget() == f.Edit2;
            tape(f.Edit1, QStringLiteral("000DU"));
            QTest::keyClick(f.Edit1, Qt::Key_Return);
            clique(f.cxButton11);
            (void)QTest::qWaitFor([&] { return colonne(f, 0) == QStringList{"F000NOUVEA"}; }, 5000);
            // The outcome of the wait is ignored on purpose: if it ran out, comparing this list
            // shows what the grid really held.
            vus = colonne(f, 0);
            clique(f.annule_resultat);
        });
        QVERIFY(nouvelle);
        QCOMPARE(creation_simulee::appels, QStringList{"ajout|"});
        QCOMPARE(vus, QStringList{"F000NOUVEA"});
        OK(retire(QStringLiteral("F000NOUVEA")));
    }

    // ---- the progress window on a large chart ------------------------------

    void progression_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        // The press falls at the first value seen that reaches this number. The bar moves by 21,
        // so 100 is first reached at 105, the fifth step.
        QTest::addColumn<int>("annule_a");  // bar value at which Cancel is pressed, -1: never
        QTest::addColumn<int>("lignes");    // rows kept
        lignes_deux_sortes([](const char* sorte, bool srv) {
            QTest::newRow(qPrintable(QStringLiteral("%1: jusqu'au bout").arg(sorte))) << srv << -1 << 600;
            // The flag is read every 21 rows: the press seen at 105 stops there.
            QTest::newRow(qPrintable(QStringLiteral("%1: annulé").arg(sorte))) << srv << 100 << 105;
        });
    }

    void progression()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, annule_a);
        QFETCH(int, lignes);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(prepare(sur_serveur, QStringLiteral("grand"), grand_plan(600)));

        TOKcherche_cpte f;
        // Declared outside the callback so that what it recorded can still be read after the
        // dialog has closed.
        std::unique_ptr<Observateur> obs;
        bool resultat = false;
        QString pied;
        QStringList vus;
        execute_modal(f, [&] {
            // Created before the key that starts the search, so that the progress window's first
            // step is not missed.
            obs = std::make_unique<Observateur>(annule_a);
            tape(f.Edit2, QString());
            QTest::keyClick(f.Edit2, Qt::Key_Return);
            resultat = f.pages->currentWidget() == f.page_resultat;
            pied = f.pied_grille->text();
            vus = colonne(f, 0);
            clique(f.annule_resultat);
        });
        QVERIFY(resultat);
        QCOMPARE(pied, QStringLiteral("%1 cpte(s) sélectionné(s)").arg(lignes));
        QCOMPARE(vus.size(), lignes);
        // The rows read before the cancel, in code order.
        QCOMPARE(vus.first(), QStringLiteral("7000000001"));
        // Cancelling keeps the beginning of the chart: with 105 rows the last one is 7000000105.
        QCOMPARE(vus.last(), QStringLiteral("7%1").arg(lignes, 9, 10, QLatin1Char('0')));
        QCOMPARE(obs->annule_presse, annule_a >= 0);

        const QList<Vue>& v = obs->vues;
        // Whole division gives the number of steps: 600 / 21 is 28, the last at 588, so the final
        // twelve rows bring no further step. For the cancelled search 105 / 21 is 5.
        QCOMPARE(v.size(), lignes / 21);
        // The times depend on the clock and on the machine's speed, so only their form is checked.
        static const QRegularExpression heure(QStringLiteral("^Début chargement à \\d\\d:\\d\\d:\\d\\d$"));
        static const QRegularExpression duree(
            QStringLiteral("^Durée \\d\\d:\\d\\d:\\d\\d  Temps restant estimé \\d\\d:\\d\\d:\\d\\d$"));
        for (int i = 0; i < v.size(); ++i) {
            QCOMPARE(v[i].titre, QStringLiteral("Liste cptes"));
            // Steps at 21, 42, 63 and so on. The maximum stays at 600 even in the cancelled
            // search, because it is the number of rows found and not of rows read.
            QCOMPARE(v[i].valeur, 21 * (i + 1));
            QCOMPARE(v[i].minimum, 0);
            QCOMPARE(v[i].maximum, 600);
            QVERIFY(v[i].annule_visible);
            QVERIFY2(heure.match(v[i].ligne1).hasMatch(), qPrintable(v[i].ligne1));
            QCOMPARE(v[i].ligne2, QStringLiteral("%1 enregistrement(s) traités sur 600").arg(v[i].valeur));
            // The estimate is written after each pump, so it shows from the second one.
            if (i > 0)
                QVERIFY2(duree.match(v[i].ligne3).hasMatch(), qPrintable(v[i].ligne3));
        }
    }

    // While the chart is read the window neither closes nor takes commands;
    // the search ends whole.
    void fermeture_pendant_la_recherche()
    {
        OK(prepare(false, QStringLiteral("grand"), grand_plan(600)));
        TOKcherche_cpte f;
        bool essaye = false, commandes_actives = true, fermee = false;
        QTimer pendant;
        // A timer at zero fires whenever events are handled. During the search this happens only
        // while the progress window lets them through, and that is the moment this case needs.
        pendant.setInterval(0);
        connect(&pendant, &QTimer::timeout, &f, [&] {
            // Does nothing until the progress window is on screen, and acts once only.
            if (essaye || !Formprogresswexo || !Formprogresswexo->isVisible())
                return;
            // Set before the attempts, so that a timer event handled during one of them returns at
            // once.
            essaye = true;
            commandes_actives = f.cxok->isEnabled() || f.annule_criteres->isEnabled() || f.Edit2->isEnabled();
            // Both ways out are tried, as they take different paths: reject() is what Escape does,
            // and close() is the window's own closing.
            f.reject();
            f.close();
            fermee = !f.isVisible();
        });
        QStringList vus;
        bool resultat = false;
        const int r = execute_modal(f, [&] {
            pendant.start();
            tape(f.Edit2, QString());
            QTest::keyClick(f.Edit2, Qt::Key_Return);
            pendant.stop();
            resultat = f.isVisible() && f.pages->currentWidget() == f.page_resultat;
            vus = colonne(f, 0);
            clique(f.annule_resultat);
        });
        QVERIFY(essaye);
        QVERIFY(!commandes_actives);
        QVERIFY(!fermee);
        QVERIFY(resultat);
        // All 600 rows are there, so the refused closing did not act as a cancel of the search.
        QCOMPARE(vus.size(), 600);
        // The 2 comes from the later click on Annule. An accepted reject could end with the same
        // number, which is why the window's visibility is checked separately.
        QCOMPARE(r, 2);
    }

    // GO from the keyboard (F3, F10, Ctrl+Enter) searches on the criteria
    // page and chooses on the result page; a double click chooses the row
    // clicked.
    void go_clavier_et_souris_data()
    {
        QTest::addColumn<int>("touche");       // 0: Enter, then a double click on the second row
        // Held as an int, the form that the data columns take without further declaration, and
        // turned back into key modifiers in the test.
        QTest::addColumn<int>("modificateur");
        // The search for ACH gives 4011000000 in the first row and 6060000000 in the second. The
        // keys choose the row under the cursor, the first; the double click takes the second,
        // which shows that the clicked row is used.
        QTest::addColumn<QString>("choisi");
        QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << "4011000000";
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << "4011000000";
        QTest::newRow("Ctrl+Entrée") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "4011000000";
        QTest::newRow("double clic") << 0 << int(Qt::NoModifier) << "6060000000";
    }

    void go_clavier_et_souris()
    {
        QFETCH(int, touche);
        QFETCH(int, modificateur);
        QFETCH(QString, choisi);
        OK(prepare(false, QStringLiteral("recherches"), plan_recherches));
        TOKcherche_cpte f;
        bool resultat = false;
        const int r = execute_modal(f, [&] {
            tape(f.Edit2, QStringLiteral("ACH"));
            const auto mod = Qt::KeyboardModifiers(modificateur);
            QTest::keyClick(f.Edit2, touche ? Qt::Key(touche) : Qt::Key_Return, touche ? mod : Qt::NoModifier);
            resultat = f.pages->currentWidget() == f.page_resultat;
            if (touche) {
                // The same key is pressed again, now in the grid: on the criteria page it
                // searched, here it has to choose.
                QTest::keyClick(f.cxGrid1, Qt::Key(touche), mod);
            } else {
                const QRect r = f.cxGrid1->visualRect(f.cxGrid1->model()->index(1, 0));
                // Sent to the viewport, since that is the part of a view that receives mouse
                // events. The single click comes first, as in a real double click.
                QTest::mouseClick(f.cxGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
                QTest::mouseDClick(f.cxGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            }
        });
        QVERIFY(resultat);
        QCOMPARE(r, 1);
        QCOMPARE(f.code_choisi(), choisi);
    }

    // ---- result page navigation --------------------------------------------

    void navigation()
    {
        OK(prepare(false, QStringLiteral("grand"), grand_plan(600)));
        TOKcherche_cpte f;
        // A set size keeps a page of rows well below the 600 of the chart, so that one step down
        // cannot reach the end.
        f.resize(620, 460);
        int apres_dernier = -1, apres_premier = -1, apres_page_bas = -1, apres_page_haut = -1, clic_bas = -1,
            clic_haut = -1, curseur = -1;
        execute_modal(f, [&] {
            // Six characters make it a search on the beginning of the code, not on one full
            // number.
            tape(f.Edit1, QStringLiteral("700000"));  // 7000000001 to 7000009999: 600 rows
            QTest::keyClick(f.Edit1, Qt::Key_Return);
            auto ligne = [&] { return f.cxGrid1->currentIndex().row(); };
            clique(f.dernier);
            apres_dernier = ligne();
            clique(f.premier);
            apres_premier = ligne();
            clique(f.page_suivante);
            apres_page_bas = ligne();
            clique(f.page_precedente);
            apres_page_haut = ligne();
            // The side panel works by the height of the click: near its bottom edge it goes one
            // page down, near its top edge one page up.
            QTest::mouseClick(f.Panel4, Qt::LeftButton, Qt::NoModifier, QPoint(2, f.Panel4->height() - 3));
            clic_bas = ligne();
            QTest::mouseClick(f.Panel4, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3));
            clic_haut = ligne();
            clique(f.page_suivante);
            // The grid's cursor and the record of the data set must move together, for the choice
            // is read from the data. Here recNo is counted from 0, like the grid's rows.
            curseur = f.dxMemData1->recNo();
            // Enter in the grid chooses the row under the cursor.
            QTest::keyClick(f.cxGrid1, Qt::Key_Return);
        });
        QCOMPARE(apres_dernier, 599);
        QCOMPARE(apres_premier, 0);
        // The number of rows on a page depends on the font and style, so only limits are checked:
        // more than one row down, yet not at the end.
        QVERIFY2(apres_page_bas > 1 && apres_page_bas < 599, qPrintable(QString::number(apres_page_bas)));
        QCOMPARE(apres_page_haut, 0);
        QCOMPARE(clic_bas, apres_page_bas);
        QCOMPARE(clic_haut, 0);
        QCOMPARE(curseur, apres_page_bas);
        QCOMPARE(f.result(), 1);
        // Row 0 is 7000000001, so row n holds the number n + 1.
        QCOMPARE(f.code_choisi(), QStringLiteral("7%1").arg(apres_page_bas + 1, 9, 10, QLatin1Char('0')));
    }

    // ---- the callers' rule ---------------------------------------------------

    void regle_recherche_compte_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("choisit");   // GO on the result page, else Annule
        QTest::addColumn<QString>("type");   // kind used
        // The text typed by the caller is split into a kind and one editor. "S 1" gives kind S and
        // the number 1. "0TELE-PH 12" keeps only its letters and blanks, which gives "TELEPH "
        // with the blank at its end.
        QTest::addColumn<QString>("edit1");  // editors as the dialog opened
        // Blanks inside the text stay visible in the editor: "  C DUPONT " loses its outer blanks
        // and its letter and gives " DUPONT". The search itself disregards them, since " DUPONT"
        // finds DUPONT CLIENT and "TELEPH " finds TELEPHONE.
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("code");   // returned

        lignes_deux_sortes([](const char* sorte, bool srv) {
            auto ligne = [&](const char* nom) { return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(sorte, nom))); };
            *ligne("F puis DUPONT: libellé parmi les fournisseurs")
                << srv << "FDUPONT" << true << "F" << "" << "DUPONT" << "F000DUPONT";
            *ligne("C et blancs: libellé parmi les clients")
                << srv << "  C DUPONT " << true << "C" << "" << " DUPONT" << "C000DUPONT";
            *ligne("S: numéro de sous-compte") << srv << "S1" << true << "S" << "1" << "" << "S100000001";
            *ligne("S et blanc: numéro de sous-compte") << srv << "S 1" << true << "S" << "1" << "" << "S100000001";
            *ligne("chiffres: numéro général") << srv << "401" << true << "" << "401" << "" << "4010000000";
            *ligne("commence par 0: lettres et blancs en libellé")
                << srv << "0TELE-PH 12" << true << "" << "" << "TELEPH " << "6260000000";
            *ligne("annulé") << srv << "FDUPONT" << false << "F" << "" << "DUPONT" << "";
        });
    }

    void regle_recherche_compte()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(QString, texte);
        QFETCH(bool, choisit);
        QFETCH(QString, type);
        QFETCH(QString, edit1);
        QFETCH(QString, edit2);
        QFETCH(QString, code);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(prepare(sur_serveur, QStringLiteral("recherches"), plan_recherches));

        QString vu_type, vu1, vu2, erreur;
        bool resultat = false;
        // Queued before the call, because recherche_compte does not return until its dialog is
        // closed. The function runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TOKcherche_cpte*>(wait_modal());
            if (!f) {
                // Noted and checked later, since a failed check inside the timer's function would
                // not end the test.
                erreur = QStringLiteral("pas de fenêtre de recherche");
                return;
            }
            vu_type = f->type_cpte;
            vu1 = f->Edit1->text();
            vu2 = f->Edit2->text();
            // Opened on a text, the search runs by itself.
            resultat = QTest::qWaitFor([f] { return f->pages->currentWidget() == f->page_resultat; }, 5000);
            clique(choisit ? f->cxok_resultat : f->annule_resultat);
        });
        // The question mark shows whether the kind was written at all, which an empty start value
        // could not do for general accounts.
        QString type_utilise = QStringLiteral("?");
        const QString r = recherche_compte(nullptr, texte, &type_utilise);
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QCOMPARE(vu_type, type);
        QCOMPARE(vu1, edit1);
        QCOMPARE(vu2, edit2);
        QVERIFY(resultat);
        QCOMPARE(r, code);
        // The kind is given back even after Annule, when the code returned is empty.
        QCOMPARE(type_utilise, type);
    }

    // An empty text opens the dialog on its criteria, nothing searched.
    void regle_texte_vide()
    {
        OK(prepare(false, QStringLiteral("recherches"), plan_recherches));
        bool criteres = false, focus_libelle = false;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TOKcherche_cpte*>(wait_modal());
            if (!f)
                return;
            // Gives a search that started by itself the time to show; without the wait, the
            // criteria page would be seen in any case.
            QTest::qWait(100);
            criteres = f->pages->currentWidget() == f->page_criteres && !f->dxMemData1->active();
            focus_libelle = f->focusWidget() == f->Edit2;
            clique(f->annule_criteres);
        });
        QString type_utilise = QStringLiteral("?");
        QCOMPARE(recherche_compte(nullptr, QStringLiteral("   "), &type_utilise), QString());
        QVERIFY(criteres);
        QVERIFY(focus_libelle);
        // Blanks alone name no kind, so the question mark must have been replaced by an empty
        // text.
        QCOMPARE(type_utilise, QString());
    }

    // ---- a chart that cannot be read ---------------------------------------

    void plan_illisible()
    {
        OK(prepare(false, QStringLiteral("recherches"), plan_recherches));
        TOKcherche_cpte f;
        // No connection has this name, so reading the chart fails although the dossier itself is
        // in order.
        f.setConnectionName(QStringLiteral("connexion_absente"));
        message_vu message;
        bool criteres = false;
        QString garde;
        execute_modal(f, [&] {
            tape(f.Edit2, QStringLiteral("ACH"));
            message = attend_message();
            QTest::keyClick(f.Edit2, Qt::Key_Return);
            criteres = f.pages->currentWidget() == f.page_criteres;
            // After a reading error the text stays in the editor and the user can try again,
            // unlike a search without a result, which empties both editors.
            garde = f.Edit2->text();
            clique(f.annule_criteres);
        });
        QVERIFY(message.vu());
        // Only the beginning is compared, so the case does not depend on how the cause of the
        // failure is worded.
        QVERIFY2(message.texte->startsWith(QStringLiteral("Lecture du plan comptable impossible")), qPrintable(*message.texte));
        QVERIFY(criteres);
        QCOMPARE(garde, QStringLiteral("ACH"));
    }
};

// Real windows are shown and driven here, so the test needs a full widget application.
QTEST_MAIN(TstChercheCpte)
#include "tst_cherche_cpte.moc"
