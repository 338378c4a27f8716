// The ink of a page that no recognised word covers: text the layout analysis
// left out (a title or a heading framed by a box, a line taken for part of a
// picture), found as rows of glyph-sized pieces so that it can be read again.
#pragma once

#include "pix.h"
#include "recognizer.h"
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

// The confidence a word read again in unread ink needs to be kept.
constexpr float UNREAD_MIN_CONFIDENCE = 60.0f;

// Reads the rectangle `area` of the 8-bit page `work` on its own, as one
// block of text, into `lines` (in the page's frame): the dots of a halftone
// screen taken out (`binary`, the page's binary image, tells them), the words
// of `known` blanked (they are not read twice) and, when `rules` is given, the
// ruling lines crossing it blanked too. Returns the recognizer's code.
int read_area_alone(Recognizer& rec, PIX* work, PIX* binary, PIX* rules, const Rect& area,
                    const std::vector<TextLine>& known, std::vector<TextLine>& lines);

// Each row of unread ink of `ink` (see `unread_rows`) read again on its own,
// its ruling lines blanked, and the words the recognizer is sure of added to
// `lines`. Returns the recognizer's code.
int read_unread_rows(Recognizer& rec, PIX* work, PIX* binary, PIX* rules, PIX* ink, std::vector<TextLine>& lines);

}  // namespace engine
