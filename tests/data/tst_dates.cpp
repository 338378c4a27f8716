// Date shapes, the invoice-date check, dates pulled out of OCR lines and the
// clock texts.
#include <QtTest>

#include "Utools.h"

// Checks the date helpers of Utools.h against tables of input and expected text. Qt Test calls a
// slot whose name ends in _data first, then runs its partner once per row, where QFETCH reads the
// columns back by name. The partners hold no cases themselves, so a new case is a new row. The
// slots share no state and can run alone. The last two kinds of check, odd texts and the clock,
// build their inputs in the slot itself.
class tst_dates : public QObject
{
    Q_OBJECT

private slots:
    void date_colonne_jma_data();
    void date_colonne_jma();
    void date_valide_data();
    void date_valide();
    void date_aaaammjj_data();
    void date_aaaammjj();
    void siecle_jjmmaa_data();
    void siecle_jjmmaa();
    void formate_date_data();
    void formate_date();
    void date_jjmmaaaa_data();
    void date_jjmmaaaa();
    void extrait_date_data();
    void extrait_date();
    void cherche_mois_data();
    void cherche_mois();
    // This slot and the next have no _data partner, so Qt Test runs them once.
    void textes_inattendus();
    void textes_de_l_horloge();
};

// Accepted is a real calendar day written DD/MM/YYYY, from 2007 to 2499, with blanks allowed only
// outside the ten characters.
void tst_dates::date_valide_data()
{
    // Column names and types must match the QFETCH lines of the partner slot; a mismatch shows up
    // only when the test runs.
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("valide");

    QTest::newRow("31/12/2019") << "31/12/2019" << true;
    QTest::newRow("eight digits without separators") << "31122019" << false;
    // With the next row this pins the lower limit between two neighbouring days: 31/12/2006 is
    // refused, 01/01/2007 accepted.
    QTest::newRow("before 2007") << "31/12/2006" << false;
    QTest::newRow("first day of 2007") << "01/01/2007" << true;
    QTest::newRow("29 February, common year") << "29/02/2019" << false;
    QTest::newRow("29 February, leap year") << "29/02/2020" << true;
    // Century years are leap only when 400 divides them: 2100 / 400 leaves 100, so it has no 29
    // February, while 2400 / 400 leaves nothing.
    QTest::newRow("29 February 2100, not leap") << "29/02/2100" << false;
    QTest::newRow("29 February 2400, leap") << "29/02/2400" << true;
    QTest::newRow("30 February") << "30/02/2020" << false;
    QTest::newRow("31 April") << "31/04/2020" << false;
    QTest::newRow("30 April") << "30/04/2020" << true;
    QTest::newRow("31 November") << "31/11/2020" << false;
    QTest::newRow("day 00") << "00/01/2020" << false;
    QTest::newRow("month 13") << "01/13/2020" << false;
    QTest::newRow("month 00") << "01/00/2020" << false;
    // The upper limit lies between this day and the next row, 01/01/2500.
    QTest::newRow("last year accepted") << "31/12/2499" << true;
    QTest::newRow("2500") << "01/01/2500" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "          " << false;
    QTest::newRow("two-digit year") << "31/12/19" << false;
    QTest::newRow("single-digit day") << "1/12/2019" << false;
    QTest::newRow("dashes") << "31-12-2019" << false;
    QTest::newRow("points") << "31.12.2019" << false;
    QTest::newRow("words around") << "Le 31/12/2019" << false;
    QTest::newRow("year first") << "2019/12/31" << false;
    // Outer blanks are ignored, but a time after the date, as in the next row, is not.
    QTest::newRow("blanks around") << " 31/12/2019 " << true;
    QTest::newRow("time after") << "31/12/2019 10:00" << false;
}

void tst_dates::date_valide()
{
    QFETCH(QString, date);
    QFETCH(bool, valide);
    // The leading :: is needed because the slot has the same name as the tested function; without
    // it the call would find the slot, which takes no argument.
    QCOMPARE(::date_valide(date), valide);
}

