// "Service", "Import": supplier cards and accounts, or a whole dossier, from
// another dossier of the catalogue, as a user runs them from the main window,
// on every pair of dossier kinds (file and server).
#include "UOKmessage.h"
#include "Ucadrefournisseurs.h"
#include "Ucatalog.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "formprogress.h"
#include "import_dossier.h"
#include "mariadb_test.h"
#include "memtable.h"
#include "programme_essai.h"
#include "programme_test.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// One server object serves every test. Lieu only holds a database name, so the host, port, user
// and password come from here each time a server dossier is opened, by the program or by a check.
serveur_mariadb serveur(QStringLiteral("tst_import_dossier"));

// Where a dossier lives: a file of the dossiers folder, or a server database.
struct Lieu
{
    // Selects how nom is read: false makes it a file name in the dossiers folder, without ".db";
    // true makes it a database name on the shared server.
    bool sur_serveur = false;
    // Also the name the catalogue shows, so it is what utilisateur::source and the expected
    // messages are built from.
    QString nom;
};

// Plays the user: chooses `source` in the catalogue (cancels it when empty),
// answers the questions in turn, keeps the messages, and presses the
// progress window's cancel once a window captioned `annule_sur` shows.
struct utilisateur : QObject
{
    // Compared exactly with the names of the catalogue grid. Left empty, it makes the catalogue
    // end with its cancel button.
    QString source;
    // Consumed from the front, one per question. Once it is empty the answer is "Non", so an
    // unforeseen question is declined and still shows up in questions.
    QStringList reponses;
    // Filled in the order the dialogs appeared, so a test can check both the wording and that
    // nothing else was asked.
    QStringList questions;
    QStringList messages;
    // Empty means never cancel. Otherwise it is the exact window title, which picks the stage of
    // the import that is interrupted.
    QString annule_sur;
    // Set from the result of the button press. It limits the cancel to one press and lets a test
    // prove that the cancel really took place.
    bool annule_presse = false;
    // Doubles as a guard, so the catalogue is handled once per user, and as evidence for tests
    // that check whether a command got as far as showing it.
    bool catalogue_vu = false;
    // Each title is kept once, in order of first appearance, which gives the sequence of import
    // stages.
    QStringList titres_progression;
    // Modal dialogs run their own event loop inside the command under test. A timer still fires
    // there, which is how the answers get in while the command has not yet returned.
    QTimer sonde;

    // Answering starts as soon as the object exists and stops when it is destroyed, so it must be
    // built before the command runs and outlive it. The zero interval makes it look again whenever
    // the event loop has nothing else pending.
    utilisateur()
    {
        connect(&sonde, &QTimer::timeout, this, [this] { tic(); });
        sonde.start(0);
    }

    // One look at the screen: first the progress window, which is reached through its global
    // pointer, then whichever modal dialog is on top. At most one dialog is dealt with per call;
    // the next tick handles the one that follows.
    void tic()
    {
        // The global is null when no progress window exists, so it is tested at each tick and not
        // kept between ticks.
        if (TFormprogresswexo* f = Formprogresswexo; f && f->isVisible()) {
            if (!titres_progression.contains(f->windowTitle()))
                titres_progression << f->windowTitle();
            // The title alone is not enough: the press waits until label2 has text and the cancel
            // button is visible, so the interruption comes while the stage is displayed and can be
            // cancelled.
            if (!annule_presse && !annule_sur.isEmpty() && f->windowTitle() == annule_sur
                && !f->label2->text().isEmpty() && f->annule->isVisible())
                annule_presse = press_button(f, QStringLiteral("annule"));
        }
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !m->isVisible())
            return;
        if (auto* c = qobject_cast<TFcatalog*>(m)) {
            // The catalogue can still be the active modal window on the tick after its button was
            // pressed. Without this return the user would choose a second time.
            if (catalogue_vu)
                return;
            catalogue_vu = true;
            // An empty source plays the user who gives up, so no row is selected at all.
            if (source.isEmpty()) {
                press_button(c, QStringLiteral("cancelbtn"));
                return;
            }
            // A click on the source's row, then OK.
            QAbstractItemModel* modele = c->grille->model();
            // Column 1 of the grid is matched against source. The click goes to the centre of the
            // cell's rectangle and is sent to the viewport, because visualRect gives viewport
            // coordinates.
            for (int r = 0; r < modele->rowCount(); ++r) {
                if (modele->index(r, 1).data().toString() == source) {
                    const QRect cellule = c->grille->visualRect(modele->index(r, 1));
                    QTest::mouseClick(c->grille->viewport(), Qt::LeftButton, Qt::NoModifier, cellule.center());
                    break;
                }
            }
            // OK acts on the current record, so the choice must be on it before the press. If the
            // click did not lead there, the dataset is positioned by name instead.
            if (c->mem_liste_dossiers->fieldByName(QStringLiteral("RAISON_SOC")).asString() != source)
                c->mem_liste_dossiers->locate(QStringLiteral("RAISON_SOC"), source);
            press_button(c, QStringLiteral("okbtn"));
        } else if (auto* o = qobject_cast<TOKoption*>(m)) {
            // The text is stored before the button is pressed, since the press may close the
            // dialog that owns the label.
            questions << o->libelle->text();
            press_button(o, reponses.isEmpty() ? QStringLiteral("Non") : reponses.takeFirst());
        } else if (auto* b = qobject_cast<TOKmessage*>(m)) {
            // As for questions, the text is read while the box is still open; the box has to be
            // dismissed or the command would stay blocked in it.
            messages << b->message();
            press_button(b, QStringLiteral("OK"));
        }
    }
};

// A value as text, the same for both kinds of database.
QString canon(const QVariant& v, bool blob)
{
    // Tested before the type, because a null variant still has one: a null number would otherwise
    // read as 0 and a null text as an empty string, hiding the difference the tests look for.
    if (v.isNull())
        return QStringLiteral("<NULL>");
    // The same column can arrive with another type from each driver, so related types share one
    // spelling. Integers of any width print alike, and a byte array that is not a blob is read as
    // UTF-8 text.
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        // A blob is reduced to its MD5, which keeps a failed comparison readable while still
        // telling two contents apart.
        return blob ? QStringLiteral("md5:") + QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex())
                    : QString::fromUtf8(v.toByteArray());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Twelve significant digits absorb the last-bit differences of binary fractions: 1234.56
        // gives "1234.56" and 500.5 gives "500.5" whichever driver returned them.
        return QString::number(v.toDouble(), 'g', 12);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// The rows of a test run on every pair of dossier kinds, source and target.
void toutes_les_paires()
{
    // The names must match the QFETCH calls of the tests that use these rows, and the values of
    // each row follow the order of the columns: source first, then target.
    QTest::addColumn<bool>("source_serveur");
    QTest::addColumn<bool>("cible_serveur");
    QTest::newRow("fichier vers fichier") << false << false;
    QTest::newRow("fichier vers serveur") << false << true;
    QTest::newRow("serveur vers fichier") << true << false;
    QTest::newRow("serveur vers serveur") << true << true;
}

} // namespace

