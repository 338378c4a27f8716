// The page image of the batch window and its zone editor, driven with the
// mouse on the paint box: an invoice drawn at test time at known places,
// rendered at 300 DPI, read by our NSOCR engine and stored as the processing
// stores a page (preview at a third, characters), on a dossier file and on a
// database of the test server. The preview's fit, zoom and refit, the
// second-monitor rule, the rubber band, and the zones written into the
// supplier's card and the page by the zone dialog.

#include "tst_batch_outils.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <poppler-qt6.h>

#include <cmath>

#include "Uokparametragezone.h"
#include "dataset.h"
#include "ecrans.h"
#include "gridmodel.h"
#include "dossier_pages.h"
#include "fmocr_batch.h"
#include "groupe_radio.h"
#include "mariadb_test.h"
#include "pages_dorees.h"

using namespace batch_test;

namespace {

// The identifier and name of the supplier card of the page.
const QString siret_fournisseur = QStringLiteral("73282932000074");
// Written to the page by prepare and expected in the title of the zone dialog. The card itself is
// found by its identifier, not by this name.
const QString nom_fournisseur = QStringLiteral("EXEMPLE SARL");

// A value printed on the invoice: the label before it and its ink box in
// page pixels (300 DPI), measured with the font it was drawn in.
struct valeur_imprimee
{
    // Key used by valeur_nommee to find the entry. It is not drawn on the invoice.
    QString nom;
    int x = 0, y = 0;  // start of the label, baseline
    // Drawn as one string, label first, so the value starts where the label's advance ends. The
    // box covers the value alone.
    QString libelle, valeur;
    double points = 11;
    bool gras = false;
    // Left empty in the table and filled by valeurs_facture, in pixels from the page's top-left
    // corner.
    QRect boite;
};

QFont police_facture(double points, bool gras)
{
    // The size is set in pixels and not in points, so that the metrics measured here and the text
    // drawn in the PDF agree whatever the resolution of the device. 11 points give 11 * 300 / 72 =
    // 45.8, rounded to 46 pixels; 20 points give 83.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(points * 300.0 / 72.0));
    f.setBold(gras);
    return f;
}

QVector<valeur_imprimee> valeurs_facture()
{
    // The amounts hold together: 100,00 plus 15,50 of port make 115,50, 20% of that is 23,10, and
    // the total is 138,60. The rows of zone_data rely on these figures, so a change here has to be
    // carried over there.
    QVector<valeur_imprimee> v = {
        {QStringLiteral("numero"), 200, 330, QStringLiteral("FACTURE N° "), QStringLiteral("F2024-0153"), 20, true, {}},
        {QStringLiteral("siret"), 200, 560, QStringLiteral("SIRET "), QStringLiteral("732 829 320 00074"), 11, false, {}},
        {QStringLiteral("date"), 200, 640, QStringLiteral("Date : "), QStringLiteral("15/03/2024"), 11, false, {}},
        {QStringLiteral("tel"), 200, 760, QStringLiteral("Tél : "), QStringLiteral("01 23 45 67 89"), 11, false, {}},
        {QStringLiteral("ht"), 1400, 2600, QStringLiteral("Total HT "), QStringLiteral("100,00"), 11, false, {}},
        {QStringLiteral("port"), 1400, 2720, QStringLiteral("Frais de port "), QStringLiteral("15,50"), 11, false, {}},
        {QStringLiteral("tva"), 1400, 2840, QStringLiteral("TVA 20% "), QStringLiteral("23,10"), 11, false, {}},
        {QStringLiteral("ttc"), 1400, 2960, QStringLiteral("Total TTC "), QStringLiteral("138,60"), 11, false, {}},
    };
    // tightBoundingRect is relative to the start of the text on its baseline, with a negative top
    // for ink above it. Moving it by the label's advance and by the baseline's y gives the ink box
    // on the page, which bande_autour then surrounds.
    for (valeur_imprimee& p : v) {
        const QFontMetrics m(police_facture(p.points, p.gras));
        const int x0 = p.x + m.horizontalAdvance(p.libelle);
        p.boite = m.tightBoundingRect(p.valeur).translated(x0, p.y);
    }
    return v;
}

valeur_imprimee valeur_nommee(const QString& nom)
{
    // The table is built and measured again at each call. An unknown name falls through to a
    // default entry whose box is empty, so the names used in the tests must match the table
    // exactly.
    for (const valeur_imprimee& v : valeurs_facture())
        if (v.nom == nom)
            return v;
    return {};
}

// Millimetres of a length in pixels at 300 DPI, as the page geometry counts
// them: truncated, plus one past 0.6.
int mm_300(int pixels)
{
    // There are 300 / 25.4 = 11.81 pixels in a millimetre. 200 pixels are 16.93 mm: truncated to
    // 16, remainder 0.93 above 0.6, so 17. 100 pixels are 8.47 mm and stay 8. A negative position
    // counts as 0. The same rounding must be used by the page geometry, because zone() compares
    // the results for equality.
    const double v = qMax(0, pixels) / (300.0 / 25.4);
    const int t = static_cast<int>(v);
    return v - t > 0.6 ? t + 1 : t;
}

// What the page of the tests is made of: the preview the processing stores,
// the page size and the characters the engine read on it.
struct page_rendue
{
    // JPEG bytes at the preview's size, as written into the Document column.
    QByteArray apercu;
    // Size of the full page at 300 DPI, not of the preview. The ratio of the two gives kkx and
    // kky.
    QSize taille;
    QVector<element_page> elements;
};

// Draws the invoice as a PDF, renders it, makes its preview and reads its characters, filling the
// page step by step. Returns an empty string on success and a message otherwise, in which case the
// page may be partly filled.
QString rend_facture(const QString& dossier, page_rendue& page)
{
    const QString chemin = dossier + QStringLiteral("/facture.pdf");
    {
        // The writer lives in its own block because the PDF is complete once the painter has ended
        // and the writer is gone. Poppler loads the same path just after.
        QPdfWriter w(chemin);
        w.setPageSize(QPageSize(QPageSize::A4));
        // At 300 DPI with no margins, one painter unit is one pixel of the rendered page and the
        // origin is the corner of the sheet. The coordinates of valeurs_facture can then be used
        // unchanged for drawing and for finding the values in the image.
        w.setResolution(300);
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p;
        if (!p.begin(&w))
            return QStringLiteral("PDF impossible");
        p.setPen(Qt::black);
        for (const valeur_imprimee& v : valeurs_facture()) {
            p.setFont(police_facture(v.points, v.gras));
            p.drawText(v.x, v.y, v.libelle + v.valeur);
        }
        p.setFont(police_facture(11, false));
        p.drawText(200, 480, QStringLiteral("Exemple SARL, 12 rue des Lilas, 75011 Paris"));
        p.drawText(200, 1000, QStringLiteral("Prestation de conseil"));
        p.end();
    }
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(chemin);
    if (!doc || doc->numPages() < 1)
        return QStringLiteral("PDF illisible");
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    // Grey levels are required by est_fond, which takes for background whatever has unequal red,
    // green and blue.
    const QImage image = doc->page(0)->renderToImage(300.0, 300.0).convertToFormat(QImage::Format_Grayscale8);
    page.taille = image.size();
    // The preview size comes from the window's own function, so the stored preview follows the
    // rule of the processing. The aspect ratio can be ignored in the scaling since that size is
    // already the final one.
    const QSize a = fenetre_ocr::taille_apercu(image.width(), image.height());
    page.apercu = fenetre_ocr::jpeg_apercu(image.scaled(a, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QString erreur;
    {
        pages_dorees::lecteur l;
        page.elements = l.lit_pdf(chemin, &erreur);
    }
    // Too few elements is treated as a failed read, even when the reader gave no message: the zone
    // tests need the characters of the values, and would otherwise fail much later with a less
    // clear cause.
    if (page.elements.size() < 50)
        return QStringLiteral("lecture de la page : ") + erreur;
    return QString();
}

// A small page of 300 x 420 pixels, its preview 100 x 140.
QByteArray petit_apercu()
{
    // White page with a black bar over x 10 to 69 and y 10 to 17. apercu_ajuste samples a point in
    // the bar and one below it, so moving the bar means moving these points.
    QImage i(100, 140, QImage::Format_Grayscale8);
    i.fill(255);
    QPainter p(&i);
    p.fillRect(QRect(10, 10, 60, 8), Qt::black);
    p.end();
    return fenetre_ocr::jpeg_apercu(i);
}

// A pixel with unequal channels is background. White and black are both page by this test, while
// the pure red of a band would count as background, so the extent is measured with no band on the
// image.
bool est_fond(QRgb c)
{
    // The blank paint box is a blue grey; the previews are grey.
    return qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
}

// The extent of what is not background on the paint box's bitmap.
QSize etendue_dessinee(const QImage& bmp)
{
    // The extent is counted from the corner (0, 0) and not from the first drawn pixel: a last
    // drawn pixel at (99, 139) gives 100 x 140. A bitmap that is nothing but background gives 0 x
    // 0.
    int w = 0, h = 0;
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x)
            if (!est_fond(bmp.pixel(x, y))) {
                w = qMax(w, x + 1);
                h = qMax(h, y + 1);
            }
    return QSize(w, h);
}

// Four columns for a zone: left, top, right and bottom edges in millimetres; the one ending in _w
// holds the right edge, not a width. The spelling matters, date_y and date_w included: these names
// become keys of a case-sensitive map, from which zone() removes the columns listed by zone_data.
const QStringList colonnes_zones = {
    QStringLiteral("Num_fact_x"), QStringLiteral("Num_fact_y"), QStringLiteral("Num_fact_w"), QStringLiteral("Num_fact_yb"),
    QStringLiteral("Date_x"),     QStringLiteral("date_y"),     QStringLiteral("date_w"),     QStringLiteral("Date_yb"),
    QStringLiteral("HT_x"),       QStringLiteral("HT_y"),       QStringLiteral("HT_w"),       QStringLiteral("HT_yb"),
    QStringLiteral("ACC1_x"),     QStringLiteral("ACC1_y"),     QStringLiteral("ACC1_w"),     QStringLiteral("ACC1_yb"),
    QStringLiteral("ACC2_x"),     QStringLiteral("ACC2_y"),     QStringLiteral("ACC2_w"),     QStringLiteral("ACC2_yb"),
    QStringLiteral("TVA_x"),      QStringLiteral("TVA_y"),      QStringLiteral("TVA_w"),      QStringLiteral("TVA_yb"),
    QStringLiteral("TTC_x"),      QStringLiteral("TTC_y"),      QStringLiteral("TTC_w"),      QStringLiteral("TTC_yb"),
    QStringLiteral("ACC3_x"),     QStringLiteral("ACC3_y"),     QStringLiteral("ACC3_w"),     QStringLiteral("ACC3_yb"),
    QStringLiteral("TVA2_x"),     QStringLiteral("TVA2_y"),     QStringLiteral("TVA2_w"),     QStringLiteral("TVA2_yb"),
};

// What the zone dialog showed.
struct dialogue_vu
{
    // Copied while the dialog is open, to be checked after it has closed. lh, rh, lb and rb are
    // the corners in millimetres, left or right then top or bottom; label holds the four edges in
    // page pixels.
    QString titre, memo, lh, rh, lb, rb, label;
};

}  // namespace

// The rendered invoice, the server connection and the host serve the whole run. The dossier, the
// window and the batch identifier are made again by prepare and dropped by cleanup, so the tests
// don't depend on their order. Helpers returning a string give an empty one on success, for the OK
// macro.
class tst_image_zones : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Called by Qt Test after each test function and each data row, also when it failed, so it has
    // to cope with a half-built state.
    void cleanup();
    void cleanupTestCase();

