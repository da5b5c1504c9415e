/*
 * Writes a file completely or not at all, and can test beforehand whether that would work.
 */
#include "generate/WholeFile.h"

#include <QSaveFile>

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1: cannot be written").arg(path);
        return false;
    }
    return true;
}

bool canWriteWholeFile(const QString& path, QString* error) {
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    // After cancelWriting, commit discards the temporary file and does not rename it over path.
    file.cancelWriting();
    file.commit();
    if (!opened) {
        *error = QStringLiteral("%1: cannot be written").arg(path);
        return false;
    }
    return true;
}