// The usual course of a test is ouvre(source), remplit_source(), ouvre(cible), a command run by a
// utilisateur, then comparisons. The order matters: execute, compte, carte and remplit_source act
// on whichever dossier was opened last, and that same dossier is the target of an import. lignes
// and tout instead read any dossier by its Lieu, through connections of their own. Helpers
// returning a QString report success as an empty string.
class TstImportDossier : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    // Made anew for each test by init and handed back in cleanup, so no open dossier carries over
    // from one test to the next.
    std::unique_ptr<TDataModule1> dm_;
    // Filled by ouvre_programme. It is the folder given to the program as the place of file
    // dossiers, and the one where connexion looks for "<nom>.db".
    QString dossiers_;
    // Only ever increases, so each check connection gets a name not used before: "verif_1",
    // "verif_2" and so on. Qt would replace an existing connection if a name came back.
    int connexions_ = 0;

    // Opens the dossier (creating its tables) as the open dossier.
    QString ouvre(const Lieu& l)
    {
        mode_tache_de_fond = true;  // no question during the opening
        // One call serves both kinds. For a file dossier the host argument carries the folder, the
        // port is 0, and the user and password are empty.
        const bool ok = l.sur_serveur
            ? dm_->dossier_base_connect(l.nom, serveur.hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe)
            : dm_->dossier_base_connect(l.nom, dossiers_, 0, QString(), QString());
        mode_tache_de_fond = false;
        // The list is global, so it is copied into the result and emptied; otherwise the errors of
        // one opening would be reported again by the next.
        const QString erreurs = liste_erreurs;
        liste_erreurs.clear();
        // Empty on success; otherwise the dossier's name with the collected errors, so a failing
        // test says which of its dossiers did not open.
        return ok ? QString() : QStringLiteral("ouverture de ") + l.nom + QStringLiteral(" : ") + erreurs;
    }

    Lieu lieu(bool sur_serveur, const QString& suffixe)
    {
        // A file dossier takes the suffix as its name, which is why tests on files can spell
        // "Source" directly. A server dossier takes the name that nouvelle_base returns, so tests
        // that may run on the server use nom and not the suffix.
        if (!sur_serveur)
            return Lieu{false, suffixe};
        return Lieu{true, serveur.nouvelle_base(suffixe)};
    }

    // A connection of the test's own to the dossier (for reading it after
    // the program closed it, or beside the program's).
    QSqlDatabase connexion(const Lieu& l)
    {
        // A name of its own keeps this connection apart from the program's, which may be open on
        // the same dossier at that moment.
        const QString nom = QStringLiteral("verif_%1").arg(++connexions_);
        if (l.sur_serveur) {
            serveur.ouvre(nom, l.nom);
            // The false argument asks for the connection as it stands, without a further attempt
            // to open it.
            return QSqlDatabase::database(nom, false);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        // The path is rebuilt the way the program names a file dossier: folder, nom, then ".db".
        db.setDatabaseName(dossiers_ + QLatin1Char('/') + l.nom + QStringLiteral(".db"));
        db.open();
        return db;
    }

    // Undoes connexion. The caller's variable is passed by reference because it must itself be
    // emptied: removeDatabase expects no handle to the connection to be left.
    void ferme(QSqlDatabase& db)
    {
        // Read first, since the name can no longer be obtained once the handle has been replaced
        // by an empty one.
        const QString nom = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nom);
    }

    // Every row of a table, each as "column=value|..." in column order,
    // sorted, without the columns of `sans`.
    QStringList lignes(const Lieu& l, const QString& table, const QStringList& sans = {})
    {
        QSqlDatabase db = connexion(l);
        QStringList resultat;
        {
            // The inner block ends the life of the query and its record before ferme is called. A
            // query still alive would keep the connection in use while it is being removed.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select * from ") + table)) {
                // A failed read becomes a row of its own, so the comparison in the test fails with
                // the database's message and not with a puzzling empty list.
                resultat << QStringLiteral("<erreur ") + q.lastError().text() + QLatin1Char('>');
            } else {
                while (q.next()) {
                    QStringList champs;
                    const QSqlRecord r = q.record();
                    for (int i = 0; i < r.count(); ++i) {
                        // Case is ignored, so a caller may name a column without knowing how the
                        // database spells it.
                        if (sans.contains(r.fieldName(i), Qt::CaseInsensitive))
                            continue;
                        // Names are lowered so that both kinds of database give the same text.
                        // Only the Document column is treated as a blob, hence the flag passed to
                        // canon.
                        champs << r.fieldName(i).toLower() + QLatin1Char('=')
                                      + canon(q.value(i), r.fieldName(i).compare(QLatin1String("Document"), Qt::CaseInsensitive) == 0);
                    }
                    resultat << champs.join(QLatin1Char('|'));
                }
            }
        }
        ferme(db);
        // The select has no order, so rows are sorted as text; equal contents then give equal
        // lists whatever order each database returned.
        resultat.sort();
        return resultat;
    }

    // Everything an import may touch.
    QStringList tout(const Lieu& l)
    {
        // Each table's name goes in front of its rows, so a list taken before and one taken after
        // also differ if a row were to move from one table to another, and a failed comparison
        // shows where it lies.
        QStringList t;
        for (const QString& table : {QStringLiteral("identification_societe"), QStringLiteral("Plan_comptable2014"),
                                     QStringLiteral("parametres_fournisseurs"), QStringLiteral("Batch_numerisation"),
                                     QStringLiteral("Batch_numerisation_page"), QStringLiteral("Batch_numerisation_page_ligne"),
                                     QStringLiteral("Batch_numerisation_page_detail"), QStringLiteral("Batch_numerisation_element")})
            t << table << lignes(l, table);
        return t;
    }

    // Runs a statement with bound values on the program's own connection to the open dossier.
    // Values are bound by position, one per question mark, and the result is empty or the
    // statement followed by its error.
    QString execute(const QString& sql, const QVariantList& valeurs = {})
    {
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
        if (!q.prepare(sql))
            return sql + QStringLiteral(" : ") + q.lastError().text();
        for (const QVariant& v : valeurs)
            q.addBindValue(v);
        return q.exec() ? QString() : sql + QStringLiteral(" : ") + q.lastError().text();
    }

    // A statement that cannot be prepared (a trigger on the server).
    QString execute_direct(const QString& sql)
    {
        // Same connection and same result convention as execute, so a trigger or a dropped column
        // lands in whichever dossier is open at the time.
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
        return q.exec(sql) ? QString() : sql + QStringLiteral(" : ") + q.lastError().text();
    }

    // Adds one account to the open dossier. Leaving out debit stores NULL and not 0, a difference
    // that canon keeps visible.
    QString compte(const QString& c, const QString& libelle, const QVariant& debit = QVariant())
    {
        return execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle, Debit, Collectif) values (?, ?, ?, ?)"),
                       {c, libelle, debit, QStringLiteral("N")});
    }

    // Adds one supplier card to the open dossier. A null QString given as an account is stored as
    // NULL. CL1 comes from the first five letters of the name, so "GARAGE ÉLAN" gives "MOT GARAG";
    // with 42 and 500.5 it gives later checks known values to look for.
    QString carte(const QString& id, const QString& nom, const QString& tiers, const QString& acc1)
    {
        return execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, NUM_TIERS, NUM_ACC1, "
                                      "CL1, Num_fact_x, ACC1_seuil_immo) values (?, ?, ?, ?, ?, ?, ?)"),
                       {id, nom, tiers, acc1, QStringLiteral("MOT ") + nom.left(5), 42, 500.5});
    }

    // The source: a company, a chart, three cards, two batches whose pages
    // are exported, held back or waiting, with previews, ruling lines, body
    // lines and characters (one page without any).
    QString remplit_source()
    {
        // Each statement adds its result here, empty when it worked. Filling goes on after a
        // failure, so the returned text lists every statement that failed.
        QStringList e;
        // An update, not an insert: it relies on the company row that a newly opened dossier
        // already has.
        e << execute(QStringLiteral("update identification_societe set RAISON_SOC=?, SIRET=?, PER_DEBUT=?, PER_FIN=?, RENS_02=?"),
                     {QStringLiteral("SOURCE SARL"), QStringLiteral("73282932000074"), QDate(2024, 1, 1), QDate(2024, 12, 31),
                      QStringLiteral("/scans/source")});
        // Clears whatever the opening put in the chart, so the source has exactly the five
        // accounts below and the counts in the messages can be foretold.
        e << execute(QStringLiteral("delete from Plan_comptable2014"));
        e << compte(QStringLiteral("1010000000"), QStringLiteral("CAPITAL SOURCE"));
        // A debit of 0.0 beside accounts with none and one with 1234.56, so a copy that confused
        // zero with empty would be seen.
        e << compte(QStringLiteral("4010000000"), QStringLiteral("FOURNISSEURS"), 0.0);
        e << compte(QStringLiteral("6060000000"), QStringLiteral("ACHATS NON STOCKÉS"), 1234.56);
        e << compte(QStringLiteral("FDUPONT000"), QStringLiteral("DUPONT"));
        e << compte(QStringLiteral("CMARTIN000"), QStringLiteral("MARTIN"));
        e << execute(QStringLiteral("delete from parametres_fournisseurs"));
        // The three cards differ in their accounts. DUPONT's two are both in the chart; MARTIN's
        // 7060000000 is not; GARAGE ÉLAN's FGARAGE000 is not either, and it has no second account.
        // The identifiers also vary: two of 14 digits and one of 9, for the matching of cards by
        // either length.
        e << carte(QStringLiteral("55210055400013"), QStringLiteral("DUPONT SA"), QStringLiteral("FDUPONT000"), QStringLiteral("6060000000"));
        e << carte(QStringLiteral("732829320"), QStringLiteral("MARTIN ET FILS"), QStringLiteral("CMARTIN000"), QStringLiteral("7060000000"));
        e << carte(QStringLiteral("40483304800022"), QStringLiteral("GARAGE ÉLAN"), QStringLiteral("FGARAGE000"), QString());
        // The identifiers leave gaps on purpose of the checks: a copy that renumbered batches
        // would give something other than 5 and 9, and the pages, lines and characters are tied to
        // those numbers.
        for (int id : {5, 9})
            e << execute(QStringLiteral("insert into Batch_numerisation (ID, Nom_fichier, Resolution_PPP, Nbre_pages_doc, "
                                        "Nbre_pages_traitees, Date_import, Utilisateur) values (?, ?, 300, 2, 2, ?, 'marie')"),
                         {id, QStringLiteral("/scans/lot%1.pdf").arg(id), QStringLiteral("2024-03-0%1 10:30:15").arg(id)});
        struct page { int batch, page; const char* exporte; const char* autorise; int caracteres; };
        // Batch, page, exported, allowed, number of characters. Page 5/2 has none and page 9/1 has
        // twelve, which makes it the only page with a tenth character, the one a later test's
        // trigger refuses.
        const page pages[] = {{5, 1, "O", "O", 7}, {5, 2, "N", "N", 0}, {9, 1, "N", "O", 12}};
        for (const page& p : pages) {
            // Values are derived from the numbers so that no two pages agree: page 5/2 gets
            // reference "F-5-2", 7 February 2024, 200.25 before tax, 20.05 tax and 220.30 in all.
            // The preview holds 51, 52 or 91 between bytes that are not text, so each has its own
            // hash and a copy made through a text conversion would change it. The space after the
            // last hexadecimal escape ends it; without it the following "a" would be taken as a
            // digit.
            e << execute(QStringLiteral("insert into Batch_numerisation_page (ID_BATCH, Page_BATCH, Nom_fournisseur, REF_document, "
                                        "Date_document, Total_HT, Total_TVA, Total_TTC, OK_export_cpta, autorise_compta, option1, "
                                        "CPTE_HT, Document, Largeur_pixel) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'FA', '6060000000', ?, 2480)"),
                         {p.batch, p.page, QStringLiteral("DUPONT SA"), QStringLiteral("F-%1-%2").arg(p.batch).arg(p.page),
                          QDate(2024, 2, p.batch + p.page), 100.0 * p.page + 0.25, 20.05, 100.0 * p.page + 20.30,
                          QString::fromLatin1(p.exporte), QString::fromLatin1(p.autorise),
                          QByteArray("\xff\xd8\xff\xe0 aperçu ") + QByteArray::number(p.batch * 10 + p.page) + QByteArray(3000, '\x01')});
            // Numbered from 1, so a page with 0 characters gets no row. Each character has its own
            // position and codes: n = 1 gives Ypixel 101, Xpixel 50, Item 66 and item2 98.
            for (int n = 1; n <= p.caracteres; ++n)
                e << execute(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, "
                                            "Ydim, Xdim, Item, Qualite, item2, Qualite2) values (?, ?, ?, ?, ?, 30, 20, ?, ?, ?, ?)"),
                             {p.batch, p.page, n, 100 + n, 50 * n, 65 + n, 90, 97 + n, 40});
        }
        // A character without alternative reading, and one with a third.
        e << execute(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, "
                                    "Ydim, Xdim, Item, Qualite, item2, Qualite2, item3, Qualite3) values "
                                    "(9, 1, 99, 300, 40, 30, 20, 65, 88, NULL, NULL, 56, 12)"));
        // Two ruling lines on page 9/1 that differ in position and in corps, 1 and 0, so both
        // values of the flag are copied.
        e << execute(QStringLiteral("insert into Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, X1pixel, X2pixel, "
                                    "Y1pixel, Y2pixel, corps) values (9, 1, 1, 10, 2000, 500, 500, 1), (9, 1, 2, 10, 2000, 900, 900, 0)"));
        // The only body line of the source. The other two pages have none, so the copy must also
        // cope with a page without details.
        e << execute(QStringLiteral("insert into Batch_numerisation_page_detail (ID_BATCH, ID_Page, ID_ligne, LIBELLE, QTE, PU, "
                                    "MONTANT, DATE_PIECE) values (9, 1, 1, 'VIS INOX', 3, 1.5, 4.5, ?)"),
                     {QDate(2024, 2, 10)});
        // Drops the empty results of the statements that worked; what is left, if anything, is the
        // list of failures.
        e.removeAll(QString());
        return e.join(QLatin1Char('\n'));
    }

    // Runs a command of the main window with the user's answers.
    bool lance(const std::function<bool(TFmain&)>& commande, utilisateur&)
    {
        // A main window is built for this one command and destroyed on return. The unnamed
        // parameter makes each caller show that a user is alive to answer; without one the first
        // modal dialog would block the test.
        TFmain w({});
        // The global points to this window only while the command runs, and is reset before the
        // window is destroyed so that it does not dangle.
        Fmain = &w;
        // The command's own result is passed on: true when the import changed something, false
        // when it was refused, cancelled, undone or brought nothing.
        const bool r = commande(w);
        Fmain = nullptr;
        return r;
    }

