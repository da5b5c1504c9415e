#pragma once

#include "TestPaths.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

// The command-line tool run as a real process, and the files it leaves.
namespace BatchProcess {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QString tool() {
    return buildPath(QStringLiteral("batch/oxlumen-batch"));
}

// exitCode stays -1 when the process did not end normally within timeoutMs.
inline Run run(const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.start(tool(), arguments);
    Run result;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace BatchProcess
