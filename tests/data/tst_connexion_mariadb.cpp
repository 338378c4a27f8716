// Opening and upgrade of server dossiers on a real MariaDB server, reached
// through TALVANE_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD (scripts/test.sh
// starts one). Every case works in scratch databases of its own, named after
// this run and dropped afterwards. Without a server the cases are skipped,
// except under CI=true where that is a failure.
#include "Udatamodule1.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "memtable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Serveur {
    bool present = false;
    bool configure = false;
    QString raison;
    QString hote, utilisateur, mot_de_passe;
    int port = 3306;
};

Serveur serveur;
const QString connexion_admin = QStringLiteral("tst_connexion_admin");
const QString prefixe = QStringLiteral("tst_connexion_%1_%2_")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
int compteur = 0;
QStringList bases_creees;

#define BESOIN_MARIADB()                                                                         \
    do {                                                                                         \
        if (!serveur.present) {                                                                  \
            if (serveur.configure)                                                               \
                QFAIL(qPrintable(QStringLiteral("MariaDB injoignable : ") + serveur.raison));    \
            if (qgetenv("CI") == "true")                                                         \
                QFAIL(qPrintable(QStringLiteral("MariaDB requis sous CI : ") + serveur.raison)); \
            QSKIP(qPrintable(QStringLiteral("MariaDB absent : ") + serveur.raison));             \
        }                                                                                        \
    } while (0)