private Q_SLOTS:
    // The server connection is shared by the whole run, whereas init and cleanup surround each
    // test and each of its data rows.
    void initTestCase() { serveur.connecte(); }
    void cleanupTestCase() { serveur.deconnecte(); }

    // Every test row starts from a fresh program: its own temporary folder, its own data module
    // and its own dossiers folder.
    void init() { QVERIFY(ouvre_programme(tmp_, dm_, QStringLiteral("dossiers"), dossiers_)); }

    void cleanup()
    {
        // After any test, successful import or not, the progress window must be gone, the wait
        // cursor restored and the connection to the source closed.
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Checked before the disconnection that follows, which would otherwise close the
        // connection itself and make the check pass for nothing. Tests that connect to a source
        // directly therefore disconnect it themselves.
        QVERIFY(!QSqlDatabase::database(TDataModule1::UniConnection_import, false).isOpen());
        dm_->import_base_disconnect();
        ferme_programme(tmp_, dm_, serveur);
    }

    void whole_dossier_is_cloned_data()
    {
        toutes_les_paires();
    }
    // Clones the source into a target that has its own accounts and a card but no batch, then
    // compares table by table. Reading goes through separate connections, so what is compared is
    // what was really stored.
    void whole_dossier_is_cloned()
    {
        QFETCH(bool, source_serveur);
        QFETCH(bool, cible_serveur);
        // Placed before lieu, which asks the server for a new database as soon as its flag is
        // true.
        if (source_serveur || cible_serveur)
            BESOIN_MARIADB(serveur);
        const Lieu source = lieu(source_serveur, QStringLiteral("Source"));
        const Lieu cible = lieu(cible_serveur, QStringLiteral("Cible"));
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        // The target's own accounts of 1010 stay; everything else of its
        // chart and all its cards are replaced.
        OK(execute(QStringLiteral("delete from Plan_comptable2014")));
        // Two accounts beginning with 1010, one of them with the same number as an account of the
        // source, and a third outside that range that has to disappear.
        OK(compte(QStringLiteral("1010000000"), QStringLiteral("CAPITAL CIBLE")));
        OK(compte(QStringLiteral("1010200000"), QStringLiteral("RESERVE CIBLE")));
        OK(compte(QStringLiteral("5120000000"), QStringLiteral("BANQUE CIBLE")));
        OK(carte(QStringLiteral("99999999999999"), QStringLiteral("CARTE CIBLE"), QString(), QString()));
        // Taken before the import, to recover the target's own 1010 accounts when the expected
        // chart is put together.
        const QStringList plan_cible = lignes(cible, QStringLiteral("Plan_comptable2014"));

        utilisateur u;
        u.source = source.nom;
        // The full import asks a single question, so one answer is enough.
        u.reponses = {QStringLiteral("Oui")};
        QVERIFY(lance([](TFmain& w) { return w.importdossier(); }, u));
        QCOMPARE(u.questions, QStringList{QStringLiteral("Clonage et import dossier ") + source.nom
                                          + QStringLiteral("\nConfirmez l'importation ")});
        // Four accounts and not five: the source's 1010000000 is left out in favour of the
        // target's. The three documents are the pages of both batches: two in batch 5 and one in
        // batch 9.
        QCOMPARE(u.messages, QStringList{QStringLiteral("Importation terminé\r3 fiche(s) fournisseur(s) importée(s)\r"
                                                        "4 comptes importés\r2 batch(s) importé(s)\r3 document(s) importé(s)")});
        // Fixes the order of the stages: chart, cards, batches. The cancel tests rely on it, since
        // stopping at batches means that the first two have already been through.
        QCOMPARE(u.titres_progression, (QStringList{QStringLiteral("Import plan comptable"), QStringLiteral("Import paramêtres tiers"),
                                                    QStringLiteral("Import batchs")}));

        // The tables copied as they are. The cards are among them, so MARTIN keeps 7060000000 even
        // though neither chart has it, unlike what importing only the suppliers does.
        for (const QString& table : {QStringLiteral("identification_societe"), QStringLiteral("parametres_fournisseurs"),
                                     QStringLiteral("Batch_numerisation"), QStringLiteral("Batch_numerisation_page"),
                                     QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("Batch_numerisation_page_detail"),
                                     QStringLiteral("Batch_numerisation_element")}) {
            QStringList attendu = lignes(source, table);
            // Two empty lists would be equal and prove nothing, so the source must have at least
            // one row in each table.
            QVERIFY2(!attendu.isEmpty(), qPrintable(table));
            // A missing alternative reading arrives as 0.
            attendu.replaceInStrings(QStringLiteral("item2=<NULL>"), QStringLiteral("item2=0"));
            attendu.replaceInStrings(QStringLiteral("qualite2=<NULL>"), QStringLiteral("qualite2=0"));
            QCOMPARE(lignes(cible, table), attendu);
        }
        // Looks at the special character directly: its missing second reading has become 0, while
        // its third reading, 56 with quality 12, arrives untouched and does not slip into the
        // second's place.
        QVERIFY(lignes(cible, QStringLiteral("Batch_numerisation_element")).filter(QStringLiteral("id_nbre=99|")).value(0)
                    .contains(QStringLiteral("item2=0|qualite2=0|item3=56|qualite3=12")));
        // The chart: the source's accounts, the target's own 1010 accounts
        // in place of the source's.
        QStringList plan = lignes(source, QStringLiteral("Plan_comptable2014"));
        // Builds the expected chart: the source's five accounts less 1010000000, plus CAPITAL
        // CIBLE and RESERVE CIBLE, six in all. BANQUE CIBLE is not among them, so a leftover would
        // make the comparison fail.
        plan.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("compte=1010")); });
        for (const QString& l : plan_cible) {
            if (l.startsWith(QStringLiteral("compte=1010")))
                plan << l;
        }
        // The target's accounts were appended at the end, whereas lignes returns sorted rows.
        plan.sort();
        QCOMPARE(lignes(cible, QStringLiteral("Plan_comptable2014")), plan);
        // The company row is read again: the open dossier shows the copy.
        QVERIFY(dm_->UniTable_societe->active());
        // Read from the program's own dataset, not from the database: it must have been refreshed
        // by the import without the dossier being opened again.
        QCOMPARE(dm_->UniTable_societe->fieldByName(QStringLiteral("RAISON_SOC")).asString(), QStringLiteral("SOURCE SARL"));
        // A new batch of the target follows the imported identifiers.
        OK(execute(QStringLiteral("insert into Batch_numerisation (Nom_fichier) values ('nouveau.pdf')")));
        // The insert gave no ID, so the highest one is the number the database chose. It must be
        // above 9, the largest imported identifier, or a new batch would collide with an imported
        // one.
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        QVERIFY(q.exec(QStringLiteral("select max(ID) from Batch_numerisation")) && q.next());
        QVERIFY(q.value(0).toInt() > 9);
    }

    void an_older_source_gives_the_columns_it_has()
    {
        // A source of an older version, without some page and chart columns:
        // those stay empty in the target, the rest comes.
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible{false, QStringLiteral("Cible")};
        OK(ouvre(source));
        OK(remplit_source());
        // The columns and the table are dropped once the source is filled and while it is still
        // the open dossier, because execute_direct acts on that one.
        OK(execute_direct(QStringLiteral("alter table Batch_numerisation_page drop column ifs3")));
        OK(execute_direct(QStringLiteral("alter table Plan_comptable2014 drop column Accelerateur")));
        // Nor its body-line table.
        OK(execute_direct(QStringLiteral("drop table Batch_numerisation_page_detail")));
        OK(ouvre(cible));
        // With no 1010 account in the target, nothing is held back.
        OK(execute(QStringLiteral("delete from Plan_comptable2014")));
        utilisateur u;
        u.source = source.nom;
        u.reponses = {QStringLiteral("Oui")};
        QVERIFY(lance([](TFmain& w) { return w.importdossier(); }, u));
        // Five accounts here against four in the full clone: the source's 1010000000 now comes
        // too. The batches and pages are counted as usual although their body-line table is gone.
        QCOMPARE(u.messages, QStringList{QStringLiteral("Importation terminé\r3 fiche(s) fournisseur(s) importée(s)\r"
                                                        "5 comptes importés\r2 batch(s) importé(s)\r3 document(s) importé(s)")});
        QStringList attendu = lignes(source, QStringLiteral("Batch_numerisation_page"));
        // The source rows no longer have ifs3, so the column is left out of the target's rows to
        // make them comparable. Its emptiness is checked apart, just below.
        QStringList pages = lignes(cible, QStringLiteral("Batch_numerisation_page"), {QStringLiteral("ifs3")});
        QCOMPARE(pages, attendu);
        // The separators on both sides make the match cover the whole field and not part of
        // another column's name or value.
        for (const QString& l : lignes(cible, QStringLiteral("Batch_numerisation_page")))
            QVERIFY2(l.contains(QStringLiteral("|ifs3=<NULL>|")), qPrintable(l));
        QCOMPARE(lignes(cible, QStringLiteral("Plan_comptable2014"), {QStringLiteral("Accelerateur")}),
                 lignes(source, QStringLiteral("Plan_comptable2014")));
        // A source table that does not exist gives an empty target table, not a failed import.
        QCOMPARE(lignes(cible, QStringLiteral("Batch_numerisation_page_detail")), QStringList{});
        for (const QString& table : {QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("Batch_numerisation_element")}) {
            QStringList attendu = lignes(source, table);
            attendu.replaceInStrings(QStringLiteral("item2=<NULL>"), QStringLiteral("item2=0"));
            attendu.replaceInStrings(QStringLiteral("qualite2=<NULL>"), QStringLiteral("qualite2=0"));
            QCOMPARE(lignes(cible, table), attendu);
        }
    }

    // The company row is copied only into a target with a single one. With two, the import leaves
    // that table alone and still brings the rest.
    void a_target_with_two_company_rows_keeps_them()
    {
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible{false, QStringLiteral("Cible")};
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        OK(execute(QStringLiteral("insert into identification_societe (RAISON_SOC) values ('SECONDE')")));
        const QStringList societes = lignes(cible, QStringLiteral("identification_societe"));
        // Confirms that opening a dossier had created one row, so the insert makes it two and the
        // case under test is really reached.
        QCOMPARE(societes.size(), 2);
        utilisateur u;
        u.source = source.nom;
        u.reponses = {QStringLiteral("Oui")};
        QVERIFY(lance([](TFmain& w) { return w.importdossier(); }, u));
        QCOMPARE(lignes(cible, QStringLiteral("identification_societe")), societes);
        // The batches show that the import ran to the end, so the unchanged company rows are not
        // the result of a refusal.
        QCOMPARE(lignes(cible, QStringLiteral("Batch_numerisation")), lignes(source, QStringLiteral("Batch_numerisation")));
    }

    void cards_and_accounts_the_target_lacks_data()
    {
        toutes_les_paires();
    }
    // Imports suppliers and chart into a target that already knows part of both. Existing rows
    // must stay as they are, missing ones are added, and a second run must find nothing left to
    // do.
    void cards_and_accounts_the_target_lacks()
    {
        QFETCH(bool, source_serveur);
        QFETCH(bool, cible_serveur);
        if (source_serveur || cible_serveur)
            BESOIN_MARIADB(serveur);
        const Lieu source = lieu(source_serveur, QStringLiteral("Source"));
        const Lieu cible = lieu(cible_serveur, QStringLiteral("Cible"));
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        OK(execute(QStringLiteral("delete from Plan_comptable2014")));
        // The same number as an account of the source but another label and debit, so an overwrite
        // would be noticed.
        OK(compte(QStringLiteral("4010000000"), QStringLiteral("FOURNISSEURS CIBLE"), 7.5));
        OK(compte(QStringLiteral("7060000000"), QStringLiteral("VENTES")));
        // Known to the target: DUPONT by its SIREN, MARTIN's SIREN by one
        // of its SIRETs; GARAGE ÉLAN is new.
        OK(carte(QStringLiteral("552100554"), QStringLiteral("DUPONT CIBLE"), QString(), QString()));
        // The first nine digits of 73282932000074 are 732829320, the identifier of MARTIN in the
        // source; DUPONT is the reverse case, 55210055400013 against 552100554. Both must be
        // recognised in spite of the different lengths.
        OK(carte(QStringLiteral("73282932000074"), QStringLiteral("MARTIN CIBLE"), QString(), QString()));
        const QStringList plan_avant = lignes(cible, QStringLiteral("Plan_comptable2014"));
        const QStringList cartes_avant = lignes(cible, QStringLiteral("parametres_fournisseurs"));

        utilisateur u;
        u.source = source.nom;
        // This command asks twice: first for the cards, then for the chart.
        u.reponses = {QStringLiteral("Oui"), QStringLiteral("Oui")};
        QVERIFY(lance([](TFmain& w) { return w.importparametres(); }, u));
        QCOMPARE(u.questions, (QStringList{QStringLiteral("Fichier fournisseurs\nConfirmez l'importation depuis ") + source.nom,
                                           QStringLiteral("Voulez vous importer aussi le plan comptable depuis ") + source.nom}));
        // One card, since two of the three are already known, and four accounts, since 4010000000
        // is already in the target's chart.
        QCOMPARE(u.messages, QStringList{QStringLiteral("Importation terminé\r1 fiche(s) fournisseur(s) importée(s)\r4 comptes importés")});

        // Nothing of the target changed; only the missing rows came.
        const QStringList plan = lignes(cible, QStringLiteral("Plan_comptable2014"));
        // Whole rows are compared, so an existing account with only its label or debit changed
        // would fail here.
        for (const QString& l : plan_avant)
            QVERIFY2(plan.contains(l), qPrintable(l));
        const QStringList source_plan = lignes(source, QStringLiteral("Plan_comptable2014"));
        QStringList ajoutes;
        for (const QString& l : plan) {
            if (!plan_avant.contains(l)) {
                // An added row must be identical to one of the source, not merely have the same
                // number.
                QVERIFY2(source_plan.contains(l), qPrintable(l));
                // Keeps only the first field, "compte=...", which is enough to name the account.
                ajoutes << l.section(QLatin1Char('|'), 0, 0);
            }
        }
        // The order is that of the sorted rows: digits before letters, then C before F. 4010000000
        // is absent because the target had it.
        QCOMPARE(ajoutes, (QStringList{QStringLiteral("compte=1010000000"), QStringLiteral("compte=6060000000"),
                                       QStringLiteral("compte=CMARTIN000"), QStringLiteral("compte=FDUPONT000")}));
        const QStringList cartes = lignes(cible, QStringLiteral("parametres_fournisseurs"));
        // The two cards of the target plus GARAGE ÉLAN.
        QCOMPARE(cartes.size(), 3);
        for (const QString& l : cartes_avant)
            QVERIFY2(cartes.contains(l), qPrintable(l));
        // The new card keeps its values; its account missing from both
        // charts arrives empty.
        QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select Raison_sociale, NUM_TIERS, NUM_ACC1, CL1, Num_fact_x, ACC1_seuil_immo "
                                      "from parametres_fournisseurs where Identification = '40483304800022'")));
        QVERIFY(q.next());
        // Goes through canon because text may come back as bytes from one of the drivers;
        // comparing the decoded text gives the same result for both.
        QCOMPARE(canon(q.value(0), false), QStringLiteral("GARAGE ÉLAN"));
        // FGARAGE000 is in neither chart, so even with the chart imported the card would point to
        // an account that does not exist; it arrives without one.
        QVERIFY(q.value(1).isNull());
        // Already empty in the source, and it stays NULL, not an empty string.
        QVERIFY(q.value(2).isNull());
        QCOMPARE(canon(q.value(3), false), QStringLiteral("MOT GARAG"));
        QCOMPARE(q.value(4).toInt(), 42);
        QCOMPARE(q.value(5).toDouble(), 500.5);
        // Ends the select on the program's connection before the next import uses that same
        // connection.
        q.finish();

        // The same import again brings nothing new.
        utilisateur v;
        v.source = source.nom;
        v.reponses = {QStringLiteral("Oui"), QStringLiteral("Oui")};
        // Bringing nothing counts as false, and the message replaces the summary. Both tables are
        // then compared with their state after the first run, so duplicates would show.
        QVERIFY(!lance([](TFmain& w) { return w.importparametres(); }, v));
        QCOMPARE(v.messages, QStringList{QStringLiteral("Pas de nouvelle importation")});
        QCOMPARE(lignes(cible, QStringLiteral("parametres_fournisseurs")), cartes);
        QCOMPARE(lignes(cible, QStringLiteral("Plan_comptable2014")), plan);
    }

    void card_accounts_follow_the_target_chart()
    {
        // Without the chart, a card account the target lacks arrives empty;
        // one the target has stays.
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible{false, QStringLiteral("Cible")};
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        // Added to the chart the dossier was opened with, so that DUPONT's NUM_ACC1 exists in the
        // target whereas its NUM_TIERS, FDUPONT000, does not.
        OK(compte(QStringLiteral("6060000000"), QStringLiteral("ACHATS")));
        utilisateur u;
        u.source = source.nom;
        // Yes to the cards, no to the chart: the accounts of the cards can then only be found in
        // the target's own chart.
        u.reponses = {QStringLiteral("Oui"), QStringLiteral("Non")};
        QVERIFY(lance([](TFmain& w) { return w.importparametres(); }, u));
        // All three cards are new to this target. The summary still gives the accounts, as 0, when
        // the chart was declined.
        QCOMPARE(u.messages, QStringList{QStringLiteral("Importation terminé\r3 fiche(s) fournisseur(s) importée(s)\r0 comptes importés")});
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        QVERIFY(q.exec(QStringLiteral("select NUM_TIERS, NUM_ACC1 from parametres_fournisseurs where Identification = '55210055400013'")));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());
        QCOMPARE(q.value(1).toString(), QStringLiteral("6060000000"));
    }

    // The supplier frame does not call the main window directly: it goes through a static hook,
    // which must be set once a main window has been built.
    void the_card_frame_imports_through_the_main_window()
    {
        TFmain w({});
        QVERIFY(TCadrefournisseurs::importparametres != nullptr);
        // Before a dossier is open the menu items wait for one.
        QVERIFY(!w.dxBarButton12->isEnabled());
        QVERIFY(!w.dxBarButton13->isEnabled());
    }

    void the_service_menu_runs_the_imports_data()
    {
        // The first column is the menu text to look for, the second the question expected once the
        // command has been chosen and "Source" picked in the catalogue.
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("question");
        QTest::newRow("Fournisseurs") << QStringLiteral("Fournisseurs")
                                      << QStringLiteral("Fichier fournisseurs\nConfirmez l'importation depuis Source");
        QTest::newRow("Import dossier complet") << QStringLiteral("Import dossier complet")
                                                << QStringLiteral("Clonage et import dossier Source\nConfirmez l'importation ");
    }
    // Goes through the real menu action, so it covers the link between each entry and its command.
    // The answer is no: the question is enough to tell which command ran, and the target must stay
    // as it was.
    void the_service_menu_runs_the_imports()
    {
        QFETCH(QString, libelle);
        QFETCH(QString, question);
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible{false, QStringLiteral("Cible")};
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        const QStringList avant = tout(cible);
        TFmain w({});
        // lance is not used here because the window itself is needed, to walk through its menus
        // before anything is run.
        Fmain = &w;
        // "Service", "Import", then the command.
        QMenu* service = w.dxBarSubItem1->menu();
        QVERIFY(service);
        QMenu* import = nullptr;
        // Submenus and commands are found by the text the user reads, not by member name, so a
        // renamed or missing entry fails at the checks that follow each search.
        for (QAction* a : service->actions()) {
            if (a->menu() && a->text() == QLatin1String("Import"))
                import = a->menu();
        }
        QVERIFY(import);
        QAction* commande = nullptr;
        for (QAction* a : import->actions()) {
            if (a->text() == libelle)
                commande = a;
        }
        QVERIFY(commande);
        commande->setEnabled(true);  // as an open dossier in full mode leaves it
        // Must exist before the trigger, which opens the catalogue and then the question.
        utilisateur u;
        u.source = source.nom;
        u.reponses = {QStringLiteral("Non")};
        commande->trigger();
        Fmain = nullptr;
        QVERIFY(u.catalogue_vu);
        QCOMPARE(u.questions, QStringList{question});
        QCOMPARE(tout(cible), avant);
    }

    void refusals_leave_the_target_unchanged_data()
    {
        // cas chooses the preparation, complet the command, and messages lists every box expected.
        // An empty list means that the refusal is silent.
        QTest::addColumn<QString>("cas");
        QTest::addColumn<bool>("complet");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("cible avec des batchs")
            << QStringLiteral("batchs") << true
            << QStringList{QStringLiteral("Importation impossible.\rVotre dossier de recepetion n'est pas vide.")};
        QTest::newRow("source inaccessible, complet")
            << QStringLiteral("inaccessible") << true
            << QStringList{QStringLiteral("Connection au dossier Perdu impossible.\r\rDossier obsolète ou moteur serveur arreté.\r"
                                          "Contactez votre administrateur réseau.")};
        QTest::newRow("source inaccessible, fournisseurs")
            << QStringLiteral("inaccessible") << false
            << QStringList{QStringLiteral("Connection au dossier Perdu impossible.\r\rDossier obsolète ou moteur serveur arreté.\r"
                                          "Contactez votre administrateur réseau.")};
        QTest::newRow("catalogue annulé") << QStringLiteral("annule") << true << QStringList{};
        QTest::newRow("confirmation refusée") << QStringLiteral("non") << true << QStringList{};
        QTest::newRow("confirmation refusée, fournisseurs") << QStringLiteral("non") << false << QStringList{};
        QTest::newRow("mode consultation") << QStringLiteral("consultation") << true << QStringList{};
    }
    // Whatever stops the import, the command returns false and the target's tables are identical
    // before and after. Each case is prepared by the same code, switched by cas.
    void refusals_leave_the_target_unchanged()
    {
        QFETCH(QString, cas);
        QFETCH(bool, complet);
        QFETCH(QStringList, messages);
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible{false, QStringLiteral("Cible")};
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        if (cas == QLatin1String("batchs"))
            OK(execute(QStringLiteral("insert into Batch_numerisation (Nom_fichier) values ('deja.pdf')")));
        // Changed below for the unreachable source, so the user picks the catalogue's lost entry
        // in place of the real one.
        QString nom = source.nom;
        if (cas == QLatin1String("inaccessible")) {
            // A catalogue row whose folder is gone.
            dm_->memorise_dossier_catalogue(QStringLiteral("Perdu"), tmp_->filePath(QStringLiteral("parti")), 0, QString(), QString());
            nom = QStringLiteral("Perdu");
        }
        // Taken after the preparation, since a batch added for the case is part of the state that
        // must be preserved.
        const QStringList avant = tout(cible);
        utilisateur u;
        // An empty name makes the user press the catalogue's cancel button.
        u.source = cas == QLatin1String("annule") ? QString() : nom;
        // Only the refused confirmation starts with "Non". The second answer is there for the
        // chart question of the supplier import, in case the command got that far.
        u.reponses = {cas == QLatin1String("non") ? QStringLiteral("Non") : QStringLiteral("Oui"), QStringLiteral("Oui")};
        TFmain w({});
        Fmain = &w;
        // Set between building the window and running the command, which is why the window is
        // built here and not by lance.
        mode_consultation = cas == QLatin1String("consultation");
        const bool r = complet ? w.importdossier() : w.importparametres();
        Fmain = nullptr;
        QVERIFY(!r);
        QCOMPARE(u.messages, messages);
        // In consultation mode the command gives up before the catalogue is shown; in all the
        // other cases the user did see it.
        QCOMPARE(u.catalogue_vu, cas != QLatin1String("consultation"));
        // These three are stopped before any confirmation, so being asked one would already be
        // wrong.
        if (cas == QLatin1String("batchs") || cas == QLatin1String("inaccessible") || cas == QLatin1String("annule"))
            QVERIFY(u.questions.isEmpty());
        // A global of the program, put back so that it does not reach the tests that follow.
        mode_consultation = false;
        QCOMPARE(tout(cible), avant);
    }

    void cancel_midway_undoes_everything_data()
    {
        QTest::addColumn<bool>("cible_serveur");
        QTest::addColumn<bool>("complet");
        // The title of the progress window at which cancel is pressed, handed over to annule_sur.
        QTest::addColumn<QString>("fenetre");
        QTest::newRow("complet, batchs, fichier") << false << true << QStringLiteral("Import batchs");
        QTest::newRow("complet, batchs, serveur") << true << true << QStringLiteral("Import batchs");
        QTest::newRow("complet, tiers, fichier") << false << true << QStringLiteral("Import paramêtres tiers");
        QTest::newRow("fournisseurs, serveur") << true << false << QStringLiteral("Import paramêtres tiers");
        QTest::newRow("fournisseurs, plan, fichier") << false << false << QStringLiteral("Import plan comptable");
    }
    // Cancels at a chosen stage and expects the target exactly as before. With the full import
    // stopped at the batches, the chart and cards have already been through, so their replacement
    // must be undone as well.
    void cancel_midway_undoes_everything()
    {
        QFETCH(bool, cible_serveur);
        QFETCH(bool, complet);
        QFETCH(QString, fenetre);
        if (cible_serveur)
            BESOIN_MARIADB(serveur);
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible = lieu(cible_serveur, QStringLiteral("Cible"));
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        // Rows of the target's own, which a full import removes: they have to come back after the
        // cancel, not just the imported rows vanish.
        OK(compte(QStringLiteral("5120000000"), QStringLiteral("BANQUE CIBLE")));
        OK(carte(QStringLiteral("99999999999999"), QStringLiteral("CARTE CIBLE"), QString(), QString()));
        const QStringList avant = tout(cible);
        utilisateur u;
        u.source = source.nom;
        u.reponses = {QStringLiteral("Oui"), QStringLiteral("Oui")};
        u.annule_sur = fenetre;
        QVERIFY(!lance([complet](TFmain& w) { return complet ? w.importdossier() : w.importparametres(); }, u));
        // Proves that the button was reached and pressed; a false result from the command could
        // have another cause.
        QVERIFY(u.annule_presse);
        // One message only: a cancelled import shows neither the summary nor an error.
        QCOMPARE(u.messages, QStringList{message_import_annule});
        QCOMPARE(tout(cible), avant);
    }

    void a_database_error_undoes_everything_data()
    {
        QTest::addColumn<bool>("cible_serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }
    // A refusal by the database itself, late in the run: the chart, the cards and part of the
    // batches have been handled when the tenth character of page 9/1 is rejected. Everything must
    // be undone, on both kinds of database.
    void a_database_error_undoes_everything()
    {
        QFETCH(bool, cible_serveur);
        if (cible_serveur)
            BESOIN_MARIADB(serveur);
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible = lieu(cible_serveur, QStringLiteral("Cible"));
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        OK(compte(QStringLiteral("5120000000"), QStringLiteral("BANQUE CIBLE")));
        // The target refuses the 10th character of the last page.
        OK(execute_direct(cible_serveur
                       ? QStringLiteral("create trigger refus before insert on Batch_numerisation_element for each row "
                                        "if new.ID_BATCH = 9 and new.ID_nbre = 10 then signal sqlstate '45000' set message_text = 'refus'; end if")
                       : QStringLiteral("create trigger refus before insert on Batch_numerisation_element "
                                        "when new.ID_BATCH = 9 and new.ID_nbre = 10 begin select raise(abort, 'refus'); end")));
        // Taken once the trigger is in place and before the import, so it holds the rows that must
        // be found again.
        const QStringList avant = tout(cible);
        utilisateur u;
        u.source = source.nom;
        u.reponses = {QStringLiteral("Oui")};
        QVERIFY(!lance([](TFmain& w) { return w.importdossier(); }, u));
        QCOMPARE(u.messages, QStringList{QStringLiteral("Erreur pendant l'importation")});
        QCOMPARE(tout(cible), avant);
        // The dataset in memory must agree with the stored row, not show the source's company. The
        // expected name is cut out of the row's text: what follows "raison_soc=" up to the next
        // separator.
        QCOMPARE(dm_->UniTable_societe->fieldByName(QStringLiteral("RAISON_SOC")).asString(),
                 lignes(cible, QStringLiteral("identification_societe")).value(0).section(QStringLiteral("raison_soc="), 1).section(QLatin1Char('|'), 0, 0));
    }

    void a_card_the_target_refuses_stays_out_data()
    {
        QTest::addColumn<bool>("cible_serveur");
        QTest::addColumn<bool>("complet");
        QTest::addColumn<QStringList>("messages");
        // The full import names the refused card in a message of its own before the summary. It
        // counts two cards and, the target's chart being empty, all five accounts.
        const QStringList complet{QStringLiteral("Erreur sur GARAGE ÉLAN"),
                                  QStringLiteral("Importation terminé\r2 fiche(s) fournisseur(s) importée(s)\r"
                                                 "5 comptes importés\r2 batch(s) importé(s)\r3 document(s) importé(s)")};
        // The supplier import does not name the card; only the count, 2 and not 3, shows that one
        // is missing. The chart is declined, hence 0 accounts.
        const QStringList cartes{QStringLiteral("Importation terminé\r2 fiche(s) fournisseur(s) importée(s)\r0 comptes importés")};
        QTest::newRow("complet, fichier") << false << true << complet;
        QTest::newRow("complet, serveur") << true << true << complet;
        QTest::newRow("fournisseurs, fichier") << false << false << cartes;
        QTest::newRow("fournisseurs, serveur") << true << false << cartes;
    }
    // A single refused card does not undo the import, unlike a refused character: the command
    // returns true and the other cards are there.
    void a_card_the_target_refuses_stays_out()
    {
        QFETCH(bool, cible_serveur);
        QFETCH(bool, complet);
        QFETCH(QStringList, messages);
        if (cible_serveur)
            BESOIN_MARIADB(serveur);
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible = lieu(cible_serveur, QStringLiteral("Cible"));
        OK(ouvre(source));
        OK(remplit_source());
        OK(ouvre(cible));
        // With an empty chart no account of a card can be found in the target, which makes the
        // expected rows of the supplier import simple to state.
        OK(execute(QStringLiteral("delete from Plan_comptable2014")));
        // The same refusal written for each database: MariaDB raises it with signal, SQLite with
        // raise(abort). Only GARAGE ÉLAN's identifier sets it off.
        OK(execute_direct(cible_serveur
                              ? QStringLiteral("create trigger refus before insert on parametres_fournisseurs for each row "
                                               "if new.Identification = '40483304800022' then signal sqlstate '45000' set message_text = 'refus'; end if")
                              : QStringLiteral("create trigger refus before insert on parametres_fournisseurs "
                                               "when new.Identification = '40483304800022' begin select raise(abort, 'refus'); end")));
        utilisateur u;
        u.source = source.nom;
        // The second answer serves only the supplier import, which asks about the chart; the full
        // import asks once.
        u.reponses = {QStringLiteral("Oui"), QStringLiteral("Non")};
        QVERIFY(lance([complet](TFmain& w) { return complet ? w.importdossier() : w.importparametres(); }, u));
        QCOMPARE(u.messages, messages);
        // Starts from the source's cards and takes out the refused one, leaving DUPONT and MARTIN.
        QStringList attendu = lignes(source, QStringLiteral("parametres_fournisseurs"));
        attendu.removeIf([](const QString& l) { return l.contains(QStringLiteral("identification=40483304800022")); });
        if (!complet) {
            // Without the chart, the accounts the target lacks are emptied.
            attendu.replaceInStrings(QRegularExpression(QStringLiteral("num_acc1=[^|]*")), QStringLiteral("num_acc1=<NULL>"));
            attendu.replaceInStrings(QRegularExpression(QStringLiteral("num_tiers=[^|]*")), QStringLiteral("num_tiers=<NULL>"));
        }
        QCOMPARE(lignes(cible, QStringLiteral("parametres_fournisseurs")), attendu);
    }

    // A source whose batches are all it brings: the run is a change (the
    // batches came), but no card nor account came, so no summary.
    void a_source_of_batches_only_data() { a_database_error_undoes_everything_data(); }
    // The result and the message answer different questions here: true because batches were
    // copied, while the text depends on cards and accounts alone.
    void a_source_of_batches_only()
    {
        QFETCH(bool, cible_serveur);
        if (cible_serveur)
            BESOIN_MARIADB(serveur);
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible = lieu(cible_serveur, QStringLiteral("Cible"));
        OK(ouvre(source));
        OK(remplit_source());
        // Emptied after the filling and while the source is open; the batches and their pages
        // remain.
        OK(execute(QStringLiteral("delete from Plan_comptable2014")));
        OK(execute(QStringLiteral("delete from parametres_fournisseurs")));
        OK(ouvre(cible));
        // The target is emptied too, so nothing of its own would be replaced and the batches are
        // the only change.
        OK(execute(QStringLiteral("delete from Plan_comptable2014")));
        OK(execute(QStringLiteral("delete from parametres_fournisseurs")));
        utilisateur u;
        u.source = source.nom;
        u.reponses = {QStringLiteral("Oui")};
        QVERIFY(lance([](TFmain& w) { return w.importdossier(); }, u));
        QCOMPARE(u.messages, QStringList{QStringLiteral("Pas de nouvelle importation")});
        QCOMPARE(lignes(cible, QStringLiteral("Batch_numerisation")), lignes(source, QStringLiteral("Batch_numerisation")));
        // The pages are there as well, not just the batch rows: two for batch 5 and one for batch
        // 9.
        QCOMPARE(lignes(cible, QStringLiteral("Batch_numerisation_page")).size(), 3);
    }

    // The open dossier chosen as its own source: refused with its message
    // before any question, nothing of it changed, on both commands and
    // both kinds.
    void the_open_dossier_is_not_a_source_data()
    {
        // The trailing underscore keeps the fetched variable apart from the global serveur, which
        // the same test needs for the host, port and login.
        QTest::addColumn<bool>("serveur_");
        QTest::addColumn<bool>("complet");
        QTest::newRow("complet, fichier") << false << true;
        QTest::newRow("complet, serveur") << true << true;
        QTest::newRow("fournisseurs, fichier") << false << false;
        QTest::newRow("fournisseurs, serveur") << true << false;
    }
    void the_open_dossier_is_not_a_source()
    {
        QFETCH(bool, serveur_);
        QFETCH(bool, complet);
        if (serveur_)
            BESOIN_MARIADB(serveur);
        const Lieu cible = lieu(serveur_, QStringLiteral("Cible"));
        OK(ouvre(cible));
        // Rows that a full import would have removed, so a refusal that came too late would show
        // in the comparison.
        OK(compte(QStringLiteral("5120000000"), QStringLiteral("BANQUE CIBLE")));
        OK(carte(QStringLiteral("99999999999999"), QStringLiteral("CARTE CIBLE"), QString(), QString()));
        const QStringList avant = tout(cible);
        utilisateur u;
        u.source = cible.nom;
        // Ready in case a question is asked; the test then fails on the recorded question and does
        // not hang or decline by default.
        u.reponses = {QStringLiteral("Oui"), QStringLiteral("Oui")};
        QVERIFY(!lance([complet](TFmain& w) { return complet ? w.importdossier() : w.importparametres(); }, u));
        QVERIFY(u.catalogue_vu);
        QCOMPARE(u.messages, QStringList{QStringLiteral("Importation impossible.\rLe dossier ") + cible.nom
                                         + QStringLiteral(" est le dossier ouvert.")});
        QVERIFY(u.questions.isEmpty());
        QCOMPARE(tout(cible), avant);
        // The open dossier is still usable.
        OK(compte(QStringLiteral("5130000000"), QStringLiteral("APRES")));

        // Another dossier of the same server or folder is a source.
        const Lieu voisin = lieu(serveur_, QStringLiteral("Voisin"));
        // Opening it creates its tables and makes it the open dossier, so cible has to be opened
        // again to become the target once more.
        OK(ouvre(voisin));
        OK(ouvre(cible));
        // Calls the connection step directly, with the same convention as ouvre: the folder takes
        // the place of the host, with port 0 and no login. Being in the same place must not be
        // confused with being the same dossier.
        QVERIFY(dm_->import_base_connect(voisin.nom, serveur_ ? serveur.hote : dossiers_, serveur_ ? serveur.port : 0,
                                         serveur_ ? serveur.utilisateur : QString(),
                                         serveur_ ? serveur.mot_de_passe : QString()));
        dm_->import_base_disconnect();
    }

    // The open dossier reached under another name is not a source either:
    // a hard or a symbolic link to its file, chosen in the catalogue as a
    // dossier of its own, on both commands. Nothing of it changes.
    void a_link_to_the_open_dossier_is_not_a_source_data()
    {
        QTest::addColumn<bool>("symbolique");
        QTest::addColumn<bool>("complet");
        QTest::newRow("lien dur, complet") << false << true;
        QTest::newRow("lien dur, fournisseurs") << false << false;
        QTest::newRow("lien symbolique, complet") << true << true;
        QTest::newRow("lien symbolique, fournisseurs") << true << false;
    }
    // Comparing names or paths would not be enough here, since "Copie" and "Cible" differ: the two
    // entries have to be recognised as one file.
    void a_link_to_the_open_dossier_is_not_a_source()
    {
        QFETCH(bool, symbolique);
        QFETCH(bool, complet);
        const Lieu cible{false, QStringLiteral("Cible")};
        OK(ouvre(cible));
        OK(carte(QStringLiteral("99999999999999"), QStringLiteral("CARTE CIBLE"), QString(), QString()));
        const QString fichier = dossiers_ + QStringLiteral("/Cible.db");
        const QString lien = dossiers_ + QStringLiteral("/Copie.db");
        // QFile::link makes a symbolic link. Qt has no call for a hard one, so the POSIX function
        // is used, with the names in the file system's encoding; it returns 0 on success.
        if (symbolique)
            QVERIFY(QFile::link(fichier, lien));
        else
            QCOMPARE(::link(QFile::encodeName(fichier).constData(), QFile::encodeName(lien).constData()), 0);
        // The link enters the catalogue as the dossier "Copie".
        OK(ouvre(Lieu{false, QStringLiteral("Copie")}));
        // Opening "Copie" made it the open dossier, so the target is opened again under its own
        // name.
        OK(ouvre(cible));
        const QStringList avant = tout(cible);
        utilisateur u;
        u.source = QStringLiteral("Copie");
        u.reponses = {QStringLiteral("Oui"), QStringLiteral("Oui")};
        QVERIFY(!lance([complet](TFmain& w) { return complet ? w.importdossier() : w.importparametres(); }, u));
        QVERIFY(u.catalogue_vu);
        QCOMPARE(u.messages, QStringList{QStringLiteral("Importation impossible.\rLe dossier Copie est le dossier ouvert.")});
        QVERIFY(u.questions.isEmpty());
        QCOMPARE(tout(cible), avant);
        // A copy of the file is another dossier: it is a source.
        QVERIFY(QFile::remove(lien));
        QVERIFY(QFile::copy(fichier, lien));
        // The contents are the same but the file is another one, so the connection is accepted: it
        // is the identity of the file that counts, not what is in it.
        QVERIFY(dm_->import_base_connect(QStringLiteral("Copie"), dossiers_, 0, QString(), QString()));
        dm_->import_base_disconnect();
    }

    // A server dossier named by another spelling of its host (an address
    // written another way) or of its database name is the open dossier when
    // the server itself shows it is the same server process and database;
    // another database of that server stays a source.
    void the_open_server_dossier_under_another_spelling_data()
    {
        QTest::addColumn<QString>("hote");  // empty: as the server is named
        QTest::addColumn<bool>("majuscules");
        QTest::newRow("adresse abrégée") << QStringLiteral("127.1") << false;
        QTest::newRow("base en majuscules") << QString() << true;
        QTest::newRow("adresse abrégée et base en majuscules") << QStringLiteral("127.1") << true;
    }
    // Connects with another spelling of the same host or database and expects the refusal, then
    // uses the same host spelling for a neighbouring database and expects it to be accepted.
    void the_open_server_dossier_under_another_spelling()
    {
        QFETCH(QString, hote);
        QFETCH(bool, majuscules);
        BESOIN_MARIADB(serveur);
        if (serveur.hote != QLatin1String("127.0.0.1") && !hote.isEmpty())
            QSKIP("the abridged address spells 127.0.0.1 only");
        if (hote.isEmpty())
            hote = serveur.hote;
        const Lieu cible = lieu(true, QStringLiteral("Cible"));
        const Lieu voisin = lieu(true, QStringLiteral("Voisin"));
        // Opened first to create its tables; cible is opened last because it must be the open
        // dossier during the checks.
        OK(ouvre(voisin));
        OK(ouvre(cible));
        OK(carte(QStringLiteral("99999999999999"), QStringLiteral("CARTE CIBLE"), QString(), QString()));
        const QStringList avant = tout(cible);
        // Only the letters' case changes. The message is expected to quote the name as it was
        // given, not as the open dossier spells it.
        const QString nom = majuscules ? cible.nom.toUpper() : cible.nom;
        {
            // This user lives only inside the block, so its timer is gone before the second one
            // starts and each keeps its own messages.
            utilisateur u;
            QVERIFY(!dm_->import_base_connect(nom, hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe));
            QCOMPARE(u.messages, QStringList{QStringLiteral("Importation impossible.\rLe dossier ") + nom
                                             + QStringLiteral(" est le dossier ouvert.")});
        }
        // Releases the import connection after the refusal as well, before the target is read and
        // the next connection is tried.
        dm_->import_base_disconnect();
        QCOMPARE(tout(cible), avant);
        utilisateur u;
        // The same spelling of the host, but another database: sharing the server is not enough to
        // be refused, and no message may appear.
        QVERIFY(dm_->import_base_connect(voisin.nom, hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe));
        QVERIFY(u.messages.isEmpty());
        dm_->import_base_disconnect();
    }

    // Tests the search for a card by identifier on its own, without running an import. The result
    // is the card's name, or an empty string when no card matches.
    void cards_lookup_by_siret_and_siren()
    {
        const Lieu source{false, QStringLiteral("Source")};
        const Lieu cible{false, QStringLiteral("Cible")};
        OK(ouvre(source));
        OK(ouvre(cible));
        // One card with a 9-digit identifier, one with 14 digits and one with neither form, so
        // that each way of matching has its own card.
        OK(carte(QStringLiteral("552100554"), QStringLiteral("PAR SIREN"), QString(), QString()));
        OK(carte(QStringLiteral("73282932000074"), QStringLiteral("PAR SIRET"), QString(), QString()));
        OK(carte(QStringLiteral("ABC"), QStringLiteral("AUTRE"), QString(), QString()));
        // The source is connected before import_dossier is built; its contents play no part, as
        // the cards searched are those just added to the open target.
        QVERIFY(dm_->import_base_connect(source.nom, dossiers_, 0, QString(), QString()));
        import_dossier imp(*dm_);
        // An identifier that is neither a SIRET nor a SIREN is found by equality.
        QCOMPARE(imp.cherche_tiers_par_siret(QStringLiteral("ABC")), QStringLiteral("AUTRE"));
        // No card has this SIRET, but its first nine digits, 552100554, are the identifier of a
        // card.
        QCOMPARE(imp.cherche_tiers_par_siret(QStringLiteral("55210055400013")), QStringLiteral("PAR SIREN"));
        // The other way round: a SIREN finds the card whose SIRET begins with it.
        QCOMPARE(imp.cherche_tiers_par_siret(QStringLiteral("732829320")), QStringLiteral("PAR SIRET"));
        QCOMPARE(imp.cherche_tiers_par_siret(QStringLiteral("73282932000082")), QString());  // another SIRET, no SIREN card
        QCOMPARE(imp.cherche_tiers_par_siret(QStringLiteral("55210055400014")), QString());  // not a valid SIRET
        QCOMPARE(imp.cherche_tiers_par_siret(QStringLiteral("abc")), QString());  // exact
        // The percent sign is taken as an ordinary character. Read as a wildcard it would have
        // found the cards beginning with 7328.
        QCOMPARE(imp.cherche_tiers_par_siret(QStringLiteral("7328%")), QString());
        dm_->import_base_disconnect();
    }
};

// Creates the application object that the windows and timers need, then runs the slots. The class
// is declared in this source file, so the code generated for Q_OBJECT has to be included after it.
QTEST_MAIN(TstImportDossier)
#include "tst_import_dossier.moc"
