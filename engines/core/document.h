// A document file opened by an engine: its pages, each delivered as an 8-bit
// grey page at 300 DPI.
#pragma once

#include "codes.h"
#include "pix.h"

#include <string>

namespace engine {

class Document {
public:
    enum class Kind { none, raster, tiff, pdf };

    // Opens a file and decodes its first page. TIFF (several pages), BMP, JPEG,
    // PNG, GIF, PNM and PDF (through Ghostscript) are read.
    // Returns 0, ERR_FILE, ERR_IMAGE, ERR_GHOSTSCRIPT or ERR_MEMORY.
    int open(const std::string& path);
    void close();

    bool is_open() const { return kind_ != Kind::none; }
    Kind kind() const { return kind_; }
    int page_count() const { return pages_; }
    const std::string& path() const { return path_; }

    // Decodes page `index` (0-based). `out` is 8-bit grey at 300 DPI.
    // `source_dpi` receives the horizontal resolution the page was taken at
    // (300 when the file gives none or one that is not used; the image's own
    // for a PDF page that is mostly one image of a lower resolution, enlarged
    // to the page). Returns 0 or an error code.
    int read_page(int index, PixPtr& out, int* source_dpi = nullptr);

private:
    Kind kind_ = Kind::none;
    std::string path_;
    int pages_ = 0;
    PixPtr first_;     // first page, decoded when the file is opened
    int first_dpi_ = PAGE_DPI;
};

// Converts any Leptonica image to 8-bit grey at 300 DPI: colour and alpha are
// flattened, and a page whose resolution is known (at least 50 DPI) and not 300
// is resampled. A page without a resolution, tagged 72 or 96 DPI, or whose tag
// would make it larger than 1.5 m on a side is taken at its pixel size.
// Returns null when the page cannot be delivered (ERR_IMAGE).
PixPtr to_delivered_page(PIX* source, int* source_dpi = nullptr);

// Largest page side: result coordinates are 16-bit values.
constexpr int MAX_PAGE_SIDE = 32767;

}  // namespace engine
