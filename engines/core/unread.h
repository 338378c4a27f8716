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

// The fewest glyphs side by side that make a vertical line of text.
constexpr int VERTICAL_MIN_GLYPHS = 8;

// Lines of text printed up or down the page (a legal mention along the
// margin) that the reading of the page as one block left unread in `ink`
// (1 = ink, ruling lines out; `lines`, what it read): each long column of
// glyph-sized pieces no sure word covers is read turned a quarter to lie
// level, upwards, or downwards where that reads more, and the words read
// with confidence (signs among them) go to `out` with their boxes in the
// page's frame (tall, the symbols stacked). Returns the recognizer's code.
int read_vertical_rows(Recognizer& rec, PIX* work, PIX* ink, const std::vector<TextLine>& lines,
                       std::vector<TextLine>& out);

// The fewest letters and digits in unsure words that make a line poorly read.
constexpr int POOR_LINE_MIN_SYMBOLS = 6;

// The print of `lines` read poorly (small print read among larger print in
// one block, where the recognizer sizes its lines by the larger) read
// again: the unsure words of each line, where they hold a third of its
// letters and digits or many of them, make a stretch; stretches stacked one under
// the other make one area, read alone as one block of `work`, its sure words
// and the ruling lines of `rules` blanked. The area's reading replaces its
// unsure words when it reads with confidence at least half as many letters
// and digits as they held. Returns the recognizer's code.
int read_poor_lines_again(Recognizer& rec, PIX* work, PIX* binary, PIX* rules, std::vector<TextLine>& lines);

// The unsure words of a page enlarged from a low resolution read again from
// the page as it was before its sharpening: a sharpened small print's
// letters break or run into each other where the softer page keeps them
// whole and apart (and the other way round, whence the first reading). Each
// run of words read with less than UNSURE_BELOW side by side on a line
// (`lines`, in the frame of `work`), no taller than three of the page's
// glyphs and with letters or digits among them, is cut out of `unsharpened`
// (the page of `work` unsharpened) padded by a third of its height, its
// ruling lines (`rules`) and the words beside it blanked, and read alone as
// one block. Its reading replaces the run's words, its boxes kept within
// the run's, when it holds at least half as many letters and digits, with
// a confidence over them higher by UNSURE_GAIN at least. Nothing is read
// without `unsharpened`. Returns the recognizer's code.
constexpr float UNSURE_BELOW = 85.0f;
constexpr float UNSURE_GAIN = 5.0f;
int read_unsure_words_again(Recognizer& rec, PIX* work, PIX* unsharpened, PIX* rules, std::vector<TextLine>& lines);

}  // namespace engine
