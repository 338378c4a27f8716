// The CIEL, ";" and EIC files: records byte for byte (lengths, CR LF,
// Windows-1252), the fields of client, supplier and general accounts, texts
// that hold separators or line breaks, the refusals, the default names, and
// the one file writer (a file whole or absent, an earlier file untouched).

#include "compta_fixtures.h"
#include "export_ascii.h"
#include "export_fixtures.h"
#include "fichier_export.h"
#include "format_export.h"
#include "lance_export.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// Runs small accounting tables through the CIEL, point-virgule and EIC exports and compares
// records, messages and file bytes with expected values spelled out here. Layout tests call
// export_ciel, export_point_virgule or export_eic, which return a sortie_export of lines or, for a
// table the layout cannot hold, a refusal text. File tests call lance_export, which picks the
// layout by index, writes the file and reports through an issue_export. Qt Test runs the slots in
// declaration order, and a slot ending in _data supplies the rows of the slot it is named after.
// No slot needs the result of an earlier one.
class tst_export_ascii : public QObject
{
    Q_OBJECT

private slots:
    void exemple_ciel();
    void exemple_point_virgule();
    void exemple_eic();
    void fichier_octet_pour_octet_data();
    void fichier_octet_pour_octet();
    void comptes_point_virgule_data();
    void comptes_point_virgule();
    void debit_egal_credit();
    void comptes_completes();
    void textes_nettoyes();
    void reference_sur_12_caracteres_data();
    void reference_sur_12_caracteres();
    void ciel_plus_de_99999_pieces();
    void collectifs_data();
    void collectifs();
    void noms_par_defaut_data();
    void noms_par_defaut();
    void export_refuse_data();
    void export_refuse();
    void dossier_en_lecture_seule();
    void disque_plein_laisse_l_ancien_fichier();
    void table_generee_exportee();
};

namespace {

using export_test::table_exemple;

// The fixed time keeps results the same from run to run. An empty fichier is enough for the layout
// functions, which return their lines in memory; lance_export needs a real path, because a blank
// name is refused.
contexte_export contexte(const QString& fichier = QString())
{
    contexte_export c;
    c.societe = societe_test();
    c.heure = QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7));
    c.fichier = fichier;
    return c;
}

// The 12-character piece reference keeps the page number whole and drops
// the leading digit of the document number instead.
QString reference_12(QString ligne)
{
    // Both texts are 12 characters long, so the columns after the reference do not move. For
    // AB00001200003 a plain cut would give AB0000120000 and lose the page digit 3; the expected
    // form drops one zero after AB and still ends in 00003.
    return ligne.replace(QStringLiteral("AB0000120000"), QStringLiteral("AB0001200003"));
}

// Offsets from 0, as the tests below read them with mid: piece number 0 to 4, journal 5, date 7,
// reference 23, account 35, label 46, amount 71 with its D or C at 84, account title 103. Shifting
// one field shifts every field after it.
const QStringList lignes_ciel = {
    reference_12(QStringLiteral("    1HA20240315        AB0000120000401DUPONT  DUPONT SA:F123                  120.50C                  DUPONT SA                         O2003")),
    reference_12(QStringLiteral("    1HA20240315        AB00001200006060000000 DUPONT SA:F123                  120.50D                  ACHATS NON STOCKES                O2003")),
};
// Sixteen fields, so fifteen separators, counting the empty ones at the end. Having no fixed
// columns, this layout keeps the 13-character reference, and debit and credit are two fields with
// 0.00 on the unused side.
const QStringList lignes_point_virgule = {
    QStringLiteral("1;HA;401DUPONT;40100000;DUPONT;15/03/2024;DUPONT SA:F123;AB00001200003;0.00;120.50;;DUPONT SA;E;;;"),
    QStringLiteral("1;HA;6060000000;60600000;;15/03/2024;DUPONT SA:F123;AB00001200003;120.50;0.00;;ACHATS NON STOCKES;E;;;"),
};
// The side of an amount is told by its position alone: the debit stands in the left amount column,
// the credit in the right one, and the unused column is blank. Decimals take a comma here, a point
// in the two other layouts.
const QStringList lignes_eic = {
    reference_12(QStringLiteral("15/03/2024 401DUPONT          DUPONT SA                           HA   AB0000120000 DUPONT SA:F123                                               120,50")),
    reference_12(QStringLiteral("15/03/2024 6060000000         ACHATS NON STOCKES                  HA   AB0000120000 DUPONT SA:F123                               120,50                ")),
};

