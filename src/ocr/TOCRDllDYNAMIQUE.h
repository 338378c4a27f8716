// The TOCR engine library, bound at run time, and the records it exchanges.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Records laid out exactly as the library expects: packed, little-endian.
#pragma pack(push, 1)
struct TTOCRProcessOptions {
    std::int32_t StructId;
    std::int16_t InvertWholePage;      // 16-bit Booleans: 0 = false, -1 = true
    std::int16_t DeskewOff;
    std::uint8_t Orientation;
    std::uint8_t Padding;
    std::int16_t NoiseRemoveOff;
    std::int16_t LineRemoveOff;
    std::int16_t DeshadeOff;
    std::int16_t InvertOff;
    std::int16_t SectioningOn;
    std::int16_t MergeBreakOff;
    std::int16_t LineRejectOff;
    std::int16_t CharacterRejectOff;
    std::int16_t LexOff;
    std::int16_t DisableCharacter[256];
};

struct TTOCRJobInfo {
    std::int32_t StructId;
    std::int32_t JobType;              // 0 = TIFF file, 1 = bitmap file
    const char* InputFile;             // zero-terminated file name
    std::int32_t PageNo;
    TTOCRProcessOptions ProcessOptions;
};

struct TTOCRResultsHeader {
    std::int32_t StructId;
    std::int32_t XPixelsPerInch;
    std::int32_t YPixelsPerInch;
    std::int32_t NumItems;
    float MeanConfidence;
};

// One recognised character, or a word end (OCRCha 32) or a line end (OCRCha 13).
struct TTOCRResultsItem {
    std::int16_t StructId;
    std::int16_t OCRCha;               // one UTF-16 code unit
    float Confidence;                  // 1.0 = certain
    std::int16_t XPos;                 // pixels of the page image
    std::int16_t YPos;
    std::int16_t XDim;
    std::int16_t YDim;
};
#pragma pack(pop)

static_assert(sizeof(TTOCRProcessOptions) == 540, "TTOCRProcessOptions must be 540 bytes");
static_assert(sizeof(TTOCRJobInfo) == 560, "TTOCRJobInfo must be 560 bytes");
static_assert(sizeof(TTOCRResultsHeader) == 20, "TTOCRResultsHeader must be 20 bytes");
static_assert(sizeof(TTOCRResultsItem) == 16, "TTOCRResultsItem must be 16 bytes");

// The raw result buffer.
using T_ByteArray = QByteArray;

// Job status answered by the engine.
inline constexpr std::int32_t TOCRJOBSTATUS_BUSY = 0;
inline constexpr std::int32_t TOCRJOBSTATUS_DONE = 1;
inline constexpr std::int32_t TOCRJOBSTATUS_ERROR = 2;

// Entry points of the library.
using t_TOCRInitialise = std::int32_t (*)(std::int32_t* JobNo);
using t_TOCRShutdown = std::int32_t (*)(std::int32_t JobNo);
using t_TOCRSetErrorMode = std::int32_t (*)(std::int32_t JobNo, std::int32_t ErrorMode);
using t_TOCRGetErrorMode = std::int32_t (*)(std::int32_t JobNo, std::int32_t* ErrorMode);
using t_TOCRGetJobDBInfo = std::int32_t (*)(std::int32_t* JobSlotInf);
using t_TOCRDoJob = std::int32_t (*)(std::int32_t JobNo, TTOCRJobInfo* JobInfo);
using t_TOCRConvertTIFFtoDIB = std::int32_t (*)(std::int32_t JobNo, const char* TiffInFilename,
                                                const char* DIBOutFilename, std::int32_t PageNo);
using t_TOCRConvertFormat = std::int32_t (*)(std::int32_t JobNo, void** InputAddr, std::int32_t InputFormat,
                                             void** OutputAddr, std::int32_t OutputFormat, std::int32_t PageNo);
using t_TOCRGetJobStatus = std::int32_t (*)(std::int32_t JobNo, std::int32_t* JobStatus);
using t_TOCRGetJobStatusEx = std::int32_t (*)(std::int32_t JobNo, std::int32_t* JobStatus, float* Progress,
                                              std::int32_t* AutoOrientation);
using t_TOCRGetJobStatusMsg = std::int32_t (*)(std::int32_t JobNo, char* Msg);
using t_TOCRWaitForJob = std::int32_t (*)(std::int32_t JobNo, std::int32_t* JobStatus);
using t_TOCRWaitForAnyJob = std::int32_t (*)(std::int32_t* WaitAnyStatus, std::int32_t* JobNo);
using t_TOCRGetJobResults = std::int32_t (*)(std::int32_t JobNo, std::int32_t* ResultsInf, void* Results);
using t_TOCRGetJobResultsEx = std::int32_t (*)(std::int32_t JobNo, std::int32_t Mode, std::int32_t* ResultsInf,
                                               void* Results);
