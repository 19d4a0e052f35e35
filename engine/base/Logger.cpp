// The engine log's tags and headers.
#include "engine/base/Logger.h"

#include "engine/platform/LogSink.h"

namespace Kestra {

// Turns a tag into the state write uses: setContext picks the level, the header and whether output
// is on, and write then only tests and prints. The constructor sets a context, so a header exists
// before the first write.
Logger::Logger(LogTarget* t) : target(t)
{
    (void)target;
    (void)flag;
    setContext(makeTag(Information, "Engine"));
}

std::string Logger::makeTag(int level, const std::string& channel)
{
    return "#!#" + std::to_string(level) + channel;
}

void Logger::setContext(const std::string& tag)
{
    // In "#!#2Engine" index 3 holds level 2 and the channel starts at index 4.
    int digit = tag.size() > 3 ? tag[3] - '0' : Information;
    // Keeps the digit a valid index into levelEnabled and prefixes.
    if (digit < Error || digit > Information)
        digit = Information;
    level = static_cast<Level>(digit);
    const std::string channel = tag.size() > 4 ? tag.substr(4) : std::string();
    outputEnabled = levelEnabled[level] && (!channelFilter || channels.count(channel) != 0);
    static const char* const prefixes[] = {"ERROR (", "WARNING (", "INFO ("};
    header = prefixes[level] + channel + "): ";
}

void Logger::write(const std::string& text) const
{
    if (outputEnabled)
        Platform::writeLog(level == Information ? Platform::LogStream::Output : Platform::LogStream::Error,
                           header + text + "\n");
}

}  // namespace Kestra
