#pragma once

#include "params/ParamSetting.h"

#include <QString>

// A row of the parameter table with every field given.
inline ParamSetting paramSetting(const QString& name, eRandomMode mode, float min, float max, float mid,
                                 float dev, float val) {
    ParamSetting s;
    s.name = name;
    s.mode = mode;
    s.min = min;
    s.max = max;
    s.mid = mid;
    s.dev = dev;
    s.val = val;
    return s;
}
