#pragma once

#include <QJsonObject>
#include <QString>

// One program a worker is asked to render, as it travels over the pipe: the preset file and which of its
// programs, where the WAV goes (none when empty), whether the plug-in is loaded afresh for it, and whether
// its fingerprint and its contact sheet thumbnail are taken.
struct WorkerRequest {
    QString presetPath;
    QString wavPath;
    // From 0, in the preset's own order.
    int program = 0;
    // A fresh load makes a program's sound independent of the programs before it (datasets, curated banks).
    // Without it the program is played by the instance that played the one before, as a host plays a bank;
    // its preset file is then read once for all the programs that follow from it.
    bool freshLoad = true;
    bool fingerprint = true;
    // Drawn where the samples are, so that they need not be read back for the sheet.
    bool thumbnail = false;
    // Without it the reply's loudness is not measured (NaN): render measures it from the WAV itself, so
    // that the worker goes on to the next program while it does.
    bool loudness = true;

    QJsonObject toWire() const;
    // Missing keys keep their defaults.
    static WorkerRequest fromWire(const QJsonObject& object);
};
