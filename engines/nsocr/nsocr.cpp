// libNSOCR.so: the recognition engine behind the program's NSOCR interface.
//
// Objects (configurations, recognizers, images, blocks, scanners) are handles
// in one process-wide table. An image runs its recognition steps either in
// the caller's thread or in a thread of its own; while such a background step
// runs, every other call on the image waits for it to end, except the status
// and progress queries of Img_OCR.

#include "nsocr_api.h"

#include "codes.h"
#include "document.h"
#include "glyphs.h"
#include "pix.h"
#include "prepare.h"
#include "recognizer.h"
#include "scale.h"
#include "unread.h"

#include <tesseract/baseapi.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace engine;

namespace {

constexpr const char* VERSION = "NSOCR-compatible 1.0";

// Recognition steps and Img_OCR flags.
constexpr int STEP_FIRST = 0;
constexpr int STEP_ZONING = 112;
constexpr int STEP_LAST = 255;
constexpr int FLAG_THIS_THREAD = 0;
constexpr int FLAG_BACKGROUND = 1;
constexpr int FLAG_STATUS = 2;
constexpr int FLAG_PROGRESS = 3;

// ---------------------------------------------------------------------------
// Options

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

enum class Kind { flag, integer, number, text, count };

struct OptionDef {
    const char* path;
    Kind kind;
    const char* initial;
};

// Every option the engine knows, with its value before any file or call sets it.
const OptionDef OPTIONS[] = {
    {"Main/GrayMode", Kind::flag, "1"},
    {"Main/FastMode", Kind::flag, "1"},
    {"Main/EnabledChars", Kind::text, ""},
    {"ImgAlizer/AutoScale", Kind::flag, "0"},
    {"ImgAlizer/ScaleFactor", Kind::number, "1.0"},
    {"ImgAlizer/Blur", Kind::integer, "0"},
    {"Languages/English", Kind::flag, "0"},
    {"Languages/French", Kind::flag, "1"},
    {"Zoning/FindBarcodes", Kind::flag, "0"},
    {"WordAlizer/CorrectMixed", Kind::flag, "1"},
    {"Linezer/RemoveGarbage", Kind::flag, "1"},
    {"Tesseract/DataPath", Kind::text, ""},
    {"Tesseract/Languages", Kind::text, "fra"},
    // Longest recognition of a page in milliseconds (0: no limit).
    {"Main/TimeLimit", Kind::count, "0"},
};

const OptionDef* find_option(const std::string& path) {
    const std::string key = lower(path);
    for (const OptionDef& o : OPTIONS)
        if (lower(o.path) == key) return &o;
    return nullptr;
}

bool valid_value(const OptionDef& o, const std::string& v) {
    switch (o.kind) {
    case Kind::flag:
        return v == "0" || v == "1";
    case Kind::integer: {
        int n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        return r.ec == std::errc() && r.ptr == v.data() + v.size() && n >= 0 && n <= 100;
    }
    case Kind::number: {
        double d = 0;   // always read with a decimal point, whatever the locale
        const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
        return r.ec == std::errc() && r.ptr == v.data() + v.size() && d > 0;
    }
    case Kind::text:
        return true;
    case Kind::count: {
        long long n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        return r.ec == std::errc() && r.ptr == v.data() + v.size() && n >= 0 && n <= 0x7fffffff;
    }
    }
    return false;
}

struct Options {
    std::map<std::string, std::string> values;   // canonical path -> value

    Options() {
        for (const OptionDef& o : OPTIONS) values[o.path] = o.initial;
    }
    const std::string& get(const char* path) const { return values.at(path); }
    bool on(const char* path) const { return get(path) == "1"; }

    RecognizerSettings recognizer() const {
        RecognizerSettings s;
        s.data_path = get("Tesseract/DataPath");
        std::string langs;
        if (on("Languages/French")) langs = "fra";
        if (on("Languages/English")) langs += langs.empty() ? "eng" : "+eng";
        s.languages = langs.empty() ? get("Tesseract/Languages") : langs;
        s.whitelist = get("Main/EnabledChars");
        return s;
    }
    int time_limit_ms() const {
        int ms = 0;
        const std::string& t = get("Main/TimeLimit");
        std::from_chars(t.data(), t.data() + t.size(), ms);
        return ms;
    }
    PrepareOptions preparation() const {
        PrepareOptions p;
        int blur = 0;
        const std::string& b = get("ImgAlizer/Blur");
        std::from_chars(b.data(), b.data() + b.size(), blur);
        p.blur = blur;
        p.remove_garbage = on("Linezer/RemoveGarbage");
        return p;
    }
};

// ---------------------------------------------------------------------------
// Objects

struct Object {
    virtual ~Object() = default;
};

struct Config : Object {
    std::mutex mutex;
    Options options;
    Options snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return options;
    }
};

struct Recognition : Object {
    std::shared_ptr<Config> config;
    Recognizer recognizer;
};

struct Scanner : Object {
    std::shared_ptr<Config> config;
};

struct Image;

struct Block : Object {
    std::weak_ptr<Image> image;
};

struct ZoneEntry {
    Zone zone;
    int found_type = ZONE_TEXT;   // type given by the zoning
    int handle = 0;
    std::shared_ptr<Block> block;
};

struct Image : Object, std::enable_shared_from_this<Image> {
    std::shared_ptr<Recognition> recognition;

    // Exclusive use: `busy` is set while a background step owns the image.
    std::mutex mutex;
    std::condition_variable idle;
    bool busy = false;
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<int> status{0};
    std::atomic<int> progress{0};

