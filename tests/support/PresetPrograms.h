#pragma once

#include <QString>
#include <QVector>

// The values of every program of a preset file. A chunk preset is loaded into a fresh instance of library
// (effSetChunk; for a bank each program selected in turn) and read back with getParameter.
bool presetPrograms(const QString& presetPath, const QString& library, QVector<QVector<float>>* programs,
                    QString* error);
