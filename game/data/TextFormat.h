// The conversions of a printf-style wide format, and whether they fit the arguments a caller passes.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace GameData {

// Arguments are written as one letter each, in order: 'd' an int, 's' a wide string ("%ls").
inline constexpr char kIntArgument = 'd';
inline constexpr char kWideStringArgument = 's';

// The arguments a format takes, in order ("sd" for "%ls has %d men"). "%%" takes none. Nothing,
// with the reason in `error`, for a conversion the game never passes: a narrow "%s" or "%c", a
// length other than "l" before "s" or any before an integer, a "*" width or precision, a numbered
// argument ("%1$d"), "%n", a floating-point conversion, or a format that ends inside a conversion.
std::optional<std::string> formatArguments(std::wstring_view format, std::string* error = nullptr);

// Whether the format takes exactly these arguments; when not, `error` says why.
bool formatTakes(std::wstring_view format, std::string_view arguments, std::string* error = nullptr);

// Arguments written out for messages: "sd" as "%ls %d", "" as "no arguments".
std::string describeArguments(std::string_view arguments);

}  // namespace GameData
