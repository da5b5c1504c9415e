// Writes the fuzzers' seed corpora with the program's own writers: the four preset kinds into the first
// directory, VST lists into the second. Exits non-zero when a seed could not be written.
#include "preset/PresetWriter.h"
#include "vstlist/OxlListFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// The chunks are written with sizeof, which counts the terminating zero: 14 bytes for these 13
// characters.
const char kChunkBytes[] = "plug-in state";

bool save(const QString& dir, const QString& name, const QByteArray& bytes) {
    QFile file(QDir(dir).filePath(name));
    // QFile buffers its writes, so the flush is what brings a full disk or similar error to light
    // while it can still be returned.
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

// Runs one writer call against a buffer in memory and returns the bytes. A failed call gives an
// empty array, which presets() takes as an error, so a partly written preset never reaches the
// disk.
template <typename Write> QByteArray written(const FxHeaderStruct& d, Write&& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PresetWriter writer(&buffer, d);
    if (!write(writer))
        return {};
    return buffer.data();
}

bool presets(const QString& dir) {
    const FxHeaderStruct d = description("Seed", "SeEd", 1000, 3, false, "");
    // Parameter values grow in steps of a quarter, which a float holds exactly: index 2 gives 0.5.
    const auto draw = [](int i) { return 0.25f * static_cast<float>(i); };
    const QByteArray program = written(d, [&](PresetWriter& w) { return w.writeProgram(0, draw); });
    const QByteArray bank = written(d, [&](PresetWriter& w) { return w.writeBank(2, draw); });
    const QByteArray programChunk =
        written(d, [](PresetWriter& w) { return w.writeProgramChunk(0, kChunkBytes, sizeof kChunkBytes); });
    const QByteArray bankChunk =
        written(d, [](PresetWriter& w) { return w.writeBankChunk(10, kChunkBytes, sizeof kChunkBytes); });
    // All four presets must exist before the first is saved; after that, the first failed save
    // stops the rest.
    return !program.isEmpty() && !bank.isEmpty() && !programChunk.isEmpty() && !bankChunk.isEmpty() &&
           save(dir, "program.fxp", program) && save(dir, "bank.fxb", bank) &&
           save(dir, "program-chunk.fxp", programChunk) && save(dir, "bank-chunk.fxb", bankChunk);
}

bool lists(const QString& dir) {
    // These are named variables because serialize() takes pointers to the entries.
    FxHeaderStruct pad = description("Warm Pad", "WmPd", 1200, 24, false, "");
    FxHeaderStruct drums = description("Drum Box", "DrBx", 3, 128, true, "/usr/lib/vst/drums.so");
    // Brings together what a text format has to escape or encode: markup characters, quotes, a
    // tab, a newline, a non-ASCII letter and negative numbers. The ID is four bytes in UTF-8 but
    // three characters.
    FxHeaderStruct odd = description("A & \"B\" <\xc3\xa9>\t\n", "N\xc3\xa9g", -7, -1, true, "");
    return save(dir, "empty.oxl", OxlListFile::serialize({})) &&
           save(dir, "two.oxl", OxlListFile::serialize({&pad, &drums})) &&
           save(dir, "escaped.oxl", OxlListFile::serialize({&odd}));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds PRESET_DIR LIST_DIR\n");
        return 2;
    }
    // The lists are not attempted when the presets failed. Either failure gives exit status 1,
    // while wrong usage gives 2.
    const bool ok = presets(QString::fromLocal8Bit(argv[1])) && lists(QString::fromLocal8Bit(argv[2]));
    if (!ok)
        std::fprintf(stderr, "fuzz_seeds: a seed could not be written\n");
    return ok ? 0 : 1;
}
