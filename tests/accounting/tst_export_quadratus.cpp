// The QUADRATUS file: the worked example byte for byte, the account
// conversion of clients, suppliers and general accounts, the completed
// accounts, the page-file names of the entry records and the page jobs, the
// refusal of a batch or page number of five digits before anything is
// written, and generated periods read back record by record.

#include "export_fixtures.h"
#include "export_quadratus.h"
#include "lance_export.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace export_test;

// The tests work at two levels: export_quadra returns the records in memory, while lance_export
// carries the same export through to the file on disk. QtTest runs the private slots as tests,
// except the _data slots, which fill the rows that the slot of the same name reads with QFETCH.
class tst_export_quadratus : public QObject
{
    Q_OBJECT

private slots:
    void exemple();
    void fichier_octet_pour_octet();
    void comptes_data();
    void comptes();
    void memes_comptes_memes_enregistrements();
    void debit_egal_credit();
    void travaux_images();
    void numero_a_cinq_chiffres_refuse_data();
    void numero_a_cinq_chiffres_refuse();
    void textes_nettoyes();
    void table_vide();
    void structure();
};

namespace {

const QStringList lignes_exemple = {
    QStringLiteral("C08DUPONTDUPONT SA                     DUPONTS+000000000000+000000000000+000000000000+00000000000040100000                                                                                                               FN"),
    QStringLiteral("C60600000ACHATS NON STOCKES            ACHATSN+000000000000+000000000000+000000000000+000000000000                                                                                                                       GN"),
    QStringLiteral("M08DUPONTHA000150324DUPONT SA:F123       C+000000012050                                                    EURHA    DUPONT SA:F123 AB00001200003                                     00120003.PDF"),
    QStringLiteral("M60600000HA000150324DUPONT SA:F123       D+000000012050                                                    EURHA    DUPONT SA:F123 AB00001200003                                     00120003.PDF"),
};

// Keeps the page jobs it is given and makes nothing.
class images_notees : public images_export
{
public:
    // Holds the list of the last prepare call, replaced and not appended to. It stays empty when
    // prepare is not reached, which the refusal and empty-table tests use to show that no page
    // work was started.
    QVector<travail_image> travaux;
    QString prepare(const QVector<travail_image>& t) override { travaux = t; return QString(); }
    QVector<std::pair<QString, QString>> prets() const override { return {}; }
    void abandonne() override {}
};

}  // namespace

void tst_export_quadratus::exemple()
{
    const sortie_export s = export_quadra(table_exemple(), contexte(QStringLiteral("/x/y/E QUADRA ASCII.txt")));
    QVERIFY(s.refus.isEmpty());
    // nbl counts table rows, not records: two rows make four lines.
    QCOMPARE(s.nbl, 2);
    QCOMPARE(s.lignes, lignes_exemple);
    QCOMPARE(s.lignes.at(0).size(), longueur_compte_quadra);
    QCOMPARE(s.lignes.at(1).size(), longueur_compte_quadra);
    QCOMPARE(s.lignes.at(2).size(), longueur_ecriture_quadra);
    QCOMPARE(s.lignes.at(3).size(), longueur_ecriture_quadra);
    // Both rows sit on batch 12, page 3, so they share one page job. Its name is the two numbers
    // on four digits each, 0012 then 0003, placed in the folder of the export file.
    QCOMPARE(s.images.size(), 1);
    QCOMPARE(s.images.at(0).chemin, QStringLiteral("/x/y/00120003.PDF"));
}

