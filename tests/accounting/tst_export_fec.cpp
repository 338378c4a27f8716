// The FEC-like files: the worked examples byte for byte (with the whole
// piece reference), the header of 22 names, the account columns of the four
// variants, the piece number standing in for an empty reference, the day of
// the export, and generated periods read back field by field.

#include "export_fec.h"
#include "export_fixtures.h"
#include "lance_export.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace export_test;

class tst_export_fec : public QObject
{
    Q_OBJECT

private slots:
    void exemples_data();
    void exemples();
    void fichier_octet_pour_octet();
    void comptes_data();
    void comptes();
    void reference_vide();
    void jour_de_l_export();
    void structure();
};

namespace {

// Bars keep the empty columns countable in the expected lines; a sample value can therefore hold
// no bar of its own.
QString tabs(QString s)
{
    return s.replace(u'|', u'\t');
}

// The order fixes the indexes used below: 4 to 7 are the account columns, 8 the reference, 11 and
// 12 the amounts, and 3, 9, 15 and 18 the dates.
const QString entete = QStringLiteral(
    "JournalCode\tJournalLib\tEcritureNum\tEcritureDate\tCompteNum\tCompteLib\tCompAuxNum\tCompAuxLib\tPieceRef\t"
    "PieceDate\tEcritureLib\tDebit\tCredit\tEcritureLet\tDateLet\tValidDate\tMontantdevise\tIdevise\tDateRglt\t"
    "ModeRglt\tNatOp\tIdClient");

}  // namespace

void tst_export_fec::exemples_data()
{
    QTest::addColumn<int>("variante");
    QTest::addColumn<QStringList>("lignes");
    // Variant 0 books a supplier on the collective account and moves its own code and name to the
    // auxiliary columns: 4010000000 with DUPONT beside it. An ordinary account such as 6060000000
    // leaves both auxiliary columns empty.
    QTest::newRow("variante 0") << 0 << QStringList{
        entete,
        tabs(QStringLiteral("HA|Banque|    1|20240315|4010000000|Collectif fournisseur*|DUPONT|DUPONT SA|AB00001200003|20240315|DUPONT SA:F123|0,00|120,50|||20240402|||20240315|||")),
        tabs(QStringLiteral("HA|Banque|    1|20240315|6060000000|ACHATS NON STOCKES|||AB00001200003|20240315|DUPONT SA:F123|120,50|0,00|||20240402|||20240315|||")),
    };
    // Variant 2 leaves the auxiliary columns empty and cuts accounts to eight characters:
    // 6060000000 gives 60600000 and the supplier becomes 401DUPON, labelled with its own name.
    QTest::newRow("variante 2") << 2 << QStringList{
        entete,
        tabs(QStringLiteral("HA|Banque|    1|20240315|401DUPON|DUPONT SA|||AB00001200003|20240315|DUPONT SA:F123|0,00|120,50|||20240402|||20240315|||")),
        tabs(QStringLiteral("HA|Banque|    1|20240315|60600000|ACHATS NON STOCKES|||AB00001200003|20240315|DUPONT SA:F123|120,50|0,00|||20240402|||20240315|||")),
    };
}

void tst_export_fec::exemples()
{
    QFETCH(int, variante);
    QFETCH(QStringList, lignes);
    const sortie_export s = export_simili_fec(table_exemple(), contexte(), variante);
    // The count leaves the header out: 2 entries for 3 lines.
    QCOMPARE(s.nbl, 2);
    QCOMPARE(s.lignes, lignes);
}

