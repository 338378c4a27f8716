// The SAGE PNM entry file and the PNC chart file: the worked examples byte
// for byte, both variants of the client and supplier accounts, the analytic
// lines, the chart file beside the entry file, and generated periods read
// back record by record.

#include "export_fixtures.h"
#include "ecriture_sure.h"
#include "export_sage.h"
#include "lance_export.h"
#include "Utools_texte.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace export_test;

// export_sage_pnm and lignes_plan_pnc are checked in memory, lance_export on the written files.
// The last argument of the first two, 0 or 1, selects the variant; through lance_export the export
// index selects it.
class tst_export_sage : public QObject
{
    Q_OBJECT

private slots:
    void exemple_pnm();
    void exemple_pnc();
    void fichiers_octet_pour_octet();
    void comptes_data();
    void comptes();
    void lignes_analytiques_data();
    void lignes_analytiques();
    void plan_data();
    void plan();
    void pnc_non_ecrit();
    void structure();
};

namespace {

// leftJustified pads but does not cut here, so an expected line typed too long stays too long and
// fails the comparison instead of being trimmed to fit.
QString a199(const QString& s) { return s.leftJustified(199, u' '); }
QString a192(const QString& s) { return s.leftJustified(192, u' '); }

// The entry file opens with an empty line. The row on 60600000 gives two lines, the entry and then
// its analytic copy, where the blank account field at offset 24 becomes A followed by the centre.
const QStringList lignes_pnm = {
    QString(),
    a199(QStringLiteral("HA 150324TR40100000     XDUPONT       AB00001200003DUPONT SA:F123                  C              120.50N                                 EUR")),
    a199(QStringLiteral("HA 150324TR60600000                   AB00001200003DUPONT SA:F123                  D              120.50N                                 EUR")),
    a199(QStringLiteral("HA 150324TR60600000     ACENTRE1      AB00001200003DUPONT SA:F123                  D              120.50N                                 EUR")),
};

// The chart also opens with an empty line. CDUPONT000 loses its leading C and its trailing zeros
// and becomes XDUPONT, with collective 41100000; the general account has G in both places and no
// collective.
const QStringList lignes_pnc = {
    QString(),
    a192(QStringLiteral("XDUPONT       DUPONT SA                      C  41100000")),
    a192(QStringLiteral("G60600000     ACHATS NON STOCKES             G")),
};

// RENS_14 is the analytic centre: while it is set, rows of class 6 and 7 produce a second line.
// Tests that count lines have to clear it or allow for that line.
contexte_export contexte_sage(const QString& fichier = QStringLiteral("/tmp/e/E SAGE PNM.pnm"))
{
    contexte_export c = contexte(fichier);
    c.societe.RENS_14 = QStringLiteral("CENTRE1");
    c.plan = {{QStringLiteral("CDUPONT000"), QStringLiteral("DUPONT SA")},
              {QStringLiteral("6060000000"), QStringLiteral("ACHATS NON STOCKES")}};
    return c;
}

// Since the expected lists begin with an empty string, the expected bytes begin with a bare CRLF;
// the last line is closed by CRLF as well.
QByteArray fichier_de(const QStringList& l)
{
    return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

}  // namespace

void tst_export_sage::exemple_pnm()
{
    const sortie_export s = export_sage_pnm(table_exemple(), contexte_sage(), 0);
    QVERIFY(s.refus.isEmpty());
    // Two rows are counted although four lines come out: neither the empty first line nor the
    // analytic line enters nbl.
    QCOMPARE(s.nbl, 2);
    QCOMPARE(s.lignes, lignes_pnm);
    QVERIFY(s.images.isEmpty());
    QCOMPARE(s.joints.size(), 1);
    // The chart travels as an attached file of the same export, with the path of the entry file
    // and its extension replaced by .PNC.
    QCOMPARE(s.joints.at(0).chemin, QStringLiteral("/tmp/e/E SAGE PNM.PNC"));
}

void tst_export_sage::exemple_pnc()
{
    QCOMPARE(lignes_plan_pnc(contexte_sage().plan, contexte_sage(), 0), lignes_pnc);
    QCOMPARE(export_sage_pnm(table_exemple(), contexte_sage(), 0).joints.at(0).lignes, lignes_pnc);
}

void tst_export_sage::fichiers_octet_pour_octet()
{
    QTemporaryDir dir;
    const QString pnm = dir.filePath(QStringLiteral("E SAGE PNM.pnm"));
    // No images argument is needed here, unlike for QUADRATUS, since this export lists no page
    // images.
    const issue_export r = lance_export(export_index_sage_pnm, table_exemple(), contexte_sage(pnm));
    QVERIFY2(r.reussi, qPrintable(r.message));
    QCOMPARE(r.nbl, 2);
    QCOMPARE(lit(pnm), fichier_de(lignes_pnm));
    QCOMPARE(lit(dir.filePath(QStringLiteral("E SAGE PNM.PNC"))), fichier_de(lignes_pnc));

    // An empty table: no entry file and no chart file.
    const QString vide = dir.filePath(QStringLiteral("vide.pnm"));
    const issue_export v = lance_export(export_index_sage_pnm_401_411, table_ecritures(), contexte_sage(vide));
    QVERIFY(!v.reussi);
    QCOMPARE(v.message, QStringLiteral("Pas de nouvelle exportation!"));
    QVERIFY(!QFileInfo::exists(vide));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("vide.PNC"))));
}

