// Locale-independent numbers of the game's XML data.
#include "game/data/XmlNumbers.h"

#include "engine/files/XmlReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace GameData {

bool parseInteger(const char* text, int64_t& value)
{
    // Null and empty text fail here, before strlen reads the pointer.
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    int64_t parsed = 0;
    auto [at, ec] = std::from_chars(text, end, parsed);
    // from_chars stops at the first character it can't use, so "12a" yields 12 and is refused only
    // because `at` falls short of the end. A number too large for int64_t sets `ec`.
    if (ec != std::errc() || at != end)
        return false;
    // Written only on success, so a failed parse leaves the caller's value as it was.
    value = parsed;
    return true;
}

bool parseDecimal(const char* text, float& value)
{
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    // Digits, an optional "-" in front and at most one "." between them: no exponent, no "inf".
    const char* p = *text == '-' ? text + 1 : text;
    // Refuses "-", ".5", "5.", "1-2" and "1.2.3", while "-0.5" passes. A point needs a digit on
    // both sides.
    if (p == end || *p == '.' || end[-1] == '.' || std::strspn(p, "0123456789.") != size_t(end - p) ||
        std::count(p, end, '.') > 1)
        return false;
    float parsed = 0.0f;
    auto [at, ec] = std::from_chars(text, end, parsed, std::chars_format::fixed);
    if (ec != std::errc() || at != end)
        return false;
    value = parsed;
    return true;
}

int64_t attributeInteger(const Kestra::XmlReader& reader, const char* name, bool* valid)
{
    const char* text = reader.attribute(name);
    int64_t value = 0;
    // A missing attribute skips the parse and keeps the 0 set above.
    bool ok = !text || parseInteger(text, value);
    if (valid)
        *valid = ok;
    return ok ? value : 0;
}

}  // namespace GameData
