/*
 * Picks starting folders per platform: one fixed path for both on Windows, elsewhere a search for
 * plug-ins and the home directory for patches.
 */
#include "ui/DefaultDirectories.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_WIN
static const QString kSteinbergDirectory = QStringLiteral("C:/Program Files/Steinberg/Vstplugins");

QString defaultVstDirectory() {
    return kSteinbergDirectory;
}

QString defaultPatchDirectory() {
    return kSteinbergDirectory;
}
#else
// Without drive letters the Windows default names nothing; start where Linux plug-ins usually lie.
QString defaultVstDirectory() {
    // Order is priority: the user's own folder wins over the system ones. A missing path or a
    // plain file fails isDir, and home is the last resort.
    const QStringList candidates{QDir::homePath() + QStringLiteral("/.vst"), QStringLiteral("/usr/lib/vst"),
                                 QStringLiteral("/usr/local/lib/vst"), QStringLiteral("/usr/lib/lxvst")};
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isDir())
            return candidate;
    return QDir::homePath();
}

QString defaultPatchDirectory() {
    return QDir::homePath();
}
#endif
