// Word recall of libNSOCR and libTOCR (the program's roads: load,
// preparation, zoning, pictures made text, recognition; one TOCR job on the
// page file) and of the bare `tesseract` command
// (`tesseract page.png out -l fra --psm 3`) on invoice pages of varied layouts
// drawn at 300 DPI, against the words drawn. The sets: the ordinary pages
// (a watermarked one among them);
// modern pages whose labels and figures are printed in light grey or colour;
// copies of the ordinary pages with all their print made light grey (#B0B0B0
// and #C8C8C8); copies of the ordinary pages whose print is made 72 % grey
// (#B8B8B8) in wide bands beside bands left black, across the page and down
// it. When the real invoices of ../shared/real-invoices/pdf are there, their
// first pages rendered as the program renders a PDF (a page that several
// files print alike read once), scored against the words of the PDF's own
// text, and their copies in 72 % grey bands, made here at run time and kept
// in the temporary folder only. The "basse" sets: the ordinary pages and the
// real ones scanned at 96, 120 or 150 DPI (in turn) and wrapped in PDFs of
// their paper size at that resolution (the command reads the PNG the PDF
// holds, tagged with its resolution); the "photo" sets: the same pages
// photographed with a telephone (turned and in perspective by 2 to 6
// degrees, lit 40 % less at one corner, JPEG of quality 70 tagged 72 DPI,
// 3000 to 4000 pixels high), read from that JPEG by all. The "tiff" sets: the
// "basse" PDFs, and the photographs reduced to a third and wrapped in PDFs at
// 96 ppi, reaching the engines as the program hands them a PDF, rendered into
// its 300-DPI TIFF (the command reads the image the PDF holds). Then the light pages drawn into
// a PDF, read directly (Ghostscript) and from the TIFF of the page rendered as
// the program renders it. Prints each page's recalls and times, the words the
// command read that the engine lost, the words one engine read and the other
// lost, and the totals of each set; for the sets
// of real pages, each engine's recall by kind of word: the size of its print
// (the height of its box in the PDF's text), digits or letters, short words,
// and the resolution of the "basse" copy it stands on.
//
// bench_engine_recall [pages per layout, default 2] [folder to keep the pages in]
//                     [--baseline FOLDER]   also times and scores the libNSOCR.so
//                                           of FOLDER/bin_64 (an earlier build),
//                                           page by page in turn with this one,
//                                           and scores FOLDER/bin/libTOCR.so when
//                                           it is there
//                     [--sets LIST]         the sets to read, among ordinary, light,
//                                           copies, bands, real, realbands, basse,
//                                           realbasse, photo, realphoto, bassetiff,
//                                           realbassetiff, photo96tiff, realphoto96tiff, pdf
//                                           (default: all)
//                     [--real FOLDER]       where the real invoices are
//                     [--only REGEX]        the pages whose name matches only (a
//                                           run shared out among processes)
//                     [--lost]              prints too, for each page, the words
//                                           each engine lost and the words it read
//                                           that the page does not print (a word
//                                           misread, or missing whole)
// bench_engine_recall page.png [--baseline FOLDER]   (the words read on one page file,
//                                                    by libNSOCR then by libTOCR)

#include "TOCRDllDYNAMIQUE.h"
#include "nsocr_binding.h"

#include <poppler-qt6.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

struct Page {
    QString name;
    QImage image;
    QStringList words;   // every word drawn
    // How the page reaches the readers: a PNG file; a PDF whose page of
    // `paper_mm` holds the image at its own resolution (the command, which
    // reads no PDF, gets that image as a PNG tagged with it); a JPEG of
    // quality 70, as telephones store their pictures; that PDF rendered as
    // the program renders a PDF into its TIFF before the engines read it
    // (300 DPI of its paper, smoothed, grey), the command reading the image
    // the PDF holds (PNG, or the JPEG of a photograph, `photo_pdf`).
    enum class Form { png, pdf, jpeg, pdf_tiff } form = Form::png;
    bool photo_pdf = false;
    QSizeF paper_mm;
    // The height of each word's box in points, where the page's own text
    // tells it (the real pages); empty otherwise.
    QVector<double> heights;
};

