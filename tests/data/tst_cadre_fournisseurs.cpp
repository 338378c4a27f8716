// The supplier and customer card frame and its picker, driven as a user
// would on a real dossier file and on a real MariaDB dossier: the checks of a
// save and their order, cards appended by code, the calculated accounts,
// account entry and the account search, the list filters, the body page and
// the picker's hints and choice.
#include "UOKfournisseurs.h"
#include "UOKmessage.h"
#include "Ucadrefournisseurs.h"
#include "Udatamodule1.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "fmocr_commun.h"
#include "gridmodel.h"
#include "modal.h"
#include "uOKcherche_cpte.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <memory>

using pages_test::Dossier;
using pages_test::Repondeur;

namespace {

// The cards of every case: two suppliers with their accounts.
const QString carte_dupont = QStringLiteral("44306184100047");
// This identifier sorts after carte_dupont, as "MARTIN" does after "DUPONT", so with the two
// starting cards MARTIN is at index 1 both in cartes() and in liste().
const QString carte_martin = QStringLiteral("55210055400013");

// A dossier (file or server) with a small chart and two cards, and the frame
// shown on it with its card table open, as a host window opens it.
struct banc_cadre
{
    // Declared before the frame, so it is destroyed after it: the frame's tables go while the
    // dossier's connection still exists.
    Dossier dossier;
    std::unique_ptr<TCadrefournisseurs> cadre;

    // Fills the dossier by SQL first and opens the card table afterwards, so the table sees the
    // cards without a refresh. A null server gives a file dossier. Returns the first error met, or
    // an empty string once the window is active.
    QString ouvre(serveur_mariadb* serveur)
    {
        QString e = dossier.ouvre(serveur);
        if (!e.isEmpty())
            return e;
        // The tests lean on these accounts: "607", "6064" and "2183" typed in an editor complete
        // to ten digits, "401" is found by the search, and "999" matches none of them.
        for (const auto& [compte, libelle] :
             {std::pair{"6070000000", "ACHATS DE MARCHANDISES"}, std::pair{"6061000000", "FOURNITURES NON STOCKABLES"},
              std::pair{"6064000000", "FOURNITURES ADMINISTRATIVES"}, std::pair{"2183000000", "MATERIEL DE BUREAU"},
              std::pair{"F0DUPONT00", "DUPONT"}, std::pair{"4010000000", "FOURNISSEURS"}}) {
            e = dossier.compte(QString::fromLatin1(compte), QString::fromLatin1(libelle));
            if (!e.isEmpty())
                return e;
        }
        // DUPONT has a third-party account and a charge account, MARTIN a charge account alone, so
        // their rows show "F0DUPONT,607" and "6061" and can be told apart by accounts as well as
        // by name.
        e = carte(carte_dupont, QStringLiteral("DUPONT SA"), QStringLiteral("F0DUPONT"), QStringLiteral("6070000000"));
        if (e.isEmpty())
            e = carte(carte_martin, QStringLiteral("MARTIN ET FILS"), QString(), QStringLiteral("6061000000"));
        if (!e.isEmpty())
            return e;
        cadre = std::make_unique<TCadrefournisseurs>();
        if (!cadre->UniTablefournisseur->open())
            return cadre->UniTablefournisseur->lastError();
        cadre->resize(1100, 620);
        cadre->show();
        // Focus and key tests need an active window; without this wait QApplication::focusWidget()
        // could still be null.
        if (!QTest::qWaitForWindowActive(cadre.get()))
            return QStringLiteral("le cadre ne s'est pas activé");
        return QString();
    }

    // Writes a card straight into the database, past the frame's checks. An empty tiers is stored
    // as NULL. CLE_PUBLIC is made from the name ("CLE DUPONT SA"), which lets tests recognise the
    // card shown in the editors. With the card table already open, a refresh is needed before the
    // list shows the card.
    QString carte(const QString& id, const QString& nom, const QString& tiers, const QString& acc1)
    {
        return dossier.execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, "
                                              "NUM_TIERS, NUM_ACC1, CLE_PUBLIC) values (?, ?, ?, ?, ?)"),
                               {id, nom, tiers.isEmpty() ? QVariant() : QVariant(tiers), acc1,
                                QStringLiteral("CLE ") + nom});
    }

    // The stored cards, "Identification|Raison_sociale|column", in
    // identifier order.
    QStringList cartes(const QString& colonne = QStringLiteral("NUM_ACC1")) const
    {
        // Reads through a query of its own, not through the frame's table, so it shows what was
        // really written and not what is pending in an edit. The column name is pasted into the
        // SQL and must exist: a query that fails gives an empty list. NULL is spelled "<NULL>" to
        // differ from an empty string.
        QStringList r;
        QSqlQuery q(dossier.db());
        q.exec(QStringLiteral("select Identification, Raison_sociale, ") + colonne +
               QStringLiteral(" from parametres_fournisseurs order by Identification"));
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') +
                     (q.value(2).isNull() ? QStringLiteral("<NULL>") : q.value(2).toString());
        return r;
    }

    // Most callers use the pointer at once, so the warning names the missing column before a null
    // editor is used.
    QLineEdit* ed(const QString& colonne) const
    {
        QLineEdit* e = cadre->editeur(colonne);
        if (!e)
            qWarning("pas d'éditeur pour %s", qPrintable(colonne));
        return e;
    }

    Table* table() const { return cadre->UniTablefournisseur; }

    // Goes to the card named `nom` by clicking its row in the list.
    bool choisit(const QString& nom)
    {
        // Returns true when the card table has really moved to that name, not merely when the row
        // was clicked: it is false when no row bears the name and also when the frame refuses to
        // leave the current card. The first matching row is taken, and it must lie in the visible
        // part of the list, since nothing scrolls to it.
        QAbstractItemModel* m = cadre->grillefournisseur->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 0).data().toString() == nom) {
                QTableView* g = cadre->grillefournisseur;
                const QRect zone = g->visualRect(m->index(r, 0));
                QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, zone.center());
                return table()->fieldByName(QStringLiteral("Raison_sociale")).asString() == nom;
            }
        }
        return false;
    }

    // The same by the accounts the row shows.
    bool choisit_comptes(const QString& comptes)
    {
        // Serves where a name may not tell rows apart, as when the card being edited has just been
        // given the name of another. The accounts are matched whole, so "F0DUPONT,607" is needed
        // and "607" would not do.
        QAbstractItemModel* m = cadre->grillefournisseur->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 1).data().toString() == comptes) {
                QTableView* g = cadre->grillefournisseur;
                QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(m->index(r, 0)).center());
                return table()->fieldByName(QStringLiteral("cptegestion")).asString() == comptes;
            }
        }
        return false;
    }

    // What the list shows, one "name|accounts" a row.
    QStringList liste() const
    {
        // Reads the view's model, so the rows come filtered and sorted as the user sees them,
        // unlike cartes(), which lists the whole table by identifier.
        QStringList r;
        QAbstractItemModel* m = cadre->grillefournisseur->model();
        for (int i = 0; i < m->rowCount(); ++i)
            r << m->index(i, 0).data().toString() + QLatin1Char('|') + m->index(i, 1).data().toString();
        return r;
    }
};

// The two kinds of dossier of a data row.
void deux_sortes(const char* nom, const std::function<void(QTestData&)>& valeurs)
{
    // Adds two rows, "fichier: nom" then "mariadb: nom". The server flag is streamed first and
    // valeurs adds the rest, so a test must declare its "serveur" column before the others, and
    // valeurs must stream in the order of the remaining columns.
    for (const bool serveur : {false, true}) {
        QTestData& d = QTest::addRow("%s: %s", serveur ? "mariadb" : "fichier", nom);
        d << serveur;
        valeurs(d);
    }
}

} // namespace

// Each case builds its own banc_cadre, so no card passes from one case to the next. The server
// connection is the shared part: opened once, emptied of its databases after each case and closed
// at the end.
class tst_cadre_fournisseurs : public QObject
{
    Q_OBJECT
    serveur_mariadb serveur{QStringLiteral("tst_cadre_fourn")};

