// The supplied table, column and catalogue scripts of "sql/" (MariaDB) and
// "SQL_sqlite/" (SQLite), and the default chart "plan comptable.csv" of each.
//
// Every create script runs on a fresh SQLite file and on a scratch database of
// a real MariaDB server (TALVANE_TEST_MYSQL_HOST, _PORT, _USER, _PASSWORD); the
// tables are then checked by their structure (PRAGMA table_info,
// information_schema), never by reading rows, against the columns the dossier
// code relies on. Without a server the MariaDB cases are skipped, or fail
// under CI=true.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "mariadb_test.h"
#include "sqlscript.h"

namespace {

// The values travel through Qt Test data columns as plain int, which is why rows are filled with
// int(SQLite) and helpers take an int. Most choices test for SQLite and take the other branch as
// MariaDB, so a third kind would silently follow the MariaDB path.
enum Genre { SQLite = 0, MariaDB = 1 };

// Gives the prefix of the row names, such as "sqlite/identification_societe", so the rows of one
// kind can be told apart in the test output.
QString nom_genre(int g) { return g == SQLite ? QStringLiteral("sqlite") : QStringLiteral("mariadb"); }

QString dossier_scripts(int g)
{
    // TALVANE_SOURCE_DIR must be a string literal defined by the build. The result ends with a
    // slash, so callers append a bare file name to it.
    return QStringLiteral(TALVANE_SOURCE_DIR) +
           (g == SQLite ? QStringLiteral("/SQL_sqlite/") : QStringLiteral("/sql/"));
}

// ---------------------------------------------------------------- expected
// Columns as "name:type" with the types T<n> (text of n characters), C<n>
// (fixed text of n characters), I (integer), F (double), D (date),
// DT (date-time), B (blob; MEDIUMBLOB on MariaDB).

QString serie(const char* prefixe, int de, int a, const char* type, int chiffres = 2)
{
    // Both bounds are included and the number is padded with zeros to "chiffres" digits:
    // serie("TX_TVA_", 1, 7, "F") gives "TX_TVA_01:F" up to "TX_TVA_07:F", and RENS_ with 1 to 20
    // ends at "RENS_20". An upper bound below the lower one gives an empty text.
    QStringList l;
    for (int i = de; i <= a; ++i)
        l << QStringLiteral("%1%2:%3")
                 .arg(QLatin1String(prefixe))
                 .arg(i, chiffres, 10, QLatin1Char('0'))
                 .arg(QLatin1String(type));
    return l.join(u' ');
}

// Gives one type to a run of names: "DEBUT_EXER FIN_EXER" with "D" becomes "DEBUT_EXER:D
// FIN_EXER:D". The names must be separated by spaces, including where a literal continues on the
// next source line; doubled spaces do no harm.
QString de_type(const char* noms, const char* type)
{
    QStringList l;
    for (const QString& n : QString::fromLatin1(noms).split(u' ', Qt::SkipEmptyParts))
        l << n + u':' + QLatin1String(type);
    return l.join(u' ');
}

// One table as the tests expect it. The same entry drives the creation of the dossier, the
// structure checks and the comparison between the two database kinds.
struct TableAttendue {
    QString nom;       // table name as the code writes it
    QString script;    // creation script
    // Left empty when the exact columns are not stated here. Such a table is still created, but
    // its columns are compared only between SQLite and MariaDB.
    QString colonnes;  // "name:type ..." in creation order
    // Compared as an ordered list, both with the key columns in table order and with the order the
    // driver reports. An empty list demands that the table has no primary key.
    QStringList cle;   // primary key
    // Columns that must be NOT NULL. A column that is NOT NULL without being listed here does not
    // fail a test.
    QStringList requis;
};

// The list is rebuilt at each call, and its order matters twice: it is the creation order used by
// cree_dossier, and ligne_societe takes the first entry as the company table. The
// colonnes_des_tables rows also carry a position in this list, so it must not vary between calls.
QList<TableAttendue> tables_dossier()
{
    // Spelling and order count, because the description is compared as one text. The option
    // columns jump from option02 to option04, so one single series from 1 to 10 would not describe
    // this table.
    const QString societe = QStringList{
        QStringLiteral("ID_SOC:I"),
        de_type("RAISON_SOC ADRESSE_1 ADRESSE_2 CODE_POST VILLE PAYS", "T150"),
        de_type("TEL GSM FAX TELEX EMAIL SITE_WEB", "T150"),
        de_type("SIRET SIREN RC APE NUM_CEE", "T150"),
        QStringLiteral("CAPITAL:F"),
        de_type("FORME_JUR REGIME_DEC", "T150"),
        de_type("REPONSABLE RESP_TEL RESP_GSM RESP_FAX RESP_EMAIL", "T150"),
        de_type("COMPTABLE CPTABLE_TEL CPTABLE_GSM CPTABLE_FAX CPTABLE_EMAIL", "T150"),
        QStringLiteral("ACTIVITE:T150"),
        de_type("DEBUT_EXER FIN_EXER DATE_CLOT DEBUT_EXE1 FIN_EXE1 PER_DEBUT PER_FIN", "D"),
        QStringLiteral("DEVISE:T150"),
        QStringLiteral("option01:I option02:I"), serie("option", 4, 10, "I"),
        serie("RENS_", 1, 20, "T150"),
        QStringLiteral("date_modification:T20 utilisateur:T10 NS:T4 Libelle:T50 Chemin:T150 "
                       "Exercice_courant:T4 EXO_TVA:T1"),
        serie("TX_TVA_", 1, 7, "F"),
        QStringLiteral("CPTE_TVA_ACH:T20 CPTE_TVA_IMO:T20 CODE_JO:T6 CPTE_TVA_VTE1:T20 "
                       "CPTE_TVA_VTE2:T20 CODE_JOVTE:T6")}.join(u' ');

    // The 50 characters of Libelle are the limit that plan_comptable_fichier applies to the labels
    // of the default chart. Compte is wider than the 10-character codes loaded into it.
    const QString plan = QStringLiteral(
        "Compte:T20 Libelle:T50 Collectif:T1 Centralisable:T1 Ventilation_1:T1 Ventilation_2:T1 "
        "Compte_collectif:T10 Compte_reciproque:T10 Debit:F Credit:F Accelerateur:T6");

    const QString batch = QStringLiteral(
        "ID:I Nom_fichier:T250 Resolution_PPP:I Nbre_pages_doc:I Nbre_pages_traitees:I "
        "Date_import:DT Utilisateur:T20");

    // Written in the table's own spelling, for instance "Type_doc", whereas the upgrade list says
    // "type_doc". The upgrade test bridges the two with a lookup that ignores case.
    const QString page = QStringList{
        de_type("ID_BATCH Page_BATCH traitee Largeur_pixel Hauteur_pixel Inclinaison "
                "Resolution_PPP Marge_gauche_MM Marge_gauche_pixel Ligne_debut_corps "
                "Ligne_fin_corps Pixel_debut_corps Pixel_fin_corps", "I"),
        de_type("REF_fournisseur Nom_fournisseur REF_document", "T50"),
        QStringLiteral("Page_document:I Date_document:D"),
        de_type("Total_HT Total_TVA Total_accessoire1 Total_accessoire2 Total_accessoire3 "
                "Total_TTC", "F"),
        de_type("option1 option2 option3", "T20"),
        de_type("CPTE_HT CPTE_TVA CPTE_AC1 CPTE_AC2 CPTE_AC3 CPTE_TTC", "T20"),
        de_type("ENTETE_COL ENTETE_PARAM", "T250"),
        de_type("controle_col controle_entete controle_lignes", "C1"),
        de_type("nbre_erreur_cpta nbre_erreur_gest", "I"),
        de_type("OK_export_cpta OK_export_gestion autorise_gestion autorise_compta", "C1"),
        de_type("REF_GESTION REF_COMPTA", "T40"),
        QStringLiteral("Type_doc:I"),
        de_type("ifs1 ifs2 ifs3", "T10"),
        QStringLiteral("Document:B")}.join(u' ');

    const QString ligne = de_type("ID_BATCH ID_Page ID_ligne X1pixel X2pixel X1dixmm X2dixmm "
                                  "Y1pixel Y2pixel Y1dixmm Y2dixmm corps", "I");

    const QString element = de_type("ID_BATCH ID_PAGE ID_nbre Ypixel Xpixel Ydim Xdim Item "
                                    "Qualite item2 Qualite2 item3 Qualite3", "I");

    // The names are less regular than they look: QTE_x has no QTE_w beside it, option03 is absent,
    // and Date_x stands next to date_y. Tidying them here would make the comparison with the
    // scripts fail.
    const QString fournisseurs = QStringList{
        QStringLiteral("Identification:T20"),
        de_type("CL1 CL2 CL3", "T20"),
        de_type("CLE_PUBLIC CLE_PRIVE", "T150"),
        QStringLiteral("Raison_sociale:T60 ID_GUIDE:T20 FAMILLE:T50 ACCELERATEUR:T10"),
        de_type("NUM_ACC1 NUM_ACC2 NUM_ACC3 NUM_TVA NUM_TVA2 NUM_TIERS", "T20"),
        de_type("Num_fact_x Num_fact_y Num_fact_w Num_fact_yb Date_x date_y date_w Date_yb "
                "HT_x HT_y HT_w HT_yb TVA_x TVA_y TVA_w TVA_yb TVA2_x TVA2_y TVA2_w TVA2_yb "
                "TTC_x TTC_y TTC_w TTC_yb ACC1_x ACC1_y ACC1_w ACC1_yb ACC2_x ACC2_y ACC2_w "
                "ACC2_yb ACC3_x ACC3_y ACC3_w ACC3_yb", "I"),
        de_type("marge_haute marge_basse marge_gauche marge_droite", "I"),
        de_type("CLE_ENTETE1 CLE_ENTETE2 CLE_BASPAGE1 CLE_BASPAGE2", "T150"),
        de_type("REF_X REF_W CODE_VARIANT_x CODE_VARIANT_w LIBELLE_x LIBELLE_w PU_x PU_w QTE_x "
                "TXREMISE_x TXREMISE_w PUNET_x PUNET_w MONTANT_x MONTANT_w CODE_TVA_x "
                "CODE_TVA_w TAUX_TVA_x TAUX_TVA_w COL_ACC1_x COL_ACC1_w COL_ACC2_x COL_ACC2_w",
                "I"),
        de_type("entete_x entete_y", "I"),
        de_type("option01 option02 option04", "I"),
        de_type("date_creation date_modification", "T20"),
        QStringLiteral("utilisateur:T10"),
        de_type("ACC1_immo ACC1_immo2 ACC1_immo3", "T20"),
        de_type("ACC1_seuil_immo ACC1_seuil_immo2 ACC1_seuil_immo3", "F")}.join(u' ');

    const QString detail = QStringList{
        de_type("ID_BATCH ID_Page ID_ligne Ypixel", "I"),
        de_type("REF_FOURNISSEUR REF_PIECE", "T80"),
        QStringLiteral("DATE_PIECE:D"),
        de_type("REF CODEBAR CODE_VARIANT LIBELLE", "T80"),
        de_type("PU QTE TXREMISE PUNET MONTANT", "F"),
        QStringLiteral("CODE_TVA:T10 TAUX_TVA:F ACCESSOIRE1:F ACCESSOIRE2:F"),
        serie("COL", 1, 17, "T80"),
        QStringLiteral("controle_ligne:C1 nbre_erreur:I OK_export_gestion:C1 DETAIL_LIGNE:T240")}
                               .join(u' ');

    // This table is expected without a primary key, yet its two identifying columns must be NOT
    // NULL.
    const QString colonnes = QStringLiteral(
        "ID_fournisseur:T20 Debut_col:I Largeur_col:I Nom_col:T50 Type_col:I Col_out:I Option1:I");

    // Turns "ID_BATCH Page_BATCH" into a two-item list for the key and required-column fields
    // below.
    auto l = [](const char* s) { return QString::fromLatin1(s).split(u' ', Qt::SkipEmptyParts); };

    // The exports being placed, recorded for the opening to settle.
    const QString exports = QStringLiteral(
        "ID:I Dossier_pose:T4096 Travail:T100 Fichier_export:T4096 Poste:T255 Processus:I Debut:DT Termine:I");

    // In the order the dossier opening creates them.
    return {
        {"identification_societe", "create_identification_societe.sql.txt", societe, l("ID_SOC"), {}},
        {"exercice", "create_exercice.sql.txt", {}, {}, {}},
        {"Plan_comptable2014", "create_plan_comptable2014.sql.txt", plan, l("Compte"), l("Compte")},
        {"famille_compte", "create_famille_compte.sql.txt", {}, {}, {}},
        {"Batch_numerisation", "create_batch_numerisation.sql.txt", batch, l("ID"), l("Nom_fichier")},
        {"Batch_numerisation_page", "create_batch_numerisation_page.sql.txt", page,
         l("ID_BATCH Page_BATCH"), l("ID_BATCH Page_BATCH")},
        {"Batch_numerisation_element", "create_batch_numerisation_element.sql.txt", element,
         l("ID_BATCH ID_PAGE ID_nbre"), l("ID_BATCH ID_PAGE ID_nbre")},
        {"Batch_numerisation_page_ligne", "create_batch_numerisation_page_ligne.sql.txt", ligne,
         l("ID_BATCH ID_Page ID_ligne"), l("ID_BATCH ID_Page ID_ligne")},
        {"Batch_numerisation_page_detail", "create_batch_numerisation_page_detail.sql.txt", detail,
         l("ID_BATCH ID_Page ID_ligne"), l("ID_BATCH ID_Page ID_ligne")},
        {"guide_achats", "create_guide_achats.sql.txt", {}, {}, {}},
        {"parametres_fournisseurs", "create_parametres_fournisseurs.sql.txt", fournisseurs,
         l("Identification"), l("Identification")},
        {"parametres_colonnes", "create_parametres_colonnes.sql.txt", colonnes, {},
         l("ID_fournisseur Debut_col")},
        {"exports_en_cours", "create_exports_en_cours.sql.txt", exports, l("ID"),
         l("Dossier_pose Travail Termine")},
    };
}

// Kept apart from the page table's own script because it runs in two situations: right after the
// table is created, and again after ifs1 has been added to an older table.
const QString script_index = QStringLiteral("create_index_batch_numerisation_page_ifs1.sql.txt");
// The alternative script for the company table. It must give the same table as the first script
// and must also run over a table that already exists.
const QString script_societe8 = QStringLiteral("create_identification_societe_mysql8.sql.txt");

// Both catalogue descriptions are compared in column order, so two tables with the same columns in
// another order do not match.
const QString catalogue_ancien = QStringLiteral(
    "ID_SOC:I RAISON_SOC:T150 database:T150 date_creation:T20 cree_par:T10 "
    "date_modification:T20 utilisateur:T10 option01:I option02:I option03:I option04:I "
    "RENS_01:T50 RENS_02:T50 RENS_03:T50 RENS_04:T50");
// Differs from the older catalogue in two ways: cree_par comes after utilisateur instead of right
// after date_creation, and the RENS columns hold 150 characters instead of 50.
const QString catalogue_2023 = QStringLiteral(
    "ID_SOC:I RAISON_SOC:T150 database:T150 date_creation:T20 date_modification:T20 "
    "utilisateur:T10 cree_par:T10 option01:I option02:I option03:I option04:I "
    "RENS_01:T150 RENS_02:T150 RENS_03:T150 RENS_04:T150");

// Columns that the dossier upgrade adds to older dossiers, each with its
// script, in the upgrade's order and spelling.
struct ColonneAjoutee {
    // Must be spelled exactly as in tables_dossier, because colonnes_ajoutees finds the creation
    // script with an exact comparison.
    QString table;
    // May differ in case from the column of a fresh table, as with "date_yb" against "Date_yb". It
    // is therefore looked up through trouve, while the table's own spelling is used in the SQL.
    QString colonne;
    QString script;
};

QList<ColonneAjoutee> liste_colonnes_ajoutees()
{
    QList<ColonneAjoutee> l;
    // Each name also becomes part of a file name, so its case matters: "type_doc" leads to
    // "alter_batch_numerisation_page_type_doc.sql". These scripts end in ".sql", whereas those of
    // the two other tables end in ".sql.txt".
    for (const char* c : {"option1", "option2", "option3", "autorise_compta", "autorise_gestion",
                          "REF_COMPTA", "REF_GESTION", "type_doc", "ifs1", "ifs2", "ifs3"})
        l.append({QStringLiteral("Batch_numerisation_page"), QString::fromLatin1(c),
                  QStringLiteral("alter_batch_numerisation_page_%1.sql").arg(QLatin1String(c))});
    QStringList societe{QStringLiteral("EXO_TVA")};
    // The zero is part of the pattern, so this gives TX_TVA_01 to TX_TVA_07 and holds for
    // one-digit numbers only.
    for (int i = 1; i <= 7; ++i)
        societe << QStringLiteral("TX_TVA_0%1").arg(i);
    societe << QStringLiteral("CPTE_TVA_ACH") << QStringLiteral("CPTE_TVA_IMO")
            << QStringLiteral("CODE_JO") << QStringLiteral("CPTE_TVA_VTE1")
            << QStringLiteral("CPTE_TVA_VTE2") << QStringLiteral("CODE_JOVTE");
    for (const QString& c : societe)
        l.append({QStringLiteral("identification_societe"), c,
                  QStringLiteral("alter_%1.sql.txt").arg(c)});
    // "date_yb" keeps its small initial here because the script's file name is built from it,
    // although the fresh table calls the column "Date_yb".
    for (const char* c : {"CLE_PUBLIC", "CLE_PRIVE", "Num_fact_yb", "date_yb", "HT_yb", "TVA_yb",
                          "TVA2_yb", "TTC_yb", "ACC1_yb", "ACC2_yb", "ACC3_yb", "ACC1_immo",
                          "ACC1_seuil_immo", "ACC1_immo2", "ACC1_seuil_immo2", "ACC1_immo3",
                          "ACC1_seuil_immo3"})
        l.append({QStringLiteral("parametres_fournisseurs"), QString::fromLatin1(c),
                  QStringLiteral("alter_%1.sql.txt").arg(QLatin1String(c))});
    return l;
}

// ---------------------------------------------------------------- databases

struct Colonne {
    QString nom;
    QString type;  // T150, C1, I, F, D, DT, B, or "?" + the database's own type
    // Filled when a real table is read. analyse leaves this flag and the next one at false, and
    // decrit ignores both, so keys and NOT NULL are checked separately from the names and types.
    bool requis = false;
    bool cle = false;
};

// Shared by all bases and by the macros that skip or fail a case. It is connected in initTestCase
// and must stay connected until the last MariaDB base has been destroyed, since that destructor
// drops its database through it.
serveur_mariadb serveur(QStringLiteral("tst_scripts"));
// Makes each connection name unique. Qt registers connections by name for the whole program, and
// adding a name that is in use replaces the connection behind it.
int compteur_bases = 0;

// One fresh database: a SQLite file in its own folder, or a scratch database
// on the MariaDB server, dropped again when the object goes.
class Base {
public:
    // Does not throw: a failure is kept as text in erreur_, so a caller must check ouverte()
    // before using the object.
    explicit Base(int genre) : genre_(genre)
    {
        ++compteur_bases;
        connexion_ = QStringLiteral("tst_scripts_%1").arg(compteur_bases);
        if (genre == SQLite) {
            // This is a local handle on the registered connection. Later calls fetch their own
            // handle by name, so none is kept as a member that would still be alive when the
            // connection is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connexion_);
            db.setDatabaseName(dir_.filePath(QStringLiteral("dossier.db")));
            if (!db.open())
                erreur_ = db.lastError().text();
            return;
        }
        // An empty name means that no scratch database was made. Returning here leaves schema_
        // empty, so the destructor drops nothing, and ouverte() is false because no connection was
        // registered under this name.
        schema_ = serveur.nouvelle_base(QString(), &erreur_);
        if (schema_.isEmpty())
            return;
        // The returned text is the error; ouverte() reads an empty one as success.
        erreur_ = serveur.ouvre(connexion_, schema_);
    }

