#include "render/FrameFollower.h"

#include "core/ProcessorCount.h"

#include <chrono>

namespace {
// How long either side checks for the other before it sleeps. Spans come every few tens of microseconds
// from a light plug-in, a program follows the last one after about a hundred, and a thread woken on a
// processor that went idle may take as long again to run (longer in a virtual machine): a short wait in
// place keeps the follower at the plug-in's pace.
constexpr std::chrono::microseconds kSpin(250);
// The caller waits in place longer for a follower still at work on the program's last frames: the
// loudness of a light synth's tail can take it a few hundred microseconds, and the next program begins
// only once the caller is back.
constexpr std::chrono::microseconds kCallerSpin(1000);
constexpr int kChecksPerClockRead = 64;

// After a wait in place that ended in sleep, the next ones only glance, until spans come quickly again:
// spans that come slowly (from a heavy plug-in) are waited for asleep, so that the follower does not burn
// a processor between them.
constexpr std::chrono::microseconds kGlance(0);
// A sleeping follower is ahead of the plug-in: it is woken for this many frames at least, which it then
// takes in one go, so that a heavy plug-in's program costs few wake-ups.
constexpr int kSleeperSpanFrames = 4 * FrameFollower::kSpanFrames;

template <typename Done> bool spinUntil(Done done, std::chrono::microseconds spin) {
    const auto until = std::chrono::steady_clock::now() + spin;
    while (true) {
        for (int i = 0; i < kChecksPerClockRead; ++i) {
            if (done())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return done();
    }
}
} // namespace

bool FrameFollower::severalProcessors() {
    return ProcessorCount::usable() > 1;
}

FrameFollower::FrameFollower() : spin(kSpin), threaded(severalProcessors()) {
    if (threaded)
        thread = std::thread([this] { run(); });
}

FrameFollower::~FrameFollower() {
    if (!threaded)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

void FrameFollower::start(int frames, Job next) {
    job = std::move(next);
    total = frames;
    ready.store(0);
    seen.store(0);
    // A program of no frames has nothing to follow. The follower reads the job and the total only once it
    // sees the program active.
    active.store(frames > 0);
}

void FrameFollower::reach(int done) {
    if (!threaded) {
        const int from = seen.load();
        if (active.load() && (done == total || done - from >= kSpanFrames)) {
            job(from, done);
            seen.store(done);
            active.store(done < total);
        }
        return;
    }
    ready.store(done);
    // The last frames of a sleeping follower are wait()'s to take.
    if (followerAsleep.load() && done < total && done - seen.load() >= kSleeperSpanFrames) {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
}

void FrameFollower::wake() {
    if (!threaded)
        return;
    // A follower that slept between the spans of the last program waits for them asleep from the start.
    if (!keepsPace.load())
        return;
    roused.store(true);
    if (followerAsleep.load()) {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
}

void FrameFollower::wait() {
    if (!threaded)
        return;
    // A follower asleep at the end is ahead of the plug-in: the caller takes the rest of the job itself,
    // sooner than the follower would wake for it.
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (followerAsleep.load() && active.load())
            claimed.store(true);
    }
    if (claimed.load()) {
        // Asleep at the end, the follower was waiting for the plug-in.
        keepsPace.store(false);
        const int from = seen.load();
        if (from < total)
            job(from, total);
        seen.store(total);
        active.store(false);
        claimed.store(false);
        return;
    }
    if (spinUntil([this] { return !active.load(); }, kCallerSpin))
        return;
    std::unique_lock<std::mutex> lock(mutex);
    callerAsleep.store(true);
    changed.wait(lock, [this] { return !active.load(); });
    callerAsleep.store(false);
}

bool FrameFollower::spanReady(int* from, int* to) const {
    if (!active.load())
        return false;
    *from = seen.load();
    *to = ready.load();
    return *to == total ? *to > *from : *to - *from >= kSpanFrames;
}

bool FrameFollower::awaitSpan(int* from, int* to) {
    const auto due = [&] { return quit.load() || (!claimed.load() && spanReady(from, to)); };
    bool slept = false;
    // Woken (by a span, by wake() or for no reason), the follower checks in place again before it sleeps.
    while (!spinUntil(due, roused.exchange(false) ? kSpin : spin)) {
        slept = true;
        spin = kGlance;
        std::unique_lock<std::mutex> lock(mutex);
        followerAsleep.store(true);
        if (!due() && !roused.load())
            changed.wait(lock);
        followerAsleep.store(false);
    }
    // Spans that came while it waited in place will come as quickly again.
    if (!slept)
        spin = kSpin;
    else if (seen.load() > 0)
        sleptInProgram = true;
    return !quit.load();
}

void FrameFollower::run() {
    int from = 0;
    int to = 0;
    while (awaitSpan(&from, &to)) {
        if (from == 0)
            sleptInProgram = false;
        job(from, to);
        seen.store(to);
        if (to < total)
            continue;
        keepsPace.store(!sleptInProgram);
        active.store(false);
        if (callerAsleep.load()) {
            std::lock_guard<std::mutex> lock(mutex);
            changed.notify_all();
        }
    }
}
