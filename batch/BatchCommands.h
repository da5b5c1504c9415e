#pragma once

#include <QList>
#include <QString>

struct CommandSpec;

// Every command of the batch tool, in the order the tool's --help lists them.
class BatchCommands {
public:
    static QList<const CommandSpec*> all();
    // nullptr for a word that names no command.
    static const CommandSpec* find(const QString& name);
    // The tool's own --help: every command with its usage, what it does and the options it takes.
    static QString helpText();
};
