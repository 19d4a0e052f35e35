// Wide-string helpers of the engine: UTF-8 decoding, length, append and formatting on wchar_t.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Kestra {

// Decodes zero-terminated UTF-8. Without an output it counts the characters before the end;
// with one it writes at most `capacity` characters (no terminator) and returns how many. -1 for
// a sequence that is not UTF-8: a stray continuation byte, a bad lead byte, a missing
// continuation byte, an overlong form, an encoded surrogate or a value above U+10FFFF.
// Characters above U+FFFF become U+FFFD (texts are kept to one 16-bit unit per character).
int utf8ToWide(wchar_t* output, const char* utf8, int capacity);

// The whole zero-terminated UTF-8 text decoded; nothing when it is not UTF-8.
std::optional<std::wstring> decodeUtf8(const char* utf8);

// Text from outside the game's own data (file and folder names, the system's messages, names read
// from files) for showing: UTF-8 decoded, each piece that is not UTF-8 (the longest start of a
// sequence that could still have been one, or a single byte) shown as one U+FFFD, as are
// characters above U+FFFF. Every byte is read, zero bytes included.
std::wstring wideFromUtf8(std::string_view text);

// The length of a wide string in characters.
size_t wideLength(const wchar_t* text);

// Appends `source` to `destination` in place, terminator included.
void wideAppend(wchar_t* destination, const wchar_t* source);

// Formats into a buffer of `capacity` characters (terminator included). Returns the characters
// written, or a negative value when the text does not fit; the buffer is terminated either way.
// Wide string arguments take "%ls".
int formatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, ...);
int formatWideV(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list arguments);

}  // namespace Kestra
