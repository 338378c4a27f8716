// Character boxes fitted to the glyphs of a word.
#pragma once

#include "pix.h"
#include "text.h"

namespace engine {

// The recognizer places symbol boxes only approximately (neighbours overlap now
// and then). This fits the box of every symbol of `word` to the ink of its own
// glyph in `ink` (1 bpp, 1 = ink), so that neighbours never overlap.
void fit_symbol_boxes(PIX* ink, Word& word);

}  // namespace engine
