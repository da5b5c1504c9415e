/*
 * Runs the command-line tool as a child process, reads and writes whole files, and turns presets
 * into plain parameter values. presetPrograms has two paths: stored values are copied straight
 * from the parsed preset, while a chunk is handed to the plug-in itself, whose parameters are then
 * read back. Either way the caller gets one vector of values per program.
 */
#include "BatchRun.h"

#include "TestPaths.h"

#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"

#include <QFile>
#include <QProcess>

namespace {
constexpr int kRunTimeoutMs = 60000;
const QString kThirdPartyDir = QStringLiteral("/usr/lib/vst/");
} // namespace

QString batchTool() {
    return buildPath(QStringLiteral("batch/oxlumen-batch"));
}

BatchRun runBatch(const QStringList& arguments) {
    QProcess process;
    // The leaks of Debian's plug-ins are not ours, and the tool unloads them before the leak check could
    // name them; our own code paths are leak-checked with the fixtures.
    for (const QString& argument : arguments) {
        if (argument.startsWith(kThirdPartyDir)) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
            // Appended last, because the sanitizer lets a later setting of an option win:
            // "halt_on_error=0" becomes "halt_on_error=0:detect_leaks=0". Only the child's
            // environment changes.
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
            process.setProcessEnvironment(environment);
            break;
        }
    }
    process.start(batchTool(), arguments);
    BatchRun result;
    // Also taken when the tool does not start. After a timeout, QProcess's destructor kills the
    // child as this function returns, and out and err stay empty.
    if (!process.waitForFinished(kRunTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// On failure error names the file at fault. programs keeps its old contents if the preset does not
// parse, but is already cleared if the library does not load.
bool presetPrograms(const QString& presetPath, const QString& library, QVector<QVector<float>>* programs,
                    QString* error) {
    PresetContents preset;
    if (PresetContents::parse(fileBytes(presetPath), &preset) != PresetContents::Status::Ok) {
        *error = presetPath + QStringLiteral(": not a whole preset");
        return false;
    }
    programs->clear();
    if (!preset.isChunk()) {
        for (const PresetContents::Program& program : preset.programs)
            programs->append(program.values);
        return true;
    }
    VstPluginHost host;
    if (host.load(library) != 0) {
        *error = library + QStringLiteral(": does not load");
        return false;
    }
    // A bank chunk covers numPrograms programs, a program chunk just one. The setter must match
    // the kind, and the chunk must be set before any parameter is read.
    const bool bank = preset.kind == PresetContents::Kind::BankChunk;
    if (bank)
        host.setBankChunk(preset.chunk.constData(), preset.chunk.size());
    else
        host.setProgramChunk(preset.chunk.constData(), preset.chunk.size());
    const int count = bank ? preset.numPrograms : 1;
    for (int p = 0; p < count; ++p) {
        // Parameters are read from the selected program, so each one is selected before its values
        // are collected.
        if (bank)
            host.setProgram(p);
        QVector<float> values(host.numParams());
        for (int i = 0; i < values.size(); ++i)
            values[i] = host.getParameter(i);
        programs->append(values);
    }
    return true;
}
