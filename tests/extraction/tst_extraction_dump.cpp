// The dump tool of the page analysis on a small dossier file: one line per
// page with the fields found, the cells, rows and search lines on demand,
// the dossier opened read-only.
#include "page_fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace fixture_page;

namespace {

// Runs every statement of one SQL script in file order and stops at the first failure. The text is
// cut at each ";", wherever it stands, so a script used here must not hold one inside a string
// literal or after code in a trailing comment.
bool execute_script(QSqlQuery &q, const QString &nom)
{
    QFile f(QStringLiteral(TALVANE_SOURCE_DIR "/SQL_sqlite/") + nom);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString texte;
    // Whole-line comments go before the cut, so a ";" inside one cannot split a statement.
    for (const QString &l : QString::fromUtf8(f.readAll()).split('\n'))
        if (!l.trimmed().startsWith("--"))
            texte += l + '\n';
    for (const QString &o : texte.split(';'))
        if (!o.trimmed().isEmpty() && !q.exec(o)) {
            qWarning() << q.lastError().text();
            return false;
        }
    return true;
}

// Writes the page row first, then one row per element. An empty vector gives a page with no
// elements. There is no transaction, so rows written before a failure stay.
bool ajoute_page(QSqlQuery &q, int batch, int page, const QVector<element_page> &e)
{
    if (!q.prepare("INSERT INTO Batch_numerisation_page (ID_BATCH, Page_BATCH, Resolution_PPP) VALUES (?, ?, 300)"))
        return false;
    q.addBindValue(batch);
    q.addBindValue(page);
    if (!q.exec())
        return false;
    for (const element_page &x : e) {
        if (!q.prepare("INSERT INTO Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, Ydim, "
                       "Xdim, Item, Qualite, item2, Qualite2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"))
            return false;
        // Values are bound by position and must follow the column list above; item2 and Qualite2
        // are fixed at 0 in the statement.
        for (int v : {batch, page, x.ID_nbre, x.Ypixel, x.Xpixel, x.Ydim, x.Xdim, x.Item, x.Qualite})
            q.addBindValue(v);
        if (!q.exec())
            return false;
    }
    return true;
}

// Hashes the whole content, so two equal results mean the same bytes. A file that cannot be opened
// gives an empty array.
QByteArray empreinte(const QString &chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The code stays -1 unless the process finished, which matches none of the exit codes the tests
// expect (0, 1, 2).
struct sortie {
    int code = -1;
    QStringList lignes;
    QString erreurs;
};

sortie lance(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TALVANE_EXTRACTION_DUMP), args);
    sortie s;
    // False both when the tool did not start and when it runs past 60 seconds.
    if (!p.waitForFinished(60000))
        return s;
    s.code = p.exitCode();
    // Dropping empty parts removes the piece after the last newline, so the size of the list is
    // the number of printed lines.
    s.lignes = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    s.erreurs = QString::fromUtf8(p.readAllStandardError());
    return s;
}

}  // namespace

// Qt Test calls initTestCase first; the slots after it share the one dossier built there and only
// read it, so they do not depend on each other.
class tst_extraction_dump : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void une_ligne_par_page();
    void avoir();
    void page_choisie_en_detail();
    void identifiant_du_pied_de_page();
    void arguments();

private:
    QTemporaryDir dir_;
    QString dossier_;
};