// The marker keeps a file that cannot be opened apart from an empty file, so a comparison with
// expected bytes fails with a readable value instead of matching an empty array.
QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<absent>");
    return f.readAll();
}

// Puts an earlier file in place without going through the export code. A short write counts as a
// failure, and f is closed on return, so the octets can be read back by the next call.
bool ecrit_brut(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

}  // namespace

void tst_export_ascii::exemple_ciel()
{
    // The layout function is called directly, so this test covers the lines alone: no file is
    // written and no path is needed.
    const sortie_export s = export_ciel(table_exemple(), contexte());
    QVERIFY(s.refus.isEmpty());
    QCOMPARE(s.nbl, 2);
    QVERIFY(s.images.isEmpty());
    QCOMPARE(s.lignes, lignes_ciel);
    for (const QString& l : s.lignes)
        QCOMPARE(l.size(), longueur_ligne_ciel);
    // These two reads pin the offsets themselves: the reference fills 23 to 34 and the account
    // starts right behind it at 35, padded to 11 with blanks.
    QCOMPARE(s.lignes.at(0).mid(23, 12), QStringLiteral("AB0001200003"));
    QCOMPARE(s.lignes.at(0).mid(35, 11), QStringLiteral("401DUPONT  "));
}

void tst_export_ascii::exemple_point_virgule()
{
    const sortie_export s = export_point_virgule(table_exemple(), contexte());
    QCOMPARE(s.nbl, 2);
    QCOMPARE(s.lignes, lignes_point_virgule);
    // An unexpected separator in a value would raise this count, and a missing empty field at the
    // end would lower it.
    for (const QString& l : s.lignes)
        QCOMPARE(l.split(u';').size(), 16);
}

void tst_export_ascii::exemple_eic()
{
    const sortie_export s = export_eic(table_exemple(), contexte());
    QCOMPARE(s.nbl, 2);
    // The whole lines are compared first; the length check that follows ties the constant used by
    // the file tests to the same text.
    QCOMPARE(s.lignes, lignes_eic);
    for (const QString& l : s.lignes)
        QCOMPARE(l.size(), longueur_ligne_eic);
}

void tst_export_ascii::fichier_octet_pour_octet_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("longueur");  // bytes of each record, 0 when free
    QTest::addColumn<QStringList>("lignes");
    // The expected lines are the lists used by the in-memory tests, so a layout change has to be
    // made in one place for both.
    QTest::newRow("CIEL") << int(export_index_ciel) << longueur_ligne_ciel << lignes_ciel;
    QTest::newRow("point-virgule") << int(export_index_point_virgule) << 0 << lignes_point_virgule;
    QTest::newRow("EIC") << int(export_index_eic) << longueur_ligne_eic << lignes_eic;
}

