// The batch window on a dossier file with the engines of the build: engine
// loading and edition, document intake (PDF rendered to TIFF, TIFF, PNG and
// other images), page preparation and ruling lines, NSOCR and TOCR
// recognition, storage of the characters, the wait dialog and closing.
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "UOKmessage.h"
#include "Uokoption.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "analyse_fenetre.h"
#include "dataset.h"
#include "fenetres_dossier.h"
#include "fmWaitU.h"
#include "fmocr_batch.h"
#include "memtable.h"
#include "ocr_hote.h"
#include "tst_fenetres_pages.h"

using namespace fenetres;

namespace {

QSqlDatabase base()
{
    return QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
}

struct caractere
{
    int id, y, x, ydim, xdim, item, qualite, item2, qualite2;
};

QVector<caractere> caracteres(int id_batch, int page)
{
    QVector<caractere> v;
    QSqlQuery q(base());
    q.prepare(QStringLiteral("select ID_nbre, Ypixel, Xpixel, Ydim, Xdim, Item, Qualite, Item2, Qualite2 from "
                             "Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = ? order by ID_nbre"));
    q.addBindValue(id_batch);
    q.addBindValue(page);
    if (!q.exec())
        qWarning("%s", qPrintable(q.lastError().text()));
    while (q.next())
        v << caractere{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                       q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(), q.value(7).toInt(),
                       q.value(8).toInt()};
    return v;
}

QString texte_de(const QVector<caractere>& v)
{
    QString t;
    for (const caractere& c : v)
        t += QChar(static_cast<char16_t>(c.item));
    return t;
}

QString execute(const QString& sql)
{
    QSqlQuery q(base());
    return q.exec(sql) ? QString() : q.lastError().text();
}

// The batch row of the loaded document and the row of page `page`, the page
// table left on it; written as the page processing writes them (the page
// list's interactive rules stay quiet).
bool prepare_page(fenetre_ocr& f, int page)
{
    if (!f.ouvrir_batch())
        return false;
    f.en_traitement = true;
    Table* b = f.UniTablebatch;
    if (!b->locate(QStringLiteral("Nom_fichier"), f.lnom_fichier)) {
        b->append();
        b->fieldByName(QStringLiteral("Nom_fichier")).set(f.lnom_fichier);
        b->fieldByName(QStringLiteral("Nbre_pages_doc")).set(f.NSOCR->Img_GetPageCount(f.ImgObj));
        if (!b->post()) {
            qWarning("%s", qPrintable(b->lastError()));
            return false;
        }
    }
    Table* p = f.UniTablebatch_page;
    if (!p->locate(QStringLiteral("Page_BATCH"), page)) {
        p->append();
        p->fieldByName(QStringLiteral("Page_BATCH")).set(page);
        if (!p->post()) {
            qWarning("%s", qPrintable(p->lastError()));
            return false;
        }
    }
    return p->locate(QStringLiteral("Page_BATCH"), page);
}

struct en_traitement
{
    fenetre_ocr& f;
    explicit en_traitement(fenetre_ocr& fenetre) : f(fenetre) { f.en_traitement = true; }
    ~en_traitement() { f.en_traitement = false; }
};

int id_batch(fenetre_ocr& f)
{
    return f.UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger();
}

// Prepares, measures and recognises page `page` as the page processing does.
void traite_page(fenetre_ocr& f, int page)
{
    f.traitement_image_initial(page);
    f.detecte_lignes_verticales();
    f.traitement_ocr();
}

QStringList lignes_log(const QString& nom)
{
    QFile fichier(nom + QStringLiteral(".log"));
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(fichier.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                      Qt::SkipEmptyParts);
}

}  // namespace

class tst_fenetres_ocr : public QObject
{
    Q_OBJECT

    dossier_sqlite dossier;
    ocr_hote_simple h;
    QString scans;    // the company's scan folder
    QString ailleurs; // a folder outside it
    QString logs;

    QString pdf_facture;  // 2 pages: invoice, blank page
    QString tiff_deux;    // 2 pages: invoice, credit note
    QString png_facture;

    std::unique_ptr<TfmVURK_batch> fenetre()
    {
        auto f = std::make_unique<TfmVURK_batch>();
        return f;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so")), "NSOCR de la construction");
        QVERIFY2(QFileInfo::exists(QStringLiteral(TALVANE_APP_DIR "/bin/libTOCR.so")), "TOCR de la construction");
        const QString erreur = dossier.ouvre();
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QVERIFY(installe_moteurs(DataModule1->chemin_prog, true, true));
        hote_ocr = &h;
        if (!fmWait)
            fmWait = new TfmWait();
        scans = dossier.racine() + QStringLiteral("/scans");
        ailleurs = dossier.racine() + QStringLiteral("/ailleurs");
        logs = dossier.racine() + QStringLiteral("/logs");
        QDir().mkpath(scans);
        QDir().mkpath(ailleurs);
        QDir().mkpath(logs);
        nom_log_histo = logs + QStringLiteral("/histo");
        nom_log_erreurs = logs + QStringLiteral("/erreurs");
        QVERIFY(dossier.ecrit({{QStringLiteral("RENS_02"), scans}}).isEmpty());

        pdf_facture = scans + QStringLiteral("/facture.pdf");
        QVERIFY(ecrit_pdf(pdf_facture, true));
        tiff_deux = scans + QStringLiteral("/lot.tiff");
        QVERIFY(ecrit_tiff(tiff_deux, {page_image(dessine_facture), page_image(dessine_avoir)}));
        png_facture = ailleurs + QStringLiteral("/facture.png");
        QVERIFY(page_image(dessine_facture).save(png_facture, "PNG"));
    }

