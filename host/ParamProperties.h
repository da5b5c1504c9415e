#pragma once

// What a plug-in answers of one parameter's properties, as far as they tell its steps: a switch, or a
// range of whole numbers walked in steps.
struct ParamProperties {
    bool isSwitch = false;
    bool usesIntegerRange = false;
    int minInteger = 0;
    int maxInteger = 0;
    bool usesIntegerStep = false;
    int stepInteger = 0;
    int largeStepInteger = 0;
};
