// The abstract thread: start, cooperative stop and bounded joins.
#include "engine/threads/Thread.h"

#include "engine/platform/LogSink.h"

#include <system_error>

namespace Kestra {

namespace {
void report(const char* what)
{
    Platform::logf(Platform::LogStream::Error, "Thread: %s\n", what);
}
}  // namespace

Thread::~Thread()
{
    bool wasRunning;
    {
        ScopedLock guard(lock);
        wasRunning = running;
    }
    if (wasRunning)
        report("destroyed while its body runs; the subclass must stop it in its own destructor");
    stopAndWait();
}

void Thread::start(int level)
{
    ScopedLock guard(lock);
    if (running)
        return;
    // The previous body has passed its closing step (running is false), so this returns at once.
    joinWorker();
    {
        std::lock_guard done(doneMutex);
        bodyDone = false;
    }
    stopFlag.store(false, std::memory_order_release);
    setPriority(level);
    running = true;
    finished = false;
    stopped = false;
    try {
        // The body's closing step needs the lock held here, so it cannot overtake this start.
        worker = std::thread(&Thread::entry, this);
    } catch (const std::system_error&) {
        report("could not start a thread");
        running = false;
        std::lock_guard done(doneMutex);
        bodyDone = true;
    }
}

void Thread::entry()
{
    run();
    {
        ScopedLock guard(lock);
        running = false;
        if (stopRequested())
            stopped = true;
        else
            finished = true;
    }
    {
        std::lock_guard done(doneMutex);
        bodyDone = true;
    }
    doneSignal.notify_all();
}

bool Thread::stop(std::chrono::milliseconds timeout)
{
    {
        ScopedLock guard(lock);
        if (!running) {
            // A body that has returned is past its closing step: its thread ends at once.
            joinWorker();
            return true;
        }
        stopFlag.store(true, std::memory_order_release);
        // A body stopping itself cannot wait for its own end.
        if (onWorkerThread())
            return false;
    }
    if (waitForBody(timeout))
        return true;
    report("the body did not return within the time-out after a stop; it is left to end by itself");
    return false;
}

void Thread::stopAndWait()
{
    if (stop(defaultStopTimeout))
        return;
    if (onWorkerThread())
        return;
    report("still waiting for the body to return");
    while (!waitForBody(defaultStopTimeout)) {
    }
}

bool Thread::join(std::chrono::milliseconds timeout)
{
    if (onWorkerThread())
        return false;
    return waitForBody(timeout);
}

bool Thread::waitForBody(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock done(doneMutex);
        if (!doneSignal.wait_for(done, timeout, [this] { return bodyDone; }))
            return false;
    }
    ScopedLock guard(lock);
    joinWorker();
    return true;
}

void Thread::joinWorker()
{
    if (worker.joinable() && !onWorkerThread())
        worker.join();
}

bool Thread::onWorkerThread() const
{
    ScopedLock guard(lock);
    return worker.get_id() == std::this_thread::get_id();
}

void Thread::setPriority(int level)
{
    (void)level;
}

bool Thread::isRunning() const
{
    ScopedLock guard(lock);
    return running;
}

bool Thread::isFinished() const
{
    ScopedLock guard(lock);
    return finished;
}

bool Thread::isStopped() const
{
    ScopedLock guard(lock);
    return stopped;
}

}  // namespace Kestra
