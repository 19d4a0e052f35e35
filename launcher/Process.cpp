// posix_spawnp for the game and for xdg-open.
#include "launcher/Process.h"

#include "launcher/kernel/kernelarray"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<pid_t> gChildren;

// Where a started program's standard streams go.
enum class Streams {
    Shared,     // the launcher's own, in the launcher's session
    OwnOutput,  // no input, the launcher's output, a session of its own
    Detached,   // the null device, a session of its own
};

// Spawns argv with its streams as asked.
int Spawn(const std::vector<std::string>& args, Streams streams, pid_t& pid)
{
    if (args.empty() || args[0].empty())
        return ENOENT;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (streams != Streams::Shared) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    if (streams == Streams::Detached) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool any = false;
    for (char c : command) {
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    return args;
}

bool StartGame(const std::string& command)
{
    const bool console = !command.empty() && command[0] == '$';
    const std::vector<std::string> args = SplitCommandLine(console ? command.substr(1) : command);
    pid_t pid = 0;
    // The game writes its own log and copies its output to the launcher's, never to the null
    // device: where the log cannot be made, that copy is all there is.
    const int rc = Spawn(args, console ? Streams::Shared : Streams::OwnOutput, pid);
    if (rc != 0) {
        KernelDebugPrint("System error: %s", std::strerror(rc));
        const std::string text = std::string("Could not start the game: ") + std::strerror(rc);
        KernelMessageBox("ERROR", text.c_str());
        return false;
    }
    return true;
}

void OpenInBrowser(const std::string& url)
{
    pid_t pid = 0;
    const int rc = Spawn({"xdg-open", url}, Streams::Detached, pid);
    if (rc != 0)
        KernelWarning("Could not open the browser: %s", std::strerror(rc));
    else
        gChildren.push_back(pid);
}

void ReapChildren()
{
    for (size_t i = 0; i < gChildren.size();) {
        if (waitpid(gChildren[i], nullptr, WNOHANG) != 0)
            gChildren.erase(gChildren.begin() + static_cast<long>(i));
        else
            ++i;
    }
}
