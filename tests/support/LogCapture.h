// Collects what the engine writes to its diagnostics while the capture lives, stream by stream.
#pragma once
#include "engine/platform/LogSink.h"

#include <string>

namespace TestSupport {

class LogCapture {
public:
    LogCapture()
    {
        Kestra::Platform::setLogSink([this](Kestra::Platform::LogStream stream, const std::string& text) {
            (stream == Kestra::Platform::LogStream::Error ? error : output) += text;
        });
    }
    ~LogCapture() { Kestra::Platform::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string output;  // standard output's share
    std::string error;   // standard error's share
};

}  // namespace TestSupport
