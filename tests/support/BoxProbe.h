// Real message boxes of programs under test: a private X server, a box's window and its process.
#pragma once
#include "tests/support/Deadlines.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/Processes.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// The id of a top-level window of DISPLAY named exactly caption, or "".
inline std::string windowNamed(const std::string& caption)
{
    const std::string list = commandOutput("xwininfo -root -children 2>/dev/null");
    const size_t at = list.find(" \"" + caption + "\":");
    if (at == std::string::npos)
        return "";
    const size_t start = list.rfind(' ', at - 1) + 1;
    return list.substr(start, at - start);
}

// The first line of a file, empty when it cannot be read: a process's /proc entry read while the
// process ends fails with ESRCH, which reading the stream's buffer directly throws.
inline std::string firstLineOf(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return file.bad() ? std::string() : line;
}

// The processes whose parent is pid (one that ends while the list is read is left out).
inline std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = readdir(proc)) {
        const pid_t candidate = static_cast<pid_t>(std::atoi(entry->d_name));
        if (candidate <= 0)
            continue;
        const std::string stat = firstLineOf("/proc/" + std::to_string(candidate) + "/stat");
        const size_t close = stat.rfind(')');  // the name may hold blanks and parentheses
        char state = 0;
        int parent = 0;
        if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == pid)
            children.push_back(candidate);
    }
    closedir(proc);
    return children;
}

// Makes this test process the parent of every orphan below it, so that a box process whose
// program was killed can be waited for (and cleaned up) here.
inline bool adoptOrphans()
{
    return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

// Whether the process (a child of this one, or one that becomes a child when its parent dies)
// ends within timeoutMs; status receives how. One that does not is killed and reaped.
inline bool endsWithin(pid_t pid, int timeoutMs, int& status)
{
    const bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return ended;
}

// Presses Return on the box named caption until the process (a child, or adopted) ends: a box
// that shows before it takes keys misses a key. Whether it ended within timeoutMs, status
// receiving how; one that does not is killed and reaped.
inline bool dismissBoxUntilEnded(const std::string& caption, pid_t pid, int timeoutMs, int& status)
{
    const bool ended = waitUntil(
        [&] {
            const std::string box = windowNamed(caption);
            if (!box.empty())
                commandOutput("xdotool windowfocus " + box + " key Return");
            return waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 1000);
        },
        timeoutMs, 0);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return ended;
}

}  // namespace TestSupport
