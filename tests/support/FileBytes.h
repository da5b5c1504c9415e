#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A whole file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);
// The files under folder, as paths relative to it, sorted.
QStringList filesUnder(const QString& folder);