    void cleanupTestCase()
    {
        hote_ocr = nullptr;
    }

    void init()
    {
        mode_tache_de_fond = false;
        liste_erreurs.clear();
    }

    // With both engines the window is the PRO edition and holds its engine
    // objects; the option panel is in its design state.
    void creation_pro()
    {
        auto f = fenetre();
        QVERIFY(f->okinit);
        QCOMPARE(f->moteur_ocr, 1);
        QVERIFY2(f->windowTitle().startsWith(QStringLiteral("TALVANE PRO 1.0.0.0 - Essai")),
                 qPrintable(f->windowTitle()));
        QCOMPARE(f->objectName(), QStringLiteral("fmVURK_batch"));
        QCOMPARE(fmVURK_batch, f.get());
        QVERIFY(f->Checkpro->isChecked());
        QVERIFY(f->Check2passages->isChecked());
        QVERIFY(f->Check2passages->isEnabled());
        QVERIFY(f->Checkcompta->isChecked());
        QVERIFY(!f->Checktiff->isChecked());
        QVERIFY(f->Checkremovelineon->isChecked());
        QVERIFY(!f->cbBlur->isChecked());
        QVERIFY(f->CfgObj > 0 && f->OcrObj > 0 && f->ImgObj > 0 && f->ScanObj > 0);
        QVERIFY(f->lversion->text().contains(QStringLiteral("Tesseract")));
        QCOMPARE(f->Pos_debut_recherche_totaux_en_mm, 90.0);
        QCOMPARE(f->nom_col[1], QStringLiteral("Col 01"));
        QCOMPARE(f->nom_col[30], QStringLiteral("Col 30"));
        QCOMPARE(f->xinitialdir, scans);
        // The body tabs show only outside the accounting-only mode.
        QVERIFY(!f->PageControl1->isTabVisible(f->PageControl1->indexOf(f->tabfinal)));
        QVERIFY(!f->PageControl1->isTabVisible(f->PageControl1->indexOf(f->TabSheet2)));
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QVERIFY(f->Checkpro->isVisible());
        QVERIFY(f->Paneloptionpro->isVisible());
        QVERIFY(!f->Panelconvert->isVisible());
        capture(f.get(), QStringLiteral("fenetre_batch_pro"));
        f->close();
        QVERIFY(f->fermee());
        QCOMPARE(f->ImgObj, 0);
        QCOMPARE(f->CfgObj, 0);
        QVERIFY(!f->OCR4);
        QVERIFY(!f->UniTablebatch->active());
    }

    void ouverture_fermeture_batch()
    {
        auto f = fenetre();
        QVERIFY(f->ouvrir_batch());
        for (Table* t : {f->UniTablebatch, f->UniTablebatch_page, f->UniTablebatch_page_ligne, f->UniTabledetail,
                         f->Cadrefournisseurs1->UniTablefournisseur})
            QVERIFY2(t->active(), qPrintable(t->objectName()));
        QVERIFY(f->ouvrir_batch());  // already open: nothing changes
        QVERIFY(f->fermer_batch());
        for (Table* t : {f->UniTablebatch, f->UniTablebatch_page, f->UniTablebatch_page_ligne, f->UniTabledetail,
                         f->Cadrefournisseurs1->UniTablefournisseur})
            QVERIFY(!t->active());
        QVERIFY(f->fermer_batch());  // already closed
    }

