/*
 * Mutes Leptonica for the whole process on the first call; concurrent callers wait, later ones do
 * nothing.
 */
#include "pix.h"

#include <mutex>

namespace engine {

void silence_leptonica() {
    static std::once_flag once;
    std::call_once(once, [] {
        setMsgSeverity(L_SEVERITY_NONE);
        leptSetStderrHandler([](const char*) {});
    });
}

}  // namespace engine
