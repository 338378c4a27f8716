/*
 * Prepares program folders and dossiers on disk and runs the built program on them. The
 * programme_test fixture fills a temporary folder with scripts, points the global log names beside
 * it and then builds its data module. cree_dossier_surveille works through a short-lived module of
 * its own, which it publishes in DataModule1 for the time of the call. copie_programme_construit,
 * demarre_avec and termine follow one another for tests that need the real executable as a
 * separate process.
 */
#include "programme_test.h"
#include <unistd.h>

#include "Udatamodule1.h"
#include "Utools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A log that does not exist reads as an empty string, the same as an empty log.
QString lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

bool copie_scripts(const QString& programme, bool avec_plans)
{
    bool ok = true;
    for (const QString& d : {QStringLiteral("sql"), QStringLiteral("SQL_sqlite")}) {
        const QString cible = programme + QLatin1Char('/') + d;
        QDir().mkpath(cible);
        QDirIterator it(QStringLiteral(TALVANE_SOURCE_DIR "/") + d, QDir::Files);
        while (it.hasNext()) {
            it.next();
            if (!avec_plans && it.fileName().endsWith(QLatin1String(".csv")))
                continue;
            // QFile::copy never overwrites, so a second call on the same folder returns false; the
            // remaining files are still tried.
            if (!QFile::copy(it.filePath(), cible + QLatin1Char('/') + it.fileName()))
                ok = false;
        }
    }
    return ok;
}

QString cree_dossier_surveille(const QString& prog, const QString& nom, const QString& surveille,
                               const QStringList& sql)
{
    QString erreur;
    mode_tache_de_fond = true;  // the chart question takes its default
    {
        TDataModule1 dm(prog);
        DataModule1 = &dm;
        if (!dm.dossier_base_connect(nom, dm.chemin_dossiers, 0, QString(), QString())) {
            erreur = QStringLiteral("dossier_base_connect a échoué");
        } else {
            // The query lives in this inner block, so it is destroyed before
            // dossier_base_disconnect runs below.
            QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
            q.prepare(QStringLiteral("update identification_societe set SIRET = ?, RENS_07 = ?"));
            q.addBindValue(QStringLiteral("73282932000074"));
            q.addBindValue(surveille);
            if (!q.exec())
                erreur = q.lastError().text();
            for (const QString& s : sql) {
                // The first failure stops the later statements, and its text names the statement
                // that failed.
                if (erreur.isEmpty() && !q.exec(s))
                    erreur = s + QStringLiteral(" : ") + q.lastError().text();
            }
        }
        dm.dossier_base_disconnect();
        DataModule1 = nullptr;
    }
    mode_tache_de_fond = false;
    // Errors queued while the dossier was created are dropped, so a caller learns of a failure
    // from the returned text alone.
    liste_erreurs.clear();
    return erreur;
}

programme_test::programme_test()
{
    prog = tmp.path() + QStringLiteral("/programme");
    copie_scripts(prog);
    nom_log_histo = tmp.path() + QStringLiteral("/histo");
    nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
    dm = std::make_unique<TDataModule1>(prog);
}

programme_test::~programme_test()
{
    // The temporary folder is a member, so it is removed after this body, once the databases are
    // closed and the module is gone.
    dm->dossier_base_disconnect();
    dm->import_base_disconnect();
    dm.reset();
}

QString programme_test::histo() const
{
    return lit(nom_log_histo + QStringLiteral(".log"));
}

QString programme_test::erreurs() const
{
    return lit(nom_log_erreurs + QStringLiteral(".log"));
}

// A const at namespace scope is private to its file by default; the extern declaration in the
// header is what makes this list, and the next one, visible to the tests.
const QStringList tables_dossier = {
    QStringLiteral("identification_societe"),         QStringLiteral("exercice"),
    QStringLiteral("plan_comptable2014"),             QStringLiteral("famille_compte"),
    QStringLiteral("batch_numerisation"),             QStringLiteral("batch_numerisation_page"),
    QStringLiteral("batch_numerisation_element"),     QStringLiteral("batch_numerisation_page_ligne"),
    QStringLiteral("batch_numerisation_page_detail"), QStringLiteral("guide_achats"),
    QStringLiteral("parametres_fournisseurs"),        QStringLiteral("parametres_colonnes"),
    QStringLiteral("exports_en_cours"),
};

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

QString message_echec(const QString& nom, int etape)
{
    return QStringLiteral("Connection au dossier ") + nom + QStringLiteral(" impossible.\r\r")
           + QStringLiteral("Les parametres de votre serveur ont changé.\r")
           + QStringLiteral("Contactez votre administrateur réseau.\rErreur numéro ") + QString::number(etape)
           + QStringLiteral("\r\n");
}

QString message_echec_import(const QString& nom)
{
    return QStringLiteral("Connection au dossier ") + nom
           + QStringLiteral(" impossible.\r\rDossier obsolète ou moteur serveur arreté.\r"
                            "Contactez votre administrateur réseau.\r\n");
}

bool copie_arbre(const QString& source, const QString& cible)
{
    QDir().mkpath(cible);
    QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The source must come without a final slash: with "/a/sql", the file "/a/sql/x/y.sql"
        // keeps "/x/y.sql" and lands under the target. A source folder that does not exist yields
        // no file, and the function returns true.
        const QString dest = cible + f.mid(source.length());
        QDir().mkpath(QFileInfo(dest).path());
        if (!QFile::copy(f, dest))
            return false;
    }
    return true;
}

bool copie_programme_construit(const QString& prog, bool avec_tocr)
{
    const QString app = QStringLiteral(TALVANE_APP_DIR);
    QDir().mkpath(prog);
    const QString exe = prog + QStringLiteral("/talvane");
    // A hard link shares its content with the built program, so writing into it would change both.
    // The link fails across file systems, and the copy takes over.
    if (::link(QFile::encodeName(app + QStringLiteral("/talvane")).constData(), QFile::encodeName(exe).constData())
        != 0) {
        if (!QFile::copy(app + QStringLiteral("/talvane"), exe))
            return false;
        QFile::setPermissions(exe, QFile::permissions(app + QStringLiteral("/talvane")));
    }
    QStringList dossiers{QStringLiteral("sql"), QStringLiteral("SQL_sqlite"), QStringLiteral("bin_64"),
                         QStringLiteral("datas/commun"), QStringLiteral("modele")};
    if (avec_tocr)
        dossiers << QStringLiteral("bin");
    for (const QString& d : dossiers)
        if (!copie_arbre(app + QLatin1Char('/') + d, prog + QLatin1Char('/') + d))
            return false;
    return true;
}

std::unique_ptr<QProcess> demarre_avec(const QString& prog, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set in the child's environment alone, so the test's own windows keep their platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(prog + QStringLiteral("/talvane"), args);
    return p;
}

fin_programme termine(QProcess& p, int ms)
{
    fin_programme r;
    // A run that ended before this call (its end already seen by an event
    // loop meanwhile) has ended by itself too.
    r.fini = p.waitForFinished(ms) || p.state() == QProcess::NotRunning;
    if (!r.fini) {
        p.kill();
        // The killed process is waited for so that it is gone before its QProcess is destroyed;
        // statut and code keep their defaults, CrashExit and -1.
        p.waitForFinished(5000);
        return r;
    }
    r.statut = p.exitStatus();
    r.code = p.exitCode();
    return r;
}
