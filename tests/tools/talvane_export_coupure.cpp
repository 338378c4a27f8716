// Runs one real export of a dossier file, as the export dialog does, so
// that a test can kill it while it puts its files in place (the test sets
// TALVANE_TEST_ARRET_POSE, which the placing reads):
//   talvane_export_coupure <dossier file> <layout index> <export file> <amount in cents>
// A dossier given as "mysql:<database>" is that database of the test server
// named by TALVANE_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD.
// Exit status 0 when the export is done, 1 when it failed (its message on
// the standard output), 2 on a wrong call.

#include "../accounting/export_coupure.h"
#include "images_export_pdf.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream sortie(stdout);
    if (args.size() != 5) {
        sortie << "usage: talvane_export_coupure <dossier> <index> <fichier> <montant>\n";
        return 2;
    }
    int code = 2;
    {
        const QString serveur = QStringLiteral("mysql:");
        const bool sur_serveur = args.at(1).startsWith(serveur);
        QSqlDatabase db = QSqlDatabase::addDatabase(sur_serveur ? QStringLiteral("QMYSQL") : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("coupure"));
        if (sur_serveur) {
            db.setDatabaseName(args.at(1).mid(serveur.size()));
            db.setHostName(qEnvironmentVariable("TALVANE_TEST_MYSQL_HOST"));
            if (const int port = qEnvironmentVariableIntValue("TALVANE_TEST_MYSQL_PORT"); port > 0)
                db.setPort(port);
            db.setUserName(qEnvironmentVariable("TALVANE_TEST_MYSQL_USER"));
            db.setPassword(qEnvironmentVariable("TALVANE_TEST_MYSQL_PASSWORD"));
        } else {
            db.setDatabaseName(args.at(1));
        }
        if (!db.open()) {
            sortie << db.lastError().text() << '\n';
            return 2;
        }
        const issue_export r = lance_export_dossier(args.at(2).toInt(), export_test::table_coupure(args.at(4).toLongLong()),
                                                    export_test::contexte(args.at(3)), db);
        sortie << r.message << '\n';
        code = r.reussi ? 0 : 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("coupure"));
    return code;
}