    Document document;
    int page = -1;
    PixPtr grey;                 // current page, 8-bit grey at 300 DPI
    int source_dpi = PAGE_DPI;   // the resolution its pixels were taken at (lower: the page was enlarged)
    std::uint64_t key = 0;       // identity of the current page for the recognizer
    bool prepared = false, zoned = false, recognised = false;
    PreparedPage prep;
    // The prepared page resampled for reading when its print calls for it.
    PixPtr scaled_work, scaled_binary, scaled_rules, scaled_unsharpened;
    std::uint64_t scaled_key = 0;
    std::vector<ZoneEntry> zones;
    std::vector<TextLine> lines;
};

// Waits until no background step owns the image, then holds it.
class ImageLock {
public:
    explicit ImageLock(Image& image) : image_(image), lock_(image.mutex) {
        image.idle.wait(lock_, [&] { return !image.busy; });
    }

private:
    Image& image_;
    std::unique_lock<std::mutex> lock_;
};

std::mutex table_mutex;
std::unordered_map<int, std::shared_ptr<Object>> table;   // guarded by table_mutex
int next_handle = 1;
int init_count = 0;

int add_object(std::shared_ptr<Object> o) {
    std::lock_guard<std::mutex> lock(table_mutex);
    if (next_handle >= ERR_FIRST) next_handle = 1;
    while (table.count(next_handle)) ++next_handle;
    const int h = next_handle++;
    table.emplace(h, std::move(o));
    return h;
}

template <class T>
std::shared_ptr<T> find(int handle) {
    std::lock_guard<std::mutex> lock(table_mutex);
    auto it = table.find(handle);
    if (it == table.end()) return nullptr;
    return std::dynamic_pointer_cast<T>(it->second);
}

template <class T>
std::shared_ptr<T> take(int handle) {
    std::lock_guard<std::mutex> lock(table_mutex);
    auto it = table.find(handle);
    if (it == table.end()) return nullptr;
    auto o = std::dynamic_pointer_cast<T>(it->second);
    if (o) table.erase(it);
    return o;
}

void remove_handle(int handle) {
    std::lock_guard<std::mutex> lock(table_mutex);
    table.erase(handle);
}

bool initialised() {
    std::lock_guard<std::mutex> lock(table_mutex);
    return init_count > 0;
}

// Runs an entry point, turning exceptions into error codes at the C boundary.
template <class F>
int guarded(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return ERR_MEMORY;
    } catch (...) {
        return ERR_BAD_ARGUMENT;
    }
}

int copy_text(const std::string& s, char* buf, int size) {
    if (buf && size > 0) {
        size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
        // Never cut a character in two.
        while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        std::memcpy(buf, s.data(), n);
        buf[n] = '\0';
    }
    return static_cast<int>(s.size());
}

// ---------------------------------------------------------------------------
// Pages and steps (called with the image held)

void drop_zones(Image& im) {
    for (ZoneEntry& z : im.zones) remove_handle(z.handle);
    im.zones.clear();
}

void drop_scaled(Image& im) {
    im.scaled_work.reset();
    im.scaled_binary.reset();
    im.scaled_rules.reset();
    im.scaled_unsharpened.reset();
    im.scaled_key = 0;
}

void reset_page_state(Image& im) {
    drop_zones(im);
    drop_scaled(im);
    im.prep = PreparedPage{};
    im.lines.clear();
    im.prepared = im.zoned = im.recognised = false;
    im.key = Recognizer::new_page_key();
}

void unload(Image& im) {
    reset_page_state(im);
    im.document.close();
    im.grey.reset();
    im.source_dpi = PAGE_DPI;
    im.page = -1;
}

int select_page(Image& im, int index) {
    if (!im.document.is_open()) return ERR_NO_IMAGE;
    if (index < 0 || index >= im.document.page_count()) return ERR_BAD_ARGUMENT;
    if (index != im.page || !im.grey) {
        PixPtr pix;
        int dpi = PAGE_DPI;
        const int rc = im.document.read_page(index, pix, &dpi);
        if (rc != 0) return rc;
        im.grey = std::move(pix);
        im.source_dpi = dpi;
        im.page = index;
    }
    reset_page_state(im);
    return 0;
}

int run_preparation(Image& im, const Options& options, const std::function<void(int)>& progress) {
    drop_zones(im);
    drop_scaled(im);
    im.lines.clear();
    im.prepared = im.zoned = im.recognised = false;
    im.key = Recognizer::new_page_key();
    PrepareOptions preparation = options.preparation();
    preparation.source_dpi = im.source_dpi;
    const int rc = prepare_page(im.grey.get(), preparation, im.prep, progress);
    if (rc != 0) return rc;
    // The ruling lines are taken out of the page the recognizer reads (text
    // framed by a box is otherwise often taken for a table cell or a picture
    // by the layout analysis, and lost), but where a stroke meets one: a
    // glyph standing on a line or crossed by it keeps its whole stroke.
    if (!im.prep.sheet_found) erase_rules_beside_strokes(im.prep);
    im.prepared = true;
    return 0;
}

// The page as the recognizer reads it: the prepared page, or the prepared
// page resampled by its reading scale (made once per page).
struct Frame {
    PIX* work = nullptr;
    PIX* binary = nullptr;
    PIX* rules = nullptr;
    std::uint64_t key = 0;
    double scale = 1.0;
    PIX* unsharpened = nullptr;   // the work page before its sharpening, where it was sharpened
};

