#pragma once

#include <QVector>

// Planar float samples, one vector per plug-in output.
struct RenderedAudio {
    int rate = 0;
    QVector<QVector<float>> channels;

    int frames() const { return channels.isEmpty() ? 0 : channels.first().size(); }
};
