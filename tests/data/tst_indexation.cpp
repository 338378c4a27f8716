// Indexing of pages by search words on real dossier files (and one server
// dossier on MariaDB when one is reachable through TALVANE_TEST_MYSQL_HOST,
// _PORT, _USER and _PASSWORD): the word appended once to the matching
// pages, OCR confusions, the width of the index, words with quotes and SQL
// wildcards, the progress window with its cancel button, a failing
// transaction rolled back and reported, read errors raised.
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "formprogress.h"
#include "memtable.h"
#include "modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString siret_societe = QStringLiteral("73282932000074");


// ---- MariaDB ---------------------------------------------------------------

struct Serveur {
    bool present = false;
    bool configure = false;
    QString raison;
    QString hote, utilisateur, mot_de_passe;
    int port = 3306;
};
Serveur serveur;
const QString connexion_admin = QStringLiteral("tst_indexation_admin");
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

void detecte_serveur()
{
    const QByteArray hote = qgetenv("TALVANE_TEST_MYSQL_HOST");
    if (hote.isEmpty()) {
        serveur.raison = QStringLiteral("TALVANE_TEST_MYSQL_HOST n'est pas défini (scripts/test.sh démarre un serveur)");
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

// A new empty database, unique to this run.
QString nouvelle_base()
{
    const QString nom = QStringLiteral("tst_indexation_%1_%2_%3")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                            .arg(bases_creees.size() + 1);
    QSqlQuery q(QSqlDatabase::database(connexion_admin, false));
    if (!q.exec(QStringLiteral("CREATE DATABASE `") + nom
                + QStringLiteral("` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"))) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return QString();
    }
    bases_creees << nom;
    return nom;
}

void supprime_bases()
{
    for (const QString& nom : std::as_const(bases_creees)) {
        QSqlQuery q(QSqlDatabase::database(connexion_admin, false));
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS `") + nom + QLatin1Char('`'));
    }
    bases_creees.clear();
}

// ---- Dossier -----------------------------------------------------------------

// A program folder with the supplied scripts (without the default chart), a
// data module on it and one dossier opened through it.
class Dossier
{
public:
    Dossier()
    {
        prog_ = tmp_.path() + QStringLiteral("/programme");
        for (const QString& d : {QStringLiteral("sql"), QStringLiteral("SQL_sqlite")}) {
            QDir().mkpath(prog_ + QLatin1Char('/') + d);
            QDirIterator it(QStringLiteral(TALVANE_SOURCE_DIR "/") + d, QDir::Files);
            while (it.hasNext()) {
                it.next();
                if (!it.fileName().endsWith(QLatin1String(".csv")))
                    QFile::copy(it.filePath(), prog_ + QLatin1Char('/') + d + QLatin1Char('/') + it.fileName());
            }
        }
        reinit_globales();
        nom_log_histo = tmp_.path() + QStringLiteral("/histo");
        nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
        dm_ = std::make_unique<TDataModule1>(prog_);
        DataModule1 = dm_.get();
    }
    ~Dossier()
    {
        dm_->dossier_base_disconnect();
        dm_.reset();
        reinit_globales();
    }

    TDataModule1& dm() { return *dm_; }

    // Opens the dossier file "Essai", or the server database `base`; the
    // company row gets its SIRET and name. Empty on success.
    QString ouvre(const QString& base = QString())
    {
        mode_tache_de_fond = true;  // no question may wait during the opening
        const QString lieu = tmp_.path() + QStringLiteral("/dossiers");
        QDir().mkpath(lieu);
        const bool ok = base.isEmpty()
            ? dm_->dossier_base_connect(QStringLiteral("Essai"), lieu, 0, QString(), QString())
            : dm_->dossier_base_connect(base, serveur.hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe);
        mode_tache_de_fond = false;
        const QString erreurs = liste_erreurs;
        liste_erreurs.clear();
        if (!ok)
            return QStringLiteral("dossier_base_connect a échoué : ") + erreurs;
        // The history of the cases starts after the opening's own lines.
        QFile::remove(nom_log_histo + QStringLiteral(".log"));
        return societe(siret_societe, QStringLiteral("Dupont SA"));
    }

    QString societe(const QString& siret, const QString& raison)
    {
        const QString e = execute(QStringLiteral("update identification_societe set SIRET=?, RAISON_SOC=?"),
                                  {siret, raison});
        dm_->reinit_societe();
        return e;
    }

    QSqlDatabase db() const { return QSqlDatabase::database(TDataModule1::UNconnection_dossier, false); }

    QString execute(const QString& sql, const QVariantList& valeurs = {})
    {
        QSqlQuery q(db());
        if (!q.prepare(sql))
            return sql + QStringLiteral(" : ") + q.lastError().text();
        for (const QVariant& v : valeurs)
            q.addBindValue(v);
        return q.exec() ? QString() : sql + QStringLiteral(" : ") + q.lastError().text();
    }

    QString compte(const QString& compte, const QString& libelle)
    {
        return execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values (?, ?)"),
                       {compte, libelle});
    }

    QString carte(const QString& identification, const QString& acc1, const QString& acc2, const QString& acc3)
    {
        return execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, NUM_ACC1, "
                                      "NUM_ACC2, NUM_ACC3) values (?, ?, ?, ?, ?)"),
                       {identification, QStringLiteral("Carte ") + identification, acc1, acc2, acc3});
    }

    // A page row (default values overridden by `colonnes`) and its
    // characters, one row per character of `texte` in reading order.
    QString page(int batch, int page, const QVariantMap& colonnes, const QString& texte)
    {
        QVariantMap v = {{QStringLiteral("Nom_fournisseur"), QStringLiteral("INCONNU")},
                         {QStringLiteral("CPTE_TTC"), QStringLiteral("")},
                         {QStringLiteral("CPTE_HT"), QStringLiteral("")},
                         {QStringLiteral("CPTE_AC1"), QStringLiteral("")},
                         {QStringLiteral("CPTE_AC2"), QStringLiteral("")},
                         {QStringLiteral("REF_fournisseur"), QStringLiteral("")},
                         {QStringLiteral("REF_document"), QStringLiteral("")},
                         {QStringLiteral("autorise_compta"), QStringLiteral("O")},
                         {QStringLiteral("OK_export_cpta"), QStringLiteral("N")}};
        for (auto it = colonnes.cbegin(); it != colonnes.cend(); ++it)
            v.insert(it.key(), it.value());
        QStringList noms = {QStringLiteral("ID_BATCH"), QStringLiteral("Page_BATCH")};
        QVariantList valeurs = {batch, page};
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            noms << it.key();
            valeurs << it.value();
        }
        const QString e = execute(QStringLiteral("insert into Batch_numerisation_page (") + noms.join(QLatin1Char(','))
                                      + QStringLiteral(") values (") + QStringList(noms.size(), QStringLiteral("?")).join(QLatin1Char(','))
                                      + QLatin1Char(')'),
                                  valeurs);
        if (!e.isEmpty())
            return e;
        QList<QPair<int, int>> codes;
        for (const char32_t c : texte.toUcs4())
            codes << qMakePair(int(c), 0);
        return caracteres(batch, page, codes);
    }

    // Character rows given as (Item, item2) pairs, numbered in order.
    QString caracteres(int batch, int page, const QList<QPair<int, int>>& codes, int premier = 1, int pas = 1)
    {
        QSqlDatabase d = db();
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Item, item2) "
                                 "values (?, ?, ?, ?, ?)"));
        int n = premier;
        for (const auto& [item, item2] : codes) {
            q.addBindValue(batch);
            q.addBindValue(page);
            q.addBindValue(n);
            q.addBindValue(item);
            q.addBindValue(item2);
            n += pas;
            if (!q.exec()) {
                const QString e = q.lastError().text();
                d.rollback();
                return e;
            }
        }
        d.commit();
        return QString();
    }

    // Columns of one page as "name=value" texts.
    QString valeur(int batch, int page, const QString& colonne) const
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("select ") + colonne
                  + QStringLiteral(" from Batch_numerisation_page where ID_BATCH=? and Page_BATCH=?"));
        q.addBindValue(batch);
        q.addBindValue(page);
        if (!q.exec() || !q.next())
            return QStringLiteral("<absent>");
        return q.value(0).isNull() ? QStringLiteral("<NULL>") : q.value(0).toString();
    }

    // Every page row, every column but the preview, as text.
    QStringList pages() const
    {
        QStringList r;
        QSqlQuery q(db());
        q.exec(QStringLiteral("select * from Batch_numerisation_page order by ID_BATCH, Page_BATCH"));
        while (q.next()) {
            QStringList c;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(QLatin1String("Document"), Qt::CaseInsensitive) != 0)
                    c << rec.fieldName(i) + QLatin1Char('=') + (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
            r << c.join(QLatin1Char('|'));
        }
        return r;
    }

    QString histo() const
    {
        QFile f(nom_log_histo + QStringLiteral(".log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The texts of the history lines (without date and time).
    QStringList lignes_histo() const
    {
        QStringList r;
        for (const QString& l : histo().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            r << l.mid(14);
        return r;
    }

private:
    QTemporaryDir tmp_;
    QString prog_;
    std::unique_ptr<TDataModule1> dm_;
};

// Answers every shared message box with OK and keeps its text.
class Repondeur
{
public:
    Repondeur()
    {
        t_.setInterval(10);
        QObject::connect(&t_, &QTimer::timeout, [this] {
            auto* boite = qobject_cast<TOKmessage*>(QApplication::activeModalWidget());
            if (boite && boite->isVisible()) {
                textes << boite->message();
                press_button(boite, QStringLiteral("OK"));
            }
        });
        t_.start();
    }
    QStringList textes;

private:
    QTimer t_;
};

// What the progress window showed whenever the job let the events run; can
// press its cancel button once the bar has reached `annule_a`.
struct Vue {
    QString titre, ligne1, ligne2, ligne3;
    int valeur = 0, minimum = 0, maximum = 0;
    Qt::WindowModality modalite = Qt::NonModal;
    QWidget* parent = nullptr;
    bool annule_visible = false;
};

class Observateur
{
public:
    explicit Observateur(int annule_a = -1) : annule_a_(annule_a)
    {
        t_.setInterval(0);
        QObject::connect(&t_, &QTimer::timeout, [this] {
            TFormprogresswexo* f = Formprogresswexo;
            if (!f || !f->isVisible())
                return;
            Vue v;
            v.titre = f->windowTitle();
            v.ligne1 = f->label1->text();
            v.ligne2 = f->label2->text();
            v.ligne3 = f->label3->text();
            v.valeur = f->ProgressBar1->value();
            v.minimum = f->ProgressBar1->minimum();
            v.maximum = f->ProgressBar1->maximum();
            v.modalite = f->windowModality();
            v.parent = f->parentWidget();
            v.annule_visible = f->annule->isVisible();
            vues << v;
            if (annule_a_ >= 0 && !annule_presse && v.valeur >= annule_a_)
                annule_presse = press_button(f, QStringLiteral("annule"));
        });
        t_.start();
    }
    QList<Vue> vues;
    bool annule_presse = false;

private:
    int annule_a_;
    QTimer t_;
};

QVariantMap cols(std::initializer_list<std::pair<QString, QVariant>> l)
{
    QVariantMap m;
    for (const auto& [k, v] : l)
        m.insert(k, v);
    return m;
}

#define OK(expr)                                       \
    do {                                               \
        const QString e_ = (expr);                     \
        QVERIFY2(e_.isEmpty(), qPrintable(e_));        \
    } while (0)

} // namespace

class TstIndexation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { detecte_serveur(); }

    void cleanup()
    {
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        supprime_bases();
    }

    void cleanupTestCase()
    {
        supprime_bases();
        QSqlDatabase::database(connexion_admin, false).close();
        QSqlDatabase::removeDatabase(connexion_admin);
    }

    // Indexing "loyer" twice: the first run appends LOYER to the pages that
    // hold it (in any case, spaced out, or with a zero read for the O), the
    // second run changes nothing.
    void mot_indexe_une_fois()
    {
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, cols({{"ENTETE_COL", QVariant()}}), "LOYER DU MOIS DE MARS"));
        OK(d.page(1, 2, cols({{"ENTETE_COL", "TVA"}}), "FACTURE EDF"));
        OK(d.page(1, 3, cols({{"ENTETE_COL", "TVA"}}), "QUITTANCE DE L0YER"));
        OK(d.page(2, 1, cols({{"ENTETE_COL", "L'ANCIEN 100%_"}}), "votre loyer"));
        OK(d.page(2, 2, cols({{"ENTETE_COL", ""}}), "L O Y\rE R"));
        OK(d.page(2, 3, cols({{"ENTETE_COL", "EDFLOYER"}}), "LOYER"));
        OK(d.page(2, 4, cols({{"ENTETE_COL", ""}}), "LOYAL"));
        Repondeur r;
        d.dm().indexation_batch(QStringLiteral(" lo yer "), 1);
        QCOMPARE(r.textes, QStringList{"4 indexation document(s)"});
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("TVA"));
        QCOMPARE(d.valeur(1, 3, "ENTETE_COL"), QStringLiteral("TVALOYER"));
        QCOMPARE(d.valeur(2, 1, "ENTETE_COL"), QStringLiteral("L'ANCIEN 100%_LOYER"));
        QCOMPARE(d.valeur(2, 2, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(2, 3, "ENTETE_COL"), QStringLiteral("EDFLOYER"));
        QCOMPARE(d.valeur(2, 4, "ENTETE_COL"), QString());

        const QStringList apres = d.pages();
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"Pas de nouvelles Indexation"});
        QCOMPARE(d.pages(), apres);

        // A second word goes after the first; without verbose nothing is shown.
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("edf"), 0);
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("TVAEDF"));
        QTest::qWait(50);
        QVERIFY(r.textes.isEmpty());
    }

    // The index holds at most 250 characters: a word that would make it 250
    // or longer replaces it.
    void largeur_de_l_index_data()
    {
        QTest::addColumn<int>("longueur");  // of the index before the run
        QTest::addColumn<QString>("mot");
        QTest::addColumn<QString>("attendu");
        const QString mot = QStringLiteral("ABONNEMENTS1");  // 12 characters
        QTest::newRow("240 + 12") << 240 << mot << mot;
        QTest::newRow("238 + 12 = 250") << 238 << mot << mot;
        QTest::newRow("237 + 12 = 249") << 237 << mot << QString(237, QLatin1Char('X')) + mot;
        const QString long_mot = QString(130, QLatin1Char('A')) + QString(130, QLatin1Char('B'));
        QTest::newRow("mot plus long que l'index") << 0 << long_mot << long_mot.left(250);
    }

    void largeur_de_l_index()
    {
        QFETCH(int, longueur);
        QFETCH(QString, mot);
        QFETCH(QString, attendu);
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, cols({{"ENTETE_COL", QString(longueur, QLatin1Char('X'))}}),
                  QStringLiteral("FACTURE ") + mot + QStringLiteral(" FIN")));
        d.dm().indexation_batch(mot, 0);
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), attendu);
    }

    // Words that cannot occur in a page's compact text index nothing, and
    // whatever the user typed reaches the database only as a bound value.
    void mots_particuliers_data()
    {
        QTest::addColumn<QString>("mot");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("mot vide") << "" << "LOYER" << "";
        QTest::newRow("blancs seuls") << "   " << "LOYER" << "";
        QTest::newRow("trait d'union gardé") << "saint-denis" << "LIVRAISON A SAINT-DENIS" << "SAINT-DENIS";
        QTest::newRow("trait d'union lu comme un point")
            << "saint-denis" << "LIVRAISON A SAINT.DENIS" << "SAINT-DENIS";
        QTest::newRow("apostrophe") << "l'oyer" << "L'OYER" << "";
        QTest::newRow("jokers") << "100%_" << "REMISE 100%_ X" << "";
        QTest::newRow("injection") << "x';delete from batch_numerisation_page;--" << "X';DELETE FROM" << "";
    }

    void mots_particuliers()
    {
        QFETCH(QString, mot);
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, {}, texte));
        OK(d.page(1, 2, {}, QStringLiteral("AUTRE")));
        Repondeur r;
        d.dm().indexation_batch(mot, 1);
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), attendu.isEmpty() ? QStringLiteral("<NULL>") : attendu);
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("<NULL>"));
        QCOMPARE(r.textes, QStringList{attendu.isEmpty() ? QStringLiteral("Pas de nouvelles Indexation")
                                                         : QStringLiteral("1 indexation document(s)")});
    }

    // ---- progress window and cancel -------------------------------------------

    void progression_et_annulation()
    {
        Dossier d;
        OK(d.ouvre());
        for (int p = 1; p <= 40; ++p)
            OK(d.page(5, p, {}, "QUITTANCE DE LOYER"));
        const QStringList avant = d.pages();

        QWidget fenetre;
        fenetre.resize(400, 300);
        fenetre.show();
        fenetre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));

        Repondeur r;
        Observateur o(30);
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QVERIFY(o.annule_presse);
        QCOMPARE(d.pages(), avant);
        QTest::qWait(50);
        QVERIFY(r.textes.isEmpty());
        QVERIFY2(liste_erreurs.isEmpty(), qPrintable(liste_erreurs));

        QVERIFY(!o.vues.isEmpty());  // at pages 11, 22 and 33
        const Vue& v = o.vues.last();
        QCOMPARE(v.titre, QStringLiteral("Indexation documents en cours"));
        QCOMPARE(v.ligne1, QStringLiteral("Indexation batch"));
        QCOMPARE(v.ligne2, QStringLiteral("Indexation doc N° 0000050033"));
        QCOMPARE(v.ligne3, QStringLiteral("33 doc(s) traité(s)"));
        QCOMPARE(o.vues.first().ligne3, QStringLiteral("11 doc(s) traité(s)"));
        QCOMPARE(v.valeur, 33);
        QCOMPARE(v.minimum, 1);
        QCOMPARE(v.maximum, 205);
        QVERIFY(v.annule_visible);
        QCOMPARE(v.parent, &fenetre);
        QCOMPARE(v.modalite, Qt::WindowModal);

        // Left alone, the same run indexes every page.
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"40 indexation document(s)"});
        QCOMPARE(d.valeur(5, 40, "ENTETE_COL"), QStringLiteral("LOYER"));
    }

    // The bar counts the pages again from 0 after 200 of them.
    void barre_recommence_apres_200()
    {
        Dossier d;
        OK(d.ouvre());
        for (int p = 1; p <= 220; ++p)
            OK(d.page(1, p, {}, "X"));
        Observateur o;
        d.dm().indexation_batch(QStringLiteral("loyer"), 0);
        QHash<QString, int> valeurs;
        for (const Vue& v : std::as_const(o.vues))
            valeurs.insert(v.ligne2, v.valeur);
        QCOMPARE(valeurs.value(QStringLiteral("Indexation doc N° 0000010198"), -1), 198);
        QCOMPARE(valeurs.value(QStringLiteral("Indexation doc N° 0000010209"), -1), 8);
        QCOMPARE(valeurs.value(QStringLiteral("Indexation doc N° 0000010220"), -1), 19);
    }

    // ---- failures ---------------------------------------------------------------

    void transaction_en_echec_data()
    {
        QTest::addColumn<bool>("tache_de_fond");
        QTest::newRow("interactif") << false;
        QTest::newRow("tâche de fond") << true;
    }

    void transaction_en_echec()
    {
        QFETCH(bool, tache_de_fond);
        Dossier d;
        OK(d.ouvre());
        for (int p = 1; p <= 4; ++p)
            OK(d.page(1, p, {}, "LOYER"));
        OK(d.execute("create trigger refus before update on Batch_numerisation_page "
                     "when new.Page_BATCH = 3 begin select raise(abort, 'page verrouillée'); end"));
        const QStringList avant = d.pages();

        mode_tache_de_fond = tache_de_fond;
        Repondeur r;
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QTest::qWait(50);
        QCOMPARE(d.pages(), avant);  // pages 1 and 2 rolled back too
        const QString message = QStringLiteral("Erreur transaction pendant l'indexation des documents");
        if (tache_de_fond) {
            // Said without waiting: kept for the error log and the history.
            QVERIFY(r.textes.isEmpty());
            QCOMPARE(liste_erreurs, message + QStringLiteral("\r\n"));
            QCOMPARE(d.lignes_histo(), QStringList{message});
        } else {
            QCOMPARE(r.textes, QStringList{message});
        }

        OK(d.execute("drop trigger refus"));
        mode_tache_de_fond = false;
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"4 indexation document(s)"});
        QCOMPARE(d.valeur(1, 3, "ENTETE_COL"), QStringLiteral("LOYER"));
    }

    void erreur_de_lecture_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("pages") << "Batch_numerisation_page";
        QTest::newRow("caractères") << "Batch_numerisation_element";
    }

    void erreur_de_lecture()
    {
        QFETCH(QString, table);
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, {}, "LOYER"));
        OK(d.execute("drop table " + table));
        QVERIFY_THROWS_EXCEPTION(erreur_donnees, d.dm().indexation_batch(QStringLiteral("loyer"), 0));
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // ---- MariaDB ----------------------------------------------------------------

    void dossier_serveur()
    {
        BESOIN_MARIADB();
        const QString base = nouvelle_base();
        QVERIFY(!base.isEmpty());
        Dossier d;
        OK(d.ouvre(base));
        QCOMPARE(d.db().driverName(), QStringLiteral("QMYSQL"));
        OK(d.page(1, 1, cols({{"ENTETE_COL", "L'ANCIEN 100%_"}}), "LOYER DE MARS"));
        OK(d.page(1, 2, {}, "QUITTANCE DE L0YER"));
        OK(d.page(1, 3, cols({{"ENTETE_COL", QString(246, QLatin1Char('X'))}}), "LOYER"));
        OK(d.page(1, 4, {}, "FACTURE"));
        Repondeur r;
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"3 indexation document(s)"});
        QCOMPARE(d.valeur(1, 1, "ENTETE_COL"), QStringLiteral("L'ANCIEN 100%_LOYER"));
        QCOMPARE(d.valeur(1, 2, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(1, 3, "ENTETE_COL"), QStringLiteral("LOYER"));
        QCOMPARE(d.valeur(1, 4, "ENTETE_COL"), QStringLiteral("<NULL>"));
        r.textes.clear();
        d.dm().indexation_batch(QStringLiteral("loyer"), 1);
        QCOMPARE(r.textes, QStringList{"Pas de nouvelles Indexation"});
    }
};

QTEST_MAIN(TstIndexation)
#include "tst_indexation.moc"
