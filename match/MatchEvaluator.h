#pragma once

#include "match/MatchPrograms.h"
#include "match/MatchStart.h"
#include "render/RenderedAudio.h"
#include "worker/WorkerPool.h"

#include <vector>

struct WorkerLaunch;

// The search's distances: each batch of points is rendered as whole programs over worker processes and
// answered with the distances the workers measured, in order. A render that is lost (crashed, hung, no
// distance) counts as the worst distance; the first point it is ever given is the start, without whose
// sound there is nothing to search from.
class MatchEvaluator {
public:
    MatchEvaluator(const FxHeaderStruct& description, VstPluginHost& host, const WorkerLaunch& launch,
                   int workers, const MatchStart& start);

    Result<std::vector<double>> operator()(const std::vector<std::vector<double>>& points);

    // The program rendered once more, its sound written to wavPath and read back.
    Result<RenderedAudio> sound(const QVector<float>& values, const QString& wavPath);
    int workers() const { return pool.size(); }
    // Every program evaluated, in order.
    const MatchPrograms& programs() const { return evaluated; }

private:
    MatchStart start;
    WorkerPool pool;
    MatchPrograms evaluated;
};
