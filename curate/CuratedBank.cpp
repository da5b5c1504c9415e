#include "curate/CuratedBank.h"

#include "curate/Audition.h"
#include "curate/RunSummary.h"
#include "generate/WholeFile.h"
#include "worker/WorkerClient.h"
#include "host/VstPluginHost.h"
#include "generate/ChunkReadBack.h"
#include "recipe/ProgramWriter.h"

#include <QBuffer>
#include <QFile>
#include <QQueue>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
// A program file carries this number, as in the window.
constexpr int kProgramNumber = 1;
} // namespace

int CuratedBank::run(VstPluginHost& host, const Draw& draw, QTextStream& report, QString* error) const {
    const int wanted = std::max(1, bankPrograms);
    const int draws = attempts > 0 ? attempts : kDefaultAttemptsPerProgram * wanted;
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = QStringLiteral("no temporary directory for the programs to audition");
        return kFailure;
    }
    // The draw being judged and the next one, which waits in the worker meanwhile.
    const QString presetPaths[2] = {scratch.filePath(QStringLiteral("program-0.fxp")),
                                    scratch.filePath(QStringLiteral("program-1.fxp"))};
    ProgramWriter writer(description, host);
    if (bankPrograms > 0 && description.isChunk && writer.bankCount(wanted) < wanted) {
        *error = QStringLiteral("the plug-in's bank has room for %1 programs, not %2; nothing written")
                     .arg(writer.bankCount(wanted))
                     .arg(wanted);
        return kFailure;
    }
    WorkerClient worker(workerProgram, workerArguments);
    RunSummary summary;
    Audition audition(worker, rules, timeoutMs, summary, report);

    QVector<QVector<float>> values;
    FingerprintSet fingerprints;
    QQueue<QVector<float>> submitted;
    const auto submit = [&](int d) {
        QVector<float> drawn;
        draw(&drawn);
        const QString& path = presetPaths[d % 2];
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            writer.writeProgram(&file, kProgramNumber, drawn) != ProgramWriter::Result::Written ||
            !file.flush()) {
            *error = QStringLiteral("%1: cannot be written").arg(path);
            return false;
        }
        audition.submit(d, path, QString());
        submitted.enqueue(drawn);
        return true;
    };
    if (!submit(0))
        return kFailure;
    for (int d = 0; d < draws && values.size() < wanted; ++d) {
        if (d + 1 < draws && !submit(d + 1))
            return kFailure;
        const QVector<float> drawn = submitted.dequeue();
        const Audition::Verdict verdict = audition.judge(d, QStringLiteral("draw %1").arg(d), fingerprints);
        if (verdict == Audition::Verdict::Stop) {
            report << summary.line() << '\n';
            report.flush();
            *error = audition.error();
            return kFailure;
        }
        if (verdict == Audition::Verdict::Kept) {
            values.append(drawn);
            fingerprints.append(audition.reply().fingerprint);
        }
    }
    audition.finish();
    report << summary.line() << '\n';
    report.flush();

    const int kept = values.size();
    if (kept == 0 || (kept < wanted && !allowShort)) {
        *error = QStringLiteral("only %1 of %2 programs passed --keep %3 in %4 draws; nothing written")
                     .arg(kept)
                     .arg(wanted)
                     .arg(rules.toString())
                     .arg(draws);
        return kFailure;
    }

    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    ProgramWriter::Result result;
    int held = kept;
    if (bankPrograms > 0) {
        result = writer.writeBank(
            &bytes, kept, [&values](int p, QVector<float>* out) { *out = values.at(p); }, {}, &held);
    } else {
        result = writer.writeProgram(&bytes, kProgramNumber, values.first());
    }
    if (result != ProgramWriter::Result::Written) {
        *error = QStringLiteral("%1: cannot be written").arg(output);
        return kFailure;
    }
    if (held < kept) {
        *error = ChunkReadBack::refusal(held, kept);
        return kFailure;
    }
    if (!writeWholeFile(output, bytes.data(), error))
        return kFailure;
    if (kept < wanted)
        report << QStringLiteral("short: the bank holds the %1 programs of %2 that passed\n")
                      .arg(kept)
                      .arg(wanted);
    report.flush();
    return kSuccess;
}