    // Opens the dossier of the row's kind; fails or skips without a server.
    bool prepare(banc_cadre& b, bool sur_serveur)
    {
        // qFail and qSkip record the result but do not leave the calling test, hence the false
        // returned here and the "if (!prepare(...)) return;" in the cases. absence_echoue()
        // decides whether a missing server counts as a failure or as a skip.
        if (sur_serveur && !serveur.present) {
            if (serveur.absence_echoue())
                QTest::qFail(qPrintable(serveur.absence()), __FILE__, __LINE__);
            else
                QTest::qSkip(qPrintable(serveur.absence()), __FILE__, __LINE__);
            return false;
        }
        const QString e = b.ouvre(sur_serveur ? &serveur : nullptr);
        if (!e.isEmpty()) {
            QTest::qFail(qPrintable(e), __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    // The data rows of a case that differs by the dossier kind alone.
    static void deux_sortes_seules()
    {
        // The rows carry the flag alone and are named "fichier: " and "mariadb: ", since the case
        // name is empty.
        QTest::addColumn<bool>("serveur");
        deux_sortes("", [](QTestData&) {});
    }

private Q_SLOTS:
    void initTestCase() { serveur.connecte(); }
    void cleanup()
    {
        // A dialog still open here would block or disturb the following case, so it is charged to
        // the case that left it.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The case's banc_cadre was a local of the test function and is already destroyed, so its
        // dossier no longer uses the databases dropped here.
        serveur.supprime_bases();
    }
    void cleanupTestCase() { serveur.deconnecte(); }

    // A card saved from the navigator: the checks run in their order, the
    // first failing one refuses the save with its message and the card stays
    // in edit with what was typed; nothing is written.
    void controles_enregistrement_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::addColumn<QString>("fiche");  // empty: a new card, else the name of the card edited
        QTest::addColumn<QStringList>("saisies");  // column=text typed, in order
        QTest::addColumn<QString>("message");     // empty: saved
        // One call describes one case and yields two rows, since the checks must answer alike on a
        // file and on a server.
        auto ligne = [](const char* nom, const QString& fiche, const QStringList& saisies, const QString& message) {
            deux_sortes(nom, [&](QTestData& d) { d << fiche << saisies << message; });
        };
        const QString nouvelle;
        // An empty message means that the save must succeed, which sends the test to the
        // comparison with the stored row.
        ligne("nouvelle fiche complète", nouvelle,
              {QStringLiteral("Identification=38012986600012"), QStringLiteral("Raison_sociale=BUREAU PLUS")}, {});
        ligne("sans identifiant", nouvelle, {QStringLiteral("Raison_sociale=BUREAU PLUS")},
              QStringLiteral("Identifiant tiers obligatoire"));
        // Blanks alone count as no identifier.
        ligne("identifiant de blancs", nouvelle,
              {QStringLiteral("Identification=   "), QStringLiteral("Raison_sociale=BUREAU PLUS")},
              QStringLiteral("Identifiant tiers obligatoire"));
        ligne("sans raison sociale", nouvelle, {QStringLiteral("Identification=38012986600012")},
              QStringLiteral("Raison_sociale obligatoire"));
        // Both the identifier and the name are missing here, and one message is expected: the
        // identifier's. CL3 is typed so that the card is not left untouched.
        ligne("l'identifiant passe avant la raison sociale", nouvelle, {QStringLiteral("CL3=0123456789")},
              QStringLiteral("Identifiant tiers obligatoire"));
        ligne("cpte alternatif sans seuil", nouvelle,
              {QStringLiteral("Identification=38012986600012"), QStringLiteral("Raison_sociale=BUREAU PLUS"),
               QStringLiteral("ACC1_immo=2183"), QStringLiteral("ACC1_seuil_immo=0")},
              QStringLiteral("Seuil obligatoire pour cpte alternatif"));
        // A negative threshold is refused just as zero is in the case above, so the rule is
        // "greater than zero", not "filled in".
        ligne("cpte alternatif 2 au seuil négatif", nouvelle,
              {QStringLiteral("Identification=38012986600012"), QStringLiteral("Raison_sociale=BUREAU PLUS"),
               QStringLiteral("ACC1_immo2=2183"), QStringLiteral("ACC1_seuil_immo2=-5")},
              QStringLiteral("Seuil obligatoire pour cpte alternatif 2"));
        // The third alternative account is saved with a zero threshold, unlike the first two. A
        // change that treats the three alike will fail here.
        ligne("cpte alternatif 3 sans seuil enregistré", nouvelle,
              {QStringLiteral("Identification=38012986600012"), QStringLiteral("Raison_sociale=BUREAU PLUS"),
               QStringLiteral("ACC1_immo3=2183"), QStringLiteral("ACC1_seuil_immo3=0")},
              {});
        // The threshold is typed with a decimal comma and must come back from the database as
        // 500.5.
        ligne("cpte alternatif avec seuil", nouvelle,
              {QStringLiteral("Identification=38012986600012"), QStringLiteral("Raison_sociale=BUREAU PLUS"),
               QStringLiteral("ACC1_immo=2183"), QStringLiteral("ACC1_seuil_immo=500,5")},
              {});
        ligne("identifiant d'une autre fiche", nouvelle,
              {QStringLiteral("Identification=") + carte_martin, QStringLiteral("Raison_sociale=BUREAU PLUS")},
              QStringLiteral("Identification tiers déjà enregistrée"));
        ligne("raison sociale d'une autre fiche", nouvelle,
              {QStringLiteral("Identification=38012986600012"), QStringLiteral("Raison_sociale=MARTIN ET FILS")},
              QStringLiteral("Raison sociale déjà enregistrée"));
        // Three things are wrong with this card: no threshold, a duplicate identifier and a
        // duplicate name. The expected message shows that the threshold is looked at before the
        // duplicates are searched; the next case settles the order between the two duplicates.
        ligne("le seuil passe avant les doublons", nouvelle,
              {QStringLiteral("Identification=") + carte_martin, QStringLiteral("Raison_sociale=MARTIN ET FILS"),
               QStringLiteral("ACC1_immo=2183")},
              QStringLiteral("Seuil obligatoire pour cpte alternatif"));
        ligne("l'identifiant passe avant le nom en double", nouvelle,
              {QStringLiteral("Identification=") + carte_martin, QStringLiteral("Raison_sociale=MARTIN ET FILS")},
              QStringLiteral("Identification tiers déjà enregistrée"));
        ligne("fiche renommée comme une autre", QStringLiteral("DUPONT SA"),
              {QStringLiteral("Raison_sociale=MARTIN ET FILS")}, QStringLiteral("Raison sociale déjà enregistrée"));
        // The card's own stored row already holds this name and identifier, so the duplicate
        // checks must not count the card against itself.
        ligne("fiche gardant son nom et son identifiant", QStringLiteral("DUPONT SA"),
              {QStringLiteral("CLE_PRIVE=cle privee")}, {});
        ligne("fiche renommée librement", QStringLiteral("DUPONT SA"),
              {QStringLiteral("Raison_sociale=DUPONT ET CIE")}, {});
        // Here the identifier differs from the stored one while the name does not. A duplicate
        // check on the name that left out the card by its new identifier would find its old row
        // and refuse the save.
        ligne("fiche gardant son nom sous un nouvel identifiant", QStringLiteral("DUPONT SA"),
              {QStringLiteral("Identification=443061841")}, {});
        ligne("fiche prenant l'identifiant d'une autre", QStringLiteral("DUPONT SA"),
              {QStringLiteral("Identification=") + carte_martin}, QStringLiteral("Identification tiers déjà enregistrée"));
        // Nothing follows the equals sign, so the test types an empty text and clears the field.
        ligne("fiche vidée de sa raison sociale", QStringLiteral("DUPONT SA"), {QStringLiteral("Raison_sociale=")},
              QStringLiteral("Raison_sociale obligatoire"));
    }

    void controles_enregistrement()
    {
        QFETCH(bool, serveur);
        QFETCH(QString, fiche);
        QFETCH(QStringList, saisies);
        QFETCH(QString, message);
        banc_cadre b;
        if (!prepare(b, serveur))
            return;
        // CLE_PRIVE is the column compared because one case types into it; the identifier and the
        // name come with it. This copy is what a refused save must leave unchanged.
        const QStringList avant = b.cartes(QStringLiteral("CLE_PRIVE"));
        if (fiche.isEmpty()) {
            clique(b.cadre->nav_inserer);
            QCOMPARE(b.table()->state(), DatasetState::Insert);
        } else {
            QVERIFY(b.choisit(fiche));
        }
        {
            // Its scope closes before the save, so it no longer answers message boxes when the
            // refusal appears; that message is left to attend_message.
            Repondeur r;  // the accounts' labels flash in the message box
            for (const QString& s : saisies) {
                const QString col = s.section(QLatin1Char('='), 0, 0);
                // Takes all that follows the first equals sign, so a typed value could itself
                // contain one.
                const QString texte = s.section(QLatin1Char('='), 1);
                QLineEdit* e = b.ed(col);
                QVERIFY(e);
                tape(e, texte);
                // Enter leaves the editor, which is when a typed account is checked and completed:
                // "2183" becomes "2183000000" before the save is asked for.
                QTest::keyClick(e, Qt::Key_Return);
            }
        }
        QVERIFY(b.table()->state() == DatasetState::Edit || b.table()->state() == DatasetState::Insert);
        // Set up before the click, so that a message raised while the click is being handled is
        // caught.
        auto m = attend_message();
        clique(b.cadre->nav_enregistrer);
        if (message.isEmpty()) {
            QCOMPARE(b.cadre->derniere_erreur(), QString());
            QCOMPARE(b.table()->state(), DatasetState::Browse);
            QVERIFY(!m.vu());
            m.reponse.reset();
            // What was typed is stored.
            QSqlQuery q(b.dossier.db());
            QVERIFY(q.prepare(QStringLiteral("select * from parametres_fournisseurs where Identification=?")));
            // The identifier is read back from the table because the card may have received a new
            // one, in capitals, during the case.
            q.addBindValue(b.table()->fieldByName(QStringLiteral("Identification")).asString());
            QVERIFY(q.exec() && q.next());
            for (const QString& s : saisies) {
                const QString col = s.section(QLatin1Char('='), 0, 0);
                QString attendu = s.section(QLatin1Char('='), 1);
                QString lu = q.value(col).toString();
                // Matches the accounts ACC1_immo, ACC1_immo2 and ACC1_immo3, but not the
                // ACC1_seuil_immo columns, whose names start differently. The test data type
                // "2183" in them, so the completed account is the value to expect.
                if (col.startsWith(QLatin1String("ACC1_immo")))
                    attendu = QStringLiteral("2183000000");
                // Read as a number and written again with a comma: a stored 500.5 gives "500,5"
                // and a stored 0 gives "0". The comparison then does not depend on how each
                // database prints a number.
                if (col.contains(QLatin1String("seuil")))
                    lu = QString::number(q.value(col).toDouble()).replace(QLatin1Char('.'), QLatin1Char(','));
                if (col == QLatin1String("Identification") || col == QLatin1String("Raison_sociale"))
                    attendu = attendu.toUpper();
                // The column name is put on both sides so that a failure says which field differs.
                QCOMPARE(col + QLatin1Char('=') + lu, col + QLatin1Char('=') + attendu);
            }
        } else {
            QTRY_VERIFY2(m.vu(), qPrintable(m.reponse->error));
            QCOMPARE(*m.texte, message);
            QCOMPARE(b.cadre->derniere_erreur(), message);
            QVERIFY(b.table()->state() == DatasetState::Edit || b.table()->state() == DatasetState::Insert);
            // The typed values stay in the card and in the editors.
            for (const QString& s : saisies) {
                const QString col = s.section(QLatin1Char('='), 0, 0);
                QString texte = s.section(QLatin1Char('='), 1);
                if (col == QLatin1String("Identification") || col == QLatin1String("Raison_sociale"))
                    texte = texte.toUpper();
                // These fields do not hold the typed text: accounts were completed when the editor
                // was left, and thresholds are numbers, so comparing them with what was typed
                // would fail for no reason.
                if (col.startsWith(QLatin1String("ACC1_immo")) || col.contains(QLatin1String("seuil")))
                    continue;
                QCOMPARE(b.table()->fieldByName(col).asString(), texte);
                QCOMPARE(b.ed(col)->text(), texte);
            }
            // Whatever the message, the stored cards must be those read before typing.
            QCOMPARE(b.cartes(QStringLiteral("CLE_PRIVE")), avant);
        }
    }

    // A card appended by code (as the supplier lookup appends them) goes
    // through the same checks; a refused one loses nothing stored and leaves
    // the table usable.
    void fiche_ajoutee_par_code_data() { deux_sortes_seules(); }

    void fiche_ajoutee_par_code()
    {
        QFETCH(bool, serveur);
        banc_cadre b;
        if (!prepare(b, serveur))
            return;
        const QStringList avant = b.cartes();
        Table* t = b.table();
        // A card was being edited before: the new card forgets its names.
        QVERIFY(b.choisit(QStringLiteral("MARTIN ET FILS")));
        // Editing stores the card's identifier and name in ancienid and anciennom. The edit is
        // cancelled, not saved, so that the append below has to clear them by itself. The new card
        // then takes the name MARTIN ET FILS, which shows that the earlier edit does not excuse
        // the duplicate.
        QVERIFY(t->edit());
        QCOMPARE(b.cadre->ancienid, carte_martin);
        QCOMPARE(b.cadre->anciennom, QStringLiteral("MARTIN ET FILS"));
        t->cancel();
        QVERIFY(t->append());
        QCOMPARE(b.cadre->ancienid, QString());
        QCOMPARE(b.cadre->anciennom, QString());
        t->fieldByName(QStringLiteral("Identification")).set(QStringLiteral("12345678901234"));
        t->fieldByName(QStringLiteral("Raison_sociale")).set(QStringLiteral("MARTIN ET FILS"));
        // The refused post returns false with its reason in lastError() and leaves the table in
        // Insert, so code that appends cards has to cancel before it goes on.
        QVERIFY(!t->post());
        QCOMPARE(t->lastError(), QStringLiteral("Raison sociale déjà enregistrée"));
        QCOMPARE(t->state(), DatasetState::Insert);
        t->cancel();
        QCOMPARE(b.cartes(), avant);
        // Back to two records: the refused card is gone from the open table as well as absent from
        // the database.
        QCOMPARE(t->recordCount(), 2);
        // A free card is saved, and the list shows it.
        QVERIFY(t->append());
        t->fieldByName(QStringLiteral("Identification")).set(QStringLiteral("12345678901234"));
        t->fieldByName(QStringLiteral("Raison_sociale")).set(QStringLiteral("ALPHA"));
        QVERIFY2(t->post(), qPrintable(t->lastError()));
        QCOMPARE(b.cartes().size(), 3);
        // ALPHA sorts before DUPONT SA, hence index 0, and nothing follows the bar because the
        // card has no account. No refresh is called: the post itself must update the list, the
        // count and the footer.
        QCOMPARE(b.liste().value(0), QStringLiteral("ALPHA|"));
        QCOMPARE(b.cadre->nombre_fiches_affichees(), 3);
        QCOMPARE(b.cadre->pied_grille->text(), QStringLiteral("3"));
    }

    // cptegestion: the non-blank accounts of the card, trailing zeros
    // removed, joined by commas, at most 30 characters.
    void cptegestion_data()
    {
        QTest::addColumn<QStringList>("comptes");  // NUM_TIERS, NUM_ACC1, NUM_ACC2, NUM_ACC3
        QTest::addColumn<QString>("attendu");
        // The zeros at the end of 6070000000 go, leaving 607; F0DUPONT ends with a letter and
        // stays whole.
        QTest::newRow("tiers et charge") << QStringList{"F0DUPONT", "6070000000", "", ""}
                                         << QStringLiteral("F0DUPONT,607");
        // An empty or blank account leaves no comma behind: the result has one separator, not
        // three.
        QTest::newRow("blancs sautés") << QStringList{"", "6070000000", "   ", "4010000000"}
                                       << QStringLiteral("607,401");
        QTest::newRow("aucun") << QStringList{"", "", "", ""} << QString();
        // The first account takes 10 characters, a comma makes 11, the second account 21, its
        // comma 22, so 8 characters of the third remain: "60612345". The cut falls inside a number
        // and the fourth account disappears, so a shortened value cannot be read back as accounts.
        QTest::newRow("coupé à 30") << QStringList{"F0DUPONTXX", "6071234567", "6061234567", "6064234567"}
                                    << QStringLiteral("F0DUPONTXX,6071234567,60612345");
    }

    void cptegestion()
    {
        QFETCH(QStringList, comptes);
        QFETCH(QString, attendu);
        // Called on the class, without a frame or a dossier, so the rule is tested apart from the
        // display.
        QCOMPARE(TCadrefournisseurs::calcule_cptegestion(comptes[0], comptes[1], comptes[2], comptes[3]), attendu);
    }

    // The calculated accounts as the list shows them, following an edit.
    void cptegestion_dans_la_liste()
    {
        banc_cadre b;
        if (!prepare(b, false))
            return;
        // The stored cards have no cptegestion column of their own: the text is worked out from
        // 6070000000 and 6061000000 when the list is filled.
        QCOMPARE(b.liste(), (QStringList{QStringLiteral("DUPONT SA|F0DUPONT,607"), QStringLiteral("MARTIN ET FILS|6061")}));
        QVERIFY(b.choisit(QStringLiteral("MARTIN ET FILS")));
        {
            Repondeur r;
            // NUM_ACC2 stays empty, so the account typed in NUM_ACC3 must follow the first one
            // directly, as "6061,6064".
            tape(b.ed(QStringLiteral("NUM_ACC3")), QStringLiteral("6064"));
            QTest::keyClick(b.ed(QStringLiteral("NUM_ACC3")), Qt::Key_Return);
        }
        // Checked before the save: the calculated field follows the edit at once, and the list is
        // checked after the save.
        QCOMPARE(b.table()->fieldByName(QStringLiteral("cptegestion")).asString(), QStringLiteral("6061,6064"));
        QVERIFY(b.cadre->enregistre());
        QCOMPARE(b.liste().value(1), QStringLiteral("MARTIN ET FILS|6061,6064"));
    }

    // Typed accounts: checked against the chart when the editor is left; an
    // unknown one is refused and the field keeps its value. Enter moves on.
    void compte_saisi_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("stocke");
        QTest::addColumn<QString>("message");
        QTest::newRow("compte complété") << QStringLiteral("607") << QStringLiteral("6070000000") << QString();
        // The refused account gives way to the one stored before, 6061000000, not to an empty
        // field. The blanks around the message belong to it and are compared too.
        QTest::newRow("compte inconnu") << QStringLiteral("999") << QStringLiteral("6061000000")
                                        << QStringLiteral(" Compte inexistant ");
        // An emptied account is accepted as it is; the test requires that the unknown-account
        // message does not appear.
        QTest::newRow("compte vidé") << QString() << QString() << QString();
    }

    void compte_saisi()
    {
        QFETCH(QString, texte);
        QFETCH(QString, stocke);
        QFETCH(QString, message);
        banc_cadre b;
        if (!prepare(b, false))
            return;
        QVERIFY(b.choisit(QStringLiteral("MARTIN ET FILS")));
        QLineEdit* e = b.ed(QStringLiteral("NUM_ACC1"));
        // Kept to the end of the case because its list of texts serves the checks below.
        Repondeur r;
        tape(e, texte);
        // Typing alone puts the table in Edit, before the account has been checked.
        QCOMPARE(b.table()->state(), DatasetState::Edit);
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(b.table()->fieldByName(QStringLiteral("NUM_ACC1")).asString(), stocke);
        QCOMPARE(e->text(), stocke);
        if (message.isEmpty()) {
            QVERIFY2(!r.textes.contains(QStringLiteral(" Compte inexistant ")), qPrintable(r.textes.join(';')));
            // The frame's own focusWidget() is asked, not the application's: it remembers the
            // focused child even when the window is not active, for instance just after a message
            // box closed. QTRY leaves time for a focus change made through the event loop.
            QTRY_COMPARE(b.cadre->focusWidget(), b.ed(QStringLiteral("NUM_ACC2")));
        } else {
            QVERIFY(r.textes.contains(message));
            QTRY_COMPARE(b.cadre->focusWidget(), e);
        }
    }

    // An account still being typed when the card is saved from the navigator
    // is checked and stored first; an unknown one stops the save.
    void compte_en_cours_a_l_enregistrement_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("stocke");  // NUM_ACC3 in the database afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("connu") << QStringLiteral("6064") << QStringLiteral("6064000000") << QString();
        // MARTIN's card was inserted without NUM_ACC3, so a stopped save leaves NULL there. An
        // empty string would mean that something had been written.
        QTest::newRow("inconnu") << QStringLiteral("999") << QStringLiteral("<NULL>")
                                 << QStringLiteral(" Compte inexistant ");
    }

