// Ownership helpers for Leptonica objects, and the C-locale guard used around
// every call into Tesseract and Leptonica.
#pragma once

#include <leptonica/allheaders.h>

#include <clocale>
#include <locale.h>
#include <memory>

namespace engine {

struct PixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

struct BoxaDeleter {
    void operator()(BOXA* b) const { boxaDestroy(&b); }
};
using BoxaPtr = std::unique_ptr<BOXA, BoxaDeleter>;

inline PixPtr clone(PIX* p) { return PixPtr(p ? pixClone(p) : nullptr); }

// Tesseract and parts of Leptonica parse and print numbers with the C library.
// The host program runs in a French locale (decimal comma), so each engine call
// switches its own thread to the "C" locale and back.
class CLocaleScope {
public:
    CLocaleScope() {
        c_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (c_) previous_ = uselocale(c_);
    }
    ~CLocaleScope() {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t c_ = static_cast<locale_t>(nullptr);
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// Leptonica reports problems on stderr by default; the engines stay silent.
void silence_leptonica();

}  // namespace engine
