#include "batch/BatchTool.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oxlumen-batch"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    BatchTool tool(out, err, isatty(STDERR_FILENO) == 1);
    return tool.run(QCoreApplication::arguments());
}
