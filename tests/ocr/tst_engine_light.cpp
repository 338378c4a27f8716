// Both engines on an invoice of a modern layout whose labels and some figures
// are printed in light grey, light blue and orange: every word is read, each
// character box on its drawn glyph, from a grey or a colour image, a TIFF, a
// bitmap, and from the PDF of the page read directly (Ghostscript) as from the
// TIFF the program renders of it. And a page whose print is made 72 % grey in
// wide bands beside bands left black, as a copier or a printer short of toner
// leaves it: the words of the light bands are read where they stand.

#include "tst_engine_pages.h"
#include "tst_engine_tocr_job.h"

#include <poppler-qt6.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

using namespace pages;

namespace {

const QColor BLACK(0, 0, 0), LIGHT_GREY(0xB0, 0xB0, 0xB0), PALE_GREY(0xC8, 0xC8, 0xC8),
    LIGHT_BLUE(0x7F, 0xB2, 0xE5), ORANGE(0xF5, 0xA6, 0x23);

struct Piece {
    int x, baseline;
    const char* text;
    double points;
    bool bold;
    QColor colour;
};

// Labels light, values black; light figures; a line wholly in light grey; and
// black print on a shaded band, which must stay as readable as it is.
const Piece PIECES[] = {
    {200, 330, "FACTURE N° F2024-0153", 20, true, BLACK},
    {200, 480, "Client", 11, false, LIGHT_GREY},
    {600, 480, "Société Exemple SARL", 11, false, BLACK},
    {200, 560, "Adresse", 11, false, PALE_GREY},
    {600, 560, "12 rue des Lilas 75011 Paris", 11, false, BLACK},
    {200, 640, "SIRET", 11, false, LIGHT_BLUE},
    {600, 640, "732 829 320 00074", 11, false, BLACK},
    {1500, 800, "Date", 11, false, ORANGE},
    {1800, 800, "15/03/2024", 11, false, BLACK},
    {240, 1122, "Désignation", 10, true, LIGHT_GREY},
    {1540, 1122, "Quantité", 10, true, LIGHT_GREY},
    {1940, 1122, "Montant", 10, true, LIGHT_GREY},
    {240, 1232, "Prestation conseil", 11, false, BLACK},
    {1540, 1232, "12", 11, false, PALE_GREY},
    {1940, 1232, "1 250,00", 11, false, BLACK},
    {1500, 1550, "Total HT", 11, false, LIGHT_BLUE},
    {1900, 1550, "1 250,00", 11, false, BLACK},
    {1500, 1650, "TVA 20%", 11, false, PALE_GREY},
    {1900, 1650, "250,00", 11, false, PALE_GREY},
    {1500, 1750, "Total TTC", 11, false, LIGHT_GREY},
    {1900, 1750, "1 500,00", 12, true, ORANGE},
    {200, 2500, "Règlement à 30 jours", 11, false, LIGHT_GREY},
    {200, 2660, "Escompte pour paiement anticipé néant", 11, false, BLACK},
};

Layout paint_light_invoice(QPainter& p, double scale) {
    Layout l;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(150 * scale, 2590 * scale, 2180 * scale, 110 * scale), QColor(0xD0, 0xD0, 0xD0));
    for (const Piece& piece : PIECES) {
        p.setPen(piece.colour);
        draw_line(p, scale, l, piece.x, piece.baseline, QString::fromUtf8(piece.text), piece.points, piece.bold);
    }
    return l;
}

// The page in colour (RGB), 300 DPI.
QImage light_invoice_colour(Layout* layout) {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        *layout = paint_light_invoice(p, 1.0);
    }
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    return img;
}

