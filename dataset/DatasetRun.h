#pragma once

#include "core/Result.h"
#include "curate/KeepRules.h"
#include "recipe/Recipe.h"
#include "worker/WorkerLaunch.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class VstPluginHost;

// Writes the programs of one shard of a dataset: program i (i mod shardCount = shardIndex) takes its
// draws from ProgramSeed::derive(seed, i, attempt) for attempt 0, 1, ... until one passes the keep rules
// or attempts were made. Programs already whole in the directory are kept, not drawn again.
struct DatasetRun {
    // The lines the run tells as it goes: the seed, the losses, the summary and the programs missing.
    using Notes = std::function<void(const QString& line)>;
    // Asked between programs: true stops the run with whole files, to be resumed.
    using StopRequest = std::function<bool()>;

    QString dir;
    Recipe recipe;
    int count = 0;
    int shardIndex = 0;
    int shardCount = 1;
    int seed = 0;
    int attempts = 10;
    bool allowShort = false;
    KeepRules rules;
    // Replace an earlier dataset run in dir instead of resuming it or refusing another one.
    bool overwrite = false;
    // The worker's command line (worker LIBRARY render options) and its limit per program.
    WorkerLaunch worker;
    // Worker processes rendering the shard's programs at once; the programs' bytes do not depend on it.
    int jobs = 1;
    // The render options as given, recorded in run.json.
    QStringList renderArguments;

    // What run.json holds: everything that decides the programs' bytes.
    QJsonObject manifest() const;
    // Succeeds when every program of the shard is whole (or, with allowShort, when the run ended short);
    // the seed is told once the directory is taken. A run stopped on request fails with whole files.
    Status run(VstPluginHost& host, const Notes& notes, const StopRequest& stopRequest) const;
};