    void ecran_cible_data();
    void ecran_cible();
    void page_sans_apercu_blanche();
    void apercu_ajuste_data();
    void apercu_ajuste();
    void zoom_separateur_et_taille();
    void second_ecran_absent();
    void ligne_de_la_liste_redessine_l_image();
    void navigateur_du_resultat();
    void navigateur_recharge_la_page_dans_le_moteur();
    void navigateur_analyse_une_fois_data();
    void navigateur_analyse_une_fois();
    void bande_rouge_pendant_le_trace();
    void bande_sans_effet_data();
    void bande_sans_effet();
    void sans_nom_de_fournisseur();
    void fournisseur_sans_carte();
    void annuler_ne_change_rien();
    void zone_data();
    void zone();

private:
    // A dossier (file or server) holding the batch 1 with the invoice as
    // page 1 (`champs` over the defaults) and its supplier card; then the
    // batch window shown on it. Empty on success.
    QString prepare(bool serveur, const QVariantMap& champs = {}, const QVariantMap& carte = {});
    // The batch window shown on the dossier (`fenetre`, or a plain one).
    QString ouvre_fenetre(std::unique_ptr<TfmVURK_batch> fenetre = {});
    // Drags the splitter between the image and the page list by dx pixels.
    void tire_separateur(int dx);
    // Draws a band from a to b on the paint box (press, move, release).
    void trace(const QPoint& a, const QPoint& b);
    // The band (paint-box pixels) around a value printed on the page.
    QRect bande_autour(const QRect& boite_page) const;
    // One column of the supplier's card, read from the database and not from the window, so that
    // it shows what was really saved.
    QVariant carte(const QString& colonne) const;
    // Snapshot of the zone columns and of the secondary key, taken before and after an action to
    // show what moved.
    QVariantMap carte_zones() const;
    QVariant page(const QString& colonne) const;

    // Declared before the dossier, which may be opened on it: members are destroyed in reverse
    // order, so the server outlives the dossier, and the dossier outlives the window.
    serveur_mariadb serveur_{QStringLiteral("tst_image_zones")};
    std::unique_ptr<pages_test::Dossier> dossier_;
    std::unique_ptr<TfmVURK_batch> w_;
    ocr_hote_simple hote_;
    QTemporaryDir tmp_;
    // Filled once by initTestCase and only read afterwards. A test wanting other values passes
    // them to prepare.
    page_rendue facture_;
    // Identifier given by the database to the batch of the current test; ouvre_fenetre waits for
    // the window to show this one.
    int id_ = 0;
};

void tst_image_zones::initTestCase()
{
    // The outcome is not checked here: the rows that need the server go through BESOIN_MARIADB,
    // and the others run on a file.
    serveur_.connecte();
    hote_ocr = &hote_;
    if (!OKmessage)
        OKmessage = new TOKmessage();
    // Done once for the run, since drawing, rendering and reading the page don't depend on the
    // dossier under test. A failure here stops the run, as no test of the window could use an
    // empty page.
    const QString e = rend_facture(tmp_.path(), facture_);
    QVERIFY2(e.isEmpty(), qPrintable(e));
}

void tst_image_zones::cleanup()
{
    // ecran_cible opens no window, and prepare can fail before making one. The recalculation timer
    // is stopped first so that it can't fire while the window closes; then the window goes before
    // the dossier it reads, and the dossier before the databases it may be using.
    if (w_) {
        if (w_->Timermajfo)
            w_->Timermajfo->stop();
        w_->close();
    }
    w_.reset();
    dossier_.reset();
    serveur_.supprime_bases();
}

void tst_image_zones::cleanupTestCase()
{
    serveur_.deconnecte();
    // The global pointer refers to a member of this object, so it is withdrawn before the object
    // dies, unless someone has replaced it meanwhile.
    if (hote_ocr == &hote_)
        hote_ocr = nullptr;
    // The wait dialog is created on demand and may not exist; deleting a null pointer does
    // nothing. The pointer is cleared so that later code doesn't use the deleted dialog.
    delete fmWait;
    fmWait = nullptr;
}

