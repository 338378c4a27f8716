// The page analysis on stored pages: the golden invoices, drawn, rendered at
// 300 DPI and read by our engine once at start, then analysed from their
// stored characters as the background window analyses a page (cells, rows,
// header/body/footer, search lines, field searches, the candidates and the
// chooser's model). Goal: under 2 ms per A4 page, growing linearly with the
// number of characters.
//
// The baseline of the same run is one pass over the characters that builds
// the raw text of the page; the ratios of the analysis to it are printed at
// the end, with the time per page.
//
// bench_extraction [--benchmark_filter=...]

#include "analyseur_page.h"
#include "page_fixture.h"
#include "pages_dorees.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

namespace {

QVector<QVector<element_page>> pages_lues;
QStringList noms;

// A page as long as asked: the golden pages one under the other, each
// moved down by the height of the pages above it (characters of a long page
// numbered from 0 on).
QVector<element_page> page_de(int copies)
{
    QVector<element_page> r;
    int decalage = 0;
    for (int c = 0; c < copies; ++c) {
        const QVector<element_page> &p = pages_lues[c % pages_lues.size()];
        int bas = 0;
        for (element_page e : p) {
            e.Ypixel += decalage;
            bas = std::max(bas, e.Ypixel + e.Ydim);
            e.ID_nbre = int(r.size());
            r << e;
        }
        decalage = bas + 20;
    }
    return r;
}

void analyse(benchmark::State &state, const QVector<element_page> &e)
{
    analyseur_page a;
    a.options.fond = true;
    a.options.corps = false;
    a.page.Resolution_PPP = 300;
    for (auto _ : state) {
        a.table_element = e;
        a.analyse_page(true);
        benchmark::DoNotOptimize(a.lttc);
    }
    state.SetItemsProcessed(state.iterations() * e.size());
    state.counters["caracteres"] = double(e.size());
}

void BM_page(benchmark::State &state)
{
    analyse(state, pages_lues[state.range(0)]);
    state.SetLabel(noms[state.range(0)].toStdString());
}

// The analysis of pages of 1 to 16 golden pages' worth of characters.
void BM_caracteres(benchmark::State &state)
{
    const QVector<element_page> e = page_de(int(state.range(0)));
    analyse(state, e);
    state.SetComplexityN(e.size());
}

// Baseline: one pass over the characters building the raw text.
void BM_texte_brut(benchmark::State &state)
{
    const QVector<element_page> &e = pages_lues[0];
    for (auto _ : state) {
        QStringList lignes;
        QString l;
        for (const element_page &c : e) {
            if (c.item_final() == 13) {
                lignes << l;
                l.clear();
            } else {
                l += QChar(char16_t(c.item_final()));
            }
        }
        lignes << l;
        benchmark::DoNotOptimize(lignes);
    }
    state.SetItemsProcessed(state.iterations() * e.size());
}

class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> secondes;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
                secondes[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    {
        QTemporaryDir dir;
        pages_dorees::lecteur lecteur;
        if (!lecteur.erreur().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(lecteur.erreur()));
            return 1;
        }
        for (const pages_dorees::page_doree &p : pages_dorees::pages()) {
            const QString pdf = dir.filePath(p.nom + QStringLiteral(".pdf"));
            QString erreur;
            if (!pages_dorees::ecrit_pdf(p.nom, pdf)) {
                std::fprintf(stderr, "%s: PDF non écrit\n", qPrintable(p.nom));
                return 1;
            }
            const QVector<element_page> e = lecteur.lit_pdf(pdf, &erreur);
            if (e.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(p.nom), qPrintable(erreur));
                return 1;
            }
            pages_lues << e;
            noms << p.nom;
        }
    }
    benchmark::RegisterBenchmark("BM_page", BM_page)->DenseRange(0, int(pages_lues.size()) - 1)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_caracteres", BM_caracteres)->RangeMultiplier(2)->Range(1, 16)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
    benchmark::RegisterBenchmark("BM_texte_brut", BM_texte_brut)->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto base = reporter.secondes.find("BM_texte_brut/real_time");
    for (const auto &[nom, s] : reporter.secondes) {
        if (nom.rfind("BM_page/", 0) != 0)
            continue;
        std::printf("%s: %.3f ms par page (objectif 2 ms)", nom.c_str(), s * 1000.0);
        if (base != reporter.secondes.end() && base->second > 0)
            std::printf(", %.1f fois le texte brut", s / base->second);
        std::printf("\n");
    }
    return 0;
}
