/*
 * Renders one program of a preset through a hosted plug-in and fills a reply with its name, values
 * and measures, plus a fingerprint, distance, spectrogram and WAV when wanted. load() comes first,
 * as render() refuses to work without a renderer. setTarget() is optional and makes the replies
 * that follow carry a distance. The last preset parsed and the target's spectra are kept between
 * calls.
 */
#include "dataset/FreshRender.h"

#include "dataset/Fingerprint.h"
#include "preset/PresetContents.h"
#include "render/Measures.h"
#include "render/RenderedAudio.h"
#include "render/Renderer.h"
#include "render/WavFile.h"
#include "texts/WindowTexts.h"

#include <QFile>

#include <cmath>
#include <cstdlib>

namespace {
// The seed rand() starts from in a new process.
constexpr unsigned kFreshProcessSeed = 1;
} // namespace

FreshRender::FreshRender(const QString& library, const RenderSettings& settings)
    : library(library), settings(settings) {}

FreshRender::~FreshRender() {
    release();
}

void FreshRender::release() {
    // The renderer was built on the host, so it is stopped and destroyed while the plug-in is
    // still loaded.
    if (renderer)
        renderer->stop();
    renderer.reset();
    host.unload();
}

bool FreshRender::load(QString* error) {
    release();
    // Plug-ins that draw noise from the C library's rand() then draw the same noise for every program.
    std::srand(kFreshProcessSeed);
    // Any code but 0 is a failure. The renderer is still null then, so a later render() reports
    // that nothing is loaded.
    const int code = host.loadForRendering(library, settings.rate, settings.block);
    if (code != 0) {
        *error = WindowTexts::loadErrorText(code, library).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return false;
    }
    renderer = std::make_unique<Renderer>(host, settings);
    return renderer->start(error);
}

void FreshRender::setTarget(const RenderedAudio& sound) {
    target = sound;
    distance = std::make_unique<SpectralDistance>();
    // No sound has -1 channels, so the next render computes the spectra of the new target.
    targetChannels = -1;
}

bool FreshRender::render(const QString& presetPath, const QString& wavPath, RenderReply* reply,
                         QString* error) {
    WorkerRequest request;
    request.presetPath = presetPath;
    request.wavPath = wavPath;
    return render(request, reply, error);
}

bool FreshRender::readPreset(const QString& path, QString* error) {
    // Forgotten first and set again only at the end: a failed read may leave preset half changed,
    // and it must not pass for the cached one.
    presetPath.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read").arg(path);
        return false;
    }
    if (PresetContents::parse(file.readAll(), &preset) != PresetContents::Status::Ok) {
        *error = QStringLiteral("%1: not a readable preset").arg(path);
        return false;
    }
    char id[5];
    idToChars(host.uniqueId(), id);
    if (preset.fxId != fxIdFromBytes(id)) {
        *error = QStringLiteral("%1: a preset of another plug-in").arg(path);
        return false;
    }
    presetPath = path;
    return true;
}

bool FreshRender::render(const WorkerRequest& request, RenderReply* reply, QString* error) {
    if (!renderer) {
        *error = QStringLiteral("%1: not loaded").arg(library);
        return false;
    }
    // Requests for several programs of one bank share a single parse; another path or freshLoad
    // reads the file again.
    if ((request.freshLoad || request.presetPath != presetPath) && !readPreset(request.presetPath, error))
        return false;
    if (!renderer->setProgram(preset, request.program, error))
        return false;
    // A bank chunk's names come from the plug-in itself, which knows the right one only after
    // setProgram() above.
    if (preset.kind == PresetContents::Kind::BankChunk)
        reply->name = host.programName();
    else
        reply->name = preset.programs.value(request.program).name;
    reply->values = renderer->currentValues();
    RenderedAudio audio;
    renderer->render(&audio);
    const Measures measures = Measures::take(&audio);
    reply->peakDbfs = measures.peakDbfs;
    reply->loudnessLufs = measures.loudnessLufs;
    reply->finite = measures.finite;
    reply->silent = measures.silent;
    reply->clipped = measures.clipped;
    reply->fingerprint.clear();
    if (request.fingerprint)
        reply->fingerprint = Fingerprint::take(audio.channels, settings.rate);
    if (distance) {
        RenderedAudio reference;
        RenderedAudio candidate;
        SpectralDistance::comparable(target, audio, &reference, &candidate);
        // The target is made comparable to each render, so its spectra hold only for one channel
        // count and are computed again when that changes.
        if (targetChannels != audio.channels.size()) {
            targetSpectra = distance->spectra(reference);
            targetChannels = audio.channels.size();
        }
        const double d = distance->distanceFrom(targetSpectra, candidate);
        // A broken render gets the worst distance, so it cannot look like a match.
        reply->distance = measures.finite && std::isfinite(d) ? d : kWorstDistance;
    }
    reply->spectrogram.clear();
    if (request.thumbnail)
        reply->spectrogram = spectrogram.levels(audio);
    reply->rate = settings.rate;
    // The WAV comes last, so when writing fails the reply is already filled although the result is
    // false.
    return request.wavPath.isEmpty() || writeWav(request.wavPath, audio, error);
}
