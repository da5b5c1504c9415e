#pragma once

#include "dataset/RenderReply.h"
#include "host/VstPluginHost.h"
#include "render/RenderSettings.h"
#include "render/Spectrogram.h"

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

private:
    void release();

    QString library;
    RenderSettings settings;
    VstPluginHost host;
    std::unique_ptr<Renderer> renderer;
    Spectrogram spectrogram;
};
