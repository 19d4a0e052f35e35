// The program's log of its last run: standard output and error copied into a file of bounded size, and the signal that ended it.
#pragma once
#include <cstddef>
#include <string>

namespace Kestra::Platform {

constexpr size_t kRunLogLimit = size_t(1) << 20;

// Starts the run's log at `path` (the file before it is renamed to `path` + ".old"), held (flock)
// while the program runs: a log another running copy holds is never renamed, and this run's log
// then takes the first name no running copy holds, with a number before the extension
// ("game.2.log", its run before kept as "game.2.log.old"), said in a line. From here on
// both standard streams go through pipes to a thread of the log's own, which writes them into
// the file and copies them to the streams the program was started with. The file takes at most
// `limit` bytes of output, then "The log stops here: it reached its limit of N bytes." Until
// the program exits, a death by SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT writes "Stopped by
// signal N (name)." there (and to the first standard error), then the signal takes the action it
// had before. False, with one line on standard error, when the file cannot be made: the streams
// are then left as they were. Called once, before the program prints or starts a thread.
bool startRunLog(const std::string& path, size_t limit = kRunLogLimit);

// SIGTERM and SIGINT write "Asked to stop by signal N (name)." into the log, then go to the
// handler they have now (SDL's asks the program to quit) or end it as by default. Called once
// the handlers of those signals are in place; nothing without a log, or for a signal ignored.
void watchEndingSignals();

// Writes into the log what the streams hold now, waiting a moment for what the log's thread is
// copying. Async-signal-safe: for a program leaving at once with _exit.
void flushRunLog();

// Writes out the rest, sends the standard streams back where they were first and closes the
// log. Registered to run at exit; nothing when no log runs.
void stopRunLog();

}  // namespace Kestra::Platform
