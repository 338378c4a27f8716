// C interface of libNSOCR.so. Every call returns a 32-bit int: a value above
// 0x70000000 is an error code, anything else a success or a value.
// Text results go to a caller buffer (UTF-8, NUL-terminated); the result is the
// full length in bytes without the NUL, so a call with a null buffer asks for the size.
#pragma once

#include <cstdint>

#define NSOCR_API extern "C" __attribute__((visibility("default")))

// Drawing target of Img_DrawToDC (this platform has no device context).
struct NsocrDrawTarget {
    std::int32_t structSize;     // sizeof(NsocrDrawTarget)
    std::int32_t format;         // 1 = 32-bit 0xFFRRGGBB, 2 = 8-bit grey
    std::int32_t width, height;
    std::int32_t bytesPerLine;
    std::uint8_t* bits;
};
static_assert(sizeof(NsocrDrawTarget) == 32, "NsocrDrawTarget layout");

NSOCR_API int Engine_GetVersion(char* buf, int size);
NSOCR_API int Engine_Initialize(void);
NSOCR_API int Engine_Uninitialize(void);

NSOCR_API int Cfg_Create(int* CfgObj);
NSOCR_API int Cfg_Destroy(int CfgObj);
NSOCR_API int Cfg_LoadOptions(int CfgObj, const char* file);
NSOCR_API int Cfg_SetOption(int CfgObj, int BlockType, const char* path, const char* value);

NSOCR_API int Ocr_Create(int CfgObj, int* OcrObj);
NSOCR_API int Ocr_Destroy(int OcrObj);

NSOCR_API int Img_Create(int OcrObj, int* ImgObj);
NSOCR_API int Img_Destroy(int ImgObj);
NSOCR_API int Img_LoadFile(int ImgObj, const char* path);
NSOCR_API int Img_Unload(int ImgObj);
NSOCR_API int Img_GetPageCount(int ImgObj);
NSOCR_API int Img_SetPage(int ImgObj, int index);
NSOCR_API int Img_GetSize(int ImgObj, int* w, int* h);
NSOCR_API int Img_GetProperty(int ImgObj, int id);
NSOCR_API int Img_GetSkewAngle(int ImgObj);
NSOCR_API int Img_OCR(int ImgObj, int first, int last, int flags);
NSOCR_API int Img_DrawToDC(int ImgObj, void* dc, int x, int y, int w, int h, int flags);
NSOCR_API int Img_DeleteAllBlocks(int ImgObj);
NSOCR_API int Img_GetBlockCnt(int ImgObj);
NSOCR_API int Img_GetBlock(int ImgObj, int index, int* BlkObj);
NSOCR_API int Img_GetImgText(int ImgObj, char* buf, int size, int flags);
NSOCR_API int Img_GetPixLineCnt(int ImgObj);
NSOCR_API int Img_GetPixLine(int ImgObj, int index, int* X1, int* Y1, int* X2, int* Y2, int* width);

NSOCR_API int Blk_GetType(int BlkObj);
NSOCR_API int Blk_SetType(int BlkObj, int type);
NSOCR_API int Blk_GetLineCnt(int BlkObj);
NSOCR_API int Blk_GetWordCnt(int BlkObj, int line);
NSOCR_API int Blk_GetWordText(int BlkObj, int line, int word, char* buf, int size);
NSOCR_API int Blk_GetCharCnt(int BlkObj, int line, int word);
NSOCR_API int Blk_GetCharText(int BlkObj, int line, int word, int ch, int resultIndex, char* buf, int size);
NSOCR_API int Blk_GetCharRect(int BlkObj, int line, int word, int ch, int* x, int* y, int* w, int* h);
NSOCR_API int Blk_GetCharQual(int BlkObj, int line, int word, int ch, int resultIndex);

NSOCR_API int Scan_Create(int CfgObj, int* ScanObj);
NSOCR_API int Scan_Destroy(int ScanObj);
