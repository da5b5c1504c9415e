#pragma once

#include "batch/Command.h"

#include <QList>
#include <QString>

// Every command of the tool, in the order its --help lists them.
class BatchCommands {
public:
    static const QList<Command>& all();
    // Null for a name no command has.
    static const Command* find(const QString& name);
    // The tool's own --help: every command's usage, summary and options.
    static QString helpText();
};
