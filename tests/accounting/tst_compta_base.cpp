// The ground the accounting stands on: amounts read into cents and written
// back without the locale, VAT parts rounded to the cent, the one balance
// test and the totals fault, the customer-account rule, and the two files
// that remember the last export.

#include "generation_ecritures.h"
#include "memoire_export.h"
#include "montant.h"
#include "page_compta.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

// Checks the accounting helpers by comparing their results with fixed values. Qt Test runs each
// slot that has a twin ending in _data once per row of that twin's table, and QFETCH picks the
// columns by name and type, so a renamed column must change in both. The last two slots have no
// table and build their own input: a temporary folder for the export memory files, and maps that
// stand for dataset rows. The slots share no member; the default locale is the one process-wide
// setting touched.
class tst_compta_base : public QObject
{
    Q_OBJECT

private slots:
    void en_centimes_data();
    void en_centimes();
    void textes_des_montants_data();
    void textes_des_montants();
    void parts_de_tva_data();
    void parts_de_tva();
    void equilibre_data();
    void equilibre();
    void compte_client_data();
    void compte_client();
    void memoires_d_export();
    void lecture_des_champs();
};

// Numbers count whole units, so the integer 12 gives 1200 cents. The result is rounded, not
// truncated: 0.1 + 0.2 times 100 lands just above 30, -19.99 times 100 just short of -1999, and
// 10.006 gives 1000.6, hence 1001.
void tst_compta_base::en_centimes_data()
{
    QTest::addColumn<QVariant>("valeur");
    QTest::addColumn<qint64>("centimes");
    // Null, empty, non-numeric and infinite values all read as 0, so a caller cannot tell them
    // from a true zero amount.
    QTest::newRow("nul") << QVariant() << qint64(0);
    QTest::newRow("texte vide") << QVariant(QString()) << qint64(0);
    QTest::newRow("texte non numerique") << QVariant(QStringLiteral("abc")) << qint64(0);
    QTest::newRow("entier") << QVariant(12) << qint64(1200);
    QTest::newRow("deux decimales") << QVariant(120.5) << qint64(12050);
    QTest::newRow("somme de doubles") << QVariant(0.1 + 0.2) << qint64(30);
    QTest::newRow("negatif") << QVariant(-19.99) << qint64(-1999);
    QTest::newRow("trois decimales") << QVariant(10.006) << qint64(1001);
    // Texts may use a comma or a point as decimal mark, with blanks around them.
    QTest::newRow("virgule") << QVariant(QStringLiteral(" 12,34 ")) << qint64(1234);
    QTest::newRow("point") << QVariant(QStringLiteral("12.34")) << qint64(1234);
    // Converting an infinite double to an integer is undefined in C++, so this value has to be
    // caught before the conversion.
    QTest::newRow("infini") << QVariant(qInf()) << qint64(0);
}

void tst_compta_base::en_centimes()
{
    QFETCH(QVariant, valeur);
    QFETCH(qint64, centimes);
    // The :: is needed: inside the class the bare name finds this slot, not the function under
    // test.
    QCOMPARE(qint64(::en_centimes(valeur)), centimes);
}

// One amount in three forms: bare with a point, right-aligned in 13 characters with a point, and
// right-aligned in 15 with a comma. Zero is written 0.00 in the first two but leaves the comma
// form entirely blank.
void tst_compta_base::textes_des_montants_data()
{
    QTest::addColumn<qint64>("c");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("decimal13");
    QTest::addColumn<QString>("virgule15");
    QTest::newRow("zero") << qint64(0) << "0.00" << "         0.00" << "               ";
    QTest::newRow("centime") << qint64(1) << "0.01" << "         0.01" << "           0,01";
    QTest::newRow("negatif") << qint64(-12050) << "-120.50" << "      -120.50" << "        -120,50";
    // -5 divided by 100 as integers is 0, which has no sign, so the minus must come from the
    // amount itself and not from its whole part.
    QTest::newRow("moins un centime") << qint64(-5) << "-0.05" << "        -0.05" << "          -0,05";
    QTest::newRow("grand") << qint64(123456789012) << "1234567890.12" << "1234567890.12" << "  1234567890,12";
    // A text wider than its field keeps its left part. The 15 characters of 123456789012.34 lose
    // their two decimals in the 13-wide field and exactly fill the 15-wide one.
    QTest::newRow("trop grand coupe") << qint64(12345678901234) << "123456789012.34" << "123456789012."
                                      << "123456789012,34";
}

void tst_compta_base::textes_des_montants()
{
    QFETCH(qint64, c);
    QFETCH(QString, point);
    QFETCH(QString, decimal13);
    QFETCH(QString, virgule15);
    // Whatever the locale of the program.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(texte_point(c), point);
    QCOMPARE(decimal_largeur(c, 13), decimal13);
    QCOMPARE(virgule_largeur(c, 15), virgule15);
    // The default locale belongs to the whole process, so it is set to C again for the rows and
    // slots that run next.
    QLocale::setDefault(QLocale::c());
}

