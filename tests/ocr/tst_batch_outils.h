// Shared pieces of the batch tests: a dossier file with its scan folder and
// work period, the engines of the build reachable from the program folder,
// invoice PDFs drawn at test time, SQL read-backs, a watch on the message
// boxes and a hand on the wait dialog's "Annuler".
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtTest>

#include <memory>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "fenetres_dossier.h"
#include "fmWaitU.h"
#include "ocr_hote.h"

namespace batch_test {

// A dossier file whose program folder sees the engines of the build
// ("bin_64" always, "bin" for the PRO edition), with a scan folder and the
// work period 2024.
class banc
{
public:
    QString prepare(bool pro = false)
    {
        const QString e = dossier.ouvre();
        if (!e.isEmpty())
            return e;
        const QString prog = dossier.racine() + QStringLiteral("/programme");
        if (!QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), prog + QStringLiteral("/bin_64")))
            return QStringLiteral("lien vers bin_64 impossible");
        if (pro && !QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin"), prog + QStringLiteral("/bin")))
            return QStringLiteral("lien vers bin impossible");
        scans = dossier.racine() + QStringLiteral("/scans");
        QDir().mkpath(scans);
        const QString w = dossier.ecrit({{QStringLiteral("RENS_02"), scans},
                                         {QStringLiteral("PER_DEBUT"), QStringLiteral("2024-01-01")},
                                         {QStringLiteral("PER_FIN"), QStringLiteral("2024-12-31")}});
        if (!w.isEmpty())
            return w;
        hote_ocr = &hote;
        if (!OKmessage)
            OKmessage = new TOKmessage();
        return QString();
    }

    ~banc()
    {
        if (hote_ocr == &hote)
            hote_ocr = nullptr;
    }

    dossier_sqlite dossier;
    ocr_hote_simple hote;
    QString scans;
};

// One line of an invoice page, in DejaVu Sans at `points` (300 DPI page).
inline void ligne(QPainter& p, int x, int y, const QString& texte, double points = 11, bool gras = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(points * 300.0 / 72.0));
    f.setBold(gras);
    p.setFont(f);
    p.drawText(x, y, texte);
}

// A PDF of `pages` A4 pages: an invoice on the first (unless `facture` is
// false), pages of terms after it. Empty on success, else the reason.
inline QString ecrit_pdf(const QString& chemin, int pages, bool facture = true)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setResolution(300);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&w))
        return QStringLiteral("PDF impossible : ") + chemin;
    p.setPen(Qt::black);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            w.newPage();
        if (i == 1 && facture) {
            ligne(p, 200, 330, QStringLiteral("FACTURE N° F2024-0153"), 20, true);
            ligne(p, 200, 480, QStringLiteral("Société Exemple SARL, 12 rue des Lilas, 75011 Paris"));
            ligne(p, 200, 560, QStringLiteral("SIRET 732 829 320 00074"));
            ligne(p, 200, 640, QStringLiteral("Date : 15/03/2024"));
            ligne(p, 200, 900, QStringLiteral("Désignation                 Quantité        Montant"));
            ligne(p, 200, 1000, QStringLiteral("Prestation de conseil          5           1 250,00"));
            ligne(p, 1400, 2600, QStringLiteral("Total HT      1 250,00"));
            ligne(p, 1400, 2700, QStringLiteral("TVA 20%         250,00"));
            ligne(p, 1400, 2800, QStringLiteral("Total TTC     1 500,00"));
        } else {
            ligne(p, 200, 330, QStringLiteral("CONDITIONS GÉNÉRALES - page %1 / %2").arg(i).arg(pages), 16, true);
            ligne(p, 200, 600, QStringLiteral("Paiement à 30 jours, pénalités de retard au taux légal."));
            ligne(p, 200, 700, QStringLiteral("Indemnité forfaitaire pour frais de recouvrement : 40 euros."));
        }
    }
    p.end();
    if (!QFileInfo::exists(chemin))
        return QStringLiteral("PDF absent : ") + chemin;
    // The writer sizes pages in whole points (595 x 842, 2479 pixels wide at
    // 300 DPI); the page box is widened to the A4 scan of 2480 x 3508 pixels.
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(chemin).constData());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
            page.getObjectHandle().replaceKey(
                "/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                 QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                                 QPDFObjectHandle::newReal(595.21, 2), QPDFObjectHandle::newReal(841.93, 2)}));
        const QByteArray sortie = QFile::encodeName(chemin + QStringLiteral(".tmp"));
        QPDFWriter w(pdf, sortie.constData());
        w.write();
    } catch (const std::exception& e) {
        return QStringLiteral("boîte de page : ") + QString::fromLocal8Bit(e.what());
    }
    QFile::remove(chemin);
    return QFile::rename(chemin + QStringLiteral(".tmp"), chemin) ? QString() : QStringLiteral("PDF non renommé");
}

inline QSqlDatabase base()
{
    return QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
}

