// The PDF file functions on real files: invoices drawn with QPdfWriter, page
// images encoded as JPEG, PNG and TIFF at their scan resolution, a drop
// folder merged into batch files, and a document's page files merged into
// one. Every result is read back with poppler: page count, page size, the
// text of each page, and for image pages the rendered pixels.

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-qt6.h>

#include <sys/resource.h>
#include <csignal>

#include "UOKmessage.h"
#include "Updf.h"
#include "Uokoption.h"
#include "Utools.h"
#include "ecriture_sure.h"
#include "modal.h"

namespace {

// ---- fixtures ---------------------------------------------------------------------

// An A4 invoice of `pages` pages drawn in DejaVu Sans; page i carries the
// line "REF <ref> PAGE <i>" so that a merged file shows where each page came
// from.
bool ecrit_facture(const QString& chemin, int pages, const QString& ref)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setResolution(300);
    w.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&w))
        return false;
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            w.newPage();
        p.drawText(QPointF(100, 150), QStringLiteral("FACTURE N° F2024-0153"));
        p.drawText(QPointF(100, 300), QStringLiteral("SIRET 732 829 320 00074"));
        p.drawText(QPointF(100, 450), QStringLiteral("Total TTC 1 500,00"));
        p.drawText(QPointF(100, 600), QStringLiteral("REF %1 PAGE %2").arg(ref).arg(i));
    }
    return p.end();
}

