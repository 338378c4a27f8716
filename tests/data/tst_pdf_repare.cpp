// Damaged PDF files read as a PDF reader reads them, the repaired copy that
// the page rendering draws from, and the looks that tell a file still being
// written from a file at rest.
#include "fichiers_stables.h"
#include "pdf_abimes.h"
#include "pdf_repare.h"
#include "Updf.h"

#include <QDir>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <poppler-qt6.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <utime.h>

using pdf_abimes::abimage;
Q_DECLARE_METATYPE(pdf_abimes::abimage)

namespace {

// Three pages, each with its own title.
bool ecrit_trois_pages(const QString& chemin)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setResolution(300);
    QPainter p(&w);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(60);
    p.setFont(f);
    for (int i = 1; i <= 3; ++i) {
        if (i > 1)
            w.newPage();
        p.drawText(200, 300, QStringLiteral("FACTURE PAGE %1").arg(i));
    }
    return p.end();
}

bool ecrit(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

// The title of each page as poppler reads it; empty entries for pages it
// cannot give.
QStringList titres_poppler(const QString& chemin)
{
    QStringList t;
    std::unique_ptr<Poppler::Document> d = Poppler::Document::load(chemin);
    if (!d)
        return {QStringLiteral("<illisible>")};
    for (int i = 0; i < d->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> p = d->page(i);
        t << (p ? p->text(QRectF()).simplified() : QString());
    }
    return t;
}

const QStringList trois_titres = {QStringLiteral("FACTURE PAGE 1"), QStringLiteral("FACTURE PAGE 2"),
                                  QStringLiteral("FACTURE PAGE 3")};

}  // namespace

