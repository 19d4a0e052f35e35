// The engine log: level and channel tags and the line header of the current context.
#pragma once
#include "engine/base/Base.h"

#include <set>
#include <string>

namespace Kestra {

class Logger {
public:
    enum Level { Error = 0, Warning = 1, Information = 2 };

    explicit Logger(LogTarget* target);

    // "#!#" + level digit + channel, e.g. "#!#2Engine".
    static std::string makeTag(int level, const std::string& channel);
    // Selects level and channel from a tag and rebuilds the header, e.g. "INFO (Engine): ".
    void setContext(const std::string& tag);

    // One line, the header before the text, through the diagnostics sink while output is enabled:
    // errors and warnings to standard error, information to standard output.
    void write(const std::string& text) const;

    const std::string& getHeader() const { return header; }
    bool isOutputEnabled() const { return outputEnabled; }

private:
    LogTarget* target;
    std::string header;
    Level level = Information;
    bool levelEnabled[3] = {true, true, true};
    std::set<std::string> channels;
    bool channelFilter = false;
    bool outputEnabled = true;
    bool flag = true;
};

}  // namespace Kestra
