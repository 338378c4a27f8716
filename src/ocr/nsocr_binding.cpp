#include "nsocr_binding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

void prepare_engine_environment() {
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
}

QStringList engine_search_paths(const QString& programDir, const QString& subFolder, const QString& fileName) {
    QStringList paths;
    // Folders are walked by name: they need not exist.
    QString dir = QDir::cleanPath(QDir(programDir).absolutePath());
    for (;;) {
        paths << QDir::cleanPath(dir + QLatin1Char('/') + subFolder + QLatin1Char('/') + fileName);
        const QString parent = QFileInfo(dir).path();
        if (QDir(dir).isRoot() || parent == dir) break;
        dir = parent;
    }
    return paths;
}

struct NsocrLibrary::Entries {
    int (*Engine_GetVersion)(char*, int) = nullptr;
    int (*Engine_Initialize)() = nullptr;
    int (*Engine_Uninitialize)() = nullptr;
    int (*Cfg_Create)(int*) = nullptr;
    int (*Cfg_Destroy)(int) = nullptr;
    int (*Cfg_LoadOptions)(int, const char*) = nullptr;
    int (*Cfg_SetOption)(int, int, const char*, const char*) = nullptr;
    int (*Ocr_Create)(int, int*) = nullptr;
    int (*Ocr_Destroy)(int) = nullptr;
    int (*Img_Create)(int, int*) = nullptr;
    int (*Img_Destroy)(int) = nullptr;
    int (*Img_LoadFile)(int, const char*) = nullptr;
    int (*Img_Unload)(int) = nullptr;
    int (*Img_GetPageCount)(int) = nullptr;
    int (*Img_SetPage)(int, int) = nullptr;
    int (*Img_GetSize)(int, int*, int*) = nullptr;
    int (*Img_GetProperty)(int, int) = nullptr;
    int (*Img_GetSkewAngle)(int) = nullptr;
    int (*Img_OCR)(int, int, int, int) = nullptr;
    int (*Img_DrawToDC)(int, void*, int, int, int, int, int) = nullptr;
    int (*Img_DeleteAllBlocks)(int) = nullptr;
    int (*Img_GetBlockCnt)(int) = nullptr;
    int (*Img_GetBlock)(int, int, int*) = nullptr;
    int (*Img_GetImgText)(int, char*, int, int) = nullptr;
    int (*Img_GetPixLineCnt)(int) = nullptr;
    int (*Img_GetPixLine)(int, int, int*, int*, int*, int*, int*) = nullptr;
    int (*Blk_GetType)(int) = nullptr;
    int (*Blk_SetType)(int, int) = nullptr;
    int (*Blk_GetLineCnt)(int) = nullptr;
    int (*Blk_GetWordCnt)(int, int) = nullptr;
    int (*Blk_GetWordText)(int, int, int, char*, int) = nullptr;
    int (*Blk_GetCharCnt)(int, int, int) = nullptr;
    int (*Blk_GetCharText)(int, int, int, int, int, char*, int) = nullptr;
    int (*Blk_GetCharRect)(int, int, int, int, int*, int*, int*, int*) = nullptr;
    int (*Blk_GetCharQual)(int, int, int, int, int) = nullptr;
    int (*Scan_Create)(int, int*) = nullptr;
    int (*Scan_Destroy)(int) = nullptr;
};

namespace {

template <class F>
void bind(void* handle, F& entry, const char* name) {
    entry = reinterpret_cast<F>(dlsym(handle, name));
}

// Calls a text-returning entry twice: once for the size, once for the text.
template <class F>
int read_text(F&& call, QString& text) {
    text.clear();
    const int size = call(nullptr, 0);
    if (nsocr_error(size) || size < 0) return size;
    std::vector<char> buf(static_cast<size_t>(size) + 1, '\0');
    const int again = call(buf.data(), static_cast<int>(buf.size()));
    if (nsocr_error(again) || again < 0) return again;
    text = QString::fromUtf8(buf.data(), qMin(size, again));
    return static_cast<int>(text.size());
}

}  // namespace

NsocrLibrary::NsocrLibrary() : entries_(new Entries) {}

NsocrLibrary::NsocrLibrary(const QString& fileName) : NsocrLibrary() {
    load(fileName);
}

NsocrLibrary::~NsocrLibrary() {
    if (handle_) dlclose(handle_);
    delete entries_;
}

