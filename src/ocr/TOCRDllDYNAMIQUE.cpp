/*
 * Binds an optional OCR library at run time and forwards calls to it through function pointers.
 * TryLoadDLL opens the library and fills one pointer per entry point; the forwarding methods then
 * test `loaded` and their own pointer before each call, so a load must succeed before they have
 * any effect. locate_tocr drives the loading, trying the plain library name and then a list of
 * candidate paths on the same object. The handle stays open until the destructor, because the
 * bound pointers lead into the library's code.
 */
#include "TOCRDllDYNAMIQUE.h"

#include "nsocr_binding.h"

#include <QFile>

#include <dlfcn.h>

namespace {

// F is deduced from the pointer member passed in, so the cast takes the signature declared for
// that entry. Nothing checks it against the library: the declared type must match the real
// function exactly.
template <class F>
void bind(void* handle, F& entry, const char* name) {
    // dlsym gives null for a name the library lacks; the entry is then null and its method returns
    // 0 while the others still work.
    entry = reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

TOCR4::TOCR4(const QString& DllFileName) {
    TryLoadDLL(DllFileName);
}

TOCR4::~TOCR4() {
    if (loaded && hlib) dlclose(hlib);
}

// A failed attempt leaves `hlib` null and `loaded` false, so the same object can be tried again
// with another name.
bool TOCR4::TryLoadDLL(const QString& DllFileName) {
    if (loaded) return true;
    const QString name = DllFileName.isEmpty() ? QString::fromLatin1(TOCR_LIBRARY_NAME) : DllFileName;
    // Runs before dlopen because the library's own initialisers execute inside that call.
    prepare_engine_environment();
    // RTLD_NOW makes unresolved functions fail here rather than at a first call; RTLD_LOCAL keeps
    // the library's symbols out of global lookup, so they are reached through `hlib`.
    hlib = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!hlib) {
        loaded = false;
        return false;
    }
    loaded = true;
// One argument gives both member and symbol: TOCRDoJob becomes p_TOCRDoJob and "TOCRDoJob", so the
// two spellings must agree.
#define TOCR_BIND(name) bind(hlib, p_##name, #name)
    TOCR_BIND(TOCRInitialise);
    TOCR_BIND(TOCRShutdown);
    TOCR_BIND(TOCRSetErrorMode);
    TOCR_BIND(TOCRGetErrorMode);
    TOCR_BIND(TOCRGetJobDBInfo);
    TOCR_BIND(TOCRDoJob);
    TOCR_BIND(TOCRConvertTIFFtoDIB);
    TOCR_BIND(TOCRConvertFormat);
    TOCR_BIND(TOCRGetJobStatus);
    TOCR_BIND(TOCRGetJobStatusEx);
    TOCR_BIND(TOCRGetJobStatusMsg);
    TOCR_BIND(TOCRWaitForJob);
    TOCR_BIND(TOCRWaitForAnyJob);
    TOCR_BIND(TOCRGetJobResults);
    TOCR_BIND(TOCRGetJobResultsEx);
    TOCR_BIND(TOCRGetNumPages);
    TOCR_BIND(TOCRRotateMonoBitmap);
#undef TOCR_BIND
    return true;
}

// When the test fails the arguments are not evaluated and output parameters keep the caller's
// values, so a 0 alone does not show that they were filled.
#define TOCR_CALL(name, ...) (loaded && p_##name ? p_##name(__VA_ARGS__) : 0)

std::int32_t TOCR4::TOCRInitialise(std::int32_t& JobNo) { return TOCR_CALL(TOCRInitialise, &JobNo); }
std::int32_t TOCR4::TOCRShutdown(std::int32_t JobNo) { return TOCR_CALL(TOCRShutdown, JobNo); }
std::int32_t TOCR4::TOCRSetErrorMode(std::int32_t JobNo, std::int32_t ErrorMode) {
    return TOCR_CALL(TOCRSetErrorMode, JobNo, ErrorMode);
}
std::int32_t TOCR4::TOCRGetErrorMode(std::int32_t JobNo, std::int32_t& ErrorMode) {
    return TOCR_CALL(TOCRGetErrorMode, JobNo, &ErrorMode);
}
std::int32_t TOCR4::TOCRGetJobDBInfo(std::int32_t* JobSlotInf) { return TOCR_CALL(TOCRGetJobDBInfo, JobSlotInf); }
std::int32_t TOCR4::TOCRDoJob(std::int32_t JobNo, TTOCRJobInfo& JobInfo) {
    return TOCR_CALL(TOCRDoJob, JobNo, &JobInfo);
}
std::int32_t TOCR4::TOCRConvertTIFFtoDIB(std::int32_t JobNo, const char* TiffInFilename, const char* DIBOutFilename,
                                         std::int32_t PageNo) {
    return TOCR_CALL(TOCRConvertTIFFtoDIB, JobNo, TiffInFilename, DIBOutFilename, PageNo);
}
// Both addresses are references to pointers, passed on as void**, which lets the library replace
// the caller's pointers themselves.
std::int32_t TOCR4::TOCRConvertFormat(std::int32_t JobNo, void*& InputAddr, std::int32_t InputFormat,
                                      void*& OutputAddr, std::int32_t OutputFormat, std::int32_t PageNo) {
    return TOCR_CALL(TOCRConvertFormat, JobNo, &InputAddr, InputFormat, &OutputAddr, OutputFormat, PageNo);
}
std::int32_t TOCR4::TOCRGetJobStatus(std::int32_t JobNo, std::int32_t& JobStatus) {
    return TOCR_CALL(TOCRGetJobStatus, JobNo, &JobStatus);
}
std::int32_t TOCR4::TOCRGetJobStatusEx(std::int32_t JobNo, std::int32_t& JobStatus, float& Progress,
                                       std::int32_t& AutoOrientation) {
    return TOCR_CALL(TOCRGetJobStatusEx, JobNo, &JobStatus, &Progress, &AutoOrientation);
}
std::int32_t TOCR4::TOCRGetJobStatusMsg(std::int32_t JobNo, char* Msg) {
    return TOCR_CALL(TOCRGetJobStatusMsg, JobNo, Msg);
}
std::int32_t TOCR4::TOCRWaitForJob(std::int32_t JobNo, std::int32_t& JobStatus) {
    return TOCR_CALL(TOCRWaitForJob, JobNo, &JobStatus);
}
std::int32_t TOCR4::TOCRWaitForAnyJob(std::int32_t& WaitAnyStatus, std::int32_t& JobNo) {
    return TOCR_CALL(TOCRWaitForAnyJob, &WaitAnyStatus, &JobNo);
}
std::int32_t TOCR4::TOCRGetJobResults(std::int32_t JobNo, std::int32_t& ResultsInf, void* Results) {
    return TOCR_CALL(TOCRGetJobResults, JobNo, &ResultsInf, Results);
}
std::int32_t TOCR4::TOCRGetJobResultsEx(std::int32_t JobNo, std::int32_t Mode, std::int32_t& ResultsInf,
                                        void* Results) {
    return TOCR_CALL(TOCRGetJobResultsEx, JobNo, Mode, &ResultsInf, Results);
}
std::int32_t TOCR4::TOCRGetNumPages(std::int32_t JobNo, const char* TifFilename, std::int32_t JobType,
                                    std::int32_t& NumPages) {
    return TOCR_CALL(TOCRGetNumPages, JobNo, TifFilename, JobType, &NumPages);
}
std::int32_t TOCR4::TOCRRotateMonoBitmap(void*& hBmp, std::int32_t Width, std::int32_t Height,
                                         std::int32_t Orientation) {
    return TOCR_CALL(TOCRRotateMonoBitmap, &hBmp, Width, Height, Orientation);
}

#undef TOCR_CALL

bool locate_tocr(TOCR4& tocr, const QString& programDir) {
    if (tocr.TryLoadDLL(QString())) return true;
    // Order matters: the first path that loads wins and ends the search.
    for (const QString& path : engine_search_paths(programDir, QString::fromLatin1(TOCR_LIBRARY_FOLDER),
                                                   QString::fromLatin1(TOCR_LIBRARY_NAME)))
        if (tocr.TryLoadDLL(path)) return true;
    return false;
}