// Builds the data in the order the window needs it: dossier, batch, page, characters, supplier
// card, and the window last, since it opens on the latest batch. It stops at the first step that
// fails and returns that step's message.
QString tst_image_zones::prepare(bool serveur, const QVariantMap& champs, const QVariantMap& valeurs_carte)
{
    dossier_ = std::make_unique<pages_test::Dossier>();
    QString e = dossier_->ouvre(serveur ? &serveur_ : nullptr);
    if (!e.isEmpty())
        return e;
    // Made before the window, whose engine is looked for on creation. QFile::link doesn't replace
    // an existing entry and fails instead, so the program folder must not hold a bin_64 already.
    if (!QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), DataModule1->chemin_prog + QStringLiteral("/bin_64")))
        return QStringLiteral("lien vers bin_64 impossible");
    id_ = ajoute_batch(QStringLiteral("facture.pdf"), 1);
    if (id_ < 1)
        return QStringLiteral("batch non écrit");
    // The defaults leave the page unfinished on purpose of the zone rows: no document number and
    // no date. 100 plus 23.1 is 123.1, short of 138.6 by 15.5, which is the port printed on the
    // invoice and added by the cumulated zone.
    QVariantMap m{{QStringLiteral("Largeur_pixel"), facture_.taille.width()},
                  {QStringLiteral("Hauteur_pixel"), facture_.taille.height()},
                  {QStringLiteral("Document"), facture_.apercu},
                  {QStringLiteral("REF_fournisseur"), siret_fournisseur},
                  {QStringLiteral("Nom_fournisseur"), nom_fournisseur},
                  {QStringLiteral("REF_document"), QStringLiteral("")},
                  {QStringLiteral("Total_HT"), 100.0},
                  {QStringLiteral("Total_TVA"), 23.1},
                  {QStringLiteral("Total_TTC"), 138.6}};
    // insert replaces the default of the same key, so a test gives just the fields that differ. A
    // null value is kept as such and writes a null column.
    for (auto it = champs.cbegin(); it != champs.cend(); ++it)
        m.insert(it.key(), it.value());
    e = ajoute_page(id_, 1, m);
    if (!e.isEmpty())
        return e;
    // Numbered from 1, as the processing stores them.
    e = dossier_->elements(id_, 1, facture_.elements, 1);
    if (!e.isEmpty())
        return e;
    // The same identifier as the page's REF_fournisseur by default, which is how the window finds
    // the card. A test that overrides the reference of the page leaves this card in place,
    // unmatched.
    QVariantMap fiche{{QStringLiteral("Identification"), siret_fournisseur},
                      {QStringLiteral("Raison_sociale"), nom_fournisseur}};
    for (auto it = valeurs_carte.cbegin(); it != valeurs_carte.cend(); ++it)
        fiche.insert(it.key(), it.value());
    // One placeholder for each column. keys() and values() of the map come in the same order, so
    // the values line up with the names; the names are joined into the statement because a column
    // name can't be bound.
    QStringList marques(fiche.size(), QStringLiteral("?"));
    e = execute(QStringLiteral("insert into parametres_fournisseurs (") + fiche.keys().join(QLatin1Char(',')) +
                    QStringLiteral(") values (") + marques.join(QLatin1Char(',')) + QLatin1Char(')'),
                fiche.values());
    if (!e.isEmpty())
        return e;
    return ouvre_fenetre();
}

QString tst_image_zones::ouvre_fenetre(std::unique_ptr<TfmVURK_batch> fenetre)
{
    // Takes ownership of the given window, for a test that needs a subclass. The former window, if
    // there is one, is destroyed at the assignment, when the new one already exists, so it should
    // be closed beforehand.
    w_ = fenetre ? std::move(fenetre) : std::make_unique<TfmVURK_batch>();
    if (!w_->okinit)
        return QStringLiteral("moteur NSOCR introuvable");
    // A fixed size, small enough for the image box to be smaller than the invoice's preview, as
    // apercu_ajuste checks.
    w_->resize(1500, 1000);
    w_->show();
    if (!QTest::qWaitForWindowExposed(w_.get()))
        return QStringLiteral("fenêtre non montrée");
    // The window opens on the latest batch, for review.
    QDeadlineTimer fin(10000);
    // The events run in short waits of 20 ms, up to ten seconds. active() is tested before the
    // fields are read, and the identifier is compared so that the loop ends on this test's batch
    // and not as soon as some batch is open.
    while (!fin.hasExpired() && !(w_->UniTablebatch->active() &&
                                  w_->UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger() == id_ &&
                                  w_->UniTablebatch_page->active() && !w_->UniTablebatch_page->isEmpty()))
        QTest::qWait(20);
    if (fin.hasExpired())
        return QStringLiteral("batch non ouvert");
    QTest::qWait(200);  // the refit of the show has run
    // repaint draws at once, where update would wait for the event loop. The drawing sets K, kky
    // and taille_dessinee, which the tests and bande_autour read next.
    w_->pbImg->repaint();
    return QString();
}

void tst_image_zones::tire_separateur(int dx)
{
    // Handle 0 of a QSplitter is hidden; handle 1 lies between the first two widgets. A positive
    // dx drags it to the right.
    QSplitterHandle* poignee = w_->Splitter1->handle(1);
    QVERIFY(poignee);
    const QPoint milieu = poignee->rect().center();
    QTest::mousePress(poignee, Qt::LeftButton, {}, milieu);
    // An intermediate position makes the gesture a drag with several moves, as a real mouse would
    // give.
    QTest::mouseMove(poignee, milieu + QPoint(dx / 2, 0));
    QTest::mouseMove(poignee, milieu + QPoint(dx, 0));
    QTest::mouseRelease(poignee, Qt::LeftButton, {}, milieu + QPoint(dx, 0));
}

void tst_image_zones::trace(const QPoint& a, const QPoint& b)
{
    // The dialogs run inside the release: zone() checks the answers as soon as this returns. They
    // must therefore be prepared with repond before the call, or the test would stay blocked in a
    // modal dialog.
    QTest::mousePress(w_->pbImg, Qt::LeftButton, {}, a);
    QTest::mouseMove(w_->pbImg, (a + b) / 2);
    QTest::mouseMove(w_->pbImg, b);
    QTest::mouseRelease(w_->pbImg, Qt::LeftButton, {}, b);
}

QRect tst_image_zones::bande_autour(const QRect& boite_page) const
{
    // Page pixels to paint-box pixels: kky goes from the page to the preview and K from the
    // preview to the screen. With a preview at a third and K at 0.5, f is 1/6, and a page length
    // of 60 pixels is drawn over 10. The same factor serves both directions, as the proportions
    // are kept.
    const double f = w_->kky * w_->K;
    // A margin of about 1 mm across and 2 mm up and down, at least two
    // paint-box pixels, so that the rounding to paint-box pixels keeps the
    // whole value inside and its neighbours outside.
    const int mx = qMax(12, static_cast<int>(std::ceil(2.0 / f)));
    // At f = 1/6, two paint-box pixels are 12 page pixels, so the fixed 25 wins. Below f = 0.08
    // the second term takes over: at 0.05 it gives 40.
    const int my = qMax(25, static_cast<int>(std::ceil(2.0 / f)));
    const QRect b = boite_page.adjusted(-mx, -my, mx, my);
    // Built from two points and not from a size: QRect then returns exactly these corners from
    // right() and bottom(), which are the end of the gesture and the base of the edges computed in
    // zone().
    return QRect(QPoint(qRound(b.left() * f), qRound(b.top() * f)), QPoint(qRound(b.right() * f), qRound(b.bottom() * f)));
}

QVariant tst_image_zones::carte(const QString& colonne) const
{
    return valeur(QStringLiteral("select ") + colonne + QStringLiteral(" from parametres_fournisseurs where Identification = ?"),
                  {siret_fournisseur});
}

QVariantMap tst_image_zones::carte_zones() const
{
    QVariantMap m;
    for (const QString& c : colonnes_zones + QStringList{QStringLiteral("CLE_PUBLIC")}) {
        const QVariant v = carte(c);
        // Values are compared as text, so the numeric type given by the driver doesn't matter.
        // Null is kept apart as an invalid variant, so a column going from null to 0 or to an
        // empty text counts as changed.
        m.insert(c, v.isNull() ? QVariant() : QVariant(v.toString()));
    }
    return m;
}

QVariant tst_image_zones::page(const QString& colonne) const
{
    // Page 1 is the one prepare fills with the invoice; the second page added by some tests is not
    // read here.
    return valeur(QStringLiteral("select ") + colonne +
                      QStringLiteral(" from Batch_numerisation_page where ID_BATCH = ? and Page_BATCH = 1"),
                  {id_});
}

// ---------------------------------------------------------------------------
// Image view

