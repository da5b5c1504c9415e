#pragma once

#include "curate/KeepRules.h"

#include <QElapsedTimer>
#include <QString>

// What a curated run did, for its last line on standard error:
// "drawn 57, kept 50, rejected 5 (2 silent, 1 not finite, 1 clipped, 1 near-copy), crashed 1, timed out
// 1, 3.2 s"; a resumed run also gives what it found kept: "kept 50 (and 30 before, 80 in all)".
class RunSummary {
public:
    RunSummary();

    void drew() { ++drawn; }
    void keep() { ++kept; }
    void reject(KeepRules::Reason reason);
    void crash() { ++crashed; }
    void timeout() { ++timedOut; }
    // The programs an earlier run of the same command had kept.
    void setKeptBefore(int programs) { keptBefore = programs; }

    QString line() const;

private:
    int drawn = 0;
    int kept = 0;
    int keptBefore = 0;
    int silent = 0;
    int notFinite = 0;
    int clipped = 0;
    int nearCopies = 0;
    int crashed = 0;
    int timedOut = 0;
    QElapsedTimer clock;
};
