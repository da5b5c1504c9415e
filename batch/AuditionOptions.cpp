/*
 * Declares the audition options on a command's spec and later reads them back from the parsed
 * line, using the same name constants for both steps.
 */
#include "batch/AuditionOptions.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/KeepOptions.h"
#include "batch/RenderOptions.h"

namespace {
const QString kAudition = QStringLiteral("audition");
const QString kOverwrite = QStringLiteral("overwrite");
const QString kKeep = QStringLiteral("keep");
} // namespace

void AuditionOptions::add(CommandSpec& spec, bool withKeep) {
    spec.add(
        {kAudition, QStringLiteral("Also render each program written into DIR."), QStringLiteral("DIR")});
    spec.add({kOverwrite, QStringLiteral("Replace an earlier render in DIR (only its own files).")},
             {kAudition});
    spec.display = CommandSpec::Display::WithOption;
    spec.displayOption = kAudition;
    if (!withKeep) {
        RenderOptions::add(spec, {kAudition});
        return;
    }
    // Both names are passed because the render options also serve --keep when no audition folder
    // is given. The branch above returned early so that a command without the keep road never
    // declares the keep options.
    RenderOptions::add(spec, {kAudition, kKeep});
    KeepOptions::add(spec, QStringLiteral("At most M draws in all (default 10 per program)."), {kKeep});
}

void AuditionOptions::read(const CommandLine& line, AuditionOptions* options) {
    options->dir = line.value(kAudition);
    options->overwrite = line.isSet(kOverwrite);
}
