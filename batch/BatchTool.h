#pragma once

#include <QStringList>

class QTextStream;

// The command line's front end: finds the command, reads its command line by its spec and runs it.
class BatchTool {
public:
    // Normal output goes to out, notes, the progress bar and errors to err; the bar only with
    // showProgress (err is a terminal).
    BatchTool(QTextStream& out, QTextStream& err, bool showProgress);

    // Runs one command line (the program name first); the process's exit status.
    int run(const QStringList& arguments);
    // Whether the command line draws pictures, which needs a QGuiApplication; false for one that does not
    // parse, which fails without drawing.
    static bool needsDisplay(const QStringList& arguments);

private:
    QTextStream& out;
    QTextStream& err;
    bool showProgress;
};
