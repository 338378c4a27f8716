// Character boxes fitted to the glyphs of a word.
#pragma once

#include "pix.h"
#include "text.h"

#include <climits>

namespace engine {

// The recognizer places symbol boxes only approximately (neighbours overlap now
// and then). This fits the box of every symbol of `word` to the ink of its own
// glyph in `ink` (1 bpp, 1 = ink), so that neighbours never overlap. Ink is
// looked for between the columns `room_left` and `room_right` only.
void fit_symbol_boxes(PIX* ink, Word& word, int room_left = INT_MIN, int room_right = INT_MAX);

// The same for every word of a line, each held between its neighbours.
void fit_line_boxes(PIX* ink, TextLine& line);

}  // namespace engine
