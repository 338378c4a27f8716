// Supplier identifier search and the masking helpers, on search lines built
// directly (no recognition).

#include "lignes_recherche_test.h"
#include "recherche_champs.h"
#include "recherche_internes.h"

#include <QtTest>

// Checks the search for a supplier's SIRET (14 digits) or SIREN (9 digits), then the two helpers
// that blank out labels and amounts. A page and the company's own SIREN go into etat_de_lignes,
// and cherche_siret returns the digits without blanks, or an empty string. The own SIREN matters
// because a page may carry the customer's identifier as well as the supplier's. The helpers take a
// word and a text and need no page. Their expected strings depend on exact columns, so the blanks
// in them count.
class tst_recherche_siret : public QObject {
    Q_OBJECT

private slots:
    void identifiant_data();
    void identifiant();
    void meme_resultat_dans_les_deux_fenetres_data();
    void meme_resultat_dans_les_deux_fenetres();
    void entree_abimee_data();
    void entree_abimee();
    void masque_libelle_et_montant_data();
    void masque_libelle_et_montant();
    void efface_montant_avant_data();
    void efface_montant_avant();
};

// Own company SIREN of the tests.
static const QString propre = QStringLiteral("552100554");

void tst_recherche_siret::identifiant_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("siren_societe");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("SIRET in groups") << QStringList{"12|E|SIRET 732 829 320 00074"} << propre
                                     << "73282932000074";
    QTest::newRow("SIRET after a colon") << QStringList{"12|E|N  SIRET   732 829 320 00074"} << propre
                                         << "73282932000074";
    QTest::newRow("SIRET with points") << QStringList{"12|E|SIRET 732.829.320.00074"} << propre
                                       << "73282932000074";
    QTest::newRow("SIRET glued") << QStringList{"12|E|SIRET73282932000074"} << propre << "73282932000074";
    QTest::newRow("SIREN") << QStringList{"12|E|SIREN 443 061 841"} << propre << "443061841";
    QTest::newRow("misread S1RET") << QStringList{"12|E|S1RET 443 061 841 00047"} << propre << "44306184100047";
    QTest::newRow("misread 1NSEE") << QStringList{"12|E|N 1NSEE 443 061 841 00047"} << propre
                                   << "44306184100047";
    QTest::newRow("misread S1REN, number below") << QStringList{"12|E|N S1REN", "16|E|  443061841"} << propre
                                                 << "443061841";
    // The digits before the slash are discarded and the number is read after it; joined, they
    // would make 17 digits.
    QTest::newRow("number after the slash")
        << QStringList{"12|E|SIRET 123 / 443 061 841 00047"} << propre << "44306184100047";
    // The number starts four columns to the left of SIRET and still belongs to it. Neither 4711
    // beside the label nor PARIS after the number may disturb it.
    QTest::newRow("number on the line below, a little to the left")
        << QStringList{"12|E|APE 4711D      SIRET", "16|E|           44306184100047 PARIS"} << propre
        << "44306184100047";
    // The empty line at 16 mm is stepped over, and the number is taken from the line after it.
    QTest::newRow("label without number, number two lines below")
        << QStringList{"12|E|       SIRET", "16|E|", "20|E|      44306184100047"} << propre << "44306184100047";
    // 552 100 554 is the SIREN held in propre, so the first SIRET is the company's own. The search
    // goes on down to the one at 250 mm.
    QTest::newRow("own SIREN passed over")
        << QStringList{"10|E|CLIENT SIRET 552 100 554 00013", "250|B|SIRET 443 061 841 00047"} << propre
        << "44306184100047";
    // Being the company's own only lowers a number's rank: it is still returned when the page has
    // no other.
    QTest::newRow("own SIREN alone is still returned last")
        << QStringList{"10|E|SIRET 552 100 554 00013"} << propre << "55210055400013";
    // Same page as two rows above but with no own SIREN given, so the first SIRET is now the
    // result.
    QTest::newRow("empty own SIREN excludes nothing")
        << QStringList{"10|E|SIRET 552 100 554 00013", "250|B|SIRET 443 061 841 00047"} << QString()
        << "55210055400013";
    // The Luhn sum of a valid SIRET is a multiple of 10. Ending in 74 this number gives 50; ending
    // in 75 it gives 51 and fails. Its first nine digits give 40, so they are returned as a valid
    // SIREN.
    QTest::newRow("14 digits failing their check give the SIREN")
        << QStringList{"12|E|SIRET 732 829 320 00075"} << propre << "732829320";
    // The 14 digits sum to 22 and the first nine to 13, so neither passes the check and nothing is
    // returned.
    QTest::newRow("14 digits failing, SIREN invalid too")
        << QStringList{"12|E|SIRET 111 111 111 11112"} << propre << "";
    // 360129866 gives a Luhn sum of 36 and fails, while 380129866 gives 40 and passes, so the
    // second digit comes back as 8.
    QTest::newRow("360 read for 380") << QStringList{"12|E|SIREN 360 129 866"} << propre << "380129866";
    // One digit is missing, so this cannot be a SIRET, but the first nine digits form a valid
    // SIREN.
    QTest::newRow("13 digits give their SIREN")
        << QStringList{"12|E|SIRET 443 061 841 0004"} << propre << "443061841";
    QTest::newRow("12 digits give their SIREN")
        << QStringList{"12|E|SIRET 443 061 841 004"} << propre << "443061841";
    QTest::newRow("RCS before the number") << QStringList{"280|B|RCS PARIS B 732 829 320"} << propre
                                           << "732829320";
    QTest::newRow("RCS after the number") << QStringList{"280|B|732 829 320 RCS PARIS"} << propre
                                          << "732829320";
    // The number is read leftwards from RCS and has to stop at the hyphen, or the digits of 100
    // 000 would join it.
    QTest::newRow("RCS after the number, after a hyphen")
        << QStringList{"280|B|SA AU CAPITAL DE 100 000 EUROS - 732 829 320 RCS PARIS"} << propre << "732829320";
    QTest::newRow("INSEE") << QStringList{"12|E|N INSEE 443 061 841 00047"} << propre << "44306184100047";
    // 443061841 is valid by itself, yet nothing is returned: the text is cut at FR, which leaves
    // the label without a number.
    QTest::newRow("what follows FR is ignored")
        << QStringList{"12|E|CODE SIREN  FR 12 443061841"} << propre << "";
    QTest::newRow("cut before FR keeps the SIRET")
        << QStringList{"280|B|SAS SIRET 443 061 841 00047 TVA FR 12 732829320"} << propre << "44306184100047";
    QTest::newRow("intra-community VAT number alone")
        << QStringList{"12|E|N TVA INTRACOM FR 12 732829320"} << propre << "";
    // SREN counts as a label only when it does not continue a word; the next row has the same
    // number after a blank.
    QTest::newRow("SREN glued to a word") << QStringList{"12|E|XSREN 443061841"} << propre << "";
    QTest::newRow("SREN after a blank") << QStringList{"12|E|N SREN 443061841"} << propre << "443061841";
    // The same text is accepted in zone E, so the zone code C alone keeps this line out.
    QTest::newRow("body lines are not searched")
        << QStringList{"120|C|SIRET 443 061 841 00047"} << propre << "";
    // A line without a label is weak evidence, so it needs a full SIRET; nine digits in the same
    // place are dropped in the next row.
    QTest::newRow("a line of digits gives a SIRET")
        << QStringList{"280|B|44306184100047"} << propre << "44306184100047";
    QTest::newRow("a line of digits giving a SIREN is dropped") << QStringList{"280|B|443061841"} << propre << "";
    // A lone S follows the rule of the unlabelled line: a SIREN is dropped, a SIRET is kept.
    QTest::newRow("a lone S giving a SIREN is dropped") << QStringList{"280|B|N S 443061841"} << propre << "";
    QTest::newRow("a lone S giving a SIRET") << QStringList{"280|B|N S 44306184100047"} << propre
                                             << "44306184100047";
    QTest::newRow("first valid label wins")
        << QStringList{"12|E|SIRET 443 061 841 00047", "280|B|RCS PARIS B 732 829 320"} << propre
        << "44306184100047";
}