// The length after trimming tells the shape: 6, 8 or 10 characters are read as day-first dates,
// and the rows with 0, 7 or 9 give the empty text.
void tst_dates::date_aaaammjj_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("DDMMYY, year 19") << "311219" << "20191231";
    // Two-digit years turn at 40: 40 to 99 belong to the 1900s and 00 to 39 to the 2000s, so
    // 311240 becomes 19401231 and 311239 becomes 20391231.
    QTest::newRow("DDMMYY, year 40") << "311240" << "19401231";
    QTest::newRow("DDMMYY, year 39") << "311239" << "20391231";
    QTest::newRow("DDMMYY, year 00") << "010100" << "20000101";
    QTest::newRow("DDMMYY, year 99") << "311299" << "19991231";
    QTest::newRow("DDMMYYYY") << "31122019" << "20191231";
    QTest::newRow("DD/MM/YYYY") << "31/12/2019" << "20191231";
    QTest::newRow("trimmed first") << "  31/12/2019 " << "20191231";
    QTest::newRow("7 characters") << "3112201" << "";
    // A person can read this date, but the missing leading zero makes it nine characters long, a
    // length with no known shape.
    QTest::newRow("9 characters") << "1/12/2019" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_dates::date_aaaammjj()
{
    QFETCH(QString, date);
    QFETCH(QString, attendu);
    QCOMPARE(::date_aaaammjj(date, 8), attendu);
}

// A six-character text gets its century put in front of the last two characters, 010219 becoming
// 0102 + 20 + 19. The rows of another length come back unchanged.
void tst_dates::siecle_jjmmaa_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("19") << "010219" << "01022019";
    QTest::newRow("39") << "010239" << "01022039";
    QTest::newRow("40") << "010240" << "01021940";
    QTest::newRow("99") << "010299" << "01021999";
    // The pivot is a text comparison: letters sort above "40".
    QTest::newRow("letters as year") << "0102AB" << "010219AB";
    QTest::newRow("8 characters unchanged") << "01/02/19" << "01/02/19";
    // The leading blank counts towards the six characters and stays in the result, so this
    // function does not trim as date_aaaammjj does.
    QTest::newRow("untrimmed length") << " 10219" << " 102" + QString("2019");
    QTest::newRow("empty unchanged") << "" << "";
}

void tst_dates::siecle_jjmmaa()
{
    QFETCH(QString, date);
    QFETCH(QString, attendu);
    QCOMPARE(::siecle_jjmmaa(date), attendu);
}

// The mode chooses the output: 8 gives DD/MM/YYYY and 4 gives DDMMYY. They also differ on bad
// lengths, where 8 answers with the empty text and 4 still returns six characters.
void tst_dates::formate_date_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("8: DDMMYYYY") << "01022019" << 8 << "01/02/2019";
    QTest::newRow("8: DDMMYY, 19") << "010219" << 8 << "01/02/2019";
    QTest::newRow("8: DDMMYY, 50") << "010250" << 8 << "01/02/1950";
    QTest::newRow("8: DDMMYY, 39") << "010239" << 8 << "01/02/2039";
    QTest::newRow("8: DD/MM/YYYY unchanged") << "01/02/2019" << 8 << "01/02/2019";
    // Ten characters pass through mode 8 unread, so a non-empty result does not prove that the
    // text is a date.
    QTest::newRow("8: 10 characters of anything") << "ABCDEFGHIJ" << 8 << "ABCDEFGHIJ";
    QTest::newRow("8: 7 characters") << "0102201" << 8 << "";
    QTest::newRow("8: 9 characters") << "1/02/2019" << 8 << "";
    QTest::newRow("8: empty") << "" << 8 << "";

    QTest::newRow("4: DD/MM/YYYY") << "01/02/2019" << 4 << "010219";
    QTest::newRow("4: DDMMYYYY") << "01022019" << 4 << "010219";
    QTest::newRow("4: DDMMYY") << "010219" << 4 << "010219";
    // A blank in the tens place of the day or month becomes 0. In the next row, 05 22019 splits
    // into day 05, month blank-2 and year 2019, which gives 050219.
    QTest::newRow("4: blank day") << " 50219" << 4 << "050219";
    QTest::newRow("4: blank month") << "05 22019" << 4 << "050219";
    QTest::newRow("4: short text padded") << "0102" << 4 << "0102  ";
    // An empty date is read as four blanks: day and month get their 0.
    QTest::newRow("4: empty") << "" << 4 << "0 0   ";
}

