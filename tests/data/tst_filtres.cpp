// Word corrections and document models of the common folder, and the other
// in-memory tables of the data module.
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "memtable.h"
#include "sqlscript.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks how TDataModule1 loads, merges and saves the word corrections and the document models,
// plus its other memory tables. A test builds a module on its own temporary folder, writes the
// user or system file as raw bytes, calls charge_filtres or charge_config, then compares the
// memory table, and often the file read back, with the expected rows. The module must exist before
// the files are written, because their paths come from its chemin_commun. Passing true merges the
// system list and saves the user file; passing false only loads.
struct Correction {
    QString mot;
    QString correction;
    bool debut = false;
    bool operator==(const Correction& o) const
    {
        return mot == o.mot && correction == o.correction && debut == o.debut;
    }
};

// QCOMPARE finds this overload by argument-dependent lookup and prints the differing rows with it,
// for example {TOTAl|TOTAL|T}. The text is duplicated with qstrdup because the UTF-8 temporary
// dies at the end of the statement.
char* toString(const Correction& c)
{
    return qstrdup(QStringLiteral("{%1|%2|%3}").arg(c.mot, c.correction, c.debut ? "T" : "F").toUtf8().constData());
}

// Reads the raw bytes, with no line-ending translation, so that two states of a file can be
// compared exactly. A file that cannot be opened gives an empty array, just like an empty file,
// which is why absence is tested with QFile::exists.
QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file. It is closed when f goes out of scope, so the bytes are on disk before
// the module reads them. A failed open is recorded as a test failure but returns from this helper
// only.
void ecrit(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

// A corrections file in the ".dat" layout.
QByteArray fichier_filtres(const QList<Correction>& lignes)
{
    QByteArray t = "Mot_a_corriger,Correction,Debut_ligne\r\n";
    for (const Correction& c : lignes) {
        // Quotes inside a word are doubled, so u"npaye is written as "u""npaye". The inner QString
        // copy is needed because replace works in place and s is const.
        auto cite = [](const QString& s) { return "\"" + QString(s).replace("\"", "\"\"").toUtf8() + "\""; };
        // The two texts are quoted, while the flag is written bare as True or False. Each row ends
        // with CR LF like the header.
        t += cite(c.mot) + "," + cite(c.correction) + "," + (c.debut ? "True" : "False") + "\r\n";
    }
    return t;
}

// Walks the table from first to eof in its own order, so comparing two results also compares the
// order of the rows. The cursor is left at the end, and a test that needs a given row must
// position it again.
QList<Correction> contenu(Dataset& t)
{
    QList<Correction> out;
    for (t.first(); !t.eof(); t.next())
        out << Correction{t.fieldByName(QStringLiteral("Mot_a_corriger")).asString(),
                          t.fieldByName(QStringLiteral("Correction")).asString(),
                          t.fieldByName(QStringLiteral("Debut_ligne")).asBoolean()};
    return out;
}

// The corrections saved in a file, read back through a table of the same columns.
QList<Correction> contenu_fichier(TDataModule1& dm, const QString& fichier)
{
    // A separate table is used so that reading the file back leaves the module's own rows and
    // cursor alone.
    MemTable t(dm.dxMemfiltres->colonnes());
    // QVERIFY cannot be used here, since it expands to a bare return and this function returns a
    // list. An unreadable file therefore stops the whole test program with the table's error.
    if (!t.chargeDat(fichier))
        qFatal("%s", qPrintable(t.lastError()));
    return contenu(t);
}

// The sixteen rows a list without any row starts from, in the order in which they are saved. None
// of them has the line-start flag. Tests compare against this order, so a change in the module's
// defaults must be repeated here at the same place.
const QList<Correction>& corrections_par_defaut()
{
    static const QList<Correction> l{
        {"orr)mJssIon", "omission"}, {"bancawe", "bancaire"}, {"eT|se", "emise"},     {"ermse", "emise"},
        {"heqLe", "heque"},          {"Fras", "Frais"},       {"fras", "frais"},      {" Frals", "Frais"},
        {" Frais", "Frais"},         {"u\"npaye", "impayé"},  {"wnpaye", "impayé"},   {"unpaye", "impayé"},
        {"Wrement", "Virement"},     {"wrement", "virement"}, {"Paemnent", "Paiement"}, {"Pamnent", "Paiement"},
    };
    return l;
}

// Counts the rows with exactly this word, case and blanks included; each comparison adds 0 or 1.
int compte(const QList<Correction>& l, const QString& mot)
{
    int n = 0;
    for (const Correction& c : l)
        n += c.mot == mot;
    return n;
}

// Reads the field of the current row, so the caller has to position the table first.
QString valeur(Dataset& t, const QString& champ)
{
    return t.fieldByName(champ).asString();
}

} // namespace

