/*
 * Checks Spectrogram::levels() byte for byte against a slow reference written out in full.
 * climbingTone() makes the audio and plainLevels() mixes it to mono, transforms one window per
 * column and turns each row's strongest bin into a level. The test then compares the two sheets
 * cell by cell. No tolerance is allowed, so the order and float precision of the reference
 * arithmetic are part of what is tested.
 */
#include "render/RenderedAudio.h"
#include "render/Spectrogram.h"

#include <QtTest>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

// The sheet's levels equal those of the plain computation: every column transformed, each row's peak
// power placed among the thresholds by a search, whatever the audio holds (silence before and after
// the sound, levels from below the floor to above full scale).
namespace {
constexpr int kRate = 48000;
constexpr int kFftSize = 2048;
constexpr int kBins = kFftSize / 2 + 1;

// The levels as the sheet defines them, computed without shortcuts.
QByteArray plainLevels(const RenderedAudio& audio) {
    constexpr int width = Spectrogram::kWidth;
    constexpr int height = Spectrogram::kHeight;
    constexpr int levels = Spectrogram::kLevels;
    QByteArray out(width * height, '\0');
    const int frames = audio.frames();
    const int channels = audio.channels.size();
    std::vector<float> window(kFftSize);
    float windowSum = 0.0f;
    for (int i = 0; i < kFftSize; ++i) {
        // A Hann window, zero at both ends because the divisor is kFftSize - 1. Its sum is kept in
        // float, since the gain below is derived from it.
        window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / (kFftSize - 1)));
        windowSum += window[std::size_t(i)];
    }
    // A sine of amplitude 1 centred on a bin has magnitude windowSum / 2 there, so 2 / windowSum
    // brings its power to 1, or 0 dB. Dividing by the channel count turns the later sum of
    // channels into their mean.
    const float gain = 2.0f / windowSum / float(channels);
    std::vector<float> thresholds(levels);
    // Each threshold lies halfway in dB between two neighbouring levels, as a power (hence / 10,
    // not / 20), so a peak goes to the level nearest to it in dB.
    for (int k = 0; k + 1 < levels; ++k)
        thresholds[std::size_t(k)] =
            float(std::pow(10.0, (Spectrogram::levelDb(k) + Spectrogram::levelDb(k + 1)) / 2.0 / 10.0));
    thresholds[levels - 1] = std::numeric_limits<float>::infinity();
    // Half a window of zeros on each side of the sound lets a window be centred on the first or
    // last frame without reading outside the buffer. The highest index read is frames + kFftSize -
    // 2.
    std::vector<float> mono(std::size_t(frames) + kFftSize, 0.0f);
    for (int i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum = c == 0 ? audio.channels[c][i] : sum + audio.channels[c][i];
        mono[std::size_t(i) + kFftSize / 2] = sum;
    }
    float* frame = fftwf_alloc_real(kFftSize);
    fftwf_complex* spectrum = fftwf_alloc_complex(kBins);
    // The plan is tied to these two buffers, so each column refills the same frame before
    // executing it. It must be destroyed before they are freed.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFftSize, frame, spectrum, FFTW_ESTIMATE);
    const double ratio = audio.rate / 2.0 / Spectrogram::kLowestHz;
    for (int x = 0; x < width; ++x) {
        // Samples the middle of the column's share of time. Because of the padding, this frame
        // falls on index kFftSize / 2 of the window.
        const int first = int((x + 0.5) * frames / width);
        for (int i = 0; i < kFftSize; ++i)
            frame[i] = mono[std::size_t(first + i)] * (window[std::size_t(i)] * gain);
        fftwf_execute(plan);
        for (int row = 0; row < height; ++row) {
            // Rows are spaced evenly in the logarithm of frequency, from kLowestHz at the bottom
            // edge of row 0 to half the sample rate at the top edge of the last.
            const double low = Spectrogram::kLowestHz * std::pow(ratio, double(row) / height);
            const double high = Spectrogram::kLowestHz * std::pow(ratio, double(row + 1) / height);
            // Frequency to nearest bin: at 48000 Hz a bin is 23.4375 Hz wide, so 440 Hz gives
            // 18.77 and bin 19. Clamping highBin to at least lowBin gives narrow low rows one bin
            // to read.
            const int lowBin = std::clamp(int(std::lround(low * kFftSize / audio.rate)), 0, kBins - 1);
            const int highBin = std::clamp(int(std::lround(high * kFftSize / audio.rate)), lowBin, kBins - 1);
            float peak = 0.0f;
            for (int bin = lowBin; bin <= highBin; ++bin)
                peak =
                    std::max(peak, spectrum[bin][0] * spectrum[bin][0] + spectrum[bin][1] * spectrum[bin][1]);
            // Counts the thresholds that are not above the peak, so a peak equal to a threshold
            // takes the higher level and silence takes 0. Leaving out the last entry caps the
            // result at levels - 1.
            const int level =
                int(std::upper_bound(thresholds.begin(), thresholds.end() - 1, peak) - thresholds.begin());
            out[row * width + x] = char(level);
        }
    }
    fftwf_destroy_plan(plan);
    fftwf_free(frame);
    fftwf_free(spectrum);
    return out;
}

