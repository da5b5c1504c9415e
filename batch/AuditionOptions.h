#pragma once

#include <QString>

class CommandLine;
struct CommandSpec;

// --audition DIR of the preset-writing commands: what was written is also rendered into DIR, as render
// would render it.
struct AuditionOptions {
    // Empty: no audition.
    QString dir;
    // Replace an earlier render in DIR.
    bool overwrite = false;

    // --audition and --overwrite, and the render options that act with them; withKeep adds the --keep
    // road, which they act with too.
    static void add(CommandSpec& spec, bool withKeep);
    static void read(const CommandLine& line, AuditionOptions* options);
};