void tst_image_zones::ecran_cible_data()
{
    QTest::addColumn<int>("gauche");
    QTest::addColumn<QRect>("ecran0");
    QTest::addColumn<QRect>("ecran1");
    QTest::addColumn<int>("cible");
    // Two monitors of the same size, the second starting where the first ends, at x = 1920.
    const QRect g(0, 0, 1920, 1080), d(1920, 0, 1920, 1080);
    QTest::newRow("à gauche de l'écran gauche") << 0 << g << d << 1;
    QTest::newRow("au milieu de l'écran gauche") << 900 << g << d << 1;
    QTest::newRow("à 301 pixels du bord droit") << 1619 << g << d << 1;
    // The limit is 300 pixels from the right edge: 1920 - 300 = 1620 already gives monitor 0,
    // while 1619 in the row above still gives monitor 1.
    QTest::newRow("à 300 pixels du bord droit") << 1620 << g << d << 0;
    QTest::newRow("sur l'écran droit") << 2000 << g << d << 0;
    QTest::newRow("bord gauche négatif compté 0") << -40 << g << d << 1;
    // Monitor 1 lies to the left here, and the expected answer is monitor 0 although the window is
    // on it: the rule is not simply to take the other monitor.
    QTest::newRow("écran 1 à gauche de l'écran 0") << 100 << g << QRect(-1920, 0, 1920, 1080) << 0;
    // The limit follows the width of monitor 0, not a fixed position: 1280 - 300 = 980, so 1000 is
    // past it and 979, in the next row, is not.
    QTest::newRow("écrans de tailles différentes") << 1000 << QRect(0, 0, 1280, 1024) << QRect(1280, 0, 2560, 1440) << 0;
    QTest::newRow("écrans de tailles différentes, loin du bord") << 979 << QRect(0, 0, 1280, 1024)
                                                                 << QRect(1280, 0, 2560, 1440) << 1;
}

void tst_image_zones::ecran_cible()
{
    QFETCH(int, gauche);
    QFETCH(QRect, ecran0);
    QFETCH(QRect, ecran1);
    QFETCH(int, cible);
    // The rule works on plain rectangles, so two monitors can be tested on a platform that has
    // one, with no window and no dossier.
    QCOMPARE(ecran_image(gauche, ecran0, ecran1), cible);
}

void tst_image_zones::page_sans_apercu_blanche()
{
    // A typed null and not an empty array, so that the column is null in the database; the next
    // line makes sure of it.
    OK(prepare(false, {{QStringLiteral("Document"), QVariant(QMetaType(QMetaType::QByteArray))}}));
    QVERIFY(page(QStringLiteral("Document")).isNull());
    w_->pbImg->repaint();
    QCOMPARE(w_->K, 0.0);
    // A default QSize is -1 x -1, that is, invalid: nothing was drawn, which differs from a
    // drawing of 0 x 0. K at 0 says the same and must not be divided by.
    QCOMPARE(w_->taille_dessinee, QSize());
    // The bitmap still has the size of the paint box, filled with the background, so an earlier
    // page can't remain visible.
    QCOMPARE(w_->bmp.size(), w_->pbImg->size());
    QCOMPARE(etendue_dessinee(w_->bmp), QSize(0, 0));
    // What the user sees: nothing but the background.
    const QImage vu = w_->pbImg->grab().toImage();
    QCOMPARE(etendue_dessinee(vu), QSize(0, 0));
}

void tst_image_zones::apercu_ajuste_data()
{
    QTest::addColumn<bool>("petit");
    QTest::newRow("aperçu plus petit que l'image") << true;
    QTest::newRow("aperçu plus grand que l'image") << false;
}

void tst_image_zones::apercu_ajuste()
{
    QFETCH(bool, petit);
    if (petit)
        OK(prepare(false, {{QStringLiteral("Document"), petit_apercu()},
                           {QStringLiteral("Largeur_pixel"), 300},
                           {QStringLiteral("Hauteur_pixel"), 420}}));
    else
        OK(prepare(false));
    w_->pbImg->repaint();
    const QSize boite = w_->pbImg->size();
    const QSize apercu = petit ? QSize(100, 140) : fenetre_ocr::taille_apercu(facture_.taille.width(),
                                                                              facture_.taille.height());
    // Guards the meaning of the row: if the box could hold the whole preview, K would be capped at
    // 1 and the shrinking would not be tested.
    QVERIFY2(petit || (apercu.width() > boite.width() || apercu.height() > boite.height()),
             "la boîte de dessin doit être plus petite que l'aperçu");
    QCOMPARE(w_->kX, double(boite.width()) / apercu.width());
    QCOMPARE(w_->kY, double(boite.height()) / apercu.height());
    // The smaller ratio lets both sides fit, and a preview is not enlarged past its own size. For
    // example an 827 x 1169 preview in a 400 x 900 box has ratios 0.484 and 0.770; K is 0.484 and
    // the page is drawn over 400 x 565.
    const double K = petit ? 1.0 : qMin(w_->kX, w_->kY);
    QCOMPARE(w_->K, K);
    const QSize dessinee(qRound(apercu.width() * K), qRound(apercu.height() * K));
    QCOMPARE(w_->taille_dessinee, dessinee);
    // Preview size over page size: 140 / 420 and 100 / 300 for the small page, both a third. These
    // factors don't depend on the box, unlike K.
    QCOMPARE(w_->kky, double(apercu.height()) / (petit ? 420 : facture_.taille.height()));
    QCOMPARE(w_->kkx, double(apercu.width()) / (petit ? 300 : facture_.taille.width()));
    // The page sits in the top-left corner at that size; the rest is blank.
    QCOMPARE(etendue_dessinee(w_->bmp), dessinee);
    QCOMPARE(etendue_dessinee(w_->pbImg->grab().toImage()), dessinee);
    if (!petit) {
        // Proportions kept: one side fills the box, the other fits.
        QVERIFY(dessinee.width() == boite.width() || dessinee.height() == boite.height());
        // The tolerance covers the rounding of the two sides to whole pixels.
        QVERIFY(std::abs(double(dessinee.width()) / dessinee.height() - double(apercu.width()) / apercu.height()) < 0.01);
    } else {
        // The drawn black bar of the small preview is where it was drawn.
        QVERIFY(qGray(w_->bmp.pixel(30, 13)) < 80);
        // Same column, below the bar that ends at y = 17. The limits are loose, 80 and 200 in
        // place of 0 and 255, because JPEG blurs the edges.
        QVERIFY(qGray(w_->bmp.pixel(30, 30)) > 200);
    }
}

void tst_image_zones::zoom_separateur_et_taille()
{
    OK(prepare(false));
    const QSize ajustee = w_->pbImg->size();
    // The viewport as it would be without scroll bars, so the reference stays comparable when
    // zooming makes the bars appear.
    const QSize vue = w_->cxScrollBox1->maximumViewportSize();
    QCOMPARE(ajustee, vue - QSize(2, 2));
    QCOMPARE(w_->SpeedButton5->text(), QStringLiteral("Zoom +"));
    QScreen* ecran = QGuiApplication::primaryScreen();
    QCOMPARE(w_->windowTitle(), QStringLiteral("TALVANE 1.0.0.0 - Essai - %1 X %2")
                                    .arg(ecran->size().width())
                                    .arg(ecran->size().height()));
    const double K0 = w_->K;

    // Zoom: twice the size, the scroll box scrolls, K up to 1.
    clique(w_->SpeedButton5);
    QCOMPARE(w_->SpeedButton5->text(), QStringLiteral("Zoom -"));
    // The factor is 2 while zoomed and goes back to 0, not 1, when the image is fitted again.
    QCOMPARE(w_->zoomfactor, 2);
    QCOMPARE(w_->pbImg->size(), ajustee * 2);
    w_->pbImg->repaint();
    // The box has doubled, so K doubles until the cap: 0.4 becomes 0.8, but 0.6 becomes 1 and the
    // rest of the box stays blank.
    QCOMPARE(w_->K, qMin(1.0, K0 * 2));

    // A splitter move while zoomed changes nothing.
    tire_separateur(-120);
    // Leaves a delayed refit the time to happen before checking that there was none. The next line
    // proves that the drag did change the box; without it an ineffective drag would pass too.
    QTest::qWait(150);
    QVERIFY(w_->cxScrollBox1->maximumViewportSize() != vue);
    QCOMPARE(w_->pbImg->size(), ajustee * 2);
    QCOMPARE(w_->SpeedButton5->text(), QStringLiteral("Zoom -"));

    // "Zoom -" fits the image to the (new) box again.
    clique(w_->SpeedButton5);
    QCOMPARE(w_->zoomfactor, 0);
    QCOMPARE(w_->SpeedButton5->text(), QStringLiteral("Zoom +"));
    const QSize apres = w_->cxScrollBox1->maximumViewportSize() - QSize(2, 2);
    QCOMPARE(w_->pbImg->size(), apres);

    // Not zoomed, a splitter move refits the image.
    tire_separateur(60);
    // The refit comes after the drag, through the event loop, hence the repeated comparison.
    QTRY_COMPARE(w_->pbImg->size(), w_->cxScrollBox1->maximumViewportSize() - QSize(2, 2));
    QVERIFY(w_->pbImg->size() != apres);

    // Zoomed, a window resize brings the fit and "Zoom +" back.
    clique(w_->SpeedButton5);
    QCOMPARE(w_->SpeedButton5->text(), QStringLiteral("Zoom -"));
    // A title of our own shows that the resize writes the title again, and not just the image
    // size.
    w_->setWindowTitle(QStringLiteral("autre"));
    w_->resize(1400, 950);
    QTRY_COMPARE(w_->SpeedButton5->text(), QStringLiteral("Zoom +"));
    QCOMPARE(w_->zoomfactor, 0);
    QCOMPARE(w_->pbImg->size(), w_->cxScrollBox1->maximumViewportSize() - QSize(2, 2));
    QVERIFY(w_->windowTitle().startsWith(QStringLiteral("TALVANE 1.0.0.0 - Essai - ")));
    w_->pbImg->repaint();
    QCOMPARE(w_->taille_dessinee.width() <= w_->pbImg->width(), true);
    QCOMPARE(w_->taille_dessinee.height() <= w_->pbImg->height(), true);
}