// The variant matters for accounts starting with 411 or 401: variant 0 drops the three digits
// (411DUPONT gives XDUPONT) and variant 1 keeps them (X411DUPONT). A leading C or F is dropped in
// both. The general column then holds the collective instead of the account itself.
void tst_export_sage::comptes_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<int>("variante");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("auxiliaire");
    QTest::newRow("411 variante 0") << "411DUPONT" << 0 << false << "41100000" << "XDUPONT";
    QTest::newRow("411 variante 1") << "411DUPONT" << 1 << false << "41100000" << "X411DUPONT";
    QTest::newRow("C variante 0") << "CDUPONT" << 0 << false << "41100000" << "XDUPONT";
    QTest::newRow("C variante 1") << "CDUPONT" << 1 << false << "41100000" << "XDUPONT";
    QTest::newRow("401 variante 1 zéros") << "4010012000" << 1 << false << "40100000" << "X40100120";
    QTest::newRow("F complété") << "FDUP" << 0 << true << "40100000" << "XDUP000000";
    // The general account is cut to eight characters, so the final 12 is lost and the result is
    // the same as for 6060000000.
    QTest::newRow("général long") << "6060000012" << 0 << false << "60600000" << "";
    QTest::newRow("général complété") << "512" << 1 << true << "51200000" << "";
    // The auxiliary field is X plus thirteen characters: after the leading C goes, A to M are
    // kept.
    QTest::newRow("auxiliaire long") << "CABCDEFGHIJKLMNOPQRS" << 0 << false << "41100000" << "XABCDEFGHIJKLM";
}

void tst_export_sage::comptes()
{
    QFETCH(QString, compte);
    QFETCH(int, variante);
    QFETCH(bool, complete);
    QFETCH(QString, general);
    QFETCH(QString, auxiliaire);
    contexte_export c = contexte_sage();
    c.Checkcomplete = complete;
    // Without a centre no analytic line can appear, so each case gives exactly two lines, the
    // empty one and the entry, and index 1 is the entry.
    c.societe.RENS_14.clear();
    const sortie_export s = export_sage_pnm(table_de({ligne(compte, 1000)}), c, variante);
    QCOMPARE(s.lignes.size(), 2);
    QCOMPARE(s.lignes.at(1).size(), longueur_ligne_pnm);
    QCOMPARE(s.lignes.at(1).mid(11, 13), general.leftJustified(13, u' '));
    QCOMPARE(s.lignes.at(1).mid(24, 14), auxiliaire.leftJustified(14, u' '));
}

// Three conditions meet here: the account must be of class 6 or 7, client and supplier accounts
// are left out, and a centre made only of blanks counts as none. The lower-case centre is expected
// in capitals.
void tst_export_sage::lignes_analytiques_data()
{
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<bool>("analytique");
    QTest::newRow("classe 6") << "centre1" << "6060000000" << true;
    QTest::newRow("classe 7") << "CENTRE1" << "7060000000" << true;
    QTest::newRow("client 411") << "CENTRE1" << "411DUPONT" << false;
    QTest::newRow("client C") << "CENTRE1" << "CDUPONT" << false;
    QTest::newRow("classe 4") << "CENTRE1" << "4456600000" << false;
    QTest::newRow("sans centre") << "  " << "6060000000" << false;
}

