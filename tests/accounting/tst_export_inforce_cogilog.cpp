// The INFORCE and Cogilog files: the worked examples byte for byte, the
// INFORCE accounts and amounts, the Cogilog analytic field and net amounts,
// separators inside values, and generated periods read back field by field.

#include "export_fixtures.h"
#include "export_inforce_cogilog.h"
#include "lance_export.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace export_test;

// Compares two text layouts built from the same entries: export_inforce separates fields with
// semicolons, export_cogilog with tabs, and neither writes a header, so row i of a table is line
// i. The small tests read the returned lines directly; the others go through lance_export and read
// the file back. contexte_ic supplies the company fields both layouts draw on, and a test changes
// its own copy to try other values. The layouts differ on purpose in how they treat zero amounts,
// netting, account width and missing folders, so an expectation valid for one can't be carried
// over to the other.
class tst_export_inforce_cogilog : public QObject
{
    Q_OBJECT

private slots:
    void exemple_inforce();
    void exemple_cogilog();
    void fichiers_octet_pour_octet();
    void inforce_sans_dossier();
    void comptes_inforce_data();
    void comptes_inforce();
    void montants_inforce();
    void analytique_cogilog_data();
    void analytique_cogilog();
    void debit_egal_credit_cogilog();
    void separateurs_dans_les_valeurs();
    void structure();
};

namespace {

// Eighteen fields each. The label is padded with spaces to 29 characters, the debit is field 7 and
// the credit field 8, and a zero amount is a bare 0 rather than 0.00.
const QStringList lignes_inforce = {
    QStringLiteral("AB123;HA;150324;DUPONT SA:F123               ;0;2;0;0;120.50;40100000/DUPONT;DUPONT SA;0;0;0;0;0;0;EUR"),
    QStringLiteral("AB123;HA;150324;DUPONT SA:F123               ;0;0;0;120.50;0;60600000;ACHATS NON STOCKES;0;0;0;0;0;0;EUR"),
};

QString tabs(QString s)
{
    return s.replace(u'|', u'\t');
}

// Thirteen fields each, the last two empty, which is why the lines end with separators. The
// supplier row has no analytic centre, the charge row has one, and zero is written 0.00.
const QStringList lignes_cogilog = {
    tabs(QStringLiteral("HA|15/03/2024|AB00001200003|401DUPONT||DUPONT SA:F123||0.00|120.50||DUPONT SA||")),
    tabs(QStringLiteral("HA|15/03/2024|AB00001200003|6060000000|CENTRE1|DUPONT SA:F123||120.50|0.00||ACHATS NON STOCKES||")),
};

// The default path serves the tests that only look at returned lines; those that write a file pass
// their own. RENS_19 becomes the first INFORCE field and RENS_14 the Cogilog analytic centre.
contexte_export contexte_ic(const QString& fichier = QStringLiteral("/tmp/e/AB123t01.inf"))
{
    contexte_export c = contexte(fichier);
    c.societe.RENS_19 = QStringLiteral("AB123");
    c.societe.RENS_14 = QStringLiteral("CENTRE1");
    return c;
}

// The terminator also follows the last line, so joining alone would come out two bytes short.
QByteArray fichier_de(const QStringList& l)
{
    return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

}  // namespace

void tst_export_inforce_cogilog::exemple_inforce()
{
    const sortie_export s = export_inforce(table_exemple(), contexte_ic());
    QCOMPARE(s.nbl, 2);
    QCOMPARE(s.lignes, lignes_inforce);
    QVERIFY(s.images.isEmpty());
}

void tst_export_inforce_cogilog::exemple_cogilog()
{
    const sortie_export s = export_cogilog(table_exemple(), contexte_ic());
    QCOMPARE(s.nbl, 2);
    QCOMPARE(s.lignes, lignes_cogilog);
}

void tst_export_inforce_cogilog::fichiers_octet_pour_octet()
{
    QTemporaryDir dir;
    const QString inf = dir.filePath(QStringLiteral("AB123t01.inf"));
    const issue_export r = lance_export(export_index_inforce, table_exemple(), contexte_ic(inf));
    QVERIFY2(r.reussi, qPrintable(r.message));
    QCOMPARE(lit(inf), fichier_de(lignes_inforce));
    // The subfolder does not exist yet: this layout creates it, unlike INFORCE in the next test.
    const QString cog = dir.filePath(QStringLiteral("sous/E COGILOG ASCII.txt"));
    const issue_export c = lance_export(export_index_cogilog, table_exemple(), contexte_ic(cog));
    QVERIFY2(c.reussi, qPrintable(c.message));
    QCOMPARE(lit(cog), fichier_de(lignes_cogilog));
}

void tst_export_inforce_cogilog::inforce_sans_dossier()
{
    // INFORCE writes into an existing folder only.
    QTemporaryDir dir;
    const QString inf = dir.filePath(QStringLiteral("absent/AB123t01.inf"));
    const issue_export r = lance_export(export_index_inforce, table_exemple(), contexte_ic(inf));
    QVERIFY(!r.reussi);
    QVERIFY(r.alerte);
    // Only the end of the message is compared, as a reason comes before it. The missing folder
    // must still be missing afterwards.
    QVERIFY(r.message.endsWith(QStringLiteral("Pas de nouvelle exportation!")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("absent"))));
}

