// The page bitmap handed to the TOCR engine when the document itself cannot
// be: the current page of the NSOCR image, drawn at full size.
#pragma once

#include <QImage>
#include <QString>

class NsocrLibrary;

// Resolution of every page the engines deliver, and of the work bitmap.
constexpr int RESOLUTION_BITMAP_TRAVAIL = 300;

// Draws the current page of `ImgObj` into `image` (8-bit grey, the page's
// pixel size) and writes it to `fichier` as an 8-bit grey BMP file whose
// resolution is that of the page (300 DPI), so that the engine reading it
// keeps the page's pixels and reports its positions in them. False when no
// page is loaded or the file cannot be written.
bool ecrit_bitmap_page(NsocrLibrary& nsocr, int ImgObj, QImage& image, const QString& fichier);
