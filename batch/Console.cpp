/*
 * Sends results and notes to their two streams, folding each message to one line and flushing it
 * at once.
 */
#include "batch/Console.h"

#include "batch/ExitStatus.h"

#include <QTextStream>

Console::Console(QTextStream& out, QTextStream& err, bool showProgress)
    : output(out), errors(err), progress(showProgress) {}

QString Console::oneLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

int Console::fail(const QString& text) {
    errors << oneLine(text) << '\n';
    // Flushed per message, so that lines on the two streams appear in the order they were written.
    errors.flush();
    return ExitStatus::kFailure;
}

void Console::note(const QString& text) {
    if (text.isEmpty())
        return;
    errors << oneLine(text) << '\n';
    errors.flush();
}

void Console::say(const QString& text) {
    output << oneLine(text) << '\n';
    output.flush();
}