using t_TOCRGetNumPages = std::int32_t (*)(std::int32_t JobNo, const char* TifFilename, std::int32_t JobType,
                                           std::int32_t* NumPages);
using t_TOCRRotateMonoBitmap = std::int32_t (*)(void** hBmp, std::int32_t Width, std::int32_t Height,
                                                std::int32_t Orientation);

// Binding of the optional TOCR library. Without the library, or without one of
// its entry points, a method does nothing and returns 0, which is also the
// engine's success value: callers check IsDllLoaded first.
class TOCR4 {
public:
    // Runs TryLoadDLL; never fails because the library is missing.
    explicit TOCR4(const QString& DllFileName = QString());
    ~TOCR4();
    TOCR4(const TOCR4&) = delete;
    TOCR4& operator=(const TOCR4&) = delete;

    // Loads and binds the library: an empty name is the plain library name
    // (loader rules), a path is used as given. A loaded instance keeps its
    // library and answers True.
    bool TryLoadDLL(const QString& DllFileName);
    bool IsDllLoaded() const { return loaded; }

    std::int32_t TOCRInitialise(std::int32_t& JobNo);
    std::int32_t TOCRShutdown(std::int32_t JobNo);
    std::int32_t TOCRSetErrorMode(std::int32_t JobNo, std::int32_t ErrorMode);
    std::int32_t TOCRGetErrorMode(std::int32_t JobNo, std::int32_t& ErrorMode);
    std::int32_t TOCRGetJobDBInfo(std::int32_t* JobSlotInf);
    std::int32_t TOCRDoJob(std::int32_t JobNo, TTOCRJobInfo& JobInfo);
    std::int32_t TOCRConvertTIFFtoDIB(std::int32_t JobNo, const char* TiffInFilename, const char* DIBOutFilename,
                                      std::int32_t PageNo);
    std::int32_t TOCRConvertFormat(std::int32_t JobNo, void*& InputAddr, std::int32_t InputFormat,
                                   void*& OutputAddr, std::int32_t OutputFormat, std::int32_t PageNo);
    std::int32_t TOCRGetJobStatus(std::int32_t JobNo, std::int32_t& JobStatus);
    std::int32_t TOCRGetJobStatusEx(std::int32_t JobNo, std::int32_t& JobStatus, float& Progress,
                                    std::int32_t& AutoOrientation);
    std::int32_t TOCRGetJobStatusMsg(std::int32_t JobNo, char* Msg);
    std::int32_t TOCRWaitForJob(std::int32_t JobNo, std::int32_t& JobStatus);
    std::int32_t TOCRWaitForAnyJob(std::int32_t& WaitAnyStatus, std::int32_t& JobNo);
    std::int32_t TOCRGetJobResults(std::int32_t JobNo, std::int32_t& ResultsInf, void* Results);
    std::int32_t TOCRGetJobResultsEx(std::int32_t JobNo, std::int32_t Mode, std::int32_t& ResultsInf, void* Results);
    std::int32_t TOCRGetNumPages(std::int32_t JobNo, const char* TifFilename, std::int32_t JobType,
                                 std::int32_t& NumPages);
    std::int32_t TOCRRotateMonoBitmap(void*& hBmp, std::int32_t Width, std::int32_t Height,
                                      std::int32_t Orientation);

    void* hlib = nullptr;
    bool loaded = false;
    t_TOCRInitialise p_TOCRInitialise = nullptr;
    t_TOCRShutdown p_TOCRShutdown = nullptr;
    t_TOCRSetErrorMode p_TOCRSetErrorMode = nullptr;
    t_TOCRGetErrorMode p_TOCRGetErrorMode = nullptr;
    t_TOCRGetJobDBInfo p_TOCRGetJobDBInfo = nullptr;
    t_TOCRDoJob p_TOCRDoJob = nullptr;
    t_TOCRConvertTIFFtoDIB p_TOCRConvertTIFFtoDIB = nullptr;
    t_TOCRConvertFormat p_TOCRConvertFormat = nullptr;
    t_TOCRGetJobStatus p_TOCRGetJobStatus = nullptr;
    t_TOCRGetJobStatusEx p_TOCRGetJobStatusEx = nullptr;
    t_TOCRGetJobStatusMsg p_TOCRGetJobStatusMsg = nullptr;
    t_TOCRWaitForJob p_TOCRWaitForJob = nullptr;
    t_TOCRWaitForAnyJob p_TOCRWaitForAnyJob = nullptr;
    t_TOCRGetJobResults p_TOCRGetJobResults = nullptr;
    t_TOCRGetJobResultsEx p_TOCRGetJobResultsEx = nullptr;
    t_TOCRGetNumPages p_TOCRGetNumPages = nullptr;
    t_TOCRRotateMonoBitmap p_TOCRRotateMonoBitmap = nullptr;
};

// Loads TOCR by its plain name, else from "bin" of the program folder or of
// a folder above it. True when loaded.
bool locate_tocr(TOCR4& tocr, const QString& programDir);
