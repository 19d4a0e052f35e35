// Message boxes bound to their program: a fork handler ties the box's process to the program.
#include "engine/platform/OwnedMessageBox.h"

#include <algorithm>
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

// A UTF-8 character starts at every byte that does not continue one.
bool startsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

size_t characters(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        count += startsCharacter(c);
    return count;
}

// The message wrapped for the screen the box is shown on (the game's own 1024 pixels when SDL
// does not know it).
std::string wrappedForScreen(const char* message)
{
    int width = 1024;
    SDL_DisplayMode desktop{};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0)
        width = desktop.w;
    return wrapBoxMessage(message ? message : "", boxMessageColumns(width));
}

}  // namespace

int boxMessageColumns(int screenWidth)
{
    // Room for the box's frame and margins, and 9 pixels a character: wider than the box font's
    // widest letters on average.
    return std::clamp((screenWidth - 120) / 9, 20, 80);
}

std::string wrapBoxMessage(const std::string& text, int columns)
{
    const size_t limit = size_t(std::max(columns, 1));
    std::string out;
    size_t lineStart = 0;
    for (;;) {
        const size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        std::string line;
        size_t at = lineStart;
        while (at < lineEnd) {
            const size_t wordEnd = std::min(text.find(' ', at), lineEnd);
            std::string word = text.substr(at, wordEnd - at);
            at = wordEnd + 1;
            if (!line.empty() && characters(line) + 1 + characters(word) > limit) {
                out += line + '\n';
                line.clear();
            } else if (!line.empty()) {
                line += ' ';
            }
            line += word;
            // A word longer than a line goes on over as many lines as it needs.
            while (characters(line) > limit) {
                size_t cut = 0;
                for (size_t kept = 0; kept <= limit; ++cut)
                    kept += startsCharacter(line[cut]);
                --cut;
                out += line.substr(0, cut) + '\n';
                line.erase(0, cut);
            }
        }
        out += line;
        if (lineEnd >= text.size())
            return out;
        out += '\n';
        lineStart = lineEnd + 1;
    }
}

int showOwnedMessageBox(const SDL_MessageBoxData& data, int* buttonId)
{
    const std::string message = wrappedForScreen(data.message);
    SDL_MessageBoxData wrapped = data;
    wrapped.message = message.c_str();
    BoxScope scope;
    return SDL_ShowMessageBox(&wrapped, buttonId);
}

int showOwnedSimpleMessageBox(Uint32 flags, const char* title, const char* message)
{
    const std::string wrapped = wrappedForScreen(message);
    BoxScope scope;
    return SDL_ShowSimpleMessageBox(flags, title, wrapped.c_str(), nullptr);
}

}  // namespace Kestra::Platform
