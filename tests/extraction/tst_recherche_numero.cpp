// Document number search and its line cleaning, on search lines built
// directly.

#include "lignes_recherche_test.h"
#include "recherche_champs.h"

#include <QtTest>

// Checks the document number search on small pages, then the cleaning of a single line. The
// expected numbers are bare digits: letters and blanks inside a number are dropped, and an empty
// string means that nothing was accepted. The numero and entree_abimee tests pass whole pages,
// with height and zone, to cherche_numero_facture. The nettoyage tests pass plain text to
// nettoie_texte_facture, which explains several refusals in the first table, since a line cleaned
// to nothing has no number left to offer.
class tst_recherche_numero : public QObject {
    Q_OBJECT

private slots:
    void numero_data();
    void numero();
    void entree_abimee_data();
    void entree_abimee();
    void nettoyage_data();
    void nettoyage();
};

void tst_recherche_numero::numero_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("FACTURE N° with letters and a hyphen")
        << QStringList{"20|E|FACTURE N\u00B0 F2024 0153"} << "20240153";
    // The number has to stop at DU, otherwise the digits of the date would be joined to 123456.
    QTest::newRow("FACTURE N then DU and a date")
        << QStringList{"20|E|FACTURE N 123456 DU 05.11.2017"} << "123456";
    // PRODUIT contains the letters DU. Cutting the line there would lose the label and its number,
    // so only the DU after the number may end it.
    QTest::newRow("DU inside an earlier word does not cut the label")
        << QStringList{"20|E|PRODUIT FACTURE N 4521 DU 05/11/2017"} << "4521";
    QTest::newRow("DUPONT before the label")
        << QStringList{"20|E|DUPONT SA   FACTURE N 78452"} << "78452";
    // No line opens with FA (the short labels take a line-opening label
    // without looking around it): only the FACTU search reads these lines,
    // the first time the year, the second time below it.
    QTest::newRow("a year is dropped, FACTU sought below")
        << QStringList{"20|E|VOTRE FACTURE 2015", "25|E|MERCI", "30|E|NOTRE FACTURE 45678"} << "45678";
    // Without a second FACTURE below, the result is empty and does not fall back on 2015.
    QTest::newRow("a year alone is no number") << QStringList{"20|E|VOTRE FACTURE 2015", "25|E|MERCI"} << "";
    // Together with the next row this marks an edge: 97123 is refused and 98123 is accepted after
    // the same label.
    QTest::newRow("five digits beginning with 97 refused") << QStringList{"20|E|FACTURE N 97123"} << "";
    QTest::newRow("five digits beginning with 98 accepted") << QStringList{"20|E|FACTURE N 98123"} << "98123";
    QTest::newRow("lower than 170 mm") << QStringList{"180|B|FACTURE N 123456"} << "";
    QTest::newRow("the first line lower than 170 mm ends the search")
        << QStringList{"20|E|REF", "175|B|", "180|B|FACTURE N 123456"} << "";
    QTest::newRow("an amount with one decimal point refuses the line")
        << QStringList{"20|E|FACTURE N 123.45"} << "";
    // The first FA opens the word FACTURE and is followed by more letters, so the search has to go
    // on along the same line to the separate FA before 123456.
    QTest::newRow("FA inside FACTURE moves to the next FA")
        << QStringList{"20|E|N FACTURE FA 123456"} << "123456";
    QTest::newRow("PAR CB refuses the line") << QStringList{"20|E|FACTURE N 123456 PAYEE PAR CB"} << "";
    // The number starts two columns to the left of its label, so it need not begin exactly under
    // it.
    QTest::newRow("number on the line under its label")
        << QStringList{"20|E|     FACTURE", "25|E|   123456789"} << "123456789";
    // Two blank lines, at 25 and 28 mm, lie between the label and 98765. That is too far for the
    // label to reach, and the number has no label of its own.
    QTest::newRow("number two lines under its label")
        << QStringList{"20|E|     FACTURE", "25|E|   ", "28|E|      ", "30|E|     98765"} << "";
    QTest::newRow("ARTICLE line never used") << QStringList{"20|E|FACTURE N 123456 ARTICLE 3"} << "";
    QTest::newRow("ESCOMPTE line never used") << QStringList{"20|E|FACTURE N 123456 SANS ESCOMPTE"} << "";
    // QTE marks the heading of the body. The cleaning empties such a line, as the "body heading"
    // row of nettoyage_data shows, so 123456 goes with it.
    QTest::newRow("body heading never used") << QStringList{"20|E|FACTURE N 123456 QTE"} << "";
    // The shortest number accepted depends on the label: 12 is enough after TICKET but is refused
    // after FACTURE N in the next row.
    QTest::newRow("TICKET with two digits") << QStringList{"20|E|TICKET 12"} << "12";
    QTest::newRow("two digits not enough elsewhere") << QStringList{"20|E|FACTURE N 12"} << "";
    QTest::newRow("F1 followed by a letter") << QStringList{"20|E|REF F1A 123456"} << "";
    // Only the F is dropped; the 1 after it belongs to the number.
    QTest::newRow("F1 followed by digits") << QStringList{"20|E|REF F12345"} << "12345";
    QTest::newRow("FA glued to a letter") << QStringList{"20|E|SOFA 123456"} << "";
    // 2017 is kept here because more digits follow and join it, unlike the year standing alone
    // after FACTURE.
    QTest::newRow("NUMERO") << QStringList{"20|E|NUMERO 2017 0042"} << "20170042";
    QTest::newRow("NUMERO CLIENT excluded, invoice number on its own line")
        << QStringList{"20|E|NUMERO CLIENT 4711", "25|E|PIECE 456789"} << "456789";
    QTest::newRow("document number") << QStringList{"20|E|DOCUMENT 555123"} << "555123";
    QTest::newRow("credit note") << QStringList{"20|E|AVOIR 889977"} << "889977";
    // The ten digits of the telephone number would be long enough to pass as a document number.
    // With them masked, the search goes on to REF.
    QTest::newRow("a telephone number after the label is masked")
        << QStringList{"20|E|FACTURE TEL 0145879632", "25|E|REF 445566"} << "445566";
}