    ~Base()
    {
        {
            // The inner block ends the handle's life before removeDatabase runs, because Qt
            // complains about a connection that is still in use. The "false" argument keeps this
            // lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(connexion_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connexion_);
        // The connection is already closed when the scratch database is dropped. For SQLite
        // schema_ is empty, and the file goes with dir_, which is destroyed after this body and so
        // after the file was closed.
        if (!schema_.isEmpty())
            serveur.supprime_base(schema_);
    }

    // A copy would share the connection name and the scratch database, and both would be removed
    // twice.
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // Returns a handle on the same connection, not a second connection. Handles and queries made
    // from it must be gone before the Base is; the tests get this by declaring the Base first, as
    // locals are destroyed in reverse order.
    QSqlDatabase db() const { return QSqlDatabase::database(connexion_, false); }
    int genre() const { return genre_; }
    QString schema() const { return schema_; }
    QString erreur() const { return erreur_; }
    // Both halves count: the stored text covers a reported failure, and isOpen() covers a
    // connection that does not exist or is closed.
    bool ouverte() const { return erreur_.isEmpty() && db().isOpen(); }

    // Runs one script file statement by statement; empty text when all ran.
    QString lance(const QString& chemin) const
    {
        // A null text is taken as an unreadable file, which keeps that case apart from a file that
        // was read but is empty; the latter ends in the message about missing statements.
        const QString texte = lit_script_sql(chemin);
        if (texte.isNull())
            return QStringLiteral("fichier illisible : ") + chemin;
        const QStringList instructions = decoupe_script_sql(texte);
        // Without this check the loop below would have nothing to do and a script without
        // statements would count as a success.
        if (instructions.isEmpty())
            return QStringLiteral("aucune instruction dans ") + chemin;
        // The statements go one by one because the SQLite driver refuses several in one exec. The
        // first failure ends the run, and what earlier statements did stays in place, since there
        // is no transaction around the script.
        for (const QString& s : instructions) {
            QSqlQuery q(db());
            if (!q.exec(s))
                return QFileInfo(chemin).fileName() + QStringLiteral(" : ") + q.lastError().text() +
                       QStringLiteral("\n") + s;
        }
        return QString();
    }

    // Follows the convention of lance: an empty text means success, otherwise the database's
    // message is followed by the statement.
    QString execute(const QString& sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) ? QString() : q.lastError().text() + QStringLiteral("\n") + sql;
    }

