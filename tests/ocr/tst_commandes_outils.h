// Shared pieces of the tests of the batch window's commands, entry aids and
// page-image export: a dossier file or a database of the test server with the
// work period 2024 and a program folder that sees the engines of the build,
// invoice pages drawn at test time (as PDF files to recognise, or as the grey
// JPEG previews the processing stores), the batch window shown on a batch,
// the answers to its file, folder, print and question dialogs, and SQL
// read-backs.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QRectF>
#include <QPrintDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "fmWaitU.h"
#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "gridmodel.h"
#include "mariadb_test.h"
#include "modal.h"
#include "reponse_question.h"
#include "ocr_hote.h"

namespace commandes_test {

using pages_test::cols;

// ---- pages drawn at test time --------------------------------------------

inline QFont police(double points, bool gras = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(points * 300.0 / 72.0));
    f.setBold(gras);
    return f;
}

// One page of a held-back invoice run on a 300-DPI device: the invoice
// itself (its totals before tax and of VAT, no total including tax) on the
// first page, its conditions on the following ones.
inline void dessine_page(QPainter& p, int page, int pages)
{
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    auto ligne = [&p](int x, int y, const QString& t, double pts, bool gras = false) {
        p.setFont(police(pts, gras));
        p.drawText(x, y, t);
    };
    if (page == 1) {
        ligne(300, 330, QStringLiteral("FACTURE N° F2024-0153"), 20, true);
        ligne(300, 480, QStringLiteral("Société Exemple SARL"), 11);
        ligne(300, 560, QStringLiteral("12 rue des Lilas 75011 Paris"), 11);
        ligne(300, 640, QStringLiteral("SIRET 732 829 320 00074"), 11);
        ligne(300, 1232, QStringLiteral("Prestation conseil 1 250,00"), 11);
        ligne(1400, 2600, QStringLiteral("Total HT 1 250,00"), 11);
        ligne(1400, 2700, QStringLiteral("TVA 20% 250,00"), 11);
    } else {
        ligne(300, 330, QStringLiteral("CONDITIONS GÉNÉRALES - page %1 / %2").arg(page).arg(pages), 16, true);
        ligne(300, 600, QStringLiteral("Paiement à 30 jours, pénalités de retard au taux légal."), 11);
    }
}

// The run as an A4 PDF of `pages` pages.
inline bool ecrit_pdf(const QString& chemin, int pages)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            w.newPage();
        dessine_page(p, i, pages);
    }
    return p.end() && QFileInfo::exists(chemin);
}

// A page of the run as an A4 image at 300 DPI, grey.
inline QImage image_page(int page, int pages)
{
    QImage img(2480, 3508, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        dessine_page(p, page, pages);
    }
    return img.convertToFormat(QImage::Format_Grayscale8);
}

