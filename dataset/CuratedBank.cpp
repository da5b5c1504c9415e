/*
 * Draws programs, auditions them in a worker and writes the kept ones as a program file or a bank.
 * run() holds two lists in step: the values drawn, which fill the file, and the values from the
 * worker's replies, which programsHeld() compares with what the plug-in gives back from the
 * finished bank chunk. The file is built in memory and reaches the output as the last step that
 * can fail, so an earlier failure leaves the output alone.
 */
#include "dataset/CuratedBank.h"

#include "dataset/Audition.h"
#include "dataset/RunSummary.h"
#include "dataset/WholeFile.h"
#include "dataset/WorkerClient.h"
#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "recipe/ProgramWriter.h"

#include <QBuffer>
#include <QFile>
#include <QQueue>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
// A program file carries this number, as in the window.
constexpr int kProgramNumber = 1;
// How far a value read back from the plug-in may lie from the value written and still be the same.
constexpr float kValueTolerance = 1e-3f;
} // namespace

// Loads bank into the plug-in and counts the kept programs whose parameters come back the same.
// This changes the host: it is left with this bank and with the last program compared selected.
int CuratedBank::programsHeld(VstPluginHost& host, const QByteArray& bank,
                              const QVector<QVector<float>>& kept) {
    PresetContents contents;
    // Bytes that do not parse, or hold no chunk, count as holding no program, so run() refuses
    // them.
    if (PresetContents::parse(bank, &contents) != PresetContents::Status::Ok || !contents.isChunk())
        return 0;
    host.setBankChunk(contents.chunk.constData(), contents.chunk.size());
    int held = 0;
    // Programs beyond the plug-in's own count cannot be held: 50 kept with room for 32 gives at
    // most 32.
    for (int p = 0; p < kept.size() && p < host.numPrograms(); ++p) {
        // getParameter() reads the current program, so the selection has to come first.
        host.setProgram(p);
        bool same = true;
        const int count = std::min(int(kept[p].size()), host.numParams());
        // With 0.5 kept, 0.5008 is the same and 0.502 is not; the first difference ends the
        // comparison.
        for (int i = 0; i < count && same; ++i)
            same = std::fabs(host.getParameter(i) - kept[p][i]) <= kValueTolerance;
        held += same ? 1 : 0;
    }
    return held;
}

int CuratedBank::run(VstPluginHost& host, const Draw& draw, QTextStream& report, QString* error) const {
    const int wanted = std::max(1, bankPrograms);
    // A bank of 128 with attempts 0 allows 1280 draws, a single program 10.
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
    // What the plug-in made of each kept program's values (it may snap them), to check the bank against.
    QVector<QVector<float>> heard;
    FingerprintSet fingerprints;
    QQueue<QVector<float>> submitted;
    const auto submit = [&](int d) {
        QVector<float> drawn;
        draw(&drawn);
        // Draw 3 overwrites the file of draw 1, which has been judged by the time draw 3 is
        // submitted.
        const QString& path = presetPaths[d % 2];
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            writer.writeProgram(&file, kProgramNumber, drawn) != ProgramWriter::Result::Written ||
            !file.flush()) {
            *error = QStringLiteral("%1: cannot be written").arg(path);
            return false;
        }
        audition.submit(d, path, QString());
        // The values wait here for their verdict, as the verdict itself does not carry them; the
        // order must match the submissions.
        submitted.enqueue(drawn);
        return true;
    };
    if (!submit(0))
        return kFailure;
    for (int d = 0; d < draws && values.size() < wanted; ++d) {
        // Submitted before the current draw is judged, so the worker has its next program at hand;
        // the bound keeps the total to draws.
        if (d + 1 < draws && !submit(d + 1))
            return kFailure;
        const QVector<float> drawn = submitted.dequeue();
        const Audition::Verdict verdict =
            audition.judge(d, QStringLiteral("draw %1").arg(d + 1), fingerprints);
        // The summary is still reported, so that a stopped run shows what it had done.
        if (verdict == Audition::Verdict::Stop) {
            report << summary.line() << '\n';
            report.flush();
            *error = audition.error();
            return kFailure;
        }
        if (verdict == Audition::Verdict::Kept) {
            // Appended together, so that one index means the same program in values and heard.
            values.append(drawn);
            heard.append(audition.reply().values);
            fingerprints.append(audition.reply().fingerprint);
        }
    }
    audition.finish();
    report << summary.line() << '\n';
    report.flush();

    const int kept = values.size();
    // allowShort lets a part-filled bank through but not an empty one, as values.first() below
    // needs a program.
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
    if (bankPrograms > 0) {
        result =
            writer.writeBank(&bytes, kept, [&values](int p, QVector<float>* out) { *out = values.at(p); });
    } else {
        result = writer.writeProgram(&bytes, kProgramNumber, values.first());
    }
    if (result != ProgramWriter::Result::Written) {
        *error = QStringLiteral("%1: cannot be written").arg(output);
        return kFailure;
    }
    // A chunk is the plug-in's own data, so only loading it back shows which programs it carries.
    if (bankPrograms > 0 && description.isChunk) {
        // Compared with heard, not values: a plug-in that snaps 0.30 to 0.25 is 0.05 off the drawn
        // value, far over the tolerance, and a good bank would be refused.
        const int held = programsHeld(host, bytes.data(), heard);
        if (held < kept) {
            *error =
                QStringLiteral("the plug-in's bank chunk gives back %1 of the %2 programs filled, so the "
                               "bank would not hold them; nothing written (write them as single programs "
                               "with dataset)")
                    .arg(held)
                    .arg(kept);
            return kFailure;
        }
    }
    if (!writeWholeFile(output, bytes.data(), error))
        return kFailure;
    // Told only after the write succeeded, so the line never speaks of a bank that was not
    // written.
    if (kept < wanted)
        report << QStringLiteral("short: the bank holds the %1 programs of %2 that passed\n")
                      .arg(kept)
                      .arg(wanted);
    report.flush();
    return kSuccess;
}