// Silence, then a tone whose level climbs from far below the floor to four times full scale, with a little
// noise that differs per channel, then silence again.
RenderedAudio climbingTone(int channels, int frames) {
    RenderedAudio audio;
    audio.rate = kRate;
    audio.channels.fill(QVector<float>(frames, 0.0f), channels);
    const int begin = frames / 5;
    const int end = frames * 3 / 5;
    // A fixed seed and wrapping unsigned arithmetic repeat the same noise on every run. The state
    // is not reset between channels, which is what makes their noise differ.
    unsigned noise = 777;
    for (int c = 0; c < channels; ++c) {
        for (int i = begin; i < end; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double along = double(i - begin) / (end - begin);
            // From -110 dB up to just under +12 dB (a factor of 3.98), passing -49 dB halfway.
            const double amplitude = std::pow(10.0, (-110.0 + 122.0 * along) / 20.0);
            const double t = double(i) / kRate;
            audio.channels[c][i] = float(amplitude * (std::sin(2 * M_PI * 440.0 * (c + 1) * t) +
                                                      0.01 * (double(noise >> 16) / 65536.0 - 0.5)));
        }
    }
    return audio;
}
} // namespace

class TestSpectrogram : public QObject {
    Q_OBJECT

private slots:
    void levelsEqualThePlainComputation_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::newRow("mono, 2 s") << 1 << 2 * kRate;
        QTest::newRow("stereo, 2 s") << 2 << 2 * kRate;
        // 1024 frames, so every window reaches into the zero padding.
        QTest::newRow("stereo, shorter than a window") << 2 << kFftSize / 2;
        QTest::newRow("three channels, 0.7 s") << 3 << 7 * kRate / 10;
    }
    void levelsEqualThePlainComputation() {
        QFETCH(int, channels);
        QFETCH(int, frames);
        const RenderedAudio audio = climbingTone(channels, frames);
        Spectrogram spectrogram;
        const QByteArray levels = spectrogram.levels(audio);
        const QByteArray plain = plainLevels(audio);
        // Checked first, because the loop below indexes both arrays by the size of one.
        QCOMPARE(levels.size(), plain.size());
        for (int i = 0; i < levels.size(); ++i) {
            if (levels[i] != plain[i])
                QFAIL(qPrintable(QStringLiteral("row %1, column %2: level %3 against %4")
                                     .arg(i / Spectrogram::kWidth)
                                     .arg(i % Spectrogram::kWidth)
                                     .arg(uchar(levels[i]))
                                     .arg(uchar(plain[i]))));
        }
        // The tone crosses most levels, and silent columns stay at the floor.
        if (frames >= kRate) {
            // Stored as uchar so that levels above 127 do not turn negative. Only the 2 s rows get
            // here; the 0.7 s row has 33600 frames.
            const std::set<uchar> seen(levels.begin(), levels.end());
            QVERIFY2(seen.size() > 100, qPrintable(QString::number(seen.size())));
            QVERIFY(seen.count(0) == 1 && seen.count(Spectrogram::kLevels - 1) == 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestSpectrogram)
#include "tst_spectrogram.moc"