void tst_dates::formate_date()
{
    QFETCH(QString, date);
    QFETCH(int, mode);
    QFETCH(QString, attendu);
    QCOMPARE(::formate_date(date, mode), attendu);
}

// The way back from the YYYYMMDD form. After trimming, exactly eight characters are expected.
void tst_dates::date_jjmmaaaa_data()
{
    QTest::addColumn<QString>("aaaammjj");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("YYYYMMDD") << "20190201" << "01/02/2019";
    QTest::newRow("blanks around") << " 20191231 " << "31/12/2019";
    QTest::newRow("7 characters") << "2019020" << "";
    // A text that is already day-first is ten characters long and gives the empty text, so the
    // conversion must not be applied twice.
    QTest::newRow("DD/MM/YYYY") << "01/02/2019" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_dates::date_jjmmaaaa()
{
    QFETCH(QString, aaaammjj);
    QFETCH(QString, attendu);
    QCOMPARE(::date_jjmmaaaa(aaaammjj), attendu);
}

// A line is read in one of two ways: as digits with separators when it has no letters, or around a
// month name in French or Spanish. The date found must also pass the calendar and the 2007 limit,
// or the result is empty.
void tst_dates::extrait_date_data()
{
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("1/2/2019") << "1/2/2019" << "01/02/2019";
    QTest::newRow("31/12/2019") << "31/12/2019" << "31/12/2019";
    QTest::newRow("eight bare digits") << "31122019" << "31/12/2019";
    QTest::newRow("six bare digits") << "311219" << "31/12/2019";
    QTest::newRow("blanks between digits") << "31 12 2019" << "31/12/2019";
    QTest::newRow("before 2007") << "1/2/2006" << "";
    QTest::newRow("29 February, common year") << "29/02/2019" << "";
    // The date itself is well formed; the letters around it, with no month name among them, are
    // what make the line give nothing.
    QTest::newRow("letters and no month") << "Facture du 1/2/2019" << "";
    QTest::newRow("janvier") << "12 janvier 2019" << "12/01/2019";
    // Lower case and accents are accepted at this level, whereas cherche_mois_fr finds only the
    // upper-case name.
    QTest::newRow("accented month") << QString::fromUtf8("Le 12 février 2020") << "12/02/2020";
    QTest::newRow("1er") << "1er mars 2021" << "01/03/2021";
    QTest::newRow("two-digit year") << "5 MARS 19" << "05/03/2019";
    // The last two digits make the year, so 019 is read as 19 and then 2019.
    QTest::newRow("three-digit year") << "3 AOUT 019" << "03/08/2019";
    QTest::newRow("Spanish") << "15 ENERO 2020" << "15/01/2020";
    QTest::newRow("Spanish with de") << "3 de septiembre de 2021" << "03/09/2021";
    // DEMAIN contains MAI but has no day digits in front of it. That failed match must not end the
    // search, or the Spanish month after it would be missed.
    QTest::newRow("MAI in a word, then Spanish")
        << "Demain 15 enero 2020" << "15/01/2020";
    QTest::newRow("MAI without digits") << "MAI" << "";
    // Two reasons to refuse: there is no day 45, and 1999 is before 2007.
    QTest::newRow("MAI with bad digits") << "Paris, le 45 mai 1999" << "";
    // The months are tried in their order: MARS comes before MAI.
    QTest::newRow("first month in month order") << "12 mai 2019 mars 2020" << "19/03/2020";
    // Digits within ten positions after the name belong to the year.
    QTest::newRow("digits after the year") << "5 MARS 19 TOTAL 123" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks") << "   " << "";
    QTest::newRow("signs only") << "/ - /" << "";
}

void tst_dates::extrait_date()
{
    QFETCH(QString, ligne);
    QFETCH(QString, attendu);
    QCOMPARE(::extrait_date(ligne), attendu);
}

// These rows call the month search directly. It looks for the one month asked, takes the day from
// the six characters before the name and the year from a window after it.
void tst_dates::cherche_mois_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("mois");
    QTest::addColumn<bool>("espagnol");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("janvier") << "12JANVIER2019" << 1 << false << "12/01/2019";
    QTest::newRow("other month asked") << "12JANVIER2019" << 2 << false << "";
    QTest::newRow("decembre") << "24DECEMBRE2021" << 12 << false << "24/12/2021";
    QTest::newRow("no day") << "JANVIER2019" << 1 << false << "";
    QTest::newRow("day digits among letters") << "X5XXJANVIER2019" << 1 << false << "05/01/2019";
    // Six letters stand between the 5 and the name, so the digit is in the seventh place back and
    // out of reach. With two letters between, as in the row above, it is found.
    QTest::newRow("day beyond 6 characters") << "5ABCDEFJANVIER2019" << 1 << false << "";
    // The characters before the name hold more digits than a day needs; the two closest to the
    // name win, 12 and not 19.
    QTest::newRow("two nearest day digits") << "2019X12JANVIER2020" << 1 << false << "12/01/2020";
    QTest::newRow("year after one skipped letter") << "12JANVIERX2019" << 1 << false << "12/01/2019";
    // One non-digit after the name is skipped, then ten positions are read.
    QTest::newRow("year window starts after the skip")
        << "12JANVIERXABCDEFGH2019" << 1 << false << "12/01/2020";
    QTest::newRow("one year digit") << "12JANVIER9" << 1 << false << "";
    QTest::newRow("lower case not found") << "12janvier2019" << 1 << false << "";
    // Month numbers outside 1 to 12 are answered with the empty text.
    QTest::newRow("month 0") << "12JANVIER2019" << 0 << false << "";
    QTest::newRow("month 13") << "12JANVIER2019" << 13 << false << "";
    QTest::newRow("es enero") << "15ENERO2020" << 1 << true << "15/01/2020";
    QTest::newRow("es diciembre") << "31DICIEMBRE2019" << 12 << true << "31/12/2019";
    // The two languages are kept apart: neither function finds a name that belongs only to the
    // other list.
    QTest::newRow("es on a French name") << "15JANVIER2020" << 1 << true << "";
    QTest::newRow("fr on a Spanish name") << "15ENERO2020" << 1 << false << "";
}

