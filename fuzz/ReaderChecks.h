#pragma once

// What the fuzzers of the batch tool's readers check for one input, shared with the replay of their kept
// cases in the test suite. Each function returns an empty text when the input was handled as it must be:
// refused with a message, or read into something the program's own writer gives back unchanged.
#include "dataset/DatasetFolder.h"
#include "dataset/ShardMerge.h"
#include "recipe/Recipe.h"
#include "render/RenderedAudio.h"
#include "render/WavFile.h"
#include "render/WavReader.h"
#include "target/TargetReader.h"
#include "worker/RenderReply.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ReaderChecks {

// For the fuzzers: a broken rule is a crash, with its reason on standard error.
inline int enforce(const QString& problem) {
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}

// For the fuzzers: runs the check once on every file of the corpus folders among the arguments, so that
// what Qt, libsndfile and fontconfig allocate once per process (locale, fonts) is allocated before the
// leak checks of the fuzzing begin.
template <typename Check> void warmUp(int argc, char** argv, Check&& check) {
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        if (argv[i][0] == '-' || !dir.exists())
            continue;
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly))
                check(f.readAll());
        }
    }
}

// Where a fuzzer writes the files of its inputs: in memory when the system has /dev/shm.
inline QTemporaryDir* newScratchDir() {
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return new QTemporaryDir(base + QStringLiteral("/oxl-fuzz-XXXXXX"));
}

inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameBits(const QVector<float>& a, const QVector<float>& b) {
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.constData(), b.constData(),
                                                               std::size_t(a.size()) * sizeof(float)) == 0);
}

inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// A recipe file: refused with a message, or read back the same from what its writer makes of it.
inline QString recipe(const QByteArray& bytes) {
    Recipe first;
    QString error;
    if (!Recipe::fromJson(bytes, QStringLiteral("fuzz.json"), &first, &error))
        return error.isEmpty() ? QStringLiteral("refused without a message") : QString();
    Recipe again;
    if (!Recipe::fromJson(first.toJson(), QStringLiteral("again.json"), &again, &error))
        return QStringLiteral("its own writing is refused: ") + error;
    const FxHeaderStruct& a = first.plugin;
    const FxHeaderStruct& b = again.plugin;
    if (a.name != b.name || a.fxId != b.fxId || a.fxVersion != b.fxVersion || a.numParams != b.numParams ||
        a.isChunk != b.isChunk || first.parameters.size() != again.parameters.size())
        return QStringLiteral("the plug-in changed through a write and a read");
    for (int i = 0; i < first.parameters.size(); ++i) {
        const RecipeParameter& p = first.parameters.at(i);
        const RecipeParameter& q = again.parameters.at(i);
        if (p.index != q.index || p.name != q.name || p.method != q.method || !sameBits(p.min, q.min) ||
            !sameBits(p.max, q.max) || !sameBits(p.mid, q.mid) || !sameBits(p.dev, q.dev) ||
            !sameBits(p.value, q.value))
            return QStringLiteral("parameter %1 changed through a write and a read").arg(i);
    }
    return QString();
}

// One line of a worker's answers, decoded as the client decodes it: refused, or the same after the worker's
// own encoding.
inline QString reply(const QByteArray& line) {
    RenderReply first;
    if (!RenderReply::fromWire(QJsonDocument::fromJson(line).object(), &first))
        return QString();
    RenderReply again;
    if (!RenderReply::fromWire(first.toWire(), &again))
        return QStringLiteral("its own wire form is refused");
    const auto sameMeasure = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (!sameBits(first.values, again.values) || !sameBits(first.fingerprint, again.fingerprint) ||
        !sameMeasure(first.peakDbfs, again.peakDbfs) ||
        !sameMeasure(first.loudnessLufs, again.loudnessLufs) || first.finite != again.finite ||
        first.silent != again.silent || first.clipped != again.clipped)
        return QStringLiteral("the answer changed through its wire form");
    return QString();
}

// A WAV file, given as the bytes to write at scratchFile: refused with a message, or planar channels of one
// length at a rate.
inline QString wav(const QByteArray& bytes, const QString& scratchFile) {
    if (!writeFileBytes(scratchFile, bytes))
        return QStringLiteral("%1: cannot be written").arg(scratchFile);
    RenderedAudio audio;
    QString error;
    if (!WavReader::read(scratchFile, &audio, &error))
        return error.isEmpty() ? QStringLiteral("refused without a message") : QString();
    if (audio.rate <= 0 || audio.channels.isEmpty())
        return QStringLiteral("read with no rate or no channel");
    for (const QVector<float>& channel : audio.channels) {
        if (channel.size() != audio.frames())
            return QStringLiteral("channels of different lengths");
    }
    return QString();
}

