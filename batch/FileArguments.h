#pragma once

#include <QString>
#include <QStringList>

class CommandLine;
struct CommandSpec;

// The FILE argument of the commands that learn a plug-in from a library or a value preset (info,
// generate, recipe), the paths after it that --learn takes, and --name.
class FileArguments {
public:
    // learnPaths: PATH... after FILE, for --learn.
    static void addFile(CommandSpec& spec, bool learnPaths);
    static void addName(CommandSpec& spec);
    // FILE, and into learnPaths (null: none taken) the paths after it, which need --learn.
    static bool readFile(const CommandLine& line, QString* file, QStringList* learnPaths, QString* error);
    // --name, refused for a library, which names its plug-in itself.
    static bool readName(const CommandLine& line, const QString& file, QString* name, QString* error);
    // "Expected: oxlumen-batch NAME USAGE (see ...)".
    static QString usageError(const CommandSpec& spec);
};