    // A PDF with the conversion on is rendered beside itself as a multi-page
    // 8-bit grey TIFF at 300 DPI, which the engine then reads.
    void pdf_rendu_en_tiff()
    {
        const QString pdf = scans + QStringLiteral("/sous/conversion.pdf");
        QDir().mkpath(scans + QStringLiteral("/sous"));
        QVERIFY(ecrit_pdf(pdf, true));
        auto f = fenetre();
        f->Checktiff->setChecked(true);
        QVERIFY(f->ouvrir_document(QStringLiteral("sous/conversion.pdf")));
        const QString tiff = scans + QStringLiteral("/sous/conversion.tiff");
        QCOMPARE(f->opFile.FileName, tiff);
        QCOMPARE(f->lnom_fichier, QStringLiteral("sous/conversion.tiff"));
        QCOMPARE(f->xinitialdir, scans + QStringLiteral("/sous/"));
        QVERIFY2(f->windowTitle().endsWith(QStringLiteral(" - [sous/conversion.tiff]")), qPrintable(f->windowTitle()));
        QVERIFY(f->windowTitle().startsWith(QStringLiteral("TALVANE PRO 1.0.0.0 - Essai")));
        const infos_tiff t = lit_tiff(tiff);
        QCOMPARE(t.pages, 2);
        QCOMPARE(t.bits, 8);
        QCOMPARE(t.echantillons, 1);
        QCOMPARE(t.photometrie, int(PHOTOMETRIC_MINISBLACK));
        QVERIFY(t.compression == COMPRESSION_LZW || t.compression == COMPRESSION_ADOBE_DEFLATE);
        QCOMPARE(t.xres, 300.0f);
        QCOMPARE(t.yres, 300.0f);
        QCOMPARE(t.unite, int(RESUNIT_INCH));
        QVERIFY(qAbs(t.largeur - A4_W) <= 2 && qAbs(t.hauteur - A4_H) <= 2);
        QCOMPARE(f->NSOCR->Img_GetPageCount(f->ImgObj), 2);
        // Nothing is left behind by the conversion but the TIFF.
        QCOMPARE(QDir(scans + QStringLiteral("/sous")).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QVERIFY(!f->Panelconvert->isVisible());
    }

    // A TIFF beside the PDF is used when it is not older than the PDF; an
    // older one is rendered again.
    void tiff_existant_data()
    {
        QTest::addColumn<QString>("nom_pdf");
        QTest::addColumn<QString>("suffixe_tiff");
        QTest::addColumn<bool>("plus_ancien");
        QTest::addColumn<bool>("conversion");
        QTest::addColumn<QString>("charge");
        QTest::newRow(".tif en capitales") << "MAJ.PDF" << ".tif" << false << false << "MAJ.tif";
        QTest::newRow(".tiff récent") << "recent.pdf" << ".tiff" << false << true << "recent.tiff";
        QTest::newRow(".tiff périmé") << "perime.pdf" << ".tiff" << true << true << "perime.tiff";
        QTest::newRow(".tif périmé sans conversion") << "vieux.pdf" << ".tif" << true << false << "vieux.pdf";
    }
    void tiff_existant()
    {
        QFETCH(QString, nom_pdf);
        QFETCH(QString, suffixe_tiff);
        QFETCH(bool, plus_ancien);
        QFETCH(bool, conversion);
        QFETCH(QString, charge);
        const QString pdf = ailleurs + QLatin1Char('/') + nom_pdf;
        QVERIFY(ecrit_pdf(pdf));
        const QString tiff = pdf.left(pdf.length() - 4) + suffixe_tiff;
        // A one-page TIFF of the credit note tells which file was read.
        QVERIFY(ecrit_tiff(tiff, {page_image(dessine_avoir), page_image(dessine_avoir), page_image(dessine_avoir)}));
        QFile t(tiff);
        QVERIFY(t.open(QIODevice::ReadWrite));
        const QDateTime pdf_date = QFileInfo(pdf).lastModified();
        QVERIFY(t.setFileTime(plus_ancien ? pdf_date.addSecs(-3600) : pdf_date.addSecs(60),
                              QFileDevice::FileModificationTime));
        t.close();
        auto f = fenetre();
        f->Checktiff->setChecked(conversion);
        QVERIFY(f->ouvrir_document(pdf));
        QCOMPARE(QFileInfo(f->opFile.FileName).fileName(), charge);
        QCOMPARE(f->lnom_fichier, f->opFile.FileName);  // outside the scan folder: the full path
        const int pages = f->NSOCR->Img_GetPageCount(f->ImgObj);
        if (plus_ancien && conversion)
            QCOMPARE(pages, 1);  // rendered again from the one-page PDF
        else if (!plus_ancien)
            QCOMPARE(pages, 3);  // the TIFF that was there
    }

    // The conversion limit of the batch window: a file of exactly 41,000,000
    // bytes is converted, one byte more is read by the engine as PDF.
    void limite_conversion_data()
    {
        QTest::addColumn<qint64>("taille");
        QTest::addColumn<bool>("converti");
        QTest::newRow("41 000 000") << qint64(41000000) << true;
        QTest::newRow("41 000 001") << qint64(41000001) << false;
    }
    void limite_conversion()
    {
        QFETCH(qint64, taille);
        QFETCH(bool, converti);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("gros.pdf"));
        QVERIFY(ecrit_pdf(pdf));
        QFile fichier(pdf);
        QVERIFY(fichier.open(QIODevice::ReadWrite));
        // Trailing blank bytes after the end of the PDF make it as large as asked.
        QVERIFY(fichier.resize(taille));
        fichier.close();
        auto f = fenetre();
        f->Checktiff->setChecked(true);
        const QString image = f->prepare_fichier_image(pdf);
        QCOMPARE(image, converti ? dir.filePath(QStringLiteral("gros.tiff")) : pdf);
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("gros.tiff"))), converti);
        // During a rescan a PDF is never converted.
        QFile::remove(dir.filePath(QStringLiteral("gros.tiff")));
        f->jai_fait_un_rescan = true;
        QCOMPARE(f->prepare_fichier_image(pdf), pdf);
    }

    // Without the conversion the engine reads the PDF through Ghostscript.
    void pdf_lu_par_le_moteur()
    {
        auto f = fenetre();
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QCOMPARE(f->opFile.FileName, pdf_facture);
        QCOMPARE(f->lnom_fichier, QStringLiteral("facture.pdf"));
        QCOMPARE(f->NSOCR->Img_GetPageCount(f->ImgObj), 2);
        QVERIFY(!QFileInfo::exists(scans + QStringLiteral("/facture.tiff")));
    }

    void formats_image_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("pages");
        QTest::newRow("PNG") << "PNG" << 1;
        QTest::newRow("BMP") << "BMP" << 1;
        QTest::newRow("JPEG") << "JPG" << 1;
        QTest::newRow("GIF") << "GIF" << 1;
        QTest::newRow("TIFF 2 pages") << "TIFF" << 2;
    }
    void formats_image()
    {
        QFETCH(QString, format);
        QFETCH(int, pages);
        QString chemin;
        if (format == QLatin1String("TIFF")) {
            chemin = tiff_deux;
        } else if (format == QLatin1String("PNG")) {
            chemin = png_facture;
        } else {
            chemin = ailleurs + QStringLiteral("/image.") + format.toLower();
            const QImage img = page_image(dessine_avoir);
            if (format == QLatin1String("GIF"))
                QVERIFY(ecrit_gif(chemin, img));
            else
                QVERIFY(img.save(chemin, qPrintable(format)));
        }
        auto f = fenetre();
        QVERIFY(f->ouvrir_document(chemin));
        QCOMPARE(f->NSOCR->Img_GetPageCount(f->ImgObj), pages);
        QVERIFY(f->IsImgLoaded());
    }

    void document_absent()
    {
        auto f = fenetre();
        auto m = attend_message();
        QVERIFY(!f->ouvrir_document(QStringLiteral("absent.pdf")));
        QTRY_VERIFY(m.vu());
        QCOMPARE(*m.texte, QStringLiteral("Batch absent.pdf inexistant!"));
    }

    // The file chooser: a chosen file is loaded, a cancelled one is not.
    void dialogue_ouverture()
    {
        auto f = fenetre();
        bool vu = false;
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(wait_modal());
            if (!dlg)
                return;
            vu = true;
            QCOMPARE(dlg->objectName(), QStringLiteral("opFile"));
            QCOMPARE(QDir(dlg->directory()).absolutePath(), QDir(scans).absolutePath());
            // The name typed, then Enter, as a user would.
            auto* nom = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(nom);
            nom->setText(QStringLiteral("lot.tiff"));
            QTest::keyClick(nom, Qt::Key_Return);
        });
        QVERIFY(f->ouvrir_document(QString()));
        QVERIFY(vu);
        QCOMPARE(f->opFile.FileName, tiff_deux);
        QCOMPARE(f->lnom_fichier, QStringLiteral("lot.tiff"));

        QTimer::singleShot(0, this, [] {
            if (auto* dlg = qobject_cast<QFileDialog*>(wait_modal()))
                dlg->reject();
        });
        QVERIFY(!f->ouvrir_document(QString()));
    }

    // A PDF the engine cannot read: the conversion fails too (reported), the
    // second round ends with the engine's error, and there is no third try.
    void pdf_illisible()
    {
        const QString pdf = ailleurs + QStringLiteral("/abime.pdf");
        QFile fichier(pdf);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write("%PDF-1.4\nceci n'est pas un document\n");
        fichier.close();
        auto f = fenetre();
        QStringList vus;
        QTimer attente;
        connect(&attente, &QTimer::timeout, this, [&vus] {
            if (auto* b = qobject_cast<TOKmessage*>(QApplication::activeModalWidget())) {
                vus << b->message();
                b->done(1);
            }
        });
        attente.start(20);
        QVERIFY(!f->ouvrir_document(pdf));
        attente.stop();
        QVERIFY(f->Checktiff->isChecked());
        QCOMPARE(vus.size(), 2);
        QCOMPARE(vus.at(0), QStringLiteral("Conversion impossible mémoire insuffisante"));
        QVERIFY2(vus.at(1).startsWith(QStringLiteral("Img_LoadFile  Error #700000")), qPrintable(vus.at(1)));
        QVERIFY(!QFileInfo::exists(ailleurs + QStringLiteral("/abime.tiff")));
    }

    // Without Ghostscript the user is offered the installer; cancelling
    // loads nothing.
    void ghostscript_absent()
    {
        qputenv("NSOCR_GHOSTSCRIPT_LIBRARY", "libgs-absente.so");
        auto f = fenetre();
        QString question;
        auto r = answer_modal(QStringLiteral("Non"), 0, [&question](QWidget* w) {
            if (auto* b = qobject_cast<TOKoption*>(w))
                question = b->libelle->text();
        });
        const bool charge = f->ouvrir_document(pdf_facture);
        qunsetenv("NSOCR_GHOSTSCRIPT_LIBRARY");
        QVERIFY(!charge);
        QTRY_VERIFY2(r->pressed, qPrintable(r->error));
        QCOMPARE(question, QStringLiteral("le fichier gs918w64.exe est necessaire pour gérer les fichiers PDF \n"
                                          "Voulez vous télécharger le fichier gs918w64.exe maintenant?"));
        QVERIFY(!f->Checktiff->isChecked());  // no second round
    }

    // The page of a PDF prepared and recognised by NSOCR: geometry at 300
    // DPI, every character stored with its position, ruling lines.
    void reconnaissance_nsocr()
    {
        auto f = fenetre();
        f->Checkpro->setChecked(false);
        f->Checkcompta->setChecked(false);
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 1));
        f->traitement_image_initial(1);
        QCOMPARE(f->document.resolution, 300);
        QVERIFY2(qAbs(f->document.largeur_pix - A4_W) <= 2, qPrintable(QString::number(f->document.largeur_pix)));
        QVERIFY2(qAbs(f->document.hauteur_pix - A4_H) <= 2, qPrintable(QString::number(f->document.hauteur_pix)));
        QVERIFY(qAbs(f->document.inclinaison) < 300);  // drawn straight
        f->detecte_lignes_verticales();
        f->traitement_ocr();
        // The recognition works at 300 DPI; the page's own geometry is in its row.
        QCOMPARE(f->document.resolution, 300);
        QCOMPARE(f->document.largeur_pix, 0);
        QVERIFY(f->Memo1->toPlainText().contains(QStringLiteral("FACTURE")));

        const QVector<caractere> v = caracteres(id_batch(*f), 1);
        QVERIFY(v.size() > 100);
        QCOMPARE(v.size(), f->numitems);
        QCOMPARE(f->tableresultocr->recordCount(), f->numitems);
        QCOMPARE(f->table_element->recordCount(), f->numitems);
        for (int i = 0; i < v.size(); ++i) {
            QCOMPARE(v[i].id, i);
            QCOMPARE(v[i].qualite, 100);
            QCOMPARE(v[i].item2, 0);
            QCOMPARE(v[i].qualite2, 0);
        }
        const QString texte = texte_de(v);
        QVERIFY2(texte.contains(QStringLiteral("FACTURE")), qPrintable(texte));
        QVERIFY(texte.contains(QStringLiteral("732")));
        // The F of the heading lies where it was drawn (baseline 330, x 300).
        const int f_index = texte.indexOf(QStringLiteral("FACTURE"));
        const caractere& lettre = v[f_index];
        QVERIFY2(qAbs(lettre.x - 300) < 25, qPrintable(QString::number(lettre.x)));
        QVERIFY2(qAbs(lettre.y + lettre.ydim - 330) < 15, qPrintable(QString::number(lettre.y + lettre.ydim)));
        // A word end follows the heading's first word, at its right edge + 5.
        const caractere& fin_mot = v[f_index + 7];
        QCOMPARE(fin_mot.item, 32);
        QCOMPARE(fin_mot.x, v[f_index + 6].x + v[f_index + 6].xdim + 5);
        QVERIFY(texte.contains(QChar(13)));

        // Ruling lines: three of the six drawn rules qualify, the two pieces
        // at 12 mm being one rule.
        QCOMPARE(f->nbvline, 3);
        QSqlQuery q(base());
        q.prepare(QStringLiteral("select X1dixmm, Y1dixmm, Y2dixmm, ID_ligne from Batch_numerisation_page_ligne "
                                 "where ID_BATCH = ? and ID_Page = 1 order by X1dixmm"));
        q.addBindValue(id_batch(*f));
        QVERIFY(q.exec());
        QVector<QVector<int>> regles;
        while (q.next())
            regles << QVector<int>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
        QCOMPARE(regles.size(), 3);
        const QVector<QVector<int>> attendues{{123, 750, 1400}, {1600, 800, 2000}, {1700, 1000, 2500}};
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                QVERIFY2(qAbs(regles[i][c] - attendues[i][c]) <= 6,
                         qPrintable(QStringLiteral("règle %1 : %2").arg(i).arg(regles[i][c])));
        for (int e = 1; e <= f->nbvline; ++e) {
            QCOMPARE(f->vline[e][6], f->pixel_en_mm(f->vline[e][1]));
            QCOMPARE(f->vline[e][10], f->pixel_en_dixmm(f->vline[e][1]));
        }
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->cxPageControldetail->setCurrentWidget(f->cxTabSheet4);
        capture(f.get(), QStringLiteral("fenetre_batch_texte"));
    }

    // Storing a page twice leaves one set of rows; a page on which nothing
    // is recognised loses its old characters.
    void page_sans_caractere()
    {
        auto f = fenetre();
        f->Checkpro->setChecked(false);
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 2));
        const int id = id_batch(*f);
        QVERIFY(execute(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, "
                                       "Xpixel, Ydim, Xdim, Item, Qualite, Item2, Qualite2) values (%1, 2, 0, 1, 1, 1, "
                                       "1, 65, 100, 0, 0), (%1, 2, 1, 1, 1, 1, 1, 66, 100, 0, 0)")
                            .arg(id))
                    .isEmpty());
        QCOMPARE(caracteres(id, 2).size(), 2);
        traite_page(*f, 2);
        QCOMPARE(f->numitems, 0);
        QCOMPARE(f->tableresultocr->recordCount(), 0);
        QCOMPARE(caracteres(id, 2).size(), 0);
        // The other page keeps its rows.
        QVERIFY(caracteres(id, 1).size() > 100);
    }

    // A storage the database refuses is undone as a whole, the page keeps
    // its old rows, and the failure goes to the error log.
    void stockage_refuse()
    {
        auto f = fenetre();
        f->Checkpro->setChecked(false);
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 1));
        const int id = id_batch(*f);
        if (caracteres(id, 1).isEmpty())
            traite_page(*f, 1);
        // Stored again: one set of rows.
        f->traitement_ocr();
        const QVector<caractere> avant = caracteres(id, 1);
        QVERIFY(!avant.isEmpty());
        QCOMPARE(avant.size(), f->numitems);
        QVERIFY(execute(QStringLiteral("create trigger refus before insert on Batch_numerisation_element "
                                       "begin select raise(abort, 'refus du test'); end"))
                    .isEmpty());
        f->traitement_ocr();
        QVERIFY(execute(QStringLiteral("drop trigger refus")).isEmpty());
        QVERIFY(f->numitems > 100);
        const QVector<caractere> apres = caracteres(id, 1);
        QCOMPARE(apres.size(), avant.size());
        const QStringList erreurs = lignes_log(nom_log_erreurs);
        QVERIFY2(!erreurs.isEmpty() && erreurs.last().contains(QStringLiteral("refus du test")),
                 qPrintable(erreurs.join(QLatin1Char('\n'))));
        QVERIFY(erreurs.last().contains(QStringLiteral("batch numéro %1 page 1").arg(id)));
        // The extraction still sees every character of the recognition.
        QCOMPARE(f->table_element->recordCount(), f->numitems);
    }

    // The reload of a stored page: geometry from the page row, characters
    // with their calculated columns.
    void rechargement_page()
    {
        auto f = fenetre();
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 1));
        const int id = id_batch(*f);
        if (caracteres(id, 1).isEmpty()) {
            f->Checkpro->setChecked(false);
            traite_page(*f, 1);
        }
        Table* p = f->UniTablebatch_page;
        en_traitement ecriture(*f);
        QVERIFY(p->edit());
        p->fieldByName(QStringLiteral("Resolution_PPP")).set(200);
        p->fieldByName(QStringLiteral("Largeur_pixel")).set(1654);
        p->fieldByName(QStringLiteral("Hauteur_pixel")).set(2339);
        p->fieldByName(QStringLiteral("Inclinaison")).set(-150);
        QVERIFY(p->post());
        f->recharge_page();
        QCOMPARE(f->document.resolution, 200);
        QCOMPARE(f->document.largeur_pix, 1654);
        QCOMPARE(f->document.hauteur_pix, 2339);
        QCOMPARE(f->document.inclinaison, -150);
        const QVector<caractere> v = caracteres(id, 1);
        MemTable* t = f->table_element;
        QCOMPARE(t->recordCount(), v.size());
        int i = 0;
        for (t->first(); !t->eof(); t->next(), ++i) {
            QCOMPARE(t->fieldByName(QStringLiteral("ID_nbre")).asInteger(), i);
            QCOMPARE(t->fieldByName(QStringLiteral("ID_BATCH")).asInteger(), id);
            QCOMPARE(t->fieldByName(QStringLiteral("Item")).asInteger(), v[i].item);
            QCOMPARE(t->fieldByName(QStringLiteral("item_final")).asInteger(), v[i].item);
            QVERIFY(t->fieldByName(QStringLiteral("le2")).isNull());
            QCOMPARE(t->fieldByName(QStringLiteral("char_final")).asString(), QString(QChar(char16_t(v[i].item))));
            // Millimetres at the resolution of the page row (200 DPI here).
            const double mm_200 = v[i].y / (200 / 25.4);
            const int attendu = int(mm_200) + (mm_200 - int(mm_200) > 0.6 ? 1 : 0);
            QCOMPARE(t->fieldByName(QStringLiteral("ymm")).asInteger(), attendu);
        }
        QCOMPARE(i, v.size());
    }

    // The result items become rows of both character tables.
    void conversion_resultats()
    {
        auto f = fenetre();
        f->OCRResultItems = {{0, 'A', 1.0f, 10, 20, 30, 40}, {7, 'B', 0.125f, 1, 2, 3, 4},
                             {0, 32, 0.375f, 5, 6, 7, 8}, {0, 'C', 0.5f, 9, 9, 9, 9}};
        f->numitems = 3;  // the last slot is left from an earlier page
        f->charge_resultats_ocr(1);
        QCOMPARE(f->tableresultocr->recordCount(), 3);
        QCOMPARE(f->table_element->recordCount(), 3);
        MemTable* t = f->tableresultocr;
        QVERIFY(t->first());
        QCOMPARE(t->fieldByName(QStringLiteral("Item")).asInteger(), int('A'));
        QCOMPARE(t->fieldByName(QStringLiteral("Qualite")).asInteger(), 100);
        QCOMPARE(t->fieldByName(QStringLiteral("Xpixel")).asInteger(), 10);
        QCOMPARE(t->fieldByName(QStringLiteral("Ypixel")).asInteger(), 20);
        QCOMPARE(t->fieldByName(QStringLiteral("Xdim")).asInteger(), 30);
        QCOMPARE(t->fieldByName(QStringLiteral("Ydim")).asInteger(), 40);
        QVERIFY(t->fieldByName(QStringLiteral("item2")).isNull());
        t->next();
        QCOMPARE(t->fieldByName(QStringLiteral("Qualite")).asInteger(), 12);  // 12.5 to the even neighbour
        t->next();
        QCOMPARE(t->fieldByName(QStringLiteral("Qualite")).asInteger(), 38);  // 37.5 to the even neighbour
        QCOMPARE(t->fieldByName(QStringLiteral("ID_nbre")).asInteger(), 2);
        MemTable* e = f->table_element;
        QVERIFY(e->first());
        QVERIFY(e->fieldByName(QStringLiteral("ID_BATCH")).isNull());
        QCOMPARE(e->fieldByName(QStringLiteral("char1")).asString(), QStringLiteral("A"));
        QCOMPARE(e->fieldByName(QStringLiteral("item_final")).asInteger(), int('A'));
    }

    void mesures_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("millimetres");
        QTest::addColumn<int>("dixiemes");
        // 300 DPI: 11.811 px per mm.
        QTest::newRow("0") << 300 << 0 << 0 << 0;
        QTest::newRow("1 mm") << 300 << 12 << 1 << 10;                 // 1.016 mm
        QTest::newRow("fraction 0.52") << 300 << 18 << 1 << 15;        // 1.524 mm
        QTest::newRow("fraction 0.61") << 300 << 19 << 2 << 16;        // 1.609 mm, 16.09 tenths
        QTest::newRow("fraction 0.69") << 300 << 20 << 2 << 17;        // 1.693 mm, 16.93 tenths
        QTest::newRow("A4") << 300 << 2480 << 210 << 2100;        // 209.97 mm
        QTest::newRow("négatif") << 300 << -20 << 0 << -16;       // mm clamped, tenths not
        QTest::newRow("résolution de la page") << 0 << 200 << 17 << 169;  // page row at 300 (default)
    }
    void mesures()
    {
        QFETCH(int, resolution);
        QFETCH(int, pixels);
        QFETCH(int, millimetres);
        QFETCH(int, dixiemes);
        auto f = fenetre();
        f->document.resolution = resolution;
        QCOMPARE(f->pixel_en_mm(pixels), millimetres);
        QCOMPARE(f->pixel_en_dixmm(pixels), dixiemes);
        // The analysis of the window measures alike, on the window's one
        // resolution: set after the analyser is made, resolved by either.
        analyseur_fenetre& a = f->analyseur_pret();
        QCOMPARE(a.pixel_en_mm(pixels), millimetres);
        QCOMPARE(a.pixel_en_dixmm(pixels), dixiemes);
        f->document.resolution = 600;
        QCOMPARE(a.pixel_en_mm(600), 25);
        QCOMPARE(a.pixel_en_dixmm(600), 254);
        f->document.resolution = 0;
        QCOMPARE(a.resolution_page(), 300);
        QCOMPARE(f->document.resolution, 300);
    }

    // The character rules of the NSOCR reading, given the two characters
    // stored before and the next one of the word.
    void caractere_nsocr_data()
    {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<QString>("nx");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<bool>("precedent_zero");
        QTest::newRow("1O5") << "O" << "1" << "" << "5" << "0" << false;
        QTest::newRow("2I34") << "I" << "2" << "" << "3" << "1" << false;
        QTest::newRow("12I3") << "I" << "2" << "1" << "" << "1" << false;
        QTest::newRow("O12 au début") << "O" << "" << "" << "1" << "O" << false;
        QTest::newRow("OO78") << "O" << "O" << "" << "7" << "0" << true;
        QTest::newRow("o minuscule") << "o" << "4" << "" << "" << "0" << false;
        QTest::newRow("l entre chiffres") << "l" << "2" << "" << "3" << "1" << false;
        QTest::newRow("I entre lettres") << "I" << "A" << "" << "B" << "I" << false;
        QTest::newRow("O après lettre") << "O" << "B" << "" << "N" << "O" << false;
        QTest::newRow("dièse") << "#" << "" << "" << "" << " " << false;
        QTest::newRow("guillemet") << "\"" << "" << "" << "" << " " << false;
        QTest::newRow("tabulation") << "\t" << "" << "" << "" << " " << false;
        QTest::newRow("livre") << QString(QChar(163)) << "" << "" << "" << " " << false;
        QTest::newRow("retour chariot") << "\r" << "" << "" << "" << "" << false;
        QTest::newRow("saut de page") << "\f" << "" << "" << "" << "" << false;
        QTest::newRow("saut de ligne") << "\n" << "" << "" << "" << "\n" << false;
        QTest::newRow("lettre et contrôle") << "a\r" << "" << "" << "" << "a" << false;
        QTest::newRow("deux lettres") << "ab" << "" << "" << "" << "a" << false;
        QTest::newRow("accent") << "é" << "" << "" << "" << "é" << false;
    }
    void caractere_nsocr()
    {
        QFETCH(QString, t);
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(QString, nx);
        QFETCH(QString, attendu);
        QFETCH(bool, precedent_zero);
        bool zero = !precedent_zero;
        QCOMPARE(corrige_caractere_nsocr(t, p1, p2, nx, zero), attendu);
        QCOMPARE(zero, precedent_zero);
    }

    // A rule-like character on a vertical rule of the rule band is blanked.
    void caractere_sur_une_regle_data()
    {
        QTest::addColumn<QString>("t");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("y2_regle");
        QTest::addColumn<bool>("blanc");
        QTest::newRow("1 sur la règle") << "1" << 500 << 700 << true;
        QTest::newRow("| sur la règle") << "|" << 500 << 700 << true;
        QTest::newRow("i minuscule") << "i" << 500 << 700 << true;
        QTest::newRow("l minuscule") << "l" << 500 << 700 << false;
        QTest::newRow("A") << "A" << 500 << 700 << false;
        QTest::newRow("hors de la bande") << "1" << 950 << 700 << false;
        QTest::newRow("règle de 30 pixels") << "1" << 460 << 480 << false;
        QTest::newRow("sous la règle") << "1" << 750 << 700 << false;
    }
    void caractere_sur_une_regle()
    {
        QFETCH(QString, t);
        QFETCH(int, y);
        QFETCH(int, y2_regle);
        QFETCH(bool, blanc);
        const QVector<ligne_pixels_page> lignes{{300, 100, 1200, 100, 4}, {105, 450, 107, y2_regle, 4}};
        QCOMPARE(caractere_sur_regle(t, 100, y, 400, 900, lignes), blanc);
    }

    // The text of a zone: the characters whose top and bottom lie between
    // the zone's and whose left edge lies between its sides, bounds included.
    void texte_zone()
    {
        auto f = fenetre();
        f->document.resolution = 300;
        // 11.811 px per mm: x 118 = 10 mm, y 236 = 20 mm, height 59 = 5 mm.
        f->OCRResultItems = {{0, 'T', 1.0f, 118, 236, 30, 59}, {0, 'V', 1.0f, 150, 236, 30, 59},
                             {0, 'A', 1.0f, 400, 236, 30, 59}, {0, 'x', 1.0f, 150, 500, 30, 59}};
        f->numitems = 4;
        f->charge_resultats_ocr(1);
        QCOMPARE(f->texte_dans_zone(10, 20, 20, 25), QStringLiteral("TV"));
        QCOMPARE(f->texte_dans_zone(11, 20, 40, 25), QStringLiteral("VA"));
        QCOMPARE(f->texte_dans_zone(10, 21, 40, 25), QString());  // tops above the zone
        // A bound at 0 is no zone; lines apart are joined by "+", in capitals.
        QCOMPARE(f->texte_dans_zone(0, 0, 300, 300), QString());
        QCOMPARE(f->texte_dans_zone(1, 1, 300, 300), QStringLiteral("TVA+X"));
    }

    // In the accounting-only mode the page's stored rules stay and the rule
    // table is empty.
    void regles_mode_comptable()
    {
        auto f = fenetre();
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 1));
        const int id = id_batch(*f);
        QVERIFY(execute(QStringLiteral("delete from Batch_numerisation_page_ligne where ID_BATCH = %1").arg(id))
                    .isEmpty());
        QVERIFY(execute(QStringLiteral("insert into Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, "
                                       "X1pixel) values (%1, 1, 1, 77)")
                            .arg(id))
                    .isEmpty());
        f->vline[1][1] = 5;
        f->nbvline = 1;
        QVERIFY(f->Checkcompta->isChecked());
        f->traitement_image_initial(1);
        f->detecte_lignes_verticales();
        QCOMPARE(f->nbvline, 0);
        QCOMPARE(f->vline[1][1], 0);
        QSqlQuery q(base());
        QVERIFY(q.exec(QStringLiteral("select X1pixel from Batch_numerisation_page_ligne where ID_BATCH = %1").arg(id)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 77);
        QVERIFY(!q.next());
    }

    // TOCR reads page 2 of a TIFF from the TIFF itself.
    void tocr_tiff_page_2()
    {
        auto f = fenetre();
        QVERIFY(f->Checkpro->isChecked());
        QVERIFY(f->ouvrir_document(tiff_deux));
        QVERIFY(prepare_page(*f, 2));
        traite_page(*f, 2);
        const QVector<caractere> v = caracteres(id_batch(*f), 2);
        QVERIFY(v.size() > 10);
        QCOMPARE(v.size(), f->numitems);
        const QString texte = texte_de(v);
        QVERIFY2(texte.contains(QStringLiteral("AVOIR")), qPrintable(texte));
        QVERIFY(!texte.contains(QStringLiteral("FACTURE")));
        QVERIFY(f->OCRResultsHeader.NumItems == f->numitems);
        QVERIFY(f->OCRResults.isEmpty());  // the batch window empties the raw buffer
        QCOMPARE(f->nrow, 1);
        // No work bitmap for a TIFF.
        QVERIFY(f->fichier_bitmap_travail().isEmpty() || !QFileInfo::exists(f->fichier_bitmap_travail()));
    }

    // A PDF page is read by TOCR from a work bitmap of a private folder,
    // removed after the job.
    void tocr_bitmap_de_travail()
    {
        auto f = fenetre();
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 1));
        traite_page(*f, 1);
        QVERIFY(f->numitems > 100);
        const QString texte = texte_de(caracteres(id_batch(*f), 1));
        QVERIFY2(texte.contains(QStringLiteral("FACTURE")), qPrintable(texte));
        const QString bitmap = f->fichier_bitmap_travail();
        QVERIFY(!bitmap.isEmpty());
        QVERIFY(bitmap.endsWith(QStringLiteral("AA.BMP")));
        QVERIFY(!QFileInfo::exists(bitmap));
        const QFileInfo dossier(QFileInfo(bitmap).absolutePath());
        QVERIFY(dossier.isDir());
        QCOMPARE(dossier.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        const QString chemin_dossier = dossier.absoluteFilePath();
        f.reset();
        QVERIFY(!QFileInfo::exists(chemin_dossier));
    }

    // "Annuler" is taken into account when it is pressed during the last
    // wait of a page; each showing of the dialog forgets an earlier press.
    void attente_annuler()
    {
        auto f = fenetre();
        f->Checkpro->setChecked(false);
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 1));
        QString titre;
        auto r = answer_modal(QStringLiteral("Annuler"), 0, [&titre](QWidget* w) { titre = w->windowTitle(); });
        f->traitement_image_initial(1);
        QVERIFY2(r->pressed, qPrintable(r->error));
        QCOMPARE(titre, QStringLiteral("Chargment page n° 1 sur 2"));
        QVERIFY(traitement_annule);
        f->detecte_lignes_verticales();
        f->traitement_ocr();  // its wait forgets the press
        QVERIFY(!traitement_annule);
        QCOMPARE(fmWait->windowTitle(), QStringLiteral("Traitement OCR en cours"));

        f->traitement_image_initial(1);
        r = answer_modal(QStringLiteral("Annuler"));
        f->traitement_ocr();
        QVERIFY2(r->pressed, qPrintable(r->error));
        QVERIFY(traitement_annule);
        traitement_annule = false;
    }

    // The advice shown depends on the page; with no step running the dialog
    // closes on its first tick.
    void attente_conseils_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("conseil_dpi");
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("5") << 5 << true;
        QTest::newRow("6") << 6 << false;
    }
    void attente_conseils()
    {
        QFETCH(int, page);
        QFETCH(bool, conseil_dpi);
        auto f = fenetre();
        bool dpi = false, chargeur = false;
        int valeur = -1;
        QTimer::singleShot(0, this, [&] {
            if (!wait_modal())
                return;
            dpi = fmWait->cxLabel2->isVisible();
            chargeur = fmWait->cxLabel3->isVisible();
            valeur = fmWait->ProgressBar1->value();
        });
        traitement_annule = true;
        fmWait->ypage = page;
        QElapsedTimer montre;
        montre.start();
        fmWait->exec();
        QVERIFY(montre.elapsed() < 5000);
        QCOMPARE(dpi, conseil_dpi);
        QCOMPARE(chargeur, !conseil_dpi);
        QCOMPARE(valeur, 0);
        QVERIFY(!traitement_annule);  // cleared by the showing
        QCOMPARE(fmWait->res, 0);
    }

    // A close asked for while a job runs waits for the job's end.
    void fermeture_pendant_un_travail()
    {
        auto f = fenetre();
        f->Checkpro->setChecked(false);
        QVERIFY(f->ouvrir_document(QStringLiteral("facture.pdf")));
        QVERIFY(prepare_page(*f, 1));
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        bool visible_pendant = false;
        bool commandes_actives = true;
        auto r = answer_modal(QStringLiteral("Annuler"), 0, [&](QWidget*) {
            commandes_actives = f->Checktiff->isEnabled() && f->ToolButton1->isEnabled();
            f->close();
            visible_pendant = f->isVisible();
        });
        f->traitement_image_initial(1);
        QVERIFY2(r->pressed, qPrintable(r->error));
        QVERIFY(visible_pendant);
        QVERIFY(!commandes_actives);
        QVERIFY(f->document.largeur_pix > 0);  // the job went to its end
        QTRY_VERIFY(!f->isVisible());
        QVERIFY(f->fermee());
        QCOMPARE(f->ImgObj, 0);
    }
};

QTEST_MAIN(tst_fenetres_ocr)
#include "tst_fenetres_ocr.moc"
