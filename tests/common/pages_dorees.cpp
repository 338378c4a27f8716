/*
 * Draws a fixed set of French invoices, one a credit note, as PDF files and reads a PDF back
 * through the NSOCR engine. The table in modeles() pairs the expected fields of a page with the
 * function that draws it; pages() hands out the first half and ecrit_pdf() runs the second. A
 * lecteur opens one engine session when built, and lit_pdf() uses it to recognise a rendered page
 * and pass its lines, words and characters to fixture_page::depuis_lecture(). Check erreur() after
 * construction: once it is set, lit_pdf() reports that reason and returns no characters.
 */
#include "pages_dorees.h"

#include "nsocr_binding.h"
#include "page_fixture.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <poppler-qt6.h>

#include <functional>
#include <memory>

namespace pages_dorees {

namespace {

// Drawing in millimetres on the 300-DPI page: text with its baseline at y.
struct dessin {
    // Held by reference, so the painter must be active before a dessin is used and stay so while
    // the page is drawn.
    QPainter &p;
    void texte(double x, double y, const QString &t, double points = 10, bool gras = false)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        // The writer runs at 300 units per inch, so points become pixels by 300/72: 10 points give
        // 41.67, rounded to 42, and 14 points give 58.
        f.setPixelSize(qRound(points * 300.0 / 72.0));
        f.setBold(gras);
        f.setStyleStrategy(QFont::NoFontMerging);
        p.setFont(f);
        p.drawText(QPointF(x * 300 / 25.4, y * 300 / 25.4), t);
    }
    void trait(double x1, double y1, double x2, double y2)
    {
        // The pen is changed for this rule alone; restoring it keeps later text in the pen set by
        // ecrit_pdf().
        p.save();
        QPen pen(Qt::black);
        pen.setWidthF(4);
        p.setPen(pen);
        p.drawLine(QPointF(x1 * 300 / 25.4, y1 * 300 / 25.4), QPointF(x2 * 300 / 25.4, y2 * 300 / 25.4));
        p.restore();
    }
    // The table of articles: heading, rules, rows.
    void tableau(double y, const QVector<QStringList> &lignes)
    {
        trait(15, y - 6, 195, y - 6);
        texte(20, y, QStringLiteral("Désignation"));
        texte(110, y, QStringLiteral("Quantité"));
        texte(137, y, QStringLiteral("Prix unitaire"));
        texte(172, y, QStringLiteral("Montant HT"));
        trait(15, y + 3, 195, y + 3);
        // Rows start 10 mm under the headings and step by 7 mm. With y = 90 and one row, the row
        // sits at 100, yl ends at 107 and the closing rule falls at 104, just under the last row.
        double yl = y + 10;
        for (const QStringList &l : lignes) {
            texte(20, yl, l.value(0));
            texte(115, yl, l.value(1));
            texte(140, yl, l.value(2));
            texte(175, yl, l.value(3));
            yl += 7;
        }
        trait(15, yl - 3, 195, yl - 3);
    }
    void emetteur(const QString &nom, const QString &identifiant)
    {
        texte(20, 20, nom, 14, true);
        texte(20, 27, QStringLiteral("12 rue des Lilas 75011 Paris"));
        // A page whose identifier stands elsewhere passes an empty string and the line is left
        // out, as siret_en_pied does.
        if (!identifiant.isEmpty())
            texte(20, 33, identifiant);
    }
};

using peintre = std::function<void(dessin &)>;

// Nothing derives one half from the other: an amount, number or date changed in the drawing must
// be changed in attendu too.
struct modele {
    page_doree attendu;
    peintre dessine;
};

// Built on the first call and kept, so pages() and ecrit_pdf() go through the same list in the
// same order. The braces fill page_doree in field order, and avoir stays false where it is left
// out.
const QVector<modele> &modeles()
{
    static const QVector<modele> m = {
        {{"bloc_bas_droite", "73282932000074", "2024-0153", "15/03/2024", 1250.0, 250.0, 1500.0},
         [](dessin &d) {
             d.emetteur(QStringLiteral("SOCIÉTÉ EXEMPLE SARL"), QStringLiteral("SIRET : 732 829 320 00074"));
             d.texte(120, 50, QStringLiteral("FACTURE N° 2024-0153"), 14, true);
             d.texte(120, 58, QStringLiteral("Date : 15/03/2024"));
             d.tableau(90, {{QStringLiteral("Prestation de conseil"), "1", "1 250,00", "1 250,00"}});
             d.texte(130, 200, QStringLiteral("Total HT"));
             d.texte(172, 200, QStringLiteral("1 250,00"));
             d.texte(130, 207, QStringLiteral("TVA 20 %"));
             d.texte(172, 207, QStringLiteral("250,00"));
             d.texte(130, 214, QStringLiteral("Total TTC"), 10, true);
             d.texte(172, 214, QStringLiteral("1 500,00"), 10, true);
             d.texte(20, 270, QStringLiteral("Règlement à 30 jours fin de mois"));
         }},
        {{"totaux_en_colonnes", "44306184100047", "88001", "02/02/2024", 840.0, 168.0, 1008.0},
         [](dessin &d) {
             d.emetteur(QStringLiteral("ATELIER MARTIN"), QStringLiteral("SIRET 443 061 841 00047"));
             d.texte(120, 50, QStringLiteral("Facture n° 88001"), 14, true);
             d.texte(120, 58, QStringLiteral("Le 02/02/2024"));
             d.tableau(90, {{QStringLiteral("Réparation portail"), "2", "300,00", "600,00"},
                            {QStringLiteral("Déplacement"), "1", "240,00", "240,00"}});
             // Labels and amounts form two separate rows, so an amount has to be matched to the
             // label above it by its x position (20, 80 or 140 mm), not to a neighbour on its own
             // line.
             d.texte(20, 200, QStringLiteral("Total HT"));
             d.texte(80, 200, QStringLiteral("TVA 20 %"));
             d.texte(140, 200, QStringLiteral("Total TTC"));
             d.texte(20, 207, QStringLiteral("840,00"));
             d.texte(80, 207, QStringLiteral("168,00"));
             d.texte(140, 207, QStringLiteral("1 008,00"));
         }},
        {{"deux_taux", "552100554", "4501", "12/03/2024", 300.0, 45.5, 345.5},
         [](dessin &d) {
             d.emetteur(QStringLiteral("EPICERIE FINE DURAND"), QStringLiteral("RCS Paris 552 100 554"));
             d.texte(120, 50, QStringLiteral("FACTURE N° 4501"), 14, true);
             d.texte(120, 58, QStringLiteral("Paris, le 12/03/2024"));
             d.tableau(90, {{QStringLiteral("Confitures"), "10", "10,00", "100,00"},
                            {QStringLiteral("Coffret cadeau"), "4", "50,00", "200,00"}});
             d.texte(130, 190, QStringLiteral("Total HT"));
             d.texte(172, 190, QStringLiteral("300,00"));
             // Each rate applies to its own article: 5.5 % of 100,00 is 5,50 and 20 % of 200,00 is
             // 40,00. The expected VAT is their sum, 45,50, which brings 300,00 to 345,50.
             d.texte(130, 197, QStringLiteral("TVA 5,5 %"));
             d.texte(172, 197, QStringLiteral("5,50"));
             d.texte(130, 204, QStringLiteral("TVA 20 %"));
             d.texte(172, 204, QStringLiteral("40,00"));
             d.texte(130, 211, QStringLiteral("Total TVA"));
             d.texte(172, 211, QStringLiteral("45,50"));
             d.texte(130, 218, QStringLiteral("Total TTC"), 10, true);
             d.texte(172, 218, QStringLiteral("345,50"), 10, true);
         }},
        {{"dom_8_5", "73282932000074", "10542", "05/01/2024", 100.0, 8.5, 108.5},
         [](dessin &d) {
             d.emetteur(QStringLiteral("DISTRIBUTION ANTILLES"), QStringLiteral("SIRET 732 829 320 00074"));
             d.texte(120, 50, QStringLiteral("FACTURE N° 10542"), 14, true);
             d.texte(120, 58, QStringLiteral("Date : 05/01/2024"));
             d.tableau(90, {{QStringLiteral("Fournitures de bureau"), "1", "100,00", "100,00"}});
             d.texte(130, 200, QStringLiteral("Total HT"));
             d.texte(172, 200, QStringLiteral("100,00"));
             d.texte(130, 207, QStringLiteral("TVA 8,5 %"));
             d.texte(172, 207, QStringLiteral("8,50"));
             d.texte(130, 214, QStringLiteral("Total TTC"), 10, true);
             d.texte(172, 214, QStringLiteral("108,50"), 10, true);
         }},
        {{"avoir", "73282932000074", "3021", "20/04/2024", 50.0, 10.0, 60.0, true},
         [](dessin &d) {
             d.emetteur(QStringLiteral("SOCIÉTÉ EXEMPLE SARL"), QStringLiteral("SIRET : 732 829 320 00074"));
             // The amounts below carry no minus sign, and the expected ones are positive too; the
             // heading is what tells this page from an invoice.
             d.texte(120, 50, QStringLiteral("AVOIR N° 3021"), 14, true);
             d.texte(120, 58, QStringLiteral("Date : 20/04/2024"));
             d.tableau(90, {{QStringLiteral("Retour marchandise"), "1", "50,00", "50,00"}});
             d.texte(130, 200, QStringLiteral("Total HT"));
             d.texte(172, 200, QStringLiteral("50,00"));
             d.texte(130, 207, QStringLiteral("TVA 20 %"));
             d.texte(172, 207, QStringLiteral("10,00"));
             d.texte(130, 214, QStringLiteral("Total TTC"), 10, true);
             d.texte(172, 214, QStringLiteral("60,00"), 10, true);
         }},
        {{"tva_non_applicable", "55210055400013", "731", "10/06/2024", 450.0, 0.0, 450.0},
         [](dessin &d) {
             d.emetteur(QStringLiteral("JEAN LEROY CONSULTANT"), QStringLiteral("SIRET 552 100 554 00013"));
             d.texte(120, 50, QStringLiteral("FACTURE N° 731"), 14, true);
             d.texte(120, 58, QStringLiteral("Date : 10/06/2024"));
             d.tableau(90, {{QStringLiteral("Formation bureautique"), "3", "150,00", "450,00"}});
             // No HT or VAT total is printed: the expected HT equals this total and the expected
             // VAT is zero.
             d.texte(130, 200, QStringLiteral("Total TTC"), 10, true);
             d.texte(172, 200, QStringLiteral("450,00"), 10, true);
             d.texte(20, 230, QStringLiteral("TVA non applicable, art. 293 B du CGI"));
         }},
        {{"siret_en_pied", "44306184100047", "5550", "28/02/2024", 200.0, 40.0, 240.0},
         [](dessin &d) {
             d.emetteur(QStringLiteral("ATELIER MARTIN"), QString());
             d.texte(120, 50, QStringLiteral("FACTURE N° 5550"), 14, true);
             d.texte(120, 58, QStringLiteral("Date : 28/02/2024"));
             d.tableau(90, {{QStringLiteral("Entretien annuel"), "1", "200,00", "200,00"}});
             d.texte(130, 200, QStringLiteral("Total HT"));
             d.texte(172, 200, QStringLiteral("200,00"));
             d.texte(130, 207, QStringLiteral("TVA 20 %"));
             d.texte(172, 207, QStringLiteral("40,00"));
             d.texte(130, 214, QStringLiteral("Total TTC"), 10, true);
             d.texte(172, 214, QStringLiteral("240,00"), 10, true);
             d.texte(20, 282, QStringLiteral("SARL au capital de 10 000 - SIRET 443 061 841 00047 - APE 4332A"), 8);
         }},
        {{"numero_sous_le_libelle", "73282932000074", "20240877", "18/07/2024", 75.0, 15.0, 90.0},
         [](dessin &d) {
             d.emetteur(QStringLiteral("SOCIÉTÉ EXEMPLE SARL"), QStringLiteral("SIRET : 732 829 320 00074"));
             d.texte(120, 50, QStringLiteral("FACTURE N°"), 14, true);
             d.texte(120, 58, QStringLiteral("20240877"), 12);
             d.texte(120, 66, QStringLiteral("Date : 18/07/2024"));
             d.tableau(90, {{QStringLiteral("Abonnement juillet"), "1", "75,00", "75,00"}});
             d.texte(130, 200, QStringLiteral("Total HT"));
             d.texte(172, 200, QStringLiteral("75,00"));
             d.texte(130, 207, QStringLiteral("TVA 20 %"));
             d.texte(172, 207, QStringLiteral("15,00"));
             d.texte(130, 214, QStringLiteral("Total TTC"), 10, true);
             d.texte(172, 214, QStringLiteral("90,00"), 10, true);
         }},
    };
    return m;
}

}  // namespace