    void compte_en_cours_a_l_enregistrement()
    {
        QFETCH(QString, texte);
        QFETCH(QString, stocke);
        QFETCH(QString, message);
        banc_cadre b;
        if (!prepare(b, false))
            return;
        QVERIFY(b.choisit(QStringLiteral("MARTIN ET FILS")));
        QLineEdit* e = b.ed(QStringLiteral("NUM_ACC3"));
        Repondeur r;
        tape(e, texte);
        // Enter is deliberately not pressed: the account is still unchecked in its editor when the
        // save is asked for.
        QCOMPARE(QApplication::focusWidget(), e);
        clique(b.cadre->nav_enregistrer);  // the button leaves the focus where it is
        QCOMPARE(b.cartes(QStringLiteral("NUM_ACC3")).value(1), carte_martin + QStringLiteral("|MARTIN ET FILS|") + stocke);
        if (message.isEmpty()) {
            QCOMPARE(b.table()->state(), DatasetState::Browse);
        } else {
            QVERIFY2(r.textes.contains(message), qPrintable(r.textes.join(';')));
            // The card stays in Edit so that the account can be corrected; going back to Browse
            // would lose the rest of the typing.
            QCOMPARE(b.table()->state(), DatasetState::Edit);
        }
    }

    // The navigator: a new card typed and saved, a card deleted after the
    // question, kept when it is declined, an edit cancelled.
    void navigateur()
    {
        banc_cadre b;
        if (!prepare(b, false))
            return;
        TCadrefournisseurs& c = *b.cadre;
        // Nothing is being edited, so there is nothing to save; the button must follow the table's
        // state, as the check after the insert shows.
        QVERIFY(!c.nav_enregistrer->isEnabled());
        clique(c.nav_inserer);
        QCOMPARE(b.table()->state(), DatasetState::Insert);
        QCOMPARE(QApplication::focusWidget(), b.ed(QStringLiteral("Identification")));
        QVERIFY(c.nav_enregistrer->isEnabled());
        // The previous card's name must not remain in the editors of a new card.
        QCOMPARE(b.ed(QStringLiteral("Raison_sociale"))->text(), QString());
        tape(b.ed(QStringLiteral("Identification")), QStringLiteral("12345678901234"));
        tape(b.ed(QStringLiteral("Raison_sociale")), QStringLiteral("BETA"));
        clique(c.nav_enregistrer);
        QCOMPARE(b.table()->state(), DatasetState::Browse);
        QCOMPARE(b.cartes().size(), 3);
        // BETA sorts before DUPONT SA, so the row was inserted above the others. The cursor must
        // be on it, because the deletions below act on the current card.
        QCOMPARE(c.grillefournisseur->currentIndex().data().toString(), QStringLiteral("BETA"));

        // Prepared before the click because the question is modal: the click may not return until
        // the question has been answered.
        auto non = answer_modal(QStringLiteral("Non"));
        clique(c.nav_supprimer);
        QTRY_VERIFY2(non->pressed, qPrintable(non->error));
        QCOMPARE(b.cartes().size(), 3);
        auto oui = answer_modal(QStringLiteral("Oui"));
        clique(c.nav_supprimer);
        QTRY_VERIFY2(oui->pressed, qPrintable(oui->error));
        // Comparing the whole list, not its size, proves that BETA was deleted and not one of the
        // first two cards.
        QCOMPARE(b.cartes(), (QStringList{carte_dupont + QStringLiteral("|DUPONT SA|6070000000"),
                                          carte_martin + QStringLiteral("|MARTIN ET FILS|6061000000")}));
        QCOMPARE(c.nombre_fiches_affichees(), 2);

        QVERIFY(b.choisit(QStringLiteral("DUPONT SA")));
        // Typing opens the edit. The value that returns after the cancel, "CLE DUPONT SA", is the
        // one carte() built from the name.
        tape(b.ed(QStringLiteral("CLE_PUBLIC")), QStringLiteral("AUTRE"));
        clique(c.nav_annuler);
        QCOMPARE(b.table()->state(), DatasetState::Browse);
        QCOMPARE(b.ed(QStringLiteral("CLE_PUBLIC"))->text(), QStringLiteral("CLE DUPONT SA"));
    }

