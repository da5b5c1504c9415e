/*
 * Renders programs of preset files through one loaded plug-in and fills a reply with what was
 * measured. load() has to succeed before render(), which sets the program, lets two followers work
 * on the audio while the renderer fills it, waits for both and then reads their results. The
 * preset read last and the target's spectra are kept between calls, so requests that stay with one
 * preset file or one channel count need not make them again.
 */
#include "worker/FreshRender.h"

#include "curate/Fingerprint.h"
#include "host/SharedDependencies.h"
#include "preset/PresetContents.h"
#include "render/Measures.h"
#include "render/RenderedAudio.h"
#include "render/Renderer.h"
#include "texts/WindowTexts.h"

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// The seed rand() starts from in a new process.
constexpr unsigned kFreshProcessSeed = 1;
} // namespace

FreshRender::FreshRender(const QString& library, const RenderSettings& settings)
    : library(library), settings(settings) {}

// Defined here, where Renderer is a complete type, as destroying the unique_ptr to it requires.
FreshRender::~FreshRender() {
    release();
}

void FreshRender::release() {
    // The renderer was built on host, so it is stopped and destroyed before the plug-in is
    // unloaded beneath it.
    if (renderer)
        renderer->stop();
    renderer.reset();
    host.unload();
}

bool FreshRender::load(QString* error) {
    release();
    // Plug-ins that draw noise from the C library's rand() then draw the same noise for every program.
    std::srand(kFreshProcessSeed);
    // Before the first program, so that every program, the first too, finds them loaded.
    if (!dependenciesKept)
        dependenciesKept = SharedDependencies::keep(library);
    const int code = host.loadForRendering(library, settings.rate, settings.block);
    // On this path renderer stays null, which render() reports as not loaded. Newlines in the text
    // become spaces because callers are promised a one-line error.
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
    // No rendering has -1 channels, so the next one compared makes the new target's spectra
    // instead of using the old target's.
    targetChannels = -1;
}

void FreshRender::setRecordingTarget(const RenderedAudio& sound, double noiseRms, double onsetDb,
                                     double pitch) {
    // distanceFromTarget() looks at distance first, so it has to go before the recording target
    // can take effect.
    distance.reset();
    recording = std::make_unique<RecordingDistance>();
    recordingReference = recording->reference(sound, noiseRms, onsetDb, pitch);
}

bool FreshRender::render(const QString& presetPath, const QString& wavPath, RenderReply* reply,
                         QString* error) {
    WorkerRequest request;
    request.presetPath = presetPath;
    request.wavPath = wavPath;
    return render(request, reply, error);
}

bool FreshRender::readPreset(const QString& path, QString* error) {
    // Forgotten before anything can fail: parse() writes into preset, and a path left standing
    // would let setProgram() take a failed read for the preset it already holds.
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
    // Both ids are compared in the form fxIdFromBytes() gives, and a mismatch is refused before
    // the preset reaches the renderer.
    char id[5];
    idToChars(host.uniqueId(), id);
    if (preset.fxId != fxIdFromBytes(id)) {
        *error = QStringLiteral("%1: a preset of another plug-in").arg(path);
        return false;
    }
    presetPath = path;
    return true;
}

bool FreshRender::setProgram(const WorkerRequest& request, RenderReply* reply, QString* error) {
    if ((request.freshLoad || request.presetPath != presetPath) && !readPreset(request.presetPath, error))
        return false;
    if (!renderer->setProgram(preset, request.program, error))
        return false;
    if (preset.kind == PresetContents::Kind::BankChunk)
        reply->name = host.programName();
    else
        reply->name = preset.programs.value(request.program).name;
    reply->values = renderer->currentValues();
    return true;
}

double FreshRender::distanceFromTarget(bool finite) {
    if (!finite)
        return kWorstDistance;
    double d = kWorstDistance;
    if (distance) {
        RenderedAudio reference;
        RenderedAudio candidate;
        SpectralDistance::comparable(target, audio, &reference, &candidate);
        // The target's spectra are made once for each run of equal channel counts. With two stereo
        // renderings and then a mono one, targetChannels goes from -1 to 2, stays 2, and becomes
        // 1, so spectra() runs on the reference for the first and third.
        if (targetChannels != audio.channels.size()) {
            targetSpectra = distance->spectra(reference);
            targetChannels = audio.channels.size();
        }
        d = distance->distanceFrom(targetSpectra, candidate);
    } else if (recording) {
        d = recording->between(recordingReference, audio).total;
    }
    // NaN would compare false with any distance and upset a ranking, so a result that is not
    // finite becomes 1000 like a sound that is not finite.
    return std::isfinite(d) ? d : kWorstDistance;
}

