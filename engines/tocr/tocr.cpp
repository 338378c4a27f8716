// libTOCR.so: recognition jobs in job slots, with results as packed records.
//
// A job reads one page of a TIFF or bitmap file, recognises it in a thread of
// its own and keeps the result (a header and one item per character, word end
// and line end) until the next job of the slot or its shutdown.

#include "tocr_api.h"

#include "codes.h"
#include "document.h"
#include "glyphs.h"
#include "pix.h"
#include "prepare.h"
#include "recognizer.h"
#include "scale.h"
#include "unread.h"

#include <cstdlib>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace engine;

namespace {

constexpr std::int32_t HEADER_STRUCT_ID = 1;

enum class JobState { none, busy, done, failed };

struct Slot {
    bool used = false;
    std::atomic<std::int32_t> error_mode{0};
    std::thread worker;
    JobState state = JobState::none;
    bool reported = false;              // already answered by TOCRWaitForAnyJob
    std::int32_t failure = TOCR_OK;
    std::vector<std::uint8_t> results;  // header + items of the last finished job
    std::atomic<float> progress{0.0f};
};

std::mutex slots_mutex;
std::condition_variable job_ended;
std::array<Slot, TOCR_JOB_SLOTS> slots;   // guarded by slots_mutex
std::atomic<std::int32_t> default_error_mode{0};

bool valid_slot(std::int32_t job) { return job >= 0 && job < TOCR_JOB_SLOTS && slots[job].used; }

const char* message_of(std::int32_t code) {
    switch (code) {
    case TOCR_OK: return "no error";
    case TOCRERR_ILLEGALJOBNO: return "illegal job number";
    case TOCRERR_NOFREESLOT: return "no free job slot";
    case TOCRERR_BADARGUMENT: return "bad argument";
    case TOCRERR_FILE: return "input file missing or unreadable";
    case TOCRERR_IMAGE: return "input is not a readable page";
    case TOCRERR_JOBBUSY: return "a job is already running";
    case TOCRERR_NOJOB: return "no job started";
    case TOCRERR_RECOGNIZER: return "recognition language data missing";
    case TOCRERR_UNSUPPORTED: return "not supported on this platform";
    case TOCRERR_MEMORY: return "out of memory";
    default: return "unknown error";
    }
}

// Error modes 1 and 2 report on stderr; no mode ever opens a window.
std::int32_t fail(std::int32_t job, std::int32_t code, const char* call) {
    // Called with or without the slot table held: only atomic values are read.
    const std::int32_t mode = job >= 0 && job < TOCR_JOB_SLOTS ? slots[job].error_mode.load() : default_error_mode.load();
    if (code != TOCR_OK && (mode == 1 || mode == 2))
        std::fprintf(stderr, "TOCR %s (job %d): error %d, %s\n", call, job, code, message_of(code));
    return code;
}

template <class F>
std::int32_t guarded(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return TOCRERR_MEMORY;
    } catch (...) {
        return TOCRERR_BADARGUMENT;
    }
}

// Recognizers are costly to start: finished jobs hand theirs back for the next.
std::mutex pool_mutex;
std::vector<std::unique_ptr<Recognizer>> pool;
// As many as jobs run at once, one per core, so that pages recognised side by
// side each find one ready.
const size_t POOL_SIZE = std::max<size_t>(4, std::thread::hardware_concurrency());

std::unique_ptr<Recognizer> acquire_recognizer() {
    std::lock_guard<std::mutex> lock(pool_mutex);
    if (pool.empty()) return std::make_unique<Recognizer>();
    auto r = std::move(pool.back());
    pool.pop_back();
    return r;
}

void release_recognizer(std::unique_ptr<Recognizer> r) {
    std::lock_guard<std::mutex> lock(pool_mutex);
    if (pool.size() < POOL_SIZE) pool.push_back(std::move(r));
}

std::int16_t to16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

