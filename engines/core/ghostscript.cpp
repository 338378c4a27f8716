/*
 * Counts, measures and renders PDF pages by running short-lived Ghostscript interpreters inside
 * this process, through entry points looked up at run time. The count and size queries send a
 * PostScript program and parse the text it prints, while rendering goes through a PGM file in a
 * temporary directory that is read back as a Pix. Functions that need the library take gs_mutex
 * and hold it until they return; helpers ending in _locked rely on that and must not lock it
 * again. Results are reset on entry and filled only on success.
 */
#include "ghostscript.h"

#include "codes.h"

#include <dlfcn.h>
#include <ghostscript/iapi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// Entry points of libgs used here.
struct GsApi {
    // The signatures must match iapi.h exactly: the pointers come from dlsym through casts, so the
    // compiler cannot catch a mismatch.
    int (*new_instance)(void**, void*) = nullptr;
    void (*delete_instance)(void*) = nullptr;
    int (*set_stdio)(void*, int (*)(void*, char*, int), int (*)(void*, const char*, int),
                     int (*)(void*, const char*, int)) = nullptr;
    int (*set_arg_encoding)(void*, int) = nullptr;
    int (*init_with_args)(void*, int, char**) = nullptr;
    int (*exit)(void*) = nullptr;
};

// Ghostscript allows one interpreter instance per process at a time.
std::mutex gs_mutex;
// Keyed by library name, so a changed environment variable loads a second entry. Map nodes do not
// move, so pointers handed out earlier stay valid.
std::map<std::string, GsApi> gs_loaded;   // guarded by gs_mutex

// Returns null when the library cannot be opened or lacks an entry point. Failures are not stored,
// so the next call tries again.
const GsApi* load_api_locked() {
    const std::string name = ghostscript_library_name();
    auto it = gs_loaded.find(name);
    if (it != gs_loaded.end()) return &it->second;
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    GsApi api;
    api.new_instance = reinterpret_cast<decltype(api.new_instance)>(dlsym(h, "gsapi_new_instance"));
    api.delete_instance = reinterpret_cast<decltype(api.delete_instance)>(dlsym(h, "gsapi_delete_instance"));
    api.set_stdio = reinterpret_cast<decltype(api.set_stdio)>(dlsym(h, "gsapi_set_stdio"));
    api.set_arg_encoding = reinterpret_cast<decltype(api.set_arg_encoding)>(dlsym(h, "gsapi_set_arg_encoding"));
    api.init_with_args = reinterpret_cast<decltype(api.init_with_args)>(dlsym(h, "gsapi_init_with_args"));
    api.exit = reinterpret_cast<decltype(api.exit)>(dlsym(h, "gsapi_exit"));
    // A partial set is refused as a whole, which lets run_gs call the pointers without checking
    // them.
    if (!api.new_instance || !api.delete_instance || !api.set_stdio || !api.set_arg_encoding ||
        !api.init_with_args || !api.exit) {
        dlclose(h);
        return nullptr;
    }
    // The library stays loaded for the life of the process: Ghostscript keeps global state.
    return &gs_loaded.emplace(name, api).first->second;
}

struct Capture {
    std::string out;
};

// Zero means end of input, so the interpreter never waits on the process's own stdin.
int gs_stdin(void*, char*, int) { return 0; }
int gs_stdout(void* handle, const char* buf, int len) {
    static_cast<Capture*>(handle)->out.append(buf, static_cast<size_t>(len));
    return len;
}
// Reports everything as written, so messages are dropped without looking like a write failure.
int gs_stderr(void*, const char*, int len) { return len; }

// Runs one interpreter with the given arguments. Returns true on success.
bool run_gs(const GsApi& api, const std::vector<std::string>& args, std::string* output) {
    Capture capture;
    void* inst = nullptr;
    // The address of capture becomes the handle passed to the stdio callbacks, so capture has to
    // outlive the instance.
    if (api.new_instance(&inst, &capture) < 0 || !inst) return false;
    api.set_stdio(inst, gs_stdin, gs_stdout, gs_stderr);
    api.set_arg_encoding(inst, GS_ARG_ENCODING_UTF8);
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back("gs");
    for (const auto& a : args) storage.push_back(a);
    std::vector<char*> argv;
    // Pointers are taken only once storage is complete: a later push_back could move the strings
    // and leave argv dangling.
    for (auto& s : storage) argv.push_back(s.data());
    const int code = api.init_with_args(inst, static_cast<int>(argv.size()), argv.data());
    // Needed after a failed or quit run as well, and before delete_instance.
    const int code_exit = api.exit(inst);
    api.delete_instance(inst);
    if (output) *output = capture.out;
    // gs_error_Quit (-101) is the normal end of a "quit".
    return (code == 0 || code == -101) && code_exit == 0;
}