class Drawer {
public:
    Drawer(QPaintDevice* device, Page& page) : p_(device), page_(page) {
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        p_.setPen(Qt::black);
    }
    QPainter& painter() { return p_; }
    void font(const QString& family, double points, bool bold = false) {
        QFont f(family);
        f.setPixelSize(qRound(points * 300.0 / 72.0));
        f.setBold(bold);
        p_.setFont(f);
    }
    // Draws `text` with its baseline at y; x is the left edge, or the right edge when `right`.
    void text(double x, double y, const QString& text, bool right = false) {
        const double w = QFontMetricsF(p_.font()).horizontalAdvance(text);
        p_.drawText(QPointF(right ? x - w : x, y), text);
        page_.words += text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    double line_height() const { return QFontMetricsF(p_.font()).height(); }
    void colour(const QColor& c) { p_.setPen(c); }

private:
    QPainter p_;
    Page& page_;
};

QRandomGenerator rng;

QString pick(const QStringList& list) { return list[rng.bounded(list.size())]; }

QString amount(int max_cents) {
    const int cents = rng.bounded(100, max_cents);
    QString euros = QString::number(cents / 100);
    for (int i = euros.size() - 3; i > 0; i -= 3) euros.insert(i, QLatin1Char(' '));
    return euros + QLatin1Char(',') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString date() {
    return QStringLiteral("%1/%2/20%3")
        .arg(rng.bounded(1, 29), 2, 10, QLatin1Char('0'))
        .arg(rng.bounded(1, 13), 2, 10, QLatin1Char('0'))
        .arg(rng.bounded(15, 25));
}

const QStringList COMPANIES = {"Société Exemple SARL", "Boulangerie Martin", "Transports Lefèvre & Fils",
                               "Garage du Centre SAS", "Imprimerie Moderne", "Électricité Générale Rhône",
                               "Cabinet Dupré Conseil", "Menuiserie Perrin"};
const QStringList STREETS = {"12 rue des Lilas", "45 avenue Jean Jaurès", "3 place de la République",
                             "118 boulevard Voltaire", "7 impasse des Tilleuls", "26 quai Saint-Vincent"};
const QStringList TOWNS = {"75011 Paris", "69002 Lyon", "13008 Marseille", "31000 Toulouse", "44000 Nantes",
                           "67000 Strasbourg"};
const QStringList ITEMS = {"Prestation de conseil", "Fourniture de papier A4", "Main d'oeuvre atelier",
                           "Déplacement technicien", "Cartouches d'encre noire", "Location véhicule utilitaire",
                           "Maintenance annuelle", "Câble électrique 2,5 mm²", "Vis inox 6 x 40",
                           "Remise commerciale", "Frais de port", "Abonnement logiciel"};

// Heading, two address columns, a ruled table, totals at the right.
void classic(Drawer& d, int rows) {
    QPainter& p = d.painter();
    d.font(QStringLiteral("DejaVu Sans"), 20, true);
    d.text(200, 330, QStringLiteral("FACTURE N° F%1-%2").arg(rng.bounded(2018, 2025)).arg(rng.bounded(1000, 9999)));
    d.font(QStringLiteral("DejaVu Sans"), 10);
    double y = 480;
    for (const QString& l : {pick(COMPANIES), pick(STREETS), pick(TOWNS),
                             QStringLiteral("SIRET %1 %2 %3 %4")
                                 .arg(rng.bounded(100, 999)).arg(rng.bounded(100, 999)).arg(rng.bounded(100, 999))
                                 .arg(rng.bounded(10000, 99999))}) {
        d.text(200, y, l);
        y += 60;
    }
    y = 480;
    for (const QString& l : {QStringLiteral("Date de facture : ") + date(), QStringLiteral("Échéance : ") + date(),
                             QStringLiteral("Client : ") + pick(COMPANIES)}) {
        d.text(1400, y, l);
        y += 60;
    }
    const int top = 900;
    p.fillRect(200, top, 2080, 4, Qt::black);
    d.font(QStringLiteral("DejaVu Sans"), 10, true);
    d.text(230, top + 60, QStringLiteral("Désignation"));
    d.text(1500, top + 60, QStringLiteral("Qté"));
    d.text(1700, top + 60, QStringLiteral("P.U. HT"));
    d.text(2250, top + 60, QStringLiteral("Montant HT"), true);
    p.fillRect(200, top + 90, 2080, 3, Qt::black);
    d.font(QStringLiteral("DejaVu Sans"), 10);
    y = top + 160;
    for (int r = 0; r < rows; ++r) {
        d.text(230, y, pick(ITEMS));
        d.text(1500, y, QString::number(rng.bounded(1, 40)));
        d.text(1700, y, amount(50000));
        d.text(2250, y, amount(500000), true);
        y += 70;
    }
    p.fillRect(200, static_cast<int>(y) - 30, 2080, 3, Qt::black);
    for (int x : {200, 1470, 1680, 2000, 2277}) p.fillRect(x, top, 3, static_cast<int>(y) - 30 - top, Qt::black);
    y += 80;
    for (const char* label : {"Total HT", "TVA 20%", "Total TTC"}) {
        d.text(1500, y, QString::fromUtf8(label));
        d.text(2250, y, amount(900000), true);
        y += 70;
    }
    d.font(QStringLiteral("DejaVu Sans"), 8);
    d.text(200, 3300, QStringLiteral("Pénalités de retard : trois fois le taux d'intérêt légal. Indemnité forfaitaire de 40 euros."));
}

// A dense page in a serif face: small type, many rows, no rules.
void dense(Drawer& d) {
    d.font(QStringLiteral("Nimbus Roman"), 16, true);
    d.text(200, 300, QStringLiteral("Relevé de factures ") + date());
    d.font(QStringLiteral("Nimbus Roman"), 9);
    double y = 420;
    for (int r = 0; r < 55; ++r) {
        d.text(200, y, QStringLiteral("F%1").arg(rng.bounded(10000, 99999)));
        d.text(420, y, date());
        d.text(700, y, pick(COMPANIES));
        d.text(1500, y, pick(ITEMS));
        d.text(2280, y, amount(300000), true);
        y += 52;
    }
}

// Grey text, a shaded header band, fields in boxes close to their text.
void shaded(Drawer& d) {
    QPainter& p = d.painter();
    p.fillRect(150, 200, 2180, 160, QColor(200, 200, 200));
    d.font(QStringLiteral("Nimbus Sans"), 18, true);
    d.text(200, 310, QStringLiteral("FACTURE ") + QString::number(rng.bounded(10000, 99999)));
    d.font(QStringLiteral("Nimbus Sans"), 10);
    p.setPen(QColor(110, 110, 110));
    d.text(1500, 300, pick(COMPANIES));
    p.setPen(Qt::black);
    double y = 500;
    for (int b = 0; b < 6; ++b) {
        p.setPen(QPen(Qt::black, 3));
        p.drawRect(190, static_cast<int>(y) - 52, 900, 72);
        p.drawRect(1290, static_cast<int>(y) - 52, 900, 72);
        p.setPen(b % 2 ? QColor(90, 90, 90) : QColor(0, 0, 0));
        d.text(205, y, pick(STREETS));
        d.text(1305, y, QStringLiteral("Réf. ") + QString::number(rng.bounded(1000, 99999)) + QStringLiteral(" du ") + date());
        y += 120;
    }
    p.fillRect(150, static_cast<int>(y), 2180, 80, QColor(215, 215, 215));
    p.setPen(Qt::black);
    d.font(QStringLiteral("Nimbus Sans"), 10, true);
    d.text(200, y + 55, QStringLiteral("Article"));
    d.text(2250, y + 55, QStringLiteral("Prix"), true);
    d.font(QStringLiteral("Nimbus Sans"), 10);
    y += 150;
    for (int r = 0; r < 14; ++r) {
        if (r % 2) p.fillRect(150, static_cast<int>(y) - 45, 2180, 62, QColor(235, 235, 235));
        p.setPen(Qt::black);
        d.text(200, y, pick(ITEMS));
        d.text(2250, y, amount(200000), true);
        y += 62;
    }
}

// A logo and a picture beside the text, legal text in very small type.
void pictured(Drawer& d) {
    QPainter& p = d.painter();
    QRadialGradient g(400, 400, 200);
    g.setColorAt(0, QColor(40, 40, 40));
    g.setColorAt(1, QColor(220, 220, 220));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(400, 400), 200, 200);
    for (int y = 1300; y < 1800; y += 7)
        for (int x = 1500; x < 2250; x += 7) {
            const int r = 1 + ((x - 1500) + (y - 1300)) * 4 / 1250;
            p.fillRect(x, y, r, r, Qt::black);
        }
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    d.font(QStringLiteral("URW Gothic"), 18, true);
    d.text(700, 380, pick(COMPANIES));
    d.font(QStringLiteral("DejaVu Sans Condensed"), 10);
    d.text(700, 460, pick(STREETS) + QStringLiteral(", ") + pick(TOWNS));
    double y = 800;
    d.font(QStringLiteral("DejaVu Sans"), 11);
    d.text(200, y, QStringLiteral("Facture n° ") + QString::number(rng.bounded(100, 9999)) + QStringLiteral(" du ") + date());
    y += 120;
    for (int r = 0; r < 12; ++r) {
        d.text(200, y, pick(ITEMS));
        d.text(1300, y, amount(100000), true);
        y += 70;
    }
    d.font(QStringLiteral("DejaVu Sans"), 6.5);
    y = 3100;
    for (int r = 0; r < 4; ++r) {
        d.text(200, y, QStringLiteral("SARL au capital de %1 euros. RCS Lyon B %2. TVA intracommunautaire FR%3. Conditions générales au verso.")
                           .arg(rng.bounded(1000, 90000)).arg(rng.bounded(100000, 999999)).arg(rng.bounded(10000000, 99999999)));
        y += 40;
    }
}

// Modern layouts print their labels, rules and secondary figures light.
const QColor LIGHT_GREY(0xB0, 0xB0, 0xB0), PALE_GREY(0xC8, 0xC8, 0xC8), LIGHT_BLUE(0x7F, 0xB2, 0xE5),
    ORANGE(0xF5, 0xA6, 0x23), SOFT_RULE(0xD8, 0xD8, 0xD8);

// Labels in light grey beside black values, a light-blue name, light table
// rules, quantities in pale grey, the total to pay in orange.
void light(Drawer& d, int rows) {
    QPainter& p = d.painter();
    d.font(QStringLiteral("DejaVu Sans"), 18, true);
    d.colour(LIGHT_BLUE);
    d.text(200, 320, pick(COMPANIES));
    d.font(QStringLiteral("DejaVu Sans"), 9);
    d.colour(LIGHT_GREY);
    d.text(200, 400, pick(STREETS) + QStringLiteral(" ") + pick(TOWNS));
    d.font(QStringLiteral("DejaVu Sans"), 10);
    double y = 560;
    const QString number = QStringLiteral("F%1-%2").arg(rng.bounded(2018, 2025)).arg(rng.bounded(1000, 9999));
    const QStringList labels = {QStringLiteral("Facture"), QStringLiteral("Date"), QStringLiteral("Échéance"),
                                QStringLiteral("Client")};
    const QStringList values = {number, date(), date(), pick(COMPANIES)};
    for (int i = 0; i < labels.size(); ++i) {
        d.colour(i % 2 ? PALE_GREY : LIGHT_GREY);
        d.text(1400, y, labels[i]);
        d.colour(Qt::black);
        d.text(1750, y, values[i]);
        y += 62;
    }
    const int top = 960;
    d.font(QStringLiteral("DejaVu Sans"), 9, true);
    d.colour(LIGHT_GREY);
    d.text(230, top + 50, QStringLiteral("Description"));
    d.text(1500, top + 50, QStringLiteral("Quantité"));
    d.text(1750, top + 50, QStringLiteral("Prix unitaire"));
    d.text(2250, top + 50, QStringLiteral("Total"), true);
    p.fillRect(200, top + 80, 2080, 2, SOFT_RULE);
    d.font(QStringLiteral("DejaVu Sans"), 10);
    y = top + 150;
    for (int r = 0; r < rows; ++r) {
        d.colour(Qt::black);
        d.text(230, y, pick(ITEMS));
        d.colour(PALE_GREY);
        d.text(1500, y, QString::number(rng.bounded(1, 40)));
        d.colour(LIGHT_GREY);
        d.text(1750, y, amount(50000));
        d.colour(Qt::black);
        d.text(2250, y, amount(500000), true);
        p.fillRect(200, static_cast<int>(y) + 25, 2080, 1, SOFT_RULE);
        y += 75;
    }
    y += 80;
    const char* totals[] = {"Sous-total HT", "TVA 20 %", "Total TTC"};
    for (int i = 0; i < 3; ++i) {
        d.colour(i == 1 ? PALE_GREY : LIGHT_GREY);
        d.text(1500, y, QString::fromUtf8(totals[i]));
        d.colour(i == 2 ? ORANGE : Qt::black);
        if (i == 2) d.font(QStringLiteral("DejaVu Sans"), 12, true);
        d.text(2250, y, amount(900000), true);
        y += 75;
    }
    d.font(QStringLiteral("DejaVu Sans"), 8);
    d.colour(LIGHT_GREY);
    d.text(200, 3250, QStringLiteral("SAS au capital de %1 euros. RCS Nantes %2. TVA FR%3.")
                          .arg(rng.bounded(1000, 90000)).arg(rng.bounded(100000000, 999999999)).arg(rng.bounded(10000000, 99999999)));
    d.text(200, 3300, QStringLiteral("Paiement par virement à réception de la facture."));
}

// A pale-blue heading band with white and blue print, labels in orange and
// light blue, figures in grey, the body in black and the footer pale.
void tinted(Drawer& d, int rows) {
    QPainter& p = d.painter();
    p.fillRect(150, 180, 2180, 220, QColor(0xE3, 0xEE, 0xFA));
    d.font(QStringLiteral("Nimbus Sans"), 22, true);
    d.colour(QColor(0x5B, 0x9B, 0xD5));
    d.text(200, 320, QStringLiteral("FACTURE"));
    d.font(QStringLiteral("Nimbus Sans"), 10);
    d.colour(QColor(0x6F, 0xA8, 0xDC));
    d.text(1400, 290, QStringLiteral("N° ") + QString::number(rng.bounded(10000, 99999)));
    d.text(1400, 350, QStringLiteral("du ") + date());
    double y = 560;
    for (const QString& l : {pick(COMPANIES), pick(STREETS), pick(TOWNS)}) {
        d.colour(QColor(0x99, 0x99, 0x99));
        d.text(200, y, l);
        y += 60;
    }
    d.colour(ORANGE);
    d.text(1400, 560, QStringLiteral("Adresse de livraison"));
    d.colour(Qt::black);
    d.text(1400, 620, pick(STREETS));
    d.text(1400, 680, pick(TOWNS));
    const int top = 950;
    d.font(QStringLiteral("Nimbus Sans"), 10, true);
    d.colour(ORANGE);
    d.text(230, top, QStringLiteral("Article"));
    d.text(1500, top, QStringLiteral("Qté"));
    d.text(2250, top, QStringLiteral("Montant"), true);
    d.font(QStringLiteral("Nimbus Sans"), 10);
    y = top + 90;
    for (int r = 0; r < rows; ++r) {
        if (r % 2) p.fillRect(150, static_cast<int>(y) - 45, 2180, 64, QColor(0xF2, 0xF6, 0xFB));
        d.colour(Qt::black);
        d.text(230, y, pick(ITEMS));
        d.colour(LIGHT_BLUE);
        d.text(1500, y, QString::number(rng.bounded(1, 40)));
        d.colour(QColor(0xA0, 0xA0, 0xA0));
        d.text(2250, y, amount(300000), true);
        y += 64;
    }
    y += 80;
    for (const char* label : {"Total HT", "TVA 20%", "Net à payer"}) {
        d.colour(LIGHT_BLUE);
        d.text(1500, y, QString::fromUtf8(label));
        d.colour(ORANGE);
        d.text(2250, y, amount(900000), true);
        y += 70;
    }
    d.font(QStringLiteral("Nimbus Sans"), 7);
    d.colour(PALE_GREY);
    d.text(200, 3300, QStringLiteral("Pénalités de retard : trois fois le taux d'intérêt légal. Indemnité forfaitaire de 40 euros."));
}

QImage to_grey(const QImage& img) {
    QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    return grey;
}

// All print of a grey page made as light as `ink` (the paper stays white).
QImage lightened(const QImage& grey, int ink) {
    QImage out = grey.copy();
    for (int y = 0; y < out.height(); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) line[x] = static_cast<uchar>(ink + line[x] * (255 - ink) / 255);
    }
    return out;
}

