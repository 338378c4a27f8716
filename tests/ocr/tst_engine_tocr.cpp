// libTOCR.so through the TOCR4 binding: the record layouts, the job of the
// program's TOCR recognition (error mode, job slot, job, wait, result size,
// result), the result records, the processing options, and the job errors.

#include "TOCRDllDYNAMIQUE.h"
#include "bitmap_travail.h"
#include "tst_engine_pages.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstring>

using namespace pages;

namespace {

struct JobResult {
    std::int32_t status = -1;
    std::int32_t size = -1;
    TTOCRResultsHeader header{};
    QVector<TTOCRResultsItem> items;
};

// Characters of the items: word ends as blanks, line ends as new lines.
QString text_of(const QVector<TTOCRResultsItem>& items) {
    QString t;
    for (const TTOCRResultsItem& it : items)
        t += it.OCRCha == 13 ? QChar(QLatin1Char('\n')) : QChar(static_cast<char16_t>(it.OCRCha));
    return t;
}

bool on_vertical_rule(const TTOCRResultsItem& it, const Layout& layout) {
    const int cx = it.XPos + it.XDim / 2;
    for (const DrawnRule& r : layout.rules)
        if (r.vertical() && std::abs(cx - r.x1) <= 4 && it.YPos + it.YDim > r.y1 && it.YPos < r.y2) return true;
    return false;
}

// The words of the items: the characters up to each word end.
QVector<ReadWord> words_of(const QVector<TTOCRResultsItem>& items) {
    QVector<ReadWord> words;
    ReadWord word;
    for (const TTOCRResultsItem& it : items) {
        if (it.OCRCha == 32 || it.OCRCha == 13) {
            if (!word.chars.isEmpty()) words << word;
            word = ReadWord{};
            continue;
        }
        ReadChar c;
        c.text = QChar(static_cast<char16_t>(it.OCRCha));
        c.box = QRect(it.XPos, it.YPos, it.XDim, it.YDim);
        word.text += c.text;
        word.chars << c;
    }
    if (!word.chars.isEmpty()) words << word;
    return words;
}

QRect box_of(const ReadWord& w) {
    QRect r;
    for (const ReadChar& c : w.chars) r = r.united(c.box);
    return r;
}

// The read word of a drawn one: same text, overlapping place.
const ReadWord* word_at(const QVector<ReadWord>& words, const DrawnWord& drawn) {
    for (const ReadWord& w : words)
        if (w.text == drawn.text && QRectF(box_of(w)).intersects(drawn.box())) return &w;
    return nullptr;
}

}  // namespace

class tst_engine_tocr : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recordLayouts();
    void tiffSecondPage();
    void bitmapJob_data();
    void bitmapJob();
    void workBitmapInPagePixels_data();
    void workBitmapInPagePixels();
    void photographedSheet_data();
    void photographedSheet();
    void disabledCharacters();
    void linesRemovedBeforeReading();
    void verticalMention_data();
    void verticalMention();
    void smallPrintReadAgain();
    void jobErrors();
    void slotsAndStatus();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // The job as the program runs it; returns the first non-zero result.
    std::int32_t run(const QString& file, std::int32_t type, std::int32_t page, JobResult& out,
                     const std::function<void(TTOCRProcessOptions&)>& options = {});

    QTemporaryDir dir_;
    TOCR4 tocr_{tocr_path()};
    Layout layout_;
};

void tst_engine_tocr::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(tocr_.IsDllLoaded(), qPrintable(tocr_path()));
    const QImage page = invoice_image(300, &layout_);
    QVERIFY(write_tiff(path("two.tif"), {page, second_page_image()}));
    QVERIFY(page.save(path("invoice.bmp")));
    QVERIFY(page.save(path("invoice.png")));
    write_invoice_pdf(path("invoice.pdf"));
}

