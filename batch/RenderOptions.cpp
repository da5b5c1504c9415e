/*
 * Declares the options that shape a render, reads them over the defaults and works out the time
 * limit for one program. Reading parses each option on its own, lets RenderSettings judge the
 * combined result, and then records the options that were given as text, so that they can be
 * handed to a worker. The caller's struct changes only when all of it succeeds. The limit is
 * either the one given or derived from the length of the audio.
 */
#include "batch/RenderOptions.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kNote = "note";
const char* const kVelocity = "velocity";
const char* const kLength = "length";
const char* const kTail = "tail";
const char* const kRate = "rate";
const char* const kBlock = "block";
const char* const kInput = "input";
// These end up in RenderOptions::given. The timeout stays out of the list because the worker's
// command does not declare it.
const char* const kAllOptions[] = {kNote, kVelocity, kLength, kTail, kRate, kBlock, kInput};
const QString kTimeout = QStringLiteral("timeout");
constexpr double kMsPerSecond = 1000.0;

struct InputName {
    const char* name;
    RenderSettings::Input input;
};
// The one table for both directions, word to signal and signal to word. A new signal needs an
// entry here, and its word in the help and error texts below.
constexpr InputName kInputs[] = {{"impulse", RenderSettings::Input::Impulse},
                                 {"noise", RenderSettings::Input::Noise},
                                 {"sweep", RenderSettings::Input::Sweep},
                                 {"silence", RenderSettings::Input::Silence}};

// An option that was not given leaves *value alone and counts as success, which is how the
// defaults survive. Text such as 1.5 is refused; the range is left to RenderSettings::problem().
bool readInt(const CommandLine& line, const char* name, int* value, QString* error) {
    const QString option = QLatin1String(name);
    if (!line.isSet(option))
        return true;
    bool ok = false;
    const int read = line.value(option).toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("--%1 takes a whole number, not '%2'.").arg(option, line.value(option));
        return false;
    }
    *value = read;
    return true;
}

// Works like readInt, but takes fractions, so 0.5 is half a second.
bool readSeconds(const CommandLine& line, const char* name, double* value, QString* error) {
    const QString option = QLatin1String(name);
    if (!line.isSet(option))
        return true;
    bool ok = false;
    const double read = line.value(option).toDouble(&ok);
    if (!ok) {
        *error = QStringLiteral("--%1 takes seconds, not '%2'.").arg(option, line.value(option));
        return false;
    }
    *value = read;
    return true;
}

} // namespace

QString RenderOptions::inputName(RenderSettings::Input input) {
    for (const InputName& entry : kInputs)
        if (entry.input == input)
            return QLatin1String(entry.name);
    // Reached only for a signal the table does not hold.
    return QString();
}

int RenderOptions::timeoutMs() const {
    if (timeoutSeconds > 0.0)
        return int(std::lround(timeoutSeconds * kMsPerSecond));
    // Two seconds of audio, 96000 frames at 48000 Hz, give 10 x 2 = 20 s, so 20000 ms. A sound of
    // 0.3 s would get 3 s and is raised to the minimum of 5 s, 5000 ms. The rate must not be zero
    // here; the cast keeps the division from dropping fractions.
    const double audioSeconds = double(settings.totalFrames()) / settings.rate;
    return int(
        std::lround(std::max(kMinTimeoutSeconds, kTimeoutPerAudioSecond * audioSeconds) * kMsPerSecond));
}

void RenderOptions::add(CommandSpec& spec, const QStringList& needs, bool withTimeout) {
    const QCommandLineOption options[] = {
        {QLatin1String(kNote), QStringLiteral("MIDI note a synth plays when rendering (default 60)."),
         QStringLiteral("N")},
        {QLatin1String(kVelocity), QStringLiteral("Its velocity, 1 to 127 (default 100)."),
         QStringLiteral("V")},
        {QLatin1String(kLength),
         QStringLiteral("Seconds the note is held, or an effect's input lasts (default 1)."),
         QStringLiteral("S")},
        {QLatin1String(kTail), QStringLiteral("Seconds rendered after that (default 1)."),
         QStringLiteral("S")},
        {QLatin1String(kRate), QStringLiteral("Sample rate in Hz (default 48000)."), QStringLiteral("R")},
        {QLatin1String(kBlock), QStringLiteral("Frames per processing block (default 512)."),
         QStringLiteral("B")},
        {QLatin1String(kInput),
         QStringLiteral("What an effect gets: impulse, noise, sweep or silence (default impulse)."),
         QStringLiteral("SIGNAL")},
    };
    for (const QCommandLineOption& option : options)
        spec.add(option, needs);
    if (withTimeout)
        spec.add(
            {kTimeout,
             QStringLiteral("Seconds one program may take in the worker, which is killed after them (default "
                            "10 x its audio, at least 5)."),
             QStringLiteral("S")},
            needs);
}

bool RenderOptions::read(const CommandLine& line, RenderOptions* options, QString* error) {
    // Starts from the settings the caller passed in, so these are the defaults for whatever is not
    // given.
    RenderSettings read = options->settings;
    if (!readInt(line, kNote, &read.note, error) || !readInt(line, kVelocity, &read.velocity, error) ||
        !readSeconds(line, kLength, &read.length, error) || !readSeconds(line, kTail, &read.tail, error) ||
        !readInt(line, kRate, &read.rate, error) || !readInt(line, kBlock, &read.block, error))
        return false;
    const QString input = QLatin1String(kInput);
    if (line.isSet(input)) {
        const QString name = line.value(input);
        bool known = false;
        for (const InputName& entry : kInputs) {
            if (name == QLatin1String(entry.name)) {
                read.input = entry.input;
                known = true;
            }
        }
        if (!known) {
            *error = QStringLiteral("Unknown input '%1': use impulse, noise, sweep or silence.").arg(name);
            return false;
        }
    }
    // Runs after all settings are read, so it sees the values as they will be used together. An
    // empty text means there is no problem.
    const QString problem = read.problem();
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // Stays 0 when the option is absent, which makes timeoutMs() derive the limit from the audio.
    double timeout = 0.0;
    if (line.isSet(kTimeout)) {
        bool ok = false;
        timeout = line.value(kTimeout).toDouble(&ok);
        if (!ok || !std::isfinite(timeout) || timeout <= 0.0) {
            *error = QStringLiteral("--timeout takes seconds above 0, not '%1'.").arg(line.value(kTimeout));
            return false;
        }
    }
    // Name and value become separate entries, as process arguments need them: --note 64 gives two.
    // The order is that of kAllOptions, not of the command line, and defaults are not recorded.
    QStringList given;
    for (const char* name : kAllOptions) {
        const QString option = QLatin1String(name);
        if (line.isSet(option))
            given << QStringLiteral("--") + option << line.value(option);
    }
    *options = RenderOptions{read, given, timeout};
    return true;
}
