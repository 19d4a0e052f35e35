// Reading the conversions of printf-style wide formats.
#include "game/data/TextFormat.h"

#include <cwchar>

namespace GameData {

namespace {

// Always returns false, so a caller can report and refuse in one statement. A null error pointer
// means the reason is not wanted.
bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// Messages are plain ASCII: anything outside the printable range becomes "?", one for each
// wchar_t.
std::string narrow(std::wstring_view text)
{
    std::string out;
    for (wchar_t c : text)
        out.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    return out;
}

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

}  // namespace

// Returns one letter per conversion in reading order, or nothing at the first conversion it
// refuses. "%-5d%%" gives "d": the flag and the width are stepped over, and "%%" takes no
// argument.
std::optional<std::string> formatArguments(std::wstring_view format, std::string* error)
{
    std::string arguments;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        const size_t start = i++;
        if (i < format.size() && format[i] == L'%')
            continue;
        // Captures i by reference, so the quoted text runs from the "%" to wherever the scan
        // stands when a message is built.
        auto conversion = [&] { return "\"" + narrow(format.substr(start, i + 1 - start)) + "\""; };
        // Digits may be an argument number or a width, and only a following "$" tells which.
        // "%1$d" is refused; for "%05d" the scan goes back to the first digit and reads 0 as a
        // flag and 5 as the width.
        size_t digitsFrom = i;
        while (i < format.size() && isDigit(format[i]))
            ++i;
        if (i < format.size() && format[i] == L'$' && i > digitsFrom) {
            fail(error, "numbered argument " + conversion());
            return std::nullopt;
        }
        i = digitsFrom;
        while (i < format.size() && std::wcschr(L"-+ #0'", format[i]))
            ++i;
        while (i < format.size() && (isDigit(format[i]) || format[i] == L'.' || format[i] == L'*')) {
            // A "*" would take an extra int from the argument list and shift all that follow.
            if (format[i] == L'*') {
                fail(error, "\"*\" in " + conversion() + " takes an argument of its own");
                return std::nullopt;
            }
            ++i;
        }
        const size_t lengthFrom = i;
        while (i < format.size() && std::wcschr(L"hlLqjzt", format[i]))
            ++i;
        if (i >= format.size()) {
            fail(error, "the text ends inside the conversion \"" + narrow(format.substr(start)) + "\"");
            return std::nullopt;
        }
        const std::wstring_view length = format.substr(lengthFrom, i - lengthFrom);
        const wchar_t type = format[i];
        if (std::wcschr(L"diouxX", type)) {
            // A length such as "l" or "h" is refused even on a valid integer type, because the
            // game passes a plain int.
            if (!length.empty()) {
                fail(error, conversion() + " reads a longer or shorter integer than the int the game passes");
                return std::nullopt;
            }
            arguments.push_back(kIntArgument);
        } else if (type == L's' && length == L"l") {
            arguments.push_back(kWideStringArgument);
        } else if (type == L's' || (type == L'c' && length != L"l")) {
            fail(error, conversion() + " is not a wide string (wide strings take \"%ls\")");
            return std::nullopt;
        } else {
            fail(error, conversion() + " is a conversion the game never passes (it passes \"%d\" and \"%ls\")");
            return std::nullopt;
        }
    }
    return arguments;
}

// Number, order and kind must all match: "%d %ls" yields "ds" and is refused where "sd" is passed.
// The error is written only on failure.
bool formatTakes(std::wstring_view format, std::string_view arguments, std::string* error)
{
    const std::optional<std::string> found = formatArguments(format, error);
    if (!found)
        return false;
    if (*found != arguments)
        return fail(error, "takes " + describeArguments(*found) + " where " + describeArguments(arguments) +
                               " are passed");
    return true;
}

// Turns the letters back into conversions for messages: "sd" becomes "%ls %d" in quotes, and an
// unknown letter shows as "?".
std::string describeArguments(std::string_view arguments)
{
    if (arguments.empty())
        return "no arguments";
    std::string out;
    for (char kind : arguments) {
        if (!out.empty())
            out += ' ';
        out += kind == kWideStringArgument ? "%ls" : kind == kIntArgument ? "%d" : "?";
    }
    return "\"" + out + "\"";
}

}  // namespace GameData