std::int32_t tst_engine_tocr::run(const QString& file, std::int32_t type, std::int32_t page, JobResult& out,
                                  const std::function<void(TTOCRProcessOptions&)>& options) {
    out = JobResult{};
    if (std::int32_t rc = tocr_.TOCRSetErrorMode(-1, 1)) return rc;
    std::int32_t job = -1;
    if (std::int32_t rc = tocr_.TOCRInitialise(job)) return rc;
    const QByteArray name = QFile::encodeName(file);
    TTOCRJobInfo info;
    std::memset(&info, 0, sizeof info);
    info.JobType = type;
    info.InputFile = name.constData();
    info.PageNo = page;
    // The options the program sets by default: no deskew, lines removed, the
    // page read as one block.
    info.ProcessOptions.StructId = 2;
    info.ProcessOptions.DeskewOff = -1;
    info.ProcessOptions.LineRemoveOff = 0;
    info.ProcessOptions.SectioningOn = 0;
    if (options) options(info.ProcessOptions);
    std::int32_t rc = tocr_.TOCRDoJob(job, info);
    if (rc == 0) rc = tocr_.TOCRWaitForJob(job, out.status);
    if (rc == 0) rc = tocr_.TOCRGetJobResults(job, out.size, nullptr);
    if (rc == 0 && out.size >= static_cast<std::int32_t>(sizeof(TTOCRResultsHeader))) {
        T_ByteArray raw(out.size + 1, '\0');
        std::int32_t again = -1;
        rc = tocr_.TOCRGetJobResults(job, again, raw.data());
        if (rc == 0 && again == out.size) {
            std::memcpy(&out.header, raw.constData(), sizeof out.header);
            out.items.resize(out.header.NumItems);
            std::memcpy(out.items.data(), raw.constData() + sizeof out.header,
                        std::min<size_t>(static_cast<size_t>(out.header.NumItems) * sizeof(TTOCRResultsItem),
                                         static_cast<size_t>(out.size) - sizeof out.header));
        }
    }
    const std::int32_t down = tocr_.TOCRShutdown(job);
    return rc ? rc : down;
}

// The records are packed as the library expects them.
void tst_engine_tocr::recordLayouts() {
    QCOMPARE(offsetof(TTOCRProcessOptions, DeskewOff), size_t(6));
    QCOMPARE(offsetof(TTOCRProcessOptions, Orientation), size_t(8));
    QCOMPARE(offsetof(TTOCRProcessOptions, NoiseRemoveOff), size_t(10));
    QCOMPARE(offsetof(TTOCRProcessOptions, SectioningOn), size_t(18));
    QCOMPARE(offsetof(TTOCRProcessOptions, LexOff), size_t(26));
    QCOMPARE(offsetof(TTOCRProcessOptions, DisableCharacter), size_t(28));
    QCOMPARE(offsetof(TTOCRJobInfo, InputFile), size_t(8));
    QCOMPARE(offsetof(TTOCRJobInfo, PageNo), size_t(16));
    QCOMPARE(offsetof(TTOCRJobInfo, ProcessOptions), size_t(20));
    QCOMPARE(offsetof(TTOCRResultsHeader, NumItems), size_t(12));
    QCOMPARE(offsetof(TTOCRResultsHeader, MeanConfidence), size_t(16));
    QCOMPARE(offsetof(TTOCRResultsItem, Confidence), size_t(4));
    QCOMPARE(offsetof(TTOCRResultsItem, XPos), size_t(8));
    QCOMPARE(offsetof(TTOCRResultsItem, YDim), size_t(14));
}