    // Reads the structure from the database and reduces the type names of both systems to the same
    // short codes, so that one description fits both. A table that does not exist gives an empty
    // list, not an error.
    QList<Colonne> colonnes(const QString& table) const
    {
        QList<Colonne> l;
        QSqlQuery q(db());
        if (genre_ == SQLite) {
            q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            // Anchored at both ends, so the whole declaration must match: "VARCHAR(150)" becomes
            // T150 and "CHAR(1)" becomes C1. The type is put in capitals and stripped of extra
            // spaces first, because SQLite keeps it as the script wrote it.
            static const QRegularExpression texte(QStringLiteral("^(VARCHAR|CHAR)\\((\\d+)\\)$"));
            while (q.next()) {
                Colonne c;
                c.nom = q.value(1).toString();
                const QString t = q.value(2).toString().toUpper().simplified();
                const auto m = texte.match(t);
                if (m.hasMatch())
                    c.type = (m.captured(1) == QLatin1String("CHAR") ? u'C' : u'T') + m.captured(2);
                else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT"))
                    c.type = QStringLiteral("I");
                else if (t == QLatin1String("DOUBLE") || t == QLatin1String("REAL") ||
                         t == QLatin1String("FLOAT"))
                    c.type = QStringLiteral("F");
                else if (t == QLatin1String("DATE"))
                    c.type = QStringLiteral("D");
                else if (t == QLatin1String("DATETIME"))
                    c.type = QStringLiteral("DT");
                else if (t == QLatin1String("BLOB"))
                    c.type = QStringLiteral("B");
                else
                    c.type = u'?' + t;
                // In an ordinary SQLite table a primary key column does not count as NOT NULL
                // unless it is declared so or is the integer row number. Key columns listed in
                // "requis" therefore need an explicit NOT NULL in the SQLite scripts.
                c.requis = q.value(3).toInt() != 0;
                // The field holds the column's position in the key, starting at 1, and 0 outside
                // it. A two-column key gives 1 and 2, so testing for 1 would lose the second
                // column.
                c.cle = q.value(5).toInt() != 0;
                l.append(c);
            }
            return l;
        }
        // Both sides of the name comparison are in small letters because the server's settings
        // decide in which case table names are stored. Without the ORDER BY the column order,
        // which the tests compare, would not be guaranteed.
        q.prepare(QStringLiteral(
            "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, COLUMN_KEY "
            "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = :s AND LOWER(TABLE_NAME) = :t "
            "ORDER BY ORDINAL_POSITION"));
        q.bindValue(QStringLiteral(":s"), schema_);
        q.bindValue(QStringLiteral(":t"), table.toLower());
        q.exec();
        while (q.next()) {
            Colonne c;
            c.nom = q.value(0).toString();
            const QString t = q.value(1).toString().toLower();
            // CHARACTER_MAXIMUM_LENGTH counts characters, not bytes, so a VARCHAR(150) gives T150
            // as in SQLite even though a utf8mb4 character can take four bytes. Only the exact
            // names below are known: a BIGINT becomes "?bigint", and a plain BLOB, limited to
            // 65,535 bytes, becomes "?blob", so neither passes for the expected type.
            if (t == QLatin1String("varchar"))
                c.type = u'T' + q.value(2).toString();
            else if (t == QLatin1String("char"))
                c.type = u'C' + q.value(2).toString();
            else if (t == QLatin1String("int"))
                c.type = QStringLiteral("I");
            else if (t == QLatin1String("double"))
                c.type = QStringLiteral("F");
            else if (t == QLatin1String("date"))
                c.type = QStringLiteral("D");
            else if (t == QLatin1String("datetime"))
                c.type = QStringLiteral("DT");
            else if (t == QLatin1String("mediumblob"))
                c.type = QStringLiteral("B");
            else
                c.type = u'?' + t;
            c.requis = q.value(3).toString() == QLatin1String("NO");
            // The server marks each column of a multi-column primary key with PRI, so composite
            // keys are read in full.
            c.cle = q.value(4).toString() == QLatin1String("PRI");
            l.append(c);
        }
        return l;
    }

