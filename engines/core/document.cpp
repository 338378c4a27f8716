#include "document.h"

#include "codes.h"
#include "ghostscript.h"
#include "pdf_page.h"

#include <sys/stat.h>

#include <algorithm>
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

// No paper page is larger than this on a side, nor smaller than the other
// bound on its longer side; a tag that would make one is wrong.
constexpr double MAX_PAPER_METRES = 1.5;
constexpr double MIN_PAPER_METRES = 0.025;

// A page taking more memory than this once decoded is not decoded at all: it
// is out of proportion with any page (a JPEG is decoded reduced instead).
constexpr double MAX_DECODED_BYTES = 400.0e6;

double decoded_bytes(l_int32 w, l_int32 h, l_int32 bps, l_int32 spp) {
    return double(w) * h * std::max(1, bps) * std::max(1, spp) / 8.0;
}

// A page taken at its pixel size larger than the largest page is reduced
// into it.
PixPtr within_page_bounds(PixPtr pix) {
    if (!pix) return pix;
    const double w = pixGetWidth(pix.get()), h = pixGetHeight(pix.get());
    double f = 1.0;
    if (w * h > MAX_PAGE_PIXELS) f = std::sqrt(MAX_PAGE_PIXELS / (w * h));
    f = std::min({f, MAX_DELIVERED_SIDE / w, MAX_DELIVERED_SIDE / h});
    if (f >= 1.0) return pix;
    const l_int32 tw = std::max<l_int32>(1, static_cast<l_int32>(std::lround(w * f)));
    const l_int32 th = std::max<l_int32>(1, static_cast<l_int32>(std::lround(h * f)));
    PixPtr scaled(pixScaleToSize(pix.get(), tw, th));
    if (scaled && pixGetDepth(scaled.get()) != 8) scaled.reset(pixConvertTo8(scaled.get(), 0));
    return scaled;
}

// Reads a raster page file, a JPEG reduced at decoding when its full size
// would exceed the largest page, and nothing whose size is out of all
// proportion. Null when unreadable or too large.
PixPtr read_raster(const std::string& path, l_int32 format) {
    l_int32 w = 0, h = 0, bps = 0, spp = 0;
    l_int32 found = 0, cmap = 0;
    if (pixReadHeader(path.c_str(), &found, &w, &h, &bps, &spp, &cmap) != 0 || w <= 0 || h <= 0) return nullptr;
    const double pixels = double(w) * double(h);
    if (format == IFF_JFIF_JPEG) {
        // A camera's colour picture is decoded straight to grey: colour would
        // take four times the memory for nothing.
        l_int32 reduction = 1;
        while (reduction < 8 && pixels / (double(reduction) * reduction) > MAX_PAGE_PIXELS) reduction *= 2;
        if (pixels / (double(reduction) * reduction) > MAX_DECODED_BYTES) return nullptr;
        PixPtr pix(pixReadJpeg(path.c_str(), 0, reduction, nullptr, L_JPEG_READ_LUMINANCE));
        if (pix && reduction > 1) {
            // The resolution describes the picture as stored, not as reduced.
            pixSetResolution(pix.get(), pixGetXRes(pix.get()) / reduction, pixGetYRes(pix.get()) / reduction);
        }
        return pix;
    }
    if (decoded_bytes(w, h, bps, spp) > MAX_DECODED_BYTES) return nullptr;
    return PixPtr(pixRead(path.c_str()));
}

// Reads one page of a TIFF file, unless its size is out of all proportion.
PixPtr read_tiff_page(const std::string& path, int index) {
    l_int32 w = 0, h = 0, bps = 0, spp = 0, res = 0, cmap = 0, format = 0;
    if (readHeaderTiff(path.c_str(), index, &w, &h, &bps, &spp, &res, &cmap, &format) != 0 || w <= 0 ||
        h <= 0 || decoded_bytes(w, h, bps, spp) > MAX_DECODED_BYTES)
        return nullptr;
    return PixPtr(pixReadTiff(path.c_str(), index));
}

// Renders a PDF page at the resolution its content calls for and delivers it
// as `choose_pdf_rendering` says.
int render_pdf_page(const std::string& path, int index, PixPtr& out, int& source_dpi) {
    out.reset();
    source_dpi = PAGE_DPI;
    PdfPageShape shape;
    if (!pdf_page_shape(path, index, shape)) {
        // A file the inspection cannot read may still be repaired by the renderer.
        shape = PdfPageShape{};
        ghostscript_page_size(path, index, shape.width_pt, shape.height_pt);
    }
    PdfRendering plan;
    const bool planned = choose_pdf_rendering(shape, plan);
    PixPtr pix;
    int rc = ghostscript_render_page(path, index, planned ? plan.render_dpi : double(PAGE_DPI), plan.smooth_images, pix);
    if (rc != 0) return rc;
    const l_int32 w = pixGetWidth(pix.get()), h = pixGetHeight(pix.get());
    if (planned && (std::abs(w - plan.width) > 1 || std::abs(h - plan.height) > 1)) {
        PixPtr scaled(pixScaleToSize(pix.get(), plan.width, plan.height));
        if (scaled && pixGetDepth(scaled.get()) != 8) scaled.reset(pixConvertTo8(scaled.get(), 0));
        if (!scaled) return ERR_MEMORY;
        pix = std::move(scaled);
    }
    pix = within_page_bounds(std::move(pix));
    if (!pix) return ERR_MEMORY;
    pixSetResolution(pix.get(), PAGE_DPI, PAGE_DPI);
    out = std::move(pix);
    if (planned) source_dpi = plan.source_dpi;
    return 0;
}

}  // namespace

