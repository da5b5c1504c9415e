#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs a job over a program's frames on a thread of its own while the program is being rendered: the job
// is handed each span of complete frames once, in order, so that measuring, drawing and writing a program
// keep pace with the plug-in instead of waiting for its last frame. The thread lives as long as the
// follower and serves one program after another. Where the process may run on one processor only, the
// spans are handed to the job on the rendering thread instead, as they fill: threads that take turns on
// one core would only add their switches.
class FrameFollower {
public:
    // Called on the follower's thread with frames [from, to); the last call has to == the program's frames.
    using Job = std::function<void(int from, int to)>;

    FrameFollower();
    ~FrameFollower();
    FrameFollower(const FrameFollower&) = delete;
    FrameFollower& operator=(const FrameFollower&) = delete;

    // Rouses a sleeping follower so that it checks for the next program's spans in place: a thread woken
    // on an idle processor takes a while to run, which it spends while the program is being set.
    void wake();
    // Follows a program of `frames` frames with job; the last program must have been waited for.
    void start(int frames, Job job);
    // Frames [0, done) of the program are complete.
    void reach(int done);
    // Waits until the job has had every frame of the program; every frame must have been reached.
    void wait();

    // The least frames handed to the job at a time, short of the program's end.
    static constexpr int kSpanFrames = 4096;
    // Whether this process may run on more than one processor.
    static bool severalProcessors();

private:
    void run();
    // Waits for the next span; false when the follower is to end.
    bool awaitSpan(int* from, int* to);
    bool spanReady(int* from, int* to) const;

    std::mutex mutex;
    std::condition_variable changed;
    Job job;
    int total = 0;
    // Frames reached and frames the job has had; a program is followed while active.
    std::atomic<int> ready{0};
    std::atomic<int> seen{0};
    std::atomic<bool> active{false};
    std::atomic<bool> quit{false};
    // Which side sleeps on `changed`, so that the other wakes it only then.
    std::atomic<bool> followerAsleep{false};
    std::atomic<bool> callerAsleep{false};
    // wake() was called: the follower waits in place at length once more. How long it waits in place
    // before it sleeps.
    std::atomic<bool> roused{false};
    // The caller took the rest of the program's job from the sleeping follower.
    std::atomic<bool> claimed{false};
    std::chrono::microseconds spin;
    bool threaded = false;
    std::thread thread;
};