// The part is amount times rate over 100, rounded to the nearest cent: 10005 at 5.5 gives 550.275,
// so 550, and 123456 at 2.1 gives 2592.576, so 2593.
void tst_compta_base::parts_de_tva_data()
{
    QTest::addColumn<qint64>("montant");
    QTest::addColumn<double>("taux");
    QTest::addColumn<qint64>("part");
    QTest::newRow("20 %") << qint64(10000) << 20.0 << qint64(2000);
    QTest::newRow("5,5 % arrondi en dessous") << qint64(10005) << 5.5 << qint64(550);
    QTest::newRow("5,5 % arrondi au-dessus") << qint64(18182) << 5.5 << qint64(1000);
    // Halves round away from zero, on both sides: 0.5 becomes 1 and, in the next row, -0.5 becomes
    // -1.
    QTest::newRow("demi centime") << qint64(1) << 50.0 << qint64(1);
    QTest::newRow("demi centime negatif") << qint64(-1) << 50.0 << qint64(-1);
    QTest::newRow("2,1 %") << qint64(123456) << 2.1 << qint64(2593);
    QTest::newRow("taux nul") << qint64(123456) << 0.0 << qint64(0);
    QTest::newRow("negatif") << qint64(-10000) << 20.0 << qint64(-2000);
}

void tst_compta_base::parts_de_tva()
{
    QFETCH(qint64, montant);
    QFETCH(double, taux);
    QFETCH(qint64, part);
    QCOMPARE(qint64(part_taux(montant, taux)), part);
}

// A page balances when the three amounts before tax and the two VAT amounts add up to ttc. The
// fault is the wider test: it also flags pages that balance but have nothing to book.
void tst_compta_base::equilibre_data()
{
    QTest::addColumn<qint64>("ht");
    QTest::addColumn<qint64>("ht2");
    QTest::addColumn<qint64>("htexo");
    QTest::addColumn<qint64>("tva");
    QTest::addColumn<qint64>("tva2");
    QTest::addColumn<qint64>("ttc");
    QTest::addColumn<bool>("equilibree");
    QTest::addColumn<bool>("faute");
    QTest::newRow("simple") << qint64(10000) << qint64(0) << qint64(0) << qint64(2000) << qint64(0) << qint64(12000)
                            << true << false;
    // 10000 + 5000 + 3000 + 2000 + 275 = 20275, so every amount counts in the sum.
    QTest::newRow("tous les montants") << qint64(10000) << qint64(5000) << qint64(3000) << qint64(2000)
                                       << qint64(275) << qint64(20275) << true << false;
    QTest::newRow("tva 2 oubliee") << qint64(10000) << qint64(0) << qint64(0) << qint64(2000) << qint64(275)
                                   << qint64(12000) << false << true;
    // There is no tolerance: a single cent of difference is a fault.
    QTest::newRow("un centime d'ecart") << qint64(10000) << qint64(0) << qint64(0) << qint64(2000) << qint64(0)
                                        << qint64(12001) << false << true;
    // Signed amounts: a credit note that balances only in absolute values
    // does not balance.
    QTest::newRow("signes melanges") << qint64(-10000) << qint64(0) << qint64(0) << qint64(-2000) << qint64(0)
                                     << qint64(12000) << false << true;
    QTest::newRow("avoir") << qint64(-10000) << qint64(0) << qint64(0) << qint64(-2000) << qint64(0)
                           << qint64(-12000) << true << false;
    // An all-zero page balances, 0 = 0, yet is faulty.
    QTest::newRow("ttc nul") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << true
                             << true;
    QTest::newRow("rien avant taxe") << qint64(0) << qint64(0) << qint64(0) << qint64(500) << qint64(0)
                                     << qint64(500) << true << true;
    // The fault looks at the sum of the amounts before tax, not at each one: 1000 and -1000 cancel
    // out, so the page is faulty although 0 + 500 = 500 balances.
    QTest::newRow("ht compensés") << qint64(1000) << qint64(-1000) << qint64(0) << qint64(500) << qint64(0)
                                  << qint64(500) << true << true;
}

