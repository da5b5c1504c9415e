#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

// A write-only device that accepts its first limit bytes and then refuses: the write that reaches the
// limit is shortened, every later one fails. Keeps what it accepted and how it was written to.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 limit = -1) : limit(limit) { open(QIODevice::WriteOnly); }

    const QByteArray& accepted() const { return bytes; }
    // Writes that were shortened or refused.
    int failedWrites() const { return failures; }
    int writeCalls() const { return calls; }
    qint64 largestWrite() const { return largest; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        ++calls;
        largest = std::max(largest, size);
        const qint64 room = limit < 0 ? size : std::max<qint64>(0, limit - bytes.size());
        const qint64 taken = std::min(size, room);
        if (taken < size)
            ++failures;
        if (taken == 0 && size > 0)
            return -1;
        bytes.append(data, static_cast<int>(taken));
        return taken;
    }

private:
    qint64 limit; // -1: no limit
    QByteArray bytes;
    int failures = 0;
    int calls = 0;
    qint64 largest = 0;
};
