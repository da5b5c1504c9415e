#pragma once

#include <QByteArray>

// What one run of the command-line tool left: exitCode stays -1 when it did not end normally in time.
struct BatchRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
