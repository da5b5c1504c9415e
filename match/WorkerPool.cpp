#include "match/WorkerPool.h"

#include "dataset/WorkerClient.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramWriter.h"

#include <QFile>

namespace {
// A program file always carries this program number, as in the window.
constexpr int kProgramNumber = 1;
} // namespace

WorkerPool::WorkerPool(const FxHeaderStruct& description, VstPluginHost& host, const QString& program,
                       const QStringList& arguments, int count, int timeoutMs)
    : description(description), host(host), timeoutMs(timeoutMs) {
    for (int i = 0; i < std::max(1, count); ++i)
        workers.push_back(std::make_unique<WorkerClient>(program, arguments));
    // All at once: started one after another on their first programs, P workers would spend P starts and
    // plug-in loads before the last of them renders.
    for (auto& worker : workers)
        worker->launch(timeoutMs);
}

WorkerPool::~WorkerPool() {
    for (auto& worker : workers)
        worker->leave();
    for (auto& worker : workers)
        worker->stop();
}

bool WorkerPool::render(const QVector<QVector<float>>& values, std::vector<Answer>* answers, QString* error,
                        const QString& wavPath) {
    if (!scratch.isValid()) {
        *error = QStringLiteral("no temporary directory for the programs to render");
        return false;
    }
    ProgramWriter writer(description, host);
    const int count = values.size();
    const int p = size();
    // Program i goes to worker i mod P; each worker answers its own in order, so answers come in order.
    for (int i = 0; i < count; ++i) {
        const QString path = scratch.filePath(QStringLiteral("program-%1.fxp").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            writer.writeProgram(&file, kProgramNumber, values.at(i)) != ProgramWriter::Result::Written ||
            !file.flush()) {
            *error = QStringLiteral("%1: cannot be written").arg(path);
            return false;
        }
        file.close();
        workers[size_t(i % p)]->send(path, i == 0 ? wavPath : QString());
    }
    answers->assign(size_t(count), Answer());
    for (int i = 0; i < count; ++i) {
        const WorkerClient::Outcome outcome = workers[size_t(i % p)]->receive(timeoutMs);
        Answer& a = (*answers)[size_t(i)];
        switch (outcome.kind) {
        case WorkerClient::Outcome::Kind::Rendered:
            a.rendered = true;
            a.reply = outcome.reply;
            break;
        case WorkerClient::Outcome::Kind::Crashed:
            a.problem = outcome.signal != 0
                            ? QStringLiteral("crashed (%1)").arg(WorkerClient::signalName(outcome.signal))
                            : QStringLiteral("crashed");
            break;
        case WorkerClient::Outcome::Kind::Timeout:
            a.problem = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
            break;
        case WorkerClient::Outcome::Kind::Failed:
            a.problem = outcome.error;
            break;
        }
    }
    return true;
}
