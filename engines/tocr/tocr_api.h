// C interface of libTOCR.so, shaped as the TOCR version 4 interface: every
// entry returns a 32-bit int, 0 on success and an error code otherwise.
#pragma once

#include <cstdint>

#define TOCR_API extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)
struct TOCRProcessOptions {
    std::int32_t StructId;
    std::int16_t InvertWholePage;    // 16-bit Booleans: 0 = false, -1 = true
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

struct TOCRJobInfo {
    std::int32_t StructId;
    std::int32_t JobType;            // 0 = TIFF file, 1 = BMP file
    const char* InputFile;           // NUL-terminated UTF-8
    std::int32_t PageNo;             // 0-based, TIFF only
    TOCRProcessOptions ProcessOptions;
};

struct TOCRResultsHeader {
    std::int32_t StructId;
    std::int32_t XPixelsPerInch;
    std::int32_t YPixelsPerInch;
    std::int32_t NumItems;
    float MeanConfidence;
};

struct TOCRResultsItem {
    std::int16_t StructId;
    std::int16_t OCRCha;             // UTF-16 code unit; 32 = word end, 13 = line end
    float Confidence;                // 0..1
    std::int16_t XPos;
    std::int16_t YPos;
    std::int16_t XDim;
    std::int16_t YDim;
};
#pragma pack(pop)

static_assert(sizeof(TOCRProcessOptions) == 540, "TOCRProcessOptions layout");
static_assert(sizeof(TOCRJobInfo) == 560, "TOCRJobInfo layout");
static_assert(sizeof(TOCRResultsHeader) == 20, "TOCRResultsHeader layout");
static_assert(sizeof(TOCRResultsItem) == 16, "TOCRResultsItem layout");

// Job slots (TOCRGetJobDBInfo fills one int32 per slot: 0 free, 1 in use, 2 job running).
constexpr int TOCR_JOB_SLOTS = 16;

// Job status.
constexpr std::int32_t TOCRJOBSTATUS_BUSY = 0;
constexpr std::int32_t TOCRJOBSTATUS_DONE = 1;
constexpr std::int32_t TOCRJOBSTATUS_ERROR = 2;

// Error codes.
constexpr std::int32_t TOCR_OK = 0;
constexpr std::int32_t TOCRERR_ILLEGALJOBNO = 1;    // no such job slot, or the slot is free
constexpr std::int32_t TOCRERR_NOFREESLOT = 2;
constexpr std::int32_t TOCRERR_BADARGUMENT = 3;     // null pointer, unknown job type or mode
constexpr std::int32_t TOCRERR_FILE = 4;            // input file missing or unreadable
constexpr std::int32_t TOCRERR_IMAGE = 5;           // not an image this engine reads, or no such page
constexpr std::int32_t TOCRERR_JOBBUSY = 6;         // a job is already running in the slot
constexpr std::int32_t TOCRERR_NOJOB = 7;           // no job was started in the slot
constexpr std::int32_t TOCRERR_RECOGNIZER = 8;      // language data missing
constexpr std::int32_t TOCRERR_UNSUPPORTED = 9;     // not available on this platform
constexpr std::int32_t TOCRERR_MEMORY = 10;

TOCR_API std::int32_t TOCRInitialise(std::int32_t* JobNo);
TOCR_API std::int32_t TOCRShutdown(std::int32_t JobNo);
TOCR_API std::int32_t TOCRSetErrorMode(std::int32_t JobNo, std::int32_t ErrorMode);
TOCR_API std::int32_t TOCRGetErrorMode(std::int32_t JobNo, std::int32_t* ErrorMode);
TOCR_API std::int32_t TOCRGetJobDBInfo(std::int32_t* JobSlotInf);
TOCR_API std::int32_t TOCRDoJob(std::int32_t JobNo, TOCRJobInfo* JobInfo);
TOCR_API std::int32_t TOCRConvertTIFFtoDIB(std::int32_t JobNo, const char* TiffInFilename,
                                           const char* DIBOutFilename, std::int32_t PageNo);
TOCR_API std::int32_t TOCRConvertFormat(std::int32_t JobNo, void** InputAddr, std::int32_t InputFormat,
                                        void** OutputAddr, std::int32_t OutputFormat, std::int32_t PageNo);
TOCR_API std::int32_t TOCRGetJobStatus(std::int32_t JobNo, std::int32_t* JobStatus);
TOCR_API std::int32_t TOCRGetJobStatusEx(std::int32_t JobNo, std::int32_t* JobStatus, float* Progress,
                                         std::int32_t* AutoOrientation);
TOCR_API std::int32_t TOCRGetJobStatusMsg(std::int32_t JobNo, char* Msg);
TOCR_API std::int32_t TOCRWaitForJob(std::int32_t JobNo, std::int32_t* JobStatus);
TOCR_API std::int32_t TOCRWaitForAnyJob(std::int32_t* WaitAnyStatus, std::int32_t* JobNo);
TOCR_API std::int32_t TOCRGetJobResults(std::int32_t JobNo, std::int32_t* ResultsInf, void* Results);
TOCR_API std::int32_t TOCRGetJobResultsEx(std::int32_t JobNo, std::int32_t Mode, std::int32_t* ResultsInf,
                                          void* Results);
TOCR_API std::int32_t TOCRGetNumPages(std::int32_t JobNo, const char* TifFilename, std::int32_t JobType,
                                      std::int32_t* NumPages);
TOCR_API std::int32_t TOCRRotateMonoBitmap(void** hBmp, std::int32_t Width, std::int32_t Height,
                                           std::int32_t Orientation);
