// Running the built programs from tests: spawning one with extra environment entries in a folder,
// and a shell command's output.
#pragma once
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// Starts the program args[0] (looked up in PATH) in folder with this process's environment, where
// each "NAME=value" of env replaces what it inherited of that name (a shell would take the last of
// two entries, other programs the first); returns its process id, -1 when it could not be started.
inline pid_t spawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::filesystem::path& folder)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> all(env);
    auto given = [&env](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& e : env)
            if (e.compare(0, name.size(), name) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!given(*e))
            all.emplace_back(*e);
    for (const std::string& e : all)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// What a shell command writes to its standard output, without trailing blanks and line ends.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace TestSupport
