/*
 * Counts the pages of a PDF and writes repaired copies through qpdf. lit_pdf_repare looks at the
 * first and last kilobyte with plain reads, then hands the path to lit_qpdf, strictly first and
 * with repair only if that fails. ecrit_pdf_repare rebuilds the page tree and puts its copy
 * through the same strict lit_qpdf. Failures of qpdf are caught here and come back as an issue
 * value or a French reason.
 */
#include "pdf_repare.h"

#include <QFile>

#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

QByteArray nom_systeme(const QString& chemin)
{
    return QFile::encodeName(chemin);
}

enum class issue { lu, protege, illisible };

// Pages of the document read by qpdf, with or without its repair.
issue lit_qpdf(const QString& chemin, bool reparation, int& pages)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // Must be set before processFile: without recovery a damaged cross-reference table raises
        // an exception instead of being rebuilt, which is how the strict reading detects damage.
        pdf.setAttemptRecovery(reparation);
        pdf.processFile(nom_systeme(chemin).constData(), "");
        // Kept inside the try because walking a damaged page tree can raise as well.
        pages = static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
        return issue::lu;
    } catch (const QPDFExc& e) {
        return e.getErrorCode() == qpdf_e_password ? issue::protege : issue::illisible;
    } catch (const std::exception&) {
        return issue::illisible;
    }
}

}  // namespace

lecture_pdf lit_pdf_repare(const QString& chemin)
{
    lecture_pdf r;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        r.raison = QStringLiteral("fichier illisible : ") + f.errorString();
        return r;
    }
    // The returns before qpdf is called leave pages at -1 and protege false, which pdf_illisible
    // takes as unreadable.
    const qint64 taille = f.size();
    if (taille == 0) {
        r.raison = QStringLiteral("fichier vide");
        return r;
    }
    if (!f.read(1024).contains("%PDF-")) {
        r.raison = QStringLiteral("fichier qui n'est pas un document PDF");
        return r;
    }
    // A file of 5000 bytes is read from 3976; one of 300 would give -724, so it is read from 0.
    f.seek(qMax<qint64>(0, taille - 1024));
    const bool fin_presente = f.read(1024).contains("%%EOF");
    f.close();
    r.fin_absente = !fin_presente;

    // As it stands first: the repair reads the whole file again.
    int pages = -1;
    issue i = lit_qpdf(chemin, false, pages);
    // A protected document is not tried again: repair does not replace the password.
    if (i == issue::illisible)
        i = lit_qpdf(chemin, true, pages);
    switch (i) {
    case issue::protege:
        r.protege = true;
        r.raison = QStringLiteral("document PDF protégé");
        break;
    case issue::illisible:
        r.raison = fin_presente ? QStringLiteral("document PDF illisible, même après réparation")
                                : QStringLiteral("document PDF incomplet, illisible même après réparation");
        break;
    case issue::lu:
        r.pages = pages;
        // pages is 0 here, not -1, so pdf_illisible answers false although a reason is set.
        if (pages == 0)
            r.raison = QStringLiteral("document PDF sans page");
        break;
    }
    return r;
}

bool pdf_illisible(const lecture_pdf& l)
{
    return l.pages < 0 && !l.protege;
}

QString ecrit_pdf_repare(const QString& source, const QString& cible)
{
    int pages = -1;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(true);
        pdf.processFile(nom_systeme(source).constData(), "");
        QPDFPageDocumentHelper aides(pdf);
        // The page tree written anew, flat: every page under the root with
        // what it inherited, and the count it really has (a reader that
        // trusts a wrong count loses pages or finds empty ones).
        aides.pushInheritedAttributesToPage();
        // The list is taken before /Kids is replaced, while the old tree can still be walked.
        const std::vector<QPDFPageObjectHelper> liste = aides.getAllPages();
        pages = static_cast<int>(liste.size());
        if (pages < 1)
            return QStringLiteral("document PDF sans page");
        QPDFObjectHandle arbre = pdf.getRoot().getKey("/Pages");
        std::vector<QPDFObjectHandle> enfants;
        for (const QPDFPageObjectHelper& page : liste) {
            QPDFObjectHandle objet = page.getObjectHandle();
            // Without this a page would still point to an intermediate node that the flat tree no
            // longer holds.
            objet.replaceKey("/Parent", arbre);
            enfants.push_back(objet);
        }
        arbre.replaceKey("/Kids", QPDFObjectHandle::newArray(enfants));
        arbre.replaceKey("/Count", QPDFObjectHandle::newInteger(pages));
        // qpdf fetches objects from the source while it writes, so `cible` must be a different
        // file from `source`.
        QPDFWriter ecriture(pdf, nom_systeme(cible).constData());
        ecriture.write();
    } catch (const QPDFExc& e) {
        return e.getErrorCode() == qpdf_e_password ? QStringLiteral("document PDF protégé")
                                                   : QStringLiteral("réparation du document PDF impossible : ")
                                                         + QString::fromLocal8Bit(e.what());
    } catch (const std::exception& e) {
        return QStringLiteral("réparation du document PDF impossible : ") + QString::fromLocal8Bit(e.what());
    }
    int relues = -1;
    // Read without repair, so a copy that itself needs repairing is refused, as is one that gives
    // 11 pages where 12 were written.
    if (lit_qpdf(cible, false, relues) != issue::lu || relues != pages)
        return QStringLiteral("réparation du document PDF impossible : copie réparée incomplète");
    return QString();
}
