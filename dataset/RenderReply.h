#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

// What a worker answers for one rendered program: the values read back from the plug-in, the measures of
// its samples and its spectral fingerprint. It travels as one JSON line.
struct RenderReply {
    QVector<float> values;
    double peakDbfs = 0.0;
    double loudnessLufs = 0.0;
    bool finite = true;
    bool silent = false;
    bool clipped = false;
    QVector<float> fingerprint;

    // Measures that are not finite (the loudness of silence) travel as null and come back as -infinity.
    QJsonObject toJson() const;
    static bool fromJson(const QJsonObject& object, RenderReply* reply);
};
