// A photographed receipt wrapped in a PDF at a low resolution, as the
// program hands it to the engines: the PDF rendered into a 300-DPI TIFF
// (the photograph enlarged smoothly, or by repeating its pixels where the
// renderer enlarges it more than four times), and the PDF itself. Both
// engines read it at the resolution it holds; every word is read where the
// 300-DPI page shows it, and a clean 300-DPI page takes no part of it.

#include "tst_engine_pages.h"
#include "tst_engine_tocr_job.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using namespace pages;

namespace {

// The receipt's lines (invented), drawn in page units of the 300-DPI page.
const QStringList RECEIPT = {
    QStringLiteral("BOULANGERIE DES TILLEULS"), QStringLiteral("14 place du Marché"),
    QStringLiteral("69002 LYON"),                QStringLiteral("SIRET 732 829 320 00074"),
    QStringLiteral("TICKET 004217"),             QStringLiteral("Date 12/02/2024 09:41"),
    QStringLiteral("2 Baguette 2,40"),           QStringLiteral("1 Croissant 1,10"),
    QStringLiteral("3 Chouquette 1,80"),         QStringLiteral("TVA 5,5% 0,28"),
    QStringLiteral("Total TTC 5,30"),            QStringLiteral("Merci de votre visite"),
};

// Words whose place on the page is checked: top, middle and bottom.
const QStringList PLACED = {QStringLiteral("BOULANGERIE"), QStringLiteral("SIRET"), QStringLiteral("Croissant"),
                            QStringLiteral("Total"), QStringLiteral("visite")};

// The lines of an invoice in small print (invented), at their sizes in
// points: the conditions and the legal lines under the totals that a scan at
// 96 ppi leaves 6 to 8 of its pixels high.
struct PrintedLine {
    QString text;
    double points;
    bool bold;
};
const QVector<PrintedLine> SMALL_PRINT = {
    {QStringLiteral("Atelier Vernier SARL 8 impasse des Cordiers 44100 Nantes"), 7.5, false},
    {QStringLiteral("SIRET 418 552 903 00027 TVA FR52418552903"), 7, false},
    {QStringLiteral("Date 03/06/2024 Echéance 03/07/2024"), 8, false},
    {QStringLiteral("Réfection de trois volets battants 642,50"), 8, false},
    {QStringLiteral("Fourniture de quincaillerie inox 87,30"), 8, false},
    {QStringLiteral("Total HT 729,80 TVA 145,96 Total TTC 875,76"), 8, true},
    {QStringLiteral("Pénalités de retard au taux de trois fois"), 6.5, false},
    {QStringLiteral("le taux légal et indemnité forfaitaire de 40"), 6.5, false},
    {QStringLiteral("euros pour frais de recouvrement exigibles"), 6.5, false},
    {QStringLiteral("Escompte pour paiement anticipé néant"), 6.5, false},
};

// An order form's lines (invented): its body in 9 points, then its
// conditions in 5-point print, which a scan at 96 ppi leaves 4 or 5 of its
// pixels high and whose letters the sharpening of the enlarged page breaks
// or runs together.
const QVector<PrintedLine> FINE_PRINT = {
    {QStringLiteral("Menuiserie Castagnet 27 rue des Tanneurs 31000 Toulouse"), 9, true},
    {QStringLiteral("Bon de commande 2024-0318 du 14/03/2024"), 9, false},
    {QStringLiteral("Pose de deux fenêtres en chêne massif 1 840,00"), 9, false},
    {QStringLiteral("Total HT 1 840,00 TVA 368,00 Total TTC 2 208,00"), 9, true},
    {QStringLiteral("Les marchandises voyagent aux risques du destinataire même franco."), 5, false},
    {QStringLiteral("Toute réclamation doit parvenir par écrit dans les huit jours suivant"), 5, false},
    {QStringLiteral("la livraison. Le vendeur conserve la propriété des biens jusqu'au"), 5, false},
    {QStringLiteral("paiement complet du prix, intérêts et accessoires compris. En cas de"), 5, false},
    {QStringLiteral("litige, seul le tribunal de commerce de Toulouse est compétent."), 5, false},
    {QStringLiteral("Conditions générales consultables sur demande auprès du service client."), 5, false},
};
const QStringList FINE_PLACED = {QStringLiteral("Tanneurs"), QStringLiteral("chêne"), QStringLiteral("destinataire"),
                                 QStringLiteral("accessoires"), QStringLiteral("tribunal")};

// Words whose place on the page is checked, in each size of print.
const QStringList SMALL_PLACED = {QStringLiteral("Cordiers"), QStringLiteral("418"),
                                  QStringLiteral("quincaillerie"), QStringLiteral("875,76"),
                                  QStringLiteral("recouvrement")};

// The small-print invoice scanned at `ppi` on A4 paper (8-bit grey, the
// scanner's own smoothing: the page drawn at that resolution, antialiased).
// `layout` receives its words in pixels of the 300-DPI page.
QImage small_print_scan(int ppi, Layout& layout, const QVector<PrintedLine>& lines = SMALL_PRINT) {
    const double scale = ppi / 300.0;
    QImage img(qRound(A4_W * scale), qRound(A4_H * scale), QImage::Format_RGB32);
    img.fill(QColor(246, 246, 244));
    {
        QPainter p(&img);
        p.setPen(QColor(24, 24, 24));
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        double baseline = 300;
        for (const PrintedLine& line : lines) {
            draw_line(p, scale, layout, 220, baseline, line.text, line.points, line.bold);
            baseline += line.points * 300.0 / 72.0 * 1.9;
        }
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(qRound(ppi / 0.0254));
    grey.setDotsPerMeterY(qRound(ppi / 0.0254));
    return grey;
}

// A telephone's picture of a receipt of `w` x `h` pixels, to be declared at
// `ppi`: a receipt lit unevenly on a wooden table, blurred by the lens and
// stored as a JPEG of quality 60. `layout` receives its words in pixels of
// the page the PDF makes at 300 DPI.
QImage photographed_receipt(int w, int h, int ppi, Layout& layout) {
    const double scale = ppi / 300.0;   // picture pixels per page pixel
    QImage photo(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(4217);
    {
        QPainter p(&photo);
        // The table: grain running across the picture, in browns.
        photo.fill(QColor(118, 92, 70));
        for (int i = 0; i < 260; ++i) {
            const int y = rng.bounded(h), t = rng.bounded(1, 5);
            const int shade = rng.bounded(-28, 28);
            p.fillRect(0, y, w, t, QColor(118 + shade, 92 + shade, 70 + shade));
        }
        // The receipt, a little darker away from the light.
        const QRectF paper(w * 0.16, h * 0.05, w * 0.68, h * 0.9);
        QLinearGradient light(paper.topLeft(), paper.bottomRight());
        light.setColorAt(0.0, QColor(236, 234, 228));
        light.setColorAt(1.0, QColor(196, 193, 186));
        p.fillRect(paper, light);
        p.setPen(QColor(72, 70, 76));
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double left = paper.left() / scale + 90;
        double baseline = paper.top() / scale + 260;
        for (const QString& line : RECEIPT) {
            draw_line(p, scale, layout, left, baseline, line, 18, line == RECEIPT.first());
            baseline += (paper.height() / scale - 420) / (RECEIPT.size() - 1);
        }
    }
    // The lens' blur, then the telephone's JPEG.
    photo = photo.scaled(w / 2, h / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 50);
    QImage stored;
    stored.loadFromData(jpeg, "JPEG");
    return stored;
}

// The PDF's page rendered as the program renders it into its TIFF: 300 DPI,
// smoothed, 8-bit grey.
QImage rendered_page(const QString& pdf) {
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(pdf));
    if (!doc) return {};
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    if (!page) return {};
    return page->renderToImage(300.0, 300.0).convertToFormat(QImage::Format_Grayscale8);
}

// Empty when the words `placed` are read where the page shows them (within
// `tolerance` pixels on each edge) and every character lies on the page of
// w x h pixels, else the first fault.
QString misplaced(const Layout& layout, const QStringList& placed, const QVector<ReadLine>& lines, int w, int h,
                  int tolerance) {
    for (const ReadLine& l : lines)
        for (const ReadWord& word : l.words)
            for (const ReadChar& c : word.chars)
                if (!QRect(0, 0, w, h).contains(c.box))
                    return QStringLiteral("'%1' off the page at %2,%3").arg(c.text).arg(c.box.x()).arg(c.box.y());
    for (const QString& text : placed) {
        const auto drawn = std::find_if(layout.words.begin(), layout.words.end(),
                                        [&](const DrawnWord& d) { return d.text == text; });
        if (drawn == layout.words.end()) return text + QStringLiteral(" not drawn");
        const ReadWord* read = read_word(lines, *drawn);
        if (!read) return text + QStringLiteral(" not read where drawn");
        const QRect b = word_box(*read), d = drawn->box().toAlignedRect();
        if (std::abs(b.left() - d.left()) > tolerance || std::abs(b.top() - d.top()) > tolerance ||
            std::abs(b.right() - d.right()) > tolerance || std::abs(b.bottom() - d.bottom()) > tolerance)
        {
            QString chars;
            for (const ReadChar& c : read->chars)
                chars += QStringLiteral(" %1@%2,%3").arg(c.text).arg(c.box.x()).arg(c.box.right());
            return QStringLiteral("%1: drawn %2,%3 %4x%5, read %6,%7 %8x%9;%10")
                .arg(text).arg(d.x()).arg(d.y()).arg(d.width()).arg(d.height())
                .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height()).arg(chars);
        }
    }
    return {};
}

}  // namespace

