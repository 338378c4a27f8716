#include "Updf.h"

#include "UOKmessage.h"
#include "Uokoption.h"
#include "Utools.h"
#include "cp1252.h"
#include "ecriture_sure.h"
#include "fichiers_programme.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QThread>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// ---- busy cursor --------------------------------------------------------------

// The busy cursor for the lifetime of the object; it can be lifted while a
// dialog waits for the user. Nothing happens without a GUI application.
class sablier
{
public:
    explicit sablier(bool actif = true)
        : gui_(actif && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        pose();
    }
    ~sablier() { leve(); }
    sablier(const sablier&) = delete;
    sablier& operator=(const sablier&) = delete;

    void pose()
    {
        if (gui_ && !pose_) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            pose_ = true;
        }
    }
    void leve()
    {
        if (pose_) {
            QGuiApplication::restoreOverrideCursor();
            pose_ = false;
        }
    }

private:
    bool gui_;
    bool pose_ = false;
};

// ---- reading and writing with qpdf ----------------------------------------------

QByteArray nom_systeme(const QString& chemin)
{
    return QFile::encodeName(QDir::toNativeSeparators(chemin));
}

// Opens a PDF without password; nullptr when qpdf cannot read it.
std::unique_ptr<QPDF> ouvre_pdf(const QString& chemin)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(nom_systeme(chemin).constData(), "");
    } catch (const std::exception&) {
        return nullptr;
    }
    return pdf;
}

