// The diagnostics sink.
#include "engine/platform/LogSink.h"

#include <cstdarg>
#include <cstdio>

namespace Kestra::Platform {

namespace {
// Sends diagnostics, formatted by logf where needed, to one shared sink, or to the standard
// streams while it is empty.
LogSink& installedSink()
{
    static LogSink sink;
    return sink;
}
}  // namespace

void setLogSink(LogSink sink)
{
    installedSink() = std::move(sink);
}

void writeLog(LogStream stream, const std::string& text)
{
    if (installedSink()) {
        installedSink()(stream, text);
        return;
    }
    std::FILE* out = stream == LogStream::Error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

void logf(LogStream stream, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    // The measuring pass consumes its list, so the writing pass needs another.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // "%d" with 42 measures 2, and the third byte written is the string's own terminator; a failed
    // format (negative length) gives empty text.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    writeLog(stream, text);
}

}  // namespace Kestra::Platform