    // Names are returned in small letters and sorted, so the lists of both systems can be compared
    // directly with each other and with an expected list prepared the same way.
    QStringList tables() const
    {
        QStringList l;
        QSqlQuery q(db());
        if (genre_ == SQLite) {
            // Leaves out SQLite's internal tables, such as sqlite_sequence, which appears as soon
            // as a table uses AUTOINCREMENT and which has no counterpart in the expected list.
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                  "name NOT LIKE 'sqlite_%'"));
        } else {
            q.prepare(QStringLiteral(
                "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = :s"));
            q.bindValue(QStringLiteral(":s"), schema_);
            q.exec();
        }
        while (q.next())
            l << q.value(0).toString().toLower();
        l.sort();
        return l;
    }

    // Indexes made of the one column given: name -> unique.
    QMap<QString, bool> index_sur(const QString& table, const QString& colonne) const
    {
        // An index that covers further columns besides the one asked for is left out, because it
        // would not show that the column alone is indexed or unique.
        QMap<QString, bool> resultat;
        QSqlQuery q(db());
        if (genre_ == SQLite) {
            q.exec(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table));
            // The index names are gathered first, so the first query has been read to its end
            // before index_info is run for each of them.
            QMap<QString, bool> tous;
            while (q.next())
                tous.insert(q.value(1).toString(), q.value(2).toInt() != 0);
            for (auto it = tous.cbegin(); it != tous.cend(); ++it) {
                QSqlQuery qi(db());
                qi.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(it.key()));
                QStringList cols;
                while (qi.next())
                    cols << qi.value(2).toString();
                // The size is tested first: an index on two columns is rejected whatever its first
                // column is.
                if (cols.size() == 1 && cols.first().compare(colonne, Qt::CaseInsensitive) == 0)
                    resultat.insert(it.key(), it.value());
            }
            return resultat;
        }
        // The view has one row per index column, so grouping gives one row per index and COUNT(*)
        // gives its number of columns. When that count is 1, MAX(COLUMN_NAME) is simply the name
        // of that column.
        q.prepare(QStringLiteral(
            "SELECT INDEX_NAME, NON_UNIQUE, COUNT(*), MAX(COLUMN_NAME) "
            "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = :s AND LOWER(TABLE_NAME) = :t "
            "GROUP BY INDEX_NAME, NON_UNIQUE"));
        q.bindValue(QStringLiteral(":s"), schema_);
        q.bindValue(QStringLiteral(":t"), table.toLower());
        q.exec();
        // NON_UNIQUE is 0 for a unique index, the reverse of SQLite's flag, so it is inverted to
        // give the same meaning in the map.
        while (q.next())
            if (q.value(2).toInt() == 1 &&
                q.value(3).toString().compare(colonne, Qt::CaseInsensitive) == 0)
                resultat.insert(q.value(0).toString(), q.value(1).toInt() == 0);
        return resultat;
    }

    // Creates every dossier table as the dossier opening does, in its order.
    QString cree_dossier() const
    {
        // Stops at the first script that fails and returns its message. The ifs1 index is created
        // right after the page table it belongs to, before the next table.
        for (const TableAttendue& t : tables_dossier()) {
            QString e = lance(dossier_scripts(genre_) + t.script);
            if (e.isEmpty() && t.nom == QLatin1String("Batch_numerisation_page"))
                e = lance(dossier_scripts(genre_) + script_index);
            if (!e.isEmpty())
                return e;
        }
        return QString();
    }

private:
    int genre_;
    QString connexion_;
    // Empty for SQLite, and also when no scratch database could be made; the destructor uses this
    // to decide whether there is something to drop.
    QString schema_;
    // Set in the constructor only. Errors of scripts run later are returned by lance and execute
    // and do not change ouverte().
    QString erreur_;
    // Removes its folder and the SQLite file in it on destruction. It exists for MariaDB bases
    // too, where nothing is written to it.
    QTemporaryDir dir_;
};

// The MariaDB cases need the server: without one they are skipped outside CI
// and fail under CI; a server named by the variables but out of reach is a
// failure everywhere.
#define BESOIN_GENRE(g)              \
    do {                             \
        if ((g) == MariaDB)          \
            BESOIN_MARIADB(serveur); \
    } while (0)

// Turns an expected description into the form that colonnes returns: "Compte:T20" gives the name
// "Compte" and the type "T20". Each word must contain a colon.
QList<Colonne> analyse(const QString& description)
{
    QList<Colonne> l;
    for (const QString& p : description.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype i = p.indexOf(u':');
        l.append({p.left(i), p.mid(i + 1)});
    }
    return l;
}

// The reverse of analyse. Comparing these texts checks names, order and types in one step, and a
// failed QCOMPARE then shows the columns themselves. Key and NOT NULL flags are not part of the
// text.
QString decrit(const QList<Colonne>& l)
{
    QStringList s;
    for (const Colonne& c : l)
        s << c.nom + u':' + c.type;
    return s.join(u' ');
}

