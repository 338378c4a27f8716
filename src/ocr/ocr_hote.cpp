/*
 * Picks the host afresh on each call, so setting hote_ocr later takes effect.
 */
#include "ocr_hote.h"

ocr_hote* hote_ocr = nullptr;

ocr_hote& hote()
{
    static ocr_hote_simple defaut;
    return hote_ocr ? *hote_ocr : defaut;
}
