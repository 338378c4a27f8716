// One A4 invoice page at 300 DPI read through libNSOCR (the program's road:
// load, preparation, zoning, recognition, reading every character), against
// the bare `tesseract` command on the same page image; then the same page with
// its labels and figures printed in light grey and colour. With a baseline
// folder, the libNSOCR.so of FOLDER/bin_64 (an earlier build) reads both pages
// too. Prints the ratios at the end.
//
// bench_engine_page [--baseline=FOLDER] [--benchmark_repetitions=N ...]

#include "nsocr_binding.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// These are globals because a registered benchmark function receives nothing but its State. main
// fills both before any benchmark runs.
QString page_path, light_path;
QString library_path = QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so");

// `light`: labels and secondary figures in light grey, light blue and orange.
void draw_page(const QString& path, bool light = false) {
    // A4 at 300 DPI: 210 mm / 25.4 * 300 gives 2480 pixels and 297 mm gives 3508. Every coordinate
    // below is a pixel of this grid.
    QImage img(2480, 3508, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner scope destroys the painter before the image is converted and saved, so that
        // all drawing is finished by then.
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        auto font = [](int pt, bool bold) {
            QFont f(QStringLiteral("DejaVu Sans"));
            // Sizes are set in pixels so that they don't depend on the resolution Qt assumes for
            // the image. The division is an integer one: 11 pt gives 3300 / 72 = 45 pixels, 20 pt
            // gives 83.
            f.setPixelSize(pt * 300 / 72);
            f.setBold(bold);
            return f;
        };
        // Without `light` all four colours are black, so the two pages carry the same words at the
        // same places and differ in ink only.
        const QColor label = light ? QColor(0xB0, 0xB0, 0xB0) : QColor(Qt::black);
        const QColor figure = light ? QColor(0xC8, 0xC8, 0xC8) : QColor(Qt::black);
        const QColor blue = light ? QColor(0x7F, 0xB2, 0xE5) : QColor(Qt::black);
        const QColor orange = light ? QColor(0xF5, 0xA6, 0x23) : QColor(Qt::black);
        p.setFont(font(20, true));
        p.setPen(blue);
        p.drawText(200, 330, QStringLiteral("FACTURE N° F2024-0153"));
        p.setPen(Qt::black);
        p.setFont(font(11, false));
        const char* lines[] = {"Société Exemple SARL", "12 rue des Lilas 75011 Paris", "SIRET 732 829 320 00074",
                               "Date 15/03/2024"};
        int y = 480;
        for (const char* l : lines) {
            p.drawText(200, y, QString::fromUtf8(l));
            y += 80;
        }
        // Rules are 4 pixels thick and centred on their coordinate, hence the -2. They frame a box
        // from 1050 to 1350, with the column labels (baseline 1122) in its upper row.
        for (int ry : {1050, 1150, 1350}) p.fillRect(200, ry - 2, 2080, 4, Qt::black);
        for (int rx : {200, 1500, 1900, 2280}) p.fillRect(rx - 2, 1050, 4, 300, Qt::black);
        p.setPen(label);
        p.drawText(240, 1122, QStringLiteral("Désignation"));
        p.drawText(1540, 1122, QStringLiteral("Quantité"));
        p.drawText(1940, 1122, QStringLiteral("Montant"));
        // Twelve rows 80 pixels apart put the last baseline at 1500 + 11 * 80 = 2380, clear of the
        // totals that start at 2600. The figures run from 100,00 to 507,00.
        for (int row = 0; row < 12; ++row) {
            const int ry = 1500 + row * 80;
            p.setPen(Qt::black);
            p.drawText(240, ry, QStringLiteral("Prestation de conseil, lot %1").arg(row + 1));
            p.setPen(figure);
            p.drawText(1940, ry, QStringLiteral("%1,00").arg(100 + row * 37));
        }
        p.setPen(label);
        p.drawText(1500, 2600, QStringLiteral("Total HT"));
        p.drawText(1500, 2700, QStringLiteral("TVA 20%"));
        p.drawText(1500, 2800, QStringLiteral("Total TTC"));
        p.setPen(Qt::black);
        p.drawText(1900, 2600, QStringLiteral("1 250,00"));
        p.drawText(1900, 2700, QStringLiteral("250,00"));
        p.setPen(orange);
        p.drawText(1900, 2800, QStringLiteral("1 500,00"));
    }
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    // 11811 dots per metre is 300 / 0.0254. The PNG carries it, so a reader can learn the
    // resolution from the file.
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    grey.save(path);
}

