// The Cegid TRA file: the worked example byte for byte (fiscal-year,
// journal, account, entry and PDF records), the natures of the accounts,
// one account record per account and nature, the journals that are set,
// the refusal without fiscal-year dates, the page files its PDF lines name,
// and generated periods read back record by record.

#include "export_cegid.h"
#include "images_export_pdf.h"
#include "export_fixtures.h"
#include "lance_export.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace export_test;

// Checks the Cegid export at two levels: the records that export_cegid returns in memory, and the
// file that lance_export writes, with the page images it asks for. A file holds the fiscal year,
// the journals, the accounts, then one entry record and one PDF record per row, and many tests
// find a record by its index in that order. An images_notees object stands in for the image
// producer and keeps the jobs it receives, so PDF names can be compared without making any PDF.
// Column comments count from 1, while calls to mid count from 0.
class tst_export_cegid : public QObject
{
    Q_OBJECT

private slots:
    void exemple();
    void fichier_octet_pour_octet();
    void queue_fixe();
    void natures_data();
    void natures();
    void un_enregistrement_par_compte();
    void journaux_data();
    void journaux();
    void comptes_completes();
    void client_de_vente();
    void sans_dates_d_exercice_data();
    void sans_dates_d_exercice();
    void travaux_images();
    void references_refusees();
    void table_vide();
    void structure();
};

namespace {

// The records of the worked example up to the columns it shows.
const QString exercice = QStringLiteral("***EXO0010010101202431122024OUVOUVExercice au : 31/12/2024");
const QString jal_achat = QStringLiteral("***JALHA ACHAT                              ACHHA SIM                    BOR");
// The sales journal record also carries HA, the purchase journal code, just after VTE. This is
// expected, and the journaux test covers it.
const QString jal_vente = QStringLiteral("***JALVT VENTE                              VTEHA SIM                    BOR");
// A third-party record starts with CAE and ends with the nature, an X and the 6-digit collective
// account. A general account, below, starts with CGN and has dashes after the nature.
const QString cpt_fournisseur = QStringLiteral("***CAEFDUPONT          DUPONT SA FDUPONT                  FOUX401000");
const QString cpt_charge = QStringLiteral("***CGN60600000         ACHATS NON STOCKES 606             CHA-------");
// The general account column holds the collective 401000; the supplier code follows the X at
// offset 30. In ecr2 that mark and the code are blank, because 606000 is a general account.
const QString ecr1 = QStringLiteral("HA 15032024OD401000           XFDUPONT          AB00001200003                      DUPONT SA:F123                        01011900C              120.50N        EUR1,00000   E--");
// Same start as its entry record, with G in place of X and the page file in place of the label.
// The G is there even without a third-party code, as pdf2 shows.
const QString pdf1 = QStringLiteral("HA 15032024OD401000           GFDUPONT          AB00001200003                      .\\AB00001200003.PDF");
const QString ecr2 = QStringLiteral("HA 15032024OD606000                             AB00001200003                      DUPONT SA:F123                        01011900D              120.50N        EUR1,00000   E--");
const QString pdf2 = QStringLiteral("HA 15032024OD606000           G                 AB00001200003                      .\\AB00001200003.PDF");

// Builds columns 176 to 1319, the part of an entry record that is the same for both rows of the
// example: blanks with a few constants at fixed columns.
QString queue()
{
    QString q(1319 - 175, u' ');
    // Takes a column of the full record counted from 1 and turns it into an index of the tail: 216
    // gives 40. The replaced text has the same length, so the tail keeps its size.
    auto met = [&q](int c, const QString& t) { q.replace(c - 176, t.size(), t); };
    met(216, QStringLiteral("001"));
    met(258, QStringLiteral("0101190001011900"));
    met(294, QStringLiteral("01011900"));
    met(324, QStringLiteral("0"));
    met(447, QStringLiteral("010119000101190001011900"));
    met(998, QStringLiteral("0101190001011900"));
    met(1021, QStringLiteral("RI"));
    met(1237, QStringLiteral("0"));
    return q;
}

QStringList lignes_exemple()
{
    // Brings the visible parts to full record length. A journal is 476 columns plus 19 for its
    // last text, which makes 495; an entry is 175 plus the tail of 1144, which makes 1319.
    return {exercice.leftJustified(66, u' '),
            jal_achat.leftJustified(476, u' ') + QStringLiteral("Achats           --"),
            jal_vente.leftJustified(476, u' ') + QStringLiteral("Vente            --"),
            cpt_fournisseur + QString(11, u' '),
            cpt_charge,
            ecr1 + queue(),
            pdf1.leftJustified(338, u' '),
            ecr2 + queue(),
            pdf2.leftJustified(338, u' ')};
}

// The folder part of this path matters even when no file is written, since the paths of the page
// files are built from it.
contexte_export contexte_cegid(const QString& fichier = QStringLiteral("/tmp/e/16122026035907/E CEGID.TRA"))
{
    return contexte(fichier);
}

// Records what the export asks of the image producer and makes nothing. Tests keep it on the stack
// and pass its address to lance_export, then read travaux after the call.
class images_notees : public images_export
{
public:
    QVector<travail_image> travaux;
    // An empty text means that there is no error, so the runner goes on and writes the file. A
    // second call replaces the recorded jobs instead of adding to them.
    QString prepare(const QVector<travail_image>& t) override { travaux = t; return QString(); }
    QVector<std::pair<QString, QString>> prets() const override { return {}; }
    void abandonne() override {}
};

}  // namespace

