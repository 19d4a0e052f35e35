// Wide-string helpers: UTF-8 decoding, length, append and formatting.
#include "engine/text/WideString.h"

#include <cstdint>
#include <cwchar>

namespace Kestra {

namespace {

// One character decoded from the bytes at `bytes`, of which at most `size` are read (a zero byte
// never continues a sequence, so zero-terminated text may pass SIZE_MAX).
struct DecodedCharacter {
    unsigned value = 0;
    size_t used = 1;     // the bytes taken: the sequence, or the longest start of one that could still have been
    bool whole = false;  // a whole UTF-8 sequence (no overlong form, surrogate or value past U+10FFFF)
};

DecodedCharacter decodeCharacter(const unsigned char* bytes, size_t size)
{
    DecodedCharacter decoded;
    const unsigned lead = bytes[0];
    if (lead < 0x80) {
        decoded.value = lead;
        decoded.whole = true;
        return decoded;
    }
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned length = 0, secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, decoded.value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, decoded.value = lead & 0x0F;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, decoded.value = lead & 0x07;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return decoded;  // a continuation byte, a C0/C1 overlong lead, or no UTF-8 lead at all
    }
    // Each continuation byte is checked before the next is read, so a terminator inside a
    // sequence stops it there.
    for (; decoded.used < length; ++decoded.used) {
        const unsigned low = decoded.used == 1 ? secondLow : 0x80;
        const unsigned high = decoded.used == 1 ? secondHigh : 0xBF;
        if (decoded.used >= size || bytes[decoded.used] < low || bytes[decoded.used] > high)
            return decoded;
        decoded.value = decoded.value << 6 | (bytes[decoded.used] & 0x3F);
    }
    decoded.whole = true;
    return decoded;
}

constexpr wchar_t kReplacement = 0xFFFD;

}  // namespace

int utf8ToWide(wchar_t* output, const char* utf8, int capacity)
{
    if (!utf8)
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    int count = 0;
    while (!output || count < capacity) {
        const DecodedCharacter decoded = decodeCharacter(p, SIZE_MAX);
        if (!decoded.whole)
            return -1;
        if (decoded.value == 0)
            break;
        if (output)
            output[count] = decoded.value > 0xFFFF ? kReplacement : wchar_t(decoded.value);
        ++count;
        p += decoded.used;
    }
    return count;
}

std::optional<std::wstring> decodeUtf8(const char* utf8)
{
    const int count = utf8ToWide(nullptr, utf8, 0);
    if (count < 0)
        return std::nullopt;
    std::wstring out(size_t(count), L'\0');
    utf8ToWide(out.data(), utf8, count);
    return out;
}

std::wstring wideFromUtf8(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const DecodedCharacter decoded = decodeCharacter(bytes + at, text.size() - at);
        out.push_back(decoded.whole && decoded.value <= 0xFFFF ? wchar_t(decoded.value) : kReplacement);
        at += decoded.used;
    }
    return out;
}

size_t wideLength(const wchar_t* text)
{
    return std::wcslen(text);
}

void wideAppend(wchar_t* destination, const wchar_t* source)
{
    std::wcscat(destination, source);
}

int formatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = formatWideV(buffer, capacity, format, arguments);
    va_end(arguments);
    return result;
}

int formatWideV(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list arguments)
{
    if (!buffer || capacity == 0)
        return -1;
    int result = std::vswprintf(buffer, capacity, format, arguments);
    // glibc leaves the buffer's contents unspecified when the text does not fit.
    if (result < 0)
        buffer[capacity - 1] = L'\0';
    return result;
}

}  // namespace Kestra
