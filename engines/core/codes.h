// Result codes of the NSOCR-shaped engine interface.
// A value above 0x70000000 (compared as a signed 32-bit integer) is an error;
// anything else is a success or an ordinary value.
#pragma once

namespace engine {

constexpr int ERR_FIRST = 0x70000000;
constexpr int ERR_BAD_HANDLE = 0x70000001;
constexpr int ERR_BAD_ARGUMENT = 0x70000002;   // also index out of range, unknown option
constexpr int ERR_FILE = 0x70000003;           // file not found or cannot be opened
constexpr int ERR_IMAGE = 0x70000004;          // unreadable or unsupported image
constexpr int ERR_NOT_INITIALISED = 0x70000005;
constexpr int ERR_NO_IMAGE = 0x70000006;       // no document or page loaded
constexpr int ERR_MEMORY = 0x70000007;
constexpr int ERR_RECOGNIZER = 0x70000008;     // recognizer cannot start (language data missing)
constexpr int ERR_TIME_LIMIT = 0x70000009;     // recognition stopped: it ran past its time limit
constexpr int ERR_GHOSTSCRIPT = 0x70000011;    // PDF cannot be read: Ghostscript missing
constexpr int ERR_STEP_RUNNING = 0x7000001B;   // background step still running

inline bool is_error(int code) { return code > ERR_FIRST; }

// Every page is delivered at this resolution.
constexpr int PAGE_DPI = 300;

}  // namespace engine
