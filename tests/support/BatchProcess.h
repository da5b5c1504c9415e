#pragma once

#include "BatchRun.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The command-line tool run as a real process, with what the sanitizer build must be told about the run.
class BatchProcess {
public:
    static constexpr int kDefaultTimeoutMs = 60000;

    // Debian's plug-ins keep memory they never free, and the tool unloads them before the leak check could
    // name them; our own code paths are leak-checked with the fixtures.
    enum class LeakCheck {
        On,
        OffForDebianPlugins, // off when an argument names a library of Debian's
        Off,
    };
    struct Options {
        LeakCheck leakCheck = LeakCheck::On;
        // The sanitizer would catch a crashing fixture's SIGSEGV itself; let it kill the worker as in a
        // normal build.
        bool crashingPlugin = false;
        int timeoutMs = kDefaultTimeoutMs;
    };

    BatchProcess() = default;
    explicit BatchProcess(const Options& options) : options(options) {}
    // Another build's tool (the other processor's), run as this one is.
    BatchProcess(const Options& options, const QString& program) : options(options), otherProgram(program) {}

    static QString program();
    QProcessEnvironment environment(const QStringList& arguments) const;
    // In workingDirectory when one is given, else in the test's own.
    BatchRun run(const QStringList& arguments, const QString& workingDirectory = QString()) const;

private:
    Options options;
    QString otherProgram;
};