QVector<page_doree> pages()
{
    QVector<page_doree> r;
    for (const modele &m : modeles())
        r << m.attendu;
    return r;
}

// Looks the page up by exact name. An unknown name returns false before a writer exists, so no
// file is touched; false also comes back when the painter cannot start on the path.
bool ecrit_pdf(const QString &nom, const QString &chemin)
{
    for (const modele &m : modeles()) {
        if (m.attendu.nom != nom)
            continue;
        QPdfWriter w(chemin);
        w.setPageSize(QPageSize(QPageSize::A4));
        // Zero margins put the painter's origin at the corner of the sheet, and 300 units per inch
        // match the factor in dessin. Both must be set before the painter begins, or positions
        // would shift or scale.
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setResolution(300);
        QPainter p;
        if (!p.begin(&w))
            return false;
        p.setPen(Qt::black);
        dessin d{p};
        m.dessine(d);
        return p.end();
    }
    return false;
}

// Zero marks a handle that was not created; the destructor relies on it to tell how far the
// constructor got.
struct lecteur::session {
    NsocrLibrary lib;
    int cfg = 0, ocr = 0, img = 0;
};

lecteur::lecteur()
{
    // The environment is prepared before the library is loaded, and the session is allocated
    // before the first early return, so the destructor can use s_ whichever step failed.
    prepare_engine_environment();
    s_ = new session;
    const QString chemin = QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so");
    if (!s_->lib.load(chemin)) {
        erreur_ = QStringLiteral("moteur introuvable : ") + chemin;
        return;
    }
    // The conditions run in order and stop at the first non-zero result: engine, configuration,
    // then the options file loaded into it.
    if (s_->lib.Engine_Initialize() != 0 || s_->lib.Cfg_Create(s_->cfg) != 0
        || s_->lib.Cfg_LoadOptions(s_->cfg, QStringLiteral("Config.dat")) != 0) {
        erreur_ = QStringLiteral("moteur non initialisé");
        return;
    }
    // The options the OCR windows set before each document.
    const char *options[][2] = {{"Main/GrayMode", "1"},        {"Main/FastMode", "1"},
                                {"ImgAlizer/AutoScale", "0"},  {"ImgAlizer/ScaleFactor", "1.0"},
                                {"Languages/English", "0"},    {"Languages/French", "1"},
                                {"Zoning/FindBarcodes", "0"},  {"WordAlizer/CorrectMixed", "1"},
                                {"ImgAlizer/Blur", "0"},       {"Main/EnabledChars", ""},
                                {"Linezer/RemoveGarbage", "1"}};
    // Applied after Config.dat, so these values go on top of those from the file, and before the
    // OCR object is created from the configuration.
    for (auto &o : options)
        s_->lib.Cfg_SetOption(s_->cfg, 0, QString::fromLatin1(o[0]), QString::fromLatin1(o[1]));
    if (s_->lib.Ocr_Create(s_->cfg, s_->ocr) != 0 || s_->lib.Img_Create(s_->ocr, s_->img) != 0)
        erreur_ = QStringLiteral("moteur non initialisé");
}