// The pointer refers to an item of the list passed in, so that list must outlive it. A caller may
// pass a temporary list only when it does no more than test the result for null.
const Colonne* trouve(const QList<Colonne>& l, const QString& nom)
{
    for (const Colonne& c : l)
        if (c.nom.compare(nom, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Account and label of each line of a default chart file, after its header:
// characters 2 to 10 are the account, characters 12 to the end the label.
struct LignePlan {
    int numero;
    QString ligne;
    QString compte;
    QString libelle;
};

QList<LignePlan> lit_plan(const QString& texte)
{
    // Does no checking itself: a line that is too short gives empty fields, and
    // plan_comptable_fichier is where the layout is enforced.
    QList<LignePlan> l;
    const QStringList lignes = texte.split(u'\n');
    for (int i = 1; i < lignes.size(); ++i) {
        // A text ending in a line feed splits into one empty piece too many, and only that piece
        // is dropped. An empty line elsewhere is kept, so the layout test can reject it.
        if (i == lignes.size() - 1 && lignes.at(i).isEmpty())
            break;  // the line end of the last line
        const QString& s = lignes.at(i);
        // For ";101000000;Capital" the account is taken from indexes 1 to 9 and the label from
        // index 11 on. The separators at indexes 0 and 10 are skipped without being looked at.
        l.append({i + 1, s, s.mid(1, 9), s.mid(11)});
    }
    return l;
}

}  // namespace

// Qt Test runs initTestCase first, then each test once per row of its "_data" slot, and
// cleanupTestCase last. The structure tests only read the two shared dossiers, while tests that
// change data or tables build a Base of their own, so no row depends on what another one left
// behind.
class tst_scripts_dossier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fichiers_fournis_data();
    void fichiers_fournis();
    void colonnes_des_tables_data();
    void colonnes_des_tables();
    void memes_tables_et_colonnes_data();
    void memes_tables_et_colonnes();
    void cles_et_index_data();
    void cles_et_index();
    void tables_mariadb_innodb_utf8mb4();
    void nom_de_table_sans_casse_data();
    void nom_de_table_sans_casse();
    void ligne_societe_data();
    void ligne_societe();
    void identifiants_jamais_reutilises_data();
    void identifiants_jamais_reutilises();
    void date_import_par_defaut_data();
    void date_import_par_defaut();
    void colonnes_ajoutees_data();
    void colonnes_ajoutees();
    void catalogue_data();
    void catalogue();
    void plan_comptable_fichier_data();
    void plan_comptable_fichier();
    void plan_comptable_dans_la_table_data();
    void plan_comptable_dans_la_table();

private:
    std::unique_ptr<Base> sqlite_;
    // Stays null when there is no server, so a test must go through BESOIN_GENRE or BESOIN_MARIADB
    // before using it.
    std::unique_ptr<Base> mariadb_;
    // Results of the creation scripts, empty on success. The tests on the shared dossiers check
    // them first, since a dossier that stopped halfway would otherwise show up as missing tables.
    QString erreur_sqlite_, erreur_mariadb_;
    const Base* dossier(int g) const { return g == SQLite ? sqlite_.get() : mariadb_.get(); }
};

void tst_scripts_dossier::initTestCase()
{
    // Must come first: "present" is read below, and MariaDB bases are created through this object.
    serveur.connecte();

    // The full dossier of each kind, shared by the structure tests.
    sqlite_ = std::make_unique<Base>(SQLite);
    QVERIFY2(sqlite_->ouverte(), qPrintable(sqlite_->erreur()));
    // The error is stored and not verified here, because a failure in initTestCase makes Qt Test
    // give up the remaining tests, including those that do not use the shared dossiers.
    erreur_sqlite_ = sqlite_->cree_dossier();
    if (serveur.present) {
        mariadb_ = std::make_unique<Base>(MariaDB);
        // A base that could not be opened leaves its reason in the same variable as a failed
        // script, so the tests have one text to check.
        erreur_mariadb_ = mariadb_->ouverte() ? mariadb_->cree_dossier() : mariadb_->erreur();
    }
}

void tst_scripts_dossier::cleanupTestCase()
{
    // The bases go before the server connection, since destroying the MariaDB one drops its
    // scratch database through "serveur". Leaving this to the destructor of the test object would
    // come too late, after deconnecte.
    sqlite_.reset();
    mariadb_.reset();
    serveur.deconnecte();
}

// Every script the dossier code loads by name is present, spelled exactly as
// it builds the name (file names are case-sensitive here).
void tst_scripts_dossier::fichiers_fournis_data()
{
    QTest::addColumn<int>("genre");
    QTest::newRow("sql") << int(MariaDB);
    QTest::newRow("SQL_sqlite") << int(SQLite);
}

void tst_scripts_dossier::fichiers_fournis()
{
    QFETCH(int, genre);
    QStringList attendus;
    for (const TableAttendue& t : tables_dossier())
        attendus << t.script;
    attendus << script_societe8 << script_index << QStringLiteral("create_liste_dossiers.sql.txt")
             << QStringLiteral("create_liste_dossiers2023.sql.txt")
             << QStringLiteral("plan comptable.csv");
    for (const ColonneAjoutee& c : liste_colonnes_ajoutees())
        attendus << c.script;
    const QDir dir(dossier_scripts(genre));
    // Names are read from the folder and compared exactly. Asking whether each file exists would
    // accept a wrong case on a file system that ignores it.
    const QStringList fichiers = dir.entryList(QDir::Files);
    const QSet<QString> presents(fichiers.cbegin(), fichiers.cend());
    QStringList manquants;
    // Gathers the missing names before failing, so one run reports the whole list for the folder.
    for (const QString& f : attendus)
        if (!presents.contains(f))
            manquants << f;
    QVERIFY2(manquants.isEmpty(), qPrintable(QStringLiteral("manquants : ") + manquants.join(", ")));
}

void tst_scripts_dossier::colonnes_des_tables_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<int>("index");
    const QList<TableAttendue> tables = tables_dossier();
    // Tables without a stated column list get no row here; memes_tables_et_colonnes covers them.
    // The row holds the position in tables_dossier, as a TableAttendue is not a type Qt Test can
    // carry without being declared to it.
    for (int g : {int(SQLite), int(MariaDB)})
        for (int i = 0; i < tables.size(); ++i)
            if (!tables.at(i).colonnes.isEmpty())
                QTest::addRow("%s/%s", qPrintable(nom_genre(g)), qPrintable(tables.at(i).nom))
                    << g << i;
}

// Each table has the columns the dossier code uses, with their names, types
// and widths, in order; its primary key and required columns are as stated.
void tst_scripts_dossier::colonnes_des_tables()
{
    QFETCH(int, genre);
    QFETCH(int, index);
    // Has to come before dossier(genre), which is null for MariaDB when there is no server.
    BESOIN_GENRE(genre);
    QVERIFY2((genre == SQLite ? erreur_sqlite_ : erreur_mariadb_).isEmpty(),
             qPrintable(genre == SQLite ? erreur_sqlite_ : erreur_mariadb_));
    const TableAttendue t = tables_dossier().at(index);
    const QList<Colonne> lues = dossier(genre)->colonnes(t.nom);
    // The comparison is exact, so a column that differs only in the case of its name fails here.
    QCOMPARE(decrit(lues), decrit(analyse(t.colonnes)));

    // Collects the key columns in table order. The driver's answer below is checked on its own, as
    // it comes from a separate query of the driver.
    QStringList cle;
    for (const Colonne& c : lues)
        if (c.cle)
            cle << c.nom;
    QCOMPARE(cle, t.cle);
    // The key as the driver reports it, which is what posting a row relies on.
    const QSqlIndex primaire = dossier(genre)->db().primaryIndex(t.nom);
    QStringList cle_driver;
    for (int i = 0; i < primaire.count(); ++i)
        cle_driver << primaire.fieldName(i);
    QCOMPARE(cle_driver, t.cle);
    for (const QString& r : t.requis) {
        // The null test comes first, so a required column that is missing altogether gives this
        // message instead of a crash.
        const Colonne* c = trouve(lues, r);
        QVERIFY2(c && c->requis, qPrintable(r + QStringLiteral(" doit être NOT NULL")));
    }
}

void tst_scripts_dossier::memes_tables_et_colonnes_data()
{
    QTest::addColumn<QString>("table");
    // The empty name marks the one row that compares the lists of tables; the other rows compare
    // the columns of one table.
    QTest::newRow("liste des tables") << QString();
    for (const TableAttendue& t : tables_dossier())
        QTest::newRow(qPrintable(t.nom)) << t.nom;
}

// Both kinds of dossier have the same tables and, for each, the same columns
// (names, order, types and widths), including the tables whose columns no
// other code checks.
void tst_scripts_dossier::memes_tables_et_colonnes()
{
    QFETCH(QString, table);
    BESOIN_MARIADB(serveur);
    QVERIFY2(erreur_sqlite_.isEmpty(), qPrintable(erreur_sqlite_));
    QVERIFY2(erreur_mariadb_.isEmpty(), qPrintable(erreur_mariadb_));
    if (table.isEmpty()) {
        QStringList attendues;
        for (const TableAttendue& t : tables_dossier())
            attendues << t.nom.toLower();
        attendues.sort();
        // Comparing complete lists also catches a table that a script creates without being
        // expected, not just a missing one.
        QCOMPARE(sqlite_->tables(), attendues);
        QCOMPARE(mariadb_->tables(), attendues);
        return;
    }
    const QList<Colonne> l = sqlite_->colonnes(table);
    const QList<Colonne> m = mariadb_->colonnes(table);
    // Two empty lists would compare as equal, so the table must first be shown to have columns.
    QVERIFY(!l.isEmpty());
    QCOMPARE(decrit(m), decrit(l));
    // A "?" marks a type outside the short codes. Looking at one side is enough, because the two
    // descriptions have just been found equal.
    for (const Colonne& c : l)
        QVERIFY2(!c.type.startsWith(u'?'), qPrintable(table + u'.' + c.nom + u' ' + c.type));
}

void tst_scripts_dossier::cles_et_index_data()
{
    QTest::addColumn<int>("genre");
    QTest::newRow("sqlite") << int(SQLite);
    QTest::newRow("mariadb") << int(MariaDB);
}

