#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

// Outside any namespace: the resource initialiser is declared where it is used.
inline void initOxlumenResources() {
    Q_INIT_RESOURCE(oxlumen);
}

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The times of one side of a comparison, one per timed run. The median and the minimum are reported: the
// shared machine's outliers move the mean, but hardly these two.
class Samples {
public:
    void add(double seconds) { times.push_back(seconds); }
    double median() const {
        if (times.empty())
            return 0.0;
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
    }
    double minimum() const { return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end()); }
    double maximum() const { return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()); }
    // The times in the order they were added: the n-th of two sides that alternate ran side by side.
    const std::vector<double>& all() const { return times; }

private:
    std::vector<double> times;
};

// Reports a measured side against its baseline: both medians and minimums in seconds, and their ratios.
inline void reportAgainstBaseline(benchmark::State& state, const std::string& side, const Samples& measured,
                                  const Samples& baseline) {
    state.counters[side + "_median_s"] = measured.median();
    state.counters[side + "_min_s"] = measured.minimum();
    state.counters["baseline_median_s"] = baseline.median();
    state.counters["baseline_min_s"] = baseline.minimum();
    if (baseline.median() > 0.0)
        state.counters[side + "/baseline_median"] = measured.median() / baseline.median();
    if (baseline.minimum() > 0.0)
        state.counters[side + "/baseline_min"] = measured.minimum() / baseline.minimum();
    // The median of the ratios of runs made side by side, which a slow spell of the machine moves least.
    if (measured.all().size() == baseline.all().size() && !baseline.all().empty()) {
        Samples ratios;
        for (std::size_t i = 0; i < baseline.all().size(); ++i)
            ratios.add(measured.all()[i] / baseline.all()[i]);
        state.counters[side + "/baseline_paired_median"] = ratios.median();
    }
}

// Processor time (user + system of every process of a side): of the measured side, its bare baseline and
// the floor (the baseline doing the measuring it cannot skip), and the measured side against the floor.
inline void reportProcessorTime(benchmark::State& state, const std::string& side, const Samples& measured,
                                const Samples& baseline, const Samples& floor) {
    state.counters[side + "_cpu_median_s"] = measured.median();
    state.counters["baseline_cpu_median_s"] = baseline.median();
    state.counters["floor_cpu_median_s"] = floor.median();
    if (baseline.median() > 0.0)
        state.counters[side + "/baseline_cpu_median"] = measured.median() / baseline.median();
    if (floor.median() > 0.0)
        state.counters[side + "/floor_cpu_median"] = measured.median() / floor.median();
}

// A path in dir that no earlier timed write has used, so that every timed write goes to a fresh file.
class FreshFiles {
public:
    explicit FreshFiles(const QString& dir) : dir(dir) {}
    QString next() { return QDir(dir).filePath(QStringLiteral("out-%1.bin").arg(++count)); }

private:
    QString dir;
    int count = 0;
};

// Times a measured side against its baseline, round by round. In each round both sides write to fresh
// files, timed, and the files are removed outside the timing; which side goes first alternates.
class SideBySide {
public:
    explicit SideBySide(const QString& dir) : files(dir) {}

    FreshFiles& paths() { return files; }
    const Samples& measuredTimes() const { return measured; }

    // One round; each side is called with the path to write and answers whether it wrote. Gives the measured
    // side's seconds, or -1 when a side failed or its file could not be removed.
    template <typename Measured, typename Baseline>
    double round(Measured&& writeMeasured, Baseline&& writeBaseline) {
        double measuredSeconds = 0;
        bool written = true;
        for (int side = 0; side < 2; ++side) {
            const bool isMeasured = (side == 0) == measuredFirst;
            const QString path = files.next();
            const auto start = Clock::now();
            written = (isMeasured ? writeMeasured(path) : writeBaseline(path)) && written;
            const double seconds = secondsSince(start);
            (isMeasured ? measured : baseline).add(seconds);
            if (isMeasured)
                measuredSeconds = seconds;
            written = QFile::remove(path) && written;
        }
        measuredFirst = !measuredFirst;
        return written ? measuredSeconds : -1.0;
    }

    void report(benchmark::State& state, const std::string& side) const {
        reportAgainstBaseline(state, side, measured, baseline);
    }

private:
    FreshFiles files;
    Samples measured;
    Samples baseline;
    bool measuredFirst = true;
};

// Keeps this process, and the processes it starts, on the core it runs on now, for its lifetime.
class OneCore {
public:
    OneCore() {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(sched_getcpu(), &only);
        pinned = sched_getaffinity(0, sizeof before, &before) == 0 &&
                 sched_setaffinity(0, sizeof only, &only) == 0;
    }
    ~OneCore() {
        if (pinned)
            sched_setaffinity(0, sizeof before, &before);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t before;
    bool pinned = false;
};

// The machine's own ceiling: one thread's fixed arithmetic alone against the same on each of threads at
// once, until the last ends. Other tenants' load and the slowest core show here as they do in the work timed.
inline double parallelLoopEfficiency(int threads) {
    const auto work = [] {
        double sum = 0.0;
        for (long i = 0; i < 40000000; ++i)
            sum += std::sin(double(i) * 1e-7);
        benchmark::DoNotOptimize(sum);
    };
    const auto timed = [&work](int count) {
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> running;
        for (int t = 0; t < count; ++t)
            running.emplace_back(work);
        for (std::thread& thread : running)
            thread.join();
        return secondsSince(start);
    };
    const double alone = timed(1);
    return alone / timed(threads);
}

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"), or -1 when the kernel does not give it.
inline long long procStatusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    // The kernel gives /proc files a size of 0, so atEnd() is true at once: read until the end instead.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lowers the peak to the current resident size, so that a later peak belongs to the work in between.
inline bool resetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Runs the registered benchmarks; argc is the one the caller's application was given.
inline int runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The window benchmarks need a widget application: offscreen unless the caller chose a platform.
inline int runWithApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initOxlumenResources();
    return runBenchmarks(argc, argv);
}

} // namespace bench
