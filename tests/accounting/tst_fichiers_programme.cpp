// The program's own files under a name the user gives, on a real open
// dossier: the dossier's file (by its own name, another spelling, a second
// name of the same file, its journal), the catalogue and the files of the
// common data folder are refused; so are another client's dossier of the
// catalogue (under any name that reaches its file), a copy of a dossier file
// and any SQLite database, with either dossier kind open, and an ordinary
// file is still written over. Each is refused with a message naming the file
// and why,
// before anything is written: through the export runner in every kind of
// layout, the export dialog, the workbook and the page PDFs of the entries
// view, the lists and the PDFs. The dossier stays whole and readable, nothing of the
// common folder changes, and no export is counted.

#include "UOKexport.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uecritures_comptables.h"
#include "dossier_pages.h"
#include "export_coupure.h"
#include "fichiers_programme.h"
#include "format_export.h"
#include "groupe_radio.h"
#include "images_export_pdf.h"
#include "memtable.h"
#include "Updf.h"
#include "Utools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace pages_test;
using namespace export_test;

namespace {

// Makes a JPEG that differs from page to page: page 3 is 230 by 300 with a black block of 50 by
// 53. The painter is ended before the image is saved, so the drawing is complete and the image is
// no longer in use.
QByteArray apercu(int page)
{
    QImage image(200 + 10 * page, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(20, 20, 50, 50 + page, Qt::black);
    p.end();
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 85);
    return jpeg;
}

// Every file under a folder with its bytes.
QMap<QString, QByteArray> contenu(const QString& racine)
{
    // Keys are paths relative to the root, built up by the recursion, as in "sous/a.txt". A folder
    // also gets an entry of its own, ending in "/", so an empty folder that appears or goes makes
    // two snapshots differ. Hidden files are listed too, which catches a leftover dot file.
    QMap<QString, QByteArray> r;
    const QDir d(racine);
    for (const QFileInfo& f : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (f.isDir()) {
            const QMap<QString, QByteArray> sous = contenu(f.absoluteFilePath());
            for (auto it = sous.constBegin(); it != sous.constEnd(); ++it)
                r.insert(f.fileName() + u'/' + it.key(), it.value());
            r.insert(f.fileName() + u'/', "<dossier>");
        } else {
            r.insert(f.fileName(), lit(f.absoluteFilePath()));
        }
    }
    return r;
}

// Returns void because QVERIFY and QCOMPARE leave the function with a bare return. A failure here
// marks the test as failed but does not stop the caller. The file is flushed and closed when f
// goes out of scope.
void ecrit(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(octets), octets.size());
}

// Clicks near the left edge, where a radio button has its indicator. The centre of a radio button
// much wider than its text may lie outside the area that reacts to a click.
void clique(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

}  // namespace

// Tests run against a fresh dossier of eight pages and a fresh temporary folder, made by init and
// removed by cleanup for each data row. The usual path is to take the bytes of the target and of
// the common folder, let one writer try, then compare message, bytes and folder contents with what
// was there before.
class tst_fichiers_programme : public banc_pages
{
    Q_OBJECT

public:
    tst_fichiers_programme() : banc_pages(QStringLiteral("tst_fichiers_programme")) {}

private:
    // Both are created in init and deleted in cleanup, so they are valid only while a test runs.
    Dossier* d_ = nullptr;
    QTemporaryDir* dir_ = nullptr;

    // A file path only while the open dossier is an SQLite file. For a server dossier this is the
    // name of a database, so dossiers_et_bases works from its own paths instead.
    QString base() const { return d_->db().databaseName(); }
    // The callers append file names directly, so the path has to end with a separator.
    QString commun() const { return DataModule1->chemin_commun; }