bool NsocrLibrary::load(const QString& fileName) {
    if (handle_) return true;
    if (fileName.isEmpty()) return false;
    prepare_engine_environment();
    void* h = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return false;
    handle_ = h;
    loaded_name_ = fileName;
    Entries& e = *entries_;
#define NSOCR_BIND(name) bind(h, e.name, #name)
    NSOCR_BIND(Engine_GetVersion);
    NSOCR_BIND(Engine_Initialize);
    NSOCR_BIND(Engine_Uninitialize);
    NSOCR_BIND(Cfg_Create);
    NSOCR_BIND(Cfg_Destroy);
    NSOCR_BIND(Cfg_LoadOptions);
    NSOCR_BIND(Cfg_SetOption);
    NSOCR_BIND(Ocr_Create);
    NSOCR_BIND(Ocr_Destroy);
    NSOCR_BIND(Img_Create);
    NSOCR_BIND(Img_Destroy);
    NSOCR_BIND(Img_LoadFile);
    NSOCR_BIND(Img_Unload);
    NSOCR_BIND(Img_GetPageCount);
    NSOCR_BIND(Img_SetPage);
    NSOCR_BIND(Img_GetSize);
    NSOCR_BIND(Img_GetProperty);
    NSOCR_BIND(Img_GetSkewAngle);
    NSOCR_BIND(Img_OCR);
    NSOCR_BIND(Img_DrawToDC);
    NSOCR_BIND(Img_DeleteAllBlocks);
    NSOCR_BIND(Img_GetBlockCnt);
    NSOCR_BIND(Img_GetBlock);
    NSOCR_BIND(Img_GetImgText);
    NSOCR_BIND(Img_GetPixLineCnt);
    NSOCR_BIND(Img_GetPixLine);
    NSOCR_BIND(Blk_GetType);
    NSOCR_BIND(Blk_SetType);
    NSOCR_BIND(Blk_GetLineCnt);
    NSOCR_BIND(Blk_GetWordCnt);
    NSOCR_BIND(Blk_GetWordText);
    NSOCR_BIND(Blk_GetCharCnt);
    NSOCR_BIND(Blk_GetCharText);
    NSOCR_BIND(Blk_GetCharRect);
    NSOCR_BIND(Blk_GetCharQual);
    NSOCR_BIND(Scan_Create);
    NSOCR_BIND(Scan_Destroy);
#undef NSOCR_BIND
    return true;
}

bool NsocrLibrary::locate(const QString& programDir) {
    if (load(QString::fromLatin1(NSOCR_LIBRARY_NAME))) return true;
    for (const QString& path : engine_search_paths(programDir, QString::fromLatin1(NSOCR_LIBRARY_FOLDER),
                                                   QString::fromLatin1(NSOCR_LIBRARY_NAME)))
        if (load(path)) return true;
    return false;
}

#define NSOCR_CALL(name, ...) (entries_->name ? entries_->name(__VA_ARGS__) : NSOCR_ERROR_NOT_LOADED)

int NsocrLibrary::Engine_GetVersion(QString& text) {
    if (!entries_->Engine_GetVersion) {
        text.clear();
        return NSOCR_ERROR_NOT_LOADED;
    }
    return read_text([&](char* b, int n) { return entries_->Engine_GetVersion(b, n); }, text);
}

int NsocrLibrary::Engine_Initialize() { return NSOCR_CALL(Engine_Initialize); }
int NsocrLibrary::Engine_Uninitialize() { return NSOCR_CALL(Engine_Uninitialize); }

int NsocrLibrary::Cfg_Create(int& CfgObj) {
    CfgObj = 0;
    return NSOCR_CALL(Cfg_Create, &CfgObj);
}
int NsocrLibrary::Cfg_Destroy(int CfgObj) { return NSOCR_CALL(Cfg_Destroy, CfgObj); }
int NsocrLibrary::Cfg_LoadOptions(int CfgObj, const QString& file) {
    return NSOCR_CALL(Cfg_LoadOptions, CfgObj, QFile::encodeName(file).constData());
}
int NsocrLibrary::Cfg_SetOption(int CfgObj, int BlockType, const QString& path, const QString& value) {
    return NSOCR_CALL(Cfg_SetOption, CfgObj, BlockType, path.toUtf8().constData(), value.toUtf8().constData());
}

int NsocrLibrary::Ocr_Create(int CfgObj, int& OcrObj) {
    OcrObj = 0;
    return NSOCR_CALL(Ocr_Create, CfgObj, &OcrObj);
}
int NsocrLibrary::Ocr_Destroy(int OcrObj) { return NSOCR_CALL(Ocr_Destroy, OcrObj); }

int NsocrLibrary::Img_Create(int OcrObj, int& ImgObj) {
    ImgObj = 0;
    return NSOCR_CALL(Img_Create, OcrObj, &ImgObj);
}
int NsocrLibrary::Img_Destroy(int ImgObj) { return NSOCR_CALL(Img_Destroy, ImgObj); }
int NsocrLibrary::Img_LoadFile(int ImgObj, const QString& path) {
    return NSOCR_CALL(Img_LoadFile, ImgObj, QFile::encodeName(path).constData());
}
int NsocrLibrary::Img_Unload(int ImgObj) { return NSOCR_CALL(Img_Unload, ImgObj); }
int NsocrLibrary::Img_GetPageCount(int ImgObj) { return NSOCR_CALL(Img_GetPageCount, ImgObj); }
int NsocrLibrary::Img_SetPage(int ImgObj, int index) { return NSOCR_CALL(Img_SetPage, ImgObj, index); }
int NsocrLibrary::Img_GetSize(int ImgObj, int& w, int& h) {
    w = h = 0;
    return NSOCR_CALL(Img_GetSize, ImgObj, &w, &h);
}
int NsocrLibrary::Img_GetProperty(int ImgObj, int id) { return NSOCR_CALL(Img_GetProperty, ImgObj, id); }
int NsocrLibrary::Img_GetSkewAngle(int ImgObj) { return NSOCR_CALL(Img_GetSkewAngle, ImgObj); }
int NsocrLibrary::Img_OCR(int ImgObj, int first, int last, int flags) {
    return NSOCR_CALL(Img_OCR, ImgObj, first, last, flags);
}

