#pragma once

#include "preset/FxHeaderStruct.h"

// A value plug-in's description, its fields in the order of the record, without a library path.
inline FxHeaderStruct valueDescription(const QString& name, const QString& fxId, int fxVersion,
                                       int numParams) {
    FxHeaderStruct d;
    d.name = name;
    d.fxId = fxId;
    d.fxVersion = fxVersion;
    d.numParams = numParams;
    return d;
}
