// Opening, upgrade and closing of a dossier and of the source dossier of the
// imports.
//
// A dossier is either a database of a MariaDB server (QMYSQL) or a SQLite file
// in a folder (QSQLITE); an absolute folder as location means a file. The
// opening creates every missing table and column from the scripts of the
// dossier's kind ("sql/" or "SQL_sqlite/" under the program folder), so a
// dossier of an older version is brought up to date at each opening, on every
// workstation, adding only what is missing.
#include "Udatamodule1.h"

#include "UOKmessage.h"
#include "Utools.h"
#include "dataset.h"
#include "fichiers_programme.h"
#include "memtable.h"
#include "sqlscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

#include <sys/stat.h>

namespace {

const QString pilote_fichier = QStringLiteral("QSQLITE");
const QString pilote_serveur = QStringLiteral("QMYSQL");

// A failure of one step of an opening; what() tells the cause for the error
// log (never a password).
class echec_ouverture : public std::runtime_error
{
public:
    explicit echec_ouverture(const QString& cause) : std::runtime_error(cause.toStdString()) {}
};

// The hourglass of a long opening. Only the hourglass set here is taken away.
bool attente_posee = false;

void curseur_attente()
{
    if (attente_posee || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    attente_posee = true;
}

void curseur_normal()
{
    if (!attente_posee)
        return;
    QGuiApplication::restoreOverrideCursor();
    attente_posee = false;
}

bool est_fichier(const QSqlDatabase& db)
{
    return db.driverName() == pilote_fichier;
}

// The dossier file of a file dossier. The name becomes a file name only when
// it holds no separator, no "..", no control character and is not empty, and
// the file must lie inside the location.
QString fichier_dossier(const QString& emplacement, const QString& nom)
{
    if (nom.trimmed().isEmpty())
        throw echec_ouverture(QStringLiteral("nom de dossier vide"));
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) || nom.contains(QStringLiteral(".."))
        || nom.trimmed() == QLatin1String("."))
        throw echec_ouverture(QStringLiteral("nom de dossier refusé : ") + nom);
    for (const QChar c : nom) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            throw echec_ouverture(QStringLiteral("nom de dossier refusé (caractère de contrôle)"));
    }
    if (!QDir::isAbsolutePath(emplacement))
        throw echec_ouverture(QStringLiteral("emplacement qui n'est pas un dossier absolu : ") + emplacement);
    QString dossier = QDir::cleanPath(emplacement);
    if (!dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    const QString chemin = QDir::cleanPath(dossier + nom + QStringLiteral(".db"));
    if (!chemin.startsWith(dossier) || chemin.mid(dossier.size()).contains(QLatin1Char('/')))
        throw echec_ouverture(QStringLiteral("fichier hors de l'emplacement : ") + chemin);
    return chemin;
}

// Sets the connection `connexion` up for a dossier: the server database of
// that name, or the dossier file when the location is a folder. A connection
// of the other kind is replaced.
void prepare_connexion(const QString& connexion, const QString& nom, const QString& emplacement, int port,
                       const QString& user, const QString& mdp)
{
    const bool fichier = est_chemin_local(emplacement);
    const QString pilote = fichier ? pilote_fichier : pilote_serveur;
    bool remplace = false;
    {
        const QSqlDatabase ancienne = QSqlDatabase::database(connexion, false);
        remplace = ancienne.isValid() && ancienne.driverName() != pilote;
    }
    if (remplace)
        QSqlDatabase::removeDatabase(connexion);
    QSqlDatabase db = QSqlDatabase::contains(connexion) ? QSqlDatabase::database(connexion, false)
                                                        : QSqlDatabase::addDatabase(pilote, connexion);
    if (!db.isValid())
        throw echec_ouverture(QStringLiteral("pilote indisponible : ") + pilote);

    if (fichier) {
        db.setDatabaseName(fichier_dossier(emplacement, nom));
        db.setHostName(QString());
        db.setPort(-1);
        db.setUserName(QString());
        db.setPassword(QString());
        db.setConnectOptions(TDataModule1::options_fichier);
    } else {
        if (nom.trimmed().isEmpty())
            throw echec_ouverture(QStringLiteral("nom de base vide"));
        db.setDatabaseName(nom);
        db.setHostName(emplacement);
        db.setPort(port > 0 ? port : -1);
        db.setUserName(user);
        db.setPassword(mdp);
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
    }
}

