/*
 * Draws a progress line over itself with a carriage return, remembering the last text to skip
 * equal redraws and to know whether finish() has a line to end.
 */
#include "batch/TerminalProgress.h"

#include <QTextStream>

namespace {
constexpr int kBarWidth = 40;
constexpr QChar kDone = QLatin1Char('#');
constexpr QChar kToDo = QLatin1Char('.');
} // namespace

TerminalProgress::TerminalProgress(QTextStream& stream) : stream(stream) {}

QString TerminalProgress::line(int value, int total) {
    const int safeTotal = total > 0 ? total : 1;
    const int clamped = value < 0 ? 0 : (value > safeTotal ? safeTotal : value);
    // Rounds down, so the bar is full only at the total: 5 of 10 gives 20 marks, 999 of 1000 gives
    // 39. The product is taken in 64 bits because value times 40 can exceed an int.
    const int done = int(qint64(clamped) * kBarWidth / safeTotal);
    const QString count = QString::number(total);
    return QLatin1Char('[') + QString(done, kDone) + QString(kBarWidth - done, kToDo) + QStringLiteral("] ") +
           QStringLiteral("%1/%2").arg(clamped, count.size()).arg(count);
}

void TerminalProgress::show(int value, int total, const QString& note) {
    const QString next =
        note.isEmpty() ? line(value, total) : line(value, total) + QStringLiteral("  ") + note;
    if (next == shown)
        return;
    shown = next;
    stream << '\r' << shown;
    stream.flush();
}

void TerminalProgress::finish() {
    if (shown.isEmpty())
        return;
    stream << '\n';
    stream.flush();
    shown.clear();
}

std::function<void(int, int)> TerminalProgress::follower(bool shownBar) {
    if (!shownBar)
        return {};
    // Captures this, so the bar must outlive the callback.
    return [this](int value, int total) { show(value, total); };
}