void tst_export_fec::fichier_octet_pour_octet()
{
    QTemporaryDir dir;
    // The loop and the subtraction below need the four export indexes to be consecutive and in
    // variant order.
    for (int index = export_index_simili_fec; index <= export_index_simili_fec_10; ++index) {
        const QString f = dir.filePath(QStringLiteral("E%1 SIMILI FEC PROVISOIRE.txt").arg(index));
        const issue_export r = lance_export(index, table_exemple(), contexte(f));
        QVERIFY2(r.reussi, qPrintable(r.message));
        const QStringList l = export_simili_fec(table_exemple(), contexte(f), index - export_index_simili_fec).lignes;
        // Every line ends with CR LF, the last one included, and the text is stored as Latin-1,
        // one byte per character.
        QCOMPARE(lit(f), (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    // An empty table writes nothing.
    const QString vide = dir.filePath(QStringLiteral("vide.txt"));
    const issue_export v = lance_export(export_index_simili_fec, table_ecritures(), contexte(vide));
    QVERIFY(!v.reussi);
    QCOMPARE(v.message, QStringLiteral("Pas de nouvelle exportation!"));
    QVERIFY(!QFileInfo::exists(vide));
}

void tst_export_fec::comptes_data()
{
    QTest::addColumn<int>("variante");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("colonnes");  // CompteNum|CompteLib|CompAuxNum|CompAuxLib
    // Variant 1 has a width of six. A short account is filled with spaces, not zeros, while
    // Checkcomplete is off; the next row shows a long one cut to 606000.
    QTest::newRow("v1 512") << 1 << "512" << false << "512   |LIB||";
    QTest::newRow("v1 606") << 1 << "6060000000" << false << "606000|LIB||";
    // With Checkcomplete on, zeros fill the account up to the width of ten: 512 gives 5120000000.
    QTest::newRow("v3 512 complété") << 3 << "512" << true << "5120000000|LIB||";
    // Variant 3 keeps a customer account whole instead of splitting it; its nine characters take
    // one space to reach ten.
    QTest::newRow("v3 client") << 3 << "411DUPONT" << false << "411DUPONT |LIB||";
    // Variant 0 has no fixed width, so all 14 characters of a general account stay.
    QTest::newRow("v0 général long") << 0 << "60600000001234" << false << "60600000001234|LIB||";
    // The auxiliary code is what remains after the 411 prefix and the trailing zeros are dropped,
    // and the label moves to the auxiliary column. A single leading C or F, in the two rows below,
    // selects the same customer or supplier collective.
    QTest::newRow("v0 client 411") << 0 << "411DUPONT000" << false << "4110000000|Collectif client*|DUPONT|LIB";
    QTest::newRow("v0 client C") << 0 << "C123" << false << "4110000000|Collectif client*|123|LIB";
    QTest::newRow("v0 fournisseur F") << 0 << "FMARTIN" << false << "4010000000|Collectif fournisseur*|MARTIN|LIB";
}

void tst_export_fec::comptes()
{
    QFETCH(int, variante);
    QFETCH(QString, compte);
    QFETCH(bool, complete);
    QFETCH(QString, colonnes);
    contexte_export c = contexte();
    c.Checkcomplete = complete;
    ligne_ecriture l = ligne(compte, 1000);
    // The spaces around the label must be gone from the result: the expected columns hold LIB
    // alone.
    l.Lib_cpte = QStringLiteral(" LIB ");
    const QStringList f = export_simili_fec(table_de({l}), c, variante).lignes.at(1).split(u'\t');
    QCOMPARE(f.size(), champs_fec);
    QCOMPARE(QStringList(f.mid(4, 4)).join(u'|'), colonnes);
}

void tst_export_fec::reference_vide()
{
    ligne_ecriture a = ligne(QStringLiteral("512"), 100, 1);
    ligne_ecriture b = ligne(QStringLiteral("512"), -100, 2);
    table_ecritures t = table_de({a, b, a, b, a});
    ligne_ecriture sans = b;
    // A reference made of spaces only counts as empty. The number then replaces it in field 8 with
    // the same padding as in field 2.
    sans.REF_PIECE = QStringLiteral("  ");
    t.ajoute(sans);
    const QStringList l = export_simili_fec(t, contexte(), 0).lignes;
    QCOMPARE(l.at(6).split(u'\t').at(2), QStringLiteral("    3"));
    QCOMPARE(l.at(6).split(u'\t').at(8), QStringLiteral("    3"));
    QCOMPARE(l.at(1).split(u'\t').at(8), QStringLiteral("AB00001200003"));
}

void tst_export_fec::jour_de_l_export()
{
    contexte_export c = contexte();
    // One second before midnight, in another year than the entries, so a date taken from the wrong
    // source or pushed to the next day would show. Only field 15 follows this clock; fields 3, 9
    // and 18 keep the entry's date.
    c.heure = QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59));
    const QStringList f = export_simili_fec(table_exemple(), c, 1).lignes.at(1).split(u'\t');
    QCOMPARE(f.at(15), QStringLiteral("20250131"));
    QCOMPARE(f.at(3), QStringLiteral("20240315"));
    QCOMPARE(f.at(9), QStringLiteral("20240315"));
    QCOMPARE(f.at(18), QStringLiteral("20240315"));
}

void tst_export_fec::structure()
{
    QTemporaryDir dir;
    int fichiers = 0;
    textes_vus vus;
    const QVector<table_ecritures> tables = tables_generees(5116, 40);
    const QRegularExpression date(QStringLiteral("^20[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])$"));
    const QRegularExpression montant(QStringLiteral("^[0-9]+,[0-9]{2}$"));
    for (int k = 0; k < tables.size(); ++k) {
        const table_ecritures& t = tables.at(k);
        for (int variante = 0; variante < 4; ++variante) {
            contexte_export c = contexte(dir.filePath(QStringLiteral("%1-%2.txt").arg(k).arg(variante)));
            // Odd tables are exported with accounts completed and even ones without, so both
            // settings meet all four variants.
            c.Checkcomplete = k % 2 == 1;
            const issue_export r = lance_export(export_index_simili_fec + variante, t, c);
            QVERIFY2(r.reussi, qPrintable(r.message));
            ++fichiers;
            bool termine = false;
            const QList<QByteArray> recs = enregistrements(c.fichier, termine);
            QVERIFY(termine);
            QCOMPARE(recs.size(), t.size() + 1);
            QCOMPARE(recs.at(0), entete.toLatin1());
            QMap<QByteArray, centimes> soldes;
            int j = 0;
            for (int i = 1; i < recs.size(); ++i) {
                const QByteArray& e = recs.at(i);
                QVERIFY(sans_controle(e, '\t'));
                vus.note(e);
                QCOMPARE(e.count('\t'), 21);
                const QList<QByteArray> f = e.split('\t');
                // Record 0 is the header, hence the shift by one to find the source row.
                const ligne_ecriture& l = t.at(i - 1);
                // A row with lip equal to 1 opens a new piece; j follows the numbering that the
                // export must produce on its own.
                if (l.lip == 1)
                    ++j;
                QCOMPARE(f.at(2), QByteArray::number(j).rightJustified(5, ' '));
                for (int d : {3, 9, 15, 18})
                    QVERIFY2(date.match(QString::fromLatin1(f.at(d))).hasMatch(), f.at(d).constData());
                QVERIFY(montant.match(QString::fromLatin1(f.at(11))).hasMatch());
                QVERIFY(montant.match(QString::fromLatin1(f.at(12))).hasMatch());
                const centimes d = centimes_lus(f.at(11));
                const centimes cr = centimes_lus(f.at(12));
                // Amounts are netted, so a record never carries both a debit and a credit.
                QVERIFY(d == 0 || cr == 0);
                // A positive width means accounts of exactly that size and no auxiliary columns.
                // Otherwise a filled auxiliary code requires one of the two collective accounts.
                const int largeur = largeur_compte_fec(variante);
                if (largeur > 0) {
                    QCOMPARE(f.at(4).size(), largeur);
                    QVERIFY(f.at(6).isEmpty() && f.at(7).isEmpty());
                } else if (!f.at(6).isEmpty()) {
                    QVERIFY(f.at(4) == "4110000000" || f.at(4) == "4010000000");
                }
                QCOMPARE(f.at(1), QByteArray("Banque"));
                // Balances are kept per written piece number, so a row filed under the wrong
                // number leaves two pieces away from zero.
                soldes[f.at(2)] += d - cr;
                // The whole reference keeps every page apart.
                QCOMPARE(f.at(8).size(), 13);
            }
            for (auto it = soldes.cbegin(); it != soldes.cend(); ++it)
                QVERIFY2(it.value() == 0, it.key().constData());
        }
    }
    // Guards against a run that proves little: at four files per table this needs at least 26
    // tables, and the generated texts must have set both flags in vus.
    QVERIFY(fichiers > 100);
    QVERIFY(vus.accents && vus.remplaces);
}

// No window is opened, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_export_fec)
#include "tst_export_fec.moc"
