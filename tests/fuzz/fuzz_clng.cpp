// Fuzz target: the ".clng" text parser and the UTF-8 decoder under it, and the reader of format
// conversions on every text it gives.
#include "engine/text/TextStore.h"
#include "game/data/TextFormat.h"

#include <cwchar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestra::TextStore store;
    store.parse(data, size);
    size_t total = 0;
    for (uint32_t group = 0; group < 64; ++group) {
        for (uint32_t i = 0; i <= store.groupSize(group); ++i) {
            if (const wchar_t* text = store.getText(group, i)) {
                total += std::wcslen(text);
                std::string error;
                if (std::optional<std::string> arguments = GameData::formatArguments(text, &error))
                    total += arguments->size();
                else
                    total += error.size();
            }
        }
    }
    return total == size_t(-1);
}
