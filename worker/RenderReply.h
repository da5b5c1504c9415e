#pragma once

#include "render/Measures.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// What a worker answers for one rendered program: its name, the values read back from the plug-in, the
// measures of its samples, its spectral fingerprint and the levels its contact sheet cell is drawn from.
struct RenderReply {
    // The preset's name for the program, or the plug-in's for a program of a bank chunk.
    QString name;
    QVector<float> values;
    double peakDbfs = 0.0;
    double loudnessLufs = 0.0;
    bool finite = true;
    bool silent = false;
    bool clipped = false;
    QVector<float> fingerprint;
    // With a target to match (worker --target): the spectral distance from it; negative without one.
    double distance = -1.0;
    // Spectrogram::levels of the audio when the cell was asked for (empty otherwise), and the rate it was
    // rendered at.
    QByteArray spectrogram;
    int rate = 0;

    Measures measures() const;

    // The form that travels from the worker as a JSON line: the measures (null when not finite), and the
    // two lists as base64 of
    // their floats' bytes (worker and client are one executable), which costs far less than printing and
    // parsing hundreds of numbers for every program, and the spectrogram's bytes the same way. Null measures
    // come back as -infinity.
    QJsonObject toWire() const;
    static bool fromWire(const QJsonObject& object, RenderReply* reply);
};
