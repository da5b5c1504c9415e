/*
 * Turns points of a search into programs, has the worker pool render them and gives back one
 * distance per point, in the points' order. Each outcome is also recorded, lost ones with their
 * reason. sound uses the same pool for a single program but records nothing.
 */
#include "match/MatchEvaluator.h"

#include "render/WavReader.h"
#include "worker/FreshRender.h"
#include "worker/WorkerLaunch.h"

#include <algorithm>
#include <cmath>

MatchEvaluator::MatchEvaluator(const FxHeaderStruct& description, VstPluginHost& host,
                               const WorkerLaunch& launch, int workers, const MatchStart& start)
    : start(start), pool(description, host, launch, workers) {}

Result<std::vector<double>> MatchEvaluator::operator()(const std::vector<std::vector<double>>& points) {
    // Taken before the loop records anything, since it decides whether a lost point 0 ends the
    // search.
    const bool first = evaluated.all().isEmpty();
    QVector<QVector<float>> programs;
    for (const std::vector<double>& point : points)
        programs.append(start.valuesOf(point));
    std::vector<WorkerPool::Answer> answers;
    if (const Status rendered = pool.render(programs, &answers); !rendered)
        return rendered;
    // Filled with the worst distance beforehand, so a lost render needs no assignment of its own.
    std::vector<double> distances(points.size(), FreshRender::kWorstDistance);
    for (size_t i = 0; i < answers.size(); ++i) {
        const WorkerPool::Answer& a = answers[i];
        const bool usable = a.rendered && a.reply.distance >= 0.0 && std::isfinite(a.reply.distance);
        // The cap keeps a rendered program from ranking behind a lost one.
        if (usable)
            distances[i] = std::min(a.reply.distance, FreshRender::kWorstDistance);
        const MatchProgram program{programs.at(int(i)), distances[i], a.reply.fingerprint};
        if (usable) {
            evaluated.add(program);
            continue;
        }
        const QString reason = a.rendered ? QStringLiteral("no distance answered") : a.problem;
        // Recorded before the failure below returns, so the lost start still appears among the
        // programs.
        evaluated.addLost(program, reason);
        if (first && i == 0)
            return Status::failure(QStringLiteral("the start program could not be rendered: %1").arg(reason));
    }
    return distances;
}

Result<RenderedAudio> MatchEvaluator::sound(const QVector<float>& values, const QString& wavPath) {
    std::vector<WorkerPool::Answer> answers;
    if (const Status rendered = pool.render({values}, &answers, wavPath); !rendered)
        return rendered;
    if (!answers.front().rendered)
        return Status::failure(answers.front().problem);
    RenderedAudio audio;
    QString error;
    if (!WavReader::read(wavPath, &audio, &error))
        return Status::failure(error);
    return audio;
}