void tst_recherche_siret::identifiant()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, siren_societe);
    QFETCH(QString, attendu);
    const etat_recherche e = etat_de_lignes(lignes, siren_societe);
    QCOMPARE(cherche_siret(e), attendu);
}

void tst_recherche_siret::meme_resultat_dans_les_deux_fenetres_data()
{
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("valid SIRET") << "12|E|SIRET 443 061 841 00047" << "44306184100047";
    // Ending in 48 the sum is 51 instead of 50. Changing one digit would make it pass again but
    // might name another establishment, so the nine-digit SIREN is returned instead.
    QTest::newRow("wrong last digit: no repair, the SIREN") << "12|E|SIRET 443 061 841 00048" << "443061841";
    QTest::newRow("RCS") << "280|B|RCS PARIS B 732 829 320" << "732829320";
}

// A 14-digit number with a wrong last digit is never turned into another
// valid SIRET, in either window.
void tst_recherche_siret::meme_resultat_dans_les_deux_fenetres()
{
    QFETCH(QString, ligne);
    QFETCH(QString, attendu);
    // The two calls differ only in the last argument of etat_de_lignes, which chooses the window,
    // so one expected value serves both.
    QCOMPARE(cherche_siret(etat_de_lignes({ligne}, propre, false)), attendu);
    QCOMPARE(cherche_siret(etat_de_lignes({ligne}, propre, true)), attendu);
}

