#include "batch/BatchTool.h"

#include "batch/BatchCommands.h"
#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "texts/AppVersion.h"

#include <QTextStream>

BatchTool::BatchTool(QTextStream& out, QTextStream& err, bool showProgress)
    : out(out), err(err), showProgress(showProgress) {}

bool BatchTool::needsDisplay(const QStringList& arguments) {
    const Command* command = BatchCommands::find(arguments.value(1));
    if (command == nullptr)
        return false;
    CommandLine line(command->spec());
    QString ignored;
    return line.parse(arguments, &ignored) && !line.helpAsked() && line.needsDisplay();
}

int BatchTool::run(const QStringList& arguments) {
    Console console(out, err, showProgress);
    // The command comes first; before it, only the tool's own --help and --version.
    const QString word = arguments.value(1);
    if (word.startsWith(QLatin1Char('-')) && arguments.size() == 2) {
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            out << BatchCommands::helpText();
            out.flush();
            return ExitStatus::kSuccess;
        }
        if (word == QLatin1String("-v") || word == QLatin1String("--version")) {
            out << QStringLiteral("Oxlumen ") << AppVersion::instance()->fullVersionString() << '\n';
            out.flush();
            return ExitStatus::kSuccess;
        }
    }
    if (word.isEmpty() || word.startsWith(QLatin1Char('-')))
        return console.fail(
            QStringLiteral("Expected a command and a file: oxlumen-batch COMMAND FILE (see --help)."));
    const Command* command = BatchCommands::find(word);
    if (command == nullptr)
        return console.fail(QStringLiteral("Unknown command '%1' (see --help for the commands).").arg(word));
    CommandLine line(command->spec());
    QString error;
    if (!line.parse(arguments, &error))
        return console.fail(error);
    if (line.helpAsked()) {
        out << line.helpText();
        out.flush();
        return ExitStatus::kSuccess;
    }
    return command->run(line, console);
}