// Writes through lance_export and then checks the message, the raw bytes and the record ends
// separately, so a failure shows which part is wrong.
void tst_export_ascii::fichier_octet_pour_octet()
{
    QFETCH(int, index);
    QFETCH(int, longueur);
    QFETCH(QStringList, lignes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder of the file is created with its parents.
    const QString chemin = dir.filePath(QStringLiteral("export/2024/Ecritures comptables.txt"));
    const issue_export issue = lance_export(index, table_exemple(), contexte(chemin));
    // The message is printed on failure because it carries the reason given by the runner.
    QVERIFY2(issue.reussi, qPrintable(issue.message));
    QCOMPARE(issue.nbl, 2);
    // The success message is the title for this layout and path, then a fixed sentence ending in a
    // lone CR. That CR belongs to the message and has nothing to do with the record ends of the
    // file.
    QCOMPARE(issue.message, titre_export(index, chemin) + QStringLiteral("Export écritures effectué.\r"));
    QVERIFY(issue.message.startsWith(QStringLiteral("Export ") + QString::fromUtf8(format_export_index(index).libelle)
                                     + QStringLiteral(" : \"Ecritures comptables.txt\"")));

    const QByteArray octets = lit(chemin);
    // The last record also ends with CR LF, hence the extra pair after the join. toLatin1 is
    // enough here because these sample lines hold no character that Windows-1252 places
    // differently, such as the euro sign.
    QCOMPARE(octets, (lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    const QList<QByteArray> enregistrements = octets.split('\n');
    // Two records that both end in LF split into three parts, the last one empty. A missing final
    // line end would leave two parts.
    QCOMPARE(enregistrements.size(), 3);
    QVERIFY(enregistrements.last().isEmpty());
    for (int i = 0; i < 2; ++i) {
        QVERIFY(enregistrements.at(i).endsWith('\r'));
        // Splitting on LF leaves the CR on the record, so an EIC record of 151 characters measures
        // 152 here. The length 0 of the point-virgule row skips the check.
        if (longueur)
            QCOMPARE(enregistrements.at(i).size(), longueur + 1);
    }
}

void tst_export_ascii::comptes_point_virgule_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("rens17");
    QTest::addColumn<QString>("rens18");
    QTest::addColumn<QString>("champs");  // fields 3 to 5

    // A general account fills the first field as it is and the second on 8 characters: 512 is
    // padded with blanks and 6060000000 is cut to 60600000. Its third field stays empty.
    QTest::newRow("general court") << "512" << "" << "" << "512;512     ;";
    QTest::newRow("general long") << "6060000000" << "" << "" << "6060000000;60600000;";
    QTest::newRow("client 411") << "411DUPONT" << "" << "" << "411DUPONT;41100000;DUPONT";
    QTest::newRow("client lettre C") << "CDUPONT" << "" << "4110" << "CDUPONT;41100000;DUPONT";
    QTest::newRow("client collectif propre") << "411DUPONT" << "" << "41199" << "411DUPONT;41199000;DUPONT";
    // A collective account from the company record counts for clients only if it begins with 41.
    // 5120 does not, so the default 41100000 is used, whereas 41199 above is taken and filled with
    // zeros to 41199000.
    QTest::newRow("client collectif hors 41") << "411DUPONT" << "" << "5120" << "411DUPONT;41100000;DUPONT";
    QTest::newRow("fournisseur 4010") << "401DUPONT" << "4010" << "" << "401DUPONT;40100000;DUPONT";
    QTest::newRow("fournisseur lettre F") << "FMARTIN" << "40" << "" << "FMARTIN;40000000;MARTIN";
    // Zeros after a name are filling and are dropped from the auxiliary code. In the numeric code
    // of the next row they may be significant, so 411123000 keeps 123000.
    QTest::newRow("auxiliaire a zeros") << "401DUPONT000" << "" << "" << "401DUPONT000;40100000;DUPONT";
    QTest::newRow("auxiliaire numerique") << "411123000" << "" << "" << "411123000;41100000;123000";
    // The account has 22 characters and is cut to 19 before the 411 or 401 prefix is taken off,
    // which leaves 16 characters for the auxiliary code.
    QTest::newRow("compte coupe a 19") << "4011234567890123456789" << "" << ""
                                       << "4011234567890123456;40100000;1234567890123456";
}

void tst_export_ascii::comptes_point_virgule()
{
    QFETCH(QString, compte);
    QFETCH(QString, rens17);
    QFETCH(QString, rens18);
    QFETCH(QString, champs);

    table_ecritures t = table_exemple();
    // The row comes from the example so that its other fields are valid; only the account and the
    // two collective accounts vary.
    ligne_ecriture l = t.at(1);
    l.COMPTE_NUM = compte;
    table_ecritures une;
    une.ajoute(l);
    contexte_export c = contexte();
    c.societe.RENS_17 = rens17;
    c.societe.RENS_18 = rens18;
    const sortie_export s = export_point_virgule(une, c);
    QCOMPARE(s.lignes.size(), 1);
    // Fields 3 to 5 are at positions 2 to 4 after the split. Joining them again gives one value to
    // compare, in which an empty auxiliary code shows as a final separator.
    QCOMPARE(s.lignes.at(0).split(u';').mid(2, 3).join(u';'), champs);
}

// A row whose two sides are equal has a net amount of zero. The test uses 0 against 0 and then 500
// against 500, and expects the same output for both.
void tst_export_ascii::debit_egal_credit()
{
    table_ecritures t;
    ligne_ecriture l = table_exemple().at(0);
    l.DEBIT = 0;
    l.CREDIT = 0;
    t.ajoute(l);
    l.lip = 2;
    l.DEBIT = 500;
    l.CREDIT = 500;
    t.ajoute(l);
    const contexte_export c = contexte();
    const QStringList ciel = export_ciel(t, c).lignes;
    const QStringList pv = export_point_virgule(t, c).lignes;
    const QStringList eic = export_eic(t, c).lignes;
    for (int i = 0; i < 2; ++i) {
        // Thirteen characters of amount and one for the side. CIEL has to name a side even for
        // zero, and the expected letter is D.
        QCOMPARE(ciel.at(i).mid(71, 14), QStringLiteral("         0.00D"));
        // The 500 on both sides must not show up: the fields carry the net amount, not the two
        // stored amounts.
        QCOMPARE(pv.at(i).split(u';').mid(8, 2), (QStringList{"0.00", "0.00"}));
        // EIC leaves both amount columns blank instead of writing a zero. The 31 blanks run from
        // offset 120 to the end, so the record still reaches its full length.
        QCOMPARE(eic.at(i).mid(120), QString(31, u' '));
        QCOMPARE(eic.at(i).size(), longueur_ligne_eic);
    }
}

void tst_export_ascii::comptes_completes()
{
    table_ecritures t;
    ligne_ecriture l = table_exemple().at(1);
    l.COMPTE_NUM = QStringLiteral("512");
    t.ajoute(l);
    l.lip = 2;
    // A code starting with a star stands for no account. It sits beside a valid row to show that
    // it is blanked without refusing the export.
    l.COMPTE_NUM = QStringLiteral("*BANQUE");
    t.ajoute(l);
    contexte_export c = contexte();
    // Without the option the short account is only padded with blanks to the column width; this is
    // the reference point for the completed form below.
    QCOMPARE(export_ciel(t, c).lignes.at(0).mid(35, 11), QStringLiteral("512        "));
    c.Checkcomplete = true;
    const QStringList ciel = export_ciel(t, c).lignes;
    QCOMPARE(ciel.at(0).mid(35, 11), QStringLiteral("5120000000 "));
    // A code that is no account is written empty.
    QCOMPARE(ciel.at(1).mid(35, 11), QString(11, u' '));
    // The completed account has 10 digits, and the second field is cut from that completed form:
    // 512 gives 5120000000, then 51200000.
    QCOMPARE(export_point_virgule(t, c).lignes.at(0).split(u';').mid(2, 2),
             (QStringList{"5120000000", "51200000"}));
    QCOMPARE(export_eic(t, c).lignes.at(0).mid(11, 19), QStringLiteral("5120000000         "));
}

void tst_export_ascii::textes_nettoyes()
{
    // Separators, tabs and line breaks inside a value never split a record
    // or a field; characters without a Windows-1252 byte become one "?".
    table_ecritures t;
    ligne_ecriture l = table_exemple().at(0);
    // Holds a separator, a tab and a CR LF pair, one for each way a value could break a record.
    l.LIBELLE = QStringLiteral("Société;DU\tPONT\r\nSA:F1");
    l.Lib_cpte = QStringLiteral("DU;PONT\n€ Ω 😀");
    l.JO = QStringLiteral("H;A");
    t.ajoute(l);

    const contexte_export c = contexte();
    const QString ciel = export_ciel(t, c).lignes.at(0);
    QCOMPARE(ciel.size(), longueur_ligne_ciel);
    // The tab, the CR and the LF become one blank each, which is why two blanks stand before SA.
    // The semicolon stays, since it separates nothing in a fixed-width record.
    QCOMPARE(ciel.mid(46, 25), QStringLiteral("Société;DU PONT  SA:F1").leftJustified(25));
    // The emoji takes two UTF-16 units in a QString but must give a single question mark. One mark
    // per unit would shift the columns behind it.
    QCOMPARE(ciel.mid(103, 34), QStringLiteral("DU;PONT € ? ?").leftJustified(34));

    const QString pv = export_point_virgule(t, c).lignes.at(0);
    const QStringList champs = pv.split(u';');
    // The three semicolons in the source values would give 19 fields if they were copied as they
    // stand.
    QCOMPARE(champs.size(), 16);
    // The cleaning covers the journal code too, not just the long texts.
    QCOMPARE(champs.at(1), QStringLiteral("H A"));
    QCOMPARE(champs.at(6), QStringLiteral("Société DU PONT  SA:F1"));
    QCOMPARE(champs.at(11), QStringLiteral("DU PONT € ? ?"));

    const QString eic = export_eic(t, c).lignes.at(0);
    QCOMPARE(eic.size(), longueur_ligne_eic);

    // In the file: one byte a character, é as 0xE9, € as 0x80, and only the
    // record ends as line breaks.
    QTemporaryDir dir;
    for (int index : {int(export_index_ciel), int(export_index_point_virgule), int(export_index_eic)}) {
        const QString chemin = dir.filePath(QString::number(index) + QStringLiteral(".txt"));
        QVERIFY(lance_export(index, t, contexte(chemin)).reussi);
        const QByteArray octets = lit(chemin);
        QVERIFY(octets.endsWith("\r\n"));
        // The table has one row, so one LF and one CR in the whole file prove that none came from
        // the values.
        QCOMPARE(octets.count('\n'), 1);
        QCOMPARE(octets.count('\r'), 1);
        QCOMPARE(octets.count('\t'), 0);
        // Two forms are accepted because the point-virgule layout turns the semicolon into a blank
        // while CIEL keeps it.
        QVERIFY(octets.contains("Soci\xE9t\xE9;DU PONT") || octets.contains("Soci\xE9t\xE9 DU PONT"));
        QVERIFY(octets.contains("\x80 ? ?"));
        if (index == export_index_ciel)
            QCOMPARE(octets.size(), longueur_ligne_ciel + 2);
        if (index == export_index_eic)
            QCOMPARE(octets.size(), longueur_ligne_eic + 2);
    }
}

void tst_export_ascii::reference_sur_12_caracteres_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("13 caracteres") << "AB00001200003" << "AB0001200003";
    // The two references differ in their thirteenth character alone. Cut to 12 they would be the
    // same piece, so the digit removed has to come from the document number.
    QTest::newRow("pages voisines restent distinctes") << "AB00001200004" << "AB0001200004";
    // Eleven and twelve characters already fit and come back unchanged; the shortening applies to
    // longer references.
    QTest::newRow("sans prefixe") << "00001200003" << "00001200003";
    QTest::newRow("un caractere de prefixe") << "A00001200003" << "A00001200003";
    // Without the pattern of prefix and digits there is no digit to drop, so the first 12
    // characters are kept.
    QTest::newRow("pas une reference") << "ABCDEFGHIJKLMN" << "ABCDEFGHIJKL";
}

void tst_export_ascii::reference_sur_12_caracteres()
{
    QFETCH(QString, reference);
    QFETCH(QString, attendu);
    QCOMPARE(reference_piece_12(reference), attendu);
}

void tst_export_ascii::ciel_plus_de_99999_pieces()
{
    // A sixth digit of movement number would shift the whole record: the
    // export is refused before anything is written.
    table_ecritures t;
    // The first row of the example opens a piece, so repeating it gives one new piece number per
    // row and reaches the limit with the fewest rows.
    ligne_ecriture l = table_exemple().at(0);
    // Room for the one row added later as well, so the table need not grow again between the two
    // exports.
    t.reserve(piece_maxi_ciel + 1);
    for (int i = 0; i < piece_maxi_ciel; ++i)
        t.ajoute(l);
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("ciel.txt"));
    const sortie_export permis = export_ciel(t, contexte());
    QVERIFY(permis.refus.isEmpty());
    // The limit itself is allowed: 99999 fills the five characters of the piece number exactly.
    QCOMPARE(permis.lignes.last().left(5), QStringLiteral("99999"));
    QCOMPARE(permis.lignes.last().size(), longueur_ligne_ciel);

    t.ajoute(l);
    // One row more would need number 100000. The refusal covers the whole table and returns no
    // line, not even those that would fit.
    const sortie_export refuse = export_ciel(t, contexte());
    QVERIFY(refuse.lignes.isEmpty());
    QVERIFY(refuse.refus.contains(QStringLiteral("99999")));
    const issue_export issue = lance_export(export_index_ciel, t, contexte(chemin));
    QVERIFY(!issue.reussi);
    QCOMPARE(issue.message, refuse.refus);
    // This must be checked before the next export, which writes to the same path.
    QVERIFY(!QFile::exists(chemin));
    // The other layouts have no such limit.
    QVERIFY(lance_export(export_index_point_virgule, t, contexte(chemin)).reussi);
}

