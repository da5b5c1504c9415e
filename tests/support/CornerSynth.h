#pragma once

#include "BatchProcess.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "preset/PresetFormat.h"
#include "recipe/ProgramWriter.h"
#include "worker/WorkerLaunch.h"
#include "worker/WorkerRequest.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QVector>

// The fixture synth whose corners the worker tests aim at: Freq, Level, Corner; Corner 0.80 gives NaN,
// 0.84 clips, 0.92 hangs and 0.96 crashes.
namespace CornerSynth {
constexpr float kHangCorner = 0.93f;
constexpr float kCrashCorner = 0.97f;
// What one short program may take in the worker before it is counted a hang.
constexpr int kLimitMs = 2000;

inline QString library() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}

// The sanitizer build would catch the crashing synth's SIGSEGV itself: let it kill the worker, as a normal
// build does, for the workers this process starts.
inline void letCrashesKillWorkers() {
    const BatchProcess tool({BatchProcess::LeakCheck::On, true, BatchProcess::kDefaultTimeoutMs});
    qputenv("ASAN_OPTIONS", tool.environment({}).value(QStringLiteral("ASAN_OPTIONS")).toLocal8Bit());
}
// The worker of the real tool on the synth, with short programs.
inline WorkerLaunch launch() {
    return {BatchProcess::program(),
            {QStringLiteral("worker"), library(), QStringLiteral("--length"), QStringLiteral("0.2"),
             QStringLiteral("--tail"), QStringLiteral("0.1")},
            kLimitMs};
}

// A request for values written as program file number in dir, through the synth loaded in host.
inline WorkerRequest request(VstPluginHost& host, const QDir& dir, int number, const QVector<float>& values) {
    const QString path = dir.filePath(QStringLiteral("p%1.fxp").arg(number));
    ProgramWriter writer(PluginDescription::fromLoadedPlugin(host, library()), host);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || writer.writeProgram(&file, PresetFormat::kProgramFileNumber,
                                                                values) != ProgramWriter::Result::Written)
        qFatal("%s cannot be written", qPrintable(path));
    WorkerRequest request;
    request.presetPath = path;
    return request;
}
} // namespace CornerSynth