int reading_frame(Image& im, Frame& f) {
    const double s = im.prep.scale;
    if (s == 1.0) {
        f = Frame{im.prep.work.get(), im.prep.binary.get(), im.prep.rules.get(), im.key, 1.0,
                  im.prep.unsharpened.get()};
        return 0;
    }
    if (!im.scaled_work) {
        im.scaled_work = resampled(im.prep.work.get(), s);
        im.scaled_binary = resampled(im.prep.binary.get(), s);
        if (im.prep.rules) im.scaled_rules = resampled(im.prep.rules.get(), s);
        if (im.prep.unsharpened) im.scaled_unsharpened = resampled(im.prep.unsharpened.get(), s);
        if (!im.scaled_work || !im.scaled_binary || (im.prep.rules && !im.scaled_rules) ||
            (im.prep.unsharpened && !im.scaled_unsharpened)) {
            drop_scaled(im);
            return ERR_MEMORY;
        }
        pixSetResolution(im.scaled_work.get(), PAGE_DPI, PAGE_DPI);
        im.scaled_key = Recognizer::new_page_key();
    }
    f = Frame{im.scaled_work.get(), im.scaled_binary.get(), im.scaled_rules.get(), im.scaled_key, s,
              im.scaled_unsharpened.get()};
    return 0;
}

int run_zoning(Image& im, const Options& options) {
    if (!im.zones.empty()) {   // blocks already there keep their types
        im.zoned = true;
        return 0;
    }
    Recognizer& rec = im.recognition->recognizer;
    std::lock_guard<std::mutex> lock(rec.mutex());
    int rc = rec.configure(options.recognizer());
    if (rc != 0) return rc;
    Frame frame;
    rc = reading_frame(im, frame);
    if (rc != 0) return rc;
    std::vector<Zone> zones;
    rc = rec.find_zones(frame.work, frame.key, zones);
    if (rc != 0) return rc;
    for (const Zone& z : zones) {
        ZoneEntry e;
        e.zone = z;
        e.zone.box = unscaled_rect(z.box, frame.scale, pixGetWidth(im.grey.get()), pixGetHeight(im.grey.get()));
        e.found_type = z.type;
        e.block = std::make_shared<Block>();
        e.block->image = im.shared_from_this();
        e.handle = add_object(e.block);
        im.zones.push_back(std::move(e));
    }
    im.zoned = true;
    return 0;
}

bool centre_in(const Rect& outer, const Rect& inner) {
    return outer.contains_point(inner.x + inner.w / 2, inner.y + inner.h / 2);
}

// A picture block made a text block is read on its own, as one block of
// text, once the dots of its screen are taken out and the words the page
// recognition already read in it are blanked (they are not read twice);
// with `without_rules`, the ruling lines crossing it are blanked too.
int read_picture_block(Recognizer& rec, const Frame& frame, const Rect& area, const std::vector<TextLine>& known,
                       std::vector<TextLine>& lines, bool without_rules = false) {
    return read_area_alone(rec, frame.work, frame.binary, without_rules ? frame.rules : nullptr, area, known, lines);
}

// Drops the "words" without any ink of their own in `binary` (what the
// recognizer makes of dirt).
void remove_inkless_words(PIX* binary, std::vector<TextLine>& lines) {
    for (TextLine& line : lines)
        line.words.erase(std::remove_if(line.words.begin(), line.words.end(),
                                        [&](const Word& w) {
                                            if (w.box.empty()) return true;
                                            BOX* b = boxCreate(w.box.x, w.box.y, w.box.w, w.box.h);
                                            l_int32 count = 0;
                                            PixPtr part(pixClipRectangle(binary, b, nullptr));
                                            boxDestroy(&b);
                                            if (part) pixCountPixels(part.get(), &count, nullptr);
                                            return count == 0;
                                        }),
                         line.words.end());
}

// The recognition of a warped copy of the page (`warped`: a photographed
// sheet made an upright rectangle, a turned page straightened): read there,
// its lines finished there (one line per row of the page), then every symbol
// box moved back into the page's frame about its centre by `to_page`. The
// binary image and ruling mask of the warped copy come from `binary_of` and
// `rules_of` (null: none).
int run_recognition_warped(Image& im, Recognizer& rec, const Options& options, const Frame& frame, PixPtr warped,
                           const std::function<PixPtr()>& binary_of, const std::function<PixPtr()>& rules_of,
                           const std::function<void(double&, double&)>& to_page,
                           const std::function<void(int)>& progress) {
    if (!warped) return ERR_MEMORY;
    pixSetResolution(warped.get(), PAGE_DPI, PAGE_DPI);
    std::vector<TextLine> lines;
    PixPtr read_binary;
    int rc = rec.read(warped.get(), Recognizer::new_page_key(), Rect{}, true, progress, lines, &read_binary);
    if (rc != 0) return rc;
    PixPtr binary = read_binary ? std::move(read_binary) : binary_of();
    if (!binary) return ERR_MEMORY;
    PixPtr ink;
    if (PixPtr rules = rules_of()) ink.reset(pixSubtract(nullptr, binary.get(), rules.get()));
    if (!ink) ink = clone(binary.get());
    if (options.on("Linezer/RemoveGarbage")) remove_inkless_words(binary.get(), lines);
    for (TextLine& line : lines) fit_line_boxes(ink.get(), line);
    finish_lines(lines);
    map_symbol_centres(lines, to_page);
    unscale_lines(lines, frame.scale, pixGetWidth(im.grey.get()), pixGetHeight(im.grey.get()));
    im.lines = std::move(lines);
    im.recognised = true;
    return 0;
}

