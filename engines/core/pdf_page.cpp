#include "pdf_page.h"

#include "codes.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// An image covering at least this share of the page, at the resolution that
// makes it fit the page, makes the page.
constexpr double IMAGE_PAGE_SHARE = 0.5;
// Below this resolution the renderer's enlargement of the image shows.
constexpr double LOW_IMAGE_DPI = 290.0;
// Resolutions screens and cameras declare when they know nothing of the paper.
constexpr double SCREEN_DPI_MAX = 100.0;
// Larger than A3 on either side (with a margin): no invoice's paper.
constexpr double PAPER_LONG_MM = 440.0, PAPER_SHORT_MM = 310.0;
// The renderer is never asked for less than this.
constexpr double MIN_RENDER_DPI = 36.0;

}  // namespace

bool pdf_page_shape(const std::string& path, int index, PdfPageShape& out) {
    out = PdfPageShape{};
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (index < 0 || index >= static_cast<int>(pages.size())) return false;
        QPDFPageObjectHelper& page = pages[static_cast<size_t>(index)];
        QPDFObjectHandle box = page.getMediaBox();
        if (!box.isRectangle()) return false;
        const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
        double w = std::fabs(r.urx - r.llx), h = std::fabs(r.ury - r.lly);
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        const bool turned = rotate.isInteger() && (((rotate.getIntValue() % 360) + 360) % 360 == 90 ||
                                                   ((rotate.getIntValue() % 360) + 360) % 360 == 270);
        if (turned) std::swap(w, h);
        if (!(w > 0.0) || !(h > 0.0)) return false;
        out.width_pt = w;
        out.height_pt = h;
        long long best = 0;
        page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, const std::string&) {
            QPDFObjectHandle dict = image.getDict();
            QPDFObjectHandle iw = dict.getKey("/Width"), ih = dict.getKey("/Height");
            if (!iw.isInteger() || !ih.isInteger()) return;
            const long long a = iw.getIntValue(), b = ih.getIntValue();
            if (a <= 0 || b <= 0 || a > 1000000 || b > 1000000 || a * b <= best) return;
            best = a * b;
            out.image_w = static_cast<int>(a);
            out.image_h = static_cast<int>(b);
        });
        // An image drawn on a turned page is turned with it; which of its
        // sides runs across is told by the page's proportions.
        if (out.image_w > 0 && (out.image_w > out.image_h) != (w > h)) std::swap(out.image_w, out.image_h);
        return true;
    } catch (...) {
        out = PdfPageShape{};
        return false;
    }
}

bool choose_pdf_rendering(const PdfPageShape& shape, PdfRendering& out) {
    out = PdfRendering{};
    if (!(shape.width_pt > 0.0) || !(shape.height_pt > 0.0)) return false;
    const double win = shape.width_pt / 72.0, hin = shape.height_pt / 72.0;
    double render = PAGE_DPI;
    double deliver_w = win * PAGE_DPI, deliver_h = hin * PAGE_DPI;
    if (shape.image_w > 0 && shape.image_h > 0) {
        // The image's resolution if it were drawn as large as the page allows.
        const double dpi = std::max(shape.image_w / win, shape.image_h / hin);
        const double share = (shape.image_w / dpi) * (shape.image_h / dpi) / (win * hin);
        if (share >= IMAGE_PAGE_SHARE && dpi < LOW_IMAGE_DPI) {
            render = std::max(dpi, MIN_RENDER_DPI);
            const double long_mm = std::max(win, hin) * 25.4, short_mm = std::min(win, hin) * 25.4;
            if (dpi <= SCREEN_DPI_MAX && (long_mm > PAPER_LONG_MM || short_mm > PAPER_SHORT_MM)) {
                deliver_w = win * render;
                deliver_h = hin * render;
            }
        }
    }
    // Bounded: the delivered page, and what the renderer makes, stay within
    // the largest page.
    auto bound = [](double w, double h) {
        double f = 1.0;
        if (w * h > MAX_PAGE_PIXELS) f = std::sqrt(MAX_PAGE_PIXELS / (w * h));
        f = std::min({f, MAX_DELIVERED_SIDE / w, MAX_DELIVERED_SIDE / h});
        return std::min(1.0, f);
    };
    const double fd = bound(deliver_w, deliver_h);
    deliver_w *= fd;
    deliver_h *= fd;
    render *= bound(win * render, hin * render);
    out.render_dpi = render;
    out.width = std::max(1, static_cast<int>(std::lround(deliver_w)));
    out.height = std::max(1, static_cast<int>(std::lround(deliver_h)));
    return true;
}

}  // namespace engine
