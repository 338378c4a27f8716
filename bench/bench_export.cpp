// The thirteen accounting export layouts on a generated period: the pages of
// a period (purchases, sales, credit notes, several rates, fixed assets,
// linked pages) become the entry table, then each layout is written with
// its default name into its own folder of the output folder (00 to 12), the QUADRATUS and Cegid files
// with their page images made from generated page previews. Prints the time
// of each layout and what it wrote.
//
//   cmake --build <build> --target bench_export
//   <build>/bench/bench_export [--out FOLDER] [--pages N]
// Without --out the files go to a temporary folder removed at the end.

#include "compta_fixtures.h"
#include "format_export.h"
#include "images_export_pdf.h"
#include "lance_export.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A page preview: an A4 page at 100 dots per inch with the page's numbers.
QByteArray apercu(int batch, int page)
{
    QImage image(827, 1169, QImage::Format_Grayscale8);
    image.fill(255);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    QPainter p(&image);
    p.fillRect(60, 60, 300, 40, Qt::black);
    p.fillRect(60, 140 + (page % 20) * 40, 200 + (batch % 7) * 50, 20, Qt::black);
    p.end();
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 80);
    return jpeg;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString sortie;
    int nombre = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--out") && i + 1 < args.size())
            sortie = args.at(++i);
        else if (args.at(i) == QLatin1String("--pages") && i + 1 < args.size())
            nombre = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_export [--out FOLDER] [--pages N]\n");
            return 2;
        }
    }
    QTemporaryDir temporaire;
    if (sortie.isEmpty())
        sortie = temporaire.path();
    if (!QDir().mkpath(sortie)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(sortie));
        return 1;
    }
    QString dossier = QDir(sortie).absolutePath();
    if (!dossier.endsWith(u'/'))
        dossier += u'/';

    // The period: random pages of four batches; every fifth page of a batch
    // carries the page after it as a linked page without entries.
    QRandomGenerator g(2024);
    QVector<page_compta> pages;
    QHash<std::pair<int, int>, int> liees;
    for (int i = 0; i < nombre; ++i) {
        const int batch = 1 + i % 4;
        const int page = 1 + 2 * (i / 4);
        page_compta p = page_au_hasard(g, batch, page);
        p.REF_COMPTA.clear();
        p.Date_document = QDate(2024, 3, 1 + int(g.bounded(31)));
        pages.append(p);
        if (i % 5 == 0)
            liees.insert({batch, page}, -1);
    }
    table_ecritures generee;
    generation_ecritures(pages, societe_test(), periode_mars(), plan_test(), fiches_memoire(), generee);
    QMap<int, bool> en_erreur;
    for (const ligne_ecriture& l : generee)
        en_erreur[l.Piece] = en_erreur.value(l.Piece) || l.Erreur > 0;
    table_ecritures table;
    for (const ligne_ecriture& l : generee)
        if (!en_erreur.value(l.Piece))
            table.ajoute(l);

    contexte_export ctx;
    ctx.societe = societe_test();
    ctx.societe.DEBUT_EXER = QStringLiteral("01/01/2024");
    ctx.societe.FIN_EXER = QStringLiteral("31/12/2024");
    ctx.societe.option09 = 1;
    ctx.societe.RENS_14 = QStringLiteral("CENTRE1");
    ctx.societe.RENS_19 = QStringLiteral("BENCH");
    ctx.heure = QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7));
    const QStringList comptes = {QStringLiteral("6060000000"), QStringLiteral("FDUPONT000"),
                                 QStringLiteral("CDUPONT000"), QStringLiteral("7060000000"),
                                 QStringLiteral("4456600000"), QStringLiteral("4457110000")};
    for (const QString& c : comptes)
        ctx.plan.append({c, QStringLiteral("Compte ") + c});

    const source_images source = [&liees](int batch, int page) {
        image_page r;
        r.trouvee = true;
        r.Document = apercu(batch, page);
        r.Page_document = liees.value({batch, page});
        return r;
    };

    std::printf("%d pages, %d entry lines, output %s\n", nombre, table.size(), qPrintable(dossier));
    int echecs = 0;
    for (int index = 0; index < nombre_formats_export(); ++index) {
        // One folder per layout: the two SAGE layouts share their default name.
        const QString dossier_format = dossier + QStringLiteral("%1/").arg(index, 2, 10, QLatin1Char('0'));
        QDir().mkpath(dossier_format);
        ctx.fichier = nom_fichier_export(index, dossier_format, nom_base_export(QStringLiteral("01/03/2024"),
                                                                         QStringLiteral("31/03/2024")),
                                         ctx.heure, ctx.societe);
        images_export_pdf images(source);
        QElapsedTimer t;
        t.start();
        const issue_export r = lance_export(index, table, ctx, &images);
        const qint64 ms = t.elapsed();
        if (!r.reussi)
            ++echecs;
        std::printf("%2d %-50s %6lld ms  %s  %d lines, %d page files  %s\n", index,
                    format_export_index(index).libelle, static_cast<long long>(ms), r.reussi ? "ok    " : "FAILED",
                    r.nbl, int(r.images.size()), qPrintable(QDir(dossier).relativeFilePath(ctx.fichier)));
        if (!r.reussi)
            std::printf("   %s\n", qPrintable(QString(r.message).replace(u'\r', QStringLiteral(" / "))));
    }
    return echecs == 0 ? 0 : 1;
}