// Page 2 of a TIFF (page number 1): a header of 20 bytes and 16 bytes per
// item, characters in reading order, a word end after each word and a line
// end after each line.
void tst_engine_tocr::tiffSecondPage() {
    JobResult r;
    QCOMPARE(run(path("two.tif"), 0, 1, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    QCOMPARE(r.size, 20 + 16 * r.header.NumItems);
    QCOMPARE(r.header.StructId, 1);
    QCOMPARE(r.header.XPixelsPerInch, 300);
    QCOMPARE(r.header.YPixelsPerInch, 300);
    QVERIFY(r.header.NumItems > 20);
    QVERIFY2(r.header.MeanConfidence > 0.5f && r.header.MeanConfidence <= 1.0f,
             qPrintable(QString::number(r.header.MeanConfidence)));
    const QString text = text_of(r.items);
    QVERIFY2(text.contains(QStringLiteral("AVOIR N° A2024-0007 \n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Total TTC 99,00 \n")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("SIRET")));

    double sum = 0;
    int chars = 0, right = -1, top = -1;
    for (const TTOCRResultsItem& it : r.items) {
        if (it.OCRCha == 32) {
            QCOMPARE(it.XPos, static_cast<std::int16_t>(right + 1));   // just after the word
            QVERIFY(it.XDim > 0);
            QCOMPARE(it.Confidence, 1.0f);
            right = -1;
        } else if (it.OCRCha == 13) {
            QCOMPARE(it.Confidence, 1.0f);
            QVERIFY(it.YPos >= top);   // lines top to bottom
            top = it.YPos;
        } else {
            QCOMPARE(it.StructId, std::int16_t(0));
            QVERIFY(it.Confidence >= 0.0f && it.Confidence <= 1.0f);
            QVERIFY(it.XDim > 0 && it.YDim > 0);
            right = std::max(right, it.XPos + it.XDim - 1);
            sum += it.Confidence;
            ++chars;
        }
    }
    QVERIFY(chars > 0);
    QVERIFY(std::abs(sum / chars - r.header.MeanConfidence) < 1e-4);
}

void tst_engine_tocr::bitmapJob_data() {
    QTest::addColumn<int>("sectioning");
    QTest::newRow("page as one block") << 0;
    QTest::newRow("page segmented") << -1;
}

// A bitmap file (page number ignored): the invoice's lines, and nothing read
// on the table's vertical rules, which are removed before reading.
void tst_engine_tocr::bitmapJob() {
    QFETCH(int, sectioning);
    JobResult r;
    QCOMPARE(run(path("invoice.bmp"), 1, 5, r,
                 [&](TTOCRProcessOptions& o) { o.SectioningOn = static_cast<std::int16_t>(sectioning); }),
             0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    QCOMPARE(r.size, 20 + 16 * r.header.NumItems);
    const QString text = text_of(r.items);
    for (const char* line : {"FACTURE N° F2024-0153 \n", "SIRET 732 829 320 00074 \n", "Total HT 1 250,00 \n",
                             "TVA 20% 250,00 \n"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(text));
    QVERIFY(text.indexOf(QLatin1String("FACTURE")) < text.indexOf(QLatin1String("SIRET")));
    QVERIFY(text.indexOf(QLatin1String("SIRET")) < text.indexOf(QLatin1String("Total HT")));
    for (const TTOCRResultsItem& it : r.items)
        if (it.OCRCha != 32 && it.OCRCha != 13)
            QVERIFY2(!on_vertical_rule(it, layout_), qPrintable(QString(QChar(static_cast<char16_t>(it.OCRCha)))));
    // The character boxes fit their glyphs as those of the other engine do.
    for (const DrawnWord& w : layout_.words) {
        if (w.text != QLatin1String("SIRET")) continue;
        const QRect d = w.box().toAlignedRect();
        bool found = false;
        for (const TTOCRResultsItem& it : r.items)
            if (it.OCRCha == 'S' && std::abs(it.XPos - d.left()) <= 3 && std::abs(it.YPos - d.top()) <= 3) found = true;
        QVERIFY(found);
    }
}

void tst_engine_tocr::workBitmapInPagePixels_data() {
    QTest::addColumn<QString>("document");
    QTest::newRow("PDF read through Ghostscript") << "invoice.pdf";
    QTest::newRow("PNG image") << "invoice.png";
}

// A document the TOCR engine cannot read itself reaches it as the work bitmap
// the OCR windows write from the NSOCR page: the engine reads it in the page's
// own pixels, so both engines place every character at the same spot, on its
// drawn glyph.
void tst_engine_tocr::workBitmapInPagePixels() {
    QFETCH(QString, document);
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.lib.Img_LoadFile(s.img, path(document)), 0);
    QCOMPARE(s.recognise(), 0);
    QVector<ReadWord> nsocr;
    for (const ReadLine& l : s.lines()) nsocr += l.words;

    QImage drawn;
    const QString work = path("work.bmp");
    QVERIFY(ecrit_bitmap_page(s.lib, s.img, drawn, work));
    int w = 0, h = 0;
    QCOMPARE(s.lib.Img_GetSize(s.img, w, h), 0);
    QCOMPARE(drawn.size(), QSize(w, h));
    JobResult r;
    QCOMPARE(run(work, 1, 0, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    QCOMPARE(r.header.XPixelsPerInch, 300);
    const QVector<ReadWord> tocr = words_of(r.items);
    for (const ReadWord& word : tocr)
        for (const ReadChar& c : word.chars)
            QVERIFY2(QRect(0, 0, w, h).contains(c.box),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(c.text).arg(c.box.x()).arg(c.box.y())));

    QStringList compared;
    for (const DrawnWord& d : layout_.words) {
        const ReadWord* a = word_at(nsocr, d);
        const ReadWord* b = word_at(tocr, d);
        if (!a || !b || a->chars.size() != b->chars.size()) continue;
        for (int i = 0; i < a->chars.size(); ++i) {
            const QRect ra = a->chars[i].box, rb = b->chars[i].box;
            QVERIFY2(std::abs(ra.left() - rb.left()) <= 3 && std::abs(ra.top() - rb.top()) <= 3 &&
                         std::abs(ra.right() - rb.right()) <= 3 && std::abs(ra.bottom() - rb.bottom()) <= 3,
                     qPrintable(QStringLiteral("%1[%2]: NSOCR %3,%4 %5x%6, TOCR %7,%8 %9x%10")
                                    .arg(d.text)
                                    .arg(i)
                                    .arg(ra.x())
                                    .arg(ra.y())
                                    .arg(ra.width())
                                    .arg(ra.height())
                                    .arg(rb.x())
                                    .arg(rb.y())
                                    .arg(rb.width())
                                    .arg(rb.height())));
        }
        const QRect g = d.box().toAlignedRect();
        const QRect rb = box_of(*b);
        QVERIFY2(std::abs(rb.left() - g.left()) <= 4 && std::abs(rb.top() - g.top()) <= 4 &&
                     std::abs(rb.right() - g.right()) <= 4 && std::abs(rb.bottom() - g.bottom()) <= 4,
                 qPrintable(d.text));
        compared << d.text;
    }
    for (const char* word : {"FACTURE", "N°", "SIRET", "Montant", "Quantité", "Règlement"})
        QVERIFY2(compared.contains(QString::fromUtf8(word)), qPrintable(compared.join(QLatin1Char(' '))));
}

void tst_engine_tocr::photographedSheet_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("keystone");
    QTest::addColumn<bool>("askew");
    QTest::newRow("3 degrees, top 4 % narrower") << 3.0 << 0.04 << false;
    QTest::newRow("-5 degrees, top 20 % narrower") << -5.0 << 0.2 << false;
    QTest::newRow("print upright, its paper turned 7 degrees") << 7.0 << 0.0 << true;
    QTest::newRow("print upright, its paper turned -8 degrees") << -8.0 << 0.0 << true;
}

// A sheet photographed with a telephone (a JPEG of quality 70 tagged 72 DPI),
// turned and in perspective: read straightened, every word where the picture
// shows it and each row of the invoice one line. Print standing upright on
// paper turned under it keeps the reading of its upright print, as on the
// other engine.
void tst_engine_tocr::photographedSheet() {
    QFETCH(double, degrees);
    QFETCH(double, keystone);
    QFETCH(bool, askew);
    Layout layout;
    QTransform where;
    const QString jpeg = path(QStringLiteral("photo%1.jpg").arg(degrees));
    const QImage photo = write_photo(jpeg, layout, degrees, keystone, askew, where);
    QVERIFY(!photo.isNull());
    JobResult r;
    QCOMPARE(run(jpeg, 1, 0, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    const QVector<ReadLine> lines{ReadLine{words_of(r.items)}};
    const double recall = word_recall(layout, lines);
    QVERIFY2(recall >= 0.9, qPrintable(QString::number(recall)));
    const QString fault = misplaced_in_photo(layout, where, lines);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QString text = text_of(r.items);
    for (const char* row : {"Total HT 1 250,00 \n", "TVA 20% 250,00 \n", "Désignation Quantité Montant \n"})
        QVERIFY2(text.contains(QString::fromUtf8(row)), qPrintable(text));
    // The rows of the ruled table are read without its lines: what is left
    // of a line slanted by the perspective would read as strokes and dashes.
    const QStringList rows = text.split(QLatin1Char('\n'));
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const QString& r) { return r.startsWith(QStringLiteral("Prestation conseil")); });
    QVERIFY2(row != rows.end(), qPrintable(text));
    QVERIFY2(row->contains(QStringLiteral("1 250,00")), qPrintable(*row));
    for (QChar stroke : QStringLiteral("|_\\/[]—"))
        QVERIFY2(!row->contains(stroke), qPrintable(*row));
}

// A character switched off is never reported.
void tst_engine_tocr::disabledCharacters() {
    JobResult r;
    QCOMPARE(run(path("two.tif"), 0, 1, r, [](TTOCRProcessOptions& o) { o.DisableCharacter['0'] = -1; }), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    const QString text = text_of(r.items);
    QVERIFY2(text.contains(QLatin1String("AVOIR")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1Char('0')), qPrintable(text));
}

// A tight table, its cell rules a few pixels from the figures: read as one
// block, the page gives every figure once the rules are taken out (with the
// rules in place the recognizer finds no line of text in it at all).
void tst_engine_tocr::verticalMention_data() {
    QTest::addColumn<int>("degrees");
    QTest::newRow("printed upwards") << -90;
    QTest::newRow("printed downwards") << 90;
}

// A legal mention printed in small print up or down the left margin of the
// invoice, which the page read as one block leaves unread: its words are
// read, each where it was drawn, its characters stacked in reading order, in
// lines of their own beside the invoice's rows; the invoice reads whole.
void tst_engine_tocr::verticalMention() {
    QFETCH(int, degrees);
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    Layout page, mention;
    {
        QPainter p(&img);
        page = paint_invoice(p, 1.0);
        // The line drawn level in its own frame, turned about its start.
        QTransform turn;
        // Below the invoice's last row, so that the page's rows read as
        // they read without it.
        if (degrees < 0)
            turn.translate(95, 3470);
        else
            turn.translate(60, 2570);
        turn.rotate(degrees);
        p.setTransform(turn);
        draw_line(p, 1.0, mention, 0, 0,
                  QStringLiteral("SARL Exemple au capital de 15 000 euros RCS Lyon 512 345 678"),
                  6.5);
        for (DrawnWord& w : mention.words)
            for (QRectF& g : w.glyphs) g = turn.mapRect(g);
    }
    QRectF drawn;
    for (const DrawnWord& w : mention.words) drawn = drawn.isNull() ? w.box() : drawn.united(w.box());
    QVERIFY2(drawn.top() > 2540 && drawn.bottom() < A4_H - 20, qPrintable(QString::number(drawn.top())));
    const QString file = path(QStringLiteral("mention%1.tif").arg(degrees));
    QVERIFY(write_tiff(file, {img.convertToFormat(QImage::Format_Grayscale8)}));
    JobResult r;
    QCOMPARE(run(file, 0, 0, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    const QVector<ReadWord> words = words_of(r.items);
    // The invoice's words read as on the same page without the mention, but
    // for a word or two: its ink, read in the one block, moves the
    // recognizer's choices elsewhere a little.
    JobResult alone;
    QCOMPARE(run(path("invoice.png"), 1, 0, alone), 0);
    const QVector<ReadWord> alone_words = words_of(alone.items);
    QStringList missed;
    for (const DrawnWord& d : page.words)
        if (word_at(alone_words, d) && !word_at(words, d)) missed << d.text;
    QVERIFY2(missed.size() <= 2, qPrintable(QStringLiteral("invoice: ") + missed.join(QLatin1String(" | "))));
    missed.clear();
    for (const DrawnWord& d : mention.words) {
        const ReadWord* w = word_at(words, d);
        if (!w) {
            missed << d.text;
            continue;
        }
        const QRect b = box_of(*w), g = d.box().toAlignedRect();
        QVERIFY2(std::abs(b.left() - g.left()) <= TOL + 1 && std::abs(b.right() - g.right()) <= TOL + 1 &&
                     std::abs(b.top() - g.top()) <= TOL + 1 && std::abs(b.bottom() - g.bottom()) <= TOL + 1,
                 qPrintable(QStringLiteral("%1: drawn %2,%3-%4,%5 read %6,%7-%8,%9")
                                .arg(d.text)
                                .arg(g.left()).arg(g.top()).arg(g.right()).arg(g.bottom())
                                .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())));
        for (int i = 1; i < w->chars.size(); ++i) {
            const int step = w->chars[i].box.center().y() - w->chars[i - 1].box.center().y();
            QVERIFY2(degrees < 0 ? step < 0 : step > 0, qPrintable(d.text));
        }
    }
    // A word or two of small turned print may be misread, not more.
    QVERIFY2(missed.size() <= 1, qPrintable(QStringLiteral("mention: ") + missed.join(QLatin1String(" | "))));
    // The mention's lines hold its words only: none joined to an invoice row.
    int mixed = 0;
    bool in_margin = false, elsewhere = false;
    for (const TTOCRResultsItem& it : r.items) {
        if (it.OCRCha == 13) {
            if (in_margin && elsewhere) ++mixed;
            in_margin = elsewhere = false;
            continue;
        }
        if (it.OCRCha == 32) continue;
        (it.XPos + it.XDim < 150 ? in_margin : elsewhere) = true;
    }
    QCOMPARE(mixed, 0);
}

// A paragraph of conditions in very small print under the invoice, its left
// part lightened to 72 % grey as a printer short of toner leaves it: read in
// the one block sized by the invoice's print, its lines come out as unsure
// scraps; they are read again alone, and their words read where they were
// drawn.
void tst_engine_tocr::smallPrintReadAgain() {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    Layout page, small;
    {
        QPainter p(&img);
        page = paint_invoice(p, 1.0);
        const char* rows[] = {
            "Toute somme non payée à son échéance porte intérêt au taux légal majoré de trois points",
            "une indemnité forfaitaire de 40 euros pour frais de recouvrement est due de plein droit",
            "aucun escompte pour paiement anticipé les marchandises restent notre propriété jusqu'au",
            "paiement intégral du prix toute réclamation doit nous parvenir sous huit jours ouvrés",
        };
        int baseline = 2700;
        for (const char* row : rows) {
            draw_line(p, 1.0, small, 200, baseline, QString::fromUtf8(row), 5.5);
            baseline += 24;
        }
        // The left half of the paragraph lightened: ink at 72 % of black's
        // darkness kept where it was.
        for (int y = 2660; y < baseline; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < 1200; ++x) {
                const int v = qGray(line[x]);
                const int light = 255 - (255 - v) * 28 / 100;
                line[x] = qRgb(light, light, light);
            }
        }
    }
    const QString file = path(QStringLiteral("small.tif"));
    QVERIFY(write_tiff(file, {img.convertToFormat(QImage::Format_Grayscale8)}));
    JobResult r;
    QCOMPARE(run(file, 0, 0, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    const QVector<ReadWord> words = words_of(r.items);
    // A word counts where its box's middle lies within the drawn word's box.
    QStringList missed;
    for (const DrawnWord& d : small.words) {
        const QRect g = d.box().toAlignedRect().adjusted(-TOL, -TOL, TOL, TOL);
        bool found = false;
        for (const ReadWord& w : words)
            if (w.text == d.text && g.contains(box_of(w).center())) found = true;
        if (!found) missed << d.text;
    }
    // Two words in three at least (read in the one block only, about one in two).
    const int n = static_cast<int>(small.words.size());
    QVERIFY2(missed.size() * 3 <= n, qPrintable(QStringLiteral("%1 of %2: ").arg(missed.size()).arg(n) +
                                                missed.join(QLatin1String(" | "))));
}

void tst_engine_tocr::linesRemovedBeforeReading() {
    QImage img(A4_W, A4_H, QImage::Format_RGB32);
    img.fill(Qt::white);
    Layout l;
    const char* cells[] = {"12,50", "7,00", "19,50", "30,00", "4,25", "34,25", "11,00", "1,10", "12,10"};
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        for (int x : {400, 700, 1000, 1300}) draw_rule(p, 1.0, l, x, 600, x, 1200, 4);
        for (int y : {600, 800, 1000, 1200}) draw_rule(p, 1.0, l, 400, y, 1300, y, 4);
        for (int i = 0; i < 9; ++i)
            draw_line(p, 1.0, l, 412 + (i % 3) * 300, 720 + (i / 3) * 200, QString::fromLatin1(cells[i]), 11);
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    QVERIFY(grey.save(path("tight.bmp")));
    JobResult r;
    QCOMPARE(run(path("tight.bmp"), 1, 0, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_DONE);
    QCOMPARE(text_of(r.items), QStringLiteral("12,50 7,00 19,50 \n30,00 4,25 34,25 \n11,00 1,10 12,10 \n"));
    for (const TTOCRResultsItem& it : r.items)
        if (it.OCRCha != 32 && it.OCRCha != 13) QVERIFY(!on_vertical_rule(it, l));
}

void tst_engine_tocr::jobErrors() {
    // A missing file: the job starts, then fails; no result.
    JobResult r;
    QCOMPARE(run(path("nowhere.tif"), 0, 0, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_ERROR);
    QCOMPARE(r.size, -1);
    // A page the file does not have.
    QCOMPARE(run(path("two.tif"), 0, 2, r), 0);
    QCOMPARE(r.status, TOCRJOBSTATUS_ERROR);
    QCOMPARE(r.size, -1);

    std::int32_t job = -1;
    QCOMPARE(tocr_.TOCRInitialise(job), 0);
    const QByteArray name = QFile::encodeName(path("two.tif"));
    TTOCRJobInfo info;
    std::memset(&info, 0, sizeof info);
    info.InputFile = name.constData();
    info.JobType = 2;   // neither TIFF nor bitmap
    QVERIFY(tocr_.TOCRDoJob(job, info) != 0);
    std::int32_t status = -1, size = 0;
    QVERIFY(tocr_.TOCRWaitForJob(job, status) != 0);   // no job started
    QVERIFY(tocr_.TOCRGetJobStatus(job, status) != 0);
    QCOMPARE(tocr_.TOCRGetJobResults(job, size, nullptr), 0);
    QCOMPARE(size, -1);
    QVERIFY(tocr_.TOCRGetJobResultsEx(job, 1, size, nullptr) != 0);
    char msg[256] = {};
    QCOMPARE(tocr_.TOCRGetJobStatusMsg(job, msg), 0);
    QVERIFY(std::strlen(msg) > 0 && std::strlen(msg) < 256);
    QCOMPARE(tocr_.TOCRShutdown(job), 0);
    QVERIFY(tocr_.TOCRShutdown(job) != 0);               // already free
    QVERIFY(tocr_.TOCRDoJob(job, info) != 0);            // not initialised
    QVERIFY(tocr_.TOCRDoJob(99, info) != 0);
    QVERIFY(tocr_.TOCRSetErrorMode(-1, 7) != 0);
    void* bitmap = nullptr;
    QVERIFY(tocr_.TOCRRotateMonoBitmap(bitmap, 10, 10, 1) != 0);   // no Windows bitmaps here
}

void tst_engine_tocr::slotsAndStatus() {
    std::int32_t pages = 0;
    QCOMPARE(tocr_.TOCRGetNumPages(-1, QFile::encodeName(path("two.tif")).constData(), 0, pages), 0);
    QCOMPARE(pages, 2);
    QCOMPARE(tocr_.TOCRGetNumPages(-1, QFile::encodeName(path("invoice.bmp")).constData(), 1, pages), 0);
    QCOMPARE(pages, 1);
    QVERIFY(tocr_.TOCRGetNumPages(-1, QFile::encodeName(path("nowhere.tif")).constData(), 0, pages) != 0);

    QCOMPARE(tocr_.TOCRSetErrorMode(-1, 1), 0);
    std::int32_t mode = -1;
    QCOMPARE(tocr_.TOCRGetErrorMode(-1, mode), 0);
    QCOMPARE(mode, 1);

    // Slots are handed out until none is free; shutting down -1 frees them all.
    QVector<std::int32_t> jobs;
    std::int32_t job = -1;
    while (jobs.size() < 64 && tocr_.TOCRInitialise(job) == 0) jobs << job;
    QVERIFY(jobs.size() >= 2 && jobs.size() < 64);
    std::int32_t info[64] = {};
    QCOMPARE(tocr_.TOCRGetJobDBInfo(info), 0);
    for (std::int32_t j : jobs) QCOMPARE(info[j], 1);
    QCOMPARE(tocr_.TOCRGetErrorMode(jobs[0], mode), 0);
    QCOMPARE(mode, 1);

    // Two jobs at once; each is waited for on its own, then together.
    const QByteArray name = QFile::encodeName(path("two.tif"));
    TTOCRJobInfo a;
    std::memset(&a, 0, sizeof a);
    a.InputFile = name.constData();
    a.PageNo = 1;
    QCOMPARE(tocr_.TOCRDoJob(jobs[0], a), 0);
    QCOMPARE(tocr_.TOCRDoJob(jobs[1], a), 0);
    std::int32_t any = -1, which = -1;
    QCOMPARE(tocr_.TOCRWaitForAnyJob(any, which), 0);
    QVERIFY(which == jobs[0] || which == jobs[1]);
    QCOMPARE(any, TOCRJOBSTATUS_DONE);
    std::int32_t status = -1, orientation = -1;
    float progress = -1;
    QCOMPARE(tocr_.TOCRWaitForJob(jobs[1], status), 0);
    QCOMPARE(status, TOCRJOBSTATUS_DONE);
    QCOMPARE(tocr_.TOCRGetJobStatusEx(jobs[0], status, progress, orientation), 0);
    QVERIFY(status == TOCRJOBSTATUS_DONE || status == TOCRJOBSTATUS_BUSY);
    QVERIFY(progress >= 0.0f && progress <= 1.0f);
    QCOMPARE(orientation, 0);
    QCOMPARE(tocr_.TOCRShutdown(-1), 0);
    QCOMPARE(tocr_.TOCRGetJobDBInfo(info), 0);
    for (std::int32_t j : jobs) QCOMPARE(info[j], 0);
}

QTEST_MAIN(tst_engine_tocr)
#include "tst_engine_tocr.moc"
