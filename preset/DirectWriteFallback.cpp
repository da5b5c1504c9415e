/*
 * Decides from the target file and its folder whether a QSaveFile may write in place.
 */
#include "preset/DirectWriteFallback.h"

#include <QFileInfo>
#include <QSaveFile>

void allowDirectWriteBesideLockedFolder(QSaveFile& file) {
    const QFileInfo target(file.fileName());
    const QFileInfo folder(target.absolutePath());
    file.setDirectWriteFallback(target.isFile() && target.isWritable() && !folder.isWritable());
}