void tst_export_inforce_cogilog::comptes_inforce_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("fournisseurs");  // RENS_17
    QTest::addColumn<QString>("attendu");
    // The prefix 411 is filled to eight digits and the customer's digits follow directly: 41100000
    // then 123.
    QTest::newRow("client chiffres") << "411123" << "" << "41100000123";
    // A numeric remainder is limited to five digits: 12345678 leaves 12345, for 13 characters in
    // all.
    QTest::newRow("client chiffres coupé") << "41112345678" << "" << "4110000012345";
    // A remainder with letters is set apart by a slash instead of being appended directly.
    QTest::newRow("client lettres") << "411DUPONT" << "" << "41100000/DUPONT";
    QTest::newRow("fournisseur collectif") << "401DUPONT" << "4010" << "40100000/DUPONT";
    // RENS_17 replaces the supplier root, here 4017 filled to 40170000. When it is empty, as in
    // the last row, 401 is used.
    QTest::newRow("fournisseur autre collectif") << "401DUPONT" << "4017" << "40170000/DUPONT";
    // General accounts are always eight characters: 512 is filled with zeros, and 6060000000 in
    // the next row is cut.
    QTest::newRow("général court") << "512" << "" << "51200000";
    QTest::newRow("général long") << "6060000000" << "" << "60600000";
    // The whole field stops at 25 characters: eight digits, the slash and the sixteen letters A to
    // P.
    QTest::newRow("long") << "401ABCDEFGHIJKLMNOPQRSTUVWXYZ" << "" << "40100000/ABCDEFGHIJKLMNOP";
}

void tst_export_inforce_cogilog::comptes_inforce()
{
    QFETCH(QString, compte);
    QFETCH(QString, fournisseurs);
    QFETCH(QString, attendu);
    contexte_export c = contexte_ic();
    c.societe.RENS_17 = fournisseurs;
    c.Checkcomplete = true;  // plays no part here
    const sortie_export s = export_inforce(table_de({ligne(compte, 1000)}), c);
    QCOMPARE(s.lignes.at(0).split(u';').at(9), attendu);
}

void tst_export_inforce_cogilog::montants_inforce()
{
    ligne_ecriture l = ligne(QStringLiteral("6060000000"), 1250);
    // Gives the row a debit of 12.50 and a credit of 0.01 at once, to tell amounts written as
    // stored from a net 12.49.
    l.CREDIT = 1;
    l.nbre_ligne = 12;
    const QStringList f = export_inforce(table_de({l, ligne(QStringLiteral("512"), 0)}), contexte_ic()).lignes.at(0).split(u';');
    QCOMPARE(f.size(), champs_inforce);
    // Both amounts as stored, not netted; the line count's first character.
    QCOMPARE(f.at(7), QStringLiteral("12.50"));
    QCOMPARE(f.at(8), QStringLiteral("0.01"));
    QCOMPARE(f.at(5), QStringLiteral("1"));
    // A zero amount takes the short form 0 on both sides, without decimals.
    const QStringList z = export_inforce(table_de({ligne(QStringLiteral("512"), 0)}), contexte_ic()).lignes.at(0).split(u';');
    QCOMPARE(z.at(7), QStringLiteral("0"));
    QCOMPARE(z.at(8), QStringLiteral("0"));
}

