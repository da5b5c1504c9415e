/*
 * Checks the arguments of a folder render and hands the work over to FolderRender. Options::read
 * gathers the two positional arguments, the folder, the render options and the job count, and run
 * then loads the library into a host and passes everything on. The exit status of a render that
 * was started is the one FolderRender returns.
 */
#include "batch/RenderCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/FileArguments.h"
#include "batch/FolderRender.h"
#include "batch/JobsOption.h"
#include "batch/WorkerExecutable.h"
#include "generate/PluginSource.h"
#include "host/VstPluginHost.h"

namespace {
const QString kOutput = QStringLiteral("output");
const QString kOverwrite = QStringLiteral("overwrite");
} // namespace

const CommandSpec& RenderCommand::spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{
            QStringLiteral("render"),
            QStringLiteral("Renders every program of PRESET through the plug-in LIBRARY into a folder: "
                           "a WAV each, their measures and a contact sheet."),
            QStringLiteral("LIBRARY PRESET -o DIR [options]")};
        // Set on the spec itself, so it holds for each run of this command, whatever its options.
        made.display = CommandSpec::Display::Always;
        made.add({{QStringLiteral("o"), kOutput},
                  QStringLiteral("The folder to render into: a new or empty one, or an earlier render's "
                                 "with --overwrite."),
                  QStringLiteral("DIR")});
        made.add({kOverwrite, QStringLiteral("Replace an earlier render in DIR (only its own files).")});
        JobsOption::add(made);
        RenderOptions::add(made);
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        made.addArgument(QStringLiteral("PRESET"),
                         QStringLiteral("The preset (.fxp, .fxb) whose programs are rendered."));
        return made;
    }();
    return spec;
}

bool RenderCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    Options read;
    const QStringList positional = line.positionalArguments();
    // Exactly two are taken, so a missing preset and a surplus path both end in the usage text.
    // The at() calls below rely on this count.
    if (positional.size() != 2) {
        *error = FileArguments::usageError(line.command());
        return false;
    }
    read.library = positional.at(0);
    read.preset = positional.at(1);
    read.dir = line.value(kOutput);
    // The value is empty when -o is left out, and an empty folder name is refused in the same way.
    if (read.dir.isEmpty()) {
        *error = QStringLiteral("render needs an output folder: -o DIR.");
        return false;
    }
    read.overwrite = line.isSet(kOverwrite);
    if (!RenderOptions::read(line, &read.render, error) || !JobsOption::read(line, &read.jobs, error))
        return false;
    *options = read;
    return true;
}

int RenderCommand::run(const Options& options, Console& console) {
    VstPluginHost host;
    // Only success matters here: the header in the result is not used further, but the host goes
    // on to FolderRender after this call. A library that fails ends the command before the folder
    // is passed on.
    const Result<FxHeaderStruct> loaded = PluginSource::library(host, options.library);
    if (!loaded)
        return console.fail(loaded.message());
    return FolderRender(console).run(host, options.preset, options.dir, options.render,
                                     WorkerExecutable::launch(options.library, options.render),
                                     options.overwrite, options.jobs);
}