void tst_export_ascii::collectifs_data()
{
    QTest::addColumn<QString>("rens");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("fournisseur");
    // The same rens text is given to both sides, so one row shows a value accepted for one and
    // refused for the other. 40155 gives the supplier 40155000, while the client falls back to 411
    // filled with zeros.
    QTest::newRow("vides") << "" << 8 << "41100000" << "40100000";
    QTest::newRow("4010") << "4010" << 8 << "41100000" << "40100000";
    QTest::newRow("411000") << "411000" << 8 << "41100000" << "40100000";
    QTest::newRow("40155") << "40155" << 8 << "41100000" << "40155000";
    // Blanks around the value are removed before it is cut, so 6 characters give 411234. The
    // supplier default is cut to the same width.
    QTest::newRow("long coupe") << " 41123456789 " << 6 << "411234" << "401000";
    // Two digits are enough to be accepted: 40 is filled to 4000000000 and is not replaced by the
    // default 401.
    QTest::newRow("largeur 10") << "40" << 10 << "4110000000" << "4000000000";
}

void tst_export_ascii::collectifs()
{
    QFETCH(QString, rens);
    QFETCH(int, largeur);
    QFETCH(QString, client);
    QFETCH(QString, fournisseur);
    societe_compta s;
    s.RENS_17 = rens;
    s.RENS_18 = rens;
    QCOMPARE(collectif_clients(s, largeur), client);
    QCOMPARE(collectif_fournisseurs(s, largeur), fournisseur);
}