// The page table has its index on ifs1; the firm name of a card is unique.
void tst_scripts_dossier::cles_et_index()
{
    QFETCH(int, genre);
    BESOIN_GENRE(genre);
    const Base* b = dossier(genre);
    QVERIFY2((genre == SQLite ? erreur_sqlite_ : erreur_mariadb_).isEmpty(),
             qPrintable(genre == SQLite ? erreur_sqlite_ : erreur_mariadb_));
    QVERIFY(!b->index_sur(QStringLiteral("Batch_numerisation_page"), QStringLiteral("ifs1")).isEmpty());
    // The index names do not matter: one unique index on this column alone is enough. In SQLite a
    // UNIQUE constraint also counts, since it is listed as an automatic index.
    const QMap<QString, bool> raison =
        b->index_sur(QStringLiteral("parametres_fournisseurs"), QStringLiteral("Raison_sociale"));
    QVERIFY(raison.values().contains(true));
}

// Server tables are InnoDB in utf8mb4 with the binary collation, whatever the
// server's defaults.
void tst_scripts_dossier::tables_mariadb_innodb_utf8mb4()
{
    BESOIN_MARIADB(serveur);
    QVERIFY2(erreur_mariadb_.isEmpty(), qPrintable(erreur_mariadb_));
    QSqlQuery q(mariadb_->db());
    q.prepare(QStringLiteral("SELECT TABLE_NAME, ENGINE, TABLE_COLLATION FROM "
                             "information_schema.TABLES WHERE TABLE_SCHEMA = :s"));
    q.bindValue(QStringLiteral(":s"), mariadb_->schema());
    QVERIFY(q.exec());
    int n = 0;
    while (q.next()) {
        ++n;
        const QString table = q.value(0).toString();
        QVERIFY2(q.value(1).toString().compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) == 0,
                 qPrintable(table + QStringLiteral(" : ") + q.value(1).toString()));
        // Texts compare exactly, as in dossier files.
        QVERIFY2(q.value(2).toString() == QLatin1String("utf8mb4_bin"),
                 qPrintable(table + QStringLiteral(" : ") + q.value(2).toString()));
    }
    // The count keeps an empty result from passing, as the loop above would then have checked
    // nothing.
    QCOMPARE(n, int(tables_dossier().size()));
}

void tst_scripts_dossier::nom_de_table_sans_casse_data()
{
    QTest::addColumn<int>("genre");
    QTest::newRow("sqlite") << int(SQLite);
    QTest::newRow("mariadb") << int(MariaDB);
}

// A table name written in capitals names the same table as the mixed-case one.
void tst_scripts_dossier::nom_de_table_sans_casse()
{
    QFETCH(int, genre);
    BESOIN_GENRE(genre);
    const Base* b = dossier(genre);
    for (const TableAttendue& t : tables_dossier()) {
        QSqlQuery q(b->db());
        // LIMIT 0 makes the database resolve the name and describe the columns without reading a
        // row. On MariaDB the answer depends on lower_case_table_names, so the server must be set
        // up to ignore the case of table names.
        QVERIFY2(q.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(t.nom.toUpper())),
                 qPrintable(q.lastError().text()));
        QCOMPARE(q.record().count(), int(b->colonnes(t.nom).size()));
    }
}

void tst_scripts_dossier::ligne_societe_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<QString>("script");
    // The second script is tried as the first one on an empty database too, so each kind gets two
    // rows.
    for (int g : {int(SQLite), int(MariaDB)}) {
        QTest::addRow("%s/premier script", qPrintable(nom_genre(g)))
            << g << QStringLiteral("create_identification_societe.sql.txt");
        QTest::addRow("%s/second script", qPrintable(nom_genre(g))) << g << script_societe8;
    }
}

// Either company script makes the same table holding its one company row; the
// second one, the retry after a refused first one, also runs over a table the
// first one left behind without a second row.
void tst_scripts_dossier::ligne_societe()
{
    QFETCH(int, genre);
    QFETCH(QString, script);
    BESOIN_GENRE(genre);
    Base b(genre);
    QVERIFY2(b.ouverte(), qPrintable(b.erreur()));
    const QString chemin = dossier_scripts(genre) + script;
    QString e = b.lance(chemin);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QCOMPARE(decrit(b.colonnes(QStringLiteral("identification_societe"))),
             decrit(analyse(tables_dossier().first().colonnes)));

    // Writes each row as its number, followed by "/vide" when the firm name is null. "1/vide"
    // therefore means one row with number 1 and no name yet, whereas an empty but non-null name
    // would give just "1".
    auto lignes = [&b]() {
        QStringList ids;
        QSqlQuery q(b.db());
        q.exec(QStringLiteral("SELECT ID_SOC, RAISON_SOC FROM identification_societe"));
        while (q.next())
            ids << q.value(0).toString() + (q.value(1).isNull() ? QStringLiteral("/vide") : QString());
        return ids;
    };
    QCOMPARE(lignes(), QStringList{QStringLiteral("1/vide")});

    // For the "premier script" rows this is the retry over an existing table; for the "second
    // script" rows it runs the same script twice. In both cases the single row must remain as it
    // was.
    e = b.lance(dossier_scripts(genre) + script_societe8);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QCOMPARE(lignes(), QStringList{QStringLiteral("1/vide")});
}

void tst_scripts_dossier::identifiants_jamais_reutilises_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("colonne");
    for (int g : {int(SQLite), int(MariaDB)}) {
        const char* n = g == SQLite ? "sqlite" : "mariadb";
        QTest::addRow("%s/Batch_numerisation", n) << g << QStringLiteral("create_batch_numerisation.sql.txt")
                                                  << QStringLiteral("Batch_numerisation")
                                                  << QStringLiteral("ID") << QStringLiteral("Nom_fichier");
        // This script already inserts a row, so the first number obtained in the test is not 1.
        // The checks only ask for numbers that grow.
        QTest::addRow("%s/identification_societe", n)
            << g << QStringLiteral("create_identification_societe.sql.txt")
            << QStringLiteral("identification_societe") << QStringLiteral("ID_SOC")
            << QStringLiteral("RAISON_SOC");
        QTest::addRow("%s/exercice", n) << g << QStringLiteral("create_exercice.sql.txt")
                                        << QStringLiteral("exercice") << QStringLiteral("ID")
                                        << QStringLiteral("Exercice");
    }
    // The catalogue is a SQLite file whichever folder its scripts come from.
    QTest::newRow("catalogue/liste_dossiers2023")
        << int(SQLite) << QStringLiteral("create_liste_dossiers2023.sql.txt")
        << QStringLiteral("liste_dossiers2023") << QStringLiteral("ID_SOC") << QStringLiteral("RAISON_SOC");
    QTest::newRow("catalogue/liste_dossiers")
        << int(SQLite) << QStringLiteral("create_liste_dossiers.sql.txt")
        << QStringLiteral("liste_dossiers") << QStringLiteral("ID_SOC") << QStringLiteral("RAISON_SOC");
}

// Generated numbers always grow: deleting the last row, or every row, does
// not give its number to the next row.
void tst_scripts_dossier::identifiants_jamais_reutilises()
{
    QFETCH(int, genre);
    QFETCH(QString, script);
    QFETCH(QString, table);
    QFETCH(QString, id);
    QFETCH(QString, colonne);
    BESOIN_GENRE(genre);
    Base b(genre);
    QVERIFY2(b.ouverte(), qPrintable(b.erreur()));
    QString e = b.lance(dossier_scripts(genre) + script);
    QVERIFY2(e.isEmpty(), qPrintable(e));

    // Inserts one value and finds its number by reading the row back by that value, so the values
    // passed must differ from one another. Failure gives -1, which the comparisons that follow
    // reject, since they ask for a number above 0 or above an earlier one.
    auto ajoute = [&](const QString& valeur) -> qlonglong {
        QSqlQuery q(b.db());
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (:v)").arg(table, colonne));
        q.bindValue(QStringLiteral(":v"), valeur);
        if (!q.exec())
            return -1;
        QSqlQuery l(b.db());
        l.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :v").arg(id, table, colonne));
        l.bindValue(QStringLiteral(":v"), valeur);
        return l.exec() && l.next() ? l.value(0).toLongLong() : -1;
    };

    const qlonglong a = ajoute(QStringLiteral("a"));
    const qlonglong bb = ajoute(QStringLiteral("b"));
    const qlonglong c = ajoute(QStringLiteral("c"));
    QVERIFY(a > 0);
    QVERIFY(bb > a);
    QVERIFY(c > bb);

    // The last row is deleted because that is where the rule shows. With numbers 1, 2 and 3, a
    // SQLite key without AUTOINCREMENT takes the highest remaining number plus one and gives 3
    // again, which fails "d > c"; with AUTOINCREMENT the next is 4.
    e = b.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(table, id).arg(c));
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const qlonglong d = ajoute(QStringLiteral("d"));
    QVERIFY2(d > c, qPrintable(QStringLiteral("%1 après %2").arg(d).arg(c)));

    // Uses DELETE and not TRUNCATE, which would reset the counter on MariaDB. An emptied SQLite
    // table without AUTOINCREMENT would start again at 1.
    e = b.execute(QStringLiteral("DELETE FROM %1").arg(table));
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const qlonglong f = ajoute(QStringLiteral("f"));
    QVERIFY2(f > d, qPrintable(QStringLiteral("%1 après %2").arg(f).arg(d)));
}

