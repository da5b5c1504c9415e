/*
 * Keeps the table of the tool's commands and answers from it which command a typed name means and
 * what the general help says. all() builds the table on first use. find() and helpText() both walk
 * it, so a command added there is found and listed with no further change here.
 */
#include "batch/BatchCommands.h"

#include "batch/BreedCommand.h"
#include "batch/CommandSpec.h"
#include "batch/DatasetCommand.h"
#include "batch/GenerateCommand.h"
#include "batch/InfoCommand.h"
#ifndef OXL_NO_MATCH
#include "batch/MatchCommand.h"
#endif
#include "batch/MorphCommand.h"
#include "batch/RecipeCommand.h"
#include "batch/RenderCommand.h"
#include "batch/WorkerCommand.h"

namespace {
// Under each command's usage line.
constexpr int kIndent = 6;
} // namespace

// The list is never changed after it is built, so pointers into it stay valid. Defining
// OXL_NO_MATCH drops one entry, and neither find() nor the help then knows that command.
const QList<Command>& BatchCommands::all() {
    static const QList<Command> commands = {
        Command::of<InfoCommand>(),
        Command::of<GenerateCommand>(),
        Command::of<RecipeCommand>(),
        Command::of<RenderCommand>(),
        Command::of<BreedCommand>(),
        Command::of<MorphCommand>(),
        Command::of<DatasetCommand>(),
#ifndef OXL_NO_MATCH
        Command::of<MatchCommand>(),
#endif
        {&WorkerCommand::spec, &WorkerCommand::run},
    };
    return commands;
}

// The name must match exactly, including case.
const Command* BatchCommands::find(const QString& name) {
    for (const Command& command : all()) {
        if (command.spec().name == name)
            return &command;
    }
    return nullptr;
}

QString BatchCommands::helpText() {
    QString text =
        QStringLiteral("Usage: oxlumen-batch COMMAND ARGUMENTS [options]\n"
                       "Learns a VST 2 plug-in from its library or a value preset and writes randomised\n"
                       "programs (.fxp) and banks (.fxb) as the Oxlumen window does; renders, measures\n"
                       "and curates them.\n\n"
                       "Commands (oxlumen-batch COMMAND --help describes each one's options):\n");
    for (const Command& command : all()) {
        const CommandSpec& spec = command.spec();
        text += QStringLiteral("  %1 %2\n").arg(spec.name, spec.usage);
        text += CommandSpec::wrapped(spec.summary, kIndent);
        // A command without options gets no line at all, rather than a heading with nothing after
        // it.
        const QStringList options = spec.optionList();
        if (!options.isEmpty())
            text += CommandSpec::wrapped(QStringLiteral("Options: ") + options.join(QStringLiteral(", ")),
                                         kIndent);
    }
    // BatchTool::run() answers these two before it looks for a command, so their text is written
    // out here and not taken from a spec.
    text += QStringLiteral("\nOptions:\n"
                           "  -h, --help     Displays this help.\n"
                           "  -v, --version  Displays version information.\n");
    return text;
}