class TstPdfRepare : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp_;
    QString intact_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        intact_ = tmp_.filePath(QStringLiteral("intact.pdf"));
        QVERIFY(ecrit_trois_pages(intact_));
        QCOMPARE(titres_poppler(intact_), trois_titres);
    }

    // What the reading says of each damage, and the repaired copy: every
    // page with its text, as poppler reads it, for every damage a reader
    // repairs.
    void damaged_pdf_read_as_a_reader_does_data()
    {
        QTest::addColumn<abimage>("dommage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("raison");
        QTest::addColumn<bool>("lu_sans_reparation");  // by qpdf without its recovery
        QTest::newRow("whole") << abimage::aucun << 3 << QString() << true;
        QTest::newRow("xref offsets shifted") << abimage::xref_decale << 3 << QString() << false;
        QTest::newRow("wrong stream lengths") << abimage::longueur_fausse << 3 << QString() << true;
        QTest::newRow("no startxref") << abimage::sans_startxref << 3 << QString() << false;
        QTest::newRow("page tree miscounts") << abimage::compte_faux << 3 << QString() << true;
        QTest::newRow("cut short") << abimage::tronque << -1
                                   << "document PDF incomplet, illisible même après réparation" << false;
        QTest::newRow("garbage") << abimage::illisible << -1
                                 << "document PDF illisible, même après réparation" << false;
    }
    void damaged_pdf_read_as_a_reader_does()
    {
        QFETCH(abimage, dommage);
        QFETCH(int, pages);
        QFETCH(QString, raison);
        QFETCH(bool, lu_sans_reparation);
        const QString abime = tmp_.filePath(QStringLiteral("abime_%1.pdf").arg(QTest::currentDataTag()));
        const QString e = pdf_abimes::abime_fichier(intact_, abime, dommage);
        QVERIFY2(e.isEmpty(), qPrintable(e));

        bool lu = true;
        try {
            QPDF pdf;
            pdf.setSuppressWarnings(true);
            pdf.setAttemptRecovery(false);
            pdf.processFile(QFile::encodeName(abime).constData());
            lu = QPDFPageDocumentHelper(pdf).getAllPages().size() == 3;
        } catch (const std::exception&) {
            lu = false;
        }
        QCOMPARE(lu, lu_sans_reparation);

        const lecture_pdf l = lit_pdf_repare(abime);
        QCOMPARE(l.pages, pages);
        QCOMPARE(l.raison, raison);
        QCOMPARE(pdf_illisible(l), pages < 0);
        QVERIFY(!l.protege);

        const QString copie = tmp_.filePath(QStringLiteral("copie_%1.pdf").arg(QTest::currentDataTag()));
        const QString r = ecrit_pdf_repare(abime, copie);
        if (pages < 0) {
            QVERIFY(r.startsWith(QStringLiteral("réparation du document PDF impossible")));
            return;
        }
        QVERIFY2(r.isEmpty(), qPrintable(r));
        // The copy is whole: it reads with every page (ecrit_pdf_repare
        // read it back without repair).
        const lecture_pdf c = lit_pdf_repare(copie);
        QCOMPARE(c.pages, 3);
        QCOMPARE(titres_poppler(copie), trois_titres);
    }

    // Poppler alone loses a page of the miscounting page tree: the reason
    // the page rendering goes through the repaired copy.
    void poppler_alone_trusts_a_wrong_page_count()
    {
        const QString abime = tmp_.filePath(QStringLiteral("compte.pdf"));
        QVERIFY(pdf_abimes::abime_fichier(intact_, abime, abimage::compte_faux).isEmpty());
        QCOMPARE(titres_poppler(abime).size(), 2);
    }

    // Files that are no PDF to read, each with its reason.
    void files_that_are_no_readable_pdf_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("raison");
        QTest::addColumn<bool>("illisible");
        QTest::newRow("empty") << QByteArray() << "fichier vide" << true;
        QTest::newRow("text") << QByteArray("pas un document\n") << "fichier qui n'est pas un document PDF" << true;
    }
    void files_that_are_no_readable_pdf()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, raison);
        QFETCH(bool, illisible);
        const QString f = tmp_.filePath(QStringLiteral("autre.pdf"));
        QVERIFY(ecrit(f, octets));
        const lecture_pdf l = lit_pdf_repare(f);
        QCOMPARE(l.raison, raison);
        QCOMPARE(pdf_illisible(l), illisible);
    }

    // A protected document reads (it is whole) but cannot be processed;
    // it is no unreadable file. A document without page neither.
    void protected_and_pageless_documents_are_readable()
    {
        const QString protege = tmp_.filePath(QStringLiteral("protege.pdf"));
        {
            QPDF pdf;
            pdf.processFile(QFile::encodeName(intact_).constData());
            QPDFWriter w(pdf, QFile::encodeName(protege).constData());
            w.setR6EncryptionParameters("secret", "proprietaire", true, true, true, true, true, true, qpdf_r3p_full,
                                        true);
            w.write();
        }
        lecture_pdf l = lit_pdf_repare(protege);
        QVERIFY(l.protege);
        QCOMPARE(l.raison, QStringLiteral("document PDF protégé"));
        QVERIFY(!pdf_illisible(l));
        QCOMPARE(ecrit_pdf_repare(protege, tmp_.filePath(QStringLiteral("p.pdf"))),
                 QStringLiteral("document PDF protégé"));

        const QString vide = tmp_.filePath(QStringLiteral("sans_page.pdf"));
        {
            QPDF pdf;
            pdf.emptyPDF();
            QPDFWriter w(pdf, QFile::encodeName(vide).constData());
            w.write();
        }
        l = lit_pdf_repare(vide);
        QCOMPARE(l.pages, 0);
        QCOMPARE(l.raison, QStringLiteral("document PDF sans page"));
        QVERIFY(!pdf_illisible(l));
    }

    // "Traitement scan" merges damaged documents of the drop folder like
    // whole ones: every page of each, in order, in one batch file that
    // reads without repair.
    void damaged_documents_merge_whole()
    {
        const QString depot = tmp_.filePath(QStringLiteral("depot"));
        QVERIFY(QDir().mkpath(depot));
        const QList<abimage> dommages{abimage::xref_decale, abimage::longueur_fausse, abimage::sans_startxref,
                                      abimage::compte_faux};
        for (int i = 0; i < dommages.size(); ++i) {
            const QString e = pdf_abimes::abime_fichier(intact_, depot + QStringLiteral("/f%1.pdf").arg(i), dommages[i]);
            QVERIFY2(e.isEmpty(), qPrintable(e));
        }
        int ajoutees = 0, trouvees = 0;
        const QString batch = fusion_batch_pdf(depot, QString(), ajoutees, trouvees);
        QVERIFY(!batch.isEmpty());
        QCOMPARE(trouvees, 12);
        QCOMPARE(ajoutees, 12);
        QStringList attendus;
        for (int i = 0; i < dommages.size(); ++i)
            attendus << trois_titres;
        QCOMPARE(titres_poppler(batch), attendus);
        QCOMPARE(lit_pdf_repare(batch).pages, 12);
    }

    // A file is stable once two looks, far enough apart, saw it unchanged:
    // the first look only notes it; a change of its size, of its time (even
    // with the same size) or of the file itself starts again; a file gone
    // is not stable. The age of its time plays no part: a file dated in the
    // future (a server's clock ahead) or long ago is judged the same way.
    void stable_between_two_looks()
    {
        veille_ecriture veille(300);
        const QString f = tmp_.filePath(QStringLiteral("scan.pdf"));
        QVERIFY(ecrit(f, "%PDF-1.4 debut"));
        QVERIFY(!veille.stable(f));
        QVERIFY(!veille.stable(f));  // too soon after the first look
        QThread::msleep(350);
        QVERIFY(veille.stable(f));

        // It grows: the next looks start again.
        QFile ajout(f);
        QVERIFY(ajout.open(QIODevice::Append));
        ajout.write(" suite");
        ajout.close();
        QVERIFY(!veille.stable(f));
        QThread::msleep(350);
        QVERIFY(veille.stable(f));

        // Same size, another time.
        const vue_fichier avant = regarde_fichier(f);
        struct utimbuf t = {0, 0};
        t.actime = t.modtime = time(nullptr) + 3600;  // an hour ahead
        QCOMPARE(::utime(QFile::encodeName(f).constData(), &t), 0);
        QVERIFY(!stable_entre_deux_vues(avant, regarde_fichier(f)));
        QVERIFY(!veille.stable(f));
        QThread::msleep(350);
        QVERIFY(veille.stable(f));

        // Another file put in its place, same size and time.
        const QString autre = tmp_.filePath(QStringLiteral("autre_scan.pdf"));
        QVERIFY(ecrit(autre, "%PDF-1.4 debut suite"));
        QCOMPARE(::utime(QFile::encodeName(autre).constData(), &t), 0);
        QVERIFY(QFile::remove(f));
        QVERIFY(QFile::rename(autre, f));
        QVERIFY(!veille.stable(f));

        // Gone, then back: noted again from its return.
        QVERIFY(QFile::remove(f));
        QVERIFY(!veille.stable(f));
        QVERIFY(!regarde_fichier(f).existe);
        QVERIFY(ecrit(f, "%PDF-1.4"));
        QVERIFY(!veille.stable(f));

        // Forgotten (taken by the task): the next look only notes it.
        QThread::msleep(350);
        QVERIFY(veille.stable(f));
        veille.oublie(f);
        QVERIFY(!veille.stable(f));

        // A folder is no file.
        QVERIFY(!regarde_fichier(tmp_.path()).existe);
        QVERIFY(!veille.stable(tmp_.path()));
    }
};

QTEST_MAIN(TstPdfRepare)
#include "tst_pdf_repare.moc"