void tst_export_inforce_cogilog::analytique_cogilog_data()
{
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("champ");
    // The centre is trimmed, and the account's first digit decides whether it is written: 6 and 7
    // take it, 4 in the third row does not.
    QTest::newRow("classe 7") << " CENTRE1 " << "7060000000" << "CENTRE1";
    QTest::newRow("classe 6") << "CENTRE1" << "6060000000" << "CENTRE1";
    QTest::newRow("classe 4") << "CENTRE1" << "4456600000" << "";
    QTest::newRow("sans centre") << "" << "6060000000" << "";
    // Centres are cut to 40 characters, so 45 letters lose five; an account of one digit is enough
    // to pick the class.
    QTest::newRow("centre long") << QString(45, u'Z') << "6" << QString(40, u'Z');
}

void tst_export_inforce_cogilog::analytique_cogilog()
{
    QFETCH(QString, centre);
    QFETCH(QString, compte);
    QFETCH(QString, champ);
    contexte_export c = contexte_ic();
    c.societe.RENS_14 = centre;
    const QStringList f = export_cogilog(table_de({ligne(compte, 1000)}), c).lignes.at(0).split(u'\t');
    QCOMPARE(f.size(), champs_cogilog);
    QCOMPARE(f.at(4), champ);
}

void tst_export_inforce_cogilog::debit_egal_credit_cogilog()
{
    ligne_ecriture l = ligne(QStringLiteral("6060000000"), 700);
    // Equal sides net to nothing, and both columns must still be written as 0.00, not left empty.
    l.CREDIT = 700;
    const QStringList f = export_cogilog(table_de({l}), contexte_ic()).lignes.at(0).split(u'\t');
    QCOMPARE(f.at(7), QStringLiteral("0.00"));
    QCOMPARE(f.at(8), QStringLiteral("0.00"));
    contexte_export c = contexte_ic();
    c.Checkcomplete = true;
    // Checkcomplete does act on this layout, filling 512 with zeros to ten digits, whereas INFORCE
    // ignores it.
    QCOMPARE(export_cogilog(table_de({ligne(QStringLiteral("512"), 1)}), c).lignes.at(0).split(u'\t').at(3),
             QStringLiteral("5120000000"));
}

void tst_export_inforce_cogilog::separateurs_dans_les_valeurs()
{
    ligne_ecriture l = ligne(QStringLiteral("6060000000"), 1000);
    // Each separator or line break becomes one space, so CR LF leaves two. The INFORCE label then
    // measures 19 characters and gets ten spaces to reach 29.
    l.LIBELLE = QStringLiteral("DU;PONT\tET\r\nFILS:F1");
    l.Lib_cpte = QStringLiteral("A;B\tC");
    l.JO = QStringLiteral("H;\t");
    const QStringList inf = export_inforce(table_de({l}), contexte_ic()).lignes;
    QCOMPARE(inf.at(0).split(u';').size(), champs_inforce);
    QCOMPARE(inf.at(0).split(u';').at(3), QStringLiteral("DU PONT ET  FILS:F1          "));
    QCOMPARE(inf.at(0).split(u';').at(10), QStringLiteral("A B C"));
    const QStringList cog = export_cogilog(table_de({l}), contexte_ic()).lignes;
    QCOMPARE(cog.at(0).split(u'\t').size(), champs_cogilog);
    // The semicolon is ordinary text in a tab-separated line and stays; only the tab and the line
    // breaks are replaced, and no padding is added.
    QCOMPARE(cog.at(0).split(u'\t').at(5), QStringLiteral("DU;PONT ET  FILS:F1"));
    // The space that replaces a final tab is kept, so the journal code is not trimmed after the
    // replacement.
    QCOMPARE(cog.at(0).split(u'\t').at(0), QStringLiteral("H; "));
}

