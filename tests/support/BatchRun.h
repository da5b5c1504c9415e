#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The command-line tool run as a real process, and the files it reads and writes.
struct BatchRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString batchTool();
// Runs oxlumen-batch with the arguments; exitCode stays -1 when it did not finish normally within a minute.
// A run that names one of Debian's plug-ins (under /usr/lib/vst) runs without the sanitizer's leak check.
BatchRun runBatch(const QStringList& arguments);
QByteArray fileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);

// The values of every program of a preset file. A chunk preset is loaded into a fresh instance of library
// (effSetChunk; for a bank each program selected in turn) and read back with getParameter.
bool presetPrograms(const QString& presetPath, const QString& library, QVector<QVector<float>>* programs,
                    QString* error);