class TstFiltres : public QObject
{
    Q_OBJECT

    QString filtres(const TDataModule1& dm) const { return dm.chemin_commun + QStringLiteral("ocrfiltrex.dat"); }
    // The system lists have the same names as the user lists without the final x. The paths are
    // built from chemin_commun at each call and so follow a change of that member.
    QString filtres_systeme(const TDataModule1& dm) const { return dm.chemin_commun + QStringLiteral("ocrfiltre.dat"); }
    QString config(const TDataModule1& dm) const { return dm.chemin_commun + QStringLiteral("talvaneconfigx.dat"); }
    QString config_systeme(const TDataModule1& dm) const { return dm.chemin_commun + QStringLiteral("talvaneconfig.dat"); }

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of a data-driven one, so
    // that global state does not carry over from one to the next.
    void init() { reinit_globales(); }

    void first_opening_writes_defaults_system_rows_and_solde_rows()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // Three cases in one file: "Factijre" is new, "fras" is already a default with the
        // correction "frais", so "autre" must be dropped, and "TOTAl" carries the line-start flag,
        // which must survive the merge.
        ecrit(filtres_systeme(dm), fichier_filtres({{"Factijre", "Facture"}, {"fras", "autre"}, {"TOTAl", "TOTAL", true}}));
        dm.charge_filtres(true);

        // The order is part of the check: 16 defaults, then the 2 system rows that were new, then
        // the 4 solde rows, 22 in all.
        QList<Correction> attendu = corrections_par_defaut();
        attendu << Correction{"Factijre", "Facture", false} << Correction{"TOTAl", "TOTAL", true}
                << Correction{"OLDE ", "SOLDE ", true} << Correction{"olde ", "solde ", true}
                << Correction{"au sode", "au solde", true} << Correction{"Sode ", "Solde ", true};
        QCOMPARE(contenu_fichier(dm, filtres(dm)), attendu);
        QCOMPARE(contenu(*dm.dxMemfiltres), attendu);
        // The system table is only needed during the merge and must be closed once it is done.
        QVERIFY(!dm.dxMemfiltres_system->active());

