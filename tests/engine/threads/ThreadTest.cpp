// Threads and the recursive mutex: start, restart, cooperative stop, bounded waits, destruction.
#include "engine/threads/Mutex.h"
#include "engine/threads/Thread.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// An upper limit for waits and not a delay: a passing test goes on as soon as its condition holds.
constexpr auto bound = 5s;

// A body that counts its runs, and returns when its gate opens or (if it listens) when asked to stop.
class Body : public Kestra::Thread {
public:
    // Without a gate the body returns straight away. With listens false it ignores stop requests
    // and only open() lets it return.
    explicit Body(bool listens = true, bool gated = true) : listens(listens), gateOpen(!gated) {}
    // The wait has to happen here and not in the base destructor: run() uses the members of this
    // class, which are already destroyed by the time the base destructor runs.
    ~Body() override { stopAndWait(); }

    void open() { gateOpen = true; }

    std::atomic<int> runs{0};
    std::atomic<bool> inside{false};
    // Points to a flag outside the object so that it can be read after the body is destroyed. Set
    // it before start(), since run() reads the pointer without any lock.
    std::atomic<bool>* returned = nullptr;

protected:
    void run() override
    {
        ++runs;
        inside = true;
        // Checks every millisecond, so a request or an opened gate is noticed quickly without a
        // busy loop.
        while (!gateOpen && !(listens && stopRequested()))
            std::this_thread::sleep_for(1ms);
        inside = false;
        if (returned)
            *returned = true;
    }

private:
    const bool listens;
    // Atomic because one thread opens the gate while another polls it. Nothing closes it again, so
    // a later run passes straight through.
    std::atomic<bool> gateOpen;
};

template <class Pred>
bool eventually(Pred pred)
{
    // Uses the steady clock, which changes to the system time don't affect. The condition is
    // tested before the first sleep, so one that already holds costs no wait.
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Thread, StartWhileRunningDoesNothing)
{
    Body body;
    body.start(2);
    body.start(2);
    // start() may return before the body has begun, so the test waits until it is inside before
    // looking at the flags.
    ASSERT_TRUE(eventually([&] { return body.inside.load(); }));
    EXPECT_TRUE(body.isRunning());
    body.open();
    ASSERT_TRUE(body.join(bound));
    EXPECT_EQ(body.runs, 1);
    EXPECT_TRUE(body.isFinished());
}

TEST(Thread, BodyThatReturnsFinishesAndCanBeStartedAgain)
{
    Body body(true, false);
    body.start(2);
    // The owner polls the flags while the body's closing step writes them.
    ASSERT_TRUE(eventually([&] { return !body.isRunning(); }));
    EXPECT_TRUE(body.isFinished());
    EXPECT_FALSE(body.isStopped());

    // A stop after the body has returned leaves the flags alone.
    EXPECT_TRUE(body.stop());
    EXPECT_TRUE(body.isFinished());
    EXPECT_FALSE(body.isStopped());

    // The gate is still open from the first run, so the second one also ends by itself and raises
    // the count to 2.
    body.start(2);
    ASSERT_TRUE(body.join(bound));
    EXPECT_EQ(body.runs, 2);
    EXPECT_TRUE(body.isFinished());
}

TEST(Thread, StopEndsALoopingBodyWithinTheBound)
{
    Body body;
    body.start(2);
    ASSERT_TRUE(eventually([&] { return body.inside.load(); }));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(body.stop(bound));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, bound);
    EXPECT_FALSE(body.isRunning());
    // Stopped and finished exclude each other here: a body that ends on request is stopped, one
    // that returns by itself is finished.
    EXPECT_TRUE(body.isStopped());
    EXPECT_FALSE(body.isFinished());

    // A stopped thread starts again, with the stop request cleared.
    body.start(2);
    // The first run set inside back to false as it ended, so seeing it true again proves that the
    // second run has begun.
    ASSERT_TRUE(eventually([&] { return body.inside.load(); }));
    EXPECT_FALSE(body.stopRequested());
    EXPECT_TRUE(body.stop(bound));
    EXPECT_EQ(body.runs, 2);
}

TEST(Thread, StopThatTimesOutReportsAndLeavesTheBodyRunning)
{
    Body body(false);
    body.start(2);
    ASSERT_TRUE(eventually([&] { return body.inside.load(); }));
    {
        TestSupport::LogCapture log;
        // The body doesn't listen, so the short wait runs out. stop() gives false and logs an
        // error, and the thread goes on.
        EXPECT_FALSE(body.stop(20ms));
        EXPECT_NE(log.error.find("did not return"), std::string::npos);
    }
    EXPECT_TRUE(body.isRunning());
    EXPECT_TRUE(body.inside);

    body.open();
    ASSERT_TRUE(body.join(bound));
    EXPECT_FALSE(body.isRunning());
    // The earlier request still counts: although the gate ended the body, the thread is reported
    // as stopped.
    EXPECT_TRUE(body.isStopped());
}

TEST(Thread, DestructionWaitsForABodyThatIgnoresTheRequest)
{
    std::atomic<bool> returned{false};
    auto* body = new Body(false);
    body->returned = &returned;
    body->start(2);
    ASSERT_TRUE(eventually([&] { return body->inside.load(); }));
    // Opens the gate while the main thread is blocked in delete. Touching the body then is allowed
    // because its destructor waits for run() before any member goes away.
    std::thread opener([body] {
        std::this_thread::sleep_for(50ms);
        body->open();
    });
    {
        TestSupport::LogCapture quiet;
        delete body;  // returns only once the body has returned
    }
    EXPECT_TRUE(returned);
    opener.join();
}

TEST(Thread, DestroyingALoopingOrAFinishedBodyEndsItsThread)
{
    // Declared outside the inner block so that it outlives the body whose destructor it reports
    // on.
    std::atomic<bool> returned{false};
    {
        Body body;
        body.returned = &returned;
        body.start(2);
        ASSERT_TRUE(eventually([&] { return body.inside.load(); }));
    }
    EXPECT_TRUE(returned);

    // Finished but never joined: the destructor still joins the thread.
    Body quick(true, false);
    quick.start(2);
    ASSERT_TRUE(eventually([&] { return quick.isFinished(); }));
}

TEST(Mutex, LocksTwiceOnOneThreadAndAnotherWaitsForBothUnlocks)
{
    Kestra::Mutex mutex;
    mutex.lock();
    mutex.lock();

    // Tries from a new thread, because the thread that holds a recursive mutex could simply lock
    // it again. A successful try is undone on that same thread.
    auto tryFromOtherThread = [&] {
        bool got = false;
        std::thread([&] {
            got = mutex.tryLock();
            if (got)
                mutex.unlock();
        }).join();
        return got;
    };
    EXPECT_FALSE(tryFromOtherThread());

    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        Kestra::ScopedLock guard(mutex);
        acquired = true;
    });
    // Gives the waiter time to reach the lock. If it is slower than that the check still passes,
    // so a busy machine can't cause a false failure.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(acquired);
    mutex.unlock();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(acquired);
    mutex.unlock();
    EXPECT_TRUE(eventually([&] { return acquired.load(); }));
    // The guard is released when the waiter's function ends, so joining first ensures that the
    // mutex is free for the last try.
    waiter.join();
    EXPECT_TRUE(tryFromOtherThread());
}

}  // namespace
