// Recognised text of a page: lines, words and symbols with their boxes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w - 1; }
    int bottom() const { return y + h - 1; }
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains_point(int px, int py) const { return px >= x && px <= right() && py >= y && py <= bottom(); }
    bool overlaps(const Rect& o) const {
        return !empty() && !o.empty() && x <= o.right() && o.x <= right() && y <= o.bottom() && o.y <= bottom();
    }
    Rect united(const Rect& o) const;
    static Rect from_edges(int left, int top, int right, int bottom) {
        return Rect{left, top, right - left + 1, bottom - top + 1};
    }
};

struct Symbol {
    std::string text;                                    // UTF-8, one code point
    Rect box;                                             // page pixels
    float confidence = 0.0f;                             // 0..100
    std::vector<std::pair<std::string, float>> choices;  // [0] is the best choice
};

struct Word {
    Rect box;
    float confidence = 0.0f;
    std::vector<Symbol> symbols;
    std::string text() const;
};

struct TextLine {
    Rect box;
    std::vector<Word> words;
    std::string text() const;   // words separated by one blank
};

// Recomputes word and line boxes from their symbols, joins the lines that lie
// side by side on one visual row (their heights overlap by more than half of
// the smaller) into one line whose words run from left to right, and sorts
// the lines top to bottom, then left to right.
void finish_lines(std::vector<TextLine>& lines);

// Splits a UTF-8 text into code points, composing a letter followed by a
// combining accent into its precomposed form when one exists.
std::vector<std::string> split_code_points(const std::string& utf8);

// Decodes the first code point of a UTF-8 text (0 when empty or invalid).
char32_t first_code_point(const std::string& utf8);

}  // namespace engine
