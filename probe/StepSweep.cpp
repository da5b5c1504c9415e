#include "probe/StepSweep.h"

#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"

#include <algorithm>
#include <limits>

namespace {
constexpr int kSwitchLevels = 2;

float sweepValue(int step) {
    return float(step) / float(StepSweep::kSteps);
}

// count evenly spaced levels from 0 to 1 and the texts the parameter shows at them.
void evenLevels(VstPluginHost& host, int index, int count, QVector<float>* values, QStringList* texts) {
    values->clear();
    texts->clear();
    for (int k = 0; k < count; ++k) {
        const float value = float(k) / float(count - 1);
        host.setParameter(index, value);
        values->append(value);
        texts->append(host.paramDisplay(index));
    }
}
} // namespace

void StepSweep::levelsOfTexts(const QStringList& shown, QVector<float>* values, QStringList* texts) {
    values->clear();
    texts->clear();
    QVector<int> runStarts;
    for (int i = 0; i < shown.size(); ++i)
        if (i == 0 || shown.at(i) != shown.at(i - 1))
            runStarts.append(i);
    if (runStarts.size() < kSwitchLevels || runStarts.size() > kMostLevels)
        return;
    for (int r = 0; r < runStarts.size(); ++r) {
        const int first = runStarts.at(r);
        const int last = r + 1 < runStarts.size() ? runStarts.at(r + 1) - 1 : shown.size() - 1;
        if (r == 0)
            values->append(0.0f);
        else if (r + 1 == runStarts.size())
            values->append(1.0f);
        else
            values->append(float(first + last) / float(2 * kSteps));
        texts->append(shown.at(first));
    }
}

int StepSweep::levelCount(const std::optional<ParamProperties>& properties) {
    if (!properties)
        return 0;
    if (properties->isSwitch)
        return kSwitchLevels;
    if (!properties->usesIntegerRange || properties->maxInteger <= properties->minInteger)
        return 0;
    const long long step =
        properties->usesIntegerStep && properties->stepInteger > 0 ? properties->stepInteger : 1;
    const long long count =
        (static_cast<long long>(properties->maxInteger) - properties->minInteger) / step + 1;
    return int(std::min<long long>(count, std::numeric_limits<int>::max()));
}

ParameterSteps StepSweep::sweep(VstPluginHost& host) {
    const int count = usableParamCount(host.numParams());
    QVector<float> before(count);
    for (int i = 0; i < count; ++i)
        before[i] = host.getParameter(i);
    ParameterSteps steps;
    steps.levels.resize(count);
    steps.texts.resize(count);
    QStringList shown;
    for (int i = 0; i < count; ++i) {
        shown.clear();
        for (int step = 0; step <= kSteps; ++step) {
            host.setParameter(i, sweepValue(step));
            shown.append(host.paramDisplay(i));
        }
        levelsOfTexts(shown, &steps.levels[i], &steps.texts[i]);
        const int told = levelCount(host.paramProperties(i));
        if (told > kMostLevels) {
            steps.levels[i].clear();
            steps.texts[i].clear();
        } else if (told > 0 && told != steps.levels.at(i).size()) {
            evenLevels(host, i, told, &steps.levels[i], &steps.texts[i]);
        }
        host.setParameter(i, before.at(i));
    }
    // Once more, in order: a parameter set may have moved another.
    for (int i = 0; i < count; ++i)
        host.setParameter(i, before.at(i));
    return steps;
}
