#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

class Console;

// What every command reports alike.
class CommandReport {
public:
    // The presets a command wrote (PresetOutput::write): the failure, or the seed when the values were
    // drawn and the window's message (for a folder, one line naming it). The exit status.
    static int presetsWritten(Console& console, const Result<QStringList>& written, const QString& output,
                              std::optional<int> seed);
    // Keeps Qt's notes (a missing runtime folder and the like) off standard error, where they would break
    // the one-line errors; only Qt's critical and fatal messages still reach it.
    static void keepQtQuiet();
};
