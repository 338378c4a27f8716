#include "pdf_page.h"

#include "codes.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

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

// Reads a page's content for what the rendering resolution depends on:
// whether it shows text (a text-showing operator while the rendering mode is
// not 3, the invisible text laid over a scan), and the size at which each
// image is drawn (in points, from the transformation in force where it is
// painted).
class ContentReader : public QPDFObjectHandle::ParserCallbacks {
public:
    bool visible = false;
    std::map<std::string, std::pair<double, double>> placed;   // image name -> width, height in points

    void handleObject(QPDFObjectHandle obj) override {
        if (!obj.isOperator()) {
            operands_.push_back(obj);
            return;
        }
        const std::string op = obj.getOperatorValue();
        if (op == "q") {
            saved_.push_back(state_);
        } else if (op == "Q") {
            if (!saved_.empty()) {
                state_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm" && operands_.size() == 6) {
            double m[6];
            bool numbers = true;
            for (int i = 0; i < 6; ++i) {
                numbers = numbers && operands_[static_cast<size_t>(i)].isNumber();
                if (numbers) m[i] = operands_[static_cast<size_t>(i)].getNumericValue();
            }
            if (numbers) {
                const double* c = state_.ctm;
                const double r[6] = {m[0] * c[0] + m[1] * c[2], m[0] * c[1] + m[1] * c[3],
                                     m[2] * c[0] + m[3] * c[2], m[2] * c[1] + m[3] * c[3],
                                     m[4] * c[0] + m[5] * c[2] + c[4], m[4] * c[1] + m[5] * c[3] + c[5]};
                std::copy(r, r + 6, state_.ctm);
            }
        } else if (op == "Tr" && operands_.size() == 1 && operands_[0].isNumber()) {
            state_.mode = static_cast<int>(operands_[0].getNumericValue());
        } else if (op == "BT") {
            in_text_ = true;
        } else if (op == "ET") {
            in_text_ = false;
        } else if (op == "Do" && operands_.size() == 1 && operands_[0].isName()) {
            const double* c = state_.ctm;
            auto& size = placed[operands_[0].getName()];
            // The largest drawing of an image drawn several times.
            size.first = std::max(size.first, std::hypot(c[0], c[1]));
            size.second = std::max(size.second, std::hypot(c[2], c[3]));
        } else if (in_text_ && state_.mode != 3 && (op == "Tj" || op == "TJ" || op == "'" || op == "\"")) {
            visible = true;
        }
        operands_.clear();
    }
    void handleEOF() override {}

private:
    struct State {
        double ctm[6] = {1, 0, 0, 1, 0, 0};
        int mode = 0;
    };
    State state_;
    std::vector<State> saved_;
    std::vector<QPDFObjectHandle> operands_;
    bool in_text_ = false;
};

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
        // The page's own images (not those inside forms, whose placement
        // is not followed here).
        long long best = 0;
        std::string best_name;
        for (auto& [name, image] : page.getImages()) {
            QPDFObjectHandle dict = image.getDict();
            QPDFObjectHandle iw = dict.getKey("/Width"), ih = dict.getKey("/Height");
            if (!iw.isInteger() || !ih.isInteger()) continue;
            const long long a = iw.getIntValue(), b = ih.getIntValue();
            if (a <= 0 || b <= 0 || a > 1000000 || b > 1000000 || a * b <= best) continue;
            best = a * b;
            best_name = name;
            out.image_w = static_cast<int>(a);
            out.image_h = static_cast<int>(b);
        }
        if (out.image_w > 0) {
            ContentReader reader;
            try {
                page.parseContents(&reader);
            } catch (...) {
                // Contents that cannot be read leave the image's place
                // unknown: the page is rendered as any page.
                reader.placed.clear();
            }
            out.visible_text = reader.visible;
            const auto at = reader.placed.find(best_name);
            if (at != reader.placed.end()) {
                out.image_w_pt = at->second.first;
                out.image_h_pt = at->second.second;
            }
        }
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
    double image_dpi = 0.0;   // of a page that is mostly one image enlarged
    if (shape.image_w > 0 && shape.image_h > 0 && shape.image_w_pt > 0.0 && shape.image_h_pt > 0.0) {
        // The image's resolution as it is drawn, and the share of the page it covers.
        const double dpi = std::max(shape.image_w / (shape.image_w_pt / 72.0), shape.image_h / (shape.image_h_pt / 72.0));
        const double share = std::min(1.0, shape.image_w_pt * shape.image_h_pt / (shape.width_pt * shape.height_pt));
        if (share >= IMAGE_PAGE_SHARE && dpi < LOW_IMAGE_DPI && !shape.visible_text) {
            out.smooth_images = true;
            image_dpi = dpi;
            const double long_mm = std::max(win, hin) * 25.4, short_mm = std::min(win, hin) * 25.4;
            if (dpi <= SCREEN_DPI_MAX && (long_mm > PAPER_LONG_MM || short_mm > PAPER_SHORT_MM)) {
                render = std::max(dpi, MIN_RENDER_DPI);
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
    if (image_dpi > 0.0) {
        // The image's pixels per inch of the page against the delivered page's.
        const double delivered_dpi = std::max(out.width / win, out.height / hin);
        out.source_dpi = std::clamp(static_cast<int>(std::lround(PAGE_DPI * image_dpi / delivered_dpi)), 1, PAGE_DPI);
    }
    return true;
}

}  // namespace engine