void tst_export_quadratus::fichier_octet_pour_octet()
{
    QTemporaryDir dir;
    // The dated folder is not created by the test, so a successful run has to make it before
    // writing.
    const QString fichier = dir.filePath(QStringLiteral("16122026035907/E QUADRA ASCII.txt"));
    images_notees images;
    const issue_export r = lance_export(export_index_quadra, table_exemple(), contexte(fichier), &images);
    QVERIFY2(r.reussi, qPrintable(r.message));
    QCOMPARE(r.nbl, 2);
    // The file is Latin-1, one byte per character, and the last record is closed by CRLF too,
    // which join alone would not add.
    QCOMPARE(lit(fichier), (lignes_exemple.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    QCOMPARE(images.travaux.size(), 1);
    QCOMPARE(images.travaux.at(0).chemin, dir.filePath(QStringLiteral("16122026035907/00120003.PDF")));
    QCOMPARE(r.message, QStringLiteral("Export Ecritures format QUADRATUS * ASCII : \"E QUADRA ASCII.txt\"Export écritures effectué.\r"));

    // Without anything to write the page images, nothing is written.
    const QString autre = dir.filePath(QStringLiteral("autre/E.txt"));
    const issue_export sans = lance_export(export_index_quadra, table_exemple(), contexte(autre));
    QVERIFY(!sans.reussi);
    QVERIFY(!QFileInfo::exists(autre));
}

// The start of the account decides its kind: C, 411 or 01 gives a client written with 01, F, 401
// or 08 a supplier written with 08, and the other rows are general accounts. The prefix is
// replaced, not kept in front: 411MARTIN becomes 01 followed by MARTIN.
void tst_export_quadratus::comptes_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("ecrit");  // columns 2-9 of both records
    QTest::addColumn<QString>("collectif");
    QTest::addColumn<QString>("genre");
    QTest::newRow("client C") << "CDUP" << false << "01DUP   " << "41100000" << "CN";
    // Completion fills with zeros where the row above has blanks: 01 and DUP take five of the
    // eight columns, so three zeros follow.
    QTest::newRow("client C complété") << "CDUP" << true << "01DUP000" << "41100000" << "CN";
    QTest::newRow("fournisseur F") << "FDUPONT" << false << "08DUPONT" << "40100000" << "FN";
    QTest::newRow("client 411") << "411MARTIN" << false << "01MARTIN" << "41100000" << "CN";
    QTest::newRow("fournisseur 401") << "401MARTIN" << false << "08MARTIN" << "40100000" << "FN";
    QTest::newRow("déjà 08") << "08MARTIN" << false << "08MARTIN" << "40100000" << "FN";
    QTest::newRow("déjà 01") << "01MARTIN" << false << "01MARTIN" << "41100000" << "CN";
    // Ten digits are cut to the eight the field holds, and a general account leaves the collective
    // blank.
    QTest::newRow("général") << "6060000000" << false << "60600000" << "        " << "GN";
    QTest::newRow("général court complété") << "512" << true << "51200000" << "        " << "GN";
    // The two-digit prefix counts in the eight columns, which leaves six for the name: ABCDEF
    // stays and the rest is dropped.
    QTest::newRow("long coupé") << "FABCDEFGHIJKLMNOPQ" << false << "08ABCDEF" << "40100000" << "FN";
}

void tst_export_quadratus::comptes()
{
    QFETCH(QString, compte);
    QFETCH(bool, complete);
    QFETCH(QString, ecrit);
    QFETCH(QString, collectif);
    QFETCH(QString, genre);
    contexte_export c = contexte();
    c.Checkcomplete = complete;
    // Collectives of this layout are fixed, whatever the company row says.
    c.societe.RENS_17 = QStringLiteral("4019");
    c.societe.RENS_18 = QStringLiteral("4117");
    const sortie_export s = export_quadra(table_de({ligne(compte, 1000)}), c);
    QCOMPARE(s.lignes.size(), 2);
    QCOMPARE(s.lignes.at(0).mid(1, 8), ecrit);
    // Offsets 98 to 105 hold the collective account; the record ends with the letter of the kind
    // followed by N.
    QCOMPARE(s.lignes.at(0).mid(98, 8), collectif);
    QCOMPARE(s.lignes.at(0).right(2), genre);
    QCOMPARE(s.lignes.at(1).mid(1, 8), ecrit);
}

// Account records are not merged when rows share an account. That keeps the pairing by position,
// record i with record n + i, on which structure() relies.
void tst_export_quadratus::memes_comptes_memes_enregistrements()
{
    const sortie_export s = export_quadra(
        table_de({ligne(QStringLiteral("6060000000"), 100), ligne(QStringLiteral("6060000000"), 200, 2),
                  ligne(QStringLiteral("6060000000"), -300, 3)}),
        contexte());
    QCOMPARE(s.lignes.size(), 6);
    QCOMPARE(s.lignes.at(0), s.lignes.at(1));
    QCOMPARE(s.lignes.at(1), s.lignes.at(2));
    // Index 5 is the entry of the third row (3 + 2). Its -300 is written as side C, a plus sign
    // and the absolute value, so the side alone tells the direction of the amount.
    QCOMPARE(s.lignes.at(5).mid(41, 14), QStringLiteral("C+000000000300"));
    // One page file for the three rows of the page.
    QCOMPARE(s.images.size(), 1);
}

// A row with 500 on both sides nets to 500 - 500 = 0, and zero falls on the debit side.
void tst_export_quadratus::debit_egal_credit()
{
    ligne_ecriture l = ligne(QStringLiteral("6060000000"), 500);
    l.CREDIT = 500;
    const sortie_export s = export_quadra(table_de({l}), contexte());
    QCOMPARE(s.lignes.at(1).mid(41, 14), QStringLiteral("D+000000000000"));
}

void tst_export_quadratus::travaux_images()
{
    table_ecritures t = table_exemple();
    ligne_ecriture l = ligne(QStringLiteral("FMARTIN"), -1000);
    // 9999 is the largest number that still fits the four digits of the file name, so this row
    // must pass.
    l.NUM_IMPORT = 9999;
    l.NUM_PAGE = 7;
    t.ajoute(l);
    l.lip = 2;
    l.COMPTE = QStringLiteral("6060000000");
    t.ajoute(l);
    // Returns to batch 12, page 3 after another page. Comparing each row only with the one before
    // it would give three jobs here instead of two; jobs are expected once per page, in order of
    // first appearance.
    t.ajoute(table_exemple().at(0));
    const sortie_export s = export_quadra(t, contexte(QStringLiteral("/e/f/Q.txt")));
    QCOMPARE(s.images.size(), 2);
    QCOMPARE(s.images.at(0).chemin, QStringLiteral("/e/f/00120003.PDF"));
    QCOMPARE(s.images.at(1).chemin, QStringLiteral("/e/f/99990007.PDF"));
    QCOMPARE(s.images.at(1).ID_BATCH, 9999);
    QCOMPARE(s.images.at(1).Page_BATCH, 7);
    QVERIFY(s.images.at(1).nommage == nommage_pages::quatre_chiffres);
    // Each entry record names the file of its own page.
    for (int i = t.size(); i < s.lignes.size(); ++i)
        QCOMPARE(s.lignes.at(i).right(12), QFileInfo(t.at(i - t.size()).NUM_IMPORT == 12 ? s.images.at(0).chemin
                                                                                           : s.images.at(1).chemin)
                                                 .fileName());
}

void tst_export_quadratus::numero_a_cinq_chiffres_refuse_data()
{
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("page");
    // The smallest refused value. The next row keeps a valid batch with a page of 10000, so each
    // of the two numbers has to be checked by itself.
    QTest::newRow("lot 10000") << 10000 << 3;
    QTest::newRow("page 10000") << 12 << 10000;
    QTest::newRow("lot 123456") << 123456 << 1;
}

void tst_export_quadratus::numero_a_cinq_chiffres_refuse()
{
    QFETCH(int, batch);
    QFETCH(int, page);
    // The faulty row comes after two valid ones, so nothing built for those earlier rows may
    // remain in the result.
    table_ecritures t = table_exemple();
    ligne_ecriture l = t.at(1);
    l.NUM_IMPORT = batch;
    l.NUM_PAGE = page;
    t.ajoute(l);

    const sortie_export s = export_quadra(t, contexte());
    QVERIFY(s.lignes.isEmpty());
    QVERIFY(s.images.isEmpty());
    QCOMPARE(s.refus, QStringLiteral("Export QUADRATUS impossible : N° import %1 page %2\rLes numéros d'import et de "
                                     "page ne peuvent dépasser 9999 dans les noms des fichiers PDF.")
                          .arg(batch)
                          .arg(page));

    QTemporaryDir dir;
    const QString fichier = dir.filePath(QStringLiteral("sous/Q.txt"));
    images_notees images;
    const issue_export r = lance_export(export_index_quadra, t, contexte(fichier), &images);
    QVERIFY(!r.reussi);
    QVERIFY(r.alerte);
    QCOMPARE(r.message, s.refus);
    QVERIFY(images.travaux.isEmpty());
    // Looks for the folder and not just the file: the refusal has to come before the folder is
    // created.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("sous"))));
}

void tst_export_quadratus::textes_nettoyes()
{
    ligne_ecriture l = ligne(QStringLiteral("FÉCOLE"), -1000);
    // CR and LF each become one blank, hence two blanks after ÉCOLE in the entry record, and Ω,
    // which Latin-1 lacks, becomes a question mark. One character replaces one character, so the
    // offsets after it do not move.
    l.LIBELLE = QStringLiteral("ÉCOLE\r\nΩ:F1");
    l.Lib_cpte = QStringLiteral("ÉCOLE Ω\tNORD");
    QTemporaryDir dir;
    const QString fichier = dir.filePath(QStringLiteral("Q.txt"));
    images_notees images;
    QVERIFY(lance_export(export_index_quadra, table_de({l}), contexte(fichier), &images).reussi);
    bool termine = false;
    const QList<QByteArray> r = enregistrements(fichier, termine);
    QVERIFY(termine);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).size(), longueur_compte_quadra);
    QCOMPARE(r.at(1).size(), longueur_ecriture_quadra);
    // The literal is split after \xC9 because C is itself a hexadecimal digit: written in one
    // piece, the escape would take it in and no longer mean the single byte of É.
    QCOMPARE(r.at(0).mid(1, 8), QByteArray("08\xC9" "COLE "));
    QCOMPARE(r.at(0).mid(9, 14), QByteArray("\xC9" "COLE ? NORD  "));
    // The seven-character key is the cleaned account label without its blanks: "ÉCOLE ? NORD"
    // gives "ÉCOLE?N".
    QCOMPARE(r.at(0).mid(39, 7), QByteArray("\xC9" "COLE?N"));
    QCOMPARE(r.at(1).mid(20, 21), QByteArray("\xC9" "COLE  ?:F1          "));
    QVERIFY(sans_controle(r.at(0)) && sans_controle(r.at(1)));
}

