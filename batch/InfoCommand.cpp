/*
 * Prints what is known about a plug-in library or a value preset, as plain lines or as one JSON
 * object. run gets the description through PluginSource, and whether the host then holds a loaded
 * library decides how much can be told. Both forms end with a flush of the console's output.
 */
#include "batch/InfoCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/FileArguments.h"
#include "batch/InfoJson.h"
#include "batch/PluginSteps.h"
#include "generate/PluginSource.h"
#include "host/VstPluginHost.h"
#include "texts/WindowTexts.h"

#include <QTextStream>

namespace {
const QString kJson = QStringLiteral("json");
} // namespace

const CommandSpec& InfoCommand::spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{
            QStringLiteral("info"),
            QStringLiteral("Describes a plug-in library or a value preset: the window's label, then a "
                           "library's parameter names."),
            QStringLiteral("FILE [options]")};
        FileArguments::addName(made);
        made.add({kJson, QStringLiteral("One JSON object: the facts, and each parameter's name, label, "
                                        "display and value.")});
        FileArguments::addFile(made, false);
        return made;
    }();
    return spec;
}

bool InfoCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    Options read;
    // The null list means that info takes no paths after FILE: a second path is refused.
    if (!FileArguments::readFile(line, &read.file, nullptr, error) ||
        !FileArguments::readName(line, read.file, &read.name, error))
        return false;
    read.json = line.isSet(kJson);
    *options = read;
    return true;
}

int InfoCommand::run(const Options& options, Console& console) {
    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::any(host, options.file, options.name);
    if (!described)
        return console.fail(described.message());
    const FxHeaderStruct& description = described.value();
    if (options.json) {
        // Without a loaded library there is nothing to probe, so the steps stay empty; infoJson
        // does not ask for them in that case.
        const ParameterSteps steps = host.isLoaded() ? PluginSteps::of(host, console) : ParameterSteps();
        console.out() << QString::fromUtf8(infoJson(description, options.file, host, steps)) << '\n';
        console.out().flush();
        // Returns here so that the output holds the JSON object and its line end, with no label or
        // names after it.
        return ExitStatus::kSuccess;
    }
    console.out() << WindowTexts::labelText(description) << '\n';
    if (host.isLoaded()) {
        // The loop is bounded by the usable count, not by numParams as the description gives it.
        const int count = usableParamCount(description.numParams);
        for (int i = 0; i < count; ++i)
            console.out() << host.paramName(i) << '\n';
    }
    console.out().flush();
    return ExitStatus::kSuccess;
}
