#include "batch/CommandSpec.h"

void CommandSpec::add(const QCommandLineOption& option, const QStringList& needs) {
    options.append({option, needs});
}

void CommandSpec::addArgument(const QString& argumentName, const QString& description) {
    arguments.append({argumentName, description});
}

bool CommandSpec::declares(const QString& optionName) const {
    for (const Option& entry : options) {
        if (entry.option.names().contains(optionName))
            return true;
    }
    return false;
}

QStringList CommandSpec::optionList() const {
    QStringList list;
    for (const Option& entry : options)
        list << typed(entry.option.names().constFirst());
    return list;
}

QString CommandSpec::typed(const QString& optionName) {
    return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}
