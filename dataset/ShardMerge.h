#pragma once

#include <QString>
#include <QStringList>

// Joins the directories of a sharded dataset into one, as the unsharded run would have written it:
// refuses shards of another plug-in, recipe, seed, count or options, a shard count that does not match,
// and any program that is missing or there twice. The output directory must not hold a run yet.
class ShardMerge {
public:
    static bool merge(const QStringList& shardDirs, const QString& outDir, QString* error);
};
