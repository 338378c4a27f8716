#include "document.h"

#include "codes.h"
#include "ghostscript.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace engine {
namespace {

bool starts_as_pdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[1024] = {};
    in.read(head, sizeof head);
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i + 5 <= n; ++i)
        if (std::memcmp(head + i, "%PDF-", 5) == 0) return true;
    return false;
}

bool is_tiff_format(l_int32 format) {
    switch (format) {
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG:
        return true;
    default:
        return false;
    }
}

// Resolution of one axis as read from the file: below 50 counts as unknown.
int usable_dpi(l_int32 res) { return res >= 50 ? res : 0; }

// 72 and 96 DPI are what screens, cameras and image programs write when they
// know nothing of the paper: such a tag says nothing about the page.
bool screen_default(int dpi) { return dpi == 72 || dpi == 96; }

// No paper page is larger than this on a side; a tag that would make one is wrong.
constexpr double MAX_PAPER_METRES = 1.5;

}  // namespace

PixPtr to_delivered_page(PIX* source, int* source_dpi) {
    if (!source) return nullptr;
    PixPtr pix(pixClone(source));
    if (pixGetSpp(pix.get()) == 4) {
        // Transparent areas become white paper.
        PixPtr flat(pixAlphaBlendUniform(pix.get(), 0xffffff00));
        if (!flat) return nullptr;
        pix = std::move(flat);
    }
    PixPtr grey;
    if (pixGetDepth(pix.get()) == 8 && !pixGetColormap(pix.get()))
        grey.reset(pixCopy(nullptr, pix.get()));
    else
        grey.reset(pixConvertTo8(pix.get(), 0));
    if (!grey || pixGetDepth(grey.get()) != 8) return nullptr;

    int xdpi = usable_dpi(pixGetXRes(source));
    int ydpi = usable_dpi(pixGetYRes(source));
    if (!xdpi && ydpi) xdpi = ydpi;
    if (!ydpi && xdpi) ydpi = xdpi;

    const l_int32 w = pixGetWidth(grey.get());
    const l_int32 h = pixGetHeight(grey.get());
    // A page whose tag is missing, a screen default, or makes it larger than
    // any paper is taken at its pixel size, as a 300-DPI page: resampling a
    // camera picture tagged 72 DPI would make it 17 times larger for nothing.
    if (xdpi && (screen_default(xdpi) || screen_default(ydpi) || w * 0.0254 / xdpi > MAX_PAPER_METRES ||
                 h * 0.0254 / ydpi > MAX_PAPER_METRES))
        xdpi = ydpi = 0;
    if (source_dpi) *source_dpi = xdpi ? xdpi : PAGE_DPI;
    if (xdpi && (xdpi != PAGE_DPI || ydpi != PAGE_DPI)) {
        const double tw = std::round(double(w) * PAGE_DPI / xdpi);
        const double th = std::round(double(h) * PAGE_DPI / ydpi);
        if (tw < 1 || th < 1 || tw > MAX_PAGE_SIDE || th > MAX_PAGE_SIDE) return nullptr;
        PixPtr scaled(pixScaleToSize(grey.get(), static_cast<l_int32>(tw), static_cast<l_int32>(th)));
        if (!scaled) return nullptr;
        if (pixGetDepth(scaled.get()) != 8) {
            PixPtr g(pixConvertTo8(scaled.get(), 0));
            if (!g) return nullptr;
            scaled = std::move(g);
        }
        grey = std::move(scaled);
    } else if (w > MAX_PAGE_SIDE || h > MAX_PAGE_SIDE) {
        return nullptr;
    }
    pixSetResolution(grey.get(), PAGE_DPI, PAGE_DPI);
    return grey;
}

int Document::open(const std::string& path) {
    close();
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ERR_FILE;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return ERR_FILE;
        std::fclose(f);
    }
    CLocaleScope c_locale;
    path_ = path;
    if (starts_as_pdf(path)) {
        if (!ghostscript_available()) {
            path_.clear();
            return ERR_GHOSTSCRIPT;
        }
        int count = 0;
        int rc = ghostscript_page_count(path, count);
        if (rc == 0) rc = ghostscript_render_page(path, 0, first_);
        if (rc != 0) {
            close();
            return rc;
        }
        kind_ = Kind::pdf;
        pages_ = count;
        first_dpi_ = PAGE_DPI;
        return 0;
    }
    l_int32 format = IFF_UNKNOWN;
    if (findFileFormat(path.c_str(), &format) != 0 || format == IFF_UNKNOWN) {
        close();
        return ERR_IMAGE;
    }
    if (is_tiff_format(format)) {
        FILE* f = std::fopen(path.c_str(), "rb");
        l_int32 n = 0;
        const bool counted = f && tiffGetCount(f, &n) == 0 && n > 0;
        if (f) std::fclose(f);
        if (!counted) {
            close();
            return ERR_IMAGE;
        }
        kind_ = Kind::tiff;
        pages_ = n;
    } else {
        kind_ = Kind::raster;
        pages_ = 1;
    }
    PixPtr raw(kind_ == Kind::tiff ? pixReadTiff(path.c_str(), 0)
               // A JPEG picture is decoded straight to grey: a camera's colour
               // picture would take four times the memory for nothing.
               : format == IFF_JFIF_JPEG ? pixReadJpeg(path.c_str(), 0, 1, nullptr, L_JPEG_READ_LUMINANCE)
                                         : pixRead(path.c_str()));
    first_ = to_delivered_page(raw.get(), &first_dpi_);
    if (!first_) {
        close();
        return ERR_IMAGE;
    }
    return 0;
}

void Document::close() {
    kind_ = Kind::none;
    path_.clear();
    pages_ = 0;
    first_.reset();
    first_dpi_ = PAGE_DPI;
}

int Document::read_page(int index, PixPtr& out, int* source_dpi) {
    out.reset();
    if (!is_open()) return ERR_NO_IMAGE;
    if (index < 0 || index >= pages_) return ERR_BAD_ARGUMENT;
    if (index == 0 && first_) {
        out = clone(first_.get());
        if (source_dpi) *source_dpi = first_dpi_;
        return 0;
    }
    CLocaleScope c_locale;
    if (kind_ == Kind::pdf) {
        const int rc = ghostscript_render_page(path_, index, out);
        if (rc == 0 && source_dpi) *source_dpi = PAGE_DPI;
        return rc;
    }
    PixPtr raw(pixReadTiff(path_.c_str(), index));
    if (!raw) return ERR_IMAGE;
    out = to_delivered_page(raw.get(), source_dpi);
    return out ? 0 : ERR_IMAGE;
}

}  // namespace engine
