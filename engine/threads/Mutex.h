// A recursive mutex and the scoped lock that holds it.
#pragma once
#include <mutex>

namespace Kestra {

// The owning thread may lock again, and must then unlock as often as it locked.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits without a time-out.
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
    // Takes the mutex only when that needs no waiting.
    bool tryLock() { return mutex.try_lock(); }

private:
    std::recursive_mutex mutex;
};

// Locks on construction, unlocks on destruction.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& m) : mutex(&m) { mutex->lock(); }
    explicit ScopedLock(Mutex* m) : mutex(m) { mutex->lock(); }
    ~ScopedLock() { mutex->unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* mutex;
};

}  // namespace Kestra
