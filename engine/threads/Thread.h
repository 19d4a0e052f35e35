// An abstract thread: the subclass supplies the body, which ends when asked to stop.
#pragma once
#include "engine/threads/Mutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Kestra {

// Not started -> running (start) -> finished (the body returned by itself) or stopped (the body
// returned after stop asked it to). A finished or stopped thread may be started again.
//
// There is no forced termination: run() must poll stopRequested() and return soon after it turns
// true. A subclass stops its body in its own destructor (stopAndWait), because by the time this
// base destructor runs the subclass's part, which run() uses, is already gone.
class Thread {
public:
    static constexpr std::chrono::milliseconds defaultStopTimeout{2000};

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Waits for a body still running (reporting it on stderr): the memory is never freed under it.
    virtual ~Thread();

    // Starts run() on a new thread. Does nothing while the body runs; a previous, ended thread is
    // joined first. The level goes to setPriority before the thread counts as running.
    void start(int level);

    // Asks a running body to return and waits up to timeout for it. Does nothing when the body is
    // not running. Returns true when no body runs any more; on time-out it reports on stderr and
    // leaves the thread to end by itself (a later stop, join or the destructor waits again).
    bool stop(std::chrono::milliseconds timeout = defaultStopTimeout);

    // Asks the body to return, then waits for it without a bound (reporting once on stderr when
    // it takes longer than the default time-out). For subclasses' destructors.
    void stopAndWait();

    // Waits up to timeout for the body to return; true when no body runs any more.
    bool join(std::chrono::milliseconds timeout);

    // Priorities are left alone on Linux: a thread keeps its creator's scheduling, and raising it
    // needs privileges. Nothing relies on a particular priority.
    void setPriority(int level);

    bool isRunning() const;
    bool isFinished() const;
    bool isStopped() const;

    // True once stop has asked the current body to return; the body polls it.
    bool stopRequested() const { return stopFlag.load(std::memory_order_acquire); }

protected:
    // The thread body.
    virtual void run() = 0;

    // Guards the flags below and the worker; recursive, so a subclass may hold it around calls.
    mutable Mutex lock;
    // Started, and has not returned yet.
    bool running = false;
    // The body returned by itself.
    bool finished = false;
    // The body returned after stop asked it to.
    bool stopped = false;

private:
    void entry();
    // Waits for the body's closing step, then joins; true when it ended within timeout.
    bool waitForBody(std::chrono::milliseconds timeout);
    void joinWorker();
    bool onWorkerThread() const;

    std::thread worker;
    std::atomic<bool> stopFlag{false};

    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool bodyDone = true;
};

}  // namespace Kestra
