/*
 * Declares and reads the arguments that name a plug-in: FILE, the paths after it, and --name. A
 * command calls addFile and addName while it builds its spec, then readFile and readName on the
 * parsed line. readFile must come first, since readName judges --name against the file it found.
 * Both return false with a message in error.
 */
#include "batch/FileArguments.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "generate/PluginDescription.h"

namespace {
const QString kName = QStringLiteral("name");
const QString kLearn = QStringLiteral("learn");
} // namespace

void FileArguments::addFile(CommandSpec& spec, bool learnPaths) {
    spec.addArgument(QStringLiteral("FILE"),
                     QStringLiteral("A plug-in library (.so, .dll) or a value preset (.fxp, .fxb)."));
    if (learnPaths)
        spec.addArgument(QStringLiteral("PATH"),
                         QStringLiteral("With --learn: more paths to learn from, as a "
                                        "shell's wildcard gives them."));
}

void FileArguments::addName(CommandSpec& spec) {
    spec.add({kName, QStringLiteral("Name of a plug-in learnt from a preset (default \"Invalid name\")."),
              QStringLiteral("NAME")});
}

// One arg call with both strings fills the two %1 places and keeps a percent sign in the usage
// text from being read as a place marker.
QString FileArguments::usageError(const CommandSpec& spec) {
    return QStringLiteral("Expected: oxlumen-batch %1 %2 (see oxlumen-batch %1 --help).")
        .arg(spec.name, spec.usage);
}

bool FileArguments::readFile(const CommandLine& line, QString* file, QStringList* learnPaths,
                             QString* error) {
    const QStringList positional = line.positionalArguments();
    // The null test on learnPaths comes first, so a command that declares no --learn, such as
    // info, is not asked about it.
    if (positional.isEmpty()) {
        *error = usageError(line.command());
        return false;
    }
    // Paths after FILE belong to --learn PATH..., as a shell's wildcard gives them.
    if (positional.size() > 1 && (learnPaths == nullptr || !line.isSet(kLearn))) {
        *error = QStringLiteral("%1 takes one FILE; %2 after it needs --learn, which learns from the paths "
                                "after FILE.")
                     .arg(line.command().name, positional.at(1));
        return false;
    }
    *file = positional.first();
    // With FILE alone, mid(1) gives an empty list, which also clears what the caller's list held.
    if (learnPaths != nullptr)
        *learnPaths = positional.mid(1);
    return true;
}

bool FileArguments::readName(const CommandLine& line, const QString& file, QString* name, QString* error) {
    *name = line.value(kName);
    // The name is already stored when the refusal comes, so a caller must not use it after false.
    if (line.isSet(kName) && PluginDescription::isLibraryName(file)) {
        *error = QStringLiteral("--name %1: the library %2 names its plug-in itself; --name is for a plug-in "
                                "learnt from a preset.")
                     .arg(*name, file);
        return false;
    }
    return true;
}