    // "/" or ":" in an account editor (the key dropped) or its button opens
    // the account search on the text typed so far; its answer is stored as
    // it is, a cancelled search empties the field; the focus goes back to
    // the editor, or to NUM_ACC1 for the alternative accounts.
    void recherche_compte_data()
    {
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<QString>("deja");    // text typed before the key
        QTest::addColumn<QString>("touche");  // "/", ":" or "bouton"
        QTest::addColumn<bool>("choisit");    // the user picks the first account found
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<QString>("focus");
        // The search is given up although "60" was typed and an account was stored: the field ends
        // empty, neither restored nor left at "60".
        QTest::newRow("slash annulé") << "NUM_ACC2" << "60" << "/" << false << QString() << "NUM_ACC2";
        QTest::newRow("deux-points choisi") << "NUM_ACC2" << "6064" << ":" << true << "6064000000" << "NUM_ACC2";
        QTest::newRow("bouton") << "NUM_TIERS" << "401" << "bouton" << true << "4010000000" << "NUM_TIERS";
        // The alternative account receives the answer, yet the focus goes to NUM_ACC1 and not back
        // to ACC1_immo2.
        QTest::newRow("cpte alternatif") << "ACC1_immo2" << "2183" << "/" << true << "2183000000" << "NUM_ACC1";
    }