int NsocrLibrary::Img_DrawToDC(int ImgObj, QImage& dc, int x, int y, int w, int h, int flags) {
    if (!entries_->Img_DrawToDC) return NSOCR_ERROR_NOT_LOADED;
    NsocrDrawTarget target{};
    target.structSize = sizeof target;
    switch (dc.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        target.format = 1;
        break;
    case QImage::Format_Grayscale8:
        target.format = 2;
        break;
    default:
        return NSOCR_ERROR_BAD_ARGUMENT;
    }
    target.width = dc.width();
    target.height = dc.height();
    target.bytesPerLine = static_cast<std::int32_t>(dc.bytesPerLine());
    target.bits = dc.bits();
    if (!target.bits) return NSOCR_ERROR_BAD_ARGUMENT;
    return entries_->Img_DrawToDC(ImgObj, &target, x, y, w, h, flags);
}

int NsocrLibrary::Img_DeleteAllBlocks(int ImgObj) { return NSOCR_CALL(Img_DeleteAllBlocks, ImgObj); }
int NsocrLibrary::Img_GetBlockCnt(int ImgObj) { return NSOCR_CALL(Img_GetBlockCnt, ImgObj); }
int NsocrLibrary::Img_GetBlock(int ImgObj, int index, int& BlkObj) {
    BlkObj = 0;
    return NSOCR_CALL(Img_GetBlock, ImgObj, index, &BlkObj);
}
int NsocrLibrary::Img_GetImgText(int ImgObj, QString& text, int flags) {
    if (!entries_->Img_GetImgText) {
        text.clear();
        return NSOCR_ERROR_NOT_LOADED;
    }
    return read_text([&](char* b, int n) { return entries_->Img_GetImgText(ImgObj, b, n, flags); }, text);
}
int NsocrLibrary::Img_GetPixLineCnt(int ImgObj) { return NSOCR_CALL(Img_GetPixLineCnt, ImgObj); }
int NsocrLibrary::Img_GetPixLine(int ImgObj, int index, int& X1, int& Y1, int& X2, int& Y2, int& width) {
    X1 = Y1 = X2 = Y2 = width = 0;
    return NSOCR_CALL(Img_GetPixLine, ImgObj, index, &X1, &Y1, &X2, &Y2, &width);
}

int NsocrLibrary::Blk_GetType(int BlkObj) { return NSOCR_CALL(Blk_GetType, BlkObj); }
int NsocrLibrary::Blk_SetType(int BlkObj, int type) { return NSOCR_CALL(Blk_SetType, BlkObj, type); }
int NsocrLibrary::Blk_GetLineCnt(int BlkObj) { return NSOCR_CALL(Blk_GetLineCnt, BlkObj); }
int NsocrLibrary::Blk_GetWordCnt(int BlkObj, int line) { return NSOCR_CALL(Blk_GetWordCnt, BlkObj, line); }
int NsocrLibrary::Blk_GetWordText(int BlkObj, int line, int word, QString& text) {
    if (!entries_->Blk_GetWordText) {
        text.clear();
        return NSOCR_ERROR_NOT_LOADED;
    }
    return read_text([&](char* b, int n) { return entries_->Blk_GetWordText(BlkObj, line, word, b, n); }, text);
}
int NsocrLibrary::Blk_GetCharCnt(int BlkObj, int line, int word) {
    return NSOCR_CALL(Blk_GetCharCnt, BlkObj, line, word);
}
int NsocrLibrary::Blk_GetCharText(int BlkObj, int line, int word, int ch, int resultIndex, QString& text) {
    if (!entries_->Blk_GetCharText) {
        text.clear();
        return NSOCR_ERROR_NOT_LOADED;
    }
    return read_text(
        [&](char* b, int n) { return entries_->Blk_GetCharText(BlkObj, line, word, ch, resultIndex, b, n); }, text);
}
int NsocrLibrary::Blk_GetCharRect(int BlkObj, int line, int word, int ch, int& x, int& y, int& w, int& h) {
    x = y = w = h = 0;
    return NSOCR_CALL(Blk_GetCharRect, BlkObj, line, word, ch, &x, &y, &w, &h);
}
int NsocrLibrary::Blk_GetCharQual(int BlkObj, int line, int word, int ch, int resultIndex) {
    return NSOCR_CALL(Blk_GetCharQual, BlkObj, line, word, ch, resultIndex);
}

int NsocrLibrary::Scan_Create(int CfgObj, int& ScanObj) {
    ScanObj = 0;
    return NSOCR_CALL(Scan_Create, CfgObj, &ScanObj);
}
int NsocrLibrary::Scan_Destroy(int ScanObj) { return NSOCR_CALL(Scan_Destroy, ScanObj); }

#undef NSOCR_CALL
