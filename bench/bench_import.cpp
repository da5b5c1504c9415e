#include "BenchSupport.h"
#include "MainDialogTestAccess.h"
#include "TestPaths.h"

#include "params/ParamManager.h"

#include <QCoreApplication>
#include <QTableView>
#include <QTest>

namespace {

constexpr int kSmallPlugin = 1000;
constexpr int kLargePlugin = 10000;

// Clears the table between imports, untimed, so that every import starts from an empty window.
void clearWindow(MainDialog& w) {
    FxHeaderStruct empty = emptyDescription;
    emit w.validHeader(&empty);
    QCoreApplication::processEvents();
}

// One import of a chunk plug-in into the shown window: load, describe, rebuild the table with the
// plug-in's names, size columns and rows, and paint.
double importSeconds(MainDialog& w, const QString& library) {
    const auto start = bench::Clock::now();
    w.LoadParamFromVst(library);
    QCoreApplication::processEvents();
    return bench::secondsSince(start);
}

// The 10000-parameter import, timed, against the 1000-parameter one in the same iteration: a linear
// rebuild keeps the ratio near 10.
void BM_ImportChunkPlugin(benchmark::State& state) {
    MainDialog w;
    MainDialogTestAccess access(w);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    const QString small = fixturePlugin(QStringLiteral("fx_chunk_1000"));
    const QString large = fixturePlugin(QStringLiteral("fx_chunk_10000"));
    bench::Samples smallImports;
    bench::Samples largeImports;
    for (auto _ : state) {
        clearWindow(w);
        smallImports.add(importSeconds(w, small));
        if (access.params()->rowCount() != kSmallPlugin) {
            state.SkipWithError("the 1000-parameter import did not fill the table");
            return;
        }
        clearWindow(w);
        const double seconds = importSeconds(w, large);
        largeImports.add(seconds);
        state.SetIterationTime(seconds);
        if (access.params()->rowCount() != kLargePlugin ||
            access.params()->index(kLargePlugin - 1, 0).data().toString() != QStringLiteral("p9999")) {
            state.SkipWithError("the 10000-parameter import did not fill the table");
            return;
        }
    }
    state.counters["import1000_median_s"] = smallImports.median();
    state.counters["import1000_min_s"] = smallImports.minimum();
    state.counters["import10000_median_s"] = largeImports.median();
    state.counters["import10000_min_s"] = largeImports.minimum();
    state.counters["10000/1000_median"] = largeImports.median() / smallImports.median();
}

// Total random over the rows of a shown table, with the column resize the command does, against the
// same draws into a model that no view watches.
void BM_TotalRandom(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    MainDialog w;
    MainDialogTestAccess access(w);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    FxHeaderStruct description{QStringLiteral("Bench"), QStringLiteral("BnCh"), 1, rows, false, QString()};
    emit w.validHeader(&description);
    QCoreApplication::processEvents();
    if (access.params()->rowCount() != rows) {
        state.SkipWithError("the table was not rebuilt");
        return;
    }
    ParamManager bare(1);
    bare.resize(rows);

    bench::Samples shown;
    bench::Samples modelOnly;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        access.params()->setRandomModeForAll(Total);
        access.table()->resizeColumnsToContents();
        QCoreApplication::processEvents();
        const double seconds = bench::secondsSince(start);
        shown.add(seconds);
        state.SetIterationTime(seconds);

        start = bench::Clock::now();
        bare.setRandomModeForAll(Total);
        modelOnly.add(bench::secondsSince(start));
    }
    state.counters["shown_median_s"] = shown.median();
    state.counters["shown_min_s"] = shown.minimum();
    state.counters["model_only_median_s"] = modelOnly.median();
}

} // namespace

BENCHMARK(BM_ImportChunkPlugin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalRandom)->Arg(kLargePlugin)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
