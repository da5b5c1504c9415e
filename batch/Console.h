#pragma once

#include <QString>

class QTextStream;

// Where a command speaks: results on standard output; notes, the progress bar and the one failure line
// on standard error.
class Console {
public:
    // The bar is drawn only with showProgress (standard error is a terminal).
    Console(QTextStream& out, QTextStream& err, bool showProgress);

    // The failure on one line; the exit status to return.
    int fail(const QString& text);
    // A note on a line of its own on standard error; nothing for an empty one.
    void note(const QString& text);
    // A line of the command's result on standard output.
    void say(const QString& text);

    QTextStream& out() { return output; }
    QTextStream& err() { return errors; }
    bool showsProgress() const { return progress; }

    // A message of the window on one line: its line breaks become blanks.
    static QString oneLine(const QString& text);

private:
    QTextStream& output;
    QTextStream& errors;
    bool progress;
};
