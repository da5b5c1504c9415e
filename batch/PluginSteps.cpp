/*
 * Finds the plug-in's stepped parameters through a cache folder of the user's and, when they
 * cannot be stored there, says so on the console and returns them anyway.
 */
#include "batch/PluginSteps.h"

#include "batch/Console.h"
#include "probe/StepCache.h"

#include <QDir>
#include <QStandardPaths>

ParameterSteps PluginSteps::of(VstPluginHost& host, Console& console) {
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath("oxlumen");
    Status saved;
    const ParameterSteps steps = StepCache::stepsOf(host, folder, &saved);
    if (!saved)
        console.note(QStringLiteral("the parameters' steps are not kept: %1").arg(saved.message()));
    return steps;
}