QImage grey_of(const QImage& colour) {
    QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

// Every drawn word read with the same text on its own glyphs; the first
// fault found, or empty.
QString reading_fault(const Layout& layout, const QVector<ReadLine>& lines) {
    QStringList text;
    for (const ReadLine& l : lines) text << l.text();
    for (const DrawnWord& drawn : layout.words) {
        const ReadWord* read = read_word(lines, drawn);
        if (!read)
            return QStringLiteral("\"%1\" not read at %2,%3; read: %4")
                .arg(drawn.text)
                .arg(drawn.box().x())
                .arg(drawn.box().y())
                .arg(text.join(QLatin1String(" | ")));
        const QString fault = box_fault(drawn, *read);
        if (!fault.isEmpty()) return fault;
    }
    return {};
}

// A statement of account: a heading, address blocks, a ruled table of many
// rows, totals and paragraphs of small print, spread over the whole page.
Layout paint_statement(QPainter& p) {
    Layout l;
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw_line(p, 1.0, l, 200, 300, QStringLiteral("FACTURE N° F2024-0381"), 20, true);
    const char* left[] = {"Imprimerie Moderne SAS", "45 avenue Jean Jaurès", "69007 Lyon", "SIRET 732 829 320 00074"};
    const char* right[] = {"Garage du Centre", "7 impasse des Tilleuls", "44000 Nantes", "Client n° 004512"};
    for (int i = 0; i < 4; ++i) {
        draw_line(p, 1.0, l, 200, 530 + 62 * i, QString::fromUtf8(left[i]), 11);
        draw_line(p, 1.0, l, 1400, 530 + 62 * i, QString::fromUtf8(right[i]), 11);
    }
    const char* items[] = {"Fourniture de papier", "Cartouches d'encre noire", "Maintenance annuelle",
                           "Frais de port", "Location véhicule utilitaire", "Main d'oeuvre atelier",
                           "Déplacement technicien", "Abonnement logiciel", "Vis inox 6 x 40",
                           "Câble électrique souple", "Remise commerciale", "Prestation de conseil"};
    const char* dates[] = {"03/01/2024", "11/01/2024", "19/01/2024", "02/02/2024", "14/02/2024", "27/02/2024",
                           "06/03/2024", "13/03/2024", "21/03/2024", "04/04/2024", "16/04/2024", "29/04/2024"};
    const int top = 900, row = 80, rows = 12;
    const int bottom = top + row * (rows + 1);
    for (int r = 0; r <= rows + 1; ++r) draw_rule(p, 1.0, l, 200, top + r * row, 2280, top + r * row, 3);
    for (int x : {200, 600, 1840, 2280}) draw_rule(p, 1.0, l, x, top, x, bottom, 3);
    draw_line(p, 1.0, l, 230, top + 55, QStringLiteral("Date"), 10, true);
    draw_line(p, 1.0, l, 660, top + 55, QStringLiteral("Désignation"), 10, true);
    draw_line(p, 1.0, l, 1900, top + 55, QStringLiteral("Montant HT"), 10, true);
    for (int r = 0; r < rows; ++r) {
        const int y = top + (r + 1) * row + 55;
        draw_line(p, 1.0, l, 230, y, QString::fromLatin1(dates[r]), 10);
        draw_line(p, 1.0, l, 660, y, QString::fromUtf8(items[r]), 10);
        draw_line(p, 1.0, l, 1900, y, QStringLiteral("%1,%2").arg(120 + 37 * r).arg(10 + 7 * r), 10);
    }
    int y = bottom + 110;
    for (const char* t : {"Total HT 2 816,50", "TVA 20% 563,30", "Total TTC 3 379,80"}) {
        draw_line(p, 1.0, l, 1500, y, QString::fromUtf8(t), 11);
        y += 70;
    }
    const char* small[] = {"Règlement à réception de facture par virement bancaire ou par chèque.",
                           "Pénalités de retard au taux de trois fois le taux d'intérêt légal.",
                           "Indemnité forfaitaire pour frais de recouvrement de quarante euros.",
                           "Pas d'escompte pour paiement anticipé. Conditions générales au verso.",
                           "Société par actions au capital de 40 000 euros. RCS Lyon 732 829 320.",
                           "Numéro de TVA intracommunautaire FR 32 732 829 320."};
    for (int k = 0; k < 2; ++k) {
        y = k ? 3140 : 2260;
        for (const char* t : small) {
            draw_line(p, 1.0, l, 200, y, QString::fromUtf8(t), 9);
            y += 50;
        }
    }
    return l;
}

// Which way the light bands run: none (the page as drawn), across the page
// (bands of an eighth of its height) or down it (a quarter of its width).
enum class Bands { None, Across, Down };

constexpr int BAND_INK = 0xB8;   // 72 % grey

bool in_light_band(Bands bands, int x, int y) {
    if (bands == Bands::None) return false;
    const int band = bands == Bands::Across ? A4_H / 8 : A4_W / 4;
    return ((bands == Bands::Across ? y : x) / band) % 2 == 1;
}

// The statement, its print made as light as BAND_INK in every other band
// (the first band left black).
QImage banded_statement(Bands bands, Layout* layout) {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        *layout = paint_statement(p);
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (in_light_band(bands, x, y)) line[x] = static_cast<uchar>(BAND_INK + line[x] * (255 - BAND_INK) / 255);
    }
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

// The drawn words lying wholly in light bands (every word of the page when it
// has none).
QVector<DrawnWord> words_in(Bands bands, const Layout& layout) {
    QVector<DrawnWord> out;
    for (const DrawnWord& w : layout.words) {
        const QRect r = w.box().toAlignedRect().adjusted(-3, -3, 3, 3);
        if (bands == Bands::None || (in_light_band(bands, r.left(), r.top()) && in_light_band(bands, r.right(), r.bottom()) &&
                                     in_light_band(bands, r.left(), r.bottom()) && in_light_band(bands, r.right(), r.top())))
            out << w;
    }
    return out;
}

// How many of `words` are read with the same text on their own glyphs;
// `missed` lists the others.
int read_in_place(const QVector<DrawnWord>& words, const QVector<ReadLine>& lines, QStringList* missed) {
    int n = 0;
    for (const DrawnWord& drawn : words) {
        const ReadWord* read = read_word(lines, drawn);
        const QString fault = read ? box_fault(drawn, *read) : QStringLiteral("%1 not read").arg(drawn.text);
        if (fault.isEmpty())
            ++n;
        else
            *missed << fault;
    }
    return n;
}

}  // namespace

