/*
 * Runs a process that renders programs on request: it loads one plug-in, announces that it is
 * ready, then answers each JSON line from standard input with one JSON line, a reply or an error.
 * Standard output is diverted before anything else is read, so that the plug-in's prints do not
 * mix with the answers. The arguments and an optional target sound come before the load, and a
 * problem there ends the process. Once requests are being served, a program that fails costs only
 * its own answer.
 */
#include "batch/WorkerCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/ExitStatus.h"
#include "batch/RenderOptions.h"
#include "render/RecordingDistance.h"
#include "render/RenderSettings.h"
#include "render/WavReader.h"
#include "worker/FreshRender.h"
#include "worker/RenderReply.h"
#include "worker/WorkerRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
const QString kTarget = QStringLiteral("target");
const QString kDistance = QStringLiteral("distance");
const QString kTargetNoise = QStringLiteral("target-noise");
const QString kTargetOnsetDb = QStringLiteral("target-onset-db");
const QString kTargetPitch = QStringLiteral("target-pitch");
// Allocations below this come from the heap, which keeps up to kKeptHeapBytes of freed memory.
constexpr int kHeapAllocationBytes = 64 * 1024 * 1024;
constexpr int kKeptHeapBytes = 256 * 1024 * 1024;

// Every program frees and allocates the same large buffers again (the plug-in's, the audio, the
// analysis'); reusing freed memory spares the page faults of mapping them afresh, which cost as much as a
// fifth of a light synth's program.
void keepFreedMemory() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kHeapAllocationBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
#endif
}

// Sends the protocol's messages, one JSON object to a line. It holds only a reference, so the file
// must outlive it.
class Channel {
public:
    explicit Channel(QFile& out) : out(out) {}
    bool send(const QJsonObject& object) {
        // Compact JSON has no line breaks of its own and escapes those inside strings, so the
        // newline added here marks the end of exactly one message.
        const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        // The flush matters: an answer left in the buffer would keep a parent that waits for it
        // waiting. False means a short write or a failed flush.
        return out.write(line) == line.size() && out.flush();
    }
    bool error(const QString& text) {
        QJsonObject object;
        object.insert(QStringLiteral("error"), text);
        return send(object);
    }

private:
    QFile& out;
};

} // namespace

const CommandSpec& WorkerCommand::spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{
            QStringLiteral("worker"),
            QStringLiteral("Renders for generate --keep, dataset and match: loads the plug-in, then "
                           "renders one program per request line read from standard input and "
                           "answers each with one JSON line."),
            QStringLiteral("LIBRARY [options]")};
        RenderOptions::add(made, QStringList(), false);
        made.add({kTarget, QStringLiteral("match: answer each program's distance from this WAV."),
                  QStringLiteral("WAV")});
        made.add({kDistance,
                  QStringLiteral("match: stft (default) or recording, the distance for a target prepared "
                                 "from a recording."),
                  QStringLiteral("KIND")});
        made.add({kTargetNoise, QStringLiteral("recording: the RMS of the target's noise (default 0)."),
                  QStringLiteral("RMS")});
        made.add(
            {kTargetOnsetDb,
             QStringLiteral("recording: how far under its peak the target's onset was taken (default 60)."),
             QStringLiteral("DB")});
        made.add({kTargetPitch,
                  QStringLiteral("recording: the target's pitch as a MIDI note with a fraction (default: "
                                 "unpitched, no pitch term)."),
                  QStringLiteral("NOTE")});
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        return made;
    }();
    return spec;
}

// The console goes unused, because standard output carries the protocol here and errors travel as
// JSON lines.
int WorkerCommand::run(const CommandLine& line, Console&) {
    return run(line);
}