void tst_image_zones::second_ecran_absent()
{
    OK(prepare(false));
    // Condition of the test: with two monitors the button would be shown and the image would leave
    // its panel.
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QVERIFY(!w_->SpeedMonitor->isVisible());
    // With one monitor the command does nothing.
    w_->SpeedMonitorClick();
    // The command is called directly because its button is hidden. The image must still be the
    // content of the dock, and the dock still in its panel.
    QVERIFY(!w_->dxDockPanel1->isFloating());
    QVERIFY(w_->pnImg->isVisible());
    QCOMPARE(w_->dxDockPanel1->widget(), static_cast<QWidget*>(w_->cxScrollBox1));
    QCOMPARE(w_->dxDockPanel1->windowTitle(), QStringLiteral("Document"));
}

void tst_image_zones::ligne_de_la_liste_redessine_l_image()
{
    OK(prepare(false));
    OK(ajoute_page(id_, 2, {{QStringLiteral("Document"), petit_apercu()},
                            {QStringLiteral("Largeur_pixel"), 300},
                            {QStringLiteral("Hauteur_pixel"), 420}}));
    // The page was inserted by a separate statement, behind the open list, so the list has to be
    // read again to show it.
    w_->UniTablebatch_page->refresh();
    w_->pbImg->repaint();
    // The invoice is drawn reduced, so the K of 1 expected later can't be left over from this
    // drawing.
    QVERIFY(w_->K < 1.0);
    if (fmWait)
        fmWait->ypage = 0;
    // The user clicks the second page in the list: its preview is drawn,
    // the engine is left alone.
    QTableView* g = w_->grillepage;
    QCOMPARE(w_->DataSourcebatch_page->rowCount(), 2);
    // Row 1 is the second page, as rows count from 0. The cell is scrolled into view first,
    // because the click needs a visible position.
    const QModelIndex i = w_->DataSourcebatch_page->index(1, w_->DataSourcebatch_page->columnOfField(QStringLiteral("Page_BATCH")));
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    QTRY_COMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 2);
    QTRY_COMPARE(w_->taille_dessinee, QSize(100, 140));
    QCOMPARE(w_->K, 1.0);
    QCOMPARE(etendue_dessinee(w_->pbImg->grab().toImage()), QSize(100, 140));
    // Moving in the list redraws the preview without starting the timer that the result navigator
    // uses. ypage, set to 0 above, would have changed if the page had been loaded through the wait
    // dialog.
    QVERIFY(!w_->Timerchangepage->isActive());
    QVERIFY(!fmWait || fmWait->ypage == 0);
}

void tst_image_zones::navigateur_du_resultat()
{
    OK(prepare(false));
    OK(ajoute_page(id_, 2, {{QStringLiteral("Document"), petit_apercu()},
                            {QStringLiteral("Largeur_pixel"), 300},
                            {QStringLiteral("Hauteur_pixel"), 420}}));
    w_->UniTablebatch_page->refresh();
    // The navigator is on this sheet and has to be visible to be clicked.
    w_->cxPageControldetail->setCurrentWidget(w_->cxTabSheet4);
    QVERIFY(w_->DBNavigator2->isVisible());
    auto* suivant = w_->DBNavigator2->findChild<QToolButton*>(QStringLiteral("DBNavigator2Next"));
    QVERIFY(suivant);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 1);
    // After a rescan the page is shown and analysed again without being
    // loaded into the engine; the flag is then cleared.
    w_->jai_fait_un_rescan = true;
    // Zero can't be the width of a page, so the 300 found later shows that the geometry was filled
    // again for the page reached.
    w_->document.largeur_pix = 0;
    clique(suivant);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 2);
    // The record moves at once, but the analysis waits for the timer: the flag is still to be
    // cleared when the click returns.
    QVERIFY(w_->Timerchangepage->isActive());
    QTRY_VERIFY(!w_->jai_fait_un_rescan);
    QVERIFY(!w_->Timerchangepage->isActive());
    // The page's geometry is that of the page reached.
    QCOMPARE(w_->document.largeur_pix, 300);
    QVERIFY(!w_->pbImg->isHidden());
    // Back to the image's sheet to draw and check the preview, then to the result sheet again for
    // the next click.
    w_->cxPageControldetail->setCurrentWidget(w_->cxTabSheet3);
    w_->pbImg->repaint();
    QCOMPARE(w_->K, 1.0);
    QCOMPARE(w_->taille_dessinee, QSize(100, 140));
    w_->cxPageControldetail->setCurrentWidget(w_->cxTabSheet4);
    auto* premier = w_->DBNavigator2->findChild<QToolButton*>(QStringLiteral("DBNavigator2First"));
    clique(premier);
    // The way back must give the invoice's own width, so the geometry follows the page in both
    // directions.
    QTRY_COMPARE(w_->document.largeur_pix, facture_.taille.width());
}

namespace {

// The batch window, counting its page analyses.
class fenetre_comptee : public TfmVURK_batch
{
public:
    // Set to 0 by the test before each click.
    int analyses = 0;
    void analyse_page(int option) override
    {
        // Counts the call, then lets the window do its normal work, so the behaviour under test is
        // unchanged.
        ++analyses;
        TfmVURK_batch::analyse_page(option);
    }
};

}  // namespace

void tst_image_zones::navigateur_analyse_une_fois_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::newRow("fichier") << false;
    QTest::newRow("serveur") << true;
}

// Each click on the result page's navigator analyses the page reached once.
void tst_image_zones::navigateur_analyse_une_fois()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur));
    OK(ajoute_page(id_, 2, {{QStringLiteral("Document"), petit_apercu()},
                            {QStringLiteral("Largeur_pixel"), 300},
                            {QStringLiteral("Hauteur_pixel"), 420}}));
    // prepare has already shown a plain window on this dossier. It is closed and replaced by the
    // counting one, which opens on the same batch.
    w_->close();
    // The bare pointer gives access to the counter; w_ owns the window and keeps it alive until
    // cleanup.
    auto* f = new fenetre_comptee;
    OK(ouvre_fenetre(std::unique_ptr<TfmVURK_batch>(f)));
    w_->cxPageControldetail->setCurrentWidget(w_->cxTabSheet4);
    // Lets the analyses caused by the opening and the change of sheet finish, so that they aren't
    // counted with the first click.
    QTest::qWait(100);
    QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 1);
    const struct {
        const char* bouton;
        int page;
    } clics[] = {{"DBNavigator2Next", 2}, {"DBNavigator2Prior", 1}, {"DBNavigator2Last", 2}, {"DBNavigator2Last", 2}};
    // The clicks follow one another: 1 to 2, back to 1, to 2 again, and then Last while already on
    // the last page, which must still analyse once although the record doesn't move.
    for (const auto& c : clics) {
        f->analyses = 0;
        clique(w_->DBNavigator2->findChild<QToolButton*>(QString::fromLatin1(c.bouton)));
        QTRY_VERIFY(!w_->Timerchangepage->isActive());
        // The timer has stopped, but a second analysis could still be queued; the wait lets it
        // show in the count.
        QTest::qWait(100);
        QCOMPARE(w_->UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), c.page);
        QVERIFY2(f->analyses == 1, qPrintable(QString::fromLatin1(c.bouton) + QStringLiteral(" : %1 analyse(s)").arg(f->analyses)));
    }
}

