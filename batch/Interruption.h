#pragma once

#include <QString>

// SIGINT and SIGTERM during a long run: once watched, they only note the signal, which the run reads between
// programs, so that it stops with whole files and can say how to go on.
class Interruption {
public:
    // Notes SIGINT and SIGTERM from now on, instead of ending the process.
    static void watch();
    // The signal noted, or 0.
    static int caught();
    // What a shell reports for a process ended by the signal noted: 128 + its number.
    static int exitStatus();
    // "SIGINT" or "SIGTERM".
    static QString signalName();
};
