// One Tesseract instance and the reading of its results.
#pragma once

#include "pix.h"
#include "text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace engine {

struct RecognizerSettings {
    std::string data_path;    // empty = Tesseract's own folder
    std::string languages;    // e.g. "fra" or "fra+eng"
    std::string whitelist;    // empty = every character
    std::string blacklist;
    bool operator==(const RecognizerSettings&) const = default;
};

// A zone found by the layout analysis: 1 = text, 4 = picture.
struct Zone {
    Rect box;
    int type = 1;
};

constexpr int ZONE_TEXT = 1;
constexpr int ZONE_PICTURE = 4;

class Recognizer {
public:
    Recognizer();
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Starts Tesseract with these settings, or restarts it when they changed.
    // Returns 0 or ERR_RECOGNIZER.
    int configure(const RecognizerSettings& settings);

    // Each page handed to the recognizer has a process-wide unique key, so that
    // the layout found by `find_zones` is reused by the next `read_page` of the
    // same page.
    static std::uint64_t new_page_key();

    // Layout analysis of a page (automatic segmentation).
    int find_zones(PIX* work, std::uint64_t key, std::vector<Zone>& zones);

    // Recognises the page, or the rectangle `area` of it when not empty, with
    // automatic segmentation (`auto_segment`) or as one block. `progress`
    // receives 0..100 while it runs. `thresholded`, when given, receives the
    // binary image (1 = ink) the recognizer read, in the frame of `work`
    // (null when the rectangle or the recognizer gives none).
    int read(PIX* work, std::uint64_t key, const Rect& area, bool auto_segment,
             const std::function<void(int)>& progress, std::vector<TextLine>& lines,
             PixPtr* thresholded = nullptr);

    std::mutex& mutex() { return mutex_; }

    // Longest run of one `read`, in milliseconds (0: no limit). Past it the
    // recognizer is stopped through its monitor and `read` gives
    // ERR_TIME_LIMIT with no lines.
    void set_time_limit_ms(int ms) { time_limit_ms_ = ms > 0 ? ms : 0; }

private:
    void set_page(PIX* work, std::uint64_t key);

    std::unique_ptr<tesseract::TessBaseAPI> api_;
    RecognizerSettings settings_;
    bool ready_ = false;
    std::uint64_t page_key_ = 0;   // page currently set in the API
    bool layout_ready_ = false;    // its automatic layout is in place
    int time_limit_ms_ = 0;
    std::mutex mutex_;
};

// Quality of a symbol on the NSOCR scale 0..1000.
int symbol_quality(float confidence);

}  // namespace engine
