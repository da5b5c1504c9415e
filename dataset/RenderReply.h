#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVector>

// What a worker answers for one rendered program: its name, the values read back from the plug-in, the
// measures of its samples and its spectral fingerprint.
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
    // The program's cell of a contact sheet, when it was asked for; null otherwise.
    QImage thumbnail;

    // The readable form a dataset's programs.jsonl keeps (without the name). Measures that are not finite
    // (the loudness of silence) are written as null.
    QJsonObject toJson() const;
    // The form that travels from the worker as a JSON line: the same measures, and the two lists as base64 of
    // their floats' bytes (worker and client are one executable), which costs far less than printing and
    // parsing hundreds of numbers for every program; the thumbnail likewise as its pixels. Null measures
    // come back as -infinity.
    QJsonObject toWire() const;
    static bool fromWire(const QJsonObject& object, RenderReply* reply);
};