// The recognition of a photographed sheet: read on the sheet warped into an
// upright rectangle, its perspective and rotation taken away together. The
// warped sheet is prepared as a page of its own (its paper already evened,
// the page already reduced to the resolution it holds where it came
// enlarged): the ruling lines of its tables, slanted and bent by the
// perspective on the photograph, run straight there and are found and taken
// out whole (the frame of a box beside the words it holds would be read as
// a bracket glued to them), and its binary image and ruling mask are its own.
int run_recognition_sheet(Image& im, Recognizer& rec, const Options& options, const Frame& frame,
                          const std::function<void(int)>& progress) {
    const SheetQuad quad = scaled_quad(im.prep.sheet, frame.scale);
    std::array<double, 8> back{};
    PixPtr sheet(straighten_sheet(frame.work, quad, back));
    if (!sheet) return ERR_MEMORY;
    PrepareOptions sheet_options = options.preparation();
    sheet_options.blur = 0;
    sheet_options.source_dpi = PAGE_DPI;
    sheet_options.find_enlargement = false;
    PreparedPage sheet_prep;
    const int rc = prepare_page(sheet.get(), sheet_options, sheet_prep);
    if (rc != 0) return rc;
    erase_rules(sheet_prep);
    PixPtr work = std::move(sheet_prep.work);
    return run_recognition_warped(
        im, rec, options, frame, std::move(work),
        [&sheet_prep] { return clone(sheet_prep.binary.get()); },
        [&sheet_prep] { return sheet_prep.rules ? clone(sheet_prep.rules.get()) : PixPtr{}; },
        [&back](double& x, double& y) { sheet_to_photo(back, x, y); }, progress);
}