void tst_export_cegid::exemple()
{
    const sortie_export s = export_cegid(table_exemple(), contexte_cegid());
    QVERIFY(s.refus.isEmpty());
    // Rows are counted here, not lines: two rows give nine records.
    QCOMPARE(s.nbl, 2);
    const QStringList attendu = lignes_exemple();
    // The number is checked first so that the loop cannot read past the end of the result.
    QCOMPARE(s.lignes.size(), attendu.size());
    for (int i = 0; i < attendu.size(); ++i)
        QCOMPARE(s.lignes.at(i), attendu.at(i));
    // The lengths are written as plain numbers, so a wrong constant in the export code cannot hide
    // behind itself.
    const int longueurs[] = {66, 495, 495, 79, 68, 1319, 338, 1319, 338};
    for (int i = 0; i < attendu.size(); ++i)
        QCOMPARE(s.lignes.at(i).size(), longueurs[i]);
}

void tst_export_cegid::fichier_octet_pour_octet()
{
    QTemporaryDir dir;
    // The folder does not exist yet; the export has to create it.
    const QString fichier = dir.filePath(QStringLiteral("16122026035907/E CEGID.TRA"));
    images_notees images;
    const issue_export r = lance_export(export_index_cegid, table_exemple(), contexte_cegid(fichier), &images);
    QVERIFY2(r.reussi, qPrintable(r.message));
    QCOMPARE(lit(fichier), (lignes_exemple().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    // Both rows come from the same page, so there is one job although two PDF records name the
    // file.
    QCOMPARE(images.travaux.size(), 1);
    QCOMPARE(images.travaux.at(0).chemin, dir.filePath(QStringLiteral("16122026035907/AB00001200003.PDF")));
}

void tst_export_cegid::queue_fixe()
{
    // Index 5 is the first entry record, after one fiscal year, two journals and two accounts.
    const QString e = export_cegid(table_exemple(), contexte_cegid()).lignes.at(5);
    // Reads columns counted from 1, both ends included: col(216, 218) is mid(215, 3).
    auto col = [&e](int de, int a) { return e.mid(de - 1, a - de + 1); };
    QCOMPARE(col(216, 218), QStringLiteral("001"));
    QCOMPARE(col(258, 273), QStringLiteral("0101190001011900"));
    QCOMPARE(col(294, 301), QStringLiteral("01011900"));
    QCOMPARE(col(324, 324), QStringLiteral("0"));
    QCOMPARE(col(447, 470), QStringLiteral("010119000101190001011900"));
    QCOMPARE(col(998, 1013), QStringLiteral("0101190001011900"));
    QCOMPARE(col(1021, 1022), QStringLiteral("RI"));
    QCOMPARE(col(1237, 1237), QStringLiteral("0"));
    // Everything after column 175 with the blanks taken out must be exactly 71 characters, the sum
    // of the constants above. A stray character anywhere in the tail would raise the count.
    QString reste = e.mid(175);
    QCOMPARE(reste.remove(u' ').size(), 3 + 16 + 8 + 1 + 24 + 16 + 2 + 1);
}

void tst_export_cegid::natures_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("enregistrement");  // columns 4-14 and the nature
    // The bar joins two parts of the record, the type and code at offsets 3 to 13 and the nature
    // from offset 58, and skips the title between them.
    QTest::newRow("banque 512") << "5120000000" << "CGN51200000|BQE-------";
    QTest::newRow("banque 514") << "5140000000" << "CGN51400000|BQE-------";
    QTest::newRow("caisse") << "5300000000" << "CGN53000000|CAI-------";
    QTest::newRow("TVA") << "4456600000" << "CGN44566000|DIV-------";
    QTest::newRow("immobilisation") << "2183000000" << "CGN21830000|IMO-------";
    QTest::newRow("produit") << "7060000000" << "CGN70600000|PRO-------";
    QTest::newRow("charge") << "6060000000" << "CGN60600000|CHA-------";
    QTest::newRow("client 0") << "0DUPONT" << "CAE0DUPONT |CLIX411000           ";
    // A first digit 9 means a supplier, as 0 means a client in the row above. The zeros after the
    // name are dropped, leaving a blank in the eighth place.
    QTest::newRow("fournisseur 9") << "9DUPONT000" << "CAE9DUPONT |FOUX401000           ";
    QTest::newRow("client C") << "CMARTIN" << "CAECMARTIN |CLIX411000           ";
    // The code is cut to 8 characters and loses its N. Unlike the point-virgule layout, it keeps
    // its 411 prefix.
    QTest::newRow("client 411") << "411MARTIN" << "CAE411MARTI|CLIX411000           ";
    // An all-digit supplier account keeps its zeros and is just cut to 8, so it is treated as
    // third party by its 401 prefix.
    QTest::newRow("fournisseur 401") << "4010000000" << "CAE40100000|FOUX401000           ";
}

void tst_export_cegid::natures()
{
    QFETCH(QString, compte);
    QFETCH(QString, enregistrement);
    // One row is enough, since export_cegid does not require the table to balance. The account
    // record then follows the fiscal year and the two journals, at index 3.
    const sortie_export s = export_cegid(table_de({ligne(compte, 1000)}), contexte_cegid());
    const QString r = s.lignes.at(3);
    QCOMPARE(r.size(), r.startsWith(QLatin1String("***CAE")) ? longueur_compte_tiers_cegid : longueur_compte_general_cegid);
    QCOMPARE(r.mid(3, 11) + u'|' + r.mid(58), enregistrement);
}

void tst_export_cegid::un_enregistrement_par_compte()
{
    // Both accounts occur twice. They must be written once, in the order in which they first
    // appear, while all four rows keep their entry and PDF records.
    const sortie_export s = export_cegid(
        table_de({ligne(QStringLiteral("6060000000"), 100), ligne(QStringLiteral("6060000000"), 200, 2),
                  ligne(QStringLiteral("FDUPONT"), -300, 3), ligne(QStringLiteral("FDUPONT"), 0, 1)}),
        contexte_cegid());
    // Fiscal year, two journals, two account records, then four pairs.
    QCOMPARE(s.lignes.size(), 3 + 2 + 8);
    QVERIFY(s.lignes.at(3).startsWith(QLatin1String("***CGN60600000")));
    QVERIFY(s.lignes.at(4).startsWith(QLatin1String("***CAEFDUPONT")));

    // Two client codes alike in their first 6 characters are two accounts
    // of the entry lines, each with its record; two general accounts alike
    // in their first 6 are one account of the entry lines, with one record.
    const sortie_export t = export_cegid(
        table_de({ligne(QStringLiteral("CDUPONT1"), 100), ligne(QStringLiteral("CDUPONT2"), -100, 2),
                  ligne(QStringLiteral("6061100000"), 100, 1), ligne(QStringLiteral("6061101000"), -100, 2)}),
        contexte_cegid());
    QStringList comptes;
    for (const QString& l : t.lignes)
        if (l.startsWith(QLatin1String("***C")))
            comptes << l.mid(3, 11);
    // 6061100000 and 6061101000 differ in their first 8 digits but share 606110, the part used by
    // entry records. The one record kept is that of the first account met, 60611000.
    QCOMPARE(comptes.join(u','), QStringLiteral("CAECDUPONT1,CAECDUPONT2,CGN60611000"));
    // Counted from the end, because the number of account records before the entries is what this
    // test varies. Four rows make eight records, so the entries are at 8, 6, 4 and 2 from the end.
    QCOMPARE(t.lignes.at(t.lignes.size() - 8).mid(30, 18), QStringLiteral("XCDUPONT1").leftJustified(18, u' '));
    QCOMPARE(t.lignes.at(t.lignes.size() - 6).mid(30, 18), QStringLiteral("XCDUPONT2").leftJustified(18, u' '));
    QCOMPARE(t.lignes.at(t.lignes.size() - 4).mid(13, 6), QStringLiteral("606110"));
    QCOMPARE(t.lignes.at(t.lignes.size() - 2).mid(13, 6), QStringLiteral("606110"));
}

void tst_export_cegid::journaux_data()
{
    QTest::addColumn<QString>("achat");
    QTest::addColumn<QString>("vente");
    QTest::addColumn<QStringList>("debuts");
    // The blanks around the purchase code are removed before it is written to its 3 columns.
    QTest::newRow("les deux") << " HA " << "VT" << QStringList{"***JALHA |ACH|HA ", "***JALVT |VTE|HA "};
    // A code made of blanks counts as not set, so that journal has no record at all.
    QTest::newRow("sans vente") << "HA" << "  " << QStringList{"***JALHA |ACH|HA "};
    // The sales record normally repeats the purchase code in its last part; without one, those
    // three columns are blank.
    QTest::newRow("sans achat") << "" << "VT" << QStringList{"***JALVT |VTE|   "};
}

void tst_export_cegid::journaux()
{
    QFETCH(QString, achat);
    QFETCH(QString, vente);
    QFETCH(QStringList, debuts);
    contexte_export c = contexte_cegid();
    c.societe.CODE_JO = achat;
    c.societe.CODE_JOVTE = vente;
    const sortie_export s = export_cegid(table_exemple(), c);
    QStringList vus;
    for (const QString& l : s.lignes)
        if (l.startsWith(QLatin1String("***JAL"))) {
            QCOMPARE(l.size(), longueur_journal_cegid);
            // Keeps the type and code, the nature and the purchase code, and leaves out the fixed
            // texts.
            vus << l.left(9) + u'|' + l.mid(44, 3) + u'|' + l.mid(47, 3);
        }
    // Comparing the whole list also checks the number of journals and their order, purchases
    // first.
    QCOMPARE(vus, debuts);
}

void tst_export_cegid::comptes_completes()
{
    contexte_export c = contexte_cegid();
    c.Checkcomplete = true;
    // With a single row the records are the account at 3, the entry at 4 and its PDF at 5. All
    // three must show the completed account, 8 digits in the first and 6 in the others.
    const sortie_export s = export_cegid(table_de({ligne(QStringLiteral("512"), 1000)}), c);
    QCOMPARE(s.lignes.at(3).mid(6, 8), QStringLiteral("51200000"));
    QCOMPARE(s.lignes.at(4).mid(13, 6), QStringLiteral("512000"));
    QCOMPARE(s.lignes.at(5).mid(13, 6), QStringLiteral("512000"));

    // A supplier code keeps its 8 characters, the same in its record and
    // in the entry lines: FDUPONT and FDUPONX stay two accounts.
    const sortie_export t = export_cegid(
        table_de({ligne(QStringLiteral("FDUPONT"), -1000), ligne(QStringLiteral("FDUPONX"), 1000, 2),
                  ligne(QStringLiteral("FAB"), 0, 1)}),
        c);
    QCOMPARE(t.lignes.at(3).mid(3, 11), QStringLiteral("CAEFDUPONT "));
    QCOMPARE(t.lignes.at(4).mid(3, 11), QStringLiteral("CAEFDUPONX "));
    // Completion with zeros applies to general accounts. A short third-party code is filled with
    // blanks, so FAB does not become FAB00000.
    QCOMPARE(t.lignes.at(5).mid(3, 11), QStringLiteral("CAEFAB     "));
    // Three account records push the first entry to index 6; entries are then at 6, 8 and 10, each
    // followed by its PDF record.
    QCOMPARE(t.lignes.at(6).mid(13, 6), QStringLiteral("401000"));
    QCOMPARE(t.lignes.at(6).mid(30, 18), QStringLiteral("XFDUPONT").leftJustified(18, u' '));
    QCOMPARE(t.lignes.at(7).mid(30, 18), QStringLiteral("GFDUPONT").leftJustified(18, u' '));
    QCOMPARE(t.lignes.at(8).mid(30, 18), QStringLiteral("XFDUPONX").leftJustified(18, u' '));
    QCOMPARE(t.lignes.at(10).mid(30, 18), QStringLiteral("XFAB").leftJustified(18, u' '));
}

void tst_export_cegid::client_de_vente()
{
    contexte_export c = contexte_cegid();
    // Five digits, so the test also shows the collective account filled to the 6 columns of the
    // entry record, 411000.
    c.societe.RENS_18 = QStringLiteral("41100");
    ligne_ecriture l = ligne(QStringLiteral("CDUPONT"), 12000);
    l.JO = QStringLiteral("VT");
    const sortie_export s = export_cegid(table_de({l}), c);
    const QString e = s.lignes.at(4);
    QCOMPARE(e.left(3), QStringLiteral("VT "));
    QCOMPARE(e.mid(13, 6), QStringLiteral("411000"));
    QCOMPARE(e.mid(30, 18), QStringLiteral("XCDUPONT").leftJustified(18, u' '));
    // The PDF record must name the same client as its entry, with G as its only difference in this
    // field.
    QCOMPARE(s.lignes.at(5).mid(30, 18), QStringLiteral("GCDUPONT").leftJustified(18, u' '));
}

void tst_export_cegid::sans_dates_d_exercice_data()
{
    QTest::addColumn<QString>("debut");
    QTest::addColumn<QString>("fin");
    QTest::newRow("sans début") << "" << "31/12/2024";
    QTest::newRow("sans fin") << "01/01/2024" << "";
    // Slashes and blanks without a digit count as no date, though the text is not empty.
    QTest::newRow("sans chiffre") << " / / " << "31/12/2024";
}

void tst_export_cegid::sans_dates_d_exercice()
{
    QFETCH(QString, debut);
    QFETCH(QString, fin);
    QTemporaryDir dir;
    contexte_export c = contexte_cegid(dir.filePath(QStringLiteral("16122026035907/E CEGID.TRA")));
    c.societe.DEBUT_EXER = debut;
    c.societe.FIN_EXER = fin;
    images_notees images;
    const issue_export r = lance_export(export_index_cegid, table_exemple(), c, &images);
    QVERIFY(!r.reussi);
    QVERIFY(r.alerte);
    QCOMPARE(r.message, QStringLiteral("Exportation impossible\rSaisir les dates d'exercices dans IDENTIFICATION STE !"));
    // The refusal comes before the image jobs are handed over and before the folder is created, so
    // nothing has to be undone.
    QVERIFY(images.travaux.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("16122026035907"))));
    // Also with an empty table: the fiscal year is checked first.
    QCOMPARE(lance_export(export_index_cegid, table_ecritures(), c, &images).message, r.message);
}

