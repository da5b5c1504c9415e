#pragma once

#include <QString>

// The program's version and the build's architecture, with their texts.
struct AppVersion {
    int major;
    int minor;
    int patch;
    int architecture;

    static AppVersion* instance();
    QString versionString() const;
    QString architectureString() const;
    QString fullVersionString() const;
};
