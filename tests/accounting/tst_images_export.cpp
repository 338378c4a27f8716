// The page images of the QUADRATUS and Cegid exports on real dossiers (a
// dossier file, and a server dossier when one is reachable through
// TALVANE_TEST_MYSQL_HOST): the stored JPEG previews become PDF files under
// the exact names the records carry, the pages linked to a page are merged
// into its file in page order and keep their own one-page files, every file
// a record names exists; a page without image, an image that cannot be
// converted or an export file that cannot be written leave neither the
// export file nor any page file behind.

#include "Udatamodule1.h"
#include "dossier_pages.h"
#include "export_cegid.h"
#include "export_fixtures.h"
#include "images_export_pdf.h"
#include "largeurs_pdf.h"
#include "lance_export.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace pages_test;
using namespace export_test;
using pdf_test::largeurs;

namespace {

// The preview of a page: a JPEG at 72 dots per inch whose width in pixels
// (and so in points in its PDF) tells the page apart.
QByteArray apercu(int page)
{
    QImage image(200 + 10 * page, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(20, 20, 50, 50 + page, Qt::black);
    p.end();
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 85);
    return jpeg;
}

QList<int> pages_attendues(std::initializer_list<int> pages)
{
    QList<int> r;
    for (int p : pages)
        r.append(200 + 10 * p);
    return r;
}

// Two rows (supplier and charge) for a page of batch 12.
void ajoute_piece(table_ecritures& t, int page, int piece)
{
    ligne_ecriture a = table_exemple().at(0);
    ligne_ecriture b = table_exemple().at(1);
    for (ligne_ecriture* l : {&a, &b}) {
        l->NUM_PAGE = page;
        l->Piece = piece;
        l->REF_PIECE = QStringLiteral("AB000012%1").arg(page, 5, 10, QLatin1Char('0'));
    }
    t.ajoute(a);
    t.ajoute(b);
}

// The files of a folder and its sub-folders, hidden ones included, as
// paths relative to it.
QStringList contenu(const QString& dossier)
{
    QStringList r;
    QDir d(dossier);
    for (const QFileInfo& f : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (f.isDir()) {
            r << f.fileName() + u'/';
            for (const QString& s : contenu(f.absoluteFilePath()))
                r << f.fileName() + u'/' + s;
        } else {
            r << f.fileName();
        }
    }
    return r;
}

}  // namespace

class tst_images_export : public banc_pages
{
    Q_OBJECT

public:
    tst_images_export() : banc_pages(QStringLiteral("tst_images_export")) {}

private:
    // Batch 12: page 3 linked to the two pages before it, page 5 to the page
    // after it, page 8 alone; pages 1, 2, 4, 6, 7 have no entry of their own.
    QString remplit(Dossier& d)
    {
        for (int p = 1; p <= 8; ++p) {
            const int liees = p == 3 ? 2 : p == 5 ? -1 : 0;
            const QString e = d.page(12, p, cols({{"Document", apercu(p)}, {"Page_document", liees}}), QString());
            if (!e.isEmpty())
                return e;
        }
        return QString();
    }

    table_ecritures table_pages() const
    {
        table_ecritures t;
        ajoute_piece(t, 3, 1);
        ajoute_piece(t, 5, 2);
        ajoute_piece(t, 8, 3);
        return t;
    }

