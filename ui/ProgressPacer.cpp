/*
 * Thins out the bar's updates with a timer that stays invalid until the first value has been
 * shown.
 */
#include "ui/ProgressPacer.h"

#include <QProgressBar>

ProgressPacer::ProgressPacer(QProgressBar* bar, int minimum, int maximum) : bar(bar), maximum(maximum) {
    bar->setRange(minimum, maximum);
}

void ProgressPacer::advance(int value) {
    if (sinceShown.isValid() && value != maximum && !sinceShown.hasExpired(kIntervalMs))
        return;
    bar->setValue(value);
    sinceShown.start();
}
