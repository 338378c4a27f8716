/*
 * Formats timings as key=value text and appends them to the file named by the environment. Both
 * note functions return early when no file is named, and otherwise go through one locked writer. A
 * separate process-wide timer, restarted by marque_fin_pages, lets a caller measure what follows
 * the page loop.
 */
#include "temps_pages.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Read once, at the first call: changing the variable later has no effect.
QString fichier_temps()
{
    static const QString f = qEnvironmentVariable("TALVANE_TEMPS_PAGES");
    return f;
}

// The lock keeps lines from different threads whole; if the file cannot be opened, the line is
// silently dropped.
void ajoute_ligne(const QString& ligne)
{
    static QMutex verrou;
    QMutexLocker garde(&verrou);
    QFile f(fichier_temps());
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((ligne + QLatin1Char('\n')).toUtf8());
}

// Fixed notation with four decimals: 1.5 gives "1.5000".
QString s(double v)
{
    return QString::number(v, 'f', 4);
}

}  // namespace

bool temps_pages_actifs()
{
    return !fichier_temps().isEmpty();
}

void note_temps_page(const temps_page& t)
{
    if (!temps_pages_actifs())
        return;
    // Each arg call fills the lowest markers left, so the order matters: three single values,
    // eight times for %4 to %11, then two flags as 0 or 1.
    ajoute_ligne(QStringLiteral("page batch=%1 page=%2 moteurs=%3 rendu=%4 reconnaissance=%5 stockage=%6 "
                                "analyse=%7 deuxieme=%8 total=%9 attente=%10 attente_deuxieme=%11 relue_ailleurs=%12 "
                                "seconde_prevue=%13")
                     .arg(t.batch)
                     .arg(t.page)
                     .arg(t.moteurs)
                     .arg(s(t.rendu), s(t.reconnaissance), s(t.stockage), s(t.analyse), s(t.deuxieme),
                          s(t.total), s(t.attente), s(t.attente_deuxieme))
                     .arg(t.relue_ailleurs ? 1 : 0)
                     .arg(t.seconde_prevue ? 1 : 0));
}

namespace {

QElapsedTimer& fin_pages()
{
    static QElapsedTimer t;
    return t;
}

}  // namespace

void marque_fin_pages()
{
    if (temps_pages_actifs())
        fin_pages().start();
}

// A timer never started is invalid, which yields 0.
double secondes_depuis_fin_pages()
{
    return secondes_depuis(fin_pages());
}

void note_temps_document(const QString& etape, int pages, double secondes, int moteurs)
{
    if (!temps_pages_actifs())
        return;
    ajoute_ligne(QStringLiteral("document etape=%1 pages=%2 moteurs=%3 secondes=%4")
                     .arg(etape)
                     .arg(pages)
                     .arg(moteurs)
                     .arg(s(secondes)));
}
