#include "render/ContactSheet.h"

#include "render/RenderedAudio.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kFftSize = 2048;
constexpr int kBins = kFftSize / 2 + 1;
constexpr double kLowestHz = 20.0;
// Levels drawn, in dB below a full-scale sine; quieter is black.
constexpr double kFloorDb = -90.0;
constexpr int kFontPixels = 10;
constexpr int kTextGap = 1;
const QColor kBackground(40, 40, 44);
const QColor kText(220, 220, 220);
constexpr double kTwoPi = 6.283185307179586;

struct Stop {
    double at;
    int r, g, b;
};
// Dark to bright through blue, purple, red and yellow.
constexpr Stop kPalette[] = {{0.0, 0, 0, 0},      {0.25, 20, 10, 110}, {0.5, 140, 20, 140},
                             {0.75, 230, 60, 30}, {0.9, 250, 180, 20}, {1.0, 255, 255, 210}};

QRgb colourFor(double db) {
    const double level = std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0);
    for (std::size_t i = 1; i < std::size(kPalette); ++i) {
        const Stop& low = kPalette[i - 1];
        const Stop& high = kPalette[i];
        if (level <= high.at) {
            const double t = (level - low.at) / (high.at - low.at);
            return qRgb(int(low.r + t * (high.r - low.r)), int(low.g + t * (high.g - low.g)),
                        int(low.b + t * (high.b - low.b)));
        }
    }
    return qRgb(kPalette[std::size(kPalette) - 1].r, kPalette[std::size(kPalette) - 1].g,
                kPalette[std::size(kPalette) - 1].b);
}

QString loudnessText(double lufs) {
    return std::isfinite(lufs) ? QStringLiteral("%1 LUFS").arg(lufs, 0, 'f', 1) : QStringLiteral("-inf LUFS");
}

} // namespace

int ContactSheet::columnsFor(int programs) {
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(1, programs))))));
}

ContactSheet::ContactSheet(int programs)
    : programs(std::max(1, programs)), columns(columnsFor(programs)),
      picture(columns * kCellWidth, ((this->programs + columns - 1) / columns) * kCellHeight,
              QImage::Format_RGB32) {
    picture.fill(kBackground);
    window.resize(kFftSize);
    for (int i = 0; i < kFftSize; ++i) {
        window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(kTwoPi * i / (kFftSize - 1)));
        windowSum += window[std::size_t(i)];
    }
    frame = fftwf_alloc_real(kFftSize);
    spectrum = fftwf_alloc_complex(kBins);
    if (frame != nullptr && spectrum != nullptr)
        plan = fftwf_plan_dft_r2c_1d(kFftSize, frame, spectrum, FFTW_ESTIMATE);
}

ContactSheet::~ContactSheet() {
    if (plan != nullptr)
        fftwf_destroy_plan(plan);
    fftwf_free(frame);
    fftwf_free(spectrum);
}

void ContactSheet::add(int number, const QString& name, double loudnessLufs, const RenderedAudio& audio) {
    if (drawn < programs)
        add(number, name, loudnessLufs, thumbnail(audio));
}

void ContactSheet::add(int number, const QString& name, double loudnessLufs, const QImage& thumbnail) {
    if (drawn >= programs || picture.isNull())
        return;
    const int left = (drawn % columns) * kCellWidth + kMargin;
    const int top = (drawn / columns) * kCellHeight + kMargin;
    ++drawn;
    QPainter painter(&picture);
    if (thumbnail.width() == kThumbWidth && thumbnail.height() == kThumbHeight)
        painter.drawImage(left, top, thumbnail);
    else
        painter.fillRect(left, top, kThumbWidth, kThumbHeight, QColor(colourFor(kFloorDb)));
    QFont font = painter.font();
    font.setPixelSize(kFontPixels);
    painter.setFont(font);
    painter.setPen(kText);
    const QFontMetrics metrics(font);
    const QString title =
        metrics.elidedText(QStringLiteral("%1 %2").arg(number).arg(name), Qt::ElideRight, kThumbWidth);
    const int line = metrics.height() + kTextGap;
    const QRect first(left, top + kThumbHeight + kTextGap, kThumbWidth, line);
    painter.drawText(first, Qt::AlignLeft | Qt::AlignTop, title);
    painter.drawText(first.translated(0, line), Qt::AlignLeft | Qt::AlignTop, loudnessText(loudnessLufs));
}

QImage ContactSheet::thumbnail(const RenderedAudio& audio) {
    QImage image(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
    drawSpectrogram(audio, &image, 0, 0);
    return image;
}

void ContactSheet::drawSpectrogram(const RenderedAudio& audio, QImage* target, int left, int top) {
    const int frames = audio.frames();
    const int channels = audio.channels.size();
    if (plan == nullptr || frames == 0 || channels == 0 || audio.rate <= 0) {
        for (int y = 0; y < kThumbHeight; ++y)
            std::fill_n(reinterpret_cast<QRgb*>(target->scanLine(top + y)) + left, kThumbWidth,
                        colourFor(kFloorDb));
        return;
    }
    // Bin ranges of the rows, lowest frequency at the bottom, evenly spaced on a logarithmic axis.
    const double ratio = audio.rate / 2.0 / kLowestHz;
    int rowLow[kThumbHeight], rowHigh[kThumbHeight];
    for (int row = 0; row < kThumbHeight; ++row) {
        const double low = kLowestHz * std::pow(ratio, double(row) / kThumbHeight);
        const double high = kLowestHz * std::pow(ratio, double(row + 1) / kThumbHeight);
        rowLow[row] = std::clamp(int(std::lround(low * kFftSize / audio.rate)), 0, kBins - 1);
        rowHigh[row] = std::clamp(int(std::lround(high * kFftSize / audio.rate)), rowLow[row], kBins - 1);
    }
    // Levels are compared as squared magnitudes, scaled so that a full-scale sine reads 0 dB.
    const float scale = 2.0f / windowSum;
    const float gain = scale / float(channels);
    for (int x = 0; x < kThumbWidth; ++x) {
        // The mono mix of the window around the column's time; zeros beyond the program's ends.
        const int start = int((x + 0.5) * frames / kThumbWidth) - kFftSize / 2;
        const int from = std::max(0, -start);
        const int to = std::min(kFftSize, frames - start);
        std::fill(frame, frame + kFftSize, 0.0f);
        for (int c = 0; c < channels; ++c) {
            const float* source = audio.channels[c].constData();
            for (int i = from; i < to; ++i)
                frame[i] += source[start + i];
        }
        for (int i = from; i < to; ++i)
            frame[i] *= gain * window[std::size_t(i)];
        fftwf_execute(plan);
        for (int row = 0; row < kThumbHeight; ++row) {
            float peak = 0.0f;
            for (int bin = rowLow[row]; bin <= rowHigh[row]; ++bin)
                peak =
                    std::max(peak, spectrum[bin][0] * spectrum[bin][0] + spectrum[bin][1] * spectrum[bin][1]);
            const double db = peak > 0.0f ? 10.0 * std::log10(double(peak)) : kFloorDb;
            reinterpret_cast<QRgb*>(target->scanLine(top + kThumbHeight - 1 - row))[left + x] = colourFor(db);
        }
    }
}

bool ContactSheet::save(const QString& pngPath, QString* error) const {
    QSaveFile file(pngPath);
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") ||
        !file.commit()) {
        *error = QStringLiteral("Cannot write the contact sheet %1.").arg(pngPath);
        return false;
    }
    return true;
}