// The recognition of a turned page: read on the page straightened by `angle`.
int run_recognition_straightened(Image& im, Recognizer& rec, const Options& options, double angle,
                                 const Frame& frame, const std::function<void(int)>& progress) {
    const l_int32 w = pixGetWidth(frame.work), h = pixGetHeight(frame.work);
    const auto a = static_cast<l_float32>(angle);
    PixPtr straight(pixRotate(frame.work, a, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
    return run_recognition_warped(
        im, rec, options, frame, std::move(straight),
        [a, &frame] { return PixPtr(pixRotate(frame.binary, a, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0)); },
        [a, &frame] {
            return frame.rules ? PixPtr(pixRotate(frame.rules, a, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0))
                               : PixPtr{};
        },
        [angle, w, h](double& x, double& y) { unstraighten_point(angle, w, h, x, y); }, progress);
}

// The recognition of the page in its own frame: straightened by its skew
// angle when it is turned, as it stands otherwise.
int run_recognition_page(Image& im, Recognizer& rec, const Options& options, const Frame& frame,
                         const std::function<void(int)>& progress) {
    int rc = 0;
    const double angle = straightening_angle(im.prep);
    if (angle != 0.0) {
        rc = run_recognition_straightened(im, rec, options, angle, frame, progress);
        // Where the layout of the straightened page holds no text at all (a
        // photographed sheet taken for a picture whole), the page is read as
        // it stands, its picture blocks made text read on their own.
        if (rc != 0 || !im.lines.empty()) return rc;
        im.recognised = false;
    }
    std::vector<TextLine> lines;
    PixPtr read_binary;
    rc = rec.read(frame.work, frame.key, Rect{}, true, progress, lines, &read_binary);
    if (rc != 0) return rc;
    // The ink of the words is taken from the binary image the recognizer read
    // them in: the one of the preparation, a single threshold for the page,
    // can miss grey print on a shaded page.
    PixPtr ink;
    if (read_binary && frame.rules) ink.reset(pixSubtract(nullptr, read_binary.get(), frame.rules));
    if (!ink && read_binary) ink = clone(read_binary.get());
    if (!ink && frame.scale != 1.0)
        ink.reset(frame.rules ? pixSubtract(nullptr, frame.binary, frame.rules) : pixClone(frame.binary));
    PIX* page_binary = read_binary ? read_binary.get() : frame.binary;
    PIX* page_ink = ink ? ink.get() : im.prep.ink.get();
    // The page recognition reads the text blocks only, and every word it read
    // is kept, also where the box of a picture block reaches over it (the box
    // of an irregular picture, or of the desk around a photographed sheet,
    // often covers text). A picture block that was made a text block is read
    // on its own for what the page recognition left in it.
    std::vector<TextLine> more_lines;
    for (const ZoneEntry& z : im.zones) {
        if (z.found_type != ZONE_PICTURE || z.zone.type != ZONE_TEXT) continue;
        std::vector<TextLine> more;
        rc = read_picture_block(rec, frame, scaled_rect(z.zone.box, frame.scale), lines, more);
        if (rc != 0) return rc;
        for (TextLine& l : more) more_lines.push_back(std::move(l));
    }
    for (TextLine& l : more_lines) lines.push_back(std::move(l));
    // Ink no word covers, in rows of glyphs, is text the layout analysis
    // left out (a title or a heading framed by a box, taken for a table
    // cell or a picture): each row is read again, its ruling lines blanked,
    // and the words the recognizer is sure of are kept.
    rc = read_unread_rows(rec, frame.work, frame.binary, frame.rules, page_ink, lines);
    if (rc != 0) return rc;
    // The unsure words of a page sharpened (enlarged from a low resolution)
    // are read again from the page as it was before.
    if (frame.unsharpened) {
        rc = read_unsure_words_again(rec, frame.work, frame.unsharpened, frame.rules, lines);
        if (rc != 0) return rc;
    }
    if (options.on("Linezer/RemoveGarbage")) remove_inkless_words(page_binary, lines);
    for (TextLine& line : lines)
        fit_line_boxes(page_ink, line);
    finish_lines(lines);
    unscale_lines(lines, frame.scale, pixGetWidth(im.grey.get()), pixGetHeight(im.grey.get()));
    im.lines = std::move(lines);
    im.recognised = true;
    return 0;
}

int run_recognition(Image& im, const Options& options, const std::function<void(int)>& progress) {
    im.lines.clear();
    im.recognised = false;
    Recognizer& rec = im.recognition->recognizer;
    std::lock_guard<std::mutex> lock(rec.mutex());
    int rc = rec.configure(options.recognizer());
    if (rc != 0) return rc;
    rec.set_time_limit_ms(options.time_limit_ms());
    // A turned page is read straightened, so that a row of the page stays one
    // line from its first word to its last; the boxes are then brought back
    // into the page's own frame, the one of its size, draw and ruling lines.
    // A page whose print is too small or too large is read resampled, its
    // boxes then brought back to the page's own pixels.
    Frame frame;
    rc = reading_frame(im, frame);
    if (rc != 0) return rc;
    if (!im.prep.sheet_found) return run_recognition_page(im, rec, options, frame, progress);
    // A photographed sheet whose edges were found is read straightened whole,
    // then as it stands: the straightened reading is kept unless it is clearly
    // the worse (a sheet found wrongly, a warping that harms the print).
    rc = run_recognition_sheet(im, rec, options, frame, [&](int p) { progress(p / 2); });
    if (rc != 0) return rc;
    std::vector<TextLine> straightened = std::move(im.lines);
    im.lines.clear();
    im.recognised = false;
    rc = run_recognition_page(im, rec, options, frame, [&](int p) { progress(50 + p / 2); });
    if (rc != 0) return rc;
    if (!unstraightened_reading_stands(straightened, im.lines)) im.lines = std::move(straightened);
    im.recognised = true;
    return 0;
}

// Runs the steps of [first, last], after the earlier steps that have not run
// for the current page.
int run_steps(Image& im, int first, int last) {
    if (!im.grey) return ERR_NO_IMAGE;
    CLocaleScope c_locale;
    const Options options = im.recognition->config->snapshot();
    const bool want_prep = first < STEP_ZONING;
    const bool want_zoning = first <= STEP_ZONING && last >= STEP_ZONING;
    const bool want_reading = last > STEP_ZONING;
    const bool do_reading = want_reading;
    const bool do_zoning = want_zoning || (do_reading && !im.zoned);
    const bool do_prep = want_prep || ((do_zoning || do_reading) && !im.prepared);

    // Progress of the whole call, shared among its steps.
    const int weight_prep = do_prep ? 20 : 0, weight_zoning = do_zoning ? 10 : 0, weight_reading = do_reading ? 70 : 0;
    const int total = std::max(1, weight_prep + weight_zoning + weight_reading);
    int base = 0;
    auto share = [&](int weight) {
        const int start = base;
        base += weight;
        return std::function<void(int)>([&im, start, weight, total](int p) {
            im.progress.store(std::clamp((start * 100 + weight * p) / total, 0, 100));
        });
    };
    im.progress.store(0);
    int rc = 0;
    if (do_prep) {
        rc = run_preparation(im, options, share(weight_prep));
        if (rc != 0) return rc;
    }
    if (do_zoning) {
        auto p = share(weight_zoning);
        rc = run_zoning(im, options);
        if (rc != 0) return rc;
        p(100);
    }
    if (do_reading) {
        rc = run_recognition(im, options, share(weight_reading));
        if (rc != 0) return rc;
    }
    im.progress.store(100);
    return 0;
}

void join_worker(Image& im) {
    if (im.worker.joinable() && im.worker.get_id() != std::this_thread::get_id()) im.worker.join();
}

// Waits for a background step of the image to end, then releases its document.
void finish_image(Image& im) {
    {
        ImageLock lock(im);
        join_worker(im);
        unload(im);
    }
}

// Lines seen through a handle: the whole page for an image handle, the lines
// lying in the block for a block handle. The image is held while the view lives.
class LineView {
public:
    explicit LineView(int handle) {
        std::shared_ptr<Block> block;
        image_ = find<Image>(handle);
        if (!image_) {
            block = find<Block>(handle);
            if (!block || !(image_ = block->image.lock())) {
                error_ = ERR_BAD_HANDLE;
                return;
            }
        }
        lock_ = std::make_unique<ImageLock>(*image_);
        const Rect* area = nullptr;
        if (block) {
            for (const ZoneEntry& z : image_->zones)
                if (z.block == block) area = &z.zone.box;
            if (!area) {   // the block was deleted meanwhile
                error_ = ERR_BAD_HANDLE;
                return;
            }
        }
        // A line that runs over several blocks (a row joined from the
        // columns of a page) belongs to the block of its first word.
        for (const TextLine& l : image_->lines)
            if (!area || centre_in(*area, l.words.empty() ? l.box : l.words.front().box)) lines_.push_back(&l);
    }
    int error() const { return error_; }
    int line_count() const { return static_cast<int>(lines_.size()); }
    const Word* word(int line, int word) const {
        if (line < 0 || line >= line_count()) return nullptr;
        const auto& words = lines_[line]->words;
        if (word < 0 || word >= static_cast<int>(words.size())) return nullptr;
        return &words[word];
    }
    const TextLine* line(int line) const { return line >= 0 && line < line_count() ? lines_[line] : nullptr; }
    const Symbol* symbol(int line, int w, int ch) const {
        const Word* wd = word(line, w);
        if (!wd || ch < 0 || ch >= static_cast<int>(wd->symbols.size())) return nullptr;
        return &wd->symbols[ch];
    }

private:
    std::shared_ptr<Image> image_;
    std::unique_ptr<ImageLock> lock_;
    std::vector<const TextLine*> lines_;
    int error_ = 0;
};

std::string library_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Cfg_LoadOptions), &info) && info.dli_fname) {
        std::string p = info.dli_fname;
        const size_t slash = p.rfind('/');
        if (slash != std::string::npos) return p.substr(0, slash);
    }
    return ".";
}

}  // namespace

// ---------------------------------------------------------------------------
// Engine

NSOCR_API int Engine_GetVersion(char* buf, int size) {
    return guarded([&] { return copy_text(std::string(VERSION) + " / Tesseract " + tesseract::TessBaseAPI::Version(), buf, size); });
}