void tst_image_zones::navigateur_recharge_la_page_dans_le_moteur()
{
    OK(prepare(false));
    OK(ajoute_page(id_, 2, {{QStringLiteral("Document"), petit_apercu()},
                            {QStringLiteral("Largeur_pixel"), 300},
                            {QStringLiteral("Hauteur_pixel"), 420}}));
    w_->UniTablebatch_page->refresh();
    // The batch's document is open in the engine.
    const QString pdf = tmp_.filePath(QStringLiteral("deux_pages.pdf"));
    // Two pages, so that page 2 of the batch exists in the document held by the engine. This is
    // what separates this test from navigateur_du_resultat, where nothing is loaded.
    OK(ecrit_pdf(pdf, 2));
    QVERIFY(w_->ouvrir_document(pdf));
    QVERIFY(w_->IsImgLoaded());
    w_->cxPageControldetail->setCurrentWidget(w_->cxTabSheet4);
    if (fmWait)
        fmWait->ypage = 0;
    // Collects the texts of message boxes during the reload; one would mean that the engine
    // refused the page.
    repondeur_messages boites;
    clique(w_->DBNavigator2->findChild<QToolButton*>(QStringLiteral("DBNavigator2Last")));
    QTRY_VERIFY(!w_->Timerchangepage->isActive());
    // The page reached is loaded into the engine again, with the wait dialog.
    QTRY_VERIFY(fmWait && fmWait->ypage == 2);
    // The wait dialog is hidden when the load is over, not deleted, so its page number can still
    // be read.
    QTRY_VERIFY(!fmWait->isVisible());
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    QCOMPARE(w_->document.largeur_pix, 300);
    QVERIFY(w_->IsImgLoaded());
}

// ---------------------------------------------------------------------------
// Zone editor

void tst_image_zones::bande_rouge_pendant_le_trace()
{
    OK(prepare(false));
    const QPoint a(20, 30), b(90, 70);
    QTest::mousePress(w_->pbImg, Qt::LeftButton, {}, a);
    QVERIFY(w_->Dwn);
    QTest::mouseMove(w_->pbImg, b);
    // While the button is down, the band is kept in paint-box pixels, from the press to the
    // current position.
    QCOMPARE(w_->Frame, QRect(a, b));
    // Outlined in red on the preview, in preview pixels.
    const int l = int(a.x() / w_->K), t = int(a.y() / w_->K), r = int(b.x() / w_->K), bas = int(b.y() / w_->K);
    // The band is drawn at the preview's scale: with K at 0.5, the press at (20, 30) is outlined
    // from (40, 60). Two opposite corners and the middle of two sides are red, and the centre
    // isn't, so the band is an outline and hides nothing.
    QCOMPARE(w_->bmp2.pixel(l, t), qRgb(255, 0, 0));
    QCOMPARE(w_->bmp2.pixel(r, bas), qRgb(255, 0, 0));
    QCOMPARE(w_->bmp2.pixel((l + r) / 2, t), qRgb(255, 0, 0));
    QCOMPARE(w_->bmp2.pixel(l, (t + bas) / 2), qRgb(255, 0, 0));
    QVERIFY(w_->bmp2.pixel((l + r) / 2, (t + bas) / 2) != qRgb(255, 0, 0));
    // and it shows on the paint box, where the band is.
    const QImage vu = w_->pbImg->grab().toImage();
    // A point of the top side, 20 pixels past the corner. The preview is scaled to the screen,
    // which can mix the line with the page, so red has to dominate rather than be pure.
    const QRgb c = vu.pixel(a.x() + 20, a.y());
    QVERIFY2(qRed(c) > qGreen(c) + 60, qPrintable(QString::number(c, 16)));
    // A band clamped to the paint box.
    QTest::mouseMove(w_->pbImg, QPoint(w_->pbImg->width() + 50, -10));
    // The move went 50 pixels past the right edge and 10 above the top: the band stops at the
    // width of the box and at 0.
    QCOMPARE(w_->Frame.right(), w_->pbImg->width());
    QCOMPARE(w_->Frame.bottom(), 0);
    // Released up and to the right of the press: too low, nothing is asked.
    auto r2 = repond({{QStringLiteral("Annule")}});
    QTest::mouseRelease(w_->pbImg, Qt::LeftButton, {}, QPoint(w_->pbImg->width(), 0));
    QVERIFY(!w_->Dwn);
    // The prepared answer was not used, so no dialog opened: the bottom, at 0, is above the top,
    // at 30.
    QCOMPARE(r2->textes, QStringList());
    // The image is drawn again without the band.
    int rouges = 0;
    for (int y = 0; y < w_->bmp2.height(); y += 2)
        for (int x = 0; x < w_->bmp2.width(); x += 2)
            rouges += w_->bmp2.pixel(x, y) == qRgb(255, 0, 0);
    QCOMPARE(rouges, 0);
}

void tst_image_zones::bande_sans_effet_data()
{
    QTest::addColumn<QPoint>("depart");
    QTest::addColumn<QPoint>("arrivee");
    // right - left + 1 < 12 or bottom - top + 1 < 7
    QTest::newRow("11 x 50") << QPoint(40, 40) << QPoint(50, 89);
    // The width, 99 - 40 + 1 = 60, is enough, and the height, 45 - 40 + 1 = 6, is one short of 7.
    // The row above fails the other way, with a width of 50 - 40 + 1 = 11.
    QTest::newRow("60 x 6") << QPoint(40, 40) << QPoint(99, 45);
    // The edges are not put back in order: right minus left plus one is 40 - 200 + 1 = -159, so a
    // band drawn backwards counts as too small.
    QTest::newRow("de bas à droite vers haut à gauche") << QPoint(200, 200) << QPoint(40, 40);
    // Wide enough at 161 pixels, but its height is negative, which is sufficient to refuse it.
    QTest::newRow("vers le haut à droite") << QPoint(40, 200) << QPoint(200, 40);
}

void tst_image_zones::bande_sans_effet()
{
    QFETCH(QPoint, depart);
    QFETCH(QPoint, arrivee);
    OK(prepare(false));
    const QVariantMap avant = carte_zones();
    const QStringList pages_avant = dossier_->pages();
    // Answers a dialog that should not come, so that a regression gives a failed comparison and
    // not a blocked test.
    auto r = repond({{QStringLiteral("Annule")}});
    trace(depart, arrivee);
    QVERIFY(!w_->Dwn);
    QCOMPARE(r->textes, QStringList());
    QCOMPARE(carte_zones(), avant);
    QCOMPARE(dossier_->pages(), pages_avant);
    QVERIFY(!w_->Timermajfo->isActive());
}

void tst_image_zones::sans_nom_de_fournisseur()
{
    // Two spaces and not an empty text: a blank name must count as a missing one.
    OK(prepare(false, {{QStringLiteral("Nom_fournisseur"), QStringLiteral("  ")}}));
    const QVariantMap avant = carte_zones();
    auto r = repond({{QStringLiteral("OK"), QStringLiteral("Ref emetteur doc obligatoire pour tout paramêtrage")}});
    trace(QPoint(20, 20), QPoint(120, 80));
    QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
    QVERIFY2(r->ok(), qPrintable(r->bilan()));
    // One message and no more: the zone dialog does not follow it, and the card is left as it was.
    QCOMPARE(r->textes.size(), 1);
    QCOMPARE(carte_zones(), avant);
    QVERIFY(!w_->Timermajfo->isActive());
}

void tst_image_zones::fournisseur_sans_carte()
{
    // The page names its supplier, so the check of the name passes, but no card has this
    // identifier.
    OK(prepare(false, {{QStringLiteral("REF_fournisseur"), QStringLiteral("99999999999999")}}));
    const QStringList pages_avant = dossier_->pages();
    auto r = repond({{QStringLiteral("Annule")}});
    const QRect b = bande_autour(valeur_nommee(QStringLiteral("ht")).boite);
    trace(b.topLeft(), b.bottomRight());
    // The band is large enough and lies on a real value, so the silence comes from the absence of
    // the card and not from the size of the band.
    QCOMPARE(r->textes, QStringList());
    QCOMPARE(dossier_->pages(), pages_avant);
    QVERIFY(carte(QStringLiteral("HT_x")).isNull());
    QVERIFY(!w_->Timermajfo->isActive());
}

