/*
 * Sorts channels into sounding and silent by their peaks, then passes the sounding ones on if
 * their number equals the outputs, or reduces them to one channel copied to each output. Each
 * departure from the file's layout is noted in a phrase, and the phrases are joined for the
 * caller.
 */
#include "target/TargetChannels.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
float peakOf(const QVector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

QString sideName(int channel, int count) {
    if (count == 2)
        return channel == 0 ? QStringLiteral("left") : QStringLiteral("right");
    return QStringLiteral("channel %1").arg(channel + 1);
}
} // namespace

// An average, so the mix never peaks above the loudest channel, though opposite phases cancel.
// Every channel must hold at least frames() samples.
QVector<float> TargetChannels::mixed(const RenderedAudio& sound) {
    QVector<float> mono(sound.frames(), 0.0f);
    if (sound.channels.isEmpty())
        return mono;
    const float share = 1.0f / float(sound.channels.size());
    for (const QVector<float>& channel : sound.channels)
        for (int i = 0; i < mono.size(); ++i)
            mono[i] += channel.at(i) * share;
    return mono;
}

TargetChannels::Mapped TargetChannels::map(const RenderedAudio& target, int outputs) {
    const int count = target.channels.size();
    std::vector<float> peaks;
    for (const QVector<float>& channel : target.channels)
        peaks.push_back(peakOf(channel));
    const float loudest = peaks.empty() ? 0.0f : *std::max_element(peaks.begin(), peaks.end());
    // 60 dB is a factor of 1000: beside a peak of 0.5, a channel peaking at 0.0005 or less is
    // silent.
    const float silent = loudest * float(std::pow(10.0, -kSilentSideDb / 20.0));
    RenderedAudio sounding;
    sounding.rate = target.rate;
    QStringList silentSides;
    for (int c = 0; c < count; ++c) {
        // When all channels are silent none exceeds the limit of 0, so the second test keeps them
        // all instead of leaving no channel.
        if (peaks[size_t(c)] > silent || loudest == 0.0f)
            sounding.channels.append(target.channels.at(c));
        else
            silentSides.append(sideName(c, count));
    }
    QStringList done;
    if (!silentSides.isEmpty())
        done.append(QStringLiteral("its %1 silent, left out").arg(silentSides.join(QStringLiteral(", "))));
    Mapped mapped;
    mapped.audio.rate = target.rate;
    const int kept = sounding.channels.size();
    if (kept == outputs) {
        mapped.audio = sounding;
    } else {
        const QVector<float> mono = kept == 1 ? sounding.channels.first() : mixed(sounding);
        if (kept > 1)
            done.append(QStringLiteral("its %1 channels mixed to mono").arg(kept));
        // Gives at least one channel even when outputs is 0.
        mapped.audio.channels.fill(mono, std::max(outputs, 1));
        if (outputs > 1)
            done.append(QStringLiteral("compared on each of the plug-in's %1 outputs").arg(outputs));
    }
    mapped.done = done.join(QStringLiteral("; "));
    return mapped;
}
