#pragma once

#include "dataset/RenderReply.h"
#include "host/VstPluginHost.h"
#include "render/RenderSettings.h"
#include "render/RenderedAudio.h"
#include "render/SpectralDistance.h"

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

    // What a sound that is not finite is from any target: worse than any real sound's distance.
    static constexpr double kWorstDistance = 1000.0;

private:
    void release();

    QString library;
    RenderSettings settings;
    VstPluginHost host;
    std::unique_ptr<Renderer> renderer;
    // The target, and its spectra for renderings of targetChannels channels (-1: none made yet).
    std::unique_ptr<SpectralDistance> distance;
    RenderedAudio target;
    SpectralDistance::Spectra targetSpectra;
    int targetChannels = -1;
};
