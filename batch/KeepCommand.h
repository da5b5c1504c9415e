#pragma once

#include "batch/BatchArguments.h"
#include "curate/CuratedBank.h"
#include "preset/FxHeaderStruct.h"

class QTextStream;
class VstPluginHost;

// generate ... --keep: a program or bank of programs that were rendered and passed the keep tests.
class KeepCommand {
public:
    KeepCommand(QTextStream& out, QTextStream& err, VstPluginHost& host);

    // The plug-in is described by the caller; only a library can be rendered.
    int generate(const BatchArguments& arguments, const FxHeaderStruct& description);
    // The same with the values drawn by draw (seeded with seed).
    int run(const BatchArguments& arguments, const FxHeaderStruct& description, int seed,
            const CuratedBank::Draw& draw);

private:
    // Refuses what --keep cannot do; false once reported.
    bool canKeep(const BatchArguments& arguments);
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    VstPluginHost& host;
};