// Owns one loaded library and its three handles. open() must succeed before page() is called;
// page() can then be repeated on the same handles.
struct Session {
    NsocrLibrary lib;
    // Zero means not created: the destructor skips such a handle, which lets a Session whose
    // open() stopped halfway be destroyed.
    int cfg = 0, ocr = 0, img = 0;
    bool open(const QString& library = library_path) {
        // Each step needs the one before it, and && stops at the first failure. The options are
        // loaded before the recognizer is created from that configuration.
        return lib.load(library) && lib.Engine_Initialize() == 0 &&
               lib.Cfg_Create(cfg) == 0 && lib.Cfg_LoadOptions(cfg, QStringLiteral("Config.dat")) == 0 &&
               lib.Ocr_Create(cfg, ocr) == 0 && lib.Img_Create(ocr, img) == 0;
    }
    // Releases in the reverse order of creation. This body runs before the member `lib` is
    // destroyed, so the calls can still reach the library.
    ~Session() {
        if (img) lib.Img_Destroy(img);
        if (ocr) lib.Ocr_Destroy(ocr);
        if (cfg) lib.Cfg_Destroy(cfg);
        if (lib.isLoaded()) lib.Engine_Uninitialize();
    }
    // The program's road for one page; returns the number of characters read.
    int page(const QString& path = page_path) {
        // Failure returns -1, while a page on which nothing was read returns 0; callers reject
        // both with <= 0.
        if (lib.Img_LoadFile(img, path) != 0 || lib.Img_SetPage(img, 0) != 0) return -1;
        if (lib.Img_OCR(img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD) != 0) return -1;
        // The call above stops one step short of zoning, so the blocks are cleared before zoning
        // runs. The last call starts at zoning again, so that step is requested twice and both
        // requests count in the time.
        lib.Img_DeleteAllBlocks(img);
        lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD);
        if (lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_THISTHREAD) != 0) return -1;
        int chars = 0;
        const int lines = lib.Blk_GetLineCnt(img);
        for (int l = 0; l < lines; ++l)
            for (int w = 0, nw = lib.Blk_GetWordCnt(img, l); w < nw; ++w)
                for (int c = 0, nc = lib.Blk_GetCharCnt(img, l, w); c < nc; ++c) {
                    // Text, rectangle and quality are fetched and dropped on purpose: the cost of
                    // reading them out belongs to the measured road.
                    QString t;
                    int x, y, cw, ch;
                    lib.Blk_GetCharText(img, l, w, c, 0, t);
                    lib.Blk_GetCharRect(img, l, w, c, x, y, cw, ch);
                    lib.Blk_GetCharQual(img, l, w, c, 0);
                    ++chars;
                }
        return chars;
    }
};

// Warm engine: the recognizer started once, as in a batch of pages.
void BM_nsocr_page(benchmark::State& state) {
    // Opening the library and a first full read happen before the timed loop, so start-up costs
    // stay out of the figure.
    Session s;
    if (!s.open() || s.page() <= 0) {
        state.SkipWithError("libNSOCR.so cannot read the page");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.page());
}

// A warm engine of `library` on the page `path`.
void warm_page(benchmark::State& state, const QString& library, const QString& path) {
    Session s;
    if (!s.open(library) || s.page(path) <= 0) {
        state.SkipWithError("the library cannot read the page");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.page(path));
}

void BM_nsocr_light_page(benchmark::State& state) { warm_page(state, library_path, light_path); }

