/*
 * Creates the kind of Qt application the command line calls for, then hands BatchTool the
 * arguments and both output streams and exits with its result.
 */
#include "batch/BatchTool.h"
#include "batch/CommandReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char* argv[]) {
    CommandReport::keepQtQuiet();
    // Decoded by hand, since QCoreApplication::arguments() needs an application object and these
    // decide which kind to create.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Contact sheets draw text, which needs a GUI application; the offscreen platform needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (BatchTool::needsDisplay(arguments)) {
        // Must precede the constructor, which reads it; any platform the caller set is overridden.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("oxlumen-batch"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    BatchTool tool(out, err, isatty(STDERR_FILENO) == 1);
    return tool.run(QCoreApplication::arguments());
}
