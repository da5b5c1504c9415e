#pragma once

#include <QIODevice>

#include <functional>

// Passes every write on to another device and tells how many bytes have gone out so far, so that a
// writer without a progress callback can still be followed.
class ProgressDevice : public QIODevice {
    Q_OBJECT
public:
    using Report = std::function<void(qint64 bytesWritten)>;

    // target stays the caller's and must be open for writing.
    explicit ProgressDevice(QIODevice* target, QObject* parent = nullptr);

    void setReport(Report report);
    bool isSequential() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QIODevice* target;
    Report report;
    qint64 total = 0;
};
