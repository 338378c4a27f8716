// Page preparation and ruling lines, the choice of engine, NSOCR recognition
// and the TOCR recognition job.
#include "fmocr_commun.h"
#include "bitmap_travail.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "fmWaitU.h"
#include "lecteur_pages.h"
#include "memtable.h"
#include "transaction_dossier.h"
#include "unites_page.h"

namespace {

// The wait dialog of the run (created here when the program did not).
TfmWait* attente()
{
    // The dialog is made without a parent on first use and then kept in the global fmWait, so
    // later pages get the same one back.
    if (!fmWait)
        fmWait = new TfmWait();
    return fmWait;
}

// Shows the wait cursor for the life of the object. Qt stacks override cursors, so each one set
// needs exactly one restore; the destructor gives it on every return path, and copying is barred
// because a copy would restore twice.
struct curseur_attente
{
    curseur_attente() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~curseur_attente() { QApplication::restoreOverrideCursor(); }
    curseur_attente(const curseur_attente&) = delete;
    curseur_attente& operator=(const curseur_attente&) = delete;
};

// A count answered by the engine; an error code counts as none.
int nombre_ok(int n)
{
    // Callers use the answer as a loop bound, so an error simply makes the loop run zero times.
    return nsocr_error(n) || n < 0 ? 0 : n;
}

// Looks at the first character only and accepts just the ASCII digits; an empty text, such as a
// missing neighbour, is no digit.
bool est_chiffre(const QString& t)
{
    return !t.isEmpty() && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9');
}

// A blank stands for an empty text, so callers can compare the result without testing for
// emptiness first.
QChar premier_majuscule(const QString& t)
{
    return t.isEmpty() ? QLatin1Char(' ') : t.at(0).toUpper();
}

}  // namespace

// Corrects one character from its neighbours: p1 is the one before, p2 the one before that, nx the
// one after. The function sees only texts, so when the previous O should also become a zero it
// reports this through precedent_zero and the caller rewrites that item. An empty result means a
// control character was dropped.
QString corrige_caractere_nsocr(QString t, const QString& p1, const QString& p2, const QString& nx,
                                bool& precedent_zero)
{
    // Reset on every call, so a flag left from an earlier character cannot change another item.
    precedent_zero = false;
    // Signs become a blank.
    static const QString signes = QStringLiteral("\"#%&'()*:<=>@[]^~");
    static const QVector<ushort> codes_signes{140, 146, 156, 163, 167, 169, 171, 174, 181, 187};
    if (!t.isEmpty()) {
        const QChar c0 = t.at(0);
        if (c0 == QLatin1Char('\t') || signes.contains(c0) || codes_signes.contains(c0.unicode()))
            t = QStringLiteral(" ");
    }
    // Control characters.
    if (!t.isEmpty()) {
        // Code 10 is not in this list: a line feed survives the function, and lit_caracteres_nsocr
        // then turns it into the line end item.
        const ushort c0 = t.at(0).unicode();
        if (c0 == 11 || c0 == 12 || c0 == 13) {
            t.clear();
        } else {
            if (t.length() >= 2) {
                const ushort c1 = t.at(1).unicode();
                if (c1 == 9 || c1 == 11 || c1 == 12 || c1 == 13)
                    t = t.left(1);
            }
            // An item holds a single character, so a longer text from the engine is cut to its
            // first one here.
            t = t.left(1);
        }
    }
    // I and L between digits, or after two digits, are a one; an O after a
    // digit or before a digit or an O is a zero (and so is the O before it).
    if (t.toUpper() != QLatin1String("O")) {
        // An l between 3 and 7 becomes 1. The letter is read again for the second test because
        // this first one may already have replaced it.
        const QChar c0 = premier_majuscule(t);
        if ((c0 == QLatin1Char('I') || c0 == QLatin1Char('L')) && est_chiffre(p1) && est_chiffre(nx))
            t = QStringLiteral("1");
        // Covers the end of a number, where no digit follows: in 25l the two digits before are
        // enough to make the l a 1.
        const QChar c1 = premier_majuscule(t);
        if ((c1 == QLatin1Char('I') || c1 == QLatin1Char('L')) && est_chiffre(p2) && est_chiffre(p1))
            t = QStringLiteral("1");
    } else if (!p1.isEmpty()) {
        // An O right after a digit is a zero whatever follows, so 1O gives 10.
        if (est_chiffre(p1))
            t = QStringLiteral("0");
        if (est_chiffre(nx) || nx.toUpper() == QLatin1String("O"))
            t = QStringLiteral("0");
        // With p1 an O and nx a 7, the current O has just become 0 and the one before it must
        // follow, so that both read as zeros. Without the flag the pair would stay half letter,
        // half digit.
        if (t == QLatin1String("0") && p1.toUpper() == QLatin1String("O"))
            precedent_zero = true;
    }
    return t;
}

bool caractere_sur_regle(const QString& t, int XPos, int YPos, int haut, int bas,
                         const QVector<ligne_pixels_page>& lignes)
{
    static const QString regles = QStringLiteral("!1IJ|");
    // Without any narrow line on the page haut and bas stay 0 and no character is blanked.
    if (!(haut > 0 && bas > 0 && regles.contains(premier_majuscule(t)) && haut < YPos && YPos < bas))
        return false;
    for (const ligne_pixels_page& l : lignes)
        if (qAbs(XPos - l.X1) < 11 && l.X2 - l.X1 <= 11 && qAbs(l.Y2 - l.Y1) > 30 && l.Y1 <= YPos && YPos <= l.Y2)
            return true;
    return false;
}

