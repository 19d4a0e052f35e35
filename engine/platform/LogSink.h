// Where the engine's diagnostics go: standard output and standard error, or a sink a test installs.
#pragma once
#include <functional>
#include <string>

namespace Kestra::Platform {

enum class LogStream { Output, Error };

using LogSink = std::function<void(LogStream stream, const std::string& text)>;

// Replaces where writeLog sends its text; an empty sink restores the standard streams.
void setLogSink(LogSink sink);

// Writes the text as it stands (lines end in their own "\n").
void writeLog(LogStream stream, const std::string& text);

// printf-style formatting into writeLog.
void logf(LogStream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Kestra::Platform
