/*
 * Opens a plug-in library once, goes through the objects the process then has loaded, and takes a
 * lasting reference on those outside the library's folder.
 */
#include "host/SharedDependencies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

#include <vector>

namespace {
std::vector<QString> loadedObjects() {
    std::vector<QString> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            // The main program is listed with an empty name and is left out.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<QString>*>(found)->push_back(QFile::decodeName(info->dlpi_name));
            return 0;
        },
        &objects);
    return objects;
}

bool under(const QString& path, const QString& folder) {
    // The added slash keeps /opt/ab/x.so from counting as under /opt/a.
    return path.startsWith(folder + QLatin1Char('/'));
}
} // namespace

bool SharedDependencies::keep(const QString& library) {
    const QString folder = QFileInfo(library).canonicalPath();
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    for (const QString& object : loadedObjects()) {
        const QString real = QFileInfo(object).canonicalFilePath();
        if (real.isEmpty() || folder.isEmpty() || under(real, folder))
            continue;
        // A reference that is never given back: the library stays when the plug-in's last one goes.
        dlopen(QFile::encodeName(object).constData(), RTLD_NOW | RTLD_NOLOAD);
    }
    // Closing comes last, because the dependencies could otherwise be unloaded before they are
    // referenced.
    dlclose(handle);
    return true;
}
