#include "preset/PresetGenerator.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/PresetWriter.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

namespace {

// The name a generated program carries inside the plug-in.
QByteArray pluginProgramName(int number) {
    return (QString::fromLatin1(PresetFormat::kProgramNamePrefix) + QString::number(number)).toLocal8Bit();
}

} // namespace

PresetGenerator::PresetGenerator(const FxHeaderStruct& description, ParamManager& params, VstPluginHost& host)
    : description(description), params(params), host(host) {}

bool PresetGenerator::writeProgram(QIODevice* device, int number) {
    PresetWriter writer(device, description);
    return writer.writeProgram(number, [this](int i) { return params.drawValue(i); });
}

bool PresetGenerator::writeProgramChunk(QIODevice* device, int number) {
    fillCurrentProgram(number);
    void* chunk = nullptr;
    const qint64 size = host.getProgramChunk(&chunk);
    PresetWriter writer(device, description);
    return writer.writeProgramChunk(number, chunk, size);
}

bool PresetGenerator::writeBank(QIODevice* device, int count) {
    PresetWriter writer(device, description);
    return writer.writeBank(count, [this](int i) { return params.drawValue(i); });
}

PresetGenerator::Result PresetGenerator::writeBankChunk(QIODevice* device, int count,
                                                        const Progress& progress) {
    const int generated = bankChunkCount(count);
    if (generated <= 0)
        return Result::NoPrograms;
    const int maximum = generated + 1;
    for (int p = 0; p < generated; ++p) {
        host.setProgram(p);
        fillCurrentProgram(p);
        if (progress)
            progress(p, maximum);
    }
    void* chunk = nullptr;
    const qint64 size = host.getBankChunk(&chunk);
    PresetWriter writer(device, description);
    const bool written = writer.writeBankChunk(generated, chunk, size);
    if (progress)
        progress(maximum, maximum);
    return written ? Result::Written : Result::WriteFailed;
}

int PresetGenerator::bankChunkCount(int count) const {
    // A negative count stays negative here, and writeBankChunk turns it away together with zero.
    return std::min(count, host.numPrograms());
}

void PresetGenerator::fillCurrentProgram(int number) {
    // Never address a parameter the plug-in does not have, whatever a stored description claims.
    const int count = std::min(description.numParams, host.numParams());
    for (int i = 0; i < count; ++i)
        host.setParameter(i, params.drawValue(i));
    const QByteArray name = pluginProgramName(number);
    host.setProgramName(name.constData(), number);
}
