// What the tests of the history, consultation and annex windows share: a
// dossier of exported pages with their previews, the period dialog the main
// window gives those windows, and readers of the PDF files they write.
#pragma once

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uhistorique.h"
#include "Uokchoix_date.h"
#include "champs_lies.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "largeurs_pdf.h"
#include "modal.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <memory>

// The dossier of a case on either kind, in a test class with a `serveur_`
// and a `prepare(bool serveur)`; a skip or a failure ends the test function
// itself (a helper function could only end itself).
#define PREPARE_CAS()                        \
    do {                                     \
        QFETCH(bool, serveur);               \
        if (serveur)                         \
            BESOIN_MARIADB(serveur_);        \
        OK(prepare(serveur));                \
    } while (0)

namespace historique_test {

// The preview of a page: a small invoice page at 72 dots per inch whose
// width in pixels (and so in points in its PDF) tells the page apart.
inline QByteArray apercu(int marque)
{
    QImage image(200 + 10 * marque, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawText(QRect(10, 10, image.width() - 20, 40), Qt::AlignLeft, QStringLiteral("FACTURE %1").arg(marque));
    p.fillRect(20, 60, 50, 50 + marque, Qt::black);
    p.drawText(QRect(10, 250, image.width() - 20, 30), Qt::AlignRight, QStringLiteral("TOTAL TTC 120,00"));
    p.end();
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 85);
    return jpeg;
}

using pdf_test::largeurs;

inline int largeur(int marque) { return 200 + 10 * marque; }

// The files of a folder tree, relative paths in name order.
inline QStringList arbre(const QString& racine)
{
    QStringList r;
    QDir d(racine);
    for (const QString& sous : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QStringList dedans = arbre(d.filePath(sous));
        if (dedans.isEmpty())
            r << sous + QLatin1Char('/');
        for (const QString& f : dedans)
            r << sous + QLatin1Char('/') + f;
    }
    r << d.entryList(QDir::Files, QDir::Name);
    return r;
}

// An exported, complete purchase invoice of 2024 (120.00 with 20.00 of VAT),
// its preview marked with its page number; `plus` overrides columns.
inline QString page_exportee(pages_test::Dossier& d, int batch, int page, const QVariantMap& plus = {},
                             bool avec_apercu = true)
{
    QVariantMap c = pages_test::cols({{"REF_fournisseur", "55210055400013"},
                                      {"Nom_fournisseur", "ATELIER DUPONT"},
                                      {"REF_document", QStringLiteral("FA%1").arg(page, 4, 10, QLatin1Char('0'))},
                                      {"Date_document", QDate(2024, 3, 1).addDays(page)},
                                      {"Total_HT", 100.0},
                                      {"Total_TVA", 20.0},
                                      {"Total_TTC", 120.0},
                                      {"CPTE_HT", "6060000000"},
                                      {"CPTE_TTC", "F000000001"},
                                      {"OK_export_cpta", "O"},
                                      {"Page_document", 0},
                                      {"traitee", 1}});
    for (auto it = plus.cbegin(); it != plus.cend(); ++it)
        c.insert(it.key(), it.value());
    QString e = d.page(batch, page, c, QString());
    if (e.isEmpty() && avec_apercu)
        e = d.execute(QStringLiteral("update Batch_numerisation_page set Document=? where ID_BATCH=? and Page_BATCH=?"),
                      {apercu(page), batch, page});
    return e;
}

// The company row of these dossiers: its work period 2024, the page-export
// folder and the prefix of the page files.
inline QString societe(pages_test::Dossier& d, const QString& dossier_export, const QString& prefixe = "XY")
{
    const QString e = d.execute(QStringLiteral("update identification_societe set PER_DEBUT=?, PER_FIN=?, RENS_04=?, "
                                               "RENS_16=?"),
                                {QDate(2024, 1, 1), QDate(2024, 12, 31), dossier_export, prefixe});
    d.dm().reinit_societe();
    return e;
}

// A new dossier in `d`, on `serveur` when one is given (else a dossier
// file), with the company row of these dossiers (see societe).
inline QString nouveau_dossier(std::unique_ptr<pages_test::Dossier>& d, serveur_mariadb* serveur,
                               const QString& dossier_export)
{
    d = std::make_unique<pages_test::Dossier>();
    QString e = d->ouvre(serveur);
    if (e.isEmpty())
        e = societe(*d, dossier_export);
    return e;
}

// The period dialog as the main window gives it to the history window.
inline void installe_periode()
{
    TFhistorique::choisit_periode = choisit_periode_historique;
}

// A step that types a period into the period dialog and presses OK; the
// dialog's caption and prompt are kept.
struct periode_vue {
    QString titre, invite, debut, fin;
};
inline Etape saisit_periode(const QString& debut, const QString& fin, std::shared_ptr<periode_vue> vue = {})
{
    return Etape(QString(), QString(), [debut, fin, vue](QWidget* w) {
        auto* d = qobject_cast<TOKchoix_date*>(w);
        if (!d)
            return;
        if (vue)
            *vue = {d->windowTitle(), d->Label1->text(), d->cxdatedebut->text(), d->cxdatefin->text()};
        tape(d->cxdatedebut, debut);
        tape(d->cxdatefin, fin);
        clique_plus_tard(d->cxButton2);
    });
}

// A step that chooses a folder in the folder dialog.
inline Etape choisit_dossier(const QString& dossier, std::shared_ptr<QString> titre = {})
{
    return Etape(QString(), QString(), [dossier, titre](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        if (!dlg)
            return;
        if (titre)
            *titre = dlg->windowTitle();
        dlg->setDirectory(dossier);
        QTimer::singleShot(50, dlg, [dlg, dossier] {
            dlg->setDirectory(dossier);
            static_cast<QDialog*>(dlg)->accept();
        });
    });
}

// A step that saves a file dialog under `cible`; `propose` receives the
// name the dialog offered, `filtres` its name filters. The name is typed
// into the dialog's file name field, as a user does (selectFile leaves a
// field that has the focus as it is).
inline Etape enregistre_sous(const QString& cible, std::shared_ptr<QString> propose = {},
                             std::shared_ptr<QStringList> filtres = {})
{
    return Etape(QString(), QString(), [cible, propose, filtres](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        if (!dlg)
            return;
        if (propose)
            *propose = dlg->selectedFiles().value(0);
        if (filtres)
            *filtres = dlg->nameFilters();
        QTimer::singleShot(50, dlg, [dlg, cible] {
            const QFileInfo f(cible);
            dlg->setDirectory(f.absolutePath());
            if (auto* nom = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                nom->setText(f.fileName());
            static_cast<QDialog*>(dlg)->accept();
        });
    });
}

// A step that cancels a file dialog.
inline Etape annule_dialogue()
{
    return Etape(QString(), QString(), [](QWidget* w) {
        if (auto* dlg = qobject_cast<QDialog*>(w))
            QTimer::singleShot(0, dlg, [dlg] { dlg->reject(); });
    });
}

} // namespace historique_test
