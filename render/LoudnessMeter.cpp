#include "render/LoudnessMeter.h"

#include "render/RenderedAudio.h"

#include <QFile>

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {
// Frames handed to the meter at a time, interleaved.
constexpr int kMeterFrames = 4096;
// The meter gates 400 ms blocks and finds nothing in a shorter program: such a program is measured as if
// silence followed it up to one block.
constexpr double kGatingBlockSeconds = 0.4;

// The frames a program of `frames` at `rate` is metered over: at least one gating block.
int meteredFrames(int frames, int rate) {
    return std::max(frames, static_cast<int>(std::ceil(kGatingBlockSeconds * rate)));
}
// A silent piece is held back once the meter has had a gating block's length of silence and what it still
// rings of the sound before is this far under the absolute gate (-70 LUFS): a block of that silence
// counts for nothing, so held pieces are fed only when sound follows them.
constexpr double kHeldBelowLufs = -100.0;

bool allZero(const float* samples, std::size_t count) {
    return std::all_of(samples, samples + count, [](float sample) { return sample == 0.0f; });
}

// The meter weighs the first six channels (left, right, centre, the surrounds; the fourth is taken for
// LFE) and leaves the others out, and takes no more than 64: only those six are fed to it.
constexpr int kMeteredChannels = 6;
constexpr std::uint32_t kExponent = 0x7f800000u;

bool finite(float sample) {
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return (bits & kExponent) != kExponent;
}

bool allFinite(const float* samples, int count) {
    std::uint32_t worst = 0;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        worst = std::max(worst, bits & kExponent);
    }
    return worst != kExponent;
}
} // namespace

LoudnessMeter::~LoudnessMeter() {
    release();
}

void LoudnessMeter::release() {
    if (meter != nullptr)
        ebur128_destroy(&meter);
    meter = nullptr;
}

void LoudnessMeter::start(const RenderedAudio& audio) {
    begin(audio.channels.size(), audio.rate);
}

void LoudnessMeter::begin(int channelCount, int rate) {
    release();
    channels = std::min(channelCount, kMeteredChannels);
    fed = 0;
    silenceFed = 0;
    held = 0;
    gateFrames = static_cast<int>(std::ceil(kGatingBlockSeconds * rate));
    failed = channels == 0 || rate <= 0;
    if (failed)
        return;
    meter = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), EBUR128_MODE_I);
    failed = meter == nullptr;
    interleaved.resize(static_cast<std::size_t>(kMeterFrames) * channels);
}

void LoudnessMeter::feed(const RenderedAudio& audio, int start, int count, int frames) {
    if (failed)
        return;
    const float* samples = nullptr;
    // One channel whose piece is all there and finite goes to the meter as it lies.
    if (channels == 1 && start + count <= frames) {
        const float* source = audio.channels.at(0).constData() + start;
        if (allFinite(source, count))
            samples = source;
    }
    if (samples == nullptr) {
        for (int c = 0; c < channels; ++c) {
            const float* source = audio.channels.at(c).constData();
            for (int i = 0; i < count; ++i) {
                const float sample = start + i < frames ? source[start + i] : 0.0f;
                interleaved[static_cast<std::size_t>(i) * channels + c] = finite(sample) ? sample : 0.0f;
            }
        }
        samples = interleaved.data();
    }
    give(samples, count);
}

void LoudnessMeter::give(const float* samples, int count) {
    const bool silent = allZero(samples, static_cast<std::size_t>(count) * channels);
    double momentary = 0.0;
    if (silent && (held > 0 || (silenceFed >= gateFrames &&
                                ebur128_loudness_momentary(meter, &momentary) == EBUR128_SUCCESS &&
                                momentary < kHeldBelowLufs))) {
        held += count;
        return;
    }
    if (!silent && held > 0) {
        zeros.assign(static_cast<std::size_t>(kMeterFrames) * channels, 0.0f);
        for (; held > 0 && !failed; held -= std::min(held, kMeterFrames))
            failed = ebur128_add_frames_float(meter, zeros.data(),
                                              static_cast<std::size_t>(std::min(held, kMeterFrames))) !=
                     EBUR128_SUCCESS;
    }
    silenceFed = silent ? silenceFed + count : 0;
    failed = failed ||
             ebur128_add_frames_float(meter, samples, static_cast<std::size_t>(count)) != EBUR128_SUCCESS;
}

void LoudnessMeter::add(const RenderedAudio& audio, int, int to) {
    for (; fed + kMeterFrames <= to; fed += kMeterFrames)
        feed(audio, fed, kMeterFrames, audio.frames());
}

double LoudnessMeter::finish(const RenderedAudio& audio) {
    constexpr double none = -std::numeric_limits<double>::infinity();
    const int frames = audio.frames();
    if (failed || frames == 0) {
        release();
        return none;
    }
    const int metered = meteredFrames(frames, audio.rate);
    for (; fed < metered; fed += kMeterFrames)
        feed(audio, fed, std::min(kMeterFrames, metered - fed), frames);
    const double loudness = global();
    release();
    return loudness;
}

double LoudnessMeter::global() const {
    double loudness = 0.0;
    if (failed || ebur128_loudness_global(meter, &loudness) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    return loudness;
}

void LoudnessMeter::feedInterleaved(const float* samples, int fileChannels, int real, int count) {
    if (failed)
        return;
    // Pieces that are all there, finite and of the metered channels alone go to the meter as they lie.
    if (fileChannels != channels || real < count ||
        !allFinite(samples, static_cast<int>(static_cast<std::size_t>(count) * channels))) {
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float sample =
                    i < real ? samples[static_cast<std::size_t>(i) * fileChannels + c] : 0.0f;
                interleaved[static_cast<std::size_t>(i) * channels + c] = finite(sample) ? sample : 0.0f;
            }
        }
        samples = interleaved.data();
    }
    give(samples, count);
}

bool LoudnessMeter::ofWav(const QString& path, double* lufs, QString* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (file == nullptr) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    *lufs = -std::numeric_limits<double>::infinity();
    const int frames = static_cast<int>(std::min<sf_count_t>(info.frames, std::numeric_limits<int>::max()));
    LoudnessMeter meter;
    meter.begin(info.channels, info.samplerate);
    bool read = true;
    if (!meter.failed && frames > 0) {
        // The pieces, and the silence after a short program, are those finish() gives the audio itself.
        const int metered = meteredFrames(frames, info.samplerate);
        std::vector<float> piece(static_cast<std::size_t>(kMeterFrames) * info.channels);
        for (; meter.fed < metered && read; meter.fed += kMeterFrames) {
            const int count = std::min(kMeterFrames, metered - meter.fed);
            const int real = std::max(0, std::min(count, frames - meter.fed));
            read = real == 0 || sf_readf_float(file, piece.data(), real) == real;
            meter.feedInterleaved(piece.data(), info.channels, real, count);
        }
        if (read)
            *lufs = meter.global();
    }
    sf_close(file);
    if (!read)
        *error = QStringLiteral("Cannot read %1: it ends early").arg(path);
    return read;
}

double LoudnessMeter::of(const RenderedAudio& audio) {
    LoudnessMeter meter;
    meter.start(audio);
    meter.add(audio, 0, audio.frames());
    return meter.finish(audio);
}