// Texts compare exactly on both dossier kinds: the server tables are in a
// binary collation, and a file dossier's LIKE is made case-sensitive as well
// (SQLite's own LIKE ignores the case of ASCII letters).
void compare_textes_exactement(QSqlDatabase& db)
{
    if (db.driverName() != pilote_fichier)
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA case_sensitive_like = ON"));
}

// Whether two open connections reach the same dossier, whatever the path or
// the host spelling that named it.
// - Files: the same file on disk, told by its device and inode, so that a
//   hard link, a symbolic link or another path to the same file is the same
//   dossier.
// - Servers: the same host (case aside), port and database (names compare
//   without case on the server) as given; or, for another spelling of the
//   host (an address for a name, a second name), the same server process,
//   which the server itself tells: a lock taken under a name of this run on
//   one connection is seen held by that very connection from the other;
//   then the same database.
// A file and a server database are never the same dossier.
int port_ou_defaut(int port)
{
    return port > 0 ? port : 3306;
}

QString base_courante(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select database()")) && q.next() ? q.value(0).toString().toLower() : QString();
}

// The server of `b` is the one of `a`: the lock `a` holds is held, as `b`
// sees it, by the connection of `a`.
bool meme_serveur(const QSqlDatabase& a, const QSqlDatabase& b)
{
    const QString verrou = QStringLiteral("talvane identite ")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces).left(32);
    QSqlQuery qa(a);
    if (!qa.exec(QStringLiteral("select connection_id()")) || !qa.next())
        return false;
    const qlonglong connexion_a = qa.value(0).toLongLong();
    qa.finish();
    if (!qa.prepare(QStringLiteral("select get_lock(?, 0)")))
        return false;
    qa.addBindValue(verrou);
    if (!qa.exec() || !qa.next() || qa.value(0).toInt() != 1)
        return false;
    qa.finish();
    bool meme = false;
    {
        QSqlQuery qb(b);
        if (qb.prepare(QStringLiteral("select is_used_lock(?)"))) {
            qb.addBindValue(verrou);
            meme = qb.exec() && qb.next() && !qb.value(0).isNull() && qb.value(0).toLongLong() == connexion_a;
        }
    }
    QSqlQuery libere(a);
    if (libere.prepare(QStringLiteral("select release_lock(?)"))) {
        libere.addBindValue(verrou);
        libere.exec();
    }
    return meme;
}

bool meme_dossier(const QSqlDatabase& a, const QSqlDatabase& b)
{
    if (!a.isValid() || !a.isOpen() || !b.isValid() || !b.isOpen())
        return false;
    if (est_fichier(a) != est_fichier(b))
        return false;
    if (est_fichier(a)) {
        const auto ia = identite_de(a.databaseName());
        const auto ib = identite_de(b.databaseName());
        if (ia && ib)
            return *ia == *ib;
        return QFileInfo(a.databaseName()).absoluteFilePath() == QFileInfo(b.databaseName()).absoluteFilePath();
    }
    const bool meme_base_nommee = a.databaseName().compare(b.databaseName(), Qt::CaseInsensitive) == 0;
    if (meme_base_nommee && a.hostName().trimmed().compare(b.hostName().trimmed(), Qt::CaseInsensitive) == 0
        && port_ou_defaut(a.port()) == port_ou_defaut(b.port()))
        return true;
    const QString base_a = base_courante(a);
    return !base_a.isEmpty() && base_a == base_courante(b) && meme_serveur(a, b);
}

// The message of the exception being handled, for the error log.
QString cause_exception()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QString texte_erreur(const QSqlError& e)
{
    QString t = e.text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("erreur inconnue");
    return t;
}

void execute_une(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw erreur_donnees(texte_erreur(q.lastError()));
}

// Table test by the database's catalogue of tables.
bool table_existe(const QString& connexion, const QString& table)
{
    const QSqlDatabase db = QSqlDatabase::database(connexion, false);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(est_fichier(db)
                  ? QStringLiteral("select name from sqlite_master where type = 'table' and upper(name) = upper(?)")
                  : QStringLiteral("select table_name from information_schema.tables "
                                   "where table_schema = database() and upper(table_name) = upper(?)"));
    q.addBindValue(table.trimmed());
    if (!q.exec())
        throw erreur_donnees(texte_erreur(q.lastError()));
    return q.next();
}