void tst_scripts_dossier::date_import_par_defaut_data()
{
    QTest::addColumn<int>("genre");
    QTest::newRow("sqlite") << int(SQLite);
    QTest::newRow("mariadb") << int(MariaDB);
}

// A batch inserted without ID and Date_import gets a number and the local
// date and time of its insertion.
void tst_scripts_dossier::date_import_par_defaut()
{
    QFETCH(int, genre);
    BESOIN_GENRE(genre);
    Base b(genre);
    QVERIFY2(b.ouverte(), qPrintable(b.erreur()));
    QString e = b.lance(dossier_scripts(genre) + QStringLiteral("create_batch_numerisation.sql.txt"));
    QVERIFY2(e.isEmpty(), qPrintable(e));

    // Taken before the insertion, so the stored time is normally equal or slightly later; the
    // check below accepts a gap in either direction.
    QDateTime maintenant = QDateTime::currentDateTime();
    if (genre == MariaDB) {
        // The server's own local time is the reference of its default.
        QSqlQuery q(b.db());
        QVERIFY(q.exec(QStringLiteral("SELECT NOW()")) && q.next());
        maintenant = q.value(0).toDateTime();
    }
    QSqlQuery q(b.db());
    q.prepare(QStringLiteral("INSERT INTO Batch_numerisation (Nom_fichier) VALUES (:f)"));
    q.bindValue(QStringLiteral(":f"), QStringLiteral("2026/facture été.pdf"));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("SELECT ID, Date_import FROM Batch_numerisation")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toLongLong() > 0);
    QVERIFY(!q.value(1).isNull());
    QDateTime d = q.value(1).toDateTime();
    // Depending on the driver the value may come as text, so this second attempt reads the form
    // "2026-01-31 14:05:00", with a space between date and time.
    if (!d.isValid())
        d = QDateTime::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(d.isValid(), qPrintable(q.value(1).toString()));
    // Two minutes leave room for a slow machine yet expose a default in UTC: one hour of offset is
    // already 3,600 seconds. On a machine set to UTC the two cannot be told apart.
    QVERIFY2(qAbs(d.secsTo(maintenant)) < 120,
             qPrintable(d.toString(Qt::ISODate) + QStringLiteral(" / ") + maintenant.toString(Qt::ISODate)));
}

void tst_scripts_dossier::colonnes_ajoutees_data()
{
    QTest::addColumn<int>("genre");     // kind of the database upgraded
    QTest::addColumn<int>("scripts");   // folder the column script comes from
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("colonne");
    QTest::addColumn<QString>("script");
    // The 42 columns give 84 rows over the two kinds, and the 17 columns of
    // parametres_fournisseurs add 34 crossed rows. Each of these 118 rows builds a database of its
    // own.
    for (const ColonneAjoutee& c : liste_colonnes_ajoutees()) {
        for (int g : {int(SQLite), int(MariaDB)}) {
            QTest::addRow("%s/%s", qPrintable(nom_genre(g)), qPrintable(c.script))
                << g << g << c.table << c.colonne << c.script;
            // The card columns are also added to a source dossier of an
            // import, with the scripts of the open dossier's kind.
            if (c.table == QLatin1String("parametres_fournisseurs")) {
                const int autre = g == SQLite ? MariaDB : SQLite;
                QTest::addRow("%s/%s (scripts %s)", qPrintable(nom_genre(g)), qPrintable(c.script),
                              qPrintable(nom_genre(autre)))
                    << g << autre << c.table << c.colonne << c.script;
            }
        }
    }
}

// Each column script adds its column, with the type and width of a fresh
// table, to a table that lacks it; the row already there keeps its values.
void tst_scripts_dossier::colonnes_ajoutees()
{
    QFETCH(int, genre);
    QFETCH(int, scripts);
    QFETCH(QString, table);
    QFETCH(QString, colonne);
    QFETCH(QString, script);
    BESOIN_GENRE(genre);

    Base b(genre);
    QVERIFY2(b.ouverte(), qPrintable(b.erreur()));
    QString creation;
    for (const TableAttendue& t : tables_dossier())
        if (t.nom == table)
            creation = t.script;
    // The table is created with the scripts of its own kind. Only the column script further down
    // comes from the folder named by "scripts", which may be that of the other kind.
    QString e = b.lance(dossier_scripts(genre) + creation);
    if (e.isEmpty() && table == QLatin1String("Batch_numerisation_page"))
        e = b.lance(dossier_scripts(genre) + script_index);
    QVERIFY2(e.isEmpty(), qPrintable(e));

    // One row of an older dossier, with a value that must survive.
    QString temoin;
    if (table == QLatin1String("identification_societe")) {
        temoin = QStringLiteral("RAISON_SOC");
        // An UPDATE, because the creation script has already inserted the company row. An INSERT
        // would leave two rows, and the last check of this part allows one.
        e = b.execute(QStringLiteral("UPDATE identification_societe SET RAISON_SOC = 'Dupont et fils'"));
    } else if (table == QLatin1String("Batch_numerisation_page")) {
        temoin = QStringLiteral("Nom_fournisseur");
        e = b.execute(QStringLiteral("INSERT INTO Batch_numerisation_page (ID_BATCH, Page_BATCH, "
                                     "Nom_fournisseur) VALUES (1, 1, 'Dupont et fils')"));
    } else {
        temoin = QStringLiteral("Raison_sociale");
        e = b.execute(QStringLiteral("INSERT INTO parametres_fournisseurs (Identification, "
                                     "Raison_sociale) VALUES ('12345678200002', 'Dupont et fils')"));
    }
    QVERIFY2(e.isEmpty(), qPrintable(e));

    // The list keeps its own name because "c" points into it. It also gives the column count that
    // the upgraded table must reach again.
    const QList<Colonne> neuve = b.colonnes(table);
    const Colonne* c = trouve(neuve, colonne);
    QVERIFY2(c, qPrintable(colonne + QStringLiteral(" absente de la table neuve")));
    const Colonne attendue = *c;

    // Make the table an older one: without the column (nor its index).
    const bool indexee = colonne == QLatin1String("ifs1");
    // SQLite refuses to drop a column that an index uses, so the index goes first. The two
    // statements differ because an index name is unique in the whole SQLite file but only within
    // its table on MariaDB.
    if (indexee) {
        for (const QString& i : b.index_sur(table, colonne).keys()) {
            e = b.execute(genre == SQLite ? QStringLiteral("DROP INDEX %1").arg(i)
                                          : QStringLiteral("DROP INDEX %1 ON %2").arg(i, table));
            QVERIFY2(e.isEmpty(), qPrintable(e));
        }
    }
    // Uses the spelling found in the table, not the one of the upgrade list.
    e = b.execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, attendue.nom));
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QVERIFY(!trouve(b.colonnes(table), colonne));

    e = b.lance(dossier_scripts(scripts) + script);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const QList<Colonne> apres = b.colonnes(table);
    // The same number of columns as before shows that the script added exactly one. It must be the
    // last one, where ADD COLUMN puts it by default, and must have the spelling of the fresh
    // table: the script for "date_yb" has to create "Date_yb".
    QCOMPARE(apres.size(), neuve.size());
    QCOMPARE(apres.last().nom, attendue.nom);
    QCOMPARE(apres.last().type, attendue.type);

    QSqlQuery q(b.db());
    QVERIFY2(q.exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(attendue.nom, temoin, table)),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("Dupont et fils"));
    // A column added with a default takes that value in the rows already present, so "O" has to
    // come from the script itself. The other scripts must leave the new column null in the old
    // row.
    if (colonne == QLatin1String("autorise_compta")) {
        // Pages of an older dossier stay allowed for accounting.
        QCOMPARE(q.value(0).toString(), QStringLiteral("O"));
    } else {
        QVERIFY2(q.value(0).isNull(), qPrintable(q.value(0).toString()));
    }
    QVERIFY(!q.next());

    // Adding ifs1 does not bring back its index, so the index script must also work on an upgraded
    // table.
    if (indexee) {
        e = b.lance(dossier_scripts(genre) + script_index);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QVERIFY(!b.index_sur(table, colonne).isEmpty());
    }
}

