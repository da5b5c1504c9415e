#pragma once

#include "curate/KeepRules.h"
#include "recipe/Recipe.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QTextStream;
class VstPluginHost;

// Writes the programs of one shard of a dataset: program i (i mod shardCount = shardIndex) takes its
// draws from ProgramSeed::derive(seed, i, attempt) for attempt 0, 1, ... until one passes the keep rules
// or attempts were made. Programs already whole in the directory are kept, not drawn again.
struct DatasetRun {
    QString dir;
    Recipe recipe;
    int count = 0;
    int shardIndex = 0;
    int shardCount = 1;
    int seed = 0;
    int attempts = 10;
    bool allowShort = false;
    KeepRules rules;
    int timeoutMs = 0;
    // Replace an earlier dataset run in dir instead of resuming it or refusing another one.
    bool overwrite = false;
    // The worker's command line: the program and its arguments (worker LIBRARY render options).
    QString workerProgram;
    QStringList workerArguments;
    // The render options as given, recorded in run.json.
    QStringList renderArguments;

    // What run.json holds: everything that decides the programs' bytes.
    QJsonObject manifest() const;
    // 0 when every program of the shard is whole (or, with allowShort, when the run ended short); the seed
    // (once the directory is taken), the losses and the summary go to report, failures as one line to
    // error.
    int run(VstPluginHost& host, QTextStream& report, QString* error) const;
};