// Print made 72 % grey, as a copier or a printer short of toner leaves it.
constexpr int BAND_INK = 0xB8;

// A copy of a grey page whose print is made as light as BAND_INK in every
// other band (the first one left black), `across` the page (bands of an
// eighth of its height) or down it (a quarter of its width).
QImage banded(const QImage& grey, bool across) {
    QImage out = grey.copy();
    const int band = across ? out.height() / 8 : out.width() / 4;
    for (int y = 0; y < out.height(); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            if (((across ? y : x) / band) % 2 == 1)
                line[x] = static_cast<uchar>(BAND_INK + line[x] * (255 - BAND_INK) / 255);
    }
    return out;
}

QVector<Page> banded_copies(const QVector<Page>& pages) {
    QVector<Page> copies;
    for (const Page& page : pages)
        for (bool across : {true, false}) {
            Page c = page;
            c.name += across ? QStringLiteral("-across") : QStringLiteral("-down");
            c.image = banded(page.image, across);
            copies << c;
        }
    return copies;
}

QImage to_grey(const QImage& img);

// Low resolutions of the "basse" set, one per page in turn.
const int LOW_DPI[] = {96, 120, 150};

// Copies of 300-DPI pages scanned at 96, 120 or 150 DPI (one page each in
// turn), wrapped in PDFs of the page's paper size at their own resolution.
QVector<Page> low_resolution_copies(const QVector<Page>& pages) {
    QVector<Page> copies;
    for (int i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        const int dpi = LOW_DPI[i % 3];
        Page c = page;
        c.name += QStringLiteral("@%1").arg(dpi);
        c.image = page.image.scaled(qRound(page.image.width() * dpi / 300.0), qRound(page.image.height() * dpi / 300.0),
                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        c.image.setDotsPerMeterX(qRound(dpi / 0.0254));
        c.image.setDotsPerMeterY(qRound(dpi / 0.0254));
        c.form = Page::Form::pdf;
        c.paper_mm = QSizeF(page.image.width() * 25.4 / 300.0, page.image.height() * 25.4 / 300.0);
        copies << c;
    }
    return copies;
}

// A 300-DPI page photographed with a telephone: the sheet on a desk, turned
// by 2 to 6 degrees, in perspective (one edge shorter than the other, by 2 to
// 6 degrees of the sides' slant), lit 40 % less at one corner than at the
// other, on a picture 3000 to 4000 pixels high, tagged 72 DPI (a JPEG of
// quality 70 once written).
QImage photographed(const QImage& page, int seed) {
    QRandomGenerator r(static_cast<quint32>(seed));
    const int height = 3000 + r.bounded(1001);
    const QSize size(height * 3 / 4, height);
    const double fit = 0.88 * std::min(size.width() / double(page.width()), size.height() / double(page.height()));
    const double sw = page.width() * fit, sh = page.height() * fit;
    const double x0 = (size.width() - sw) / 2, y0 = (size.height() - sh) / 2;
    const double slant = (2.0 + r.bounded(4.0)) * 3.14159265 / 180.0;
    const double inset = sh * std::tan(slant);   // the far edge shorter by this on each side
    const bool top_far = r.bounded(2) == 0;
    QPolygonF sheet, seen;
    sheet << QPointF(0, 0) << QPointF(page.width(), 0) << QPointF(page.width(), page.height()) << QPointF(0, page.height());
    const double it = top_far ? inset : 0, ib = top_far ? 0 : inset;
    seen << QPointF(x0 + it, y0) << QPointF(x0 + sw - it, y0) << QPointF(x0 + sw - ib, y0 + sh) << QPointF(x0 + ib, y0 + sh);
    QTransform to_seen;
    QTransform::quadToQuad(sheet, seen, to_seen);
    const double degrees = (2.0 + r.bounded(4.0)) * (r.bounded(2) ? 1 : -1);
    QTransform turn;
    turn.translate(size.width() / 2.0, size.height() / 2.0);
    turn.rotate(degrees);
    turn.translate(-size.width() / 2.0, -size.height() / 2.0);
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(QColor(92, 80, 68));
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(to_seen * turn);
        p.drawImage(QPointF(0, 0), page.convertToFormat(QImage::Format_RGB32));
    }
    const bool from_left = r.bounded(2) == 0;
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double across = from_left ? double(x) / size.width() : 1.0 - double(x) / size.width();
            const double light = 1.0 - 0.4 * (across + double(y) / size.height()) / 2.0;
            const QRgb c = line[x];
            line[x] = qRgb(int(qRed(c) * light), int(qGreen(c) * light * 0.98), int(qBlue(c) * light * 0.93));
        }
    }
    photo.setDotsPerMeterX(2835);
    photo.setDotsPerMeterY(2835);
    return photo;
}

