// Chart-of-accounts services on real dossier files: the default chart of a
// new dossier (with the question answered by clicking), the repair of short
// accounts, and the checks of typed accounts and short codes.
#include "Udatamodule1.h"
#include "UOKmessage.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "memtable.h"
#include "modal.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Data rows in these tests copy the shape of this header: one separator character, nine characters
// of account, one separator, then the label. The header itself is not seeded as an account; a file
// holding nothing else seeds nothing.
const QByteArray entete = ";Compte;Libelle\r\n";

// A file that cannot be opened gives a null string, so a missing log reads like an empty one. The
// bytes are decoded as UTF-8, which the accented messages need.
QString lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Copies only the files directly inside the source folder; subfolders are not entered. QFile::copy
// does not overwrite, so a file already present in the target keeps its content.
void copie_dossier(const QString& source, const QString& cible)
{
    QDir().mkpath(cible);
    QDirIterator it(source, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), cible + QLatin1Char('/') + it.fileName());
    }
}

// A program folder whose file-dossier scripts carry the default chart the
// test writes.
struct Programme {
    // Declared first so that it is destroyed last: the folder must outlive the data module, whose
    // database file and logs live in it.
    QTemporaryDir tmp;
    QString prog;
    QString lieu;
    QString plan;
    std::unique_ptr<TDataModule1> dm;

    // The order matters: the real scripts are copied first, then the test's chart replaces the
    // copied one, and the log names are set before the data module is created. The dossier itself
    // is created later, by ouvre().
    explicit Programme(const QByteArray& contenu_plan)
    {
        prog = tmp.path() + QStringLiteral("/programme");
        lieu = tmp.path() + QStringLiteral("/dossiers");
        QDir().mkpath(lieu);
        copie_dossier(QStringLiteral(TALVANE_SOURCE_DIR "/SQL_sqlite"), prog + QStringLiteral("/SQL_sqlite"));
        copie_dossier(QStringLiteral(TALVANE_SOURCE_DIR "/sql"), prog + QStringLiteral("/sql"));
        plan = prog + QStringLiteral("/SQL_sqlite/plan comptable.csv");
        ecrit_plan(contenu_plan);
        // These are program-wide names, pointed at this test's own folder so that erreurs() reads
        // only what this test logged.
        nom_log_histo = tmp.path() + QStringLiteral("/histo");
        nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
        dm = std::make_unique<TDataModule1>(prog);
    }
    // The dossier connection is closed while the data module still exists, then the module goes,
    // and only afterwards does the temporary folder remove the files.
    ~Programme()
    {
        dm->dossier_base_disconnect();
        dm.reset();
    }
    // Replaces the whole chart file. It can be called again between two openings to change what
    // the next ouvre() finds. A failing QVERIFY here leaves only this helper; the calling test is
    // marked failed but runs on.
    void ecrit_plan(const QByteArray& contenu) const
    {
        QFile f(plan);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
    }
    // Always the same dossier name and place, so the first call creates the dossier and a call
    // after dossier_base_disconnect() reopens it with the accounts it held.
    bool ouvre() { return dm->dossier_base_connect(QStringLiteral("Dupont"), lieu, 0, {}, {}); }
    QString erreurs() const { return lit(nom_log_erreurs + QStringLiteral(".log")); }

    // The chart as "account|label" lines, in account order.
    QStringList comptes() const
    {
        // The false argument stops Qt from opening a closed connection by itself, so this works
        // only between ouvre() and the disconnection.
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
        QStringList r;
        // A failed query comes back as a single line holding the SQL error, so the comparison in
        // the test fails and shows the cause instead of an empty chart.
        if (!q.exec(QStringLiteral("select Compte, Libelle from Plan_comptable2014 order by Compte")))
            return {QStringLiteral("erreur : ") + q.lastError().text()};
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return r;
    }
    // An omitted short code is stored as SQL NULL, which differs from the empty text that
    // remplit_plan gives to 5120000000. Accounts are inserted exactly as given, with no padding,
    // so tests can plant short or overlong ones.
    void ajoute(const QString& compte, const QVariant& libelle, const QVariant& accelerateur = QVariant())
    {
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
        q.prepare(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle, Accelerateur) values (?, ?, ?)"));
        q.addBindValue(compte);
        q.addBindValue(libelle);
        q.addBindValue(accelerateur);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
};

// The dossier of the account checks: an empty default chart, then these
// accounts.
void remplit_plan(Programme& p)
{
    p.ajoute(QStringLiteral("6071000000"), QStringLiteral("Achats de marchandises"), QStringLiteral("ACH"));
    p.ajoute(QStringLiteral("CDUPONT000"), QStringLiteral("Dupont SARL"), QStringLiteral("DUP"));
    // Exactly ten characters and no short code: it is the target of the typed customer codes that
    // are longer than an account.
    p.ajoute(QStringLiteral("CMARTINSAR"), QStringLiteral("Martin"));
    // The label is only blanks, so the lookups must show the account number in its place.
    p.ajoute(QStringLiteral("4010000000"), QStringLiteral("  "), QStringLiteral("FRN"));
    // An empty but non-null short code, there to prove that an empty entry never leads to this
    // account.
    p.ajoute(QStringLiteral("5120000000"), QStringLiteral("Banque"), QStringLiteral(""));
}

} // namespace

class TstPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Background mode is the
    // default here: the chart loads without a question and messages collect in liste_erreurs.
    // Tests that need a real window switch it off themselves.
    void init()
    {
        reinit_globales();
        mode_tache_de_fond = true;
    }

    void new_dossier_takes_the_default_chart_data()
    {
        QTest::addColumn<QByteArray>("fichier");
        QTest::addColumn<QStringList>("attendu");
        // Each nine-digit account gains a final zero: 601000000 becomes 6010000000. The expected
        // list is in account order, as comptes() sorts it, not in file order.
        QTest::newRow("deux comptes") << entete + ";601000000;Achats\r\n;512000000;Banque\r\n"
                                      << QStringList{"5120000000|Banque", "6010000000|Achats"};
        // When an account is repeated, the first label wins and the second row raises no error.
        QTest::newRow("compte répété") << entete + ";601000000;Achats\r\n;601000000;Autre libellé\r\n"
                                       << QStringList{"6010000000|Achats"};
        QTest::newRow("fins de ligne LF, sans la dernière") << QByteArray(";Compte;Libelle\n;411000000;Clients\n;401000000;Fournisseurs")
                                                           << QStringList{"4010000000|Fournisseurs", "4110000000|Clients"};
        QTest::newRow("ligne vide") << entete + "\r\n;445660000;TVA déductible\r\n"
                                    << QStringList{"4456600000|TVA déductible"};
        // A label of 60 characters is cut to the first 50.
        QTest::newRow("libellé trop long") << entete + ";606000000;" + QByteArray(60, 'L') + "\r\n"
                                           << QStringList{"6060000000|" + QString(50, QLatin1Char('L'))};
        // Fields are read by position, not by separator: X at position 0 and Y at position 10 are
        // skipped, positions 1 to 9 give 607000000, and the label starts at position 11.
        QTest::newRow("premier et onzième caractères non lus") << entete + "X607000000YAchats\r\n"
                                                               << QStringList{"6070000000|Achats"};
    }
    void new_dossier_takes_the_default_chart()
    {
        QFETCH(QByteArray, fichier);
        QFETCH(QStringList, attendu);
        Programme p(fichier);
        QVERIFY(p.ouvre());
        QCOMPARE(p.comptes(), attendu);
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        // Seeding must not leave the chart table open behind it.
        QVERIFY(!p.dm->UniTable_plan->active());
    }

    void supplied_chart_is_seeded_whole()
    {
        Programme p{QByteArray()};
        // The constructor has already written an empty chart here, and QFile::copy refuses an
        // existing target, so the file has to go first.
        QFile::remove(p.plan);
        QVERIFY(QFile::copy(QStringLiteral(TALVANE_SOURCE_DIR "/SQL_sqlite/plan comptable.csv"), p.plan));
        QVERIFY(p.ouvre());
        const QStringList comptes = p.comptes();
        // One account for each non-empty line, less the header. A duplicate or refused line in the
        // supplied chart would make the counts differ.
        QCOMPARE(comptes.size(), lit(p.plan).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 1);
        QVERIFY(comptes.contains(QStringLiteral("1010000000|Capital")));
        // The bar at index 10 proves that the account before it has exactly ten characters.
        for (const QString& c : comptes)
            QCOMPARE(c.indexOf(QLatin1Char('|')), 10);
    }

    void question_answered_by_clicking_data()
    {
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<QStringList>("attendu");
        QTest::newRow("Oui") << QStringLiteral("Oui") << QStringList{"5120000000|Banque", "6010000000|Achats"};
        // Refusing the default chart does not leave it empty: one capital account is created, so
        // the chart then holds an account.
        QTest::newRow("Non") << QStringLiteral("Non") << QStringList{"1010000000|Capital"};
    }
    void question_answered_by_clicking()
    {
        QFETCH(QString, bouton);
        QFETCH(QStringList, attendu);
        mode_tache_de_fond = false;
        Programme p(entete + ";601000000;Achats\r\n;512000000;Banque\r\n");
        QString question;
        // The answer has to be prepared before ouvre(), which does not return until the question
        // is closed. The callback reads the text while the box is still up, because the label is
        // emptied afterwards.
        auto reponse = answer_modal(bouton, 0, [&](QWidget* w) {
            if (auto* o = qobject_cast<TOKoption*>(w))
                question = o->libelle->text();
        });
        QVERIFY(p.ouvre());
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QCOMPARE(question, QStringLiteral("INITIALISATION DOSSIER\n\nVoulez vous charger un plan cptable gal par défaut"));
        QCOMPARE(p.comptes(), attendu);
        // The shared box keeps no trace of the question.
        QVERIFY(OKoption->libelle->text().isEmpty());
    }

    void chart_with_accounts_is_left_alone()
    {
        Programme p(entete + ";601000000;Achats\r\n");
        QVERIFY(p.ouvre());
        p.ajoute(QStringLiteral("7060000000"), QStringLiteral("Prestations"));
        p.dm->dossier_base_disconnect();
        // The file now offers an account the dossier lacks, 445660000. Its absence from the final
        // list shows that a chart with accounts is neither reloaded nor merged.
        p.ecrit_plan(entete + ";601000000;Achats\r\n;445660000;TVA\r\n");

        mode_tache_de_fond = false;
        auto reponse = answer_modal(QStringLiteral("Oui"), 0, {}, 300);
        QVERIFY(p.ouvre());
        QVERIFY2(!reponse->pressed, "no question is asked for a chart that holds accounts");
        QCOMPARE(p.comptes(), QStringList({"6010000000|Achats", "7060000000|Prestations"}));
    }

    void missing_chart_file_does_nothing()
    {
        Programme p{QByteArray()};
        QVERIFY(QFile::remove(p.plan));
        // The question is allowed to appear, so the unpressed answer below proves that a missing
        // file is passed over before anyone is asked.
        mode_tache_de_fond = false;
        auto reponse = answer_modal(QStringLiteral("Oui"), 0, {}, 300);
        QVERIFY(p.ouvre());
        QVERIFY(!reponse->pressed);
        QVERIFY(p.comptes().isEmpty());
    }

    void header_only_file_completes_nine_character_accounts()
    {
        Programme p(entete);
        QVERIFY(p.ouvre());
        QVERIFY(p.comptes().isEmpty());  // no account in the file, nothing seeded
        // Only nine-character accounts are completed, at the next opening: 401000000 becomes
        // 4010000000, while CDUPONT with seven characters and 41100000012 with eleven stay as they
        // are.
        p.ajoute(QStringLiteral("401000000"), QStringLiteral("Fournisseurs"));
        p.ajoute(QStringLiteral("512000000"), QStringLiteral("Banque ancienne"));
        p.ajoute(QStringLiteral("5120000000"), QStringLiteral("Banque"));
        p.ajoute(QStringLiteral("6071000000"), QStringLiteral("Achats"));
        p.ajoute(QStringLiteral("CDUPONT"), QStringLiteral("Dupont"));
        p.ajoute(QStringLiteral("41100000012"), QStringLiteral("Client long"));
        p.dm->dossier_base_disconnect();

        QVERIFY(p.ouvre());
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        // 512000000 keeps its form: its 10-character account is taken.
        QCOMPARE(p.comptes(), QStringList({"4010000000|Fournisseurs", "41100000012|Client long",
                                           "512000000|Banque ancienne", "5120000000|Banque", "6071000000|Achats",
                                           "CDUPONT|Dupont"}));
    }

    void failed_seeding_leaves_the_chart_empty_and_is_reported()
    {
        Programme p(entete);
        // The header-only file creates the dossier with an empty chart, so the trigger can be
        // added before the reopening tries to seed it.
        QVERIFY(p.ouvre());
        {
            // The block destroys the query before the disconnection, since a live query would
            // still be using the connection.
            QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
            QVERIFY2(q.exec(QStringLiteral(
                         "create trigger refus before insert on Plan_comptable2014 when new.Compte = '5120000000' "
                         "begin select raise(abort, 'compte refusé'); end")),
                     qPrintable(q.lastError().text()));
        }
        p.dm->dossier_base_disconnect();
        // The trigger refuses the second of three accounts. The first, 6010000000, would already
        // have been inserted, so the empty chart checked below shows that seeding is all or
        // nothing.
        p.ecrit_plan(entete + ";601000000;Achats\r\n;512000000;Banque\r\n;706000000;Ventes\r\n");

        QVERIFY(p.ouvre());  // the dossier opens, with an empty chart
        QVERIFY(p.comptes().isEmpty());
        // The user gets the short message only; the database's own reason goes to the error log.
        QCOMPARE(liste_erreurs, QStringLiteral("Chargement du plan comptable par défaut impossible.\r\n"));
        QVERIFY2(p.erreurs().contains(QStringLiteral("Chargement du plan comptable par défaut impossible : ")),
                 qPrintable(p.erreurs()));
        QVERIFY(p.erreurs().contains(QStringLiteral("compte refusé")));
    }

    void controle_compte_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("affiche");
        // Blanks are trimmed and the entry is filled with zeros to ten characters, 6071 giving
        // 6071000000. An entry found as an account shows the account, a carriage return and the
        // label.
        QTest::newRow("compte entouré de blancs") << "  6071 " << "6071000000" << "6071000000\rAchats de marchandises";
        QTest::newRow("compte entier") << "6071000000" << "6071000000" << "6071000000\rAchats de marchandises";
        QTest::newRow("étoile finale") << "6071*" << "6071000000" << "6071000000\rAchats de marchandises";
        QTest::newRow("barre finale") << "6071/" << "6071000000" << "6071000000\rAchats de marchandises";
        QTest::newRow("libellé vide") << "401" << "4010000000" << "4010000000\r4010000000";
        // The entry is put in capitals and cut to ten characters: cmartinsarl1 becomes CMARTINSAR.
        // The silent check refuses the same entry.
        QTest::newRow("client de 12 caractères") << "cmartinsarl1" << "CMARTINSAR" << "CMARTINSAR\rMartin";
        QTest::newRow("client") << "CDUPONT" << "CDUPONT000" << "CDUPONT000\rDupont SARL";
        // An entry found by its short code, in either case, shows the label alone, without the
        // account in front.
        QTest::newRow("accélérateur") << "dup" << "CDUPONT000" << "Dupont SARL";
        QTest::newRow("accélérateur d'un compte général") << " ACH " << "6071000000" << "Achats de marchandises";
        QTest::newRow("accélérateur sans libellé") << "FRN" << "4010000000" << "4010000000";
        // A blank entry is accepted: it returns an empty account, with no message and no
        // exception.
        QTest::newRow("vide") << "   " << "" << "";
    }
    void controle_compte()
    {
        QFETCH(QString, saisi);
        QFETCH(QString, compte);
        QFETCH(QString, affiche);
        Programme p(entete);
        QVERIFY(p.ouvre());
        remplit_plan(p);
        QCOMPARE(p.dm->controle_compte(saisi), compte);
        QCOMPARE(liste_erreurs, affiche.isEmpty() ? QString() : affiche + QStringLiteral("\r\n"));
    }

    void controle_compte_refuses_unknown_accounts_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::newRow("code inconnu") << "XYZ";
        QTest::newRow("compte absent") << "999";
        QTest::newRow("client absent") << "CINCONNU";
        QTest::newRow("étoile seule") << "*";
        // The entry 5 is no prefix search: filled with zeros it is 5000000000, which does not
        // exist, although 5120000000 begins with 5.
        QTest::newRow("accélérateur vide d'un compte") << "5";
    }
    void controle_compte_refuses_unknown_accounts()
    {
        QFETCH(QString, saisi);
        Programme p(entete);
        QVERIFY(p.ouvre());
        remplit_plan(p);
        try {
            p.dm->controle_compte(saisi);
            // Reached only when controle_compte returns normally. The exact text, with its
            // surrounding blanks, is compared in the handler.
            QFAIL("no error raised");
        } catch (const TDataModule1::erreur_compte& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral(" Compte inexistant "));
        }
        QVERIFY(liste_erreurs.isEmpty());
    }

    void controle_compte_flashes_the_label_for_a_moment()
    {
        mode_tache_de_fond = false;
        Programme p(entete);
        QVERIFY(p.ouvre());
        remplit_plan(p);
        QString texte;
        bool alerte = true;
        int delai = 0;
        // controle_compte blocks until its message closes, so the window is inspected from a timer
        // that fires meanwhile, at 200 ms, well before the 1200 ms closing delay. If no message is
        // visible, texte stays empty and the comparison below fails.
        QTimer::singleShot(200, [&] {
            if (OKmessage && OKmessage->isVisible()) {
                texte = OKmessage->message();
                alerte = OKmessage->alerte;
                delai = OKmessage->temps_fermeture;
            }
        });
        QElapsedTimer t;
        t.start();
        QCOMPARE(p.dm->controle_compte(QStringLiteral("6071")), QStringLiteral("6071000000"));
        // The bound is below the 1200 ms delay to leave some margin for timer precision.
        QVERIFY(t.elapsed() >= 1000);  // it closed by itself, nobody pressed OK
        QCOMPARE(texte, QStringLiteral("6071000000\rAchats de marchandises"));
        QVERIFY(!alerte);
        QCOMPARE(delai, 1200);
    }

    void controle_compte_silent_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QString>("compte");
        QTest::newRow("compte") << " 6071 " << "6071000000";
        QTest::newRow("étoile finale") << "401*" << "4010000000";
        QTest::newRow("compte absent") << "999" << "";
        // Unlike controle_compte, this check does not cut a long customer code to ten characters.
        // Extra characters pass only when they are zeros, as in the next row.
        QTest::newRow("client de 12 caractères") << "CMARTINSARL1" << "";
        QTest::newRow("client suivi de zéros") << "CMARTINSAR00" << "CMARTINSAR";
        QTest::newRow("accélérateur") << "dup" << "CDUPONT000";
        QTest::newRow("code inconnu") << "XYZ" << "";
        QTest::newRow("vide") << "" << "";
    }
    void controle_compte_silent()
    {
        QFETCH(QString, saisi);
        QFETCH(QString, compte);
        Programme p(entete);
        QVERIFY(p.ouvre());
        remplit_plan(p);
        QCOMPARE(p.dm->controle_compte_silent(saisi), compte);
        // Unknown entries give an empty string here instead of an exception, and neither success
        // nor failure leaves a message.
        QVERIFY(liste_erreurs.isEmpty());
    }

    void account_lookups()
    {
        Programme p(entete);
        QVERIFY(p.ouvre());
        remplit_plan(p);
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.existecpte(QStringLiteral(" 6071 ")));
        QVERIFY(dm.existecpte(QStringLiteral("CDUPONT")));
        QVERIFY(!dm.existecpte(QStringLiteral("7")));
        QVERIFY(!dm.existecpte(QStringLiteral("   ")));
        QVERIFY(!dm.existecpte(QString()));

        QCOMPARE(dm.charge_compte(QStringLiteral("6071")), QStringLiteral("Achats de marchandises"));
        // The blank label is replaced by the account number, whereas an account that does not
        // exist gives an empty string.
        QCOMPARE(dm.charge_compte(QStringLiteral("401")), QStringLiteral("4010000000"));
        QCOMPARE(dm.charge_compte(QStringLiteral("7")), QString());

        // Each short code leads to its own account.
        QCOMPARE(dm.charge_accelerateur(QStringLiteral("DUP")), QStringLiteral("CDUPONT000 Dupont SARL"));
        QCOMPARE(dm.charge_accelerateur(QStringLiteral("ACH")), QStringLiteral("6071000000 Achats de marchandises"));
        QCOMPARE(dm.charge_accelerateur(QStringLiteral("FRN")), QStringLiteral("4010000000 4010000000"));
        // The code is cut to ACHXXX, which matches nothing. In the next line the cut leaves ACH
        // and three blanks, and ACH is found once they are trimmed.
        QCOMPARE(dm.charge_accelerateur(QStringLiteral("ACHXXXXX")), QString());  // first 6 characters
        QCOMPARE(dm.charge_accelerateur(QStringLiteral("ACH   X")), QStringLiteral("6071000000 Achats de marchandises"));
        // An empty code names no account, not the accounts without a code.
        QCOMPARE(dm.charge_accelerateur(QString()), QString());
        QCOMPARE(dm.charge_accelerateur(QStringLiteral("   ")), QString());
        // A quote in a code is a value like any other.
        QCOMPARE(dm.charge_accelerateur(QStringLiteral("'or'1")), QString());
    }
};

QTEST_MAIN(TstPlan)
#include "tst_plan.moc"
