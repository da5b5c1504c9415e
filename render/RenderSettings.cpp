/*
 * Converts the times of a render into whole frames and checks each setting against its range.
 * problem() stops at the first setting that fails. The frame counts rely on its checks, which keep
 * length and tail finite and small enough for an int.
 */
#include "render/RenderSettings.h"

#include <cmath>

namespace {
constexpr int kMaxMidiValue = 127;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxBlock = 65536;
// Longest program rendered, so that its samples fit the buffers and a WAV's frame count.
constexpr double kMaxSeconds = 600.0;

int frames(double seconds, int rate) {
    return static_cast<int>(std::lround(seconds * rate));
}
} // namespace

int RenderSettings::heldFrames() const {
    return frames(length, rate);
}

// The largest accepted values give 600 * 384000 = 230400000 frames for each part, 460800000
// together, which an int holds.
int RenderSettings::totalFrames() const {
    return heldFrames() + frames(tail, rate);
}

QString RenderSettings::problem() const {
    if (note < 0 || note > kMaxMidiValue)
        return QStringLiteral("--note takes a MIDI note from 0 to 127, not %1.").arg(note);
    if (velocity < 1 || velocity > kMaxMidiValue)
        return QStringLiteral("--velocity takes a velocity from 1 to 127, not %1.").arg(velocity);
    if (rate < kMinRate || rate > kMaxRate)
        return QStringLiteral("--rate takes a sample rate from %1 to %2 Hz, not %3.")
            .arg(kMinRate)
            .arg(kMaxRate)
            .arg(rate);
    if (block < 1 || block > kMaxBlock)
        return QStringLiteral("--block takes a block size from 1 to %1 frames, not %2.")
            .arg(kMaxBlock)
            .arg(block);
    // NaN compares false with both limits, so it needs the test of its own.
    if (!std::isfinite(length) || length < 0.0 || length > kMaxSeconds)
        return QStringLiteral("--length takes seconds from 0 to %1, not %2.").arg(kMaxSeconds).arg(length);
    if (!std::isfinite(tail) || tail < 0.0 || tail > kMaxSeconds)
        return QStringLiteral("--tail takes seconds from 0 to %1, not %2.").arg(kMaxSeconds).arg(tail);
    // Comes last because the sum needs valid times and a valid rate. It also catches times that
    // round to nothing: 0.00001 s at 48000 Hz is 0.48 of a frame, hence 0.
    if (totalFrames() < 1)
        return QStringLiteral("--length and --tail leave nothing to render.");
    return QString();
}