void tst_recherche_siret::entree_abimee_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("no line") << QStringList{} << "";
    // Forty digits are too many for the rule that takes a SIRET from a line of digits alone.
    QTest::newRow("only digits") << QStringList{"10|E|1234567890123456789012345678901234567890"} << "";
    QTest::newRow("only blanks") << QStringList{"10|E|                                   "} << "";
    QTest::newRow("empty lines") << QStringList{"10|E|", "20|B|", "30|EB|"} << "";
    QTest::newRow("label at the end of the last line") << QStringList{"10|E|12 34 SIRET"} << "";
    // Eight digits stand before RCS, one too few for a SIREN.
    QTest::newRow("RCS at the end of the last line") << QStringList{"10|E|12 34 56 78 RCS"} << "";
    QTest::newRow("slash at the end") << QStringList{"10|E|SIRET 123 /"} << "";
    QTest::newRow("2000 characters")
        << QStringList{"10|E|SIRET " + QString(2000, u'9'), "20|E|S " + QString(2000, u' ') + "1"} << "";
    // The label starts at index 1981, so a limit on how much of a line is read would lose it.
    QTest::newRow("2000 characters ending in the SIRET")
        << QStringList{"10|E|" + QString(1980, u'X') + " SIRET 443 061 841 00047"} << "44306184100047";
    QStringList beaucoup;
    // Zone B lines are searched, whatever their text says. They hold digits but no label, and
    // their heights run from 10 to 289.
    for (int i = 0; i < 400; ++i)
        beaucoup << QStringLiteral("%1|B|LIGNE %2 DU CORPS 12.50").arg(10 + i % 280).arg(i);
    QTest::newRow("400 lines") << beaucoup << "";
    QStringList puis_siret = beaucoup;
    // Index 398 is the 399th line, with one ordinary line left after it. The write goes to a
    // separate copy, so the list used for the row above is unchanged.
    puis_siret[398] = "280|B|SIRET 443 061 841 00047";
    QTest::newRow("400 lines, the SIRET on the 399th") << puis_siret << "44306184100047";
}

