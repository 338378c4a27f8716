// PDF pages through Ghostscript's library, loaded at run time.
#pragma once

#include "pix.h"

#include <string>

namespace engine {

// Name of the Ghostscript library that is loaded; the environment variable
// NSOCR_GHOSTSCRIPT_LIBRARY replaces it (a name or a path).
std::string ghostscript_library_name();

// True when the Ghostscript library can be loaded.
bool ghostscript_available();

// Number of pages of a PDF file. Returns 0, ERR_GHOSTSCRIPT or ERR_IMAGE.
int ghostscript_page_count(const std::string& path, int& count);

// Size in points of page `index` (0-based) of a PDF file, its rotation
// applied, as the renderer sees it. Returns 0, ERR_GHOSTSCRIPT or ERR_IMAGE.
int ghostscript_page_size(const std::string& path, int index, double& width_pt, double& height_pt);

// Renders page `index` (0-based) of a PDF file at `dpi`, 8-bit grey; with
// `smooth_images`, images drawn larger than their pixels are enlarged
// smoothly. Returns 0, ERR_GHOSTSCRIPT, ERR_IMAGE or ERR_MEMORY.
int ghostscript_render_page(const std::string& path, int index, double dpi, bool smooth_images, PixPtr& out);

}  // namespace engine
