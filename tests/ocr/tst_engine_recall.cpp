// Word recall of libNSOCR on invoice pages, against the bare `tesseract`
// command on the same page image: the engine, on the program's road, loses no
// word the command reads, and on a page whose labels and figures are printed
// in light grey or colour it reads them where the command loses them.

#include "tst_engine_pages.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace pages;

namespace {

// Words drawn on the current page, repeats included: the truth both readers are scored against.
// The page builders clear it and text() fills it, so it must be read after one builder has run and
// before the next starts.
QStringList g_drawn;

// Draws t with its baseline at y and records its words. With right set, x is the right edge, and
// the width is measured in the painter's current font, so setFont must come first. Recording
// splits at blanks, as the readers' output is split, so "3 425,10" counts as two words, "3" and
// "425,10".
void text(QPainter& p, double x, double y, const QString& t, bool right = false) {
    if (right) x -= QFontMetricsF(p.font()).horizontalAdvance(t);
    p.drawText(QPointF(x, y), t);
    g_drawn += t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Sizes are set in pixels for a 300 dpi page, so they don't depend on the resolution stored in the
// image: 10 points give 41.67, rounded to 42 pixels, and 6.5 points give 27.
QFont font(const char* family, double points, bool bold = false) {
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(qRound(points * 300.0 / 72.0));
    f.setBold(bold);
    return f;
}

// A statement of invoices: a shaded heading band with grey print on it,
// fields in boxes close to their text, some printed in grey, a logo, then
// many rows in small serif type shaded every other line, amounts with
// thousands separated by a blank, and a footer in very small type.
QImage dense_page() {
    g_drawn.clear();
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(150, 200, 2180, 160, QColor(200, 200, 200));
    p.setPen(Qt::black);
    p.setFont(font("Nimbus Sans", 18, true));
    text(p, 200, 310, QStringLiteral("RELEVÉ 57486"));
    p.setFont(font("Nimbus Sans", 10));
    p.setPen(QColor(110, 110, 110));
    text(p, 1500, 300, QStringLiteral("Boulangerie Martin"));
    const char* streets[] = {"3 place de la République", "118 boulevard Voltaire", "26 quai Saint-Vincent"};
    double y = 500;
    for (int b = 0; b < 6; ++b) {
        p.setPen(QPen(Qt::black, 3));
        // The box runs from 52 pixels above the baseline to 20 below it, and its left edge is 15
        // pixels from the start of the text.
        p.drawRect(190, static_cast<int>(y) - 52, 900, 72);
        p.drawRect(1290, static_cast<int>(y) - 52, 900, 72);
        // The pen also sets the text colour, so it has to be changed after the black box outlines
        // are drawn.
        p.setPen(b % 2 ? QColor(90, 90, 90) : QColor(0, 0, 0));
        text(p, 205, y, QString::fromUtf8(streets[b % 3]));
        // b = 0 gives "Réf. 21118 du 10/01/2017" and b = 5 gives "Réf. 51873 du 25/06/2017". The
        // month has its zero written in the pattern, which holds while b stays below 9.
        text(p, 1305, y, QStringLiteral("Réf. %1 du %2/0%3/2017").arg(21118 + b * 6151).arg(10 + b * 3).arg(1 + b));
        y += 120;
    }
    QRadialGradient logo(2150, 1300, 110);
    logo.setColorAt(0, QColor(30, 30, 30));
    logo.setColorAt(1, QColor(225, 225, 225));
    p.setPen(Qt::NoPen);
    p.setBrush(logo);
    p.drawEllipse(QPointF(2150, 1300), 110, 110);
    p.setBrush(Qt::NoBrush);
    p.fillRect(150, 1440, 2180, 80, QColor(215, 215, 215));
    p.setPen(Qt::black);
    p.setFont(font("Nimbus Roman", 10, true));
    text(p, 200, 1495, QStringLiteral("Facture"));
    text(p, 700, 1495, QStringLiteral("Client"));
    text(p, 2280, 1495, QStringLiteral("Montant"), true);
    p.setFont(font("Nimbus Roman", 9));
    const char* clients[] = {"Boulangerie Martin", "Transports Lefèvre & Fils", "Garage du Centre SAS",
                             "Cabinet Dupré Conseil", "Menuiserie Perrin", "Électricité Générale Rhône"};
    const char* items[] = {"Fourniture de papier A4", "Main d'oeuvre atelier", "Déplacement technicien",
                           "Cartouches d'encre noire", "Maintenance annuelle", "Frais de port", "Remise commerciale"};
    y = 1600;
    for (int r = 0; r < 30; ++r) {
        // The band is painted before the row's text, which would otherwise be covered. It spans y
        // - 36 to y + 14, within the row pitch of 52.
        if (r % 2) p.fillRect(QRectF(150, y - 36, 2180, 50), QColor(235, 235, 235));
        p.setPen(Qt::black);
        // Spreads the amounts without randomness, so that each run draws the same page: r = 0
        // gives 137 cents, printed "1,37", and r = 29 gives 229788, printed "2 297,88".
        const int cents = 100 + (r * 7919 + 37) % 290000;
        QString euros = QString::number(cents / 100);
        // Works from the right end, so an inserted blank doesn't shift the positions still to
        // come. "2297" has i = 1 and becomes "2 297"; three digits or fewer give i <= 0 and stay
        // whole.
        for (int i = euros.size() - 3; i > 0; i -= 3) euros.insert(i, QLatin1Char(' '));
        text(p, 200, y, QStringLiteral("F%1").arg(20400 + r * 37));
        // Day and month are padded to two digits, and the day stops at 28 so that it exists in any
        // month: r = 29 gives "02/06/2017".
        text(p, 420, y, QStringLiteral("%1/%2/2017").arg(1 + r % 28, 2, 10, QLatin1Char('0')).arg(1 + r % 12, 2, 10, QLatin1Char('0')));
        text(p, 700, y, QString::fromUtf8(clients[r % 6]));
        text(p, 1500, y, QString::fromUtf8(items[r % 7]));
        text(p, 2280, y, euros + QStringLiteral(",%1").arg(cents % 100, 2, 10, QLatin1Char('0')), true);
        y += 52;
    }
    p.setFont(font("DejaVu Sans", 6.5));
    text(p, 200, 3260, QStringLiteral("SARL au capital de 15 000 euros. RCS Lyon B 412 345 678. TVA intracommunautaire FR 12 412345678."));
    text(p, 200, 3300, QStringLiteral("Pénalités de retard : trois fois le taux d'intérêt légal. Indemnité forfaitaire de 40 euros."));
    p.end();
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    // 11811 dots per metre is 300 dpi, the resolution font() sizes for. It is stored in the saved
    // image, so both readers get it with the page.
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

// A modern layout: labels in light grey, light blue and orange beside black
// values, quantities and unit prices in pale grey, light rules, the total to
// pay in orange.
QImage light_page() {
    g_drawn.clear();
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor light(0xB0, 0xB0, 0xB0), pale(0xC8, 0xC8, 0xC8), blue(0x7F, 0xB2, 0xE5), orange(0xF5, 0xA6, 0x23);
    p.setFont(font("DejaVu Sans", 18, true));
    p.setPen(blue);
    text(p, 200, 320, QStringLiteral("Menuiserie Perrin"));
    p.setFont(font("DejaVu Sans", 9));
    p.setPen(light);
    text(p, 200, 400, QStringLiteral("7 impasse des Tilleuls 44000 Nantes"));
    p.setFont(font("DejaVu Sans", 10));
    const char* labels[] = {"Facture", "Date", "Échéance", "Client"};
    const char* values[] = {"F2023-4172", "14/06/2023", "14/07/2023", "Garage du Centre SAS"};
    double y = 560;
    for (int i = 0; i < 4; ++i) {
        // Labels alternate between the two greys, while the values beside them stay black.
        p.setPen(i % 2 ? pale : light);
        text(p, 1400, y, QString::fromUtf8(labels[i]));
        p.setPen(Qt::black);
        text(p, 1750, y, QString::fromUtf8(values[i]));
        y += 62;
    }
    p.setFont(font("DejaVu Sans", 9, true));
    p.setPen(light);
    text(p, 230, 1010, QStringLiteral("Description"));
    text(p, 1500, 1010, QStringLiteral("Quantité"));
    text(p, 1750, 1010, QStringLiteral("Prix unitaire"));
    text(p, 2250, 1010, QStringLiteral("Total"), true);
    p.fillRect(200, 1040, 2080, 2, QColor(0xD8, 0xD8, 0xD8));
    p.setFont(font("DejaVu Sans", 10));
    const char* items[] = {"Fourniture de papier A4", "Main d'oeuvre atelier", "Déplacement technicien",
                           "Cartouches d'encre noire", "Maintenance annuelle", "Frais de port"};
    y = 1110;
    for (int r = 0; r < 6; ++r) {
        p.setPen(Qt::black);
        text(p, 230, y, QString::fromUtf8(items[r]));
        p.setPen(pale);
        text(p, 1500, y, QString::number(2 + r * 3));
        p.setPen(light);
        // With r at most 5 the decimals run from 10 to 75, so they need no padding: "12,10" first,
        // "97,75" last. Quantities, prices and totals don't have to agree, as the test compares
        // words and not sums.
        text(p, 1750, y, QStringLiteral("%1,%2").arg(12 + r * 17).arg(10 + r * 13));
        p.setPen(Qt::black);
        text(p, 2250, y, QStringLiteral("%1,%2").arg(240 + r * 131).arg(15 + r * 11), true);
        p.fillRect(200, static_cast<int>(y) + 25, 2080, 1, QColor(0xD8, 0xD8, 0xD8));
        y += 75;
    }
    y += 80;
    const char* totals[] = {"Sous-total HT", "TVA 20 %", "Total TTC"};
    const char* amounts[] = {"3 425,10", "685,02", "4 110,12"};
    for (int i = 0; i < 3; ++i) {
        p.setPen(i == 1 ? pale : light);
        text(p, 1500, y, QString::fromUtf8(totals[i]));
        // Qt::black is wrapped in QColor so that both branches of the conditional have the same
        // type.
        p.setPen(i == 2 ? orange : QColor(Qt::black));
        text(p, 2250, y, QString::fromUtf8(amounts[i]), true);
        y += 75;
    }
    p.setFont(font("DejaVu Sans", 8));
    p.setPen(light);
    text(p, 200, 3250, QStringLiteral("SAS au capital de 20 000 euros. RCS Nantes 512 345 678. TVA FR 45 512345678."));
    p.end();
    // Turning the page grey leaves the blue and orange print as light greys, so the readers must
    // find it by brightness alone.
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

// Turns a word list into a tally, so that a word printed several times must be read as many times.
// A word seen for the first time starts from zero.
QHash<QString, int> counts(const QStringList& words) {
    QHash<QString, int> c;
    for (const QString& w : words) ++c[w];
    return c;
}

}  // namespace

// One comparison, run for two pages: Qt Test calls the slot ending in _data first and then the
// test slot once for each row it adds.
class tst_engine_recall : public QObject {
    Q_OBJECT

private slots:
    void noWordLostThatTheCommandReads_data();
    void noWordLostThatTheCommandReads();
};

// The flag picks the page to draw and also which closing checks apply to it.
void tst_engine_recall::noWordLostThatTheCommandReads_data() {
    QTest::addColumn<bool>("light");
    QTest::newRow("dense statement") << false;
    QTest::newRow("light labels and figures") << true;
}

// Draws a page, has the command and the engine read the same saved file, then compares both
// tallies with the drawn words. Matching is exact, so a wrong accent or a stuck comma counts as a
// word not read.
void tst_engine_recall::noWordLostThatTheCommandReads() {
    QFETCH(bool, light);
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    // Without the command there is nothing to compare with, so the test is skipped and not failed.
    if (exe.isEmpty()) QSKIP("the tesseract command is not installed (package tesseract-ocr)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("page.png"));
    QVERIFY((light ? light_page() : dense_page()).save(file));
    // Taken after the line above, whose page builder has just refilled g_drawn.
    const QHash<QString, int> drawn = counts(g_drawn);

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Holds the command's OpenMP work to one thread.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    cli.setProcessEnvironment(env);
    // The text goes to standard output, read as French, with page segmentation mode 3, the fully
    // automatic layout analysis. If the French data is not installed, the exit code check below
    // fails.
    cli.start(exe, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("fra"), QStringLiteral("--psm"),
                    QStringLiteral("3")});
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitCode(), 0);
    const QHash<QString, int> by_cli = counts(QString::fromUtf8(cli.readAllStandardOutput())
                                                  .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));

    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, file), 0);
    // The program's road: picture blocks made text blocks.
    QCOMPARE(s.recognise([&](int blk) {
                 if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
             }),
             0);
    // Flattens the engine's lines to plain words, since position and reading order play no part in
    // the score.
    QStringList ours;
    for (const ReadLine& l : s.lines())
        for (const ReadWord& w : l.words) ours << w.text;
    const QHash<QString, int> by_engine = counts(ours);

    // lost holds words the command read and the engine did not; missed holds drawn words the
    // engine did not read, whatever the command did.
    QStringList lost, missed;
    int read_by_cli = 0, read_by_engine = 0;
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
        // Capped at the number drawn, so extra or invented readings earn nothing; a word absent
        // from a tally counts as 0. For a word drawn 3 times, read twice by the command and once
        // by the engine, c = 2 and e = 1: it goes into lost once and into missed twice.
        const int c = std::min(it.value(), by_cli.value(it.key()));
        const int e = std::min(it.value(), by_engine.value(it.key()));
        read_by_cli += c;
        read_by_engine += e;
        for (int k = e; k < c; ++k) lost << it.key();
        for (int k = e; k < it.value(); ++k) missed << it.key();
    }
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("lost: ") + lost.join(QStringLiteral(" | "))));
    const qsizetype words = g_drawn.size();
    if (!light) {
        // Keeps the check on lost words meaningful: a command that read nothing would leave that
        // list empty whatever the engine did.
        QVERIFY2(read_by_cli > words / 2, "the command reads the page");
    } else {
        // The command loses much of the light print; the engine reads nearly all.
        QVERIFY2(read_by_cli < read_by_engine, qPrintable(QStringLiteral("command %1, engine %2 of %3 words")
                                                               .arg(read_by_cli).arg(read_by_engine).arg(words)));
        // Integer arithmetic rounds the 95 % threshold down. The words still missing are listed in
        // the failure message.
        QVERIFY2(read_by_engine >= words * 95 / 100,
                 qPrintable(QStringLiteral("%1 of %2 words; missed: %3").arg(read_by_engine).arg(words).arg(missed.join(QStringLiteral(" | ")))));
    }
}

// Supplies main() with the application object that fonts and text drawing need. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_engine_recall)
#include "tst_engine_recall.moc"