    void recherche_compte()
    {
        QFETCH(QString, colonne);
        QFETCH(QString, deja);
        QFETCH(QString, touche);
        QFETCH(bool, choisit);
        QFETCH(QString, attendu);
        QFETCH(QString, focus);
        banc_cadre b;
        if (!prepare(b, false))
            return;
        QVERIFY(b.choisit(QStringLiteral("DUPONT SA")));
        // The field holds something before, so that emptying it shows.
        QVERIFY(b.table()->edit());
        b.table()->fieldByName(colonne).set(QStringLiteral("6070000000"));
        // ACC1_immo2 is one of the columns tested, and a card with that account and no positive
        // threshold is refused. Without this value the post below would fail in that row, and so
        // would the save at the end.
        b.table()->fieldByName(QStringLiteral("ACC1_seuil_immo2")).set(100.0);
        QVERIFY2(b.table()->post(), qPrintable(b.table()->lastError()));
        QCOMPARE(b.table()->state(), DatasetState::Browse);
        QLineEdit* e = b.ed(colonne);
        QString vu_edit1;
        bool est_recherche = false;
        // Presses the first result or the cancel button, named by the data row. The function
        // passed with it looks at the dialog: it notes whether it is the account search and which
        // text it opened with.
        auto reponse = answer_modal(choisit ? QStringLiteral("cxok_resultat") : QStringLiteral("Annule"), 300,
                                    [&](QWidget* w) {
                                        auto* d = qobject_cast<TOKcherche_cpte*>(w);
                                        est_recherche = d != nullptr;
                                        if (d)
                                            vu_edit1 = d->Edit1->text();
                                    });
        {
            Repondeur r;
            e->setFocus();
            // The old account is selected so that the typed text replaces it. Otherwise the search
            // would open on both run together, and the comparison of vu_edit1 with deja would
            // fail.
            e->selectAll();
            tape_suite(e, deja);
            if (touche == QLatin1String("bouton")) {
                QVERIFY(clique_action(e, b.cadre->bouton_recherche(colonne)));
            } else {
                QTest::keyClick(e, touche.at(0).toLatin1());
            }
            // Stops waiting either on the press or on an error, so a missing button is reported by
            // the next check with its own text and not as a mere timeout.
            QTRY_VERIFY2(reponse->pressed || !reponse->error.isEmpty(), "pas de recherche");
        }
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QVERIFY(est_recherche);
        // The search received what was typed and nothing more: the slash or colon that opened it
        // is not part of the text.
        QCOMPARE(vu_edit1, deja);
        QCOMPARE(b.table()->state(), DatasetState::Edit);
        QCOMPARE(b.table()->fieldByName(colonne).asString(), attendu);
        QCOMPARE(e->text(), attendu);  // the key itself was dropped
        QTRY_COMPARE(b.cadre->focusWidget(), b.ed(focus));
        QVERIFY(b.cadre->enregistre());
        // The save checks accounts again; the chosen account, or the emptied field, must come
        // through it unchanged.
        QCOMPARE(b.table()->fieldByName(colonne).asString(), attendu);
    }

    // The two filters of the list: each empties the other, the name filter
    // keeps the cards whose name contains the text ("%" and "_" as plain
    // characters), the account filter works on cptegestion; the table itself
    // keeps every card.
    void filtres_data() { deux_sortes_seules(); }