void tst_recherche_numero::numero()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    QCOMPARE(cherche_numero_facture(etat_de_lignes(lignes)), attendu);
}

void tst_recherche_numero::entree_abimee_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("no line") << QStringList{} << "";
    QTest::newRow("only digits") << QStringList{"20|E|" + QString(60, u'7')} << "";
    QTest::newRow("only blanks") << QStringList{"20|E|" + QString(60, u' ')} << "";
    QTest::newRow("label at the end of the last line") << QStringList{"20|E|123 FACTURE N"} << "";
    // This looks like a date cut short after its month; 1205 must not come out as a number.
    QTest::newRow("label and slashes at the end") << QStringList{"20|E|FACTURE 12/05/"} << "";
    // Length is not limited: all 2000 digits come back.
    QTest::newRow("2000 characters") << QStringList{"20|E|FACTURE N " + QString(2000, u'5')} << QString(2000, u'5');
    QTest::newRow("2000 blanks after the label") << QStringList{"20|E|FACTURE N" + QString(2000, u' ') + "1"} << "";
    QStringList beaucoup;
    // Heights run from 10 to 169, so every line stays within the 170 mm limit. Each has a label
    // and a single digit, too short to be a number.
    for (int i = 0; i < 400; ++i)
        beaucoup << QStringLiteral("%1|E|FACTURE LIGNE %2").arg(10 + i % 160).arg(i % 10);
    QTest::newRow("400 lines") << beaucoup << "";
}

void tst_recherche_numero::entree_abimee()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    etat_recherche e = etat_de_lignes(lignes);
    const QString r = cherche_numero_facture(e);
    // On failure QVERIFY2 prints the number wrongly found. Both macros also return from the
    // method, so r is known to be right when it serves as the reference below.
    if (!attendu.isEmpty())
        QCOMPARE(r, attendu);
    else
        QVERIFY2(r.isEmpty(), qPrintable(r));
    e.nbre_lignes_recherche = 5000;
    QCOMPARE(cherche_numero_facture(e), r);
}

void tst_recherche_numero::nettoyage_data()
{
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("plain line") << "FACTURE N 123" << "FACTURE N 123";
    QTest::newRow("degree sign") << "FACTURE N\u00B0 123" << "FACTURE N  123";
    // EURO goes and its S stays, then EUR goes. Blanks replace the letters, so the line keeps its
    // 12 characters and its columns.
    QTest::newRow("euros") << "EUROS 12 EUR" << "    S 12    ";
    // DEPUIS contains PU, which empties a line in the "PU" row. With PUI turned into XXX those
    // letters are gone and the line survives.
    QTest::newRow("PUI becomes XXX") << "DEPUIS 2017" << "DEXXXS 2017";
    QTest::newRow("VAT and its amount") << "REF 12 TVA 20.00" << "REF 12 ###      ";
    // SOIT becomes four signs, then eleven characters go blank: the amount, the blanks around it
    // and the first F of FRF.
    QTest::newRow("amount before FRF") << "REF 12 SOIT 1 234.56 FRF" << "REF 12 ####           RF";
    // The masking ends two digits into the last group: 15 characters go blank after the label and
    // 047 stays.
    QTest::newRow("SIRET and its number") << "SIRET 443 061 841 00047" << "#####               047";
    // A plain TVA is masked in place, but this wording empties the whole line.
    QTest::newRow("intra-community VAT line") << "TVA INTRACOMMUNAUTAIRE FR12" << "";
    QTest::newRow("subscription") << "VOTRE ABONNEMENT 12.00" << "";
    QTest::newRow("VAT paid on receipts") << "TVA PAYEE SUR LES ENCAISSEMENTS" << "";
    QTest::newRow("TVAP and SUR") << "TVAP 12 SUR" << "";
    QTest::newRow("body heading") << "REFERENCE QTE PRIX" << "";
    QTest::newRow("PU") << "PU 12.00" << "";
    // Blanks alone give an empty string, so the length is not kept in this case.
    QTest::newRow("only blanks") << "      " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("accents and small letters") << "facture n 12 de l'\u00E9t\u00E9" << "FACTURE N 12 DE L'ETE";
}

void tst_recherche_numero::nettoyage()
{
    QFETCH(QString, ligne);
    QFETCH(QString, attendu);
    QCOMPARE(nettoie_texte_facture(ligne), attendu);
}

QTEST_APPLESS_MAIN(tst_recherche_numero)
#include "tst_recherche_numero.moc"