std::int16_t utf16_unit(const std::string& text) {
    const char32_t cp = first_code_point(text);
    if (cp < 0x10000) return static_cast<std::int16_t>(static_cast<std::uint16_t>(cp));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
}

TOCRResultsItem item(std::int16_t code, float confidence, const Rect& b) {
    TOCRResultsItem it{};
    it.StructId = 0;
    it.OCRCha = code;
    it.Confidence = confidence;
    it.XPos = to16(b.x);
    it.YPos = to16(b.y);
    it.XDim = to16(b.w);
    it.YDim = to16(b.h);
    return it;
}

// Items in reading order: the characters of each word, a blank after each
// word and a carriage return after each line.
std::vector<std::uint8_t> build_results(const std::vector<TextLine>& lines) {
    std::vector<TOCRResultsItem> items;
    double confidence_sum = 0.0;
    int characters = 0;
    for (const TextLine& line : lines) {
        int line_chars = 0, line_width = 0;
        for (const Word& w : line.words)
            for (const Symbol& s : w.symbols) {
                ++line_chars;
                line_width += s.box.w;
            }
        const int average = line_chars ? std::max(1, line_width / line_chars) : 1;
        for (size_t wi = 0; wi < line.words.size(); ++wi) {
            const Word& w = line.words[wi];
            for (const Symbol& s : w.symbols) {
                const float c = std::clamp(s.confidence / 100.0f, 0.0f, 1.0f);
                items.push_back(item(utf16_unit(s.text), c, s.box));
                confidence_sum += c;
                ++characters;
            }
            const int after = w.box.right() + 1;
            const int gap = wi + 1 < line.words.size() ? std::max(0, line.words[wi + 1].box.x - after) : average;
            items.push_back(item(32, 1.0f, Rect{after, w.box.y, gap, w.box.h}));
        }
        items.push_back(item(13, 1.0f, Rect{line.box.right() + 1, line.box.y, average, line.box.h}));
    }
    TOCRResultsHeader header{};
    header.StructId = HEADER_STRUCT_ID;
    header.XPixelsPerInch = PAGE_DPI;
    header.YPixelsPerInch = PAGE_DPI;
    header.NumItems = static_cast<std::int32_t>(items.size());
    float mean = characters ? static_cast<float>(confidence_sum / characters) : 0.0f;
    // A page with characters never reports a mean of zero.
    if (characters && mean <= 1e-6f) mean = 1e-6f;
    header.MeanConfidence = mean;
    std::vector<std::uint8_t> out(sizeof header + items.size() * sizeof(TOCRResultsItem));
    std::memcpy(out.data(), &header, sizeof header);
    if (!items.empty()) std::memcpy(out.data() + sizeof header, items.data(), items.size() * sizeof(TOCRResultsItem));
    return out;
}

struct JobInput {
    std::string file;
    std::int32_t type = 0;
    std::int32_t page = 0;
    TOCRProcessOptions options{};
};

