/*
 * Keeps the latest caught signal in one process-wide flag, which the handler sets and the run
 * polls.
 */
#include "batch/Interruption.h"

#include <csignal>

namespace {
constexpr int kSignalledStatusBase = 128;
// volatile sig_atomic_t is what a handler may write portably; a later signal replaces an earlier
// one.
volatile std::sig_atomic_t noted = 0;

extern "C" void noteSignal(int signal) {
    noted = signal;
}
} // namespace

void Interruption::watch() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Interruption::caught() {
    return noted;
}

int Interruption::exitStatus() {
    return kSignalledStatusBase + noted;
}

QString Interruption::signalName() {
    return noted == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}