// Column test by the table's structure; no row is read.
bool colonne_existe(const QString& connexion, const QString& table, const QString& colonne)
{
    const QSqlDatabase db = QSqlDatabase::database(connexion, false);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(est_fichier(db)
                  ? QStringLiteral("select name from pragma_table_info(?)")
                  : QStringLiteral("select column_name from information_schema.columns "
                                   "where table_schema = database() and upper(table_name) = upper(?)"));
    q.addBindValue(table.trimmed());
    if (!q.exec())
        throw erreur_donnees(texte_erreur(q.lastError()));
    const QString cherche = colonne.trimmed().toUpper();
    while (q.next()) {
        if (q.value(0).toString().trimmed().toUpper() == cherche)
            return true;
    }
    return false;
}

} // namespace

QString fichier_dossier_local(const QString& emplacement, const QString& nom)
{
    if (!est_chemin_local(emplacement))
        return QString();
    try {
        return fichier_dossier(emplacement, nom);
    } catch (const echec_ouverture&) {
        return QString();
    }
}

namespace {

// Columns added to the dossiers of older versions, in the order they are
// tested, with the script that adds each one.
struct colonne_ajoutee {
    const char* table;
    const char* colonne;
};

const colonne_ajoutee colonnes_page[] = {
    {"batch_numerisation_page", "option1"},         {"batch_numerisation_page", "option2"},
    {"batch_numerisation_page", "option3"},         {"batch_numerisation_page", "autorise_compta"},
    {"batch_numerisation_page", "autorise_gestion"}, {"batch_numerisation_page", "REF_COMPTA"},
    {"batch_numerisation_page", "REF_GESTION"},     {"batch_numerisation_page", "type_doc"},
    {"batch_numerisation_page", "ifs1"},            {"batch_numerisation_page", "ifs2"},
    {"batch_numerisation_page", "ifs3"},
};

const char* const colonnes_societe[] = {
    "EXO_TVA",   "TX_TVA_01",    "TX_TVA_02",    "TX_TVA_03", "TX_TVA_04",     "TX_TVA_05",
    "TX_TVA_06", "TX_TVA_07",    "CPTE_TVA_ACH", "CPTE_TVA_IMO", "CODE_JO",    "CPTE_TVA_VTE1",
    "CPTE_TVA_VTE2", "CODE_JOVTE",
};

// The card columns; the source dossier of an import gets the first eleven.
const char* const colonnes_fournisseurs[] = {
    "CLE_PUBLIC", "CLE_PRIVE", "Num_fact_yb",     "date_yb",    "HT_yb",            "TVA_yb",
    "TVA2_yb",    "TTC_yb",    "ACC1_yb",         "ACC2_yb",    "ACC3_yb",          "ACC1_immo",
    "ACC1_seuil_immo", "ACC1_immo2", "ACC1_seuil_immo2", "ACC1_immo3", "ACC1_seuil_immo3",
};
constexpr int colonnes_fournisseurs_import = 11;

const QString script_index_ifs1 = QStringLiteral("create_index_batch_numerisation_page_ifs1.sql.txt");
// Created when missing at every opening: dossiers of older versions lack it.
const QString script_index_nom_fichier = QStringLiteral("create_index_batch_numerisation_nom_fichier.sql.txt");

// The SQL text of a name read from the database's own catalogue.
QString nom_sql(const QString& nom, bool serveur)
{
    QString n = nom;
    if (serveur)
        return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QStringList lit_liste(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw erreur_donnees(texte_erreur(q.lastError()));
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// Dossier files keep their dates as ISO texts ("yyyy-MM-dd", date-times
// "yyyy-MM-dd HH:mm:ss"), so that they sort and compare as dates. Files of
// earlier versions may hold the day-first text typed in a grid
// ("dd/MM/yyyy", with a time after it) or a date-time in a date column:
// they are rewritten in that form, all in one transaction. Texts that are no
// date are left as they are.
void convertit_dates_fichier(QSqlDatabase& db)
{
    const QString jour_en_tete = QStringLiteral("'[0-3][0-9]/[0-1][0-9]/[0-9][0-9][0-9][0-9]*'");
    const QString iso = QStringLiteral("'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]");
    const QString date_valide = QStringLiteral("date(%1) = %1");
    const QString date_heure_valide = QStringLiteral("datetime(%1) = %1 or date(%1) = %1");
    QList<BoundStatement> lot;
    // update t set c = <new> where c glob <pattern> and <new> is a real date
    // (SQLite's date() gives back the same text only for a calendar date)
    auto reecrit = [&lot](const QString& t, const QString& c, const QString& nouveau, const QString& motif,
                          const QString& controle) {
        lot << BoundStatement{QStringLiteral("update ") + t + QStringLiteral(" set ") + c + QStringLiteral(" = ") + nouveau
                                  + QStringLiteral(" where ") + c + QStringLiteral(" glob ") + motif + QStringLiteral(" and (")
                                  + controle.arg(nouveau) + QLatin1Char(')'),
                              {}};
    };
    const QStringList tables =
        lit_liste(db, QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%'"));
    for (const QString& table : tables) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("PRAGMA table_info(") + nom_sql(table, false) + QLatin1Char(')')))
            throw erreur_donnees(texte_erreur(q.lastError()));
        while (q.next()) {
            const QString type = q.value(2).toString().trimmed().toUpper();
            const bool date_heure = type.startsWith(QLatin1String("DATETIME")) || type.startsWith(QLatin1String("TIMESTAMP"));
            if (!date_heure && !type.startsWith(QLatin1String("DATE")))
                continue;
            const QString c = nom_sql(q.value(1).toString(), false);
            const QString t = nom_sql(table, false);
            const QString jour_iso = QStringLiteral("substr(%1, 7, 4) || '-' || substr(%1, 4, 2) || '-' || substr(%1, 1, 2)").arg(c);
            if (date_heure) {
                reecrit(t, c, jour_iso + QStringLiteral(" || substr(%1, 11)").arg(c), jour_en_tete, date_heure_valide);
                reecrit(t, c, QStringLiteral("substr(%1, 1, 10) || ' ' || substr(%1, 12)").arg(c), iso + QStringLiteral("T*'"),
                        date_heure_valide);
            } else {
                reecrit(t, c, QStringLiteral("substr(%1, 1, 10)").arg(c), iso + QStringLiteral("?*'"), date_valide);
                reecrit(t, c, jour_iso, jour_en_tete, date_valide);
            }
        }
    }
    QString erreur;
    if (!exec_statements(db, lot, &erreur))
        throw erreur_donnees(erreur);
}

// Server dossiers compare their texts exactly, as dossier files do: every
// table of the dossier and its text columns take the binary collation
// utf8mb4_bin. Tables of earlier versions (case- and accent-blind
// collations) are converted once; a table already binary is left alone.
void collation_binaire_serveur(QSqlDatabase& db)
{
    const QStringList a_convertir = lit_liste(
        db, QStringLiteral("select distinct c.table_name from information_schema.columns c "
                           "join information_schema.tables t on t.table_schema = c.table_schema "
                           "and t.table_name = c.table_name and t.table_type = 'BASE TABLE' "
                           "where c.table_schema = database() and c.collation_name is not null "
                           "and c.collation_name <> 'utf8mb4_bin'"));
    const QStringList par_defaut = lit_liste(
        db, QStringLiteral("select table_name from information_schema.tables where table_schema = database() "
                           "and table_type = 'BASE TABLE' and (table_collation is null or table_collation <> 'utf8mb4_bin')"));
    if (a_convertir.isEmpty() && par_defaut.isEmpty())
        return;
    // Another workstation that holds a table open makes the change wait: not
    // for ever, the opening then fails with the server's message.
    execute_une(db, QStringLiteral("set session lock_wait_timeout = 60"));
    for (const QString& table : a_convertir)
        execute_une(db, QStringLiteral("alter table ") + nom_sql(table, true)
                            + QStringLiteral(" convert to character set utf8mb4 collate utf8mb4_bin"));
    for (const QString& table : par_defaut) {
        if (!a_convertir.contains(table))
            execute_une(db, QStringLiteral("alter table ") + nom_sql(table, true)
                                + QStringLiteral(" default character set utf8mb4 collate utf8mb4_bin"));
    }
}

} // namespace

