#pragma once

#include "render/RenderedAudio.h"
#include "target/TargetPitch.h"

#include <memory>
#include <vector>

// How far a rendering is from a recorded target, apart from their levels: both at the target's loudness,
// the mean absolute difference of their log-magnitude spectra over FFT sizes 2048 down to 64 (Hann windows
// at 75 % overlap; at the sizes from kBandsFrom up, the bins summed into mel bands as hearing weighs
// frequency), every value floored kFloorDb under the target's loudest at that size (or at its recording's
// noise, where that is louder), so that dither and noise floors cost nothing; plus the difference of their
// integrated loudness, in LU, counted once as its own term at kLevelWeight per LU; and, for a pitched target,
// kPitchWeight for a candidate a semitone or more off its pitch or unpitched, in proportion below, so that a
// program cannot buy a spectral likeness by playing another note. The target starts at its
// onset (as Target reads it); the candidate is taken from its own first sample above the target's onset level
// (relative to its peak), for the target's length (padded with silence), so that a later start costs nothing.
// Channels are compared one to one (the target laid out as the candidate's outputs), else both mixed to mono.
// Not thread-safe: one object per thread.
class RecordingDistance {
public:
    RecordingDistance();
    ~RecordingDistance();
    RecordingDistance(const RecordingDistance&) = delete;
    RecordingDistance& operator=(const RecordingDistance&) = delete;

    // The target's spectra at every size and its loudness, for comparing many candidates with it.
    struct Reference {
        int rate = 0;
        int frames = 0;
        double lufs = 0.0;
        RenderedAudio sound;
        // [size][channel]: frames x bands log magnitudes, frame after frame.
        std::vector<std::vector<std::vector<float>>> levels;
        std::vector<float> floors; // per size
        double onsetDb = kOnsetDb;
        double pitch = kUnpitched; // fractional MIDI note; kUnpitched: no pitch term
    };
    struct Parts {
        double shape = 0.0;   // the spectra's term, at equal loudness
        double levelLu = 0.0; // the candidate's loudness minus the target's
        double pitch = 0.0;   // the pitch term, 0 to kPitchWeight
        double total = 0.0;   // shape + kLevelWeight |levelLu| + pitch
    };

    // noiseRms: the RMS of the recording's noise (0 for none), under whose spectrum (kNoiseMarginDb up)
    // nothing is told apart either; onsetDb: how far under its peak the target's onset was taken, and a
    // candidate's is taken alike; pitch: the target's (a fractional MIDI note), kUnpitched for none.
    Reference reference(const RenderedAudio& target, double noiseRms = 0.0, double onsetDb = kOnsetDb,
                        double pitch = kUnpitched);
    Parts between(const Reference& target, const RenderedAudio& candidate);
    double distance(const RenderedAudio& target, const RenderedAudio& candidate);

    // The first frame of sound whose sample on some channel lies less than onsetDb under its peak; 0 for
    // silence.
    static int onsetOf(const RenderedAudio& sound, double onsetDb = kOnsetDb);

    static constexpr int kSizes[] = {2048, 1024, 512, 256, 128, 64};
    static constexpr int kBandsFrom = 512;
    static constexpr int kMaxBands = 64;
    static constexpr double kFloorDb = 80.0;
    static constexpr double kNoiseMarginDb = 24.0;
    static constexpr double kOnsetDb = 60.0;
    static constexpr double kLevelWeight = 0.02;
    static constexpr double kPitchWeight = 0.25;
    static constexpr double kPitchSpanCents = 100.0;
    // A candidate's pitch is read a frame every kPitchHop samples, a quarter as often as a target's: the
    // term needs its note, not its detail.
    static constexpr int kPitchHop = 4 * TargetPitch::kHop;
    static constexpr double kUnpitched = -1.0;
    // The level term of a candidate too quiet to be measured.
    static constexpr double kMaxLevelLu = 60.0;

private:
    struct Transform;
    // The pitch term of the aligned candidate against the target's pitch.
    static double pitchTerm(const Reference& target, const RenderedAudio& aligned);
    // The log magnitudes of samples (times gain) at size index s, floored at floor.
    std::vector<float> levels(int s, const QVector<float>& samples, double gain, float floor);
    std::vector<std::unique_ptr<Transform>> transforms;
    int bandsRate = 0;
};
