#pragma once

#include "curate/KeepRules.h"
#include "preset/FxHeaderStruct.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QTextStream;
class VstPluginHost;

// generate --keep: draws programs one after another, renders each in a worker and keeps those that pass
// the keep rules, until the bank holds its programs or the draws run out; then writes the program or bank.
struct CuratedBank {
    // One program's values, one per parameter.
    using Draw = std::function<void(QVector<float>* values)>;

    FxHeaderStruct description;
    QString output;
    // 0 for a program file, else the programs of the bank.
    int bankPrograms = 0;
    // Draws in all; 0 takes 10 per program.
    int attempts = 0;
    bool allowShort = false;
    KeepRules rules;
    int timeoutMs = 0;
    QString workerProgram;
    QStringList workerArguments;

    static constexpr int kDefaultAttemptsPerProgram = 10;

    // 0 when the file was written; the losses, the summary and what was written go to report, a failure
    // as one line to error (and then the output is left as it was).
    int run(VstPluginHost& host, const Draw& draw, QTextStream& report, QString* error) const;
};
