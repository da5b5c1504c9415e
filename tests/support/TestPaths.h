#pragma once

#include <QFile>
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

// Debian's VST 2 plug-ins built for this program's processor: the installed ones for the 64-bit build,
// those the set-up unpacked from the 32-bit packages for the 32-bit build.
inline QString realPluginDir() {
    return QStringLiteral(OXL_REAL_PLUGIN_DIR);
}
inline QString realPlugin(const QString& fileName) {
    return realPluginDir() + QLatin1Char('/') + fileName;
}
// The same plug-ins built for the other processor (32 or 64 bits), and that processor's batch tool, where
// the set-up made them beside this build.
inline QString otherArchPlugin(const QString& fileName) {
    return QStringLiteral(OXL_OTHER_REAL_PLUGIN_DIR "/") + fileName;
}
inline QString otherArchBatchTool() {
    return QStringLiteral(OXL_OTHER_BUILD_DIR "/batch/oxlumen-batch");
}
// The set-up installs the 64-bit packages, so there a missing plug-in is a failure; a 32-bit package may
// not be had (no download, libraries that do not resolve), and its tests are then skipped.
constexpr bool kRealPluginsInstalled = sizeof(void*) == 8;

// Fails or skips the test function when the plug-in at path is missing.
#define OXL_REQUIRE_REAL_PLUGIN(path)                                                                        \
    do {                                                                                                     \
        const QString required = (path);                                                                     \
        if (!QFile::exists(required)) {                                                                      \
            if (kRealPluginsInstalled)                                                                       \
                QFAIL(qPrintable(required + QStringLiteral(" is missing: run scripts/setup.sh")));           \
            QSKIP(qPrintable(                                                                                \
                required + QStringLiteral(" is missing: no 32-bit package of it could be unpacked here")));  \
        }                                                                                                    \
    } while (false)
