// Message boxes bound to their program: a fork handler ties the box's process to the program.
#include "engine/platform/OwnedMessageBox.h"

#include <csignal>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Kestra::Platform {

namespace {

// The program's id while this thread shows a box, else 0. A child forked by this thread starts
// with a copy of it, so only the box's own process sees it set.
thread_local pid_t tBoxOwner = 0;

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT};

std::mutex gLock;  // guards the fields below
int gBoxesUp = 0;
struct sigaction gSaved[std::size(ENDING_SIGNALS)];
bool gReplaced[std::size(ENDING_SIGNALS)];

// Runs in the child after every fork of the program.
void bindBoxProcess()
{
    if (tBoxOwner == 0)
        return;
    // The signal comes when the forking thread ends; it waits in SDL until the box has closed,
    // so it ends before the box only when the whole program does.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != tBoxOwner)  // the program died before the signal was armed
        _exit(1);
}

// While one lives, this thread shows a box.
class BoxScope {
public:
    BoxScope()
    {
        static std::once_flag once;
        std::call_once(once, [] { pthread_atfork(nullptr, nullptr, bindBoxProcess); });
        std::lock_guard<std::mutex> lock(gLock);
        if (gBoxesUp++ == 0) {
            // SDL's handlers only queue a quit event. A signal that the program's starter
            // ignores stays ignored.
            struct sigaction ending {};
            ending.sa_handler = SIG_DFL;
            sigemptyset(&ending.sa_mask);
            for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
                sigaction(ENDING_SIGNALS[i], nullptr, &gSaved[i]);
                gReplaced[i] = gSaved[i].sa_handler != SIG_IGN;
                if (gReplaced[i])
                    sigaction(ENDING_SIGNALS[i], &ending, nullptr);
            }
        }
        tBoxOwner = getpid();
    }
    ~BoxScope()
    {
        tBoxOwner = 0;
        std::lock_guard<std::mutex> lock(gLock);
        if (--gBoxesUp == 0)
            for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
                if (gReplaced[i])
                    sigaction(ENDING_SIGNALS[i], &gSaved[i], nullptr);
    }
    BoxScope(const BoxScope&) = delete;
    BoxScope& operator=(const BoxScope&) = delete;
};

}  // namespace

int showOwnedMessageBox(const SDL_MessageBoxData& data, int* buttonId)
{
    BoxScope scope;
    return SDL_ShowMessageBox(&data, buttonId);
}

int showOwnedSimpleMessageBox(Uint32 flags, const char* title, const char* message)
{
    BoxScope scope;
    return SDL_ShowSimpleMessageBox(flags, title, message, nullptr);
}

}  // namespace Kestra::Platform
