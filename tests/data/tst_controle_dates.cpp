// Date checks against the work period of an open file dossier, and the
// completion of OCR-read dates from a batch's latest document date or the end
// of the period.
#include "Udatamodule1.h"
#include "UOKmessage.h"
#include "Utools.h"
#include "dataset.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs controle_date and maxdate of TDataModule1 on a dossier opened in a temporary directory.
// Each test call, and so each data row, builds its own Dossier, which sets the period to the
// current calendar year and inserts pages for three batches; a test may then change the period or
// add a page before it calls the method. Expected dates are built from the current year, so the
// rows keep their meaning whatever the year of the run. Messages are read from the global
// liste_erreurs, which init() resets the state around and the fixture empties once it is ready.
const QString annee = QDate::currentDate().toString(QStringLiteral("yyyy"));
const QString annee_passee = QString::number(QDate::currentDate().year() - 1);
const int annee_n = QDate::currentDate().year();

// Batches of the fixture: their pages' latest document date.
constexpr int batch_fevrier = 7;    // 10/02 of this year (and an earlier page)
constexpr int batch_ancien = 8;     // 10/02 of last year, outside the period
constexpr int batch_sans_date = 9;  // pages without a date
constexpr int batch_absent = 10;    // no page at all

// Gives 28/02 or 29/02 of this year depending on leap years, which is what a day 29 to 31 read for
// February must be reduced to.
QString fin_fevrier()
{
    return QString::number(QDate(annee_n, 2, 1).daysInMonth()) + QStringLiteral("/02/") + annee;
}

struct Dossier {
    // Declared before dm, so the directory is destroyed after the data module that works inside
    // it.
    QTemporaryDir tmp;
    std::unique_ptr<TDataModule1> dm;

    Dossier()
    {
        // The scripts of both kinds (the catalogue's are in "sql/"), without
        // the default chart.
        const QString prog = tmp.path() + QStringLiteral("/programme");
        for (const QString& d : {QStringLiteral("sql"), QStringLiteral("SQL_sqlite")}) {
            QDir().mkpath(prog + QLatin1Char('/') + d);
            // TALVANE_SOURCE_DIR has to be a string literal, since it is joined to "/" at compile
            // time.
            QDirIterator it(QStringLiteral(TALVANE_SOURCE_DIR "/") + d, QDir::Files);
            while (it.hasNext()) {
                it.next();
                if (!it.fileName().endsWith(QStringLiteral(".csv")))
                    QFile::copy(it.filePath(), prog + QLatin1Char('/') + d + QLatin1Char('/') + it.fileName());
            }
        }
        // Both paths are set before the data module is built and lie in the temporary directory,
        // so they differ for each fixture.
        nom_log_histo = tmp.path() + QStringLiteral("/histo");
        nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
        dm = std::make_unique<TDataModule1>(prog);
        QDir().mkpath(tmp.path() + QStringLiteral("/dossiers"));
        QVERIFY(dm->dossier_base_connect(QStringLiteral("Dupont"), tmp.path() + QStringLiteral("/dossiers"), 0, {}, {}));
        periode(QDate(annee_n, 1, 1), QDate(annee_n, 12, 31));
        page(batch_fevrier, 1, QDate(annee_n, 1, 20));
        page(batch_fevrier, 2, QDate(annee_n, 2, 10));
        // A page without a date beside dated ones: the latest date of this batch must still be
        // 10/02.
        page(batch_fevrier, 3, QDate());
        page(batch_ancien, 1, QDate(annee_n - 1, 2, 10));
        page(batch_sans_date, 1, QDate());
        // Drops whatever the set-up has logged, so that a test sees only the messages of its own
        // calls.
        liste_erreurs.clear();
    }
    ~Dossier()
    {
        // The dossier is disconnected while the module still exists, then the module is freed; the
        // directory goes last, after this body.
        dm->dossier_base_disconnect();
        dm.reset();
    }
    // Rewrites the period in the open company record. An invalid QDate is stored as null, which is
    // how tests remove one bound or both.
    void periode(const QDate& debut, const QDate& fin)
    {
        Table& s = *dm->UniTable_societe;
        QVERIFY(s.edit());
        s.fieldByName(QStringLiteral("PER_DEBUT")).set(debut.isValid() ? QVariant(debut) : QVariant());
        s.fieldByName(QStringLiteral("PER_FIN")).set(fin.isValid() ? QVariant(fin) : QVariant());
        QVERIFY2(s.post(), qPrintable(s.lastError()));
    }
    // Inserts straight through the dossier's named connection, which must already be open because
    // the false argument stops QSqlDatabase from opening it. An invalid date becomes null.
    void page(int batch, int numero, const QDate& date)
    {
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
        q.prepare(QStringLiteral("insert into Batch_numerisation_page (ID_BATCH, Page_BATCH, Date_document) values (?, ?, ?)"));
        q.addBindValue(batch);
        q.addBindValue(numero);
        q.addBindValue(date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
};

} // namespace

class TstControleDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The flag is set after the
    // reset so that the reset cannot undo it.
    void init()
    {
        reinit_globales();
        mode_tache_de_fond = true;
    }

