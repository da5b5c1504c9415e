#pragma once

#include <QString>

// Where the build put the fixture plug-ins, and where the sources lie.
inline QString fixturePlugin(const QString& name) {
    return QStringLiteral(OXL_PLUGIN_DIR "/") + name + QStringLiteral(".so");
}
inline QString sourcePath(const QString& relative) {
    return QStringLiteral(OXL_SOURCE_DIR "/") + relative;
}
inline QString buildPath(const QString& relative) {
    return QStringLiteral(OXL_BINARY_DIR "/") + relative;
}
