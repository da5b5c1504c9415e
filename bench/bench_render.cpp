#include "BareHost.h"
#include "BenchSupport.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "preset/PresetWriter.h"
#include "render/ContactSheet.h"
#include "render/Measures.h"
#include "render/ProgramRecord.h"
#include "render/RenderRun.h"
#include "render/Renderer.h"
#include "render/WavFile.h"

#include "generate/PluginDescription.h"
#include "preset/PresetContents.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kPrograms = 100;

QString tool() {
    return buildPath(QStringLiteral("batch/oxlumen-batch"));
}
constexpr int kParams = 3;
constexpr double kMiB = 1024.0 * 1024.0;

constexpr int kNoLimitMs = 600000;

bool shortRun() {
    return qEnvironmentVariableIsSet("OXL_BENCH_SHORT");
}

// The processor time of this process and of the workers it has waited for: the cost of the work itself,
// whatever else the machine is running.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// The worker the render command starts (oxlumen-batch-worker, beside the tool), with the settings' lengths.
WorkerLaunch workerFor(const QString& library, const RenderSettings& settings) {
    WorkerLaunch worker;
    worker.program = buildPath(QStringLiteral("batch/oxlumen-batch-worker"));
    worker.arguments = QStringList{QStringLiteral("worker"),   library,
                                   QStringLiteral("--length"), QString::number(settings.length),
                                   QStringLiteral("--tail"),   QString::number(settings.tail)};
    worker.timeoutMs = kNoLimitMs;
    return worker;
}

// The render command's run into dir; false with *error set when it failed.
bool renderRun(VstPluginHost& host, const QString& bankPath, const QString& dir,
               const RenderSettings& settings, const WorkerLaunch& worker, bool overwrite, QString* error) {
    RenderRun run;
    run.presetPath = bankPath;
    run.dir = dir;
    run.settings = settings;
    run.worker = worker;
    run.overwrite = overwrite;
    run.progress = [](int, int) {};
    run.losses = [](const QString&) {};
    const Result<RenderRun::Counts> ran = run.run(host);
    *error = ran.message();
    return ran.ok();
}

// The render command's work done in-process, the way it was done before it had a worker: the plug-in
// loaded once, every program set, rendered, measured, written, drawn on the sheet and recorded.
bool renderInProcess(VstPluginHost& host, const QString& bankPath, const QString& dir,
                     const RenderSettings& settings) {
    QFile file(bankPath);
    PresetContents preset;
    if (!file.open(QIODevice::ReadOnly) ||
        PresetContents::parse(file.readAll(), &preset) != PresetContents::Status::Ok || !QDir().mkpath(dir))
        return false;
    const QDir out(dir);
    Renderer renderer(host, settings);
    QString error;
    QSaveFile records(out.filePath(QStringLiteral("programs.jsonl")));
    if (!renderer.start(&error) || !records.open(QIODevice::WriteOnly))
        return false;
    ContactSheet sheet(preset.programs.size());
    RenderedAudio audio;
    for (int i = 0; i < preset.programs.size(); ++i) {
        if (!renderer.setProgram(preset, i, &error))
            return false;
        ProgramRecord record;
        record.number = i;
        record.name = preset.programs.at(i).name;
        record.values = renderer.currentValues();
        renderer.render(&audio);
        record.measures = Measures::take(&audio);
        record.wav = RenderRun::wavName(i);
        const QByteArray line = record.toLine();
        if (!writeWav(out.filePath(record.wav), audio, &error) || records.write(line) != line.size())
            return false;
        sheet.add(i, record.name, record.measures, audio);
    }
    renderer.stop();
    return sheet.save(out.filePath(QStringLiteral("sheet.png")), &error) && records.commit();
}

// A value bank for a fixture synth: program p sounds at its own frequency, at half scale, no corner.
bool writeBank(const QString& path, const QString& id, int programs) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    FxHeaderStruct description;
    description.fxId = id;
    description.fxVersion = 1;
    description.numParams = kParams;
    int drawn = 0;
    const auto draw = [&drawn, programs](int i) {
        const int program = drawn++ / kParams;
        return i == 0 ? float(program) / float(programs) : i == 1 ? 0.5f : 0.0f;
    };
    return PresetWriter(&file, description).writeBank(programs, draw) && file.flush();
}

