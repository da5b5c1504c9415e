/*
 * Forwards writes and reports the running total: writes of 100 and 50 bytes report 100, then 150.
 * Reading is refused.
 */
#include "batch/ProgressDevice.h"

#include <utility>

ProgressDevice::ProgressDevice(QIODevice* target, QObject* parent) : QIODevice(parent), target(target) {}

void ProgressDevice::setReport(Report r) {
    report = std::move(r);
}

bool ProgressDevice::isSequential() const {
    return true;
}

qint64 ProgressDevice::readData(char*, qint64) {
    return -1;
}

qint64 ProgressDevice::writeData(const char* data, qint64 size) {
    const qint64 written = target->write(data, size);
    if (written > 0) {
        total += written;
        if (report)
            report(total);
    }
    // The target's result goes back unchanged, so the writer sees short or failed writes.
    return written;
}
