/*
 * Drives one Tesseract engine to find the zones of a prepared page and to read its text into
 * lines, words and symbols with boxes and confidences. `configure` must succeed first, as
 * `find_zones` and `read` return an error until the engine is ready. A page is known by its key,
 * and the layout left by `find_zones` is taken over by a whole-page `read` with the same key,
 * sparing a second analysis. `read` runs the recognition under a monitor that reports progress and
 * enforces the time limit, then walks the result iterator to fill the lines.
 */
#include "recognizer.h"

#include "codes.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>

namespace engine {
namespace {

// Shared by all recognizers, so two of them don't hand out the same key. The first key given is 1,
// which leaves 0 to mean "no page loaded" in `page_key_`.
std::atomic<std::uint64_t> page_keys{0};

// The recognizer asks for parallel teams of a fixed size, which only the
// OpenMP thread limit caps, and the runtime reads that limit from the
// environment once, when it is loaded, possibly before this library (Qt itself
// may bring it in). More threads burn processor time without reading faster,
// so every thread of ours that runs the recognizer makes its parallel regions
// inactive: they run on that thread alone.
void one_thread() {
    // Kept per thread: each calling thread makes the setting once, and a thread that reads without
    // having called `configure` still gets it.
    thread_local bool done = false;
    if (done) return;
    omp_set_max_active_levels(0);
    done = true;
}

// What the monitor of one read carries: the caller's progress report and
// the time past which the read is cancelled.
struct ReadMonitor {
    const std::function<void(int)>* progress = nullptr;
    bool limited = false;
    std::chrono::steady_clock::time_point deadline;
    // Set by `on_cancel` once the deadline has passed and never cleared during the read, so `read`
    // can tell a stopped recognition from a finished one.
    bool cancelled = false;
};

// Finds the caller's callback through `cancel_this`, the same pointer Tesseract hands to
// `on_cancel`; both therefore need it to be a ReadMonitor.
bool on_progress(tesseract::ETEXT_DESC* monitor, int, int, int, int) {
    auto* m = static_cast<ReadMonitor*>(monitor->cancel_this);
    if (m && m->progress && *m->progress) (*m->progress)(std::clamp<int>(monitor->progress, 0, 100));
    return true;
}

// Asked by Tesseract between words: true stops the recognition.
bool on_cancel(void* data, int) {
    auto* m = static_cast<ReadMonitor*>(data);
    if (m && m->limited && std::chrono::steady_clock::now() > m->deadline) m->cancelled = true;
    return m && m->cancelled;
}

// Takes ownership of a string Tesseract allocated with new[] and frees it after copying; null
// gives an empty string.
std::string take_text(char* text) {
    std::string r = text ? text : "";
    delete[] text;
    return r;
}

// Walks the result symbol by symbol and rebuilds the tree of lines and words from the iterator's
// "beginning of" marks. Words and lines left without symbols are dropped at the end.
void read_results(tesseract::ResultIterator* ri, std::vector<TextLine>& lines) {
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    if (!ri) return;
    ri->Begin();
    // The marks are remembered rather than acted on at once: when a line or word begins at an
    // empty symbol, which is skipped, the next real symbol still opens it.
    bool new_line = true, new_word = true;
    do {
        if (ri->IsAtBeginningOf(RIL_TEXTLINE)) new_line = true;
        if (ri->IsAtBeginningOf(RIL_WORD)) new_word = true;
        if (ri->Empty(RIL_SYMBOL)) continue;
        if (new_line) {
            lines.emplace_back();
            new_line = false;
            // A new line has no words yet, so one must be opened here or `line.words.back()` below
            // would fail.
            new_word = true;
        }
        TextLine& line = lines.back();
        if (new_word) {
            Word w;
            int l, t, r, b;
            // Tesseract's right and bottom edges lie one pixel past the box, while `from_edges` is
            // given the last pixel inside, hence the -1.
            if (ri->BoundingBox(RIL_WORD, &l, &t, &r, &b)) w.box = Rect::from_edges(l, t, r - 1, b - 1);
            w.confidence = ri->Confidence(RIL_WORD);
            line.words.push_back(std::move(w));
            new_word = false;
        }
        Word& word = line.words.back();
        const std::string text = take_text(ri->GetUTF8Text(RIL_SYMBOL));
        if (text.empty() || text == " ") continue;
        int l, t, r, b;
        Rect box;
        if (ri->BoundingBox(RIL_SYMBOL, &l, &t, &r, &b)) box = Rect::from_edges(l, t, r - 1, b - 1);
        const float conf = ri->Confidence(RIL_SYMBOL);
        // The symbol's own text stays first among the choices; the loop below adds only
        // alternatives that differ from it.
        std::vector<std::pair<std::string, float>> choices{{text, conf}};
        {
            tesseract::ChoiceIterator ci(*ri);
            do {
                // Unlike the text passed to `take_text`, this string belongs to the iterator and
                // must not be freed.
                const char* alt = ci.GetUTF8Text();
                if (alt && text != alt) choices.emplace_back(alt, ci.Confidence());
            } while (ci.Next());
        }
        const std::vector<std::string> parts = split_code_points(text);
        if (parts.size() <= 1) {
            word.symbols.push_back(Symbol{text, box, conf, std::move(choices)});
            continue;
        }
        // A symbol of several code points becomes one character per code
        // point, side by side in the symbol's box.
        const int k = static_cast<int>(parts.size());
        for (int i = 0; i < k; ++i) {
            Rect piece = box;
            // Both edges are computed from the whole width, so rounding leaves no gaps: a box at x
            // = 100, 10 wide, split in 3 gives pieces at 100, 103 and 106, of widths 3, 3 and 4.
            // In a box narrower than its count of code points, pieces are kept 1 pixel wide and
            // may overlap.
            piece.x = box.x + box.w * i / k;
            piece.w = std::max(1, box.x + box.w * (i + 1) / k - piece.x);
            // The alternatives are for the whole symbol, not for one code point, so each piece
            // carries only itself as a choice.
            word.symbols.push_back(Symbol{parts[i], piece, conf, {{parts[i], conf}}});
        }
    } while (ri->Next(RIL_SYMBOL));
    for (TextLine& line : lines)
        line.words.erase(std::remove_if(line.words.begin(), line.words.end(),
                                        [](const Word& w) { return w.symbols.empty(); }),
                         line.words.end());
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TextLine& l) { return l.words.empty(); }),
                lines.end());
}

}  // namespace

