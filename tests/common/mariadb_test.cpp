/*
 * Keeps one named administration connection to a test server and creates and drops scratch
 * databases through it. connecte comes first: it fills in the address, the account and the flags
 * that absence, absence_echoue and the drops rely on. Names of created or announced databases
 * gather in bases_, the list supprime_bases works through. deconnecte does that last drop itself,
 * while the connection still exists.
 */
#include "mariadb_test.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool sous_ci()
{
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Doubling the inner backquotes keeps them from ending the identifier: a`b becomes `a``b`.
QString identifiant_sql(const QString& nom)
{
    QString n = nom;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// The time is cut to its last eight digits to keep names short: 1700000012345 ms gives 12345.
serveur_mariadb::serveur_mariadb(const QString& prefixe)
    : connexion_admin_(prefixe + QStringLiteral("_admin")),
      prefixe_bases_(QStringLiteral("%1_%2_%3_")
                         .arg(prefixe)
                         .arg(QCoreApplication::applicationPid())
                         .arg(QDateTime::currentMSecsSinceEpoch() % 100000000))
{
}

void serveur_mariadb::connecte()
{
    const QByteArray h = qgetenv("TALVANE_TEST_MYSQL_HOST");
    if (h.isEmpty()) {
        raison = QStringLiteral("TALVANE_TEST_MYSQL_HOST n'est pas défini (scripts/test.sh démarre un serveur de test)");
        return;
    }
    // Set before the connection is tried, so that a named server that does not answer counts as a
    // failure and not as a skip.
    configure = true;
    hote = QString::fromLocal8Bit(h);
    bool ok = false;
    const int p = qEnvironmentVariableIntValue("TALVANE_TEST_MYSQL_PORT", &ok);
    // An unset or unreadable port leaves the default 3306.
    if (ok)
        port = p;
    utilisateur = qEnvironmentVariable("TALVANE_TEST_MYSQL_USER");
    mot_de_passe = qEnvironmentVariable("TALVANE_TEST_MYSQL_PASSWORD");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connexion_admin_);
    db.setHostName(hote);
    db.setPort(port);
    db.setUserName(utilisateur);
    db.setPassword(mot_de_passe);
    if (db.open())
        present = true;
    else
        raison = QStringLiteral("connexion à %1:%2 impossible : %3").arg(hote).arg(port).arg(db.lastError().text());
}

void serveur_mariadb::deconnecte()
{
    // Tests the registration rather than `present`: a connection that failed to open is still
    // registered and has to be removed.
    if (!QSqlDatabase::contains(connexion_admin_))
        return;
    supprime_bases();
    // The handle from admin() is a temporary, gone before removeDatabase, which expects no copy of
    // the connection to be in use.
    admin().close();
    QSqlDatabase::removeDatabase(connexion_admin_);
    present = false;
}

QString serveur_mariadb::absence() const
{
    if (configure)
        return QStringLiteral("MariaDB injoignable : ") + raison;
    if (sous_ci())
        return QStringLiteral("MariaDB requis sous CI : ") + raison;
    return QStringLiteral("MariaDB absent : ") + raison;
}

bool serveur_mariadb::absence_echoue() const
{
    return configure || sous_ci();
}

QSqlDatabase serveur_mariadb::admin() const
{
    // false keeps the lookup from opening a closed connection.
    return QSqlDatabase::database(connexion_admin_, false);
}

QString serveur_mariadb::execute(const QString& sql) const
{
    QSqlQuery q(admin());
    return q.exec(sql) ? QString() : sql + QStringLiteral(" : ") + q.lastError().text();
}

QString serveur_mariadb::nouvelle_base(const QString& suffixe, QString* erreur)
{
    // The number rises before use, so names start at 1, and a refused creation still uses up its
    // number.
    const QString nom = prefixe_bases_ + QString::number(++compteur_) + suffixe;
    const QString e = execute(QStringLiteral("CREATE DATABASE ") + identifiant_sql(nom)
                              + QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
    if (!e.isEmpty()) {
        if (erreur)
            *erreur = e;
        else
            qWarning("%s", qPrintable(e));
        return QString();
    }
    bases_ << nom;
    return nom;
}

QString serveur_mariadb::cree_base(const QString& nom)
{
    const QString erreur = execute(QStringLiteral("CREATE DATABASE ") + identifiant_sql(nom));
    if (erreur.isEmpty())
        bases_ << nom;
    return erreur;
}

void serveur_mariadb::a_supprimer(const QString& nom)
{
    bases_ << nom;
}

void serveur_mariadb::supprime_base(const QString& nom)
{
    // IF EXISTS lets a name be dropped that was announced but never created.
    if (present)
        execute(QStringLiteral("DROP DATABASE IF EXISTS ") + identifiant_sql(nom));
    bases_.removeAll(nom);
}

void serveur_mariadb::supprime_bases()
{
    if (!present) {
        bases_.clear();
        return;
    }
    for (const QString& nom : std::as_const(bases_))
        execute(QStringLiteral("DROP DATABASE IF EXISTS ") + identifiant_sql(nom));
    bases_.clear();
}

QString serveur_mariadb::ouvre(const QString& connexion, const QString& base) const
{
    // The connection stays registered even when opening fails, and deconnecte does not remove it:
    // that is left to the caller.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connexion);
    db.setHostName(hote);
    db.setPort(port);
    db.setUserName(utilisateur);
    db.setPassword(mot_de_passe);
    db.setDatabaseName(base);
    return db.open() ? QString() : db.lastError().text();
}
