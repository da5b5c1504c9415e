#pragma once

#include <QString>

// A parameter's random method; Total exists only as the argument of the global command.
enum eRandomMode { Total = -1, Uniform = 0, Normal = 1, Constant = 2 };

struct ParamSetting {
    QString name;
    eRandomMode mode = Uniform;
    float min = 0.0f;
    float max = 0.0f;
    float mid = 0.0f;
    float dev = 0.0f;
    float val = 0.0f;
};