// The same blocks as a render of `programs` programs (each program's frames and one flush block), called
// bare on the plug-in with the same notes, so that it does the same work: no measures, no files.
void renderBare(VstPluginHost& host, const RenderSettings& settings, int programs) {
    const int total = settings.totalFrames();
    QVector<QVector<float>> buffers(host.numOutputs(), QVector<float>(settings.block));
    QVector<float*> outputs;
    for (QVector<float>& buffer : buffers)
        outputs << buffer.data();
    float* noInputs[2] = {buffers[0].data(), buffers[0].data()};
    vst2::MidiEvent note{};
    vst2::Events events{};
    events.numEvents = 1;
    events.events[0] = &note;
    host.setSampleRate(float(settings.rate));
    host.setBlockSize(settings.block);
    host.setMainsOn(true);
    host.startProcess();
    for (int p = 0; p < programs; ++p) {
        host.setParameter(0, float(p) / float(programs));
        host.setParameter(1, 0.5f);
        host.setParameter(2, 0.0f);
        for (int frame = 0; frame < total; frame += settings.block) {
            const int frames = std::min(settings.block, total - frame);
            if (bench::noteFor(settings, frame, frames, &note))
                host.processEvents(&events);
            host.processReplacing(noInputs, outputs.data(), frames);
        }
        host.processReplacing(noInputs, outputs.data(), settings.block);
    }
    host.stopProcess();
    host.setMainsOn(false);
}

// The render command's whole cost (preset read, worker, notes, measures, WAVs, programs.jsonl, contact
// sheet) for 100 programs of 0.5 s of a synth that does known work per frame (48 partials, about 10 % of
// one core in real time, lighter than most real synths), against the same notes and blocks called bare;
// both in processor time, the worker's included.
void BM_RenderHostCost(benchmark::State& state) {
    RenderSettings settings;
    settings.length = 0.25;
    settings.tail = 0.25;
    QTemporaryDir dir;
    VstPluginHost host;
    const QString bank = dir.filePath(QStringLiteral("bank.fxb"));
    if (!dir.isValid() ||
        host.loadForRendering(fixturePlugin(QStringLiteral("fx_synth_work")), settings.rate,
                              settings.block) != 0 ||
        !writeBank(bank, QStringLiteral("SyNw"), kPrograms)) {
        state.SkipWithError("fx_synth_work or its bank is not there");
        return;
    }
    QString report;
    // The quickest of the rounds of each, so that a busy machine does not count as the host's cost; and
    // the median of the rounds' ratios, each round running both sides one after the other.
    double renderSeconds = 1e300, bareSeconds = 1e300;
    bench::Samples renderRounds;
    bench::Samples bareRounds;
    for (auto _ : state) {
        double start = cpuSeconds();
        const bool rendered =
            renderRun(host, bank, dir.filePath(QStringLiteral("out")), settings,
                      workerFor(fixturePlugin(QStringLiteral("fx_synth_work")), settings), true, &report);
        const double seconds = cpuSeconds() - start;
        if (!rendered) {
            state.SkipWithError(qPrintable(report));
            return;
        }
        state.SetIterationTime(seconds);
        renderSeconds = std::min(renderSeconds, seconds);
        renderRounds.add(seconds);
        start = cpuSeconds();
        renderBare(host, settings, kPrograms);
        bareRounds.add(cpuSeconds() - start);
        bareSeconds = std::min(bareSeconds, bareRounds.all().back());
    }
    bench::reportAgainstBaseline(state, "render", renderRounds, bareRounds);
    state.counters["programs/s"] = kPrograms / renderSeconds;
    state.counters["bare_s"] = bareSeconds;
    state.counters["render/bare"] = renderSeconds / bareSeconds;
}

// The render command through its worker against the same work in-process (renderInProcess), both on one
// core so that the worker cannot gain from a second one: wall time, the two sides alternating which goes
// first, each writing into a fresh folder that is removed outside the timing. The worker's start is paid
// in every run, as a render command pays it.
void BM_RenderWorkerCost(benchmark::State& state, const QString& synth, const QString& id) {
    const int programs = shortRun() ? 8 : 100;
    QTemporaryDir dir;
    VstPluginHost host;
    const QString bank = dir.filePath(QStringLiteral("bank.fxb"));
    if (!dir.isValid() || host.load(fixturePlugin(synth)) != 0 || !writeBank(bank, id, programs)) {
        state.SkipWithError("the fixture synth or its bank is not there");
        return;
    }
    RenderSettings settings;
    settings.length = shortRun() ? 0.25 : 1.0;
    settings.tail = settings.length;
    const WorkerLaunch worker = workerFor(fixturePlugin(synth), settings);
    QString report;
    const bench::OneCore oneCore;
    bench::Samples inWorker;
    bench::Samples inProcess;
    bool workerFirst = true;
    int round = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isWorker = (side == 0) == workerFirst;
            const QString out = dir.filePath(QStringLiteral("out-%1").arg(++round));
            const bench::Clock::time_point start = bench::Clock::now();
            const bool ok = isWorker ? renderRun(host, bank, out, settings, worker, false, &report)
                                     : renderInProcess(host, bank, out, settings);
            const double seconds = bench::secondsSince(start);
            if (!ok || !QDir(out).removeRecursively()) {
                state.SkipWithError(isWorker ? qPrintable(report) : "the in-process render failed");
                return;
            }
            (isWorker ? inWorker : inProcess).add(seconds);
            if (isWorker)
                state.SetIterationTime(seconds);
        }
        workerFirst = !workerFirst;
    }
    bench::reportAgainstBaseline(state, "worker", inWorker, inProcess);
    state.counters["programs"] = programs;
}