// Page count of a PDF, -1 when it cannot be read.
int compte_pages(const QString& chemin)
{
    const std::unique_ptr<QPDF> pdf = ouvre_pdf(chemin);
    if (!pdf)
        return -1;
    try {
        return static_cast<int>(QPDFPageDocumentHelper(*pdf).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

// Page count of a PDF held in memory, -1 when it cannot be read.
int compte_pages_memoire(const std::string& octets)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("verification", octets.data(), octets.size());
        return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

// Writes `pdf` to `cible` only when it holds `pages_attendues` pages: the
// document is made in memory, read back, then written through the one
// atomic writing of the program, so that a full disk or a refused folder
// leaves `cible` as it was and gives the system's reason in `raison`.
bool ecrit_pdf(QPDF& pdf, const QString& cible, int pages_attendues, QString* raison)
{
    // Whoever chose the name, no PDF goes over a dossier or a database.
    if (const QString refus = refus_fichier_programme(cible, true); !refus.isEmpty()) {
        if (raison)
            *raison = refus;
        return false;
    }
    std::string octets;
    try {
        QPDFWriter ecriture(pdf);
        ecriture.setOutputMemory();
        ecriture.write();
        const std::shared_ptr<Buffer> tampon = ecriture.getBufferSharedPointer();
        octets.assign(reinterpret_cast<const char*>(tampon->getBuffer()), tampon->getSize());
    } catch (const std::exception& e) {
        if (raison)
            *raison = QString::fromLocal8Bit(e.what());
        return false;
    }
    if (compte_pages_memoire(octets) != pages_attendues) {
        if (raison)
            *raison = QStringLiteral("document PDF incomplet");
        return false;
    }
    const issue_ecriture r = ecrit_fichier_sur(cible, QByteArray::fromStdString(octets));
    if (!r.ecrit && raison)
        *raison = r.erreur;
    return r.ecrit;
}

// Merges the pages of `sources`, in order, into `cible`. Every source must be
// readable and hold at least one page, else nothing is written.
bool fusionne(const QStringList& sources, const QString& cible, QString* raison = nullptr)
{
    // The source documents must stay open until the merged file is written:
    // the copied pages still read their contents from them.
    std::vector<std::unique_ptr<QPDF>> ouverts;
    QPDF sortie;
    try {
        sortie.emptyPDF();
        QPDFPageDocumentHelper pages_sortie(sortie);
        int total = 0;
        for (const QString& source : sources) {
            std::unique_ptr<QPDF> pdf = ouvre_pdf(source);
            if (!pdf)
                return false;
            QPDFPageDocumentHelper pages_source(*pdf);
            pages_source.pushInheritedAttributesToPage();
            const std::vector<QPDFPageObjectHelper> pages = pages_source.getAllPages();
            if (pages.empty())
                return false;
            for (const QPDFPageObjectHelper& page : pages)
                pages_sortie.addPage(page, false);
            total += static_cast<int>(pages.size());
            ouverts.push_back(std::move(pdf));
        }
        return ecrit_pdf(sortie, cible, total, raison);
    } catch (const std::exception&) {
        return false;
    }
}

// ---- image resolution -------------------------------------------------------------

quint32 lit16(const uchar* p, bool gros_boutiste)
{
    return gros_boutiste ? quint32(p[0]) << 8 | p[1] : quint32(p[1]) << 8 | p[0];
}

quint32 lit32(const uchar* p, bool gros_boutiste)
{
    return gros_boutiste ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                         : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

struct resolution
{
    double x = 0;  // dots per inch, 0 when not stated
    double y = 0;
};

// XResolution, YResolution and ResolutionUnit of the first directory of a
// TIFF structure (a TIFF file or the Exif block of a JPEG).
resolution resolution_tiff(const uchar* d, qsizetype n)
{
    resolution r;
    if (n < 8)
        return r;
    bool gb;
    if (d[0] == 'I' && d[1] == 'I')
        gb = false;
    else if (d[0] == 'M' && d[1] == 'M')
        gb = true;
    else
        return r;
    if (lit16(d + 2, gb) != 42)
        return r;
    const quint64 ifd = lit32(d + 4, gb);
    if (ifd + 2 > quint64(n))
        return r;
    const quint32 nombre = lit16(d + ifd, gb);
    double rx = 0, ry = 0;
    quint32 unite = 2;  // inch, when the tag is absent
    for (quint32 i = 0; i < nombre; ++i) {
        const quint64 e = ifd + 2 + quint64(i) * 12;
        if (e + 12 > quint64(n))
            break;
        const quint32 tag = lit16(d + e, gb);
        const quint32 type = lit16(d + e + 2, gb);
        auto valeur = [&]() -> double {
            if (type == 3)
                return lit16(d + e + 8, gb);
            if (type == 4)
                return lit32(d + e + 8, gb);
            if (type == 5) {
                const quint64 o = lit32(d + e + 8, gb);
                if (o + 8 > quint64(n))
                    return 0;
                const quint32 den = lit32(d + o + 4, gb);
                return den ? double(lit32(d + o, gb)) / den : 0;
            }
            return 0;
        };
        if (tag == 282)
            rx = valeur();
        else if (tag == 283)
            ry = valeur();
        else if (tag == 296)
            unite = quint32(valeur());
    }
    if (unite == 2) {
        r.x = rx;
        r.y = ry;
    } else if (unite == 3) {
        r.x = rx * 2.54;
        r.y = ry * 2.54;
    }
    return r;
}

// Frame header of a JPEG stream.
struct trame_jpeg
{
    int marqueur = 0;  // SOFn
    int precision = 0;
    int largeur = 0;
    int hauteur = 0;
    int composantes = 0;
};

// Resolution stated in a JPEG stream (JFIF density, else Exif), and its frame.
resolution lit_jpeg(const QByteArray& donnees, trame_jpeg& trame)
{
    resolution jfif, exif;
    const auto* d = reinterpret_cast<const uchar*>(donnees.constData());
    const qsizetype n = donnees.size();
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            break;
        const int m = d[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8))
            continue;
        if (m == 0xD9 || m == 0xDA)
            break;
        const qsizetype longueur = lit16(d + i, true);
        if (longueur < 2 || i + longueur > n)
            break;
        const uchar* s = d + i + 2;
        const qsizetype t = longueur - 2;
        if (m == 0xE0 && t >= 12 && std::memcmp(s, "JFIF\0", 5) == 0) {
            const int unite = s[7];
            const double x = lit16(s + 8, true), y = lit16(s + 10, true);
            if (unite == 1) {
                jfif.x = x;
                jfif.y = y;
            } else if (unite == 2) {
                jfif.x = x * 2.54;
                jfif.y = y * 2.54;
            }
        } else if (m == 0xE1 && t > 6 && std::memcmp(s, "Exif\0\0", 6) == 0) {
            exif = resolution_tiff(s + 6, t - 6);
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && t >= 6) {
            trame.marqueur = m;
            trame.precision = s[0];
            trame.hauteur = int(lit16(s + 1, true));
            trame.largeur = int(lit16(s + 3, true));
            trame.composantes = s[5];
        }
        i += longueur;
    }
    return jfif.x > 0 && jfif.y > 0 ? jfif : exif;
}

// Resolution stated in a PNG stream (pHYs in pixels per metre).
resolution lit_png(const QByteArray& donnees)
{
    resolution r;
    const auto* d = reinterpret_cast<const uchar*>(donnees.constData());
    const qsizetype n = donnees.size();
    qsizetype i = 8;
    while (i + 8 <= n) {
        const qsizetype longueur = lit32(d + i, true);
        const uchar* type = d + i + 4;
        if (i + 12 + longueur > n)
            break;
        if (std::memcmp(type, "pHYs", 4) == 0 && longueur >= 9) {
            const uchar* s = d + i + 8;
            if (s[8] == 1) {
                r.x = lit32(s, true) * 0.0254;
                r.y = lit32(s + 4, true) * 0.0254;
            }
            break;
        }
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        i += 12 + longueur;
    }
    return r;
}

// Resolution stated in the image stream, 0 for each direction it does not state.
resolution lit_resolution(const QByteArray& donnees, trame_jpeg& trame)
{
    const auto* d = reinterpret_cast<const uchar*>(donnees.constData());
    const qsizetype n = donnees.size();
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        return lit_jpeg(donnees, trame);
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return lit_png(donnees);
    if (n >= 8 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0))
        return resolution_tiff(d, n);
    if (n >= 46 && d[0] == 'B' && d[1] == 'M') {
        resolution r;
        r.x = qint32(lit32(d + 38, false)) * 0.0254;
        r.y = qint32(lit32(d + 42, false)) * 0.0254;
        return r;
    }
    return {};
}

// ---- image XObject ----------------------------------------------------------------

QPDFObjectHandle nom(const char* n)
{
    return QPDFObjectHandle::newName(n);
}

// Fills the image stream: the JPEG data itself when a PDF reader can take it
// as it is (8-bit grey or colour), else the decoded pixels as 1-bit or 8-bit
// grey or 8-bit RGB, which qpdf compresses with Flate when it writes.
void remplit_image(QPDFObjectHandle& flux, const QByteArray& donnees, const trame_jpeg& trame,
                   QImage image)
{
    QPDFObjectHandle dico = flux.getDict();
    dico.replaceKey("/Type", nom("/XObject"));
    dico.replaceKey("/Subtype", nom("/Image"));
    dico.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width()));
    dico.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height()));

    const bool jpeg_tel_quel = (trame.marqueur == 0xC0 || trame.marqueur == 0xC1 || trame.marqueur == 0xC2)
        && trame.precision == 8 && (trame.composantes == 1 || trame.composantes == 3)
        && trame.largeur == image.width() && trame.hauteur == image.height();
    if (jpeg_tel_quel) {
        dico.replaceKey("/ColorSpace", nom(trame.composantes == 1 ? "/DeviceGray" : "/DeviceRGB"));
        dico.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        flux.replaceStreamData(donnees.toStdString(), nom("/DCTDecode"), QPDFObjectHandle::newNull());
        return;
    }

    if (image.hasAlphaChannel()) {
        QImage fond(image.size(), QImage::Format_RGB32);
        fond.fill(Qt::white);
        QPainter peintre(&fond);
        peintre.drawImage(0, 0, image);
        peintre.end();
        image = fond;
    }

    std::string pixels;
    auto copie_lignes = [&](const QImage& img, qsizetype octets_ligne) {
        pixels.reserve(size_t(octets_ligne) * size_t(img.height()));
        for (int y = 0; y < img.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(img.constScanLine(y)), size_t(octets_ligne));
    };

    const bool bitonal = image.depth() == 1 && image.isGrayscale();
    if (bitonal) {
        const QImage mono = image.convertToFormat(QImage::Format_Mono);
        copie_lignes(mono, (mono.width() + 7) / 8);
        dico.replaceKey("/ColorSpace", nom("/DeviceGray"));
        dico.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
        // A PDF grey sample of 0 is black: say so when index 0 is the light one.
        if (mono.colorCount() == 2 && qGray(mono.color(0)) > qGray(mono.color(1)))
            dico.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0]"));
    } else if (image.isGrayscale()) {
        const QImage gris = image.convertToFormat(QImage::Format_Grayscale8);
        copie_lignes(gris, gris.width());
        dico.replaceKey("/ColorSpace", nom("/DeviceGray"));
        dico.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    } else {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        copie_lignes(rgb, qsizetype(rgb.width()) * 3);
        dico.replaceKey("/ColorSpace", nom("/DeviceRGB"));
        dico.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    }
    flux.replaceStreamData(pixels, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

QByteArray nombre_pdf(double v)
{
    return QByteArray::number(v, 'f', 4);
}

// Writes the one-page PDF of an image to `cible`; false when the image cannot
// be read (`illisible` set) or the file cannot be written (the system's
// reason in `raison`).
bool ecrit_image_pdf(const QByteArray& donnees, const QString& cible, bool& illisible, QString& raison)
{
    illisible = false;
    QByteArray copie(donnees);
    QBuffer tampon(&copie);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    lecteur.setAllocationLimit(1024);  // megabytes: a 600 dpi colour A4 page must load
    QImage image = lecteur.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        illisible = true;
        return false;
    }

    trame_jpeg trame;
    resolution r = lit_resolution(donnees, trame);
    if (r.x <= 72)
        r.x = 72;
    if (r.y <= 72)
        r.y = 72;
    const double largeur = image.width() / r.x * 72.0;   // points
    const double hauteur = image.height() / r.y * 72.0;

    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle flux = QPDFObjectHandle::newStream(&pdf);
        remplit_image(flux, donnees, trame, std::move(image));

        const QByteArray dessin = "q " + nombre_pdf(largeur) + " 0 0 " + nombre_pdf(hauteur)
            + " 0 0 cm /Im0 Do Q\n";
        QPDFObjectHandle contenu = QPDFObjectHandle::newStream(&pdf, dessin.toStdString());

        QPDFObjectHandle objets = QPDFObjectHandle::newDictionary();
        objets.replaceKey("/Im0", flux);
        QPDFObjectHandle ressources = QPDFObjectHandle::newDictionary();
        ressources.replaceKey("/XObject", objets);

        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", nom("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
            QPDFObjectHandle::newReal(largeur, 4), QPDFObjectHandle::newReal(hauteur, 4)}));
        page.replaceKey("/Resources", ressources);
        page.replaceKey("/Contents", contenu);
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);

        return ecrit_pdf(pdf, cible, 1, &raison);
    } catch (const std::exception&) {
        illisible = true;
        return false;
    }
}