void tst_image_zones::annuler_ne_change_rien()
{
    // With the total at 0, a value of 100 written in spite of the cancellation would show; with
    // the default of 100 it would go unnoticed.
    OK(prepare(false, {{QStringLiteral("Total_HT"), 0.0}}));
    const QVariantMap avant = carte_zones();
    const QStringList pages_avant = dossier_->pages();
    auto r = repond({{QString(), QString(),
                      [](QWidget* d) {
                          // The answer may be called with another dialog. It then does nothing,
                          // and the final check of the answers reports it.
                          auto* z = qobject_cast<TOKparametragezones*>(d);
                          if (!z)
                              return;
                          // A choice is made before cancelling, so that there is really something
                          // to give up.
                          clique_radio(z->cxRadioGroup1->items().at(TOKparametragezones::rubrique_ht1));
                          clique_plus_tard(z->cxButton1);
                      }}});
    const QRect b = bande_autour(valeur_nommee(QStringLiteral("ht")).boite);
    trace(b.topLeft(), b.bottomRight());
    QVERIFY2(r->ok(), qPrintable(r->bilan()));
    QCOMPARE(carte_zones(), avant);
    QCOMPARE(dossier_->pages(), pages_avant);
    QVERIFY(!w_->Timermajfo->isActive());
    QVERIFY(!QApplication::activeModalWidget());
    // The global pointer to the dialog must be null again once it has closed, or later code would
    // use a dead dialog.
    QCOMPARE(OKparametragezones, nullptr);
}

void tst_image_zones::zone_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<QString>("valeur");      // the printed value under the band
    QTest::addColumn<int>("rubrique");
    QTest::addColumn<QVariantMap>("champs");  // the page before
    QTest::addColumn<QString>("saisie");      // memo as corrected by the user (null: kept)
    QTest::addColumn<QString>("champ");       // page column read after
    QTest::addColumn<QVariant>("attendu");
    QTest::addColumn<QStringList>("colonnes");  // card columns receiving the zone
    QTest::addColumn<bool>("zoom");              // drawn on the zoomed image

    const QVariantMap aucun;
    // Names of the four columns from their prefix, in the order left, top, right, bottom that
    // zone() reads by position. The date is a special case: Date_x and Date_yb, but date_y and
    // date_w.
    auto z = [](const char* c) {
        const QString p = QString::fromLatin1(c);
        return QStringList{p + QStringLiteral("_x"), (p == QLatin1String("Date") ? QStringLiteral("date") : p) + QStringLiteral("_y"),
                           (p == QLatin1String("Date") ? QStringLiteral("date") : p) + QStringLiteral("_w"),
                           p + QStringLiteral("_yb")};
    };
    // These four cases run on both kinds of dossier, as they cover an amount, a cumulated amount,
    // a kept value and a key. The rows after the loop vary the reading rules and run on a file.
    for (const bool serveur : {false, true}) {
        const QString s = serveur ? QStringLiteral(" (serveur)") : QStringLiteral(" (fichier)");
        QTest::newRow(qPrintable(QStringLiteral("Total HT 1") + s))
            << serveur << QStringLiteral("ht") << int(TOKparametragezones::rubrique_ht1)
            << QVariantMap{{QStringLiteral("Total_HT"), 0.0}} << QString() << QStringLiteral("Total_HT")
            << QVariant(100.0) << z("HT") << false;
        // The page starts with the default total of 100; the port of 15.5 is added to it and gives
        // 115.5, and the zone goes to the ACC3 columns.
        QTest::newRow(qPrintable(QStringLiteral("zone cumulée sur HT 1") + s))
            << serveur << QStringLiteral("port") << int(TOKparametragezones::rubrique_cumul_ht1) << aucun << QString()
            << QStringLiteral("Total_HT") << QVariant(115.5) << z("ACC3") << false;
        // The number already on the page wins over the one read under the band, but the zone is
        // saved on the card all the same.
        QTest::newRow(qPrintable(QStringLiteral("numéro existant gardé") + s))
            << serveur << QStringLiteral("numero") << int(TOKparametragezones::rubrique_num_facture)
            << QVariantMap{{QStringLiteral("REF_document"), QStringLiteral("EXISTANT")}} << QString()
            << QStringLiteral("REF_document") << QVariant(QStringLiteral("EXISTANT")) << z("Num_fact") << false;
        // The user's text replaces the one read, and is stored without its outer spaces in place
        // of the former key. The list of columns is empty because no zone is saved, and the field
        // belongs to the card, so the page is not compared.
        QTest::newRow(qPrintable(QStringLiteral("clé secondaire") + s))
            << serveur << QStringLiteral("tel") << int(TOKparametragezones::rubrique_cle_secondaire)
            << QVariantMap{} << QStringLiteral("  0123456789 STANDARD ") << QStringLiteral("CLE_PUBLIC")
            << QVariant(QStringLiteral("0123456789 STANDARD")) << QStringList() << false;
    }
    // The printed F2024-0153 reaches the page without its hyphen.
    QTest::newRow("numéro écrit sur une page sans numéro")
        << false << QStringLiteral("numero") << int(TOKparametragezones::rubrique_num_facture) << aucun << QString()
        << QStringLiteral("REF_document") << QVariant(QStringLiteral("F20240153")) << z("Num_fact") << false;
    // The printed 15/03/2024 is stored year first.
    QTest::newRow("date sur une page sans date")
        << false << QStringLiteral("date") << int(TOKparametragezones::rubrique_date) << aucun << QString()
        << QStringLiteral("Date_document") << QVariant(QStringLiteral("2024-03-15")) << z("Date") << false;
    QTest::newRow("date existante gardée")
        << false << QStringLiteral("date") << int(TOKparametragezones::rubrique_date)
        << QVariantMap{{QStringLiteral("Date_document"), QStringLiteral("2024-02-01")}} << QString()
        << QStringLiteral("Date_document") << QVariant(QStringLiteral("2024-02-01")) << z("Date") << false;
    // option1 at AV marks a credit note: the 138,60 printed without a sign is stored as -138.6.
    QTest::newRow("TTC d'un avoir négatif")
        << false << QStringLiteral("ttc") << int(TOKparametragezones::rubrique_ttc)
        << QVariantMap{{QStringLiteral("option1"), QStringLiteral("AV")}, {QStringLiteral("Total_TTC"), 0.0}}
        << QString() << QStringLiteral("Total_TTC") << QVariant(-138.6) << z("TTC") << false;
    QTest::newRow("TVA lue")
        << false << QStringLiteral("tva") << int(TOKparametragezones::rubrique_tva)
        << QVariantMap{{QStringLiteral("Total_TVA"), 0.0}} << QString() << QStringLiteral("Total_TVA")
        << QVariant(23.1) << z("TVA") << false;
    // A text without an amount must not turn the total into 0: the 7 already there stays, while
    // the zone is saved for the next documents.
    QTest::newRow("montant illisible: zone gardée, total inchangé")
        << false << QStringLiteral("ht") << int(TOKparametragezones::rubrique_ht2)
        << QVariantMap{{QStringLiteral("Total_accessoire1"), 7.0}} << QStringLiteral("néant")
        << QStringLiteral("Total_accessoire1") << QVariant(7.0) << z("ACC1") << false;
    // The cumulated zone counts once: applied again on a page whose HT
    // already holds it, the HT stays the printed HT plus the zone.
    QTest::newRow("zone cumulée déjà comptée")
        << false << QStringLiteral("port") << int(TOKparametragezones::rubrique_cumul_ht1)
        << QVariantMap{{QStringLiteral("Total_HT"), 115.5}} << QString() << QStringLiteral("Total_HT")
        << QVariant(115.5) << z("ACC3") << false;
    // Zoomed, K changes and so does the band on the screen, but the zone saved must be the same
    // place of the page. The value is near the top left, the part still visible after zooming.
    QTest::newRow("numéro tracé sur l'image zoomée")
        << false << QStringLiteral("numero") << int(TOKparametragezones::rubrique_num_facture) << aucun << QString()
        << QStringLiteral("REF_document") << QVariant(QStringLiteral("F20240153")) << z("Num_fact") << true;
}