// A small PDF written by hand whose pages inherit their size and their font
// from the page tree, as some scanner and office programs write them.
bool ecrit_pdf_herite(const QString& chemin, const QString& ref)
{
    QList<QByteArray> objets;
    objets << "<< /Type /Catalog /Pages 2 0 R >>"
           << "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842]"
              " /Resources << /Font << /F1 5 0 R >> >> >>"
           << "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"
           << "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>"
           << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 1; i <= 2; ++i) {
        const QByteArray texte = "BT /F1 14 Tf 72 760 Td (REF " + ref.toLatin1() + " PAGE "
            + QByteArray::number(i) + ") Tj ET";
        objets << "<< /Length " + QByteArray::number(texte.size()) + " >>\nstream\n" + texte
                + "\nendstream";
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> positions;
    for (int i = 0; i < objets.size(); ++i) {
        positions << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objets[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype pos : positions)
        pdf += QByteArray::number(pos).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(pdf) == pdf.size();
}

bool ecrit_octets(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

QByteArray lit_octets(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray empreinte(const QString& chemin)
{
    return QCryptographicHash::hash(lit_octets(chemin), QCryptographicHash::Sha256);
}

// A scanned A4 page at `dpi`: white, a black block in the top-left quarter
// and an invoice heading.
QImage page_scannee(int dpi)
{
    const int largeur = qRound(210.0 / 25.4 * dpi);
    const int hauteur = qRound(297.0 / 25.4 * dpi);
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRectF(largeur * 0.10, hauteur * 0.05, largeur * 0.20, hauteur * 0.10), Qt::black);
    p.setPen(Qt::black);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(QPointF(largeur * 0.40, hauteur * 0.10), QStringLiteral("FACTURE N° F2024-0153"));
    p.end();
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter w(&tampon, format);
    if (qstrcmp(format, "tiff") == 0)
        w.setCompression(1);  // LZW: a bilevel page stays small
    return w.write(image) ? octets : QByteArray();
}

// The JPEG without its stated resolution: JFIF density units 0 (aspect ratio only).
QByteArray sans_resolution_jpeg(QByteArray jpeg)
{
    const qsizetype i = jpeg.indexOf(QByteArray("JFIF\0", 5));
    if (i < 0)
        return {};
    jpeg[i + 7] = 0;
    jpeg[i + 8] = 0;
    jpeg[i + 9] = 1;
    jpeg[i + 10] = 0;
    jpeg[i + 11] = 1;
    return jpeg;
}

// The PNG without its pHYs chunk.
QByteArray sans_resolution_png(QByteArray png)
{
    const qsizetype i = png.indexOf("pHYs");
    if (i < 4)
        return {};
    png.remove(i - 4, 4 + 4 + 9 + 4);
    return png;
}

// ---- reading PDFs back with poppler ------------------------------------------------

std::unique_ptr<Poppler::Document> ouvre(const QString& chemin)
{
    auto doc = Poppler::Document::load(chemin);
    if (!doc || doc->isLocked())
        return nullptr;
    return doc;
}

// "ref:page" of every page, in order, read from the text of the pages.
QStringList references(const QString& chemin)
{
    QStringList l;
    auto doc = ouvre(chemin);
    if (!doc)
        return {QStringLiteral("<illisible>")};
    static const QRegularExpression motif(QStringLiteral("REF (\\S+) PAGE (\\d+)"));
    for (int i = 0; i < doc->numPages(); ++i) {
        const auto page = doc->page(i);
        const QString texte = page ? page->text(QRectF()) : QString();
        const auto m = motif.match(texte);
        l << (m.hasMatch() ? m.captured(1) + QLatin1Char(':') + m.captured(2) : QStringLiteral("?"));
    }
    return l;
}

QStringList refs(const QString& ref, int pages)
{
    QStringList l;
    for (int i = 1; i <= pages; ++i)
        l << ref + QLatin1Char(':') + QString::number(i);
    return l;
}

// Every entry of a folder, hidden ones included.
QStringList contenu(const QString& dossier)
{
    QStringList l = QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    l.sort();
    return l;
}

QStringList tries(QStringList l)
{
    l.sort();
    return l;
}

// The text of the shared message box or the question of the two-choice box.
QString texte_dialogue(QWidget* w)
{
    if (auto* m = qobject_cast<TOKmessage*>(w))
        return m->message();
    if (auto* o = qobject_cast<TOKoption*>(w))
        return o->libelle->text();
    return QStringLiteral("<%1>").arg(w ? w->metaObject()->className() : "rien");
}

// Files written by this process may not grow beyond `octets` while the
// object lives: a write beyond it fails as on a full disk.
class limite_ecriture
{
public:
    explicit limite_ecriture(rlim_t octets)
    {
        getrlimit(RLIMIT_FSIZE, &avant_);
        ancien_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = avant_;
        l.rlim_cur = octets;
        ok_ = setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~limite_ecriture()
    {
        setrlimit(RLIMIT_FSIZE, &avant_);
        std::signal(SIGXFSZ, ancien_signal_);
    }
    bool ok() const { return ok_; }

private:
    rlimit avant_{};
    void (*ancien_signal_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace

class tst_pdf : public QObject
{
    Q_OBJECT

    QTemporaryDir racine;
    int numero = 0;

    // A fresh, empty folder for one case.
    QString nouveau_dossier()
    {
        const QString d = racine.filePath(QStringLiteral("cas%1").arg(++numero));
        QDir().mkpath(d);
        return d;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("TALVANE"));
        QVERIFY(racine.isValid());
        reinit_globales();
        OKmessage = new TOKmessage();
        OKoption = new TOKoption();
        const auto formats = QImageWriter::supportedImageFormats();
        QVERIFY2(formats.contains("jpeg") && formats.contains("png") && formats.contains("tiff"),
                 "JPEG, PNG and TIFF image plugins are needed (qt6-image-formats-plugins)");
    }

    void cleanupTestCase()
    {
        delete OKmessage;
        OKmessage = nullptr;
        delete OKoption;
        OKoption = nullptr;
    }

    // ---- image_en_pdf ----------------------------------------------------------

    void image_en_pdf_taille_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<double>("largeur");  // expected page size, points
        QTest::addColumn<double>("hauteur");
        QTest::addColumn<bool>("jpeg_tel_quel");  // the JPEG data is embedded as it is

        const QImage a4_300 = page_scannee(300);
        const QImage a4_200 = page_scannee(200);
        const double a4_l = 210 / 25.4 * 72, a4_h = 297 / 25.4 * 72;  // 595.3 x 841.9

        QTest::newRow("JPEG couleur 300 dpi") << encode(a4_300, "jpeg") << a4_l << a4_h << true;
        QTest::newRow("JPEG gris 200 dpi")
            << encode(a4_200.convertToFormat(QImage::Format_Grayscale8), "jpeg") << a4_l << a4_h << true;
        QTest::newRow("PNG gris 300 dpi")
            << encode(a4_300.convertToFormat(QImage::Format_Grayscale8), "png") << a4_l << a4_h << false;
        QTest::newRow("PNG couleur 200 dpi") << encode(a4_200, "png") << a4_l << a4_h << false;
        QTest::newRow("TIFF bitonal 300 dpi")
            << encode(a4_300.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "tiff") << a4_l
            << a4_h << false;
        QTest::newRow("TIFF couleur 200 dpi") << encode(a4_200, "tiff") << a4_l << a4_h << false;

        // Without a stated resolution, or with one of 72 dpi or less, a pixel is a point.
        const QImage petite = page_scannee(300).scaled(400, 566);
        QTest::newRow("JPEG sans resolution")
            << sans_resolution_jpeg(encode(petite, "jpeg")) << 400.0 << 566.0 << true;
        QTest::newRow("PNG sans resolution") << sans_resolution_png(encode(petite, "png")) << 400.0 << 566.0
                                             << false;
        QImage basse = petite;
        basse.setDotsPerMeterX(qRound(50 / 0.0254));
        basse.setDotsPerMeterY(qRound(50 / 0.0254));
        QTest::newRow("JPEG 50 dpi") << encode(basse, "jpeg") << 400.0 << 566.0 << true;
    }

    void image_en_pdf_taille()
    {
        QFETCH(QByteArray, image);
        QFETCH(double, largeur);
        QFETCH(double, hauteur);
        QFETCH(bool, jpeg_tel_quel);
        QVERIFY(!image.isEmpty());

        const QString d = nouveau_dossier();
        const QString chemin = d + QStringLiteral("/AB00001200005.jpg");
        QVERIFY(ecrit_octets(chemin, "ancien aperçu"));  // a file left at the path goes

        const QString pdf = image_en_pdf(image, chemin);
        QCOMPARE(pdf, d + QStringLiteral("/AB00001200005.PDF"));
        QCOMPARE(contenu(d), QStringList{QStringLiteral("AB00001200005.PDF")});

        auto doc = ouvre(pdf);
        QVERIFY(doc);
        QCOMPARE(doc->numPages(), 1);
        const auto page = doc->page(0);
        const QSizeF taille = page->pageSizeF();
        QVERIFY2(qAbs(taille.width() - largeur) <= 1 && qAbs(taille.height() - hauteur) <= 1,
                 qPrintable(QStringLiteral("page %1 x %2 pt").arg(taille.width()).arg(taille.height())));

        // The image fills the page the right way up: the block of the top-left
        // quarter is black, the rest of that band and the bottom are white.
        const QImage rendu = page->renderToImage(36, 36);
        QVERIFY(!rendu.isNull());
        auto gris = [&](double x, double y) {
            return qGray(rendu.pixel(int(x * rendu.width()), int(y * rendu.height())));
        };
        QVERIFY2(gris(0.20, 0.10) < 60, "the black block is not where the scan has it");
        QVERIFY(gris(0.35, 0.03) > 200);
        QVERIFY(gris(0.20, 0.90) > 200);
        QVERIFY(gris(0.90, 0.10 + 0.05) > 200);

        if (jpeg_tel_quel)
            QVERIFY2(lit_octets(pdf).contains(image.mid(image.size() / 2, 256)),
                     "the JPEG preview was encoded again instead of being kept as it is");
    }

    void image_en_pdf_autre_extension_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::newRow("png") << QStringLiteral("page.png");
        QTest::newRow("jpeg") << QStringLiteral("page.jpeg");
        QTest::newRow("pdf") << QStringLiteral("page.pdf");
        QTest::newRow("sans extension") << QStringLiteral("page");
        QTest::newRow("jpg dans le dossier") << QStringLiteral("page.jpg.d/page");
    }

    void image_en_pdf_autre_extension()
    {
        QFETCH(QString, nom);
        const QString d = nouveau_dossier();
        const QString chemin = d + QLatin1Char('/') + nom;
        const QByteArray jpeg = encode(page_scannee(72).scaled(100, 141), "jpeg");
        QCOMPARE(image_en_pdf(jpeg, chemin), chemin);
        QCOMPARE(contenu(d), QStringList());
    }

    void image_en_pdf_extension_majuscule()
    {
        const QString d = nouveau_dossier();
        const QByteArray jpeg = encode(page_scannee(72).scaled(100, 141), "jpeg");
        QCOMPARE(image_en_pdf(jpeg, d + QStringLiteral("/P.JPG")), d + QStringLiteral("/P.PDF"));
        QCOMPARE(::nombre_pages_pdf(d + QStringLiteral("/P.PDF"), false), 1);
    }

    // A stream that is no image: the message, the given path back, and the
    // PDF already at the target left as it was.
    void image_en_pdf_echec()
    {
        const QString d = nouveau_dossier();
        const QString chemin = d + QStringLiteral("/000012.jpg");
        const QString cible = d + QStringLiteral("/000012.PDF");
        QVERIFY(ecrit_facture(cible, 1, QStringLiteral("ANCIEN")));
        const QByteArray avant = empreinte(cible);

        QString vu;
        auto reponse = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* w) { vu = texte_dialogue(w); });
        QCOMPARE(image_en_pdf("ceci n'est pas une image", chemin), chemin);
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QCOMPARE(vu, QStringLiteral("Conversion impossible mémoire insuffisante"));
        QCOMPARE(empreinte(cible), avant);
        QCOMPARE(contenu(d), QStringList{QStringLiteral("000012.PDF")});
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The disk fills up while the PDF is written: the old target stays whole.
    void image_en_pdf_disque_plein()
    {
        const QString d = nouveau_dossier();
        const QString chemin = d + QStringLiteral("/000013.jpg");
        const QString cible = d + QStringLiteral("/000013.PDF");
        QVERIFY(ecrit_facture(cible, 1, QStringLiteral("ANCIEN")));
        const QByteArray avant = empreinte(cible);
        // A scan with paper grain, which no compression makes small.
        QImage grain = page_scannee(300);
        QRandomGenerator aleatoire(12);
        for (int y = grain.height() / 2; y < grain.height(); ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(grain.scanLine(y));
            for (int x = 0; x < grain.width(); ++x) {
                const int g = 200 + int(aleatoire.bounded(56));
                ligne[x] = qRgb(g, g, g);
            }
        }
        const QByteArray png = encode(grain, "png");
        // The new page needs more room than the old one: measured elsewhere.
        const QString essai = image_en_pdf(png, nouveau_dossier() + QStringLiteral("/essai.jpg"));
        QVERIFY(QFileInfo(essai).size() > QFileInfo(cible).size() + 4096);

        QString vu;
        auto reponse = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* w) { vu = texte_dialogue(w); });
        {
            limite_ecriture limite(QFileInfo(cible).size() + 1024);
            QVERIFY(limite.ok());
            QCOMPARE(image_en_pdf(png, chemin), chemin);
        }
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        // One message: the file and the system's reason.
        QCOMPARE(vu, QStringLiteral("Ecriture du fichier impossible : ") + QDir::toNativeSeparators(cible)
                         + u'\r' + raison_systeme(EFBIG));
        QCOMPARE(empreinte(cible), avant);
        QCOMPARE(references(cible), refs(QStringLiteral("ANCIEN"), 1));
        QCOMPARE(contenu(d), QStringList{QStringLiteral("000013.PDF")});
    }

    // ---- nombre_pages_pdf and contient_pdf ------------------------------------------

    void nombre_pages_pdf_data()
    {
        QTest::addColumn<QString>("nom");    // file made in the case's folder ("" : none)
        QTest::addColumn<QString>("sorte");  // what it holds
        QTest::addColumn<bool>("sablier");
        QTest::addColumn<int>("pages");

        QTest::newRow("une page") << "a.pdf" << "facture1" << false << 1;
        QTest::newRow("trois pages, sablier") << "a.pdf" << "facture3" << true << 3;
        QTest::newRow("pages heritees") << "a.pdf" << "herite" << false << 2;
        QTest::newRow("fichier absent") << "absent.pdf" << "" << true << 0;
        QTest::newRow("chemin vide") << "" << "" << false << 0;
        QTest::newRow("dossier") << "sous.pdf" << "dossier" << false << 0;
        QTest::newRow("pas un PDF") << "a.pdf" << "texte" << true << 0;
        QTest::newRow("PDF tronque") << "a.pdf" << "tronque" << false << 0;
    }

    void nombre_pages_pdf()
    {
        QFETCH(QString, nom);
        QFETCH(QString, sorte);
        QFETCH(bool, sablier);
        QFETCH(int, pages);

        const QString d = nouveau_dossier();
        const QString chemin = nom.isEmpty() ? QString() : d + QLatin1Char('/') + nom;
        if (sorte == QLatin1String("facture1"))
            QVERIFY(ecrit_facture(chemin, 1, QStringLiteral("X")));
        else if (sorte == QLatin1String("facture3"))
            QVERIFY(ecrit_facture(chemin, 3, QStringLiteral("X")));
        else if (sorte == QLatin1String("herite"))
            QVERIFY(ecrit_pdf_herite(chemin, QStringLiteral("X")));
        else if (sorte == QLatin1String("dossier"))
            QVERIFY(QDir().mkpath(chemin));
        else if (sorte == QLatin1String("texte"))
            QVERIFY(ecrit_octets(chemin, "FACTURE N° F2024-0153\n"));
        else if (sorte == QLatin1String("tronque"))
            QVERIFY(ecrit_octets(chemin, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R"));

        QCOMPARE(::nombre_pages_pdf(chemin, sablier), pages);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void contient_pdf_data()
    {
        QTest::addColumn<QStringList>("fichiers");  // "name/" is a folder
        QTest::addColumn<bool>("attendu");

        QTest::newRow("vide") << QStringList() << false;
        QTest::newRow("majuscules") << QStringList{"SCAN.PDF"} << true;
        QTest::newRow("minuscules") << QStringList{"scan.pdf"} << true;
        QTest::newRow("mixte") << QStringList{"notes.txt", "scan.Pdf"} << true;
        QTest::newRow("autres fichiers") << QStringList{"notes.txt", "scan.pdf.txt", "scan.jpg"} << false;
        QTest::newRow("un dossier seulement") << QStringList{"archive.pdf/"} << false;
    }

    void contient_pdf()
    {
        QFETCH(QStringList, fichiers);
        QFETCH(bool, attendu);
        const QString d = nouveau_dossier();
        for (const QString& f : fichiers) {
            if (f.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(d + QLatin1Char('/') + f));
            else
                QVERIFY(ecrit_octets(d + QLatin1Char('/') + f, "x"));
        }
        QCOMPARE(::contient_pdf(d), attendu);
    }

    void contient_pdf_sans_dossier()
    {
        QVERIFY(!::contient_pdf(QString()));
        QVERIFY(!::contient_pdf(racine.filePath(QStringLiteral("nulle part"))));
    }

    // ---- fusion_batch_pdf ------------------------------------------------------------

    // 24 small invoices of 1, 2, 3, 1, 2, 3... pages, written in reverse order
    // and with extensions in every case, among files that are not PDFs. The
    // first merge takes them in name order up to f21 (42 pages: the last file
    // is added while 39 are listed); the second takes the 6 pages
    // left after the user confirms; the third finds nothing.
    void fusion_batch_dossier()
    {
        const QString d = nouveau_dossier();
        const QStringList extensions{QStringLiteral(".pdf"), QStringLiteral(".PDF"), QStringLiteral(".Pdf")};
        QMap<QString, QByteArray> originaux;
        QStringList noms;
        QStringList attendu;
        for (int i = 24; i >= 1; --i) {
            const QString ref = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            const QString nom = ref + extensions[i % 3];
            const int pages = (i - 1) % 3 + 1;
            QVERIFY(ecrit_facture(d + QLatin1Char('/') + nom, pages, ref));
            originaux[nom] = empreinte(d + QLatin1Char('/') + nom);
            noms.prepend(nom);
        }
        QVERIFY(ecrit_octets(d + QStringLiteral("/notes.txt"), "pas un document"));
        QVERIFY(QDir().mkpath(d + QStringLiteral("/archive.pdf")));
        for (int i = 1; i <= 21; ++i)
            attendu << refs(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), (i - 1) % 3 + 1);

        const QDateTime debut = QDateTime::currentDateTime().addSecs(-1);
        int ajoutees = -1, trouvees = -1;
        const QString batch1 = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        QCOMPARE(ajoutees, 42);
        QCOMPARE(trouvees, 48);
        QVERIFY(!QGuiApplication::overrideCursor());

        // The batch file: BATCH + date and time of the merge, in "batchout".
        const QFileInfo info1(batch1);
        QCOMPARE(info1.absolutePath(), d + QStringLiteral("/batchout"));
        const auto nom1 = QRegularExpression(QStringLiteral("^BATCH(\\d{14})\\.PDF$")).match(info1.fileName());
        QVERIFY2(nom1.hasMatch(), qPrintable(info1.fileName()));
        const QDateTime quand = QDateTime::fromString(nom1.captured(1), QStringLiteral("ddMMyyyyHHmmss"));
        QVERIFY(quand >= debut.addMSecs(-debut.time().msec()) && quand <= QDateTime::currentDateTime());
        QCOMPARE(::nombre_pages_pdf(batch1, false), 42);
        QCOMPARE(references(batch1), attendu);

        // The merged originals, unchanged, in the batch's backup folder; the others in place.
        const QString sauvegarde1 = d + QStringLiteral("/backup batchs/") + info1.completeBaseName();
        QCOMPARE(contenu(sauvegarde1), tries(noms.mid(0, 21)));
        for (const QString& nom : noms.mid(0, 21))
            QCOMPARE(empreinte(sauvegarde1 + QLatin1Char('/') + nom), originaux[nom]);
        QCOMPARE(contenu(d), tries(noms.mid(21) << "archive.pdf" << "backup batchs" << "batchout" << "notes.txt"));

        // What is left: 6 pages, so the user is asked, and says yes.
        QString question;
        auto oui = answer_modal(QStringLiteral("Oui"), 0, [&](QWidget* w) { question = texte_dialogue(w); });
        const QString batch2 = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        QVERIFY2(oui->pressed, qPrintable(oui->error));
        QCOMPARE(question, texte_affiche(QStringLiteral("Batch de 6 page(s)+\rVoulez vous quand même traiter "
                                                        "tout de suite ce batch")));
        QCOMPARE(ajoutees, 6);
        QCOMPARE(trouvees, 6);
        QVERIFY(!batch2.isEmpty());
        QVERIFY2(batch2 != batch1, "a second batch of the same second took the first one's name");
        QCOMPARE(references(batch2), refs("f22", 1) + refs("f23", 2) + refs("f24", 3));
        QCOMPARE(references(batch1), attendu);  // the first batch is still whole
        QCOMPARE(contenu(d + QStringLiteral("/backup batchs/") + QFileInfo(batch2).completeBaseName()),
                 tries(noms.mid(21)));

        // Nothing left: no batch, no question.
        auto rien = answer_modal(QStringLiteral("Non"), 0, {}, 500);
        QCOMPARE(fusion_batch_pdf(d, QString(), ajoutees, trouvees), QString());
        QCOMPARE(ajoutees, 0);
        QCOMPARE(trouvees, 0);
        QTest::qWait(600);
        QVERIFY(!rien->pressed);
        QCOMPARE(contenu(d + QStringLiteral("/batchout")).size(), 2);
    }

    // Invoices of QPdfWriter, a page made by image_en_pdf and a hand-written
    // file whose pages inherit their font and size: every page keeps its text
    // and its A4 size in the batch.
    void fusion_batch_pdf_varies()
    {
        const QString d = nouveau_dossier();
        QVERIFY(ecrit_facture(d + QStringLiteral("/a.pdf"), 8, QStringLiteral("A")));
        QVERIFY(ecrit_pdf_herite(d + QStringLiteral("/b.pdf"), QStringLiteral("B")));
        const QString image = image_en_pdf(encode(page_scannee(200), "jpeg"), d + QStringLiteral("/c.jpg"));
        QCOMPARE(image, d + QStringLiteral("/c.PDF"));

        int ajoutees = 0, trouvees = 0;
        const QString batch = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        QCOMPARE(ajoutees, 11);
        QCOMPARE(trouvees, 11);
        QCOMPARE(references(batch), refs("A", 8) + refs("B", 2) << QStringLiteral("?"));
        auto doc = ouvre(batch);
        QVERIFY(doc);
        for (int i = 0; i < doc->numPages(); ++i) {
            const QSizeF t = doc->page(i)->pageSizeF();
            QVERIFY2(qAbs(t.width() - 595) <= 1 && qAbs(t.height() - 842) <= 1,
                     qPrintable(QStringLiteral("page %1: %2 x %3").arg(i + 1).arg(t.width()).arg(t.height())));
        }
        // The image page still renders its black block.
        const QImage rendu = doc->page(10)->renderToImage(36, 36);
        QVERIFY(qGray(rendu.pixel(int(0.2 * rendu.width()), int(0.1 * rendu.height()))) < 60);
    }

    // Files of 30, 20 and 10 pages: the third is not added, since 50 pages are
    // already listed, but its pages are found.
    void fusion_batch_pdf_limite_40()
    {
        const QString d = nouveau_dossier();
        QVERIFY(ecrit_facture(d + QStringLiteral("/a.pdf"), 30, QStringLiteral("A")));
        QVERIFY(ecrit_facture(d + QStringLiteral("/b.pdf"), 20, QStringLiteral("B")));
        QVERIFY(ecrit_facture(d + QStringLiteral("/c.pdf"), 10, QStringLiteral("C")));

        int ajoutees = 0, trouvees = 0;
        const QString batch = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        QCOMPARE(ajoutees, 50);
        QCOMPARE(trouvees, 60);
        QCOMPARE(references(batch), refs("A", 30) + refs("B", 20));
        QVERIFY(QFileInfo::exists(d + QStringLiteral("/c.pdf")));
        QVERIFY(!QFileInfo::exists(d + QStringLiteral("/a.pdf")));
    }

    // One file of 250 pages is listed (nothing was before it), then refused.
    void fusion_batch_pdf_plus_de_200_pages()
    {
        const QString d = nouveau_dossier();
        QVERIFY(ecrit_facture(d + QStringLiteral("/gros.pdf"), 250, QStringLiteral("G")));
        const QByteArray avant = empreinte(d + QStringLiteral("/gros.pdf"));

        QString vu;
        auto ok = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* w) { vu = texte_dialogue(w); });
        int ajoutees = 0, trouvees = 0;
        QCOMPARE(fusion_batch_pdf(d, QString(), ajoutees, trouvees), QString());
        QVERIFY2(ok->pressed, qPrintable(ok->error));
        QCOMPARE(vu, QStringLiteral("Fusion de 200 pages de documents maximum autorisée\r250 page(s)"));
        QCOMPARE(ajoutees, 250);
        QCOMPARE(trouvees, 250);
        QCOMPARE(empreinte(d + QStringLiteral("/gros.pdf")), avant);
        QCOMPARE(contenu(d + QStringLiteral("/batchout")), QStringList());
        QVERIFY(!QFileInfo::exists(d + QStringLiteral("/backup batchs")));
    }

    // 2 to 9 pages ask first; 1 page and 10 pages merge without a question.
    void fusion_batch_pdf_confirmation_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("reponse");  // "" : no question expected
        QTest::addColumn<bool>("fusionne");

        QTest::newRow("1 page") << 1 << "" << true;
        QTest::newRow("2 pages, oui") << 2 << "Oui" << true;
        QTest::newRow("3 pages, non") << 3 << "Non" << false;
        QTest::newRow("9 pages, non") << 9 << "Non" << false;
        QTest::newRow("10 pages") << 10 << "" << true;
    }

    void fusion_batch_pdf_confirmation()
    {
        QFETCH(int, pages);
        QFETCH(QString, reponse);
        QFETCH(bool, fusionne);

        const QString d = nouveau_dossier();
        QVERIFY(ecrit_facture(d + QStringLiteral("/scan.pdf"), pages, QStringLiteral("S")));

        QString question;
        auto r = answer_modal(reponse.isEmpty() ? QStringLiteral("Non") : reponse, 0,
                              [&](QWidget* w) { question = texte_dialogue(w); }, reponse.isEmpty() ? 800 : 5000);
        int ajoutees = 0, trouvees = 0;
        const QString batch = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        if (reponse.isEmpty()) {
            QTest::qWait(900);
            QVERIFY2(!r->pressed, qPrintable(QStringLiteral("unexpected question: ") + question));
        } else {
            QVERIFY2(r->pressed, qPrintable(r->error));
            QCOMPARE(question, texte_affiche(QStringLiteral("Batch de %1 page(s)+\rVoulez vous quand même "
                                                            "traiter tout de suite ce batch").arg(pages)));
        }
        QCOMPARE(ajoutees, pages);
        QCOMPARE(trouvees, pages);
        QCOMPARE(!batch.isEmpty(), fusionne);
        QCOMPARE(QFileInfo::exists(d + QStringLiteral("/scan.pdf")), !fusionne);
        if (fusionne)
            QCOMPARE(references(batch), refs("S", pages));
        else
            QCOMPARE(contenu(d + QStringLiteral("/batchout")), QStringList());
    }

    // An unattended run cannot answer: the small batch is not made.
    void fusion_batch_pdf_confirmation_sans_utilisateur()
    {
        const QString d = nouveau_dossier();
        QVERIFY(ecrit_facture(d + QStringLiteral("/scan.pdf"), 3, QStringLiteral("S")));
        mode_tache_de_fond = true;
        int ajoutees = 0, trouvees = 0;
        const QString batch = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        mode_tache_de_fond = false;
        QCOMPARE(batch, QString());
        QVERIFY(QFileInfo::exists(d + QStringLiteral("/scan.pdf")));
    }

    // Names the merge refuses: more than one point, or a character Windows-1252
    // cannot write. They are never merged; more than 99 faults (a name with
    // points counts twice) refuse the whole merge.
    void fusion_batch_pdf_noms_refuses_data()
    {
        QTest::addColumn<QStringList>("mauvais");
        QTest::addColumn<bool>("message");

        QTest::newRow("points") << QStringList{"facture.2019.01.pdf"} << false;
        QTest::newRow("hors Windows-1252") << QStringList{QStringLiteral("facture Łódź.pdf")} << false;
        QStringList quarante_neuf, cinquante;
        for (int i = 0; i < 50; ++i)
            cinquante << QStringLiteral("scan.%1.pdf").arg(i);
        quarante_neuf = cinquante.mid(0, 49);
        QTest::newRow("98 fautes") << quarante_neuf << false;
        QTest::newRow("100 fautes") << cinquante << true;
    }

    void fusion_batch_pdf_noms_refuses()
    {
        QFETCH(QStringList, mauvais);
        QFETCH(bool, message);

        const QString d = nouveau_dossier();
        for (const QString& nom : mauvais)
            QVERIFY(ecrit_facture(d + QLatin1Char('/') + nom, 1, QStringLiteral("MAUVAIS")));
        // Accents that Windows-1252 writes are welcome.
        QVERIFY(ecrit_facture(d + QStringLiteral("/facturé €.pdf"), 12, QStringLiteral("BON")));

        QString vu;
        auto ok = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* w) { vu = texte_dialogue(w); },
                               message ? 5000 : 800);
        int ajoutees = 0, trouvees = 0;
        const QString batch = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        QCOMPARE(ajoutees, 12);
        QCOMPARE(trouvees, 12);
        if (message) {
            QVERIFY2(ok->pressed, qPrintable(ok->error));
            QCOMPARE(vu, QStringLiteral("100 nom(s) de document(s) incorrect(s)\r"
                                        "Renommez les fichiers avec libelles sans caractères spéciaux"));
            QCOMPARE(batch, QString());
            QVERIFY(QFileInfo::exists(d + QStringLiteral("/facturé €.pdf")));
        } else {
            QTest::qWait(900);
            QVERIFY2(!ok->pressed, qPrintable(QStringLiteral("unexpected message: ") + vu));
            QCOMPARE(references(batch), refs("BON", 12));
        }
        for (const QString& nom : mauvais)
            QVERIFY2(QFileInfo::exists(d + QLatin1Char('/') + nom), qPrintable(nom));
    }

    // A damaged file among good ones: the merge is reported as failed and
    // every file stays where it was, unchanged. Alone, it holds no page to
    // merge and stays too.
    void fusion_batch_pdf_fichier_abime()
    {
        const QString d = nouveau_dossier();
        QVERIFY(ecrit_facture(d + QStringLiteral("/a.pdf"), 12, QStringLiteral("A")));
        QVERIFY(ecrit_octets(d + QStringLiteral("/b.pdf"), "%PDF-1.4\n%garbage from a scanner that stopped"));
        QVERIFY(ecrit_facture(d + QStringLiteral("/c.pdf"), 1, QStringLiteral("C")));
        QMap<QString, QByteArray> avant;
        for (const QString& n : QStringList{"a.pdf", "b.pdf", "c.pdf"})
            avant[n] = empreinte(d + QLatin1Char('/') + n);

        QString vu;
        auto ok = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* w) { vu = texte_dialogue(w); });
        int ajoutees = 0, trouvees = 0;
        QCOMPARE(fusion_batch_pdf(d, QString(), ajoutees, trouvees), QString());
        QVERIFY2(ok->pressed, qPrintable(ok->error));
        QCOMPARE(vu, QStringLiteral("Erreur pendant la création du batch de fusion des documents\r\r"
                                    "Evitez les noms de documents trop longs et avec des caracteres spéciaux."));
        QCOMPARE(ajoutees, 13);
        QCOMPARE(trouvees, 13);
        for (auto it = avant.cbegin(); it != avant.cend(); ++it)
            QCOMPARE(empreinte(d + QLatin1Char('/') + it.key()), it.value());
        QCOMPARE(contenu(d + QStringLiteral("/batchout")), QStringList());
        QCOMPARE(contenu(d + QStringLiteral("/backup batchs")), QStringList());

        // The damaged file alone.
        QVERIFY(QFile::remove(d + QStringLiteral("/a.pdf")));
        QVERIFY(QFile::remove(d + QStringLiteral("/c.pdf")));
        auto rien = answer_modal(QStringLiteral("OK"), 0, {}, 800);
        QCOMPARE(fusion_batch_pdf(d, QString(), ajoutees, trouvees), QString());
        QTest::qWait(900);
        QVERIFY(!rien->pressed);
        QCOMPARE(ajoutees, 0);
        QCOMPARE(empreinte(d + QStringLiteral("/b.pdf")), avant[QStringLiteral("b.pdf")]);
    }

    // The disk fills up while the batch is written: no batch file, no hidden
    // leftover, and the originals stay in the drop folder.
    void fusion_batch_pdf_disque_plein()
    {
        const QString d = nouveau_dossier();
        qint64 plus_gros = 0;
        for (const QString& n : QStringList{"a", "b", "c"}) {
            const QString f = d + QLatin1Char('/') + n + QStringLiteral(".pdf");
            QVERIFY(ecrit_facture(f, 4, n.toUpper()));
            plus_gros = qMax(plus_gros, QFileInfo(f).size());
        }
        QVERIFY(QDir().mkpath(d + QStringLiteral("/batchout")));

        QString vu;
        auto ok = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* w) { vu = texte_dialogue(w); });
        int ajoutees = 0, trouvees = 0;
        QString batch;
        {
            limite_ecriture limite(plus_gros + 512);
            QVERIFY(limite.ok());
            batch = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        }
        QCOMPARE(batch, QString());
        QVERIFY2(ok->pressed, qPrintable(ok->error));
        QVERIFY(vu.startsWith(QStringLiteral("Erreur pendant la création du batch")));
        QCOMPARE(contenu(d + QStringLiteral("/batchout")), QStringList());
        for (const QString& n : QStringList{"a", "b", "c"})
            QCOMPARE(references(d + QLatin1Char('/') + n + QStringLiteral(".pdf")), refs(n.toUpper(), 4));
    }

    // A merged original that cannot go to the backup folder undoes the
    // merge: the originals moved before it come back, the batch file goes,
    // and the next merge takes every one of them once. The move is refused
    // by the system itself (the file's path in the backup subfolder would be
    // longer than a path may be), which holds for every user, root included.
    void fusion_batch_pdf_sauvegarde_impossible()
    {
        // A drop folder of 4000 characters: the backup subfolder lies 34
        // characters deeper, so an 80-character name fits in the drop folder
        // (4081) and in "batchout", but not in the backup (4115 > 4095).
        QString d = nouveau_dossier();
        if (d.size() > 3500)
            QSKIP("the temporary folder's path is too long for this case");
        const qsizetype reste = 4000 - d.size();
        const qsizetype niveaux = (reste + 200) / 201;  // components of at most 200 characters
        for (qsizetype i = 0; i < niveaux; ++i)
            d += QLatin1Char('/')
                 + QString(i + 1 < niveaux ? 200 : reste - niveaux - 200 * (niveaux - 1), QLatin1Char('p'));
        QCOMPARE(d.size(), 4000);
        QVERIFY(QDir().mkpath(d));
        const QString court = QStringLiteral("a.pdf");
        const QString long_ = QLatin1Char('b') + QString(75, QLatin1Char('x')) + QStringLiteral(".pdf");
        QVERIFY(ecrit_facture(d + QLatin1Char('/') + court, 5, QStringLiteral("A")));
        QVERIFY(ecrit_facture(d + QLatin1Char('/') + long_, 5, QStringLiteral("B")));
        const QByteArray avant_a = empreinte(d + QLatin1Char('/') + court);
        const QByteArray avant_b = empreinte(d + QLatin1Char('/') + long_);
        liste_erreurs.clear();

        QString vu;
        auto ok = answer_modal(QStringLiteral("OK"), 0, [&](QWidget* w) { vu = texte_dialogue(w); });
        int ajoutees = 0, trouvees = 0;
        QCOMPARE(fusion_batch_pdf(d, QString(), ajoutees, trouvees), QString());
        QVERIFY2(ok->pressed, qPrintable(ok->error));
        QCOMPARE(vu, QStringLiteral("Erreur pendant la création du batch de fusion des documents\r\r"
                                    "Evitez les noms de documents trop longs et avec des caracteres spéciaux."));
        QVERIFY(!QGuiApplication::overrideCursor());
        // Both originals in the drop folder, unchanged; no batch, no backup.
        QCOMPARE(empreinte(d + QLatin1Char('/') + court), avant_a);
        QCOMPARE(empreinte(d + QLatin1Char('/') + long_), avant_b);
        QCOMPARE(contenu(d + QStringLiteral("/batchout")), QStringList());
        QCOMPARE(contenu(d + QStringLiteral("/backup batchs")), QStringList());
        QCOMPARE(liste_erreurs,
                 QStringLiteral("Fusion batch annulée, document impossible à déplacer : ") + long_ + QStringLiteral("\r\n"));
        liste_erreurs.clear();

        // Renamed shorter, it merges with the other one, each once.
        QVERIFY(QFile::rename(d + QLatin1Char('/') + long_, d + QStringLiteral("/b.pdf")));
        const QString batch = fusion_batch_pdf(d, QString(), ajoutees, trouvees);
        QVERIFY(!batch.isEmpty());
        QCOMPARE(references(batch), refs("A", 5) + refs("B", 5));
        QCOMPARE(contenu(d + QStringLiteral("/batchout")), QStringList{QFileInfo(batch).fileName()});
        QCOMPARE(contenu(d + QStringLiteral("/backup batchs/") + QFileInfo(batch).completeBaseName()),
                 (QStringList{court, QStringLiteral("b.pdf")}));
        QCOMPARE(QDir(d).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
    }

    // An output folder given by the caller is used as it is: never created.
    void fusion_batch_pdf_dossier_de_sortie()
    {
        const QString d = nouveau_dossier();
        QVERIFY(ecrit_facture(d + QStringLiteral("/a.pdf"), 12, QStringLiteral("A")));

        const QString absent = racine.filePath(QStringLiteral("sortie absente"));
        auto ok = answer_modal(QStringLiteral("OK"));
        int ajoutees = 0, trouvees = 0;
        QCOMPARE(fusion_batch_pdf(d, absent, ajoutees, trouvees), QString());
        QVERIFY2(ok->pressed, qPrintable(ok->error));
        QVERIFY(!QFileInfo::exists(absent));
        QVERIFY(QFileInfo::exists(d + QStringLiteral("/a.pdf")));

        const QString sortie = nouveau_dossier();
        const QString batch = fusion_batch_pdf(d, sortie, ajoutees, trouvees);
        QCOMPARE(QFileInfo(batch).absolutePath(), sortie);
        QCOMPARE(references(batch), refs("A", 12));
        QVERIFY(!QFileInfo::exists(d + QStringLiteral("/batchout")));
    }

    void fusion_batch_pdf_sans_dossier()
    {
        int ajoutees = 5, trouvees = 5;
        QCOMPARE(fusion_batch_pdf(QString(), QString(), ajoutees, trouvees), QString());
        QCOMPARE(ajoutees, 0);
        QCOMPARE(trouvees, 0);
    }

    // ---- fusion_pages_pdf ------------------------------------------------------------

    void fusion_pages_pdf_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("prefixe");
        QTest::addColumn<QString>("nom_prefixe");  // the prefix the files are named with
        QTest::addColumn<QList<int>>("presentes");  // page files of document 12
        QTest::addColumn<QList<int>>("attendu");    // pages held by the target afterwards

        QTest::newRow("2 pages avant") << 2 << 5 << "AB" << "AB" << QList<int>{2, 3, 4, 5, 6} << QList<int>{3, 4, 5};
        QTest::newRow("2 pages apres") << -2 << 5 << "AB" << "AB" << QList<int>{4, 5, 6, 7, 8} << QList<int>{5, 6, 7};
        QTest::newRow("1 page avant") << 1 << 5 << "" << "" << QList<int>{4, 5} << QList<int>{4, 5};
        QTest::newRow("page manquante") << 2 << 5 << "AB" << "AB" << QList<int>{3, 5} << QList<int>{3, 5};
        QTest::newRow("seule la page") << 2 << 5 << "AB" << "AB" << QList<int>{5} << QList<int>{5};
        QTest::newRow("n nul") << 0 << 5 << "AB" << "AB" << QList<int>{4, 5} << QList<int>{5};
        QTest::newRow("prefixe trop long") << 2 << 5 << "ABC" << "" << QList<int>{3, 4, 5} << QList<int>{3, 4, 5};
        QTest::newRow("prefixe avec blancs") << 2 << 5 << " Z " << "Z" << QList<int>{3, 4, 5} << QList<int>{3, 4, 5};
        QTest::newRow("debut de document") << 3 << 2 << "AB" << "AB" << QList<int>{1, 2} << QList<int>{1, 2};
    }

    void fusion_pages_pdf()
    {
        QFETCH(int, n);
        QFETCH(int, page);
        QFETCH(QString, prefixe);
        QFETCH(QString, nom_prefixe);
        QFETCH(QList<int>, presentes);
        QFETCH(QList<int>, attendu);

        const QString d = nouveau_dossier() + QLatin1Char('/');
        auto nom = [&](int doc, int p) {
            return d + nom_prefixe + QStringLiteral("%1%2.PDF").arg(doc, 6, 10, QLatin1Char('0')).arg(p, 5, 10, QLatin1Char('0'));
        };
        QMap<QString, QByteArray> avant;
        for (int p : presentes) {
            QVERIFY(ecrit_facture(nom(12, p), 1, QStringLiteral("P%1").arg(p)));
            avant[nom(12, p)] = empreinte(nom(12, p));
        }
        // Another document's pages of the same numbers are not touched.
        for (int p : {3, 4, 5}) {
            QVERIFY(ecrit_facture(nom(7, p), 1, QStringLiteral("AUTRE%1").arg(p)));
            avant[nom(7, p)] = empreinte(nom(7, p));
        }
        const QStringList entrees = contenu(d);

        QCOMPARE(fichier_page_pdf(d, prefixe, 12, page), nom(12, page));
        QCOMPARE(::fusion_pages_pdf(n, 12, page, d, prefixe), QString());

        QStringList pages_cible;
        for (int p : attendu)
            pages_cible << QStringLiteral("P%1:1").arg(p);
        QCOMPARE(references(nom(12, page)), pages_cible);
        for (auto it = avant.cbegin(); it != avant.cend(); ++it)
            if (it.key() != nom(12, page))
                QCOMPARE(empreinte(it.key()), it.value());
        QCOMPARE(contenu(d), entrees);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void fusion_pages_pdf_sans_dossier()
    {
        const QString ici = QDir::currentPath();
        const QString d = nouveau_dossier();
        QDir::setCurrent(d);
        QVERIFY(ecrit_facture(fichier_page_pdf(QString(), QString(), 12, 4), 1, QStringLiteral("P4")));
        QVERIFY(ecrit_facture(fichier_page_pdf(QString(), QString(), 12, 5), 1, QStringLiteral("P5")));
        QCOMPARE(::fusion_pages_pdf(1, 12, 5, QString(), QString()), QString());
        QCOMPARE(::nombre_pages_pdf(fichier_page_pdf(QString(), QString(), 12, 5), false), 1);
        QDir::setCurrent(ici);
    }

    // A page file that cannot be read, or a disk that fills up while the merged
    // file is written: the page's own file keeps its content.
    void fusion_pages_pdf_echec_data()
    {
        QTest::addColumn<bool>("disque_plein");
        QTest::newRow("page abimee") << false;
        QTest::newRow("disque plein") << true;
    }

    void fusion_pages_pdf_echec()
    {
        QFETCH(bool, disque_plein);
        const QString d = nouveau_dossier() + QLatin1Char('/');
        qint64 plus_gros = 0;
        for (int p : {3, 4, 5}) {
            const QString f = fichier_page_pdf(d, QStringLiteral("AB"), 12, p);
            QVERIFY(ecrit_facture(f, 1, QStringLiteral("P%1").arg(p)));
            plus_gros = qMax(plus_gros, QFileInfo(f).size());
        }
        if (!disque_plein)
            QVERIFY(ecrit_octets(fichier_page_pdf(d, QStringLiteral("AB"), 12, 4), "%PDF-1.4\nabime"));
        const QString cible = fichier_page_pdf(d, QStringLiteral("AB"), 12, 5);
        const QByteArray avant = empreinte(cible);
        const QStringList entrees = contenu(d);

        if (disque_plein) {
            limite_ecriture limite(plus_gros + 512);
            QVERIFY(limite.ok());
            ::fusion_pages_pdf(2, 12, 5, d, QStringLiteral("AB"));
        } else {
            ::fusion_pages_pdf(2, 12, 5, d, QStringLiteral("AB"));
        }
        QCOMPARE(empreinte(cible), avant);
        QCOMPARE(references(cible), QStringList{QStringLiteral("P5:1")});
        QCOMPARE(contenu(d), entrees);
    }
};

QTEST_MAIN(tst_pdf)
#include "tst_pdf.moc"
