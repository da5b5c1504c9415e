/*
 * Builds the one version record on the first call to instance() and turns its numbers into text,
 * with fullVersionString() joining the other two texts into, for example, "0.2.6 - 64 bits".
 */
#include "texts/AppVersion.h"

namespace {

constexpr int kMajor = 0;
constexpr int kMinor = 2;
constexpr int kPatch = 6;
constexpr int kArchitecture64 = 1;
constexpr int kArchitecture32 = 0;
constexpr int kBytesOf64BitPointer = 8;
constexpr int kBuildArchitecture = sizeof(void*) == kBytesOf64BitPointer ? kArchitecture64 : kArchitecture32;

} // namespace

AppVersion* AppVersion::instance() {
    // Never freed: the version is wanted until the process ends.
    static AppVersion* const one = new AppVersion{kMajor, kMinor, kPatch, kBuildArchitecture};
    return one;
}

QString AppVersion::versionString() const {
    return QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') +
           QString::number(patch);
}

QString AppVersion::architectureString() const {
    if (architecture == kArchitecture64)
        return QStringLiteral("64 bits");
    if (architecture == kArchitecture32)
        return QStringLiteral("32 bits");
    // An architecture other than 0 or 1 gives an empty text, so the full version then ends in " -
    // ".
    return QString();
}

QString AppVersion::fullVersionString() const {
    return versionString() + QStringLiteral(" - ") + architectureString();
}