// The preview the processing stores for that page.
inline QByteArray apercu(int page, int pages)
{
    const QImage img = image_page(page, pages);
    return fenetre_ocr::jpeg_apercu(img.scaled(fenetre_ocr::taille_apercu(img.width(), img.height()),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Pages of a PDF file, -1 when it cannot be read.
inline int pages_pdf(const QString& chemin)
{
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(chemin).constData());
        return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (...) {
        return -1;
    }
}

// The box around the ink of a page image, as fractions of its size.
inline QRectF encre(const QImage& image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    int x0 = g.width(), y0 = g.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < g.height(); ++y) {
        const uchar* l = g.constScanLine(y);
        for (int x = 0; x < g.width(); ++x)
            if (l[x] < 128) {
                x0 = qMin(x0, x);
                x1 = qMax(x1, x);
                y0 = qMin(y0, y);
                y1 = qMax(y1, y);
            }
    }
    if (x1 < 0)
        return QRectF();
    return QRectF(double(x0) / g.width(), double(y0) / g.height(), double(x1 - x0 + 1) / g.width(),
                  double(y1 - y0 + 1) / g.height());
}

// ---- the dossier -----------------------------------------------------------

class banc
{
public:
    explicit banc(serveur_mariadb& serveur) : serveur_(serveur) {}

    // The start and end of a test program: the test server, the engines'
    // host and the shared message box; then the end of each case.
    void debut(ocr_hote_simple& hote)
    {
        serveur_.connecte();
        hote_ocr = &hote;
        if (!OKmessage)
            OKmessage = new TOKmessage();
    }
    void fin(ocr_hote_simple& hote)
    {
        serveur_.deconnecte();
        if (hote_ocr == &hote)
            hote_ocr = nullptr;
        delete fmWait;
        fmWait = nullptr;
    }
    void fin_cas(std::unique_ptr<TfmVURK_batch>* fenetre = nullptr)
    {
        if (fenetre && *fenetre) {
            (*fenetre)->close();
            fenetre->reset();
        }
        dossier.reset();
        serveur_.supprime_bases();
    }

    // The dossier (file, or a database of the test server), the program
    // folder seeing the engines, the scan folder and the work period 2024.
    QString prepare(bool sur_serveur)
    {
        dossier = std::make_unique<pages_test::Dossier>();
        QString e = dossier->ouvre(sur_serveur ? &serveur_ : nullptr);
        if (!e.isEmpty())
            return e;
        const QString prog = DataModule1->chemin_prog;
        if (!QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), prog + QStringLiteral("/bin_64")))
            return QStringLiteral("lien vers bin_64 impossible");
        racine = QFileInfo(prog).absolutePath();
        scans = racine + QStringLiteral("/scans");
        QDir().mkpath(scans);
        e = dossier->execute(
            QStringLiteral("update identification_societe set RENS_02 = ?, PER_DEBUT = ?, PER_FIN = ?"),
            {scans, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
        if (!e.isEmpty())
            return e;
        return dossier->societe(QStringLiteral("35600000000048"), QStringLiteral("DUPONT SA"));
    }

    // A batch row as an earlier run left it; its ID.
    int lot(const QString& fichier, int pages)
    {
        QSqlQuery q(dossier->db());
        q.prepare(QStringLiteral("insert into Batch_numerisation (Nom_fichier, Nbre_pages_doc) values (?, ?)"));
        q.addBindValue(fichier);
        q.addBindValue(pages);
        if (!q.exec())
            return 0;
        return q.lastInsertId().toInt();
    }

    // A page row of an A4 page at 300 DPI allowed for accounting, with
    // `champs` on top.
    QString page(int id, int p, const QVariantMap& champs = {})
    {
        QVariantMap m{{QStringLiteral("Largeur_pixel"), 2480},   {QStringLiteral("Hauteur_pixel"), 3508},
                      {QStringLiteral("Resolution_PPP"), 300},   {QStringLiteral("Inclinaison"), 0},
                      {QStringLiteral("option1"), QStringLiteral("FA")}, {QStringLiteral("Type_doc"), 0},
                      {QStringLiteral("traitee"), 0}};
        for (auto it = champs.cbegin(); it != champs.cend(); ++it)
            m.insert(it.key(), it.value());
        return dossier->page(id, p, m, QString());
    }

    QVariant valeur(const QString& sql, const QVariantList& valeurs = {}) const
    {
        QSqlQuery q(dossier->db());
        q.prepare(sql);
        for (const QVariant& v : valeurs)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    int compte(const QString& sql, const QVariantList& valeurs = {}) const { return valeur(sql, valeurs).toInt(); }

    QString v(int id, int p, const QString& colonne) const { return dossier->valeur(id, p, colonne); }

    std::unique_ptr<pages_test::Dossier> dossier;
    QString racine, scans;

private:
    serveur_mariadb& serveur_;
};

// ---- the window ------------------------------------------------------------

// The batch window shown (not modal) on batch `id`; null when it could not
// start or reach the batch.
inline std::unique_ptr<TfmVURK_batch> ouvre_batch(int id)
{
    auto w = std::make_unique<TfmVURK_batch>();
    if (!w->okinit)
        return nullptr;
    w->resize(1500, 950);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    QDeadlineTimer fin(10000);
    while (!w->UniTablebatch->active() && !fin.hasExpired())
        QTest::qWait(20);
    if (!w->UniTablebatch->active())
        return nullptr;
    if (id > 0 && !w->UniTablebatch->locate(QStringLiteral("ID"), id))
        return nullptr;
    QTest::qWait(50);
    return w;
}

// The grid row of page `page`, -1 when it is not shown.
inline int ligne_de(fenetre_ocr& w, int page)
{
    DatasetModel* m = w.DataSourcebatch_page;
    for (int r = 0; m && r < m->rowCount(); ++r)
        if (m->value(r, QStringLiteral("Page_BATCH")).toInt() == page)
            return r;
    return -1;
}

inline QModelIndex cellule(fenetre_ocr& w, int page, const QString& champ)
{
    DatasetModel* m = w.DataSourcebatch_page;
    return m->index(ligne_de(w, page), m->columnOfField(champ));
}

// The cell of page `page` in column `champ` becomes the current cell, as the
// arrow keys make it (a click on a cell of the selected row would also
// start its editor a moment later).
inline void clique_cellule(fenetre_ocr& w, int page, const QString& champ)
{
    QTableView* g = w.grillepage;
    if (!w.isActiveWindow()) {
        w.activateWindow();
        QTest::qWaitForWindowActive(&w);
    }
    const QModelIndex i = cellule(w, page, champ);
    g->setColumnHidden(i.column(), false);
    g->scrollTo(i);
    g->setFocus();
    g->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The cell's editor opened with F2; null when none opened.
inline QWidget* edite_cellule(fenetre_ocr& w, int page, const QString& champ)
{
    clique_cellule(w, page, champ);
    QTableView* g = w.grillepage;
    QTest::keyClick(g, Qt::Key_F2);
    QWidget* e = QApplication::focusWidget();
    return e && e != g ? e : nullptr;
}

// ---- dialogs ---------------------------------------------------------------

// Answers, once it shows, the file dialog `nom` with the path `chemin` (or
// cancels it when `chemin` is empty); `vu` is set when it was answered.
struct reponse_fichier
{
    bool vu = false;
    QString titre;
    QString depart;
};

inline std::shared_ptr<reponse_fichier> repond_fichier(const QString& nom, const QString& chemin)
{
    auto r = std::make_shared<reponse_fichier>();
    std::weak_ptr<reponse_fichier> faible = r;
    auto* t = new QTimer(qApp);
    t->setInterval(50);
    auto echeance = std::make_shared<QDeadlineTimer>(30000);
    // The answer is given again while the dialog stays open (a dialog still
    // reading its folder may not take it at once).
    QObject::connect(t, &QTimer::timeout, t, [t, faible, nom, chemin, echeance] {
        auto r = faible.lock();
        if (!r || echeance->hasExpired()) {
            t->stop();
            t->deleteLater();
            return;
        }
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible() && f->objectName() == nom)
                    d = f;
        }
        if (!d || !d->isVisible() || d->objectName() != nom) {
            if (r->vu) {
                t->stop();
                t->deleteLater();
            }
            return;
        }
        r->vu = true;
        r->titre = d->windowTitle();
        if (r->depart.isEmpty())
            r->depart = d->directory().absolutePath();
        if (chemin.isEmpty()) {
            d->reject();
        } else {
            // The path typed in the name field, as a user types it (a
            // selectFile leaves a focused field alone).
            QLineEdit* nom_fichier = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (d->fileMode() == QFileDialog::Directory) {
                d->setDirectory(chemin);
                if (nom_fichier)
                    nom_fichier->clear();
            } else if (nom_fichier) {
                nom_fichier->setText(chemin);
            } else {
                d->selectFile(chemin);
            }
            static_cast<QDialog*>(d)->accept();
        }
    });
    t->start();
    return r;
}

// Answers the print dialog: prints into the PDF file `pdf`, or cancels.
inline std::shared_ptr<ModalReply> repond_impression(const QString& pdf)
{
    if (pdf.isEmpty())
        return answer_modal(QStringLiteral("Cancel"));
    return answer_modal(QStringLiteral("Print"), 0, [pdf](QWidget* w) {
        if (auto* nom = w->findChild<QLineEdit*>(QStringLiteral("filename")))
            nom->setText(pdf);
    });
}

// Presses OK in the background window's task dialog each time it shows.
class repondeur_tache
{
public:
    repondeur_tache()
    {
        t_.setInterval(10);
        QObject::connect(&t_, &QTimer::timeout, [] {
            auto* d = qobject_cast<TAdvTaskDialog*>(QApplication::activeModalWidget());
            if (d && d->isVisible())
                press_button(d, QStringLiteral("OK"));
        });
        t_.start();
    }

private:
    QTimer t_;
};

}  // namespace commandes_test
