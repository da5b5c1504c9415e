/*
 * Runs the tool as a child process and collects its exit code and output. run() gets the child's
 * environment from environment(), which copies this process's own and adds sanitizer flags chosen
 * by the options and arguments. Nothing is kept between runs.
 */
#include "BatchProcess.h"

#include "TestPaths.h"

#include <QProcess>

namespace {
const QString kAsanOptions = QStringLiteral("ASAN_OPTIONS");

bool namesDebianPlugin(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // The slash keeps a sibling folder with the same prefix from matching.
        if (argument.startsWith(realPluginDir() + QLatin1Char('/')))
            return true;
    }
    return false;
}
} // namespace

QString BatchProcess::program() {
    return buildPath(QStringLiteral("batch/oxlumen-batch"));
}

QProcessEnvironment BatchProcess::environment(const QStringList& arguments) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList added;
    if (options.crashingPlugin)
        added << QStringLiteral("handle_segv=0");
    if (options.leakCheck == LeakCheck::Off ||
        (options.leakCheck == LeakCheck::OffForDebianPlugins && namesDebianPlugin(arguments)))
        added << QStringLiteral("detect_leaks=0");
    if (added.isEmpty())
        return environment;
    const QString asan = environment.value(kAsanOptions);
    // Inherited flags go first because the sanitizer lets a later one win: detect_leaks=1 becomes
    // detect_leaks=1:detect_leaks=0.
    if (!asan.isEmpty())
        added.prepend(asan);
    environment.insert(kAsanOptions, added.join(QLatin1Char(':')));
    return environment;
}

BatchRun BatchProcess::run(const QStringList& arguments, const QString& workingDirectory) const {
    QProcess process;
    process.setProcessEnvironment(environment(arguments));
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(otherProgram.isEmpty() ? program() : otherProgram, arguments);
    BatchRun result;
    // A failed start, a timeout or a crash drops any output too; a child still running is killed
    // when process is destroyed.
    if (!process.waitForFinished(options.timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