void tst_export_cegid::travaux_images()
{
    table_ecritures t = table_exemple();
    ligne_ecriture l = ligne(QStringLiteral("FMARTIN"), -500);
    // Seven digits, one more than the reference can hold. AB23456700004 keeps the last six,
    // 234567, then the page on five digits.
    l.NUM_IMPORT = 1234567;
    l.NUM_PAGE = 4;
    l.REF_PIECE = QStringLiteral("AB23456700004");
    t.ajoute(l);
    const sortie_export s = export_cegid(t, contexte_cegid(QStringLiteral("/d/E.TRA")));
    QCOMPARE(s.images.size(), 2);
    QCOMPARE(s.images.at(0).chemin, QStringLiteral("/d/AB00001200003.PDF"));
    QCOMPARE(s.images.at(1).chemin, QStringLiteral("/d/AB23456700004.PDF"));
    // The job keeps the full import number; the shortened one appears in the file name only.
    QCOMPARE(s.images.at(1).ID_BATCH, 1234567);
    QVERIFY(s.images.at(1).nommage == nommage_pages::prefixe_6_5);
    QCOMPARE(s.images.at(1).prefixe, QStringLiteral("AB"));

    // A longer code gives its first two characters, as the piece references
    // do, so that the pages linked to a document are named like it.
    contexte_export c = contexte_cegid(QStringLiteral("/d/E.TRA"));
    c.societe.RENS_16 = QStringLiteral(" ABC ");
    const sortie_export s3 = export_cegid(t, c);
    QCOMPARE(s3.images.size(), 2);
    QCOMPARE(s3.images.at(0).prefixe, QStringLiteral("AB"));
    // Page 2 of the same document is named from the prefix, import 12 on six digits and page 2 on
    // five. With the three letters ABC it would no longer match the references.
    QCOMPARE(fichier_page_liee(s3.images.at(0), 2), QStringLiteral("/d/AB00001200002.PDF"));
}

