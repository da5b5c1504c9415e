/*
 * Wraps Qt's parser so that one command's spec governs what is accepted, what the help shows and
 * what later reads return. The constructor feeds the spec to the parser, parse must run next, and
 * the getters then answer from its result. Option names the spec lacks are stopped before they
 * reach the parser.
 */
#include "batch/CommandLine.h"

namespace {
const QString kToolName = QStringLiteral("oxlumen-batch");

// "--audition or --keep".
QString needsText(const QStringList& needs) {
    QStringList typed;
    for (const QString& need : needs)
        typed << CommandSpec::typed(need);
    return typed.join(QStringLiteral(" or "));
}
} // namespace

CommandLine::CommandLine(const CommandSpec& spec)
    : spec(spec), help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays this help.")) {
    // Without its line break: the parser adds one.
    parser.setApplicationDescription(CommandSpec::wrapped(spec.summary, 0).chopped(1));
    // The "Needs ..." sentence is added to a copy of the option, so the help states the same rule
    // parse enforces while the spec stays as declared.
    for (const CommandSpec::Option& entry : spec.options) {
        if (entry.needs.isEmpty()) {
            parser.addOption(entry.option);
            continue;
        }
        QCommandLineOption option = entry.option;
        option.setDescription(option.description() +
                              QStringLiteral(" Needs %1.").arg(needsText(entry.needs)));
        parser.addOption(option);
    }
    parser.addOption(help);
    for (const CommandSpec::Argument& argument : spec.arguments)
        parser.addPositionalArgument(argument.name, argument.description, QString());
}

bool CommandLine::parse(const QStringList& arguments, QString* error) {
    // The command word is no argument of the command's own.
    QStringList own = arguments;
    // Left in, the word would come back as the first positional argument: "oxlumen-batch breed
    // synth.so a.fxp" must yield synth.so first.
    if (own.size() > 1)
        own.removeAt(1);
    if (!parser.parse(own)) {
        // Several unknown options still make one line, which names the first.
        const QStringList unknown = parser.unknownOptionNames();
        *error = unknown.isEmpty() ? parser.errorText()
                                   : QStringLiteral("%1 does not take %2 (see %3 %1 --help).")
                                         .arg(spec.name, CommandSpec::typed(unknown.first()), kToolName);
        return false;
    }
    // Help wins over the checks below, so it can be asked for beside an incomplete set of options.
    if (helpAsked())
        return true;
    for (const CommandSpec::Option& entry : spec.options) {
        if (entry.needs.isEmpty() || !parser.isSet(entry.option))
            continue;
        bool given = false;
        // One of the needed options is enough.
        for (const QString& need : entry.needs)
            given = given || parser.isSet(need);
        if (!given) {
            *error = QStringLiteral("%1: %2 needs %3.")
                         .arg(spec.name, CommandSpec::typed(entry.option.names().constFirst()),
                              needsText(entry.needs));
            return false;
        }
    }
    return true;
}

bool CommandLine::helpAsked() const {
    return parser.isSet(help);
}

QString CommandLine::helpText() const {
    // The parser's usage line names the program as it was started and knows no command word.
    const QString text = parser.helpText();
    // Only the first line is replaced; mid(end) keeps its line break and all that follows.
    const int end = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: %1 %2 %3").arg(kToolName, spec.name, spec.usage) + text.mid(end);
}

bool CommandLine::isSet(const QString& name) const {
    // Qt's parser prints a warning when asked for a name it was never given, so shared option
    // readers may ask here about options this command does not have.
    return spec.declares(name) && parser.isSet(name);
}

QString CommandLine::value(const QString& name) const {
    return spec.declares(name) ? parser.value(name) : QString();
}

QStringList CommandLine::values(const QString& name) const {
    return spec.declares(name) ? parser.values(name) : QStringList();
}

QStringList CommandLine::givenOptions() const {
    return parser.optionNames();
}

QStringList CommandLine::positionalArguments() const {
    return parser.positionalArguments();
}

bool CommandLine::needsDisplay() const {
    switch (spec.display) {
    case CommandSpec::Display::Never:
        return false;
    case CommandSpec::Display::Always:
        return true;
    case CommandSpec::Display::WithOption:
        // Depends on the parsed arguments, so it is meaningful only after parse.
        return isSet(spec.displayOption);
    }
    return false;
}
