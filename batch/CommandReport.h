#pragma once

#include <QString>

#include <optional>

class QSaveFile;
class QTextStream;

// How every command reports: the window's messages on one line, and a written preset committed.
class CommandReport {
public:
    // A message of the window on one line: its line breaks become blanks.
    static QString oneLine(const QString& text);
    // A note on a line of its own on err; nothing for an empty one.
    static void note(QTextStream& err, const QString& text);
    // A message of the window that names no file, followed by the file it is about.
    static QString aboutFile(const QString& text, const QString& path);
    // Commits a written preset and reports the seed and the window's message; a failed write leaves the
    // output as it was; the seed is reported when the values were drawn. The exit status.
    static int commitPreset(QSaveFile& file, bool written, std::optional<int> seed, QTextStream& out,
                            QTextStream& err);
    // Keeps Qt's notes (a missing runtime folder and the like) off standard error, where they would break
    // the one-line errors; only Qt's critical and fatal messages still reach it.
    static void keepQtQuiet();
};
