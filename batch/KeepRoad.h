#pragma once

#include "core/Result.h"
#include "curate/CuratedBank.h"
#include "preset/FxHeaderStruct.h"

class Console;
struct KeepOptions;
struct PresetOptions;
struct RenderOptions;
class VstPluginHost;

// generate --keep and breed --keep: a program or bank of drawn programs that were rendered in a worker
// and passed the keep tests.
class KeepRoad {
public:
    // Refuses what --keep cannot do before anything is drawn: a plug-in that is no library loaded in
    // host, --audition, a folder output.
    static Status canKeep(VstPluginHost& host, const QString& library, bool audition,
                          const PresetOptions& output);
    // Draws with draw (seeded with seed) until the output holds its programs or the draws run out. The
    // exit status.
    static int run(Console& console, VstPluginHost& host, const FxHeaderStruct& description,
                   const QString& library, const PresetOptions& output, const KeepOptions& keep,
                   const RenderOptions& render, int seed, const CuratedBank::Draw& draw);
};
