// The test MariaDB server of the test programs, reached through
// TALVANE_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD (scripts/test.sh
// starts one), and the scratch databases a program makes on it.
//
//     serveur_mariadb serveur(QStringLiteral("tst_exemple"));
//     void initTestCase() { serveur.connecte(); }
//     void cleanup() { serveur.supprime_bases(); }
//     void cleanupTestCase() { serveur.deconnecte(); }
//     void un_cas()
//     {
//         BESOIN_MARIADB(serveur);
//         const QString base = serveur.nouvelle_base();
//         ...
//     }
//
// A case that needs the server fails when the variables name a server that
// cannot be reached, or when they name none under CI=true; otherwise it is
// skipped with the reason.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTest>

class serveur_mariadb
{
public:
    // `prefixe` starts the names of the scratch databases and of the
    // administration connection; nothing is read or opened yet.
    explicit serveur_mariadb(const QString& prefixe);

    serveur_mariadb(const serveur_mariadb&) = delete;
    serveur_mariadb& operator=(const serveur_mariadb&) = delete;

    // Reads the variables and opens the administration connection (no
    // database chosen). `present` tells whether it opened.
    void connecte();
    // Drops the scratch databases, then closes and removes the
    // administration connection.
    void deconnecte();

    bool present = false;    // the administration connection is open
    bool configure = false;  // TALVANE_TEST_MYSQL_HOST names a server
    QString raison;          // why there is no server, when there is none
    QString hote, utilisateur, mot_de_passe;
    int port = 3306;

    // What a case that needs the server says when there is none, and
    // whether that is a failure rather than a skip.
    QString absence() const;
    bool absence_echoue() const;

    QSqlDatabase admin() const;
    // Runs one statement on the administration connection. Empty on
    // success, else the statement and the server's message.
    QString execute(const QString& sql) const;

    // A new, empty utf8mb4 database whose name is unique to this run:
    // the prefix, the process, the start time, a serial number, then
    // `suffixe`. Dropped by supprime_bases. Empty when the server refuses
    // it, with the reason in `erreur` when given, else in a warning.
    QString nouvelle_base(const QString& suffixe = QString(), QString* erreur = nullptr);
    // The start of the names nouvelle_base gives, for a name no database
    // carries.
    QString prefixe_bases() const { return prefixe_bases_; }
    // Creates the database `nom` as it is spelled, in the server's default
    // character set. Dropped by supprime_bases. Empty on success.
    QString cree_base(const QString& nom);
    // A database the code under test creates, to be dropped with the others.
    void a_supprimer(const QString& nom);
    // Drops the database `nom` now.
    void supprime_base(const QString& nom);
    // Drops every database made or recorded so far.
    void supprime_bases();

    // Adds the connection `connexion` to `base` with the server's host,
    // port, user and password, and opens it. Empty on success, else the
    // driver's message.
    QString ouvre(const QString& connexion, const QString& base) const;

private:
    QString connexion_admin_;
    QString prefixe_bases_;
    int compteur_ = 0;
    QStringList bases_;
};

// `nom` quoted as a MariaDB identifier (backquotes, inner ones doubled).
QString identifiant_sql(const QString& nom);

// In a test function (or init()): fails or skips it when there is no server.
#define BESOIN_MARIADB(s)                                  \
    do {                                                   \
        if (!(s).present) {                                \
            if ((s).absence_echoue())                      \
                QFAIL(qPrintable((s).absence()));          \
            QSKIP(qPrintable((s).absence()));              \
        }                                                  \
    } while (0)