class tst_engine_light : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void nsocrReadsLightPrint_data();
    void nsocrReadsLightPrint();
    void tocrReadsLightPrint_data();
    void tocrReadsLightPrint();
    void pdfReadDirectlyAsItsTiff();
    void lightBandsReadInPlace_data();
    void lightBandsReadInPlace();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    Layout layout_;
};

void tst_engine_light::initTestCase() {
    QVERIFY(dir_.isValid());
    const QImage colour = light_invoice_colour(&layout_);
    const QImage grey = grey_of(colour);
    QVERIFY(colour.save(path("colour.png")));
    QVERIFY(colour.save(path("colour.bmp")));
    QVERIFY(grey.save(path("grey.png")));
    QVERIFY(write_tiff(path("grey.tif"), {grey}));
}

void tst_engine_light::nsocrReadsLightPrint_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("grey PNG") << "grey.png";
    QTest::newRow("colour PNG") << "colour.png";
    QTest::newRow("grey TIFF") << "grey.tif";
}

// The program's road through NSOCR: every label and figure, light or dark,
// is read where it was drawn, and so is the print of the shaded band.
void tst_engine_light::nsocrReadsLightPrint() {
    QFETCH(QString, file);
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path(file)), 0);
    QCOMPARE(s.recognise([&](int blk) {
                 if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
             }),
             0);
    const QVector<ReadLine> lines = s.lines();
    const QString fault = reading_fault(layout_, lines);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(find_line(lines, QStringLiteral("Règlement à 30 jours")));
    QVERIFY(find_line(lines, QStringLiteral("Escompte pour paiement anticipé néant")));
}

void tst_engine_light::tocrReadsLightPrint_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    QTest::newRow("grey TIFF") << "grey.tif" << 0;
    QTest::newRow("colour bitmap") << "colour.bmp" << 1;
}

