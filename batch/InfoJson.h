#pragma once

#include "preset/FxHeaderStruct.h"

#include <QByteArray>
#include <QString>

class VstPluginHost;
struct ParameterSteps;

// The info command's JSON object: what describes the plug-in, and each parameter with, when its library
// is loaded, its label, display, current value and levels (steps; none for a continuous parameter). Facts
// only a library tells are null for a preset; a value preset gives each program's number, name and values
// instead ("program_list").
QByteArray infoJson(const FxHeaderStruct& description, const QString& file, VstPluginHost& host,
                    const ParameterSteps& steps);