class tst_engine_enlarged : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void receiptRead_data();
    void receiptRead();
    void smallPrintRead_data();
    void smallPrintRead();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void tst_engine_enlarged::initTestCase() { QVERIFY(dir_.isValid()); }

void tst_engine_enlarged::receiptRead_data() {
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("tiff");
    // 96 ppi: the renderer enlarges the picture 3.1 times, smoothly; 72 ppi
    // on a smaller picture: 4.2 times, by repeating its pixels.
    QTest::newRow("96 ppi, rendered into a 300-DPI TIFF") << 96 << 900 << 1700 << true;
    QTest::newRow("72 ppi, rendered into a 300-DPI TIFF") << 72 << 600 << 1150 << true;
    QTest::newRow("96 ppi, the PDF itself") << 96 << 900 << 1700 << false;
    QTest::newRow("72 ppi, the PDF itself") << 72 << 600 << 1150 << false;
}

// Both engines read the receipt's words, each where the 300-DPI page of the
// PDF shows it (within two of the picture's own pixels).
void tst_engine_enlarged::receiptRead() {
    QFETCH(int, ppi);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, tiff);
    Layout layout;
    const QImage photo = photographed_receipt(width, height, ppi, layout);
    QVERIFY(!photo.isNull());
    const QString pdf = path(QStringLiteral("receipt%1.pdf").arg(ppi));
    QVERIFY(write_image_pdf(pdf, photo, QSizeF(width * 25.4 / ppi, height * 25.4 / ppi)));
    QString file = pdf;
    int page_w = qRound(width * 300.0 / ppi), page_h = qRound(height * 300.0 / ppi);
    double page_scale = 1.0;   // page pixels per pixel of the 300-DPI page
    if (tiff) {
        const QImage page = rendered_page(pdf);
        QVERIFY(!page.isNull());
        QVERIFY(std::abs(page.width() - page_w) <= 2 && std::abs(page.height() - page_h) <= 2);
        file = path(QStringLiteral("receipt%1.tif").arg(ppi));
        QVERIFY(write_tiff(file, {page}));
        page_w = page.width();
        page_h = page.height();
    }
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, file), 0);
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    if (!tiff && (w != page_w || h != page_h)) {
        // A picture at 100 ppi or less on a page larger than A3 is read at
        // its own pixel size.
        QVERIFY2(std::abs(w - width) <= 2 && std::abs(h - height) <= 2, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
        page_scale = ppi / 300.0;
    } else {
        QVERIFY2(std::abs(w - page_w) <= 2 && std::abs(h - page_h) <= 2, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
    }
    QCOMPARE(s.recognise([&](int blk) {
                 if (s.lib.Blk_GetType(blk) == BT_PICTURE) s.lib.Blk_SetType(blk, BT_TEXT);
             }),
             0);
    Layout placed = layout;
    for (DrawnWord& d : placed.words)
        for (QRectF& g : d.glyphs) g = QRectF(g.x() * page_scale, g.y() * page_scale, g.width() * page_scale, g.height() * page_scale);
    const int tolerance = qRound(2 * 300.0 / ppi * page_scale) + TOL;
    const QVector<ReadLine> lines = s.lines();
    const double r = word_recall(layout, lines);
    QVERIFY2(r >= 0.9, qPrintable(QStringLiteral("NSOCR %1").arg(r)));
    QString fault = misplaced(placed, PLACED, lines, w, h, tolerance);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("NSOCR ") + fault));

    TOCR4 tocr(tocr_path());
    QVERIFY(tocr.IsDllLoaded());
    QString job_fault;
    const QVector<ReadLine> tocr_read = tocr_lines(tocr, file, 1, &job_fault);
    QVERIFY2(job_fault.isEmpty(), qPrintable(job_fault));
    const double tr = word_recall(layout, tocr_read);
    QVERIFY2(tr >= 0.9, qPrintable(QStringLiteral("TOCR %1").arg(tr)));
    fault = misplaced(placed, PLACED, tocr_read, w, h, tolerance);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("TOCR ") + fault));
}

