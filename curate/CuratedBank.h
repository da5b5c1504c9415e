#pragma once

#include "core/Result.h"
#include "curate/KeepRules.h"
#include "preset/FxHeaderStruct.h"
#include "worker/WorkerLaunch.h"

#include <QString>
#include <QVector>

#include <functional>

class ProgramWriter;
class VstPluginHost;

// generate --keep: draws programs one after another, renders each in a worker and keeps those that pass
// the keep rules, until the bank holds its programs or the draws run out; then writes the program or bank.
struct CuratedBank {
    // One program's values, one per parameter.
    using Draw = std::function<void(QVector<float>* values)>;
    // The lines the run tells as it goes: the losses, the summary and a short bank.
    using Notes = std::function<void(const QString& line)>;

    FxHeaderStruct description;
    QString output;
    // 0 for a program file, else the programs of the bank.
    int bankPrograms = 0;
    // Draws in all; 0 takes 10 per program.
    int attempts = 0;
    bool allowShort = false;
    KeepRules rules;
    WorkerLaunch worker;

    static constexpr int kDefaultAttemptsPerProgram = 10;

    // Whether the file was written; after a failure the output is left as it was.
    Status run(VstPluginHost& host, const Draw& draw, const Notes& notes) const;

private:
    int drawsAllowed() const;
    // The draws that passed, in the order drawn, until the bank is full or the draws run out.
    Result<QVector<QVector<float>>> keptDraws(ProgramWriter& writer, const Draw& draw,
                                              const Notes& notes) const;
    // The program or bank of values, replacing the output only when whole.
    Status write(ProgramWriter& writer, const QVector<QVector<float>>& values) const;
};
