/*
 * Draws programs into scratch preset files, has a worker render them and builds the output from
 * those that pass. run() checks the bank's room, keptDraws() collects the passing values, and
 * write() turns them into the file. Drawing stays one program ahead of judging: each request goes
 * to the runner as its values go into a queue, and each verdict takes the front entry, so the two
 * must stay in the same order.
 */
#include "curate/CuratedBank.h"

#include "curate/Audition.h"
#include "curate/RunSummary.h"
#include "generate/ChunkReadBack.h"
#include "generate/WholeFile.h"
#include "host/VstPluginHost.h"
#include "preset/PresetFormat.h"
#include "recipe/ProgramWriter.h"
#include "worker/WorkerRunner.h"

#include <QBuffer>
#include <QFile>
#include <QQueue>
#include <QTemporaryDir>

#include <algorithm>

int CuratedBank::drawsAllowed() const {
    // A bank of 50 with attempts 0 gets 10 * 50 = 500 draws. A program file has bankPrograms 0,
    // which max() raises to 1, so it gets 10 rather than none.
    return attempts > 0 ? attempts : kDefaultAttemptsPerProgram * std::max(1, bankPrograms);
}

Status CuratedBank::run(VstPluginHost& host, const Draw& draw, const Notes& notes) const {
    const int wanted = std::max(1, bankPrograms);
    ProgramWriter writer(description, host);
    // Asked before anything is drawn, so that a bank too large for the plug-in costs no rendering.
    if (bankPrograms > 0 && description.isChunk && writer.bankCount(wanted) < wanted)
        return Status::failure(
            QStringLiteral("the plug-in's bank has room for %1 programs, not %2; nothing written")
                .arg(writer.bankCount(wanted))
                .arg(wanted));
    const Result<QVector<QVector<float>>> kept = keptDraws(writer, draw, notes);
    if (!kept)
        return kept.status();
    const int count = kept.value().size();
    // No programs at all is a failure even with allowShort: write() takes values.first() for a
    // program file.
    if (count == 0 || (count < wanted && !allowShort))
        return Status::failure(
            QStringLiteral("only %1 of %2 programs passed --keep %3 in %4 draws; nothing written")
                .arg(count)
                .arg(wanted)
                .arg(rules.toString())
                .arg(drawsAllowed()));
    const Status written = write(writer, kept.value());
    if (written && count < wanted)
        notes(
            QStringLiteral("short: the bank holds the %1 programs of %2 that passed").arg(count).arg(wanted));
    return written;
}

Result<QVector<QVector<float>>> CuratedBank::keptDraws(ProgramWriter& writer, const Draw& draw,
                                                       const Notes& notes) const {
    const int wanted = std::max(1, bankPrograms);
    const int draws = drawsAllowed();
    // Declared before the runner, so destroyed after it: the preset files outlast the runner that
    // was given their paths.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return Status::failure(QStringLiteral("no temporary directory for the programs to audition"));
    // The draw being judged and the next one, which waits in the worker meanwhile.
    const QString presetPaths[2] = {scratch.filePath(QStringLiteral("program-0.fxp")),
                                    scratch.filePath(QStringLiteral("program-1.fxp"))};
    WorkerRunner runner(worker, WorkerRunner::Options());
    RunSummary summary;
    Audition audition(runner, rules, summary, notes);
    QQueue<QVector<float>> submitted;
    const auto submit = [&](int d) {
        QVector<float> drawn;
        draw(&drawn);
        // Two paths are enough: draw 6 reuses the file of draw 4, and is submitted only once draw
        // 4 has been judged.
        const QString& path = presetPaths[d % 2];
        QFile file(path);
        // The flush puts buffered bytes into the file before the request names it, and shows a
        // write error that buffering held back.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            writer.writeProgram(&file, PresetFormat::kProgramFileNumber, drawn) !=
                ProgramWriter::Result::Written ||
            !file.flush())
            return Status::failure(QStringLiteral("%1: cannot be written").arg(path));
        WorkerRequest request;
        request.presetPath = path;
        runner.submit(d, request);
        submitted.enqueue(drawn);
        return Status::success();
    };
    QVector<QVector<float>> kept;
    FingerprintSet fingerprints;
    if (const Status first = submit(0); !first)
        return first;
    for (int d = 0; d < draws && kept.size() < wanted; ++d) {
        // With 3 draws allowed, this submits draws 1 and 2 and nothing in the last round.
        if (d + 1 < draws) {
            if (const Status next = submit(d + 1); !next)
                return next;
        }
        const QVector<float> drawn = submitted.dequeue();
        const Audition::Verdict verdict = audition.judge(d, QStringLiteral("draw %1").arg(d), fingerprints);
        if (verdict == Audition::Verdict::Stop) {
            notes(summary.line());
            return Status::failure(audition.error());
        }
        if (verdict == Audition::Verdict::Kept) {
            kept.append(drawn);
            fingerprints.append(audition.reply().fingerprint);
        }
    }
    // When the bank fills before the draws run out, one more draw has been submitted and is never
    // judged.
    runner.finish();
    notes(summary.line());
    return kept;
}

Status CuratedBank::write(ProgramWriter& writer, const QVector<QVector<float>>& values) const {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    ProgramWriter::Result result;
    const int count = values.size();
    // Starts at count so that a program file, for which nothing sets it, passes the check below.
    int held = count;
    if (bankPrograms > 0) {
        result = writer.writeBank(
            &bytes, count, [&values](int p, QVector<float>* out) { *out = values.at(p); }, {}, &held);
    } else {
        result = writer.writeProgram(&bytes, PresetFormat::kProgramFileNumber, values.first());
    }
    if (result != ProgramWriter::Result::Written)
        return Status::failure(QStringLiteral("%1: cannot be written").arg(output));
    if (held < count)
        return Status::failure(ChunkReadBack::refusal(held, count));
    QString error;
    if (!writeWholeFile(output, bytes.data(), &error))
        return Status::failure(error);
    return Status::success();
}
