#include "batch/WorkerCommand.h"

#include "batch/RenderOptions.h"
#include "dataset/Fingerprint.h"
#include "dataset/RenderReply.h"
#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "render/Measures.h"
#include "render/RenderSettings.h"
#include "render/RenderedAudio.h"
#include "render/Renderer.h"
#include "render/WavFile.h"
#include "texts/WindowTexts.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;
// The seed rand() starts from in a new process.
constexpr unsigned kFreshProcessSeed = 1;

class Channel {
public:
    explicit Channel(QFile& out) : out(out) {}
    bool send(const QJsonObject& object) {
        const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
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

bool readFile(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// One request: the answer to send back, or an error text.
bool renderRequest(const QJsonObject& request, VstPluginHost& host, Renderer& renderer, int rate,
                   RenderReply* reply, QString* error) {
    const QString presetPath = request.value(QStringLiteral("preset")).toString();
    const QString wavPath = request.value(QStringLiteral("wav")).toString();
    QByteArray bytes;
    if (!readFile(presetPath, &bytes)) {
        *error = QStringLiteral("%1: cannot be read").arg(presetPath);
        return false;
    }
    PresetContents preset;
    if (PresetContents::parse(bytes, &preset) != PresetContents::Status::Ok || preset.programs.isEmpty()) {
        *error = QStringLiteral("%1: not a readable preset").arg(presetPath);
        return false;
    }
    char id[5];
    idToChars(host.uniqueId(), id);
    if (preset.fxId != fxIdFromBytes(id)) {
        *error = QStringLiteral("%1: a preset of another plug-in").arg(presetPath);
        return false;
    }
    if (!renderer.setProgram(preset, 0, error))
        return false;
    reply->values = renderer.currentValues();
    RenderedAudio audio;
    renderer.render(&audio);
    const Measures measures = Measures::take(&audio);
    reply->peakDbfs = measures.peakDbfs;
    reply->loudnessLufs = measures.loudnessLufs;
    reply->finite = measures.finite;
    reply->silent = measures.silent;
    reply->clipped = measures.clipped;
    reply->fingerprint = Fingerprint::take(audio.channels, rate);
    return wavPath.isEmpty() || writeWav(wavPath, audio, error);
}
// Loads the plug-in (again) and prepares it for rendering.
bool startPlugin(const QString& library, const RenderSettings& settings, VstPluginHost& host,
                 std::unique_ptr<Renderer>* renderer, QString* error) {
    if (*renderer)
        (*renderer)->stop();
    renderer->reset();
    host.unload();
    // Plug-ins that draw noise from the C library's rand() (plucked strings, noise oscillators) then draw
    // the same noise for every program, as in a process that has just started.
    std::srand(kFreshProcessSeed);
    const int code = host.load(library);
    if (code != 0) {
        *error = WindowTexts::loadErrorText(code, library).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return false;
    }
    *renderer = std::make_unique<Renderer>(host, settings);
    return (*renderer)->start(error);
}
} // namespace

int WorkerCommand::run(const QStringList& arguments) {
    // The protocol keeps the real standard output; the plug-in's own prints go to standard error.
    QFile out;
    const int protocol = ::dup(STDOUT_FILENO);
    if (protocol < 0 || !out.open(protocol, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return kFailure;
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    Channel channel(out);

    QCommandLineParser parser;
    addRenderOptions(parser);
    parser.addPositionalArgument(QStringLiteral("worker"), QStringLiteral("worker"));
    parser.addPositionalArgument(QStringLiteral("library"), QStringLiteral("The plug-in library."));
    if (!parser.parse(arguments)) {
        channel.error(parser.errorText());
        return kFailure;
    }
    RenderSettings settings;
    QString error;
    if (!readRenderOptions(parser, &settings, &error)) {
        channel.error(error);
        return kFailure;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        channel.error(QStringLiteral("usage: oxlumen-batch worker LIBRARY [render options]"));
        return kFailure;
    }
    const QString library = positional.at(1);
    VstPluginHost host;
    std::unique_ptr<Renderer> renderer;
    if (!startPlugin(library, settings, host, &renderer, &error)) {
        channel.error(error);
        return kFailure;
    }
    QJsonObject hello;
    hello.insert(QStringLiteral("ready"), true);
    if (!channel.send(hello))
        return kFailure;

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return kFailure;
    int status = kSuccess;
    bool fresh = true;
    while (true) {
        const QByteArray line = in.readLine();
        if (line.isEmpty())
            break;
        RenderReply reply;
        QString failure;
        // Every program starts from a freshly loaded plug-in, so that what it sounds like never depends on
        // the programs rendered before it (free-running oscillators, delay lines, random state).
        if (!fresh && !startPlugin(library, settings, host, &renderer, &failure)) {
            channel.error(failure);
            status = kFailure;
            break;
        }
        fresh = false;
        const bool sent = renderRequest(QJsonDocument::fromJson(line).object(), host, *renderer,
                                        settings.rate, &reply, &failure)
                              ? channel.send(reply.toJson())
                              : channel.error(failure);
        if (!sent) {
            status = kFailure;
            break;
        }
    }
    if (renderer)
        renderer->stop();
    return status;
}