    void filtres()
    {
        QFETCH(bool, serveur);
        banc_cadre b;
        if (!prepare(b, serveur))
            return;
        // The four names go in pairs: "50%" against "500" and "A_B" against "AXB". As SQL
        // patterns, "50%" and "A_B" would match both names of their pair, so a filter that forgot
        // to take the characters literally would show two rows instead of one.
        OK(b.carte(QStringLiteral("1"), QStringLiteral("REMISE 50% SARL"), QString(), QStringLiteral("6064000000")));
        OK(b.carte(QStringLiteral("2"), QStringLiteral("REMISE 500 SARL"), QString(), QString()));
        OK(b.carte(QStringLiteral("3"), QStringLiteral("A_B TRANSPORTS"), QString(), QString()));
        OK(b.carte(QStringLiteral("4"), QStringLiteral("AXB TRANSPORTS"), QString(), QString()));
        // The cards were inserted behind the open table, which does not know them until it is read
        // again; 2 + 4 gives the 6 expected below.
        QVERIFY(b.table()->refresh());
        TCadrefournisseurs& c = *b.cadre;
        QCOMPARE(c.nombre_fiches_affichees(), 6);
        // Sorted by name.
        QCOMPARE(b.liste().value(0), QStringLiteral("AXB TRANSPORTS|"));
        QCOMPARE(b.liste().value(1), QStringLiteral("A_B TRANSPORTS|"));
        QCOMPARE(b.liste().value(5), QStringLiteral("REMISE 500 SARL|"));

        tape(c.Edit1, QStringLiteral("dupont"));
        QCOMPARE(c.Edit1->text(), QStringLiteral("DUPONT"));  // upper case
        // Waited for, not compared at once, since the filter may take effect some time after the
        // last key; the calls made from code further down are compared immediately.
        QTRY_COMPARE(c.nombre_fiches_affichees(), 1);
        QCOMPARE(b.liste(), QStringList{QStringLiteral("DUPONT SA|F0DUPONT,607")});
        QCOMPARE(c.pied_grille->text(), QStringLiteral("1"));
        // The filter hides rows of the list and leaves the card table whole.
        QCOMPARE(b.table()->recordCount(), 6);

        // The account filter drops the name filter and empties Edit1.
        tape(c.Edit2, QStringLiteral("606"));
        QTRY_COMPARE(c.Edit1->text(), QString());
        // Two cards have accounts in 606: MARTIN with 6061 and REMISE 50% with 6064. DUPONT has
        // 607, and the other three cards have no account.
        QTRY_COMPARE(b.liste(), (QStringList{QStringLiteral("MARTIN ET FILS|6061"), QStringLiteral("REMISE 50% SARL|6064")}));
        tape(c.Edit1, QStringLiteral("50%"));
        QTRY_COMPARE(c.Edit2->text(), QString());
        QTRY_COMPARE(b.liste(), QStringList{QStringLiteral("REMISE 50% SARL|6064")});
        tape(c.Edit1, QStringLiteral("A_B"));
        QTRY_COMPARE(b.liste(), QStringList{QStringLiteral("A_B TRANSPORTS|")});
        // From code, as the picker's callers do.
        c.Edit1->setText(QStringLiteral("transports"));
        c.je_filtre_les_fournisseurs();
        QCOMPARE(c.nombre_fiches_affichees(), 2);
        // Blanks alone mean no filter, not a search for names holding three blanks.
        c.Edit1->setText(QStringLiteral("   "));
        c.je_filtre_les_fournisseurs();
        QCOMPARE(c.nombre_fiches_affichees(), 6);
        c.Edit1->setText(QStringLiteral("INCONNU"));
        c.je_filtre_les_fournisseurs();
        QCOMPARE(c.nombre_fiches_affichees(), 0);
        QCOMPARE(c.pied_grille->text(), QStringLiteral("0"));
        c.efface_filtres();
        QCOMPARE(c.nombre_fiches_affichees(), 6);
        // A walk of the table by code while the list is filtered sees every card.
        c.Edit1->setText(QStringLiteral("DUPONT"));
        c.je_filtre_les_fournisseurs();
        int n = 0;
        // Uses the value of first() as a guard, so a table that could not be positioned leaves n
        // at 0 and fails the check. Six cards are counted while the list shows DUPONT alone.
        for (bool ok = b.table()->first(); ok && !b.table()->eof(); b.table()->next())
            ++n;
        QCOMPARE(n, 6);
    }

    // Clicking a row of the list moves the card table; a card that cannot be
    // saved keeps the list on it.
    void liste_et_fiche()
    {
        banc_cadre b;
        if (!prepare(b, false))
            return;
        QVERIFY(b.choisit(QStringLiteral("MARTIN ET FILS")));
        QCOMPARE(b.ed(QStringLiteral("Identification"))->text(), carte_martin);
        QCOMPARE(b.ed(QStringLiteral("CLE_PUBLIC"))->text(), QStringLiteral("CLE MARTIN ET FILS"));
        tape(b.ed(QStringLiteral("Raison_sociale")), QStringLiteral("DUPONT SA"));
        auto m = attend_message();
        // The clicked row is found by its accounts because the edited card now bears the same
        // name, DUPONT SA. The false result is the point: leaving the row tries to save the card,
        // the save is refused and the table does not move.
        QVERIFY(!b.choisit_comptes(QStringLiteral("F0DUPONT,607")));
        QTRY_VERIFY(m.vu());
        QCOMPARE(*m.texte, QStringLiteral("Raison sociale déjà enregistrée"));
        QCOMPARE(b.table()->state(), DatasetState::Edit);
        QCOMPARE(b.table()->fieldByName(QStringLiteral("Identification")).asString(), carte_martin);
        // The refused edit has to be dropped before another card can be chosen.
        clique(b.cadre->nav_annuler);
        QCOMPARE(b.ed(QStringLiteral("Raison_sociale"))->text(), QStringLiteral("MARTIN ET FILS"));
        QVERIFY(b.choisit(QStringLiteral("DUPONT SA")));
        clique(b.cadre->nav_suivant);
        QCOMPARE(b.table()->fieldByName(QStringLiteral("Raison_sociale")).asString(), QStringLiteral("MARTIN ET FILS"));
        clique(b.cadre->nav_premier);
        QCOMPARE(b.table()->fieldByName(QStringLiteral("Raison_sociale")).asString(), QStringLiteral("DUPONT SA"));

        // Code walking the table with its controls disabled: the frame
        // follows once they are enabled again.
        b.table()->disableControls();
        QVERIFY(b.table()->locate(QStringLiteral("Identification"), carte_martin));
        // The table is already on MARTIN while the editors still show DUPONT, which proves that
        // the frame really was held back and that the update below comes from enableControls().
        QCOMPARE(b.ed(QStringLiteral("Raison_sociale"))->text(), QStringLiteral("DUPONT SA"));
        b.table()->enableControls();
        QCOMPARE(b.ed(QStringLiteral("Raison_sociale"))->text(), QStringLiteral("MARTIN ET FILS"));
        // The list's cursor must follow as well as the editors; otherwise the row marked and the
        // card shown would differ.
        QCOMPARE(b.cadre->grillefournisseur->currentIndex().data().toString(), QStringLiteral("MARTIN ET FILS"));
    }

