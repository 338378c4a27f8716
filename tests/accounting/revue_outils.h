// What the tests of the review window share: a golden invoice as the
// recognition stored it, written as a page of batch 1, and the window opened
// as the main window opens it.
#pragma once

#include "Uexport_comptable.h"
#include "dossier_pages.h"
#include "pages_dorees.h"

#include <QApplication>
#include <QByteArray>
#include <QDate>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QSize>
#include <QTest>
#include <QTimer>

#include <memory>

namespace revue_test {

// A golden invoice as the recognition stored it: its characters and its
// preview.
struct page_lue {
    pages_dorees::page_doree attendu;
    QList<QPair<int, int>> codes;  // (Item, item2) in reading order
    QByteArray jpeg;
    QSize taille;
};

// Page `page` of batch 1: the invoice's identifier, number, date and totals,
// not processed yet, with its characters and its preview; `plus` overrides
// columns.
inline QString page_doree(pages_test::Dossier& d, int page, const page_lue& p, const QVariantMap& plus = {})
{
    QVariantMap c = pages_test::cols({{"REF_fournisseur", p.attendu.lsiret},
                                      {"Nom_fournisseur", ""},
                                      {"REF_document", p.attendu.lfacture},
                                      {"Date_document", QDate::fromString(p.attendu.ldate, "dd/MM/yyyy")},
                                      {"Total_HT", p.attendu.lht},
                                      {"Total_TVA", p.attendu.ltva},
                                      {"Total_TTC", p.attendu.lttc},
                                      {"traitee", 0},
                                      {"nbre_erreur_cpta", 0}});
    for (auto it = plus.cbegin(); it != plus.cend(); ++it)
        c.insert(it.key(), it.value());
    QString e = d.page(1, page, c, QString());
    if (e.isEmpty())
        e = d.caracteres(1, page, p.codes);
    if (e.isEmpty())
        e = d.execute(QStringLiteral("update Batch_numerisation_page set Document=? where ID_BATCH=1 and "
                                     "Page_BATCH=?"),
                      {p.jpeg, page});
    return e;
}

// Opens the review window in `f` as the main window does and waits until the
// account assignment that follows its showing has run.
inline QString ouvre_revue(std::unique_ptr<TFexport_comptable>& f)
{
    f = std::make_unique<TFexport_comptable>();
    f->show();
    if (!QTest::qWaitForWindowExposed(f.get()))
        return QStringLiteral("fenêtre non affichée");
    QApplication::setActiveWindow(f.get());
    f->activateWindow();
    QTest::qWait(50);
    QDeadlineTimer fin(20000);
    while (!fin.hasExpired() && (f->Timeraffectation->isActive() || f->en_traitement))
        QTest::qWait(20);
    if (f->Timeraffectation->isActive() || f->en_traitement)
        return QStringLiteral("affectation comptable jamais finie");
    QTest::qWait(60);
    return QString();
}

} // namespace revue_test