// ---- batch files ------------------------------------------------------------------

// "BATCH" followed by today's date DD/MM/YYYY and the time HH:MM:SS with only
// their digits kept.
QString nom_batch()
{
    const QDateTime maintenant = QDateTime::currentDateTime();
    return QStringLiteral("BATCH")
        + texte_nom_fichier(maintenant.toString(QStringLiteral("dd/MM/yyyy"))
                            + maintenant.toString(QStringLiteral("HH:mm:ss")));
}

// True for a file name the merge takes: at most one point, and only
// characters that Windows-1252 can write. Each fault adds to `mauvais`, so a
// name with several points counts twice.
bool nom_acceptable(const QString& nom_fichier, int& mauvais)
{
    QString ansi = depuis_cp1252(vers_cp1252(nom_fichier));
    if (ansi.count(QLatin1Char('.')) > 1) {
        ++mauvais;
        ansi = QStringLiteral("ERRORXXXXXXXXX.PDF");
    }
    if (ansi != nom_fichier) {
        ++mauvais;
        return false;
    }
    return true;
}

} // namespace

// ---- public functions -------------------------------------------------------------

QString image_en_pdf_sans_message(const QByteArray& image, const QString& chemin, QString& erreur)
{
    erreur.clear();
    if (QFileInfo(chemin).suffix().toUpper() != QLatin1String("JPG"))
        return chemin;

    const QString cible = chemin.left(chemin.size() - 4) + QStringLiteral(".PDF");
    bool illisible = false;
    QString raison;
    if (!ecrit_image_pdf(image, cible, illisible, raison)) {
        erreur = illisible ? QStringLiteral("Conversion impossible mémoire insuffisante")
                           : QStringLiteral("Ecriture du fichier impossible : ") + QDir::toNativeSeparators(cible)
                                 + u'\r' + raison;
        return chemin;
    }
    if (QFileInfo(chemin).isFile())
        QFile::remove(chemin);
    return cible;
}