std::int32_t run_job(const JobInput& in, std::atomic<float>& progress, std::vector<std::uint8_t>& results) {
    CLocaleScope c_locale;
    silence_leptonica();
    Document doc;
    int rc = doc.open(in.file);
    if (rc == ERR_FILE) return TOCRERR_FILE;
    if (rc == ERR_MEMORY) return TOCRERR_MEMORY;
    if (rc != 0) return TOCRERR_IMAGE;
    const int page = in.type == 0 ? in.page : 0;
    PixPtr grey;
    int source_dpi = PAGE_DPI;
    if (page < 0 || page >= doc.page_count() || doc.read_page(page, grey, &source_dpi) != 0) return TOCRERR_IMAGE;
    progress.store(0.1f);

    PrepareOptions popt;
    popt.remove_garbage = in.options.NoiseRemoveOff == 0;
    popt.find_lines = true;
    popt.source_dpi = source_dpi;
    PreparedPage prep;
    if (prepare_page(grey.get(), popt, prep) != 0) return TOCRERR_IMAGE;
    // Long ruling lines are taken out before reading unless asked otherwise.
    // A photographed sheet keeps its page as it came for the warping: its
    // lines, slanted and bent by the perspective, are found again on the
    // warped sheet, where they run straight.
    const bool erase = in.options.LineRemoveOff == 0;
    PixPtr unerased(prep.sheet_found ? pixCopy(nullptr, prep.work.get()) : nullptr);
    if (prep.sheet_found && !unerased) return TOCRERR_MEMORY;
    if (erase) erase_rules(prep);
    progress.store(0.25f);

    RecognizerSettings settings;
    settings.languages = "fra";
    for (int c = 1; c < 256; ++c)
        if (in.options.DisableCharacter[c] != 0) {
            const char32_t cp = static_cast<char32_t>(c);
            if (cp < 0x80) {
                settings.blacklist += static_cast<char>(cp);
            } else {
                settings.blacklist += static_cast<char>(0xC0 | (cp >> 6));
                settings.blacklist += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
    auto recognizer = acquire_recognizer();
    if (recognizer->configure(settings) != 0) return TOCRERR_RECOGNIZER;
    // The TOCR interface has no option for it: the program names the
    // longest recognition of a page (ms) in the environment.
    const char* limite = std::getenv("TALVANE_OCR_LIMITE_MS");
    recognizer->set_time_limit_ms(limite ? std::atoi(limite) : 0);
    // A page whose print is too small or too large is read resampled, its
    // boxes then brought back to the page's own pixels.
    PixPtr work = resampled(prep.work.get(), prep.scale);
    PixPtr rules = prep.rules ? resampled(prep.rules.get(), prep.scale) : nullptr;
    PixPtr unsharpened = prep.unsharpened ? resampled(prep.unsharpened.get(), prep.scale) : nullptr;
    if (prep.unsharpened && !unsharpened) return TOCRERR_MEMORY;
    if (!work || (prep.rules && !rules)) return TOCRERR_MEMORY;
    const bool sectioning = in.options.SectioningOn != 0;
    // One reading of `page` (the page resampled, or the sheet warped upright),
    // its boxes fitted to the ink of the binary image the recognizer read
    // (grey print on a shaded page is missing from a single page threshold).
    // The warped sheet of a photograph is read by the blocks of its layout
    // whatever the sectioning asked, as the other engine reads it: warped
    // from corners found on the page reduced by 8, its rows are never quite
    // straight, and read as one block across the sheet whole rows of it are
    // lost. Its lines are joined into rows afterwards, as the page's are.
    auto read = [&](PIX* page, PIX* page_rules, bool sheet, float from, float span,
                    std::vector<TextLine>& lines) -> std::int32_t {
        PixPtr read_binary;
        const int r = recognizer->read(page, Recognizer::new_page_key(), Rect{}, sectioning || sheet,
                                       [&](int p) { progress.store(from + span * static_cast<float>(p) / 100.0f); },
                                       lines, &read_binary);
        if (r != 0) return TOCRERR_RECOGNIZER;
        PixPtr ink;
        if (read_binary)
            ink.reset(page_rules ? pixSubtract(nullptr, read_binary.get(), page_rules)
                                 : pixClone(read_binary.get()));
        else if (sheet)
            ink.reset(pixThresholdToBinary(page, 128));
        else
            ink = resampled(prep.ink.get(), prep.scale);
        if (!ink) return TOCRERR_MEMORY;
        // The page read as one block is sized by its ordinary print: small
        // print beside it comes out as unsure scraps, read again alone; ink
        // no word covers, in rows of glyphs, is text the reading left out,
        // each row read again on its own and its sure words kept; a line
        // printed up or down the margin is read turned level, and stays a
        // line of its own, its symbols stacked. The unsure words of a page
        // sharpened (enlarged from a low resolution) are read again from
        // the page as it was before.
        std::vector<TextLine> vertical;
        if (!sheet) {
            PIX* binary = read_binary ? read_binary.get() : ink.get();
            int u = read_poor_lines_again(*recognizer, page, binary, page_rules, lines);
            if (u == 0) u = read_unread_rows(*recognizer, page, binary, page_rules, ink.get(), lines);
            if (u == 0 && unsharpened)
                u = read_unsure_words_again(*recognizer, page, unsharpened.get(), page_rules, lines);
            if (u == 0) u = read_vertical_rows(*recognizer, page, ink.get(), lines, vertical);
            if (u == ERR_MEMORY) return TOCRERR_MEMORY;
            if (u != 0) return TOCRERR_RECOGNIZER;
        }
        for (TextLine& line : lines)
            fit_line_boxes(ink.get(), line);
        finish_lines(lines);
        if (!vertical.empty()) {
            // Its words stay in the order read (a row's words go left to right).
            for (TextLine& l : vertical) {
                l.box = Rect{};
                for (const Word& w : l.words) l.box = l.box.united(w.box);
                lines.push_back(std::move(l));
            }
            std::stable_sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) {
                return std::tie(a.box.y, a.box.x) < std::tie(b.box.y, b.box.x);
            });
        }
        return TOCR_OK;
    };
    std::vector<TextLine> lines;
    if (prep.sheet_found) {
        // A photographed sheet whose edges were found is read warped into an
        // upright rectangle, its boxes then brought back to the page, and read
        // as it stands: the warped reading is kept unless it is clearly the
        // worse (a sheet found wrongly, a warping that harms the print).
        std::array<double, 8> back{};
        const SheetQuad quad = scaled_quad(prep.sheet, prep.scale);
        PixPtr photo = resampled(unerased.get(), prep.scale);
        PixPtr sheet(photo ? straighten_sheet(photo.get(), quad, back) : nullptr);
        // The sheet prepared as a page of its own (its paper already evened,
        // its print already sharpened where it had to be, the page already
        // reduced to the resolution it holds where it came enlarged).
        PrepareOptions sheet_options = popt;
        sheet_options.source_dpi = PAGE_DPI;
        sheet_options.find_enlargement = false;
        PreparedPage sheet_prep;
        std::vector<TextLine> straightened;
        if (!sheet || prepare_page(sheet.get(), sheet_options, sheet_prep) != 0) {
            rc = TOCRERR_MEMORY;
        } else {
            if (erase) erase_rules(sheet_prep);
            pixSetResolution(sheet_prep.work.get(), PAGE_DPI, PAGE_DPI);
            rc = read(sheet_prep.work.get(), sheet_prep.rules.get(), true, 0.25f, 0.35f, straightened);
        }
        if (rc == TOCR_OK) {
            sheet_lines_to_photo(back, straightened);
            rc = read(work.get(), rules.get(), false, 0.6f, 0.35f, lines);
        }
        if (rc == TOCR_OK && !unstraightened_reading_stands(straightened, lines)) lines = std::move(straightened);
    } else {
        rc = read(work.get(), rules.get(), false, 0.25f, 0.7f, lines);
    }
    release_recognizer(std::move(recognizer));
    if (rc != TOCR_OK) return rc;
    unscale_lines(lines, prep.scale, pixGetWidth(grey.get()), pixGetHeight(grey.get()));
    results = build_results(lines);
    progress.store(1.0f);
    return TOCR_OK;
}