void tst_dates::cherche_mois()
{
    QFETCH(QString, texte);
    QFETCH(int, mois);
    QFETCH(bool, espagnol);
    QFETCH(QString, attendu);
    QCOMPARE(espagnol ? cherche_mois_es(texte, mois) : cherche_mois_fr(texte, mois), attendu);
}

// Texts no caller expects give false or the empty text, never a crash.
void tst_dates::textes_inattendus()
{
    // The entries strain different steps: very long input, digits outside ASCII, numbers too large
    // for an int, and a month name with the day, the year or both missing.
    const QList<QString> textes = {
        QString(100000, u'1'),
        QString::fromUtf8("٣١/١٢/٢٠١٩"),
        QString::fromUtf8("二〇一九年十二月三十一日"),
        "31/12/99999999999999999999",
        "99999/99999/99999",
        "JANVIER",
        "MAI" + QString(1000, u'9'),
        QString(1000, u'9') + "MAI",
    };
    // The last four calls of the loop have their results ignored on purpose; they only have to
    // return. The message is cut to 40 characters because one text has 100000.
    for (const QString& t : textes) {
        QVERIFY2(!::date_valide(t), qPrintable(t.left(40)));
        QCOMPARE(::extrait_date(t), QString());
        for (int mois = 1; mois <= 12; ++mois) {
            QCOMPARE(cherche_mois_fr(t, mois), QString());
            QCOMPARE(cherche_mois_es(t, mois), QString());
        }
        ::date_aaaammjj(t, 8);
        ::formate_date(t, 4);
        ::formate_date(t, 8);
        ::date_jjmmaaaa(t);
    }

    // Stray characters around a date make it no acceptable date text, but the
    // OCR line still yields the date once they are cleaned away.
    const QList<QString> dates_entourees = {
        QString(50000, u'/') + "31/12/2019",
        QString::fromUtf8("😀31/12/2019😀"),
        QString(QChar(0)) + "31/12/2019",
    };
    // The two functions are meant to disagree here: the strict check refuses the text while the
    // line reader still finds the date.
    for (const QString& t : dates_entourees) {
        QVERIFY(!::date_valide(t));
        QCOMPARE(::extrait_date(t), QString("31/12/2019"));
    }
}

