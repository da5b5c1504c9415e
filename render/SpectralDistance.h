#pragma once

#include "render/RenderedAudio.h"

#include <memory>
#include <vector>

// How far one sound is from another by their spectra: the multi-resolution log-magnitude STFT L1 distance
// (FFT sizes 2048 down to 64, Hann windows at 75 % overlap, the mean absolute difference of
// log(|X| + 1e-5) per size with |X| divided by the window's sum, averaged over sizes and channels), and the
// log-spectral distance in decibels (FFT 1024, hop 512). Both sounds are first made comparable: the candidate
// takes the reference's length (cut or padded with silence), and both are mixed to mono when their channel
// counts differ. Not thread-safe: one object per thread.
class SpectralDistance {
public:
    SpectralDistance();
    ~SpectralDistance();
    SpectralDistance(const SpectralDistance&) = delete;
    SpectralDistance& operator=(const SpectralDistance&) = delete;

    // The log-magnitude frames of a sound at every size, for a reference compared with many candidates.
    struct Spectra {
        int channels = 0;
        int frames = 0;
        // [size][channel]: frames x bins values, frame after frame.
        std::vector<std::vector<std::vector<float>>> logMagnitudes;
        // Per channel, the first channel with the very same samples (itself when none).
        std::vector<int> copyOf;
    };
    Spectra spectra(const RenderedAudio& sound);
    // The distance between two sounds' spectra of the same layout (as comparable() makes them).
    static double between(const Spectra& a, const Spectra& b);
    // between(reference, spectra(sound)) for a sound of the reference's layout, without keeping its
    // spectra: what a search computes for every candidate.
    double distanceFrom(const Spectra& reference, const RenderedAudio& sound);

    // The STFT distance of candidate from reference; 0 for the same sound.
    double distance(const RenderedAudio& reference, const RenderedAudio& candidate);
    // The mean log-spectral distance in dB of candidate from reference.
    double logSpectral(const RenderedAudio& reference, const RenderedAudio& candidate);

    // reference and candidate with the same channel count (mono when they differ) and the reference's
    // frame count.
    static void comparable(const RenderedAudio& reference, const RenderedAudio& candidate, RenderedAudio* a,
                           RenderedAudio* b);
    static RenderedAudio mono(const RenderedAudio& sound);

    static constexpr int kSizes[] = {2048, 1024, 512, 256, 128, 64};
    static constexpr float kFloor = 1e-5f;

private:
    struct Transform;
    static int frameCount(int samples, int size, int hop);
    // The first channel of sound whose samples are bit for bit those of channel (channel itself if none).
    static int firstCopy(const RenderedAudio& sound, int channel);
    // Transform of size (a power of two) frame by frame over samples with hop; calls
    // visit(frame index, magnitudes, bins) for each.
    template <typename Visit>
    void frames(Transform& t, const QVector<float>& samples, int hop, Visit&& visit);

    std::vector<std::unique_ptr<Transform>> transforms; // one per kSizes entry
    std::unique_ptr<Transform> lsdTransform;
};