void join_slot(std::unique_lock<std::mutex>& lock, std::int32_t job) {
    Slot& s = slots[job];
    job_ended.wait(lock, [&] { return s.state != JobState::busy; });
    if (s.worker.joinable()) {
        std::thread t = std::move(s.worker);
        lock.unlock();
        t.join();
        lock.lock();
    }
}

void free_slot(std::unique_lock<std::mutex>& lock, std::int32_t job) {
    join_slot(lock, job);
    Slot& s = slots[job];
    s.used = false;
    s.state = JobState::none;
    s.reported = false;
    s.failure = TOCR_OK;
    s.results.clear();
    s.results.shrink_to_fit();
    s.progress.store(0.0f);
}

std::int32_t status_of(const Slot& s) {
    switch (s.state) {
    case JobState::busy: return TOCRJOBSTATUS_BUSY;
    case JobState::done: return TOCRJOBSTATUS_DONE;
    default: return TOCRJOBSTATUS_ERROR;
    }
}

std::int32_t copy_results(std::int32_t job, std::int32_t* ResultsInf, void* Results, const char* call) {
    if (!ResultsInf) return fail(job, TOCRERR_BADARGUMENT, call);
    std::unique_lock<std::mutex> lock(slots_mutex);
    if (!valid_slot(job)) return fail(job, TOCRERR_ILLEGALJOBNO, call);
    Slot& s = slots[job];
    if (s.state != JobState::done || s.results.empty()) {
        *ResultsInf = -1;
        return TOCR_OK;
    }
    *ResultsInf = static_cast<std::int32_t>(s.results.size());
    if (Results) std::memcpy(Results, s.results.data(), s.results.size());
    return TOCR_OK;
}

}  // namespace