void tst_export_cegid::references_refusees()
{
    // Two pages under one piece reference would share one file; a reference
    // that is no file name would leave the folder.
    table_ecritures t = table_exemple();
    ligne_ecriture l = t.at(0);
    // Same import and same reference on another page, which is the smallest clash possible.
    l.NUM_PAGE = 4;
    t.ajoute(l);
    sortie_export s = export_cegid(t, contexte_cegid());
    QVERIFY(s.lignes.isEmpty());
    // The message names both pages, so the user can find the two entries concerned.
    QCOMPARE(s.refus, QStringLiteral("Export Cegid impossible : N° import 12 page 3 et N° import 12 page 4 ont la même "
                                     "référence de pièce AB00001200003."));
    // An empty reference names no file.
    ligne_ecriture m = table_exemple().at(0);
    m.REF_PIECE = QString();
    s = export_cegid(table_de({m}), contexte_cegid());
    QVERIFY(s.refus.startsWith(QStringLiteral("Export Cegid impossible : la référence de pièce")));
    QVERIFY(s.images.isEmpty());

    // A reference with separators, a path or a leading dash names one file
    // of the export folder, the same in the PDF line and on the disk.
    const std::pair<QString, QString> surs[] = {{QStringLiteral("../../x"), QStringLiteral("_._.._x.PDF")},
                                               {QStringLiteral("A/B\\C"), QStringLiteral("A_B_C.PDF")},
                                               {QStringLiteral("-AB\t12"), QStringLiteral("_AB 12.PDF")}};
    for (const auto& [ref, nom] : surs) {
        m.REF_PIECE = ref;
        s = export_cegid(table_de({m}), contexte_cegid(QStringLiteral("/d/E.TRA")));
        QVERIFY2(s.refus.isEmpty(), qPrintable(s.refus));
        QCOMPARE(s.images.size(), 1);
        QCOMPARE(s.images.at(0).chemin, QStringLiteral("/d/") + nom);
        // The name is read back from the PDF record, which is the last line of a one-row export.
        // It must match the job path, or the record would point to a file that does not exist.
        QCOMPARE(s.lignes.last().mid(83, 38).trimmed(), QStringLiteral(".\\") + nom);
    }
}

