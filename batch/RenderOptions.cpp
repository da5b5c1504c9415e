#include "batch/RenderOptions.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"

namespace {

const char* const kNote = "note";
const char* const kVelocity = "velocity";
const char* const kLength = "length";
const char* const kTail = "tail";
const char* const kRate = "rate";
const char* const kBlock = "block";
const char* const kInput = "input";
const char* const kAllOptions[] = {kNote, kVelocity, kLength, kTail, kRate, kBlock, kInput};

struct InputName {
    const char* name;
    RenderSettings::Input input;
};
constexpr InputName kInputs[] = {{"impulse", RenderSettings::Input::Impulse},
                                 {"noise", RenderSettings::Input::Noise},
                                 {"sweep", RenderSettings::Input::Sweep},
                                 {"silence", RenderSettings::Input::Silence}};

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

void addRenderOptions(CommandSpec& spec, const QStringList& needs) {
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
}

bool readRenderOptions(const CommandLine& line, RenderSettings* settings, QString* error) {
    RenderSettings read = *settings;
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
    const QString problem = read.problem();
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    *settings = read;
    return true;
}

QStringList givenRenderArguments(const CommandLine& line) {
    QStringList arguments;
    for (const char* name : kAllOptions) {
        const QString option = QLatin1String(name);
        if (line.isSet(option))
            arguments << QStringLiteral("--") + option << line.value(option);
    }
    return arguments;
}

bool rendersPictures(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("render") || argument == QLatin1String("dataset") ||
            argument == QLatin1String("--audition") || argument.startsWith(QLatin1String("--audition=")))
            return true;
    }
    return false;
}