// Cold engine: library objects and recognizer started for the page.
void BM_nsocr_page_with_start(benchmark::State& state) {
    // The Session lives inside the loop, so each iteration times loading, initialization, one page
    // and also the destructor's release.
    for (auto _ : state) {
        Session s;
        if (!s.open() || s.page() <= 0) {
            state.SkipWithError("libNSOCR.so cannot read the page");
            return;
        }
    }
}

void BM_tesseract_cli(benchmark::State& state) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (exe.isEmpty()) {
        state.SkipWithError("the tesseract command is not installed (package tesseract-ocr)");
        return;
    }
    for (auto _ : state) {
        // A new process for each iteration: the command's own start-up is part of its time, unlike
        // in the warm engine benchmarks.
        QProcess p;
        p.start(exe, {page_path, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("fra"),
                      QStringLiteral("--psm"), QStringLiteral("3")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("tesseract failed");
            return;
        }
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
}

// Real time is used because the command works in a child process, whose CPU time this process's
// clock would miss. UseRealTime and MinTime(3.0) also add "/min_time:3.000/real_time" to the
// benchmark names; main looks results up by those full names, so a change here must be made there
// too, or the ratios silently vanish.
BENCHMARK(BM_nsocr_page)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_nsocr_page_with_start)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_tesseract_cli)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_nsocr_light_page)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps the mean real time of each benchmark for the ratios.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Failed runs and aggregates (mean, median) are left out. The accumulated time covers all
        // iterations: 3.2 s over 40 gives 0.08 s. With repetitions, a later run of the same name
        // replaces the earlier one.
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is built, which picks its platform then; offscreen lets
    // text be drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Deleted with its pages when main returns, so it has to outlive the benchmark runs.
    QTemporaryDir dir;
    page_path = dir.filePath(QStringLiteral("page.png"));
    draw_page(page_path);
    light_path = dir.filePath(QStringLiteral("light.png"));
    draw_page(light_path, true);
    // The bare command gets the same single thread as the engine.
    prepare_engine_environment();

    // --baseline=FOLDER: the same pages through an earlier build of the library.
    QString baseline;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--baseline=", 11) == 0) {
            baseline = QDir(QString::fromLocal8Bit(argv[i] + 11)).filePath(QStringLiteral("bin_64/libNSOCR.so"));
            // Closes the gap left by the option so that the benchmark library never sees it: with
            // three arguments and the option second, the third moves down and argc becomes 2.
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    if (!baseline.isEmpty()) {
        // The path is captured by value since the lambda is kept by the benchmark registry; the
        // page paths are globals and need no capture.
        benchmark::RegisterBenchmark("BM_baseline_page", [baseline](benchmark::State& st) { warm_page(st, baseline, page_path); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
        benchmark::RegisterBenchmark("BM_baseline_light_page", [baseline](benchmark::State& st) { warm_page(st, baseline, light_path); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
    }

    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Nothing is found when the command was skipped or filtered out, and its ratios are then not
    // printed.
    auto cli = reporter.seconds.find("BM_tesseract_cli/min_time:3.000/real_time");
    if (cli != reporter.seconds.end() && cli->second > 0)
        for (const auto& [name, s] : reporter.seconds)
            if (name.rfind("BM_nsocr", 0) == 0)
                std::printf("ratio %s / tesseract command: %.2f\n", name.c_str(), s / cli->second);
    // Prints nothing unless both benchmarks left a time, as when no baseline was given. Below 1
    // the first is faster: 0.9 s against 1.2 s prints 0.750.
    auto ratio = [&](const char* ours, const char* theirs) {
        auto a = reporter.seconds.find(ours), b = reporter.seconds.find(theirs);
        if (a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0)
            std::printf("ratio %s / %s: %.3f\n", ours, theirs, a->second / b->second);
    };
    ratio("BM_nsocr_page/min_time:3.000/real_time", "BM_baseline_page/min_time:3.000/real_time");
    ratio("BM_nsocr_light_page/min_time:3.000/real_time", "BM_baseline_light_page/min_time:3.000/real_time");
    return 0;
}
