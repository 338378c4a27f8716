// The ink of a page that no recognised word covers: text the layout analysis
// left out (a title or a heading framed by a box, a line taken for part of a
// picture), found as rows of glyph-sized pieces so that it can be read again.
#pragma once

#include "pix.h"
#include "text.h"

#include <vector>

namespace engine {

// The rows of unread ink of `ink` (1 = ink, ruling lines out), in its frame:
// at least three pieces of the size of the page's glyphs lying side by side
// on one row, none under a word of `lines`; each row padded by half a glyph
// around it. At most `most` rows, the fullest first. None when the page
// reads too few symbols to tell the size of its glyphs.
std::vector<Rect> unread_rows(PIX* ink, const std::vector<TextLine>& lines, int most = 40);

// Keeps of words read again the ones the recognizer is sure of (their
// confidence at least `min_confidence`, a letter or a digit among their
// symbols); lines left without words go.
void keep_sure_words(std::vector<TextLine>& lines, float min_confidence);

}  // namespace engine