// One value of the first row of `sql`, values bound in order.
inline QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
{
    QSqlQuery q(base());
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

// Every row of `sql` as field -> value.
inline QList<QVariantMap> lignes(const QString& sql, const QVariantList& valeurs = {})
{
    QList<QVariantMap> r;
    QSqlQuery q(base());
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec())
        return r;
    while (q.next()) {
        QVariantMap m;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            m.insert(rec.fieldName(i), q.value(i));
        r << m;
    }
    return r;
}

inline QString execute(const QString& sql, const QVariantList& valeurs = {})
{
    QSqlQuery q(base());
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    return q.exec() ? QString() : q.lastError().text();
}

inline QList<int> pages_du_batch(int id)
{
    QList<int> r;
    for (const QVariantMap& m :
         lignes(QStringLiteral("select Page_BATCH from Batch_numerisation_page where ID_BATCH = ? order by Page_BATCH"),
                {id}))
        r << m.value(QStringLiteral("Page_BATCH")).toInt();
    return r;
}

inline int id_batch(const QString& nom_fichier)
{
    const QVariant v = valeur(QStringLiteral("select ID from Batch_numerisation where Nom_fichier = ?"), {nom_fichier});
    return v.isNull() ? 0 : v.toInt();
}

// A batch row written with SQL, as an earlier run left it; its ID.
inline int ajoute_batch(const QString& nom_fichier, int pages)
{
    QSqlQuery q(base());
    q.prepare(QStringLiteral("insert into Batch_numerisation (Nom_fichier, Nbre_pages_doc) values (?, ?)"));
    q.addBindValue(nom_fichier);
    q.addBindValue(pages);
    if (!q.exec())
        return 0;
    return q.lastInsertId().toInt();
}

// A page row of batch `id`: an invoice page of 2480 x 3508 pixels allowed
// for accounting, with `champs` on top.
inline QString ajoute_page(int id, int page, const QVariantMap& champs = {})
{
    QVariantMap m{{QStringLiteral("ID_BATCH"), id},
                  {QStringLiteral("Page_BATCH"), page},
                  {QStringLiteral("Largeur_pixel"), 2480},
                  {QStringLiteral("Hauteur_pixel"), 3508},
                  {QStringLiteral("Resolution_PPP"), 300},
                  {QStringLiteral("Inclinaison"), 0},
                  {QStringLiteral("option1"), QStringLiteral("FA")},
                  {QStringLiteral("autorise_compta"), QStringLiteral("O")},
                  {QStringLiteral("Type_doc"), 0}};
    for (auto it = champs.cbegin(); it != champs.cend(); ++it)
        m.insert(it.key(), it.value());
    QStringList marques;
    for (int i = 0; i < m.size(); ++i)
        marques << QStringLiteral("?");
    QSqlQuery q(base());
    q.prepare(QStringLiteral("insert into Batch_numerisation_page (") + m.keys().join(QLatin1Char(',')) +
              QStringLiteral(") values (") + marques.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (const QVariant& v : m)
        q.addBindValue(v);
    return q.exec() ? QString() : q.lastError().text();
}

// Everything the history log received today.
inline QString journal()
{
    QString texte;
    if (!DataModule1)
        return texte;
    QDir d(DataModule1->chemin_log);
    for (const QFileInfo& f : d.entryInfoList({QStringLiteral("talvane histo*")}, QDir::Files)) {
        QFile fichier(f.filePath());
        if (fichier.open(QIODevice::ReadOnly))
            texte += QString::fromUtf8(fichier.readAll());
    }
    return texte;
}

// Keeps the text of every shared message box that shows and answers OK to
// those that wait, whatever else is modal meanwhile (the wait dialog).
class repondeur_messages : public QObject
{
public:
    explicit repondeur_messages(bool repond = true) : repond_(repond)
    {
        qApp->installEventFilter(this);
        t_.setInterval(10);
        connect(&t_, &QTimer::timeout, this, [this] {
            auto* m = qobject_cast<TOKmessage*>(QApplication::activeModalWidget());
            if (repond_ && m && m->isVisible() && m->cxButton1 && m->cxButton1->isVisible())
                QTest::mouseClick(m->cxButton1, Qt::LeftButton);
        });
        t_.start();
    }
    ~repondeur_messages() override { qApp->removeEventFilter(this); }
    QStringList textes;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* m = qobject_cast<TOKmessage*>(o))
                textes << m->message();
        return false;
    }

private:
    bool repond_;
    QTimer t_;
};

// Presses "Annuler" in the wait dialog each time it shows (the press that
// counts is the one of the last wait of a page).
class main_sur_annuler : public QObject
{
public:
    main_sur_annuler()
    {
        qApp->installEventFilter(this);
        t_.setInterval(5);
        connect(&t_, &QTimer::timeout, this, [this] {
            TfmWait* w = fmWait;
            if (!a_appuyer_ || !w || !w->isVisible() || !w->bkCancel)
                return;
            a_appuyer_ = false;
            QTest::mouseClick(w->bkCancel, Qt::LeftButton);
            ++appuis;
        });
        t_.start();
    }
    ~main_sur_annuler() override { qApp->removeEventFilter(this); }
    int appuis = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TfmWait*>(o))
            a_appuyer_ = true;
        return false;
    }

private:
    QTimer t_;
    bool a_appuyer_ = false;
};

}  // namespace batch_test
