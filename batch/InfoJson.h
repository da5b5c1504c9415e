#pragma once

#include "preset/FxHeaderStruct.h"

#include <QByteArray>
#include <QString>

class VstPluginHost;

// The info command's JSON object: what describes the plug-in, and each parameter with, when its library
// is loaded, its label, display and current value. Facts only a library tells are null for a preset; a value
// preset gives each program's number, name and values instead ("program_list").
QByteArray infoJson(const FxHeaderStruct& description, const QString& file, VstPluginHost& host);