NSOCR_API int Engine_Initialize(void) {
    return guarded([&] {
        silence_leptonica();
        std::lock_guard<std::mutex> lock(table_mutex);
        ++init_count;
        return 0;
    });
}

NSOCR_API int Engine_Uninitialize(void) {
    return guarded([&] {
        std::vector<std::shared_ptr<Object>> objects;
        {
            std::lock_guard<std::mutex> lock(table_mutex);
            if (init_count == 0) return ERR_NOT_INITIALISED;
            if (--init_count > 0) return 0;
            for (auto& [h, o] : table) objects.push_back(o);
            table.clear();
        }
        for (auto& o : objects)
            if (auto im = std::dynamic_pointer_cast<Image>(o)) finish_image(*im);
        return 0;
    });
}

// ---------------------------------------------------------------------------
// Configuration

NSOCR_API int Cfg_Create(int* CfgObj) {
    return guarded([&] {
        if (!CfgObj) return ERR_BAD_ARGUMENT;
        *CfgObj = 0;
        if (!initialised()) return ERR_NOT_INITIALISED;
        *CfgObj = add_object(std::make_shared<Config>());
        return 0;
    });
}

NSOCR_API int Cfg_Destroy(int CfgObj) {
    return guarded([&] { return take<Config>(CfgObj) ? 0 : ERR_BAD_HANDLE; });
}

// Options file: "[Section]" lines and "Key=Value" lines naming the option
// "Section/Key"; lines starting with ';' or '#' are comments. A relative name
// is taken in the folder of this library.
NSOCR_API int Cfg_LoadOptions(int CfgObj, const char* file) {
    return guarded([&] {
        auto cfg = find<Config>(CfgObj);
        if (!cfg) return ERR_BAD_HANDLE;
        if (!file || !*file) return ERR_BAD_ARGUMENT;
        std::string path = file;
        if (path[0] != '/') path = library_folder() + "/" + path;
        std::ifstream in(path);
        if (!in) return ERR_FILE;
        Options loaded = cfg->snapshot();
        std::string section, line;
        while (std::getline(in, line)) {
            line = trim(line);
            if (line.empty() || line[0] == ';' || line[0] == '#') continue;
            if (line.front() == '[' && line.back() == ']') {
                section = trim(line.substr(1, line.size() - 2));
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos) return ERR_FILE;
            const OptionDef* def = find_option(section + "/" + trim(line.substr(0, eq)));
            if (!def) continue;   // options of other engine versions are left alone
            const std::string value = trim(line.substr(eq + 1));
            if (!valid_value(*def, value)) return ERR_FILE;
            loaded.values[def->path] = value;
        }
        if (in.bad()) return ERR_FILE;
        std::lock_guard<std::mutex> lock(cfg->mutex);
        cfg->options = std::move(loaded);
        return 0;
    });
}

NSOCR_API int Cfg_SetOption(int CfgObj, int BlockType, const char* path, const char* value) {
    return guarded([&] {
        auto cfg = find<Config>(CfgObj);
        if (!cfg) return ERR_BAD_HANDLE;
        if (BlockType != 0 || !path || !value) return ERR_BAD_ARGUMENT;
        const OptionDef* def = find_option(path);
        if (!def || !valid_value(*def, value)) return ERR_BAD_ARGUMENT;
        std::lock_guard<std::mutex> lock(cfg->mutex);
        cfg->options.values[def->path] = value;
        return 0;
    });
}

// ---------------------------------------------------------------------------
// Recognizer and scanner

NSOCR_API int Ocr_Create(int CfgObj, int* OcrObj) {
    return guarded([&] {
        if (!OcrObj) return ERR_BAD_ARGUMENT;
        *OcrObj = 0;
        if (!initialised()) return ERR_NOT_INITIALISED;
        auto cfg = find<Config>(CfgObj);
        if (!cfg) return ERR_BAD_HANDLE;
        auto ocr = std::make_shared<Recognition>();
        ocr->config = cfg;
        *OcrObj = add_object(ocr);
        return 0;
    });
}

NSOCR_API int Ocr_Destroy(int OcrObj) {
    return guarded([&] {
        auto ocr = take<Recognition>(OcrObj);
        if (!ocr) return ERR_BAD_HANDLE;
        // Steps running on images of this recognizer end first.
        std::vector<std::shared_ptr<Image>> images;
        {
            std::lock_guard<std::mutex> lock(table_mutex);
            for (auto& [h, o] : table)
                if (auto im = std::dynamic_pointer_cast<Image>(o); im && im->recognition == ocr) images.push_back(im);
        }
        for (auto& im : images) {
            ImageLock lock(*im);
            join_worker(*im);
        }
        return 0;
    });
}

NSOCR_API int Scan_Create(int CfgObj, int* ScanObj) {
    return guarded([&] {
        if (!ScanObj) return ERR_BAD_ARGUMENT;
        *ScanObj = 0;
        if (!initialised()) return ERR_NOT_INITIALISED;
        auto cfg = find<Config>(CfgObj);
        if (!cfg) return ERR_BAD_HANDLE;
        auto scan = std::make_shared<Scanner>();
        scan->config = cfg;
        *ScanObj = add_object(scan);
        return 0;
    });
}

NSOCR_API int Scan_Destroy(int ScanObj) {
    return guarded([&] { return take<Scanner>(ScanObj) ? 0 : ERR_BAD_HANDLE; });
}

// ---------------------------------------------------------------------------
// Images

NSOCR_API int Img_Create(int OcrObj, int* ImgObj) {
    return guarded([&] {
        if (!ImgObj) return ERR_BAD_ARGUMENT;
        *ImgObj = 0;
        if (!initialised()) return ERR_NOT_INITIALISED;
        auto ocr = find<Recognition>(OcrObj);
        if (!ocr) return ERR_BAD_HANDLE;
        auto im = std::make_shared<Image>();
        im->recognition = ocr;
        *ImgObj = add_object(im);
        return 0;
    });
}

