#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/Console.h"
#include "batch/WorkerCommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// oxlumen-batch-worker: the worker command alone, as `oxlumen-batch worker` runs it, for the commands that
// start a worker per process. It takes the same command line, "worker" first or not.
int main(int argc, char* argv[]) {
    CommandReport::keepQtQuiet();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const QString command = WorkerCommand::spec().name;
    if (arguments.size() < 2 || arguments.at(1) != command)
        arguments.insert(1, command);
    CommandLine line(WorkerCommand::spec());
    QString error;
    if (!line.parse(arguments, &error)) {
        std::fprintf(stderr, "%s\n", Console::oneLine(error).toLocal8Bit().constData());
        return 1;
    }
    return WorkerCommand::run(line);
}
