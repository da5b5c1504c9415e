#pragma once

#include "probe/ParameterSteps.h"

class Console;
class VstPluginHost;

// The stepped parameters of a loaded plug-in, as the commands find them: through the user's cache
// ($XDG_CACHE_HOME/oxlumen), else by a sweep that is kept there.
class PluginSteps {
public:
    // A cache that cannot be written is noted; the steps are the sweep's all the same.
    static ParameterSteps of(VstPluginHost& host, Console& console);
};
