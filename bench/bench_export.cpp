// The thirteen accounting export layouts on a dossier of one period: a
// dossier file with its chart (every account with its label) and its pages
// (purchases, sales, credit notes, two VAT rates, exempt amounts, fixed
// assets, several suppliers and customers, every page with its stored
// preview, some documents of two or three linked pages) gives the entry
// table of March 2024; each layout is then written as the export dialog
// writes it, under its default name (and its sub-folder named by the export
// time for QUADRATUS and Cegid) into its own folder DIR/NN, NN being its
// index in the dialog's list on two digits, the QUADRATUS and Cegid files
// with their page images made from the stored previews. The written files
// are then checked record by record (lengths, field counts, fixed texts,
// dates, amounts, balance of every piece, the page files the records name).
// Prints the time of each layout, what it wrote and every fault found.
//
//   cmake --build <build> --target bench_export
//   <build>/bench/bench_export [--out DIR] [--pages N] [--date YYYYMMDD]
// Without --out the files go to a temporary folder removed at the end.
// --date fixes the export time at midnight of that day (default 02/04/2024
// 09:05:07). The exit status is 1 when a layout failed or a fault was found.

#include "controle_export.h"
#include "dossier_export.h"
#include "format_export.h"
#include "images_export_pdf.h"
#include "lance_export.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString sortie;
    int nombre = 200;
    QDateTime heure(QDate(2024, 4, 2), QTime(9, 5, 7));
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--out") && i + 1 < args.size()) {
            sortie = args.at(++i);
        } else if (args.at(i) == QLatin1String("--pages") && i + 1 < args.size()) {
            nombre = qMax(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--date") && i + 1 < args.size()) {
            const QDate d = QDate::fromString(args.at(++i), QStringLiteral("yyyyMMdd"));
            if (!d.isValid()) {
                std::fprintf(stderr, "--date wants a date YYYYMMDD\n");
                return 2;
            }
            heure = QDateTime(d, QTime(0, 0, 0));
        } else {
            std::fprintf(stderr, "usage: bench_export [--out DIR] [--pages N] [--date YYYYMMDD]\n");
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
    sortie = QDir(sortie).absolutePath();
    fixe_heure_export(heure);

    QElapsedTimer t;
    t.start();
    pages_test::Dossier dossier;
    QString e = dossier.ouvre();
    dossier_export::jeu jeu;
    if (e.isEmpty())
        e = dossier_export::remplit(dossier, nombre, heure, jeu);
    if (!e.isEmpty()) {
        std::fprintf(stderr, "dossier: %s\n", qPrintable(e));
        return 1;
    }
    std::printf("dossier of %d pages (%d documents, %d linked pages; %d purchases, %d sales, %d credit notes, "
                "%d fixed assets) in %lld ms\n",
                jeu.pages, jeu.documents, jeu.pages_liees, jeu.achats, jeu.ventes, jeu.avoirs, jeu.immobilisations,
                static_cast<long long>(t.elapsed()));
    std::printf("%d entry lines, %d pieces left out with a faulty line, export time %s, output %s\n",
                jeu.table.size(), jeu.pieces_fautives, qPrintable(heure.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
                qPrintable(sortie));

    int echecs = 0;
    for (int index = 0; index < nombre_formats_export(); ++index) {
        // The layout's folder stands for the export folder, which the dialog
        // creates when it opens; the sub-folders are the writers' own.
        const QString dossier_format = dossier_export::dossier_format(sortie, index);
        QDir().mkpath(dossier_format);
        contexte_export ctx = jeu.ctx;
        ctx.fichier = nom_fichier_export(index, dossier_format, dossier_export::nom_base(), heure, ctx.societe);
        t.restart();
        const issue_export r = lance_export_dossier(index, jeu.table, ctx, dossier.db());
        const qint64 ms = t.elapsed();
        if (!r.reussi)
            ++echecs;
        std::printf("%02d %-50s %6lld ms  %s  %d lines, %d page files  %s\n", index,
                    format_export_index(index).libelle, static_cast<long long>(ms), r.reussi ? "ok    " : "FAILED",
                    r.nbl, int(r.images.size()), qPrintable(QDir(sortie).relativeFilePath(ctx.fichier)));
        if (!r.reussi)
            std::printf("   %s\n", qPrintable(QString(r.message).replace(u'\r', QStringLiteral(" / "))));
    }

    t.restart();
    const controle_export::rapport rapport = controle_export::controle_sortie(sortie, jeu.attentes);
    std::printf("check: %d files, %d records, %d pieces balanced, %d page files, %d fault(s) in %lld ms\n",
                rapport.fichiers, rapport.enregistrements, rapport.pieces, rapport.pdf, int(rapport.fautes.size()),
                static_cast<long long>(t.elapsed()));
    for (const QString& f : rapport.fautes)
        std::printf("   %s\n", qPrintable(f));
    libere_heure_export();
    return echecs == 0 && rapport.fautes.isEmpty() ? 0 : 1;
}