    // Upper case where the card names and keys need it; Enter acts as Tab.
    void majuscules_et_entree()
    {
        banc_cadre b;
        if (!prepare(b, false))
            return;
        clique(b.cadre->nav_inserer);
        for (const char* col : {"Identification", "Raison_sociale", "CL3"}) {
            QLineEdit* e = b.ed(QString::fromLatin1(col));
            // The accented letter is there on purpose: "é" must become "É", which a conversion
            // limited to ASCII would miss.
            tape(e, QStringLiteral("abc dé"));
            QCOMPARE(e->text(), QStringLiteral("ABC DÉ"));
            // The field already has the capitals while the editor still has the focus, so a save
            // straight after typing stores them.
            QCOMPARE(b.table()->fieldByName(QString::fromLatin1(col)).asString(), QStringLiteral("ABC DÉ"));
        }
        tape(b.ed(QStringLiteral("CLE_PRIVE")), QStringLiteral("mot clé"));
        // This editor must not change the case of what is typed, unlike the three above.
        QCOMPARE(b.table()->fieldByName(QStringLiteral("CLE_PRIVE")).asString(), QStringLiteral("mot clé"));
        QLineEdit* id = b.ed(QStringLiteral("Identification"));
        id->setFocus();
        QTest::keyClick(id, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b.ed(QStringLiteral("Raison_sociale")));
        // Key_Return is the main key and Key_Enter the one of the keypad; Qt reports them as two
        // keys, so each is tried.
        QTest::keyClick(b.ed(QStringLiteral("Raison_sociale")), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), b.ed(QStringLiteral("ACCELERATEUR")));
        // A zone of the document page.
        tape(b.ed(QStringLiteral("HT_yb")), QStringLiteral("12x3"));
        // The letter is dropped and the digits around it join up: "12x3" is stored as 123.
        QCOMPARE(b.table()->fieldByName(QStringLiteral("HT_yb")).asInteger(), 123);
        QVERIFY(b.cadre->enregistre());
        // Identifiers that start with a letter sort after those that start with a digit, so the
        // new card is third, at index 2. Its identifier and its name are the same typed text.
        QCOMPARE(b.cartes(QStringLiteral("HT_yb")).value(2), QStringLiteral("ABC DÉ|ABC DÉ|123"));
    }

    // The body page shows the current card's column rows, read-only, and
    // its table is open only while the page shows.
    void page_corps()
    {
        banc_cadre b;
        if (!prepare(b, false))
            return;
        // The row belongs to MARTIN alone, so going to DUPONT below must empty the grid.
        OK(b.dossier.execute(QStringLiteral("insert into parametres_colonnes (ID_fournisseur, Debut_col, Largeur_col, "
                                            "Nom_col, Type_col) values (?, ?, ?, ?, ?)"),
                             {carte_martin, 10, 40, QStringLiteral("LIBELLE"), 1}));
        QVERIFY(b.choisit(QStringLiteral("MARTIN ET FILS")));
        TCadrefournisseurs& c = *b.cadre;
        // A card is already chosen and the column table is still closed: choosing a card does not
        // open it, showing the page does.
        QVERIFY(!c.UniTablecol->active());
        c.PageControl1->setCurrentWidget(c.TabSheet3);
        QVERIFY(c.UniTablecol->active());
        QCOMPARE(c.grillecol->model()->rowCount(), 1);
        QCOMPARE(c.grillecol->model()->columnCount(), 4);
        // The grid's third column shows Nom_col, after the start and the width.
        QCOMPARE(c.grillecol->model()->index(0, 2).data().toString(), QStringLiteral("LIBELLE"));
        QVERIFY(!(c.grillecol->model()->flags(c.grillecol->model()->index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(b.choisit(QStringLiteral("DUPONT SA")));
        // The page stays open while the card changes, so its rows must follow the card without the
        // page being shown again.
        QCOMPARE(c.grillecol->model()->rowCount(), 0);
        c.PageControl1->setCurrentWidget(c.TabSheet2);
        QVERIFY(!c.UniTablecol->active());
        capture(&c, QStringLiteral("cadre_fournisseurs_document"));
        // The writer's statements.
        c.UniQuerydeletecol->setParam(QStringLiteral("ID_fournisseur"), carte_martin);
        QVERIFY(c.UniQuerydeletecol->exec());
        c.UniQueryaddcol->setParam(QStringLiteral("ID_fournisseur"), carte_martin);
        c.UniQueryaddcol->setParam(QStringLiteral("Debut_col"), 5);
        c.UniQueryaddcol->setParam(QStringLiteral("Nom_col"), QStringLiteral("QTE"));
        c.UniQueryaddcol->setParam(QStringLiteral("Type_col"), 2);
        QVERIFY(c.UniQueryaddcol->exec());
        c.UniQuerycol->setParam(QStringLiteral("ID_fournisseur"), carte_martin);
        QVERIFY(c.UniQuerycol->open());
        QCOMPARE(c.UniQuerycol->recordCount(), 1);
        QCOMPARE(c.UniQuerycol->fieldByName(QStringLiteral("Nom_col")).asString(), QStringLiteral("QTE"));
        // Checks that the query returns an Option1 column, though this test gives it no value.
        QVERIFY(c.UniQuerycol->fieldByName(QStringLiteral("Option1")).isValid());
    }

    // Without the shell's import the import button is hidden; with it, a
    // successful import refreshes the list.
    void import_fournisseurs()
    {
        banc_cadre b;
        if (!prepare(b, false))
            return;
        QVERIFY(!b.cadre->SpeedButton1->isVisible());
        QVERIFY(!b.cadre->SpeedButton2->isVisible());
        // Static, so that the function below can reach it without capturing anything; it is set
        // again at each run because the dossier is a local.
        static Dossier* d = nullptr;
        d = &b.dossier;
        // execute() returns an error text, so an empty one becomes true, which is how the frame
        // learns that the import succeeded.
        TCadrefournisseurs::importparametres = [](QWidget*) {
            return d->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) "
                                             "values ('9', 'IMPORTEE')"))
                .isEmpty();
        };
        // The frame was already on screen when the import was installed; showing it again is what
        // makes the button appear.
        b.cadre->hide();
        b.cadre->show();
        QVERIFY(b.cadre->SpeedButton1->isVisible());
        clique(b.cadre->SpeedButton1);
        // The hook belongs to the class and would outlast this case, pointing to a destroyed
        // dossier. It is removed before the last comparison, which may leave the function early.
        TCadrefournisseurs::importparametres = nullptr;
        // The third card arrived by plain SQL, so it is seen here because the frame read the table
        // again after the import.
        QCOMPARE(b.cadre->nombre_fiches_affichees(), 3);
    }

    // The picker: on show, a new card without its name or its identifier gets
    // a hint 300 ms later and the missing editor the focus; a complete one
    // none; without a card in edit the name filter has the focus.
    void picker_indications_data()
    {
        QTest::addColumn<bool>("nouvelle");
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("indication");
        QTest::addColumn<QString>("focus");
        QTest::newRow("sans fiche") << false << QString() << QString() << QString() << "Edit1";
        QTest::newRow("identifiant seul") << true << "38012986600012" << QString()
                                          << "Nouvelle fiche tiers\r\rEntrez sa raison sociale\r\rRenseignez les "
                                             "numéros de cptes"
                                          << "Raison_sociale";
        // When both are missing, a single hint is given, about the identifier, and the focus goes
        // there too.
        QTest::newRow("rien") << true << QString() << QString()
                              << "Nouvelle fiche tiers\r\rEntrez son indentification\r\rRenseignez les numéros de cptes"
                              << "Identification";
        QTest::newRow("nom seul") << true << QString() << "BUREAU PLUS"
                                  << "Nouvelle fiche tiers\r\rEntrez son indentification\r\rRenseignez les numéros de "
                                     "cptes"
                                  << "Identification";
        // An empty focus means that the row does not check it; the absence of a hint is still
        // checked.
        QTest::newRow("complète") << true << "38012986600012" << "BUREAU PLUS" << QString() << QString();
    }

    void picker_indications()
    {
        QFETCH(bool, nouvelle);
        QFETCH(QString, identification);
        QFETCH(QString, nom);
        QFETCH(QString, indication);
        QFETCH(QString, focus);
        banc_cadre b;
        if (!prepare(b, false))
            return;
        // Created after prepare() because the picker opens its card table in its constructor and
        // needs the dossier by then.
        TOKfournisseurs p;
        QCOMPARE(p.windowTitle(), QStringLiteral("Fiches paramêtrage Fournisseurs ou tiers"));
        QCOMPARE(p.Cadrefournisseurs1->objectName(), QStringLiteral("Cadrefournisseurs1"));
        QVERIFY(p.Cadrefournisseurs1->UniTablefournisseur->active());  // opened at creation
        // isVisibleTo is used because the picker is not on screen yet: isVisible would be false
        // whatever the button's own setting.
        QVERIFY(!p.ToolButtonparametres->isVisibleTo(&p));  // no settings dialog installed
        Table* t = p.Cadrefournisseurs1->UniTablefournisseur;
        if (nouvelle) {
            // The new card is prepared before the picker is shown, since the hint and the focus
            // are decided at that moment.
            QVERIFY(t->insert());
            if (!identification.isEmpty())
                t->fieldByName(QStringLiteral("Identification")).set(identification);
            if (!nom.isEmpty())
                t->fieldByName(QStringLiteral("Raison_sociale")).set(nom);
        }
        QStringList vus;
        QString focus_vu;
        bool tot = false;
        QElapsedTimer montre;  // started before the picker is shown
        montre.start();
        const int r = execute_modal(p, [&] {
            // Read before waiting for the hint, whose message box could take the focus.
            focus_vu = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // No hint before 300 ms (checked only when the machine answered
            // in time: a loaded machine may run this later than that).
            Repondeur rep;
            QTest::qWait(150);
            // A text counts as too early if it was seen with less than 250 ms on the clock, 50 ms
            // below the delay. If the machine was slow and more time has passed, tot stays false
            // and nothing is concluded.
            tot = !rep.textes.isEmpty() && montre.elapsed() < 250;
            // With the 150 ms before it this makes at least 750 ms, well past the 300 ms after
            // which the hint is due.
            QTest::qWait(600);
            vus = rep.textes;
            p.done(2);
        });
        QCOMPARE(r, 2);
        QVERIFY(!tot);
        QCOMPARE(vus, indication.isEmpty() ? QStringList() : QStringList{indication});
        // The card's editors are named "DB" followed by their column, such as "DBRaison_sociale",
        // while the filter Edit1 bears its plain name.
        if (!focus.isEmpty())
            QCOMPARE(focus_vu, focus == QLatin1String("Edit1") ? focus : QStringLiteral("DB") + focus);
    }

    // OK saves a card being edited first; a refused save is told and the
    // picker stays open; once saved it closes with 1 on that card. "Annule"
    // gives 2; F3 presses OK.
    void picker_ok_data() { deux_sortes_seules(); }

    void picker_ok()
    {
        QFETCH(bool, serveur);
        banc_cadre b;
        if (!prepare(b, serveur))
            return;
        TOKfournisseurs p;
        p.filtre_nom(QStringLiteral("bureau"));
        QCOMPARE(p.nombre_fiches(), 0);
        // The name filter left no card in the list. Starting a new card must empty it, and the two
        // checks below see Edit1 blank and both cards back.
        p.nouvelle_fiche(carte_martin);  // the identifier of another card
        Table* t = p.Cadrefournisseurs1->UniTablefournisseur;
        QCOMPARE(t->state(), DatasetState::Insert);
        QCOMPARE(p.Cadrefournisseurs1->Edit1->text(), QString());
        QCOMPARE(p.nombre_fiches(), 2);
        QStringList vus;
        bool reste_ouvert = false;
        const int r = execute_modal(p, [&] {
            Repondeur rep;
            // Lets the hint come and be answered before typing begins, so that it is the first
            // text recorded.
            QTest::qWait(500);  // the hint
            capture(&p, QStringLiteral("picker_fournisseurs"));
            tape(p.Cadrefournisseurs1->editeur(QStringLiteral("Raison_sociale")), QStringLiteral("bureau plus"));
            clique(p.cxok);
            QTest::qWait(100);
            // A result still at 0 together with a visible window shows that OK did not close the
            // picker after the refusal.
            reste_ouvert = p.isVisible() && p.result() == 0;
            tape(p.Cadrefournisseurs1->editeur(QStringLiteral("Identification")), QStringLiteral("38012986600012"));
            // Copied while the Repondeur still exists, since it is destroyed with this function.
            vus = rep.textes;
            // As the window system delivers it, so that the shortcut applies.
            p.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&p));
            // The key goes to the window, not to a widget, so that it takes the path on which Qt
            // looks for shortcuts.
            QTest::keyClick(p.windowHandle(), Qt::Key_F3);
        });
        QVERIFY(reste_ouvert);
        QCOMPARE(r, 1);
        QCOMPARE(vus.value(0), QStringLiteral("Nouvelle fiche tiers\r\rEntrez sa raison sociale\r\rRenseignez les "
                                              "numéros de cptes"));
        QCOMPARE(vus.value(1), QStringLiteral("Identification tiers déjà enregistrée"));
        // Exactly two texts, the hint and the refusal: a third would mean that the second save
        // also met an objection.
        QCOMPARE(vus.size(), 2);
        QCOMPARE(p.identification_choisie(), QStringLiteral("38012986600012"));
        QCOMPARE(b.cartes().size(), 3);

        // Enter in the list chooses the card under the cursor; Annule gives 2.
        p.filtre_nom(QStringLiteral("MARTIN"));
        // The same picker is run again after it has closed, so a former result or choice must not
        // remain. The filter leaves MARTIN alone, which makes row 0 the card expected.
        const int r2 = execute_modal(p, [&] {
            QTableView* g = p.Cadrefournisseurs1->grillefournisseur;
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(g->model()->index(0, 0)).center());
            QTest::keyClick(g, Qt::Key_Return);
        });
        QCOMPARE(r2, 1);
        QCOMPARE(p.identification_choisie(), carte_martin);
        const int r3 = execute_modal(p, [&] { clique(p.cxannule); });
        QCOMPARE(r3, 2);
    }

    // "Paramêtrages" opens the settings dialog the shell installs, then the
    // list shows what it changed; "Fermer" closes without a choice.
    void picker_parametrages_et_fermer()
    {
        banc_cadre b;
        if (!prepare(b, false))
            return;
        // Both are static so that the function installed below can use them without a capture;
        // they are set before each run because static variables keep their values.
        static Dossier* d = nullptr;
        static int appels = 0;
        d = &b.dossier;
        appels = 0;
        TOKfournisseurs::parametrages = [](QWidget*) {
            ++appels;
            d->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) "
                                      "values ('7', 'GAMMA')"));
        };
        // Built once the hook is in place, so that the settings button is there when the picker is
        // shown.
        TOKfournisseurs p;
        int vues = 0;
        const int r = execute_modal(p, [&] {
            QVERIFY(p.ToolButtonparametres->isVisible());
            clique(p.ToolButtonparametres);
            // Counted inside the run, right after the click: the list must already show GAMMA when
            // the settings dialog returns, without closing the picker.
            vues = p.nombre_fiches();
            clique(p.ToolButtonfermer);
        });
        TOKfournisseurs::parametrages = nullptr;
        QCOMPARE(appels, 1);
        QCOMPARE(vues, 3);
        // Fermer gives 0, which a caller can tell from a choice (1) and from Annule (2).
        QCOMPARE(r, 0);
    }

    // The picker behind an interface of its caller's, as the OCR windows
    // register it.
    void selecteur_generique()
    {
        // An interface declared inside the test, unknown to the picker's code:
        // cree_selecteur_okfournisseurs takes it as a template parameter and implements its five
        // operations, so a caller need not derive from a class of the picker's.
        struct interface_essai
        {
            virtual ~interface_essai() = default;
            virtual void filtre(const QString& texte) = 0;
            virtual bool vide() = 0;
            virtual void nouvelle_carte(const QString& identification) = 0;
            virtual int execute() = 0;
            virtual QString identification() = 0;
        };
        banc_cadre b;
        if (!prepare(b, false))
            return;
        std::unique_ptr<interface_essai> s(cree_selecteur_okfournisseurs<interface_essai>(nullptr));
        s->filtre(QStringLiteral("DUPONT"));
        QVERIFY(!s->vide());
        // The selector creates the picker and publishes it in the global OKfournisseurs, which the
        // test then uses to look behind the interface. Destroying the selector must set the global
        // back to null, as checked after the reset.
        QVERIFY(OKfournisseurs);
        QCOMPARE(s->identification(), carte_dupont);
        s->filtre(QStringLiteral("NOUVEAU FOURNISSEUR"));
        QVERIFY(s->vide());
        // The text that found no card becomes the new card's identifier, and identification()
        // returns it although nothing has been saved yet.
        s->nouvelle_carte(QStringLiteral("NOUVEAU FOURNISSEUR"));
        QCOMPARE(OKfournisseurs->Cadrefournisseurs1->UniTablefournisseur->state(), DatasetState::Insert);
        QCOMPARE(s->identification(), QStringLiteral("NOUVEAU FOURNISSEUR"));
        s.reset();
        QCOMPARE(OKfournisseurs, nullptr);

        // The OCR windows' page list gets this picker.
        QVERIFY(fenetre_ocr::cree_selecteur_fournisseurs);
        // This is a hook that may be empty, so it is checked before being called. What it returns
        // is owned by the caller, hence the unique_ptr.
        std::unique_ptr<fenetre_ocr::selecteur_fournisseurs> o(fenetre_ocr::cree_selecteur_fournisseurs(nullptr));
        QVERIFY(o);
        o->filtre(QStringLiteral("MARTIN"));
        QVERIFY(!o->vide());
        QCOMPARE(o->identification(), carte_martin);
        // The interface does not give access to the OK button, so the test runs the picker through
        // the global and presses it there; 1 is the result of a choice.
        const int r = execute_modal(*OKfournisseurs, [] { clique(OKfournisseurs->cxok); });
        QCOMPARE(r, 1);
    }
};

QTEST_MAIN(tst_cadre_fournisseurs)
#include "tst_cadre_fournisseurs.moc"