bool TDataModule1::execute_sql(const QString& connexion, const QString& xstsql, const QString& xstsql1,
                               const QString& xstsql2)
{
    QString texte = xstsql;
    if (!xstsql1.isEmpty())
        texte += QLatin1Char('\n') + xstsql1;
    if (!xstsql2.isEmpty())
        texte += QLatin1Char('\n') + xstsql2;
    const QStringList instructions = decoupe_script_sql(texte);

    QSqlDatabase db = QSqlDatabase::database(connexion, false);
    if (!db.isOpen())
        throw erreur_donnees(QStringLiteral("La connexion %1 n'est pas ouverte").arg(connexion));
    if (instructions.isEmpty())
        return true;

    // Several statements run all or nothing (inside a transaction of the
    // caller, as a savepoint of it).
    QList<BoundStatement> lot;
    for (const QString& instruction : instructions)
        lot << BoundStatement{instruction, {}};
    QString erreur;
    QSqlError erreur_sql;
    if (!exec_statements(db, lot, &erreur, nullptr, nullptr, &erreur_sql))
        throw erreur_donnees(erreur_sql.isValid() ? texte_erreur(erreur_sql) : erreur);
    return true;
}

void TDataModule1::execute_script(const QString& connexion, const QString& fichier, bool moteur)
{
    const QString texte = lit_script_sql(fichier);
    if (texte.isNull())
        throw erreur_donnees(QStringLiteral("Script introuvable : ") + fichier);
    execute_sql(connexion, moteur ? script_moteur(texte) : texte, QString(), QString());
}

