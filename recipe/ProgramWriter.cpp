#include "recipe/ProgramWriter.h"

#include "generate/ChunkReadBack.h"
#include "host/VstPluginHost.h"
#include "preset/ChunkProgram.h"
#include "preset/PresetFormat.h"
#include "preset/PresetWriter.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

ProgramWriter::ProgramWriter(const FxHeaderStruct& description, VstPluginHost& host)
    : description(description), host(host) {}

int ProgramWriter::bankCount(int count) const {
    // Only a chunk bank depends on the plug-in's size; a value bank keeps the count asked for.
    return description.isChunk ? std::min(count, host.numPrograms()) : count;
}

ProgramWriter::Result ProgramWriter::writeProgram(QIODevice* device, int number,
                                                  const QVector<float>& values) {
    PresetWriter writer(device, description);
    bool written = false;
    if (description.isChunk) {
        pushProgram(number, values);
        void* chunk = nullptr;
        const qint64 size = host.getProgramChunk(&chunk);
        written = writer.writeProgramChunk(number, chunk, size);
    } else {
        // value(i) gives 0 for an index past the end, so a short vector still fills the record.
        written = writer.writeProgram(number, [&values](int i) { return values.value(i); });
    }
    return written ? Result::Written : Result::WriteFailed;
}

ProgramWriter::Result ProgramWriter::writeBank(QIODevice* device, int count, const Values& values,
                                               const Progress& progress, int* held) {
    const int generated = bankCount(count);
    PresetWriter writer(device, description);
    QVector<float> program;
    bool written = false;
    if (description.isChunk) {
        if (generated <= 0)
            return Result::NoPrograms;
        QVector<QVector<float>> reported;
        for (int p = 0; p < generated; ++p) {
            values(p, &program);
            pushProgram(p, program);
            if (held != nullptr)
                reported.append(ChunkReadBack::currentValues(host, description.numParams));
            if (progress)
                progress(p + 1, generated);
        }
        void* chunk = nullptr;
        const qint64 size = host.getBankChunk(&chunk);
        // The plug-in's buffer may not outlive the next request; the read-back needs its own copy.
        const QByteArray bank = held != nullptr ? ChunkReadBack::copy(chunk, size) : QByteArray();
        written = writer.writeBankChunk(generated, chunk, size);
        if (held != nullptr)
            *held = bank.isEmpty() ? 0 : ChunkReadBack::programsHeld(host, bank, reported);
    } else {
        // The writer asks for parameter 0 first in every program: that is when the next program's values
        // come.
        int next = 0;
        if (held != nullptr)
            *held = generated;
        written = writer.writeBank(generated, [&](int i) {
            if (i == 0) {
                values(next, &program);
                ++next;
                if (progress)
                    progress(next, generated);
            }
            return program.value(i);
        });
    }
    return written ? Result::Written : Result::WriteFailed;
}

void ProgramWriter::pushProgram(int number, const QVector<float>& values) {
    const int program = ChunkProgram::forNumber(number, host.numPrograms());
    host.setProgram(program);
    // Never address a parameter the plug-in does not have, whatever a stored description claims.
    const int count = std::min({description.numParams, host.numParams(), int(values.size())});
    for (int i = 0; i < count; ++i)
        host.setParameter(i, values.at(i));
    const QByteArray name =
        (QString::fromLatin1(PresetFormat::kProgramNamePrefix) + QString::number(number)).toLocal8Bit();
    host.setProgramName(name.constData(), program);
}
