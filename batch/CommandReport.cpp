/*
 * Turns the outcome of a preset write into console lines and an exit status, and filters Qt's own
 * messages for the whole process.
 */
#include "batch/CommandReport.h"

#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "generate/PresetOutput.h"
#include "texts/WindowTexts.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>

int CommandReport::presetsWritten(Console& console, const Result<QStringList>& written, const QString& output,
                                  std::optional<int> seed) {
    if (!written)
        return console.fail(written.message());
    // Goes to standard error, so standard output carries just the result line.
    if (seed)
        console.note(QStringLiteral("seed: %1").arg(*seed));
    const QStringList& files = written.value();
    // The folder line names the first and last file, so a successful write has to return at least
    // one name.
    if (PresetOutput::isFolder(output))
        console.say(
            QStringLiteral("wrote %1 programs to %2 (%3 to %4)")
                .arg(files.size())
                .arg(output, QFileInfo(files.first()).fileName(), QFileInfo(files.last()).fileName()));
    else
        console.say(WindowTexts::presetCreatedText(files.first()));
    return ExitStatus::kSuccess;
}

void CommandReport::keepQtQuiet() {
    // Replaces Qt's handler for the process: debug, info and warning messages are dropped.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
}