PixPtr to_delivered_page(PIX* source, int* source_dpi) {
    if (!source) return nullptr;
    int xdpi = usable_dpi(pixGetXRes(source));
    int ydpi = usable_dpi(pixGetYRes(source));
    if (!xdpi && ydpi) xdpi = ydpi;
    if (!ydpi && xdpi) ydpi = xdpi;
    const l_int32 w = pixGetWidth(source);
    const l_int32 h = pixGetHeight(source);
    // Result coordinates are 16-bit values: a page wider or higher than they
    // describe is refused, whatever it might be reduced to.
    if (w <= 0 || h <= 0 || w > MAX_PAGE_SIDE || h > MAX_PAGE_SIDE) return nullptr;
    // A page whose tag is missing, a screen default, or makes it larger than
    // any paper or smaller than any is taken at its pixel size, as a 300-DPI
    // page: resampling a camera picture tagged 72 DPI would make it 17 times
    // larger for nothing.
    if (xdpi && (screen_default(xdpi) || screen_default(ydpi) || w * 0.0254 / xdpi > MAX_PAPER_METRES ||
                 h * 0.0254 / ydpi > MAX_PAPER_METRES ||
                 std::max(w * 0.0254 / xdpi, h * 0.0254 / ydpi) < MIN_PAPER_METRES))
        xdpi = ydpi = 0;
    double tw = w, th = h;
    if (xdpi && (xdpi != PAGE_DPI || ydpi != PAGE_DPI)) {
        tw = std::round(double(w) * PAGE_DPI / xdpi);
        th = std::round(double(h) * PAGE_DPI / ydpi);
        if (tw < 1 || th < 1) return nullptr;
    }
    if (tw * th > MAX_PAGE_PIXELS || tw > MAX_DELIVERED_SIDE || th > MAX_DELIVERED_SIDE) {
        // Larger than the largest page: taken at its pixel size, reduced into
        // the bounds of a page.
        xdpi = ydpi = 0;
        double f = std::sqrt(std::min(1.0, MAX_PAGE_PIXELS / (double(w) * h)));
        f = std::min({f, double(MAX_DELIVERED_SIDE) / w, double(MAX_DELIVERED_SIDE) / h});
        tw = std::max(1.0, std::round(w * f));
        th = std::max(1.0, std::round(h * f));
    }
    if (source_dpi) *source_dpi = xdpi ? xdpi : PAGE_DPI;

    PixPtr pix(pixClone(source));
    if (pixGetSpp(pix.get()) == 4) {
        // Transparent areas become white paper.
        PixPtr flat(pixAlphaBlendUniform(pix.get(), 0xffffff00));
        if (!flat) return nullptr;
        pix = std::move(flat);
    }
    const l_int32 iw = static_cast<l_int32>(tw), ih = static_cast<l_int32>(th);
    const bool shrink = double(iw) * ih < double(w) * h;
    if (shrink) {
        // A page reduced is reduced before it is made grey: a large colour
        // or bilevel page never exists at its full size in grey.
        PixPtr small(pixGetDepth(pix.get()) == 1 && iw <= w / 2 ? pixScaleToGray(pix.get(), float(iw) / w)
                                                                 : pixScaleToSize(pix.get(), iw, ih));
        if (!small) return nullptr;
        pix = std::move(small);
    }
    PixPtr grey;
    if (pixGetDepth(pix.get()) == 8 && !pixGetColormap(pix.get()))
        grey.reset(pixCopy(nullptr, pix.get()));
    else
        grey.reset(pixConvertTo8(pix.get(), 0));
    if (!grey || pixGetDepth(grey.get()) != 8) return nullptr;
    if (pixGetWidth(grey.get()) != iw || pixGetHeight(grey.get()) != ih) {
        PixPtr scaled(pixScaleToSize(grey.get(), iw, ih));
        if (scaled && pixGetDepth(scaled.get()) != 8) scaled.reset(pixConvertTo8(scaled.get(), 0));
        if (!scaled) return nullptr;
        grey = std::move(scaled);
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
        if (rc == 0) rc = render_pdf_page(path, 0, first_, first_dpi_);
        if (rc != 0) {
            close();
            return rc;
        }
        kind_ = Kind::pdf;
        pages_ = count;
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
    PixPtr raw(kind_ == Kind::tiff ? read_tiff_page(path, 0) : read_raster(path, format));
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
        int dpi = PAGE_DPI;
        const int rc = render_pdf_page(path_, index, out, dpi);
        if (rc == 0 && source_dpi) *source_dpi = dpi;
        return rc;
    }
    PixPtr raw(read_tiff_page(path_, index));
    if (!raw) return ERR_IMAGE;
    out = to_delivered_page(raw.get(), source_dpi);
    return out ? 0 : ERR_IMAGE;
}

}  // namespace engine
