#pragma once

#include "render/RenderedAudio.h"

#include <QString>

// A target's channels laid out as a plug-in's outputs, as a user expects: a side that is silent while
// another sounds is left out, one sounding channel is compared on every output, and sounding channels
// that do not match the outputs one to one are mixed to mono first.
class TargetChannels {
public:
    struct Mapped {
        RenderedAudio audio;
        // What was done, for the summary; empty when the channels were taken as they are.
        QString done;
    };
    static Mapped map(const RenderedAudio& target, int outputs);
    // All of sound's channels mixed into one.
    static QVector<float> mixed(const RenderedAudio& sound);

    // A channel whose peak lies this far under the loudest channel's counts as silent.
    static constexpr double kSilentSideDb = 60.0;
};