void tst_export_ascii::noms_par_defaut_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("nom");
    const QString F = QStringLiteral("/dossiers/dupont/");
    const QString S = QStringLiteral("Ecritures comptables DU 01032024 AU 31032024");
    QTest::newRow("0") << 0 << F + S + " CIEL ASCII.txt";
    QTest::newRow("1") << 1 << F + S + " ECR ASCII delimiteur point virgule.txt";
    // Layouts 2 and 7 go into a folder of their own named after the export time, day first: 2
    // April 2024 at 09:05:07 gives 02042024090507.
    QTest::newRow("2") << 2 << F + "02042024090507/" + S + " QUADRA ASCII.txt";
    QTest::newRow("3") << 3 << F + S + " EIC ASCII.txt";
    QTest::newRow("4") << 4 << F + S + " SAGE PNM.pnm";
    // The one name here that uses neither the period nor the time, so two exports into the same
    // folder get the same name.
    QTest::newRow("5") << 5 << F + "CABINt01.inf";
    QTest::newRow("6") << 6 << F + S + " COGILOG ASCII.txt";
    QTest::newRow("7") << 7 << F + "02042024090507/" + S + " CEGID.TRA";
    QTest::newRow("8") << 8 << F + S + " SAGE PNM.pnm";
    QTest::newRow("9") << 9 << F + S + " SIMILI FEC PROVISOIRE.txt";
    QTest::newRow("10") << 10 << F + S + " SIMILI FEC PROVISOIRE FORMAT SAGE 50 6chars.txt";
    QTest::newRow("11") << 11 << F + S + " SIMILI FEC PROVISOIRE FORMAT SAGE 50 8chars.txt";
    QTest::newRow("12") << 12 << F + S + " SIMILI FEC PROVISOIRE FORMAT SAGE 50 10chars.txt";
}

