// Starting the game and the system's browser: posix_spawnp with an argument vector, never a shell.
#pragma once
#include <string>
#include <vector>

// Splits a command line into arguments: blanks and tabs separate them, double quotes group
// (and are dropped); there are no escapes.
std::vector<std::string> SplitCommandLine(const std::string& command);

// Starts the game without waiting for it, in the launcher's working folder and environment.
// A leading "$" is dropped and the game shares the launcher's session and standard streams;
// otherwise it runs in a session of its own, reading nothing, with the launcher's standard output
// and error (the game keeps its own log and copies its output there). Descriptors from 3 up are
// not passed on. On failure the reason is logged ("System error: ...") and shown to the player.
bool StartGame(const std::string& command);

// Opens a web address in the system's browser ("xdg-open", the address as one argument).
void OpenInBrowser(const std::string& url);

// Collects browsers' launcher processes that have ended.
void ReapChildren();
