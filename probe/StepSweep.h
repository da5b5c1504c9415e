#pragma once

#include "probe/ParameterSteps.h"

#include <optional>

class VstPluginHost;
struct ParamProperties;

// Finds which parameters of a loaded plug-in are stepped, without a render: each parameter is set to
// kSteps + 1 values from 0 to 1 in turn and its display read after each. A run of equal texts is a level;
// a parameter whose texts change at nearly every step is continuous. Where the plug-in answers its
// parameter properties (a switch, a range of whole numbers), they decide the count of levels.
class StepSweep {
public:
    // The sweep sets i / kSteps for i = 0 .. kSteps.
    static constexpr int kSteps = 200;
    // More levels than this: continuous, for a search as for a user.
    static constexpr int kMostLevels = 64;

    // The levels that the texts shown at i / kSteps tell: one per run of equal texts, the lowest at 0, the
    // highest at 1, the others at the middle of their run; nothing for fewer than two runs or more than
    // kMostLevels.
    static void levelsOfTexts(const QStringList& shown, QVector<float>* values, QStringList* texts);
    // The count of levels properties give: 2 for a switch, the whole numbers of a range walked by its step;
    // 0 when they tell no steps. A count above kMostLevels makes the parameter continuous, and one that
    // disagrees with the texts' runs gives that many levels evenly from 0 to 1.
    static int levelCount(const std::optional<ParamProperties>& properties);

    // Every parameter swept; each value is set back to what it was.
    static ParameterSteps sweep(VstPluginHost& host);
};
