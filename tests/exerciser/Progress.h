// The exerciser's checks that the game goes on: a watchdog over each frame, SIGTERM taken for a verdict, screens and cards that leave when their way out is used, and no question asked twice.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A thread beside the game's: a frame that has not ended within the bound is reported (what the
// caller prints: the seed, the frame, the last inputs) with the main thread's stack, and the
// process exits non-zero. SIGTERM is taken from SDL's handler: the run ends at the next frame's
// end with its verdict, or, when the frame does not end within the bound either, as a hang.
class Watchdog {
public:
    // report: prints the run's report with the verdict given (called on the watchdog's thread
    // while the main thread is held in its frame or parked).
    Watchdog(int boundMs, std::function<void(const std::string&)> report);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Takes SIGTERM (and SIGINT) from whoever had them: call after SDL is up.
    static void takeTermination();
    // SIGTERM or SIGINT came.
    static bool terminated();

    // On the main thread, around each frame.
    void frameBegins(uint64_t frame);
    void frameEnds();
    // On the main thread between frames: parks it for good when the watchdog has taken the run.
    void parkIfTaken();

private:
    void watch();
    // The main thread's stack, printed by the main thread itself on a signal.
    void printMainStack();

    const std::chrono::milliseconds bound_;
    std::function<void(const std::string&)> report_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool inFrame_ = false;
    bool stop_ = false;
    uint64_t frame_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> taken_{false};
    pthread_t main_;
    std::thread thread_;
};

// The way out of a screen or a card: each time the exerciser's input presses Escape at a screen or
// a card whose way out it is (nothing over the screen: no card, menu or panel), the press is
// counted for that thing; the same thing still there a person's pause after the last of a few
// presses in a row, with nothing else coming up over it in between, is a fault.
class WayOutCheck {
public:
    // Each frame before its input goes in: what is on top whose way out is Escape (null: nothing
    // to watch) and its name, and whether the frame's input presses Escape. The fault, else "".
    std::string look(const void* thing, const std::string& name, bool escape);
    static constexpr int kPresses = 5;
    static constexpr int kPauseFrames = 30;
    // Escapes seen taking their screen or card away, for the coverage.
    int waysOutSeen() const { return left_; }

private:
    const void* thing_ = nullptr;
    std::string name_;
    int presses_ = 0;
    int sinceLast_ = 0;
    int left_ = 0;
};

// Two cards one after the other in the dialog's queue with the same text, mode and owner: the
// fault as a text ("" when none).
std::string questionAskedTwice();