// The pages of `copies` (PDFs) reaching the engines through the program's
// TIFF, "-tiff" added to their names.
QVector<Page> through_tiff(QVector<Page> copies) {
    for (Page& c : copies) {
        c.name += QStringLiteral("-tiff");
        c.form = Page::Form::pdf_tiff;
    }
    return copies;
}

// The telephone pictures of the pages cropped to the sheet and reduced to a
// third (1000 to 1300 pixels high, as a receipt cut from a photograph), each
// wrapped in a PDF whose page is the picture at 96 ppi, read through the
// program's TIFF.
QVector<Page> photographed_pdf_copies(const QVector<Page>& pages) {
    QVector<Page> copies;
    for (int i = 0; i < pages.size(); ++i) {
        Page c = pages[i];
        c.name += QStringLiteral("-photo96-tiff");
        const QImage photo = photographed(pages[i].image, 77 + i);
        c.image = photo.scaled(photo.width() / 3, photo.height() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        c.image.setDotsPerMeterX(qRound(96 / 0.0254));
        c.image.setDotsPerMeterY(qRound(96 / 0.0254));
        c.paper_mm = QSizeF(c.image.width() * 25.4 / 96.0, c.image.height() * 25.4 / 96.0);
        c.form = Page::Form::pdf_tiff;
        c.photo_pdf = true;
        copies << c;
    }
    return copies;
}

QVector<Page> photographed_copies(const QVector<Page>& pages) {
    QVector<Page> copies;
    for (int i = 0; i < pages.size(); ++i) {
        Page c = pages[i];
        c.name += QStringLiteral("-photo");
        c.image = photographed(pages[i].image, 77 + i);
        c.form = Page::Form::jpeg;
        copies << c;
    }
    return copies;
}

QImage rendered_pdf_page(const QString& pdf);

// Writes the page as it reaches the readers; returns the file the engines
// read and sets `command_file` to the one the command reads.
QString write_page(const Page& page, const QString& base, QString& command_file) {
    switch (page.form) {
    case Page::Form::png:
        page.image.save(base + QStringLiteral(".png"));
        command_file = base + QStringLiteral(".png");
        return command_file;
    case Page::Form::jpeg:
        page.image.save(base + QStringLiteral(".jpg"), "JPEG", 70);
        command_file = base + QStringLiteral(".jpg");
        return command_file;
    case Page::Form::pdf:
    case Page::Form::pdf_tiff: {
        if (page.photo_pdf) {
            // The telephone's JPEG: the PDF holds its pixels as they were decoded.
            page.image.save(base + QStringLiteral(".jpg"), "JPEG", 70);
            command_file = base + QStringLiteral(".jpg");
        } else {
            page.image.save(base + QStringLiteral(".png"));
            command_file = base + QStringLiteral(".png");
        }
        const QString pdf = base + QStringLiteral(".pdf");
        const QImage stored = page.photo_pdf ? QImage(command_file) : page.image;
        QPdfWriter w(pdf);
        w.setPageLayout(QPageLayout(QPageSize(page.paper_mm, QPageSize::Millimeter, QStringLiteral("scan"), QPageSize::ExactMatch),
                                    QPageLayout::Portrait, QMarginsF()));
        w.setResolution(300);
        QPainter p(&w);
        p.setRenderHint(QPainter::LosslessImageRendering);
        p.drawImage(QRectF(0, 0, page.paper_mm.width() / 25.4 * 300, page.paper_mm.height() / 25.4 * 300), stored);
        p.end();
        if (page.form == Page::Form::pdf) return pdf;
        const QString tif = base + QStringLiteral(".tif");
        QImage rendered = rendered_pdf_page(pdf);
        rendered.setDotsPerMeterX(11811);
        rendered.setDotsPerMeterY(11811);
        rendered.save(tif, "TIFF");
        QFile::remove(pdf);
        return tif;
    }
    }
    return {};
}

// The first page of each PDF of `folder` rendered at 300 DPI as the program
// renders it into its TIFF, with the words of the page's own text. Pages
// without text of their own (scans) are left out.
QVector<Page> real_pages(const QString& folder) {
    QVector<Page> pages;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(QDir(folder).filePath(f)));
        if (!doc || doc->isLocked() || doc->numPages() < 1) continue;
        doc->setRenderHint(Poppler::Document::Antialiasing, true);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
        std::unique_ptr<Poppler::Page> page(doc->page(0));
        if (!page) continue;
        Page p;
        p.name = QFileInfo(f).completeBaseName().left(16);
        for (const auto& box : page->textList()) {
            const QStringList parts = box->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            p.words += parts;
            for (qsizetype i = 0; i < parts.size(); ++i) p.heights << box->boundingBox().height();
        }
        if (p.words.size() < 20) continue;
        // Files that differ only by what they embed print the same page: it is read once.
        if (std::any_of(pages.begin(), pages.end(), [&](const Page& q) { return q.words == p.words; })) continue;
        p.image = to_grey(page->renderToImage(300.0, 300.0));
        if (p.image.isNull()) continue;
        pages << p;
    }
    return pages;
}