        // The next opening finds everything in place and changes nothing.
        const QByteArray avant = lit(filtres(dm));
        dm.charge_filtres(true);
        dm.charge_filtres(false);
        // Comparing bytes catches what a look at the words could miss: a row added twice, a
        // changed order or another way of quoting.
        QCOMPARE(lit(filtres(dm)), avant);
        QCOMPARE(contenu(*dm.dxMemfiltres), attendu);
    }

    // With false, an empty list is filled with the defaults in memory only: the system row
    // "Factijre" is not added and no user file is created.
    void defaults_stay_in_memory_without_merge()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        ecrit(filtres_systeme(dm), fichier_filtres({{"Factijre", "Facture"}}));
        dm.charge_filtres(false);
        QCOMPARE(contenu(*dm.dxMemfiltres), corrections_par_defaut());
        QVERIFY(!QFile::exists(filtres(dm)));
        // A user file that has rows gets no defaults.
        ecrit(filtres(dm), fichier_filtres({{"seul", "unique"}}));
        // One row in the user file is enough to keep the defaults out, so the 16 rows of the
        // previous load must be gone from memory.
        dm.charge_filtres(false);
        QCOMPARE(contenu(*dm.dxMemfiltres), (QList<Correction>{{"seul", "unique"}}));
    }

    void system_rows_are_compared_exactly_data()
    {
        QTest::addColumn<QString>("mot");
        QTest::addColumn<bool>("ajoute");
        QTest::newRow("same") << QStringLiteral("Fras") << false;
        QTest::newRow("other case") << QStringLiteral("FRAS") << true;
        QTest::newRow("trailing blank") << QStringLiteral("Fras ") << true;
        // The defaults hold " Frais" with a leading blank. "Frais" alone occurs there only as a
        // correction, not as a word to correct, so it counts as new.
        QTest::newRow("no leading blank") << QStringLiteral("Frais") << true;
        QTest::newRow("leading blank") << QStringLiteral(" Frais") << false;
    }

    void system_rows_are_compared_exactly()
    {
        QFETCH(QString, mot);
        QFETCH(bool, ajoute);
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        ecrit(filtres(dm), fichier_filtres(corrections_par_defaut()));
        ecrit(filtres_systeme(dm), fichier_filtres({{mot, "système"}}));
        dm.charge_filtres(true);
        const auto l = contenu_fichier(dm, filtres(dm));
        // The word must be there once whether it was added or not. For "Fras" the single row is
        // the default one with "Frais"; for "FRAS" it is the system row with "système". The next
        // check tells the two cases apart.
        QCOMPARE(compte(l, mot), 1);
        QCOMPARE(l.contains(Correction{mot, "système", false}), ajoute);
    }

    void solde_entries_are_fixed_with_case_counting()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // No system file is written here, so what changes comes from the solde step alone. The
        // list already has rows and therefore gets no defaults either.
        ecrit(filtres(dm), fichier_filtres({{"Olde ", "Solde "}, {" sode", "x"}, {"autre", "y"}, {"sode", "z"},
                                            {"au sode", "au solde!", false}}));
        dm.charge_filtres(true);
        const auto l = contenu_fichier(dm, filtres(dm));
        // Of the five rows, " sode" and "sode" are removed. "au sode" keeps its own correction and
        // flag, so the standard row for it is not added. "Olde " differs in case from both "OLDE "
        // and "olde ", which are added along with "Sode ": 5 - 2 + 3 = 6 rows.
        QCOMPARE(l, (QList<Correction>{{"Olde ", "Solde "},
                                       {"autre", "y"},
                                       {"au sode", "au solde!", false},
                                       {"OLDE ", "SOLDE ", true},
                                       {"olde ", "solde ", true},
                                       {"Sode ", "Solde ", true}}));
    }

    void a_damaged_user_file_is_reported_and_kept()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // The old binary layout of the memory dataset is no text of ours.
        const QByteArray abime("\x03\x00\x00\x00Mot_a_corriger\x00\x01\x64\xE9\xFF", 24);
        // The array was built with an explicit length because it contains zero bytes, at which a
        // plain C string would end.
        ecrit(filtres(dm), abime);
        ecrit(filtres_systeme(dm), fichier_filtres({{"Factijre", "Facture"}}));
        // Caught by hand instead of with QVERIFY_THROWS_EXCEPTION because the message is inspected
        // too: it has to contain the path of the file, so that the user knows which one to remove.
        try {
            dm.charge_filtres(true);
            QFAIL("a damaged corrections file must be reported");
        } catch (const erreur_donnees& e) {
            QVERIFY2(e.message().contains(filtres(dm)), qPrintable(e.message()));
        }
        QCOMPARE(lit(filtres(dm)), abime);
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.charge_filtres(false));
        // The settings dialog saving after the failed load does not replace it either.
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.sauve_filtres());
        // The save is refused because the last load failed. Otherwise the few rows in memory would
        // replace a file that might still be recovered.
        QCOMPARE(lit(filtres(dm)), abime);
        // Once the user removes it, the list starts again from the defaults.
        QVERIFY(QFile::remove(filtres(dm)));
        dm.charge_filtres(true);
        // Only the first 16 rows are compared, since the merged system row and the solde rows
        // follow the defaults.
        QCOMPARE(contenu_fichier(dm, filtres(dm)).mid(0, 16), corrections_par_defaut());
    }

    void a_damaged_system_file_is_reported_and_the_user_file_kept()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        const QByteArray utilisateur = fichier_filtres({{"mien", "à moi"}});
        ecrit(filtres(dm), utilisateur);
        // The quote opened before "ouvert" is never closed, which makes the text invalid although
        // its header is correct.
        ecrit(filtres_systeme(dm), "Mot_a_corriger,Correction,Debut_ligne\r\n\"ouvert,x,True\r\n");
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.charge_filtres(true));
        QCOMPARE(lit(filtres(dm)), utilisateur);
        // The user list was read before the system file failed and stays in memory as it was. The
        // file has not received the solde rows either, so the error comes before any save.
        QCOMPARE(contenu(*dm.dxMemfiltres), (QList<Correction>{{"mien", "à moi"}}));
    }

    // The tables are empty before the first load, and saving them then would wipe the user's list.
    // Both saves must raise: the corrections file keeps its row and no models file is created.
    void a_list_never_loaded_is_not_saved()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        ecrit(filtres(dm), fichier_filtres({{"mien", "à moi"}}));
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.sauve_filtres());
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.sauve_config());
        QCOMPARE(contenu_fichier(dm, filtres(dm)), (QList<Correction>{{"mien", "à moi"}}));
        QVERIFY(!QFile::exists(config(dm)));
    }

    void a_failing_save_is_raised()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // This folder does not exist, so the user files can be neither found nor created there.
        // Both loads with merge have to pass that on as an exception and not end quietly.
        dm.chemin_commun = tmp.path() + QStringLiteral("/absent/");
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.charge_filtres(true));
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, dm.charge_config(true));
    }

    void correction_rows_follow_their_rules()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        dm.charge_filtres(false);
        for (MemTable* t : {dm.dxMemfiltres, dm.dxMemfiltres_system}) {
            // Loading the corrections does not have to leave the system table open, so it is
            // opened here when needed.
            if (!t->active())
                QVERIFY(t->open());
            // The starting count differs between the two tables, as the user list already holds
            // the defaults, so the final check is relative to it.
            const int avant = t->recordCount();
            QVERIFY(t->append());
            // A new row starts with the flag set to false and not NULL; reading it as a bool alone
            // would not show the difference, hence the isNull check that follows.
            QCOMPARE(t->fieldByName(QStringLiteral("Debut_ligne")).value().toBool(), false);
            QVERIFY(!t->fieldByName(QStringLiteral("Debut_ligne")).isNull());
            t->fieldByName(QStringLiteral("Correction")).set(QStringLiteral("sans mot"));
            QVERIFY(!t->post());
            QCOMPARE(t->lastError(), QStringLiteral("Mot à corriger obligatoire!"));
            // A refused post leaves the row being inserted, with what was typed. The missing word
            // can then be filled in and the same row posted, which adds one row and not two.
            QCOMPARE(t->state(), DatasetState::Insert);
            t->fieldByName(QStringLiteral("Mot_a_corriger")).set(QStringLiteral("Tota1"));
            QVERIFY2(t->post(), qPrintable(t->lastError()));
            QCOMPARE(t->recordCount(), avant + 1);
        }
        QCOMPARE(dm.dxMemfiltres->libelle(QStringLiteral("Mot_a_corriger")),
                 QStringLiteral("Chaine de caractères à corriger"));
    }

    void model_rows_follow_their_rules()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // The empty Contraste between the commas is the point of this row: loading must leave it
        // empty, and only starting an edit fills it in.
        ecrit(config(dm), "Identifiant,Libelle,Contraste,Option2\r\n12345678900012,Ancien,,\r\n");
        dm.charge_config(false);
        MemTable* t = dm.dxMemconfig;

        // A model loaded without contrast gets "0.4" as soon as it is edited.
        QVERIFY(t->locate(QStringLiteral("Identifiant"), QStringLiteral("12345678900012")));
        QVERIFY(valeur(*t, QStringLiteral("Contraste")).isEmpty());
        QVERIFY(t->edit());
        QCOMPARE(valeur(*t, QStringLiteral("Contraste")), QStringLiteral("0.4"));
        // Drops the edit, so the loaded model keeps its empty contrast and the insertion below
        // starts from a browsing table.
        t->cancel();

        QVERIFY(t->append());
        QCOMPARE(t->fieldByName(QStringLiteral("Option2")).asInteger(), 2);
        QCOMPARE(valeur(*t, QStringLiteral("Contraste")), QStringLiteral("0.4"));
        t->fieldByName(QStringLiteral("Libelle")).set(QStringLiteral("Sans identifiant"));
        QVERIFY(!t->post());
        QCOMPARE(t->lastError(), QStringLiteral("Identifiant obligatoire!"));
        t->fieldByName(QStringLiteral("Identifiant")).set(QStringLiteral("RCS PARIS B 123"));
        // Emptying the contrast by hand does not get round the default: the post puts "0.4" back.
        // The identifier set just before is free text, so it need not be a number.
        t->fieldByName(QStringLiteral("Contraste")).set(QString());
        QVERIFY2(t->post(), qPrintable(t->lastError()));
        QCOMPARE(valeur(*t, QStringLiteral("Contraste")), QStringLiteral("0.4"));
        // Unset switches read false.
        QCOMPARE(t->fieldByName(QStringLiteral("Recherche_1er_col")).isNull(), false);
        QCOMPARE(t->fieldByName(QStringLiteral("Solde_initial")).asBoolean(), false);
        QCOMPARE(t->libelle(QStringLiteral("Option2")), QStringLiteral("Contraste document"));
    }

    void system_models_join_the_user_models_without_overwriting_them()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        ecrit(config(dm), "Identifiant,Libelle,Option2,Contraste\r\n111,Zeta,5,0.9\r\n");
        // Identifier 111 exists in the user file, so this row must be ignored as a whole. 222 is
        // new and must be added. The last row has no identifier, which a model requires, and is
        // left out. That makes 2 models and not 4.
        ecrit(config_systeme(dm),
              "Identifiant,Libelle,Option1,Option2,Contraste,Nom_col_01,Type_col_15,Recherche_1er_col,XDATE2,Mot_cle_zone_1\r\n"
              "111,Système,1,7,0.1,X,1,True,1,x\r\n"
              "222,Alpha,3,,,REF,4,True,250,\"DESIGNATION, QTE\"\r\n"
              ",Sans identifiant,,,,,,,,\r\n");
        dm.charge_config(true);

        MemTable* t = dm.dxMemconfig;
        QCOMPARE(t->recordCount(), 2);
        // Kept sorted by name.
        t->first();
        // Alpha was added after Zeta but comes first, so the order by name also holds for merged
        // rows.
        QCOMPARE(valeur(*t, QStringLiteral("Libelle")), QStringLiteral("Alpha"));
        QCOMPARE(valeur(*t, QStringLiteral("Identifiant")), QStringLiteral("222"));
        QCOMPARE(t->fieldByName(QStringLiteral("Option1")).asInteger(), 3);
        // The system row leaves Option2 empty and it stays NULL, although a row added by hand
        // starts with 2. The empty contrast next to it does become "0.4".
        QVERIFY(t->fieldByName(QStringLiteral("Option2")).isNull());
        QCOMPARE(valeur(*t, QStringLiteral("Contraste")), QStringLiteral("0.4"));
        QCOMPARE(valeur(*t, QStringLiteral("Nom_col_01")), QStringLiteral("REF"));
        QCOMPARE(t->fieldByName(QStringLiteral("Type_col_15")).asInteger(), 4);
        QCOMPARE(t->fieldByName(QStringLiteral("Recherche_1er_col")).asBoolean(), true);
        QCOMPARE(t->fieldByName(QStringLiteral("XDATE2")).asInteger(), 250);
        // The quoted value contains the separator and must arrive as one field, not two.
        QCOMPARE(valeur(*t, QStringLiteral("Mot_cle_zone_1")), QStringLiteral("DESIGNATION, QTE"));
        t->next();
        QCOMPARE(valeur(*t, QStringLiteral("Libelle")), QStringLiteral("Zeta"));
        // The user's 5 and "0.9" have won over the 7 and "0.1" that the system file gives for the
        // same identifier.
        QCOMPARE(t->fieldByName(QStringLiteral("Option2")).asInteger(), 5);
        QCOMPARE(valeur(*t, QStringLiteral("Contraste")), QStringLiteral("0.9"));
        QVERIFY(!dm.dxMemconfig_system->active());

        // The saved user file holds both, in the same order.
        MemTable relu(t->colonnes());
        // Set before loading, so that the first row read back is Alpha, as in the module's own
        // table.
        relu.setOrderBy(QStringLiteral("Libelle"));
        QVERIFY2(relu.chargeDat(config(dm)), qPrintable(relu.lastError()));
        QCOMPARE(relu.recordCount(), 2);
        relu.first();
        QCOMPARE(valeur(relu, QStringLiteral("Identifiant")), QStringLiteral("222"));
        QCOMPARE(valeur(relu, QStringLiteral("Mot_cle_zone_1")), QStringLiteral("DESIGNATION, QTE"));

        // Without the merge nothing is saved, and both lists are loaded.
        const QByteArray avant = lit(config(dm));
        ecrit(config_systeme(dm), "Identifiant,Libelle\r\n333,Nouveau\r\n");
        dm.charge_config(false);
        // Model 333 is in the system file only. It shows up in the system table, while the user
        // table stays at 2 rows and the user file keeps its bytes.
        QCOMPARE(lit(config(dm)), avant);
        QCOMPARE(dm.dxMemconfig->recordCount(), 2);
        QCOMPARE(dm.dxMemconfig_system->recordCount(), 1);
    }

    void supplied_system_lists_merge_into_a_new_installation()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());
        // Uses the lists delivered in the source tree instead of made-up rows, so an error in one
        // of those files makes this test fail.
        for (const QString& n : {QStringLiteral("ocrfiltre.dat"), QStringLiteral("talvaneconfig.dat")})
            QVERIFY(QFile::copy(QStringLiteral(TALVANE_SOURCE_DIR "/common/") + n, dm.chemin_commun + n));
        dm.charge_filtres(true);
        dm.charge_config(true);
        MemTable systeme(dm.dxMemfiltres->colonnes());
        QVERIFY(systeme.chargeDat(filtres_systeme(dm)));
        const auto utilisateur = contenu_fichier(dm, filtres(dm));
        // Contains compares word, correction and flag. A supplied word that is also a default must
        // therefore have the same correction in both places, as the default would win.
        for (const Correction& c : contenu(systeme))
            QVERIFY2(utilisateur.contains(c), toString(c));
        QVERIFY(QFile::exists(config(dm)));
    }

    void other_memory_tables()
    {
        QTemporaryDir tmp;
        TDataModule1 dm(tmp.path());

        // No directory file: the directory is empty.
        QVERIFY(!QFile::exists(dm.chemin_commun + QStringLiteral("sirets.csv")));
        QVERIFY(dm.table_siret->open());
        QVERIFY(dm.table_siret->isEmpty());
        QVERIFY(!dm.table_siret->locate(QStringLiteral("Code"), QStringLiteral("73282932000074")));
        // The first line declares the columns as name, type and size. In the data "%;" stands for
        // a semicolon inside a value, so "Sud%; agence" is read as "Sud; agence" and the code
        // stays in the second column.
        ecrit(dm.chemin_commun + QStringLiteral("sirets.csv"),
              "Libelle:String:100;Code:String:30\r\nÉlectricité du Sud%; agence;73282932000074\r\n");
        QVERIFY2(dm.table_siret->chargeCsv(dm.chemin_commun + QStringLiteral("sirets.csv")),
                 qPrintable(dm.table_siret->lastError()));
        QVERIFY(dm.table_siret->locate(QStringLiteral("Code"), QStringLiteral("73282932000074")));
        QCOMPARE(valeur(*dm.table_siret, QStringLiteral("Libelle")), QStringLiteral("Électricité du Sud; agence"));

        // Customer accounts come longest first.
        MemTable* c = dm.mem_plan_client;
        QVERIFY(c->open());
        // The rows are added in an order that is not the expected one, 6, 12, 2, so the result
        // depends on sorting by LONG. std::pair turns each literal into a const char*, which gives
        // the three pairs the same type despite their different lengths.
        for (const auto& [compte, n] : {std::pair{"CDUPONT", 6}, std::pair{"CDUPONTETFILS", 12}, std::pair{"CAB", 2}}) {
            QVERIFY(c->append());
            c->fieldByName(QStringLiteral("Compte")).set(QString::fromLatin1(compte));
            c->fieldByName(QStringLiteral("LONG")).set(n);
            QVERIFY2(c->post(), qPrintable(c->lastError()));
        }
        QStringList ordre;
        for (c->first(); !c->eof(); c->next())
            ordre << valeur(*c, QStringLiteral("Compte"));
        QCOMPARE(ordre, (QStringList{"CDUPONTETFILS", "CDUPONT", "CAB"}));

        // The seeded-accounts table has the chart's columns.
        QStringList plan;
        {
            // The connection and the query live in their own block, since both must be destroyed
            // before removeDatabase, or Qt warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_filtres_plan"));
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            const QString script =
                lit_script_sql(QStringLiteral(TALVANE_SOURCE_DIR "/SQL_sqlite/create_plan_comptable2014.sql.txt"));
            // The SQLite driver executes one statement per call, so the script is split first.
            for (const QString& s : decoupe_script_sql(script))
                QVERIFY(QSqlQuery(db).exec(s));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(Plan_comptable2014)")));
            while (q.next())
                plan << q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tst_filtres_plan"));
        QCOMPARE(dm.memtableplan->noms_colonnes(), plan);

        // The entry table takes the column list its owner gives it.
        QVERIFY(!dm.table_ecritures->active());
        // The columns are replaced while the table is closed; the names read after opening must be
        // just the two given here.
        QVERIFY(dm.table_ecritures->redefinit({{QStringLiteral("JO"), QMetaType::QString, 2, {}, {}},
                                               {QStringLiteral("DEBIT"), QMetaType::Double, 0, {}, {}}}));
        QVERIFY(dm.table_ecritures->open());
        QCOMPARE(dm.table_ecritures->noms_colonnes(), (QStringList{"JO", "DEBIT"}));
    }
};

QTEST_GUILESS_MAIN(TstFiltres)
#include "tst_filtres.moc"