NSOCR_API int Img_Destroy(int ImgObj) {
    return guarded([&] {
        auto im = take<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        finish_image(*im);
        return 0;
    });
}

NSOCR_API int Img_LoadFile(int ImgObj, const char* path) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        if (!path) return ERR_BAD_ARGUMENT;
        ImageLock lock(*im);
        join_worker(*im);
        unload(*im);
        int rc = im->document.open(path);
        if (rc == 0) rc = select_page(*im, 0);
        if (rc != 0) unload(*im);
        return rc;
    });
}

NSOCR_API int Img_Unload(int ImgObj) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        finish_image(*im);
        return 0;
    });
}

NSOCR_API int Img_GetPageCount(int ImgObj) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        return im->document.is_open() ? im->document.page_count() : ERR_NO_IMAGE;
    });
}

NSOCR_API int Img_SetPage(int ImgObj, int index) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        return select_page(*im, index);
    });
}

NSOCR_API int Img_GetSize(int ImgObj, int* w, int* h) {
    return guarded([&] {
        if (w) *w = 0;
        if (h) *h = 0;
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        if (w) *w = pixGetWidth(im->grey.get());
        if (h) *h = pixGetHeight(im->grey.get());
        return 0;
    });
}

// Property 1 is the horizontal resolution, 2 the vertical one: every page is
// delivered at 300 DPI.
NSOCR_API int Img_GetProperty(int ImgObj, int id) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        if (id != 1 && id != 2) return ERR_BAD_ARGUMENT;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        return PAGE_DPI;
    });
}

NSOCR_API int Img_GetSkewAngle(int ImgObj) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        return im->prepared ? im->prep.skew_milli : 0;
    });
}

NSOCR_API int Img_OCR(int ImgObj, int first, int last, int flags) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        if (flags == FLAG_STATUS) return im->running.load() ? ERR_STEP_RUNNING : im->status.load();
        if (flags == FLAG_PROGRESS) return im->progress.load();
        if (flags != FLAG_THIS_THREAD && flags != FLAG_BACKGROUND) return ERR_BAD_ARGUMENT;
        if (first < STEP_FIRST || last > STEP_LAST || first > last) return ERR_BAD_ARGUMENT;
        std::unique_lock<std::mutex> lock(im->mutex);
        im->idle.wait(lock, [&] { return !im->busy; });
        join_worker(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        if (flags == FLAG_THIS_THREAD) {
            const int rc = run_steps(*im, first, last);
            im->status.store(rc);
            return rc;
        }
        im->busy = true;
        im->running.store(true);
        im->progress.store(0);
        try {
            im->worker = std::thread([im, first, last] {
                int rc;
                try {
                    rc = run_steps(*im, first, last);
                } catch (const std::bad_alloc&) {
                    rc = ERR_MEMORY;
                } catch (...) {
                    rc = ERR_IMAGE;
                }
                {
                    std::lock_guard<std::mutex> done(im->mutex);
                    im->status.store(rc);
                    im->running.store(false);
                    im->busy = false;
                }
                im->idle.notify_all();
            });
        } catch (...) {
            im->busy = false;
            im->running.store(false);
            return ERR_MEMORY;
        }
        return 0;
    });
}

NSOCR_API int Img_DrawToDC(int ImgObj, void* dc, int x, int y, int w, int h, int flags) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        auto* target = static_cast<NsocrDrawTarget*>(dc);
        if (!target || target->structSize < static_cast<int>(sizeof(NsocrDrawTarget)) || !target->bits ||
            (target->format != 1 && target->format != 2) || target->width <= 0 || target->height <= 0 ||
            target->bytesPerLine < target->width * (target->format == 1 ? 4 : 1) || w <= 0 || h <= 0 ||
            flags != 0)
            return ERR_BAD_ARGUMENT;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        CLocaleScope c_locale;
        PIX* page = im->grey.get();
        PixPtr scaled(w == pixGetWidth(page) && h == pixGetHeight(page) ? pixClone(page)
                                                                         : pixScaleToSize(page, w, h));
        if (scaled && pixGetDepth(scaled.get()) != 8) scaled.reset(pixConvertTo8(scaled.get(), 0));
        if (!scaled) return ERR_MEMORY;
        const l_uint32* data = pixGetData(scaled.get());
        const l_int32 wpl = pixGetWpl(scaled.get());
        const int sw = pixGetWidth(scaled.get()), sh = pixGetHeight(scaled.get());
        const int x0 = std::max(0, x), y0 = std::max(0, y);
        const int x1 = std::min(target->width, x + sw), y1 = std::min(target->height, y + sh);
        for (int ty = y0; ty < y1; ++ty) {
            const l_uint32* src = data + static_cast<size_t>(ty - y) * wpl;
            std::uint8_t* row = target->bits + static_cast<size_t>(ty) * target->bytesPerLine;
            for (int tx = x0; tx < x1; ++tx) {
                const std::uint32_t v = GET_DATA_BYTE(src, tx - x);
                if (target->format == 1)
                    reinterpret_cast<std::uint32_t*>(row)[tx] = 0xFF000000u | (v << 16) | (v << 8) | v;
                else
                    row[tx] = static_cast<std::uint8_t>(v);
            }
        }
        return 0;
    });
}

NSOCR_API int Img_DeleteAllBlocks(int ImgObj) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        drop_zones(*im);
        im->lines.clear();
        im->zoned = im->recognised = false;
        return 0;
    });
}

NSOCR_API int Img_GetBlockCnt(int ImgObj) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        return static_cast<int>(im->zones.size());
    });
}

