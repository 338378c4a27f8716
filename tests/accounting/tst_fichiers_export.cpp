// The export files as the importing program reads them, over many generated
// periods with awkward names (separators, tabs, line breaks, accents,
// characters Windows-1252 lacks): one record per entry line ended by CR LF,
// no other control byte, every CIEL and EIC record at its exact length,
// sixteen fields in each ";" record, and every piece balanced in the file.

#include "compta_fixtures.h"
#include "cp1252.h"
#include "export_ascii.h"
#include "export_fixtures.h"
#include "lance_export.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

// Draws random pages, turns them into entries, drops the pieces an export would not receive, then
// writes one table in three layouts and reads the bytes back. Amounts are taken at fixed places
// and summed per piece, so a shifted column or a stray separator shows as a wrong length, field
// count or balance.
class tst_fichiers_export : public QObject
{
    Q_OBJECT

private slots:
    void structure_des_fichiers();
};

namespace {

using export_test::centimes_lus;

// The lines of the pieces without a faulty line: what the entries view lets
// through to an export.
table_ecritures pieces_exportables(const table_ecritures& t)
{
    // Two passes, since a faulty line may come after good lines of the same piece. The first pass
    // marks the piece as soon as one Erreur is above 0; the second keeps or drops whole pieces, so
    // balances stay intact.
    QMap<int, bool> en_erreur;
    for (const ligne_ecriture& l : t)
        en_erreur[l.Piece] = en_erreur.value(l.Piece) || l.Erreur > 0;
    table_ecritures r;
    for (const ligne_ecriture& l : t)
        if (!en_erreur.value(l.Piece))
            r.ajoute(l);
    return r;
}

// Only the last LF is cut, so the split adds no empty record and the CR stays for the caller to
// check: "A\r\nB\r\n" gives "A\r" and "B\r". When the file cannot be opened, termine keeps the
// value passed in, so the caller sets it to false first.
QList<QByteArray> enregistrements(const QString& chemin, bool& termine)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray tout = f.readAll();
    termine = tout.endsWith("\r\n");
    if (termine)
        tout.chop(1);
    return tout.split('\n');
}

}  // namespace

void tst_fichiers_export::structure_des_fichiers()
{
    const QString noms[] = {QStringLiteral("DUPONT SA"),
                            QStringLiteral("Société Générale d'Études"),
                            QStringLiteral("DU;PONT\tET\r\nFILS"),
                            QStringLiteral("ŒUVRES € ™ «ÇA»"),
                            QStringLiteral("Ω ÅNGSTRÖM 😀 ԱԲ"),
                            QStringLiteral("  BLANCS  "),
                            QString()};
    const QString numeros[] = {QStringLiteral("F1"), QStringLiteral("FA-2024;001"), QStringLiteral("N°\t12\n3"),
                               QStringLiteral("12345678901234567890")};

    // The seed is fixed, so a failing period comes back on the next run as long as the draws keep
    // their order.
    QRandomGenerator g(4242);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const plan_memoire plan = plan_test();
    int fichiers = 0;
    bool accents_vus = false;

    for (int essai = 0; essai < 60; ++essai) {
        QVector<page_compta> pages;
        const int n = int(g.bounded(1, 40));
        for (int i = 0; i < n; ++i) {
            page_compta p = page_au_hasard(g, essai * 7 + 1, i + 1);
            p.Nom_fournisseur = noms[g.bounded(int(std::size(noms)))];
            p.REF_document = numeros[g.bounded(int(std::size(numeros)))];
            pages.append(p);
        }
        table_ecritures generee;
        generation_ecritures(pages, societe_test(), periode_mars(), plan, fiches_memoire(), generee);
        const table_ecritures t = pieces_exportables(generee);
        if (t.isEmpty())
            continue;

        contexte_export c;
        c.societe = societe_test();
        c.Checkcomplete = g.bounded(2) == 1;
        c.heure = QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7));

        for (int index : {int(export_index_ciel), int(export_index_point_virgule), int(export_index_eic)}) {
            c.fichier = dir.filePath(QStringLiteral("%1/%2.txt").arg(index).arg(essai));
            const issue_export issue = lance_export(index, t, c);
            QVERIFY2(issue.reussi, qPrintable(issue.message));
            QCOMPARE(issue.nbl, t.size());
            ++fichiers;

            bool termine = false;
            const QList<QByteArray> recs = enregistrements(c.fichier, termine);
            QVERIFY(termine);
            QCOMPARE(recs.size(), t.size());
            QMap<QByteArray, centimes> soldes;
            for (int i = 0; i < recs.size(); ++i) {
                QByteArray r = recs.at(i);
                QVERIFY(r.endsWith('\r'));
                r.chop(1);
                // Where char is signed, an accented byte such as 0xE9 is negative and would fail
                // the comparison without the cast.
                for (char o : r)
                    QVERIFY2(static_cast<unsigned char>(o) >= 0x20, r.constData());
                // Decoding the record gives back one character per byte.
                QCOMPARE(depuis_cp1252(r).size(), r.size());
                if (r.contains("Soci\xE9t\xE9 G\xE9n\xE9rale"))
                    accents_vus = true;

                // The amount fills bytes 71 to 83 and its sense is byte 84. The tail from 137 is
                // five bytes, so the record is 142 long. Debits add and credits subtract under the
                // piece in the first five bytes.
                if (index == export_index_ciel) {
                    QCOMPARE(r.size(), longueur_ligne_ciel);
                    QCOMPARE(r.mid(137), QByteArray("O2003"));
                    const centimes m = centimes_lus(r.mid(71, 13));
                    QVERIFY(m >= 0);
                    QVERIFY(r.at(84) == 'D' || r.at(84) == 'C');
                    soldes[r.left(5)] += r.at(84) == 'D' ? m : -m;
                } else if (index == export_index_point_virgule) {
                    // Sixteen fields mean fifteen separators. A ";" let through from "DU;PONT" or
                    // "FA-2024;001" would give one field more and shift the amounts read at 8 and
                    // 9.
                    const QList<QByteArray> champs = r.split(';');
                    QCOMPARE(champs.size(), 16);
                    QCOMPARE(champs.at(12), QByteArray("E"));
                    const centimes d = centimes_lus(champs.at(8));
                    const centimes cr = centimes_lus(champs.at(9));
                    QVERIFY(d >= 0 && cr >= 0);
                    soldes[champs.at(0)] += d - cr;
                } else {
                    // Debit is bytes 120 to 134 and credit 136 to 150, with byte 135 between them.
                    QCOMPARE(r.size(), longueur_ligne_eic);
                    const centimes d = centimes_lus(r.mid(120, 15));
                    const centimes cr = centimes_lus(r.mid(136, 15));
                    QVERIFY(d >= 0 && cr >= 0);
                    // The 12-character reference keeps one page apart from
                    // the next.
                    soldes[r.mid(71, 12)] += d - cr;
                }
            }
            for (auto it = soldes.cbegin(); it != soldes.cend(); ++it)
                QVERIFY2(it.value() == 0, it.key().constData());
        }
    }
    // Empty periods are skipped, so this guards against a run that tests little: at three files a
    // period, at least 34 of the 60 must have entries.
    QVERIFY(fichiers > 100);
    QVERIFY(accents_vus);
}

QTEST_GUILESS_MAIN(tst_fichiers_export)
#include "tst_fichiers_export.moc"
