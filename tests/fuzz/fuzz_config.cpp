// Fuzz target: the configuration reader over "config/config.xml" bytes.
#include "engine/config/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestra::Config config;
    config.parse(data, size);
    auto width = config.getInt(Kestra::PlatformPC, "width");
    auto title = config.getString(Kestra::PlatformPC, "title");
    return (width && *width == 1 && title && title->empty()) ? 0 : 0;
}