Recognizer::Recognizer() = default;

Recognizer::~Recognizer() {
    if (api_) {
        CLocaleScope c_locale;
        api_->End();
    }
}

std::uint64_t Recognizer::new_page_key() { return ++page_keys; }

// Rebuilds the engine only when the data path or languages change, or none is ready; a change in
// the other settings keeps the loaded models. `settings_` is stored only on success, and after a
// failed Init the next call tries again.
int Recognizer::configure(const RecognizerSettings& settings) {
    one_thread();
    if (ready_ && settings == settings_) return 0;
    CLocaleScope c_locale;
    if (!api_ || settings.data_path != settings_.data_path || settings.languages != settings_.languages ||
        !ready_) {
        if (api_) api_->End();
        api_ = std::make_unique<tesseract::TessBaseAPI>();
        ready_ = false;
        page_key_ = 0;
        layout_ready_ = false;
        api_->SetVariable("debug_file", "/dev/null");
        const std::string langs = settings.languages.empty() ? "fra" : settings.languages;
        if (api_->Init(settings.data_path.empty() ? nullptr : settings.data_path.c_str(), langs.c_str(),
                       tesseract::OEM_DEFAULT) != 0) {
            api_.reset();
            return ERR_RECOGNIZER;
        }
        api_->SetVariable("debug_file", "/dev/null");
    }
    api_->SetVariable("tessedit_char_whitelist", settings.whitelist.c_str());
    api_->SetVariable("tessedit_char_blacklist", settings.blacklist.c_str());
    settings_ = settings;
    ready_ = true;
    // Whatever page or layout was held came from the former settings, so the next read starts
    // afresh.
    page_key_ = 0;
    layout_ready_ = false;
    return 0;
}

// Callers set `page_key_` to 0 beforehand so that the image is really loaded again, which also
// drops any earlier results and rectangle.
void Recognizer::set_page(PIX* work, std::uint64_t key) {
    if (page_key_ == key) return;
    api_->SetImage(work);
    api_->SetSourceResolution(PAGE_DPI);
    page_key_ = key;
    layout_ready_ = false;
}