// A target file of any format, given as the bytes to write at scratchFile: refused with a message, or
// planar channels of one length, finite, within the reader's limits.
inline QString target(const QByteArray& bytes, const QString& scratchFile) {
    if (!writeFileBytes(scratchFile, bytes))
        return QStringLiteral("%1: cannot be written").arg(scratchFile);
    const Result<RenderedAudio> read = TargetReader::read(scratchFile);
    if (!read)
        return read.message().isEmpty() ? QStringLiteral("refused without a message") : QString();
    const RenderedAudio& audio = read.value();
    if (audio.rate < TargetReader::kMinRate || audio.rate > TargetReader::kMaxRate ||
        audio.channels.isEmpty() || audio.channels.size() > TargetReader::kMaxChannels || audio.frames() == 0)
        return QStringLiteral("read beyond the reader's limits");
    for (const QVector<float>& channel : audio.channels) {
        if (channel.size() != audio.frames())
            return QStringLiteral("channels of different lengths");
        for (float sample : channel)
            if (!std::isfinite(sample))
                return QStringLiteral("a sample that is not finite");
    }
    return QString();
}

// The programs every dataset of the check may name: whole files of a few milliseconds.
constexpr int kDatasetPrograms = 4;

// A dataset directory whose run.json holds the bytes before the first NUL and programs.jsonl those after
// it, made in scratchDir with the files of programs 0 to kDatasetPrograms - 1 beside them: read as a shard
// by --merge, then resumed as a run in progress. Both refuse with a message or succeed.
inline QString dataset(const QByteArray& bytes, const QString& scratchDir) {
    const int split = bytes.indexOf('\0');
    const QByteArray manifest = split < 0 ? bytes : bytes.left(split);
    const QByteArray lines = split < 0 ? QByteArray() : bytes.mid(split + 1);
    const QString shard = scratchDir + QStringLiteral("/shard");
    const QString merged = scratchDir + QStringLiteral("/merged");
    QDir(merged).removeRecursively();
    const DatasetFolder folder(shard);
    if (!QFileInfo::exists(folder.path(DatasetFolder::wavFile(kDatasetPrograms - 1)))) {
        if (!QDir().mkpath(folder.path(QStringLiteral("presets"))) ||
            !QDir().mkpath(folder.path(QStringLiteral("audio"))))
            return QStringLiteral("%1: cannot be made").arg(shard);
        RenderedAudio audio;
        audio.rate = 8000;
        audio.channels = {QVector<float>(64, 0.25f), QVector<float>(64, -0.25f)};
        QString error;
        for (int i = 0; i < kDatasetPrograms; ++i) {
            if (!writeFileBytes(folder.path(DatasetFolder::presetFile(i)), QByteArray("CcnK")) ||
                !writeWav(folder.path(DatasetFolder::wavFile(i)), audio, &error))
                return QStringLiteral("the program files cannot be written: ") + error;
        }
    }
    if (!writeFileBytes(folder.path(QStringLiteral("run.json")), manifest) ||
        !writeFileBytes(folder.path(DatasetFolder::linesFile()), lines))
        return QStringLiteral("%1: cannot be written").arg(shard);

    QString error;
    QJsonObject read;
    if (!DatasetFolder::readManifest(shard, &read, &error) && error.isEmpty())
        return QStringLiteral("the manifest is refused without a message");
    error.clear();
    if (!ShardMerge::merge({shard}, merged, &error) && error.isEmpty())
        return QStringLiteral("the merge is refused without a message");
    error.clear();
    DatasetFolder resumed(shard);
    bool negative = false;
    int seen = 0;
    const auto accept = [&negative, &seen](int number, const QJsonObject&) {
        negative = negative || number < 0;
        ++seen;
        return true;
    };
    if (!resumed.resume(accept, &error) && error.isEmpty())
        return QStringLiteral("the resume is refused without a message");
    if (negative)
        return QStringLiteral("resumed a program with a negative number (of %1)").arg(seen);
    return QString();
}

} // namespace ReaderChecks