    void controle_date_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("dans");
        QTest::addColumn<QString>("message");
        const QString hors = QStringLiteral("Date hors période\r(01/01/") + annee + QStringLiteral(" 31/12/") + annee
                             + QStringLiteral(")");
        QTest::newRow("vide") << "" << false << "Date obligatoire";
        QTest::newRow("six caractères") << "150326" << false << "Date obligatoire";
        // Blanks do not count towards the length: "15/03/" is six characters once trimmed, so it
        // gets the same answer as "150326", while the seven of "abcdefg" below lead to the period
        // message.
        QTest::newRow("blancs autour") << "   15/03/   " << false << "Date obligatoire";
        QTest::newRow("dans la période") << "15/03/" + annee << true << "";
        QTest::newRow("premier jour") << "01/01/" + annee << true << "";
        QTest::newRow("dernier jour") << " 31/12/" + annee + " " << true << "";
        QTest::newRow("huit chiffres") << "1503" + annee << true << "";
        QTest::newRow("année passée") << "31/12/" + annee_passee << false << hors;
        QTest::newRow("sans forme de date") << "abcdefg" << false << hors;
    }
    void controle_date()
    {
        QFETCH(QString, date);
        QFETCH(bool, dans);
        QFETCH(QString, message);
        Dossier d;
        QCOMPARE(d.dm->controle_date(date, QStringLiteral("Date"), true), dans);
        QCOMPARE(liste_erreurs, message.isEmpty() ? QString() : message + QStringLiteral("\r\n"));
        // Silent, the same answer without a word.
        liste_erreurs.clear();
        QCOMPARE(d.dm->controle_date(date, QStringLiteral("Date"), false), dans);
        QVERIFY(liste_erreurs.isEmpty());
    }

    // With both bounds null the message still has its brackets, with only the separating space
    // between them, and a date of this year is refused like the rest.
    void controle_date_without_period_refuses_every_date()
    {
        Dossier d;
        d.periode(QDate(), QDate());
        QVERIFY(!d.dm->controle_date(QStringLiteral("15/03/") + annee, QStringLiteral("Date de début"), true));
        QCOMPARE(liste_erreurs, QStringLiteral("Date de début hors période\r( )\r\n"));
        QVERIFY(!d.dm->controle_date(QStringLiteral("abcdefg"), QString(), false));
    }

    // Batch 0 stands for no batch, so the end of the period, 31/12, is the reference that supplies
    // missing parts. With batch_fevrier the reference is 10/02.
    void maxdate_data()
    {
        QTest::addColumn<int>("batch");
        QTest::addColumn<QString>("lu");
        QTest::addColumn<QString>("date");
        QTest::newRow("date de la période") << 0 << "15/03/" + annee << "15/03/" + annee;
        QTest::newRow("autre année, hors période") << 0 << "15/03/" + annee_passee << "15/03/" + annee_passee;
        QTest::newRow("huit chiffres") << 0 << "1503" + annee << "15/03/" + annee;
        // The year comes from the reference and the day is cut to the length of the month: 31/02
        // gives the last day of February.
        QTest::newRow("jour et mois, batch") << batch_fevrier << "31/02" << fin_fevrier();
        QTest::newRow("jour et mois, sans batch") << 0 << "31/04" << "30/04/" + annee;
        QTest::newRow("jour seul, batch") << batch_fevrier << "15" << "15/02/" + annee;
        QTest::newRow("jour seul, fin de période") << 0 << "15" << "15/12/" + annee;
        QTest::newRow("jour 31, batch de février") << batch_fevrier << "31" << fin_fevrier();
        // The years 1900 and 1930 count as not read. The month read is dropped as well, and the
        // expected day is one more than the day read, in the month of the reference: 15 gives
        // 16/12, 20 gives 21/02 with the batch, and 31 goes round to 01/12.
        QTest::newRow("année non lue") << 0 << "15/03/1900" << "16/12/" + annee;
        QTest::newRow("année non lue, dernier jour") << 0 << "31/03/1900" << "01/12/" + annee;
        QTest::newRow("année non lue, batch") << batch_fevrier << "20/01/1930" << "21/02/" + annee;
        // With no usable day the reference itself is the answer: 31/12 here, and 10/02 for the
        // three digits of the next row.
        QTest::newRow("sans chiffres") << 0 << "le quinze" << "31/12/" + annee;
        QTest::newRow("trois chiffres") << batch_fevrier << "153" << "10/02/" + annee;
        // A batch date outside the period is not used as reference. This row and the two after it
        // fall back to the end of the period, so day 15 gives 15/12.
        QTest::newRow("batch hors période") << batch_ancien << "15" << "15/12/" + annee;
        QTest::newRow("batch sans date") << batch_sans_date << "15" << "15/12/" + annee;
        QTest::newRow("batch inconnu") << batch_absent << "15" << "15/12/" + annee;
        // A whole date that is no calendar day is brought back into its
        // month, or refused when no day can make it valid.
        QTest::newRow("31 avril entier") << 0 << "31/04/" + annee << "30/04/" + annee;
        QTest::newRow("31 février entier") << 0 << "31/02/" + annee << fin_fevrier();
        QTest::newRow("jour 32") << 0 << "32/01/" + annee << "";
        QTest::newRow("mois 13") << 0 << "15/13/" + annee << "";
        QTest::newRow("jour et mois 13") << 0 << "15/13" << "";
        QTest::newRow("année avant 2007") << 0 << "15/03/2006" << "";
    }
    // A refused date shows only as an empty result; maxdate must log no message in either case.
    void maxdate()
    {
        QFETCH(int, batch);
        QFETCH(QString, lu);
        QFETCH(QString, date);
        Dossier d;
        QCOMPARE(d.dm->maxdate(batch, lu), date);
        QVERIFY(liste_erreurs.isEmpty());
    }

    void maxdate_keeps_day_and_month_of_this_year_outside_the_period()
    {
        Dossier d;
        // A financial year from July to June: a date of this year after the
        // period keeps its day and month and takes the reference year.
        d.periode(QDate(annee_n - 1, 7, 1), QDate(annee_n, 6, 30));
        // The reference is 30/06 of this year, so replacing the year changes nothing here.
        QCOMPARE(d.dm->maxdate(0, QStringLiteral("15/09/") + annee), QStringLiteral("15/09/") + annee);
        // This date is inside the shifted period and becomes the reference for batch 11. Its year
        // is last year, so 31/09 of this year turns into 30/09 of last year: the year is replaced
        // and the day is cut to 30.
        d.page(11, 1, QDate(annee_n - 1, 10, 15));
        QCOMPARE(d.dm->maxdate(11, QStringLiteral("31/09/") + annee), QStringLiteral("30/09/") + annee_passee);
        // A date of another year stays whole.
        QCOMPARE(d.dm->maxdate(batch_ancien, QStringLiteral("15/09/") + QString::number(annee_n + 1)),
                 QStringLiteral("15/09/") + QString::number(annee_n + 1));
    }

    // Only the end is missing. A lone day then gives nothing, even for a batch that has a February
    // date, whereas a whole date of another year needs no reference and comes back unchanged.
    void maxdate_without_period_end_gives_nothing()
    {
        Dossier d;
        d.periode(QDate(annee_n, 1, 1), QDate());
        QCOMPARE(d.dm->maxdate(0, QStringLiteral("15")), QString());
        QCOMPARE(d.dm->maxdate(batch_fevrier, QStringLiteral("15")), QString());
        QCOMPARE(d.dm->maxdate(0, QStringLiteral("15/03/") + annee_passee), QStringLiteral("15/03/") + annee_passee);
    }
};

// The class is declared in this .cpp, so the .moc file has to be included below for its
// meta-object code to be built.
QTEST_MAIN(TstControleDates)
#include "tst_controle_dates.moc"