// Ghostscript reads the path from the argument list as plain data; an absolute
// path can never be taken for a switch.
std::string absolute_path(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

// In file-permission patterns, '*', '?' and '\' have a meaning of their own.
std::string permission_pattern(const std::string& path) {
    std::string r;
    for (char c : path) {
        // For example, "a*b?.pdf" becomes "a\*b\?.pdf", which matches that one file only.
        if (c == '*' || c == '?' || c == '\\') r += '\\';
        r += c;
    }
    return r;
}

// In -sOutputFile, '%' starts a page-number format.
std::string output_name(const std::string& path) {
    std::string r;
    for (char c : path) {
        // The directory part can come from TMPDIR and hold a '%': "/t%1/page.pgm" becomes
        // "/t%%1/page.pgm".
        if (c == '%') r += '%';
        r += c;
    }
    return r;
}

// The resolution as Ghostscript reads it, with a decimal point whatever the locale.
std::string resolution_argument(double dpi) {
    char buf[32];
    // Always three decimals: 72.12345 gives "72.123" and 300 gives "300.000". to_chars writes no
    // terminator, so the length comes from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::round(dpi * 1000.0) / 1000.0, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr);
}

// Owns a fresh directory and removes it with its contents at scope end; path() is empty when
// creation failed.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nsocr-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

std::string ghostscript_library_name() {
    const char* env = std::getenv("NSOCR_GHOSTSCRIPT_LIBRARY");
    if (env && *env) return env;
    return "libgs.so.10";
}

bool ghostscript_available() {
    std::lock_guard<std::mutex> lock(gs_mutex);
    return load_api_locked() != nullptr;
}

namespace {

// Runs a PostScript query on an opened PDF file (the program follows
// "runpdfbegin") and gives what it printed. The caller holds gs_mutex.
int query_pdf_locked(const std::string& path, const std::string& program, std::string& out) {
    const GsApi* api = load_api_locked();
    if (!api) return ERR_GHOSTSCRIPT;
    const std::string file = absolute_path(path);
    // Under -dSAFER the file must be permitted explicitly, as an escaped pattern. The program gets
    // the plain path through the string NsocrFile, so the path is never parsed as PostScript.
    const bool ok = run_gs(*api,
                           {"-q", "-dNODISPLAY", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                            "--permit-file-read=" + permission_pattern(file), "-sNsocrFile=" + file, "-c",
                            "NsocrFile (r) file runpdfbegin " + program},
                           &out);
    return ok ? 0 : ERR_IMAGE;
}

}  // namespace

int ghostscript_page_count(const std::string& path, int& count) {
    count = 0;
    std::lock_guard<std::mutex> lock(gs_mutex);
    std::string out;
    if (const int e = query_pdf_locked(path, "pdfpagecount = quit", out)) return e;
    try {
        size_t used = 0;
        // stoi accepts the newline after the number; output without a number, or one too large for
        // int, throws and ends as ERR_IMAGE.
        const int n = std::stoi(out, &used);
        if (n <= 0) return ERR_IMAGE;
        count = n;
    } catch (...) {
        return ERR_IMAGE;
    }
    return 0;
}

int ghostscript_page_size(const std::string& path, int index, double& width_pt, double& height_pt) {
    width_pt = height_pt = 0.0;
    std::lock_guard<std::mutex> lock(gs_mutex);
    std::string out;
    // Prints five numbers: the four MediaBox values, then the rotation. A missing box prints
    // zeros, which the size check below turns into ERR_IMAGE; a missing rotation counts as 0.
    if (const int e = query_pdf_locked(path,
                                       std::to_string(index + 1) +
                                           " pdfgetpage dup /MediaBox pget { { = } forall } { 0 = 0 = 0 = 0 = } ifelse"
                                           " /Rotate pget { = } { 0 = } ifelse quit",
                                       out))
        return e;
    std::vector<double> v;
    const char* s = out.c_str();
    char* end = nullptr;
    for (double d = std::strtod(s, &end); end != s && v.size() < 5; d = std::strtod(s, &end)) {
        v.push_back(d);
        s = end;
    }
    if (v.size() < 5) return ERR_IMAGE;
    double w = std::fabs(v[2] - v[0]), h = std::fabs(v[3] - v[1]);
    // Brings negative and large angles into 0 to 359: -90 gives 270 and 450 gives 90. A 612 x 792
    // box turned by -90 is therefore reported as 792 x 612.
    const long turn = ((std::lround(v[4]) % 360) + 360) % 360;
    if (turn == 90 || turn == 270) std::swap(w, h);
    // Written as negations so that NaN is refused too.
    if (!(w > 0.0) || !(h > 0.0)) return ERR_IMAGE;
    width_pt = w;
    height_pt = h;
    return 0;
}

int ghostscript_render_page(const std::string& path, int index, double dpi, bool smooth_images, PixPtr& out) {
    out.reset();
    std::lock_guard<std::mutex> lock(gs_mutex);
    const GsApi* api = load_api_locked();
    if (!api) return ERR_GHOSTSCRIPT;
    TempDir dir;
    if (dir.path().empty()) return ERR_MEMORY;
    const std::string target = dir.path() + "/page.pgm";
    const std::string page = std::to_string(index + 1);
    std::vector<std::string> args = {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pgmraw",
                                     "-r" + resolution_argument(dpi), "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                                     "-dFirstPage=" + page, "-dLastPage=" + page};
    if (smooth_images) args.push_back("-dDOINTERPOLATE");
    args.push_back("-sOutputFile=" + output_name(target));
    // The input file goes last because switches apply only to files that follow them.
    args.push_back(absolute_path(path));
    const bool ok = run_gs(*api, args, nullptr);
    struct stat st {};
    // A successful run is not proof of a page, so the file must also exist and hold data.
    if (!ok || stat(target.c_str(), &st) != 0 || st.st_size == 0) return ERR_IMAGE;
    PixPtr pix(pixRead(target.c_str()));
    if (!pix || pixGetDepth(pix.get()) != 8) return ERR_IMAGE;
    // The Pix is marked with PAGE_DPI whatever dpi it was rendered at, so its resolution field
    // does not tell the rendering scale.
    pixSetResolution(pix.get(), PAGE_DPI, PAGE_DPI);
    out = std::move(pix);
    return 0;
}

}  // namespace engine