void tst_export_sage::lignes_analytiques()
{
    QFETCH(QString, centre);
    QFETCH(QString, compte);
    QFETCH(bool, analytique);
    contexte_export c = contexte_sage();
    c.societe.RENS_14 = centre;
    const sortie_export s = export_sage_pnm(table_de({ligne(compte, -1000)}), c, 0);
    QCOMPARE(s.nbl, 1);
    QCOMPARE(s.lignes.size(), analytique ? 3 : 2);
    if (analytique) {
        QCOMPARE(s.lignes.at(2).mid(24, 14), QStringLiteral("ACENTRE1      "));
        // The analytic line may differ from its entry only at offsets 24 to 37; journal, date,
        // general account, reference, label, side and amount are repeated.
        QCOMPARE(s.lignes.at(2).left(24), s.lignes.at(1).left(24));
        QCOMPARE(s.lignes.at(2).mid(38), s.lignes.at(1).mid(38));
    }
}

void tst_export_sage::plan_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<int>("variante");
    QTest::addColumn<QString>("attendu");  // columns 1-14, 46, 49-56
    // Three digits are dropped whatever follows 41: 4191000000 leaves 1000000 in variant 0, while
    // variant 1 keeps the first eight digits. Both rows get the ordinary client collective.
    QTest::newRow("4191 variante 0") << "4191000000" << 0 << "X1000000      |C|41100000";
    QTest::newRow("4191 variante 1") << "4191000000" << 1 << "X41910000     |C|41100000";
    QTest::newRow("401 lettres") << "401DUP" << 0 << "XDUP          |F|40100000";
    QTest::newRow("F") << "FMARTIN000" << 1 << "XMARTIN       |F|40100000";
    QTest::newRow("général") << "512" << 0 << "G51200000     |G|        ";
    // A first character that is neither a digit nor a known prefix gives a general line with a
    // blank account.
    QTest::newRow("autre premier caractère") << "ZZ" << 0 << "G             |G|        ";
}

void tst_export_sage::plan()
{
    QFETCH(QString, compte);
    QFETCH(int, variante);
    QFETCH(QString, attendu);
    contexte_export c = contexte_sage();
    const QStringList l = lignes_plan_pnc({{compte, QStringLiteral("Libellé é")}}, c, variante);
    QCOMPARE(l.size(), 2);
    QCOMPARE(l.at(1).size(), longueur_ligne_pnc);
    // Joins the three checked fields with bars, so that one string per case covers account, type
    // letter and collective.
    QCOMPARE(l.at(1).left(14) + u'|' + l.at(1).at(45) + u'|' + l.at(1).mid(48, 8), attendu);
    // Chart labels are put in capitals without accents, so "Libellé é" becomes "LIBELLE E", on 31
    // columns.
    QCOMPARE(l.at(1).mid(14, 31), QStringLiteral("LIBELLE E").leftJustified(31, u' '));
}

void tst_export_sage::pnc_non_ecrit()
{
    // The chart file is part of the export: when it cannot be written the
    // export fails with its reason, and the earlier entry file stays.
    QTemporaryDir dir;
    const QString pnm = dir.filePath(QStringLiteral("E.pnm"));
    const QString pnc = dir.filePath(QStringLiteral("E.PNC"));
    QFile ancien(pnm);
    QVERIFY(ancien.open(QIODevice::WriteOnly));
    ancien.write("export precedent\r\n");
    // Closed before the export runs, so the old content is really on disk and can be compared
    // afterwards.
    ancien.close();
    // A folder standing at the chart's path makes the write fail with EISDIR, which does not
    // depend on the rights of the user running the test.
    QVERIFY(QDir().mkpath(pnc));
    const issue_export r = lance_export(export_index_sage_pnm, table_exemple(), contexte_sage(pnm));
    QVERIFY(!r.reussi);
    QVERIFY(r.alerte);
    QVERIFY2(r.message.contains(pnc + QStringLiteral(" : ") + raison_systeme(EISDIR)), qPrintable(r.message));
    QVERIFY(!r.message.contains(QLatin1String("effectué")));
    QVERIFY(r.message.endsWith(QLatin1String("Pas de nouvelle exportation!")));
    QCOMPARE(lit(pnm), QByteArray("export precedent\r\n"));
    // Hidden entries are listed too, so a temporary file left by the failed run would show up
    // here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"E.PNC", "E.pnm"}));

    // The folder gone, both files are written.
    QVERIFY(QDir(pnc).removeRecursively());
    const issue_export ok = lance_export(export_index_sage_pnm, table_exemple(), contexte_sage(pnm));
    QVERIFY2(ok.reussi, qPrintable(ok.message));
    QCOMPARE(lit(pnm), fichier_de(lignes_pnm));
    QVERIFY(QFileInfo(pnc).isFile());
}