// Flattens the engine's lines, words and characters into one list of items: a blank closes each
// word that kept a character and a code 13 closes each line that did. This gives NSOCR results the
// same item form as a TOCR job. Only the first numitems entries of items are valid; the vector is
// usually longer.
void lit_caracteres_nsocr(NsocrLibrary& nsocr, int ImgObj, int m, QVector<TTOCRResultsItem>& items, int& numitems,
                          QString& texte)
{
    numitems = 0;
    // 8.
    nsocr.Img_GetImgText(ImgObj, texte, 1);
    const int n = texte.length();
    // 9. The capacity grows when a page gives more items.
    const int L = nombre_ok(nsocr.Blk_GetLineCnt(ImgObj));
    // A first guess: each character of the text may need its own item and a separator, so 100
    // characters reserve 202 places. Old entries are not wiped, which is why every field of an
    // item is set below.
    items.resize(2 * n + 2);
    // 10. Rule band, and the page's pixel lines kept for the blanking below.
    QVector<ligne_pixels_page> lignes;
    const int nl = nombre_ok(nsocr.Img_GetPixLineCnt(ImgObj));
    for (int i = 0; i < nl; ++i) {
        ligne_pixels_page l{};
        // A line the engine cannot give is left out; the others still serve.
        if (nsocr_error(nsocr.Img_GetPixLine(ImgObj, i, l.X1, l.Y1, l.X2, l.Y2, l.largeur)))
            continue;
        lignes << l;
    }
    // The band runs from the highest top to the lowest bottom of the lines narrower than 8 pixels,
    // 0 meaning not set yet. Lines from 300 to 1800 and from 250 to 1700 give 250 to 1800.
    int haut = 0, bas = 0;
    for (const ligne_pixels_page& l : lignes) {
        if (l.X2 - l.X1 < 8) {
            if (haut <= 0 || l.Y1 < haut)
                haut = l.Y1;
            if (l.Y2 > bas)
                bas = l.Y2;
        }
    }

    // Codes are stored in a signed 16-bit field; the cast to char16_t gives back the code of
    // characters above 32767.
    auto code_item = [&items](int index) {
        return QString(QChar(static_cast<char16_t>(items[index].OCRCha)));
    };
    // Hands out the next item and doubles the vector when it is full. The reference it returns
    // points into the vector, so it must not be used after another call, which may move the data.
    auto prochain = [&items, &numitems]() -> TTOCRResultsItem& {
        ++numitems;
        if (numitems > items.size())
            items.resize(qMax<qsizetype>(numitems, items.size() * 2));
        return items[numitems - 1];
    };
    // Kept outside the loops because the word end and line end items are placed from it. It is
    // updated for dropped characters too.
    int x = 0, y = 0, w = 0, h = 0;  // rectangle read last

    for (int li = 0; li < L; ++li) {
        // 1.
        bool fin_ligne = false;
        // Counts of kept characters decide on the separators, so a word or line whose characters
        // were all dropped leaves neither a blank nor a line end.
        int gardes_ligne = 0;
        // 2.
        const int mots = nombre_ok(nsocr.Blk_GetWordCnt(ImgObj, li));
        if (mots == 0)
            continue;
        // The line is judged on its words joined together: fewer than three characters left by
        // supprime_speciaux are taken as noise, and the whole line is skipped without even a line
        // end.
        QString joint;
        for (int wi = 0; wi < mots; ++wi) {
            QString mot;
            nsocr.Blk_GetWordText(ImgObj, li, wi, mot);
            joint += supprime_speciaux(mot);
        }
        if (joint.length() < 3)
            continue;
        // 3.
        for (int wi = 0; wi < mots; ++wi) {
            const int c = nombre_ok(nsocr.Blk_GetCharCnt(ImgObj, li, wi));
            int gardes_mot = 0;
            for (int ci = 0; ci < c; ++ci) {
                // 1.
                QString p1, p2, nx;
                // Neighbours are read from the items already stored, not from the engine, so
                // corrections carry on: an l turned into 1 counts as a digit for the next
                // character. The current item has not been taken yet, hence numitems - 1 for the
                // last one.
                if (ci > 0 && numitems > 2)
                    p1 = code_item(numitems - 1);
                if (ci > 1 && numitems > 3)
                    p2 = code_item(numitems - 2);
                if (ci < c - 2)
                    nsocr.Blk_GetCharText(ImgObj, li, wi, ci + 1, 0, nx);
                // 2.
                QString t;
                nsocr.Blk_GetCharText(ImgObj, li, wi, ci, 0, t);
                nsocr.Blk_GetCharRect(ImgObj, li, wi, ci, x, y, w, h);
                const int q = nsocr.Blk_GetCharQual(ImgObj, li, wi, ci, 0);
                // 3. Doubtful characters of the left margin are dropped.
                if (unites::pixel_en_mm(x, 300) < m ? q < 999 : q < 0)
                    continue;
                // 4.
                TTOCRResultsItem& item = prochain();
                ++gardes_mot;
                ++gardes_ligne;
                // 5. to 7. Signs, control characters, O, I and L among digits.
                bool precedent_zero = false;
                t = corrige_caractere_nsocr(t, p1, p2, nx, precedent_zero);
                // numitems already counts the current item, so the previous one is at numitems -
                // 2: with 5 items the current is at index 4 and the O to rewrite at index 3.
                if (precedent_zero && numitems >= 2)
                    items[numitems - 2].OCRCha = '0';
                // 8. An item whose text became empty is a blank.
                item.StructId = 0;
                item.Confidence = 1.0f;
                item.OCRCha = 32;
                if (!t.isEmpty()) {
                    item.OCRCha = static_cast<std::int16_t>(t.at(0).unicode());
                    if (item.OCRCha == 10 || item.OCRCha == 11 || item.OCRCha == 13) {
                        // Items know one line end code, 13. Setting fin_ligne keeps the line end
                        // step below from adding a second one.
                        item.OCRCha = 13;
                        fin_ligne = true;
                    }
                }
                item.XPos = static_cast<std::int16_t>(x);
                item.YPos = static_cast<std::int16_t>(y);
                item.XDim = static_cast<std::int16_t>(w);
                item.YDim = static_cast<std::int16_t>(h);
                // 9. A rule-like character lying on a vertical rule is a blank.
                if (caractere_sur_regle(t, item.XPos, item.YPos, haut, bas, lignes))
                    item.OCRCha = 32;
            }
            // 4. Word end.
            if (gardes_mot > 0) {
                TTOCRResultsItem& fin = prochain();
                // The blank sits 5 pixels right of the last rectangle: a character at 400 with a
                // width of 20 puts it at 425. The last word of a line gets one too, before the
                // line end item.
                fin = TTOCRResultsItem{0, 32, 1.0f, static_cast<std::int16_t>(x + w + 5), static_cast<std::int16_t>(y),
                                       static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
            }
        }
        // 5. Line end.
        if (!fin_ligne && gardes_ligne > 0) {
            TTOCRResultsItem& fin = prochain();
            fin = TTOCRResultsItem{0, 13, 1.0f, static_cast<std::int16_t>(x + w + 5), static_cast<std::int16_t>(y),
                                   static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
        }
    }
}

// A handle alone is not enough: the engine must also report a size above zero in both directions.
bool fenetre_ocr::IsImgLoaded()
{
    if (!NSOCR || ImgObj == 0)
        return false;
    int w = 0, h = 0;
    const int r = NSOCR->Img_GetSize(ImgObj, w, h);
    return !nsocr_error(r) && w > 0 && h > 0;
}

// Waits for the background step of this image and returns its outcome. A negative or error result
// is handed on as it is, for the caller to test with nsocr_error.
int fenetre_ocr::resultat_etape_fond()
{
    if (!NSOCR)
        return NSOCR_ERROR_NOT_LOADED;
    // The wait dialog returns when the step has ended; it may have watched
    // another window's engine, so the step of this image is asked itself.
    int r = NSOCR->Img_OCR(ImgObj, 0, 0, OCRFLAG_GETRESULT);
    while (r == NSOCR_ERROR_STEP_RUNNING) {
        // User input is held back so that no other action can start on the window while the step
        // still runs; the short sleep keeps the loop from using a whole core.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
        r = NSOCR->Img_OCR(ImgObj, 0, 0, OCRFLAG_GETRESULT);
    }
    return r;
}

// Writes a failed TOCR step to the error journal instead of showing it. The page number is the one
// being processed, else that of the current page row, else 0. A code of 0 means the failure has no
// engine code, and none is written.
void fenetre_ocr::journal_echec_tocr(const QString& etape, int code)
{
    if (!DataModule1)
        return;
    int page = page_traitee_;
    if (page <= 0 && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty())
        page = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    QString texte = QStringLiteral("Reconnaissance TOCR impossible, batch numéro ") +
                    QString::number(ID_batch_selection) + QStringLiteral(" page ") + QString::number(page) +
                    QStringLiteral(" : ") + etape;
    if (code != 0)
        texte += QStringLiteral(" Error #") + code_hex(code);
    DataModule1->ecriteverreur(texte);
}

// ---------------------------------------------------------------------------
// Page preparation

void fenetre_ocr::traitement_image_initial(int xpage)
{
    if (!NSOCR)
        return;
    travail garde(*this);
    // 1.
    const int pages = NSOCR->Img_GetPageCount(ImgObj);
    // 2.
    QElapsedTimer etape;
    if (temps_pages_actifs())
        etape.start();
    // Pages are counted from 1 here and from 0 in the engine: page 1 is index 0.
    int r = NSOCR->Img_SetPage(ImgObj, xpage - 1);
    temps_.rendu += secondes_depuis(etape);
    if (temps_pages_actifs())
        etape.start();
    // Adds the elapsed time on leaving the method, early returns included. It holds references to
    // temps_ and etape, so it must stay declared after the timer to be destroyed before it.
    struct compte_preparation
    {
        temps_page& t;
        QElapsedTimer& e;
        ~compte_preparation() { t.reconnaissance += secondes_depuis(e); }
    } preparation{temps_, etape};
    if (nsocr_error(r)) {
        QApplication::restoreOverrideCursor();
        ShowError(QStringLiteral("Img_SetPage"), r);
        return;
    }
    // 3.
    int w = 0, h = 0;
    NSOCR->Img_GetSize(ImgObj, w, h);
    QCoreApplication::processEvents();
    // 4. Up to the step before zoning, in the engine's own thread.
    r = NSOCR->Img_OCR(ImgObj, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_BACKGROUND);
    if (nsocr_error(r)) {
        QApplication::restoreOverrideCursor();
        ShowError(QStringLiteral("Img_OCR: OCRSTEP_FIRST...OCRSTEP_ZONING-1"), r);
        return;
    }
    // 5.
    TfmWait* f = attente();
    f->setWindowTitle(QStringLiteral("Chargment page n° ") + QString::number(xpage) + QStringLiteral(" sur ") +
                      QString::number(pages));
    // Title and ypage are set before exec, which does not return until the dialog has ended.
    f->ypage = xpage;
    f->exec();
    // The step's own outcome: a page whose preparation failed is not measured.
    r = resultat_etape_fond();
    if (nsocr_error(r)) {
        QApplication::restoreOverrideCursor();
        ShowError(QStringLiteral("Img_OCR: OCRSTEP_FIRST...OCRSTEP_ZONING-1"), r);
        return;
    }
    // 6.
    document.inclinaison = 0;
    // An angle that cannot be read is reported but does not stop the preparation; inclinaison then
    // stays at 0.
    r = NSOCR->Img_GetSkewAngle(ImgObj);
    if (nsocr_error(r))
        ShowError(QStringLiteral("Img_GetSkewAngle"), r);
    else
        document.inclinaison = r;
    // 7.
    NSOCR->Img_GetSize(ImgObj, w, h);
    document.resolution = NSOCR->Img_GetProperty(ImgObj, 1);
    // A value from 291 to 309 counts as 300, so a page measured at 299 converts to the same
    // millimetres as one at exactly 300.
    if (document.resolution > 290 && document.resolution < 310)
        document.resolution = 300;
    // 8.
    document.largeur_pix = w;
    document.hauteur_pix = h;
}

// ---------------------------------------------------------------------------
// Ruling lines

bool fenetre_ocr::fusionne_regle_verticale(int X1, int Y1, int X2, int Y2)
{
    Q_UNUSED(X2);
    // Pieces of a rule are matched by the whole millimetre of their left edge, and the first
    // stored rule in that column takes them, however large the gap. A rule from 900 to 1500 and a
    // piece from 1480 to 2100 become one from 900 to 2100. The pixel, millimetre and tenth entries
    // must change together. True also comes back when the piece adds nothing, so that it is not
    // stored as a second rule.
    const int colonne = pixel_en_mm(X1);
    for (int e = 1; e <= nbvline; ++e) {
        int* regle = vline[e];
        if (pixel_en_mm(regle[1]) != colonne)
            continue;
        if (Y1 < regle[3]) {
            regle[3] = Y1;
            regle[12] = pixel_en_dixmm(Y1);
            regle[8] = pixel_en_mm(Y1);
        }
        if (Y2 > regle[4]) {
            regle[4] = Y2;
            regle[9] = pixel_en_mm(Y2);
            regle[13] = pixel_en_dixmm(Y2);
        }
        return true;
    }
    return false;
}

// Finds the vertical rules of the page body, keeps them in vline and writes them to the table of
// the page. The lines come from the window's engine, or from lue when another instance has read
// the page. Each early return leaves the stored rules untouched.
void fenetre_ocr::detecte_lignes_verticales(const page_lue* lue)
{
    if (!NSOCR)
        return;
    // 1.
    NSOCR->Img_GetPageCount(ImgObj);
    // The tables in memory are emptied before any early return, so they never keep the rules of
    // the previous page.
    std::memset(vline, 0, sizeof(vline));
    std::memset(vlinecorps, 0, sizeof(vlinecorps));
    nbvline = 0;
    nbvlinecorps = 0;
    marque_regles_page();
    // 2. Accounting-only: the stored rules stay as they are.
    if (Checkcompta->isChecked())
        return;
    // 3. An engine that cannot tell the page's lines leaves the stored rules
    // as they are, as an error on one line does.
    // (The pixel lines another engine instance read of the page come with
    // the error it met, at the place it met it.)
    const int n = lue ? (lue->erreur_compte_lignes ? lue->erreur_lignes.code : int(lue->lignes.size()))
                      : NSOCR->Img_GetPixLineCnt(ImgObj);
    if (nsocr_error(n)) {
        ShowError(QStringLiteral("Img_GetPixLineCnt"), n);
        return;
    }
    // 4.
    for (int i = 0; i <= n; ++i) {
        // The loop takes one turn more than there are lines. In that turn lue can give the error
        // it met after its last good line: with 5 lines and an error, turn 5 reports it and
        // returns before anything is stored. With a live engine r stays 0 and the loop just ends.
        int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, largeur = 0;
        int r = 0;
        if (lue) {
            if (i == n) {
                r = lue->erreur_lignes.code;
            } else {
                const ligne_pixels_page& l = lue->lignes.at(i);
                X1 = l.X1, Y1 = l.Y1, X2 = l.X2, Y2 = l.Y2, largeur = l.largeur;
            }
        } else if (i < n) {
            r = NSOCR->Img_GetPixLine(ImgObj, i, X1, Y1, X2, Y2, largeur);
        }
        if (nsocr_error(r)) {
            ShowError(QStringLiteral("Img_GetPixLine"), r);
            return;
        }
        if (i == n)
            break;
        // Tests are in whole millimetres: at most 2 across, a top from 71 to 149, and a bottom
        // above 220 or a length over 100. A line from 90 to 250 passes by its length of 160; one
        // from 140 to 230 is refused, being only 90 long.
        const int mx1 = pixel_en_mm(X1), mx2 = pixel_en_mm(X2);
        const int my1 = pixel_en_mm(Y1), my2 = pixel_en_mm(Y2);
        if (!(mx2 - mx1 <= 2))
            continue;
        if (!(my1 > 70 && my1 < 150))
            continue;
        if (!(my2 < 220 || my2 - my1 > 100))
            continue;
        // Merging comes before the length test, so a fragment of 1 mm can still lengthen a known
        // rule but cannot start a new one.
        if (fusionne_regle_verticale(X1, Y1, X2, Y2))
            continue;
        if (!(my2 - my1 > 1))
            continue;
        // The table holds MAX_REGLES rules; later ones are not added.
        if (nbvline >= MAX_REGLES)
            continue;
        // Rules are numbered from 1 and nbvline is the last one in use. Entries 1 to 4, 6 to 9 and
        // 10 to 13 hold X1, X2, Y1, Y2 in pixels, millimetres and tenths; entry 5 is the width.
        // fusionne_regle_verticale depends on this layout.
        int* regle = vline[++nbvline];
        regle[1] = X1;
        regle[2] = X2;
        regle[3] = Y1;
        regle[4] = Y2;
        regle[5] = largeur;
        regle[6] = mx1;
        regle[7] = mx2;
        regle[8] = my1;
        regle[9] = my2;
        regle[10] = pixel_en_dixmm(X1);
        regle[11] = pixel_en_dixmm(X2);
        regle[12] = pixel_en_dixmm(Y1);
        regle[13] = pixel_en_dixmm(Y2);
    }
    // 5. The page's stored rules are replaced as a whole.
    if (!UniTablebatch_page->active() || UniTablebatch_page->isEmpty() || !UniTablebatch_page_ligne->active())
        return;
    // Deletion and insertion share one transaction: if any row fails, the rollback brings the
    // former rules back instead of leaving the page with half a set.
    transaction_dossier transaction(TDataModule1::UNconnection_dossier);
    bool ok = true;
    UniTablebatch_page_ligne->first();
    // Rows are removed until the set is empty; the first refusal ends the loop, which could
    // otherwise run forever on the same row.
    while (ok && !UniTablebatch_page_ligne->isEmpty())
        ok = UniTablebatch_page_ligne->remove();
    for (int e = 1; ok && e <= nbvline; ++e) {
        const int* regle = vline[e];
        ok = UniTablebatch_page_ligne->append();
        if (!ok)
            break;
        auto champ = [this](const char* nom, int v) {
            UniTablebatch_page_ligne->fieldByName(QString::fromLatin1(nom)).set(v);
        };
        champ("ID_ligne", e);
        champ("X1pixel", regle[1]);
        champ("X2pixel", regle[2]);
        champ("X1dixmm", regle[10]);
        champ("X2dixmm", regle[11]);
        champ("Y1pixel", regle[3]);
        champ("Y2pixel", regle[4]);
        champ("Y1dixmm", regle[12]);
        champ("Y2dixmm", regle[13]);
        ok = UniTablebatch_page_ligne->post();
    }
    if (!ok) {
        // The error text is taken before the cancel and the rollback, so that it belongs to the
        // step that failed.
        const QString erreur = UniTablebatch_page_ligne->lastError();
        // A row whose post failed is still being inserted and has to be dropped before the
        // rollback.
        if (UniTablebatch_page_ligne->state() == DatasetState::Insert)
            UniTablebatch_page_ligne->cancel();
        transaction.annule();
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Enregistrement des lignes de la page impossible : ") + erreur);
    } else if (transaction.ouverte()) {
        transaction.valide();
    }
    // Reads the rows again after a commit or a rollback alike, so the set shows what the database
    // holds.
    UniTablebatch_page_ligne->refresh();
}

// ---------------------------------------------------------------------------
// Recognition of the page

bool fenetre_ocr::traitement_ocr()
{
    travail garde(*this);
    // 1. to 3. A failed recognition is not an empty page: nothing of the
    // page is replaced.
    const bool lue = reconnait_page();
    // 4.
    if (lue)
        stocke_elements();
    // 5.
    cest_tres_degrade = false;
    // A false result tells the caller that the elements stored for the page are still the former
    // ones.
    return lue;
}

bool fenetre_ocr::reconnait_page(const page_lue* lue)
{
    // 1.
    if (!IsImgLoaded())
        return false;
    travail garde(*this);
    // 3. The result tables take the new result only once the engine has
    // given one.
    if (moteur_ocr == 0 || moteur_ocr == 1) {
        const bool tocr = moteur_ocr == 1 && Checkpro->isChecked();
        // TOCR is used only when moteur_ocr is 1 and Checkpro is ticked; otherwise both 0 and 1
        // mean NSOCR. Without lue the window's own engine reads the page, with it the result
        // already read elsewhere is taken over. Any other engine number just empties the table and
        // counts as a success.
        const bool reconnue = !lue ? (tocr ? transym() : reconnaissance_nsocr()) : tocr ? prend_tocr(*lue) : prend_nsocr(*lue);
        if (!reconnue)
            return false;
        // 2.
        vide_table(tableresultocr);
        charge_resultats_ocr(1);
    } else {
        vide_table(tableresultocr);
    }
    return true;
}

// Clears what the analysis of the previous page left. Every recognition path calls it before it
// fills the items, since it also sets numitems to 0; calling it afterwards would lose the result.
void fenetre_ocr::reinitialise_analyse()
{
    first_ypos = 0;
    type_document.clear();
    modele.clear();
    siret.clear();
    compte.clear();
    lfacture.clear();
    ldate.clear();
    texte_brut.clear();
    texte_net.clear();
    bastext.clear();
    texte_solde_initial.clear();
    numitems = 0;
    // The whole record is replaced, so the resolution has to be set after this line, not before.
    document = rdoc();
    document.resolution = 300;
    yrow.clear();
    if (politique.corps_facture) {
        for (QTableWidget* g : {grid1, grid2})
            if (g) {
                g->clear();
                g->setRowCount(0);
                g->setColumnCount(0);
            }
        vide_table(tablecol);
    }
    vide_table(tablerow);
    if (politique.corps_facture && grid1) {
        // Only grid1 is given its working size again; grid2 stays without rows or columns.
        grid1->setColumnCount(300);
        grid1->setRowCount(300);
    }
}

bool fenetre_ocr::reconnaissance_nsocr()
{
    if (!NSOCR)
        return false;
    travail garde(*this);
    // 1.
    const int m = qMax(0, marge_gauche);
    // 2. From here on the page's unit conversions work at 300 DPI.
    basnet.clear();
    // Done before the engine runs, so each failure below returns with numitems at 0.
    reinitialise_analyse();
    // 3. The page cannot be read without its document.
    if (!QFileInfo(opFile.FileName).isFile())
        return false;
    // 4.
    curseur_attente curseur;
    // Blocks of an earlier run on this image are removed so that they do not mix with the new
    // zoning.
    NSOCR->Img_DeleteAllBlocks(ImgObj);
    // Zoning runs in this thread because the block list is needed right after it.
    const int zonage = NSOCR->Img_OCR(ImgObj, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD);
    if (nsocr_error(zonage)) {
        ShowError(QStringLiteral("Img_OCR: OCRSTEP_ZONING"), zonage);
        return false;
    }
    // 5. Text inside pictures is read too.
    const int blocs = nombre_ok(NSOCR->Img_GetBlockCnt(ImgObj));
    for (int i = 0; i < blocs; ++i) {
        int blk = 0;
        if (nsocr_error(NSOCR->Img_GetBlock(ImgObj, i, blk)))
            continue;
        // The type has to change between zoning and recognition, for the recognition steps to
        // treat the block as text.
        if (NSOCR->Blk_GetType(blk) == BT_PICTURE)
            NSOCR->Blk_SetType(blk, BT_TEXT);
    }
    // 6.
    int r = NSOCR->Img_OCR(ImgObj, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_BACKGROUND);
    // This only tells whether the background run could start; its result comes from
    // resultat_etape_fond below.
    if (nsocr_error(r)) {
        ShowError(QStringLiteral("Ocr_OcrImg"), r);
        return false;
    }
    // 7.
    TfmWait* f = attente();
    f->exec();
    f->setWindowTitle(QStringLiteral("Traitement OCR en cours"));
    QCoreApplication::processEvents();
    // The recognition's own outcome, read once it has ended.
    r = resultat_etape_fond();
    if (nsocr_error(r)) {
        ShowError(QStringLiteral("Ocr_OcrImg"), r);
        return false;
    }
    // 8. to the end.
    QString texte;
    lit_caracteres_nsocr(*NSOCR, ImgObj, m, OCRResultItems, numitems, texte);
    if (Memo1)
        Memo1->setPlainText(texte);
    return true;
}

// What the recognition of another engine instance leaves in the window, as
// reconnaissance_nsocr and transym leave it.
bool fenetre_ocr::prend_nsocr(const page_lue& lue)
{
    if (!NSOCR)
        return false;
    // Same resets as in reconnaissance_nsocr, then the errors met by the other instance are shown
    // here, even when the page was read in spite of them.
    basnet.clear();
    reinitialise_analyse();
    for (const erreur_moteur& e : lue.erreurs_reconnaissance)
        ShowError(e.fonction, e.code);
    if (!lue.lue)
        return false;
    OCRResultItems = lue.items;
    numitems = lue.numitems;
    if (Memo1)
        Memo1->setPlainText(lue.texte);
    return true;
}

bool fenetre_ocr::prend_tocr(const page_lue& lue)
{
    numitems = 0;
    if (!OCR4 || !OCR4->IsDllLoaded())
        return false;
    if (Memobrut)
        Memobrut->clear();
    reinitialise_analyse();
    // As in transym, failures go to the journal and not to a message.
    for (const erreur_moteur& e : lue.echecs_tocr)
        journal_echec_tocr(e.fonction, e.code);
    OCRResultsHeader = lue.entete;
    OCRResults = lue.brut;
    // The former items are kept when the job failed without giving any; numitems, at 0 then, tells
    // that none of them is valid.
    if (lue.numitems > 0 || lue.lue)
        OCRResultItems = lue.items;
    numitems = lue.numitems;
    ConfidenceAvg = 0.0000000001f;
    // resultat_tocr plays the part that arrive plays in transym.
    if (lue.resultat_tocr)
        nrow = 1;
    return lue.lue;
}

// ---------------------------------------------------------------------------
// TOCR job

bool job_tocr(TOCR4& tocr, const QString& entree, int page_job, const options_tocr& options,
              TTOCRResultsHeader& OCRResultsHeader, T_ByteArray& OCRResults, QVector<TTOCRResultsItem>& OCRResultItems,
              int& numitems, bool& arrive, const std::function<void(const QString&, int)>& journal,
              const std::function<void()>& pompe)
{
    // The job works on its parameters alone and never touches the window: failures go out through
    // journal, and pompe lets the caller handle events between steps. True means the results were
    // fetched, which can still leave numitems at 0.
    numitems = 0;
    arrive = false;
    // 5. The input name is handed whole, in the file system's encoding.
    std::int32_t statut = 0;
    std::int32_t taille = 0;
    TTOCRJobInfo JobInfo;
    std::memset(&JobInfo, 0, sizeof JobInfo);
    std::memset(&OCRResultsHeader, 0, sizeof OCRResultsHeader);
    OCRResults.clear();
    // JobInfo keeps a bare pointer to these bytes, so the array must live until the job is over.
    const QByteArray nom_entree = QFile::encodeName(entree);
    const float ConfidenceAvg = 0.0000000001f;
    // 6. Every step's result is read: a job that does not run to its end
    // leaves the page as it was.
    std::int32_t code = tocr.TOCRSetErrorMode(-1, 1);
    if (code != 0) {
        journal(QStringLiteral("TOCRSetErrorMode"), code);
        return false;
    }
    // 7.
    std::int32_t JobNo = 0;
    code = tocr.TOCRInitialise(JobNo);
    if (code != 0) {
        journal(QStringLiteral("TOCRInitialise"), code);
        return false;
    }
    // Closes the engine job on every return from here on. It is declared after TOCRInitialise has
    // succeeded, so a job that never opened is not shut down.
    struct arret_job
    {
        TOCR4& tocr;
        std::int32_t job;
        ~arret_job() { tocr.TOCRShutdown(job); }
    } arret{tocr, JobNo};
    // 8. Job description.
    JobInfo.InputFile = nom_entree.constData();
    JobInfo.PageNo = 0;
    // Taken from the last dot and in upper case: scan.v2.tif gives .TIF, and a name without a dot
    // gives an empty text.
    const QString extension = [&entree] {
        const QString f = QFileInfo(entree).fileName();
        const int p = f.lastIndexOf(QLatin1Char('.'));
        return p < 0 ? QString() : f.mid(p).toUpper();
    }();
    // The page number stays 0 in this case: transym then passes a work bitmap holding only the
    // page to read.
    if (options.deux_phases) {
        JobInfo.JobType = extension == QLatin1String(".BMP") ? 1 : 0;
    } else if (extension.left(4) == QLatin1String(".TIF")) {
        // Comparing four characters accepts .TIFF as well. Only this kind of file can hold several
        // pages, so only here is the page passed on, counted from 0.
        JobInfo.JobType = 0;
        JobInfo.PageNo = page_job;
    } else {
        JobInfo.JobType = extension == QLatin1String(".BMP") ? 1 : 0;
    }
    TTOCRProcessOptions& o = JobInfo.ProcessOptions;
    o.StructId = 2;
    // Deskew and line removal are switches for turning off, so a wanted option gives 0 and an
    // unwanted one -1. Sectioning is a switch for turning on and works the other way round.
    o.DeskewOff = options.deskew ? 0 : -1;
    o.LineRemoveOff = options.nettoyage_lignes ? 0 : -1;
    o.SectioningOn = options.filtrage_zones ? -1 : 0;
    // 9.
    code = tocr.TOCRDoJob(JobNo, JobInfo);
    if (code != 0) {
        journal(QStringLiteral("TOCRDoJob"), code);
        return false;
    }
    pompe();
    // 10.
    code = tocr.TOCRWaitForJob(JobNo, statut);
    // A call that succeeds may still report a job that did not finish properly, so the status is
    // tested as well and written to the journal.
    if (code != 0 || statut != TOCRJOBSTATUS_DONE) {
        journal(QStringLiteral("TOCRWaitForJob (état %1)").arg(statut), code);
        return false;
    }
    // 11.
    pompe();
    // The call without a buffer asks only for the size. A result smaller than the header is
    // refused, since the header is copied out of it later.
    code = tocr.TOCRGetJobResults(JobNo, taille, nullptr);
    if (code != 0 || taille == -1 || taille < static_cast<std::int32_t>(sizeof(TTOCRResultsHeader))) {
        journal(QStringLiteral("TOCRGetJobResults (taille %1)").arg(taille), code);
        return false;
    }
    // 12. to 15.
    OCRResults.resize(taille + 1);
    OCRResults.fill('\0');
    // This call can change taille, which is why the item count below is limited by both taille and
    // the real size of the buffer.
    code = tocr.TOCRGetJobResults(JobNo, taille, OCRResults.data());
    const bool resultat = code == 0 && taille != -1;
    if (!resultat)
        journal(QStringLiteral("TOCRGetJobResults"), code);
    if (resultat) {
        arrive = true;
        pompe();
        std::memcpy(&OCRResultsHeader, OCRResults.constData(), sizeof OCRResultsHeader);
        // A mean confidence under this tiny threshold, such as 0, means nothing was recognised:
        // the items are not taken, numitems stays 0, and the job still counts as done.
        if (!(ConfidenceAvg > OCRResultsHeader.MeanConfidence)) {
            // Only the items the buffer really holds are taken.
            const qsizetype place = (qMin<qsizetype>(taille, OCRResults.size()) -
                                     static_cast<qsizetype>(sizeof(TTOCRResultsHeader))) /
                                    static_cast<qsizetype>(sizeof(TTOCRResultsItem));
            // The header's count is not taken on its word: if it says 50 and the buffer has room
            // for 40 items, 40 are copied, and a negative count gives 0.
            const int n = static_cast<int>(qBound<qsizetype>(0, qsizetype(OCRResultsHeader.NumItems), qMax<qsizetype>(0, place)));
            OCRResultItems.resize(n);
            if (n > 0)
                std::memcpy(OCRResultItems.data(), OCRResults.constData() + sizeof(TTOCRResultsHeader),
                            static_cast<size_t>(n) * sizeof(TTOCRResultsItem));
            numitems = n;
        }
    }
    // Dropped only now, because header and items have been copied out of it.
    if (options.vide_resultat_brut)
        OCRResults.clear();
    return resultat;
}


// Gives an empty path until ecrit_bitmap_travail has created the folder. Afterwards the path is
// the same for each page, so one bitmap replaces another.
QString fenetre_ocr::fichier_bitmap_travail() const
{
    if (dossier_bitmap_.isEmpty())
        return QString();
    const QString utilisateur = DataModule1 ? texte_nom_fichier(DataModule1->fusername) : QString();
    return dossier_bitmap_ + QLatin1Char('/') + utilisateur + QStringLiteral("AA.BMP");
}

bool fenetre_ocr::ecrit_bitmap_travail()
{
    // The folder is created for the first page that needs it and used again for the next ones.
    if (dossier_bitmap_.isEmpty()) {
        // A folder only this user can read, removed with the window.
        QTemporaryDir dossier(QDir::tempPath() + QStringLiteral("/talvane_tocr_XXXXXX"));
        if (!dossier.isValid())
            return false;
        // Without this the folder would be deleted when the local object goes out of scope, before
        // the bitmap is written.
        dossier.setAutoRemove(false);
        dossier_bitmap_ = dossier.path();
        QFile::setPermissions(dossier_bitmap_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return ecrit_bitmap_page(*NSOCR, ImgObj, bmpsave, fichier_bitmap_travail());
}

bool fenetre_ocr::transym()
{
    // On return numitems is the number of items, 0 on any failure.
    numitems = 0;
    if (!OCR4 || !OCR4->IsDllLoaded())
        return false;
    travail garde(*this);
    // 1. The page being processed (its row may not be written yet), else
    // the current page row.
    if (Memobrut)
        Memobrut->clear();
    // The result is counted from 0: page 3 gives 2, and with no page known the first one, 0, is
    // used.
    int page_job = (page_traitee_ > 0 ? page_traitee_
                    : UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()
                        ? UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger()
                        : 1) -
                   1;
    curseur_attente curseur;
    // 2.
    reinitialise_analyse();
    // 3. Input file.
    const QString nom_document = opFile.FileName;
    const QString majuscule = nom_document.toUpper();
    QString entree;
    bool bitmap = false;
    // TOCR gets the document itself only if it is a TIF or BMP read without sectioning; in all
    // other cases the page held by NSOCR is written out as a bitmap.
    if (checksectioning->isChecked() ||
        (!majuscule.contains(QLatin1String(".TIF")) && !majuscule.contains(QLatin1String(".BMP")))) {
        bitmap = true;
        // The bitmap holds just this page, so its number in the document no longer applies.
        page_job = 0;
        // A failed write leaves entree empty, which the file test of step 4 turns into a journal
        // entry.
        if (ecrit_bitmap_travail())
            entree = fichier_bitmap_travail();
    } else {
        entree = nom_document;
    }
    // The work bitmap goes when the job ends, whatever its outcome.
    struct efface_bitmap
    {
        QString fichier;
        ~efface_bitmap()
        {
            if (!fichier.isEmpty())
                QFile::remove(fichier);
        }
    } efface{bitmap ? entree : QString()};
    // 4.
    if (entree.isEmpty() || !QFileInfo(entree).isFile()) {
        journal_echec_tocr(QStringLiteral("fichier de la page illisible ") + (entree.isEmpty() ? nom_document : entree), 0);
        return false;
    }
    // 5. to 15.
    options_tocr o;
    o.deux_phases = checksectioning->isChecked();
    o.deskew = checkdeskviewon->isChecked();
    o.nettoyage_lignes = Checkremovelineon->isChecked();
    o.filtrage_zones = Checkcorrectzone->isChecked();
    o.vide_resultat_brut = politique.vide_resultat_brut;
    bool arrive = false;
    const bool resultat = job_tocr(
        *OCR4, entree, page_job, o, OCRResultsHeader, OCRResults, OCRResultItems, numitems, arrive,
        [this](const QString& etape, int code) { journal_echec_tocr(etape, code); },
        [] { QCoreApplication::processEvents(); });
    ConfidenceAvg = 0.0000000001f;
    // Set as soon as the result buffer has arrived, even if no item was taken from it.
    if (arrive)
        nrow = 1;
    return resultat;
}
