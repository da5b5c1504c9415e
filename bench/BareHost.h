#pragma once

#include "BenchSupport.h"

#include "host/Vst2Abi.h"
#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "render/RenderSettings.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <sndfile.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The bare host loop that the render and dataset commands are measured against, the processors it and they
// are held to, and the processor time of each side.
namespace bench {

// Of the block [frame, frame + frames) of a program: the note a bare host sends with it, as the render
// does (on at the first frame, off at the held time); false when the block has none.
inline bool noteFor(const RenderSettings& settings, int frame, int frames, vst2::MidiEvent* note) {
    const int held = settings.heldFrames();
    const bool on = frame == 0;
    const bool off = held >= frame && held < frame + frames;
    if (!on && !off)
        return false;
    *note = vst2::MidiEvent{};
    note->type = vst2::kEventTypeMidi;
    note->byteSize = sizeof *note;
    note->deltaFrames = on ? 0 : held - frame;
    note->midiData[0] = char(on ? vst2::kMidiNoteOn : vst2::kMidiNoteOff);
    note->midiData[1] = char(settings.note);
    note->midiData[2] = char(on ? settings.velocity : 0);
    return true;
}

// What a bare host does for a bank, with no measures and no sheet: loads the plug-in, then for each
// program sets its values while suspended, plays the note for the held time and the tail in blocks, and
// writes the samples as a float WAV, one file per program. With loudness, also libebur128's integrated
// loudness of each program's samples (the first two outputs), fed as they are rendered: the floor a
// render that measures cannot go below.
inline bool renderBareToWavs(const QString& library, const PresetContents& bank,
                             const RenderSettings& settings, const QString& dir, bool loudness) {
    VstPluginHost host;
    if (host.load(library) != 0 || !QDir().mkpath(dir))
        return false;
    const int outputs = host.numOutputs();
    const int total = settings.totalFrames();
    std::vector<float> interleaved(std::size_t(total) * std::size_t(outputs));
    QVector<QVector<float>> buffers(outputs, QVector<float>(settings.block));
    QVector<float*> out;
    for (QVector<float>& buffer : buffers)
        out << buffer.data();
    float* noInputs[2] = {buffers[0].data(), buffers[0].data()};
    vst2::MidiEvent note{};
    vst2::Events events{};
    events.numEvents = 1;
    events.events[0] = &note;
    host.setSampleRate(float(settings.rate));
    host.setBlockSize(settings.block);
    const int metered = std::min(outputs, 2);
    std::vector<float> meterBlock(std::size_t(settings.block) * std::size_t(metered));
    double lufsSum = 0.0;
    for (int p = 0; p < bank.programs.size(); ++p) {
        ebur128_state* meter =
            loudness ? ebur128_init(unsigned(metered), unsigned(settings.rate), EBUR128_MODE_I) : nullptr;
        const QVector<float>& values = bank.programs.at(p).values;
        for (int i = 0; i < values.size(); ++i)
            host.setParameter(i, values.at(i));
        host.setMainsOn(true);
        host.startProcess();
        for (int frame = 0; frame < total; frame += settings.block) {
            const int frames = std::min(settings.block, total - frame);
            if (noteFor(settings, frame, frames, &note))
                host.processEvents(&events);
            host.processReplacing(noInputs, out.data(), frames);
            for (int c = 0; c < outputs; ++c) {
                for (int i = 0; i < frames; ++i)
                    interleaved[std::size_t(frame + i) * std::size_t(outputs) + std::size_t(c)] =
                        buffers[c][i];
            }
            if (meter != nullptr) {
                for (int c = 0; c < metered; ++c) {
                    for (int i = 0; i < frames; ++i)
                        meterBlock[std::size_t(i) * std::size_t(metered) + std::size_t(c)] = buffers[c][i];
                }
                ebur128_add_frames_float(meter, meterBlock.data(), std::size_t(frames));
            }
        }
        if (meter != nullptr) {
            double lufs = 0.0;
            if (ebur128_loudness_global(meter, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
                lufsSum += lufs;
            ebur128_destroy(&meter);
        }
        host.stopProcess();
        host.setMainsOn(false);
        SF_INFO info{};
        info.samplerate = settings.rate;
        info.channels = outputs;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        const QString path = QDir(dir).filePath(QStringLiteral("%1.wav").arg(p, 4, 10, QLatin1Char('0')));
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        if (file == nullptr)
            return false;
        const bool written = sf_writef_float(file, interleaved.data(), total) == total;
        if (sf_close(file) != 0 || !written)
            return false;
    }
    host.unload();
    // Used, so that the measuring is not optimised away.
    benchmark::DoNotOptimize(lufsSum);
    return true;
}

// Keeps this process, and the processes it starts, on `count` processors from the one it runs on now, for
// its lifetime.
class SomeCores {
public:
    explicit SomeCores(int count) {
        const int processors = int(sysconf(_SC_NPROCESSORS_ONLN));
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int i = 0; i < std::min(count, processors); ++i)
            CPU_SET((sched_getcpu() + i) % processors, &some);
        pinned = sched_getaffinity(0, sizeof before, &before) == 0 &&
                 sched_setaffinity(0, sizeof some, &some) == 0;
    }
    ~SomeCores() {
        if (pinned)
            sched_setaffinity(0, sizeof before, &before);
    }
    SomeCores(const SomeCores&) = delete;
    SomeCores& operator=(const SomeCores&) = delete;

private:
    cpu_set_t before;
    bool pinned = false;
};

// The processor time of the processes this one has waited for.
inline double childrenCpuSeconds() {
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(children.ru_utime) + seconds(children.ru_stime);
}

// The processor time of this process alone.
inline double ownCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The tool's side (a process that writes into the folder it is given), the bare loop of the same programs and
// the bare loop with libebur128's loudness (the floor) in turns, who goes first turning round, each into a
// fresh folder under dir; reports the tool's wall and processor time against the bare loop and the floor
// as side's counters. False once the run was skipped with its reason.
inline bool runAgainstFloor(benchmark::State& state, const QDir& dir, const std::string& side,
                            const std::function<bool(const QString& out)>& tool, const QString& library,
                            const PresetContents& bank, const RenderSettings& settings) {
    Samples measured;
    Samples bare;
    Samples floor;
    Samples measuredCpu;
    Samples bareCpu;
    Samples floorCpu;
    int first = 0;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            // 0: the tool, 1: the bare loop, 2: the bare loop with loudness.
            const int which = (turn + first) % 3;
            const bool isTool = which == 0;
            const QString out = dir.filePath(QStringLiteral("out-%1").arg(++round));
            const Clock::time_point start = Clock::now();
            const double cpuStart = isTool ? childrenCpuSeconds() : ownCpuSeconds();
            const bool ok = isTool ? tool(out) : renderBareToWavs(library, bank, settings, out, which == 2);
            const double seconds = secondsSince(start);
            const double cpu = (isTool ? childrenCpuSeconds() : ownCpuSeconds()) - cpuStart;
            if (!ok || !QDir(out).removeRecursively()) {
                // Kept past the call, whatever the library does with the text.
                static std::string failed;
                failed = isTool ? "the " + side + " failed" : std::string("the bare loop failed");
                state.SkipWithError(failed.c_str());
                return false;
            }
            (which == 0 ? measured : which == 1 ? bare : floor).add(seconds);
            (which == 0 ? measuredCpu : which == 1 ? bareCpu : floorCpu).add(cpu);
            if (isTool)
                state.SetIterationTime(seconds);
        }
        first = (first + 1) % 3;
    }
    reportAgainstBaseline(state, side, measured, bare);
    reportProcessorTime(state, side, measuredCpu, bareCpu, floorCpu);
    state.counters["floor_median_s"] = floor.median();
    return true;
}

} // namespace bench
