#pragma once

#include <QByteArray>
#include <QString>

// Replaces path by bytes through a temporary file beside it, so that a failed write leaves what was there;
// false with "PATH: cannot be written".
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);
// Whether writeWholeFile(path) could write the file now: tried with the temporary file beside it, which is
// removed again; false with "PATH: cannot be written". Nothing is left behind either way.
bool canWriteWholeFile(const QString& path, QString* error);
