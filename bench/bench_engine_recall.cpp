// Word recall of libNSOCR (the program's road: load, preparation, zoning,
// pictures made text, recognition) and of the bare `tesseract` command
// (`tesseract page.png out -l fra --psm 3`) on invoice pages of varied layouts
// drawn at 300 DPI, against the words drawn. Prints each page's recalls, the
// words the command read that the engine lost, and the totals.
//
// bench_engine_recall [pages per layout, default 2] [folder to keep the pages in]
// bench_engine_recall page.png     (the words the engine reads on one page)

#include "nsocr_binding.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Page {
    QString name;
    QImage image;
    QStringList words;   // every word drawn
};

class Drawer {
public:
    Drawer(QImage& img, Page& page) : p_(&img), page_(page) {
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        p_.setPen(Qt::black);
    }
    QPainter& painter() { return p_; }
    void font(const QString& family, double points, bool bold = false) {
        QFont f(family);
        f.setPixelSize(qRound(points * 300.0 / 72.0));
        f.setBold(bold);
        p_.setFont(f);
    }
    // Draws `text` with its baseline at y; x is the left edge, or the right edge when `right`.
    void text(double x, double y, const QString& text, bool right = false) {
        const double w = QFontMetricsF(p_.font()).horizontalAdvance(text);
        p_.drawText(QPointF(right ? x - w : x, y), text);
        page_.words += text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    double line_height() const { return QFontMetricsF(p_.font()).height(); }

private:
    QPainter p_;
    Page& page_;
};

QRandomGenerator rng;

QString pick(const QStringList& list) { return list[rng.bounded(list.size())]; }

QString amount(int max_cents) {
    const int cents = rng.bounded(100, max_cents);
    QString euros = QString::number(cents / 100);
    for (int i = euros.size() - 3; i > 0; i -= 3) euros.insert(i, QLatin1Char(' '));
    return euros + QLatin1Char(',') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString date() {
    return QStringLiteral("%1/%2/20%3")
        .arg(rng.bounded(1, 29), 2, 10, QLatin1Char('0'))
        .arg(rng.bounded(1, 13), 2, 10, QLatin1Char('0'))
        .arg(rng.bounded(15, 25));
}

const QStringList COMPANIES = {"Société Exemple SARL", "Boulangerie Martin", "Transports Lefèvre & Fils",
                               "Garage du Centre SAS", "Imprimerie Moderne", "Électricité Générale Rhône",
                               "Cabinet Dupré Conseil", "Menuiserie Perrin"};
const QStringList STREETS = {"12 rue des Lilas", "45 avenue Jean Jaurès", "3 place de la République",
                             "118 boulevard Voltaire", "7 impasse des Tilleuls", "26 quai Saint-Vincent"};
const QStringList TOWNS = {"75011 Paris", "69002 Lyon", "13008 Marseille", "31000 Toulouse", "44000 Nantes",
                           "67000 Strasbourg"};
const QStringList ITEMS = {"Prestation de conseil", "Fourniture de papier A4", "Main d'oeuvre atelier",
                           "Déplacement technicien", "Cartouches d'encre noire", "Location véhicule utilitaire",
                           "Maintenance annuelle", "Câble électrique 2,5 mm²", "Vis inox 6 x 40",
                           "Remise commerciale", "Frais de port", "Abonnement logiciel"};

// Heading, two address columns, a ruled table, totals at the right.
void classic(Drawer& d, int rows) {
    QPainter& p = d.painter();
    d.font(QStringLiteral("DejaVu Sans"), 20, true);
    d.text(200, 330, QStringLiteral("FACTURE N° F%1-%2").arg(rng.bounded(2018, 2025)).arg(rng.bounded(1000, 9999)));
    d.font(QStringLiteral("DejaVu Sans"), 10);
    double y = 480;
    for (const QString& l : {pick(COMPANIES), pick(STREETS), pick(TOWNS),
                             QStringLiteral("SIRET %1 %2 %3 %4")
                                 .arg(rng.bounded(100, 999)).arg(rng.bounded(100, 999)).arg(rng.bounded(100, 999))
                                 .arg(rng.bounded(10000, 99999))}) {
        d.text(200, y, l);
        y += 60;
    }
    y = 480;
    for (const QString& l : {QStringLiteral("Date de facture : ") + date(), QStringLiteral("Échéance : ") + date(),
                             QStringLiteral("Client : ") + pick(COMPANIES)}) {
        d.text(1400, y, l);
        y += 60;
    }
    const int top = 900;
    p.fillRect(200, top, 2080, 4, Qt::black);
    d.font(QStringLiteral("DejaVu Sans"), 10, true);
    d.text(230, top + 60, QStringLiteral("Désignation"));
    d.text(1500, top + 60, QStringLiteral("Qté"));
    d.text(1700, top + 60, QStringLiteral("P.U. HT"));
    d.text(2250, top + 60, QStringLiteral("Montant HT"), true);
    p.fillRect(200, top + 90, 2080, 3, Qt::black);
    d.font(QStringLiteral("DejaVu Sans"), 10);
    y = top + 160;
    for (int r = 0; r < rows; ++r) {
        d.text(230, y, pick(ITEMS));
        d.text(1500, y, QString::number(rng.bounded(1, 40)));
        d.text(1700, y, amount(50000));
        d.text(2250, y, amount(500000), true);
        y += 70;
    }
    p.fillRect(200, static_cast<int>(y) - 30, 2080, 3, Qt::black);
    for (int x : {200, 1470, 1680, 2000, 2277}) p.fillRect(x, top, 3, static_cast<int>(y) - 30 - top, Qt::black);
    y += 80;
    for (const char* label : {"Total HT", "TVA 20%", "Total TTC"}) {
        d.text(1500, y, QString::fromUtf8(label));
        d.text(2250, y, amount(900000), true);
        y += 70;
    }
    d.font(QStringLiteral("DejaVu Sans"), 8);
    d.text(200, 3300, QStringLiteral("Pénalités de retard : trois fois le taux d'intérêt légal. Indemnité forfaitaire de 40 euros."));
}

// A dense page in a serif face: small type, many rows, no rules.
void dense(Drawer& d) {
    d.font(QStringLiteral("Nimbus Roman"), 16, true);
    d.text(200, 300, QStringLiteral("Relevé de factures ") + date());
    d.font(QStringLiteral("Nimbus Roman"), 9);
    double y = 420;
    for (int r = 0; r < 55; ++r) {
        d.text(200, y, QStringLiteral("F%1").arg(rng.bounded(10000, 99999)));
        d.text(420, y, date());
        d.text(700, y, pick(COMPANIES));
        d.text(1500, y, pick(ITEMS));
        d.text(2280, y, amount(300000), true);
        y += 52;
    }
}

// Grey text, a shaded header band, fields in boxes close to their text.
void shaded(Drawer& d) {
    QPainter& p = d.painter();
    p.fillRect(150, 200, 2180, 160, QColor(200, 200, 200));
    d.font(QStringLiteral("Nimbus Sans"), 18, true);
    d.text(200, 310, QStringLiteral("FACTURE ") + QString::number(rng.bounded(10000, 99999)));
    d.font(QStringLiteral("Nimbus Sans"), 10);
    p.setPen(QColor(110, 110, 110));
    d.text(1500, 300, pick(COMPANIES));
    p.setPen(Qt::black);
    double y = 500;
    for (int b = 0; b < 6; ++b) {
        p.setPen(QPen(Qt::black, 3));
        p.drawRect(190, static_cast<int>(y) - 52, 900, 72);
        p.drawRect(1290, static_cast<int>(y) - 52, 900, 72);
        p.setPen(b % 2 ? QColor(90, 90, 90) : QColor(0, 0, 0));
        d.text(205, y, pick(STREETS));
        d.text(1305, y, QStringLiteral("Réf. ") + QString::number(rng.bounded(1000, 99999)) + QStringLiteral(" du ") + date());
        y += 120;
    }
    p.fillRect(150, static_cast<int>(y), 2180, 80, QColor(215, 215, 215));
    p.setPen(Qt::black);
    d.font(QStringLiteral("Nimbus Sans"), 10, true);
    d.text(200, y + 55, QStringLiteral("Article"));
    d.text(2250, y + 55, QStringLiteral("Prix"), true);
    d.font(QStringLiteral("Nimbus Sans"), 10);
    y += 150;
    for (int r = 0; r < 14; ++r) {
        if (r % 2) p.fillRect(150, static_cast<int>(y) - 45, 2180, 62, QColor(235, 235, 235));
        p.setPen(Qt::black);
        d.text(200, y, pick(ITEMS));
        d.text(2250, y, amount(200000), true);
        y += 62;
    }
}

// A logo and a picture beside the text, legal text in very small type.
void pictured(Drawer& d) {
    QPainter& p = d.painter();
    QRadialGradient g(400, 400, 200);
    g.setColorAt(0, QColor(40, 40, 40));
    g.setColorAt(1, QColor(220, 220, 220));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(400, 400), 200, 200);
    for (int y = 1300; y < 1800; y += 7)
        for (int x = 1500; x < 2250; x += 7) {
            const int r = 1 + ((x - 1500) + (y - 1300)) * 4 / 1250;
            p.fillRect(x, y, r, r, Qt::black);
        }
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    d.font(QStringLiteral("URW Gothic"), 18, true);
    d.text(700, 380, pick(COMPANIES));
    d.font(QStringLiteral("DejaVu Sans Condensed"), 10);
    d.text(700, 460, pick(STREETS) + QStringLiteral(", ") + pick(TOWNS));
    double y = 800;
    d.font(QStringLiteral("DejaVu Sans"), 11);
    d.text(200, y, QStringLiteral("Facture n° ") + QString::number(rng.bounded(100, 9999)) + QStringLiteral(" du ") + date());
    y += 120;
    for (int r = 0; r < 12; ++r) {
        d.text(200, y, pick(ITEMS));
        d.text(1300, y, amount(100000), true);
        y += 70;
    }
    d.font(QStringLiteral("DejaVu Sans"), 6.5);
    y = 3100;
    for (int r = 0; r < 4; ++r) {
        d.text(200, y, QStringLiteral("SARL au capital de %1 euros. RCS Lyon B %2. TVA intracommunautaire FR%3. Conditions générales au verso.")
                           .arg(rng.bounded(1000, 90000)).arg(rng.bounded(100000, 999999)).arg(rng.bounded(10000000, 99999999)));
        y += 40;
    }
}

QImage to_grey(const QImage& img) {
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

QVector<Page> make_pages(int per_layout) {
    QVector<Page> pages;
    for (int n = 0; n < per_layout; ++n)
        for (int layout = 0; layout < 5; ++layout) {
            rng.seed(1000 * layout + n + 1);
            Page page;
            QImage img(2480, 3508, QImage::Format_RGB32);
            img.fill(Qt::white);
            {
                Drawer d(img, page);
                switch (layout) {
                case 0: classic(d, 8 + n * 3); page.name = QStringLiteral("classic"); break;
                case 1: dense(d); page.name = QStringLiteral("dense"); break;
                case 2: shaded(d); page.name = QStringLiteral("shaded"); break;
                case 3: pictured(d); page.name = QStringLiteral("pictured"); break;
                case 4: {
                    // A scan: turned a little, dust, compressed.
                    d.painter().translate(1240, 1754);
                    d.painter().rotate(0.7);
                    d.painter().translate(-1240, -1754);
                    classic(d, 10);
                    page.name = QStringLiteral("scanned");
                    break;
                }
                }
            }
            if (layout == 4) {
                QPainter p(&img);
                for (int i = 0; i < 400; ++i) p.fillRect(rng.bounded(2480), rng.bounded(3508), rng.bounded(1, 4), rng.bounded(1, 4), Qt::black);
                p.end();
                QByteArray jpeg;
                QImage grey = to_grey(img);
                // Compressed and decoded again, as a scanner's JPEG page.
                QString tmp = QDir::temp().filePath(QStringLiteral("bench_recall_%1.jpg").arg(QCoreApplication::applicationPid()));
                grey.save(tmp, "JPEG", 70);
                img.load(tmp);
                QFile::remove(tmp);
            }
            page.name += QStringLiteral("-%1").arg(n + 1);
            page.image = to_grey(img);
            pages << page;
        }
    return pages;
}

struct Engine {
    NsocrLibrary lib;
    int cfg = 0, ocr = 0, img = 0;
    bool open() {
        if (!(lib.load(QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so")) && lib.Engine_Initialize() == 0 &&
              lib.Cfg_Create(cfg) == 0 && lib.Cfg_LoadOptions(cfg, QStringLiteral("Config.dat")) == 0))
            return false;
        const char* opts[][2] = {{"Main/GrayMode", "1"}, {"Main/FastMode", "1"}, {"ImgAlizer/AutoScale", "0"},
                                 {"ImgAlizer/ScaleFactor", "1.0"}, {"Languages/English", "0"},
                                 {"Languages/French", "1"}, {"Zoning/FindBarcodes", "0"},
                                 {"WordAlizer/CorrectMixed", "1"}, {"ImgAlizer/Blur", "0"},
                                 {"Main/EnabledChars", ""}, {"Linezer/RemoveGarbage", "1"}};
        for (auto& o : opts) lib.Cfg_SetOption(cfg, 0, QString::fromLatin1(o[0]), QString::fromLatin1(o[1]));
        return lib.Ocr_Create(cfg, ocr) == 0 && lib.Img_Create(ocr, img) == 0;
    }
    ~Engine() {
        if (img) lib.Img_Destroy(img);
        if (ocr) lib.Ocr_Destroy(ocr);
        if (cfg) lib.Cfg_Destroy(cfg);
        if (lib.isLoaded()) lib.Engine_Uninitialize();
    }
    QStringList words(const QString& file) {
        QStringList out;
        if (lib.Img_LoadFile(img, file) != 0 || lib.Img_OCR(img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD) != 0)
            return out;
        lib.Img_DeleteAllBlocks(img);
        lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD);
        for (int i = 0, n = lib.Img_GetBlockCnt(img); i < n; ++i) {
            int blk = 0;
            lib.Img_GetBlock(img, i, blk);
            if (lib.Blk_GetType(blk) == BT_PICTURE) lib.Blk_SetType(blk, BT_TEXT);
        }
        if (lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_THISTHREAD) != 0) return out;
        for (int l = 0, nl = lib.Blk_GetLineCnt(img); l < nl; ++l)
            for (int w = 0, nw = lib.Blk_GetWordCnt(img, l); w < nw; ++w) {
                QString t;
                lib.Blk_GetWordText(img, l, w, t);
                out << t;
            }
        return out;
    }
};

QStringList cli_words(const QString& exe, const QString& file) {
    QProcess p;
    p.start(exe, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("fra"), QStringLiteral("--psm"),
                  QStringLiteral("3")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QHash<QString, int> counts(const QStringList& words) {
    QHash<QString, int> c;
    for (const QString& w : words) ++c[w];
    return c;
}

int matched(const QHash<QString, int>& drawn, const QHash<QString, int>& read) {
    int m = 0;
    for (auto it = drawn.begin(); it != drawn.end(); ++it) m += std::min(it.value(), read.value(it.key()));
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]).endsWith(QLatin1String(".png"))) {
        // One page file: the words the engine reads on it.
        prepare_engine_environment();
        Engine engine;
        if (!engine.open()) return 1;
        std::printf("%s\n", qPrintable(engine.words(QString::fromLocal8Bit(argv[1])).join(QLatin1Char(' '))));
        return 0;
    }
    const int per_layout = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(folder);
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (exe.isEmpty()) {
        std::fprintf(stderr, "the tesseract command is not installed (package tesseract-ocr)\n");
        return 1;
    }
    prepare_engine_environment();   // one thread for the engine and the command alike
    Engine engine;
    if (!engine.open()) {
        std::fprintf(stderr, "libNSOCR.so cannot be opened\n");
        return 1;
    }
    int total = 0, total_ours = 0, total_cli = 0;
    for (const Page& page : make_pages(per_layout)) {
        const QString file = QDir(folder).filePath(page.name + QStringLiteral(".png"));
        page.image.save(file);
        const QHash<QString, int> drawn = counts(page.words);
        const QHash<QString, int> ours = counts(engine.words(file));
        const QHash<QString, int> cli = counts(cli_words(exe, file));
        const int n = static_cast<int>(page.words.size()), mo = matched(drawn, ours), mc = matched(drawn, cli);
        total += n;
        total_ours += mo;
        total_cli += mc;
        std::printf("%-12s %4d words  engine %6.2f %%  command %6.2f %%\n", qPrintable(page.name), n, 100.0 * mo / n,
                    100.0 * mc / n);
        QStringList lost;
        for (auto it = drawn.begin(); it != drawn.end(); ++it) {
            const int by_cli = std::min(it.value(), cli.value(it.key()));
            const int by_us = std::min(it.value(), ours.value(it.key()));
            for (int k = by_us; k < by_cli; ++k) lost << it.key();
        }
        if (!lost.isEmpty()) std::printf("    lost by the engine, read by the command: %s\n", qPrintable(lost.join(QStringLiteral(" | "))));
    }
    std::printf("all pages   %5d words  engine %6.2f %%  command %6.2f %%\n", total, 100.0 * total_ours / total,
                100.0 * total_cli / total);
    return 0;
}