int Recognizer::find_zones(PIX* work, std::uint64_t key, std::vector<Zone>& zones) {
    zones.clear();
    if (!ready_ || !api_) return ERR_RECOGNIZER;
    if (!work) return ERR_NO_IMAGE;
    CLocaleScope c_locale;
    one_thread();
    page_key_ = 0;
    set_page(work, key);
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
    // Lets a following `read` of the whole page under this key go straight to recognition.
    layout_ready_ = true;
    if (!it) return 0;   // nothing on the page
    it->Begin();
    do {
        const tesseract::PolyBlockType type = it->BlockType();
        int zone_type;
        if (PTIsTextType(type))
            zone_type = ZONE_TEXT;
        else if (PTIsImageType(type))
            zone_type = ZONE_PICTURE;
        else
            continue;   // ruling lines and noise are no zones
        int l, t, r, b;
        if (!it->BoundingBox(tesseract::RIL_BLOCK, &l, &t, &r, &b)) continue;
        zones.push_back(Zone{Rect::from_edges(l, t, r - 1, b - 1), zone_type});
    } while (it->Next(tesseract::RIL_BLOCK));
    return 0;
}

int Recognizer::read(PIX* work, std::uint64_t key, const Rect& area, bool auto_segment,
                     const std::function<void(int)>& progress, std::vector<TextLine>& lines,
                     PixPtr* thresholded) {
    lines.clear();
    if (thresholded) thresholded->reset();
    if (!ready_ || !api_) return ERR_RECOGNIZER;
    if (!work) return ERR_NO_IMAGE;
    CLocaleScope c_locale;
    one_thread();
    // The kept layout covers the whole page in automatic mode, so it serves only a read asking for
    // just that. `layout_ready_` is cleared after each recognition, so one layout serves one read.
    const bool reuse_layout = auto_segment && area.empty() && page_key_ == key && layout_ready_;
    if (!reuse_layout) {
        page_key_ = 0;
        set_page(work, key);
        api_->SetPageSegMode(auto_segment ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK);
        // Must follow `set_page`, since SetImage sets the rectangle back to the whole image.
        if (!area.empty()) api_->SetRectangle(area.x, area.y, area.w, area.h);
    }
    ReadMonitor watch;
    watch.progress = &progress;
    tesseract::ETEXT_DESC monitor;
    if (time_limit_ms_ > 0) {
        watch.limited = true;
        watch.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms_);
        // The limit is given twice, to Tesseract's own deadline and to `on_cancel`; either one
        // running out makes the read end in ERR_TIME_LIMIT, with `lines` empty.
        monitor.set_deadline_msecs(time_limit_ms_);
    }
    monitor.cancel = &on_cancel;
    monitor.cancel_this = &watch;
    monitor.progress_callback2 = &on_progress;
    const int rc = api_->Recognize(&monitor);
    layout_ready_ = false;
    if (!area.empty()) page_key_ = 0;   // the rectangle must not stay for the next page read
    if (watch.cancelled || (watch.limited && monitor.deadline_exceeded())) {
        page_key_ = 0;                  // the page's results are incomplete: never reused
        return ERR_TIME_LIMIT;
    }
    if (rc != 0) return 0;              // an empty page gives no text
    std::unique_ptr<tesseract::ResultIterator> ri(api_->GetIterator());
    read_results(ri.get(), lines);
    if (thresholded && area.empty()) {
        // The image returned belongs to the caller, so PixPtr frees it when it isn't kept. It is
        // handed on only if it is 1 bpp and matches `work` pixel for pixel in size; otherwise
        // `thresholded` stays null.
        PixPtr t(api_->GetThresholdedImage());
        if (t && pixGetDepth(t.get()) == 1 && pixGetWidth(t.get()) == pixGetWidth(work) &&
            pixGetHeight(t.get()) == pixGetHeight(work))
            *thresholded = std::move(t);
    }
    if (progress) progress(100);
    return 0;
}

// Maps a confidence of 0 to 100 onto 0 to 1000, ten points per percent, with everything from 95 up
// counted as full: 87.3 gives 873, 94 gives 940, 95 gives 1000.
int symbol_quality(float confidence) {
    if (confidence >= 95.0f) return 1000;
    if (confidence <= 0.0f) return 0;
    return std::clamp(static_cast<int>(std::lround(confidence * 10.0f)), 0, 1000);
}

}  // namespace engine