void tst_compta_base::equilibre()
{
    QFETCH(qint64, ht);
    QFETCH(qint64, ht2);
    QFETCH(qint64, htexo);
    QFETCH(qint64, tva);
    QFETCH(qint64, tva2);
    QFETCH(qint64, ttc);
    QFETCH(bool, equilibree);
    QFETCH(bool, faute);
    page_compta p;
    p.Total_HT = ht;
    // Total_accessoire1 and Total_accessoire2 hold further amounts before tax, while
    // Total_accessoire3 holds the second VAT amount.
    p.Total_accessoire1 = ht2;
    p.Total_accessoire2 = htexo;
    p.Total_TVA = tva;
    p.Total_accessoire3 = tva2;
    p.Total_TTC = ttc;
    QCOMPARE(page_equilibree(p), equilibree);
    // The difference must be zero exactly when the page balances; its sign and size are not
    // checked here.
    QCOMPARE(ecart_page(p) == 0, equilibree);
    QCOMPARE(faute_totaux(p), faute);
}

// The start of the account decides: C, 41 or 01, after leading blanks are skipped. A 0 alone is
// not enough, as 08 and 0D are refused, and case matters.
void tst_compta_base::compte_client_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<bool>("client");
    QTest::newRow("C") << "CDUPONT" << true;
    QTest::newRow("411") << "411DUPONT" << true;
    QTest::newRow("41") << "4100000000" << true;
    QTest::newRow("01") << "01DUPONT" << true;
    QTest::newRow("blancs devant") << "  411DUPONT" << true;
    QTest::newRow("08 fournisseur") << "08DUPONT" << false;
    QTest::newRow("0 seul") << "0DUPONT" << false;
    QTest::newRow("F") << "FDUPONT" << false;
    QTest::newRow("401") << "401DUPONT" << false;
    QTest::newRow("banque") << "5120000000" << false;
    QTest::newRow("minuscule") << "cdupont" << false;
    QTest::newRow("vide") << "" << false;
}

void tst_compta_base::compte_client()
{
    QFETCH(QString, compte);
    QFETCH(bool, client);
    QCOMPARE(est_compte_client(compte), client);
}

