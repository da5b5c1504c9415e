#pragma once

#include "render/RenderSettings.h"

#include <QString>
#include <QStringList>

class CommandLine;
struct CommandSpec;

// The render options of every command that renders: --note, --velocity, --length, --tail, --rate, --block
// and --input, and --timeout, the time one program may take in the worker.
struct RenderOptions {
    RenderSettings settings;
    // The render options as given, to pass on to a worker and to record.
    QStringList given;
    // 0: 10 times the program's audio, at least kMinTimeoutSeconds.
    double timeoutSeconds = 0.0;

    static constexpr double kMinTimeoutSeconds = 5.0;
    static constexpr int kTimeoutPerAudioSecond = 10;

    // The time limit of one program, in milliseconds.
    int timeoutMs() const;

    // needs names the options one of which they take effect with (none: always); the worker, which is
    // killed from outside, takes them without --timeout.
    static void add(CommandSpec& spec, const QStringList& needs = QStringList(), bool withTimeout = true);
    // Reads them over the defaults; false with a one-line error for a value that is no number or cannot be
    // rendered.
    static bool read(const CommandLine& line, RenderOptions* options, QString* error);
    // The --input word of a signal.
    static QString inputName(RenderSettings::Input input);
};