void tst_export_cegid::table_vide()
{
    // No row: no file, no page file, and the runner says so.
    QTemporaryDir dir;
    const QString fichier = dir.filePath(QStringLiteral("16122026035907/E.TRA"));
    images_notees images;
    const issue_export r = lance_export(export_index_cegid, table_ecritures(), contexte(fichier), &images);
    QVERIFY(!r.reussi);
    // The fiscal-year dates are present here, so the message is the one for an empty table.
    QCOMPARE(r.message, QStringLiteral("Pas de nouvelle exportation!"));
    QVERIFY(images.travaux.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("16122026035907"))));
}

// Exports generated tables and walks each file from top to bottom with one index, checking
// lengths, order and the links between records instead of fixed texts.
void tst_export_cegid::structure()
{
    QTemporaryDir dir;
    int fichiers = 0;
    textes_vus vus;
    const QVector<table_ecritures> tables = tables_generees(5115, 50);
    for (int k = 0; k < tables.size(); ++k) {
        const table_ecritures& t = tables.at(k);
        contexte_export c = contexte_cegid(dir.filePath(QStringLiteral("%1/E.TRA").arg(k)));
        // Every other table is exported with completed accounts, so both settings go through the
        // same checks.
        c.Checkcomplete = k % 2 == 1;
        images_notees images;
        const issue_export r = lance_export(export_index_cegid, t, c, &images);
        QVERIFY2(r.reussi, qPrintable(r.message));
        ++fichiers;
        bool termine = false;
        const QList<QByteArray> recs = enregistrements(c.fichier, termine);
        QVERIFY(termine);
        int i = 0;
        QCOMPARE(recs.at(i).size(), longueur_exercice_cegid);
        QVERIFY(recs.at(i++).startsWith("***EXO001001"));
        while (recs.at(i).startsWith("***JAL"))
            QCOMPARE(recs.at(i++).size(), longueur_journal_cegid);
        QSet<QByteArray> cles;
        while (recs.at(i).startsWith("***C")) {
            const QByteArray& a = recs.at(i++);
            QCOMPARE(a.size(), a.startsWith("***CAE") ? longueur_compte_tiers_cegid : longueur_compte_general_cegid);
            // The key is the first 6 characters of the code and the nature. It is coarser than the
            // rule for third parties: CDUPONT1 and CDUPONT2 would share it, so the generated
            // tables must not contain such pairs.
            const QByteArray cle = a.mid(6, 6) + a.mid(58);
            QVERIFY(!cles.contains(cle));
            cles.insert(cle);
        }
        // Whatever is left after the accounts must be exactly one pair per row; this also lets the
        // loop below read i + 1.
        QCOMPARE(recs.size() - i, 2 * t.size());
        QMap<QByteArray, centimes> soldes;
        QSet<QString> noms;
        for (; i < recs.size(); i += 2) {
            const QByteArray& e = recs.at(i);
            const QByteArray& p = recs.at(i + 1);
            QCOMPARE(e.size(), longueur_ecriture_cegid);
            QCOMPARE(p.size(), longueur_pdf_cegid);
            QVERIFY(sans_controle(e) && sans_controle(p));
            vus.note(e);
            // Journal, date, type and account are the same in both records of a pair, as is the
            // reference on the next line.
            QCOMPARE(p.left(30), e.left(30));
            QCOMPARE(p.mid(48, 35), e.mid(48, 35));
            QCOMPARE(e.mid(11, 2), QByteArray("OD"));
            QCOMPARE(e.mid(159, 16), QByteArray("EUR1,00000   E--"));
            // A code in the PDF record goes with an X in the entry record, and blanks with no X;
            // either one without the other fails.
            QCOMPARE(e.at(30) == 'X', p.mid(31, 17) != QByteArray(17, ' '));
            QCOMPARE(p.at(30), 'G');
            const QByteArray nom = p.mid(83, 38).trimmed();
            QVERIFY(nom.startsWith(".\\") && nom.endsWith(".PDF"));
            // Without the leading dot and backslash and the extension, the file name is the
            // reference itself. This holds while the generated references contain no character
            // that has to be replaced.
            QCOMPARE(nom.mid(2).chopped(4), e.mid(48, 35).trimmed());
            noms.insert(QString::fromLatin1(nom.mid(2)));
            QVERIFY(e.at(129) == 'D' || e.at(129) == 'C');
            const centimes m = centimes_lus(e.mid(130, 20));
            QVERIFY(m >= 0);
            // Debits are added and credits subtracted per reference. The amounts are whole
            // centimes, so the zero expected below is exact and needs no tolerance.
            soldes[e.mid(48, 35)] += e.at(129) == 'D' ? m : -m;
        }
        for (auto it = soldes.cbegin(); it != soldes.cend(); ++it)
            QVERIFY2(it.value() == 0, it.key().constData());
        QSet<QString> travaux;
        for (const travail_image& ti : images.travaux)
            travaux.insert(QFileInfo(ti.chemin).fileName());
        // Sets are compared because several records may name one page. A file named but not
        // requested fails, and so does one requested but not named.
        QCOMPARE(travaux, noms);
    }
    // Keeps the test from passing on too few files, in case the generator returns fewer tables.
    QVERIFY(fichiers > 30);
    // Also makes sure that the generated texts did contain accents and replaced characters,
    // without which the length checks would prove little.
    QVERIFY(vus.accents && vus.remplaces);
}

// No display is needed. As with any Q_OBJECT class declared in a .cpp file, the .moc include has
// to follow the class.
QTEST_GUILESS_MAIN(tst_export_cegid)
#include "tst_export_cegid.moc"