void tst_export_inforce_cogilog::structure()
{
    QTemporaryDir dir;
    int fichiers = 0;
    textes_vus vus;
    const QVector<table_ecritures> tables = tables_generees(5114, 50);
    for (int k = 0; k < tables.size(); ++k) {
        const table_ecritures& t = tables.at(k);
        for (int index : {int(export_index_inforce), int(export_index_cogilog)}) {
            contexte_export c = contexte_ic(dir.filePath(QStringLiteral("%1-%2.txt").arg(index).arg(k)));
            c.Checkcomplete = k % 2 == 0;
            const issue_export r = lance_export(index, t, c);
            QVERIFY2(r.reussi, qPrintable(r.message));
            ++fichiers;
            bool termine = false;
            const QList<QByteArray> recs = enregistrements(c.fichier, termine);
            QVERIFY(termine);
            // One record per row and nothing else: there is no header to allow for.
            QCOMPARE(recs.size(), t.size());
            QMap<QByteArray, centimes> soldes;
            for (int i = 0; i < recs.size(); ++i) {
                const ligne_ecriture& l = t.at(i);
                vus.note(recs.at(i));
                if (index == export_index_inforce) {
                    QVERIFY(sans_controle(recs.at(i)));
                    const QList<QByteArray> f = recs.at(i).split(';');
                    QCOMPARE(f.size(), champs_inforce);
                    QCOMPARE(f.at(0), QByteArray("AB123"));
                    QCOMPARE(f.at(3).size(), 29);
                    QCOMPARE(f.at(17), QByteArray("EUR"));
                    // INFORCE writes zero without decimals, so that form is handled apart before
                    // the amount is parsed.
                    auto montant = [](const QByteArray& m) { return m == "0" ? 0 : centimes_lus(m); };
                    const centimes d = montant(f.at(7));
                    const centimes cr = montant(f.at(8));
                    // Both sides may be filled here, since this layout does not net; the Cogilog
                    // branch also requires one of them to be zero.
                    QVERIFY(d >= 0 && cr >= 0);
                    // Only the first digit of the line count fits the field: 12 gives 1.
                    QCOMPARE(f.at(5), QByteArray::number(l.nbre_ligne).left(1));
                    // The record holds no piece number, so the balance is grouped by the source
                    // row's Piece; Cogilog records are grouped by their own reference.
                    soldes[QByteArray::number(l.Piece)] += d - cr;
                } else {
                    QVERIFY(sans_controle(recs.at(i), '\t'));
                    const QList<QByteArray> f = recs.at(i).split('\t');
                    QCOMPARE(f.size(), champs_cogilog);
                    QCOMPARE(f.at(1), l.DATE_ECRIT.toString(QStringLiteral("dd/MM/yyyy")).toLatin1());
                    const centimes d = centimes_lus(f.at(7));
                    const centimes cr = centimes_lus(f.at(8));
                    QVERIFY(d >= 0 && cr >= 0);
                    QVERIFY(d == 0 || cr == 0);
                    // Checks both directions: the centre is present on every account of class 6 or
                    // 7 and absent elsewhere. It relies on contexte_ic setting a centre that is
                    // not empty.
                    QCOMPARE(f.at(4).isEmpty(), !(f.at(3).startsWith('6') || f.at(3).startsWith('7')));
                    QVERIFY(f.at(11).isEmpty() && f.at(12).isEmpty());
                    soldes[f.at(2)] += d - cr;
                }
            }
            // Each piece must come back to zero from the amounts read in the file, which shows a
            // swapped side or a lost cent.
            for (auto it = soldes.cbegin(); it != soldes.cend(); ++it)
                QVERIFY2(it.value() == 0, it.key().constData());
        }
    }
    // With two files per table, at least 31 tables must have been exported; otherwise the checks
    // above could pass on too little data.
    QVERIFY(fichiers > 60);
    QVERIFY(vus.accents && vus.remplaces);
}

QTEST_GUILESS_MAIN(tst_export_inforce_cogilog)
#include "tst_export_inforce_cogilog.moc"
