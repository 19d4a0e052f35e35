// The names of the game's texts: read from the "name" attributes of the English ".clng" sources and
// written out as the C++ header of enums through which the game's code asks for those texts.
#pragma once
#include "tools/content/ContentModule.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Content {

// A text the sources name: its group, id and name.
struct NamedText {
    uint32_t group;
    uint32_t id;
    std::string name;
};

// The kinds of named texts: a group and the enum of "TextId" that names its ids.
struct NamedGroup {
    uint32_t group;
    const char* enumName;
    const char* underlying;
};
const std::vector<NamedGroup>& namedGroups();

// The named texts of the files in "lang/en/", by group and id. Refuses (in the report) a name that
// is not a C++ identifier starting with an upper-case letter, a name given twice in one group, and
// a name in a group that has no enum; a group with an enum needs at least one name.
bool collectTextNames(const std::vector<ContentFile>& files, std::vector<NamedText>& out, Report& report);

// The header: one "enum class" per named group with the names as its values, each enum's group,
// and the table of every named text.
std::string textIdsHeader(const std::vector<NamedText>& texts);

// Reads "lang/en/*.clng" under the data folder and writes the header, leaving a file that already
// holds the same text untouched (so the code that includes it does not build again).
bool writeTextIds(const std::filesystem::path& dataFolder, const std::filesystem::path& header, Report& report);

}  // namespace Content
