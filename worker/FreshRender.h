#pragma once

#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "render/FrameFollower.h"
#include "render/LoudnessMeter.h"
#include "render/RecordingDistance.h"
#include "render/RenderSettings.h"
#include "render/RenderedAudio.h"
#include "render/SpectralDistance.h"
#include "render/Spectrogram.h"
#include "render/WavWriter.h"
#include "worker/RenderReply.h"
#include "worker/WorkerRequest.h"

#include <QString>

#include <memory>

class Renderer;

// Renders preset files one at a time, each through a freshly loaded plug-in, so that what a program sounds
// like never depends on the programs rendered before it (free-running oscillators, delay lines, noise
// drawn from rand()). What the worker process does for each request.
class FreshRender {
public:
    FreshRender(const QString& library, const RenderSettings& settings);
    ~FreshRender();
    FreshRender(const FreshRender&) = delete;
    FreshRender& operator=(const FreshRender&) = delete;

    // Loads the plug-in (again) and prepares it for rendering; false with a one-line error.
    bool load(QString* error);
    // Renders the first program of the preset at presetPath through the loaded plug-in, and writes the WAV
    // when wavPath is not empty.
    bool render(const QString& presetPath, const QString& wavPath, RenderReply* reply, QString* error);
    // Compares every program rendered with target from now on (RenderReply::distance).
    void setTarget(const RenderedAudio& target);
    // Compares with a target prepared from a recording by RecordingDistance instead (its noise's RMS, and
    // how far under its peak its onset was taken, and its pitch or RecordingDistance::kUnpitched).
    void setRecordingTarget(const RenderedAudio& target, double noiseRms, double onsetDb, double pitch);

    // What a sound that is not finite is from any target: worse than any real sound's distance.
    static constexpr double kWorstDistance = 1000.0;
    // Renders the request's program through the loaded plug-in (the caller loads it again for a fresh
    // load). Its preset is read again unless it plays on from the same preset file.
    bool render(const WorkerRequest& request, RenderReply* reply, QString* error);

private:
    void release();
    bool readPreset(const QString& path, QString* error);
    // Makes the request's program the plug-in's (its preset read again unless it plays on) and names it.
    bool setProgram(const WorkerRequest& request, RenderReply* reply, QString* error);
    // The distance of the program just rendered from the target, the worst for a sound not finite.
    double distanceFromTarget(bool finite);

    QString library;
    bool dependenciesKept = false;
    RenderSettings settings;
    VstPluginHost host;
    std::unique_ptr<Renderer> renderer;
    // The target, and its spectra for renderings of targetChannels channels (-1: none made yet).
    std::unique_ptr<SpectralDistance> distance;
    RenderedAudio target;
    SpectralDistance::Spectra targetSpectra;
    int targetChannels = -1;
    std::unique_ptr<RecordingDistance> recording;
    RecordingDistance::Reference recordingReference;
    QString presetPath;
    PresetContents preset;
    // The program being rendered, and what measures, draws and writes it while it renders.
    RenderedAudio audio;
    LoudnessMeter meter;
    Spectrogram spectrogram;
    WavWriter wav;
    FrameFollower loudnessFollower;
    FrameFollower sheetFollower;
};
