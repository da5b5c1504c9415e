#include "generate/PresetGenerator.h"

#include "generate/ChunkReadBack.h"
#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/ChunkProgram.h"
#include "preset/PresetWriter.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

namespace {

// A value bank goes to the device in writes of about this size: a thousand writes of one program each cost
// about twice one large write, and this keeps the memory held at a quarter of a megabyte.
constexpr qint64 kBankWriteBytes = 256 * 1024;

// The name a generated program carries inside the plug-in.
QByteArray pluginProgramName(int number) {
    return (QString::fromLatin1(PresetFormat::kProgramNamePrefix) + QString::number(number)).toLocal8Bit();
}

} // namespace

PresetGenerator::PresetGenerator(const FxHeaderStruct& description, ParamManager& params, VstPluginHost& host)
    : description(description), params(params), host(host) {}

bool PresetGenerator::writeProgram(QIODevice* device, int number) {
    PresetWriter writer(device, description);
    const std::vector<ParamManager::DrawRun> plan = params.drawPlan(description.numParams);
    return writer.writeProgramFilled(number, [this, &plan](char* field, int) { drawInto(field, plan); });
}

bool PresetGenerator::writeProgramChunk(QIODevice* device, int number) {
    fillProgram(number, pushPlan());
    void* chunk = nullptr;
    const qint64 size = host.getProgramChunk(&chunk);
    PresetWriter writer(device, description);
    return writer.writeProgramChunk(number, chunk, size);
}

bool PresetGenerator::writeBank(QIODevice* device, int count) {
    PresetWriter writer(device, description);
    writer.gatherWrites(kBankWriteBytes);
    const std::vector<ParamManager::DrawRun> plan = params.drawPlan(description.numParams);
    return writer.writeBankFilled(count, [this, &plan](char* field, int) { drawInto(field, plan); });
}

PresetGenerator::Result PresetGenerator::writeBankChunk(QIODevice* device, int count,
                                                        const Progress& progress, int* held) {
    const int generated = bankChunkCount(count);
    if (generated <= 0)
        return Result::NoPrograms;
    const int maximum = generated + 1;
    const std::vector<ParamManager::DrawRun> plan = pushPlan();
    QVector<QVector<float>> reported;
    for (int p = 0; p < generated; ++p) {
        fillProgram(p, plan);
        if (held != nullptr)
            reported.append(ChunkReadBack::currentValues(host, description.numParams));
        if (progress)
            progress(p, maximum);
    }
    void* chunk = nullptr;
    const qint64 size = host.getBankChunk(&chunk);
    // The plug-in's buffer may not outlive the next request; the read-back needs its own copy.
    const QByteArray written = held != nullptr ? ChunkReadBack::copy(chunk, size) : QByteArray();
    PresetWriter writer(device, description);
    const bool ok = writer.writeBankChunk(generated, chunk, size);
    if (held != nullptr)
        *held = written.isEmpty() ? 0 : ChunkReadBack::programsHeld(host, written, reported);
    if (progress)
        progress(maximum, maximum);
    return ok ? Result::Written : Result::WriteFailed;
}

int PresetGenerator::bankChunkCount(int count) const {
    return std::min(count, host.numPrograms());
}

void PresetGenerator::drawInto(char* field, const std::vector<ParamManager::DrawRun>& plan) {
    params.drawValues(plan, [field](int i, float value) {
        PresetFormat::writeFloatBE(field + i * PresetFormat::kValueSize, value);
    });
}

std::vector<ParamManager::DrawRun> PresetGenerator::pushPlan() const {
    // Never address a parameter the plug-in does not have, whatever a stored description claims.
    return params.drawPlan(std::min(description.numParams, host.numParams()));
}

void PresetGenerator::fillProgram(int number, const std::vector<ParamManager::DrawRun>& plan) {
    const int program = ChunkProgram::forNumber(number, host.numPrograms());
    host.setProgram(program);
    params.drawValues(plan, [this](int i, float value) { host.setParameter(i, value); });
    const QByteArray name = pluginProgramName(number);
    host.setProgramName(name.constData(), program);
}
