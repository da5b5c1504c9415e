#pragma once

#include <QByteArray>
#include <QString>

// Replaces path by bytes through a temporary file beside it, so that a failed write leaves what was there;
// false with "PATH: cannot be written".
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);
