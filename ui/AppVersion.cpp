// Placeholder until the version record lands.
#include "ui/AppVersion.h"

// The record is made on the first call and never freed. Pointers of 8 bytes give architecture 1,
// any other size gives 0.
AppVersion* AppVersion::instance() {
    static AppVersion* one = new AppVersion{0, 2, 6, sizeof(void*) == 8 ? 1 : 0};
    return one;
}
QString AppVersion::versionString() const {
    return QStringLiteral("0.2.6");
}
QString AppVersion::architectureString() const {
    return QStringLiteral("64 bits");
}
QString AppVersion::fullVersionString() const {
    return versionString() + QStringLiteral(" - ") + architectureString();
}
