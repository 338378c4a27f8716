#include "bitmap_travail.h"

#include "nsocr_binding.h"

#include <QVector>

#include <cmath>

bool ecrit_bitmap_page(NsocrLibrary& nsocr, int ImgObj, QImage& image, const QString& fichier)
{
    int w = 0, h = 0;
    if (fichier.isEmpty() || nsocr_error(nsocr.Img_GetSize(ImgObj, w, h)) || w <= 0 || h <= 0)
        return false;
    image = QImage(w, h, QImage::Format_Grayscale8);
    if (image.isNull())
        return false;
    image.fill(255);
    if (nsocr_error(nsocr.Img_DrawToDC(ImgObj, image, 0, 0, w, h, 0)))
        return false;
    // A bitmap without a resolution of its own would be written at the screen's
    // 96 DPI, and read back resampled to 300 DPI, 3.125 times larger.
    const int par_metre = static_cast<int>(std::lround(RESOLUTION_BITMAP_TRAVAIL / 0.0254));
    image.setDotsPerMeterX(par_metre);
    image.setDotsPerMeterY(par_metre);
    // Saved as an 8-bit grey bitmap.
    QVector<QRgb> gris(256);
    for (int i = 0; i < 256; ++i)
        gris[i] = qRgb(i, i, i);
    QImage indexee = image.convertToFormat(QImage::Format_Indexed8, gris);
    indexee.setDotsPerMeterX(par_metre);
    indexee.setDotsPerMeterY(par_metre);
    return indexee.save(fichier, "BMP");
}