bool TDataModule1::dossier_TableExists(const QString& ATableName)
{
    return table_existe(UNconnection_dossier, ATableName);
}

bool TDataModule1::dossier_champsexists(const QString& ATableName, const QString& Afieldname)
{
    return colonne_existe(UNconnection_dossier, ATableName, Afieldname);
}

bool TDataModule1::dossier_execsql(const QString& xstsql, const QString& xstsql1, const QString& xstsql2)
{
    return execute_sql(UNconnection_dossier, xstsql, xstsql1, xstsql2);
}

bool TDataModule1::import_TableExists(const QString& ATableName)
{
    return table_existe(UniConnection_import, ATableName);
}

bool TDataModule1::import_champsexists(const QString& ATableName, const QString& Afieldname)
{
    return colonne_existe(UniConnection_import, ATableName, Afieldname);
}

bool TDataModule1::import_execsql(const QString& xstsql, const QString& xstsql1, const QString& xstsql2)
{
    return execute_sql(UniConnection_import, xstsql, xstsql1, xstsql2);
}

void TDataModule1::cree_tables_dossier(const QString& xnomdossier, const QString& xemplacement, int xport,
                                       const QString& xuser, const QString& xmdp)
{
    const QString& d = UNconnection_dossier;
    if (!dossier_TableExists(QStringLiteral("identification_societe"))) {
        try {
            execute_script(d, chemin_sql + QStringLiteral("create_identification_societe.sql.txt"), true);
        } catch (const std::exception&) {
            execute_script(d, chemin_sql + QStringLiteral("create_identification_societe_mysql8.sql.txt"), true);
        }
    }
    static const char* const tables[] = {
        "exercice",
        "plan_comptable2014",
        "famille_compte",
        "batch_numerisation",
        "batch_numerisation_page",
        "batch_numerisation_element",
        "batch_numerisation_page_ligne",
        "batch_numerisation_page_detail",
        "guide_achats",
        "parametres_fournisseurs",
        "parametres_colonnes",
        "exports_en_cours",
    };
    for (const char* t : tables) {
        const QString table = QString::fromLatin1(t);
        if (dossier_TableExists(table))
            continue;
        execute_script(d, chemin_sql + QStringLiteral("create_") + table + QStringLiteral(".sql.txt"), true);
        if (table == QLatin1String("batch_numerisation_page"))
            execute_script(d, chemin_sql + script_index_ifs1, false);
    }
    execute_script(d, chemin_sql + script_index_nom_fichier, false);

    ajoute_colonnes_manquantes();
    {
        QSqlDatabase db = QSqlDatabase::database(d, false);
        if (est_fichier(db))
            convertit_dates_fichier(db);
        else
            collation_binaire_serveur(db);
    }
    memorise_dossier_catalogue(xnomdossier, xemplacement, xport, xuser, xmdp);
    charge_filtres(true);
    charge_filtres(false);
    charge_config(true);
}

