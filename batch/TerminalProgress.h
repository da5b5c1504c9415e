#pragma once

#include <QString>

#include <functional>

class QTextStream;

// A one-line progress bar redrawn in place on a terminal: "[#####.....]  5/10".
class TerminalProgress {
public:
    explicit TerminalProgress(QTextStream& stream);

    // The line for value out of total, without the carriage return that redraws it.
    static QString line(int value, int total);

    // Redraws only when the line changes, so that a fast writer does not flood the terminal.
    // note follows the count ("best 0.41").
    void show(int value, int total, const QString& note = QString());
    // A callback that draws this bar for (value, total), or none when the bar is not shown.
    std::function<void(int, int)> follower(bool shown);
    // Ends the line once something was drawn, so that later messages start on their own line.
    void finish();

private:
    QTextStream& stream;
    QString shown;
};
