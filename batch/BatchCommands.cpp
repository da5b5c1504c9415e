#include "batch/BatchCommands.h"

#include "batch/BatchArguments.h"
#include "batch/CommandSpec.h"
#include "batch/DatasetCommand.h"
#include "batch/WorkerCommand.h"

namespace {
constexpr int kLineWidth = 79;
const QString kIndent = QStringLiteral("      ");

// Words wrapped at kLineWidth, every line indented.
QString wrapped(const QStringList& words) {
    QString text;
    QString line = kIndent;
    for (const QString& word : words) {
        if (line.size() > kIndent.size() && line.size() + 1 + word.size() > kLineWidth) {
            text += line + QLatin1Char('\n');
            line = kIndent;
        }
        if (line.size() > kIndent.size())
            line += QLatin1Char(' ');
        line += word;
    }
    return text + line + QLatin1Char('\n');
}

QStringList words(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

QList<const CommandSpec*> BatchCommands::all() {
    using Command = BatchArguments::Command;
    return {&BatchArguments::spec(Command::Info),   &BatchArguments::spec(Command::Generate),
            &BatchArguments::spec(Command::Recipe), &BatchArguments::spec(Command::Render),
            &DatasetCommand::spec(),                &WorkerCommand::spec()};
}

const CommandSpec* BatchCommands::find(const QString& name) {
    for (const CommandSpec* spec : all()) {
        if (spec->name == name)
            return spec;
    }
    return nullptr;
}

QString BatchCommands::helpText() {
    QString text = QStringLiteral(
        "Usage: oxlumen-batch COMMAND ARGUMENTS [options]\n"
        "Learns a VST 2 plug-in from its library or a value preset and writes randomised\n"
        "programs (.fxp) and banks (.fxb) as the Oxlumen window does; renders, measures\n"
        "and curates them.\n\n"
        "Commands (oxlumen-batch COMMAND --help describes each one's options):\n");
    for (const CommandSpec* spec : all()) {
        text += QStringLiteral("  %1 %2\n").arg(spec->name, spec->usage);
        text += wrapped(words(spec->summary));
        const QStringList options = spec->optionList();
        if (!options.isEmpty())
            text += wrapped(QStringList{QStringLiteral("Options:")} + options.join(QStringLiteral(", ")).split(
                                                                          QLatin1Char(' ')));
    }
    text += QStringLiteral("\nOptions:\n"
                           "  -h, --help     Displays this help.\n"
                           "  -v, --version  Displays version information.\n");
    return text;
}