TOCR_API std::int32_t TOCRInitialise(std::int32_t* JobNo) {
    return guarded([&] {
        if (!JobNo) return fail(-1, TOCRERR_BADARGUMENT, "TOCRInitialise");
        *JobNo = -1;
        std::unique_lock<std::mutex> lock(slots_mutex);
        for (std::int32_t i = 0; i < TOCR_JOB_SLOTS; ++i) {
            Slot& s = slots[i];
            if (s.used) continue;
            s.used = true;
            s.error_mode = default_error_mode.load();
            s.state = JobState::none;
            s.reported = false;
            s.results.clear();
            s.progress.store(0.0f);
            *JobNo = i;
            return TOCR_OK;
        }
        return fail(-1, TOCRERR_NOFREESLOT, "TOCRInitialise");
    });
}

TOCR_API std::int32_t TOCRShutdown(std::int32_t JobNo) {
    return guarded([&] {
        std::unique_lock<std::mutex> lock(slots_mutex);
        if (JobNo == -1) {
            for (std::int32_t i = 0; i < TOCR_JOB_SLOTS; ++i)
                if (slots[i].used) free_slot(lock, i);
            return TOCR_OK;
        }
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRShutdown");
        free_slot(lock, JobNo);
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRSetErrorMode(std::int32_t JobNo, std::int32_t ErrorMode) {
    return guarded([&] {
        std::lock_guard<std::mutex> lock(slots_mutex);
        if (ErrorMode < 0 || ErrorMode > 2) return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRSetErrorMode");
        if (JobNo == -1) {
            default_error_mode = ErrorMode;
            for (Slot& s : slots)
                s.error_mode = ErrorMode;
            return TOCR_OK;
        }
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRSetErrorMode");
        slots[JobNo].error_mode = ErrorMode;
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRGetErrorMode(std::int32_t JobNo, std::int32_t* ErrorMode) {
    return guarded([&] {
        std::lock_guard<std::mutex> lock(slots_mutex);
        if (!ErrorMode) return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRGetErrorMode");
        if (JobNo == -1) {
            *ErrorMode = default_error_mode.load();
            return TOCR_OK;
        }
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRGetErrorMode");
        *ErrorMode = slots[JobNo].error_mode.load();
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRGetJobDBInfo(std::int32_t* JobSlotInf) {
    return guarded([&] {
        std::lock_guard<std::mutex> lock(slots_mutex);
        if (!JobSlotInf) return fail(-1, TOCRERR_BADARGUMENT, "TOCRGetJobDBInfo");
        for (int i = 0; i < TOCR_JOB_SLOTS; ++i)
            JobSlotInf[i] = !slots[i].used ? 0 : slots[i].state == JobState::busy ? 2 : 1;
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRDoJob(std::int32_t JobNo, TOCRJobInfo* JobInfo) {
    return guarded([&] {
        std::unique_lock<std::mutex> lock(slots_mutex);
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRDoJob");
        if (!JobInfo || !JobInfo->InputFile || (JobInfo->JobType != 0 && JobInfo->JobType != 1))
            return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRDoJob");
        Slot& s = slots[JobNo];
        if (s.state == JobState::busy) return fail(JobNo, TOCRERR_JOBBUSY, "TOCRDoJob");
        if (s.worker.joinable()) {
            std::thread t = std::move(s.worker);
            lock.unlock();
            t.join();
            lock.lock();
        }
        JobInput in;
        in.file = JobInfo->InputFile;
        in.type = JobInfo->JobType;
        in.page = JobInfo->PageNo;
        in.options = JobInfo->ProcessOptions;
        s.state = JobState::busy;
        s.reported = false;
        s.failure = TOCR_OK;
        s.results.clear();
        s.progress.store(0.0f);
        s.worker = std::thread([JobNo, in = std::move(in)] {
            Slot& slot = slots[JobNo];
            std::vector<std::uint8_t> results;
            std::int32_t rc;
            try {
                rc = run_job(in, slot.progress, results);
            } catch (const std::bad_alloc&) {
                rc = TOCRERR_MEMORY;
            } catch (...) {
                rc = TOCRERR_IMAGE;
            }
            {
                std::lock_guard<std::mutex> done(slots_mutex);
                slot.results = std::move(results);
                slot.failure = rc;
                slot.state = rc == TOCR_OK ? JobState::done : JobState::failed;
                if (rc != TOCR_OK) fail(JobNo, rc, "TOCRDoJob");
            }
            job_ended.notify_all();
        });
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRWaitForJob(std::int32_t JobNo, std::int32_t* JobStatus) {
    return guarded([&] {
        if (!JobStatus) return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRWaitForJob");
        std::unique_lock<std::mutex> lock(slots_mutex);
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRWaitForJob");
        if (slots[JobNo].state == JobState::none) return fail(JobNo, TOCRERR_NOJOB, "TOCRWaitForJob");
        join_slot(lock, JobNo);
        *JobStatus = status_of(slots[JobNo]);
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRWaitForAnyJob(std::int32_t* WaitAnyStatus, std::int32_t* JobNo) {
    return guarded([&] {
        if (!WaitAnyStatus || !JobNo) return fail(-1, TOCRERR_BADARGUMENT, "TOCRWaitForAnyJob");
        std::unique_lock<std::mutex> lock(slots_mutex);
        for (;;) {
            bool running = false;
            for (std::int32_t i = 0; i < TOCR_JOB_SLOTS; ++i) {
                Slot& s = slots[i];
                if (!s.used || s.state == JobState::none) continue;
                if (s.state == JobState::busy) {
                    running = true;
                    continue;
                }
                if (!s.reported) {
                    s.reported = true;
                    *JobNo = i;
                    *WaitAnyStatus = status_of(s);
                    return TOCR_OK;
                }
            }
            if (!running) return fail(-1, TOCRERR_NOJOB, "TOCRWaitForAnyJob");
            job_ended.wait(lock);
        }
    });
}

TOCR_API std::int32_t TOCRGetJobStatus(std::int32_t JobNo, std::int32_t* JobStatus) {
    return guarded([&] {
        if (!JobStatus) return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRGetJobStatus");
        std::lock_guard<std::mutex> lock(slots_mutex);
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRGetJobStatus");
        if (slots[JobNo].state == JobState::none) return fail(JobNo, TOCRERR_NOJOB, "TOCRGetJobStatus");
        *JobStatus = status_of(slots[JobNo]);
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRGetJobStatusEx(std::int32_t JobNo, std::int32_t* JobStatus, float* Progress,
                                         std::int32_t* AutoOrientation) {
    return guarded([&] {
        if (!JobStatus) return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRGetJobStatusEx");
        std::lock_guard<std::mutex> lock(slots_mutex);
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRGetJobStatusEx");
        const Slot& s = slots[JobNo];
        if (s.state == JobState::none) return fail(JobNo, TOCRERR_NOJOB, "TOCRGetJobStatusEx");
        *JobStatus = status_of(s);
        if (Progress) *Progress = s.progress.load();
        if (AutoOrientation) *AutoOrientation = 0;
        return TOCR_OK;
    });
}

// The message fits a buffer of 256 bytes.
TOCR_API std::int32_t TOCRGetJobStatusMsg(std::int32_t JobNo, char* Msg) {
    return guarded([&] {
        if (!Msg) return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRGetJobStatusMsg");
        std::lock_guard<std::mutex> lock(slots_mutex);
        if (!valid_slot(JobNo)) return fail(JobNo, TOCRERR_ILLEGALJOBNO, "TOCRGetJobStatusMsg");
        const Slot& s = slots[JobNo];
        std::string text;
        switch (s.state) {
        case JobState::none: text = "no job started"; break;
        case JobState::busy: text = "job running"; break;
        case JobState::done: text = "job done"; break;
        case JobState::failed: text = std::string("job failed: ") + message_of(s.failure); break;
        }
        text.resize(std::min<size_t>(text.size(), 255));
        std::memcpy(Msg, text.c_str(), text.size() + 1);
        return TOCR_OK;
    });
}

TOCR_API std::int32_t TOCRGetJobResults(std::int32_t JobNo, std::int32_t* ResultsInf, void* Results) {
    return guarded([&] { return copy_results(JobNo, ResultsInf, Results, "TOCRGetJobResults"); });
}

TOCR_API std::int32_t TOCRGetJobResultsEx(std::int32_t JobNo, std::int32_t Mode, std::int32_t* ResultsInf,
                                          void* Results) {
    return guarded([&] {
        if (Mode != 0) return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRGetJobResultsEx");
        return copy_results(JobNo, ResultsInf, Results, "TOCRGetJobResultsEx");
    });
}

// Pages of a TIFF file (job type 0), or 1 for a bitmap file (job type 1).
TOCR_API std::int32_t TOCRGetNumPages(std::int32_t JobNo, const char* TifFilename, std::int32_t JobType,
                                      std::int32_t* NumPages) {
    return guarded([&] {
        if (!TifFilename || !NumPages || (JobType != 0 && JobType != 1))
            return fail(JobNo, TOCRERR_BADARGUMENT, "TOCRGetNumPages");
        *NumPages = 0;
        silence_leptonica();
        FILE* f = std::fopen(TifFilename, "rb");
        if (!f) return fail(JobNo, TOCRERR_FILE, "TOCRGetNumPages");
        if (JobType == 1) {
            std::fclose(f);
            *NumPages = 1;
            return TOCR_OK;
        }
        l_int32 n = 0;
        const bool ok = tiffGetCount(f, &n) == 0 && n > 0;
        std::fclose(f);
        if (!ok) return fail(JobNo, TOCRERR_IMAGE, "TOCRGetNumPages");
        *NumPages = n;
        return TOCR_OK;
    });
}

// Conversions to and from Windows bitmaps have no use on this platform.
TOCR_API std::int32_t TOCRConvertTIFFtoDIB(std::int32_t JobNo, const char*, const char*, std::int32_t) {
    return fail(JobNo, TOCRERR_UNSUPPORTED, "TOCRConvertTIFFtoDIB");
}

TOCR_API std::int32_t TOCRConvertFormat(std::int32_t JobNo, void**, std::int32_t, void**, std::int32_t,
                                        std::int32_t) {
    return fail(JobNo, TOCRERR_UNSUPPORTED, "TOCRConvertFormat");
}

TOCR_API std::int32_t TOCRRotateMonoBitmap(void**, std::int32_t, std::int32_t, std::int32_t) {
    return fail(-1, TOCRERR_UNSUPPORTED, "TOCRRotateMonoBitmap");
}
