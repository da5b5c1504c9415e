/*
 * Turns a finished match into one indented JSON document. The caller passes in the options, the
 * search's result, the programs evaluated and two rendered sounds; small helpers turn the
 * settings, the target's findings and the stepped parameters into nested values, which json places
 * in the report. Figures are copied as given, save the measures, which are computed here from the
 * two sounds. Nothing is kept between calls, and the bytes are handed back for the caller to
 * write.
 */
#include "match/MatchReport.h"

#include "render/MfccDistance.h"
#include "render/RenderedAudio.h"
#include "render/SpectralDistance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// 2: start_distance is the best of the starting set; the render settings, the bank, the steps and the unspent
// budget are given.
// 3: the distance compared with, the note and span found in the target, the best program's sound and the
// spectrograms.
constexpr int kVersion = 3;

// Each float is widened to double, so digits beyond a float's precision show: 0.1f comes out as
// 0.10000000149011612.
QJsonArray jsonValues(const QVector<float>& values) {
    QJsonArray array;
    for (float v : values)
        array.append(double(v));
    return array;
}

QJsonObject renderSettings(const RenderSettings& render, const QString& input) {
    return QJsonObject{{"note", render.note}, {"velocity", render.velocity}, {"length", render.length},
                       {"tail", render.tail}, {"rate", render.rate},         {"block", render.block},
                       {"input", input}};
}

// The note, its pitch and its span found in the target, and what was done to it.
QJsonObject targetFound(const Target& heard) {
    // Whatever is neither Clearly nor Weakly becomes unpitched. The note and cents are written
    // even then, so a reader has to look at pitched before relying on them.
    const char* clarity = heard.clarity == TargetPitch::Clarity::Clearly  ? "clearly"
                          : heard.clarity == TargetPitch::Clarity::Weakly ? "weakly"
                                                                          : "unpitched";
    return QJsonObject{{"note", heard.note},
                       {"cents", heard.cents},
                       {"pitched", clarity},
                       {"onset", heard.onsetSeconds},
                       {"held", heard.heldSeconds},
                       {"tail", heard.tailSeconds},
                       {"done", QJsonArray::fromStringList(heard.done)}};
}

// Each stepped parameter, whether it moved, and its levels.
QJsonArray steppedParameters(const MatchReport::Found& found) {
    QJsonArray stepped;
    // Continuous parameters are left out, so an entry's place in the array is not its parameter's
    // index, which is why the index is written. A list of names that is too short gives an empty
    // name.
    for (int i = 0; i < found.steps.count(); ++i)
        if (found.steps.isStepped(i))
            stepped.append(QJsonObject{{"index", i},
                                       {"name", found.names.value(i)},
                                       {"moving", found.moving.contains(i)},
                                       {"levels", found.steps.levelsJson(i)}});
    return stepped;
}
} // namespace

QByteArray MatchReport::json(const Options& options, const Found& found, const MatchResult& result,
                             const MatchPrograms& evaluated, double seconds, const QVector<float>& best,
                             const RenderedAudio& target, const RenderedAudio& bestSound) {
    // Renders and best run on through the search: a first batch of 10 and then one of 16 give
    // renders 10 and 26, with best the lowest distance so far. Population is the batch's size,
    // except in the first entry, where it is 1 whatever that batch held.
    QJsonArray generations;
    for (const MatchGeneration& g : result.generations)
        generations.append(QJsonObject{{"renders", g.renders},
                                       {"best", g.best},
                                       {"seconds", g.seconds},
                                       {"population", g.population},
                                       {"polish", g.polish}});
    const QJsonObject opts{{"library", options.library},
                           {"target", options.target},
                           {"budget", options.budget},
                           {"jobs", options.jobs},
                           {"seed", options.seed},
                           {"rate", options.rate},
                           {"locks", QJsonArray::fromStringList(options.locks)},
                           {"around", options.around},
                           {"sigma", options.sigma},
                           {"moving", options.moving},
                           {"from", options.from},
                           {"render", renderSettings(options.render, options.input)},
                           {"distance", options.distance}};
    QJsonArray bank;
    for (double d : found.bank)
        bank.append(d);
    // These measures are taken whichever distance the search compared with, so they can differ
    // from the report's own distance.
    SpectralDistance spectral;
    // The distance under options is the name of a measure, the one at this level a number; unspent
    // is a reason in words, not a count of renders. QJsonObject sorts its keys, so the order here
    // is not the order written, and a number that is not finite comes out as null.
    const QJsonObject report{
        {"format", "oxlumen-match"},
        {"version", kVersion},
        {"options", opts},
        {"target", targetFound(options.heard)},
        {"best_wav", options.bestWav},
        {"spectrograms", options.spectrograms},
        {"generations", generations},
        {"renders", result.renders},
        {"unspent", result.unspent},
        {"restarts", result.restarts},
        {"lost", evaluated.lost()},
        {"seconds", seconds},
        {"start_distance", result.startDistance},
        {"distance", result.bestDistance},
        {"values", jsonValues(best)},
        {"stepped", steppedParameters(found)},
        {"bank", bank},
        {"measures", QJsonObject{{"stft", spectral.distance(target, bestSound)},
                                 {"mfcc_mae", MfccDistance::between(target, bestSound)},
                                 {"log_spectral_db", spectral.logSpectral(target, bestSound)}}},
    };
    return QJsonDocument(report).toJson();
}
