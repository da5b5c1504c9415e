#pragma once

#include <QElapsedTimer>

class QProgressBar;

// Moves a progress bar through a long loop at a bounded rate. QProgressBar repaints at once whenever its
// bar grows by a pixel, so a loop over 10000 rows would otherwise paint it hundreds of times.
class ProgressPacer {
public:
    // The shortest time between two values shown, about the frame time of a screen.
    static constexpr qint64 kIntervalMs = 25;

    // Gives bar the range minimum..maximum.
    ProgressPacer(QProgressBar* bar, int minimum, int maximum);

    // Shows the first value, the maximum, and otherwise a value only once kIntervalMs have passed since
    // the last one shown.
    void advance(int value);

private:
    QProgressBar* bar;
    int maximum;
    QElapsedTimer sinceShown;
};