void tst_engine_enlarged::smallPrintRead_data() {
    QTest::addColumn<int>("ppi");
    QTest::addColumn<bool>("fine");      // fine print under a body of larger print
    QTest::addColumn<double>("least");   // the least word recall of each engine
    QTest::newRow("small print, 96 ppi") << 96 << false << 0.9;
    QTest::newRow("small print, 120 ppi") << 120 << false << 0.9;
    QTest::newRow("small print, 150 ppi") << 150 << false << 0.9;
    // Read once on the sharpened page, about one word in five of the fine
    // print is lost: its unsure words are read again from the page as it
    // was before its sharpening.
    QTest::newRow("fine print, 96 ppi") << 96 << true << 0.87;
    QTest::newRow("fine print, 120 ppi") << 120 << true << 0.95;
}

// An A4 scan at a low resolution wrapped in a PDF at that resolution: both
// engines read its small print, each word where the page of 300 DPI they
// deliver shows it (within two of the scan's own pixels).
void tst_engine_enlarged::smallPrintRead() {
    QFETCH(int, ppi);
    QFETCH(bool, fine);
    QFETCH(double, least);
    Layout layout;
    const QImage scan = small_print_scan(ppi, layout, fine ? FINE_PRINT : SMALL_PRINT);
    const QStringList& placed = fine ? FINE_PLACED : SMALL_PLACED;
    const QString pdf = path(QStringLiteral("%1%2.pdf").arg(fine ? QStringLiteral("fine") : QStringLiteral("small")).arg(ppi));
    QVERIFY(write_image_pdf(pdf, scan, QSizeF(210, 297)));
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, pdf), 0);
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QVERIFY2(std::abs(w - A4_W) <= 2 && std::abs(h - A4_H) <= 2, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
    QCOMPARE(s.recognise(), 0);
    const int tolerance = qRound(2 * 300.0 / ppi) + TOL;
    const QVector<ReadLine> lines = s.lines();
    const double r = word_recall(layout, lines);
    QVERIFY2(r >= least, qPrintable(QStringLiteral("NSOCR %1").arg(r)));
    QString fault = misplaced(layout, placed, lines, w, h, tolerance);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("NSOCR ") + fault));

    TOCR4 tocr(tocr_path());
    QVERIFY(tocr.IsDllLoaded());
    QString job_fault;
    const QVector<ReadLine> tocr_read = tocr_lines(tocr, pdf, 1, &job_fault);
    QVERIFY2(job_fault.isEmpty(), qPrintable(job_fault));
    const double tr = word_recall(layout, tocr_read);
    QVERIFY2(tr >= least, qPrintable(QStringLiteral("TOCR %1").arg(tr)));
    fault = misplaced(layout, placed, tocr_read, w, h, tolerance);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("TOCR ") + fault));
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    tst_engine_enlarged t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_engine_enlarged.moc"