void tst_compta_base::memoires_d_export()
{
    QTemporaryDir dir;
    societe_compta s;
    s.RENS_02 = dir.path();
    const QString principal = dossier_principal(s);
    // The main folder ends with one slash whether or not RENS_02 has it, because file names are
    // appended to it directly below.
    QCOMPARE(principal, dir.path() + u'/');
    s.RENS_02 = dir.path() + u'/';
    QCOMPARE(dossier_principal(s), principal);

    // No file: the defaults stay.
    QCOMPARE(lit_type_export(principal), -1);
    // A missing path file gives an empty text and a missing type file -1, which differs from the 0
    // given for a file with unusable content.
    QCOMPARE(lit_chemin_export(principal), QString());

    QVERIFY(ecrit_memoires_export(principal, principal + QStringLiteral("exports/"), 3));
    QCOMPARE(lit_chemin_export(principal), principal + QStringLiteral("exports/"));
    QCOMPARE(lit_type_export(principal), 3);
    QFile f(principal + QStringLiteral("type_export.param"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("3\r\n"));
    f.close();

    // Only the folder part of the remembered folder is kept.
    QVERIFY(ecrit_memoires_export(principal, principal + QStringLiteral("exports/nom"), 8));
    // Everything after the last slash is dropped, so a folder must be passed with its closing
    // slash to be remembered whole.
    QCOMPARE(lit_chemin_export(principal), principal + QStringLiteral("exports/"));
    QCOMPARE(lit_type_export(principal), 8);

    // Writes raw bytes as the type file and returns what is read back. -2 marks a failed write and
    // matches none of the expected results.
    auto type_lu = [&](const QByteArray& contenu) {
        QFile t(principal + QStringLiteral("type_export.param"));
        if (!t.open(QIODevice::WriteOnly) || t.write(contenu) != contenu.size())
            return -2;
        // Closing flushes the buffered bytes; lit_type_export opens the file by itself and could
        // otherwise find it still empty.
        t.close();
        return lit_type_export(principal);
    };
    // 8 was accepted above, while 9, 10 and negative numbers fall back to 0, as does text that is
    // no number. A stored -1 thus cannot pass for a missing file.
    QCOMPARE(type_lu("10\r\n"), 0);
    QCOMPARE(type_lu("9"), 0);
    QCOMPARE(type_lu("abc\r\n"), 0);
    QCOMPARE(type_lu("-1\n"), 0);
    // Only the first line counts; the out-of-range 12 after it does no harm.
    QCOMPARE(type_lu("5\r\n12\r\n"), 5);
    QCOMPARE(type_lu(""), 0);

    // A folder where nothing can be written: skipped, the result says so.
    QVERIFY(!ecrit_memoires_export(principal + QStringLiteral("absent/"), principal, 1));
}

void tst_compta_base::lecture_des_champs()
{
    // A page row as a dataset gives it: nulls, an ISO date text, amounts as
    // doubles or texts.
    QVariantMap ligne{{"ID_BATCH", 12},
                      {"Page_BATCH", QStringLiteral("3")},
                      {"REF_fournisseur", QStringLiteral("38012986600021")},
                      {"Nom_fournisseur", QVariant(QMetaType(QMetaType::QString))},
                      {"Date_document", QStringLiteral("2024-03-15")},
                      {"Total_HT", 100.0},
                      {"Total_TVA", QStringLiteral("20,004")},
                      {"Total_TTC", 120.0},
                      {"Total_accessoire1", QVariant(QMetaType(QMetaType::Double))},
                      {"CPTE_TTC", QStringLiteral("FDUPONT000")},
                      {"autorise_compta", QStringLiteral("O")},
                      {"Page_document", -2}};
    // The readers take a function from column name to value, so a map can replace a dataset. A
    // column absent from the map yields an invalid QVariant, which is read like a null.
    auto champ = [&ligne](const QString& nom) { return ligne.value(nom); };
    page_compta p = lit_page_compta(champ);
    QCOMPARE(p.ID_BATCH, 12);
    QCOMPARE(p.Page_BATCH, 3);
    QCOMPARE(p.Nom_fournisseur, QString());
    QCOMPARE(p.Date_document, QDate(2024, 3, 15));
    QCOMPARE(p.Total_HT, centimes(10000));
    // 20,004 is 2000.4 cents, rounded to 2000, which lets the page balance below: 10000 + 2000 =
    // 12000.
    QCOMPARE(p.Total_TVA, centimes(2000));
    QCOMPARE(p.Total_accessoire1, centimes(0));
    QCOMPARE(p.Total_accessoire3, centimes(0));
    QCOMPARE(p.Page_document, -2);
    QVERIFY(page_equilibree(p));

    // Dates, date-times and both text orders give the same day; any time part is dropped.
    for (const QVariant& d : {QVariant(QDate(2024, 3, 15)), QVariant(QDateTime(QDate(2024, 3, 15), QTime(10, 0))),
                              QVariant(QStringLiteral("15/03/2024")), QVariant(QStringLiteral("2024-03-15 00:00:00"))})
        QCOMPARE(lit_date(d), QDate(2024, 3, 15));
    // An impossible day such as 31/02 gives an invalid date instead of rolling over into March.
    for (const QVariant& d : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("31/02/2024")),
                              QVariant(QStringLiteral("demain"))})
        QVERIFY(!lit_date(d).isValid());

    // The company row: date columns become texts dd/mm/yyyy.
    QVariantMap societe{{"PER_DEBUT", QDate(2024, 1, 1)},
                        {"PER_FIN", QStringLiteral("2024-12-31")},
                        {"DEBUT_EXER", QVariant(QMetaType(QMetaType::QDate))},
                        {"TX_TVA_01", 20.0},
                        {"TX_TVA_02", QStringLiteral("5,5")},
                        {"option07", 1},
                        {"CODE_JO", QStringLiteral("HA")},
                        {"RENS_16", QStringLiteral("AB")}};
    const societe_compta s = lit_societe_compta([&societe](const QString& nom) { return societe.value(nom); });
    QCOMPARE(s.PER_DEBUT, QStringLiteral("01/01/2024"));
    QCOMPARE(s.PER_FIN, QStringLiteral("31/12/2024"));
    // A null date becomes an empty text.
    QCOMPARE(s.DEBUT_EXER, QString());
    QCOMPARE(s.TX_TVA_01, 20.0);
    // Rates stay doubles and are not turned into cents, but their texts accept a comma too.
    QCOMPARE(s.TX_TVA_02, 5.5);
    QCOMPARE(s.option07, 1);
    QCOMPARE(s.option08, 0);
    QCOMPARE(s.CODE_JO, QStringLiteral("HA"));
    QCOMPARE(s.CODE_JOVTE, QString());

    QVariantMap carte{{"ACC1_immo", QStringLiteral("2183000000")}, {"ACC1_seuil_immo", 500.0},
                      {"ACC1_seuil_immo2", QVariant(QMetaType(QMetaType::Double))}};
    const fiche_immo f = lit_fiche_immo([&carte](const QString& nom) { return carte.value(nom); });
    QCOMPARE(f.ACC1_immo, QStringLiteral("2183000000"));
    // The thresholds are amounts, so 500.0 is kept as 50000 cents, and a null one reads as 0.
    QCOMPARE(f.ACC1_seuil_immo, centimes(50000));
    QCOMPARE(f.ACC1_immo2, QString());
    QCOMPARE(f.ACC1_seuil_immo2, centimes(0));
}

// Runs on a QCoreApplication, so no display is needed; a test that opens a widget would need
// QTEST_MAIN.
QTEST_GUILESS_MAIN(tst_compta_base)
#include "tst_compta_base.moc"
