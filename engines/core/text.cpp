#include "text.h"

#include <algorithm>
#include <tuple>

namespace engine {
namespace {

// Decodes one code point at `i`, advancing it; 0xFFFD on malformed input.
char32_t decode(const std::string& s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
        cp = b;
    } else if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        extra = 3;
    } else {
        ++i;
        return 0xFFFD;
    }
    ++i;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        ++i;
    }
    return cp;
}

std::string encode(char32_t cp) {
    std::string r;
    if (cp < 0x80) {
        r += static_cast<char>(cp);
    } else if (cp < 0x800) {
        r += static_cast<char>(0xC0 | (cp >> 6));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        r += static_cast<char>(0xE0 | (cp >> 12));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        r += static_cast<char>(0xF0 | (cp >> 18));
        r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return r;
}

// Precomposed forms of the Latin letters with the accents French uses.
char32_t compose(char32_t base, char32_t mark) {
    struct Pair {
        char32_t base, mark, composed;
    };
    static const Pair table[] = {
        {U'a', 0x300, U'à'}, {U'a', 0x302, U'â'}, {U'a', 0x308, U'ä'}, {U'e', 0x301, U'é'},
        {U'e', 0x300, U'è'}, {U'e', 0x302, U'ê'}, {U'e', 0x308, U'ë'}, {U'i', 0x302, U'î'},
        {U'i', 0x308, U'ï'}, {U'o', 0x302, U'ô'}, {U'o', 0x308, U'ö'}, {U'u', 0x300, U'ù'},
        {U'u', 0x302, U'û'}, {U'u', 0x308, U'ü'}, {U'y', 0x308, U'ÿ'}, {U'c', 0x327, U'ç'},
        {U'A', 0x300, U'À'}, {U'A', 0x302, U'Â'}, {U'A', 0x308, U'Ä'}, {U'E', 0x301, U'É'},
        {U'E', 0x300, U'È'}, {U'E', 0x302, U'Ê'}, {U'E', 0x308, U'Ë'}, {U'I', 0x302, U'Î'},
        {U'I', 0x308, U'Ï'}, {U'O', 0x302, U'Ô'}, {U'O', 0x308, U'Ö'}, {U'U', 0x300, U'Ù'},
        {U'U', 0x302, U'Û'}, {U'U', 0x308, U'Ü'}, {U'Y', 0x308, U'Ÿ'}, {U'C', 0x327, U'Ç'},
    };
    for (const Pair& p : table)
        if (p.base == base && p.mark == mark) return p.composed;
    return 0;
}

bool is_combining(char32_t cp) { return cp >= 0x300 && cp <= 0x36F; }

}  // namespace

Rect Rect::united(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return from_edges(std::min(x, o.x), std::min(y, o.y), std::max(right(), o.right()),
                      std::max(bottom(), o.bottom()));
}

std::string Word::text() const {
    std::string r;
    for (const Symbol& s : symbols) r += s.text;
    return r;
}

std::string TextLine::text() const {
    std::string r;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) r += ' ';
        r += words[i].text();
    }
    return r;
}

namespace {

int vertical_overlap(const Rect& a, const Rect& b) {
    return std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y) + 1;
}

int horizontal_overlap(const Rect& a, const Rect& b) {
    return std::min(a.right(), b.right()) - std::max(a.x, b.x) + 1;
}

// Whether `line` lies beside the lines of `row` on the same visual row: its
// height overlaps that of one of them by more than half of the smaller, and
// none of its words stands over or under a word of the row (two short lines
// stacked beside a tall title are two rows, not one).
bool beside(const std::vector<const TextLine*>& row, const TextLine& line) {
    bool level = false;
    for (const TextLine* m : row) {
        if (2 * vertical_overlap(m->box, line.box) > std::min(m->box.h, line.box.h)) level = true;
        for (const Word& a : m->words)
            for (const Word& b : line.words)
                if (2 * horizontal_overlap(a.box, b.box) > std::min(a.box.w, b.box.w)) return false;
    }
    return level;
}

}  // namespace

void finish_lines(std::vector<TextLine>& lines) {
    for (TextLine& line : lines) {
        line.box = Rect{};
        for (Word& word : line.words) {
            Rect b;
            for (const Symbol& s : word.symbols) b = b.united(s.box);
            if (!b.empty()) word.box = b;
            line.box = line.box.united(word.box);
        }
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TextLine& l) { return l.words.empty(); }),
                lines.end());
    auto reading_order = [](const TextLine& a, const TextLine& b) {
        return std::tie(a.box.y, a.box.x) < std::tie(b.box.y, b.box.x);
    };
    std::stable_sort(lines.begin(), lines.end(), reading_order);

    // One line per visual row: the recognizer ends a line at a wide gap, so a
    // label and the value printed beside it, or the columns of a table, come
    // as lines of their own. Lines side by side on one row are joined, their
    // words from left to right.
    std::vector<std::vector<const TextLine*>> rows;
    for (const TextLine& line : lines) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return beside(r, line); });
        if (row == rows.end())
            rows.push_back({&line});
        else
            row->push_back(&line);
    }
    std::vector<TextLine> joined;
    joined.reserve(rows.size());
    for (const auto& row : rows) {
        TextLine out;
        for (const TextLine* m : row) {
            out.box = out.box.united(m->box);
            out.words.insert(out.words.end(), m->words.begin(), m->words.end());
        }
        std::stable_sort(out.words.begin(), out.words.end(),
                         [](const Word& a, const Word& b) { return a.box.x < b.box.x; });
        joined.push_back(std::move(out));
    }
    std::stable_sort(joined.begin(), joined.end(), reading_order);
    lines = std::move(joined);
}

std::vector<std::string> split_code_points(const std::string& utf8) {
    std::vector<char32_t> cps;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = decode(utf8, i);
        if (is_combining(cp) && !cps.empty()) {
            if (char32_t c = compose(cps.back(), cp)) {
                cps.back() = c;
                continue;
            }
        }
        cps.push_back(cp);
    }
    std::vector<std::string> out;
    for (char32_t cp : cps) out.push_back(encode(cp));
    return out;
}

char32_t first_code_point(const std::string& utf8) {
    if (utf8.empty()) return 0;
    size_t i = 0;
    return decode(utf8, i);
}

}  // namespace engine