// Releases in the reverse order of creation: image, OCR object, configuration, engine. The session
// is deleted last, because the calls above go through its library object.
lecteur::~lecteur()
{
    if (s_->img)
        s_->lib.Img_Destroy(s_->img);
    if (s_->ocr)
        s_->lib.Ocr_Destroy(s_->ocr);
    if (s_->cfg)
        s_->lib.Cfg_Destroy(s_->cfg);
    if (s_->lib.isLoaded())
        s_->lib.Engine_Uninitialize();
    delete s_;
}

// Reads the first page only. A failure goes through echec, which returns an empty list and fills
// erreur when the caller passed one.
QVector<element_page> lecteur::lit_pdf(const QString &chemin, QString *erreur)
{
    auto echec = [erreur](const QString &e) {
        if (erreur)
            *erreur = e;
        return QVector<element_page>();
    };
    if (!erreur_.isEmpty())
        return echec(erreur_);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(chemin);
    // A locked document loads as an object but still needs its password, so a null test alone
    // would let it through.
    if (!doc || doc->isLocked() || doc->numPages() < 1)
        return echec(QStringLiteral("PDF illisible"));
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    QImage image = page->renderToImage(300.0, 300.0).convertToFormat(QImage::Format_Grayscale8);
    // 300 dots per inch is 300 / 0.0254, about 11811 dots per metre; the saved PNG records it, so
    // the file states the resolution it was rendered at.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    // The folder and its PNG are deleted when the function returns, so the file stays in place for
    // the whole recognition.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    if (!image.save(png))
        return echec(QStringLiteral("image non écrite"));
    NsocrLibrary &lib = s_->lib;
    if (lib.Img_LoadFile(s_->img, png) != 0)
        return echec(QStringLiteral("image non chargée"));
    // Background runs go on after the call that starts them, so the outcome is polled every 5 ms
    // until the engine stops answering that a step is running. The result is the final status,
    // zero for success.
    auto attend = [&]() {
        int etat;
        while ((etat = lib.Img_OCR(s_->img, 0, 0, OCRFLAG_GETRESULT)) == NSOCR_ERROR_STEP_RUNNING)
            QThread::msleep(5);
        return etat;
    };
    // Stops just before zoning, so that block types can be changed before the text is read.
    int rc = lib.Img_OCR(s_->img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_BACKGROUND);
    if (rc == 0)
        rc = attend();
    if (rc == 0) {
        lib.Img_DeleteAllBlocks(s_->img);
        // Runs in the calling thread, so the blocks can be listed as soon as it returns.
        lib.Img_OCR(s_->img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD);
        // Pictures are read as text, as the OCR windows do.
        const int blocs = lib.Img_GetBlockCnt(s_->img);
        for (int i = 0; i < blocs; ++i) {
            int blk = 0;
            lib.Img_GetBlock(s_->img, i, blk);
            if (lib.Blk_GetType(blk) == BT_PICTURE)
                lib.Blk_SetType(blk, BT_TEXT);
        }
        rc = lib.Img_OCR(s_->img, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_BACKGROUND);
        if (rc == 0)
            rc = attend();
    }
    if (rc != 0)
        return echec(QStringLiteral("reconnaissance en échec : %1").arg(rc, 0, 16));
    QVector<fixture_page::ligne_lue> lignes;
    // The image handle is passed where a block handle would go, so lines are numbered over the
    // page and not block by block. A count can also be an error code, which is why the loops test
    // it with nsocr_error() too.
    const int n = lib.Blk_GetLineCnt(s_->img);
    for (int l = 0; l < n && !nsocr_error(n); ++l) {
        fixture_page::ligne_lue ligne;
        const int nw = lib.Blk_GetWordCnt(s_->img, l);
        for (int w = 0; w < nw && !nsocr_error(nw); ++w) {
            fixture_page::mot_lu mot;
            const int nc = lib.Blk_GetCharCnt(s_->img, l, w);
            for (int c = 0; c < nc && !nsocr_error(nc); ++c) {
                fixture_page::caractere_lu car;
                int x = 0, y = 0, cw = 0, ch = 0;
                lib.Blk_GetCharText(s_->img, l, w, c, 0, car.texte);
                lib.Blk_GetCharRect(s_->img, l, w, c, x, y, cw, ch);
                car.boite = QRect(x, y, cw, ch);
                car.qualite = lib.Blk_GetCharQual(s_->img, l, w, c, 0);
                mot.caracteres << car;
            }
            ligne.mots << mot;
        }
        lignes << ligne;
    }
    // The lines hold their own copies of texts and boxes by now, so the image can be unloaded
    // before the conversion.
    lib.Img_Unload(s_->img);
    return fixture_page::depuis_lecture(lignes);
}

}  // namespace pages_dorees