// The light layouts, drawn on any device at 300 DPI.
void draw_light(QPaintDevice* device, Page& page, int layout, int n) {
    rng.seed(7000 + 1000 * layout + n + 1);
    Drawer d(device, page);
    if (layout == 0) {
        light(d, 8 + n * 3);
        page.name = QStringLiteral("light-%1").arg(n + 1);
    } else {
        tinted(d, 10 + n * 2);
        page.name = QStringLiteral("tinted-%1").arg(n + 1);
    }
}

QVector<Page> make_light_pages(int per_layout) {
    QVector<Page> pages;
    for (int n = 0; n < per_layout; ++n)
        for (int layout = 0; layout < 2; ++layout) {
            Page page;
            QImage img(2480, 3508, QImage::Format_RGB32);
            img.fill(Qt::white);
            draw_light(&img, page, layout, n);
            page.image = to_grey(img);
            pages << page;
        }
    return pages;
}

QVector<Page> make_pages(int per_layout) {
    QVector<Page> pages;
    for (int n = 0; n < per_layout; ++n)
        for (int layout = 0; layout < 6; ++layout) {
            rng.seed(1000 * layout + n + 1);
            Page page;
            QImage img(2480, 3508, QImage::Format_RGB32);
            img.fill(Qt::white);
            {
                Drawer d(&img, page);
                switch (layout) {
                case 0: classic(d, 8 + n * 3); page.name = QStringLiteral("classic"); break;
                case 1: dense(d); page.name = QStringLiteral("dense"); break;
                case 2: shaded(d); page.name = QStringLiteral("shaded"); break;
                case 3: pictured(d); page.name = QStringLiteral("pictured"); break;
                case 4: {
                    // A scan: turned a little, dust, compressed.
                    d.painter().translate(1240, 1754);
                    d.painter().rotate(0.7);
                    d.painter().translate(-1240, -1754);
                    classic(d, 10);
                    page.name = QStringLiteral("scanned");
                    break;
                }
                case 5: {
                    // A watermark in large light-grey letters behind the print.
                    QPainter& p = d.painter();
                    p.save();
                    QFont f(QStringLiteral("DejaVu Sans"));
                    f.setPixelSize(n % 2 ? 160 : 250);
                    f.setBold(true);
                    p.setFont(f);
                    p.setPen(QColor(0xD8, 0xD8, 0xD8));
                    p.translate(1240, 1900);
                    p.rotate(-35);
                    p.drawText(-900, 100, n % 2 ? QStringLiteral("DUPLICATA") : QStringLiteral("COPIE PAYÉE"));
                    p.restore();
                    classic(d, 10);
                    page.name = QStringLiteral("watermarked");
                    break;
                }
                }
            }
            if (layout == 4) {
                QPainter p(&img);
                for (int i = 0; i < 400; ++i) p.fillRect(rng.bounded(2480), rng.bounded(3508), rng.bounded(1, 4), rng.bounded(1, 4), Qt::black);
                p.end();
                QByteArray jpeg;
                QImage grey = to_grey(img);
                // Compressed and decoded again, as a scanner's JPEG page.
                QString tmp = QDir::temp().filePath(QStringLiteral("bench_recall_%1.jpg").arg(QCoreApplication::applicationPid()));
                grey.save(tmp, "JPEG", 70);
                img.load(tmp);
                QFile::remove(tmp);
            }
            page.name += QStringLiteral("-%1").arg(n + 1);
            page.image = to_grey(img);
            pages << page;
        }
    return pages;
}

struct Engine {
    NsocrLibrary lib;
    int cfg = 0, ocr = 0, img = 0;
    bool open(const QString& library = QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so")) {
        if (!(lib.load(library) && lib.Engine_Initialize() == 0 &&
              lib.Cfg_Create(cfg) == 0 && lib.Cfg_LoadOptions(cfg, QStringLiteral("Config.dat")) == 0))
            return false;
        const char* opts[][2] = {{"Main/GrayMode", "1"}, {"Main/FastMode", "1"}, {"ImgAlizer/AutoScale", "0"},
                                 {"ImgAlizer/ScaleFactor", "1.0"}, {"Languages/English", "0"},
                                 {"Languages/French", "1"}, {"Zoning/FindBarcodes", "0"},
                                 {"WordAlizer/CorrectMixed", "1"}, {"ImgAlizer/Blur", "0"},
                                 {"Main/EnabledChars", ""}, {"Linezer/RemoveGarbage", "1"}};
        for (auto& o : opts) lib.Cfg_SetOption(cfg, 0, QString::fromLatin1(o[0]), QString::fromLatin1(o[1]));
        return lib.Ocr_Create(cfg, ocr) == 0 && lib.Img_Create(ocr, img) == 0;
    }
    ~Engine() {
        if (img) lib.Img_Destroy(img);
        if (ocr) lib.Ocr_Destroy(ocr);
        if (cfg) lib.Cfg_Destroy(cfg);
        if (lib.isLoaded()) lib.Engine_Uninitialize();
    }
    qint64 preparation_ms = 0;   // time of the preparation steps, all pages read
    QStringList words(const QString& file) {
        QStringList out;
        if (lib.Img_LoadFile(img, file) != 0) return out;
        QElapsedTimer t;
        t.start();
        const int rc = lib.Img_OCR(img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD);
        preparation_ms += t.elapsed();
        if (rc != 0) return out;
        lib.Img_DeleteAllBlocks(img);
        lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD);
        for (int i = 0, n = lib.Img_GetBlockCnt(img); i < n; ++i) {
            int blk = 0;
            lib.Img_GetBlock(img, i, blk);
            if (lib.Blk_GetType(blk) == BT_PICTURE) lib.Blk_SetType(blk, BT_TEXT);
        }
        if (lib.Img_OCR(img, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_THISTHREAD) != 0) return out;
        for (int l = 0, nl = lib.Blk_GetLineCnt(img); l < nl; ++l)
            for (int w = 0, nw = lib.Blk_GetWordCnt(img, l); w < nw; ++w) {
                QString t;
                lib.Blk_GetWordText(img, l, w, t);
                out << t;
            }
        return out;
    }
};

