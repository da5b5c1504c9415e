#pragma once

#include "BatchProcess.h"
#include "TestPaths.h"

#include <QString>

// The fixture synth whose corners the worker tests aim at: Freq, Level, Corner; Corner 0.80 gives NaN,
// 0.84 clips, 0.92 hangs and 0.96 crashes.
namespace CornerSynth {
constexpr float kHangCorner = 0.93f;
constexpr float kCrashCorner = 0.97f;

inline QString library() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}

// The sanitizer build would catch the crashing synth's SIGSEGV itself: let it kill the worker, as a normal
// build does, for the workers this process starts.
inline void letCrashesKillWorkers() {
    const BatchProcess tool({BatchProcess::LeakCheck::On, true, BatchProcess::kDefaultTimeoutMs});
    qputenv("ASAN_OPTIONS", tool.environment({}).value(QStringLiteral("ASAN_OPTIONS")).toLocal8Bit());
}
} // namespace CornerSynth