void tst_scripts_dossier::catalogue_data()
{
    QTest::addColumn<int>("scripts");
    QTest::newRow("sql") << int(MariaDB);
    QTest::newRow("SQL_sqlite") << int(SQLite);
}

// The catalogue scripts of either folder make the two catalogue tables in a
// SQLite file, the catalogue's own kind.
void tst_scripts_dossier::catalogue()
{
    QFETCH(int, scripts);
    // The base is SQLite for both rows and only the folder of the scripts changes, so this test
    // needs no server, not even for "sql".
    Base b(SQLite);
    QVERIFY2(b.ouverte(), qPrintable(b.erreur()));
    QString e = b.lance(dossier_scripts(scripts) + QStringLiteral("create_liste_dossiers.sql.txt"));
    QVERIFY2(e.isEmpty(), qPrintable(e));
    e = b.lance(dossier_scripts(scripts) + QStringLiteral("create_liste_dossiers2023.sql.txt"));
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QCOMPARE(decrit(b.colonnes(QStringLiteral("liste_dossiers"))), decrit(analyse(catalogue_ancien)));
    QCOMPARE(decrit(b.colonnes(QStringLiteral("liste_dossiers2023"))), decrit(analyse(catalogue_2023)));
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments. The list is in the sorted order that tables() returns.
    QCOMPARE(b.tables(), (QStringList{QStringLiteral("liste_dossiers"), QStringLiteral("liste_dossiers2023")}));
}

void tst_scripts_dossier::plan_comptable_fichier_data()
{
    QTest::addColumn<int>("genre");
    QTest::newRow("sql") << int(MariaDB);
    QTest::newRow("SQL_sqlite") << int(SQLite);
}

// The default chart reads in its layout: a header line, then on each line the
// account in characters 2 to 10 and the label from character 12 on, in UTF-8.
// Accounts are unique once brought to 10 characters, labels fit the chart's
// label column, and the accounts the program relies on are there.
void tst_scripts_dossier::plan_comptable_fichier()
{
    QFETCH(int, genre);
    QFile f(dossier_scripts(genre) + QStringLiteral("plan comptable.csv"));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray octets = f.readAll();
    QVERIFY(!octets.startsWith("\xEF\xBB\xBF"));
    // lit_plan splits on line feeds alone, so a carriage return would stay at the end of each
    // label.
    QVERIFY(!octets.contains('\r'));
    QVERIFY(octets.endsWith('\n'));
    // Stateless makes a character cut off at the end of the data count as an error instead of
    // being held for a next call. Decoding happens during the conversion to QString on the next
    // line, so hasError() means something only after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texte = utf8(octets);
    QVERIFY2(!utf8.hasError(), "le fichier n'est pas en UTF-8");

    const QList<LignePlan> lignes = lit_plan(texte);
    // A lower bound against a truncated file, not the exact number of accounts.
    QVERIFY2(lignes.size() >= 300, qPrintable(QString::number(lignes.size())));
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{9}$"));
    QHash<QString, QString> comptes;
    QSet<QChar> classes;
    for (const LignePlan& l : lignes) {
        const QString ou = QStringLiteral("ligne %1 : %2").arg(l.numero).arg(l.ligne);
        // Comes before the separators are read: index 10 must exist, and 12 characters leave at
        // least one for the label.
        QVERIFY2(l.ligne.size() >= 12, qPrintable(ou));
        QVERIFY2(l.ligne.at(0) == u';' && l.ligne.at(10) == u';', qPrintable(ou));
        QVERIFY2(chiffres.match(l.compte).hasMatch(), qPrintable(ou));
        QVERIFY2(!l.libelle.trimmed().isEmpty(), qPrintable(ou));
        QVERIFY2(l.libelle == l.libelle.trimmed(), qPrintable(ou));
        QVERIFY2(l.libelle.size() <= 50, qPrintable(ou));
        // A 9-digit account takes one zero to reach its 10 characters.
        const QString compte = l.compte + u'0';
        // Checked before the insertion, because inserting an existing key would replace its label
        // and hide the duplicate.
        QVERIFY2(!comptes.contains(compte), qPrintable(ou + QStringLiteral(" (doublon)")));
        comptes.insert(compte, l.libelle);
        classes.insert(compte.at(0));
    }
    // The class is the first digit of the account, and each of 1 to 7 must occur at least once.
    // Other classes are accepted without being required.
    for (QChar c = u'1'; c <= u'7'; c = QChar(c.unicode() + 1))
        QVERIFY2(classes.contains(c), qPrintable(QStringLiteral("classe ") + c));
    // Written in the 10-character form, as "comptes" is keyed after the zero was added: 445661000
    // in the file is 4456610000 here.
    for (const char* c : {"1010000000", "4010000000", "4110000000", "4456610000", "4457100000",
                          "5120000000", "5310000000", "6070000000", "6071000000", "6260000000",
                          "7060000000", "7070000000"})
        QVERIFY2(comptes.contains(QLatin1String(c)), c);
    QCOMPARE(comptes.value(QStringLiteral("1010000000")), QStringLiteral("Capital"));

    // The same chart for both kinds of dossier.
    QFile autre(dossier_scripts(genre == SQLite ? MariaDB : SQLite) + QStringLiteral("plan comptable.csv"));
    QVERIFY(autre.open(QIODevice::ReadOnly));
    QVERIFY(autre.readAll() == octets);
}

void tst_scripts_dossier::plan_comptable_dans_la_table_data()
{
    QTest::addColumn<int>("genre");
    QTest::newRow("sqlite") << int(SQLite);
    QTest::newRow("mariadb") << int(MariaDB);
}

// Every account of the default chart goes into the chart table in one
// transaction: codes unique, labels within the column width (the server runs
// in strict mode and refuses a longer text).
void tst_scripts_dossier::plan_comptable_dans_la_table()
{
    QFETCH(int, genre);
    BESOIN_GENRE(genre);
    Base b(genre);
    QVERIFY2(b.ouverte(), qPrintable(b.erreur()));
    QString e = b.lance(dossier_scripts(genre) + QStringLiteral("create_plan_comptable2014.sql.txt"));
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QFile f(dossier_scripts(genre) + QStringLiteral("plan comptable.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // fromUtf8 replaces bad bytes without reporting them; the strict check of the encoding is in
    // plan_comptable_fichier.
    const QList<LignePlan> lignes = lit_plan(QString::fromUtf8(f.readAll()));

    // This handle and the query are declared after "b", so they are gone when its destructor
    // removes the connection.
    QSqlDatabase db = b.db();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    // Prepared once and run again with new values for each line. The zero added to the account
    // below is the same one plan_comptable_fichier uses when it looks for duplicates.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO Plan_comptable2014 (Compte, Libelle) VALUES (:c, :l)")));
    for (const LignePlan& l : lignes) {
        q.bindValue(QStringLiteral(":c"), l.compte + u'0');
        q.bindValue(QStringLiteral(":l"), l.libelle);
        if (!q.exec()) {
            // The message is saved before the rollback, and the rollback comes before QFAIL
            // because QFAIL returns from the function.
            const QString erreur = q.lastError().text();
            db.rollback();
            QFAIL(qPrintable(QStringLiteral("ligne %1 : %2").arg(l.numero).arg(erreur)));
        }
    }
    QVERIFY(db.commit());
    // Reads one account back after the commit. Its label has an accented letter, so the comparison
    // also shows that the text went through the connection and the column unchanged.
    QVERIFY(q.exec(QStringLiteral("SELECT Libelle FROM Plan_comptable2014 WHERE Compte = '4456610000'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("TVA déductible sur autres biens et services"));
}

// Runs with a QCoreApplication, which the SQL driver plugins need, and without a display. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_scripts_dossier)
#include "tst_scripts_dossier.moc"