// One TOCR job on a page file, with the options the program sets by default
// (no deskew, lines removed, the page read as one block).
struct TocrEngine {
    explicit TocrEngine(const QString& library = QStringLiteral(TALVANE_APP_DIR "/bin/libTOCR.so")) : lib(library) {}
    TOCR4 lib;
    QStringList words(const QString& file, std::int32_t type) {
        QStringList out;
        std::int32_t job = -1;
        if (lib.TOCRSetErrorMode(-1, 1) != 0 || lib.TOCRInitialise(job) != 0) return out;
        const QByteArray name = QFile::encodeName(file);
        TTOCRJobInfo info;
        std::memset(&info, 0, sizeof info);
        info.JobType = type;
        info.InputFile = name.constData();
        info.ProcessOptions.StructId = 2;
        info.ProcessOptions.DeskewOff = -1;
        std::int32_t status = 0, size = 0;
        if (lib.TOCRDoJob(job, info) == 0 && lib.TOCRWaitForJob(job, status) == 0 && status == TOCRJOBSTATUS_DONE &&
            lib.TOCRGetJobResults(job, size, nullptr) == 0 && size >= static_cast<std::int32_t>(sizeof(TTOCRResultsHeader))) {
            QByteArray raw(size + 1, '\0');
            if (lib.TOCRGetJobResults(job, size, raw.data()) == 0) {
                TTOCRResultsHeader header;
                std::memcpy(&header, raw.constData(), sizeof header);
                QString word;
                for (int i = 0; i < header.NumItems; ++i) {
                    TTOCRResultsItem item;
                    std::memcpy(&item, raw.constData() + sizeof header + i * sizeof item, sizeof item);
                    if (item.OCRCha == 32 || item.OCRCha == 13) {
                        if (!word.isEmpty()) out << word;
                        word.clear();
                    } else {
                        word += QChar(static_cast<char16_t>(item.OCRCha));
                    }
                }
                if (!word.isEmpty()) out << word;
            }
        }
        lib.TOCRShutdown(job);
        return out;
    }
};

