// The NSOCR engine library, loaded at run time, and the search for the engine
// libraries in the program folder and the folders above it.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QImage;

// Plain names of the engine libraries (searched by the loader's own rules).
inline constexpr const char* NSOCR_LIBRARY_NAME = "libNSOCR.so";
inline constexpr const char* TOCR_LIBRARY_NAME = "libTOCR.so";
// Sub-folders looked for in the program folder and each folder above it.
inline constexpr const char* NSOCR_LIBRARY_FOLDER = "bin_64";
inline constexpr const char* TOCR_LIBRARY_FOLDER = "bin";

// Every NSOCR call returns an int: a value above 0x70000000 is an error code.
inline constexpr int NSOCR_ERROR_FIRST = 0x70000000;
inline constexpr int NSOCR_ERROR_BAD_HANDLE = 0x70000001;
inline constexpr int NSOCR_ERROR_BAD_ARGUMENT = 0x70000002;
inline constexpr int NSOCR_ERROR_FILE = 0x70000003;
inline constexpr int NSOCR_ERROR_IMAGE = 0x70000004;
inline constexpr int NSOCR_ERROR_NOT_LOADED = 0x70000005;   // library or entry point missing, engine not initialised
inline constexpr int NSOCR_ERROR_NO_IMAGE = 0x70000006;
inline constexpr int NSOCR_ERROR_MEMORY = 0x70000007;
inline constexpr int NSOCR_ERROR_RECOGNIZER = 0x70000008;
inline constexpr int NSOCR_ERROR_GHOSTSCRIPT = 0x70000011;   // PDF cannot be read: Ghostscript missing
inline constexpr int NSOCR_ERROR_STEP_RUNNING = 0x7000001B;  // background step still running

inline bool nsocr_error(int code) { return code > NSOCR_ERROR_FIRST; }

// Recognition steps, flags of Img_OCR, block types.
inline constexpr int OCRSTEP_FIRST = 0;
inline constexpr int OCRSTEP_ZONING = 112;
inline constexpr int OCRSTEP_LAST = 255;
inline constexpr int OCRFLAG_THISTHREAD = 0;
inline constexpr int OCRFLAG_BACKGROUND = 1;
inline constexpr int OCRFLAG_GETRESULT = 2;
inline constexpr int OCRFLAG_GETPROGRESS = 3;
inline constexpr int BT_TEXT = 1;
inline constexpr int BT_PICTURE = 4;

// Drawing target handed to Img_DrawToDC in place of a device context.
struct NsocrDrawTarget {
    std::int32_t structSize;
    std::int32_t format;   // 1 = 32-bit 0xFFRRGGBB, 2 = 8-bit grey
    std::int32_t width, height;
    std::int32_t bytesPerLine;
    std::uint8_t* bits;
};
static_assert(sizeof(NsocrDrawTarget) == 32, "NsocrDrawTarget layout");

// Sets what the engines need in the environment before they are loaded: the
// OpenMP runtime of the recognizer reads OMP_THREAD_LIMIT once, at load time,
// and more threads only burn processor time.
void prepare_engine_environment();

// The paths tried after the plain name: <folder>/<subFolder>/<fileName> for the
// program folder, then each folder above it, the file-system root included.
QStringList engine_search_paths(const QString& programDir, const QString& subFolder, const QString& fileName);

// The NSOCR interface object: the loaded library and its operations. Without a
// library (or an entry point) every operation returns NSOCR_ERROR_NOT_LOADED.
// Text results come back in QString out parameters; the operation then returns
// the text's length in UTF-16 code units, or an error code.
class NsocrLibrary {
public:
    NsocrLibrary();
    explicit NsocrLibrary(const QString& fileName);   // loads by name or path
    ~NsocrLibrary();
    NsocrLibrary(const NsocrLibrary&) = delete;
    NsocrLibrary& operator=(const NsocrLibrary&) = delete;

    // Loads the library by a plain name (loader rules) or a path. True when
    // loaded; a loaded instance stays with its library.
    bool load(const QString& fileName);
    // Plain name first, then "bin_64" of the program folder and of each folder
    // above it. True when found.
    bool locate(const QString& programDir);
    bool isLoaded() const { return handle_ != nullptr; }
    QString loadedName() const { return loaded_name_; }

    int Engine_GetVersion(QString& text);
    int Engine_Initialize();
    int Engine_Uninitialize();

    int Cfg_Create(int& CfgObj);
    int Cfg_Destroy(int CfgObj);
    int Cfg_LoadOptions(int CfgObj, const QString& file);
    int Cfg_SetOption(int CfgObj, int BlockType, const QString& path, const QString& value);

    int Ocr_Create(int CfgObj, int& OcrObj);
    int Ocr_Destroy(int OcrObj);

    int Img_Create(int OcrObj, int& ImgObj);
    int Img_Destroy(int ImgObj);
    int Img_LoadFile(int ImgObj, const QString& path);
    int Img_Unload(int ImgObj);
    int Img_GetPageCount(int ImgObj);
    int Img_SetPage(int ImgObj, int index);
    int Img_GetSize(int ImgObj, int& w, int& h);
    int Img_GetProperty(int ImgObj, int id);
    int Img_GetSkewAngle(int ImgObj);
    int Img_OCR(int ImgObj, int first, int last, int flags);
    // Draws the current page scaled into (x, y, w, h) of `dc`, which must be
    // QImage::Format_RGB32, Format_ARGB32 or Format_Grayscale8.
    int Img_DrawToDC(int ImgObj, QImage& dc, int x, int y, int w, int h, int flags);
    int Img_DeleteAllBlocks(int ImgObj);
    int Img_GetBlockCnt(int ImgObj);
    int Img_GetBlock(int ImgObj, int index, int& BlkObj);
    int Img_GetImgText(int ImgObj, QString& text, int flags);
    int Img_GetPixLineCnt(int ImgObj);
    int Img_GetPixLine(int ImgObj, int index, int& X1, int& Y1, int& X2, int& Y2, int& width);

    // The line, word and character operations take a block handle or an image
    // handle (then the lines are those of the whole page).
    int Blk_GetType(int BlkObj);
    int Blk_SetType(int BlkObj, int type);
    int Blk_GetLineCnt(int BlkObj);
    int Blk_GetWordCnt(int BlkObj, int line);
    int Blk_GetWordText(int BlkObj, int line, int word, QString& text);
    int Blk_GetCharCnt(int BlkObj, int line, int word);
    int Blk_GetCharText(int BlkObj, int line, int word, int ch, int resultIndex, QString& text);
    int Blk_GetCharRect(int BlkObj, int line, int word, int ch, int& x, int& y, int& w, int& h);
    int Blk_GetCharQual(int BlkObj, int line, int word, int ch, int resultIndex);

    int Scan_Create(int CfgObj, int& ScanObj);
    int Scan_Destroy(int ScanObj);

    struct Entries;

private:
    void* handle_ = nullptr;
    QString loaded_name_;
    Entries* entries_;
};