int WorkerCommand::run(const CommandLine& line) {
    keepFreedMemory();
    // The protocol keeps the real standard output; the plug-in's own prints go to standard error.
    QFile out;
    // The duplicate still refers to the original standard output after descriptor 1 is pointed at
    // standard error, and out closes it when done. There is no channel yet, so a failure shows
    // only in the exit status.
    const int protocol = ::dup(STDOUT_FILENO);
    if (protocol < 0 || !out.open(protocol, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return ExitStatus::kFailure;
    // Text already buffered by stdio has to leave before the switch, or it would come out on
    // standard error.
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    Channel channel(out);

    RenderOptions options;
    QString error;
    if (!RenderOptions::read(line, &options, &error)) {
        channel.error(error);
        return ExitStatus::kFailure;
    }
    const RenderSettings& settings = options.settings;
    const QStringList positional = line.positionalArguments();
    if (positional.size() != 1) {
        channel.error(QStringLiteral("usage: oxlumen-batch worker LIBRARY [render options]"));
        return ExitStatus::kFailure;
    }
    FreshRender plugin(positional.at(0), settings);
    // The target is set before load() is called. The other distance options are looked at only
    // inside this branch.
    if (line.isSet(kTarget)) {
        RenderedAudio sound;
        if (!WavReader::read(line.value(kTarget), &sound, &error)) {
            channel.error(error);
            return ExitStatus::kFailure;
        }
        const QString kind = line.value(kDistance);
        // An empty kind covers the option being left out, which selects stft.
        if (kind.isEmpty() || kind == QLatin1String("stft")) {
            plugin.setTarget(sound);
        } else if (kind == QLatin1String("recording")) {
            // These start as true because an option that was not given is never parsed and must
            // not count as a failed number.
            bool noiseRead = true;
            bool onsetRead = true;
            bool pitchRead = true;
            const double noise =
                line.isSet(kTargetNoise) ? line.value(kTargetNoise).toDouble(&noiseRead) : 0.0;
            const double onsetDb = line.isSet(kTargetOnsetDb)
                                       ? line.value(kTargetOnsetDb).toDouble(&onsetRead)
                                       : RecordingDistance::kOnsetDb;
            const double pitch = line.isSet(kTargetPitch) ? line.value(kTargetPitch).toDouble(&pitchRead)
                                                          : RecordingDistance::kUnpitched;
            if (!noiseRead || !onsetRead || !pitchRead || !std::isfinite(noise) || !std::isfinite(onsetDb) ||
                !std::isfinite(pitch)) {
                channel.error(
                    QStringLiteral("--target-noise, --target-onset-db and --target-pitch take numbers"));
                return ExitStatus::kFailure;
            }
            plugin.setRecordingTarget(sound, noise, onsetDb, pitch);
        } else {
            channel.error(QStringLiteral("--distance %1: use stft or recording").arg(kind));
            return ExitStatus::kFailure;
        }
    }
    if (!plugin.load(&error)) {
        channel.error(error);
        return ExitStatus::kFailure;
    }
    // Sent only after a successful load, so the first line a parent reads tells it whether the
    // worker can be used: ready, or an error.
    QJsonObject hello;
    hello.insert(QStringLiteral("ready"), true);
    if (!channel.send(hello))
        return ExitStatus::kFailure;

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ExitStatus::kFailure;
    int status = ExitStatus::kSuccess;
    bool loaded = true;
    while (true) {
        // Waits for a whole line and comes back empty at the end of input, which is the normal way
        // to stop the worker. A blank line still holds its newline, so it counts as a request.
        const QByteArray line = in.readLine();
        if (line.isEmpty())
            break;
        RenderReply reply;
        QString failure;
        // Text that does not parse as a JSON object becomes an empty object here, and fromWire is
        // given that.
        const WorkerRequest request = WorkerRequest::fromWire(QJsonDocument::fromJson(line).object());
        // The plug-in was loaded for the first program; a later one asks for a fresh load or plays on.
        const bool rendered = ((loaded || !request.freshLoad) || plugin.load(&failure)) &&
                              plugin.render(request, &reply, &failure);
        // Cleared after the first request, whether it rendered or not. If three requests ask for
        // fresh, fresh and not fresh, the first uses the load made before the loop, the second
        // loads again and the third plays on.
        loaded = false;
        const bool sent = rendered ? channel.send(reply.toWire()) : channel.error(failure);
        // Without a working channel no later answer could arrive either, so the loop stops and
        // reports failure. A failed render whose error was delivered leaves the status at success.
        if (!sent) {
            status = ExitStatus::kFailure;
            break;
        }
    }
    return status;
}