// Generated tables alternate between the two variants, and every third one completes its accounts,
// so both variants are met with and without completion.
void tst_export_sage::structure()
{
    QTemporaryDir dir;
    int fichiers = 0;
    textes_vus vus;
    const QVector<table_ecritures> tables = tables_generees(5113, 50);
    for (int k = 0; k < tables.size(); ++k) {
        const table_ecritures& t = tables.at(k);
        const int index = k % 2 ? export_index_sage_pnm_401_411 : export_index_sage_pnm;
        contexte_export c = contexte_sage(dir.filePath(QStringLiteral("%1/E.pnm").arg(k)));
        c.Checkcomplete = k % 3 == 0;
        const issue_export r = lance_export(index, t, c);
        QVERIFY2(r.reussi, qPrintable(r.message));
        ++fichiers;
        bool termine = false;
        const QList<QByteArray> recs = enregistrements(c.fichier, termine);
        QVERIFY(termine);
        QVERIFY(recs.at(0).isEmpty());
        // Counts table rows separately from file lines: analytic lines have no row of their own,
        // so the line index cannot be used to find the row.
        int entrees = 0;
        QMap<QByteArray, centimes> soldes;
        for (int i = 1; i < recs.size(); ++i) {
            const QByteArray& e = recs.at(i);
            QCOMPARE(e.size(), longueur_ligne_pnm);
            QVERIFY(sans_controle(e));
            vus.note(e);
            QCOMPARE(e.mid(9, 2), QByteArray("TR"));
            QCOMPARE(e.mid(104, 1), QByteArray("N"));
            QCOMPARE(e.mid(138, 3), QByteArray("EUR"));
            QVERIFY(e.at(83) == 'D' || e.at(83) == 'C');
            const centimes m = centimes_lus(e.mid(84, 20));
            QVERIFY(m >= 0);
            if (e.at(24) == 'A') {
                // An analytic line repeats the line before it on a class 6 or 7 account.
                QVERIFY(e.at(11) == '6' || e.at(11) == '7');
                QCOMPARE(e.left(24), recs.at(i - 1).left(24));
                QCOMPARE(e.mid(38), recs.at(i - 1).mid(38));
                // Skipped before the row counter and the balance are touched; otherwise the row
                // would shift and the amount would count twice.
                continue;
            }
            const ligne_ecriture& l = t.at(entrees++);
            QCOMPARE(e.left(9), (texte_largeur(l.JO, 3) + l.DATE_ECRIT.toString(QStringLiteral("ddMMyy"))).toLatin1());
            // Client and supplier rows carry the collective and an X account.
            const bool tiers = e.mid(11, 3) == "411" || e.mid(11, 3) == "401";
            QCOMPARE(e.at(24) == 'X', tiers);
            // Balances are kept per reference, offsets 38 to 50, with debits added and credits
            // subtracted.
            soldes[e.mid(38, 13)] += e.at(83) == 'D' ? m : -m;
        }
        QCOMPARE(entrees, t.size());
        for (auto it = soldes.cbegin(); it != soldes.cend(); ++it)
            QVERIFY2(it.value() == 0, it.key().constData());

        const QList<QByteArray> plan = enregistrements(fichier_pnc(c.fichier), termine);
        QVERIFY(termine);
        // The chart holds the whole plan of the context plus the empty first line, here 2 + 1,
        // whichever accounts the table uses.
        QCOMPARE(plan.size(), c.plan.size() + 1);
        for (int i = 1; i < plan.size(); ++i)
            QCOMPARE(plan.at(i).size(), longueur_ligne_pnc);
    }
    QVERIFY(fichiers > 30);
    QVERIFY(vus.accents && vus.remplaces);
}

QTEST_GUILESS_MAIN(tst_export_sage)
#include "tst_export_sage.moc"