    // The dossier's pages are all there and the file is what it was.
    void dossier_intact(const QByteArray& octets)
    {
        // The bytes are compared before the query runs, then the connection that is still open
        // must find the eight pages that init added.
        QCOMPARE(lit(base()), octets);
        QSqlQuery q(d_->db());
        QVERIFY(q.exec(QStringLiteral("select count(*) from Batch_numerisation_page")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 8);
    }

    // The names the rows give, as paths.
    QString chemin_de(const QString& quoi)
    {
        const QFileInfo f(base());
        if (quoi == QLatin1String("dossier"))
            return base();
        // Goes up one folder and down again: /tmp/x/a.db becomes /tmp/x/./../x/a.db. Comparing the
        // two strings would not find them equal.
        if (quoi == QLatin1String("autre graphie"))
            return f.absolutePath() + QStringLiteral("/./../") + QFileInfo(f.absolutePath()).fileName() + u'/'
                   + f.fileName();
        // A hard link has its own path and no link to follow, so only the identity of the file on
        // disk tells that it is the dossier. The link is made on the first call and reused
        // afterwards. A failed link gives an empty path, which export_refuse rejects before
        // exporting.
        if (quoi == QLatin1String("second nom")) {
            const QString lien = f.absolutePath() + QStringLiteral("/copie.txt");
            if (!QFileInfo::exists(lien) && ::link(QFile::encodeName(base()).constData(), QFile::encodeName(lien).constData()) != 0)
                return QString();
            return lien;
        }
        // SQLite gives its rollback journal this suffix. A foreign file under that name could be
        // taken for a journal to replay into the dossier.
        if (quoi == QLatin1String("journal"))
            return base() + QStringLiteral("-journal");
        if (quoi == QLatin1String("catalogue"))
            return commun() + QStringLiteral("base_systeme.db");
        if (quoi == QLatin1String("liste"))
            return commun() + QStringLiteral("ocrfiltrex.dat");
        // No such file is expected in the folder: the refusal must come from the place, not from
        // something already there.
        if (quoi == QLatin1String("nouveau"))
            return commun() + QStringLiteral("Ecritures.txt");
        // A word with no path here ends in a failed check in export_refuse, not in an export to an
        // unintended place.
        return QString();
    }

private Q_SLOTS:
    // Runs before each test and each data row. The export clock is set to a fixed time and
    // released in cleanup, which also runs after a failed test, so the setting does not leak into
    // the next one.
    void init()
    {
        fixe_heure_export(QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7)));
        d_ = new Dossier;
        OK(d_->ouvre());
        for (int p = 1; p <= 8; ++p)
            OK(d_->page(12, p, cols({{"Document", apercu(p)}}), QString()));
        dir_ = new QTemporaryDir;
    }
    void cleanup()
    {
        libere_heure_export();
        delete dir_;
        delete d_;
        dir_ = nullptr;
        d_ = nullptr;
    }

    // Spreads the targets over several layouts, so that the check is seen to hold for the runner
    // as a whole and not for one writer. The layout constants are cast to int because the type
    // streamed into a row must match that of its column.
    void export_refuse_data()
    {
        QTest::addColumn<QString>("quoi");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("raison");
        const QString dossier = QStringLiteral("C'est le fichier du dossier ouvert");
        const QString catalogue = QStringLiteral("C'est le catalogue des dossiers");
        const QString donnees = QStringLiteral("Cet emplacement est celui des données du programme");
        QTest::newRow("CIEL over the dossier") << "dossier" << int(export_index_ciel) << dossier;
        QTest::newRow("INFORCE over the dossier") << "dossier" << int(export_index_inforce) << dossier;
        QTest::newRow("another spelling") << "autre graphie" << int(export_index_point_virgule) << dossier;
        QTest::newRow("a second name of the file") << "second nom" << int(export_index_simili_fec) << dossier;
        QTest::newRow("its journal") << "journal" << int(export_index_eic) << dossier;
        QTest::newRow("SAGE over the dossier") << "dossier" << int(export_index_sage_pnm) << dossier;
        QTest::newRow("QUADRATUS over the dossier") << "dossier" << int(export_index_quadra) << dossier;
        QTest::newRow("Cegid over the catalogue") << "catalogue" << int(export_index_cegid) << catalogue;
        QTest::newRow("CIEL over the catalogue") << "catalogue" << int(export_index_ciel) << catalogue;
        QTest::newRow("a list of the data folder") << "liste" << int(export_index_cogilog) << donnees;
        QTest::newRow("a new file of the data folder") << "nouveau" << int(export_index_ciel) << donnees;
        QTest::newRow("QUADRATUS into the data folder") << "nouveau" << int(export_index_quadra) << donnees;
    }
    void export_refuse()
    {
        QFETCH(QString, quoi);
        QFETCH(int, index);
        QFETCH(QString, raison);
        const QString chemin = chemin_de(quoi);
        QVERIFY(!chemin.isEmpty());
        // Taken after chemin_de, which may create the hard link, so that what the test itself adds
        // is not counted as a change.
        const QByteArray dossier = lit(base());
        const QMap<QString, QByteArray> avant = contenu(commun());

        const issue_export r = lance_export_dossier(index, table_coupure(12050), contexte(chemin), d_->db());
        QVERIFY(!r.reussi);
        // A refusal is a failed export with the alert raised. The text must carry its opening, the
        // reason and the closing sentence, and no word of success.
        QVERIFY(r.alerte);
        QVERIFY2(r.message.startsWith(QStringLiteral("Enregistrement impossible : ")), qPrintable(r.message));
        QVERIFY2(r.message.contains(raison), qPrintable(r.message));
        QVERIFY(r.message.endsWith(QLatin1String("Pas de nouvelle exportation!")));
        QVERIFY(!r.message.contains(QLatin1String("effectué")));
        dossier_intact(dossier);
        QVERIFY(contenu(commun()) == avant);
    }

    // An ordinary name beside the dossier's file is written as always.
    void export_accepte()
    {
        // The dossier's file is protected, not the folder it lives in: a new name in that same
        // folder must go through.
        const QString chemin = QFileInfo(base()).absolutePath() + QStringLiteral("/Essai CIEL ASCII.txt");
        const issue_export r = lance_export_dossier(export_index_ciel, table_coupure(12050), contexte(chemin), d_->db());
        QVERIFY2(r.reussi, qPrintable(r.message));
        QVERIFY(QFileInfo(chemin).isFile());
    }

    // The dialog shows the refusal, stays open, remembers nothing.
    void dialogue_refuse()
    {
        // RENS_02 receives the temporary folder, which is where the two .param files are looked
        // for at the end. The update goes straight to the table, so reinit_societe is called
        // before the dialog is built.
        OK(d_->execute(QStringLiteral("update identification_societe set RENS_02=?, RENS_16=?, CODE_JO=?"),
                       {dir_->path(), QStringLiteral("AB"), QStringLiteral("HA")}));
        d_->dm().reinit_societe();
        const QByteArray dossier = lit(base());
        const table_ecritures table = table_coupure(12050);
        // Collects the texts of the messages shown, so it has to exist before the click that
        // brings one up.
        Repondeur repondeur;
        TOKexport dlg(table);
        dlg.cxfile->setText(QStringLiteral("Ecritures"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        clique(dlg.cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype0")));
        // Set after the layout is clicked, so that the dossier's path is what the field holds when
        // OK is pressed.
        dlg.cxfile->setText(base());
        clique(dlg.Okbtn);
        // Waits for the message while events are processed, as it need not be there when the click
        // returns. Exactly one is expected.
        QTRY_COMPARE(repondeur.textes.size(), 1);
        QVERIFY2(repondeur.textes.at(0).startsWith(QStringLiteral("Enregistrement impossible : ")
                                                   + QDir::toNativeSeparators(base())),
                 qPrintable(repondeur.textes.at(0)));
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.issue().reussi);
        dossier_intact(dossier);
        QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("chemin_export.param"))));
        QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("type_export.param"))));
        dlg.reject();
    }

    // The workbook named as the catalogue, the page PDFs into the data
    // folder: refused with the message, nothing written, no export counted.
    void fenetre_ecritures_refuse()
    {
        const QString catalogue = chemin_de(QStringLiteral("catalogue"));
        const QByteArray avant_catalogue = lit(catalogue);
        const QMap<QString, QByteArray> avant = contenu(commun());
        // The two choosers are static and shared by every entries view, so the defaults are kept
        // and put back. The replacements answer without opening a file dialog. The first holds a
        // reference to the local catalogue path and must not outlive this function.
        const auto fichier_defaut = TFecritures_comptables::choisit_fichier;
        const auto dossier_defaut = TFecritures_comptables::choisit_dossier;
        TFecritures_comptables::choisit_fichier = [&](QWidget*, const QString&, const QString&, const QString&,
                                                      const QString&) { return catalogue; };
        TFecritures_comptables::choisit_dossier = [&](QWidget*, const QString&, const QString&) { return commun(); };
        const table_ecritures table = table_coupure(12050);
        TFecritures_comptables v(table);
        v.prefixe_pages = QStringLiteral("AB");
        // Supplies an image for any page asked for, so the page PDFs cannot fail for lack of a
        // picture and the refusal is left as the reason.
        v.pages = [](int, int p) {
            image_page i;
            i.trouvee = true;
            i.Document = apercu(p);
            return i;
        };
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        {
            // One collector for each click: its count starts at zero, so the single message
            // checked belongs to that button.
            Repondeur repondeur;
            clique(v.AdvGlowButton13);
            QTRY_COMPARE(repondeur.textes.size(), 1);
            QVERIFY2(repondeur.textes.at(0).contains(QStringLiteral("C'est le catalogue des dossiers")),
                     qPrintable(repondeur.textes.at(0)));
        }
        {
            Repondeur repondeur;
            clique(v.SpeedButton3);
            QTRY_COMPARE(repondeur.textes.size(), 1);
            QVERIFY2(repondeur.textes.at(0).contains(QStringLiteral("Cet emplacement est celui des données du programme")),
                     qPrintable(repondeur.textes.at(0)));
        }
        TFecritures_comptables::choisit_fichier = fichier_defaut;
        TFecritures_comptables::choisit_dossier = dossier_defaut;
        QVERIFY(!v.jai_exporter);
        QCOMPARE(lit(catalogue), avant_catalogue);
        QVERIFY(contenu(commun()) == avant);
    }

    // A list saved over the dossier's file or the catalogue is refused; in
    // its own place, the common folder, it is saved.
    void listes()
    {
        const QByteArray dossier = lit(base());
        MemTable* filtres = DataModule1->dxMemfiltres;
        QVERIFY(filtres);
        // Both save methods are tried, the CSV one on the dossier and the DAT one on the
        // catalogue, and the reason is read from lastError.
        QVERIFY(!filtres->sauveCsv(base()));
        QVERIFY2(filtres->lastError().contains(QStringLiteral("C'est le fichier du dossier ouvert")),
                 qPrintable(filtres->lastError()));
        QVERIFY(!filtres->sauveDat(chemin_de(QStringLiteral("catalogue"))));
        QVERIFY(filtres->lastError().contains(QStringLiteral("C'est le catalogue des dossiers")));
        dossier_intact(dossier);
        // The same path is refused to an export in export_refuse. Here the list writes its own
        // file, so the rule on the common folder has to let it pass. The folder is not compared
        // afterwards, since this save may change it.
        const QString propre = chemin_de(QStringLiteral("liste"));
        QVERIFY2(filtres->sauveDat(propre), qPrintable(filtres->lastError()));
        QVERIFY(QFileInfo(propre).isFile());
    }

    // Another client's dossier of the catalogue, a copy of a dossier file
    // and any other SQLite database are refused under every name that
    // reaches them, by every writer, whichever dossier kind is open; an
    // ordinary file is still written over. Nothing of a refused target
    // changes, no temporary is left beside it, no export is counted, and the
    // other client's dossier still opens.
    void dossiers_et_bases_data()
    {
        // Each dossier kind gives 23 rows, 46 in all: nine for the CIEL export, ten for the hard
        // link and the database with the five other writers, and four for an ordinary file. The
        // dialog has no ordinary row because its branch checks that the window stays open, which
        // is the outcome of a refusal.
        QTest::addColumn<bool>("serveur_dossier");
        QTest::addColumn<QString>("ecrivain");
        QTest::addColumn<QString>("cible");
        QTest::addColumn<QString>("raison");  // empty: written
        const QString dossier = QStringLiteral("C'est le dossier Client Martin du catalogue : il ne peut être remplacé.");
        const QString base = QStringLiteral("C'est une base de données : elle ne peut être remplacée.");
        for (const bool serveur_dossier : {false, true}) {
            const char* sorte = serveur_dossier ? "server" : "file";
            // Builds the row's name from the three words, such as "file, export CIEL, dossier", so
            // a failure tells which combination broke. The words become QString because the
            // columns are declared so.
            const auto ligne = [&](const char* ecrivain, const char* cible, const QString& raison) {
                QTest::addRow("%s, %s, %s", sorte, ecrivain, cible)
                    << serveur_dossier << QString::fromLatin1(ecrivain) << QString::fromLatin1(cible) << raison;
            };
            for (const char* cible : {"dossier", "autre graphie", "lien symbolique", "lien physique", "chemin relatif",
                                      "journal"})
                ligne("export CIEL", cible, dossier);
            ligne("export CIEL", "copie du dossier", base);
            ligne("export CIEL", "base", base);
            ligne("export CIEL", "fichier ordinaire", QString());
            for (const char* ecrivain : {"export SAGE", "dialogue", "classeur", "liste", "PDF"}) {
                ligne(ecrivain, "lien physique", dossier);
                ligne(ecrivain, "base", base);
            }
            for (const char* ecrivain : {"export SAGE", "classeur", "liste", "PDF"})
                ligne(ecrivain, "fichier ordinaire", QString());
        }
    }
    void dossiers_et_bases()
    {
        QFETCH(bool, serveur_dossier);
        QFETCH(QString, ecrivain);
        QFETCH(QString, cible);
        QFETCH(QString, raison);
        // Only the server rows ask for MariaDB; the file rows run without it.
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        TDataModule1& dm = d_->dm();

        // Another client's dossier file, recorded in the catalogue.
        const QString lieu = dir_->filePath(QStringLiteral("clients"));
        QVERIFY(QDir().mkpath(lieu));
        const QString martin = lieu + QStringLiteral("/Client Martin.db");
        // The data module's connection is on the dossier opened by init, so it is closed before
        // the same module is used to make another client's file.
        dm.dossier_base_disconnect();
        // The flag is global and is put back before the result is checked, so a failed check
        // cannot leave it set for the next row. On failure the text shown is taken from
        // liste_erreurs.
        mode_tache_de_fond = true;
        const bool cree = dm.dossier_base_connect(QStringLiteral("Client Martin"), lieu, 0, QString(), QString());
        mode_tache_de_fond = false;
        QVERIFY2(cree, qPrintable(liste_erreurs));
        dm.dossier_base_disconnect();
        QVERIFY(QFileInfo(martin).isFile());
        // This entry is what makes the file a dossier of the catalogue. Without it the refusal
        // would rest only on its being a database, as for the copy made below.
        dm.memorise_dossier_catalogue(QStringLiteral("Client Martin"), lieu, 0, QString(), QString());
        // Opens the dossier that stays open during the write. A server row starts on a new
        // database, so the eight pages are added again there; init has already put them in the
        // file dossier.
        OK(serveur_dossier ? d_->ouvre(serveur, serveur.nouvelle_base()) : d_->ouvre());
        if (serveur_dossier)
            for (int p = 1; p <= 8; ++p)
                OK(d_->page(12, p, cols({{"Document", apercu(p)}}), QString()));

        // The name the row gives.
        const QString sorties = dir_->filePath(QStringLiteral("sorties"));
        QVERIFY(QDir().mkpath(sorties));
        QString chemin;
        if (cible == QLatin1String("dossier")) {
            chemin = martin;
        } else if (cible == QLatin1String("autre graphie")) {
            chemin = lieu + QStringLiteral("/../clients/./Client Martin.db");
        } else if (cible == QLatin1String("lien symbolique")) {
            chemin = sorties + QStringLiteral("/Ecritures.txt");
            // The link sits in another folder under an ordinary name, so the target is found only
            // by following it.
            QVERIFY(QFile::link(martin, chemin));
        } else if (cible == QLatin1String("lien physique")) {
            chemin = sorties + QStringLiteral("/Ecritures.txt");
            QCOMPARE(::link(QFile::encodeName(martin).constData(), QFile::encodeName(chemin).constData()), 0);
        } else if (cible == QLatin1String("chemin relatif")) {
            // Relative to the current folder of the process, and checked to be relative so that
            // the row really tests what it names.
            chemin = QDir::current().relativeFilePath(martin);
            QVERIFY(QDir::isRelativePath(chemin));
        } else if (cible == QLatin1String("journal")) {
            chemin = martin + QStringLiteral("-journal");
        } else if (cible == QLatin1String("copie du dossier")) {
            chemin = sorties + QStringLiteral("/Ecritures.txt");
            // The same bytes at a path the catalogue does not know: the expected reason is the one
            // for any database, not the one naming the client.
            QVERIFY(QFile::copy(martin, chemin));
        } else if (cible == QLatin1String("base")) {
            chemin = sorties + QStringLiteral("/Ecritures.txt");
            {
                // The block destroys the query and the database object before removeDatabase,
                // which warns that the connection is still in use if a copy remains.
                QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("autre_base"));
                b.setDatabaseName(chemin);
                QVERIFY(b.open());
                QSqlQuery q(b);
                QVERIFY(q.exec(QStringLiteral("create table notes (texte text)")));
                QVERIFY(q.exec(QStringLiteral("insert into notes values ('à garder')")));
                q.finish();
                b.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("autre_base"));
        } else {
            chemin = sorties + QStringLiteral("/Ecritures.txt");
            // Known old content, so that an accepted write can be told from a file left alone.
            ecrit(chemin, "ancien contenu\r\n");
        }
        // Empty stands for a target that does not exist, such as a journal nobody has written. The
        // existing targets have content, so the two cases stay apart in the checks below.
        const QByteArray avant = QFileInfo::exists(chemin) ? lit(chemin) : QByteArray();
        const QByteArray avant_martin = lit(martin);
        const QString dossier_cible = QFileInfo(chemin).absolutePath();
        // Names only, listed before the write: a temporary file left beside the target would
        // lengthen the second list.
        const QStringList voisins = QDir(dossier_cible).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QMap<QString, QByteArray> avant_commun = contenu(commun());

        // What the writer wrote, and what it told.
        bool ecrit_ok = false;
        QString message;
        // Each branch reduces its writer to the same two results, ecrit_ok and message, so that
        // the checks after it are common to all.
        if (ecrivain.startsWith(QLatin1String("export"))) {
            const int index = ecrivain == QLatin1String("export CIEL") ? int(export_index_ciel)
                                                                         : int(export_index_sage_pnm);
            const issue_export r = lance_export_dossier(index, table_coupure(12050), contexte(chemin), d_->db());
            ecrit_ok = r.reussi;
            message = r.message;
            if (!r.reussi)
                QVERIFY(!r.message.contains(QLatin1String("effectué")));
        } else if (ecrivain == QLatin1String("dialogue")) {
            OK(d_->execute(QStringLiteral("update identification_societe set RENS_02=?, RENS_16=?, CODE_JO=?"),
                           {dir_->path(), QStringLiteral("AB"), QStringLiteral("HA")}));
            d_->dm().reinit_societe();
            const table_ecritures table = table_coupure(12050);
            Repondeur repondeur;
            TOKexport dlg(table);
            dlg.cxfile->setText(QStringLiteral("Ecritures"));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            clique(dlg.cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype0")));
            dlg.cxfile->setText(chemin);
            clique(dlg.Okbtn);
            QTRY_COMPARE(repondeur.textes.size(), 1);
            message = repondeur.textes.at(0);
            ecrit_ok = dlg.issue().reussi;
            // A refusal must leave the dialog open and no remembered layout on disk. An accepted
            // export would not suit this branch.
            QVERIFY(dlg.isVisible());
            QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("type_export.param"))));
            dlg.reject();
        } else if (ecrivain == QLatin1String("classeur")) {
            const auto fichier_defaut = TFecritures_comptables::choisit_fichier;
            TFecritures_comptables::choisit_fichier = [&](QWidget*, const QString&, const QString&, const QString&,
                                                          const QString&) { return chemin; };
            const table_ecritures table = table_coupure(12050);
            {
                TFecritures_comptables v(table);
                v.show();
                QVERIFY(QTest::qWaitForWindowExposed(&v));
                Repondeur repondeur;
                clique(v.AdvGlowButton13);
                // A refused workbook is known by its message, an accepted one by jai_exporter
                // turning true, so the wait depends on the row.
                if (!raison.isEmpty()) {
                    QTRY_COMPARE(repondeur.textes.size(), 1);
                    message = repondeur.textes.at(0);
                } else {
                    QTRY_VERIFY(v.jai_exporter);
                }
                ecrit_ok = v.jai_exporter;
            }
            TFecritures_comptables::choisit_fichier = fichier_defaut;
        } else if (ecrivain == QLatin1String("liste")) {
            MemTable* filtres = DataModule1->dxMemfiltres;
            QVERIFY(filtres);
            ecrit_ok = filtres->sauveCsv(chemin);
            message = filtres->lastError();
        } else {
            // The function returns the error text, so an empty text counts as written.
            message = pdf_d_image(apercu(1), chemin);
            ecrit_ok = message.isEmpty();
        }

        if (raison.isEmpty()) {
            QVERIFY2(ecrit_ok, qPrintable(message));
            QVERIFY(lit(chemin) != avant);
            QVERIFY(!lit(chemin).isEmpty());
        } else {
            QVERIFY(!ecrit_ok);
            QVERIFY2(message.startsWith(QStringLiteral("Enregistrement impossible : ")), qPrintable(message));
            // The message names the file as the user gave it: for a link that is Ecritures.txt,
            // not the client's file behind it.
            QVERIFY2(message.contains(QFileInfo(chemin).fileName()), qPrintable(message));
            // The reason must stand on a line of its own, between two carriage returns, so a
            // longer sentence containing it does not pass.
            QVERIFY2(message.contains(u'\r' + raison + u'\r'), qPrintable(message));
            // A target that was missing must still be missing: a refused journal may not be
            // created, even empty.
            QCOMPARE(QFileInfo::exists(chemin), !avant.isEmpty());
            if (!avant.isEmpty())
                QCOMPARE(lit(chemin), avant);
            QCOMPARE(QDir(dossier_cible).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), voisins);
        }
        // Checked for accepted rows as well, and needed beside the target's own bytes: replacing a
        // link could leave the client's file whole but detached, while writing through it would
        // change the client's file.
        QCOMPARE(lit(martin), avant_martin);
        QVERIFY(contenu(commun()) == avant_commun);
        QSqlQuery q(d_->db());
        // Zero is expected for accepted rows too: none of these writers, called this way, may mark
        // a page as exported.
        QVERIFY(q.exec(QStringLiteral("select count(*) from Batch_numerisation_page where OK_export_cpta = 'O'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // Ends the query before the disconnect below, so that it does not keep the connection
        // busy.
        q.finish();

        // The other client's dossier opens as before.
        dm.dossier_base_disconnect();
        mode_tache_de_fond = true;
        const bool ouvert = dm.dossier_base_connect(QStringLiteral("Client Martin"), lieu, 0, QString(), QString());
        mode_tache_de_fond = false;
        QVERIFY2(ouvert, qPrintable(liste_erreurs));
        // d_->db() now leads to the other client's dossier, since the same data module has just
        // been connected to it. Its single company record shows that the content can be read, not
        // only that the file opens.
        QSqlQuery societe(d_->db());
        QVERIFY(societe.exec(QStringLiteral("select count(*) from identification_societe")));
        QVERIFY(societe.next());
        QCOMPARE(societe.value(0).toInt(), 1);
    }

    // The folder of the files to write: refused inside the data folder
    // only, whatever the spelling.
    void dossiers()
    {
        // The check works on the path alone: the folder itself, a subfolder that was not created
        // and a path leaving and re-entering the folder are all refused. The dossier's folder, a
        // temporary folder and an empty path give no refusal. The third case relies on the common
        // folder being named commun.
        QVERIFY(!refus_fichier_programme(commun()).isEmpty());
        QVERIFY(!refus_fichier_programme(commun() + QStringLiteral("sous/dossier/")).isEmpty());
        QVERIFY(!refus_fichier_programme(commun() + QStringLiteral("../commun/x.PDF")).isEmpty());
        QVERIFY(refus_fichier_programme(QFileInfo(base()).absolutePath()).isEmpty());
        QVERIFY(refus_fichier_programme(dir_->path()).isEmpty());
        QVERIFY(refus_fichier_programme(QString()).isEmpty());
    }
};

// Dialogs and views need a full application object, which the variant without a GUI does not
// create.
QTEST_MAIN(tst_fichiers_programme)
#include "tst_fichiers_programme.moc"