// How far the peak memory rises during a render of N short programs, beside the contact sheet's own
// picture: the rise follows the picture alone, whatever N (memory the process already holds may serve part
// of it, so the rise can stay below the picture; the first run also pays for fonts and FFT plans once).
void BM_RenderMemory(benchmark::State& state) {
    const int programs = int(state.range(0));
    RenderSettings settings;
    settings.length = 0.05;
    settings.tail = 0.05;
    QTemporaryDir dir;
    VstPluginHost host;
    const QString bank = dir.filePath(QStringLiteral("bank.fxb"));
    if (!dir.isValid() ||
        host.loadForRendering(fixturePlugin(QStringLiteral("fx_synth")), settings.rate, settings.block) !=
            0 ||
        !writeBank(bank, QStringLiteral("SyNt"), programs)) {
        state.SkipWithError("fx_synth or its bank is not there");
        return;
    }
    QString report;
    double growth = 0;
    for (auto _ : state) {
        const long long before = bench::procStatusKiB("VmRSS");
        if (!bench::resetPeakMemory() || before < 0) {
            state.SkipWithError("the kernel does not reset the peak");
            return;
        }
        if (!renderRun(host, bank, dir.filePath(QStringLiteral("out")), settings,
                       workerFor(fixturePlugin(QStringLiteral("fx_synth")), settings), true, &report)) {
            state.SkipWithError(qPrintable(report));
            return;
        }
        growth = double(bench::procStatusKiB("VmHWM") - before) * 1024.0 / kMiB;
        state.counters["sheet_MiB"] = double(ContactSheet(programs).image().sizeInBytes()) / kMiB;
    }
    state.counters["peak_growth_MiB"] = growth;
}

// The render command as a user runs it (its own process: the bank read, every program rendered, measured
// and written, programs.jsonl, the contact sheet) against a bare host loop that sets the same programs and
// writes the same WAVs, on Nekobi, a light real synth: 200 programs of 2 s (20 of 0.5 s in the short
// pass). All sides on the same processors (state.range(0): one, where a worker of a dataset on every core
// stands, or four, where the render's threads have room), the render's processes inheriting them,
// alternating which goes first: wall time as the ratio, and the processor time of each side beside it (the
// render's threads do not make its work smaller, only sooner done). The third side is the bare loop that
// also measures each program's loudness with libebur128: the render's processor time against it is the
// goal's figure.
void BM_RenderAgainstBareHost(benchmark::State& state) {
    const int cores = int(state.range(0));
    const QString library = QStringLiteral("/usr/lib/vst/Nekobi-vst.so");
    const int programs = shortRun() ? 20 : 200;
    RenderSettings settings;
    settings.length = shortRun() ? 0.25 : 1.0;
    settings.tail = settings.length;
    QTemporaryDir dir;
    VstPluginHost host;
    const QString bankPath = dir.filePath(QStringLiteral("bank.fxb"));
    if (!dir.isValid() || host.load(library) != 0) {
        state.SkipWithError("Nekobi (dpf-plugins-vst) is not installed");
        return;
    }
    {
        QFile file(bankPath);
        const FxHeaderStruct description = PluginDescription::fromLoadedPlugin(host, library);
        // Every parameter somewhere in its range, another mix for every program, reproducibly.
        int drawn = 0;
        const auto draw = [&drawn](int i) { return float(std::fmod(0.618034 * (drawn++) + 0.1 * i, 1.0)); };
        if (!file.open(QIODevice::WriteOnly) || !PresetWriter(&file, description).writeBank(programs, draw) ||
            !file.flush()) {
            state.SkipWithError("the bank was not written");
            return;
        }
    }
    host.unload();
    PresetContents bank;
    QFile bankFile(bankPath);
    if (!bankFile.open(QIODevice::ReadOnly) ||
        PresetContents::parse(bankFile.readAll(), &bank) != PresetContents::Status::Ok) {
        state.SkipWithError("the bank does not read back");
        return;
    }
    const QStringList renderArguments{"--length", QString::number(settings.length), "--tail",
                                      QString::number(settings.tail)};
    const bench::SomeCores held(cores);
    const auto runRender = [&](const QString& out) {
        QProcess process;
        process.start(tool(), QStringList{"render", library, bankPath, "-o", out} + renderArguments);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    if (!bench::runAgainstFloor(state, QDir(dir.path()), "render", runRender, library, bank, settings))
        return;
    state.counters["cores"] = cores;
    state.counters["programs"] = programs;
}

} // namespace

BENCHMARK(BM_RenderAgainstBareHost)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(shortRun() ? 1 : 7);
BENCHMARK(BM_RenderHostCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(shortRun() ? 1 : 5);
BENCHMARK_CAPTURE(BM_RenderWorkerCost, fx_synth, QStringLiteral("fx_synth"), QStringLiteral("SyNt"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMemory)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