QString identifiant(const QString& nom)
{
    QString n = nom;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

QSqlDatabase admin()
{
    return QSqlDatabase::database(connexion_admin, false);
}

bool execute_admin(const QString& sql, QString* erreur = nullptr)
{
    QSqlQuery q(admin());
    if (q.exec(sql))
        return true;
    if (erreur)
        *erreur = sql + QStringLiteral(" : ") + q.lastError().text();
    return false;
}

QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
{
    QSqlQuery q(admin());
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

QStringList liste(const QString& sql, const QVariantList& valeurs = {})
{
    QSqlQuery q(admin());
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    QStringList r;
    if (!q.exec())
        return {QStringLiteral("erreur : ") + q.lastError().text()};
    while (q.next()) {
        QStringList champs;
        for (int i = 0; i < q.record().count(); ++i)
            champs << q.value(i).toString();
        r << champs.join(QLatin1Char('|'));
    }
    return r;
}

// A new, empty scratch database; its name is unique to this run.
QString nouvelle_base(const QString& suffixe = QString())
{
    const QString nom = prefixe + QString::number(++compteur) + suffixe;
    QString erreur;
    if (!execute_admin(QStringLiteral("CREATE DATABASE ") + identifiant(nom)
                           + QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"),
                       &erreur)) {
        qWarning("%s", qPrintable(erreur));
        return QString();
    }
    bases_creees << nom;
    return nom;
}

void supprime_bases()
{
    for (const QString& nom : std::as_const(bases_creees))
        execute_admin(QStringLiteral("DROP DATABASE IF EXISTS ") + identifiant(nom));
    bases_creees.clear();
}

const QStringList tables_dossier = {
    QStringLiteral("identification_societe"),       QStringLiteral("exercice"),
    QStringLiteral("plan_comptable2014"),           QStringLiteral("famille_compte"),
    QStringLiteral("batch_numerisation"),           QStringLiteral("batch_numerisation_page"),
    QStringLiteral("batch_numerisation_element"),   QStringLiteral("batch_numerisation_page_ligne"),
    QStringLiteral("batch_numerisation_page_detail"), QStringLiteral("guide_achats"),
    QStringLiteral("parametres_fournisseurs"),      QStringLiteral("parametres_colonnes"),
};

// The columns that dossiers of older versions lack, table by table.
const QList<QPair<QString, QStringList>> colonnes_ajoutees = {
    {QStringLiteral("batch_numerisation_page"),
     {"option1", "option2", "option3", "autorise_compta", "autorise_gestion", "REF_COMPTA", "REF_GESTION", "type_doc",
      "ifs1", "ifs2", "ifs3"}},
    {QStringLiteral("identification_societe"),
     {"EXO_TVA", "TX_TVA_01", "TX_TVA_02", "TX_TVA_03", "TX_TVA_04", "TX_TVA_05", "TX_TVA_06", "TX_TVA_07",
      "CPTE_TVA_ACH", "CPTE_TVA_IMO", "CODE_JO", "CPTE_TVA_VTE1", "CPTE_TVA_VTE2", "CODE_JOVTE"}},
    {QStringLiteral("parametres_fournisseurs"),
     {"CLE_PUBLIC", "CLE_PRIVE", "Num_fact_yb", "date_yb", "HT_yb", "TVA_yb", "TVA2_yb", "TTC_yb", "ACC1_yb",
      "ACC2_yb", "ACC3_yb", "ACC1_immo", "ACC1_seuil_immo", "ACC1_immo2", "ACC1_seuil_immo2", "ACC1_immo3",
      "ACC1_seuil_immo3"}},
};

QStringList colonnes_de(const QString& base, const QString& table)
{
    QStringList r;
    for (const QString& c : liste(QStringLiteral("select upper(column_name) from information_schema.columns "
                                                 "where table_schema = ? and lower(table_name) = ?"),
                                  {base, table}))
        r << c;
    return r;
}

// A program folder holding the supplied scripts.
struct Programme {
    QTemporaryDir tmp;
    QString prog;
    std::unique_ptr<TDataModule1> dm;

    Programme()
    {
        prog = tmp.path() + QStringLiteral("/programme");
        for (const QString& d : {QStringLiteral("sql"), QStringLiteral("SQL_sqlite")}) {
            QDir().mkpath(prog + QLatin1Char('/') + d);
            QDirIterator it(QStringLiteral(TALVANE_SOURCE_DIR "/") + d, QDir::Files);
            while (it.hasNext()) {
                it.next();
                QFile::copy(it.filePath(), prog + QLatin1Char('/') + d + QLatin1Char('/') + it.fileName());
            }
        }
        nom_log_histo = tmp.path() + QStringLiteral("/histo");
        nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
        dm = std::make_unique<TDataModule1>(prog);
    }
    ~Programme()
    {
        dm->dossier_base_disconnect();
        dm->import_base_disconnect();
        dm.reset();
    }
    bool ouvre(const QString& base, const QString& mot_de_passe = serveur.mot_de_passe, int port = serveur.port)
    {
        return dm->dossier_base_connect(base, serveur.hote, port, serveur.utilisateur, mot_de_passe);
    }
    QString erreurs() const
    {
        QFile f(nom_log_erreurs + QStringLiteral(".log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// A server dossier as an older version left it: made by a first opening,
// then stripped of the columns added since, with values in its company row.
QString ancien_dossier(Programme& p)
{
    const QString base = nouvelle_base();
    if (base.isEmpty() || !p.ouvre(base))
        return QString();
    p.dm->dossier_base_disconnect();
    for (const auto& [table, colonnes] : colonnes_ajoutees) {
        for (const QString& c : colonnes) {
            if (!execute_admin(QStringLiteral("ALTER TABLE ") + identifiant(base) + QLatin1Char('.') + table
                               + QStringLiteral(" DROP COLUMN ") + c))
                return QString();
        }
    }
    if (!execute_admin(QStringLiteral("UPDATE ") + identifiant(base)
                       + QStringLiteral(".identification_societe SET RAISON_SOC = 'Martin SA', SIRET = '73282932000074'")))
        return QString();
    return base;
}

QString message_echec(const QString& nom, int etape)
{
    return QStringLiteral("Connection au dossier ") + nom + QStringLiteral(" impossible.\r\r")
           + QStringLiteral("Les parametres de votre serveur ont changé.\r")
           + QStringLiteral("Contactez votre administrateur réseau.\rErreur numéro ") + QString::number(etape)
           + QStringLiteral("\r\n");
}

// A port on which nothing listens: a stopped server.
int port_libre()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 1;
    const int port = s.serverPort();
    s.close();
    return port;
}

} // namespace

class TstConnexionMariadb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QByteArray hote = qgetenv("TALVANE_TEST_MYSQL_HOST");
        if (hote.isEmpty()) {
            serveur.raison = QStringLiteral("TALVANE_TEST_MYSQL_HOST n'est pas défini "
                                            "(scripts/test.sh démarre un serveur de test)");
            return;
        }
        serveur.configure = true;
        serveur.hote = QString::fromLocal8Bit(hote);
        bool ok = false;
        const int port = qEnvironmentVariableIntValue("TALVANE_TEST_MYSQL_PORT", &ok);
        if (ok)
            serveur.port = port;
        serveur.utilisateur = qEnvironmentVariable("TALVANE_TEST_MYSQL_USER");
        serveur.mot_de_passe = qEnvironmentVariable("TALVANE_TEST_MYSQL_PASSWORD");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connexion_admin);
        db.setHostName(serveur.hote);
        db.setPort(serveur.port);
        db.setUserName(serveur.utilisateur);
        db.setPassword(serveur.mot_de_passe);
        if (db.open())
            serveur.present = true;
        else
            serveur.raison = QStringLiteral("connexion à %1:%2 impossible : %3")
                                 .arg(serveur.hote)
                                 .arg(serveur.port)
                                 .arg(db.lastError().text());
    }

    void init()
    {
        reinit_globales();
        mode_tache_de_fond = true;
    }

    void cleanup() { supprime_bases(); }

    void cleanupTestCase()
    {
        supprime_bases();
        {
            QSqlDatabase db = admin();
            db.close();
        }
        QSqlDatabase::removeDatabase(connexion_admin);
    }

    void new_server_dossier_gets_every_table()
    {
        BESOIN_MARIADB();
        Programme p;
        const QString base = nouvelle_base();
        QVERIFY(!base.isEmpty());
        QVERIFY(p.ouvre(base));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        TDataModule1& dm = *p.dm;
        QCOMPARE(dm.chemin_sql, p.prog + QStringLiteral("/sql/"));
        QCOMPARE(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).driverName(),
                 QStringLiteral("QMYSQL"));
        QCOMPARE(dm.nom_dossier, majuscule_initiale(base));

        // Every table, InnoDB in utf8mb4.
        const QStringList tables = liste(QStringLiteral("select lower(table_name), engine, table_collation "
                                                        "from information_schema.tables where table_schema = ? "
                                                        "order by 1"),
                                         {base});
        QStringList attendues;
        for (const QString& t : tables_dossier)
            attendues << t + QStringLiteral("|InnoDB|utf8mb4_unicode_ci");
        attendues.sort();
        QStringList trouvees;
        for (const QString& t : tables) {
            QStringList c = t.split(QLatin1Char('|'));
            QVERIFY2(c.size() == 3 && c[2].startsWith(QStringLiteral("utf8mb4")), qPrintable(t));
            trouvees << c[0] + QStringLiteral("|") + c[1] + QStringLiteral("|utf8mb4_unicode_ci");
        }
        trouvees.sort();
        QCOMPARE(trouvees, attendues);
        for (const auto& [table, colonnes] : colonnes_ajoutees) {
            const QStringList presentes = colonnes_de(base, table);
            for (const QString& c : colonnes)
                QVERIFY2(presentes.contains(c.toUpper()), qPrintable(table + QLatin1Char('.') + c));
        }
        QCOMPARE(valeur(QStringLiteral("select count(*) from information_schema.statistics where table_schema = ? "
                                       "and index_name = 'batch_numerisation_page_ifs1'"),
                        {base}).toInt(), 1);

        // The company row, and the default chart (the unattended answer),
        // its labels whole.
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + identifiant(base)
                        + QStringLiteral(".identification_societe")).toInt(), 1);
        QVERIFY(valeur(QStringLiteral("select count(*) from ") + identifiant(base)
                       + QStringLiteral(".Plan_comptable2014")).toInt() > 700);
        QCOMPARE(valeur(QStringLiteral("select Libelle from ") + identifiant(base)
                        + QStringLiteral(".Plan_comptable2014 where Compte = '1012000000'")).toString(),
                 QStringLiteral("Capital souscrit - appelé, non versé"));

        // The catalogue knows the server, port, user and the password,
        // encrypted.
        dm.dossier_base_disconnect();
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogue"));
            c.setDatabaseName(dm.chemin_commun + QStringLiteral("base_systeme.db"));
            QVERIFY(c.open());
            QSqlQuery q(c);
            q.prepare(QStringLiteral("select \"database\", option01, RENS_03, RENS_04 from liste_dossiers2023 "
                                     "where RAISON_SOC = ?"));
            q.addBindValue(base);
            QVERIFY(q.exec());
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), serveur.hote);
            QCOMPARE(q.value(1).toInt(), serveur.port);
            QCOMPARE(q.value(2).toString(), serveur.utilisateur);
            QVERIFY(q.value(3).toString() != serveur.mot_de_passe);
            QCOMPARE(decrypte_texte(q.value(3).toString()), serveur.mot_de_passe);
            q.finish();
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("catalogue"));
    }

    void name_with_quote_and_blanks_is_one_database()
    {
        BESOIN_MARIADB();
        Programme p;
        const QString base = nouvelle_base(QStringLiteral(" l'atelier"));
        QVERIFY(!base.isEmpty());
        repertoire_scans = p.tmp.path() + QStringLiteral("/scans");
        QVERIFY(p.ouvre(base));
        QVERIFY(valeur(QStringLiteral("select count(*) from information_schema.tables where table_schema = ?"),
                       {base}).toInt() >= 12);
        QCOMPARE(p.dm->nom_dossier, majuscule_initiale(base));
        QVERIFY(QDir(repertoire_scans + QLatin1Char('/') + texte_nom_fichier(base) + QStringLiteral("/auto")).exists());
    }

    void old_server_dossier_gets_its_missing_columns()
    {
        BESOIN_MARIADB();
        Programme p;
        const QString base = ancien_dossier(p);
        QVERIFY(!base.isEmpty());
        QVERIFY(!colonnes_de(base, QStringLiteral("identification_societe")).contains(QStringLiteral("CODE_JOVTE")));
        QVERIFY(p.ouvre(base));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        QCOMPARE(p.dm->nom_dossier, QStringLiteral("Martin SA"));
        QCOMPARE(p.dm->UniTable_societe->fieldByName(QStringLiteral("SIRET")).asString(),
                 QStringLiteral("73282932000074"));
        QVERIFY(p.dm->UniTable_societe->fieldByName(QStringLiteral("CODE_JOVTE")).isNull());
        for (const auto& [table, colonnes] : colonnes_ajoutees) {
            const QStringList presentes = colonnes_de(base, table);
            for (const QString& c : colonnes)
                QVERIFY2(presentes.contains(c.toUpper()), qPrintable(table + QLatin1Char('.') + c));
        }
        QCOMPARE(valeur(QStringLiteral("select count(*) from information_schema.statistics where table_schema = ? "
                                       "and index_name = 'batch_numerisation_page_ifs1'"),
                        {base}).toInt(), 1);
    }

    void reopening_changes_nothing()
    {
        BESOIN_MARIADB();
        Programme p;
        const QString base = nouvelle_base();
        QVERIFY(p.ouvre(base));
        p.dm->dossier_base_disconnect();
        const QString structure = QStringLiteral(
            "select lower(table_name), lower(column_name), column_type from information_schema.columns "
            "where table_schema = ? order by 1, 2");
        const QStringList avant = liste(structure, {base});
        const int comptes = valeur(QStringLiteral("select count(*) from ") + identifiant(base)
                                   + QStringLiteral(".Plan_comptable2014")).toInt();
        QVERIFY(p.ouvre(base));
        QVERIFY(p.ouvre(base));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
        p.dm->dossier_base_disconnect();
        QCOMPARE(liste(structure, {base}), avant);
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + identifiant(base)
                        + QStringLiteral(".Plan_comptable2014")).toInt(), comptes);
        QCOMPARE(valeur(QStringLiteral("select count(*) from ") + identifiant(base)
                        + QStringLiteral(".identification_societe")).toInt(), 1);
    }

    void switching_between_file_and_server_dossiers()
    {
        BESOIN_MARIADB();
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
        Programme p;
        const QString lieu = p.tmp.path() + QStringLiteral("/dossiers");
        QDir().mkpath(lieu);
        const QString base = nouvelle_base();
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Fichier"), lieu, 0, {}, {}));
        QVERIFY(dm.UniTable_plan->open());
        QCOMPARE(dm.chemin_sql, p.prog + QStringLiteral("/SQL_sqlite/"));
        QVERIFY(p.ouvre(base));
        QCOMPARE(dm.chemin_sql, p.prog + QStringLiteral("/sql/"));
        QCOMPARE(dm.nom_dossier, majuscule_initiale(base));
        QVERIFY(dm.UniTable_plan->open());
        QVERIFY(dm.UniTable_plan->recordCount() > 700);
        QVERIFY(dm.dossier_base_connect(QStringLiteral("Fichier"), lieu, 0, {}, {}));
        QCOMPARE(dm.nom_dossier, QStringLiteral("Fichier"));
        QCOMPARE(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false).driverName(),
                 QStringLiteral("QSQLITE"));
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));
    }

    void failed_opening_reports_its_step_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<int>("etape");
        QTest::newRow("mot de passe faux") << QStringLiteral("mot de passe faux") << 1;
        QTest::newRow("base absente") << QStringLiteral("base absente") << 1;
        QTest::newRow("serveur arrêté") << QStringLiteral("serveur arrêté") << 1;
        QTest::newRow("script de colonne absent") << QStringLiteral("alter absent") << 2;
    }
    void failed_opening_reports_its_step()
    {
        QFETCH(QString, cas);
        QFETCH(int, etape);
        BESOIN_MARIADB();
        Programme p;
        QString base;
        bool ouvert = true;
        if (cas == QStringLiteral("mot de passe faux")) {
            base = nouvelle_base();
            ouvert = p.ouvre(base, serveur.mot_de_passe + QStringLiteral("x"));
        } else if (cas == QStringLiteral("base absente")) {
            base = prefixe + QStringLiteral("absente");
            ouvert = p.ouvre(base);
        } else if (cas == QStringLiteral("serveur arrêté")) {
            base = nouvelle_base();
            ouvert = p.ouvre(base, serveur.mot_de_passe, port_libre());
        } else {
            base = ancien_dossier(p);
            QVERIFY(!base.isEmpty());
            QVERIFY(QFile::remove(p.prog + QStringLiteral("/sql/alter_CODE_JO.sql.txt")));
            ouvert = p.ouvre(base);
        }
        QVERIFY(!ouvert);
        QVERIFY2(liste_erreurs == message_echec(base, etape), qPrintable(p.erreurs()));
        QVERIFY(p.dm->nom_dossier.isEmpty());
        // The password is never written to the error log.
        QVERIFY(!p.erreurs().contains(serveur.mot_de_passe + QStringLiteral("x")));
        QVERIFY(p.erreurs().contains(QStringLiteral(", étape ") + QString::number(etape)));
    }

    void table_and_column_tests_and_execsql()
    {
        BESOIN_MARIADB();
        Programme p;
        const QString base = nouvelle_base();
        QVERIFY(p.ouvre(base));
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.dossier_TableExists(QStringLiteral("PLAN_COMPTABLE2014")));
        QVERIFY(dm.dossier_TableExists(QStringLiteral("Batch_Numerisation")));
        QVERIFY(!dm.dossier_TableExists(QStringLiteral("batch")));
        QVERIFY(dm.dossier_champsexists(QStringLiteral("BATCH_NUMERISATION_PAGE"), QStringLiteral(" Ifs1 ")));
        QVERIFY(!dm.dossier_champsexists(QStringLiteral("batch_numerisation_page"), QStringLiteral("ifs")));

        dm.dossier_execsql(QStringLiteral("delete from Plan_comptable2014"));
        QVERIFY(dm.dossier_execsql(QStringLiteral("insert into Plan_comptable2014 (Compte) values ('1');"),
                                   QStringLiteral("insert into Plan_comptable2014 (Compte) values ('2')")));
        bool leve = false;
        try {
            dm.dossier_execsql(QStringLiteral("insert into Plan_comptable2014 (Compte) values ('3');"
                                              "insert into Plan_comptable2014 (Compte) values ('1')"));
        } catch (const erreur_donnees&) {
            leve = true;
        }
        QVERIFY(leve);
        QCOMPARE(liste(QStringLiteral("select Compte from ") + identifiant(base)
                       + QStringLiteral(".Plan_comptable2014 order by Compte")),
                 QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    }

    void import_from_a_server_source()
    {
        BESOIN_MARIADB();
        Programme p;
        const QString source = ancien_dossier(p);
        QVERIFY(!source.isEmpty());
        const QString vide = nouvelle_base();
        QVERIFY(execute_admin(QStringLiteral("CREATE TABLE ") + identifiant(vide) + QStringLiteral(".autre (x INT)")));
        TDataModule1& dm = *p.dm;
        QVERIFY(dm.import_base_connect(source, serveur.hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe));
        const QStringList cartes = colonnes_de(source, QStringLiteral("parametres_fournisseurs"));
        const QStringList attendues = colonnes_ajoutees.at(2).second;
        for (int i = 0; i < attendues.size(); ++i)
            QCOMPARE(cartes.contains(attendues.at(i).toUpper()), i < 11);
        dm.import_base_disconnect();
        QVERIFY(!QSqlDatabase::database(TDataModule1::UniConnection_import, false).isOpen());

        QVERIFY(!dm.import_base_connect(vide, serveur.hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe));
        QCOMPARE(liste_erreurs, QStringLiteral("Table parametres_fournisseurs inexistante sur dossier ") + vide
                                    + QStringLiteral("\r\n"));
        liste_erreurs.clear();
        QVERIFY(!dm.import_base_connect(vide, serveur.hote, port_libre(), serveur.utilisateur, serveur.mot_de_passe));
        QCOMPARE(liste_erreurs, QStringLiteral("Connection au dossier ") + vide
                                    + QStringLiteral(" impossible.\r\rDossier obsolète ou moteur serveur arreté.\r"
                                                     "Contactez votre administrateur réseau.\r\n"));
    }
};

QTEST_MAIN(TstConnexionMariadb)
#include "tst_connexion_mariadb.moc"