void tst_dates::textes_de_l_horloge()
{
    // The clock moves during the test, so it is read before and after the helpers, and a result
    // may match either reading.
    const QDateTime avant = QDateTime::currentDateTime();
    const QString jour = date_du_jour();
    const QString annee = annee_du_jour();
    const QString mois = mois_du_jour();
    const QString hhmm = heure_hhmm();
    const QString hhmmss = heure_hhmmss();
    const QDateTime apres = QDateTime::currentDateTime();

    static const QRegularExpression huit_chiffres(QStringLiteral("^[0-9]{8}$"));
    QVERIFY(huit_chiffres.match(jour).hasMatch());
    // If midnight passes between the readings, the day may be that of avant or of apres, and both
    // are right. The year, month and minute checks allow the same.
    QVERIFY(jour == avant.toString("yyyyMMdd") || jour == apres.toString("yyyyMMdd"));
    QVERIFY(annee == avant.toString("yyyy") || annee == apres.toString("yyyy"));
    QVERIFY(mois == avant.toString("MM") || mois == apres.toString("MM"));
    QCOMPARE(hhmm.size(), 4);
    QCOMPARE(hhmmss.size(), 6);

    // The times lie between the two readings, to the second.
    const QTime t = QTime::fromString(hhmmss, "HHmmss");
    QVERIFY(t.isValid());
    // The helper's text has no milliseconds, so the lower limit must drop them too. With avant at
    // 10:20:30.700 the helper gives 102030, which would otherwise seem 700 ms too early.
    const QTime a = avant.time().addMSecs(-avant.time().msec());
    if (a <= apres.time())  // not across midnight
        QVERIFY2(t >= a && t <= apres.time(), qPrintable(hhmmss));
    const QTime m = QTime::fromString(hhmm, "HHmm");
    QVERIFY(m.isValid());
    QVERIFY(hhmm == avant.toString("HHmm") || hhmm == apres.toString("HHmm"));
}

// A date column reads back as a QDate on a server dossier and as its ISO text
// on a file dossier; older file dossiers may still hold a day-first text. All
// give the same DD/MM/YYYY, and what is no date gives an empty text.
void tst_dates::date_colonne_jma_data()
{
    // A QVariant column lets one table carry a QDate, a QDateTime, texts and empty values, each
    // with its own stored type.
    QTest::addColumn<QVariant>("valeur");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("QDate") << QVariant(QDate(2017, 6, 1)) << "01/06/2017";
    QTest::newRow("QDateTime") << QVariant(QDateTime(QDate(2017, 12, 31), QTime(23, 59))) << "31/12/2017";
    QTest::newRow("texte ISO") << QVariant(QStringLiteral("2017-06-01")) << "01/06/2017";
    QTest::newRow("texte ISO avec heure") << QVariant(QStringLiteral("2017-06-01 10:20:30")) << "01/06/2017";
    QTest::newRow("texte jour d'abord") << QVariant(QStringLiteral("01/06/2017")) << "01/06/2017";
    // This value has the type QDate but holds nothing, while the next row has no type at all; both
    // must give the empty text.
    QTest::newRow("nul") << QVariant(QMetaType(QMetaType::QDate)) << "";
    QTest::newRow("invalide") << QVariant() << "";
    QTest::newRow("vide") << QVariant(QString()) << "";
    // The text has the ISO shape but names no real day, so the shape alone is not enough.
    QTest::newRow("30 février") << QVariant(QStringLiteral("2017-02-30")) << "";
    QTest::newRow("texte quelconque") << QVariant(QStringLiteral("demain")) << "";
}

void tst_dates::date_colonne_jma()
{
    QFETCH(QVariant, valeur);
    QFETCH(QString, attendu);
    QCOMPARE(::date_colonne_jma(valeur), attendu);
    // The two functions must agree: date_colonne gives a valid date exactly when the text is not
    // empty.
    QCOMPARE(::date_colonne(valeur).isValid(), !attendu.isEmpty());
}

// Creates a QCoreApplication only, so these tests need no display. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_dates)
#include "tst_dates.moc"