void TDataModule1::ajoute_colonnes_manquantes()
{
    const QString& d = UNconnection_dossier;
    for (const colonne_ajoutee& c : colonnes_page) {
        const QString colonne = QString::fromLatin1(c.colonne);
        if (dossier_champsexists(QString::fromLatin1(c.table), colonne))
            continue;
        execute_script(d, chemin_sql + QStringLiteral("alter_batch_numerisation_page_") + colonne + QStringLiteral(".sql"),
                       false);
        if (colonne == QLatin1String("ifs1"))
            execute_script(d, chemin_sql + script_index_ifs1, false);
    }
    for (const char* c : colonnes_societe) {
        const QString colonne = QString::fromLatin1(c);
        if (!dossier_champsexists(QStringLiteral("identification_societe"), colonne))
            execute_script(d, chemin_sql + QStringLiteral("alter_") + colonne + QStringLiteral(".sql.txt"), false);
    }
    for (const char* c : colonnes_fournisseurs) {
        const QString colonne = QString::fromLatin1(c);
        if (!dossier_champsexists(QStringLiteral("parametres_fournisseurs"), colonne))
            execute_script(d, chemin_sql + QStringLiteral("alter_") + colonne + QStringLiteral(".sql.txt"), false);
    }
}

void TDataModule1::ajoute_colonnes_import()
{
    for (int i = 0; i < colonnes_fournisseurs_import; ++i) {
        const QString colonne = QString::fromLatin1(colonnes_fournisseurs[i]);
        if (!import_champsexists(QStringLiteral("parametres_fournisseurs"), colonne))
            execute_script(UniConnection_import, chemin_sql + QStringLiteral("alter_") + colonne + QStringLiteral(".sql.txt"),
                           false);
    }
}

bool TDataModule1::dossier_base_connect(const QString& xnomdossier, const QString& xemplacement, int xport,
                                        const QString& xuser, const QString& xmdp)
{
    dossier_base_disconnect();
    int etape = 0;
    if (QSqlDatabase::database(UNconnection_dossier, false).isOpen())
        return false;

    bool reussi = false;
    QString cause;
    try {
        etape = 1;
        prepare_connexion(UNconnection_dossier, xnomdossier, xemplacement, xport, xuser, xmdp);
        {
            QSqlDatabase db = QSqlDatabase::database(UNconnection_dossier, false);
            if (!db.open())
                throw echec_ouverture(texte_erreur(db.lastError()));
            chemin_sql = chemin_prog + (est_fichier(db) ? QStringLiteral("SQL_sqlite/") : QStringLiteral("sql/"));
            compare_textes_exactement(db);
        }
        curseur_attente();

        etape = 2;
        cree_tables_dossier(xnomdossier, xemplacement, xport, xuser, xmdp);

        etape = 3;
        chargeplan();

        etape = 4;
        UniTable_societe->close();
        if (!UniTable_societe->open())
            throw echec_ouverture(UniTable_societe->lastError());

        etape = 5;
        Table& societe = *UniTable_societe;
        if (societe.fieldByName(QStringLiteral("RAISON_SOC")).asString().isEmpty()) {
            // The dossier's one company row; a table left without it gets it
            // back rather than refusing the dossier for ever.
            if (!(societe.isEmpty() ? societe.append() : societe.edit()))
                throw echec_ouverture(societe.lastError());
            societe.fieldByName(QStringLiteral("RAISON_SOC")).set(majuscule_initiale(xnomdossier));
            if (!repertoire_scans.isEmpty()) {
                const QString nom_fichier = texte_nom_fichier(xnomdossier);
                if (nom_fichier.trimmed().isEmpty())
                    throw echec_ouverture(QStringLiteral("aucun nom de dossier de scans pour ") + xnomdossier);
                QString rens02 = repertoire_scans;
                if (!rens02.endsWith(QLatin1Char('/')) && !rens02.endsWith(QLatin1Char('\\')))
                    rens02 += QLatin1Char('/');
                rens02 += nom_fichier;
                const QString rens06 = rens02 + QStringLiteral("/fusion");
                const QString rens07 = rens02 + QStringLiteral("/auto");
                for (const auto& [colonne, chemin] : {std::pair{QStringLiteral("RENS_02"), rens02},
                                                      std::pair{QStringLiteral("RENS_06"), rens06},
                                                      std::pair{QStringLiteral("RENS_07"), rens07}}) {
                    societe.fieldByName(colonne).set(chemin);
                    if (!QDir().mkpath(chemin))
                        throw echec_ouverture(QStringLiteral("dossier impossible à créer : ") + chemin);
                }
            }
            if (!societe.post()) {
                const QString erreur = societe.lastError();
                societe.cancel();
                throw echec_ouverture(erreur);
            }
        }
        reussi = true;
    } catch (...) {
        cause = cause_exception();
    }

    curseur_normal();
    if (!reussi) {
        ecriteverreur(QStringLiteral("Connection au dossier ") + xnomdossier + QStringLiteral(" impossible, étape ")
                      + QString::number(etape) + QStringLiteral(" : ") + cause);
        affiche_message(QStringLiteral("Connection au dossier ") + xnomdossier + QStringLiteral(" impossible.")
                            + QStringLiteral("\r\r") + QStringLiteral("Les parametres de votre serveur ont changé.")
                            + QStringLiteral("\r") + QStringLiteral("Contactez votre administrateur réseau.")
                            + QStringLiteral("\r") + QStringLiteral("Erreur numéro ") + QString::number(etape),
                        true, 0);
        return false;
    }
    nom_dossier = UniTable_societe->fieldByName(QStringLiteral("RAISON_SOC")).asString();
    ecritev(QStringLiteral("Ouverture dossier ") + xnomdossier);
    return true;
}

