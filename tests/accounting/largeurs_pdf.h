// The page widths of a PDF file written by the exports and the history
// windows: each test page is drawn at a width of its own, so the widths tell
// which pages a file holds and in which order.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <poppler-qt6.h>

#include <memory>

namespace pdf_test {

// The widths of the pages of a PDF, in points; empty when it cannot be read.
inline QList<int> largeurs(const QString& chemin)
{
    QList<int> r;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(chemin);
    if (!doc || doc->isLocked())
        return r;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> p = doc->page(i);
        r.append(p ? qRound(p->pageSizeF().width()) : -1);
    }
    return r;
}

} // namespace pdf_test
