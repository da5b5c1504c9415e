/*
 * Reads and writes whole files and lists a folder tree.
 */
#include "FileBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening truncates what was there; a short write gives false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    // Hidden files are left out, as the filter does not ask for them.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order.
    files.sort();
    return files;
}
