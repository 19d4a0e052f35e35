// The engine log: level and channel tags and the line header of the current context.
#pragma once
#include "engine/platform/Base.h"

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

    const std::string& getHeader() const { return header; }
    bool isOutputEnabled() const { return outputEnabled; }

private:
    LogTarget* target;
    std::string header;
    bool levelEnabled[3] = {true, true, true};
    std::set<std::string> channels;
    bool channelFilter = false;
    bool outputEnabled = true;
    bool flag = true;
};

}  // namespace Kestra
