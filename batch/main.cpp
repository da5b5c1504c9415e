#include "batch/BatchTool.h"
#include "batch/RenderOptions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// The tool reports through its own streams; Qt's notes (a missing runtime folder and the like) would break
// its one-line errors. Only Qt's critical and fatal messages still reach standard error.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(quietMessages);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Contact sheets draw text, which needs a GUI application; the offscreen platform needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (rendersPictures(arguments)) {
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