void tst_recherche_siret::entree_abimee()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, attendu);
    etat_recherche e = etat_de_lignes(lignes, propre);
    QCOMPARE(cherche_siret(e), attendu);
    // A count above the filled lines reads empty lines past the last one.
    e.nbre_lignes_recherche = 5000;
    QCOMPARE(cherche_siret(e), attendu);
}

void tst_recherche_siret::masque_libelle_et_montant_data()
{
    QTest::addColumn<QString>("mot");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    // The label becomes signs, and everything after it goes blank up to and including the next
    // capital, which is why RCS is left as CS.
    QTest::newRow("SIRET and its number, up to the next capital")
        << "SIRET" << "SIRET 73282932000074 RCS PARIS" << "#####                 CS PARIS";
    // No capital follows, so both amounts go, right to the end of the text.
    QTest::newRow("VAT rate and amount") << "TVA" << "TVA 20.00 250.00" << "###             ";
    // Three capitals before any digit mean that no amount belongs to the word, so only the word
    // itself is masked.
    QTest::newRow("three capitals before the number") << "TVA" << "TVA INTRACOM FR 12" << "### INTRACOM FR 12";
    QTest::newRow("word glued to a letter") << "HT" << "HTX 12.50" << "##       ";
    // A single digit is not taken for an amount and stays, unlike the two-digit groups of the next
    // row.
    QTest::newRow("one digit only") << "TEL" << "TEL 1 X" << "### 1 X";
    QTest::newRow("stop after the third blank, the digit after goes too")
        << "TEL" << "TEL 01 23 45 67" << "###            ";
    QTest::newRow("absent word") << "FAX" << "TOTAL 12.00" << "TOTAL 12.00";
    // The blanking takes the first T of the second TTC. What is left reads TC, and its amount
    // stays.
    QTest::newRow("first occurrence only") << "TTC" << "TTC 10.00 TTC 20.00" << "###        TC 20.00";
    QTest::newRow("word at the end") << "TTC" << "TOTAL TTC" << "TOTAL ###";
    QTest::newRow("empty text") << "TTC" << "" << "";
    QTest::newRow("empty word") << "" << "TTC 12.00" << "TTC 12.00";
}

void tst_recherche_siret::masque_libelle_et_montant()
{
    QFETCH(QString, mot);
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    // The leading :: is needed because this slot has the same name and hides the free function
    // inside the class.
    const QString r = ::masque_libelle_et_montant(mot, texte);
    QCOMPARE(r, attendu);
    // Masking replaces characters one for one, so columns on the line still match those of the
    // lines around it.
    QCOMPARE(r.size(), texte.size());
}

void tst_recherche_siret::efface_montant_avant_data()
{
    QTest::addColumn<QString>("mot");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    // This helper works leftwards from the word and leaves the word itself. The digits go blank,
    // while the decimal point stays in its column.
    QTest::newRow("amount with a thousands blank") << "FRF" << "TOTAL 1 234.56 FRF" << "TOTAL      .   FRF";
    // The walk to the left stops at the capital X, which is kept.
    QTest::newRow("amount glued to a capital") << "FRF" << "SOIT X123.00 FRF" << "SOIT X   .   FRF";
    // The character at index 0 is not blanked, so the 1 remains and only the 2 goes.
    QTest::newRow("first character kept") << "FRF" << "12 FRF" << "1  FRF";
    QTest::newRow("no digit before") << "FRF" << "TOTAL FRF" << "TOTAL FRF";
    QTest::newRow("absent word") << "FRF" << "TOTAL 12.00" << "TOTAL 12.00";
    QTest::newRow("empty text") << "FRF" << "" << "";
}

void tst_recherche_siret::efface_montant_avant()
{
    QFETCH(QString, mot);
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(::efface_montant_avant(mot, texte), attendu);
}

QTEST_APPLESS_MAIN(tst_recherche_siret)
#include "tst_recherche_siret.moc"