// The TOCR job reads the same page as well, with its character boxes on the
// drawn glyphs.
void tst_engine_light::tocrReadsLightPrint() {
    QFETCH(QString, file);
    QFETCH(int, type);
    TOCR4 tocr(tocr_path());
    QVERIFY2(tocr.IsDllLoaded(), qPrintable(tocr_path()));
    QString job_fault;
    const QVector<ReadLine> lines = tocr_lines(tocr, path(file), type, &job_fault);
    QVERIFY2(job_fault.isEmpty(), qPrintable(job_fault));
    const QString fault = reading_fault(layout_, lines);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The page as a PDF: read through Ghostscript, it reaches the recognition
// in the same greys as the 300-DPI grey TIFF the program renders of it, and
// NSOCR reads its words as well from it, light print included, at the same
// places.
void tst_engine_light::pdfReadDirectlyAsItsTiff() {
    Layout layout;
    {
        QPdfWriter w(path("light.pdf"));
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setResolution(300);
        QPainter p(&w);
        layout = paint_light_invoice(p, 1.0);
    }
    {
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path("light.pdf")));
        QVERIFY(doc);
        doc->setRenderHint(Poppler::Document::Antialiasing, true);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
        std::unique_ptr<Poppler::Page> page(doc->page(0));
        QVERIFY(page);
        QVERIFY(write_tiff(path("light.tif"), {grey_of(page->renderToImage(300.0, 300.0))}));
    }
    const char* files[] = {"light.pdf", "light.tif"};
    QImage pages[2];
    int in_place[2] = {0, 0};
    QStringList missed[2];
    for (int k = 0; k < 2; ++k) {
        Session s;
        QVERIFY(s.open());
        QCOMPARE(s.lib.Img_LoadFile(s.img, path(files[k])), 0);
        int w = 0, h = 0;
        QVERIFY(!nsocr_error(s.lib.Img_GetSize(s.img, w, h)));
        pages[k] = QImage(w, h, QImage::Format_Grayscale8);
        QCOMPARE(s.lib.Img_DrawToDC(s.img, pages[k], 0, 0, w, h, 0), 0);
        QCOMPARE(s.recognise([&](int blk) {
                     if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
                 }),
                 0);
        const QVector<ReadLine> lines = s.lines();
        for (const DrawnWord& drawn : layout.words) {
            const ReadWord* read = read_word(lines, drawn);
            if (read && box_fault(drawn, *read).isEmpty())
                ++in_place[k];
            else
                missed[k] << drawn.text;
        }
    }
    QCOMPARE(pages[0].size(), pages[1].size());
    // The darkest grey of each drawn word is the same on either road, grey
    // and colour print alike.
    for (const DrawnWord& drawn : layout.words) {
        const QRect r = drawn.box().toAlignedRect();
        int darkest[2] = {255, 255};
        for (int k = 0; k < 2; ++k)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    darkest[k] = std::min(darkest[k], int(pages[k].constScanLine(y)[x]));
        QVERIFY2(std::abs(darkest[0] - darkest[1]) <= 3,
                 qPrintable(QStringLiteral("%1: %2 read directly, %3 from the TIFF").arg(drawn.text).arg(darkest[0]).arg(darkest[1])));
    }
    // A glyph pair the two renderers smooth differently may read otherwise;
    // the direct road reads no fewer words than the TIFF, give or take that one.
    const int words = static_cast<int>(layout.words.size());
    QVERIFY2(in_place[1] >= words - 1, qPrintable(QStringLiteral("TIFF: ") + missed[1].join(QLatin1String(" | "))));
    QVERIFY2(in_place[0] >= in_place[1] - 1,
             qPrintable(QStringLiteral("read directly: ") + missed[0].join(QLatin1String(" | "))));
}

void tst_engine_light::lightBandsReadInPlace_data() {
    QTest::addColumn<int>("bands");
    QTest::addColumn<bool>("tocr");
    QTest::addColumn<double>("recall");
    // The page as drawn reads whole, each character box on its glyph; in
    // light bands nearly every word is read so, on both engines' roads.
    QTest::newRow("NSOCR, no band") << int(Bands::None) << false << 1.0;
    QTest::newRow("NSOCR, bands across") << int(Bands::Across) << false << 0.9;
    QTest::newRow("NSOCR, bands down") << int(Bands::Down) << false << 0.9;
    QTest::newRow("TOCR, no band") << int(Bands::None) << true << 1.0;
    QTest::newRow("TOCR, bands across") << int(Bands::Across) << true << 0.9;
    QTest::newRow("TOCR, bands down") << int(Bands::Down) << true << 0.9;
}

// A page whose print is made 72 % grey in wide bands beside black print: the
// words of the light bands are read where they were drawn, as those of the
// black bands; the same page without bands reads every word in place.
void tst_engine_light::lightBandsReadInPlace() {
    QFETCH(int, bands);
    QFETCH(bool, tocr);
    QFETCH(double, recall);
    Layout layout;
    const QImage page = banded_statement(Bands(bands), &layout);
    const QString file = path(QStringLiteral("banded-%1.tif").arg(bands));
    QVERIFY(write_tiff(file, {page}));
    QVector<ReadLine> lines;
    if (tocr) {
        TOCR4 engine(tocr_path());
        QVERIFY2(engine.IsDllLoaded(), qPrintable(tocr_path()));
        QString job_fault;
        lines = tocr_lines(engine, file, 0, &job_fault);
        QVERIFY2(job_fault.isEmpty(), qPrintable(job_fault));
    } else {
        Session s;
        QVERIFY(s.open());
        QCOMPARE(s.lib.Img_LoadFile(s.img, file), 0);
        QCOMPARE(s.recognise([&](int blk) {
                     if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
                 }),
                 0);
        lines = s.lines();
    }
    const QVector<DrawnWord> words = words_in(Bands(bands), layout);
    QVERIFY2(words.size() >= 50, qPrintable(QString::number(words.size())));
    QStringList missed;
    const int read = read_in_place(words, lines, &missed);
    QVERIFY2(read >= recall * words.size(),
             qPrintable(QStringLiteral("%1 of %2 words read in place; %3").arg(read).arg(words.size()).arg(missed.join(QLatin1String(" | ")))));
}

QTEST_MAIN(tst_engine_light)
#include "tst_engine_light.moc"
