#pragma once

#include <QString>

class QTextStream;

// A one-line progress bar redrawn in place on a terminal: "[#####.....]  5/10".
class TerminalProgress {
public:
    explicit TerminalProgress(QTextStream& stream);

    // The line for value out of total, without the carriage return that redraws it.
    static QString line(int value, int total);

    void show(int value, int total);
    // Ends the line once something was drawn, so that later messages start on their own line.
    void finish();

private:
    QTextStream& stream;
    bool drawn = false;
};