    void verifie_quadra(Dossier& d)
    {
        QTemporaryDir dir;
        const QString fichier = dir.filePath(QStringLiteral("16122026035907/E QUADRA ASCII.txt"));
        const issue_export r = lance_export_dossier(export_index_quadra, table_pages(), contexte(fichier), d.db());
        QVERIFY2(r.reussi, qPrintable(r.message));
        const QString f = dir.filePath(QStringLiteral("16122026035907/"));
        QCOMPARE(contenu(f), QStringList({"00120001.PDF", "00120002.PDF", "00120003.PDF", "00120005.PDF",
                                          "00120006.PDF", "00120008.PDF", "E QUADRA ASCII.txt"}));
        QCOMPARE(largeurs(f + "00120003.PDF"), pages_attendues({1, 2, 3}));
        QCOMPARE(largeurs(f + "00120001.PDF"), pages_attendues({1}));
        QCOMPARE(largeurs(f + "00120002.PDF"), pages_attendues({2}));
        QCOMPARE(largeurs(f + "00120005.PDF"), pages_attendues({5, 6}));
        QCOMPARE(largeurs(f + "00120006.PDF"), pages_attendues({6}));
        QCOMPARE(largeurs(f + "00120008.PDF"), pages_attendues({8}));
        // Every file an entry record names is there, under that exact name.
        bool termine = false;
        int m = 0;
        for (const QByteArray& e : enregistrements(fichier, termine)) {
            if (!e.startsWith('M'))
                continue;
            ++m;
            QVERIFY2(QFileInfo(f + QString::fromLatin1(e.mid(181, 12))).isFile(), e.constData());
        }
        QCOMPARE(m, 6);
        QCOMPARE(r.images.size(), 6);
    }

private Q_SLOTS:
    // The pages of a document: the page itself and the |n| pages before it
    // (n > 0) or after it (n < 0), as the review grid links them and the
    // entries view and the history merge them; never a page before the first.
    void pages_du_document_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("liees");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("alone") << 5 << 0 << QList<int>{5};
        QTest::newRow("1: the page before") << 5 << 1 << QList<int>{4, 5};
        QTest::newRow("-1: the page after") << 5 << -1 << QList<int>{5, 6};
        QTest::newRow("3: three before") << 5 << 3 << QList<int>{2, 3, 4, 5};
        QTest::newRow("-3: three after") << 5 << -3 << QList<int>{5, 6, 7, 8};
        QTest::newRow("before the first page") << 2 << 3 << QList<int>{1, 2};
    }

    void pages_du_document()
    {
        QFETCH(int, page);
        QFETCH(int, liees);
        QFETCH(QList<int>, pages);
        QCOMPARE(::pages_du_document(page, liees), pages);
    }

    void quadra_pages_liees()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        verifie_quadra(d);
    }

    void cegid_pages_liees()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        QTemporaryDir dir;
        const QString fichier = dir.filePath(QStringLiteral("16122026035907/E CEGID.TRA"));
        const issue_export r = lance_export_dossier(export_index_cegid, table_pages(), contexte(fichier), d.db());
        QVERIFY2(r.reussi, qPrintable(r.message));
        const QString f = dir.filePath(QStringLiteral("16122026035907/"));
        QCOMPARE(contenu(f), QStringList({"AB00001200001.PDF", "AB00001200002.PDF", "AB00001200003.PDF",
                                          "AB00001200005.PDF", "AB00001200006.PDF", "AB00001200008.PDF",
                                          "E CEGID.TRA"}));
        QCOMPARE(largeurs(f + "AB00001200003.PDF"), pages_attendues({1, 2, 3}));
        QCOMPARE(largeurs(f + "AB00001200005.PDF"), pages_attendues({5, 6}));
        QCOMPARE(largeurs(f + "AB00001200008.PDF"), pages_attendues({8}));
        QCOMPARE(largeurs(f + "AB00001200002.PDF"), pages_attendues({2}));
        bool termine = false;
        int lignes_pdf = 0;
        for (const QByteArray& e : enregistrements(fichier, termine)) {
            if (e.size() != longueur_pdf_cegid)
                continue;
            ++lignes_pdf;
            const QByteArray nom = e.mid(83, 38).trimmed();
            QVERIFY(nom.startsWith(".\\"));
            QVERIFY2(QFileInfo(f + QString::fromLatin1(nom.mid(2))).isFile(), nom.constData());
        }
        QCOMPARE(lignes_pdf, 6);
    }

    // A linked page without image is left out of the document; the page of
    // an entry row without image refuses the export.
    void page_liee_sans_image()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        OK(d.execute(QStringLiteral("update Batch_numerisation_page set Document = NULL where Page_BATCH = 2")));
        QTemporaryDir dir;
        const QString fichier = dir.filePath(QStringLiteral("Q/E.txt"));
        const issue_export r = lance_export_dossier(export_index_quadra, table_pages(), contexte(fichier), d.db());
        QVERIFY2(r.reussi, qPrintable(r.message));
        QCOMPARE(largeurs(dir.filePath(QStringLiteral("Q/00120003.PDF"))), pages_attendues({1, 3}));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Q/00120002.PDF"))));
    }

    void page_sans_image_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("etat");
        QTest::newRow("quadra image nulle") << int(export_index_quadra) << "nulle";
        QTest::newRow("quadra page absente") << int(export_index_quadra) << "absente";
        QTest::newRow("cegid image nulle") << int(export_index_cegid) << "nulle";
        QTest::newRow("cegid page absente") << int(export_index_cegid) << "absente";
    }

    void page_sans_image()
    {
        QFETCH(int, index);
        QFETCH(QString, etat);
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        OK(d.execute(etat == QLatin1String("nulle")
                         ? QStringLiteral("update Batch_numerisation_page set Document = NULL where Page_BATCH = 5")
                         : QStringLiteral("delete from Batch_numerisation_page where Page_BATCH = 5")));
        QTemporaryDir dir;
        const QString fichier = dir.filePath(QStringLiteral("16122026035907/E.TRA"));
        const issue_export r = lance_export_dossier(index, table_pages(), contexte(fichier), d.db());
        QVERIFY(!r.reussi);
        QVERIFY(r.alerte);
        QCOMPARE(r.message, QStringLiteral("Export impossible : image du document absente du dossier pour 1 page(s)\r"
                                           "N° import 12 page 5\rPas de nouvelle exportation!"));
        QCOMPARE(contenu(dir.path()), QStringList());
    }

    void image_illisible()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        OK(d.execute(QStringLiteral("update Batch_numerisation_page set Document = ? where Page_BATCH = 6"),
                     {QByteArray("pas une image JPEG")}));
        Repondeur repondeur;
        QTemporaryDir dir;
        const QString fichier = dir.filePath(QStringLiteral("16122026035907/E.txt"));
        const issue_export r = lance_export_dossier(export_index_quadra, table_pages(), contexte(fichier), d.db());
        QVERIFY(!r.reussi);
        QVERIFY(r.alerte);
        // One message, the export's, with the conversion's reason.
        QCOMPARE(r.message, QStringLiteral("Conversion en PDF impossible : image du N° import 12 page 6\r"
                                           "Conversion impossible mémoire insuffisante\r"
                                           "Pas de nouvelle exportation!"));
        QCOMPARE(repondeur.textes, QStringList());
        QCOMPARE(contenu(dir.path()), QStringList());
    }

    void fichier_d_export_impossible()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        QTemporaryDir dir;
        // A folder stands where the export file should go.
        const QString fichier = dir.filePath(QStringLiteral("X/E.txt"));
        QVERIFY(QDir().mkpath(fichier));
        const issue_export r = lance_export_dossier(export_index_quadra, table_pages(), contexte(fichier), d.db());
        QVERIFY(!r.reussi);
        QVERIFY2(r.message.startsWith(QStringLiteral("Ecriture du fichier impossible : ") + fichier + " : "),
                 qPrintable(r.message));
        QCOMPARE(contenu(dir.path()), QStringList({"X/", "X/E.txt/"}));
    }

    // A second export into the same folder replaces the files whole.
    void export_refait()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        QTemporaryDir dir;
        const QString fichier = dir.filePath(QStringLiteral("Q/E.txt"));
        QVERIFY(lance_export_dossier(export_index_quadra, table_pages(), contexte(fichier), d.db()).reussi);
        OK(d.execute(QStringLiteral("update Batch_numerisation_page set Page_document = 0 where Page_BATCH = 3")));
        const issue_export r = lance_export_dossier(export_index_quadra, table_pages(), contexte(fichier), d.db());
        QVERIFY2(r.reussi, qPrintable(r.message));
        QCOMPARE(largeurs(dir.filePath(QStringLiteral("Q/00120003.PDF"))), pages_attendues({3}));
        QVERIFY(!contenu(dir.path()).join(u' ').contains(QStringLiteral(".images")));
    }

    // A linked page that has entries of its own keeps its own document in
    // the file its records name; the documents that take it in still hold it.
    void page_liee_avec_ses_ecritures()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        OK(d.execute(QStringLiteral("update Batch_numerisation_page set Page_document = 1 where Page_BATCH = 6")));
        table_ecritures t = table_pages();
        ajoute_piece(t, 2, 4);
        ajoute_piece(t, 6, 5);
        QTemporaryDir dir;
        const QString fichier = dir.filePath(QStringLiteral("Q/E.txt"));
        const issue_export r = lance_export_dossier(export_index_quadra, t, contexte(fichier), d.db());
        QVERIFY2(r.reussi, qPrintable(r.message));
        const QString f = dir.filePath(QStringLiteral("Q/"));
        QCOMPARE(largeurs(f + "00120003.PDF"), pages_attendues({1, 2, 3}));
        QCOMPARE(largeurs(f + "00120002.PDF"), pages_attendues({2}));
        // Pages 5 and 6 are linked both ways: each file holds the two pages.
        QCOMPARE(largeurs(f + "00120005.PDF"), pages_attendues({5, 6}));
        QCOMPARE(largeurs(f + "00120006.PDF"), pages_attendues({5, 6}));
        QCOMPARE(r.images.size(), 6);
    }

    void dossier_serveur()
    {
        BESOIN_MARIADB(serveur);
        const QString base = serveur.nouvelle_base();
        Dossier d;
        OK(d.ouvre(serveur, base));
        OK(remplit(d));
        verifie_quadra(d);
    }
};

QTEST_MAIN(tst_images_export)
#include "tst_images_export.moc"
