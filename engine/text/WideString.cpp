// Wide-string helpers: UTF-8 decoding, length, append and formatting.
#include "engine/text/WideString.h"

#include <cwchar>

namespace Kestra {

int utf8ToWide(wchar_t* output, const char* utf8, int capacity)
{
    if (!utf8)
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    int count = 0;
    while (!output || count < capacity) {
        unsigned lead = *p;
        unsigned length, value, minimum;
        if (lead < 0x80) {
            length = 1, value = lead, minimum = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        } else {
            return -1;  // continuation byte, C0/C1 overlong lead, or no UTF-8 lead at all
        }
        // Each continuation byte is checked before the next is read, so a terminator inside a
        // sequence stops the decode there.
        for (unsigned i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return -1;
            value = value << 6 | (p[i] & 0x3F);
        }
        if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return -1;
        if (value == 0)
            break;
        if (value > 0xFFFF)
            value = 0xFFFD;
        if (output)
            output[count] = wchar_t(value);
        ++count;
        p += length;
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
    constexpr wchar_t kReplacement = 0xFFFD;
    std::wstring out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t at = 0;
    while (at < size) {
        const unsigned lead = bytes[at];
        if (lead < 0x80) {
            out.push_back(wchar_t(lead));
            ++at;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        unsigned length = 0, value = 0, secondLow = 0x80, secondHigh = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0F;
            secondLow = lead == 0xE0 ? 0xA0 : 0x80;
            secondHigh = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07;
            secondLow = lead == 0xF0 ? 0x90 : 0x80;
            secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
        }
        size_t used = 1;
        bool whole = length != 0;
        while (whole && used < length) {
            const unsigned low = used == 1 ? secondLow : 0x80;
            const unsigned high = used == 1 ? secondHigh : 0xBF;
            if (at + used >= size || bytes[at + used] < low || bytes[at + used] > high) {
                whole = false;
                break;
            }
            value = value << 6 | (bytes[at + used] & 0x3F);
            ++used;
        }
        out.push_back(whole && value <= 0xFFFF ? wchar_t(value) : kReplacement);
        at += used;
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