QStringList cli_words(const QString& exe, const QString& file) {
    QProcess p;
    p.start(exe, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("fra"), QStringLiteral("--psm"),
                  QStringLiteral("3")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QHash<QString, int> counts(const QStringList& words) {
    QHash<QString, int> c;
    for (const QString& w : words) ++c[w];
    return c;
}

int matched(const QHash<QString, int>& drawn, const QHash<QString, int>& read) {
    int m = 0;
    for (auto it = drawn.begin(); it != drawn.end(); ++it) m += std::min(it.value(), read.value(it.key()));
    return m;
}

// What one reader makes of the pages of a set.
struct Score {
    int matched = 0;
    qint64 ms = 0;
    void add(int m, qint64 t) {
        matched += m;
        ms += t;
    }
};

// The words of a kind (a size of print, digits or letters, a resolution) and
// how many of them each engine read.
struct Tally {
    double words = 0, engine = 0, tocr = 0;
};

struct Set {
    QString name;
    int words = 0, pages = 0;
    Score engine, baseline, tocr, tocr_baseline, cli;
    QMap<QString, Tally> kinds;
};

// The kinds a word of a real page counts in: the size of its print (the
// height of its box in points), what it is made of, and the resolution the
// page was scanned at (its name's "@DPI").
QStringList word_kinds(const QString& word, double height, const QString& page) {
    QStringList kinds;
    kinds << (height < 7.5 ? QStringLiteral("size < 7.5 pt")
              : height < 9.5 ? QStringLiteral("size 7.5-9.5 pt")
              : height < 12.5 ? QStringLiteral("size 9.5-12.5 pt")
                              : QStringLiteral("size >= 12.5 pt"));
    const bool digits = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    const bool letters = std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
    kinds << (digits ? QStringLiteral("with digits") : letters ? QStringLiteral("letters only") : QStringLiteral("letters and signs"));
    if (word.size() <= 2) kinds << QStringLiteral("1-2 characters");
    const qsizetype at = page.lastIndexOf(QLatin1Char('@'));
    if (at > 0) kinds << QStringLiteral("at %1 DPI").arg(page.mid(at + 1));
    return kinds;
}

double percent(int m, int n) { return n ? 100.0 * m / n : 0.0; }

// The page of a PDF rendered as the program renders it into its TIFF: 300 DPI,
// smoothed, then 8-bit grey.
QImage rendered_pdf_page(const QString& pdf) {
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(pdf));
    if (!doc) return {};
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    if (!page) return {};
    return to_grey(page->renderToImage(300.0, 300.0));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString baseline_dir;
    auto option = [&](const char* name, QString& value) {
        const int at = static_cast<int>(args.indexOf(QString::fromLatin1(name)));
        if (at >= 0 && at + 1 < args.size()) {
            value = args[at + 1];
            args.remove(at, 2);
        }
    };
    option("--baseline", baseline_dir);
    QString set_list = QStringLiteral(
        "ordinary,light,copies,bands,real,realbands,basse,realbasse,photo,realphoto,bassetiff,realbassetiff,photo96tiff,"
        "realphoto96tiff,pdf");
    option("--sets", set_list);
    QString real_dir = QStringLiteral(TALVANE_SOURCE_DIR "/../shared/real-invoices/pdf");
    option("--real", real_dir);
    QString only;
    option("--only", only);
    const QRegularExpression only_re(only);
    const bool show_lost = args.removeAll(QStringLiteral("--lost")) > 0;
    const QStringList wanted = set_list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!args.isEmpty() && !QFileInfo(args[0]).isDir() && QFileInfo::exists(args[0])) {
        // One page file: the words the engine (and the baseline) read on it.
        prepare_engine_environment();
        Engine engine;
        if (!engine.open()) return 1;
        std::printf("%s\n", qPrintable(engine.words(args[0]).join(QLatin1Char(' '))));
        TocrEngine tocr;
        if (tocr.lib.IsDllLoaded()) std::printf("TOCR: %s\n", qPrintable(tocr.words(args[0], 1).join(QLatin1Char(' '))));
        if (!baseline_dir.isEmpty()) {
            Engine baseline;
            if (!baseline.open(QDir(baseline_dir).filePath(QStringLiteral("bin_64/libNSOCR.so")))) return 1;
            std::printf("baseline: %s\n", qPrintable(baseline.words(args[0]).join(QLatin1Char(' '))));
        }
        return 0;
    }
    const int per_layout = !args.isEmpty() ? std::max(1, args[0].toInt()) : 2;
    QTemporaryDir tmp;
    const QString folder = args.size() > 1 ? args[1] : tmp.path();
    QDir().mkpath(folder);
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (exe.isEmpty()) {
        std::fprintf(stderr, "the tesseract command is not installed (package tesseract-ocr)\n");
        return 1;
    }
    prepare_engine_environment();   // one thread for the engines and the command alike
    Engine engine;
    if (!engine.open()) {
        std::fprintf(stderr, "libNSOCR.so cannot be opened\n");
        return 1;
    }
    std::unique_ptr<Engine> baseline;
    if (!baseline_dir.isEmpty()) {
        baseline = std::make_unique<Engine>();
        if (!baseline->open(QDir(baseline_dir).filePath(QStringLiteral("bin_64/libNSOCR.so")))) {
            std::fprintf(stderr, "the baseline libNSOCR.so cannot be opened\n");
            return 1;
        }
    }
    TocrEngine tocr;
    if (!tocr.lib.IsDllLoaded()) {
        std::fprintf(stderr, "libTOCR.so cannot be opened\n");
        return 1;
    }
    // The baseline's TOCR, when its folder holds one (bin/libTOCR.so).
    std::unique_ptr<TocrEngine> tocr_baseline;
    if (baseline && QFileInfo::exists(QDir(baseline_dir).filePath(QStringLiteral("bin/libTOCR.so")))) {
        tocr_baseline = std::make_unique<TocrEngine>(QDir(baseline_dir).filePath(QStringLiteral("bin/libTOCR.so")));
        if (!tocr_baseline->lib.IsDllLoaded()) tocr_baseline.reset();
    }

    const QVector<Page> ordinary = make_pages(per_layout);
    QVector<Set> sets;
    QVector<QVector<Page>> pages_of;
    auto add_set = [&](const char* key, const char* name, const std::function<QVector<Page>()>& make) {
        if (!wanted.contains(QString::fromLatin1(key))) return;
        QVector<Page> pages = make();
        if (pages.isEmpty()) return;
        Set set;
        set.name = QString::fromLatin1(name);
        sets << set;
        pages_of << pages;
    };
    add_set("ordinary", "ordinary pages", [&] { return ordinary; });
    add_set("light", "light labels and figures", [&] { return make_light_pages(per_layout); });
    add_set("copies", "copies in light grey", [&] {
        QVector<Page> copies;
        for (const Page& page : ordinary)
            for (int ink : {0xB0, 0xC8}) {
                Page c = page;
                c.name += QStringLiteral("@%1").arg(ink, 2, 16).toUpper();
                c.image = lightened(page.image, ink);
                copies << c;
            }
        return copies;
    });
    add_set("bands", "72 % grey bands", [&] { return banded_copies(ordinary); });
    // The real pages are rendered into the temporary folder only, never kept.
    QVector<Page> real;
    if ((wanted.contains(QStringLiteral("real")) || wanted.contains(QStringLiteral("realbands")) ||
         wanted.contains(QStringLiteral("realbasse")) || wanted.contains(QStringLiteral("realphoto")) ||
         wanted.contains(QStringLiteral("realbassetiff")) || wanted.contains(QStringLiteral("realphoto96tiff"))) &&
        QFileInfo(real_dir).isDir())
        real = real_pages(real_dir);
    for (Page& page : real) page.name.prepend(QStringLiteral("real:"));
    add_set("real", "real pages", [&] { return real; });
    add_set("realbands", "real pages, 72 % grey bands", [&] { return banded_copies(real); });
    add_set("basse", "basse: 96-150 DPI in PDFs", [&] { return low_resolution_copies(ordinary); });
    add_set("realbasse", "real pages, basse", [&] { return low_resolution_copies(real); });
    add_set("photo", "photo: telephone pictures", [&] { return photographed_copies(ordinary); });
    add_set("realphoto", "real pages, photo", [&] { return photographed_copies(real); });
    add_set("bassetiff", "basse, through the TIFF", [&] { return through_tiff(low_resolution_copies(ordinary)); });
    add_set("realbassetiff", "real pages, basse, through the TIFF", [&] { return through_tiff(low_resolution_copies(real)); });
    add_set("photo96tiff", "photo at 96 ppi in PDFs, through the TIFF", [&] { return photographed_pdf_copies(ordinary); });
    add_set("realphoto96tiff", "real pages, photo at 96 ppi in PDFs, through the TIFF",
            [&] { return photographed_pdf_copies(real); });

    std::printf("%-30s %5s  %-16s %-16s %-16s %-7s  %s\n", "page", "words", "engine % (ms)",
                baseline ? "baseline % (ms)" : "", "TOCR % (ms)", tocr_baseline ? "TOCR bl" : "", "command % (ms)");
    for (int k = 0; k < sets.size(); ++k) {
        Set& set = sets[k];
        for (const Page& page : pages_of[k]) {
            if (!only.isEmpty() && !only_re.match(page.name).hasMatch()) continue;
            // A real page goes into the temporary folder only, and leaves it once read.
            const bool is_real = page.name.startsWith(QStringLiteral("real:"));
            QString command_file;
            const QString file = write_page(page,
                                            QDir(is_real ? tmp.path() : folder)
                                                .filePath(QString(page.name).replace(QLatin1Char(':'), QLatin1Char('-'))),
                                            command_file);
            struct Remove {
                QString file, other;
                bool on;
                ~Remove() {
                    if (!on) return;
                    QFile::remove(file);
                    QFile::remove(other);
                }
            } remove{file, command_file, is_real};
            const QHash<QString, int> drawn = counts(page.words);
            QElapsedTimer t;
            auto timed = [&](const std::function<QStringList()>& read, Score& score) {
                t.start();
                const QHash<QString, int> c = counts(read());
                const qint64 ms = t.elapsed();
                score.add(matched(drawn, c), ms);
                return std::make_pair(c, ms);
            };
            const int before_e = set.engine.matched, before_b = set.baseline.matched, before_t = set.tocr.matched,
                      before_tb = set.tocr_baseline.matched, before_c = set.cli.matched;
            const auto ours = timed([&] { return engine.words(file); }, set.engine);
            qint64 base_ms = 0;
            if (baseline) base_ms = timed([&] { return baseline->words(file); }, set.baseline).second;
            const auto tocr_read = timed([&] { return tocr.words(file, 1); }, set.tocr);
            const qint64 tocr_ms = tocr_read.second;
            if (page.heights.size() == page.words.size())
                for (qsizetype i = 0; i < page.words.size(); ++i) {
                    // A word printed d times and read r times counts min(d, r) / d at each place.
                    const QString& w = page.words[i];
                    const double d = drawn.value(w);
                    const double by_engine = std::min(d, double(ours.first.value(w))) / d;
                    const double by_tocr = std::min(d, double(tocr_read.first.value(w))) / d;
                    for (const QString& kind : word_kinds(w, page.heights[i], page.name)) {
                        Tally& t = set.kinds[kind];
                        t.words += 1;
                        t.engine += by_engine;
                        t.tocr += by_tocr;
                    }
                }
            if (tocr_baseline) timed([&] { return tocr_baseline->words(file, 1); }, set.tocr_baseline);
            const auto cli = timed([&] { return cli_words(exe, command_file); }, set.cli);
            const int n = static_cast<int>(page.words.size());
            set.words += n;
            ++set.pages;
            const QString base_col = baseline ? QStringLiteral("%1 (%2)").arg(percent(set.baseline.matched - before_b, n), 6, 'f', 2).arg(base_ms) : QString();
            const QString tocr_base_col = tocr_baseline ? QStringLiteral("%1").arg(percent(set.tocr_baseline.matched - before_tb, n), 6, 'f', 2) : QString();
            std::printf("%-30s %5d  %6.2f (%5lld)   %-16s %6.2f (%5lld) %-7s  %6.2f (%5lld)\n", qPrintable(page.name), n,
                        percent(set.engine.matched - before_e, n), static_cast<long long>(ours.second),
                        qPrintable(base_col), percent(set.tocr.matched - before_t, n),
                        static_cast<long long>(tocr_ms), qPrintable(tocr_base_col), percent(set.cli.matched - before_c, n),
                        static_cast<long long>(cli.second));
            QStringList lost;
            for (auto it = drawn.begin(); it != drawn.end(); ++it) {
                const int by_cli = std::min(it.value(), cli.first.value(it.key()));
                const int by_us = std::min(it.value(), ours.first.value(it.key()));
                for (int m = by_us; m < by_cli; ++m) lost << it.key();
            }
            if (!lost.isEmpty())
                std::printf("    lost by the engine, read by the command: %s\n", qPrintable(lost.join(QStringLiteral(" | "))));
            // What one engine read and the other lost, both ways (the two share
            // their preparation: the rest is their own road).
            QStringList tocr_lost, engine_lost;
            for (auto it = drawn.begin(); it != drawn.end(); ++it) {
                const int by_tocr = std::min(it.value(), tocr_read.first.value(it.key()));
                const int by_us = std::min(it.value(), ours.first.value(it.key()));
                for (int m = by_tocr; m < by_us; ++m) tocr_lost << it.key();
                for (int m = by_us; m < by_tocr; ++m) engine_lost << it.key();
            }
            if (!tocr_lost.isEmpty())
                std::printf("    lost by TOCR, read by the engine: %s\n", qPrintable(tocr_lost.join(QStringLiteral(" | "))));
            if (!engine_lost.isEmpty())
                std::printf("    lost by the engine, read by TOCR: %s\n", qPrintable(engine_lost.join(QStringLiteral(" | "))));
            if (show_lost) {
                // Each engine's lost words, and the words it read that the page
                // does not print (what it read instead, where it misread).
                auto differences = [&](const char* who, const QHash<QString, int>& read) {
                    QStringList missing, extra;
                    for (auto it = drawn.begin(); it != drawn.end(); ++it)
                        for (int m = std::min(it.value(), read.value(it.key())); m < it.value(); ++m) missing << it.key();
                    for (auto it = read.begin(); it != read.end(); ++it)
                        for (int m = std::min(it.value(), drawn.value(it.key())); m < it.value(); ++m) extra << it.key();
                    std::printf("    %s lost: %s\n    %s read not printed: %s\n", who,
                                qPrintable(missing.join(QStringLiteral(" | "))), who,
                                qPrintable(extra.join(QStringLiteral(" | "))));
                };
                differences("engine", ours.first);
                differences("TOCR", tocr_read.first);
            }
            std::fflush(stdout);
        }
    }
    std::printf("\n%-30s %5s  %-14s %-14s %-14s %-14s %s\n", "set", "words", "engine", baseline ? "baseline" : "", "TOCR",
                tocr_baseline ? "TOCR baseline" : "", "command");
    for (const Set& set : sets) {
        const QString base_col = baseline ? QStringLiteral("%1 %").arg(percent(set.baseline.matched, set.words), 6, 'f', 2) : QString();
        const QString tocr_base_col = tocr_baseline ? QStringLiteral("%1 %").arg(percent(set.tocr_baseline.matched, set.words), 6, 'f', 2) : QString();
        std::printf("%-30s %5d  %6.2f %%       %-14s %6.2f %%       %-14s %6.2f %%\n", qPrintable(set.name), set.words,
                    percent(set.engine.matched, set.words), qPrintable(base_col), percent(set.tocr.matched, set.words),
                    qPrintable(tocr_base_col), percent(set.cli.matched, set.words));
    }
    for (const Set& set : sets) {
        if (set.kinds.isEmpty()) continue;
        std::printf("\n%s, by kind of word:\n", qPrintable(set.name));
        for (auto it = set.kinds.begin(); it != set.kinds.end(); ++it)
            std::printf("  %-22s %6.0f words  engine %6.2f %%  TOCR %6.2f %%\n", qPrintable(it.key()), it->words,
                        100.0 * it->engine / it->words, 100.0 * it->tocr / it->words);
    }
    qint64 ms_engine = 0, ms_base = 0, ms_tocr = 0;
    int pages = 0;
    for (const Set& set : sets) {
        ms_engine += set.engine.ms;
        ms_base += set.baseline.ms;
        ms_tocr += set.tocr.ms;
        pages += set.pages;
    }
    std::printf("time per page: engine %lld ms", static_cast<long long>(ms_engine / std::max(1, pages)));
    if (baseline)
        std::printf(", baseline %lld ms (engine / baseline %.3f)", static_cast<long long>(ms_base / std::max(1, pages)),
                    ms_base ? double(ms_engine) / double(ms_base) : 0.0);
    std::printf(", TOCR %lld ms\n", static_cast<long long>(ms_tocr / std::max(1, pages)));
    for (const Set& set : sets)
        if (baseline)
            std::printf("  %-30s engine %lld ms, baseline %lld ms per page\n", qPrintable(set.name),
                        static_cast<long long>(set.engine.ms / std::max(1, set.pages)),
                        static_cast<long long>(set.baseline.ms / std::max(1, set.pages)));
    std::printf("preparation (load to zoning) per page: engine %lld ms", static_cast<long long>(engine.preparation_ms / std::max(1, pages)));
    if (baseline)
        std::printf(", baseline %lld ms", static_cast<long long>(baseline->preparation_ms / std::max(1, pages)));
    std::printf("\n");

    // The light pages as PDF: read directly (Ghostscript) and from the page
    // rendered to a TIFF.
    if (!wanted.contains(QStringLiteral("pdf"))) return 0;
    int pdf_words = 0, pdf_direct = 0, pdf_tiff = 0;
    for (int n = 0; n < per_layout; ++n)
        for (int layout = 0; layout < 2; ++layout) {
            Page page;
            const QString pdf = QDir(folder).filePath(QStringLiteral("pdf-%1-%2.pdf").arg(layout).arg(n + 1));
            {
                QPdfWriter w(pdf);
                w.setPageSize(QPageSize(QPageSize::A4));
                w.setPageMargins(QMarginsF(0, 0, 0, 0));
                w.setResolution(300);
                draw_light(&w, page, layout, n);
            }
            const QString tif = QDir(folder).filePath(page.name + QStringLiteral("-pdf.tif"));
            rendered_pdf_page(pdf).save(tif, "TIFF");
            const QHash<QString, int> drawn = counts(page.words);
            const int direct = matched(drawn, counts(engine.words(pdf)));
            const int via_tiff = matched(drawn, counts(engine.words(tif)));
            const int n_words = static_cast<int>(page.words.size());
            pdf_words += n_words;
            pdf_direct += direct;
            pdf_tiff += via_tiff;
            std::printf("%-16s PDF read directly %6.2f %%, from its TIFF %6.2f %%\n", qPrintable(page.name),
                        percent(direct, n_words), percent(via_tiff, n_words));
        }
    std::printf("light pages as PDF: read directly %6.2f %%, from their TIFF %6.2f %%\n", percent(pdf_direct, pdf_words),
                percent(pdf_tiff, pdf_words));
    return 0;
}
