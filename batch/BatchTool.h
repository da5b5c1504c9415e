#pragma once

#include "batch/BatchArguments.h"
#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"
#include "worker/WorkerLaunch.h"

#include <QString>
#include <QStringList>

class QTextStream;

// The command-line front end: describes a plug-in or writes a preset for it through the window's own
// host, description rules, parameter table and preset generator, and reports in the window's words.
class BatchTool {
public:
    // Normal output goes to out, the seed, the progress bar and errors to err; the bar only with
    // showProgress (err is a terminal).
    BatchTool(QTextStream& out, QTextStream& err, bool showProgress);

    // Runs one command line (the program name first); the process's exit status.
    int run(const QStringList& arguments);

private:
    int info(const BatchArguments& arguments);
    int generate(const BatchArguments& arguments);
    // generate without recipe options: the window's parameter table and preset generator.
    int generateFromTable(const BatchArguments& arguments, const FxHeaderStruct& description);
    int recipe(const BatchArguments& arguments);
    // describe(), then refuses what the window could not generate for; false once reported.
    bool describeForDrawing(const BatchArguments& arguments, FxHeaderStruct* description);
    int render(const BatchArguments& arguments);
    // breed and morph: their values written as generate writes its draws.
    int breed(const BatchArguments& arguments);
    // Whether --audition can render with the plug-in FILE loaded into its folder; false once reported.
    bool canAudition(const BatchArguments& arguments);
    // The worker that renders for render and --audition.
    static WorkerLaunch renderWorker(const BatchArguments& arguments);
    // Learns the plug-in from FILE as the window's import does; false once the failure was reported.
    bool describe(const QString& file, const QString& presetName, FxHeaderStruct* description);
    bool describeLibrary(const QString& file, FxHeaderStruct* description);
    bool describePreset(const QString& file, const QString& presetName, FxHeaderStruct* description);
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    bool showProgress;
    VstPluginHost host;
};
