#pragma once

#include "batch/BatchArguments.h"
#include "preset/FxHeaderStruct.h"

class QTextStream;
class VstPluginHost;

// generate ... --keep: a program or bank of programs that were rendered and passed the keep tests.
class KeepCommand {
public:
    KeepCommand(QTextStream& out, QTextStream& err, VstPluginHost& host);

    // The plug-in is described by the caller; only a library can be rendered.
    int generate(const BatchArguments& arguments, const FxHeaderStruct& description);

private:
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    VstPluginHost& host;
};