bool FreshRender::render(const WorkerRequest& request, RenderReply* reply, QString* error) {
    if (!renderer) {
        *error = QStringLiteral("%1: not loaded").arg(library);
        return false;
    }
    if (request.loudness)
        loudnessFollower.wake();
    sheetFollower.wake();
    if (!setProgram(request, reply, error))
        return false;
    const bool levels = request.thumbnail;
    const bool wavFile = !request.wavPath.isEmpty();
    // The loudness (unless the request leaves it to the caller) on one thread, the peak, the sheet's levels
    // and the WAV on another, each a span behind the plug-in; a program is answered only once all of it is
    // done, so a crash or a hang on the next program costs that program alone.
    double loudness = request.loudness ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    // Already done when no loudness was asked for, so the fallback after the waits leaves the
    // meter alone and the NaN stands.
    bool loudnessDone = !request.loudness;
    bool sheetDone = false;
    bool wavOpen = false;
    bool wavWritten = false;
    QString wavError;
    // Runs once for each rendering: in the sheet follower when a span ends at the last frame, or
    // after the waits when none did.
    const auto finishSheet = [&] {
        if (levels)
            reply->spectrogram = spectrogram.finish();
        wavWritten = wavOpen && wav.close(&wavError);
        sheetDone = true;
    };
    // Both followers' functions refer to local variables of this call, so no return may come
    // between here and the two wait() calls. A request without loudness gives this follower zero
    // frames.
    loudnessFollower.start(request.loudness ? settings.totalFrames() : 0, [&](int from, int to) {
        meter.add(audio, from, to);
        if (to == audio.frames()) {
            loudness = meter.finish(audio);
            loudnessDone = true;
        }
    });
    Measures::Scan scan;
    sheetFollower.start(settings.totalFrames(), [&](int from, int to) {
        scan.add(audio, from, to);
        if (levels)
            spectrogram.add(audio, from, to);
        if (wavOpen)
            wav.write(audio, from, to);
        if (to == audio.frames())
            finishSheet();
    });
    bool begun = false;
    // The meter, the spectrogram and the WAV must be started before the first reach() lets a
    // follower use them. That is why this runs from the renderer's callback, ahead of both reach()
    // calls.
    const auto begin = [&] {
        begun = true;
        if (request.loudness)
            meter.start(audio);
        if (levels)
            spectrogram.start(audio);
        if (wavFile)
            wavOpen = wav.open(request.wavPath, audio, &wavError);
    };
    renderer->render(&audio, [&](int frames) {
        if (!begun)
            begin();
        loudnessFollower.reach(frames);
        sheetFollower.reach(frames);
    });
    if (!begun)
        begin();
    // Every frame is there now, also when the renderer returned before the first block.
    loudnessFollower.reach(audio.frames());
    sheetFollower.reach(audio.frames());
    // The loudness, the scan and the WAV's result are written by the followers, so they are read
    // here after both have finished.
    loudnessFollower.wait();
    sheetFollower.wait();
    if (!loudnessDone)
        loudness = meter.finish(audio);
    if (!sheetDone)
        finishSheet();
    const Measures measures = Measures::take(&audio, loudness, scan);
    reply->peakDbfs = measures.peakDbfs;
    reply->loudnessLufs = measures.loudnessLufs;
    reply->finite = measures.finite;
    reply->silent = measures.silent;
    reply->clipped = measures.clipped;
    // The caller may pass a reply that was used before, so parts not asked for are emptied instead
    // of left from an earlier program.
    reply->fingerprint.clear();
    if (request.fingerprint)
        reply->fingerprint = Fingerprint::take(audio.channels, settings.rate);
    if (distance || recording)
        reply->distance = distanceFromTarget(measures.finite);
    if (!levels)
        reply->spectrogram.clear();
    reply->rate = settings.rate;
    // Covers a WAV that could not be opened as well as one that failed on closing. The reply is
    // filled by now, but the request still counts as failed.
    if (wavFile && !wavWritten) {
        *error = wavError;
        return false;
    }
    return true;
}