void tst_export_ascii::noms_par_defaut()
{
    QFETCH(int, index);
    QFETCH(QString, nom);
    // The export time comes from the one clock a test can set.
    fixe_heure_export(QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7)));
    const QDateTime heure = heure_export();
    // The clock is released before the first check. A failing QCOMPARE leaves the function at once
    // and would otherwise keep the fixed time for the tests that follow.
    libere_heure_export();
    QCOMPARE(heure, QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7)));
    QCOMPARE(nom_fichier_export(index, QStringLiteral("/dossiers/dupont/"),
                                QStringLiteral("Ecritures comptables DU 01032024 AU 31032024"), heure, societe_test()),
             nom);
    // Ties the table of names to the number of layouts: a new layout fails here until it is given
    // its own row.
    QCOMPARE(nombre_formats_export(), 13);
    QCOMPARE(nom_base_export(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")),
             QStringLiteral("Ecritures comptables DU 01032024 AU 31032024"));

    // The dossier code: RENS_19 first, else the name without blanks.
    societe_compta s;
    // Leading, double and tab blanks are all removed, giving LEBONPAIN, of which the first 5
    // characters are kept.
    s.RAISON_SOC = QStringLiteral(" LE  BON\tPAIN");
    QCOMPARE(code_dossier(s), QStringLiteral("LEBON"));
    s.RAISON_SOC = QStringLiteral("AB");
    QCOMPARE(code_dossier(s), QStringLiteral("AB   "));
    // RAISON_SOC is still set at this point, so the result shows that RENS_19 wins. Like AB before
    // it, a short code is filled with blanks to 5.
    s.RENS_19 = QStringLiteral("D12");
    QCOMPARE(code_dossier(s), QStringLiteral("D12  "));
}

