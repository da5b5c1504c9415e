#pragma once

#include "batch/CommandSpec.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// One command's command line, read by the options its CommandSpec declares and by those alone.
class CommandLine {
public:
    explicit CommandLine(const CommandSpec& spec);

    // Reads arguments: the program name, the command, then the command's own. False with one line for an
    // option the command does not take (naming both), an option given without the one it needs, or a
    // malformed option.
    bool parse(const QStringList& arguments, QString* error);

    bool helpAsked() const;
    // The command's usage, summary, options and arguments, each with its own text.
    QString helpText() const;

    // Options the command does not declare read as not given.
    bool isSet(const QString& name) const;
    QString value(const QString& name) const;
    QStringList values(const QString& name) const;
    // The options given, by the names typed, in their order.
    QStringList givenOptions() const;
    // The arguments after the command.
    QStringList positionalArguments() const;
    const CommandSpec& command() const { return spec; }
    // Whether this run draws pictures, as its spec says.
    bool needsDisplay() const;

private:
    const CommandSpec& spec;
    QCommandLineParser parser;
    QCommandLineOption help;
};
