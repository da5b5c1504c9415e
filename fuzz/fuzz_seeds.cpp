// Writes the fuzzers' seed corpora with the program's own writers, one folder per reader under the directory
// given: the four preset kinds, VST lists, recipes, a worker's answers and WAV files. Exits non-zero when a
// seed could not be written. (The dataset reader's seeds are kept runs under fuzz/corpus/dataset/.)
#include "preset/PresetWriter.h"
#include "recipe/Recipe.h"
#include "render/RenderedAudio.h"
#include "render/WavFile.h"
#include "vstlist/OxlListFile.h"
#include "worker/RenderReply.h"

#include <QJsonDocument>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <limits>

namespace {

// An array, not a pointer, so that sizeof counts its bytes: 13 characters and the closing NUL, 14
// in all.
const char kChunkBytes[] = "plug-in state";

// QFile buffers what is written, so the flush is part of the test: a disk error may show only
// there.
bool save(const QString& dir, const QString& name, const QByteArray& bytes) {
    QFile file(QDir(dir).filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

FxHeaderStruct description(const QString& name, const QString& id, int version, int params, bool chunk,
                           const QString& path) {
    FxHeaderStruct d;
    d.name = name;
    d.fxId = id;
    d.fxVersion = version;
    d.numParams = params;
    d.isChunk = chunk;
    d.fxPath = path;
    return d;
}

// Runs one writer function against a memory buffer. An empty result stands for failure, which
// presets() tests before it saves anything.
template <typename Write> QByteArray written(const FxHeaderStruct& d, Write&& write) {
    // Declared before the writer, which keeps a pointer to it, so that it is destroyed after the
    // writer.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PresetWriter writer(&buffer, d);
    if (!write(writer))
        return {};
    return buffer.data();
}

// One description, with isChunk false, serves all four kinds; only the writer function called
// differs. All four are built before the first is saved, so a writer that fails leaves no file of
// this group behind.
bool presets(const QString& dir) {
    const FxHeaderStruct d = description("Seed", "SeEd", 1000, 3, false, "");
    // Gives 0, 0.25 and 0.5 for 0, 1 and 2, values a float holds exactly.
    const auto draw = [](int i) { return 0.25f * static_cast<float>(i); };
    const QByteArray program = written(d, [&](PresetWriter& w) { return w.writeProgram(0, draw); });
    const QByteArray bank = written(d, [&](PresetWriter& w) { return w.writeBank(2, draw); });
    const QByteArray programChunk =
        written(d, [](PresetWriter& w) { return w.writeProgramChunk(0, kChunkBytes, sizeof kChunkBytes); });
    const QByteArray bankChunk =
        written(d, [](PresetWriter& w) { return w.writeBankChunk(10, kChunkBytes, sizeof kChunkBytes); });
    return !program.isEmpty() && !bank.isEmpty() && !programChunk.isEmpty() && !bankChunk.isEmpty() &&
           save(dir, "program.fxp", program) && save(dir, "bank.fxb", bank) &&
           save(dir, "program-chunk.fxp", programChunk) && save(dir, "bank-chunk.fxb", bankChunk);
}

bool lists(const QString& dir) {
    FxHeaderStruct pad = description("Warm Pad", "WmPd", 1200, 24, false, "");
    FxHeaderStruct drums = description("Drum Box", "DrBx", 3, 128, true, "/usr/lib/vst/drums.so");
    // Takes the list writer through markup characters, quotes, a tab, a line break and negative
    // numbers. The ID is three characters but four bytes in UTF-8; its last hex escape ends at the
    // g, which is no hex digit.
    FxHeaderStruct odd = description("A & \"B\" <\xc3\xa9>\t\n", "N\xc3\xa9g", -7, -1, true, "");
    return save(dir, "empty.oxl", OxlListFile::serialize({})) &&
           save(dir, "two.oxl", OxlListFile::serialize({&pad, &drums})) &&
           save(dir, "escaped.oxl", OxlListFile::serialize({&odd}));
}

bool recipes(const QString& dir) {
    Recipe recipe;
    recipe.plugin = description("Seed synth", "SeEd", 3, 5, true, "");
    using M = RecipeParameter::Method;
    // One entry for each of the five parameters declared above: the loop runs to numParams and
    // indexes this array, so a larger count needs more entries here.
    const M methods[] = {M::Uniform, M::Normal, M::Constant, M::Locked, M::Uniform};
    for (int i = 0; i < recipe.plugin.numParams; ++i) {
        RecipeParameter p;
        p.index = i;
        p.name = QStringLiteral("param %1").arg(i);
        p.method = methods[i];
        // Every parameter gets all five numbers whatever its method, so that the seed has a value
        // in each field.
        p.min = 0.125f;
        p.max = 0.75f;
        p.mid = 0.3f;
        p.dev = 0.05f;
        p.value = 0.6f;
        recipe.parameters.append(p);
    }
    // A recipe without parameters, the smallest the writer is given.
    Recipe empty;
    empty.plugin = description("Nothing", "NoNe", 0, 0, false, "");
    return save(dir, "five.json", recipe.toJson()) && save(dir, "empty.json", empty.toJson());
}

bool replies(const QString& dir) {
    RenderReply reply;
    reply.values = {0.0f, 0.5f, 1.0f};
    reply.peakDbfs = -3.5;
    reply.loudnessLufs = -18.25;
    reply.fingerprint = QVector<float>(16, -42.0f);
    // Its lists stay empty and both levels are minus infinity, which a JSON number cannot express,
    // so this seed covers how the wire form carries it.
    RenderReply silence;
    silence.peakDbfs = -std::numeric_limits<double>::infinity();
    silence.loudnessLufs = -std::numeric_limits<double>::infinity();
    silence.silent = true;
    const auto line = [](const RenderReply& r) {
        // Compact output has no line breaks, which keeps an answer to one line.
        return QJsonDocument(r.toWire()).toJson(QJsonDocument::Compact);
    };
    return save(dir, "rendered.jsonl", line(reply)) && save(dir, "silent.jsonl", line(silence));
}

bool wavs(const QString& dir) {
    RenderedAudio stereo;
    stereo.rate = 44100;
    stereo.channels = {QVector<float>(32, 0.5f), QVector<float>(32, -0.5f)};
    // A single sample at full scale: the shortest audio that is not empty.
    RenderedAudio mono;
    mono.rate = 8000;
    mono.channels = {QVector<float>(1, 1.0f)};
    QString error;
    return writeWav(QDir(dir).filePath("stereo.wav"), stereo, &error) &&
           writeWav(QDir(dir).filePath("mono.wav"), mono, &error);
}

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, a folder or seed that fails with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // These names must match the folders passed to the writers below, since save() creates no
    // directories. mkpath also succeeds on a folder that exists, so a second run overwrites the
    // seeds.
    for (const char* kind : {"preset", "list", "recipe", "reply", "wav"}) {
        if (!root.mkpath(QLatin1String(kind))) {
            std::fprintf(stderr, "fuzz_seeds: %s cannot be made\n", kind);
            return 1;
        }
    }
    // Stops at the first group that fails; the groups after it are not written.
    const bool ok = presets(root.filePath("preset")) && lists(root.filePath("list")) &&
                    recipes(root.filePath("recipe")) && replies(root.filePath("reply")) &&
                    wavs(root.filePath("wav"));
    if (!ok)
        std::fprintf(stderr, "fuzz_seeds: a seed could not be written\n");
    return ok ? 0 : 1;
}