void tst_extraction_dump::initTestCase()
{
    QVERIFY(dir_.isValid());
    dossier_ = dir_.filePath("dossier.db");
    {
        // The inner block destroys the query and the database handle before removeDatabase, which
        // needs a connection no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fabrique");
        db.setDatabaseName(dossier_);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const char *s : {"create_batch_numerisation_page.sql.txt", "create_batch_numerisation_element.sql.txt",
                              "create_batch_numerisation_page_ligne.sql.txt", "create_identification_societe.sql.txt"})
            QVERIFY2(execute_script(q, s), s);
        QVERIFY(q.exec("UPDATE identification_societe SET SIRET = '40483304800022', SIREN = '404833048', "
                       "PER_DEBUT = '2024-01-01', PER_FIN = '2024-12-31'"));
        // Cells with the same first coordinate form one row: 15, 22, 60, 70, 200, 207, 214 and 280
        // make the eight rows expected by page_choisie_en_detail. The totals agree: 1250 plus 20 %
        // (250) is 1500.
        page_texte f;
        f.a(15, 20, "SOCIETE EXEMPLE SARL").a(15, 130, "FACTURE N° 2024-0153");
        f.a(22, 20, "12 rue des Lilas 75011 Paris").a(22, 130, "Date : 15/03/2024");
        f.a(60, 20, "Désignation").a(60, 120, "Quantité").a(60, 160, "Montant");
        f.a(70, 20, "Prestation conseil").a(70, 120, "1").a(70, 160, "1 250,00");
        f.a(200, 120, "Total HT").a(200, 165, "1 250,00");
        f.a(207, 120, "TVA 20 %").a(207, 165, "250,00");
        f.a(214, 120, "Total TTC").a(214, 165, "1 500,00");
        f.a(280, 20, "SIRET 732 829 320 00074");
        QVERIFY(ajoute_page(q, 1, 1, f.elements(1, 1)));
        // A page without elements, which must still get its line.
        QVERIFY(ajoute_page(q, 1, 2, {}));
        QVERIFY(ajoute_page(q, 2, 1, page_texte().a(20, 20, "Relevé; de compte").elements(2, 1)));
        // A credit note: its number cell near the top of the page.
        page_texte av;
        av.a(15, 20, "SOCIETE EXEMPLE SARL").a(15, 130, "AVOIR N° 3021");
        av.a(22, 130, "Date : 20/04/2024");
        av.a(60, 20, "Désignation").a(60, 120, "Quantité").a(60, 160, "Montant");
        av.a(70, 20, "Retour marchandise").a(70, 120, "1").a(70, 160, "100,00");
        av.a(200, 120, "Total HT").a(200, 165, "100,00");
        av.a(207, 120, "TVA 20 %").a(207, 165, "20,00");
        av.a(214, 120, "Total TTC").a(214, 165, "120,00");
        av.a(280, 20, "SIRET 732 829 320 00074");
        QVERIFY(ajoute_page(q, 3, 1, av.elements(3, 1)));
        // A vertical rule. Pixels and tenths of a millimetre agree at 300 dots per inch: 1300 *
        // 254 / 300 gives 1100, 650 gives 550 and 900 gives 762.
        QVERIFY(q.exec("INSERT INTO Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, X1pixel, X2pixel, "
                       "X1dixmm, X2dixmm, Y1pixel, Y2pixel, Y1dixmm, Y2dixmm) VALUES (1, 1, 1, 1300, 1300, 1100, "
                       "1100, 650, 900, 550, 762)"));
    }
    QSqlDatabase::removeDatabase("fabrique");
    // Read-only for everyone: the tool must not need to write.
    QVERIFY(QFile::setPermissions(dossier_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

void tst_extraction_dump::une_ligne_par_page()
{
    const QByteArray avant = empreinte(dossier_);
    const sortie s = lance({dossier_});
    QCOMPARE(s.code, 0);
    QCOMPARE(s.lignes.size(), 4);
    QCOMPARE(s.lignes[0].section(';', 0, 1), QStringLiteral("1;1"));
    // Starts at the fourth field; the third, the SIRET, is compared in
    // identifiant_du_pied_de_page.
    QCOMPARE(s.lignes[0].section(';', 3), QStringLiteral("2024-0153;15/03/2024;1250.00;250.00;1500.00;0"));
    // Fields not found stay empty but keep their separators: eight ";" for nine fields.
    QCOMPARE(s.lignes[1], QStringLiteral("1;2;;;;;;;0"));
    // A ";" read on a page does not add a field.
    QCOMPARE(s.lignes[2].split(';').size(), 9);
    QVERIFY(s.lignes[2].startsWith("2;1;"));
    QCOMPARE(empreinte(dossier_), avant);
    // SQLite's rollback journal would stand beside the dossier under this name.
    QVERIFY(!QFile::exists(dossier_ + "-journal"));
}

void tst_extraction_dump::avoir()
{
    // The credit column and the negative totals of a credit note.
    const sortie s = lance({dossier_, "--batch", "3"});
    QCOMPARE(s.code, 0);
    // The page prints 100,00, 20,00 and 120,00 without a sign; the minus signs come from the tool,
    // along with the final 1.
    QCOMPARE(s.lignes.value(0), QStringLiteral("3;1;73282932000074;3021;20/04/2024;-100.00;-20.00;-120.00;1"));
}

void tst_extraction_dump::page_choisie_en_detail()
{
    const sortie s = lance({dossier_, "--batch", "1", "--page", "1", "--verbose", "--resolution", "300"});
    QCOMPARE(s.code, 0);
    // The summary line comes after all the detail and is the same as without --verbose.
    QCOMPARE(s.lignes.last().section(';', 3), QStringLiteral("2024-0153;15/03/2024;1250.00;250.00;1500.00;0"));
    QCOMPARE(s.lignes.first(), QStringLiteral("# page 1;1"));
    QStringList cellules, lignes, recherche;
    for (const QString &l : s.lignes) {
        if (l.startsWith("cellule;"))
            cellules << l;
        else if (l.startsWith("ligne;"))
            lignes << l;
        else if (l.startsWith("recherche;"))
            recherche << l;
    }
    // The fourth field is copied from the first cell printed, so it is not pinned here; the other
    // fields are.
    QVERIFY(cellules.contains("cellule;1;200;" + cellules[0].section(';', 3, 3) + ";177;SOCIETE EXEMPLE SARL"));
    QCOMPARE(lignes.size(), 8);
    // Printed row numbers start at 1, so index 2 holds row 3.
    QVERIFY(lignes[2].startsWith("ligne;3;entete;R;60;"));
    QVERIFY(lignes[3].startsWith("ligne;4;corps;;70;"));
    QVERIFY(lignes[4].startsWith("ligne;5;bas;B;200;"));
    QCOMPARE(recherche.size(), 8);
    QVERIFY(recherche[4].startsWith("recherche;5;5;B;200;"));
    QVERIFY(recherche[4].contains("TOTAL HT"));
    // --page alone: that page of every batch.
    const sortie p = lance({dossier_, "--page", "1"});
    QCOMPARE(p.code, 0);
    // Batches 1, 2 and 3 each have a page 1; page 2 of batch 1 is left out.
    QCOMPARE(p.lignes.size(), 3);
}

void tst_extraction_dump::identifiant_du_pied_de_page()
{
    // The SIRET printed in groups at the foot of the page.
    const sortie s = lance({dossier_, "--batch", "1", "--page", "1"});
    QCOMPARE(s.code, 0);
    // The groups 732 829 320 00074 are joined into 14 digits.
    QCOMPARE(s.lignes.value(0), QStringLiteral("1;1;73282932000074;2024-0153;15/03/2024;1250.00;250.00;1500.00;0"));
}

void tst_extraction_dump::arguments()
{
    // Exit code 2 stands for a wrong command line: no file, a missing or non-numeric value, a zero
    // resolution, an unknown option. A missing dossier gives 1.
    QCOMPARE(lance({}).code, 2);
    QCOMPARE(lance({dossier_, "--batch"}).code, 2);
    QCOMPARE(lance({dossier_, "--batch", "x"}).code, 2);
    QCOMPARE(lance({dossier_, "--resolution", "0"}).code, 2);
    QCOMPARE(lance({dossier_, "--inconnu"}).code, 2);
    const sortie absent = lance({dir_.filePath("absent.db")});
    QCOMPARE(absent.code, 1);
    QVERIFY(absent.lignes.isEmpty());
    // SQLite creates a missing file when opened in its default mode, so this also shows the tool
    // does not open it that way.
    QVERIFY(!QFile::exists(dir_.filePath("absent.db")));
    QCOMPARE(lance({dossier_, "--batch", "9"}).lignes.size(), 0);
}

QTEST_GUILESS_MAIN(tst_extraction_dump)
#include "tst_extraction_dump.moc"
