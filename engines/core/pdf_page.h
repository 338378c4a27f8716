// What a PDF page is made of, as far as its rendering resolution goes: its
// size and the largest image it holds.
#pragma once

#include <string>

namespace engine {

struct PdfPageShape {
    double width_pt = 0.0, height_pt = 0.0;   // the page as rendered (its rotation applied)
    int image_w = 0, image_h = 0;             // its largest image, in the image's own pixels
    double image_w_pt = 0.0, image_h_pt = 0.0;   // the size it is drawn at, along its own sides (0: not known)
    bool visible_text = false;                // the page shows text of its own (not the hidden text of a scan)
};

// Reads the shape of page `index` (0-based) of a PDF file. False when the
// file cannot be read this way (the renderer may still repair and render it).
bool pdf_page_shape(const std::string& path, int index, PdfPageShape& out);

// How a PDF page is rendered and delivered.
struct PdfRendering {
    double render_dpi = 300.0;   // resolution handed to the renderer
    bool smooth_images = false;  // images enlarged smoothly, not into blocks of pixels
    int width = 0, height = 0;   // size of the delivered page, in pixels
    // The resolution the delivered page's pixels were taken at, in its 300
    // DPI: a page that is mostly one image enlarged, the image's own (96 for
    // a scan at 96 DPI); 300 otherwise.
    int source_dpi = 300;
};

// Largest page delivered or read: about 40 million pixels, 10,000 on a side.
constexpr double MAX_PAGE_PIXELS = 40.0e6;
constexpr int MAX_DELIVERED_SIDE = 10000;

// Chooses the rendering of a page of this shape. A page is delivered at 300
// DPI of its size. A page that is mostly one image of a lower resolution
// (and shows no text of its own over it) has the image enlarged smoothly:
// the renderer would otherwise enlarge its pixels into blocks. When such an
// image is declared at a screen's resolution on a page larger than any
// paper (a photograph or a screen capture wrapped as it came), the page's
// size says nothing: the page is rendered at the image's resolution, the
// image delivered at its own pixel size. Every page stays within the bounds
// above. False for a page without a size.
bool choose_pdf_rendering(const PdfPageShape& shape, PdfRendering& out);

}  // namespace engine
