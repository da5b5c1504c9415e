#include "batch/BatchCommands.h"

#include "batch/BatchArguments.h"
#include "batch/CommandSpec.h"
#include "batch/DatasetCommand.h"
#ifndef OXL_NO_MATCH
#include "batch/MatchCommand.h"
#endif
#include "batch/WorkerCommand.h"

namespace {
// Under each command's usage line.
constexpr int kIndent = 6;
} // namespace

QList<const CommandSpec*> BatchCommands::all() {
    using Command = BatchArguments::Command;
    return {&BatchArguments::spec(Command::Info),
            &BatchArguments::spec(Command::Generate),
            &BatchArguments::spec(Command::Recipe),
            &BatchArguments::spec(Command::Render),
            &BatchArguments::spec(Command::Breed),
            &BatchArguments::spec(Command::Morph),
            &DatasetCommand::spec(),
#ifndef OXL_NO_MATCH
            &MatchCommand::spec(),
#endif
            &WorkerCommand::spec()};
}

const CommandSpec* BatchCommands::find(const QString& name) {
    for (const CommandSpec* spec : all()) {
        if (spec->name == name)
            return spec;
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
    for (const CommandSpec* spec : all()) {
        text += QStringLiteral("  %1 %2\n").arg(spec->name, spec->usage);
        text += CommandSpec::wrapped(spec->summary, kIndent);
        const QStringList options = spec->optionList();
        if (!options.isEmpty())
            text += CommandSpec::wrapped(QStringLiteral("Options: ") + options.join(QStringLiteral(", ")),
                                         kIndent);
    }
    text += QStringLiteral("\nOptions:\n"
                           "  -h, --help     Displays this help.\n"
                           "  -v, --version  Displays version information.\n");
    return text;
}
