// The exerciser's checks that the game goes on.
#include "tests/exerciser/Progress.h"

#include "game/ui/BasicTextCard.h"
#include "game/ui/RUSureDialog.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Checks that a run keeps moving. The main thread brackets each frame with its begin and end
// calls, and a second thread compares the frame's age with the bound, prints the main thread's
// stack through SIGUSR1, reports and exits with code 4. Signal handlers reach the rest only
// through these two atomics. The other checks hand back a fault as text, empty when there is none.
std::atomic<bool> termination{false};
std::atomic<bool> stackPrinted{false};

void onTermination(int) { termination = true; }

void onStackWanted(int)
{
    void* frames[64];
    const int n = backtrace(frames, 64);
    const char title[] = "exerciser: the main thread's stack:\n";
    (void)!write(STDOUT_FILENO, title, sizeof title - 1);
    backtrace_symbols_fd(frames, n, STDOUT_FILENO);
    // Set last, since the waiting thread goes on to report and exit once it sees this.
    stackPrinted = true;
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

}  // namespace

// Must be built on the main thread, whose id is kept for the signal; the thread starts in the
// body, once every member is initialised.
Watchdog::Watchdog(int boundMs, std::function<void(const std::string&)> report)
    : bound_(boundMs), report_(std::move(report)), main_(pthread_self())
{
    std::signal(SIGUSR1, onStackWanted);
    thread_ = std::thread([this] { watch(); });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watchdog::takeTermination()
{
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool Watchdog::terminated() { return termination; }

void Watchdog::frameBegins(uint64_t frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    inFrame_ = true;
    frame_ = frame;
    started_ = std::chrono::steady_clock::now();
}

void Watchdog::frameEnds()
{
    std::lock_guard<std::mutex> lock(mutex_);
    inFrame_ = false;
}

void Watchdog::parkIfTaken()
{
    // pause() returns after each handled signal, so the loop parks again and SIGUSR1 can still
    // print the stack here.
    while (taken_)
        pause();
}

void Watchdog::printMainStack()
{
    stackPrinted = false;
    pthread_kill(main_, SIGUSR1);
    // The handler runs as soon as the main thread is scheduled; a thread that never runs again
    // leaves its stack unprinted.
    for (int i = 0; i < 200 && !stackPrinted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fflush(stdout);
}

void Watchdog::watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, std::chrono::milliseconds(50));
        if (stop_ || !inFrame_)
            continue;
        const auto took = std::chrono::steady_clock::now() - started_;
        if (took < bound_)
            continue;
        // Set before the unlock: if the frame ends after all, the main thread then finds it in
        // parkIfTaken and stays put during the report.
        taken_ = true;
        const uint64_t frame = frame_;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        lock.unlock();
        printMainStack();
        report_("(v) frame " + std::to_string(frame) + " has not ended after " + std::to_string(ms) +
                " ms (the bound)" + (terminated() ? ", and SIGTERM came meanwhile" : ""));
        std::fflush(stdout);
        // Runs no destructors or exit handlers and flushes no streams, hence the fflush before it.
        std::_Exit(4);
    }
}

std::string WayOutCheck::look(const void* thing, const std::string& name, bool escape)
{
    if (thing != thing_) {
        if (thing_ && presses_ > 0)
            ++left_;
        thing_ = thing;
        name_ = name;
        presses_ = 0;
        sinceLast_ = 0;
    }
    if (!thing_)
        return "";
    ++sinceLast_;
    // With the fifth press at look 10, looks 11 to 40 pass and look 41 gives the fault; another
    // press before that restarts the count.
    if (presses_ >= kPresses && sinceLast_ > kPauseFrames)
        return "(v) " + name_ + " is still there " + std::to_string(kPauseFrames) + " frames after Escape, its way out, was pressed " +
               std::to_string(presses_) + " times at it";
    if (escape) {
        ++presses_;
        sinceLast_ = 0;
    }
    return "";
}

std::string questionAskedTwice()
{
    RUSureDialog* dialog = RUSureDialog::existing();
    if (!dialog)
        return "";
    const auto& queue = dialog->requests();
    // Compares neighbours only, so an empty queue or a single card passes, as do equal cards with
    // another between them.
    for (size_t i = 1; i < queue.size(); ++i) {
        const auto* a = dynamic_cast<const BasicTextCard*>(queue[i - 1].card.get());
        const auto* b = dynamic_cast<const BasicTextCard*>(queue[i].card.get());
        if (a && b && a->text() == b->text() && queue[i - 1].mode == queue[i].mode &&
            queue[i - 1].owner == queue[i].owner)
            return "(v) one question asked twice: two cards \"" + narrow(a->text()) + "\" stacked";
    }
    return "";
}