void tst_image_zones::zone()
{
    QFETCH(bool, serveur);
    QFETCH(QString, valeur);
    QFETCH(int, rubrique);
    QFETCH(QVariantMap, champs);
    QFETCH(QString, saisie);
    QFETCH(QString, champ);
    QFETCH(QVariant, attendu);
    QFETCH(QStringList, colonnes);
    QFETCH(bool, zoom);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    // A key is already present, so the rows that save a zone show that it is kept, and the key row
    // that it is replaced.
    OK(prepare(serveur, champs, {{QStringLiteral("CLE_PUBLIC"), QStringLiteral("ANCIENNE;CLE")}}));
    QVERIFY(w_->K > 0 && w_->kky > 0);
    if (zoom) {
        const double K0 = w_->K;
        clique(w_->SpeedButton5);
        w_->pbImg->repaint();
        QCOMPARE(w_->K, qMin(1.0, 2 * K0));
    }
    // One paint-box pixel must cover less than ten page pixels; coarser than that, rounding the
    // band could take in a neighbouring text.
    QVERIFY2(w_->K * w_->kky > 0.1, qPrintable(QString::number(w_->K * w_->kky)));
    const QVariantMap avant = carte_zones();
    const valeur_imprimee v = valeur_nommee(valeur);
    const QRect bande = bande_autour(v.boite);
    // The gesture must stay in the visible part of the scroll box, as a user's would. This matters
    // for the zoomed row, where part of the image is out of view.
    QVERIFY(w_->cxScrollBox1->viewport()->rect().contains(
        QRect(w_->pbImg->mapTo(w_->cxScrollBox1->viewport(), bande.topLeft()),
              w_->pbImg->mapTo(w_->cxScrollBox1->viewport(), bande.bottomRight()))));

    dialogue_vu vu;
    // Two answers, used in order: the zone dialog, then the confirmation. The callback works on
    // local variables by reference, which is valid because the dialogs run during trace.
    auto r = repond({{QString(), QString(),
                      [&](QWidget* d) {
                          auto* z = qobject_cast<TOKparametragezones*>(d);
                          if (!z)
                              return;
                          // Copied before typing, so that the memo holds the text read by the
                          // engine and not the correction.
                          vu = {z->windowTitle(), z->cxMemo1->toPlainText(), z->cxlhmm->text(), z->cxrhmm->text(),
                                z->cxlbmm->text(), z->cxrbmm->text(), z->Label1->text()};
                          // A null text means that the memo is kept. An empty but not null one
                          // would be typed, and would clear it.
                          if (!saisie.isNull())
                              tape(z->cxMemo1, saisie);
                          clique_radio(z->cxRadioGroup1->items().at(rubrique));
                          clique_plus_tard(z->cxButton2);
                      }},
                     {QStringLiteral("Oui"), QStringLiteral("Confirmez la zone sélectionnée")}});
    trace(bande.topLeft(), bande.bottomRight());
    QVERIFY2(r->ok(), qPrintable(r->bilan()));
    QVERIFY(!w_->Dwn);
    // The recalculation of the batch is asked for once the card is saved.
    QVERIFY(w_->Timermajfo->isActive());
    // Stopped at once, so that a recalculation can't change the page between the checks below.
    w_->Timermajfo->stop();

    // The dialog: the supplier, the text read in the band, the corners.
    const int pl = int(bande.left() / w_->kky / w_->K), pt = int(bande.top() / w_->kky / w_->K);
    // The way back from the screen to the page, truncated to whole pixels. A band edge at 33 with
    // a K of 0.5 and a preview at a third is at 33 * 3 / 0.5 = 198 page pixels, or 16.76 mm,
    // counted as 17.
    const int pr = int(bande.right() / w_->kky / w_->K), pb = int(bande.bottom() / w_->kky / w_->K);
    const int gauche = mm_300(pl), haut = mm_300(pt), droite = mm_300(pr), bas = mm_300(pb);
    QCOMPARE(vu.titre, QStringLiteral("Paramétrage zones document ") + nom_fournisseur);
    // The value alone, without its label: the margins of the band were narrow enough to leave the
    // neighbouring text out.
    QCOMPARE(vu.memo.trimmed(), v.valeur);
    QCOMPARE(vu.lh, QStringLiteral("%1 X %2").arg(gauche).arg(haut));
    QCOMPARE(vu.rh, QStringLiteral("%1 X %2").arg(droite).arg(haut));
    QCOMPARE(vu.lb, QStringLiteral("%1 X %2").arg(gauche).arg(bas));
    QCOMPARE(vu.rb, QStringLiteral("%1 X %2").arg(droite).arg(bas));
    QCOMPARE(vu.label, QStringLiteral("%1x%2x%3x%4").arg(pl).arg(pt).arg(pr).arg(pb));

    // The card: the zone where the value was printed, in millimetres from
    // the page's top-left corner (right and bottom edges, not sizes).
    if (!colonnes.isEmpty()) {
        const int x = carte(colonnes[0]).toInt(), y = carte(colonnes[1]).toInt();
        const int w = carte(colonnes[2]).toInt(), yb = carte(colonnes[3]).toInt();
        // The card receives the very millimetres shown in the dialog.
        QCOMPARE(QList<int>({x, y, w, yb}), QList<int>({gauche, haut, droite, bas}));
        const QRect mm(QPoint(mm_300(v.boite.left()), mm_300(v.boite.top())),
                       QPoint(mm_300(v.boite.right()), mm_300(v.boite.bottom())));
        // Checked against the ink box measured at drawing time, independently of the band: the
        // zone must hold the whole value.
        QVERIFY2(x <= mm.left() && y <= mm.top() && w >= mm.right() && yb >= mm.bottom(),
                 qPrintable(QStringLiteral("zone %1 %2 %3 %4, texte %5 %6 %7 %8")
                                .arg(x).arg(y).arg(w).arg(yb)
                                .arg(mm.left()).arg(mm.top()).arg(mm.right()).arg(mm.bottom())));
        // It must not be much larger either. The margins are about 1 mm across and 2 mm up and
        // down; the rest of the allowance is for the rounding to screen pixels and to millimetres.
        QVERIFY(mm.left() - x <= 3 && mm.top() - y <= 4 && w - mm.right() <= 3 && yb - mm.bottom() <= 4);
    } else {
        QCOMPARE(carte(QStringLiteral("CLE_PUBLIC")).toString(), attendu.toString());
    }
    // No other column of the card moved.
    QVariantMap apres = carte_zones();
    // The expected columns are taken out of both snapshots, and what remains must be identical.
    // This catches a zone written under the wrong heading as well as the right one.
    QVariantMap reste = avant;
    for (const QString& c : colonnes.isEmpty() ? QStringList{QStringLiteral("CLE_PUBLIC")} : colonnes) {
        apres.remove(c);
        reste.remove(c);
    }
    QCOMPARE(apres, reste);

    // The page.
    if (champ != QLatin1String("CLE_PUBLIC")) {
        const QVariant lu = page(champ);
        // Amounts are compared as numbers. Other values are compared as text cut to ten
        // characters, which drops a time after a date such as 2024-03-15 and still holds the
        // document numbers used here.
        if (attendu.typeId() == QMetaType::Double)
            QCOMPARE(lu.toDouble(), attendu.toDouble());
        else
            QCOMPARE(lu.toString().left(10), attendu.toString());
    }
    // The cumulated amount goes into the page's HT and not into a total of its own, even though
    // its zone is kept in the ACC3 columns.
    if (rubrique == TOKparametragezones::rubrique_cumul_ht1)
        QVERIFY2(page(QStringLiteral("Total_accessoire3")).isNull(),
                 qPrintable(page(QStringLiteral("Total_accessoire3")).toString()));
    // Written outside the page list's rules: no manual save counted.
    QCOMPARE(page(QStringLiteral("traitee")).toInt(), 0);
    QVERIFY(!w_->en_traitement);
    // The page list must not be left in edit mode, where a later move could save the record again.
    QCOMPARE(w_->UniTablebatch_page->state(), DatasetState::Browse);
}

QTEST_MAIN(tst_image_zones)
#include "tst_image_zones.moc"