void tst_export_ascii::export_refuse_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("en_erreur");
    QTest::addColumn<bool>("vide");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("message");

    // Each row breaks one condition and leaves the others valid, so the message can come from that
    // condition alone.
    QTest::newRow("ligne en erreur") << 0 << true << false << "f.txt"
                                     << "Export impossible\rToutes les écritures doivent êtres ventilées";
    QTest::newRow("nom de blancs") << 1 << false << false << "   " << "Nom de fichier d'exportation obligatoire!";
    QTest::newRow("table vide") << 3 << false << true << "f.txt" << "Pas de nouvelle exportation!";
    // The layouts are numbered 0 to 12, which makes 13 the first unknown index.
    QTest::newRow("format inconnu") << 13 << false << false << "f.txt" << "Format d'exportation non disponible : 13";
}

void tst_export_ascii::export_refuse()
{
    QFETCH(int, index);
    QFETCH(bool, en_erreur);
    QFETCH(bool, vide);
    QFETCH(QString, nom);
    QFETCH(QString, message);

    table_ecritures t;
    if (!vide) {
        t = table_exemple();
        if (en_erreur) {
            ligne_ecriture l = t.at(1);
            // One row in error among valid ones is enough to refuse the whole export.
            l.Erreur = 1;
            t.ajoute(l);
        }
    }
    QTemporaryDir dir;
    // An earlier export of the same name stays as it was.
    const QString chemin = nom.trimmed().isEmpty() ? nom : dir.filePath(nom);
    const QByteArray ancien("ancien export\r\n");
    // The blank name is passed on as it is, because joined to the folder it would no longer be
    // blank. It names no file, so there is no earlier export to prepare.
    if (!nom.trimmed().isEmpty())
        QVERIFY(ecrit_brut(chemin, ancien));
    const issue_export issue = lance_export(index, t, contexte(chemin));
    QVERIFY(!issue.reussi);
    QVERIFY(issue.alerte);
    QCOMPARE(issue.message, message);
    if (!nom.trimmed().isEmpty())
        QCOMPARE(lit(chemin), ancien);
    // The count shows that nothing was left beside the earlier file, or in the empty folder when
    // the name is blank.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), nom.trimmed().isEmpty() ? 0 : 1);
}