QString image_en_pdf(const QByteArray& image, const QString& chemin)
{
    sablier attente;
    QString erreur;
    const QString fait = image_en_pdf_sans_message(image, chemin, erreur);
    if (!erreur.isEmpty()) {
        attente.leve();
        affiche_message(erreur, false, 0);
    }
    return fait;
}

QString pdf_d_image(const QByteArray& image, const QString& cible)
{
    bool illisible = false;
    QString raison;
    if (ecrit_image_pdf(image, cible, illisible, raison))
        return QString();
    return illisible ? QStringLiteral("Conversion impossible mémoire insuffisante") : raison;
}

int nombre_pages_pdf(const QString& chemin, bool sablier_actif)
{
    if (chemin.isEmpty() || !QFileInfo(chemin).isFile())
        return 0;
    sablier attente(sablier_actif);
    return qMax(0, compte_pages(chemin));
}

bool contient_pdf(const QString& repertoire)
{
    if (repertoire.isEmpty())
        return false;
    sablier attente;
    QDir dossier(repertoire);
    dossier.setNameFilters({QStringLiteral("*.pdf")});
    dossier.setFilter(QDir::Files);
    return !dossier.entryList().isEmpty();
}

QString fusion_batch_pdf(const QString& repertoire_source, const QString& repertoire_sortie,
                         int& pages_ajoutees, int& pages_trouvees)
{
    QString resultat;
    pages_ajoutees = 0;
    pages_trouvees = 0;
    if (repertoire_source.isEmpty())
        return resultat;
    sablier attente;

    QString sortie = repertoire_sortie;
    if (sortie.isEmpty()) {
        sortie = chemin_et_fichier(repertoire_source, QStringLiteral("batchout"));
        QDir().mkpath(sortie);
    }

    // The drop folder's PDF files in name order; files stop being listed once
    // more than 40 pages are.
    QStringList liste;
    int ajoutees = 0;
    int mauvais = 0;
    QDir source(repertoire_source);
    const QFileInfoList fichiers = source.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    for (const QFileInfo& fichier : fichiers) {
        if (!nom_acceptable(fichier.fileName(), mauvais))
            continue;
        const int pages = qMax(0, compte_pages(fichier.filePath()));
        pages_trouvees += pages;
        if (ajoutees > 40)
            continue;
        liste << fichier.filePath();
        ajoutees += pages;
    }
    pages_ajoutees = ajoutees;
    const bool trop_de_pages = ajoutees > 200;

    if (ajoutees >= 2 && ajoutees <= 9) {
        attente.leve();
        if (!question_oui_non(QStringLiteral("Batch de ") + QString::number(ajoutees) + QStringLiteral(" page(s)+")
                      + QStringLiteral("\r") + QStringLiteral("Voulez vous quand même traiter tout de suite ce batch")))
            ajoutees = 0;
        attente.pose();
    }

    if (mauvais > 99) {
        attente.leve();
        affiche_message(QString::number(mauvais) + QStringLiteral(" nom(s) de document(s) incorrect(s)")
                            + QStringLiteral("\r")
                            + QStringLiteral("Renommez les fichiers avec libelles sans caractères spéciaux"),
                        false, 0);
        attente.pose();
        ajoutees = 0;
    }

    if (ajoutees > 0) {
        if (trop_de_pages) {
            attente.leve();
            affiche_message(QStringLiteral("Fusion de 200 pages de documents maximum autorisée")
                                + QStringLiteral("\r") + QString::number(ajoutees) + QStringLiteral(" page(s)"),
                            true, 0);
            return resultat;
        }

        // A batch made within the same second as the previous one would take
        // its name: wait for the clock to give a free one.
        const QString sauvegarde = chemin_et_fichier(repertoire_source, QStringLiteral("backup batchs"));
        QString nom = nom_batch();
        auto pris = [&]() {
            return QFileInfo::exists(chemin_et_fichier(sortie, nom + QStringLiteral(".PDF")))
                || QFileInfo::exists(chemin_et_fichier(sauvegarde, nom));
        };
        for (int essai = 0; essai < 12 && pris(); ++essai) {
            QThread::msleep(250);
            nom = nom_batch();
        }
        const QString fichier_batch = chemin_et_fichier(sortie, nom + QStringLiteral(".PDF"));
        const QString sous_dossier = chemin_et_fichier(sauvegarde, nom);

        auto echec = [&] {
            QDir().rmdir(sous_dossier);  // only when empty
            attente.leve();
            affiche_message(QStringLiteral("Erreur pendant la création du batch de fusion des documents")
                                + QStringLiteral("\r\r")
                                + QStringLiteral("Evitez les noms de documents trop longs et avec des caracteres spéciaux."),
                            true, 0);
        };
        const bool ok = !pris() && QDir().mkpath(sous_dossier) && fusionne(liste, fichier_batch);
        if (!ok) {
            echec();
            return resultat;
        }

        // Every merged original leaves the drop folder, or none does: an
        // original left there would be merged again by the next batch.
        QStringList deplaces;
        QString refuse;
        for (const QString& original : liste) {
            if (!QFile::rename(original, chemin_et_fichier(sous_dossier, QFileInfo(original).fileName()))) {
                refuse = original;
                break;
            }
            deplaces << original;
        }
        if (!refuse.isEmpty()) {
            // The moved ones go back and the batch that holds them goes: the
            // drop folder is as it was before the merge.
            for (const QString& original : std::as_const(deplaces)) {
                const QString sauve = chemin_et_fichier(sous_dossier, QFileInfo(original).fileName());
                if (!QFile::rename(sauve, original))
                    liste_erreurs += QStringLiteral("Fusion batch : document resté dans ") + sauve
                                     + QStringLiteral("\r\n");
            }
            QFile::remove(fichier_batch);
            liste_erreurs += QStringLiteral("Fusion batch annulée, document impossible à déplacer : ")
                             + QFileInfo(refuse).fileName() + QStringLiteral("\r\n");
            echec();
            return resultat;
        }
        resultat = fichier_batch;
    }
    return resultat;
}

QString fichier_page_pdf(const QString& repertoire, const QString& prefixe, int document, int page)
{
    return chemin_et_fichier(repertoire, nom_fichier_sur(coupe_texte(prefixe, 2)) + entier_zeros(document, 6)
                                             + entier_zeros(page, 5) + QStringLiteral(".PDF"));
}

QString fusion_pages_pdf(int n, int document, int page, const QString& repertoire, const QString& prefixe,
                         QString* raison)
{
    if (n == 0 || repertoire.isEmpty())
        return QString();
    sablier attente;

    const int premiere = n > 0 ? page - n : page;
    const int derniere = n > 0 ? page : page - n;
    QStringList liste;
    for (int p = premiere; p <= derniere; ++p) {
        const QString fichier = fichier_page_pdf(repertoire, prefixe, document, p);
        if (QFileInfo(fichier).isFile())
            liste << fichier;
    }
    if (liste.size() >= 2 && !fusionne(liste, fichier_page_pdf(repertoire, prefixe, document, page), raison) &&
        raison && raison->isEmpty())
        *raison = QStringLiteral("fichier d'une page illisible");
    return QString();
}