void tst_export_quadratus::table_vide()
{
    // No row: no file, no page file, and the runner says so.
    QTemporaryDir dir;
    const QString fichier = dir.filePath(QStringLiteral("16122026035907/Q.txt"));
    images_notees images;
    const issue_export r = lance_export(export_index_quadra, table_ecritures(), contexte(fichier), &images);
    QVERIFY(!r.reussi);
    QCOMPARE(r.message, QStringLiteral("Pas de nouvelle exportation!"));
    QVERIFY(images.travaux.isEmpty());
    // An empty table must not even leave an empty folder behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("16122026035907"))));
}

// Reads generated tables back from disk and checks each record against its row. The check macros
// return on failure, so the first bad record ends the whole test.
void tst_export_quadratus::structure()
{
    QTemporaryDir dir;
    int fichiers = 0;
    textes_vus vus;
    const QVector<table_ecritures> tables = tables_generees(1912, 50);
    for (int k = 0; k < tables.size(); ++k) {
        const table_ecritures& t = tables.at(k);
        contexte_export c = contexte(dir.filePath(QStringLiteral("%1/Q.txt").arg(k)));
        // Odd tables are written with completed accounts, even ones without, so both forms meet
        // the same checks.
        c.Checkcomplete = k % 2 == 1;
        images_notees images;
        const issue_export r = lance_export(export_index_quadra, t, c, &images);
        QVERIFY2(r.reussi, qPrintable(r.message));
        ++fichiers;
        bool termine = false;
        const QList<QByteArray> recs = enregistrements(c.fichier, termine);
        QVERIFY(termine);
        QCOMPARE(recs.size(), 2 * t.size());
        QMap<QByteArray, centimes> soldes;
        QSet<QString> noms;
        for (int i = 0; i < recs.size(); ++i) {
            const QByteArray& e = recs.at(i);
            QVERIFY(sans_controle(e));
            vus.note(e);
            if (i < t.size()) {
                QCOMPARE(e.size(), longueur_compte_quadra);
                QCOMPARE(e.at(0), 'C');
                QCOMPARE(e.mid(46, 52), QByteArray("+000000000000+000000000000+000000000000+000000000000"));
                const QByteArray genre = e.right(2);
                QVERIFY(genre == "GN" || genre == "CN" || genre == "FN");
                QCOMPARE(e.mid(98, 8), genre == "GN" ? QByteArray(8, ' ')
                                                     : genre == "CN" ? QByteArray("41100000") : QByteArray("40100000"));
                QVERIFY(genre == "GN" || e.mid(1, 2) == (genre == "CN" ? "01" : "08"));
            } else {
                const ligne_ecriture& l = t.at(i - t.size());
                QCOMPARE(e.size(), longueur_ecriture_quadra);
                QCOMPARE(e.at(0), 'M');
                // The account of the entry record is the one of its account record.
                QCOMPARE(e.mid(1, 8), recs.at(i - t.size()).mid(1, 8));
                QCOMPARE(e.mid(11, 3), QByteArray("000"));
                QCOMPARE(e.mid(14, 6), l.DATE_ECRIT.toString(QStringLiteral("ddMMyy")).toLatin1());
                QVERIFY(e.at(41) == 'D' || e.at(41) == 'C');
                QCOMPARE(e.at(42), '+');
                bool ok = false;
                const centimes m = e.mid(43, 12).toLongLong(&ok);
                QVERIFY(ok);
                QCOMPARE(e.mid(107, 3), QByteArray("EUR"));
                // %04d pads but does not cut: 12 and 3 give 00120003.PDF, while a five-digit
                // number would lengthen the name and overrun its twelve columns.
                QCOMPARE(e.mid(181, 12), QString::asprintf("%04d%04d.PDF", l.NUM_IMPORT, l.NUM_PAGE).toLatin1());
                noms.insert(QString::fromLatin1(e.mid(181, 12)));
                // The key is the eight digits of batch and page, so debits and credits are
                // balanced page by page. The amount field has no direction of its own; the side
                // letter supplies the sign.
                soldes[e.mid(181, 8)] += e.at(41) == 'D' ? m : -m;
            }
        }
        for (auto it = soldes.cbegin(); it != soldes.cend(); ++it)
            QVERIFY2(it.value() == 0, it.key().constData());
        // One page job per page file the records name.
        QSet<QString> travaux;
        for (const travail_image& ti : images.travaux)
            travaux.insert(QFileInfo(ti.chemin).fileName());
        QCOMPARE(travaux, noms);
        // The set comparison above hides duplicates; equal counts show that no page was given two
        // jobs.
        QCOMPARE(images.travaux.size(), noms.size());
    }
    // Keeps the loop from passing on too few tables, and the next line requires that accented and
    // replaced characters did turn up in the records.
    QVERIFY(fichiers > 30);
    QVERIFY(vus.accents && vus.remplaces);
}

// Supplies main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_export_quadratus)
#include "tst_export_quadratus.moc"