void tst_export_ascii::dossier_en_lecture_seule()
{
    // A folder nobody may write to: a folder without write permission for an
    // ordinary user; for the superuser, whom permissions do not stop, a
    // folder of the process file system, where no file can be created.
    QTemporaryDir dir;
    QString dossier;
    if (geteuid() != 0) {
        dossier = dir.filePath(QStringLiteral("lecture"));
        QVERIFY(QDir().mkpath(dossier));
        // The execute bit stays so that the folder can still be entered and listed; only creating
        // files in it must fail.
        QVERIFY(QFile::setPermissions(dossier, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        dossier = QStringLiteral("/proc/self");
        QVERIFY(QFileInfo(dossier).isDir());
    }
    const QString chemin = dossier + QStringLiteral("/Ecritures CIEL ASCII.txt");
    const issue_export issue = lance_export(export_index_ciel, table_exemple(), contexte(chemin));
    QVERIFY(!issue.reussi);
    QVERIFY(issue.message.contains(chemin));
    QVERIFY(issue.message.endsWith(QStringLiteral("Pas de nouvelle exportation!")));
    QVERIFY(!QFile::exists(chemin));
    if (geteuid() != 0) {
        // Hidden entries are listed too, because a temporary file may have a name starting with a
        // dot.
        QCOMPARE(QDir(dossier).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
        QFile::setPermissions(dossier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A folder that cannot be created: a file stands where it should be.
    const QString bloque = dir.filePath(QStringLiteral("fichier"));
    QVERIFY(ecrit_brut(bloque, "x"));
    // The writer is called directly here, without the runner, to see its own result: fichier is a
    // plain file, so sous cannot be created below it.
    const issue_fichier f = ecrit_fichier_export(bloque + QStringLiteral("/sous/export.txt"), {QStringLiteral("l")});
    QVERIFY(!f.ecrit);
    QVERIFY(!f.erreur.isEmpty());
    QCOMPARE(lit(bloque), QByteArray("x"));
}

void tst_export_ascii::disque_plein_laisse_l_ancien_fichier()
{
    // A file size limit makes every write past it fail, as a full disk does,
    // whoever runs the test.
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("Ecritures EIC ASCII.txt"));
    const QByteArray ancien("export precedent\r\n");
    QVERIFY(ecrit_brut(chemin, ancien));

    table_ecritures t;
    // Two hundred records of 153 bytes with their line ends make 30600 bytes, far beyond the limit
    // of 4096 set below.
    for (int i = 0; i < 200; ++i)
        t.ajoute(table_exemple().at(i % 2));

    struct rlimit avant;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &avant), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns an
    // error that the export can handle. It has to be ignored before the limit applies.
    const auto ancien_signal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = avant;
    // Only the soft limit is lowered. An ordinary user cannot raise a hard limit again, and the
    // test needs to restore the old value.
    limite.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
    const issue_export issue = lance_export(export_index_eic, t, contexte(chemin));
    // Limit and signal are restored before any check, since a failing check returns at once and
    // would leave later tests under the limit.
    setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, ancien_signal);

    QVERIFY(!issue.reussi);
    QVERIFY(issue.message.endsWith(QStringLiteral("Pas de nouvelle exportation!")));
    QCOMPARE(lit(chemin), ancien);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Ecritures EIC ASCII.txt")});

    // Without the limit the same export replaces the earlier file whole.
    const issue_export refait = lance_export(export_index_eic, t, contexte(chemin));
    QVERIFY(refait.reussi);
    // The exact size shows that nothing of the earlier file remains before or after the new
    // records.
    QCOMPARE(lit(chemin).size(), 200 * (longueur_ligne_eic + 2));
}

void tst_export_ascii::table_generee_exportee()
{
    // From the pages to the file: the purchase of the example gives the
    // example's records, with the sales and credit notes of a period beside
    // it, every record at its length.
    page_compta achat = page_achat(12, 3);
    achat.Total_HT = 10042;
    achat.Total_TVA = 2008;
    achat.Total_TTC = 12050;
    // The page names the supplier FDUPONT, yet the expected record holds 401DUPONT: the generation
    // converts the code before the export sees it.
    achat.CPTE_TTC = QStringLiteral("FDUPONT");
    page_compta avoir = page_vente(13, 1);
    // Negative totals make the credit note. They must come out as positive amounts on the opposite
    // side, as checked on row 6 below.
    avoir.Total_HT = -5000;
    avoir.Total_TVA = -1000;
    avoir.Total_TTC = -6000;
    societe_compta s = societe_test();
    // The example uses journal HA, so the company must too for its first record to match.
    s.CODE_JO = QStringLiteral("HA");
    table_ecritures t;
    const plan_memoire plan = plan_test();
    const resultat_generation res =
        generation_ecritures({achat, page_vente(12, 4), avoir}, s, periode_mars(), plan, fiches_memoire(), t);
    QCOMPARE(res.nberror, 0);
    // Three pages of three rows: 0 to 2 the purchase, 3 to 5 the sale, 6 to 8 the credit note. The
    // indexes below rely on this order.
    QCOMPARE(t.size(), 9);

    contexte_export c = contexte();
    c.societe = s;
    const QStringList ciel = export_ciel(t, c).lignes;
    QCOMPARE(ciel.at(0), lignes_ciel.at(0));
    for (const QString& l : ciel)
        QCOMPARE(l.size(), longueur_ligne_ciel);
    QCOMPARE(ciel.at(3).left(5), QStringLiteral("    2"));
    QCOMPARE(ciel.at(8).left(5), QStringLiteral("    3"));
    // Reference and account are read together, 12 and 11 characters, because no blank separates
    // them.
    QCOMPARE(ciel.at(3).mid(23, 23), QStringLiteral("AB0001200004411DUPONT  "));
    QCOMPARE(ciel.at(3).mid(71, 14), QStringLiteral("       120.00D"));
    // The client is debited 120.00 by the sale and credited 60.00 by the credit note, without a
    // minus sign.
    QCOMPARE(ciel.at(6).mid(71, 14), QStringLiteral("        60.00C"));

    const QStringList pv = export_point_virgule(t, c).lignes;
    QCOMPARE(pv.at(0), lignes_point_virgule.at(0));
    QCOMPARE(pv.at(3), QStringLiteral("2;VT;411DUPONT;41100000;DUPONT;15/03/2024;DUPONT CLIENT:V0042;AB00001200004;"
                                      "120.00;0.00;;DUPONT CLIENT;E;;;"));
    const QStringList eic = export_eic(t, c).lignes;
    QCOMPARE(eic.at(0), lignes_eic.at(0));
    for (const QString& l : eic)
        QCOMPARE(l.size(), longueur_ligne_eic);
}

QTEST_GUILESS_MAIN(tst_export_ascii)
#include "tst_export_ascii.moc"