NSOCR_API int Img_GetBlock(int ImgObj, int index, int* BlkObj) {
    return guarded([&] {
        if (BlkObj) *BlkObj = 0;
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        if (!BlkObj) return ERR_BAD_ARGUMENT;
        ImageLock lock(*im);
        if (index < 0 || index >= static_cast<int>(im->zones.size())) return ERR_BAD_ARGUMENT;
        *BlkObj = im->zones[index].handle;
        return 0;
    });
}

// Page text: words separated by one blank, lines by CR LF, in the order of
// the lines of Blk_GetLineCnt.
NSOCR_API int Img_GetImgText(int ImgObj, char* buf, int size, int /*flags*/) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        std::string text;
        for (size_t i = 0; i < im->lines.size(); ++i) {
            if (i) text += "\r\n";
            text += im->lines[i].text();
        }
        return copy_text(text, buf, size);
    });
}

NSOCR_API int Img_GetPixLineCnt(int ImgObj) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        return im->prepared ? static_cast<int>(im->prep.lines.size()) : 0;
    });
}

NSOCR_API int Img_GetPixLine(int ImgObj, int index, int* X1, int* Y1, int* X2, int* Y2, int* width) {
    return guarded([&] {
        auto im = find<Image>(ImgObj);
        if (!im) return ERR_BAD_HANDLE;
        ImageLock lock(*im);
        if (!im->grey) return ERR_NO_IMAGE;
        if (!im->prepared || index < 0 || index >= static_cast<int>(im->prep.lines.size())) return ERR_BAD_ARGUMENT;
        const RuleLine& l = im->prep.lines[index];
        if (X1) *X1 = l.x1;
        if (Y1) *Y1 = l.y1;
        if (X2) *X2 = l.x2;
        if (Y2) *Y2 = l.y2;
        if (width) *width = l.width;
        return 0;
    });
}

// ---------------------------------------------------------------------------
// Blocks, lines, words and characters

namespace {

// Finds the zone of a block handle; the image is held while the result is used.
template <class F>
int with_zone(int BlkObj, F&& f) {
    auto block = find<Block>(BlkObj);
    if (!block) return ERR_BAD_HANDLE;
    auto im = block->image.lock();
    if (!im) return ERR_BAD_HANDLE;
    ImageLock lock(*im);
    for (ZoneEntry& z : im->zones)
        if (z.block == block) return f(z);
    return ERR_BAD_HANDLE;
}

}  // namespace

NSOCR_API int Blk_GetType(int BlkObj) {
    return guarded([&] { return with_zone(BlkObj, [](ZoneEntry& z) { return z.zone.type; }); });
}

NSOCR_API int Blk_SetType(int BlkObj, int type) {
    return guarded([&] {
        if (type != ZONE_TEXT && type != ZONE_PICTURE) return ERR_BAD_ARGUMENT;
        return with_zone(BlkObj, [type](ZoneEntry& z) {
            z.zone.type = type;
            return 0;
        });
    });
}

NSOCR_API int Blk_GetLineCnt(int BlkObj) {
    return guarded([&] {
        LineView v(BlkObj);
        return v.error() ? v.error() : v.line_count();
    });
}

NSOCR_API int Blk_GetWordCnt(int BlkObj, int line) {
    return guarded([&] {
        LineView v(BlkObj);
        if (v.error()) return v.error();
        const TextLine* l = v.line(line);
        return l ? static_cast<int>(l->words.size()) : ERR_BAD_ARGUMENT;
    });
}

NSOCR_API int Blk_GetWordText(int BlkObj, int line, int word, char* buf, int size) {
    return guarded([&] {
        LineView v(BlkObj);
        if (v.error()) return v.error();
        const Word* w = v.word(line, word);
        return w ? copy_text(w->text(), buf, size) : ERR_BAD_ARGUMENT;
    });
}

NSOCR_API int Blk_GetCharCnt(int BlkObj, int line, int word) {
    return guarded([&] {
        LineView v(BlkObj);
        if (v.error()) return v.error();
        const Word* w = v.word(line, word);
        return w ? static_cast<int>(w->symbols.size()) : ERR_BAD_ARGUMENT;
    });
}

NSOCR_API int Blk_GetCharText(int BlkObj, int line, int word, int ch, int resultIndex, char* buf, int size) {
    return guarded([&] {
        LineView v(BlkObj);
        if (v.error()) return v.error();
        const Symbol* s = v.symbol(line, word, ch);
        if (!s || resultIndex < 0 || resultIndex >= static_cast<int>(s->choices.size())) return ERR_BAD_ARGUMENT;
        return copy_text(resultIndex == 0 ? s->text : s->choices[resultIndex].first, buf, size);
    });
}

NSOCR_API int Blk_GetCharRect(int BlkObj, int line, int word, int ch, int* x, int* y, int* w, int* h) {
    return guarded([&] {
        LineView v(BlkObj);
        if (v.error()) return v.error();
        const Symbol* s = v.symbol(line, word, ch);
        if (!s) return ERR_BAD_ARGUMENT;
        if (x) *x = s->box.x;
        if (y) *y = s->box.y;
        if (w) *w = s->box.w;
        if (h) *h = s->box.h;
        return 0;
    });
}

// Quality 0..1000: ten times the recognizer's confidence, 1000 from 95 up.
NSOCR_API int Blk_GetCharQual(int BlkObj, int line, int word, int ch, int resultIndex) {
    return guarded([&] {
        LineView v(BlkObj);
        if (v.error()) return v.error();
        const Symbol* s = v.symbol(line, word, ch);
        if (!s || resultIndex < 0 || resultIndex >= static_cast<int>(s->choices.size())) return ERR_BAD_ARGUMENT;
        return symbol_quality(s->choices[resultIndex].second);
    });
}
