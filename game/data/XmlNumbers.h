// Numbers in the game's XML data files, read the same way whatever the process's locale.
#pragma once
#include <cstdint>

namespace Kestra {
class XmlReader;
}

namespace GameData {

// A plain decimal integer: an optional "-" and digits, nothing else. False otherwise.
bool parseInteger(const char* text, int64_t& value);
// A plain decimal number: an optional "-", digits and at most one ".". False otherwise.
bool parseDecimal(const char* text, float& value);

// The element's attribute as an integer; 0 when it is missing or not a plain decimal integer
// (`valid`, when given, then tells which: a missing attribute counts as valid).
int64_t attributeInteger(const Kestra::XmlReader& reader, const char* name, bool* valid = nullptr);

}  // namespace GameData