void TDataModule1::dossier_base_disconnect()
{
    QSqlDatabase db = QSqlDatabase::database(UNconnection_dossier, false);
    if (!db.isValid() || !db.isOpen())
        return;
    if (!liste_erreurs.isEmpty()) {
        ecritev(QStringLiteral("Voir liste des erreurs dans fichier log TALVANE ERREURS."));
        ecriteverreur(QString());
        ecriteverreur(QStringLiteral("Liste des erreurs dans dossier : ") + nom_dossier);
        ecriteverreur(QStringLiteral("Erreur(s) : ") + QStringLiteral("\r\n") + liste_erreurs);
        liste_erreurs.clear();
        erreurs_signalees = true;
    }
    ecritev(QStringLiteral("fermeture dossier ") + nom_dossier);
    ecritev(QString());
    nom_dossier.clear();
    // Every dataset of the dossier is closed with the connection, the company
    // table first among them.
    UniTable_societe->close();
    for (Dataset* ds : findChildren<Dataset*>()) {
        if (ds->connectionName() == UNconnection_dossier)
            ds->close();
    }
    db.close();
}

bool TDataModule1::import_base_connect(const QString& xnomimport, const QString& xemplacement, int xport,
                                       const QString& xuser, const QString& xmdp)
{
    // A source left open by an earlier import is closed before it is set up
    // again.
    import_base_disconnect();
    bool trouve = false;
    try {
        prepare_connexion(UniConnection_import, xnomimport, xemplacement, xport, xuser, xmdp);
        QSqlDatabase db = QSqlDatabase::database(UniConnection_import, false);
        if (!db.open())
            throw echec_ouverture(texte_erreur(db.lastError()));
        // The open dossier is never its own source: nothing of it is read
        // or written through the import connection.
        if (meme_dossier(db, QSqlDatabase::database(UNconnection_dossier, false))) {
            import_base_disconnect();
            affiche_message(QStringLiteral("Importation impossible.\rLe dossier ") + xnomimport
                                + QStringLiteral(" est le dossier ouvert."),
                            false, 0);
            return false;
        }
        compare_textes_exactement(db);
        curseur_attente();
        trouve = import_TableExists(QStringLiteral("parametres_fournisseurs"));
        if (trouve)
            ajoute_colonnes_import();
    } catch (...) {
        curseur_normal();
        ecriteverreur(QStringLiteral("Connection au dossier ") + xnomimport + QStringLiteral(" impossible : ")
                      + cause_exception());
        affiche_message(QStringLiteral("Connection au dossier ") + xnomimport + QStringLiteral(" impossible.")
                            + QStringLiteral("\r\r") + QStringLiteral("Dossier obsolète ou moteur serveur arreté.")
                            + QStringLiteral("\r") + QStringLiteral("Contactez votre administrateur réseau."),
                        true, 0);
        return false;
    }
    curseur_normal();
    if (!trouve) {
        import_base_disconnect();
        affiche_message(QStringLiteral("Table parametres_fournisseurs inexistante sur dossier ") + xnomimport, false, 0);
        return false;
    }
    return true;
}

void TDataModule1::import_base_disconnect()
{
    curseur_normal();
    QSqlDatabase db = QSqlDatabase::database(UniConnection_import, false);
    if (!db.isValid() || !db.isOpen())
        return;
    for (Dataset* ds : findChildren<Dataset*>()) {
        if (ds->connectionName() == UniConnection_import)
            ds->close();
    }
    db.close();
}
